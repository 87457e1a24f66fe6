// Front-end navigation: the record that says which screen of the front end is current, which
// screens were left before it, what arguments the next screen gets and what the front end's
// resource levels hold. Screens move on by requesting another screen; the front-end session
// performs the change on the following frames and takes no request until it is done.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"
#include "game/layer/provisional/front_end_road.h"
#include "game/layer/provisional/hangar.h"
#include "game/layer/provisional/mission_core.h"

// The arguments of a screen, handed to the new screen object by address.
struct GUEST_RECORD NavRequest {
  u8 presence;  // +0 kNavHas*; 0 no arguments (the screen is spawned without the record)
  u8 _1[2];     // +1
  s8 arg_a;     // +3 the game save screen's fixed slot
  s8 arg_b;     // +4 by convention the screen to return to
  s8 arg_c;     // +5 an index into the attract and movie tables
  s8 arg_d;     // +6
  u8 _7;        // +7
};
GUEST_LAYOUT(NavRequest, 8, (presence, 0), (_1, 1), (arg_a, 3), (arg_b, 4), (arg_c, 5), (arg_d, 6), (_7, 7));
using NavRequestP = Ptr<NavRequest>;

inline constexpr u8 kNavHasA = 0x1, kNavHasB = 0x2, kNavHasC = 0x4, kNavHasD = 0x8;

// What a front-end resource level holds: the group loaded there and its key; 0xFF nothing.
struct GUEST_RECORD NavLevelSlot {
  u8 group;   // +0
  u8 key[3];  // +1
};
GUEST_LAYOUT(NavLevelSlot, 4, (group, 0), (key, 1));

inline constexpr s32 kNavLevels = 7, kNavHistory = 8;
inline constexpr u8 kNavNothing = 0xFF;
inline constexpr s8 kNavFirstScreen = 4;

struct GUEST_RECORD NavState {
  u32 screen_handle;                // +0  the current screen object; 0 or stale when none
  s8 screen;                        // +4  the current screen, or the one being entered
  u8 sub_state;                     // +5  the session's state; 0 idle
  u8 change;                        // +6  1: a screen change is pending or in progress
  u8 _7;                            // +7
  NavLevelSlot levels[kNavLevels];  // +8
  s8 history[kNavHistory];          // +36 the screens left by the last eight requests, newest first
  u8 fade;                          // +44 1: faded out before the spawn, fades in after it
  u8 _45[3];                        // +45
  NavRequest request;               // +48 the current screen's arguments
  f32 timer;                        // +56 frames spent on the loading screen in this change
};
GUEST_LAYOUT(NavState, 60, (screen_handle, 0), (screen, 4), (sub_state, 5), (change, 6), (_7, 7), (levels, 8),
             (history, 36), (fade, 44), (_45, 45), (request, 48), (timer, 56));
using NavStateP = Ptr<NavState>;

// The navigation record, up to the frame timer.
GUEST_VAR(0x08a82e04, NavState, g_Nav);

// Screen 4, the session idle with a change pending, every level empty, the history all 4.
GAME_FN(provisional::Nav_Init, Nav_Init, void, u32 nav);
// 1 when taken; while the session is changing screens the request is dropped and the result is
// the session's state.
GAME_FN(provisional::Nav_Request, Nav_Request, s32, u32 nav, s8 screen, NavRequestP args);
GAME_FN(provisional::Nav_ClearRequest, Nav_ClearRequest, void, NavRequestP request);
GAME_FN(provisional::Nav_CopyRequest, Nav_CopyRequest, void, NavRequestP dst, NavRequestP src);
// The current front-end screen id (12: a mission launched from the campaign, 22: a special
// mission).
GAME_FN(provisional::Nav_GetScreen, Nav_GetScreen, s8, u32 nav);
// The screen left i requests ago (0 the last); -1 outside 0..7.
GAME_FN(provisional::Nav_GetHistory, Nav_GetHistory, s8, u32 nav, s32 i);
// The session's sub-state byte, signed (0 idle).
GAME_FN(provisional::Nav_GetSubState, Nav_GetSubState, s8, u32 nav);
GAME_FN(provisional::Nav_GetRequestArg5, Nav_GetRequestArg5, s8, u32 nav);
GAME_FN(provisional::Nav_AddTimer, Nav_AddTimer, f32, u32 nav, f32 delta);
GAME_FN(provisional::Nav_GetTimer, Nav_GetTimer, f32, u32 nav);
