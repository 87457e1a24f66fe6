// The shared steps, applying a loaded image, and the access indicator.
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/list_slots.h"
#include "tests/game/save/save_fixture.h"

namespace {

// Runs the shared save steps on a step machine kept in game memory, with the dialog's result and
// the work buffer faked. Most step tests send the machine to one step with `after` as its return
// param, set `result`, `confirm` or `back`, run frames, and then read which step the machine
// holds. A second fixture fills the work buffer with a patterned image and checks what applying it
// changes in the config and the profile. The last test reads the display list words written since
// a mark.
constexpr u32 kSharedStepsMachine = 0x09100000;
constexpr u32 kWork = 0x09600000;

class SharedSteps : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    for (u32 i = 0; i < 64; i += 4) m.poke<u32>(kSharedStepsMachine + i, 0);
    // A registered function with no body here: the tests only compare its address with the
    // machine's step.
    after = m.function<SaveStepSig>("after");
    m.fake(SysDlg_SaveGetResult, [this](Game, SaveReqP) -> s32 {
      // Counting the reads lets a test show that a step did not look at the result yet.
      ++result_reads;
      return result;
    });
    m.fake(SaveReq_GetWorkBuffer, [](Game, SaveReqP) -> u32 { return kWork; });
  }
  StepMachineP mc() const { return StepMachineP(kSharedStepsMachine); }
  // One frame: update, then draw.
  void frame() {
    // The order matters: the draw runs the step that the update leaves in place.
    Step_Update(g(), mc());
    Step_Draw(g(), mc());
  }

  u32 after = 0;
  // The steps that poll take -1 as "not finished" and stay where they are.
  s32 result = -1, result_reads = 0;
};

TEST_F(SharedSteps, ShowErrorNamesTheResultsMessageAndWaitsForConfirm) {
  struct Case {
    u32 result;
    std::vector<s32> shown;
  };
  // Two codes have a message. The other codes and 0 show nothing, yet the step still waits for
  // confirm.
  const Case cases[] = {
      {0x80110321, {5527}}, {0x80110326, {5542}}, {0x80110327, {}}, {0x80110320, {}}, {0x8011032B, {}}, {0, {}},
  };
  for (const Case& c : cases) {
    result = static_cast<s32>(c.result);
    shown.clear();
    Step_GotoWithParam(g(), mc(), SAVE_STEP(SaveStep_ShowError), after);
    confirm = false;
    frame();
    EXPECT_EQ(shown, c.shown) << std::hex << c.result;
    EXPECT_EQ(mc()->step, SAVE_STEP(SaveStep_ShowError));
    confirm = true;
    frame();
    EXPECT_EQ(mc()->step, after);
  }
}

TEST_F(SharedSteps, TheEndFinishesOnItsUpdateOnly) {
  Step_Goto(g(), mc(), SAVE_STEP(SaveStep_End));
  // Pass 1 is the draw pass, which must leave the machine running: the counter stays 0 and only
  // the update below finishes it.
  SaveStep_End(g(), mc(), 1);
  EXPECT_EQ(mc()->counter, 0);
  EXPECT_EQ(Step_Update(g(), mc()), 1);
  EXPECT_EQ(mc()->step, 0u);
}

TEST_F(SharedSteps, QuitPromptsConfirmEndsBackReturnsAndBackWinsBoth) {
  for (const u32 step : {SAVE_STEP(SaveStep_ConfirmQuitSave), SAVE_STEP(SaveStep_ConfirmQuitLoad)}) {
    const s32 message = step == SAVE_STEP(SaveStep_ConfirmQuitSave) ? 5522 : 5537;
    struct Case {
      bool confirm, back;
      u32 step;
    };
    const Case cases[] = {
        {false, false, step}, {true, false, SAVE_STEP(SaveStep_End)}, {false, true, after}, {true, true, after}};
    for (const Case& c : cases) {
      shown.clear();
      Step_GotoWithParam(g(), mc(), step, after);
      confirm = c.confirm, back = c.back;
      frame();
      EXPECT_EQ(mc()->step, c.step) << c.confirm << c.back;
      // The message is compared only in the case with no button, where the prompt stays up.
      if (c.step == step) { EXPECT_EQ(shown, std::vector<s32>{message}); }
    }
  }
}

TEST_F(SharedSteps, DeleteFromListAsksOnItsFirstFrameAndAgainOnMinus2) {
  auto& deletes = m.fake(SysDlg_SaveListAllDelete);
  Step_GotoWithParam(g(), mc(), SAVE_STEP(SaveStep_DeleteFromList), after);
  result = 0;  // a request that finishes at once is seen on the second frame
  frame();
  EXPECT_EQ(deletes.count(), 1u);
  EXPECT_EQ(result_reads, 0);
  result = -1;
  frame();
  EXPECT_EQ(mc()->step, SAVE_STEP(SaveStep_DeleteFromList));
  result = -2;
  frame();
  // A result of -2 puts the counter back to 0, so the next update counts 1 again and is treated as
  // the first frame, which makes the request anew.
  EXPECT_EQ(mc()->counter, 0);
  EXPECT_EQ(deletes.count(), 1u);
  frame();  // made afresh
  EXPECT_EQ(deletes.count(), 2u);
  result = 0;
  frame();
  EXPECT_EQ(mc()->step, after);
  EXPECT_EQ(mc()->param, 0u);
}

TEST_F(SharedSteps, QuerySizesReturnsWhateverTheRequestReports) {
  auto& word72 = m.fake(SaveReq_SetWord72);
  auto& sizes = m.fake(SysDlg_SaveSizes);
  Step_GotoWithParam(g(), mc(), SAVE_STEP(SaveStep_QuerySizes), after);
  frame();
  EXPECT_EQ(word72.count(), 1u);
  // Recorded arguments leave out the Game, so index 1 is the value after the request pointer.
  EXPECT_EQ(std::get<1>(word72[0]), 1);
  EXPECT_EQ(sizes.count(), 1u);
  frame();
  EXPECT_EQ(mc()->step, SAVE_STEP(SaveStep_QuerySizes));
  // Any result but -1 should end the wait; a failure code is used here to show that success is not
  // needed.
  result = static_cast<s32>(0x80110323);
  frame();
  EXPECT_EQ(mc()->step, after);
}

class ApplyLoaded : public SharedSteps {
 protected:
  void SetUp() override {
    SharedSteps::SetUp();
    const u32 image = kWork + kSaveImageOffset;
    // Written first, since the tick and names below overwrite parts of it. The pattern repeats
    // only every 256 bytes, so a slightly shifted copy shows.
    for (u32 i = 0; i < kSaveImageBytes; ++i) m.poke<u8>(image + i, static_cast<u8>(i * 7));
    m.poke<u64>(image + 12, 0x0123456789ABCDEFull);
    m.poke_str(image + 20, "LONGNAME");
    m.poke_str(image + 40, "SHORT");
    // A fill that tells whether the 96 bytes of set-up were replaced.
    for (u32 i = 0; i < 96; ++i) m.poke<u8>(g_Config.addr + 472 + i, 0xEE);
    m.fake(SaveReq_GetSaveName,
           [this](Game, SaveReqP) -> Ptr<char> { return Ptr<char>(str("SYSTEM01-LONGER-THAN-15").addr()); });
  }
  u8 config(u32 offset) const { return m.peek<u8>(g_Config.addr + offset); }
};

TEST_F(ApplyLoaded, TheImageBecomesTheProgressAndNamesTheProfile) {
  const u32 image = kWork + kSaveImageOffset;
  // Slot 1 selects the second 96-byte record, at 6344 + 96 = 6440 in the image.
  m.poke<s8>(image + 53, 1);
  Save_ApplyLoadedData(g(), 1);
  for (u32 i = 0; i < kSaveImageBytes; ++i) ASSERT_EQ(config(768 + i), m.peek<u8>(image + i)) << i;
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr), "SYSTEM01-LONGER");  // 15 characters and the end
  EXPECT_EQ(g_ProfileIdentity->tick, 0x0123456789ABCDEFull);
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr + 24), "LONGNAME");
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr + 44), "SHORT");
  for (u32 i = 0; i < 96; ++i) ASSERT_EQ(config(472 + i), m.peek<u8>(image + 6344 + 96 + i)) << i;
  EXPECT_EQ(volume_calls, 3);
}

TEST_F(ApplyLoaded, WithoutTheSlotOrWithASlotOutsideTheRecordsTheSetUpStays) {
  // The slot is a signed byte, so both ends are tried: 3 and -1 are refused, as is a good slot
  // when the first argument is 0.
  for (const auto& [with_slot, slot] : {std::pair{0u, s8{1}}, std::pair{1u, s8{3}}, std::pair{1u, s8{-1}}}) {
    m.poke<s8>(kWork + kSaveImageOffset + 53, slot);
    Save_ApplyLoadedData(g(), with_slot);
    for (u32 i = 0; i < 96; ++i) ASSERT_EQ(config(472 + i), 0xEE) << with_slot << " " << int{slot};
  }
  // Three calls of three each: the volumes are set even when the set-up is kept.
  EXPECT_EQ(volume_calls, 9);
}

TEST_F(SharedSteps, TheAccessIndicatorFadesByItsRatio) {
  auto& finds = m.fake(CDI_FindByName, [](Game, CdiRegistryP, Ptr<const char>) -> CdiEntryP { return {}; });
  u32 from = mark();
  Save_DrawAccessIcon(g(), 0.0f);
  Save_DrawAccessIcon(g(), -1.0f);
  EXPECT_TRUE(list_words(from).empty());
  EXPECT_TRUE(sprites.empty());

  // The alpha is cut, not rounded: 0.5 * 255 = 127.5 gives 127.
  for (const auto& [ratio, alpha] : {std::pair{0.5f, 127u}, std::pair{1.0f, 255u}}) {
    from = mark();
    sprites.clear();
    Save_DrawAccessIcon(g(), ratio);
    const std::vector<u32> w = list_words(from);
    u32 rgb = 0, a = 0;
    bool vtype = false;
    for (const u32 word : w) {
      vtype |= word == kSaveVertexType;
      // The top byte of a list word is its command and the rest its operand; the last match wins.
      if (word >> 24 == 0x55) rgb = word & 0xFFFFFF;
      if (word >> 24 == 0x58) a = word & 0xFF;
    }
    EXPECT_TRUE(vtype);
    EXPECT_EQ(rgb, 0x7f7f7fu);
    EXPECT_EQ(a, alpha) << ratio;
    EXPECT_EQ(sprites, std::vector<s32>{5});
  }
  // One lookup for each positive ratio, so ratios of 0 and below return before the lookup.
  EXPECT_EQ(finds.count(), 2u);
  EXPECT_EQ(std::string(std::get<1>(finds[0]).host()), "save_access_tx");
}

}  // namespace
