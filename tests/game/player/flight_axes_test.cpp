// The control axes: the rate limiter, the pitch axis with its band, sectors and coupling, the
// yaw and roll axes, the assisted type's turn and bank, and the auto-level.
#include <cmath>

#include "game/player/flight_model.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kFlightAxesObject = 0x09390000;

class FlightAxes : public GameTest {
 protected:
  void SetUp() override {
    *g_ft_delta_60HzTicks = 2.0f;
    *g_FrameRate = 30;
    m.plant(k_RateLimitStep, 30.0f);
    r->pitch_rate = 2;
    r->pitch_response = 3;
    r->pitch_damping = 0.5f;
    r->pitch_down_scale = 0.5f;
    r->aoa_pitch_coupling = 4;
    r->yaw_rate = 5;
    r->yaw_response = 6;
    r->yaw_damping = 0.25f;
    r->sideslip_yaw_coupling = 2;
    r->roll_rate = 7;
    r->roll_response = 8;
    r->roll_damping = 0.125f;
    for (auto [c, v] :
         {std::pair{k_PitchBandOffset, 10.0f}, std::pair{k_PitchOne, 1.0f}, std::pair{k_PitchRollScale, 1.0f},
          std::pair{k_PitchRollInverted, 2.0f}, std::pair{k_PitchFoldAngle, 3.0f}, std::pair{k_PitchWrapAngle, 8.0f},
          std::pair{k_PitchSectorWidth, 1.0f}, std::pair{k_YawInputScaleA, 1.0f}, std::pair{k_YawInputScaleB, 1.0f},
          std::pair{k_YawOne, 1.0f}})
      m.plant(c, v);
    m.plant(k_PitchOutOfBand, 5.0);
    for (s32 i = 0; i < 8; ++i) m.poke<f32>(g_PitchSectorsPulling[i].addr(), static_cast<f32>(i + 1));
    for (s32 i = 0; i < 9; ++i) m.poke<f32>(g_PitchSectorsPushing.addr + 4 * i, static_cast<f32>(10 * (i + 1)));
    b->authority_boosted = 1;
  }
  // The rate limiter answers its target; its calls are kept.
  FakeCalls<f32, f32, f32, f32, s32>& pass_through() {
    return m.fake(Anim_RateLimit, [](Game, f32 target, f32, f32, f32, s32) { return target; });
  }
  f32 limit(f32 target, f32 current, f32 response, f32 damping, s32 mode) {
    return Anim_RateLimit(m.game(), target, current, response, damping, mode);
  }

  ObjectP o{kFlightAxesObject};
  AircraftP b = g_PlayerAircraft.ptr();
  PlRowP r = b.at(&PlayerAircraft::live_row);
};

TEST_F(FlightAxes, RateLimiterSteps) {
  struct Case {
    f32 target, current, response, damping;
    s32 mode;
    f32 result;
  };
  for (const Case& c : {
           Case{0, 2, 4, 0.25f, 0, 1.5f},     // no target: decays by (1 - damping)
           Case{1, 3, 4, 0.25f, 0, 2.5f},     // above the target: only the excess is shed
           Case{2, -1, 4, 0.5f, 0, -0.25f},   // approach, then the negative rest shed
           Case{2, 0, 4, 0.0f, 0, 0.5f},      // one step of target / response
           Case{2, 0, 4, 0.0f, 1, 0.125f},    // mode 1 divides once more
           Case{-2, 1, 4, 0.5f, 0, 0.25f},    // mirrored: approach, the positive rest shed
           Case{-1, -3, 4, 0.25f, 0, -2.5f},  // below a negative target: the excess shed
       }) {
    SCOPED_TRACE(testing::Message() << c.target << " " << c.current << " mode " << c.mode);
    EXPECT_FLOAT_EQ(limit(c.target, c.current, c.response, c.damping, c.mode), c.result);
  }
  *g_FrameRate = 60;  // half the step at twice the frame rate
  EXPECT_FLOAT_EQ(limit(2, 0, 4, 0, 0), 0.25f);
  *g_FrameRate = 0;  // before the first whole second: as 30
  EXPECT_FLOAT_EQ(limit(2, 0, 4, 0, 0), 0.5f);
}

TEST_F(FlightAxes, PitchOutOfBandFliesOnTheYawTriple) {
  auto& calls = pass_through();
  b->pitch_input = 10.5f;  // 0.5 with the offset
  b->aoa = 0.5f;
  Aircraft_PitchAxis(m.game(), o, b, r);
  EXPECT_EQ(b->pitch_input, 0.5f);
  ASSERT_EQ(calls.count(), 1u);
  // yaw rate 5 × 0.5 × (1 - 0.5): no sector factor, no coupling
  EXPECT_EQ(calls[0], std::make_tuple(1.25f, 0.0f, 6.0f, 0.25f, 0));
  // the step still loses the coupling: (1.25 - 4 × 0.5) × 2
  EXPECT_EQ(b->pitch_step, -1.5f);
  b->pitch_input = -10.5f;
  Aircraft_PitchAxis(m.game(), o, b, r);
  EXPECT_EQ(b->pitch_input, -0.5f);
}

TEST_F(FlightAxes, PitchSectorsAndCoupling) {
  auto& calls = pass_through();
  struct Case {
    f32 input, pitch, roll;
    f32 target;
  };
  for (const Case& c : {
           Case{0.5f, -3.0f, 0.0f, 1.0f * (6 + 1)},   // angle 5: sector 5 of the pulling table
           Case{0.5f, 2.5f, 0.0f, 1.0f * (3 + 1)},    // sector 2
           Case{0.5f, 0.0f, 0.0f, 1.0f * (10 + 1)},   // angle 8: the word after the table
           Case{0.5f, 30.0f, 0.0f, 1.0f * (10 + 1)},  // far past: held at that word
           Case{0.5f, -20.0f, 0.0f, 1.0f * (1 + 1)},  // below the table: sector 0
           Case{0.5f, 2.5f, 2.5f, 1.0f * (std::fabs(std::cos(2.5f)) * 1 + 1)},  // inverted: angle 0.5
           Case{-0.5f, -3.0f, 0.0f, -1.0f * (60 + 1) * 0.5f},                   // pushing: the down scale
       }) {
    SCOPED_TRACE(testing::Message() << c.input << " at " << c.pitch << ", roll " << c.roll);
    calls.calls.clear();
    b->pitch_input = c.input;
    b->aoa = 0;
    o->rot2.x = c.pitch;
    o->rot2.z = c.roll;
    Aircraft_PitchAxis(m.game(), o, b, r);
    ASSERT_EQ(calls.count(), 1u);
    EXPECT_FLOAT_EQ(std::get<0>(calls[0]), c.target);
    EXPECT_EQ(std::get<2>(calls[0]), 3.0f);
  }
}

TEST_F(FlightAxes, ZeroPitchInputStillTakesTheCouplingOff) {
  auto& calls = pass_through();
  b->pitch_input = 0;
  b->aoa = 0.25f;
  Aircraft_PitchAxis(m.game(), o, b, r);
  EXPECT_EQ(std::get<0>(calls[0]), 0.0f);
  EXPECT_EQ(b->pitch_step, -2.0f);  // (0 - 4 × 0.25) × 2
  b->state_flags = PLS_ON_GROUND;
  Aircraft_PitchAxis(m.game(), o, b, r);
  EXPECT_EQ(b->pitch_step, 0.0f);
}

TEST_F(FlightAxes, YawAndRollSteps) {
  auto& calls = pass_through();
  b->roll_input = 0.5f;
  Aircraft_RollAxis(m.game(), o, b, r);
  EXPECT_EQ(b->roll_vel, 3.5f);
  EXPECT_EQ(b->roll_step, -7.0f);  // opposite to the rate

  b->yaw_input = 0.5f;
  b->sideslip = 0.25f;
  Aircraft_YawAxis(m.game(), o, b, r);
  const f32 s = std::sin(0.5f);
  const f32 t = 0.75f * s * 5 + s * 2 * 0.25f;
  EXPECT_FLOAT_EQ(std::get<0>(calls[1]), t);
  EXPECT_FLOAT_EQ(b->yaw_step, (t - 0.5f) * 2);
}

TEST_F(FlightAxes, AssistedAxesLeaveRates) {
  auto& calls = pass_through();
  for (auto [c, v] :
       {std::pair{k_AssistedYawScale, 0.5f}, std::pair{k_AssistedBankScale, 2.0f}, std::pair{k_AssistedRollLimit, 1.5f},
        std::pair{k_AssistedInputScale, 1.0f}, std::pair{k_AssistedBankOffset, 3.0f},
        std::pair{k_AssistedBankWrap, 6.0f}, std::pair{k_AssistedRollMin, -1.0f}, std::pair{k_AssistedRollMax, 1.0f}})
    m.plant(c, v);
  b->roll_input = -0.5f;  // bank command 1
  o->rot2.z = 0.5f;
  Aircraft_AssistedAxes(m.game(), o, b, r);
  EXPECT_EQ(b->yaw_step, 0.5f);                    // 0.5 × 2 × 0.5, no delta
  EXPECT_EQ(b->roll_step, (1.0f - 0.5f) / 2 * 7);  // (bank - roll) / K2 × cos 0 × roll rate
  EXPECT_EQ(std::get<2>(calls[0]), 3.0f);          // the yaw on the pitch triple

  o->rot2.z = 2.0f;        // past the roll limit: the command mirrored, clamped to the maximum
  b->pitch_input = 0.75f;  // (0.75 - 0.5) × 1: n 0, no offset
  Aircraft_AssistedAxes(m.game(), o, b, r);
  EXPECT_EQ(b->roll_step, -1.0f * 7);  // (-1 - 2) / 2 = -1.5: the minimum
}

TEST_F(FlightAxes, AutoLevelInputs) {
  m.fake(Aircraft_ExtractEuler);
  for (auto [c, v] :
       {std::pair{k_LevelInputDivisor, 0.5f}, std::pair{k_LevelInputMin, -1.0f}, std::pair{k_LevelInputMax, 1.0f}})
    m.plant(c, v);
  m.plant(k_LevelAngleScale, 1.0);
  m.plant(k_LevelRollBand, 0.1);
  *g_PlayerTransform = o;
  struct Case {
    f32 pitch, roll;
    f32 pitch_input, roll_input;
  };
  for (const Case& c :
       {Case{0.2f, 0.0f, -0.2f, 0.0f},                               // level roll: pitch input -0.2 / 0.5 / 2
        Case{-0.9f, 0.05f, 0.9f, 0.1f},                              // in the band
        Case{0.0f, 0.0f, 0.0f, 0.0f}, Case{0.2f, 0.3f, 7.0f, 0.6f},  // outside the band: pitch input untouched
        Case{0.2f, -0.9f, 7.0f, -1.0f}}) {                           // clamped
    SCOPED_TRACE(testing::Message() << c.pitch << ", " << c.roll);
    b->pitch_input = 7.0f;
    b->roll_input = 7.0f;
    o->rot2 = Vec4{c.pitch, 0, c.roll, 0};
    Aircraft_LevelAttitude(m.game(), o, b);
    EXPECT_FLOAT_EQ(b->pitch_input, c.pitch_input);
    EXPECT_FLOAT_EQ(b->roll_input, c.roll_input);
  }
  // The world matrix is rebuilt from the angles.
  const MtxP expected(kFlightAxesObject + 0x400);
  Mtx_FromPosRot(m.game(), expected, o.at(&GameObject::rot2), Vec4P(0));
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(g_PlayerMatrix->m[i][i], expected->m[i][i]);
}

TEST_F(FlightAxes, AutoLevelCorrectsTheAttitudeDirectlyInModeOneLateStages) {
  m.fake(Aircraft_ExtractEuler);
  m.plant(k_LevelGain, 0.5f);
  m.plant(k_LevelStepScale, 1.0f);
  m.plant(k_LevelRollCapUp, 0.1f);
  m.plant(k_LevelRollCapDown, -0.1f);
  m.plant(k_LevelYawDivisor, 2.0f);
  m.plant(k_LevelYawCapUp, 0.05f);
  m.plant(k_LevelYawCapDown, -0.05f);
  m.plant(k_LevelDeadZone, 0.001);
  m.plant(k_LevelRollCapAt, 0.2);
  m.plant(k_LevelPitchCapAt, 0.2);
  m.plant(k_LevelYawCapAt, 0.2);
  m.plant(k_LevelAngleScale, 1.0);
  m.plant(k_LevelRollBand, 0.1);
  g_Config->flight_mode = 1;
  player_work(o)->mode_stage = 5;
  b->roll_input = 7.0f;
  // Roll 1: its step 0.5 capped to 0.1; the pitch waits for a level roll; the yaw's step
  // 0.5 / 2 capped to 0.05.
  o->rot2 = Vec4{0.2f, 1.0f, 1.0f, 0};
  Aircraft_LevelAttitude(m.game(), o, b);
  EXPECT_FLOAT_EQ(o->rot2.z, 0.9f);
  EXPECT_FLOAT_EQ(o->rot2.x, 0.2f);
  EXPECT_FLOAT_EQ(o->rot2.y, 0.95f);
  EXPECT_EQ(b->roll_input, 7.0f);  // the inputs are left alone
  // Nearly level: half of each angle goes.
  o->rot2 = Vec4{0.2f, 0.0f, 0.1f, 0};
  Aircraft_LevelAttitude(m.game(), o, b);
  EXPECT_FLOAT_EQ(o->rot2.z, 0.05f);
  EXPECT_FLOAT_EQ(o->rot2.x, 0.1f);
  EXPECT_EQ(o->rot2.y, 0.0f);
}

}  // namespace
