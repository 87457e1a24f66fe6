// The sortie on the game machine from a synthetic disc: the boot, then the front end asks for
// the sortie screen with the first mission chosen, as the hangar does when the player launches;
// the screen's resource groups load the mission and its stage under the loading screen, the
// sortie screen creates the mission's objects and the first flight frames are drawn. Only the
// functions that have no body yet stand in, and the front end up to its request (the screens
// before the sortie belong to the front end's own road).
#include <cstdio>
#include <map>
#include "game/world/sky.h"
#include "game/world/world_object.h"
#include "game/world/terrain_draw.h"
#include "game/hud/hud.h"
#include "game/gfx/frame/gfx_core.h"
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_manager.h"
#include "game/flow/frontend/navigation.h"
#include "game/flow/loading/loading.h"
#include "game/gfx/view/view.h"
#include "game/mission/mission.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/threadman.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/boot_stand_ins.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_stage.h"

namespace {

constexpr u32 kSortieArgs = 0x09FFFED0;
constexpr s8 kSortieScreen = 12;

class SyntheticSortie : public FlowTest {
 protected:
  TempDir dir;
  SyntheticGame game;

  // Boots the disc with the stage planted; the front end's first screen asks for the sortie at
  // its first update. Runs `vblanks` vblanks watching the words; the run's log.
  std::string fly(u32 vblanks, const std::vector<u32>& watch) {
    plant_mission(game);
    plant_stage(game);
    EXPECT_TRUE(game.write_iso(dir / "game.iso"));
    EXPECT_TRUE(SyntheticGame::write_fonts(dir.path()));
    const ScopedEnv fonts("KESTRIN_FONTDIR", dir.path().c_str());
    const ScopedEnv limit("KESTRIN_MAX_FRAMES", std::to_string(vblanks).c_str());
    std::string words;
    for (u32 w : watch) {
      char one[16];
      std::snprintf(one, sizeof one, "%s%#x", words.empty() ? "" : ",", w);
      words += one;
    }
    const ScopedEnv watched("KESTRIN_WATCH_U32", words.c_str());
    m.use_os(dir / "game.iso");
    m.use_software_ge();
    game.plant_into(m);
    for (const BootStandIn& s : boot_stand_ins())
      if (s.addr != SyntheticGame::kFirstScreenHandlerAddr) m.add(s.addr, s.fn, s.name);
    m.build();
    // The front end up to the launch: the campaign's first mission with the first aircraft.
    const u32 front_end = m.function<void(ObjectP, u8, u32)>("FrontEnd_LaunchStandIn", [this](Game g, ObjectP, u8 msg,
                                                                                           u32) {
      if (msg != MSG_UPDATE || requested) return;
      requested = true;
      const ConfigP c = g_Config.ptr();
      Config_SetPlayMode(g, c, 0);
      Config_SetByte327(g, c, SyntheticStage::kMissionGroup);
      Config_SetMissionId(g, c, SyntheticStage::kMission);
      Config_SetAircraft(g, c, SyntheticStage::kAircraft);
      Nav_Request(g, g_Nav.addr, kSortieScreen, NavRequestP{});
    });
    m.poke<u32>(g_ObjClassTable[4].at(&ObjClassRecord::handler).addr(), front_end);
    m.poke_str(kSortieArgs, "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN");
    m.spy({GAME_FN_TYPE(Sky_Handler)::addr, GAME_FN_TYPE(Terrain_WorldHandler)::addr, GAME_FN_TYPE(Hud_Handler)::addr});
    hle_set_trace(1);
    EXPECT_EQ(start(g(), 33, kSortieArgs), 0);
    return capture_stdout([] { threadman_run(); });
  }

  bool requested = false;
};

TEST_F(SyntheticSortie, LoadsTheMissionAndFliesItsFirstFrames) {
  const std::string log = fly(900, {g_Nav.at(&NavState::screen).addr(), g_MissionWork.at(&MissionWork::state).addr(), 0x08d4cc60, 0x08d4cc70, 0x08d4cc80, 0x08a8b9c0 + 164, 0x08a8b9c0 + 168, 0x08a8b9c0 + 180});
  std::FILE* f = std::fopen("/tmp/s/sortie.log", "w");
  std::fwrite(log.data(), 1, log.size(), f);
  std::fclose(f);
  for (u32 b = 0; b < 2; ++b) {
    std::vector<u8> px(512 * 272 * 2);
    for (size_t i = 0; i < px.size(); ++i) px[i] = m.peek<u8>(0x04000000 + b * 0x44000 + static_cast<u32>(i));
    std::FILE* o = std::fopen(("/tmp/s/fb" + std::to_string(b) + ".raw").c_str(), "wb");
    std::fwrite(px.data(), 1, px.size(), o);
    std::fclose(o);
  }
  for (ObjectP o = g_ObjectTable->heads[0]; o; o = o->next)
    if (o->handler) std::printf("object %08x handler %08x list %d state %d subtype %x mask %x pos %g %g %g\n", o.addr(), o->handler.addr(), o->list, o->state, o->subtype, o->render_mask, o->pos.x, o->pos.y, o->pos.z);
  std::printf("view fovy %g near %g far %g eye %g %g %g\n", g_ViewState->fovy, g_ViewState->near, g_ViewState->far, g_ViewState->eye.x, g_ViewState->eye.y, g_ViewState->eye.z);
  std::map<u32, int> counts;
  for (u32 a : m.spied) counts[a]++;
  for (auto [a, n] : counts) std::printf("spied %08x %d\n", a, n);
  std::printf("clear %g %g %g %g flags %x\n", g_Gfx->frameClearColour.x, g_Gfx->frameClearColour.y, g_Gfx->frameClearColour.z, g_Gfx->frameClearColour.w, g_Gfx->clearFlags);
  std::printf("terrain blockset %08x map %08x blocks %08x texels %08x nodes %d at %08x visible %d lists %08x\n", g_TerrainDraw->blockSet, g_TerrainDraw->tileMap, g_TerrainDraw->blocks, g_TerrainDraw->texels[0], g_TerrainDraw->nodeCount, g_TerrainDraw->nodes, g_TerrainDraw->visibleCount, g_TerrainDraw->cellLists);
  EXPECT_TRUE(requested);
  EXPECT_EQ(g_Nav->screen, kSortieScreen);
}

}  // namespace
