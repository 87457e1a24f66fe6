// The afterburner flame: an effect object owned by the player's aircraft that draws, at up to
// four exhaust locators of its model, two flickering glow quads, four travelling rings and a
// flame cone, sized by the afterburner blend and the aircraft's effect scale.
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/layer/provisional/boot.h"

GAME_FN(0x08948534, Fx_AfterburnerHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_AfterburnerHandler);  // the class table's handler
// Builds the colours and the three meshes when called with (1, 0xFFFF); other arguments build
// nothing (the start-up's static initialisation).
GAME_FN(0x0894a740, Fx_AfterburnerStaticInit, void, s32 initialize, s32 priority);
// The file's entry in the start-up's constructor list: Fx_AfterburnerStaticInit(1, 0xFFFF).
GAME_FN(provisional::Fx_AfterburnerStaticInitEntry, Fx_AfterburnerStaticInitEntry, void);

// One mesh vertex: 16-bit texture coordinates, float position (GE vertex type 0x182).
struct GUEST_RECORD AfterburnerVertex {
  u16 u;  // +0
  u16 v;  // +2
  f32 x;  // +4
  f32 y;  // +8
  f32 z;  // +12
};
GUEST_LAYOUT(AfterburnerVertex, 16, (u, 0), (v, 2), (x, 4), (y, 8), (z, 12));
using AfterburnerVertexP = Ptr<AfterburnerVertex>;

// Writes one vertex: the low 16 bits of u and v, then x, y, z.
GAME_FN(0x0894c604, Fx_SetVertexUvPos, void, AfterburnerVertexP vertex, u32 u, u32 v, f32 x, f32 y, f32 z);

inline constexpr s32 kAfterburnerLocators = 4;
inline constexpr s32 kAfterburnerTextures = 6;
inline constexpr s32 kAfterburnerRings = 4;

// The class work area (object +224).
struct GUEST_RECORD AfterburnerWork {
  u32 store;                              // +0  the passive object holding one matrix per locator
  f32 flicker[kAfterburnerLocators];      // +4  within [0, K]
  f32 flicker_dir[kAfterburnerLocators];  // +20
  u8 _36[16];
  f32 blend;                          // +52 the aircraft's afterburner blend
  f32 intensity;                      // +56 within [0, K]
  f32 rise_rate;                      // +60
  f32 scale;                          // +64 the aircraft's effect scale
  s16 model_slot;                     // +68 the slot the locators were found for, -1 none
  u8 locators[kAfterburnerLocators];  // +70
  s8 locator_count;                   // +74
  u8 _75;
  u8 tick;  // +76 in step with g_AfterburnerTick
  u8 _77[19];
};
GUEST_LAYOUT(AfterburnerWork, 96, (store, 0), (flicker, 4), (flicker_dir, 20), (blend, 52), (intensity, 56),
             (rise_rate, 60), (scale, 64), (model_slot, 68), (locators, 70), (locator_count, 74), (tick, 76));

GUEST_VAR(0x08aa35e0, Vec4, g_AfterburnerGlowColor);
GUEST_VAR(0x08aa35f0, Vec4, g_AfterburnerRingColor);
GUEST_VAR(0x08aa3600, Vec4, g_AfterburnerConeColor);
GUEST_VAR(0x08aa3610, u8, g_AfterburnerTexLoaded);
GUEST_VAR(0x08aa3614, s16[kAfterburnerTextures], g_AfterburnerTexIds);
GUEST_VAR(0x08aa3620, AfterburnerVertex[8], g_AfterburnerGlowVerts);   // glow quads a and b
GUEST_VAR(0x08aa36a0, AfterburnerVertex[16], g_AfterburnerRingVerts);  // ring quad k: 4k .. 4k+3
GUEST_VAR(0x08aa37a0, AfterburnerVertex[20], g_AfterburnerConeVerts);  // strips A (0..9), B (10..19)
GUEST_VAR(0x08aa38e0, Vec4[kAfterburnerRings], g_AfterburnerRingColors);
GUEST_VAR(0x08aa3920, u8, g_AfterburnerTick);  // moves once a frame, whatever the number of flames

// Image data.
IMAGE_CONST(0x08a479d0, f32, k_AbRiseRate);        // intensity rise per 60 Hz tick
IMAGE_CONST(0x08a479d4, f32, k_AbBlendThreshold);  // blend above which the intensity rises
IMAGE_CONST(0x08a479d8, f32, k_AbFallRate);        // intensity fall per tick; flicker's downward bias
IMAGE_CONST(0x08a479dc, f32, k_AbFull);            // K: intensity, flicker and ring ceiling; full colour
IMAGE_CONST(0x08a479e0, f32, k_AbFlickerStep);
IMAGE_CONST(0x08a479e4, f32, k_AbFlickerBias);
IMAGE_CONST(0x08a479e8, f32, k_AbFlickerBounceDir);  // the direction after a bounce at K
IMAGE_CONST(0x08a479ec, f32, k_AbRingAdvance);       // ring phase per frame
IMAGE_CONST(0x08a479f0, f32, k_AbLengthA);           // length factor of the glow and cone matrices
IMAGE_CONST(0x08a479f4, f32, k_AbLengthB);           // length factor of the ring matrix
IMAGE_CONST(0x08a479f8, f32, k_AbTexScale);          // texture scale while drawing; cone brightness
GUEST_VAR(0x08a479fc, u32[13], k_AbMessageTable);    // one code address per message 0..12
GUEST_VAR(0x08a47a30, f32[25], k_AbMeshValues);      // colour components and mesh coordinates
GUEST_VAR(0x08a586a0, u32[kAfterburnerLocators], k_AbLocatorNames);
GUEST_VAR(0x08a586b0, u32[kAfterburnerTextures], k_AbTextureNames);
