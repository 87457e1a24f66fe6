// The pitch ladder, the readouts and the gun sight.
#include "tests/game/hud/hud_fixture.h"

namespace {

class HudAttitude : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    layout.sprite(6, {140, 60, 340, 200}, {0, 0, 0, 0});    // the ladder window
    layout.sprite(11, {150, 130, 170, 132}, {0, 0, 0, 0});  // 0, 1: horizon
    layout.sprite(11, {310, 130, 330, 132}, {0, 0, 0, 0});
    layout.sprite(11, {150, 150, 170, 152}, {0, 0, 0, 0});  // 2, 3: upward rungs
    layout.sprite(11, {310, 150, 330, 152}, {0, 0, 0, 0});
    layout.sprite(11, {150, 176, 170, 178}, {0, 0, 0, 0});  // 4, 5: downward rungs
    layout.sprite(11, {310, 176, 330, 178}, {0, 0, 0, 0});
    layout.sprite(11, {200, 100, 280, 140}, {0, 0, 80, 40});     // 6: inside the window
    layout.sprite(11, {200, 180, 280, 220}, {0, 100, 80, 140});  // 7: half below it
    layout.sprite(11, {200, 300, 280, 340}, {0, 0, 80, 40});     // 8, 9: outside
    layout.sprite(11, {200, 300, 280, 340}, {0, 0, 80, 40});
    HudKeyframe key{};
    key.scale_x = key.scale_y = 1.0f;
    layout.key(11, key);
    layout.sprite(66, {0, 0, 20, 20}, {180, 140, 200, 160});  // the pipper
    layout.sprite(23, {380, 100, 420, 115}, {0, 0, 0, 0});
    layout.sprite(24, {60, 100, 100, 115}, {0, 0, 0, 0});
    bind_layout();
    work()->offset_x = 2;
    work()->offset_y = 1;
    work()->colour = kHudColourNormal;
    // Gun sight: a target at 500 in a gun range of 500, marked for the sight; a projection
    // whose w is the view depth.
    player()->draw_record = 1;
    flight().target_range = 500;
    target()->player_distance = 500.0f;
    target()->frame_flags = 0x20000000;
    g_ViewProjMatrix->m[2][3] = 1.0f;
    g_ViewProjMatrix->m[3][3] = 0.0f;
  }
  // The fan's vertex count, 0 when no fan is drawn.
  u32 fan() {
    const u32 from = mark();
    Hud_UpdateGunSight(g(), work(), target());
    Hud_DrawGunPipper(g(), work(), target());
    for (u32 p : prims(from))
      if ((p >> 16 & 0xFF) == 5) return p & 0xFFFF;
    return 0;
  }
};

TEST_F(HudAttitude, LevelLadderDrawsItsStripsWhereTheLayoutHasThem) {
  const u32 from = mark();
  Hud_DrawPitchLadder(g(), work());
  const auto p = prims(from);
  ASSERT_EQ(p, (std::vector<u32>{0x04050004, 0x04050004}));
  // Strip 7 is cut at the window's bottom, its texels in proportion: half of 40.
  const auto v = last_vertices(from);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].x, 200 - 2);
  EXPECT_EQ(v[0].y, 180 - 1);
  EXPECT_EQ(v[0].v, 100);
  EXPECT_EQ(v[2].x, 280 - 2);
  EXPECT_EQ(v[2].y, 200 - 1);
  EXPECT_EQ(v[2].v, 120);
  EXPECT_EQ(v[3].u, 0);
  EXPECT_EQ(v[1].u, 80);
  // The numbers: four rungs up, two down (the second exactly on the window's bottom), the
  // horizon last.
  const Ptr<PitchLabelTable> t = g_PitchLabelTable.ptr();
  ASSERT_EQ(t->count, 7);
  const s8 want[7] = {5, 10, 15, 20, -5, -10, 0};
  for (s32 i = 0; i < 7; ++i) EXPECT_EQ(t->values[i], want[i]) << i;
  EXPECT_FLOAT_EQ(t->left[6].x, 150.0f);
  EXPECT_FLOAT_EQ(t->left[6].y, 132.0f);
  EXPECT_FLOAT_EQ(t->right[6].x, 310.0f);
  EXPECT_FLOAT_EQ(t->left[5].y, 178.0f + 24.0f);
  EXPECT_EQ(g_HudLayoutPack->drawFlags & kOverrideAngle, 0);
}

TEST_F(HudAttitude, PitchMovesTheStripsAndTheTableHoldsSeven) {
  // Pitched up by 5 degrees: everything 24 pixels lower; the window's top taller to hold more rungs.
  player()->rot2.x = 5.0f * 3.14159265f / 180.0f;
  HudSpriteP(layout.group_at(6))->corner[0].y = 20.0f;
  const u32 from = mark();
  Hud_DrawPitchLadder(g(), work());
  EXPECT_EQ(g_PitchLabelTable->count, 7);
  // Strip 6 (100..140 + 24) is whole; strip 7 (204..244) lies below the window.
  EXPECT_EQ(prims(from).size(), 1u);
  const auto v = last_vertices(from);
  EXPECT_EQ(v[0].y, 124 - 1);
  EXPECT_EQ(v[3].y, 164 - 1);
  EXPECT_EQ(v[3].v, 40);
}

TEST_F(HudAttitude, HiddenInstrumentsDrawNoLadderNorReadouts) {
  work()->flags = kHudInstrumentsHidden;
  const u32 from = mark();
  Hud_DrawPitchLadder(g(), work());
  Hud_DrawAltitudeValue(g(), work());
  Hud_DrawSpeedValue(g(), work());
  EXPECT_EQ(mark(), from);
  EXPECT_TRUE(texts.empty());
  work()->flags = 0;
  work()->altitude = 12345;
  work()->speed = 480;
  Hud_DrawAltitudeValue(g(), work());
  Hud_DrawSpeedValue(g(), work());
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].number, 12345);
  EXPECT_EQ(texts[0].x, 58);
  EXPECT_EQ(texts[0].align, 0);
  EXPECT_EQ(texts[1].number, 480);
  EXPECT_EQ(texts[1].align, 2);
  EXPECT_EQ(texts[1].y, 99);
}

TEST_F(HudAttitude, GunSightAtAndBeyondTheRange) {
  EXPECT_EQ(fan(), 18u);  // at the range: the whole fan
  EXPECT_NE(flight().ability_flags & 0x80, 0u);
  EXPECT_FLOAT_EQ(work()->gun_sight.z, 1000.0f);
  target()->player_distance = 250.0f;
  EXPECT_EQ(fan(), 10u);
  target()->player_distance = 501.0f;
  EXPECT_EQ(fan(), 0u);
  EXPECT_EQ(flight().ability_flags & 0x80, 0u);
  // A gun range of 0 at distance 0: the whole fan, no division.
  flight().target_range = 0;
  target()->player_distance = 0.0f;
  EXPECT_EQ(fan(), 18u);
  flight().target_range = 500;
  // No sight: a special flight mode, no target mark, hidden instruments, no target.
  special = 1;
  EXPECT_EQ(fan(), 0u);
  special = 0;
  target()->frame_flags = 0;
  EXPECT_EQ(fan(), 0u);
  target()->frame_flags = 0x20000000;
  work()->flags = kHudInstrumentsHidden;
  EXPECT_EQ(fan(), 0u);
  work()->flags = 0;
  Hud_UpdateGunSight(g(), work(), {});
  EXPECT_EQ(flight().ability_flags & 0x80, 0u);
}

TEST_F(HudAttitude, PipperAndFanOnTheScreen) {
  screen();
  vtype();
  Gfx_BindTexture(g(), g_Gfx.ptr(), 1, 0);
  Hud_ForceColour(g(), kHudColourNormal);
  fan();
  run();
  // The pipper centred on the sight point (240, 136), the fan's rim 10 around (250, 146).
  EXPECT_TRUE(all_drawn(230 - 2, 126 - 1, 250 - 2, 146 - 1));
  EXPECT_TRUE(any_drawn(246 - 2, 138 - 1, 254 - 2, 154 - 1));
  EXPECT_FALSE(any_drawn(262 - 2, 126, 300, 170));
}

}  // namespace
