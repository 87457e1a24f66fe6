// The in-flight view-space effects: a layer effect (two textured layers in the shape of an open
// box around the viewer, with fog, a screen flash and an ambient sound by view mode) and a
// particle effect (48 camera-facing sprites falling towards the viewer, two instances). Both
// draw in draw pass 12 with a fixed camera of their own, oriented along the camera's travel.
// The sound-zone code spawns the layer (class 51) and particle instance 0 (class 52) and sets
// their levels every frame; the discharge's companion is particle instance 1, which also tints
// the screen.
//
//   layer.cpp      the layer effect and its level
//   particles.cpp  the particle effect and its two levels
//
// The three level setters are declared where their callers had them: ViewFx_SetLayerLevel and
// ViewFx_SetParticleLevel0 in game/sound/sources/sources.h, ViewFx_SetParticleLevel (with
// g_FxGlareLevel, the second particle level) in game/hangar/hangar.h.
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/gfx/frame/list_slots.h"
#include "game/hangar/hangar.h"
#include "game/layer/game.h"
#include "game/layer/provisional/hangar_effects.h"
#include "game/sound/sources/sources.h"

inline constexpr u8 kViewFxMsgDraw = MSG_DRAW10 + 2;  // draw pass 12
inline constexpr s32 kViewFxLayerClass = 51, kViewFxParticleClass = 52;

// The engine's static matrix sub-list, under the name the effects give it.
GUEST_VAR_ALIAS(g_GeIdentityWorldList, Gfx_StaticMatrixList);

// ---- shared constants of the image ----------------------------------------------------------
IMAGE_CONST(0x08a44998, f32, k_ViewFxUnit);       // E: the fixed camera's distance, the particles' floor
IMAGE_CONST(0x08a449e0, f32, k_ViewFxTintWidth);  // particle instance 1's screen tint
IMAGE_CONST(0x08a449e4, f32, k_ViewFxTintHeight);
IMAGE_CONST(0x08a449e8, f32, k_ViewFxTintRed);
IMAGE_CONST(0x08a449ec, f32, k_ViewFxTintGreen);
IMAGE_CONST(0x08a449f0, f32, k_ViewFxTintBlue);
IMAGE_CONST(0x08a449f4, f32, k_ViewFxParticleLevel0Factor);
IMAGE_CONST(0x08a449f8, f32, k_ViewFxParticleLevel0Cap);
IMAGE_CONST(0x08a449fc, f32, k_ViewFxParticleLevel1Cap);

// ---- the layer effect ------------------------------------------------------------------------
struct GUEST_RECORD ViewFxLayerWork {
  Mtx orient;    // +0  the layers' orientation relative to the view (rotation only)
  Vec4 lastEye;  // +64 the camera position at the last update
  f32 flicker;   // +80 drawn every update
  s32 sound;     // +84 the ambient sound's handle, -1 none
  u8 updated;    // +88 1 after an update, 0 after a draw
  u8 viewMode;   // +89 the view mode the sound was started for, 255 none
};
GUEST_LAYOUT(ViewFxLayerWork, 90, (orient, 0), (lastEye, 64), (flicker, 80), (sound, 84), (updated, 88),
             (viewMode, 89));
using ViewFxLayerWorkP = Ptr<ViewFxLayerWork>;

// A layer's texture-coordinate scales and its current angle.
struct GUEST_RECORD ViewFxLayerParams {
  f32 uScale;  // +0
  f32 vScale;  // +4
  f32 angle;   // +8
};
GUEST_LAYOUT(ViewFxLayerParams, 12, (uScale, 0), (vScale, 4), (angle, 8));
using ViewFxLayerParamsP = Ptr<ViewFxLayerParams>;
// A layer's texture-coordinate offsets: v scrolls, u keeps its start value.
struct GUEST_RECORD ViewFxLayerScroll {
  f32 u;  // +0
  f32 v;  // +4
};
GUEST_LAYOUT(ViewFxLayerScroll, 8, (u, 0), (v, 4));
using ViewFxLayerScrollP = Ptr<ViewFxLayerScroll>;

GUEST_VAR(0x08a56bf0, f32, g_ViewFxLayerLevel);
GUEST_VAR_ALIAS(g_ViewFxLayerLevel, g_SndZoneLevelA);
GUEST_VAR(provisional::g_ViewFxLayerA, ViewFxLayerParams, g_ViewFxLayerA);
GUEST_VAR(provisional::g_ViewFxLayerB, ViewFxLayerParams, g_ViewFxLayerB);
GUEST_VAR(provisional::g_ViewFxLayerScroll, ViewFxLayerScroll[2], g_ViewFxLayerScroll);

// Game data (chosen values).
inline constexpr f32 kViewFxLayerLevelScale = 1.0f;   // ViewFx_GetLayerLevel's scale
inline constexpr f32 kViewFxLayerUpLimit = 0.99f;     // |d · up| below this turns the layers
inline constexpr f32 kViewFxLayerVolume = 1.0f;       // the sound's volume per level
inline constexpr u32 kViewFxLayerSound = 0x3100006D;  // plus the view mode
inline constexpr f32 kViewFxFlickerMax = 1.0f;
inline constexpr f32 kViewFxLayerFogNear = 2.0f;  // the layers' fog; the near value is also Z
inline constexpr f32 kViewFxLayerFogFar = 12.0f;
inline constexpr f32 kViewFxLayerFovF = 0.5f;        // field of view (a F + F) G
inline constexpr f32 kViewFxLayerFovG = 1.5707964f;  // also the angle unit of the turns
inline constexpr s32 kViewFxFlashTexture = 2;        // resource id
inline constexpr f32 kViewFxFlashWidth = 480.0f, kViewFxFlashHeight = 272.0f;
inline constexpr f32 kViewFxFlashSpan = 0.25f;                           // the flash's texture window
inline constexpr f32 kViewFxFlashStep = 0.75f;                           // its offset per flicker
inline constexpr f32 kViewFxScrollH = 0.01f;                             // H: the scroll by the view's tilt
inline constexpr f32 kViewFxScrollA = 0.005f, kViewFxScrollB = 0.0075f;  // Ia, Ib
inline constexpr f32 kViewFxTurnA = 0.01f, kViewFxTurnB = 0.015f;        // Ja, Jb
inline constexpr f32 kViewFxSizeA = 1.0f, kViewFxSizeB = 1.5f;           // Ka, Kb
inline constexpr f32 kViewFxBoxLow = -1.0f, kViewFxBoxHigh = 1.0f;       // B, A: the box's corners
// The texture bands of faces 1 to 3 (face 0's is 0 to 1).
inline constexpr f32 kViewFxBands[3][2] = {{0.25f, 1.25f}, {0.5f, 1.5f}, {0.75f, 1.75f}};

// The layer effect's class handler (MSG_CREATE, MSG_UPDATE, MSG_DESTROY, draw pass 12).
GAME_FN(provisional::ViewFx_LayerHandler, ViewFx_LayerHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ViewFx_LayerHandler);  // class 51
// g_ViewFxLayerLevel times the scale; the argument is not read.
GAME_FN(provisional::ViewFx_GetLayerLevel, ViewFx_GetLayerLevel, f32, u32 ignored);
// out = scale(sx, sy, sz) × rotation about z by angle, the view's eye added to its translation.
GAME_FN(provisional::ViewFx_LayerMatrix, ViewFx_LayerMatrix, void, MtxP out, f32 sx, f32 sy, f32 sz, f32 angle);
// Up to `faces` sides of the layer box under the matrix, clipped, one textured fan each.
GAME_FN(provisional::ViewFx_DrawLayer, ViewFx_DrawLayer, void, MtxP m, ViewFxLayerParamsP layer,
        ViewFxLayerScrollP scroll, f32 level, s32 faces);

// ---- the particle effect ---------------------------------------------------------------------
struct GUEST_RECORD ViewFxParticleWork {
  Mtx orient;     // +0
  Vec4 lastEye;   // +64
  f32 fallSpeed;  // +80
  f32 spinSpeed;  // +84
  u16 texture;    // +88
};
GUEST_LAYOUT(ViewFxParticleWork, 90, (orient, 0), (lastEye, 64), (fallSpeed, 80), (spinSpeed, 84), (texture, 88));
using ViewFxParticleWorkP = Ptr<ViewFxParticleWork>;

struct GUEST_RECORD ViewFxParticle {
  f32 x, y, z;  // +0 in the box
  f32 angle;    // +12
};
GUEST_LAYOUT(ViewFxParticle, 16, (x, 0), (y, 4), (z, 8), (angle, 12));
using ViewFxParticleP = Ptr<ViewFxParticle>;

inline constexpr s32 kViewFxParticles = 48;
inline constexpr s32 kViewFxInstances = 2;
GUEST_VAR(provisional::g_ViewFxParticles, ViewFxParticle[kViewFxInstances][kViewFxParticles], g_ViewFxParticles);
// The two levels lie side by side: instance 0's, then g_FxGlareLevel (instance 1's).
GUEST_VAR(0x08a56c0c, f32, g_ViewFxParticleLevel0);
GUEST_VAR_ALIAS(g_ViewFxParticleLevel0, g_SndZoneLevelB);
inline Ptr<f32> viewfx_particle_level(s32 instance) {
  return instance == 0 ? g_ViewFxParticleLevel0.ptr() : g_FxGlareLevel.ptr();
}
// Instance 1's sprite texture.
GUEST_VAR(provisional::k_ViewFxParticleTextureName, char[32], k_ViewFxParticleTextureName);

// Game data (chosen values).
struct ViewFxParticleKind {
  f32 fallSpeed, spinSpeed, zScale;
  f32 red, green, blue;
};
inline constexpr ViewFxParticleKind kViewFxParticleKinds[kViewFxInstances] = {
    {0.02f, 0.01f, 4.0f, 0.8f, 0.8f, 0.9f},  // instance 0: the zones' particles
    {0.03f, 0.02f, 2.0f, 0.6f, 0.7f, 1.0f},  // instance 1: the discharge's
};
inline constexpr s32 kViewFxParticleTexture0 = 3;                              // instance 0's texture resource id
inline constexpr f32 kViewFxMagnitudeLow = 0.1f, kViewFxMagnitudeHigh = 1.0f;  // |x|, |y|
inline constexpr f32 kViewFxDepthDivisor = 24.0f;  // z spacing at creation: i / divisor − E
inline constexpr f32 kViewFxAngleLow = 0.0f;
inline constexpr f32 kViewFxAngleHigh = 3.1415927f;  // G: also the fade's angle factor
inline constexpr f32 kViewFxRespawnDepth = -1.0f;
inline constexpr f32 kViewFxRespawnLow = 1.5f, kViewFxRespawnHigh = 2.0f;  // the step back
inline constexpr f32 kViewFxSpeedDivisor = 10.0f;
inline constexpr f32 kViewFxSpeedCap = 8.0f;
inline constexpr f32 kViewFxDrawThreshold = 0.0f;
inline constexpr f32 kViewFxFadeScale = 0.5f;  // F
inline constexpr f32 kViewFxSpriteSize[4] = {-0.02f, -0.02f, 0.02f, 0.02f};

// The particle effect's class handler (MSG_CREATE, MSG_UPDATE, draw pass 12); the instance is
// the user word.
GAME_FN(0x088b5ca4, ViewFx_ParticleHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ViewFx_ParticleHandler);  // class 52
GAME_ALIAS(ViewFx_ParticleHandler, HangarView_SceneDraw);
// The in-flight view-space effects' levels (written with the hangar presentation): the layer
// effect's level, and the first particle instance's level (x times a factor, capped).
GAME_FN(0x088b59c0, ViewFx_SetLayerLevel, void, f32 x);
GAME_ALIAS(ViewFx_SetLayerLevel, Hangar_StoreFloatParam);
GAME_FN(0x088b6c88, ViewFx_SetParticleLevel0, void, f32 x);
GAME_ALIAS(ViewFx_SetParticleLevel0, Hangar_StoreScaledFloat);

// What both effects share: the camera position (w 0 when asked; the origin without a camera),
// the orientation along the camera's travel, and the fixed camera they draw with.
Vec4 viewfx_camera_position(bool clear_w);
// When c differs from lastEye: the orientation along the move from lastEye to c, unless the
// move runs along the view's up vector (|d · up| not below limit); then lastEye = c.
void viewfx_follow_camera(Game g, MtxP orient, Vec4P lastEye, const Vec4& c, f32 limit);
// The view's eye, target, up, field of view and projection kind, saved to be put back.
struct ViewFxSavedView {
  Vec4 eye, target, up;
  f32 fovy;
  s32 kind;
};
ViewFxSavedView viewfx_save_view();
// Eye at the origin looking along +z, up +y (E long), the field of view given or kept.
void viewfx_fixed_camera(Game g, const f32* fovy);
void viewfx_restore_view(Game g, const ViewFxSavedView& saved, bool fovy);
// The BASE and CALL words of the engine's static matrix sub-list.
void viewfx_call_static_matrices(Game g, GeListP list);
