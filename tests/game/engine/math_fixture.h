// Game tests of the maths helpers: the host FPU in the runtime's mode, the image constants
// planted with the values the tests are written for, and records in guest memory.
#pragma once
#include <xmmintrin.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "game/engine/math/random.h"
#include "game/engine/math/vector.h"
#include "runtime/core/alx.h"
#include "runtime/core/vfpu_math.h"
#include "tests/support/game_machine.h"

// Gives the maths tests a fixture that plants the constants the helpers read, and comparisons that
// name the first component to differ. A test stores its inputs with vec() or mtx(), passes the
// returned guest pointers to a helper and reads the result back with m.peek. same_bits and
// vec_bits want equal bit patterns, while vec_near and mtx_near take a tolerance.
inline constexpr f32 kInf = std::numeric_limits<f32>::infinity();
inline constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
inline constexpr f32 kPi = std::numbers::pi_v<f32>;

// Guest addresses of the test records (16-byte aligned, as the game keeps them).
inline constexpr u32 kRecA = 0x08900000;
// The records are 64 bytes apart, exactly one 4 × 4 matrix of f32, so a larger record would run
// into the next.
inline constexpr u32 kRecB = 0x08900040;
inline constexpr u32 kRecC = 0x08900080;
inline constexpr u32 kRecD = 0x089000C0;

// Equal bit patterns, except that any NaN matches an expected NaN.
inline ::testing::AssertionResult same_bits(f32 expected, f32 actual) {
  // Comparing bits tells 0.0 from -0.0, which == would not.
  if (std::isnan(expected) ? std::isnan(actual) : vfpu_bits(expected) == vfpu_bits(actual))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << " (0x" << std::hex << vfpu_bits(expected)
                                       << "), got " << actual << " (0x" << vfpu_bits(actual) << ")";
}

class MathTest : public GameTest {
 protected:
  void SetUp() override {
    // Saved before the mode changes, so TearDown can restore it and later tests on this thread
    // don't inherit it.
    saved_csr_ = _mm_getcsr();
    cpu_set_host_fpu_mode();
    m.plant(k_MtxScaleW, 1.0f);
    m.plant(k_QuatHalfAngle, 0.5f);
    // Given as a double, like k_EulerSnap; the constants with an f suffix are f32.
    m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
    m.plant(k_DirectionUpOffset, 1.0f);
    m.plant(k_EulerSnap, 1e-6);
    m.plant(k_EulerClampHi, 1.0f);
    m.plant(k_EulerClampLo, -1.0f);
    m.plant(k_RandFloatScale, 1.0f / 2147483648.0f);
    m.plant(k_WrapAngleHi, kPi);
    m.plant(k_WrapAngleStep, 2.0f * kPi);
    m.plant(k_WrapAngleLo, -kPi);
    m.plant(k_EulerQuarterTurns, 2.0f / kPi);
    m.plant(k_LookAtWeight, 1.0f);
  }
  void TearDown() override { _mm_setcsr(saved_csr_); }

  Game g() { return m.game(); }
  Vec4P vec(u32 addr, Vec4 v) {
    m.poke(addr, v);
    return Vec4P(addr);
  }
  MtxP mtx(u32 addr, const Mtx& v) {
    m.poke(addr, v);
    return MtxP(addr);
  }

  static Mtx identity() {
    Mtx r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
  }

 private:
  unsigned saved_csr_ = 0;
};

inline ::testing::AssertionResult vec_near(const Vec4& want, const Vec4& got, f32 tol) {
  const f32 w[4] = {want.x, want.y, want.z, want.w}, a[4] = {got.x, got.y, got.z, got.w};
  for (int i = 0; i < 4; ++i) {
    // Written as a negated <= so that a NaN difference fails; with > it would pass.
    if (!(std::fabs(w[i] - a[i]) <= tol))
      return ::testing::AssertionFailure() << "component " << i << ": want " << w[i] << ", got " << a[i];
  }
  return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult mtx_near(const Mtx& want, const Mtx& got, f32 tol) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (!(std::fabs(want.m[r][c] - got.m[r][c]) <= tol))
        return ::testing::AssertionFailure()
               << "m[" << r << "][" << c << "]: want " << want.m[r][c] << ", got " << got.m[r][c];
    }
  }
  return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult vec_bits(const Vec4& want, const Vec4& got) {
  const f32 w[4] = {want.x, want.y, want.z, want.w}, a[4] = {got.x, got.y, got.z, got.w};
  for (int i = 0; i < 4; ++i) {
    auto r = same_bits(w[i], a[i]);
    if (!r) return r << " at component " << i;
  }
  return ::testing::AssertionSuccess();
}
