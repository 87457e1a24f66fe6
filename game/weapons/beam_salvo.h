// Special weapons whose projectile does not fly as a missile:
//
//   beam.cpp    the beam, held at the shooter's launcher and damaging along a fixed-length ray,
//               and the aim circle it and the cockpit share
//   salvo.cpp   the salvo controller, which launches eight small missiles and then follows one,
//               and the salvo missile (class 68) with its own collision step and blast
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
IMAGE_CONST(0x08a4517c, f32, k_BeamRayLength);
IMAGE_CONST(0x08a45180, f32, k_BeamPointW);
IMAGE_CONST(0x08a45184, f32, k_BeamQueryLimit);
IMAGE_CONST(0x08a45188, f32, k_BeamHitFxParam);

GAME_FN(0x088cd684, Missile_UpdateBeam, s32, ObjectP o, ProjWorkP work);
GAME_REACHED_BY_ADDRESS(Missile_UpdateBeam);  // a flight routine of the class table
// Whether the current target is in range and in the aim circle; then writes it through out.
GAME_FN(0x088cd3c0, Wpn_TargetInAimCircle, s32, Ptr<u32> out);

// ---- the salvo --------------------------------------------------------------------------------
// The user word of a salvo missile, in the controller's local storage during the spawn.
struct GUEST_RECORD SalvoLaunchRecord {
  u32 side;         // +0  launcher: the launch count AND 1
  WpnPrmP wpn_row;  // +4
  s32 hit_damage;   // +8
  s32 net_shot;     // +12
  s32 life_left;    // +16
};
GUEST_LAYOUT(SalvoLaunchRecord, 20, (side, 0), (wpn_row, 4), (hit_damage, 8), (net_shot, 12), (life_left, 16));

// The salvo missile's handler table (messages 0..30) and what it reads of the image.
inline constexpr u32 kSalvoMissileMessages = 31;
GUEST_VAR(0x08a45230, u32[kSalvoMissileMessages], g_SalvoMissileHandlerTable);
IMAGE_STRING(0x08a451f4, k_SalvoModelName);
IMAGE_STRING(0x08a45200, k_SalvoAnimName);
IMAGE_STRING(0x08a4520c, k_SalvoLocatorFormat);  // one integer: the launcher side
IMAGE_CONST(0x08a45218, f32, k_SalvoScatterCentre);
IMAGE_CONST(0x08a4521c, f32, k_SalvoScatterScale);
IMAGE_CONST(0x08a45220, f32, k_SalvoKick);
IMAGE_CONST(0x08a45224, f32, k_SalvoTerrainDistance);
IMAGE_CONST(0x08a45228, f32, k_SalvoProbeW);
IMAGE_CONST(0x08a4522c, f32, k_SalvoGravity);

GAME_FN(0x088cfe58, Missile_UpdateSalvo, s32, ObjectP o, ProjWorkP work);
GAME_REACHED_BY_ADDRESS(Missile_UpdateSalvo);  // a flight routine of the class table
GAME_FN(0x088d0148, SalvoMissile_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(SalvoMissile_Handler);  // the class table's handler of class 68
