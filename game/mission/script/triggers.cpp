// The twelve trigger tables (script sections 46..57): each record holds a condition, a
// condition class restricting it to phases, and the action to run when the condition holds. A
// record fires once and stays fired until an action re-arms it; the destruction table (47) runs
// its bindings every time their unit is destroyed.
//
// A runner reads its table's count once and visits every record in order. Tables 46 and 48..51
// set the fired flag before the action (so a counter change inside the action cannot fire the
// same record again); tables 52..57 after it (so the action cannot re-arm its own record).
#include "game/engine/math/vec_value.h"
#include "game/mission/script/script.h"
#include "game/player/player.h"
#include "game/units/ai_math.h"
#include "game/units/entity.h"
#include "game/units/focus_entity.h"

namespace {

// With Before, an action that re-arms its own record has the last word: fired goes to 1, then back
// to 0, and the record can fire again on a later pass. With After, the 1 is written last and the
// record stays spent.
enum class FiredFlag { Before, After };

template <typename Record>
s32 table_count(Game g, MissionScriptP script, s32 section) {
  return omd_count(g, script.addr(), section, sizeof(Record));
}

// The record's size is the stride through the section, so Record must have the layout of the table
// it is used for.
template <typename Record>
Ptr<Record> table_record(Game g, MissionScriptP script, s32 section, s32 i) {
  return Ptr<Record>(omd_record(g, script.addr(), section, i, sizeof(Record)));
}

// Runs one table: condition answers the action to run, or an empty action for none.
template <typename Record, typename Condition>
void run_table(Game g, MissionWorkP work, MissionScriptP script, s32 section, FiredFlag when, Condition condition) {
  const s32 count = table_count<Record>(g, script, section);
  for (s32 i = 0; i < count; ++i) {
    const Ptr<Record> r = table_record<Record>(g, script, section, i);
    // Each record type given to run_table must begin with the MissionTrigger fields, since the
    // class and the fired flag are read and written through this view.
    const Ptr<MissionTrigger> head = r.template as<MissionTrigger>();
    // The class is tested anew for each record, so if an action changes the mission's state, the
    // records after it in the same pass follow the new state.
    if (!Mission_TriggerClassActive(g, work, head->cond_class)) continue;
    if (head->fired) continue;
    const MissionAction action = condition(r);
    // An empty action leaves the record armed, even when it stands for one side of a two-way test.
    // A health record with threshold 500 and an empty at_or_above is skipped at 800 hit points,
    // then runs its below action at 499.
    if (action.opcode == kActionEmpty) continue;
    if (when == FiredFlag::Before) head->fired = 1;
    Mission_ExecAction(g, action.opcode, action.index);
    if (when == FiredFlag::After) head->fired = 1;
  }
}

constexpr MissionAction kTriggersNone{kActionEmpty, 0};

// The unit of a slot for the distance tests: the player for slot 0, else a live unit.
UnitP live_unit(Game g, s32 slot) {
  // The player skips the range and out-of-play tests. The result can be null, so callers test it
  // before use.
  if (slot == 0) return as_unit(*g_PlayerTransform);
  if (slot < 0 || slot >= kEntitySlots) return UnitP{};
  const Ptr<EntitySlot> s = g_EntitySlots[slot];
  if (!s->object || Entity_IsOutOfPlay(g, s->object, s->record)) return UnitP{};
  return s->object;
}

// The script flag word of an active slot's unit, or nothing.
bool active_flags(Game g, s32 slot, u32* flags) {
  // The flags are written only when the answer is true; callers start them at 0 and test the
  // answer first.
  if (!Entity_IsSlotActive(g, slot)) return false;
  const RecordP r = g_EntitySlots[slot]->record;
  if (!r) return false;
  *flags = r->event_flags;
  return true;
}

// The clock that time records are compared with. It changes with the state, so a class 0 record
// for time 100 matches frame_counter 100 before phase 2 or, if still armed, phase2_counter 100
// during it.
s32 state_clock(MissionWorkP w) {
  switch (w->state) {
    case MISSION_PHASE2: return w->phase2_counter;
    case MISSION_RESULT: return w->sequence_counter;
    default: return static_cast<s32>(w->frame_counter);
  }
}

// Re-arms the ordinal-th record of a class in a section.
void rearm(Game g, MissionScriptP script, s32 section, u32 size, s32 cond_class, s32 ordinal) {
  const s32 count = omd_count(g, script.addr(), section, size);
  // The ordinal starts at 0 and counts records of the wanted class, not places in the table. With
  // classes 0, 1, 0, 1, class 1 and ordinal 1 pick the record at index 3. A negative ordinal, or
  // one past the last match, changes nothing.
  s32 seen = 0;
  for (s32 i = 0; i < count; ++i) {
    const Ptr<MissionTrigger> head(omd_record(g, script.addr(), section, i, size));
    if (head->cond_class != cond_class) continue;
    if (seen++ == ordinal) {
      head->fired = 0;
      return;
    }
  }
}

// Turns a table number 0..11 into its section: table 6, the first to set its flag after the
// action, is section 52.
s32 trigger_section(s32 table) { return kSecTriggers + table; }

}  // namespace

// Decides by phase whether a record may be tested. The result state is settled first: there,
// classes other than kClassResult are off, and that one waits until sequence_counter reaches
// kClassResultFrom.
GAME_BODY(Mission_TriggerClassActive, s32, MissionWorkP work, s32 cond_class) {
  const u8 state = work->state;
  if (state == MISSION_RESULT) return cond_class == kClassResult && work->sequence_counter >= kClassResultFrom ? 1 : 0;
  switch (cond_class) {
    case 0:
    case 3: return 1;
    // Class 1 covers every state other than phase 2 and the result, not MISSION_PHASE1 alone.
    case 1: return state != MISSION_PHASE2 ? 1 : 0;
    case 2: return state == MISSION_PHASE2 ? 1 : 0;
    default: return 0;
  }
}

GAME_BODY(Mission_RunTimeTriggers, void, MissionWorkP work, MissionScriptP script) {
  run_table<TimeTrigger>(g, work, script, trigger_section(0), FiredFlag::Before, [work](Ptr<TimeTrigger> r) {
    // The match is exact, so a record whose tick passes while its class is inactive does not catch
    // up later.
    return state_clock(work) == r->time ? MissionAction(r->action) : kTriggersNone;
  });
}

// The test is for equality: a counter going from 4 to 6 passes a record for 5 unless this runs in
// between. Mission_TickCounterTimers therefore calls it after each single step of a timer.
GAME_BODY(Mission_RunTriggers, void, MissionWorkP work, MissionScriptP script) {
  run_table<CounterTrigger>(g, work, script, trigger_section(2), FiredFlag::Before, [work](Ptr<CounterTrigger> r) {
    return mission_counter(work, r->counter) == r->value ? MissionAction(r->action) : kTriggersNone;
  });
}

GAME_BODY(Mission_RunAreaTriggers, void, MissionWorkP work, MissionScriptP script) {
  run_table<AreaTrigger>(g, work, script, trigger_section(3), FiredFlag::Before, [g](Ptr<AreaTrigger> r) {
    return Mission_IsUnitNearPoint(g, r->slot, r->x, r->z, r->radius) ? MissionAction(r->action) : kTriggersNone;
  });
}

GAME_BODY(Mission_RunProximityTriggers, void, MissionWorkP work, MissionScriptP script) {
  run_table<ProximityTrigger>(g, work, script, trigger_section(4), FiredFlag::Before, [g](Ptr<ProximityTrigger> r) {
    return Mission_AreUnitsNear(g, r->slot_a, r->slot_b, r->radius) ? MissionAction(r->action) : kTriggersNone;
  });
}

GAME_BODY(Mission_RunPositionTriggers, void, MissionWorkP work, MissionScriptP script) {
  run_table<PositionTrigger>(g, work, script, trigger_section(5), FiredFlag::Before, [g](Ptr<PositionTrigger> r) {
    // One fired flag serves both sides: whichever non-empty action runs first spends the record
    // for the other side too. An answer of -1 reaches the default and leaves the record armed.
    switch (Mission_CompareUnitAxis(g, r->slot, r->axis, r->threshold)) {
      case 0: return MissionAction(r->at_or_above);
      case 1: return MissionAction(r->below);
      default: return kTriggersNone;
    }
  });
}

GAME_BODY(Mission_RunFlagTriggers, void, MissionWorkP work, MissionScriptP script) {
  run_table<FlagTrigger>(g, work, script, trigger_section(6), FiredFlag::After, [g](Ptr<FlagTrigger> r) {
    u32 flags = 0;
    // One shared bit is enough: mask 0x6 matches flags 0x2. A mask of 0 matches nothing.
    return active_flags(g, r->slot, &flags) && (flags & r->mask) ? MissionAction(r->action) : kTriggersNone;
  });
}

GAME_BODY(Mission_RunPairAllTriggers, void, MissionWorkP work, MissionScriptP script) {
  run_table<PairFlagTrigger>(g, work, script, trigger_section(7), FiredFlag::After, [g](Ptr<PairFlagTrigger> r) {
    u32 a = 0, b = 0;
    // Both slots must be active even though one matching mask is not enough to decide; an inactive
    // unit keeps the record waiting.
    if (!active_flags(g, r->slot_a, &a) || !active_flags(g, r->slot_b, &b)) return kTriggersNone;
    return (a & r->mask_a) && (b & r->mask_b) ? MissionAction(r->action) : kTriggersNone;
  });
}

GAME_BODY(Mission_RunPairAnyTriggers, void, MissionWorkP work, MissionScriptP script) {
  run_table<PairFlagTrigger>(g, work, script, trigger_section(8), FiredFlag::After, [g](Ptr<PairFlagTrigger> r) {
    u32 a = 0, b = 0;
    // Either mask may match, yet both slots must still be active: a match on slot_a does not fire
    // while slot_b is inactive.
    if (!active_flags(g, r->slot_a, &a) || !active_flags(g, r->slot_b, &b)) return kTriggersNone;
    return (a & r->mask_a) || (b & r->mask_b) ? MissionAction(r->action) : kTriggersNone;
  });
}

GAME_BODY(Mission_RunValueTriggers, void, MissionWorkP work, MissionScriptP script) {
  run_table<ValueTrigger>(g, work, script, trigger_section(9), FiredFlag::After, [g](Ptr<ValueTrigger> r) {
    // The activity test comes before the slot number is used as an index into the slot table.
    if (!Entity_IsSlotActive(g, r->slot)) return kTriggersNone;
    const RecordP unit = g_EntitySlots[r->slot]->record;
    return unit && unit->marked_time == r->value ? MissionAction(r->action) : kTriggersNone;
  });
}

GAME_BODY(Mission_RunHealthTriggers, void, MissionWorkP work, MissionScriptP script) {
  run_table<HealthTrigger>(g, work, script, trigger_section(10), FiredFlag::After, [g](Ptr<HealthTrigger> r) {
    if (!Entity_IsSlotActive(g, r->slot)) return kTriggersNone;
    const s16 hp = g_EntitySlots[r->slot]->object->hit_points;
    // An active unit gives one side or the other, and equality counts as above. With both actions
    // filled in, the record fires on the first pass that tests it, so a record meant to wait
    // leaves one side empty.
    return hp < r->threshold ? MissionAction(r->below) : MissionAction(r->at_or_above);
  });
}

GAME_BODY(Mission_RunConfigTriggers, void, MissionWorkP work, MissionScriptP script) {
  // This test depends on no slot, so it has an answer on every pass: a total equal to the
  // threshold takes at_or_above.
  run_table<ConfigTrigger>(g, work, script, trigger_section(11), FiredFlag::After, [](Ptr<ConfigTrigger> r) {
    const s32 value = static_cast<s32>(g_Config->kill_value_total);
    return value < r->threshold ? MissionAction(r->below) : MissionAction(r->at_or_above);
  });
}

// The destruction bindings test neither class nor fired flag.
GAME_BODY(Mission_RunEventTriggers, void, MissionWorkP work, MissionScriptP script, s32 slot) {
  const s32 section = trigger_section(1);
  const s32 count = table_count<EventTrigger>(g, script, section);
  for (s32 i = 0; i < count; ++i) {
    const Ptr<EventTrigger> r = table_record<EventTrigger>(g, script, section, i);
    // Several records may name the same slot; their actions all run, in table order.
    if (r->slot != slot) continue;
    const MissionAction a = r->action;
    Mission_ExecAction(g, a.opcode, a.index);
  }
  (void)work;
}

// For callers that have just a slot number: the work and script come from the globals, and the
// bound actions run before this returns.
GAME_BODY(Mission_RaiseEvent, void, s32 slot) {
  Mission_RunEventTriggers(g, g_MissionWork.ptr(), g_MissionScript.ptr(), slot);
}

// ---- re-arming ------------------------------------------------------------------------------

GAME_BODY(Mission_RearmTriggerIn, void, s32 table, s32 cond_class, s32 ordinal) {
  const MissionWorkP w = g_MissionWork.ptr();
  const MissionScriptP s = g_MissionScript.ptr();
  // The table is the number 0..11, not the section number: 46 would fall to the default and do
  // nothing.
  switch (table) {
    case 0: Mission_RearmTrigger(g, w, s, cond_class, ordinal); break;
    case 1: Mission_RearmEventTrigger(g, w, s, cond_class, ordinal); break;
    case 2: Mission_RearmCounterTrigger(g, w, s, cond_class, ordinal); break;
    case 3: Mission_RearmAreaTrigger(g, w, s, cond_class, ordinal); break;
    case 4: Mission_RearmProximityTrigger(g, w, s, cond_class, ordinal); break;
    case 5: Mission_RearmPositionTrigger(g, w, s, cond_class, ordinal); break;
    case 6: Mission_RearmFlagTrigger(g, w, s, cond_class, ordinal); break;
    case 7: Mission_RearmPairAllTrigger(g, w, s, cond_class, ordinal); break;
    case 8: Mission_RearmPairAnyTrigger(g, w, s, cond_class, ordinal); break;
    case 9: Mission_RearmValueTrigger(g, w, s, cond_class, ordinal); break;
    case 10: Mission_RearmHealthTrigger(g, w, s, cond_class, ordinal); break;
    case 11: Mission_RearmConfigTrigger(g, w, s, cond_class, ordinal); break;
    default: break;
  }
}

// The size from kTriggerRecordSize must equal the sizeof that the table's runner uses. With
// another stride, the search would read classes from the wrong places and clear a byte that is not
// the record's flag.
#define KESTRIN_REARM_BODY(Name, table)                                                       \
  GAME_BODY(Name, void, MissionWorkP, MissionScriptP script, s32 cond_class, s32 ordinal) {   \
    rearm(g, script, trigger_section(table), kTriggerRecordSize[table], cond_class, ordinal); \
  }
// The table number given to each name must agree with the case that calls it in
// Mission_RearmTriggerIn.
KESTRIN_REARM_BODY(Mission_RearmTrigger, 0)
KESTRIN_REARM_BODY(Mission_RearmEventTrigger, 1)
KESTRIN_REARM_BODY(Mission_RearmCounterTrigger, 2)
KESTRIN_REARM_BODY(Mission_RearmAreaTrigger, 3)
KESTRIN_REARM_BODY(Mission_RearmProximityTrigger, 4)
KESTRIN_REARM_BODY(Mission_RearmPositionTrigger, 5)
KESTRIN_REARM_BODY(Mission_RearmFlagTrigger, 6)
KESTRIN_REARM_BODY(Mission_RearmPairAllTrigger, 7)
KESTRIN_REARM_BODY(Mission_RearmPairAnyTrigger, 8)
KESTRIN_REARM_BODY(Mission_RearmValueTrigger, 9)
KESTRIN_REARM_BODY(Mission_RearmHealthTrigger, 10)
KESTRIN_REARM_BODY(Mission_RearmConfigTrigger, 11)
#undef KESTRIN_REARM_BODY

// ---- the unit tests -------------------------------------------------------------------------

// Horizontal when the origin's y is 0: the point takes the unit's own y.
GAME_BODY(Mission_IsUnitNearPoint, s32, s32 slot, f32 x, f32 z, f32 radius) {
  const UnitP o = live_unit(g, slot);
  if (!o) return 0;
  // The range test takes its points as guest pointers, so the computed point needs room in guest
  // memory, and the frame must last until the call is done.
  GuestFrame f(g);
  // Script coordinates count from g_FocusFarPoint: with that origin at x 1000, a record's x of 200
  // means world x 1200.
  const Vec4P point = f.alloc<Vec4>();
  *point = vec::add(Vec4{x, o->pos.y, z, 0.0f}, *g_FocusFarPoint);
  return Ai_IsWithinRange(g, o.at(&CombatUnit::pos), point, radius);
}

GAME_BODY(Mission_AreUnitsNear, s32, s32 slot_a, s32 slot_b, f32 radius) {
  const UnitP a = live_unit(g, slot_a);
  const UnitP b = live_unit(g, slot_b);
  if (!a || !b) return 0;
  // Both positions go in as they stand, heights included, and need no shift because both are world
  // positions.
  return Ai_IsWithinRange(g, a.at(&CombatUnit::pos), b.at(&CombatUnit::pos), radius);
}

// Relative to the origin; no activity or live test, and slot 0 is its slot's object.
GAME_BODY(Mission_CompareUnitAxis, s32, s32 slot, s32 axis, f32 threshold) {
  // An answer of -1 means no comparison was possible, kept apart from 0 (at or above) and 1
  // (below). The slot is checked before it indexes the table.
  if (slot < 0 || slot >= kEntitySlots) return -1;
  const UnitP o = g_EntitySlots[slot]->object;
  if (!o || axis < 0 || axis > 2) return -1;
  // Takes the origin off the unit's position, the reverse of the shift in Mission_IsUnitNearPoint,
  // so thresholds are in script coordinates. With origin x 1000 and unit x 1500, the value is 500:
  // threshold 500 gives 0, threshold 501 gives 1.
  const Vec4 d = vec::sub(o->pos, *g_FocusFarPoint);
  const f32 v = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
  return threshold <= v ? 0 : 1;
}
