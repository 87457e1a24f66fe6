// Provisional addresses: game functions and data that no description gives an address for are
// called, hooked and named like every other through one of these.
//
// Each area of the game has its own range and its own list, game/layer/provisional/<area>.inc,
// one line each:
//   KESTRIN_PROVISIONAL(name, address)       a function: in the area's 0x2000-byte function
//                                            range, 0x10 apart
//   KESTRIN_PROVISIONAL_DATA(name, address)  data: in the area's data range, 16-aligned; a global
//                                            may use the room up to the next data line
// Lines ascend within each group and addresses are never reused; when a real address becomes
// known, the line is removed and the declaration takes the real address. A new line goes at
// the end of its group in its area's list. Data the GE reads (lists, palettes, textures) cannot
// lie here: GE addresses have 28 bits.
//
// Code that names an area's addresses includes the area's header,
// game/layer/provisional/<area>.h, and so sees only that area's lines: a line added to one area
// rebuilds only the code that names that area. Declare such a function as
// GAME_FN(provisional::Name, Name, ...) and such a global as GUEST_VAR(provisional::g_Name, Type,
// g_Name).
#pragma once
#include <array>

#include "runtime/core/recomp.h"

namespace provisional {

// One area's lines (each area's header specialises it, keyed by the start of its data range).
template <u32 DataBase>
struct Area;

template <size_t N>
constexpr bool well_formed(const std::array<u32, N>& a, u32 lo, u32 hi) {
  for (size_t i = 1; i < N; ++i) {
    if (a[i] < lo || a[i] >= hi || a[i] % 0x10 != 0) return false;
    if (i > 1 && a[i] <= a[i - 1]) return false;  // ascending, hence unique
  }
  return true;
}

// The first data area is the C library's and the first game data's, eight ranges long.
inline constexpr u32 kAreaDataBytes = 0x10000;
inline constexpr u32 kBaseAreaDataEnd = kProvisionalDataBase + 8 * kAreaDataBytes;

// The key of the area whose data range holds addr: 0 for an address outside the provisional
// ranges, 1 for one in the function ranges (no global may lie there).
constexpr u32 area_of(u32 addr) {
  if (addr < kProvisionalBase || addr >= kProvisionalEnd) return 0;
  if (addr < kProvisionalDataBase) return 1;
  if (addr < kBaseAreaDataEnd) return kProvisionalDataBase;
  return addr & ~(kAreaDataBytes - 1);
}

// True when a global of `size` bytes at addr fits: any address outside the provisional ranges,
// or a registered data address with room up to the next one of its area.
template <u32 Key>
constexpr bool data_fits(u32 addr, u32 size) {
  if constexpr (Key == 0) {
    return true;
  } else if constexpr (Key == 1) {
    return false;
  } else {
    const auto& d = Area<Key>::data;
    for (size_t i = 1; i < d.size(); ++i) {
      if (d[i] != addr) continue;
      const u32 end = i + 1 < d.size() ? d[i + 1] : Area<Key>::data_end;
      return size <= end - addr;
    }
    return false;
  }
}

}  // namespace provisional
