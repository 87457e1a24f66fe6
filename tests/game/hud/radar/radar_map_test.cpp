// The map display and the mission overlays of both views: the zoom steps and the window kept
// inside the outer rectangle, the contacts' symbols, the area and border strips, each overlay
// through a planted choice table, the ping ring, and the dashed lines.
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "tests/game/hud/radar/radar_fixture.h"

namespace {

constexpr s32 kZoneU = 360, kZoneV = 168;
constexpr u32 kHeader = hud_mem::kScratch + 0x800;
// The overlays' origin: the mission's header coordinates are world coordinates, as the mission's
// area rectangle takes them.
constexpr f32 kOb = 0.0f;

class HudRadarMap : public HudRadar {
 protected:
  std::vector<Drawn> map(f32 z = 4.0f) {
    const u32 from = mark();
    Radar_DrawMap(g(), work(), z);
    return walk(from);
  }
  std::vector<Drawn> radar() {
    const u32 from = mark();
    Radar_DrawView(g(), work(), rect(), kPlayerX - 2000, kPlayerZ - 2000, 4000);
    return walk(from);
  }
  static std::vector<Drawn> map_only(const std::vector<Drawn>& all, s32 u0, s32 v0) {
    std::vector<Drawn> out;
    for (const Drawn& d : all)
      if (d.sprite_at(u0, v0)) out.push_back(d);
    return out;
  }
  // The map picture: the first sprite, its texel corners.
  static std::array<s32, 4> picture(const std::vector<Drawn>& all) {
    for (const Drawn& d : all)
      if (d.prim == 6) return {d.v[0].u, d.v[0].v, d.v[1].u, d.v[1].v};
    return {};
  }
  static s32 lines(const std::vector<Drawn>& all) {
    s32 n = 0;
    for (const Drawn& d : all) n += d.prim == 1 && d.vtype == 0x800100 && d.colour == 0x7F7F7F7Fu;
    return n;
  }
  void choose(u8 overlay) {
    mission = 8;
    *g_MapOverlayChoice[0] = overlay;
    *g_RadarOverlayChoice[0] = overlay;
  }
};

// The map picture spans the terrain's whole map (16 tiles of 32768 units) with 256 texels: one
// texel a 2048-unit cell.
TEST_F(HudRadarMap, WindowGrowsWithTheMapModeAndStaysInsideTheOuterRectangle) {
  // An outer rectangle of 65536 units (32 texels) in the map's middle: mode z shows 16384 x z
  // units, 8 z texels.
  outer = AreaRect{196608, 196608, 262144, 262144};
  inner = AreaRect{204800, 204800, 253952, 253952};
  player()->pos = Vec4{229376, 0, 229376, 1};
  for (s32 z = 1; z <= 4; ++z) {
    const auto p = picture(map(static_cast<f32>(z)));
    EXPECT_NEAR(p[2] - p[0], 8 * z, 1) << z;
    EXPECT_NEAR(p[3] - p[1], 8 * z, 1) << z;
    EXPECT_NEAR(p[0], 112 - 4 * z, 1) << z;  // centred on the player, texel 112
  }
  struct Case {
    f32 x, z, zoom;
    s32 u0, v0;  // the picture's first texel: the window's origin / 2048
  } cases[] = {
      {197000, 261000, 2, 96, 112},  // below the minimum on x, past the maximum on z
      {229376, 229376, 8, 96, 96},   // a side larger than the rectangle, origin below it: the minimum
      {278528, 278528, 8, 64, 64},   // larger, origin inside: maximum - side (131072)
  };
  for (const Case& c : cases) {
    player()->pos = Vec4{c.x, 0, c.z, 1};
    const auto p = picture(map(c.zoom));
    EXPECT_EQ(p[0], c.u0) << c.x;
    EXPECT_EQ(p[1], c.v0) << c.z;
  }
}

TEST_F(HudRadarMap, ContactsAreDotsHeadingSymbolsOrTheirOwnSymbols) {
  contact(0, kPlayerX + 500, kPlayerZ, 0x4);           // a dot at (80, 200)
  contact(1, kPlayerX, kPlayerZ + 500, 0x2 | 0x1000);  // a heading symbol
  const ObjectP a = contact(2, kPlayerX, kPlayerZ, 0x10 | 0x800001 | 0x2);
  a->hit_points = 0;                                           // 0x10: no further test
  const ObjectP b = contact(3, kPlayerX, kPlayerZ, 0x200000);  // symbol B
  b->hit_points = 0;
  contact(4, kPlayerX + 30000, kPlayerZ, 0x2 | 0x400);  // far outside: cropped, no edge marker
  contact(5, kPlayerX, kPlayerZ, 0x4 | 0x400000);       // hidden
  const auto all = map();
  const auto dots = map_only(all, 480, 0);
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(dots[0].v[0].x, 80 - 1);
  EXPECT_EQ(dots[0].v[1].y, 200 + 1);
  EXPECT_EQ(dots[0].colour, 0x7F7F0000u);
  EXPECT_EQ(dots[1].v[0].x, 8 + 544 - 1);  // the far one, outside the box
  EXPECT_TRUE(map_only(all, 210, 202).empty());
  ASSERT_EQ(symbols_a.size(), 1u);
  EXPECT_EQ(symbols_a[0].x, 72);
  EXPECT_EQ(symbols_a[0].colour, 0x7F7F7F7Fu);
  EXPECT_EQ(symbols_a[0].on_map, 1u);
  ASSERT_EQ(symbols_b.size(), 1u);
  EXPECT_EQ(symbols_b[0].colour, 0x7F7F7F7Fu);
  // The heading symbol: 6 pixels, heading step 0, the hostile colour.
  const auto heading = map_only(all, *g_RadarHeadingU[0], *g_RadarHeadingV[0]);
  ASSERT_EQ(heading.size(), 2u);  // the player's arrow first, 8 pixels
  EXPECT_EQ(heading[0].v[1].x - heading[0].v[0].x, 8);
  EXPECT_EQ(heading[0].colour, 0xFF00FF00u);
  EXPECT_EQ(heading[1].v[1].x - heading[1].v[0].x, 6);
  EXPECT_EQ(heading[1].colour, radar_k::kContactColours[0]);

  // A marked multiplayer peer without 0x1000 stays a dot.
  marked = 1;
  EXPECT_EQ(map_only(map(), 480, 0).size(), 2u);
}

TEST_F(HudRadarMap, AreaAndBorderStrips) {
  std::vector<Drawn> strips;
  for (const Drawn& d : map())
    if (d.vtype == 0x80011C) strips.push_back(d);
  ASSERT_EQ(strips.size(), 4u);
  // The inner rectangle (18000 .. 22000) at 0.016 pixels per unit from (16000, 16000).
  const std::vector<std::pair<s32, s32>> area = {{41, 168}, {104, 168}, {104, 232}, {40, 232}, {40, 168}};
  const std::vector<std::pair<s32, s32>> border = {{9, 136}, {135, 136}, {135, 263}, {8, 263}, {8, 136}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(std::make_pair(strips[0].v[i].x, strips[0].v[i].y), area[i]);
    EXPECT_EQ(std::make_pair(strips[1].v[i].x, strips[1].v[i].y), border[i]);
  }
  EXPECT_EQ(strips[0].v[0].colour, radar_k::kMapAreaColour);
  EXPECT_EQ(strips[1].v[0].colour, radar_k::kMapBorderColour);
  EXPECT_EQ(strips[2].v[1].x, 105);
  EXPECT_EQ(strips[3].v[1].y, 264);
  for (const Drawn& s : strips) EXPECT_EQ(s.prim, 2u);
}

TEST_F(HudRadarMap, EachOverlayThroughThePlantedChoiceTable) {
  choose(kOverlayZones);
  auto zones = map_only(map(), kZoneU, kZoneV);
  ASSERT_EQ(zones.size(), 34u);
  EXPECT_EQ(zones[0].colour, 0x7F203000u);
  // Zone 0 (x offset 0, z offset -170) around (Ob, Ob + 170), radius R1.
  const Vec4 e = *g_RadarZoneTable[0];
  EXPECT_EQ(zones[0].v[0].x, static_cast<s32>((kOb - e.z - 16000) * 0.016f) + 8);
  EXPECT_EQ(zones[0].v[1].y, static_cast<s32>((kOb - e.y + e.z - 16000) * 0.016f) + 136);
  special = 1;  // configuration byte 340 above 0
  EXPECT_TRUE(map_only(map(), kZoneU, kZoneV).empty());
  special = 0;
  g_MissionWork->state = 2;
  EXPECT_TRUE(map_only(map(), kZoneU, kZoneV).empty());
  g_MissionWork->state = 0;

  choose(kOverlaySlots);
  unit(7)->pos = Vec4{kPlayerX + 1000, 0, kPlayerZ, 1};
  slots[3] = unit(7).addr();
  zones = map_only(map(), kZoneU, kZoneV);
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(zones[0].v[0].x, 88 - 32);  // radius 2000: 32 pixels
  EXPECT_EQ(zones[0].v[1].x, 88 + 32);

  choose(kOverlayOffset);
  zones = map_only(map(), kZoneU, kZoneV);
  ASSERT_EQ(zones.size(), 1u);
  // At (Ob - Dx, Ob + Dz), radius Ro.
  const radar_k::OverlayConstants& k = radar_k::kMapOverlay;
  EXPECT_EQ(zones[0].v[0].x, static_cast<s32>((kOb - k.offset_x - k.offset_zone - 16000) * 0.016f) + 8);
  EXPECT_EQ(zones[0].v[0].y, static_cast<s32>((kOb + k.offset_z - k.offset_zone - 16000) * 0.016f) + 136);
  g_MissionWork->state = 3;
  EXPECT_TRUE(map_only(map(), kZoneU, kZoneV).empty());
  g_MissionWork->state = 0;

  choose(kOverlayNone);
  EXPECT_TRUE(map_only(map(), kZoneU, kZoneV).empty());
  // The radar reads its own table.
  *g_RadarOverlayChoice[0] = kOverlayOffset;
  EXPECT_EQ(map_only(radar(), kZoneU, kZoneV).size(), 1u);
}

TEST_F(HudRadarMap, AreaCentreZoneOnlyInMissions4And5WhenByte327Is1) {
  // The header's centre is the centre of the mission's area rectangle (18000 .. 22000).
  g_MissionScript->header = Ptr<MissionHeader>(kHeader);
  Ptr<MissionHeader>(kHeader)->area_centre_x = 20000;
  Ptr<MissionHeader>(kHeader)->area_centre_z = 20000;
  byte327 = 1;
  *g_MapOverlayChoice[0] = kOverlayZones;
  for (s8 m : {3, 4, 5, 8}) {
    mission = m;
    const auto zones = map_only(map(), kZoneU, kZoneV);
    ASSERT_EQ(zones.size(), m == 4 || m == 5 ? 1u : 0u) << int(m);
    if (zones.empty()) continue;
    // Around (20000, 20000), the map's radius Rc = Ro = 2500: 40 pixels.
    EXPECT_EQ(zones[0].v[0].x, 72 - 40);
    EXPECT_EQ(zones[0].v[1].y, 200 + 40);
  }
}

TEST_F(HudRadarMap, PingRingGrowsWhileItFades) {
  choose(kOverlayPing);
  const ObjectP pinged = unit(7);
  pinged->pos = Vec4{kPlayerX, 0, kPlayerZ, 1};
  refresh = pinged.addr();
  auto ring = map_only(map(), kZoneU, kZoneV);
  EXPECT_EQ(work()->ping_handle, pinged.addr() | 1);
  EXPECT_FLOAT_EQ(work()->countdown, radar_k::kMapOverlay.ping_start);  // the map does not lower it
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(ring[0].colour, 0u);  // phase 0: faded out, full size
  EXPECT_EQ(ring[0].v[1].x - ring[0].v[0].x, 80);
  // Within a period of 30 the ring is small and bright early, large and faint late.
  struct Step {
    f32 timer;
    s32 size;
    u32 colour;
  } steps[] = {{299, 2, 0x7A00005Cu}, {285, 40, 0x3F000030u}, {271, 76, 0x04000003u}};
  for (const Step& s : steps) {
    work()->countdown = s.timer;
    ring = map_only(map(), kZoneU, kZoneV);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_NEAR(ring[0].v[1].x - ring[0].v[0].x, s.size, 1) << s.timer;
    EXPECT_EQ(ring[0].colour, s.colour) << s.timer;
  }
  work()->countdown = 0;
  EXPECT_TRUE(map_only(map(), kZoneU, kZoneV).empty());

  // The radar lowers the timer by its own step; a pinged object that dies stops the ring at
  // once while the timer runs on.
  *g_ft_delta_60HzTicks = 2.0f;
  work()->countdown = 100;
  EXPECT_EQ(map_only(radar(), kZoneU, kZoneV).size(), 1u);
  EXPECT_FLOAT_EQ(work()->countdown, 99);
  m.fake(Obj_FromHandle, [](Game, ObjMgrP, u32) { return ObjectP{}; });
  EXPECT_TRUE(map_only(radar(), kZoneU, kZoneV).empty());
  EXPECT_FLOAT_EQ(work()->countdown, 98);
}

TEST_F(HudRadarMap, DashedLinesOfTheMissionsThirteenOnTheMapFiftyOnTheRadar) {
  const struct {
    s8 mission;
    s32 lines;
  } cases[] = {{5, 1}, {18, 3}, {19, 1}, {27, 1}, {6, 0}};
  for (const auto& c : cases) {
    mission = c.mission;
    EXPECT_EQ(lines(map()), 13 * c.lines) << int(c.mission);
    EXPECT_EQ(lines(radar()), 50 * c.lines) << int(c.mission);
  }
  // Mission 5's line on the map: the first dash starts at its first end.
  mission = 5;
  const Vec4 l = *g_RadarLineTable[0];
  for (const Drawn& d : map()) {
    if (!(d.prim == 1 && d.vtype == 0x800100)) continue;
    EXPECT_EQ(d.v[0].x, static_cast<s32>((l.x + kOb - 16000) * 0.016f + 8));
    EXPECT_EQ(d.v[0].y, static_cast<s32>((l.y + kOb - 16000) * 0.016f + 136));
    break;
  }
}

}  // namespace
