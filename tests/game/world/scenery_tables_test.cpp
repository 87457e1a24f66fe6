// The scenery's vertex tables as the start-up's initialiser builds them, the heap block they
// live in, and the registration of the scenery's functions and class handlers.
#include <cstring>

#include "game/libc/libc.h"
#include "tests/game/world/scenery_fixture.h"

namespace {

using namespace scenery_mem;

class SceneryTables : public SceneryTest {};

TEST_F(SceneryTables, ThePuffFansAreBuiltPerCellAndClosedOnTheirFirstCorner) {
  EXPECT_EQ(*g_SceneryPuffTable, kHeap);
  // The sprites follow the puff table in the same block: 16 + 32 rows * 120 bytes = 3856.
  EXPECT_EQ(*g_SceneryFieldSprites, kHeap + 3856);
  EXPECT_EQ(m.peek<f32>(kHeap), kSceneryDefaultSunAngle);
  struct Cell {
    s16 u0, u1, v0, v1, cu, cv;
  };
  // Each cell is a quarter of the texture, with 0x7FFF as the full extent and the centre halfway
  // between its edges. Row 6 uses cell 6 % 4 = 2: left half in u, second half in v.
  const Cell cells[4] = {{0, 0x3FFF, 0, 0x3FFF, 0x1FFF, 0x1FFF},
                         {0x3FFF, 0x7FFF, 0, 0x3FFF, 0x5FFF, 0x1FFF},
                         {0, 0x3FFF, 0x3FFF, 0x7FFF, 0x1FFF, 0x5FFF},
                         {0x3FFF, 0x7FFF, 0x3FFF, 0x7FFF, 0x5FFF, 0x5FFF}};
  const f32 a = kSceneryPuffCornerA, b = kSceneryPuffCornerB;
  for (s32 r = 0; r < kSceneryPuffRows; ++r) {
    SCOPED_TRACE(r);
    const Cell c = cells[r % 4];
    const PuffVertexP v = row(r);
    // The order is the centre, the four corners, then the first corner again; without that repeat
    // the fan would lack its fourth triangle.
    const s16 us[6] = {c.cu, c.u0, c.u1, c.u1, c.u0, c.u0}, vs[6] = {c.cv, c.v0, c.v0, c.v1, c.v1, c.v0};
    const f32 xs[6] = {0, a, b, b, a, a}, ys[6] = {0, b, b, a, a, b};
    for (s32 i = 0; i < 6; ++i) {
      EXPECT_EQ(v[i].u, us[i]);
      EXPECT_EQ(v[i].v, vs[i]);
      EXPECT_EQ(v[i].x, xs[i]);
      EXPECT_EQ(v[i].y, ys[i]);
      EXPECT_EQ(v[i].z, 0.0f);
      EXPECT_EQ(v[i].colour, 0u);
    }
    // The last four rows have no row four places on to be compared with.
    if (r + 4 >= kSceneryPuffRows) continue;
    for (u32 k = 0; k < kSceneryPuffRowBytes; k += 4)
      ASSERT_EQ(m.peek<u32>(scenery_puff_row(r) + k), m.peek<u32>(scenery_puff_row(r + 4) + k));
  }
}

TEST_F(SceneryTables, TheNormalsUpReferenceAndFieldTemplates) {
  const f32 c1 = kSceneryNormalA, c2 = kSceneryNormalB;
  // The initialiser leaves the normals unscaled with w 0; the manager's creation normalises them
  // later.
  const Vec4 normals[6] = {{0, 0, c1, 0},  {c1, c2, 0, 0}, {c2, c2, 0, 0},
                           {c2, c1, 0, 0}, {c1, c1, 0, 0}, {c1, c2, 0, 0}};
  for (s32 i = 0; i < 6; ++i) EXPECT_EQ(*g_SceneryPuffNormals[i], normals[i]) << i;
  EXPECT_EQ(*g_SceneryUpRef, (Vec4{0, c2, 0, c1}));
  // The corners span the whole signed byte range, so the square reaches -128 on one side but 127
  // on the other.
  const s8 xs[6] = {0, -128, 127, 127, -128, -128}, zs[6] = {0, -128, -128, 127, 127, -128};
  for (s32 k = 0; k < 4; ++k)
    for (s32 i = 0; i < 6; ++i) {
      const FieldVertexP v = FieldVertexP(g_SceneryFieldTemplates[k].addr()) + i;
      EXPECT_EQ(v->x, xs[i]);
      EXPECT_EQ(v->y, 0);
      EXPECT_EQ(v->z, zs[i]);
      EXPECT_EQ(v->colour, 0u);
      EXPECT_EQ(v->u, row(k)[i].u) << k << i;  // the same cell as puff row k
      EXPECT_EQ(v->v, row(k)[i].v) << k << i;
    }
}

TEST(SceneryTablesInit, AnyOtherPairBuildsNothing) {
  GameMachine m;
  // Each pair differs from the accepted 1 and 0xFFFF in one argument. A bare machine is used
  // because the fixture's set-up would already have built the tables.
  for (auto [init, priority] : {std::pair{0, 0xFFFF}, {1, 0}, {2, 0xFFFF}}) {
    Scenery_StaticInit(m.game(), init, priority);
    EXPECT_EQ(*g_SceneryPuffTable, 0u);
    EXPECT_EQ(*g_SceneryUpRef, (Vec4{0, 0, 0, 0}));
  }
}

// A block that crosses the start of a 16 MB segment is given back for one of twice the size,
// and the tables take its part that lies within one segment.
TEST_F(SceneryTables, TheTablesLieInOneSixteenMegabyteSegment) {
  *g_SceneryPuffTable = 0;
  std::vector<u32> sizes;
  m.fake(libc::memalign, [&](Game, u32, u32 size) {
    sizes.push_back(size);
    // The tables need at least 3856 + 128 * 72 = 13072 bytes. The first block has 4096 before the
    // boundary at 0x0A000000 and the second 12288, so neither fits them below it.
    return Ptr<void>(sizes.size() == 1 ? 0x09FFF000 : 0x09FFD000);
  });
  auto& freed = m.fake(libc::free);
  Scenery_StaticInit(g(), 1, 0xFFFF);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[1], 2 * sizes[0]);
  ASSERT_EQ(freed.count(), 1u);
  EXPECT_EQ(std::get<0>(freed[0]).addr(), 0x09FFF000u);
  // The tables skip the second block's short first part and start exactly on the boundary.
  EXPECT_EQ(*g_SceneryPuffTable, 0x0A000000u);
  EXPECT_EQ(*g_SceneryFieldSprites >> 24, 0x0Au);
  // This is the closing corner of the last puff row, so the rows were built to their end at the
  // moved address.
  EXPECT_EQ(row(31)[5].x, kSceneryPuffCornerA);
}

}  // namespace
