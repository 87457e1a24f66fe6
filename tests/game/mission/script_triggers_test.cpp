// The trigger tables over the mission builder: each table's condition, the classes, when the
// fired flag is set, re-arming, and the destruction bindings.
#include "tests/game/mission/script_fixture.h"

namespace {

// Drives the trigger tables of a mission script and reads the outcome from the timer bits. A test
// adds records to the script builder, binds the script, sets counters, clocks or unit state, and
// calls a runner for one table or for nearly all of them. The records' actions are mostly mark(n),
// which sets timer bit n, so the mask tells which records fired. The same work block and bound
// records last through a test, so a record that fired in an earlier step stays fired until
// something re-arms it.
class ScriptTriggers : public ScriptTest {
 protected:
  // The remaining head fields stay zero. A nonzero fired value makes the record start as if it had
  // already run, so it waits for a re-arm.
  MissionTrigger head(u8 cond_class, u8 fired = 0) {
    MissionTrigger h{};
    h.initial_fired = fired;
    h.cond_class = cond_class;
    return h;
  }
  // Looks the record up in the bound script, so it needs bind() first. The stride comes from the
  // table's own record size, while the result is read through MissionTrigger, the head that the
  // records share.
  Ptr<MissionTrigger> trigger(s32 table, s32 i) {
    return Ptr<MissionTrigger>(
        omd_record(g(), g_MissionScript.addr, kSecTriggers + table, i, kTriggerRecordSize[table]));
  }
  // Runs tables 0 and 2 to 11 once each. Table 1 is absent because its records run from
  // Mission_RaiseEvent and not from a per-tick runner.
  void run_all() {
    const MissionWorkP w = work();
    const MissionScriptP s = g_MissionScript.ptr();
    Mission_RunTimeTriggers(g(), w, s);
    Mission_RunTriggers(g(), w, s);
    Mission_RunAreaTriggers(g(), w, s);
    Mission_RunProximityTriggers(g(), w, s);
    Mission_RunPositionTriggers(g(), w, s);
    Mission_RunFlagTriggers(g(), w, s);
    Mission_RunPairAllTriggers(g(), w, s);
    Mission_RunPairAnyTriggers(g(), w, s);
    Mission_RunValueTriggers(g(), w, s);
    Mission_RunHealthTriggers(g(), w, s);
    Mission_RunConfigTriggers(g(), w, s);
  }
  u32 bits() { return work()->timer_bits; }
};

TEST_F(ScriptTriggers, ClassesByStateAndSequence) {
  struct Case {
    s32 cond_class;
    u8 state;
    s16 sequence;
    s32 active;
  };
  // Class 0 holds in states 0 and 2, class 1 in 0 and 1, class 2 in 2, and class 3 in 1. Class 4
  // needs state 3 and a sequence counter of at least 30, so 29 fails and 30 passes, and 99 in
  // state 2 does not help. Classes 5 and 255 give 0 and not an error.
  const Case cases[] = {{0, 0, 0, 1},  {0, 2, 0, 1},  {0, 3, 40, 0}, {1, 0, 0, 1}, {1, 1, 0, 1},
                        {1, 2, 0, 0},  {2, 0, 0, 0},  {2, 2, 0, 1},  {3, 1, 0, 1}, {3, 3, 30, 0},
                        {4, 2, 99, 0}, {4, 3, 29, 0}, {4, 3, 30, 1}, {5, 0, 0, 0}, {255, 2, 0, 0}};
  for (const Case& c : cases) {
    work()->state = c.state;
    work()->sequence_counter = c.sequence;
    EXPECT_EQ(Mission_TriggerClassActive(g(), work(), c.cond_class), c.active)
        << c.cond_class << " in state " << int(c.state) << " at " << c.sequence;
  }
}

TEST_F(ScriptTriggers, TimeRecordsCompareWithTheClockOfTheState) {
  // Each class reads its own clock: class 0 the frame counter (90), class 4 the sequence counter
  // (35), class 2 the phase 2 counter (12).
  script.add_trigger(0, TimeTrigger{head(0), mark(1), 0, 90, {}});
  script.add_trigger(0, TimeTrigger{head(4), mark(2), 0, 35, {}});
  script.add_trigger(0, TimeTrigger{head(2), mark(3), 0, 12, {}});
  bind();
  const MissionWorkP w = work();
  // The frame counter has reached 90, but class 0 is not active in the result state, and the
  // sequence counter of 20 is short for class 4. Nothing may fire.
  w->state = MISSION_RESULT;
  w->frame_counter = 90;
  w->sequence_counter = 20;
  Mission_RunTimeTriggers(g(), w, g_MissionScript.ptr());
  EXPECT_EQ(bits(), 0u);
  w->state = MISSION_PHASE1;
  w->frame_counter = 89;
  Mission_RunTimeTriggers(g(), w, g_MissionScript.ptr());
  EXPECT_EQ(bits(), 0u);
  // The limit is inclusive: 89 did not fire, 90 does.
  w->frame_counter = 90;
  Mission_RunTimeTriggers(g(), w, g_MissionScript.ptr());
  EXPECT_EQ(bits(), 1u << 1);
  w->state = MISSION_PHASE2;
  w->phase2_counter = 12;
  Mission_RunTimeTriggers(g(), w, g_MissionScript.ptr());
  EXPECT_EQ(bits(), (1u << 1) | (1u << 3));
  w->state = MISSION_RESULT;
  w->sequence_counter = 35;
  Mission_RunTimeTriggers(g(), w, g_MissionScript.ptr());
  // 0xE is bits 1, 2 and 3: the two earlier marks remain and the class 4 record adds bit 2 at 35.
  EXPECT_EQ(bits(), 0xEu);
}

TEST_F(ScriptTriggers, ACounterRecordFiresInsideTheKill) {
  script.add_trigger(2, CounterTrigger{head(0), 6, mark(2), 3, {}});
  bind();
  work()->counters[6] = 2;
  MScript_OpAddCounter(g(), 6, 1);  // as the unit code counts a kill
  // No runner was called here: adding to the counter (2 + 1 reaches the limit 3) runs the counter
  // triggers itself.
  EXPECT_EQ(bits(), 1u << 2);
  EXPECT_EQ(trigger(2, 0)->fired, 1);
}

TEST_F(ScriptTriggers, ARecordStartingFiredWaitsForItsRearm) {
  const MissionAction a = mark(1), b = mark(2), c = mark(3);
  // A limit of 0 is already met by a counter of 0, so the initial fired flag alone holds these
  // three records back.
  script.add_trigger(2, CounterTrigger{head(0, 1), 0, a, 0, {}});
  script.add_trigger(2, CounterTrigger{head(1, 1), 0, b, 0, {}});
  script.add_trigger(2, CounterTrigger{head(0, 1), 0, c, 0, {}});
  bind();
  Mission_RunTriggers(g(), work(), g_MissionScript.ptr());
  EXPECT_EQ(bits(), 0u);
  Mission_RearmTriggerIn(g(), 2, 0, 1);  // the second record of class 0: the third record
  EXPECT_EQ(trigger(2, 0)->fired, 1);
  EXPECT_EQ(trigger(2, 1)->fired, 1);
  EXPECT_EQ(trigger(2, 2)->fired, 0);
  // A request that matches no record must change nothing, which the run below confirms: bit 3 of
  // the re-armed record is the only one set.
  Mission_RearmTriggerIn(g(), 2, 0, 2);   // no third record of class 0
  Mission_RearmTriggerIn(g(), 12, 0, 0);  // no table 12
  Mission_RunTriggers(g(), work(), g_MissionScript.ptr());
  EXPECT_EQ(bits(), 1u << 3);
}

TEST_F(ScriptTriggers, FiredFlagBeforeOrAfterTheAction) {
  // Each record's action re-arms the record itself: a counter record fires again on the next
  // run, a flag record cannot.
  ScriptRearmParam self_counter{};
  // A request names table, class and index within that class. The list ends at the kRearmListEnd
  // entry, so that entry has to follow the last request.
  self_counter.requests[0] = {2, 0, 0};
  self_counter.requests[1] = {kRearmListEnd, 0, 0};
  ScriptRearmParam self_flag = self_counter;
  self_flag.requests[0] = {6, 0, 0};
  const u8 rc = static_cast<u8>(script.add_param(29, self_counter));
  const u8 rf = static_cast<u8>(script.add_param(29, self_flag));
  script.add_trigger(2, CounterTrigger{head(0), 0, {29, rc}, 0, {}});
  script.add_trigger(6, FlagTrigger{head(0), 5, {29, rf}, 0x4});
  bind();
  plant(5)->hit_points = 10;
  g_EntitySlots[5]->record->event_flags = 0x4;
  Mission_RunTriggers(g(), work(), g_MissionScript.ptr());
  Mission_RunFlagTriggers(g(), work(), g_MissionScript.ptr());
  // The counter runner sets the flag before the action, so the action's re-arm clears it and 0
  // remains. The flag runner sets it after the action, which overwrites the re-arm and leaves 1.
  EXPECT_EQ(trigger(2, 0)->fired, 0);
  EXPECT_EQ(trigger(6, 0)->fired, 1);
}

TEST_F(ScriptTriggers, EachTableCondition) {
  const MissionAction area = mark(0), near = mark(1), at_or_above = mark(2), flag = mark(3), all = mark(4),
                      any = mark(5), value = mark(6), healthy = mark(7), hurt = mark(8), rich = mark(9),
                      poor = mark(10);
  script.add_trigger(3, AreaTrigger{head(0), 2, area, 100.0f, 0.0f, 50.0f});
  script.add_trigger(4, ProximityTrigger{head(0), 0, 3, 0, near, {}, 30.0f});
  // With an empty action on the below side, a unit under 500 takes that branch without using up
  // the record.
  script.add_trigger(5, PositionTrigger{head(0), 2, 1, 0, 500.0f, at_or_above, {kActionEmpty, 0}});
  script.add_trigger(6, FlagTrigger{head(0), 2, flag, 0x10});
  script.add_trigger(7, PairFlagTrigger{head(0), 2, 3, 0, 0x1, 0x2, all, {}});
  script.add_trigger(8, PairFlagTrigger{head(0), 2, 3, 0, 0x1, 0x8, any, {}});
  script.add_trigger(9, ValueTrigger{head(0), 0, 3, 0, 77, value});
  script.add_trigger(10, HealthTrigger{head(0), 2, 50, healthy, hurt});
  script.add_trigger(11, ConfigTrigger{head(0), 0, 1000, rich, poor});
  bind();
  const UnitP a = plant(2, 40);
  const UnitP b = plant(3);
  a->pos = Vec4{130.0f, 20.0f, 0.0f, 0.0f};  // 30 from the area's centre, below y 500
  b->pos = Vec4{0.0f, 0.0f, 100.0f, 0.0f};   // 100 from the player at the origin
  g_Config->kill_value_total = 999;
  run_all();
  // The area and the hit points (below 50) and the configuration value (below 1000) hold.
  EXPECT_EQ(bits(), (1u << 0) | (1u << 8) | (1u << 10));

  // Clearing the bits does not clear the fired flags. The area, health and configuration
  // conditions still hold, but their bits 0, 8 and 10 do not come back.
  work()->timer_bits = 0;
  b->pos = Vec4{0.0f, 0.0f, 20.0f, 0.0f};
  a->pos.y = 500.0f;
  // 0x11 serves three records: 0x10 the flag record, 0x1 the first half of both pair records. Unit
  // 3 has 0x2 but not 0x8, so the "all" pair is complete and the "any" pair passes on unit 2
  // alone.
  g_EntitySlots[2]->record->event_flags = 0x11;
  g_EntitySlots[3]->record->event_flags = 0x2;
  g_EntitySlots[3]->record->marked_time = 77;
  run_all();
  // The position's below branch was empty: its other branch fires now.
  EXPECT_EQ(bits(), (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6));
}

TEST_F(ScriptTriggers, SlotsThatAreNoUnitsMakeEveryTestFalse) {
  // The limits are so wide that a real unit would pass. Records with two branches carry the same
  // mark in both, so neither side may run when the slot has no unit.
  script.add_trigger(3, AreaTrigger{head(0), 255, mark(0), 0.0f, 0.0f, 1e9f});
  script.add_trigger(4, ProximityTrigger{head(0), 0, 255, 0, mark(1), {}, 1e9f});
  script.add_trigger(5, PositionTrigger{head(0), 255, 0, 0, -1e9f, mark(2), mark(2)});
  script.add_trigger(6, FlagTrigger{head(0), 255, mark(3), 0xFFFFFFFF});
  script.add_trigger(9, ValueTrigger{head(0), 0, 255, 0, 0, mark(4)});
  script.add_trigger(10, HealthTrigger{head(0), 255, 0, mark(5), mark(5)});
  script.add_trigger(3, AreaTrigger{head(0), 4, mark(6), 0.0f, 0.0f, 1e9f});  // an empty slot
  bind();
  run_all();
  EXPECT_EQ(bits(), 0u);
  // The comparison answers -1 for "no unit", distinct from 0 (reached) and 1 (not reached), so
  // callers must not treat every nonzero result as below.
  EXPECT_EQ(Mission_CompareUnitAxis(g(), 255, 0, 0.0f), -1);
  EXPECT_EQ(Mission_AreUnitsNear(g(), 255, 0, 1e9f), 0);
}

TEST_F(ScriptTriggers, AxisTestsOriginAndNaN) {
  bind();
  plant(2)->pos = Vec4{10.0f, 20.0f, 30.0f, 0.0f};
  *g_FocusFarPoint = Vec4{5.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(Mission_CompareUnitAxis(g(), 2, 0, 5.0f), 0);  // 10 - 5 reaches 5
  EXPECT_EQ(Mission_CompareUnitAxis(g(), 2, 0, 5.5f), 1);
  // An ordered comparison with NaN is false, so the limit counts as not reached and the result is
  // 1.
  EXPECT_EQ(Mission_CompareUnitAxis(g(), 2, 2, std::nanf("")), 1);
  // Axes 0 to 2 are x, y and z. An axis of 3 gives the same -1 as the empty slot 7 below.
  EXPECT_EQ(Mission_CompareUnitAxis(g(), 2, 3, 0.0f), -1);
  EXPECT_EQ(Mission_CompareUnitAxis(g(), 7, 0, 0.0f), -1);
}

TEST_F(ScriptTriggers, DestructionBindingsRunEveryTime) {
  const MissionAction add = {11, static_cast<u8>(script.add_param(11, ScriptAmountParam{4, 0, 1}))};
  // This record has class 7 and starts fired, and the state set below is one where class 0 is
  // inactive. Event bindings ignore all three and run on each raise.
  script.add_trigger(1, EventTrigger{head(7, 1), 12, add});
  script.add_trigger(1, EventTrigger{head(0), 13, add});
  script.add_trigger(1, EventTrigger{head(0), 12, add});
  bind();
  work()->state = MISSION_RESULT;
  Mission_RaiseEvent(g(), 12);
  Mission_RaiseEvent(g(), 12);
  // Two records are bound to event 12 and it is raised twice, each run adding 1: 2 x 2 = 4. The
  // record for event 13 adds nothing.
  EXPECT_EQ(work()->counters[4], 4);
}

}  // namespace
