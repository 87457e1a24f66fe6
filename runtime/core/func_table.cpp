#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/core/recomp.h"

u32* g_func_addr = nullptr;
RecompFn* g_func_ptr = nullptr;
u32 g_func_count = 0;
const s32* g_func_direct = nullptr;

namespace {

struct Entry {
  u32 addr;
  const char* name;
  RecompFn fn;
  bool replaces = false;
};

// Function-local so that registrations made during static initialisation of any
// translation unit find it constructed.
std::vector<Entry>& registry() {
  static std::vector<Entry> r;
  return r;
}

// Registrations made during static initialisation are the program's own; those made later
// (tests) are dropped by func_table_reset.
constexpr size_t kNoBaseline = ~size_t{0};
size_t s_baseline = kNoBaseline;

struct WordBinding {
  u32 word_addr;
  u32 own_addr;
  const char* name;
  RecompFn fn;
};
std::vector<WordBinding>& word_bindings() {
  static std::vector<WordBinding> r;
  return r;
}
size_t s_binding_baseline = kNoBaseline;

// The entries the image's words add: each at the address its word holds, unless nothing or
// the function itself is named there, or another function stands there (reported once).
void add_bound_entries(std::vector<Entry>& entries) {
  static std::set<std::pair<u32, u32>> reported;
  if (!g_ram) return;
  std::set<u32> taken;
  for (const Entry& e : entries) taken.insert(e.addr);
  for (const WordBinding& b : word_bindings()) {
    const u32 addr = load<u32>(g_ram, b.word_addr);
    if (addr == 0 || addr == b.own_addr) continue;
    if (taken.count(addr)) {
      if (reported.insert({b.word_addr, addr}).second) {
        const char* other = "another function";
        for (const Entry& e : entries)
          if (e.addr == addr) other = e.name;
        std::fprintf(stderr,
                     "[kestrin] the image's word at %08x gives %s the address %08x, where %s stands; left as it is\n",
                     b.word_addr, b.name, addr, other);
      }
      continue;
    }
    entries.push_back({addr, b.name, b.fn, false});
    taken.insert(addr);
  }
}

std::vector<u32> s_addr;
std::vector<RecompFn> s_ptr;
std::vector<const char*> s_name;
std::vector<s32> s_direct;

// The direct-window slot of addr, or -1 when it lies in neither window.
s64 direct_slot(u32 addr) {
  if (const u32 off = addr - kImageBase; off < kFuncDirectImageBytes && (off & 3) == 0) return off / 4;
  if (const u32 off = addr - kProvisionalBase; off < kFuncDirectProvisionalBytes && (off & 15) == 0)
    return kFuncDirectImageEntries + off / 16;
  return -1;
}

}  // namespace

void func_registry_add(u32 addr, const char* name, RecompFn fn) { registry().push_back({addr, name, fn, false}); }

void func_registry_replace(u32 addr, const char* name, RecompFn fn) { registry().push_back({addr, name, fn, true}); }

void func_registry_bind_word(u32 word_addr, u32 own_addr, const char* name, RecompFn fn) {
  word_bindings().push_back({word_addr, own_addr, name, fn});
}

void func_table_build() {
  std::vector<Entry> entries = registry();
  add_bound_entries(entries);
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.addr < b.addr; });
  // A replacement takes the place of the one plain entry at its address.
  std::vector<Entry> kept;
  for (size_t i = 0; i < entries.size();) {
    size_t j = i;
    while (j < entries.size() && entries[j].addr == entries[i].addr) ++j;
    size_t plain = 0, repl = 0;
    for (size_t k = i; k < j; ++k) (entries[k].replaces ? repl : plain)++;
    if (repl == 1 && plain <= 1) {
      for (size_t k = i; k < j; ++k)
        if (entries[k].replaces) kept.push_back(entries[k]);
    } else {
      for (size_t k = i; k < j; ++k) kept.push_back(entries[k]);
    }
    i = j;
  }
  entries = std::move(kept);
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].addr == entries[i - 1].addr) {
      std::fprintf(stderr, "[kestrin] two functions registered at %08x: %s and %s\n", entries[i].addr,
                   entries[i - 1].name, entries[i].name);
      std::fflush(stderr);
      std::abort();
    }
  }
  for (const Entry& e : entries) {
    if (!e.fn) {
      std::fprintf(stderr, "[kestrin] function %s at %08x has no body\n", e.name, e.addr);
      std::fflush(stderr);
      std::abort();
    }
  }
  s_addr.clear();
  s_ptr.clear();
  s_name.clear();
  for (const Entry& e : entries) {
    s_addr.push_back(e.addr);
    s_ptr.push_back(e.fn);
    s_name.push_back(e.name);
  }
  g_func_addr = s_addr.data();
  g_func_ptr = s_ptr.data();
  g_func_count = static_cast<u32>(s_addr.size());
  s_direct.assign(kFuncDirectEntries, -1);
  for (u32 i = 0; i < g_func_count; ++i)
    if (const s64 slot = direct_slot(s_addr[i]); slot >= 0) s_direct[static_cast<size_t>(slot)] = static_cast<s32>(i);
  g_func_direct = s_direct.data();
}

namespace {
std::vector<FuncAlias>& alias_registry() {
  static std::vector<FuncAlias> r;
  return r;
}
size_t s_alias_baseline = kNoBaseline;
}  // namespace

void func_alias_add(u32 addr, const char* alias) { alias_registry().push_back({addr, alias}); }

const std::vector<FuncAlias>& func_aliases() { return alias_registry(); }

namespace {
std::vector<FuncDecl>& decl_registry() {
  static std::vector<FuncDecl> r;
  return r;
}
size_t s_decl_baseline = kNoBaseline;

struct Reach {
  u32 addr;
  u8 how;
};
std::vector<Reach>& reach_registry() {
  static std::vector<Reach> r;
  return r;
}
size_t s_reach_baseline = kNoBaseline;
}  // namespace

void func_decl_add(u32 addr, const char* name) { decl_registry().push_back({addr, name}); }

const std::vector<FuncDecl>& func_decls() { return decl_registry(); }

void func_reach_add(u32 addr, u8 how) { reach_registry().push_back({addr, how}); }

u8 func_reach(u32 addr) {
  u8 how = 0;
  for (const Reach& r : reach_registry())
    if (r.addr == addr) how |= r.how;
  return how;
}

void func_table_reset() {
  if (s_alias_baseline == kNoBaseline) s_alias_baseline = alias_registry().size();
  alias_registry().resize(s_alias_baseline);
  if (s_decl_baseline == kNoBaseline) s_decl_baseline = decl_registry().size();
  decl_registry().resize(s_decl_baseline);
  if (s_reach_baseline == kNoBaseline) s_reach_baseline = reach_registry().size();
  reach_registry().resize(s_reach_baseline);
  if (s_baseline == kNoBaseline) s_baseline = registry().size();
  registry().resize(s_baseline);
  if (s_binding_baseline == kNoBaseline) s_binding_baseline = word_bindings().size();
  word_bindings().resize(s_binding_baseline);
  s_addr.clear();
  s_ptr.clear();
  s_name.clear();
  s_direct.clear();
  g_func_addr = nullptr;
  g_func_ptr = nullptr;
  g_func_count = 0;
  g_func_direct = nullptr;
}

int func_index_search(u32 addr) {
  if (addr < kImageBase) return -1;
  const u32* end = g_func_addr + g_func_count;
  const u32* it = std::lower_bound(static_cast<const u32*>(g_func_addr), end, addr);
  if (it == end || *it != addr) return -1;
  return static_cast<int>(it - g_func_addr);
}

const char* func_name(u32 addr) {
  int i = func_index(addr);
  return i < 0 ? nullptr : s_name[static_cast<size_t>(i)];
}
