// Stands in for the 60 FPS mode until it is written: the game keeps its own 30 FPS cadence.
#include "runtime/mods/framerate.h"

bool framerate_is_60() { return false; }
