// The guest CPU state handed to every game function and every OS handler.
#pragma once
#include <cstddef>

#include "runtime/core/types.h"

// MIPS register numbers by their ABI names.
enum GuestReg : u32 {
  R_ZERO = 0,
  R_AT = 1,
  R_V0 = 2,
  R_V1 = 3,
  R_A0 = 4,
  R_A1 = 5,
  R_A2 = 6,
  R_A3 = 7,
  R_T0 = 8,
  R_T1 = 9,
  R_T2 = 10,
  R_T3 = 11,
  R_T4 = 12,
  R_T5 = 13,
  R_T6 = 14,
  R_T7 = 15,
  R_S0 = 16,
  R_S1 = 17,
  R_S2 = 18,
  R_S3 = 19,
  R_S4 = 20,
  R_S5 = 21,
  R_S6 = 22,
  R_S7 = 23,
  R_T8 = 24,
  R_T9 = 25,
  R_K0 = 26,
  R_K1 = 27,
  R_GP = 28,
  R_SP = 29,
  R_FP = 30,
  R_RA = 31,
};

// Contiguous, 800 bytes, in the PSP's order. Everything is zero on reset except the VFPU
// source prefixes (identity swizzle); the context's builder then sets fcr31 to 0x00000E00.
struct GuestContext {
  u32 r[32];  // r0 always 0; r29 sp; r31 ra
  u32 hi;
  u32 lo;
  f32 f[32];    // FPU registers: f0 result, f12/f14 arguments
  u32 fcr31;    // bits 0-1 rounding mode, bit 23 compare condition
  u32 vfpu_cc;  // VFPU condition code
  u32 v[128];   // VFPU registers as single-precision bit patterns
  u32 pfx_s;    // VFPU source prefix S
  u32 pfx_t;    // VFPU source prefix T
  u32 pfx_d;    // VFPU destination prefix D
  u32 pc;       // set only in the first context (the entry address)

  // Named accessors for the registers the calling convention uses.
  u32& v0() { return r[R_V0]; }
  u32& v1() { return r[R_V1]; }
  u32& a0() { return r[R_A0]; }
  u32& a1() { return r[R_A1]; }
  u32& a2() { return r[R_A2]; }
  u32& a3() { return r[R_A3]; }
  u32& sp() { return r[R_SP]; }
  u32& ra() { return r[R_RA]; }
};

static_assert(sizeof(GuestContext) == 800);
static_assert(offsetof(GuestContext, r) == 0);
static_assert(offsetof(GuestContext, hi) == 128);
static_assert(offsetof(GuestContext, lo) == 132);
static_assert(offsetof(GuestContext, f) == 136);
static_assert(offsetof(GuestContext, fcr31) == 264);
static_assert(offsetof(GuestContext, vfpu_cc) == 268);
static_assert(offsetof(GuestContext, v) == 272);
static_assert(offsetof(GuestContext, pfx_s) == 784);
static_assert(offsetof(GuestContext, pfx_t) == 788);
static_assert(offsetof(GuestContext, pfx_d) == 792);
static_assert(offsetof(GuestContext, pc) == 796);

inline constexpr u32 kVfpuPrefixIdentity = 0x000000E4;  // S and T after reset
inline constexpr u32 kFcr31Initial = 0x00000E00;

// Puts a context in its reset state: all zero, identity source prefixes.
void guest_context_reset(GuestContext* ctx);
