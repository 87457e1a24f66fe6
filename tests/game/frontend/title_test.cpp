// The title screen: its pad scripts and where they lead, the fade's clamp, the lines' alpha
// after the attract movie, and the route step.
#include <algorithm>

#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/frontend/title_kit.h"
#include "game/frontend/title_screens.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

class TitleScreen : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    m.fake(Title_LoadSheet);
    alphas = &m.fake(Title_DrawFadedLines);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Gfx_BindTexture);
    m.fake(Sprite_DrawRect);
  }
  FrontRouteRecordP route(ObjectP o) { return object_work<FrontRouteRecord>(o); }
  FakeCalls<f32>* alphas = nullptr;
};

constexpr std::array<u8, 8> kToAttract = {6, 0, 0, 0, 5, 0, 0, 0};

TEST_F(TitleScreen, PadScriptsLeadToTheModeSelectOrTheAttractMovie) {
  struct Case {
    const char* name;
    std::map<s32, PadWords> pads;
    s32 updates;
    std::vector<SeenRequest> want;
    s32 first_request;  // the update that made the first request; 0 none
    size_t start_sounds;
  } const cases[] = {
      // During the fade-in: the fade-out starts from where it is and ends at once.
      {"start on update 1", {{1, {PAD_START, PAD_START, PAD_START}}}, 3, {{7, {}}, {7, {}}, {7, {}}}, 1, 1},
      // Shown at update 30; from 40 the fade runs down 30 ticks and drops below 0 on the 31st.
      {"start when shown", {{40, {0, 0, PAD_START}}}, 70, {{7, {}}}, 70, 1},
      // The pressed word alone is not read.
      {"pressed only", {{40, {PAD_START, PAD_START, 0}}}, 299, {}, 0, 0},
      // Too late for the fade-out: it stops at the time-out, and the attract movie follows.
      {"late start", {{290, {0, 0, PAD_START}}}, 340, {{21, kToAttract}}, 330, 1},
      {"no input", {}, 340, {{21, kToAttract}}, 330, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    requests.clear();
    sounds.clear();
    script = c.pads;
    updates = 0;
    const ObjectP o = spawn(kScreenTitle);
    s32 first = 0;
    for (s32 i = 1; i <= c.updates; ++i) {
      update();
      if (first == 0 && !requests.empty()) first = i;
    }
    EXPECT_EQ(requests, c.want);
    EXPECT_EQ(first, c.first_request);
    EXPECT_EQ(sounds, std::vector<u32>(c.start_sounds, kSfxTitleStart));
    Obj_Destroy(g(), mgr, o);
  }
}

TEST_F(TitleScreen, CreateStartsTheCountdownAndTheFadeStopsAtItsLength) {
  const ObjectP o = spawn(kScreenTitle);
  EXPECT_EQ(route(o)->timer, kTitleTimeout);
  EXPECT_EQ(overlay_modes, std::vector<s32>{5});
  *g_ft_delta_60HzTicks = 7.0f;
  update(4);
  EXPECT_EQ(route(o)->fadeState, kRouteFadeIn);
  EXPECT_FLOAT_EQ(route(o)->fade, 28.0f);
  update();
  EXPECT_EQ(route(o)->fadeState, kRouteShown);
  EXPECT_EQ(route(o)->fade, k_TitleShape->route_fade);  // clamped exactly
  update(295);
  EXPECT_EQ(route(o)->timer, 0);
  EXPECT_TRUE(requests.empty());
  update(30);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(overlay_modes, (std::vector<s32>{5, 3}));
}

TEST_F(TitleScreen, AfterTheAttractMovieTheLinesFollowTheTimer) {
  history({kScreenMovie});
  const ObjectP o = spawn(kScreenTitle);
  const TitleShape k = *k_TitleShape;
  *g_ft_delta_60HzTicks = 10.0f;  // the fade runs ahead; the lines do not follow it
  for (s32 n : {0, 12, 40}) {
    update(n);
    Title_ScreenHandler(g(), o, MSG_FRONT_DRAW, 0);
    const f32 x = std::min(std::max(k.attract_origin - static_cast<f32>(route(o)->timer), 0.0f), k.fade_divisor);
    EXPECT_FLOAT_EQ(std::get<0>(alphas->calls.back()), x / k.fade_divisor) << n;
    EXPECT_EQ(overlay_modes.back(), 2);
  }
  // From any other screen the lines follow the fade.
  history({kScreenNotice});
  Title_ScreenHandler(g(), o, MSG_FRONT_DRAW, 0);
  EXPECT_FLOAT_EQ(std::get<0>(alphas->calls.back()), route(o)->fade / k.fade_divisor);
}

TEST_F(TitleScreen, TheRouteStepRequestsOnlyBelowZeroAndAgainAfterwards) {
  const FrontRouteRecordP r(0x09650000);
  Front_InitRoute(g(), r, 0xFFFF);
  EXPECT_EQ(r->timer, 0xFFFF);  // zero-extended
  r->fadeState = kRouteFadeOut;
  r->fade = 1.0f;
  Front_RouteScreen(g(), r, 9);
  EXPECT_TRUE(requests.empty());  // at 0, not below
  Front_RouteScreen(g(), r, 9);
  Front_RouteScreen(g(), r, 9);
  EXPECT_EQ(requests, (std::vector<SeenRequest>{{9, {}}, {9, {}}}));
  EXPECT_EQ(r->fade, 0.0f);
  r->fadeState = 3;  // other states do nothing
  Front_RouteScreen(g(), r, 9);
  EXPECT_EQ(requests.size(), 2u);
}

}  // namespace
