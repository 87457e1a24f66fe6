// The player aircraft as other subsystems reach it (declarations; written with the player
// aircraft code).
#pragma once
#include "game/engine/objects/object_manager.h"

// The local player's aircraft object, 0 while there is none.
GUEST_VAR(0x08a82ed8, ObjectP, g_PlayerTransform);

// Store the object's subtype (+26, low 16 bits) and model kind (+181).
GAME_FN(0x088679a0, Obj_SetSubtype, void, ObjectP o, u32 subtype);
GAME_FN(0x088679d4, Obj_SetModelKind, void, ObjectP o, u32 kind);
