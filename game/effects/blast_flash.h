// The blast flash: a screen flash as strong as the camera looks at the blast, two flat squares
// growing and fading around it, and a shock that reaches the camera after a delay and then
// shakes it with a second, fading flash.
#pragma once
#include "game/engine/objects/object_manager.h"

GAME_FN(0x0894e6c4, Fx_BlastFlashHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_BlastFlashHandler);  // the class table's handler

// The work area's fields (object +224) and the object fields the effect keeps its state in.
struct GUEST_RECORD FxBlastWork {
  u8 pad0[64];
  f32 timer;        // +64: the flash timer, from the unit value down to 0
  f32 view_factor;  // +68: fixed at the first update
  f32 delay;        // +72: distance left for the shock; arrived at 0 or less
};
GUEST_LAYOUT(FxBlastWork, 76, (timer, 64), (view_factor, 68), (delay, 72));
inline constexpr u32 kBlastStrength = 112;  // f32: the shock strength
inline constexpr u32 kBlastRadius0 = 116;   // f32: the squares' radii
inline constexpr u32 kBlastRadius1 = 120;

// The squares' texture ids, looked up by name once.
GUEST_VAR(0x08aa3938, s16[2], g_FxBlastTexIds);
IMAGE_STRING(0x08a47b9c, k_FxBlastTexName0);
IMAGE_STRING(0x08a47ba8, k_FxBlastTexName1);

IMAGE_CONST(0x08a47bb4, f32, k_BlastUnit);  // timer and strength at creation; alpha; extent
IMAGE_CONST(0x08a47bb8, f32, k_BlastViewExponent);
IMAGE_CONST(0x08a47bbc, f32, k_BlastViewFloor);
IMAGE_CONST(0x08a47bc0, f32, k_BlastViewCeiling);
IMAGE_CONST(0x08a47bc4, f32, k_BlastGrowth0);      // radius growth per tick
IMAGE_CONST(0x08a47bc8, f32, k_BlastGrowth1);      // and the shock strength's decay
IMAGE_CONST(0x08a47bcc, f32, k_BlastShockTravel);  // per tick
IMAGE_CONST(0x08a47bd0, f32, k_BlastFlashDivisor);
IMAGE_CONST(0x08a47bd4, f32, k_BlastShakeLow);
IMAGE_CONST(0x08a47bd8, f32, k_BlastShakeScale);
IMAGE_CONST(0x08a47bdc, f32, k_BlastDepthKey);
IMAGE_CONST(0x08a47be0, f32, k_BlastAlpha);
IMAGE_CONST(0x08a47be4, f32, k_BlastCornerLow);
IMAGE_CONST(0x08a47be8, f32, k_BlastCornerHigh);
IMAGE_CONST(0x08a47bec, f32, k_BlastFlashPeak);
IMAGE_CONST(0x08a47bf0, f32, k_BlastRiseDivisor);
IMAGE_CONST(0x08a47bf4, f32, k_BlastFlashWidth);
IMAGE_CONST(0x08a47bf8, f32, k_BlastFlashHeight);
