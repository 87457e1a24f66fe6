// Unit calls of the player's code (declarations; written with the unit behaviours).
#pragma once
#include "game/engine/objects/object_manager.h"

// Hands a partner unit the pace it is to fly (the player's rendezvous).
GAME_FN(0x088e29f4, Npc_OnSlotLost, void, ObjectP unit, f32 pace);
