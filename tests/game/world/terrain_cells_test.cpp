// Terrain cells: the cell under a world position, at the map's corners, seams and edges and for
// positions off it, and the one-cell steps across tile seams and off the map.
#include <cmath>
#include <limits>

#include "game/world/terrain.h"
#include "tests/support/game_machine.h"

namespace {

// Both addresses lie in the test machine's memory, because the terrain functions take machine
// pointers: inputs are poked there and results peeked back.
constexpr u32 kCell = 0x08900000;
constexpr u32 kPos = 0x08900010;
constexpr f32 kExtent = 524288.0f;  // the whole 16 tiles
// No cell on the map has these values (tile indices end at 255, columns and rows at 15), so a
// field that still holds them was not written.
constexpr TerrainCellPos kUntouched{0x5A5A, 0x5A5A, 0x5A, 0x5A, 0x5A, 0x5A};

class TerrainCells : public GameTest {
 protected:
  void SetUp() override { m.plant(k_TerrainMapExtent, kExtent); }
  Game g() { return m.game(); }
  TerrainCellPos cell() const { return m.peek<TerrainCellPos>(kCell); }
};

bool same(const TerrainCellPos& a, const TerrainCellPos& b) {
  return a.tileIndex == b.tileIndex && a.cellIndex == b.cellIndex && a.tileCol == b.tileCol && a.tileRow == b.tileRow &&
         a.cellCol == b.cellCol && a.cellRow == b.cellRow;
}

TEST_F(TerrainCells, APositionGivesTheCellUnderIt) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  struct Case {
    f32 x, z;
    s32 result;
    // Tiles are 32768 units wide and cells 2048, and both indices are column + 16 * row. For x
    // 32768, z 34816: x opens tile column 1 at cell column 0, z lies 2048 into tile row 1 and so
    // in cell row 1, giving tile 1 + 16 = 17 and cell 0 + 16 = 16.
    TerrainCellPos cell;  // {tileIndex, cellIndex, tileCol, tileRow, cellCol, cellRow}
  } const cases[] = {
      {0.0f, 0.0f, 1, {0, 0, 0, 0, 0, 0}},
      {32767.9f, 2047.9f, 1, {0, 15, 0, 0, 15, 0}},
      {32768.0f, 34816.0f, 1, {17, 16, 1, 1, 0, 1}},
      {-0.0f, 5000.0f, 1, {0, 32, 0, 0, 0, 2}},  // −0 is 0
      {-0.001f, 5000.0f, 0, kUntouched},
      {5000.0f, -0.001f, 0, kUntouched},
      {kExtent, kExtent, 1, {255, 255, 15, 15, 15, 15}},  // the far edge stays in column and row 15
      {std::nextafter(kExtent, 1e9f), 100.0f, 0, kUntouched},
      {100.0f, std::nextafter(kExtent, 1e9f), 0, kUntouched},
      {nan, 100.0f, 0, kUntouched},
      {100.0f, nan, 0, kUntouched},
      {-nan, 100.0f, 0, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << ", z " << c.z);
    // Refilled for each case, so a rejected position can't pass or fail on what the previous case
    // left behind.
    m.poke(kCell, kUntouched);
    m.poke(kPos, Vec4{c.x, 123.0f, c.z, 1.0f});
    EXPECT_EQ(Terrain_CellFromPos(g(), TerrainCellPosP(kCell), Ptr<Vec4>(kPos)), c.result);
    EXPECT_TRUE(same(cell(), c.cell));
  }
  m.poke(kCell, kUntouched);
  EXPECT_EQ(Terrain_CellFromPos(g(), TerrainCellPosP(kCell), Ptr<Vec4>{}), 0);  // no position
  EXPECT_TRUE(same(cell(), kUntouched));
}

TEST_F(TerrainCells, StepsWrapAcrossTileSeamsAndOffTheMap) {
  using Step = void (*)(Game, TerrainCellPosP);
  const Step next_x = [](Game g, TerrainCellPosP c) { Terrain_CellNextX(g, c); };
  const Step prev_x = [](Game g, TerrainCellPosP c) { Terrain_CellPrevX(g, c); };
  const Step next_z = [](Game g, TerrainCellPosP c) { Terrain_CellNextZ(g, c); };
  const Step prev_z = [](Game g, TerrainCellPosP c) { Terrain_CellPrevZ(g, c); };
  struct Case {
    const char* what;
    // Steps neither clamp nor wrap at the map's edge. East from column 15 of row 2 gives column 16
    // and tile index 48, which is also the index of column 0 in row 3, so only the column tells
    // that the cell is off the map.
    TerrainCellPos from;
    std::initializer_list<Step> steps;
    TerrainCellPos to;
  } const cases[] = {
      {"NextX across a seam", {3, 15, 3, 0, 15, 0}, {next_x}, {4, 0, 4, 0, 0, 0}},
      {"NextX inside a tile", {3, 7, 3, 0, 7, 0}, {next_x}, {3, 8, 3, 0, 8, 0}},
      {"NextX off the east edge", {15 + 16 * 2, 15, 15, 2, 15, 0}, {next_x}, {16 + 16 * 2, 0, 16, 2, 0, 0}},
      {"PrevX off the west edge", {16 * 2, 16 * 3, 0, 2, 0, 3}, {prev_x}, {-1 + 16 * 2, 15 + 16 * 3, -1, 2, 15, 3}},
      {"NextZ across a seam", {5, 16 * 15 + 4, 5, 0, 4, 15}, {next_z}, {21, 4, 5, 1, 4, 0}},
      {"PrevZ off the map", {5, 4, 5, 0, 4, 0}, {prev_z}, {5 - 16, 16 * 15 + 4, 5, -1, 4, 15}},
      {"NextX then PrevX at a seam", {3, 15, 3, 0, 15, 0}, {next_x, prev_x}, {3, 15, 3, 0, 15, 0}},
      {"PrevZ then NextZ at a seam", {16, 3, 0, 1, 3, 0}, {prev_z, next_z}, {16, 3, 0, 1, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.poke(kCell, c.from);
    // Each step rewrites the record in place, so the second of a pair starts from the first's
    // result and must undo the seam crossing exactly.
    for (Step s : c.steps) s(g(), TerrainCellPosP(kCell));
    EXPECT_TRUE(same(cell(), c.to));
  }
}

}  // namespace
