// Stands in for the mod loader, scripts, parameter tables, 60 FPS mode, controller layout,
// rumble and time control until they are written: each start-up call does nothing, so the
// game runs unmodified at 30 FPS.
#include "runtime/mods/mod_startup.h"

int mod_init(u8*) { return 0; }
int script_init() { return 0; }
int table_init() { return 0; }
int framerate_init(u8*) { return 0; }
void qol_input_install(u8*) {}
void rumble_install(u8*) {}
int timectl_init() { return 0; }
