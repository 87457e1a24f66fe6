// What the script host and the vlm module share: the one Lua state, the mod API table, the
// registrations that tie API ids to Lua functions, the ready list and the guard that keeps
// two guest threads out of the state at once.
#pragma once
#include "runtime/mods/mod_api.h"

struct lua_State;

inline constexpr int kLuaMaxScripts = 64;
inline constexpr int kLuaMaxBindings = 512;
inline constexpr int kLuaNameMax = 127;

struct LuaScript {
  char path[1024];
  char name[kLuaNameMax + 1];       // "<mod>/<file>": shown in messages
  char key[kVlmOwnerMax + 1];       // the owner the API files its hooks under: unique per script
  s32 index;
  s32 mtime;                        // 0 until the file's status has been read
  bool status_reported;             // the unreadable status was reported; cleared by a good read
  s32 env_ref;
  s32 loaded;
};

struct LuaRegistration {
  s32 id;     // hook or subscription id; 0 marks a free slot
  s32 ref;    // registry reference to the Lua function
  u32 kind;   // 0 hook, 1 event handler
  s32 script; // index of the owning script, -1 for "?"
  char owner[kLuaNameMax + 1];
};

extern lua_State* g_lua;
extern const VlmApi* g_lua_api;
extern const LuaScript* g_lua_loading;  // the script whose chunk is running, else null
extern LuaRegistration g_lua_bind[kLuaMaxBindings];
extern int g_lua_ready_ref;
extern bool g_lua_ready_pending;

// Creates the metatable "vlm.ctx" and the global table vlm.
void lua_vlm_open(lua_State* L);

// Entering the state: false when another guest thread is inside it (a game function called
// from Lua blocked and let others run); the caller then does without Lua. Every successful
// enter is paired with lua_host_leave.
bool lua_host_enter();
void lua_host_leave();
// Reports, once per run, that a handler was left out because another thread was inside Lua.
void lua_host_report_busy(const char* what);

// Releases a registration slot's function and clears it.
void lua_bind_release(LuaRegistration* slot);

// The error value on top of the stack as text (any value, not only strings), popped.
const char* lua_host_error(lua_State* L, char* buf, unsigned cap);
