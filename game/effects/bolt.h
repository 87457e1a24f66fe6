// The bolt: a short-lived jagged double ribbon between two points attached to two objects,
// flickering and fading over its life, with a rotating glow at each end; and the effects'
// small random generator.
#pragma once
#include "game/engine/objects/object_manager.h"

inline constexpr s32 kBoltClass = 84;
inline constexpr s32 kBoltBlockVertices = 18;

// One ribbon vertex: 8-bit texture coordinates, float position (GE vertex type 0x181).
struct GUEST_RECORD BoltVertex {
  u8 u;  // +0: 0 on one edge, 127 on the other
  u8 v;  // +1
  u8 _2[2];
  f32 x;  // +4
  f32 y;  // +8
  f32 z;  // +12
};
GUEST_LAYOUT(BoltVertex, 16, (u, 0), (v, 1), (x, 4), (y, 8), (z, 12));
using BoltVertexP = Ptr<BoltVertex>;

GAME_FN(0x08952104, Fx_BoltHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_BoltHandler);  // the class table's handler
// Fills both blocks with n + 2 vertices (n even): ribbon 0 spread in x, ribbon 1 in y.
GAME_FN(0x08952e8c, Fx_BuildBoltRibbons, void, BoltVertexP ribbon0, BoltVertexP ribbon1, s32 n);
// Steps the state (state × 37 + 11, 31 bits) and returns the old state shifted right by 2.
GAME_FN(0x08953938, Fx_RandomStepInt, s32, Ptr<u32> state);

// The class work area (object +224).
struct GUEST_RECORD BoltWork {
  Vec4 a;       // +0  end A in world space
  Vec4 b;       // +16 end B in world space
  u32 owner;    // +32 handle: its frame carries B
  u32 second;   // +36 handle: its frame carries A
  f32 width;    // +40
  f32 height;   // +44 before the age factor
  f32 age;      // +48 the bolt dies past the unit value
  f32 fade_in;  // +52
  f32 length;   // +56 fixed at the first update
  u32 random;   // +60 state of the glow rotations
  u8 variant;   // +64
  u8 fixed;     // +65 1 once direction and length are fixed
  u8 counter;   // +66 odd values flicker
  u8 _67[29];
};
GUEST_LAYOUT(BoltWork, 96, (a, 0), (b, 16), (owner, 32), (second, 36), (width, 40), (height, 44), (age, 48),
             (fade_in, 52), (length, 56), (random, 60), (variant, 64), (fixed, 65), (counter, 66));

GUEST_VAR(0x08aa399c, u32, g_FxBoltReady);  // 1 once the textures and ribbons are built
GUEST_VAR(0x08aa39a0, s16, g_FxBoltRibbonTexId);
GUEST_VAR(0x08aa39a2, s16, g_FxBoltGlowTexId);
// Block 2 × variant + ribbon.
GUEST_VAR(0x08aa39a4, BoltVertex[4 * kBoltBlockVertices], g_FxBoltRibbons);

// Image data.
IMAGE_STRING(0x08a47ddc, k_BoltRibbonTexName);
IMAGE_STRING(0x08a47de8, k_BoltGlowTexName);
GUEST_VAR(0x08a58848, u32[2], k_BoltRibbonCounts);  // vertices of a ribbon, by variant
IMAGE_CONST(0x08a47df4, f32, k_BoltAgeMax);         // upper bound of the initial age
IMAGE_CONST(0x08a47df8, f32, k_BoltSize);           // width and height base
IMAGE_CONST(0x08a47dfc, f32, k_BoltRollLow);
IMAGE_CONST(0x08a47e00, f32, k_BoltRollHigh);
IMAGE_CONST(0x08a47e04, f32, k_BoltFadeIn);  // fade-in per tick; the flicker factor
IMAGE_CONST(0x08a47e08, f32, k_BoltUnit);    // age limit, fade-in and colour ceiling
IMAGE_CONST(0x08a47e0c, f32, k_BoltAgeing);  // per tick
IMAGE_CONST(0x08a47e10, f32, k_BoltRed);
IMAGE_CONST(0x08a47e14, f32, k_BoltGreen);
IMAGE_CONST(0x08a47e18, f32, k_BoltBlue);
IMAGE_CONST(0x08a47e1c, f32, k_BoltGlowRect0);
IMAGE_CONST(0x08a47e20, f32, k_BoltGlowRect1);
IMAGE_CONST(0x08a47e24, f32, k_BoltGlowRect3);
IMAGE_CONST(0x08a47e28, f32, k_BoltGlowSize);
IMAGE_CONST(0x08a47e2c, f32, k_BoltSpinFactor);
IMAGE_CONST(0x08a47e30, f32, k_BoltSpinOffset);
IMAGE_CONST(0x08a47e34, f32, k_BoltSpinScale);
IMAGE_CONST(0x08a47e38, f32, k_BoltFarEdge);  // far edge; ribbon length in z; y jitter's top
IMAGE_CONST(0x08a47e3c, f32, k_BoltJitterX);
IMAGE_CONST(0x08a47e40, f32, k_BoltNearEdge);  // near edge; y jitter's bottom
IMAGE_CONST(0x08a47e44, f32, k_BoltVScale);
IMAGE_CONST(0x08a47e4c, f32, k_FxRandomDivisor);
IMAGE_CONST(0x08a47e50, f32, k_FxRandomOffset);
