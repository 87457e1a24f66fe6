/*
 * Routes a guest call on an import stub's address to a host handler. Handlers register by name in
 * g_hle_impl, hle_bind matches those rows to the stubs by NID and fills g_bound, and
 * hle_dispatch_stub turns the address into an index into g_bound. Binding copies the handler
 * pointers, so a handler registered later takes effect only at the next bind.
 */
#include "runtime/core/hle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/threadman.h"

const HleStub g_hle_stubs[] = {
#define OS_IMPORT(stub, nid, module, fn, ret, params) {stub, nid, #module, #fn},
#define OS_IMPORT_UNHANDLED OS_IMPORT
#define OS_EXTRA(nid, fn, ret, params)
#define OS_UNBOUND(fn, ret, params)
#include "runtime/core/os_table.inc"
};
const u32 g_hle_stub_count = sizeof(g_hle_stubs) / sizeof(g_hle_stubs[0]);
static_assert(sizeof(g_hle_stubs) / sizeof(g_hle_stubs[0]) == 230);

// Constant-initialised, so that handlers registering themselves during static initialisation
// always find it complete.
HleImpl g_hle_impl[] = {
#define OS_IMPORT(stub, nid, module, fn, ret, params) {nid, #fn, nullptr},
#define OS_IMPORT_UNHANDLED(stub, nid, module, fn, ret, params)
#define OS_EXTRA(nid, fn, ret, params) {nid, #fn, nullptr},
#define OS_UNBOUND(fn, ret, params)
#include "runtime/core/os_table.inc"
};
const u32 g_hle_impl_count = sizeof(g_hle_impl) / sizeof(g_hle_impl[0]);
static_assert(sizeof(g_hle_impl) / sizeof(g_hle_impl[0]) == 237);

// Parallel to g_hle_stubs: entry i serves stub i, and null makes a call to it abort.
HleHandler g_bound[sizeof(g_hle_stubs) / sizeof(g_hle_stubs[0])];

namespace {
u32 s_bound_count = 0;

constexpr u32 kFirstStub = 0x08A246AC;
constexpr u32 kStubSpacing = 8;
}  // namespace

void hle_register_handler(const char* name, HleHandler handler) {
  // The scan goes on after a match, so rows sharing a name all get the handler; an unknown name
  // changes nothing.
  for (HleImpl& row : g_hle_impl)
    if (std::strcmp(row.name, name) == 0) row.handler = handler;
}

// Stubs lie 8 bytes apart in ascending order, so the index follows from the address.
int hle_stub_index(u32 addr) {
  // The lower bound is tested first because the unsigned subtraction would wrap. 0x08A246BC lies
  // 16 bytes past the first stub and gives index 2; 0x08A246B0 lies 4 past and gives -1.
  if (addr < kFirstStub || (addr - kFirstStub) % kStubSpacing != 0) return -1;
  u32 i = (addr - kFirstStub) / kStubSpacing;
  // The row must also hold this very address, so a gap in the table yields -1 instead of a
  // neighbour's handler.
  if (i >= g_hle_stub_count || g_hle_stubs[i].stub_addr != addr) return -1;
  return static_cast<int>(i);
}

void hle_bind(const HleImpl* impl, u32 count) {
  s_bound_count = 0;
  for (u32 s = 0; s < g_hle_stub_count; ++s) {
    g_bound[s] = nullptr;
    for (u32 i = 0; i < count; ++i) {
      if (impl[i].nid == g_hle_stubs[s].nid) {
        g_bound[s] = impl[i].handler;
        // The first row with the NID decides, even if its handler is null.
        break;
      }
    }
    if (g_bound[s]) ++s_bound_count;
  }
  std::printf("[hle] bound %u/%u imports (%u still unimplemented)\n", s_bound_count, g_hle_stub_count,
              g_hle_stub_count - s_bound_count);
}

void hle_init() { hle_bind(g_hle_impl, g_hle_impl_count); }

u32 hle_bound_count() { return s_bound_count; }

void hle_dispatch_stub(GuestContext* ctx, u8* ram, u32 stub_addr) {
  int i = hle_stub_index(stub_addr);
  if (i < 0) {
    std::fprintf(stderr, "[hle] call to unknown stub %08x from %08x\n", stub_addr, ctx->r[R_RA]);
    std::fflush(stderr);
    std::abort();
  }
  HleHandler h = g_bound[i];
  if (!h) {
    const HleStub& s = g_hle_stubs[i];
    std::fprintf(stderr,
                 "[kestrin] UNIMPLEMENTED %s::%s (NID %08X) called from %08X\n"
                 "          a0=%08x a1=%08x a2=%08x a3=%08x\n",
                 s.module, s.name, s.nid, ctx->r[R_RA], ctx->r[R_A0], ctx->r[R_A1], ctx->r[R_A2], ctx->r[R_A3]);
    // abort need not flush stdio buffers, so log lines still waiting could be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    std::abort();
  }
  // While the OS serves the call the thread is in the import's stub: a thread report shows
  // where a waiting thread waits. The caller's context is the same after the call.
  const u32 pc = ctx->pc;
  ctx->pc = stub_addr;
  h(ctx, ram);
  ctx->pc = pc;
  threadman_note_hle_call();
}
