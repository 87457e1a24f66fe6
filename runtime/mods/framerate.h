// The native 60 FPS mode.
#pragma once

// True while the 60 FPS mode is enabled and no movie is playing; the display then lets the
// game's flip routine return without waiting for the vblank.
bool framerate_is_60();
