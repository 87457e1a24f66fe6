// The listener-space maths of the 3D emitters: the view matrix and the transform through the
// vector unit's matrix register, the 3-vector operations, and the table approximations with
// tables planted as Taylor polynomials of the functions they approximate.
#include <cmath>
#include <limits>
#include <numbers>

#include "game/sound/3d/listener_math.h"
#include "runtime/core/vfpu.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kVecA = 0x08100000, kVecB = 0x08100010, kVecC = 0x08100020, kOut = 0x08100040;
constexpr f64 kListenerPi = std::numbers::pi;

// Atan table: rows 0.25 apart up to the split 1. Acos tables: rows 1/32 apart, the small
// arguments below 0.5 and the large ones reduced to sqrt((1 - a) / 2).
constexpr f32 kAtanScale = 4.0f, kAtanStep = 0.25f;
constexpr f32 kAcosScale = 32.0f, kAcosStep = 1.0f / 32.0f;

class ListenerMath : public GameTest {
 protected:
  ListenerMath() {
    m.plant(k_Snd3DViewW, 1.0f);
    m.plant(k_Snd3DPointW, 1.0f);
    plant_atan();
    plant_acos();
  }
  Game g() { return m.game(); }

  void vec(u32 addr, f32 x, f32 y, f32 z, f32 w = 0.0f) {
    m.poke<f32>(addr, x), m.poke<f32>(addr + 4, y), m.poke<f32>(addr + 8, z), m.poke<f32>(addr + 12, w);
  }
  Vec4 peek_vec(u32 addr) {
    return Vec4{m.peek<f32>(addr), m.peek<f32>(addr + 4), m.peek<f32>(addr + 8), m.peek<f32>(addr + 12)};
  }
  void expect_vec(u32 addr, f32 x, f32 y, f32 z, f32 w) {
    const Vec4 v = peek_vec(addr);
    EXPECT_EQ(x, v.x);
    EXPECT_EQ(y, v.y);
    EXPECT_EQ(z, v.z);
    EXPECT_EQ(w, v.w);
  }

  // Row n of a table from the Taylor coefficients a0 (constant) .. a_k about the row's node,
  // highest power first as the rows hold them.
  template <size_t N>
  void row(u32 table, u32 width, s32 n, const std::array<f64, N>& a) {
    for (size_t i = 0; i < N; ++i) m.poke<f32>(table + 4 * (width * n + i), static_cast<f32>(a[N - 1 - i]));
  }

  void plant_atan() {
    m.plant(k_Snd3DAtanIndexScale, kAtanScale);
    m.plant(k_Snd3DAtanStep, kAtanStep);
    m.plant(k_Snd3DAtanSplit, 1.0f);
    const f32 hi = static_cast<f32>(kListenerPi / 2);
    m.plant(k_Snd3DAtanReflectHigh, hi);
    m.plant(k_Snd3DAtanReflectLow, static_cast<f32>(kListenerPi / 2 - hi));
    for (s32 n = 0; n < kSnd3DAtanRows; ++n) {
      // atan' = 1 / (q + 2 x0 t + t^2) about x0, q = 1 + x0^2, expanded by the division recurrence.
      const f64 x0 = n * 0.25, q = 1 + x0 * x0;
      std::array<f64, 5> d{};
      d[0] = 1 / q;
      d[1] = -(2 * x0 * d[0]) / q;
      for (int k = 2; k < 5; ++k) d[k] = -(2 * x0 * d[k - 1] + d[k - 2]) / q;
      std::array<f64, 6> a{std::atan(x0)};
      for (int k = 1; k < 6; ++k) a[k] = d[k - 1] / k;
      row(k_Snd3DAtanTable.addr, 6, n, a);
    }
  }

  void plant_acos() {
    m.plant(k_Snd3DAcosSplit, 0.5f);
    m.plant(k_Snd3DAcosIndexScale, kAcosScale);
    m.plant(k_Snd3DAcosStep, kAcosStep);
    m.plant(k_Snd3DAcosLargeBase, 1.0f);
    m.plant(k_Snd3DAcosLargeFactor, 0.5f);
    const f32 hi = static_cast<f32>(kListenerPi);
    m.plant(k_Snd3DAcosReflectHigh, hi);
    m.plant(k_Snd3DAcosReflectLow, static_cast<f32>(kListenerPi - hi));
    for (s32 n = 0; n < kSnd3DAcosRows; ++n) {
      // acos and asin about x0 to the third power (asin's derivatives are acos's negated).
      const f64 x0 = n / 32.0, u = 1 - x0 * x0;
      const f64 d1 = -1 / std::sqrt(u), d2 = -x0 / std::pow(u, 1.5), d3 = -(1 + 2 * x0 * x0) / std::pow(u, 2.5);
      row(k_Snd3DAcosSmallTable.addr, 4, n, std::array<f64, 4>{std::acos(x0), d1, d2 / 2, d3 / 6});
      row(k_Snd3DAcosLargeTable.addr, 4, n, std::array<f64, 4>{std::asin(x0), -d1, -d2 / 2, -d3 / 6});
    }
  }
};

TEST_F(ListenerMath, ViewMatrixAndTransformThroughTheRegister) {
  // Looking down -z from the origin: the identity, and (2, 0, -5) stays where it is.
  vec(kVecA, 0, 0, 0), vec(kVecB, 0, 0, -1), vec(kVecC, 0, 1, 0);
  Snd3D_BuildViewMatrix(g(), Ptr<Vec4>(kVecA), Ptr<Vec4>(kVecB), Ptr<Vec4>(kVecC));
  const Mtx& view = *g_Snd3DViewMatrix;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(r == c ? 1.0f : 0.0f, view.m[r][c]) << r << c;
  }
  vec(kVecA, 2, 0, -5, 9);
  Snd3D_ToListenerSpace(g(), Ptr<Vec4>(kOut), Ptr<Vec4>(kVecA));
  expect_vec(kOut, 2, 0, -5, 1);

  // Eye (10, 5, 3) looking along +z, an up direction of length 2: right is -x, back -z.
  m.plant(k_Snd3DViewW, 3.0f);
  m.plant(k_Snd3DPointW, 2.0f);
  vec(kVecA, 10, 5, 3), vec(kVecB, 10, 5, 13), vec(kVecC, 0, 2, 0);
  Snd3D_BuildViewMatrix(g(), Ptr<Vec4>(kVecA), Ptr<Vec4>(kVecB), Ptr<Vec4>(kVecC));
  const f32 want[4][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {10, -5, 3, 3}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(want[r][c], view.m[r][c]) << r << c;
  }
  EXPECT_EQ(vfpu_bits(-1.0f), m.ctx.v[0]);
  EXPECT_EQ(vfpu_bits(10.0f), m.ctx.v[3]);  // row 0 of the register is column 0 of memory
  // Register 0 holds what lv.q of the four memory rows into columns of a matrix gives.
  m.ctx.r[R_A0] = g_Snd3DViewMatrix.addr;
  for (u32 k = 0; k < 4; ++k) vfpu_exec(&m.ctx, m.ram, 0xD8000000 | (R_A0 << 21) | ((4 | k) << 16) | (16 * k));
  for (u32 r = 0; r < 4; ++r) {
    for (u32 c = 0; c < 4; ++c) EXPECT_EQ(m.ctx.v[(r << 5) | 4 | c], m.ctx.v[(r << 5) | c]) << r << c;
  }
  // The transform reads the register, not memory: a changed memory copy changes nothing.
  g_Snd3DViewMatrix->m[3][0] = 1000.0f;
  // With W2 = 2 the eye counts twice: x = -22 + 20, y = 10 - 10, z = -13 + 6, w = W1 W2.
  vec(kVecA, 22, 10, 13);
  Snd3D_ToListenerSpace(g(), Ptr<Vec4>(kOut), Ptr<Vec4>(kVecA));
  expect_vec(kOut, -2, 0, -7, 6);
}

// An up direction of zero or along the line of sight gives no right vector: the listener keeps
// the basis it had (its own axes before any), moved to the new eye, and every point it carries
// into listener space stays finite.
TEST_F(ListenerMath, ADegenerateUpKeepsTheLastBasis) {
  const Mtx& view = *g_Snd3DViewMatrix;
  // Nothing built yet: the listener's own axes.
  vec(kVecA, 1, 2, 3), vec(kVecB, 1, 2, 13), vec(kVecC, 0, 0, 0);
  Snd3D_BuildViewMatrix(g(), Ptr<Vec4>(kVecA), Ptr<Vec4>(kVecB), Ptr<Vec4>(kVecC));
  const f32 first[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(first[r][c], view.m[r][c]) << r << c;
  }
  // Looking along +z with up y: right -x, back -z.
  vec(kVecA, 10, 5, 3), vec(kVecB, 10, 5, 13), vec(kVecC, 0, 1, 0);
  Snd3D_BuildViewMatrix(g(), Ptr<Vec4>(kVecA), Ptr<Vec4>(kVecB), Ptr<Vec4>(kVecC));
  const f32 want[4][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {1, -2, 3, 1}};
  for (const f32 up_z : {0.0f, 4.0f}) {  // zero, then parallel to the line of sight
    SCOPED_TRACE(up_z);
    vec(kVecA, 1, 2, 3), vec(kVecB, 1, 2, 13), vec(kVecC, 0, 0, up_z);
    Snd3D_BuildViewMatrix(g(), Ptr<Vec4>(kVecA), Ptr<Vec4>(kVecB), Ptr<Vec4>(kVecC));
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_EQ(want[r][c], view.m[r][c]) << r << c;
    }
    vec(kOut + 16, 3, 2, 8);
    Snd3D_ToListenerSpace(g(), Ptr<Vec4>(kOut), Ptr<Vec4>(kOut + 16));
    expect_vec(kOut, -2, 0, -5, 1);
  }
}

TEST_F(ListenerMath, VectorOperationsUseXyzAndLeaveW) {
  vec(kVecA, 3, 4, 0, 100), vec(kVecB, 1, 1, 1, -100);
  vec(kOut, 0, 0, 0, 7);
  EXPECT_EQ(Ptr<Vec4>(kOut), Snd3D_Vec3Sub(g(), Ptr<Vec4>(kOut), Ptr<Vec4>(kVecA), Ptr<Vec4>(kVecB)));
  expect_vec(kOut, 2, 3, -1, 7);

  Snd3D_Vec3Normalize(g(), Ptr<Vec4>(kOut), Ptr<Vec4>(kVecA));
  Vec4 v = peek_vec(kOut);
  EXPECT_FLOAT_EQ(0.6f, v.x);
  EXPECT_FLOAT_EQ(0.8f, v.y);
  EXPECT_EQ(0.0f, v.z);
  EXPECT_EQ(7.0f, v.w);

  Snd3D_Vec3Cross(g(), Ptr<Vec4>(kOut), Ptr<Vec4>(kVecA), Ptr<Vec4>(kVecB));
  expect_vec(kOut, 4, -3, -1, 7);

  EXPECT_EQ(7.0f, Snd3D_Vec3Dot(g(), Ptr<Vec4>(kVecA), Ptr<Vec4>(kVecB)));
  EXPECT_EQ(5.0f, Snd3D_Vec3Length(g(), Ptr<Vec4>(kVecA)));

  // A zero vector normalises to non-finite values; nothing traps.
  vec(kVecC, 0, 0, 0, 1);
  Snd3D_Vec3Normalize(g(), Ptr<Vec4>(kOut), Ptr<Vec4>(kVecC));
  v = peek_vec(kOut);
  EXPECT_FALSE(std::isfinite(v.x) || std::isfinite(v.y) || std::isfinite(v.z));
  EXPECT_EQ(7.0f, v.w);
}

TEST_F(ListenerMath, ArctangentFollowsItsTableAndIsOdd) {
  for (f32 x : {0.0f, 0.1f, 0.3f, 0.5f, 0.87f, 1.0f, 1.2f, 3.0f, 40.0f, 1e6f}) {
    SCOPED_TRACE(x);
    const f32 r = Snd3D_Atan(g(), x);
    EXPECT_NEAR(std::atan(static_cast<f64>(x)), r, 2e-6);
    EXPECT_EQ(-r, Snd3D_Atan(g(), -x));  // -0 is not below 0: atan(-0) is +0
  }
}

TEST_F(ListenerMath, ArccosineFollowsItsTablesReflectsAndHoldsItsDomain) {
  const f32 p1 = k_Snd3DAcosReflectHigh, p2 = k_Snd3DAcosReflectLow;
  for (f32 x : {0.0f, 0.2f, 0.49f, 0.5f, 0.75f, 0.99f, 1.0f}) {
    SCOPED_TRACE(x);
    const f32 r = Snd3D_Acos(g(), x);
    EXPECT_NEAR(std::acos(static_cast<f64>(x)), r, 2e-5);
    if (x != 0.0f) { EXPECT_EQ(vfpu_bits((p1 - r) + p2), vfpu_bits(Snd3D_Acos(g(), -x))); }
  }
  // Arguments beyond [-1, 1] are taken as the nearest end.
  EXPECT_EQ(vfpu_bits(Snd3D_Acos(g(), 1.0f)), vfpu_bits(Snd3D_Acos(g(), 1.5f)));
  EXPECT_EQ(vfpu_bits(Snd3D_Acos(g(), -1.0f)), vfpu_bits(Snd3D_Acos(g(), -1e9f)));
  EXPECT_NEAR(kListenerPi, Snd3D_Acos(g(), -1e9f), 1e-5);
}

TEST_F(ListenerMath, PolyEvalRoundsToTheNearestRowAndStaysInTheTable) {
  // Row n answers n (only its constant term set); the word after the table is poison.
  for (s32 n = 0; n < kSnd3DAtanRows; ++n) {
    row(k_Snd3DAtanTable.addr, 6, n, std::array<f64, 6>{static_cast<f64>(n), 0, 0, 0, 0, 0});
  }
  m.poke<f32>(k_Snd3DAtanTable.addr + 24 * kSnd3DAtanRows + 20, 99.0f);
  const struct {
    f32 x;
    f32 row;
  } cases[] = {
      {0.12f, 0}, {0.125f, 0},               // x * 4 = 0.5: ties go to the even row
      {0.13f, 1}, {0.3f, 1},   {0.375f, 2},  // 1.5: to 2
      {0.62f, 2}, {0.625f, 2},               // 2.5: to 2
      {1.25f, 5}, {30.0f, 5},  {-2.0f, 0},   // held to the rows
  };
  for (const auto& c : cases) EXPECT_EQ(c.row, Snd3D_PolyEval(g(), c.x)) << c.x;
}

TEST_F(ListenerMath, CosineTakesQuarterTurnsOfTheScaledArgument) {
  m.plant(k_Snd3DCosScale, static_cast<f32>(2 / kListenerPi));  // radians to quarter turns
  EXPECT_NEAR(1.0, Snd3D_Cos(g(), 0.0f), 1e-7);
  EXPECT_NEAR(0.5, Snd3D_Cos(g(), static_cast<f32>(kListenerPi / 3)), 1e-6);
  EXPECT_NEAR(-1.0, Snd3D_Cos(g(), static_cast<f32>(kListenerPi)), 1e-6);
}

TEST(ListenerMathRegistration, EveryAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Snd3D_Vec3Sub), FUNCTION_AT(Snd3D_Vec3Normalize), FUNCTION_AT(Snd3D_Vec3Cross),
                       FUNCTION_AT(Snd3D_Vec3Dot), FUNCTION_AT(Snd3D_Vec3Length), FUNCTION_AT(Snd3D_BuildViewMatrix),
                       FUNCTION_AT(Snd3D_ToListenerSpace), FUNCTION_AT(Snd3D_Cos), FUNCTION_AT(Snd3D_Acos),
                       FUNCTION_AT(Snd3D_Atan), FUNCTION_AT(Snd3D_PolyEval)});
  expect_data_at({
      {0x08b99bb0, "g_Snd3DViewMatrix", 64},      {0x08a4d388, "k_Snd3DCosScale", 4},
      {0x08a4d38c, "k_Snd3DAcosSplit", 4},        {0x08a4d390, "k_Snd3DAcosIndexScale", 4},
      {0x08a4d394, "k_Snd3DAcosStep", 4},         {0x08a4d398, "k_Snd3DAcosReflectHigh", 4},
      {0x08a4d39c, "k_Snd3DAcosReflectLow", 4},   {0x08a4d3a0, "k_Snd3DAcosLargeBase", 4},
      {0x08a4d3a4, "k_Snd3DAcosLargeFactor", 4},  {0x08a4d3a8, "k_Snd3DViewW", 4},
      {0x08a4d3ac, "k_Snd3DAtanIndexScale", 4},   {0x08a4d3b0, "k_Snd3DAtanStep", 4},
      {0x08a4d3b4, "k_Snd3DAtanSplit", 4},        {0x08a4d3b8, "k_Snd3DAtanReflectHigh", 4},
      {0x08a4d3bc, "k_Snd3DAtanReflectLow", 4},   {0x08a4d3c0, "k_Snd3DAcosSmallTable", 384},
      {0x08a4d540, "k_Snd3DAcosLargeTable", 384}, {0x08a4d6c0, "k_Snd3DAtanTable", 144},
      {0x08a64a48, "k_Snd3DPointW", 4},
  });
}

}  // namespace
