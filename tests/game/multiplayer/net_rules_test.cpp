// The match rules: defaults, the rules screen's cursors and their remembered windows, the
// random rules, the resolution of random options and the accessors.
#include <deque>

#include "game/engine/math/random.h"
#include "game/frontend/menu_cursor.h"
#include "game/multiplayer/setup/match_setup.h"
#include "tests/game/multiplayer/net_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;

// Drives the match rules functions on raw game memory and compares the 19-byte rules block, the
// menu block's cursors and the recorded calls with worked values. This fixture reaches the blocks
// by byte offset; NetRulesRandom builds on it and replaces both random sources with scripted
// queues. A typical test sets the defaults for a mode, changes an option, runs a conversion, a
// random pass or an accessor, and reads the result back. The closing test ties the functions and
// globals to their addresses, sizes and second names.
class NetRulesTest : public NetTest {
 protected:
  std::vector<u8> block() {
    std::vector<u8> b(19);
    for (u32 i = 0; i < 19; ++i) b[i] = m.peek<u8>(g_NetRules.addr + i);
    return b;
  }
  // Precondition: b holds at least 19 bytes, because the loop indexes it without looking at its
  // size.
  void set_block(const std::vector<u8>& b) {
    for (u32 i = 0; i < 19; ++i) m.poke<u8>(g_NetRules.addr + i, b[i]);
  }
  // Cursor k is byte 1 + k of the menu block. The tests use k from 0 to 12, so cursor 9 is read at
  // offset 10.
  u8 cursor(s32 k) { return m.peek<u8>(g_NetRulesMenu.addr + 1 + static_cast<u32>(k)); }
};

// Column i of a row stands for block offset i + 1. An expected 0xEE is a byte the defaults must
// leave alone: the mode 6 row keeps it at +1, +3, +5 and from +10 on, so that mode gets only the
// values common to the rows. For modes 0 to 5 the last column, +14, equals the mode itself.
TEST_F(NetRulesTest, DefaultsPerMode) {
  // team, +2, +3, +4, +5, +6, +7, +8, +9, +10, +11, +12, +13, +14 after a block of 0xEE
  const std::vector<std::vector<u8>> expected = {{0, 3, 3, 1, 1, 0, 0, 0, 2, 3, 0xEE, 0xEE, 0xEE, 0},
                                                 {0, 3, 3, 1, 4, 0, 0, 0, 2, 3, 0xEE, 2, 0xEE, 1},
                                                 {1, 3, 3, 1, 4, 0, 2, 0, 2, 8, 0xEE, 0xEE, 1, 2},
                                                 {0, 3, 3, 1, 3, 0, 0, 0, 2, 4, 0xEE, 0xEE, 0xEE, 3},
                                                 {1, 3, 5, 1, 4, 0, 0, 0, 2, 0, 0, 0xEE, 0xEE, 4},
                                                 {1, 3, 4, 1, 3, 0, 0, 0, 2, 6, 2, 0xEE, 0xEE, 5},
                                                 {0xEE, 3, 0xEE, 1, 0xEE, 0, 0, 0, 2, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
  for (s32 mode = 0; mode <= 6; ++mode) {
    // Refilled for each mode; otherwise a byte written for the previous mode would pass for one
    // written now.
    set_block(std::vector<u8>(19, 0xEE));
    NetRules_SetDefaults(g(), mode);
    const std::vector<u8> b = block();
    EXPECT_EQ(std::vector<u8>(b.begin() + 1, b.begin() + 15), expected[mode]) << mode;
    EXPECT_EQ(b[0], 0xEE);
  }
  // Mode -1 clears the whole block, including byte 0 and the bytes from +15 on, which the loop's
  // modes are not compared on.
  NetRules_SetDefaults(g(), -1);
  EXPECT_EQ(block(), std::vector<u8>(19, 0));
}

TEST_F(NetRulesTest, CursorsConvertBothWaysPerMode) {
  struct Case {
    s32 mode;
    u8 stage;   // +10 before
    u8 c9;      // its cursor
    u8 back10;  // +10 after the way back
  };
  // Option value 9 comes after the mode's ordinary stages in cursor order. In mode 3, stage 5 is
  // cursor 1 and 9 is cursor 2; in mode 5, stage 7 is cursor 1 and 9 is again cursor 2. The way
  // back must therefore know the mode, since cursor 2 alone means 9 there but stage 3 in mode 1.
  const Case cases[] = {{0, 9, 3, 9}, {0, 2, 1, 2}, {1, 3, 2, 3}, {3, 9, 2, 9},
                        {3, 5, 1, 5}, {5, 9, 2, 9}, {5, 7, 1, 7}};
  for (const Case& c : cases) {
    NetRules_SetDefaults(g(), c.mode);
    g_NetRules->stage_option = c.stage;
    g_NetRules->lives = 3;
    NetRules_ToMenu(g(), c.mode);
    EXPECT_EQ(cursor(9), c.c9) << c.mode << " " << int(c.stage);
    NetRules_FromMenu(g(), c.mode);
    EXPECT_EQ(g_NetRules->stage_option, c.back10) << c.mode;
  }
  // Mode 1 forces four lives; mode 2 plays option 10 at 8, option 7 one above its cursor, teams.
  NetRules_SetDefaults(g(), 1);
  g_NetRules->lives = 2;
  NetRules_ToMenu(g(), 1);
  EXPECT_EQ(cursor(4), 0);
  NetRules_FromMenu(g(), 1);
  EXPECT_EQ(g_NetRules->lives, 4);
  NetRules_SetDefaults(g(), 2);
  NetRules_ToMenu(g(), 2);
  EXPECT_EQ(cursor(6), 1);
  // Both cursors and the stage are set to values that mode 2 must not simply copy. Cursor 6 at 0
  // becomes option 7 = 1, cursor 0 at 0 still ends as team 1, and stage 3 is replaced by 8.
  m.poke<u8>(g_NetRulesMenu.addr + 1 + 6, 0);
  m.poke<u8>(g_NetRulesMenu.addr + 1 + 0, 0);
  g_NetRules->stage_option = 3;
  NetRules_FromMenu(g(), 2);
  EXPECT_EQ(g_NetRules->option7, 1);
  EXPECT_EQ(g_NetRules->stage_option, 8);
  EXPECT_EQ(g_NetRules->team, 1);
}

TEST_F(NetRulesTest, CursorsAreRememberedAtTheirModesWindows) {
  // Stands in for the menu's cursor memory, keyed by window id. An id that was not stored answers
  // 255, so a load can tell it from a real cursor of 0.
  std::map<s32, u8> remembered;
  m.fake(Menu_SetCursor, [&](Game, ConfigP, s32 id, u8 v) { remembered[id] = v; });
  m.fake(Menu_GetCursor, [&](Game, ConfigP, s32 id) -> s32 { return remembered.count(id) ? remembered[id] : 255; });
  // Each cursor gets its own value, 10 + k, so a remembered value names its source: 16 under
  // window 84 means that cursor 6 went there.
  for (s32 k = 0; k < 13; ++k) m.poke<u8>(g_NetRulesMenu.addr + 1 + static_cast<u32>(k), static_cast<u8>(10 + k));
  NetRules_SaveCursors(g(), 1);
  EXPECT_EQ(remembered[77], 10);
  EXPECT_EQ(remembered[78], 11);
  EXPECT_EQ(remembered[163], 0);  // mode 1's life count
  EXPECT_EQ(remembered[84], 16);
  EXPECT_EQ(remembered[83], 19);
  remembered.clear();
  NetRules_SaveCursors(g(), 5);
  EXPECT_EQ(remembered[97], 10);
  EXPECT_EQ(remembered[161], 11);
  EXPECT_EQ(remembered[81], 14);
  EXPECT_EQ(remembered[99], 19);
  // Thirteen cursors need thirteen different windows. Two cursors sharing an id would overwrite
  // one another and leave a smaller map.
  EXPECT_EQ(remembered.size(), 13u);
  remembered[195] = 42;
  NetRules_LoadCursors(g(), 2);
  EXPECT_EQ(g_NetRulesMenu->mode, 2);
  EXPECT_EQ(cursor(6), 42);
}

class NetRulesRandom : public NetRulesTest {
 protected:
  void SetUp() override {
    NetRulesTest::SetUp();
    // The bounds are recorded before the answer is chosen, so a draw made after the queue has run
    // dry is still listed. A scripted value is returned as it stands, even outside lo and hi; an
    // empty queue answers lo.
    m.fake(Rand_Range, [this](Game, s32 lo, s32 hi) -> s32 {
      ranges.emplace_back(lo, hi);
      if (draws.empty()) return lo;
      const s32 v = draws.front();
      draws.pop_front();
      return v;
    });
    m.fake(libc::rand, [this](Game) -> s32 {
      if (rands.empty()) return 0;
      const s32 v = rands.front();
      rands.pop_front();
      return v;
    });
  }
  std::deque<s32> draws, rands;
  std::vector<std::pair<s32, s32>> ranges;
};

// The first scripted draw picks the mode. The option-2 draw is found by counting back from the end
// of the recorded bounds, so a draw added after it in NetRules_Randomize would shift what is
// compared here.
TEST_F(NetRulesRandom, TheGeneratorsBoundsFollowTheModeAndThePlayers) {
  struct Case {
    s32 players;
    std::deque<s32> draws;
    std::pair<s32, s32> option2;  // the bounds of the option-2 draw
  };
  const Case cases[] = {
      // mode 0, lives drawn 3: lower bound 3 + n - 3
      {2, {0, 0, 0, 0, 0, 0, 0, 1, 3}, {2, 6}},
      {4, {0, 0, 0, 0, 0, 0, 0, 1, 3}, {3, 6}},
      // mode 2, option 7 drawn 2, option 13 drawn 2: 2 + 3 - 2 held to 2, then + 1
      {2, {2, 0, 0, 0, 2, 2, 0}, {3, 6}},
      // mode 5: upper bound 5
      {2, {5, 0, 0, 0, 6, 0, 0}, {2, 5}},
  };
  for (const Case& c : cases) {
    g_NetSession->player_count = c.players;
    draws = c.draws;
    ranges.clear();
    NetRules_Randomize(g());
    // Guards the index below: size() is unsigned, so with fewer than two draws the subtraction
    // would wrap to a huge number.
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ(ranges[ranges.size() - 2], c.option2) << c.players << " players, mode " << int(g_NetRules->mode);
  }
}

TEST_F(NetRulesRandom, ModeOneDiscardsADrawAndModeThreeAlwaysDrawsStageFour) {
  g_NetSession->player_count = 2;
  // The seventh value, 3, answers the draw with bounds 0 and 4 at ranges[6]. It has to be consumed
  // although option 8 ends as 0, or the later draws would receive the wrong values.
  draws = {1, 0, 0, 0, 1, 2, 3, 2};
  NetRules_Randomize(g());
  EXPECT_EQ(g_NetRules->option8, 0);  // drawn as 3, then 0
  EXPECT_EQ(ranges[6], std::make_pair(0, 4));
  EXPECT_EQ(g_NetRules->lives, 4);

  ranges.clear();
  // Only the mode is scripted, so the later draws answer their lower bound. The eighth draw has
  // bounds 4 and 5 and thus gives stage 4.
  draws = {3};
  NetRules_Randomize(g());
  EXPECT_EQ(ranges[7], std::make_pair(4, 5));
  EXPECT_EQ(g_NetRules->stage_option, 4);
}

TEST_F(NetRulesRandom, RandomOptionsResolve) {
  NetRules_SetDefaults(g(), 3);
  g_NetRules->stage_option = 9;
  g_NetRules->option9 = 2;
  g_NetRules->option8 = 4;
  g_NetRules->option7 = 1;
  // The values are doubled because the code halves them: 14, 2 and 12 arrive as 7, 1 and 6. The 7
  // picks the stage, since 7 mod 2 is 1 and mode 3 counts from stage 4.
  rands = {2 * 7, 2 * 1, 2 * 6};  // r is rand() >> 1
  NetRules_ResolveRandom(g());
  EXPECT_EQ(g_NetRules->stage, 5);  // 4 + 7 mod 2
  EXPECT_EQ(g_NetRules->music, 4);
  EXPECT_EQ(g_NetRules->units_a, 2);
  EXPECT_EQ(g_NetRules->units_b, 1);

  // A random stage in this mode would be 4 or 5, so a result of 2 shows that a fixed option is
  // passed through without a draw.
  g_NetRules->stage_option = 2;
  g_NetRules->option9 = 1;
  NetRules_ResolveRandom(g());
  EXPECT_EQ(g_NetRules->stage, 2);
  EXPECT_EQ(g_NetRules->music, 4);
}

TEST_F(NetRulesTest, AccessorsHoldTheHostsIndicesToTheirTables) {
  // The last entry differs from the others so that the limit shows: lives 200 is held to index 7
  // and reads -1. In the same way, time option 9 is held to index 5 of the six-entry table and
  // reads 105.
  for (u32 i = 0; i < 8; ++i) m.poke<s8>(k_NetLifeLimits.addr + i, static_cast<s8>(i == 7 ? -1 : i));
  for (u32 i = 0; i < 8; ++i) m.poke<s8>(k_NetRuleValues11.addr + i, static_cast<s8>(-10 - static_cast<s32>(i)));
  for (u32 i = 0; i < 6; ++i) m.poke<s32>(k_NetRuleValues2.addr + 4 * i, 100 + static_cast<s32>(i));
  g_NetRules->lives = 200;
  EXPECT_EQ(NetRules_GetLifeLimit(g()), -1);
  g_NetRules->option11 = 1;
  EXPECT_EQ(NetRules_GetValue11(g()), -11);  // sign-extended
  g_NetRules->time_option = 9;
  EXPECT_EQ(NetRules_GetValue2(g()), 105);

  // The saved set of the menu choice, and its mark in the task's work area.
  const u32 task = 0x08970000;
  g_NetRules->slot = 3;
  EXPECT_EQ(NetRules_SaveForChoice(g(), task), 1);
  // The task's work area starts at +224 and the marks at +78 within it, one byte per slot, so slot
  // 3 is marked at +81.
  EXPECT_EQ(m.peek<u8>(task + 224 + 78 + 3), 1);
  EXPECT_EQ(g_NetRulesSaved[3]->lives, 200);
}

TEST_F(NetRulesTest, RowValuesAndHelpLabels) {
  const u32 task = 0x08970000;
  for (u32 i = 0; i < 7; ++i) m.poke<s32>(k_NetRulesRowValues.addr + 4 * i, 500 + static_cast<s32>(i));
  for (u32 i = 0; i < 72; ++i) m.poke<s32>(k_NetRulesLabels.addr + 4 * i, 1000 + static_cast<s32>(i));
  m.poke<u8>(task + 224 + 17, 6);
  EXPECT_EQ(NetRules_GetRowValue(g(), task), 506);
  // The table has seven rows, 0 to 6, so row 7 is the smallest index that must answer -1 instead
  // of reading past the end.
  m.poke<u8>(task + 224 + 17, 7);
  EXPECT_EQ(NetRules_GetRowValue(g(), task), -1);

  // Mode 4's row 2 edits option 11, row 3 the stage, row 4 the menu choice.
  m.poke<u8>(k_NetRulesRowFields.addr + 4 * 11 + 2, 11);
  m.poke<u8>(k_NetRulesRowFields.addr + 4 * 11 + 3, 10);
  m.poke<u8>(k_NetRulesRowFields.addr + 4 * 11 + 4, 0);
  g_NetRulesMenu->mode = 4;
  g_NetRules->option11 = 2;
  g_NetRules->stage_option = 9;
  // Each option has its own run inside the label table. Option 11's run starts at entry 0x38 / 4 =
  // 14, so value 2 gives 1016; the stage's starts at 0xA0 / 4 = 40, so value 9 gives 1049. Row 4
  // has no label and answers -1.
  const std::pair<u8, s32> cases[] = {
      {2, 1000 + (0x374 - 0x33c) / 4 + 2}, {3, 1000 + (0x3dc - 0x33c) / 4 + 9}, {4, -1}};
  for (const auto& [row, label] : cases) {
    m.poke<u8>(task + 224 + 17, row);
    EXPECT_EQ(NetRules_GetRowHelp(g(), task), label) << int(row);
  }
  g_NetRules->option11 = 5;  // beyond its table
  m.poke<u8>(task + 224 + 17, 2);
  EXPECT_EQ(NetRules_GetRowHelp(g(), task), -1);
  g_NetRulesMenu->mode = 0xFF;  // a mode outside the row table
  EXPECT_EQ(NetRules_GetRowHelp(g(), task), -1);
}

TEST(NetRulesRegistration, EveryRulesFunctionStandsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(NetRules_Get),
      FUNCTION_AT(NetRules_GetMode),
      FUNCTION_AT(NetRules_GetLifeLimit),
      FUNCTION_AT(NetRules_GetValue2),
      FUNCTION_AT(NetRules_GetValue3),
      FUNCTION_AT(NetRules_GetValue11),
      FUNCTION_AT(NetRules_GetValue12),
      FUNCTION_AT(NetRules_SaveForChoice),
      FUNCTION_AT(NetRules_Randomize),
      FUNCTION_AT(NetRules_ResolveRandom),
      FUNCTION_AT(NetRules_SetDefaults),
      FUNCTION_AT(NetRules_ToMenu),
      FUNCTION_AT(NetRules_FromMenu),
      FUNCTION_AT(NetRules_SaveCursors),
      FUNCTION_AT(NetRules_LoadCursors),
      FUNCTION_AT(NetRules_GetRowValue),
      FUNCTION_AT(NetRules_GetRowHelp),
  });
  // The sizes fix the layouts used above: 133 bytes are seven saved sets of 19, 66 are six modes
  // of 11 rows, and 288 are 72 labels of four bytes.
  expect_data_at({
      {0x08aa9078, "g_NetRules", 19},
      {0x08aa908c, "g_NetRulesSaved", 133},
      {0x08aa9114, "g_NetRulesMenu", 15},
      {0x08a5a288, "k_NetLifeLimits", 8},
      {0x08a5a290, "k_NetRuleValues3", 24},
      {0x08a5a2a8, "k_NetRuleValues12", 8},
      {0x08a5a2b0, "k_NetRuleValues11", 8},
      {0x08a5a2b8, "k_NetRuleValues2", 24},
      {0x08a5a2d0, "k_NetRulesRowValues", 28},
      {0x08a5a2ec, "k_NetRulesRowFields", 66},
      {0x08a5a33c, "k_NetRulesLabels", 288},
  });
  // Pairs an address with a further name it must answer to, so renaming a function or global must
  // keep the second name registered.
  expect_second_names({
      {GAME_FN_TYPE(NetRules_SaveForChoice)::addr, "NetRules_SaveForMode"},
      {GAME_FN_TYPE(NetRules_ToMenu)::addr, "NetRules_ToForm"},
      {GAME_FN_TYPE(NetRules_FromMenu)::addr, "NetRules_FromForm"},
      {GAME_FN_TYPE(NetRules_SaveCursors)::addr, "NetRulesForm_SaveCursors"},
      {GAME_FN_TYPE(NetRules_LoadCursors)::addr, "NetRulesForm_LoadCursors"},
      {GAME_FN_TYPE(NetRules_GetRowValue)::addr, "NetRules_ModeLabelId"},
      {GAME_FN_TYPE(NetRules_GetRowHelp)::addr, "NetRules_RowValueLabelId"},
      {g_NetRulesMenu.addr, "g_NetRulesForm"},
  });
}

}  // namespace
