// The game flow's unlock tables and aircraft mastery cap that the configuration code calls:
// three tables of unlock ids the mission set-up queues for a campaign mission, and the mastery
// target of an aircraft that the hangar and the mission set-up divide and compare by.
//
//   tables/unlock_tables.cpp   the four accessors and the tables' values
#pragma once
#include <algorithm>
#include <limits>

#include "game/layer/game.h"
#include "game/layer/provisional/campaign.h"
#include "game/layer/provisional/movies.h"

// The mastery cap of an aircraft: the mastery target (the s32 at offset 300) of its row in the
// aircraft parameter table (0 for an aircraft outside the table or without the table).
GAME_FN(0x089034d4, Aircraft_MasteryDivisor, s32, s32 aircraft);

// The mastery percentage of an aircraft's points, the one rule of every screen that shows it
// (hangar, records, results): points × 100 over the aircraft's mastery target, at most 100, 0
// for a target of 0. The product is taken in 64 bits, so a save's point count past 21,474,836
// reads what it is (100 against any target it reaches) rather than a 32-bit wrap; like the
// game, it has no lower bound.
inline s32 mastery_percent(Game g, s32 aircraft, s64 points) {
  const s32 target = Aircraft_MasteryDivisor(g, aircraft);
  if (target == 0) return 0;
  return static_cast<s32>(std::clamp<s64>(points * 100 / target, std::numeric_limits<s32>::min(), 100));
}

// The unlock ids a campaign clear awards (-1 none): three per campaign index (A), two per
// campaign index (B), one per mission attribute (C). A row or column outside its table is -1.
GAME_FN(provisional::Aircraft_GetStartTableA, Aircraft_GetStartTableA, s32, s32 index, s32 n);
GAME_FN(provisional::Aircraft_GetStartTableB, Aircraft_GetStartTableB, s32, s32 index, s32 n);
GAME_FN(provisional::Aircraft_GetStartTableC, Aircraft_GetStartTableC, s32, s32 attr);

inline constexpr s32 kStartTableRows = 31;
inline constexpr s32 kStartTableAColumns = 3;
inline constexpr s32 kStartTableBColumns = 2;
inline constexpr s32 kStartTableCEntries = 4;
inline constexpr s32 kMasteryAircraft = 41;  // rows of the aircraft parameter table

// Tables A and B as the game's data lays them: B starts 4-byte aligned right after A.
struct GUEST_RECORD UnlockStartTables {
  s16 a[kStartTableRows][kStartTableAColumns];  // +0
  u8 _186[2];
  s16 b[kStartTableRows][kStartTableBColumns];  // +188
};
GUEST_LAYOUT(UnlockStartTables, 312, (a, 0), (b, 188));

// An entry of table C: the key is signed; the byte after it is not read.
struct GUEST_RECORD UnlockKeyEntry {
  s8 key;     // +0
  u8 _1;      // +1
  s16 value;  // +2
};
GUEST_LAYOUT(UnlockKeyEntry, 4, (key, 0), (_1, 1), (value, 2));

GUEST_VAR(provisional::g_UnlockStartTables, UnlockStartTables, g_UnlockStartTables);
GUEST_VAR(provisional::g_UnlockKeyTable, UnlockKeyEntry[kStartTableCEntries], g_UnlockKeyTable);
