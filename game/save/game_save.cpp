// The game save flow and its task object.
#include "game/save/game_save.h"

#include <array>

#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/message/message_window.h"
#include "game/menu/window/window.h"
#include "game/save/profile_flow.h"

// 0x80110321 .. 0x8011032A: no memory stick, removed, no space, read-only, no such data, broken
// data, busy, not allowed, in use, access error.
PROVISIONAL_VALUE(k_GameSaveErrorMessages, std::array<s32, 10>{5525, 5525, 5552, 5557, 5543, 5543, 0, 0, 0, 5541});

namespace {
constexpr s32 kGameSaveMesSearching = 5517, kGameSaveMesOverwrite = 5553, kMesWriting = 5520, kMesDone = 5521;
constexpr s32 kMesNoProfile = 5523, kMesNotFound = 5526;
constexpr s32 kGameSaveResultBusy = -1;
constexpr s32 kGameSaveErrNoData = static_cast<s32>(0x80110326), kErrNotFound = static_cast<s32>(0x80110327);
constexpr u32 kIdentityBytes = 16;    // image +4: the console's address and the creation tick
constexpr u32 kPlayTimeFieldEnd = 2;  // bytes after the detail's play-time field: its last separator
constexpr u32 kSaveNameBytes = 16;

SaveReqP game_save_req() { return g_SaveReq.ptr(); }
s32 game_save_result(Game g) { return SysDlg_SaveGetResult(g, game_save_req()); }
bool game_save_confirm(Game g) { return Input_IsConfirmPressed(g, 1) != 0; }
bool game_save_back(Game g) { return Input_IsBackPressed(g, 1) != 0; }
// Message 0 draws nothing. The error table holds 0 for codes 0x80110327 to 0x80110329, so those
// failures reach the error step with no message of their own.
void game_save_show(Game g, s32 message) {
  if (message != 0) Menu_ShowMesString(g, k_SaveMesSource.ptr(), message, 1);
}
void game_save_go(Game g, StepMachineP m, u32 step) { Step_Goto(g, m, step); }
SaveImageP game_save_progress() { return SaveImageP(g_Config.addr + kConfigProgressStart); }
// Flow words are s32 values counted from flow_a, so word i lies 4 * i bytes further on. They carry
// what several steps share: the mode that start_flow sets is read in take_found_save,
// request_write and GameSave_ProfileStep, and the dialog's cursor chosen in one step is read by
// the write in another.
Ptr<s32> game_save_flow_word(StepMachineP m, u32 i) { return Ptr<s32>(m.at(&StepMachine::flow_a).addr() + 4 * i); }
Ptr<s32> step_word(StepMachineP m, u32 i) { return Ptr<s32>(m.at(&StepMachine::step_words).addr() + 4 * i); }
Ptr<const char> saved_name() { return g_ProfileIdentity.ptr().at(&ProfileIdentity::save_name); }

// A prompt: confirm goes on, then back (0: none), so back wins when both are pressed.
void game_save_prompt(Game g, StepMachineP m, s32 pass, s32 message, u32 on_confirm, u32 on_back) {
  // The message goes up on the passes other than the update; the buttons are read on the update
  // pass alone.
  if (pass != kStepUpdate) {
    game_save_show(g, message);
    return;
  }
  if (game_save_confirm(g)) game_save_go(g, m, on_confirm);
  if (on_back != 0 && game_save_back(g)) game_save_go(g, m, on_back);
}

// A failed list or write: its message, the dialog kept out of sight, the slot data put back.
void fail(Game g, StepMachineP m) {
  // The error code isn't handed over: GameSave_ErrorStep asks the request for its result again, so
  // no new request may be started in between.
  game_save_go(g, m, SAVE_STEP(GameSave_ErrorStep));
  *game_save_flow_word(m, kDlgState) = kDlgOutOfSight;
  GameSave_Restore(g);
}

// The save read is the player's: its name and detail text are kept for the rewrite.
void take_found_save(Game g, StepMachineP m) {
  const Ptr<char> name = SaveReq_GetSaveName(g, game_save_req());
  const Ptr<char> to = g_ProfileIdentity.ptr().at(&ProfileIdentity::save_name);
  s32 n = 0;
  // At most 15 characters are copied, leaving the sixteenth byte for the terminator. The search
  // may have matched a numbered name, and from here on saved_name() gives that one to the listing
  // and the write.
  for (; n < static_cast<s32>(kSaveNameBytes) - 1 && name[n] != 0; ++n) to[n] = name[n];
  to[n] = 0;
  // request_write builds its new detail text from this copy, so it must be taken while the request
  // still describes the save just read.
  libc::memcpy(g, g_GameSaveDetail.ptr(), SaveReq_GetDetail(g, game_save_req()), kGameSaveDetailBytes);
  switch (*game_save_flow_word(m, kGameSaveMode)) {
    case kGameSaveDirect: game_save_go(g, m, SAVE_STEP(GameSave_ListStep)); break;
    case kGameSaveAsk: game_save_go(g, m, SAVE_STEP(GameSave_OverwriteStep)); break;
    default: game_save_go(g, m, SAVE_STEP(GameSave_ChooseStep)); break;
  }
}

// The write: the slot chosen takes the set-up (save mode 0), the detail's play time is brought up
// to date, and the sealed copy of the progress goes to the memory stick under the saved name.
void request_write(Game g, StepMachineP m) {
  const SaveImageP block = game_save_progress();
  // The other modes leave the slots alone and write the progress as it stands.
  if (*game_save_flow_word(m, kGameSaveMode) == kGameSaveChooseSlot) {
    const s32 slot = *game_save_flow_word(m, kDlgCursor);
    // The bit of the chosen slot is added to those already set: slot 2 turns 0x01 into 0x05. The
    // live progress changes here, before the write has succeeded; the copy made by GameSave_Backup
    // is what lets fail put the slots back.
    block->used_slots = static_cast<u8>(block->used_slots | 1u << (static_cast<u32>(slot) & 31));
    block->current_slot = static_cast<s8>(slot);
    libc::memcpy(g, Ptr<void>(block.at(&SaveImage::slots).addr() + kSaveSlotRecordBytes * static_cast<u32>(slot)),
                 g_Config.ptr().at(&GameConfig::campaign), kSaveSlotRecordBytes);
  }
  GuestFrame frame(g);
  const Ptr<char> detail = frame.alloc<char>(kGameSaveDetailBytes);
  libc::memcpy(g, detail, g_GameSaveDetail.ptr(), kGameSaveDetailBytes);
  // Both strlen and the request need an end within the buffer, even if the stored detail fills it
  // completely.
  detail[static_cast<s32>(kGameSaveDetailBytes) - 1] = 0;
  const Ptr<char> time = frame.alloc<char>(32);
  save_hdr<SaveHdrOp::FormatPlayTime, kSaveHdrGame>(g, time, block->play_frames);
  // The play-time field ends just before the last separator; a text too short to hold one keeps
  // its text.
  const u32 n = libc::strlen(g, detail), length = libc::strlen(g, time);
  // With a detail of 40 characters and a time of 8, the time lands on characters 30 to 37 and the
  // last two stay. The test also keeps the unsigned subtraction from wrapping. The terminator of
  // the time isn't copied, so the text after the field survives.
  if (n >= length + kPlayTimeFieldEnd)
    libc::memcpy(g, detail + static_cast<s32>(n - kPlayTimeFieldEnd - length), time, length);
  const u32 image = save_image(g);
  libc::memcpy(g, Ptr<void>(image), block, kSaveImageBytes);
  // Sealing comes after the copy, which would otherwise overwrite it. It applies to the image
  // alone; the live progress receives it in GameSave_DoneStep, once the write has succeeded.
  save_hdr<SaveHdrOp::TotalSize, kSaveHdrGame>(g, image);
  SaveReq_SetTexts(g, game_save_req(), 0, detail.addr());
  SaveReq_SetData(g, game_save_req(), kSaveImageBytes, image);
  SysDlg_SaveWriteDataSecure(g, game_save_req(), 3, saved_name(), k_SaveDataFileName.ptr());
}

// The dialog is drawn here with 1 whatever step is current, while the steps run it with 0 on their
// update pass. That is why fail has to move it out of sight before the error message.
void draw_flow(Game g, f32 depth) {
  Gfx_BeginObject(g, g_Gfx.ptr(), depth);
  MsgText_Draw(g);
  SaveDlg_Run(g, g_GameSaveSteps.ptr(), 1);
  Step_Draw(g, g_GameSaveSteps.ptr());
  Gfx_EndObject(g, g_Gfx.ptr());
}

// Both the screen and the task come through here and share g_GameSaveSteps and the one save
// request, so only one of them may run at a time. The entry pass of GameSave_FindStep doesn't read
// the mode, so storing it after the start is early enough.
void start_flow(Game g, s32 mode) {
  Save_InitWorkArea(g);
  Step_Start(g, g_GameSaveSteps.ptr(), SAVE_STEP(GameSave_FindStep));
  *g_SaveDlgProgress = game_save_progress().addr();
  *game_save_flow_word(g_GameSaveSteps.ptr(), kGameSaveMode) = mode;
}
}  // namespace

GAME_BODY(Save_GameFlowRun, void, ObjectP o, u8 msg, u32 arg) {
  const Ptr<GameSaveScreenWork> w(o.at(&GameObject::work).addr());
  switch (msg) {
    case MSG_CREATE: {
      // Without a request the screen keeps the defaults above: mode 0 and a return to the screen
      // taken from the navigation history.
      const NavRequestP r(o->user_word);
      w->return_screen = Nav_GetHistory(g, g_Nav.addr, 0);
      w->mode = 0;
      w->flags = 0;
      w->arg_d = 0;
      w->arg_c = static_cast<s8>(0xFF);
      if (r) {
        const u8 presence = r->presence;
        // Bit A isn't kept because its argument is used up at once as the mode. The other three
        // are remembered, as they decide where the flow leads when it ends.
        w->flags = static_cast<u8>(presence & (kNavHasB | kNavHasC | kNavHasD));
        if (presence & kNavHasA) w->mode = r->arg_a;
        if (presence & kNavHasB) w->return_screen = r->arg_b;
        if (presence & kNavHasD) w->arg_d = r->arg_d;
        if (presence & kNavHasC) w->arg_c = r->arg_c;
      }
      start_flow(g, w->mode);
      break;
    }
    case MSG_UPDATE: {
      // Repeated on every later update: the front end takes the first request.
      if (Step_Update(g, g_GameSaveSteps.ptr()) != 1) break;
      GuestFrame frame(g);
      const NavRequestP next = frame.alloc<NavRequest>();
      Nav_ClearRequest(g, next);
      // C is tested first and wins when C and D are both set. It leads to the slot screen, which
      // is handed the return screen as well; D goes straight back with its argument, and with
      // neither the return screen gets an empty request.
      if (w->flags & kNavHasC) {
        next->presence = kNavHasB | kNavHasC;
        next->arg_b = w->return_screen;
        next->arg_c = w->arg_c;
        Nav_Request(g, g_Nav.addr, kGameSaveSlotScreen, next);
      } else if (w->flags & kNavHasD) {
        next->presence = kNavHasD;
        next->arg_d = w->arg_d;
        Nav_Request(g, g_Nav.addr, w->return_screen, next);
      } else {
        Nav_Request(g, g_Nav.addr, w->return_screen, NavRequestP{});
      }
      break;
    }
    case MSG_DRAW25: draw_flow(g, kSaveDrawDepth); break;
    default: break;
  }
}
GAME_BODY_AT_WORD(Save_GameFlowRun, g_ObjClassTable[kGameSaveClass].at(&ObjClassRecord::handler).addr());

GAME_BODY(Save_GameTaskRun, void, ObjectP o, u8 msg, u32 arg) {
  switch (msg) {
    case MSG_CREATE: start_flow(g, kGameSaveAsk); break;
    case MSG_UPDATE:
      // The task has no screen to go back to, so the end of the flow simply ends the object.
      if (Step_Update(g, g_GameSaveSteps.ptr()) == 1) Obj_SetState(g, o, OBJ_DYING);
      break;
    case MSG_DRAW25: draw_flow(g, kGameSaveTaskDepth); break;
    default: break;
  }
}

GAME_BODY(Save_CreateSaveTask, ObjectP) {
  return Obj_CreateGlobal(g, 1, 0, ObjHandler(GAME_FN_TYPE(Save_GameTaskRun)::addr), ObjectP{}, 0);
}

GAME_BODY(GameSave_Backup, void) {
  *g_GameSaveBackupFlag = 1;
  const SaveImageP block = game_save_progress();
  (*g_GameSaveBackup)[0] = block->used_slots;
  // Byte 0 of the backup is used_slots and the three slot records follow from byte 1.
  // GameSave_Restore relies on the same layout, so the two must change together.
  libc::memcpy(g, g_GameSaveBackup.ptr().begin() + 1, block.at(&SaveImage::slots), 3 * kSaveSlotRecordBytes);
}

GAME_BODY(GameSave_Restore, void) {
  // The flag makes a backup good for one restore; a second call leaves the progress untouched
  // until GameSave_Backup has run again.
  if (*g_GameSaveBackupFlag == 0) return;
  *g_GameSaveBackupFlag = 0;
  const SaveImageP block = game_save_progress();
  block->used_slots = (*g_GameSaveBackup)[0];
  libc::memcpy(g, block.at(&SaveImage::slots), g_GameSaveBackup.ptr().begin() + 1, 3 * kSaveSlotRecordBytes);
}

// The search reads the saved name first and then the numbered names one by one, staying in this
// step throughout. Each later update polls the request, and a save counts as found only when its
// identity matches the live progress.
GAME_BODY(GameSave_FindStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    game_save_show(g, kGameSaveMesSearching);
    return;
  }
  const u32 image = save_image(g);
  if (machine->counter == 1) {
    if (MsgText_Reset(g) == 1) {
      // A result of kErrNotFound still reaches the identity comparison below. Without the
      // clearing, an image left by an earlier write could match there although nothing was read.
      libc::memset(g, Ptr<void>(image), 0, kSaveImageBytes);
      SaveReq_SetData(g, game_save_req(), kSaveImageBytes, image);
      SysDlg_SaveReadDataSecure(g, game_save_req(), 1, saved_name(), k_SaveDataFileName.ptr());
    } else {
      game_save_go(g, machine, SAVE_STEP(GameSave_NoProfileStep));
    }
    // Taken on each start of the search, before any step can change a slot, and on the way to the
    // no-profile prompt too.
    GameSave_Backup(g);
    return;
  }
  const s32 r = game_save_result(g);
  if (r == kGameSaveResultBusy) return;
  // Missing data is a normal outcome of trying names, so these two codes carry on with the search.
  // Any other failure ends it, with GameSave_QuitStep passed along to the error step.
  if (r != 0 && r != kGameSaveErrNoData && r != kErrNotFound) {
    Step_GotoWithParam(g, machine, SAVE_STEP(SaveStep_ShowError), SAVE_STEP(GameSave_QuitStep));
    return;
  }
  const bool mine = r != kGameSaveErrNoData &&
                    libc::memcmp(g, Ptr<const void>(image + 4), game_save_progress().at(&SaveImage::console_address),
                                 kIdentityBytes) == 0;
  if (mine) {
    take_found_save(g, machine);
    return;
  }
  const Ptr<s32> tried = step_word(machine, kGameSaveTried);
  const s32 n = *tried;
  // The count is the next number to try: at 0, name number 0 is requested and 1 is stored. Once it
  // reaches kGameSaveNumberedNames, every number below that has been tried.
  if (n >= static_cast<s32>(kGameSaveNumberedNames)) {
    game_save_go(g, machine, SAVE_STEP(GameSave_NotFoundStep));
    return;
  }
  *tried = n + 1;
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char>(32);
  libc::snprintf(g, name, 32, k_SaveListFormat.ptr(), n);
  SaveReq_SetWord72(g, game_save_req(), 1);
  // The step doesn't change, so the next update polls this read just as it did the previous one.
  SysDlg_SaveReadDataSecure(g, game_save_req(), 1, name, k_SaveDataFileName.ptr());
}

GAME_BODY(GameSave_ChooseStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (machine->counter == 1) {
    *game_save_flow_word(machine, kDlgMode) = kDlgModeSave;
    *game_save_flow_word(machine, kDlgState) = kDlgStart;
    *game_save_flow_word(machine, kDlgCursor) = game_save_progress()->current_slot;
  }
  // The run comes before the result word is read, so a choice made on this pass is acted on at
  // once. A closed dialog ends the flow without any write.
  SaveDlg_Run(g, machine, 0);
  const s32 outcome = *step_word(machine, kDlgResult);
  if (outcome == kDlgResultConfirmed) game_save_go(g, machine, SAVE_STEP(GameSave_ListStep));
  if (outcome == kDlgResultClosed) game_save_go(g, machine, SAVE_STEP(SaveStep_End));
}

GAME_BODY(GameSave_OverwriteStep, void, StepMachineP machine, s32 pass) {
  game_save_prompt(g, machine, pass, kGameSaveMesOverwrite, SAVE_STEP(GameSave_ListStep), SAVE_STEP(GameSave_QuitStep));
}

GAME_BODY(GameSave_ListStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (machine->counter == 1) {
    SaveReq_SetWord72(g, game_save_req(), 1);
    SaveReq_SetListCount(g, game_save_req(), 1);
    // The listing must succeed before the write step is entered. If it fails, request_write hasn't
    // run yet and the restore merely puts back the same slot data.
    SysDlg_SaveList(g, game_save_req(), 2, saved_name());
    return;
  }
  const s32 r = game_save_result(g);
  if (r == 0) {
    game_save_go(g, machine, SAVE_STEP(GameSave_WriteStep));
  } else if (r != kGameSaveResultBusy) {
    fail(g, machine);
  }
}

GAME_BODY(GameSave_WriteStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    game_save_show(g, kMesWriting);
    return;
  }
  // The write is started once, on the first update; later updates only poll it. A busy result
  // matches neither branch below and keeps the step waiting.
  if (machine->counter == 1) {
    request_write(g, machine);
    return;
  }
  const s32 r = game_save_result(g);
  if (r == 0) {
    game_save_go(g, machine, SAVE_STEP(GameSave_DoneStep));
  } else if (r != kGameSaveResultBusy) {
    fail(g, machine);
  }
}

GAME_BODY(GameSave_DoneStep, void, StepMachineP machine, s32 pass) {
  // The written image, checksum and all, becomes the live progress.
  if (pass == kStepUpdate && machine->counter == 1)
    libc::memcpy(g, game_save_progress(), Ptr<const void>(save_image(g)), kSaveImageBytes);
  // There is no way back from here, hence the 0. The copy above precedes the button test, so even
  // a confirm on the first update leaves with the progress already replaced.
  game_save_prompt(g, machine, pass, kMesDone, SAVE_STEP(GameSave_CloseStep), 0);
}

GAME_BODY(GameSave_CloseStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  // The closing is requested once; the step then keeps running the dialog until it reports that it
  // has closed.
  if (machine->counter == 1) *game_save_flow_word(machine, kDlgState) = kDlgClosing;
  SaveDlg_Run(g, machine, 0);
  if (*step_word(machine, kDlgResult) == kDlgResultClosed) game_save_go(g, machine, SAVE_STEP(SaveStep_End));
}

GAME_BODY(GameSave_NoProfileStep, void, StepMachineP machine, s32 pass) {
  // The reason is stored before the buttons are read, since GameSave_ProfileStep passes it to the
  // object it spawns: 1 from here, 2 from GameSave_NotFoundStep.
  if (pass == kStepUpdate) *g_GameSaveReason = 1;
  game_save_prompt(g, machine, pass, kMesNoProfile, SAVE_STEP(GameSave_ProfileStep), SAVE_STEP(GameSave_QuitStep));
}

GAME_BODY(GameSave_NotFoundStep, void, StepMachineP machine, s32 pass) {
  if (pass == kStepUpdate) *g_GameSaveReason = 2;
  game_save_prompt(g, machine, pass, kMesNotFound, SAVE_STEP(GameSave_ProfileStep), SAVE_STEP(GameSave_QuitStep));
}

GAME_BODY(GameSave_QuitStep, void, StepMachineP machine, s32 pass) {
  // Back doesn't return to the step that asked but starts the search anew, which also renews the
  // slot backup.
  game_save_prompt(g, machine, pass, kMesQuitSave, SAVE_STEP(GameSave_CloseStep), SAVE_STEP(GameSave_FindStep));
}

GAME_BODY(GameSave_ProfileStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (machine->counter == 1) {
    // The result is set to kProfileNoSave after the spawn, so a profile object that goes away
    // without reporting counts as not saved and leads to the quit prompt.
    const ObjectP o =
        Obj_SpawnClass(g, kProfileClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, static_cast<u32>(*g_GameSaveReason));
    *g_GameSaveProfileHandle = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
    *g_ProfileSaveResult = kProfileNoSave;
    return;
  }
  // The outcome counts only once the sub-task has gone.
  if (Obj_FromHandle(g, g_ObjectTable.ptr(), *g_GameSaveProfileHandle)) return;
  switch (*g_ProfileSaveResult) {
    case kProfileNoSave: game_save_go(g, machine, SAVE_STEP(GameSave_QuitStep)); break;
    case kProfileSaving: game_save_go(g, machine, SAVE_STEP(GameSave_CloseStep)); break;
    case kProfileSaved:
      // When a slot is still to be chosen, the search runs again to pick up the save; the other
      // modes have nothing more to ask and close.
      game_save_go(g, machine,
                   *game_save_flow_word(machine, kGameSaveMode) == kGameSaveChooseSlot ? SAVE_STEP(GameSave_FindStep)
                                                                                       : SAVE_STEP(GameSave_CloseStep));
      break;
    default: break;
  }
}

GAME_BODY(GameSave_ErrorStep, void, StepMachineP machine, s32 pass) {
  if (pass == kStepUpdate) {
    if (game_save_confirm(g)) game_save_go(g, machine, SAVE_STEP(GameSave_QuitStep));
    return;
  }
  // The unsigned cast turns a result below the first code into a huge index, so the single
  // comparison rejects both ends. With the table starting at 0x80110321, code 0x80110323 gives
  // index 2 and message 5552.
  const u32 index = static_cast<u32>(game_save_result(g) - kSaveErrorFirst);
  if (index < kSaveErrorCount) game_save_show(g, (*k_GameSaveErrorMessages)[static_cast<s32>(index)]);
}
