// The match's state synchronisation as the weapon code calls it (declarations; written with
// the match code).
#pragma once
#include "game/engine/objects/object_manager.h"

// Non-zero while a match is running.
GAME_FN(0x08998788, NetMatch_IsRunning, s32);
// Enters a projectile's shot in the local player's outgoing events: the shot number.
GAME_FN(0x0899ea98, NetSync_QueueShot, s32, ObjectP projectile, ObjectP target, s32 kind);
// A guidance event of the shot.
GAME_FN(0x0899ebf0, NetSync_FlagMissileEventA, void, ObjectP projectile, u32 shot, s32 kind);
// A collision event of the shot.
GAME_FN(0x0899ec9c, NetSync_FlagMissileEventB, void, ObjectP projectile, u32 shot, s32 kind);
// A hit of the shot on an object with an entity slot.
GAME_FN(0x0899ed48, NetSync_FlagHitEvent, void, ObjectP projectile, ObjectP hit, u32 shot, s32 kind);
// Non-zero while the end-of-match sequence runs.
GAME_FN(0x08999610, NetMatch_IsEnding, s32);
