// The system-data flow over the runtime's own save-data utility on a temporary memory stick:
// one save read after its prompt, a failing list, two saves through the list dialog, a bad
// image, no save with too little space, and confirm and back pressed together.
#include <deque>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "tests/game/save/save_fixture.h"

namespace {

constexpr u32 kSystemDataObject = 0x09120000;

class SystemData : public MemstickSaveTest {
 protected:
  void SetUp() override {
    MemstickSaveTest::SetUp();
    // The list request fails as a missing memory stick makes it fail.
    after_update = [this] {
      if (list_fails > 0 && g_SaveReq->param.mode == kSaveModeList) {
        --list_fails;
        g_SaveReq->param.base.result = static_cast<s32>(0x80110321);
      }
    };
    for (u32 i = 0; i < kSaveImageBytes; i += 4) m.poke<u32>(g_Config.addr + 768 + i, 0x5A5A5A5A);
  }

  // A save image with the names "LONG <short_name>" and `short_name`, the marker given, stamped.
  void make_named_image(u8 marker, const std::string& short_name, u64 tick) {
    make_image(0, tick, static_cast<u8>(tick));
    m.poke_str(kWriteImage + 20, "LONG " + short_name);
    for (u32 i = 0; i < 12; ++i) m.poke<u8>(kWriteImage + 40 + i, i < short_name.size() ? short_name[i] : 0);
    SaveImageP(kWriteImage)->format_marker = marker;
    save_hdr<SaveHdrOp::TotalSize, kSaveHdrSystem>(g(), kWriteImage);
  }

  // Runs the flow from its creation until it requests the next screen.
  std::vector<s32> run_flow(std::deque<Answer> answers) {
    const ObjectP o(kSystemDataObject);
    Save_SystemFlowRun(g(), o, MSG_CREATE, 0);
    const std::vector<s32> seen = run([&](u8 msg) { Save_SystemFlowRun(g(), o, msg, 0); }, std::move(answers),
                                      [this] { return !nav_requests.empty(); });
    EXPECT_EQ(nav_requests, std::vector<s8>{5});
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

  s32 list_fails = 0;
};

TEST_F(SystemData, OneValidSaveIsReadAfterItsPrompt) {
  make_named_image(6, "ACE", 0x0000000100000002ull);
  write_save("SYSTEM00");
  EXPECT_EQ(run_flow({{5558, true, false}, {5539, true, false}}), (std::vector<s32>{5517, 5558, 5538, 5539}));
  EXPECT_TRUE(progress_is_image());
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr), "SYSTEM00");
  EXPECT_EQ(g_ProfileIdentity->tick, 0x0000000100000002ull);
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr + 44), "ACE");
  EXPECT_EQ(volume_calls, 3);
  EXPECT_EQ(mes_state, (std::vector<s32>{0, 1}));
}

TEST_F(SystemData, AFailingListOffersToGoOnAndBackRetries) {
  list_fails = 1;
  make_named_image(6, "ACE", 9);
  write_save("SYSTEM00");
  // 5564, then 5567: back starts over and finds the save; back on 5558 ends without it.
  EXPECT_EQ(run_flow({{5564, true, false}, {5567, false, true}, {5558, false, true}}),
            (std::vector<s32>{5517, 5564, 5567, 5517, 5558}));
  EXPECT_TRUE(progress_untouched());
  EXPECT_EQ(g_ProfileIdentity->tick, 0u);
}

TEST_F(SystemData, TwoSavesGoThroughTheListDialog) {
  make_named_image(6, "TWO", 5);
  write_save("SYSTEM01");
  make_named_image(6, "ONE", 4);
  write_save("SYSTEM00");
  EXPECT_EQ(run_flow({{5558, true, false}}), (std::vector<s32>{5517, 5558}));
  EXPECT_TRUE(progress_is_image());  // the list dialog's first existing name
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr + 44), "ONE");
}

TEST_F(SystemData, ABadMarkerIsNeverApplied) {
  make_named_image(5, "ACE", 9);
  write_save("SYSTEM00");
  EXPECT_EQ(run_flow({{5558, true, false}, {5542, true, false}, {5544, true, false}, {5537, true, false}}),
            (std::vector<s32>{5517, 5558, 5538, 5542, 5544, 5537}));
  EXPECT_TRUE(progress_untouched());
  EXPECT_EQ(volume_calls, 0);
}

TEST_F(SystemData, NoSaveChecksTheSpace) {
  for (const auto& [needed, message] : {std::pair{200, 5559}, std::pair{201, 5563}}) {
    nav_requests.clear();
    m.fake(SaveReq_GetWord1780, [room = needed](Game, SaveReqP) -> s32 { return room; });
    m.fake(SaveReq_GetWord1764, [](Game, SaveReqP) -> s32 { return 100; });
    EXPECT_EQ(run_flow({{message, true, false}, {5567, true, false}}), (std::vector<s32>{5517, message, 5567}));
  }
  // Enough room: the flow ends at once.
  nav_requests.clear();
  m.fake(SaveReq_GetWord1780, [](Game, SaveReqP) -> s32 { return 100; });
  EXPECT_EQ(run_flow({}), std::vector<s32>{5517});
  EXPECT_TRUE(progress_untouched());
}

TEST_F(SystemData, ConfirmAndBackTogetherOnTheFoundSaveEndWithoutLoading) {
  make_named_image(6, "ACE", 9);
  write_save("SYSTEM00");
  EXPECT_EQ(run_flow({{5558, true, true}}), (std::vector<s32>{5517, 5558}));
  EXPECT_TRUE(progress_untouched());
}

TEST_F(SystemData, ARelistThatFindsNoEntryReadsNothing) {
  make_named_image(6, "ACE", 9);
  write_save("SYSTEM00");
  m.fake(SysDlg_SaveGetFileTime, [](Game, SaveReqP) -> s32 { return -1; });
  auto& reads = m.fake(SysDlg_SaveReadDataSecure);
  EXPECT_EQ(run_flow({{5558, true, false}, {5537, true, false}}), (std::vector<s32>{5517, 5558, 5538, 5537}));
  EXPECT_EQ(reads.count(), 0u);
  EXPECT_TRUE(progress_untouched());
}

TEST_F(SystemData, TheEndRepeatsTheScreenRequest) {
  m.fake(SaveReq_GetWord1780, [](Game, SaveReqP) -> s32 { return 1; });
  m.fake(SaveReq_GetWord1764, [](Game, SaveReqP) -> s32 { return 100; });
  run_flow({});
  for (s32 i = 0; i < 2; ++i) Save_SystemFlowRun(g(), ObjectP(kSystemDataObject), MSG_UPDATE, 0);
  EXPECT_EQ(nav_requests, (std::vector<s8>{5, 5, 5}));
}

}  // namespace
