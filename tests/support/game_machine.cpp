#include "tests/support/game_machine.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "runtime/core/fileio.h"
#include "runtime/core/game_notes.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/intrman.h"
#include "runtime/core/iso.h"
#include "runtime/core/kernel.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"
#include "runtime/ge/frontend/ge_commands.h"
#include "runtime/host/ctrl.h"
#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/frontend/ge_list.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/raster/ge_pixel.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/ge/raster/ge_texture.h"
#include "runtime/host/ctrl.h"
#include "runtime/media/audio.h"
#include "runtime/media/font_service.h"
#include "runtime/media/sas.h"

namespace {

// Fakes are plain function pointers in the function table and the import bindings: each
// slot's trampoline runs the closure installed in it. One machine at a time owns the slots.
constexpr int kSlots = 1024;
// Where the OS's user partition begins for game tests: above the game's data.
constexpr u32 kOsPartitionBegin = 0x08BA1000;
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
  ge_backend_use(nullptr);
}
}  // namespace

GameMachine::~GameMachine() {
  if (software_ge_) reset_software_ge(ram);
  fileio_reset();
  hle_trace_reset();
  game_notes_reset();
  std::copy(os_bound_.begin(), os_bound_.end(), g_bound);
  for (auto& s : s_slots) s = nullptr;
  s_used = 0;
}

CallStore::~CallStore() { std::free(data_); }

void CallStore::release() {
  std::free(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

void* CallStore::append(size_t bytes) {
  if (size_ == capacity_) {
    const size_t capacity = capacity_ ? 2 * capacity_ : 8;
    // The records are copied as bytes, which makes them anew at the new place.
    void* data = std::realloc(data_, capacity * bytes);
    if (!data) throw std::bad_alloc();
    data_ = static_cast<unsigned char*>(data);
    capacity_ = capacity;
  }
  return data_ + size_++ * bytes;
}

GameMachine::FakeHost& GameMachine::new_host(u32 self, const char* name, FakeBase* rec) {
  fakes_.emplace_back(rec);
  FakeHost& h = *hosts_.emplace_back(std::make_unique<FakeHost>());
  h.machine = this;
  h.rec = rec;
  h.self = self;
  h.name = name;
  return h;
}

void GameMachine::name_function(FakeHost& h, const std::string& label) {
  h.self = kTestCodeBase + 0x100 * functions_++;
  names_.push_back(std::make_unique<std::string>(label));
  h.name = names_.back()->c_str();
  by_addr_[h.self] = h.rec;
}

void GameMachine::install(u32 addr, const char* name, FakeHost& host) {
  auto fn = [&host](GuestContext* c, u8*) { host.run(host, c); };
  // A second fake at one address takes the first one's place (the first one's host stays, so
  // that a body may replace its own fake).
  if (auto it = slot_of_.find(addr); it != slot_of_.end()) {
    s_slots[it->second] = fn;
    return;
  }
  const int slot = take_slot(fn);
  if (slot < 0) return;
  slot_of_[addr] = slot;
  func_table_replace(addr, name, k_trampolines[static_cast<size_t>(slot)]);
}

void GameMachine::forget_calls() {
  for (const auto& f : fakes_) f->forget();
  trace = {};
  spied = {};
}

void GameMachine::bind_os(u32 stub_addr, FakeHost& host) {
  const int stub = hle_stub_index(stub_addr);
  EXPECT_GE(stub, 0) << "no import stub at " << std::hex << stub_addr;
  if (stub < 0) return;
  host.name = g_hle_stubs[stub].name;
  const int slot = take_slot([&host](GuestContext* c, u8*) { host.run(host, c); });
  if (slot < 0) return;
  g_bound[stub] = k_trampolines[static_cast<size_t>(slot)];
}

void GameMachine::bind_real(int stub) {
  if (const HleHandler h = handler_of(stub)) g_bound[stub] = h;
}

HleHandler GameMachine::handler_of(int stub) {
  EXPECT_GE(stub, 0) << "no such import stub";
  if (stub < 0) return nullptr;
  for (u32 i = 0; i < g_hle_impl_count; ++i)
    if (g_hle_impl[i].nid == g_hle_stubs[stub].nid) return g_hle_impl[i].handler;
  ADD_FAILURE() << "the runtime has no handler for " << g_hle_stubs[stub].name;
  return nullptr;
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

const GeState& GameMachine::ge_state() const { return g_ge; }

void GameMachine::use_os(const std::string& iso) {
  capture_stdout([] { hle_init(); });
  hle_set_trace(0);  // the OS-call log stays quiet; a test that reads it turns it on
  sysmem_reset();
  sysmem_set_partition_begin(kOsPartitionBegin);
  threadman_init(ram, &ctx);
  intrman_reset();
  kernel_reset_dmac_log();
  kernel_set_dmac_listener(nullptr);
  fileio_reset();
  ctrl_reset();          // the pad script of KESTRIN_TEST_INPUT is read anew
  font_service_reset();  // the system fonts are looked for anew, in this run's font folder
  sas_reset();           // the game's mixer starts on a mixer and channels of its own
  audio_reset();
  if (!iso.empty()) {
    int mounted = 0;
    capture_stderr([&] { capture_stdout([&] { mounted = iso_mount(iso.c_str()); }); });
    EXPECT_EQ(mounted, 1) << "the disc image " << iso << " does not mount";
  }
}

s32 GameMachine::start_thread(const std::string& name, u32 entry, s32 priority) {
  // The name goes below the stack pointer, where nothing lives.
  const u32 at = (ctx.r[R_SP] - 256) & ~15u;
  poke_str(at, name.substr(0, 31));
  const s32 id = os::sceKernelCreateThread(game(), Ptr<const char>(at), entry, priority, 0x4000, 0, 0);
  EXPECT_GE(id, 0) << "thread " << name << " not created";
  EXPECT_EQ(os::sceKernelStartThread(game(), id, 0, 0), 0);
  return id;
}

void GameMachine::run_threads() {
  // The scheduler's log lines are noise in a passing test, but GoogleTest prints the
  // failures of checks made inside guest threads to the same stream: give them back.
  const std::string out = capture_stdout([] { threadman_run(); });
  if (testing::Test::HasFailure()) std::fputs(out.c_str(), stdout);
}

u64 GameMachine::now_us() const { return threadman_now_us(); }

void GameMachine::spy(const std::vector<u32>& addrs) {
  for (u32 addr : addrs) {
    auto& next = *spied_next_.emplace_back(std::make_unique<RecompFn>(nullptr));
    const int slot = take_slot([this, addr, &next](GuestContext* c, u8* r) {
      spied.push_back(addr);
      next(c, r);
    });
    if (slot < 0) return;
    EXPECT_EQ(hook_install(addr, k_trampolines[static_cast<size_t>(slot)], &next), 0)
        << "no function at " << std::hex << addr;
  }
}
