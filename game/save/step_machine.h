// The step machine: the save and load flows are sequences of small step functions, each one
// screen of a flow, driven by one tiny sequencer. A flow object owns a machine in static
// storage, starts it when it is created, advances it once a frame from its update message and
// draws it from its 2-D draw pass. Steps are plain functions kept in the machine by guest
// address, so other flows and mods can supply their own.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/save_machinery.h"

// 64 bytes; the slot dialog and the flows exchange data through its scratch words, so the
// offsets are part of the interface.
struct GUEST_RECORD StepMachine {
  s32 counter;        // +0  update calls to the current step, counted before the call; -1 finished
  u32 step_words[4];  // +4  scratch of the current step, cleared on every step change
  u32 flow_a[4];      // +20 scratch of the whole flow, cleared only by Step_Start
  u32 flow_b[4];      // +36 likewise
  u32 step;           // +52 the current step's address; 0 none
  u32 param;          // +56 the step a shared step returns to; 0 none
  u32 draw_step;      // +60 the step the draw pass calls: the current one after the last update
};
GUEST_LAYOUT(StepMachine, 64, (counter, 0), (step_words, 4), (flow_a, 20), (flow_b, 36), (step, 52), (param, 56),
             (draw_step, 60));
using StepMachineP = Ptr<StepMachine>;

// A step: (machine, pass) with pass 0 the update and 1 the draw; its result is not used.
using SaveStepSig = void(StepMachineP machine, s32 pass);
inline constexpr s32 kStepUpdate = 0, kStepDraw = 1;
inline constexpr s32 kStepFinished = -1;

// Goto, and flow words A and B cleared; the draw step 0, the param word as it was.
GAME_FN(provisional::Step_Start, Step_Start, void, StepMachineP machine, u32 first);
// Counter 0, step words cleared, the new step; param and draw step stay.
GAME_FN(provisional::Step_Goto, Step_Goto, void, StepMachineP machine, u32 step);
GAME_FN(provisional::Step_GotoWithParam, Step_GotoWithParam, void, StepMachineP machine, u32 step, u32 param);
// Enters the param step and clears param.
GAME_FN(provisional::Step_Return, Step_Return, void, StepMachineP machine);
GAME_FN(provisional::Step_Finish, Step_Finish, void, StepMachineP machine);
// Counts and runs the step's update, then takes it as the draw step: 1 once finished, else 0.
GAME_FN(provisional::Step_Update, Step_Update, s32, StepMachineP machine);
GAME_FN(provisional::Step_Draw, Step_Draw, void, StepMachineP machine);

// A step's own address, for Step_Goto: GAME_FN_TYPE(Name)::addr.
#define SAVE_STEP(fn) GAME_FN_TYPE(fn)::addr
