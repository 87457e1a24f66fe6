// The guides of the special flight modes: the docking guide's two diamonds and its size, the
// docking lamps' inclusive threshold, and the approach bars' clamp and visibility.
#include "game/engine/model/model_objects.h"
#include "game/player/camera.h"
#include "game/player/special_modes.h"
#include "tests/game/hud/radar/radar_fixture.h"

namespace {

constexpr u32 kDockCamera = hud_mem::kScratch + 0xA00;

class HudDocking : public HudRadar {
 protected:
  void SetUp() override {
    HudRadar::SetUp();
    special = 1;
    work()->offset_x = 2;
    work()->offset_y = 3;
    work()->colour = 0x7F406000;
    flight().reticle_pitch[0] = 200;
    flight().reticle_yaw[0] = 100;
    flight().target_handle = target().addr() | 1;
    m.fake(Model_LocatorWorldByName, [this](Game, ObjectP o, Ptr<const char> name, Ptr<Mtx> mtx) {
      locator_names.push_back(std::string(&*name));
      if (o == target() && !target_has_locator) return -1;
      Mtx_Identity(g(), mtx);
      mtx->m[3][0] = o == target() ? separation : 0.0f;
      return 0;
    });
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kDockCamera); });
    for (s32 group : {91, 93, 94}) {
      layout.sprite(group, {10, 10, 20, 20}, {0, 0, 10, 10});
      layout.sprite(group, {30, 10, 40, 20}, {10, 0, 20, 10});
    }
    layout.sprite(92, {50, 50, 60, 60}, {0, 0, 10, 10});
    bind_layout();
  }
  std::vector<Drawn> strips() {
    const u32 from = mark();
    Hud_DrawDockingGuide(g(), work());
    return walk(from);
  }
  template <typename Draw>
  std::vector<Drawn> sprites(const Draw& draw) {
    const u32 from = mark();
    draw(g(), work());
    return walk(from);
  }
  f32 separation = 0.0f;
  bool target_has_locator = true;
  std::vector<std::string> locator_names;
};

TEST_F(HudDocking, GuideSizeFollowsTheLocatorsDistance) {
  const struct {
    f32 separation;
    s32 size;
  } cases[] = {{0, 40}, {100, 30}, {300, 10}, {5000, 10}};
  for (const auto& c : cases) {
    separation = c.separation;
    const auto all = strips();
    ASSERT_EQ(all.size(), 4u);
    for (const Drawn& d : all) {
      EXPECT_EQ(d.prim, 4u);
      ASSERT_EQ(d.v.size(), 6u);
    }
    // Moving half 1: top, left, bottom around G = (200, 100), two pixels wide, less the offset.
    const Drawn& moving = all[0];
    EXPECT_EQ(moving.v[0].x, 200 - 1 - 2);
    EXPECT_EQ(moving.v[1].x, 200 + 1 - 2);
    EXPECT_EQ(moving.v[0].y, 100 - c.size - 3) << c.separation;
    EXPECT_EQ(moving.v[2].x, 200 - c.size - 1 - 2) << c.separation;
    EXPECT_EQ(moving.v[4].y, 100 + c.size - 3);
    EXPECT_EQ(all[2].v[2].x, 200 + c.size - 1 - 2);  // moving half 2 goes right
  }
  // The fixed diamond, drawn second and fourth.
  const auto all = strips();
  EXPECT_EQ(all[1].v[0].y, 126 - 3);
  EXPECT_EQ(all[1].v[2].x, 230 - 1 - 2);
  EXPECT_EQ(all[3].v[2].x, 250 - 1 - 2);
  EXPECT_EQ(locator_names.back(), "dock_probe");
  EXPECT_EQ(list_words(0).back(), kHudVertexType);
}

TEST_F(HudDocking, GuideNeedsModeOneATargetAndBothLocators) {
  special = 3;
  EXPECT_TRUE(strips().empty());
  special = 1;
  work()->flags = kHudInstrumentsHidden;
  EXPECT_TRUE(strips().empty());
  work()->flags = 0;
  flight().target_handle = 0;
  EXPECT_TRUE(strips().empty());
  flight().target_handle = target().addr() | 1;
  target_has_locator = false;
  EXPECT_TRUE(strips().empty());
}

TEST_F(HudDocking, LampsLightWithinTheThresholdInclusive) {
  const struct {
    f32 gx, gy;
    size_t sprites;
  } cases[] = {{240, 136, 4}, {244, 141, 3}, {235, 140, 3}, {245, 141, 2}, {236, 132, 4}};
  for (const auto& c : cases) {
    flight().reticle_pitch[0] = c.gx;
    flight().reticle_yaw[0] = c.gy;
    *g_HudColourCache = 0;
    const auto all = sprites(Hud_DrawDockingLamps);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].v.size(), 2 * c.sprites) << c.gx << " " << c.gy;
    EXPECT_EQ(all[0].colour, 0x7F406000u);
    EXPECT_EQ(all[0].v[0].x, 10 - 2);
  }
  special = 5;
  EXPECT_TRUE(sprites(Hud_DrawDockingLamps).empty());
}

TEST_F(HudDocking, LampBatchHoldsTheSpritesWrittenWhateverTheGroupsHold) {
  layout.sprite(93, {50, 10, 60, 20}, {20, 0, 30, 10});  // a third record of group A, never drawn
  bind_layout();
  flight().reticle_pitch[0] = 240;
  flight().reticle_yaw[0] = 136;
  const auto all = sprites(Hud_DrawDockingLamps);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].v.size(), 8u);
}

TEST_F(HudDocking, ApproachBarsStopAt45PixelsAndNeedAVisiblePoint) {
  // Mode 3: the point the approach flies to, (base + x, 0, base - z) of the flight code's
  // constants; the camera one unit before it sees it centred.
  m.plant(k_ApproachTargetBase, 262144.0f);
  m.plant(k_ApproachTargetX, 1500.0f);
  m.plant(k_ApproachTargetZ, 2500.0f);
  special = 3;
  ObjectP(kDockCamera)->pos = Vec4{263644, 0, 259643, 1};
  auto all = sprites(Hud_DrawApproachBars);
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(all[0].v.size(), 6u);
  EXPECT_EQ(all[0].v[0].x, 10 - 2);
  EXPECT_EQ(all[0].v[4].y, 50 - 3);
  // Far to the right and below: each bar stops 45 pixels from its place.
  ObjectP(kDockCamera)->pos = Vec4{263644 - 2, 3, 259643, 1};
  all = sprites(Hud_DrawApproachBars);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].v[0].x, 10 - 2 + 45);
  EXPECT_EQ(all[0].v[2].x, 30 - 2 + 45);
  EXPECT_EQ(all[0].v[4].y, 50 - 3 + 45);
  // Mode 5: the locked target; behind the camera, or without one, no bars.
  special = 5;
  ObjectP(kDockCamera)->pos = Vec4{0, 0, 0, 1};
  target()->pos = Vec4{0, 0, 5, 1};
  EXPECT_EQ(sprites(Hud_DrawApproachBars).size(), 1u);
  target()->pos = Vec4{0, 0, -5, 1};
  EXPECT_TRUE(sprites(Hud_DrawApproachBars).empty());
  flight().target_handle = 0;
  EXPECT_TRUE(sprites(Hud_DrawApproachBars).empty());
}

}  // namespace
