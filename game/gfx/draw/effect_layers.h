// The layers of effect objects: each layer of an effect entry is a small particle emitter, a
// number of textured quads spread over time, placed by key tables, scaled, turned, faded and
// stepped through the frames of a texture strip. The message router draws an effect object's
// layers between Draw_ModelBegin and Draw_ModelEnd inside the object's sub-list, applying each
// layer's material, texture and preset list before Draw_ModelPart.
#pragma once
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/gelist/ge_list.h"

// A layer record as the drawer reads it (128 bytes; the effect library's layer table holds
// them at +16 + 128·i).
struct GUEST_RECORD EffectLayerRecord {
  f32 offset[3];       // +0   emitter offset, times the scale
  f32 spreadSpeed;     // +12  multiplies the key-A direction
  f32 keyFactors[3];   // +16  per-axis factors of the key-B offset
  f32 drop;            // +28  multiplies the squared life term added to y
  f32 colour[3];       // +32  r, g, b, 0..1
  f32 timeSpan;        // +44  over which the instances are spread
  f32 startShape[3];   // +48  size x, size y, roll (radians)
  f32 startIntensity;  // +60
  f32 endShape[3];     // +64
  f32 endIntensity;    // +76
  f32 startTime;       // +80
  f32 endTime;         // +84
  f32 pitch;           // +88  in the layer angle unit
  f32 yaw;             // +92
  f32 fadeInRate;      // +96  0: k_LayerDefaultFadeIn
  f32 frames;          // +100 frames of the texture strip, along u
  f32 frameRate;       // +104
  s32 instances;       // +108
  u8 _112[4];
  s16 texture;  // +116 used by the router
  u8 firstKey;  // +118
  u8 keyTable;  // +119
  u8 material;  // +120 used by the router; 2 also selects the alpha fade
  u8 flags;     // +121 kLayer* bits
  u8 _122[6];
};
GUEST_LAYOUT(EffectLayerRecord, 128, (offset, 0), (spreadSpeed, 12), (keyFactors, 16), (drop, 28), (colour, 32),
             (timeSpan, 44), (startShape, 48), (startIntensity, 60), (endShape, 64), (endIntensity, 76),
             (startTime, 80), (endTime, 84), (pitch, 88), (yaw, 92), (fadeInRate, 96), (frames, 100), (frameRate, 104),
             (instances, 108), (texture, 116), (firstKey, 118), (keyTable, 119), (material, 120), (flags, 121));
using EffectLayerRecordP = Ptr<EffectLayerRecord>;

inline constexpr u8 kLayerOwnOrientation = 0x10;  // the layer's own orientation, culling off
inline constexpr u8 kLayerAltKeys = 0x20;         // the alternative key-A table
inline constexpr u8 kLayerMaterialAlphaFade = 2;  // fades by the material alpha only
inline constexpr u32 kLayerKeys = 64;
inline constexpr u32 kLayerKeyTables = 25;  // the key-A tables up to the alternative one

// ---- image data ---------------------------------------------------------------------------
GUEST_VAR(0x08a5db40, Vec4[kLayerKeyTables * kLayerKeys], g_LayerKeyTablesA);
GUEST_VAR(0x08a63f40, Vec4[kLayerKeys], g_LayerKeyTableAlt);
GUEST_VAR(0x08a64340, Vec4[kLayerKeys], g_LayerKeyTableB);
GUEST_VAR(0x08a64740, u8[80], g_LayerQuad);  // four vertices of type 0x183, a triangle fan
IMAGE_CONST(0x08a4c44c, f32, k_LayerOne);
IMAGE_CONST(0x08a4c450, f32, k_LayerDefaultFadeIn);
IMAGE_CONST(0x08a4c454, f32, k_LayerAngleUnit);  // layer angles to radians
IMAGE_CONST(0x08a4c458, f32, k_LayerFullChannel);
IMAGE_CONST(0x08a4c45c, f32, k_LayerUnsignedBound);
IMAGE_CONST(0x08a4c460, f32, k_LayerUScaleDefault);

GAME_FN(0x089ee680, Draw_ModelBegin, void, GfxStateP gfx);
// Draws every instance of the layer at `layer`; `ignored` is the object's sort depth.
GAME_FN(0x089ed5c0, Draw_ModelPart, void, GfxStateP gfx, Ptr<const Mtx> world, u32 layer, f32 time, f32 scale, f32 fade,
        f32 ignored);
GAME_FN(0x089ee6f4, Draw_ModelEnd, void, GfxStateP gfx);
