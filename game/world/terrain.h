// Terrain queries of the world subsystem (declarations; written with the terrain code).
#pragma once
#include "game/collision/collision.h"

struct GameObject;

// Mode 0: tests the probe's segment against the terrain and records the grid cells it crosses
// into the probe's cell list; non-zero: lists the 3 × 3 cells around the start instead. The hit
// code: 0 nothing hit, else the kind of terrain hit (also written into the probe's hitCode).
GAME_FN(0x08885c0c, Terrain_RayCast, s32, CollProbeP q, u32 mode);
// The terrain height under the position's x and z.
GAME_FN(0x08886934, Terrain_GetHeight, f32, Ptr<const Vec4> pos);

// A terrain cell key: the tile and the cell inside it. A tile and cell of -1 stand for no cell.
struct GUEST_RECORD TerrainCellPos {
  s16 tile;     // +0 tile index
  s16 cell;     // +2 cell index
  u8 tile_col;  // +4
  u8 tile_row;  // +5
  u8 cell_col;  // +6
  u8 cell_row;  // +7
};
GUEST_LAYOUT(TerrainCellPos, 8, (tile, 0), (cell, 2), (tile_col, 4), (tile_row, 5), (cell_col, 6), (cell_row, 7));

// Fills the cell key of the position; 0, with out unwritten, outside the map.
GAME_FN(0x0888d554, Terrain_CellFromPos, s32, Ptr<TerrainCellPos> out, Ptr<Vec4> pos);
// Casts the segment start..end against the terrain: 1 on a hit, whose point goes to hit and
// distance to limit (either may be 0); limit is also the longest distance taken.
GAME_FN(0x08886dbc, Terrain_SegmentQuery, s32, Ptr<Vec4> hit, Ptr<f32> limit, Ptr<Vec4> start, Ptr<Vec4> end);
// 1 when the object's cell (+104, +106) is a cell and the world holds its tile, else 0.
GAME_FN(0x08885aa8, Terrain_IsObjectTileLoaded, s32, Ptr<GameObject> o);
// dst.x, y, z = a - b; dst.w is left undefined.
GAME_FN(0x0888d510, Vec3_Subtract, void, Ptr<Vec4> dst, Ptr<const Vec4> a, Ptr<const Vec4> b);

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
