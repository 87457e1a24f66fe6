// The synthetic disc's weapons: what the projectile code (class 63) reads of the image, so that
// missiles, the special weapon and a bomb fly from the player's racks and the units fire theirs.
//
//   the class-table word of class 63 and the projectile handler's message table, the flight
//   routine of each weapon class and the impact routines, and the constants of the guided and
//   falling routines, the blast and the probes;
//   the weapon table's rows (WPN_PRM.PRM) by weapon kind: the player's standard missile
//   (kSyntheticMissileKind), the special weapons of the aircraft's two loadout slots (a loft
//   missile, kSyntheticSpecialKind, and a bomb, kSyntheticBombKind) and the units' missile
//   (kSyntheticUnitMissileKind); the gun table's rows (GUN_PRM.PRM), the units' cannon among them;
//   the mission's level container (NPCLEVEL.OMD): the units' cannon and missile records.
#pragma once
#include <vector>

#include "runtime/core/types.h"

class SyntheticGame;

// Weapon kinds: rows of the weapon table.
inline constexpr u8 kSyntheticMissileKind = 0;
inline constexpr u8 kSyntheticSpecialKind = 1;
inline constexpr u8 kSyntheticBombKind = 2;
inline constexpr u8 kSyntheticUnitMissileKind = 40;
// Rounds of the standard missile and of each special weapon.
inline constexpr u8 kSyntheticMissileRounds = 40;
inline constexpr s8 kSyntheticSpecialRounds = 4;

// The weapon classes the rows use, each a flight routine of the image's class table: a homing
// missile, a lofting one, a falling bomb.
inline constexpr u8 kSyntheticHomingClass = 1;
inline constexpr u8 kSyntheticLoftClass = 2;
inline constexpr u8 kSyntheticBombClass = 3;

// The weapon and gun tables' rows, and the level container of the units' weapons.
std::vector<std::vector<u8>> synthetic_weapon_rows();
std::vector<std::vector<u8>> synthetic_gun_rows();
std::vector<u8> synthetic_unit_levels();

// The level kinds and rows the units' parameter rows name: the cannon (kind 1) and the
// missile (kind 2), each at row 0 of its section.
inline constexpr s8 kSyntheticGunLevelKind = 1;
inline constexpr s8 kSyntheticMissileLevelKind = 2;

// Plants the projectile code's words of the image.
void plant_weapons(SyntheticGame& game);
