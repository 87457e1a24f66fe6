#include "tests/support/game_machine.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Fakes are plain function pointers in the function table and the import bindings: each
// slot's trampoline runs the closure installed in it. One machine at a time owns the slots.
constexpr int kSlots = 256;
std::function<void(GuestContext*, u8*)> s_slots[kSlots];
int s_used = 0;

template <int N>
void trampoline(GuestContext* c, u8* r) {
  s_slots[N](c, r);
}
template <int... N>
constexpr auto make_trampolines(std::integer_sequence<int, N...>) {
  return std::array<RecompFn, sizeof...(N)>{&trampoline<N>...};
}
constexpr auto k_trampolines = make_trampolines(std::make_integer_sequence<int, kSlots>{});

int take_slot(std::function<void(GuestContext*, u8*)> fn) {
  if (s_used == kSlots) {
    ADD_FAILURE() << "more than " << kSlots << " fakes in one test";
    return -1;
  }
  s_slots[s_used] = std::move(fn);
  return s_used++;
}

}  // namespace

GameMachine::GameMachine() : os_bound_(g_bound, g_bound + g_hle_stub_count) {
  for (auto& s : s_slots) s = nullptr;
  s_used = 0;
  build();
}

GameMachine::~GameMachine() {
  std::copy(os_bound_.begin(), os_bound_.end(), g_bound);
  for (auto& s : s_slots) s = nullptr;
  s_used = 0;
}

void GameMachine::install(u32 addr, const char* name, std::function<void(GuestContext*, u8*)> fn) {
  // A second fake at one address takes the first one's place.
  if (auto it = slot_of_.find(addr); it != slot_of_.end()) {
    s_slots[it->second] = std::move(fn);
    return;
  }
  const int slot = take_slot(std::move(fn));
  if (slot < 0) return;
  func_registry_replace(addr, name, k_trampolines[static_cast<size_t>(slot)]);
  slot_of_[addr] = slot;
  build();
}

void GameMachine::bind_os(int stub, std::function<void(GuestContext*, u8*)> fn) {
  const int slot = take_slot(std::move(fn));
  if (slot < 0) return;
  g_bound[stub] = k_trampolines[static_cast<size_t>(slot)];
}
