#include "tests/support/synthetic_image.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/effects/placement.h"
#include "game/effects/trail.h"
#include "game/engine/anim/anim.h"
#include "game/engine/fade/fade.h"
#include "game/engine/model/model_objects.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/multiplayer/match/match_round.h"
#include "game/player/aircraft_setup.h"
#include "game/player/flight_model.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/player/player_sounds.h"
#include "game/replay/track_recorder.h"
#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/play.h"
#include "game/sound/lib/sound_config.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/manager/stream_control.h"
#include "game/sound/sources/sources.h"
#include "game/sound/stream/atrac.h"
#include "game/sound/stream/voice_stream.h"
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/markers/unit_markers.h"
#include "game/units/mission_events.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_library.h"
#include "game/units/unit_weapons.h"
#include "game/weapons/gun.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_stage.h"
#include "tools/fixtures/cdi_writer.h"
#include "tools/fixtures/model_writer.h"

namespace {

using ImageValues = std::pair<const char*, std::pair<u32, f32>>;

void image_values(SyntheticGame& game, std::initializer_list<ImageValues> values) {
  for (const auto& [name, at] : values) game.plant_value(name, at.first, at.second);
}

std::string image_name(const char* format, s32 a, s32 b = 0) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// A resource of the mission file, by name (empty when the file has none of that name).
std::vector<u8> image_mission_resource(const std::string& name) {
  for (const SyntheticRegion& r : synthetic_mission_regions())
    if (r.name == kSyntheticMissionFile)
      for (const SyntheticResource& res : r.resources)
        if (res.name == name) return res.bytes;
  return {};
}

// Resource ids of this file's resources: ids that the mission's (300 on), the units' (330 on) and
// the stage's (360 on) files leave free.
constexpr s16 kImageAircraftModelId = 340, kImageAircraftBankTableId = 341, kImageAircraftBankDataId = 342,
              kImageAircraftTextureId = 343, kImageLightTracerId = 350, kImageHeavyTracerId = 351;

// The aircraft a new campaign starts with: the hangar's launch loads its two files (the model
// and sounds, then the colour), the player's set-up finds the model and texture by the aircraft's
// name formats and the sound loader its bank by the aircraft's number.
void image_aircraft(SyntheticGame& game) {
  const s32 from = kSyntheticAircraft, to = kSyntheticRoadAircraft, colour = kSyntheticColour;
  const auto resource = [](const std::string& name, s16 id, const std::vector<u8>& bytes) {
    return fixture_cdi_plain(name, id, bytes);
  };
  game.regions.push_back(
      {image_name("AC%02d", to), fixture_cdi_records({
                                     resource(image_name("PL%02d_M", to), kImageAircraftModelId,
                                              image_mission_resource(image_name("PL%02d_M", from))),
                                     resource(image_name("se_ac%02d_3H", to), kImageAircraftBankTableId,
                                              image_mission_resource(image_name("se_ac%02d_3H", from))),
                                     resource(image_name("se_ac%02d_B", to), kImageAircraftBankDataId,
                                              image_mission_resource(image_name("se_ac%02d_B", from))),
                                 })});
  game.regions.push_back(
      {image_name("AC%02d_C%d", to, colour),
       fixture_cdi_records({resource(image_name("PL%02d_%d_T", to, colour), kImageAircraftTextureId,
                                     image_mission_resource(image_name("PL%02d_%d_T", from, colour)))})});
}

// The bullets' tracers: the gun's start finds the two textures by name in the mission's second
// resource file. A tracer is a triangle from the bullet back along its velocity (half a tick's
// travel for either weight), as wide as its kind's width; both pools draw near tracers at view
// depth 100 and those beyond 1000 at 2000, and skip only a tracer flying square across the view.
void image_tracers(SyntheticGame& game) {
  const char* light = "TRACER_A_T";
  const char* heavy = "TRACER_B_T";
  char file[32];
  std::snprintf(file, sizeof file, "MRES%02d%02d_B", SyntheticStage::kMissionGroup, SyntheticStage::kMission);
  game.regions.push_back(
      {file, fixture_cdi_records({
                 fixture_cdi_plain(light, kImageLightTracerId, fixture_texture(8, 8, kSyntheticLightTracerColour)),
                 fixture_cdi_plain(heavy, kImageHeavyTracerId, fixture_texture(8, 8, kSyntheticHeavyTracerColour)),
             })});
  game.plant_string("k_TracerTexAName", k_TracerTexAName.addr(), light);
  game.plant_string("k_TracerTexBName", k_TracerTexBName.addr(), heavy);
  const f32 widths[3] = {2.0f, 3.0f, 4.0f};
  game.plant("g_TracerWidths", g_TracerWidths.addr,
             std::vector<u8>(reinterpret_cast<const u8*>(widths), reinterpret_cast<const u8*>(widths + 3)));
  game.plant("g_ReplayTracerWidths", g_ReplayTracerWidths.addr,
             std::vector<u8>(reinterpret_cast<const u8*>(widths), reinterpret_cast<const u8*>(widths + 2)));
  for (const TracerConsts& k : {k_BulletTracers, k_ReplayTracers}) {
    const bool replay = k.ref_life.addr == k_ReplayTracerRefLife.addr;
    const auto plant = [&](const char* name, ImageConst<f32> c, f32 v) {
      game.plant_value(std::string(replay ? "k_ReplayTracer" : "k_Tracer") + name, c.addr, v);
    };
    plant("RefLife", k.ref_life, 1.0f);
    plant("FarSq", k.far_sq, 1000.0f * 1000.0f);
    plant("FarDepth", k.far_depth, -2000.0f);
    plant("NearDepth", k.near_depth, -100.0f);
    plant("ViewDot", k.view_dot, 1.0e-3f);
    plant("WidthFactor", k.width_factor, 1.0f);
    plant("LightTail", k.light_tail, 0.5f);
    plant("HeavyTail", k.heavy_tail, 0.5f);
    plant("HeavyGrowth", k.heavy_growth, 0.0f);
  }
  // The replay pool's shots live 60 ticks for each unit of life scale, as the mission's do, and
  // their impacts are of size 1.
  game.plant_value("k_ReplayLifeFactor", k_ReplayLifeFactor.addr, 60.0f);
  game.plant_value("k_ReplayImpactParam", k_ReplayImpactParam.addr, 1.0f);
}

// The flight model's constants beyond its units and divisors (synthetic_stage.cpp): the pitch
// axis' band, the airbrake's drag by pitch load, gravity along the flight path, the world sweep
// of the hit shape, the low-altitude alarm and the player's hit box.
void image_flight(SyntheticGame& game) {
  // A pitch input within -1 to 1 is in band (the stick's own range); one beyond it carries an
  // offset of 2, which the pitch axis strips before flying it on the yaw triple.
  game.plant_value("k_PitchOutOfBand", k_PitchOutOfBand.addr, 1.0);
  game.plant_value("k_PitchBandOffset", k_PitchBandOffset.addr, 2.0f);
  image_values(game, {
                         // Braking, the airbrake drags a quarter, a half and three quarters of its
                         // row's drag in the first three pitch-load buckets (the whole above), and
                         // fully above the settling speed; the altitude term's factor is a half.
                         {"k_BrakeBucket1", {k_BrakeBucket1.addr, 0.25f}},
                         {"k_BrakeBucket2", {k_BrakeBucket2.addr, 0.5f}},
                         {"k_BrakeBucket3", {k_BrakeBucket3.addr, 0.75f}},
                         {"k_BrakeAboveSettle", {k_BrakeAboveSettle.addr, 1.0f}},
                         // Gravity along the path: 9.8 units a second squared, a tick being a
                         // sixtieth of a second (squared), in units a tick per tick.
                         {"k_GravityA", {k_GravityA.addr, 9.8f}},
                         {"k_GravityB", {k_GravityB.addr, 1.0f}},
                         {"k_GravityC", {k_GravityC.addr, 1.0f / 60.0f}},
                         // The hit shape's six points swept along the frame's motion: points (w 1),
                         // no hit within 10^9 at the start, a contact's strength the cosine between
                         // the surface's normal and the motion; above 0.5 (steeper than 30 degrees)
                         // the aircraft crashes, below it bounces off.
                         {"k_SweepW", {k_SweepW.addr, 1.0f}},
                         {"k_SweepDistance", {k_SweepDistance.addr, 1.0e9f}},
                         {"k_SweepContactScale", {k_SweepContactScale.addr, 1.0f}},
                         {"k_SweepCrashThreshold", {k_SweepCrashThreshold.addr, 0.5f}},
                         // Low altitude: flagged and warned below 150 units; below 100 a timer
                         // counts a frame at a time and marks the aircraft low for too long after
                         // 90 frames (three seconds at 30 frames a second).
                         {"k_LowAltFlagHeight", {k_LowAltFlagHeight.addr, 150.0f}},
                         {"k_LowAltWarnHeight", {k_LowAltWarnHeight.addr, 150.0f}},
                         {"k_LowAltTimerHeight", {k_LowAltTimerHeight.addr, 100.0f}},
                         {"k_LowAltTimerStep", {k_LowAltTimerStep.addr, 1.0f}},
                         {"k_LowAltTimerLimit", {k_LowAltTimerLimit.addr, 90.0f}},
                         // The player's hit box (the object's scale): its model's own size.
                         {"k_PlayerHitBoxX", {k_PlayerHitBoxX.addr, 1.0f}},
                         {"k_PlayerHitBoxY", {k_PlayerHitBoxY.addr, 1.0f}},
                         {"k_PlayerHitBoxZ", {k_PlayerHitBoxZ.addr, 1.0f}},
                     });
}

// The units' and the AI's constants the mission reads: the NPC fighter turns at its full rate
// (every mode change restores the scale, which at 0 would leave it unable to turn); a unit of
// activation mode 0 wakes with the player within 8000 units (the tank is 2500 ahead of the
// aircraft's appearance); the mission's proximity cue and mark within 1000; the units' far point
// is the map's centre, at start-up and from the focus entity's creation: the point the units'
// routes are given from, where the focus entity roams (at the middle of the altitude band, 500
// inside the area's edges), and farther than any unit of the area from the player, the start of
// its nearest-unit search; the focus entity leads the player by 10, 20 and 30 updates of its
// velocity and puts its ahead point 1000 before the player; a device gauge is full at 1.
void image_units(SyntheticGame& game) {
  image_values(game, {
                         {"k_NpcAxisScale", {k_NpcAxisScale.addr, 1.0f}},
                         {"k_UnitWakeRange0", {k_UnitWakeRange0.addr, 8000.0f}},
                         {"k_UnitProximity", {k_UnitProximity.addr, 1000.0f}},
                         {"k_UnitFarPoint", {k_UnitFarPoint.addr, SyntheticStage::kStageCentre}},
                         {"k_FocusFar", {k_FocusFar.addr, SyntheticStage::kStageCentre}},
                         {"k_FocusRoamDivisor", {k_FocusRoamDivisor.addr, 2.0f}},
                         {"k_FocusLead1", {k_FocusLead1.addr, 10.0f}},
                         {"k_FocusLead2", {k_FocusLead2.addr, 20.0f}},
                         {"k_FocusLead3", {k_FocusLead3.addr, 30.0f}},
                         {"k_FocusAheadDistance", {k_FocusAheadDistance.addr, 1000.0f}},
                         {"k_FocusRoamMargin", {k_FocusRoamMargin.addr, 500.0f}},
                         {"k_GaugeFull", {k_GaugeFull.addr, 1.0f}},
                     });
  // The NPC aircraft's decisions and flight: it predicts its position 15 updates ahead; it may
  // start an attack within 3000 of the player (its row's engagement range), from a forward cone
  // of slope 1/2; its pitch authority is full at 1 and loses half of it over 300 (setting 0) or
  // 600 updates of pressure; a turn rate brakes by 0.8 an update; a speed offset is in hundredths;
  // matching the player it flies 0.5 faster. Out of its altitude band it aims 30 updates ahead at
  // the band's middle, climbs or dives at 0.3 rad and keeps 100 from the band's edges; back into
  // the area it steers for the middle until within a quarter of the area's size. Its head-on pass
  // aims 50 above the ahead point, slows within 1500 and ends within 300; its attack aims 10
  // above the target and runs at full speed beyond 2000; its attack sequences choose their band
  // beyond 3000 and 1500 and take their speeds in hundredths of the cruise speed. It carries no
  // weapon (the mission's instance gives it none), so its attacks cannot hurt the player.
  image_values(game, {
                         {"k_NpcRatioScale", {k_NpcRatioScale.addr, 1.0f}},
                         {"k_NpcPredictTime", {k_NpcPredictTime.addr, 15.0f}},
                         {"k_NpcAttackDistance", {k_NpcAttackDistance.addr, 3000.0f}},
                         {"k_NpcPitchAuthority", {k_NpcPitchAuthority.addr, 1.0f}},
                         {"k_NpcAuthorityDivisor0", {k_NpcAuthorityDivisor0.addr, 300.0f}},
                         {"k_NpcAuthorityDivisor1", {k_NpcAuthorityDivisor1.addr, 600.0f}},
                         {"k_NpcAuthorityLoss", {k_NpcAuthorityLoss.addr, 0.5f}},
                         {"k_NpcRateDamping", {k_NpcRateDamping.addr, 0.8f}},
                         {"k_NpcSpeedOffsetDivisor", {k_NpcSpeedOffsetDivisor.addr, 100.0f}},
                         {"k_NpcPlayerSpeedMargin", {k_NpcPlayerSpeedMargin.addr, 0.5f}},
                         {"k_NpcAltitudeLead", {k_NpcAltitudeLead.addr, 30.0f}},
                         {"k_NpcAltitudeMidDivisor", {k_NpcAltitudeMidDivisor.addr, 2.0f}},
                         {"k_NpcAltitudeClimbPitch", {k_NpcAltitudeClimbPitch.addr, 0.3f}},
                         {"k_NpcAltitudeDivePitch", {k_NpcAltitudeDivePitch.addr, -0.3f}},
                         {"k_NpcAltitudeMargin", {k_NpcAltitudeMargin.addr, 100.0f}},
                         {"k_NpcReturnMidDivisor", {k_NpcReturnMidDivisor.addr, 2.0f}},
                         {"k_NpcReturnBoxDivisor", {k_NpcReturnBoxDivisor.addr, 4.0f}},
                         {"k_NpcHeadOnAimRaise", {k_NpcHeadOnAimRaise.addr, 50.0f}},
                         {"k_NpcHeadOnSlowBox", {k_NpcHeadOnSlowBox.addr, 1500.0f}},
                         {"k_NpcHeadOnEndBox", {k_NpcHeadOnEndBox.addr, 300.0f}},
                         {"k_NpcAimRaise", {k_NpcAimRaise.addr, 10.0f}},
                         {"k_NpcChaseDistance", {k_NpcChaseDistance.addr, 2000.0f}},
                         {"k_NpcSeqFarDistance", {k_NpcSeqFarDistance.addr, 3000.0f}},
                         {"k_NpcSeqMiddleDistance", {k_NpcSeqMiddleDistance.addr, 1500.0f}},
                         {"k_NpcSeqSpeedScale", {k_NpcSeqSpeedScale.addr, 0.01f}},
                     });
  game.plant_value("k_NpcConeSlope", k_NpcConeSlope.addr, 0.5);
}

// The AI's angle maths, one block of the image: its arc tangent is a table of 256 steps a unit
// of tangent (entry i the angle whose tangent is i / 256; the image has room for 294 before its
// next global), with the quarter and half turn and the
// four diagonals (atan2 of equal magnitudes; -pi/4 for 0 and 0); angles wrap into -pi .. pi;
// asin and acos arguments are held within -1 .. 1; a direction's pitch is its arc sine strictly
// inside -1 .. 1 and a quarter turn beyond, and the yaws of the axis directions are the quarter
// turns and the half turn.
void image_ai_math(SyntheticGame& game) {
  constexpr f32 kPi = 3.14159265f;
  constexpr s32 kAtanSteps = 256;
  std::vector<f32> atan_table(kAtanSteps);
  for (s32 i = 0; i < kAtanSteps; ++i)
    atan_table[i] = static_cast<f32>(std::atan(static_cast<f64>(i) / static_cast<f64>(kAtanSteps)));
  game.plant("g_AiAtanTable", g_AiAtanTable.addr,
             std::vector<u8>(reinterpret_cast<const u8*>(atan_table.data()),
                             reinterpret_cast<const u8*>(atan_table.data() + atan_table.size())));
  image_values(game, {
                         {"k_AiAtanScale", {k_AiAtanScale.addr, static_cast<f32>(kAtanSteps)}},
                         {"k_AiQuarterTurn", {k_AiQuarterTurn.addr, kPi / 2}},
                         {"k_AiHalfTurn", {k_AiHalfTurn.addr, kPi}},
                         {"k_AiAtanDiag1", {k_AiAtanDiag1.addr, kPi / 4}},
                         {"k_AiAtanDiag2", {k_AiAtanDiag2.addr, 3 * kPi / 4}},
                         {"k_AiAtanDiag3", {k_AiAtanDiag3.addr, -kPi / 4}},
                         {"k_AiAtanDiag4", {k_AiAtanDiag4.addr, -3 * kPi / 4}},
                         {"k_AiWrapHi", {k_AiWrapHi.addr, kPi}},
                         {"k_AiWrapPeriod", {k_AiWrapPeriod.addr, 2 * kPi}},
                         {"k_AiWrapLo", {k_AiWrapLo.addr, -kPi}},
                         {"k_AiEulerClampHi", {k_AiEulerClampHi.addr, 1.0f}},
                         {"k_AiEulerClampLo", {k_AiEulerClampLo.addr, -1.0f}},
                         {"k_AiDirPitchLo", {k_AiDirPitchLo.addr, -1.0f}},
                         {"k_AiDirPitchHi", {k_AiDirPitchHi.addr, 1.0f}},
                         {"k_AiDirPole", {k_AiDirPole.addr, kPi / 2}},
                         {"k_AiDirYawXNeg", {k_AiDirYawXNeg.addr, -kPi / 2}},
                         {"k_AiDirYawZNeg", {k_AiDirYawZNeg.addr, kPi}},
                     });
  // Steering toward a point: a zero offset counts as 1 long, asin arguments within -1 .. 1 and
  // the position nudged a unit an axis; the yaw error wraps into -pi .. pi; a point more than
  // 500 above or below is flown at level; the desired pitch within +-0.5 rad; a yaw error beyond
  // +-0.1 rad banks the unit to +-0.8 rad; the aim cone is 0.2 rad around the nose, the
  // below-and-ahead case takes points at most 45 degrees aside, the roll and pitch decisions
  // hold within 0.05 rad and their fixed turn steps are 0.05 rad either way.
  image_values(game, {
                         {"k_SteerUnit", {k_SteerUnit.addr, 1.0f}},
                         {"k_SteerWrapHi", {k_SteerWrapHi.addr, kPi}},
                         {"k_SteerWrapPeriod", {k_SteerWrapPeriod.addr, 2 * kPi}},
                         {"k_SteerWrapLo", {k_SteerWrapLo.addr, -kPi}},
                         {"k_SteerLevelAbove", {k_SteerLevelAbove.addr, 500.0f}},
                         {"k_SteerLevelBelow", {k_SteerLevelBelow.addr, -500.0f}},
                         {"k_SteerUnitNeg", {k_SteerUnitNeg.addr, -1.0f}},
                         {"k_SteerPitchMax", {k_SteerPitchMax.addr, 0.5f}},
                         {"k_SteerPitchMin", {k_SteerPitchMin.addr, -0.5f}},
                         {"k_SteerBankAbove", {k_SteerBankAbove.addr, 0.1f}},
                         {"k_SteerBankA", {k_SteerBankA.addr, 0.8f}},
                         {"k_SteerBankBelow", {k_SteerBankBelow.addr, -0.1f}},
                         {"k_SteerBankB", {k_SteerBankB.addr, -0.8f}},
                         {"k_SteerTurnStepA", {k_SteerTurnStepA.addr, 0.05f}},
                         {"k_SteerTurnStepB", {k_SteerTurnStepB.addr, -0.05f}},
                         {"k_SteerAimCone", {k_SteerAimCone.addr, 0.2f}},
                     });
  game.plant_value("k_SteerHalfTurn", k_SteerHalfTurn.addr, static_cast<f64>(kPi));
  game.plant_value("k_SteerBelowRatio", k_SteerBelowRatio.addr, 1.0);
  game.plant_value("k_SteerTolerance", k_SteerTolerance.addr, 0.05);
}

// The units' shared library: a unit turning toward a point faces it with its nose (-z), half a
// turn from the direction's own yaw; the aim point above the player is 50 up, the middle of the
// altitude band half the sum of its edges; the nearest-target scan starts past any distance; a
// unit destroyed in place explodes 20 units large; the player's kill notice shows for two
// seconds (120 ticks of 60 a second).
void image_unit_library(SyntheticGame& game) {
  image_values(game, {
                         {"k_UnitTurnYawOffset", {k_UnitTurnYawOffset.addr, 3.14159265f}},
                         {"k_UnitAimRaise", {k_UnitAimRaise.addr, 50.0f}},
                         {"k_UnitAimBandDivisor", {k_UnitAimBandDivisor.addr, 2.0f}},
                         {"k_UnitNearestStart", {k_UnitNearestStart.addr, 1.0e9f}},
                         {"k_UnitBlastSize", {k_UnitBlastSize.addr, 20.0f}},
                         {"k_UnitKillNoticeTime", {k_UnitKillNoticeTime.addr, 120.0f}},
                     });
}

// The routes' conversions: a speed is in km/h, 1000 / 3600 / 30 of it world units an update (a
// metre a unit, 30 updates a second), a ground unit's and a straight run's by one factor of
// 1/108; a turn's yaw rate is in degrees a second, pi / 180 / 30 of it radians an update.
void image_routes(SyntheticGame& game) {
  game.plant_value("k_GroundSpeedScale", k_GroundSpeedScale.addr, 1.0f / 108.0f);
  image_values(game, {
                         {"k_NpcGoSpeedScale", {k_NpcGoSpeedScale.addr, 1000.0f}},
                         {"k_NpcGoSpeedDivisorA", {k_NpcGoSpeedDivisorA.addr, 3600.0f}},
                         {"k_NpcGoSpeedDivisorB", {k_NpcGoSpeedDivisorB.addr, 30.0f}},
                         {"k_NpcRunSpeedScale", {k_NpcRunSpeedScale.addr, 1.0f / 108.0f}},
                         {"k_NpcTurnSpeedScale", {k_NpcTurnSpeedScale.addr, 1000.0f}},
                         {"k_NpcTurnSpeedDivisorA", {k_NpcTurnSpeedDivisorA.addr, 3600.0f}},
                         {"k_NpcTurnDivisorB", {k_NpcTurnDivisorB.addr, 30.0f}},
                         {"k_NpcTurnYawScale", {k_NpcTurnYawScale.addr, 3.14159265f}},
                         {"k_NpcTurnYawDivisorA", {k_NpcTurnYawDivisorA.addr, 180.0f}},
                     });
}

// The engine's sound: each layer's volume (hundredths) and pitch (cents) by engine level, from
// idle (0) through full throttle (10) to the full afterburner (20). The low layer C fades as the
// high layer A swells, B holds in between and the extra layer, where an aircraft has one, follows
// B; the pitches rise across the levels, C an octave below A. A layer's pitch moves a tenth of
// the way to its level's each frame.
void image_engine_sound(SyntheticGame& game) {
  std::vector<s32> tables(8 * kEngineLevels);
  const auto table = [&](s32 t, s32 first, s32 step) {
    for (s32 level = 0; level < kEngineLevels; ++level)
      tables[static_cast<size_t>(t * kEngineLevels + level)] = first + step * level;
  };
  table(0, 100, -3);    // layer C's volume
  table(1, 70, 0);      // B's
  table(2, 40, 3);      // A's
  table(3, 70, 0);      // the extra layer's
  table(4, -1200, 30);  // layer C's pitch
  table(5, -600, 60);   // B's
  table(6, 0, 60);      // A's
  table(7, -600, 60);   // the extra layer's
  std::vector<u8> bytes(4 * tables.size());
  std::memcpy(bytes.data(), tables.data(), bytes.size());
  game.plant("g_PlayerEngineTables", g_PlayerEngineTables.addr, std::move(bytes));
  image_values(game, {
                         {"k_EngineApproach", {k_EngineApproach.addr, 0.1f}},
                         {"k_EngineValueDivisor", {k_EngineValueDivisor.addr, 100.0f}},
                     });
}

}  // namespace

void plant_image(SyntheticGame& game) {
  image_aircraft(game);
  image_tracers(game);
  image_flight(game);
  image_units(game);
  image_ai_math(game);
  image_unit_library(game);
  image_routes(game);

  // Animations: an s16 rotation key is a quaternion component over 32767; a non-looping
  // animation's time stops growing far past any animation's length; the input-driven node
  // animation takes inputs and outputs at face value within 0 to 1, its "farther" rule measured
  // from one half, and its rates unscaled.
  image_values(game, {
                         {"k_AnimRotationKeyScale", {k_AnimRotationKeyScale.addr, 1.0f / 32767.0f}},
                         {"k_AnimTimeCeiling", {k_AnimTimeCeiling.addr, 1.0e6f}},
                         {"k_AnimDirectTimeCeiling", {k_AnimDirectTimeCeiling.addr, 1.0e6f}},
                         {"k_AnimControlScale", {k_AnimControlScale.addr, 1.0f}},
                         {"k_AnimControlClamp", {k_AnimControlClamp.addr, 1.0f}},
                         {"k_AnimControlReference", {k_AnimControlReference.addr, 0.5f}},
                         {"k_AnimControlTimeA", {k_AnimControlTimeA.addr, 1.0f}},
                         {"k_AnimControlTimeB", {k_AnimControlTimeB.addr, 1.0f}},
                     });
  // A model starts with its nodes at their own size and is visible out to its own radius.
  image_values(game, {
                         {"k_ModelAnimSpeed", {k_ModelAnimSpeed.addr, 1.0f}},
                         {"k_ModelVisibleRadiusScale", {k_ModelVisibleRadiusScale.addr, 1.0f}},
                     });

  // The depth-sorted sub-lists: depths are clamped at the far distance (the limit's base 0), an
  // object not in front of the camera sorts as the farthest, so that the far layer emits it
  // first, behind everything; the heap's sentinel lies beyond every depth and "emit all" emits
  // every depth in front of the camera.
  image_values(game, {
                         {"k_SortDepthLimitBase", {k_SortDepthLimitBase.addr, 0.0f}},
                         {"k_SortBehindZ", {k_SortBehindZ.addr, -1.0e6f}},
                         {"k_SortEmitAllThreshold", {k_SortEmitAllThreshold.addr, -1.0e30f}},
                         {"k_SortSentinelDepth", {k_SortSentinelDepth.addr, 1.0e30f}},
                     });
  // A sprite rectangle's texture coordinates run from 0 to 1.
  game.plant_value("k_SpriteRectUvBound", k_SpriteRectUvBound.addr, 1.0f);
  // The screen fade: its ramp runs from 0 to 1 over the duration the caller gives (in ticks), as
  // an untextured rectangle over the whole 480 x 272 screen whose alpha follows the ramp up to
  // 1, white being 1 too (colours run from 0 to 1).
  image_values(game, {
                         {"k_FadeFullScale", {k_FadeFullScale.addr, 1.0f}},
                         {"k_FadeTop", {k_FadeTop.addr, 1.0f}},
                         {"k_FadeWidth", {k_FadeWidth.addr, 480.0f}},
                         {"k_FadeHeight", {k_FadeHeight.addr, 272.0f}},
                         {"k_FadeWhiteLevel", {k_FadeWhiteLevel.addr, 1.0f}},
                     });

  // The player's utilities: a value rounded to the nearest whole step of 1, and a point projected
  // onto the 480 x 272 screen (y down) from a matrix of unit w.
  image_values(game, {
                         {"k_RoundStepScale", {k_RoundStepScale.addr, 1.0f}},
                         {"k_RoundStepBias", {k_RoundStepBias.addr, 0.5f}},
                         {"k_RoundStepUnit", {k_RoundStepUnit.addr, 1.0f}},
                         {"k_ProjectW", {k_ProjectW.addr, 1.0f}},
                         {"k_ProjectScaleX", {k_ProjectScaleX.addr, 240.0f}},
                         {"k_ProjectScaleY", {k_ProjectScaleY.addr, -136.0f}},
                         {"k_ProjectOffsetY", {k_ProjectOffsetY.addr, 136.0f}},
                     });

  // The lock-on: cones of 0.6 and 0.35 radians; candidates within 6000; a unit's score is 10000
  // less its distance with a bonus of 3000, 10000 or 6000 inside 0.1, 0.3 or 0.6 radians off the
  // nose, ranks 500 apart; the switch timer runs 30 ticks; reticles slew a thirtieth of the
  // weapon's cone (a hundredth of a radian a bar) a tick, a quarter as fast on the slowed units,
  // and project 100 pixels a unit of tangent; the main reticle's cone is half a radian when
  // fixed, and it returns at 0.05 radians a tick.
  image_values(game, {
                         {"k_LockConeWide", {k_LockConeWide.addr, 0.6f}},
                         {"k_LockConeNormal", {k_LockConeNormal.addr, 0.35f}},
                         {"k_LockConeScale", {k_LockConeScale.addr, 0.01f}},
                         {"k_LockFarLevel", {k_LockFarLevel.addr, 6000.0f}},
                         {"k_LockAimAngleA", {k_LockAimAngleA.addr, 0.1f}},
                         {"k_LockAimBonusA", {k_LockAimBonusA.addr, 3000.0f}},
                         {"k_LockAimAngleB", {k_LockAimAngleB.addr, 0.3f}},
                         {"k_LockStrongLevel", {k_LockStrongLevel.addr, 10000.0f}},
                         {"k_LockAimAngleC", {k_LockAimAngleC.addr, 0.6f}},
                         {"k_LockRankStep", {k_LockRankStep.addr, 500.0f}},
                         {"k_LockSwitchThreshold", {k_LockSwitchThreshold.addr, 1.0f}},
                         {"k_LockSwitchStart", {k_LockSwitchStart.addr, 30.0f}},
                         {"k_LockRangeScale", {k_LockRangeScale.addr, 1.0f}},
                         {"k_LockSearchCos", {k_LockSearchCos.addr, 0.95f}},
                         {"k_LockSlewScale", {k_LockSlewScale.addr, 1.0f}},
                         {"k_LockSlewDivisor", {k_LockSlewDivisor.addr, 30.0f}},
                         {"k_LockReducedRate", {k_LockReducedRate.addr, 0.25f}},
                         {"k_LockMainConeScaleA", {k_LockMainConeScaleA.addr, 0.01f}},
                         {"k_LockMainConeFixed", {k_LockMainConeFixed.addr, 0.5f}},
                         {"k_LockMainConeScaleB", {k_LockMainConeScaleB.addr, 1.0f}},
                         {"k_LockMainStepTravel", {k_LockMainStepTravel.addr, 1.0f}},
                         {"k_LockMainStepArrive", {k_LockMainStepArrive.addr, 1.0f}},
                         {"k_LockProjectScale", {k_LockProjectScale.addr, 100.0f}},
                         {"k_LockMainReturnStep", {k_LockMainReturnStep.addr, 0.05f}},
                         {"k_LockCosAtZero", {k_LockCosAtZero.addr, 1.0f}},
                         {"k_SlotLockRangePerUnit", {k_SlotLockRangePerUnit.addr, 1.0f}},
                     });
  // The units' missiles: a fast lock takes half the time, the slowed targets 1.5 and 2 times
  // as long; kind 5 holds while the player is 200 below it; the cone narrows a tenth of a radian
  // for every 100 of the player's byte; launchers at or below speed 1 launch at 20, ground
  // launchers 5 up, and the lead is 30 ticks of the target's velocity.
  image_values(game, {
                         {"k_MissileFastLockDivisor", {k_MissileFastLockDivisor.addr, 2.0f}},
                         {"k_MissileSlowLockFactor", {k_MissileSlowLockFactor.addr, 1.5f}},
                         {"k_MissileSlowerLockFactor", {k_MissileSlowerLockFactor.addr, 2.0f}},
                         {"k_MissileKind5HoldHeight", {k_MissileKind5HoldHeight.addr, 200.0f}},
                         {"k_MissileConeNarrowDivisor", {k_MissileConeNarrowDivisor.addr, 100.0f}},
                         {"k_MissileConeNarrowFactor", {k_MissileConeNarrowFactor.addr, 0.1f}},
                         {"k_MissileSlowSpeed", {k_MissileSlowSpeed.addr, 1.0f}},
                         {"k_MissileMinSpeed", {k_MissileMinSpeed.addr, 20.0f}},
                         {"k_MissileLaunchBump", {k_MissileLaunchBump.addr, 5.0f}},
                         {"k_MissileLeadFactor", {k_MissileLeadFactor.addr, 30.0f}},
                     });

  // The gun: the muzzle's presets (centre, sides and below the nose, 4 ahead), the muzzle
  // flash at its size in the cockpit view, and the racks' reload at one step a tick.
  image_values(game, {
                         {"k_GunMountA", {k_GunMountA.addr, -1.0f}},
                         {"k_GunMountB", {k_GunMountB.addr, -4.0f}},
                         {"k_GunMountC", {k_GunMountC.addr, -0.5f}},
                         {"k_GunMountD", {k_GunMountD.addr, -0.5f}},
                         {"k_GunMountE", {k_GunMountE.addr, -0.5f}},
                         {"k_GunMountF", {k_GunMountF.addr, 0.5f}},
                         {"k_GunMountG", {k_GunMountG.addr, 1.0f}},
                         {"k_GunFlashScaleCockpit", {k_GunFlashScaleCockpit.addr, 1.0f}},
                         {"k_ReloadStepScale", {k_ReloadStepScale.addr, 1.0f}},
                     });
  // The control surfaces move one radian for a full deflection.
  game.plant_value("k_DisplayOffsetScale", k_DisplayOffsetScale.addr, 1.0f);
  // The flight pass: an aircraft lost outside the outer area keeps flying while it is within
  // 10000 units of the camera; the meter's alarm event is posted past a full meter; an aircraft
  // slower than a tenth of a unit a tick does not turn by its bank.
  image_values(game, {
                         {"k_PlayerFarFromCamera", {k_PlayerFarFromCamera.addr, 10000.0f}},
                         {"k_MeterAlarmLevel", {k_MeterAlarmLevel.addr, 1.0f}},
                         {"k_BankTurnMinSpeed", {k_BankTurnMinSpeed.addr, 0.1f}},
                     });
  // The model draw's level tables, one byte a draw level (its detail level twice over): every
  // draw level draws a model's finest level, 0. The addresses are free image data after the
  // sound library's configuration text.
  constexpr u32 kLevelTableA = 0x08a64c00, kLevelTableB = 0x08a64d00;
  game.plant("the model draw's level table A", kLevelTableA, std::vector<u8>(256, 0));
  game.plant("the model draw's level table B", kLevelTableB, std::vector<u8>(256, 0));
  game.plant_value("k_ModelLevelTableA", k_ModelLevelTableA.addr, kLevelTableA);
  game.plant_value("k_ModelLevelTableB", k_ModelLevelTableB.addr, kLevelTableB);
  // Projection 1 is projection 0: no tighter depth range (chosen).
  game.plant_value("k_ViewTightNear", k_ViewTightNear.addr, 0.0f);
  game.plant_value("k_ViewTightFar", k_ViewTightFar.addr, 0.0f);

  // The camera reads its views' offsets from the current aircraft's row of the aircraft table
  // (declared beside the camera's code: by address).
  game.plant_string("k_CameraPlParamName", 0x08a431a8u, "PL_PARAM.PRM");
  // The chase view stretches to 1.5 times its distance with the throttle forward and to 0.75
  // with the brake; the view's target shakes by up to a tenth under throttle, a twentieth under
  // the brake (declared beside the camera's code: by address).
  game.plant_value("k_ChaseFarFactor", 0x08a430c8u, 1.5);
  game.plant_value("k_ChaseNearFactor", 0x08a430d0u, 0.75);
  image_values(game, {
                         {"k_ShakeAccelLo", {0x08a431e4u, -0.1f}},
                         {"k_ShakeAccelHi", {0x08a431e8u, 0.1f}},
                         {"k_ShakeBrakeLo", {0x08a431ecu, -0.05f}},
                         {"k_ShakeBrakeHi", {0x08a431f0u, 0.05f}},
                     });

  // The cockpit's sounds: the engine's 21 levels span the throttle (the afterburner counting
  // fully), the meter alarm sounds past a full meter, the ground wind rises below 100 and the
  // altitude call releases at the ceiling itself.
  image_values(game, {
                         {"k_EngineAfterburnerWeight", {k_EngineAfterburnerWeight.addr, 1.0f}},
                         {"k_EngineDivisor", {k_EngineDivisor.addr, 1.0f}},
                         {"k_EngineLevelScale", {k_EngineLevelScale.addr, 10.0f}},
                         {"k_GroundWindHeight", {k_GroundWindHeight.addr, 100.0f}},
                         {"k_RadioCeilingRelease", {k_RadioCeilingRelease.addr, 1.0f}},
                     });
  image_engine_sound(game);
  // The sounds' volumes and positions (the library's, the manager's and the 3D module's are the
  // sound's own, synthetic_sound.h): the music option's 15 steps are full volume, every other
  // scale and start volume is 1, 3D sources are heard to 20000 units (the candidates' search
  // starting beyond that) and their continuous sounds start within it, pass-bys within 100; a
  // source slower than a hundredth of a unit a tick stands idle; an aircraft's nose is +z, the
  // angle to it from its cosine within -1 and 1, and taken only a thousandth of a unit away.
  image_values(game, {
                         {"k_SndSrcFarInit", {k_SndSrcFarInit.addr, 1.0e9f}},
                         {"k_SndSrcDistanceDivisor", {k_SndSrcDistanceDivisor.addr, 1.0f}},
                         {"k_SndSrcDistanceLimit", {k_SndSrcDistanceLimit.addr, 20000.0f}},
                         {"k_SndSrcPlayDistance", {k_SndSrcPlayDistance.addr, 20000.0f}},
                         {"k_SndSrcVelocityScale", {k_SndSrcVelocityScale.addr, 1.0f}},
                         {"k_SndSrcIdleSpeed", {k_SndSrcIdleSpeed.addr, 0.01f}},
                         {"k_SndSrcNearRadius", {k_SndSrcNearRadius.addr, 100.0f}},
                         {"k_SndSrcNoseForward", {k_SndSrcNoseForward.addr, 1.0f}},
                         {"k_SndSrcCosLow", {k_SndSrcCosLow.addr, -1.0f}},
                         {"k_SndMusicVolumeDivisor", {k_SndMusicVolumeDivisor.addr, 15.0f}},
                         {"k_SndPlayByNumberFactor", {k_SndPlayByNumberFactor.addr, 1.0f}},
                         {"k_SndPlayBySlotVolume", {k_SndPlayBySlotVolume.addr, 1.0f}},
                         {"k_SndPlayBySlotParamsFactor", {k_SndPlayBySlotParamsFactor.addr, 1.0f}},
                         {"k_SndStreamInitVolume", {k_SndStreamInitVolume.addr, 1.0f}},
                         {"k_SndStreamInfoVolumeScale", {k_SndStreamInfoVolumeScale.addr, 1.0f}},
                         {"k_SndAtracVolumeScale", {k_SndAtracVolumeScale.addr, 1.0f}},
                     });
  game.plant_value("k_SndSrcNoseMinDistance", k_SndSrcNoseMinDistance.addr, 1.0e-3);

  // The effects: map units are world units; the trails' strips are one unit long, their
  // weights sum to 1, their edges at -1 and 1 and their levels a byte (255) over a range of 1;
  // colours start untinted; 2^31 is the float-to-unsigned conversion's bound.
  constexpr f32 k2p31 = 2147483648.0f;
  image_values(game, {
                         {"k_FxMapScale", {k_FxMapScale.addr, 1.0f}},
                         {"k_FxTintInitial", {k_FxTintInitial.addr, 1.0f}},
                         {"k_FxTrailStripLength", {k_FxTrailStripLength.addr, 1.0f}},
                         {"k_FxStripWeightSum", {k_FxStripWeightSum.addr, 1.0f}},
                         {"k_FxStripLength", {k_FxStripLength.addr, 1.0f}},
                         {"k_FxStripLevelRange", {k_FxStripLevelRange.addr, 1.0f}},
                         {"k_FxStripByteScale", {k_FxStripByteScale.addr, 255.0f}},
                         {"k_FxStrip2p31", {k_FxStrip2p31.addr, k2p31}},
                         {"k_FxStripEdgeX0", {k_FxStripEdgeX0.addr, -1.0f}},
                         {"k_FxStripEdgeX1", {k_FxStripEdgeX1.addr, 1.0f}},
                         {"k_FxPlainWeightSum", {k_FxPlainWeightSum.addr, 1.0f}},
                         {"k_FxPlainLength", {k_FxPlainLength.addr, 1.0f}},
                         {"k_FxPlainByteScale", {k_FxPlainByteScale.addr, 255.0f}},
                         {"k_FxPlain2p31", {k_FxPlain2p31.addr, k2p31}},
                         {"k_FxPlainEdgeX0", {k_FxPlainEdgeX0.addr, -1.0f}},
                         {"k_FxPlainEdgeX1", {k_FxPlainEdgeX1.addr, 1.0f}},
                     });
  // The shapes built at start-up: the unit markers' box and arrow (from -1 to 1, the arrow's
  // point 2 ahead) and the replay track recorder's cross and pyramid (the same span, 2 high).
  image_values(game, {
                         {"k_MarkerShapeA", {k_MarkerShapeA.addr, -1.0f}},
                         {"k_MarkerShapeB", {k_MarkerShapeB.addr, 1.0f}},
                         {"k_MarkerShapeC", {k_MarkerShapeC.addr, 2.0f}},
                         {"k_TrackShapeA", {k_TrackShapeA.addr, -1.0f}},
                         {"k_TrackShapeB", {k_TrackShapeB.addr, 1.0f}},
                         {"k_TrackShapeP", {k_TrackShapeP.addr, -1.0f}},
                         {"k_TrackShapeQ", {k_TrackShapeQ.addr, 1.0f}},
                         {"k_TrackShapeR", {k_TrackShapeR.addr, 1.0f}},
                         {"k_TrackShapeT", {k_TrackShapeT.addr, 2.0f}},
                     });
  // The track recorder's encoding: positions from the stage's centre at 16 units a step, so the
  // whole map (0 to 524288 in x and z) fits an i16; a heading from -pi to pi in 256 steps,
  // rounded to the nearest (2^31 the float-to-unsigned conversion's bound), and decoded back.
  constexpr f32 kPi = 3.14159265f;
  image_values(game, {
                         {"k_TrackCentre", {k_TrackCentre.addr, SyntheticStage::kStageCentre}},
                         {"k_TrackScale", {k_TrackScale.addr, 1.0f / 16.0f}},
                         {"k_TrackHeadingOffset", {k_TrackHeadingOffset.addr, kPi}},
                         {"k_TrackHeadingScale", {k_TrackHeadingScale.addr, 256.0f / (2.0f * kPi)}},
                         {"k_TrackHeadingAdd", {k_TrackHeadingAdd.addr, 0.5f}},
                         {"k_TrackUnsignedLimit", {k_TrackUnsignedLimit.addr, 2147483648.0f}},
                         {"k_TrackHeadingStep", {k_TrackHeadingStep.addr, 2.0f * kPi / 256.0f}},
                         {"k_TrackHeadingDecodeOffset", {k_TrackHeadingDecodeOffset.addr, kPi}},
                     });
  // The multiplayer rounds' static start tables (built at start-up, read by no code): the grid
  // steps A, B and C of their (x, z) entries.
  image_values(game, {
                         {"k_NetStaticCoordA", {k_NetStaticCoordA.addr, 1.0f}},
                         {"k_NetStaticCoordB", {k_NetStaticCoordB.addr, -1.0f}},
                         {"k_NetStaticCoordC", {k_NetStaticCoordC.addr, 2.0f}},
                     });
}
