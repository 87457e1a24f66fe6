// The route of an NPC aircraft: every update while the record runs and the AI mode is the
// route's, the current step's behaviour entry picks a manoeuvre. The manoeuvres only set the
// aim point, the speed mode and speed, the pending turn and fire the weapon slots; the turn and
// speed steps fly the aircraft. Each step has a set-up (phase 0 on a step change, 1 when an AI
// mode hands the route back) and a running phase 2, and decides itself when the route goes on.
#include "game/units/ai_math.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/units/unit_weapons.h"

namespace {

using NpcRouteEntryP = Ptr<BehaviourEntry>;

// Step phases (record +165).
constexpr u8 kNpcRoutePhaseEnter = 0;
constexpr u8 kNpcRoutePhaseRestart = 1;
constexpr u8 kNpcRoutePhaseRun = 2;

// Patrol and guard end modes (entry +1).
constexpr u8 kNpcRouteEndByCount = 1;
constexpr u8 kNpcRouteEndByHostiles = 2;

f32 npc_route_value(NpcRouteEntryP e, s32 i) { return static_cast<f32>(e->values[i]); }

// The entry's point (+4, +8, +12) relative to `base`, into out.
void npc_route_entry_point(Game g, Vec4P out, NpcRouteEntryP e, s32 first, Vec4P base) {
  Vec4_Set(g, out, npc_route_value(e, first), npc_route_value(e, first + 1), npc_route_value(e, first + 2), 0.0f);
  Vec4_Add(g, out, out, base);
}

void fire_both(Game g, UnitP o, RecordP r) {
  const Ptr<UnitParamRow> row = r->param_row;
  Unit_FireWeapons(g, o, r, r.at(&UnitRecord::weapon1), row->level_kind1, row->level_row1);
  Unit_FireWeapons(g, o, r, r.at(&UnitRecord::weapon2), row->level_kind2, row->level_row2);
}

f32 npc_route_distance_to(Game g, UnitP o, Vec4P p) {
  GuestFrame frame(g);
  const Vec4P d = frame.alloc<Vec4>();
  Vec4_Subtract(g, d, p, o.at(&CombatUnit::pos));
  return Vec4_Length(g, d);
}

Ptr<u32> steer_params(FlightP f) { return f.as<u32>(); }

// Patrol around a point (kind 0) and guard the current position (kind 4): attack inside the
// radius, fly back to the anchor outside it.
void npc_route_patrol(Game g, UnitP o, RecordP r, FlightP f, NpcRouteEntryP e, bool guard) {
  const Vec4P anchor = r.at(&UnitRecord::anchor_point);
  switch (r->step_phase) {
    case kNpcRoutePhaseEnter: r->step_timer = e->values[0]; [[fallthrough]];
    case kNpcRoutePhaseRestart:
      r->step_phase = kNpcRoutePhaseRun;
      r->assigned_target_slot = kNoSlot;
      if (guard) {
        *anchor = o->pos;
        r->behaviour_radius = npc_route_value(e, 1);
      } else {
        npc_route_entry_point(g, anchor, e, 1, g_FocusFarPoint.ptr());
        r->behaviour_radius = npc_route_value(e, 4);
      }
      return;
    case kNpcRoutePhaseRun: break;
    default: return;
  }
  if (npc_route_distance_to(g, o, anchor) < r->behaviour_radius) {
    f->speed_mode = NPC_SPEED_CRUISE;
    Npc_AttackStep(g, o, r, f);
  } else {
    f->speed_mode = NPC_SPEED_MAX;
    Entity_SteerToPoint(g, o, r, steer_params(f), anchor);
  }
  if (e->param == kNpcRouteEndByCount) {
    r->step_timer = r->step_timer - 1;
    if (r->step_timer < 0) {
      f->speed_mode = NPC_SPEED_CRUISE;
      Entity_AdvanceStep(g, o, r);
    }
  } else if (e->param == kNpcRouteEndByHostiles) {
    // The count takes the hostiles around the aircraft itself, not around the anchor.
    if (Entity_CountInRadius(g, o, r->param_row->engagement_range) < r->step_timer) {
      f->speed_mode = NPC_SPEED_CRUISE;
      Entity_AdvanceStep(g, o, r);
    }
  }
}

}  // namespace

GAME_BODY(Npc_RunManeuver, void, UnitP o, RecordP r, FlightP f) {
  const s32 entry = entity_step_entry(g, o, r);
  if (entry < 0) return;
  const NpcRouteEntryP e = g_MissionObjTables->behaviours + entry;
  const u8 kind = e->kind;
  r->aim_mode = kind;
  switch (kind) {
    case 0: Npc_ManPatrolPoint(g, o, r, f, e); break;
    case 1: Npc_ManGoToPoint(g, o, r, f, e); break;
    case 2: Npc_ManEngageSlot(g, o, r, f, e); break;
    case 3: Npc_ManHold(g, o, r, f, e); break;
    case 4: Npc_ManGuardHere(g, o, r, f, e); break;
    case 5: Npc_ManStraightRun(g, o, r, f, e); break;
    case 6: Npc_ManTurnToPoint(g, o, r, f, e); break;
    case 7: Npc_ManGoToOffset(g, o, r, f, e); break;
    case 8: Npc_ManWarp(g, o, r, f, e); break;
    case 9: Npc_ManFormation(g, o, r, f, e); break;
    default: Npc_ManEndRoute(g, o, r, f, e); break;
  }
}

GAME_BODY(Npc_ManEndRoute, void, UnitP o, RecordP r, FlightP, NpcRouteEntryP) { Entity_MarkProgramDone(g, o, r); }

GAME_BODY(Npc_ManPatrolPoint, void, UnitP o, RecordP r, FlightP f, NpcRouteEntryP e) {
  npc_route_patrol(g, o, r, f, e, false);
}

GAME_BODY(Npc_ManGuardHere, void, UnitP o, RecordP r, FlightP f, NpcRouteEntryP e) {
  npc_route_patrol(g, o, r, f, e, true);
}

GAME_BODY(Npc_MoveToPoint, void, UnitP o, RecordP r, FlightP f, NpcRouteEntryP e, Vec4P point) {
  const Vec4P aim = r.at(&UnitRecord::aim_point);
  switch (r->step_phase) {
    case kNpcRoutePhaseEnter:
    case kNpcRoutePhaseRestart:
      r->step_phase = kNpcRoutePhaseRun;
      *aim = *point;
      if (e->values[4] != 0) {
        f->speed_mode = NPC_SPEED_HOLD;
        r->speed = npc_route_value(e, 4) * k_NpcGoSpeedScale / k_NpcGoSpeedDivisorA / k_NpcGoSpeedDivisorB;
      } else {
        f->speed_mode = NPC_SPEED_CRUISE;
      }
      return;
    case kNpcRoutePhaseRun:
      Entity_SteerToPoint(g, o, r, steer_params(f), aim);
      if (e->param != 0) fire_both(g, o, r);
      if (Ai_IsWithinBox(g, o.at(&CombatUnit::pos), aim, npc_route_value(e, 3))) Entity_AdvanceStep(g, o, r);
      return;
    default: return;
  }
}

GAME_BODY(Npc_ManGoToPoint, void, UnitP o, RecordP r, FlightP f, NpcRouteEntryP e) {
  GuestFrame frame(g);
  const Vec4P point = frame.alloc<Vec4>();
  if (r->step_phase == kNpcRoutePhaseEnter || r->step_phase == kNpcRoutePhaseRestart)
    npc_route_entry_point(g, point, e, 0, g_FocusFarPoint.ptr());
  Npc_MoveToPoint(g, o, r, f, e, point);
}

GAME_BODY(Npc_ManGoToOffset, void, UnitP o, RecordP r, FlightP f, NpcRouteEntryP e) {
  // The offset is taken from where the aircraft stands when the step starts; a restart keeps
  // the aim point the record holds.
  const Vec4P aim = r.at(&UnitRecord::aim_point);
  if (r->step_phase == kNpcRoutePhaseEnter) npc_route_entry_point(g, aim, e, 0, o.at(&CombatUnit::pos));
  Npc_MoveToPoint(g, o, r, f, e, aim);
}

GAME_BODY(Npc_ManEngageSlot, void, UnitP o, RecordP r, FlightP f, NpcRouteEntryP e) {
  switch (r->step_phase) {
    case kNpcRoutePhaseEnter: r->step_timer = e->values[1]; [[fallthrough]];
    case kNpcRoutePhaseRestart:
      r->step_phase = kNpcRoutePhaseRun;
      r->assigned_target_slot = e->param;
      r->behaviour_radius = npc_route_value(e, 0);
      return;
    case kNpcRoutePhaseRun: break;
    default: return;
  }
  const s32 slot = r->assigned_target_slot;
  // The player's slot is never given up; another unit's is once it is gone or out of play
  // (slot 255 is out of play).
  if (!Entity_IsPlayerSlot(g, slot) && Entity_IsSlotOutOfPlay(g, slot) != 0) {
    Entity_AdvanceStep(g, o, r);
    return;
  }
  const Vec4P p = g_EntitySlots[slot]->object.at(&CombatUnit::pos);
  if (npc_route_distance_to(g, o, p) < r->behaviour_radius) {
    f->speed_mode = NPC_SPEED_CRUISE;
    Npc_AttackStep(g, o, r, f);
  } else {
    f->speed_mode = NPC_SPEED_MAX;
    Entity_SteerToPoint(g, o, r, steer_params(f), p);
  }
  r->step_timer = r->step_timer - 1;
  if (r->step_timer < 0) {
    r->assigned_target_slot = kNoSlot;
    f->speed_mode = NPC_SPEED_CRUISE;
    Entity_AdvanceStep(g, o, r);
  }
}

GAME_BODY(Npc_ManHold, void, UnitP o, RecordP r, FlightP f, NpcRouteEntryP e) {
  switch (r->step_phase) {
    case kNpcRoutePhaseEnter: r->step_timer = e->values[0]; [[fallthrough]];
    case kNpcRoutePhaseRestart:
      r->step_phase = kNpcRoutePhaseRun;
      f->speed_mode = NPC_SPEED_STOP;
      Vec4_Set(g, o.at(&CombatUnit::velocity), 0.0f, 0.0f, 0.0f, 0.0f);
      return;
    case kNpcRoutePhaseRun:
      r->step_timer = r->step_timer - 1;
      if (r->step_timer < 0) {
        Entity_AdvanceStep(g, o, r);
        f->speed_mode = NPC_SPEED_CRUISE;
      }
      return;
    default: return;
  }
}

GAME_BODY(Npc_ManStraightRun, void, UnitP o, RecordP r, FlightP f, NpcRouteEntryP e) {
  switch (r->step_phase) {
    case kNpcRoutePhaseEnter: r->step_timer = e->values[0]; [[fallthrough]];
    case kNpcRoutePhaseRestart:
      r->step_phase = kNpcRoutePhaseRun;
      if (e->values[4] != 0) {
        f->speed_mode = NPC_SPEED_HOLD;
        r->speed = npc_route_value(e, 4) * k_NpcRunSpeedScale;
      } else {
        f->speed_mode = NPC_SPEED_CRUISE;
      }
      return;
    case kNpcRoutePhaseRun: break;
    default: return;
  }
  if (o->unit_flags & UNITF_SIDE1) {
    r->target = as_unit(*g_PlayerTransform);
    r->target_slot = kPlayerSlot;
  }
  // Wings level, course held.
  Vec4_Set(g, r.at(&UnitRecord::pending_turn), 0.0f, 0.0f, -o->rotation.z, 0.0f);
  fire_both(g, o, r);
  r->step_timer = r->step_timer - 1;
  if (r->step_timer < 0) Entity_AdvanceStep(g, o, r);
}

GAME_BODY(Npc_ManTurnToPoint, void, UnitP o, RecordP r, FlightP f, NpcRouteEntryP e) {
  // A phase byte read as negative (128 and above) runs neither set-up nor step.
  const Vec4P aim = r.at(&UnitRecord::aim_point);
  switch (r->step_phase) {
    case kNpcRoutePhaseEnter:
    case kNpcRoutePhaseRestart:
      npc_route_entry_point(g, aim, e, 0, g_FocusFarPoint.ptr());
      r->step_phase = kNpcRoutePhaseRun;
      f->speed_mode = NPC_SPEED_HOLD;
      r->speed = npc_route_value(e, 4) * k_NpcTurnSpeedScale / k_NpcTurnSpeedDivisorA / k_NpcTurnDivisorB;
      f->yaw_step_limit = static_cast<f32>(e->param) * k_NpcTurnYawScale / k_NpcTurnYawDivisorA / k_NpcTurnDivisorB;
      return;
    case kNpcRoutePhaseRun:
      Entity_TurnToward(g, o, r, aim);
      if (Ai_IsWithinBox(g, o.at(&CombatUnit::pos), aim, npc_route_value(e, 3))) {
        Entity_AdvanceStep(g, o, r);
        f->yaw_step_limit = 0.0f;
      }
      return;
    default: return;
  }
}

GAME_BODY(Npc_ManWarp, void, UnitP o, RecordP r, FlightP, NpcRouteEntryP e) {
  Entity_WarpToPoint(g, o, r, e.as<RoutePoint>());
  Entity_AdvanceStep(g, o, r);
}

GAME_BODY(Npc_ManFormation, void, UnitP o, RecordP r, FlightP f, NpcRouteEntryP e) {
  switch (r->step_phase) {
    case kNpcRoutePhaseEnter: r->step_timer = e->values[4]; [[fallthrough]];
    case kNpcRoutePhaseRestart:
      r->step_phase = kNpcRoutePhaseRun;
      f->speed_mode = NPC_SPEED_CRUISE;
      return;
    case kNpcRoutePhaseRun: break;
    default: return;
  }
  // Slot 255 names no unit: the table has no entry for it.
  const u8 slot = e->param;
  const UnitP leader = slot < kEntitySlots ? g_EntitySlots[slot]->object : UnitP{};
  if (!leader) {
    Entity_AdvanceStep(g, o, r);
    return;
  }
  if ((o->unit_flags & UNITF_SIDE1) && Entity_TestMask(g, o, 31)) Entity_AcquireTarget(g, o, r);
  const Vec4P aim = r.at(&UnitRecord::aim_point);
  npc_route_entry_point(g, aim, e, 0, leader.at(&CombatUnit::pos));
  Entity_SteerToPoint(g, o, r, steer_params(f), aim);
  fire_both(g, o, r);
  r->step_timer = r->step_timer - 1;
  if (r->step_timer < 0) Entity_AdvanceStep(g, o, r);
}
