// The guest calling convention (guest_abi.h) for calls whose integer words are counted only
// when they run: the mod API's calls and invocations. The words go where as many u32
// arguments would, and sp is lowered by the frame the convention gives them.
#pragma once
#include <algorithm>

#include "runtime/core/guest_abi.h"

namespace guest_abi {

// The bytes a caller lowers sp by for a call that passes this many stack words, rounded up to
// 16 so that sp keeps its alignment (call_frame_bytes for a run-time count).
constexpr u32 stack_frame_bytes(u32 words) { return (words * 4 + 15) & ~15u; }
static_assert(stack_frame_bytes(stack_words<u32, u32, u32, u32, u32, u32, u32, u32, u32, u32>()) ==
              call_frame_bytes<u32, u32, u32, u32, u32, u32, u32, u32, u32, u32>());

// Lowers sp by the frame of n stack words, to a multiple of 16 (the sp handed over may be any
// word), and writes them from the new sp up, where the callee reads its stack arguments (word
// k at its entry sp + 4k).
inline void put_stack_words(GuestContext* c, u8* ram, const u32* words, u32 n) {
  c->r[R_SP] = (c->r[R_SP] - stack_frame_bytes(n)) & ~15u;
  for (u32 k = 0; k < n; ++k) ::store<u32>(ram, c->r[R_SP] + 4 * k, words[k]);
}

// Writes n integer words as a call's arguments: the first eight in a0-t3, the rest through
// put_stack_words.
inline void put_words(GuestContext* c, u8* ram, const u32* words, u32 n) {
  const u32 regs = std::min(n, kIntArgCount);
  for (u32 i = 0; i < regs; ++i) c->r[kIntArgRegs[i]] = words[i];
  put_stack_words(c, ram, words + regs, n - regs);
}

}  // namespace guest_abi
