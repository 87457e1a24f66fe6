// The test build of the program (kestrin-sdl3-test): the program's own main with the game's
// entry function replaced by a test function, and the accepted executable's digest taken from
// KESTRIN_TEST_BOOT_SHA256, so that synthetic discs boot. KESTRIN_TEST_ENTRY chooses what the
// entry does:
//   (unset)  reports the context, guest memory and environment it was started with, returns 0
//   "hang"   never returns (the watchdog's case)
//   "fault"  writes to a guest RAM page it made inaccessible (the crash report's case)
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/boot.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/recomp.h"
#include "runtime/core/threadman.h"

namespace {

constexpr u32 kEntry = 0x08804128;
constexpr u32 kFaultAddr = 0x09000000;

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
  return c.hi == 0 && c.lo == 0 && c.vfpu_cc == 0 && c.pfx_s == kVfpuPrefixIdentity &&
         c.pfx_t == kVfpuPrefixIdentity && c.pfx_d == 0;
}

void test_entry(GuestContext* ctx, u8* ram) {
  const std::string what = env_or("KESTRIN_TEST_ENTRY", "");
  if (what == "hang") {
    for (;;) pause();
  }
  if (what == "fault") {
    u8* page = guest_ptr(ram, kFaultAddr);
    mprotect(page, 4096, PROT_NONE);
    *reinterpret_cast<volatile u8*>(page) = 1;
  }
  std::printf("[entry] a0=%u a1=%08x k0=%08x gp=%08x sp=%08x ra=%08x fcr31=%08x pc=%08x\n", ctx->a0(), ctx->a1(),
              ctx->r[R_K0], ctx->r[R_GP], ctx->sp(), ctx->ra(), ctx->fcr31, ctx->pc);
  std::printf("[entry] others at reset %d, current thread %u\n", others_at_reset(*ctx) ? 1 : 0,
              threadman_current_uid());
  std::printf("[entry] argument \"%s\", byte at 09fffef0 %u\n", reinterpret_cast<const char*>(guest_ptr(ram, ctx->a1())),
              load<u8>(ram, 0x09FFFEF0));
  std::printf("[entry] image %08x\n", load<u32>(ram, kImageBase));
  std::printf("[entry] KESTRIN_FPS=%s KESTRIN_FONTDIR=%s KESTRIN_MEMSTICK=%s KESTRIN_WATCHDOG_S=%s\n",
              env_or("KESTRIN_FPS", "(unset)"), env_or("KESTRIN_FONTDIR", "(unset)"),
              env_or("KESTRIN_MEMSTICK", "(unset)"), env_or("KESTRIN_WATCHDOG_S", "(unset)"));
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
    func_registry_replace(kEntry, "test_entry", test_entry);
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
