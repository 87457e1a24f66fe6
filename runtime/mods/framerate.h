// The native 60 FPS mode.
#pragma once
#include "runtime/core/types.h"

// Start-up: the 60 FPS mode's hooks when KESTRIN_FPS is "60", else the game's own 30 FPS.
// The result is not examined.
int framerate_init(u8* ram);

// True while the 60 FPS mode is enabled and no movie is playing; the display then lets the
// game's flip routine return without waiting for the vblank.
bool framerate_is_60();
