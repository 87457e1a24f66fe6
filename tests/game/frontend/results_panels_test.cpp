// The results screen's debriefing pages and new-unlock counts as tables, and its four windows'
// items through the window model: bonus labels by session mode, the money clamps, both clock
// texts, the mastery percentage and the score rows with the others row.
#include <cstring>
#include <string>

#include "game/engine/config/config.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "tests/game/frontend/results_fixture.h"

namespace {

// A guest address that stands for a kind's name. The tests compare the address itself and put no
// text there.
constexpr u32 kResultsKindName = 0x09680000;

// Copies the text out of guest memory up to its terminator, so the result does not change when a
// panel rewrites the buffer.
std::string results_text(u32 addr) { return std::string(Ptr<const char>(addr).host()); }

// Each case writes one mission's row of page entries, enters the screen and compares the dialog's
// page list. An entry 0 to 5 gives 100 * mission + 90 + entry, so entry 3 of mission 5 is page
// 593, while 6 and 7 give the shared pages 8280 and 8281. The high bits make an entry depend on
// the mission's test: 0x12 in mission 6 gives 692 when unlock 197 is listed and nothing otherwise.
// An 0xFF is skipped and does not end the row, as the 3 behind it in the first case shows.
TEST_F(ResultsTest, PageListsByTableEntryAndTest) {
  struct Case {
    const char* name;
    s32 mission;
    std::vector<u8> pages;  // the rest of the mission's eight entries 0xFF
    s8 test;
    std::vector<s16> unlocks;
    u8 progress_byte;
    bool route;
    u8 play_mode;
    std::vector<s16> expected;
  } const cases[] = {
      {"own, shared, skipped", 5, {0, 1, 6, 7, 0x12, 8, 0xFF, 3}, -1, {}, 1, false, 0, {590, 591, 8280, 8281, 593}},
      {"unlock 197 listed", 6, {0x12, 0}, kResultsTestUnlock197, {5, 197, 197}, 1, false, 0, {692, 690}},
      {"unlock 163 missing", 7, {0x12, 0}, kResultsTestUnlock163, {197}, 1, false, 0, {790}},
      {"unlock 163 listed", 7, {0x12, 0}, kResultsTestUnlock163, {163}, 1, false, 0, {792, 790}},
      {"progress byte 0", 8, {0x21, 0x41}, kResultsTestProgressByte, {}, 0, false, 0, {891}},
      {"progress byte set", 8, {0x21, 0}, kResultsTestProgressByte, {}, 1, false, 0, {890}},
      {"route 22 or 23", 9, {0x20, 0x41}, kResultsTestRoute, {}, 1, true, 0, {990}},
      {"no route", 9, {0x20, 0x41}, kResultsTestRoute, {}, 1, false, 0, {991}},
      {"play mode 1", 10, {0x84, 0x05}, kResultsTestPlayMode, {}, 1, false, 1, {1094, 1095}},
      {"play mode 0", 10, {0x84, 0x05}, kResultsTestPlayMode, {}, 1, false, 0, {1095}},
      {"a mission without a test keeps the bits", 3, {0x84, 0x12}, -1, {}, 1, false, 0, {}},
      {"past the page table", 31, {0, 1}, -1, {}, 1, false, 0, {}},
  };
  bool route = false;
  // Answers yes for 23 alone, so the route case passes only if the screen asks for that value too
  // and does not stop at 22.
  m.fake(Campaign_HistoryContains, [&route](Game, ProgressP, s32 v) { return route && v == 23 ? 1 : 0; });
  for (const Case& c : cases) {
    dialogs.clear();
    dialog_bytes.clear();
    g_Config->mission = static_cast<u8>(c.mission);
    g_Config->play_mode = c.play_mode;
    g_Config->campaign.choice[2] = c.progress_byte;
    route = c.route;
    g_Config->new_unlock_count = static_cast<s8>(c.unlocks.size());
    for (size_t i = 0; i < c.unlocks.size(); ++i) g_Config->new_unlocks[i] = c.unlocks[i];
    // Clears the tests left by the case before, so at most the current mission has one.
    for (s32 t = 0; t < kResultsPageTests; ++t) *k_ResultsPageTests[t] = kResultsTestNone;
    // The tests start at mission 6: mission 6 uses index 0 and mission 30 uses index 24, the last
    // of 25. Missions 3 and 5 have no entry, so the bits in their rows have nothing to be tested
    // against.
    if (c.mission >= 6 && c.mission <= 30) *k_ResultsPageTests[c.mission - 6] = c.test;
    // Mission 31 has no row, the table ending with mission 30. Writing one would run past its 248
    // bytes; the screen has to answer with an empty list.
    if (c.mission < kResultsPageMissions)
      for (size_t i = 0; i < 8; ++i)
        *k_ResultsPageTable[c.mission * 8 + static_cast<s32>(i)] = i < c.pages.size() ? c.pages[i] : 0xFF;
    const ObjectP o = enter();
    // The dialog is made in the first update, not on creation.
    update();
    // Holds for the cases with no pages too: the dialog is asked for even with an empty list. It
    // is an assert because the next lines index the first entry.
    ASSERT_EQ(dialogs.size(), 1u) << c.name;
    EXPECT_EQ(dialogs[0], c.expected) << c.name;
    EXPECT_EQ(dialog_bytes[0], (std::array<u8, 3>{static_cast<u8>(c.mission), static_cast<u8>(c.mission), 0}))
        << c.name;
    Obj_Destroy(g(), mgr, o);
    // The windows opened by the update must be gone before the next case, which opens the same
    // ids.
    close_windows();
    update();
  }
}

// Ids fall into eight categories by range, and those from 40 to 159 count only for an owned
// aircraft, found as the id modulo 40. In the long case 0 and 39 go to category 0, and 45 and 125,
// both aircraft 5, to category 1. 40 and 159 are aircraft 0 and 39, not owned, and add nothing.
// 160 and 219 go to 2, 220 and 255 to 3, and 256 to 259 to one category each from 4 to 7. That
// makes 12 of the 14 ids.
TEST_F(ResultsTest, NewUnlocksCountByCategory) {
  g_Config->unlock_words[5] = 0x2;  // aircraft 5 owned
  struct Case {
    std::vector<s16> ids;
    std::array<u8, 8> counts;
    s32 any;
  } const cases[] = {
      {{}, {}, 0},
      {{-1, 260, 1000}, {}, 0},
      {{0, 39, 40, 45, 125, 159, 160, 219, 220, 255, 256, 257, 258, 259}, {2, 2, 2, 2, 1, 1, 1, 1}, 1},
      {{44, 84}, {}, 0},  // aircraft 4 not owned
      {{85, 85, 85}, {0, 3, 0, 0, 0, 0, 0, 0}, 1},
  };
  const ObjectP o = enter();
  for (const Case& c : cases) {
    // A leftover count: the cases that expect zeros fail unless the function clears the array
    // before it counts.
    work(o)->newCounts[3] = 9;
    g_Config->new_unlock_count = static_cast<s8>(c.ids.size());
    for (size_t i = 0; i < c.ids.size(); ++i) g_Config->new_unlocks[i] = c.ids[i];
    // The result says whether any id was counted, not whether the list has entries: {44, 84} has
    // two and gives 0.
    EXPECT_EQ(Results_CountNewUnlocks(g(), o), c.any);
    std::array<u8, 8> counts{};
    for (s32 i = 0; i < 8; ++i) counts[i] = work(o)->newCounts[i];
    EXPECT_EQ(counts, c.counts) << c.ids.size();
  }
}

// Modes 1, 3 and 5 carry the session's bonus into the work area, mode 1 under a label of its own.
// In the other modes the bonus stays 0 although the session reports 40, and the row falls back to
// label 7 without the integer flag.
TEST_F(ResultsTest, TheMissionWindowShowsTheBonusBySessionMode) {
  struct Case {
    s16 mode;
    s32 label;
    bool shown;
  } const cases[] = {{1, 707, true}, {3, 701, true}, {5, 701, true}, {0, 7, false}, {2, 7, false}, {4, 7, false}};
  g_Config->reward_bonus = -20;
  g_Config->byte296 = 2;
  for (const Case& c : cases) {
    session_mode = c.mode;
    session_bonus = 40;
    // The bonus is taken over on creation, so the session's fields must be set before this.
    const ObjectP o = enter();
    EXPECT_EQ(work(o)->bonus, c.shown ? 40 : 0);
    Results_FillMissionPanel(g(), o);
    const ModelWindow& w = window(open_window(64).addr());
    // Config mission 5 is found at index 6, whose word is 0x10000 + 406; the label is its low 16
    // bits.
    EXPECT_EQ(w.labels.at(0), 406) << "the mission's name from its campaign record";
    EXPECT_EQ(w.labels.at(1), 695);
    EXPECT_EQ(w.values.at(3), static_cast<u32>(-20));
    EXPECT_EQ(w.labels.at(6), c.label) << c.mode;
    if (c.shown) {
      EXPECT_EQ(w.values.at(7), 40u);
      EXPECT_EQ(w.item_flags.at(7) & kValueInt1, kValueInt1);
    } else {
      EXPECT_EQ(w.labels.at(7), 7);
      EXPECT_EQ(w.item_flags.at(7) & kValueInt1, 0u);
    }
    // No update has run, so there are no replayed points in the sum: 40 - 20 = 20 with a bonus,
    // and -20, compared as its 32-bit pattern, without one.
    EXPECT_EQ(w.values.at(10), static_cast<u32>(work(o)->bonus - 20));
    EXPECT_EQ(w.values.at(5), g_ResultsTimeText.addr);
    Obj_Destroy(g(), mgr, o);
    close_windows();
    update();
  }
}

// The credits window adds credits, reward, bonus and points and stops at 999,999,999. The first
// sum is 999,999,000 + 30,000 + 30,000, which is over the limit; the mission window's sum has no
// credits in it and shows 60,000.
TEST_F(ResultsTest, MoneyIsClampedFromAboveAndTheClockTextsAgree) {
  session_mode = 5;
  session_bonus = 30000;
  g_Config->reward_bonus = 30000;
  g_Config->credits = 999'999'000;
  const ObjectP o = enter();
  const ResultsWorkP w = work(o);
  w->clock = 66000;  // 2200 s of mission ticks: past 2^31 microseconds
  Results_FillMissionPanel(g(), o);
  Results_FillCreditsPanel(g(), o);
  EXPECT_EQ(results_text(g_ResultsTimeText.addr), "36'40\"00");
  EXPECT_EQ(window(open_window(65).addr()).values.at(0), 999'999'999u);
  EXPECT_EQ(window(open_window(64).addr()).values.at(10), 60000u);
  w->points = 5;
  Results_UpdateCreditsPanel(g(), o);
  EXPECT_EQ(window(open_window(65).addr()).values.at(0), 999'999'999u);
  // Credits are read again on each update: 100 + 30,000 + 30,000 + 5 = 60,105, well below the
  // limit.
  g_Config->credits = 100;
  Results_UpdateCreditsPanel(g(), o);
  EXPECT_EQ(window(open_window(65).addr()).values.at(0), 60105u);
  // Sums are signed: a negative reward lowers them and is not clamped from below.
  g_Config->reward_bonus = -30000;
  w->bonus = -1000;
  g_Config->credits = 0;
  Results_UpdateCreditsPanel(g(), o);
  // 0 - 30,000 - 1,000 + 5.
  EXPECT_EQ(window(open_window(65).addr()).values.at(0), static_cast<u32>(-30995));
  // Wiped so that the text checked next must come from the update and cannot be the one the fill
  // left behind.
  std::memset(Ptr<char>(g_ResultsTimeText.addr).host(), 0, 16);
  Results_UpdateMissionPanel(g(), o);
  EXPECT_EQ(results_text(g_ResultsTimeText.addr), "36'40\"00");
  // At 30 ticks a second 9661 ticks are 322 seconds and one tick, so 5 minutes 22 and 3
  // hundredths, rounded down.
  w->clock = 9661;  // 322.03 s
  Results_UpdateMissionPanel(g(), o);
  EXPECT_EQ(results_text(g_ResultsTimeText.addr), "05'22\"03");
}

// The percentage with the replayed points is the one the progress commit then gives the
// aircraft: the points weighed by the image's multiplier for the variant.
TEST_F(ResultsTest, TheMasteryPercentageWeighsTheReplayedPointsAsTheCommitDoes) {
  const f32 multipliers[kConfigDifficulties] = {1.0f, 1.0f, 1.5f, 3.0f};
  // The factors are planted because the real award further down reads the same table as the
  // preview.
  for (s32 i = 0; i < kConfigDifficulties; ++i) *k_ConfigDifficultyMultipliers[i] = multipliers[i];
  // With a target of 1000, 500 earned points fill the window as 50%. Replaying 100 at variant 3
  // adds 300 and gives 80%, where variant 0 gives 60%. 900 + 3 * 400 is 2100 and stops at 100%.
  // Aircraft 9 has a target of 0 and must give 0% instead of dividing by it.
  struct Case {
    u8 aircraft;
    s32 earned;
    u8 variant;
    s32 points;
    const char* fill;
    const char* update;
  } const cases[] = {
      {3, 500, 0, 100, "50%", "60%"},  {3, 500, 1, 100, "50%", "60%"},  {3, 500, 3, 100, "50%", "80%"},
      {3, 900, 3, 400, "90%", "100%"}, {3, 1200, 0, 0, "100%", "100%"}, {9, 500, 0, 100, "0%", "0%"},  // a target of 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << int{c.variant} << ", points " << c.points);
    g_Config->aircraft = c.aircraft;
    g_Config->aircraft_progress[c.aircraft].mastery = c.earned;
    g_Config->difficulty = c.variant;
    const ObjectP o = enter();
    Results_FillMasteryPanel(g(), o);
    EXPECT_EQ(results_text(g_ResultsMasteryText.addr), c.fill);
    // Set after the fill: the screen enters with no replayed points, so the first text shows the
    // earned ones alone.
    work(o)->points = c.points;
    Results_UpdateMasteryPanel(g(), o);
    EXPECT_EQ(results_text(g_ResultsMasteryText.addr), c.update);
    const ModelWindow& w = window(open_window(66).addr());
    EXPECT_EQ(w.values.at(0), g_ResultsMasteryText.addr);
    EXPECT_EQ(w.labels.at(0), 7);
    EXPECT_EQ(w.item_flags.at(0) & (kValueText | kItemLabelKindMask), kValueText);
    // The commit of the same points gives the aircraft what the preview showed.
    g_Config->kill_value_total = static_cast<u32>(c.points);
    // Has to follow the preview's check, since it raises the stored mastery. The fill after it,
    // which works from the stored points, must then agree with the preview.
    Config_AwardMission(g(), g_Config.ptr());
    Results_FillMasteryPanel(g(), o);
    EXPECT_EQ(results_text(g_ResultsMasteryText.addr), c.update);
    Obj_Destroy(g(), mgr, o);
    close_windows();
    update();
  }
  // Points from a save whose product with 100 leaves 32 bits are taken whole, as the hangar and
  // the records take the same points: past the target, 100 (a 32-bit product read -1294967%).
  g_Config->aircraft = 3;
  // Times 100 this is 3,000,000,000, above the signed 32-bit limit of 2,147,483,647.
  g_Config->aircraft_progress[3].mastery = 30'000'000;
  g_Config->difficulty = 0;
  const ObjectP o = enter();
  Results_FillMasteryPanel(g(), o);
  EXPECT_EQ(results_text(g_ResultsMasteryText.addr), "100%");
}

// Kinds 0 to 8 use the items of the same index. Item 9 is a row without flags, and kind 9, the
// others, sits in item 10 but keeps its columns at index 9. Mixing up the two indices would write
// the totals into the wrong row.
TEST_F(ResultsTest, ScoreRowsShowNamedKindsAndTheOthersRow) {
  const ObjectP o = enter();
  Results_FillScorePanel(g(), o);
  const u32 empty = k_ResultsScoreDefaults->label;
  for (s32 r = 0; r < 9; ++r) {
    EXPECT_EQ(g_ResultsScoreItems[r]->flags, 0x420000u) << r;
    EXPECT_EQ(static_cast<u32>(g_ResultsScoreItems[r]->label), empty);
    EXPECT_EQ(g_ResultsScoreItems[r]->value, 2u);
    EXPECT_EQ(g_ResultsScoreItems[r]->value2, g_ResultsScoreColumns[r].addr());
    EXPECT_EQ(g_ResultsScoreItems[r]->group, 67);
    EXPECT_EQ(g_ResultsScoreItems[r]->opens_window, -1);
  }
  EXPECT_EQ(g_ResultsScoreItems[9]->flags, 0u);
  EXPECT_EQ(g_ResultsScoreItems[9]->label, 7);
  EXPECT_EQ(g_ResultsScoreItems[10]->value2, g_ResultsScoreColumns[9].addr());

  g_TrackRec->group_names[0] = kResultsKindName;
  g_TrackRec->group_names[1] = kResultsKindName + 16;
  tally(0, 2, 150, 3, 200);  // named, counted
  tally(1, 0, 0, 1, 50);     // named, nothing yet
  // This kind has no name, so its row stays at the defaults. Its 4 and 80 are not added to the
  // others row either, which shows just kind 9's own 1 and 10.
  tally(2, 4, 80, 4, 80);    // counted, no name
  tally(9, 1, 10, 2, 20);
  // playbackDone picks the source of the numbers: 0 reads the frame tallies, 1 the totals.
  work(o)->playbackDone = 0;  // the playback runs: the tallies so far
  Results_UpdateScorePanel(g(), o);
  // Flattens a row's two columns, first the count at 61 and then the points at 0, so that one
  // comparison covers flags, position and value of both.
  const auto pair = [](s32 i) {
    const ValueColumn a = (*g_ResultsScoreColumns[i])[0], b = (*g_ResultsScoreColumns[i])[1];
    return std::array<u32, 6>{a.flags, static_cast<u32>(a.column), a.value,
                              b.flags, static_cast<u32>(b.column), b.value};
  };
  const std::array<u32, 6> defaults{0x1000, 61, empty, 0x1001, 0, empty};
  EXPECT_EQ(pair(0), (std::array<u32, 6>{0x4000, 61, 2, 0x3001, 0, 150}));
  EXPECT_EQ(static_cast<u32>(g_ResultsScoreItems[0]->label), kResultsKindName);
  EXPECT_EQ(pair(1), defaults);
  EXPECT_EQ(static_cast<u32>(g_ResultsScoreItems[1]->label), empty);
  EXPECT_EQ(pair(2), defaults);
  EXPECT_EQ(pair(9), (std::array<u32, 6>{0x4000, 61, 1, 0x3001, 0, 10}));
  EXPECT_EQ(g_ResultsScoreItems[10]->flags, 0x400000u);
  EXPECT_EQ(g_ResultsScoreItems[10]->label, 706);

  work(o)->playbackDone = 1;  // the recorded totals
  Results_UpdateScorePanel(g(), o);
  EXPECT_EQ(pair(0), (std::array<u32, 6>{0x4000, 61, 3, 0x3001, 0, 200}));
  // Kind 1 had a name but a count of 0 so far. The recorded count of 1 now makes its row appear.
  EXPECT_EQ(pair(1)[2], 1u);
  EXPECT_EQ(static_cast<u32>(g_ResultsScoreItems[1]->label), kResultsKindName + 16);
  // A row that was shown must fall back to its defaults, text included, once its count is 0.
  tally(9, 0, 0, 0, 0);
  Results_UpdateScorePanel(g(), o);
  EXPECT_EQ(pair(9), defaults);
  EXPECT_EQ(g_ResultsScoreItems[10]->flags, 0x420000u);
  EXPECT_EQ(static_cast<u32>(g_ResultsScoreItems[10]->label), empty);
}

// Normally the opening state lasts until the mission window reports 3, and the dialog state until
// the dialog object is gone. With neither object made, both waits must end by themselves or the
// screen would hang.
TEST_F(ResultsTest, AWindowThatCannotOpenIsNeverUpdatedNorWaitedFor) {
  refuse_windows = true;
  make_dialog = false;
  const ObjectP o = enter();
  update(2);
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(work(o)->panels[i], 0u);
  EXPECT_EQ(work(o)->dialog, 0u);
  EXPECT_EQ(work(o)->state, kResultsDialog) << "nothing to wait for";
  // The refused dialog was still asked for, and not asked for again in the second update.
  ASSERT_EQ(dialogs.size(), 1u);
  confirm = true;
  update();
  EXPECT_EQ(work(o)->state, kResultsShown) << "a dialog never made counts as ended";
}

}  // namespace
