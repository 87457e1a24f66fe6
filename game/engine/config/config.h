// The game configuration block g_Config and its accessors (declarations; written with the
// configuration code). Only the fields other subsystems use so far are named.
#pragma once
#include "game/layer/game.h"

// The configuration block: 7400 bytes.
struct GUEST_RECORD GameConfig {
  u8 _0[280];
  u32 kill_value_total;   // +280 summed kill values of the units the player destroyed
  u8 _284[4];
  u16 kills_air;          // +288 aircraft and placement type 7 units destroyed by the player
  u16 kills_ground;       // +290 units of the other placement types
  u16 kills_type5;        // +292 placement type 5 units
  u16 kills_gun;          // +294 kills credited to the gun
  u8 _296[24];
  u8 play_mode;           // +320 2: multiplayer
  u8 _321[8];
  s8 level_offset;        // +329 shifts every unit's level
  u8 _330[7400 - 330];
};
GUEST_LAYOUT(GameConfig, 7400, (kill_value_total, 280), (kills_air, 288), (kills_ground, 290), (kills_type5, 292),
             (kills_gun, 294), (play_mode, 320), (level_offset, 329));
using ConfigP = Ptr<GameConfig>;

inline constexpr s32 PLAYMODE_MULTIPLAYER = 2;

GUEST_VAR(0x08a80af4, GameConfig, g_Config);

// Getters: each takes the block (callers pass g_Config); bytes come back sign-extended.
GAME_FN(0x0880d294, Config_GetPlayMode, s8, ConfigP c);
GAME_FN(0x0881a2a4, Config_GetByte329, s8, ConfigP c);
