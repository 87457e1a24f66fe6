// The test build of the program (kestrin-sdl3-test): the program's own main with the game's
// entry function replaced by a test function, and the accepted executable's digest taken from
// KESTRIN_TEST_BOOT_SHA256, so that synthetic discs boot. KESTRIN_TEST_ENTRY chooses what the
// entry does:
//   (unset)  reports the context, guest memory and environment it was started with, gives the
//            display its first frame and returns 0
//   "idle"   the same without the frame: a run that ends before the game showed one
//   "hang"   never returns (the watchdog's case)
//   "fault"  writes to a guest RAM page it made inaccessible (the crash report's case)
//   "run"    starts a guest thread that waits for the vblank forever, so that the scheduler
//            runs until something ends the run (the stop signals' case)
//   "save"   prints the save file it finds in the memory-stick folder, then writes the save
//            file (where player files land)
//   "game"   leaves the game's own entry in place: the game boots from the disc (a synthetic one,
//            tests/support/synthetic_game.h), with stand-ins at the addresses of the game
//            functions on its way that have no body yet (tests/support/boot_stand_ins.h)
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/core/boot.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/host_path.h"
#include "runtime/core/recomp.h"
#include "runtime/core/threadman.h"
#include "tests/support/boot_stand_ins.h"

namespace {

constexpr u32 kEntry = 0x08804128;
constexpr u32 kFaultAddr = 0x09000000;
constexpr u32 kRunThreadEntry = 0x08804200;
constexpr u32 kRunThreadName = 0x09000100;

const char* env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// True when every register the loader does not set is in its reset state.
bool others_at_reset(const GuestContext& c) {
  for (u32 i = 0; i < 32; ++i) {
    const bool set = i == R_A0 || i == R_A1 || i == R_K0 || i == R_GP || i == R_SP || i == R_RA;
    if (!set && c.r[i] != 0) return false;
  }
  for (f32 f : c.f)
    if (f != 0.0f || std::signbit(f)) return false;
  for (u32 v : c.v)
    if (v != 0) return false;
  return c.hi == 0 && c.lo == 0 && c.vfpu_cc == 0 && c.pfx_s == kVfpuPrefixIdentity && c.pfx_t == kVfpuPrefixIdentity &&
         c.pfx_d == 0;
}

void run_thread(GuestContext*, u8*) {
  for (;;) threadman_wait_vblank();
}

// Starts run_thread through the OS calls the game uses.
void start_run_thread(GuestContext* ctx, u8* ram) {
  guest_write(ram, kRunThreadName, "run", 4);
  GuestContext call = *ctx;
  call.a0() = kRunThreadName;
  call.a1() = kRunThreadEntry;
  call.a2() = 32;
  call.a3() = 0x4000;
  call.r[R_T0] = 0;
  call.r[R_T1] = 0;
  hle_dispatch_stub(&call, ram, hle_stub::sceKernelCreateThread);
  const u32 uid = call.v0();
  call.a0() = uid;
  call.a1() = 0;
  call.a2() = 0;
  hle_dispatch_stub(&call, ram, hle_stub::sceKernelStartThread);
  std::printf("[entry] started thread %u\n", uid);
}

// The frame a game shows as it starts: VRAM's first buffer, as the game's own start-up sets it.
void show_first_frame(GuestContext* ctx, u8* ram) {
  GuestContext call = *ctx;
  call.a0() = 0x04000000;
  call.a1() = 512;
  call.a2() = 3;
  call.a3() = 1;
  hle_dispatch_stub(&call, ram, hle_stub::sceDisplaySetFrameBuf);
}

void save_and_report() {
  const std::filesystem::path save = host_path_memstick_root() + "/PSP/SAVEDATA/KESTRINTEST/DATA.BIN";
  std::ifstream in(save);
  std::stringstream old;
  old << in.rdbuf();
  std::printf("[entry] save found: %s\n", in.is_open() ? old.str().c_str() : "(none)");
  std::error_code ec;
  std::filesystem::create_directories(save.parent_path(), ec);
  std::ofstream(save) << "saved game";
}

void test_entry(GuestContext* ctx, u8* ram) {
  const std::string what = env_or("KESTRIN_TEST_ENTRY", "");
  if (what == "hang") {
    for (;;) pause();
  }
  if (what == "run") start_run_thread(ctx, ram);
  if (what == "save") save_and_report();
  if (what == "fault") {
    u8* page = guest_ptr(ram, kFaultAddr);
    mprotect(page, 4096, PROT_NONE);
    *reinterpret_cast<volatile u8*>(page) = 1;
  }
  std::printf("[entry] a0=%u a1=%08x k0=%08x gp=%08x sp=%08x ra=%08x fcr31=%08x pc=%08x\n", ctx->a0(), ctx->a1(),
              ctx->r[R_K0], ctx->r[R_GP], ctx->sp(), ctx->ra(), ctx->fcr31, ctx->pc);
  std::printf("[entry] others at reset %d, current thread %u\n", others_at_reset(*ctx) ? 1 : 0,
              threadman_current_uid());
  std::printf("[entry] argument \"%s\", byte at 09fffef0 %u\n",
              reinterpret_cast<const char*>(guest_ptr(ram, ctx->a1())), load<u8>(ram, 0x09FFFEF0));
  std::printf("[entry] image %08x\n", load<u32>(ram, kImageBase));
  std::printf("[entry] KESTRIN_FPS=%s KESTRIN_FONTDIR=%s KESTRIN_MEMSTICK=%s KESTRIN_WATCHDOG_S=%s\n",
              env_or("KESTRIN_FPS", "(unset)"), env_or("KESTRIN_FONTDIR", "(unset)"),
              env_or("KESTRIN_MEMSTICK", "(unset)"), env_or("KESTRIN_WATCHDOG_S", "(unset)"));
  std::printf("[entry] the OS-call log is %s\n", hle_trace_enabled() ? "on" : "off");
  if (what != "idle") show_first_frame(ctx, ram);
  ctx->v0() = 0;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct TestBuild {
  TestBuild() {
    if (std::strcmp(env_or("KESTRIN_TEST_ENTRY", ""), "game") == 0) {
      for (const BootStandIn& s : boot_stand_ins()) func_registry_add(s.addr, s.name, s.fn);
    } else {
      func_registry_replace(kEntry, "test_entry", test_entry);
    }
    func_registry_replace(kRunThreadEntry, "run_thread", run_thread);
    const char* hex = std::getenv("KESTRIN_TEST_BOOT_SHA256");
    if (!hex || std::strlen(hex) != 2 * kSha256Size) return;
    u8 digest[kSha256Size];
    for (size_t i = 0; i < kSha256Size; ++i) {
      const int hi = hex_digit(hex[2 * i]), lo = hex_digit(hex[2 * i + 1]);
      if (hi < 0 || lo < 0) return;
      digest[i] = u8(hi << 4 | lo);
    }
    boot_set_expected_digest(digest);
  }
} s_test_build;

}  // namespace
