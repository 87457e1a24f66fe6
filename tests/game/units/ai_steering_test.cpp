#include <cmath>

#include "tests/game/units/units_fixture.h"

namespace {

constexpr u32 kStPos = units_mem::kScratch;            // position
constexpr u32 kStTurn = units_mem::kScratch + 0x10;    // pending turn
constexpr u32 kStAngles = units_mem::kScratch + 0x20;  // angle triple
constexpr u32 kStAim = units_mem::kScratch + 0x30;     // offset to the aim point
constexpr u32 kStMatrix = units_mem::kScratch + 0x40;  // world matrix
constexpr u32 kStRow = units_mem::kScratch + 0x100;
constexpr f32 kMarker = 77.0f;  // a component the step must leave alone

class Steering : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    row = Ptr<AircraftParamRow>(kStRow);
    row->pitch_up_limit = 0.0625f;
    row->pitch_down_limit = -0.0625f;
    row->yaw_limit = 0.25f;
    Mtx ident{};
    for (int i = 0; i < 4; ++i) ident.m[i][i] = 1.0f;
    m.poke(kStMatrix, ident);
  }
  // Ai_SteerDirect from position p, angles a, offset d; the pending turn starts at markers.
  void steer_direct(Vec4 p, Vec4 a, Vec4 d) {
    m.poke(kStPos, p);
    m.poke(kStAngles, a);
    m.poke(kStAim, d);
    m.poke(kStTurn, Vec4{kMarker, kMarker, kMarker, kMarker});
    Ai_SteerDirect(g(), Vec4P(kStPos), Vec4P(kStTurn), Vec4P(kStAngles), Vec4P(kStAim), row);
  }
  // Ai_SteerFlight towards d from the identity matrix (so the local offset is d) with roll r.
  s32 steer_flight(Vec4 d, f32 roll = 0.25f) {
    m.poke(kStAngles, Vec4{0.0f, 0.0f, roll, 0.0f});
    m.poke(kStAim, d);
    m.poke(kStTurn, Vec4{kMarker, kMarker, kMarker, kMarker});
    return Ai_SteerFlight(g(), Vec4P(kStTurn), Vec4P(kStAim), Vec4P(kStAngles), MtxP(kStMatrix));
  }
  Vec4 turn() { return m.peek<Vec4>(kStTurn); }
  Vec4 angles() { return m.peek<Vec4>(kStAngles); }
  Vec4 pos() { return m.peek<Vec4>(kStPos); }

  Ptr<AircraftParamRow> row;
};

TEST_F(Steering, DirectWithAZeroOffsetFliesLevel) {
  // atan2(0, −0) is the third diagonal, −π/4: the yaw error is π/4 − 0.5, inside the banks.
  steer_direct({1, 2, 3, 0}, {0.125f, 0.5f, 0.375f, 0}, {0, 0, 0, 0});
  // Level: roll back, pitch to asin(0 / U1) = 0, yaw by at most the row's limit.
  EXPECT_TRUE(vec_bits({-0.125f, kMarker, -0.375f, kMarker}, turn()));
  EXPECT_TRUE(same_bits(0.75f, angles().y));
  EXPECT_TRUE(vec_bits({1, 2, 3, 0}, pos()));  // nothing to nudge towards
}

TEST_F(Steering, DirectYawStepsAndPitchClamps) {
  m.plant(k_AiAtanDiag1, 0.5f);  // the offset (1, y, −1) faces yaw −0.5
  struct Case {
    f32 yaw;  // the unit's; the yaw error is −0.5 − yaw
    f32 dy;   // the offset's height
    f32 new_yaw, pitch_turn;
  } cases[] = {
      {-0.75f, 0.0f, -0.5f, 0.0f},     // error 0.25, the row's limit exactly: applied whole
      {-1.0f, 0.0f, -0.75f, 0.0f},     // error 0.5 (not above the bank bound): +limit
      {0.0f, 0.0f, -0.25f, 0.0f},      // error −0.5: −limit
      {-0.625f, 1.0f, -0.5f, 0.5f},    // steep climb: the pitch clamped to its maximum
      {-0.625f, -1.0f, -0.5f, -0.5f},  // and dive to its minimum
      {-1.5f, 150.0f, -1.25f, 0.5f},   // far above: level flight although the error (1) would bank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    steer_direct({0, 0, 0, 0}, {0, c.yaw, 0, 0}, {1, c.dy, -1, 0});
    EXPECT_TRUE(same_bits(c.new_yaw, angles().y));
    EXPECT_TRUE(same_bits(c.pitch_turn, turn().x));
  }
}

TEST_F(Steering, DirectWrapsTheYawErrorOnceAtStrictBounds) {
  m.plant(k_AiAtanDiag1, 0.5f);
  m.plant(k_SteerWrapHi, 2.0f);
  m.plant(k_SteerWrapPeriod, 4.0f);
  m.plant(k_SteerWrapLo, -2.0f);
  const f32 bank_a = 0.75f - 0.25f, bank_b = -0.75f - 0.25f;  // the roll still to turn, roll 0.25
  struct Case {
    f32 yaw;
    f32 roll_turn;
  } cases[] = {
      {-2.5f, bank_a},     // error 2: at the bound, not wrapped, banks one way
      {-2.5625f, bank_b},  // error 2.0625: wrapped to −1.9375, banks the other way
      {1.5f, bank_b},      // error −2: not wrapped
      {1.5625f, bank_a},   // error −2.0625: wrapped to 1.9375
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    steer_direct({0, 0, 0, 0}, {0, c.yaw, 0.25f, 0}, {1, 0, -1, 0});
    EXPECT_TRUE(same_bits(c.roll_turn, turn().z));
  }
}

TEST_F(Steering, DirectBanksLeavePitchTurnAndStillNudge) {
  // Offset (5, 0.5, −0.2) faces yaw ≈ −1.53; at yaw −2.5 the error ≈ 0.97 banks one way.
  steer_direct({10, 20, 30, 0}, {0.25f, -2.5f, 0.375f, 0}, {5, 0.5f, -0.2f, 0});
  EXPECT_TRUE(same_bits(kMarker, turn().x));
  EXPECT_TRUE(same_bits(0.75f - 0.375f, turn().z));
  EXPECT_TRUE(same_bits(-2.5f + (0.375f / 0.75f) * 0.0625f, angles().y));
  EXPECT_TRUE(same_bits(0.25f + -0.0625f, angles().x));  // above the pitch-down limit: adds it
  // Only x differs from the position by more than U1: only x moves, by exactly U1.
  EXPECT_TRUE(vec_bits({11, 20, 30, 0}, pos()));

  // The other way, with the pitch below both limits: it adds the pitch-up limit.
  steer_direct({10, 20, 30, 0}, {-0.25f, 0.0f, 0.375f, 0}, {5, -3, 0.2f, 0});
  EXPECT_TRUE(same_bits(kMarker, turn().x));
  EXPECT_TRUE(same_bits(-0.75f - 0.375f, turn().z));
  EXPECT_TRUE(same_bits(0.0f - (0.375f / -0.75f) * 0.0625f, angles().y));
  EXPECT_TRUE(same_bits(-0.25f + 0.0625f, angles().x));
  EXPECT_TRUE(vec_bits({11, 19, 30, 0}, pos()));
}

TEST_F(Steering, FlightAimsInsideTheCone) {
  EXPECT_EQ(steer_flight({0.1f, 0.05f, -10, 0}), 0);
  const Vec4 c = turn();
  EXPECT_TRUE(same_bits(-0.25f, c.z));
  EXPECT_TRUE(near(std::atan2(0.05f, 10.0f), c.x, 2e-3f));
  EXPECT_TRUE(near(-std::atan2(0.1f, 10.0f), c.y, 2e-3f));
  EXPECT_TRUE(same_bits(kMarker, c.w));
}

TEST_F(Steering, FlightRollsTheTargetIntoThePitchPlane) {
  struct Case {
    Vec4 d;
    f32 roll_turn;
  } cases[] = {
      {{1, -4, -5, 0}, 0.125f},                               // below and ahead, roll > 0: step A
      {{-1, -4, -5, 0}, -0.125f},                             // below and ahead, roll < 0: step B
      {{1, 4, -5, 0}, -0.125f},                               // elsewhere the steps swap
      {{-1, 4, -5, 0}, 0.125f},   {{4, -1, -5, 0}, -0.125f},  // below and ahead but too far sideways: elsewhere
      {{5, 1, 10, 0}, -0.125f},                               // behind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d.x << " " << c.d.y << " " << c.d.z);
    EXPECT_EQ(steer_flight(c.d), 0);
    EXPECT_TRUE(vec_bits({kMarker, 0.0f, c.roll_turn, kMarker}, turn()));
  }
}

TEST_F(Steering, FlightPitchesOnceTheTargetIsAboveOrBelow) {
  // Straight above and behind: no roll needed (−0), pitch up by a step.
  EXPECT_EQ(steer_flight({0, 5, 10, 0}), 0);
  EXPECT_TRUE(vec_bits({0.125f, 0.0f, -0.0f, kMarker}, turn()));
  // Straight below and behind: half a roll to go, no pitch yet.
  EXPECT_EQ(steer_flight({0, -5, 10, 0}), 0);
  EXPECT_TRUE(vec_bits({kMarker, 0.0f, -0.125f, kMarker}, turn()));

  // Pitching straight through: a target close above or below the nose but outside a cone
  // narrower than the tolerance. The pitch turn is the half turn; the roll 0 (below ahead) or
  // −0 (elsewhere); the result 1.
  m.plant(k_SteerAimCone, 0.125f);
  m.plant(k_SteerTolerance, 0.375);
  EXPECT_EQ(steer_flight({0, -1, -5, 0}), 1);
  EXPECT_TRUE(vec_bits({-kPi, 0.0f, 0.0f, kMarker}, turn()));
  EXPECT_EQ(steer_flight({0, 1, -5, 0}), 1);
  EXPECT_TRUE(vec_bits({kPi, 0.0f, -0.0f, kMarker}, turn()));
}

}  // namespace
