/*
 * Collects the declared data globals and the start values to be put into guest memory. The globals
 * begin as link-section records and grow through data_registry_add; data_registry hands out a
 * sorted and checked copy, so the stored list keeps its own order. Start values form a separate
 * list that data_init_write goes through in the order they were added, and resetting the registry
 * does not touch it.
 */
#include "runtime/core/data_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"

KESTRIN_LINK_SECTION(DataSymbol, kestrin_data_symbols);

namespace {

// The declarations' records start the registry, one of each.
std::vector<DataSymbol>& registry() {
  // Built on first use, so code that runs before main can register without depending on the order
  // in which files are initialised.
  static std::vector<DataSymbol> r =
      link_records_unique(link_records(__start_kestrin_data_symbols, __stop_kestrin_data_symbols),
                          [](const DataSymbol& a, const DataSymbol& b) {
                            // Compares all four fields, so only records that agree in every one
                            // count as equal.
                            if (a.addr != b.addr) return a.addr < b.addr;
                            if (a.size != b.size) return a.size < b.size;
                            if (a.alias != b.alias) return b.alias;
                            return std::strcmp(a.name, b.name) < 0;
                          });
  return r;
}

// Marks a baseline not yet taken; no vector can reach this size.
constexpr size_t kNoBaseline = ~size_t{0};
size_t s_baseline = kNoBaseline;

}  // namespace

void data_registry_add(u32 addr, const char* name, u32 size, bool alias) {
  registry().push_back({addr, name, size, alias});
}

std::vector<DataSymbol> data_registry() {
  std::vector<DataSymbol> v = registry();
  std::stable_sort(v.begin(), v.end(), [](const DataSymbol& a, const DataSymbol& b) {
    if (a.addr != b.addr) return a.addr < b.addr;
    if (a.alias != b.alias) return b.alias;  // the symbol table answers the first name at an address
    return std::strcmp(a.name, b.name) < 0;
  });
  // One declaration per name: a second one at the same place (the same header seen twice) is
  // dropped; one that disagrees is a fault.
  std::vector<DataSymbol> by_name = v;
  std::stable_sort(by_name.begin(), by_name.end(),
                   [](const DataSymbol& a, const DataSymbol& b) { return std::strcmp(a.name, b.name) < 0; });
  // Sorted by name, equal names are neighbours, so comparing each entry with the one before it
  // finds any disagreement.
  for (size_t i = 1; i < by_name.size(); ++i) {
    const DataSymbol &a = by_name[i - 1], &b = by_name[i];
    if (std::strcmp(a.name, b.name) == 0 && (a.addr != b.addr || a.size != b.size)) {
      std::fprintf(stderr, "[kestrin] data global %s declared twice: %08x (%u bytes) and %08x (%u bytes)\n", a.name,
                   a.addr, a.size, b.addr, b.size);
      std::fflush(stderr);
      std::abort();
    }
  }
  v.erase(std::unique(v.begin(), v.end(),
                      [](const DataSymbol& a, const DataSymbol& b) {
                        // The alias flag is not compared: of two neighbours that differ only in
                        // it, the first stays, which the sort made the global's own name.
                        return a.addr == b.addr && a.size == b.size && std::strcmp(a.name, b.name) == 0;
                      }),
          v.end());
  return v;
}

void data_registry_reset() {
  // The first call only notes the current size, so everything registered by then stays for good;
  // later calls drop what was added since.
  if (s_baseline == kNoBaseline) s_baseline = registry().size();
  registry().resize(s_baseline);
}

namespace {
// Holds the caller's pointer, not a copy; the bytes are read again at every data_init_write.
struct StartValue {
  u32 addr;
  const void* bytes;
  u32 size;
};
std::vector<StartValue>& start_values() {
  static std::vector<StartValue> v;
  return v;
}
}  // namespace

void data_init_add(u32 addr, const void* bytes, u32 size) { start_values().push_back({addr, bytes, size}); }

void data_init_write(u8* ram) {
  for (const StartValue& v : start_values()) guest_write(ram, v.addr, v.bytes, v.size);
}
