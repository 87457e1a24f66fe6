// What the script host and the vlm module share: the one Lua state, the mod API table, the
// registrations that tie API ids to Lua functions, the ready list, the guard that keeps two
// guest threads out of the state at once, and the protected calls that every entry into Lua
// goes through (instruction budget, memory errors, rate-limited error lines).
#pragma once
#include "runtime/mods/mod_api.h"

struct lua_State;

inline constexpr int kLuaMaxScripts = 64;
inline constexpr int kLuaMaxBindings = 512;
inline constexpr int kLuaNameMax = 127;
inline constexpr int kLuaNoScript = -1;  // code of no script (a registration made by none)

// The error lines of one handler (or of one script's ready handlers): the first failure is
// printed; later ones are counted, and the count is printed at most once per few seconds.
struct LuaErrorLog {
  char what[160];   // "hook at 08810000 (m/a.lua)", "frame handler (m/a.lua)", "ready handler"
  char last[256];   // the last counted failure's message
  u32 held;         // failures counted since the last line
  u64 quiet_until;  // API frame before which a failure is only counted
  bool any;         // a failure was printed before
};

// A script's output lines (print, vlm.log, warn): so many are shown in each window of API
// frames, the rest counted and their number shown once the window has passed.
struct LuaOutput {
  u64 window;  // the window the lines shown were counted in
  u32 shown;
  u32 held;
};

struct LuaScript {
  char path[1024];             // root/<mod>/<scripts>/<file>: messages
  char rel[1024];              // the same below the mods root
  char folder[1024];           // <mod>/<scripts>: require's base, below the mods root
  char mod[256];               // <mod>: the folder io, loadfile and dofile are confined to
  char name[kLuaNameMax + 1];  // "<mod>/<file>": shown in messages
  char key[kVlmOwnerMax + 1];  // the owner the API files its hooks under: unique per script
  s32 index;
  s32 mtime;             // 0 until the file's status has been read
  bool status_reported;  // the unreadable status was reported; cleared by a good read
  bool stopped;          // stopped for running too long; cleared by a reload
  s32 env_ref;
  s32 loaded;
  LuaErrorLog ready_errors;  // its ready handlers' failures
  LuaOutput output;
  int handles;          // its files open now
  s64 grown;            // bytes its writes added to its mod's folder, less what it truncated
  bool quota_reported;  // a write past its quota was reported
  u32 heap_blocks;      // mod-heap blocks its code allocated and holds
  u32 heap_bytes;
  bool heap_share_reported;    // an allocation past its mod's share was reported
  bool foreign_free_reported;  // vlm.free of a block not its mod's was reported
  bool wild_free_reported;     // vlm.free of an address that starts no block was reported
};

struct LuaRegistration {
  s32 id;      // hook or subscription id; 0 marks a free slot
  s32 ref;     // registry reference to the Lua function
  u32 kind;    // 0 hook, 1 event handler
  s32 script;  // the owner: index of the script whose load made it, kLuaNoScript for "?"
  s32 origin;  // index of the script whose code made it (at load or in one of its handlers)
  char owner[kLuaNameMax + 1];
  LuaErrorLog errors;
};

inline constexpr int kHandlesPerScript = 64;     // files a script may have open at once
inline constexpr int kHandlesInAll = 256;        // files all scripts together may have open
inline constexpr u64 kWriteQuota = 64ull << 20;  // bytes a script's writes may add to its mod's folder
inline constexpr u32 kModHeapBlocks = 1024;      // mod-heap blocks the scripts of one mod may hold
inline constexpr u32 kModHeapBytes = 16u << 20;
inline constexpr u32 kOutputLines = 100;        // output lines a script shows in a window
inline constexpr u64 kOutputWindow = 60;        // API frames
inline constexpr size_t kOutputLineMax = 1024;  // bytes of one output line shown

extern lua_State* g_lua;
extern const VlmApi* g_lua_api;
extern const LuaScript* g_lua_loading;  // the script whose chunk is running, else null
extern int g_lua_running;               // index of the script whose code is running, else kLuaNoScript
extern LuaRegistration g_lua_bind[kLuaMaxBindings];
extern int g_lua_ready_ref;
extern bool g_lua_ready_pending;

// Creates the metatable "vlm.ctx" and the module table vlm, left on the stack. Called in
// protected mode.
void lua_vlm_open(lua_State* L);
// Frees the mod-heap blocks script s's code allocated (it stopped, or runs again).
void lua_vlm_free_blocks(LuaScript* s);

// Entering the state: false when another guest thread is inside it (a game function called
// from Lua blocked and let others run); the caller then does without Lua. Every successful
// enter is paired with lua_host_leave. The outermost enter starts a new instruction budget;
// the outermost leave stops a script that ran out of it.
bool lua_host_enter();
void lua_host_leave();
// Reports, once per run, that a handler was left out because another thread was inside Lua.
void lua_host_report_busy(const char* what);
// True while a script that ran out of its budget is being unwound: nothing new is entered.
bool lua_host_stopping();

// lua_pcall on behalf of the code of script `origin` (kLuaNoScript for none): LUA_OK, or an
// error status with the message on top. kLuaStopped (message popped) when the budget ran
// out: the outermost lua_host_leave reports and stops the script, so no failure line is due.
inline constexpr int kLuaStopped = -1;
int lua_host_pcall(lua_State* L, int nargs, int nresults, int origin);

// A failure of a handler: printed as "[lua] <what> failed: <message>" the first time, then
// counted (see LuaErrorLog). The message is the error value on top of the stack, popped.
void lua_host_failed(LuaErrorLog* log, lua_State* L);
// Sets a log's description (printf format); keeps nothing else.
void lua_error_log_name(LuaErrorLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One line of the mod log on standard output: "[lua]", then each argument (luaL_tolstring)
// after a space (the first) or the separator. A Lua C function's body (vlm.log, print).
int lua_host_log(lua_State* L, char separator);

// Bytes the scripts may still allocate under the memory cap, and the bytes they hold.
unsigned long lua_host_memory_free();
unsigned long lua_host_memory_used();

// ---- the budget: what an entry into Lua may spend --------------------------------------------
//
// An entry's budget is counted in Lua instructions. Work that a C function does (a library
// function, a vlm function) is charged in the same unit as it goes: a step of a loop, a
// comparison, a pattern-matching step is one, bytes copied, scanned or allocated are one per
// kLuaBytesPerStep, and bytes worked on one at a time one each (on this machine a Lua
// instruction takes some 2 ns, a byte copied or compared some 0.5, a byte changed by a loop
// some 2). Past the budget every charge raises the stop, as the instruction count does.
inline constexpr u64 kLuaBytesPerStep = 4;

struct LuaBudget {
  u64 used;   // steps of the current outermost entry
  u64 limit;  // the budget; 0 while a stopped entry is being unwound, so that every charge raises
};
extern LuaBudget g_lua_budget;

// Raises the stop in the running script (budget used up). Never returns.
[[noreturn]] void lua_host_over_budget(lua_State* L);

inline void lua_host_charge(lua_State* L, u64 steps) {
  g_lua_budget.used += steps;
  if (g_lua_budget.used >= g_lua_budget.limit) lua_host_over_budget(L);
}
inline void lua_host_charge_bytes(lua_State* L, u64 bytes) { lua_host_charge(L, bytes / kLuaBytesPerStep); }
// Charges ahead for work whose size is known only afterwards (without raising: the next charge
// or instruction does), and gives back what was not spent.
inline void lua_host_reserve(u64 steps) { g_lua_budget.used += steps; }
inline void lua_host_refund(u64 steps) { g_lua_budget.used -= steps < g_lua_budget.used ? steps : g_lua_budget.used; }

// Puts the forms that charge the budget as they go in place of the library functions that can
// loop, allocate or backtrack in proportion to their arguments (lua_bounded.cpp): the string,
// table and utf8 libraries' and the string metatable's, tonumber, collectgarbage and os.date.
// Called in protected mode with the libraries at the given stack indices.
void lua_bounded_open(lua_State* L, int base, int string, int table, int utf8, int os);

// The script whose code is running (g_lua_running), null for none.
LuaScript* lua_host_running_script();
// The scripts loaded so far, by index.
LuaScript* lua_host_script(int index);
int lua_host_script_count();

// Releases a registration slot's function and clears it (a held-back failure count is
// printed first).
void lua_bind_release(LuaRegistration* slot);

// The error value on top of the stack as text (any value, not only strings), popped.
const char* lua_host_error(lua_State* L, char* buf, unsigned cap);
