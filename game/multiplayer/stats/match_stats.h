// The match statistics: one record for the eight player indices of a match (score, kills,
// deaths, the local player's tallies of whom it shot down and who shot it down, the points it
// won and lost, the per-life counters, the flight time and the team totals), the crediting
// routines the combat code reports hits to, the per-frame scoring of the local aircraft, and the
// pilot rank points with the rank table.
//
//   counters.cpp   resets, counters, setters and getters, the flight timers, the per-frame
//                  scoring, lives and the team totals
//   crediting.cpp  the crediting routines of hits and kills, the team award
//   ranks.cpp      the rank table, the rank points and their settlement, the opponent list
//
// Ownership: a machine counts for its own player and the computer-controlled slots; the other
// human players' score, kills and deaths come from their packets through the setters. Every
// counter has a cap or a clamp. Ranks and owners that come from peers are bounded before they
// index a table.
#pragma once
#include "game/engine/config/config.h"
#include "game/layer/game.h"
#include "game/layer/provisional/hud.h"
#include "game/layer/provisional/hud_elements.h"
#include "game/layer/provisional/match_stats.h"
#include "game/layer/provisional/radar.h"
#include "game/multiplayer/net/net_blocks.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/player.h"

// ---- the statistics record ----------------------------------------------------------------------

inline constexpr s32 kNetSlots = 8;         // player indices 0..7
inline constexpr s32 kNetOwners = 9;        // and 8, the column of units of nobody
inline constexpr s32 kNetNoOwner = 8;       //
inline constexpr s32 kNetLives = 4;         // life indices 0..3
inline constexpr s32 kNetTallyCap = 99;     // killsOf, downedBy
inline constexpr s32 kNetScoreCap = 99999;  // score, points won and lost

struct GUEST_RECORD NetStats {
  u32 elapsed_us;              // +0   flight time, at most 3,600,000,000
  u32 last_sample_us;          // +4   sceKernelGetSystemTimeLow at the last scoring frame
  s16 victim_total;            // +8   local kills of players 0..7
  s16 shot_down_total;         // +10  times the local aircraft was downed
  s16 victims[9];              // +12  per owner, at most 99
  u8 _30[2];                   //
  s16 shot_down_by[9];         // +32  per owner, at most 99
  u8 _50[2];                   //
  s16 kills[8];                // +52  per player, 255 then 252
  s16 deaths[8];               // +68
  s16 life_air_kills[4];       // +84  per life index of the local player
  s16 life_ground_kills[4];    // +92
  s16 life_losses[4];          // +100
  s32 score[8];                // +108 within -99999..99999
  s32 points_won[9];           // +140 at most 99999
  s32 points_lost[9];          // +176 at least -99999
  f32 penalty_timer;           // +212
  f32 lock_timers[4];          // +216
  f32 exposure_timer;          // +232
  s32 team_score[2];           // +236 tally A
  s32 team_deaths[2];          // +244 tally A2
  s32 team_kills[2];           // +252 tally B
  s32 team_in_play[2];         // +260 tally C
  s32 team_humans_in_play[2];  // +268 tally D
};
GUEST_LAYOUT(NetStats, 276, (elapsed_us, 0), (last_sample_us, 4), (victim_total, 8), (shot_down_total, 10),
             (victims, 12), (shot_down_by, 32), (kills, 52), (deaths, 68), (life_air_kills, 84),
             (life_ground_kills, 92), (life_losses, 100), (score, 108), (points_won, 140), (points_lost, 176),
             (penalty_timer, 212), (lock_timers, 216), (exposure_timer, 232), (team_score, 236), (team_deaths, 244),
             (team_kills, 252), (team_in_play, 260), (team_humans_in_play, 268));

GUEST_VAR(0x08aa6860, NetStats, g_NetStats);

// ---- the rank tables (the game's data) ---------------------------------------------------------

inline constexpr u8 kNetTopRank = 20;
inline constexpr s32 kNetRanks = 21;

struct GUEST_RECORD RankRecord {
  u32 threshold;      // +0  the least total that holds the rank (record 0's is never read)
  f32 factor;         // +4  on the base points for a unit of a human player of this rank
  u8 _8[2];           //
  s16 promotion_mes;  // +10 the message shown when a pilot reaches the rank
};
GUEST_LAYOUT(RankRecord, 12, (threshold, 0), (factor, 4), (promotion_mes, 10));

struct GUEST_RECORD RankPointTable {
  s16 cpu_points[4];     // +0  a unit of a computer-controlled player, by its level
  s16 nobody_points;     // +8  a unit of nobody
  s16 player_points;     // +10 base points for a unit of a human player
  f32 settlement[3][4];  // +12 by member count 2..4 and final placing 0..3
};
GUEST_LAYOUT(RankPointTable, 60, (cpu_points, 0), (nobody_points, 8), (player_points, 10), (settlement, 12));

GUEST_VAR(0x08a59dd0, s32, g_NetRankPoints);
GUEST_VAR(0x08a59dd4, RankRecord[kNetRanks], g_RankTable);
GUEST_VAR(0x08a59ed0, RankPointTable, g_RankPointTable);

// The scoring threshold of the per-frame scoring and the two hit-mark limits, in 60 Hz ticks.
IMAGE_CONST(0x08a4875c, f32, k_NetScoringThreshold);
IMAGE_CONST(0x08a48760, f32, k_NetHitMarkLimit);
IMAGE_CONST(0x08a48764, f32, k_NetLockMarkLimit);

// ---- the multiplayer section of the progress block ----------------------------------------------

struct GUEST_RECORD MpModeRecord {
  u32 played, wins, losses, draws;
};
GUEST_LAYOUT(MpModeRecord, 16, (played, 0), (wins, 4), (losses, 8), (draws, 12));
struct GUEST_RECORD MpAircraftRecord {
  u32 sorties, air_kills, other_kills, losses;
};
GUEST_LAYOUT(MpAircraftRecord, 16, (sorties, 0), (air_kills, 4), (other_kills, 8), (losses, 12));
struct GUEST_RECORD MpOpponent {
  u8 identity[14];  // the 8-byte id and the 6-byte MAC
  u8 _14[2];
};
GUEST_LAYOUT(MpOpponent, 16, (identity, 0));

// g_Config +6116 .. +7032.
struct GUEST_RECORD MpProgress {
  MpModeRecord modes[6];          // +6116
  MpAircraftRecord aircraft[40];  // +6212
  MpOpponent opponents[10];       // +6852
  u32 play_seconds;               // +7012 at most 35,999,999
  u32 unlock_bits7016;            // +7016 (the unlocks')
  u32 rank_points;                // +7020 at most 160,000
  u8 rank;                        // +7024 0..20
  s8 opponent_count;              // +7025 0..10
  u8 _7026[2];                    //
  u16 mode3_tally;                // +7028 at most 1800
  u8 mode2_tally;                 // +7030 at most 30
  u8 mode4_tally;                 // +7031 at most 30
  u8 mode5_tally;                 // +7032 at most 30
  u8 _7033[3];
};
GUEST_LAYOUT(MpProgress, 920, (modes, 0), (aircraft, 96), (opponents, 736), (play_seconds, 896), (unlock_bits7016, 900),
             (rank_points, 904), (rank, 908), (opponent_count, 909), (mode3_tally, 912), (mode2_tally, 914),
             (mode4_tally, 915), (mode5_tally, 916));
inline constexpr u32 kMpProgressOffset = 6116;
inline Ptr<MpProgress> mp_progress() { return g_Config.ptr().as<u8>().at<MpProgress>(kMpProgressOffset); }

inline constexpr u32 kMpPlayedCap = 9999999, kMpAircraftCap = 99999, kMpPlayTimeCap = 35999999;
inline constexpr u32 kMpRankPointsCap = 160000;
inline constexpr s32 kMpOpponents = 10;

// ---- the statistics ----------------------------------------------------------------------------

// Resets and the timer.
GAME_FN(provisional::NetStats_ResetScores, NetStats_ResetScores, void);
GAME_FN(provisional::NetStats_ResetCounters, NetStats_ResetCounters, void);
GAME_FN(provisional::NetStats_StartTimer, NetStats_StartTimer, void);
GAME_FN(provisional::NetStats_ResetRankPoints, NetStats_ResetRankPoints, void);
GAME_ALIAS(NetStats_ResetRankPoints, NetStats_ResetClock);
// NetStats_IncDeaths (game/multiplayer/net_stats.h) and:
GAME_FN(provisional::NetStats_IncKills, NetStats_IncKills, void, s32 player);
GAME_FN(provisional::NetStats_SetKills, NetStats_SetKills, void, s32 player, s16 value);
GAME_FN(provisional::NetStats_SetDeaths, NetStats_SetDeaths, void, s32 player, s16 value);
GAME_FN(provisional::NetStats_GetScore, NetStats_GetScore, s32, s32 player);
GAME_FN(provisional::NetStats_GetKills, NetStats_GetKills, s32, s32 player);
GAME_FN(provisional::NetStats_GetDeaths, NetStats_GetDeaths, s32, s32 player);
GAME_FN(provisional::NetStats_AddScore, NetStats_AddScore, void, s32 player, s32 delta);
GAME_FN(provisional::NetStats_SetScore, NetStats_SetScore, void, s32 player, s32 value);
// Points the local player took from (amount > 0) or lost to (amount < 0) owner 0..8.
GAME_FN(provisional::NetStats_AddExchange, NetStats_AddExchange, void, s32 owner, s32 amount);
GAME_ALIAS(NetStats_AddExchange, NetStats_AddPoints);
GAME_FN(provisional::NetStats_GetPointsWon, NetStats_GetPointsWon, s32, s32 owner);
GAME_FN(provisional::NetStats_GetPointsLost, NetStats_GetPointsLost, s32, s32 owner);
GAME_FN(provisional::NetStats_GetFlightTime, NetStats_GetFlightTime, u32);
GAME_ALIAS(NetStats_GetFlightTime, NetStats_GetElapsedUs);
// The local player's tallies of whom it shot down (victims) and who shot it down, owner 0..8.
GAME_FN(provisional::NetStats_CountVictim, NetStats_CountVictim, void, s32 owner);
GAME_FN(provisional::NetStats_CountShotDownBy, NetStats_CountShotDownBy, void, s32 owner);
GAME_ALIAS(NetStats_CountVictim, NetStats_CountLocalKill);
GAME_ALIAS(NetStats_CountShotDownBy, NetStats_CountLocalDowned);
GAME_FN(provisional::NetStats_GetVictimTotal, NetStats_GetVictimTotal, s32);
GAME_FN(provisional::NetStats_GetShotDownTotal, NetStats_GetShotDownTotal, s32);
GAME_FN(provisional::NetStats_GetVictimCount, NetStats_GetVictimCount, s32, s32 owner);
GAME_FN(provisional::NetStats_GetShotDownCount, NetStats_GetShotDownCount, s32, s32 owner);
// Per life of the local player (NetStats_IncLifeLosses: game/multiplayer/net_stats.h).
GAME_FN(provisional::NetStats_IncLifeAirKills, NetStats_IncLifeAirKills, void);
GAME_FN(provisional::NetStats_IncLifeGroundKills, NetStats_IncLifeGroundKills, void);
GAME_ALIAS(NetStats_IncLifeAirKills, NetStats_IncLifeAircraftKills);
GAME_ALIAS(NetStats_IncLifeGroundKills, NetStats_IncLifeOtherKills);
GAME_FN(provisional::NetStats_GetLifeAircraftKills, NetStats_GetLifeAircraftKills, s32, s32 life);
GAME_FN(provisional::NetStats_GetLifeOtherKills, NetStats_GetLifeOtherKills, s32, s32 life);
GAME_FN(provisional::NetStats_GetLifeLosses, NetStats_GetLifeLosses, s32, s32 life);
// The hit marks and the lock mark of the flight block age every frame of a match.
GAME_FN(provisional::NetStats_ExpireHitMarks, NetStats_ExpireHitMarks, void, AircraftP block);
GAME_ALIAS(NetStats_ExpireHitMarks, Net_TickFlightTimers);
// Lives: 1 while the player's deaths are within the rules' life limit (or there is none); the
// HUD's question the other way round: 1 once the deaths have reached the limit.
GAME_FN(provisional::NetStats_HasLivesLeft, NetStats_HasLivesLeft, s32, s32 player);
GAME_FN(provisional::NetStats_IsOut, NetStats_IsOut, s32, s32 player);
GAME_FN(provisional::NetStats_GetLivesLeft, NetStats_GetLivesLeft, s32);
// The team totals.
GAME_FN(provisional::NetStats_SumTeams, NetStats_SumTeams, void);
GAME_ALIAS(NetStats_SumTeams, NetStats_EvaluateRanking);
GAME_FN(provisional::NetStats_GetTeamScore, NetStats_GetTeamScore, s32, s32 team);
GAME_FN(provisional::NetStats_GetTeamDeaths, NetStats_GetTeamDeaths, s32, s32 team);
GAME_FN(provisional::NetStats_GetTeamKills, NetStats_GetTeamKills, s32, s32 team);
GAME_FN(provisional::NetStats_GetTeamAlive, NetStats_GetTeamAlive, s32, s32 team);
GAME_FN(provisional::NetStats_GetModeCounterD, NetStats_GetModeCounterD, s32, s32 team);
// 0x21 team 0 ahead on score, 0x22 team 1, 0x13 level.
GAME_FN(provisional::NetStats_ResultByTallyA, NetStats_ResultByTallyA, s32);
GAME_ALIAS(NetStats_ResultByTallyA, NetStats_SumModeCounterA);

// Crediting (OnPlayerDamaged, CreditGroundKill, CreditTargetKill, OnPlayerLost, ShareTeamAward:
// game/multiplayer/net_stats.h).
GAME_FN(provisional::NetStats_CreditNetAircraftHit, NetStats_CreditNetAircraftHit, void, s32 victim, s32 hp_before,
        s32 attacker, s32 damage);
GAME_FN(provisional::NetStats_CreditNetAircraftKill, NetStats_CreditNetAircraftKill, void, s32 victim, s32 killer);

// ---- ranks -------------------------------------------------------------------------------------

GAME_FN(provisional::Rank_FromPoints, Rank_FromPoints, s32, u32 total);
GAME_FN(provisional::Rank_GetThreshold, Rank_GetThreshold, s32, u8 rank);
GAME_FN(provisional::Rank_CanPromote, Rank_CanPromote, s32, u32 total, u8 rank);
GAME_FN(provisional::Rank_GetPromotionMessage, Rank_GetPromotionMessage, s32, u8 rank);
GAME_FN(provisional::NetStats_GetRankPoints, NetStats_GetRankPoints, s32);
GAME_FN(provisional::NetStats_CreditRankPoints, NetStats_CreditRankPoints, void, s32 owner);
GAME_ALIAS(NetStats_CreditRankPoints, NetStats_AwardRankPoints);
GAME_FN(provisional::NetStats_SettleRankPoints, NetStats_SettleRankPoints, void, s32 placing, s32 members);
GAME_FN(provisional::NetStats_AddTimeRankPoints, NetStats_AddTimeRankPoints, void);
GAME_FN(provisional::NetStats_CountNewOpponents, NetStats_CountNewOpponents, s32);
GAME_FN(provisional::NetStats_RecordOpponents, NetStats_RecordOpponents, void);

// ---- what the statistics call of modules written elsewhere ---------------------------------------

// The match (subsystem 21): the player owning a unit id 4..15, a player's life index 0..3, the
// battle-mode-5 side mark, the count of mission targets the local player destroyed.
GAME_FN(provisional::NetMatch_GetIdOwner, NetMatch_GetIdOwner, s32, s32 id);
GAME_FN(provisional::NetMatch_GetLifeIndex, NetMatch_GetLifeIndex, s32, s32 player);
GAME_FN(provisional::NetMode_ConvoyMarkLoss, NetMode_ConvoyMarkLoss, void, s32 side);
GAME_ALIAS(NetMode_ConvoyMarkLoss, NetMode_MarkPlayer);
GAME_FN(provisional::NetMatch_CountTargetKill, NetMatch_IncModeCounter, void);
GAME_ALIAS(NetMatch_IncModeCounter, NetMatch_CountTargetKill);
GAME_FN(provisional::NetMatch_GetTargetKills, NetMatch_GetModeCounter, s32);
GAME_ALIAS(NetMatch_GetModeCounter, NetMatch_GetTargetKills);
