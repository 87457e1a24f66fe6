// The function table and the three doors through which game code runs: direct calls
// through g_func_ptr, calls through a register (recomp_call_indirect), and the traps that
// end the process on states a correct run never reaches.
#pragma once
#include "runtime/core/guest_context.h"

// A game function or an OS handler: works on the context's registers and guest RAM.
using RecompFn = void (*)(GuestContext* ctx, u8* ram);

// The function table: ascending guest start addresses and, entry for entry, the host
// function currently serving each (a hook may have replaced it; never null once built).
extern u32* g_func_addr;
extern RecompFn* g_func_ptr;
extern u32 g_func_count;

// ---- registry (func_table.cpp) -------------------------------------------------------
// Game modules add their functions here; func_table_build turns the registry into the
// sorted table. Adding an address twice is a fault: the build reports both names and aborts.
void func_registry_add(u32 addr, const char* name, RecompFn fn);
// Registers fn in place of whatever else is registered at addr (or alone, when nothing is):
// tests put fakes where the real functions stand. Two replacements at one address abort.
void func_registry_replace(u32 addr, const char* name, RecompFn fn);
// Sorts the registry into g_func_addr / g_func_ptr. Called once at start-up (and by tests
// after they register their functions); a rebuild drops any hooks.
void func_table_build();
// Empties the table and takes the registry back to what was registered before main (the
// game's own functions); tests then add theirs on top.
void func_table_reset();
// Index of the function starting exactly at addr, or -1 (no search below the image base).
int func_index(u32 addr);
// The registered name of the function starting exactly at addr, or null.
const char* func_name(u32 addr);

// Registers a function at static-initialisation time: `static FuncRegistrar r{addr, "name", fn};`
struct FuncRegistrar {
  FuncRegistrar(u32 addr, const char* name, RecompFn fn) { func_registry_add(addr, name, fn); }
};

// ---- look-up and indirect calls (recomp.cpp) -----------------------------------------
// A layer above may substitute the function found for an address (quality-of-life
// wrappers first, then mods). Each answers null to leave the address alone.
using LookupOverride = RecompFn (*)(u32 addr, RecompFn current);
void recomp_set_lookup_overrides(LookupOverride qol, LookupOverride mod);

// Host function for a guest function start, after overrides; null for any other address.
RecompFn recomp_lookup(u32 addr);
// Calls the function at target on (ctx, ram); traps when target is no function start.
void recomp_call_indirect(GuestContext* ctx, u8* ram, u32 site, u32 target);

// ---- traps: one line to standard error, then abort ------------------------------------
[[noreturn]] void recomp_trap_unknown_indirect(GuestContext* ctx, u8* ram, u32 site, u32 target);
[[noreturn]] void recomp_break(GuestContext* ctx, u8* ram, u32 addr, u32 code);
[[noreturn]] void recomp_trap_unimplemented(GuestContext* ctx, u8* ram, u32 addr, const char* what);
