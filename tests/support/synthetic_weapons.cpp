#include "tests/support/synthetic_weapons.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "game/engine/objects/object_manager.h"
#include "game/engine/objects/object_services.h"
#include "game/mission/mission.h"
#include "game/player/player_combat.h"
#include "game/weapons/projectile.h"
#include "tests/support/synthetic_game.h"
#include "tools/fixtures/aircraft_writer.h"
#include "tools/fixtures/omd_writer.h"

namespace {

constexpr s32 kProjectileClass = 63;
// The projectile handler's bodies, in the order of its code: creation, update, the view query,
// the launch, the expiry, the companion query, nothing.
constexpr u32 kBodies[] = {0x088c1b24, 0x088c1b5c, 0x088c1e14, 0x088c1fa4, 0x088c224c, 0x088c2258, 0x088c2274};
// The messages the game sends a projectile besides creation, update and launch.
constexpr u8 kMsgViewQuery = 5, kMsgExpire = 8, kMsgCompanion = 9;

// The weapon table's rows up to the units' missile.
constexpr size_t kWeaponRows = kSyntheticUnitMissileKind + 1;
// The gun table's rows: the player's gun (0) and the units' cannon (5 and 7).
constexpr size_t kGunRows = 8;

std::vector<u8> words(const u32* w, size_t n) {
  std::vector<u8> b(4 * n);
  std::memcpy(b.data(), w, b.size());
  return b;
}

// A homing missile of the player's racks: two racks, 40 rounds, a launch every second.
FixtureWeaponParams missile() {
  FixtureWeaponParams w;
  w.weapon_class = kSyntheticHomingClass;
  w.rack_count = 2;
  w.reload_frames = 60;
  w.lock_capacity = 1;
  w.max_speed = 12.0f;
  w.acceleration = 0.4f;
  w.life_frames = 240;
  w.damage = 30;
  w.blast_radius = 40.0f;
  w.blast_effect = 1;
  w.blast_size = 10;
  return w;
}

}  // namespace

std::vector<std::vector<u8>> synthetic_weapon_rows() {
  std::vector<std::vector<u8>> rows(kWeaponRows, fixture_weapon_row(missile()));
  // The special weapon of slot 0: a missile that climbs before it dives on its target.
  FixtureWeaponParams loft = missile();
  loft.weapon_class = kSyntheticLoftClass;
  loft.reload_frames = 120;
  loft.damage = 80;
  loft.blast_radius = 80.0f;
  loft.blast_size = 20;
  rows[kSyntheticSpecialKind] = fixture_weapon_row(loft);
  // The special weapon of slot 1: a bomb dropped from level flight, a blast on the ground.
  FixtureWeaponParams bomb = missile();
  bomb.weapon_class = kSyntheticBombClass;
  bomb.impact_routine = 1;
  bomb.reload_frames = 90;
  bomb.damage = 100;
  bomb.blast_radius = 120.0f;
  bomb.blast_size = 30;
  bomb.life_frames = 600;
  rows[kSyntheticBombKind] = fixture_weapon_row(bomb);
  // The units' missile: slower, and weaker.
  FixtureWeaponParams unit = missile();
  unit.max_speed = 8.0f;
  unit.damage = 10;
  rows[kSyntheticUnitMissileKind] = fixture_weapon_row(unit);
  return rows;
}

std::vector<std::vector<u8>> synthetic_gun_rows() {
  std::vector<std::vector<u8>> rows(kGunRows, fixture_gun_row(FixtureGunParams{}));
  // The units' cannon: light shots.
  FixtureGunParams cannon;
  cannon.power = 2;
  cannon.tracer_kind = 1;
  rows[5] = rows[7] = fixture_gun_row(cannon);
  return rows;
}

std::vector<u8> synthetic_unit_levels() {
  // Section k holds the records of level kind k + 1, four a row (one a level).
  std::vector<FixtureOmdSection> sections(kLevelSections);
  std::vector<FixtureRecord> guns, missiles;
  for (s32 level = 0; level < kLevels; ++level) {
    // The cannon: a box of 2000 and a cone of 3 radians (the units fire on their routes, where
    // they do not turn toward the player), bursts of 20 frames every 90, a shot every 3 frames,
    // one in five of them hitting, 0.02 radians of spread.
    FixtureRecord gun(kLevelRecordSize[0]);
    gun.put<f32>(4, 2000.0f).put<f32>(8, 3.0f).put<s16>(12, 20).put<s16>(14, 90).put<s16>(16, 3);
    gun.put<s16>(18, 20).put<f32>(20, 0.02f);
    guns.push_back(gun);
    // The missile: the units' missile row, a box of 2500 and a cone of 3 radians, locked in 60
    // frames, one every 300.
    FixtureRecord m(kLevelRecordSize[1]);
    m.put<s8>(2, static_cast<s8>(kSyntheticUnitMissileKind)).put<f32>(4, 2500.0f).put<f32>(8, 3.0f);
    m.put<s16>(12, 60).put<s16>(14, 300);
    missiles.push_back(m);
  }
  sections[kSyntheticGunLevelKind - 1] = fixture_omd_section(guns);
  sections[kSyntheticMissileLevelKind - 1] = fixture_omd_section(missiles);
  return fixture_omd(sections);
}

#define PLANT(name, value) game.plant_value(#name, name.addr, value)

void plant_weapons(SyntheticGame& game) {
  // Class 63: the mission's world (update list 1), a model object drawn in the world pass.
  FixtureRecord cls(8);
  cls.put<u8>(0, 1).put<u8>(1, 1).put<u8>(2, 1).put<u32>(4, GAME_FN_TYPE(Wpn_ProjectileHandler)::addr);
  game.plant("g_ObjClassTable[63]", g_ObjClassTable[kProjectileClass].addr(), cls.bytes);
  u32 messages[kProjMessages];
  for (u32& m : messages) m = kBodies[6];
  messages[MSG_CREATE] = kBodies[0];
  messages[MSG_UPDATE] = kBodies[1];
  messages[kMsgViewQuery] = kBodies[2];
  messages[MSG_LAUNCH] = kBodies[3];
  messages[kMsgExpire] = kBodies[4];
  messages[kMsgCompanion] = kBodies[5];
  game.plant("g_WpnProjHandlerTable", g_WpnProjHandlerTable.addr, words(messages, kProjMessages));

  // The flight routines by weapon class: the three the rows use, nothing for the others.
  u32 classes[kWpnClasses];
  for (u32& c : classes) c = GAME_FN_TYPE(Missile_DoNothing)::addr;
  classes[kSyntheticHomingClass] = GAME_FN_TYPE(Missile_HomingUpdate)::addr;
  classes[kSyntheticLoftClass] = GAME_FN_TYPE(Missile_UpdateLoftHoming)::addr;
  classes[kSyntheticBombClass] = GAME_FN_TYPE(Missile_BombUpdate)::addr;
  game.plant("g_WpnClassRoutines", g_WpnClassRoutines.addr, words(classes, kWpnClasses));
  // The impact routines: a direct hit, a blast.
  const u32 impacts[kWpnImpactRoutines] = {
      GAME_FN_TYPE(Missile_ExplodeDirect)::addr, GAME_FN_TYPE(Missile_ExplodeBlast)::addr,
      GAME_FN_TYPE(Missile_ExplodeAhead)::addr, GAME_FN_TYPE(Missile_ExplodeRolling)::addr,
      GAME_FN_TYPE(Missile_ExplodeCarpet)::addr};
  game.plant("g_WpnImpactRoutines", g_WpnImpactRoutines.addr, words(impacts, kWpnImpactRoutines));
  const f32 bonus[kWpnLevels] = {0.0f, 5.0f, 10.0f, 15.0f, 20.0f};
  game.plant("g_WpnLevelTurnBonus", g_WpnLevelTurnBonus.addr,
             std::vector<u8>(reinterpret_cast<const u8*>(bonus), reinterpret_cast<const u8*>(bonus + kWpnLevels)));

  // The projectile's names, launch and notices.
  game.plant_string("k_WpnModelFormat", k_WpnModelFormat.addr(), "w%02d%s");
  game.plant_string("k_WpnAnimFormat", k_WpnAnimFormat.addr(), "a%02d%s");
  PLANT(k_WpnLaunchAtGravity, 0.05f);
  PLANT(k_WpnSurfaceFxScale, 1.5f);
  PLANT(k_WpnMissNoticeTime, 60.0f);
  PLANT(k_WpnDegToRadNum, std::numbers::pi_v<f32>);
  PLANT(k_WpnDegToRadDen, 180.0f);
  PLANT(k_WpnPerSecondToFrame, 1.0f / 30.0f);
  PLANT(k_WpnLeadSpread, 2.0f);
  PLANT(k_WpnLeadBase, 1.0f);
  PLANT(k_WpnSideBase, 0.25f);
  PLANT(k_WpnSideSpread, 3.0f);
  PLANT(k_WpnFixedOffset, -1.0f);
  PLANT(k_WpnYawAlongPlusX, std::numbers::pi_v<f32> / 2);
  PLANT(k_WpnYawAlongMinusX, -std::numbers::pi_v<f32> / 2);
  // The player drops a bomb banked at most 0.5 radians and climbing at most 0.3.
  PLANT(k_DropMaxBank, 0.5f);
  PLANT(k_DropMaxPitch, 0.3f);

  // The guided routines: the terrain looked at 10000 ahead; a missile gains its acceleration a
  // tick up to its top speed and loses half of any excess; it leads a target by its velocity,
  // turns within its seeker's cone, and warns the player from 90 degrees.
  PLANT(k_MslTerrainDistance, 10000.0f);
  PLANT(k_MslProbeW, 1.0f);
  PLANT(k_MslLateralThreshold, 0.9f);
  PLANT(k_MslWarnCosLow, 0.0f);
  PLANT(k_MslParallelA, 1.0f);
  PLANT(k_MslParallelB, 1e-5f);
  PLANT(k_MslHalfAngle, 0.5f);
  PLANT(k_MslAlignW, 1.0f);
  PLANT(k_MslSubstepAddend, 0.5f);
  PLANT(k_MslSubstepAddendLevel, 0.5f);
  PLANT(k_MslLevelClimb, 0.01f);
  PLANT(k_MslLevelClimbHi, 1.0f);
  PLANT(k_MslLevelClimbLo, 0.1f);
  PLANT(k_MslLevelCone, 1.5f);
  PLANT(k_MslSubstepAddendLoft, 0.5f);
  PLANT(k_MslLoftMinDistance, 300.0f);
  PLANT(k_MslLoftAimAhead, 0.5f);
  PLANT(k_MslLoftCone, 1.5f);
  // Each guided routine's own speed law (its top speed and acceleration those of the row),
  // prediction weight and cones.
  for (const HomingConsts* k : {&k_HomingConsts, &k_LoftConsts, &k_LevelConsts, &k_AimConsts}) {
    const auto value = [&game](const char* what, u32 addr, f32 v) {
      char name[48];
      std::snprintf(name, sizeof name, "the guidance's %s at %#x", what, addr);
      game.plant_value(name, addr, v);
    };
    value("hit credit", k->hit_credit.addr, 50.0f);
    value("speed scale", k->speed_a.addr, 1.0f);
    value("second speed scale", k->speed_b.addr, 1.0f);
    value("over-speed decay", k->decay.addr, 0.5f);
    value("prediction weight", k->weight.addr, 1.0f);
    value("prediction ramp", k->ramp.addr, 0.25f);
    value("fixed cone", k->fixed_cone.addr, 0.2f);
  }
  PLANT(k_LoftStallLimit, 0.25f);
  PLANT(k_LevelSink, 0.1f);
  PLANT(k_AimAhead, 100.0f);
  PLANT(k_AimScaleX, 1.0f);
  PLANT(k_AimScaleY, 1.0f);
  PLANT(k_AimRadiusSq, 100.0f);

  // The bomb falls by 0.05 a tick; the blast's line and the probes.
  PLANT(k_FallNoSolution, 60.0f);
  PLANT(k_FallApexDivisor, 0.1f);
  PLANT(k_FallSquareCoeff, 0.05f);
  PLANT(k_FallDropDivisor, 0.05f);
  PLANT(k_BombHitCredit, 50.0f);
  PLANT(k_BombRampFrames, 30.0f);
  PLANT(k_BombSubstepScale, 1.0f);
  PLANT(k_BombFixedCone, 0.3f);
  PLANT(k_BombGravity, 0.05f);
  PLANT(k_BombFallGravity, 0.05f);
  PLANT(k_BallisticGravity, 0.05f);
  PLANT(k_BlastLineW, 1.0f);
  PLANT(k_ProbeSegmentW, 1.0f);
  PLANT(k_ProbeDownW, 1.0f);
  PLANT(k_ProbeDownRaise, 100.0f);
  PLANT(k_ProbeDownFloor, -10000.0f);
}

#undef PLANT
