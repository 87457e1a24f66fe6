// The save delete screen: one request of the list-all-delete mode, then back to the front
// end's screen 7, with the profile banner above it.
#pragma once
#include "game/layer/provisional/save_flows.h"
#include "game/save/save.h"

GUEST_VAR(provisional::g_DeleteSteps, StepMachine, g_DeleteSteps);
inline constexpr s8 kDeleteNextScreen = 7;

// The screen's handler (its class id is the game's data, not known).
GAME_FN(provisional::Save_DeleteFlowRun, Save_DeleteFlowRun, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Save_DeleteFlowRun);
// Its one step: the request, made again while it answers -2; any other answer ends the screen.
GAME_FN(provisional::Save_DeleteAllStep, Save_DeleteAllStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Save_DeleteAllStep);
