/*
 * Checks how a unit's flag word, replay kind, sound kind and key-unit status follow from its
 * placement type, class id, side and mission. Tables of cases drive the tests: a row builds its
 * own unit with unit_of, one routine runs on it, and the written field or the answer is compared
 * whole. The mission index in g_MissionWork selects the jump-table entry a routine follows, so a
 * test that plants an entry must set the index to that same slot. Those entries are guest code
 * addresses, which is why the cases refer to raw block addresses.
 */
#include "tests/game/units/unit_life_fixture.h"

namespace {

class UnitFlags : public UnitLifeTest {
 protected:
  void SetUp() override {
    UnitLifeTest::SetUp();
    // Both per-mission flag tables hold 120 bytes of u32 words, entries 0 to 29, so 30 is the
    // first index that reads neither.
    g_MissionWork->mission_index = 30;  // past the per-mission tables
  }
  Unit unit_of(u8 type, s16 class_id, u32 flags = 0) {
    Unit u = add_unit({.type = type, .flags = flags, .class_id = class_id});
    return u;
  }
};

TEST_F(UnitFlags, FromThePlacement) {
  // The first case starts with all of these bits and the two kept ones set, so it shows in one go
  // what initialisation wipes and what survives it.
  constexpr u32 kCleared =
      UNITF_OUT_OF_PLAY | UNITF_DOWN | UNITF_DESTROYED | UNITF_PLAYER_KILL | UNITF_HIT | UNITF_DAMAGED | 0xF;
  constexpr u32 kKept = UNITF_VISIBLE | UNITF_ATTACKED;
  const struct {
    // Side 0x81 gives side 1 plus the placement flag from its top bit, while 2 and 3 both end as
    // side 2.
    u8 type, side, target_bits;
    u32 before, after;
    bool hit_proof;
  } cases[] = {
      {1, 0x00, 0, kCleared | kKept, kKept | UNITF_SIDE0 | UNITF_AIRBORNE, false},
      {7, 0x81, 0, 0, UNITF_SIDE1 | UNITF_PLACEMENT_FLAG | UNITF_AIRBORNE, false},
      {6, 0x02, 0, 0, UNITF_SIDE2 | UNITF_TYPE6, false},
      {4, 0x03, 0, 0, UNITF_SIDE2, false},
      // Stage targets by their instance's variant bits: 0x1 and 0x2 together end with
      // 0x200000 set and 0x400000 clear.
      {8, 0x00, 0x3, UNITF_RULE_400000, UNITF_SIDE0 | UNITF_RULE_200000, false},
      {8, 0x00, 0x1, UNITF_RULE_400000, UNITF_SIDE0, false},
      {8, 0x00, 0x2, 0, UNITF_SIDE0 | UNITF_RULE_200000, false},
      {8, 0x01, 0x4, UNITF_RULE_400000, UNITF_SIDE1 | UNITF_RULE_400000, true},
      {8, 0x00, 0x8, 0, UNITF_SIDE0, false},
  };
  for (const auto& c : cases) {
    Unit u = unit_of(c.type, 0, c.before);
    u.rec->placement->side = c.side;
    u.rec->instance.store<u8>(kInstanceTargetBits, c.target_bits);
    Entity_InitUnitFlags(g(), u.obj, u.rec);
    EXPECT_EQ(u.obj->unit_flags, c.after) << u.slot;
    // Comparing the whole word means the hit-proof row also proves that no other record flag came
    // with it.
    EXPECT_EQ(u.rec->flags == RECF_HIT_PROOF, c.hit_proof) << u.slot;
  }
}

TEST_F(UnitFlags, MissionRules) {
  const u32 blocks[] = {0x088d27bc, 0x088d2824, 0x088d288c, 0x088d28f0, 0x088d2954,
                        0x088d2988, 0x088d29bc, 0x088d29f0, 0x088d2a44, 0x088d2a74};
  const struct {
    s32 block;
    s16 class_id;
    u32 flags;
  } cases[] = {
      {0, 14, UNITF_AIRBORNE},
      {0, 147, UNITF_AIRBORNE},
      {1, 15, UNITF_AIRBORNE},
      {0, 193, 0},
      // Block 2 goes on into block 3's rule.
      {2, 147, UNITF_AIRBORNE},
      {2, 193, UNITF_NO_GRID_QUERY},
      {2, 109, UNITF_RULE_200000},
      {3, 193, UNITF_NO_GRID_QUERY},
      {3, 109, UNITF_RULE_200000},
      {3, 14, UNITF_AIRBORNE},  // the class rule
      {3, 147, UNITF_AIRBORNE},
      {4, 207, UNITF_NO_GRID_QUERY},
      {4, 193, 0},
      {5, 165, UNITF_RULE_200000},
      {6, 351, UNITF_RULE_200000},
      {7, 309, UNITF_RULE_200000},
      {7, 314, UNITF_RULE_200000},
      {8, 195, UNITF_RULE_200000},
      {8, 165, 0},
      {9, 193, 0},
  };
  // Entry 12 is rewritten for each case while the index stays at 12. The second table keeps the
  // fixture's neutral block here, so the flags come from the first table and the class rules
  // alone.
  g_MissionWork->mission_index = 12;
  for (const auto& c : cases) {
    *g_UnitMissionFlagTable[12] = blocks[c.block];
    Unit u = unit_of(4, c.class_id);
    Entity_ApplyMissionUnitFlags(g(), u.obj, u.rec);
    EXPECT_EQ(u.obj->unit_flags, c.flags) << c.block << " class " << c.class_id;
  }
  // The second table: variant units of some missions leave play.
  *g_UnitMissionFlagTable[12] = blocks[5];
  *g_UnitMissionOutTable[12] = 0x088d2bfc;
  // The two tables add up: class 165 gets 0x200000's flag from block 5 and then the out-of-play
  // flag. Class 166 goes through the same two blocks, matches neither and keeps 0.
  Unit out = unit_of(4, 165);
  Unit other = unit_of(4, 166);
  Entity_ApplyMissionUnitFlags(g(), out.obj, out.rec);
  Entity_ApplyMissionUnitFlags(g(), other.obj, other.rec);
  EXPECT_EQ(out.obj->unit_flags, UNITF_RULE_200000 | UNITF_OUT_OF_PLAY);
  EXPECT_EQ(other.obj->unit_flags, 0u);
}

TEST_F(UnitFlags, ClassRulesHoldEverywhereAndMissionsPastTheTablesHaveNoOther) {
  // Every table entry a word that names no block: a mission index of 30 or more, or a
  // negative one, never reads them.
  fill_table(g_UnitMissionFlagTable, 0x12345678);
  fill_table(g_UnitMissionOutTable, 0x12345678);
  const struct {
    s16 class_id;
    u32 flags;
  } cases[] = {{14, UNITF_AIRBORNE},
               {85, UNITF_AIRBORNE},
               {181, UNITF_AIRBORNE},
               {246, UNITF_AIRBORNE},
               {173, UNITF_CLASS_1000000 | UNITF_CLASS_2000000},
               {215, UNITF_CLASS_1000000 | UNITF_CLASS_2000000},
               {63, UNITF_CLASS_4000000},
               {193, 0},
               {109, 0}};
  // -1 guards the lower bound: a signed test against 30 alone would let it through to the planted
  // words, which would trap.
  for (s8 mission : {30, 31, 127, -1}) {
    g_MissionWork->mission_index = mission;
    for (const auto& c : cases) {
      Unit u = unit_of(4, c.class_id);
      Entity_ApplyMissionUnitFlags(g(), u.obj, u.rec);
      EXPECT_EQ(u.obj->unit_flags, c.flags) << c.class_id;
    }
  }
  auto& noop = m.fake(Entity_Noop);
  Unit u = unit_of(4, 1);
  Entity_ApplyMissionUnitFlags(g(), u.obj, u.rec);
  EXPECT_EQ(noop[0], std::make_tuple(u.obj.addr(), u.rec.addr()));
}

TEST_F(UnitFlags, ATableWordNamingNoBlockTraps) {
  // The index has to be below 30 for the entry to be read. The planted word lies between two real
  // blocks, 0x088d27bc and 0x088d2824, so being near a block is not enough; the address must match
  // one exactly.
  g_MissionWork->mission_index = 3;
  *g_UnitMissionFlagTable[3] = 0x088d2800;
  Unit u = unit_of(4, 1);
  EXPECT_DEATH(Entity_ApplyMissionUnitFlags(g(), u.obj, u.rec), "UNKNOWN INDIRECT TARGET 088d2800 from 088d276c");
}

TEST_F(UnitFlags, ReplayKind) {
  const struct {
    u8 type;
    u8 model_row;
    u32 record_flags;
    u8 kind;
  } cases[] = {
      {0, 0, 0, 2},
      {1, 0, 0, 7},
      {2, 0, 0, 8},
      {3, 0, 0, 6},
      {4, 0, 0, 5},
      {5, 0, 0, 6},
      {6, 0, 0, 2},
      {7, 0, 0, 11},
      {9, 0, 0, 77},  // unchanged
      {1, 129, RECF_REPLAY_16, 15},
      {4, 130, 0, 15},
      {1, 0, RECF_REPLAY_16, 16},
      {1, 134, RECF_REPLAY_16, 11},  // the model row overrides the 16
      {9, 200, RECF_REPLAY_16, 16},  // but not for type 9
      {9, 200, 0, 77},
  };
  for (const auto& c : cases) {
    Unit u = unit_of(c.type, 1);
    // 77 is a marker no rule writes, so a result of 77 means that the routine left the field
    // alone, as it does for type 9 without the record flag.
    u.obj->replay_kind = 77;
    u.rec->class_record->model_row = c.model_row;
    u.rec->flags = c.record_flags;
    Entity_SetReplayKind(g(), u.obj, u.rec);
    EXPECT_EQ(u.obj->replay_kind, c.kind) << int(c.type) << " " << int(c.model_row);
  }
  // Stage units: the key units are kind 9, the others 10, and no model-row rule follows.
  g_MissionWork->mission_index = 4;
  *g_UnitScriptedClassTable[4] = 0x088d44dc;  // class 245
  for (s16 c : {245, 240, 241, 167, 1}) {
    Unit u = unit_of(8, c);
    // Row 134 turns a type 1 unit's kind into 11 in the table above, so getting 9 or 10 here shows
    // that the row was ignored.
    u.rec->class_record->model_row = 134;
    Entity_SetReplayKind(g(), u.obj, u.rec);
    EXPECT_EQ(u.obj->replay_kind, c == 1 ? 10 : 9) << c;
  }
}

TEST_F(UnitFlags, KeyUnits) {
  const u32 blocks[] = {0x088d4494, 0x088d44b8, 0x088d44dc, 0x088d4500, 0x088d4548, 0x088d456c, 0x088d4644};
  const struct {
    s32 block;
    s16 class_id;
    bool key;
  } cases[] = {{0, 157, true},  {1, 157, true},  {1, 158, false}, {2, 245, true}, {3, 196, true},
               {3, 309, true},  {3, 197, false}, {4, 205, true},  {5, 188, true}, {5, 193, true},
               {5, 194, false}, {6, 157, false}, {6, 208, false}};
  // 17 is the last entry of the scripted-class table, which has 72 bytes or 18 words; the loop
  // over missions further down also takes 18, one past it.
  g_MissionWork->mission_index = 17;
  for (const auto& c : cases) {
    *g_UnitScriptedClassTable[17] = blocks[c.block];
    Unit u = unit_of(8, c.class_id);
    EXPECT_EQ(Entity_IsScriptedClass(g(), u.obj, u.rec), c.key ? 1 : 0) << c.block << " " << c.class_id;
  }
  // Classes 208..213 in mission 8 of the mode-1 configuration, any mission index.
  for (s8 mission : {17, 18}) {
    // Entry 17 still holds the last block of the loop above, which accepted neither 157 nor 208. A
    // key answer here therefore comes from the configuration and the class range, whose upper end
    // 214 just misses.
    g_MissionWork->mission_index = mission;
    const struct {
      s8 b327, id;
      s16 class_id;
      bool key;
    } modes[] = {{1, 8, 208, true}, {1, 8, 213, true}, {1, 8, 214, false}, {0, 8, 210, false}, {1, 7, 210, false}};
    for (const auto& c : modes) {
      byte327 = c.b327;
      mission_id = c.id;
      Unit u = unit_of(8, c.class_id);
      EXPECT_EQ(Entity_IsScriptedClass(g(), u.obj, u.rec), c.key ? 1 : 0) << c.class_id;
    }
  }
}

TEST_F(UnitFlags, SoundKind) {
  const struct {
    u8 type;
    s16 class_id;
    u8 kind;
  } cases[] = {{1, 0, 1},   {5, 0, 11},  {7, 0, 7},    {4, 0, 0},   {4, 97, 1},  {4, 290, 3},
               {1, 228, 5}, {4, 312, 9}, {5, 226, 10}, {1, 313, 0}, {7, 328, 0}, {2, 12, 5}};
  for (const auto& c : cases) {
    Unit u = unit_of(c.type, c.class_id);
    // The marker 99 proves that a kind of 0 is really written. Class rules beat the type: type 7
    // alone gives 7, but class 328 makes it 0.
    u.obj->sound_kind = 99;
    Entity_SetSoundKind(g(), u.obj, u.rec);
    EXPECT_EQ(u.obj->sound_kind, c.kind) << int(c.type) << " " << c.class_id;
  }
}

}  // namespace
