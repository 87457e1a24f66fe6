// Every function and global of the collision code stands at its guest address under its name,
// and the mod symbol table finds it by that name.
#include "game/collision/collision.h"
#include "game/engine/objects/object_services.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"
#include "game/layer/provisional/collision_tests.h"
#include "game/layer/provisional/terrain_cells.h"

namespace {

TEST(CollisionRegistration, FunctionsAndDataStandAtTheirAddresses) {
  GameMachine m;
  expect_functions_at({
      // the cell walks
      FUNCTION_AT(Coll_TraceCells),
      FUNCTION_AT(Coll_WalkCellsSimple),
      // the narrow phase
      FUNCTION_AT(Coll_TestObject),
      FUNCTION_AT(Coll_TestSphere),
      FUNCTION_AT(Coll_TestBox),
      FUNCTION_AT(Coll_TestEllipsoid),
      FUNCTION_AT(Coll_TestMesh),
      // the grid queries and ray casts
      FUNCTION_AT(Coll_QueryGrid),
      FUNCTION_AT(Coll_QueryTargets),
      FUNCTION_AT(Coll_RayCastFrom),
      FUNCTION_AT(Coll_QueryGlobalMesh),
      FUNCTION_AT(Coll_RayCast),
      FUNCTION_AT(Coll_RayCastDefault),
      FUNCTION_AT(Coll_RayCastPoint),
      // the contact reports
      FUNCTION_AT(Coll_ReportContact),
      FUNCTION_AT(Coll_ReportContactAt),
      FUNCTION_AT(Coll_ReportContactUniform),
      FUNCTION_AT(Coll_StubZero),
  });
  expect_second_names({{GAME_FN_TYPE(Obj_ContactQuery)::addr, "Obj_ContactCopy"}});
  EXPECT_EQ(GAME_FN_TYPE(Obj_ContactQuery)::addr, 0x089c6b1cu);
  expect_data_at({
      {provisional::g_CollTraceCount, "g_CollTraceCount", 4},
      {provisional::g_CollWalkCount, "g_CollWalkCount", 4},
      {provisional::g_CollBoxNormals, "g_CollBoxNormals", 96},
      {provisional::g_CollBoxNormalsReady, "g_CollBoxNormalsReady", 1},
  });
}

}  // namespace
