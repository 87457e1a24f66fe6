// Goal and end-condition lists, each over the cases of its kinds, and the bounds that saved
// and disc values are held to.
#include "game/effects/effects.h"
#include "game/player/player.h"
#include "game/units/focus_entity.h"
#include "tests/game/mission/mission_fixture.h"

namespace {

// Hands lists of records straight to the two checkers and compares the answers; no container is
// bound and no mission tick runs. The 200-unit square round the origin and the time limit set here
// are what the end-condition cases are built on.
class MissionGoals : public MissionTest {
 protected:
  void SetUp() override {
    MissionTest::SetUp();
    *g_MissionAreaOuter = AreaRect{-100.0f, -100.0f, 100.0f, 100.0f};
    // 1800 ticks are 60 s, at the same rate as the goal case that sets 30 s against 900 ticks.
    work()->time_limit = 1800;
  }
  // Each call writes from kScratch on, so a new list overwrites the one before. An empty vector
  // writes nothing and still returns kScratch, which means the empty case depends on its count of
  // 0 alone.
  template <typename T>
  Ptr<T> plant(const std::vector<T>& records) {
    const Ptr<T> at(mission_mem::kScratch);
    for (size_t i = 0; i < records.size(); ++i) at[static_cast<s32>(i)] = records[i];
    return at;
  }
  s32 goals(const std::vector<MissionGoal>& r, s32 difficulty = 0) {
    return Mission_CheckGoals(g(), plant(r), static_cast<s32>(r.size()), difficulty);
  }
  u32 ends(const std::vector<MissionEndCondition>& r, s32 difficulty = 0) {
    return Mission_CheckEndConditions(g(), plant(r), static_cast<s32>(r.size()), difficulty);
  }
  void lose_player() { player()->frame_flags = 0x8000; }
};

// Limits are tried from both sides: with a tally of 3, a goal of 3 is met and one of 4 is not. One
// met record is enough, but a GOAL_NEVER after it still turns the answer to 0.
TEST_F(MissionGoals, GoalKinds) {
  work()->target_tally = 3;
  work()->counters[4] = 10;
  work()->frame_counter = 900;
  // The GOAL_SCORE cases compare with this word, 280 bytes into the config.
  m.poke<s32>(g_Config.addr + 280, 500);
  struct Case {
    std::vector<MissionGoal> list;
    s32 met;
  };
  const Case cases[] = {
      {{goal(GOAL_TALLY, 0, 3)}, 1},
      {{goal(GOAL_TALLY, 0, 4)}, 0},
      {{goal(GOAL_SCORE, 0, 500)}, 1},
      {{goal(GOAL_SCORE, 0, 501)}, 0},
      {{goal(GOAL_COUNTER_AT_LEAST, 4, 10)}, 1},
      {{goal(GOAL_COUNTER_AT_LEAST, 4, 11)}, 0},
      {{goal(GOAL_COUNTER_AT_MOST, 4, 10)}, 1},
      {{goal(GOAL_COUNTER_AT_MOST, 4, 9)}, 0},
      {{goal(GOAL_TIME, 0, 30)}, 1},  // 30 s = 900 ticks
      {{goal(GOAL_TIME, 0, 31)}, 0},
      {{goal(7, 0, 0), goal(100, 0, 0)}, 0},                   // ignored kinds
      {{goal(GOAL_TALLY, 0, 99), goal(GOAL_TALLY, 0, 1)}, 1},  // any record suffices
      {{goal(GOAL_COUNTER_AT_LEAST, 4, 1), goal(GOAL_NEVER, 0, 0)}, 0},
      {{goal(GOAL_NEVER, 0, 0)}, 0},
      {{}, 0},
      // Counter 24 is the target tally; counters past the block read 0.
      {{goal(GOAL_COUNTER_AT_LEAST, 24, 3)}, 1},
      {{goal(GOAL_COUNTER_AT_MOST, 50, 0)}, 1},
      {{goal(GOAL_COUNTER_AT_LEAST, 50, 1)}, 0},
      {{goal(GOAL_COUNTER_AT_LEAST, -13, 1)}, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(goals(cases[i].list), cases[i].met) << "case " << i;
}

TEST_F(MissionGoals, DifficultyColumnsAndThePhaseClock) {
  work()->target_tally = 30;
  // The columns ask for 10, 20, 30 and 40. A tally of 30 just meets column 2 and misses column 3.
  const MissionGoal g4 = goal(GOAL_TALLY, 0, 10, 20, 30, 40);
  EXPECT_EQ(goals({g4}, 2), 1);
  EXPECT_EQ(goals({g4}, 3), 0);                                // difficulty 3 reads bytes 16..19
  // Together these two lines pin the fallback to column 0: 40 there fails although the other
  // columns hold 0, and 30 there passes although they hold 99.
  EXPECT_EQ(goals({goal(GOAL_TALLY, 0, 40, 0, 0, 0)}, 7), 0);  // a saved difficulty of 7 reads column 0
  EXPECT_EQ(goals({goal(GOAL_TALLY, 0, 30, 99, 99, 99)}, 7), 1);
  // In phase 2 the time tests use the phase-2 counter.
  work()->state = MISSION_PHASE2;
  // Far above the limit of 1800, so a check that still read this counter in phase 2 would report
  // time up while phase2_counter is at 1799.
  work()->frame_counter = 5000;
  work()->phase2_counter = 1799;
  EXPECT_EQ(ends({end_condition(END_TIME)}), 0u);
  EXPECT_EQ(goals({goal(GOAL_TIME, 0, 60)}), 0);
  work()->phase2_counter = 1800;
  EXPECT_EQ(ends({end_condition(END_TIME)}), MISSIONF_TIME_UP);
  EXPECT_EQ(goals({goal(GOAL_TIME, 0, 60)}), 1);
}

TEST_F(MissionGoals, ReachingAPointIgnoresAltitude) {
  // Positions are scaled and taken relative to the far point, z mirrored.
  *g_FocusFarPoint = Vec4{1000.0f, 0.0f, 2000.0f, 0.0f};
  // The expected point is built with the game's own scaling function, so the test does not depend
  // on the factor it applies.
  const f32 x = Fx_ScaleByConst(g(), 50.0f) + 1000.0f;
  const f32 z = -Fx_ScaleByConst(g(), 40.0f) + 2000.0f;
  const f32 r = Fx_ScaleByConst(g(), 10.0f);
  const MissionGoal reach = goal(GOAL_REACH, 0, 50, 40, 10);
  // 0.9 of the radius off in x is a hit in spite of the height of 5000; 1.1 of it off in z is a
  // miss.
  player()->pos = Vec4{x + r * 0.9f, 5000.0f, z, 1.0f};
  EXPECT_EQ(goals({reach}), 1);
  player()->pos = Vec4{x, -300.0f, z - r * 1.1f, 1.0f};
  EXPECT_EQ(goals({reach}), 0);
}

TEST_F(MissionGoals, EndConditionKinds) {
  // Equal to the time limit, which is enough for END_TIME. That is why END_ANY reports time up
  // even for a player who is neither lost nor outside.
  work()->frame_counter = 1800;
  work()->counters[2] = 5;
  struct Case {
    std::vector<MissionEndCondition> list;
    bool lost;
    Vec4 pos;
    u32 result;
  };
  // The border point lies exactly on x = 100 and z = -100, while the outside point passes z = 100
  // by half a unit.
  const Vec4 inside{0.0f, 0.0f, 0.0f, 1.0f}, outside{0.0f, 0.0f, 100.5f, 1.0f}, border{100.0f, 0.0f, -100.0f, 1.0f};
  const Case cases[] = {
      {{end_condition(END_ANY)}, true, outside, MISSIONF_LOST | MISSIONF_OUT_OF_AREA | MISSIONF_TIME_UP},
      {{end_condition(END_ANY)}, false, border, MISSIONF_TIME_UP},  // the border is inside
      {{end_condition(END_LOST)}, true, outside, MISSIONF_LOST},
      {{end_condition(END_LOST)}, false, outside, 0},
      {{end_condition(END_AREA)}, true, outside, MISSIONF_OUT_OF_AREA},
      {{end_condition(END_AREA)}, false, inside, 0},
      {{end_condition(END_TIME)}, false, inside, MISSIONF_TIME_UP},
      {{end_condition(END_TIME), end_condition(END_NONE)}, false, inside, 0},
      {{end_condition(END_COUNTER_AT_LEAST, 2, 5)}, false, inside, MISSIONF_COUNTER_END},
      {{end_condition(END_COUNTER_AT_LEAST, 2, 6)}, false, inside, 0},
      {{end_condition(END_COUNTER_AT_MOST, 2, 5)}, false, inside, MISSIONF_COUNTER_END},
      {{end_condition(END_COUNTER_AT_MOST, 2, 4)}, false, inside, 0},
      {{end_condition(END_COUNTER_AT_MOST, 50, 0)}, false, inside, MISSIONF_COUNTER_END},  // past the block: 0
      {{end_condition(7), end_condition(END_AREA)}, false, outside, MISSIONF_OUT_OF_AREA},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Both inputs are set afresh for each case; a lost flag or a position left over from the case
    // before would change the next result.
    player()->frame_flags = cases[i].lost ? 0x8000 : 0;
    player()->pos = cases[i].pos;
    EXPECT_EQ(ends(cases[i].list), cases[i].result) << "case " << i;
  }
  // The loss variant: the flight block's +62 holds -1.
  lose_player();
  // SetUp left 0 here, which gave MISSIONF_LOST in the table. With -1 the variant bit comes
  // instead of that one, not beside it.
  g_PlayerAircraft->last_attacker_slot = -1;
  EXPECT_EQ(ends({end_condition(END_LOST)}), MISSIONF_LOST_VARIANT);
}

TEST_F(MissionGoals, CounterConditionsSetTheEndDelay) {
  work()->counters[1] = 9;
  work()->end_delay = 1;
  // A stored 0 gives a delay of 180; the other two rows end 40 above their stored value, 20 giving
  // 60 and 100 giving 140.
  for (auto [stored, delay] : std::initializer_list<std::pair<s16, s16>>{{0, 180}, {20, 60}, {100, 140}}) {
    EXPECT_EQ(ends({end_condition(END_COUNTER_AT_LEAST, 1, 9, stored)}), MISSIONF_COUNTER_END);
    EXPECT_EQ(work()->end_delay, delay) << stored;
  }
  // A condition that is not met, 9 against 10, must leave the delay alone, so this 1 has to
  // survive the call.
  work()->end_delay = 1;
  EXPECT_EQ(ends({end_condition(END_COUNTER_AT_LEAST, 1, 10, 20)}), 0u);
  EXPECT_EQ(work()->end_delay, 1);
}

}  // namespace
