// The symbol table of the game image: every declared and every registered game function,
// the OS-import stubs and the known data globals, each with its guest address and size.
// The mod API and the overlays look names and addresses up in it.
#pragma once
#include "runtime/core/types.h"

enum : u64 { kVlmSymFunc = 0, kVlmSymData = 1 };

struct VlmSym {
  const char* name;
  u32 address;
  u32 size;               // never 0
  u64 kind;               // kVlmSymFunc (import stubs included) or kVlmSymData
  const char* call_kind;  // how game code reaches a function: "direct" (through its call stub),
                          // "indirect" (through its address) or "mixed"; "" for data
  u64 flag;               // 1 for a game function the function table runs, else 0 (import
                          // stubs, functions declared without a body yet)
};

// In table order: game functions by address (each one's own name before its second names),
// then the import stubs, then the data globals.
// Empty until vlm_syms_build runs.
extern const VlmSym* g_vlm_syms;
extern u32 g_vlm_sym_count;

// Builds the table from the function table (which must be built), the import stubs and the
// data registry (runtime/core/data_table.h); vlm_api_init calls it once. A string of the
// image is measured in guest memory then.
void vlm_syms_build();
