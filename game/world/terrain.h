// The terrain of a stage as the rest of the game asks about it: the cells of the map, and the
// height and ray queries.
//
//   terrain_cells.cpp  the cell of a world position and the four one-cell steps
//
// The map lies in the x–z plane from 0 upward: 16 × 16 tiles of 32768 units, each of 16 × 16
// cells of 2048 units; columns follow x, rows follow z; a map position (tile index) is
// column + 16 × row, and so is a cell index inside its tile.
#pragma once
#include "game/collision/collision.h"
#include "game/world/world_helpers.h"

struct GameObject;

// ---- terrain cells --------------------------------------------------------------------------
inline constexpr s32 kTerrainTilesAcross = 16;   // tiles across the map, and cells across a tile
inline constexpr s32 kTerrainTileUnits = 32768;  // world units across a tile
inline constexpr s32 kTerrainCellUnits = 2048;   // world units across a cell

// A terrain cell: the tile and the cell inside it, by index and by column and row. Both indices
// always agree with the four coordinates; a step off the map leaves a column or row of −1 or 16
// (and an index that names another tile, or none).
struct GUEST_RECORD TerrainCellPos {
  s16 tileIndex;  // +0 tileCol + 16 × tileRow
  s16 cellIndex;  // +2 cellCol + 16 × cellRow
  s8 tileCol;     // +4
  s8 tileRow;     // +5
  s8 cellCol;     // +6
  s8 cellRow;     // +7
};
GUEST_LAYOUT(TerrainCellPos, 8, (tileIndex, 0), (cellIndex, 2), (tileCol, 4), (tileRow, 5), (cellCol, 6),
             (cellRow, 7));
using TerrainCellPosP = Ptr<TerrainCellPos>;

// The map's extent in world units, the same for x and z: positions from 0 to it lie on the map.
IMAGE_CONST(0x08a44040, f32, k_TerrainMapExtent);

// Fills the cell under the position's x and z: 1, or 0 with out unwritten when the position is
// off the map, not a number, or not given.
GAME_FN(0x0888d554, Terrain_CellFromPos, s32, Ptr<TerrainCellPos> out, Ptr<Vec4> pos);
// One cell towards +x, −x, +z, −z, wrapping into the neighbouring tile; the map's edge is not
// tested.
GAME_FN(provisional::Terrain_CellNextX, Terrain_CellNextX, void, TerrainCellPosP c);
GAME_FN(provisional::Terrain_CellPrevX, Terrain_CellPrevX, void, TerrainCellPosP c);
GAME_FN(provisional::Terrain_CellNextZ, Terrain_CellNextZ, void, TerrainCellPosP c);
GAME_FN(provisional::Terrain_CellPrevZ, Terrain_CellPrevZ, void, TerrainCellPosP c);

// ---- height and ray queries -----------------------------------------------------------------
// Mode 0: tests the probe's segment against the terrain and records the grid cells it crosses
// into the probe's cell list; non-zero: lists the 3 × 3 cells around the start instead. The hit
// code: 0 nothing hit, else the kind of terrain hit (also written into the probe's hitCode).
GAME_FN(0x08885c0c, Terrain_RayCast, s32, CollProbeP q, u32 mode);
// The terrain height under the position's x and z.
GAME_FN(0x08886934, Terrain_GetHeight, f32, Ptr<const Vec4> pos);
// Casts the segment start..end against the terrain: 1 on a hit, whose point goes to hit and
// distance to limit (either may be 0); limit is also the longest distance taken.
GAME_FN(0x08886dbc, Terrain_SegmentQuery, s32, Ptr<Vec4> hit, Ptr<f32> limit, Ptr<Vec4> start, Ptr<Vec4> end);
// 1 when the object's cell (+104, +106) is a cell and the world holds its tile, else 0.
GAME_FN(0x08885aa8, Terrain_IsObjectTileLoaded, s32, Ptr<GameObject> o);

// The stage's target table (TGT.PMT block), 0 when no stage block is loaded.
GAME_FN(0x088832e0, Terrain_GetTargetTable, u32);
// The working copy of the target table's geometry section (its GE vertices).
GAME_FN(0x08883448, Terrain_GetTargetVertices, u32);
// A terrain tile's origin.
struct GUEST_RECORD TerrainTileOrigin {
  f32 x;  // +0
  f32 z;  // +4
};
GUEST_LAYOUT(TerrainTileOrigin, 8, (x, 0), (z, 4));
GAME_FN(0x08883490, Terrain_TileOrigin, Ptr<TerrainTileOrigin>, s32 tile);
