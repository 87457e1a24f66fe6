#include "runtime/core/hle.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/threadman.h"

const HleStub g_hle_stubs[] = {
#define KESTRIN_STUB(addr, nid, module, fn) {addr, nid, module, #fn},
#include "runtime/core/hle_stubs.inc"
#undef KESTRIN_STUB
};
const u32 g_hle_stub_count = sizeof(g_hle_stubs) / sizeof(g_hle_stubs[0]);
static_assert(sizeof(g_hle_stubs) / sizeof(g_hle_stubs[0]) == 230);

HleHandler g_bound[sizeof(g_hle_stubs) / sizeof(g_hle_stubs[0])];

namespace {
u32 s_bound_count = 0;

constexpr u32 kFirstStub = 0x08A246AC;
constexpr u32 kStubSpacing = 8;

enum class Trace { Unset, On, Off };
Trace s_forced = Trace::Unset;
Trace s_env = Trace::Unset;
}  // namespace

// Stubs lie 8 bytes apart in ascending order, so the index follows from the address.
int hle_stub_index(u32 addr) {
  if (addr < kFirstStub || (addr - kFirstStub) % kStubSpacing != 0) return -1;
  u32 i = (addr - kFirstStub) / kStubSpacing;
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
        break;
      }
    }
    if (g_bound[s]) ++s_bound_count;
  }
  std::printf("[hle] bound %u/%u imports (%u still unimplemented)\n", s_bound_count, g_hle_stub_count,
              g_hle_stub_count - s_bound_count);
}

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
                 s.module, s.name, s.nid, ctx->r[R_RA], ctx->r[R_A0], ctx->r[R_A1], ctx->r[R_A2],
                 ctx->r[R_A3]);
    std::fflush(stdout);
    std::fflush(stderr);
    std::abort();
  }
  h(ctx, ram);
  threadman_note_hle_call();
}

int hle_trace_enabled() {
  if (s_forced != Trace::Unset) return s_forced == Trace::On;
  if (s_env == Trace::Unset) {
    const char* q = std::getenv("KESTRIN_QUIET");
    bool on = q == nullptr || q[0] == 0 || std::strcmp(q, "0") == 0;
    s_env = on ? Trace::On : Trace::Off;
  }
  return s_env == Trace::On;
}

void hle_set_trace(int on) { s_forced = on ? Trace::On : Trace::Off; }

void hle_trace_reset() {
  s_forced = Trace::Unset;
  s_env = Trace::Unset;
}

void hle_log(const char* fmt, ...) {
  if (!hle_trace_enabled()) return;
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::fputc('\n', stdout);
}

const char* hle_cstr(u8* ram, u32 addr) {
  if (addr == 0) return "(null)";
  // A small ring of buffers: a log line that prints two guest strings keeps both.
  static char s_buf[4][512];
  static unsigned s_next = 0;
  char* buf = s_buf[s_next++ % 4];
  guest_strcpy(ram, addr, buf, sizeof(s_buf[0]));
  return buf;
}
