// FPU helpers with the PSP's results: float-to-integer conversions and the c.cond.s
// compare. Shared by the runtime and the game code, so both round alike.
#pragma once
#include <cmath>
#include <cstring>

#include "runtime/core/guest_context.h"

namespace alx_detail {
// Converts an already integral float: NaN and values outside the s32 range give 0x7FFFFFFF.
inline s32 to_w(f32 r) {
  if (!(r >= -2147483648.0f && r < 2147483648.0f)) return 0x7FFFFFFF;
  return static_cast<s32>(r);
}
inline bool is_nan(f32 x) {
  u32 b;
  std::memcpy(&b, &x, 4);
  return (b & 0x7F800000u) == 0x7F800000u && (b & 0x007FFFFFu) != 0;
}
}  // namespace alx_detail

inline s32 alx_trunc_w_s(f32 x) { return alx_detail::to_w(std::trunc(x)); }
// Round half to even. Compilers without the builtin (clang before 16, used for the fuzz
// harnesses) round the same way through nearbyint under the default rounding mode, which the
// runtime never changes.
#if defined(__has_builtin) && __has_builtin(__builtin_roundevenf)
inline s32 alx_round_w_s(f32 x) { return alx_detail::to_w(__builtin_roundevenf(x)); }
#else
inline s32 alx_round_w_s(f32 x) { return alx_detail::to_w(std::nearbyint(x)); }
#endif
inline s32 alx_ceil_w_s(f32 x) { return alx_detail::to_w(std::ceil(x)); }
// A float to an unsigned word as the game's compiled code converts it: a value at or above the
// bound (2^31, which the game keeps in its data) has the bound subtracted before the signed
// conversion and bit 31 set after it; any other value, NaN among them (it is not at or above
// the bound), takes the signed conversion. So NaN gives 0x7FFFFFFF, and so does every value
// the signed conversion cannot hold below the bound.
inline u32 alx_trunc_wu_s(f32 x, f32 bound = 2147483648.0f) {
  if (x >= bound) return static_cast<u32>(alx_trunc_w_s(x - bound)) | 0x80000000u;
  return static_cast<u32>(alx_trunc_w_s(x));
}
inline s32 alx_floor_w_s(f32 x) { return alx_detail::to_w(std::floor(x)); }

// cvt.w.s: rounds as fcr31 bits 0-1 say (nearest-even, zero, +inf, -inf).
inline s32 alx_cvt_w_s(const GuestContext* ctx, f32 x) {
  switch (ctx->fcr31 & 3) {
    case 0: return alx_round_w_s(x);
    case 1: return alx_trunc_w_s(x);
    case 2: return alx_ceil_w_s(x);
    default: return alx_floor_w_s(x);
  }
}

inline constexpr u32 kFcr31Condition = 1u << 23;

// c.cond.s: condition bit 0 unordered, bit 1 equal, bit 2 less (bit 3, signalling, ignored).
// Sets or clears fcr31 bit 23 and leaves every other bit alone; returns the result.
inline bool alx_c_cond_s(GuestContext* ctx, u32 cond, f32 a, f32 b) {
  bool unordered = alx_detail::is_nan(a) || alx_detail::is_nan(b);
  bool r = unordered ? (cond & 1) != 0 : (((cond & 2) && a == b) || ((cond & 4) && a < b));
  if (r)
    ctx->fcr31 |= kFcr31Condition;
  else
    ctx->fcr31 &= ~kFcr31Condition;
  return r;
}

// Sets this host thread's SSE mode for guest float arithmetic: flush-to-zero, denormals-
// are-zero, round to nearest. Guest threads are fibers of the thread that calls this.
void cpu_set_host_fpu_mode();
