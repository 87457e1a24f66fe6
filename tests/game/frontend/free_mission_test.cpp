// The free-mission selection screen through the front-end test machine: the grades and the
// cursor's moves over the grid, the variant's wrap, the option panel with its records, the
// route drawn segment by segment, the way out and the launch.
#include <string>
#include <tuple>

#include "tests/game/frontend/map_screen_fixture.h"

namespace {

// Drives the screen from a known save: SetUp clears the grades, tests grade what they need, then
// at_grid, at and to_options walk the screen to its grid, a chosen cell and the option panel.
// Config lives outside the screen object, so grades and flags carry over when a test spawns
// several screens in a loop.
class FreeMission : public MapScreenTest {
 protected:
  void SetUp() override {
    MapScreenTest::SetUp();
    // Arriving from the mode select gives a fixed start: column 0, row 0 and variant 1, whatever
    // current_mission and difficulty hold.
    history({kScreenModeSelect});
    // Without a grade in some variant a mission is not selectable, mission 10 excepted, so each
    // test opens just the cells it grades.
    for (s32 v = 0; v < kGridVariants; ++v)
      for (s32 mission = 0; mission < kGridMissions; ++mission) slot(v, mission)->grade = kNoGrade;
    m.fake(Config_SetByte329, [this](Game, ConfigP, u8 v) { variants_flown.push_back(v); });
    m.fake(Campaign_GetAreaByte, [](Game, s32 a, s32 k) { return k < 2 ? 2 * a + k : -1; });
  }
  MissionRecordSlotP slot(s32 v, s32 mission) {
    // A slot is 32 bytes and a variant's block 992, room for 31 missions. slot(1, 2) lies at 1028
    // + 992 + 64 = 2084; a mission of 31 would land in the next variant's block.
    return MissionRecordSlotP(g_Config.addr + 1028 + 992 * static_cast<u32>(v) + 32 * static_cast<u32>(mission));
  }
  // The default variant 1 is the one the screen opens on when it comes from the mode select.
  void grade(s32 mission, u8 value, s32 v = 1) { slot(v, mission)->grade = value; }
  // The screen at its grid input (sub-state 2).
  ObjectP at_grid() {
    const ObjectP o = spawn(kScreenFreeMission);
    update();
    EXPECT_GT(until(o, 2), 0);
    return o;
  }
  // Writes only the cursor. The grid's mission catches up on an update without a move, so callers
  // run one before they confirm.
  void at(ObjectP o, s32 column, s32 row) {
    grid(o)->column = static_cast<s8>(column);
    grid(o)->row = static_cast<s8>(row);
  }
  // Confirms the cursor's mission and waits for the option panel.
  void to_options(ObjectP o) {
    // Confirming leads to sub-state 4, which waits for the grid window 157 to close. The test
    // closes that window by hand; the next update then reaches the options at 6.
    confirm = true;
    update();
    EXPECT_EQ(state(o), 4);
    close_window(open_window(157).addr());
    update();
    EXPECT_EQ(state(o), 6);
    update();  // the draw passes follow the sub-state an update began in
  }
  std::string text(u32 addr) { return Ptr<const char>(addr).host(); }

  std::vector<u8> variants_flown;
};

// One key press on the grid: the missions graded beforehand, the cursor's start and expected end
// as column and row, and whether the move is heard.
struct CursorCase {
  const char* name;
  std::vector<s32> graded;
  std::pair<s32, s32> from;
  u32 key;
  std::pair<s32, s32> to;
  bool sound;
};

TEST_F(FreeMission, TheCursorReachesOnlySelectableMissions) {
  // Sideways moves look in the current row of a column first. With 1 and 17 graded, right from
  // column 0, row 1 lands on 17 at row 1; without 17 it falls to mission 1 at row 0. With nothing
  // graded, right from column 5 runs past the last column and wraps to mission 10 at column 0.
  const CursorCase cases[] = {
      {"only mission 10", {}, {5, 0}, PAD_RIGHT, {0, 0}, true},
      {"only mission 10, alone", {}, {0, 0}, PAD_RIGHT, {0, 0}, false},
      {"only mission 10, alone leftwards", {}, {0, 0}, PAD_LEFT, {0, 0}, false},
      {"right wraps", {0, 15}, {15, 0}, PAD_RIGHT, {0, 0}, true},
      {"left wraps", {0, 15}, {0, 0}, PAD_LEFT, {15, 0}, true},
      {"rows from the current one", {16, 1, 17}, {0, 1}, PAD_RIGHT, {1, 1}, true},
      {"then upward", {16, 1}, {0, 1}, PAD_RIGHT, {1, 0}, true},
      {"upward wraps to row 2", {0, 30}, {15, 0}, PAD_UP, {15, 2}, true},
      {"down to the next row", {0, 16}, {0, 0}, PAD_DOWN, {0, 1}, true},
      {"a column alone", {0}, {0, 0}, PAD_DOWN, {0, 0}, false},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Grades of the previous case are still in the config and would leave extra cells selectable.
    for (s32 mission = 0; mission < kGridMissions; ++mission) grade(mission, kNoGrade);
    for (s32 mission : c.graded) grade(mission, 1);
    const ObjectP o = at_grid();
    at(o, c.from.first, c.from.second);
    sounds.clear();
    press(c.key);
    update();
    EXPECT_EQ(grid(o)->column, c.to.first);
    EXPECT_EQ(grid(o)->row, c.to.second);
    // A search that ends on the cell it started from is no move and stays silent.
    EXPECT_EQ(sounds, c.sound ? std::vector<u32>{0x04000001} : std::vector<u32>{});
    // The mission follows the cursor once no move is made.
    update();
    EXPECT_EQ(grid(o)->mission, g_MapGrid[c.to.first]->missions[c.to.second]);
    close_windows();
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(FreeMission, AFreshSaveOpensOnTheMissionThatNeedsNoGrade) {
  // From the mode select, with no mission graded, the cursor stands on column 0, row 0: the
  // mission there must be one the player may fly, and the selection frame stands on its place.
  const ObjectP o = at_grid();
  update();
  const s8 m = grid(o)->mission;
  ASSERT_EQ(m, 10);
  // Nothing is graded here, so this holds only because the grade block gives mission 10 a value of
  // its own in place of the missing grade.
  EXPECT_NE(MapGradeBlockP(grid(o)->gradeBlock)->best[m], kNoGrade);
  // Every cell's mission stands on the map in its cell's order: right of the cell to its left.
  for (s32 row = 0; row < kGridRows; ++row) {
    // Restarts for each row, since the order holds only within a row. Empty cells are skipped
    // without touching x, so a cell after a gap is compared with the last filled one.
    s32 x = -1;
    for (s32 column = 0; column < kGridColumns; ++column) {
      const s8 here = g_MapGrid[column]->missions[row];
      if (here < 0) continue;
      EXPECT_GT(g_MapMissionRows[here]->place.x, x) << column << "," << row;
      x = g_MapMissionRows[here]->place.x;
    }
  }
  confirm = true;
  update();
  close_window(open_window(157).addr());
  update();
  EXPECT_EQ(state(o), 6);
  EXPECT_EQ(grid(o)->mission, 10);
}

TEST_F(FreeMission, TheGradesBestIgnoresMissingGrades) {
  // Mission 4 gets 4, 2 and 1 in variants 0 to 2 and nothing in variant 3; the lowest, 1, is its
  // best. Mission 7 has a grade in variant 3 alone, and that one counts.
  grade(4, 4, 0);
  grade(4, 2, 1);
  grade(4, 1, 2);
  grade(7, 3, 3);
  for (bool special : {false, true}) {
    // Bit 0x04 opens mission 30 without a grade; its best then reads 0xFF, as mission 10's does,
    // instead of 4.
    g_Config->unlock_flags848 = special ? 0x04 : 0;
    const ObjectP o = at_grid();
    const MapGradeBlockP b(grid(o)->gradeBlock);
    EXPECT_EQ(grid(o)->gradeBlock, kPassive + 32);
    EXPECT_EQ(b->best[4], 1);
    EXPECT_EQ(b->grade[0][4], 4);
    EXPECT_EQ(b->grade[2][4], 1);
    EXPECT_EQ(b->best[7], 3);
    EXPECT_EQ(b->best[5], 4);
    EXPECT_EQ(b->best[10], 0xFF);
    EXPECT_EQ(b->best[30], special ? 0xFF : 4);
    // Level 3 from mission 7; the locations of the selectable missions.
    EXPECT_EQ(grid(o)->stateRecord.chapter, 3);
    // A location's bit is the mission number modulo 16, so missions 4, 7 and 10 set their own bits
    // and mission 30 sets bit 14.
    EXPECT_EQ(grid(o)->stateRecord.visitedLocations,
              (1u << 4) | (1u << 7) | (1u << 10) | (special ? 1u << (30 % 16) : 0u));
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(FreeMission, SelectCyclesTheVariantsSilently) {
  // Variant 3 joins the cycle only with bit 0x02: from 1 the steps are 2, 0, 1 without it and 2,
  // 3, 0 with it.
  for (const auto& [flags, expected] :
       {std::pair{u8{0}, std::vector<s32>{2, 0, 1}}, std::pair{u8{0x02}, std::vector<s32>{2, 3, 0}}}) {
    g_Config->unlock_flags848 = flags;
    const ObjectP o = at_grid();
    EXPECT_EQ(grid(o)->variant, 1);
    sounds.clear();
    for (s32 v : expected) {
      press(PAD_SELECT);
      update();
      EXPECT_EQ(grid(o)->variant, v);
    }
    EXPECT_TRUE(sounds.empty());
    // The grid window's first item names the variant.
    draw(o);
    EXPECT_EQ(window(open_window(157).addr()).labels[0], 32 + expected.back());
    close_windows();
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(FreeMission, TheCursorStartsOnTheLastMissionUnlessComingFromTheModeSelect) {
  grade(17, 2);
  // Mission ids are the table index plus 100, so 117 is mission 17, at column 1, row 1. Its grade
  // is in variant 1 while the difficulty asks for variant 2; a grade in one variant makes the
  // mission selectable in the others too.
  current_mission = 117;
  g_Config->difficulty = 2;
  for (const auto& [from, column, row, variant] : {std::tuple{7, 0, 0, 1}, std::tuple{10, 1, 1, 2}}) {
    history({static_cast<s8>(from)});
    const ObjectP o = at_grid();
    EXPECT_EQ(grid(o)->column, column) << from;
    EXPECT_EQ(grid(o)->row, row) << from;
    EXPECT_EQ(grid(o)->variant, variant) << from;
    close_windows();
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(FreeMission, AMissionWithOneOptionHasNoOptionRow) {
  grade(0, 1);
  grade(3, 1);
  for (const auto& [column, options] : {std::pair{0, 1}, std::pair{3, 2}}) {
    SCOPED_TRACE(column);
    const ObjectP o = at_grid();
    at(o, column, 0);
    update();
    to_options(o);
    EXPECT_TRUE(open_window(154) && open_window(153) && open_window(152));
    EXPECT_EQ(static_cast<bool>(open_window(155)), options > 1);
    // Two options give 12 * 2 + 32 = 56.
    if (options > 1) { EXPECT_EQ(window(open_window(155).addr()).width, 12 * options + 32); }
    sounds.clear();
    std::vector<s32> seen;
    // With two options the choice wraps: right to 1, right again to 0, left to 1, each with a
    // sound. With one option the same keys leave it at 0 in silence.
    for (u32 key : {PAD_RIGHT, PAD_RIGHT, PAD_LEFT}) {
      press(key);
      update();
      seen.push_back(grid(o)->option);
    }
    EXPECT_EQ(seen, (options > 1 ? std::vector<s32>{1, 0, 1} : std::vector<s32>{0, 0, 0}));
    EXPECT_EQ(sounds.size(), options > 1 ? 3u : 0u);
    // The option view of the mission's row.
    EXPECT_EQ(grid(o)->stateRecord.viewTarget,
              g_MapChapterFrames[g_MapMissionRows[grid(o)->mission]->viewIndex].addr());
    // The marker count keeps growing from pass to pass, so the draw is judged by the difference.
    const size_t markers = grade_markers->count();
    draw(o);
    EXPECT_EQ(grade_markers->count() - markers, options > 1 ? static_cast<size_t>(options) : 0u);
    close_windows();
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(FreeMission, TheRecordPanelPrintsScoresAndTimes) {
  struct Row {
    u32 score, time;
    const char *score_text, *time_text;
  };
  // Times count 30 to the second, 108,000 to the hour: 3,600,000 is 33 hours 20 minutes. Hours
  // stop at 99 while minutes and seconds stay, so 150 hours 5 minutes prints 99:05:00. A zero time
  // prints dashes and a zero score leaves only the unit.
  const Row rows[] = {{0, 0, "pt", "--:--:--"},
                      {1234, 3'600'000, "1234pt", "33:20:00"},
                      {7, 108'000 * 150 + 1800 * 5, "7pt", "99:05:00"}};
  // Below one hour the hours are dropped: 1800 * 5 + 30 * 7 is 5 minutes 7 seconds.
  const Row short_time = {5, 1800 * 5 + 30 * 7, "5pt", "05:07"};
  grade(2, 2);
  for (s32 pass = 0; pass < 2; ++pass) {
    for (s32 h = 0; h < 3; ++h) {
      const Row r = pass == 1 && h == 0 ? short_time : rows[h];
      slot(1, 2)->entries[h] = MissionRecordEntry{r.score, r.time};
    }
    const ObjectP o = at_grid();
    at(o, 2, 0);
    update();
    to_options(o);
    draw(o);
    const ModelWindow& records = window(open_window(153).addr());
    for (s32 h = 0; h < 3; ++h) {
      const Row r = pass == 1 && h == 0 ? short_time : rows[h];
      // Records start at item 1, so entry h is read from h + 1; its columns are the rank, the
      // score and the time.
      const Ptr<ValueColumn> columns(records.values2.at(h + 1));
      EXPECT_EQ(text(columns[0].value), std::to_string(h + 1));
      EXPECT_EQ(text(columns[1].value), r.score_text) << h;
      EXPECT_EQ(text(columns[2].value), r.time_text) << h;
      EXPECT_EQ(columns[2].flags, 0x1001);
      EXPECT_EQ(records.values.at(h + 1), 3u);
      EXPECT_NE(records.item_flags.at(h + 1) & 0x400000, 0u);
    }
    const ModelWindow& summary = window(open_window(154).addr());
    EXPECT_EQ(summary.labels.at(0), 727 + 2);
    EXPECT_EQ(summary.labels.at(4), 693 + 2);
    EXPECT_EQ(window(open_window(152).addr()).bg_row, 102 + 75);
    EXPECT_EQ(help.back().second, MapMissionOptionP(g_MapMissionRows[2]->options)->message);
    close_windows();
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(FreeMission, TheRouteGrowsSegmentBySegmentInTheOptions) {
  grade(3, 1);
  const ObjectP o = at_grid();
  at(o, 3, 0);
  update();
  to_options(o);
  const MapMissionOptionP option(g_MapMissionRows[3]->options);
  // Three route points make two segments, a to b and b to c. Each is drawn twice, first in black
  // and then in colour with a smaller fourth value, so the black shows as an edge.
  const s32 a = option->route[0], b = option->route[1], c = option->route[2];
  segments.clear();
  draw(o);  // timer 0: the first segment, growing
  EXPECT_EQ(segments, (std::vector<Segment>{{a, b, static_cast<s32>(0xff000000), 7, 0},
                                            {a, b, static_cast<s32>(0xff0e4a7b), 5, 0}}));
  // The draw above used timer 0 and these four use 1 to 4, which leaves 5 for the next.
  for (s32 k = 0; k < 4; ++k) draw(o);
  segments.clear();
  draw(o);  // timer 5: the second joins, the first is whole
  EXPECT_EQ(segments, (std::vector<Segment>{{a, b, static_cast<s32>(0xff000000), 6, 5},
                                            {a, b, static_cast<s32>(0xff0e4a7b), 4, 5},
                                            {b, c, static_cast<s32>(0xff000000), 7, 0},
                                            {b, c, static_cast<s32>(0xff0e4a7b), 5, 0}}));
  // The timer counts draws, not updates.
  const s32 timer = grid(o)->stateRecord.timer;
  update();
  EXPECT_EQ(grid(o)->stateRecord.timer, timer);
}

TEST_F(FreeMission, BackingOutAsksAndLeavesForTheModeSelect) {
  const ObjectP o = at_grid();
  back = true;
  update();
  EXPECT_EQ(state(o), 3);
  update();
  draw(o);
  EXPECT_EQ(help.back(), (std::pair<std::string, s32>{"mes_free", 5080}));
  // Back at the question is a refusal and returns to the grid; the back after it asks again, so
  // that the confirm below answers the question and does not pick a mission.
  back = true;
  update();
  EXPECT_EQ(state(o), 2);
  back = true;
  update();
  music.clear();
  confirm = true;
  update();
  EXPECT_EQ(state(o), 5);
  EXPECT_EQ(music, (std::vector<std::string>{"stop 0"}));
  EXPECT_FALSE(open_window(157));
  update(9);
  EXPECT_EQ(requests.at(0), (SeenRequest{kScreenModeSelect, std::nullopt}));
}

TEST_F(FreeMission, TheLaunchStoresTheOptionTheMissionAndTheVariant) {
  // Grade 0 is a real grade, not a missing one. It sits in variant 2 while the screen stays on
  // variant 1, and the launch must hand over the variant shown, 1.
  grade(3, 0, 2);
  const ObjectP o = at_grid();
  at(o, 3, 0);
  update();
  to_options(o);
  press(PAD_RIGHT);
  update();
  confirm = true;
  update();
  EXPECT_EQ(state(o), 8);
  EXPECT_FALSE(open_window(154) || open_window(153) || open_window(155) || open_window(152));
  update();
  EXPECT_EQ(state(o), 9);
  // A stale bit planted before the launch shows that the option's bits replace the old value
  // instead of being added to it.
  g_Config->bits338 = 0x8000;
  update(9);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0], (SeenRequest{10, std::nullopt}));
  EXPECT_EQ(g_Config->bits338, (MapMissionOptionP(g_MapMissionRows[3]->options) + 1)->bits);
  EXPECT_EQ(mission_ids, (std::vector<u8>{103}));
  EXPECT_EQ(variants_flown, (std::vector<u8>{1}));
  // Backing out of the options returns to the grid with its window.
  const ObjectP again = at_grid();
  at(again, 3, 0);
  update();
  to_options(again);
  back = true;
  update();
  EXPECT_EQ(state(again), 7);
  update();
  EXPECT_EQ(state(again), 2);
  EXPECT_TRUE(open_window(157));
}

TEST_F(FreeMission, MissionsOutsideTheTableAreEmptyCells) {
  // 40 lies beyond the mission table, so the cell must count as empty even though mission 4 is
  // graded: it sets no location bit (40 modulo 16 is 8) and the cursor passes over it.
  g_MapGrid[4]->missions[0] = 40;
  grade(4, 1);
  // With no options the launch still goes through and requests screen 10, but the condition bits
  // must end at 0, not keep the planted 0x8000.
  g_MapMissionRows[5]->optionCount = 0;
  grade(5, 1);
  const ObjectP o = at_grid();
  EXPECT_EQ(grid(o)->stateRecord.visitedLocations & (1u << 8), 0u);  // mission 40 would be at 8
  at(o, 3, 0);
  press(PAD_RIGHT);
  update();
  EXPECT_EQ(grid(o)->column, 5);  // column 4 skipped
  // A mission without options: no route, no cursor, no condition bits.
  update();
  to_options(o);
  segments.clear();
  draw(o);
  EXPECT_TRUE(segments.empty());
  confirm = true;
  update();
  update();
  g_Config->bits338 = 0x8000;
  update(10);
  EXPECT_EQ(g_Config->bits338, 0u);
  EXPECT_EQ(requests.at(0), (SeenRequest{10, std::nullopt}));
}

}  // namespace
