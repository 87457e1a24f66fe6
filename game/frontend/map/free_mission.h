// The free-mission selection screen: a grid of 16 columns by 3 rows of missions already flown,
// drawn over the campaign map with the map's drawing kit; the player picks a mission, its variant
// and one of its routes, sees its three best records and its grade, and starts it. Ten sub-states,
// each a routine of its own, and three draw passes, each picking its drawer by the sub-state
// through a table of the game's data.
#pragma once
#include "game/frontend/front_records.h"
#include "game/frontend/map/map_nodes.h"
#include "game/layer/game.h"
#include "game/layer/provisional/campaign_map.h"

inline constexpr s8 kScreenFreeMission = 14;  // its class id (the class table's choice)
inline constexpr s32 kGridColumns = 16, kGridRows = 3;
inline constexpr s32 kGridMissions = 31, kGridVariants = 4;
inline constexpr s32 kGridSubStates = 10;
inline constexpr s32 kRouteLength = 8;
inline constexpr u8 kNoGrade = 4, kSelectableWithoutGrade = 0xFF;

// The grades of every mission and variant and each mission's best, in a passive object.
struct GUEST_RECORD MapGradeBlock {
  u8 grade[kGridVariants][kGridMissions];  // +0   0..3; 4 none
  u8 best[kGridMissions];                  // +124 the lowest grade; 4 none; 0xFF selectable without one
};
GUEST_LAYOUT(MapGradeBlock, 155, (grade, 0), (best, 124));
using MapGradeBlockP = Ptr<MapGradeBlock>;

// One of a mission's three best records.
struct GUEST_RECORD MissionRecordEntry {
  u32 score;  // +0
  u32 time;   // +4 frames at 30 per second
};
GUEST_LAYOUT(MissionRecordEntry, 8, (score, 0), (time, 4));

// A mission's records at one variant, in g_Config from +1028 (992 bytes a variant).
struct GUEST_RECORD MissionRecordSlot {
  MissionRecordEntry entries[3];  // +0
  u8 grade;                       // +24
  u8 _25[7];
};
GUEST_LAYOUT(MissionRecordSlot, 32, (entries, 0), (grade, 24), (_25, 25));
using MissionRecordSlotP = Ptr<MissionRecordSlot>;

// A column of the grid: the missions of rows 0..2 (-1 empty).
struct GUEST_RECORD MapGridCell {
  u8 _0;
  s8 missions[kGridRows];  // +1
};
GUEST_LAYOUT(MapGridCell, 4, (_0, 0), (missions, 1));

// One option of a mission: its route over the map, its description, its condition bits.
struct GUEST_RECORD MapMissionOption {
  s8 route[kRouteLength];  // +0  locations, -1 ends the route
  s16 message;             // +8  the option's description
  u16 bits;                // +10 ORed into g_Config +338 when it is flown
};
GUEST_LAYOUT(MapMissionOption, 12, (route, 0), (message, 8), (bits, 10));
using MapMissionOptionP = Ptr<MapMissionOption>;

// The screen's constants of the game's data (chosen values).
struct GUEST_RECORD FreeMissionShape {
  f32 step;     // +0  the ramp's step a frame
  f32 full;     // +4  the ramp's full value
  f32 keys[3];  // +8  the sort keys of passes A, B and C
  u8 _20[12];
};
GUEST_LAYOUT(FreeMissionShape, 32, (step, 0), (full, 4), (keys, 8), (_20, 20));

inline constexpr s32 kFreeTextBytes = 32;

// The formats of the record panel's texts.
struct GUEST_RECORD FreeMissionFormats {
  char text[kFreeTextBytes];         // +0   the header's label and value
  char rank[kFreeTextBytes];         // +32
  char score[kFreeTextBytes];        // +64  a score and its unit
  char scoreNone[kFreeTextBytes];    // +96  the unit alone
  char timeHours[kFreeTextBytes];    // +128 hours, minutes, seconds
  char timeMinutes[kFreeTextBytes];  // +160 minutes, seconds
  char timeNone[kFreeTextBytes];     // +192 no time
};
GUEST_LAYOUT(FreeMissionFormats, 224, (text, 0), (rank, 32), (score, 64), (scoreNone, 96), (timeHours, 128),
             (timeMinutes, 160), (timeNone, 192));

// One record row's texts.
struct GUEST_RECORD FreeMissionRowTexts {
  char rank[kFreeTextBytes];   // +0
  char score[kFreeTextBytes];  // +32
  char time[kFreeTextBytes];   // +64
};
GUEST_LAYOUT(FreeMissionRowTexts, 96, (rank, 0), (score, 32), (time, 64));

// The record panel's static text buffers.
struct GUEST_RECORD FreeMissionTexts {
  char label[kFreeTextBytes];   // +0
  char value[kFreeTextBytes];   // +32
  FreeMissionRowTexts rows[3];  // +64
};
GUEST_LAYOUT(FreeMissionTexts, 352, (label, 0), (value, 32), (rows, 64));

// ---- the game's data and the module's globals -------------------------------------------------
GUEST_VAR(provisional::g_FreeMissionUpdateTable, u32[kGridSubStates], g_FreeMissionUpdateTable);
GUEST_VAR(provisional::g_FreeMissionPassA, u32[kGridSubStates], g_FreeMissionPassA);
GUEST_VAR(provisional::g_FreeMissionPassB, u32[kGridSubStates], g_FreeMissionPassB);
GUEST_VAR(provisional::g_FreeMissionPassC, u32[kGridSubStates], g_FreeMissionPassC);
GUEST_VAR(provisional::k_FreeMissionShape, FreeMissionShape, k_FreeMissionShape);
GUEST_VAR(provisional::g_MapGridView, MapView, g_MapGridView);
GUEST_VAR(provisional::g_MapGrid, MapGridCell[kGridColumns], g_MapGrid);
GUEST_VAR(provisional::g_MapMissionRows, MapMissionRow[kGridMissions], g_MapMissionRows);
inline constexpr s32 kMapMissionOptions = 42;
GUEST_VAR(provisional::g_MapMissionOptions, MapMissionOption[kMapMissionOptions], g_MapMissionOptions);
GUEST_VAR(provisional::g_MapSpecialPlace, MapPlace, g_MapSpecialPlace);  // mission 30's grade marker
GUEST_VAR(provisional::k_FreeMissionMessageFile, char[kFreeTextBytes], k_FreeMissionMessageFile);
GUEST_VAR(provisional::k_FreeMissionFormats, FreeMissionFormats, k_FreeMissionFormats);
GUEST_VAR(provisional::g_FreeMissionValueRecords, ValueColumn[3][3], g_FreeMissionValueRecords);
GUEST_VAR(provisional::g_FreeMissionTexts, FreeMissionTexts, g_FreeMissionTexts);

// ---- the screen --------------------------------------------------------------------------------
GAME_FN(provisional::FreeMission_Handler, FreeMission_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(FreeMission_Handler);  // the free-mission class's handler

// ---- sub-state routines --------------------------------------------------------------------------
GAME_FN(provisional::MapScreen_GridStateInit, MapScreen_GridStateInit, void, ObjectP o, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridStateOpen, MapScreen_GridStateOpen, void, ObjectP o, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridStateInput, MapScreen_GridStateInput, void, ObjectP o, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridStateLeavePrompt, MapScreen_GridStateLeavePrompt, void, ObjectP o, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridStateOpenPanels, MapScreen_GridStateOpenPanels, void, ObjectP o, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridStateLeave, MapScreen_GridStateLeave, void, ObjectP o, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridStateOptions, MapScreen_GridStateOptions, void, ObjectP o, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridStateBack, MapScreen_GridStateBack, void, ObjectP o, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridStateConfirm, MapScreen_GridStateConfirm, void, ObjectP o, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridStateLaunch, MapScreen_GridStateLaunch, void, ObjectP o, MapGridWorkP w);

// ---- drawers -------------------------------------------------------------------------------------
GAME_FN(provisional::MapScreen_GridDrawBase, MapScreen_GridDrawBase, void, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridDrawRoute, MapScreen_GridDrawRoute, void, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridDrawInfo, MapScreen_GridDrawInfo, void, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridDrawLeavePrompt, MapScreen_GridDrawLeavePrompt, void, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridDrawOptionPanel, MapScreen_GridDrawOptionPanel, void, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridDrawMarkers, MapScreen_GridDrawMarkers, void, MapGridWorkP w);
GAME_FN(provisional::MapScreen_GridDrawOptionCursor, MapScreen_GridDrawOptionCursor, void, MapGridWorkP w);
