// The VFPU's arithmetic, bit for bit: the kernels the VFPU interpreter runs and that game
// code calls wherever it does the same maths (vector and matrix helpers), so both give the
// same results and cannot drift apart. Every kernel rounds to single precision after each
// operation, in the order written here; the host FPU runs in the flush-to-zero /
// denormals-are-zero mode that cpu_set_host_fpu_mode sets (alx.h).
#pragma once
#include <cmath>
#include <cstring>

#include "runtime/core/types.h"

inline u32 vfpu_bits(f32 x) {
  u32 b;
  std::memcpy(&b, &x, 4);
  return b;
}
inline f32 vfpu_float(u32 b) {
  f32 x;
  std::memcpy(&x, &b, 4);
  return x;
}

// Angles of vsin, vcos and vrot are quarter turns: the argument times this single-precision
// pi/2 (0x3FC90FDB), rounded, goes to the host C library's sinf / cosf.
inline constexpr f32 kVfpuQuarterTurn = 1.5707964f;

// Quarter-turn sine and cosine. Defined out of line so that the compiler never folds a
// constant argument with its own sine: the result is always the C library's.
f32 vfpu_sin(f32 quarter_turns);
f32 vfpu_cos(f32 quarter_turns);

inline f32 vfpu_rcp(f32 x) { return 1.0f / x; }
inline f32 vfpu_sqrt(f32 x) { return std::sqrt(x); }  // negative x gives NaN
// Two roundings: the square root, then the reciprocal.
inline f32 vfpu_rsq(f32 x) { return 1.0f / std::sqrt(x); }

// min / max: when either operand is NaN, or both are equal (+0 and -0 included), the result
// is t.
inline f32 vfpu_min(f32 s, f32 t) { return s < t ? s : t; }
inline f32 vfpu_max(f32 s, f32 t) { return s > t ? s : t; }

// Saturation to [0, 1] and [-1, 1]; NaN passes unchanged.
inline f32 vfpu_sat0(f32 x) { return x > 1.0f ? 1.0f : (x < 0.0f ? 0.0f : x); }
inline f32 vfpu_sat1(f32 x) { return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x); }

// Dot product of n elements, summed in ascending order starting from +0 (so a sum of
// negative zeros is +0).
inline f32 vfpu_dot(const f32* s, const f32* t, int n) {
  f32 sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += s[i] * t[i];
  return sum;
}
// Homogeneous dot product: the dot of the first m elements, then row[m] added (the implied 1
// in the vector's last place).
inline f32 vfpu_hdot(const f32* row, const f32* v, int m) { return vfpu_dot(row, v, m) + row[m]; }

// Cross product of two triples.
inline void vfpu_cross(const f32* s, const f32* t, f32* d) {
  f32 x = s[1] * t[2] - s[2] * t[1];
  f32 y = s[2] * t[0] - s[0] * t[2];
  f32 z = s[0] * t[1] - s[1] * t[0];
  d[0] = x;
  d[1] = y;
  d[2] = z;
}

// vcmp conditions 0-15 (FL EQ LT LE TR NE GE GT EZ EN EI ES NZ NN NI NS). The ordered
// comparisons are false when either operand is NaN; NE is true then.
inline bool vfpu_compare(u32 cond, f32 s, f32 t) {
  const bool nan = std::isnan(s);
  const bool inf = std::isinf(s);
  switch (cond & 15) {
    case 0: return false;
    case 1: return s == t;
    case 2: return s < t;
    case 3: return s <= t;
    case 4: return true;
    case 5: return !(s == t);
    case 6: return s >= t;
    case 7: return s > t;
    case 8: return s == 0.0f;
    case 9: return nan;
    case 10: return inf;
    case 11: return nan || inf;
    case 12: return !(s == 0.0f);
    case 13: return !nan;
    case 14: return !inf;
    default: return !nan && !inf;
  }
}

// A half-precision number (sign bit 15, exponent bits 10-14, mantissa bits 0-9) as a single.
// A non-zero denormal half takes exponent 113 with its mantissa as it stands.
inline f32 vfpu_half_to_float(u16 h) {
  const u32 sign = static_cast<u32>(h & 0x8000) << 16;
  const u32 e = (h >> 10) & 31;
  const u32 m = static_cast<u32>(h & 0x3FF) << 13;
  if (e == 31) return vfpu_float(sign | 0x7F800000u | m);
  if (e != 0) return vfpu_float(sign | ((e + 112) << 23) | m);
  if (m == 0) return vfpu_float(sign);
  return vfpu_float(sign | (113u << 23) | m);
}

// A signed 16-bit integer as a single (exact).
inline f32 vfpu_s16_to_float(u16 v) { return static_cast<f32>(static_cast<s16>(v)); }

// The constants of vcst, by index 0-31 (IEEE bit patterns; 20 to 31 are 0).
inline constexpr u32 k_vfpu_constants[32] = {
    0x00000000,  // 0
    0x7F7FFFFF,  // largest finite float
    0x3FB504F3,  // sqrt(2)
    0x3F3504F3,  // sqrt(1/2)
    0x3F906EBB,  // 2 / sqrt(pi)
    0x3F22F983,  // 2 / pi
    0x3EA2F983,  // 1 / pi
    0x3F490FDB,  // pi / 4
    0x3FC90FDB,  // pi / 2
    0x40490FDB,  // pi
    0x402DF854,  // e
    0x3FB8AA3B,  // log2(e)
    0x3EDE5BD9,  // log10(e)
    0x3F317218,  // ln(2)
    0x40135D8E,  // ln(10)
    0x40C90FDB,  // 2 pi
    0x3F060A92,  // pi / 6
    0x3E9A209A,  // log10(2)
    0x40549A78,  // log2(10)
    0x3F5DB3D7,  // sqrt(3) / 2
};
