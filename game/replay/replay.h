// The replay recorder's calls of the flight code (declarations; written with the replay
// code).
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"

// Plays sound id (plus variant when variant is not negative) at pos with the given velocity
// and rotation (or 0), and records it while a replay is being recorded; the handle (0..254) of
// a looping sound, -1 for others.
GAME_FN(0x0884fcb4, Replay_PlaySound, s32, u32 id, Vec4P pos, Vec4P vel, Vec4P rot, s8 variant, f32 a, f32 b);
// Appends an event of the object to the frame's event buffer while a replay is recorded.
GAME_FN(0x0884f888, Replay_RecordEvent, void, ObjectP o, u32 kind, u32 a, u32 b);
// Moves a looping sound (handle from Replay_PlaySound) and records the move.
GAME_FN(0x0885005c, Replay_UpdateSound, void, s32 handle, Vec4P pos, u32 a, u32 b, u32 c, u32 d, f32 param);
// Stops a looping sound (handles 0..254; others are ignored) and records the stop.
GAME_FN(0x0885028c, Replay_StopSound, void, s32 handle);

// The replay calls of the unit code.
// 1 while a replay is being recorded.
GAME_FN(0x0884e2a0, Replay_IsRecording, s32);
// The object's replay id (0..223), registering it on first use with its replay kind; -1 when
// the table is full.
GAME_FN(0x0884eff0, Replay_GetObjectId, s32, ObjectP o);
