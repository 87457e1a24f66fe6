// The system-data flow over the runtime's own save-data utility on a temporary memory stick:
// one save read after its prompt, a failing list, two saves through the list dialog, a bad
// image, no save with too little space, and confirm and back pressed together.
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/engine/resources/res_registry.h"
#include "game/menu/window/window.h"
#include "runtime/core/hle_log.h"
#include "runtime/media/utility_dialogs.h"
#include "tests/game/save/save_fixture.h"

namespace {

constexpr u32 kWriteWork = 0x09700000;  // the work buffer of the saves the tests write first
constexpr u32 kWriteImage = 0x09710000;
constexpr u32 kLevelTop = 0x09800000;  // the flow's work buffer is 0x40000 above
constexpr u32 kObject = 0x09120000;
const std::string k_gameName = "KSTN01234";

struct Answer {
  s32 message;
  bool confirm, back;
};

class SystemData : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    env = std::make_unique<ScopedEnv>("KESTRIN_MEMSTICK", (dir / "ms").c_str());
    hle_set_trace(0);
    utility_reset();
    m.poke_str(k_SaveDefaultName.addr(), "DAT");
    m.poke_str(k_SaveSizesFileName.addr(), "SZ");
    m.poke_bytes(k_SaveGameName.addr, k_gameName.data(), 9);
    m.poke_bytes(k_SaveParamTitle.addr, "VELMORA SAVE", 12);
    for (u32 i = 0; i < 16; ++i) m.poke<u8>(k_SaveDataKey.addr + i, static_cast<u8>(0x30 + 7 * i));
    m.fake(os::sceUtilityGetSystemParamInt, [](Game, u32 id, Ptr<s32> v) -> s32 {
      if (id == 8) *v = 1;
      return 0;
    });
    m.real(os::sceUtilitySavedataInitStart);
    m.real(os::sceUtilitySavedataGetStatus);
    m.real(os::sceUtilitySavedataShutdownStart);
    m.real(os::sceRtcGetWin32FileTime);
    const HleHandler update = m.real_handler(os::sceUtilitySavedataUpdate);
    m.fake(os::sceUtilitySavedataUpdate, [this, update](Game game, s32) -> s32 {
      update(game.ctx, m.ram);
      // The list request fails as a missing memory stick makes it fail.
      if (list_fails > 0 && g_SaveReq->param.mode == kSaveModeList) {
        --list_fails;
        g_SaveReq->param.base.result = static_cast<s32>(0x80110321);
      }
      return static_cast<s32>(game.ctx->r[R_V0]);
    });
    m.fake(os::sceKernelPowerLock);
    m.fake(os::sceKernelPowerUnlock);
    m.fake(CDI_HeapOp, [](Game, CdiRegistryP, s32, u32) -> u32 { return kLevelTop; });
    for (u32 i = 0; i < kSaveImageBytes; i += 4) m.poke<u32>(g_Config.addr + 768 + i, 0x5A5A5A5A);
  }
  void TearDown() override {
    utility_reset();
    hle_trace_reset();
  }

  // An image with its identity, the marker given, stamped.
  void make_image(u8 marker, const std::string& short_name, u64 tick) {
    for (u32 i = 0; i < kSaveImageBytes; ++i) m.poke<u8>(kWriteImage + i, static_cast<u8>(i * 13 + tick));
    const SaveImageP img(kWriteImage);
    img->creation_tick = tick;
    m.poke_str(kWriteImage + 20, "LONG " + short_name);
    for (u32 i = 0; i < 12; ++i) m.poke<u8>(kWriteImage + 40 + i, i < short_name.size() ? short_name[i] : 0);
    img->current_slot = 0;
    img->format_marker = marker;
    save_hdr<SaveHdrOp::TotalSize, kSaveHdrSystem>(g(), kWriteImage);
  }
  // Writes the image as a save of that name through the game's own request.
  void write_save(const std::string& name) {
    SaveReq_SetWorkBuffer(g(), g_SaveReq.ptr(), kWriteWork);
    SaveReq_SetData(g(), g_SaveReq.ptr(), kSaveImageBytes, kWriteImage);
    ASSERT_EQ(SysDlg_SaveMakeDataSecure(g(), g_SaveReq.ptr(), 0, str(name), k_SaveDataFileName.ptr()), 0);
    for (s32 i = 0; i < 200 && SysDlg_SaveGetResult(g(), g_SaveReq.ptr()) == -1; ++i)
      VLM_Savedata_PollAndFrameCountdown(g(), g_SaveReq.ptr());
    ASSERT_EQ(SysDlg_SaveGetResult(g(), g_SaveReq.ptr()), 0);
  }

  // Runs the flow from its creation until it requests the next screen; the messages shown, a
  // run of one message counted once. Each answer is given on the first update after its
  // message was drawn.
  std::vector<s32> run(std::deque<Answer> answers, s32 limit = 3000) {
    std::vector<s32> seen;
    const ObjectP o(kObject);
    Save_SystemFlowRun(g(), o, MSG_CREATE, 0);
    s32 last = 0;
    for (s32 frame = 0; frame < limit && nav_requests.empty(); ++frame) {
      VLM_Savedata_PollAndFrameCountdown(g(), g_SaveReq.ptr());
      confirm = back = false;
      if (!answers.empty() && answers.front().message == last) {
        confirm = answers.front().confirm, back = answers.front().back;
        answers.pop_front();
      }
      Save_SystemFlowRun(g(), o, MSG_UPDATE, 0);
      shown.clear();
      Save_SystemFlowRun(g(), o, MSG_DRAW25, 0);
      last = shown.empty() ? 0 : shown.back();
      if (last != 0 && (seen.empty() || seen.back() != last)) seen.push_back(last);
    }
    EXPECT_EQ(nav_requests, std::vector<s8>{5});
    EXPECT_TRUE(answers.empty()) << "unused answer for " << answers.front().message;
    return seen;
  }
  bool progress_untouched() const {
    for (u32 i = 0; i < kSaveImageBytes; i += 4)
      if (m.peek<u32>(g_Config.addr + 768 + i) != 0x5A5A5A5A) return false;
    return true;
  }
  bool progress_is_image() const {
    for (u32 i = 0; i < kSaveImageBytes; ++i)
      if (m.peek<u8>(g_Config.addr + 768 + i) != m.peek<u8>(kWriteImage + i)) return false;
    return true;
  }

  TempDir dir;
  std::unique_ptr<ScopedEnv> env;
  s32 list_fails = 0;
};

TEST_F(SystemData, OneValidSaveIsReadAfterItsPrompt) {
  make_image(6, "ACE", 0x0000000100000002ull);
  write_save("SYSTEM00");
  EXPECT_EQ(run({{5558, true, false}, {5539, true, false}}), (std::vector<s32>{5517, 5558, 5538, 5539}));
  EXPECT_TRUE(progress_is_image());
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr), "SYSTEM00");
  EXPECT_EQ(g_ProfileIdentity->tick, 0x0000000100000002ull);
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr + 44), "ACE");
  EXPECT_EQ(volume_calls, 3);
  EXPECT_EQ(mes_state, (std::vector<s32>{0, 1}));
}

TEST_F(SystemData, AFailingListOffersToGoOnAndBackRetries) {
  list_fails = 1;
  make_image(6, "ACE", 9);
  write_save("SYSTEM00");
  // 5564, then 5567: back starts over and finds the save; back on 5558 ends without it.
  EXPECT_EQ(run({{5564, true, false}, {5567, false, true}, {5558, false, true}}),
            (std::vector<s32>{5517, 5564, 5567, 5517, 5558}));
  EXPECT_TRUE(progress_untouched());
  EXPECT_EQ(g_ProfileIdentity->tick, 0u);
}

TEST_F(SystemData, TwoSavesGoThroughTheListDialog) {
  make_image(6, "TWO", 5);
  write_save("SYSTEM01");
  make_image(6, "ONE", 4);
  write_save("SYSTEM00");
  EXPECT_EQ(run({{5558, true, false}}), (std::vector<s32>{5517, 5558}));
  EXPECT_TRUE(progress_is_image());  // the list dialog's first existing name
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr + 44), "ONE");
}

TEST_F(SystemData, ABadMarkerIsNeverApplied) {
  make_image(5, "ACE", 9);
  write_save("SYSTEM00");
  EXPECT_EQ(run({{5558, true, false}, {5542, true, false}, {5544, true, false}, {5537, true, false}}),
            (std::vector<s32>{5517, 5558, 5538, 5542, 5544, 5537}));
  EXPECT_TRUE(progress_untouched());
  EXPECT_EQ(volume_calls, 0);
}

TEST_F(SystemData, NoSaveChecksTheSpace) {
  for (const auto& [needed, message] : {std::pair{200, 5559}, std::pair{201, 5563}}) {
    nav_requests.clear();
    m.fake(SaveReq_GetWord1780, [needed](Game, SaveReqP) -> s32 { return needed; });
    m.fake(SaveReq_GetWord1764, [](Game, SaveReqP) -> s32 { return 100; });
    EXPECT_EQ(run({{message, true, false}, {5567, true, false}}), (std::vector<s32>{5517, message, 5567}));
  }
  // Enough room: the flow ends at once.
  nav_requests.clear();
  m.fake(SaveReq_GetWord1780, [](Game, SaveReqP) -> s32 { return 100; });
  EXPECT_EQ(run({}), std::vector<s32>{5517});
  EXPECT_TRUE(progress_untouched());
}

TEST_F(SystemData, ConfirmAndBackTogetherOnTheFoundSaveEndWithoutLoading) {
  make_image(6, "ACE", 9);
  write_save("SYSTEM00");
  EXPECT_EQ(run({{5558, true, true}}), (std::vector<s32>{5517, 5558}));
  EXPECT_TRUE(progress_untouched());
}

TEST_F(SystemData, ARelistThatFindsNoEntryReadsNothing) {
  make_image(6, "ACE", 9);
  write_save("SYSTEM00");
  m.fake(SysDlg_SaveGetFileTime, [](Game, SaveReqP) -> s32 { return -1; });
  auto& reads = m.fake(SysDlg_SaveReadDataSecure);
  EXPECT_EQ(run({{5558, true, false}, {5537, true, false}}), (std::vector<s32>{5517, 5558, 5538, 5537}));
  EXPECT_EQ(reads.count(), 0u);
  EXPECT_TRUE(progress_untouched());
}

TEST_F(SystemData, TheEndRepeatsTheScreenRequest) {
  m.fake(SaveReq_GetWord1780, [](Game, SaveReqP) -> s32 { return 1; });
  m.fake(SaveReq_GetWord1764, [](Game, SaveReqP) -> s32 { return 100; });
  run({});
  for (s32 i = 0; i < 2; ++i) Save_SystemFlowRun(g(), ObjectP(kObject), MSG_UPDATE, 0);
  EXPECT_EQ(nav_requests, (std::vector<s8>{5, 5, 5}));
}

}  // namespace
