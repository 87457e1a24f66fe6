// The load-game screen (screen 25): finds the current profile's save among the numbered save
// names, reads it, lets the player pick one of the three campaign slots, copies the loaded block
// into the live progress and leaves to the screen its request named (another after a cancel).
#pragma once
#include "game/frontend/front_records.h"
#include "game/layer/game.h"
#include "game/layer/provisional/mission_select.h"
#include "game/save/step_machine.h"

inline constexpr s8 kLoadGameScreenId = 25;

// The screen's class work area.
struct GUEST_RECORD LoadGameWork {
  s8 screenAfterLoad;    // +0
  s8 screenAfterCancel;  // +1
  u8 mode;               // +2 0 campaign (slot choice, campaign progress restored), 1 direct
  u8 _3;
};
GUEST_LAYOUT(LoadGameWork, 4, (screenAfterLoad, 0), (screenAfterCancel, 1), (mode, 2), (_3, 3));
using LoadGameWorkP = Ptr<LoadGameWork>;
inline constexpr u8 kLoadGameCampaign = 0, kLoadGameDirect = 1;

// The flow's machine words besides the slot dialog's (flow words A).
inline constexpr u32 kLoadGameRetries = 0;  // step word 0 (+4) of the search: numbered names tried
inline constexpr u32 kLoadGameMode = 0;     // flow word B0 (+36)
inline constexpr u32 kLoadGameLoaded = 1;   // flow word B1 (+40): 1 once the loaded block is applied
inline constexpr s32 kLoadGameNumberedNames = 5;

// The draw pass's sort key (the game's data; chosen).
struct GUEST_RECORD LoadGameShape {
  f32 depth;  // +0
  u8 _4[4];
};
GUEST_LAYOUT(LoadGameShape, 8, (depth, 0), (_4, 4));

GUEST_VAR(provisional::g_LoadFlow, StepMachine, g_LoadFlow);
GUEST_VAR(provisional::k_LoadGameShape, LoadGameShape, k_LoadGameShape);

GAME_FN(provisional::LoadGame_FlowRun, LoadGame_FlowRun, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(LoadGame_FlowRun);  // class 25's handler

// The steps, called by the step machine by address.
GAME_FN(provisional::LoadGame_StepList, LoadGame_StepList, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(LoadGame_StepList);
GAME_FN(provisional::LoadGame_StepSearch, LoadGame_StepSearch, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(LoadGame_StepSearch);
GAME_FN(provisional::LoadGame_StepSlot, LoadGame_StepSlot, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(LoadGame_StepSlot);
GAME_FN(provisional::LoadGame_StepConfirm, LoadGame_StepConfirm, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(LoadGame_StepConfirm);
GAME_FN(provisional::LoadGame_StepApply, LoadGame_StepApply, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(LoadGame_StepApply);
GAME_FN(provisional::LoadGame_StepClosing, LoadGame_StepClosing, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(LoadGame_StepClosing);
GAME_FN(provisional::LoadGame_StepNothing, LoadGame_StepNothing, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(LoadGame_StepNothing);
GAME_FN(provisional::LoadGame_StepNotFound, LoadGame_StepNotFound, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(LoadGame_StepNotFound);
GAME_FN(provisional::LoadGame_StepFailed, LoadGame_StepFailed, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(LoadGame_StepFailed);
