// The step machine's operations.
#include "game/save/step_machine.h"

namespace {
// Runs one step at a time by calling the address kept in step, with counter, step words and param
// as the state the calls share. Step_Goto and Step_Return only store the next step, so it first
// runs in a later Step_Update.
void clear_step_words(StepMachineP m) {
  for (s32 i = 0; i < 4; ++i) m->step_words[i] = 0;
}
}  // namespace

GAME_BODY(Step_Start, void, StepMachineP machine, u32 first) {
  Step_Goto(g, machine, first);
  for (s32 i = 0; i < 4; ++i) machine->flow_a[i] = 0;
  for (s32 i = 0; i < 4; ++i) machine->flow_b[i] = 0;
  machine->draw_step = 0;
}

GAME_BODY(Step_Goto, void, StepMachineP machine, u32 step) {
  machine->counter = 0;
  clear_step_words(machine);
  machine->step = step;
}

GAME_BODY(Step_GotoWithParam, void, StepMachineP machine, u32 step, u32 param) {
  Step_Goto(g, machine, step);
  machine->param = param;
}

GAME_BODY(Step_Return, void, StepMachineP machine) {
  machine->counter = 0;
  clear_step_words(machine);
  // Param is read before it is cleared; swapped, this would store step 0.
  machine->step = machine->param;
  machine->param = 0;
}

GAME_BODY(Step_Finish, void, StepMachineP machine) {
  machine->counter = kStepFinished;
  clear_step_words(machine);
  machine->step = 0;
  machine->param = 0;
}

GAME_BODY(Step_Update, s32, StepMachineP machine) {
  if (machine->step != 0) {
    // Raised first, so a new step sees 1 on its first update.
    machine->counter = machine->counter + 1;
    call_guest<SaveStepSig>(g, machine->step, machine, kStepUpdate);
    // The step as it stands after the call: a step change in the update is drawn this frame.
    machine->draw_step = machine->step;
  }
  // With step 0 nothing raises the counter, so a finished machine keeps answering 1.
  return machine->counter == kStepFinished ? 1 : 0;
}

GAME_BODY(Step_Draw, void, StepMachineP machine) {
  if (machine->draw_step != 0) call_guest<SaveStepSig>(g, machine->draw_step, machine, kStepDraw);
}
