// The title road's drawing kit: the mode list's confirmation animation, the sheet and its
// timers, and, through the software GE, the gradient quads of a planted sheet and the title's
// fade to black.
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/respack/respack.h"
#include "game/frontend/title_kit.h"
#include "game/frontend/title_screens.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "tests/game/frontend/front_ge_fixture.h"

namespace {

constexpr u32 kKitSheetRecord = 0x09680000;

class TitleKit : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    items = &m.fake(Title_DrawMenuItem);
    m.fake(Gfx_BindTexture);
    m.fake(Res_GetById);
  }
  FakeCalls<s32, u32, u32, u32, u32, f32>* items = nullptr;
};

TEST_F(TitleKit, TheConfirmedItemFadesOutOverWholeTicks) {
  const ModeListAnimP a = g_ModeListAnim.ptr();
  for (f32 delta : {2.0f, 1.5f}) {
    SCOPED_TRACE(delta);
    *g_ft_delta_60HzTicks = delta;
    items->calls.clear();
    EXPECT_EQ(Title_DrawModeList(g(), 2, 1.0f, 180.0f), 0);
    EXPECT_EQ(a->state, kModeListIdle);
    // The seven items, 21 left out; the current one plain.
    std::vector<s32> ids;
    for (const auto& c : items->calls) ids.push_back(std::get<0>(c));
    EXPECT_EQ(ids, (std::vector<s32>{18, 19, 20, 22, 23, 24, 25}));
    EXPECT_EQ(std::get<1>(items->calls[2]), 0xFF120800u);
    EXPECT_EQ(std::get<5>(items->calls[2]), 0.0f);
    // The trigger flashes until the flash length, then the fade counts whole ticks to 60.
    const s32 flash_calls = static_cast<s32>(std::ceil(k_TitleKitShape->flash_ticks / delta));
    s32 calls = 0, result = 0;
    EXPECT_EQ(Title_DrawModeList(g(), 2, 1.0f, 0.0f), 0);
    for (calls = 1; calls < flash_calls; ++calls) EXPECT_EQ(Title_DrawModeList(g(), 2, 1.0f, 180.0f), 0);
    EXPECT_EQ(a->state, kModeListFading);
    s32 fade_calls = 1;  // the call that entered the fade counted
    const size_t drawn = items->count();
    while ((result = Title_DrawModeList(g(), 2, 1.0f, 180.0f)) == 0 && fade_calls < 200) ++fade_calls;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(fade_calls + 1, delta == 2.0f ? 30 : 60);
    EXPECT_EQ(items->count(), drawn + 7u * static_cast<size_t>(fade_calls - 1));  // the last call draws nothing
    EXPECT_EQ(a->state, kModeListIdle);
    EXPECT_EQ(a->frames, 0);
  }
  // A second trigger restarts the flash with both timers at 0.
  Title_DrawModeList(g(), 0, 1.0f, 0.0f);
  Title_DrawModeList(g(), 0, 1.0f, 0.0f);
  EXPECT_EQ(a->state, kModeListFlashing);
  EXPECT_FLOAT_EQ(a->flashTimer, *g_ft_delta_60HzTicks);
}

TEST_F(TitleKit, TheSheetTextureFallsBackToUntextured) {
  for (u32 texture : {0x10000u, 0x20007u}) {
    m.fake(Res_GetByName, [texture](Game, Ptr<const char>) { return texture; });
    m.fake(ResTable_Bind);
    *g_TitleSweepTimer = 5.0f;
    Title_LoadSheet(g());
    EXPECT_EQ(*g_TitleSheetTexture, texture == 0x10000u ? kTextureOff : 7);
    EXPECT_EQ(*g_TitleSweepTimer, 0.0f);
  }
}

// The software GE behind the kit's lists.
class TitleKitGe : public FrontGeTest {};

TEST_F(TitleKitGe, GradientQuadsOfOneColourFillBothHalves) {
  // A picture from (100, 50) to (300, 150): corners 0 and 1 on top, 3 and 2 below.
  const f32 corners[4][2] = {{100, 50}, {300, 50}, {300, 150}, {100, 150}};
  for (u32 i = 0; i < 4; ++i) {
    m.poke<f32>(kKitSheetRecord + 16 * i, corners[i][0]);
    m.poke<f32>(kKitSheetRecord + 16 * i + 4, corners[i][1]);
  }
  m.fake(ResPack_GetRecord, [](Game, ResPackViewP, s32, s32) { return kKitSheetRecord; });
  for (f32 phase : {0.0f, 0.3f, 0.9f}) {
    draw([&] {
      GeList_PutWord(g(), ge_current_list(), 0x1280011E);
      Gfx_ApplyMaterial(g(), g_Gfx.ptr(), 2, 6);
      Gfx_BindTexture(g(), g_Gfx.ptr(), kTextureOff, 0);
      Title_DrawGradientQuads(g(), g_TitleSheet.ptr(), 4, 0, 0xFF0000FF, 0xFF0000FF, phase);
    });
    for (auto [x, y] : {std::pair{110, 60}, {190, 140}, {210, 60}, {290, 140}}) {
      EXPECT_EQ(px(x, y), 0x001F) << phase << " " << x << "," << y;  // red, in the 5551 frame buffer
    }
    EXPECT_EQ(px(90, 100), 0x7FFF);
    EXPECT_EQ(px(310, 100), 0x7FFF);
  }
  // The midpoints split the edges; z is not written.
  const Ptr<TitleQuadVertex> v(kVertices);
  EXPECT_EQ(v[1].x, 200);
  EXPECT_EQ(v[2].y, 150);
  EXPECT_EQ(v[5].x, 300);
  EXPECT_EQ(v[4].x, v[1].x);
}

TEST_F(TitleKitGe, TheTitleFadesToBlackAfterItsTimeOut) {
  m.fake(Title_DrawFadedLines);
  m.fake(Gfx_BeginObject, [](Game, GfxStateP, f32 z) { return z; });
  m.fake(Gfx_EndObject);
  const FrontRouteRecordP r(0x096A0000 + 224);
  struct Case {
    s32 timer;
    u32 channel_lo, channel_hi;
  } const cases[] = {{1, 31, 31}, {-15, 14, 16}, {-30, 0, 0}};
  for (const Case& c : cases) {
    r->timer = c.timer;
    draw([&] { Title_ScreenHandler(g(), ObjectP(0x096A0000), MSG_FRONT_DRAW, 0); });
    for (u32 shift : {0u, 5u, 10u}) {
      const u32 channel = (px(240, 136) >> shift) & 31;
      EXPECT_TRUE(channel >= c.channel_lo && channel <= c.channel_hi) << c.timer << ": " << channel;
    }
  }
}

}  // namespace
