// The records screens: the player's lifetime statistics as fixed menu windows filled once at
// creation. The campaign records screen (windows 144, 145, 146) shows play time, counters,
// ratios, the favourite aircraft and the collection; the network records screen (windows 147 to
// 150) its match records and the rank, with the rank's emblem drawn over window 150. A
// text-only screen of the same module shows one fixed text. All go back to the gallery on
// TRIANGLE.
//
//   records_screens.cpp  all of them
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/flow/respack/respack.h"
#include "game/frontend/front_records.h"
#include "game/layer/game.h"
#include "game/layer/provisional/results.h"

// The screens' class ids (the class table's choice).
inline constexpr s32 kScreenRecordsMain = 31, kScreenRecordsNet = 35, kScreenRecordsText = 36;
inline constexpr s32 kRecordsScratchTexts = 13, kRecordsScratchTextBytes = 16;
inline constexpr s32 kRecordsStatRows = 6, kRecordsStatColumns = 7, kRecordsHeaderColumns = 4;

struct GUEST_RECORD RecordsWork {
  u32 scratchObject;  // +0 a passive object made at creation
  u32 scratch;        // +4 its 256-byte scratch area (object + 32): thirteen 16-byte texts
  u32 windows[3];     // +8 windows 144, 145, 146
};
GUEST_LAYOUT(RecordsWork, 20, (scratchObject, 0), (scratch, 4), (windows, 8));
using RecordsWorkP = Ptr<RecordsWork>;

struct GUEST_RECORD RecordsNetWork {
  u32 windows[4];  // +0 windows 147, 148, 149, 150
};
GUEST_LAYOUT(RecordsNetWork, 16, (windows, 0));
using RecordsNetWorkP = Ptr<RecordsNetWork>;

// ---- module data -------------------------------------------------------------------------------
GUEST_VAR(provisional::g_RecordsNetText, char[24], g_RecordsNetText);  // play time at +0, collection at +12
// Window 149's columns: the header row of 4, then six rows of 7 (overall, then rows 0 to 4).
GUEST_VAR(provisional::g_RecordsStatColumns,
          ValueColumn[kRecordsHeaderColumns + kRecordsStatRows * kRecordsStatColumns], g_RecordsStatColumns);
GUEST_VAR(provisional::g_RecordsRankPoints, char[32], g_RecordsRankPoints);
GUEST_VAR(provisional::g_RecordsNetSheet, ResPackView, g_RecordsNetSheet);
GUEST_VAR(provisional::g_RecordsEmblemTexture, s16, g_RecordsEmblemTexture);

// ---- game data ---------------------------------------------------------------------------------
GUEST_VAR(provisional::k_RecordsClockFormat, char[16], k_RecordsClockFormat);      // hours, minutes, seconds
GUEST_VAR(provisional::k_RecordsNumberFormat, char[16], k_RecordsNumberFormat);    // a number
GUEST_VAR(provisional::k_RecordsCountFormat, char[16], k_RecordsCountFormat);      // a count and its percentage
GUEST_VAR(provisional::k_RecordsFloatFormat, char[16], k_RecordsFloatFormat);      // a percentage (double)
GUEST_VAR(provisional::k_RecordsMoneyFormat, char[16], k_RecordsMoneyFormat);      // three groups of three digits
GUEST_VAR(provisional::k_RecordsNetRankFormat, char[16], k_RecordsNetRankFormat);  // points and threshold
GUEST_VAR(provisional::k_RecordsPointsFormat, char[16], k_RecordsPointsFormat);    // points
GUEST_VAR(provisional::k_RecordsMessageFile, char[32], k_RecordsMessageFile);
GUEST_VAR(provisional::k_RecordsScreenText, char[64], k_RecordsScreenText);  // the text-only screen's text
inline constexpr f32 kRecordsPercentScale = 100.0f;
inline constexpr f32 kRecordsMissionTotal = 30.0f, kRecordsAircraftTotal = 40.0f, kRecordsPartTotal = 60.0f,
                     kRecordsCollectionTotal = 18.0f;

GAME_FN(provisional::Records_ScreenMain, Records_ScreenMain, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Records_ScreenMain);
GAME_FN(provisional::Records_NetScreenHandler, Records_NetScreenHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Records_NetScreenHandler);
GAME_FN(provisional::Records_TextHandler, Records_TextHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Records_TextHandler);
// Opens windows 147 to 150 in turn, each filled when it opened.
GAME_FN(provisional::Records_OpenNetWindows, Records_OpenNetWindows, void, ObjectP o);
// MSG_CLOSE to each of the four windows still alive.
GAME_FN(provisional::Records_CloseNetWindows, Records_CloseNetWindows, void, ObjectP o);
// The rank's emblem, while window 150 reports a result byte of 2 to 5.
GAME_FN(provisional::Records_DrawRankEmblem, Records_DrawRankEmblem, void, ObjectP o);
GAME_FN(provisional::Records_FillNetSummary, Records_FillNetSummary, void, ObjectP o);
GAME_FN(provisional::Records_FillNetRatios, Records_FillNetRatios, void, ObjectP o);
GAME_FN(provisional::Records_FillStatsWindow, Records_FillStatsWindow, void, ObjectP o);
GAME_FN(provisional::Records_FillNetRank, Records_FillNetRank, void, ObjectP o);
// The number of set bits among all 32.
GAME_FN(provisional::Records_PopCount, Records_PopCount, s32, u32 word);
// Module construction: clears the sheet view when called with (1, 0xFFFF).
GAME_FN(provisional::Records_StaticInit, Records_StaticInit, void, s32 initialise, s32 priority);
// The constructor-list entry: Records_StaticInit(1, 0xFFFF).
GAME_FN(provisional::Records_StaticInitEntry, Records_StaticInitEntry, void);
