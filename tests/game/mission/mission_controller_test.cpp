// The mission controller: its create, update and destroy messages, the tick's steps in their
// order, the state changes of the frame update, the START abort, the late loss and the
// teardown.
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/flow/music/music.h"
#include "game/mission/radio.h"
#include "game/player/player.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/effects/unit_effect.h"
#include "game/units/entity.h"
#include "tests/game/mission/mission_fixture.h"

namespace {

// The calls a tick leaves in the trace while the world runs, in order. The cues for music and
// control come after these and before k_TickEnd.
const std::vector<std::string> k_TickServices = {
    "Mission_TickCounterTimers",   "Mission_UpdateHazard",     "Mission_RunTimeTriggers",
    "Mission_RunTriggers",         "Mission_RunAreaTriggers",  "Mission_RunProximityTriggers",
    "Mission_RunPositionTriggers", "Mission_RunFlagTriggers",  "Mission_RunPairAllTriggers",
    "Mission_RunPairAnyTriggers",  "Mission_RunValueTriggers", "Mission_RunHealthTriggers",
    "Mission_RunConfigTriggers"};
const std::vector<std::string> k_TickEnd = {"Mission_UpdateHudMeter", "Mission_UpdateClock"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Fixture that drives the controller with fades, input and sound faked. Tests edit script, call
// start() to register and bind it, then set the work fields for their case, since start()
// overwrites the time limit.
class Controller : public MissionTest {
 protected:
  void SetUp() override {
    MissionTest::SetUp();
    snd_stops = &m.fake(Snd_StopAll);
    // The pad record lives in guest memory, so a test presses a button by writing its pressed
    // word.
    m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(mission_mem::kPad); });
    m.fake(Input_GetMask, [](Game, InputStateP) { return 0xFFFFu; });
    // The fade fakes read the members at call time, so a test can change the fade's state after
    // set-up.
    m.fake(Fade_IsRunning, [this](Game, FadeP) { return fade_running; });
    m.fake(Fade_GetFlags, [this](Game, FadeP) { return fade_flags; });
    fades = &m.fake(Fade_Start);
    m.fake(Config_SetSessionWord);
    guest_fill(Ptr<PadRecord>(mission_mem::kPad), 0, sizeof(PadRecord));
    guest_fill(controller(), 0, sizeof(GameObject));
    script.header1.control_frame = 1000;
    script.header1.goals_lead_to = kGoalsLeadToClear;
    // Phase one needs a tally of 1 and phase two a tally of 2, so a tally of 2 meets the goals of
    // either phase and 0 of neither.
    script.goals[0] = {goal(GOAL_TALLY, 0, 1)};
    script.goals[1] = {goal(GOAL_TALLY, 0, 2)};
    script.ends[0] = {end_condition(END_TIME)};
    script.ends[1] = {end_condition(END_TIME)};
  }
  ObjectP controller() { return ObjectP(mission_mem::kScratch + 0x1000); }
  // Registers the script and binds it, then sets what the fixture's tables say.
  void start() {
    // Without the reset, a second start() in the same test would find the first script again and
    // miss the changes made to it.
    builder.reset();
    builder.script(script);
    builder.objects({});
    builder.bind(0);
    // Far beyond the frame counts used here, so time runs out only where a test lowers it.
    work()->time_limit = 10000;
    // Drops what registering and binding recorded, so the trace begins with the tick.
    m.trace.clear();
  }
  void tick() { EXPECT_EQ(Mission_Tick(g()), 1); }

  MissionBuilder::Script script;
  s32 fade_running = 0;
  s32 fade_flags = 0;
  FakeCalls<SndManagerP, s32>* snd_stops = nullptr;
  FakeCalls<FadeP, u8, f32>* fades = nullptr;
};

TEST_F(Controller, TheTickRunsItsStepsInOrder) {
  // Puts the control frame on the same tick as the music cue, so a single tick shows both: the
  // track is started and the player's input is switched on.
  script.header1.control_frame = 30;
  start();
  work()->frame_counter = 30;
  tick();
  EXPECT_EQ(m.trace,
            concat({k_TickServices,
                    {"Campaign_FindMission", "Campaign_GetMissionBgm", "Bgm_PlayByName", "Config_SetSessionWord"},
                    k_TickEnd}));
  EXPECT_EQ(work()->frame_counter, 31u);
  EXPECT_FALSE(work()->flags & MISSIONF_PLAYER_INPUT_OFF);

  // Phase 2: its counter runs and cues its own music at 30, whatever the launch.
  m.trace.clear();
  work()->state = MISSION_PHASE2;
  // One short of the cue. The phase-two counter goes up before its cue is checked, so music plays
  // as it becomes 30, while the tick above played at 30 and left the frame counter at 31.
  work()->phase2_counter = 29;
  work()->flags |= MISSIONF_MAP_LAUNCH;
  tick();
  EXPECT_EQ(m.trace, concat({k_TickServices, {"Campaign_GetMissionBgm", "Bgm_PlayByName"}, k_TickEnd}));
  EXPECT_EQ(work()->phase2_counter, 30);
  EXPECT_EQ(work()->frame_counter, 32u);
}

TEST_F(Controller, PhaseOneMusicOnlyInSinglePlayerLaunchesNotFromTheMap) {
  struct Case {
    u8 play_mode;
    u8 map_launch;
    s32 track;
    size_t plays;
  };
  // The first two rows play. Each of the others has one reason not to: play mode 2, a launch from
  // the map, or no track (-1).
  for (const Case& c : {Case{0, 0, 7, 1}, Case{1, 0, 7, 1}, Case{2, 0, 7, 0}, Case{0, 1, 7, 0}, Case{0, 0, -1, 0}}) {
    g_Config->play_mode = c.play_mode;
    g_Config->flight_mode = c.map_launch;
    bgm_track = c.track;
    start();
    work()->start_lock = 1;
    // Faked again on each pass, so the count covers one case.
    auto& plays = m.fake(Bgm_PlayByName);
    work()->frame_counter = 30;
    tick();
    EXPECT_EQ(plays.count(), c.plays) << int{c.play_mode} << " " << int{c.map_launch} << " " << c.track;
  }
}

// The frame update's state changes, one row a case: the phase, what the phase-1 header's byte
// 1 says, whether the goals are met and an end condition holds on the same tick.
TEST_F(Controller, StateChanges) {
  struct Case {
    u8 state;
    u8 lead_to;
    bool goals;
    bool ends;
    s32 transition_done;
    u8 state_after;
    u32 result_bits;
    u8 outcome;  // g_Config +335
  };
  // The rows show what lead_to does in phase one: 0 turns met goals into a clear, 1 into the
  // transition, and 2 ignores them, which leaves the end conditions to decide.
  const Case cases[] = {
      {MISSION_PHASE1, 0, true, true, 0, MISSION_RESULT, MISSIONF_CLEARED, 1},  // the clear comes first
      {MISSION_PHASE1, 1, true, true, 0, MISSION_TRANSITION, 0, 9},             // no end conditions that tick
      {MISSION_PHASE1, 2, true, true, 0, MISSION_RESULT, MISSIONF_TIME_UP, 2},  // met goals do nothing
      {MISSION_PHASE1, 2, true, false, 0, MISSION_PHASE1, 0, 9},
      {MISSION_PHASE1, 0, false, true, 0, MISSION_RESULT, MISSIONF_TIME_UP, 2},
      {MISSION_PHASE1, 0, false, false, 0, MISSION_PHASE1, 0, 9},
      {MISSION_TRANSITION, 0, true, true, 0, MISSION_TRANSITION, 0, 9},
      {MISSION_TRANSITION, 0, false, false, 1, MISSION_PHASE2, 0, 9},
      {MISSION_PHASE2, 0, true, true, 0, MISSION_RESULT, MISSIONF_CLEARED, 1},
      {MISSION_PHASE2, 0, false, true, 0, MISSION_RESULT, MISSIONF_TIME_UP, 2},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    script.header1.goals_lead_to = c.lead_to;
    start();
    auto& restarts = m.fake(Mission_RestartPlacements);
    auto& radio_stops = m.fake(Radio_StopAll);
    // A value that no outcome uses, so a 9 afterwards means the byte was not written.
    g_Config->byte335 = 9;
    transition_done = c.transition_done;
    work()->state = c.state;
    // The two counters differ so that the test can tell which one was stored: a phase-two clear
    // records 600 as the clear time but 200 as its goal time.
    work()->frame_counter = 600;
    work()->phase2_counter = 200;
    work()->target_tally = c.goals ? 2 : 0;
    // 100 is below both counters, so time is up in either phase; 10000 is above both.
    work()->time_limit = c.ends ? 100 : 10000;
    Mission_FrameUpdate(g());
    EXPECT_EQ(work()->state, c.state_after) << "case " << i;
    EXPECT_EQ(work()->flags & kMissionResultMask, c.result_bits) << "case " << i;
    EXPECT_EQ(g_Config->byte335, c.outcome) << "case " << i;
    // Placements are restarted on entering phase two and at no other change of state.
    EXPECT_EQ(restarts.count(), c.state_after == MISSION_PHASE2 ? 1u : 0u) << "case " << i;
    EXPECT_EQ(radio_stops.count(), c.result_bits ? 1u : 0u) << "case " << i;
    if (c.goals && c.state_after == MISSION_RESULT && c.result_bits == MISSIONF_CLEARED) {
      EXPECT_EQ(work()->clear_time, 600) << "case " << i;
      EXPECT_EQ(c.state == MISSION_PHASE2 ? work()->goal_time2 : work()->goal_time1,
                c.state == MISSION_PHASE2 ? 200 : 600)
          << "case " << i;
    }
  }
}

TEST_F(Controller, AnEndConditionStopsMusicAndSoundsInSinglePlayer) {
  for (u8 mode : {0, 1, 2}) {
    g_Config->play_mode = mode;
    start();
    auto& bgm = m.fake(Bgm_Stop);
    auto& snd = m.fake(Snd_StopAll);
    // A limit of zero makes the time condition hold on the first update.
    work()->time_limit = 0;
    Mission_FrameUpdate(g());
    EXPECT_EQ(bgm.count(), mode == 2 ? 0u : 1u) << int{mode};
    EXPECT_EQ(snd.count(), mode == 2 ? 0u : 1u) << int{mode};
  }
}

TEST_F(Controller, PhaseTwoGoalsMarkTheMarkerObjectOfIndexEight) {
  const ObjectP marker(mission_mem::kScratch + 0x2000);
  // Only 0x1234 resolves to an object. Any other handle gives null, as for an object that is gone.
  m.fake(Obj_FromHandle, [marker](Game, ObjMgrP, u32 handle) { return handle == 0x1234 ? marker : ObjectP{}; });
  struct Case {
    s32 index;
    u32 handle;
    bool marked;
  };
  // The mark needs both index 8 and a live object. The hazard is switched off only together with
  // the mark, but the phase ends in the result state in all three cases.
  for (const Case& c : {Case{8, 0x1234, true}, Case{8, 0x7777, false}, Case{7, 0x1234, false}}) {
    campaign_index = c.index;
    start();
    auto& marks = m.fake(Fx_SetClassGFlag);
    work()->state = MISSION_PHASE2;
    work()->target_tally = 2;
    work()->marker_handle = c.handle;  // 0x7777 names no live object: skipped
    Mission_FrameUpdate(g());
    EXPECT_EQ(marks.count(), c.marked ? 1u : 0u) << c.index << " " << c.handle;
    EXPECT_EQ((work()->flags & MISSIONF_HAZARD_OFF) != 0, c.marked);
    EXPECT_EQ(work()->state, MISSION_RESULT);
  }
}

TEST_F(Controller, StartEndsAMapLaunchUnlessLocked) {
  g_Config->flight_mode = 1;
  struct Case {
    u8 state;
    u8 lock;
    u32 pressed;
    bool ends;
  };
  // Only the first row ends the mission. The others fail on the lock, on a different button and on
  // the phase.
  for (const Case& c : {Case{MISSION_PHASE1, 0, PAD_START, true}, Case{MISSION_PHASE1, 1, PAD_START, false},
                        Case{MISSION_PHASE1, 0, 0x1, false}, Case{MISSION_PHASE2, 0, PAD_START, false}}) {
    start();
    auto& radio_stops = m.fake(Radio_StopAll);
    work()->state = c.state;
    work()->start_lock = c.lock;
    // With no goals met and the time limit far away, START is the only way into the result state.
    work()->target_tally = 0;
    Ptr<PadRecord>(mission_mem::kPad)->pressed = c.pressed;
    Mission_FrameUpdate(g());
    EXPECT_EQ(work()->state == MISSION_RESULT, c.ends) << int{c.state} << " " << int{c.lock};
    EXPECT_EQ((work()->flags & (MISSIONF_CLEARED | MISSIONF_START_END)) != 0, c.ends);
    // A map launch keeps the radio going.
    EXPECT_EQ(radio_stops.count(), 0u);
  }
  // Without a map launch START does nothing.
  g_Config->flight_mode = 0;
  // The pad record still holds START from the last row above, so the launch flag alone makes the
  // difference.
  start();
  Mission_FrameUpdate(g());
  EXPECT_EQ(work()->state, MISSION_PHASE1);
}

TEST_F(Controller, ResultStateRunsTheSequenceAndStopsTheWorldAfterAFailure) {
  struct Case {
    u32 bits;
    s32 running;
    const char* sequence;
    bool world_runs;
  };
  // The world keeps running behind a clear or a counter end while the sequence is running, and
  // stops at once for a time-up or a loss. Once the sequence is over it stops after a clear too.
  // With no result bit set, the clear sequence is the one that runs.
  for (const Case& c :
       {Case{MISSIONF_CLEARED, 1, "Mission_ClearSequence", true},
        Case{MISSIONF_COUNTER_END, 1, "Mission_EndSequence", true},
        Case{MISSIONF_TIME_UP, 1, "Mission_EndSequence", false}, Case{MISSIONF_LOST, 1, "Mission_EndSequence", false},
        Case{MISSIONF_CLEARED, 0, "Mission_ClearSequence", false}, Case{0, 1, "Mission_ClearSequence", true}}) {
    start();
    sequence_running = c.running;
    work()->state = MISSION_RESULT;
    work()->flags |= c.bits;
    work()->frame_counter = 500;
    tick();
    ASSERT_FALSE(m.trace.empty());
    EXPECT_EQ(m.trace[0], c.sequence) << c.bits;
    // The sequence is traced first, so anything after it means that the tick's services ran as
    // well.
    EXPECT_EQ(m.trace.size() > 1, c.world_runs) << c.bits;
    EXPECT_EQ(work()->frame_counter, 500u);  // stopped in the result state
  }
}

TEST_F(Controller, AFrozenFrameCounterHoldsTheCuesButNotPhaseTwo) {
  script.header1.control_frame = 30;
  start();
  // One short of the control frame. The counter stays there for all five ticks, so input is never
  // switched on.
  work()->frame_counter = 29;
  work()->flags |= MISSIONF_FRAMES_FROZEN;
  for (s32 i = 0; i < 5; ++i) tick();
  EXPECT_EQ(work()->frame_counter, 29u);
  EXPECT_TRUE(work()->flags & MISSIONF_PLAYER_INPUT_OFF);
  work()->state = MISSION_PHASE2;
  tick();
  EXPECT_EQ(work()->phase2_counter, 1);
}

TEST_F(Controller, ALateLossTurnsAClearIntoALoss) {
  // The last attacker's slot picks the kind of loss: -1 gives the variant bit, any other value
  // here the plain one.
  for (s16 attacker : {s16{3}, s16{-1}}) {
    start();
    auto& radio_stops = m.fake(Radio_StopAll);
    // This recorder was made in SetUp and is shared by both passes, so it is emptied by hand.
    fades->calls.clear();
    g_PlayerAircraft->last_attacker_slot = attacker;
    fade_running = 1;
    fade_flags = 1;
    work()->state = MISSION_RESULT;
    work()->flags |= MISSIONF_CLEARED;
    // Partway through the clear sequence, 40 of 60, so that the restart from 0 and the new end
    // delay can be seen.
    work()->sequence_counter = 40;
    work()->end_delay = 60;
    player()->frame_flags = 0;
    Mission_FrameUpdate(g());
    EXPECT_EQ(fades->count(), 0u);  // the player is still there
    // Bit 0x8000 of the player's frame flags is what the update takes as the player being lost.
    player()->frame_flags = 0x8000;
    tick();
    const u32 lost = attacker == -1 ? MISSIONF_LOST_VARIANT : MISSIONF_LOST;
    // The loss is added and the clear bit stays, so code that picks the sequence has to look at
    // the loss bits before the clear.
    EXPECT_EQ(work()->flags & kMissionResultMask, MISSIONF_CLEARED | lost);
    EXPECT_EQ(work()->end_delay, kMissionEndDelay);
    EXPECT_EQ(fades->count(), 2u);
    EXPECT_EQ(std::get<1>((*fades)[0]), 2);
    EXPECT_EQ(radio_stops.count(), 1u);
    // The end sequence plays, from its first tick, and the world stops.
    EXPECT_EQ(m.trace.back(), "Mission_EndSequence");
    EXPECT_EQ(work()->sequence_counter, 0);
    // A loss already recorded is not recorded again.
    tick();
    EXPECT_EQ(radio_stops.count(), 1u);
  }
}

TEST_F(Controller, CreateBindsAndSpawnsDestroyTearsDown) {
  *g_MissionLoadVariant = 1;
  // Both variants of the script are registered, so the container check below proves that creation
  // followed the load variant and did not just take whichever script it found.
  const u32 script_c = builder.script(script, 1);
  builder.objects({}, 1);
  builder.script(script, 0);
  auto& spawns = m.fake(Mission_SpawnInitial);
  Mission_ObjectHandler(g(), controller(), MSG_CREATE, 0);
  EXPECT_EQ(spawns.count(), 1u);
  EXPECT_EQ(g_MissionScript->container, script_c);
  EXPECT_EQ(g_Config->flag336, 1);
  EXPECT_NE(controller()->state, OBJ_DYING);

  m.trace.clear();
  // This test doesn't go through start(), so it sets the long time limit itself before the update.
  work()->time_limit = 10000;
  Mission_ObjectHandler(g(), controller(), MSG_UPDATE, 0);
  EXPECT_EQ(m.trace.front(), "Mission_TickCounterTimers");
  Mission_ObjectHandler(g(), controller(), 25, 0);  // other messages are ignored

  // Destroy after a clear stops the music; after a loss it keeps playing.
  for (u32 bits : {MISSIONF_CLEARED, MISSIONF_LOST, MISSIONF_LOST_VARIANT}) {
    auto& bgm = m.fake(Bgm_Stop);
    auto& snd = m.fake(Snd_StopAll);
    g_EntitySlots[7]->object = UnitP(0x09123400);
    g_Config->flag336 = 1;
    work()->flags = bits;
    Mission_ObjectHandler(g(), controller(), MSG_DESTROY, 0);
    EXPECT_EQ(g_Config->flag336, 0);
    EXPECT_EQ(g_EntitySlots[7]->object.addr(), 0u);
    EXPECT_EQ(bgm.count(), bits == MISSIONF_CLEARED ? 1u : 0u) << bits;
    EXPECT_EQ(snd.count(), 1u);
  }
}

TEST_F(Controller, ABinderFailureLeavesTheControllerDying) {
  // One failing binder is enough: creation stops before anything is spawned, and flag336, which is
  // 1 while a mission is up, stays 0.
  m.fake(Mission_BindNpcTables);  // reports failure
  auto& spawns = m.fake(Mission_SpawnInitial);
  Mission_ObjectHandler(g(), controller(), MSG_CREATE, 0);
  EXPECT_EQ(controller()->state, OBJ_DYING);
  EXPECT_EQ(spawns.count(), 0u);
  EXPECT_EQ(g_Config->flag336, 0);
}

}  // namespace
