// Terrain queries of the world subsystem (declarations; written with the terrain code).
#pragma once
#include "game/collision/collision.h"

// Mode 0: tests the probe's segment against the terrain and records the grid cells it crosses
// into the probe's cell list.
GAME_FN(0x08885c0c, Terrain_RayCast, void, CollProbeP q, u32 mode);
// The terrain height under the position's x and z.
GAME_FN(0x08886934, Terrain_GetHeight, f32, Ptr<const Vec4> pos);
