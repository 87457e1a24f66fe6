// NPC aircraft on the unit fixture: aircraft() adds a placement of type 1 whose object carries
// an NpcWork bound to the unit's record, pose block and parameter row (flying at the cruise
// speed of the row below), with the aircraft's image constants and jump tables planted and
// the calls into code not written here faked:
//
//   - the route, the sequences and the recovery modes (unless fake_ai_modes is cleared before
//     SetUp), the special units' hooks, the event
//     update, the HUD overlay, the mount mode and the match statistics record their calls;
//   - Terrain_GetHeight answers `ground`, Player_GetMatrix a matrix of the fixture and
//     Aircraft_ExtractEuler writes `player_angles`; Obj_FromHandle answers `lock_target`
//     for the player's target handle;
//   - the focus entity's claim, token, side count, nearest marked slot and ahead point are
//     the fields below.
#pragma once
#include <string>
#include <vector>

#include "game/hud/hud.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/flight_model.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/units/special_units.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_model.h"
#include "game/units/unit_weapons.h"
#include "game/world/terrain.h"
#include "tests/game/units/unit_life_fixture.h"

namespace npc {
inline constexpr u32 kPlayerMatrix = units_mem::kScratch + 0x40000;
inline constexpr u32 kSpawnParam = units_mem::kScratch + 0x40100;  // UnitSpawnParam, index, position
inline constexpr u32 kHit = units_mem::kScratch + 0x40200;         // a HitRecord

// The aircraft's constants as the tests are written for them.
inline constexpr f32 kRatioScale = 8.0f, kAxisScale = 1.0f;
inline constexpr f32 kObstacleACentreX = 1000.0f, kObstacleACentreZ = 2000.0f, kObstacleAHalf = 100.0f,
                     kObstacleAHeight = 300.0f;
inline constexpr f32 kObstacleBCentre = -500.0f, kObstacleBHalf = 50.0f, kObstacleBHeight = 700.0f;
inline constexpr f32 kObstacleMargin = 25.0f;
inline constexpr f32 kPredictTime = 10.0f, kAttackDistance = 5000.0f;
inline constexpr f64 kConeSlope = 0.5;
inline constexpr f32 kPitchAuthority = 1.0f, kAuthorityDivisor0 = 100.0f, kAuthorityDivisor1 = 200.0f,
                     kAuthorityLoss = 0.5f, kRateDamping = 0.5f, kSpeedOffsetDivisor = 4.0f, kPlayerSpeedMargin = 2.0f;
inline constexpr f32 kAimRaise = 40.0f, kChaseDistance = 3000.0f;

// The parameter row of every aircraft.
inline constexpr f32 kMaxSpeed = 30.0f, kMinSpeed = 10.0f, kCruise = 20.0f, kAccel = 1.0f, kDecel = 2.0f;
inline constexpr f32 kPitchUp = 0.2f, kPitchDown = -0.1f, kPitchStep = 0.01f;
inline constexpr f32 kRollLimit = 0.3f, kRollStep = 0.02f, kYawLimit = 0.05f, kYawStep = 0.005f;

// The blocks of the image's tables.
inline constexpr u32 kMessageBlocks[6] = {0x088e7a04, 0x088e7da8, 0x088e84c4, 0x088e8520, 0x088e85bc, 0x088e8ac8};
inline constexpr u32 kModeBlocks[6] = {0x088e7e60, 0x088e7ed0, 0x088e7ef4, 0x088e7f18, 0x088e7f3c, 0x088e7f60};
inline constexpr u32 kSpeedBlocks[6] = {0x088e2afc, 0x088e2b08, 0x088e2b1c, 0x088e2b30, 0x088e2b44, 0x088e2b54};
inline constexpr u8 kDrawMessage = 10;  // the message the tests' table gives the draw block
}  // namespace npc

// An aircraft of the mission: the unit with its work area and flight state.
struct Aircraft {
  s32 slot;
  UnitP obj;
  RecordP rec;
  NpcWorkP work;
  FlightP flight;
  Ptr<AircraftParamRow> row;
  Ptr<UnitPoseBlock> pose;
};

class NpcTest : public UnitLifeTest {
 protected:
  void SetUp() override;

  // Adds an aircraft (placement type 1) bound as the set-up binds it.
  Aircraft aircraft(UnitSpec desc = {}) {
    desc.type = PLACE_AIRCRAFT;
    const Unit u = add_unit(desc);
    Aircraft a{u.slot, u.obj, u.rec, npc_work(u.obj), {}, {}, u.rec->pose};
    a.flight = a.work.at(&NpcWork::flight);
    a.row = u.rec->param_row.as<AircraftParamRow>();
    a.work->record = u.rec;
    a.work->pose = a.pose;
    u.rec->owner_slot = a.flight.addr();
    a.flight->param_row = a.row;
    a.flight->axis_scale = Vec4{1.0f, 1.0f, 1.0f, 0.0f};
    a.flight->speed_mode = NPC_SPEED_CRUISE;
    a.row->max_speed = npc::kMaxSpeed;
    a.row->min_speed = npc::kMinSpeed;
    a.row->cruise_speed = npc::kCruise;
    a.row->acceleration = npc::kAccel;
    a.row->deceleration = npc::kDecel;
    a.row->pitch_up_limit = npc::kPitchUp;
    a.row->pitch_down_limit = npc::kPitchDown;
    a.row->pitch_rate_step = npc::kPitchStep;
    a.row->roll_limit = npc::kRollLimit;
    a.row->roll_rate_step = npc::kRollStep;
    a.row->yaw_limit = npc::kYawLimit;
    a.row->yaw_rate_step = npc::kYawStep;
    u.rec->speed = npc::kCruise;
    return a;
  }

  // The calls of the fakes in order, without the getters and tests the code asks on its way.
  std::vector<std::string> calls() {
    std::vector<std::string> t;
    for (const std::string& s : m.trace)
      if (s != "Config_GetPlayMode" && s != "Config_GetByte329" && s != "Entity_IsAwake" &&
          s.rfind("Entity_Focus", 0) != 0)
        t.push_back(s);
    return t;
  }

  static constexpr u32 kLockHandle = 0x5001;

  // False (set before SetUp) for tests of the route, the sequences and the modes themselves.
  bool fake_ai_modes = true;

  // What the fakes answer.
  s32 mount_mode0 = 0;
  f32 ground = -1000.0f;
  Vec4 player_angles{0.0f, 0.0f, 0.0f, 0.0f};
  ObjectP lock_target{};
  s32 claim_slot = kNoSlot;
  s32 token_slot = kNoSlot;
  s32 side_count = 0;
  s32 nearest_slot = kNoSlot;
  Vec4 ahead{0.0f, 1000.0f, 0.0f, 0.0f};
};
