// The actions on units over a planted slot table: spawning and placing, routes, destroying and
// damaging, replacing, the script value and flags, and the unit branches.
#include <cmath>

#include "game/units/unit_library.h"
#include "tests/game/mission/script_fixture.h"

namespace {

// Executes single script opcodes against units planted in the slot table and checks what they
// change. A test first adds the parameter records and keeps their indices, then binds the script
// with one placement per slot and any routes, plants units, and calls exec with an opcode and an
// index. Effects are read from the unit, from its slot record, from faked services or, for
// branches, from the timer bit that the chosen mark sets. Missing units, empty slots and slot 255
// are tried beside the normal cases, since the opcodes must leave everything alone or fall back
// there.
class ScriptUnits : public ScriptTest {
 protected:
  // Adds the record under its opcode and narrows the index to the one byte that actions and exec
  // carry. The index is only meaningful together with the same opcode.
  template <typename T>
  u8 param(s32 opcode, const T& record) {
    return static_cast<u8>(script.add_param(opcode, record));
  }
  static MissionPlacement placement(u8 type, u8 route = kNoRoute) {
    MissionPlacement p{};
    p.type = type;
    p.route_row = route;
    return p;
  }
  // Entry i is the placement of slot i, so a test can change one slot by its index before binding.
  // n has to exceed the highest slot the test spawns from its placement.
  std::vector<MissionPlacement> placements(s32 n, u8 type = 2, u8 route = kNoRoute) {
    return std::vector<MissionPlacement>(static_cast<size_t>(n), placement(type, route));
  }
};

TEST_F(ScriptUnits, ScriptValueStaysWithinItsRange) {
  struct Case {
    s32 opcode;
    s16 start, amount, expected;
  };
  // Opcode 23 sets the value and 24 adds to it, both held to -30000..30000. For example 29990 + 20
  // = 30010 is stored as 30000, while 100 - 30 = 70 passes unchanged.
  const Case cases[] = {{23, 0, 31000, 30000},  {23, 0, -31000, -30000},   {23, 5, 12, 12},
                        {24, 29990, 20, 30000}, {24, -29990, -20, -30000}, {24, 100, -30, 70}};
  std::vector<u8> index;
  for (const Case& c : cases) index.push_back(param(c.opcode, ScriptAmountParam{2, 0, c.amount}));
  bind(placements(4));
  plant(2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The start value is written afresh, so no case depends on the result of the one before.
    record(2)->marked_time = cases[i].start;
    exec(static_cast<u8>(cases[i].opcode), index[i]);
    EXPECT_EQ(record(2)->marked_time, cases[i].expected) << i;
  }
}

TEST_F(ScriptUnits, HealthAndDestruction) {
  // The fake only counts calls, so a unit at 0 hit points remains in its slot for the later steps.
  auto& checks = m.fake(Entity_CheckDestroyed);
  const u8 lethal = param(10, ScriptAmountParam{2, 0, -60});
  const u8 heal = param(10, ScriptAmountParam{3, 0, 25});
  const u8 destroy2 = param(9, ScriptByteParam{2, {}});
  const u8 destroy3 = param(9, ScriptByteParam{3, {}});
  const u8 destroy4 = param(9, ScriptByteParam{4, {}});
  const u8 destroy0 = param(9, ScriptByteParam{0, {}});
  std::vector<MissionPlacement> p = placements(5);
  // Slots 2, 3 and 4 get the types 7, 5 and 2, one for each of the three kill counters checked at
  // the end.
  p[2].type = 7;
  p[3].type = 5;
  bind(p);
  plant(2, 60);
  plant(3, 40);
  plant(4, 40);
  exec(10, lethal);
  // 60 - 60 = 0, which asks for the destruction check. The heal below (40 + 25 = 65) leaves the
  // unit alive and must not ask, so the count stays 1.
  EXPECT_EQ(unit(2)->hit_points, 0);
  EXPECT_EQ(checks.count(), 1u);
  exec(10, heal);
  EXPECT_EQ(unit(3)->hit_points, 65);
  EXPECT_EQ(checks.count(), 1u);
  for (u8 i : {destroy2, destroy3, destroy4}) exec(9, i);
  EXPECT_EQ(unit(4)->hit_points, 0);
  EXPECT_TRUE(record(4)->flags & RECF_PLAYER_DAMAGE);
  EXPECT_EQ(g_Config->kills_air, 1);
  EXPECT_EQ(g_Config->kills_type5, 1);
  EXPECT_EQ(g_Config->kills_ground, 1);
  // The player's slot has no record: opcode 9 leaves it.
  g_EntitySlots[0]->object = as_unit(player());
  exec(9, destroy0);
  EXPECT_EQ(player()->hit_points, 1000);
}

TEST_F(ScriptUnits, RouteSteps) {
  StepProgram route{};
  // The program starts zeroed, and 0 is the command given to step 0, so the unused steps need
  // kStepNone explicitly to count as empty.
  for (s32 k = 0; k < kRouteSteps; ++k) route.steps[k] = kStepNone;
  route.steps[0] = 0, route.steps[1] = 1, route.steps[2] = 2;
  const u8 to2 = param(7, ScriptPairParam{2, 2, {}});
  const u8 to3 = param(7, ScriptPairParam{2, 3, {}});
  const u8 to40 = param(7, ScriptPairParam{2, 40, {}});
  const u8 no_route = param(7, ScriptPairParam{3, 2, {}});
  const u8 far_row = param(7, ScriptPairParam{4, 2, {}});
  const u8 advance = param(8, ScriptByteParam{2, {}});
  std::vector<MissionPlacement> p = placements(5, 2, 0);
  p[3].route_row = kNoRoute;
  p[4].route_row = 9;  // no such row in the container
  bind(p, {route});
  plant(2);
  plant(3);
  plant(4);
  // Step 5 is a value neither request would produce: a reset would show as 0 and an obeyed request
  // as 2.
  record(3)->step = 5;
  record(4)->step = 5;
  exec(7, to2);
  // Step 2 holds a command, so the jump is taken as asked. A target without one, such as 3 below,
  // sends the unit to step 0.
  EXPECT_EQ(record(2)->step, 2);
  exec(8, advance);  // step 3 has no command: back to 0
  EXPECT_EQ(record(2)->step, 0);
  exec(8, advance);
  EXPECT_EQ(record(2)->step, 1);
  exec(7, to3);
  EXPECT_EQ(record(2)->step, 0);
  exec(7, to40);  // past the 32 steps
  EXPECT_EQ(record(2)->step, 0);
  record(2)->step_phase = 1;
  exec(7, no_route);
  exec(7, far_row);
  EXPECT_EQ(record(3)->step, 5);
  EXPECT_EQ(record(4)->step, 5);
}

TEST_F(ScriptUnits, SpawnAndMove) {
  const u8 spawn2 = param(4, ScriptByteParam{2, {}});
  const u8 spawn3 = param(4, ScriptByteParam{3, {}});
  const u8 spawn255 = param(4, ScriptByteParam{255, {}});
  // The third field names the reference: -1 is the far point, otherwise a slot. Slot 7 is empty
  // and slot 4 holds a unit, which covers all three sources.
  const u8 from_origin = param(5, ScriptMoveParam{2, 0, -1, 1.0f, 2.0f, 3.0f});
  const u8 from_empty = param(5, ScriptMoveParam{2, 0, 7, 1.0f, 2.0f, 3.0f});
  const u8 from_unit = param(5, ScriptMoveParam{2, 0, 4, 1.0f, 2.0f, 3.0f});
  const u8 spawn_at = param(5, ScriptMoveParam{3, 0, -1, 1.0f, 2.0f, 3.0f});
  const u8 move255 = param(5, ScriptMoveParam{255, 0, -1, 1.0f, 2.0f, 3.0f});
  bind(placements(5));
  plant(2);
  plant(4)->pos = Vec4{100.0f, 0.0f, 0.0f, 0.0f};
  *g_FocusFarPoint = Vec4{10.0f, 0.0f, 20.0f, 0.0f};
  player()->pos = Vec4{-50.0f, 5.0f, 0.0f, 0.0f};

  exec(5, from_origin);
  // Far point (10, 0, 20) plus offset (1, 2, 3).
  EXPECT_EQ(unit(2)->pos, (Vec4{11.0f, 2.0f, 23.0f, 0.0f}));
  exec(5, from_empty);
  // An empty reference slot falls back to the player: (-50, 5, 0) + (1, 2, 3) = (-49, 7, 3).
  EXPECT_EQ(unit(2)->pos, (Vec4{-49.0f, 7.0f, 3.0f, 0.0f}));
  exec(5, from_unit);
  EXPECT_EQ(unit(2)->pos, (Vec4{101.0f, 2.0f, 3.0f, 0.0f}));

  // A unit in state 3 gets requests instead.
  record(2)->state = REC_DESTROYED;
  exec(4, spawn2);
  exec(5, from_origin);
  EXPECT_EQ(record(2)->flags & (RECF_SPAWN_REQUEST | RECF_MOVE_REQUEST), RECF_SPAWN_REQUEST | RECF_MOVE_REQUEST);
  // The requested position waits in the pose block, while the unit itself keeps its position from
  // the previous move and nothing is spawned yet.
  EXPECT_EQ(*Ptr<UnitPoseBlock>(script_mem::kPose).at<Vec4>(176), (Vec4{11.0f, 2.0f, 23.0f, 0.0f}));
  EXPECT_EQ(unit(2)->pos, (Vec4{101.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(spawns->count(), 0u);

  // An empty slot spawns its placement, with the position when one is given.
  exec(4, spawn3);
  ASSERT_EQ(spawns->count(), 1u);
  exec(5, spawn_at);
  // The spawn is only recorded, so slot 3 is still empty and opcode 5 spawns a second time instead
  // of moving a unit.
  ASSERT_EQ(spawns->count(), 2u);
  EXPECT_EQ(std::get<0>((*spawns)[1]), kUnitClass);
  exec(4, spawn255);
  exec(5, move255);
  // Slot 255 neither spawns nor moves anything, so the count stays at 2.
  EXPECT_EQ(spawns->count(), 2u);
}

TEST_F(ScriptUnits, ReplaceTakesThePlaceOfAnotherUnit) {
  auto& deactivations = m.fake(Entity_DeactivateSlot);
  const u8 replace = param(6, ScriptPairParam{2, 3, {}});
  const u8 into_empty = param(6, ScriptPairParam{2, 5, {}});
  const u8 none = param(6, ScriptPairParam{255, 3, {}});
  bind(placements(6));
  plant(2);
  const UnitP b = plant(3);
  b->pos = Vec4{1, 2, 3, 0};
  b->velocity = Vec4{4, 5, 6, 0};
  b->rotation = Vec4{7, 8, 9, 0};
  record(3)->respawn_budget = 4;
  // Both incomplete pairs run first, so the count of 0 below proves that a missing unit on either
  // side stops the replacement before any slot is deactivated.
  exec(6, into_empty);
  exec(6, none);
  EXPECT_EQ(deactivations.count(), 0u);
  exec(6, replace);
  // Slot 3 can still be read for the comparison because its deactivation is faked.
  EXPECT_EQ(unit(2)->pos, b->pos);
  EXPECT_EQ(unit(2)->velocity, b->velocity);
  EXPECT_EQ(unit(2)->rotation, b->rotation);
  // The replaced unit loses its remaining respawns too, 4 becoming 0.
  EXPECT_EQ(record(3)->respawn_budget, 0);
  EXPECT_EQ(deactivations.calls, (std::vector<std::tuple<s32>>{{3}}));
}

TEST_F(ScriptUnits, FlagsMarksAndBranches) {
  const MissionAction any = mark(1), none = mark(2), gt = mark(3), eq = mark(4), lt = mark(5), above = mark(6),
                      below = mark(7);
  const u8 set = param(20, ScriptFlagsParam{2, {}, 0x6});
  const u8 clear = param(21, ScriptFlagsParam{2, {}, 0x2});
  const u8 test4 = param(22, ScriptIfFlagsParam{2, {}, 0x4, any, {}, none, {}});
  const u8 test0 = param(22, ScriptIfFlagsParam{2, {}, 0x0, any, {}, none, {}});
  const u8 markit = param(25, ScriptByteParam{2, {}});
  const u8 unmark = param(26, ScriptByteParam{2, {}});
  ScriptCompareParam cmp{};
  cmp.target = 2;
  cmp.reference = 10;
  cmp.greater = gt, cmp.equal = eq, cmp.less = lt;
  const u8 compare = param(27, cmp);
  const u8 health = param(28, ScriptIfHealthParam{2, 0, 50, above, below});
  const u8 y_at_100 = param(18, ScriptIfPositionParam{2, 1, {}, 100.0f, above, below});
  const u8 nan_x = param(18, ScriptIfPositionParam{2, 0, {}, std::nanf(""), above, below});
  const u8 axis3 = param(18, ScriptIfPositionParam{2, 3, {}, 0.0f, above, below});
  const u8 inactive = param(20, ScriptFlagsParam{1, {}, 0x6});
  bind(placements(4));
  plant(2, 50)->pos = Vec4{0.0f, 100.0f, 0.0f, 0.0f};
  plant(1);  // slot 1 never counts as active

  exec(20, set);
  exec(21, clear);
  // Setting 0x6 and then clearing 0x2 leaves 0x4.
  EXPECT_EQ(record(2)->event_flags, 0x4u);
  exec(20, inactive);
  EXPECT_EQ(record(1)->event_flags, 0u);
  exec(25, markit);
  EXPECT_TRUE(record(2)->flags & RECF_SCRIPT_MARK);
  exec(26, unmark);
  EXPECT_FALSE(record(2)->flags & RECF_SCRIPT_MARK);

  struct Case {
    u8 opcode, index;
    s16 value;
    u32 bit;
  };
  // Value is the script value compared with 10, and matters for opcode 27 only. A test mask of 0
  // matches no flag and takes the "none" branch. Health 50 against 50 and y 100 against 100 count
  // as reached, NaN as below, and axis 3 takes no branch.
  const Case cases[] = {{22, test4, 0, 1},    {22, test0, 0, 2},   {27, compare, 11, 3},
                        {27, compare, 10, 4}, {27, compare, 9, 5}, {28, health, 0, 6},
                        {18, y_at_100, 0, 6}, {18, nan_x, 0, 7},   {18, axis3, 0, 0xFF}};
  for (const Case& c : cases) {
    // Cleared for each case, or a bit from an earlier branch could stand in for this one.
    work()->timer_bits = 0;
    record(2)->marked_time = c.value;
    exec(c.opcode, c.index);
    // 0xFF means that no mark is expected. It is tested before the shift because shifting a 32-bit
    // value by 255 is undefined.
    EXPECT_EQ(work()->timer_bits, c.bit == 0xFF ? 0u : 1u << c.bit) << int(c.opcode) << "/" << int(c.index);
  }
  unit(2)->hit_points = 49;
  work()->timer_bits = 0;
  exec(28, health);
  EXPECT_EQ(work()->timer_bits, 1u << 7);
}

}  // namespace
