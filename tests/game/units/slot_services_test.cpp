// The slot services of missions and battle modes: slot levels, side events on the mission
// counters, spawning and re-siding a slot's unit, the sides' objective states, the shared value.
#include <vector>

#include "game/mission/mission.h"
#include "game/multiplayer/net_stats.h"
#include "game/units/slot_services.h"
#include "tests/game/units/units_fixture.h"
#include "tests/support/registration.h"

namespace {

// Fixture for the slot services. It replaces the level lookup with a readable code, so a test can
// tell from the record value alone which kind, row and level were asked for.
class SlotServices : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    // Level records name their kind, row and level.
    m.fake(Entity_GetMissionRecord, [](Game, s32 kind, s32 row, u8 level) -> u32 {
      // Kind 2, row 5, level 3 gives 0x200503: the level fills the low byte, the row starts at bit
      // 8 and the kind at bit 20.
      return 0x100000u * static_cast<u32>(kind) + 0x100u * static_cast<u32>(row) + level;
    });
  }
  Ptr<s16> counter(s32 k) { return g_MissionWork.at(&MissionWork::counters).begin() + k; }
  // A unit in slot n whose parameter row names level tables (kind 2, row 5) and (kind 3, row 6).
  Unit leveled(s32 n, u32 record1 = 1, u32 record2 = 1) {
    // A record argument of 0 stands for a weapon without a record; the default 1 is merely
    // non-zero. Both levels start at 1, so an untouched weapon is recognisable.
    const Unit u = add_unit_at(n);
    u.rec->param_row->level_kind1 = 2, u.rec->param_row->level_row1 = 5;
    u.rec->param_row->level_kind2 = 3, u.rec->param_row->level_row2 = 6;
    u.rec->weapon1.record = record1, u.rec->weapon2.record = record2;
    u.rec->weapon1.level = 1, u.rec->weapon2.level = 1;
    return u;
  }
  u8 placement_side(s32 n) { return (g_MissionObjTables->placements + n)->side; }
};

TEST_F(SlotServices, SlotLevelsAreHeldToZeroToThreeAndSkipPlayersAndEmptyRecords) {
  // 7 is held to 3 and -2 to 0. Slot 3 is a player's, below the limit of 4, and keeps its starting
  // level 1.
  const struct {
    s32 slot, level;
    u8 want1, want2;
  } cases[] = {{5, 7, 3, 3}, {5, -2, 0, 0}, {5, 2, 2, 2}, {3, 2, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << " " << c.level);
    // Built anew for each case, so the level starts at 1 and not at the previous result.
    const Unit u = leveled(c.slot);
    Entity_SetSlotLevel(g(), c.slot, c.level);
    EXPECT_EQ(u.rec->weapon1.level, c.want1);
    EXPECT_EQ(u.rec->weapon2.level, c.want2);
    if (c.slot >= 4) {
      EXPECT_EQ(u.rec->weapon1.record, 0x200500u + c.want1);
      EXPECT_EQ(u.rec->weapon2.record, 0x300600u + c.want2);
    }
  }
  // A record of 0 stays 0 and its level byte is not written.
  const Unit u = leveled(6, 1, 0);
  Entity_SetSlotLevel(g(), 6, 2);
  EXPECT_EQ(u.rec->weapon2.record, 0u);
  EXPECT_EQ(u.rec->weapon2.level, 1);
  // Empty slots and numbers past the table change nothing.
  const Unit w = leveled(7);
  // Only the table's pointer is cleared. w still refers to the old record, so a stray write to it
  // would be seen.
  g_EntitySlots[7]->record = RecordP{};
  Entity_SetSlotLevel(g(), 7, 3);
  Entity_SetSlotLevel(g(), 255, 3);
  Entity_RaiseSlotLevel(g(), 7);
  EXPECT_EQ(w.rec->weapon1.level, 1);
}

TEST_F(SlotServices, RaisingALevelStopsAtThree) {
  const Unit u = leveled(8);
  u.rec->weapon2.level = 3;
  Entity_RaiseSlotLevel(g(), 8);
  EXPECT_EQ(u.rec->weapon1.level, 2);
  EXPECT_EQ(u.rec->weapon1.record, 0x200502u);
  EXPECT_EQ(u.rec->weapon2.level, 3);
  // Weapon 2 is already at 3, yet its record is looked up again: the starting 1 has become the
  // code for kind 3, row 6, level 3.
  EXPECT_EQ(u.rec->weapon2.record, 0x300603u);
}

TEST_F(SlotServices, ASideEventCountsOncePerChangeOfItsValueToOne) {
  auto& awards = m.fake(NetStats_ShareTeamAward);
  *counter(2) = 1;
  EXPECT_EQ(Entity_CountSideEvents(g(), 0), 1);
  // The value is still 1 and the latch is set, so the second call adds nothing. The value has to
  // be seen at 0 before another 1 counts.
  EXPECT_EQ(Entity_CountSideEvents(g(), 0), 1);
  *counter(2) = 0;
  EXPECT_EQ(Entity_CountSideEvents(g(), 0), 1);
  *counter(2) = 1;
  EXPECT_EQ(Entity_CountSideEvents(g(), 0), 2);
  // Side 1 keeps its own value, latch and count; its count reads sign-extended.
  *counter(3) = 1;
  *counter(7) = -1;
  // The stored -1 plus this event gives 0; widened without its sign it would give 65536.
  EXPECT_EQ(Entity_CountSideEvents(g(), 1), 0);
  EXPECT_EQ(*counter(5), 1);
  // Two awards for side 0 and one for side 1: one per counted event, none for the repeated calls.
  ASSERT_EQ(awards.count(), 3u);
  EXPECT_EQ(awards[0], std::make_tuple(0));
  EXPECT_EQ(awards[2], std::make_tuple(1));
  // Other sides count nothing and change nothing.
  *counter(3) = 0;
  EXPECT_EQ(Entity_CountSideEvents(g(), 7), 0);
  // Side 1's value is now 0 but its latch still holds 1, so side 7 was not treated as side 1.
  EXPECT_EQ(*counter(5), 1);
  EXPECT_EQ(awards.count(), 3u);

  *counter(4) = 0, *counter(5) = 1;
  EXPECT_EQ(Entity_GetSideFlags(g()), 2);
  *counter(4) = 9;
  // Counter 4 supplies bit 0 and counter 5 bit 1. A 9 counts merely as non-zero, giving 1 + 2 = 3.
  EXPECT_EQ(Entity_GetSideFlags(g()), 3);
  Entity_SetCounterPair(g(), 0x12345);
  // The argument is cut to its low 16 bits, and both counters receive the same value.
  EXPECT_EQ(*counter(14), 0x2345);
  EXPECT_EQ(*counter(15), 0x2345);
}

TEST_F(SlotServices, SpawningALiveUnitReSidesIt) {
  // Modes 0 to 2 set the matching side code and side flag; mode 3 gives code 0 and no side flag. A
  // respawn argument of 0 must set record flag 0x2, and 1 must clear it.
  const struct {
    s32 mode, respawn;
    u8 code;
    u32 side;
    bool return_flag;
  } cases[] = {
      {0, 0, 0, UNITF_SIDE0, true}, {1, 1, 1, UNITF_SIDE1, false}, {2, 0, 2, UNITF_SIDE2, true}, {3, 1, 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const Unit u = add_unit_at(
        10, {.flags = UNITF_SIDE1 | UNITF_SIDE2 | UNITF_HIT | UNITF_DAMAGED | UNITF_PLAYER_KILL | UNITF_AIRBORNE});
    // Starts bit 0x2 opposite to the expected result, with 0x10 as a neighbour that must survive.
    u.rec->flags = c.return_flag ? 0x10 : 0x12;
    (g_MissionObjTables->placements + 10)->side = 0x83;
    Entity_SpawnSlot(g(), 10, c.mode, c.respawn);
    EXPECT_EQ(placement_side(10), c.code);
    // The old side bits and the hit, damage and player-kill marks are gone; only the airborne flag
    // is kept.
    EXPECT_EQ(u.obj->unit_flags, UNITF_AIRBORNE | c.side);
    EXPECT_EQ(u.rec->flags, c.return_flag ? 0x12u : 0x10u);
  }
}

TEST_F(SlotServices, SpawningAnEmptySlotRunsTheMissionSpawn) {
  // Creates the unit's memory and placement; clearing the slot's two pointers then makes the slot
  // empty while the fake can still register the same unit.
  add_unit_at(12);
  g_EntitySlots[12]->object = UnitP{};
  g_EntitySlots[12]->record = RecordP{};
  // The spawn registers the unit; a second time the pool is full and the slot stays empty.
  bool pool_full = false;
  auto& spawns = m.fake(Mission_ActionSpawn, [&](Game, u8 n) {
    if (pool_full) return;
    g_EntitySlots[n]->object = unit(n).obj;
    g_EntitySlots[n]->record = unit(n).rec;
  });
  unit(12).rec->flags = 0;
  Entity_SpawnSlot(g(), 12, 1, 0);
  ASSERT_EQ(spawns.count(), 1u);
  EXPECT_EQ(spawns[0], std::make_tuple(u8{12}));
  // The slot had no record before the spawn, so this bit can only have been written after the unit
  // was registered.
  EXPECT_EQ(unit(12).rec->flags, 0x2u);
  EXPECT_EQ(placement_side(12), 1);

  g_EntitySlots[12]->object = UnitP{};
  g_EntitySlots[12]->record = RecordP{};
  pool_full = true;
  Entity_SpawnSlot(g(), 12, 2, 1);
  EXPECT_EQ(spawns.count(), 2u);
  // The side code is stored even though the spawn produced no unit.
  EXPECT_EQ(placement_side(12), 2);

  // A slot past the table or the mission's placements: nothing written, nothing spawned.
  const u8 before = placement_side(*g_EntityCount);
  // The count itself is the first number past the table, the closest bad value above; -1 is the
  // closest below.
  Entity_SpawnSlot(g(), *g_EntityCount, 1, 0);
  Entity_SpawnSlot(g(), -1, 1, 0);
  EXPECT_EQ(placement_side(*g_EntityCount), before);
  EXPECT_EQ(spawns.count(), 2u);
  EXPECT_FALSE(Entity_SlotObject(g(), 255));
  EXPECT_FALSE(Entity_SlotObject(g(), 12));
  EXPECT_EQ(Entity_SlotObject(g(), 2), g_EntitySlots[2]->object);
}

TEST_F(SlotServices, SideStatesMoveTheObjectiveUnits) {
  auto& routes = m.fake(MScript_OpUnitSetRoute);
  // Side 0 uses slots 28, 30, 31 and 32, and side 1 uses 29, 33, 34 and 35.
  for (s32 n = 28; n <= 35; ++n) add_unit_at(n, {.hit_points = 40});
  using Steps = std::vector<std::tuple<u8, u8>>;
  // Returns the route calls recorded from index from onward. Each state change adds two, so the
  // starting index grows by two per step.
  auto steps = [&](size_t from) { return Steps(routes.calls.begin() + static_cast<long>(from), routes.calls.end()); };

  unit(35).rec->event_flags = 0x8081;
  Entity_SetSideUnitsState(g(), 1, 0);
  EXPECT_EQ(unit(29).obj->hit_points, 0);
  EXPECT_EQ(steps(0), (Steps{{33, 4}, {34, 4}}));
  // State 0 clears 0x8080 and leaves the low bit; state 2 below sets the same two bits.
  EXPECT_EQ(unit(35).rec->event_flags, 0x1u);

  // Any side but 1 is side 0.
  unit(28).obj->hit_points = -5;
  Entity_SetSideUnitsState(g(), 7, 0);
  // Hit points already below zero are not raised to 0.
  EXPECT_EQ(unit(28).obj->hit_points, -5);
  EXPECT_EQ(steps(2), (Steps{{30, 4}, {31, 4}}));

  Entity_SetSideUnitsState(g(), 0, 1);
  EXPECT_EQ(steps(4), (Steps{{30, 8}, {31, 8}}));

  unit(28).rec->respawn_delay = 90;
  unit(32).rec->event_flags = 0x1;
  Entity_SetSideUnitsState(g(), 0, 2);
  EXPECT_EQ(unit(28).rec->respawn_delay, 0);
  EXPECT_EQ(steps(6), (Steps{{30, 2}, {31, 2}}));
  EXPECT_EQ(unit(32).rec->event_flags, 0x8081u);

  // Empty slots are skipped; other states do nothing.
  g_EntitySlots[32]->record = RecordP{};
  g_EntitySlots[28]->object = UnitP{};
  Entity_SetSideUnitsState(g(), 0, 0);
  Entity_SetSideUnitsState(g(), 0, 3);
  // Five calls with two routes each make 10. Slots 30 and 31 still get theirs although 28 and 32
  // are empty, and state 3 adds none.
  EXPECT_EQ(routes.count(), 10u);
}

TEST_F(SlotServices, TheSharedValuePassesThrough) {
  Entity_SetSharedValue(g(), 2.5f);
  EXPECT_EQ(Entity_GetSharedValue(g()), 2.5f);
  // The number comes back unchanged, with no check against the table size.
  EXPECT_EQ(Entity_SlotIndex(g(), 300), 300);
}

// Uses a bare GameMachine instead of the fixture, as address checks need no units.
TEST(SlotServicesRegistration, EveryAddress) {
  GameMachine m;
  expect_functions_at(
      {FUNCTION_AT(Entity_SetSlotLevel), FUNCTION_AT(Entity_RaiseSlotLevel), FUNCTION_AT(Entity_SetSharedValue),
       FUNCTION_AT(Entity_GetSharedValue), FUNCTION_AT(Entity_SetCounterPair), FUNCTION_AT(Entity_GetSideFlags),
       FUNCTION_AT(Entity_CountSideEvents), FUNCTION_AT(Entity_SlotIndex), FUNCTION_AT(Entity_SlotObject),
       FUNCTION_AT(Entity_SetSlotStep), FUNCTION_AT(Entity_SpawnSlot), FUNCTION_AT(Entity_SetSideUnitsState)});
  expect_data_at({{0x08a9edd0, "g_EntitySharedValue", 4}});
}

}  // namespace
