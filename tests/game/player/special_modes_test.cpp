// The special flight modes of the second per-frame pass.
#include "tests/game/player/player_fixture.h"

namespace {

using namespace player_mem;

// Resolved to kPartner through the fixture's handles map. A test loses the partner by clearing
// that map, while target_handle keeps this value.
constexpr u32 kPartnerHandle = 0x5001;

// Each test puts the flight into one mode, often at a chosen mode_stage, sends the second-pass
// message a number of times and reads back the stage, the timer, the radio messages and the held
// node's translation. SetUp plants round tuning values, so the frame counts and distances expected
// below follow from simple arithmetic on them.
class SpecialModes : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The guide: the difference as it is (identity projection, scale 1, no offset, wide bounds).
    Mtx_Identity(g(), g_ViewProjMatrix.ptr());
    for (const GuideConsts& k : {kRendezvousGuide, kUpdateGuide}) {
      m.poke<f32>(k.w, 1.0f);
      m.poke<f32>(k.scale, 1.0f);
      m.poke<f32>(k.x_offset, 0.0f);
      m.poke<f32>(k.y_base, 0.0f);
      m.poke<f32>(k.x_lo, -1e6f);
      m.poke<f32>(k.x_hi, 1e6f);
      m.poke<f32>(k.y_lo, -1e6f);
      m.poke<f32>(k.y_hi, 1e6f);
    }
    m.poke_str(k_PartnerLocatorFormat.addr(), "mount%d");
    m.poke_str(k_PlayerLocatorName.addr(), "cockpit");
    m.plant(k_RendezvousPaceOffset, 1.0f);
    m.plant(k_RendezvousDistanceScale, 1.0f);
    // The four stage distances fall from 1000 to 100. The partner starts 10 away, inside all of
    // them, so a test that needs a stage to wait has to move the partner or the player.
    m.plant(k_RendezvousStage0, 1000.0f);
    m.plant(k_RendezvousStage1, 500.0f);
    m.plant(k_RendezvousStage2, 200.0f);
    m.plant(k_RendezvousStage3, 100.0f);
    m.plant(k_HoldGuideLimit, 1.0f);
    m.plant(k_HoldDepthLimit, 50.0);
    m.plant(k_HoldYawLimit, 0.5);
    m.plant(k_LevelScale, 1.0);
    m.plant(k_LevelLimit, 0.01);
    m.plant(k_DockStep, 2.0f);
    // The negative of k_DockStep, so a move toward negative z is capped as well: a partner at z
    // -10 pulls the player to -2 in the first frame, not all the way.
    m.plant(k_DockLowBound, -2.0f);
    m.plant(k_DockedLimit, 0.5);
    m.plant(k_GuideSmoothStep, 4.0f);
    m.plant(k_ClimbEndAltitude, 3000.0f);
    m.plant(k_ClimbPromptSpeed, 1.0f);
    m.plant(k_DrivenNodeTime, 0.75f);
    // Added to k_ApproachTargetX this puts the approach's target at x 1500, the figure behind the
    // distances in the mode 3 test.
    m.plant(k_ApproachTargetBase, 1000.0f);
    m.plant(k_ApproachTargetX, 500.0f);
    m.plant(k_ApproachTargetZ, 200.0f);
    m.plant(k_ApproachScale, 1.0f);
    m.plant(k_ApproachReference, 100.0f);
    m.plant(k_ApproachPartnerReference, 100.0f);

    player->pos = Vec4{0.0f, 500.0f, 0.0f, 1.0f};
    ObjectP(kPartner)->pos = Vec4{0.0f, 500.0f, -10.0f, 1.0f};  // just ahead
    b->target_handle = kPartnerHandle;
    handles[kPartnerHandle] = kPartner;
    // Both speeds sit above k_ClimbPromptSpeed (1) and above zero, so by default a flight is
    // neither slow nor stopped. Tests that need either state lower airspeed themselves.
    b->speed_settle = 3.0f;
    b->airspeed = 3.0f;
    // Nonzero on purpose: translation_held() looks for zeros, so it can pass only if a frame
    // really cleared these three floats.
    for (u32 off : {32u, 36u, 40u}) m.poke<f32>(kTransform + off, 9.0f);
  }
  void frame(s32 n = 1) {
    for (s32 i = 0; i < n; ++i) send(kMsgSecond);
  }
  // The mode is stored as a byte, so -1 is kept as 255 and reads as -1 again only through a signed
  // cast.
  void set_mode(s32 mode) { cfg().flight_mode = static_cast<u8>(mode); }
  // These modes count their frames in the first lock-hold byte. It holds at most 255, which leaves
  // room for the longest wait tested here, 240 frames.
  u8 timer() const { return g_PlayerAircraft->lock_hold_frames[0]; }
  bool held() const { return (g_PlayerAircraft->ability_flags & PLA_POSITION_HELD) != 0; }
  bool translation_held() const {
    return m.peek<f32>(kTransform + 32) == 0.0f && m.peek<f32>(kTransform + 36) == 0.0f &&
           m.peek<f32>(kTransform + 40) == 0.0f;
  }
};

TEST_F(SpecialModes, ARendezvousAlreadyCloseRunsTheFirstStagesInOneFrame) {
  set_mode(1);
  auto& pace = m.fake(Npc_HoldSpeed);
  frame();
  EXPECT_EQ(radio_ids(), (std::vector<s32>{8402, 8417, 8418, 8419}));
  for (const auto& c : radios->calls) EXPECT_EQ(std::get<2>(c), -1);
  EXPECT_EQ(std::get<1>((*radios)[0]), w.at(&PlayerWork::radio_cooldown));
  EXPECT_EQ(w->mode_stage, 4);
  // The hold starts counting in the same frame that reaches stage 4, so the timer is already 1
  // rather than 0.
  EXPECT_EQ(timer(), 1);
  EXPECT_TRUE(held());
  EXPECT_EQ(pace[0], std::make_tuple(ObjectP(kPartner), 4.0f));  // (3 - 1) * 2
  // The guide follows the partner's screen point (here the difference: x 0, y 0 - 0).
  EXPECT_EQ(b->reticle_pitch[0], 0.0f);
}

TEST_F(SpecialModes, TheGuideFollowsByCappedSteps) {
  set_mode(1);
  w->mode_stage = 10;  // past the stages: the guide alone
  ObjectP(kPartner)->pos.x = 10.0f;
  b->reticle_pitch[0] = 1.0f;
  frame();
  EXPECT_EQ(b->reticle_pitch[0], 5.0f);
  // Steps of at most 4 (k_GuideSmoothStep): 1 to 5 in the first frame, then 9, then a last step of
  // only 1 that lands on 10 without passing it.
  frame(2);
  EXPECT_EQ(b->reticle_pitch[0], 10.0f);
  EXPECT_TRUE(radios->calls.empty());
}

TEST_F(SpecialModes, ABrokenHoldRestartsAndTheCompletedHoldGrades) {
  set_mode(1);
  w->mode_stage = 4;
  frame(30);
  EXPECT_EQ(timer(), 30);
  // A yaw of 1 is over k_HoldYawLimit (0.5). One such frame throws away all 30 frames counted so
  // far instead of pausing them.
  player->rot2.y = 1.0f;  // turned away
  frame();
  EXPECT_EQ(timer(), 0);
  EXPECT_FALSE(held());
  EXPECT_EQ(radio_ids(), (std::vector<s32>{8450}));
  EXPECT_EQ(std::get<2>((*radios)[0]), 300);

  player->rot2.y = 0.0f;
  grade = 7;  // clamped to 4
  auto& stop = m.fake(Mission_StopFrameCounter);
  // The hold needs more than 60 frames in a row: after 60 the stage is still 4, and the 61st
  // completes it, clears the timer and grades.
  frame(60);
  EXPECT_EQ(w->mode_stage, 4);
  frame();
  EXPECT_EQ(w->mode_stage, 5);
  EXPECT_EQ(timer(), 0);
  EXPECT_EQ(w->rendezvous_grade, 4);
  EXPECT_EQ(radio_ids().back(), 8401);
  EXPECT_EQ(stop.count(), 1u);
}

TEST_F(SpecialModes, LevellingAndDockingMoveOntoThePartner) {
  set_mode(1);
  w->mode_stage = 5;
  // Over k_LevelLimit (0.01) at scale 1, so stage 5 waits until the pitch is back within the
  // limit.
  player->rot2.x = 0.1f;
  frame();
  EXPECT_EQ(w->mode_stage, 5);
  player->rot2.x = 0.0f;
  frame();
  EXPECT_EQ(w->mode_stage, 6);
  // Stage 6: capped steps toward the partner's point (10 ahead: 2 a frame).
  w->rendezvous_grade = 3;
  frame();
  EXPECT_EQ(player->pos.z, -2.0f);
  // Four more steps of 2 cover the remaining 8. The stage stays at 6 in the frame that arrives,
  // because docking is recognised only by the next frame, which starts at the point.
  frame(4);
  EXPECT_EQ(player->pos.z, -10.0f);
  EXPECT_EQ(w->mode_stage, 6);
  frame();  // at the point: docked
  EXPECT_EQ(w->mode_stage, 7);
  EXPECT_EQ(radio_ids().back(), 8411);
}

TEST_F(SpecialModes, TheEndOfTheRendezvousDependsOnTheMountMode) {
  set_mode(1);
  auto& end = m.fake(Mission_RequestEnd);
  auto& set800 = m.fake(Mission_SetSlotUnitBit800);
  auto& clear800 = m.fake(Mission_ClearSlotUnitBit800);
  auto& sound = m.fake(Replay_PlaySound);
  ObjectP(kPartner)->pos = player->pos;

  // mount_mode 1: from stage 7 straight to stage 9 with the timer at 120.
  b->live_row.mount_mode = 1;
  // Stage 9 needs this bit to end the mission. With the timer already at 120 its wait of 60 frames
  // is over, so the result comes in the same frame as the jump from stage 7.
  b->ability_flags = PLA_POSITION_HELD;
  w->mode_stage = 7;
  frame();
  EXPECT_EQ(w->mode_stage, 9);
  EXPECT_EQ(timer(), 120);
  EXPECT_FALSE(held());
  EXPECT_EQ(g_MissionWork->state, MISSION_RESULT);
  EXPECT_EQ(end.count(), 1u);

  // mount_mode 0: stage 8, its sound at frame 100 and stage 9 after 240 frames.
  g_MissionWork->state = 0;
  b->live_row.mount_mode = 0;
  w->mode_stage = 7;
  frame();
  EXPECT_EQ(w->mode_stage, 8);
  EXPECT_EQ(set800.count(), 1u);
  frame(99);
  EXPECT_EQ(sound.count(), 0u);
  frame();
  ASSERT_EQ(sound.count(), 1u);
  EXPECT_EQ(std::get<0>(sound[0]), 0x31000041u);
  // With the 100 frames before, this makes 240 since the frame that entered stage 8. The stage
  // changes on the one after that.
  frame(140);
  EXPECT_EQ(w->mode_stage, 8);
  frame();
  EXPECT_EQ(w->mode_stage, 9);
  EXPECT_EQ(clear800.count(), 1u);
  // Stage 9 ends the mission 61 frames on while the hold bit is set.
  b->ability_flags = PLA_POSITION_HELD;
  frame(60);
  EXPECT_EQ(g_MissionWork->state, 0);
  frame();
  EXPECT_EQ(g_MissionWork->state, MISSION_RESULT);
  EXPECT_FALSE(held());
}

TEST_F(SpecialModes, ALostPartnerSkipsTheRendezvousFrame) {
  set_mode(1);
  handles.clear();
  frame();
  // The whole trace is compared, so any further traced call made after the failed lookup would
  // fail the test.
  EXPECT_EQ(m.trace, (Trace{"Obj_FromHandle", "Fade_GetFlags", "Mission_GetElapsedFrames", "Fade_GetFlags"}));
  EXPECT_EQ(w->mode_stage, 0);
}

struct ClimbCase {
  s32 mode;
  u32 second;
  f32 airspeed;
  f32 throttle;
  // Stage 0 means a prompt may be spoken, and 1 that it has been. Passing 1 in shows whether a
  // frame stays silent and whether it rearms.
  u8 stage_before;
  s32 radio;  // 0: none
  u8 stage_after;
};

TEST_F(SpecialModes, ClimbPromptsComeOncePerSecondWhileSlow) {
  // Seconds 10, 20 and 40 prompt here, and a speed of exactly 1 still counts as slow. A second
  // outside the prompts, such as 30 in mode 4, or a speed of 2 sets the stage back to 0, which
  // rearms the prompt.
  const ClimbCase cases[] = {
      {2, 10, 0.5f, 0.0f, 0, 8433, 1}, {4, 10, 0.5f, -1.0f, 0, 8492, 1}, {2, 10, 0.5f, 0.0f, 1, 0, 1},
      {2, 20, 0.5f, 0.0f, 0, 8434, 1}, {4, 40, 1.0f, 0.0f, 0, 8493, 1},  {2, 10, 2.0f, 0.0f, 1, 0, 0},
      {4, 30, 0.5f, 0.0f, 1, 0, 0},    {2, 0, 0.5f, 0.0f, 1, 0, 0},      {2, 10, 0.5f, 0.5f, 1, 0, 1},
  };
  for (const ClimbCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " second " << c.second << " speed " << c.airspeed);
    radios->calls.clear();
    set_mode(c.mode);
    // One hour in microseconds, plus the second, plus 999999, so rounding up instead of cutting
    // off would give the wrong second. Second 10 gives 3610999999, which fits in a u32 but not in
    // an s32.
    cfg().play_clock = 3600000000u + c.second * 1000000u + 999999u;
    b->airspeed = c.airspeed;
    b->throttle_input = c.throttle;
    // Nonzero so that the climb's clearing of the timer can be seen. The translation below is
    // refilled for the same reason, as the previous case's frame has zeroed it.
    b->lock_hold_frames[0] = 5;
    w->mode_stage = c.stage_before;
    for (u32 off : {32u, 36u, 40u}) m.poke<f32>(kTransform + off, 9.0f);
    frame();
    EXPECT_EQ(radio_ids(), c.radio ? std::vector<s32>{c.radio} : std::vector<s32>{});
    EXPECT_EQ(w->mode_stage, c.stage_after);
    EXPECT_EQ(timer(), 0);
    EXPECT_TRUE(translation_held());
  }
}

TEST_F(SpecialModes, TheClimbEndsAtTheAltitudeLimit) {
  set_mode(2);
  auto& end = m.fake(Mission_RequestEnd);
  // Exactly k_ClimbEndAltitude: reaching the limit is enough, without passing it.
  player->pos.y = 3000.0f;
  frame();
  EXPECT_EQ(g_MissionWork->state, MISSION_RESULT);
  EXPECT_EQ(end.count(), 1u);
  EXPECT_TRUE(translation_held());

  // A model without the held node gives no transform block: nothing is written.
  m.fake(Model_FindNode, [](Game, ObjectP, Ptr<const char>) { return -1; });
  // These are the bare offsets used as addresses, where a write through a transform block at
  // address zero would land.
  for (u32 off : {32u, 36u, 40u}) m.poke<f32>(off, 7.0f);
  frame();
  for (u32 off : {32u, 36u, 40u}) EXPECT_EQ(m.peek<f32>(off), 7.0f);
}

TEST_F(SpecialModes, AnApproachStopEndsTheMission90FramesLater) {
  set_mode(3);
  auto& end = m.fake(Mission_RequestEnd);
  auto& stop = m.fake(Mission_StopFrameCounter);
  w->mode_stage = 2;
  b->airspeed = 0.0f;
  frame();
  EXPECT_EQ(radio_ids(), (std::vector<s32>{8472}));
  EXPECT_EQ(w->mode_stage, 255);
  EXPECT_EQ(stop.count(), 1u);
  // The frame that stopped counts as the first, so these 88 make 89 and the next one, the 90th,
  // ends the mission.
  frame(88);
  EXPECT_EQ(end.count(), 0u);
  frame();
  EXPECT_EQ(end.count(), 1u);
  EXPECT_EQ(radio_ids(), (std::vector<s32>{8472, 8475}));
  EXPECT_EQ(w->mode_stage, 254);
  // Stage 254 is final: more frames at zero airspeed repeat neither the stop message nor the
  // ending one.
  frame(5);
  EXPECT_EQ(radios->count(), 2u);
  EXPECT_TRUE(translation_held());
}

TEST_F(SpecialModes, TheApproachCallsTheDistanceAndFallsThroughToTheGuidance) {
  set_mode(3);
  player->pos.x = 500.0f;  // e = 1500 - 500
  frame();
  EXPECT_EQ(radio_ids(), (std::vector<s32>{8461, 8450}));
  EXPECT_EQ(std::get<2>((*radios)[0]), -1);
  EXPECT_EQ(std::get<2>((*radios)[1]), 300);
  EXPECT_EQ(w->mode_stage, 1);

  // Within the reference in the air: the next stage's message, then the guidance.
  radios->calls.clear();
  w->mode_stage = 3;
  // Leaves e at 1500 - 1450 = 50, inside k_ApproachReference (100).
  player->pos.x = 1450.0f;
  frame();
  EXPECT_EQ(radio_ids(), (std::vector<s32>{8476, 8450}));
  EXPECT_EQ(w->mode_stage, 4);
  // On the ground the guidance waits.
  radios->calls.clear();
  b->state_flags = PLS_ON_GROUND;
  frame();
  EXPECT_TRUE(radios->calls.empty());
}

TEST_F(SpecialModes, Mode5DrivesItsNodeAndWaitsForALostPartner) {
  set_mode(5);
  auto& drive = m.fake(Anim_DriveNode);
  ObjectP(kPartner)->pos.x = 3000.0f;
  frame();
  ASSERT_EQ(drive.count(), 1u);
  EXPECT_EQ(drive[0], std::make_tuple(kPlayer + 80, kDrivenNode, 0.75f, 0.75f));
  EXPECT_EQ(radio_ids(), (std::vector<s32>{8521, 8450}));  // e = 3000 < 4800

  radios->calls.clear();
  handles.clear();
  for (u32 off : {32u, 36u, 40u}) m.poke<f32>(kTransform + off, 9.0f);
  frame();
  EXPECT_TRUE(radios->calls.empty());
  EXPECT_EQ(w->mode_stage, 1);
  EXPECT_TRUE(translation_held());
}

// Without its partner, mode 5 skips only the bodies that steer toward it: a flight already
// stopped still counts down and ends the mission, and a flight that stops without its partner
// starts that count.
TEST_F(SpecialModes, ALostPartnerStopsOnlyTheSteeringStages) {
  set_mode(5);
  auto& end = m.fake(Mission_RequestEnd);
  m.fake(Mission_StopFrameCounter);
  handles.clear();
  // At airspeed 3 nothing can count as a stop, so each steering stage has to stay silent and
  // unchanged without the partner.
  for (const u8 stage : {0, 1, 2, 3, 4}) {
    w->mode_stage = stage;
    frame(3);
    EXPECT_TRUE(radios->calls.empty()) << int{stage};
    EXPECT_EQ(w->mode_stage, stage);
  }
  for (const u8 stage : {u8{255}, u8{2}}) {  // stopped already; stopping now
    SCOPED_TRACE(int{stage});
    end.calls.clear();
    radios->calls.clear();
    w->mode_stage = stage;
    g_PlayerAircraft->lock_hold_frames[0] = 0;
    // Stage 255 must count down even at airspeed 3, since it no longer depends on speed. Stage 2
    // needs zero airspeed to stop in its first frame, which also counts, so both rounds end on
    // frame 90.
    b->airspeed = stage == 255 ? 3.0f : 0.0f;
    frame(89);
    EXPECT_EQ(end.count(), 0u);
    frame();
    EXPECT_EQ(end.count(), 1u);
    EXPECT_EQ(w->mode_stage, 254);
    EXPECT_EQ(radio_ids().back(), 8535);
  }
}

TEST_F(SpecialModes, ModesAreTestedInTheirOrderAndOthersDoNothing) {
  auto& modes = m.fake(Config_GetByte340, [this](Game, ConfigP) -> s8 { return static_cast<s8>(cfg().flight_mode); });
  // The read counts reveal the order 1, 2, 4, 5, 3: mode 4 matches on its third test, and mode 3
  // costs as many reads as a value that matches nothing. Reordering the tests changes these
  // numbers.
  for (const auto& [mode, reads] :
       std::initializer_list<std::pair<s32, size_t>>{{1, 2}, {2, 3}, {4, 4}, {5, 5}, {3, 6}, {6, 6}, {-1, 6}}) {
    modes.calls.clear();
    set_mode(mode);
    handles.clear();  // mode 1 stops at the partner
    frame();
    EXPECT_EQ(modes.count(), reads) << mode;  // one read before the modes, one per mode tested
  }
}

}  // namespace
