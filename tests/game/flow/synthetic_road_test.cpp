// The whole road on one synthetic disc, in-process: the boot, the front end's real screens from
// the start-up save data to the sortie, pressed through with the player's pad script, the
// mission and its stage loaded by the sortie screen and flown. Every stretch's planting is on
// the disc: the front end and the results (the builder's own), the mission and the stage
// (synthetic_road.h).
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/flow/navigation/navigation.h"
#include "game/mission/mission.h"
#include "game/patches/mod_sites.h"
#include "game/player/player.h"
#include "runtime/mods/param_editor.h"
#include "runtime/mods/param_tables.h"
#include "tests/game/flow/road_fixture.h"
#include "tests/support/imgui_headless.h"
#include "tests/support/synthetic_front.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_road.h"
#include "tests/support/synthetic_stage.h"

namespace {

constexpr s32 kSyntheticSortieScreen = 12;
// The front end's walk (the sortie by vblank 1900), then some 700 vblanks of the mission.
constexpr u32 kRoadVblanks = 2600;

class SyntheticRoad : public RoadBootTest {
 protected:
  void SetUp() override {
    RoadBootTest::SetUp();
    plant_road(game);
  }

  // Boots the disc with the pad script and runs `vblanks` vblanks, watching the navigation's
  // screen word and the mission's state; the run's log.
  std::string run(u32 vblanks, const std::string& script) {
    return boot_road(vblanks, script, {screen_word(), g_MissionWork.addr, g_PlayerTransform.addr});
  }

  // The screens the navigation entered, in order, each once.
  static std::vector<s32> screens(const std::string& log) {
    std::vector<s32> out;
    for (const auto& s : entered_screens(log)) out.push_back(s.first);
    return out;
  }
};

TEST_F(SyntheticRoad, FromTheFirstScreenIntoTheMission) {
  // The front end's presses end once the sortie is asked for: START in the flight would pause it.
  const std::string log = run(kRoadVblanks, synthetic_front_script(kSyntheticSortieBy));
  // The game's own road: start-up save data, notice, title, mode select, mission select (a new
  // campaign), briefing, hangar, the (absent) launch movie and the sortie.
  EXPECT_EQ(screens(log), (std::vector<s32>{0, 4, 5, 6, 7, 8, 10, 11, 21, 12}));
  EXPECT_EQ(g_Nav->screen, kSyntheticSortieScreen);
  // The campaign's first mission, as the disc holds it, loaded by the sortie screen.
  EXPECT_EQ(Config_GetMissionId(g(), g_Config.ptr()), kSyntheticMissionId);
  EXPECT_EQ(Mission_IsLoaded(g()), 1);
  EXPECT_EQ(g_MissionWork->state, MISSION_PHASE1);
  EXPECT_GT(g_MissionWork->frame_counter, 100u) << "the controller ticks every frame";
  // The player's aircraft is in the air over the stage.
  const ObjectP player = *g_PlayerTransform;
  ASSERT_TRUE(player);
  const Vec4 p = player->pos;
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(p.x, SyntheticStage::kStageCentre, 1.0f);
  EXPECT_GT(p.z, SyntheticStage::kStageCentre + 1.0f) << "the aircraft flies ahead (+z)";
  EXPECT_NEAR(p.y, 1000.0f, 100.0f);
  EXPECT_EQ(g_MissionWork->flags & MISSIONF_PLAYER_INPUT_OFF, 0u) << "the player has the controls";
  // No script flies to the target yet: the mission goes on without a result.
  EXPECT_EQ(Mission_GetResultFlags(g()), 0u);
}

// F6 over the road: the parameter-table editor shows the aircraft table the front end has
// loaded, and a field changed through it at the hangar is what the game copies into the
// aircraft it then flies.
TEST_F(SyntheticRoad, TheParameterTableEditorShowsAndEditsTheAircraftTable) {
  mod_set_game_sites(mod_sites_of_game());
  const std::span<const VlmTable> tables = param_tables_of_game();
  table_set_list(tables.data(), static_cast<u32>(tables.size()));
  table_reset();
  plane_ui_state() = PlaneUiState{};
  plane_ui_toggle();
  const VlmTable* aircraft = &g_vlm_tables[0];
  const TableField* thrust = table_field_at(aircraft, offsetof(PlParamRow, thrust));
  ASSERT_NE(thrust, nullptr);
  constexpr f32 kThrust = 1234.5f;
  HeadlessImGui ui;
  std::string shown;
  u32 rows = 0;
  on_flip = [&](Game, u32) {
    if (!shown.empty() || g_Nav->screen != 11) return;
    shown = ui.frame(plane_ui_draw);
    table_base(g_ram, aircraft, &rows);
    for (u32 r = 0; r < rows; ++r) table_set(g_ram, aircraft, static_cast<s32>(r), thrust, kThrust);
  };
  run(kRoadVblanks, synthetic_front_script(kSyntheticSortieBy));
  EXPECT_THAT(shown, ::testing::HasSubstr("PL_PARAM.PRM  42 rows x 392 bytes at ")) << shown;
  EXPECT_EQ(rows, 42u);
  ASSERT_TRUE(*g_PlayerTransform) << "the aircraft is in the air";
  EXPECT_EQ(g_PlayerAircraft->live_row.thrust, kThrust);
  plane_ui_state() = PlaneUiState{};
  table_reset();
}

}  // namespace
