// The function table and the three doors through which game code runs: direct calls
// through g_func_ptr, calls through a register (recomp_call_indirect), and the traps that
// end the process on states a correct run never reaches.
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/link_records.h"

#include <vector>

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
// func_registry_replace, then the table brought up to date as func_table_build would, in place
// when only the replaced entry changes (tests put a fake at a game function's address for
// every fake, over a table of thousands).
void func_table_replace(u32 addr, const char* name, RecompFn fn);
// Empties the table and takes the registry (with the declarations, second names and ways of
// reaching) back to what was registered before main (the game's own); tests then add theirs
// on top.
void func_table_reset();
// Index of the function starting exactly at addr, or -1 (no search below the image base).
// Addresses in the image's first kFuncDirectImageBytes and the first kFuncDirectProvisionalBytes
// of the provisional range are looked up directly, so a call through the table costs one
// load; other addresses (tests' own) are searched.
inline int func_index(u32 addr);
// The binary search behind func_index, for addresses outside the direct windows.
int func_index_search(u32 addr);
// The registered name of the function starting exactly at addr, or null.
const char* func_name(u32 addr);

// Second names of game functions: where two descriptions name one function differently, the
// name where it is specified is the function's and the other is an alias, which the symbol
// table lists at the same address.
struct FuncAlias {
  u32 addr;
  const char* name;
};
void func_alias_add(u32 addr, const char* alias);
// Every alias: those game code declares (records in the section kestrin_func_aliases, see
// runtime/core/link_records.h), each once, then those tests add.
const std::vector<FuncAlias>& func_aliases();

// Every declared game function, with or without a body in the table: the symbol table lists
// them all, and says which ones the table runs.
struct FuncDecl {
  u32 addr;
  const char* name;
};
void func_decl_add(u32 addr, const char* name);
// Those game code declares (records in the section kestrin_func_decls), each once, then those
// tests add.
const std::vector<FuncDecl>& func_decls();

// How game code reaches a function: through its call stub (direct), or through an address
// held in a register or in data (indirect: class handlers, callbacks, thread entries). The
// layer records both (GAME_REACHED_BY_ADDRESS leaves records in the section kestrin_func_reach;
// call stubs register at static initialisation); the symbol table reports them as call kinds.
enum : u8 { kReachDirect = 1, kReachIndirect = 2 };
struct FuncReach {
  u32 addr;
  u8 how;
};
void func_reach_add(u32 addr, u8 how);
// The kReach bits recorded for addr (0 when no code reaches it yet).
u8 func_reach(u32 addr);
// Where a call stub or an FnPtr records how code reaches a function (game_detail::reached).
struct FuncReachRegistrar {
  FuncReachRegistrar(u32 addr, u8 how) { func_reach_add(addr, how); }
};

// Game functions that no description gives an address for live at provisional addresses in
// this reserved range above the PSP's memory (functions 16 bytes apart from its base, data in
// its upper half).
inline constexpr u32 kProvisionalBase = 0x1E000000;
inline constexpr u32 kProvisionalDataBase = 0x1E800000;
inline constexpr u32 kProvisionalEnd = 0x1F000000;
// The runtime's own functions that guest threads run (the network service's threads) start
// here, above the provisional range.
inline constexpr u32 kRuntimeFuncBase = 0x1F000000;

// The direct windows of func_index: a table index (or -1) per possible function start.
inline constexpr u32 kFuncDirectImageBytes = 0x00400000;        // 4-byte steps from kImageBase
inline constexpr u32 kFuncDirectProvisionalBytes = 0x00100000;  // 16-byte steps from kProvisionalBase
inline constexpr u32 kFuncDirectImageEntries = kFuncDirectImageBytes / 4;
inline constexpr u32 kFuncDirectEntries = kFuncDirectImageEntries + kFuncDirectProvisionalBytes / 16;
// Built with the table; null before the first build.
extern const s32* g_func_direct;

inline int func_index(u32 addr) {
  if (const u32 off = addr - kImageBase; off < kFuncDirectImageBytes) {
    if ((off & 3) != 0 || !g_func_direct) return -1;
    return g_func_direct[off / 4];
  }
  if (const u32 off = addr - kProvisionalBase; off < kFuncDirectProvisionalBytes) {
    if ((off & 15) != 0 || !g_func_direct) return -1;
    return g_func_direct[kFuncDirectImageEntries + off / 16];
  }
  return func_index_search(addr);
}

// Registers a function at static-initialisation time: `static FuncRegistrar r{addr, "name", fn};`
struct FuncRegistrar {
  FuncRegistrar(u32 addr, const char* name, RecompFn fn) { func_registry_add(addr, name, fn); }
};

// A function the game reaches through an address that a word of its image holds (a class's
// handler in the class table) while its own address is not known: besides its own address it
// is entered, at every build of the table, at the address the word in guest memory gives, so
// that the game's tables reach it. A word of 0 or naming the function's own address adds
// nothing; one naming an address where another function stands is reported once and left.
void func_registry_bind_word(u32 word_addr, u32 own_addr, const char* name, RecompFn fn);
struct FuncWordBinder {
  FuncWordBinder(u32 word_addr, u32 own_addr, const char* name, RecompFn fn) {
    func_registry_bind_word(word_addr, own_addr, name, fn);
  }
};
// The addresses the last build entered the function at own_addr at besides its own: those its
// words gave it (none for a function no word names, or whose word named another's address).
std::vector<u32> func_word_addresses(u32 own_addr);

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
