// The cursor bar: the trail's arming, its images' progress and alphas, the restart on a move,
// and one image's lines in the list.
#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/window/window.h"
#include "tests/game/menu/menu_fixture.h"

namespace {

struct Image {
  s16 from_x, from_y, to_x, to_y;
  f32 t;
  u32 colour;
  s32 image;
};

class CursorBar : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    m.fake(Menu_CursorDrawLines, [this](Game, s16 fx, s16 fy, s16 tx, s16 ty, f32 t, u32 colour, s32 image) {
      images.push_back({fx, fy, tx, ty, t, colour, image});
    });
    Menu_CursorTrailClear(g());
  }
  // Draws frames at (x, y) until the trail is at rest there.
  void settle(s16 x, s16 y) {
    for (s32 i = 0; i < 12; ++i) Menu_CursorDraw(g(), x, y, kRgb);
    images.clear();
  }
  static constexpr u32 kRgb = 0x120800;
  std::vector<Image> images;
};

TEST_F(CursorBar, AtRestOneImageOfAlpha51StandsAtTheCursor) {
  settle(100, 50);
  Menu_CursorTrailSync(g());  // the trail restarts from the cursor and comes to rest there
  settle(100, 50);
  EXPECT_EQ(*g_CursorTrailCount, 6);
  for (s32 frame = 0; frame < 2; ++frame) {
    Menu_CursorTrailSync(g());  // nothing moved: changes nothing
    Menu_CursorDraw(g(), 100, 50, kRgb);
  }
  ASSERT_EQ(images.size(), 2u);
  for (const Image& i : images) {
    EXPECT_EQ(i.image, 0);
    EXPECT_FLOAT_EQ(i.t, 1.0f);
    EXPECT_EQ(i.colour, (51u << 24) | kRgb);
    EXPECT_EQ(i.to_x, 100);
    EXPECT_EQ(i.to_y, 50);
  }
  EXPECT_EQ(*g_CursorTrailCount, 6);
}

TEST_F(CursorBar, AMoveSendsSixImagesFromTheOldPositionOneFrameApart) {
  settle(100, 50);
  Menu_CursorTrailSync(g());
  EXPECT_EQ(*g_CursorTrailCount, 0);  // the previous trail had started all six
  EXPECT_EQ(g_CursorTrailFrom->x, 100);
  for (s32 frame = 0; frame < 6; ++frame) {
    images.clear();
    Menu_CursorDraw(g(), 160, 50, kRgb);
  }
  // The sixth frame: t 5/6 .. 0, slot 0 first, alphas 51 .. 1.
  ASSERT_EQ(images.size(), 6u);
  const u32 alphas[6] = {51, 25, 12, 6, 3, 1};
  for (s32 i = 0; i < 6; ++i) {
    EXPECT_EQ(images[i].image, i);
    EXPECT_NEAR(images[i].t, (5.0f - static_cast<f32>(i)) / 6.0f, 1e-6f) << i;
    EXPECT_EQ(images[i].colour, (alphas[i] << 24) | kRgb) << i;
    EXPECT_EQ(images[i].from_x, 100);
    EXPECT_EQ(images[i].to_x, 160);
  }
  images.clear();
  Menu_CursorDraw(g(), 160, 50, kRgb);  // the seventh: image 0 has arrived
  ASSERT_FALSE(images.empty());
  EXPECT_FLOAT_EQ(images[0].t, 1.0f);
  EXPECT_EQ(g_CursorTrailAt->x, 160);
}

TEST_F(CursorBar, AMoveDuringArmingKeepsTheCountAndAClearStartsFromTheCorner) {
  settle(100, 50);
  Menu_CursorTrailSync(g());
  Menu_CursorDraw(g(), 160, 50, kRgb);
  Menu_CursorDraw(g(), 160, 50, kRgb);  // two slots armed
  EXPECT_EQ(*g_CursorTrailCount, 2);
  Menu_CursorTrailSync(g());  // a move while arming frees the slots and keeps the count
  EXPECT_EQ(*g_CursorTrailCount, 2);
  EXPECT_EQ(g_CursorTrailFrom->x, 160);
  for (s32 i = 0; i < 6; ++i) EXPECT_EQ(*g_CursorTrail[i], 0);
  Menu_CursorTrailClear(g());
  EXPECT_EQ(*g_CursorTrailCount, 0);
  EXPECT_EQ(g_CursorTrailFrom->x, 0);
  EXPECT_EQ(g_CursorTrailAt->y, 0);
  images.clear();
  Menu_CursorDraw(g(), 30, 40, kRgb);
  ASSERT_EQ(images.size(), 1u);  // image 0, just armed
  EXPECT_EQ(images[0].from_x, 0);
  EXPECT_EQ(images[0].from_y, 0);
  EXPECT_NEAR(images[0].t, 0.0f, 1e-6f);
}

class CursorLines : public MenuTest {};

TEST_F(CursorLines, TheLeadingImageDrawsBothLinesAnAfterimageOnlyTheMovedAxis) {
  struct Case {
    s32 image;
    s16 to_x, to_y;
    f32 t;
    std::vector<std::array<s16, 2>> points;
  };
  // t 0.5 eases to 0.75: 100 + 0.75 * 60 = 145.
  const Case cases[] = {
      {0, 100, 50, 1.0f, {{100, 0}, {100, 272}, {0, 50}, {480, 50}}},
      {0, 160, 50, 0.5f, {{145, 0}, {145, 272}, {0, 50}, {480, 50}}},
      {3, 160, 50, 0.5f, {{145, 0}, {145, 272}}},
      {3, 100, 90, 0.5f, {{0, 80}, {480, 80}}},
  };
  for (const Case& c : cases) {
    materials.clear();
    const u32 from = mark();
    Menu_CursorDrawLines(g(), 100, 50, c.to_x, c.to_y, c.t, 0x33120800, c.image);
    const auto words = words_from(from);
    const auto blocks = blocks_from(from);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].vtype, kVtypeLine);
    ASSERT_EQ(blocks[0].prims.size(), 1u);
    EXPECT_EQ(blocks[0].prims[0], 0x04010000u | static_cast<u32>(c.points.size()));
    for (size_t k = 0; k < c.points.size(); ++k) {
      const u32 at = blocks[0].vertices + 6 * static_cast<u32>(k);
      EXPECT_EQ(load<s16>(at), c.points[k][0]) << "image " << c.image << " vertex " << k;
      EXPECT_EQ(load<s16>(at + 2), c.points[k][1]) << "image " << c.image << " vertex " << k;
    }
    EXPECT_EQ(materials, (std::vector<std::tuple<s32, s32>>{{2, 6}}));
    EXPECT_NE(std::find(words.begin(), words.end(), 0x55120800u), words.end());  // the colour's RGB
    EXPECT_NE(std::find(words.begin(), words.end(), 0x58000033u), words.end());  // and its alpha
  }
}

TEST_F(CursorLines, DimmingHalvesTheAlpha) {
  g_MesState->dim = 1;
  const u32 from = mark();
  Menu_CursorDrawLines(g(), 10, 10, 10, 10, 1.0f, 0x66000000, 0);
  const auto words = words_from(from);
  EXPECT_NE(std::find(words.begin(), words.end(), 0x58000033u), words.end());
}

}  // namespace
