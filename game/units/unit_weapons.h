// The weapons of combat units. A unit has two weapon slots in its record (WeaponSlot, entity.h):
// each names a weapon kind 0..7 and a row of the mission's level tables, from which the binders
// take the weapon record of the unit's level. While a unit attacks, its AI calls
// Unit_FireWeapons once per update and slot; it applies the common gates and runs the routine
// of the slot's kind:
//
//   1  cannon bursts with reload (Unit_WeaponGun)
//   2, 5  missiles with lock-on and radio warnings (Unit_WeaponMissile)
//   3  flak bursts at random points (Unit_WeaponFlak)
//   4  emitter salvos (Unit_WeaponEmitterSalvo)
//   6  a timed beam (Unit_WeaponBeam)
//   7  a cannon that glows before it fires (Unit_WeaponChargedGun)
//
// In the notes below X is the unit's object, Y its record, W the slot and Q the slot's weapon
// record.
//
//   unit_guns.cpp      the slot reset, the cannon, the line of fire, the anti-object cannon,
//                      the dispatch
//   unit_specials.cpp  the missile and special-weapon kinds
#pragma once
#include "game/engine/math/vector.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/entity.h"

// ---- weapon records (level sections 1..7 of the mission's level tables) ----------------------
// Kind 1: the cannon, 24 bytes.
struct GUEST_RECORD GunWeaponRecord {
  u8 _0[4];
  f32 range;          // +4  half size of the engagement box around the unit
  f32 cone;           // +8  half angle of the lock cone around the mount's forward axis
  s16 burst_length;   // +12 frames
  s16 reload;         // +14 frames
  s16 shot_interval;  // +16 frames between shots
  s16 hit_chance;     // +18 percent
  f32 spread;         // +20 radians
};
GUEST_LAYOUT(GunWeaponRecord, 24, (range, 4), (cone, 8), (burst_length, 12), (reload, 14), (shot_interval, 16),
             (hit_chance, 18), (spread, 20));

// Kinds 2 and 5: missiles, 16 bytes.
struct GUEST_RECORD MissileWeaponRecord {
  u8 _0[2];
  s8 missile_row;  // +2  40..59 or 99; anything else launches row 99
  u8 _3;
  f32 range;      // +4
  f32 cone;       // +8
  s16 lock_time;  // +12 frames
  s16 reload;     // +14 frames
};
GUEST_LAYOUT(MissileWeaponRecord, 16, (missile_row, 2), (range, 4), (cone, 8), (lock_time, 12), (reload, 14));

// Kind 3: flak, 20 bytes.
struct GUEST_RECORD FlakWeaponRecord {
  u8 _0[4];
  f32 range;  // +4
  u8 _8[2];
  s16 lowest;        // +10 burst heights (absolute)
  s16 highest;       // +12
  s16 spread_width;  // +14 of the burst point around the unit in x and z
  s16 interval;      // +16 frames
  s16 hit_chance;    // +18 percent
};
GUEST_LAYOUT(FlakWeaponRecord, 20, (range, 4), (lowest, 10), (highest, 12), (spread_width, 14), (interval, 16),
             (hit_chance, 18));

// Kind 4: emitter salvos, 16 bytes.
struct GUEST_RECORD SalvoWeaponRecord {
  u8 _0[4];
  s16 emitter_param;  // +4
  u8 _6[2];
  s16 delay_a;       // +8  the salvo delay is delay_a + delay_b frames
  s8 shot_interval;  // +10 frames between shots
  s8 shots;          // +11 per salvo
  s16 delay_b;       // +12
  u8 _14[2];
};
GUEST_LAYOUT(SalvoWeaponRecord, 16, (emitter_param, 4), (delay_a, 8), (shot_interval, 10), (shots, 11), (delay_b, 12));

// Kind 6: the beam, 16 bytes.
struct GUEST_RECORD BeamWeaponRecord {
  u8 _0[4];
  f32 range;     // +4
  f32 cone;      // +8
  s16 duration;  // +12 frames
  s16 period;    // +14 frames
};
GUEST_LAYOUT(BeamWeaponRecord, 16, (range, 4), (cone, 8), (duration, 12), (period, 14));

// Kind 7: the charged gun, 24 bytes.
struct GUEST_RECORD ChargedGunWeaponRecord {
  u8 _0[4];
  f32 range;          // +4
  f32 cone;           // +8
  s16 burst_length;   // +12 frames
  s16 period;         // +14 frames
  s16 shot_interval;  // +16 frames between shots
  s16 hit_chance;     // +18 percent
  u8 _20[4];
};
GUEST_LAYOUT(ChargedGunWeaponRecord, 24, (range, 4), (cone, 8), (burst_length, 12), (period, 14), (shot_interval, 16),
             (hit_chance, 18));

// Record flags (UnitRecord +140) of the weapons.
inline constexpr u32 RECF_RESTRAINED = 0x2;      // missiles fire only on a random draw by level
inline constexpr u32 RECF_NO_CONE = 0x10;        // no lock cone test
inline constexpr u32 RECF_FAST_RELOAD = 0x8000;  // side-1 units: half reload, shorter lock time
// Behaviour flag (+148): the charged gun's glow object is present.
inline constexpr u32 BEHF_GLOW = 0x1000;
// Event flags (+212).
inline constexpr u32 EVF_HOLD_FIRE = 0x100;
inline constexpr u32 EVF_AIM_AHEAD = 0x200;
// Unit flags of a target that scale a missile's lock time.
inline constexpr u32 UNITF_LOCK_SLOW = UNITF_CLASS_1000000;
inline constexpr u32 UNITF_LOCK_SLOWER = UNITF_CLASS_2000000;

// The jump table of the dispatch: kind 0..7 to its block.
GUEST_VAR(0x08a45b50, u32[8], g_UnitWeaponJumpTable);

// ---- image constants ------------------------------------------------------------------------
IMAGE_CONST(0x08a45adc, f32, k_AntiObjectShotScale);  // aim length of the anti-object cannon
IMAGE_CONST(0x08a45ae0, f32, k_LineProbeW);           // w of the line probe's end points
IMAGE_CONST(0x08a45ae4, f32, k_LineProbeMaxDistance);
IMAGE_CONST(0x08a45ae8, f32, k_GunConeNarrowDivisor);  // cone -= b / divisor x factor
IMAGE_CONST(0x08a45aec, f32, k_GunConeNarrowFactor);
IMAGE_CONST(0x08a45af0, f32, k_GunMuzzleHeight);   // origin raised for ground units
IMAGE_CONST(0x08a45af4, f32, k_GunMountDistance);  // the mount rebuild's distance
IMAGE_CONST(0x08a45af8, f32, k_MissileFastLockDivisor);
IMAGE_CONST(0x08a45afc, f32, k_MissileSlowLockFactor);
IMAGE_CONST(0x08a45b00, f32, k_MissileSlowerLockFactor);
IMAGE_CONST(0x08a45b04, f32, k_MissileKind5HoldHeight);  // kind 5 waits while the player is below
IMAGE_CONST(0x08a45b08, f32, k_MissileConeNarrowDivisor);
IMAGE_CONST(0x08a45b0c, f32, k_MissileConeNarrowFactor);
IMAGE_CONST(0x08a45b10, f32, k_MissileSlowSpeed);   // speeds at or below it launch at
IMAGE_CONST(0x08a45b14, f32, k_MissileMinSpeed);    //   this speed
IMAGE_CONST(0x08a45b18, f32, k_MissileLaunchBump);  // height added for ground launchers
IMAGE_CONST(0x08a45b1c, f32, k_MissileLeadFactor);
IMAGE_CONST(0x08a45b20, f32, k_BeamLength);
IMAGE_CONST(0x08a45b24, f32, k_BeamMissileSpeed);
IMAGE_CONST(0x08a45b28, f32, k_BeamHitLo);  // the player is hit inside these bounds
IMAGE_CONST(0x08a45b2c, f32, k_BeamHitHi);  //   of the beam's local x and y
IMAGE_CONST(0x08a45b30, f32, k_GlowHeight);
IMAGE_CONST(0x08a45b34, f32, k_GlowReach);  // horizontal reach along the barrel
IMAGE_CONST(0x08a45b38, f32, k_GlowRise);   // vertical reach along the barrel
IMAGE_CONST(0x08a45b3c, f32, k_GlowParam);
IMAGE_CONST(0x08a45b40, f32, k_ChargedAimRatio);
IMAGE_CONST(0x08a45b44, f32, k_ChargedAimWalk);
IMAGE_CONST(0x08a45b48, f32, k_ChargedAimStart);
IMAGE_CONST(0x08a45b4c, f32, k_ChargedShotScale);

// ---- slots, cannon and dispatch (unit_guns.cpp) ----------------------------------------------
// Timer and counters 0; the weapon record and the level stay.
GAME_FN(0x088db458, Entity_InitMissionRecord, void, Ptr<WeaponSlot> w);
// Kind 1: one update of the cannon slot; row is the slot's table row (row 4 fires gun type 5).
GAME_FN(0x088db73c, Unit_WeaponGun, void, UnitP o, RecordP r, Ptr<WeaponSlot> w, s32 row);
// 1 when the collision query along the segment from the unit to its target hits something.
GAME_FN(0x088db5f8, Unit_IsLineBlocked, s32, UnitP o, RecordP r);
// The turret cannon against an object: a shot every fourth call, and after 5..8 shots the target
// is hit and dropped.
GAME_FN(0x088db4a0, Unit_FireAtObject, void, UnitP o, RecordP r, Ptr<WeaponSlot> w, s32 gun);
// The target of the unit in slot 2..254 while the slot is active, else 0.
GAME_FN(0x088dacdc, Entity_GetRecordWord128, UnitP, UnitP o);
// The one entry through which the AI fires a slot: the gates, then the kind's routine.
GAME_FN(0x088de104, Unit_FireWeapons, void, UnitP o, RecordP r, Ptr<WeaponSlot> w, s8 kind, s8 row);

// ---- missiles and special weapons (unit_specials.cpp) ----------------------------------------
GAME_FN(0x088dc068, Unit_WeaponMissile, void, UnitP o, RecordP r, Ptr<WeaponSlot> w, s32 kind);
GAME_FN(0x088dce48, Unit_WeaponFlak, void, UnitP o, RecordP r, Ptr<WeaponSlot> w);
GAME_FN(0x088dd078, Unit_WeaponEmitterSalvo, void, UnitP o, RecordP r, Ptr<WeaponSlot> w);
GAME_FN(0x088dd20c, Unit_WeaponBeam, void, UnitP o, RecordP r, Ptr<WeaponSlot> w);
GAME_FN(0x088dd8d0, Unit_WeaponChargedGun, void, UnitP o, RecordP r, Ptr<WeaponSlot> w);

// ---- helpers of the kind routines ------------------------------------------------------------
// The slot's timer and counters count toward thresholds from data: they stop at the s16 limits
// rather than wrap around and start a count again.
inline s16 slot_inc(s16 v) { return v == 0x7fff ? v : static_cast<s16>(v + 1); }
inline s16 slot_dec(s16 v) { return v == -0x8000 ? v : static_cast<s16>(v - 1); }

// The mount matrix of the unit's pose block (UnitPoseBlock +64).
inline MtxP mount_matrix(RecordP r) { return r->pose.at<Mtx>(64); }

// A lock cone narrowed by the player's flight block byte, never below 0.
inline f32 narrowed_cone(f32 cone, f32 divisor, f32 factor) {
  const u8 b = g_PlayerAircraft->spawn_state;
  if (b > 0) {
    cone -= static_cast<f32>(b) / divisor * factor;
    if (cone < 0.0f) cone = 0.0f;
  }
  return cone;
}

// A one-shot sound at the unit's position.
inline void play_unit_sound(Game g, u32 id, UnitP o) {
  Replay_PlaySound(g, id, o.at(&CombatUnit::pos), Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
}
