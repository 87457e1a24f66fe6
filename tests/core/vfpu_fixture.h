// A guest machine for VFPU tests: the host FPU in the runtime's flush-to-zero mode, words
// built from mnemonics, and readers and writers of registers by value or bit pattern.
#pragma once
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "runtime/core/alx.h"
#include "runtime/core/vfpu.h"
#include "runtime/core/vfpu_math.h"
#include "tests/support/test_machine.h"

inline constexpr f32 kInf = std::numeric_limits<f32>::infinity();
inline constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
inline const f32 kDenorm = vfpu_float(0x00000001);  // smallest positive denormal
inline const f32 kNegZero = vfpu_float(0x80000000);

// The match word of a form, by mnemonic; fails the test when no such form exists.
inline u32 form(const char* name) {
  for (const VfpuForm& f : g_forms) {
    if (std::strcmp(f.name, name) == 0) return f.match;
  }
  ADD_FAILURE() << "no form " << name;
  return 0;
}
// An arithmetic form with its three register fields.
inline u32 op3(const char* name, u32 vd, u32 vs = 0, u32 vt = 0) { return form(name) | (vt << 16) | (vs << 8) | vd; }

// Equal bit patterns, except that any NaN matches an expected NaN (NaN payloads are the
// host's, not part of the contract).
inline ::testing::AssertionResult same_float(f32 expected, f32 actual) {
  if (std::isnan(expected) ? std::isnan(actual) : vfpu_bits(expected) == vfpu_bits(actual))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << " (0x" << std::hex << vfpu_bits(expected)
                                       << "), got " << actual << " (0x" << vfpu_bits(actual) << ")";
}

class VfpuTest : public GuestTest {
 protected:
  void SetUp() override {
    saved_csr_ = _mm_getcsr();
    cpu_set_host_fpu_mode();
  }
  void TearDown() override { _mm_setcsr(saved_csr_); }

  void exec(u32 word) { vfpu_exec(&m.ctx, m.ram, word); }
  void execs(std::initializer_list<u32> words) {
    for (u32 w : words) exec(w);
  }

  void set(u32 reg, f32 x) { m.ctx.v[reg] = vfpu_bits(x); }
  f32 get(u32 reg) const { return vfpu_float(m.ctx.v[reg]); }
  // Sets / reads the elements of the vector named by reg (its size is the list's length).
  void set_vec(u32 reg, std::initializer_list<f32> xs) {
    u32 j = 0;
    for (f32 x : xs) set(vfpu_reg_elem(reg, static_cast<u32>(xs.size()), j++), x);
  }
  ::testing::AssertionResult vec_is(u32 reg, std::initializer_list<f32> xs) const {
    u32 j = 0;
    for (f32 x : xs) {
      const u32 r = vfpu_reg_elem(reg, static_cast<u32>(xs.size()), j);
      auto same = same_float(x, get(r));
      if (!same) return same << " at element " << j << " (v[0x" << std::hex << r << "])";
      ++j;
    }
    return ::testing::AssertionSuccess();
  }

 private:
  unsigned saved_csr_ = 0;
};
