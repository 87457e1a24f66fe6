// The briefing's terrain map and frame box through the software GE: the height field and its
// grid appear with the fade, the zoom is capped by the grid size, the tallest cells put their
// lines at the top, small maps draw only the cells the stepping reaches, and the frame box is
// cut to its screen area.
#include <vector>

#include "game/frontend/briefing/briefing.h"
#include "game/gfx/sort/object_sort.h"
#include "tests/game/frontend/front_ge_fixture.h"

namespace {

constexpr u32 kBgeWork = 0x096A0000, kBgeView = 0x096A1000, kBgeMap = 0x096B0000, kBgeMatrix = 0x096A2000;
constexpr u32 kBgeDepth = 0x04088000;

class BriefGe : public FrontGeTest {
 protected:
  void SetUp() override {
    FrontGeTest::SetUp();
    m.fake(Gfx_BeginObject);
    m.fake(Gfx_EndObject);
    // The map's world: x and z of -1..1 across the screen (O = 1, W = 2).
    k_BriefShape->worldOffset = 1.0f;
    k_BriefShape->worldSize = 2.0f;
    k_BriefShape->heightFactor = 1.0f;
    for (u32 i = 0; i < sizeof(BriefWork); i += 4) m.poke<u32>(kBgeWork + i, 0);
    for (u32 i = 0; i < 256; i += 4) m.poke<u32>(kBgeView + i, 0);
    work->mapView = kBgeView;
    work->mapScale = 1.0f;
    map(64, [](s32, s32) { return u8{10}; });
  }
  // A map of n x n cells with heights h(x, z), every colour opaque black.
  template <typename H>
  void map(s32 n, H h) {
    BriefMapHeaderP(kBgeMap)->grid_width = static_cast<s16>(n);
    BriefMapHeaderP(kBgeMap)->height_scale = 0.5f;
    for (u32 c = 0; c < 256; ++c) m.poke<u16>(kBgeMap + 16 + 2 * c, 0xF000);
    for (s32 x = 0; x < n; ++x)
      for (s32 z = 0; z < n; ++z) m.poke<u8>(kBgeMap + 528 + static_cast<u32>(x * n + z), h(x, z));
    work->mapRes = kBgeMap;
    work->palette = kBgeMap + 16;
    work->heightGrid = kBgeMap + 528;
  }
  // The map seen from above: identity projection, a view that turns world z into screen y,
  // clip x and y of -1..1 over the 480 x 272 screen, every depth passing.
  void draw_map() {
    draw([&] {
      const GeListP list = ge_current_list();
      GeList_DepthBuffer(g(), list, kBgeDepth, 512);
      GeList_PutWord(g(), list, 0xDE000001);  // depth test: always
      GeList_PutWord(g(), list, 0xE7000001);  // no depth writes
      const MtxP identity(kBgeMatrix), above(kBgeMatrix + 64);
      *identity = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
      *above = Mtx{{{1, 0, 0, 0}, {0, 0, 0.5f, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
      GeList_SetMatrix(g(), list, 0, identity);
      GeList_SetMatrix(g(), list, 1, above);
      for (const auto& [cmd, v] : std::initializer_list<std::pair<u32, f32>>{
               {0x42, 240}, {0x43, -136}, {0x44, 32767.5f}, {0x45, 2048}, {0x46, 2048}, {0x47, 32767.5f}})
        GeList_PutWord(g(), list, (cmd << 24) | ge_float24(v));
      GeList_PutWord(g(), list, 0x4C000000 | (1808 * 16));
      GeList_PutWord(g(), list, 0x4D000000 | (1912 * 16));
      GeList_PutWord(g(), list, 0xD4000000);
      GeList_PutWord(g(), list, 0xD5000000 | (271 << 10) | 479);
      Brief_DrawMap(g(), ObjectP{}, work);
    });
  }
  // The runs of pixels brighter than the row's darkest along row y, between x0 and x1.
  s32 bright_runs(s32 y, s32 x0, s32 x1) const {
    s32 darkest = 31;
    for (s32 x = x0; x < x1; ++x) darkest = std::min(darkest, px(x, y) & 31);
    s32 runs = 0;
    bool in = false;
    for (s32 x = x0; x < x1; ++x) {
      const bool bright = (px(x, y) & 31) > darkest + 3;
      if (bright && !in) ++runs;
      in = bright;
    }
    return runs;
  }
  bool untouched(s32 x0, s32 y0, s32 x1, s32 y1) const {
    for (s32 y = y0; y < y1; ++y)
      for (s32 x = x0; x < x1; ++x)
        if (px(x, y) != 0x7FFF) return false;
    return true;
  }
  // The k-th vertex of the triangle buffer and of the two line buffers.
  Ptr<BriefMapVertex> tri(s32 k) const { return Ptr<BriefMapVertex>(kVertices) + k; }
  Ptr<BriefMapVertex> zline(s32 k) const { return Ptr<BriefMapVertex>(kVertices + 0x8000) + k; }
  s32 count_words(u32 word, u32 from) const {
    s32 n = 0;
    for (u32 a = from; a < ge_current_list()->writePtr; a += 4) n += m.peek<u32>(a) == word ? 1 : 0;
    return n;
  }

  BriefWorkP work{kBgeWork};
};

TEST_F(BriefGe, TheMapAndItsGridAppearWithTheFade) {
  work->fadeLevel = 0;
  draw_map();
  EXPECT_TRUE(untouched(0, 0, 480, 272));  // the height field's alpha is 0, no line is shown
  EXPECT_EQ(work->cursorX, static_cast<s16>(1.0f / 2.0f * 88.0f + 14.0f));
  EXPECT_EQ(work->cursorY, static_cast<s16>(1.0f / 2.0f * 88.0f + 96.0f));

  work->fadeLevel = 32;
  draw_map();
  // Cells 16..47 around the centre: x 120..360, y 68..204; outside nothing.
  EXPECT_NE(px(240, 125), 0x7FFF);
  EXPECT_TRUE(untouched(0, 0, 110, 272));
  EXPECT_TRUE(untouched(370, 0, 480, 272));
  // Column k's line at x = 120 + 7.5 k; inside the field (column 0 lies on its left edge): 1..31.
  EXPECT_EQ(bright_runs(125, 122, 358), 31);

  work->fadeLevel = 16;
  draw_map();
  EXPECT_EQ(bright_runs(125, 122, 238), 15);  // the first sixteen columns only (1..15 here)
  EXPECT_EQ(bright_runs(125, 244, 358), 0);
}

TEST_F(BriefGe, TheZoomIsCappedByTheGridAndTallCellsPutTheirLinesOnTop) {
  map(64, [](s32 x, s32 z) { return static_cast<u8>(z == 6 ? 251 : z == 8 ? 250 : x); });
  work->mapScale = 10.0f;  // above 64 / 32
  work->fadeLevel = 32;
  draw_map();
  // Step 2 from cell 0: the strip's corners are two cells apart.
  EXPECT_EQ(tri(0)->y, 0);
  EXPECT_EQ(tri(1)->y, 2 * 127);
  // Column 0's lines: row 3 starts at cell 6 (height 251, the top), row 4 at cell 8.
  EXPECT_EQ(zline(6)->y, 0x7FFF);
  EXPECT_EQ(zline(8)->y, 250 * 127 + 1000);
  EXPECT_EQ(zline(0)->colour, 0x5FFF);
  EXPECT_EQ(tri(0)->colour, 0xC000);  // the palette's black AND the mask of zoom 2 (T2 <= 2 < T3)
}

TEST_F(BriefGe, ASmallMapDrawsOnlyTheCellsTheSteppingReaches) {
  map(40, [](s32, s32) { return u8{0}; });
  k_BriefShape->zoomMin = 1.5f;  // above 40 / 32: 27 positions per axis from cell 0 to 40
  work->fadeLevel = 32;
  const u32 from = ge_current_list()->writePtr;
  draw_map();
  EXPECT_EQ(count_words(0x04040004, from), 27 * 27);
  EXPECT_EQ(count_words(0x04010002, from), 2 * 27 * 27);
  // The last column's far corner is the grid's last cell, not one past it.
  EXPECT_EQ(tri(27 * 27 * 4 - 1)->x, static_cast<s16>(static_cast<f32>(39 - 20) / 40.0f * 65535.0f));

  // A zoom that steps nowhere draws no cell; the cursor is still placed.
  k_BriefShape->zoomMin = 0.0f;
  work->mapScale = 0.0f;
  work->cursorX = 0;
  const u32 flat = ge_current_list()->writePtr;
  Brief_DrawMap(g(), ObjectP{}, work);
  EXPECT_EQ(ge_current_list()->writePtr, flat);
  EXPECT_EQ(work->cursorX, 58);

  // No map resource: nothing at all.
  work->mapRes = 0;
  const u32 before = ge_current_list()->writePtr;
  Brief_DrawMap(g(), ObjectP{}, work);
  EXPECT_EQ(ge_current_list()->writePtr, before);
}

TEST_F(BriefGe, TheFrameBoxIsCutToItsArea) {
  draw([&] { Brief_DrawFrameBox(g(), 20, 100, 40, 40, 0x000000); });
  EXPECT_NE(px(30, 94), 0x7FFF);   // the top edge moved down to 94
  EXPECT_NE(px(16, 110), 0x7FFF);  // the left edge moved right to 16
  EXPECT_NE(px(30, 120), 0x7FFF);  // the bottom edge as asked
  EXPECT_TRUE(untouched(0, 70, 15, 130));
  EXPECT_TRUE(untouched(17, 95, 39, 119));  // inside the box
  EXPECT_TRUE(untouched(0, 75, 480, 93));

  draw([&] { Brief_DrawFrameBox(g(), 95, 180, 40, 40, 0x000000); });
  EXPECT_NE(px(100, 170), 0x7FFF);  // the right edge moved left to 100
  EXPECT_NE(px(90, 186), 0x7FFF);   // the bottom edge moved up to 186
  EXPECT_NE(px(75, 170), 0x7FFF);
  EXPECT_TRUE(untouched(102, 150, 130, 200));
  EXPECT_TRUE(untouched(60, 188, 130, 210));
}

}  // namespace
