// Matrix and quaternion helpers: hand-computed matrices, the calls they make through the
// table, and the round trips that must hold.
#include "game/engine/math/color.h"
#include "tests/game/engine/math_fixture.h"
#include "tests/support/registration.h"

namespace {

using Matrices = MathTest;

constexpr f32 kTol = 2e-6f;

// An axis rotation, called through the table by its address.
using Rotation = FnPtr<void(Ptr<Mtx>, f32)>;

Mtx product(const Mtx& a, const Mtx& b) {
  Mtx r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      f64 s = 0;
      for (int k = 0; k < 4; ++k) s += static_cast<f64>(a.m[i][k]) * b.m[k][j];
      r.m[i][j] = static_cast<f32>(s);
    }
  }
  return r;
}

TEST_F(Matrices, ProductAppliesTheLeftFactorFirstAndAllowsAliasing) {
  // a translates by (1, 2, 3), b scales by 2: a point goes through a, then b.
  const Mtx a{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
  const Mtx b{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}};
  const Mtx ab{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {2, 4, 6, 1}}};
  mtx(kRecA, a);
  mtx(kRecB, b);
  Mtx_Mul(g(), MtxP(kRecC), MtxP(kRecA), MtxP(kRecB));
  EXPECT_TRUE(mtx_near(ab, m.peek<Mtx>(kRecC), 0));
  Mtx_Mul(g(), MtxP(kRecA), MtxP(kRecA), MtxP(kRecB));  // dst is a
  EXPECT_TRUE(mtx_near(ab, m.peek<Mtx>(kRecA), 0));
  mtx(kRecA, a);
  Mtx_Mul(g(), MtxP(kRecB), MtxP(kRecA), MtxP(kRecB));  // dst is b
  EXPECT_TRUE(mtx_near(ab, m.peek<Mtx>(kRecB), 0));
  mtx(kRecA, ab);
  Mtx_Mul(g(), MtxP(kRecA), MtxP(kRecA), MtxP(kRecA));  // all three the same record
  EXPECT_TRUE(mtx_near(product(ab, ab), m.peek<Mtx>(kRecA), 0));
}

TEST_F(Matrices, TransformsTakeTheVectorSecondAndTheMatrixThird) {
  const Mtx t{{{0, 1, 0, 5}, {-1, 0, 0, 6}, {0, 0, 1, 7}, {10, 20, 30, 2}}};
  mtx(kRecA, t);
  vec(kRecB, {1, 2, 3, 4});
  Mtx_TransformVec4(g(), Vec4P(kRecC), Vec4P(kRecB), MtxP(kRecA));
  EXPECT_TRUE(vec_bits({-2 + 40, 1 + 80, 3 + 120, 5 + 12 + 21 + 8}, m.peek<Vec4>(kRecC)));
  Mtx_TransformPoint(g(), Vec4P(kRecB), Vec4P(kRecB), MtxP(kRecA));  // in place
  EXPECT_TRUE(vec_bits({8, 21, 33, 6}, m.peek<Vec4>(kRecB)));        // w = p.w + m[3][3]
  mtx(kRecA, identity());
  Mtx_TransformPoint(g(), Vec4P(kRecC), vec(kRecB, {1, 2, 3, 0}), MtxP(kRecA));
  EXPECT_TRUE(vec_bits({1, 2, 3, 1}, m.peek<Vec4>(kRecC)));
  mtx(kRecA, t);
  Mtx_RotateVec3(g(), Vec4P(kRecB), vec(kRecB, {1, 2, 3, 9}), MtxP(kRecA));  // no translation, w kept
  EXPECT_TRUE(vec_bits({-2, 1, 3, 9}, m.peek<Vec4>(kRecB)));
}

// Each rotation places its sine and cosine where the table of rotations says.
TEST_F(Matrices, AxisRotationsByAQuarterTurn) {
  const f32 s = 1.0f, c = vfpu_cos(1.0f);  // a quarter turn
  struct Case {
    Rotation fn;
    const char* name;
    Mtx want;
  } const cases[] = {
      {Mtx_RotX, "Mtx_RotX", {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}}},
      {Mtx_RotY, "Mtx_RotY", {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}}},
      {Mtx_RotZ, "Mtx_RotZ", {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
  };
  for (const Case& k : cases) {
    k.fn(g(), MtxP(kRecA), kPi / 2);
    EXPECT_TRUE(mtx_near(k.want, m.peek<Mtx>(kRecA), 0)) << k.name;
  }
  // The divisor is read from the image as a double.
  m.plant(k_RadiansPerQuarter, 90.0);
  Mtx_RotZ(g(), MtxP(kRecA), 90.0f);
  EXPECT_TRUE(mtx_near(cases[2].want, m.peek<Mtx>(kRecA), 0));
}

TEST_F(Matrices, EulerMatricesComposeRollPitchYawInThatOrder) {
  const f32 yaw = 0.7f, pitch = -0.4f, roll = 1.1f;
  Mtx_FromEuler(g(), MtxP(kRecA), yaw, pitch, roll);
  Mtx_RotZ(g(), MtxP(kRecB), roll);
  Mtx_RotX(g(), MtxP(kRecC), pitch);
  Mtx_RotY(g(), MtxP(kRecD), yaw);
  const Mtx want = product(product(m.peek<Mtx>(kRecB), m.peek<Mtx>(kRecC)), m.peek<Mtx>(kRecD));
  EXPECT_TRUE(mtx_near(want, m.peek<Mtx>(kRecA), kTol));

  // Mtx_FromPosRot hands rot as (y, x, z) to Mtx_FromEuler and then sets the translation.
  auto& euler = m.fake(Mtx_FromEuler, [](Game, MtxP d, f32, f32, f32) { *d = identity(); });
  Mtx_FromPosRot(g(), MtxP(kRecA), vec(kRecB, {1, 2, 3, 4}), vec(kRecC, {5, 6, 7, 8}));
  ASSERT_EQ(euler.count(), 1u);
  EXPECT_EQ(euler[0], std::make_tuple(MtxP(kRecA), 2.0f, 1.0f, 3.0f));
  EXPECT_TRUE(mtx_near(Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}}, m.peek<Mtx>(kRecA), 0));

  mtx(kRecA, Mtx{{{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}});
  Mtx_FromPosRot(g(), MtxP(kRecA), Vec4P(), Vec4P());
  EXPECT_TRUE(mtx_near(identity(), m.peek<Mtx>(kRecA), 0));
  EXPECT_EQ(euler.count(), 1u);
}

TEST_F(Matrices, RigidInverseTimesTheOriginalIsTheIdentity) {
  const Vec4 rots[] = {{0.3f, -1.2f, 0.5f, 0}, {0, 0, 0, 0}, {1.5f, 3.0f, -2.9f, 0}};
  for (const Vec4& rot : rots) {
    Mtx_FromPosRot(g(), MtxP(kRecA), vec(kRecB, rot), vec(kRecC, {100, -20, 3.5f, 0}));
    Mtx_InvertRigid(g(), MtxP(kRecD), 0xDEADBEEF, MtxP(kRecA));  // the second argument is not read
    Mtx_Mul(g(), MtxP(kRecC), MtxP(kRecD), MtxP(kRecA));
    EXPECT_TRUE(mtx_near(identity(), m.peek<Mtx>(kRecC), 2e-5f));
    Mtx_InvertRigid(g(), MtxP(kRecA), 0, MtxP(kRecA));  // in place
    EXPECT_TRUE(mtx_near(m.peek<Mtx>(kRecD), m.peek<Mtx>(kRecA), 0));
  }
  // The source's fourth column is ignored; the result's is (0, 0, 0, 1).
  mtx(kRecA, Mtx{{{1, 0, 0, 7}, {0, 1, 0, 7}, {0, 0, 1, 7}, {1, 2, 3, 7}}});
  Mtx_InvertRigid(g(), MtxP(kRecB), 0, MtxP(kRecA));
  EXPECT_TRUE(mtx_near(Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}}}, m.peek<Mtx>(kRecB), 0));
}

TEST_F(Matrices, DecompositionInvertsComposition) {
  struct Case {
    Vec4 rot;
  } const cases[] = {{{0.3f, -1.2f, 0.5f, 0}}, {{-1.0f, 2.5f, -3.0f, 0}}, {{1.2f, 0.1f, 0.0f, 0}}};
  for (const Case& c : cases) {
    Mtx_FromPosRot(g(), MtxP(kRecA), vec(kRecB, c.rot), vec(kRecC, {4, 5, 6, 0}));
    vec(kRecD, {0, 0, 0, 42});
    Mtx_DecomposeEuler(g(), Vec4P(kRecD), MtxP(kRecA));
    EXPECT_TRUE(vec_near({c.rot.x, c.rot.y, c.rot.z, 42}, m.peek<Vec4>(kRecD), 2e-5f));
  }
  // An angle within the snap threshold comes out as exactly 0.
  const Vec4 tiny[] = {{1e-9f, 0.4f, 0.2f, 0}, {0.4f, 1e-9f, 0.2f, 0}, {0.4f, 0.2f, -1e-9f, 0}};
  for (const Vec4& rot : tiny) {
    Mtx_FromPosRot(g(), MtxP(kRecA), vec(kRecB, rot), Vec4P());
    Mtx_DecomposeEuler(g(), Vec4P(kRecD), MtxP(kRecA));
    const Vec4 out = m.peek<Vec4>(kRecD);
    const f32 got[3] = {out.x, out.y, out.z}, want[3] = {rot.x, rot.y, rot.z};
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(want[i]) < 1e-6f) {
        EXPECT_TRUE(same_bits(0.0f, got[i])) << i;
      } else {
        EXPECT_NEAR(want[i], got[i], 2e-5f) << i;
      }
    }
  }
}

TEST_F(Matrices, ToEulerClampsAndWritesNothingWithoutAnOutput) {
  struct Case {
    Mtx m;
    Vec4 want;
  };
  Mtx_RotX(g(), MtxP(kRecA), 0.4f);
  Mtx_RotZ(g(), MtxP(kRecB), -0.7f);
  const Case cases[] = {
      {m.peek<Mtx>(kRecA), {-0.4f, 0, 0, 0}},
      {m.peek<Mtx>(kRecB), {0, 0, -0.7f, 0}},
      // m[2][1] beyond 1 is clamped: asinf(1), not NaN.
      {Mtx{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1.5f, 0, 0}, {0, 0, 0, 1}}}, {kPi / 2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    mtx(kRecC, c.m);
    Mtx_ToEuler(g(), Vec4P(kRecD), MtxP(kRecC));
    const Vec4 got = m.peek<Vec4>(kRecD);
    EXPECT_NEAR(c.want.x, got.x, 1e-5f);
    EXPECT_NEAR(c.want.y, got.y, 1e-5f);
    EXPECT_NEAR(c.want.z, got.z, 1e-5f);
  }
  auto& mul = m.fake(Mtx_Mul);
  Mtx_ToEuler(g(), Vec4P(), MtxP(kRecC));
  EXPECT_EQ(mul.count(), 2u);  // the products run; only the stores are left out
  for (u32 a = 0; a < 16; a += 4) EXPECT_EQ(m.peek<u32>(a), 0u);
}

TEST_F(Matrices, DirectionMatrixKeepsDirAndTakesTheSpecialUpPointWhenVertical) {
  // dir = (0, 1, 0): up point (0, 1 + K, K) with K = 1 gives X = (−1, 0, 0), Y = (0, 0, 1).
  m.plant(k_DirectionUpOffset, 1.0f);
  Mtx_FromDirection(g(), MtxP(kRecA), vec(kRecB, {0, 1, 0, 0}));
  EXPECT_TRUE(mtx_near(Mtx{{{-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}}, m.peek<Mtx>(kRecA), 0));
  // A horizontal dir, not normalised and with a w: up point (0, 1, 2) gives X = up × dir =
  // (1, 0, 0); row 2 is dir as given.
  Mtx_FromDirection(g(), MtxP(kRecA), vec(kRecB, {0, 0, 2, 7}));
  EXPECT_TRUE(mtx_near(Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 7}, {0, 0, 0, 1}}}, m.peek<Mtx>(kRecA), 0));
  // dir inside the destination (its row 2).
  mtx(kRecA, identity());
  Mtx_FromDirection(g(), MtxP(kRecA), Vec4P(kRecA + 32));
  EXPECT_TRUE(mtx_near(Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, m.peek<Mtx>(kRecA), 0));
}

TEST_F(Matrices, LookAtBuildsTheViewMatrix) {
  m.plant(k_LookAtWeight, 3.0f);
  struct Case {
    Vec4 eye, target, up;
    Mtx want;
  } const cases[] = {
      // Eye on +z looking at the origin: the axes are the world's, the eye moves to −5 on z.
      {{0, 0, 5, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 3}}}},
      // A non-unit up gives the same matrix; the eye off the axis.
      {{2, 0, 5, 1}, {2, 0, 0, 1}, {0, 4, 0, 0}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-2, 0, -5, 3}}}},
      // Looking down the −x axis.
      {{0, 0, 0, 1}, {-3, 0, 0, 1}, {0, 1, 0, 0}, {{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 3}}}},
      // Eye at the target: all zero but the weight.
      {{1, 2, 3, 1}, {1, 2, 3, 1}, {0, 1, 0, 0}, {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 3}}}},
      // Up along the view direction: only the z column and its translation.
      {{0, 0, 5, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 3}}}},
  };
  for (const Case& c : cases) {
    Mtx_LookAt(g(), MtxP(kRecA), vec(kRecB, c.eye), vec(kRecC, c.target), vec(kRecD, c.up));
    EXPECT_TRUE(mtx_near(c.want, m.peek<Mtx>(kRecA), 1e-6f));
  }
  // The target maps to negative view-space z.
  Mtx_LookAt(g(), MtxP(kRecA), vec(kRecB, {3, 4, 5, 1}), vec(kRecC, {-1, 0, 2, 1}), vec(kRecD, {0, 1, 0, 0}));
  Mtx_TransformPoint(g(), Vec4P(kRecD), Vec4P(kRecC), MtxP(kRecA));
  EXPECT_NEAR(m.peek<Vec4>(kRecD).z, -std::sqrt(41.0f), 1e-5f);
  EXPECT_NEAR(m.peek<Vec4>(kRecD).x, 0, 1e-5f);
}

TEST_F(Matrices, ColorToFloat4ScalesEachByteUnsigned) {
  *k_ColorByteScale = 0.5f;
  struct Case {
    u32 rgba;
    Vec4 want;
  } const cases[] = {
      {0xFF000000u, {0, 0, 0, 127.5f}},       // alpha alone, read unsigned
      {0x80FF4001u, {0.5f, 32, 127.5f, 64}},  // red in the lowest byte
      {0x00000000u, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    vec(kRecA, {-1, -1, -1, -1});
    Color_ToFloat4(g(), Vec4P(kRecA), c.rgba);
    EXPECT_TRUE(vec_bits(c.want, m.peek<Vec4>(kRecA))) << std::hex << c.rgba;
  }
  expect_functions_at({FUNCTION_AT(Color_ToFloat4)});
  expect_data_at({{provisional::k_ColorByteScale, "k_ColorByteScale", 4}});
}

TEST_F(Matrices, Quaternions) {
  // Identity quaternion: a neutral product and the identity matrix.
  vec(kRecA, {0.1f, -0.2f, 0.3f, 0.9f});
  vec(kRecB, {0, 0, 0, 1});
  Quat_Mul(g(), QuatP(kRecC), QuatP(kRecA), QuatP(kRecB));
  EXPECT_TRUE(vec_bits({0.1f, -0.2f, 0.3f, 0.9f}, m.peek<Vec4>(kRecC)));
  Mtx_FromQuat(g(), MtxP(kRecD), QuatP(kRecB));
  EXPECT_TRUE(mtx_near(identity(), m.peek<Mtx>(kRecD), 0));

  // An axis quaternion gives the axis rotation of the same angle.
  const f32 t = 0.8f, s = std::sin(t / 2), c = std::cos(t / 2);
  struct Axis {
    Vec4 q;
    Rotation rot;
    const char* name;
  } const axes[] = {
      {{s, 0, 0, c}, Mtx_RotX, "Mtx_RotX"}, {{0, s, 0, c}, Mtx_RotY, "Mtx_RotY"}, {{0, 0, s, c}, Mtx_RotZ, "Mtx_RotZ"}};
  for (const Axis& a : axes) {
    Mtx_FromQuat(g(), MtxP(kRecA), vec(kRecB, a.q));
    a.rot(g(), MtxP(kRecC), t);
    EXPECT_TRUE(mtx_near(m.peek<Mtx>(kRecC), m.peek<Mtx>(kRecA), kTol)) << a.name;
  }

  // FromQuat(a ⊗ b) = FromQuat(b) · FromQuat(a); the product may land on an input.
  const Vec4 qa{0.2f, 0.4f, -0.1f, 0.8f}, qb{-0.5f, 0.1f, 0.3f, 0.7f};
  Mtx_FromQuat(g(), MtxP(kRecA), vec(kRecC, qa));
  Mtx_FromQuat(g(), MtxP(kRecB), vec(kRecD, qb));
  Quat_Mul(g(), QuatP(kRecC), QuatP(kRecC), QuatP(kRecD));
  Mtx_FromQuat(g(), MtxP(kRecC), QuatP(kRecC));
  EXPECT_TRUE(mtx_near(product(m.peek<Mtx>(kRecB), m.peek<Mtx>(kRecA)), m.peek<Mtx>(kRecC), kTol));

  // Quat_FromEuler's matrix is RotY(yaw) · RotX(pitch) · RotZ(roll).
  const f32 yaw = 0.9f, pitch = -0.3f, roll = 2.0f;
  Quat_FromEuler(g(), QuatP(kRecA), yaw, pitch, roll);
  Mtx_FromQuat(g(), MtxP(kRecA), QuatP(kRecA));
  Mtx_RotY(g(), MtxP(kRecB), yaw);
  Mtx_RotX(g(), MtxP(kRecC), pitch);
  Mtx_RotZ(g(), MtxP(kRecD), roll);
  const Mtx want = product(product(m.peek<Mtx>(kRecB), m.peek<Mtx>(kRecC)), m.peek<Mtx>(kRecD));
  EXPECT_TRUE(mtx_near(want, m.peek<Mtx>(kRecA), kTol));
}

}  // namespace
