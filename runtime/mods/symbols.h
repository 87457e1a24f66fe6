// The symbol table of the game image: every named game function of the function registry,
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
  const char* call_kind;  // "direct", "indirect" or "mixed"; "" for data
  u64 flag;               // 1 for a recompiled game function, else 0
};

// In table order: game functions by address, then the import stubs, then the data globals.
// Empty until vlm_syms_build runs.
extern const VlmSym* g_vlm_syms;
extern u32 g_vlm_sym_count;

// Builds the table from the function table (which must be built), the import stubs and the
// data registry (runtime/core/data_table.h); vlm_api_init calls it once. A string of the
// image is measured in guest memory then.
void vlm_syms_build();

