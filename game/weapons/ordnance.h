// Weapons that are not guided projectiles, and what ends a projectile:
//
//   hazards_shells.cpp    the area hazard (class 64), the lobbed shell (class 65) and its four
//                         launch solutions, the weapon model object
#pragma once
#include "game/weapons/projectile.h"

// ---- the area hazard --------------------------------------------------------------------------
// The user word of a class-64 hazard, in the spawner's local storage.
struct GUEST_RECORD HazardInit {
  Vec4P pos;     // +0
  s16 duration;  // +4 frames
  s16 selector;  // +6 effect 0 or 1; -1 chosen at random
};
GUEST_LAYOUT(HazardInit, 8, (pos, 0), (duration, 4), (selector, 6));

// The class work area of a hazard (object +224).
struct GUEST_RECORD HazardWork {
  u32 effect_handle;  // +0
  s16 frames_left;    // +4
  u8 _6[2];
  f32 player_distance;  // +8 refreshed every eighth frame
};
GUEST_LAYOUT(HazardWork, 12, (effect_handle, 0), (frames_left, 4), (player_distance, 8));

IMAGE_CONST(0x08a44eb4, f32, k_HazardFxScale);
IMAGE_CONST(0x08a44eb8, f32, k_HazardSoundA);
IMAGE_CONST(0x08a44ebc, f32, k_HazardSoundB);
IMAGE_CONST(0x08a44ec0, f32, k_HazardRadius);

GAME_FN(0x088c264c, Wpn_Class64Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Wpn_Class64Handler);  // the class table's handler
GAME_FN(0x088c274c, Wpn_Class64Create, void, ObjectP o, u8 msg, u32 arg);
GAME_FN(0x088c29fc, Wpn_Class64Update, void, ObjectP o, u8 msg, u32 arg);

// ---- the lobbed shell -----------------------------------------------------------------------
// The creation argument of a shell, in the spawner's local storage.
struct GUEST_RECORD ShellInit {
  Vec4P start;     // +0
  Vec4P velocity;  // +4 units per frame
  s16 steps;       // +8 flight time in frames
  u8 _10[2];
};
GUEST_LAYOUT(ShellInit, 12, (start, 0), (velocity, 4), (steps, 8));

// Per launch solution: gravity term G and velocity scale S; solutions 2 and 3 also a gravity
// divisor K for their flight time.
IMAGE_CONST(0x08a44ec4, f32, k_ShellStepsGravity);
IMAGE_CONST(0x08a44ec8, f32, k_ShellStepsScale);
IMAGE_CONST(0x08a44ecc, f32, k_ShellSpeedGravity);
IMAGE_CONST(0x08a44ed0, f32, k_ShellSpeedScale);
IMAGE_CONST(0x08a44ed4, f32, k_ShellAngleDivisor);
IMAGE_CONST(0x08a44ed8, f32, k_ShellAngleGravity);
IMAGE_CONST(0x08a44edc, f32, k_ShellAngleScale);
IMAGE_CONST(0x08a44ee0, f32, k_ShellApexDivisor);
IMAGE_CONST(0x08a44ee4, f32, k_ShellApexGravity);
IMAGE_CONST(0x08a44ee8, f32, k_ShellApexScale);
IMAGE_CONST(0x08a44eec, f32, k_ShellTerrainDistance);
IMAGE_CONST(0x08a44ef0, f32, k_ShellLandingFxScale);
IMAGE_CONST(0x08a44ef4, f32, k_ShellGravity);

// The four solutions: flight time p frames, horizontal speed p, launch angle p (radians), apex
// height p.
GAME_FN(0x088c2b30, Wpn_AimShellBySteps, void, ObjectP owner, Vec4P start, Vec4P end, f32 p);
GAME_FN(0x088c2c84, Wpn_AimShellBySpeed, void, ObjectP owner, Vec4P start, Vec4P end, f32 p);
GAME_FN(0x088c2dd8, Wpn_AimShellByAngle, void, ObjectP owner, Vec4P start, Vec4P end, f32 p);
GAME_FN(0x088c2f9c, Wpn_AimShellByApex, void, ObjectP owner, Vec4P start, Vec4P end, f32 p);

// ---- the weapon model object ------------------------------------------------------------------
// What its user word points at.
struct GUEST_RECORD WpnModelInit {
  s32 flag;   // +0 negative: no object
  s32 model;  // +4 model number
};
GUEST_LAYOUT(WpnModelInit, 8, (flag, 0), (model, 4));

inline constexpr u32 kWpnModelMessages = 31;
GUEST_VAR(0x08a44e28, u32[kWpnModelMessages], g_WpnModelHandlerTable);
GUEST_VAR(0x08a99b24, char[32], g_WpnObjModelName);
GUEST_VAR(0x08a99b44, char[32], g_WpnObjAnimName);

GAME_FN(0x088c2290, Wpn_ModelHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Wpn_ModelHandler);
