// The in-flight clock of a mission run by its own controller: the time limit the placements
// spawn from the phase header, the ticks of the mission, and the HUD's clock text drawn from
// what is left. Mission time is counted in ticks of 30 a second, in the 60 FPS mode too, where
// the HUD draws twice a tick.
#include <string>

#include "game/engine/timing/frame_timer.h"
#include "game/hud/hud.h"
#include "tests/game/mission/script_fixture.h"

namespace {

// The tick services' warnings come at 300 and 150 ticks left: ten and five seconds.
constexpr s32 kClockTicksPerSecond = 300 / 10;
constexpr s32 kFiveMinutes = 5 * 60 * kClockTicksPerSecond;

class MissionClock : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    m.fake(Hud_DrawString, [this](Game, s32, Ptr<const char> text, u32, u8, s32, Ptr<const s16>, u8) {
      drawn = m.peek_str(text.addr(), 64);
    });
    m.fake(Config_SetSessionWord);
    script.header1.time_limit = kFiveMinutes;
    script.header1.goals_lead_to = kGoalsLeadToClear;
    script.goals[0] = {goal(GOAL_TALLY, 0, 1)};  // no unit: never met
    script.ends[0] = {end_condition(END_TIME)};
    bind();
    Mission_SpawnInitial(g());
  }
  // The clock as the HUD draws it now.
  std::string clock() {
    drawn.clear();
    Hud_DrawClock(g(), HudWorkP(mission_mem::kScratch));
    return drawn;
  }
  void tick() { EXPECT_EQ(Mission_Tick(g()), 1); }
  std::string drawn;
};

TEST_F(MissionClock, AFiveMinuteLimitCountsDownASecondInThirtyTicks) {
  ASSERT_EQ(work()->time_limit, kFiveMinutes);
  EXPECT_EQ(clock(), "05:00.00");
  for (s32 i = 0; i < kClockTicksPerSecond; ++i) tick();
  EXPECT_EQ(clock(), "04:59.00");
  tick();
  EXPECT_EQ(clock(), "04:58.96");
  // The clock shows ten and five seconds as the tick that gives each warning begins.
  std::string before;
  u32 warnings = 0;
  while (work()->frame_counter < static_cast<u32>(kFiveMinutes) && warnings != 3) {
    before = clock();
    tick();
    const u32 now = work()->flags & (MISSIONF_TIME_WARN1 | MISSIONF_TIME_WARN2);
    if (now == MISSIONF_TIME_WARN1 && !(warnings & 1)) {
      EXPECT_EQ(before, "00:10.00");
      warnings |= 1;
    }
    if (now == MISSIONF_TIME_WARN2 && !(warnings & 2)) {
      EXPECT_EQ(before, "00:05.00");
      warnings |= 2;
    }
  }
  EXPECT_EQ(warnings, 3u);
}

// The 60 FPS mode runs the mission tick once per 30 Hz step, with the timer words of a 30 Hz
// frame, and the HUD at every vblank with those of a 60 Hz one: sixty drawn frames are a
// second of the clock.
TEST_F(MissionClock, SixtyDrawnFramesOfTheSixtyFpsModeAreASecond) {
  *g_FrameRate = 60;
  *g_ft_delta_60HzTicks = 1.0f;
  EXPECT_EQ(clock(), "05:00.00");
  for (s32 frame = 1; frame <= 60; ++frame) {
    if (frame % 2 == 0) {
      *g_FrameRate = 30;
      *g_ft_delta_60HzTicks = 2.0f;
      tick();
      *g_FrameRate = 60;
      *g_ft_delta_60HzTicks = 1.0f;
    }
    clock();
  }
  EXPECT_EQ(drawn, "04:59.00");
}

}  // namespace
