// The replay save dialog: opened by the replay player over a paused replay, it stops the world
// drawing and the sound slots, asks whether to save, loads the save icons, builds the save-data
// title and detail texts and the image header, and lets the save-data utility write the image
// as one of 32 list saves. Not enough space leads through the space query to a message that
// offers deleting data; the shared save steps end or cancel the dialog.
#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/text/utf.h"
#include "game/flow/frame_driver.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/replay/replay_record.h"
#include "game/replay/replay_save.h"
#include "game/save/name_entry.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

PROVISIONAL_STRING(k_ReplaySaveMesSource, "savemes.mes");
PROVISIONAL_STRING(k_ReplaySaveMesResource, "savemes_glyph");
PROVISIONAL_STRING(k_ReplaySaveCommonPack, "save_common");
PROVISIONAL_STRING(k_ReplaySavePackFormat, "save_m%d_%02d");
PROVISIONAL_VALUE(k_ReplaySaveSpecialPacks, std::array<std::array<char, 16>, kReplaySaveSpecialPackCount>{{
                                                {"save_sp_2_01"},
                                                {"save_sp_2_02"},
                                                {"save_sp_2_03"},
                                                {"save_sp_0_16"},
                                                {"save_sp_0_17"},
                                                {"save_sp_0_20"},
                                                {"save_sp_0_21"},
                                                {"save_sp_0_25"},
                                                {"save_sp_0_26"},
                                                {"save_sp_0_27"},
                                                {"save_sp_0_28"},
                                            }});
// A: " / ", B: a space, C: a line break.
PROVISIONAL_VALUE(k_ReplaySaveSeparators, std::array<std::array<u16, 4>, 3>{{{u'/', u' '}, {u' '}, {u'\n'}}});
PROVISIONAL_STRING(k_ReplaySaveDateFormat, "\n%04d/%02d/%02d %02d:%02d:%02d");
PROVISIONAL_VALUE(k_ReplaySaveBattleModes,
                  std::array<s32, kReplaySaveBattleModeCount>{1100, 1101, 1102, 1103, 1104, 1105});
PROVISIONAL_STRING(k_ReplaySaveName, "REPLAY00");
PROVISIONAL_STRING(k_ReplaySaveNameFormat, "REPLAY%02d");
PROVISIONAL_STRING(k_ReplaySaveFileName, "REPLAY.BIN");

namespace {

bool first_frame(StepMachineP m) { return m->counter == 1; }
void show(Game g, s32 message) { Menu_ShowMesString(g, k_ReplaySaveMesSource.ptr(), message, 1); }
bool confirm(Game g) { return Input_IsConfirmPressed(g, 1) != 0; }
bool back(Game g) { return Input_IsBackPressed(g, 1) != 0; }

// The phases of the icon step, in its first step word.
enum IconPhase : u32 { kIconsCommonPack, kIconsMissionPack, kIconsAttach };

// Copies a UTF-16 text into units units, cut so that its terminator fits.
void copy_wide(Ptr<const u16> from, Ptr<u16> to, u32 units) {
  u32 n = 0;
  for (; n + 1 < units && from[static_cast<s32>(n)] != 0; ++n) to[static_cast<s32>(n)] = from[static_cast<s32>(n)];
  to[static_cast<s32>(n)] = 0;
}

// A message of the replay save's file as UTF-16, cut to units units. A record decodes to at most
// kMesMaxWords characters, so it is decoded whole first.
void decode(Game g, s32 number, Ptr<u16> out, u32 units) {
  GuestFrame frame(g);
  const Ptr<u16> all = frame.alloc<u16>(kMesMaxWords + 1);
  all[0] = 0;
  const GlyphRequestP request(Res_GetByName(g, k_ReplaySaveMesResource.ptr()));
  Mes_DecodeCodes(g, g_FontSvc.addr, all, request, k_ReplaySaveMesSource.ptr(), number);
  copy_wide(all, out, units);
}

// A single-byte text of at most `bytes` bytes (ended by a 0 byte or by its length) as UTF-16 in
// a 64-byte buffer, through UTF-8; a longer text is cut.
void single_byte_text(Game g, u32 text, u32 bytes, Ptr<u16> wide) {
  GuestFrame frame(g);
  const Ptr<u8> utf8 = frame.alloc<u8>(kReplaySaveTextBytes);
  libc::memset(g, utf8, 0, kReplaySaveTextBytes);
  const Ptr<const u8> in(text);
  if (text != 0)
    for (u32 i = 0; i + 1 < kReplaySaveTextBytes && i < bytes && in[static_cast<s32>(i)] != 0; ++i)
      utf8[static_cast<s32>(i)] = in[static_cast<s32>(i)];
  Save_ConvertPlayerName(g, utf8.addr(), kReplaySaveTextBytes);
  libc::memset(g, wide, 0, kReplaySaveTextBytes);
  Utf_Utf8ToUtf16(g, wide, kReplaySaveTextBytes, utf8);
}

// The mission text: the battle mode in multiplayer, else the mission's name (the mission left
// for a special mission when one is played).
void mission_text(Game g, Ptr<u16> wide) {
  const ConfigP cfg = g_Config.ptr();
  u32 text = 0;
  if (Config_GetPlayMode(g, cfg) == kReplayMultiplayerMode) {
    // The mode comes from the host's rules: one outside the table names no string.
    const u32 mode = static_cast<u32>(NetRules_GetMode(g));
    if (mode < kReplaySaveBattleModeCount) text = MMES_String(g, (*k_ReplaySaveBattleModes)[mode]);
  } else {
    const s32 mission =
        Config_GetByte340(g, cfg) != 0 ? s32{g_SessionInfo->saved_mission} : s32{Config_GetMissionId(g, cfg)};
    text = MMES_String(g, kReplaySaveMissionStrings + Campaign_FindMission(g, mission));
  }
  single_byte_text(g, text, kReplaySaveTextBytes - 1, wide);
}

// A UTF-16 text being built in a buffer of `units` units: appends stop where the terminator
// would no longer fit.
struct WideBuilder {
  Ptr<u16> at;
  u32 units;
  u32 used = 0;
  void append(Ptr<const u16> s) {
    for (s32 i = 0; s[i] != 0 && used + 1 < units; ++i) at[static_cast<s32>(used++)] = s[i];
    at[static_cast<s32>(used)] = 0;
  }
};

// The save-data title and detail texts in g_ReplaySaveTitle and g_ReplaySaveDetail.
void build_texts(Game g) {
  libc::memset(g, g_ReplaySaveTitle.ptr().begin(), 0, kReplaySaveTitleBytes);
  libc::memset(g, g_ReplaySaveDetail.ptr().begin(), 0, kReplaySaveDetailBytes);
  constexpr u32 kUnits = kReplaySaveTextBytes / 2;
  GuestFrame frame(g);
  const Ptr<u16> title = frame.alloc<u16>(kReplaySaveTitleBytes);
  decode(g, kReplaySaveMesTitle, title, kReplaySaveTitleBytes);
  Utf_Utf16ToUtf8(g, g_ReplaySaveTitle.ptr().begin(), kReplaySaveTitleBytes, title);

  const Ptr<u16> name1 = frame.alloc<u16>(kUnits), name2 = frame.alloc<u16>(kUnits);
  if (MsgText_Reset(g) != 0) {
    single_byte_text(g, g_Config.addr + kReplaySaveNameField1, kReplaySaveNameBytes1, name1);
    single_byte_text(g, g_Config.addr + kReplaySaveNameField2, kReplaySaveNameBytes2, name2);
  } else {
    decode(g, kReplaySaveMesNoName, name1, kUnits);
    decode(g, kReplaySaveMesNoName, name2, kUnits);
  }
  const Ptr<u16> mission = frame.alloc<u16>(kUnits);
  mission_text(g, mission);
  const Ptr<u16> aircraft = frame.alloc<u16>(kUnits);
  libc::memset(g, aircraft, 0, kReplaySaveTextBytes);
  const u32 aircraft_name = MMES_String(g, kReplaySaveAircraftStrings + *g_ReplayAircraft[0]);
  if (aircraft_name != 0) Utf_Utf8ToUtf16(g, aircraft, kReplaySaveTextBytes, Ptr<const void>(aircraft_name));
  const Ptr<u16> last = frame.alloc<u16>(kReplaySaveDetailWide / 2);
  decode(g, kReplaySaveMesDetailEnd, last, kReplaySaveDetailWide / 2);

  const Ptr<u16> detail = frame.alloc<u16>(kReplaySaveDetailWide / 2);
  const auto separator = [](s32 i) { return Ptr<const u16>(k_ReplaySaveSeparators.addr + 8 * static_cast<u32>(i)); };
  WideBuilder b{detail, kReplaySaveDetailWide / 2};
  b.append(name1), b.append(separator(0)), b.append(name2), b.append(separator(1));
  b.append(separator(2)), b.append(mission), b.append(separator(2));
  b.append(aircraft), b.append(separator(2)), b.append(last);
  const Ptr<char> out = g_ReplaySaveDetail.ptr().begin();
  Utf_Utf16ToUtf8(g, out, kReplaySaveDetailBytes, detail);

  const Ptr<SaveDateTime> now = frame.alloc<SaveDateTime>();
  guest_fill(now, 0, sizeof(SaveDateTime));
  os::sceRtcGetCurrentClockLocalTime(g, now.addr());
  const u32 used = libc::strlen(g, out);
  if (used + 1 < kReplaySaveDetailBytes)
    libc::snprintf(g, out + static_cast<s32>(used), kReplaySaveDetailBytes - used, k_ReplaySaveDateFormat.ptr(),
                   u32{now->year}, u32{now->month}, u32{now->day}, u32{now->hour}, u32{now->minute}, u32{now->second});
}

// The request: the five files, the list of 32 saves, the texts and the whole image.
void request_save(Game g) {
  const SaveReqP req = g_SaveReq.ptr();
  save_hdr<SaveHdrOp::SetFiles, kSaveHdrReplay>(g);
  SaveReq_SetListCount(g, req, kReplaySaveListCount);
  SaveReq_SetOverwrite(g, req, 1);
  SaveReq_SetTexts(g, req, g_ReplaySaveTitle.addr, g_ReplaySaveDetail.addr);
  SaveReq_SetData(g, req, Replay_GetSaveImageSize(g), Replay_GetSaveImage(g));
  SysDlg_SaveListSave(g, req, 0, k_ReplaySaveName.ptr(), k_ReplaySaveNameFormat.ptr(), k_ReplaySaveFileName.ptr());
}

// The mission's save pack: a special mission of the pairs has its own, every other case the
// formatted name.
void request_mission_pack(Game g) {
  const ConfigP cfg = g_Config.ptr();
  const s32 mode = Config_GetByte327(g, cfg), mission = Config_GetMissionId(g, cfg);
  if (Config_GetByte340(g, cfg) != 0)
    for (u32 i = 0; i < kReplaySaveSpecialPackCount; ++i)
      if (kReplaySaveSpecialPairs[i].mode == mode && kReplaySaveSpecialPairs[i].mission == mission) {
        CDI_RequestLoad(g, g_CDI_Registry.ptr(), Ptr<const char>(k_ReplaySaveSpecialPacks.addr + 16 * i), 0);
        return;
      }
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char>(32);
  libc::snprintf(g, name, 32, k_ReplaySavePackFormat.ptr(), mode, mission);
  CDI_RequestLoad(g, g_CDI_Registry.ptr(), name, 0);
}

}  // namespace

GAME_BODY(ReplaySave_DialogStep, void, Ptr<s32> state) {
  if (*state == 1) {
    *state = 2;
    *g_WorldDrawSkip = 1;
    Menu_OverlaySetMode(g, 2);
    Snd_SuspendSlots(g, g_SoundManager.ptr());
    Save_InitWorkArea(g);
    Step_Start(g, g_ReplaySaveSteps.ptr(), SAVE_STEP(ReplaySave_StepPrompt));
  } else if (*state == 2 && Step_Update(g, g_ReplaySaveSteps.ptr()) != 0) {
    *state = 0;
    *g_WorldDrawSkip = 0;
    Menu_OverlaySetMode(g, 3);
    Snd_ResumeSlots(g, g_SoundManager.ptr());
  }
}

GAME_BODY(ReplaySave_DialogDraw, void, Ptr<s32> state) {
  if (*state == 0) return;
  Gfx_BeginObject(g, g_Gfx.ptr(), kReplaySaveDepth);
  Step_Draw(g, g_ReplaySaveSteps.ptr());
  Gfx_EndObject(g, g_Gfx.ptr());
}

// Confirm and back pressed together: back wins, as in the save screens' prompts.
GAME_BODY(ReplaySave_StepPrompt, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    show(g, kReplaySaveMesPrompt);
    return;
  }
  if (confirm(g)) Step_Goto(g, machine, SAVE_STEP(ReplaySave_StepLoadIcons));
  if (back(g)) Step_GotoWithParam(g, machine, SAVE_STEP(SaveStep_ConfirmQuitSave), SAVE_STEP(ReplaySave_StepPrompt));
}

GAME_BODY(ReplaySave_StepLoadIcons, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (first_frame(machine)) {
    Save_PushResourceLevel(g, g_CDI_Registry.ptr());
    CDI_RequestLoad(g, g_CDI_Registry.ptr(), k_ReplaySaveCommonPack.ptr(), 0);
    machine->step_words[0] = kIconsCommonPack;
    return;
  }
  switch (machine->step_words[0]) {
    case kIconsCommonPack:
      if (CDI_LoaderBusy(g, 1) == 0) machine->step_words[0] = kIconsMissionPack;
      break;
    case kIconsMissionPack:
      request_mission_pack(g);
      machine->step_words[0] = kIconsAttach;
      break;
    default:
      if (save_hdr<SaveHdrOp::LoadIconFiles, kSaveHdrReplay>(g) != 0) {
        Save_PopResourceLevel(g, g_CDI_Registry.ptr());
        Step_Goto(g, machine, SAVE_STEP(ReplaySave_Build));
      }
      break;
  }
}

GAME_BODY(ReplaySave_Build, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (first_frame(machine)) {
    build_texts(g);
    ReplaySave_WriteHeader(g);
    request_save(g);
    return;
  }
  const s32 result = SysDlg_SaveGetResult(g, g_SaveReq.ptr());
  if (result == -1) return;
  if (result == -2) {
    Step_Goto(g, machine, SAVE_STEP(ReplaySave_Build));
  } else if (result == kReplaySaveNoSpaceResult) {
    Step_GotoWithParam(g, machine, SAVE_STEP(SaveStep_QuerySizes), SAVE_STEP(ReplaySave_StepNoSpace));
  } else {
    Step_Goto(g, machine, SAVE_STEP(SaveStep_End));
  }
  save_hdr<SaveHdrOp::ClearFiles, kSaveHdrReplay>(g);
}

GAME_BODY(ReplaySave_StepNoSpace, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    show(g, SaveReq_GetWord1780(g, g_SaveReq.ptr()) < kReplaySaveSmallNeed ? kReplaySaveMesNoSpace
                                                                           : kReplaySaveMesNoSpaceLarge);
    return;
  }
  if (confirm(g)) Step_GotoWithParam(g, machine, SAVE_STEP(SaveStep_DeleteFromList), SAVE_STEP(ReplaySave_StepPrompt));
  if (back(g)) Step_GotoWithParam(g, machine, SAVE_STEP(SaveStep_ConfirmQuitSave), SAVE_STEP(ReplaySave_Build));
}
