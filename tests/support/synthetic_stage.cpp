#include "tests/support/synthetic_stage.h"

#include <cstring>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/hud/hud.h"
#include "game/mission/flow/sortie.h"
#include "game/mission/mission.h"
#include "game/mission/radio/radio_object.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/weapons/gun.h"
#include "game/world/scenery.h"
#include "game/world/sky.h"
#include "game/world/world_helpers.h"
#include "game/world/world_object.h"
#include "tests/support/synthetic_game.h"

namespace {

// A record of the class table: the list its objects join, the draw lists they are sorted into
// (bit n: list n) and the handler.
void stage_class(SyntheticGame& game, s32 id, u8 list, u8 draw_lists, u32 handler) {
  std::vector<u8> b(8, 0);
  b[0] = list;
  b[2] = draw_lists;
  std::memcpy(b.data() + 4, &handler, 4);
  game.plant("g_ObjClassTable[" + std::to_string(id) + "]", g_ObjClassTable[id].addr(), b);
}

// The list the sortie screen and everything it creates join: the front end kills it when it
// leaves the screen.
constexpr u8 kStageScreenList = 1;
// Draw lists by the passes they get: 0 the models and the sky (pass 10), 1 the terrain tiles
// and the sun's disc, 3 the lens flare, 4 the terrain's other passes, 6 the radio's subtitle,
// 7 the HUD.
constexpr u8 kDrawModels = 0x01, kDrawTiles = 0x02, kDrawFlare = 0x08, kDrawTerrain = 0x10, kDrawRadio = 0x40,
             kDrawHud = 0x80;

// A jump table of the image: every entry the `rest` case, the listed entries their own.
void stage_jump_table(SyntheticGame& game, const std::string& name, u32 addr, u32 entries, u32 rest,
                      std::initializer_list<std::pair<u32, u32>> cases) {
  std::vector<u32> words(entries, rest);
  for (const auto& [index, target] : cases) words[index] = target;
  std::vector<u8> b(words.size() * 4);
  std::memcpy(b.data(), words.data(), b.size());
  game.plant(name, addr, std::move(b));
}

}  // namespace

void plant_stage(SyntheticGame& game) {
  // The sortie screen (screen 12) and the nine objects its creation makes: the world (62), the
  // player's aircraft (38), the camera (39), two classes this road has no object for (40, 73),
  // the bullet pool (42), the mission controller (104), the HUD (105) and the radio (103).
  const u32 none = GAME_FN_TYPE(Obj_NullHandler)::addr;
  stage_class(game, 12, kStageScreenList, 0, GAME_FN_TYPE(Sortie_Handler)::addr);
  stage_class(game, 62, kStageScreenList, kDrawTiles | kDrawTerrain, GAME_FN_TYPE(Terrain_WorldHandler)::addr);
  stage_class(game, 38, kStageScreenList, kDrawModels, GAME_FN_TYPE(Player_FlightFSM)::addr);
  stage_class(game, 39, kStageScreenList, 0, GAME_FN_TYPE(Camera_Handler)::addr);
  stage_class(game, 40, kStageScreenList, 0, none);
  stage_class(game, 42, kStageScreenList, kDrawModels, GAME_FN_TYPE(Gun_PoolHandler)::addr);
  stage_class(game, 73, kStageScreenList, 0, none);
  stage_class(game, 104, kStageScreenList, 0, GAME_FN_TYPE(Mission_ObjectHandler)::addr);
  stage_class(game, 105, kStageScreenList, kDrawHud, GAME_FN_TYPE(Hud_Handler)::addr);
  stage_class(game, 103, kStageScreenList, kDrawRadio, GAME_FN_TYPE(Radio_Handler)::addr);
  // The world's children and companions: two classes of no object here (44, 45), the sky (46),
  // the sun (50) and the scenery manager (53).
  stage_class(game, 44, kStageScreenList, 0, none);
  stage_class(game, 45, kStageScreenList, 0, none);
  stage_class(game, 46, kStageScreenList, kDrawModels, GAME_FN_TYPE(Sky_Handler)::addr);
  stage_class(game, 50, kStageScreenList, kDrawTiles | kDrawFlare, GAME_FN_TYPE(SunFlare_Handler)::addr);
  stage_class(game, 53, kStageScreenList, 0, GAME_FN_TYPE(Scenery_ManagerHandler)::addr);

  // The player's aircraft: creation, the flight pass on the update, the second pass on the late
  // update, destruction, hits and the position query; nothing on the other messages.
  stage_jump_table(game, "g_PlayerMsgTable", g_PlayerMsgTable.addr, 32, 0x0886a3a8,
                   {{MSG_CREATE, 0x08867b44},
                    {MSG_UPDATE, 0x08867c7c},
                    {MSG_LATE_UPDATE, 0x088681c8},
                    {MSG_DESTROY, 0x08869f74},
                    {MSG_HIT, 0x08869f88},
                    {MSG_CLASS29, 0x0886a324}});
  // The camera's case maps, each view its own case: the placements, the view ticks, the look
  // modes of the nose view, the view flags (the last view sharing the first's) and the
  // projectile cameras by kind, four kinds to a case.
  const auto blocks = [&game](const char* name, u32 addr, const std::vector<u32>& cases) {
    std::vector<u8> b(cases.size() * 4);
    for (size_t i = 0; i < cases.size(); ++i) {
      const u32 word = 0x08860000u + 0x10u * cases[i];
      std::memcpy(b.data() + 4 * i, &word, 4);
    }
    game.plant(name, addr, std::move(b));
  };
  blocks("g_CameraPlaceTable", 0x08a43164, {0, 1, 2, 3, 4, 5});
  blocks("g_CameraTickTable", 0x08a43190, {0, 1, 2, 3, 4, 5});
  blocks("g_NoseLookTable", 0x08a43098, {0, 1, 2, 3, 4});
  blocks("g_CameraFlagTable", 0x08a43060, {0, 1, 2, 3, 4, 0});
  std::vector<u32> film;
  for (u32 k = 0; k < 20; ++k) film.push_back(k % 4);
  blocks("g_FilmKindTable", 0x08a43104, film);

  // The camera's constants: a field of view of 1 radian (0.6 at the closest zoom), the rig
  // following at once, the nose view's eye just behind the cockpit looking 100 ahead, the
  // chase view's 4 above, the stick's look range -1 to 1 of a 128 deflection.
  const std::pair<const char*, std::pair<u32, f32>> camera[] = {
      {"k_CamUnit", {0x08a431b8, 1.0f}},
      {"k_CamMinFov", {0x08a431bc, 0.6f}},
      {"k_CamMinFovAbility", {0x08a431c0, 0.5f}},
      {"k_LookStickDivX", {0x08a431c4, 128.0f}},
      {"k_LookStickDivY", {0x08a431c8, 128.0f}},
      {"k_LookStickLow", {0x08a431cc, -1.0f}},
      {"k_LookPitchScale", {0x08a431d0, 1.0f}},
      {"k_LookYawScale", {0x08a431d4, 1.0f}},
      {"k_LookLowAltitude", {0x08a431d8, 10.0f}},
      {"k_LookYawScaleInside", {0x08a431dc, 1.0f}},
      {"k_LookSmoothing", {0x08a431e0, 4.0f}},
      {"k_CamDefaultFov", {0x08a4318c, 1.0f}},
      {"k_FreeLookPitchLimit", {0x08a43078, 1.0f}},
      {"k_FreeLookRollLimit", {0x08a4307c, 1.0f}},
      {"k_FovRelaxStep", {0x08a43158, 0.01f}},
      {"k_FovCap", {0x08a4315c, 1.0f}},
      {"k_UpAlignLimit", {0x08a43160, 0.99f}},
      {"k_RigRate", {0x08a4317c, 1.0f}},
      {"k_RigRateInsideTracking", {0x08a43180, 1.0f}},
      {"k_RigRateInside", {0x08a43184, 1.0f}},
      {"k_RecedeClearance", {0x08a43188, 10.0f}},
      {"k_NoseDistance", {0x08a43088, 2.0f}},
      {"k_NoseTargetZ", {0x08a4308c, -100.0f}},
      {"k_NoseUp", {0x08a43090, 1.0f}},
      {"k_NoseZoomStep", {0x08a43094, 0.02f}},
      {"k_CockpitDistance", {0x08a430ac, 2.0f}},
      {"k_CockpitTargetZ", {0x08a430b0, -100.0f}},
      {"k_CockpitUp", {0x08a430b4, 1.0f}},
      {"k_ChaseUp", {0x08a430c0, 4.0f}},
      {"k_ChaseStep", {0x08a430c4, 1.0f}},
      {"k_ChaseTrackHeight", {0x08a430d8, 4.0f}},
      {"k_RecedeBase", {0x08a430dc, 20.0f}},
      {"k_RecedeUp", {0x08a430e0, 4.0f}},
      {"k_RecedeStep", {0x08a430e4, 1.0f}},
      {"k_RecedeChaseUp", {0x08a430e8, 4.0f}},
      {"k_RecedeChaseStep", {0x08a430ec, 1.0f}},
      {"k_ProjectileUp", {0x08a43154, 2.0f}},
  };
  for (const auto& [name, at] : camera) game.plant_value(name, at.first, at.second);

  // A colour component of 1 packs to 255: the sky's and the world's colours.
  game.plant_value("k_ColorPackScale", k_ColorPackScale.addr, 255.0f);
}
