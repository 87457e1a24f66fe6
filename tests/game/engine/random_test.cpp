// The generator, the routines on it, and the angle wrap.
#include "tests/game/engine/math_fixture.h"

namespace {

using Random = MathTest;

TEST_F(Random, TheGeneratorStartsAtOneAndKeepsItsStateInGuestMemory) {
  // A record never set up behaves as srand(1).
  EXPECT_EQ(Rand_Next(g()), 0x5851F42D);
  libc::srand(g(), 1);
  EXPECT_EQ(Rand_Next(g()), 0x5851F42D);
  // The state is two words, low first: 1 × multiplier + 1.
  EXPECT_EQ(g_RandDefaultRecord->state_lo, 0x4C957F2Eu);
  EXPECT_EQ(g_RandDefaultRecord->state_hi, 0x5851F42Du);
  // srand takes the seed as the low word with a high word of 0; bit 63 never reaches the result.
  libc::srand(g(), 0xFFFFFFFF);
  EXPECT_EQ(g_RandDefaultRecord->state_hi, 0u);
  for (int i = 0; i < 64; ++i) EXPECT_GE(Rand_Next(g()), 0);
  // A mod or save that rewrites the record changes the sequence.
  g_RandDefaultRecord->state_lo = 0;
  g_RandDefaultRecord->state_hi = 0;
  EXPECT_EQ(Rand_Next(g()), 0);
}

TEST_F(Random, RangesFollowTheSignOfTheDividend) {
  struct Case {
    s32 lo, hi, want;
  } const cases[] = {
      {0, 2, 1},  // 0x5851F42D is odd
      {5, 0, 8},  // 0x5851F42D rem −5 = 3
      {0, 1, 0},
      {-10, 10, -10 + static_cast<s32>(0x5851F42D % 20)},
  };
  for (const Case& c : cases) {
    libc::srand(g(), 1);
    EXPECT_EQ(Rand_Range(g(), c.lo, c.hi), c.want) << c.lo << ".." << c.hi;
    EXPECT_NE(Rand_Next(g()), 0x5851F42D);  // the generator advanced
  }
  libc::srand(g(), 1);
  EXPECT_DEATH(Rand_Range(g(), 3, 3), "BREAK at 0883a204, code 00007");
}

TEST_F(Random, FloatsScaleTheGeneratorAndMapIntoTheirRange) {
  libc::srand(g(), 1);
  EXPECT_EQ(Rand_Float(g()), static_cast<f32>(0x5851F42D) / 2147483648.0f);
  auto& next = m.fake(Rand_Next, [](Game) { return s32{0x40000000}; });
  EXPECT_EQ(Rand_Float(g()), 0.5f);
  EXPECT_EQ(Rand_FloatRange(g(), -2.0f, 6.0f), 2.0f);
  EXPECT_EQ(Rand_FloatRange(g(), 6.0f, -2.0f), 2.0f);
  EXPECT_EQ(next.count(), 3u);
}

TEST_F(Random, WrapAngleLandsInTheHalfOpenRange) {
  const f32 two_pi = 2.0f * kPi;
  struct Case {
    f32 a, want;
  } const cases[] = {
      {0, 0},
      {kPi, kPi},             // the upper bound stays
      {-kPi, -kPi + two_pi},  // the lower bound moves up
      {4, 4 - two_pi},
      {-4, -4 + two_pi},
      {20, ((20 - two_pi) - two_pi) - two_pi},
      {kNaN, kNaN},
      // Too large for a step to change it (would never end): returned unchanged.
      {kInf, kInf},
      {-kInf, -kInf},
      {1e30f, 1e30f},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_bits(c.want, Math_WrapAngle(g(), c.a))) << c.a;
}

}  // namespace
