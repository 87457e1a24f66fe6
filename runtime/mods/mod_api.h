// The mod API: one constant table of operations (VlmApi) through which code outside the game
// reads and writes guest memory, allocates in the mod heap, looks up the game's symbols,
// hooks and calls game functions, subscribes to runtime events and logs. The records below
// are a fixed C interface: their layout, the slot order and the version never change, so
// that code built against them keeps working. The Lua host is the table's only user here;
// the program loads no native mod code.
#pragma once
#include <cstddef>

#include "runtime/core/guest_context.h"
#include "runtime/core/recomp.h"

inline constexpr u64 kVlmApiVersion = 0x10000;  // 1.0
inline constexpr int kVlmMaxSites = 256;        // hook sites, one per hooked address
inline constexpr int kVlmMaxStackWords = 16;    // stack words of one guest call
inline constexpr int kVlmMaxCallArgs = 8;       // register arguments of api_call
inline constexpr int kVlmOwnerMax = 63;         // owner names are kept to this many characters
inline constexpr int kVlmEventNameMax = 31;     // event names are kept to this many characters

// Handed to every hook callback, once per call of the hooked function.
struct HookFrame {
  GuestContext* ctx;  // the live context of the call: changes reach the game
  u8* ram;            // guest RAM base of the call
  u32 addr;           // the hooked function
  u32 arg[4];         // a0-a3 on entry
  f32 farg[8];        // f12-f19 on entry
  u32 when;           // 0 before the function, 1 after it
  u32 skip;           // a before-callback sets it to keep the function from running
  u32 pad_;
  void* user;  // the running record's user pointer
};

// A guest call prepared by the caller: registers in, registers out, and stack words.
struct InvokeRecord {
  GuestContext ctx;
  u32 stack[kVlmMaxStackWords];
  s32 nstack;  // words of stack to pass; clamped to 0..16
};

// Handed to every event callback.
struct VlmEvent {
  const char* name;
  u32 value1;
  u32 value2;
  u32 value3;
  u8 reserved[12];   // zero
  const char* text;  // may be null
  void* user;        // the subscription's user pointer
};

// Filled by the sym slot.
struct VlmSymInfo {
  const char* name;  // points into the symbol table
  u32 addr;
  u32 size;
  u32 is_func;  // 1 for functions (import stubs included), 0 for data
  u32 pad0_;
  const char* call_kind;  // "direct", "indirect", "mixed"; "" for data
  u32 recompiled;         // 1 for a recompiled game function
  u32 pad1_;
};

using VlmHookFn = void (*)(HookFrame* frame);
using VlmEventFn = void (*)(VlmEvent* event);

struct VlmApi {
  u64 version;
  u8* (*ram)();
  u32 (*r8)(u32 addr);
  u32 (*r16)(u32 addr);
  u32 (*r32)(u32 addr);
  s32 (*rs8)(u32 addr);
  s32 (*rs16)(u32 addr);
  s32 (*rs32)(u32 addr);
  f32 (*rf32)(u32 addr);
  void (*w8)(u32 addr, u32 value);
  void (*w16)(u32 addr, u32 value);
  void (*w32)(u32 addr, u32 value);
  void (*wf32)(u32 addr, f32 value);
  s32 (*rstr)(u32 addr, char* dst, s32 cap);
  void (*rbytes)(u32 addr, void* dst, u32 n);
  void (*wbytes)(u32 addr, const void* src, u32 n);
  void (*memset)(u32 addr, s32 byte, u32 n);
  u32 (*alloc)(u32 size);
  u32 (*calloc)(u32 size);
  void (*free)(u32 addr);
  u32 (*block_size)(u32 addr);
  u32 (*cstr)(const char* s);
  s32 (*sym)(const char* name, VlmSymInfo* out);
  u32 (*sym_addr)(const char* name);
  const char* (*name_at)(u32 addr, u32* offset);
  s32 (*hook)(u32 addr, VlmHookFn cb, void* user, s32 when, const char* owner);
  s32 (*unhook)(s32 id);
  void (*unhook_owner)(const char* owner);
  s32 (*hookable)(u32 addr);
  void (*invoke_init)(InvokeRecord* rec);
  u32 (*invoke)(InvokeRecord* rec, u32 addr);
  u32 (*call)(u32 addr, s32 argc, const u32* argv);
  s32 (*on)(const char* event, VlmEventFn cb, void* user, const char* owner);
  s32 (*off)(s32 id);
  void (*off_owner)(const char* owner);
  void (*log)(const char* format, ...);
  u64 (*frame)();
  s32 (*moddable)();
  u32 (*module_base)();
};

static_assert(sizeof(HookFrame) == 88);
static_assert(offsetof(HookFrame, addr) == 16 && offsetof(HookFrame, arg) == 20);
static_assert(offsetof(HookFrame, farg) == 36 && offsetof(HookFrame, when) == 68);
static_assert(offsetof(HookFrame, skip) == 72 && offsetof(HookFrame, user) == 80);
static_assert(sizeof(InvokeRecord) == 868);
static_assert(offsetof(InvokeRecord, stack) == 800 && offsetof(InvokeRecord, nstack) == 864);
static_assert(sizeof(VlmEvent) == 48);
static_assert(offsetof(VlmEvent, value1) == 8 && offsetof(VlmEvent, value3) == 16);
static_assert(offsetof(VlmEvent, text) == 32 && offsetof(VlmEvent, user) == 40);
static_assert(sizeof(VlmSymInfo) == 40);
static_assert(offsetof(VlmSymInfo, addr) == 8 && offsetof(VlmSymInfo, is_func) == 16);
static_assert(offsetof(VlmSymInfo, call_kind) == 24 && offsetof(VlmSymInfo, recompiled) == 32);
static_assert(sizeof(VlmApi) == 312);
static_assert(offsetof(VlmApi, ram) == 8 && offsetof(VlmApi, hook) == 8 + 8 * 24);
static_assert(offsetof(VlmApi, on) == 8 + 8 * 31 && offsetof(VlmApi, module_base) == 8 + 8 * 37);

// ---- the table, the current context, start-up and the tick (mod_api.cpp) -------------
const VlmApi* vlm_api();
// Once at start-up, after the OS imports are bound: the mod heap and the symbol index.
void vlm_api_init();
// Makes ctx / ram (null: g_ram) the context and RAM base the slots work on.
void vlm_api_set_context(GuestContext* ctx, u8* ram);
// Once per vblank after the mod loader and the scripts: counts the frame, fires "frame".
void vlm_api_tick(GuestContext* ctx, u8* ram);
// MIPS register names: "zero" .. "ra"; "s8" is accepted for fp.
const char* vlm_gpr_name(u32 n);
int vlm_gpr_index(const char* name);
// Takes the whole API back to its state before start-up: heap, sites, records,
// subscriptions, symbols, counters (tests).
void vlm_api_reset();

// The current context and RAM base (null and g_ram before the first vblank); the next hook
// or subscription id; hook sites and events use these.
GuestContext* vlm_api_cpu();
u8* vlm_api_ram();
void vlm_api_swap_context(GuestContext** ctx, u8** ram);
s32 vlm_api_next_handle();             // -1 once every positive id has been given
void vlm_api_set_next_handle(s32 id);  // tests

// ---- the slots (mod_api.cpp; hooks and calls in hook_sites.cpp; events in mod_events.cpp)
u8* api_ram();
u32 api_r8(u32 addr);
u32 api_r16(u32 addr);
u32 api_r32(u32 addr);
s32 api_rs8(u32 addr);
s32 api_rs16(u32 addr);
s32 api_rs32(u32 addr);
f32 api_rf32(u32 addr);
void api_w8(u32 addr, u32 value);
void api_w16(u32 addr, u32 value);
void api_w32(u32 addr, u32 value);
void api_wf32(u32 addr, f32 value);
s32 api_rstr(u32 addr, char* dst, s32 cap);
void api_rbytes(u32 addr, void* dst, u32 n);
void api_wbytes(u32 addr, const void* src, u32 n);
void api_memset(u32 addr, s32 byte, u32 n);
u32 api_alloc(u32 size);
u32 api_calloc(u32 size);
void api_free(u32 addr);
u32 api_block_size(u32 addr);
u32 api_cstr(const char* s);
s32 api_sym(const char* name, VlmSymInfo* out);
u32 api_sym_addr(const char* name);
const char* api_name_at(u32 addr, u32* offset);
s32 api_hook(u32 addr, VlmHookFn cb, void* user, s32 when, const char* owner);
s32 api_unhook(s32 id);
void api_unhook_owner(const char* owner);
s32 api_hookable(u32 addr);
void api_invoke_init(InvokeRecord* rec);
u32 api_invoke(InvokeRecord* rec, u32 addr);
u32 api_call(u32 addr, s32 argc, const u32* argv);
s32 api_on(const char* event, VlmEventFn cb, void* user, const char* owner);
s32 api_off(s32 id);
void api_off_owner(const char* owner);
void api_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
u64 api_frame();
s32 api_moddable();
u32 api_module_base();

// ---- hook sites (hook_sites.cpp) -----------------------------------------------------
// Runs one call of the function hooked at site; only the site's trampoline calls it.
void site_dispatch(int site, GuestContext* ctx, u8* ram);
// Frees every record and forgets every site (tests; the function table is rebuilt too).
void hook_sites_reset();

// ---- events (mod_events.cpp) ---------------------------------------------------------
void vlm_event_fire3(const char* name, u32 value1, u32 value2, u32 value3, const char* text);
void vlm_event_fire(const VlmEvent* event);
// Frees every subscription (tests).
void mod_events_reset();

// Owner names: "?" for none, kept to kVlmOwnerMax characters, and compared at that length,
// so a longer name given at removal still finds what it registered.
void vlm_owner_copy(char (&dst)[kVlmOwnerMax + 1], const char* owner);
bool vlm_owner_equal(const char* stored, const char* owner);
