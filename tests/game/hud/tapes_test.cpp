// The heading, speed and altitude tapes and their numbers, and the pitch ladder's numbers.
#include <numbers>

#include "tests/game/hud/hud_fixture.h"

namespace {

class HudTapes : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    layout.sprite(3, {200, 10, 264, 26}, {0, 0, 0, 0});       // the heading window
    layout.sprite(8, {190, 10, 222, 26}, {100, 0, 132, 16});  // piece 0 (32 wide)
    layout.sprite(8, {300, 10, 332, 26}, {140, 0, 172, 16});  // piece 1
    for (s32 i = 2; i < 8; ++i) layout.sprite(8, {600, 10, 632, 26}, {0, 0, 32, 16});
    layout.sprite(8, {250, 10, 266, 26}, {0, 0, 16, 16});     // piece 8 (16 wide)
    layout.sprite(27, {220, 30, 260, 45}, {0, 0, 0, 0});      // the heading value
    layout.sprite(9, {400, 130, 420, 140}, {0, 0, 0, 0});     // the speed probe
    layout.sprite(9, {430, 130, 440, 150}, {50, 0, 60, 20});  // the speed tick
    bind_layout();
    work()->offset_x = 2;
    work()->offset_y = 1;
    work()->colour = 0x7F406080;
  }
  f32 degrees(f32 d) { return d * std::numbers::pi_v<f32> / 180.0f; }
  s32 heading_at(f32 yaw) {
    player()->rot2.y = yaw;
    texts.clear();
    Hud_DrawHeadingValue(g(), work());
    return texts.at(0).number;
  }
};

TEST_F(HudTapes, HeadingValue) {
  EXPECT_EQ(heading_at(0.0f), 0);
  EXPECT_EQ(heading_at(degrees(-1.5f)), 1);
  EXPECT_EQ(heading_at(degrees(1.5f)), 359);
  EXPECT_EQ(heading_at(degrees(-90.2f)), 90);
  EXPECT_EQ(texts[0].x, 240 - 2);  // centred, moved by the offset
  EXPECT_EQ(texts[0].align, 1);
  work()->flags = kHudInstrumentsHidden;
  texts.clear();
  Hud_DrawHeadingValue(g(), work());
  EXPECT_TRUE(texts.empty());
}

TEST_F(HudTapes, HeadingPiecesAreCutAtTheWindowWithTheirTexels) {
  player()->rot2.y = 0.0f;
  const u32 from = mark();
  Hud_DrawHeadingTape(g(), work());
  const auto p = prims(from);
  ASSERT_EQ(p.size(), 2u);  // piece 0 and piece 8, each its own batch
  // Piece 0 straddles the left edge: 10 pixels and 10 texels cut.
  std::vector<u32> w = list_words(from);
  const u32 first_vaddr = [&] {
    u32 base = 0;
    for (u32 x : w) {
      if (x >> 24 == 0x10) base = (x << 8) & 0x0F000000;
      if (x >> 24 == 0x01) return base | (x & 0xFFFFFF);
    }
    return 0u;
  }();
  const auto s16at = [&](u32 i) { return m.peek<s16>(first_vaddr + 2 * i); };
  EXPECT_EQ(s16at(0), 110);      // u0
  EXPECT_EQ(s16at(2), 200 - 2);  // x0
  EXPECT_EQ(s16at(5), 132);      // u1
  EXPECT_EQ(s16at(7), 222 - 2);  // x1
  // Piece 8 straddles the right edge.
  const auto v = last_vertices(from);
  EXPECT_EQ(v[0].x, 250 - 2);
  EXPECT_EQ(v[1].u, 14);
  EXPECT_EQ(v[1].x, 264 - 2);
}

TEST_F(HudTapes, TapeTicksAreCutAtTheWindowAndAnchorsKeptToThree) {
  work()->speed = 1000;  // v = 400: ticks at 80, 40, 0, -40, -80 from the reference line
  const u32 from = mark();
  Hud_DrawSpeedTape(g(), work());
  EXPECT_EQ(g_TapeLabelTable->counts[0], 3);
  EXPECT_FLOAT_EQ(g_TapeLabelTable->anchors[0].y, 210.0f);
  EXPECT_FLOAT_EQ(g_TapeLabelTable->anchors[2].y, 130.0f);
  EXPECT_EQ(prims(from).size(), 5u);
  // The first (80 below) cut at the bottom, the last (80 above) at the top.
  u32 base = 0;
  std::vector<u32> vaddrs;
  for (u32 x : list_words(from)) {
    if (x >> 24 == 0x10) base = (x << 8) & 0x0F000000;
    if (x >> 24 == 0x01) vaddrs.push_back(base | (x & 0xFFFFFF));
  }
  ASSERT_EQ(vaddrs.size(), 5u);
  const auto at = [&](size_t k, u32 i) { return m.peek<s16>(vaddrs[k] + 2 * i); };
  EXPECT_EQ(at(0, 3), 210 - 1);  // y0
  EXPECT_EQ(at(0, 6), 20 - 14);  // v1 cut by 14 texels
  EXPECT_EQ(at(0, 8), 216 - 1);  // y1 at the window's bottom
  EXPECT_EQ(at(4, 1), 0 + 6);    // v0 cut by 6 texels
  EXPECT_EQ(at(4, 3), 56 - 1);   // y0 at the window's top
  EXPECT_EQ(at(4, 8), 70 - 1);
  EXPECT_EQ(at(2, 3), 130 - 1);  // whole
  EXPECT_EQ(at(2, 8), 150 - 1);
}

TEST_F(HudTapes, TapeNumbersStartBelowTheValueAndFadeOutsideTheCentre) {
  work()->speed = 1000;
  Hud_DrawSpeedTape(g(), work());
  texts.clear();
  Hud_DrawTapeLabels(g(), work(), 1234, 0, 2);
  ASSERT_EQ(texts.size(), 2u);  // the third anchor lies in the centre window
  EXPECT_EQ(texts[0].number, 1200);
  EXPECT_EQ(texts[1].number, 1300);
  EXPECT_EQ(texts[0].y, 210 - 1);
  EXPECT_EQ(texts[0].x, 400 - 2);
  EXPECT_EQ(texts[0].align, 2);
  EXPECT_EQ(texts[0].colour, Color_Scale(g(), 0x7F406080, static_cast<f32>(1.0 - 62.0 / 68.0)));
  EXPECT_EQ(texts[1].colour, Color_Scale(g(), 0x7F406080, static_cast<f32>(1.0 - 22.0 / 68.0)));
  texts.clear();
  Hud_DrawTapeLabels(g(), work(), 1229, 0, 2);
  EXPECT_EQ(texts.at(0).number, 1100);
  // A count beyond the table reads three anchors at most.
  g_TapeLabelTable->counts[0] = 9;
  g_TapeLabelTable->anchors[2].y = 100.0f;
  texts.clear();
  Hud_DrawTapeLabels(g(), work(), 1234, 0, 2);
  EXPECT_EQ(texts.size(), 3u);
}

TEST_F(HudTapes, PitchNumbersAreDrawnAtBothAnchorsThenCleared) {
  const Ptr<PitchLabelTable> t = g_PitchLabelTable.ptr();
  t->count = 2;
  t->left[0] = Vec4{100, 50, 0, 1};
  t->right[0] = Vec4{300, 50, 0, 1};
  t->values[0] = -10;
  t->left[1] = Vec4{100, 74, 0, 1};
  t->right[1] = Vec4{300, 74, 0, 1};
  t->values[1] = 5;
  work()->flags = kHudInstrumentsHidden;
  Hud_DrawPitchLabels(g(), work());
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(t->count, 2);
  work()->flags = 0;
  Hud_DrawPitchLabels(g(), work());
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].number, 10);
  EXPECT_EQ(texts[0].x, 98);
  EXPECT_EQ(texts[0].y, 50 - 4 - 1);
  EXPECT_EQ(texts[1].x, 298);
  EXPECT_EQ(texts[2].number, 5);
  EXPECT_EQ(texts[0].align, 1);
  EXPECT_EQ(t->count, 0);
}

}  // namespace
