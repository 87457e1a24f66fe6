// The attitude and flight path: Euler angles from the world matrix with the frame the 60 FPS
// mode reads, the normal and assisted attitude steps, the flow alignment and the bank turn.
#include <cmath>
#include <cstring>

#include "game/player/flight_model.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kFlightAttitudeObject = 0x093a0000;
constexpr u32 kScratch = 0x093a1000;
constexpr f32 kPi = 3.14159265f;

class FlightAttitude : public GameTest {
 protected:
  void SetUp() override {
    *g_ft_delta_60HzTicks = 2.0f;
    *g_FrameRate = 30;
    *g_PlayerTransform = o;
    m.plant(k_ExtractEulerUpper, 1.0f);
    m.plant(k_ExtractEulerLower, -1.0f);
    m.plant(k_RateLimitStep, 30.0f);
    // The math helpers' own constants.
    m.plant(k_RadiansPerQuarter, static_cast<f64>(kPi) / 2);
    m.plant(k_EulerQuarterTurns, 2.0f / kPi);
    m.plant(k_QuatAxisHalfAngle, 0.5f);
    Mtx_Identity(m.game(), g_PlayerMatrix.ptr());
  }
  // The angles' matrix as the game builds it.
  void pose(f32 pitch, f32 yaw, f32 roll) {
    m.poke<Vec4>(kScratch, Vec4{pitch, yaw, roll, 0});
    Mtx_FromPosRot(m.game(), g_PlayerMatrix.ptr(), Vec4P(kScratch), Vec4P(0));
  }
  u32 sp() const { return m.ctx.r[R_SP]; }

  ObjectP o{kFlightAttitudeObject};
  AircraftP b = g_PlayerAircraft.ptr();
  PlRowP r = b.at(&PlayerAircraft::live_row);
};

TEST_F(FlightAttitude, EulerAnglesOfTheWorldMatrix) {
  const Vec4P angles(kScratch + 0x100), copy(kScratch + 0x110);
  for (const Vec4& a : {Vec4{0.3f, 0.5f, 0.2f, 0}, Vec4{-0.4f, -2.0f, -1.0f, 0}, Vec4{0, 0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
    pose(a.x, a.y, a.z);
    *angles = Vec4{9, 9, 9, 7};
    *copy = Vec4{8, 8, 8, 8};
    const u32 entry = sp();
    Aircraft_ExtractEuler(m.game(), angles, copy, g_PlayerMatrix.ptr());
    EXPECT_NEAR(angles->x, a.x, 1e-5);
    EXPECT_NEAR(angles->y, a.y, 1e-5);
    EXPECT_NEAR(angles->z, a.z, 1e-5);
    EXPECT_EQ(angles->w, 7.0f);  // not written, but copied
    EXPECT_EQ(std::memcmp(angles.host(), copy.host(), 16), 0);
    // The working matrix after both products stays where the 60 FPS mode reads it: its first
    // row is (cos z, sin z).
    EXPECT_NEAR(m.peek<f32>(entry - 96), std::cos(a.z), 1e-5);
    EXPECT_NEAR(m.peek<f32>(entry - 92), std::sin(a.z), 1e-5);
  }
  // Arguments beyond the bounds take the bounds.
  m.plant(k_ExtractEulerUpper, 0.5f);
  pose(1.2f, 0, 0);
  Aircraft_ExtractEuler(m.game(), angles, copy, g_PlayerMatrix.ptr());
  EXPECT_FLOAT_EQ(angles->x, std::asin(0.5f));
}

TEST_F(FlightAttitude, StepsRotateTheWorldMatrix) {
  pose(0.2f, 0.4f, 0.1f);
  const Mtx before = *g_PlayerMatrix;
  o->rot2 = Vec4{};
  Aircraft_IntegrateAttitude(m.game(), o, b);
  EXPECT_EQ(std::memcmp(&before, g_PlayerMatrix.ptr().host(), sizeof(Mtx)), 0);
  EXPECT_NEAR(o->rot2.x, 0.2f, 1e-5);  // only the angles refreshed
  EXPECT_NEAR(o->rot2.y, 0.4f, 1e-5);

  Mtx_Identity(m.game(), g_PlayerMatrix.ptr());
  b->pitch_step = 0.25f;
  Aircraft_IntegrateAttitude(m.game(), o, b);
  EXPECT_NEAR(std::fabs(o->rot2.x), 0.25f, 1e-5);
  EXPECT_NEAR(o->rot2.y, 0.0f, 1e-5);
  EXPECT_NEAR(o->rot2.z, 0.0f, 1e-5);
}

TEST_F(FlightAttitude, AssistedStepFoldsOverTheVerticalAndWraps) {
  m.fake(Aircraft_ExtractEuler);  // the angles stand as the test sets them
  for (auto [c, v] : {std::pair{k_AssistedFoldAngle, kPi / 2}, std::pair{k_AssistedHalfTurn, kPi},
                      std::pair{k_AssistedMinusHalfTurn, -kPi}, std::pair{k_AssistedFoldBelow, -kPi / 2},
                      std::pair{k_AssistedFullTurn, 2 * kPi}})
    m.plant(c, v);
  b->pitch_step = 0.2f;
  b->yaw_step = 0.1f;  // rates: times the delta 2
  b->roll_step = 0.05f;
  o->rot2 = Vec4{1.5f, 0.5f, 0.2f, 0};
  Aircraft_IntegrateAttitudeAssisted(m.game(), o, b);
  EXPECT_FLOAT_EQ(o->rot2.x, kPi - 1.7f);
  EXPECT_FLOAT_EQ(o->rot2.y, 0.7f + kPi - 2 * kPi);  // flipped, then wrapped
  EXPECT_FLOAT_EQ(o->rot2.z, 0.3f - kPi);
  // Rolled past the limit: the matrix is built inverted and the steps turn the other way.
  const Mtx flipped = *g_PlayerMatrix;
  pose(kPi - 1.7f, 0.7f - kPi, kPi);
  EXPECT_EQ(std::memcmp(&flipped, g_PlayerMatrix.ptr().host(), sizeof(Mtx)), 0);
  o->rot2 = Vec4{0.1f, 0.5f, 2.0f, 0};
  Aircraft_IntegrateAttitudeAssisted(m.game(), o, b);
  EXPECT_FLOAT_EQ(o->rot2.x, 0.1f - 0.2f);
  EXPECT_FLOAT_EQ(o->rot2.y, 0.5f - 0.2f);
  EXPECT_FLOAT_EQ(o->rot2.z, 2.1f);
}

TEST_F(FlightAttitude, FlowAlignSwingsThePathTowardTheNose) {
  m.plant(k_FlowSmoothing, 0.5f);
  m.plant(k_FlowGroundAhead, -100.0f);
  m.plant(k_FlowSnap, 0.001);
  r->aoa_align_rate = 0.25f;
  r->sideslip_align_rate = 0.25f;
  const MtxP copy(kScratch + 0x200);
  *copy = *g_PlayerMatrix;
  b->airspeed = 10;

  // No body z: nothing moves, and the frame word the 60 FPS mode reads holds 0.
  b->velocity = Vec4{1, 0, 0, 0};
  b->aoa = 0.3f;
  const u32 entry = sp();
  m.poke<f32>(entry - 200, 5.0f);
  Aircraft_FlowAlign(m.game(), b, r, copy);
  EXPECT_EQ(b->aoa, 0.3f);
  EXPECT_EQ(b->velocity.x, 1.0f);
  EXPECT_EQ(m.peek<f32>(entry - 200), 0.0f);

  // Climbing through the nose: the angle of attack smoothed, the path turned by a part of it.
  b->velocity = Vec4{0, 1, -10, 0};
  b->aoa = 0;
  Aircraft_FlowAlign(m.game(), b, r, copy);
  EXPECT_FLOAT_EQ(b->aoa, -0.05f);
  EXPECT_EQ(b->sideslip, 0.0f);
  EXPECT_EQ(m.peek<f32>(entry - 200), -10.0f);
  EXPECT_LT(b->velocity.y, 1.0f);
  EXPECT_GT(b->velocity.y, 0.0f);

  // Below the snap threshold the whole angle goes at once.
  b->velocity = Vec4{0, 0.001f, -10, 0};
  b->aoa = 0;
  Aircraft_FlowAlign(m.game(), b, r, copy);
  EXPECT_EQ(b->aoa, 0.0f);

  // Special flight modes on the ground roll: both angles dropped.
  g_Config->flight_mode = 2;
  b->velocity = Vec4{0.5f, 1, -10, 0};
  Aircraft_FlowAlign(m.game(), b, r, copy);
  EXPECT_EQ(b->aoa, 0.0f);
  EXPECT_EQ(b->sideslip, 0.0f);
}

TEST_F(FlightAttitude, BankTurnAndSink) {
  for (auto [c, v] :
       {std::pair{k_BankTurnMinSpeed, 1.0f}, std::pair{k_BankWrap, 2 * kPi}, std::pair{k_BankOne, 1.0f},
        std::pair{k_BankInvertedScale, -1.0f}, std::pair{k_BankQuadrant, kPi / 2}, std::pair{k_BankPitchBase, 1.0f},
        std::pair{k_BankPitchDivisor, 1.0f}, std::pair{k_BankSink, 3.0f}})
    m.plant(c, v);
  r->bank_turn_rate = 1;
  r->bank_climb_rate = 1;
  r->turn_response = 1;
  r->climb_response = 1;
  b->speed_stall = 2;
  b->speed_settle = 6;
  b->authority = 1;
  b->stall_margin_ramp = 1;

  // At the threshold: no turn, no sink.
  b->airspeed = 1;
  b->sink_step = 5;
  b->velocity = Vec4{0, 0, -1, 0};
  o->rot2.z = 0.5f;
  Aircraft_BankTurn(m.game(), o, b, r);
  EXPECT_EQ(b->sink_step, 0.0f);
  EXPECT_EQ(b->velocity.x, 0.0f);
  EXPECT_EQ(b->velocity.y, 0.0f);

  // On the ground: not turned, but sinking by (1 - 1/2) × 3 / 30.
  b->airspeed = 4;
  b->state_flags = PLS_ON_GROUND;
  Aircraft_BankTurn(m.game(), o, b, r);
  EXPECT_EQ(b->velocity.x, 0.0f);
  EXPECT_FLOAT_EQ(b->sink_step, 0.05f);
  EXPECT_FLOAT_EQ(b->velocity.y, -0.05f);

  // Banked in flight above the settle speed: the path turns, nothing sinks.
  b->state_flags = 0;
  b->airspeed = 8;
  b->velocity = Vec4{0, 0, -8, 0};
  Aircraft_BankTurn(m.game(), o, b, r);
  EXPECT_NE(b->bank_turn_vel, 0.0f);
  EXPECT_NE(b->velocity.x, 0.0f);
  EXPECT_EQ(b->sink_step, 0.0f);
}

}  // namespace
