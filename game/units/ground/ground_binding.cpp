// Binding a ground unit's record (or a mission target's) to the mission data that describes it:
// placement, instance, parameter row, class, level and the first weapon slot's level record,
// and for a mount its place on the parent; done at creation and at every return.
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/unit_weapons.h"

namespace {

constexpr u8 kFirstGroundType = 2;
constexpr u8 kLastGroundType = 9;
constexpr u8 kMountType = 6;
constexpr u8 kParentWithMounts = 5;
constexpr u8 kAntiObjectType = 3;
constexpr u8 kFreeMountSlot = 255;

// Missions whose mounts on a parent that is not type 5 show the parent on the radar.
bool radar_parent_mission(s8 index) { return index == 2 || index == 3 || index == 16; }

// A mount finds its parent in the entity slot its instance names; 255 names none.
UnitP parent_object(Ptr<GroundInstance> i) {
  const u8 slot = i->parent_slot;
  return slot < kEntitySlots ? g_EntitySlots[slot]->object : UnitP{};
}

void place_mount(Game g, UnitP o, RecordP r) {
  const Ptr<GroundInstance> i = ground_instance(r);
  GuestFrame frame(g);
  const Vec4P offset = frame.alloc<Vec4>();
  Vec4_Set(g, offset, static_cast<f32>(i->offset[0]), static_cast<f32>(i->offset[1]), static_cast<f32>(i->offset[2]),
           0.0f);
  const UnitP parent = parent_object(i);
  if (!parent) {
    Entity_DeactivateSlot(g, o->entity_slot);
    return;
  }
  const RecordP pr = g_EntitySlots[i->parent_slot]->record;
  Ai_TransformOffset(g, o.at(&CombatUnit::pos), o.at(&CombatUnit::rotation).addr(), parent.at(&CombatUnit::pos),
                     pr->pose.as<Mtx>(), offset);
  if (pr->placement->type == kParentWithMounts) {
    // The parent's mount list: the first free of its four bytes; a fifth mount is not listed.
    for (u8& slot : pr->linked_part_slots) {
      if (slot == kFreeMountSlot) {
        slot = static_cast<u8>(o->entity_slot);
        break;
      }
    }
  } else if (radar_parent_mission(g_MissionWork->mission_index)) {
    Entity_FocusSetRadarSlot(g, i->parent_slot);
  }
}

}  // namespace

GAME_BODY(Ground_BindRecord, void, UnitP o, RecordP r, Ptr<u32> row_slot, Ptr<MissionObjTables> tables, s32 placement) {
  const Ptr<MissionPlacement> p = tables->placements + placement;
  r->placement = p;
  r->speed = 0.0f;
  const u8 type = p->type;
  const bool linked = type >= kFirstGroundType && type <= kLastGroundType;
  Ptr<UnitParamRow> row{};
  if (linked) {
    const Ptr<UnitTypeInstance> i = tables->instances[type - 1] + p->instance_row;
    r->instance = i;
    row = Ptr<UnitParamRow>(g_MissionNpcTables->param_rows[type - 1] + kUnitParamRowSize[type] * i->param_row);
    r->param_row = row;
    *row_slot = row.addr();
    r->class_record = g_MissionNpcTables->classes + row->class_index;
    if (ground_type_has_speed(type)) r->speed = row.as<u8>().load<f32>(kGroundRowSpeed);
  }
  r->owner_slot = row_slot.addr();
  // A placement of no ground type has no instance or row: no level and no level record.
  const u8 level = linked ? static_cast<u8>(Entity_ResolveLevel(g, ground_instance(r)->level_base)) : u8{kNoLevel};
  r->weapon1.level = level;
  r->weapon1.record = linked ? Entity_GetMissionRecord(g, row->level_kind1, row->level_row1, level) : 0;
  r->weapon2.record = 0;
  Entity_InitMissionRecord(g, r.at(&UnitRecord::weapon1));
  Unit_InitRecord(g, o, r, placement);
  if (type == kMountType) place_mount(g, o, r);
  if (type == kAntiObjectType) {
    if (row->level_kind1 == kGroundBeamKind) r->behaviour_flags |= GBF_BEAM;
    if (ground_instance(r)->anti_object == 1) r->behaviour_flags |= GBF_NO_AI;
  }
}

GAME_BODY(Ground_ResetSpeed, void, UnitP o, RecordP r, Ptr<u32> row_slot) {
  if (ground_type_has_speed(r->placement->type)) r->speed = Ptr<u8>(*row_slot).load<f32>(kGroundRowSpeed);
}
