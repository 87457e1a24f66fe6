#include "tests/support/synthetic_mission.h"

#include <cstring>
#include <utility>

#include "game/engine/objects/object_manager.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/player/aircraft_setup.h"
#include "game/sound/lib/voice_start.h"
#include "game/sound/manager/manager.h"
#include "game/units/entity.h"
#include "game/units/focus_entity.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/mission_events.h"
#include "game/units/unit_library.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/units/unit_model.h"
#include "game/weapons/gun.h"
#include "game/weapons/weapons.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/synthetic_stage.h"
#include "tests/support/synthetic_weapons.h"
#include "tools/fixtures/aircraft_writer.h"
#include "tools/fixtures/mission_writer.h"
#include "tools/fixtures/model_writer.h"
#include "tools/fixtures/omd_writer.h"
#include "tools/fixtures/sound_bank_writer.h"

namespace {

// Model rows of MODEL.PRM: the enemy fighter's (a coloured mission fighter) and the ground
// vehicle's (an ordinary model).
constexpr u8 kFighterModelRow = 5;
constexpr u8 kVehicleModelRow = 40;
// Class ids, CONT.PRM's rows.
constexpr s16 kFighterClassId = 1;
constexpr s16 kVehicleClassId = 2;
// Class sizes, hundredths of a world unit (the unit set-up divides by k_UnitScaleDivisor).
constexpr s16 kFighterSize = 1000;
constexpr s16 kVehicleSize = 1500;
// Behaviour kinds of the routes (go to a point, hold, turn toward a point: the last for
// aircraft only) and the step command that goes back to step 0.
constexpr u8 kRouteGoToPoint = 1;
constexpr u8 kRouteHold = 3;
constexpr u8 kRouteTurnToPoint = 6;
constexpr u16 kStepGoTo0 = 0xFFE0;
// The tank's route: its speed in km/h (k_GroundSpeedScale turns it into world units an
// update), its pause in updates, the arrival box's half-size and the hull's turn rate.
constexpr s32 kVehicleRouteSpeedKmh = 27;
constexpr s32 kVehiclePause = 15;
constexpr s32 kVehicleArrival = 20;
constexpr f32 kVehicleYawRate = 0.05f;
// The fighter's route: the turn's yaw rate in degrees a second and speed in km/h, the arrival
// box's half-size.
constexpr u8 kFighterTurnDegrees = 30;
constexpr s32 kFighterRouteSpeedKmh = 360;
constexpr s32 kFighterArrival = 300;

// The words of a class-table record: update list, model kind, render lists, and the handler.
std::vector<u8> mission_class_record(u8 list, u8 render_mask, u32 handler) {
  FixtureRecord r(8);
  r.put<u8>(0, list).put<u8>(2, render_mask).put<u32>(4, handler);
  return r.bytes;
}

std::vector<u8> mission_words(const std::vector<u32>& w) {
  std::vector<u8> b(4 * w.size());
  std::memcpy(b.data(), w.data(), b.size());
  return b;
}

// A message table of 28 entries: every message to the last block but those given.
std::vector<u8> mission_message_table(u32 nothing, std::initializer_list<std::pair<u8, u32>> blocks) {
  std::vector<u32> t(28, nothing);
  for (const auto& [msg, block] : blocks) t[msg] = block;
  return mission_words(t);
}

FixtureMission the_mission() {
  FixtureMission m;
  m.script.goals1 = {{kFixtureGoalTally, 0, 1}};
  m.script.ends1 = {{kFixtureEndAny, 0, 0}};
  // Slot 0: the player's start, 1000 up, heading +z (the nose looks along -z: a half turn).
  m.placements[0].pos[1] = 1000.0f;
  m.placements[0].rot[1] = 3.14159265f;
  // Slot 1: an enemy fighter ahead and above.
  FixtureMissionPlacement fighter;
  fighter.type = kFixtureAircraft;
  fighter.side = kFixtureEnemySide;
  fighter.pos[1] = 1500.0f;
  fighter.pos[2] = 4000.0f;
  fighter.route_row = 1;
  m.placements.push_back(fighter);
  // Slot 2: the target, an enemy tank ahead on the ground, facing away from the player (+z) and
  // driving its route.
  FixtureMissionPlacement target;
  target.type = kFixtureTank;
  target.side = kFixtureEnemySide | kFixtureTargetFlag;
  target.pos[2] = kSyntheticVehicleStartZ;
  target.rot[1] = 3.14159265f;
  target.route_row = 0;
  m.placements.push_back(target);
  // Its route (step program 0): on along the road to a point kSyntheticVehicleRouteLength
  // ahead at the entry's own speed (27 km/h), a pause, back to its start at its row's speed,
  // firing at the player on the way back (after the road's attack has ended), and round again.
  // Points are given from the map's centre (the units' far point); a point is
  // reached within 20 units on each axis. The route runs along the attack's line of flight, so
  // the moving vehicle stays in the sweep of the scripted dive.
  const s32 start_z = static_cast<s32>(kSyntheticVehicleStartZ);
  FixtureBehaviour out;
  out.kind = kRouteGoToPoint;
  out.values[2] = start_z + static_cast<s32>(kSyntheticVehicleRouteLength);
  out.values[3] = kVehicleArrival;
  out.values[4] = kVehicleRouteSpeedKmh;
  FixtureBehaviour pause;
  pause.kind = kRouteHold;
  pause.values[0] = kVehiclePause;
  FixtureBehaviour back = out;
  back.param = 1;  // on the way back (after the road's attack has ended) it fires at the player
  back.values[2] = start_z;
  back.values[4] = 0;  // the row's speed
  // The fighter's route (step program 1): a turn toward a point kSyntheticFighterTurnAside to
  // its right at the entry's speed (360 km/h) and yaw rate (30 degrees a second), then across to
  // as far on its left at its row's cruise speed, and round again; both points at its height,
  // reached within 300 units, firing on that second leg at the player within its weapons' reach
  // (some ten seconds in, after the road's attack). The player's coming may break it off into an
  // attack.
  FixtureBehaviour turn;
  turn.kind = kRouteTurnToPoint;
  turn.param = kFighterTurnDegrees;
  turn.values[0] = static_cast<s32>(kSyntheticFighterTurnAside);
  turn.values[1] = static_cast<s32>(fighter.pos[1]);
  turn.values[2] = static_cast<s32>(fighter.pos[2]);
  turn.values[3] = kFighterArrival;
  turn.values[4] = kFighterRouteSpeedKmh;
  FixtureBehaviour across = turn;
  across.kind = kRouteGoToPoint;
  across.param = 1;  // firing on the way
  across.values[0] = -turn.values[0];
  across.values[4] = 0;  // the row's cruise speed
  m.behaviours = {out, pause, back, turn, across};
  m.routes = {{{0, 1, 2, kStepGoTo0}}, {{3, 4, kStepGoTo0}}};

  // All of them over the land at the stage's centre. The mission's area is centred there too:
  // its header gives the centre as an offset from the units' far point (the stage's centre, as
  // the image's k_UnitFarPoint says), here none.
  for (FixtureMissionPlacement& p : m.placements)
    p.pos[0] += SyntheticStage::kStageCentre, p.pos[2] += SyntheticStage::kStageCentre;
  m.script.area_centre_x = m.script.area_centre_z = 0.0f;
  // The fighter: row 0, its cannon and its missile at level 1; the tank: row 0, its cannon at
  // level 1, no parent.
  FixtureUnitInstance fighter_instance;
  fighter_instance.byte1 = 1;
  fighter_instance.byte2 = 1;
  m.instances[0] = {fighter_instance};
  FixtureUnitInstance tank_instance;
  tank_instance.byte1 = 1;
  m.instances[3] = {tank_instance};
  // The class sizes give each unit its scale and its collision sphere (in hundredths of a
  // world unit): the fighter's 10 units round its 8-unit model, the vehicle's 15 units its
  // 20-unit model, so that the player's shots can hit them.
  m.classes = {{kFighterClassId, kFighterModelRow, 255, kFighterSize},
               {kVehicleClassId, kVehicleModelRow, 255, kVehicleSize}};
  FixtureAircraftRow fighter_row;
  fighter_row.common.class_index = 0;
  fighter_row.common.hit_points = 40;
  fighter_row.common.engagement_range = 3000.0f;
  // Both units take aim at aircraft (the player), with their cannon and the fighter's missile.
  fighter_row.common.target_kinds = TKIND_AIRBORNE;
  fighter_row.common.level_kind1 = kSyntheticGunLevelKind;
  fighter_row.common.level_kind2 = kSyntheticMissileLevelKind;
  m.aircraft_rows = {fighter_row};
  FixtureUnitRow vehicle_row;
  vehicle_row.class_index = 1;
  vehicle_row.hit_points = 10;
  vehicle_row.engagement_range = 1500.0f;
  vehicle_row.target_kinds = TKIND_AIRBORNE;
  vehicle_row.level_kind1 = kSyntheticGunLevelKind;
  // A tank's row: its speed per update (a 30th of a second) and hull yaw rate in radians per
  // update, its turret's rate (it has no turret flag) and the half-size of the box in which
  // a hostile tank stops it.
  vehicle_row.type_words = {kSyntheticVehicleSpeed, kVehicleYawRate, 0, 0, 0, 0, kVehicleYawRate, 20.0f};
  m.ground_rows[kFixtureTank - 2] = {vehicle_row};
  return m;
}

// A model of one quad, 2 * half units wide, in the colour of its texture.
std::vector<u8> quad_model(f32 half) {
  FixtureModel model;
  model.triangles = fixture_quad(-half, -half, half, half, 0.0f);
  model.radius = half * 1.5f;
  return fixture_model(model);
}

// The triangles again, each turned to face the other way: drawn from both sides.
std::vector<FixtureModelVertex> both_sides(std::vector<FixtureModelVertex> t) {
  const size_t n = t.size();
  for (size_t i = 0; i + 2 < n; i += 3) t.insert(t.end(), {t[i], t[i + 2], t[i + 1]});
  return t;
}

// The player's aircraft: an upright quad across its length and a level one (the wings), each
// drawn from both sides, so that the replay's camera, which orbits it from any side, sees it
// (the GE culls a triangle seen from its back; a single quad facing aft showed nothing to a
// camera ahead or abeam). Its weapon mounts (two of the standard missile, row 0, two of the
// special weapon, row 1) and its two effect points by its middle. It is 120 units long, a
// seventeenth of a terrain cell: the replay's camera, which orbits it at its diameter and some
// more, stands beyond the near pass's near distance (the stage's view), which draws the models.
std::vector<u8> player_model() {
  constexpr f32 kHalf = 60.0f;  // half its length
  FixtureModel model;
  model.triangles = both_sides(fixture_quad(-kHalf, -kHalf, kHalf, kHalf, 0.0f));
  for (FixtureModelVertex v : both_sides(fixture_quad(-kHalf, -kHalf, kHalf, kHalf, 0.0f))) {
    std::swap(v.y, v.z);
    std::swap(v.ny, v.nz);
    model.triangles.push_back(v);
  }
  model.radius = 1.5f * kHalf;
  model.locators = {{0, "MNT0_0", {-2, -1, 0}}, {0, "MNT0_1", {2, -1, 0}}, {0, "MNT1_0", {-3, -1, 0}},
                    {0, "MNT1_1", {3, -1, 0}},  {0, "EFX0", {-1, 0, -4}},  {0, "EFX1", {1, 0, -4}}};
  return fixture_model(model);
}

std::vector<u8> mission_filler() { return {0, 0, 0, 0}; }

// The destruction effects by model row (MSNMODEL.DAT: 16 bytes, then an entry of 4 bytes a row):
// the fighter falls when shot down high enough (kind 2, size 6); the vehicle bursts into flame
// and smoke (kind 1, size 40, large enough to show from where the gun kills it some 1100 units
// off: the explosion takes the vehicle's speed and direction, and burns on until it reaches the
// ground).
std::vector<u8> destruction_effects() {
  std::vector<u8> b(16 + 4 * (kVehicleModelRow + 1), 0);
  const auto entry = [&b](u8 row, s8 a, u8 kind_b, s16 size) {
    FixtureRecord r(4);
    r.put<s8>(0, a).put<u8>(1, kind_b).put<s16>(2, size);
    std::memcpy(b.data() + 16 + 4 * row, r.bytes.data(), 4);
  };
  entry(kFighterModelRow, 0, 0, 6);
  entry(kVehicleModelRow, -1, 1, 40);
  return b;
}

}  // namespace

// The cockpit's loops play the tone looped, as an aircraft's bank has them: the gun loop of each
// view (entries 0 to 2), the engine's layers C, B, A and the extra layer (3 to 6) and the cockpit
// loop (9). The game starts a loop again only once the sound library finds it ended, so a loop
// that ran out would leave the engine silent between restarts.
FixtureSoundBankFiles synthetic_aircraft_sounds() {
  FixtureSoundBank bank;
  bank.number = kSyntheticAircraftBank;
  bank.is_3d = true;
  bank.sounds.resize(kSyntheticAircraftSounds);
  for (s32 entry : kSyntheticAircraftLoops) bank.sounds[static_cast<size_t>(entry)].loop = true;
  return fixture_sound_bank(bank);
}

std::vector<SyntheticRegion> synthetic_mission_regions() {
  const FixtureMission m = the_mission();
  std::vector<std::string> models(kVehicleModelRow + 1);
  models[kFighterModelRow] = "FGT05";
  models[kVehicleModelRow] = "TANK";

  // The player's aircraft 0: the standard missile, and a special weapon in each of the first
  // two loadout slots (synthetic_weapons.h).
  FixtureAircraftParams aircraft;
  aircraft.missile_row = static_cast<s8>(kSyntheticMissileKind);
  aircraft.missile_ammo = kSyntheticMissileRounds;
  aircraft.slots[0] = {kSyntheticSpecialKind, kSyntheticSpecialRounds};
  aircraft.slots[1] = {kSyntheticBombKind, kSyntheticSpecialRounds};

  const FixtureSoundBankFiles sounds = synthetic_aircraft_sounds();
  std::vector<SyntheticRegion> regions;
  regions.push_back({kSyntheticMissionFile,
                     {{"MSCRIPT.OMD", 300, fixture_mission_script(m.script)},
                      {"MOBJ.OMD", 301, fixture_mission_objects(m)},
                      {"NPCOBJ.OMD", 302, fixture_mission_units(m)},
                      {"NPCSEQ.OMD", 303, fixture_mission_empty(5)},
                      {"NPCLEVEL.OMD", 304, synthetic_unit_levels()},
                      {"MODEL.PRM", 305, fixture_model_prm(models)},
                      {"CONT.PRM", 306, fixture_cont_prm({"", "FIGHTER", "TANK"})},
                      {"PL_PARAM.PRM", 307, fixture_param_table({fixture_aircraft_row(aircraft)})},
                      {"WPN_PRM.PRM", 308, fixture_param_table(synthetic_weapon_rows())},
                      {"GUN_PRM.PRM", 309, fixture_param_table(synthetic_gun_rows())},
                      {"PL00_M", 310, player_model()},
                      {"PL00_0_T", 311, fixture_texture(8, 8, kSyntheticAircraftColour)},
                      {"se_ac00_3H", 312, sounds.table},
                      {"se_ac00_B", 313, sounds.data},
                      {"MSNMODEL.DAT", 314, destruction_effects()}}});
  regions.push_back({"MSNCOMMON", {{"MSNCOMMONDATA", 320, mission_filler()}}});
  for (const char* code : {"JA", "EN", "FR", "DE", "IT", "ES", "PT"})
    regions.push_back({std::string("MSNTEXT_") + code, {{std::string("MSNTEXT") + code, 321, mission_filler()}}});
  regions.push_back({"ACM05", {{"FGT05A_M", 330, quad_model(4.0f)}}});
  regions.push_back({"ACT05_0", {{"FGT05A_0_T", 331, fixture_texture(8, 8, 0xFF2020E0)}}});
  regions.push_back(
      {"TANK", {{"TANKA_M", 332, quad_model(10.0f)}, {"TANKA_T", 333, fixture_texture(8, 8, 0xFF20A020)}}});
  return regions;
}

#define PLANT_TEXT(name, text) game.plant_string(#name, name.addr(), text)

void plant_mission(SyntheticGame& game) {
  plant_weapons(game);
  for (const SyntheticRegion& r : synthetic_mission_regions()) {
    std::vector<std::vector<u8>> records;
    for (const SyntheticResource& res : r.resources) records.push_back(fixture_cdi_plain(res.name, res.id, res.bytes));
    game.regions.push_back({r.name, fixture_cdi_records(records)});
  }

  // The player's aircraft: its tables by name (the loading's and the weapon code's copies of
  // each name), its weapon mounts and effect points by name, its model, colour, animation and
  // blend table by aircraft and colour.
  PLANT_TEXT(k_PlayerPlParamName, "PL_PARAM.PRM");
  PLANT_TEXT(k_PlParamName, "PL_PARAM.PRM");
  PLANT_TEXT(k_PlayerTpParamName, "TP_PARAM.PRM");
  PLANT_TEXT(k_TpParamName, "TP_PARAM.PRM");
  PLANT_TEXT(k_PlayerGunPrmName, "GUN_PRM.PRM");
  PLANT_TEXT(k_GunPrmName, "GUN_PRM.PRM");
  PLANT_TEXT(k_PlayerWpnPrmName, "WPN_PRM.PRM");
  PLANT_TEXT(k_WpnPrmName, "WPN_PRM.PRM");
  PLANT_TEXT(k_MountLocatorFormat, "MNT%d_%d");
  PLANT_TEXT(k_SharedMountFormat, "MNT%d");
  PLANT_TEXT(k_EffectLocatorName0, "EFX0");
  PLANT_TEXT(k_EffectLocatorName1, "EFX1");
  PLANT_TEXT(k_PlayerModelFormat, "PL%02d_M");
  PLANT_TEXT(k_PlayerTextureFormat, "PL%02d_%d_T");
  PLANT_TEXT(k_PlayerAnimFormat, "PL%02d_A");
  PLANT_TEXT(k_PlayerBlendFormat, "PL%02d_B");
  PLANT_TEXT(k_PlayerUnusedFormat, "PL%02d_X");
  // The units' model names: the model container's name from MODEL.PRM, the letter of the
  // detail level, the colour of a fighter, the wreck flag of the late rows.
  PLANT_TEXT(k_FighterModelFormat, "%s%s_M");
  PLANT_TEXT(k_FighterTextureFormat, "%s%s_%d_T");
  PLANT_TEXT(k_UnitModelFormat, "%s%s_M");
  PLANT_TEXT(k_UnitTextureFormat, "%s%s_T");
  PLANT_TEXT(k_UnitWreckModelFormat, "%s%s%d_M");
  PLANT_TEXT(k_UnitWreckTextureFormat, "%s%d_T");

  // The marker a model object's position and rotation hold until its class places it: far
  // from any place of the mission, so that a unit created at a placement keeps it.
  game.plant_value("k_ModelUnplacedMarker", k_ModelUnplacedMarker.addr, -1.0e9f);
  game.plant_value("k_ObjUnplacedMarker", k_ObjUnplacedMarker.addr, -1.0e9f);

  // Placing a unit: no offset, the class size in hundredths (1.0 for none); a ground unit is put
  // on the ground by a probe from high above to far below, and lifted by its model's ground
  // node ("GROUND") or by a default height.
  game.plant_value("k_UnitPlaceOffset", k_UnitPlaceOffset.addr, 0.0f);
  game.plant_value("k_UnitScaleDivisor", k_UnitScaleDivisor.addr, 100.0f);
  game.plant_value("k_UnitDefaultScale", k_UnitDefaultScale.addr, 1.0f);
  game.plant_value("k_UnitGroundProbeTop", k_UnitGroundProbeTop.addr, 10000.0f);
  game.plant_value("k_UnitGroundProbeBottom", k_UnitGroundProbeBottom.addr, -10000.0f);
  game.plant_value("k_UnitGroundProbeLimit", k_UnitGroundProbeLimit.addr, 20000.0f);
  game.plant_value("k_UnitDefaultLift", k_UnitDefaultLift.addr, 2.0f);
  PLANT_TEXT(k_UnitGroundNode, "GROUND");

  // The mission's unit classes: the focus entity (no draw), the aircraft and the ground units,
  // drawn in the world pass (draw list 0, message 10). They join update list 1, the mission's
  // world, which the run modes freeze and hide and the list kills end: on list 2 nothing ended
  // them, so every mission's units lived on into the next one, and they went on flying and drawing
  // through the replay beside the replay's own objects.
  game.plant("g_ObjClassTable[58]", g_ObjClassTable[58].addr(),
             mission_class_record(1, 0, GAME_FN_TYPE(Entity_FocusHandler)::addr));
  game.plant("g_ObjClassTable[59]", g_ObjClassTable[59].addr(),
             mission_class_record(1, 1, GAME_FN_TYPE(Npc_PlaneHandler)::addr));
  game.plant("g_ObjClassTable[60]", g_ObjClassTable[60].addr(),
             mission_class_record(1, 1, GAME_FN_TYPE(Ground_UnitHandler)::addr));
  // Their handlers' message switches: creation, update, destruction, the draw pass, a hit.
  game.plant("g_GroundMessageTable", g_GroundMessageTable.addr,
             mission_message_table(0x088ef208, {{MSG_CREATE, 0x088ed748},
                                                {MSG_UPDATE, 0x088eda1c},
                                                {MSG_DESTROY, 0x088ee624},
                                                {kSyntheticUnitDrawMessage, 0x088ee6cc},
                                                {kSyntheticUnitBillboardMessage, 0x088ee9d0},
                                                {MSG_HIT, 0x088eebc0}}));
  game.plant("g_NpcMessageTable", g_NpcMessageTable.addr,
             mission_message_table(0x088e8ac8, {{MSG_CREATE, 0x088e7a04},
                                                {MSG_UPDATE, 0x088e7da8},
                                                {MSG_DESTROY, 0x088e84c4},
                                                {kSyntheticUnitDrawMessage, 0x088e8520},
                                                {MSG_HIT, 0x088e85bc}}));
  // The aircraft's AI modes and speed modes in their order, and the level tables' kinds: kind k
  // to section k.
  game.plant("g_NpcAiModeTable", g_NpcAiModeTable.addr,
             mission_words({0x088e7e60, 0x088e7ed0, 0x088e7ef4, 0x088e7f18, 0x088e7f3c, 0x088e7f60}));
  game.plant("g_NpcSpeedModeTable", g_NpcSpeedModeTable.addr,
             mission_words({0x088e2afc, 0x088e2b08, 0x088e2b1c, 0x088e2b30, 0x088e2b44, 0x088e2b54}));
  // The aircraft's altitude recovery by its sub-state (0, then 4 to 7; 1 to 3 do nothing), and
  // the sequence steps' switches (the step kinds, the banked and the level pulls' phases): each
  // entry its own block, in order.
  game.plant(
      "g_NpcAltitudeTable", g_NpcAltitudeTable.addr,
      mission_words({0x088e353c, 0x088e3aec, 0x088e3aec, 0x088e3aec, 0x088e3698, 0x088e37a4, 0x088e3940, 0x088e3a64}));
  const auto blocks = [](u32 first, u32 count) {
    std::vector<u32> words(count);
    for (u32 k = 0; k < count; ++k) words[k] = first + 8 * k;
    return words;
  };
  game.plant("g_NpcSeqStepTable", g_NpcSeqStepTable.addr, mission_words(blocks(0x088e4000, 9)));
  game.plant("g_NpcBankPullTable", g_NpcBankPullTable.addr, mission_words(blocks(0x088e5000, 5)));
  game.plant("g_NpcLevelBankPullTable", g_NpcLevelBankPullTable.addr, mission_words(blocks(0x088e5800, 7)));
  game.plant(
      "g_MissionRecordJumpTable", g_MissionRecordJumpTable.addr,
      mission_words({0x088d24a4, 0x088d24ac, 0x088d24d4, 0x088d24f0, 0x088d2518, 0x088d2534, 0x088d2550, 0x088d256c}));
  // The per-mission unit rules: no mission of the synthetic image has one (each switch's
  // block without a rule), and the replay kind of each placement type by its own block.
  game.plant("g_UnitMissionFlagTable", g_UnitMissionFlagTable.addr, mission_words(std::vector<u32>(30, 0x088d2a74)));
  game.plant("g_UnitMissionOutTable", g_UnitMissionOutTable.addr, mission_words(std::vector<u32>(30, 0x088d2c2c)));
  game.plant("g_UnitScriptedClassTable", g_UnitScriptedClassTable.addr,
             mission_words(std::vector<u32>(18, 0x088d4644)));
  game.plant("g_UnitMissionBlockTable", g_UnitMissionBlockTable.addr, mission_words(std::vector<u32>(29, 0x088d4ef8)));
  game.plant("g_UnitReplayKindTable", g_UnitReplayKindTable.addr,
             mission_words({0x088d2d14, 0x088d2d24, 0x088d2d34, 0x088d2d44, 0x088d2d54, 0x088d2d64, 0x088d2d74,
                            0x088d2d84, 0x088d2d94, 0x088d2e30}));
}

#undef PLANT_TEXT
