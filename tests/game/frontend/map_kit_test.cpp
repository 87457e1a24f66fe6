// The campaign map's drawing kit through the software GE, over a planted sheet: the bands
// between locations, the arrows growing head first, the marker pictures' alpha, the reveal box
// and the crosshair; and the location icons, the state setter and the cursor position.
#include <map>
#include <set>

#include "game/engine/resources/res_registry.h"
#include "game/flow/respack/respack.h"
#include "game/frontend/map/map_kit.h"
#include "game/frontend/title_kit.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/hud/hud.h"
#include "game/mission/campaign/campaign.h"
#include "tests/game/frontend/front_ge_fixture.h"

namespace {

constexpr u32 kMapKitSheet = 0x09600000, kMapKitRecord = 0x096B0000;

// A picture of the planted sheet: texture corners (0, 0) and (w, h).
u32 map_kit_picture(s32 entry, s32 picture) {
  return kMapKitSheet + 0x100 * static_cast<u32>(entry) + 0x40 * static_cast<u32>(picture);
}

class MapKit : public FrontGeTest {
 protected:
  void SetUp() override {
    FrontGeTest::SetUp();
    m.fake(Color_Scale, [](Game, u32 colour, f32 f) {
      u32 out = 0;
      for (u32 shift = 0; shift < 32; shift += 8)
        out |= (static_cast<u32>(static_cast<f32>((colour >> shift) & 0xFF) * f) & 0xFF) << shift;
      return out;
    });
    m.fake(ResPack_GetRecord,
           [](Game, ResPackViewP, s32 entry, s32 picture) { return map_kit_picture(entry, picture); });
    m.fake(Res_GetByName);
    m.fake(Gfx_SetTexWrap);
    m.fake(Gfx_SetTexFilter);
    m.fake(Campaign_GetMapLink, [this](Game, s32 n, s32) { return opening[n]; });
    m.fake(Campaign_GetMapNodeByte, [this](Game, s32 n, s32 k) {
      const auto it = links.find(n);
      return it != links.end() && k < static_cast<s32>(it->second.size()) ? it->second[k] : 255;
    });
    for (s32 e = 0; e < 80; ++e)
      for (s32 p = 0; p < 2; ++p) plant_picture(e, p, 16, 16);
    r->viewX = 0;
    r->viewY = 0;
    r->viewZoom = 1.0f;
    r->fade = 1.0f;
    r->chapter = 0;
    for (s32 n = 0; n < kMapKitLocations; ++n) {
      opening[n] = 0;
      g_MapLocationPlaces[n]->place = MapPlace{static_cast<s16>(20 * n), 20};
    }
    place(0, 100, 100);
    place(5, 300, 100);
    place(6, 100, 200);
    k_MapKitShape->gapStart = 0.0;
    k_MapKitShape->gapEnd = 0.0;
    k_MapKitShape->halfWidth = 3.0f;
    k_MapKitShape->headLength = 10.0f;
  }
  void plant_picture(s32 entry, s32 picture, u16 w, u16 h) {
    const Ptr<SheetCorner> c(map_kit_picture(entry, picture));
    const u16 uv[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (s32 i = 0; i < 4; ++i) {
      c[i].u = uv[i][0];
      c[i].v = uv[i][1];
    }
  }
  void place(s32 n, s16 x, s16 y) { g_MapLocationPlaces[n]->place = MapPlace{x, y}; }
  // The rows of column x that are not white, from y0 to y1.
  std::vector<s32> rows_drawn(s32 x, s32 y0, s32 y1) const {
    std::vector<s32> out;
    for (s32 y = y0; y <= y1; ++y)
      if (px(x, y) != 0x7FFF) out.push_back(y);
    return out;
  }
  std::vector<s32> columns_drawn(s32 y, s32 x0, s32 x1) const {
    std::vector<s32> out;
    for (s32 x = x0; x <= x1; ++x)
      if (px(x, y) != 0x7FFF) out.push_back(x);
    return out;
  }
  u32 red(s32 x, s32 y) const { return px(x, y) & 31; }

  MapStateRecordP r{kMapKitRecord};
  std::map<s32, s32> opening;
  std::map<s32, std::vector<s32>> links;
};

TEST_F(MapKit, ABandIsFourPixelsWideAndFadesWithTheRamp) {
  // 0 and 5 list each other; 5 lists itself; 6 opens only in chapter 2.
  links = {{0, {5, 255, 6}}, {5, {0, 5}}};
  opening[6] = 2;
  std::vector<u32> shades;
  for (f32 ramp : {1.0f, 0.5f, 0.0f}) {
    r->fade = ramp;
    draw([&] { MapScreen_DrawMap(g(), r, 0); });
    if (ramp == 0.0f) {
      EXPECT_TRUE(rows_drawn(200, 90, 110).empty());
      continue;
    }
    EXPECT_EQ(rows_drawn(200, 90, 110), (std::vector<s32>{98, 99, 100, 101}));
    EXPECT_EQ(rows_drawn(150, 90, 110), (std::vector<s32>{98, 99, 100, 101}));
    // Along the whole link, not beyond it; nothing towards the closed location 6.
    EXPECT_EQ(columns_drawn(100, 80, 320).front(), 100);
    EXPECT_EQ(columns_drawn(100, 80, 320).back(), 299);
    EXPECT_TRUE(rows_drawn(100, 105, 200).empty());
    shades.push_back(red(200, 100));
  }
  EXPECT_LT(shades[0], shades[1]);  // the ramp lightens it
  // One band for the two-way link and one empty one for the self-link.
  draw([&] { MapScreen_DrawMap(g(), r, 0); });
  EXPECT_EQ(next_block - kVertices, 2u * 48u);
  // A link opened before this chapter is fainter.
  r->fade = 1.0f;
  r->chapter = 1;
  draw([&] { MapScreen_DrawMap(g(), r, 0); });
  EXPECT_GT(red(200, 100), shades[0]);
}

TEST_F(MapKit, BandsGrowAfterTheDelayInModeOne) {
  links = {{0, {5}}};
  const MapKitShape k = *k_MapKitShape;
  struct Case {
    s32 timer;
    s32 last_column;  // -1: nothing
  } const cases[] = {{k.growDelay, -1},
                     {k.growDelay + static_cast<s32>(k.growDuration) / 2, 199},
                     {k.growDelay + static_cast<s32>(k.growDuration) * 3, 299}};
  for (const Case& c : cases) {
    r->timer = c.timer;
    draw([&] { MapScreen_DrawMap(g(), r, 1); });
    const std::vector<s32> cols = columns_drawn(100, 80, 320);
    if (c.last_column < 0) {
      EXPECT_TRUE(cols.empty()) << c.timer;
    } else {
      ASSERT_FALSE(cols.empty()) << c.timer;
      EXPECT_EQ(cols.back(), c.last_column) << c.timer;
    }
  }
}

TEST_F(MapKit, AnArrowGrowsOverItsDurationHeadBeforeShaft) {
  struct Case {
    s32 age;
    s32 head_from;
  } const cases[] = {{0, 100}, {4, 200}, {8, 300}, {12, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    draw([&] { MapScreen_DrawMapB(g(), r, 0, 5, 0xFF000000, kArrowGrow, 0, 0, 8, c.age); });
    // The head's block comes first, from L to L + K.
    const Ptr<s16> head(kVertices);
    EXPECT_EQ(head[2], c.head_from);
    EXPECT_EQ(head[5 + 2], c.head_from);
    EXPECT_EQ(head[10 + 2], c.head_from + 10);
    const std::vector<s32> cols = columns_drawn(100, 90, 320);
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols.front(), 100);
    EXPECT_EQ(cols.back(), c.head_from + 9);
    EXPECT_EQ(static_cast<s32>(cols.size()), c.head_from - 100 + 10);  // no gap between shaft and head
    EXPECT_EQ(rows_drawn(c.head_from + 5, 90, 110), (std::vector<s32>{97, 98, 99, 100, 101, 102}));
  }
  // The sentinel takes the default duration and the state's timer; flag 2 shifts by (1, 1);
  // flag 8 takes the other half width.
  r->timer = static_cast<s32>(k_MapKitShape->defaultDuration) / 2;
  draw([&] { MapScreen_DrawMapB(g(), r, 0, 5, 0xFF000000, kArrowGrow | kArrowShadow | kArrowNarrow, 0, 0, -1, -1); });
  EXPECT_EQ(columns_drawn(101, 90, 320).front(), 101);
  EXPECT_EQ(columns_drawn(101, 90, 320).back(), 200 + 1 + 9);
  EXPECT_EQ(rows_drawn(150, 90, 110), (std::vector<s32>{97, 98, 99, 100, 101, 102, 103, 104}));
}

TEST_F(MapKit, MarkerPicturesTakeTheirAlphaAndSize) {
  plant_picture(40, 0, 20, 10);
  const Ptr<MapPlace> at(0x096B0100);
  *at = MapPlace{120, 68};
  r->viewZoom = 2.0f;
  std::vector<u32> shades;
  for (f32 alpha : {1.0f, 0.5f, 0.0f}) {
    draw([&] { MapScreen_DrawMapC(g(), r, 40, at, 0.5f, alpha); });
    EXPECT_EQ(load<u32>(kVertices + 4), (static_cast<u32>(alpha * 255.0f) << 24) | 0x808080u);
    shades.push_back(red(240, 136));
  }
  EXPECT_LT(shades[0], shades[1]);
  EXPECT_LT(shades[1], shades[2]);
  EXPECT_EQ(shades[2], 31u);
  // 20 × 10 texels at scale 2 and size 0.5, centred on (240, 136).
  draw([&] { MapScreen_DrawMapC(g(), r, 40, at, 0.5f, 1.0f); });
  EXPECT_EQ(columns_drawn(136, 220, 260), [] {
    std::vector<s32> v;
    for (s32 x = 230; x < 250; ++x) v.push_back(x);
    return v;
  }());
  EXPECT_EQ(rows_drawn(240, 120, 150).front(), 131);
  EXPECT_EQ(rows_drawn(240, 120, 150).back(), 140);
}

TEST_F(MapKit, TheRevealGrowsThenBlinksThenEnds) {
  const MapRectP rect(0x096B0200);
  *rect = MapRect{100, 50, 80, 40};
  for (s32 step = 0; step <= 16; ++step) {
    SCOPED_TRACE(step);
    s32 result = -1;
    draw([&] { result = MapScreen_DrawReveal(g(), rect, step); });
    EXPECT_EQ(result, step >= 14 && step % 2 == 0 ? 0 : 1);
    const bool drawn = next_block != kVertices;
    EXPECT_EQ(drawn, step <= 4 || (step % 2 == 0 && step < 13));
  }
  // The whole box's outline; inside it nothing.
  draw([&] { MapScreen_DrawReveal(g(), rect, 6); });
  EXPECT_EQ(px(140, 50), 0);
  EXPECT_EQ(px(100, 70), 0);
  EXPECT_EQ(px(180, 70), 0);
  EXPECT_EQ(px(140, 90), 0);
  EXPECT_EQ(px(140, 70), 0x7FFF);
  // Half way (K = 4, step 2): 40 × 20 in the middle.
  draw([&] { MapScreen_DrawReveal(g(), rect, 2); });
  EXPECT_EQ(px(140, 60), 0);
  EXPECT_EQ(px(120, 70), 0);
  EXPECT_EQ(px(140, 50), 0x7FFF);
  EXPECT_EQ(px(140, 70), 0x7FFF);
}

TEST_F(MapKit, TheCrosshairFollowsSixAtATimeAndSnapsWithinFive) {
  *g_MapCrosshairPos = MapPlace{0, 0};
  const std::pair<s16, s16> expected[] = {{6, 3}, {12, 3}, {18, 3}, {20, 3}, {20, 3}};
  for (auto [x, y] : expected) {
    draw([&] { MapScreen_DrawCrosshair(g(), 20, 3, 0, 1.0f); });
    EXPECT_EQ(g_MapCrosshairPos->x, x);
    EXPECT_EQ(g_MapCrosshairPos->y, y);
  }
  // Two lines through the point.
  draw([&] { MapScreen_DrawCrosshair(g(), 200, 100, 1, 1.0f); });
  EXPECT_EQ(g_MapCrosshairPos->x, 200);
  EXPECT_NE(px(200, 30), 0x7FFF);
  EXPECT_NE(px(30, 100), 0x7FFF);
  EXPECT_EQ(px(30, 30), 0x7FFF);
  draw([&] { MapScreen_DrawCrosshair(g(), 150, 180, 0, 1.0f); });
  EXPECT_EQ(g_MapCrosshairPos->x, 194);
  EXPECT_EQ(g_MapCrosshairPos->y, 106);
}

TEST_F(MapKit, IconsAppearOnePerFrameAndTheSelectionBlinks) {
  auto& at = m.fake(MapScreen_DrawSpriteAt);
  auto& keep = m.fake(MapScreen_DrawSpriteAtKeep);
  std::vector<u32> colours;
  m.fake(Color_Scale, [&](Game, u32 colour, f32) {
    colours.push_back(colour);
    return colour;
  });
  opening[9] = 3;  // closed: not drawn
  r->areaShown = 4;
  r->nodeShown = 4;
  const auto icons = [&] {
    std::vector<s32> out;
    for (const auto& c : at.calls) out.push_back(std::get<0>(c));
    return out;
  };
  for (s32 timer : {0, 1, 15, 40}) {
    at.calls.clear();
    r->timer = timer;
    draw([&] { MapScreen_DrawIcons(g(), r, -1, 1); });
    EXPECT_EQ(static_cast<s32>(at.count()), std::min(timer, 15) - (timer > 9 ? 1 : 0)) << timer;
  }
  // Icons by what the location is: near ones 0..3, the area, visited ones.
  r->visitedLocations = 0x0003;
  at.calls.clear();
  draw([&] { MapScreen_DrawIcons(g(), r, -1, 0); });
  EXPECT_EQ(icons(), (std::vector<s32>{32, 32, 34, 34, 23, 33, 33, 33, 33, 33, 33, 33, 33, 33}));
  // The selected location blinks from frame 15 of every 30 and keeps its position.
  r->nodeShown = 7;
  for (s32 timer : {14, 15, 44, 45}) {
    colours.clear();
    keep.calls.clear();
    r->timer = timer;
    draw([&] { MapScreen_DrawIcons(g(), r, 7, 0); });
    EXPECT_EQ(keep.count(), 1u);
    EXPECT_EQ(colours[1 + 7], timer % 30 >= 15 ? 0xFF404040u : 0xFF7F7F7Fu) << timer;
    EXPECT_EQ(colours[1 + 6], 0xFF7F7F7Fu);
  }
}

TEST_F(MapKit, TheKeptPositionIsTheCursorWhileTheRampIsOn) {
  const Ptr<MapPlace> at(0x096B0100), out(0x096B0110);
  *at = MapPlace{50, 60};
  r->viewX = 10;
  r->viewY = 20;
  r->viewZoom = 2.0f;
  *g_MapLastSpritePos = MapPlace{1, 1};
  r->fade = 0.0f;
  draw([&] { MapScreen_DrawSpriteAtKeep(g(), 23, 0, at, r); });
  MapScreen_GetCursorPos(g(), out);
  EXPECT_EQ(out->x, 1);
  r->fade = 0.25f;
  draw([&] {
    GeList_PutWord(g(), ge_current_list(), 0x12800102);
    GeList_SetColor(g(), ge_current_list(), 0xFF000000);
    MapScreen_DrawSpriteAtKeep(g(), 23, 0, at, r);
  });
  MapScreen_GetCursorPos(g(), out);
  EXPECT_EQ(out->x, 110);
  EXPECT_EQ(out->y, 140);
  // The sprite is the picture's texel size around it.
  EXPECT_EQ(columns_drawn(140, 90, 130).front(), 102);
  EXPECT_EQ(columns_drawn(140, 90, 130).back(), 117);
}

TEST_F(MapKit, SetStateRestartsTheTimerAtFullRamp) {
  r->mapState = 3;
  r->timer = 77;
  r->fade = 0.2f;
  MapScreen_SetState(g(), r, 9);
  EXPECT_EQ(r->prevState, 3);
  EXPECT_EQ(r->mapState, 9);
  EXPECT_EQ(r->timer, 0);
  EXPECT_EQ(r->fade, k_MapKitShape->full);
}

TEST_F(MapKit, TheStaticInitialiserUnbindsTheSheetAndInitBindsIt) {
  g_MapSheet->pack = 0x1234;
  MapScreen_StaticInit(g());
  EXPECT_EQ(g_MapSheet->pack, 0u);
  auto& bind = m.fake(ResTable_Bind);
  std::string name;
  m.fake(Res_GetByName, [&](Game, Ptr<const char> n) {
    name = n.host();
    return 0x4321u;
  });
  MapScreen_InitKit(g());
  EXPECT_EQ(name, "map_sheet");
  ASSERT_EQ(bind.count(), 1u);
  EXPECT_EQ(std::get<0>(bind.calls[0]).addr(), g_MapSheet.addr);
  EXPECT_EQ(std::get<1>(bind.calls[0]), 0x4321u);
}

TEST_F(MapKit, LinksAndMarkersOutsideTheKitsLocationsAreNotDrawn) {
  links = {{0, {15, 200}}};
  draw([&] { MapScreen_DrawMap(g(), r, 0); });
  EXPECT_EQ(next_block, kVertices);
  draw([&] { MapScreen_DrawMapB(g(), r, 0, 15, 0xFF000000, 0, 0, 0, 8, 8); });
  EXPECT_EQ(next_block, kVertices);
  m.fake(Campaign_GetMissionAttr, [](Game, s32) { return 15; });
  draw([&] { MapScreen_DrawMissionMarker(g(), r, 3, 0); });
  EXPECT_EQ(next_block, kVertices);
}

TEST_F(MapKit, PicturesTheSheetLacksAreNotDrawn) {
  // A sheet without the kit's pictures (one whose name the registry does not know answers no
  // record): bands, arrows, frame and markers draw nothing, and nothing is read from guest
  // address 0; a kept icon still gives the cursor its place.
  m.fake(ResPack_GetRecord, [](Game, ResPackViewP, s32, s32) { return 0u; });
  links = {{0, {5}}};
  const Ptr<MapPlace> at(0x096B0100), out(0x096B0110);
  *at = MapPlace{50, 60};
  draw([&] {
    MapScreen_DrawFrame(g(), r, 0);
    MapScreen_DrawMap(g(), r, 0);
    MapScreen_DrawMapB(g(), r, 0, 5, 0xFF000000, 0, 0, 0, 8, 8);
    MapScreen_DrawMapC(g(), r, 35, at, 1.0f, 1.0f);
    MapScreen_DrawSpriteAtKeep(g(), 23, 0, at, r);
  });
  EXPECT_EQ(next_block, kVertices);
  for (s32 y = 0; y < 272; y += 2) EXPECT_TRUE(columns_drawn(y, 0, 479).empty()) << y;
  MapScreen_GetCursorPos(g(), out);
  EXPECT_EQ(out->x, 50);
  EXPECT_EQ(out->y, 60);
}

}  // namespace
