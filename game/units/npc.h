// Unit calls of the player's code (declarations; written with the unit behaviours).
#pragma once
#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"

// Hands a partner unit the pace it is to fly (the player's rendezvous).
GAME_FN(0x088e29f4, Npc_OnSlotLost, void, ObjectP unit, f32 pace);

// The signed byte +335 of the configuration block: not 0 once the mission has been ended.
GAME_FN(0x088e0b34, Config_GetByte335, s8, ConfigP c);
// v x (K / d) over all four components, in place; returns v.
GAME_FN(0x088e0a98, Vec4_MulByRatio, Vec4P, Vec4P v, f32 d);
