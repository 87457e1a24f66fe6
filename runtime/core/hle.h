// Binding of the game's OS imports to the handlers that stand in for the PSP functions,
// the dispatch every OS call goes through, the OS-call log and the guest-string helper.
#pragma once
#include "runtime/core/recomp.h"

// An OS handler: reads a0-a3 then t0-t3, writes v0 (and clears v1 as a rule).
using HleHandler = RecompFn;

struct HleStub {
  u32 stub_addr;       // guest address of the import stub
  u32 nid;             // the PSP's function id
  const char* module;  // e.g. "IoFileMgrForUser"
  const char* name;    // e.g. "sceIoOpen"
};

struct HleImpl {
  u32 nid;
  const char* name;
  HleHandler handler;
};

// The 230 import stubs of the game executable, ascending by stub address.
extern const HleStub g_hle_stubs[];
extern const u32 g_hle_stub_count;

// Every implemented PSP function (defined with the whole runtime, which knows every
// service's handlers).
extern const HleImpl g_hle_impl[];
extern const u32 g_hle_impl_count;

// One handler per stub, parallel to g_hle_stubs; null where the import has no handler.
extern HleHandler g_bound[];

// Stub addresses by function name, for typed OS-import wrappers: hle_stub::sceIoOpen.
namespace hle_stub {
#define KESTRIN_STUB(addr, nid, module, fn) inline constexpr u32 fn = addr;
#include "runtime/core/hle_stubs.inc"
#undef KESTRIN_STUB
}  // namespace hle_stub

// Binds every stub to the first implementation with its NID and prints the count.
// hle_init() binds the runtime's own table (g_hle_impl); tests may bind a table of theirs.
void hle_init();
void hle_bind(const HleImpl* impl, u32 count);
// Number of stubs bound by the last binding.
u32 hle_bound_count();

// Index of the import stub at stub_addr in g_hle_stubs, or -1.
int hle_stub_index(u32 stub_addr);

// The target of every OS call in game code.
void hle_dispatch_stub(GuestContext* ctx, u8* ram, u32 stub_addr);

// The OS-call log: one printf-style line on standard output while tracing is on.
void hle_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int hle_trace_enabled();
void hle_set_trace(int on);
// Forgets the forced value and the cached environment answer (tests).
void hle_trace_reset();

// The zero-terminated guest string at addr, at most 511 characters; "(null)" for address 0.
// The text stays valid over the next three calls, so one log line may show up to four
// guest strings.
const char* hle_cstr(u8* ram, u32 addr);

// ---- function hooks (hooks.cpp) -------------------------------------------------------
// 1: direct calls go through g_func_ptr, so a hook is seen by every caller.
int hook_available();
// Index of the function starting exactly at addr, or -1.
int hook_index(u32 addr);
// Replaces the function at addr; the one it replaces goes to *previous (when given) so the
// hook can continue with it. Returns 0, or -1 when addr is no function start.
int hook_install(u32 addr, RecompFn fn, RecompFn* previous);
