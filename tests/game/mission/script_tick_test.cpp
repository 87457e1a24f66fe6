// The tick services: counter timers, the hazard, the HUD meter and the clock warnings.
#include "game/mission/script/script_values.h"
#include "game/units/slot_services.h"
#include "game/units/unit_library.h"
#include "tests/game/mission/script_fixture.h"

namespace {

class ScriptTick : public ScriptTest {
 protected:
  MissionScriptP s() { return g_MissionScript.ptr(); }
  static MissionMeterDef meter_def(u8 phase, s32 full_scale) {
    MissionMeterDef d{};
    d.phase = phase;
    d.full_scale = full_scale;
    return d;
  }
};

TEST_F(ScriptTick, TimersCountUpAndStopPastTheirLimit) {
  script.add_trigger(2, CounterTrigger{{0, 0, {}, 0}, 5, mark(1), 30000, {}});
  script.add_trigger(2, CounterTrigger{{0, 0, {}, 0}, 5, mark(2), 30001, {}});
  bind();
  work()->timer_bits = 1u << 5;
  work()->counters[5] = 29999;
  Mission_TickCounterTimers(g(), work(), s());
  EXPECT_EQ(work()->counters[5], 30000);
  EXPECT_EQ(work()->timer_bits, (1u << 5) | (1u << 1));
  Mission_TickCounterTimers(g(), work(), s());
  EXPECT_EQ(work()->counters[5], 0);
  // The counter triggers saw 30001 before the reset; timer 5 stopped, timers 1 and 2 run on.
  EXPECT_EQ(work()->timer_bits, (1u << 1) | (1u << 2));
}

TEST_F(ScriptTick, EachRunningTimerRunsTheCounterTriggers) {
  bind();
  auto& runs = m.fake(Mission_RunTriggers);
  work()->timer_bits = (1u << 0) | (1u << 23);
  Mission_TickCounterTimers(g(), work(), s());
  EXPECT_EQ(runs.count(), 2u);
  EXPECT_EQ(work()->meter_value, 1);
}

TEST_F(ScriptTick, HazardAfterItsDelay) {
  bind();
  (g_MissionHazardTable[0])->delay = 3;
  (g_MissionHazardTable[0])->damage = 300;
  (g_MissionHazardTable[0])->altitude = 1000.0f;
  work()->mission_index = 14;
  work()->flags |= MISSIONF_HAZARD_REQUEST;
  player()->pos.y = 1500.0f;
  for (s32 t = 0; t < 3; ++t) Mission_UpdateHazard(g(), work(), s());
  EXPECT_EQ(player()->hit_points, 1000);
  Mission_UpdateHazard(g(), work(), s());
  EXPECT_EQ(player()->hit_points, 700);
  EXPECT_FALSE(work()->flags & MISSIONF_HAZARD_REQUEST);
  EXPECT_EQ(work()->hazard_counter, 0);
  // Below the altitude: no hit, the request is cleared all the same.
  work()->flags |= MISSIONF_HAZARD_REQUEST;
  player()->pos.y = 500.0f;
  for (s32 t = 0; t < 4; ++t) Mission_UpdateHazard(g(), work(), s());
  EXPECT_EQ(player()->hit_points, 700);
  EXPECT_FALSE(work()->flags & MISSIONF_HAZARD_REQUEST);
  // Hit points never go below 0.
  player()->hit_points = 100;
  player()->pos.y = 1500.0f;
  work()->flags |= MISSIONF_HAZARD_REQUEST;
  for (s32 t = 0; t < 4; ++t) Mission_UpdateHazard(g(), work(), s());
  EXPECT_EQ(player()->hit_points, 0);
}

// Campaign index 8's hazard reaches only near its point, which mission coordinates place in
// the world from the units' far point (K, 0, K): over the mission's ground, not at the map's
// corner.
TEST_F(ScriptTick, HazardOfIndex8NearItsPoint) {
  constexpr f32 kFar = 262144.0f;
  m.plant(k_UnitFarPoint, kFar);
  bind();
  (g_MissionHazardTable[3])->delay = 0;
  (g_MissionHazardTable[3])->damage = 50;
  (g_MissionHazardTable[3])->altitude = 1000.0f;
  work()->mission_index = 8;
  player()->pos = Vec4{kFar + 100.0f, 1500.0f, kFar - 100.0f, 0.0f};
  work()->flags |= MISSIONF_HAZARD_REQUEST;
  Mission_UpdateHazard(g(), work(), s());
  EXPECT_EQ(player()->hit_points, 950);
  // Far from it, at the map's corner: no hit, the request cleared all the same.
  player()->pos = Vec4{100.0f, 1500.0f, 100.0f, 0.0f};
  work()->flags |= MISSIONF_HAZARD_REQUEST;
  Mission_UpdateHazard(g(), work(), s());
  EXPECT_EQ(player()->hit_points, 950);
  EXPECT_FALSE(work()->flags & MISSIONF_HAZARD_REQUEST);
}

TEST_F(ScriptTick, HazardWithoutARowOrSpecialUnit) {
  bind();
  work()->mission_index = 5;
  work()->flags |= MISSIONF_HAZARD_REQUEST;
  player()->pos.y = 1e6f;
  for (s32 t = 0; t < 500; ++t) Mission_UpdateHazard(g(), work(), s());
  EXPECT_TRUE(work()->flags & MISSIONF_HAZARD_REQUEST);
  EXPECT_EQ(player()->hit_points, 1000);
  // Campaign index 16 measures against its special unit (slot 4), or the row without one.
  (g_MissionHazardTable[1])->delay = 0;
  (g_MissionHazardTable[1])->damage = 10;
  (g_MissionHazardTable[1])->altitude = 2e6f;
  work()->mission_index = 16;
  Mission_UpdateHazard(g(), work(), s());
  EXPECT_EQ(player()->hit_points, 1000);
  plant(4)->pos.y = 100.0f;
  work()->flags |= MISSIONF_HAZARD_REQUEST;
  work()->counters[22] = 1;
  Mission_UpdateHazard(g(), work(), s());
  EXPECT_EQ(player()->hit_points, 990);
  EXPECT_TRUE(record(4)->action_flags & 0x40);
  EXPECT_EQ(work()->counters[22], 0);
}

TEST_F(ScriptTick, PursuitMeterAndItsPenalty) {
  script.meters = {meter_def(0, 100)};
  bind();
  work()->mission_index = 8;
  work()->meter_value = 99;
  work()->meter_rise_period = 2;
  work()->frame_counter = 4;
  player()->hit_points = 25000;
  work()->flags |= MISSIONF_METER_HELD | MISSIONF_METER_RISES;
  Mission_UpdateHudMeter(g(), work(), s());
  EXPECT_EQ(work()->meter_value, 100);
  EXPECT_EQ(player()->hit_points, 15000);
  EXPECT_FALSE(work()->flags & MISSIONF_METER_HELD);
  work()->flags |= MISSIONF_METER_HELD | MISSIONF_METER_RISES;
  Mission_UpdateHudMeter(g(), work(), s());
  EXPECT_EQ(work()->meter_value, 100);
  EXPECT_EQ(player()->hit_points, 5000);
  // Not held: it falls on multiples of the fall interval (10 when 0).
  work()->frame_counter = 10;
  Mission_UpdateHudMeter(g(), work(), s());
  EXPECT_EQ(work()->meter_value, 99);
  work()->frame_counter = 11;
  Mission_UpdateHudMeter(g(), work(), s());
  EXPECT_EQ(work()->meter_value, 99);
  // A rise interval of 0 holds the meter.
  work()->meter_rise_period = 0;
  work()->flags |= MISSIONF_METER_HELD | MISSIONF_METER_RISES;
  Mission_UpdateHudMeter(g(), work(), s());
  EXPECT_EQ(work()->meter_value, 99);
}

TEST_F(ScriptTick, MeterRecordsByPhase) {
  script.meters = {meter_def(2, 10), meter_def(1, 50), meter_def(0, 0)};
  bind();
  work()->meter_value = 25;
  Mission_UpdateHudMeter(g(), work(), s());
  EXPECT_EQ(meter->calls, (std::vector<std::tuple<f32>>{{0.5f}}));
  EXPECT_EQ(work()->meter_phase1, 0.5f);
  // In state 1 only the any-phase record applies, whose full scale of 0 gives no value.
  work()->state = MISSION_TRANSITION;
  Mission_UpdateHudMeter(g(), work(), s());
  EXPECT_EQ(meter->count(), 1u);
  work()->state = MISSION_PHASE2;
  work()->meter_value = 30;  // capped
  Mission_UpdateHudMeter(g(), work(), s());
  EXPECT_EQ(std::get<0>(meter->calls.back()), script_values::kMeterCap);
  EXPECT_EQ(work()->meter_phase2, script_values::kMeterCap);
}

TEST_F(ScriptTick, SharedValueMeter) {
  script.meters = {meter_def(0, 100)};
  bind();
  m.fake(Entity_GetSharedValue, [](Game) { return 0.25f; });
  g_Config->mode_choice = 1;
  g_Config->mission = 8;
  Mission_UpdateHudMeter(g(), work(), s());
  EXPECT_EQ(meter->calls, (std::vector<std::tuple<f32>>{{0.25f}}));
}

TEST_F(ScriptTick, ClockWarnings) {
  bind();
  s32 remaining = 0;
  m.fake(Mission_GetRemainingFrames, [&remaining](Game) { return remaining; });
  const std::pair<s32, u32> cases[] = {{301, 0}, {300, 0x10}, {151, 0x10}, {150, 0x20}, {1, 0x20}, {0, 0}};
  for (const auto& [r, flags] : cases) {
    remaining = r;
    work()->flags = 0;
    Mission_UpdateClock(g(), work(), s());
    EXPECT_EQ(work()->flags, flags) << r;
  }
  g_Config->play_mode = 2;
  remaining = 100;
  work()->flags = 0;
  Mission_UpdateClock(g(), work(), s());
  EXPECT_EQ(work()->flags, 0u);
}

}  // namespace
