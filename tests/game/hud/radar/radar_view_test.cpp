// The radar scope: the automatic range, the window at the world's border, the range ticks, the
// rotated view of its contacts, the blinking target, the disturbed radar and its interference,
// the edge markers, the oriented bar and the scissor around the scope.
#include <cmath>
#include <numbers>

#include "tests/game/hud/radar/radar_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr f32 kViewSize = 4000.0f;  // a window of 96 pixels: 0.024 pixels per unit
constexpr f32 kViewOrigin = 16000.0f;
constexpr u32 kOrdinaryU = 48, kOrdinaryV = 208;

class HudRadarView : public HudRadar {
 protected:
  // The view of a 4000-unit window centred on the player.
  std::vector<Drawn> view() {
    const u32 from = mark();
    Radar_DrawView(g(), work(), rect(), kPlayerX - kViewSize / 2, kPlayerZ - kViewSize / 2, kViewSize);
    return walk(from);
  }
  std::vector<Drawn> frame() {
    const u32 from = mark();
    Radar_DrawFrame(g(), work());
    return walk(from);
  }
  static std::vector<Drawn> only(const std::vector<Drawn>& all, s32 u0, s32 v0) {
    std::vector<Drawn> out;
    for (const Drawn& d : all)
      if (d.sprite_at(u0, v0)) out.push_back(d);
    return out;
  }
};

TEST_F(HudRadarView, RangeEasesTowardTheFarBandAndSnapsWithinTheDeadBand) {
  *g_RadarRange = 14680.0f;
  const f32 expected[] = {14780, 14880, 14980, 15000, 15000};
  for (f32 e : expected) {
    frame();
    EXPECT_FLOAT_EQ(*g_RadarRange, e);
    EXPECT_EQ(*g_RadarRangeBand, 3);
  }
  // A current target 1000 units away (height ignored) chooses band 0: one step down a frame.
  const ObjectP t = contact(0, kPlayerX + 600, kPlayerZ + 800, 0x2);
  t->pos.y = 5000;
  flight().target_handle = t.addr() | 1;
  frame();
  EXPECT_EQ(*g_RadarRangeBand, 0);
  EXPECT_FLOAT_EQ(*g_RadarRange, 14900);
  // The second target, farther, chooses the middle band.
  const ObjectP second = contact(1, kPlayerX + 2000, kPlayerZ, 0x2);
  flight().radar_handle = second.addr() | 1;
  frame();
  EXPECT_EQ(*g_RadarRangeBand, 1);
}

TEST_F(HudRadarView, WindowStopsAtTheWorldBorder) {
  struct Case {
    f32 x, z, ratio, origin_x, origin_z, size;
  } cases[] = {
      {20000, 20000, 0.1f, 20000 - 2048, 20000 - 2048, 4096},  // centred on the player
      {100, 40900, 0.1f, 0, 40960 - 4096, 4096},               // at 0 and at E - size
      {-50, 20000, 0.1f, 0, 20000 - 2048, 4096},
  };
  for (const Case& c : cases) {
    player()->pos = Vec4{c.x, 0, c.z, 1};
    const Ptr<f32> out(hud_mem::kScratch);
    Radar_PlaceWindow(g(), out, out + 1, out + 2, c.ratio, 40960.0f);
    EXPECT_FLOAT_EQ(out[0], c.origin_x) << c.x;
    EXPECT_FLOAT_EQ(out[1], c.origin_z) << c.z;
    EXPECT_FLOAT_EQ(out[2], c.size);
  }
  // Near the border the player's own symbol keeps its place; a contact at the player's position
  // is drawn where the player is inside the window (the rotation stays centred on it).
  player()->pos = Vec4{400, 0, 400, 1};
  player()->rot2.y = 1.0f;
  contact(0, 400, 400, 0x4);
  const auto all = [&] {
    const u32 from = mark();
    Radar_DrawView(g(), work(), rect(), 0, 0, kViewSize);
    return walk(from);
  }();
  const auto own = only(all, 16, 208);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].v[0].x, 41);
  EXPECT_EQ(own[0].v[1].y, 235);
  const auto c = only(all, kOrdinaryU, kOrdinaryV);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].v[0].x + 8, 1 + 9);    // 400 units are 9.6 pixels from the window's corner
  EXPECT_EQ(c[0].v[0].y + 8, 179 + 9);  // the view's offset is the rectangle's corner plus 6
}

// The window is kept inside the terrain's whole map (16 tiles of 32768 units), so it follows
// the player wherever it flies: in the map's middle and by its far corner.
TEST_F(HudRadarView, TheFramesWindowFollowsThePlayerAnywhereOnTheMap) {
  // In the middle the window is centred on the player: the contact is straight above its symbol.
  player()->pos = Vec4{262144, 0, 262144, 1};
  contact(0, 262144, 262144 - 3000, 0x4);
  auto c = only(frame(), kOrdinaryU, kOrdinaryV);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].v[0].x + 8, 49);
  EXPECT_LT(c[0].v[0].y + 8, 227);
  // By the far corner the window stops at the map's edge, still around the player and its
  // contact, inside the scope's rectangle (1, 173)-(97, 269).
  player()->pos = Vec4{520000, 0, 520000, 1};
  contact(0, 520000, 520000 - 3000, 0x4);
  list1.pop_back();  // the same contact, moved
  c = only(frame(), kOrdinaryU, kOrdinaryV);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_GT(c[0].v[0].x + 8, 49);
  EXPECT_LT(c[0].v[0].x + 8, 97);
  EXPECT_GT(c[0].v[0].y + 8, 173);
}

TEST_F(HudRadarView, ContactNorthOfThePlayerTurnsWithThePlayersHeading) {
  contact(0, kPlayerX, kPlayerZ - 1000, 0x4);  // 24 pixels above the player
  auto c = only(view(), kOrdinaryU, kOrdinaryV);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].v[0].x + 8, 49);
  EXPECT_EQ(c[0].v[0].y + 8, 227 - 24);
  EXPECT_EQ(c[0].colour, radar_k::kContactColours[3]);
  player()->rot2.y = std::numbers::pi_v<f32> / 2;
  c = only(view(), kOrdinaryU, kOrdinaryV);
  ASSERT_EQ(c.size(), 1u);
  // A quarter turn puts it level with the player, 24 pixels to the side; the symbol stays upright.
  EXPECT_NEAR(std::abs(c[0].v[0].x + 8 - 49), 24, 1);
  EXPECT_NEAR(c[0].v[0].y + 8, 227, 1);
  EXPECT_EQ(c[0].v[1].x - c[0].v[0].x, 16);
  EXPECT_EQ(c[0].v[1].y - c[0].v[0].y, 16);
}

TEST_F(HudRadarView, CurrentTargetBlinksOtherContactsDoNot) {
  const ObjectP t = contact(0, kPlayerX + 500, kPlayerZ, 0x2);
  contact(1, kPlayerX - 500, kPlayerZ, 0x2);
  flight().target_handle = t.addr() | 1;
  for (u8 counter = 0; counter < 8; ++counter) {
    work()->counter8 = counter;
    const auto c = only(view(), kOrdinaryU, kOrdinaryV);
    EXPECT_EQ(c.size(), counter < 4 ? 1u : 2u) << int(counter);
  }
}

TEST_F(HudRadarView, SkippedContacts) {
  // Each of these is never drawn.
  const u32 hidden[] = {0x800000 | 0x2, 0x1 | 0x4, 0x40, 0x100 | 0x2, 0x400000 | 0x4};
  for (s32 i = 0; i < 5; ++i) contact(i, kPlayerX + 100.0f * static_cast<f32>(i), kPlayerZ, hidden[i]);
  contact(5, kPlayerX, kPlayerZ + 100, 0x400000 | 0x200000 | 0x20);  // 0x20 shows it again
  const ObjectP dead = contact(6, kPlayerX, kPlayerZ + 200, 0x4);
  dead->hit_points = 0;
  contact(7, kPlayerX, kPlayerZ + 300, 0x4);
  const auto all = view();
  EXPECT_EQ(only(all, kOrdinaryU, kOrdinaryV).size(), 1u);
  EXPECT_TRUE(symbols_a.empty());
  ASSERT_EQ(symbols_b.size(), 1u);
  EXPECT_EQ(symbols_b[0].object, unit(5).addr());
}

TEST_F(HudRadarView, DisturbedRadarDropsAircraftAndShowsInterferenceOn21Of32Frames) {
  contact(0, kPlayerX + 500, kPlayerZ, 0x2);
  contact(1, kPlayerX - 500, kPlayerZ, 0x4);
  EXPECT_EQ(only(view(), kOrdinaryU, kOrdinaryV).size(), 2u);
  disturbed = 0x10000000;
  s32 frames = 0;
  for (u8 cycle = 0; cycle < 32; ++cycle) {
    *g_HudFrameCycle = cycle;
    const auto all = view();
    EXPECT_EQ(only(all, kOrdinaryU, kOrdinaryV).size(), 1u);
    const auto tiles = only(all, cycle % 3 == 1 ? 80 : 48, 160);
    if (tiles.empty()) continue;
    ++frames;
    ASSERT_EQ(tiles[0].v.size(), 32u);
    EXPECT_EQ(tiles[0].colour, 0x7F0C1400u);
    EXPECT_EQ(tiles[0].v[30].x, 8 + 96);  // the last tile's corner
    EXPECT_EQ(tiles[0].v[31].y, 136 + 128);
  }
  EXPECT_EQ(frames, 21);
  // Missions 20 and 21 with the work block's 0x100 and configuration byte 340 at 0: none.
  mission = 20;
  g_MissionWork->flags = 0x100;
  *g_HudFrameCycle = 1;
  EXPECT_TRUE(only(view(), 80, 160).empty());
  special = 1;
  EXPECT_EQ(only(view(), 80, 160).size(), 1u);
}

TEST_F(HudRadarView, ImportantContactsBeyondTheWindowGetEdgeMarkersExceptOnTheDiagonal) {
  contact(0, kPlayerX + 10000, kPlayerZ, 0x2 | 0x400);           // east: an edge marker
  contact(1, kPlayerX + 9000, kPlayerZ + 9000, 0x2 | 0x400);     // on the diagonal: none
  contact(2, kPlayerX - 10000, kPlayerZ, 0x2);                   // not important: none
  contact(3, kPlayerX, kPlayerZ - 10000, 0x2 | 0x400 | 0x200);   // a bar: none
  contact(4, kPlayerX, kPlayerZ + 10000, 0x2 | 0x400 | 0x4000);  // south, colour 2
  const auto markers = only(view(), 210, 202);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].colour, radar_k::kContactColours[0]);
  EXPECT_EQ(markers[0].v[0].x, 49 + 44 - 2);  // half width 48 - 4 from the centre
  EXPECT_EQ(markers[1].colour, radar_k::kContactColours[2]);
  EXPECT_EQ(markers[1].v[0].y, 221 + 44 - 2);
}

TEST_F(HudRadarView, OrientedBarTurnsWithTheContactAndBlinks) {
  contact(0, kPlayerX, kPlayerZ - 1000, 0x2 | 0x200, std::numbers::pi_v<f32> / 2);
  const auto fan = [&] {
    std::vector<Drawn> out;
    for (const Drawn& d : view())
      if (d.prim == 5) out.push_back(d);
    return out;
  };
  auto bars = fan();
  ASSERT_EQ(bars.size(), 1u);
  ASSERT_EQ(bars[0].v.size(), 4u);
  EXPECT_EQ(bars[0].colour, 0x7F7F7F7Fu);
  EXPECT_EQ(bars[0].v[0].u, 484);
  EXPECT_EQ(bars[0].v[2].v, 9);
  EXPECT_EQ(*g_RadarBarCornersReady, 1);
  // A quarter turn of the contact lays the 2 x 12 bar on its side around the contact's point.
  s32 minx = 1000, maxx = -1000, miny = 1000, maxy = -1000;
  for (const Point& p : bars[0].v) {
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  }
  EXPECT_NEAR(maxx - minx, 12, 1);
  EXPECT_NEAR(maxy - miny, 2, 1);
  EXPECT_NEAR((minx + maxx) / 2, 49, 1);
  EXPECT_NEAR((miny + maxy) / 2, 203, 1);
  work()->counter8 = 2;
  EXPECT_TRUE(fan().empty());
}

TEST_F(HudRadarView, SpecialSymbolsAndMultiplayerMarks) {
  const ObjectP a = contact(0, kPlayerX, kPlayerZ - 1000, 0x10 | 0x4);
  const ObjectP b = contact(1, kPlayerX, kPlayerZ - 1000, 0x200000);
  view();
  ASSERT_EQ(symbols_a.size(), 1u);
  EXPECT_EQ(symbols_a[0].object, a.addr());
  EXPECT_EQ(symbols_a[0].x, 49);
  EXPECT_EQ(symbols_a[0].y, 203);
  EXPECT_EQ(symbols_a[0].colour, radar_k::kContactColours[3]);
  ASSERT_EQ(symbols_b.size(), 1u);
  EXPECT_EQ(symbols_b[0].object, b.addr());
  EXPECT_EQ(symbols_b[0].on_map, 0u);

  // A team battle: an aircraft gets the other team's mark, the player a second sprite.
  list1.clear();
  play_mode = 2;
  local_team = 1;
  m.poke<u8>(hud_mem::kRules + 1, 1);
  contact(2, kPlayerX, kPlayerZ - 1000, 0x2 | 0x1000);
  const auto all = view();
  const auto marks = only(all, 32, 208);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].colour, 0x7F17177Fu);
  EXPECT_EQ(marks[1].colour, 0x7F7F1000u);  // the player's, local team not 0
  EXPECT_EQ(marks[1].v[0].x, 41);
  // The heading symbol of a 0x1000 contact: a 12-pixel square from the heading tables.
  const auto heading = only(all, *g_RadarHeadingU[0], *g_RadarHeadingV[0]);
  ASSERT_EQ(heading.size(), 1u);
  EXPECT_EQ(heading[0].v[1].x - heading[0].v[0].x, 12);
}

TEST_F(HudRadarView, FocusHeadingContactsTakeTheFocusSlotsYaw) {
  // The contact's own yaw gives heading step 4; the focus slot's unit, half a turn, step 8.
  contact(0, kPlayerX, kPlayerZ - 1000, 0x4 | 0x100 | 0x1000, -std::numbers::pi_v<f32> / 2);
  EXPECT_EQ(only(view(), *g_RadarHeadingU[4], *g_RadarHeadingV[4]).size(), 1u);
  unit(9)->rot2.y = -std::numbers::pi_v<f32>;
  focus = unit(9).addr();
  EXPECT_EQ(only(view(), *g_RadarHeadingU[8], *g_RadarHeadingV[8]).size(), 1u);
}

TEST_F(HudRadarView, FrameDrawsTicksAndCropsTheViewToTheScope) {
  *g_RadarRange = 15000.0f;
  const auto all = frame();
  s32 ticks = 0, top = 1000;
  for (const Drawn& d : all)
    if (d.prim == 1 && d.vtype == 0x800100) {
      ++ticks;
      top = std::min(top, d.v[0].y);
    }
  EXPECT_EQ(ticks, 30);  // 15 pairs, 3 pixels apart
  EXPECT_EQ(top, 227 - 15 * 3);
  const std::vector<u32> w = list_words(0);
  EXPECT_NE(std::find(w.begin(), w.end(), kHudVertexType), w.end());

  // Mend: a range so large that the spacing is 0 draws one pair instead of thousands.
  *g_RadarRange = 1.0e8f;
  flight().target_handle = 0;
  ticks = 0;
  for (const Drawn& d : frame()) ticks += d.prim == 1 && d.vtype == 0x800100;
  EXPECT_EQ(ticks, 2);

  // On the screen: a contact just inside the scope's right edge is cut at the edge.
  *g_RadarRange = 2000.0f;
  unit(5)->pos = Vec4{kPlayerX + 1000, 0, kPlayerZ, 1};  // a near target keeps the range at R0
  flight().target_handle = unit(5).addr() | 1;
  contact(0, kPlayerX + 1900, kPlayerZ, 0x4);
  screen();
  vtype();
  GeList_Enable(g(), ge_current_list(), kGeStateScissor);
  Radar_DrawFrame(g(), work());
  run();
  EXPECT_TRUE(any_drawn(89, 225, 97, 229));    // the symbol's left half, inside the scope
  EXPECT_FALSE(any_drawn(97, 219, 110, 235));  // its right half is cropped
  EXPECT_TRUE(all_drawn(42, 220, 56, 234));    // the player's own symbol
}

TEST_F(HudRadarView, FunctionsAndDataAtTheirAddresses) {
  expect_functions_at({FUNCTION_AT(Radar_DrawFrame), FUNCTION_AT(Radar_PlaceWindow), FUNCTION_AT(Radar_DrawView),
                       FUNCTION_AT(Radar_DrawAreaOutline), FUNCTION_AT(Radar_DrawOrientedBar),
                       FUNCTION_AT(Radar_DrawInterference), FUNCTION_AT(Radar_DrawMap), FUNCTION_AT(Radar_DrawMapZone),
                       FUNCTION_AT(Radar_DrawMapDashedLine), FUNCTION_AT(Radar_DrawZone),
                       FUNCTION_AT(Radar_DrawDashedLine), FUNCTION_AT(Hud_DrawDockingGuide),
                       FUNCTION_AT(Hud_DrawDockingLamps), FUNCTION_AT(Hud_DrawApproachBars)});
  expect_data_at({{g_RadarRange.addr, "g_RadarRange", 4},
                  {g_RadarRangeBand.addr, "g_RadarRangeBand", 4},
                  {g_RadarBarCorners.addr, "g_RadarBarCorners", 64},
                  {g_RadarBarCornersReady.addr, "g_RadarBarCornersReady", 1},
                  {g_RadarHeadingU.addr, "g_RadarHeadingU", 32},
                  {g_RadarHeadingV.addr, "g_RadarHeadingV", 32},
                  {g_RadarOverlayChoice.addr, "g_RadarOverlayChoice", 22},
                  {g_MapOverlayChoice.addr, "g_MapOverlayChoice", 22},
                  {k_DockTargetLocator.addr, "k_DockTargetLocator", 16},
                  {k_DockPlayerLocator.addr, "k_DockPlayerLocator", 16}});
}

}  // namespace
