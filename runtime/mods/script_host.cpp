// The Lua script host: every mod's scripts in one Lua state, each run in an environment of its
// own, reloaded when its file changes on disc.
//
// Mods come from strangers, so a script is confined: it gets the libraries that compute
// (base, string, table, math, utf8, coroutine) and the time functions of os, reads and
// writes files only inside its own mod folder, loads only source text, sees the shared
// libraries through read-only proxies, and runs within a memory cap (for all scripts) and an
// instruction budget (for each entry into Lua). Every entry into Lua is a protected call, and
// the host itself allocates Lua memory only inside protected calls, so neither a script error
// nor an exhausted memory cap ever unwinds into the runtime or the game.
//
// Lua errors unwind with longjmp: no C++ object with a destructor is alive across a call into
// Lua that may raise one.
#include "runtime/mods/script_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "runtime/core/host_path.h"
#include "runtime/core/threadman.h"
#include "runtime/mods/mod_files.h"
#include "runtime/mods/script_host_internal.h"
#include "runtime/platform/switches.h"

lua_State* g_lua = nullptr;
const VlmApi* g_lua_api = nullptr;
const LuaScript* g_lua_loading = nullptr;
int g_lua_running = kLuaNoScript;
LuaRegistration g_lua_bind[kLuaMaxBindings];
LuaBudget g_lua_budget{0, 0};
int g_lua_ready_ref = LUA_NOREF;
bool g_lua_ready_pending = false;

namespace {

constexpr u64 kReloadEvery = 30;        // API frames between checks of the script files
constexpr u64 kErrorQuietFrames = 300;  // a failing handler's count is printed at most this often
constexpr u64 kDefaultMemoryMiB = 64;
constexpr u64 kDefaultBudget = 50'000'000;
constexpr int kHookEvery = 1000;  // instructions between two looks at the budget
constexpr size_t kRelMax = 2048;

LuaScript s_scripts[kLuaMaxScripts];
int s_script_count = 0;
bool s_on = false;
int s_base_ref = LUA_NOREF;    // the shared globals every environment reads through
int s_env_mt_ref = LUA_NOREF;  // the metatable of every environment
LuaErrorLog s_ready_errors;    // ready handlers made by no script's code
int s_handles = 0;             // files the scripts have open

// The guest thread inside the state (threadman_trace_context: -2 the vblank work, -1 none,
// else its uid) and how deep; a thread may enter again from inside (a hook reached by a game
// function that its script called), another one may not.
int s_depth = 0;
s32 s_inside = 0;
bool s_busy_reported = false;

// ---- time: a budget for each entry into Lua ---------------------------------------------------

u64 s_budget = kDefaultBudget;
u64 s_used_by[kLuaMaxScripts];      // steps by the script whose code took them
u64 s_mark = 0;                     // budget used when the running script last changed
bool s_stopping = false;            // the budget ran out; the entry is being unwound
int s_entry_origin = kLuaNoScript;  // the script the outermost entry was made for

void count_hook(lua_State* L, lua_Debug*);

int hook_every() { return s_budget < static_cast<u64>(kHookEvery) ? static_cast<int>(s_budget) : kHookEvery; }

// The steps taken since the running script last changed go to its account.
void attribute_steps() {
  if (g_lua_running >= 0) s_used_by[g_lua_running] += g_lua_budget.used - s_mark;
  s_mark = g_lua_budget.used;
}

// Marks the entry as stopping: from now on every instruction of every thread and every
// charge raises, so pcall and coroutines inside the script cannot keep it running: each time
// one returns to Lua code, the next instruction raises again, up to the host's own call.
void begin_stop(lua_State* L) {
  s_stopping = true;
  g_lua_budget.limit = 0;
  lua_sethook(L, count_hook, LUA_MASKCOUNT, 1);
  if (L != g_lua) lua_sethook(g_lua, count_hook, LUA_MASKCOUNT, 1);
}

// Counts instructions against the budget.
void count_hook(lua_State* L, lua_Debug*) { lua_host_charge(L, static_cast<u64>(lua_gethookcount(L))); }

void start_budget() {
  g_lua_budget = LuaBudget{0, s_budget};
  s_mark = 0;
  std::memset(s_used_by, 0, sizeof s_used_by);
  s_stopping = false;
  s_entry_origin = kLuaNoScript;
  if (g_lua) lua_sethook(g_lua, count_hook, LUA_MASKCOUNT, hook_every());
}

// ---- memory: every allocation of the state is counted against one cap ----------------------

struct LuaMemory {
  size_t used;
  size_t cap;
};
LuaMemory s_memory{0, 0};

void* counted_alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* m = static_cast<LuaMemory*>(ud);
  const size_t old = ptr ? osize : 0;  // without a block, osize tells the kind of object
  if (nsize == 0) {
    std::free(ptr);
    m->used -= old;
    return nullptr;
  }
  if (nsize > old) {
    // Inside an entry, what is allocated is charged to the budget (filling it is work in
    // proportion), asked for or not; past the budget growing fails, so that a library
    // function's loop that allocates as it goes ends there.
    if (s_depth > 0) {
      g_lua_budget.used += (nsize - old) / kLuaBytesPerStep;
      if (g_lua_budget.used >= g_lua_budget.limit) {
        if (!s_stopping) begin_stop(g_lua);
        return nullptr;
      }
    }
    // Growing past the cap fails: Lua collects garbage and tries once more, then raises its
    // memory error in the script. Shrinking always succeeds, as Lua requires.
    if (nsize - old > m->cap - m->used) return nullptr;
  }
  void* p = std::realloc(ptr, nsize);
  if (!p) return nullptr;
  m->used = m->used - old + nsize;
  return p;
}

// A switch holding a positive number, else the default (an unusable value is reported).
u64 setting(Switch which, u64 fallback, u64 max) {
  const char* text = switch_value(which);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v == 0 || v > max || text[0] == '-') {
    std::printf("[lua] %s: '%s' is not a number from 1 to %llu; using %llu\n", switch_name(which), text,
                static_cast<unsigned long long>(max), static_cast<unsigned long long>(fallback));
    return fallback;
  }
  return v;
}

// ---- output: each script's lines, so many a window -------------------------------------------

// Once a window has passed, the number of lines it held back.
void output_flush(LuaScript* s, bool passed) {
  if (s->output.held == 0 || (!passed && g_lua_api->frame() / kOutputWindow == s->output.window)) return;
  std::printf("[lua] %s: %u more line(s) of output not shown (a script shows %u a second)\n", s->name, s->output.held,
              kOutputLines);
  s->output = LuaOutput{s->output.window, 0, 0};
}

// Whether the running script may show another line now; one held back is counted.
bool output_line(LuaScript* s) {
  const u64 window = g_lua_api->frame() / kOutputWindow;
  if (window != s->output.window) {
    output_flush(s, true);
    s->output = LuaOutput{window, 0, 0};
  }
  if (s->output.shown < kOutputLines) {
    ++s->output.shown;
    return true;
  }
  ++s->output.held;
  return false;
}

// ---- small helpers ------------------------------------------------------------------------------

int panic(lua_State* L) {
  const char* msg = lua_tostring(L, -1);
  std::fprintf(stderr, "[lua] unprotected error in the script host: %s\n", msg ? msg : "?");
  std::abort();
}

// Lua's warnings ("warn"), off until a script turns them on with "@on"; each goes to the mod
// log as one line.
bool s_warn_on = false;
bool s_warn_open = false;
bool s_warn_shown = false;  // the warning being written is shown (its script's lines allow it)
void warn_fn(void*, const char* msg, int tocont) {
  if (!s_warn_open && !tocont && msg[0] == '@') {
    if (std::strcmp(msg, "@on") == 0) s_warn_on = true;
    if (std::strcmp(msg, "@off") == 0) s_warn_on = false;
    return;
  }
  if (s_warn_on) {
    if (!s_warn_open) {
      LuaScript* script = lua_host_running_script();
      s_warn_shown = !script || output_line(script);
      if (s_warn_shown) std::fputs("[lua] warning: ", stdout);
    }
    if (s_warn_shown) {
      std::fwrite(msg, 1, strnlen(msg, kOutputLineMax), stdout);
      if (!tocont) std::fputc('\n', stdout);
    }
  }
  s_warn_open = tocont != 0;
}

int tolstring_fn(lua_State* L) {
  luaL_tolstring(L, 1, nullptr);
  return 1;
}

// Copies text, cut to fit; always terminated.
const char* cut_copy(char* dst, size_t cap, const char* text) {
  const size_t n = strnlen(text, cap - 1);
  std::memcpy(dst, text, n);
  dst[n] = '\0';
  return dst;
}

const char* copy_text(char* dst, size_t cap, const std::string& s) { return cut_copy(dst, cap, s.c_str()); }

// "@" and a name: a chunk name (Lua shows the name in messages).
void chunk_name(char* dst, size_t cap, const char* name) {
  dst[0] = '@';
  cut_copy(dst + 1, cap - 1, name);
}

// root/rel for messages, into buf.
const char* shown_path(char* buf, size_t cap, const char* rel) { return copy_text(buf, cap, mods_path(rel)); }

// mods_open into plain results, so that no std::string outlives the call.
int open_rel(const char* rel, int flags, char* why, size_t why_cap) {
  std::string w;
  const int fd = mods_open(rel, flags, &w);
  if (fd < 0) copy_text(why, why_cap, w);
  return fd;
}

// A path a script gives, joined below its mod folder: false unless it is a relative path
// that stays inside (no "..", no leading "/", no empty or "." component).
bool confined_rel(const LuaScript& s, const char* path, char* out, size_t cap) {
  if (!host_path_is_safe_relative(path)) return false;
  const int n = std::snprintf(out, cap, "%s/%s", s.mod, path);
  return n > 0 && static_cast<size_t>(n) < cap;
}

LuaScript& script_at(lua_State* L, int upvalue) {
  const lua_Integer i = lua_tointeger(L, lua_upvalueindex(upvalue));
  return s_scripts[i >= 0 && i < s_script_count ? i : 0];
}

// ---- loading source text from a mod's folder ----------------------------------------------------

// Reads a file for lua_load in blocks, skipping a UTF-8 byte-order mark and a first line that
// starts with '#' (its newline stays, so line numbers hold).
struct FileReader {
  int fd;
  bool first;
  bool skipping;
  int error;
  char buf[4096];
};

const char* read_block(lua_State* L, void* ud, size_t* size) {
  auto* r = static_cast<FileReader*>(ud);
  lua_host_charge_bytes(L, sizeof r->buf);  // a block read and parsed
  for (;;) {
    const ssize_t n = ::read(r->fd, r->buf, sizeof r->buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) r->error = errno;
      *size = 0;
      return nullptr;
    }
    const char* p = r->buf;
    size_t len = static_cast<size_t>(n);
    if (r->first) {
      r->first = false;
      if (len >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
        p += 3;
        len -= 3;
      }
      r->skipping = len > 0 && *p == '#';
    }
    if (r->skipping) {
      const void* nl = std::memchr(p, '\n', len);
      if (!nl) continue;
      r->skipping = false;
      len -= static_cast<size_t>(static_cast<const char*>(nl) - p);
      p = static_cast<const char*>(nl);
    }
    if (len == 0) continue;
    *size = len;
    return p;
  }
}

// Loads root/rel as a text chunk named by chunkname ("@..."); mode is "t" or "" (loads
// nothing). LUA_OK with the function on top, else an error status with the message on top:
// kNoSuchFile when the file is not there.
constexpr int kNoSuchFile = LUA_ERRFILE + 100;
int load_rel(lua_State* L, const char* rel, const char* chunkname, const char* mode) {
  char why[160];
  char shown[kRelMax + 256];
  FileReader r;
  r.fd = open_rel(rel, O_RDONLY, why, sizeof why);
  if (r.fd < 0) {
    lua_pushfstring(L, "cannot open %s: %s", shown_path(shown, sizeof shown, rel), why);
    return std::strcmp(why, std::strerror(ENOENT)) == 0 ? kNoSuchFile : LUA_ERRFILE;
  }
  r.first = true;
  r.skipping = false;
  r.error = 0;
  const int status = lua_load(L, read_block, &r, chunkname, mode);
  ::close(r.fd);
  if (r.error != 0) {
    lua_pop(L, 1);
    lua_pushfstring(L, "cannot read %s: %s", shown_path(shown, sizeof shown, rel), std::strerror(r.error));
    return LUA_ERRFILE;
  }
  return status;
}

// The load mode a script asked for, as far as text goes: precompiled chunks are never loaded
// (Lua does not verify them, and a crafted one corrupts the state).
const char* text_mode(lua_State* L, int arg) {
  const char* mode = luaL_optstring(L, arg, "bt");
  return std::strchr(mode, 't') ? "t" : "";
}

// A loaded chunk's _ENV: the argument at env_arg when given, else the script's environment
// (upvalue env_upvalue).
void set_chunk_env(lua_State* L, int env_arg, int env_upvalue) {
  if (env_arg != 0 && !lua_isnone(L, env_arg)) {
    lua_pushvalue(L, env_arg);
  } else {
    lua_pushvalue(L, lua_upvalueindex(env_upvalue));
  }
  if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
}

// load's reader for a function argument (at index 1): each call's string, until nil or "".
const char* function_reader(lua_State* L, void*, size_t* size) {
  constexpr int kSlot = 5;  // the last string read is kept here so it stays alive
  luaL_checkstack(L, 2, "too many nested functions");
  lua_pushvalue(L, 1);
  lua_call(L, 0, 1);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    *size = 0;
    return nullptr;
  }
  if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
  lua_replace(L, kSlot);
  const char* piece = lua_tolstring(L, kSlot, size);
  lua_host_charge_bytes(L, *size);  // the parser reads it through
  return piece;
}

int load_result(lua_State* L, int status, int env_arg) {
  if (status == LUA_OK) {
    set_chunk_env(L, env_arg, 1);
    return 1;
  }
  luaL_pushfail(L);
  lua_insert(L, -2);
  return 2;
}

// load(chunk [, chunkname [, mode [, env]]]): as Lua's, text only, and by default in the
// script's own environment (upvalue 1).
int l_load(lua_State* L) {
  size_t len = 0;
  const char* s = lua_tolstring(L, 1, &len);
  const char* mode = text_mode(L, 3);
  const int env = !lua_isnone(L, 4) ? 4 : 0;
  int status;
  if (s) {
    const char* name = luaL_optstring(L, 2, s);
    lua_host_charge_bytes(L, len);  // the parser reads it through
    status = luaL_loadbufferx(L, s, len, name, mode);
  } else {
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 5);
    status = lua_load(L, function_reader, nullptr, name, mode);
  }
  return load_result(L, status, env);
}

// Loads the script's file `path` (argument 1, inside its mod folder) with the mode at
// mode_arg; the status as lua_load's, function or message on top.
int load_in_mod(lua_State* L, const LuaScript& s, const char* path, const char* mode) {
  char rel[kRelMax];
  if (!confined_rel(s, path, rel, sizeof rel)) {
    lua_pushfstring(L, "cannot open %s: not a path inside the mod's folder", path);
    return LUA_ERRFILE;
  }
  char chunkname[kRelMax + 2];
  chunk_name(chunkname, sizeof chunkname, rel);
  return load_rel(L, rel, chunkname, mode);
}

// loadfile(path [, mode [, env]]): a file of the script's own mod folder, as text. Upvalues:
// the script's index, its environment.
int l_loadfile(lua_State* L) {
  const LuaScript& s = script_at(L, 1);
  const char* path = luaL_checkstring(L, 1);
  const char* mode = text_mode(L, 2);
  const int env = !lua_isnone(L, 3) ? 3 : 0;
  const int status = load_in_mod(L, s, path, mode);
  if (status == LUA_OK) {
    if (env != 0) {
      lua_pushvalue(L, env);
    } else {
      lua_pushvalue(L, lua_upvalueindex(2));
    }
    if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    return 1;
  }
  luaL_pushfail(L);
  lua_insert(L, -2);
  return 2;
}

// dofile(path): loadfile, then the chunk is run; its errors are the caller's.
int l_dofile(lua_State* L) {
  const LuaScript& s = script_at(L, 1);
  const char* path = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  if (load_in_mod(L, s, path, "t") != LUA_OK) return lua_error(L);
  lua_pushvalue(L, lua_upvalueindex(2));
  if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

// require(name): a module of the script's own scripts folder, "a.b" being a/b.lua or
// a/b/init.lua there, run once in the script's environment. Upvalues: the script's index, its
// environment, its table of loaded modules (also package.loaded).
int l_require(lua_State* L) {
  const LuaScript& s = script_at(L, 1);
  const char* name = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  lua_getfield(L, lua_upvalueindex(3), name);
  if (lua_toboolean(L, -1)) return 1;
  lua_pop(L, 1);

  char module[256];
  const size_t n = std::strlen(name);
  if (n == 0 || n >= sizeof module - 10) return luaL_error(L, "module '%s' not found: not a module name", name);
  for (size_t i = 0; i <= n; ++i) module[i] = name[i] == '.' ? '/' : name[i];
  char tried[2][kRelMax];
  std::snprintf(tried[0], sizeof tried[0], "%s/%s.lua", s.folder, module);
  std::snprintf(tried[1], sizeof tried[1], "%s/%s/init.lua", s.folder, module);
  if (!host_path_is_safe_relative(module)) return luaL_error(L, "module '%s' not found: not a module name", name);
  int status = LUA_ERRFILE;
  int found = -1;
  for (int i = 0; i < 2 && found < 0; ++i) {
    char chunkname[kRelMax + 2];
    chunk_name(chunkname, sizeof chunkname, tried[i]);
    status = load_rel(L, tried[i], chunkname, "t");
    if (status == LUA_OK) {
      found = i;
    } else if (status == kNoSuchFile) {
      lua_pop(L, 1);  // not there: the next form
    } else {
      return luaL_error(L, "error loading module '%s':\n\t%s", name, lua_tostring(L, -1));
    }
  }
  if (found < 0) {
    return luaL_error(L, "module '%s' not found:\n\tno file '%s'\n\tno file '%s'", name, tried[0], tried[1]);
  }
  lua_pushvalue(L, lua_upvalueindex(2));
  if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  lua_pushvalue(L, 1);
  lua_pushstring(L, tried[found]);
  lua_call(L, 2, 1);
  if (!lua_isnil(L, -1))
    lua_setfield(L, lua_upvalueindex(3), name);
  else
    lua_pop(L, 1);
  if (lua_getfield(L, lua_upvalueindex(3), name) == LUA_TNIL) {
    lua_pop(L, 1);
    lua_pushboolean(L, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, lua_upvalueindex(3), name);
  }
  lua_pushstring(L, tried[found]);
  return 2;
}

// ---- io: files of the script's own mod folder ------------------------------------------------

// A file a script opened: Lua's file handle, and whose it is, so that its count of open
// files and what its writes add to its mod's folder are kept.
struct ScriptStream {
  luaL_Stream stream;  // first: the io library's methods see a luaL_Stream
  int script;
  bool append;
  s64 size;  // the file's size as far as this handle's writes know it
};

int stream_close(lua_State* L) {
  auto* p = static_cast<ScriptStream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
  const int res = std::fclose(p->stream.f);
  if (p->script >= 0 && p->script < s_script_count && s_scripts[p->script].handles > 0) --s_scripts[p->script].handles;
  if (s_handles > 0) --s_handles;
  return luaL_fileresult(L, res == 0, nullptr);
}

// Room for one more open file: a handle forgotten without closing is closed when the
// collector finds it, so before refusing, a full collection (charged) gets those back.
bool handle_room(lua_State* L, const LuaScript& s) {
  if (s.handles < kHandlesPerScript && s_handles < kHandlesInAll) return true;
  lua_host_charge_bytes(L, lua_host_memory_used());
  lua_gc(L, LUA_GCCOLLECT);
  return s.handles < kHandlesPerScript && s_handles < kHandlesInAll;
}

// Opens path (inside the script's mod folder) with mode "r", "w" or "a" (a "b" may follow):
// pushes the file, or fail and a message.
int open_stream(lua_State* L, LuaScript& s, const char* path, const char* mode) {
  int flags;
  switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT; break;  // truncated below, once its size is known
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: flags = -1;
  }
  if (flags < 0 || !(mode[1] == '\0' || (mode[1] == 'b' && mode[2] == '\0'))) {
    return luaL_error(L, "invalid mode '%s' (r, w or a, with an optional b)", mode);
  }
  char rel[kRelMax];
  if (!confined_rel(s, path, rel, sizeof rel)) {
    luaL_pushfail(L);
    lua_pushfstring(L, "%s: not a path inside the mod's folder", path);
    return 2;
  }
  if (!handle_room(L, s)) {
    luaL_pushfail(L);
    if (s.handles >= kHandlesPerScript) {
      lua_pushfstring(L, "%s: too many open files (a script may have %d open; close some)", path, kHandlesPerScript);
    } else {
      lua_pushfstring(L, "%s: too many open files (the scripts may have %d open together)", path, kHandlesInAll);
    }
    return 2;
  }
  // The handle exists before the file is opened, so that a memory error leaks no descriptor.
  auto* p = static_cast<ScriptStream*>(lua_newuserdatauv(L, sizeof(ScriptStream), 0));
  p->stream.closef = nullptr;
  p->script = s.index;
  p->append = mode[0] == 'a';
  p->size = 0;
  luaL_setmetatable(L, LUA_FILEHANDLE);
  char why[160];
  const int fd = open_rel(rel, flags, why, sizeof why);
  if (fd < 0) {
    luaL_pushfail(L);
    lua_pushfstring(L, "%s: %s", path, why);
    return 2;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0) p->size = static_cast<s64>(st.st_size);
  if (mode[0] == 'w') {
    // What is truncated no longer takes room in the mod's folder.
    if (::ftruncate(fd, 0) != 0) {
      const int error = errno;
      ::close(fd);
      luaL_pushfail(L);
      lua_pushfstring(L, "%s: %s", path, std::strerror(error));
      return 2;
    }
    s.grown -= p->size;
    p->size = 0;
  }
  const char fmode[2] = {mode[0], '\0'};
  p->stream.f = ::fdopen(fd, fmode);
  if (!p->stream.f) {
    const int error = errno;
    ::close(fd);
    luaL_pushfail(L);
    lua_pushfstring(L, "%s: %s", path, std::strerror(error));
    return 2;
  }
  p->stream.closef = stream_close;
  ++s.handles;
  ++s_handles;
  return 1;
}

// file:write(...): Lua's, within the script's quota: the bytes its writes may add to its mod's
// folder in all (what it truncates is given back). A write past the quota writes nothing and
// fails; the first such refusal of a script is reported.
int stream_write(lua_State* L) {
  auto* p = static_cast<ScriptStream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
  if (!p->stream.closef) return luaL_error(L, "attempt to use a closed file");
  const int top = lua_gettop(L);
  u64 bytes = 0;
  for (int i = 2; i <= top; ++i) {
    if (lua_type(L, i) == LUA_TNUMBER) {
      bytes += 32;  // a number's longest text, near enough
    } else {
      size_t len = 0;
      luaL_checklstring(L, i, &len);
      bytes += len;
    }
  }
  lua_host_charge_bytes(L, bytes);
  FILE* f = p->stream.f;
  // The most the file can grow: appended bytes all add to it; elsewhere, what passes its end.
  s64 end = p->size;
  if (p->append) {
    end = p->size + static_cast<s64>(bytes);
  } else {
    const long at = std::ftell(f);
    if (at >= 0 && at + static_cast<s64>(bytes) > end) end = at + static_cast<s64>(bytes);
  }
  const s64 growth = end - p->size;
  LuaScript* s = p->script >= 0 && p->script < s_script_count ? &s_scripts[p->script] : nullptr;
  if (s && growth > 0 && s->grown + growth > static_cast<s64>(kWriteQuota)) {
    if (!s->quota_reported) {
      std::printf("[lua] %s: a write refused: a script's files may grow by %d MiB in all (reported once)\n", s->name,
                  static_cast<int>(kWriteQuota >> 20));
      s->quota_reported = true;
    }
    luaL_pushfail(L);
    lua_pushfstring(L, "write quota used up (a script's files may grow by %d MiB in all)",
                    static_cast<int>(kWriteQuota >> 20));
    return 2;
  }
  if (s && growth > 0) s->grown += growth;
  p->size = end;
  bool ok = true;
  for (int i = 2; i <= top && ok; ++i) {
    if (lua_type(L, i) == LUA_TNUMBER) {
      const int n = lua_isinteger(L, i)
                        ? std::fprintf(f, LUA_INTEGER_FMT, static_cast<LUAI_UACINT>(lua_tointeger(L, i)))
                        : std::fprintf(f, LUA_NUMBER_FMT, static_cast<LUAI_UACNUMBER>(lua_tonumber(L, i)));
      ok = n > 0;
    } else {
      size_t len = 0;
      const char* text = lua_tolstring(L, i, &len);
      ok = std::fwrite(text, 1, len, f) == len;
    }
  }
  if (ok) {
    lua_settop(L, 1);  // the file
    return 1;
  }
  return luaL_fileresult(L, 0, nullptr);
}

// io.open(path [, mode]). Upvalue: the script's index.
int io_open(lua_State* L) {
  LuaScript& s = script_at(L, 1);
  const char* path = luaL_checkstring(L, 1);
  const char* mode = luaL_optstring(L, 2, "r");
  return open_stream(L, s, path, mode);
}

// The iterator of io.lines: upvalue 1 the file, the rest read's formats. The file is closed
// at its end.
int lines_next(lua_State* L) {
  auto* p = static_cast<luaL_Stream*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (!p->closef) return luaL_error(L, "file is already closed");
  lua_settop(L, 0);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_getfield(L, 1, "read");
  lua_insert(L, 1);
  int n = 0;
  while (lua_type(L, lua_upvalueindex(2 + n)) != LUA_TNONE) {
    luaL_checkstack(L, 1, "too many formats");
    lua_pushvalue(L, lua_upvalueindex(2 + n));
    ++n;
  }
  lua_call(L, 1 + n, LUA_MULTRET);
  if (!lua_isnil(L, 1)) return lua_gettop(L);
  if (lua_gettop(L) > 1 && lua_type(L, 2) == LUA_TSTRING) return luaL_error(L, "%s", lua_tostring(L, 2));
  lua_settop(L, 0);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_getfield(L, 1, "close");
  lua_insert(L, 1);
  lua_call(L, 1, 0);
  lua_pushnil(L);
  return 1;
}

// io.lines(path, ...): iterator, nil, nil and the file (closed when a for loop leaves early).
int io_lines(lua_State* L) {
  LuaScript& s = script_at(L, 1);
  const char* path = luaL_checkstring(L, 1);
  const int formats = lua_gettop(L) - 1;
  luaL_argcheck(L, formats <= 250, 252, "too many arguments");
  if (open_stream(L, s, path, "r") != 1) return luaL_error(L, "%s", lua_tostring(L, -1));
  lua_replace(L, 1);  // [file, formats...]
  lua_pushvalue(L, 1);
  lua_insert(L, 2);  // [file, file, formats...]
  lua_pushcclosure(L, lines_next, 1 + formats);
  lua_pushnil(L);
  lua_pushnil(L);
  lua_pushvalue(L, 1);
  return 4;
}

int io_type(lua_State* L) {
  luaL_checkany(L, 1);
  auto* p = static_cast<luaL_Stream*>(luaL_testudata(L, 1, LUA_FILEHANDLE));
  if (!p) {
    luaL_pushfail(L);
  } else {
    lua_pushstring(L, p->closef ? "file" : "closed file");
  }
  return 1;
}

int io_close(lua_State* L) {
  luaL_checkudata(L, 1, LUA_FILEHANDLE);
  lua_settop(L, 1);
  lua_getfield(L, 1, "close");
  lua_insert(L, 1);
  lua_call(L, 1, LUA_MULTRET);
  return lua_gettop(L);
}

// ---- the shared globals -----------------------------------------------------------------------

// print: one line of the mod log, "[lua]" and the values separated by tabs.
int l_print(lua_State* L) { return lua_host_log(L, '\t'); }

int os_getenv_nil(lua_State* L) {
  luaL_checkstring(L, 1);
  lua_pushnil(L);
  return 1;
}

// A shared library's proxy refuses writes (upvalue 1: the library's name).
int refuse_write(lua_State* L) {
  return luaL_error(L, "cannot change '%s': it is shared by every mod", lua_tostring(L, lua_upvalueindex(1)));
}

// pairs over a proxy walks its library (upvalue 1) with next (upvalue 2).
int proxy_pairs(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushnil(L);
  return 3;
}

// rawset, refusing the proxies of the shared libraries (upvalue 1: each proxy's name by
// proxy).
int guarded_rawset(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  luaL_checkany(L, 3);
  lua_pushvalue(L, 1);
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TSTRING) {
    return luaL_error(L, "cannot change '%s': it is shared by every mod", lua_tostring(L, -1));
  }
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 1;
}

// setmetatable without finalizers: a __gc function would run whenever the collector gets to
// it, inside any script's entry, which would then pay for (and be stopped for) another
// script's code. Upvalue 1: Lua's setmetatable.
int guarded_setmetatable(lua_State* L) {
  if (lua_type(L, 2) == LUA_TTABLE) {
    lua_pushliteral(L, "__gc");
    const bool gc = lua_rawget(L, 2) != LUA_TNIL;
    lua_pop(L, 1);
    if (gc) return luaL_error(L, "finalizers (__gc) are not available to mod scripts");
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

// The library at index lib as base[name]: an empty table whose reads go to the library and
// whose writes raise an error. Its metatable is hidden (getmetatable gives false).
void add_proxy(lua_State* L, int base, int proxies, const char* name, int lib) {
  lua_newtable(L);
  lua_createtable(L, 0, 4);
  lua_pushvalue(L, lib);
  lua_setfield(L, -2, "__index");
  lua_pushstring(L, name);
  lua_pushcclosure(L, refuse_write, 1);
  lua_setfield(L, -2, "__newindex");
  lua_pushvalue(L, lib);
  lua_getfield(L, base, "next");
  lua_pushcclosure(L, proxy_pairs, 2);
  lua_setfield(L, -2, "__pairs");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_pushstring(L, name);
  lua_rawset(L, proxies);
  lua_setfield(L, base, name);
}

// Opens a standard library without making it a global; leaves it on the stack.
int open_lib(lua_State* L, const char* name, lua_CFunction fn) {
  luaL_requiref(L, name, fn, 0);
  return lua_gettop(L);
}

void hide_metatable(lua_State* L) {
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
}

// The libraries, and the shared globals every script environment reads (s_base_ref). Run in
// protected mode once, on a new state.
int open_libraries(lua_State* L) {
  const int g = open_lib(L, LUA_GNAME, luaopen_base);
  const int string = open_lib(L, LUA_STRLIBNAME, luaopen_string);
  const int table = open_lib(L, LUA_TABLIBNAME, luaopen_table);
  const int math = open_lib(L, LUA_MATHLIBNAME, luaopen_math);
  const int utf8 = open_lib(L, LUA_UTF8LIBNAME, luaopen_utf8);
  const int coroutine = open_lib(L, LUA_COLIBNAME, luaopen_coroutine);
  const int os = open_lib(L, LUA_OSLIBNAME, luaopen_os);
  // io only for its file handles; the library itself stays out of reach.
  open_lib(L, LUA_IOLIBNAME, luaopen_io);
  lua_pop(L, 1);
  lua_bounded_open(L, g, string, table, utf8, os);

  // Precompiled chunks cannot be made, and no script reaches a metatable shared by all:
  // the strings', the file handles'.
  lua_pushnil(L);
  lua_setfield(L, string, "dump");
  lua_pushliteral(L, "");
  lua_getmetatable(L, -1);
  hide_metatable(L);
  lua_pop(L, 1);
  luaL_getmetatable(L, LUA_FILEHANDLE);
  lua_getfield(L, -1, "__index");
  lua_pushcfunction(L, stream_write);
  lua_setfield(L, -2, "write");
  lua_pop(L, 1);
  hide_metatable(L);

  lua_newtable(L);
  const int base = lua_gettop(L);
  lua_newtable(L);
  const int proxies = lua_gettop(L);
  for (const char* name :
       {"assert", "collectgarbage", "error", "getmetatable", "ipairs", "next", "pairs", "pcall", "rawequal", "rawget",
        "rawlen", "select", "tonumber", "tostring", "type", "xpcall", "warn", "_VERSION"}) {
    lua_getfield(L, g, name);
    lua_setfield(L, base, name);
  }
  lua_getfield(L, g, "setmetatable");
  lua_pushcclosure(L, guarded_setmetatable, 1);
  lua_setfield(L, base, "setmetatable");
  lua_pushcfunction(L, l_print);
  lua_setfield(L, base, "print");
  lua_pushvalue(L, proxies);
  lua_pushcclosure(L, guarded_rawset, 1);
  lua_setfield(L, base, "rawset");

  lua_createtable(L, 0, 5);
  const int os_kept = lua_gettop(L);
  for (const char* name : {"time", "clock", "date", "difftime"}) {
    lua_getfield(L, os, name);
    lua_setfield(L, os_kept, name);
  }
  lua_pushcfunction(L, os_getenv_nil);
  lua_setfield(L, os_kept, "getenv");

  lua_vlm_open(L);
  const int vlm = lua_gettop(L);

  add_proxy(L, base, proxies, "string", string);
  add_proxy(L, base, proxies, "table", table);
  add_proxy(L, base, proxies, "math", math);
  add_proxy(L, base, proxies, "utf8", utf8);
  add_proxy(L, base, proxies, "coroutine", coroutine);
  add_proxy(L, base, proxies, "os", os_kept);
  add_proxy(L, base, proxies, "vlm", vlm);

  lua_createtable(L, 0, 2);
  lua_pushvalue(L, base);
  lua_setfield(L, -2, "__index");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  s_env_mt_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, base);
  s_base_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

// A new environment for script s: its own globals, reading the shared ones through the
// proxies, with the loaders, io and require bound to its mod folder. Leaves it on the stack.
void push_environment(lua_State* L, const LuaScript& s) {
  lua_newtable(L);
  const int env = lua_gettop(L);
  lua_pushvalue(L, env);
  lua_setfield(L, env, "_G");

  lua_pushvalue(L, env);
  lua_pushcclosure(L, l_load, 1);
  lua_setfield(L, env, "load");
  lua_pushinteger(L, s.index);
  lua_pushvalue(L, env);
  lua_pushcclosure(L, l_loadfile, 2);
  lua_setfield(L, env, "loadfile");
  lua_pushinteger(L, s.index);
  lua_pushvalue(L, env);
  lua_pushcclosure(L, l_dofile, 2);
  lua_setfield(L, env, "dofile");

  lua_newtable(L);
  const int loaded = lua_gettop(L);
  lua_pushinteger(L, s.index);
  lua_pushvalue(L, env);
  lua_pushvalue(L, loaded);
  lua_pushcclosure(L, l_require, 3);
  lua_setfield(L, env, "require");
  lua_createtable(L, 0, 1);
  lua_pushvalue(L, loaded);
  lua_setfield(L, -2, "loaded");
  lua_setfield(L, env, "package");
  lua_pop(L, 1);

  lua_createtable(L, 0, 4);
  lua_pushinteger(L, s.index);
  lua_pushcclosure(L, io_open, 1);
  lua_setfield(L, -2, "open");
  lua_pushinteger(L, s.index);
  lua_pushcclosure(L, io_lines, 1);
  lua_setfield(L, -2, "lines");
  lua_pushcfunction(L, io_type);
  lua_setfield(L, -2, "type");
  lua_pushcfunction(L, io_close);
  lua_setfield(L, -2, "close");
  lua_setfield(L, env, "io");

  lua_rawgeti(L, LUA_REGISTRYINDEX, s_env_mt_ref);
  lua_setmetatable(L, env);
}

// ---- registrations ------------------------------------------------------------------------------

bool made_by(int script, int owner, int origin, bool by_code) {
  return owner == script || (by_code && origin == script);
}

// Takes registrations of script s away: those its load made (by owner), and with by_code
// those its handlers made too. The API's hooks and subscriptions go, their slots, and its
// pending ready handlers. Allocates no Lua memory.
void drop_registrations(const LuaScript* s, bool by_code) {
  g_lua_api->unhook_owner(s->key);
  g_lua_api->off_owner(s->key);
  for (LuaRegistration& b : g_lua_bind) {
    if (b.id == 0 || !made_by(s->index, b.script, b.origin, by_code)) continue;
    if (b.script != s->index && b.id > 0) {
      if (b.kind == 0) {
        g_lua_api->unhook(b.id);
      } else {
        g_lua_api->off(b.id);
      }
    }
    lua_bind_release(&b);
  }
  if (g_lua_ready_ref == LUA_NOREF) return;
  // The ready list is compacted in place: its entries {fn, owner, origin} keep their order.
  lua_State* L = g_lua;
  lua_rawgeti(L, LUA_REGISTRYINDEX, g_lua_ready_ref);
  const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, -1));
  lua_Integer kept = 0;
  for (lua_Integer i = 1; i <= n; ++i) {
    lua_rawgeti(L, -1, i);
    lua_rawgeti(L, -1, 2);
    lua_rawgeti(L, -2, 3);
    const bool mine =
        made_by(s->index, static_cast<int>(lua_tointeger(L, -2)), static_cast<int>(lua_tointeger(L, -1)), by_code);
    lua_pop(L, 2);
    if (mine) {
      lua_pop(L, 1);
    } else {
      lua_rawseti(L, -2, ++kept);
    }
  }
  for (lua_Integer i = n; i > kept; --i) {
    lua_pushnil(L);
    lua_rawseti(L, -2, i);
  }
  lua_pop(L, 1);
}

// ---- running scripts ----------------------------------------------------------------------------

// Protected: drops the script's registrations, gives it a new environment and runs its file.
int run_body(lua_State* L) {
  auto* s = static_cast<LuaScript*>(lua_touserdata(L, 1));
  drop_registrations(s, false);
  push_environment(L, *s);
  lua_pushvalue(L, -1);
  const int env_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  luaL_unref(L, LUA_REGISTRYINDEX, s->env_ref);
  s->env_ref = env_ref;
  char chunkname[kLuaNameMax + 2];
  chunk_name(chunkname, sizeof chunkname, s->name);
  if (load_rel(L, s->rel, chunkname, "t") != LUA_OK) return lua_error(L);
  lua_pushvalue(L, -2);
  if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  lua_call(L, 0, 0);
  return 0;
}

int run_script(LuaScript* s) {
  lua_State* L = g_lua;
  s->stopped = false;
  lua_vlm_free_blocks(s);
  lua_host_enter();
  g_lua_loading = s;
  lua_pushcfunction(L, run_body);
  lua_pushlightuserdata(L, s);
  const int status = lua_host_pcall(L, 1, 0, s->index);
  g_lua_loading = nullptr;
  if (status != LUA_OK && status != kLuaStopped) {
    char msg[512];
    std::printf("[lua] %s: %s\n", s->name, lua_host_error(L, msg, sizeof msg));
  }
  lua_host_leave();  // reports a stop
  return status == LUA_OK && !s->stopped ? 1 : 0;
}

LuaErrorLog* ready_log(int origin) {
  return origin >= 0 && origin < s_script_count ? &s_scripts[origin].ready_errors : &s_ready_errors;
}

bool stopped(int script) { return script >= 0 && script < s_script_count && s_scripts[script].stopped; }

// Runs the ready handlers queued so far, each as an entry of its own. Handlers queued
// meanwhile start a new list, run at the next vblank; those of a script stopped meanwhile
// do not run.
void run_ready() {
  lua_State* L = g_lua;
  g_lua_ready_pending = false;
  const int list = g_lua_ready_ref;
  g_lua_ready_ref = LUA_NOREF;
  if (list == LUA_NOREF || !lua_checkstack(L, 4)) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, list);
  luaL_unref(L, LUA_REGISTRYINDEX, list);
  const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, -1));
  for (lua_Integer i = 1; i <= n; ++i) {
    lua_rawgeti(L, -1, i);
    lua_rawgeti(L, -1, 2);
    const int owner = static_cast<int>(lua_tointeger(L, -1));
    lua_rawgeti(L, -2, 3);
    const int origin = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 2);
    lua_rawgeti(L, -1, 1);
    lua_remove(L, -2);
    if (stopped(owner) || stopped(origin) || !lua_host_enter()) {
      lua_pop(L, 1);
      continue;
    }
    const int status = lua_host_pcall(L, 0, 0, origin);
    if (status != LUA_OK && status != kLuaStopped) lua_host_failed(ready_log(origin), L);
    lua_host_leave();
  }
  lua_pop(L, 1);
}

// Whose code took most of the budget: the one that is stopped.
int budget_culprit() {
  attribute_steps();
  int who = s_entry_origin;
  u64 most = 0;
  for (int i = 0; i < s_script_count; ++i) {
    if (s_used_by[i] > most) {
      most = s_used_by[i];
      who = i;
    }
  }
  return who;
}

// The budget ran out and the entry is unwound: the script responsible is stopped and
// everything it registered removed; the game goes on.
void finish_stop() {
  const int who = budget_culprit();
  start_budget();
  std::printf("[mods] %s: stopped after %llu instructions\n", who >= 0 ? s_scripts[who].name : "?",
              static_cast<unsigned long long>(s_budget));
  if (who < 0) return;
  LuaScript& s = s_scripts[who];
  drop_registrations(&s, true);
  lua_vlm_free_blocks(&s);
  s.loaded = 0;
  s.stopped = true;
}

void error_log_flush(LuaErrorLog* log, bool force) {
  if (log->held == 0) return;
  const u64 now = g_lua_api->frame();
  if (!force && now < log->quiet_until) return;
  std::printf("[lua] %s failed %u more time(s); the last: %s\n", log->what, log->held, log->last);
  log->held = 0;
  log->quiet_until = now + kErrorQuietFrames;
}

// A script file's modification time in seconds, low 32 bits; false when its status cannot be
// read. The first failure after a good read is reported, once.
bool script_mtime(LuaScript& s, s32* out) {
  std::int64_t seconds = 0;
  std::string why;
  if (!mods_file_time(s.rel, &seconds, &why)) {
    if (!s.status_reported) std::printf("[lua] cannot read the status of %s: %s\n", s.name, why.c_str());
    s.status_reported = true;
    return false;
  }
  s.status_reported = false;
  *out = static_cast<s32>(static_cast<u32>(seconds));
  return true;
}

void add_script(const std::string& mod, const std::string& folder, const std::string& file) {
  char name[kLuaNameMax + 1];
  std::snprintf(name, sizeof name, "%s/%s", mod.c_str(), file.c_str());
  const std::string rel = folder + "/" + file;
  const std::string path = mods_path(rel);
  if (path.size() >= sizeof(LuaScript::path) || folder.size() + file.size() + 2 >= sizeof(LuaScript::rel) ||
      mod.size() >= sizeof(LuaScript::mod)) {
    return;
  }
  if (s_script_count >= kLuaMaxScripts) {
    std::fprintf(stderr, "[lua] too many scripts, skipping %s\n", name);
    return;
  }
  LuaScript& s = s_scripts[s_script_count];
  s = LuaScript{};
  copy_text(s.path, sizeof s.path, path);
  copy_text(s.rel, sizeof s.rel, rel);
  copy_text(s.folder, sizeof s.folder, folder);
  copy_text(s.mod, sizeof s.mod, mod);
  std::memcpy(s.name, name, sizeof name);
  // The API keeps 63 characters of an owner: the index first keeps two scripts whose names
  // share that many apart.
  std::snprintf(s.key, sizeof s.key, "%02u:%.59s", static_cast<unsigned>(s_script_count) % 100u, name);
  s.index = s_script_count;
  lua_error_log_name(&s.ready_errors, "ready handler");
  if (!script_mtime(s, &s.mtime)) s.mtime = 0;
  s.env_ref = LUA_NOREF;
  ++s_script_count;
  s.loaded = run_script(&s);
  std::printf("[lua] %s %s\n", s.loaded ? "loaded" : "FAILED", s.name);
}

bool ends_with_lua(const std::string& file) {
  return file.size() > 4 && mods_iequal(file.c_str() + file.size() - 4, ".lua");
}

// Finds and runs every mod's scripts, in listing order. A mod folder that is a link was
// reported by the mod loader, which lists the same root first.
void find_scripts() {
  std::vector<ModEntry> mods;
  mods_entries("", true, &mods);
  for (const ModEntry& mod : mods) {
    if (mod.kind != ModEntryKind::kFolder) continue;
    std::vector<ModEntry> inside;
    if (!mods_entries(mod.name, false, &inside)) continue;
    const ModEntry* sub = mods_find(inside, "scripts");
    if (!sub) continue;
    const std::string folder = mod.name + "/" + sub->name;
    if (sub->kind == ModEntryKind::kLink) {
      std::fprintf(stderr, "[lua] skipping %s: a link, not followed\n", mods_path(folder).c_str());
      continue;
    }
    std::vector<ModEntry> files;
    if (sub->kind != ModEntryKind::kFolder || !mods_entries(folder, false, &files)) continue;
    for (const ModEntry& f : files) {
      if (!ends_with_lua(f.name) || f.kind == ModEntryKind::kFolder) continue;
      if (f.kind != ModEntryKind::kFile) {
        std::fprintf(stderr, "[lua] skipping %s: %s\n", mods_path(folder + "/" + f.name).c_str(),
                     f.kind == ModEntryKind::kLink ? "a link, not followed" : "not a regular file");
        continue;
      }
      add_script(mod.name, folder, f.name);
    }
  }
}

}  // namespace

// ---- shared with the vlm module ---------------------------------------------------------------

bool lua_host_enter() {
  const s32 who = threadman_trace_context();
  if (s_depth > 0 && who != s_inside) return false;
  if (s_depth++ == 0) {
    s_inside = who;
    start_budget();
  }
  return true;
}

void lua_host_leave() {
  if (--s_depth == 0 && s_stopping) finish_stop();
}

void lua_host_over_budget(lua_State* L) {
  if (!s_stopping) begin_stop(L);
  luaL_error(L, "stopped after %I instructions", static_cast<LUAI_UACINT>(s_budget));
  std::abort();  // luaL_error does not return
}

bool lua_host_stopping() { return s_stopping; }

LuaScript* lua_host_running_script() {
  return g_lua_running >= 0 && g_lua_running < s_script_count ? &s_scripts[g_lua_running] : nullptr;
}
LuaScript* lua_host_script(int index) { return index >= 0 && index < s_script_count ? &s_scripts[index] : nullptr; }
int lua_host_script_count() { return s_script_count; }

unsigned long lua_host_memory_free() { return s_memory.cap - s_memory.used; }
unsigned long lua_host_memory_used() { return s_memory.used; }

void lua_host_report_busy(const char* what) {
  if (s_busy_reported) return;
  s_busy_reported = true;
  std::printf("[lua] %s left out: another guest thread is inside a script (reported once)\n", what);
}

int lua_host_pcall(lua_State* L, int nargs, int nresults, int origin) {
  if (s_stopping) {
    lua_pop(L, nargs + 1);
    return kLuaStopped;
  }
  const int was = g_lua_running;
  attribute_steps();
  g_lua_running = origin;
  if (s_entry_origin == kLuaNoScript) s_entry_origin = origin;
  const int status = lua_pcall(L, nargs, nresults, 0);
  attribute_steps();
  g_lua_running = was;
  if (status != LUA_OK && s_stopping) {
    lua_pop(L, 1);
    return kLuaStopped;
  }
  return status;
}

void lua_error_log_name(LuaErrorLog* log, const char* format, ...) {
  *log = LuaErrorLog{};
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(log->what, sizeof log->what, format, ap);
  va_end(ap);
  // Names come from scripts (event names): one line each, whatever they hold.
  for (char& c : log->what) {
    if (c && static_cast<unsigned char>(c) < 0x20) c = '?';
  }
}

void lua_host_failed(LuaErrorLog* log, lua_State* L) {
  char msg[512];
  lua_host_error(L, msg, sizeof msg);
  const u64 now = g_lua_api->frame();
  if (!log->any || (log->held == 0 && now >= log->quiet_until)) {
    std::printf("[lua] %s failed: %s\n", log->what, msg);
    log->any = true;
    log->quiet_until = now + kErrorQuietFrames;
    return;
  }
  ++log->held;
  cut_copy(log->last, sizeof log->last, msg);
}

int lua_host_log(lua_State* L, char separator) {
  LuaScript* script = lua_host_running_script();
  if (script && !output_line(script)) return 0;
  const int n = lua_gettop(L);
  lua_host_charge(L, static_cast<u64>(n));
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  luaL_addstring(&b, "[lua]");
  for (int i = 1; i <= n; ++i) {
    luaL_addchar(&b, i == 1 ? ' ' : separator);
    luaL_tolstring(L, i, nullptr);
    luaL_addvalue(&b);
  }
  luaL_pushresult(&b);
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  lua_host_charge_bytes(L, len);
  if (len > kOutputLineMax) {
    std::fwrite(s, 1, kOutputLineMax, stdout);
    std::printf(" ... (%zu more bytes)\n", len - kOutputLineMax);
  } else {
    std::fwrite(s, 1, len, stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}

void lua_bind_release(LuaRegistration* slot) {
  error_log_flush(&slot->errors, true);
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
  g_lua_api = vlm_api();
  s_budget = setting(Switch::KESTRIN_MOD_BUDGET, kDefaultBudget, 1'000'000'000'000ull);
  g_lua_budget = LuaBudget{0, s_budget};
  s_memory = LuaMemory{0, static_cast<size_t>(setting(Switch::KESTRIN_MOD_MEMORY, kDefaultMemoryMiB, 1u << 20)) << 20};
  lua_State* L = lua_newstate(counted_alloc, &s_memory);
  if (!L) {
    std::fprintf(stderr, "[lua] cannot create a Lua state\n");
    return 0;
  }
  g_lua = L;
  lua_atpanic(L, panic);
  lua_setwarnf(L, warn_fn, nullptr);
  lua_pushcfunction(L, open_libraries);
  if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
    char msg[512];
    std::fprintf(stderr, "[lua] cannot create a Lua state: %s\n", lua_host_error(L, msg, sizeof msg));
    script_host_reset();
    return 0;
  }
  lua_sethook(L, count_hook, LUA_MASKCOUNT, hook_every());

  find_scripts();

  if (s_script_count == 0) {
    script_host_reset();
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
  lua_host_leave();
  for (LuaRegistration& b : g_lua_bind) {
    if (b.id != 0) error_log_flush(&b.errors, false);
  }
  for (int i = 0; i < s_script_count; ++i) {
    error_log_flush(&s_scripts[i].ready_errors, false);
    output_flush(&s_scripts[i], false);
  }
  error_log_flush(&s_ready_errors, false);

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
}

void script_host_reset() {
  if (g_lua) {
    // Finalizers run at close get a budget of their own.
    start_budget();
    lua_close(g_lua);
  }
  g_lua = nullptr;
  g_lua_api = nullptr;
  g_lua_loading = nullptr;
  g_lua_running = kLuaNoScript;
  for (LuaRegistration& b : g_lua_bind) b = LuaRegistration{};
  g_lua_ready_ref = LUA_NOREF;
  g_lua_ready_pending = false;
  s_script_count = 0;
  s_on = false;
  s_base_ref = LUA_NOREF;
  s_env_mt_ref = LUA_NOREF;
  s_ready_errors = LuaErrorLog{};
  lua_error_log_name(&s_ready_errors, "ready handler");
  s_depth = 0;
  s_inside = 0;
  s_busy_reported = false;
  s_stopping = false;
  g_lua_budget = LuaBudget{0, 0};
  s_memory = LuaMemory{0, 0};
  s_warn_on = false;
  s_warn_open = false;
  s_warn_shown = false;
  s_handles = 0;
}
