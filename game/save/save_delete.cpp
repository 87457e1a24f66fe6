// The save delete screen. Errors of the request are not shown: the screen ends as after a
// deletion.
#include "game/save/save_delete.h"

#include "game/flow/navigation/navigation.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/window/window.h"

GAME_BODY(Save_DeleteFlowRun, void, ObjectP o, u8 msg, u32 arg) {
  switch (msg) {
    case MSG_CREATE:
      Save_InitWorkArea(g);
      Step_Start(g, g_DeleteSteps.ptr(), SAVE_STEP(Save_DeleteAllStep));
      break;
    case MSG_UPDATE:
      // Repeated on every later update: the front end takes the first request.
      if (Step_Update(g, g_DeleteSteps.ptr()) == 1) Nav_Request(g, g_Nav.addr, kDeleteNextScreen, NavRequestP{});
      break;
    case MSG_DRAW25:
      Gfx_BeginObject(g, g_Gfx.ptr(), kSaveDrawDepth);
      MsgText_Draw(g);
      Step_Draw(g, g_DeleteSteps.ptr());
      Gfx_EndObject(g, g_Gfx.ptr());
      break;
    default: break;
  }
}

GAME_BODY(Save_DeleteAllStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (machine->counter == 1) {
    SysDlg_SaveListAllDelete(g, g_SaveReq.ptr(), 0);
    return;
  }
  const s32 r = SysDlg_SaveGetResult(g, g_SaveReq.ptr());
  if (r == -2) {
    Step_Goto(g, machine, SAVE_STEP(Save_DeleteAllStep));  // a fresh request on the next frame
  } else if (r != -1) {
    Step_Goto(g, machine, SAVE_STEP(SaveStep_End));
  }
}
