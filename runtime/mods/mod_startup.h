// The start-up call of the parameter tables, which has no header of its own yet; it moves to
// that part's header when the part is written. The program calls it before the 60 FPS mode's
// framerate_init (framerate.h). Its result is not examined: the game runs without it.
#pragma once
#include "runtime/core/types.h"

// The hook that finds the live flight-model row of the parameter-table editor.
int table_init();
