// The replay overlay drawn through the software GE: its two panels and the selection cursor in
// their colours, the labels with the save labels only when saving is allowed, and the label of
// the selected camera cell.
#include <algorithm>
#include <vector>

#include "game/engine/resources/res_registry.h"
#include "game/flow/respack/respack.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/window/window_draw.h"
#include "game/mission/menu/control_map.h"
#include "game/replay/replay_playback.h"
#include "game/replay/replay_save.h"
#include "tests/game/effects/fx_fixture.h"

namespace {

constexpr u32 kOverlaySprites = 0x09600000;  // three sprite records, 0x100 apart
constexpr u32 kOverlayFrames = 0x09610000;

constexpr u16 overlay_rgb(u32 r, u32 g, u32 b) { return static_cast<u16>(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10); }

class ReplayOverlay : public EffectDraw {
 protected:
  void SetUp() override {
    EffectDraw::SetUp();
    m.fake(FrameMem_Alloc, [this](Game, s32 size, s32) {
      const u32 at = kOverlayFrames + used;
      used += (static_cast<u32>(size) + 15) & ~15u;
      return at;
    });
    m.fake(Res_GetByName, [](Game, Ptr<const char>) -> u32 { return 0x09620000; });
    m.fake(Res_GetById, [](Game, s32) -> u32 { return 70; });
    m.fake(ResTable_Init);
    m.fake(ResTable_Bind);
    m.fake(ResTable_Construct);
    m.fake(ResTable_GetResource, [](Game, ResPackViewP, s32) -> s16 { return 5; });
    m.fake(ResPack_FindEntry, [](Game, ResPackViewP, s32) { return 1; });
    m.fake(ResPack_GetRecord,
           [](Game, ResPackViewP, s32 entry, s32) { return kOverlaySprites + 0x100 * static_cast<u32>(entry); });
    labels = &m.fake(Text_DrawLocalized);
    // Panels at (10, 10)-(60, 30) and (10, 200)-(60, 220); the cursor 10 x 10 at (300, 100).
    const f32 rects[3][4] = {{10, 10, 60, 30}, {10, 200, 60, 220}, {300, 100, 310, 110}};
    for (u32 i = 0; i < 3; ++i) {
      const SpritePartP p(kOverlaySprites + 0x100 * i);
      p->corners[0] = SpriteCorner{rects[i][0], rects[i][1], 0, 0, 0, 0, 0, 0};
      p->corners[2] = SpriteCorner{rects[i][2], rects[i][3], 4, 4, 0, 0, 0, 0};
    }
    *g_ReplayPlaying = 1;
    g_ReplayPlay->overlay = 1;
    g_ReplayCam->column = 1, g_ReplayCam->row = 2;
  }
  void draw() {
    list_slots(0);  // a fresh list each time
    screen();
    Replay_DrawOverlay(g());
    run();
  }
  std::vector<s32> drawn_labels() const {
    std::vector<s32> out;
    for (const auto& c : labels->calls) out.push_back(std::get<1>(c));
    return out;
  }

  u32 used = 0;
  FakeCalls<u32, s32, u32>* labels = nullptr;
};

TEST_F(ReplayOverlay, PanelsCursorAndLabelsAreDrawn) {
  draw();
  const u16 panel = overlay_rgb(0x00, 0x60, 0x40), cursor = overlay_rgb(0x7f, 0x17, 0x17);
  EXPECT_EQ(px(30, 20), panel);
  EXPECT_EQ(px(30, 210), panel);
  EXPECT_EQ(px(315, 125), cursor);  // moved by (column x 10, row x 10)
  EXPECT_EQ(px(305, 105), 0);
  EXPECT_EQ(px(100, 100), 0);
  EXPECT_EQ(drawn_labels(), (std::vector<s32>{168, 169, 171, 182, 170, 181, 189}));
  // Material 3 in mode 6 and the sprite textures named by their records.
  EXPECT_NE(std::find(trace.begin(), trace.end(), "material 3 6"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "texture 5"), trace.end());
}

TEST_F(ReplayOverlay, NoSaveLabelsWithoutSavingAndNothingWhenHidden) {
  g_ReplayPlay->no_save = 1;
  draw();
  EXPECT_EQ(drawn_labels(), (std::vector<s32>{168, 169, 171, 182, 189}));
  labels->calls.clear();
  g_ReplayPlay->overlay = 0;
  draw();
  EXPECT_TRUE(labels->calls.empty());
  EXPECT_EQ(px(30, 20), 0);
  *g_ReplayPlaying = 0;
}

}  // namespace
