// The NPC aircraft's route: step commands, jumps and ends, and each manoeuvre's set-up, its
// running step and its end. The steering, turning, firing, attack loop, target choice and warp
// are faked to record their calls; the step machinery, slot tests, the hostile count and the
// box test run for real.
#include "tests/game/units/npc/npc_fixture.h"
#include "tests/support/registration.h"

namespace {

// A go-to speed is value * 3 / 2 / 5, so 40 becomes 12. A straight run uses value * 0.25, so 80
// becomes 20.
constexpr f32 kGoScale = 3.0f, kGoDivA = 2.0f, kGoDivB = 5.0f, kRunScale = 0.25f;
// A turn speed is value * 6 / 4 / 10, so 70 becomes 10.5. The yaw limit is value * 0.5 / 8 / 10,
// so 3 becomes 0.01875; both share the last divisor.
constexpr f32 kTurnScale = 6.0f, kTurnDivA = 4.0f, kTurnDivB = 10.0f, kTurnYawScale = 0.5f, kTurnYawDivA = 8.0f;
constexpr Vec4 kRouteFar{1000.0f, 0.0f, 2000.0f, 0.0f};

class NpcRoute : public NpcTest {
 protected:
  // Set before SetUp runs, so the base fixture already sees that the real modes are wanted.
  NpcRoute() { fake_ai_modes = false; }
  void SetUp() override {
    NpcTest::SetUp();
    m.plant(k_NpcGoSpeedScale, kGoScale);
    m.plant(k_NpcGoSpeedDivisorA, kGoDivA);
    m.plant(k_NpcGoSpeedDivisorB, kGoDivB);
    m.plant(k_NpcRunSpeedScale, kRunScale);
    m.plant(k_NpcTurnSpeedScale, kTurnScale);
    m.plant(k_NpcTurnSpeedDivisorA, kTurnDivA);
    m.plant(k_NpcTurnDivisorB, kTurnDivB);
    m.plant(k_NpcTurnYawScale, kTurnYawScale);
    m.plant(k_NpcTurnYawDivisorA, kTurnYawDivA);
    *g_FocusFarPoint = kRouteFar;
    // None of these fakes moves the aircraft, so a test places it by hand to make it arrive or
    // leave a radius.
    steer = &m.fake(Entity_SteerToPoint);
    turn = &m.fake(Entity_TurnToward);
    fire = &m.fake(Unit_FireWeapons);
    attack = &m.fake(Npc_AttackStep);
    acquire = &m.fake(Entity_AcquireTarget);
    warp = &m.fake(Entity_WarpToPoint);
    m.trace.clear();
  }

  // An aircraft far from everything else on a route of its own (the row of its slot).
  Aircraft flyer(std::initializer_list<u16> route) {
    Aircraft a = aircraft();
    // Using the slot as the row keeps two aircraft in one test from overwriting each other's
    // route.
    const u8 row = static_cast<u8>(a.slot);
    a.rec->placement->route_row = row;
    set_route(row, route);
    a.obj->pos = Vec4{50000.0f, 1000.0f, 50000.0f, 0.0f};
    a.obj->rotation = Vec4{0.1f, 0.2f, 0.3f, 0.0f};
    // These four values are the ones expect_fired_both looks for; change them together.
    a.row->common.level_kind1 = 4;
    a.row->common.level_row1 = -3;
    a.row->common.level_kind2 = 1;
    a.row->common.level_row2 = 7;
    return a;
  }
  // Entry i of this kind, +1 and the five values.
  void entry(s32 i, u8 kind, u8 param, std::initializer_list<s32> values) {
    Ptr<BehaviourEntry> e = behaviour(i);
    e->kind = kind;
    e->param = param;
    s32 k = 0;
    // Only the listed values are written. An entry filled again with a shorter list keeps its old
    // values beyond it.
    for (s32 v : values) e->values[k++] = v;
  }
  // One update is one call. From phase 0 the first call is the step's set-up, so a step's running
  // updates start with the second.
  void run(const Aircraft& a, s32 updates = 1) {
    for (s32 i = 0; i < updates; ++i) Npc_RunManeuver(g(), a.obj, a.rec, a.flight);
  }
  void expect_fired_both(const Aircraft& a, size_t first) {
    // Stops this helper before it reads past the recorded calls; the calling test still goes on.
    ASSERT_GE(fire->count(), first + 2);
    EXPECT_EQ((*fire)[first], std::make_tuple(a.obj, a.rec, a.rec.at(&UnitRecord::weapon1), s8{4}, s8{-3}));
    EXPECT_EQ((*fire)[first + 1], std::make_tuple(a.obj, a.rec, a.rec.at(&UnitRecord::weapon2), s8{1}, s8{7}));
  }

  FakeCalls<UnitP, RecordP, Ptr<u32>, Vec4P>* steer = nullptr;
  FakeCalls<UnitP, RecordP, Vec4P>* turn = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<WeaponSlot>, s8, s8>* fire = nullptr;
  FakeCalls<UnitP, RecordP, FlightP>* attack = nullptr;
  FakeCalls<UnitP, RecordP>* acquire = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<RoutePoint>>* warp = nullptr;
};

TEST_F(NpcRoute, SpecialCommandsDestroyEndOrJump) {
  entry(9, 10, 0, {});
  // An ordinary hold step at index 1, which the jump to index 2 has to pass over.
  entry(8, 3, 0, {100});
  const struct {
    const char* what;
    std::initializer_list<u16> route;
    s16 hit_points;
    u8 state;
    // The step index after the update. A jump leaves it at its destination even when the route
    // ends there.
    u8 step;
  } cases[] = {
      {"destroy 0xFFDE", {0xFFDE}, 0, REC_RUNNING, 0},
      {"destroy 0xFFDF", {0xFFDF}, 0, REC_RUNNING, 0},
      {"end of route", {0xFFFF}, 100, REC_PROGRAM_DONE, 0},
      {"kind 10 and above", {9}, 100, REC_PROGRAM_DONE, 0},
      {"a jump onto the end", {0xFFE2, 8}, 100, REC_PROGRAM_DONE, 2},
      {"a jump onto a destroy command ends the route", {0xFFE1, 0xFFDE}, 100, REC_PROGRAM_DONE, 1},
      {"a jump onto another jump ends the route", {0xFFE1, 0xFFE0}, 100, REC_PROGRAM_DONE, 1},
  };
  // A destroy command takes the hit points to 0 and leaves the state running. The endings do the
  // reverse: hit points stay at 100 and the program is marked done.
  for (const auto& c : cases) {
    Aircraft a = flyer(c.route);
    run(a);
    EXPECT_EQ(a.obj->hit_points, c.hit_points) << c.what;
    EXPECT_EQ(a.rec->state, c.state) << c.what;
    EXPECT_EQ(a.rec->step, c.step) << c.what;
  }
}

TEST_F(NpcRoute, AJumpRunsTheTargetStepInTheSameUpdateKeepingPhaseAndCounter) {
  entry(5, 3, 0, {100});
  // The low digit of the jump word is the step to go to: 0xFFE3 leads to index 3, which holds
  // entry 5.
  Aircraft a = flyer({0xFFE3, 0, 0, 5});
  a.rec->step_phase = 2;
  a.rec->step_timer = 7;
  run(a);
  EXPECT_EQ(a.rec->step, 3);
  EXPECT_EQ(a.rec->aim_mode, 3);    // the kind of the entry that ran
  EXPECT_EQ(a.rec->step_phase, 2);  // a running hold, not its set-up
  // One running update counts 7 down to 6; the entry's own count of 100 is not loaded.
  EXPECT_EQ(a.rec->step_timer, 6);
}

TEST_F(NpcRoute, PatrolAttacksInsideItsRadiusAndFliesBackOutside) {
  // Anchor (100, 200, 300) from the far point, radius 500.
  entry(0, 0, 0, {0, 100, 200, 300, 500});
  Aircraft a = flyer({0});
  // A leftover slot from an earlier step, which the patrol's set-up has to clear.
  a.rec->assigned_target_slot = 9;
  run(a);
  EXPECT_EQ(a.rec->step_phase, 2);
  EXPECT_EQ(a.rec->assigned_target_slot, kNoSlot);
  // The far point (1000, 0, 2000) plus the entry's (100, 200, 300).
  EXPECT_TRUE(vec_bits(Vec4{1100.0f, 200.0f, 2300.0f, 0.0f}, a.rec->anchor_point));
  EXPECT_EQ(a.rec->behaviour_radius, 500.0f);
  // The set-up update ends without steering or attacking; the choice between the two is made from
  // the next update on.
  EXPECT_EQ(steer->count() + attack->count(), 0u);

  run(a);  // far from the anchor
  ASSERT_EQ(steer->count(), 1u);
  EXPECT_EQ((*steer)[0], std::make_tuple(a.obj, a.rec, a.flight.as<u32>(), a.rec.at(&UnitRecord::anchor_point)));
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_MAX);

  a.obj->pos = Vec4{1100.0f, 200.0f, 2799.0f, 0.0f};  // 499 away
  run(a);
  EXPECT_EQ(attack->count(), 1u);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE);
  // End mode 0 never ends the step.
  run(a, 50);
  EXPECT_EQ(a.rec->step, 0);
}

// The last update is the one that finds the counter already at zero: count 0 ends on the first
// running update, count 5 on the sixth.
TEST_F(NpcRoute, CountedPatrolAndGuardEndAfterCountPlusOneRunningUpdates) {
  for (const u8 kind : {u8{0}, u8{4}}) {
    for (const s32 count : {0, 5}) {
      // The patrol keeps its radius in the fifth value, after the anchor, while the guard has it
      // in the second.
      if (kind == 0)
        entry(0, 0, 1, {count, 0, 0, 0, 100});
      else
        entry(0, 4, 1, {count, 100});
      // The second step repeats the entry, so an ended step shows as index 1 with the route still
      // running.
      Aircraft a = flyer({0, 0});
      run(a);  // the set-up
      run(a, count);
      EXPECT_EQ(a.rec->step, 0) << int(kind) << " " << count;
      // Planted just before the last update, so the cruise read afterwards must have been set
      // during it.
      a.flight->speed_mode = NPC_SPEED_MAX;
      run(a);
      EXPECT_EQ(a.rec->step, 1) << int(kind) << " " << count;
      // Phase 0 makes the next step begin with its set-up, unlike the 1 that an AI mode leaves on
      // handing back.
      EXPECT_EQ(a.rec->step_phase, 0);
      EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE);
    }
  }
  // The guard's anchor is where the aircraft stood at the set-up, its radius entry +8.
  entry(0, 4, 0, {3, 250});
  Aircraft a = flyer({0});
  run(a);
  EXPECT_TRUE(vec_bits(Vec4{50000.0f, 1000.0f, 50000.0f, 0.0f}, a.rec->anchor_point));
  EXPECT_EQ(a.rec->behaviour_radius, 250.0f);
}

TEST_F(NpcRoute, HostileEndModeCountsAroundTheAircraftNotTheAnchor) {
  entry(0, 0, 2, {2, 0, 0, 0, 100});  // fewer than 2 hostiles ends the step
  Aircraft a = flyer({0, 0});
  // The count uses this range and not the patrol's radius of 100. The first unit is 100 away in x,
  // the second 200 away in y and z, so both fall within 300.
  a.row->common.engagement_range = 300.0f;
  Unit near1 = add_unit({.type = 4, .flags = UNITF_SIDE0});
  Unit near2 = add_unit({.type = 4, .flags = UNITF_SIDE0});
  Unit at_anchor = add_unit({.type = 4, .flags = UNITF_SIDE0});
  near1.obj->pos = Vec4{50100.0f, 1000.0f, 50000.0f, 0.0f};
  near2.obj->pos = Vec4{50000.0f, 1200.0f, 49800.0f, 0.0f};
  at_anchor.obj->pos = kRouteFar;
  // One set-up and two running updates. Counting at the anchor would find a single hostile and end
  // the step here.
  run(a, 3);
  EXPECT_EQ(a.rec->step, 0);
  near2.obj->pos = kRouteFar;  // now beside the anchor, out of the aircraft's box
  // Now one hostile is left near the aircraft, which is fewer than 2, while two stand at the
  // anchor and would have kept the step going.
  run(a);
  EXPECT_EQ(a.rec->step, 1);
}

TEST_F(NpcRoute, GoToPointSetsUpThenSteersFiresAndArrivesInsideTheBox) {
  // Point (10, 20, 30), half-size 50, speed 40, firing.
  entry(0, 1, 1, {10, 20, 30, 50, 40});
  Aircraft a = flyer({0, 0});
  run(a);
  EXPECT_TRUE(vec_bits(Vec4{1010.0f, 20.0f, 2030.0f, 0.0f}, a.rec->aim_point));
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_HOLD);
  // 40 * 3 / 2 / 5 = 12. The comparison is bit by bit, so the operations must keep this order.
  EXPECT_TRUE(same_bits(40.0f * kGoScale / kGoDivA / kGoDivB, a.rec->speed));
  EXPECT_EQ(steer->count(), 0u);

  run(a);
  ASSERT_EQ(steer->count(), 1u);
  EXPECT_EQ((*steer)[0], std::make_tuple(a.obj, a.rec, a.flight.as<u32>(), a.rec.at(&UnitRecord::aim_point)));
  expect_fired_both(a, 0);
  EXPECT_EQ(a.rec->step, 0);
  // From the aim point (1010, 20, 2030) each axis is 49 off, under the half-size of 50, although
  // the straight distance is about 85. The box test works axis by axis.
  a.obj->pos = Vec4{1059.0f, -29.0f, 2079.0f, 0.0f};  // 49 on each axis
  run(a);
  EXPECT_EQ(a.rec->step, 1);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_HOLD);  // left as it was

  // Speed 0 cruises; without the fire flag nothing is fired.
  entry(1, 1, 0, {10, 20, 30, 50, 0});
  Aircraft b = flyer({1});
  run(b, 2);
  EXPECT_EQ(b.flight->speed_mode, NPC_SPEED_CRUISE);
  EXPECT_EQ(b.rec->speed, npc::kCruise);
  // Two weapons on each of two updates, so the arriving update fires as well.
  EXPECT_EQ(fire->count(), 4u);  // only the first aircraft's two running updates
}

TEST_F(NpcRoute, AHandBackRecomputesTheGoToPointButKeepsTheOffsetAim) {
  entry(0, 1, 0, {10, 20, 30, 50, 0});
  entry(1, 7, 0, {10, 20, 30, 50, 0});
  Aircraft to_point = flyer({0});
  Aircraft by_offset = flyer({1});
  run(to_point);
  run(by_offset);
  // The offset is added to the aircraft's own position at the set-up, (50000, 1000, 50000), not to
  // the far point.
  EXPECT_TRUE(vec_bits(Vec4{50010.0f, 1020.0f, 50030.0f, 0.0f}, by_offset.rec->aim_point));

  // An AI mode ran meanwhile, moved the aim point, and hands the route back.
  *g_FocusFarPoint = Vec4{-500.0f, 0.0f, 0.0f, 0.0f};
  const Vec4 elsewhere{7.0f, 8.0f, 9.0f, 0.0f};
  for (const Aircraft* a : {&to_point, &by_offset}) {
    a->rec->aim_point = elsewhere;
    // At the origin a recomputed offset aim would be (10, 20, 30), which differs from the planted
    // point and would show up.
    a->obj->pos = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    // The phase an AI mode leaves behind. The next update passes through the hand-back part of the
    // step and on to 2, without reloading the timer.
    a->rec->step_phase = 1;
    a->rec->step_timer = 12;
    run(*a);
    EXPECT_EQ(a->rec->step_phase, 2);
    EXPECT_EQ(a->rec->step_timer, 12);
  }
  // The go-to point follows the far point's new place: -500 + 10 = -490 in x.
  EXPECT_TRUE(vec_bits(Vec4{-490.0f, 20.0f, 30.0f, 0.0f}, to_point.rec->aim_point));
  // An offset is relative to where the aircraft stood when the step began. Adding it again on a
  // hand-back would shift the goal, so the aim point is left as found.
  EXPECT_TRUE(vec_bits(elsewhere, by_offset.rec->aim_point));

  // A phase byte read as negative runs nothing.
  to_point.rec->step_phase = 0x80;
  m.trace.clear();
  run(to_point);
  // As a signed byte 0x80 is -128, below each of the phases, so neither the set-up nor the running
  // part changes it.
  EXPECT_EQ(to_point.rec->step_phase, 0x80);
  EXPECT_TRUE(vec_bits(Vec4{-490.0f, 20.0f, 30.0f, 0.0f}, to_point.rec->aim_point));
  EXPECT_EQ(steer->count(), 0u);
}

TEST_F(NpcRoute, TurnToPointHoldsItsSpeedAndYawLimitUntilItArrives) {
  // Point (0, 500, 0), half-size 20, yaw limit 3, speed 0.
  entry(0, 6, 3, {0, 500, 0, 20, 0});
  Aircraft a = flyer({0, 0});
  run(a);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_HOLD);
  // Here speed 0 is kept as zero and the aircraft turns on the spot, whereas the go-to step takes
  // 0 to mean cruise.
  EXPECT_EQ(a.rec->speed, 0.0f);
  // 3 * 0.5 / 8 / 10 = 0.01875, using the divisor that the speed conversion also ends with.
  EXPECT_TRUE(same_bits(3.0f * kTurnYawScale / kTurnYawDivA / kTurnDivB, a.flight->yaw_step_limit));
  EXPECT_EQ(a.rec->aim_mode, NPC_TURN_DIRECT);
  run(a, 3);
  EXPECT_EQ(turn->count(), 3u);
  EXPECT_EQ((*turn)[0], std::make_tuple(a.obj, a.rec, a.rec.at(&UnitRecord::aim_point)));
  EXPECT_EQ(a.rec->speed, 0.0f);
  // 19 off in x and 500 - 481 = 19 in height, both inside the half-size of 20.
  a.obj->pos = Vec4{kRouteFar.x + 19.0f, 481.0f, kRouteFar.z, 0.0f};
  run(a);
  EXPECT_EQ(a.rec->step, 1);
  // The limit belongs to this step and is cleared at its end, so that it does not carry over into
  // the next one.
  EXPECT_EQ(a.flight->yaw_step_limit, 0.0f);

  // A speed is converted in the order written.
  entry(1, 6, 0, {0, 500, 0, 20, 70});
  Aircraft b = flyer({1});
  run(b);
  EXPECT_TRUE(same_bits(70.0f * kTurnScale / kTurnDivA / kTurnDivB, b.rec->speed));
}

TEST_F(NpcRoute, EngagingThePlayerEndsOnlyByItsCounter) {
  // The entry's parameter is the slot to engage; the set-up copies it to the assigned target slot.
  entry(0, 2, kPlayerSlot, {1000, 4});  // radius 1000, count 4
  Aircraft a = flyer({0, 0});
  // 500 away, inside the radius of 1000, so the four running updates below attack instead of
  // steering.
  player->pos = Vec4{50000.0f, 1000.0f, 50500.0f, 0.0f};
  run(a);
  EXPECT_EQ(a.rec->assigned_target_slot, kPlayerSlot);
  EXPECT_EQ(a.rec->behaviour_radius, 1000.0f);
  run(a, 4);
  EXPECT_EQ(attack->count(), 4u);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE);
  // Now far outside the radius. The fifth running update steers towards the player and also ends
  // the step, because the count of 4 has run out.
  player->pos = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  a.flight->speed_mode = NPC_SPEED_MIN;
  run(a);
  ASSERT_EQ(steer->count(), 1u);
  // Steering gets the address of the player's own position, not the record's aim point, which this
  // step does not fill for it.
  EXPECT_EQ((*steer)[0], std::make_tuple(a.obj, a.rec, a.flight.as<u32>(), player.at(&CombatUnit::pos)));
  EXPECT_EQ(a.rec->step, 1);
  EXPECT_EQ(a.rec->assigned_target_slot, kNoSlot);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE);
}

TEST_F(NpcRoute, EngageAndFormationWithoutAUnitEndAtOnce) {
  // A unit whose slot is still filled but whose record is destroyed must be treated like an empty
  // slot.
  Unit gone = add_unit({.type = 4, .flags = UNITF_SIDE0, .state = REC_DESTROYED});
  const u8 empty_slot = 200;
  const struct {
    const char* what;
    u8 kind;
    u8 slot;
  } cases[] = {
      {"engage, unit destroyed", 2, static_cast<u8>(gone.slot)},
      {"engage, empty slot", 2, empty_slot},
      {"formation, empty slot", 9, empty_slot},
      {"formation, slot 255", 9, kNoSlot},
  };
  for (const auto& c : cases) {
    // The last value is the formation's count. With a leader present, 10 would keep the step for
    // eleven running updates.
    entry(0, c.kind, c.slot, {0, 0, 0, 0, 10});
    Aircraft a = flyer({0, 0});
    run(a);
    // The set-up does not look at the unit; the first running update does, and it ends the step.
    EXPECT_EQ(a.rec->step, 0) << c.what;
    run(a);
    EXPECT_EQ(a.rec->step, 1) << c.what;
  }
  // Checked after the loop, so it covers the four cases together: the step ends before it steers,
  // attacks or fires.
  EXPECT_EQ(steer->count() + attack->count() + fire->count(), 0u);
}

TEST_F(NpcRoute, FormationFliesAtItsOffsetFromTheLeader) {
  // The leader's empty route is never run; it serves as a slot with a position.
  Aircraft leader = flyer({});
  leader.obj->pos = Vec4{100.0f, 200.0f, 300.0f, 0.0f};
  entry(0, 9, static_cast<u8>(leader.slot), {10, 0, -10, 0, 1});
  Aircraft a = flyer({0, 0});
  a.flight->speed_mode = NPC_SPEED_MAX;
  run(a);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE);
  // Target choice only on the aircraft's frames of mask 31.
  g_MissionWork->frame_counter = static_cast<u32>(a.slot + 1);
  run(a);
  EXPECT_EQ(acquire->count(), 0u);
  // The leader's position plus the offset: 100 + 10, 200 + 0 and 300 - 10.
  EXPECT_TRUE(vec_bits(Vec4{110.0f, 200.0f, 290.0f, 0.0f}, a.rec->aim_point));
  ASSERT_EQ(steer->count(), 1u);
  // Steering and firing happen on each running update, also on one where no target is chosen.
  expect_fired_both(a, 0);
  // Slot + 32 equals the slot modulo 32, so this is the aircraft's turn to choose a target; slot +
  // 1 was not.
  g_MissionWork->frame_counter = static_cast<u32>(a.slot + 32);
  run(a);
  EXPECT_EQ(acquire->count(), 1u);
  EXPECT_EQ(a.rec->step, 1);  // count 1: the second running update ends it
}

TEST_F(NpcRoute, StraightRunTargetsThePlayerLevelsTheWingsAndFires) {
  // The first value is the count, so two running updates, and the last is the speed: 80 * 0.25 =
  // 20.
  entry(0, 5, 0, {1, 0, 0, 0, 80});
  for (const u32 side : {UNITF_SIDE1, UNITF_SIDE0}) {
    Aircraft a = flyer({0, 0});
    a.obj->unit_flags = side;
    a.rec->target_slot = 9;
    // The recorder outlives one pass of the loop. Clearing it lets index 0 mean this aircraft's
    // first shot.
    fire->calls.clear();
    run(a);
    EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_HOLD);
    EXPECT_TRUE(same_bits(80.0f * kRunScale, a.rec->speed));
    run(a);
    // The command is the negated roll of 0.3, with pitch and yaw left at zero.
    EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, -0.3f, 0.0f}, a.rec->pending_turn));
    expect_fired_both(a, 0);
    // A side 1 aircraft is given the player as its target, while one on side 0 keeps the slot it
    // had.
    EXPECT_EQ(a.rec->target_slot, side == UNITF_SIDE1 ? kPlayerSlot : 9);
    if (side == UNITF_SIDE1) { EXPECT_EQ(a.rec->target, player); }
    EXPECT_EQ(a.rec->step, 0);
    run(a);
    EXPECT_EQ(a.rec->step, 1);
  }
}

TEST_F(NpcRoute, HoldStopsTheAircraftAndWarpMovesOnAtOnce) {
  entry(0, 3, 0, {0});
  entry(1, 8, 0, {1, 2, 3, 4, 5});
  Aircraft a = flyer({0, 1, 0});
  // The fourth component is set too, so the check below proves that the whole vector is cleared.
  a.obj->velocity = Vec4{1.0f, 2.0f, 3.0f, 4.0f};
  run(a);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_STOP);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, 0.0f, 0.0f}, a.obj->velocity));
  // With a count of 0 the first running update already ends the hold.
  run(a);
  EXPECT_EQ(a.rec->step, 1);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE);
  // The warp has no running part: its first update both moves the aircraft and advances the route
  // to step 2.
  run(a);
  ASSERT_EQ(warp->count(), 1u);
  // The entry itself is handed over, read as a route point, so its five values reach the warp
  // unconverted.
  EXPECT_EQ((*warp)[0], std::make_tuple(a.obj, a.rec, behaviour(1).as<RoutePoint>()));
  EXPECT_EQ(a.rec->step, 2);
}

}  // namespace

// The route, the sequences and the modes stand at their addresses under their names.
class NpcRouteRegistration : public UnitTest {};

TEST_F(NpcRouteRegistration, EveryFunctionIsAtItsAddress) {
  // Besides the route's manoeuvres the list holds the sequences and AI modes, including the three
  // modes that npc_recovery_test.cpp runs.
  expect_functions_at({
      FUNCTION_AT(Npc_RunManeuver),      FUNCTION_AT(Npc_ManEndRoute),      FUNCTION_AT(Npc_ManPatrolPoint),
      FUNCTION_AT(Npc_MoveToPoint),      FUNCTION_AT(Npc_ManGoToPoint),     FUNCTION_AT(Npc_ManEngageSlot),
      FUNCTION_AT(Npc_ManHold),          FUNCTION_AT(Npc_ManGuardHere),     FUNCTION_AT(Npc_ManStraightRun),
      FUNCTION_AT(Npc_ManTurnToPoint),   FUNCTION_AT(Npc_ManGoToOffset),    FUNCTION_AT(Npc_ManWarp),
      FUNCTION_AT(Npc_ManFormation),     FUNCTION_AT(Npc_RunSequence),      FUNCTION_AT(Npc_ModeAttack),
      FUNCTION_AT(Npc_ModeEvade),        FUNCTION_AT(Npc_SeqIdle),          FUNCTION_AT(Npc_SeqLevelFlight),
      FUNCTION_AT(Npc_SeqLevelOut),      FUNCTION_AT(Npc_SeqBankTurn),      FUNCTION_AT(Npc_SeqBankToPitch),
      FUNCTION_AT(Npc_SeqRollPull),      FUNCTION_AT(Npc_SeqLevelBankPull), FUNCTION_AT(Npc_SeqBankPull),
      FUNCTION_AT(Npc_SeqPullReverse),   FUNCTION_AT(Npc_SeqRandomPull),    FUNCTION_AT(Npc_ModeAltitude),
      FUNCTION_AT(Npc_ModeReturnToArea), FUNCTION_AT(Npc_ModeHeadOnPass),
  });
}
