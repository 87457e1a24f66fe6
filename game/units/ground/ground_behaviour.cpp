// The step program of a ground unit or mission target: every update while the record runs, the
// current step's behaviour entry sets the aim point, the speed and the pending turn and decides
// when the program goes on; once the program has ended the unit only runs its attack loop. A
// step is set up on its first update (phase 0) and runs in phase 2; phase 1, which only the
// aircraft's modes set, makes patrol, guard and engage steps set up again and the others wait.
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/unit_weapons.h"

namespace {

using GroundBehaviourEntryP = Ptr<BehaviourEntry>;

constexpr u8 kGroundBehaviourPhaseEnter = 0;
constexpr u8 kGroundBehaviourPhaseRestart = 1;
constexpr u8 kGroundBehaviourPhaseRun = 2;

// In patrol and guard entries, param picks how the step ends. With any value other than these two,
// the step has no end condition of its own and keeps running.
constexpr u8 kGroundBehaviourEndByCount = 1;
constexpr u8 kGroundBehaviourEndByHostiles = 2;

constexpr s8 kAttackAcquire = 0;
constexpr s8 kAttackEngage = 2;
constexpr s32 kAttackHold = 100;  // updates a target is kept: the entity slot plus this

f32 ground_behaviour_value(GroundBehaviourEntryP e, s32 i) { return static_cast<f32>(e->values[i]); }

// Offsets base by the entry's first three values: (100, 0, -50) on a base of (1000, 20, 300) gives
// (1100, 20, 250). Since out is overwritten before base is added, the two must not be the same
// vector.
void ground_behaviour_entry_point(Game g, Vec4P out, GroundBehaviourEntryP e, Vec4P base) {
  Vec4_Set(g, out, ground_behaviour_value(e, 0), ground_behaviour_value(e, 1), ground_behaviour_value(e, 2), 0.0f);
  Vec4_Add(g, out, out, base);
}

f32 ground_behaviour_distance_to(Game g, UnitP o, Vec4P p) {
  GuestFrame frame(g);
  const Vec4P d = frame.alloc<Vec4>();
  Vec4_Subtract(g, d, p, o.at(&CombatUnit::pos));
  return Vec4_Length(g, d);
}

// Passes on weapon1 alone, with the row's matching level kind and row. It reads param_row
// unchecked, and Ground_BindRecord sets that only for placement types 2 to 9.
void fire(Game g, UnitP o, RecordP r) {
  const Ptr<UnitParamRow> row = r->param_row;
  Unit_FireWeapons(g, o, r, r.at(&UnitRecord::weapon1), row->level_kind1, row->level_row1);
}

// The object of an entity slot named by an entry; 255 and beyond name none.
UnitP ground_behaviour_slot_object(u8 slot) { return slot < kEntitySlots ? g_EntitySlots[slot]->object : UnitP{}; }

// Patrol around a point (kind 0) and guard the current position (kind 4).
void ground_behaviour_patrol(Game g, UnitP o, RecordP r, Ptr<u32> row_slot, GroundBehaviourEntryP e, bool guard) {
  const Vec4P anchor = r.at(&UnitRecord::anchor_point);
  switch (r->step_phase) {
    // step_timer holds either a number of updates or a hostile count, depending on param. A
    // restart enters below this line, so it keeps what is left of the count instead of starting
    // again.
    case kGroundBehaviourPhaseEnter: r->step_timer = e->values[0]; [[fallthrough]];
    case kGroundBehaviourPhaseRestart:
      r->step_phase = kGroundBehaviourPhaseRun;
      // An engage step that ends because its target went out of play leaves its slot assigned, so
      // it is cleared here.
      r->assigned_target_slot = kNoSlot;
      if (guard) {
        *anchor = o->pos;
        // A guard entry has no point, so its radius is values[1]; a patrol entry uses values[1] to
        // values[3] for the point and values[4] for the radius. After a restart, a guard anchors
        // where the unit stands then, not at its first post.
        r->behaviour_radius = ground_behaviour_value(e, 1);
      } else {
        Vec4_Set(g, anchor, ground_behaviour_value(e, 1), ground_behaviour_value(e, 2), ground_behaviour_value(e, 3),
                 0.0f);
        Vec4_Add(g, anchor, anchor, g_FocusFarPoint.ptr());
        r->behaviour_radius = ground_behaviour_value(e, 4);
      }
      return;
    case kGroundBehaviourPhaseRun: break;
    default: return;
  }
  if (ground_behaviour_distance_to(g, o, anchor) < r->behaviour_radius)
    Ground_AttackStep(g, o, r, row_slot);
  else
    Entity_TurnToward(g, o, r, anchor);
  if (e->param == kGroundBehaviourEndByCount) {
    r->step_timer = r->step_timer - 1;
    // The test is below zero, so a count of 3 goes 2, 1, 0, -1 and the step ends on its fourth
    // running update. The set-up update comes on top of that.
    if (r->step_timer < 0) Entity_AdvanceStep(g, o, r);
  } else if (e->param == kGroundBehaviourEndByHostiles) {
    // Hostiles in the row's radius around the unit itself.
    if (Entity_CountInRadius(g, o, r->param_row->engagement_range) < r->step_timer) Entity_AdvanceStep(g, o, r);
  }
}

}  // namespace

GAME_BODY(Ground_RunBehaviour, void, UnitP o, RecordP r, Ptr<u32> row_slot) {
  const s32 entry = entity_step_entry(g, o, r);
  // Must come before the table access, where a negative entry would index ahead of the first
  // behaviour.
  if (entry < 0) return;
  const GroundBehaviourEntryP e = g_MissionObjTables->behaviours + entry;
  switch (e->kind) {
    case 0: Ground_BhvPatrolPoint(g, o, r, row_slot, e); break;
    case 1: Ground_BhvGoToPoint(g, o, r, row_slot, e); break;
    case 2: Ground_BhvEngageSlot(g, o, r, row_slot, e); break;
    case 3: Ground_BhvHold(g, o, r, row_slot, e); break;
    case 4: Ground_BhvGuardHere(g, o, r, row_slot, e); break;
    case 7: Ground_BhvGoToOffset(g, o, r, row_slot, e); break;
    case 8: Ground_BhvWarp(g, o, r, row_slot, e); break;
    case 9: Ground_BhvFaceSlot(g, o, r, row_slot, e); break;
    // Kinds without a case, such as 5 and 6, end the whole program instead of just being skipped.
    default: Entity_MarkProgramDone(g, o, r); break;
  }
}

// Choosing and engaging take separate updates: the first picks a target and an aim point, and
// turning and firing start on the next. With no target the unit tracks the player's position
// without firing, for the same hold time.
GAME_BODY(Ground_AttackStep, void, UnitP o, RecordP r, Ptr<u32> row_slot) {
  const Vec4P aim = r.at(&UnitRecord::aim_point);
  if (r->attack_substate == kAttackAcquire) {
    Entity_AcquireTarget(g, o, r);
    const UnitP t = r->target;
    if (t) {
      t->unit_flags |= UNITF_ATTACKED;
      *aim = t->pos;
    } else {
      Entity_AimAtPlayer(g, o, aim);
    }
    r->attack_substate = kAttackEngage;
    // The slot number staggers the units: slot 20 engages for 120 updates and slot 21 for 121, so
    // units that start together do not keep choosing targets on the same update.
    r->attack_timer = o->entity_slot + kAttackHold;
    return;
  }
  if (r->attack_substate != kAttackEngage) return;
  // The aim point stays where the target stood when it was chosen.
  const UnitP t = r->target;
  if (t) {
    t->unit_flags |= UNITF_ATTACKED;
    Entity_TurnToward(g, o, r, aim);
    fire(g, o, r);
  } else {
    Entity_AimAtPlayer(g, o, aim);
    Entity_TurnToward(g, o, r, aim);
  }
  r->attack_timer = r->attack_timer - 1;
  if (r->attack_timer < 1) Entity_ResetAttack(g, r);
}

GAME_BODY(Ground_BhvPatrolPoint, void, UnitP o, RecordP r, Ptr<u32> row_slot, GroundBehaviourEntryP e) {
  ground_behaviour_patrol(g, o, r, row_slot, e, false);
}

GAME_BODY(Ground_BhvGuardHere, void, UnitP o, RecordP r, Ptr<u32> row_slot, GroundBehaviourEntryP e) {
  ground_behaviour_patrol(g, o, r, row_slot, e, true);
}

// Reads point during set-up only and steers by the record's aim_point afterwards. The entry gives
// the arrival box in values[3] and a speed in values[4], where 0 means the row's own speed. A
// nonzero param lets the unit shoot on the way, but it still turns toward the destination, not the
// target.
GAME_BODY(Ground_MoveToPoint, void, UnitP o, RecordP r, Ptr<u32> row_slot, GroundBehaviourEntryP e, Vec4P point) {
  const Vec4P aim = r.at(&UnitRecord::aim_point);
  if (r->step_phase == kGroundBehaviourPhaseEnter) {
    r->step_phase = kGroundBehaviourPhaseRun;
    *aim = *point;
    if (e->values[4] != 0)
      r->speed = ground_behaviour_value(e, 4) * k_GroundSpeedScale;
    else
      Ground_ResetSpeed(g, o, r, row_slot);
    if (e->param != 0) Entity_AcquireTarget(g, o, r);
    return;
  }
  if (r->step_phase != kGroundBehaviourPhaseRun) return;
  Entity_TurnToward(g, o, r, aim);
  if (e->param != 0) {
    // Firing is tried on every running update, but a new target is looked for only on the unit's
    // mask-31 updates.
    if (Entity_TestMask(g, o, 31)) Entity_AcquireTarget(g, o, r);
    fire(g, o, r);
  }
  if (Ai_IsWithinBox(g, o.at(&CombatUnit::pos), aim, ground_behaviour_value(e, 3))) {
    // Takes back the speed from values[4], which would otherwise carry over into a following
    // patrol, guard or engage step, as those set none.
    Ground_ResetSpeed(g, o, r, row_slot);
    Entity_AdvanceStep(g, o, r);
  }
}

GAME_BODY(Ground_BhvGoToPoint, void, UnitP o, RecordP r, Ptr<u32> row_slot, GroundBehaviourEntryP e) {
  GuestFrame frame(g);
  const Vec4P point = frame.alloc<Vec4>();
  // After set-up, point stays unfilled, which works only because Ground_MoveToPoint does not read
  // it in later phases.
  if (r->step_phase == kGroundBehaviourPhaseEnter) ground_behaviour_entry_point(g, point, e, g_FocusFarPoint.ptr());
  Ground_MoveToPoint(g, o, r, row_slot, e, point);
}

GAME_BODY(Ground_BhvGoToOffset, void, UnitP o, RecordP r, Ptr<u32> row_slot, GroundBehaviourEntryP e) {
  const Vec4P aim = r.at(&UnitRecord::aim_point);
  // The offset is added to the unit's position once, at set-up, so the destination stays fixed
  // while the unit moves. The result goes straight into aim_point, which makes the copy in
  // Ground_MoveToPoint a copy onto itself.
  if (r->step_phase == kGroundBehaviourPhaseEnter) ground_behaviour_entry_point(g, aim, e, o.at(&CombatUnit::pos));
  Ground_MoveToPoint(g, o, r, row_slot, e, aim);
}

GAME_BODY(Ground_BhvEngageSlot, void, UnitP o, RecordP r, Ptr<u32> row_slot, GroundBehaviourEntryP e) {
  switch (r->step_phase) {
    case kGroundBehaviourPhaseEnter: r->step_timer = e->values[1]; [[fallthrough]];
    case kGroundBehaviourPhaseRestart:
      r->step_phase = kGroundBehaviourPhaseRun;
      r->assigned_target_slot = e->param;
      r->behaviour_radius = ground_behaviour_value(e, 0);
      return;
    case kGroundBehaviourPhaseRun: break;
    default: return;
  }
  const s32 slot = r->assigned_target_slot;
  // A player's slot is never given up; another is once it holds no active unit in play.
  if (!Entity_IsPlayerSlot(g, slot) && Entity_IsSlotOutOfPlay(g, slot) == 1) {
    Entity_AdvanceStep(g, o, r);
    return;
  }
  // This is the target's current position, so the approach follows a moving unit, while
  // Ground_AttackStep keeps the point it stored when it chose its target.
  const Vec4P p = g_EntitySlots[slot]->object.at(&CombatUnit::pos);
  if (ground_behaviour_distance_to(g, o, p) < r->behaviour_radius)
    Ground_AttackStep(g, o, r, row_slot);
  else
    Entity_TurnToward(g, o, r, p);
  r->step_timer = r->step_timer - 1;
  if (r->step_timer < 0) {
    r->assigned_target_slot = kNoSlot;
    Entity_AdvanceStep(g, o, r);
  }
}

GAME_BODY(Ground_BhvHold, void, UnitP o, RecordP r, Ptr<u32> row_slot, GroundBehaviourEntryP e) {
  if (r->step_phase == kGroundBehaviourPhaseEnter) {
    r->step_timer = e->values[0];
    r->step_phase = kGroundBehaviourPhaseRun;
    r->speed = 0.0f;
    // Drops any turn left from the previous step, so the unit does not go on rotating while it
    // holds.
    Vec4_Set(g, r.at(&UnitRecord::pending_turn), 0.0f, 0.0f, 0.0f, 0.0f);
    if (e->param != 0) Entity_AcquireTarget(g, o, r);
    r->behaviour_flags |= GBF_HOLDING;
    return;
  }
  if (r->step_phase != kGroundBehaviourPhaseRun) return;
  if (e->param != 0) Ground_AttackStep(g, o, r, row_slot);
  r->step_timer = r->step_timer - 1;
  if (r->step_timer < 0) {
    r->behaviour_flags &= ~GBF_HOLDING;
    Entity_AdvanceStep(g, o, r);
    // The hold set the speed to 0, and a following patrol, guard or engage step would keep that
    // and never move.
    Ground_ResetSpeed(g, o, r, row_slot);
  }
}

// Has no phases: the warp and the advance happen in the same update. The entry itself is read as a
// RoutePoint, so the two layouts must agree.
GAME_BODY(Ground_BhvWarp, void, UnitP o, RecordP r, Ptr<u32>, GroundBehaviourEntryP e) {
  Entity_WarpToPoint(g, o, r, e.as<RoutePoint>());
  Entity_AdvanceStep(g, o, r);
}

GAME_BODY(Ground_BhvFaceSlot, void, UnitP o, RecordP r, Ptr<u32>, GroundBehaviourEntryP e) {
  if (r->step_phase == kGroundBehaviourPhaseEnter) {
    r->step_timer = e->values[4];
    r->step_phase = kGroundBehaviourPhaseRun;
    return;
  }
  if (r->step_phase != kGroundBehaviourPhaseRun) return;
  const UnitP other = ground_behaviour_slot_object(e->param);
  if (!other) {
    Entity_AdvanceStep(g, o, r);
    return;
  }
  const Vec4P aim = r.at(&UnitRecord::aim_point);
  // Worked out again on each running update, so the aim point moves with the other unit at the
  // entry's offset. The step only turns the unit; it does not fire.
  ground_behaviour_entry_point(g, aim, e, other.at(&CombatUnit::pos));
  Entity_TurnToward(g, o, r, aim);
  r->step_timer = r->step_timer - 1;
  if (r->step_timer < 0) Entity_AdvanceStep(g, o, r);
}
