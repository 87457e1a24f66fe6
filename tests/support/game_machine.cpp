#include "tests/support/game_machine.h"

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/ge/frontend/ge_commands.h"
#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/frontend/ge_list.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/raster/ge_pixel.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/ge/raster/ge_texture.h"

namespace {

// Fakes are plain function pointers in the function table and the import bindings: each
// slot's trampoline runs the closure installed in it. One machine at a time owns the slots.
constexpr int kSlots = 1024;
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

namespace {
void reset_software_ge(u8* ram) {
  ge_set_ram(ram);
  ge_state_reset();
  ge_list_reset();
  ge_unhandled_reset();
  ge_texture_reset();
  ge_pixel_reset();
  ge_raster_reset();
  ge_prim_reset();
  ge_stat_reset();
  ge_set_gpu_hooks(nullptr);
}
}  // namespace

GameMachine::~GameMachine() {
  if (software_ge_) reset_software_ge(ram);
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

void GameMachine::bind_real(int stub) {
  EXPECT_GE(stub, 0) << "no such import stub";
  if (stub < 0) return;
  for (u32 i = 0; i < g_hle_impl_count; ++i) {
    if (g_hle_impl[i].nid != g_hle_stubs[stub].nid) continue;
    g_bound[stub] = g_hle_impl[i].handler;
    return;
  }
  ADD_FAILURE() << "the runtime has no handler for " << g_hle_stubs[stub].name;
}

void GameMachine::use_software_ge() {
  reset_software_ge(ram);
  software_ge_ = true;
  real(os::sceGeListEnQueue);
  real(os::sceGeDrawSync);
  real(os::sceGeSetCallback);
  real(os::sceGeEdramGetAddr);
  real(os::sceKernelDcacheWritebackAll);
}

void GameMachine::run_ge_list(u32 list) {
  os::sceGeListEnQueue(game(), list, 0, -1, 0);
  os::sceGeDrawSync(game(), 0);
}

const GeState& GameMachine::ge_state() const { return ge; }

void GameMachine::spy(const std::vector<u32>& addrs) {
  for (u32 addr : addrs) {
    auto& next = *spied_next_.emplace_back(std::make_unique<RecompFn>(nullptr));
    const int slot = take_slot([this, addr, &next](GuestContext* c, u8* r) {
      spied.push_back(addr);
      next(c, r);
    });
    if (slot < 0) return;
    EXPECT_EQ(hook_install(addr, k_trampolines[static_cast<size_t>(slot)], &next), 0) << "no function at " << std::hex << addr;
  }
}
