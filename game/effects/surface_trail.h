// The surface trail: a flat textured band at a fixed world height behind its owner, from up to
// four history points and a leading edge at the owner, widening and fading with the distance
// the owner has covered since each point was laid.
#pragma once
#include "game/effects/effects.h"
#include "game/engine/objects/object_manager.h"

GAME_FN(0x0894c67c, Fx_SurfaceTrailHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_SurfaceTrailHandler);  // the class table's handler
// The unit vector across the segment from the (x, z) pair a to b, in the x-z plane; (0, 0) when
// the two are equal.
GAME_FN(0x0894d8d4, Fx_TrailSideVector, void, Ptr<f32> out, Ptr<const f32> a, Ptr<const f32> b);

// A row of the trail type table.
struct GUEST_RECORD FxSurfaceTrailType {
  f32 outer_forward;  // +0  0.0: no trail type
  f32 inner_forward;  // +4  also of every new history point
  f32 width;          // +8
  f32 lateral;        // +12 of the whole band
};
GUEST_LAYOUT(FxSurfaceTrailType, 16, (outer_forward, 0), (inner_forward, 4), (width, 8), (lateral, 12));
GUEST_VAR(0x08a586c8, FxSurfaceTrailType[256], k_FxSurfaceTrailTypes);

// The class work area (object +224).
struct GUEST_RECORD FxSurfaceTrailWork {
  f32 points[5][2];  // +0  history (x, z), point 0 the newest; entry 4 only receives the shifted-out one
  u16 ages[5];       // +40 distance the owner travelled since each point was laid
  u8 count;          // +50 valid history points, 0..4
  u8 type;           // +51
  f32 phase;         // +52 texture scroll
  f32 intensity;     // +56
  f32 prev_x;        // +60 the owner at the previous update
  f32 prev_z;        // +64
  u32 owner;         // +68 handle
  u8 spawn_counter;  // +72
  u8 _73[3];
};
GUEST_LAYOUT(FxSurfaceTrailWork, 76, (points, 0), (ages, 40), (count, 50), (type, 51), (phase, 52), (intensity, 56),
             (prev_x, 60), (prev_z, 64), (owner, 68), (spawn_counter, 72));

// A band vertex (GE vertex type 0x19F): float texture coordinates, 8888 colour, float position.
struct GUEST_RECORD FxBandVertex {
  f32 u, v;
  u32 colour;
  f32 x, y, z;
};
GUEST_LAYOUT(FxBandVertex, 24, (u, 0), (v, 4), (colour, 8), (x, 12), (y, 16), (z, 20));
inline constexpr u32 kBandVertexType = 0x19F;

GUEST_VAR(0x08aa3930, s16, g_FxSurfaceTrailTexId);  // 0 until the first trail looks it up

IMAGE_STRING(0x08a47af8, k_FxSurfaceTrailTexName);
IMAGE_CONST(0x08a47b04, f32, k_FxSurfaceReset);      // jump distance; near and range of the fade
IMAGE_CONST(0x08a47b0c, f32, k_FxSurfaceTiltLimit);  // of the owner's first rotation angle
IMAGE_CONST(0x08a47b10, f32, k_FxSurfaceRise);       // per tick while the owner moves
IMAGE_CONST(0x08a47b14, f32, k_FxSurfaceUnit);
IMAGE_CONST(0x08a47b18, f32, k_FxSurfaceStillFall);  // per tick while it stands still
IMAGE_CONST(0x08a47b1c, f32, k_FxSurfaceTiltFall);   // per tick while it is tilted
IMAGE_CONST(0x08a47b20, f32, k_FxSurfaceScroll);     // per tick
IMAGE_CONST(0x08a47b24, f32, k_FxSurfaceWidth);      // base width = row width x this
IMAGE_CONST(0x08a47b28, f32, k_FxSurfaceHalf);       // half-width factor; v step between edges
IMAGE_CONST(0x08a47b2c, f32, k_FxSurfaceHeight);     // world height of the band
IMAGE_CONST(0x08a47b30, f32, k_FxSurfaceAgeDivisor);
IMAGE_CONST(0x08a47b34, f32, k_FxSurfaceWidening);  // at full age
