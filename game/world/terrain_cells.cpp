// Terrain cells: the cell under a world position and the one-cell steps across the map.
#include <cmath>

#include "game/world/terrain.h"

namespace {

// The last whole unit on the map: a coordinate equal to the extent still lies in column 15.
constexpr f32 kMapUnits = static_cast<f32>(kTerrainTilesAcross * kTerrainTileUnits);

s32 map_unit(f32 v) { return v < kMapUnits ? static_cast<s32>(v) : kTerrainTilesAcross * kTerrainTileUnits - 1; }

void reindex(TerrainCellPosP c) {
  c->tileIndex = static_cast<s16>(c->tileCol + kTerrainTilesAcross * c->tileRow);
  c->cellIndex = static_cast<s16>(c->cellCol + kTerrainTilesAcross * c->cellRow);
}

// One step of a cell coordinate, carried into the tile coordinate at the tile's edge.
void step_cell(TerrainCellPosP c, s8 TerrainCellPos::*cell, s8 TerrainCellPos::*tile, s32 by) {
  TerrainCellPos& r = *c;
  const s32 v = r.*cell + by;
  if (v == kTerrainTilesAcross) {
    r.*cell = 0;
    r.*tile = static_cast<s8>(r.*tile + 1);
  } else if (v == -1) {
    r.*cell = kTerrainTilesAcross - 1;
    r.*tile = static_cast<s8>(r.*tile - 1);
  } else {
    r.*cell = static_cast<s8>(v);
  }
  reindex(c);
}

}  // namespace

// The bounds are ordered comparisons, so 0 and the extent themselves lie on the map and −0
// counts as 0; a NaN coordinate, which passes them all, is off the map too.
GAME_BODY(Terrain_CellFromPos, s32, Ptr<TerrainCellPos> out, Ptr<Vec4> pos) {
  if (!pos) return 0;
  const f32 x = pos->x, z = pos->z, extent = k_TerrainMapExtent;
  if (x < 0.0f || extent < x || z < 0.0f || extent < z || std::isnan(x) || std::isnan(z)) return 0;
  const s32 ix = map_unit(x), iz = map_unit(z);
  TerrainCellPos c;
  c.tileCol = static_cast<s8>(ix / kTerrainTileUnits);
  c.tileRow = static_cast<s8>(iz / kTerrainTileUnits);
  c.cellCol = static_cast<s8>((ix - c.tileCol * kTerrainTileUnits) / kTerrainCellUnits);
  c.cellRow = static_cast<s8>((iz - c.tileRow * kTerrainTileUnits) / kTerrainCellUnits);
  c.tileIndex = static_cast<s16>(c.tileCol + kTerrainTilesAcross * c.tileRow);
  c.cellIndex = static_cast<s16>(c.cellCol + kTerrainTilesAcross * c.cellRow);
  *out = c;
  return 1;
}

GAME_BODY(Terrain_CellNextX, void, TerrainCellPosP c) {
  step_cell(c, &TerrainCellPos::cellCol, &TerrainCellPos::tileCol, 1);
}
GAME_BODY(Terrain_CellPrevX, void, TerrainCellPosP c) {
  step_cell(c, &TerrainCellPos::cellCol, &TerrainCellPos::tileCol, -1);
}
GAME_BODY(Terrain_CellNextZ, void, TerrainCellPosP c) {
  step_cell(c, &TerrainCellPos::cellRow, &TerrainCellPos::tileRow, 1);
}
GAME_BODY(Terrain_CellPrevZ, void, TerrainCellPosP c) {
  step_cell(c, &TerrainCellPos::cellRow, &TerrainCellPos::tileRow, -1);
}
