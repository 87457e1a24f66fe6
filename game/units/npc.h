// Small routines of the NPC aircraft's file that the player's and the other units' code call.
#pragma once
#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"

// Puts the NPC aircraft `unit` (the player's lock-on target or rendezvous partner) into the held
// speed mode with that speed; any other unit is left alone.
GAME_FN(0x088e29f4, Npc_HoldSpeed, void, ObjectP unit, f32 speed);
GAME_ALIAS(Npc_HoldSpeed, Npc_OnSlotLost);  // the player code's name

// The signed byte +335 of the configuration block: not 0 once the mission has been ended.
GAME_FN(0x088e0b34, Config_GetByte335, s8, ConfigP c);
// v x (K / d) over all four components, in place; returns v.
GAME_FN(0x088e0a98, Vec4_MulByRatio, Vec4P, Vec4P v, f32 d);
