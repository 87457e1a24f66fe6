// Closest points on ellipses and ellipsoids.
#include <cmath>
#include <cstring>

#include "game/gfx/draw/ellipse.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Runs the closest-point functions inside a simulated game machine and compares their results with
// points worked by hand, with dense samplings of the curve or surface, and with a faked inner
// solver. The fixture plants the constants in game memory and then fills the output words with a
// marker. The helper calls pass those same output words, so a test has to read the point and
// status before its next call overwrites them. The registration test uses a machine of its own and
// looks only at names, addresses and sizes.
constexpr f32 kFail = -1.0f;

class Ellipse : public GameTest {
 protected:
  void SetUp() override {
    for (auto c : {k_Ell2One, k_Ell3One, k_Ell2OnAxisOne, k_Ell3SignPositive}) m.plant(c, 1.0f);
    m.plant(k_Ell3SignNegative, -1.0f);
    m.plant(k_Ell3Half, 0.5f);
    for (auto c : {k_Ell2RangeLimit, k_Ell3RangeLimit}) m.plant(c, 1000.0f);
    for (auto c : {k_Ell2Epsilon, k_Ell3Epsilon}) m.plant(c, 1e-6f);
    for (auto c : {k_Ell2FailDistance, k_Ell3FailDistance, k_Ell3SubFailDistance}) m.plant(c, kFail);
    for (auto c : {k_Ell2NearZeroHi, k_Ell3NearZeroHi}) m.plant(c, 1e-5f);
    for (auto c : {k_Ell2NearZeroLo, k_Ell3NearZeroLo}) m.plant(c, -1e-5f);
    // 1e-10 is the square of the 1e-5 bounds planted above, so the plain and the squared threshold
    // describe the same distance from zero. Change them together.
    for (auto c : {k_Ell2ZeroSquared, k_Ell3ZeroSquared}) m.plant(c, 1e-10f);
    // Marks x, y, z and the status word, so an output that a call leaves alone still reads 99
    // afterwards. The status is an integer and gets the bit pattern of 99.0f.
    for (u32 i = 0; i < 4; ++i) m.poke<f32>(kOut + 4 * i, 99.0f);
  }
  static constexpr u32 kOut = 0x08A10000;
  F32P x{kOut}, y{kOut + 4}, z{kOut + 8};
  Ptr<s32> status{kOut + 12};

  f32 closest2(f32 px, f32 py, f32 a, f32 b) { return Ellipse_ClosestPoint(m.game(), x, y, status, px, py, a, b); }
  f32 closest3(f32 px, f32 py, f32 pz, f32 a, f32 b, f32 c) {
    return Ellipsoid_ClosestPoint(m.game(), x, y, z, status, px, py, pz, a, b, c);
  }
};

// The circle row scales (3, 4), at distance 5, by 2/5 to (1.2, 1.6), leaving 5 − 2 = 3. On the
// major axis the end (2, 0) is nearest only beyond a − b²/a = 1.5. Inside that, x = a²·px / (a² −
// b²) = 4/3 and y = √(1 − (4/3)²/4) = √5/3, at distance √(1/9 + 5/9) = √(2/3). There −y is equally
// near, and the table expects the positive one.
TEST_F(Ellipse, SpecialPositionsAndTheGeneralCase) {
  struct Case {
    f32 px, py, a, b;
    f32 x, y, distance;
    s32 status;
  } cases[] = {
      {3, 4, 2, 2, 1.2f, 1.6f, 3, kEllipseFound},                                        // circle
      {0, -3, 2, 2, 0, -2, 1, kEllipseFound},                                            // circle, on the y axis
      {0, 3, 2, 1, 0, 1, 2, kEllipseFound},                                              // on the minor axis
      {0, 0, 2, 1, 0, 1, 1, kEllipseOnAxis},                                             // the centre
      {3, 0, 2, 1, 2, 0, 1, kEllipseFound},                                              // major axis, outside 1.5
      {1, 0, 2, 1, 4.0f / 3, std::sqrt(5.0f) / 3, std::sqrt(2.0f / 3), kEllipseOnAxis},  // major axis, inside
      {-1, 0, 2, 1, -4.0f / 3, std::sqrt(5.0f) / 3, std::sqrt(2.0f / 3), kEllipseOnAxis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py << " on " << c.a << "x" << c.b);
    EXPECT_NEAR(closest2(c.px, c.py, c.a, c.b), c.distance, 1e-5f);
    EXPECT_NEAR(*x, c.x, 1e-5f);
    EXPECT_NEAR(*y, c.y, 1e-5f);
    EXPECT_EQ(*status, c.status);
  }
}

TEST_F(Ellipse, NewtonResultIsOnTheCurveAndMirroredBack) {
  // a < b is solved with the axes exchanged; the point's quadrant comes back.
  const f32 d = closest2(-0.5f, -3.0f, 1.0f, 2.0f);
  EXPECT_EQ(*status, kEllipseFound);
  EXPECT_LT(*x, 0.0f);
  EXPECT_LT(*y, 0.0f);
  // The ellipse equation with a = 1 and b = 2, hence the division by 4. It would fail if the
  // exchanged axes were not exchanged back in the outputs.
  EXPECT_NEAR((*x) * (*x) + (*y) * (*y) / 4, 1.0f, 1e-4f);
  // No sampled point of the ellipse is closer.
  f32 best = 1e9f;
  for (int i = 0; i < 100000; ++i) {
    const double t = i * 2 * M_PI / 100000;
    // Distance from (−0.5, −3) to the sample (cos t, 2 sin t); subtracting the negative
    // coordinates gives the + 0.5 and + 3.
    best = std::fmin(best, static_cast<f32>(std::hypot(std::cos(t) + 0.5, 2 * std::sin(t) + 3)));
  }
  EXPECT_NEAR(d, best, 1e-4f);
  // Ties the returned distance to the returned point: each could look right alone and still belong
  // to different points.
  EXPECT_NEAR(d, std::hypot(*x + 0.5f, *y + 3.0f), 1e-5f);
}

// The point (3, 1) lies off both axes and the semi-axes differ, so no special position answers
// before the iteration is reached.
TEST_F(Ellipse, NonConvergenceLeavesTheOutputsAndReportsTheFailure) {
  m.plant(k_Ell2Epsilon, -1.0f);  // nothing ever converges
  // Two different values, so that an exchange of x and y would show as well as an overwrite.
  m.poke<f32>(kOut, 7.0f);
  m.poke<f32>(kOut + 4, 8.0f);
  EXPECT_EQ(closest2(3.0f, 1.0f, 2.0f, 1.0f), kFail);
  EXPECT_EQ(*status, kEllipseNoConvergence);
  EXPECT_EQ(*x, 7.0f);
  EXPECT_EQ(*y, 8.0f);
  // Called directly, the solver stores its own −1 in the status word; through the wrapper above,
  // the same failure was reported as kEllipseNoConvergence.
  EXPECT_EQ(Ellipse_SolveClosest(m.game(), x, y, status, 3.0f, 1.0f, 2.0f, 1.0f), kFail);
  EXPECT_EQ(*status, -1);  // the solver's iteration count
}

// From the centre all surface points are equally near, so the radius is returned and no point is
// written. The second call, off the centre, scales (0, 3, 4) by 2/5.
TEST_F(Ellipse, SphereCentreTouchesNothing) {
  EXPECT_EQ(closest3(0, 0, 0, 1, 1, 1), 1.0f);
  EXPECT_EQ(*status, kEllipseEveryPoint);
  EXPECT_EQ(*x, 99.0f);
  EXPECT_EQ(*z, 99.0f);
  EXPECT_NEAR(closest3(0, 3, 4, 2, 2, 2), 3.0f, 1e-6f);
  EXPECT_NEAR(*y, 1.2f, 1e-6f);
  EXPECT_NEAR(*z, 1.6f, 1e-6f);
}

// With the solver faked, only the wrapper's sorting and reflecting is under test. The semi-axes
// (1, 3, 2) sort to y, z, x, so (0.5, −4, 1) must arrive as (4, 1, 0.5). The fake's 10, 20, 30
// then belong to y, z, x, and y gets its sign back: (30, −10, 20).
TEST_F(Ellipse, EllipsoidAxesAreSortedAndTheOutputsReturnToTheirAxes) {
  auto& solve =
      m.fake(Ellipsoid_SolveClosest, [](Game, F32P ox, F32P oy, F32P oz, Ptr<s32> n, f32, f32, f32, f32, f32, f32) {
        *ox = 10.0f;
        *oy = 20.0f;
        *oz = 30.0f;
        *n = 3;
        return 5.0f;
      });
  EXPECT_EQ(closest3(0.5f, -4.0f, 1.0f, 1.0f, 3.0f, 2.0f), 5.0f);
  // Exactly one call has to be recorded before its arguments are read. Entries 0 to 3 are the
  // output pointers, 4 to 6 the point and 7 to 9 the semi-axes.
  ASSERT_EQ(solve.count(), 1u);
  // Semi-axes 3, 2, 1 with their coordinates, the negative one reflected.
  EXPECT_EQ(std::get<4>(solve[0]), 4.0f);
  EXPECT_EQ(std::get<5>(solve[0]), 1.0f);
  EXPECT_EQ(std::get<6>(solve[0]), 0.5f);
  EXPECT_EQ(std::get<7>(solve[0]), 3.0f);
  EXPECT_EQ(std::get<8>(solve[0]), 2.0f);
  EXPECT_EQ(std::get<9>(solve[0]), 1.0f);
  EXPECT_EQ(*x, 30.0f);
  EXPECT_EQ(*y, -10.0f);
  EXPECT_EQ(*z, 20.0f);
  EXPECT_EQ(*status, kEllipseFound);
}

TEST_F(Ellipse, EllipsoidResultsLieOnTheSurfaceAndAreNearest) {
  struct Case {
    f32 px, py, pz;
  } cases[] = {{0.5f, 4.0f, 1.0f}, {0.0f, 4.0f, 1.0f}, {2.0f, 1.0f, 0.0f}, {0.2f, 0.3f, 0.0f}};
  const f32 a = 1, b = 3, c = 2;
  for (const Case& p : cases) {
    SCOPED_TRACE(testing::Message() << p.px << "," << p.py << "," << p.pz);
    const f32 d = closest3(p.px, p.py, p.pz, a, b, c);
    EXPECT_EQ(*status == kEllipseFound || *status == kEllipseOnAxis, true) << *status;
    EXPECT_NEAR((*x) * (*x) / (a * a) + (*y) * (*y) / (b * b) + (*z) * (*z) / (c * c), 1.0f, 1e-3f);
    EXPECT_NEAR(d, std::sqrt((*x - p.px) * (*x - p.px) + (*y - p.py) * (*y - p.py) + (*z - p.pz) * (*z - p.pz)), 1e-4f);
    // The smallest distance over a grid of the surface, with z as the polar axis. A grid can only
    // overestimate the true minimum, so the check below is one-sided: the result may be smaller
    // than the best sample, but not larger by more than the tolerance.
    f32 best = 1e9f;
    for (int i = 0; i <= 400; ++i)
      for (int j = 0; j < 400; ++j) {
        const double th = i * M_PI / 400, ph = j * 2 * M_PI / 400;
        const double sx = a * std::sin(th) * std::cos(ph), sy = b * std::sin(th) * std::sin(ph), sz = c * std::cos(th);
        best = std::fmin(best, static_cast<f32>(std::sqrt((sx - p.px) * (sx - p.px) + (sy - p.py) * (sy - p.py) +
                                                          (sz - p.pz) * (sz - p.pz))));
      }
    EXPECT_LE(d, best + 1e-3f);
  }
}

TEST(EllipseRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  const FunctionAt k_functions[] = {
      {0x089f2b34, "Ellipse_SolveClosest"},
      {0x089f2f80, "Ellipse_ClosestPoint"},
      {0x089f3578, "Ellipsoid_SolveClosest"},
      {0x089f3b08, "Ellipsoid_ClosestPoint"},
  };
  expect_functions_at(k_functions);
  expect_data_at({
      {0x08a4c588, "k_Ell2One", 4},          {0x08a4c58c, "k_Ell2RangeLimit", 4},
      {0x08a4c590, "k_Ell2Epsilon", 4},      {0x08a4c594, "k_Ell2FailDistance", 4},
      {0x08a4c598, "k_Ell2NearZeroHi", 4},   {0x08a4c59c, "k_Ell2NearZeroLo", 4},
      {0x08a4c5a0, "k_Ell2ZeroSquared", 4},  {0x08a4c5a4, "k_Ell2OnAxisOne", 4},
      {0x08a4c5a8, "k_Ell3One", 4},          {0x08a4c5ac, "k_Ell3RangeLimit", 4},
      {0x08a4c5b0, "k_Ell3Epsilon", 4},      {0x08a4c5b4, "k_Ell3FailDistance", 4},
      {0x08a4c5b8, "k_Ell3NearZeroHi", 4},   {0x08a4c5bc, "k_Ell3NearZeroLo", 4},
      {0x08a4c5c0, "k_Ell3ZeroSquared", 4},  {0x08a4c5c4, "k_Ell3SubFailDistance", 4},
      {0x08a4c5c8, "k_Ell3Half", 4},         {0x08a4c5cc, "k_Ell3SignPositive", 4},
      {0x08a4c5d0, "k_Ell3SignNegative", 4},
  });
}

}  // namespace
