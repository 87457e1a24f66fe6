// The world state: tile origins and accessors, the tile window that follows the camera, and the
// rewrite of the collision data (block planes, face and edge normals, counts cut at the end of
// their resource).
#include <bit>
#include <set>
#include <vector>

#include "game/engine/resources/res_registry.h"
#include "game/player/camera.h"
#include "game/units/targets/targets.h"
#include "tests/game/world/stage_fixture.h"

namespace {

using namespace stage_mem;

TEST_F(StageTest, TileOriginsAndAccessors) {
  // Types from 40 up have no entry in the origin table, so 200 leaves a map position without
  // effect.
  for (u32 p = 0; p < 256; ++p) m.poke<u8>(kTileMap + p, 200);  // no entry
  // Position 200 is column 8 of row 12, which gives the origin (8 * 32768, 12 * 32768). Position 5
  // would give (5 * 32768, 0).
  m.poke<u8>(kTileMap + 5, 3), m.poke<u8>(kTileMap + 200, 3);   // the later position wins
  // The two sides of the limit: 39 is the last type with an entry, while 40 would be written at 40
  // * 8 = 320, over the marker planted next.
  m.poke<u8>(kTileMap + 0, 39), m.poke<u8>(kTileMap + 1, 40);
  m.poke<u32>(g_TileOrigins.addr + 320, 0x12345678);  // just past the table
  Terrain_BuildTileOrigins(g());
  const auto origin = [&](s32 t) { return m.peek<TerrainTileOrigin>(Terrain_TileOrigin(g(), t).addr()); };
  EXPECT_EQ(origin(3).x, 8 * 32768.0f);
  EXPECT_EQ(origin(3).z, 12 * 32768.0f);
  EXPECT_EQ(origin(39).x, 0.0f);
  EXPECT_EQ(origin(39).z, 0.0f);
  // All ones is a NaN as a float and unequal even to itself, so the bits are compared.
  EXPECT_EQ(std::bit_cast<u32>(origin(7).x), 0xFFFFFFFFu);  // unused: all ones
  EXPECT_EQ(std::bit_cast<u32>(origin(7).z), 0xFFFFFFFFu);
  EXPECT_EQ(m.peek<u32>(g_TileOrigins.addr + 320), 0x12345678u);
  EXPECT_EQ(Terrain_TileOrigin(g(), 3).addr(), g_TileOrigins.addr + 24);

  struct Case {
    u32 addr;
    u32 (*get)(Game);
  };
  // Pairs each global with its accessor. The captureless lambdas turn the typed results into plain
  // addresses.
  const Case cases[] = {
      {g_TileMap.addr, [](Game g) { return Terrain_GetTileMap(g); }},
      {g_BlockSet.addr, [](Game g) { return Terrain_GetBlockSet(g); }},
      {g_ObjectSet.addr, [](Game g) { return Terrain_GetObjectSet(g); }},
      {g_TargetTable.addr, [](Game g) { return Terrain_GetTargetTable(g); }},
      {g_TerrainPalette.addr, [](Game g) { return Terrain_GetPalette(g); }},
      {g_CellTexTable.addr, [](Game g) { return Terrain_GetCellTexTable(g); }},
      {g_TileRayData.addr, [](Game g) { return Terrain_GetTileRayData(g); }},
      {g_BlockCopy.addr, [](Game g) { return Terrain_GetBlockCopy(g); }},
      {g_ObjectVertexCopy.addr, [](Game g) { return Terrain_GetObjectVertexCopy(g); }},
      {g_TargetVertexCopy.addr, [](Game g) { return Terrain_GetTargetVertexCopy(g); }},
  };
  u32 value = 0x08800000;
  for (const Case& c : cases) {
    // Every global gets a different value, so an accessor that reads a neighbour's global is
    // noticed.
    m.poke<u32>(c.addr, value += 0x100);
    EXPECT_EQ(c.get(g()), value) << std::hex << c.addr;
  }
  m.poke<u32>(g_TerrainTexturePtrs[2 * 4 + 3].addr(), 0x0A0B0C0D);
  EXPECT_EQ(Terrain_GetTexturePtr(g(), 2, 3), 0x0A0B0C0Du);
  // The OR is 0 only if all three results are 0.
  EXPECT_EQ(Terrain_GetSpareA(g()) | Terrain_GetSpareB(g()) | Terrain_GetSpareC(g()), 0u);
  m.poke<u32>(g_TargetTable.addr, 0);
  EXPECT_EQ(Terrain_GetTargetTable(g()), 0u);  // a stage without a target table
}

// Places the camera by hand. The faked lookup returns a blank object in the scratch area, whose
// position pass() sets before it runs one update of the window.
class TileWindow : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    m.poke(kScratch, GameObject{});
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kScratch); });
    // Fills the pool of free records, from which the updates below take theirs.
    Terrain_InitTilePool(g());
  }
  // Writes just x and z, at +32 and +40; the height between them stays 0.
  void pass(f32 x, f32 z) {
    m.poke<f32>(kScratch + 32, x);
    m.poke<f32>(kScratch + 40, z);
    Terrain_UpdateTileWindow(g());
  }
  std::vector<s32> window() {
    std::vector<s32> w;
    for (s32 i = 0; i < kTileRecords; ++i) w.push_back(m.peek<s16>(g_TileWindow[i].addr()));
    return w;
  }
  // The address of the record that serves a map position, or 0 if the position has none.
  u32 record_at(s32 p) { return m.peek<u32>(g_TileByPos[p].addr()); }
};

TEST_F(TileWindow, TheWindowFollowsTheCamera) {
  constexpr f32 T = 32768.0f;
  struct Case {
    f32 x, z;
    s32 col, row;
    std::vector<s32> cols, rows;  // the window's columns and rows, in order
  };
  // The window reaches two tiles to each side and is cut at the edges of the map, not shifted: 25
  // tiles in the middle, 15 at one edge, 9 in a corner.
  const Case cases[] = {
      {7.5f * T, 7.5f * T, 7, 7, {5, 6, 7, 8, 9}, {5, 6, 7, 8, 9}},
      {0.5f * T, 0.5f * T, 0, 0, {0, 1, 2}, {0, 1, 2}},
      {15.5f * T, 7.5f * T, 15, 7, {13, 14, 15}, {5, 6, 7, 8, 9}},
      {-0.5f * T, 0.5f * T, 0, 0, {0, 1, 2}, {0, 1, 2}},  // truncated toward zero
  };
  for (const Case& c : cases) {
    // Starts each case with a full pool, so the free count at the end depends on this case alone.
    Terrain_InitTilePool(g());
    pass(c.x, c.z);
    EXPECT_EQ(Terrain_GetViewTileCol(g()), c.col);
    EXPECT_EQ(Terrain_GetViewTileRow(g()), c.row);
    std::vector<s32> expected;
    // Columns are the outer loop, so the corner window reads 0, 16, 32, 1, 17, 33 and so on.
    // Entries past the last tile hold -1.
    for (s32 col : c.cols)
      for (s32 row : c.rows) expected.push_back(col + 16 * row);
    const std::vector<s32> w = window();
    for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i], i < expected.size() ? expected[i] : -1) << c.col << " " << i;
    // Holds the addresses of the records in use. If two positions shared a record, the set would
    // be smaller than the window.
    std::set<u32> records;
    for (s32 p = 0; p < 256; ++p) {
      const bool in = std::find(expected.begin(), expected.end(), p) != expected.end();
      EXPECT_EQ(record_at(p) != 0, in) << p;
      if (in) {
        const TerrainTileRecord r = m.peek<TerrainTileRecord>(record_at(p));
        EXPECT_EQ(r.flags, kTileInUse | kTileWanted);
        EXPECT_EQ(r.map_pos, p);
        records.insert(record_at(p));
      }
    }
    EXPECT_EQ(records.size(), expected.size());
    // Records taken and records free must add up to the whole pool: in a corner 9 are in use and
    // 16 are left.
    EXPECT_EQ(m.peek<s32>(g_TileFreeCount.addr), kTileRecords - static_cast<s32>(expected.size()));
  }
  // The last case left the camera at x = -0.5 tiles, which also counts as column 0 here.
  EXPECT_EQ(Terrain_TileIndexFromPos(g(), Ptr<const Vec4>(kScratch + 32)), 0);
}

// The window moves from columns 5 to 9 to columns 6 to 10. All 25 records are in use by then, so
// the five of column 5 have to be freed before column 10 can get any. The twenty tiles that stay
// must keep their records, since a changed address would mean that a tile was dropped and set up
// again.
TEST_F(TileWindow, MovingOneColumnSwapsFiveRecords) {
  pass(7.5f * 32768, 7.5f * 32768);
  u32 before[256];
  for (s32 p = 0; p < 256; ++p) before[p] = record_at(p);
  pass(8.5f * 32768, 7.5f * 32768);
  s32 kept = 0, freed = 0, taken = 0;
  for (s32 p = 0; p < 256; ++p) {
    const s32 col = p % 16;
    if (before[p] && record_at(p)) {
      ++kept;
      EXPECT_EQ(before[p], record_at(p));
    } else if (before[p]) {
      ++freed;
      EXPECT_EQ(col, 5);
    } else if (record_at(p)) {
      ++taken;
      EXPECT_EQ(col, 10);
    }
  }
  EXPECT_EQ(kept, 20);
  EXPECT_EQ(freed, 5);
  EXPECT_EQ(taken, 5);
}

TEST_F(TileWindow, ThePool) {
  std::set<u32> taken;
  // Empties the pool. The set shows that no record is handed out twice, and the next request
  // returns null.
  for (s32 i = 0; i < kTileRecords; ++i) {
    const TerrainTileRecordP r = Terrain_AllocTileRecord(g());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->flags, kTileInUse);
    taken.insert(r.addr());
  }
  EXPECT_EQ(taken.size(), static_cast<size_t>(kTileRecords));
  EXPECT_FALSE(Terrain_AllocTileRecord(g()));
  // A null record is ignored and must not raise the free count.
  Terrain_FreeTileRecord(g(), TerrainTileRecordP{});  // nothing
  EXPECT_EQ(m.peek<s32>(g_TileFreeCount.addr), 0);
  Terrain_FreeTileRecord(g(), g_TileRecords[3]);
  EXPECT_EQ(m.peek<s32>(g_TileFreeCount.addr), 1);
  // This record is the one free entry, so it has to come back.
  EXPECT_EQ(Terrain_AllocTileRecord(g()).addr(), g_TileRecords[3].addr());

  // A free with all 25 on the stack does nothing: it would write past the stack.
  Terrain_InitTilePool(g());
  // The word right behind the stack's 25 entries of 4 bytes, where a 26th push would land.
  const u32 past = g_TileFreeStack.addr + 4 * kTileRecords;
  const u32 word = m.peek<u32>(past);
  Terrain_FreeTileRecord(g(), g_TileRecords[0]);
  EXPECT_EQ(m.peek<s32>(g_TileFreeCount.addr), kTileRecords);
  EXPECT_EQ(m.peek<u32>(past), word);
}

// ---- the rewrite ----------------------------------------------------------------------------

class Rewrite : public StageTest {
 protected:
  // Blocks are 280 bytes apart, which is no multiple of 16: block 1 starts 8 bytes past a 16-byte
  // boundary.
  u32 block(u32 n) { return kBlockSet + 0x840 + 280 * n; }
  Vec4 plane(u32 at) { return Vec4{m.peek<f32>(at), m.peek<f32>(at + 4), m.peek<f32>(at + 8), m.peek<f32>(at + 12)}; }
  Vec4 triple(u32 at) { return Vec4{m.peek<f32>(at), m.peek<f32>(at + 4), m.peek<f32>(at + 8), 0}; }
};

// The planes start at the first 16-byte boundary inside the block, at +0 in block 0 and +8 in
// block 1. Ten planes of 16 bytes then end at +168 at the latest, well within 280. A point lies on
// such a plane when its product with the normal equals w, here y = 1.5.
TEST_F(Rewrite, FlatBlocksGiveTenLevelPlanesFromTheirFirstBoundary) {
  plant_terrain([](s32, f32, f32) { return 1.5f; }, [](s32, s32) -> u16 { return 0; });
  // Fills the 8 bytes that block 1 skips, to show that they stay untouched. Positions start at +8,
  // so the pattern does not disturb the centre vertex.
  m.poke<u32>(block(1), 0xA5A5A5A5), m.poke<u32>(block(1) + 4, 0x5A5A5A5A);
  prepare();
  for (u32 b : {0u, 1u}) {
    const u32 start = (block(b) + 15) & ~15u;
    EXPECT_EQ(start - block(b), b == 0 ? 0u : 8u);
    for (u32 k = 0; k < 10; ++k) {
      const Vec4 p = plane(start + 16 * k);
      EXPECT_FLOAT_EQ(p.x, 0.0f);
      EXPECT_FLOAT_EQ(p.y, 1.0f);  // (0, −S, 0) with S = −1: up
      EXPECT_FLOAT_EQ(p.z, 0.0f);
      EXPECT_FLOAT_EQ(p.w, 1.5f);  // −S × h
    }
  }
  EXPECT_EQ(m.peek<u32>(block(1)), 0xA5A5A5A5u);
  EXPECT_EQ(m.peek<u32>(block(1) + 4), 0x5A5A5A5Au);
}

// A rewritten triangle holds its normal at +0 and its three edge normals at +12, +24 and +36,
// together 48 bytes. That covers the first two vertices and the first 8 bytes of the third, whose
// position starts at 40 + 8 = 48 and so survives.
TEST_F(Rewrite, FacesGetNormalsAndKeepTheirLastVertex) {
  const u32 faces = kObjectSet + 0x1000;
  prepare();
  const Vec4 n = triple(faces), e0 = triple(faces + 12), e1 = triple(faces + 24), e2 = triple(faces + 36);
  EXPECT_FLOAT_EQ(n.x, -1.0f);  // the wall facing −x
  // Each edge normal has unit length and points into the face, towards the vertex off its edge.
  const Vec4 a{20.5f, 0, 21, 0}, b{20.5f, 0, 23, 0}, c{20.5f, 2.5f, 22, 0};
  // The product of an edge normal with the way from a point on the edge to the opposite vertex;
  // above 0 the normal points inwards.
  const auto into = [](Vec4 from, Vec4 to, Vec4 e) {
    return (to.x - from.x) * e.x + (to.y - from.y) * e.y + (to.z - from.z) * e.z;
  };
  EXPECT_GT(into(a, c, e0), 0.0f);
  EXPECT_GT(into(b, a, e1), 0.0f);
  EXPECT_GT(into(c, b, e2), 0.0f);
  for (const Vec4& e : {e0, e1, e2}) EXPECT_NEAR(e.x * e.x + e.y * e.y + e.z * e.z, 1.0f, 1e-5f);
  EXPECT_EQ(m.peek<f32>(faces + 48), 20.5f);  // the third vertex's position stays
  EXPECT_EQ(m.peek<f32>(faces + 52), 2.5f);
  EXPECT_EQ(m.peek<f32>(faces + 56), 22.0f);
  const Vec4 q = triple(faces + 60);
  EXPECT_FLOAT_EQ(q.y, 1.0f);  // the roof
  // A quad's normal and four edge normals take 60 bytes, so its fourth vertex, bytes 60 to 79,
  // must still equal the copy taken before the rewrite.
  for (u32 i = 60; i < 80; i += 4) EXPECT_EQ(m.peek<u32>(faces + 60 + i), m.peek<u32>(kObjectCopy + 60 + i));
}

TEST_F(Rewrite, TargetShapesDegenerateFacesAndCountsPastTheResource) {
  constexpr u32 kTable = 0x09400000;
  TgtHeader h{};
  h.model_count = 2;
  h.model_records = 0x40;
  h.geometry = 0x100;
  m.poke(kTable, h);
  TgtModelRecord degenerate{}, many{};
  // Slots are byte offsets into the geometry: the first shape has one triangle in bytes 0 to 59,
  // the second has three from byte 60 on.
  degenerate.first_slot = 0, degenerate.triangles = 1;
  many.first_slot = 60, many.triangles = 3;
  m.poke(kTable + 0x40, degenerate);
  m.poke(kTable + 0x40 + 48, many);
  const auto vertex = [&](u32 at, f32 x, f32 y, f32 z) {
    m.poke<f32>(at + 8, x), m.poke<f32>(at + 12, y), m.poke<f32>(at + 16, z);
  };
  const u32 geo = kTable + 0x100;
  // Two equal vertices span no area, so the cross product is zero. The rewrite has to store zeros
  // in that case, where dividing by the length would give NaN.
  vertex(geo, 1, 1, 1), vertex(geo + 20, 1, 1, 1), vertex(geo + 40, 2, 0, 5);  // two equal vertices
  for (u32 t = 0; t < 3; ++t)
    vertex(geo + 60 + 60 * t, 0, 0, 0), vertex(geo + 80 + 60 * t, 1, 0, 0), vertex(geo + 100 + 60 * t, 0, 0, 1);

  // No table: nothing to do.
  Terrain_PrepareTargetShapes(g());
  EXPECT_EQ(m.peek<f32>(geo + 8), 1.0f);

  // The registry's entry ends inside the second shape's second triangle: its first is rewritten,
  // nothing at or past the end is.
  const u32 end = geo + 60 + 60 + 30;
  const u32 entry = kScratch + 0x400;
  // The two fields the rewrite uses to find the end: the start of the data at +16 and its size at
  // +20.
  m.poke<u32>(entry + 16, kTable);
  m.poke<u32>(entry + 20, end - kTable);
  m.fake(CDI_FindIndexByData,
         [&](Game, CdiRegistryP, u32 data) { return data == kTable ? CdiEntryP(entry) : CdiEntryP{}; });
  m.poke<u32>(g_TargetTable.addr, kTable);
  Terrain_PrepareTargetShapes(g());
  for (u32 i = 0; i < 48; i += 4) EXPECT_EQ(m.peek<f32>(geo + i), 0.0f) << i;  // zero normals
  EXPECT_FLOAT_EQ(m.peek<f32>(geo + 60 + 4), -1.0f);                           // (1,0,0) × (0,0,1): −y
  // The x and z positions of this triangle are still the planted ones, 0, 1 and 1.
  EXPECT_EQ(m.peek<f32>(geo + 120 + 8), 0.0f);  // the second triangle's first vertex stays
  EXPECT_EQ(m.peek<f32>(geo + 140 + 8), 1.0f);
  EXPECT_EQ(m.peek<f32>(geo + 160 + 16), 1.0f);

  // A block count past the block set's resource: only the blocks inside are rewritten.
  plant_terrain([](s32, f32, f32) { return 2.0f; }, [](s32, s32) -> u16 { return 0; });
  // Far more blocks than were planted, so the count alone would lead the rewrite well past the
  // block set.
  m.poke<s16>(kBlockSet + 8, 30000);
  m.poke<u32>(entry + 16, kBlockSet);
  // The resource now holds two whole blocks and 100 bytes of the third. The registry entry is
  // reused, and the new fake answers for the block set in place of the target table.
  m.poke<u32>(entry + 20, 0x840 + 280 * 2 + 100);
  m.fake(CDI_FindIndexByData,
         [&](Game, CdiRegistryP, u32 data) { return data == kBlockSet ? CdiEntryP(entry) : CdiEntryP{}; });
  const u32 third = kBlockSet + 0x840 + 280 * 2;
  const f32 before = m.peek<f32>(third + 12);
  Terrain_PrepareBlockPlanes(g());
  EXPECT_FLOAT_EQ(m.peek<f32>(kBlockSet + 0x840 + 12), 2.0f);  // plane 0's d: the first block rewritten
  EXPECT_EQ(m.peek<f32>(third + 12), before);                  // the third, past the end, is not
}

}  // namespace
