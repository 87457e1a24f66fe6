// The data globals of the game: guest address, name and size of every variable, table,
// constant and string that game code declares. Each is declared once, beside the code that
// uses it, and registers itself here; the mod symbol table lists them.
#pragma once
#include <vector>

#include "runtime/core/link_records.h"
#include "runtime/core/types.h"

struct DataSymbol {
  u32 addr;
  const char* name;
  u32 size;            // bytes; 0 for a zero-terminated string of the image, measured where it is listed
  bool alias = false;  // a second name of the global at addr, listed after its own
};

// Adds a global. Game code's declarations leave theirs as records in the section
// kestrin_data_symbols (runtime/core/link_records.h); tests add theirs here.
void data_registry_add(u32 addr, const char* name, u32 size, bool alias = false);
// Every registered global ordered by address, then its own names before second names, then by
// name. A name registered twice at
// different addresses or sizes is a fault: the call reports both and aborts.
std::vector<DataSymbol> data_registry();
// Takes the registry back to what was registered before main (tests add theirs on top).
void data_registry_reset();

// Start values of data with no place in the game's image (provisional addresses): names,
// tables and flags the image would hold. The program writes them into guest memory once the
// image is loaded, before the game's entry runs; a test machine writes them at every reset.
// The bytes are the caller's and must live as long as the program (a constant of the game's
// code).
void data_init_add(u32 addr, const void* bytes, u32 size);
// Writes every start value into ram.
void data_init_write(u8* ram);

struct DataInitRegistrar {
  DataInitRegistrar(u32 addr, const void* bytes, u32 size) { data_init_add(addr, bytes, size); }
};
