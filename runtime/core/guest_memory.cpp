#include "runtime/core/guest_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/guest_context.h"
#include "runtime/core/host_objects.h"

u8* g_ram = nullptr;

u8* guest_ram_try_init() {
  if (g_ram) return g_ram;
  size_t total = size_t{kGuestRamSize} + kGuestRamTailGuard;
  // Anonymous pages are zero and committed only when touched.
  void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  g_ram = static_cast<u8*>(p);
  return g_ram;
}

u8* guest_ram_init() {
  if (guest_ram_try_init()) return g_ram;
  std::fprintf(stderr, "[kestrin] cannot allocate guest RAM (512 MB)\n");
  std::exit(1);
}

void guest_ram_clear() {
  host_objects_clear();  // their handles are guest addresses
  if (!g_ram) return;
  // Giving the pages back is both faster than memset and leaves them zero.
  size_t total = size_t{kGuestRamSize} + kGuestRamTailGuard;
  if (madvise(g_ram, total, MADV_DONTNEED) != 0) std::memset(g_ram, 0, total);
}

size_t guest_read(u8* ram, u32 addr, void* dst, size_t n) {
  if (n == 0) return 0;  // dst may then be null
  u32 off = addr & kGuestAddrMask;
  n = std::min<size_t>(n, size_t{kGuestRamSize} - off);
  std::memcpy(dst, ram + off, n);
  return n;
}

size_t guest_write(u8* ram, u32 addr, const void* src, size_t n) {
  if (n == 0) return 0;  // src may then be null
  u32 off = addr & kGuestAddrMask;
  n = std::min<size_t>(n, size_t{kGuestRamSize} - off);
  std::memcpy(ram + off, src, n);
  return n;
}

size_t guest_strcpy(u8* ram, u32 addr, char* dst, size_t cap) {
  size_t i = 0;
  for (; i + 1 < cap; ++i) {
    char c = static_cast<char>(ram[(addr + i) & kGuestAddrMask]);
    if (c == 0) break;
    dst[i] = c;
  }
  dst[i] = 0;
  return i;
}

void guest_context_reset(GuestContext* ctx) {
  std::memset(ctx, 0, sizeof(*ctx));
  ctx->pfx_s = kVfpuPrefixIdentity;
  ctx->pfx_t = kVfpuPrefixIdentity;
}
