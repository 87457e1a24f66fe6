#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// What the last build read: the guest memory and the address in each bound word (the bound
// entries follow guest memory), and how many registrations and bindings there were.
const u8* s_bound_ram = nullptr;
std::vector<u32> s_bound_words;
// The entries the words added: {the function's own address, the address its word gave}.
std::vector<std::pair<u32, u32>> s_bound_entries;
size_t s_built_registrations = kNoBaseline;
size_t s_built_bindings = 0;

bool by_addr(const Entry& a, const Entry& b) { return a.addr < b.addr; }

// The registrations sorted by address while the table is built, and those the program's own
// code made before main, sorted once. Tests build the table for every machine and every fake,
// each time over the same few thousand entries: the storage is reused, and the steps work on
// the entries in place.
std::vector<Entry> s_entries;
std::vector<Entry> s_sorted_baseline;
bool s_baseline_sorted = false;

// The entries the image's words add to s_entries (sorted by address), kept sorted: each at the
// address its word holds, unless nothing or the function itself is named there, or another
// function stands there (reported once).
void add_bound_entries() {
  static std::set<std::pair<u32, u32>> reported;
  s_bound_ram = g_ram;
  s_bound_words.clear();
  s_bound_entries.clear();
  if (!g_ram) return;
  std::vector<Entry>& entries = s_entries;
  std::vector<Entry> added;  // sorted by address
  const auto at = [](const std::vector<Entry>& v, u32 addr) {
    return std::lower_bound(v.begin(), v.end(), addr, [](const Entry& e, u32 a) { return e.addr < a; });
  };
  for (const WordBinding& b : word_bindings()) {
    const u32 addr = load<u32>(g_ram, b.word_addr);
    s_bound_words.push_back(addr);
    if (addr == 0 || addr == b.own_addr) continue;
    const auto there = at(entries, addr), there_added = at(added, addr);
    const bool in_entries = there != entries.end() && there->addr == addr;
    if (in_entries || (there_added != added.end() && there_added->addr == addr)) {
      if (reported.insert({b.word_addr, addr}).second) {
        // The last one registered there.
        auto last = in_entries ? there : there_added;
        if (in_entries)
          while (last + 1 != entries.end() && (last + 1)->addr == addr) ++last;
        std::fprintf(stderr,
                     "[kestrin] the image's word at %08x gives %s the address %08x, where %s stands; left as it is\n",
                     b.word_addr, b.name, addr, last->name);
      }
      continue;
    }
    added.insert(there_added, {addr, b.name, b.fn, false});
    s_bound_entries.emplace_back(b.own_addr, addr);
  }
  // Merged in from the end (no address is in both).
  size_t from = entries.size(), more = added.size(), to = from + more;
  entries.resize(to);
  Entry* const e = entries.data();
  while (more > 0) e[--to] = from > 0 && e[from - 1].addr > added[more - 1].addr ? e[--from] : added[--more];
}

// Fills s_entries with every registration sorted by address, those at one address in the order
// they were made.
void sort_registrations() {
  const std::vector<Entry>& reg = registry();
  if (s_baseline == kNoBaseline || reg.size() < s_baseline) {
    s_entries.assign(reg.begin(), reg.end());
    std::stable_sort(s_entries.begin(), s_entries.end(), by_addr);
    return;
  }
  // The program's own, then those made since (tests' fakes), merged: at one address the
  // program's come first.
  if (!s_baseline_sorted) {
    s_sorted_baseline.assign(reg.begin(), reg.begin() + static_cast<std::ptrdiff_t>(s_baseline));
    std::stable_sort(s_sorted_baseline.begin(), s_sorted_baseline.end(), by_addr);
    s_baseline_sorted = true;
  }
  std::vector<Entry> since(reg.begin() + static_cast<std::ptrdiff_t>(s_baseline), reg.end());
  std::stable_sort(since.begin(), since.end(), by_addr);
  const Entry* const base = s_sorted_baseline.data();
  const size_t nb = s_sorted_baseline.size(), ns = since.size();
  s_entries.resize(nb + ns);
  Entry* const out = s_entries.data();
  for (size_t i = 0, j = 0, k = 0; k < nb + ns; ++k)
    out[k] = j == ns || (i < nb && base[i].addr <= since[j].addr) ? base[i++] : since[j++];
}

std::vector<u32> s_addr;
std::vector<RecompFn> s_ptr;
std::vector<const char*> s_name;
std::vector<s32> s_direct;
// Entry for entry: the function the build put there (s_ptr without hooks), and whether it is
// a plain registration that no replacement has taken the place of.
std::vector<RecompFn> s_ptr_built;
std::vector<u8> s_plain;

// The direct-window slot of addr, or -1 when it lies in neither window.
s64 direct_slot(u32 addr) {
  if (const u32 off = addr - kImageBase; off < kFuncDirectImageBytes && (off & 3) == 0) return off / 4;
  if (const u32 off = addr - kProvisionalBase; off < kFuncDirectProvisionalBytes && (off & 15) == 0)
    return kFuncDirectImageEntries + off / 16;
  return -1;
}

// Sets the direct-window slots of the table's functions back to -1. The windows' 4 MiB are
// filled once; a rebuild (tests make one for every machine and every fake) clears only the
// slots the table before had set.
void clear_direct_slots() {
  for (const u32 addr : s_addr)
    if (const s64 slot = direct_slot(addr); slot >= 0) s_direct[static_cast<size_t>(slot)] = -1;
}

}  // namespace

void func_registry_add(u32 addr, const char* name, RecompFn fn) { registry().push_back({addr, name, fn, false}); }

void func_registry_replace(u32 addr, const char* name, RecompFn fn) { registry().push_back({addr, name, fn, true}); }

void func_registry_bind_word(u32 word_addr, u32 own_addr, const char* name, RecompFn fn) {
  word_bindings().push_back({word_addr, own_addr, name, fn});
}

void func_table_build() {
  sort_registrations();
  add_bound_entries();
  // A replacement takes the place of the one plain entry at its address: the entries kept
  // are moved down in place.
  Entry* const e = s_entries.data();
  const size_t n = s_entries.size();
  size_t kept = 0;
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j < n && e[j].addr == e[i].addr) ++j;
    size_t plain = 0, repl = 0;
    for (size_t k = i; k < j; ++k) (e[k].replaces ? repl : plain)++;
    const bool replaced = repl == 1 && plain <= 1;
    for (size_t k = i; k < j; ++k)
      if (!replaced || e[k].replaces) e[kept++] = e[k];
    i = j;
  }
  for (size_t i = 1; i < kept; ++i) {
    if (e[i].addr == e[i - 1].addr) {
      std::fprintf(stderr, "[kestrin] two functions registered at %08x: %s and %s\n", e[i].addr, e[i - 1].name,
                   e[i].name);
      std::fflush(stderr);
      std::abort();
    }
  }
  for (size_t i = 0; i < kept; ++i) {
    if (!e[i].fn) {
      std::fprintf(stderr, "[kestrin] function %s at %08x has no body\n", e[i].name, e[i].addr);
      std::fflush(stderr);
      std::abort();
    }
  }
  if (s_direct.size() == kFuncDirectEntries) {
    clear_direct_slots();
  } else {
    s_direct.assign(kFuncDirectEntries, -1);
  }
  s_addr.resize(kept);
  s_ptr.resize(kept);
  s_name.resize(kept);
  s_plain.resize(kept);
  u32* const addr = s_addr.data();
  RecompFn* const ptr = s_ptr.data();
  const char** const name = s_name.data();
  u8* const plain = s_plain.data();
  s32* const direct = s_direct.data();
  for (size_t i = 0; i < kept; ++i) {
    addr[i] = e[i].addr;
    ptr[i] = e[i].fn;
    name[i] = e[i].name;
    plain[i] = !e[i].replaces;
    if (const s64 slot = direct_slot(e[i].addr); slot >= 0) direct[slot] = static_cast<s32>(i);
  }
  s_ptr_built = s_ptr;
  g_func_addr = s_addr.data();
  g_func_ptr = s_ptr.data();
  g_func_count = static_cast<u32>(kept);
  g_func_direct = s_direct.data();
  s_built_registrations = registry().size();
  s_built_bindings = word_bindings().size();
}

std::vector<u32> func_word_addresses(u32 own_addr) {
  std::vector<u32> out;
  for (const auto& [own, addr] : s_bound_entries)
    if (own == own_addr) out.push_back(addr);
  return out;
}

void func_table_replace(u32 addr, const char* name, RecompFn fn) {
  func_registry_replace(addr, name, fn);
  // The build would give the table it has with fn and name at addr's entry when this
  // replacement is the only registration since, it takes the place of a plain entry, and the
  // bound words still hold what the build read: then only that entry changes (and hooks are
  // dropped, as by a build). Otherwise the table is built.
  const int i = g_func_addr ? func_index(addr) : -1;
  bool same = fn && i >= 0 && s_plain[static_cast<size_t>(i)] && s_built_registrations + 1 == registry().size() &&
              s_built_bindings == word_bindings().size() && s_bound_ram == g_ram;
  if (same && g_ram) {
    const std::vector<WordBinding>& bindings = word_bindings();
    for (size_t k = 0; k < bindings.size() && same; ++k)
      same = load<u32>(g_ram, bindings[k].word_addr) == s_bound_words[k];
  }
  if (!same) {
    func_table_build();
    return;
  }
  const size_t at = static_cast<size_t>(i);
  s_ptr_built[at] = fn;
  std::copy(s_ptr_built.begin(), s_ptr_built.end(), s_ptr.begin());
  s_name[at] = name;
  s_plain[at] = 0;
  s_built_registrations = registry().size();
}

KESTRIN_LINK_SECTION(FuncAlias, kestrin_func_aliases);
KESTRIN_LINK_SECTION(FuncDecl, kestrin_func_decls);
KESTRIN_LINK_SECTION(FuncReach, kestrin_func_reach);

namespace {
// A name at an address, ordered by address, then name.
template <typename T>
bool by_addr_and_name(const T& a, const T& b) {
  if (a.addr != b.addr) return a.addr < b.addr;
  return std::strcmp(a.name, b.name) < 0;
}

// The declarations' records start each registry, one of each.
std::vector<FuncAlias>& alias_registry() {
  static std::vector<FuncAlias> r = link_records_unique(
      link_records(__start_kestrin_func_aliases, __stop_kestrin_func_aliases), by_addr_and_name<FuncAlias>);
  return r;
}
size_t s_alias_baseline = kNoBaseline;
}  // namespace

void func_alias_add(u32 addr, const char* alias) { alias_registry().push_back({addr, alias}); }

const std::vector<FuncAlias>& func_aliases() { return alias_registry(); }

namespace {
std::vector<FuncDecl>& decl_registry() {
  static std::vector<FuncDecl> r = link_records_unique(
      link_records(__start_kestrin_func_decls, __stop_kestrin_func_decls), by_addr_and_name<FuncDecl>);
  return r;
}
size_t s_decl_baseline = kNoBaseline;

std::vector<FuncReach>& reach_registry() {
  static std::vector<FuncReach> r = link_records_unique(
      link_records(__start_kestrin_func_reach, __stop_kestrin_func_reach),
      [](const FuncReach& a, const FuncReach& b) { return a.addr != b.addr ? a.addr < b.addr : a.how < b.how; });
  return r;
}
size_t s_reach_baseline = kNoBaseline;

// The registry sorted by address, made again on the first question after a change: the symbol
// table asks about every function (thousands), and a scan of the whole registry for each took a
// tenth of a game test program's time in the sanitizer build.
bool s_reach_sorted_valid = false;
std::vector<FuncReach>& reach_sorted() {
  static std::vector<FuncReach> r;
  if (!s_reach_sorted_valid) {
    r = reach_registry();
    std::stable_sort(r.begin(), r.end(), [](const FuncReach& a, const FuncReach& b) { return a.addr < b.addr; });
    s_reach_sorted_valid = true;
  }
  return r;
}
}  // namespace

void func_decl_add(u32 addr, const char* name) { decl_registry().push_back({addr, name}); }

const std::vector<FuncDecl>& func_decls() { return decl_registry(); }

void func_reach_add(u32 addr, u8 how) {
  reach_registry().push_back({addr, how});
  s_reach_sorted_valid = false;
}

u8 func_reach(u32 addr) {
  const std::vector<FuncReach>& sorted = reach_sorted();
  u8 how = 0;
  for (auto it =
           std::lower_bound(sorted.begin(), sorted.end(), addr, [](const FuncReach&r, u32 a) { return r.addr < a; });
       it != sorted.end() && it->addr == addr; ++it)
    how |= it->how;
  return how;
}

void func_table_reset() {
  if (s_alias_baseline == kNoBaseline) s_alias_baseline = alias_registry().size();
  alias_registry().resize(s_alias_baseline);
  if (s_decl_baseline == kNoBaseline) s_decl_baseline = decl_registry().size();
  decl_registry().resize(s_decl_baseline);
  if (s_reach_baseline == kNoBaseline) s_reach_baseline = reach_registry().size();
  reach_registry().resize(s_reach_baseline);
  s_reach_sorted_valid = false;
  if (s_baseline == kNoBaseline) s_baseline = registry().size();
  registry().resize(s_baseline);
  if (s_binding_baseline == kNoBaseline) s_binding_baseline = word_bindings().size();
  word_bindings().resize(s_binding_baseline);
  if (s_direct.size() == kFuncDirectEntries) clear_direct_slots();
  s_addr.clear();
  s_ptr.clear();
  s_name.clear();
  s_ptr_built.clear();
  s_plain.clear();
  s_built_registrations = kNoBaseline;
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
