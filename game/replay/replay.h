// The replay recorder's calls of the flight code (declarations; written with the replay
// code).
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"

// Plays sound id (plus variant when variant is not negative) at pos with the given velocity
// and rotation (or 0), and records it while a replay is being recorded.
GAME_FN(0x0884fcb4, Replay_PlaySound, void, u32 id, Vec4P pos, Vec4P vel, Vec4P rot, s8 variant, f32 a, f32 b);
// Appends an event of the object to the frame's event buffer while a replay is recorded.
GAME_FN(0x0884f888, Replay_RecordEvent, void, ObjectP o, u32 kind, u32 a, u32 b);
