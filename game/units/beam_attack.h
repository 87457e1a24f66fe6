// The beam attack of ground units whose behaviour flags have 0x20: every sixteenth update they
// choose a target (an incoming projectile, the player, or a friendly unit near the player); after
// their cooldown they grow a beam toward an aim point that chases the target, turn along it,
// show it through their attached effect object and hit what it passes close to.
#pragma once
#include "game/layer/game.h"
#include "game/engine/math/vector.h"
#include "game/units/entity.h"

// One row per mission variant, unit level and mission counter 1: 36 bytes, 48 rows.
struct GUEST_RECORD BeamRow {
  f32 aim_speed;        // +0  aim point speed for other targets
  f32 aim_speed_side0;  // +4  for targets of side 0 (unit flag 0x4)
  f32 aim_speed_shot;   // +8  for projectiles (flag 0x40 without 0x4)
  u16 cooldown;         // +12 updates after an attack, plus 5 per slot mod 8
  s16 duration;         // +14 updates of an attack
  s16 damage;           // +16 of one hit
  s8 max_on_player;     // +18 beam units attacking the player at the same time
  u8 _19;
  f32 range;   // +20 farthest target and longest beam
  f32 growth;  // +24 beam length per update
  f32 radius;  // +28 farthest a target may lie from the beam line
  u8 _32[4];
};
GUEST_LAYOUT(BeamRow, 36, (aim_speed, 0), (aim_speed_side0, 4), (aim_speed_shot, 8), (cooldown, 12), (duration, 14),
             (damage, 16), (max_on_player, 18), (range, 20), (growth, 24), (radius, 28));
using BeamRowP = Ptr<BeamRow>;
inline constexpr s32 kBeamRows = 48;

// The attack's state in the unit's pose block (+192).
struct GUEST_RECORD BeamState {
  Vec4 aim;      // +0
  u32 target;    // +16 object handle, 0 none
  s16 cooldown;  // +20 counted down
  s16 count;     // +22 updates of the current attack
};
GUEST_LAYOUT(BeamState, 24, (aim, 0), (target, 16), (cooldown, 20), (count, 22));
using BeamStateP = Ptr<BeamState>;
inline constexpr u32 kPoseBeamState = 192;

// Behaviour flags (+148) of the attack.
inline constexpr u32 BEHF_BEAM_UNIT = 0x20;
inline constexpr u32 BEHF_BEAM_AT_PLAYER = 0x100;  // counted in focus counter B
inline constexpr u32 BEHF_BEAM_AT_SHOT = 0x200;
inline constexpr u32 BEHF_BEAM_AT_FRIEND = 0x400;
inline constexpr u32 BEHF_BEAM_AIM_HELD = 0x800;  // the aim point does not track

// The mission's table (its resource past a 4-byte header), 0 when the mission has none.
GUEST_VAR(0x08a9ede0, BeamRowP, g_BeamTable);
// No beam is aimed across this point (x, 0, z, 0).
GUEST_VAR(0x08a9ee00, Vec4, g_BeamGuardPoint);

// Image data (values from the disc).
IMAGE_CONST(0x08a462a8, f32, k_PathNearDotScale);  // the projection of the path test
IMAGE_CONST(0x08a462ac, f32, k_BeamMinDistance);   // nearer targets are never chosen
IMAGE_CONST(0x08a462b0, f32, k_BeamLeadTime);      // the player's velocity times this leads
IMAGE_CONST(0x08a462b4, f32, k_BeamFriendRange);   // friends this near the player
IMAGE_CONST(0x08a462b8, f32, k_BeamGuardRadius);
IMAGE_CONST(0x08a462bc, f32, k_BeamYawOffset);
IMAGE_CONST(0x08a462c0, f32, k_BeamLineDotScale);  // the projection onto the beam line
IMAGE_CONST(0x08a462d0, f32, k_BeamGuardX);
IMAGE_CONST(0x08a462d4, f32, k_BeamGuardZ);

// Aim point at the unit, no target, no cooldown (nothing for a null state).
GAME_FN(0x088f6de0, Unit_InitBeamAttack, void, UnitP o, u32 unused, BeamStateP s);
GAME_FN(0x088f765c, Unit_RunBeamAttack, void, UnitP o, RecordP r, BeamStateP s);
GAME_FN(0x088f7024, Unit_SelectBeamTarget, void, UnitP o, RecordP r, BeamStateP s, BeamRowP row);
// 1 when going from a to b approaches c and the line through a and b passes within r of c.
GAME_FN(0x088f6e8c, Ai_PathPassesNear, s32, Vec4P a, Vec4P b, Vec4P c, f32 r);
// The module's static set-up (the guard point), for the arguments (1, 0xffff) only.
GAME_FN(0x088f9f14, Unit_SpecialsFileInit, void, s32 initialise, s32 priority);
GAME_FN(0x088f9fbc, Unit_SpecialsFileCtor, void);
