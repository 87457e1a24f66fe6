// The save delete screen: its request made afresh while it answers -2, the end on any other
// answer, and screen 7 asked for on every update after.
#include <vector>

#include "game/engine/resources/res_registry.h"
#include "game/menu/window/window.h"
#include "game/save/save_delete.h"
#include "tests/game/save/save_fixture.h"

namespace {

constexpr u32 kObject = 0x09120000;

class SaveDelete : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    m.fake(CDI_HeapOp, [](Game, CdiRegistryP, s32, u32) -> u32 { return 0x09800000; });
    m.fake(SysDlg_SaveListAllDelete);
    m.fake(SysDlg_SaveGetResult, [this](Game, SaveReqP) -> s32 { return answers.empty() ? -1 : answers[0]; });
  }
  // One frame: the update, then the draw; the answer given to this frame's polls is dropped.
  void frame() {
    Save_DeleteFlowRun(g(), ObjectP(kObject), MSG_UPDATE, 0);
    Save_DeleteFlowRun(g(), ObjectP(kObject), MSG_DRAW25, 0);
    if (!answers.empty()) answers.erase(answers.begin());
  }
  std::vector<s32> answers;
};

TEST_F(SaveDelete, MinusTwoAsksAfreshAndAnyOtherAnswerEnds) {
  for (const s32 last : {0, static_cast<s32>(0x80110321), 1}) {
    SCOPED_TRACE(last);
    nav_requests.clear();
    auto& requests = m.fake(SysDlg_SaveListAllDelete);
    Save_DeleteFlowRun(g(), ObjectP(kObject), MSG_CREATE, 0);
    // frame 1 asks; 2 waits; 3 answers -2; 4 asks again; 5 answers -2; 6 asks; 7 the end.
    answers = {-1, -1, -2, -1, -2, -1, last};
    std::vector<size_t> asked;
    for (s32 f = 0; f < 7; ++f) {
      frame();
      asked.push_back(requests.count());
    }
    EXPECT_EQ(asked, (std::vector<size_t>{1, 1, 1, 2, 2, 3, 3}));
    EXPECT_TRUE(nav_requests.empty());
    for (s32 f = 0; f < 3; ++f) frame();
    EXPECT_EQ(nav_requests, (std::vector<s8>{7, 7, 7}));
  }
}

TEST_F(SaveDelete, TheBannerIsDrawnEachFrame) {
  Save_DeleteFlowRun(g(), ObjectP(kObject), MSG_CREATE, 0);
  frame();
  frame();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "L716");
  EXPECT_TRUE(shown.empty());
}

}  // namespace
