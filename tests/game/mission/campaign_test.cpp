// The campaign: look-ups on its tables, the route history, time bands, recording a clear,
// branches and special missions, and the clear awards.
#include <algorithm>
#include <functional>

#include "game/engine/config/config.h"
#include "game/flow/front_end.h"
#include "game/flow/unlock_tables.h"
#include "game/mission/campaign/campaign.h"
#include "game/frontend/results/results.h"
#include "game/frontend/menu_cursor.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player.h"
#include "game/units/entity.h"
#include "runtime/core/game_notes.h"
#include "tests/game/mission/mission_fixture.h"

namespace {

// Puts the progress and statistics blocks inside the config block into a known empty state, then
// lets tests plant values, call the real campaign functions and read back the blocks or the ids
// queued for unlocking. Tests that loop over cases call SetUp again to start each one afresh, so
// anything planted or faked has to come after that call.
class Campaign : public MissionTest {
 protected:
  // Set in the constructor because the test framework calls SetUp only afterwards, so the flag
  // already stands when MissionTest::SetUp runs.
  Campaign() { own_campaign = true; }
  void SetUp() override {
    MissionTest::SetUp();
    // Keeps the call log of the faked queue function. The pointer is taken again on each SetUp, so
    // it must not be copied and held across one.
    unlocks = &m.fake(Config_QueueUnlock);
    m.fake(Config_AccumulateStats);
    // Reads the member at call time, so a test can change the reward after SetUp and the next call
    // sees it.
    m.fake(Config_GetShort284, [this](Game, ConfigP) { return reward; });
    // This fake still stores the value, because the special mission and session tests read
    // flight_mode back to see which kind was set.
    m.fake(Config_SetByte340, [](Game, ConfigP c, u8 v) { c->flight_mode = v; });
    m.fake(Config_ClearWord338);
    m.fake(Config_SetDefaults);
    guest_fill(progress(), 0, sizeof(CampaignProgress));
    // The zero fill alone would not mean empty: 0 is a valid mission index, so free history
    // entries and group slots hold -1. This has to follow the fill, which would wipe it.
    for (s32 k = 0; k < kHistoryLength; ++k) progress()->history[k] = -1;
    for (auto& group : progress()->groups)
      for (s8& slot : group) slot = -1;
    // State 4 stands for not cleared in these tests. The completion test opens missions with it
    // and marks clears with 0.
    for (auto& row : g_Config->missions)
      for (auto& r : row) r.state = 4;
    // Points the work block at the same two addresses that progress() and stats() use, so
    // functions that go through the work block and those that take the pointers see the same data.
    work()->progress = CampaignP(g_Config.addr + 568);
    work()->stats = g_Config.addr + 664;
  }
  ProgressP progress() { return ProgressP(g_Config.addr + 568); }
  StatsP stats() { return StatsP(g_Config.addr + 664); }
  // Overwrites only the leading entries and leaves the rest as they were. A shorter list after a
  // longer one would keep the old tail.
  void history(std::initializer_list<s8> entries) {
    s32 k = 0;
    for (s8 e : entries) progress()->history[k++] = e;
  }
  // The ids in the order they were queued, duplicates included; comparing the whole vector
  // therefore checks order and count as well.
  std::vector<s32> queued() {
    std::vector<s32> out;
    for (const auto& c : unlocks->calls) out.push_back(std::get<1>(c));
    return out;
  }
  bool queued_id(s32 id) { return std::ranges::count(queued(), id) > 0; }
  // The default grade is 1 so that the awards for grade 0 stay out of tests that do not ask for
  // them.
  void record(s32 index, u32 time = 900, s32 grade = 1) {
    Campaign_RecordMissionResult(g(), stats(), progress(), index, time, grade);
  }

  // SetUp does not reset this, so a value set by one case stays in force for the later cases of
  // the same test.
  s16 reward = 0;
  FakeCalls<ConfigP, s16>* unlocks = nullptr;
};

TEST_F(Campaign, MissionAndMapLookUps) {
  struct Case {
    const char* what;
    s32 got;
    s32 want;
  };
  // The calls run while the array is being built and the loop below only compares, so the label is
  // what identifies a failing row. Most out-of-range arguments give -1, but special flash row 2
  // answers 12 for a second argument of 9.
  const Case cases[] = {
      {"word 31", Campaign_GetMissionWord(g(), 31), -1},
      {"word 0", Campaign_GetMissionWord(g(), 0), 100},
      {"word2 -1", Campaign_GetMissionWord2(g(), -1), -1},
      {"word2 3", Campaign_GetMissionWord2(g(), 3), 503},
      {"attr -1", Campaign_GetMissionAttr(g(), -1), -1},
      {"attr 7", Campaign_GetMissionAttr(g(), 7), 1},
      {"attr bounded 31", Campaign_GetMissionAttrBounded(g(), 31), -1},
      {"id 12", Campaign_GetMissionId(g(), 12), 12},
      {"id bounded 31", Campaign_GetMissionIdBounded(g(), 31), -1},
      {"bgm 4 phase 2", Campaign_GetMissionBgm(g(), 4, 1), 5},
      {"bgm 5 phase 2", Campaign_GetMissionBgm(g(), 5, 1), -1},
      {"node byte 16 0", Campaign_GetMapNodeByte(g(), 16, 0), -1},
      {"node byte 3 4", Campaign_GetMapNodeByte(g(), 3, 4), -1},
      {"node byte 3 1", Campaign_GetMapNodeByte(g(), 3, 1), 5},
      {"node word 16", Campaign_GetMapNodeWord(g(), 16), -1},
      {"node word 4", Campaign_GetMapNodeWord(g(), 4), 40},
      {"node byte6 -1", Campaign_GetMapNodeByte6(g(), -1), -1},
      {"node byte7 2", Campaign_GetMapNodeByte7(g(), 2), -2},
      {"node byte8 2", Campaign_GetMapNodeByte8(g(), 2), 2},
      {"node byte11 2", Campaign_GetMapNodeByte11(g(), 2), 50},
      {"link 2 1", Campaign_GetMapLink(g(), 2, 1), 18},
      {"has link 3 5", Campaign_MapNodeHasLink(g(), 3, 5), 1},
      {"has link 3 6", Campaign_MapNodeHasLink(g(), 3, 6), 0},
      {"area byte 2 3", Campaign_GetAreaByte(g(), 2, 3), 23},
      {"area slots 2", Campaign_CountAreaSlots(g(), 2), 3},
      {"area slots up to 1", Campaign_CountAreaSlotsUpTo(g(), 1), 3},
      {"area slots up to 100", Campaign_CountAreaSlotsUpTo(g(), 100), 21},  // stops at the last area
      {"flash 2 1", Campaign_GetSpecialFlash(g(), 2, 1), 22},
      {"flash 2 9", Campaign_GetSpecialFlash(g(), 2, 9), 12},
      {"flash 6 0", Campaign_GetSpecialFlash(g(), 6, 0), -1},
      {"flash -1 0", Campaign_GetSpecialFlash(g(), -1, 0), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The map's chapter is the group byte of the last mission flown, data that may lie past the
// four chapters; a location's opening value for a chapter or a node outside the node table is
// no byte of a neighbour: the location stays closed (above every chapter), said once.
TEST_F(Campaign, AMapLinkOutsideTheNodeTableKeepsTheLocationClosed) {
  // Gives record 9 a group past the four chapters, so the chapter passed on below comes from table
  // data, as it would in play.
  g_CampaignTable[9]->group = 6;
  history({9});
  const s32 chapter = Campaign_LastMissionGroup(g(), progress());
  ASSERT_EQ(chapter, 6);
  // The three zeros sit where an unchecked read would land. A 0 would count as open from the first
  // chapter, so such a read would fail the comparisons below instead of passing by luck.
  g_CampaignMapNodes[5]->links[2] = 0;                                       // node 4's byte 8 + 6
  m.poke<s8>(g_CampaignMapNodes.addr + sizeof(CampaignMapNode[16]) + 8, 0);  // a node 16's byte 8
  m.poke<s8>(g_CampaignMapNodes.addr - 4, 0);                                // a node -1's byte 8
  const std::string out = capture_stdout([&] {
    // The answer must exceed the chapter passed in, here 6, and not merely the last valid chapter
    // 3; otherwise the location would open.
    EXPECT_GT(Campaign_GetMapLink(g(), 4, chapter), chapter);
    EXPECT_GT(Campaign_GetMapLink(g(), 16, 0), 3);
    EXPECT_GT(Campaign_GetMapLink(g(), -1, 0), 3);
    EXPECT_GT(Campaign_GetMapLink(g(), 2, -1), 3);
  });
  // Four bad look-ups print a single line, the one for the first call, while the note counter
  // below still counts all four.
  EXPECT_EQ(out, "[game] map node 4 has no opening value for chapter 6: it stays closed\n");
  EXPECT_EQ(game_note_count("Campaign_GetMapLink"), 4u);
  EXPECT_EQ(Campaign_GetMapLink(g(), 2, 3), g_CampaignMapNodes[2]->values[3]);
}

TEST_F(Campaign, FindMissionAndTheLookUpsByMissionId) {
  const Game g2 = g();
  EXPECT_EQ(Campaign_FindMission(g2, 5), 5);
  EXPECT_EQ(Campaign_FindMission(g2, 99), 0);  // no record holds it: the same as record 0
  EXPECT_EQ(Campaign_GetMissionScene(g2, 3, 0), 3);
  EXPECT_EQ(Campaign_GetMissionScene(g2, 3, 2), 43);
  EXPECT_EQ(Campaign_GetMissionScene(g2, 3, 4), -1);
  EXPECT_EQ(Campaign_GetMissionAttrById(g2, 9), 3);
  EXPECT_EQ(Campaign_GetMissionGroupById(g2, 17), 2);
  EXPECT_EQ(Campaign_GetMissionGroupById(g2, 99), 0);
}

TEST_F(Campaign, RouteHistory) {
  EXPECT_EQ(Campaign_HistoryLength(g(), progress()), 0);
  EXPECT_EQ(Campaign_LastInHistory(g(), progress()), -1);
  EXPECT_EQ(Campaign_LastMissionGroup(g(), progress()), 0);
  history({3, 7, 6});
  EXPECT_EQ(Campaign_HistoryLength(g(), progress()), 3);
  EXPECT_EQ(Campaign_LastInHistory(g(), progress()), 6);
  EXPECT_EQ(Campaign_LastMissionGroup(g(), progress()), 3);  // whatever record 6 says
  // Attributes 3, 1 and 0.
  EXPECT_EQ(Campaign_HistoryCategoryMask(g(), progress()), 0xBu);
  // With both branch bytes at 1 the mask drops from 0xB (bits 3, 1 and 0) to 0x8: the bits of
  // attributes 1 and 0 go and that of 3 stays. The bytes are set together, so this does not tell
  // which one removes which bit.
  progress()->branch_a = 1;
  progress()->branch_b = 1;
  EXPECT_EQ(Campaign_HistoryCategoryMask(g(), progress()), 0x8u);
  history({3, 7, 12});
  EXPECT_EQ(Campaign_LastMissionGroup(g(), progress()), 1);  // record 12's group
  // A saved byte that indexes no record: group 0, and an attribute of -1 shifts by 31.
  history({3, 7, 100});
  EXPECT_EQ(Campaign_LastMissionGroup(g(), progress()), 0);
  EXPECT_EQ(Campaign_HistoryCategoryMask(g(), progress()) & 0x80000000u, 0x80000000u);
  // A full history: no length, no last entry, but its entries are there.
  for (s32 k = 0; k < kHistoryLength; ++k) progress()->history[k] = static_cast<s8>(k + 1);
  // Without a -1 to end the list, a full history looks the same as an empty one to the length and
  // last-entry functions. Only the search for an entry still sees the contents, here 1 to 20.
  EXPECT_EQ(Campaign_HistoryLength(g(), progress()), 0);
  EXPECT_EQ(Campaign_LastInHistory(g(), progress()), -1);
  EXPECT_EQ(Campaign_HistoryContains(g(), progress(), 20), 1);
  EXPECT_EQ(Campaign_HistoryContains(g(), progress(), 21), 0);
  // Byte 8 of the progress block is the first history entry, which the loop above set to 1.
  EXPECT_EQ(Campaign_RecordByte(g(), 99, progress().addr(), 8), 1);
}

TEST_F(Campaign, TimeBands) {
  struct Case {
    s32 kind;
    u32 frames;
    s32 band;
    s32 points;
  };
  // Limits are inclusive: for kind 1, 600 frames is still band 0 with 1000 points and 601 falls to
  // band 1 with 700. Band 4 is a real band worth 0 points, whereas -1 means the kind has no bands.
  for (const Case& c : {Case{1, 600, 0, 1000}, Case{1, 601, 1, 700}, Case{1, 2400, 3, 200}, Case{1, 2401, 4, 0},
                        Case{3, 901, 1, 700}, Case{5, 1200, 0, 1000}, Case{2, 100, -1, 0}, Case{0, 100, -1, 0}}) {
    // The band function reads the frame count from the work block while the points function takes
    // it as an argument, so both must be given the same number.
    work()->frame_counter = c.frames;
    EXPECT_EQ(Campaign_PickTimedValue(g(), c.kind), c.band) << c.kind << " " << c.frames;
    EXPECT_EQ(Campaign_TimeBandPoints(g(), c.kind, static_cast<s32>(c.frames)), c.points) << c.kind << " " << c.frames;
  }
}

// ---- recording a clear -----------------------------------------------------------------------

TEST_F(Campaign, PlayModeOneLeavesTheProgressAlone) {
  g_Config->play_mode = 1;
  // Copies the whole block, so the comparison catches a change to any byte, not only to the fields
  // checked further down.
  const CampaignProgress before = *progress();
  record(12);
  EXPECT_EQ(std::memcmp(&before, &*progress(), sizeof before), 0);
  // Play mode 1 shields only the campaign progress; the statistics still count the sortie.
  EXPECT_EQ(stats()->sorties, 1u);
  g_Config->play_mode = 0;
  record(12, 900, 2);
  EXPECT_EQ(progress()->clears, 1);
  EXPECT_EQ(progress()->history[0], 12);
  // Mission 12 lands in group 1 because that is the group byte of its record.
  EXPECT_EQ(progress()->groups[1][0], 12);
  EXPECT_EQ(progress()->grades[12], 2);
  EXPECT_EQ(progress()->play_time, 900u);
  EXPECT_EQ(g_Config->byte296, 2);
  EXPECT_EQ(g_Config->word300, 900u);
}

TEST_F(Campaign, BranchBytesAndGroupSlots) {
  record(1);
  EXPECT_EQ(progress()->branch_a, 2);
  record(4);
  EXPECT_EQ(progress()->branch_b, 2);
  // Missions 1 and 4 set a branch byte and take no group slot, so all slots must still be free
  // here.
  for (const auto& group : progress()->groups)
    for (s8 slot : group) EXPECT_EQ(slot, -1);
  // Index 0 goes to group 0, 2 and 3 to group 1, 5..7 to group 2, others by their record.
  for (s32 index : {0, 2, 6, 25}) record(index);
  EXPECT_EQ(progress()->groups[0][0], 0);
  EXPECT_EQ(progress()->groups[1][0], 2);
  EXPECT_EQ(progress()->groups[2][0], 6);
  EXPECT_EQ(progress()->groups[3][0], 25);
  // A full group takes nothing more.
  for (s32 k = 0; k < kGroupSlots; ++k) progress()->groups[3][k] = 30;
  record(26);
  for (s32 k = 0; k < kGroupSlots; ++k) EXPECT_EQ(progress()->groups[3][k], 30);
  // A group byte outside 0..3 writes no slot (it would lie past the block).
  g_CampaignTable[27]->group = 9;
  const u8 past = m.peek<u8>(progress().addr() + 64 + 9 * 8);
  record(27);
  EXPECT_EQ(m.peek<u8>(progress().addr() + 64 + 9 * 8), past);
  // This is the eighth record of the test (1, 4, 0, 2, 6, 25, 26, 27), hence entry 7. A mission
  // that gets no group slot is still added to the history.
  EXPECT_EQ(progress()->history[7], 27);
}

TEST_F(Campaign, AFullHistoryAndAnUnknownLastEntry) {
  for (s32 k = 0; k < kHistoryLength; ++k) progress()->history[k] = static_cast<s8>(k);
  record(12);
  EXPECT_EQ(progress()->history[19], 19);  // unchanged
  // The clear is counted even though the history had no room for it.
  EXPECT_EQ(progress()->clears, 1);
  // A last entry outside 0..30 (from a table that is not the campaign's) writes no grade byte
  // past the block.
  SetUp();
  // Forces an entry of 100 into the history. Grades start at byte 28 of the block, so an unchecked
  // write would land at byte 128, past its 96 bytes.
  m.fake(Campaign_FindMission, [](Game, s32) { return 100; });
  const u8 past = m.peek<u8>(progress().addr() + 28 + 100);
  record(12, 900, 3);
  EXPECT_EQ(progress()->history[0], 100);
  EXPECT_EQ(m.peek<u8>(progress().addr() + 28 + 100), past);
}

TEST_F(Campaign, BestResults) {
  struct Case {
    u32 score, time;
    s32 position;  // where the new result lands, -1 nowhere
  };
  // A higher score ranks first, then a shorter time, and a full tie goes to the new result: 500 in
  // 100 lands at place 0, 500 in 101 at place 1. A score of 300 in 200 is slower than the last
  // entry and lands nowhere.
  for (const Case& c : {Case{600, 100, 0}, Case{500, 100, 0}, Case{500, 99, 0}, Case{500, 101, 1}, Case{350, 50, 2},
                        Case{299, 1, -1}, Case{300, 100, 2}, Case{300, 200, -1}}) {
    // The table is planted again for each case because there is no SetUp in this loop and the
    // previous record may have shifted it.
    stats()->best[0][0] = 500, stats()->best[0][1] = 100;
    stats()->best[1][0] = 400, stats()->best[1][1] = 100;
    stats()->best[2][0] = 300, stats()->best[2][1] = 100;
    m.poke<u32>(g_Config.addr + 280, c.score);
    record(12, c.time);
    for (s32 k = 0; k < 3; ++k) {
      const bool is_new = k == c.position;
      if (is_new) {
        EXPECT_EQ(stats()->best[k][0], c.score) << c.score << " " << c.time;
        EXPECT_EQ(stats()->best[k][1], c.time) << c.score << " " << c.time;
      }
    }
    if (c.position == -1) { EXPECT_EQ(stats()->best[2][0], 300u); }
    // Inserting at the top moves 500 and 400 down one place, so the last place now holds 400.
    if (c.position == 0) {
      EXPECT_EQ(stats()->best[2][0], 400u);  // the old third fell out
    }
  }
}

TEST_F(Campaign, ThresholdUnlocks) {
  struct Case {
    const char* what;
    std::function<void()> plant;
    s32 id;
  };
  // Most plants stop short of a limit and let the recorded clear close the gap: 99 sorties plus
  // this one make 100, and 1,079,100 frames plus the default 900 make 1,080,000.
  const Case cases[] = {
      {"sorties", [this] { stats()->sorties = 99; }, 171},
      {"play time", [this] { stats()->play_time = 1'079'100; }, 181},
      {"total score",
       [this] {
         // 999,000 plus the mission's 999 is one short of 1,000,000; the reward of 1 closes the
         // gap, so the case fails if the reward is left out of the total.
         stats()->total_score = 999'000;
         m.poke<u32>(g_Config.addr + 280, 999);
         reward = 1;
       },
       194},
      {"ground kills", [] { g_Config->kills_ground = 500; }, 199},
      {"air kills", [] { g_Config->aircraft_progress[3].results[0] = 300; }, 218},
      {"kills 200", [this] { stats()->counter_a = 200; }, 229},
      {"kills 1000",
       [this] {
         // The stored counter and the kills of this mission are added before the test: 990 + 10 =
         // 1000. The case for 50 guns works the same way with 49 + 1.
         stats()->counter_a = 990;
         g_Config->kills_air = 10;
       },
       231},
      {"guns 5", [] { g_Config->kills_gun = 5; }, 232},
      {"guns 50",
       [this] {
         stats()->counter_b = 49;
         g_Config->kills_gun = 1;
       },
       234},
  };
  for (const Case& c : cases) {
    SetUp();
    c.plant();
    record(12);
    EXPECT_TRUE(queued_id(c.id)) << c.what;
  }
  // One below each limit: nothing.
  SetUp();
  // Recording adds one sortie and 900 frames, so these end at 99 sorties and 1,078,900 frames,
  // both still under their limits.
  stats()->sorties = 98;
  stats()->play_time = 1'078'000;
  stats()->counter_a = 199;
  g_Config->kills_gun = 4;
  record(12);
  EXPECT_TRUE(queued().empty());
}

TEST_F(Campaign, TheCompletionTest) {
  // Every index 0..29 but the last cleared at some difficulty.
  for (s32 i = 0; i < 30; ++i) g_Config->missions[i % 4][i].state = 0;
  g_Config->missions[1][13].state = 4;
  g_Config->missions[2][13].state = 4;
  record(13);  // the one left open is the one being recorded
  EXPECT_TRUE(queued_id(259));
  EXPECT_TRUE(stats()->flags & STATS_COMPLETE);
  SetUp();
  // Stops at index 28. Recording 12, which is already cleared, adds nothing new, so index 29 alone
  // must hold the award back.
  for (s32 i = 0; i < 29; ++i) g_Config->missions[0][i].state = 0;
  record(12);  // index 29 is still open
  EXPECT_FALSE(queued_id(259));
}

TEST_F(Campaign, TheFinalsByDifficulty) {
  struct Case {
    u8 difficulty;
    s32 history_before;
    std::vector<s32> head;  // the first ids queued, in order
    u8 flags;
  };
  // Builds the expected order for difficulty 3: the ids 41 to 79 without 69, then 69 at the head
  // of the same seven ids that difficulty 2 queues, then 109 and 227.
  std::vector<s32> expert = {256, 257};
  for (s32 id = 41; id <= 79; ++id)
    if (id != 69) expert.push_back(id);
  for (s32 id : {69, 104, 108, 105, 107, 106, 110, 109}) expert.push_back(id);
  expert.push_back(227);
  const Case cases[] = {
      {0, 3, {256, 257}, STATS_RECORDED_FINAL},
      {2, 9, {256, 257, 258, 69, 104, 108, 105, 107, 106, 110, 226}, STATS_RECORDED_FINAL | STATS_FINAL_ON_2},
      {3, 16, expert, STATS_RECORDED_FINAL | STATS_FINAL_ON_3},
  };
  for (const Case& c : cases) {
    // Missions 8 and 9 both count as finals and must give the same ids and flags.
    for (s32 index : {8, 9}) {
      SetUp();
      g_Config->difficulty = c.difficulty;
      for (s32 k = 0; k < c.history_before; ++k) progress()->history[k] = 20;
      record(index);
      // Compares the whole queue, so an additional id or a changed order fails too.
      EXPECT_EQ(queued(), c.head) << int{c.difficulty} << " " << index;
      EXPECT_EQ(stats()->flags, c.flags) << int{c.difficulty};
    }
  }
  // Difficulty 3 with id 29 unlocked adds id 0 first.
  SetUp();
  g_Config->difficulty = 3;
  m.fake(Config_TestUnlockId, [](Game, ConfigP, s32 id) { return id == 29 ? 1 : 0; });
  record(8);
  // Place 2 is right behind 256 and 257, ahead of the long run that starts at 41.
  EXPECT_EQ(queued()[2], 0);
}

TEST_F(Campaign, GradeZeroAircraftAwards) {
  struct Case {
    s8 aircraft, index;
    s32 id;
  };
  // The award looks at the aircraft and index in the statistics block, not at the mission passed
  // to record, which is 12 throughout.
  for (const Case& c : {Case{25, 11, 167}, Case{27, 10, 180}, Case{26, 20, 187}, Case{28, 13, 206}, Case{30, 26, 202},
                        Case{29, 22, 200}, Case{24, 0, 215}}) {
    SetUp();
    stats()->aircraft = c.aircraft;
    stats()->index = c.index;
    // Grade 1 is tried first on purpose: both calls share one queue, so the id seen after the
    // second call can only come from grade 0.
    record(12, 900, 1);
    EXPECT_FALSE(queued_id(c.id)) << c.id;
    record(12, 900, 0);
    EXPECT_TRUE(queued_id(c.id)) << c.id;
  }
  SetUp();
  stats()->aircraft = 25;
  // The right aircraft with the wrong index: 167 needs index 11, so even grade 0 queues nothing.
  stats()->index = 12;
  record(12, 900, 0);
  EXPECT_TRUE(queued().empty());
}

// ---- branches and special missions ------------------------------------------------------------

TEST_F(Campaign, RouteBranch) {
  struct Case {
    s32 length;
    s8 a, b;
    s32 result;
  };
  // In these cases a history of 15 resolves to 1 only with both bytes at 0, and one of 16 only
  // when exactly one byte is 2 or more: (2, 0) gives 1, while (2, 2) and (1, 0) give 0. Lengths 0
  // and 14 give 0.
  for (const Case& c : {Case{15, 2, 0, 0}, Case{15, 0, 0, 1}, Case{15, 0, 1, 0}, Case{16, 2, 0, 1}, Case{16, 2, 2, 0},
                        Case{16, 1, 0, 0}, Case{16, 0, 3, 1}, Case{17, 2, 2, 1}, Case{14, 0, 0, 0}, Case{0, 0, 0, 0}}) {
    SetUp();
    for (s32 k = 0; k < c.length; ++k) progress()->history[k] = 3;
    progress()->branch_a = c.a;
    progress()->branch_b = c.b;
    EXPECT_EQ(Campaign_ResolveBranch(g(), progress()), c.result) << c.length << " " << int{c.a} << int{c.b};
  }
  // The next mission 9 becomes 10 when the branch resolves to 0, for either outcome.
  SetUp();
  EXPECT_EQ(Campaign_GetNextMission(g(), 8, 0), 10);
  EXPECT_EQ(Campaign_GetNextMission(g(), 8, 1), 10);
  EXPECT_EQ(Campaign_GetNextMission(g(), 8, 2), -1);
  EXPECT_EQ(Campaign_GetNextMission(g(), 12, 0), 13);
  // With 17 entries the branch resolves to 1 although both branch bytes are still 0 from SetUp, so
  // mission 9 is kept.
  for (s32 k = 0; k < 17; ++k) progress()->history[k] = 3;
  EXPECT_EQ(Campaign_GetNextMission(g(), 8, 0), 9);
}

TEST_F(Campaign, SpecialMissions) {
  // Captured by reference, so the test can change the aircraft's answer between two calls without
  // installing the fake again.
  s32 special_flag = 0;
  m.fake(Aircraft_GetSpecialFlag, [&special_flag](Game, s32) { return special_flag; });
  g_Config->mode_choice = 3;
  g_Config->mission = 12;
  // Kind 0 (special mission 0 of index 5): launch bytes written, nothing switched.
  EXPECT_EQ(Campaign_EnterSpecialMission(g(), 5, 0), -1);
  // The session's mission id is written even though nothing is switched, so special_index at -1 is
  // what tells that no special mission is active.
  EXPECT_EQ(g_SessionInfo->special_index, -1);
  EXPECT_EQ(g_SessionInfo->mission_id, 40);
  EXPECT_EQ(g_Config->mission, 12);
  EXPECT_EQ(g_Config->flight_mode, 0);
  EXPECT_EQ(Campaign_EnterSpecialMission(g(), 5, 1), -1);   // none after outcome 1
  EXPECT_EQ(Campaign_EnterSpecialMission(g(), 12, 2), -1);  // no outcome 2
  // Index 12, outcome 1: special mission 1 (kind 1), second half for a special aircraft.
  special_flag = 1;
  // Entering saves mode 3 and mission 12 in the session block before the config gets mode 2 and
  // mission 61; the restore below depends on those saved values.
  EXPECT_EQ(Campaign_EnterSpecialMission(g(), 12, 1), 1);
  EXPECT_EQ(g_SessionInfo->special_index, 1);
  EXPECT_EQ(g_SessionInfo->second_half, 1);
  EXPECT_EQ(g_SessionInfo->mode_byte, 2);
  EXPECT_EQ(g_SessionInfo->mission_id, 61);
  EXPECT_EQ(g_SessionInfo->saved_mode, 3);
  EXPECT_EQ(g_SessionInfo->saved_mission, 12);
  EXPECT_EQ(g_Config->mode_choice, 2);
  EXPECT_EQ(g_Config->mission, 61);
  EXPECT_EQ(g_Config->flight_mode, 1);
  EXPECT_EQ(Campaign_GetSpecialScene(g(), 0), 13);
  EXPECT_EQ(Campaign_GetSpecialScene(g(), 1), -1);
  EXPECT_EQ(Campaign_GetSpecialScene(g(), 2), -1);
  Campaign_RestoreSavedMission(g());
  EXPECT_EQ(g_Config->mode_choice, 3);
  EXPECT_EQ(g_Config->mission, 12);
  EXPECT_EQ(g_Config->flight_mode, 0);
  for (s32 k : {-1, 12, 100}) EXPECT_EQ(Campaign_SwitchToSpecialMission(g(), k), 0) << k;
}

TEST_F(Campaign, SessionBytes) {
  // Replaces the fake from SetUp to get hold of its call log, since only the argument 1 of the
  // reset may lead to this call.
  auto& clears = m.fake(Config_ClearWord338);
  m.poke<s16>(g_Config.addr + 286, 77);
  g_Config->flight_mode = 3;
  Campaign_SetSessionModeByte(g(), 5);
  const Ptr<s16> r(mission_mem::kScratch);
  // The result is two signed shorts: the mode byte first, then the short at config offset 286.
  Campaign_GetSessionResult(g(), r);
  EXPECT_EQ(r[0], 5);
  EXPECT_EQ(r[1], 77);
  Campaign_ResetSession(g(), 0);
  EXPECT_EQ(clears.count(), 0u);
  EXPECT_EQ(g_Config->flight_mode, 0);
  Campaign_GetSessionResult(g(), r);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 0);
  Campaign_ResetSession(g(), 1);
  EXPECT_EQ(clears.count(), 1u);
  // The reset left the short at 0, so the sum is just the 30 added. The negative amount on the
  // next line shows that the additions are signed.
  Config_AddShort286(g(), g_Config.ptr(), 30);
  Config_AddShort284(g(), g_Config.ptr(), -4);
  EXPECT_EQ(Config_GetShort286(g(), g_Config.ptr()), 30);
  EXPECT_EQ(g_Config->reward_bonus, -4);
}

TEST_F(Campaign, PlayerQueries) {
  // The special flag from the parameter table by name.
  std::vector<u8> table(4 + 3 * sizeof(PlParamRow), 0);
  table[4 + 2 * sizeof(PlParamRow) + 297] = 1;
  m.poke_str(k_PlayerPlParamName.addr(), "PL_PARAM.PRM");
  builder.resource("PL_PARAM.PRM", table);
  EXPECT_EQ(Aircraft_GetSpecialFlag(g(), 2), 1);
  EXPECT_EQ(Aircraft_GetSpecialFlag(g(), 1), 0);
  // The live row's mount mode.
  const PlRowP row(mission_mem::kScratch);
  guest_fill(row, 0, sizeof(PlParamRow));
  *g_PlayerFlightRow = row;
  EXPECT_EQ(Mission_IsPlayerMountMode0(g()), 1);
  row->mount_mode = 2;
  EXPECT_EQ(Mission_IsPlayerMountMode0(g()), 0);
  // Slot 10's record.
  const RecordP rec(mission_mem::kScratch + 0x1000);
  guest_fill(rec, 0, sizeof(UnitRecord));
  g_EntitySlots[10]->record = rec;
  Mission_SetSlotUnitBit800(g());
  // The flags started at 0, so comparing the whole word also shows that no other bit was touched.
  EXPECT_EQ(rec->event_flags, 0x800u);
  Mission_ClearSlotUnitBit800(g());
  EXPECT_EQ(rec->event_flags, 0u);
  // A mission without a unit in slot 10: nothing is written (not at the null record's +212).
  g_EntitySlots[10]->record = RecordP{};
  constexpr u32 kNullFlags = offsetof(UnitRecord, event_flags);
  // Low guest memory is prepared with the opposite of what each call would write: 0 before the
  // set, the bit before the clear. Either stray write through a null record would then show.
  store<u32>(kNullFlags, 0);
  Mission_SetSlotUnitBit800(g());
  EXPECT_EQ(load<u32>(kNullFlags), 0u);
  store<u32>(kNullFlags, 0x800u);
  Mission_ClearSlotUnitBit800(g());
  EXPECT_EQ(load<u32>(kNullFlags), 0x800u);
  // The field is read as a signed short, so 0xFFFF comes back as -1 and not 65535.
  g_Config->kills_gun = 0xFFFF;
  EXPECT_EQ(Config_GetShort294(g(), g_Config.ptr()), -1);
  Campaign_StoreObjectHandle(g(), ObjectP{});
  // Compares with the handle the object table itself gives for a null object instead of fixing a
  // number here.
  EXPECT_EQ(g_PlayerAircraft->target_handle, Obj_ToHandle(g(), g_ObjectTable.ptr(), ObjectP{}));
}

}  // namespace
