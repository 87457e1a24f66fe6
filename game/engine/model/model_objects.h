// Model objects (declarations; written with the model-object code).
#pragma once
#include "game/engine/objects/object_manager.h"

// A passive object owned by `owner`: list 3, never walked, sent no messages; its 256 bytes
// from +32 are the creator's data block. 0 when the pool is full.
GAME_FN(0x089b7394, Obj_CreatePassive, ObjectP, ObjectP owner);
// Clears the passive object's 256 data bytes and destroys it.
GAME_FN(0x089b73e0, Obj_DestroyPassive, void, ObjectP o);
inline constexpr u32 kPassiveData = 32;  // the data block's offset in a passive object
