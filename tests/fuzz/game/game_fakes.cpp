#include "tests/fuzz/game/game_fakes.h"

#include <cstdio>
#include <cstring>

#include "game/hud/hud.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr u32 kRamCheckStart = 0x08800000;
constexpr u32 kRamCheckEnd = 0x09F00000;  // the test stack lies above
}  // namespace

void fuzz_fake_hud(GameMachine& m) {
  m.fake(Hud_StartSlotFlash);
  m.fake(Hud_SetMeterValue);
}

std::vector<u8> fuzz_ram_snapshot(const GameMachine& m) {
  return std::vector<u8>(m.ram + kRamCheckStart, m.ram + kRamCheckEnd);
}

void fuzz_check_ram(const GameMachine& m, const std::vector<u8>& before, std::initializer_list<FuzzRange> allowed) {
  constexpr u32 kChunk = 4096;
  for (u32 c = kRamCheckStart; c < kRamCheckEnd; c += kChunk) {
    if (std::memcmp(m.ram + c, before.data() + (c - kRamCheckStart), kChunk) == 0) continue;
    for (u32 a = c; a < c + kChunk; ++a) {
      if (m.ram[a] == before[a - kRamCheckStart]) continue;
      bool ok = false;
      for (const FuzzRange& r : allowed) ok = ok || (a >= r.start && a < r.end);
      if (!ok) std::fprintf(stderr, "[fuzz] guest memory changed at 0x%08x\n", a);
      FUZZ_CHECK(ok);
    }
  }
}
