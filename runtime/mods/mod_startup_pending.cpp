// Stands in for the parameter tables, controller layout and rumble until they are written:
// each start-up call does nothing.
#include "runtime/mods/mod_startup.h"

int table_init() { return 0; }
void qol_input_install(u8*) {}
void rumble_install(u8*) {}
