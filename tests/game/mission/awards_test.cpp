// The clear awards: the grade by the mission's rule, the score bonus and experience points,
// the unlocks of a campaign clear, the per-mission and difficulty awards, and the time bonus of
// a special mission.
#include <algorithm>

#include "game/engine/config/config.h"
#include "game/flow/unlock_tables.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/script/script.h"
#include "tests/game/mission/mission_fixture.h"

namespace {

MissionGradeRule rule(u8 kind, s8 counter, std::initializer_list<s16> thresholds) {
  MissionGradeRule r{};
  r.kind = kind;
  r.counter = counter;
  for (s32 d = 0; d < 4; ++d) {
    s32 gr = 0;
    for (s16 t : thresholds) r.thresholds[d][gr++] = t;
  }
  return r;
}

class Awards : public MissionTest {
 protected:
  Awards() { own_campaign = true; }
  void SetUp() override {
    MissionTest::SetUp();
    unlocks = &m.fake(Config_QueueUnlock);
    m.fake(Aircraft_MasteryDivisor, [this](Game, s32) { return mastery_cap; });
    m.fake(Aircraft_GetStartTableA, [](Game, s32, s32) { return -1; });
    m.fake(Aircraft_GetStartTableB, [this](Game, s32, s32 n) { return table_b[n]; });
    m.fake(Aircraft_GetStartTableC, [](Game, s32) { return -1; });
    records = &m.fake(Campaign_RecordMissionResult);
    work()->stats = g_Config.addr + 664;
    work()->progress = CampaignP(g_Config.addr + 568);
    mastery_cap = 100000;
  }
  s32 grade(const MissionGradeRule& r) {
    const Ptr<MissionGradeRule> at(mission_mem::kScratch);
    *at = r;
    return Mission_EvaluateGrade(g(), at);
  }
  StatsP stats() { return StatsP(g_Config.addr + 664); }
  std::vector<s32> queued() {
    std::vector<s32> out;
    for (const auto& c : unlocks->calls) out.push_back(std::get<1>(c));
    return out;
  }
  bool queued_id(s32 id) { return std::ranges::count(queued(), id) > 0; }
  // Binds a mission whose script holds this grade rule and the bonuses 400, 300, 200, 100
  // (binding resets the work block: tests set its fields afterwards).
  void bind_mission(const MissionGradeRule& r = rule(0, 0, {100, 100, 100})) {
    MissionBuilder::Script s;
    s.grade_rule = record_bytes({r});
    s.score_bonus = {400, 300, 200, 100};
    builder.script(s);
    builder.objects({});
    builder.bind(0);
    work()->stats = g_Config.addr + 664;
    work()->progress = CampaignP(g_Config.addr + 568);
  }
  // The award step of a campaign clear.
  void clear() {
    screen = 12;
    Mission_AwardClear(g());
  }

  s32 mastery_cap = 0;
  s32 table_b[2] = {-1, -1};
  FakeCalls<ConfigP, s16>* unlocks = nullptr;
  FakeCalls<StatsP, ProgressP, s32, u32, s32>* records = nullptr;
};

TEST_F(Awards, GradeKinds) {
  work()->target_tally = 5;
  work()->counters[2] = 0;
  m.poke<s32>(g_Config.addr + 280, 250);
  struct Case {
    MissionGradeRule r;
    u32 frames;
    s32 grade;
  };
  const Case cases[] = {
      {rule(4, 0, {180, 300, 600}), 5400, 0},
      {rule(4, 0, {180, 300, 600}), 5401, 1},
      {rule(4, 0, {180, 300, 600}), 18001, 3},
      {rule(5, 0, {600, 300, 180}), 9000, 1},
      {rule(0, 0, {10, 5, 1}), 0, 1},
      {rule(1, 0, {300, 250, 0}), 0, 1},
      {rule(2, 2, {1, 1, 1}), 0, 3},
      {rule(3, 2, {0, 5, 9}), 0, 0},    // a counter of 0 meets every threshold of 0 or more
      {rule(3, -1, {0, 0, 0}), 0, 0},   // a negative index reads 0
      {rule(2, 100, {1, 1, 1}), 0, 3},  // past the work block: 0
      {rule(6, 0, {0, 0, 0}), 0, 3},
      {rule(9, 0, {0, 0, 0}), 0, 3},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    work()->frame_counter = cases[i].frames;
    EXPECT_EQ(grade(cases[i].r), cases[i].grade) << "case " << i;
  }
  // The difficulty picks the row; a saved difficulty of 7 reads row 0.
  MissionGradeRule by_difficulty = rule(0, 0, {100, 100, 100});
  by_difficulty.thresholds[3][0] = 5;
  g_Config->difficulty = 3;
  EXPECT_EQ(grade(by_difficulty), 0);
  g_Config->difficulty = 7;
  EXPECT_EQ(grade(by_difficulty), 3);
  EXPECT_EQ(Mission_EvaluateGrade(g(), Ptr<MissionGradeRule>{}), 3);
}

TEST_F(Awards, CampaignClearGradesRecordsAndCapsThePoints) {
  bind_mission();
  m.poke<s32>(g_Config.addr + 280, 1000);
  stats()->points = 500;
  g_Config->aircraft = 7;
  g_Config->mission = 12;
  work()->frame_counter = 4321;
  work()->target_tally = 100;
  mastery_cap = 1200;  // 1000 × 1.0 + 500 is cut to the cap: the mastery unlock comes
  clear();
  EXPECT_TRUE(queued_id(127));
  EXPECT_EQ(g_Config->reward_bonus, 400);  // grade 0's bonus
  ASSERT_EQ(records->count(), 1u);
  EXPECT_EQ(std::get<2>((*records)[0]), 12);
  EXPECT_EQ(std::get<3>((*records)[0]), 4321u);
  EXPECT_EQ(std::get<4>((*records)[0]), 0);

  SetUp();
  bind_mission();
  m.poke<s32>(g_Config.addr + 280, 1000);
  g_Config->aircraft = 7;
  g_Config->difficulty = 3;  // × 2.0: 2000 below a cap of 2001
  mastery_cap = 2001;
  clear();
  EXPECT_FALSE(queued_id(127));
  // Another screen: no campaign awards.
  SetUp();
  screen = 3;
  Mission_AwardClear(g());
  EXPECT_EQ(records->count(), 0u);
}

TEST_F(Awards, TableUnlocks) {
  table_b[0] = 37;
  table_b[1] = 29;
  g_Config->play_mode = 1;
  Mission_AwardClearUnlocks(g(), 0);
  EXPECT_EQ(queued(), std::vector<s32>{29});  // 37 is not queued in play mode 1
  unlocks->calls.clear();
  g_Config->play_mode = 0;
  stats()->flags = STATS_FINAL_ON_3;
  Mission_AwardClearUnlocks(g(), 0);
  EXPECT_EQ(queued(), (std::vector<s32>{37, 29, 0}));
  // Kill totals by the statistics block's aircraft.
  unlocks->calls.clear();
  table_b[0] = table_b[1] = -1;
  stats()->aircraft = 30;
  g_Config->kills_air = 100;
  m.poke<s32>(g_Config.addr + 5856, 100);
  Mission_AwardClearUnlocks(g(), 0);
  EXPECT_EQ(queued(), std::vector<s32>{166});
  unlocks->calls.clear();
  stats()->aircraft = 26;
  m.poke<s32>(g_Config.addr + 5832, 299);
  Mission_AwardClearUnlocks(g(), 0);
  EXPECT_TRUE(queued().empty());  // 399
  m.poke<s32>(g_Config.addr + 5728, 1);
  Mission_AwardClearUnlocks(g(), 0);
  EXPECT_EQ(queued(), std::vector<s32>{216});
}

TEST_F(Awards, TheCollectionAwardSkipsSixParts) {
  for (s32 j = 0; j < kConfigAircraft; ++j) g_Config->unlock_words[j] = 0x0372;
  for (s32 id = 160; id <= 219; ++id) m.poke<u8>(g_Config.addr + 805 + static_cast<u32>(id), 0x02);
  for (s32 id : {165, 182, 183, 192, 198, 209}) m.poke<u8>(g_Config.addr + 805 + static_cast<u32>(id), 0);
  bind_mission();
  clear();
  EXPECT_TRUE(queued_id(228));
  SetUp();
  for (s32 j = 0; j < kConfigAircraft; ++j) g_Config->unlock_words[j] = 0x0372;
  for (s32 id = 160; id <= 219; ++id) m.poke<u8>(g_Config.addr + 805 + static_cast<u32>(id), 0x02);
  g_Config->unlock_words[39] = 0x0370;
  bind_mission();
  clear();
  EXPECT_FALSE(queued_id(228));
}

// Rules S0..S2 compare the phase-1 meter the mission's tick hands the HUD, a fraction of the
// full meter: counter 23 over the meter record's full scale, at most the full meter.
TEST_F(Awards, PerMissionRules) {
  struct Case {
    s8 rule;
    s16 meter_value;  // of a full scale of 100
    s32 clear_time, goal_time;
    u8 difficulty;
    s8 best_grade;
    s32 id;  // -1: nothing
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 4, 220},  {0, 19, 0, 0, 0, 4, 220},    {0, 20, 0, 0, 0, 4, -1},     {0, 100, 0, 0, 0, 4, -1},
      {1, 10, 0, 0, 0, 4, 221}, {1, 100, 0, 0, 0, 4, -1},    {2, 20, 0, 0, 0, 4, 222},    {2, 21, 0, 0, 0, 4, -1},
      {2, 100, 0, 0, 0, 4, -1}, {2, 150, 0, 0, 0, 4, -1},    {3, 0, 10799, 0, 0, 4, 223}, {3, 0, 10800, 0, 0, 4, -1},
      {4, 99, 0, 0, 0, 4, 224}, {5, 0, 0, 17999, 0, 4, 225}, {5, 0, 0, 18000, 0, 4, -1},  {6, 0, 0, 0, 3, 0, 80},
      {6, 0, 0, 0, 2, 0, -1},   {6, 0, 0, 0, 3, 1, -1},      {7, 0, 0, 0, 0, 0, -1},
  };
  const Ptr<MissionMeterDef> meter(mission_mem::kScratch + 0x100);
  for (const Case& c : cases) {
    SetUp();
    g_Config->mission = 3;
    *g_CampaignAwardRules[3] = c.rule;
    *meter = MissionMeterDef{};
    meter->full_scale = 100;
    work()->meter_value = c.meter_value;
    work()->meter_phase1 = Mission_ComputeMeter(g(), work(), meter);
    work()->clear_time = c.clear_time;
    work()->goal_time1 = c.goal_time;
    g_Config->difficulty = c.difficulty;
    stats()->best_grade = c.best_grade;
    Mission_AwardSpecialUnlocks(g(), stats(), ProgressP(g_Config.addr + 568), work());
    EXPECT_EQ(queued(), c.id == -1 ? std::vector<s32>{} : std::vector<s32>{c.id})
        << int{c.rule} << " " << c.meter_value;
  }
  // Difficulty awards: byte 100 set and the best grade 0, by the block's difficulty.
  for (auto [difficulty, id] : std::initializer_list<std::pair<s8, s32>>{{0, -1}, {1, 235}, {2, 236}, {3, 237}}) {
    SetUp();
    g_Config->mission = 3;
    *g_CampaignAwardRules[3] = 7;
    stats()->byte100 = 1;
    stats()->best_grade = 0;
    stats()->difficulty = difficulty;
    Mission_AwardSpecialUnlocks(g(), stats(), ProgressP(g_Config.addr + 568), work());
    EXPECT_EQ(queued(), id == -1 ? std::vector<s32>{} : std::vector<s32>{id}) << int{difficulty};
    stats()->byte100 = 0;
    unlocks->calls.clear();
    Mission_AwardSpecialUnlocks(g(), stats(), ProgressP(g_Config.addr + 568), work());
    EXPECT_TRUE(queued().empty());
  }
}

TEST_F(Awards, SpecialMissionTimeBonusCountsRetries) {
  screen = 22;
  g_Config->flight_mode = 1;
  work()->frame_counter = 100;
  work()->retry_count = 2;  // 600 ticks more: band 1
  Mission_AwardClear(g());
  EXPECT_EQ(Config_GetShort286(g(), g_Config.ptr()), 700);
  work()->retry_count = 0;  // band 0
  Mission_AwardClear(g());
  EXPECT_EQ(Config_GetShort286(g(), g_Config.ptr()), 1700);
  // Ended by START, or a kind without time bands: nothing.
  work()->flags = MISSIONF_START_END;
  Mission_AwardClear(g());
  work()->flags = 0;
  g_Config->flight_mode = 2;
  Mission_AwardClear(g());
  EXPECT_EQ(Config_GetShort286(g(), g_Config.ptr()), 1700);
  EXPECT_EQ(records->count(), 0u);
}

}  // namespace
