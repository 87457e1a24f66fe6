// The resource registry: look-ups by resource id and by name (declarations; the registry's
// functions are written with the archive code).
#pragma once
#include "game/layer/game.h"

// The entry's data word: the address of the resource's bytes, or its graphics slot.
GAME_FN(0x089c6f04, Res_GetById, u32, s32 id);
GAME_FN(0x089c6f64, Res_GetByName, u32, Ptr<const char> name);
