// Stands in for the 60 FPS mode until it is written: the game keeps its own 30 FPS cadence.
#include "runtime/mods/framerate.h"

int framerate_init(u8*) { return 0; }
bool framerate_is_60() { return false; }
