#include "tests/support/synthetic_stage.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "game/engine/anim/anim.h"
#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/effects/explosion.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/model/model_draw.h"
#include "game/gfx/view/view.h"
#include "game/hud/hud.h"
#include "game/hud/hud_constants.h"
#include "game/mission/flow/sortie.h"
#include "game/mission/mission.h"
#include "game/mission/radio/radio_object.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/player/flight_model.h"
#include "game/player/player_combat.h"
#include "game/player/player_sounds.h"
#include "game/weapons/gun.h"
#include "game/effects/trail.h"
#include "game/world/scenery.h"
#include "game/units/unit_weapons.h"
#include "game/world/sky.h"
#include "game/world/terrain.h"
#include "game/world/world_helpers.h"
#include "game/world/world_object.h"
#include "tests/support/synthetic_front.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/synthetic_image.h"
#include "tools/fixtures/cdi_writer.h"
#include "tools/fixtures/model_writer.h"
#include "tools/fixtures/stage_writer.h"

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
// The memory the terrain's drawing builds its lists and node tree in.
constexpr size_t kStageListBytes = 512 * 1024;
// The HUD layout's groups and sprites a group.
constexpr s32 kStageHudGroups = 48, kStageHudParts = 24;
// Draw lists by the passes they get: 0 the models and the sky (pass 10), 1 the terrain tiles
// and the sun's disc, 2 the effects of the second 3-D pass (12), 3 the lens flare, 4 the terrain's other passes, 6 the radio's subtitle,
// 7 the HUD.
constexpr u8 kDrawModels = 0x01, kDrawTiles = 0x02, kDrawMiddle = 0x04, kDrawFlare = 0x08, kDrawTerrain = 0x10,
             kDrawRadio = 0x40, kDrawHud = 0x80;

// A jump table of the image: every entry the `rest` case, the listed entries their own.
void stage_jump_table(SyntheticGame& game, const std::string& name, u32 addr, u32 entries, u32 rest,
                      std::initializer_list<std::pair<u32, u32>> cases) {
  std::vector<u32> words(entries, rest);
  for (const auto& [index, target] : cases) words[index] = target;
  std::vector<u8> b(words.size() * 4);
  std::memcpy(b.data(), words.data(), b.size());
  game.plant(name, addr, std::move(b));
}

// A resource of the stage's file. Its ids (360 on) are its own: the mission file's resources
// are 300 on, and the registry's id table keeps only the last resource of an id.
std::vector<u8> stage_resource(const char* name, s16 id, const std::vector<u8>& bytes) {
  return fixture_cdi_plain(name, id, bytes);
}

template <typename T>
std::vector<u8> table_bytes(const std::vector<T>& values) {
  std::vector<u8> b(values.size() * sizeof(T));
  std::memcpy(b.data(), values.data(), b.size());
  return b;
}

// The explosion's sprites: a flame and a smoke texture, each one flat colour (the sprites' own
// colours tint them).
constexpr const char* kFlameTexture = "FXFLAME_T";
constexpr const char* kSmokeTexture = "FXSMOKE_T";

// The explosion (class 75), which a destroyed unit spawns: updated with the mission's world and
// drawn in the second 3-D pass (draw list 2). Kinds 0 to 7 take the inner table, whose kinds 0
// and 1 start the graded sound 0x3000001f and burn on (a falling phase while they have speed),
// the others each their own action; kind 8 the big blast, 9 to 21 the rows (no effect, no
// sound). A falling explosion moves along its direction at no less than 1 a frame while gravity
// pulls it down to the ground, leaving a flame a frame (half-sizes from half its size to 1.5
// times it, a 12-frame life) and a smoke puff every fifth (0.6 to 1.9 times its size, 48
// frames); each sprite fades in over the first 40 % of its life and out over the rest.
void plant_explosion(SyntheticGame& game) {
  stage_class(game, 75, kStageScreenList, kDrawMiddle, GAME_FN_TYPE(Fx_ExplosionHandler)::addr);
  std::vector<u32> outer(22, 0x08948124);                         // the rows
  for (u32 kind = 0; kind < 8; ++kind) outer[kind] = 0x08947f5c;  // the inner table
  outer[8] = 0x08947ea4;                                          // the big blast
  game.plant("k_FxExplosionKindCases", k_FxExplosionKindCases.addr, table_bytes(outer));
  game.plant("k_FxExplosionInnerCases", k_FxExplosionInnerCases.addr,
             table_bytes<u32>(
                 {0x08947f98, 0x08947f98, 0x08947fd8, 0x08947fd8, 0x08948018, 0x08948030, 0x08948048, 0x08948060}));
  game.plant("k_FxExplosionRowSounds", k_FxExplosionRowSounds.addr, table_bytes(std::vector<s32>(39, -1)));
  game.plant_string("k_FxFlameTexName", k_FxFlameTexName.addr(), kFlameTexture);
  game.plant_string("k_FxSmokeTexName", k_FxSmokeTexName.addr(), kSmokeTexture);
  const std::pair<const char*, std::pair<u32, f32>> values[] = {
      {"k_FxExplosionDefaultSize", {k_FxExplosionDefaultSize.addr, 8.0f}},
      {"k_FxExplosionDirQuant", {k_FxExplosionDirQuant.addr, 1000.0f}},
      {"k_FxSmokeJitter", {k_FxSmokeJitter.addr, 3.0f}},
      {"k_FxFlameJitter", {k_FxFlameJitter.addr, 2.0f}},
      {"k_FxJitterLow", {k_FxJitterLow.addr, -1.0f}},
      {"k_FxJitterHigh", {k_FxJitterHigh.addr, 1.0f}},
      {"k_FxExplosionDecel", {k_FxExplosionDecel.addr, 0.02f}},
      {"k_FxExplosionC", {k_FxExplosionC.addr, 1.0f}},
      {"k_FxExplosionFadeNear", {k_FxExplosionFadeNear.addr, 3000.0f}},
      {"k_FxExplosionFadeRange", {k_FxExplosionFadeRange.addr, 2000.0f}},
      {"k_FxExplosionSizeDivisor", {k_FxExplosionSizeDivisor.addr, 8.0f}},
      {"k_FxFlameRectA", {k_FxFlameRectA.addr, -8.0f}},
      {"k_FxSmokeRectA", {k_FxSmokeRectA.addr, -10.0f}},
      {"k_FxSmokeRectB", {k_FxSmokeRectB.addr, 10.0f}},
      {"k_FxFlameLife", {k_FxFlameLife.addr, 12.0f}},
      {"k_FxSmokeLife", {k_FxSmokeLife.addr, 48.0f}},
      {"k_FxExplosionK", {k_FxExplosionK.addr, 0.4f}},
      {"k_FxSmokeGrey", {k_FxSmokeGrey.addr, 0.3f}},
      {"k_FxSmokeAlpha", {k_FxSmokeAlpha.addr, 1.0f}},
      {"k_FxParticleGrowth", {k_FxParticleGrowth.addr, 0.5f}},
      {"k_FxFlameRed", {k_FxFlameRed.addr, 1.0f}},
      {"k_FxFlameGreen", {k_FxFlameGreen.addr, 0.5f}},
      {"k_FxFlameBlue", {k_FxFlameBlue.addr, 0.1f}},
      {"k_FxExplosionSoundNear", {k_FxExplosionSoundNear.addr, 100.0f}},
      {"k_FxExplosionSoundFar", {k_FxExplosionSoundFar.addr, 3000.0f}},
      {"k_FxExplosionLift", {k_FxExplosionLift.addr, 0.0f}},
      {"k_FxExplosionVolume", {k_FxExplosionVolume.addr, 1.0f}},
      // The effects' distance fade: full short of its start.
      {"k_EffectFullFade", {k_EffectFullFade.addr, 1.0f}},
  };
  for (const auto& [name, at] : values) game.plant_value(name, at.first, at.second);
}

}  // namespace

void plant_stage(SyntheticGame& game) {
  // The stage: the mission's resource file (the sortie screen's last group loads it) holds the
  // terrain the world object finds by name: four tile types in a square at the map's centre,
  // flat at height 0, their cells a checkerboard of two greens; the list memory the terrain's
  // drawing builds its lists in; the ray data of the tiles' highest points.
  const FixtureTerrain terrain;
  game.regions.push_back(
      {SyntheticStage::kStageFile,
       fixture_cdi_records({
           stage_resource("TERRAIN.BLK", 360, fixture_terrain_block_set(terrain)),
           stage_resource("TILEMAP.MAP", 361, fixture_terrain_tile_map(terrain)),
           stage_resource("CELLTEX.TBL", 362, fixture_terrain_cell_textures(terrain)),
           stage_resource("TERRAIN.PAL", 363, fixture_terrain_palette(terrain)),
           stage_resource("TEXEL0.TEX", 364, fixture_terrain_texels(0)),
           stage_resource("TEXEL1.TEX", 365, fixture_terrain_texels(0)),
           stage_resource("TEXEL2.TEX", 366, fixture_terrain_texels(0)),
           stage_resource("TEXEL3.TEX", 367, fixture_terrain_texels(0)),
           stage_resource("TEXEL4.TEX", 368, fixture_terrain_texels(1)),
           stage_resource("TEXEL5.TEX", 369, fixture_terrain_texels(2)),
           stage_resource("WORLDLIST.BIN", 370, std::vector<u8>(kStageListBytes, 0)),
           stage_resource("TILERAY.BIN", 371, fixture_terrain_ray_data(terrain)),
           // The HUD's layout: every element's sprites in a grid (the sheet is the font sheet).
           stage_resource("HUDLAYOUT", hud_k::kHudLayoutResource, fixture_hud_layout(kStageHudGroups, kStageHudParts)),
           // The explosion's flame and smoke.
           stage_resource(kFlameTexture, 372, fixture_texture(8, 8, 0xFFFFFFFF)),
           stage_resource(kSmokeTexture, 373, fixture_texture(8, 8, 0xFFFFFFFF)),
       })});
  plant_explosion(game);
  // Positions from 0 to this extent, in x and z, lie on the map: 16 tiles of 32768 units.
  game.plant_value("k_TerrainMapExtent", k_TerrainMapExtent.addr, 524288.0f);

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
  // The world effect the stage's set-up (and each replay's start) creates: it draws nothing.
  stage_class(game, kFxWorldEffectClass, kStageScreenList, 0, synthetic_screen_handler(kFxWorldEffectClass));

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
  // modes of the nose view, the view flags and the projectile cameras by kind, four kinds to a
  // case. The view flags: the nose view draws its effects only (2), the cockpit view its
  // cockpit at the eye (0x80000002), the chase and projectile views the aircraft (1), the
  // others the aircraft and the cockpit's place (0x80000001).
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
  blocks("g_CameraFlagTable", 0x08a43060, {1, 2, 3, 0, 4, 3});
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

  // The unit weapons' cases by kind, in order.
  const u32 unit_weapons[8] = {0x088de314, 0x088de268, 0x088de284, 0x088de2a0,
                               0x088de2b8, 0x088de2d0, 0x088de2ec, 0x088de304};
  game.plant("g_UnitWeaponJumpTable", g_UnitWeaponJumpTable.addr,
             std::vector<u8>(reinterpret_cast<const u8*>(unit_weapons), reinterpret_cast<const u8*>(unit_weapons + 8)));

  // The model drawing's materials: mode n draws as material n.
  const u32 materials[9] = {kMaterialOpaque, kMaterialBlend, kMaterialAlphaTest, kMaterialUnlitA, kMaterialUnlitB,
                            kMaterialTint0,  kMaterialTint1, kMaterialTint2,     kMaterialKeep};
  game.plant("g_ModelMaterialCases", g_ModelMaterialCases.addr,
             std::vector<u8>(reinterpret_cast<const u8*>(materials), reinterpret_cast<const u8*>(materials + 9)));

  // The flight controls: the seventeen actions in their order, full deflection 1 for a stick
  // deflection of 128, the throttle ramping by 0.05 a frame between -1 and 1.
  const u32 actions[17] = {GAME_FN_TYPE(Ctrl_PitchUp)::addr,        GAME_FN_TYPE(Ctrl_PitchDown)::addr,
                           GAME_FN_TYPE(Ctrl_PitchUpExtra)::addr,   GAME_FN_TYPE(Ctrl_PitchDownExtra)::addr,
                           GAME_FN_TYPE(Ctrl_RudderLeft)::addr,     GAME_FN_TYPE(Ctrl_RudderRight)::addr,
                           GAME_FN_TYPE(Ctrl_RollLeft)::addr,       GAME_FN_TYPE(Ctrl_RollRight)::addr,
                           GAME_FN_TYPE(Ctrl_AutoLevel)::addr,      GAME_FN_TYPE(Ctrl_Brake)::addr,
                           GAME_FN_TYPE(Ctrl_Accelerate)::addr,     GAME_FN_TYPE(Ctrl_SwitchTarget)::addr,
                           GAME_FN_TYPE(Ctrl_FireGun)::addr,        GAME_FN_TYPE(Ctrl_FireMissile)::addr,
                           GAME_FN_TYPE(Ctrl_ToggleHudPanel)::addr, GAME_FN_TYPE(Ctrl_SwitchWeapon)::addr,
                           GAME_FN_TYPE(Ctrl_ChangeView)::addr};
  game.plant("g_CtrlActionTable", g_CtrlActionTable.addr,
             std::vector<u8>(reinterpret_cast<const u8*>(actions), reinterpret_cast<const u8*>(actions + 17)));
  // The input slots' actions (stick up, down, left, right, the D-pad's four, L+R, L, R, select,
  // circle, cross, triangle, square): the stick and the D-pad pitch (forward noses down), the
  // stick rolls and the D-pad yaws, L+R levels, L switches the weapon and R the target, select
  // changes the view, circle fires a missile, cross the gun, triangle accelerates and square
  // brakes.
  game.plant("k_ConfigOptionBlock", k_ConfigOptionBlock.addr,
             std::vector<u8>{1, 0, 6, 7, 1, 0, 4, 5, 8, 15, 11, 16, 13, 12, 10, 9});
  const std::pair<const char*, std::pair<u32, f32>> controls[] = {
      {"k_CtrlRudderDecay", {k_CtrlRudderDecay.addr, 0.9f}},
      {"k_CtrlStickScale", {k_CtrlStickScale.addr, 128.0f}},
      {"k_CtrlStickMin", {k_CtrlStickMin.addr, -1.0f}},
      {"k_CtrlStickMax", {k_CtrlStickMax.addr, 1.0f}},
      {"k_CtrlPitchUp", {k_CtrlPitchUp.addr, 1.0f}},
      {"k_CtrlPitchDown", {k_CtrlPitchDown.addr, 1.0f}},
      {"k_CtrlPitchUpExtra", {k_CtrlPitchUpExtra.addr, 1.0f}},
      {"k_CtrlPitchUpExtraStep", {k_CtrlPitchUpExtraStep.addr, 0.1f}},
      {"k_CtrlPitchDownExtra", {k_CtrlPitchDownExtra.addr, 1.0f}},
      {"k_CtrlPitchDownExtraStep", {k_CtrlPitchDownExtraStep.addr, 0.1f}},
      {"k_CtrlRudderLeft", {k_CtrlRudderLeft.addr, 1.0f}},
      {"k_CtrlRudderLeftRampMax", {k_CtrlRudderLeftRampMax.addr, 1.0f}},
      {"k_CtrlRudderLeftRampStep", {k_CtrlRudderLeftRampStep.addr, 0.1f}},
      {"k_CtrlRudderRight", {k_CtrlRudderRight.addr, 1.0f}},
      {"k_CtrlRudderRightRampMin", {k_CtrlRudderRightRampMin.addr, -1.0f}},
      {"k_CtrlRudderRightRampStep", {k_CtrlRudderRightRampStep.addr, 0.1f}},
      {"k_CtrlRollLeft", {k_CtrlRollLeft.addr, 1.0f}},
      {"k_CtrlRollRight", {k_CtrlRollRight.addr, 1.0f}},
      {"k_CtrlBrakeMin", {k_CtrlBrakeMin.addr, -1.0f}},
      {"k_CtrlBrakeStep", {k_CtrlBrakeStep.addr, 0.05f}},
      {"k_CtrlBrakeRelease", {k_CtrlBrakeRelease.addr, 0.05f}},
      {"k_CtrlAccelMax", {k_CtrlAccelMax.addr, 1.0f}},
      {"k_CtrlAccelStep", {k_CtrlAccelStep.addr, 0.05f}},
      {"k_CtrlAccelRelease", {k_CtrlAccelRelease.addr, 0.05f}},
  };
  for (const auto& [name, at] : controls) game.plant_value(name, at.first, at.second);
  // The pad's stick scale: past the dead zone of 47 the live 80 steps each way reach 128, so a
  // stick pushed to its stop reads as full deflection.
  game.plant_value("k_InputStickDivisor", k_InputStickDivisor.addr, 80.0f);
  game.plant_value("k_InputStickFactor", k_InputStickFactor.addr, 128.0f);

  // The cockpit's warning and radio call slots, each its own case.
  blocks("g_PlayerWarnSlotTable", g_PlayerWarnSlotTable.addr, {0, 1, 2, 3, 4, 5});
  blocks("g_PlayerRadioSlotTable", g_PlayerRadioSlotTable.addr, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});

  // The engine's vector and matrix constants: quaternions (1 and one half), half angles,
  // quarter turns, the Euler extraction's bounds, the angle wrap to -pi..pi and the unit weights.
  game.plant_value("k_QuatOne", k_QuatOne.addr, 1.0f);
  game.plant_value("k_QuatHalf", k_QuatHalf.addr, 0.5f);
  game.plant_value("k_MtxScaleW", k_MtxScaleW.addr, 1.0f);
  game.plant_value("k_QuatHalfAngle", k_QuatHalfAngle.addr, 0.5f);
  game.plant_value("k_RadiansPerQuarter", k_RadiansPerQuarter.addr, 1.5707963267948966);
  game.plant_value("k_DirectionUpOffset", k_DirectionUpOffset.addr, 1.0f);
  game.plant_value("k_EulerSnap", k_EulerSnap.addr, 1e-6);
  game.plant_value("k_EulerClampHi", k_EulerClampHi.addr, 1.0f);
  game.plant_value("k_EulerClampLo", k_EulerClampLo.addr, -1.0f);
  // The generator gives 0 to 2^31 - 1, and a random float lies in [0, 1): the scale is just
  // below 2^-31, since the largest integers round up to 2^31 as floats. (1/32768 made the
  // floats reach 65536: the replay camera's orbit stood half a million units away.)
  game.plant_value("k_RandFloatScale", k_RandFloatScale.addr, std::nextafter(1.0f / 2147483648.0f, 0.0f));
  game.plant_value("k_WrapAngleHi", k_WrapAngleHi.addr, 3.14159265f);
  game.plant_value("k_WrapAngleStep", k_WrapAngleStep.addr, 6.2831853f);
  game.plant_value("k_WrapAngleLo", k_WrapAngleLo.addr, -3.14159265f);
  game.plant_value("k_EulerQuarterTurns", k_EulerQuarterTurns.addr, 0.63661977f);
  game.plant_value("k_LookAtWeight", k_LookAtWeight.addr, 1.0f);
  // The animated models' node matrices: a node's translation is a point (w 1), children keep
  // their translation's length, a blend weight's one is 1 and driving a node steps its time
  // forward (+1) or back (-1) toward the target.
  game.plant_value("k_AnimNodeTranslationW", k_AnimNodeTranslationW.addr, 1.0f);
  game.plant_value("k_AnimNodeChildScale", k_AnimNodeChildScale.addr, 1.0f);
  game.plant_value("k_AnimNodeSingleW", k_AnimNodeSingleW.addr, 1.0f);
  game.plant_value("k_AnimBlendOne", k_AnimBlendOne.addr, 1.0f);
  game.plant_value("k_AnimDriveForward", k_AnimDriveForward.addr, 1.0f);
  game.plant_value("k_AnimDriveBackward", k_AnimDriveBackward.addr, -1.0f);
  // The player's rotations: an angle to its quaternion's half angle about any axis or the three
  // axes (the attitude's step each frame), and the corner of the x rotation's matrix.
  game.plant_value("k_QuatAxisHalfAngle", k_QuatAxisHalfAngle.addr, 0.5f);
  game.plant_value("k_QuatXHalfAngle", k_QuatXHalfAngle.addr, 0.5f);
  game.plant_value("k_QuatYHalfAngle", k_QuatYHalfAngle.addr, 0.5f);
  game.plant_value("k_QuatZHalfAngle", k_QuatZHalfAngle.addr, 0.5f);
  game.plant_value("k_RotXCorner", k_RotXCorner.addr, 1.0f);

  // The flight model's units, angles and divisors (every other constant of the flight stays 0: no
  // gravity, no altitude fading, no bucket drag): the unit values 1, the turn angles in radians,
  // the Euler extraction's bounds -1 and 1, and a throttle that drives the airspeed straight.
  constexpr f32 kPi = 3.14159265f;
  const std::pair<const char*, std::pair<u32, f32>> flight[] = {
      {"k_AuthorityOne", {k_AuthorityOne.addr, 1.0f}},
      {"k_AuthorityGroundScale", {k_AuthorityGroundScale.addr, 100.0f}},
      {"k_SpeedH", {k_SpeedH.addr, 1.0f}},
      {"k_SpeedOne", {k_SpeedOne.addr, 1.0f}},
      {"k_ThrustBucket1", {k_ThrustBucket1.addr, 1.0f}},
      {"k_ThrustBucket2", {k_ThrustBucket2.addr, 1.0f}},
      {"k_ThrustBucket3", {k_ThrustBucket3.addr, 1.0f}},
      {"k_ThrustBucketHigh", {k_ThrustBucketHigh.addr, 1.0f}},
      {"k_PitchLoadScale", {k_PitchLoadScale.addr, 1.0f}},
      {"k_DragScale", {k_DragScale.addr, 1.0f}},
      {"k_SpeedAltitudeLow", {k_SpeedAltitudeLow.addr, 100000.0f}},
      {"k_SpeedAltitudeHigh", {k_SpeedAltitudeHigh.addr, 200000.0f}},
      {"k_SpeedAltitudeFactorHigh", {k_SpeedAltitudeFactorHigh.addr, 1.0f}},
      {"k_SpeedBelowSettleBase", {k_SpeedBelowSettleBase.addr, 1.0f}},
      {"k_SpeedFast", {k_SpeedFast.addr, 100000.0f}},
      {"k_ThrottleRampUp", {k_ThrottleRampUp.addr, 0.05f}},
      {"k_ThrottleRampDown", {k_ThrottleRampDown.addr, 0.05f}},
      {"k_ThrottleFull", {k_ThrottleFull.addr, 1.0f}},
      {"k_AfterburnerLevel", {k_AfterburnerLevel.addr, 1.0f}},
      {"k_AfterburnerRampSeconds", {k_AfterburnerRampSeconds.addr, 1.0f}},
      {"k_RateLimitStep", {k_RateLimitStep.addr, 1.0f}},
      {"k_PitchOne", {k_PitchOne.addr, 1.0f}},
      {"k_PitchRollScale", {k_PitchRollScale.addr, 1.0f}},
      {"k_PitchRollInverted", {k_PitchRollInverted.addr, -1.0f}},
      {"k_PitchFoldAngle", {k_PitchFoldAngle.addr, kPi / 2}},
      {"k_PitchWrapAngle", {k_PitchWrapAngle.addr, 2 * kPi}},
      {"k_PitchSectorWidth", {k_PitchSectorWidth.addr, kPi / 2}},
      {"k_AssistedYawScale", {k_AssistedYawScale.addr, 1.0f}},
      {"k_AssistedBankScale", {k_AssistedBankScale.addr, 1.0f}},
      {"k_AssistedRollLimit", {k_AssistedRollLimit.addr, kPi / 2}},
      {"k_AssistedInputScale", {k_AssistedInputScale.addr, 1.0f}},
      {"k_AssistedBankWrap", {k_AssistedBankWrap.addr, 2 * kPi}},
      {"k_AssistedRollMin", {k_AssistedRollMin.addr, -1.0f}},
      {"k_AssistedRollMax", {k_AssistedRollMax.addr, 1.0f}},
      {"k_YawInputScaleA", {k_YawInputScaleA.addr, 1.0f}},
      {"k_YawInputScaleB", {k_YawInputScaleB.addr, 1.0f}},
      {"k_YawOne", {k_YawOne.addr, 1.0f}},
      {"k_LevelGain", {k_LevelGain.addr, 1.0f}},
      {"k_LevelStepScale", {k_LevelStepScale.addr, 1.0f}},
      {"k_LevelYawDivisor", {k_LevelYawDivisor.addr, 1.0f}},
      {"k_LevelInputDivisor", {k_LevelInputDivisor.addr, 1.0f}},
      {"k_LevelInputMin", {k_LevelInputMin.addr, -1.0f}},
      {"k_LevelInputMax", {k_LevelInputMax.addr, 1.0f}},
      {"k_ExtractEulerUpper", {k_ExtractEulerUpper.addr, 1.0f}},
      {"k_ExtractEulerLower", {k_ExtractEulerLower.addr, -1.0f}},
      {"k_AssistedFoldAngle", {k_AssistedFoldAngle.addr, kPi / 2}},
      {"k_AssistedHalfTurn", {k_AssistedHalfTurn.addr, kPi}},
      {"k_AssistedMinusHalfTurn", {k_AssistedMinusHalfTurn.addr, -kPi}},
      {"k_AssistedFoldBelow", {k_AssistedFoldBelow.addr, -kPi / 2}},
      {"k_AssistedFullTurn", {k_AssistedFullTurn.addr, 2 * kPi}},
      {"k_FlowSmoothing", {k_FlowSmoothing.addr, 1.0f}},
      {"k_BankWrap", {k_BankWrap.addr, 2 * kPi}},
      {"k_BankOne", {k_BankOne.addr, 1.0f}},
      {"k_BankInvertedScale", {k_BankInvertedScale.addr, -1.0f}},
      {"k_BankQuadrant", {k_BankQuadrant.addr, kPi / 2}},
      {"k_BankPitchDivisor", {k_BankPitchDivisor.addr, 1.0f}},
      {"k_CushionHeight", {k_CushionHeight.addr, 1.0f}},
      {"k_AnimInputHalf", {k_AnimInputHalf.addr, 0.5f}},
      {"k_AnimSpeedDivisor", {k_AnimSpeedDivisor.addr, 1.0f}},
      {"k_StatusUnitScale", {k_StatusUnitScale.addr, 1.0f}},
      {"k_StatusSpeedScaleB", {k_StatusSpeedScaleB.addr, 1.0f}},
      {"k_StatusSpeedScaleC", {k_StatusSpeedScaleC.addr, 1.0f}},
      {"k_StatusSpeedDivisor", {k_StatusSpeedDivisor.addr, 1.0f}},
      {"k_StatusSpeedScaleE", {k_StatusSpeedScaleE.addr, 1.0f}},
      {"k_OverspeedLimit", {k_OverspeedLimit.addr, 100000.0f}},
      {"k_MeterBDistanceScale", {k_MeterBDistanceScale.addr, 1.0f}},
  };
  for (const auto& [name, at] : flight) game.plant_value(name, at.first, at.second);

  // The gun: the aim is the nose (the model's forward is -z, so the matrix's third row scaled by
  // -1) bent a tenth toward the last displacement; shots leave at 30
  // units a tick over the aircraft's own motion and live 60 ticks for each unit of their row's
  // life scale (the units' guns alike); a shot's segment probe starts with no hit within 10^9,
  // the visual-only shots end below height 0 and an impact's effect is of size 1.
  const std::pair<const char*, std::pair<u32, f32>> gun[] = {
      {"k_GunNoseScale", {k_GunNoseScale.addr, -1.0f}},
      {"k_GunMotionWeight", {k_GunMotionWeight.addr, 0.1f}},
      {"k_GunMuzzleSpeed", {k_GunMuzzleSpeed.addr, 30.0f}},
      {"k_GunLifeFactor", {k_GunLifeFactor.addr, 60.0f}},
      {"k_GunUnitMuzzleSpeed", {k_GunUnitMuzzleSpeed.addr, 30.0f}},
      {"k_GunUnitLifeFactor", {k_GunUnitLifeFactor.addr, 60.0f}},
      {"k_GunType8Scale", {k_GunType8Scale.addr, 1.0f}},
      {"k_BulletProbeW", {k_BulletProbeW.addr, 1.0f}},
      {"k_BulletProbeDist", {k_BulletProbeDist.addr, 1.0e9f}},
      {"k_BulletFloor", {k_BulletFloor.addr, 0.0f}},
      {"k_GunImpactParam", {k_GunImpactParam.addr, 1.0f}},
  };
  for (const auto& [name, at] : gun) game.plant_value(name, at.first, at.second);

  // The view of the flight: the main pass (kind 4) from 10 to 100000, the far pass (kind 3) and
  // the near pass (kind 1, which draws the depth-sorted objects short of the far layer: the
  // tracers) from 100 to 100000 (the screen kind as the front end has it); the layered far
  // geometry from 50000 on, no tightening or rescaling of the second projections, plane
  // normals of unit length and spheres past 10^6 never culled. The near pass draws the terrain
  // again with its clipped fans into the screen copy, which is laid back over the frame where
  // that pass's depth is 2000 or more: for a near n and a far much larger, up to some 34 n
  // ahead. Its near of 100 reaches past the 2048-unit cells under a low camera, whose fans the
  // main pass cannot draw (their corners behind the camera lie far outside the guard band).
  game.plant("g_ViewKindDistances", g_ViewKindDistances.addr, [] {
    const f32 d[10] = {1, 1000, 100, 100000, 2, 50, 100, 100000, 10, 100000};
    return std::vector<u8>(reinterpret_cast<const u8*>(d), reinterpret_cast<const u8*>(d + 10));
  }());
  game.plant_value("k_ViewFarLayerOffset", k_ViewFarLayerOffset.addr, 50000.0f);
  game.plant_value("k_ViewFarLimit", k_ViewFarLimit.addr, 100000.0f);
  game.plant_value("k_ViewRescaleX", k_ViewRescaleX.addr, 1.0f);
  game.plant_value("k_ViewRescaleY", k_ViewRescaleY.addr, 1.0f);
  game.plant_value("k_ViewRescaleDivisor", k_ViewRescaleDivisor.addr, 1.0f);
  game.plant_value("k_ViewHugeRadius", k_ViewHugeRadius.addr, 1.0e6f);
  game.plant_value("k_ViewPlaneUnit", k_ViewPlaneUnit.addr, 1.0f);

  // The fog's scale is one over its span.
  game.plant_value("k_GeFogNumerator", k_GeFogNumerator.addr, 1.0f);

  // A colour component of 1 packs to 255: the sky's and the world's colours.
  game.plant_value("k_ColorPackScale", k_ColorPackScale.addr, 255.0f);

  // What the flight's drawing and weapons read besides: the campaign's aircraft, the tracers,
  // and the image's constants of drawing, lock-on and sound.
  plant_image(game);
}
