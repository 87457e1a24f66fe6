// The scene's two screen overlays drawn by the software GE over a white screen: the stream wait
// blacks the screen out, the ending fade darkens it by its alpha.
#include <numbers>

#include "game/flow/scene/scene.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "tests/game/gfx/gfx_fixture.h"

namespace {

constexpr u32 kOverlayVram = 0x04000000;
constexpr u32 kOverlaySlots = 0x09000000;

class SceneOverlay : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    m.plant(k_SpriteRectUvBound, 2147483648.0f);
    GeList_InitGlobals(g());
    u32 at = kOverlaySlots;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 0;
    g_Gfx->currentView = g_ViewState.addr;
    m.use_software_ge();
    // The material of the fade: alpha blending, source alpha over one minus it.
    materials = &m.fake(Gfx_ApplyMaterial, [](Game g, GfxStateP, s32, s32) {
      GeList_PutWord(g, ge_current_list(), 0x21000001);
      GeList_PutWord(g, ge_current_list(), 0xDF000032);
    });
    textures =
        &m.fake(Gfx_BindTexture, [](Game g, GfxStateP, s32, s32) { GeList_PutWord(g, ge_current_list(), 0x1E000000); });
  }
  // The overlays of the scene state given, drawn over a white screen: the pixel at (x, y).
  void draw() {
    for (u32 a = 0; a < 512 * 272 * 2; a += 2) m.poke<u16>(kOverlayVram + a, 0x7FFF);
    const GeListP list = ge_current_list();
    const u32 from = list->writePtr;
    GeList_DrawBuffer(g(), list, 1, 0, 512);
    Scene_DrawOverlay(g());
    GeList_EmitFinish(g(), list, 0);
    m.run_ge_list(from);
  }
  u16 px(s32 x, s32 y) const { return m.pixel16(kOverlayVram, x, y) & 0x7FFF; }
  FakeCalls<GfxStateP, s32, s32>* materials = nullptr;
  FakeCalls<GfxStateP, s32, s32>* textures = nullptr;
};

TEST_F(SceneOverlay, TheStreamWaitBlacksTheScreenOutAndTheEndingFadeDarkensIt) {
  *g_SceneActive = 1;
  *g_SceneHasStream = 1;
  draw();
  for (auto [x, y] : {std::pair{0, 0}, {479, 271}, {240, 136}}) EXPECT_EQ(px(x, y), 0) << x << "," << y;
  ASSERT_EQ(materials->count(), 1u);
  EXPECT_EQ((*materials)[0], std::make_tuple(g_Gfx.ptr(), 2, 6));
  EXPECT_EQ(std::get<1>((*textures)[0]), 512);

  // Skipped, half way through the fade: each channel about half of white.
  *g_SceneActive = 2;
  *g_SceneEnding = 1;
  *g_SceneFadeAlpha = 0.5f;
  draw();
  for (auto [x, y] : {std::pair{0, 0}, {479, 271}, {240, 136}}) {
    const u16 p = px(x, y);
    for (u32 shift : {0u, 5u, 10u}) {
      const u32 channel = (p >> shift) & 31;
      EXPECT_TRUE(channel >= 14 && channel <= 16) << x << "," << y << ": " << channel;
    }
  }
  EXPECT_EQ(px(480, 100), 0x7FFF);  // outside the screen's rectangle

  // Nothing to draw: no stream wait, no fade yet.
  *g_SceneFadeAlpha = 0.0f;
  draw();
  EXPECT_EQ(px(240, 136), 0x7FFF);
}

}  // namespace
