// The game menu, class 16: one object for the options screen of the front end (kind 0), the
// pause menu of a single-player mission (kind 1), the retry menu (kind 2) and the multiplayer
// options (kind 3). It opens windows of the menu framework by id, reads the remembered cursors
// to learn the player's choices, and reports how it ended in g_Config byte +337.
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/layer/provisional/mission_exit.h"
#include "game/menu/window/window.h"
#include "game/mission/menu/control_map.h"

// Kinds, states and results.
inline constexpr s8 kMenuKindOptions = 0, kMenuKindPause = 1, kMenuKindRetry = 2, kMenuKindVersus = 3;
inline constexpr s8 kMenuOptions = 0, kMenuOptionPage = 1, kMenuLeaving = 2, kMenuEditor = 3, kMenuPause = 4,
                    kMenuPauseChild = 5, kMenuReplay = 6, kMenuRetry = 8, kMenuRetryChild = 9, kMenuRetryConfirm = 10,
                    kMenuSelectStart = 12, kMenuSelectRunning = 13, kMenuSelectDone = 14;
inline constexpr u8 kMenuResultNone = 0, kMenuResultResume = 1, kMenuResultRetry = 2, kMenuResultQuit = 6,
                    kMenuResultQuitHome = 7;

// The class work area (object +224).
struct GUEST_RECORD MissionMenuWork {
  s8 state;     // +0  kMenu*
  s8 step;      // +1  1 cancelled, 2 closed on request; state 2: the exit step -2..2
  s8 kind;      // +2  kMenuKind*
  s8 aircraft;  // +3  saved g_Config +330
  s8 colour;    // +4  saved +331
  u8 _5[3];
  u8 settings_changed;   // +8
  s8 volumes[3];         // +9  saved music volume (+7059) and the two sound volumes (+7060, +7061)
  u8 close_request;      // +12 1 START on the active main window, 2 the close message
  s8 byte333;            // +13 saved +333
  s16 countdown;         // +14 frames until the music stops; -1 none
  s32 confirm_window;    // +16 the confirmation window of state 10 (24 or 25)
  s32 panel_counter;     // +20 frame counter of the control panel
  s32 message;           // +24 message shown in the message area; -1 nothing
  u32 main_window;       // +28 handle
  u32 companion_window;  // +32 handle of window 58 beside the control page
  u32 selection;         // +36 handle of the aircraft selection (class 11)
};
GUEST_LAYOUT(MissionMenuWork, 40, (state, 0), (step, 1), (kind, 2), (aircraft, 3), (colour, 4), (_5, 5),
             (settings_changed, 8), (volumes, 9), (close_request, 12), (byte333, 13), (countdown, 14),
             (confirm_window, 16), (panel_counter, 20), (message, 24), (main_window, 28), (companion_window, 32),
             (selection, 36));
using MissionMenuWorkP = Ptr<MissionMenuWork>;
inline MissionMenuWorkP mission_menu_work(ObjectP o) { return MissionMenuWorkP(o.at(&GameObject::work).addr()); }

// The 12-byte command record of message 32 to a window (reopen at an item).
struct GUEST_RECORD WindowCommand {
  u8 _0[4];
  s32 command;     // +4  5: move to the item and open its child
  s16 item;        // +8
  s16 child_item;  // +10
};
GUEST_LAYOUT(WindowCommand, 12, (_0, 0), (command, 4), (item, 8), (child_item, 10));

// Game data (chosen values, mission_menu.cpp): the window of each group of four states, the
// retry menu's help per item, the option pages' help bases and the windows whose cursor is
// added to them, the message table, and the record handed to the aircraft selection.
inline constexpr s32 kMenuGroups = 4, kMenuRetryItems = 3, kMenuPageItems = 4, kMenuPageWindows = 3;
GUEST_VAR(provisional::k_MissionMenuGroupWindows, s32[kMenuGroups], k_MissionMenuGroupWindows);
GUEST_VAR(provisional::k_MissionMenuRetryHelp, s32[kMenuRetryItems], k_MissionMenuRetryHelp);
GUEST_VAR(provisional::k_MissionMenuPageHelp, s32[kMenuPageItems], k_MissionMenuPageHelp);
GUEST_VAR(provisional::k_MissionMenuPageWindows, s32[kMenuPageWindows], k_MissionMenuPageWindows);
GUEST_VAR(provisional::k_MissionMenuMesTable, char[16], k_MissionMenuMesTable);
GUEST_VAR(provisional::k_MissionMenuSelectRecord, u32[2], k_MissionMenuSelectRecord);

// The menu draws on the screens' 2-D pass (chosen: the class record's pass).
inline constexpr u8 MSG_MISSION_MENU_DRAW = MSG_DRAW25;

GAME_FN(0x088218cc, MissionMenu_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(MissionMenu_Handler);  // class 16's handler
// 1 when the window was left with the back button.
GAME_FN(provisional::MissionMenu_WindowCancelled, MissionMenu_WindowCancelled, s32, ObjectP window);
// Opens a window under the parent with its cursor (remembered and live) on the item; stores
// its handle; the window or 0.
GAME_FN(provisional::MissionMenu_OpenWindowAt, MissionMenu_OpenWindowAt, ObjectP, ObjectP parent, s32 id, s32 item,
        Ptr<u32> handle);
