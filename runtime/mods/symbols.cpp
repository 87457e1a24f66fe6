#include "runtime/mods/symbols.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/data_table.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/recomp.h"

const VlmSym* g_vlm_syms = nullptr;
u32 g_vlm_sym_count = 0;

namespace {

std::vector<VlmSym> s_syms;

constexpr u32 kStubSize = 8;     // an import stub is two instructions
constexpr u32 kUnknownSize = 4;  // one instruction when nothing bounds a function

// A function runs up to the next function start (declared or in the table) or the next import
// stub, whichever comes first; the last one is given one instruction.
u32 function_size(const std::vector<u32>& starts, u32 addr) {
  u32 end = 0;
  auto next = std::upper_bound(starts.begin(), starts.end(), addr);
  if (next != starts.end()) end = *next;
  const HleStub* stubs_end = g_hle_stubs + g_hle_stub_count;
  const HleStub* stub =
      std::upper_bound(g_hle_stubs, stubs_end, addr, [](u32 a, const HleStub& s) { return a < s.stub_addr; });
  if (stub != stubs_end && (end == 0 || stub->stub_addr < end)) end = stub->stub_addr;
  return end > addr ? end - addr : kUnknownSize;
}

// A string of the image: its length with the terminator, bounded.
u32 string_size(u32 addr) {
  constexpr u32 kMaxString = 4096;
  u32 n = 0;
  while (n < kMaxString && load<u8>(addr + n) != 0) ++n;
  return n + 1;
}

// The call kind of a game function: how game code reaches it. A function that nothing reaches
// yet is called directly, as most are.
const char* call_kind(u32 addr) {
  switch (func_reach(addr)) {
    case kReachIndirect: return "indirect";
    case kReachDirect | kReachIndirect: return "mixed";
    default: return "direct";
  }
}

struct Named {
  u32 addr;
  const char* name;
  bool own;  // the function's own name, listed before its second names
};

}  // namespace

void vlm_syms_build() {
  s_syms.clear();
  // Every name of a game function: the table's own names, the declarations (a declared
  // function without a body is listed too, not flagged as recompiled) and the second names.
  std::vector<Named> names;
  for (u32 i = 0; i < g_func_count; ++i)
    if (const char* name = func_name(g_func_addr[i]); name && *name) names.push_back({g_func_addr[i], name, true});
  for (const FuncDecl& d : func_decls()) {
    const char* own = func_name(d.addr);
    if (!own) own = d.name;
    names.push_back({d.addr, d.name, std::strcmp(own, d.name) == 0});
  }
  for (const FuncAlias& a : func_aliases()) names.push_back({a.addr, a.name, false});
  std::stable_sort(names.begin(), names.end(), [](const Named& a, const Named& b) {
    if (a.addr != b.addr) return a.addr < b.addr;
    return a.own && !b.own;
  });
  std::vector<u32> starts;
  for (const Named& n : names)
    if (starts.empty() || starts.back() != n.addr) starts.push_back(n.addr);
  for (size_t i = 0; i < names.size(); ++i) {
    const Named& n = names[i];
    // A name declared and registered, or declared twice, is listed once at its address.
    bool seen = false;
    for (size_t j = i; j-- > 0 && names[j].addr == n.addr;) seen = seen || std::strcmp(names[j].name, n.name) == 0;
    if (seen) continue;
    const u64 recompiled = func_index(n.addr) >= 0 ? 1 : 0;
    s_syms.push_back({n.name, n.addr, function_size(starts, n.addr), kVlmSymFunc, call_kind(n.addr), recompiled});
  }
  for (u32 i = 0; i < g_hle_stub_count; ++i) {
    const HleStub& s = g_hle_stubs[i];
    s_syms.push_back({s.name, s.stub_addr, kStubSize, kVlmSymFunc, "direct", 0});
  }
  for (const DataSymbol& d : data_registry()) {
    const u32 size = d.size ? d.size : string_size(d.addr);
    s_syms.push_back({d.name, d.addr, size, kVlmSymData, "", 0});
  }
  g_vlm_syms = s_syms.data();
  g_vlm_sym_count = static_cast<u32>(s_syms.size());
}
