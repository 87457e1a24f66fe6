// Start-up calls of the mod layer's parts that have no header of their own yet; each moves to
// its part's header when that part is written. The program calls table_init before the 60 FPS
// mode's framerate_init (framerate.h) and the others after it, in this order, then timectl_init
// (timectl.h). No result is examined: a part that cannot start leaves the game running without
// it.
#pragma once
#include "runtime/core/types.h"

// The hook that finds the live flight-model row of the parameter-table editor (called before
// framerate_init).
int table_init();
// The modern controller layout's yaw-axis hook.
void qol_input_install(u8* ram);
// The hooks of controller rumble.
void rumble_install(u8* ram);
