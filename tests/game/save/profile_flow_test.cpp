// The profile flow over the runtime's save-data utility with the keyboard's answers faked: the
// sub-task modes, the menu's new profile after a progress reset, back in the menu, a full memory
// stick, the name steps around the word filter, the name panel, and the resource level pushed
// and popped around the icon loads.
#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/text/utf.h"
#include "game/libc/libc.h"
#include "game/menu/message/message.h"
#include "game/menu/message/message_window.h"
#include "game/menu/window/window.h"
#include "game/save/name_entry.h"
#include "game/save/profile_flow.h"
#include "tests/game/save/save_fixture.h"

namespace {

// Guest addresses for the fake object and menu window, 0x4000 bytes apart so that clearing the
// object's 320 bytes cannot touch the window. The third value is a handle, which the fakes below
// turn back into the window's address.
constexpr u32 kPfObject = 0x09120000, kPfWindow = 0x09124000, kPfWindowHandle = 0x7001;
// The live profile and its identity start with the old tick and the clock fake supplies the new
// one, so the tick found after a run tells whether the identity was kept or made again.
constexpr u64 kPfOldTick = 0x0000000500000006ull, kPfNewTick = 0x00DCBA9876543210ull;
constexpr u8 kPfMac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

// One answer from the faked keyboard. With result 0 the text is written to the output buffer; with
// another result the buffer is left alone and the text is ignored.
struct Typed {
  s32 result;
  std::u16string text;
};

// Drives Save_ProfileFlowRun with message answers for the prompts and a queue of typed names for
// the keyboard. Icon loading, message decoding, the clock and the network address are faked, so
// each run depends only on the user word, the two queues and the progress block that SetUp fills.
class ProfileFlow : public MemstickSaveTest {
 protected:
  void SetUp() override {
    MemstickSaveTest::SetUp();
    // The flow keeps its own state in this object, so old guest memory must not look like a run in
    // progress.
    for (u32 i = 0; i < 320; i += 4) m.poke<u32>(kPfObject + i, 0);
    // Both calls are only recorded here. The real push and pop are run by the ResourceLevel test
    // at the end.
    pushes = &m.fake(Save_PushResourceLevel);
    pops = &m.fake(Save_PopResourceLevel);
    m.fake(CDI_RequestLoad);
    m.fake(CDI_LoaderBusy, [](Game, u32) -> u32 { return 0; });
    m.fake(CDI_FindByName, [](Game, CdiRegistryP, Ptr<const char>) -> CdiEntryP { return CdiEntryP{}; });
    // A decoded text is "M" and its message number, so an expected string shows which message was
    // used: 5570 gives "M5570".
    m.fake(Mes_DecodeCodes, [this](Game, u32, Ptr<u16> out, GlyphRequestP, Ptr<const char>, s32 n) {
      wide(out.addr(), u"M" + to_u16(std::to_string(n)));
    });
    m.fake(SysDlg_OskOpen, [this](Game, OskReqP, s32 type) -> s32 {
      EXPECT_EQ(type, 9);
      keyboard_waits = 10;  // long enough for the name panel to open
      return 0;
    });
    m.fake(OskReq_SetDescription, [this](Game, OskReqP, s32, u32 text) { descriptions.push_back(wide_at(text)); });
    m.fake(OskReq_SetInitialText, [this](Game, OskReqP, s32, u32 text) { initial.push_back(wide_at(text)); });
    // Only the last length is kept. After both names that is the short one's, 9 units: 18 bytes,
    // the size of g_ProfileShortName.
    m.fake(OskReq_SetOutputBuffer, [this](Game, OskReqP, s32, s32 length, u32 buffer) {
      out_length = length;
      EXPECT_EQ(buffer, g_ProfileOskOut.addr);
    });
    m.fake(SysDlg_OskGetResult, [this](Game, OskReqP) -> s32 {
      // A count of 10 gives nine polls answered with -1, still typing; the tenth brings it to 0
      // and hands over the typed answer.
      if (keyboard_waits > 0 && --keyboard_waits > 0) return -1;
      EXPECT_FALSE(typed.empty());
      // An unexpected extra keyboard fails the test above, then returns a non-zero result, because
      // front() on an empty deque is undefined.
      if (typed.empty()) return 1;
      const Typed t = typed.front();
      typed.pop_front();
      if (t.result == 0) wide(g_ProfileOskOut.addr, t.text);
      return t.result;
    });
    m.fake(os::sceWlanGetEtherAddr, [this](Game, u32 at) -> s32 {
      m.poke_bytes(at, kPfMac, 6);
      return 0;
    });
    m.fake(os::sceRtcGetCurrentClockLocalTime);
    m.fake(os::sceRtcGetTick, [](Game, u32, Ptr<u64> tick) -> s32 {
      *tick = kPfNewTick;
      return 0;
    });
    // Setting the object's state is how a sub-task ends, so one recorded call is enough for
    // ended().
    states = &m.fake(Obj_SetState);
    // The live progress: a profile with its names, MAC, tick and an hour, two minutes, three seconds.
    const SaveImageP block = progress();
    // The pattern comes first and the real fields are written over it. As 5 is odd, any 256
    // neighbouring bytes all differ, so a shifted or skipped byte shows up in the image
    // comparisons.
    for (u32 i = 0; i < kSaveImageBytes; ++i) m.poke<u8>(block.addr() + i, static_cast<u8>(i * 5));
    for (u32 i = 0; i < 6; ++i) block->console_address[i] = static_cast<u8>(0x90 + i);
    block->creation_tick = kPfOldTick;
    put_name(block.at(&SaveImage::long_name).addr(), 20, "Old \x80 Hand");
    put_name(block.at(&SaveImage::short_name).addr(), 12, "Old");
    block->format_marker = kSaveFormatMarker;
    // 30 frames a second: 30 * 3723 = 111690 frames, which the detail text must show as 1:02:03.
    block->play_frames = 30 * (3600 + 2 * 60 + 3);
    m.poke_str(g_ProfileIdentity.addr, "SYSTEM00");
    g_ProfileIdentity->tick = kPfOldTick;
  }

  static std::u16string to_u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  void wide(u32 at, const std::u16string& s) {
    for (size_t i = 0; i <= s.size(); ++i) m.poke<u16>(at + 2 * static_cast<u32>(i), i < s.size() ? s[i] : 0);
  }
  // Reads up to the first zero unit with no other limit, so the text must be terminated.
  std::u16string wide_at(u32 at) const {
    std::u16string s;
    for (u32 a = at; m.peek<u16>(a) != 0; a += 2) s.push_back(m.peek<u16>(a));
    return s;
  }
  // Fills the whole field: a shorter name is padded with zeros, a longer one is cut. A name as
  // long as the field would have no terminator.
  void put_name(u32 at, u32 room, const std::string& name) {
    for (u32 i = 0; i < room; ++i) m.poke<u8>(at + i, i < name.size() ? static_cast<u8>(name[i]) : 0);
  }
  static SaveImageP progress() { return SaveImageP(g_Config.addr + kConfigProgressStart); }
  StepMachineP machine() const { return g_ProfileSteps.ptr(); }
  // The name panel's state is the word 20 bytes into the step machine, the one the NamePanel tests
  // set directly.
  s32 panel() const { return m.peek<s32>(g_ProfileSteps.addr + 20); }
  bool at_step(u32 step) const { return g_ProfileSteps->step == step; }

  // The user word picks the mode: 0 is the menu, 1 asks for both names, 2 saves under the stored
  // names and 3 ends at once. It must be set before MSG_CREATE, which is sent here once; the later
  // messages come from run(), which returns the message numbers that were shown.
  std::vector<s32> run_flow(u32 user_word, std::deque<Answer> answers, const std::function<bool()>& done) {
    const ObjectP o(kPfObject);
    o->user_word = user_word;
    Save_ProfileFlowRun(g(), o, MSG_CREATE, 0);
    return run([&](u8 msg) { Save_ProfileFlowRun(g(), o, msg, 0); }, std::move(answers), done);
  }
  bool ended() const { return states->count() > 0; }
  // An image that was never written comes back with size 0, which the mode 3 test relies on.
  std::vector<u8> image_of(const std::string& save) const {
    const std::string file = saved_file(save);
    return std::vector<u8>(file.begin(), file.end());
  }

  std::deque<Typed> typed;
  s32 keyboard_waits = 0, out_length = 0;
  std::vector<std::u16string> descriptions, initial;
  FakeCalls<CdiRegistryP>*pushes = nullptr, *pops = nullptr;
  FakeCalls<ObjectP, u8>* states = nullptr;
};

TEST_F(ProfileFlow, ASubTaskWithAProfileKeepsItsIdentityAndPutsTheNamesInTheDetail) {
  typed = {{0, u"Maverick\u20AC"}, {0, u"Mav"}};
  // Copied before the run, as the flow works on the live block. The first four bytes are left out
  // of the comparison further down.
  std::vector<u8> before(64);
  for (u32 i = 0; i < 64; ++i) before[i] = m.peek<u8>(progress().addr() + i);
  EXPECT_EQ(run_flow(1, {{5472, true, false}, {5473, true, false}, {5474, true, false}}, [&] { return ended(); }),
            (std::vector<s32>{5472, 5473, 5474}));
  EXPECT_EQ(std::get<1>((*states)[0]), OBJ_DYING);
  EXPECT_EQ(*g_ProfileSaveResult, kProfileSaved);
  // The keyboards: descriptions, initial texts (empty: mode 1 starts from nothing), lengths.
  EXPECT_EQ(descriptions, (std::vector<std::u16string>{u"M5509", u"M5510"}));
  EXPECT_EQ(initial, (std::vector<std::u16string>{u"", u""}));
  EXPECT_EQ(out_length, 9);
  EXPECT_EQ(m.peek_str(g_ProfileSfoTitle.addr), "M5570");
  // The detail takes the names just typed, although the block itself still holds the old ones.
  EXPECT_EQ(m.peek_str(g_ProfileSfoDetail.addr), "Maverick\u20AC / Mav , M5574   1:02:03, ");
  EXPECT_NE(saved_file("SYSTEM00", "PARAM.SFO").find("Maverick\u20AC / Mav , M5574   1:02:03, "), std::string::npos);
  // The identity stays: names, console address, tick.
  for (u32 i = 4; i < 64; ++i) EXPECT_EQ(m.peek<u8>(progress().addr() + i), before[i]) << i;
  // The file must match the live block byte for byte. The size is asserted first so that the loop
  // cannot read past the vector.
  const std::vector<u8> saved = image_of("SYSTEM00");
  ASSERT_EQ(saved.size(), kSaveImageBytes);
  for (u32 i = 0; i < kSaveImageBytes; ++i) ASSERT_EQ(saved[i], m.peek<u8>(progress().addr() + i)) << i;
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr), "SYSTEM00");
  // One push and one pop: the icons' resource level does not stay behind after the flow.
  EXPECT_EQ(pushes->count(), 1u);
  EXPECT_EQ(pops->count(), 1u);
  EXPECT_EQ(m.peek<s32>(g_ProfileSteps.addr + 32), kProfileModeEnd);
}

// Mode 2 shows no prompt and opens no keyboard, so both queues stay empty. The stored byte 0x80
// has to come out as U+20AC in the detail.
TEST_F(ProfileFlow, SavingTheCurrentProfileTakesItsStoredNames) {
  EXPECT_EQ(run_flow(2, {}, [&] { return ended(); }), std::vector<s32>{});
  EXPECT_EQ(m.peek_str(g_ProfileSfoDetail.addr), "Old \u20AC Hand / Old , M5574   1:02:03, ");
  EXPECT_EQ(*g_ProfileSaveResult, kProfileSaved);
}

TEST_F(ProfileFlow, ModeThreeEndsAtOnceAndLeavesTheResult) {
  *g_ProfileSaveResult = 7;
  run_flow(3, {}, [&] { return ended(); });
  // The 7 put there before the run must survive, which shows that this mode writes no result.
  EXPECT_EQ(*g_ProfileSaveResult, 7);
  EXPECT_EQ(image_of("SYSTEM00").size(), 0u);
}

// The message file decides how long a decoded text is (up to the decoder's 4096 characters):
// a long keyboard description, title or detail message is cut to its buffer, and nothing past
// the buffers (the keyboard's output after the description, the guest stack above the flow) is written.
TEST_F(ProfileFlow, LongMessagesAreCutToTheirBuffers) {
  // Replaces the decoder from SetUp. 4000 units and a terminator stay within the decoder's own
  // limit, and 'D' marks the detail message apart from the rest.
  m.fake(Mes_DecodeCodes, [this](Game, u32, Ptr<u16> out, GlyphRequestP, Ptr<const char>, s32 n) {
    wide(out.addr(), std::u16string(4000, n == 5574 ? u'D' : u'W'));
  });
  constexpr u32 kCanaryBytes = 1024;
  // The frame has to be allocated before the flow runs and live until the last loop, so that the
  // canary lies next to the stack space the flow uses.
  GuestFrame frame(g());
  const Ptr<u8> canary = frame.alloc<u8>(kCanaryBytes);
  for (u32 i = 0; i < kCanaryBytes; ++i) canary[static_cast<s32>(i)] = 0xC3;
  // The keyboard's output buffer follows the description: past the typed names it keeps its words.
  std::vector<u16> output(32);
  // "Maverick" and its terminator take units 0 to 8, so the comparison after the run starts at 9.
  for (u32 i = 0; i < 32; ++i) output[i] = m.peek<u16>(g_ProfileOskOut.addr + 2 * i);
  typed = {{0, u"Maverick"}, {0, u"Mav"}};
  run_flow(1, {{5472, true, false}, {5473, true, false}, {5474, true, false}}, [&] { return ended(); });
  EXPECT_EQ(*g_ProfileSaveResult, kProfileSaved);
  // 127 characters and a terminator are 128 units, exactly the 256 bytes of g_ProfileOskDesc.
  EXPECT_EQ(descriptions, (std::vector<std::u16string>{std::u16string(127, u'W'), std::u16string(127, u'W')}));
  for (u32 i = 9; i < 32; ++i) EXPECT_EQ(m.peek<u16>(g_ProfileOskOut.addr + 2 * i), output[i]) << i;
  EXPECT_EQ(m.peek_str(g_ProfileSfoTitle.addr), std::string(63, 'W'));
  // Only the decoded message is cut, to 63 characters; the names before it and the play time after
  // it must still be there in full.
  EXPECT_EQ(m.peek_str(g_ProfileSfoDetail.addr), "Maverick / Mav , " + std::string(63, 'D') + "   1:02:03, ");
  for (u32 i = 0; i < kCanaryBytes; ++i) ASSERT_EQ(canary[static_cast<s32>(i)], 0xC3) << i;
}

// Adds the menu of mode 0: a window that the test can close and a cursor that it can place.
class ProfileMenu : public ProfileFlow {
 protected:
  void SetUp() override {
    ProfileFlow::SetUp();
    m.fake(Menu_OpenChild, [this](Game, ObjectP parent, s32 id, s16 x, s16 y, u32, u32, s8) -> ObjectP {
      EXPECT_FALSE(parent);
      EXPECT_EQ(id, 68);
      EXPECT_EQ(x, -1);
      EXPECT_EQ(y, -1);
      ++opened;
      window_open = true;
      return ObjectP(kPfWindow);
    });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o ? kPfWindowHandle : 0; });
    // The handle stops resolving once window_open is false. That is how a test closes the window
    // under the flow.
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) -> ObjectP {
      return h == kPfWindowHandle && window_open ? ObjectP(kPfWindow) : ObjectP{};
    });
    m.fake(Menu_GetItemCursor, [this](Game, ObjectP) -> s8 { return cursor; });
    // Setting is stored as a positive number and clearing as a negative one, so a single list also
    // keeps the order of the two.
    m.fake(Menu_SetWindowFlags, [this](Game, ObjectP, u32 bits) { flags.push_back(static_cast<s32>(bits)); });
    m.fake(Menu_ClearWindowFlags, [this](Game, ObjectP, u32 bits) { flags.push_back(-static_cast<s32>(bits)); });
    resets = &m.fake(Config_ResetPlayerSetup);
  }
  s32 opened = 0;
  bool window_open = false;
  // Row 1 starts a new profile, row 0 loads one.
  s8 cursor = 1;
  std::vector<s32> flags;
  FakeCalls<ConfigP>* resets = nullptr;
};

TEST_F(ProfileMenu, ANewProfileResetsTheProgressAndSavesPlayTimeZero) {
  typed = {{0, u"Ace"}, {0, u"A"}};
  *g_ProfileSaveResult = 0;
  // Both conditions are needed: the menu step is also where the flow starts, and the result was
  // set to 0 above so that an old value cannot end the run.
  const std::vector<s32> seen =
      run_flow(0, {{5471, true, false}, {5472, true, false}, {5473, true, false}, {5474, true, false}},
               [&] { return *g_ProfileSaveResult == kProfileSaved && at_step(SAVE_STEP(Save_ProfileNameStep)); });
  EXPECT_EQ(seen, (std::vector<s32>{5471, 5472, 5473, 5474, 5471}));
  EXPECT_EQ(opened, 1);
  // Input off for the name entry, on again back in the menu.
  EXPECT_EQ(flags, (std::vector<s32>{-0x10000}));
  // Input comes back only on the menu's next update, so one more is sent by hand.
  Save_ProfileFlowRun(g(), ObjectP(kPfObject), MSG_UPDATE, 0);
  EXPECT_EQ(flags, (std::vector<s32>{-0x10000, 0x10000}));

  const std::vector<u8> saved = image_of("SYSTEM00");
  ASSERT_EQ(saved.size(), kSaveImageBytes);
  const SaveImageP block = progress();
  for (u32 i = 0; i < kSaveImageBytes; ++i) ASSERT_EQ(saved[i], m.peek<u8>(block.addr() + i)) << i;
  EXPECT_EQ(block->play_frames, 0u);
  EXPECT_EQ(block->creation_tick, kPfNewTick);
  // The address now comes from the network fake and no longer from the 0x90 bytes of SetUp: a new
  // profile belongs to this console.
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(block->console_address[i], kPfMac[i]);
  EXPECT_EQ(m.peek_str(block.at(&SaveImage::long_name).addr()), "Ace");
  EXPECT_EQ(m.peek_str(block.at(&SaveImage::short_name).addr()), "A");
  EXPECT_EQ(block->format_marker, kSaveFormatMarker);
  EXPECT_EQ(block->used_slots, 0);  // the reset progress
  EXPECT_EQ(m.peek_str(g_ProfileSfoDetail.addr), "Ace / A , M5574   0:00:00, ");
  EXPECT_EQ(g_ProfileIdentity->tick, kPfNewTick);
  EXPECT_EQ(resets->count(), 1u);
  EXPECT_TRUE(nav_requests.empty());

  // Back in the menu closes its window: the screen ends and asks for screen 7, every update.
  window_open = false;
  // Three updates give two requests, so one passes without asking. The object's state is never
  // set, unlike at the end of a sub-task.
  for (s32 i = 0; i < 3; ++i) Save_ProfileFlowRun(g(), ObjectP(kPfObject), MSG_UPDATE, 0);
  EXPECT_EQ(nav_requests, (std::vector<s8>{7, 7}));
  EXPECT_EQ(states->count(), 0u);
}

TEST_F(ProfileMenu, TheMenuTakesItsChoiceOnTheFifthUpdateAfterConfirm) {
  cursor = 0;
  const ObjectP o(kPfObject);
  o->user_word = 0;
  Save_ProfileFlowRun(g(), o, MSG_CREATE, 0);
  Save_ProfileFlowRun(g(), o, MSG_UPDATE, 0);
  // Confirm is held for one update only. The flow has to remember it through the four updates that
  // still show the menu and act on the fifth.
  confirm = true;
  Save_ProfileFlowRun(g(), o, MSG_UPDATE, 0);
  confirm = false;
  for (s32 i = 0; i < 4; ++i) {
    Save_ProfileFlowRun(g(), o, MSG_UPDATE, 0);
    EXPECT_TRUE(at_step(SAVE_STEP(Save_ProfileNameStep)));
  }
  Save_ProfileFlowRun(g(), o, MSG_UPDATE, 0);
  EXPECT_TRUE(at_step(SAVE_STEP(Profile_FadeInStep)));
}

TEST_F(ProfileMenu, LoadingFadesInLoadsAndFadesOut) {
  // Our save, with another profile's identity, in the remembered name.
  make_image(0x33, 0x4444, 9);
  // This image differs from the live progress in both address and tick, so the checks below can
  // only pass if the loaded block has replaced it.
  write_save("SYSTEM00");
  cursor = 0;
  *g_ft_delta_60HzTicks = 1.0f;
  std::vector<f32> ratios;
  const ObjectP o(kPfObject);
  o->user_word = 0;
  Save_ProfileFlowRun(g(), o, MSG_CREATE, 0);
  // The menu step is current at the start too, so the run must collect more than ten samples
  // before it may end. Ratios are taken on updates only.
  run(
      [&](u8 msg) {
        Save_ProfileFlowRun(g(), o, msg, 0);
        if (msg == MSG_UPDATE) ratios.push_back(*g_ProfileIconRatio);
      },
      {{5470, true, false}},
      [&] { return ratios.size() > 10 && at_step(SAVE_STEP(Save_ProfileNameStep)) && *g_ProfileIconRatio == 0.0f; });
  EXPECT_EQ(g_ProfileIdentity->tick, 0x4444u);
  EXPECT_EQ(progress()->console_address[0], 0x33);
  // The highest sample must equal the limit exactly: the fade reaches it and never goes past it.
  const f32 top = *std::max_element(ratios.begin(), ratios.end());
  EXPECT_EQ(top, kProfileFadeMax);
  EXPECT_EQ(volume_calls, 3);
}

TEST_F(ProfileFlow, AFullMemoryStickExplainsOffersTheDeleteListAndRetries) {
  struct Case {
    s32 needed;
    s32 message;
  };
  // The space still needed picks the message: 300 gives 5562 and 200 gives 5524.
  for (const Case c : {Case{300, 5562}, Case{200, 5524}}) {
    SCOPED_TRACE(c.message);
    // Without this, ended() would already be true from the first case and the second would stop at
    // once.
    states->calls.clear();
    s32 full = 1;
    after_update = [&full] {
      // Fails the list save once. The counter then stands at 0, so the retry after the delete list
      // succeeds.
      if (full > 0 && g_SaveReq->param.mode == kSaveModeListSave) {
        --full;
        g_SaveReq->param.base.result = static_cast<s32>(0x80110383);
      }
    };
    auto& deletes = m.fake(SysDlg_SaveListAllDelete);
    m.fake(SaveReq_GetWord1780, [&c](Game, SaveReqP) -> s32 { return c.needed; });
    typed = {{0, u"Ace"}, {0, u"A"}};
    EXPECT_EQ(run_flow(1,
                       {{5472, true, false},
                        {5473, true, false},
                        {5474, true, false},
                        {c.message, true, false},
                        {5568, true, false}},
                       [&] { return ended(); }),
              (std::vector<s32>{5472, 5473, 5474, c.message, 5568}));
    EXPECT_EQ(deletes.count(), 1u);
    EXPECT_EQ(*g_ProfileSaveResult, kProfileSaved);
  }
}

TEST_F(ProfileFlow, QuittingAFailedSaveRestoresTheProgress) {
  // There is no counter here: each list save fails, and quitting is the only way out.
  after_update = [] {
    if (g_SaveReq->param.mode == kSaveModeListSave) g_SaveReq->param.base.result = static_cast<s32>(0x80110383);
  };
  m.fake(SaveReq_GetWord1780, [](Game, SaveReqP) -> s32 { return 100; });
  std::vector<u8> before(kSaveImageBytes);
  for (u32 i = 0; i < kSaveImageBytes; ++i) before[i] = m.peek<u8>(progress().addr() + i);
  typed = {{0, u"Ace"}, {0, u"A"}};
  // With the name empty the flow writes a new identity into the progress, which gives the restore
  // something to undo. The whole block must then equal the copy taken above.
  m.poke<u8>(g_ProfileIdentity.addr, 0);  // no profile: the save makes an identity
  EXPECT_EQ(
      run_flow(
          1, {{5472, true, false}, {5473, true, false}, {5474, true, false}, {5524, false, true}, {5522, true, false}},
          [&] { return ended(); }),
      (std::vector<s32>{5472, 5473, 5474, 5524, 5522}));
  EXPECT_EQ(*g_ProfileSaveResult, kProfileSaving);
  for (u32 i = 0; i < kSaveImageBytes; ++i) ASSERT_EQ(m.peek<u8>(progress().addr() + i), before[i]) << i;
}

TEST_F(ProfileFlow, CancellingTheShortNameChecksTheLongNameAgain) {
  // The long name is accepted, the first short name is cancelled and the second accepted.
  typed = {{0, u"Ace"}, {1, u""}, {0, u"A"}};
  auto& checks = m.fake(Name_CheckWords, [](Game, u32) -> s32 { return 1; });
  EXPECT_EQ(run_flow(1, {{5472, true, false}, {5473, true, false}, {5473, true, false}, {5474, true, false}},
                     [&] { return ended(); }),
            (std::vector<s32>{5472, 5473, 5474}));
  // The long name, the long name again after the cancel, then the short name. The long keyboard
  // does not open again, so there are three initial texts and not four.
  EXPECT_EQ(checks.count(), 3u);
  EXPECT_EQ(std::get<0>(checks[1]), g_ProfileLongName.addr);
  EXPECT_EQ(initial, (std::vector<std::u16string>{u"", u"", u""}));
}

TEST_F(ProfileFlow, ARefusedNameKeepsThePanelAndOnlyBackLeaves) {
  typed = {{0, u"admin"}, {0, u"Ace"}, {0, u"A"}};
  std::vector<s32> panel_when_refused;
  // Replaces the fixture's fake, so it must still fill the shown list as well as noting the
  // panel's state while the refusal is on screen.
  m.fake(Menu_ShowMesString, [&](Game, Ptr<const char>, s32 number, s32) {
    shown.push_back(number);
    if (number == 5513) panel_when_refused.push_back(panel());
  });
  EXPECT_EQ(
      run_flow(
          1, {{5472, true, false}, {5513, true, false}, {5513, false, true}, {5473, true, false}, {5474, true, false}},
          [&] { return ended(); }),
      (std::vector<s32>{5472, 5473, 5513, 5473, 5474}));
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(panel_when_refused.empty());
  for (const s32 p : panel_when_refused) EXPECT_EQ(p, kPanelLongRow);
  // The second keyboard starts from the refused name.
  EXPECT_EQ(initial[1], u"admin");
}

// Calls Save_ProfileDraw directly on a cleared step machine, without the flow. A last argument of
// 0 advances the panel and 1 draws it.
class NamePanel : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    for (u32 i = 0; i < 64; i += 4) m.poke<u32>(g_ProfileSteps.addr + i, 0);
  }
  void set_panel(s32 state) { m.poke<s32>(g_ProfileSteps.addr + 20, state); }
  s32 panel() const { return m.peek<s32>(g_ProfileSteps.addr + 20); }
};

TEST_F(NamePanel, OpensAndClosesWithItsSounds) {
  set_panel(kPanelClosed);
  *g_ProfilePanelOpen = 0.5f;
  s32 updates = 0;
  // The limit of 100 turns a panel that never opens into a failed count instead of an endless
  // loop.
  do Save_ProfileDraw(g(), g_ProfileSteps.ptr(), 0), ++updates;
  while (panel() != kPanelLongRow && updates < 100);
  EXPECT_EQ(updates, 9);  // the reset, then eight steps
  EXPECT_EQ(*g_ProfilePanelOpen, kProfilePanelMax);
  set_panel(kPanelClosing);
  updates = 0;
  // Closing reports its end through step_words[0], which SetUp cleared. There is no reset this
  // time, so eight updates are enough.
  do Save_ProfileDraw(g(), g_ProfileSteps.ptr(), 0), ++updates;
  while (g_ProfileSteps->step_words[0] == 0 && updates < 100);
  EXPECT_EQ(updates, 8);
  EXPECT_EQ(menu_sounds, (std::vector<u32>{0x04000005, 0x04000006}));
}

TEST_F(NamePanel, TheCursorBlinks30Of60DrawnFrames) {
  for (const s32 state : {kPanelLongRow, kPanelShortRow, kPanelNoRow}) {
    SCOPED_TRACE(state);
    set_panel(state);
    *g_ProfilePanelBlink = 0;
    std::vector<bool> visible;
    for (s32 frame = 0; frame < 120; ++frame) {
      sprites.clear();
      Save_ProfileDraw(g(), g_ProfileSteps.ptr(), 1);
      // Sprite 8 is the cursor. It must be drawn exactly once to count as visible.
      visible.push_back(std::count(sprites.begin(), sprites.end(), 8) == 1);
      EXPECT_EQ(std::count(sprites.begin(), sprites.end(), 4), 1);  // the panel itself
    }
    // 120 frames cover two periods: visible in 0 to 29 and 60 to 89, hidden in between. Without a
    // row the cursor never shows.
    for (s32 frame = 0; frame < 120; ++frame)
      EXPECT_EQ(visible[static_cast<size_t>(frame)], state != kPanelNoRow && frame % 60 < 30) << frame;
  }
  // Opening or closing: only the growing frame.
  set_panel(kPanelOpening);
  sprites.clear();
  Save_ProfileDraw(g(), g_ProfileSteps.ptr(), 1);
  EXPECT_TRUE(sprites.empty());
}

class ResourceLevel : public GameTest {};

TEST_F(ResourceLevel, APopRestoresTheLevelAndAllocationOfThePush) {
  const Game g = m.game();
  const CdiRegistryP r = g_CDI_Registry.ptr();
  // The header points at the first level record, so push and pop work on levels[0] although the
  // level number is 2.
  r->header = r.at(&CdiRegistry::levels).begin();
  r->level = 2;
  r->levels[0].top = 0x1000;
  r->levels[0].count = 40;
  Save_PushResourceLevel(g, r);
  EXPECT_EQ(r->level, 3);
  // Stands in for icon loads that move the top from 0x1000 to 0x8000 and add five entries; the pop
  // must undo both.
  r->levels[0].top = 0x8000;  // the icons loaded above
  r->levels[0].count = 45;
  Save_PopResourceLevel(g, r);
  EXPECT_EQ(r->level, 2);
  EXPECT_EQ(r->levels[0].top, 0x1000u);
  EXPECT_EQ(r->levels[0].count, 40);
}

}  // namespace
