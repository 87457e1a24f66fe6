// The title road's screens: the title (screen 6), the notice pages (screen 5) and the mode
// select (screen 7). Each is an object whose class is its screen id, with its state in the
// class work area; they read player 0's pad and move on with Nav_Request.
#pragma once
#include "game/flow/respack/respack.h"
#include "game/frontend/front_records.h"
#include "game/layer/game.h"
#include "game/layer/provisional/title.h"

// ---- the title ------------------------------------------------------------------------------
// The title's constants (the game's data; chosen values).
struct GUEST_RECORD TitleShape {
  f32 route_fade;      // +0  L: the fade-in's cap of Front_RouteScreen
  f32 fade_divisor;    // +4  D
  f32 attract_origin;  // +8  T0: the fade-in origin after the attract movie
  f32 width;           // +12 W
  f32 height;          // +16 H
  f32 depth;           // +20 Z
};
GUEST_LAYOUT(TitleShape, 24, (route_fade, 0), (fade_divisor, 4), (attract_origin, 8), (width, 12), (height, 16),
             (depth, 20));
GUEST_VAR(provisional::k_TitleShape, TitleShape, k_TitleShape);

inline constexpr s32 kTitleTimeout = 300, kTitleAttractAt = -30;
inline constexpr u32 kSfxTitleStart = 0x0400000B;

GAME_FN(provisional::Title_ScreenHandler, Title_ScreenHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Title_ScreenHandler);  // class 6's handler

// ---- the notice pages -----------------------------------------------------------------------
struct GUEST_RECORD NoticeWork {
  s16 counter;      // +0 updates spent in the current phase
  s8 phase;         // +2 0 lead-in, 1 fade-in, 2 hold, 3 fade-out, 4 gap
  s8 page;          // +3 0..3; 4 finished
  u16 textures[4];  // +4 each page's picture
};
GUEST_LAYOUT(NoticeWork, 12, (counter, 0), (phase, 2), (page, 3), (textures, 4));
using NoticeWorkP = Ptr<NoticeWork>;
inline constexpr s32 kNoticePages = 4;

// A page: byte 0 = 1 when START may cut the hold short; the hold length in updates.
struct GUEST_RECORD NoticePage {
  u8 skippable;  // +0
  u8 _1;
  s16 hold;  // +2
};
GUEST_LAYOUT(NoticePage, 4, (skippable, 0), (_1, 1), (hold, 2));

// The constants of one drawing routine: the screen rectangle, the full level, the alpha step
// per update and the picture's tint.
struct GUEST_RECORD NoticeLook {
  f32 width, height;  // +0
  f32 full;           // +8  K
  f32 step;           // +12 S
  f32 tint;           // +16 M
};
GUEST_LAYOUT(NoticeLook, 20, (width, 0), (height, 4), (full, 8), (step, 12), (tint, 16));
struct GUEST_RECORD NoticeShape {
  f32 depth;                       // +0 Z
  NoticeLook looks[kNoticePages];  // +4 by page
};
GUEST_LAYOUT(NoticeShape, 84, (depth, 0), (looks, 4));

GUEST_VAR(provisional::g_NoticeSheet, ResPackView, g_NoticeSheet);
GUEST_VAR(provisional::k_NoticePages, NoticePage[kNoticePages], k_NoticePages);
GUEST_VAR(provisional::k_NoticeTextureNames, char[kNoticePages][16], k_NoticeTextureNames);
GUEST_VAR(provisional::k_NoticeShape, NoticeShape, k_NoticeShape);

GAME_FN(provisional::Front_NoticeScreenHandler, Front_NoticeScreenHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Front_NoticeScreenHandler);  // class 5's handler
GAME_FN(provisional::Front_NoticeDrawBackground, Front_NoticeDrawBackground, void, NoticeWorkP w);
GAME_FN(provisional::Front_NoticeDrawPanel, Front_NoticeDrawPanel, void, NoticeWorkP w);
GAME_FN(provisional::Front_NoticeDrawLogo, Front_NoticeDrawLogo, void, NoticeWorkP w);
GAME_FN(provisional::Front_NoticeDrawText, Front_NoticeDrawText, void, NoticeWorkP w);

// ---- the mode select ------------------------------------------------------------------------
struct GUEST_RECORD ModeSelectWork {
  FrontRouteRecord route;  // +0 its timer is not used
  s8 choice;               // +12 0..3 the left column, 4..6 the right
  u8 flags;                // +13 kModeSelect*
  u8 _14[2];
};
GUEST_LAYOUT(ModeSelectWork, 16, (route, 0), (choice, 12), (flags, 13), (_14, 14));
using ModeSelectWorkP = Ptr<ModeSelectWork>;
inline constexpr u8 kModeSelectConfirmed = 1, kModeSelectRequested = 2;
inline constexpr s32 kModeChoices = 7;
inline constexpr s32 kModeTriggerIdle = 180;

struct GUEST_RECORD ModeSelectShape {
  f32 fade;           // +0 L
  f32 list_depth;     // +4 Z1
  f32 help_depth;     // +8 Z2
  f32 cursor_volume;  // +12 V1
  f32 answer_volume;  // +16 V2: the refusal and decision sounds
};
GUEST_LAYOUT(ModeSelectShape, 20, (fade, 0), (list_depth, 4), (help_depth, 8), (cursor_volume, 12),
             (answer_volume, 16));

// 180, set to 0 by the update that confirms a choice; the draw hands it to the mode list.
GUEST_VAR(provisional::g_ModeSelectTrigger, s32, g_ModeSelectTrigger);
GUEST_VAR(provisional::k_ModeTargets, u32[kModeChoices], k_ModeTargets);  // screen ids (low byte, signed)
GUEST_VAR(provisional::k_ModeHelp, s16[kModeChoices], k_ModeHelp);
GUEST_VAR(provisional::k_ModeHelpName, char[16], k_ModeHelpName);
GUEST_VAR(provisional::k_ModeSelectShape, ModeSelectShape, k_ModeSelectShape);

inline constexpr u32 kSfxModeCursor = 0x0400000C, kSfxModeRefuse = 0x04000008, kSfxModeDecide = 0x0400000D;

GAME_FN(provisional::Front_ModeSelectHandler, Front_ModeSelectHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Front_ModeSelectHandler);  // class 7's handler
