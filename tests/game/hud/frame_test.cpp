// The HUD's frame and flight indicators, drawn through the software GE.
#include "runtime/core/game_notes.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

class HudFrame : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    layout.sprite(12, {20, 20, 40, 30}, {0, 0, 20, 10});
    layout.sprite(12, {60, 20, 80, 30}, {0, 0, 20, 10});
    for (s32 i = 0; i < 6; ++i) {
      const f32 x = 100.0f + 30.0f * static_cast<f32>(i);
      layout.sprite(16, {x, 200, x + 10, 210}, {0, 0, 10, 10});
    }
    layout.sprite(19, {300, 100, 310, 160}, {0, 0, 10, 60});
    bind_layout();
    work()->offset_x = 5;
    work()->offset_y = 3;
    work()->colour = kHudColourNormal;
    // A projection whose w is the view depth.
    g_ViewProjMatrix->m[2][3] = 1.0f;
    g_ViewProjMatrix->m[3][3] = 0.0f;
    flight().velocity = Vec4{0.1f, 0.2f, 1.0f, 0.0f};
    flight().airspeed = 3.0f;
    flight().throttle_input = 0.0f;  // at rest
    flight().afterburner_blend = 0.6f;
    m.poke<u8>(hud_mem::kRow + 291, 1);
  }
  void draw_all() {
    Hud_DrawInstrumentFrame(g(), work());
    Hud_DrawPanelFrame(g(), work());
    Hud_DrawThrottleBar(g(), work());
    Hud_DrawFlightPathMarker(g(), work());
    Hud_DrawAfterburnerLamp(g(), work());
  }
};

TEST_F(HudFrame, FramesBarMarkerAndLampOnTheScreen) {
  screen();
  vtype();
  Gfx_BindTexture(g(), g_Gfx.ptr(), 1, 0);
  Hud_ForceColour(g(), kHudColourNormal);
  draw_all();
  run();
  // Instrument frame and panel records 0-1, less the offset.
  EXPECT_TRUE(all_drawn(15, 17, 35, 27));
  EXPECT_TRUE(all_drawn(55, 17, 75, 27));
  EXPECT_FALSE(any_drawn(35, 17, 40, 30));
  EXPECT_TRUE(all_drawn(95, 197, 105, 207));
  EXPECT_FALSE(any_drawn(105, 207, 110, 210));
  // Records 2 onward where they are.
  for (s32 i = 2; i < 6; ++i) EXPECT_TRUE(all_drawn(100 + 30 * i, 200, 110 + 30 * i, 210)) << i;
  // The throttle bar at rest: half of its 60 rows, from the bottom.
  EXPECT_TRUE(all_drawn(295, 127, 305, 157));
  EXPECT_FALSE(any_drawn(295, 97, 305, 127));
  // The flight-path marker at the projected direction, the lamp at its place.
  EXPECT_TRUE(all_drawn(252, 100, 276, 116));
  EXPECT_FALSE(any_drawn(276, 100, 280, 116));
  EXPECT_TRUE(all_drawn(160, 52, 200, 68));
}

TEST_F(HudFrame, HiddenInstrumentsMultiplayerAndEmptyBatches) {
  work()->flags = kHudInstrumentsHidden;
  play_mode = 2;
  u32 from = mark();
  draw_all();
  // The panel's last batch (records 4 and 5), the marker and the lamp only.
  EXPECT_EQ(prims(from), (std::vector<u32>{0x04060004, 0x04060002, 0x04060002}));
  // A panel of exactly four records: an empty last batch.
  layout.sprites[16] = 4;
  bind_layout();
  work()->flags = 0;
  play_mode = 0;
  from = mark();
  Hud_DrawPanelFrame(g(), work());
  EXPECT_EQ(prims(from), (std::vector<u32>{0x04060004, 0x04060004, 0x04060000}));
  // Without the layout: nothing.
  ResTable_Init(g(), g_HudLayoutPack.ptr());
  from = mark();
  Hud_DrawPanelFrame(g(), work());
  Hud_DrawInstrumentFrame(g(), work());
  Hud_DrawThrottleBar(g(), work());
  EXPECT_EQ(mark(), from);
}

// A group's record count is the layout pack's own: an instrument frame of more records than the
// largest frame block holds is batched as far as the overflow scratch holds, so nothing after
// the scratch is written, and the panel frame drawn after it is on the screen.
TEST_F(HudFrame, AGroupOfMoreRecordsThanAFrameBlockHoldsWritesNothingPastTheScratch) {
  constexpr u32 kRecords = 0x09800000, kMany = 14000;  // 20 bytes a sprite: past the scratch
  const ResPackEntryP e = respack_entry(g_HudLayoutPack.ptr(), 12);
  e->offset = kRecords - hud_mem::kLayout;
  e->partCount = kMany;
  ASSERT_EQ(ResPack_FindEntry(g(), g_HudLayoutPack.ptr(), 12), static_cast<s32>(kMany));
  const u32 past_scratch = g_GeListScratch.addr + kGeListScratchBytes;
  const size_t reach = 20 * kMany - kGeListScratchBytes;
  const auto before = m.peek_bytes(past_scratch, reach);
  screen();
  vtype();
  Gfx_BindTexture(g(), g_Gfx.ptr(), 1, 0);
  Hud_ForceColour(g(), kHudColourNormal);
  game_notes_reset();
  capture_stdout([&] {
    Hud_DrawInstrumentFrame(g(), work());
    Hud_DrawPanelFrame(g(), work());
  });
  const auto now = m.peek_bytes(past_scratch, reach);
  EXPECT_TRUE(now == before) << "written after the scratch";
  EXPECT_EQ(game_note_count("HudSpriteBatch: a layout group's sprites"), 1u);
  run();
  EXPECT_TRUE(all_drawn(95, 197, 105, 207));
  for (s32 i = 2; i < 6; ++i) EXPECT_TRUE(all_drawn(100 + 30 * i, 200, 110 + 30 * i, 210)) << i;
}

TEST_F(HudFrame, MarkerOnlyWhenMovingTowardTheView) {
  const struct {
    f32 speed, z;
    size_t prims;
  } cases[] = {{3, 1, 1}, {0, 1, 0}, {-1, 1, 0}, {3, 0, 0}, {3, -1, 0}};
  for (const auto& c : cases) {
    flight().airspeed = c.speed;
    flight().velocity.z = c.z;
    const u32 from = mark();
    Hud_DrawFlightPathMarker(g(), work());
    EXPECT_EQ(prims(from).size(), c.prims) << c.speed << " " << c.z;
  }
  // The lamp needs the aircraft's switch and the blend at the threshold.
  flight().afterburner_blend = 0.5f;
  u32 from = mark();
  Hud_DrawAfterburnerLamp(g(), work());
  EXPECT_EQ(prims(from).size(), 1u);
  flight().afterburner_blend = 0.49f;
  m.poke<u8>(hud_mem::kRow + 291, 1);
  from = mark();
  Hud_DrawAfterburnerLamp(g(), work());
  flight().afterburner_blend = 1.0f;
  m.poke<u8>(hud_mem::kRow + 291, 0);
  Hud_DrawAfterburnerLamp(g(), work());
  EXPECT_TRUE(prims(from).empty());
}

// The controls move the throttle from -1 (full brake) through 0 (at rest) to +1 (full power).
TEST_F(HudFrame, ThrottleBarSpansTheControlsRangeAndSqueezesTheTextureIntoIt) {
  const struct {
    f32 throttle;
    s32 rows;
  } cases[] = {{-1.0f, 0}, {-0.5f, 15}, {0.0f, 30}, {0.5f, 45}, {1.0f, 60}};
  for (const auto& c : cases) {
    flight().throttle_input = c.throttle;
    const u32 from = mark();
    Hud_DrawThrottleBar(g(), work());
    const auto v = last_vertices(from);
    ASSERT_EQ(v.size(), 2u);
    // The bar grows upward from the record's bottom edge, never below it.
    EXPECT_EQ(v[1].y, 160 - 3) << c.throttle;
    EXPECT_EQ(v[1].y - v[0].y, c.rows) << c.throttle;
    EXPECT_EQ(v[0].x, 295);
    // The whole texture, whatever the bar's height.
    EXPECT_EQ(v[0].v, 0);
    EXPECT_EQ(v[1].v, 60);
  }
}

}  // namespace
