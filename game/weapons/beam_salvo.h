// Special weapons whose projectile does not fly as a missile:
//
//   beam.cpp    the beam, held at the shooter's launcher and damaging along a fixed-length ray,
//               and the aim circle it and the cockpit share
#pragma once
#include "game/weapons/projectile.h"

// ---- the beam ---------------------------------------------------------------------------------
// The payload of the beam's state event (replay kind 9), every frame.
struct GUEST_RECORD BeamStateEvent {
  f32 x, y, z;     // +0  the beam effect's position
  f32 bx, by, bz;  // +12 the beam vector
  u8 variant;      // +24 1, or 0 for weapon 96
  u8 _25[3];       // not written
};
GUEST_LAYOUT(BeamStateEvent, 28, (x, 0), (y, 4), (z, 8), (bx, 12), (by, 16), (bz, 20), (variant, 24));

// Hit effects by hit count AND 3: the low half of each entry is the effect id less 0x400.
inline constexpr u32 kBeamHitEffects = 4;
GUEST_VAR(0x08a574f0, u32[kBeamHitEffects], g_BeamHitEffectTable);
IMAGE_STRING(0x08a45170, k_BeamLocatorName);

// The aim circle of Wpn_HasAimTarget: distance ahead, w of the projected points (also the
// numerator of the divide), screen scales and squared radius.
IMAGE_CONST(0x08a45144, f32, k_AimTestAhead);
IMAGE_CONST(0x08a45148, f32, k_AimTestW);
IMAGE_CONST(0x08a4514c, f32, k_AimTestScaleX);
IMAGE_CONST(0x08a45150, f32, k_AimTestScaleY);
IMAGE_CONST(0x08a45154, f32, k_AimTestRadiusSq);
// The same for the beam's aim assist, after its range limit.
IMAGE_CONST(0x08a45158, f32, k_BeamAimRange);
IMAGE_CONST(0x08a4515c, f32, k_BeamAimAhead);
IMAGE_CONST(0x08a45160, f32, k_BeamAimW);
IMAGE_CONST(0x08a45164, f32, k_BeamAimScaleX);
IMAGE_CONST(0x08a45168, f32, k_BeamAimScaleY);
IMAGE_CONST(0x08a4516c, f32, k_BeamAimRadiusSq);
// The ray.
IMAGE_CONST(0x08a45178, f32, k_BeamFallbackScale);
IMAGE_CONST(0x08a4517c, f32, k_BeamLength);
IMAGE_CONST(0x08a45180, f32, k_BeamPointW);
IMAGE_CONST(0x08a45184, f32, k_BeamQueryLimit);
IMAGE_CONST(0x08a45188, f32, k_BeamHitFxParam);

GAME_FN(0x088cd684, Missile_UpdateBeam, s32, ObjectP o, ProjWorkP work);
GAME_REACHED_BY_ADDRESS(Missile_UpdateBeam);  // a flight routine of the class table
// Whether the current target is in range and in the aim circle; then writes it through out.
GAME_FN(0x088cd3c0, Wpn_TargetInAimCircle, s32, Ptr<u32> out);
