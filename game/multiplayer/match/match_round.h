// A match round from start to end: the start screens that load the match and hold the ready
// handshake, the spawner that creates every aircraft of a round and brings computer aircraft
// back, the start placement, round control (reset, start, end, the in-match menu, the round
// result on the HUD), the round steps every battle mode shares, the round evaluators of score
// battle and kill race, the client's continue screen after the results, and the quit screens.
//
//   start_screens.cpp     the start screens and the match loader
//   spawn.cpp             the spawner, the computer aircraft's respawn, the life index
//   placement.cpp         the formation and circle start placements
//   round_control.cpp     reset, start, end, the in-match menu, the round result
//   round_steps.cpp       the host and client frame steps, the round-end states, their texts
//   round_eval.cpp        the evaluators, the rule units, the target message, the static tables
//   continue_screen.cpp   the client's continue screen
//   quit_screens.cpp      the quit screens
//
// Bytes read from the rules, the selection block or a peer are bounded before they index one of
// the game's tables: aircraft ids to the loader's 48 entries, colours to 0..3, weapon rows to
// 100, battle modes to the six per-mode entries.
#pragma once
#include "game/engine/config/config.h"
#include "game/layer/provisional/match_rounds.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/match/match_state.h"

// ---- the game's data ----------------------------------------------------------------------------

// The loader's name patterns: stage resources (kind, stage), (kind, stage), (kind); the own and
// other aircraft's models (aircraft) and textures (aircraft, colour); the fixed resource; the
// language pack (language name).
IMAGE_STRING(0x08a4a53c, k_NetStageNameA);
IMAGE_STRING(0x08a4a54c, k_NetStageNameB);
IMAGE_STRING(0x08a4a558, k_NetStageNameC);
IMAGE_STRING(0x08a4a560, k_NetOwnModelName);
IMAGE_STRING(0x08a4a568, k_NetOwnTextureName);
IMAGE_STRING(0x08a4a570, k_NetOtherModelName);
IMAGE_STRING(0x08a4a57c, k_NetOtherTextureName);
IMAGE_STRING(0x08a4a588, k_NetMatchFixedResource);
IMAGE_STRING(0x08a4a590, k_NetLangPackName);
GUEST_VAR(0x08a51fb4, u32[7], k_NetLanguageNames);  // guest addresses of the language names
// The battle mode's screen after the start, host and client: the low byte of each entry.
GUEST_VAR(0x08a5a688, u32[6], k_NetStartNextHost);
GUEST_VAR(0x08a5a6a0, u32[6], k_NetStartNextClient);
IMAGE_CONST(0x08a4a30c, f32, k_NetStartWindowHost);
IMAGE_CONST(0x08a4a310, f32, k_NetStartDepthHost);
IMAGE_CONST(0x08a4a3c4, f32, k_NetStartWindowClient);
IMAGE_CONST(0x08a4a3c8, f32, k_NetStartDepthClient);

// The spawner: the aircraft parameter table's resource name, the computer aircraft's model and
// texture name patterns, the spawn coordinate.
IMAGE_STRING(0x08a4a59c, k_NetParamTableName);
IMAGE_STRING(0x08a4a5ac, k_NetCpuModelName);
IMAGE_STRING(0x08a4a5bc, k_NetCpuTextureName);
IMAGE_CONST(0x08a4a5cc, f32, k_NetSpawnCoord);
// The computer aircraft's model and texture names, at spawn and at respawn.
GUEST_VAR(provisional::g_NetCpuModelName, char[32], g_NetCpuModelName);
GUEST_VAR(provisional::g_NetCpuTextureName, char[32], g_NetCpuTextureName);
GUEST_VAR(provisional::g_NetCpuRespawnModelName, char[32], g_NetCpuRespawnModelName);
GUEST_VAR(provisional::g_NetCpuRespawnTextureName, char[32], g_NetCpuRespawnTextureName);

// The placement: circle centre offset, radius and start angle; formation centre offset, shift
// and side 1's heading offset; the circle's step per player count; the formation tables per
// side size (guest address of Vec4 offsets); the formation angle and side 0's heading per mode.
IMAGE_CONST(0x08a4a5d0, f32, k_NetCircleOffsetA);
IMAGE_CONST(0x08a4a5d4, f32, k_NetCircleOffsetB);
IMAGE_CONST(0x08a4a5d8, f32, k_NetCircleRadius);
IMAGE_CONST(0x08a4a5dc, f32, k_NetCircleStart);
IMAGE_CONST(0x08a4a5e0, f32, k_NetFormationOffsetA);
IMAGE_CONST(0x08a4a5e4, f32, k_NetFormationOffsetB);
IMAGE_CONST(0x08a4a5e8, f32, k_NetFormationShift);
IMAGE_CONST(0x08a4a5ec, f32, k_NetSide1Heading);
GUEST_VAR(0x08a5a6b8, f32[9], k_NetCircleSteps);
GUEST_VAR(0x08a5a6dc, u32[8], k_NetFormations);
GUEST_VAR(0x08a5a6fc, f32[6], k_NetFormationAngles);
GUEST_VAR(0x08a5a714, f32[6], k_NetSide0Headings);

// Round control and the round steps: the shared message file, the fade-in, the fade-outs of
// host and client, the depth of the texts.
IMAGE_STRING(0x08a4a300, k_NetMatchMesFile);
IMAGE_CONST(0x08a4a63c, f32, k_NetRoundFadeIn);
IMAGE_CONST(0x08a4a640, f32, k_NetRoundFadeOutHost);
IMAGE_CONST(0x08a4a644, f32, k_NetRoundFadeOutClient);
IMAGE_CONST(0x08a4a69c, f32, k_NetRoundTextDepth);

// The evaluation: the static tables' three coordinates, the target thresholds per rule option,
// the target-reached flag, the seven static vector tables.
IMAGE_CONST(0x08a4a6a4, f32, k_NetStaticCoordA);
IMAGE_CONST(0x08a4a6a8, f32, k_NetStaticCoordB);
IMAGE_CONST(0x08a4a6ac, f32, k_NetStaticCoordC);
GUEST_VAR(0x08a5a72c, u8[8], k_NetTargetThresholds);
GUEST_VAR(0x08ab2de0, u8, g_NetTargetReached);
GUEST_VAR(0x08ab2bd0, Vec4[28], g_NetStaticVectors);

// The continue screen: its message file and the two depths.
IMAGE_STRING(0x08a49ef8, k_NetContinueMesFile);
IMAGE_CONST(0x08a4a06c, f32, k_NetContinueDepth);
IMAGE_CONST(0x08a4a070, f32, k_NetContinueListDepth);

// States the round's screens pass (the flow's screen numbers).
inline constexpr u8 kNetStateHostStartMatch = 31, kNetStateClientStartMatch = 32, kNetStateHostQuit = 33,
                    kNetStateClientQuit = 34;

// ---- the start screens and the loader ------------------------------------------------------------

NET_STATE_FN(NetMatch_StartScreenHost);
NET_STATE_FN(NetMatch_StartScreenClient);
GAME_FN(provisional::NetMatch_LoadResources, NetMatch_LoadResources, void, ObjectP task);

// ---- spawning and placement ---------------------------------------------------------------------

GAME_FN(provisional::NetMatch_SpawnAircraft, NetMatch_SpawnAircraft, void, ObjectP controller);
GAME_FN(provisional::NetMatch_UpdateCpuRespawn, NetMatch_UpdateCpuRespawn, void);
// NetMatch_GetRespawnSelection: game/multiplayer/net_stats.h; NetMatch_GetLifeIndex:
// game/multiplayer/stats/match_stats.h.
GAME_FN(provisional::NetMatch_PlaceStartPositions, NetMatch_PlaceStartPositions, void);
GAME_FN(provisional::NetMatch_PlaceOnCircle, NetMatch_PlaceOnCircle, void);

// ---- round control ------------------------------------------------------------------------------

GAME_FN(provisional::NetMatch_Reset, NetMatch_Reset, void, ObjectP controller);
GAME_FN(provisional::NetMatch_ResetState, NetMatch_ResetState, void);
GAME_FN(provisional::NetMatch_StartRound, NetMatch_StartRound, void, ObjectP controller);
GAME_FN(provisional::NetMatch_EndRound, NetMatch_EndRound, void, ObjectP controller);
// NetMatch_CloseEndWindow: game/multiplayer/front/net_task.h.
// START opens the in-match menu; 7 once the player chose to leave the match, else 0.
GAME_FN(provisional::NetMatch_PollMenu, NetMatch_PollMenu, s32, ObjectP controller);
GAME_FN(provisional::NetMatch_ShowRoundResult, NetMatch_ShowRoundResult, void, u8 result);
GAME_FN(provisional::Config_GetWord256, Config_GetWord256, s32, ConfigP c);
GAME_FN(provisional::Config_SetWord272, Config_SetWord272, void, ConfigP c, s32 value);
GAME_FN(provisional::Net_ClearMatchFlag2, Net_ClearMatchFlag2, void, NetMatchP match);
GAME_FN(provisional::Net_ClearMatchFlag4, Net_ClearMatchFlag4, void, NetMatchP match);

// ---- the round steps ----------------------------------------------------------------------------

// A round evaluator: fills the result byte, non-zero when the round is decided.
using NetRoundEvaluator = s32(Ptr<u8> result);
GAME_FN(provisional::NetMatch_HostFrame, NetMatch_HostFrame, void, ObjectP controller, FnPtr<NetRoundEvaluator> eval);
GAME_FN(provisional::NetMatch_ClientFrame, NetMatch_ClientFrame, void, ObjectP controller);
GAME_FN(provisional::NetMatch_HostRoundEnd, NetMatch_HostRoundEnd, void, ObjectP controller);
GAME_FN(provisional::NetMatch_ClientRoundEnd, NetMatch_ClientRoundEnd, void, ObjectP controller);
GAME_FN(provisional::NetMatch_HostDraw, NetMatch_HostDraw, void, ObjectP controller);
GAME_FN(provisional::NetMatch_ClientDraw, NetMatch_ClientDraw, void, ObjectP controller);
// 1 while the round can go on; the players counted out go to *mask.
GAME_FN(provisional::NetMatch_HostCheckPlayers, NetMatch_HostCheckPlayers, s32, Ptr<u8> mask);
// 1 while the local player is still in the round.
GAME_FN(provisional::NetMatch_ClientCheckPlayers, NetMatch_ClientCheckPlayers, s32);

// ---- the evaluation ------------------------------------------------------------------------------

// Result byte bits.
inline constexpr u8 kRoundDraw = 0x10, kRoundByScore = 0x20, kRoundByKills = 0x40, kRoundTimeUp = 0x80;

GAME_FN(provisional::NetMode_EvalRound, NetMode_EvalRound, s32, Ptr<u8> result);
GAME_FN(provisional::NetMode_EvalScoreSolo, NetMode_EvalScoreSolo, s32, Ptr<u8> result);
GAME_FN(provisional::NetMode_EvalScoreTeam, NetMode_EvalScoreTeam, s32, Ptr<u8> result);
GAME_FN(provisional::NetMode_EvalKillsSolo, NetMode_EvalKillsSolo, s32, Ptr<u8> result);
GAME_FN(provisional::NetMode_EvalKillsTeam, NetMode_EvalKillsTeam, s32, Ptr<u8> result);
GAME_FN(provisional::NetMatch_SpawnRuleUnits, NetMatch_SpawnRuleUnits, void);
GAME_FN(provisional::NetMatch_CheckTargetReached, NetMatch_CheckTargetReached, void);
// NetMatch_QueryModeValue and NetMatch_GetTeamByte: game/multiplayer/match/match_state.h.
// Builds the static vector tables for (1, 0xFFFF); the constructor-list entry calls it so.
GAME_FN(provisional::NetSync_StaticInit, NetSync_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::NetSync_StaticInitEntry, NetSync_StaticInitEntry, void);

// ---- the continue screen and the quit screens -----------------------------------------------------

NET_STATE_FN(NetMatch_PhaseTask);
// 1, or 0 when the host's member list counts the local player out.
GAME_FN(provisional::NetMatch_ApplyHostMemberList, NetMatch_ApplyHostMemberList, s32);
NET_STATE_FN(NetMatch_QuitScreenHost);
NET_STATE_FN(NetMatch_QuitScreenClient);

// ---- what the round calls of the battle modes (written with them) ---------------------------------

// The capture-the-flag records back to their start state.
GAME_FN(provisional::NetObj_ResetState, NetObj_ResetState, void);
// The capture counts to 0.
GAME_FN(provisional::NetObj_ClearCaptureCounts, NetObj_ClearCaptureCounts, void);
