#include "tests/fuzz/game/game_fakes.h"

#include <cstdio>
#include <cstring>

#include "game/hud/hud.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr u32 kRamCheckStart = 0x08800000;
constexpr u32 kRamCheckEnd = 0x09F00000;  // the test stack lies above
}  // namespace

void FuzzMachineState::take(const GameMachine& m) {
  ram_.assign(m.ram + kUserMemoryBase, m.ram + kUserMemoryEnd);
  ctx_ = m.ctx;
}

void FuzzMachineState::restore(GameMachine& m) const {
  std::memcpy(m.ram + kUserMemoryBase, ram_.data(), ram_.size());
  m.ctx = ctx_;
  m.forget_calls();
}

void fuzz_fake_hud(GameMachine& m) {
  m.fake(Hud_StartSlotFlash);
  m.fake(Hud_SetMeterValue);
}

FuzzRamCheck::FuzzRamCheck() : before_(kRamCheckEnd - kRamCheckStart) {}

void FuzzRamCheck::take(const GameMachine& m) { std::memcpy(before_.data(), m.ram + kRamCheckStart, before_.size()); }

void FuzzRamCheck::check(const GameMachine& m, std::initializer_list<FuzzRange> allowed) const {
  constexpr u32 kChunk = 4096;
  for (u32 c = kRamCheckStart; c < kRamCheckEnd; c += kChunk) {
    if (std::memcmp(m.ram + c, before_.data() + (c - kRamCheckStart), kChunk) == 0) continue;
    for (u32 a = c; a < c + kChunk; ++a) {
      if (m.ram[a] == before_[a - kRamCheckStart]) continue;
      bool ok = false;
      for (const FuzzRange& r : allowed) ok = ok || (a >= r.start && a < r.end);
      if (!ok) std::fprintf(stderr, "[fuzz] guest memory changed at 0x%08x\n", a);
      FUZZ_CHECK(ok);
    }
  }
}
