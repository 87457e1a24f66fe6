// The top-level sequence: the one object of class 3 that drives the whole game. Its handler
// runs the handler of the current state once per update (phase 0) and once per draw (phase 1),
// from a table of 21 state handlers; it also advances and draws the screen fader. The states
// boot the game into the front end, run the front end, and hold a direct path into a mission
// and back, an end path, a scene select and a sound test.
//
//   sequence.cpp   the handler, the states of this file, the file's static construction
#pragma once
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_manager.h"
#include "game/layer/provisional/boot.h"

// The class-3 handler: creation, update, the state draw and the overlay draw (0 in every case).
GAME_FN(provisional::Seq_Handler, Seq_Handler, s32, ObjectP object, u8 msg, u32 arg);

// A state handler: phase 0 the update, 1 the draw.
using SeqStateSig = void(s32 phase);
GAME_FN(provisional::Seq_StartState, Seq_StartState, void, s32 phase);                // 0
GAME_FN(provisional::Seq_MissionRunState, Seq_MissionRunState, void, s32 phase);      // 4
GAME_FN(provisional::Seq_LeaveMissionState, Seq_LeaveMissionState, void, s32 phase);  // 5
GAME_FN(provisional::Seq_EndFadeState, Seq_EndFadeState, void, s32 phase);            // 6
GAME_FN(provisional::Seq_EndWaitState, Seq_EndWaitState, void, s32 phase);            // 7
GAME_FN(provisional::Seq_ResetState, Seq_ResetState, void, s32 phase);                // 8
GAME_FN(provisional::Seq_IdleState, Seq_IdleState, void, s32 phase);  // 9; the same body at 10, 12, 19, 20
GAME_FN(provisional::Seq_IdleState10, Seq_IdleState10, void, s32 phase);
GAME_FN(provisional::Seq_EnterFrontEndB, Seq_EnterFrontEndB, void, s32 phase);  // 11; the same body at 15
GAME_FN(provisional::Seq_IdleState12, Seq_IdleState12, void, s32 phase);
GAME_FN(provisional::Seq_EnterFrontEndA, Seq_EnterFrontEndA, void, s32 phase);          // 15
GAME_FN(provisional::Seq_FrontEndState, Seq_FrontEndState, void, s32 phase);            // 16
GAME_FN(provisional::Seq_LeaveFrontEndState, Seq_LeaveFrontEndState, void, s32 phase);  // 17
GAME_FN(provisional::Seq_IdleState19, Seq_IdleState19, void, s32 phase);
GAME_FN(provisional::Seq_IdleState20, Seq_IdleState20, void, s32 phase);
// The states written with the boot load, the direct mission start and the scene select and
// sound test (declarations).
GAME_FN(provisional::Seq_BootLoadState, Seq_BootLoadState, void, s32 phase);                // 1
GAME_FN(provisional::Seq_SystemSetupState, Seq_SystemSetupState, void, s32 phase);          // 2
GAME_FN(provisional::Seq_LoadMission, Seq_LoadMission, void, s32 phase);                    // 3
GAME_FN(provisional::Seq_SoundTestState, Seq_SoundTestState, void, s32 phase);              // 13
GAME_FN(provisional::Seq_DebugSceneSelect, Seq_DebugSceneSelect, void, s32 phase);          // 14
GAME_FN(provisional::Seq_LoadCommonBanksState, Seq_LoadCommonBanksState, void, s32 phase);  // 18

// The sequence file's static construction: the fader's constructor with (1, 0xFFFF), its
// destructor with (0, 0xFFFF); both are empty. The file's entries in the start-up's lists.
GAME_FN(provisional::Seq_StaticInit, Seq_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::Seq_GlobalCtor, Seq_GlobalCtor, void);
GAME_FN(provisional::Seq_GlobalDtor, Seq_GlobalDtor, void);
GAME_FN(provisional::Fader_Construct, Fader_Construct, void, FadeP fade);
GAME_FN(provisional::Fader_Destruct, Fader_Destruct, void, FadeP fade);

// ---- the sequence's words ----------------------------------------------------------------------
GUEST_VAR(provisional::g_SeqState, s32, g_SeqState);  // index into g_SeqStateTable, 0 to 20
// Bits 28-31: where the leave states go (0 load a mission, 1 end path, 2 front end); bits
// 0-27: frames spent in a leave state. A destination is written with the whole word.
GUEST_VAR(provisional::g_SeqRequest, u32, g_SeqRequest);
GUEST_VAR(provisional::g_SeqMissionObject, ObjectP, g_SeqMissionObject);  // the direct start's mission object
GUEST_VAR(provisional::g_SeqResultCountdown, s32, g_SeqResultCountdown);
// n > 0 written by other code makes the front-end state leave on its n-th update.
GUEST_VAR(provisional::g_SeqFrontEndExitCountdown, s32, g_SeqFrontEndExitCountdown);
// Non-zero: the front-end leave state re-enters through state 15, else through 11.
GUEST_VAR(provisional::g_SeqFrontEndEntryFlag, s32, g_SeqFrontEndEntryFlag);
GUEST_VAR(provisional::g_SeqStateTable, u32[21], g_SeqStateTable);
// The selection record of the scene select and the direct mission start: six s32.
GUEST_VAR(0x08a82eb4, s32[6], g_DebugSceneRecord);

inline constexpr s32 kSeqStates = 21;
inline constexpr u32 kSeqToFrontEnd = 0x20000000;  // the request that leaves for the front end
inline constexpr u32 kSeqFrameMask = 0x0FFFFFFF;
