// Every function and global of the collision code stands at its guest address under its name,
// and the mod symbol table finds it by that name.
#include "game/collision/collision.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

TEST(CollisionRegistration, FunctionsAndDataStandAtTheirAddresses) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Coll_TraceCells),
      FUNCTION_AT(Coll_WalkCellsSimple),
  });
  expect_data_at({
      {provisional::g_CollTraceCount, "g_CollTraceCount", 4},
      {provisional::g_CollWalkCount, "g_CollWalkCount", 4},
  });
}

}  // namespace
