// Flat effects drawn straight into the first 3-D render pass in the world tint: the flat strip
// (two scrolling textured quads in the owner's horizontal plane, bright in the middle and dark
// at the edges) and the surface spot (a growing textured square at a fixed height under its
// owner, fading in and out and with distance).
#pragma once
#include "game/engine/objects/object_manager.h"

GAME_FN(0x0895606c, Fx_FlatStripHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_FlatStripHandler);  // the class table's handler
GAME_FN(0x08958a38, Fx_SurfaceSpotHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_SurfaceSpotHandler);  // the class table's handler

// ---- the flat strip -------------------------------------------------------------------------

// The flat strip's work area (object +224).
struct GUEST_RECORD FxFlatStripWork {
  u32 owner;    // +0 the owner's handle
  f32 phase;    // +4 texture scroll, 0 .. the unit
  u32 texture;  // +8 the strip texture's id
  u8 _12[84];
};
GUEST_LAYOUT(FxFlatStripWork, 96, (owner, 0), (phase, 4), (texture, 8));

IMAGE_STRING(0x08a47f58, k_FxStripTexName);
IMAGE_CONST(0x08a47f64, f32, k_FxStripScroll);      // phase per 60 Hz tick
IMAGE_CONST(0x08a47f68, f32, k_FxStripUnit);        // phase period, colour ceiling, alpha, texture width
IMAGE_CONST(0x08a47f6c, f32, k_FxStripDivisor);     // tint bytes to colour; z of the first corners
IMAGE_CONST(0x08a47f70, f32, k_FxStripOuterX1);     // quad 1's outer edge x
IMAGE_CONST(0x08a47f74, f32, k_FxStripFarZ);        // the second z of quad 1 and of the middle edge
IMAGE_CONST(0x08a47f78, f32, k_FxStripMiddleX);     // the shared middle edge's x
IMAGE_CONST(0x08a47f7c, f32, k_FxStripTexLength1);  // quad 1's texture length
IMAGE_CONST(0x08a47f80, f32, k_FxStripOuterX2);     // quad 2's outer edge x
IMAGE_CONST(0x08a47f84, f32, k_FxStripOuterZ2a);    // quad 2's outer corners' z
IMAGE_CONST(0x08a47f88, f32, k_FxStripOuterZ2b);

// ---- the surface spot -----------------------------------------------------------------------

// The surface spot's work area (object +224).
struct GUEST_RECORD FxSurfaceSpotWork {
  u32 owner;     // +0  the owner's handle
  f32 x_offset;  // +4  from the owner
  f32 z_offset;  // +8
  f32 age;       // +12 0 .. the unit
  f32 size;      // +16 size factor
  u8 _20[76];
};
GUEST_LAYOUT(FxSurfaceSpotWork, 96, (owner, 0), (x_offset, 4), (z_offset, 8), (age, 12), (size, 16));

GUEST_VAR(0x08aa46e8, s16, g_FxSpotTexId);  // 0 until looked up

IMAGE_STRING(0x08a48010, k_FxSpotTexName);
IMAGE_CONST(0x08a4801c, f32, k_FxSpotOffsetLow);  // range of the random x and z offsets
IMAGE_CONST(0x08a48020, f32, k_FxSpotOffsetHigh);
IMAGE_CONST(0x08a48024, f32, k_FxSpotSizeLow);  // range of the random size factor
IMAGE_CONST(0x08a48028, f32, k_FxSpotSizeHigh);
IMAGE_CONST(0x08a4802c, f32, k_FxSpotHeight);        // the spot's y
IMAGE_CONST(0x08a48030, f32, k_FxSpotAgeing);        // per 60 Hz tick
IMAGE_CONST(0x08a48034, f32, k_FxSpotUnit);          // age limit, texture coordinate and corner 1
IMAGE_CONST(0x08a48038, f32, k_FxSpotFadeDistance);  // near distance and range of the distance fade
IMAGE_CONST(0x08a4803c, f32, k_FxSpotGrowth);        // size growth and alpha scale
IMAGE_CONST(0x08a48040, f32, k_FxSpotFadeIn);        // age at which the spot is fully visible
IMAGE_CONST(0x08a48044, f32, k_FxSpotFadeOut);       // age span of the fade-out
IMAGE_CONST(0x08a48048, f32, k_FxSpotDivisor);       // tint bytes to colour
IMAGE_CONST(0x08a4804c, f32, k_FxSpotCorner);        // the other corner coordinate
