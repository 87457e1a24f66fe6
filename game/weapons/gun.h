// Cannon bullets: the mission's pool of 256 shot records and the object that steps and draws
// it, the tracers every live shot is drawn as, the replay's own pool of recorded shots, and
// the lobbed shell's class handler, which lives in the same source file.
//
//   bullets.cpp          the pool, the shots of the player and the units, the step, the impact
//   tracers.cpp          the tracer pass of both pools and the lobbed shell's handler
//   replay_bullets.cpp   the replay pool: re-fired shots, recorded impacts, its object
//
// Bullets are records, not objects: a shot takes the record at g_BulletNext whatever it holds,
// so the 257th shot in flight replaces the oldest.
#pragma once
#include "game/collision/collision.h"
#include "game/weapons/weapons.h"

// ---- records ------------------------------------------------------------------------------
// One row of GUN_PRM.PRM, by the aircraft's gun_type.
struct GUEST_RECORD GunPrmRow {
  u8 _0;             // +0 not read by the cannon code
  s8 power;          // +1 damage of every bullet of the gun
  s8 tracer_kind;    // +2 0 and 1 light tracers, 2 heavy ones
  u8 single_barrel;  // +3 1: one muzzle (read by the player's gun)
  f32 life_scale;    // +4 factor of the bullet life
};
GUEST_LAYOUT(GunPrmRow, 8, (_0, 0), (power, 1), (tracer_kind, 2), (single_barrel, 3), (life_scale, 4));
using GunPrmP = Ptr<GunPrmRow>;

// One shot of the mission pool. The twelve bytes of pos and the owner handle behind them are
// read together as one Vec4 (the handle its w).
struct GUEST_RECORD BulletRecord {
  u32 hit_mask;    // +0  side bits the shot tests (13 or 10); left as it was without an owner
  s16 damage;      // +4  sent with the hit
  s8 tracer_kind;  // +6  tracer batch, width and impact sound
  u8 collides;     // +7  1 tested against objects and terrain; 0 visual only
  u8 active;       // +8  1 in use
  u8 draw_class;   // +9  tracer batch 1..4 of the last draw pass, 0 not drawn
  u8 _10[6];
  f32 pos[3];        // +16 world position
  u32 owner_handle;  // +28 the shooter's handle
  f32 vel[3];        // +32 per 60 Hz tick
  f32 life;          // +44 60 Hz ticks left
};
GUEST_LAYOUT(BulletRecord, 48, (hit_mask, 0), (damage, 4), (tracer_kind, 6), (collides, 7), (active, 8),
             (draw_class, 9), (_10, 10), (pos, 16), (owner_handle, 28), (vel, 32), (life, 44));
using BulletP = Ptr<BulletRecord>;

// One recorded shot of the replay pool, at the pool index the shot had when it was recorded.
struct GUEST_RECORD ReplayBulletRecord {
  f32 pos[3];      // +0
  u8 state;        // +12 kReplayBullet*
  s8 tracer_kind;  // +13
  u8 draw_class;   // +14
  u8 _15;          // +15 cleared with the state
  f32 vel[3];      // +16 per 60 Hz tick, as recorded
  f32 life;        // +28 60 Hz ticks left
};
GUEST_LAYOUT(ReplayBulletRecord, 32, (pos, 0), (state, 12), (tracer_kind, 13), (draw_class, 14), (_15, 15), (vel, 16),
             (life, 28));
using ReplayBulletP = Ptr<ReplayBulletRecord>;
inline constexpr u8 kReplayBulletFree = 0;
inline constexpr u8 kReplayBulletMoving = 1;
inline constexpr u8 kReplayBulletFired = 0xFF;  // not moved yet

// A tracer vertex (GE vertex type 0x182: 16-bit texture coordinates, float position), the
// position relative to the camera.
struct GUEST_RECORD TracerVertex {
  u16 u;  // +0
  u16 v;  // +2
  f32 x;  // +4
  f32 y;  // +8
  f32 z;  // +12
};
GUEST_LAYOUT(TracerVertex, 16, (u, 0), (v, 2), (x, 4), (y, 8), (z, 12));
using TracerVertexP = Ptr<TracerVertex>;
inline constexpr u32 kTracerVertexType = 0x182;

// Replay events of the cannon, recorded on the player's object (guest locals).
struct GUEST_RECORD GunFireEvent {
  f32 pos[3];     // +0  start position
  f32 vel[3];     // +12 velocity
  u8 type;        // +24 gun type | 0x80 (part of TP_PARAM row 44) | 0x40 (row 45)
  u8 pool_index;  // +25
  u8 _26[2];
};
GUEST_LAYOUT(GunFireEvent, 28, (pos, 0), (vel, 12), (type, 24), (pool_index, 25), (_26, 26));
struct GUEST_RECORD GunImpactEvent {
  f32 pos[3];     // +0  hit position
  u8 hit_kind;    // +12 1..3
  u8 pool_index;  // +13
  u8 _14[2];
};
GUEST_LAYOUT(GunImpactEvent, 16, (pos, 0), (hit_kind, 12), (pool_index, 13), (_14, 14));
inline constexpr u32 kReplayGunFire = 4;
inline constexpr u32 kReplayGunImpact = 5;
inline constexpr u8 kGunPartRow44 = 0x80;
inline constexpr u8 kGunPartRow45 = 0x40;

// ---- globals --------------------------------------------------------------------------------
inline constexpr u32 kBulletCount = 256;
GUEST_VAR(0x08a99ba0, BulletRecord[kBulletCount], g_BulletPool);
GUEST_VAR(0x08a9cba0, u8, g_BulletNext);    // the record the next shot takes
GUEST_VAR(0x08a9cba4, u32, g_GunPrmRows);   // GunPrmRow[] by gun type (resource + 4)
GUEST_VAR(0x08a99b70, u16, g_TracerTexA);   // texture number of the light tracers
GUEST_VAR(0x08a99b72, u16, g_TracerTexB);   // of the heavy tracers
GUEST_VAR(0x08a99b80, Vec4, g_GunStaticA);  // constructed at start-up, not used further
GUEST_VAR(0x08a99b90, Vec4, g_GunStaticB);
GUEST_VAR(0x08a9cbb0, ReplayBulletRecord[kBulletCount], g_ReplayBulletPool);
GUEST_VAR(0x08a9ebb0, u8, g_ReplayBulletNext);  // cleared with the replay pool, not read

// Resource names: the gun table and the two tracer textures.
IMAGE_STRING(0x08a44f40, k_GunPrmName);
IMAGE_STRING(0x08a44f4c, k_TracerTexAName);
IMAGE_STRING(0x08a44f5c, k_TracerTexBName);

// Impact tables by hit kind 1..3 (entry k at table + 4k): effect ids (+ 0x400), and the sound
// ids of light and of heavy tracers.
GUEST_VAR(0x08a574b4, u32[3], g_GunImpactEffects);
GUEST_VAR(0x08a574c0, u32[3], g_GunImpactSoundsLight);
GUEST_VAR(0x08a574cc, u32[4], g_GunImpactSoundsHeavy);
// Tracer widths by tracer kind: the mission pool's and the replay pool's.
GUEST_VAR(0x08a574dc, f32[3], g_TracerWidths);
GUEST_VAR(0x08a574e8, f32[2], g_ReplayTracerWidths);

// Shots and the step.
IMAGE_CONST(0x08a44f0c, f32, k_BulletFloor);      // a visual-only shot below this height ends
IMAGE_CONST(0x08a44f10, f32, k_BulletProbeW);     // w of the segment query's points
IMAGE_CONST(0x08a44f14, f32, k_BulletProbeDist);  // best-hit distance the query starts from
IMAGE_CONST(0x08a44f1c, f32, k_GunMuzzleSpeed);   // the player's shot
IMAGE_CONST(0x08a44f24, f32, k_GunLifeFactor);
IMAGE_CONST(0x08a44f28, f32, k_GunUnitMuzzleSpeed);  // a unit's shot
IMAGE_CONST(0x08a44f2c, f32, k_GunType8Scale);
IMAGE_CONST(0x08a44f30, f32, k_GunUnitLifeFactor);
IMAGE_CONST(0x08a44f34, f32, k_GunImpactParam);  // the impact effect's size
IMAGE_CONST(0x08a44f38, f32, k_ReplayLifeFactor);
IMAGE_CONST(0x08a44f3c, f32, k_ReplayImpactParam);

// The tracer pass: one set of constants per pool.
IMAGE_CONST(0x08a44f6c, f32, k_TracerRefLife);
IMAGE_CONST(0x08a44f70, f32, k_TracerFarSq);
IMAGE_CONST(0x08a44f74, f32, k_TracerFarDepth);
IMAGE_CONST(0x08a44f78, f32, k_TracerViewDot);
IMAGE_CONST(0x08a44f7c, f32, k_TracerWidthFactor);
IMAGE_CONST(0x08a44f80, f32, k_TracerLightTail);
IMAGE_CONST(0x08a44f84, f32, k_TracerHeavyTail);
IMAGE_CONST(0x08a44f88, f32, k_TracerHeavyGrowth);
IMAGE_CONST(0x08a44f8c, f32, k_TracerNearDepth);
IMAGE_CONST(0x08a44f90, f32, k_ReplayTracerRefLife);
IMAGE_CONST(0x08a44f94, f32, k_ReplayTracerFarSq);
IMAGE_CONST(0x08a44f98, f32, k_ReplayTracerFarDepth);
IMAGE_CONST(0x08a44f9c, f32, k_ReplayTracerViewDot);
IMAGE_CONST(0x08a44fa0, f32, k_ReplayTracerWidthFactor);
IMAGE_CONST(0x08a44fa4, f32, k_ReplayTracerLightTail);
IMAGE_CONST(0x08a44fa8, f32, k_ReplayTracerHeavyTail);
IMAGE_CONST(0x08a44fac, f32, k_ReplayTracerHeavyGrowth);
IMAGE_CONST(0x08a44fb0, f32, k_ReplayTracerNearDepth);

// The lobbed shell's line: its ends along the velocity and its colour (red, green; blue).
IMAGE_CONST(0x08a44ef8, f32, k_ShellLineBack);
IMAGE_CONST(0x08a44efc, f32, k_ShellLineLength);
IMAGE_CONST(0x08a44f00, f32, k_ShellLineRed);
IMAGE_CONST(0x08a44f04, f32, k_ShellLineGreen);
IMAGE_CONST(0x08a44f08, f32, k_ShellLineBlue);

// ---- functions ------------------------------------------------------------------------------
// Mission start: the gun table, an empty pool, the tracer textures, no hit slot.
GAME_FN(0x088c4e64, Gun_Init, void);
// Row `type` of GUN_PRM, computed at each use (an edited table counts at the next shot).
GAME_FN(0x088c9618, Gun_PrmRow, GunPrmP, s32 type);
GAME_FN(0x088c946c, Bullet_Init, void, BulletP r, ObjectP owner, Vec4P pos, Vec4P vel, s16 damage, u8 tracer_kind,
        u8 collides, f32 life);
// The bullet pool object's handler: steps the live shots (update) and draws the tracers (10).
GAME_FN(0x088c4f80, Gun_PoolHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Gun_PoolHandler);  // the class table's handler
GAME_FN(0x088c3918, Gun_StepBullet, void, s32 index);
// Ends a shot at the hit position with the impact effect and sound, and records the impact.
GAME_FN(0x088c4964, Gun_BulletImpact, void, s32 index, s32 hit_kind, Vec4P pos);

// Tracer vertices and the reference point of the squared distances (kept in a vector-unit
// register between the two calls).
GAME_FN(0x088c964c, Gun_PutVertexPos, void, TracerVertexP v, Vec4P point, Vec4P ref);
GAME_FN(0x088c9698, Gun_LoadRefPoint, void, Vec4P point);
GAME_FN(0x088c96c0, Gun_RefDistSq, f32, Vec4P point);
// The class-65 lobbed shell's handler: creation and update by the shell code, a line in pass 10.
GAME_FN(0x088c359c, Wpn_ShellHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Wpn_ShellHandler);

// The replay pool.
GAME_FN(0x088c4f00, Gun_InitPlayback, void);
GAME_FN(0x088c4bbc, Gun_ReplayFire, void, Vec4P pos, Vec4P vel, u8 type, u8 pool_index);
GAME_FN(0x088c4cc4, Gun_ReplayImpact, void, Vec4P pos, u8 hit_kind, u8 pool_index);
GAME_FN(0x088c9590, Bullet_InitReplay, void, ReplayBulletP r, Vec4P pos, Vec4P vel, u8 tracer_kind, f32 life);
GAME_FN(0x088c3efc, Gun_StepReplayBullet, void, s32 index);
GAME_FN(0x088c6bf8, Gun_ReplayPoolHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Gun_ReplayPoolHandler);

// The tracer pass over one pool (message 10 of either pool object).
struct TracerConsts {
  ImageConst<f32> ref_life, far_sq, far_depth, near_depth, view_dot, width_factor, light_tail, heavy_tail, heavy_growth;
  u32 widths;  // the f32 widths by tracer kind
};
inline constexpr TracerConsts k_BulletTracers{
    k_TracerRefLife,     k_TracerFarSq,     k_TracerFarDepth,  k_TracerNearDepth,   k_TracerViewDot,
    k_TracerWidthFactor, k_TracerLightTail, k_TracerHeavyTail, k_TracerHeavyGrowth, g_TracerWidths.addr};
inline constexpr TracerConsts k_ReplayTracers{
    k_ReplayTracerRefLife,     k_ReplayTracerFarSq,       k_ReplayTracerFarDepth,  k_ReplayTracerNearDepth,
    k_ReplayTracerViewDot,     k_ReplayTracerWidthFactor, k_ReplayTracerLightTail, k_ReplayTracerHeavyTail,
    k_ReplayTracerHeavyGrowth, g_ReplayTracerWidths.addr};
// What the pass reads of a record: where its fields lie in one pool's records.
struct TracerPool {
  u32 base;
  u32 stride;
  u32 live;         // offset of the byte that is 0 for a free record
  u32 tracer_kind;  // s8
  u32 draw_class;   // u8, written
  u32 pos, vel, life;
};
void draw_tracers(Game g, const TracerPool& pool, const TracerConsts& k);

// Impact effect and sound shared by a shot's impact and a recorded one.
void gun_impact_effects(Game g, s32 hit_kind, s8 tracer_kind, Vec4P pos, f32 effect_param);
