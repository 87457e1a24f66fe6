// The campaign's unlock tables and the aircraft mastery target.
#include "game/flow/unlock_tables.h"

#include <array>

#include "game/engine/resources/res_registry.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player.h"

namespace {

// Answers lookups in three unlock tables and one aircraft parameter row. The table accessors check
// their indices and give -1 when there is nothing to award, while the mastery lookup uses 0 for no
// target.
constexpr s16 kNoUnlock = -1;
constexpr u32 kParamHeader = 4;  // the parameter table's header before its rows

// Chosen until the image's tables are known: no unlock anywhere.
constexpr UnlockStartTables no_start_unlocks() {
  UnlockStartTables t{};
  for (s32 r = 0; r < kStartTableRows; ++r) {
    for (s32 c = 0; c < kStartTableAColumns; ++c) t.a[r][c] = kNoUnlock;
    for (s32 c = 0; c < kStartTableBColumns; ++c) t.b[r][c] = kNoUnlock;
  }
  return t;
}

bool inside(s32 v, s32 count) { return v >= 0 && v < count; }

}  // namespace

PROVISIONAL_VALUE(g_UnlockStartTables, no_start_unlocks());
// Unused entries hold key -1 with value -1, so even a search for -1 reports no unlock.
PROVISIONAL_VALUE(g_UnlockKeyTable, [] {
  std::array<UnlockKeyEntry, kStartTableCEntries> t{};
  for (UnlockKeyEntry& e : t) e = UnlockKeyEntry{-1, 0, kNoUnlock};
  return t;
}());

GAME_BODY(Aircraft_GetStartTableA, s32, s32 index, s32 n) {
  if (!inside(index, kStartTableRows) || !inside(n, kStartTableAColumns)) return kNoUnlock;
  return g_UnlockStartTables->a[index][n];
}

GAME_BODY(Aircraft_GetStartTableB, s32, s32 index, s32 n) {
  if (!inside(index, kStartTableRows) || !inside(n, kStartTableBColumns)) return kNoUnlock;
  return g_UnlockStartTables->b[index][n];
}

// The first entry whose key equals the argument.
GAME_BODY(Aircraft_GetStartTableC, s32, s32 attr) {
  for (s32 i = 0; i < kStartTableCEntries; ++i) {
    const UnlockKeyEntry e = *g_UnlockKeyTable[i];
    if (e.key == attr) return e.value;
  }
  return kNoUnlock;
}

// Row n starts at table + 4 + n times the row size, so aircraft 0 is read just past the header.
// Callers that divide by the result must test for 0 first, as mastery_percent does.
GAME_BODY(Aircraft_MasteryDivisor, s32, s32 aircraft) {
  if (!inside(aircraft, kMasteryAircraft)) return 0;
  const u32 table = Res_GetByName(g, k_PlayerPlParamName);
  // The table may not be loaded; address 0 must not have an offset added.
  if (table == 0) return 0;
  const Ptr<PlParamRow> row(table + kParamHeader + sizeof(PlParamRow) * static_cast<u32>(aircraft));
  return static_cast<s32>(row->mastery_target);
}
