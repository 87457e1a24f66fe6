// The dispatch every OS call goes through, and the binding of the game's OS imports to the
// handlers that stand in for the PSP functions. Both tables come from the OS table
// (os_table.inc); the handlers register themselves (os_table.h).
#pragma once
#include "runtime/core/hle_log.h"
#include "runtime/core/recomp.h"

// An OS handler at the register level: reads its arguments and writes its result by the guest
// calling convention (os_table.h makes one from each typed handler).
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
  HleHandler handler;  // null until the handler of that name has registered itself
};

// The 230 import stubs of the game executable, ascending by stub address.
extern const HleStub g_hle_stubs[];
extern const u32 g_hle_stub_count;

// Every PSP function the runtime implements (237), filled with the handlers registered in the
// program: a service left out of a program leaves its rows without one.
extern HleImpl g_hle_impl[];
extern const u32 g_hle_impl_count;

// One handler per stub, parallel to g_hle_stubs; null where the import has no handler.
extern HleHandler g_bound[];

// Stub addresses by function name, for typed OS-import wrappers: hle_stub::sceIoOpen.
namespace hle_stub {
#define OS_IMPORT(stub, nid, module, fn, ret, params) inline constexpr u32 fn = stub;
#define OS_IMPORT_UNHANDLED OS_IMPORT
#define OS_EXTRA(nid, fn, ret, params)
#define OS_UNBOUND(fn, ret, params)
#include "runtime/core/os_table.inc"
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

// Gives every row of g_hle_impl named `name` its handler (a handler registering itself).
void hle_register_handler(const char* name, HleHandler handler);

// ---- function hooks (hooks.cpp) -------------------------------------------------------
// 1: direct calls go through g_func_ptr, so a hook is seen by every caller.
int hook_available();
// Index of the function starting exactly at addr, or -1.
int hook_index(u32 addr);
// Replaces the function at addr; the one it replaces goes to *previous (when given) so the
// hook can continue with it. A function the image's words also enter at other addresses
// (func_word_addresses) is replaced there too. Returns 0, or -1 when addr is no function start.
int hook_install(u32 addr, RecompFn fn, RecompFn* previous);
