// The Lua library functions whose work is not all Lua instructions, in forms the script
// budget sees. The instruction count sees only the script's own instructions; a library
// function that loops, scans, backtracks or allocates in proportion to its arguments does all
// of that inside one call, where no count runs. Each such function here charges its work to
// the budget as it goes (lua_host_charge: a step per element moved, comparison or matching
// step, a step per kLuaBytesPerStep bytes scanned), so that past the budget it raises the stop
// like any instruction would, however large its arguments:
//
// - functions whose work is known from their arguments before they run keep Lua's own body,
//   run in the form's call (so their errors name the function as the script called it) after
//   the work is charged: string.byte, char, format, pack, packsize, unpack, upper, lower and
//   reverse, the string metatable's arithmetic, tonumber, collectgarbage, os.date;
// - next and pairs, whose work no argument tells, are charged by the time a call took when it
//   was long;
// - functions whose work depends on what they meet are forms of our own with Lua 5.4's
//   semantics (the Lua 5.4 reference manual; their bodies follow Lua 5.4's lstrlib.c,
//   ltablib.c and lutf8lib.c, Copyright (C) 1994-2022 Lua.org, PUC-Rio, under the MIT
//   licence) that charge inside their loops: string.rep, find, match, gmatch and gsub, the
//   table library's insert, remove, move, concat, unpack and sort, and the whole utf8 library.
//
// What a function allocates is charged by the state's allocator too (script_host.cpp).
//
// Lua errors unwind with longjmp: nothing here keeps a C++ object with a destructor alive
// across a call that may raise one.
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstring>
#include <ctime>

#include <lua.hpp>

#include "runtime/mods/script_host_internal.h"

namespace {

// ---- charged forms: Lua's own function, run after its work is charged ------------------------

// The library's function a charged form wraps (its upvalue), called in the form's own frame.
int run_original(lua_State* L) { return lua_tocfunction(L, lua_upvalueindex(1))(L); }

// Bytes of the string arguments from `from` on.
u64 string_arg_bytes(lua_State* L, int from) {
  u64 n = 0;
  const int top = lua_gettop(L);
  for (int i = from; i <= top; ++i) {
    if (lua_type(L, i) == LUA_TSTRING) n += lua_rawlen(L, i);
  }
  return n;
}

// Work in proportion to the bytes of every string argument and to the number of arguments:
// scans (conversion of text to numbers, dates) at kLuaBytesPerStep, loops that change or
// format text a byte at a time (case, reversal, formats, packing) a step a byte.
int charged_by_size(lua_State* L) {
  lua_host_charge(L, string_arg_bytes(L, 1) / kLuaBytesPerStep + static_cast<u64>(lua_gettop(L)));
  return run_original(L);
}
int charged_by_byte(lua_State* L) {
  lua_host_charge(L, string_arg_bytes(L, 1) + static_cast<u64>(lua_gettop(L)));
  return run_original(L);
}

// An integer argument as the library reads it, else `fallback` (the library then raises).
lua_Integer int_arg(lua_State* L, int i, lua_Integer fallback) {
  if (lua_isnoneornil(L, i)) return fallback;
  int ok = 0;
  const lua_Integer v = lua_tointegerx(L, i, &ok);
  return ok ? v : fallback;
}

// Lua's string positions: a start position (negative counts from the end, 0 and below the
// start are 1) and an end position (clamped to the length, below the start 0).
size_t start_pos(lua_Integer pos, size_t len) {
  if (pos > 0) return static_cast<size_t>(pos);
  if (pos == 0 || pos < -static_cast<lua_Integer>(len)) return 1;
  return len + static_cast<size_t>(pos) + 1;
}
size_t end_pos(lua_Integer pos, size_t len) {
  if (pos > static_cast<lua_Integer>(len)) return len;
  if (pos >= 0) return static_cast<size_t>(pos);
  if (pos < -static_cast<lua_Integer>(len)) return 0;
  return len + static_cast<size_t>(pos) + 1;
}

// string.byte(s, i, j): a value pushed per byte of the range.
int charged_byte(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING) {
    const size_t len = lua_rawlen(L, 1);
    const lua_Integer pi = int_arg(L, 2, 1);
    const size_t first = start_pos(pi, len), last = end_pos(int_arg(L, 3, pi), len);
    if (first <= last) lua_host_charge(L, last - first + 1);
  }
  return run_original(L);
}

// string.unpack(fmt, s, pos): the format is read once; a "z" scans the data for its end, a
// scan whose length only the result tells. Its most, the data after pos, is charged ahead
// and what the scan did not use given back: a call that fails keeps the whole charge.
int charged_unpack(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING || lua_type(L, 2) != LUA_TSTRING) return run_original(L);
  size_t flen = 0;
  const char* fmt = lua_tolstring(L, 1, &flen);
  lua_host_charge(L, 1 + flen / kLuaBytesPerStep);
  if (!std::memchr(fmt, 'z', flen)) return run_original(L);
  const size_t len = lua_rawlen(L, 2);
  const size_t pos = start_pos(int_arg(L, 3, 1), len) - 1;
  const u64 ahead = pos < len ? (len - pos) / kLuaBytesPerStep : 0;
  lua_host_reserve(ahead);
  const int results = run_original(L);
  const u64 next = static_cast<u64>(lua_tointeger(L, -1));  // the position after what was read
  const u64 used = next > pos + 1 ? (next - pos - 1) / kLuaBytesPerStep : 0;
  lua_host_refund(ahead > used ? ahead - used : 0);
  return results;
}

// collectgarbage("collect") and ("step") walk the whole heap.
int charged_collectgarbage(lua_State* L) {
  const char* opt = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
  if (lua_isnoneornil(L, 1) || (opt && (std::strcmp(opt, "collect") == 0 || std::strcmp(opt, "step") == 0))) {
    lua_host_charge(L, lua_host_memory_used() / kLuaBytesPerStep);
  }
  return run_original(L);
}

// next (and the iterator pairs gives): finding the key after another walks the table's slots
// from it, over every empty one, so one call on a table whose part of a million slots was
// emptied takes a millisecond, and no argument tells how long. Such a call is charged by the
// time it took past a microsecond, at the 2 ns a Lua instruction takes: the ordinary call,
// which finds its key in a few slots, costs nothing more.
u64 now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<u64>(t.tv_sec) * 1'000'000'000u + static_cast<u64>(t.tv_nsec);
}

int charged_next(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 2);  // a missing key is nil
  const u64 start = now_ns();
  const int found = lua_next(L, 1);
  const u64 took = now_ns() - start;
  if (took > 1000) lua_host_charge(L, took / 2);
  if (!found) {
    lua_pushnil(L);
    return 1;
  }
  return 2;
}

// pairs(t) as Lua's: a __pairs metamethod's three results, else the charged next, t and nil.
int charged_pairs(lua_State* L) {
  luaL_checkany(L, 1);
  if (luaL_getmetafield(L, 1, "__pairs") == LUA_TNIL) {
    lua_pushcfunction(L, charged_next);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
  } else {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 3);
  }
  return 3;
}

// Puts a charged form of table[name] in its place.
void charge(lua_State* L, int table, const char* name, lua_CFunction form) {
  lua_getfield(L, table, name);
  if (!lua_iscfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushcclosure(L, form, 1);
  lua_setfield(L, table, name);
}

// ---- string.rep ------------------------------------------------------------------------------

constexpr size_t kMaxStringSize = INT_MAX;  // the longest result Lua's string functions make

int str_rep(lua_State* L) {
  size_t l = 0, lsep = 0;
  const char* s = luaL_checklstring(L, 1, &l);
  lua_Integer n = luaL_checkinteger(L, 2);
  const char* sep = luaL_optlstring(L, 3, "", &lsep);
  // Nothing to copy gives "" however many times it is copied: no loop of n empty copies.
  if (n <= 0 || l + lsep == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  if (l + lsep < l || l + lsep > kMaxStringSize / static_cast<size_t>(n)) {
    return luaL_error(L, "resulting string too large");
  }
  const size_t total = static_cast<size_t>(n) * l + static_cast<size_t>(n - 1) * lsep;
  luaL_Buffer b;
  char* p = luaL_buffinitsize(L, &b, total);  // charged as it is allocated
  lua_host_charge(L, static_cast<u64>(n));
  while (n-- > 1) {
    std::memcpy(p, s, l);
    p += l;
    if (lsep > 0) {
      std::memcpy(p, sep, lsep);
      p += lsep;
    }
  }
  std::memcpy(p, s, l);
  luaL_pushresultsize(&b, total);
  return 1;
}

// ---- patterns: find, match, gmatch, gsub -------------------------------------------------------

constexpr int kMaxCaptures = 32;  // LUA_MAXCAPTURES
constexpr int kMaxMatchDepth = 200;
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr ptrdiff_t kCapPosition = -2;
constexpr char kEsc = '%';
constexpr const char* kSpecials = "^$*+?.([%-";

struct MatchState {
  const char* src_init;
  const char* src_end;
  const char* p_end;
  lua_State* L;
  int matchdepth;
  unsigned char level;
  struct {
    const char* init;
    ptrdiff_t len;
  } capture[kMaxCaptures];
};

unsigned char uc(char c) { return static_cast<unsigned char>(c); }

// A step of the matcher: a call of match or one character tried by a loop.
void match_step(MatchState* ms) { lua_host_charge(ms->L, 1); }

const char* match(MatchState* ms, const char* s, const char* p);

int check_capture(MatchState* ms, int l) {
  l -= '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished) {
    return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
  }
  return l;
}

int capture_to_close(MatchState* ms) {
  int level = ms->level;
  for (level--; level >= 0; level--) {
    if (ms->capture[level].len == kCapUnfinished) return level;
  }
  return luaL_error(ms->L, "invalid pattern capture");
}

const char* classend(MatchState* ms, const char* p) {
  switch (*p++) {
    case kEsc:
      if (p == ms->p_end) luaL_error(ms->L, "malformed pattern (ends with '%%')");
      return p + 1;
    case '[':
      if (*p == '^') p++;
      do {  // look for a ']'
        if (p == ms->p_end) luaL_error(ms->L, "malformed pattern (missing ']')");
        if (*(p++) == kEsc && p < ms->p_end) p++;  // skip escapes (e.g. '%]')
      } while (*p != ']');
      return p + 1;
    default: return p;
  }
}

bool match_class(int c, int cl) {
  int res;
  switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'g': res = std::isgraph(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = c == 0; break;  // deprecated option
    default: return cl == c;
  }
  return std::islower(cl) ? res != 0 : res == 0;
}

bool matchbracketclass(int c, const char* p, const char* ec) {
  bool sig = true;
  if (*(p + 1) == '^') {
    sig = false;
    p++;
  }
  while (++p < ec) {
    if (*p == kEsc) {
      p++;
      if (match_class(c, uc(*p))) return sig;
    } else if (*(p + 1) == '-' && p + 2 < ec) {
      p += 2;
      if (uc(*(p - 2)) <= c && c <= uc(*p)) return sig;
    } else if (uc(*p) == c) {
      return sig;
    }
  }
  return !sig;
}

bool singlematch(MatchState* ms, const char* s, const char* p, const char* ep) {
  if (s >= ms->src_end) return false;
  const int c = uc(*s);
  switch (*p) {
    case '.': return true;
    case kEsc: return match_class(c, uc(*(p + 1)));
    case '[': return matchbracketclass(c, p, ep - 1);
    default: return uc(*p) == c;
  }
}

const char* matchbalance(MatchState* ms, const char* s, const char* p) {
  if (p >= ms->p_end - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
  if (*s != *p) return nullptr;
  const int b = *p, e = *(p + 1);
  int cont = 1;
  while (++s < ms->src_end) {
    match_step(ms);
    if (*s == e) {
      if (--cont == 0) return s + 1;
    } else if (*s == b) {
      cont++;
    }
  }
  return nullptr;  // the string ends out of balance
}

const char* max_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
  ptrdiff_t i = 0;
  while (singlematch(ms, s + i, p, ep)) {
    match_step(ms);
    i++;
  }
  // Tries to match the rest with the most repetitions first.
  while (i >= 0) {
    const char* res = match(ms, s + i, ep + 1);
    if (res) return res;
    i--;
  }
  return nullptr;
}

const char* min_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
  for (;;) {
    const char* res = match(ms, s, ep + 1);
    if (res) return res;
    if (!singlematch(ms, s, p, ep)) return nullptr;
    s++;  // one more repetition
  }
}

const char* start_capture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
  const int level = ms->level;
  if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
  ms->capture[level].init = s;
  ms->capture[level].len = what;
  ms->level = static_cast<unsigned char>(level + 1);
  const char* res = match(ms, s, p);
  if (!res) ms->level--;  // undo the capture
  return res;
}

const char* end_capture(MatchState* ms, const char* s, const char* p) {
  const int l = capture_to_close(ms);
  ms->capture[l].len = s - ms->capture[l].init;
  const char* res = match(ms, s, p);
  if (!res) ms->capture[l].len = kCapUnfinished;
  return res;
}

const char* match_capture(MatchState* ms, const char* s, int l) {
  l = check_capture(ms, l);
  const size_t len = static_cast<size_t>(ms->capture[l].len);
  lua_host_charge_bytes(ms->L, len);
  if (static_cast<size_t>(ms->src_end - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
  return nullptr;
}

const char* match(MatchState* ms, const char* s, const char* p) {
  if (ms->matchdepth-- == 0) luaL_error(ms->L, "pattern too complex");
init:  // tail calls as jumps
  match_step(ms);
  if (p != ms->p_end) {
    switch (*p) {
      case '(':
        s = *(p + 1) == ')' ? start_capture(ms, s, p + 2, kCapPosition) : start_capture(ms, s, p + 1, kCapUnfinished);
        break;
      case ')': s = end_capture(ms, s, p + 1); break;
      case '$':
        if (p + 1 != ms->p_end) goto dflt;  // not the pattern's last character
        s = s == ms->src_end ? s : nullptr;
        break;
      case kEsc:
        switch (*(p + 1)) {
          case 'b':
            s = matchbalance(ms, s, p + 2);
            if (s) {
              p += 4;
              goto init;
            }
            break;
          case 'f': {
            p += 2;
            if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
            const char* ep = classend(ms, p);
            const char previous = s == ms->src_init ? '\0' : *(s - 1);
            if (!matchbracketclass(uc(previous), p, ep - 1) && matchbracketclass(uc(*s), p, ep - 1)) {
              p = ep;
              goto init;
            }
            s = nullptr;
            break;
          }
          case '0':
          case '1':
          case '2':
          case '3':
          case '4':
          case '5':
          case '6':
          case '7':
          case '8':
          case '9':
            s = match_capture(ms, s, uc(*(p + 1)));
            if (s) {
              p += 2;
              goto init;
            }
            break;
          default: goto dflt;
        }
        break;
      default:
      dflt : {  // a class and an optional suffix
        const char* ep = classend(ms, p);
        if (!singlematch(ms, s, p, ep)) {
          if (*ep == '*' || *ep == '?' || *ep == '-') {  // the empty match is allowed
            p = ep + 1;
            goto init;
          }
          s = nullptr;  // '+' or no suffix
        } else {
          switch (*ep) {
            case '?': {
              const char* res = match(ms, s + 1, ep + 1);
              if (res) {
                s = res;
              } else {
                p = ep + 1;
                goto init;
              }
              break;
            }
            case '+':
              s++;  // one repetition made
              [[fallthrough]];
            case '*': s = max_expand(ms, s, p, ep); break;
            case '-': s = min_expand(ms, s, p, ep); break;
            default:
              s++;
              p = ep;
              goto init;
          }
        }
        break;
      }
    }
  }
  ms->matchdepth++;
  return s;
}

// A plain search: every place the needle's first byte occurs is compared in full.
const char* lmemfind(lua_State* L, const char* s1, size_t l1, const char* s2, size_t l2) {
  if (l2 == 0) return s1;
  if (l2 > l1) return nullptr;
  l2--;
  l1 -= l2;
  const char* init;
  while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
    lua_host_charge(L, 1 + static_cast<u64>(init - s1 + static_cast<ptrdiff_t>(l2)) / kLuaBytesPerStep);
    init++;
    if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
    l1 -= static_cast<size_t>(init - s1);
    s1 = init;
  }
  lua_host_charge_bytes(L, l1);
  return nullptr;
}

size_t get_onecapture(MatchState* ms, int i, const char* s, const char* e, const char** cap) {
  if (i >= ms->level) {
    if (i != 0) luaL_error(ms->L, "invalid capture index %%%d", i + 1);
    *cap = s;
    return static_cast<size_t>(e - s);
  }
  const ptrdiff_t capl = ms->capture[i].len;
  *cap = ms->capture[i].init;
  if (capl == kCapUnfinished) {
    luaL_error(ms->L, "unfinished capture");
  } else if (capl == kCapPosition) {
    lua_pushinteger(ms->L, (ms->capture[i].init - ms->src_init) + 1);
  }
  return static_cast<size_t>(capl);
}

void push_onecapture(MatchState* ms, int i, const char* s, const char* e) {
  const char* cap;
  const ptrdiff_t l = static_cast<ptrdiff_t>(get_onecapture(ms, i, s, e, &cap));
  if (l != kCapPosition) lua_pushlstring(ms->L, cap, static_cast<size_t>(l));
}

int push_captures(MatchState* ms, const char* s, const char* e) {
  const int nlevels = ms->level == 0 && s ? 1 : ms->level;
  luaL_checkstack(ms->L, nlevels, "too many captures");
  for (int i = 0; i < nlevels; i++) push_onecapture(ms, i, s, e);
  return nlevels;
}

bool nospecials(lua_State* L, const char* p, size_t l) {
  lua_host_charge_bytes(L, l);
  size_t upto = 0;
  do {
    if (std::strpbrk(p + upto, kSpecials)) return false;
    upto += std::strlen(p + upto) + 1;  // more may follow a '\0'
  } while (upto <= l);
  return true;
}

void prepstate(MatchState* ms, lua_State* L, const char* s, size_t ls, const char* p, size_t lp) {
  ms->L = L;
  ms->matchdepth = kMaxMatchDepth;
  ms->src_init = s;
  ms->src_end = s + ls;
  ms->p_end = p + lp;
}

void reprepstate(MatchState* ms) { ms->level = 0; }

int str_find_aux(lua_State* L, bool find) {
  size_t ls = 0, lp = 0;
  const char* s = luaL_checklstring(L, 1, &ls);
  const char* p = luaL_checklstring(L, 2, &lp);
  const size_t init = start_pos(luaL_optinteger(L, 3, 1), ls) - 1;
  if (init > ls) {
    luaL_pushfail(L);
    return 1;
  }
  if (find && (lua_toboolean(L, 4) || nospecials(L, p, lp))) {
    const char* s2 = lmemfind(L, s + init, ls - init, p, lp);
    if (s2) {
      lua_pushinteger(L, (s2 - s) + 1);
      lua_pushinteger(L, static_cast<lua_Integer>((s2 - s) + static_cast<ptrdiff_t>(lp)));
      return 2;
    }
  } else {
    MatchState ms;
    const char* s1 = s + init;
    const bool anchor = *p == '^';
    if (anchor) {
      p++;
      lp--;
    }
    prepstate(&ms, L, s, ls, p, lp);
    do {
      reprepstate(&ms);
      const char* res = match(&ms, s1, p);
      if (res) {
        if (find) {
          lua_pushinteger(L, (s1 - s) + 1);
          lua_pushinteger(L, res - s);
          return push_captures(&ms, nullptr, nullptr) + 2;
        }
        return push_captures(&ms, s1, res);
      }
    } while (s1++ < ms.src_end && !anchor);
  }
  luaL_pushfail(L);
  return 1;
}

int str_find(lua_State* L) { return str_find_aux(L, true); }
int str_match(lua_State* L) { return str_find_aux(L, false); }

struct GMatchState {
  const char* src;
  const char* p;
  const char* lastmatch;
  MatchState ms;
};

int gmatch_aux(lua_State* L) {
  auto* gm = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
  gm->ms.L = L;
  for (const char* src = gm->src; src <= gm->ms.src_end; src++) {
    reprepstate(&gm->ms);
    const char* e = match(&gm->ms, src, gm->p);
    if (e && e != gm->lastmatch) {
      gm->src = gm->lastmatch = e;
      return push_captures(&gm->ms, src, e);
    }
  }
  return 0;
}

int str_gmatch(lua_State* L) {
  size_t ls = 0, lp = 0;
  const char* s = luaL_checklstring(L, 1, &ls);
  const char* p = luaL_checklstring(L, 2, &lp);
  size_t init = start_pos(luaL_optinteger(L, 3, 1), ls) - 1;
  lua_settop(L, 2);  // the strings stay alive as the closure's upvalues
  auto* gm = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
  if (init > ls) init = ls + 1;
  prepstate(&gm->ms, L, s, ls, p, lp);
  gm->src = s + init;
  gm->p = p;
  gm->lastmatch = nullptr;
  lua_pushcclosure(L, gmatch_aux, 3);
  return 1;
}

void add_s(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
  size_t l = 0;
  lua_State* L = ms->L;
  const char* news = lua_tolstring(L, 3, &l);
  lua_host_charge_bytes(L, l);
  const char* p;
  while ((p = static_cast<const char*>(std::memchr(news, kEsc, l))) != nullptr) {
    luaL_addlstring(b, news, static_cast<size_t>(p - news));
    p++;
    if (*p == kEsc) {
      luaL_addchar(b, *p);
    } else if (*p == '0') {
      luaL_addlstring(b, s, static_cast<size_t>(e - s));
    } else if (std::isdigit(uc(*p))) {
      const char* cap;
      const ptrdiff_t resl = static_cast<ptrdiff_t>(get_onecapture(ms, *p - '1', s, e, &cap));
      if (resl == kCapPosition) {
        luaL_addvalue(b);
      } else {
        luaL_addlstring(b, cap, static_cast<size_t>(resl));
      }
    } else {
      luaL_error(L, "invalid use of '%c' in replacement string", kEsc);
    }
    l -= static_cast<size_t>(p + 1 - news);
    news = p + 1;
  }
  luaL_addlstring(b, news, l);
}

// Adds the replacement of s..e; true when the subject changed (a function or a table giving
// nil or false keeps the original text).
bool add_value(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int tr) {
  lua_State* L = ms->L;
  switch (tr) {
    case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      const int n = push_captures(ms, s, e);
      lua_call(L, n, 1);
      break;
    }
    case LUA_TTABLE:
      push_onecapture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
    default:  // a number or a string
      add_s(ms, b, s, e);
      return true;
  }
  if (!lua_toboolean(L, -1)) {
    lua_pop(L, 1);
    luaL_addlstring(b, s, static_cast<size_t>(e - s));
    return false;
  }
  if (!lua_isstring(L, -1)) { luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1)); }
  luaL_addvalue(b);
  return true;
}

int str_gsub(lua_State* L) {
  size_t srcl = 0, lp = 0;
  const char* src = luaL_checklstring(L, 1, &srcl);
  const char* p = luaL_checklstring(L, 2, &lp);
  const char* lastmatch = nullptr;
  const int tr = lua_type(L, 3);
  const lua_Integer max_s = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
  const bool anchor = *p == '^';
  lua_Integer n = 0;
  bool changed = false;
  MatchState ms;
  luaL_Buffer b;
  luaL_argexpected(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                   "string/function/table");
  luaL_buffinit(L, &b);
  if (anchor) {
    p++;
    lp--;
  }
  prepstate(&ms, L, src, srcl, p, lp);
  while (n < max_s) {
    reprepstate(&ms);
    const char* e = match(&ms, src, p);
    if (e && e != lastmatch) {
      n++;
      changed = add_value(&ms, &b, src, e, tr) || changed;
      src = lastmatch = e;
    } else if (src < ms.src_end) {
      luaL_addchar(&b, *src++);
    } else {
      break;
    }
    if (anchor) break;
  }
  if (!changed) {
    lua_pushvalue(L, 1);
  } else {
    luaL_addlstring(&b, src, static_cast<size_t>(ms.src_end - src));
    luaL_pushresult(&b);
  }
  lua_pushinteger(L, n);
  return 2;
}

// ---- the table library ---------------------------------------------------------------------------

constexpr int kTabRead = 1, kTabWrite = 2, kTabLength = 4;

bool tab_has(lua_State* L, const char* key, int n) {
  lua_pushstring(L, key);
  return lua_rawget(L, -n) != LUA_TNIL;
}

// A table, or a value whose metatable gives the operations asked for.
void tab_check(lua_State* L, int arg, int what) {
  if (lua_type(L, arg) == LUA_TTABLE) return;
  int n = 1;
  if (lua_getmetatable(L, arg) && (!(what & kTabRead) || tab_has(L, "__index", ++n)) &&
      (!(what & kTabWrite) || tab_has(L, "__newindex", ++n)) && (!(what & kTabLength) || tab_has(L, "__len", ++n))) {
    lua_pop(L, n);
  } else {
    luaL_checktype(L, arg, LUA_TTABLE);
  }
}

lua_Integer tab_length(lua_State* L, int arg, int what) {
  tab_check(L, arg, what | kTabLength);
  return luaL_len(L, arg);
}

lua_Integer wrapping_add(lua_Integer a, lua_Integer b) {
  return static_cast<lua_Integer>(static_cast<lua_Unsigned>(a) + static_cast<lua_Unsigned>(b));
}

int tab_insert(lua_State* L) {
  const lua_Integer e = wrapping_add(tab_length(L, 1, kTabRead | kTabWrite), 1);  // the first empty element
  lua_Integer pos;
  switch (lua_gettop(L)) {
    case 2: pos = e; break;
    case 3:
      pos = luaL_checkinteger(L, 2);
      luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u < static_cast<lua_Unsigned>(e), 2, "position out of bounds");
      for (lua_Integer i = e; i > pos; i--) {  // move up the elements
        lua_host_charge(L, 1);
        lua_geti(L, 1, i - 1);
        lua_seti(L, 1, i);
      }
      break;
    default: return luaL_error(L, "wrong number of arguments to 'insert'");
  }
  lua_seti(L, 1, pos);
  return 0;
}

int tab_remove(lua_State* L) {
  const lua_Integer size = tab_length(L, 1, kTabRead | kTabWrite);
  lua_Integer pos = luaL_optinteger(L, 2, size);
  if (pos != size) {
    luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u <= static_cast<lua_Unsigned>(size), 1,
                  "position out of bounds");
  }
  lua_geti(L, 1, pos);
  for (; pos < size; pos++) {
    lua_host_charge(L, 1);
    lua_geti(L, 1, pos + 1);
    lua_seti(L, 1, pos);
  }
  lua_pushnil(L);
  lua_seti(L, 1, pos);
  return 1;
}

int tab_move(lua_State* L) {
  const lua_Integer f = luaL_checkinteger(L, 2);
  const lua_Integer e = luaL_checkinteger(L, 3);
  const lua_Integer t = luaL_checkinteger(L, 4);
  const int tt = !lua_isnoneornil(L, 5) ? 5 : 1;
  tab_check(L, 1, kTabRead);
  tab_check(L, tt, kTabWrite);
  if (e >= f) {
    luaL_argcheck(L, f > 0 || e < LUA_MAXINTEGER + f, 3, "too many elements to move");
    const lua_Integer n = e - f + 1;
    luaL_argcheck(L, t <= LUA_MAXINTEGER - n + 1, 4, "destination wrap around");
    if (t > e || t <= f || (tt != 1 && !lua_compare(L, 1, tt, LUA_OPEQ))) {
      for (lua_Integer i = 0; i < n; i++) {
        lua_host_charge(L, 1);
        lua_geti(L, 1, f + i);
        lua_seti(L, tt, t + i);
      }
    } else {
      for (lua_Integer i = n - 1; i >= 0; i--) {
        lua_host_charge(L, 1);
        lua_geti(L, 1, f + i);
        lua_seti(L, tt, t + i);
      }
    }
  }
  lua_pushvalue(L, tt);
  return 1;
}

void concat_field(lua_State* L, luaL_Buffer* b, lua_Integer i) {
  lua_host_charge(L, 1);
  lua_geti(L, 1, i);
  if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid value (%s) at index %I in table for 'concat'", luaL_typename(L, -1),
               static_cast<LUAI_UACINT>(i));
  }
  luaL_addvalue(b);
}

int tab_concat(lua_State* L) {
  luaL_Buffer b;
  lua_Integer last = tab_length(L, 1, kTabRead);
  size_t lsep = 0;
  const char* sep = luaL_optlstring(L, 2, "", &lsep);
  lua_Integer i = luaL_optinteger(L, 3, 1);
  last = luaL_optinteger(L, 4, last);
  luaL_buffinit(L, &b);
  for (; i < last; i++) {
    concat_field(L, &b, i);
    luaL_addlstring(&b, sep, lsep);
  }
  if (i == last) concat_field(L, &b, i);
  luaL_pushresult(&b);
  return 1;
}

int tab_unpack(lua_State* L) {
  lua_Integer i = luaL_optinteger(L, 2, 1);
  const lua_Integer e = lua_isnoneornil(L, 3) ? luaL_len(L, 1) : luaL_checkinteger(L, 3);
  if (i > e) return 0;
  lua_Unsigned n = static_cast<lua_Unsigned>(e) - static_cast<lua_Unsigned>(i);
  if (n >= static_cast<unsigned>(INT_MAX) || !lua_checkstack(L, static_cast<int>(++n))) {
    return luaL_error(L, "too many results to unpack");
  }
  lua_host_charge(L, n);
  for (; i < e; i++) lua_geti(L, 1, i);
  lua_geti(L, 1, e);
  return static_cast<int>(n);
}

// Quicksort as Lua's, a comparison a step. The pivot of a badly unbalanced part is moved by a
// counter instead of the clock, so that a sort runs the same every time.
using SortIndex = unsigned int;
constexpr SortIndex kSortRandomLimit = 100u;
unsigned int s_sort_turn = 0;

void sort_set2(lua_State* L, SortIndex i, SortIndex j) {
  lua_seti(L, 1, i);
  lua_seti(L, 1, j);
}

bool sort_less(lua_State* L, int a, int b) {
  lua_host_charge(L, 1);
  if (lua_isnil(L, 2)) return lua_compare(L, a, b, LUA_OPLT) != 0;
  lua_pushvalue(L, 2);
  lua_pushvalue(L, a - 1);
  lua_pushvalue(L, b - 2);
  lua_call(L, 2, 1);
  const bool res = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return res;
}

SortIndex sort_partition(lua_State* L, SortIndex lo, SortIndex up) {
  SortIndex i = lo;
  SortIndex j = up - 1;
  for (;;) {
    while (static_cast<void>(lua_geti(L, 1, ++i)), sort_less(L, -1, -2)) {
      if (i == up - 1) luaL_error(L, "invalid order function for sorting");
      lua_pop(L, 1);
    }
    while (static_cast<void>(lua_geti(L, 1, --j)), sort_less(L, -3, -1)) {
      if (j < i) luaL_error(L, "invalid order function for sorting");
      lua_pop(L, 1);
    }
    if (j < i) {
      lua_pop(L, 1);
      sort_set2(L, up - 1, i);
      return i;
    }
    sort_set2(L, i, j);
  }
}

SortIndex sort_pivot(SortIndex lo, SortIndex up, unsigned int rnd) {
  const SortIndex r4 = (up - lo) / 4;
  return rnd % (r4 * 2) + (lo + r4);
}

void sort_part(lua_State* L, SortIndex lo, SortIndex up, unsigned int rnd) {
  while (lo < up) {
    lua_geti(L, 1, lo);
    lua_geti(L, 1, up);
    if (sort_less(L, -1, -2)) {
      sort_set2(L, lo, up);
    } else {
      lua_pop(L, 2);
    }
    if (up - lo == 1) return;
    SortIndex p = up - lo < kSortRandomLimit || rnd == 0 ? (lo + up) / 2 : sort_pivot(lo, up, rnd);
    lua_geti(L, 1, p);
    lua_geti(L, 1, lo);
    if (sort_less(L, -2, -1)) {
      sort_set2(L, p, lo);
    } else {
      lua_pop(L, 1);
      lua_geti(L, 1, up);
      if (sort_less(L, -1, -2)) {
        sort_set2(L, p, up);
      } else {
        lua_pop(L, 2);
      }
    }
    if (up - lo == 2) return;
    lua_geti(L, 1, p);
    lua_pushvalue(L, -1);
    lua_geti(L, 1, up - 1);
    sort_set2(L, p, up - 1);
    p = sort_partition(L, lo, up);
    SortIndex n;
    if (p - lo < up - p) {
      sort_part(L, lo, p - 1, rnd);
      n = p - lo;
      lo = p + 1;
    } else {
      sort_part(L, p + 1, up, rnd);
      n = up - p;
      up = p - 1;
    }
    if ((up - lo) / 128 > n) rnd = (s_sort_turn = s_sort_turn * 1103515245u + 12345u) | 1u;
  }
}

int tab_sort(lua_State* L) {
  const lua_Integer n = tab_length(L, 1, kTabRead | kTabWrite);
  if (n > 1) {
    luaL_argcheck(L, n < INT_MAX, 1, "array too big");
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    sort_part(L, 1, static_cast<SortIndex>(n), 0);
  }
  return 0;
}

// ---- the utf8 library ----------------------------------------------------------------------------

using Utf = unsigned int;
constexpr Utf kMaxUnicode = 0x10FFFFu;
constexpr Utf kMaxUtf = 0x7FFFFFFFu;

bool is_cont(const char* p) { return (uc(*p) & 0xC0) == 0x80; }

lua_Integer u_posrelat(lua_Integer pos, size_t len) {
  if (pos >= 0) return pos;
  if (0u - static_cast<size_t>(pos) > len) return 0;
  return static_cast<lua_Integer>(len) + pos + 1;
}

// Decodes one sequence (up to six bytes, values up to 2^31); strict refuses surrogates and
// values past U+10FFFF. Null for an invalid sequence.
const char* utf8_decode(const char* s, Utf* val, bool strict) {
  static const Utf limits[] = {~Utf{0}, 0x80, 0x800, 0x10000u, 0x200000u, 0x4000000u};
  Utf c = uc(s[0]);
  Utf res = 0;
  if (c < 0x80) {
    res = c;
  } else {
    int count = 0;
    for (; c & 0x40; c <<= 1) {
      const Utf cc = uc(s[++count]);
      if ((cc & 0xC0) != 0x80) return nullptr;
      res = (res << 6) | (cc & 0x3F);
    }
    res |= (c & 0x7F) << (count * 5);
    if (count > 5 || res > kMaxUtf || res < limits[count]) return nullptr;
    s += count;
  }
  if (strict && (res > kMaxUnicode || (0xD800u <= res && res <= 0xDFFFu))) return nullptr;
  if (val) *val = res;
  return s + 1;
}

int utf_len(lua_State* L) {
  lua_Integer n = 0;
  size_t len = 0;
  const char* s = luaL_checklstring(L, 1, &len);
  lua_Integer posi = u_posrelat(luaL_optinteger(L, 2, 1), len);
  lua_Integer posj = u_posrelat(luaL_optinteger(L, 3, -1), len);
  const bool lax = lua_toboolean(L, 4) != 0;
  luaL_argcheck(L, 1 <= posi && --posi <= static_cast<lua_Integer>(len), 2, "initial position out of bounds");
  luaL_argcheck(L, --posj < static_cast<lua_Integer>(len), 3, "final position out of bounds");
  while (posi <= posj) {
    lua_host_charge(L, 1);
    const char* s1 = utf8_decode(s + posi, nullptr, !lax);
    if (!s1) {
      luaL_pushfail(L);
      lua_pushinteger(L, posi + 1);
      return 2;
    }
    posi = s1 - s;
    n++;
  }
  lua_pushinteger(L, n);
  return 1;
}

int utf_codepoint(lua_State* L) {
  size_t len = 0;
  const char* s = luaL_checklstring(L, 1, &len);
  const lua_Integer posi = u_posrelat(luaL_optinteger(L, 2, 1), len);
  const lua_Integer pose = u_posrelat(luaL_optinteger(L, 3, posi), len);
  const bool lax = lua_toboolean(L, 4) != 0;
  luaL_argcheck(L, posi >= 1, 2, "out of bounds");
  luaL_argcheck(L, pose <= static_cast<lua_Integer>(len), 3, "out of bounds");
  if (posi > pose) return 0;
  if (pose - posi >= INT_MAX) return luaL_error(L, "string slice too long");
  int n = static_cast<int>(pose - posi) + 1;
  luaL_checkstack(L, n, "string slice too long");
  lua_host_charge(L, static_cast<u64>(n));
  n = 0;
  const char* se = s + pose;
  for (s += posi - 1; s < se;) {
    Utf code = 0;
    s = utf8_decode(s, &code, !lax);
    if (!s) return luaL_error(L, "invalid UTF-8 code");
    lua_pushinteger(L, code);
    n++;
  }
  return n;
}

void push_utf_char(lua_State* L, int arg) {
  const lua_Unsigned code = static_cast<lua_Unsigned>(luaL_checkinteger(L, arg));
  luaL_argcheck(L, code <= kMaxUtf, arg, "value out of range");
  lua_pushfstring(L, "%U", static_cast<long>(code));
}

int utf_char(lua_State* L) {
  const int n = lua_gettop(L);
  lua_host_charge(L, static_cast<u64>(n));
  if (n == 1) {
    push_utf_char(L, 1);
  } else {
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; i++) {
      push_utf_char(L, i);
      luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
  }
  return 1;
}

int utf_offset(lua_State* L) {
  size_t len = 0;
  const char* s = luaL_checklstring(L, 1, &len);
  lua_Integer n = luaL_checkinteger(L, 2);
  lua_Integer posi = n >= 0 ? 1 : static_cast<lua_Integer>(len) + 1;
  posi = u_posrelat(luaL_optinteger(L, 3, posi), len);
  luaL_argcheck(L, 1 <= posi && --posi <= static_cast<lua_Integer>(len), 3, "position out of bounds");
  if (n == 0) {
    while (posi > 0 && is_cont(s + posi)) {  // the start of the current sequence
      lua_host_charge(L, 1);
      posi--;
    }
  } else {
    if (is_cont(s + posi)) return luaL_error(L, "initial position is a continuation byte");
    if (n < 0) {
      while (n < 0 && posi > 0) {
        do {
          lua_host_charge(L, 1);
          posi--;
        } while (posi > 0 && is_cont(s + posi));
        n++;
      }
    } else {
      n--;  // the first character is where it stands
      while (n > 0 && posi < static_cast<lua_Integer>(len)) {
        do {
          lua_host_charge(L, 1);
          posi++;
        } while (is_cont(s + posi));  // the final '\0' ends it
        n--;
      }
    }
  }
  if (n == 0) {
    lua_pushinteger(L, posi + 1);
  } else {
    luaL_pushfail(L);
  }
  return 1;
}

int utf_iter(lua_State* L, bool strict) {
  size_t len = 0;
  const char* s = luaL_checklstring(L, 1, &len);
  lua_Unsigned n = static_cast<lua_Unsigned>(lua_tointeger(L, 2));
  if (n < len) {
    while (is_cont(s + n)) {  // skip continuation bytes
      lua_host_charge(L, 1);
      n++;
    }
  }
  if (n >= len) return 0;
  Utf code = 0;
  if (!utf8_decode(s + n, &code, strict)) return luaL_error(L, "invalid UTF-8 code");
  lua_pushinteger(L, static_cast<lua_Integer>(n + 1));
  lua_pushinteger(L, code);
  return 2;
}

int utf_iter_strict(lua_State* L) { return utf_iter(L, true); }
int utf_iter_lax(lua_State* L) { return utf_iter(L, false); }

int utf_codes(lua_State* L) {
  const bool lax = lua_toboolean(L, 2) != 0;
  luaL_checkstring(L, 1);
  lua_pushcfunction(L, lax ? utf_iter_lax : utf_iter_strict);
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 0);
  return 3;
}

void put(lua_State* L, int table, const char* name, lua_CFunction fn) {
  lua_pushcfunction(L, fn);
  lua_setfield(L, table, name);
}

}  // namespace

void lua_bounded_open(lua_State* L, int base, int string, int table, int utf8, int os) {
  put(L, string, "rep", str_rep);
  put(L, string, "find", str_find);
  put(L, string, "match", str_match);
  put(L, string, "gmatch", str_gmatch);
  put(L, string, "gsub", str_gsub);
  charge(L, string, "byte", charged_byte);
  charge(L, string, "unpack", charged_unpack);
  for (const char* name : {"char", "packsize"}) charge(L, string, name, charged_by_size);
  for (const char* name : {"format", "pack", "upper", "lower", "reverse"}) charge(L, string, name, charged_by_byte);
  // Arithmetic on strings converts them to numbers, scanning them whole.
  lua_pushliteral(L, "");
  if (lua_getmetatable(L, -1)) {
    const int meta = lua_gettop(L);
    for (const char* name : {"__add", "__sub", "__mul", "__mod", "__pow", "__div", "__idiv", "__unm"}) {
      charge(L, meta, name, charged_by_size);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);

  put(L, table, "insert", tab_insert);
  put(L, table, "remove", tab_remove);
  put(L, table, "move", tab_move);
  put(L, table, "concat", tab_concat);
  put(L, table, "unpack", tab_unpack);
  put(L, table, "sort", tab_sort);
  charge(L, table, "pack", charged_by_size);

  put(L, utf8, "len", utf_len);
  put(L, utf8, "codepoint", utf_codepoint);
  put(L, utf8, "char", utf_char);
  put(L, utf8, "offset", utf_offset);
  put(L, utf8, "codes", utf_codes);

  put(L, base, "next", charged_next);
  put(L, base, "pairs", charged_pairs);
  charge(L, base, "tonumber", charged_by_size);
  charge(L, base, "collectgarbage", charged_collectgarbage);
  charge(L, os, "date", charged_by_size);
}
