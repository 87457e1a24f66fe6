// One game frame: the frame timer, the update broadcasts, the eight draw lists and the
// seventeen draw passes, the frame gate that lets the main thread go on at every second
// vblank, and the flip; the GE finish time stamp. Also the game flow's functions the graphics
// engine calls back, and the aircraft's sound-bank loading (declarations; written with the
// game flow).
//
//   frame.cpp   VLM_FrameTick, the update and render halves, the vblank gate, the time stamp
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"

// One frame: the frame timer, the update, the render.
GAME_FN(0x08805834, VLM_FrameTick, void);
GAME_FN(0x08804c24, VLM_Frame_Update, void);
// The draw lists and passes, the frame gate, the wait for the GE, the dialogs' polls, the flip.
GAME_FN(0x08804d48, VLM_Frame_Render, void);
// The vblank sub-interrupt handler: wakes the main thread at every second vblank unless it
// runs or the pause flag is set. The 60 FPS mode wraps it to open the gate at every vblank.
GAME_FN(0x08804b40, VLM_VBlankISR_FrameGate_DIV2, void, s32 sub_number, u32 argument);
GAME_REACHED_BY_ADDRESS(VLM_VBlankISR_FrameGate_DIV2);
// The GE finish handler the main thread registers: stores a time stamp.
GAME_FN(0x08804bdc, VLM_GeFinishCB_Timestamp, void, s32 code, u32 arg);
GAME_REACHED_BY_ADDRESS(VLM_GeFinishCB_Timestamp);

// Called once by the flip after a movie was requested; clears the graphics state's postFlipCall.
GAME_FN(0x0880abfc, Seq_StartMovie, void);
// Loads the sound bank named after the current aircraft and stores its number in the
// configuration (byte +325).
GAME_FN(0x0880b1dc, Load_AircraftSoundBank, void);

// ---- the frame's words ----------------------------------------------------------------------------
GUEST_VAR(0x08a83bd4, u32, g_vblankDivider_CountTo2);  // vblanks since the gate last opened
GUEST_VAR(0x08a82eac, s32, g_WorldDrawSkip);           // non-zero: only the screen passes are drawn
// Hcounts of the frame's halves, from g_hcountFrameBase (the update's start).
GUEST_VAR(provisional::g_prof_updateHcount, u32, g_prof_updateHcount);
GUEST_VAR(provisional::g_prof_renderHcount, u32, g_prof_renderHcount);
GUEST_VAR(provisional::g_prof_geFinishHcount, u32, g_prof_geFinishHcount);

// The draw lists' capacities, list 0 first, and the depth limit of the second layered emission.
GUEST_VAR(0x08a3e650, s32[8], g_DrawListCapacity);
IMAGE_CONST(0x08a3e670, f32, k_FrameSecondDepth);

// The draw lists share one pool of this many addresses on the render's stack.
inline constexpr s32 kDrawListSlots = 816;
inline constexpr s32 kDrawLists = 8;
