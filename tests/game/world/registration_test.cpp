// Every function and global of the world code stands at its guest address under its name, and
// the mod symbol table finds it by that name.
#include "game/world/terrain.h"
#include "game/world/world_helpers.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

TEST(WorldRegistration, FunctionsAndDataStandAtTheirAddresses) {
  GameMachine m;
  expect_functions_at({
      // terrain cells
      FUNCTION_AT(Terrain_CellFromPos), FUNCTION_AT(Terrain_CellNextX), FUNCTION_AT(Terrain_CellPrevX),
      FUNCTION_AT(Terrain_CellNextZ), FUNCTION_AT(Terrain_CellPrevZ),
      // shared helpers
      FUNCTION_AT(Vec3_Normalize), FUNCTION_AT(Vec3_Subtract), FUNCTION_AT(Vec3_Add), FUNCTION_AT(Vec3_Scale),
      FUNCTION_AT(Color_PackRgba), FUNCTION_AT(Mtx_MakeTranslation), FUNCTION_AT(Gfx_SetRenderFlags),
      FUNCTION_AT(Gfx_GetFlagByte), FUNCTION_AT(Gfx_GetVramArea), FUNCTION_AT(Gfx_LookupTexture),
  });
  expect_data_at({
      {0x08a44040, "k_TerrainMapExtent", 4},
      {0x08a44044, "k_ColorPackScale", 4},
  });
}

}  // namespace
