// The battle-mode screens: one host and one client screen per battle mode (score battle and kill
// race share a pair), each a screen of the multiplayer task, and the modes' round evaluators.
#pragma once

#include "game/layer/provisional/battle_modes.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/match/match_round.h"
#include "game/units/entity.h"

inline constexpr u8 kNetModeScore = 0, kNetModeKills = 1, kNetModeCore = 2, kNetModeZone = 3, kNetModeFlag = 4,
                    kNetModeConvoy = 5;

// Screen states the battle-mode screens name.
inline constexpr u8 kNetModeStateEntry = 1, kNetModeStateHostQuit = 2, kNetModeStateClientQuit = 3,
                    kNetModeStatePlay = 10, kNetModeStateRoundOver = 18, kNetModeStateRoundOverWait = 19,
                    kNetModeStateRoundDone = 20, kNetModeStateFade = 23, kNetModeStateWait = 25,
                    kNetModeStateLeave = 43;
inline constexpr u8 kNetModeLostScreen = 51;  // everybody else was lost while waiting
inline constexpr s32 kNetModeHostExit = 2, kNetModeClientExit = 3;

// Score battle and kill race.
NET_STATE_FN(NetMode_CombatHostScreen);
NET_STATE_FN(NetMode_CombatClientScreen);

// Flag capture.
NET_STATE_FN(NetMode_FlagHostScreen);
NET_STATE_FN(NetMode_FlagClientScreen);
// The round evaluator of flag capture (the evaluator contract of NetMatch_HostFrame).
GAME_FN(provisional::NetMode_EvalFlag, NetMode_EvalFlag, s32, Ptr<u8> result);
// The computer escorts: rules byte +18 pairs on each side.
GAME_FN(provisional::NetMode_FlagSpawnUnits, NetMode_FlagSpawnUnits, void);

// ---- the evaluator of the modes raced to a target count (mode_eval.cpp) ----------------------

// What a mode raced to a target count gives the common evaluator, taken after the team values
// are summed.
struct NetModeRoundTallies {
  s32 counted[2];    // what the target applies to, per team (captures, arrivals, cores destroyed)
  s32 target;        // the count that wins
  s32 tie_break[2];  // what decides a time-up or a round with no humans in play; equal: the score
};

// The evaluator contract of NetMatch_HostFrame: target count, score target, time limit with
// humans of both teams in play, one team's humans alone, the tie-break.
s32 net_mode_eval_to_target(Game g, Ptr<u8> result, NetModeRoundTallies (*tallies)(Game g));

// ---- the screens' common steps (mode_screen.cpp) ---------------------------------------------

// What one battle-mode screen adds to the common steps.
struct NetModeScreenSteps {
  bool host;
  bool run_mode_at_entry;                     // Obj_SetRunMode(4) at entry
  f32 fade;                                   // fade-in duration
  void (*spawns)(Game g, ObjectP task);       // the mode's spawns and placement at entry
  void (*round_start)(Game g, ObjectP task);  // after the round has started; may be null
  void (*play)(Game g, ObjectP task);         // one frame of play, with its frame step
  void (*late)(Game g, ObjectP task);         // every late update, after the state write; may be null
};

// Runs message `message` of a battle-mode screen; 0.
s32 net_mode_screen(Game g, const NetModeScreenSteps& steps, ObjectP task, u8 message);

// Zone control.
NET_STATE_FN(NetMode_ZoneHostScreen);
NET_STATE_FN(NetMode_ZoneClientScreen);
GAME_FN(provisional::NetMode_EvalZone, NetMode_EvalZone, s32, Ptr<u8> result);
GAME_FN(provisional::NetMode_EvalZoneSolo, NetMode_EvalZoneSolo, s32, Ptr<u8> result);
GAME_FN(provisional::NetMode_EvalZoneTeam, NetMode_EvalZoneTeam, s32, Ptr<u8> result);
// 1 when the position lies in the zone (and the local aircraft is not down), else 0.
GAME_FN(provisional::NetMode_ZoneContains, NetMode_ZoneContains, s32, Ptr<const Vec4> position);
GAME_FN(provisional::NetMode_ZoneSpawnUnits, NetMode_ZoneSpawnUnits, void);
GAME_FN(provisional::NetMode_ZoneEntryCues, NetMode_ZoneEntryCues, void);

GUEST_VAR(0x08ab2ff0, u8[4], g_NetZoneInside);  // per player: the entry cue was given
IMAGE_CONST(0x08a4ad4c, f32, k_NetZoneCeiling);
IMAGE_CONST(0x08a4ad50, f32, k_NetZoneOffset);
IMAGE_CONST(0x08a4ad54, f32, k_NetZoneNarrowing);
IMAGE_CONST(0x08a4ad58, f32, k_NetZoneRadius);
IMAGE_CONST(0x08a4ad60, f32, k_NetZoneHoldHost);
IMAGE_CONST(0x08a4ad64, f32, k_NetZoneTotalHost);
IMAGE_CONST(0x08a4ae1c, f32, k_NetZoneHoldClient);
IMAGE_CONST(0x08a4ae20, f32, k_NetZoneTotalClient);

// ---- core assault (core_assault.cpp) -----------------------------------------------------------

NET_STATE_FN(NetMode_CoreHostScreen);
NET_STATE_FN(NetMode_CoreClientScreen);
GAME_FN(provisional::NetMode_EvalCore, NetMode_EvalCore, s32, Ptr<u8> result);
// The generators and escorts, the cores' hit points, sides and protection, the shield cycle's
// start.
GAME_FN(provisional::NetMode_CoreSetup, NetMode_CoreSetup, void);
// One step of both sides' shield cycles, the cores a peer saw destroyed, status byte 3.
GAME_FN(provisional::NetMode_CoreUpdateShields, NetMode_CoreUpdateShields, void);
// The cue of a dropped shield, once per drop.
GAME_FN(provisional::NetMode_CoreExposureCues, NetMode_CoreExposureCues, void);
// The own core's damage as the mission flow's shared value.
GAME_FN(provisional::NetMode_CoreDamageGauge, NetMode_CoreDamageGauge, void);
// The radio cues of a hit own core and a destroyed enemy core.
GAME_FN(provisional::NetMode_CoreRadio, NetMode_CoreRadio, void);

// Shield states of a side.
inline constexpr u8 kNetCoreExposed = 0, kNetCoreExposedLate = 1, kNetCoreShielded = 2;
// Entity slots: the cores and generators of teams 0 and 1.
inline constexpr s32 kNetCoreSlots[2] = {32, 35}, kNetCoreGeneratorSlots[2] = {28, 29};

struct GUEST_RECORD NetCoreState {
  s16 seen_hit_points[2];     // +0  the cores' hit points of the last frame
  u8 shield[2];               // +4  kNetCoreExposed .. kNetCoreShielded
  u8 _6[2];                   //
  u8 proposal[2];             // +8  the next state the peers propose
  u8 _10[2];                  //
  f32 first_timer[2];         // +12 frame ticks
  f32 second_timer[2];        // +20
  u8 destroyed[2];            // +28 set locally or by a peer; cleared only by the set-up
  u8 _30[2];                  //
  f32 cue_cooldown;           // +32 of the own core's hit cue
  u8 shield_down[2];          // +36 the dropped shield's cue was given
  u8 _38[2];                  //
  char host_labels[2][16];    // +40 the timer labels of the host screen
  char client_labels[2][16];  // +72 and of the client screen
};
GUEST_LAYOUT(NetCoreState, 104, (seen_hit_points, 0), (shield, 4), (proposal, 8), (first_timer, 12), (second_timer, 20),
             (destroyed, 28), (cue_cooldown, 32), (shield_down, 36), (host_labels, 40), (client_labels, 72));
GUEST_VAR(0x08ab2de4, NetCoreState, g_NetCoreState);

IMAGE_CONST(0x08a4a998, f32, k_NetCoreGaugeTop);
IMAGE_CONST(0x08a4a99c, f32, k_NetCoreFirstTimer);
IMAGE_CONST(0x08a4a9a0, f32, k_NetCoreSecondTimer);
IMAGE_CONST(0x08a4a9a4, f32, k_NetCoreCueCooldown);
IMAGE_STRING(0x08a4a9a8, k_NetCoreHostLabelFormat);  // whole seconds, then the 60 Hz ticks left over
GUEST_VAR(provisional::k_NetCoreClientLabelFormat, char[16], k_NetCoreClientLabelFormat);
// Per value of rules byte +13: the cores' and the generators' hit points.
GUEST_VAR(0x08a5a734, u16[4], k_NetCoreHitPoints);
GUEST_VAR(0x08a5a73c, u16[4], k_NetCoreGeneratorHitPoints);
// Per value of rules byte +7: up to six escort slot offsets, a negative one ending the row.
GUEST_VAR(0x08a5a744, s8[4][6], k_NetCoreEscortRows);

// ---- convoy race (convoy_race.cpp) -------------------------------------------------------------

NET_STATE_FN(NetMode_ConvoyHostScreen);
NET_STATE_FN(NetMode_ConvoyClientScreen);
GAME_FN(provisional::NetMode_EvalConvoy, NetMode_EvalConvoy, s32, Ptr<u8> result);
// The team's arrival flag, for the HUD.
GAME_FN(provisional::NetMode_ConvoyGetArrivalFlag, NetMode_ConvoyGetArrivalFlag, s32, s32 team);
GAME_FN(provisional::NetMode_ConvoySetup, NetMode_ConvoySetup, void);
GAME_FN(provisional::NetMode_ConvoyReset, NetMode_ConvoyReset, void);
// The first wave at the start positions and the two goal markers: from the group table, or
// from the direct slots.
GAME_FN(provisional::NetMode_ConvoySpawnStart, NetMode_ConvoySpawnStart, void);
GAME_FN(provisional::NetMode_ConvoySpawnStartDirect, NetMode_ConvoySpawnStartDirect, void);
// Group k of team t's current wave; its leader, or 0.
GAME_FN(provisional::NetMode_ConvoySpawnGroup, NetMode_ConvoySpawnGroup, UnitP, s32 team, s32 group);
GAME_FN(provisional::NetMode_ConvoySpawnGroupDirect, NetMode_ConvoySpawnGroupDirect, UnitP, s32 team, s32 group);
// 1 when a leader of team t's wave has reached its line, -1 when none is left, else 0.
GAME_FN(provisional::NetMode_ConvoyCheckWave, NetMode_ConvoyCheckWave, s32, s32 team);
// The opposing team's progress towards its line, for the HUD meter.
GAME_FN(provisional::NetMode_ConvoyEnemyProgress, NetMode_ConvoyEnemyProgress, f32);
GAME_FN(provisional::NetMode_ConvoyHostWaves, NetMode_ConvoyHostWaves, void);
GAME_FN(provisional::NetMode_ConvoyClientWaves, NetMode_ConvoyClientWaves, void);
GAME_FN(provisional::NetMode_ConvoyRadio, NetMode_ConvoyRadio, void);
// Fills the start tables for (1, 0xFFFF); the constructor-list entry calls it so.
GAME_FN(provisional::NetMode_StaticInit, NetMode_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::NetMode_StaticInitEntry, NetMode_StaticInitEntry, void);

inline constexpr s32 kNetConvoyGroups = 5, kNetConvoyWaves = 4;
inline constexpr u32 kNetConvoyNone = 0xFFFFFFFF;

struct GUEST_RECORD NetConvoyState {
  u32 leaders[2][5];    // +0  handles of the current waves' leaders, kNetConvoyNone
  f32 meter;            // +40 the HUD meter: the opposing team's progress
  s8 wave[2];           // +44 0..3
  u8 _46[2];            //
  s8 level[2];          // +48 0..3
  u8 _50[2];            //
  s8 arrived[2];        // +52 1 from an arrival until the next wave's timer reaches 200
  u8 variant;           // +54 1: direct slots (stage 7), 0: the group table
  u8 _55;               //
  s32 side_code[2];     // +56 0 for the local player's team, 1 for the other
  u8 seen[2];           // +64 client: the host's team bytes last seen
  u8 _66[2];            //
  f32 loss_cooldown;    // +68 the radio cues' cool-downs
  f32 leader_cooldown;  // +72
  f32 near_cooldown;    // +76
  f32 last_cooldown;    // +80
  u8 _84[4];            //
  s32 loss[2];          // +88 a ground unit of the team was destroyed since the last frame
};
GUEST_LAYOUT(NetConvoyState, 96, (leaders, 0), (meter, 40), (wave, 44), (level, 48), (arrived, 52), (variant, 54),
             (side_code, 56), (seen, 64), (loss_cooldown, 68), (leader_cooldown, 72), (near_cooldown, 76),
             (last_cooldown, 80), (loss, 88));
GUEST_VAR(0x08ab2e50, NetConvoyState, g_NetConvoyState);
// Start positions [variant][team][group]: the group table's, then the direct slots'.
GUEST_VAR(0x08ab2eb0, Vec4[2][2][5], g_NetConvoyStarts);

// Wave timers per team, frames (the set-up clears them).
GUEST_VAR(0x08a5a75c, s16[2], g_NetConvoyWaveTimers);
// The teams' lines, an x coordinate [variant][team].
GUEST_VAR(0x08a5a760, f32[2][2], k_NetConvoyLines);
// Groups [team][wave][group]: the leader's slot, then up to three escorts; 0xFF ends the entry.
GUEST_VAR(0x08a57918, u8[2][4][5][4], k_NetConvoyGroups);
// The goal markers' (x, z) [variant][marker].
GUEST_VAR(0x08a4ab1c, f32[2][2][2], k_NetConvoyMarkers);
IMAGE_CONST(0x08a4ab3c, f32, k_NetConvoyProgressTop);
IMAGE_CONST(0x08a4ab40, f32, k_NetConvoyLastCueDelayHost);
IMAGE_CONST(0x08a4ab44, f32, k_NetConvoyLastCueDelayClient);
IMAGE_CONST(0x08a4ab48, f32, k_NetConvoyCueCooldown);
IMAGE_CONST(0x08a4ab4c, f32, k_NetConvoyNearDistance);
IMAGE_CONST(0x08a4ab50, f32, k_NetConvoyNearCooldown);
