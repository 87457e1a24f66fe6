/*
 * Runs Npc_AttitudeStep and Npc_SpeedStep on a fixture aircraft and compares its blocks with
 * hand-computed numbers. The attitude step turns the record's pending turn into a turn rate in the
 * pose block, applies it to the object's rotation and copies the result to the mount angles. The
 * speed step moves the record's speed towards a target picked by the flight block's mode, then
 * derives the velocity and saves the pose matrix. Both work from state left in the blocks, so each
 * test seeds rate, pending turn or speed before it steps.
 */
#include "tests/game/units/npc/npc_fixture.h"

namespace {

class NpcFlightTest : public NpcTest {
 protected:
  // An aircraft that turns by adding the rates, so that one step's rates show in the rotation.
  Aircraft adding() {
    Aircraft a = aircraft();
    a.row->common.aim_flags = kAircraftAddAngles;
    return a;
  }
  Vec4P rate(const Aircraft& a) { return a.pose.at<Vec4>(kNpcPoseTurnRate); }

  struct AxisCase {
    f32 pending, rate, want;
  };
  static f32 get(const Vec4& v, s32 i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
  static void set(Vec4& v, s32 i, f32 f) {
    if (i == 0)
      v.x = f;
    else if (i == 1)
      v.y = f;
    else
      v.z = f;
  }
  // One axis through its cases: rate and pending turn of the other axes are 0.
  void run_axis(s32 axis, std::initializer_list<AxisCase> cases) {
    for (const AxisCase& c : cases) {
      // A new aircraft for each case: the rotation must start at zero for it to equal the new rate
      // after one step.
      Aircraft a = adding();
      set(a.rec->pending_turn, axis, c.pending);
      set(*rate(a), axis, c.rate);
      Npc_AttitudeStep(g(), a.obj, a.rec, a.flight);
      EXPECT_TRUE(near(c.want, get(*rate(a), axis), 1e-6f))
          << "axis " << axis << " pending " << c.pending << " rate " << c.rate;
      EXPECT_TRUE(near(c.want, get(a.obj->rotation, axis), 1e-6f)) << "axis " << axis;
      // What was turned is taken off the goal: pending 1.0 with rate 0.05 gives rate 0.06 and
      // leaves 0.94.
      EXPECT_TRUE(near(c.pending - c.want, get(a.rec->pending_turn, axis), 1e-6f)) << "axis " << axis;
      for (s32 other = 0; other < 3; ++other) {
        if (other != axis) { EXPECT_EQ(get(*rate(a), other), 0.0f); }
      }
      EXPECT_TRUE(vec_bits(a.obj->rotation, a.rec->mount_angles));
    }
  }
};

// Steps 0.01, limits 0.2 up and -0.1 down (the row's sign kept), damping 0.5.
TEST_F(NpcFlightTest, PitchAxis) {
  // The goal is weighed against the rate: 0.195 + 0.01 is cut to 0.2, while 0.03 x 2 = 0.06 passes
  // a goal of 0.05, so the rate is halved to 0.015 instead of raised.
  run_axis(0, {
                  {0.005f, 0.0f, 0.005f},   // less than a step: finished at once
                  {1.0f, 0.05f, 0.06f},     // accelerating
                  {1.0f, 0.195f, 0.2f},     // at the pitch-up limit
                  {1.0f, -0.05f, -0.025f},  // still turning the other way: braked first
                  {0.05f, 0.03f, 0.015f},   // twice the rate passes the goal: braked
                  {-1.0f, 0.0f, -0.01f},
                  {-1.0f, -0.095f, -0.1f},  // at the pitch-down limit
                  {-1.0f, 0.05f, 0.025f},   // the pending turn changed sign: braked
              });
}

// Steps 0.005, limits ±0.05.
TEST_F(NpcFlightTest, YawAxis) {
  run_axis(1, {
                  {0.004f, 0.0f, 0.004f},
                  {1.0f, 0.01f, 0.015f},
                  {1.0f, 0.048f, 0.05f},
                  {-1.0f, -0.048f, -0.05f},
                  {-1.0f, 0.02f, 0.01f},
                  {0.005f, 0.0f, 0.005f},  // exactly one step is not far: finished at once
              });
}

// Steps 0.02, limits ±0.3.
TEST_F(NpcFlightTest, RollAxis) {
  // In the last case 0.2 x 2 = 0.4 passes the goal 0.3, so the rate is halved to 0.1.
  run_axis(2, {
                  {0.01f, 0.0f, 0.01f},
                  {2.0f, 0.29f, 0.3f},
                  {-2.0f, -0.29f, -0.3f},
                  {-2.0f, 0.1f, 0.05f},
                  {0.3f, 0.2f, 0.1f},
              });
}

TEST_F(NpcFlightTest, TheAxisScaleScalesStepsAndLimits) {
  Aircraft a = adding();
  a.flight->axis_scale = Vec4{2.0f, 0.5f, 3.0f, 0.0f};
  a.rec->pending_turn = Vec4{5.0f, 5.0f, 5.0f, 0.0f};
  *rate(a) = Vec4{0.39f, 0.0f, 0.0f, 0.0f};
  Npc_AttitudeStep(g(), a.obj, a.rec, a.flight);
  EXPECT_TRUE(near(0.4f, rate(a)->x, 1e-6f));     // 0.39 + 0.02, at the limit 0.2 x 2
  EXPECT_TRUE(near(0.0025f, rate(a)->y, 1e-6f));  // the step 0.005 x 0.5
  EXPECT_TRUE(near(0.06f, rate(a)->z, 1e-6f));
}

// The pitch-up limit shrinks while the player threatens the aircraft at the two lowest
// settings of single play.
TEST_F(NpcFlightTest, PitchAuthority) {
  // The counter acts as a ratio of 100, capped at 1, that takes off up to half of the limit: 50
  // gives 0.2 x (1 - 0.5 x 0.5) = 0.15 and 1000 gives 0.1. It rises by one per step under threat
  // and otherwise falls by one, staying between 0 and 32767. At setting 2 and in multiplayer it is
  // neither changed nor used.
  const struct {
    const char* what;
    s8 play, setting;
    u32 flags;
    u8 target_slot;
    s16 counter, counter_after;
    f32 limit;  // the pitch-up limit of the step
  } cases[] = {
      {"threatened, setting 0", 0, 0, UNITF_LOCKED_ON, 0, 49, 50, 0.2f * (1.0f - 0.5f * 0.5f)},
      {"threatened, setting 1", 0, 1, UNITF_ATTACKED, 0, 99, 100, 0.2f * (1.0f - 0.5f * 0.5f)},
      {"the ratio stops at full", 0, 0, UNITF_MISSILE_TARGET, 0, 999, 1000, 0.2f * 0.5f},
      {"the count stops at its largest value", 0, 0, UNITF_LOCKED_ON, 0, 32767, 32767, 0.2f * 0.5f},
      {"the target is not the player", 0, 0, UNITF_LOCKED_ON, 3, 50, 49, 0.2f * (1.0f - 0.49f * 0.5f)},
      {"no threat", 0, 0, 0, 0, 0, 0, 0.2f},
      {"setting 2", 0, 2, UNITF_LOCKED_ON, 0, 50, 50, 0.2f},
      {"multiplayer", 2, 0, UNITF_LOCKED_ON, 0, 50, 50, 0.2f},
  };
  for (const auto& c : cases) {
    Aircraft a = adding();
    play_mode = c.play;
    level_offset = c.setting;
    a.obj->unit_flags |= c.flags;
    a.rec->target_slot = c.target_slot;
    a.flight->pitch_authority = c.counter;
    a.rec->pending_turn.x = 5.0f;
    rate(a)->x = 0.3f;  // above any limit: the step ends at the limit
    Npc_AttitudeStep(g(), a.obj, a.rec, a.flight);
    EXPECT_EQ(a.flight->pitch_authority, c.counter_after) << c.what;
    EXPECT_TRUE(near(c.limit, rate(a)->x, 1e-6f)) << c.what;
  }
}

TEST_F(NpcFlightTest, TheDirectTurnAppliesPitchAndRollWholeAndYawUpToItsLimit) {
  for (f32 yaw : {0.2f, -0.2f}) {
    Aircraft a = aircraft();
    a.rec->aim_mode = NPC_TURN_DIRECT;
    a.flight->yaw_step_limit = 0.05f;
    a.obj->rotation = Vec4{0.1f, 0.0f, 0.0f, 0.0f};
    a.rec->pending_turn = Vec4{0.3f, yaw, -0.4f, 0.0f};
    Npc_AttitudeStep(g(), a.obj, a.rec, a.flight);
    const f32 step = yaw > 0 ? 0.05f : -0.05f;
    EXPECT_TRUE(vec_near(Vec4{0.4f, step, -0.4f, 0.0f}, a.obj->rotation, 1e-6f));
    EXPECT_TRUE(vec_near(Vec4{0.0f, yaw - step, 0.0f, 0.0f}, a.rec->pending_turn, 1e-6f));
    EXPECT_TRUE(vec_bits(a.obj->rotation, a.rec->mount_angles));
    EXPECT_TRUE(vec_bits(Vec4{}, *rate(a)));
  }
}

TEST_F(NpcFlightTest, TheMatrixTurnRunsOnlyForANonZeroRate) {
  // The fake writes only y, so a 1.0 there shows that the result came from this routine.
  auto& euler = m.fake(Ai_EulerOfRotatedMatrix, [](Game, Vec4P out, Vec4P, MtxP) { out->y = 1.0f; });
  Aircraft a = aircraft();
  a.obj->rotation = Vec4{0.25f, 0.5f, 0.75f, 0.0f};
  Npc_AttitudeStep(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(euler.count(), 0u);
  EXPECT_TRUE(vec_bits(Vec4{0.25f, 0.5f, 0.75f, 0.0f}, a.obj->rotation));

  // Less than the roll step of 0.02, so the whole 0.01 becomes the rate and the matrix turn has
  // something to do.
  a.rec->pending_turn.z = 0.01f;
  Npc_AttitudeStep(g(), a.obj, a.rec, a.flight);
  ASSERT_EQ(euler.count(), 1u);
  EXPECT_EQ(euler[0], std::make_tuple(a.obj.at(&CombatUnit::rotation), rate(a), a.pose.at(&UnitPoseBlock::matrix)));
  EXPECT_EQ(a.obj->rotation.y, 1.0f);
  EXPECT_EQ(a.rec->mount_angles.y, 1.0f);
}

TEST_F(NpcFlightTest, SpeedModes) {
  // Speed rises by at most 1 and falls by at most 2 in a step, without passing the target: with
  // cruise at 20, a speed of 25 falls to 23 but 21 stops at 20.
  const struct {
    u8 mode;
    f32 speed, want;
  } cases[] = {
      {NPC_SPEED_CRUISE, 25.0f, 23.0f},
      {NPC_SPEED_CRUISE, 21.0f, 20.0f},
      {NPC_SPEED_CRUISE, 15.0f, 16.0f},
      {NPC_SPEED_CRUISE, 19.5f, 20.0f},
      {NPC_SPEED_MAX, 29.5f, 30.0f},
      {NPC_SPEED_MIN, 12.0f, 10.0f},
      {NPC_SPEED_HOLD, 25.0f, 25.0f},    // a held speed stays
      {NPC_SPEED_HOLD, 35.0f, 30.0f},    // above the maximum: lowered to it
      {NPC_SPEED_HOLD, 5.0f, 5.0f},      // below the minimum: kept
      {NPC_SPEED_OFFSET, 20.0f, 21.0f},  // target 8 / 4 + 20
      {7, 15.0f, 16.0f},                 // above 5: cruise
  };
  for (const auto& c : cases) {
    Aircraft a = aircraft();
    a.flight->speed_mode = c.mode;
    a.flight->speed_offset = 8.0f;
    a.rec->speed = c.speed;
    a.obj->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    // A mark in the current matrix, so the comparison with the previous one cannot pass on two
    // untouched matrices.
    a.pose->matrix.m[3][0] = 9.0f;
    Npc_SpeedStep(g(), a.obj, a.rec, a.flight);
    EXPECT_EQ(a.rec->speed, c.want) << int(c.mode) << " " << c.speed;
    EXPECT_TRUE(vec_near(Vec4{0.0f, 0.0f, -c.want, 0.0f}, a.obj->velocity, 1e-5f));
    EXPECT_EQ(std::memcmp(&a.pose->matrix, &*a.pose.at<Mtx>(kNpcPosePrevMatrix), sizeof(Mtx)), 0);
  }
}

TEST_F(NpcFlightTest, TheStopBlockReturnsBeforeTheVelocityAndTheCopies) {
  Aircraft a = aircraft();
  a.flight->speed_mode = NPC_SPEED_STOP;
  a.obj->velocity = Vec4{1.0f, 2.0f, 3.0f, 0.0f};
  // This rotation and the marked matrix would show up in the mount angles and the previous matrix
  // if the step went on.
  a.obj->rotation = Vec4{0.5f, 0.5f, 0.5f, 0.0f};
  a.pose->matrix.m[0][0] = 4.0f;
  Npc_SpeedStep(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.rec->speed, 0.0f);
  EXPECT_TRUE(vec_bits(Vec4{1.0f, 2.0f, 3.0f, 0.0f}, a.obj->velocity));
  EXPECT_TRUE(vec_bits(Vec4{}, a.rec->mount_angles));
  EXPECT_EQ(a.pose.at<Mtx>(kNpcPosePrevMatrix)->m[0][0], 0.0f);
}

TEST_F(NpcFlightTest, MatchingThePlayerKeepsWithinTheRowsSpeeds) {
  // 50 lies above the row's maximum of 30 and 3 below its minimum of 10. One call still changes
  // the speed by a single step, up 1 or down 2, so 21 and 18 come out rather than the limits.
  for (const auto& [player_speed, want] : {std::pair{50.0f, 21.0f}, std::pair{3.0f, 18.0f}, std::pair{19.0f, 21.0f}}) {
    Aircraft a = aircraft();
    a.rec->action_flags = ACTF_MATCH_PLAYER_SPEED;
    g_PlayerAircraft->airspeed = player_speed;
    Npc_SpeedStep(g(), a.obj, a.rec, a.flight);
    EXPECT_EQ(a.rec->speed, want) << player_speed;
  }
}

TEST_F(NpcFlightTest, ASpeedTableWordNamingNoBlockTraps) {
  Aircraft a = aircraft();
  *g_NpcSpeedModeTable[NPC_SPEED_CRUISE] = 0x12345678;
  // The table holds code addresses, and the dispatch traps on a word it does not know.
  // EXPECT_DEATH runs the call in a child process, so the abort does not end the test run.
  EXPECT_DEATH(Npc_SpeedStep(g(), a.obj, a.rec, a.flight), "UNKNOWN INDIRECT TARGET 12345678 from 088e2aa4");
}

}  // namespace
