// The speed model: the throttle ramp and its blends, the envelope at the altitude, the control
// authority and the frame's airspeed.
#include <cmath>

#include "game/player/flight_model.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kFlightSpeedObject = 0x09380000;

class FlightSpeed : public GameTest {
 protected:
  void SetUp() override {
    *g_ft_delta_60HzTicks = 2.0f;
    *g_FrameRate = 30;
    *g_PlayerTransform = o;
    b->live_row_ptr = r;
    r->alt_best_speed = 1000;
    r->alt_ceiling = 3000;
    r->vmax_at_best_alt = 12;
    r->vmax_at_ceiling = 6;
    r->vmax_sea_level = 10;
    r->vmin_sea_level = 2;
    r->vsettle_sea_level = 5;
    r->alt_speed_ref = 2000;
    r->v_at_alt_ref = 4;
    r->thrust = 2;
    r->drag_brake = 1;
    r->authority_margin = 1;
    r->authority_ramp = 2;
    r->slow_authority_bonus = 1;
    r->pitch_rate = 0.1f;
    for (auto [c, v] : {std::pair{k_ThrottleRampUp, 0.25f},
                        std::pair{k_ThrottleRampDown, 0.25f},
                        std::pair{k_ThrottleFull, 1.0f},
                        std::pair{k_AfterburnerLevel, 1.0f},
                        std::pair{k_AfterburnerRampSeconds, 0.5f},
                        std::pair{k_EnvelopeFixedTopSpeed, 20.0f},
                        std::pair{k_AuthorityOne, 1.0f},
                        std::pair{k_AuthorityGroundScale, -100.0f},
                        std::pair{k_SpeedH, 0.5f},
                        std::pair{k_SpeedOne, 1.0f},
                        std::pair{k_BrakeBucket1, 1.0f},
                        std::pair{k_ThrustBucket1, 0.5f},
                        std::pair{k_BrakeBucket2, 1.0f},
                        std::pair{k_ThrustBucket2, 0.25f},
                        std::pair{k_BrakeBucket3, 2.0f},
                        std::pair{k_ThrustBucket3, 0.125f},
                        std::pair{k_PitchLoadScale, 3.0f},
                        std::pair{k_ThrustBucketHigh, 0.0625f},
                        std::pair{k_DragScale, 1.0f},
                        std::pair{k_SpeedAltitudeLow, 5000.0f},
                        std::pair{k_SpeedAltitudeHigh, 9000.0f},
                        std::pair{k_SpeedFadeAboveSettle, 0.01f},
                        std::pair{k_SpeedAltitudeFactorHigh, 0.5f},
                        std::pair{k_BrakeAboveSettle, 1.0f},
                        std::pair{k_SpeedFadeBelowSettle, 0.001f},
                        std::pair{k_SpeedBelowSettleBase, 1.0f},
                        std::pair{k_SpeedFast, 100.0f},
                        std::pair{k_GravityA, 0.5f},
                        std::pair{k_GravityB, 0.5f},
                        std::pair{k_GravityC, 2.0f}})
      m.plant(c, v);
  }
  void ramp(f32 target) { Aircraft_ThrottleRamp(m.game(), o, b, target); }
  void integrate() { Player_SpeedIntegrator(m.game(), o, b, r); }

  ObjectP o{kFlightSpeedObject};
  AircraftP b = g_PlayerAircraft.ptr();
  PlRowP r = b.at(&PlayerAircraft::live_row);
};

TEST_F(FlightSpeed, ThrottleMovesTowardTheTargetWithinFull) {
  b->throttle = 0.5f;
  ramp(0.5f);
  EXPECT_EQ(b->throttle, 0.5f);
  ramp(0.6f);  // the step passes the target; the next call turns back
  EXPECT_EQ(b->throttle, 1.0f);
  ramp(0.6f);
  EXPECT_EQ(b->throttle, 0.5f);
  ramp(-3.0f);
  ramp(-3.0f);
  ramp(-3.0f);
  EXPECT_EQ(b->throttle, 0.0f);
}

TEST_F(FlightSpeed, AfterburnerFillsInItsRampTime) {
  // 0.5 s at 8 frames per second: four calls of a quarter.
  *g_FrameRate = 8;
  b->throttle = 1.0f;
  for (f32 expected : {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}) {
    ramp(1.0f);
    EXPECT_EQ(b->afterburner_blend, expected);
    EXPECT_NE(b->state_flags & PLS_AFTERBURNER, 0u);
  }
  ramp(0.0f);  // below the level: off at once, falling at the same rate
  EXPECT_EQ(b->state_flags & PLS_AFTERBURNER, 0u);
  EXPECT_EQ(b->afterburner_blend, 0.75f);
  EXPECT_EQ(b->airbrake_blend, 0.0f);
  ramp(0.0f);  // at or below the airbrake level: the airbrake rises by 1/8 a call
  EXPECT_EQ(b->throttle, 0.0f);
  EXPECT_EQ(b->airbrake_blend, 0.125f);

  // Before the frame timer's first second the rate counts as 30.
  *g_FrameRate = 0;
  b->airbrake_blend = 0.0f;
  ramp(0.0f);
  EXPECT_FLOAT_EQ(b->airbrake_blend, 1.0f / 30.0f);
}

TEST_F(FlightSpeed, EnvelopeAtItsReferenceAltitudes) {
  struct Case {
    f32 y;
    bool fixed;
    f32 max, stall, settle;
  };
  for (const Case& c : {Case{0, false, 10, 2, 5}, Case{1000, false, 12, 3, 4.5f}, Case{2000, false, 9, 4, 4},
                        Case{3000, false, 6, 6, 4}, Case{0, true, 20, 2, 5}, Case{2500, true, 20, 12, 4}}) {
    SCOPED_TRACE(testing::Message() << c.y << (c.fixed ? " fixed" : ""));
    o->pos.y = c.y;
    b->state_flags = c.fixed ? 0x4000000 : 0;
    Aircraft_SpeedEnvelope(m.game(), o, b, r);
    EXPECT_FLOAT_EQ(b->speed_max, c.max);
    EXPECT_FLOAT_EQ(b->speed_stall, c.stall);
    EXPECT_FLOAT_EQ(b->speed_settle, c.settle);
  }
  o->pos.y = -1000;  // nothing is clamped
  EXPECT_FLOAT_EQ(Aircraft_SettleSpeed(m.game(), o, r), 5.5f);
}

TEST_F(FlightSpeed, AuthorityFollowsTheStallMargin) {
  b->speed_stall = 4;
  b->speed_settle = 8;
  o->pos.y = 1000;  // far above the ground: no ground term
  b->airspeed = 4;  // at the stall speed
  Aircraft_ControlAuthority(m.game(), o, b, r);
  EXPECT_EQ(b->authority, 0.0f);
  EXPECT_EQ(b->authority_boosted, 0.0f);
  EXPECT_EQ(b->stall_margin_ramp, 1.0f);
  EXPECT_NE(b->state_flags & PLS_LOW_AUTHORITY, 0u);
  b->airspeed = 7;  // authority full, stall nearness 1/4 boosts it
  Aircraft_ControlAuthority(m.game(), o, b, r);
  EXPECT_EQ(b->authority, 1.0f);
  EXPECT_EQ(b->authority_boosted, 1.25f);
  EXPECT_EQ(b->state_flags & PLS_LOW_AUTHORITY, 0u);
  o->pos.y = 50;  // close to the ground: the ground nearness wins
  Aircraft_ControlAuthority(m.game(), o, b, r);
  EXPECT_EQ(b->authority_boosted, 1.5f);
}

TEST_F(FlightSpeed, AirspeedOfTheFrame) {
  b->speed_stall = 2;
  b->speed_settle = 5;
  b->speed_max = 10;
  b->stall_margin_ramp = 1;
  o->pos.y = 100;
  // Level at the settle speed, throttle open: only the throttle term, thrust 2 × dt 1.
  b->airspeed = 5;
  b->throttle_input = 1;
  integrate();
  EXPECT_FLOAT_EQ(b->airspeed, 7.0f);
  EXPECT_EQ(b->throttle, 0.5f);  // the ramp ran toward (1 + 1) × 0.5

  // Pitch-load bucket 4 is bucket 0, braking or not.
  for (f32 input : {1.0f, -1.0f}) {
    f32 speeds[2];
    for (s32 k = 0; k < 2; ++k) {
      b->airspeed = 6;
      b->throttle_input = input;
      b->throttle = b->afterburner_blend = b->airbrake_blend = 0;
      b->pitch_step = k == 0 ? 0.0f : 4.0f * 2.0f * r->pitch_rate;  // load 4, × 3 = 12: bucket 4
      integrate();
      speeds[k] = b->airspeed;
    }
    EXPECT_EQ(speeds[0], speeds[1]) << input;
  }

  // Nose straight up: no thrust, no drag, the whole gravity term (0.5 × 0.5 × 4 × dt 1).
  b->pitch_step = 0;
  o->rot2.x = static_cast<f32>(M_PI / 2);
  b->airspeed = 8;
  b->throttle_input = 1;
  integrate();
  EXPECT_NEAR(b->airspeed, 8.0f - 1.0f, 1e-5);
  // Braking slowly uphill: never below 0.
  b->airspeed = 0.5f;
  b->throttle_input = -1;
  integrate();
  EXPECT_EQ(b->airspeed, 0.0f);
}

}  // namespace
