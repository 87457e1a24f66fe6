// The campaign's unlock tables and the aircraft mastery target: rows and columns, the first
// matching key with signed keys, the mastery word of the aircraft's parameter row, and indices
// outside the tables.
#include <string>

#include "game/engine/resources/res_registry.h"
#include "game/flow/unlock_tables.h"
#include "game/player/aircraft_setup.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kUnlockParamTable = 0x09600000;

class UnlockTables : public GameTest {
 protected:
  void SetUp() override {
    UnlockStartTables& t = *g_UnlockStartTables;
    for (s32 r = 0; r < kStartTableRows; ++r) {
      for (s32 c = 0; c < kStartTableAColumns; ++c) t.a[r][c] = static_cast<s16>(100 * r + c);
      for (s32 c = 0; c < kStartTableBColumns; ++c) t.b[r][c] = static_cast<s16>(-(100 * r + c) - 2);
    }
  }
};

TEST_F(UnlockTables, RowsAndColumnsOfAAndBAndNothingOutside) {
  // B lies 4-byte aligned right after A's 31 rows of 6 bytes.
  EXPECT_EQ(g_UnlockStartTables.addr + 188, g_UnlockStartTables.at(&UnlockStartTables::b).addr());
  struct Case {
    s32 row, column, a, b;
  };
  for (const Case c :
       {Case{0, 0, 0, -2}, Case{0, 1, 1, -3}, Case{30, 2, 3002, -1}, Case{30, 1, 3001, -3003}, Case{7, 2, 702, -1},
        Case{31, 0, -1, -1}, Case{-1, 0, -1, -1}, Case{3, -1, -1, -1}, Case{3, 3, -1, -1}}) {
    EXPECT_EQ(Aircraft_GetStartTableA(m.game(), c.row, c.column), c.a) << c.row << "," << c.column;
    EXPECT_EQ(Aircraft_GetStartTableB(m.game(), c.row, c.column), c.b) << c.row << "," << c.column;
  }
}

TEST_F(UnlockTables, TableCAnswersTheFirstEntryWhoseSignedKeyMatches) {
  // A key byte of 0x80 or above is negative; two entries of key 5: the first one counts.
  g_UnlockKeyTable[0]->key = 5;
  g_UnlockKeyTable[0]->value = 40;
  g_UnlockKeyTable[1]->key = static_cast<s8>(0xFE);
  g_UnlockKeyTable[1]->value = 41;
  g_UnlockKeyTable[2]->key = 5;
  g_UnlockKeyTable[2]->value = 42;
  g_UnlockKeyTable[3]->key = 9;
  g_UnlockKeyTable[3]->value = 43;
  EXPECT_EQ(Aircraft_GetStartTableC(m.game(), 5), 40);
  EXPECT_EQ(Aircraft_GetStartTableC(m.game(), -2), 41);
  EXPECT_EQ(Aircraft_GetStartTableC(m.game(), 0xFE), -1);
  EXPECT_EQ(Aircraft_GetStartTableC(m.game(), 9), 43);
  EXPECT_EQ(Aircraft_GetStartTableC(m.game(), 1), -1);
}

using UnlockStartValues = GameTest;

TEST_F(UnlockStartValues, UnlockNothing) {
  for (s32 r : {0, 30})
    for (s32 c : {0, 1}) {
      EXPECT_EQ(Aircraft_GetStartTableA(m.game(), r, c), -1);
      EXPECT_EQ(Aircraft_GetStartTableB(m.game(), r, c), -1);
    }
  EXPECT_EQ(Aircraft_GetStartTableC(m.game(), -1), -1);
}

// The mastery target is the s32 at offset 300 of the aircraft's 392-byte row, which follows the
// table's 4-byte header: byte 304 + 392 x id of the table. The row's own byte 304 is the lock-on
// aid, a float the parts fold.
TEST_F(UnlockTables, MasteryIsTheTargetAtOffset300OfTheAircraftsRow) {
  bool present = true;
  m.fake(Res_GetByName, [&](Game, Ptr<const char> name) -> u32 {
    EXPECT_EQ(std::string(name.host()), std::string(k_PlayerPlParamName.host()));
    return present ? kUnlockParamTable : 0;
  });
  for (s32 a = 0; a < kMasteryAircraft; ++a) {
    const u32 row = kUnlockParamTable + 4 + 392 * static_cast<u32>(a);
    m.poke<s32>(row + 300, 1000 + a);
    m.poke<f32>(row + 304, 1.5f);
  }
  EXPECT_EQ(Aircraft_MasteryDivisor(m.game(), 0), 1000);
  EXPECT_EQ(Aircraft_MasteryDivisor(m.game(), 40), 1040);
  EXPECT_EQ(Aircraft_MasteryDivisor(m.game(), 41), 0);
  EXPECT_EQ(Aircraft_MasteryDivisor(m.game(), -1), 0);
  present = false;
  EXPECT_EQ(Aircraft_MasteryDivisor(m.game(), 3), 0);
}

TEST_F(UnlockTables, EveryAddressIsRegistered) {
  expect_functions_at({
      FUNCTION_AT(Aircraft_MasteryDivisor),
      FUNCTION_AT(Aircraft_GetStartTableA),
      FUNCTION_AT(Aircraft_GetStartTableB),
      FUNCTION_AT(Aircraft_GetStartTableC),
  });
  expect_data_at({
      {provisional::g_UnlockStartTables, "g_UnlockStartTables", 312},
      {provisional::g_UnlockKeyTable, "g_UnlockKeyTable", 16},
  });
}

}  // namespace
