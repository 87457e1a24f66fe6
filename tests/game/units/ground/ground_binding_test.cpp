// Binding a ground unit to its mission data: links, speed by type, level, the first weapon
// slot, a mount's place on its parent and the type-3 modes. The record set-up, the level
// records and the slot deactivation are faked to record their calls.
#include "tests/game/units/ground/ground_fixture.h"

namespace {

class GroundBinding : public GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    init = &m.fake(Unit_InitRecord);
    deactivate = &m.fake(Entity_DeactivateSlot);
    radar = &m.fake(Entity_FocusSetRadarSlot);
    // The level record names its arguments.
    m.fake(Entity_GetMissionRecord,
           [](Game, s32 kind, s32 row, u8 level) { return static_cast<u32>(0x100000 * kind + 0x100 * row + level); });
    m.trace.clear();
  }
  void bind(const GroundUnit& u) { Ground_BindRecord(g(), u.obj, u.rec, u.row_slot, g_MissionObjTables.ptr(), u.slot); }
  // A unit whose record is blank, as at creation.
  GroundUnit blank(UnitSpec desc) {
    GroundUnit u = ground(desc);
    const Ptr<UnitPoseBlock> pose = u.rec->pose;
    *u.rec = UnitRecord{};
    u.rec->pose = pose;
    *u.row_slot = 0;
    return u;
  }

  FakeCalls<UnitP, RecordP, s32>* init = nullptr;
  FakeCalls<s32>* deactivate = nullptr;
  FakeCalls<s32>* radar = nullptr;
};

TEST_F(GroundBinding, LinksTheMissionDataAndTheRowSpeedByType) {
  GroundUnit u{};
  for (u8 type = 2; type <= 9; ++type) {
    u = blank({.type = type});
    const Ptr<UnitParamRow> row(g_MissionNpcTables->param_rows[type - 1] + kUnitParamRowSize[type] * u.slot);
    row.as<u8>().store<f32>(24, 12.5f);
    row->level_kind1 = 3;
    row->level_row1 = -2;
    instance_of(u)->level_base = 2;
    bind(u);
    EXPECT_EQ(u.rec->placement, g_MissionObjTables->placements + u.slot);
    EXPECT_EQ(u.rec->instance, g_MissionObjTables->instances[type - 1] + u.slot);
    EXPECT_EQ(u.rec->param_row, row);
    EXPECT_EQ(*u.row_slot, row.addr());
    EXPECT_EQ(u.rec->owner_slot, u.row_slot.addr());
    EXPECT_EQ(u.rec->class_record, g_MissionNpcTables->classes + u.slot);
    EXPECT_EQ(u.rec->speed, ground_type_has_speed(type) ? 12.5f : 0.0f) << int(type);
    EXPECT_EQ(u.rec->weapon1.level, 2);  // base 2 with the fixture's level offset 1
    EXPECT_EQ(u.rec->weapon1.record, 0x300000u - 0x200u + 2u);
    ASSERT_EQ(init->count(), type - 1u);
    EXPECT_EQ((*init)[type - 2], std::make_tuple(u.obj, u.rec, u.slot));
  }
  // Bound again (a return): the row's speed and the level of the current offset.
  u.rec->speed = 1.0f;
  level_offset = 3;
  bind(u);
  EXPECT_EQ(u.rec->speed, 12.5f);
  EXPECT_EQ(u.rec->weapon1.level, 3);  // 2 + 3 - 1 clamps to 3

  // A placement of no ground type links nothing.
  GroundUnit stray = blank({.type = 4});
  (g_MissionObjTables->placements + stray.slot)->type = 0;
  bind(stray);
  EXPECT_FALSE(stray.rec->instance);
  EXPECT_FALSE(stray.rec->param_row);
  EXPECT_EQ(stray.rec->weapon1.level, kNoLevel);
  EXPECT_EQ(stray.rec->weapon1.record, 0u);
}

TEST_F(GroundBinding, MountsArePlacedOnTheirParentAndListedUpToFour) {
  GroundUnit parent = ground({.type = 5});
  parent.obj->pos = Vec4{100.0f, 10.0f, 200.0f, 0.0f};
  Mtx_Identity(g(), parent.rec->pose.as<Mtx>());
  for (u8& s : parent.rec->linked_part_slots) s = 255;
  parent.rec->linked_part_slots[1] = 77;  // already taken
  std::vector<GroundUnit> mounts;
  for (s32 i = 0; i < 4; ++i) {
    GroundUnit m6 = blank({.type = 6});
    instance_of(m6)->parent_slot = static_cast<u8>(parent.slot);
    instance_of(m6)->offset[0] = static_cast<s16>(i);
    instance_of(m6)->offset[1] = 5;
    instance_of(m6)->offset[2] = -7;
    bind(m6);
    EXPECT_TRUE(vec_bits(Vec4{100.0f + i, 15.0f, 193.0f, 0.0f}, m6.obj->pos)) << i;
    mounts.push_back(m6);
  }
  // Three free bytes: the fourth mount is placed but not listed.
  const u8 want[4] = {static_cast<u8>(mounts[0].slot), 77, static_cast<u8>(mounts[1].slot),
                      static_cast<u8>(mounts[2].slot)};
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(parent.rec->linked_part_slots[i], want[i]);
  EXPECT_EQ(radar->count(), 0u);
  EXPECT_EQ(deactivate->count(), 0u);

  // A parent of another type shows on the radar in missions 2, 3 and 16.
  GroundUnit tank = ground({.type = 4});
  Mtx_Identity(g(), tank.rec->pose.as<Mtx>());
  for (const s8 mission : {s8{2}, s8{3}, s8{16}, s8{4}}) {
    g_MissionWork->mission_index = mission;
    GroundUnit m6 = blank({.type = 6});
    instance_of(m6)->parent_slot = static_cast<u8>(tank.slot);
    radar->calls.clear();
    bind(m6);
    ASSERT_EQ(radar->count(), mission == 4 ? 0u : 1u) << int(mission);
    if (mission != 4) { EXPECT_EQ(std::get<0>((*radar)[0]), tank.slot); }
  }

  // No parent in the slot, or slot 255: the mount's slot is deactivated, the unit unplaced.
  for (const u8 slot : {u8{200}, u8{255}}) {
    GroundUnit m6 = blank({.type = 6});
    instance_of(m6)->parent_slot = slot;
    m6.obj->pos = Vec4{1.0f, 2.0f, 3.0f, 0.0f};
    deactivate->calls.clear();
    bind(m6);
    ASSERT_EQ(deactivate->count(), 1u);
    EXPECT_EQ(std::get<0>((*deactivate)[0]), m6.slot);
    EXPECT_TRUE(vec_bits(Vec4{1.0f, 2.0f, 3.0f, 0.0f}, m6.obj->pos));
  }
}

TEST_F(GroundBinding, TypeThreeRowsAndInstancesChooseTheBeamAndAntiObjectModes) {
  const struct {
    s8 kind;
    s8 anti;
    u32 flags;
  } cases[] = {
      {kGroundBeamKind, 0, GBF_BEAM}, {1, 1, GBF_NO_AI}, {kGroundBeamKind, 1, GBF_BEAM | GBF_NO_AI}, {1, 2, 0}};
  for (const auto& c : cases) {
    GroundUnit u = blank({.type = 3});
    Ptr<UnitParamRow>(g_MissionNpcTables->param_rows[2] + kUnitParamRowSize[3] * u.slot)->level_kind1 = c.kind;
    instance_of(u)->anti_object = c.anti;
    bind(u);
    EXPECT_EQ(u.rec->behaviour_flags, c.flags) << int(c.kind) << " " << int(c.anti);
  }
  // Other types take neither mode from the same fields.
  GroundUnit u = blank({.type = 4});
  Ptr<UnitParamRow>(g_MissionNpcTables->param_rows[3] + kUnitParamRowSize[4] * u.slot)->level_kind1 = kGroundBeamKind;
  instance_of(u)->anti_object = 1;
  bind(u);
  EXPECT_EQ(u.rec->behaviour_flags, 0u);
}

TEST_F(GroundBinding, ResetSpeedRestoresTheRowSpeedOfMovingTypesOnly) {
  for (u8 type = 2; type <= 9; ++type) {
    GroundUnit u = ground({.type = type});
    u.row<u8>().store<f32>(24, 7.0f);
    u.rec->speed = 2.0f;
    Ground_ResetSpeed(g(), u.obj, u.rec, u.row_slot);
    EXPECT_EQ(u.rec->speed, ground_type_has_speed(type) ? 7.0f : 2.0f) << int(type);
  }
}

}  // namespace
