// Loading the aircraft, its hit shape, the reset of the per-flight state, the model with its
// attached objects and the weapon mounts (declarations; written with the loading and reset
// code).
#pragma once
#include "game/player/player.h"

// ---- loading ----------------------------------------------------------------------------------
// One effect code of a fitted part and its value.
struct GUEST_RECORD TpPartEffect {
  u8 code;  // +0
  u8 _1[3];
  f32 value;  // +4
};
GUEST_LAYOUT(TpPartEffect, 8, (code, 0), (value, 4));
// One fitted part of TP_PARAM: 236 bytes, row group * 12 + option - 1.
struct GUEST_RECORD TpParamRow {
  f32 adjust[35];  // +0  added to the row's float at the same offset (not every offset)
  s16 durability;  // +140
  u8 spawn_state;  // +142
  u8 _143;
  f32 lockon_aid_air;       // +144
  f32 lockon_aid_ground;    // +148
  f32 missile_ammo_factor;  // +152
  f32 gun_rounds_factor;    // +156
  f32 rounds_factor[5];     // +160 the loadout slots' rounds
  u8 _180[4];
  TpPartEffect effects[3];  // +184
  u8 _208[13];
  s8 bar_air_to_air;     // +221
  s8 bar_air_to_ground;  // +222
  u8 _223[13];
};
GUEST_LAYOUT(TpParamRow, 236, (adjust, 0), (durability, 140), (spawn_state, 142), (lockon_aid_air, 144),
             (lockon_aid_ground, 148), (missile_ammo_factor, 152), (gun_rounds_factor, 156), (rounds_factor, 160),
             (effects, 184), (bar_air_to_air, 221), (bar_air_to_ground, 222));
using TpParamP = Ptr<TpParamRow>;

// The parts table holds five groups of twelve items; the option byte of a group (GameConfig
// +930, part of the saved progress) names item 1..12, 0 for none.
inline constexpr s32 kPartGroups = 5;
inline constexpr s32 kPartsPerGroup = 12;
// The item an option byte fits: a byte outside 1..12 (a save's, or a mod's) names no item of the
// group, and its row would lie in another group or past the table's 60 rows: nothing is fitted.
inline s32 fitted_part(s32 option) { return option >= 1 && option <= kPartsPerGroup ? option : 0; }

// The table names the loading looks up.
IMAGE_STRING(0x08a43434, k_PlayerTpParamName);
IMAGE_STRING(0x08a43444, k_PlayerPlParamName);
IMAGE_STRING(0x08a4347c, k_PlayerGunPrmName);
IMAGE_STRING(0x08a43488, k_PlayerMissionTableName);  // read in mission 12 only
IMAGE_STRING(0x08a43494, k_PlayerWpnPrmName);
// The part effect bodies of codes 6..25 (entry code - 6).
GUEST_VAR(0x08a433e4, u32[20], g_PlayerPartEffects);
// Gun mount presets, the object's box and the part effect scales.
IMAGE_CONST(0x08a433b4, f32, k_GunMountA);
IMAGE_CONST(0x08a433b8, f32, k_GunMountB);
IMAGE_CONST(0x08a433bc, f32, k_GunMountC);
IMAGE_CONST(0x08a433c0, f32, k_GunMountD);
IMAGE_CONST(0x08a433c4, f32, k_GunMountE);
IMAGE_CONST(0x08a433c8, f32, k_GunMountF);
IMAGE_CONST(0x08a433cc, f32, k_GunMountG);
IMAGE_CONST(0x08a433d0, f32, k_PlayerHitBoxX);
IMAGE_CONST(0x08a433d4, f32, k_PlayerHitBoxY);
IMAGE_CONST(0x08a433d8, f32, k_PlayerHitBoxZ);
IMAGE_CONST(0x08a433dc, f32, k_PartLockRangeScale);
IMAGE_CONST(0x08a433e0, f32, k_PartTargetRangeScale);
// The special flight modes' row values.
IMAGE_CONST(0x08a43458, f32, k_FreeFlightAltBestSpeed);
IMAGE_CONST(0x08a4345c, f32, k_FreeFlightAltCeiling);
IMAGE_CONST(0x08a43460, f32, k_FreeFlightVmax);
IMAGE_CONST(0x08a43464, f32, k_FreeFlightVmin);
IMAGE_CONST(0x08a43468, f32, k_FreeFlightVsettle);
IMAGE_CONST(0x08a4346c, f32, k_FreeFlightAltSpeedRef);
IMAGE_CONST(0x08a43470, f32, k_FreeFlightVAtAltRef);
IMAGE_CONST(0x08a43474, f32, k_FreeFlightAuthority);  // also the pitch and roll rate factor
IMAGE_CONST(0x08a43478, f32, k_FreeFlightAuthorityRamp);

// Folds the fitted parts of aircraft 24..30 into the live row.
GAME_FN(0x0886b8a0, Aircraft_ApplyParts, void, ObjectP o, AircraftP b, PlRowP row);
// One part effect code (9..15 an ability bit, other codes 6..25 through the image's table).
GAME_FN(0x0886b688, Aircraft_ApplyPartEffect, void, ObjectP o, AircraftP b, s32 code, f32 value);
// The special flight modes' values of the live row.
GAME_FN(0x0886daa8, Aircraft_FreeFlightOverride, void, PlRowP row);

// Loads the live row, the fitted parts, the free-flight override and the weapon rows; 1 when
// both weapon row pointers were set.
GAME_FN(0x0886dbd8, Aircraft_Load, s32, ObjectP o, AircraftP b, s32 aircraft);
// Respawn pose, probes, gun muzzle.
GAME_FN(0x0886af20, Aircraft_BuildHitShape, void, ObjectP o, AircraftP b, PlRowP r);
// Clears the work area (all of it with clear_all 1; 0 keeps the two attach handles).
GAME_FN(0x0886e214, Player_InitWork, void, PlayerWorkP w, s32 clear_all);
// Hit points by the mission level, then max_hp.
GAME_FN(0x0886a3c0, Player_ScaleDurability, void, ObjectP o, AircraftP b);
// Places and resets the aircraft from a placement record (or 0).
GAME_FN(0x0886a514, Player_ResetState, void, ObjectP o, AircraftP b, u32 placement);
GAME_FN(0x0886b5f4, Player_ConfigureObject, void, ObjectP o, u32 mask, u32 flags, u32 model_kind, u32 subtype);
// Model animation, attached objects, blend table (the second argument is not read).
GAME_FN(0x0886df34, Player_SetupModel, void, ObjectP o, u32 unused, s32 aircraft, s32 colour, u8 spawn);
GAME_FN(0x0886eee4, Player_SpawnPods, void, ObjectP o);
GAME_FN(0x0886ad8c, Aircraft_FindMountLocators, void, ObjectP o, AircraftP b, PlRowP r);
// attitude and the pods' pose.
GAME_FN(0x0886f0c0, Aircraft_UpdateMounts, void, ObjectP o);

// ---- reset and model ----------------------------------------------------------------------------
// The record an aircraft is placed from (the player object's user word at creation).
struct GUEST_RECORD PlayerPlacement {
  Vec4 position;  // +0
  f32 rot[3];     // +16 pitch, yaw, roll
  u32 word76;     // +28 copied into the object's word +76
};
GUEST_LAYOUT(PlayerPlacement, 32, (position, 0), (rot, 16), (word76, 28));
// The words a pod's class reads at creation.
struct GUEST_RECORD PodUserWords {
  s32 gun_row;      // +0 the aircraft's standard-missile row
  s32 special_row;  // +4 the equipped special weapon
};
GUEST_LAYOUT(PodUserWords, 8, (gun_row, 0), (special_row, 4));

IMAGE_CONST(0x08a43388, f32, k_SlotLockRangePerUnit);
IMAGE_STRING(0x08a4338c, k_MountLocatorFormat);  // (weapon row, index)
IMAGE_STRING(0x08a4339c, k_SharedMountFormat);   // special weapon 28: one name for every mount
IMAGE_STRING(0x08a433a4, k_EffectLocatorName0);
IMAGE_STRING(0x08a433ac, k_EffectLocatorName1);
IMAGE_STRING(0x08a434a0, k_PlayerModelFormat);    // (aircraft)
IMAGE_STRING(0x08a434b0, k_PlayerTextureFormat);  // (aircraft, colour)
IMAGE_STRING(0x08a434c0, k_PlayerAnimFormat);     // (aircraft)
IMAGE_STRING(0x08a434d0, k_PlayerBlendFormat);    // (aircraft)
IMAGE_STRING(0x08a434dc, k_PlayerUnusedFormat);   // built, never used
