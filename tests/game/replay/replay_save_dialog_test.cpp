// The replay save dialog over the runtime's own save-data utility on a temporary memory stick:
// a save written whole as a list save with its texts, not enough space through the space query
// to its two messages, the save-data results, the texts of the detail and the choice of the
// mission's save pack.
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/engine/input/input.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/flow/frame_driver.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/message/message.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/replay/replay_record.h"
#include "game/replay/replay_save.h"
#include "game/sound/manager/requests.h"
#include "runtime/core/hle_log.h"
#include "runtime/media/utility_dialogs.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// The replay save dialog is run frame by frame, with scripted button presses, against the
// runtime's real save-data handlers writing into a temporary directory. The fixture fakes the
// menu, input, resource and sound calls around it and logs them; run() then polls the utility,
// steps and draws the dialog, and returns the messages that appeared. Tests of the whole flow go
// through run(), while those of a single step start it directly on g_ReplaySaveSteps. The utility
// and the environment are global to the process, so both are reset around each fixture test.
constexpr u32 kSaveDialogRegion = 0x09400000;
constexpr u32 kSaveDialogLevelTop = 0x09800000;  // the request's work buffer lies 0x40000 above
constexpr u32 kSaveDialogStrings = 0x09900000;
// Exactly nine characters, copied to the guest without a terminator; the save directories on the
// stick start with it.
const std::string k_saveDialogGame = "KSTN01234";

// One scripted reaction: when `message` is the one last drawn, these buttons are down for a single
// update.
struct SaveDialogAnswer {
  s32 message;
  bool confirm, back;
};

class ReplaySaveDialog : public GameTest {
 protected:
  Game g() { return m.game(); }

  void SetUp() override {
    // The redirect comes before any utility call, so the save lands in the test's directory.
    env_ = std::make_unique<ScopedEnv>("KESTRIN_MEMSTICK", (dir_ / "ms").c_str());
    hle_set_trace(0);
    utility_reset();
    Replay_InitBuffers(g(), kSaveDialogRegion, kReplayRegionBytes);
    // A recording's image: every byte after the header named, the header's fields set.
    for (u32 i = kReplaySaveHeaderBytes; i < *g_ReplaySaveImageSize; ++i)
      m.poke<u8>(*g_ReplaySaveImage + i, static_cast<u8>(i * 7 + 3));
    *g_ReplayLastFrame = 1234;
    *g_ReplayFirstRecord = g_ReplayStream->base;
    *g_ReplayAircraft[0] = 4;
    g_Config->mode_choice = 1;
    g_Config->mission = 5;

    m.poke_str(k_SaveDefaultName.addr(), "DAT");
    m.poke_str(k_SaveSizesFileName.addr(), "SZ");
    m.poke_bytes(k_SaveGameName.addr, k_saveDialogGame.data(), 9);
    m.poke_bytes(k_SaveParamTitle.addr, "VELMORA SAVE", 12);
    m.fake(os::sceUtilityGetSystemParamInt, [](Game, u32 id, Ptr<s32> v) -> s32 {
      if (id == 8) *v = 1;
      return 0;
    });
    m.real(os::sceUtilitySavedataInitStart);
    m.real(os::sceUtilitySavedataGetStatus);
    m.real(os::sceUtilitySavedataShutdownStart);
    m.real(os::sceRtcGetWin32FileTime);
    // The real handler is fetched before the fake takes its place; the wrapper below needs it to
    // do the actual work.
    const HleHandler update = m.real_handler(os::sceUtilitySavedataUpdate);
    m.fake(os::sceUtilitySavedataUpdate, [this, update](Game game, s32) -> s32 {
      // The real update runs first, as it may set the result itself; the forced failure has to
      // come after it to last.
      update(game.ctx, m.ram);
      const s32 mode = g_SaveReq->param.mode;
      // The utility is updated over many frames for one request, so a mode is noted when it
      // differs from the one before.
      if (modes.empty() || modes.back() != mode) modes.push_back(mode);
      // A full memory stick fails the list save as the system does.
      if (stick_full && g_SaveReq->param.mode == kSaveModeListSave)
        g_SaveReq->param.base.result = kReplaySaveNoSpaceResult;
      return static_cast<s32>(game.ctx->r[R_V0]);
    });
    m.fake(os::sceKernelPowerLock);
    m.fake(os::sceKernelPowerUnlock);
    // A fixed clock, so the last line of the detail text is always 2026/03/09 07:05:01.
    m.fake(os::sceRtcGetCurrentClockLocalTime, [](Game, u32 time) -> s32 {
      const Ptr<SaveDateTime> t(time);
      t->year = 2026, t->month = 3, t->day = 9, t->hour = 7, t->minute = 5, t->second = 1;
      return 0;
    });

    m.fake(CDI_HeapOp, [](Game, CdiRegistryP, s32, u32) -> u32 { return kSaveDialogLevelTop; });
    packs_ = &m.fake(CDI_RequestLoad,
                     [this](Game, CdiRegistryP, Ptr<const char> name, s32) { pack_names.push_back(name.host()); });
    m.fake(CDI_LoaderBusy);
    // Every save file is the same small resource.
    m.poke_str(kSaveDialogStrings - 0x100, "ICON");
    m.poke<u32>(kSaveDialogStrings - 0x100 + 16, kSaveDialogStrings - 0x80);
    m.poke<u32>(kSaveDialogStrings - 0x100 + 20, 16);
    m.fake(CDI_FindByName, [](Game, CdiRegistryP, Ptr<const char>) { return CdiEntryP(kSaveDialogStrings - 0x100); });
    pushes_ = &m.fake(Save_PushResourceLevel);
    pops_ = &m.fake(Save_PopResourceLevel);
    m.fake(Res_GetByName, [](Game, Ptr<const char>) -> u32 { return 0x09910000; });
    // A message decodes to "M" and its number; an MMES string reads "S" and its number.
    m.fake(Mes_DecodeCodes, [](Game, u32, Ptr<u16> out, GlyphRequestP, Ptr<const char> file, s32 number) {
      EXPECT_EQ(std::string(file.host()), "savemes.mes");
      const std::string text = "M" + std::to_string(number);
      for (size_t i = 0; i < text.size(); ++i) out[static_cast<s32>(i)] = static_cast<u16>(text[i]);
      out[static_cast<s32>(text.size())] = 0;
    });
    m.fake(MMES_String, [this](Game, s32 label) -> u32 { return str("S" + std::to_string(label)); });
    // The result differs from the id, so passing the id on unconverted would give another label:
    // mission 5 becomes 105, mission 7 becomes 107.
    m.fake(Campaign_FindMission, [](Game, s32 id) -> s32 { return id + 100; });
    m.fake(NetRules_GetMode, [this](Game) -> s32 { return battle_mode; });

    m.fake(Menu_ShowMesString, [this](Game, Ptr<const char> file, s32 number, s32 mode) {
      EXPECT_EQ(std::string(file.host()), "savemes.mes");
      EXPECT_EQ(mode, 1);
      shown.push_back(number);
    });
    // The two input fakes read the fixture's flags when called, so run() controls them per frame.
    m.fake(Input_IsConfirmPressed, [this](Game, s32) -> s32 { return confirm ? 1 : 0; });
    m.fake(Input_IsBackPressed, [this](Game, s32) -> s32 { return back ? 1 : 0; });
    overlay_ = &m.fake(Menu_OverlaySetMode);
    suspends_ = &m.fake(Snd_SuspendSlots);
    resumes_ = &m.fake(Snd_ResumeSlots);
    m.fake(Gfx_BeginObject, [this](Game, GfxStateP, f32) -> f32 { return ++draws, 0.0f; });
    m.fake(Gfx_EndObject);
  }
  void TearDown() override {
    // The utility is reset here, before the members go, while the redirect and the directory still
    // exist.
    utility_reset();
    hle_trace_reset();
  }

  // Places a string in a pool that just grows, so earlier addresses stay good. The step leaves
  // room for the terminator and keeps 16-byte alignment: 5 characters take 16 bytes, 15 take 16
  // and 16 take 32.
  u32 str(const std::string& s) {
    const u32 at = strings_;
    m.poke_str(at, s);
    strings_ += (static_cast<u32>(s.size()) + 16) & ~15u;
    return at;
  }

  // Opens the dialog and runs it until it closes: the messages shown, a run of one message
  // counted once. Each answer is given on the first update after its message was drawn.
  std::vector<s32> run(std::deque<SaveDialogAnswer> answers, s32 limit = 2000) {
    std::vector<s32> seen;
    *g_ReplaySaveDialog = 1;
    s32 last = 0;
    // The limit ends a dialog that never closes; the check after the loop then reports it.
    for (s32 frame = 0; frame < limit && *g_ReplaySaveDialog != 0; ++frame) {
      // The utility is polled before the step, so the dialog sees this frame's result and not the
      // last one's.
      VLM_Savedata_PollAndFrameCountdown(g(), g_SaveReq.ptr());
      // Buttons are released every frame, so one answer can't also confirm the message that
      // follows it.
      confirm = back = false;
      if (!answers.empty() && answers.front().message == last) {
        confirm = answers.front().confirm, back = answers.front().back;
        answers.pop_front();
      }
      ReplaySave_DialogStep(g(), g_ReplaySaveDialog.ptr());
      if (*g_ReplaySaveDialog != 0) { EXPECT_EQ(*g_WorldDrawSkip, 1); }
      // Cleared between the step and the draw: what counts as on screen is what this draw showed.
      shown.clear();
      ReplaySave_DialogDraw(g(), g_ReplaySaveDialog.ptr());
      last = shown.empty() ? 0 : shown.back();
      if (last != 0 && (seen.empty() || seen.back() != last)) seen.push_back(last);
    }
    EXPECT_EQ(*g_ReplaySaveDialog, 0) << "the dialog did not close";
    // An answer left over means its message never came up, which the list of seen messages alone
    // might not make plain.
    EXPECT_TRUE(answers.empty()) << "unused answer for " << answers.front().message;
    return seen;
  }

  // A file that doesn't exist reads as an empty string, so callers check the size or the content.
  std::string file_of(const std::string& name) const {
    std::ifstream in(dir_ / ("ms/PSP/SAVEDATA/" + k_saveDialogGame + name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string image() const {
    return std::string(reinterpret_cast<const char*>(m.ram) + *g_ReplaySaveImage, *g_ReplaySaveImageSize);
  }
  // The detail text before its date line.
  std::string detail_without_date() const {
    // The date is the last line, so the cut is at the last newline; the other lines keep theirs.
    const std::string d = m.peek_str(g_ReplaySaveDetail.addr);
    return d.substr(0, d.rfind('\n'));
  }

  // Declared before env_, and so destroyed after it: the environment is restored before the
  // directory is removed.
  TempDir dir_;
  std::unique_ptr<ScopedEnv> env_;
  bool stick_full = false;
  std::vector<s32> modes;  // the utility's requests, a run of one mode counted once
  s32 battle_mode = 0;
  bool confirm = false, back = false;
  std::vector<s32> shown;
  std::vector<std::string> pack_names;
  s32 draws = 0;
  FakeCalls<CdiRegistryP, Ptr<const char>, s32>* packs_ = nullptr;
  FakeCalls<CdiRegistryP>*pushes_ = nullptr, *pops_ = nullptr;
  FakeCalls<u8>* overlay_ = nullptr;
  FakeCalls<SndManagerP>*suspends_ = nullptr, *resumes_ = nullptr;
  u32 strings_ = kSaveDialogStrings;
};

TEST_F(ReplaySaveDialog, AConfirmedSaveWritesTheWholeImageAsAListSave) {
  EXPECT_EQ(run({{kReplaySaveMesPrompt, true, false}}), std::vector<s32>{kReplaySaveMesPrompt});

  const std::string written = file_of("REPLAY00/REPLAY.BIN");
  // The size is asserted first, and the comparison is wrapped in EXPECT_TRUE so that a mismatch
  // doesn't print two half-megabyte strings.
  ASSERT_EQ(written.size(), 516'096u);
  EXPECT_TRUE(written == image());
  // The image is filled by hand in the set-up, so its header and sum can only be right if the save
  // wrote them. As the file equals the image, that happened before the data went out.
  EXPECT_EQ(ReplaySave_ImageValid(g()), 1);
  const Ptr<ReplaySaveHeader> h(*g_ReplaySaveImage);
  EXPECT_EQ(h->last_frame, 1234u);
  EXPECT_EQ(h->first_record, g_ReplayStream->base - *g_ReplaySaveImage);

  // The texts: the title message, then two names of no identity, the mission and the aircraft.
  EXPECT_EQ(m.peek_str(g_ReplaySaveTitle.addr), "M5571");
  // With no identity both names fall back to message 5575. Below them come the mission, the
  // aircraft, a fixed message and the date, one to a line.
  EXPECT_EQ(m.peek_str(g_ReplaySaveDetail.addr), "M5575/ M5575 \nS832\nS766\nM5511\n2026/03/09 07:05:01");
  const std::string sfo = file_of("REPLAY00/PARAM.SFO");
  EXPECT_NE(sfo.find("M5575/ M5575 \nS832"), std::string::npos);

  // The packs within one resource level; the icon files cleared from the request after it.
  EXPECT_EQ(pack_names, (std::vector<std::string>{"save_common", "save_m1_05"}));
  EXPECT_EQ(pushes_->count(), 1u);
  EXPECT_EQ(pops_->count(), 1u);
  for (s32 slot = 0; slot < kSaveSlots; ++slot) {
    // The request drops its file pointers, while the dialog's own table still holds the addresses
    // it loaded.
    EXPECT_EQ(g_SaveReq->file_buf[slot], 0u);
    EXPECT_EQ((*g_ReplaySaveFileBuffers)[slot], kSaveDialogStrings - 0x80);
  }

  // The world, the overlay and the sound slots as they were.
  EXPECT_EQ(*g_WorldDrawSkip, 0);
  ASSERT_EQ(overlay_->count(), 2u);
  // The overlay goes to mode 2 when the dialog opens and to 3 when it closes; the sound slots are
  // suspended and resumed once each.
  EXPECT_EQ(std::get<0>((*overlay_)[0]), 2);
  EXPECT_EQ(std::get<0>((*overlay_)[1]), 3);
  EXPECT_EQ(suspends_->count(), 1u);
  EXPECT_EQ(resumes_->count(), 1u);
  EXPECT_GT(draws, 0);
}

TEST_F(ReplaySaveDialog, BackOnThePromptAsksBeforeItCloses) {
  // Back, back again returns to the prompt; back, then confirm closes without a save.
  EXPECT_EQ(run({{kReplaySaveMesPrompt, false, true},
                 {kMesQuitSave, false, true},
                 {kReplaySaveMesPrompt, false, true},
                 {kMesQuitSave, true, false}}),
            (std::vector<s32>{kReplaySaveMesPrompt, kMesQuitSave, kReplaySaveMesPrompt, kMesQuitSave}));
  // No save directory and no resource level: leaving from the prompt must not start any of the
  // save's work.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ms/PSP/SAVEDATA"));
  EXPECT_EQ(pushes_->count(), 0u);
}

TEST_F(ReplaySaveDialog, AFullMemoryStickLeadsThroughTheSpaceQueryToItsMessage) {
  stick_full = true;
  struct Case {
    s32 needed, message;
    std::deque<SaveDialogAnswer> answers;
    std::vector<s32> seen;
    std::vector<s32> modes;
  };
  const Case cases[] = {
      // Back: the cancel prompt, whose confirm closes the dialog.
      {735,
       kReplaySaveMesNoSpace,
       {{kReplaySaveMesPrompt, true, false}, {kReplaySaveMesNoSpace, false, true}, {kMesQuitSave, true, false}},
       {kReplaySaveMesPrompt, kReplaySaveMesNoSpace, kMesQuitSave},
       {kSaveModeListSave, kSaveModeSizes}},
      // Confirm: the delete list, then the prompt again.
      {736,
       kReplaySaveMesNoSpaceLarge,
       {{kReplaySaveMesPrompt, true, false},
        {kReplaySaveMesNoSpaceLarge, true, false},
        {kReplaySaveMesPrompt, false, true},
        {kMesQuitSave, true, false}},
       {kReplaySaveMesPrompt, kReplaySaveMesNoSpaceLarge, kReplaySaveMesPrompt, kMesQuitSave},
       {kSaveModeListSave, kSaveModeSizes, kSaveModeListAllDelete}},
  };
  for (const Case& c : cases) {
    // The needed space is supplied here, since the real query would report what the test machine
    // has free. The fake is set anew for each case.
    m.fake(SaveReq_GetWord1780, [&c](Game, SaveReqP) -> s32 { return c.needed; });
    // The log is emptied per case, as its first entry must be this run's list save.
    modes.clear();
    EXPECT_EQ(run(c.answers), c.seen) << c.message;
    EXPECT_EQ(modes, c.modes) << c.message;
  }
}

TEST_F(ReplaySaveDialog, TheSaveResultDecidesWhatFollows) {
  // -2 builds and asks again; any other result closes the dialog, the files cleared each time.
  std::deque<s32> results;
  m.fake(SysDlg_SaveGetResult, [&results](Game, SaveReqP) -> s32 {
    // A poll takes one result from the queue; -1 means still busy, and an empty queue keeps
    // answering that.
    const s32 r = results.empty() ? -1 : results.front();
    if (!results.empty()) results.pop_front();
    return r;
  });
  auto& saves = m.fake(SysDlg_SaveListSave);
  for (const s32 last : {0, 1, static_cast<s32>(0x80110401)}) {
    // The sequence is busy, ask again, busy, busy, done. The -2 starts the second save, hence two
    // calls, but the prompt is shown just once because it isn't part of the repeat.
    results = {-1, -2, -1, -1, last};
    saves.calls.clear();
    EXPECT_EQ(run({{kReplaySaveMesPrompt, true, false}}), std::vector<s32>{kReplaySaveMesPrompt});
    ASSERT_EQ(saves.count(), 2u);
    // The second call is the one examined, so the request must have been built in full again after
    // the first was cleared.
    const auto& [req, aux, name, format, file] = saves[1];
    EXPECT_EQ(std::string(name.host()), "REPLAY00");
    EXPECT_EQ(std::string(format.host()), "REPLAY%02d");
    EXPECT_EQ(std::string(file.host()), "REPLAY.BIN");
    EXPECT_EQ(g_SaveReq->list_count, 32);
    EXPECT_EQ(g_SaveReq->overwrite, 1);
    EXPECT_EQ(g_SaveReq->data_buf, *g_ReplaySaveImage);
    EXPECT_EQ(g_SaveReq->data_size, 516'096u);
    EXPECT_EQ(g_SaveReq->file_buf[0], 0u);
  }
}

TEST_F(ReplaySaveDialog, TheDetailNamesThePlayerTheMissionAndTheAircraft) {
  // The save is kept from finishing, so one update of the build step leaves the texts in place to
  // be read.
  m.fake(SysDlg_SaveListSave);
  m.fake(SysDlg_SaveGetResult, [](Game, SaveReqP) -> s32 { return -1; });
  struct Case {
    const char* what;
    bool identity;
    u8 play_mode, special;
    s32 battle_mode;
    std::string detail;
  };
  const Case cases[] = {
      // The 20-byte name holds no terminator; 0x80 is the euro sign, 0xE9 an accented e.
      {"names", true, 0, 0, 0, "ABCDEFGHIJKLMNOPQRS\xE2\x82\xAC/ Ren\xC3\xA9 \nS832\nS766\nM5511"},
      {"no identity", false, 0, 0, 0, "M5575/ M5575 \nS832\nS766\nM5511"},
      {"special mission", false, 0, 1, 0, "M5575/ M5575 \nS834\nS766\nM5511"},
      {"battle mode", false, 2, 0, 4, "M5575/ M5575 \nS1104\nS766\nM5511"},
      {"battle mode out of the table", false, 2, 0, 6, "M5575/ M5575 \n\nS766\nM5511"},
  };
  // All 20 bytes are name, so the reader has to stop at the field's length. Bytes above 0x7F
  // become UTF-8: 0x80 turns into three bytes, 0xE9 into two.
  m.poke_bytes(g_Config.addr + kReplaySaveNameField1, "ABCDEFGHIJKLMNOPQRS\x80", 20);
  m.poke_bytes(g_Config.addr + kReplaySaveNameField2, "Ren\xE9\0", 5);
  // Differs from the configured mission 5, so the source of the name shows: 105 gives label 832
  // and 107 gives 834.
  g_SessionInfo->saved_mission = 7;
  for (const Case& c : cases) {
    m.poke_str(g_ProfileIdentity.addr, c.identity ? "PROFILE" : "");
    // The tick is the same in every case, so the identity's text alone decides between the names
    // and message 5575.
    g_ProfileIdentity->tick = 99;
    g_Config->play_mode = c.play_mode;
    g_Config->flight_mode = c.special;
    battle_mode = c.battle_mode;
    Step_Start(g(), g_ReplaySaveSteps.ptr(), SAVE_STEP(ReplaySave_Build));
    Step_Update(g(), g_ReplaySaveSteps.ptr());
    EXPECT_EQ(detail_without_date(), c.detail) << c.what;
  }
}

TEST_F(ReplaySaveDialog, ASpecialMissionOfTheListHasItsOwnSavePack) {
  // The special pack needs both the special flag and a listed pair of mode and mission; the last
  // two cases each lack one of these and get the ordinary name.
  struct Case {
    u8 special, mode, mission;
    const char* pack;
  };
  const Case cases[] = {
      {1, 2, 2, "save_sp_2_02"},
      {1, 0, 28, "save_sp_0_28"},
      {1, 2, 4, "save_m2_04"},   // a special mission outside the list
      {0, 0, 16, "save_m0_16"},  // a listed pair, but no special mission
  };
  for (const Case& c : cases) {
    g_Config->flight_mode = c.special;
    g_Config->mode_choice = c.mode;
    g_Config->mission = c.mission;
    pack_names.clear();
    Step_Start(g(), g_ReplaySaveSteps.ptr(), SAVE_STEP(ReplaySave_StepLoadIcons));
    // Three updates carry the step through both requests, the common pack first and the mission's
    // after it.
    for (s32 i = 0; i < 3; ++i) Step_Update(g(), g_ReplaySaveSteps.ptr());
    EXPECT_EQ(pack_names, (std::vector<std::string>{"save_common", c.pack}));
  }
}

TEST(ReplaySaveDialogRegistration, StepsDataAndSecondNames) {
  // No fixture here: the registration checks need neither the dialog's fakes nor a memory stick.
  GameMachine m;
  expect_functions_at({FUNCTION_AT(ReplaySave_DialogStep), FUNCTION_AT(ReplaySave_DialogDraw),
                       FUNCTION_AT(ReplaySave_StepPrompt), FUNCTION_AT(ReplaySave_StepLoadIcons),
                       FUNCTION_AT(ReplaySave_Build), FUNCTION_AT(ReplaySave_StepNoSpace)});
  expect_data_at({{g_ReplaySaveSteps.addr, "g_ReplaySaveSteps", 64},
                  {g_ReplaySaveTitle.addr, "g_ReplaySaveTitle", 128},
                  {g_ReplaySaveDetail.addr, "g_ReplaySaveDetail", 1024},
                  {g_ReplaySaveFileSizes.addr, "g_ReplaySaveFileSizes", 20},
                  {g_ReplaySaveFileBuffers.addr, "g_ReplaySaveFileBuffers", 20}});
  // These steps are shared with the other save dialogs, so a second name must resolve to the
  // address of the first.
  expect_second_names({{GAME_FN_TYPE(SaveStep_End)::addr, "SaveDlg_EndStep"},
                       {GAME_FN_TYPE(SaveStep_ConfirmQuitSave)::addr, "SaveDlg_CancelPrompt"},
                       {GAME_FN_TYPE(SaveStep_QuerySizes)::addr, "SaveDlg_SpaceQuery"},
                       {GAME_FN_TYPE(SaveStep_DeleteFromList)::addr, "SaveDlg_DeleteStep"},
                       {GAME_FN_TYPE(MsgText_Reset)::addr, "Profile_HasId"}});
}

}  // namespace
