#include <vector>

#include "tests/game/units/units_fixture.h"

namespace {

class EntitySlots : public UnitTest {
 protected:
  // Slot n holding nothing, an object only, or an object and a record (unit n's).
  enum Words { kEmpty, kObjectOnly, kBoth };
  void fill_slot(s32 n, Words w) {
    const Unit u = unit(n);
    g_EntitySlots[n]->object = w == kEmpty ? UnitP{} : u.obj;
    g_EntitySlots[n]->record = w == kBoth ? u.rec : RecordP{};
    u.obj->entity_slot = static_cast<s16>(n);
    u.rec->state = REC_RUNNING;
  }
  std::vector<u8> table_bytes() {
    std::vector<u8> v(kEntitySlots * sizeof(EntitySlot) + 16);
    for (size_t i = 0; i < v.size(); ++i) v[i] = m.peek<u8>(g_EntitySlots.addr + static_cast<u32>(i));
    return v;
  }
};

TEST_F(EntitySlots, ActivePlayerAndOutOfPlayByModeSlotAndWords) {
  struct Case {
    s8 mode;
    s32 slot;
    Words words;
    s32 active, player, out_of_play;
  } cases[] = {
      // single play: slot 0 is the player, slot 1 never counts
      {0, 0, kObjectOnly, 1, 1, 1},
      {0, 0, kEmpty, 0, 1, 1},
      {0, 1, kBoth, 0, 0, 1},
      {0, 2, kObjectOnly, 0, 0, 1},
      {0, 2, kBoth, 1, 0, 0},
      {0, 3, kBoth, 1, 0, 0},
      {0, 254, kBoth, 1, 0, 0},
      // play mode 2: slots 0..3 are players, active with an object alone
      {2, 0, kObjectOnly, 1, 1, 1},
      {2, 1, kObjectOnly, 1, 1, 1},
      {2, 3, kObjectOnly, 1, 1, 1},
      {2, 3, kEmpty, 0, 0, 1},
      {2, 4, kObjectOnly, 0, 0, 1},
      {2, 4, kBoth, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " slot " << c.slot << " words " << c.words);
    play_mode = c.mode;
    fill_slot(c.slot, c.words);
    EXPECT_EQ(Entity_IsSlotActive(g(), c.slot), c.active);
    EXPECT_EQ(Entity_IsPlayerSlot(g(), c.slot), c.player);
    EXPECT_EQ(Entity_IsSlotOutOfPlay(g(), c.slot), c.out_of_play);
  }
}

TEST_F(EntitySlots, NumbersOutsideTheTableAreNoSlot) {
  // Whatever lies around the table, a number outside 0..254 is answered as 255.
  m.poke<u32>(g_EntitySlots.addr - 8, unit(9).obj.addr());
  m.poke<u32>(g_EntitySlots.addr + 255 * 8, unit(9).obj.addr());
  m.poke<u32>(g_EntitySlots.addr + 255 * 8 + 4, unit(9).rec.addr());
  for (s8 mode : {0, 2}) {
    play_mode = mode;
    for (s32 n : {255, 256, -1, 0x10000}) {
      SCOPED_TRACE(n);
      EXPECT_EQ(Entity_IsSlotActive(g(), n), 0);
      EXPECT_EQ(Entity_IsPlayerSlot(g(), n), 0);
      EXPECT_EQ(Entity_IsSlotOutOfPlay(g(), n), 1);
    }
  }
}

TEST_F(EntitySlots, OutOfPlayByRecordState) {
  Unit u = add_unit();
  for (u8 state : {REC_WAITING, REC_PROGRAM_DONE, REC_RUNNING, REC_DESTROYED, REC_REMOVED, u8{5}}) {
    u.rec->state = state;
    const s32 want = state == REC_WAITING || state == REC_DESTROYED || state == REC_REMOVED ? 1 : 0;
    EXPECT_EQ(Entity_IsOutOfPlay(g(), u.obj, u.rec), want) << int(state);
    EXPECT_EQ(Entity_IsSlotOutOfPlay(g(), u.slot), want) << int(state);
  }
  EXPECT_EQ(Entity_IsOutOfPlay(g(), u.obj, RecordP{}), 1);  // no record: out of play
  // Play mode 2 keeps the players in play without a record; the slot number is signed.
  play_mode = 2;
  for (s16 slot : {s16{0}, s16{3}, s16{-1}}) {
    u.obj->entity_slot = slot;
    EXPECT_EQ(Entity_IsOutOfPlay(g(), u.obj, RecordP{}), 0) << slot;
  }
  u.obj->entity_slot = 4;
  EXPECT_EQ(Entity_IsOutOfPlay(g(), u.obj, RecordP{}), 1);
}

TEST_F(EntitySlots, Hostility) {
  Unit a = add_unit(), b = add_unit();
  struct Case {
    u32 a, b;
    s32 want;
  } cases[] = {
      {UNITF_SIDE0, UNITF_SIDE1, 1},
      {UNITF_SIDE0, UNITF_SIDE0, 0},
      {UNITF_SIDE0 | UNITF_SIDE1, UNITF_SIDE1, 1},  // 0x4 is looked at first
      {UNITF_SIDE1 | UNITF_SIDE2, UNITF_SIDE2, 1},  // then 0x2
      {UNITF_SIDE2, UNITF_SIDE0 | UNITF_SIDE2, 0},
      {0, UNITF_SIDE1, 0},  // no side: hostile to nobody
      {UNITF_SIDE1, 0, 1},  // but others are hostile to it
      {UNITF_AIRBORNE, 0, 0},
  };
  for (const Case& c : cases) {
    a.obj->unit_flags = c.a;
    b.obj->unit_flags = c.b;
    EXPECT_EQ(Entity_IsHostile(g(), a.obj, b.obj), c.want) << std::hex << c.a << " " << c.b;
  }
  EXPECT_EQ(Entity_IsHostile(g(), a.obj, UnitP{}), 0);
}

TEST_F(EntitySlots, TestMaskSpreadsWorkOverFrames) {
  Unit u = add_unit_at(6);
  struct Case {
    u32 frame, mask;
    s32 want;
  } cases[] = {{5, 3, 0}, {2, 3, 1}, {10, 3, 1}, {6, 31, 1}, {38, 31, 1}, {7, 31, 0}, {0, 0, 1}};
  for (const Case& c : cases) {
    g_MissionWork->frame_counter = c.frame;
    EXPECT_EQ(Entity_TestMask(g(), u.obj, c.mask), c.want) << c.frame << " " << c.mask;
  }
  u.obj->entity_slot = -1;  // sign-extended: every mask bit set
  g_MissionWork->frame_counter = 0xFFFFFFFF;
  EXPECT_EQ(Entity_TestMask(g(), u.obj, 0xFFFFFFFF), 1);
}

TEST_F(EntitySlots, ValidSlotTypeAndHostilesInRadius) {
  Unit me = add_unit({.flags = UNITF_SIDE0});
  Unit near_enemy = add_unit({.flags = UNITF_SIDE1});
  Unit far_enemy = add_unit({.flags = UNITF_SIDE1});
  Unit friend_unit = add_unit({.flags = UNITF_SIDE0});
  Unit gone = add_unit({.flags = UNITF_SIDE1, .record = false});
  me.obj->pos = {100, 0, 100, 0};
  near_enemy.obj->pos = {140, 30, 60, 0};
  far_enemy.obj->pos = {151, 0, 100, 0};
  friend_unit.obj->pos = {100, 0, 100, 0};
  gone.obj->pos = {100, 0, 100, 0};
  player->pos = {100, 0, 100, 0};
  player->unit_flags = UNITF_SIDE1;
  // The player (slot 0) counts in single play: active with an object alone.
  EXPECT_EQ(Entity_CountInRadius(g(), me.obj, 50.0f), 2);
  EXPECT_EQ(Entity_CountInRadius(g(), me.obj, 40.0f), 1);  // 40 exactly on x and z: outside
  *g_EntityCount = 300;                                    // scans stop at the table's end
  EXPECT_EQ(Entity_CountInRadius(g(), me.obj, 50.0f), 2);

  // Valid: slot 1..254, a record, hit points and the HUD's tracking bit.
  near_enemy.rec->behaviour_flags = BEHF_HUD_TRACKED;
  EXPECT_EQ(Entity_IsSlotValid(g(), near_enemy.obj), 1);
  near_enemy.obj->hit_points = 0;
  EXPECT_EQ(Entity_IsSlotValid(g(), near_enemy.obj), 0);
  EXPECT_EQ(Entity_IsSlotValid(g(), player), 0);
  near_enemy.obj->hit_points = 5;
  near_enemy.obj->entity_slot = 255;
  EXPECT_EQ(Entity_IsSlotValid(g(), near_enemy.obj), 0);

  // The HUD type, signed, of the slot that holds the object.
  *g_EntityCount = 8;
  far_enemy.rec->param_row->hud_type = 200;
  EXPECT_EQ(Entity_FindSlotType(g(), far_enemy.obj), -56);
  EXPECT_EQ(Entity_FindSlotType(g(), player), 0);  // no record to read
  EXPECT_EQ(Entity_FindSlotType(g(), unit(40).obj), 0);

  // A placement count past the table: the scan stops at its end and never reads the words
  // behind it, here a unit with a HUD type.
  Unit behind = add_unit_at(41);
  behind.rec->param_row->hud_type = 7;
  g_EntitySlots[41]->object = UnitP{};
  m.poke<u32>(g_EntitySlots.addr + 255 * 8, behind.obj.addr());
  m.poke<u32>(g_EntitySlots.addr + 255 * 8 + 4, behind.rec.addr());
  *g_EntityCount = 300;
  EXPECT_EQ(Entity_FindSlotType(g(), behind.obj), 0);
}

TEST_F(EntitySlots, MissionRecordThroughTheImagesJumpTable) {
  // The image decides which kind reads which section: here kinds 1..7 in reverse.
  const u32 blocks[8] = {0x088d24a4, 0x088d256c, 0x088d2550, 0x088d2534,
                         0x088d2518, 0x088d24f0, 0x088d24d4, 0x088d24ac};
  for (s32 k = 0; k < 8; ++k) *g_MissionRecordJumpTable[k] = blocks[k];
  const u32 sizes[8] = {0, 24, 16, 16, 16, 20, 16, 24};  // by kind: sections 7, 6, ... 1
  for (s32 kind = 1; kind < 8; ++kind) {
    const s32 section = 8 - kind;
    EXPECT_EQ(Entity_GetMissionRecord(g(), kind, 3, 2), level_section(section) + sizes[kind] * 14) << kind;
  }
  EXPECT_EQ(Entity_GetMissionRecord(g(), 0, 3, 2), 0u);
  EXPECT_EQ(Entity_GetMissionRecord(g(), 1, 0, 0), level_section(7));
  EXPECT_EQ(Entity_GetMissionRecord(g(), 8, 0, 0), 0u);
  EXPECT_EQ(Entity_GetMissionRecord(g(), -1, 0, 0), 0u);
  for (s32 kind = 0; kind < 8; ++kind) EXPECT_EQ(Entity_GetMissionRecord(g(), kind, 3, 255), 0u);
  *g_MissionRecordJumpTable[5] = 0x088d2500;  // no block of the function
  EXPECT_DEATH(Entity_GetMissionRecord(g(), 5, 0, 0), "UNKNOWN INDIRECT TARGET 088d2500 from 088d2428");
}

TEST_F(EntitySlots, Levels) {
  struct Case {
    s32 base;
    s8 offset;
    s32 want;
  } cases[] = {{1, 1, 1}, {0, 1, 0}, {0, 0, 0}, {3, 1, 3}, {3, 2, 3}, {2, -3, 0}, {255, 3, 255}};
  for (const Case& c : cases) {
    level_offset = c.offset;
    EXPECT_EQ(Entity_ResolveLevel(g(), c.base), c.want) << c.base << " " << int(c.offset);
  }
  EXPECT_EQ(Entity_OffsetLevel(g(), 1, 1), 2);
  EXPECT_EQ(Entity_OffsetLevel(g(), 1, 5), 3);
  EXPECT_EQ(Entity_OffsetLevel(g(), 1, -5), 0);
  EXPECT_EQ(Entity_OffsetLevel(g(), 255, -5), 255);
}

TEST_F(EntitySlots, StepProgram) {
  set_route(4, {0x0010, 0x0021, 0xFFE0});
  Unit u = add_unit({.type = 2, .route = 4});
  u.rec->step_timer = 99;
  u.rec->step_phase = 1;
  Entity_SetStep(g(), u.obj, u.rec, 0x301);  // the low byte
  EXPECT_EQ(u.rec->step, 1);
  EXPECT_EQ(u.rec->step_phase, 0);
  EXPECT_EQ(u.rec->step_timer, 0);
  EXPECT_EQ(Entity_GetStepCommand(g(), u.rec), 0x0021u);
  Entity_AdvanceStep(g(), u.obj, u.rec);
  EXPECT_EQ(Entity_GetStepCommand(g(), u.rec), 0xFFE0u);
  Entity_MarkStepStarted(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->step_phase, 1);
  Entity_ResetStep(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->step, 0);
  EXPECT_EQ(u.rec->step_phase, 0);
  EXPECT_EQ(Entity_GetStepCommand(g(), u.rec), 0x0010u);

  // Past the 32 commands, or without a route: no command.
  set_route(5, {1, 2});
  (g_MissionObjTables->routes + 6)->steps[0] = 0x1234;  // what a 33rd step would read
  u.rec->placement->route_row = 5;
  Entity_SetStep(g(), u.obj, u.rec, 31);
  EXPECT_EQ(Entity_GetStepCommand(g(), u.rec), 0xFFFFu);
  Entity_SetStep(g(), u.obj, u.rec, 32);
  EXPECT_EQ(Entity_GetStepCommand(g(), u.rec), 0xFFFFu);
  Entity_SetStep(g(), u.obj, u.rec, 255);
  EXPECT_EQ(Entity_GetStepCommand(g(), u.rec), 0xFFFFu);
  Entity_AdvanceStep(g(), u.obj, u.rec);  // 255 wraps to 0
  EXPECT_EQ(u.rec->step, 0);
  EXPECT_EQ(Entity_GetStepCommand(g(), u.rec), 1u);
  u.rec->placement->route_row = kNoRoute;
  EXPECT_EQ(Entity_GetStepCommand(g(), u.rec), 0xFFFFu);

  EXPECT_EQ(Entity_IsType2Placement(g(), u.rec), 1);
  u.rec->placement->type = 3;
  EXPECT_EQ(Entity_IsType2Placement(g(), u.rec), 0);
  Entity_MarkProgramDone(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->state, REC_PROGRAM_DONE);
}

TEST_F(EntitySlots, ClearingSlotsAndSmallHelpers) {
  Unit u = add_unit_at(7);
  Entity_ClearSlot(g(), u.obj, 0);
  EXPECT_FALSE(g_EntitySlots[7]->object);
  EXPECT_FALSE(g_EntitySlots[7]->record);

  // A unit that was never registered clears nothing, inside the table or around it.
  Unit v = add_unit_at(8);
  m.poke<u32>(g_EntitySlots.addr + 255 * 8, 0xAAAAAAAA);
  const std::vector<u8> before = table_bytes();
  for (s16 slot : {s16{255}, s16{-1}, s16{1000}}) {
    v.obj->entity_slot = slot;
    Entity_ClearSlot(g(), v.obj, 0);
  }
  EXPECT_EQ(table_bytes(), before);

  u.rec->event_flags = 0x12;
  u.rec->prev_event_flags = 0x10;
  EXPECT_EQ(Entity_EventFlagsChanged(g(), 0, u.rec, 0x2), 1);
  EXPECT_EQ(Entity_EventFlagsChanged(g(), 0, u.rec, 0x10), 0);
  EXPECT_EQ(Entity_EventFlagsChanged(g(), 0, RecordP{}, 0xFFFFFFFF), 0);

  const u32 v4 = units_mem::kScratch;
  m.poke(v4, Vec4{1, 2, 3, 4});
  Entity_ZeroVec4(g(), 0, Ptr<Vec4>(v4));
  EXPECT_TRUE(vec_bits({0, 0, 0, 0}, m.peek<Vec4>(v4)));
  Entity_Noop(g(), 1, 2);
}

}  // namespace
