// A planted stage for the world tests: a world object whose tile map gives a 2 × 2 block of
// tiles (types 1 to 4 at map columns and rows 0 and 1, type 1 again at the map's centre), a block
// set whose blocks follow a height field and are rewritten by the game's own code, water cells,
// a cell texture table with one land and one water texture, the ray data's highest points, and
// one tile object in a cell of type 1 with a part of faces and a part of ready faces.
#pragma once
#include <functional>

#include "game/collision/collision.h"
#include "game/world/stage.h"
#include "game/world/terrain.h"
#include "tests/support/game_machine.h"

namespace stage_mem {
inline constexpr u32 kWorldObject = 0x09000000;
inline constexpr u32 kTileMap = 0x09001000;
inline constexpr u32 kCellTex = 0x09002000;
inline constexpr u32 kPalette = 0x09004000;
inline constexpr u32 kTexels = 0x09005000;  // texture 0 land, 1 water, 2 a texel of each alpha
inline constexpr u32 kRayData = 0x09010000;
inline constexpr u32 kObjectSet = 0x09020000;
inline constexpr u32 kObjectCopy = 0x09030000;
inline constexpr u32 kBlockSet = 0x09100000;
inline constexpr u32 kScratch = 0x09F00000;  // probes and vectors of the tests
inline constexpr u32 kCells = 0x09F01000;
}  // namespace stage_mem

// The tile object's cell (type 1) and the extent of its box, in local units.
inline constexpr s32 kObjectCell = 0x55;

class StageTest : public GameTest {
 protected:
  void SetUp() override;
  Game g() { return m.game(); }

  // The block of cell `cell` of tile type `type`: its ring's heights follow `height` (local x,
  // z of the tile), its centre the mean of its corners; `water` sets the cell's flag bits.
  void plant_terrain(const std::function<f32(s32 type, f32 x, f32 z)>& height,
                     const std::function<u16(s32 type, s32 cell)>& water);
  // Rewrites the planted data as the world object does at its creation.
  void prepare();
  // A probe from s to e (world units), reach `reach`, the test cell array.
  CollProbeP probe(Vec4 s, Vec4 e, f32 reach = 1e6f);

  static constexpr s32 kTypes = 4;
  f32 top_[kTypes][256] = {};  // the highest point of each cell, local units
};
