// The replay recorder's calls of the flight code (declarations; written with the replay
// code).
#pragma once
#include "game/engine/math/vector.h"

// Plays sound id (plus variant when variant is not negative) at pos with the given velocity
// and rotation (or 0), and records it while a replay is being recorded.
GAME_FN(0x0884fcb4, Replay_PlaySound, void, u32 id, Vec4P pos, Vec4P vel, Vec4P rot, s8 variant, f32 a, f32 b);
