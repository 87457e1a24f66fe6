// The list screens: 18 pictures on a grid of three rows of six cells, each shown when the
// player has unlocked it, with an enlarged picture, the name and a help text for the entry under
// the cursor. Mode 0 shows the campaign collection (g_Config +6088), mode 1 the network one
// (+7016). A text-only screen of the same module shows one fixed text. All three go back to the
// gallery on TRIANGLE.
//
//   list_screen.cpp  all of them
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/flow/respack/respack.h"
#include "game/frontend/front_records.h"
#include "game/layer/game.h"
#include "game/layer/provisional/results.h"

inline constexpr s32 kListEntries = 18, kListColumns = 6;
// The screens' class ids (the class table's choice).
inline constexpr s32 kScreenList = 28, kScreenListNet = 29, kScreenListText = 34;

struct GUEST_RECORD ListScreenWork {
  u8 mode;                     // +0 0 campaign, 1 network
  u8 cursor;                   // +1 0..17
  u8 available[kListEntries];  // +2 1 when entry k is unlocked
};
GUEST_LAYOUT(ListScreenWork, 20, (mode, 0), (cursor, 1), (available, 2));
using ListScreenWorkP = Ptr<ListScreenWork>;

// The sprite sheet and the names of the game's data.
GUEST_VAR(provisional::g_ListSheet, ResPackView, g_ListSheet);
GUEST_VAR(provisional::k_ListSheetName, char[32], k_ListSheetName);
GUEST_VAR(provisional::k_ListCommonTexture, char[32], k_ListCommonTexture);
GUEST_VAR(provisional::k_ListTextTexture, char[32], k_ListTextTexture);
GUEST_VAR(provisional::k_ListPictureTextures, char[2][32], k_ListPictureTextures);  // by mode
GUEST_VAR(provisional::k_ListMessageFile, char[32], k_ListMessageFile);
GUEST_VAR(provisional::k_ListLockedText, char[32], k_ListLockedText);
GUEST_VAR(provisional::k_ListScreenText, char[64], k_ListScreenText);  // the text-only screen's text

GAME_FN(provisional::ListScreen_Handler, ListScreen_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ListScreen_Handler);
GAME_FN(provisional::ListScreen_NetHandler, ListScreen_NetHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ListScreen_NetHandler);
GAME_FN(provisional::ListScreen_TextHandler, ListScreen_TextHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ListScreen_TextHandler);
GAME_FN(provisional::ListScreen_Open, ListScreen_Open, void, ListScreenWorkP w);
GAME_FN(provisional::ListScreen_Input, ListScreen_Input, void, ListScreenWorkP w);
GAME_FN(provisional::ListScreen_Close, ListScreen_Close, void, ListScreenWorkP w);
GAME_FN(provisional::ListScreen_Draw, ListScreen_Draw, void, ListScreenWorkP w);
// Module construction: clears the sheet view when called with (1, 0xFFFF).
GAME_FN(provisional::ListScreen_StaticInit, ListScreen_StaticInit, void, s32 initialise, s32 priority);
// The constructor-list entry: ListScreen_StaticInit(1, 0xFFFF).
GAME_FN(provisional::ListScreen_StaticInitEntry, ListScreen_StaticInitEntry, void);
