// The game facts the host acts on, read from the game's globals.
#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/patches/game_facts.h"
#include "game/player/player.h"
#include "tests/game/patches/patch_fixture.h"

namespace {

TEST_F(PatchTest, FlightFactsFromTheGamesGlobals) {
  EXPECT_EQ(game_input_state(nullptr).flying, 0);
  const struct {
    u32 player;
    u8 screen;
    u32 run_mode;
    u8 view;
    s32 in_flight, flying, has_player, cockpit;
  } cases[] = {
      {0x08900000, 12, 0, 0, 1, 1, 1, 0}, {0x08900000, 22, 0, 1, 1, 1, 1, 1}, {0x08900000, 22, 3, 1, 1, 0, 1, 1},
      {0x08900000, 21, 0, 0, 0, 0, 1, 0}, {0, 12, 0, 1, 0, 0, 0, 1},          {0x09FFF000, 12, 0, 2, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.player << " " << int(c.screen));
    *g_PlayerTransform = ObjectP(c.player);
    m.poke<u8>(kNavScreen, c.screen);
    *g_ObjRunMode = static_cast<s32>(c.run_mode);
    g_Config->view_mode = c.view;
    const InputGameState g = game_input_state(m.ram);
    EXPECT_EQ(g.in_flight_screen, c.in_flight);
    EXPECT_EQ(g.flying, c.flying);
    EXPECT_EQ(g.screen, c.screen);
    EXPECT_EQ(g.player, c.has_player);
    EXPECT_EQ(g.cockpit_view, c.cockpit);
  }
}

}  // namespace
