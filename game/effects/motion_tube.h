// The motion tube: a glowing, texture-scrolled octagonal tube from its owner's position back to
// where the owner was two updates earlier, one static mesh skinned to two bones; released, it
// stops following, shrinks to nothing and ends itself.
#pragma once
#include "game/effects/effects.h"

inline constexpr s32 kTubeFacets = 8;
inline constexpr s32 kTubeStripVertices = 14;

// One tube vertex: two 8-bit weights, 8-bit texture coordinates, a 32-bit colour, float
// position (GE vertex type 0x439d).
struct GUEST_RECORD TubeVertex {
  u8 weight0;  // +0 bone 0
  u8 weight1;  // +1 bone 1
  u8 u;        // +2
  u8 v;        // +3
  u32 colour;  // +4 as Color_PackRgba packs it
  f32 x;       // +8
  f32 y;       // +12
  f32 z;       // +16
};
GUEST_LAYOUT(TubeVertex, 20, (weight0, 0), (weight1, 1), (u, 2), (v, 3), (colour, 4), (x, 8), (y, 12), (z, 16));
using TubeVertexP = Ptr<TubeVertex>;

GAME_FN(0x08953a44, Fx_MotionTubeHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_MotionTubeHandler);  // the class table's handler
// Writes one facet strip of n + 2 vertices (n even) between two angles.
GAME_FN(0x089547dc, Fx_BuildTubeFacet, void, TubeVertexP strip, s32 n, f32 angle0, f32 angle1, f32 u0, f32 u1);

// The class work area (object +224).
struct GUEST_RECORD TubeWork {
  u32 followed;         // +0 handle (the owner at creation)
  f32 pos[3];           // +4  at this update
  f32 prev[3];          // +16 one update earlier
  f32 prev2[3];         // +28 two updates earlier
  f32 u0, v0;           // +40 texture offsets of pass 0
  f32 u1, v1;           // +48 texture offsets of pass 1
  f32 intensity;        // +56 within [0, unit]
  u8 released_updates;  // +60
  u8 released;          // +61 set by Fx_ReleaseTube
  u8 _62[34];
};
GUEST_LAYOUT(TubeWork, 96, (followed, 0), (pos, 4), (prev, 16), (prev2, 28), (u0, 40), (v0, 44), (u1, 48), (v1, 52),
             (intensity, 56), (released_updates, 60), (released, 61));

GUEST_VAR(0x08aa3e24, s16, g_FxTubeTexId);  // 0 until the shared mesh is built
GUEST_VAR(0x08aa3e28, TubeVertex[kTubeFacets * kTubeStripVertices], g_FxTubeMesh);

// Image data.
IMAGE_STRING(0x08a47e64, k_TubeTexName);
IMAGE_CONST(0x08a47e70, f32, k_TubeFacetAngle);  // angle step per facet
IMAGE_CONST(0x08a47e74, f32, k_TubeFirstAngle);
IMAGE_CONST(0x08a47e78, f32, k_TubeFacetU);      // u width of a facet
IMAGE_CONST(0x08a47e7c, f32, k_TubeUnit);        // wrap period, intensity ceiling, texture scale 1
IMAGE_CONST(0x08a47e80, f32, k_TubeAngleScale);  // to radians
IMAGE_CONST(0x08a47e84, f32, k_TubeFullSpeed);   // distance per update of full intensity
IMAGE_CONST(0x08a47e88, f32, k_TubeDecay);       // per tick after release
IMAGE_CONST(0x08a47e8c, f32, k_TubeScrollU0);    // per tick: pass-0 u, v (subtracted)
IMAGE_CONST(0x08a47e90, f32, k_TubeScrollV0);
IMAGE_CONST(0x08a47e94, f32, k_TubeScrollU1);  // pass-1 u (added), v (subtracted)
IMAGE_CONST(0x08a47e98, f32, k_TubeScrollV1);
IMAGE_CONST(0x08a47e9c, f32, k_TubeBone0X);
IMAGE_CONST(0x08a47ea0, f32, k_TubeBone0Y);  // per unit of intensity
IMAGE_CONST(0x08a47ea4, f32, k_TubeZ);       // per unit of intensity, both bones
IMAGE_CONST(0x08a47ea8, f32, k_TubeBone1X);
IMAGE_CONST(0x08a47eac, f32, k_TubeBone1Y);
IMAGE_CONST(0x08a47eb0, f32, k_TubePass1UScale);
IMAGE_CONST(0x08a47eb4, f32, k_TubeLength);  // facet length in z; the weights' unit
IMAGE_CONST(0x08a47eb8, f32, k_TubeByteScale);
IMAGE_CONST(0x08a47ec0, f32, k_TubePeakColour);
IMAGE_CONST(0x08a47ec4, f32, k_TubeRed);  // red per colour unit; the facet's start z (negated)
IMAGE_CONST(0x08a47ec8, f32, k_TubeGreen);
