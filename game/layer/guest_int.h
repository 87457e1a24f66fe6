// Tagged integers: Tagged<u16, struct BankTag> is a u16 that means one thing. It is made only
// explicitly from its integer and reads as one, so two of them with different tags cannot be
// swapped in a call without the compiler noticing. It travels in the guest ABI as its integer.
//
// Integer division as the guest computes it. The game's compiler guards each division with a
// BREAK 7 on a zero divisor; these do the same through recomp_break (the run ends with the
// BREAK line). The one overflowing case, INT_MIN / −1, gives INT_MIN remainder 0 as the PSP's
// divider does, instead of trapping the host.
#pragma once
#include <limits>

#include "game/layer/game_fn.h"

template <typename T, typename Tag>
struct Tagged {
  using Value = T;
  T value{};
  Tagged() = default;
  constexpr explicit Tagged(T v) : value(v) {}
  constexpr operator T() const { return value; }  // NOLINT: reads as its integer
};

inline constexpr u32 kBreakDivideByZero = 7;

inline s32 guest_div(Game g, s32 a, s32 b) {
  if (b == 0) [[unlikely]]
    recomp_break(g.ctx, g_ram, g.self, kBreakDivideByZero);
  if (b == -1) return static_cast<s32>(0u - static_cast<u32>(a));  // INT_MIN stays INT_MIN
  return a / b;
}
inline s32 guest_rem(Game g, s32 a, s32 b) {
  if (b == 0) [[unlikely]]
    recomp_break(g.ctx, g_ram, g.self, kBreakDivideByZero);
  if (b == -1) return 0;
  return a % b;
}
inline u32 guest_divu(Game g, u32 a, u32 b) {
  if (b == 0) [[unlikely]]
    recomp_break(g.ctx, g_ram, g.self, kBreakDivideByZero);
  return a / b;
}
inline u32 guest_remu(Game g, u32 a, u32 b) {
  if (b == 0) [[unlikely]]
    recomp_break(g.ctx, g_ram, g.self, kBreakDivideByZero);
  return a % b;
}
