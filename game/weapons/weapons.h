// The weapon functions other subsystems call, and the tail of the cannon bullets' source file:
// its copy of the hit notice and its static initialiser entry (the weapon code declares the
// rest when it is written).
#pragma once
#include "game/layer/family.h"
#include "game/player/player.h"
#include "game/layer/provisional/base.h"

// One row of the weapon parameter table WPN_PRM.PRM, indexed by weapon kind.
struct GUEST_RECORD WpnPrmRow {
  f32 reserved0;              // +0 not read
  f32 blast_radius;           // +4 area damage radius
  f32 seeker_turn_deg_s;      // +8 seeker half-angle, degrees
  f32 seeker_turn_per_frame;  // +12 largest seeker turn, degrees per second
  f32 max_speed;              // +16 guided speed limit
  f32 acceleration;           // +20 guided speed gain per frame-delta unit
  s16 life_frames;            // +24
  s16 damage_value;           // +26
  u8 weapon_class;            // +28 flight routine, 0..13
  u8 lock_kind;               // +29 2 air only, 3 ground only, else both
  u8 rack_count;              // +30 racks the special weapon occupies
  u8 _31;
  u8 impact_routine;  // +32 0..4
  u8 blast_effect;    // +33 the blast object's effect byte less 9
  u16 blast_size;     // +34
  u8 _36[4];
  s8 launch_sound;  // +40 player sound index, -1 none
  u8 _41[3];
};
GUEST_LAYOUT(WpnPrmRow, 44, (reserved0, 0), (blast_radius, 4), (seeker_turn_deg_s, 8), (seeker_turn_per_frame, 12),
             (max_speed, 16), (acceleration, 20), (life_frames, 24), (damage_value, 26), (weapon_class, 28),
             (lock_kind, 29), (rack_count, 30), (impact_routine, 32), (blast_effect, 33), (blast_size, 34),
             (launch_sound, 40));
using WpnPrmP = Ptr<WpnPrmRow>;

// The loaded tables the projectile code indexes in place (resource + 4): an edit of a loaded
// table takes effect on the next shot.
GUEST_VAR(0x08a99a94, u32, g_WpnPrmRows);   // WpnPrmRow[] by weapon kind
GUEST_VAR(0x08a99a98, u32, g_TpParamRows);  // TpParamRow[] (the fitted parts)

// Table resource names, the weapon resource name format and the fixed resources every loadout
// preloads.
IMAGE_STRING(0x08a44c64, k_WpnPrmName);
IMAGE_STRING(0x08a44c70, k_TpParamName);
IMAGE_STRING(0x08a44c80, k_PlParamName);
IMAGE_STRING(0x08a44cc8, k_WpnResourceFormat);
IMAGE_STRING(0x08a44cd0, k_WpnFixedResource0);
IMAGE_STRING(0x08a44cd8, k_WpnFixedResource1);
IMAGE_STRING(0x08a44ce0, k_WpnFixedResource2);
IMAGE_STRING(0x08a44ce8, k_WpnFixedResource3);
IMAGE_STRING(0x08a44cf0, k_WpnFixedResource4);
IMAGE_STRING(0x08a44cf8, k_WpnListResource2);
IMAGE_STRING(0x08a44d00, k_WpnListResource3);
// The source file and expression the slot check reports.
IMAGE_STRING(provisional::k_WpnAssertFile, k_WpnAssertFile);
IMAGE_STRING(provisional::k_WpnAssertExpression, k_WpnAssertExpression);
inline constexpr s32 kWpnSlotAssertLine = 145;
inline constexpr s32 kWpnSlotLast = 10;  // the check's bound; loadout slots are 0..4

// Whether `index` names a row of the table whose row 0 lies at `rows` (the resource's data plus
// its 4-byte header), by the size of the resource the registry holds there. Indexes come from
// aircraft, unit and part data, a peer or a replay, which a mod or the table editor may set to
// anything; a table the registry does not hold is not checked.
bool wpn_table_has_row(Game g, u32 rows, s32 index, u32 row_bytes);

GAME_FN(0x088bf634, Wpn_CacheParamTables, void);
// The standard-missile row of an aircraft (its PL_PARAM gun_weapon_row, sign-extended).
GAME_FN(0x088bf688, Wpn_GunWeaponRow, s32, s32 aircraft);
GAME_ALIAS(Wpn_GunWeaponRow, Wpn_GunRoundsByte);  // the match code's name
// The special weapon of a loadout slot (-1 empty); a slot outside 0..10 fails the assertion.
GAME_FN(0x088bf6ec, Wpn_SlotWeaponRow, s32, s32 aircraft, s32 slot);
// Loads the current aircraft's weapon resources under the loading screen.
GAME_FN(0x088bf7a4, Wpn_PreloadLoadout, void);
// Loads the resources of a list of weapon kinds (bytes), then the fixed ones.
GAME_FN(0x088bf8b0, Wpn_PreloadList, void, Ptr<const u8> kinds, s32 count);
// Chooses a launch solution (0..3) from start to end point.
GAME_FN(0x088c317c, Wpn_LaunchShellByKind, void, ObjectP owner, Vec4P start, Vec4P end, u8 solution, f32 param);
GAME_ALIAS(Wpn_LaunchShellByKind, Wpn_SpawnEmitterByKind);  // the units' name

// The lobbed shell (class 65): its work area (object +224) and the creation and update its
// class handler passes on.
struct GUEST_RECORD ShellWork {
  s16 steps_left;  // +0
  u8 _2[14];
  Vec4 velocity;  // +16 units per step
};
GUEST_LAYOUT(ShellWork, 32, (steps_left, 0), (velocity, 16));
// Creation: the argument (or, when it is 0, the user word) is the shell's ShellInit.
GAME_FN(0x088c3284, Wpn_ShellCreate, void, ObjectP shell, u8 msg, u32 init);
// One step under gravity; the shell lands on the terrain or at the end of its steps.
GAME_FN(0x088c3518, Wpn_ShellUpdate, void, ObjectP shell, u8 msg, u32 arg);
GAME_FN(0x088c3358, Wpn_ShellStep, void, ObjectP shell, u8 msg, u32 arg);

// The bullet file's static initialiser: the body (constructs its two Vec4 statics for (1,
// 0xFFFF)) and its entry.
GAME_FN(0x088c86dc, Gun_StaticInit, void, s32 phase, s32 priority);
GAME_FN(0x088c943c, Gun_StaticInitEntry, void);

// The hit notice: state_flags |= PLS_HIT_NOTICE and hit_notice_time = the notice time of the
// copy's file. The game carries it in more than one source file, each copy with its own
// notice-time constant; one body serves every copy.
enum class HitNoticeOp : u8 { ShowHitNotice, Count };
template <>
struct FamilyOp<HitNoticeOp::ShowHitNotice> {
  using Sig = void(AircraftP);
  static constexpr const char* name = "Wpn_ShowHitNotice";
};
// What differs between the copies: the address of the notice time in the image.
struct HitNoticeData {
  u32 notice_time;
};
// The copies, one row per source file that carries one.
inline constexpr Family<HitNoticeOp, HitNoticeData, 2> k_HitNoticeFamily{{{
    {"gun", {{HitNoticeOp::ShowHitNotice, 0x088c88ac}}, {0x08a44fb4}},
    {"launch", {{HitNoticeOp::ShowHitNotice, 0x088c24e0}}, {0x08a44eb0}},
}}};
constexpr const auto& family_of(HitNoticeOp) { return k_HitNoticeFamily; }

// The weapon launches of the combat units.
// Spawns the missile of the row at the shooter and launches it at the target, along aim x speed
// (target position - shooter position without an aim).
GAME_FN(0x088bff04, Wpn_UnitLaunch, void, ObjectP shooter, ObjectP target, u8 row, u8 param, Vec4P aim, f32 speed);
// Spawns an area hazard (class 64) at the position: an effect (selector 0 or 1, -1 at random)
// that hurts the player's aircraft once within its radius for duration frames.
GAME_FN(0x088c25d8, Wpn_SpawnClass64, ObjectP, ObjectP owner, Vec4P pos, s16 duration, s16 selector);
// One cannon shot of the mission bullet pool: aim is the base velocity per tick along the
// firing direction (the muzzle speed is added along it), gun selects the GUN_PRM row, hit 1
// makes a shot that can hit (0 a tracer only), part 9 or 10 adds the life bonus of part row 44
// or 45.
GAME_FN(0x088c46d0, Gun_FireUnit, void, ObjectP shooter, Vec4P origin, Vec4P aim, s32 gun, u8 hit, u8 part);
// The player's cannon shot from the muzzle with the aircraft's displacement this frame along the
// aim (nose and unused are not read); blend_air steers it toward a target whose flag word has
// 0x1000, blend_ground toward any other.
GAME_FN(0x088c40b4, Gun_FirePlayer, void, ObjectP target, Vec4P muzzle, Vec4P displacement, Vec4P nose, s32 gun_type,
        u32 unused, f32 blend_air, f32 blend_ground);
// 1 when the aim-homing missile follows a target or the current target is in the aim circle.
GAME_FN(0x088cd108, Wpn_HasAimTarget, s32);
// The HUD's wide ring asks it as the aim-point update of the current special weapon.
GAME_ALIAS(Wpn_HasAimTarget, Wpn_UpdateAimPoint);
