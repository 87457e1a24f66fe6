// Integer division as the guest computes it. The game's compiler guards each division with a
// BREAK 7 on a zero divisor; these do the same through recomp_break (the run ends with the
// BREAK line). The one overflowing case, INT_MIN / −1, gives INT_MIN remainder 0 as the PSP's
// divider does, instead of trapping the host.
#pragma once
#include <limits>

#include "game/layer/game_fn.h"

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
