// The system-data flow: at the start of every front-end run the game looks for its save on the
// memory stick and loads it before the title screen. One save is read after a prompt; with
// several the system's list dialog chooses; with none the flow checks that a save would fit.
// Every failure ends in a prompt to go on without loading or to try again.
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/message/message_window.h"
#include "game/save/save.h"

// Drives the search for a system save as steps on one machine, g_SysSaveSteps, which
// Save_SystemFlowRun starts, updates and draws. A step that needs the save utility sends a request
// while its counter is 1 and polls the result on later updates, then stores the next step. The
// steps share the single request g_SaveReq, so what one step left in it, such as the list, a
// result or the size words, is still read by the next. Loaded data lands in the save image, which
// test_image checks before it is applied. When Step_Update reports the end, the handler requests
// the next screen.
PROVISIONAL_STRING(k_SaveWildcardName, "SYSTEM*");
PROVISIONAL_STRING(k_SaveListLoadName, "");
PROVISIONAL_STRING(k_SaveListFormat, "SYSTEM%02d");
PROVISIONAL_STRING(k_SaveDataFileName, "DATA.BIN");
// By result - 0x80110321, as k_SaveErrorMessages.
PROVISIONAL_VALUE(k_SysSaveReadErrorMessages, std::array<s32, 10>{5549, 5549, 0, 0, 5540, 5512, 5561, 0, 0, 5545});

namespace {
constexpr s32 kSystemDataMesSearching = 5517, kMesFound = 5558, kMesReading = 5538, kMesLoaded = 5539,
              kMesBroken = 5544;
constexpr s32 kSystemDataMesNoSpaceSmall = 5559, kSystemDataMesNoSpaceLarge = 5563, kMesNoSave = 5567;
// Busy keeps a step polling, -2 makes SysSave_ListLoadStep start over, and 1 leads to the same
// question as the missing stick or data.
constexpr s32 kSystemDataResultBusy = -1, kSystemDataResultAgain = -2, kResultCancelled = 1;
constexpr s32 kErrNoMemstick = static_cast<s32>(0x80110301), kErrRemoved = static_cast<s32>(0x80110302);
constexpr s32 kErrBroken = static_cast<s32>(0x80110306), kSystemDataErrNoData = static_cast<s32>(0x80110307);
constexpr s32 kErrListNoMemstick = static_cast<s32>(0x80110321), kErrListAccess = static_cast<s32>(0x80110325);
constexpr s32 kErrListLast = static_cast<s32>(0x8011032A);

SaveReqP system_data_req() { return g_SaveReq.ptr(); }
s32 system_data_result(Game g) { return SysDlg_SaveGetResult(g, system_data_req()); }
bool system_data_confirm(Game g) { return Input_IsConfirmPressed(g, 1) != 0; }
bool system_data_back(Game g) { return Input_IsBackPressed(g, 1) != 0; }
void system_data_show(Game g, s32 message) {
  // Message 0 stands for no text, so a result without a message draws nothing.
  if (message != 0) Menu_ShowMesString(g, k_SaveMesSource.ptr(), message, 1);
}
void system_data_go(Game g, StepMachineP m, u32 step) { Step_Goto(g, m, step); }

// A step that only shows a message and waits: confirm goes on, then back (0: none) wins.
void system_data_prompt(Game g, StepMachineP m, s32 pass, s32 message, u32 on_confirm, u32 on_back) {
  if (pass != kStepUpdate) {
    system_data_show(g, message);
    return;
  }
  if (system_data_confirm(g)) system_data_go(g, m, on_confirm);
  // With both buttons in one update the step is stored twice and the second store stands, since
  // nothing runs before the next update.
  if (on_back != 0 && system_data_back(g)) system_data_go(g, m, on_back);
}

// A read that succeeded: the image is applied, or the corrupt-data messages follow.
void test_image(Game g, StepMachineP m) {
  if (save_hdr<SaveHdrOp::Checksum, kSaveHdrSystem>(g, save_image(g)) == 1) {
    Save_ApplyLoadedData(g, 1);
  } else {
    // This overwrites the step the caller has just stored, so callers must choose their own next
    // step before calling test_image. SysSave_BrokenStep waits in param as the step to return to.
    Step_GotoWithParam(g, m, SAVE_STEP(SaveStep_ShowCorrupt), SAVE_STEP(SysSave_BrokenStep));
  }
}

s32 error_message(Ptr<s32[10]> table, s32 r) {
  // The unsigned difference turns a result below the first code into a huge index, so one
  // comparison rejects both ends. With the first code at 0x80110321, result 0x80110325 gives index
  // 4 and message 5540.
  const u32 index = static_cast<u32>(r - kSaveErrorFirst);
  return index < kSaveErrorCount ? (*table)[index] : 0;
}
}  // namespace

GAME_BODY(Save_SystemFlowRun, void, ObjectP o, u8 msg, u32 arg) {
  switch (msg) {
    case MSG_CREATE:
      libc::memset(g, g_ProfileIdentity.ptr(), 0, sizeof(ProfileIdentity));
      Mes_SetStateWord8(g, 0);
      Save_InitWorkArea(g);
      // Only stores the step; the list request goes out in the first MSG_UPDATE.
      Step_Start(g, g_SysSaveSteps.ptr(), SAVE_STEP(SysSave_ListStep));
      break;
    case MSG_UPDATE:
      // Repeated on every later update: the front end takes the first request.
      if (Step_Update(g, g_SysSaveSteps.ptr()) == 1) {
        Nav_Request(g, g_Nav.addr, kSysSaveNextScreen, NavRequestP{});
        Mes_SetStateWord8(g, 1);
      }
      break;
    case MSG_DRAW25:
      Gfx_BeginObject(g, g_Gfx.ptr(), kSaveDrawDepth);
      // Draws nothing until the first update has run, because Step_Start leaves draw_step 0.
      Step_Draw(g, g_SysSaveSteps.ptr());
      Gfx_EndObject(g, g_Gfx.ptr());
      break;
    default: break;
  }
}
// The class table names the handler of the front end's first screen.
GAME_BODY_AT_WORD(Save_SystemFlowRun, g_ObjClassTable[kNavFirstScreen].at(&ObjClassRecord::handler).addr());

GAME_BODY(SysSave_ListStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    system_data_show(g, kSystemDataMesSearching);
    return;
  }
  // The request is sent once, on the first update; every later update of this step only polls.
  if (machine->counter == 1) {
    SaveReq_SetListCount(g, system_data_req(), kSaveListCount);
    SysDlg_SaveList(g, system_data_req(), 1, k_SaveWildcardName.ptr());
    return;
  }
  const s32 r = system_data_result(g);
  if (r == kSystemDataResultBusy) return;
  if (r == 0) {
    // An empty list is a success with count 0, and goes on to the size check instead of the error
    // prompt.
    system_data_go(
        g, machine,
        SaveReq_GetListResult(g, system_data_req()) == 0 ? SAVE_STEP(SysSave_SizesStep) : SAVE_STEP(SysSave_FoundStep));
  } else {
    // The error step ends with Step_Return, which enters the SysSave_NoSaveStep stored here as
    // param.
    Step_GotoWithParam(g, machine, SAVE_STEP(SysSave_ListErrorStep), SAVE_STEP(SysSave_NoSaveStep));
  }
}

GAME_BODY(SysSave_FoundStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    system_data_show(g, kMesFound);
    return;
  }
  if (system_data_confirm(g)) {
    system_data_go(g, machine, SAVE_STEP(SysSave_RelistStep));
    // Replaces the relist chosen just above when there is a choice to make: a count of 1 keeps
    // SysSave_RelistStep, a count of 3 goes to the list dialog.
    if (SaveReq_GetListResult(g, system_data_req()) >= 2) system_data_go(g, machine, SAVE_STEP(SysSave_ListLoadStep));
  }
  if (system_data_back(g)) system_data_go(g, machine, SAVE_STEP(SaveStep_End));
}

// Lists the saves again, with mode 2 where the first search used 1, because SysSave_ReadStep picks
// its entry from the list this request holds. It draws no message. A busy result matches neither
// branch below, so the step simply waits.
GAME_BODY(SysSave_RelistStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (machine->counter == 1) {
    SaveReq_SetWord72(g, system_data_req(), 1);
    SaveReq_SetListCount(g, system_data_req(), kSaveListCount);
    SysDlg_SaveList(g, system_data_req(), 2, k_SaveWildcardName.ptr());
    return;
  }
  const s32 r = system_data_result(g);
  if (r == 0) {
    system_data_go(g, machine, SAVE_STEP(SysSave_ReadStep));
  } else if (r != kSystemDataResultBusy) {
    system_data_go(g, machine, SAVE_STEP(SysSave_ReadErrorStep));
  }
}

GAME_BODY(SysSave_ReadStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    system_data_show(g, kMesReading);
    return;
  }
  if (machine->counter == 1) {
    // The value is used as an index into the request's list; a negative one means no entry.
    const s32 newest = SysDlg_SaveGetFileTime(g, system_data_req());
    // The relist found nothing after all: there is no entry to read.
    if (newest < 0) {
      system_data_go(g, machine, SAVE_STEP(SysSave_NoLoadStep));
      return;
    }
    // The entry's name is 20 bytes of the utility's list: a terminated copy.
    GuestFrame frame(g);
    const Ptr<char> name = frame.alloc<char>(24);
    // All 24 bytes are zeroed and at most 20 overwritten, so a name that fills its field still
    // ends in a zero.
    libc::memset(g, name, 0, 24);
    libc::memcpy(g, name, SaveReq_GetListEntry(g, system_data_req(), newest).at(&SaveListEntry::name), 20);
    SaveReq_SetData(g, system_data_req(), kSaveImageBytes, save_image(g));
    SysDlg_SaveReadDataSecure(g, system_data_req(), 3, name, k_SaveDataFileName.ptr());
    return;
  }
  const s32 r = system_data_result(g);
  if (r == 0) {
    // Stored before the check on purpose: a good image leaves this step standing, a bad one has it
    // replaced by the corrupt-data step.
    system_data_go(g, machine, SAVE_STEP(SysSave_LoadedStep));
    test_image(g, machine);
  } else if (r != kSystemDataResultBusy) {
    system_data_go(g, machine, SAVE_STEP(SysSave_ReadErrorStep));
  }
}

GAME_BODY(SysSave_LoadedStep, void, StepMachineP machine, s32 pass) {
  system_data_prompt(g, machine, pass, kMesLoaded, SAVE_STEP(SaveStep_End), 0);
}

GAME_BODY(SysSave_BrokenStep, void, StepMachineP machine, s32 pass) {
  system_data_prompt(g, machine, pass, kMesBroken, SAVE_STEP(SysSave_NoLoadStep), 0);
}

// The common end of the failed reads: confirm leaves without loading, back starts again from the
// first list request.
GAME_BODY(SysSave_NoLoadStep, void, StepMachineP machine, s32 pass) {
  system_data_prompt(g, machine, pass, kMesQuitLoad, SAVE_STEP(SaveStep_End), SAVE_STEP(SysSave_ListStep));
}

GAME_BODY(SysSave_ListLoadStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (machine->counter == 1) {
    SaveReq_SetListCount(g, system_data_req(), kSaveListCount);
    SaveReq_SetData(g, system_data_req(), kSaveImageBytes, save_image(g));
    SysDlg_SaveListLoad(g, system_data_req(), 0, k_SaveListLoadName.ptr(), k_SaveListFormat.ptr(),
                        k_SaveDataFileName.ptr());
    return;
  }
  const s32 r = system_data_result(g);
  switch (r) {
    case kSystemDataResultBusy: return;
    case 0:
      // As in SysSave_ReadStep the next step is stored before test_image may replace it, but here
      // a good load ends the flow without the loaded message.
      system_data_go(g, machine, SAVE_STEP(SaveStep_End));
      test_image(g, machine);
      return;
    // Going to the step itself is not a no-op: Step_Goto sets the counter to 0, so the next update
    // sees 1 and opens the dialog again.
    case kSystemDataResultAgain: system_data_go(g, machine, SAVE_STEP(SysSave_ListLoadStep)); return;
    case kResultCancelled:
    case kErrNoMemstick:
    case kErrRemoved:
    case kErrBroken:
    // These results ask whether to go on without loading; other failures fall to the default and
    // end the flow unasked.
    case kSystemDataErrNoData: system_data_go(g, machine, SAVE_STEP(SysSave_NoLoadStep)); return;
    default: system_data_go(g, machine, SAVE_STEP(SaveStep_End)); return;
  }
}

GAME_BODY(SysSave_SizesStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    system_data_show(g, kSystemDataMesSearching);
    return;
  }
  const u32 image = save_image(g);
  if (machine->counter == 1) {
    // Both file entries and the data below name the same image buffer; only their sizes differ.
    SaveReq_SetFile(g, system_data_req(), 0, kSaveIconSizeNeeded, image);
    SaveReq_SetFile(g, system_data_req(), 2, kSavePictureSizeNeeded, image);
    SaveReq_SetWord72(g, system_data_req(), 1);
    SaveReq_SetData(g, system_data_req(), kSaveImageBytes, image);
    SysDlg_SaveSizes(g, system_data_req(), 0);
    return;
  }
  const s32 r = system_data_result(g);
  if (r == kSystemDataResultBusy) return;
  // A failed size request goes back to the list and so repeats the whole search.
  system_data_go(g, machine, r == 0 ? SAVE_STEP(SaveStep_End) : SAVE_STEP(SysSave_ListStep));
  save_hdr<SaveHdrOp::ClearFiles, kSaveHdrSystem>(g);
  // Overrides the end step stored above. Only a word 1780 strictly greater than word 1764 counts
  // as too little space; equal values pass.
  if (r == 0 && SaveReq_GetWord1780(g, system_data_req()) > SaveReq_GetWord1764(g, system_data_req()))
    system_data_go(g, machine, SAVE_STEP(SysSave_NoSpaceStep));
}

GAME_BODY(SysSave_NoSpaceStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    // The request is read on every draw, so it must stay untouched while this prompt is up. A word
    // equal to kSaveSpaceSmall already takes the large message.
    system_data_show(g, SaveReq_GetWord1780(g, system_data_req()) < kSaveSpaceSmall ? kSystemDataMesNoSpaceSmall
                                                                                    : kSystemDataMesNoSpaceLarge);
    return;
  }
  if (system_data_confirm(g)) system_data_go(g, machine, SAVE_STEP(SysSave_NoSaveStep));
}

// Reached from SysSave_NoSpaceStep and, through param, from SysSave_ListErrorStep. Back repeats
// the search, confirm ends the flow without a save.
GAME_BODY(SysSave_NoSaveStep, void, StepMachineP machine, s32 pass) {
  system_data_prompt(g, machine, pass, kMesNoSave, SAVE_STEP(SaveStep_End), SAVE_STEP(SysSave_ListStep));
}

GAME_BODY(SysSave_ReadErrorStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    // The failed result is not stored anywhere else, so it is fetched from the request on each
    // draw. A code outside the table, or with a 0 entry, shows no text, yet confirm still goes on.
    system_data_show(g, error_message(k_SysSaveReadErrorMessages.ptr(), system_data_result(g)));
    return;
  }
  if (system_data_confirm(g)) system_data_go(g, machine, SAVE_STEP(SysSave_NoLoadStep));
}

GAME_BODY(SysSave_ListErrorStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    const s32 r = system_data_result(g);
    system_data_show(g, r == kErrListAccess ? 5530 : r == kErrListNoMemstick ? 5564 : r == kErrListLast ? 5527 : 0);
    return;
  }
  // Needs a param, so this step must be entered through Step_GotoWithParam. With param 0
  // Step_Return would store step 0 while the counter is 0, and the machine would neither run a
  // step nor report the end.
  if (system_data_confirm(g)) Step_Return(g, machine);
}
