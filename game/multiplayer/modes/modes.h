// The battle-mode screens: one host and one client screen per battle mode (score battle and kill
// race share a pair), each a screen of the multiplayer task, and the modes' round evaluators.
#pragma once

#include "game/layer/provisional/battle_modes.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/match/match_round.h"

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

// ---- the screens' common steps (mode_screen.cpp) ---------------------------------------------

// What one battle-mode screen adds to the common steps.
struct NetModeScreenSteps {
  bool host;
  bool run_mode_at_entry;                     // Obj_SetRunMode(4) at entry
  f32 fade;                                   // fade-in duration
  void (*spawns)(Game g, ObjectP task);       // the mode's spawns and placement at entry
  void (*round_start)(Game g, ObjectP task);  // after the round has started; may be null
  void (*play)(Game g, ObjectP task);         // one frame of play, with its frame step
  void (*late)(Game g, ObjectP task);         // every late update, before the state write; may be null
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
