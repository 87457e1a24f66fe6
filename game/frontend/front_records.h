// The records the front-end screens share: the navigation request a screen hands to the next,
// the typed-message block of the subtitles and help lines, the report a window sends its owner,
// the value columns and item rows of the windows, and the fade-and-route record of the title
// road's screens with its two steps.
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/flow/navigation/navigation.h"
#include "game/layer/game.h"
#include "game/layer/provisional/front_end_road.h"
#include "game/layer/provisional/title.h"
#include "game/menu/message/message.h"
#include "game/menu/window/window.h"
#include "game/menu/window/window_items.h"

// A window's report to its owner (MSG_CHILD_RESULT): +0 the window, +4 the kind, +8 the entry
// to choose (kind 4, sent by a screen), +10 the entry chosen (kind 2).
using ChildResult = WindowEvent;
using ChildResultP = WindowEventP;
// A column of a multi-value item: s16 format, s16 x, u32 value.
using ValueColumn = SubValueEntry;
using ValueColumnP = SubValueEntryP;

// The screens of the front end, as the classes that draw them.
inline constexpr s8 kScreenNotice = 5, kScreenTitle = 6, kScreenModeSelect = 7, kScreenMissionSelect = 8,
                    kScreenCampaignMap = 13, kScreenGallery = 17, kScreenMovie = 21;
// The records browsers: the hangar in records mode with the campaign's or the network's
// aircraft records panels.
inline constexpr s8 kScreenAircraftRecords = 30, kScreenNetAircraftRecords = 32;

// The draw pass of the 2-D screens (the screen overlay's pass).
inline constexpr u8 MSG_FRONT_DRAW = MSG_DRAW25;

// The class work area of a game object, as a screen's record (which must fit in it).
template <typename T>
Ptr<T> object_work(ObjectP o) {
  static_assert(sizeof(T) <= sizeof(GameObject::work), "a screen's work area holds 96 bytes");
  return Ptr<T>(o.at(&GameObject::work).addr());
}

// The fade and countdown of the title road's screens, at the start of their work areas.
struct GUEST_RECORD FrontRouteRecord {
  s32 timer;     // +0 frames left before the title's time-out; runs on below 0
  f32 fade;      // +4 0 invisible .. the route fade length, fully shown
  u8 fadeState;  // +8 0 fading in, 1 shown, 2 fading out
  u8 _9[3];
};
GUEST_LAYOUT(FrontRouteRecord, 12, (timer, 0), (fade, 4), (fadeState, 8), (_9, 9));
using FrontRouteRecordP = Ptr<FrontRouteRecord>;
inline constexpr u8 kRouteFadeIn = 0, kRouteShown = 1, kRouteFadeOut = 2;

// timer = frames, fade = 0, fadeState = 0.
GAME_FN(provisional::Title_InitTimer, Front_InitRoute, void, FrontRouteRecordP r, u16 frames);
GAME_ALIAS(Front_InitRoute, Title_InitTimer);
// One frame of the fade: in while fading in up to the route fade length, out while fading out,
// then the request of `next` (again on every later call).
GAME_FN(provisional::Front_RouteScreen, Front_RouteScreen, void, FrontRouteRecordP r, u8 next);

// The screen rectangle (0, 0, w, h) in a colour (r, g, b, a), with texture coordinates
// (0, 0, u, v), as one sprite of the current list.
void front_rect(Game g, f32 w, f32 h, const Vec4& colour, f32 u, f32 v);
