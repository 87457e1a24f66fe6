#include "runtime/mods/symbols.h"

#include <algorithm>
#include <vector>

#include "runtime/core/data_table.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/recomp.h"

const VlmSym* g_vlm_syms = nullptr;
u32 g_vlm_sym_count = 0;

namespace {

std::vector<VlmSym> s_syms;

constexpr u32 kStubSize = 8;       // an import stub is two instructions
constexpr u32 kUnknownSize = 4;    // one instruction when nothing bounds a function

// A function runs up to the next function start or the next import stub, whichever comes
// first; the last one is given one instruction.
u32 function_size(u32 index) {
  u32 addr = g_func_addr[index];
  u32 end = 0;
  if (index + 1 < g_func_count) end = g_func_addr[index + 1];
  const HleStub* stubs_end = g_hle_stubs + g_hle_stub_count;
  const HleStub* stub = std::upper_bound(g_hle_stubs, stubs_end, addr,
                                         [](u32 a, const HleStub& s) { return a < s.stub_addr; });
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

}  // namespace

void vlm_syms_build() {
  s_syms.clear();
  std::vector<FuncAlias> aliases = func_aliases();
  std::stable_sort(aliases.begin(), aliases.end(), [](const FuncAlias& a, const FuncAlias& b) { return a.addr < b.addr; });
  auto alias = aliases.begin();
  for (u32 i = 0; i < g_func_count; ++i) {
    const char* name = func_name(g_func_addr[i]);
    if (!name || !*name) continue;
    s_syms.push_back({name, g_func_addr[i], function_size(i), kVlmSymFunc, "direct", 1});
    // Second names of the same function follow it.
    while (alias != aliases.end() && alias->addr < g_func_addr[i]) ++alias;
    for (; alias != aliases.end() && alias->addr == g_func_addr[i]; ++alias)
      s_syms.push_back({alias->name, g_func_addr[i], function_size(i), kVlmSymFunc, "direct", 1});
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
