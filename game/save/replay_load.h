// The replay load screen: loads a replay save from the memory stick with the access indicator
// fading in and out, then moves on to the replay screen with the replay ready, or back to the
// gallery when nothing was loaded.
#pragma once
#include "game/layer/provisional/save_flows.h"
#include "game/save/save.h"

GUEST_VAR(provisional::g_SaveScrSteps, StepMachine, g_SaveScrSteps);
GUEST_VAR(provisional::g_SaveScrIconRatio, f32, g_SaveScrIconRatio);
// 1 once a replay save has been loaded and applied; 0 from the start of the load.
GUEST_VAR(provisional::g_ReplayLoadDone, s32, g_ReplayLoadDone);

// Chosen: the fades' rate, maximum, end and start, and the draw depth.
inline constexpr f32 kReplayLoadFadeRate = 0.0625f, kReplayLoadFadeMax = 1.0f, kReplayLoadFadeEnd = 1.0f;
inline constexpr f32 kReplayLoadFadeStart = 1.0f;
inline constexpr f32 kReplayLoadDepth = 10.0f;
inline constexpr s32 kReplayLoadListCount = 32;
inline constexpr u32 kReplayLoadHeaderBytes = 512;  // an image shorter than its header is corrupt
inline constexpr s8 kReplayLoadPlayScreen = 20, kReplayLoadBackScreen = 17;
// The screen's sub-state, in its object's class-defined half-word at +176.
inline constexpr s16 kReplayLoadNotStarted = 0, kReplayLoadRunning = 1, kReplayLoadFinished = 2;

// The screen's handler (its class id is the game's data, not known).
GAME_FN(provisional::ReplayLoad_FlowRun, ReplayLoad_FlowRun, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ReplayLoad_FlowRun);
GAME_FN(provisional::ReplayLoad_FadeInStep, ReplayLoad_FadeInStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(ReplayLoad_FadeInStep);
GAME_FN(provisional::ReplayLoad_LoadStep, ReplayLoad_LoadStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(ReplayLoad_LoadStep);
GAME_FN(provisional::ReplayLoad_FadeOutStep, ReplayLoad_FadeOutStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(ReplayLoad_FadeOutStep);
