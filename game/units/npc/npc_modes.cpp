// The decision layer of an NPC aircraft: every update it refreshes the predicted position and,
// on one update in four, whether the aircraft leaves its mode to recover altitude, return into
// the mission area, evade a missile, attack the player or fly the head-on pass. The extra
// altitude floor that the obstacles of some missions impose lives here too.
#include "game/player/flight_model.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/world/terrain.h"

#include <cmath>

namespace {

constexpr u32 kEarlyFrames = 15;     // the prediction is refreshed on every one of the first frames
constexpr s8 kConeWindow = 90;       // decision updates from the first cone test to the second
constexpr u32 kHeadOnPeriod = 1800;  // mission frames of the head-on schedule,
constexpr u32 kHeadOnOpen = 900;     //   of which the second half allows a pass
constexpr s32 kHeadOnSideCount = 3;  // live aircraft of side 0x2 needed for a pass
constexpr u16 kFirstSpecialCommand = 0xffe0;

// Behaviour kinds of the route during which the aircraft keeps its mode, whatever happens,
// and those during which it is not sent back into the area or on a head-on pass.
bool holds_mode(u8 kind) { return kind == 3 || kind == 6 || kind == 8 || kind == 5; }
bool holds_course(u8 kind) { return kind == 1 || kind == 7; }

// The forward cone of the player: the unit lies ahead of the player within the cone's slope.
bool in_player_cone(Game g, UnitP o) {
  GuestFrame frame(g);
  const Vec4P offset = frame.alloc<Vec4>();
  const Vec4P angles = frame.alloc<Vec4>();
  const Vec4P angles_copy = frame.alloc<Vec4>();
  const MtxP rotation = frame.alloc<Mtx>();
  const MtxP inverse = frame.alloc<Mtx>();
  const Vec4P local = frame.alloc<Vec4>();
  const UnitP player = as_unit(*g_PlayerTransform);
  Vec4_Diff(g, offset, o.at(&CombatUnit::pos), player.at(&CombatUnit::pos));
  Aircraft_ExtractEuler(g, angles_copy, angles, Player_GetMatrix(g));
  Mtx_FromPosRot(g, rotation, angles, Vec4P{});
  Mtx_InvertRigid(g, inverse, 0, rotation);
  Mtx_TransformVec4(g, local, offset, inverse);
  const Vec4 l = *local;
  if (!(l.z < 0.0f)) return false;
  const f32 c = static_cast<f32>(std::fabs(static_cast<f64>(l.z)) * f64(k_NpcConeSlope));
  const f32 ax = static_cast<f32>(std::fabs(static_cast<f64>(l.x)));
  const f32 ay = static_cast<f32>(std::fabs(static_cast<f64>(l.y)));
  return ax < c && ay < c;
}

bool is_player_lock_target(Game g, UnitP o) {
  return Obj_FromHandle(g, g_ObjectTable.ptr(), g_PlayerAircraft->target_handle) == as_object(o);
}

// The attack entry and the lock-on response. True when the mode changed.
bool try_attack(Game g, UnitP o, RecordP r, FlightP f) {
  const bool eligible =
      (o->unit_flags & UNITF_SIDE1) && f->attack_level != kNoLevel && !(o->player_distance > k_NpcAttackDistance);
  if (!eligible) return false;
  if (f->cone_counter != 0) f->cone_counter = static_cast<s8>(f->cone_counter + 1);
  if ((f->cone_counter == 0 && Entity_TestMask(g, o, 15)) || f->cone_counter == kConeWindow) {
    if (in_player_cone(g, o)) {
      if (f->cone_counter == 0) f->cone_counter = 1;
      if (f->cone_counter == kConeWindow && Npc_MayClaim(g, o, r) == 1) {
        Npc_SetMode(g, r, f, NPC_MODE_ATTACK);
        Npc_TakeClaim(g, o, r, f);
        f->cone_counter = 0;
        return true;
      }
    }
    if (f->cone_counter != 1) f->cone_counter = 0;
  }
  if ((o->unit_flags & UNITF_LOCKED_ON) && is_player_lock_target(g, o) && Npc_MayClaim(g, o, r) == 1) {
    Npc_SetMode(g, r, f, NPC_MODE_ATTACK);
    Npc_TakeClaim(g, o, r, f);
    return true;
  }
  return false;
}

bool head_on_allowed(Game g, UnitP o, RecordP r, FlightP f) {
  if (Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER) return false;
  if (g_MissionWork->frame_counter % kHeadOnPeriod < kHeadOnOpen) return false;
  if (r->event_flags & EVF_HEAD_ON_OFF) return false;
  if (f->ai_mode == NPC_MODE_HEAD_ON) return false;
  if (Entity_FocusTokenSlot(g) != kNoSlot) return false;
  if (Entity_FocusSideCount(g) < kHeadOnSideCount) return false;
  if (!(o->unit_flags & UNITF_SIDE1)) return false;
  if (Entity_FocusClaimSlot(g) != kNoSlot) return false;
  if (o->entity_slot != Entity_FocusNearestMarkedSlot(g)) return false;
  GuestFrame frame(g);
  const Vec4P ahead = frame.alloc<Vec4>();
  Entity_FocusAheadPoint(g, ahead);
  if (!(ahead->y < Entity_AltitudeCeiling(g))) return false;
  if (!(Entity_AltitudeFloor(g) < ahead->y)) return false;
  return Entity_FocusIsOutsideArea(g, ahead) == 0;
}

}  // namespace

GAME_BODY(Npc_SelectMode, void, UnitP o, RecordP r, FlightP f) {
  if (Entity_IsOutOfPlay(g, o, r) != 0) return;
  const Vec4P predicted = r->pose.at<Vec4>(kNpcPosePredicted);
  if (g_MissionWork->frame_counter < kEarlyFrames || Entity_TestMask(g, o, 15)) {
    GuestFrame frame(g);
    const Vec4P travel = frame.alloc<Vec4>();
    Vec4_Scale(g, travel, o.at(&CombatUnit::velocity), k_NpcPredictTime);
    Vec4_Add(g, predicted, o.at(&CombatUnit::pos), travel);
  }
  if (!Entity_TestMask(g, o, 3)) return;

  const u32 cmd = Entity_GetStepCommand(g, r);
  const bool on_route = r->state == REC_RUNNING;
  u8 kind = 0;
  const bool entry = cmd < kFirstSpecialCommand;
  if (entry) kind = (g_MissionObjTables->behaviours + static_cast<s32>(cmd))->kind;
  if (entry && on_route && holds_mode(kind)) return;

  const Vec4P pos = o.at(&CombatUnit::pos);
  if (f->ai_mode != NPC_MODE_RETURN && Entity_FocusIsOutsideArea(g, pos) == 1) {
    Npc_SetMode(g, r, f, NPC_MODE_RETURN);
    return;
  }
  if (f->ai_mode != NPC_MODE_ALTITUDE) {
    bool low = Entity_AltitudeCeiling(g) < o->pos.y || predicted->y < Entity_AltitudeFloor(g);
    if (!low && Entity_TestMask(g, o, 15))
      low = predicted->y <= Terrain_GetHeight(g, predicted) || o->pos.y < Npc_ObstacleFloor(g, o);
    if (low) {
      Npc_SetMode(g, r, f, NPC_MODE_ALTITUDE);
      return;
    }
  }
  if (f->ai_mode == NPC_MODE_EVADE || f->ai_mode == NPC_MODE_ALTITUDE) return;
  if (o->unit_flags & UNITF_MISSILE_TARGET) {
    if (f->evasion_level != kNoLevel) {
      Npc_SetMode(g, r, f, NPC_MODE_EVADE);
      Npc_ResetManeuver(g, f);
    }
    return;
  }
  if (f->ai_mode != NPC_MODE_ROUTE) return;
  if (Config_GetPlayMode(g, g_Config.ptr()) != PLAYMODE_MULTIPLAYER && try_attack(g, o, r, f)) return;
  if (entry && on_route && holds_course(kind)) return;
  if (Entity_FocusIsOutsideArea(g, predicted) == 1) {
    Npc_SetMode(g, r, f, NPC_MODE_RETURN);
    return;
  }
  if (head_on_allowed(g, o, r, f)) Npc_SetMode(g, r, f, NPC_MODE_HEAD_ON);
}

GAME_BODY(Npc_ObstacleFloor, f32, UnitP o) {
  const s8 type = g_MissionWork->mission_index;
  f32 cx, cz, h, height;
  if (type == 8 || type == 9) {
    cx = k_NpcObstacleACentreX;
    cz = k_NpcObstacleACentreZ;
    h = k_NpcObstacleAHalf;
    height = k_NpcObstacleAHeight;
  } else if (type == 24 || type == 25) {
    cx = cz = k_NpcObstacleBCentre;
    h = k_NpcObstacleBHalf;
    height = k_NpcObstacleBHeight;
  } else {
    return 0.0f;
  }
  const f32 x = o->pos.x, z = o->pos.z;
  if (cx - h < x && x < cx + h && cz - h < z && z < cz + h) return height + k_NpcObstacleMargin;
  return 0.0f;
}
