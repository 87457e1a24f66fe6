// The mission work block: its set-up for a new mission and the queries the rest of the game
// asks of it, against the states it passes through.
#include "game/engine/objects/object_services.h"
#include "game/units/entity.h"
#include "game/units/unit_library.h"
#include "tests/game/mission/mission_fixture.h"

namespace {

class MissionWorkBlock : public MissionTest {};

TEST_F(MissionWorkBlock, InitialisationKeepsTheRetryCountAndSetsEveryField) {
  guest_fill(work(), 0xA5, sizeof(MissionWork));
  work()->retry_count = 2;
  MissionBuilder::Script s;
  s.meters = {MissionMeterDef{2, {}, 0, 77, {}}, MissionMeterDef{1, {}, 0, 33, {}}, MissionMeterDef{0, {}, 0, 11, {}}};
  builder.script(s);
  builder.objects({});
  builder.bind(0);

  const MissionWork w = *work();
  EXPECT_EQ(w.retry_count, 2);
  EXPECT_EQ(w.state, MISSION_PHASE1);
  EXPECT_EQ(w.result, MISSION_RESULT_NONE);
  EXPECT_EQ(w.mission_index, 5);  // from the campaign table
  EXPECT_EQ(w.flags, MISSIONF_PLAYER_INPUT_OFF | MISSIONF_KIND6_WEAPON | MISSIONF_PLAY_MODE0);
  EXPECT_EQ(w.frame_counter, 0u);
  EXPECT_EQ(w.time_limit, 0);
  for (s32 n = 0; n < 23; ++n) EXPECT_EQ(w.counters[n], 0) << n;
  EXPECT_EQ(w.meter_value, 33);  // the first definition of any phase or phase 1
  EXPECT_EQ(w.end_delay, kMissionEndDelay);
  EXPECT_EQ(w.progress.addr(), g_Config.addr + 568);
  EXPECT_EQ(w.stats, g_Config.addr + 664);
  EXPECT_EQ(w.marker_handle, Obj_ToHandle(g(), g_ObjectTable.ptr(), ObjectP{}));
  // Everything else is 0.
  EXPECT_EQ(w.target_tally, 0);
  EXPECT_EQ(w.sequence_counter, 0);
  EXPECT_EQ(w.goal_time1 | w.goal_time2 | w.clear_time | w.phase2_counter | static_cast<s32>(w.timer_bits), 0);
  EXPECT_EQ(w.variant | w.start_lock | w.spare | w.transition_counter | w.hazard_counter, 0);
  EXPECT_EQ(w.meter_rise_period | w.meter_fall_period, 0);
  EXPECT_EQ(w.meter_phase1, 0.0f);
  EXPECT_EQ(w.radar_mark, 0u);
  // The outer rectangle is taken from the bound header once the placements are bound too (the
  // controller's create binds again; a load entry binds the placements last).
  Mission_BindTables(g(), 0);
  AreaRect outer{};
  Mission_GetAreaRectOuter(g(), Ptr<AreaRect>(mission_mem::kScratch));
  outer = *Ptr<AreaRect>(mission_mem::kScratch);
  EXPECT_EQ(g_MissionAreaOuter->max_x, outer.max_x);
}

TEST_F(MissionWorkBlock, LaunchBitsAndTheCampaignCopy) {
  struct Case {
    s8 play_mode;
    u8 map_launch;
    u32 bits;
  };
  for (const Case& c :
       {Case{0, 0, MISSIONF_PLAY_MODE0}, Case{1, 0, MISSIONF_PLAY_MODE1}, Case{2, 1, MISSIONF_MULTIPLAYER},
        Case{0, 1, MISSIONF_MAP_LAUNCH}, Case{1, 1, MISSIONF_MAP_LAUNCH}, Case{3, 0, 0}}) {
    g_Config->play_mode = c.play_mode;
    g_Config->flight_mode = c.map_launch;
    Mission_InitWork(g(), work());
    EXPECT_EQ(Mission_GetFlagsLow(g()), c.bits) << int{c.play_mode} << " " << int{c.map_launch};
  }
  // No meter definition of phase 0 or 1: the meter starts at 0.
  EXPECT_EQ(work()->meter_value, 0);

  // From the campaign screen the working progress copies the saved one and a record begins.
  auto& copies = m.fake(Config_CopyBlock96);
  auto& records = m.fake(Config_BeginMissionRecord);
  Mission_InitWork(g(), work());
  EXPECT_EQ(copies.count(), 0u);
  screen = 12;
  g_Config->difficulty = 3;
  g_Config->aircraft = 9;
  Mission_InitWork(g(), work());
  ASSERT_EQ(copies.count(), 1u);
  EXPECT_EQ(std::get<1>(copies[0]).addr(), g_Config.addr + 568);
  EXPECT_EQ(std::get<2>(copies[0]).addr(), g_Config.addr + 472);
  ASSERT_EQ(records.count(), 1u);
  EXPECT_EQ(std::get<1>(records[0]), 5);
  EXPECT_EQ(std::get<2>(records[0]), 3);
  EXPECT_EQ(std::get<3>(records[0]), 9);
}

TEST_F(MissionWorkBlock, Clock) {
  struct Case {
    u8 state;
    u32 frames;
    s32 phase2;
    s32 left;
  };
  work()->time_limit = 1000;
  for (const Case& c :
       {Case{MISSION_PHASE1, 400, 0, 600}, Case{MISSION_TRANSITION, 400, 0, 600}, Case{MISSION_PHASE2, 900, 100, 900},
        Case{MISSION_RESULT, 400, 0, 600}, Case{MISSION_RESULT, 900, 150, 850}, Case{MISSION_PHASE1, 1200, 0, 0}}) {
    work()->state = c.state;
    work()->frame_counter = c.frames;
    work()->phase2_counter = c.phase2;
    EXPECT_EQ(Mission_GetRemainingFrames(g()), c.left) << int{c.state} << " " << c.frames;
  }
  for (auto [frames, elapsed] : std::initializer_list<std::pair<u32, s32>>{{0, 0}, {10, 0}, {11, 1}, {300, 290}}) {
    work()->frame_counter = frames;
    EXPECT_EQ(Mission_GetElapsedFrames(g()), elapsed) << frames;
  }
  work()->flags = MISSIONF_TIME_WARN1 | MISSIONF_LOST | 0x5;
  EXPECT_EQ(Mission_GetTickFlags(g()), MISSIONF_TIME_WARN1);
  Mission_StopFrameCounter(g());
  EXPECT_TRUE(work()->flags & MISSIONF_FRAMES_FROZEN);
}

TEST_F(MissionWorkBlock, ResultFlagsOnlyOnceTheSequenceHasFinished) {
  work()->flags = MISSIONF_CLEARED | MISSIONF_COUNTER_END | MISSIONF_PLAY_MODE0 | MISSIONF_START_END;
  work()->state = MISSION_RESULT;
  EXPECT_EQ(Mission_GetResultFlags(g()), 0u);
  work()->result = MISSION_RESULT_CLEARED;
  EXPECT_EQ(Mission_GetResultFlags(g()), MISSIONF_CLEARED | MISSIONF_COUNTER_END);
}

TEST_F(MissionWorkBlock, SmallQueries) {
  for (auto [index, slot, value] : std::initializer_list<std::tuple<s32, s32, s32>>{
           {16, 4, 2}, {3, 3, 6}, {8, 255, 39}, {2, 255, 2}, {4, 255, 255}, {-1, 255, 255}}) {
    EXPECT_EQ(Mission_GetSpecialUnitSlot(g(), index), slot) << index;
    EXPECT_EQ(Mission_MapIndexValue(g(), index), value) << index;
  }
  work()->counters[0] = 17;
  work()->counters[3] = 23;
  work()->mission_index = 3;
  EXPECT_EQ(Mission_GetRadarSlot(g(), 0), -1);
  EXPECT_EQ(Mission_GetModeCounter(g()), 0);
  work()->mission_index = 4;
  EXPECT_EQ(Mission_GetModeCounter(g()), 17);
  for (auto [n, slot] : std::initializer_list<std::pair<s32, s32>>{{0, 2}, {11, 13}, {12, -1}, {-1, -1}})
    EXPECT_EQ(Mission_GetRadarSlot(g(), n), slot) << n;
  g_EntitySlots[13]->object = UnitP(0x09123400);
  EXPECT_EQ(Mission_GetSlotObject(g(), 11), 0x09123400u);
  EXPECT_EQ(Mission_GetSlotObject(g(), 12), 0u);
  EXPECT_EQ(Mission_GetSpecialCounter(g()), 0);
  g_Config->mission = 12;
  EXPECT_EQ(Mission_GetSpecialCounter(g()), 23);

  // The radar mark is handed over once.
  work()->radar_mark = 0x09000140;
  EXPECT_EQ(Mission_TakeRadarRefresh(g()), 0u);
  work()->flags |= MISSIONF_RADAR_MARK;
  EXPECT_EQ(Mission_TakeRadarRefresh(g()), 0x09000140u);
  EXPECT_FALSE(work()->flags & MISSIONF_RADAR_MARK);
  EXPECT_EQ(work()->radar_mark, 0u);

  m.poke<s32>(g_Config.addr + 280, 1234);
  m.poke<s32>(g_Config.addr + 272, -1);
  EXPECT_EQ(Config_GetWord280(g(), g_Config.ptr()), 1234);
  EXPECT_EQ(Config_GetWord272(g(), g_Config.ptr()), -1);
}

TEST_F(MissionWorkBlock, ScoreTargetOfTheRunningPhase) {
  EXPECT_EQ(Mission_GetScoreTarget(g()), -1);  // nothing bound
  MissionBuilder::Script s;
  s.goals[0] = {goal(GOAL_TALLY, 0, 5), goal(GOAL_SCORE, 0, 100, 200, 300, 400), goal(GOAL_SCORE, 0, 9)};
  s.goals[1] = {goal(GOAL_TIME, 0, 60)};
  builder.script(s);
  builder.objects({});
  builder.bind(0);
  struct Case {
    u8 state;
    u8 difficulty;
    s32 target;
  };
  for (const Case& c : {Case{MISSION_PHASE1, 0, 100}, Case{MISSION_PHASE1, 3, 400}, Case{MISSION_PHASE1, 7, 100},
                        Case{MISSION_TRANSITION, 0, -1}, Case{MISSION_PHASE2, 0, -1}, Case{MISSION_RESULT, 0, -1}}) {
    work()->state = c.state;
    g_Config->difficulty = c.difficulty;
    EXPECT_EQ(Mission_GetScoreTarget(g()), c.target) << int{c.state} << " " << int{c.difficulty};
  }
}

// The header gives the area's centre as an offset from the point the units' mission data is
// relative to: a unit that returns to the area flies to g_FocusFarPoint, (K, 0, K) with K the
// image's k_UnitFarPoint, plus the same offsets (the units' return-to-area mode). The rectangles
// stand there, and a player there is inside the mission area.
TEST_F(MissionWorkBlock, AreaRectanglesStandWhereTheUnitsAreaIs) {
  constexpr f32 kFar = 262144.0f;  // the middle of the stage map, 16 tiles of 32768 a side
  m.plant(k_UnitFarPoint, kFar);
  EXPECT_EQ(Mission_GetAreaRect(g(), Ptr<AreaRect>{}), 0);
  EXPECT_EQ(Mission_GetAreaRectOuter(g(), Ptr<AreaRect>{}), 0);
  const Ptr<AreaRect> r(mission_mem::kScratch);
  // Nothing bound: the default squares, about the same point.
  EXPECT_EQ(Mission_GetAreaRect(g(), r), 1);
  EXPECT_EQ(r->min_x, kFar - 10000.0f);
  EXPECT_EQ(r->max_z, kFar + 10000.0f);
  EXPECT_EQ(Mission_GetAreaRectOuter(g(), r), 1);
  EXPECT_EQ(r->max_x, kFar + 12000.0f);

  MissionBuilder::Script s;
  s.header1.area_size_x = 4000.0f;
  s.header1.area_size_z = 2000.0f;
  s.header1.area_centre_x = 100.0f;
  s.header1.area_centre_z = -50.0f;
  s.header2.area_size_x = 99999.0f;  // the phase-1 header gives the area in both phases
  s.ends[0] = {MissionEndCondition{END_AREA, 0, {}, 0, {}}};
  builder.script(s);
  builder.objects({});
  builder.bind(0);
  work()->state = MISSION_PHASE2;
  Mission_GetAreaRect(g(), r);
  EXPECT_EQ(r->min_x, kFar + 100.0f - 2000.0f);
  EXPECT_EQ(r->max_x, kFar + 100.0f + 2000.0f);
  EXPECT_EQ(r->min_z, kFar - 50.0f - 1000.0f);
  EXPECT_EQ(r->max_z, kFar - 50.0f + 1000.0f);
  Mission_GetAreaRectOuter(g(), r);
  const f32 margin = Mission_GetAreaMargin(g());
  EXPECT_GT(margin, 0.0f);
  EXPECT_EQ(r->max_x, kFar + 100.0f + 2000.0f + margin);
  EXPECT_EQ(r->min_z, kFar - 50.0f - 1000.0f - margin);

  // The player over the units' area centre is in the area; at the map's corner it is not.
  Mission_GetAreaRectOuter(g(), g_MissionAreaOuter.ptr());
  const Ptr<MissionEndCondition> ends = g_MissionScript->ends1;
  player()->pos = Vec4{kFar + 100.0f, 500.0f, kFar - 50.0f, 0.0f};
  EXPECT_EQ(Mission_CheckEndConditions(g(), ends, 1, 0), 0u);
  player()->pos = Vec4{100.0f, 500.0f, -50.0f, 0.0f};
  EXPECT_EQ(Mission_CheckEndConditions(g(), ends, 1, 0), MISSIONF_OUT_OF_AREA);
}

TEST_F(MissionWorkBlock, StaticInitialiserActsOnItsOwnArgumentsOnly) {
  auto& constructs = m.fake(Vec4_Construct);
  Mission_StaticInit(g(), 0, 0xFFFF);
  Mission_StaticInit(g(), 1, 0xFFFE);
  EXPECT_EQ(constructs.count(), 0u);
  Mission_GlobalCtor(g());
  ASSERT_EQ(constructs.count(), 1u);
  EXPECT_EQ(std::get<0>(constructs[0]).addr(), g_MissionAreaOuter.addr);
}

}  // namespace
