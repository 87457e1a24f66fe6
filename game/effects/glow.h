// The glow billboard: a small light that always faces the camera, drawn as two textured quads
// in two pulsing colours, sized by its distance from the camera and faded out between the
// world's fade distances. It comes in four variants, which the effect kinds create
// (effect_kinds.h); its creation record is FxGlowCreate there.
#pragma once
#include "game/effects/afterburner.h"
#include "game/effects/effect_kinds.h"
#include "game/engine/objects/object_manager.h"

GAME_FN(0x0893e998, Fx_GlowHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_GlowHandler);  // the class table's handler

inline constexpr s32 kGlowVariants = 4;
inline constexpr s32 kGlowPulseSteps = 256;
inline constexpr u32 kGlowLitFlag = 0x80000000u;      // set in the object's frame flags by every update
inline constexpr u32 kGlowOwnerDarkFlag = 0x200000u;  // in the owner's frame flags: variant 3 drawn dark

// The class work area (object +224).
struct GUEST_RECORD FxGlowWork {
  u8 _0[16];
  s32 variant;  // +16 0..3
  u8 _20[8];
  f32 size;  // +28 the quads' scale
  u8 _32[4];
  f32 drawn_size;  // +36 this frame's size after the distance growth
  u32 colour_a;    // +40 GE colour words: R in the low byte up to A
  u32 colour_b;    // +44
  f32 phase;       // +48 0 ≤ phase < the pulse period
  u16 tex_id;      // +52
  u8 _54[2];
};
GUEST_LAYOUT(FxGlowWork, 56, (variant, 16), (size, 28), (drawn_size, 36), (colour_a, 40), (colour_b, 44), (phase, 48),
             (tex_id, 52));
using FxGlowWorkP = Ptr<FxGlowWork>;

// A variant's two base colours.
struct GUEST_RECORD FxGlowColours {
  u32 a;  // +0
  u32 b;  // +4
};
GUEST_LAYOUT(FxGlowColours, 8, (a, 0), (b, 4));

// Shared by every glow; reset at each late update.
GUEST_VAR(0x08aa00dc, s32, g_GlowDitherIndex);  // the next dither preset, 0..15
GUEST_VAR(0x08aa00e0, f32, g_GlowFadeScale);    // unit ÷ (fade end − fade start), once a frame
GUEST_VAR(0x08aa00e4, s32, g_GlowFrameReady);   // 1 once the fade scale is computed this frame

IMAGE_STRING(0x08a475ec, k_GlowTexName);
IMAGE_CONST(0x08a475f8, f32, k_GlowPulsePeriod);  // in phase units, at most 256
IMAGE_CONST(0x08a475fc, f32, k_GlowUnit);         // fade numerator and start, size offset, matrix w
IMAGE_CONST(0x08a47600, f32, k_GlowGrowth);       // drawn size per unit of distance
IMAGE_CONST(0x08a47604, f32, k_Glow2p31);         // float-to-unsigned conversion bound
// Quads A (0..3) and B (4..7) as triangle fans in the billboard's frame (GE vertex type 0x182).
GUEST_VAR(0x08a58170, AfterburnerVertex[8], k_GlowVertices);
GUEST_VAR(0x08a581f0, FxGlowColours[kGlowVariants], k_GlowBaseColours);
GUEST_VAR(0x08a58210, u8[kGlowPulseSteps], k_GlowPulse);  // pulse factors, /256
