// A unit's body in the world: whether it is awake, warps to route points, contact with the
// ground, its entry in the collision grid, and its pending turn toward a point.
#include <cmath>

#include "game/effects/effects.h"
#include "game/engine/model/model_objects.h"
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "game/units/target.h"
#include "game/units/unit_library.h"
#include "game/world/terrain.h"

namespace {

constexpr u8 kActivationMask = 0x03;
constexpr u8 kModelRowGround = 134;  // model rows below: classes with a lifting model node
constexpr u8 kAimDirect = 6;         // aim mode: turn by direct angles
constexpr u32 kSteerParamsRow = 16;  // steering parameters: the parameter row of a direct steer

bool type2(Game g, RecordP r) { return Entity_IsType2Placement(g, r) != 0; }

}  // namespace

GAME_BODY(Entity_IsAwake, s32, UnitP o, RecordP r) {
  switch (r->placement->activation & kActivationMask) {
    case 0: return o->player_distance < k_UnitWakeRange0 ? 1 : 0;
    case 1: return 1;
    case 2: return o->player_distance < k_UnitWakeRange2 ? 1 : 0;
    default: return 0;
  }
}

GAME_BODY(Entity_WarpToPoint, void, UnitP o, RecordP r, Ptr<RoutePoint> point) {
  r->speed = 0.0f;
  Vec4_Set(g, r.at(&UnitRecord::pending_turn), 0.0f, 0.0f, 0.0f, 0.0f);
  const Vec4P pos = o.at(&CombatUnit::pos);
  Vec4_Set(g, pos, point->x, point->y, point->z, 0.0f);
  Vec4_Add(g, pos, pos, g_FocusFarPoint.ptr());
  const f32 k = k_UnitAngleUnit;
  Vec4_Set(g, o.at(&CombatUnit::rotation), point->pitch * k, point->yaw * k, 0.0f, 0.0f);
  if (o->pos.y == 0.0f) o->pos.y += r->height_offset;
  if (Config_GetByte327(g, g_Config.ptr()) == 1 && Config_GetMissionId(g, g_Config.ptr()) == 8 &&
      r->height_offset != 0.0f)
    o->pos.y += r->height_offset;
}

GAME_BODY(Entity_PlaceOnGround, void, UnitP o, RecordP r) {
  if (Entity_IsOutOfPlay(g, o, r) || (r->event_flags & EVF_KEEP_HEIGHT)) return;
  GuestFrame frame(g);
  const Vec4P top = frame.alloc<Vec4>();
  const Vec4P bottom = frame.alloc<Vec4>();
  const Ptr<f32> limit = frame.alloc<f32>();
  const Ptr<Mtx> node = frame.alloc<Mtx>();
  *top = Vec4{o->pos.x, k_UnitGroundProbeTop, o->pos.z, 0.0f};
  *bottom = Vec4{o->pos.x, k_UnitGroundProbeBottom, o->pos.z, 0.0f};
  *limit = k_UnitGroundProbeLimit;
  Terrain_SegmentQuery(g, o.at(&CombatUnit::pos), limit, top, bottom);
  o->pos.y += r->height_offset;

  if (r->class_record->model_row >= kModelRowGround || r->height_offset != 0.0f) return;
  // The model's ground node says how far the model reaches below its origin.
  Mtx_Identity(g, node);
  if (Model_LocatorLocalByName(g, as_object(o), k_UnitGroundNode, node) >= 0) {
    const f32 t = node->m[3][1];
    r->height_offset = -t;
    o->pos.y -= t;
  } else {
    const f32 lift = k_UnitDefaultLift;
    o->pos.y += lift;
    r->height_offset = lift;
  }
}

GAME_BODY(Entity_UpdateGridCell, void, UnitP o, RecordP r) {
  GuestFrame frame(g);
  const Ptr<TerrainCellPos> cell = frame.alloc<TerrainCellPos>();
  const Ptr<TerrainCellPos> stored = o.at(&CombatUnit::grid_cell).as<TerrainCellPos>();
  const ObjectP obj = as_object(o);
  if (!Terrain_CellFromPos(g, cell, o.at(&CombatUnit::pos))) {
    // Off the map there is no cell to compare or to be filed under: the unit leaves the grid
    // and keeps the key of no cell.
    Obj_GridRemoveWrap(g, obj);
    stored->tileIndex = -1;
    stored->cellIndex = -1;
    return;
  }
  if (!Target_CellChanged(g, cell, stored)) return;
  Obj_GridRemoveWrap(g, obj);
  *stored = *cell;
  if (r->state != REC_REMOVED) Obj_GridInsertWrap(g, obj);
}

GAME_BODY(Entity_TurnToward, void, UnitP o, RecordP r, Ptr<Vec4> point) {
  if (type2(g, r)) return;
  GuestFrame frame(g);
  const Vec4P d = frame.alloc<Vec4>();
  Vec4_Subtract(g, d, point, o.at(&CombatUnit::pos));
  const Vec4P turn = r.at(&UnitRecord::pending_turn);
  Ai_DirectionToAnglesAtan(g, turn, d);
  turn->y += k_UnitTurnYawOffset;
  Vec4_SubInPlace(g, turn, o.at(&CombatUnit::rotation));
  turn->x = Ai_WrapAngle(g, turn->x);
  turn->y = Ai_WrapAngle(g, turn->y);
}

GAME_BODY(Entity_SteerToPoint, void, UnitP o, RecordP r, Ptr<u32> params, Ptr<Vec4> point) {
  if (type2(g, r)) return;
  GuestFrame frame(g);
  const Vec4P d = frame.alloc<Vec4>();
  Vec4_Subtract(g, d, point, o.at(&CombatUnit::pos));
  const Vec4P turn = r.at(&UnitRecord::pending_turn);
  const Vec4P rotation = o.at(&CombatUnit::rotation);
  if (r->aim_mode == kAimDirect) {
    Entity_TurnToward(g, o, r, point);
  } else if (r->param_row->aim_flags & 0x1) {
    const Ptr<AircraftParamRow> row(params.load<u32>(kSteerParamsRow));
    Ai_SteerDirect(g, o.at(&CombatUnit::pos), turn, rotation, d, row);
  } else if (Entity_TestMask(g, o, 3)) {
    const s32 through = Ai_SteerFlight(g, turn, d, rotation, r->pose.at(&UnitPoseBlock::matrix));
    const f32 roll = o->rotation.z;
    if (through == 1 && std::fabs(static_cast<f64>(roll)) > static_cast<f64>(k_UnitRollLimit))
      turn->z = roll > 0.0f ? f32(k_UnitRollPositive) : f32(k_UnitRollNegative);
  }
}

GAME_BODY(Entity_IsLargeClass, s32, u32 unused, RecordP r) {
  return Fx_ScaleByConst(g, k_UnitLargeSize) < static_cast<f32>(r->class_record->size) ? 1 : 0;
}
