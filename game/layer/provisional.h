// The registry of provisional addresses (provisional.inc): game functions and data that no
// description gives an address for are called, hooked and named like every other through
// one of these.
#pragma once
#include <array>

#include "runtime/core/recomp.h"

namespace provisional {
#define KESTRIN_PROVISIONAL(name, addr) inline constexpr u32 name = addr;
#define KESTRIN_PROVISIONAL_DATA(name, addr) inline constexpr u32 name = addr;
#include "game/layer/provisional.inc"
#undef KESTRIN_PROVISIONAL
#undef KESTRIN_PROVISIONAL_DATA

// Every entry of each group (after a leading 0, so that an empty group still makes an array).
inline constexpr auto k_functions = std::to_array<u32>({
    0,
#define KESTRIN_PROVISIONAL(name, addr) addr,
#define KESTRIN_PROVISIONAL_DATA(name, addr)
#include "game/layer/provisional.inc"
#undef KESTRIN_PROVISIONAL
#undef KESTRIN_PROVISIONAL_DATA
});
inline constexpr auto k_data = std::to_array<u32>({
    0,
#define KESTRIN_PROVISIONAL(name, addr)
#define KESTRIN_PROVISIONAL_DATA(name, addr) addr,
#include "game/layer/provisional.inc"
#undef KESTRIN_PROVISIONAL
#undef KESTRIN_PROVISIONAL_DATA
});

template <size_t N>
constexpr bool well_formed(const std::array<u32, N>& a, u32 lo, u32 hi, u32 step) {
  for (size_t i = 1; i < N; ++i) {
    if (a[i] < lo || a[i] >= hi || a[i] % step != 0) return false;
    if (i > 1 && a[i] <= a[i - 1]) return false;  // ascending, hence unique
  }
  return true;
}
static_assert(well_formed(k_functions, kProvisionalBase, kProvisionalDataBase, 0x10),
              "provisional.inc: function addresses must lie in 0x1E000000-0x1E7FFFFF, ascending, 0x10 apart");
static_assert(well_formed(k_data, kProvisionalDataBase, kProvisionalEnd, 0x10),
              "provisional.inc: data addresses must lie in 0x1E800000-0x1EFFFFFF, ascending, 16-aligned");

// True when a global of `size` bytes at addr fits: any address outside the provisional data
// range, or a registered data address with room up to the next one.
constexpr bool data_fits(u32 addr, u32 size) {
  if (addr < kProvisionalBase || addr >= kProvisionalEnd) return true;
  for (size_t i = 1; i < k_data.size(); ++i) {
    if (k_data[i] != addr) continue;
    const u32 end = i + 1 < k_data.size() ? k_data[i + 1] : kProvisionalEnd;
    return size <= end - addr;
  }
  return false;
}
}  // namespace provisional
