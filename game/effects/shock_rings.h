// The shock rings: a delayed effect that shakes the view 25 updates after its creation and, from
// the 30th update, sends up to five textured cone-shaped rings outwards, each one phase step
// behind the one before; it ends itself when its phase passes the unit value.
#pragma once
#include "game/engine/objects/object_manager.h"

// The work area (object +224).
struct GUEST_RECORD FxRingsWork {
  u8 _0[64];
  f32 phase;    // +64 from the start value past the unit value
  f32 level;    // +68 the shake level, 0 until the 25th update
  u32 counter;  // +72 updates so far
};
GUEST_LAYOUT(FxRingsWork, 76, (phase, 64), (level, 68), (counter, 72));
using FxRingsWorkP = Ptr<FxRingsWork>;

// A vertex of the ring strip (GE vertex type 0x181: 8-bit texture coordinates, float position).
struct GUEST_RECORD FxRingVertex {
  u8 u;
  u8 v;
  u8 _2[2];
  f32 x;
  f32 y;
  f32 z;
};
GUEST_LAYOUT(FxRingVertex, 16, (u, 0), (v, 1), (_2, 2), (x, 4), (y, 8), (z, 12));
using FxRingVertexP = Ptr<FxRingVertex>;

inline constexpr s32 kRingsDrawn = 5;
inline constexpr s32 kRingStripPairs = 30;  // the strip's n: n + 2 vertices

GAME_FN(0x0895979c, Fx_ShockRingsHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_ShockRingsHandler);  // the class table's handler
// Writes the n + 2 vertices of a ring strip (n even): pairs of an inner raised vertex and an
// outer one on the floor, around an arc.
GAME_FN(0x0895a250, Fx_BuildShockRing, void, FxRingVertexP strip, s32 n);
// For (1, 0xffff) runs the offset table's (empty) constructors; nothing otherwise.
GAME_FN(0x0895a550, Fx_ShockRingsStaticInit, void, s32 initialise, s32 priority);
// The unit's static constructor, called by the C start-up.
GAME_FN(0x0895abd4, Fx_ShockRingsStaticInitEntry, void);
GAME_REACHED_BY_ADDRESS(Fx_ShockRingsStaticInitEntry);

// The shared data, built by the first object: the ring texture and strip. The offset table is
// drawn afresh by every new object and used by all.
GUEST_VAR(0x08aa46f0, u32, g_ShockRingsReady);
GUEST_VAR(0x08aa46f4, s16, g_ShockRingsTexId);
GUEST_VAR(0x08aa46f8, FxRingVertex[kRingStripPairs + 2], g_ShockRingStrip);
GUEST_VAR(0x08aa4900, Vec4[kRingsDrawn], g_ShockRingOffsets);

IMAGE_STRING(0x08a4806c, k_RingsTexName);
IMAGE_CONST(0x08a48078, f32, k_RingsOffsetLow);  // range of the offsets' x and z
IMAGE_CONST(0x08a4807c, f32, k_RingsOffsetHigh);
IMAGE_CONST(0x08a48080, f32, k_RingsPhaseStart);    // and the shake factor's lower bound
IMAGE_CONST(0x08a48084, f32, k_RingsUnit);          // shake level, factor bound, phase limit, alpha
IMAGE_CONST(0x08a48088, f32, k_RingsShakeDecay);    // per tick
IMAGE_CONST(0x08a4808c, f32, k_RingsRiseRate);      // phase approach below 0 (towards the unit)
IMAGE_CONST(0x08a48090, f32, k_RingsTarget);        // phase target from 0 on
IMAGE_CONST(0x08a48094, f32, k_RingsApproachRate);  // phase approach from 0 on
IMAGE_CONST(0x08a48098, f32, k_RingsShakeScale);
IMAGE_CONST(0x08a4809c, f32, k_RingsSineRate);   // brightness: sine argument per unit of phase
IMAGE_CONST(0x08a480a0, f32, k_RingsPhaseStep);  // ring to ring; red and green per brightness
IMAGE_CONST(0x08a480a4, f32, k_RingsBlue);       // blue per brightness
IMAGE_CONST(0x08a480a8, f32, k_RingsScaleX);     // x scale = phase × this + k_RingsScaleBase
IMAGE_CONST(0x08a480ac, f32, k_RingsScaleBase);  // and z scale's base
IMAGE_CONST(0x08a480b0, f32, k_RingsScaleZ);     // z scale = phase × this + k_RingsScaleX
IMAGE_CONST(0x08a480b4, f32, k_RingsScaleY);     // y scale = phase × this + k_RingsScaleBase
IMAGE_CONST(0x08a480b8, f32, k_RingsDrop);       // drop = phase × this + k_RingsScaleBase
IMAGE_CONST(0x08a480bc, f32, k_RingsScroll);     // u offset = (phase × this − next) × direction
IMAGE_CONST(0x08a480c0, f32, k_RingsScrollOffset);
IMAGE_CONST(0x08a480c4, f32, k_RingsSpan);        // the strip's angular span; its inner height
IMAGE_CONST(0x08a480c8, f32, k_RingsAngleScale);  // angle = (i ÷ n) × this − next
IMAGE_CONST(0x08a480cc, f32, k_RingsAngleOffset);
IMAGE_CONST(0x08a480d0, f32, k_RingsUPerArc);
IMAGE_CONST(0x08a480d8, f32, k_RingsOuterRadius);  // the inner edge's radius is 1
IMAGE_CONST(0x08a480dc, f32, k_RingsCentreZ);
