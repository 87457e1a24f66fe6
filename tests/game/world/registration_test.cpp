// Every function and global of the world code stands at its guest address under its name, and
// the mod symbol table finds it by that name.
#include "game/world/stage.h"
#include "game/world/terrain.h"
#include "game/world/world_helpers.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"
#include "game/layer/provisional/stage_resources.h"

namespace {

// The world code's addresses are held in three tables, each passed to its own helper: functions
// listed by identifier, an additional name for one address, and data with address, name and byte
// size. The tables are written by hand, so a function or global that is added, renamed or moved
// has to be followed here as well. The group comments inside the function table only help the
// reader; the helper receives one flat list.
TEST(WorldRegistration, FunctionsAndDataStandAtTheirAddresses) {
  // The machine is never named again and the helpers take only the tables. It is declared first
  // for what its construction sets up, and it stays alive until the last check.
  GameMachine m;
  // No address is written out in these entries, unlike in the two tables below; each gives the
  // function's identifier alone.
  expect_functions_at({
      // terrain cells
      FUNCTION_AT(Terrain_CellFromPos),
      FUNCTION_AT(Terrain_CellNextX),
      FUNCTION_AT(Terrain_CellPrevX),
      FUNCTION_AT(Terrain_CellNextZ),
      FUNCTION_AT(Terrain_CellPrevZ),
      // shared helpers
      FUNCTION_AT(Vec3_Normalize),
      FUNCTION_AT(Vec3_Subtract),
      FUNCTION_AT(Vec3_Add),
      FUNCTION_AT(Vec3_Scale),
      FUNCTION_AT(Color_PackRgba),
      FUNCTION_AT(Mtx_MakeTranslation),
      FUNCTION_AT(Gfx_SetRenderFlags),
      FUNCTION_AT(Gfx_GetFlagByte),
      FUNCTION_AT(Gfx_GetVramArea),
      FUNCTION_AT(Gfx_LookupTexture),
      // stage resources
      FUNCTION_AT(Terrain_BuildTileOrigins),
      FUNCTION_AT(Terrain_GetTileMap),
      FUNCTION_AT(Terrain_GetBlockSet),
      FUNCTION_AT(Terrain_GetObjectSet),
      FUNCTION_AT(Terrain_GetTargetTable),
      FUNCTION_AT(Terrain_GetPalette),
      FUNCTION_AT(Terrain_GetTexturePtr),
      FUNCTION_AT(Terrain_GetCellTexTable),
      FUNCTION_AT(Terrain_GetTileRayData),
      FUNCTION_AT(Terrain_GetBlockCopy),
      FUNCTION_AT(Terrain_GetObjectVertexCopy),
      FUNCTION_AT(Terrain_GetTargetVertexCopy),
      FUNCTION_AT(Terrain_TileOrigin),
      FUNCTION_AT(Terrain_GetSpareA),
      FUNCTION_AT(Terrain_GetSpareB),
      FUNCTION_AT(Terrain_GetSpareC),
      // the tile window
      FUNCTION_AT(Terrain_InitTilePool),
      FUNCTION_AT(Terrain_AllocTileRecord),
      FUNCTION_AT(Terrain_FreeTileRecord),
      FUNCTION_AT(Terrain_GetViewTileCol),
      FUNCTION_AT(Terrain_GetViewTileRow),
      FUNCTION_AT(Terrain_TileIndexFromPos),
      FUNCTION_AT(Terrain_UpdateTileWindow),
      // the rewrite of the collision data
      FUNCTION_AT(Terrain_PrepareBlockPlanes),
      FUNCTION_AT(Terrain_PrepareObjectSet),
      FUNCTION_AT(Terrain_PrepareShapePlanes),
      FUNCTION_AT(Terrain_PrepareTargetShapes),
      // cell tests and queries
      FUNCTION_AT(Terrain_TestCell),
      FUNCTION_AT(Terrain_TestTileObject),
      FUNCTION_AT(Terrain_SegmentHitsBox),
      FUNCTION_AT(Terrain_RayCast),
      FUNCTION_AT(Terrain_IsObjectTileLoaded),
      FUNCTION_AT(Terrain_GetHeight),
      FUNCTION_AT(Terrain_SegmentQuery),
      FUNCTION_AT(Terrain_SampleHeight),
      FUNCTION_AT(Terrain_SegmentQueryNormal),
      FUNCTION_AT(Terrain_ObjectStubA),
      FUNCTION_AT(Terrain_ObjectStubB),
      FUNCTION_AT(Terrain_ObjectStubC),
  });
  // This name is missing from the table above because it is a further name for an address, not a
  // function of its own, so it is given by raw address and string.
  expect_second_names({{0x08883448, "Terrain_GetTargetVertices"}});
  // Each entry is address, name and size in bytes. The sizes must fit the layout: the first global
  // takes 4 bytes at 0x08a44040, which ends exactly where the second begins, at 0x08a44044.
  // Entries with a provisional constant take their address from that header, so a change there
  // reaches this table without an edit.
  expect_data_at({
      {0x08a44040, "k_TerrainMapExtent", 4},
      {0x08a44044, "k_ColorPackScale", 4},
      {0x08a8e23c, "g_TileByPos", 1024},
      {provisional::g_WorldObject, "g_WorldObject", 4},
      {provisional::g_TileOrigins, "g_TileOrigins", 320},
      {provisional::g_TerrainTexturePtrs, "g_TerrainTexturePtrs", 64},
      {provisional::g_TerrainSpares, "g_TerrainSpares", 12},
      {provisional::g_StageRefreshFlag, "g_StageRefreshFlag", 4},
      {provisional::g_TileRecords, "g_TileRecords", 2400},
      {provisional::g_TileFreeStack, "g_TileFreeStack", 100},
      {provisional::g_TileWindow, "g_TileWindow", 50},
      {provisional::g_TerrainBoxAxes, "g_TerrainBoxAxes", 96},
      {provisional::k_TerrainRayLeafOfCell, "k_TerrainRayLeafOfCell", 256},
  });
}

}  // namespace
