#include <cmath>
#include <cstring>
#include <limits>

#include "tests/game/units/units_fixture.h"

namespace {

constexpr f32 kInf = std::numeric_limits<f32>::infinity();
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
constexpr u32 kA = units_mem::kScratch;
constexpr u32 kB = units_mem::kScratch + 0x40;
constexpr u32 kC = units_mem::kScratch + 0x80;
constexpr u32 kM = units_mem::kScratch + 0x100;
constexpr u32 kM2 = units_mem::kScratch + 0x140;

class AiMath : public UnitTest {
 protected:
  Vec4P vec(u32 addr, Vec4 v) {
    m.poke(addr, v);
    return Vec4P(addr);
  }
  MtxP mtx(u32 addr, const Mtx& v) {
    m.poke(addr, v);
    return MtxP(addr);
  }
  Vec4 peek_vec(u32 addr) { return m.peek<Vec4>(addr); }
  static Mtx identity() {
    Mtx r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
  }
  // A table whose entry i is i, so that a result shows the index read.
  void numbered_table(f32 scale, s32 entries) {
    m.plant(k_AiAtanScale, scale);
    for (s32 i = 0; i < entries; ++i) m.poke<f32>(g_AiAtanTable[i].addr(), static_cast<f32>(i));
  }
  f32 atan2(f32 a, f32 b) { return Ai_Atan2(g(), a, b); }
  bool holds(u32 addr, const Mtx& want) {
    const Mtx got = m.peek<Mtx>(addr);
    return std::memcmp(&want, &got, sizeof(Mtx)) == 0;
  }
};

TEST_F(AiMath, Atan2QuadrantsAndTheAxes) {
  numbered_table(1000.0f, 1001);
  m.poke<f32>(g_AiAtanTable[0].addr(), 0.5f);
  const f32 q = kPi / 2, h = kPi;
  struct Case {
    f32 a, b, want;
  } cases[] = {
      // |b| < |a|: (|b| / |a|) × scale, from the quarter turn.
      {2.0f, 1.0f, q - 500},
      {2.0f, -1.0f, q + 500},
      {-2.0f, 1.0f, 500 - q},
      {-2.0f, -1.0f, -(q + 500)},
      {3.0f, 0.0f, q - 0.5f},  // the axes read entry 0
      {-3.0f, 0.0f, 0.5f - q},
      {-3.0f, -0.0f, 0.5f - q},  // −0 counts as b >= 0
      // |a| < |b|: (|a| × scale) / |b|, from 0 or the half turn.
      {1.0f, 4.0f, 250},
      {-1.0f, 4.0f, -250},
      {1.0f, -4.0f, h - 250},
      {-1.0f, -4.0f, -(h - 250)},
      {0.0f, -4.0f, h - 0.5f},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_bits(c.want, atan2(c.a, c.b))) << c.a << ", " << c.b;

  // The two branches round differently: 0.3 / 0.6 × 1000 is 500, 0.3 × 1000 / 0.6 is 499.99997.
  EXPECT_TRUE(same_bits(q - 500, atan2(0.6f, 0.3f)));
  EXPECT_TRUE(same_bits(499, atan2(0.3f, 0.6f)));
}

TEST_F(AiMath, Atan2OfEqualMagnitudesNeverReadsTheTable) {
  for (s32 i = 0; i < kAtanScale; ++i) m.poke<f32>(g_AiAtanTable[i].addr(), kNaN);
  struct Case {
    f32 a, b, want;
  } cases[] = {
      {1.0f, 1.0f, kPi / 4},  {1.0f, -1.0f, 3 * kPi / 4}, {-1.0f, 1.0f, -kPi / 4}, {-1.0f, -1.0f, -3 * kPi / 4},
      {0.0f, 0.0f, -kPi / 4}, {-0.0f, 0.0f, -kPi / 4},    {0.0f, -0.0f, -kPi / 4}, {kInf, -kInf, 3 * kPi / 4},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_bits(c.want, atan2(c.a, c.b))) << c.a << ", " << c.b;
}

TEST_F(AiMath, Atan2IndexStaysInsideTheTable) {
  numbered_table(1000.0f, 1000);
  m.poke<f32>(g_AiAtanTable[1000].addr(), kNaN);  // one past the table
  // inf / inf is NaN, and a NaN index would reach far past the table: the last entry is read.
  EXPECT_TRUE(same_bits(999, atan2(3e38f, kInf)));
  EXPECT_TRUE(same_bits(-999, atan2(-3e38f, kInf)));
  // A scale below one entry leaves entry 0.
  m.plant(k_AiAtanScale, 0.5f);
  EXPECT_TRUE(same_bits(0, atan2(1.0f, 2.0f)));
}

TEST_F(AiMath, WrapAngle) {
  const f32 p = 2 * kPi;
  struct Case {
    f32 in, want;
  } cases[] = {
      {0.5f, 0.5f},
      {kPi, kPi},  // the bounds are strict: they stay
      {-kPi, -kPi},
      {kPi + 0.5f, kPi + 0.5f - p},
      {-kPi - 0.5f, -kPi - 0.5f + p},
      {3 * p + 1.0f, ((3 * p + 1.0f) - p - p) - p},  // repeated steps, each rounded
      {-3 * p - 1.0f, ((-3 * p - 1.0f) + p + p) + p},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_bits(c.want, Ai_WrapAngle(g(), c.in))) << c.in;
}

TEST_F(AiMath, WrapAngleEndsOnEveryInput) {
  // Angles a step no longer changes, and a NaN.
  for (f32 a : {kInf, -kInf, 1e30f, -1e30f}) EXPECT_TRUE(same_bits(a, Ai_WrapAngle(g(), a))) << a;
  EXPECT_TRUE(std::isnan(Ai_WrapAngle(g(), kNaN)));
  // A period of 0 or below cannot bring an angle in; an angle inside stays as always.
  for (f32 period : {0.0f, -1.0f}) {
    m.plant(k_AiWrapPeriod, period);
    EXPECT_TRUE(same_bits(5.0f, Ai_WrapAngle(g(), 5.0f)));
    EXPECT_TRUE(same_bits(-5.0f, Ai_WrapAngle(g(), -5.0f)));
    EXPECT_TRUE(same_bits(1.0f, Ai_WrapAngle(g(), 1.0f)));
  }
  // A NaN period ends as the game's loop does: with NaN.
  m.plant(k_AiWrapPeriod, kNaN);
  EXPECT_TRUE(std::isnan(Ai_WrapAngle(g(), 5.0f)));
  // A band [0, 1] narrower than the period 3: 5 goes to 2, below 0 and back to 2.
  m.plant(k_AiWrapHi, 1.0f);
  m.plant(k_AiWrapLo, 0.0f);
  m.plant(k_AiWrapPeriod, 3.0f);
  EXPECT_TRUE(same_bits(2.0f, Ai_WrapAngle(g(), 5.0f)));
  EXPECT_TRUE(same_bits(2.0f, Ai_WrapAngle(g(), -1.0f)));
  EXPECT_TRUE(same_bits(0.5f, Ai_WrapAngle(g(), 0.5f)));
  EXPECT_TRUE(same_bits(0.5f, Ai_WrapAngle(g(), 3.5f)));  // one step lands inside
}

TEST_F(AiMath, RangesAndBoxesAtTheirEdges) {
  Vec4P p = vec(kA, {1, 2, 3, 0});
  // Exactly 5 away (3-4-5 in x and z); w does not count in the length.
  Vec4P q = vec(kB, {4, 2, 7, 100});
  EXPECT_EQ(Ai_IsOutOfRange(g(), p, q, 5.0f), 0);
  EXPECT_EQ(Ai_IsWithinRange(g(), p, q, 5.0f), 1);
  EXPECT_EQ(Ai_IsOutOfRange(g(), p, q, 4.99f), 1);
  EXPECT_EQ(Ai_IsWithinRange(g(), p, q, 4.99f), 0);

  struct Case {
    Vec4 q;
    f32 r;
    s32 outside, within;
  } cases[] = {
      {{2, 3, 4, 0}, 1.5f, 0, 1},    {{2, 3, 4, 0}, 1.0f, 0, 0},   // exactly r on every axis: neither
      {{1, 2, 5, 0}, 2.0f, 0, 0},                                  // exactly r on one axis, the others inside
      {{1, 2, 5.5f, 0}, 2.0f, 1, 0}, {{-1, 2, 3, 0}, 1.5f, 1, 0},  // the absolute value
      {{1, 2, 3, 9}, 0.5f, 0, 1},                                  // w is not an axis
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    vec(kB, c.q);
    EXPECT_EQ(Ai_IsOutsideBox(g(), p, q, c.r), c.outside);
    EXPECT_EQ(Ai_IsWithinBox(g(), p, q, c.r), c.within);
  }
}

TEST_F(AiMath, ForwardCone) {
  MtxP ident = mtx(kM, identity());
  Vec4P eye = vec(kA, {10, 0, 10, 0});
  Vec4P target = vec(kB, {10, 0, 0, 0});  // straight ahead along −z
  EXPECT_EQ(Ai_IsInForwardCone(g(), eye, ident, target, 0.1f), 1);
  EXPECT_EQ(Ai_IsInForwardCone(g(), eye, ident, target, 0.0f), 0);  // strict: half angle 0 holds nothing
  vec(kB, {10, 0, 20, 0});                                          // behind
  EXPECT_EQ(Ai_IsInForwardCone(g(), eye, ident, target, 3.0f), 0);
  vec(kB, {10, 0, 10, 0});  // at the eye
  EXPECT_EQ(Ai_IsInForwardCone(g(), eye, ident, target, 3.0f), 0);
  vec(kB, {11, 0, 0, 0});  // 0.0997 off the axis
  EXPECT_EQ(Ai_IsInForwardCone(g(), eye, ident, target, 0.09f), 0);
  EXPECT_EQ(Ai_IsInForwardCone(g(), eye, ident, target, 0.11f), 1);
  // The unit's own frame: turned a quarter about y, its nose points along −x.
  Mtx_RotY(g(), MtxP(kM2), kPi / 2);
  vec(kB, {0, 0, 10, 0});
  EXPECT_EQ(Ai_IsInForwardCone(g(), eye, MtxP(kM2), target, 0.1f), 1);
  EXPECT_EQ(Ai_IsInForwardCone(g(), eye, ident, target, 0.1f), 0);
}

TEST_F(AiMath, EulerOfRotatedMatrix) {
  // A zero turn writes nothing, whatever out holds.
  const Vec4 garbage{kNaN, 1e30f, -7.0f, 123.0f};
  Vec4P out = vec(kA, garbage);
  mtx(kM, identity());
  Ai_EulerOfRotatedMatrix(g(), out, vec(kB, {0, 0, 0, 5}), MtxP(kM));
  EXPECT_TRUE(vec_bits(garbage, peek_vec(kA)));

  // From the identity, the angles of the turn itself; w is kept.
  Ai_EulerOfRotatedMatrix(g(), out, vec(kB, {0.3f, -0.7f, 0.2f, 0}), MtxP(kM));
  EXPECT_TRUE(vec_near({0.3f, -0.7f, 0.2f, 123.0f}, peek_vec(kA), 1e-5f));

  // In general the angles rebuild turn · m, and m is not written.
  Mtx_FromEuler(g(), MtxP(kM), 1.1f, -0.4f, 0.6f);
  const Mtx before = m.peek<Mtx>(kM);
  Ai_EulerOfRotatedMatrix(g(), out, vec(kB, {0.1f, 0.2f, -0.3f, 0}), MtxP(kM));
  EXPECT_TRUE(holds(kM, before));
  Mtx_FromEuler(g(), MtxP(kM2), 0.2f, 0.1f, -0.3f);
  Mtx_Mul(g(), MtxP(kM2), MtxP(kM2), MtxP(kM));
  const Vec4 a = peek_vec(kA);
  Mtx_FromEuler(g(), MtxP(kC), a.y, a.x, a.z);
  const Mtx want = m.peek<Mtx>(kM2), got = m.peek<Mtx>(kC);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(near(want.m[r][c], got.m[r][c], 1e-5f)) << r << c;
}

TEST_F(AiMath, DirectionToAngles) {
  const Vec4 garbage{kNaN, kNaN, 7.0f, 9.0f};
  struct Case {
    Vec4 v;
    Vec4 want;  // z and w: 7 and 9 unless the vector had no x, y, z length
  } cases[] = {
      {{0, 0, 0, 0}, {0, kPi / 2, 0, 0}},         // zero: cleared, asin 0 and the pole yaw
      {{0, 0, 0, 5}, {0, kPi / 2, 0, 0}},         // w only has no length but normalises to (0, 0, 0, 1)
      {{0, 5, 0, 0}, {kPi / 2, kPi / 2, 7, 9}},   // straight up: at the bound, the pole pitch
      {{0, -5, 0, 0}, {kPi / 2, kPi / 2, 7, 9}},  // straight down: the same value
      {{-2, 0, 0, 0}, {0, -kPi / 2, 7, 9}},       // z = 0, x < 0
      {{0, 0, -3, 0}, {0, kPi, 7, 9}},            // x = 0, z < 0
      {{0, 0, 3, 0}, {0, 0, 7, 9}},               // x = 0, z > 0
      {{1, 0, 1, 0}, {0, kPi / 4, 7, 9}},         // the table's arc tangent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.x << " " << c.v.y << " " << c.v.z << " " << c.v.w);
    Vec4P out = vec(kA, garbage);
    Ai_DirectionToAngles(g(), out, vec(kB, c.v));
    EXPECT_TRUE(vec_near(c.want, peek_vec(kA), 1e-6f));
  }
  Ai_DirectionToAngles(g(), vec(kA, garbage), vec(kB, {0.5f, 0.5f, -0.5f, 0.5f}));
  EXPECT_TRUE(near(std::asin(0.5f), peek_vec(kA).x, 1e-6f));  // four-component normalising
  EXPECT_TRUE(near(std::atan2(0.5f, -0.5f), peek_vec(kA).y, 2e-3f));
}

TEST_F(AiMath, DirectionToAnglesAtan) {
  Vec4P out = vec(kA, {1, 2, 3, 4});
  Ai_DirectionToAnglesAtan(g(), out, vec(kB, {3, 4, -4, 100}));
  const Vec4 a = peek_vec(kA);
  EXPECT_TRUE(near(std::atan2(4.0f, 5.0f), a.x, 2e-3f));
  EXPECT_TRUE(near(std::atan2(3.0f, -4.0f), a.y, 2e-3f));
  EXPECT_TRUE(same_bits(0.0f, a.z));
  EXPECT_TRUE(same_bits(4.0f, a.w));
  // No special case for zero: the diagonal results.
  Ai_DirectionToAnglesAtan(g(), out, vec(kB, {0, 0, 0, 0}));
  EXPECT_TRUE(vec_bits({-kPi / 4, -kPi / 4, 0, 4}, peek_vec(kA)));
}

TEST_F(AiMath, AnglesToVectorAndTransformOffset) {
  const Mtx marker = [] {
    Mtx r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) r.m[i][j] = 42.0f;
    return r;
  }();
  mtx(kM, marker);
  Vec4P out = vec(kA, {5, 6, 7, 8});
  Ai_AnglesToVector(g(), out, vec(kB, {0.3f, 0.4f, 0.5f, 0}), 0.0f, MtxP(kM));
  EXPECT_TRUE(vec_bits({0, 0, 0, 8}, peek_vec(kA)));
  EXPECT_TRUE(holds(kM, marker));

  // Yaw a quarter turn: the aim axis −z turns to −x.
  Ai_AnglesToVector(g(), out, vec(kB, {0, kPi / 2, 0, 0}), 10.0f, MtxP(kM));
  EXPECT_TRUE(vec_near({-10, 0, 0, 0}, peek_vec(kA), 1e-5f));
  Mtx_FromEuler(g(), MtxP(kM2), kPi / 2, 0, 0);
  EXPECT_TRUE(holds(kM, m.peek<Mtx>(kM2)));

  // The offset's w decides whether the matrix's translation comes in.
  Mtx t = identity();
  t.m[3][0] = 100;
  mtx(kM, t);
  Vec4P base = vec(kB, {1, 2, 3, 4});
  Ai_TransformOffset(g(), out, 0, base, MtxP(kM), vec(kC, {5, 0, 0, 0}));
  EXPECT_TRUE(vec_bits({6, 2, 3, 4}, peek_vec(kA)));
  Ai_TransformOffset(g(), out, 0, base, MtxP(kM), vec(kC, {5, 0, 0, 1}));
  EXPECT_TRUE(vec_bits({106, 2, 3, 5}, peek_vec(kA)));
}

TEST_F(AiMath, AddType5KillWrapsInMemoryOnly) {
  g_Config->kills_type5 = 7;
  EXPECT_EQ(Config_AddType5Kill(g(), g_Config.ptr()), 8u);
  g_Config->kills_type5 = 65535;
  EXPECT_EQ(Config_AddType5Kill(g(), g_Config.ptr()), 65536u);
  EXPECT_EQ(g_Config->kills_type5, 0);
  EXPECT_EQ(g_Config->kills_ground, 0);
}

}  // namespace
