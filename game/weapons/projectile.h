// Projectiles: the class-63 object every missile, rocket and bomb is, the launches that create
// and fire it, the impact and hit that end it, and the guided flight routines.
//
//   launch.cpp            spawning and launching, statistics, the impact blast, the hit
//   projectile.cpp        the class handler with its creation, launch, update and queries
//   guidance.cpp          the common collision step, the guided routine and the seeker
//   homing_variants.cpp   the loft, level and aim-homing flight routines
//   guided_bomb.cpp       the guided bomb, the cluster missile and the fall time
//   impacts.cpp           the impact routines, blast damage and the segment probes
//   bombs.cpp             the falling bombs, the ballistic body, the stealth and empty routines
#pragma once
#include "game/collision/collision.h"
#include "game/engine/config/config.h"
#include "game/libc/libc.h"
#include "game/weapons/weapons.h"

// ---- records ------------------------------------------------------------------------------
// The argument of MSG_LAUNCH, in the sender's local storage; read only while the projectile
// handles the message.
struct GUEST_RECORD LaunchRecord {
  ObjectP target;  // +0  0 = none
  u8 _4[12];
  Vec4 velocity;  // +16 initial velocity
  f32 speed;      // +32
  s16 fuse;       // +36 above 0: bursts by itself after that many flying frames
  u8 _38;
  u8 salvo_index;  // +39 not read by the projectile
  s8 spread;       // +40 -1 fixed aim offsets, else random ones scaled by 4 minus it
  u8 _41[7];
};
GUEST_LAYOUT(LaunchRecord, 48, (target, 0), (velocity, 16), (speed, 32), (fuse, 36), (salvo_index, 39), (spread, 40));
using LaunchRecordP = Ptr<LaunchRecord>;

// The user word of a class-75 blast object, in the spawner's local storage.
struct GUEST_RECORD BlastInit {
  f32 zero;        // +0
  f32 size;        // +4 the row's blast_size as a float
  u8 effect;       // +8 the row's blast_effect + 9
  u8 impact_kind;  // +9
  u8 _10[18];
};
GUEST_LAYOUT(BlastInit, 28, (zero, 0), (size, 4), (effect, 8), (impact_kind, 9));

// The payload of an effect's replay event (kind 6): the impact's surface effect, the area
// hazard's effect.
struct GUEST_RECORD SurfaceFxEvent {
  f32 x, y, z;  // +0 impact point
  f32 rot_x;    // +12
  f32 rot_y;    // +16
  f32 zero;     // +20
  s16 effect;   // +24 effect id less 0x400
  s16 scale;    // +26
};
GUEST_LAYOUT(SurfaceFxEvent, 28, (x, 0), (y, 4), (z, 8), (rot_x, 12), (rot_y, 16), (zero, 20), (effect, 24),
             (scale, 26));

// proj_flags.
inline constexpr u32 PROJ_SIDE_BITS = 0xF;
inline constexpr u32 PROJ_HIDDEN_UNTIL_FLYING = 0x10000;  // init byte 0 was negative
inline constexpr u32 PROJ_REMOTE_COPY = 0x20000;          // a networked copy of another machine's shot
inline constexpr u32 PROJ_NO_GUIDANCE = 0x40000;
inline constexpr u32 PROJ_LOCK_LOST = 0x80000;  // aim-homing: outside the aim circle
inline constexpr u32 PROJ_FINISHED = 0x10000000;
inline constexpr u32 PROJ_FINISH_DONE = 0x20000000;
inline constexpr u32 PROJ_AT_PLAYER = 0x40000000;
inline constexpr u32 PROJ_SCORED = 0x80000000;

// flight_state.
inline constexpr u8 PROJ_ATTACHED = 0;
inline constexpr u8 PROJ_FLYING = 1;
inline constexpr u8 PROJ_IMPACT = 2;

// impact_kind.
inline constexpr u8 IMPACT_NONE = 0;
inline constexpr u8 IMPACT_FUSE = 1;
inline constexpr u8 IMPACT_OBJECT = 3;
inline constexpr u8 IMPACT_SURFACE = 4;

// The class work area of a projectile (object +224).
struct GUEST_RECORD ProjectileWork {
  Vec4 impact_pos;       // +0
  Vec4 target_history;   // +16 target velocity of the last guided frame; surface normal for kind 4
  WpnPrmP wpn_row;       // +32
  u32 seek_target;       // +36 handle; -1 or below 4096 none
  u32 hit_handle;        // +40 handle the hit is credited to; -1 none
  u32 proj_flags;        // +44 PROJ_*
  u32 companion_handle;  // +48 class-74 companion of a flying projectile
  u32 aux_handle;        // +52
  f32 cur_speed;         // +56
  f32 turn_step;         // +60 radians per seeker step
  f32 seeker_cone;       // +64 half-angle, radians
  f32 lead_offset;       // +68
  f32 side_offset;       // +72
  s16 life_left;         // +76
  s16 hit_damage;        // +78
  s16 fuse;              // +80 before impact: frames to the burst, -1 none; after: frames to removal
  s16 net_shot;          // +82 -1 none
  u8 flight_state;       // +84 PROJ_ATTACHED, PROJ_FLYING, PROJ_IMPACT
  u8 wpn_kind;           // +85
  u8 _86;
  u8 history_valid;   // +87
  u8 detonated;       // +88
  s8 burst_frames;    // +89
  u8 impact_kind;     // +90 IMPACT_* or the terrain test's result
  s8 side_sign;       // +91
  u8 terminal_phase;  // +92
  u8 goal_reached;    // +93
  u8 _94[2];
};
GUEST_LAYOUT(ProjectileWork, 96, (impact_pos, 0), (target_history, 16), (wpn_row, 32), (seek_target, 36),
             (hit_handle, 40), (proj_flags, 44), (companion_handle, 48), (aux_handle, 52), (cur_speed, 56),
             (turn_step, 60), (seeker_cone, 64), (lead_offset, 68), (side_offset, 72), (life_left, 76),
             (hit_damage, 78), (fuse, 80), (net_shot, 82), (flight_state, 84), (wpn_kind, 85), (history_valid, 87),
             (detonated, 88), (burst_frames, 89), (impact_kind, 90), (side_sign, 91), (terminal_phase, 92),
             (goal_reached, 93));
using ProjWorkP = Ptr<ProjectileWork>;

// A GameObject seen with the names the weapon code uses: the projectile's own fields and the
// ones it reads of its owner and target (position, velocity, rotation, the flag word +140 and
// the hit points +176).
struct GUEST_RECORD Projectile {
  u8 _0[8];
  u32 owner_handle;  // +8
  u8 _12[4];
  u32 user_word;  // +16 creation: the four init bytes
  u8 _20[12];
  Vec4 pos;       // +32
  Vec4 velocity;  // +48 per frame-delta unit
  Vec4 rotation;  // +64 pitch, yaw, roll
  u8 _80[24];
  u8 cell[8];  // +104 terrain cell key
  u8 _112[23];
  u8 sound_kind;   // +135 8 for the missile classes
  u32 flags;       // +136
  u32 side_flags;  // +140 collision mask and flag word
  u8 _144[32];
  s16 hit_points;  // +176 a projectile's initial life from launch on; a target's hit points
  u8 _178[23];
  u8 replay_kind;  // +201
  u8 _202[22];
  ProjectileWork work;  // +224
};
GUEST_LAYOUT(Projectile, 320, (owner_handle, 8), (user_word, 16), (pos, 32), (velocity, 48), (rotation, 64),
             (cell, 104), (sound_kind, 135), (flags, 136), (side_flags, 140), (hit_points, 176), (replay_kind, 201),
             (work, 224));
static_assert(sizeof(Projectile) == sizeof(GameObject));
using ProjP = Ptr<Projectile>;
inline ProjP as_proj(ObjectP o) { return o.as<Projectile>(); }

// Bits of the object flag word +140 the weapon code reads and writes.
inline constexpr u32 OBJ140_SIDE_ALT = 0x2;  // the other side: side mask 13, else 10
inline constexpr u32 OBJ140_TEAM = 0x4;      // match team bit
inline constexpr u32 OBJ140_LOCKABLE = 0x40;
inline constexpr u32 OBJ140_ON_LOCK_RADAR = 0x200;
inline constexpr u32 OBJ140_UNTRACKABLE = 0x100000;  // set on a projectile at creation
inline constexpr u32 OBJ140_MISSILE_CLOSING = 0x80000;
inline constexpr u32 OBJ140_HIDDEN = 0x800000;
inline constexpr u32 OBJ140_NOT_DRAWN = 0x80000000;

// What the seeker loops simulate, built in the guided routines' local storage.
struct GUEST_RECORD SeekerRecord {
  Vec4 pos;        // +0  missile position
  Vec4 vel;        // +16 missile velocity per sub-step
  Vec4 aim;        // +32 aim point
  Vec4 aim_vel;    // +48 aim-point velocity per sub-step
  Vec4 aim_accel;  // +64 change of that velocity per sub-step
  f32 max_turn;    // +80 radians per sub-step
  f32 cone;        // +84 radians
};
GUEST_LAYOUT(SeekerRecord, 88, (pos, 0), (vel, 16), (aim, 32), (aim_vel, 48), (aim_accel, 64), (max_turn, 80),
             (cone, 84));
using SeekerP = Ptr<SeekerRecord>;

// ---- globals and image data ---------------------------------------------------------------
GUEST_VAR(0x08a99a90, u32, g_WpnTrackedHandle);  // the latest projectile of kind 98
GUEST_VAR(0x08a9ebc0, u32, g_AimHomingTarget);   // target of the player's aim-homing missile, -1 none
GUEST_VAR(0x08a99aa4, char[32], g_WpnVariantModelName);
GUEST_VAR(0x08a99ac4, char[32], g_WpnVariantAnimName);
GUEST_VAR(0x08a99ae4, char[32], g_WpnProjModelName);
GUEST_VAR(0x08a99b04, char[32], g_WpnProjAnimName);

// Flight routines by weapon class and impact routines by the row's impact_routine.
inline constexpr u32 kWpnClasses = 14;
inline constexpr u32 kWpnImpactRoutines = 5;
GUEST_VAR(0x08a57454, u32[kWpnClasses], g_WpnClassRoutines);
GUEST_VAR(0x08a5748c, u32[kWpnImpactRoutines], g_WpnImpactRoutines);
// Turn bonus by level: five entries, up to the next table.
inline constexpr u32 kWpnLevels = 5;
GUEST_VAR(0x08a574a0, f32[kWpnLevels], g_WpnLevelTurnBonus);
// The class handler's jump table (messages 0..30) and the part modifiers' (types 3..22).
inline constexpr u32 kProjMessages = 31;
GUEST_VAR(0x08a44dac, u32[kProjMessages], g_WpnProjHandlerTable);
inline constexpr u32 kPartModifierFirst = 3;
inline constexpr u32 kPartModifierTypes = 20;
GUEST_VAR(0x08a44d3c, u32[kPartModifierTypes], g_WpnPartModifierTable);

// Launch, impact and hit.
IMAGE_CONST(0x08a44d34, f32, k_WpnLaunchAtGravity);
IMAGE_CONST(0x08a44d38, f32, k_WpnSurfaceFxScale);
IMAGE_CONST(0x08a44eac, f32, k_WpnMissNoticeTime);
// Creation: degrees to radians (C1 / C2) and per second to per frame (C3).
IMAGE_STRING(0x08a44d0c, k_WpnModelFormat);
IMAGE_STRING(0x08a44d1c, k_WpnAnimFormat);
IMAGE_CONST(0x08a44d8c, f32, k_WpnDegToRadNum);
IMAGE_CONST(0x08a44d90, f32, k_WpnDegToRadDen);
IMAGE_CONST(0x08a44d94, f32, k_WpnPerSecondToFrame);
// Launch: the aim offsets.
IMAGE_CONST(0x08a44d98, f32, k_WpnLeadSpread);
IMAGE_CONST(0x08a44d9c, f32, k_WpnLeadBase);
IMAGE_CONST(0x08a44da0, f32, k_WpnSideBase);
IMAGE_CONST(0x08a44da4, f32, k_WpnSideSpread);
IMAGE_CONST(0x08a44da8, f32, k_WpnFixedOffset);

// Guidance and the common collision step.
IMAGE_CONST(0x08a45010, f32, k_MslTerrainDistance);
IMAGE_CONST(0x08a45014, f32, k_MslProbeW);
IMAGE_CONST(0x08a45018, f32, k_MslHitCredit);
IMAGE_CONST(0x08a4501c, f32, k_MslSpeedScaleA);
IMAGE_CONST(0x08a45020, f32, k_MslSpeedScaleB);
IMAGE_CONST(0x08a45024, f32, k_MslOverSpeedDecay);
IMAGE_CONST(0x08a45028, f32, k_MslPredictWeight);
IMAGE_CONST(0x08a4502c, f32, k_MslPredictRamp);
IMAGE_CONST(0x08a45030, f32, k_MslFixedCone);
IMAGE_CONST(0x08a45034, f32, k_MslLateralThreshold);
IMAGE_CONST(0x08a45038, f32, k_MslWarnCosLow);
IMAGE_CONST(0x08a4503c, f32, k_MslParallelA);
IMAGE_CONST(0x08a45040, f32, k_MslParallelB);
IMAGE_CONST(0x08a45044, f32, k_MslHalfAngle);
IMAGE_CONST(0x08a45048, f32, k_MslAlignW);
IMAGE_CONST(0x08a4504c, f32, k_MslSubstepAddend);
IMAGE_CONST(0x08a45050, f32, k_MslSubstepAddendLevel);
IMAGE_CONST(0x08a45054, f32, k_MslLevelClimb);
IMAGE_CONST(0x08a45058, f32, k_MslLevelClimbHi);
IMAGE_CONST(0x08a4505c, f32, k_MslLevelClimbLo);
IMAGE_CONST(0x08a45060, f32, k_MslLevelCone);
IMAGE_CONST(0x08a45064, f32, k_MslSubstepAddendLoft);  // also the loft's climb-time factor
IMAGE_CONST(0x08a45068, f32, k_MslLoftMinDistance);
IMAGE_CONST(0x08a4506c, f32, k_MslLoftAimAhead);
IMAGE_CONST(0x08a45070, f32, k_MslLoftCone);

// The homing variants: one set of constants per routine.
IMAGE_CONST(0x08a450d8, f32, k_LoftHitCredit);
IMAGE_CONST(0x08a450dc, f32, k_LoftSpeedScaleA);
IMAGE_CONST(0x08a450e0, f32, k_LoftSpeedScaleB);
IMAGE_CONST(0x08a450e4, f32, k_LoftOverSpeedDecay);
IMAGE_CONST(0x08a450ec, f32, k_LoftPredictWeight);
IMAGE_CONST(0x08a450f0, f32, k_LoftPredictRamp);
IMAGE_CONST(0x08a450f4, f32, k_LoftFixedCone);
IMAGE_CONST(0x08a450f8, f32, k_LevelHitCredit);
IMAGE_CONST(0x08a450fc, f32, k_LevelSpeedScaleA);
IMAGE_CONST(0x08a45100, f32, k_LevelSpeedScaleB);
IMAGE_CONST(0x08a45104, f32, k_LevelOverSpeedDecay);
IMAGE_CONST(0x08a45108, f32, k_LevelPredictWeight);
IMAGE_CONST(0x08a4510c, f32, k_LevelPredictRamp);
IMAGE_CONST(0x08a45110, f32, k_LevelFixedCone);
IMAGE_CONST(0x08a45118, f32, k_AimHitCredit);
IMAGE_CONST(0x08a4511c, f32, k_AimSpeedScaleA);
IMAGE_CONST(0x08a45120, f32, k_AimSpeedScaleB);
IMAGE_CONST(0x08a45124, f32, k_AimOverSpeedDecay);
IMAGE_CONST(0x08a4512c, f32, k_AimPredictWeight);  // also the aim circle's w and divide numerator
IMAGE_CONST(0x08a4513c, f32, k_AimPredictRamp);
IMAGE_CONST(0x08a45140, f32, k_AimFixedCone);
// The guided routines' constants, one set per routine.
struct HomingConsts {
  ImageConst<f32> hit_credit, speed_a, speed_b, decay, weight, ramp, fixed_cone;
};
inline constexpr HomingConsts k_HomingConsts{k_MslHitCredit,      k_MslSpeedScaleA,   k_MslSpeedScaleB,
                                             k_MslOverSpeedDecay, k_MslPredictWeight, k_MslPredictRamp,
                                             k_MslFixedCone};
inline constexpr HomingConsts k_LoftConsts{k_LoftHitCredit,      k_LoftSpeedScaleA,   k_LoftSpeedScaleB,
                                           k_LoftOverSpeedDecay, k_LoftPredictWeight, k_LoftPredictRamp,
                                           k_LoftFixedCone};
inline constexpr HomingConsts k_LevelConsts{k_LevelHitCredit,      k_LevelSpeedScaleA,   k_LevelSpeedScaleB,
                                            k_LevelOverSpeedDecay, k_LevelPredictWeight, k_LevelPredictRamp,
                                            k_LevelFixedCone};
inline constexpr HomingConsts k_AimConsts{k_AimHitCredit,     k_AimSpeedScaleA, k_AimSpeedScaleB, k_AimOverSpeedDecay,
                                          k_AimPredictWeight, k_AimPredictRamp, k_AimFixedCone};
IMAGE_CONST(0x08a450e8, f32, k_LoftStallLimit);
IMAGE_CONST(0x08a45114, f32, k_LevelSink);
IMAGE_CONST(0x08a45128, f32, k_AimAhead);
IMAGE_CONST(0x08a45130, f32, k_AimScaleX);
IMAGE_CONST(0x08a45134, f32, k_AimScaleY);
IMAGE_CONST(0x08a45138, f32, k_AimRadiusSq);

// The guided bomb and the cluster missile.
IMAGE_CONST(0x08a4518c, f32, k_FallNoSolution);
IMAGE_CONST(0x08a45190, f32, k_FallApexDivisor);
IMAGE_CONST(0x08a45194, f32, k_FallSquareCoeff);
IMAGE_CONST(0x08a45198, f32, k_FallDropDivisor);
IMAGE_CONST(0x08a4519c, f32, k_BombHitCredit);
IMAGE_CONST(0x08a451a0, f32, k_BombRampFrames);
IMAGE_CONST(0x08a451a4, f32, k_BombSubstepScale);
IMAGE_CONST(0x08a451a8, f32, k_BombFixedCone);
IMAGE_CONST(0x08a451ac, f32, k_BombGravity);
IMAGE_CONST(0x08a451b0, f32, k_ClusterHitCredit);  // also the downward probe's distance
IMAGE_CONST(0x08a451b4, f32, k_ClusterSpeedA);
IMAGE_CONST(0x08a451b8, f32, k_ClusterSpeedB);
IMAGE_CONST(0x08a451bc, f32, k_ClusterDecay);
IMAGE_CONST(0x08a451c4, f32, k_ClusterTerminalDistance);
IMAGE_CONST(0x08a451c8, f32, k_ClusterSubstepScale);
IMAGE_CONST(0x08a451cc, f32, k_ClusterRampStep);
IMAGE_CONST(0x08a451d0, f32, k_ClusterAimRise);
IMAGE_CONST(0x08a451d4, f32, k_ClusterFixedCone);
IMAGE_CONST(0x08a451d8, f32, k_ClusterScatter);
IMAGE_CONST(0x08a451dc, f32, k_ClusterScatterHalf);
IMAGE_CONST(0x08a451e0, f32, k_ClusterBlastSize);

// ---- launch, impact and hit ---------------------------------------------------------------
// Creates a projectile owned by owner with its four init bytes; 0 when the pool is full.
GAME_FN(0x088bfe18, Wpn_SpawnProjectile, ObjectP, ObjectP owner, s8 weapon, s8 level, s8 part, u8 remote);
// Launches a carried projectile (spread 255).
GAME_FN(0x088bfea0, Wpn_Launch, void, ObjectP sender, ObjectP projectile, LaunchRecordP r);
// Spawns at start and launches toward end so that it arrives in n frames; vanish ends its life there.
GAME_FN(0x088c00b0, Wpn_LaunchAt, void, ObjectP shooter, Vec4P start, Vec4P end, s16 frames, s8 weapon, u8 vanish);
// Constructs the record's vector (writes nothing).
GAME_FN(0x088c2460, Wpn_InitLaunchRecord, void, LaunchRecordP r);
GAME_FN(0x088bfba4, Wpn_NoteLaunch, void, ObjectP projectile);
GAME_FN(0x088bfcc0, Wpn_NoteHit, void, ObjectP projectile, u32 at_player);
// which 0: by the player, 1: at the player.
GAME_FN(0x088c2528, Config_AddLaunchCount, void, ConfigP c, s32 which);
GAME_FN(0x088c2580, Config_AddHitCount, void, ConfigP c, s32 which);
GAME_FN(0x088c0414, Wpn_SpawnImpact, void, ObjectP projectile, ProjWorkP work);
GAME_FN(0x088c06e8, Wpn_ExplodeTracked, void, Vec4P point);
GAME_FN(0x088c03dc, Wpn_MarkDetonated, void, ObjectP projectile);
GAME_FN(0x088c099c, Wpn_ApplyHit, void, ObjectP source, ObjectP target, s16 damage, s8 kind);
GAME_FN(0x088c2498, Wpn_ShowMissNotice, void, AircraftP b);

// ---- the projectile object ------------------------------------------------------------------
// The class handler: v0 -1 after creation, the companion object for its query, else 0.
GAME_FN(0x088c1ab8, Wpn_ProjectileHandler, u32, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Wpn_ProjectileHandler);  // the class table's handler
GAME_FN(0x088c0cd4, Wpn_ProjectileCreate, void, ObjectP o, u8 msg, u32 arg);
GAME_FN(0x088c0bb8, Wpn_ApplyPartModifier, void, ObjectP o, u8 type, f32 value);
// Life and fuse: 1 when the projectile was just removed.
GAME_FN(0x088c1794, Wpn_ProjectileTick, s32, ObjectP o, ProjWorkP work);
GAME_FN(0x088c1980, Wpn_EnsureClass74Object, void, ObjectP o, ProjWorkP work);
GAME_FN(0x088bfdb0, Wpn_GetProjectileState, u8, ObjectP o);
GAME_FN(0x088bfde4, Wpn_GetProjectileKind, u8, ObjectP o);
GAME_FN(0x088bf96c, Wpn_DetailLevel, s32, ObjectP o);
GAME_REACHED_BY_ADDRESS(Wpn_DetailLevel);
GAME_FN(0x088bfa10, Wpn_SetModelVariant, void, ObjectP o, s16 model, s16 anim, u8 variant);
GAME_REACHED_BY_ADDRESS(Wpn_SetModelVariant);

// ---- guidance and motion --------------------------------------------------------------------
// This frame's segment against terrain and objects: 0, the terrain result, 3 object, 4 surface.
GAME_FN(0x088c96f8, Missile_StepCommon, s32, ObjectP o, ProjWorkP work, Ptr<u32> hit_object, Vec4P hit_point);
GAME_FN(0x088c9a44, Missile_HomingUpdate, s32, ObjectP o, ProjWorkP work);
GAME_REACHED_BY_ADDRESS(Missile_HomingUpdate);  // a flight routine of the class table
GAME_FN(0x088ca600, Missile_TurnToward, s32, Vec4P out, Vec4P pos, Vec4P vel, Vec4P aim, f32 max_turn, f32 cone);
GAME_FN(0x088ca870, Missile_AlignToVelocity, void, ObjectP o);
GAME_FN(0x088caa0c, Missile_SeekSubsteps, s32, SeekerP r);
GAME_FN(0x088cab18, Missile_SeekSubstepsLevel, s32, SeekerP r);
GAME_FN(0x088cad00, Missile_SeekSubstepsLoft, s32, SeekerP r);
// out = v + normalise(v) × d.
GAME_FN(0x088cb234, Wpn_PointAlong, void, Vec4P out, Vec4P v, f32 d);
GAME_FN(0x088bf600, Vec3_LengthSq, f32, Vec4P v);

// ---- homing variants, guided bomb and cluster missile -------------------------------------
GAME_FN(0x088cb404, Missile_UpdateLoftHoming, s32, ObjectP o, ProjWorkP work);
GAME_FN(0x088cbc64, Missile_UpdateLevelHoming, s32, ObjectP o, ProjWorkP work);
GAME_FN(0x088cc4e8, Missile_UpdateAimHoming, s32, ObjectP o, ProjWorkP work);
GAME_FN(0x088ce18c, Missile_UpdateGuidedBomb, s32, ObjectP o, ProjWorkP work);
GAME_FN(0x088ce8a0, Missile_UpdateClusterHoming, s32, ObjectP o, ProjWorkP work);
GAME_REACHED_BY_ADDRESS(Missile_UpdateLoftHoming);
GAME_REACHED_BY_ADDRESS(Missile_UpdateLevelHoming);
GAME_REACHED_BY_ADDRESS(Missile_UpdateAimHoming);
GAME_REACHED_BY_ADDRESS(Missile_UpdateGuidedBomb);
GAME_REACHED_BY_ADDRESS(Missile_UpdateClusterHoming);
// Time to fall from y0 to y1 with vertical speed v; the no-solution constant when none.
GAME_FN(0x088ce04c, Missile_ComputeFallTime, f32, f32 y0, f32 y1, f32 v);
GAME_FN(0x088d0dbc, SeekerRecord_Construct, void, SeekerP r);

// ---- impact routines, blast damage and probes ------------------------------------------------
// The impact routines of g_WpnImpactRoutines: 1 when done, 0 to be called again next frame.
GAME_FN(0x088d13a0, Missile_ExplodeDirect, s32, ObjectP o, ProjWorkP work);
GAME_FN(0x088d14f0, Missile_ExplodeBlast, s32, ObjectP o, ProjWorkP work);
GAME_FN(0x088d1658, Missile_ExplodeAhead, s32, ObjectP o, ProjWorkP work);
GAME_FN(0x088d18bc, Missile_ExplodeRolling, s32, ObjectP o, ProjWorkP work);
GAME_FN(0x088d2064, Missile_ExplodeCarpet, s32, ObjectP o, ProjWorkP work);
GAME_REACHED_BY_ADDRESS(Missile_ExplodeDirect);
GAME_REACHED_BY_ADDRESS(Missile_ExplodeBlast);
GAME_REACHED_BY_ADDRESS(Missile_ExplodeAhead);
GAME_REACHED_BY_ADDRESS(Missile_ExplodeRolling);
GAME_REACHED_BY_ADDRESS(Missile_ExplodeCarpet);
// Probes down from point (raised first unless at_point): hit kind, 0 none.
GAME_FN(0x088d1e64, Missile_ProbeDown, s32, Vec4P hit, Ptr<u32> object, Ptr<f32> distance, Vec4P point, s32 at_point);
// Probes start..end against terrain and targets: hit kind, 0 none; distance is the limit in
// and the hit's distance out.
GAME_FN(0x088d1714, Missile_ProbeSegment, s32, Vec4P hit, Ptr<u32> object, Ptr<f32> distance, Vec4P start, Vec4P end);
// Blast damage around impact_pos to the objects of the side mask, but leave_out.
GAME_FN(0x088d1054, Missile_ApplyAreaDamage, void, ObjectP projectile, ObjectP leave_out, u32 side_mask);
// One blast hit of victim, d2 its squared distance from impact_pos; victims that need a clear
// line (+136 bit 0x10) are hit only with one.
GAME_FN(0x088d0e2c, Missile_ApplyBlastHit, void, ObjectP projectile, ObjectP victim, s16 damage, s8 kind,
        ProjWorkP work, f32 d2);

IMAGE_CONST(0x08a452d0, f32, k_BlastLineW);  // also the line's extra reach
IMAGE_CONST(0x08a452d4, f32, k_ProbeSegmentW);
IMAGE_CONST(0x08a452d8, f32, k_RollingUp);
IMAGE_CONST(0x08a452dc, f32, k_RollingSideSpread);
IMAGE_CONST(0x08a452e0, f32, k_RollingAheadLo);
IMAGE_CONST(0x08a452e4, f32, k_RollingAheadHi);  // also the bursts' least side offset
IMAGE_CONST(0x08a452e8, f32, k_RollingDamping);
IMAGE_CONST(0x08a452ec, f32, k_RollingProbeBack);
IMAGE_CONST(0x08a452f0, f32, k_RollingProbeDistance);
IMAGE_CONST(0x08a452f4, f32, k_RollingGravity);
IMAGE_CONST(0x08a452f8, f32, k_ProbeDownW);
IMAGE_CONST(0x08a452fc, f32, k_ProbeDownRaise);
IMAGE_CONST(0x08a45300, f32, k_ProbeDownFloor);
IMAGE_CONST(0x08a45304, f32, k_CarpetProbeDistance);
IMAGE_CONST(0x08a45308, f32, k_CarpetScatter);
IMAGE_CONST(0x08a4530c, f32, k_CarpetScatterHalf);

// ---- falling bombs, the ballistic body, the stealth and empty routines -----------------------
// Flight routines of g_WpnClassRoutines.
GAME_FN(0x088cafe0, Missile_BombUpdate, s32, ObjectP o, ProjWorkP work);  // impact_kind
GAME_FN(0x088cb2e0, Missile_BallisticUpdate, void, ObjectP o, ProjWorkP work);
GAME_FN(0x088cfa74, Missile_UpdateFall, void, ObjectP o, ProjWorkP work);
GAME_FN(0x088cf660, Missile_UpdateFallDelayed, void, ObjectP o, ProjWorkP work);
GAME_FN(0x088d0cc8, Missile_UpdateStealth, void, ObjectP o, ProjWorkP work);
GAME_FN(0x088ce024, Missile_DoNothing, s32, ObjectP o, ProjWorkP work);
GAME_REACHED_BY_ADDRESS(Missile_BombUpdate);
GAME_REACHED_BY_ADDRESS(Missile_BallisticUpdate);
GAME_REACHED_BY_ADDRESS(Missile_UpdateFall);
GAME_REACHED_BY_ADDRESS(Missile_UpdateFallDelayed);
GAME_REACHED_BY_ADDRESS(Missile_UpdateStealth);
GAME_REACHED_BY_ADDRESS(Missile_DoNothing);
// Pitch and yaw of a direction into out[0] and out[1].
GAME_FN(0x088bfac8, Wpn_DirectionToAngles, void, Ptr<f32> out, Vec4P d);

// The falling bomb's speed boost by kind (10 to 29), one of three constants or none.
inline constexpr u32 kBombBoostFirstKind = 10;
inline constexpr u32 kBombBoostKinds = 20;
GUEST_VAR(0x08a45084, u32[kBombBoostKinds], g_WpnBombBoostTable);
IMAGE_CONST(0x08a45074, f32, k_BombBoostA);
IMAGE_CONST(0x08a45078, f32, k_BombBoostB);
IMAGE_CONST(0x08a4507c, f32, k_BombBoostC);
IMAGE_CONST(0x08a45080, f32, k_BombFallGravity);
IMAGE_CONST(0x08a450d4, f32, k_BallisticGravity);
IMAGE_CONST(0x08a44d2c, f32, k_WpnYawAlongPlusX);
IMAGE_CONST(0x08a44d30, f32, k_WpnYawAlongMinusX);
IMAGE_CONST(0x08a451e4, f32, k_FallDelayedGravity);
IMAGE_CONST(0x08a451e8, f32, k_FallDelayedParam);
IMAGE_CONST(0x08a451ec, f32, k_FallGravity);
IMAGE_CONST(0x08a451f0, f32, k_FallParam);

// The replay event (kind 8) of a falling bomb's companion effect.
struct GUEST_RECORD CompanionFxEvent {
  f32 pos[3];       // +0
  f32 velocity[3];  // +12
  f32 rotation[3];  // +24
  u16 effect;       // +36 effect id less 0x400
  u16 ten;          // +38 always 10
};
GUEST_LAYOUT(CompanionFxEvent, 40, (pos, 0), (velocity, 12), (rotation, 24), (effect, 36), (ten, 38));

// The side mask of a weapon fired by owner: 0 without one, 13 when its flag word has 0x2, else 10.
inline u32 wpn_side_mask(ObjectP owner) {
  if (!owner) return 0;
  return (as_proj(owner)->side_flags & OBJ140_SIDE_ALT) ? 13u : 10u;
}

// ---- small helpers of the weapon code -----------------------------------------------------
inline ObjectP wpn_object(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
inline u32 wpn_handle(Game g, ObjectP o) { return Obj_ToHandle(g, g_ObjectTable.ptr(), o); }
inline ProjWorkP work_of(ObjectP o) { return as_proj(o).at(&Projectile::work); }
inline bool is_player_object(ObjectP o) { return o && o == *g_PlayerTransform; }
// The WPN_PRM row of a weapon kind; a kind that names none of the registered table's rows reads
// row 0 instead of the memory after the table.
WpnPrmP wpn_prm_row(Game g, u32 kind);
// Fills a cleared probe record for the segment start..end along delta (the caller's own
// end − start, so that its rounding is kept), both ends with weight w, with the caller's cell
// list and the distance limit: what the collision queries read.
inline void wpn_fill_probe(Game g, CollProbeP q, Ptr<u8> cells, const Vec4& start, const Vec4& end, const Vec4& delta,
                           f32 w, f32 limit) {
  RayQuery_Construct(g, q);
  libc::memset(g, q, 0, sizeof(CollProbe));
  q->start = start;
  q->start.w = w;
  q->end = end;
  q->end.w = w;
  q->delta = delta;
  Vec4_Normalize(g, q.at(&CollProbe::dir), q.at(&CollProbe::delta));
  q->length = Vec4_Length(g, q.at(&CollProbe::delta));
  q->hitDist = limit;
  q->cells = cells.addr();
  q->cellCount = 0;
}
// Missiles of these classes count in the statistics.
inline bool wpn_counted_class(u8 c) { return c == 1 || c == 2 || c == 4 || c == 5; }
