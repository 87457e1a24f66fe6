// The segment tests of one cell, in the tile-local frame: sea and land, the texel's water, the
// coarse level's tie, the box test and the tile object's faces.
#include <cmath>

#include "tests/game/world/stage_fixture.h"

namespace {

using namespace stage_mem;

Vec4 at(f32 x, f32 y, f32 z) { return Vec4{x, y, z, 1}; }

class CellTests : public StageTest {
 protected:
  // Cell (5, 5) of tile type 1: local x and z from 20 to 24.
  static constexpr s32 kCell = 0x55;
  s32 cell(Vec4 s, Vec4 e, s32 level = 0, s32 c = 0x44) { return Terrain_TestCell(g(), probe(s, e), 1, c, level); }
  CollProbe result() { return m.peek<CollProbe>(kScratch); }
  void set_texture(s32 c, u16 tex) { m.poke<u16>(kCellTex + 16 + 2 * static_cast<u32>(c), tex); }
};

TEST_F(CellTests, SeaLandAndTexels) {
  // Cell 0x44: local x and z from 16 to 20. Its terrain below the sea, bit 13: the sea plane.
  plant_terrain([](s32, f32, f32) { return -1.0f; }, [](s32, s32 c) -> u16 { return c == 0x44 ? 0x2000 : 0; });
  prepare();
  EXPECT_EQ(cell(at(17, 5, 18), at(17, -5, 18)), 2);
  EXPECT_FLOAT_EQ(result().hitPos.y, 0.0f);
  EXPECT_FLOAT_EQ(result().hitDist, 5.0f);
  EXPECT_FLOAT_EQ(result().hitNormal.y, 1.0f);

  // Bit 14 with terrain above the sea: the block is never looked at.
  plant_terrain([](s32, f32, f32) { return 2.0f; }, [](s32, s32 c) -> u16 { return c == 0x44 ? 0x4000 : 0; });
  prepare();
  EXPECT_EQ(cell(at(17, 5, 18), at(17, -5, 18)), 2);
  EXPECT_FLOAT_EQ(result().hitPos.y, 0.0f);

  plant_terrain([](s32, f32, f32) { return 1.0f; }, [](s32, s32) -> u16 { return 0; });
  prepare();
  struct Case {
    const char* what;
    Vec4 s, e;
    u16 texture;
    s32 code;
    f32 y;
  };
  const Case cases[] = {
      {"land", at(17, 5, 18), at(17, -5, 18), 0, 1, 1.0f},
      {"ending on the plane", at(17, 5, 18), at(17, 1, 18), 0, 0, 0},
      {"upward through it", at(17, -3, 18), at(17, 5, 18), 0, 0, 0},
      {"alpha 174 is water", at(17, 5, 18), at(17, -5, 18), 2, 2, 1.0f},
      {"alpha 175 is land", at(17, 5, 18), at(17, -5, 18), 3, 1, 1.0f},
      {"the hit outside the cell's square", at(14, 5, 18), at(14, -5, 18), 0, 0, 0},
  };
  for (const Case& c : cases) {
    set_texture(0x44, c.texture);
    EXPECT_EQ(cell(c.s, c.e), c.code) << c.what;
    if (c.code) {
      EXPECT_FLOAT_EQ(result().hitPos.y, c.y) << c.what;
      EXPECT_EQ(result().hitNormal.w, 0.0f) << c.what;
    } else {
      EXPECT_EQ(result().hitDist, 1e6f) << c.what;  // the probe untouched
    }
  }
  // A reach short of the plane.
  EXPECT_EQ(Terrain_TestCell(g(), probe(at(17, 5, 18), at(17, -5, 18), 3.0f), 1, 0x44, 0), 0);
}

TEST_F(CellTests, TheCoarseLevelAndItsTie) {
  prepare();
  // Both coarse triangles hold the diagonal lx = lz: plane 9, tilted about that line, wins.
  const u32 planes = (kBlockSet + 0x840 + 280 * 0x44 + 15) & ~15u;
  const f32 a = 0.3f, l = std::sqrt(1 + 2 * a * a);
  const f32 p8[4] = {0, 1, 0, 1}, p9[4] = {a / l, 1 / l, -a / l, 1 / l};
  for (u32 i = 0; i < 4; ++i) m.poke<f32>(planes + 128 + 4 * i, p8[i]), m.poke<f32>(planes + 144 + 4 * i, p9[i]);
  ASSERT_EQ(cell(at(17, 5, 17), at(17, -5, 17), 1), 1);
  EXPECT_FLOAT_EQ(result().hitNormal.x, a / l);
  EXPECT_FLOAT_EQ(result().hitPos.y, 1.0f);
  // Off the diagonal only the triangle holding the point answers.
  ASSERT_EQ(cell(at(19, 5, 17), at(19, -5, 17), 1), 1);
  EXPECT_FLOAT_EQ(result().hitNormal.x, 0.0f);
}

TEST_F(CellTests, TheBoxTest) {
  const u32 half = kScratch + 0x200, centre = kScratch + 0x210;
  for (u32 i = 0; i < 3; ++i) m.poke<f32>(half + 4 * i, 1.0f), m.poke<f32>(centre + 4 * i, 10.0f);
  const auto hits = [&](Vec4 s, Vec4 e, f32 reach = 1e6f) {
    return Terrain_SegmentHitsBox(g(), Ptr<const f32>(half), Ptr<const f32>(centre), probe(s, e, reach));
  };
  struct Case {
    const char* what;
    Vec4 s, e;
    f32 reach;
    s32 hit;
  };
  const Case cases[] = {
      {"through", at(5, 10, 10), at(15, 10, 10), 1e6f, 1},
      {"starting inside", at(10.5f, 10, 10), at(40, 40, 40), 1e6f, 1},
      {"ending inside", at(0, 0, 0), at(10, 10.5f, 10), 1e6f, 1},
      {"both ends beyond one face", at(12, 0, 0), at(12, 20, 20), 1e6f, 0},
      {"passing beside", at(5, 12, 10), at(15, 11.5f, 10), 1e6f, 0},
      {"on an edge", at(5, 11, 11), at(15, 11, 11), 1e6f, 1},
      {"diagonal, three faces facing", at(5, 5, 5), at(15, 15, 15), 1e6f, 1},
      {"the face beyond the reach", at(5, 10, 10), at(15, 10, 10), 3.0f, 0},
      {"no length outside", at(5, 10, 10), at(5, 10, 10), 1e6f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(hits(c.s, c.e, c.reach), c.hit) << c.what;
  EXPECT_EQ(probe(at(0, 0, 0), at(1, 1, 1)).addr(), kScratch);  // the probe is only read
}

TEST_F(CellTests, TheTileObject) {
  prepare();
  struct Case {
    const char* what;
    Vec4 s, e;
    s32 cell;
    s32 hit;
    Vec4 pos, normal;
  };
  const Case cases[] = {
      {"the wall facing −x (a face)", at(18, 1, 22), at(26, 1, 22), kCell, 1, at(20.5f, 1, 22), Vec4{-1, 0, 0, 0}},
      {"the wall facing +x (ready)", at(26, 1, 22), at(18, 1, 22), kCell, 1, at(23.5f, 1, 22), Vec4{1, 0, 0, 0}},
      {"the roof (a quad)", at(22, 10, 22), at(22, -10, 22), kCell, 1, at(22, 3, 22), Vec4{0, 1, 0, 0}},
      {"beside the walls", at(18, 1, 20.2f), at(26, 1, 20.2f), kCell, 0, {}, {}},
      {"no object in the cell", at(18, 1, 22), at(26, 1, 22), 0x56, 0, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Terrain_TestTileObject(g(), probe(c.s, c.e), 1, c.cell), c.hit) << c.what;
    if (!c.hit) continue;
    EXPECT_NEAR(result().hitPos.x, c.pos.x, 1e-5f) << c.what;
    EXPECT_NEAR(result().hitPos.y, c.pos.y, 1e-5f) << c.what;
    EXPECT_NEAR(result().hitPos.z, c.pos.z, 1e-5f) << c.what;
    EXPECT_NEAR(result().hitNormal.x, c.normal.x, 1e-5f) << c.what;
    EXPECT_NEAR(result().hitNormal.y, c.normal.y, 1e-5f) << c.what;
  }
  EXPECT_EQ(Terrain_TestTileObject(g(), probe(at(18, 1, 22), at(26, 1, 22)), 2, kCell), 0);  // type 2 has none
}

}  // namespace
