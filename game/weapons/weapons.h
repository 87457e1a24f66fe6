// The weapon functions other subsystems call, and the tail of the cannon bullets' source file:
// its copy of the hit notice and its static initialiser entry (the weapon code declares the
// rest when it is written).
#pragma once
#include "game/layer/family.h"
#include "game/player/player.h"

// The standard-missile row of an aircraft (its PL_PARAM gun_weapon_row, sign-extended).
GAME_FN(0x088bf688, Wpn_GunWeaponRow, s32, s32 aircraft);
GAME_ALIAS(Wpn_GunWeaponRow, Wpn_GunRoundsByte);  // the match code's name
// Chooses a launch solution (0..3) from start to end point.
GAME_FN(0x088c317c, Wpn_LaunchShellByKind, void, ObjectP owner, Vec4P start, Vec4P end, u8 solution, f32 param);
GAME_ALIAS(Wpn_LaunchShellByKind, Wpn_SpawnEmitterByKind);  // the units' name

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
inline constexpr Family<HitNoticeOp, HitNoticeData, 1> k_HitNoticeFamily{{{
    {"gun", {{HitNoticeOp::ShowHitNotice, 0x088c88ac}}, {0x08a44fb4}},
}}};
constexpr const auto& family_of(HitNoticeOp) { return k_HitNoticeFamily; }
