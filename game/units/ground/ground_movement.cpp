// Moving a ground unit (or mission target) once per update by the motion model of its
// placement type: along its heading, inside the mission area and altitude band, straight to
// its aim point, or at its offset from a parent unit. Driving along the heading also writes the
// hull matrix (pose block +0) that mounted units place themselves by.
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "game/units/ground/ground_unit.h"

namespace {

constexpr s16 kGroundMovementClassFixedMount = 233;
constexpr s16 kClassFreeFlyer = 97;  // type 7 without the altitude band
constexpr u32 kPoseMountPitch = 160;
constexpr u32 kPoseMountYaw = 164;
constexpr s32 kBlockScanStart = 2;
constexpr s32 kBlockScanStartMultiplayer = 12;
constexpr s8 kSurfaceBoxMission = 15;
constexpr u8 kBlockingType = 4;

Vec4P pos(UnitP o) { return o.at(&CombatUnit::pos); }
Vec4P vel(UnitP o) { return o.at(&CombatUnit::velocity); }

// Velocity along the heading (writing the hull matrix), then the step.
void drive(Game g, UnitP o, RecordP r, f32 speed) {
  Ai_AnglesToVector(g, vel(o), o.at(&CombatUnit::rotation), speed, r->pose.as<Mtx>());
  Vec4_Add(g, pos(o), pos(o), vel(o));
}

// Straight toward the aim point by the speed.
void fly_to_aim(Game g, UnitP o, RecordP r) {
  Vec4_Subtract(g, vel(o), r.at(&UnitRecord::aim_point), pos(o));
  Vec4_Normalize(g, vel(o), vel(o));
  Vec4_Scale(g, vel(o), vel(o), r->speed);
  Vec4_Add(g, pos(o), pos(o), vel(o));
}

bool keeps_parent_rotation(s8 mission, s16 class_id) {
  return (mission == 3 && (class_id == 180 || class_id == 229)) || (mission == 16 && class_id == 229);
}

// A mount's place at its offset from the parent, by the parent's hull matrix or, for a parent
// with record flag 0x4, the focus entity's. False when the parent slot holds no unit (the
// mount's slot is then deactivated); a slot of 255 names none.
bool follow_parent(Game g, UnitP o, RecordP r, UnitP* parent_out) {
  const Ptr<GroundInstance> i = ground_instance(r);
  GuestFrame frame(g);
  const Vec4P offset = frame.alloc<Vec4>();
  Vec4_Set(g, offset, static_cast<f32>(i->offset[0]), static_cast<f32>(i->offset[1]), static_cast<f32>(i->offset[2]),
           0.0f);
  const u8 slot = i->parent_slot;
  const UnitP parent = slot < kEntitySlots ? g_EntitySlots[slot]->object : UnitP{};
  if (!parent) {
    Entity_DeactivateSlot(g, o->entity_slot);
    return false;
  }
  const RecordP pr = g_EntitySlots[slot]->record;
  const MtxP m = (pr->flags & GRF_PARENT_FOCUS_MATRIX) ? Entity_FocusRecord(g).as<Mtx>() : pr->pose.as<Mtx>();
  Ai_TransformOffset(g, pos(o), o.at(&CombatUnit::rotation).addr(), pos(parent), m, offset);
  *parent_out = parent;
  return !(pr->flags & GRF_PARENT_FOCUS_MATRIX);
}

// Type 4: a hostile type-4 unit within the row's box stops this one. Looked for on the unit's
// frames of mask 31 only, and only while the focus entity reports mixed sides.
void update_blocked(Game g, UnitP o, RecordP r, Ptr<GroundRow4> row) {
  if (Entity_FocusSidesMixed(g) == 0) {
    r->behaviour_flags &= ~GBF_BLOCKED;
    return;
  }
  if (!Entity_TestMask(g, o, 31)) return;
  r->behaviour_flags &= ~GBF_BLOCKED;
  const s32 first =
      Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER ? kBlockScanStartMultiplayer : kBlockScanStart;
  const s32 end = entity_scan_end();
  for (s32 n = first; n < end; ++n) {
    if (Entity_IsSlotOutOfPlay(g, n) != 0) continue;
    const Ptr<EntitySlot> s = g_EntitySlots[n];
    if (s->record->placement->type != kBlockingType) continue;
    if (!Entity_IsHostile(g, o, s->object)) continue;
    if (Ai_IsWithinBox(g, pos(o), pos(s->object), row->block_half)) {
      r->behaviour_flags |= GBF_BLOCKED;
      return;
    }
  }
}

}  // namespace

GAME_BODY(Ground_RunMove, void, UnitP o, RecordP r, Ptr<u32> row_slot) {
  // The routine of each type; the image's table pairs them the same way.
  const u32 row = *row_slot;
  switch (r->placement->type) {
    case 2: Ground_MoveType2(g, o, r, Ptr<UnitParamRow>(row)); break;
    case 3: Ground_MoveType3(g, o, r, Ptr<GroundRow3>(row)); break;
    case 4: Ground_MoveType4(g, o, r, Ptr<GroundRow4>(row)); break;
    case 5: Ground_MoveType5(g, o, r, Ptr<GroundRow5>(row)); break;
    case 6: Ground_MoveType6(g, o, r, Ptr<GroundRow6>(row)); break;
    case 7: Ground_MoveType7(g, o, r, Ptr<GroundRow7>(row)); break;
    case 8: Ground_MoveType8(g, o, r, Ptr<GroundRow7>(row)); break;
    case 9: Ground_MoveType9(g, o, r, Ptr<GroundRow9>(row)); break;
    default: break;
  }
}

GAME_BODY(Ground_MoveType2, void, UnitP, RecordP, Ptr<UnitParamRow>) {}

GAME_BODY(Ground_MoveType3, void, UnitP o, RecordP, Ptr<GroundRow3>) {
  o->rotation.z = 0.0f;
  o->rotation.w = 0.0f;
  Vec4_Set(g, vel(o), 0.0f, 0.0f, 0.0f, 0.0f);
}

GAME_BODY(Ground_MoveType5, void, UnitP o, RecordP r, Ptr<GroundRow5>) { drive(g, o, r, r->speed); }

GAME_BODY(Ground_MoveType4, void, UnitP o, RecordP r, Ptr<GroundRow4> row) {
  update_blocked(g, o, r, row);
  f32 s = r->speed;
  if (r->behaviour_flags & (GBF_BLOCKED | GBF_HALT)) s = 0.0f;
  if (s != 0.0f) drive(g, o, r, s);
  if (g_MissionWork->mission_index == kSurfaceBoxMission) {
    GuestFrame frame(g);
    const Ptr<GroundSurfaceBox> boxes = frame.alloc<GroundSurfaceBox>(kGroundSurfaceBoxes);
    for (s32 i = 0; i < kGroundSurfaceBoxes; ++i) *(boxes + i) = *g_GroundSurfaceBoxes[i];
    const f32 x = o->pos.x, z = o->pos.z;
    for (s32 i = 0; i < kGroundSurfaceBoxes; ++i) {
      const GroundSurfaceBox b = *(boxes + i);
      if (b.x_min < x && x < b.x_max && b.z_min < z && z < b.z_max) {
        r->behaviour_flags |= GBF_SURFACE_CHECK;
        r.as<u8>().store<s8>(kGroundSurfaceTarget, static_cast<s8>(i));
        break;
      }
    }
  }
  if (!(r->event_flags & EVF_KEEP_HEIGHT) && s != 0.0f) r->behaviour_flags |= GBF_SNAP;
}

GAME_BODY(Ground_MoveType7, void, UnitP o, RecordP r, Ptr<GroundRow7>) {
  const f32 h0 = o->pos.y;
  drive(g, o, r, r->speed);
  o->rotation.x = 0.0f;
  o->rotation.w = 0.0f;
  if (r->class_record->class_id != kClassFreeFlyer) {
    // Held below the ceiling, and at the floor only while descending through it.
    const Ptr<AltitudeBand> band = g_MissionScript->altitude_band;
    if (band->ceiling < o->pos.y)
      o->pos.y = band->ceiling;
    else if (o->pos.y < band->floor && o->pos.y < h0)
      o->pos.y = band->floor;
  }
  const f32 min_x = Entity_FocusAreaMinX(g), max_x = Entity_FocusAreaMaxX(g);
  if (o->pos.x < min_x) o->pos.x = min_x;
  if (max_x < o->pos.x) o->pos.x = max_x;
  const f32 min_z = Entity_FocusAreaMinZ(g), max_z = Entity_FocusAreaMaxZ(g);
  if (o->pos.z < min_z) o->pos.z = min_z;
  if (max_z < o->pos.z) o->pos.z = max_z;
}

GAME_BODY(Ground_MoveType8, void, UnitP o, RecordP r, Ptr<GroundRow7>) {
  if (r->speed != 0.0f) fly_to_aim(g, o, r);
  Vec4_Set(g, o.at(&CombatUnit::rotation), 0.0f, 0.0f, 0.0f, 0.0f);
}

GAME_BODY(Ground_MoveType6, void, UnitP o, RecordP r, Ptr<GroundRow6>) {
  UnitP parent{};
  const s16 class_id = r->class_record->class_id;
  if (follow_parent(g, o, r, &parent) && class_id == kGroundMovementClassFixedMount) {
    // A fixed mount faces the way its parent does, pitched the other way.
    Vec4 rot = parent->rotation;
    rot.x = -rot.x;
    rot.y = Ai_WrapAngle(g, rot.y + k_GroundFixedMountYaw);
    o->rotation = rot;
    r->pose.as<u8>().store<f32>(kPoseMountPitch, rot.x);
    r->pose.as<u8>().store<f32>(kPoseMountYaw, rot.y);
  }
  if (!keeps_parent_rotation(g_MissionWork->mission_index, class_id)) {
    o->rotation.z = 0.0f;
    o->rotation.w = 0.0f;
  }
  Vec4_Set(g, vel(o), 0.0f, 0.0f, 0.0f, 0.0f);
}

GAME_BODY(Ground_MoveType9, void, UnitP o, RecordP r, Ptr<GroundRow9>) {
  if (ground_instance(r)->parent_slot == kNoSlot) {
    if (r->speed == 0.0f) return;
    fly_to_aim(g, o, r);
    Vec4_Set(g, o.at(&CombatUnit::rotation), 0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    UnitP parent{};
    follow_parent(g, o, r, &parent);
    o->rotation.x = 0.0f;
    o->rotation.z = 0.0f;
    o->rotation.w = 0.0f;
  }
  // The attached object rides with the unit.
  const UnitP attached(r->attached_object);
  if (!attached) return;
  attached->pos = o->pos;
  attached->rotation = o->rotation;
  attached->velocity = o->velocity;
}
