// The ground units' step program: step commands, each behaviour's set-up, running step and
// end, the restart phase, and the attack loop. Turning toward a point, firing, target choice,
// the default aim point and the warp are faked to record their calls; the step machinery, the
// slot tests, the hostile count and the box test run for real.
#include "tests/game/units/ground/ground_fixture.h"

namespace {

// An entry speed of 8 scales to 8 * 0.5 = 4, which differs from the row speed of 6, so a test can
// tell which one is in force.
constexpr f32 kSpeedScale = 0.5f, kRowSpeed = 6.0f;
// Patrol and go-to-point entries hold offsets from this point: (10, 0, 30) becomes (1010, 0,
// 2030).
constexpr Vec4 kFarAim{1000.0f, 0.0f, 2000.0f, 0.0f};

class GroundBehaviour : public GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    m.plant(k_GroundSpeedScale, kSpeedScale);
    *g_FocusFarPoint = kFarAim;
    turn = &m.fake(Entity_TurnToward);
    fire = &m.fake(Unit_FireWeapons);
    acquire = &m.fake(Entity_AcquireTarget, [this](Game, UnitP, RecordP r) {
      // With no next target the fake leaves the record's target as it was, so a unit that had none
      // still has none.
      if (!next_target.obj) return;
      r->target = next_target.obj;
      r->target_slot = static_cast<u8>(next_target.slot);
    });
    aim_at_player = &m.fake(Entity_AimAtPlayer, [](Game, UnitP, Vec4P out) { *out = Vec4{1.0f, 2.0f, 3.0f, 0.0f}; });
    warp = &m.fake(Entity_WarpToPoint);
    // Drops what the set-up recorded, because the hold test compares the whole trace.
    m.trace.clear();
  }
  // A type-4 unit far from the others on a program of its own (the row of its slot).
  GroundUnit unit4(std::initializer_list<u16> program) {
    GroundUnit u = ground({.type = 4});
    const u8 row = static_cast<u8>(u.slot);
    // Using the slot as the route row keeps units of one test from overwriting each other's
    // programs.
    u.rec->placement->route_row = row;
    set_route(row, program);
    // Far outside the radii and boxes around the far point, so a unit is inside one only when a
    // test moves it there.
    u.obj->pos = Vec4{50000.0f, 0.0f, 50000.0f, 0.0f};
    u.row<GroundRow4>()->speed = kRowSpeed;
    // These two values come back as the last two arguments of Unit_FireWeapons in the go-to-point
    // test.
    u.row<GroundRow4>()->common.level_kind1 = 2;
    u.row<GroundRow4>()->common.level_row1 = -4;
    return u;
  }
  // Values not listed are 0, since the entry is cleared first. The list must fit the entry's
  // values array, as its length is not checked.
  void entry(s32 i, u8 kind, u8 param, std::initializer_list<s32> values) {
    Ptr<BehaviourEntry> e = behaviour(i);
    *e = BehaviourEntry{};
    e->kind = kind;
    e->param = param;
    s32 k = 0;
    for (s32 v : values) e->values[k++] = v;
  }
  void run(const GroundUnit& u, s32 updates = 1) {
    for (s32 i = 0; i < updates; ++i) Ground_RunBehaviour(g(), u.obj, u.rec, u.row_slot);
  }
  // The update on which the unit's step went on, counted from 1; 0 if it did not.
  s32 advance_update(const GroundUnit& u, s32 limit) {
    for (s32 i = 1; i <= limit; ++i) {
      run(u);
      // The unit must start at step 0 and its program needs a second step to go on to, hence
      // programs such as {0, 0}.
      if (u.rec->step != 0) return i;
    }
    return 0;
  }

  Unit next_target{};
  FakeCalls<UnitP, RecordP, Vec4P>* turn = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<WeaponSlot>, s8, s8>* fire = nullptr;
  FakeCalls<UnitP, RecordP>* acquire = nullptr;
  FakeCalls<UnitP, Vec4P>* aim_at_player = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<RoutePoint>>* warp = nullptr;
};

TEST_F(GroundBehaviour, SpecialCommandsDestroyEndOrJump) {
  // Entry 8 is a long hold. In the jump onto the end it sits at the skipped step 1, so the unit
  // would still be running if the jump landed there.
  entry(8, 3, 0, {100});
  const struct {
    const char* what;
    std::initializer_list<u16> program;
    u8 kind;  // of entry 9
    s16 hit_points;
    u8 state;
  } cases[] = {
      {"destroy 0xFFDE", {0xFFDE}, 0, 0, REC_RUNNING},
      {"destroy 0xFFDF", {0xFFDF}, 0, 0, REC_RUNNING},
      {"end", {0xFFFF}, 0, 100, REC_PROGRAM_DONE},
      {"kind 5", {9}, 5, 100, REC_PROGRAM_DONE},
      {"kind 6", {9}, 6, 100, REC_PROGRAM_DONE},
      {"kind 10", {9}, 10, 100, REC_PROGRAM_DONE},
      {"a jump onto the end", {0xFFE2, 8}, 0, 100, REC_PROGRAM_DONE},
      {"a jump onto a jump", {0xFFE1, 0xFFE0}, 0, 100, REC_PROGRAM_DONE},
      {"a jump onto a destroy command", {0xFFE1, 0xFFDF}, 0, 100, REC_PROGRAM_DONE},
  };
  for (const auto& c : cases) {
    entry(9, c.kind, 0, {});
    GroundUnit u = unit4(c.program);
    run(u);
    // A destroy command shows only in the hit points, with the state left running. A program that
    // ends keeps its 100 hit points.
    EXPECT_EQ(u.obj->hit_points, c.hit_points) << c.what;
    EXPECT_EQ(u.rec->state, c.state) << c.what;
  }
  // A jump runs the target step in the same update, keeping phase and timer.
  entry(5, 3, 0, {100});
  // 0xFFE3 jumps to step 3, which names entry 5, a hold of 100. The timer going from 7 to 6 shows
  // the hold's running step ran at once; a fresh set-up would have loaded the count of 100.
  GroundUnit u = unit4({0xFFE3, 0, 0, 5});
  u.rec->step_phase = 2;
  u.rec->step_timer = 7;
  run(u);
  EXPECT_EQ(u.rec->step, 3);
  EXPECT_EQ(u.rec->step_phase, 2);
  EXPECT_EQ(u.rec->step_timer, 6);
}

// The first update sets the step up, N updates count down, and one more finds the count spent and
// goes on. With N = 4 the timer is 4 after update 1 and 0 after update 5, and update 6 advances;
// with N = 0 update 2 does.
TEST_F(GroundBehaviour, ACountOfNAdvancesInTheUpdateNPlusTwo) {
  // Engage and face need a live unit in the slot; without one they would end on update 2 whatever
  // the count.
  Unit other = add_unit({.type = 4, .flags = UNITF_SIDE0});
  const struct {
    const char* what;
    u8 kind, param;
    std::vector<s32> values;  // the count in the kind's field
  } cases[] = {
      {"patrol", 0, 1, {-1, 0, 0, 0, 100}},
      {"guard", 4, 1, {-1, 100}},
      {"engage", 2, static_cast<u8>(other.slot), {100, -1}},
      {"hold", 3, 0, {-1}},
      {"face", 9, static_cast<u8>(other.slot), {0, 0, 0, 0, -1}},
  };
  // Index into values of each case's count, in the order of the cases above. The -1 there is a
  // placeholder that the loop replaces.
  const s32 count_field[] = {0, 0, 1, 0, 4};
  for (s32 k = 0; k < 5; ++k) {
    for (const s32 n : {0, 4}) {
      std::vector<s32> values = cases[k].values;
      values[count_field[k]] = n;
      Ptr<BehaviourEntry> e = behaviour(0);
      *e = BehaviourEntry{};
      e->kind = cases[k].kind;
      e->param = cases[k].param;
      for (size_t i = 0; i < values.size(); ++i) e->values[i] = values[i];
      GroundUnit u = unit4({0, 0});
      EXPECT_EQ(advance_update(u, 20), n + 2) << cases[k].what << " " << n;
    }
  }
}

TEST_F(GroundBehaviour, PatrolAttacksInsideItsRadiusAndTurnsBackOutside) {
  m.fake(Ground_AttackStep);
  entry(0, 0, 0, {0, 100, 0, 300, 500});  // anchor (100, 0, 300) from the far point, radius 500
  GroundUnit u = unit4({0});
  // The first update only sets up the anchor and radius; turning or attacking starts with the
  // second.
  run(u);
  EXPECT_TRUE(vec_bits(Vec4{1100.0f, 0.0f, 2300.0f, 0.0f}, u.rec->anchor_point));
  EXPECT_EQ(u.rec->behaviour_radius, 500.0f);
  run(u);
  ASSERT_EQ(turn->count(), 1u);
  EXPECT_EQ((*turn)[0], std::make_tuple(u.obj, u.rec, u.rec.at(&UnitRecord::anchor_point)));
  // 499 from the anchor at z 2300, just inside the radius of 500, so the unit attacks and the turn
  // count stays at 1.
  u.obj->pos = Vec4{1100.0f, 0.0f, 2799.0f, 0.0f};
  run(u);
  EXPECT_EQ(m.trace.back(), "Ground_AttackStep");
  EXPECT_EQ(turn->count(), 1u);
  run(u, 20);  // end mode 0 holds the step
  EXPECT_EQ(u.rec->step, 0);
}

TEST_F(GroundBehaviour, TheHostileEndCountsAroundTheUnitNotItsAnchor) {
  m.fake(Ground_AttackStep);
  // End mode 2 ends the step when fewer hostiles than the first value, here 2, are within the
  // engagement range.
  entry(0, 0, 2, {2, 100, 0, 300, 500});
  GroundUnit u = unit4({0, 0});
  u.row<GroundRow4>()->common.engagement_range = 300.0f;
  const Vec4 anchor{1100.0f, 0.0f, 2300.0f, 0.0f};
  for (s32 i = 0; i < 2; ++i) add_unit({.type = 4, .flags = UNITF_SIDE0}).obj->pos = anchor;
  Unit near = add_unit({.type = 4, .flags = UNITF_SIDE0});
  // 100 from the unit and so within its range of 300. A count around the anchor would find two
  // hostiles and hold the step.
  near.obj->pos = Vec4{50100.0f, 0.0f, 50000.0f, 0.0f};
  run(u);
  run(u);
  EXPECT_EQ(u.rec->step, 1);  // one hostile around the unit, two at the anchor

  // Two around the unit hold the step; a count of 0 never ends it.
  add_unit({.type = 4, .flags = UNITF_SIDE0}).obj->pos = Vec4{50000.0f, 0.0f, 49800.0f, 0.0f};
  // The new hostile is 200 away, which makes two in range: 2 is not fewer than 2, and no number is
  // fewer than 0.
  for (const s32 count : {2, 0}) {
    entry(1, 0, 2, {count, 0, 0, 0, 100});
    GroundUnit v = unit4({1, 1});
    v.row<GroundRow4>()->common.engagement_range = 300.0f;
    run(v, 10);
    EXPECT_EQ(v.rec->step, 0) << count;
  }
}

TEST_F(GroundBehaviour, RestartSetsUpPatrolGuardAndEngageAgainAndTheOthersWait) {
  Unit other = add_unit({.type = 4, .flags = UNITF_SIDE0});
  const struct {
    u8 kind, param;
    std::vector<s32> values;
    // True if the restart phase repeats the set-up and passes to the running phase 2; false if the
    // step stays in phase 1 and does nothing.
    bool again;
  } cases[] = {
      {0, 1, {9, 0, 0, 0, 100}, true},
      {4, 1, {9, 100}, true},
      {2, static_cast<u8>(other.slot), {100, 9}, true},
      {1, 0, {0, 0, 0, 10, 0}, false},
      {3, 0, {9}, false},
      {7, 0, {0, 0, 0, 10, 0}, false},
      {9, static_cast<u8>(other.slot), {0, 0, 0, 0, 9}, false},
  };
  for (const auto& c : cases) {
    Ptr<BehaviourEntry> e = behaviour(0);
    *e = BehaviourEntry{};
    e->kind = c.kind;
    e->param = c.param;
    for (size_t i = 0; i < c.values.size(); ++i) e->values[i] = c.values[i];
    GroundUnit u = unit4({0});
    u.rec->step_phase = 1;
    // Differs from the count of 9 in the entries, so a set-up that reloaded the timer would show.
    // A restarted step carries on with the time it had left.
    u.rec->step_timer = 3;
    m.trace.clear();
    run(u);
    EXPECT_EQ(u.rec->step_phase, c.again ? 2 : 1) << int(c.kind);
    EXPECT_EQ(u.rec->step_timer, 3) << int(c.kind);
    if (!c.again) { EXPECT_TRUE(m.trace.empty()) << int(c.kind); }
  }
}

TEST_F(GroundBehaviour, GoToPointMovesAtTheEntryOrRowSpeedAndRestoresTheRowSpeedOnArrival) {
  entry(0, 1, 1, {10, 0, 30, 50, 8});  // attacking, speed 8
  entry(1, 1, 0, {10, 0, 30, 50, 0});
  GroundUnit u = unit4({0, 1, 1});
  run(u);
  EXPECT_TRUE(vec_bits(Vec4{1010.0f, 0.0f, 2030.0f, 0.0f}, u.rec->aim_point));
  EXPECT_TRUE(same_bits(8.0f * kSpeedScale, u.rec->speed));
  // The set-up picks a target at once, whatever the frame counter says.
  EXPECT_EQ(acquire->count(), 1u);
  // Running: turn, target choice on the unit's frames of mask 31, fire every update.
  g_MissionWork->frame_counter = static_cast<u32>(u.slot + 1);
  run(u);
  EXPECT_EQ(acquire->count(), 1u);
  g_MissionWork->frame_counter = static_cast<u32>(u.slot + 32);
  run(u);
  EXPECT_EQ(acquire->count(), 2u);
  ASSERT_EQ(fire->count(), 2u);
  EXPECT_EQ((*fire)[0], std::make_tuple(u.obj, u.rec, u.rec.at(&UnitRecord::weapon1), s8{2}, s8{-4}));
  EXPECT_EQ(turn->count(), 2u);
  // Off the aim point (1010, 0, 2030) by 49 on every axis, under the entry's 50. The straight
  // distance is about 85, so a test by radius would not count this as arrival.
  u.obj->pos = Vec4{1059.0f, 49.0f, 1981.0f, 0.0f};
  g_MissionWork->frame_counter = static_cast<u32>(u.slot + 1);
  run(u);
  EXPECT_EQ(u.rec->step, 1);
  EXPECT_EQ(u.rec->speed, kRowSpeed);

  // Speed 0: the row's speed; without the attack flag no target and no fire.
  u.rec->speed = 1.0f;
  run(u, 2);
  EXPECT_EQ(u.rec->speed, kRowSpeed);
  EXPECT_EQ(acquire->count(), 2u);
  // Two shots before arrival and one in the arriving update itself; entry 1 adds none.
  EXPECT_EQ(fire->count(), 3u);
}

TEST_F(GroundBehaviour, GoByOffsetAimsFromWhereTheUnitStands) {
  entry(0, 7, 0, {10, 20, 30, 5, 0});
  GroundUnit u = unit4({0});
  run(u);
  EXPECT_TRUE(vec_bits(Vec4{50010.0f, 20.0f, 50030.0f, 0.0f}, u.rec->aim_point));
  // Moving the unit must not move its goal, because the offset is applied once, in the set-up.
  u.obj->pos = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  run(u);
  EXPECT_TRUE(vec_bits(Vec4{50010.0f, 20.0f, 50030.0f, 0.0f}, u.rec->aim_point));
  EXPECT_EQ((*turn)[0], std::make_tuple(u.obj, u.rec, u.rec.at(&UnitRecord::aim_point)));
}

TEST_F(GroundBehaviour, EngagingAPlayerEndsOnlyByItsTimerAndAGoneUnitAtOnce) {
  m.fake(Ground_AttackStep);
  entry(0, 2, kPlayerSlot, {1000, 3});
  GroundUnit u = unit4({0, 0});
  player->pos = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  // With a timer of 3 the step holds through update 4 and ends on update 5, again N + 2.
  run(u, 4);
  EXPECT_EQ(u.rec->step, 0);
  // The turn gets the address of the player's own position rather than a stored point, so it
  // follows a moving player.
  EXPECT_EQ((*turn)[0], std::make_tuple(u.obj, u.rec, player.at(&CombatUnit::pos)));
  run(u);
  EXPECT_EQ(u.rec->step, 1);
  EXPECT_EQ(u.rec->assigned_target_slot, kNoSlot);

  Unit gone = add_unit({.type = 4, .flags = UNITF_SIDE0, .state = REC_DESTROYED});
  for (const u8 slot : {static_cast<u8>(gone.slot), u8{200}, u8{255}}) {
    // The timer of 30 would end the step on update 32, so an advance on update 2 can only come
    // from the missing target.
    entry(1, 2, slot, {1000, 30});
    GroundUnit v = unit4({1, 1});
    EXPECT_EQ(advance_update(v, 3), 2) << int(slot);
  }
  // Facing an empty slot ends at once too, slot 255 included.
  for (const u8 slot : {u8{200}, u8{255}}) {
    entry(2, 9, slot, {0, 0, 0, 0, 30});
    GroundUnit v = unit4({2, 2});
    EXPECT_EQ(advance_update(v, 3), 2) << int(slot);
  }
}

TEST_F(GroundBehaviour, HoldStopsAndHoldsPositionAndWarpMovesOnAtOnce) {
  m.fake(Ground_AttackStep);
  // Parameter 1 makes the hold keep its position, seen as GBF_HOLDING, which must be cleared when
  // the step ends.
  entry(0, 3, 1, {1});
  entry(1, 8, 0, {1, 2, 3, 4, 5});
  GroundUnit u = unit4({0, 1, 0});
  u.rec->speed = 4.0f;
  u.rec->pending_turn = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  run(u);
  EXPECT_EQ(u.rec->speed, 0.0f);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, 0.0f, 0.0f}, u.rec->pending_turn));
  EXPECT_EQ(acquire->count(), 1u);
  EXPECT_EQ(u.rec->behaviour_flags, GBF_HOLDING);
  run(u, 2);
  EXPECT_EQ(u.rec->step, 1);
  EXPECT_EQ(u.rec->behaviour_flags, 0u);
  // The end of a hold restores the row's speed of 6, not the 4 the unit had before it.
  EXPECT_EQ(u.rec->speed, kRowSpeed);
  // The set-up chooses a target without attacking; both running updates attack, including the one
  // that ends the step.
  EXPECT_EQ(m.trace, (std::vector<std::string>{"Entity_AcquireTarget", "Ground_AttackStep", "Ground_AttackStep"}));
  u.rec->step_phase = 1;  // a warp runs whatever the phase
  run(u);
  ASSERT_EQ(warp->count(), 1u);
  // The entry itself is passed, read as a RoutePoint, so the two layouts must stay compatible.
  EXPECT_EQ((*warp)[0], std::make_tuple(u.obj, u.rec, behaviour(1).as<RoutePoint>()));
  EXPECT_EQ(u.rec->step, 2);
}

TEST_F(GroundBehaviour, FaceSlotTurnsTowardItsOffsetFromTheUnit) {
  Unit other = add_unit({.type = 4, .flags = UNITF_SIDE0});
  other.obj->pos = Vec4{100.0f, 200.0f, 300.0f, 0.0f};
  entry(0, 9, static_cast<u8>(other.slot), {1, 2, 3, 0, 5});
  GroundUnit u = unit4({0});
  run(u, 2);
  // The other unit's position (100, 200, 300) plus the entry's offset (1, 2, 3).
  EXPECT_TRUE(vec_bits(Vec4{101.0f, 202.0f, 303.0f, 0.0f}, u.rec->aim_point));
  EXPECT_EQ(turn->count(), 1u);
}

TEST_F(GroundBehaviour, TheAttackLoopKeepsItsAimAndReacquiresEverySlotPlus101Updates) {
  // Two neighbouring slots show that the interval depends on the slot: 106 updates for slot 5 and
  // 107 for slot 6.
  for (const s32 slot : {5, 6}) {
    GroundUnit u = ground_at(slot, {.type = 4});
    Unit target = add_unit_at(20 + slot, {.type = 1, .flags = UNITF_SIDE0});
    target.obj->pos = Vec4{7.0f, 8.0f, 9.0f, 0.0f};
    next_target = target;
    // The call list carries over from the previous slot, and the counts below start from zero.
    acquire->calls.clear();
    Ground_AttackStep(g(), u.obj, u.rec, u.row_slot);
    EXPECT_TRUE(vec_bits(Vec4{7.0f, 8.0f, 9.0f, 0.0f}, u.rec->aim_point));
    EXPECT_EQ(target.obj->unit_flags, UNITF_SIDE0 | UNITF_ATTACKED);
    EXPECT_EQ(u.rec->attack_timer, slot + 100);
    // Moving the target and clearing its attacked mark separates what is done at acquisition from
    // what is repeated: the aim stays at the old place, while the mark is set again.
    target.obj->pos = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    target.obj->unit_flags = UNITF_SIDE0;
    // For slot 5 the timer starts at 105 and these 105 calls use it up; the call after the loop
    // chooses again.
    for (s32 i = 1; i < slot + 101; ++i) Ground_AttackStep(g(), u.obj, u.rec, u.row_slot);
    EXPECT_EQ(acquire->count(), 1u);
    EXPECT_TRUE(vec_bits(Vec4{7.0f, 8.0f, 9.0f, 0.0f}, u.rec->aim_point));  // not followed
    EXPECT_EQ(target.obj->unit_flags, UNITF_SIDE0 | UNITF_ATTACKED);
    Ground_AttackStep(g(), u.obj, u.rec, u.row_slot);
    EXPECT_EQ(acquire->count(), 2u) << slot;
  }
  // Without a target: the default aim point, turned toward, nothing fired.
  next_target = Unit{};
  GroundUnit u = ground({.type = 4});
  fire->calls.clear();
  Ground_AttackStep(g(), u.obj, u.rec, u.row_slot);
  Ground_AttackStep(g(), u.obj, u.rec, u.row_slot);
  // The default aim point is asked for on both updates, so unlike the aim at a target it is not
  // kept.
  EXPECT_EQ(aim_at_player->count(), 2u);
  EXPECT_TRUE(vec_bits(Vec4{1.0f, 2.0f, 3.0f, 0.0f}, u.rec->aim_point));
  EXPECT_EQ(fire->count(), 0u);
}

}  // namespace
