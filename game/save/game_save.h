// The game save: finds the player's own save among the names it may have, lets the player pick
// one of the three game slots, writes the progress with an updated detail text and hands the
// new checksum back to the live block. Without a profile, or without a save of this profile,
// it runs the profile flow as a sub-task to make one and tries again. A front-end screen and a
// task object of the multiplayer front end share its one machine, so only one runs at a time.
#pragma once
#include "game/layer/provisional/match_stats.h"
#include "game/layer/provisional/save_flows.h"
#include "game/save/save.h"

GUEST_VAR(provisional::g_GameSaveSteps, StepMachine, g_GameSaveSteps);
// The found save's detail text, kept for the rewrite.
inline constexpr u32 kGameSaveDetailBytes = 1024;
GUEST_VAR(provisional::g_GameSaveDetail, char[kGameSaveDetailBytes], g_GameSaveDetail);
// The profile sub-task's user word: 1 no profile known, 2 no save of this profile found.
GUEST_VAR(provisional::g_GameSaveReason, s32, g_GameSaveReason);
GUEST_VAR(provisional::g_GameSaveProfileHandle, u32, g_GameSaveProfileHandle);
GUEST_VAR(provisional::g_GameSaveBackupFlag, s32, g_GameSaveBackupFlag);
// The used-slot mask, then the three slot records, as they were when the flow started.
inline constexpr u32 kGameSaveBackupBytes = 1 + 3 * kSaveSlotRecordBytes;
GUEST_VAR(provisional::g_GameSaveBackup, u8[kGameSaveBackupBytes], g_GameSaveBackup);
// Chosen: the messages of a failed list or write, by result - 0x80110321 (0 none).
GUEST_VAR(provisional::k_GameSaveErrorMessages, s32[10], k_GameSaveErrorMessages);

// The machine's words the flow uses besides the slot dialog's.
inline constexpr u32 kGameSaveMode = 3;   // flow word A3 (+32): 0 choose a slot, 1 save at once, 2 ask first
inline constexpr u32 kGameSaveTried = 0;  // step word 0 (+4) of the find step: numbered names tried
inline constexpr s32 kGameSaveChooseSlot = 0, kGameSaveDirect = 1, kGameSaveAsk = 2;
inline constexpr u32 kGameSaveNumberedNames = 5;
inline constexpr s32 kGameSaveClass = 24;  // the screen's class id
inline constexpr s8 kGameSaveSlotScreen = 21;
inline constexpr f32 kGameSaveTaskDepth = 10.0f;

// The screen's five bytes in its class work area.
struct GUEST_RECORD GameSaveScreenWork {
  s8 mode;           // +0 save mode
  u8 flags;          // +1 the request's presence bits 2, 4 and 8
  s8 return_screen;  // +2
  s8 arg_d;          // +3 handed on to the return screen
  s8 arg_c;          // +4 handed to screen 21; 0xFF none
};
GUEST_LAYOUT(GameSaveScreenWork, 5, (mode, 0), (flags, 1), (return_screen, 2), (arg_d, 3), (arg_c, 4));

// The screen (class 24) and the multiplayer front end's task: the same flow, the task in save
// mode 2, marking itself dying when the flow ends.
GAME_FN(provisional::Save_GameFlowRun, Save_GameFlowRun, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Save_GameFlowRun);
GAME_FN(provisional::Save_GameTaskRun, Save_GameTaskRun, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Save_GameTaskRun);
// The task object (0 when the object pool is full).
GAME_FN(provisional::Save_CreateSaveTask, Save_CreateSaveTask, ObjectP);
// Keeps and puts back the used-slot mask and slot records of the live progress block.
GAME_FN(provisional::GameSave_Backup, GameSave_Backup, void);
GAME_FN(provisional::GameSave_Restore, GameSave_Restore, void);

// The steps.
GAME_FN(provisional::GameSave_FindStep, GameSave_FindStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_FindStep);
GAME_FN(provisional::GameSave_ChooseStep, GameSave_ChooseStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_ChooseStep);
GAME_FN(provisional::GameSave_OverwriteStep, GameSave_OverwriteStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_OverwriteStep);
GAME_FN(provisional::GameSave_ListStep, GameSave_ListStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_ListStep);
GAME_FN(provisional::GameSave_WriteStep, GameSave_WriteStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_WriteStep);
GAME_FN(provisional::GameSave_DoneStep, GameSave_DoneStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_DoneStep);
GAME_FN(provisional::GameSave_CloseStep, GameSave_CloseStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_CloseStep);
GAME_FN(provisional::GameSave_NoProfileStep, GameSave_NoProfileStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_NoProfileStep);
GAME_FN(provisional::GameSave_NotFoundStep, GameSave_NotFoundStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_NotFoundStep);
GAME_FN(provisional::GameSave_QuitStep, GameSave_QuitStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_QuitStep);
GAME_FN(provisional::GameSave_ProfileStep, GameSave_ProfileStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_ProfileStep);
GAME_FN(provisional::GameSave_ErrorStep, GameSave_ErrorStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(GameSave_ErrorStep);
