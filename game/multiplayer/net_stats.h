// The multiplayer statistics functions that the configuration code calls (declarations;
// written with the multiplayer code).
#pragma once
#include "game/engine/config/config.h"

// Clears the four mission counters +304, +308, +312 and +316 of the configuration block.
GAME_FN(0x089a1b88, NetStats_ClearSavedTotals, void, ConfigP c);
