// The world state's accessors and the table of tile origins.
#include "game/world/stage.h"
#include "game/world/terrain.h"

namespace {

// The two factors whose product is a tile's width in world units (chosen: the image holds them).
constexpr f32 kOriginCellUnits = static_cast<f32>(kTerrainCellUnits);
constexpr f32 kOriginCellsAcross = static_cast<f32>(kTerrainTilesAcross);

}  // namespace

// Every entry all ones, then each map position in turn gives its tile type the origin of its
// column and row: a type met several times keeps its last position's. Types of 40 and above
// have no entry.
GAME_BODY(Terrain_BuildTileOrigins, void) {
  guest_fill(g_TileOrigins.ptr(), 0xFF, sizeof(TerrainTileOrigin) * kTerrainTileTypes);
  const Ptr<u8> map(*g_TileMap);
  for (s32 p = 0; p < kTerrainTilesAcross * kTerrainTilesAcross; ++p) {
    const u8 type = map[p];
    if (type >= kTerrainTileTypes) continue;
    const Ptr<TerrainTileOrigin> o = g_TileOrigins[type];
    o->x = static_cast<f32>(p % kTerrainTilesAcross) * kOriginCellUnits * kOriginCellsAcross;
    o->z = static_cast<f32>(p / kTerrainTilesAcross) * kOriginCellUnits * kOriginCellsAcross;
  }
}

GAME_BODY(Terrain_GetTileMap, u32) { return *g_TileMap; }
GAME_BODY(Terrain_GetBlockSet, u32) { return *g_BlockSet; }
GAME_BODY(Terrain_GetObjectSet, u32) { return *g_ObjectSet; }
GAME_BODY(Terrain_GetTargetTable, u32) { return *g_TargetTable; }
GAME_BODY(Terrain_GetPalette, u32) { return *g_TerrainPalette; }
GAME_BODY(Terrain_GetTexturePtr, u32, s32 row, s32 column) { return *g_TerrainTexturePtrs[row * 4 + column]; }
GAME_BODY(Terrain_GetCellTexTable, u32) { return *g_CellTexTable; }
GAME_BODY(Terrain_GetTileRayData, u32) { return *g_TileRayData; }
GAME_BODY(Terrain_GetBlockCopy, u32) { return *g_BlockCopy; }
GAME_BODY(Terrain_GetObjectVertexCopy, u32) { return *g_ObjectVertexCopy; }
GAME_BODY(Terrain_GetTargetVertexCopy, u32) { return *g_TargetVertexCopy; }
GAME_BODY(Terrain_TileOrigin, Ptr<TerrainTileOrigin>, s32 tile) {
  return Ptr<TerrainTileOrigin>(g_TileOrigins.addr) + tile;
}
GAME_BODY(Terrain_GetSpareA, u32) { return *g_TerrainSpares[0]; }
GAME_BODY(Terrain_GetSpareB, u32) { return *g_TerrainSpares[1]; }
GAME_BODY(Terrain_GetSpareC, u32) { return *g_TerrainSpares[2]; }
