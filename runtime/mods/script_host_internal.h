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

// Bytes the scripts may still allocate under the memory cap.
unsigned long lua_host_memory_free();

// Releases a registration slot's function and clears it (a held-back failure count is
// printed first).
void lua_bind_release(LuaRegistration* slot);

// The error value on top of the stack as text (any value, not only strings), popped.
const char* lua_host_error(lua_State* L, char* buf, unsigned cap);
