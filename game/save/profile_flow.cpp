// The profile flow: its menu, loading a profile with the access indicator fading in and out,
// making and saving a new profile (or saving the current one), and a full memory stick. The
// name steps and the name panel are in name_panel.cpp.
#include "game/save/profile_flow.h"

#include <array>

#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/text/utf.h"
#include "game/flow/navigation/navigation.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message.h"
#include "game/menu/message/message_window.h"
#include "game/menu/window/window.h"
#include "game/save/name_entry.h"

// The name a profile is written under. Loading takes its name from g_ProfileIdentity instead.
PROVISIONAL_STRING(k_ProfileSaveName, "SYSTEM00");
PROVISIONAL_STRING(k_ProfileIconRegion, "save_icons");
PROVISIONAL_STRING(k_ProfileMesResName, "savemes");
// " / ", " " and ", " between the detail's parts.
PROVISIONAL_VALUE(k_ProfileSeparators,
                  std::array<std::array<u16, 4>, 3>{{{u' ', u'/', u' ', 0}, {u' ', 0, 0, 0}, {u',', u' ', 0, 0}}});

// The message is decoded whole first (a record gives at most kMesMaxWords characters, however
// long the message file makes it), then cut so that its terminator fits the caller's buffer.
void profile_decode_message(Game g, s32 number, Ptr<u16> out, u32 units) {
  GuestFrame frame(g);
  const Ptr<u16> all = frame.alloc<u16>(kMesMaxWords + 1);
  // The decoder leaves its output alone when the message is missing: so does this.
  all[0] = kProfileNoMessage;
  Mes_DecodeCodes(g, g_FontSvc.addr, all, GlyphRequestP(Res_GetByName(g, k_ProfileMesResName.ptr())),
                  k_SaveMesSource.ptr(), number);
  // A missing message leaves out untouched, so a caller that needs an empty text then must zero
  // the buffer first, as build_texts does.
  if (all[0] == kProfileNoMessage || units == 0) return;
  u32 n = 0;
  // With 64 units at most 63 characters are copied, which leaves the last unit for the terminator.
  for (; n + 1 < units && all[static_cast<s32>(n)] != 0; ++n) out[static_cast<s32>(n)] = all[static_cast<s32>(n)];
  out[static_cast<s32>(n)] = 0;
}

// The registry's current level is saved one above; the pop restores it and steps below it again.
GAME_BODY(Save_PushResourceLevel, void, CdiRegistryP registry) { CDI_SaveLevel(g, registry, registry->level); }

// Each push needs one pop. Profile_LoadIconsStep pushes on its first update and pops on the update
// that finds the icon files ready.
GAME_BODY(Save_PopResourceLevel, void, CdiRegistryP registry) {
  registry->level = registry->level - 1;
  CDI_RestoreLevel(g, registry, registry->level);
  registry->level = registry->level - 1;
}

namespace {
constexpr s32 kMesLoadItem = 5470, kMesNewItem = 5471, kMesTitle = 5570, kMesDetail = 5574;
constexpr s32 kProfileFlowMesNoSpaceLarge = 5562, kProfileFlowMesNoSpaceSmall = 5524, kMesRetry = 5568;
constexpr s32 kNoSpaceLargeAbove = 200;  // KB
// Busy means ask again on the next update; again means the request has to be made anew, which both
// the load and the save do by entering their own step once more.
constexpr s32 kProfileFlowResultBusy = -1, kProfileFlowResultAgain = -2;
constexpr s32 kProfileFlowErrLoadBroken = static_cast<s32>(0x80110306), kErrNoSpace = static_cast<s32>(0x80110383);
constexpr s32 kConfirmDelay = 4;  // updates after the confirm before the menu's choice is taken
constexpr u32 kProfileFlowNameUtf8 = 64, kMesWideBytes = 128, kBuilderBytes = 512, kTimeWideBytes = 128;
// The sizes of the two name fields as stored, in 8-bit text.
constexpr u32 kLongNameBytes = 20, kShortNameBytes = 12;

SaveReqP profile_flow_req() { return g_SaveReq.ptr(); }
s32 profile_flow_result(Game g) { return SysDlg_SaveGetResult(g, profile_flow_req()); }
bool profile_flow_confirm(Game g) { return Input_IsConfirmPressed(g, 1) != 0; }
bool profile_flow_back(Game g) { return Input_IsBackPressed(g, 1) != 0; }
void profile_flow_show(Game g, s32 message) { Menu_ShowMesString(g, k_SaveMesSource.ptr(), message, 1); }
void profile_flow_go(Game g, StepMachineP m, u32 step) { Step_Goto(g, m, step); }
Ptr<s32> profile_flow_flow_word(StepMachineP m, u32 i) { return Ptr<s32>(m.at(&StepMachine::flow_a).addr() + 4 * i); }
// Set from the object's user word at creation. Save_ProfileNameStep changes the two sub-task modes
// to kProfileModeEnd, so after that step the mode is either the menu or the end.
Ptr<s32> mode_word(StepMachineP m) { return profile_flow_flow_word(m, kProfileMode); }
SaveImageP profile_flow_progress() { return SaveImageP(g_Config.addr + kConfigProgressStart); }
u32 work_buffer(Game g) { return SaveReq_GetWorkBuffer(g, profile_flow_req()); }

// A question with two ways on: the update pass reads the buttons, other passes show the message.
void profile_flow_prompt(Game g, StepMachineP m, s32 pass, s32 message, u32 on_confirm, u32 on_back) {
  if (pass != kStepUpdate) {
    profile_flow_show(g, message);
    return;
  }
  if (profile_flow_confirm(g)) profile_flow_go(g, m, on_confirm);
  if (profile_flow_back(g)) profile_flow_go(g, m, on_back);
}

// The handle is looked up anew on each call, so a window that has closed comes back as null.
// Save_ProfileNameStep ends the flow on that.
ObjectP menu_window(Game g) { return Obj_FromHandle(g, g_ObjectTable.ptr(), *g_ProfileMenuWindow); }

// A stored 8-bit name into the UTF-16 buffer the keyboard edits.
void load_name(Game g, Ptr<const char> stored, u32 stored_bytes, Ptr<void> wide, u32 wide_bytes) {
  GuestFrame frame(g);
  // The buffer is zeroed and larger than the stored field, so a name that fills its field still
  // ends. The 20 bytes of a long name become at most 60 bytes of UTF-8, which leaves room for the
  // terminator in 64.
  const Ptr<char> text = frame.alloc<char>(kProfileFlowNameUtf8);
  libc::memset(g, text, 0, kProfileFlowNameUtf8);
  libc::memcpy(g, text, stored, stored_bytes);
  Save_ConvertPlayerName(g, text.addr(), kProfileFlowNameUtf8);
  Utf_Utf8ToUtf16(g, wide, wide_bytes, text);
}

// An edited name in the game's 8-bit text, in a zeroed buffer.
void latin_name(Game g, Ptr<char> out, Ptr<const void> wide) {
  libc::memset(g, out, 0, kProfileFlowNameUtf8);
  Utf_Utf16ToUtf8(g, out, kProfileFlowNameUtf8, wide);
  Save_ConvertNameToLatin(g, out.addr());
}

// The new identity: both names, the console's address and the clock tick of now.
void make_identity(Game g, SaveImageP block) {
  GuestFrame frame(g);
  const Ptr<char> long_name = frame.alloc<char>(kProfileFlowNameUtf8),
                  short_name = frame.alloc<char>(kProfileFlowNameUtf8);
  // Takes the names from the keyboard buffers, so these must be filled before: by typing, or by
  // load_name when the current profile is saved.
  latin_name(g, long_name, g_ProfileLongName.ptr());
  latin_name(g, short_name, g_ProfileShortName.ptr());
  os::sceWlanGetEtherAddr(g, block.at(&SaveImage::console_address).addr());
  const Ptr<SaveDateTime> now = frame.alloc<SaveDateTime>();
  guest_fill(now, 0, sizeof(SaveDateTime));
  os::sceRtcGetCurrentClockLocalTime(g, now.addr());
  os::sceRtcGetTick(g, now.addr(), block.at(&SaveImage::creation_tick));
  // Copies the whole field, not just the text. latin_name zeroed its buffer, so the bytes behind a
  // short name are zeros and not remains of the earlier name.
  libc::memcpy(g, block.at(&SaveImage::long_name), long_name, kLongNameBytes);
  libc::memcpy(g, block.at(&SaveImage::short_name), short_name, kShortNameBytes);
  block->format_marker = kSaveFormatMarker;
}

// The save-data title and detail: "<long> / <short> , <5574><play time>, ".
void build_texts(Game g, s32 mode) {
  libc::memset(g, g_ProfileSfoTitle.ptr(), 0, sizeof(char[128]));
  libc::memset(g, g_ProfileSfoDetail.ptr(), 0, sizeof(char[1024]));
  GuestFrame frame(g);
  const Ptr<u16> title = frame.alloc<u16>(kMesWideBytes / 2), detail = frame.alloc<u16>(kMesWideBytes / 2);
  // Zeroed because a missing message leaves these buffers as they are; the part is then simply
  // empty.
  libc::memset(g, title, 0, kMesWideBytes);
  libc::memset(g, detail, 0, kMesWideBytes);
  profile_decode_message(g, kMesTitle, title, kMesWideBytes / 2);
  profile_decode_message(g, kMesDetail, detail, kMesWideBytes / 2);

  const Ptr<u32> cursor = frame.alloc<u32>();
  const Ptr<u16> text = frame.alloc<u16>(kBuilderBytes / 2);
  Save_ClearNameBlock(g, cursor.addr(), text.addr(), kBuilderBytes);
  Save_AppendWideString(g, cursor.addr(), title.addr());
  Utf_Utf16ToUtf8(g, g_ProfileSfoTitle.ptr(), 128, text);

  const Ptr<char> time = frame.alloc<char>(32);
  const Ptr<u16> time_wide = frame.alloc<u16>(kTimeWideBytes / 2);
  libc::memset(g, time_wide, 0, kTimeWideBytes);
  // A profile made in the menu starts with its progress reset, so its play time is written as 0.
  // This is decided by the mode, because the live block still holds the old progress at this
  // point.
  save_hdr<SaveHdrOp::FormatPlayTime, kSaveHdrProfile>(
      g, time, mode != kProfileModeMenu ? profile_flow_progress()->play_frames : 0);
  Utf_Utf8ToUtf16(g, time_wide, kTimeWideBytes, time);

  // Each separator has four UTF-16 units, hence 8 bytes from one to the next.
  const auto separator = [](u32 i) { return k_ProfileSeparators.addr + 8 * i; };
  // The same buffer served the title. It has to be zeroed again, or the end of a longer title
  // would show behind the detail.
  Save_ClearNameBlock(g, cursor.addr(), text.addr(), kBuilderBytes);
  // The order makes the text. With the names ABCDE and ABC it reads "ABCDE / ABC , ", then the
  // detail message, the play time and ", ".
  for (const u32 part : {g_ProfileLongName.addr, separator(0), g_ProfileShortName.addr, separator(1), separator(2),
                         detail.addr(), time_wide.addr(), separator(2)})
    Save_AppendWideString(g, cursor.addr(), part);
  Utf_Utf16ToUtf8(g, g_ProfileSfoDetail.ptr(), 1024, text);
}

// The first frame of the save: texts, a backup of the live block, the identity, the sealed
// image and the request.
void request_save(Game g, StepMachineP m) {
  // Prepares everything for one save attempt. Profile_SaveStep runs it on its first update, and so
  // again for each retry.
  const s32 mode = *mode_word(m);
  build_texts(g, mode);
  const SaveImageP block = profile_flow_progress();
  *g_ProfileBackup = work_buffer(g) + kProfileBackupOffset;
  // Has to come before the reset and the new identity below; Profile_SaveStep copies it back when
  // the save fails.
  libc::memcpy(g, Ptr<void>(*g_ProfileBackup), block, kSaveImageBytes);
  if (mode == kProfileModeMenu) {
    // The reset comes first, so that it cannot wipe the identity written after it.
    Config_ResetProgress(g, g_Config.ptr());
    make_identity(g, block);
  } else if (MsgText_Reset(g) == 0) {
    // Outside the menu a new identity is made only when MsgText_Reset gives 0. Otherwise the block
    // keeps its names, console address and creation tick.
    make_identity(g, block);
  }
  const u32 image = save_image(g);
  // The request gets a copy of the live block, so the sealing that follows works on the copy. The
  // copy must therefore be made after the identity is in place.
  libc::memcpy(g, Ptr<void>(image), block, kSaveImageBytes);
  save_hdr<SaveHdrOp::TotalSize, kSaveHdrProfile>(g, image);
  save_hdr<SaveHdrOp::SetFiles, kSaveHdrProfile>(g);
  SaveReq_SetListCount(g, profile_flow_req(), kProfileListCount);
  SaveReq_SetTexts(g, profile_flow_req(), g_ProfileSfoTitle.addr, g_ProfileSfoDetail.addr);
  SaveReq_SetData(g, profile_flow_req(), kSaveImageBytes, image);
  SysDlg_SaveListSave(g, profile_flow_req(), 0, k_ProfileSaveName.ptr(), k_SaveListFormat.ptr(),
                      k_SaveDataFileName.ptr());
  *g_ProfileSaveResult = kProfileSaving;
}

}  // namespace

GAME_BODY(Save_ProfileFlowRun, void, ObjectP o, u8 msg, u32 arg) {
  const StepMachineP m = g_ProfileSteps.ptr();
  // Runs the step machine for the object. One handler serves two uses: as the menu screen it ends
  // by asking for the next screen, as a sub-task it ends by marking its object as dying.
  switch (msg) {
    case MSG_CREATE:
      Save_InitWorkArea(g);
      // The first step does nothing with the mode before its first update, so it is enough that
      // the mode is stored right after the start.
      Step_Start(g, m, SAVE_STEP(Save_ProfileNameStep));
      *mode_word(m) = static_cast<s32>(o->user_word);
      break;
    case MSG_UPDATE:
      // Repeated on every later update until the object goes or the front end changes screen.
      if (Step_Update(g, m) != 1) break;
      // A sub-task has its mode at kProfileModeEnd by now, so testing for the menu is enough to
      // tell the two uses apart.
      if (*mode_word(m) != kProfileModeMenu) {
        Obj_SetState(g, o, OBJ_DYING);
      } else {
        Nav_Request(g, g_Nav.addr, kProfileNextScreen, NavRequestP{});
      }
      break;
    case MSG_DRAW25:
      Gfx_BeginObject(g, g_Gfx.ptr(), kProfileDepth);
      // The menu screen alone draws these; a sub-task leaves them out and draws just the panel and
      // the step's own output.
      if (*mode_word(m) == kProfileModeMenu) {
        MsgText_Draw(g);
        Save_DrawAccessIcon(g, *g_ProfileIconRatio);
      }
      Save_ProfileDraw(g, m, 1);
      Step_Draw(g, m);
      Gfx_EndObject(g, g_Gfx.ptr());
      break;
    default: break;
  }
}
GAME_BODY_AT_WORD(Save_ProfileFlowRun, g_ObjClassTable[kProfileClass].at(&ObjClassRecord::handler).addr());

GAME_BODY(Save_ProfileNameStep, void, StepMachineP machine, s32 pass) {
  // The flow starts here and comes back here from its closing and fading steps. The first update
  // of each visit acts on the mode; later updates, which only the menu needs, wait for a choice.
  const ObjectP window = menu_window(g);
  // Without a window the cursor is -1, which matches neither item: no help text is shown and
  // nothing is chosen.
  const s32 cursor = window ? Menu_GetItemCursor(g, window) : -1;
  if (pass != kStepUpdate) {
    if (cursor == 0) profile_flow_show(g, kMesLoadItem);
    if (cursor == 1) profile_flow_show(g, kMesNewItem);
    return;
  }
  const Ptr<s32> mode = mode_word(machine);
  if (machine->counter == 1) {
    *profile_flow_flow_word(machine, kProfilePanelState) = kPanelClosed;
    // Done on each visit, so names typed in an abandoned attempt are gone when the player starts a
    // new one.
    libc::memset(g, g_ProfileLongName.ptr(), 0, sizeof(u16[kProfileLongChars + 1]));
    libc::memset(g, g_ProfileShortName.ptr(), 0, sizeof(u16[kProfileShortChars + 1]));
    // These names skip the keyboard but are still needed for the detail text and, where one is
    // made, for the new identity.
    if (*mode == kProfileModeSaveCurrent) {
      load_name(g, profile_flow_progress().at(&SaveImage::long_name), kLongNameBytes, g_ProfileLongName.ptr(),
                sizeof(u16[kProfileLongChars + 1]));
      load_name(g, profile_flow_progress().at(&SaveImage::short_name), kShortNameBytes, g_ProfileShortName.ptr(),
                sizeof(u16[kProfileShortChars + 1]));
    }
    switch (*mode) {
      case kProfileModeNewAndSave:
        *mode = kProfileModeEnd;
        // The mode was set to the end first, so when Profile_CloseStep returns here the flow
        // finishes instead of asking for the names again. The other sub-task mode works the same
        // way.
        profile_flow_go(g, machine, SAVE_STEP(Profile_NamePromptStep));
        break;
      case kProfileModeSaveCurrent:
        *mode = kProfileModeEnd;
        profile_flow_go(g, machine, SAVE_STEP(Profile_LoadIconsStep));
        break;
      case kProfileModeEnd: profile_flow_go(g, machine, SAVE_STEP(SaveStep_End)); break;
      case kProfileModeMenu:
        // The first visit opens the window. On a return from a load or a save it is still there
        // and only has its input switched on again.
        if (!window) {
          const ObjectP opened = Menu_OpenChild(g, ObjectP{}, kProfileMenuWindowId, -1, -1, 0, 0, 0);
          *g_ProfileMenuWindow = Obj_ToHandle(g, g_ObjectTable.ptr(), opened);
        } else {
          Menu_SetWindowFlags(g, window, kProfileMenuInputActive);
        }
        break;
      default: break;
    }
    // Leaving here matters when the window has just been opened: the local window is still null,
    // and the test at the end of the step would take that for a closed menu.
    return;
  }
  const Ptr<s32> since_confirm(machine.at(&StepMachine::step_words).addr());
  // Step word 0 is 0 until confirm is pressed, then counts updates.
  if (*since_confirm == 0) {
    if (profile_flow_confirm(g)) *since_confirm = 1;
  } else {
    const s32 old = *since_confirm;
    *since_confirm = old + 1;
    // The confirm stores 1, the next four updates see 1 to 4, and the fifth sees 5 and acts. The
    // cursor is the one read on that update. If the window has gone meanwhile, nothing is chosen
    // and the flow ends below.
    if (old > kConfirmDelay && window) {
      if (cursor == 1) {
        // Input goes off while the names are typed; the menu's next visit switches it on again.
        Menu_ClearWindowFlags(g, window, kProfileMenuInputActive);
        profile_flow_go(g, machine, SAVE_STEP(Profile_NamePromptStep));
      } else if (cursor == 0) {
        profile_flow_go(g, machine, SAVE_STEP(Profile_FadeInStep));
      }
    }
  }
  // Back in the menu closes its window: the flow ends.
  if (!window) profile_flow_go(g, machine, SAVE_STEP(SaveStep_End));
}

GAME_BODY(Profile_FadeInStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  // Called on each update until it reports the end of the fade; only then does the load start.
  if (save_fade_in(machine, g_ProfileIconRatio.ptr(), kProfileFadeRate, kProfileFadeMax, kProfileFadeEnd))
    profile_flow_go(g, machine, SAVE_STEP(Profile_LoadStep));
}

GAME_BODY(Profile_LoadStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  const u32 image = save_image(g);
  // The first update makes the request and later ones wait for its result. The image is the buffer
  // the data arrives in; the live block is not touched yet.
  if (machine->counter == 1) {
    SaveReq_SetListCount(g, profile_flow_req(), kProfileListCount);
    SaveReq_SetData(g, profile_flow_req(), kSaveImageBytes, image);
    SysDlg_SaveListLoad(g, profile_flow_req(), 0, g_ProfileIdentity.ptr().at(&ProfileIdentity::save_name),
                        k_SaveListFormat.ptr(), k_SaveDataFileName.ptr());
    return;
  }
  const s32 r = profile_flow_result(g);
  // Nothing may be read from the image while the request is still running.
  if (r == kProfileFlowResultBusy) return;
  if (r == kProfileFlowResultAgain || r == kProfileFlowErrLoadBroken) {
    // Entering the step anew starts the counter again, so the list is requested once more.
    profile_flow_go(g, machine, SAVE_STEP(Profile_LoadStep));
  } else if (r != 0) {
    // Any other result leaves the live block as it was and returns to the menu through the fade.
    profile_flow_go(g, machine, SAVE_STEP(Profile_FadeOutStep));
  } else if (save_hdr<SaveHdrOp::Checksum, kSaveHdrProfile>(g, image) == 1) {
    // Reached only with result 0 and a matching checksum, so a damaged image never gets into the
    // live block.
    Save_ApplyLoadedData(g, 1);
    profile_flow_go(g, machine, SAVE_STEP(Profile_FadeOutStep));
  } else {
    // The step parameter names Profile_LoadStep as the step to go on with, so the player gets the
    // list again after the message.
    Step_GotoWithParam(g, machine, SAVE_STEP(SaveStep_ShowCorrupt), SAVE_STEP(Profile_LoadStep));
  }
}

GAME_BODY(Profile_FadeOutStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  // Ends in the menu step after a successful load as well as after a failed one.
  if (save_fade_out(machine, g_ProfileIconRatio.ptr(), kProfileFadeRate, kProfileFadeStart))
    profile_flow_go(g, machine, SAVE_STEP(Save_ProfileNameStep));
}

GAME_BODY(Profile_LoadIconsStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  // Pushing and requesting happen once. The following updates only ask whether the icon files are
  // ready and stay in this step until they are.
  if (machine->counter == 1) {
    Save_PushResourceLevel(g, g_CDI_Registry.ptr());
    CDI_RequestLoad(g, g_CDI_Registry.ptr(), k_ProfileIconRegion.ptr(), 0);
    return;
  }
  // The icon data stays where it was loaded after the pop; the save that follows uses it before
  // the next load reuses the memory.
  if (save_hdr<SaveHdrOp::LoadIconFiles, kSaveHdrProfile>(g) != 0) {
    // The pop must wait for the icon files, because it gives up the level they were loaded in.
    Save_PopResourceLevel(g, g_CDI_Registry.ptr());
    profile_flow_go(g, machine, SAVE_STEP(Profile_SaveStep));
  }
}

GAME_BODY(Profile_SaveStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (machine->counter == 1) {
    request_save(g, machine);
    return;
  }
  const s32 r = profile_flow_result(g);
  if (r == kProfileFlowResultBusy) return;
  if (r == kProfileFlowResultAgain) {
    // The failed attempt is undone at the end of this update, so the next attempt again takes its
    // backup from the untouched block.
    profile_flow_go(g, machine, SAVE_STEP(Profile_SaveStep));
  } else if (r == kErrNoSpace) {
    // The sizes are queried first because Profile_NoSpaceStep picks its message by the space that
    // is missing.
    Step_GotoWithParam(g, machine, SAVE_STEP(SaveStep_QuerySizes), SAVE_STEP(Profile_NoSpaceStep));
  } else {
    // Success and all remaining errors close the panel alike. The difference is in
    // g_ProfileSaveResult, which becomes kProfileSaved only below, for result 0.
    profile_flow_go(g, machine, SAVE_STEP(Profile_CloseStep));
  }
  // Done after each finished attempt, whatever its result; request_save sets the files again for
  // the next one.
  save_hdr<SaveHdrOp::ClearFiles, kSaveHdrProfile>(g);
  if (r == 0) {
    Save_ApplyLoadedData(g, 0);
    // Waits for the save to succeed, since the backup covers the progress block and is copied back
    // only on failure.
    if (*mode_word(machine) == kProfileModeMenu) Config_ResetPlayerSetup(g, g_Config.ptr());
    *g_ProfileSaveResult = kProfileSaved;
  } else {
    // Undoes the identity and, in the menu, the reset of the progress.
    libc::memcpy(g, profile_flow_progress(), Ptr<const void>(*g_ProfileBackup), kSaveImageBytes);
  }
}

GAME_BODY(Profile_NoSpaceStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    // The limit itself counts as small: 200 shows the small message, 201 the large one.
    profile_flow_show(g, SaveReq_GetWord1780(g, profile_flow_req()) > kNoSpaceLargeAbove ? kProfileFlowMesNoSpaceLarge
                                                                                         : kProfileFlowMesNoSpaceSmall);
    return;
  }
  if (profile_flow_confirm(g))
    Step_GotoWithParam(g, machine, SAVE_STEP(SaveStep_DeleteFromList), SAVE_STEP(Profile_RetryPromptStep));
  // Giving up has to be confirmed in a further question; deleting leads to the retry question
  // instead.
  if (profile_flow_back(g)) profile_flow_go(g, machine, SAVE_STEP(Profile_QuitPromptStep));
}

GAME_BODY(Profile_QuitPromptStep, void, StepMachineP machine, s32 pass) {
  // Back means the player does not want to quit after all, so the save is tried again.
  profile_flow_prompt(g, machine, pass, kMesQuitSave, SAVE_STEP(Profile_CloseStep), SAVE_STEP(Profile_SaveStep));
}

GAME_BODY(Profile_RetryPromptStep, void, StepMachineP machine, s32 pass) {
  // Confirm saves again. The icons are not loaded a second time, as the way leads straight to the
  // save step.
  profile_flow_prompt(g, machine, pass, kMesRetry, SAVE_STEP(Profile_SaveStep), SAVE_STEP(Profile_QuitPromptStep));
}

GAME_BODY(Profile_CloseStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  // Set once, on the first update; update_panel then shrinks the panel on each call. A back from
  // the name prompt arrives here too, without anything having been saved.
  if (machine->counter == 1) *profile_flow_flow_word(machine, kProfilePanelState) = kPanelClosing;
  Save_ProfileDraw(g, machine, 0);
  // update_panel sets step word 0 when the panel has shrunk to nothing. Only then does the flow go
  // on, to the menu or, for a sub-task, to its end.
  if (machine->step_words[0] != 0) profile_flow_go(g, machine, SAVE_STEP(Save_ProfileNameStep));
}
