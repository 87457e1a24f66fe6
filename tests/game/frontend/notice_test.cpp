// The notice pages: their order by language and by the screen left, the phases' lengths, START
// cutting a hold short only where a page allows it, and the one request for the title.
#include "game/engine/config/config.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/respack/respack.h"
#include "game/frontend/title_screens.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

class NoticeScreen : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    m.fake(ResTable_Bind);
    m.fake(Res_GetById);
    m.fake(Res_GetByName, [](Game, Ptr<const char> name) -> u32 { return 500 + static_cast<u32>(name.host()[7]); });
    for (s32 p = 0; p < kNoticePages; ++p) *k_NoticePages[p] = NoticePage{1, 0, 5};
  }
  NoticeWorkP work(ObjectP o) { return object_work<NoticeWork>(o); }
  // Runs until the request (at most n updates): the pages in the order shown, each with its first phase.
  std::vector<std::pair<s32, s32>> pages_shown(ObjectP o, s32 n = 1000) {
    std::vector<std::pair<s32, s32>> seen{{work(o)->page, work(o)->phase}};
    for (s32 i = 0; i < n && requests.empty(); ++i) {
      update();
      if (work(o)->page != seen.back().first) seen.emplace_back(work(o)->page, work(o)->phase);
    }
    return seen;
  }
};

TEST_F(NoticeScreen, PagesByLanguageAndByTheScreenLeft) {
  struct Case {
    s8 language;
    s8 left;
    std::vector<std::pair<s32, s32>> want;
  } const cases[] = {
      {0, 4, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 1}}},
      {1, 4, {{0, 0}, {2, 0}, {3, 1}, {4, 1}}},
      {0, kScreenMovie, {{3, 0}, {4, 1}}},
  };
  for (const Case& c : cases) {
    g_Config->language = static_cast<u8>(c.language);
    history({c.left});
    requests.clear();
    overlay_modes.clear();
    const ObjectP o = spawn(kScreenNotice);
    EXPECT_EQ(overlay_modes, std::vector<s32>{3});
    EXPECT_EQ(work(o)->textures[2], 500 + 'G');  // "NOTE_LOGO_T"
    EXPECT_EQ(pages_shown(o), c.want) << int{c.language} << " " << int{c.left};
    EXPECT_EQ(requests, (std::vector<SeenRequest>{{kScreenTitle, {}}}));
    update(50);  // page 4: no further request
    EXPECT_EQ(requests.size(), 1u);
    Obj_Destroy(g(), mgr, o);
  }
}

TEST_F(NoticeScreen, PhaseLengthsAndStartInTheHoldOfAPageThatAllowsIt) {
  *k_NoticePages[0] = NoticePage{1, 0, 100};
  *k_NoticePages[2] = NoticePage{0, 0, 100};
  *k_NoticePages[3] = NoticePage{1, 0, 0};
  g_Config->language = 1;
  const ObjectP o = spawn(kScreenNotice);
  const NoticeWorkP w = work(o);
  const auto start_at = [&](s32 k) { script[updates + k] = PadWords{PAD_START, 0, PAD_START}; };
  update(29);
  EXPECT_EQ(w->phase, 0);
  start_at(1);  // the lead-in is not cut
  update();
  EXPECT_EQ(w->phase, 1);
  start_at(5);
  update(30);
  EXPECT_EQ(w->phase, 2);  // nor the fade-in
  start_at(3);
  update(3);
  EXPECT_EQ(w->phase, 3);  // the hold ends on the third update
  update(30 + 10);
  EXPECT_EQ(w->page, 2);  // language 1: no panel
  update(30 + 30);
  EXPECT_EQ(w->phase, 2);
  start_at(1);
  update(99);
  EXPECT_EQ(w->phase, 2);  // a page without byte 0 holds its length
  update();
  EXPECT_EQ(w->phase, 3);
  update(30 + 10 + 30);
  EXPECT_EQ(w->page, 3);
  EXPECT_EQ(w->phase, 2);
  update();  // a hold of 0 ends after one update
  EXPECT_EQ(w->phase, 3);
}

}  // namespace
