// The Lua module vlm: scripts' way into the game through the mod API, and the hook context
// ("vlm.ctx") a hook function receives. Lua errors unwind with longjmp, so no function here
// keeps a C++ object with a destructor alive across a call that may raise one.
#include <climits>
#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "runtime/core/guest_memory.h"
#include "runtime/mods/mod_heap.h"
#include "runtime/mods/script_host_internal.h"
#include "runtime/mods/symbols.h"

namespace {

constexpr lua_Integer kGuestBase = kImageBase;  // where the game image is loaded
constexpr lua_Integer kMaxRbytes = 0x1000000;
constexpr lua_Integer kU32Max = 0xFFFFFFFF;
constexpr const char* kCtx = "vlm.ctx";

const VlmApi* A() { return g_lua_api; }

// Work of the API's slots charged to the budget: a name is looked up through the whole
// symbol table, a registration through the slots and the hook sites, a heap block through
// the block records.
u64 symbol_steps() { return 1 + g_vlm_sym_count / 8; }
constexpr u64 kRegistrationSteps = (kLuaMaxBindings + kVlmMaxSites) / 8;
constexpr u64 kHeapSteps = kGhpMaxBlocks / 8;

// An address argument: a symbol name, or an integer taken modulo 2^32.
u32 check_addr(lua_State* L, int i) {
  if (lua_type(L, i) == LUA_TSTRING) {
    lua_host_charge(L, symbol_steps());
    const char* name = lua_tostring(L, i);
    const u32 a = A()->sym_addr(name);
    if (a == 0) luaL_error(L, "unknown symbol '%s'", name);
    return a;
  }
  return static_cast<u32>(luaL_checkinteger(L, i));
}

void push_u32(lua_State* L, u32 v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }

// "f0" .. "f31" as an FPU register index, else -1.
int fpr_index(const char* s) {
  if (s[0] != 'f' || s[1] < '0' || s[1] > '9') return -1;
  int n = s[1] - '0';
  if (s[2]) {
    if (s[1] == '0' || s[2] < '0' || s[2] > '9' || s[3]) return -1;
    n = n * 10 + (s[2] - '0');
  }
  return n < 32 ? n : -1;
}

// ---- memory ---------------------------------------------------------------------------------

int l_r8(lua_State* L) {
  push_u32(L, A()->r8(check_addr(L, 1)));
  return 1;
}
int l_r16(lua_State* L) {
  push_u32(L, A()->r16(check_addr(L, 1)));
  return 1;
}
int l_r32(lua_State* L) {
  push_u32(L, A()->r32(check_addr(L, 1)));
  return 1;
}
int l_rs8(lua_State* L) {
  lua_pushinteger(L, A()->rs8(check_addr(L, 1)));
  return 1;
}
int l_rs16(lua_State* L) {
  lua_pushinteger(L, A()->rs16(check_addr(L, 1)));
  return 1;
}
int l_rs32(lua_State* L) {
  lua_pushinteger(L, A()->rs32(check_addr(L, 1)));
  return 1;
}
int l_rf32(lua_State* L) {
  lua_pushnumber(L, A()->rf32(check_addr(L, 1)));
  return 1;
}

int l_w8(lua_State* L) {
  const u32 a = check_addr(L, 1);
  A()->w8(a, static_cast<u32>(luaL_checkinteger(L, 2)));
  return 0;
}
int l_w16(lua_State* L) {
  const u32 a = check_addr(L, 1);
  A()->w16(a, static_cast<u32>(luaL_checkinteger(L, 2)));
  return 0;
}
int l_w32(lua_State* L) {
  const u32 a = check_addr(L, 1);
  A()->w32(a, static_cast<u32>(luaL_checkinteger(L, 2)));
  return 0;
}
int l_wf32(lua_State* L) {
  const u32 a = check_addr(L, 1);
  A()->wf32(a, static_cast<f32>(luaL_checknumber(L, 2)));
  return 0;
}

int l_rstr(lua_State* L) {
  const u32 a = check_addr(L, 1);
  const lua_Integer max = luaL_optinteger(L, 2, 256);
  if (max <= 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  char buf[4096];
  const s32 cap = max < 4096 ? static_cast<s32>(max) : 4096;
  lua_host_charge_bytes(L, static_cast<u64>(cap));
  buf[0] = 0;
  A()->rstr(a, buf, cap);
  lua_pushstring(L, buf);
  return 1;
}

// The bytes a bulk copy of n bytes at addr reaches: it stops at the end of guest RAM.
u32 guest_span(u32 addr, u32 n) {
  const u32 room = kGuestRamSize - (addr & kGuestAddrMask);
  return n < room ? n : room;
}

int l_rbytes(lua_State* L) {
  const u32 a = check_addr(L, 1);
  const lua_Integer n = luaL_checkinteger(L, 2);
  if (n < 0 || n >= kMaxRbytes + 1) return luaL_error(L, "silly length %I", static_cast<LUAI_UACINT>(n));
  // The string holds the bytes copied, never more: a copy cut at the end of RAM is shorter.
  const u32 copied = guest_span(a, static_cast<u32>(n));
  if (copied > lua_host_memory_free()) return luaL_error(L, "out of memory");
  lua_host_charge_bytes(L, copied);
  luaL_Buffer b;
  char* dst = luaL_buffinitsize(L, &b, copied);
  A()->rbytes(a, dst, copied);
  luaL_pushresultsize(&b, copied);
  return 1;
}

int l_wbytes(lua_State* L) {
  const u32 a = check_addr(L, 1);
  size_t len = 0;
  const char* s = luaL_checklstring(L, 2, &len);
  if (len > static_cast<size_t>(kU32Max)) return luaL_error(L, "silly length %I", static_cast<LUAI_UACINT>(len));
  const u32 written = guest_span(a, static_cast<u32>(len));
  lua_host_charge_bytes(L, written);
  A()->wbytes(a, s, written);
  lua_pushinteger(L, static_cast<lua_Integer>(written));
  return 1;
}

int l_memset(lua_State* L) {
  const u32 a = check_addr(L, 1);
  const lua_Integer byte = luaL_checkinteger(L, 2);
  const lua_Integer n = luaL_checkinteger(L, 3);
  if (n < 0) return luaL_error(L, "negative length");
  // Checked before it becomes the API's 32-bit count: 2^32 + 5 must not become 5.
  if (n > kU32Max) return luaL_error(L, "silly length %I", static_cast<LUAI_UACINT>(n));
  lua_host_charge_bytes(L, guest_span(a, static_cast<u32>(n)));
  A()->memset(a, static_cast<s32>(byte & 0xFF), static_cast<u32>(n));
  return 0;
}

// ---- the mod heap ---------------------------------------------------------------------------

u32 check_size(lua_State* L, int i) {
  const lua_Integer n = luaL_checkinteger(L, i);
  if (n < 0 || n > kU32Max) luaL_error(L, "the mod heap is full");
  return static_cast<u32>(n);
}

// A block for the running script's code: its mod's blocks together stay within a share of the
// heap, so that no mod takes all of it or all its block records. Raises when the share is
// used up.
void heap_room(lua_State* L, LuaScript* s, u32 size) {
  lua_host_charge(L, kHeapSteps);
  if (!s) return;
  u64 blocks = 0, bytes = 0;
  for (int i = 0; i < lua_host_script_count(); ++i) {
    const LuaScript* o = lua_host_script(i);
    if (std::strcmp(o->mod, s->mod) != 0) continue;
    blocks += o->heap_blocks;
    bytes += o->heap_bytes;
  }
  const u64 rounded = (u64{size} + kGhpGranule - 1) & ~u64{kGhpGranule - 1};
  // A block larger than the whole heap the heap itself refuses.
  if (rounded > kGhpRegionSize || (blocks + 1 <= kModHeapBlocks && bytes + rounded <= kModHeapBytes)) return;
  if (!s->heap_share_reported) {
    std::printf(
        "[lua] %s: %llu more bytes refused: its mod holds %llu mod-heap block(s) of %llu bytes, and a mod may "
        "hold %u blocks and %u MiB (reported once)\n",
        s->name, static_cast<unsigned long long>(rounded), static_cast<unsigned long long>(blocks),
        static_cast<unsigned long long>(bytes), kModHeapBlocks, kModHeapBytes >> 20);
    s->heap_share_reported = true;
  }
  luaL_error(L, "the mod heap is full");
}

// A new block becomes the script's: tagged, so that it is freed when the script stops or
// runs again.
u32 heap_took(LuaScript* s, u32 addr) {
  if (s && addr && ghp_set_tag(addr, static_cast<u32>(s->index) + 1)) {
    ++s->heap_blocks;
    s->heap_bytes += ghp_size(addr);
  }
  return addr;
}

int l_alloc(lua_State* L) {
  LuaScript* s = lua_host_running_script();
  const u32 size = check_size(L, 1);
  heap_room(L, s, size);
  const u32 a = heap_took(s, A()->alloc(size));
  if (!a) return luaL_error(L, "the mod heap is full");
  push_u32(L, a);
  return 1;
}
int l_calloc(lua_State* L) {
  LuaScript* s = lua_host_running_script();
  const u32 size = check_size(L, 1);
  heap_room(L, s, size);
  lua_host_charge_bytes(L, size);  // cleared
  const u32 a = heap_took(s, A()->calloc(size));
  if (!a) return luaL_error(L, "the mod heap is full");
  push_u32(L, a);
  return 1;
}

// Frees a block of the running script's mod. Another mod's block, or one the mod loader
// staged, is left alone, and an address that starts no block changes nothing; each is
// reported once for the script.
int l_free(lua_State* L) {
  const u32 addr = static_cast<u32>(luaL_checkinteger(L, 1));
  if (addr == 0) return 0;
  lua_host_charge(L, kHeapSteps);
  LuaScript* s = lua_host_running_script();
  const u32 tag = ghp_tag(addr);
  LuaScript* holder = tag != 0 ? lua_host_script(static_cast<int>(tag) - 1) : nullptr;
  if (s && !(holder && std::strcmp(holder->mod, s->mod) == 0)) {
    const bool live = ghp_size(addr) != 0;
    bool& reported = live ? s->foreign_free_reported : s->wild_free_reported;
    if (!reported) {
      std::printf("[lua] %s: vlm.free(%08x): %s (reported once)\n", s->name, addr,
                  live ? "a block this mod did not allocate; left alone" : "not the start of a live block");
      reported = true;
    }
    return 0;
  }
  const u32 size = ghp_size(addr);
  A()->free(addr);
  if (holder) {
    --holder->heap_blocks;
    holder->heap_bytes -= size;
  }
  return 0;
}
int l_cstr(lua_State* L) {
  LuaScript* s = lua_host_running_script();
  size_t len = 0;
  const char* text = luaL_checklstring(L, 1, &len);
  if (len >= kU32Max) return luaL_error(L, "the mod heap is full");
  heap_room(L, s, static_cast<u32>(len + 1));
  lua_host_charge_bytes(L, len);
  const u32 a = heap_took(s, A()->alloc(static_cast<u32>(len + 1)));
  if (!a) return luaL_error(L, "the mod heap is full");
  A()->wbytes(a, text, static_cast<u32>(len + 1));  // the string and its zero byte
  push_u32(L, a);
  return 1;
}
int l_heap(lua_State* L) {
  lua_host_charge(L, kHeapSteps);
  u32 used = 0, free_bytes = 0;
  int blocks = 0;
  ghp_stats(&used, &free_bytes, &blocks);
  lua_createtable(L, 0, 4);
  push_u32(L, used);
  lua_setfield(L, -2, "used");
  push_u32(L, free_bytes);
  lua_setfield(L, -2, "free");
  lua_pushinteger(L, blocks);
  lua_setfield(L, -2, "blocks");
  push_u32(L, kGhpRegionStart);
  lua_setfield(L, -2, "base");
  return 1;
}

// ---- symbols --------------------------------------------------------------------------------

int l_sym(lua_State* L) {
  lua_host_charge(L, symbol_steps());
  VlmSymInfo info{};
  if (!A()->sym(luaL_checkstring(L, 1), &info)) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, 5);
  push_u32(L, info.addr);
  lua_setfield(L, -2, "addr");
  push_u32(L, info.size);
  lua_setfield(L, -2, "size");
  lua_pushstring(L, info.is_func ? "func" : "var");
  lua_setfield(L, -2, "kind");
  lua_pushstring(L, info.call_kind ? info.call_kind : "");
  lua_setfield(L, -2, "hook");
  lua_pushboolean(L, info.recompiled != 0);
  lua_setfield(L, -2, "recompiled");
  return 1;
}

int l_name_at(lua_State* L) {
  u32 off = 0;
  const char* name = A()->name_at(static_cast<u32>(luaL_checkinteger(L, 1)), &off);
  if (!name) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushstring(L, name);
  push_u32(L, off);
  return 2;
}

int l_hookable(lua_State* L) {
  lua_pushboolean(L, A()->hookable(check_addr(L, 1)) != 0);
  return 1;
}

// ---- calls into the game --------------------------------------------------------------------

int l_call(lua_State* L) {
  const int top = lua_gettop(L);
  if (top > 1 + kVlmMaxCallArgs) {
    return luaL_error(L, "vlm.call takes at most 8 arguments; use vlm.invoke for anything larger");
  }
  const u32 a = check_addr(L, 1);
  u32 argv[kVlmMaxCallArgs] = {};
  for (int i = 2; i <= top; ++i) argv[i - 2] = static_cast<u32>(luaL_optinteger(L, i, 0));
  push_u32(L, A()->call(a, top > 1 ? top - 1 : 0, argv));
  return 1;
}

lua_Integer field_integer(lua_State* L, int idx, const char* key) {
  int ok = 0;
  const lua_Integer v = lua_tointegerx(L, idx, &ok);
  if (!ok) luaL_error(L, "'%s' takes an integer", key);
  return v;
}

int l_invoke(lua_State* L) {
  const u32 a = check_addr(L, 1);
  InvokeRecord rec;
  A()->invoke_init(&rec);
  if (!lua_isnoneornil(L, 2)) {
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_pushnil(L);
    while (lua_next(L, 2)) {
      if (lua_type(L, -2) == LUA_TSTRING) {
        const char* key = lua_tostring(L, -2);
        int r = -1;
        if (std::strcmp(key, "stack") == 0) {
          luaL_checktype(L, -1, LUA_TTABLE);
          lua_Integer n = luaL_len(L, -1);
          if (n > kVlmMaxStackWords) n = kVlmMaxStackWords;
          rec.nstack = n > 0 ? static_cast<s32>(n) : 0;
          for (lua_Integer k = 1; k <= n; ++k) {
            lua_rawgeti(L, -1, k);
            rec.stack[k - 1] = static_cast<u32>(field_integer(L, -1, "stack"));
            lua_pop(L, 1);
          }
        } else if ((r = vlm_gpr_index(key)) >= 0) {
          const u32 v = static_cast<u32>(field_integer(L, -1, key));
          if (r != 0) rec.ctx.r[r] = v;
        } else if ((r = fpr_index(key)) >= 0) {
          int ok = 0;
          const lua_Number v = lua_tonumberx(L, -1, &ok);
          if (!ok) return luaL_error(L, "'%s' takes a number", key);
          rec.ctx.f[r] = static_cast<f32>(v);
        } else {
          return luaL_error(L, "'%s' is not a register", key);
        }
      }
      lua_pop(L, 1);
    }
  }
  A()->invoke(&rec, a);
  if (lua_isnoneornil(L, 3)) {
    push_u32(L, rec.ctx.r[R_V0]);
    return 1;
  }
  luaL_checktype(L, 3, LUA_TTABLE);
  const lua_Integer n = luaL_len(L, 3);
  if (n > 255) return luaL_error(L, "too many results");
  luaL_checkstack(L, static_cast<int>(n), "too many results");
  for (lua_Integer i = 1; i <= n; ++i) {
    // Only strings name registers; the table keeps each one alive after the pop.
    if (lua_rawgeti(L, 3, i) != LUA_TSTRING) {
      return luaL_error(L, "'%s' is not a register", luaL_tolstring(L, -1, nullptr));
    }
    const char* name = lua_tostring(L, -1);
    lua_pop(L, 1);
    int r;
    if ((r = vlm_gpr_index(name)) >= 0) {
      push_u32(L, rec.ctx.r[r]);
    } else if ((r = fpr_index(name)) >= 0) {
      lua_pushnumber(L, rec.ctx.f[r]);
    } else if (std::strcmp(name, "hi") == 0) {
      push_u32(L, rec.ctx.hi);
    } else if (std::strcmp(name, "lo") == 0) {
      push_u32(L, rec.ctx.lo);
    } else {
      return luaL_error(L, "'%s' is not a register", name);
    }
  }
  return static_cast<int>(n);
}

// ---- hooks, events, ready handlers ----------------------------------------------------------

void hook_thunk(HookFrame* frame);
void event_thunk(VlmEvent* event);

// The lowest free slot with the function at index fn referenced, kind and owner set.
LuaRegistration* take_slot(lua_State* L, int fn, u32 kind) {
  lua_host_charge(L, kRegistrationSteps);
  for (LuaRegistration& b : g_lua_bind) {
    if (b.id != 0) continue;
    lua_pushvalue(L, fn);
    b.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    b.kind = kind;
    b.id = -1;  // taken until the API's id arrives
    b.script = g_lua_loading ? g_lua_loading->index : kLuaNoScript;
    b.origin = g_lua_running;
    std::snprintf(b.owner, sizeof b.owner, "%s", g_lua_loading ? g_lua_loading->name : "?");
    return &b;
  }
  luaL_error(L, "too many registrations (max %d)", kLuaMaxBindings);
  return nullptr;
}

const char* api_owner() { return g_lua_loading ? g_lua_loading->key : "?"; }

int hook_common(lua_State* L, s32 when) {
  const u32 a = check_addr(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  LuaRegistration* slot = take_slot(L, 2, 0);
  const s32 id = A()->hook(a, hook_thunk, slot, when, api_owner());
  if (id < 0) {
    lua_bind_release(slot);
    char where[9];  // Lua's own formatting knows no %08x
    std::snprintf(where, sizeof where, "%08x", a);
    return luaL_error(L, "cannot hook %s: %s", where, "not a recompiled function");
  }
  slot->id = id;
  lua_error_log_name(&slot->errors, "hook at %08x (%s)", a, slot->owner);
  lua_pushinteger(L, id);
  return 1;
}

int l_hook(lua_State* L) { return hook_common(L, 0); }
int l_hook_after(lua_State* L) { return hook_common(L, 1); }

// Removes one of the calling script's own registrations: an id another script's code made,
// or one outside the ids the API gives (a positive 32-bit number; nothing is cut to 32 bits),
// removes nothing.
int l_unhook(lua_State* L) {
  const lua_Integer id = luaL_checkinteger(L, 1);
  lua_host_charge(L, kRegistrationSteps);
  LuaRegistration* slot = nullptr;
  if (id > 0 && id <= INT32_MAX) {
    for (LuaRegistration& b : g_lua_bind) {
      if (b.id == id && b.origin == g_lua_running) slot = &b;
    }
  }
  bool removed = false;
  if (slot) {
    removed = (slot->kind == 0 ? A()->unhook(slot->id) : A()->off(slot->id)) != 0;
    lua_bind_release(slot);
  }
  lua_pushboolean(L, removed);
  return 1;
}

int l_on(lua_State* L) {
  const char* event = luaL_checkstring(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  LuaRegistration* slot = take_slot(L, 2, 1);
  const s32 id = A()->on(event, event_thunk, slot, api_owner());
  if (id < 0) {
    lua_bind_release(slot);
    return luaL_error(L, "cannot register for '%s'", event);
  }
  slot->id = id;
  lua_error_log_name(&slot->errors, "%s handler (%s)", event, slot->owner);
  lua_pushinteger(L, id);
  return 1;
}

// A ready handler is the entry {fn, owner, origin} at the end of the ready list.
int l_ready(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  if (g_lua_ready_ref == LUA_NOREF) {
    lua_newtable(L);
    g_lua_ready_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, g_lua_ready_ref);
  lua_createtable(L, 3, 0);
  lua_pushvalue(L, 1);
  lua_rawseti(L, -2, 1);
  lua_pushinteger(L, g_lua_loading ? g_lua_loading->index : kLuaNoScript);
  lua_rawseti(L, -2, 2);
  lua_pushinteger(L, g_lua_running);
  lua_rawseti(L, -2, 3);
  lua_rawseti(L, -2, static_cast<lua_Integer>(lua_rawlen(L, -2)) + 1);
  lua_pop(L, 1);
  g_lua_ready_pending = true;
  return 0;
}

// ---- other ----------------------------------------------------------------------------------

int l_log(lua_State* L) { return lua_host_log(L, ' '); }

int l_moddable(lua_State* L) {
  lua_pushboolean(L, A()->moddable() != 0);
  return 1;
}

int l_frame(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(A()->frame()));
  return 1;
}

// ---- the hook context -----------------------------------------------------------------------

HookFrame* live_frame(lua_State* L) {
  auto** ud = static_cast<HookFrame**>(luaL_checkudata(L, 1, kCtx));
  if (!*ud) luaL_error(L, "this ctx is no longer live");
  return *ud;
}

int m_skip(lua_State* L) {
  live_frame(L)->skip = 1;
  return 0;
}

// vfpu / vfpuf: register i as raw bits or as a single.
int vfpu_common(lua_State* L, bool as_float) {
  HookFrame* f = live_frame(L);
  const lua_Integer i = luaL_checkinteger(L, 2);
  if (i < 0 || i > 127) return luaL_error(L, "vfpu register %d", static_cast<int>(i));
  u32& reg = f->ctx->v[i];
  if (lua_isnoneornil(L, 3)) {
    if (as_float) {
      f32 v;
      std::memcpy(&v, &reg, 4);
      lua_pushnumber(L, v);
    } else {
      push_u32(L, reg);
    }
    return 1;
  }
  if (as_float) {
    const f32 v = static_cast<f32>(luaL_checknumber(L, 3));
    std::memcpy(&reg, &v, 4);
  } else {
    reg = static_cast<u32>(luaL_checkinteger(L, 3));
  }
  return 0;
}
int m_vfpu(lua_State* L) { return vfpu_common(L, false); }
int m_vfpuf(lua_State* L) { return vfpu_common(L, true); }

int m_reg(lua_State* L) {
  HookFrame* f = live_frame(L);
  const lua_Integer i = luaL_checkinteger(L, 2);
  if (i < 0 || i > 31) return luaL_error(L, "register %d", static_cast<int>(i));
  if (lua_isnoneornil(L, 3)) {
    push_u32(L, f->ctx->r[i]);
    return 1;
  }
  if (i == 0) return luaL_error(L, "$zero is hardwired");
  f->ctx->r[i] = static_cast<u32>(luaL_checkinteger(L, 3));
  return 0;
}

// "arg0".."arg3" (max 4) or "farg0".."farg7" (max 8): the index, else -1.
int numbered(const char* key, const char* prefix, int count) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(key, prefix, n) != 0 || key[n] < '0' || key[n] > '9' || key[n + 1]) return -1;
  const int i = key[n] - '0';
  return i < count ? i : -1;
}

int ctx_index(lua_State* L) {
  HookFrame* f = live_frame(L);
  if (lua_type(L, 2) != LUA_TSTRING) {
    lua_pushnil(L);
    return 1;
  }
  const char* key = lua_tostring(L, 2);
  int i;
  if ((i = vlm_gpr_index(key)) >= 0) {
    push_u32(L, f->ctx->r[i]);
  } else if ((i = fpr_index(key)) >= 0) {
    lua_pushnumber(L, f->ctx->f[i]);
  } else if (std::strcmp(key, "hi") == 0) {
    push_u32(L, f->ctx->hi);
  } else if (std::strcmp(key, "lo") == 0) {
    push_u32(L, f->ctx->lo);
  } else if ((i = numbered(key, "arg", 4)) >= 0) {
    push_u32(L, f->arg[i]);
  } else if ((i = numbered(key, "farg", 8)) >= 0) {
    lua_pushnumber(L, f->farg[i]);
  } else if (std::strcmp(key, "addr") == 0) {
    push_u32(L, f->addr);
  } else if (std::strcmp(key, "when") == 0) {
    lua_pushstring(L, f->when ? "after" : "before");
  } else {
    lua_getfield(L, lua_upvalueindex(1), key);  // a method, or nil
  }
  return 1;
}

int ctx_newindex(lua_State* L) {
  HookFrame* f = live_frame(L);
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  int i;
  if (key && (i = vlm_gpr_index(key)) >= 0) {
    if (i == 0) return luaL_error(L, "$zero is hardwired");
    f->ctx->r[i] = static_cast<u32>(luaL_checkinteger(L, 3));
  } else if (key && (i = fpr_index(key)) >= 0) {
    f->ctx->f[i] = static_cast<f32>(luaL_checknumber(L, 3));
  } else if (key && std::strcmp(key, "hi") == 0) {
    f->ctx->hi = static_cast<u32>(luaL_checkinteger(L, 3));
  } else if (key && std::strcmp(key, "lo") == 0) {
    f->ctx->lo = static_cast<u32>(luaL_checkinteger(L, 3));
  } else {
    return luaL_error(L, "cannot set '%s' on a ctx", luaL_tolstring(L, 2, nullptr));
  }
  return 0;
}

// ---- the callbacks the API runs -------------------------------------------------------------

// A handler's failure (message on top) goes to its slot's log; to `gone`, a log of the same
// name, when the handler removed itself (the slot is free or another's now).
void handler_failed(LuaRegistration* slot, s32 id, LuaErrorLog& gone, lua_State* L) {
  lua_host_failed(slot->id == id ? &slot->errors : &gone, L);
}

// Protected: the hook context for the frame (argument 1), left on the stack.
int new_ctx(lua_State* L) {
  auto** ud = static_cast<HookFrame**>(lua_newuserdatauv(L, sizeof(HookFrame*), 0));
  *ud = static_cast<HookFrame*>(lua_touserdata(L, 1));
  luaL_setmetatable(L, kCtx);
  return 1;
}

void hook_thunk(HookFrame* frame) {
  auto* slot = static_cast<LuaRegistration*>(frame->user);
  lua_State* L = g_lua;
  if (!slot || !L || lua_host_stopping()) return;
  if (!lua_host_enter()) {
    // Another guest thread is inside Lua: the game function runs as if unhooked.
    lua_host_report_busy("a hook");
    return;
  }
  if (!lua_checkstack(L, 4)) {
    lua_host_leave();
    return;
  }
  const s32 id = slot->id;
  const int origin = slot->origin;
  LuaErrorLog gone{};  // the failure log when the hook removed itself
  std::memcpy(gone.what, slot->errors.what, sizeof gone.what);
  // The context is made first and stays on the stack below the call, so that it is still
  // there to be made stale however the call ends.
  lua_pushcfunction(L, new_ctx);
  lua_pushlightuserdata(L, frame);
  int status = lua_host_pcall(L, 1, 1, origin);
  if (status == LUA_OK) {
    auto** ud = static_cast<HookFrame**>(lua_touserdata(L, -1));
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot->ref);
    lua_pushvalue(L, -2);
    status = lua_host_pcall(L, 1, 1, origin);
    if (status == LUA_OK) {
      if (lua_isboolean(L, -1) && !lua_toboolean(L, -1)) frame->skip = 1;
      lua_pop(L, 1);
    }
    *ud = nullptr;
    // The context goes; an error message above it stays on top.
    lua_remove(L, status == LUA_OK || status == kLuaStopped ? -1 : -2);
  }
  if (status != LUA_OK && status != kLuaStopped) handler_failed(slot, id, gone, L);
  lua_host_leave();
}

// Protected: calls the subscription's function (slot, argument 1) with the event's values
// (argument 2).
int event_call(lua_State* L) {
  auto* slot = static_cast<LuaRegistration*>(lua_touserdata(L, 1));
  auto* event = static_cast<VlmEvent*>(lua_touserdata(L, 2));
  lua_settop(L, 0);
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot->ref);
  if (event->name && std::strcmp(event->name, "register") == 0) {
    lua_pushstring(L, event->text ? event->text : "");
    lua_pushinteger(L, static_cast<s32>(event->value1));
    push_u32(L, event->value2);
  } else {
    push_u32(L, event->value1);
  }
  lua_call(L, lua_gettop(L) - 1, 0);
  return 0;
}

void event_thunk(VlmEvent* event) {
  auto* slot = static_cast<LuaRegistration*>(event->user);
  lua_State* L = g_lua;
  if (!slot || !L || lua_host_stopping()) return;
  if (!lua_host_enter()) {
    lua_host_report_busy("an event handler");
    return;
  }
  if (!lua_checkstack(L, 3)) {
    lua_host_leave();
    return;
  }
  const s32 id = slot->id;
  LuaErrorLog gone{};
  std::memcpy(gone.what, slot->errors.what, sizeof gone.what);
  lua_pushcfunction(L, event_call);
  lua_pushlightuserdata(L, slot);
  lua_pushlightuserdata(L, event);
  const int status = lua_host_pcall(L, 2, 0, slot->origin);
  if (status != LUA_OK && status != kLuaStopped) handler_failed(slot, id, gone, L);
  lua_host_leave();
}

const luaL_Reg k_vlm[] = {
    {"r8", l_r8},
    {"r16", l_r16},
    {"r32", l_r32},
    {"rs8", l_rs8},
    {"rs16", l_rs16},
    {"rs32", l_rs32},
    {"rf32", l_rf32},
    {"w8", l_w8},
    {"w16", l_w16},
    {"w32", l_w32},
    {"wf32", l_wf32},
    {"rstr", l_rstr},
    {"rbytes", l_rbytes},
    {"wbytes", l_wbytes},
    {"memset", l_memset},
    {"alloc", l_alloc},
    {"calloc", l_calloc},
    {"free", l_free},
    {"cstr", l_cstr},
    {"heap", l_heap},
    {"sym", l_sym},
    {"name_at", l_name_at},
    {"hookable", l_hookable},
    {"call", l_call},
    {"invoke", l_invoke},
    {"hook", l_hook},
    {"hook_after", l_hook_after},
    {"unhook", l_unhook},
    {"on", l_on},
    {"ready", l_ready},
    {"log", l_log},
    {"moddable", l_moddable},
    {"frame", l_frame},
    {nullptr, nullptr},
};

const luaL_Reg k_ctx_methods[] = {
    {"skip", m_skip}, {"vfpu", m_vfpu}, {"vfpuf", m_vfpuf}, {"reg", m_reg}, {nullptr, nullptr},
};

}  // namespace

void lua_vlm_free_blocks(LuaScript* s) {
  ghp_free_tagged(static_cast<u32>(s->index) + 1, nullptr);
  s->heap_blocks = 0;
  s->heap_bytes = 0;
}

void lua_vlm_open(lua_State* L) {
  luaL_newmetatable(L, kCtx);
  luaL_newlib(L, k_ctx_methods);
  lua_pushcclosure(L, ctx_index, 1);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, ctx_newindex);
  lua_setfield(L, -2, "__newindex");
  lua_pushliteral(L, "vlm ctx");
  lua_setfield(L, -2, "__name");
  // Shared by every script's contexts: hidden from getmetatable, so no script changes it.
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);

  luaL_newlib(L, k_vlm);
  lua_pushinteger(L, kGuestBase);
  lua_setfield(L, -2, "guest_base");
  lua_pushinteger(L, kGhpRegionStart);
  lua_setfield(L, -2, "heap_base");
  lua_pushinteger(L, static_cast<lua_Integer>(g_lua_api->version));
  lua_setfield(L, -2, "api_version");
  lua_newtable(L);
  lua_setfield(L, -2, "shared");
}
