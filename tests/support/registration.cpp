/*
 * Compares the function table and the symbol table with lists of expected addresses and names.
 * Each check calls vlm_syms_build first, then finds entries by name through a linear scan.
 * Mismatches are non-fatal, so one run reports every bad entry.
 */
#include "tests/support/registration.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/recomp.h"

const VlmSym* find_symbol(const char* name) {
  // A zero count means not built yet; a filled table is searched without rebuilding.
  if (g_vlm_sym_count == 0) vlm_syms_build();
  for (u32 i = 0; i < g_vlm_sym_count; ++i)
    if (std::strcmp(g_vlm_syms[i].name, name) == 0) return &g_vlm_syms[i];
  return nullptr;
}

void expect_functions_at(std::span<const FunctionAt> functions) {
  vlm_syms_build();
  for (const FunctionAt& f : functions) {
    SCOPED_TRACE(f.name);
    EXPECT_NE(func_index(f.addr), -1) << std::hex << f.addr;
    const char* own = func_name(f.addr);
    EXPECT_STREQ(own ? own : "(none)", f.name) << std::hex << f.addr;
    const VlmSym* found = find_symbol(f.name);
    if (!found) {
      ADD_FAILURE() << "not in the symbol table";
      continue;
    }
    EXPECT_EQ(found->address, f.addr);
    EXPECT_EQ(found->kind, kVlmSymFunc);
  }
}

void expect_data_at(std::span<const DataAt> data) {
  vlm_syms_build();
  for (const DataAt& d : data) {
    SCOPED_TRACE(d.name);
    const VlmSym* found = find_symbol(d.name);
    if (!found) {
      ADD_FAILURE() << "not in the symbol table";
      continue;
    }
    EXPECT_EQ(found->address, d.addr);
    EXPECT_EQ(found->kind, kVlmSymData);
    if (d.size) { EXPECT_EQ(found->size, d.size); }
  }
}

void expect_second_names(std::span<const FunctionAt> names) {
  vlm_syms_build();
  for (const FunctionAt& n : names) {
    SCOPED_TRACE(n.name);
    const VlmSym* found = find_symbol(n.name);
    if (!found) {
      ADD_FAILURE() << "not in the symbol table";
      continue;
    }
    EXPECT_EQ(found->address, n.addr);
    // The function table decides the expected kind: an address with no index there (-1) must be
    // data.
    EXPECT_EQ(found->kind, func_index(n.addr) != -1 ? kVlmSymFunc : kVlmSymData);
    if (found->kind == kVlmSymFunc) {
      const char* own = func_name(n.addr);
      // Equal strings (strcmp 0) would mean the second name had displaced the first; null, that
      // the address has none.
      EXPECT_TRUE(own && std::strcmp(own, n.name) != 0) << "the address answers its second name";
    }
  }
}
