// The load-game screen and its steps.
#include "game/frontend/load_game.h"

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/message/message_window.h"
#include "game/save/save.h"

// Chosen value of the game's data.
PROVISIONAL_VALUE(k_LoadGameShape, LoadGameShape{10.0f, {}});

namespace {

constexpr s32 kLoadMesSearching = 5517, kLoadMesConfirm = 5556, kLoadMesApplied = 5539, kLoadMesNothing = 5547,
              kLoadMesNotFound = 5546, kLoadMesFailed = 5537;
constexpr s32 kLoadBusy = -1;
// LoadGame_StepSearch treats these two results as reasons to go on to another name;
// LoadGame_StepList treats them as failures like any other nonzero result.
constexpr s32 kLoadNoData = static_cast<s32>(0x80110326), kLoadNotFound = static_cast<s32>(0x80110327);
constexpr u32 kLoadProfileOffset = 4, kLoadProfileBytes = 16;  // the block's +4..+19: GameConfig +772..+787
constexpr s32 kLoadListCount = 5;
constexpr u32 kLoadNameBytes = 32;
constexpr s32 kLoadSlots = 3;
constexpr u8 kLoadCancelFlags = 8;

SaveReqP load_req() { return g_SaveReq.ptr(); }
// Treats the flow words as an array of 4-byte values, so index 2 is 8 bytes in. The index is not
// checked.
Ptr<s32> load_flow_a(StepMachineP m, u32 i) { return Ptr<s32>(m.at(&StepMachine::flow_a).addr() + 4 * i); }
Ptr<s32> load_flow_b(StepMachineP m, u32 i) { return Ptr<s32>(m.at(&StepMachine::flow_b).addr() + 4 * i); }
Ptr<s32> load_step_word(StepMachineP m, u32 i) { return Ptr<s32>(m.at(&StepMachine::step_words).addr() + 4 * i); }
void load_go(Game g, StepMachineP m, u32 step) { Step_Goto(g, m, step); }
// Goes to the error step and hands it LoadGame_StepFailed as its parameter.
void load_fail(Game g, StepMachineP m) {
  Step_GotoWithParam(g, m, SAVE_STEP(SaveStep_ShowError), SAVE_STEP(LoadGame_StepFailed));
}
void load_show(Game g, s32 message) { Menu_ShowMesString(g, k_SaveMesSource.ptr(), message, 1); }

// A message step: its help line, then confirm and back (0: not offered); back wins when both
// are pressed.
void load_prompt(Game g, StepMachineP m, s32 pass, s32 message, u32 on_confirm, u32 on_back) {
  // Passes other than the update only show the message; buttons are read in the update pass alone.
  if (pass != kStepUpdate) {
    load_show(g, message);
    return;
  }
  if (on_confirm != 0 && Input_IsConfirmPressed(g, 1) != 0) load_go(g, m, on_confirm);
  if (on_back != 0 && Input_IsBackPressed(g, 1) != 0) load_go(g, m, on_back);
}

void load_read(Game g, Ptr<const char> name) {
  const u32 block = save_image(g);
  // Clears the whole image before each read, so a read that delivers nothing leaves zeros and not
  // the save read under the previous name.
  libc::memset(g, Ptr<void>(block), 0, kSaveImageBytes);
  SaveReq_SetData(g, load_req(), kSaveImageBytes, block);
  SysDlg_SaveReadDataSecure(g, load_req(), 1, name, k_SaveDataFileName.ptr());
}

}  // namespace

// Runs the step machine for the screen: creation works out the two exits and starts the flow,
// updates advance it until it ends, and the draw message paints the text, the slot dialog and the
// current step.
GAME_BODY(LoadGame_FlowRun, void, ObjectP o, u8 msg, u32) {
  const LoadGameWorkP w(o.at(&GameObject::work).addr());
  switch (msg) {
    case MSG_CREATE: {
      // The latest history entry serves as both exits unless the request overrides them below.
      w->screenAfterLoad = Nav_GetHistory(g, g_Nav.addr, 0);
      w->screenAfterCancel = w->screenAfterLoad;
      w->mode = kLoadGameCampaign;
      const NavRequestP r(o->user_word);
      if (r) {
        // Each field counts only when its presence bit is set; otherwise the default above stands.
        if (r->presence & kNavHasA) w->mode = static_cast<u8>(r->arg_a);
        if (r->presence & kNavHasB) w->screenAfterLoad = r->arg_b;
        if (r->presence & 0x10) w->screenAfterCancel = static_cast<s8>(r->_7);
      }
      Save_InitWorkArea(g);
      // The steps receive only the machine, so the mode is also copied into a flow word for them.
      Step_Start(g, g_LoadFlow.ptr(), SAVE_STEP(LoadGame_StepList));
      *g_SaveDlgProgress = save_image(g);
      *load_flow_b(g_LoadFlow.ptr(), kLoadGameMode) = w->mode;
      break;
    }
    case MSG_UPDATE: {
      if (Step_Update(g, g_LoadFlow.ptr()) != 1) break;
      // Set only by LoadGame_StepApply, so an ending through a message or a closed dialog takes
      // the cancel exit.
      if (*load_flow_b(g_LoadFlow.ptr(), kLoadGameLoaded) != 0) {
        Nav_Request(g, g_Nav.addr, w->screenAfterLoad, NavRequestP{});
        break;
      }
      GuestFrame frame(g);
      const NavRequestP args = frame.alloc<NavRequest>();
      Nav_ClearRequest(g, args);
      args->presence = kLoadCancelFlags;
      Nav_Request(g, g_Nav.addr, w->screenAfterCancel, args);
      break;
    }
    case MSG_DRAW25:
      Gfx_BeginObject(g, g_Gfx.ptr(), k_LoadGameShape->depth);
      MsgText_Draw(g);
      // The last argument is 1 in this draw pass and 0 where the steps advance the dialog in their
      // update pass.
      SaveDlg_Run(g, g_LoadFlow.ptr(), 1);
      Step_Draw(g, g_LoadFlow.ptr());
      Gfx_EndObject(g, g_Gfx.ptr());
      break;
    default: break;
  }
}
GAME_BODY_AT_WORD(LoadGame_FlowRun, g_ObjClassTable[kLoadGameScreenId].at(&ObjClassRecord::handler).addr());

GAME_BODY(LoadGame_StepList, void, StepMachineP m, s32 pass) {
  if (pass != kStepUpdate) return;
  // The first update starts the listing; later ones poll it until the result is no longer busy.
  if (m->counter == 1) {
    SaveReq_SetWord72(g, load_req(), 1);
    SaveReq_SetListCount(g, load_req(), kLoadListCount);
    SysDlg_SaveList(g, load_req(), 1, k_SaveWildcardName.ptr());
    return;
  }
  const s32 r = SysDlg_SaveGetResult(g, load_req());
  if (r == kLoadBusy) return;
  if (r == 0) {
    load_go(g, m, SAVE_STEP(LoadGame_StepSearch));
  } else {
    load_fail(g, m);
  }
}

// Reads one save at a time and compares it with the live profile. The first read uses the
// profile's stored save name; each miss then starts a read of the next numbered name, 0 to 4,
// before the step gives up. A match ends the search at once and leaves that save in the image.
GAME_BODY(LoadGame_StepSearch, void, StepMachineP m, s32 pass) {
  if (pass != kStepUpdate) {
    load_show(g, kLoadMesSearching);
    return;
  }
  if (m->counter == 1) {
    if (MsgText_Reset(g) != 0) {
      load_read(g, g_ProfileIdentity.ptr().at(&ProfileIdentity::save_name));
    } else {
      load_go(g, m, SAVE_STEP(LoadGame_StepNothing));
    }
    return;
  }
  const s32 r = SysDlg_SaveGetResult(g, load_req());
  if (r == kLoadBusy) return;
  // No data and not found count as a miss for this name; any other error ends the search.
  if (r != 0 && r != kLoadNoData && r != kLoadNotFound) {
    load_fail(g, m);
    return;
  }
  // A save belongs to this profile when 16 bytes from offset 4 of the image equal the same bytes
  // of the live progress. With no data the comparison is skipped.
  const bool mine =
      r != kLoadNoData &&
      libc::memcmp(g, Ptr<const void>(save_image(g) + kLoadProfileOffset),
                   Ptr<const void>(g_Config.addr + kConfigProgressStart + kLoadProfileOffset), kLoadProfileBytes) == 0;
  if (mine) {
    const Ptr<char> name = SaveReq_GetSaveName(g, load_req());
    const Ptr<char> to = g_ProfileIdentity.ptr().at(&ProfileIdentity::save_name);
    s32 n = 0;
    // Stops one short of the array's size, so the terminator below always fits.
    for (; n < static_cast<s32>(sizeof(ProfileIdentity::save_name)) - 1 && name[n] != 0; ++n) to[n] = name[n];
    to[n] = 0;
    // The matching name is now the profile's stored one, so the next search tries it first. Direct
    // mode only asks for confirmation, while campaign mode lets the player pick a slot.
    load_go(g, m,
            *load_flow_b(m, kLoadGameMode) == kLoadGameDirect ? SAVE_STEP(LoadGame_StepConfirm)
                                                              : SAVE_STEP(LoadGame_StepSlot));
    return;
  }
  const Ptr<s32> tried = load_step_word(m, kLoadGameRetries);
  // Values 0 to 4 are tried; at 5 the names are used up.
  if (*tried > kLoadGameNumberedNames - 1) {
    load_go(g, m, SAVE_STEP(LoadGame_StepNotFound));
    return;
  }
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char>(kLoadNameBytes);
  libc::snprintf(g, name, kLoadNameBytes, k_SaveListFormat.ptr(), *tried);
  *tried = *tried + 1;
  SaveReq_SetWord72(g, load_req(), 1);
  load_read(g, name);
}

GAME_BODY(LoadGame_StepSlot, void, StepMachineP m, s32 pass) {
  if (pass != kStepUpdate) return;
  // The dialog's mode, state and cursor must be in place before SaveDlg_Run first sees them.
  if (m->counter == 1) {
    *load_flow_a(m, kDlgMode) = kDlgModeLoad;
    *load_flow_a(m, kDlgState) = kDlgStart;
    *load_flow_a(m, kDlgCursor) = SaveImageP(g_Config.addr + kConfigProgressStart)->current_slot;
  }
  SaveDlg_Run(g, m, 0);
  const s32 outcome = *load_step_word(m, kDlgResult);
  // Confirming leaves the dialog up, and LoadGame_StepClosing shuts it later. Closing it without a
  // choice ends the flow with the loaded word still 0.
  if (outcome == kDlgResultConfirmed) load_go(g, m, SAVE_STEP(LoadGame_StepApply));
  if (outcome == kDlgResultClosed) load_go(g, m, SAVE_STEP(SaveStep_End));
}

GAME_BODY(LoadGame_StepConfirm, void, StepMachineP m, s32 pass) {
  load_prompt(g, m, pass, kLoadMesConfirm, SAVE_STEP(LoadGame_StepApply), SAVE_STEP(LoadGame_StepFailed));
}

GAME_BODY(LoadGame_StepApply, void, StepMachineP m, s32 pass) {
  // The copying is done on the first update only; later passes just keep the prompt running.
  if (pass == kStepUpdate && m->counter == 1) {
    Save_ApplyLoadedData(g, 0);
    // The loaded data goes in first, because the slot's record is then taken from the live
    // campaign_slots. Slot 2 copies the record that starts two record sizes into that array.
    const s32 slot = *load_flow_a(m, kDlgCursor);
    // A cursor outside the three slots names no record: the progress stays as loaded.
    if (*load_flow_b(m, kLoadGameMode) == kLoadGameCampaign && slot >= 0 && slot < kLoadSlots)
      libc::memcpy(g, g_Config.ptr().at(&GameConfig::campaign),
                   Ptr<const void>(g_Config.ptr().at(&GameConfig::campaign_slots).addr() +
                                   kSaveSlotRecordBytes * static_cast<u32>(slot)),
                   kSaveSlotRecordBytes);
    *load_flow_b(m, kLoadGameLoaded) = 1;
  }
  load_prompt(g, m, pass, kLoadMesApplied, SAVE_STEP(LoadGame_StepClosing), 0);
}

// Ends the flow only after the dialog reports that it has closed, so the screen change waits for
// it.
GAME_BODY(LoadGame_StepClosing, void, StepMachineP m, s32 pass) {
  if (pass != kStepUpdate) return;
  if (m->counter == 1) *load_flow_a(m, kDlgState) = kDlgClosing;
  SaveDlg_Run(g, m, 0);
  if (*load_step_word(m, kDlgResult) == kDlgResultClosed) load_go(g, m, SAVE_STEP(SaveStep_End));
}

// Offers back alone, which ends the flow without a load.
GAME_BODY(LoadGame_StepNothing, void, StepMachineP m, s32 pass) {
  load_prompt(g, m, pass, kLoadMesNothing, 0, SAVE_STEP(SaveStep_End));
}

GAME_BODY(LoadGame_StepNotFound, void, StepMachineP m, s32 pass) {
  load_prompt(g, m, pass, kLoadMesNotFound, SAVE_STEP(LoadGame_StepFailed), 0);
}

// Confirm gives up and leaves through the closing step; back starts again from the listing.
GAME_BODY(LoadGame_StepFailed, void, StepMachineP m, s32 pass) {
  load_prompt(g, m, pass, kLoadMesFailed, SAVE_STEP(LoadGame_StepClosing), SAVE_STEP(LoadGame_StepList));
}
