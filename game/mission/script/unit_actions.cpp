// The actions on the units of the entity slot table: spawning and placing, route steps,
// destroying, damaging and replacing, the script value and flag word of each unit, and the
// branches on a unit's position, flags, value or hit points.
//
// A slot number is also the unit's placement number. Spawning, placing and replacing look only
// at the slots' objects; the other actions need an active slot (and the ones that write the
// unit's record, a record: slot 0, the player, has none). Slot 255 is no slot.
#include <algorithm>

#include "game/engine/math/vec_value.h"
#include "game/mission/script/script.h"
#include "game/player/player.h"
#include "game/units/entity.h"
#include "game/units/focus_entity.h"
#include "game/units/unit_library.h"

namespace {

constexpr u8 kRecordWaiting = REC_DESTROYED;  // the record state in which spawns and moves are requests

Ptr<EntitySlot> slot_of(u8 n) { return g_EntitySlots[n]; }

bool has_object(u8 n) { return n < kEntitySlots && slot_of(n)->object; }

// The slot's record when the slot is active and has one.
RecordP active_record(Game g, u8 n) {
  if (!Entity_IsSlotActive(g, n)) return RecordP{};
  return slot_of(n)->record;
}

// The address of a route row: 0 for none (255, or a row outside the placement container).
u32 route_row_address(Game g, u8 row) {
  if (row == kNoRoute) return 0;
  return omd_record(g, g_MissionObjTables.addr, kObjSecRoutes, row, sizeof(StepProgram));
}

// A step of 32 or more reads 0xFFFF.

u16 route_step(u32 row_address, u8 step) {
  if (step >= kRouteSteps) return kStepNone;
  return load<u16>(row_address + 2u * step);
}

// The route row of an active unit, 0 without one.
u32 unit_route(Game g, RecordP r) {
  if (!r || !r->placement) return 0;
  return route_row_address(g, r->placement->route_row);
}

s16 clamp_value(s32 v) { return static_cast<s16>(std::clamp<s32>(v, -kScriptValueLimit, kScriptValueLimit)); }

void unit_actions_run(Game g, MissionAction a) { Mission_ExecAction(g, a.opcode, a.index); }

Ptr<MissionPlacement> placement_of(u8 n) { return g_MissionObjTables->placements + n; }

}  // namespace

GAME_BODY(Mission_ActionSpawn, void, u8 slot) {
  if (slot >= kEntitySlots) return;
  if (has_object(slot)) {
    const RecordP r = slot_of(slot)->record;
    if (r && r->state == kRecordWaiting) {
      r->flags |= RECF_SPAWN_REQUEST;
    } else {
      MScript_OpUnitAdvance(g, slot);
    }
    return;
  }
  Mission_SpawnPlacement(g, placement_of(slot), slot, 0);
}

GAME_BODY(Mission_ActionMove, void, u8 slot, s16 reference, Vec4P offset) {
  if (slot >= kEntitySlots) return;
  Vec4 base;
  if (reference < 0) {
    base = *g_FocusFarPoint;
  } else if (reference < kEntitySlots && has_object(static_cast<u8>(reference))) {
    base = slot_of(static_cast<u8>(reference))->object->pos;
  } else {
    base = as_unit(*g_PlayerTransform)->pos;
  }
  GuestFrame f(g);
  const Vec4P position = f.alloc<Vec4>();
  *position = vec::add(*offset, base);
  if (has_object(slot)) {
    const RecordP r = slot_of(slot)->record;
    if (r && r->state == kRecordWaiting) {
      r->flags |= RECF_MOVE_REQUEST;
      if (r->pose) *r->pose.at<Vec4>(176) = *position;
    } else {
      slot_of(slot)->object->pos = *position;
    }
    return;
  }
  Mission_SpawnPlacement(g, placement_of(slot), slot, position.addr());
}

GAME_BODY(MScript_OpReplaceUnit, void, u8 slot_a, u8 slot_b) {
  if (!has_object(slot_a) || !has_object(slot_b)) return;
  const UnitP a = slot_of(slot_a)->object;
  const UnitP b = slot_of(slot_b)->object;
  a->pos = b->pos;
  a->velocity = b->velocity;
  a->rotation = b->rotation;
  if (const RecordP rb = slot_of(slot_b)->record) rb->respawn_budget = 0;
  Entity_DeactivateSlot(g, slot_b);
}

// A step without a command (0xFFFF) sets the step byte back to 0; the step routine is not run
// again.
GAME_BODY(MScript_OpUnitSetRoute, void, u8 slot, u8 step) {
  const RecordP r = active_record(g, slot);
  const u32 row = unit_route(g, r);
  if (row == 0) return;
  Entity_SetStep(g, slot_of(slot)->object, r, step);
  if (route_step(row, step) == kStepNone) r->step = 0;
}

GAME_BODY(MScript_OpUnitAdvance, void, u8 slot) {
  const RecordP r = active_record(g, slot);
  const u32 row = unit_route(g, r);
  if (row == 0) return;
  Entity_AdvanceStep(g, slot_of(slot)->object, r);
  if (route_step(row, r->step) == kStepNone) r->step = 0;
}

GAME_BODY(MScript_OpDestroyUnit, void, u8 slot) {
  const RecordP r = active_record(g, slot);
  if (!r) return;
  slot_of(slot)->object->hit_points = 0;
  r->flags |= RECF_PLAYER_DAMAGE;
  const u8 type = r->placement ? r->placement->type : 0;
  switch (type) {
    case 7: g_Config->kills_air += 1; break;
    case 5: g_Config->kills_type5 += 1; break;
    default: g_Config->kills_ground += 1; break;
  }
}

GAME_BODY(MScript_OpAddUnitHealth, void, u8 slot, s16 amount) {
  if (!Entity_IsSlotActive(g, slot)) return;
  const UnitP o = slot_of(slot)->object;
  o->hit_points = static_cast<s16>(o->hit_points + amount);
  if (o->hit_points <= 0) Entity_CheckDestroyed(g, o, slot_of(slot)->record);
}

// World coordinates (the origin is not subtracted); a NaN counts as below. Another axis does
// nothing.
GAME_BODY(MScript_OpIfUnitPosition, void, u8 slot, s8 axis, f32 threshold, u8 above_op, u8 above_index, u8 below_op,
          u8 below_index) {
  if (!Entity_IsSlotActive(g, slot) || axis < 0 || axis > 2) return;
  const Vec4 p = slot_of(slot)->object->pos;
  const f32 v = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
  if (threshold <= v) {
    unit_actions_run(g, {above_op, above_index});
  } else {
    unit_actions_run(g, {below_op, below_index});
  }
}

GAME_BODY(MScript_OpSetUnitFlags, void, Ptr<ScriptFlagsParam> p) {
  if (const RecordP r = active_record(g, p->slot)) r->event_flags |= p->mask;
}

GAME_BODY(MScript_OpClearUnitFlags, void, Ptr<ScriptFlagsParam> p) {
  if (const RecordP r = active_record(g, p->slot)) r->event_flags &= ~p->mask;
}

GAME_BODY(MScript_OpIfUnitFlags, void, Ptr<ScriptIfFlagsParam> p) {
  const RecordP r = active_record(g, p->slot);
  if (!r) return;
  unit_actions_run(g, (r->event_flags & p->mask) ? MissionAction(p->any) : MissionAction(p->none));
}

GAME_BODY(MScript_OpSetUnitValue, void, Ptr<ScriptAmountParam> p) {
  if (const RecordP r = active_record(g, p->target)) r->marked_time = clamp_value(p->amount);
}

GAME_BODY(MScript_OpAddUnitValue, void, Ptr<ScriptAmountParam> p) {
  if (const RecordP r = active_record(g, p->target)) r->marked_time = clamp_value(s32{r->marked_time} + p->amount);
}

GAME_BODY(MScript_OpMarkUnit, void, Ptr<ScriptByteParam> p) {
  if (const RecordP r = active_record(g, p->value)) r->flags |= RECF_SCRIPT_MARK;
}

GAME_BODY(MScript_OpUnmarkUnit, void, Ptr<ScriptByteParam> p) {
  if (const RecordP r = active_record(g, p->value)) r->flags &= ~RECF_SCRIPT_MARK;
}

GAME_BODY(MScript_OpCompareUnitValue, void, Ptr<ScriptCompareParam> p) {
  const RecordP r = active_record(g, p->target);
  if (!r) return;
  const s16 v = r->marked_time;
  const s16 ref = p->reference;
  unit_actions_run(g, v > ref    ? MissionAction(p->greater)
                      : v == ref ? MissionAction(p->equal)
                                 : MissionAction(p->less));
}

GAME_BODY(MScript_OpIfUnitHealth, void, Ptr<ScriptIfHealthParam> p) {
  if (!Entity_IsSlotActive(g, p->slot)) return;
  const s16 hp = slot_of(p->slot)->object->hit_points;
  unit_actions_run(g, hp >= p->threshold ? MissionAction(p->at_or_above) : MissionAction(p->below));
}
