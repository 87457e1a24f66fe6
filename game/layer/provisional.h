// The registry of provisional addresses (provisional.inc): game functions that no description
// gives an address for are called, hooked and named like every other through one of these.
#pragma once
#include <array>

#include "runtime/core/types.h"

inline constexpr u32 kProvisionalBase = 0x1E000000;
inline constexpr u32 kProvisionalEnd = 0x1F000000;

namespace provisional {
#define KESTRIN_PROVISIONAL(name, addr) inline constexpr u32 name = addr;
#include "game/layer/provisional.inc"
#undef KESTRIN_PROVISIONAL

// Every entry (after a leading 0, so that an empty registry still makes an array).
inline constexpr auto k_all = std::to_array<u32>({
    0,
#define KESTRIN_PROVISIONAL(name, addr) addr,
#include "game/layer/provisional.inc"
#undef KESTRIN_PROVISIONAL
});

constexpr bool well_formed() {
  for (size_t i = 1; i < k_all.size(); ++i) {
    if (k_all[i] < kProvisionalBase || k_all[i] >= kProvisionalEnd) return false;
    if (i > 1 && k_all[i] <= k_all[i - 1]) return false;  // ascending, hence unique
  }
  return true;
}
static_assert(well_formed(), "provisional.inc: addresses must lie in the reserved range, ascending");
}  // namespace provisional
