// The Lua script host: every mod's scripts in one Lua state, each run in an environment of its
// own, reloaded when its file changes on disc. Every entry into Lua is a protected call.
#include "runtime/mods/script_host.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "runtime/core/host_path.h"
#include "runtime/core/threadman.h"
#include "runtime/mods/mod_files.h"
#include "runtime/mods/script_host_internal.h"

lua_State* g_lua = nullptr;
const VlmApi* g_lua_api = nullptr;
const LuaScript* g_lua_loading = nullptr;
LuaRegistration g_lua_bind[kLuaMaxBindings];
int g_lua_ready_ref = LUA_NOREF;
bool g_lua_ready_pending = false;

namespace {

constexpr u64 kReloadEvery = 30;  // API frames between checks of the script files

LuaScript s_scripts[kLuaMaxScripts];
int s_script_count = 0;
bool s_on = false;

// The guest thread inside the state (threadman_trace_context: -2 the vblank work, -1 none,
// else its uid) and how deep; a thread may enter again from inside (a hook reached by a game
// function that its script called), another one may not.
int s_depth = 0;
s32 s_inside = 0;
bool s_busy_reported = false;

// A script file's modification time in seconds, low 32 bits; false when its status cannot be
// read. The first failure after a good read is reported, once.
bool script_mtime(LuaScript& s, s32* out) {
  struct stat st;
  if (::stat(s.path, &st) != 0) {
    const int error = errno;
    if (!s.status_reported) std::printf("[lua] cannot read the status of %s: %s\n", s.name, std::strerror(error));
    s.status_reported = true;
    return false;
  }
  s.status_reported = false;
  *out = static_cast<s32>(static_cast<u32>(st.st_mtime));
  return true;
}

// ---- the standard library, text chunks only, no native code --------------------------------

// load / loadfile with their mode argument (at upvalue 2's index) forced to "t": precompiled
// chunks are not verified by Lua and can corrupt the state.
int text_only_loader(lua_State* L) {
  const int mode_at = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
  if (lua_gettop(L) < mode_at) lua_settop(L, mode_at);
  lua_pushliteral(L, "t");
  lua_replace(L, mode_at);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int text_only_dofile(lua_State* L) {
  const char* file = luaL_optstring(L, 1, nullptr);
  lua_settop(L, 1);
  if (luaL_loadfilex(L, file, "t") != LUA_OK) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

// require's searcher for Lua files: package.searchpath over package.path, loaded as text.
int text_only_searcher(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_getfield(L, lua_upvalueindex(1), "searchpath");
  lua_pushvalue(L, 1);
  lua_getfield(L, lua_upvalueindex(1), "path");
  if (!lua_isstring(L, -1)) return luaL_error(L, "'package.path' must be a string");
  lua_call(L, 2, 2);
  if (lua_isnil(L, -2)) return 1;  // searchpath's account of where it looked
  const char* file = lua_tostring(L, -2);
  if (luaL_loadfilex(L, file, "t") != LUA_OK) {
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file, lua_tostring(L, -1));
  }
  lua_pushstring(L, file);
  return 2;
}

void wrap_loader(lua_State* L, const char* name, int mode_at) {
  lua_getglobal(L, name);
  lua_pushinteger(L, mode_at);
  lua_pushcclosure(L, text_only_loader, 2);
  lua_setglobal(L, name);
}

void harden_libraries(lua_State* L) {
  wrap_loader(L, "load", 3);
  wrap_loader(L, "loadfile", 2);
  lua_pushcfunction(L, text_only_dofile);
  lua_setglobal(L, "dofile");

  lua_getglobal(L, "package");
  lua_pushnil(L);
  lua_setfield(L, -2, "loadlib");
  lua_pushliteral(L, "");
  lua_setfield(L, -2, "cpath");
  // Searchers: the preload table, then Lua files as text; the two C searchers are gone.
  lua_createtable(L, 2, 0);
  lua_getfield(L, -2, "searchers");
  lua_rawgeti(L, -1, 1);
  lua_rawseti(L, -3, 1);
  lua_pop(L, 1);
  lua_pushvalue(L, -2);
  lua_pushcclosure(L, text_only_searcher, 1);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -2, "searchers");
  lua_pop(L, 1);
}

// ---- running scripts ------------------------------------------------------------------------

int tolstring_fn(lua_State* L) {
  luaL_tolstring(L, 1, nullptr);
  return 1;
}

// Takes every registration of the script away: the API's hooks and subscriptions, the slots
// and its pending ready handlers.
void drop_registrations(const LuaScript* s) {
  g_lua_api->unhook_owner(s->key);
  g_lua_api->off_owner(s->key);
  for (LuaRegistration& b : g_lua_bind) {
    if (b.id != 0 && b.script == s->index) lua_bind_release(&b);
  }
  if (g_lua_ready_ref == LUA_NOREF) return;
  lua_State* L = g_lua;
  lua_rawgeti(L, LUA_REGISTRYINDEX, g_lua_ready_ref);
  const lua_Integer n = luaL_len(L, -1);
  lua_createtable(L, static_cast<int>(n), 0);
  lua_Integer kept = 0;
  for (lua_Integer i = 1; i <= n; ++i) {
    lua_rawgeti(L, -2, i);
    lua_getfield(L, -1, "script");
    const bool mine = lua_tointeger(L, -1) == s->index;
    lua_pop(L, 1);
    if (mine) {
      lua_pop(L, 1);
    } else {
      lua_rawseti(L, -2, ++kept);
    }
  }
  luaL_unref(L, LUA_REGISTRYINDEX, g_lua_ready_ref);
  g_lua_ready_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
}

int run_script(LuaScript* s) {
  lua_State* L = g_lua;
  drop_registrations(s);
  g_lua_loading = s;

  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushglobaltable(L);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  luaL_unref(L, LUA_REGISTRYINDEX, s->env_ref);
  s->env_ref = luaL_ref(L, LUA_REGISTRYINDEX);

  char msg[512];
  int ok = 0;
  if (luaL_loadfilex(L, s->path, "t") != LUA_OK) {
    std::printf("[lua] %s: %s\n", s->name, lua_host_error(L, msg, sizeof msg));
  } else {
    lua_rawgeti(L, LUA_REGISTRYINDEX, s->env_ref);
    if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
      std::printf("[lua] %s: %s\n", s->name, lua_host_error(L, msg, sizeof msg));
    } else {
      ok = 1;
    }
  }
  g_lua_loading = nullptr;
  return ok;
}

// Runs the ready handlers queued so far. Handlers queued meanwhile start a new list, run at
// the next vblank.
void run_ready() {
  lua_State* L = g_lua;
  g_lua_ready_pending = false;
  const int list = g_lua_ready_ref;
  g_lua_ready_ref = LUA_NOREF;
  if (list == LUA_NOREF) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, list);
  luaL_unref(L, LUA_REGISTRYINDEX, list);
  const lua_Integer n = luaL_len(L, -1);
  char msg[512];
  for (lua_Integer i = 1; i <= n; ++i) {
    lua_rawgeti(L, -1, i);
    lua_getfield(L, -1, "fn");
    lua_remove(L, -2);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
      std::printf("[lua] ready handler failed: %s\n", lua_host_error(L, msg, sizeof msg));
    }
  }
  lua_pop(L, 1);
}

void add_script(const std::string& mod, const std::string& folder, const std::string& file) {
  char name[kLuaNameMax + 1];
  std::snprintf(name, sizeof name, "%s/%s", mod.c_str(), file.c_str());
  std::string path;
  if (!host_path_join(folder, file, &path) || path.size() >= sizeof(LuaScript::path)) return;
  if (s_script_count >= kLuaMaxScripts) {
    std::fprintf(stderr, "[lua] too many scripts, skipping %s\n", name);
    return;
  }
  LuaScript& s = s_scripts[s_script_count];
  s = LuaScript{};
  std::snprintf(s.path, sizeof s.path, "%s", path.c_str());
  std::memcpy(s.name, name, sizeof name);
  // The API keeps 63 characters of an owner: the index first keeps two scripts whose names
  // share that many apart.
  std::snprintf(s.key, sizeof s.key, "%02d:%.59s", s_script_count, name);
  s.index = s_script_count;
  if (!script_mtime(s, &s.mtime)) s.mtime = 0;
  s.env_ref = LUA_NOREF;
  ++s_script_count;
  s.loaded = run_script(&s);
  std::printf("[lua] %s %s\n", s.loaded ? "loaded" : "FAILED", s.name);
}

bool ends_with_lua(const std::string& file) {
  return file.size() > 4 && mods_iequal(file.c_str() + file.size() - 4, ".lua");
}

}  // namespace

// ---- shared with the vlm module ---------------------------------------------------------------

bool lua_host_enter() {
  const s32 who = threadman_trace_context();
  if (s_depth > 0 && who != s_inside) return false;
  if (s_depth++ == 0) s_inside = who;
  return true;
}

void lua_host_leave() { --s_depth; }

void lua_host_report_busy(const char* what) {
  if (s_busy_reported) return;
  s_busy_reported = true;
  std::printf("[lua] %s left out: another guest thread is inside a script (reported once)\n", what);
}

void lua_bind_release(LuaRegistration* slot) {
  if (g_lua) luaL_unref(g_lua, LUA_REGISTRYINDEX, slot->ref);
  *slot = LuaRegistration{};
}

const char* lua_host_error(lua_State* L, char* buf, unsigned cap) {
  // luaL_tolstring may run a __tostring metamethod, which may fail: protected too.
  lua_pushcfunction(L, tolstring_fn);
  lua_insert(L, -2);
  if (lua_pcall(L, 1, 1, 0) == LUA_OK) {
    std::snprintf(buf, cap, "%s", lua_tostring(L, -1));
  } else {
    std::snprintf(buf, cap, "(an error value that cannot be shown)");
  }
  lua_pop(L, 1);
  return buf;
}

// ---- start-up and the vblank ------------------------------------------------------------------

int script_init() {
  const std::string root = mods_root();
  g_lua_api = vlm_api();
  lua_State* L = luaL_newstate();
  if (!L) {
    std::fprintf(stderr, "[lua] cannot create a Lua state\n");
    return 0;
  }
  g_lua = L;
  luaL_openlibs(L);
  harden_libraries(L);
  lua_vlm_open(L);

  lua_host_enter();
  for (const std::string& mod : mods_list(root, true, true)) {
    std::string mod_dir, folder;
    if (!host_path_join(root, mod, &mod_dir) || !mods_subfolder(mod_dir, "scripts", &folder)) continue;
    for (const std::string& file : mods_list(folder, false, false)) {
      if (ends_with_lua(file)) add_script(mod, folder, file);
    }
  }
  lua_host_leave();

  if (s_script_count == 0) {
    lua_close(L);
    g_lua = nullptr;
    return 0;
  }
  s_on = true;
  std::printf("[lua] %d script(s), API %u.%u, hooks %s\n", s_script_count, 1u, 0u, "available");
  return 1;
}

void script_tick(GuestContext*, u8*) {
  if (!s_on || !g_lua) return;
  // A guest thread that called a game function from Lua and blocked is still inside the
  // state: the work waits for a vblank after it has left.
  if (!lua_host_enter()) return;
  if (g_lua_api->frame() % kReloadEvery == 0) {
    for (int i = 0; i < s_script_count; ++i) {
      LuaScript& s = s_scripts[i];
      s32 now = 0;
      // A file whose status cannot be read is run again once it can be, whatever its time.
      if (!script_mtime(s, &now)) s.mtime = 0;
      if (now == 0 || now == s.mtime) continue;
      s.mtime = now;
      std::printf("[lua] reloading %s\n", s.name);
      s.loaded = run_script(&s);
    }
  }
  if (g_lua_ready_pending) run_ready();
  lua_host_leave();
}

void script_host_reset() {
  if (g_lua) lua_close(g_lua);
  g_lua = nullptr;
  g_lua_api = nullptr;
  g_lua_loading = nullptr;
  for (LuaRegistration& b : g_lua_bind) b = LuaRegistration{};
  g_lua_ready_ref = LUA_NOREF;
  g_lua_ready_pending = false;
  s_script_count = 0;
  s_on = false;
  s_depth = 0;
  s_inside = 0;
  s_busy_reported = false;
}
