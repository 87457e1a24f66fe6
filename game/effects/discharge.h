// The discharge: an effect that sits on its owner and flickers, re-rolling three sprites and a
// glow every update, sends bolts to a nearby target, keeps a looping sound going, and with every
// other discharge drives the screen glare; the first one present also spawns the glare's
// drawing companion.
#pragma once
#include "game/engine/objects/object_manager.h"

GAME_FN(0x0895114c, Fx_DischargeHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_DischargeHandler);  // the class table's handler

inline constexpr s32 kDischargeSprites = 3;
inline constexpr s32 kDischargeCompanionClass = 52;

// The class work area (object +224).
struct GUEST_RECORD DischargeWork {
  u32 owner;                      // +0  handle
  u32 companion;                  // +4  handle, only in the discharge that spawned it
  f32 intensity;                  // +8
  f32 glow;                       // +12 glow brightness factor
  s32 sound;                      // +16 -1 for none
  u8 visible[kDischargeSprites];  // +20 shown when (byte & 3) = 0
  u8 _23;
  u8 mirror[kDischargeSprites];  // +24 bit 0 picks the rectangle
  u8 _27;
  u8 texture[kDischargeSprites];  // +28 (byte & 7) != 0: texture A, else B
  u8 _31;
  f32 size[kDischargeSprites];  // +32
  u8 _44[4];
  f32 brightness[kDischargeSprites];  // +48
  u8 _60[4];
  f32 angle[kDischargeSprites];  // +64
  u8 _76[20];
};
GUEST_LAYOUT(DischargeWork, 96, (owner, 0), (companion, 4), (intensity, 8), (glow, 12), (sound, 16), (visible, 20),
             (mirror, 24), (texture, 28), (size, 32), (brightness, 48), (angle, 64));

// Entry 1: sprite texture A, 2: the glow, 3: sprite texture B (0 is looked up, never drawn).
GUEST_VAR(0x08aa3990, s16[4], g_FxDischargeTexIds);
GUEST_VAR(0x08aa3998, f32, g_FxDischargeGlare);  // the largest glare of the frame so far

// Image data. The ranges are pairs by user word (0, 1).
GUEST_VAR(0x08a47d04, f32[2], k_DischargeBoltRange);
GUEST_VAR(0x08a47d0c, f32[2], k_DischargeCameraRange);
GUEST_VAR(0x08a47d14, f32[2], k_DischargeTargetIntensity);
IMAGE_STRING(0x08a47d1c, k_DischargeTexName0);
IMAGE_STRING(0x08a47d28, k_DischargeTexName1);
IMAGE_STRING(0x08a47d34, k_DischargeTexName2);
IMAGE_STRING(0x08a47d40, k_DischargeTexName3);
IMAGE_CONST(0x08a47d4c, f32, k_DischargeApproach);  // fraction of the gap per update
IMAGE_CONST(0x08a47d50, f32, k_DischargeEndXZLow);  // bounds of a bolt end's x and z
IMAGE_CONST(0x08a47d54, f32, k_DischargeEndXZHigh);
IMAGE_CONST(0x08a47d58, f32, k_DischargeEndYLow);
IMAGE_CONST(0x08a47d5c, f32, k_DischargeEndYHigh);
IMAGE_CONST(0x08a47d60, f32, k_DischargeSmall);  // own-end scale; lower bound of the sizes
IMAGE_CONST(0x08a47d64, f32, k_DischargeUnit);
IMAGE_CONST(0x08a47d68, f32, k_DischargeDecay);  // fraction per update without owner
IMAGE_CONST(0x08a47d6c, f32, k_DischargeMid);    // sizes' top; brightness bottom; lone glow size
IMAGE_CONST(0x08a47d70, f32, k_DischargeAngleLow);
IMAGE_CONST(0x08a47d74, f32, k_DischargeAngleHigh);
IMAGE_CONST(0x08a47d78, f32, k_DischargeRectP);
IMAGE_CONST(0x08a47d7c, f32, k_DischargeRectQ);
IMAGE_CONST(0x08a47d80, f32, k_DischargeRectR);
IMAGE_CONST(0x08a47d84, f32, k_DischargeRed);
IMAGE_CONST(0x08a47d88, f32, k_DischargeGreen);
IMAGE_CONST(0x08a47d8c, f32, k_DischargeBlue);
IMAGE_CONST(0x08a47d90, f32, k_DischargeAngleScale);
IMAGE_CONST(0x08a47d94, f32, k_DischargeGlowRect);
IMAGE_CONST(0x08a47d98, f32, k_DischargeGlowSize);  // with at least one sprite shown
IMAGE_CONST(0x08a47d9c, f32, k_DischargeGlowBlue);
IMAGE_CONST(0x08a47da0, f32, k_DischargeGlowAngle);
GUEST_VAR(0x08a47da4, u32[13], k_DischargeMessageTable);
