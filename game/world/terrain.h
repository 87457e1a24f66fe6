// The terrain of a stage as the rest of the game asks about it: the cells of the map, and the
// height and ray queries.
//
//   terrain_cells.cpp    the cell of a world position and the four one-cell steps
//   terrain_tests.cpp    the segment tests of one cell: its sea and block, its tile object
//   terrain_queries.cpp  the ray cast, the height query and the segment queries
//
// The stage's resources, the tile window and the rewrite of the collision data: stage.h.
//
// The map lies in the x–z plane from 0 upward: 16 × 16 tiles of 32768 units, each of 16 × 16
// cells of 2048 units; columns follow x, rows follow z; a map position (tile index) is
// column + 16 × row, and so is a cell index inside its tile.
#pragma once
#include "game/collision/collision.h"
#include "game/world/world_helpers.h"
#include "game/layer/provisional/stage_resources.h"
#include "game/layer/provisional/terrain_cells.h"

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
GUEST_LAYOUT(TerrainCellPos, 8, (tileIndex, 0), (cellIndex, 2), (tileCol, 4), (tileRow, 5), (cellCol, 6), (cellRow, 7));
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

// ---- segment tests of one cell --------------------------------------------------------------
// The tests run in a tile-local frame: cell (column c, row r) spans x from 4c to 4c + 4 and z
// from 4r to 4r + 4, y is height with the sea at 0. A query's hitDist is the farthest distance
// still accepted and becomes the nearest hit's, measured along its unit dir.
// The cell's sea plane, then its block's planes of the level (0 fine, 1 coarse): 0 no hit, 1
// land, 2 water (the sea, or land whose texel is transparent enough).
GAME_FN(provisional::Terrain_TestCell, Terrain_TestCell, s32, CollProbeP q, s32 tile_type, s32 cell, s32 level);
// The tile object standing in the cell: 1 when a face was hit (the query then holds it), else 0.
GAME_FN(provisional::Terrain_TestTileObject, Terrain_TestTileObject, s32, CollProbeP q, s32 tile_type, s32 cell);
// 1 when the segment from the query's start to its end touches the axis-aligned box; the query
// is not changed.
GAME_FN(provisional::Terrain_SegmentHitsBox, Terrain_SegmentHitsBox, s32, Ptr<const f32> half, Ptr<const f32> centre,
        CollProbeP q);
// The box test's six axis directions (+x, −x, +z, −z, +y, −y), built on its first call.
GUEST_VAR(provisional::g_TerrainBoxAxes, Vec4[6], g_TerrainBoxAxes);
GUEST_VAR(provisional::g_TerrainBoxAxesReady, u8, g_TerrainBoxAxesReady);

// ---- height and ray queries -----------------------------------------------------------------
// Tests the probe's segment against the terrain of the cells it lists: with mode 0 the cells the
// segment crosses (Coll_TraceCells), else the 3 × 3 cells around start. The hit code: 0 nothing
// (the probe keeps its hit), 1 land, 2 water, 3 a tile object; on a hit hitPos, hitNormal,
// hitDist and hitCode are written.
GAME_FN(0x08885c0c, Terrain_RayCast, s32, CollProbeP q, u32 mode);
// The terrain height under the position's x and z, 0 where there is none.
GAME_FN(0x08886934, Terrain_GetHeight, f32, Ptr<const Vec4> pos);
// The height query's core: the cell test's result; the height goes to out on a hit.
GAME_FN(provisional::Terrain_SampleHeight, Terrain_SampleHeight, s32, Ptr<f32> out, Ptr<const Vec4> pos);
// Casts the segment start..end against the terrain: the hit code. The probe's hitPos goes to hit
// (meaningful only after a hit); limit gives the reach and receives the hit's distance (the reach
// back on a miss). Either may be 0.
GAME_FN(0x08886dbc, Terrain_SegmentQuery, s32, Ptr<Vec4> hit, Ptr<f32> limit, Ptr<Vec4> start, Ptr<Vec4> end);
// The same, with the hit's normal too.
GAME_FN(provisional::Terrain_SegmentQueryNormal, Terrain_SegmentQueryNormal, s32, Ptr<Vec4> hit, Ptr<Vec4> normal,
        Ptr<f32> limit, Ptr<Vec4> start, Ptr<Vec4> end);
// 1 when the object's cell (+104, +106) is a cell and the tile window holds its tile, else 0.
GAME_FN(0x08885aa8, Terrain_IsObjectTileLoaded, s32, Ptr<GameObject> o);
// Three operations on an object and a float that store nothing; nothing calls them.
GAME_FN(provisional::Terrain_ObjectStubA, Terrain_ObjectStubA, void, Ptr<GameObject> o, f32 value);
GAME_FN(provisional::Terrain_ObjectStubB, Terrain_ObjectStubB, void, Ptr<GameObject> o, f32 value);
GAME_FN(provisional::Terrain_ObjectStubC, Terrain_ObjectStubC, void, Ptr<GameObject> o, f32 value);
// The ray data's cell-to-leaf table: entry 85 + leaf of a tile type's record belongs to the cell.
GUEST_VAR(provisional::k_TerrainRayLeafOfCell, u8[256], k_TerrainRayLeafOfCell);

// ---- the stage's target table and tile origins ----------------------------------------------
// The stage's target table (TGT.PMT block), 0 when the stage has none.
GAME_FN(0x088832e0, Terrain_GetTargetTable, u32);
// The target table's vertex section as loaded, before the rewrite.
GAME_FN(0x08883448, Terrain_GetTargetVertexCopy, u32);
GAME_ALIAS(Terrain_GetTargetVertexCopy, Terrain_GetTargetVertices);
// A tile type's origin: x = column × tile, z = row × tile of the map position it was last seen
// at; all ones where the type occurs nowhere.
struct GUEST_RECORD TerrainTileOrigin {
  f32 x;  // +0
  f32 z;  // +4
};
GUEST_LAYOUT(TerrainTileOrigin, 8, (x, 0), (z, 4));
GAME_FN(0x08883490, Terrain_TileOrigin, Ptr<TerrainTileOrigin>, s32 tile);
GUEST_VAR(provisional::g_TileOrigins, TerrainTileOrigin[40], g_TileOrigins);
