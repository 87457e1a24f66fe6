// The aircraft records panels of the records screens (screens 30 and 32: the hangar in its
// records mode). Declared for the hangar's list pages; written with the records panels.
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/layer/game.h"
#include "game/layer/provisional/hangar.h"

// The records panel row of aircraft k on screen 30 or 32 (nothing on any other screen).
GAME_FN(provisional::Records_AircraftRowValue, Records_AircraftRowValue, u32, ObjectP parent, s32 k);
