// Dispatch through a jump table of the game image. The table word at the index is read from
// guest memory at each use (a mod or patch may have changed it) and mapped to the case whose
// code address it names; the switch on the result holds the case bodies.
//
//   GUEST_VAR(0x08a4b3d8, u32[13], g_RouterJumpTable);
//   switch (jump_case(g, g_RouterJumpTable, msg - 27, {0x089c3d10, 0x089c3d40, 0x089c3d90})) {
//     case 0: ...  // the block at 0x089c3d10
//     case 1: ...
//   }
//
// Where the description lists the cases only as blocks in code order, the table's distinct
// words in ascending order are those blocks:
//
//   switch (jump_block(g, g_RouterJumpTable, msg - 27, 4)) { case 0: ... case 3: ... }
//
// A word that names no listed case, or a table whose distinct words are not as many as the
// blocks, ends the run with the unknown-indirect line, the function's address as the site.
#pragma once
#include <algorithm>
#include <initializer_list>
#include <span>

#include "game/layer/guest_var.h"

// The same for a table known by its address and cases computed at run time (a function with
// several copies, whose case addresses lie at fixed offsets from each copy).
inline int jump_case(Game g, u32 table, u32 index, std::span<const u32> cases) {
  const u32 word = ::load<u32>(table + 4 * index);
  for (size_t i = 0; i < cases.size(); ++i)
    if (cases[i] == word) return static_cast<int>(i);
  recomp_trap_unknown_indirect(g.ctx, g_ram, g.self, word);
}

template <size_t N>
int jump_case(Game g, const GuestVar<u32[N]>& table, u32 index, std::initializer_list<u32> cases) {
  return jump_case(g, table.addr, index, std::span<const u32>(cases.begin(), cases.size()));
}

template <size_t N>
int jump_block(Game g, const GuestVar<u32[N]>& table, u32 index, size_t blocks) {
  const u32 word = ::load<u32>(table.addr + 4 * index);
  u32 distinct[N];
  for (size_t k = 0; k < N; ++k) distinct[k] = ::load<u32>(table.addr + 4 * static_cast<u32>(k));
  std::sort(distinct, distinct + N);
  const size_t count = static_cast<size_t>(std::unique(distinct, distinct + N) - distinct);
  const u32* at = std::find(distinct, distinct + count, word);
  if (count != blocks || at == distinct + count) recomp_trap_unknown_indirect(g.ctx, g_ram, g.self, word);
  return static_cast<int>(at - distinct);
}
