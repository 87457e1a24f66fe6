// The ground steps of the special flight modes: roll-out to a stop, taxi and the standing
// take-off, the ground pitch and steering.
#include "game/engine/model/model_objects.h"
#include "game/player/flight_model.h"
#include "game/player/player_combat.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kGroundRollObject = 0x093d0000;

class GroundRoll : public GameTest {
 protected:
  void SetUp() override {
    *g_ft_delta_60HzTicks = 2.0f;
    *g_FrameRate = 30;
    *g_PlayerTransform = o;
    b->live_row_ptr = r;
    // The math helpers' own constants.
    m.plant(k_RadiansPerQuarter, 3.14159265358979 / 2);
    m.plant(k_EulerQuarterTurns, 2.0f / 3.14159265f);
    m.plant(k_ExtractEulerUpper, 1.0f);
    m.plant(k_ExtractEulerLower, -1.0f);
    Mtx_Identity(m.game(), g_PlayerMatrix.ptr());
    r->vmax_sea_level = 10;
    r->vmin_sea_level = 4;
    r->vsettle_sea_level = 6;
    r->thrust = 0.5f;
    r->drag_brake = 0.25f;
    r->yaw_rate = 1;
    r->yaw_response = 1;
    r->ground_clearance = 2;
    for (auto [c, v] : {std::pair{k_GroundSteerSpeedCap, 3.0f},   std::pair{k_GroundLevelPitchInput, 0.5f},
                        std::pair{k_GroundLevelRateA, 0.05f},     std::pair{k_GroundLevelRateB, 1.0f},
                        std::pair{k_GroundBankDecay, 0.5f},       std::pair{k_RollOutAuthority, 0.75f},
                        std::pair{k_RollOutBodyKeep, 0.5f},       std::pair{k_RollOutDrag, 1.0f},
                        std::pair{k_RollOutThrottleOffset, 0.5f}, std::pair{k_RollOutThrottleMin, -1.0f},
                        std::pair{k_GroundDragHigh, 1.0f},        std::pair{k_GroundLiftStep, 0.1f},
                        std::pair{k_TaxiAuthority, 1.0f},         std::pair{k_TaxiAssistedPitch, 0.0f},
                        std::pair{k_TaxiBodyKeep, 0.0f},          std::pair{k_TaxiStandingSpeed, 0.5f},
                        std::pair{k_TaxiThrottleAccel, 1.0f},     std::pair{k_ThrottleRampUp, 0.25f},
                        std::pair{k_ThrottleRampDown, 0.25f},     std::pair{k_ThrottleFull, 1.0f},
                        std::pair{k_AfterburnerLevel, 1.0f},      std::pair{k_AfterburnerRampSeconds, 0.1f},
                        std::pair{k_RateLimitStep, 30.0f}})
      m.plant(c, v);
    // On the ground unless a test lifts it off; the flight steps and the end of the step faked.
    m.fake(Aircraft_GroundClamp, [this](Game, ObjectP, AircraftP, PlRowP, f32) { return clamp; });
    m.fake(Aircraft_QueryGroundContact);
    pitch = &m.fake(Aircraft_PitchAxis,
                    [this](Game, ObjectP, AircraftP a, PlRowP) { pitch_inputs.push_back(a->pitch_input); });
    m.fake(Aircraft_IntegrateAttitude);
    m.fake(Aircraft_IntegrateAttitudeAssisted);
    m.fake(Aircraft_MoveStep);
    m.fake(Aircraft_AnimateControls);
    m.fake(Aircraft_UpdateModel);
    m.fake(Aircraft_ReloadRacks);
    m.fake(Obj_GridUpdate);
    b->state_flags = PLS_ON_GROUND;
    o->pos.y = 2;
  }
  s32 roll_out() { return Aircraft_FlightStepAlt(m.game(), o, b, r); }
  s32 taxi() { return Aircraft_TaxiStep(m.game(), o, b, r); }

  ObjectP o{kGroundRollObject};
  AircraftP b = g_PlayerAircraft.ptr();
  PlRowP r = b.at(&PlayerAircraft::live_row);
  s32 clamp = 1;
  std::vector<f32> pitch_inputs;
  FakeCalls<ObjectP, AircraftP, PlRowP>* pitch = nullptr;
};

TEST_F(GroundRoll, ModeThreeTouchdownRollsToAStopAndHolds) {
  g_Config->flight_mode = 3;
  b->airspeed = 5;
  b->velocity = Vec4{0, -1, -5, 0};
  b->throttle_input = 0;  // neutral: d = -0.5, -0.5 × drag 0.5 a frame
  s32 frames = 0;
  while (roll_out() == 1) ++frames;
  EXPECT_EQ(frames, 19);
  EXPECT_EQ(b->airspeed, 0.0f);
  EXPECT_EQ(b->velocity.z, 0.0f);
  EXPECT_EQ(b->authority, 0.75f);
  // The taxi step holds it still until the throttle opens.
  EXPECT_EQ(taxi(), 0);
  EXPECT_EQ(b->airspeed, 0.0f);
  b->throttle_input = 1;
  EXPECT_EQ(taxi(), 0);
  EXPECT_EQ(b->airspeed, 0.5f);
  EXPECT_EQ(b->velocity.z, -0.5f);
  // No ground under it: lifted off, the flight chain takes over.
  clamp = 0;
  EXPECT_EQ(taxi(), 1);
  EXPECT_EQ(b->state_flags & PLS_ON_GROUND, 0u);
}

TEST_F(GroundRoll, ModeFourStandsUntilTheAfterburnerThrowsItToMinimumSpeed) {
  g_Config->flight_mode = 4;
  b->throttle_input = 1;
  // Full throttle in two calls; from the second the blend fills in 0.125 s at 32 frames per
  // second: four calls.
  *g_FrameRate = 32;
  m.plant(k_AfterburnerRampSeconds, 0.125f);
  s32 frames = 0;
  while (b->airspeed == 0.0f && frames < 20) {
    taxi();
    ++frames;
  }
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(b->airspeed, 4.0f);
  EXPECT_EQ(b->velocity.y, 0.0f);
  EXPECT_TRUE(pitch_inputs.empty());  // no pitch axis in mode 4
}

TEST_F(GroundRoll, PushingTheNoseDownDoesNothing) {
  g_Config->flight_mode = 3;
  b->airspeed = 8;
  b->pitch_input = -0.5f;
  roll_out();
  b->pitch_input = -0.5f;
  taxi();
  EXPECT_EQ(pitch_inputs, (std::vector<f32>{0.0f, 0.0f}));
  b->airspeed = 8;
  b->pitch_input = 0.5f;  // up at speed: kept
  taxi();
  EXPECT_EQ(pitch_inputs.back(), 0.5f);
}

TEST_F(GroundRoll, SteeringOnTheGround) {
  b->yaw_input = 1;
  b->airspeed = 8;  // capped at 3 for the steering
  for (u8 mode : {4, 5}) {
    g_Config->flight_mode = mode;
    b->yaw_vel = 0;
    Aircraft_YawApproach(m.game(), b, r);
    EXPECT_EQ(b->yaw_vel, mode == 4 ? 0.0f : 3.0f) << int(mode);
  }
  EXPECT_EQ(b->yaw_step, 6.0f);
  b->airspeed = 0;  // standing: every step and both rates stop
  b->pitch_vel = 1;
  Aircraft_YawApproach(m.game(), b, r);
  EXPECT_EQ(b->yaw_vel, 0.0f);
  EXPECT_EQ(b->pitch_vel, 0.0f);
  EXPECT_EQ(b->yaw_step, 0.0f);
}

}  // namespace
