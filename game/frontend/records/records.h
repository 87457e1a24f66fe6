// The aircraft records panels of the records screens (screens 30 and 32: the hangar in its
// records mode): for the current aircraft its lifetime counters, its share of the first
// counter over all aircraft and its rank among the owned aircraft for each counter. Screen 30
// shows the campaign records (table A, from the AircraftProgress records of g_Config), screen
// 32 the network records (table B, from the network aircraft records of g_Config).
//
//   records_panels.cpp  all of them
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/layer/game.h"
#include "game/layer/provisional/hangar.h"
#include "game/menu/window/window_items.h"

struct GUEST_RECORD AircraftRecordRow {
  f32 share;   // +0  the aircraft's share of the first counter over all aircraft, scaled
  s32 first;   // +4
  s32 second;  // +8
  s32 third;   // +12
  s32 fourth;  // +16
  u8 rank[4];  // +20 among the owned: by first, fourth (table B), second, third
};
GUEST_LAYOUT(AircraftRecordRow, 24, (share, 0), (first, 4), (second, 8), (third, 12), (fourth, 16), (rank, 20));

inline constexpr s32 kRecordsAircraft = 40;
GUEST_VAR(provisional::g_RecordsTable, AircraftRecordRow[kRecordsAircraft], g_RecordsTable);
GUEST_VAR(provisional::g_RecordsOwnedCount, u8, g_RecordsOwnedCount);
GUEST_VAR(provisional::g_RecordsPanel, u32, g_RecordsPanel);                // window 142 or 143
GUEST_VAR(provisional::g_RecordsMasteryPanel, u32, g_RecordsMasteryPanel);  // window 160
// The column panel's items 0, 1, 4 and 5: two columns each.
GUEST_VAR(provisional::g_RecordsColumns, SubValueEntry[4][2], g_RecordsColumns);
GUEST_VAR(provisional::g_RecordsMasteryText, char[12], g_RecordsMasteryText);
GUEST_VAR(provisional::g_RecordsRankText, char[4][10], g_RecordsRankText);
// The formats (game data, chosen): the mastery percentage; a rank and the owned count.
GUEST_VAR(provisional::k_RecordsMasteryFormat, char[16], k_RecordsMasteryFormat);
GUEST_VAR(provisional::k_RecordsRankFormat, char[16], k_RecordsRankFormat);

// The share factors F1 and F2 of each table (game data, chosen).
inline constexpr f32 kRecordsShareA1 = 100.0f, kRecordsShareA2 = 1.0f;
inline constexpr f32 kRecordsShareB1 = 100.0f, kRecordsShareB2 = 1.0f;

// On screen 30 Records_ShowAircraftA, on 32 Records_ShowAircraftB; their result, else 0.
GAME_FN(provisional::Records_AircraftRowValue, Records_AircraftRowValue, u32, ObjectP parent, s32 k);
// Opens the panels when missing, rebuilds the table and shows aircraft k; 1 when shown.
GAME_FN(provisional::Records_ShowAircraftA, Records_ShowAircraftA, u32, ObjectP parent, s32 k);
GAME_FN(provisional::Records_ShowAircraftB, Records_ShowAircraftB, u32, ObjectP parent, s32 k);
GAME_FN(provisional::Records_FillAircraftTableA, Records_FillAircraftTableA, void);
GAME_FN(provisional::Records_FillAircraftTableB, Records_FillAircraftTableB, void);
// The texts and column values of aircraft k; 1.
GAME_FN(provisional::Records_UpdatePanelsA, Records_UpdatePanelsA, s32, s32 k);
GAME_FN(provisional::Records_UpdatePanelsB, Records_UpdatePanelsB, s32, s32 k);
// The panels refreshed for aircraft k on screens 30 and 32, without rebuilding the tables.
GAME_FN(provisional::Records_OnAircraftChanged, Records_OnAircraftChanged, void, s32 k);
// MSG_CLOSE to each panel still alive; the handles stay.
GAME_FN(provisional::Records_ClosePanels, Records_ClosePanels, void);
