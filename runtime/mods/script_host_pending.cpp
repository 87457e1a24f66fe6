// Stands in for the script host until it is written: no script is loaded, so a vblank has
// nothing to do for scripts.
#include "runtime/mods/script_host.h"

int script_init() { return 0; }
void script_tick(GuestContext*, u8*) {}
