// The multiplayer statistics functions that the configuration and player code call (declarations;
// written with the multiplayer code).
#pragma once
#include "game/engine/config/config.h"
#include "game/player/player.h"

// Clears the four mission counters +304, +308, +312 and +316 of the configuration block.
GAME_FN(0x089a1b88, NetStats_ClearSavedTotals, void, ConfigP c);

// The local aircraft's remaining hit points off the local score (the aircraft was lost).
GAME_FN(0x08970ab8, NetStats_OnPlayerLost, void);
// Moves the damage (capped by the hit points) from the local score to the attacker's.
GAME_FN(0x0896fe78, NetStats_OnPlayerDamaged, void, s32 hp_before, s32 attacker_slot, s32 damage);
// Per-frame scoring of the local player.
GAME_FN(0x08970b1c, NetStats_PlayerFrameScoring, void);
// Applies the local player's handicap levels to the aircraft.
GAME_FN(0x08986048, NetHandicap_ApplyToAircraft, void, AircraftP b);
// The local player's slot in the match block.
GAME_FN(0x0896a3e4, Net_GetLocalPlayer, s32);
// Counts a death of the player in that slot.
GAME_FN(0x0896f78c, NetStats_IncDeaths, void, s32 slot);
// Counts a loss of the local player's current life.
GAME_FN(0x0896f56c, NetStats_IncLifeLosses, void);
// Fills a respawn record (aircraft, colour, weapon slot) for the local player's next life from
// the match rules and the aircraft selection: 1, or 0 for no record.
GAME_FN(0x0899cc54, NetMatch_GetRespawnSelection, s32, Ptr<u8> record);
GAME_ALIAS(NetMatch_GetRespawnSelection, NetMatch_PlaceRespawn);
// Credits a damaging hit on a unit in the match statistics: the unit's slot, its hit points
// before the hit, the source's slot and the damage.
GAME_FN(0x089702a0, NetStats_CreditGroundKill, void, s32 slot, s32 hp_before, s32 source_slot, s32 damage);
// Shares a side's team event among the players of that team (team 0 or 1).
GAME_FN(0x08970f6c, NetStats_ShareTeamAward, void, s32 team);
GAME_ALIAS(NetStats_ShareTeamAward, NetStats_CreditEntityKill);
// The same for a hit on a mission target.
GAME_FN(0x08970788, NetStats_CreditTargetKill, void, s32 slot, s32 hp_before, s32 source_slot, s32 damage);
// The local player's handicap weapon level: the rack projectiles' level in a match.
GAME_FN(0x08986008, NetHandicap_GetWeaponLevel, s32);
GAME_ALIAS(NetHandicap_GetWeaponLevel, NetHandicap_GetGunLevel);
