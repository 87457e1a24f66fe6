// Stands in for the mod loader until it is written: no mod is ever staged, so a vblank has
// nothing to do for mods.
#include "runtime/mods/mod_loader.h"

int mod_init(u8*) { return 0; }
void mod_tick(GuestContext*, u8*) {}
