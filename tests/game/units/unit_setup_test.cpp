/*
 * Checks how Unit_InitRecord builds a unit from its placement, class and parameter rows, and which
 * companion objects and sounds Unit_SpawnAttachments and Unit_StartClassSounds add. Setup tests
 * fill the record, object and pose with garbage before the call, so a field that the set-up leaves
 * alone shows up as garbage. Attachments tests call the spawning functions directly and read the
 * fixture's spawns list. The two groups share RECF_KEPT: spawning sets it for some unit types, and
 * a later set-up keeps it and the attached object, so nothing is spawned twice.
 */
#include "game/collision/collision.h"
#include "game/engine/resources/res_registry.h"
#include "tests/game/units/unit_life_fixture.h"

namespace {

class Setup : public UnitLifeTest {
 protected:
  void SetUp() override {
    UnitLifeTest::SetUp();
    g_MissionWork->mission_index = 30;
    *g_FocusFarPoint = {unit_life::kFarPoint, 0, unit_life::kFarPoint, 0};
    // The fake resource is 0x100000 plus the fifth letter of the requested name, so a name with A
    // in that place gives 0x100041. A test can then tell which mesh was asked for from the address
    // alone.
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) { return 0x100000u + string_at(name.addr())[4]; });
  }
  // A unit whose record and object hold garbage, its placement planted; not registered.
  Unit planted(u8 type = 4, s16 class_id = 12) {
    Unit u = add_unit({.type = type, .class_id = class_id});
    const RecordP r = u.rec;
    // The record is copied before the fill because the loops below overwrite its pointers too. The
    // pose is reached through this copy, and the five pointers are put back from it afterwards.
    const UnitRecord bound = *r;
    for (u32 a = 0; a < 256; a += 4) m.poke<u32>(r.addr() + a, 0xABABABAB);
    // The fill starts at byte 32, so the first 32 bytes of the object keep what add_unit gave
    // them.
    for (u32 a = 32; a < 320; a += 4) m.poke<u32>(u.obj.addr() + a, 0xCDCDCDCD);
    for (u32 a = 0; a < 256; a += 4) m.poke<u32>(bound.pose.addr() + a, 0xEFEFEFEF);
    r->pose = bound.pose;
    r->placement = bound.placement;
    r->instance = bound.instance;
    r->class_record = bound.class_record;
    r->param_row = bound.param_row;
    // The three flag words start from zero rather than garbage. RECF_KEPT in the record flags is
    // read by the set-up, and the exact flag values compared later must come from the call alone.
    r->flags = 0;
    u.obj->unit_flags = 0;
    u.obj.as<GameObject>()->flags = 0;
    // With the slot emptied, finding the unit in it later proves that Unit_InitRecord registered
    // it.
    g_EntitySlots[u.slot]->object = UnitP{};
    g_EntitySlots[u.slot]->record = RecordP{};

    const Ptr<MissionPlacement> p = r->placement;
    p->side = 1;
    p->activation = 0x11;  // awake always, respawn code 1
    p->pos_x = 10;
    p->pos_y = 20;
    p->pos_z = 30;
    p->rot_x = 0.1f;
    p->rot_y = 0.2f;
    p->rot_z = 0.3f;
    p->route_row = 3;
    p->byte30 = 0x5A;
    p->event_flags = 0x10;
    // These values differ from one another so that a mixed-up source shows. The auxiliary row 2
    // and the 96-byte row 4 become addresses, and the class size of 250 becomes a scale of 2.5.
    r->instance.store<u8>(kInstanceAuxRow, 2);
    r->class_record->size = 250;
    r->param_row->base_hit_points = 77;
    r->param_row.store<u16>(kParamKillValue, 300);
    r->param_row.store<u8>(kParamRow96, 4);
    return u;
  }
  void init(const Unit& u) { Unit_InitRecord(g(), u.obj, u.rec, u.slot); }
};

TEST_F(Setup, EveryField) {
  Unit u = planted();
  const UnitP x = u.obj;
  const RecordP y = u.rec;
  const Ptr<UnitPoseBlock> z = y->pose;
  const ObjectP obj = as_object(x);
  init(u);

  // The placement offset is added to x and z but not to y. The fourth component is written as 0,
  // which replaces the garbage.
  EXPECT_TRUE(vec_bits({10 + unit_life::kPlaceOffset, 20, 30 + unit_life::kPlaceOffset, 0}, x->pos));
  EXPECT_TRUE(vec_bits({0.1f, 0.2f, 0.3f, 0}, x->rotation));
  EXPECT_TRUE(vec_bits({0.1f, 0.2f, 0.3f, 0}, x->velocity));
  EXPECT_TRUE(vec_bits({2.5f, 2.5f, 2.5f, 0}, *x.at<Vec4>(kUnitScale)));
  // Row addresses are the table base plus index times row size: 4 * 96 here, then 2 * 16, and 12 *
  // 32 for class 12.
  EXPECT_EQ(x.load<u32>(kUnitRow96), unit_life::kRows96 + 4 * 96);
  EXPECT_EQ(x.load<u32>(kUnitAuxRow), unit_life::kAuxRows + 2 * 16);
  EXPECT_EQ(x.load<u32>(kUnitNameRow), unit_life::kContPrm + 12 * 32);
  EXPECT_EQ(x->kill_value, 300);
  EXPECT_EQ(x->hit_points, 77);
  EXPECT_EQ(x->entity_slot, u.slot);
  EXPECT_EQ(x->placement_byte30, 0x5A);
  EXPECT_EQ(x->unit_flags, UNITF_SIDE1);
  EXPECT_EQ(obj->flags, OBJF_UNIT_8000000);

  // Both points take x and z from the far point but the height from the unit's own position, hence
  // the 20.
  EXPECT_TRUE(vec_bits({unit_life::kFarPoint, 20, unit_life::kFarPoint, 0}, y->aim_point));
  EXPECT_TRUE(vec_bits({unit_life::kFarPoint, 20, unit_life::kFarPoint, 0}, y->anchor_point));
  EXPECT_TRUE(vec_bits({0, 0, 0, 0}, y->pending_turn));
  EXPECT_TRUE(vec_bits(x->rotation, y->mount_angles));
  EXPECT_EQ(m.peek<u32>(y.addr() + 64), 0xABABABABu);  // the desired mount angles are not touched
  EXPECT_FALSE(y->target);
  // 255 stands for no slot, here as in assigned_target_slot and linked_part_slots. Slot 0 is a
  // real entry, so clearing these fields to zero would name a unit.
  EXPECT_EQ(y->target_slot, 255);
  EXPECT_EQ(y->target_time, 0);
  EXPECT_EQ(y->flags, RECF_KEPT);  // the type-4 attachment is made once
  EXPECT_EQ(y->action_flags, 0u);
  EXPECT_EQ(y->behaviour_flags, 0u);
  EXPECT_EQ(y->state, REC_RUNNING);
  EXPECT_EQ(y->respawn_budget, 10);
  EXPECT_EQ(y->attack_substate, 0);
  EXPECT_EQ(y->attack_timer, 0);
  EXPECT_EQ(y->step_timer, 0);
  EXPECT_EQ(y->step, 0);
  EXPECT_EQ(y->step_phase, 0);
  // The activation byte 0x11 has code 1 in bits 4 to 6, which selects 3600.
  EXPECT_EQ(y->respawn_delay, 3600);
  EXPECT_EQ(y->class_counter, 0);
  EXPECT_EQ(y->assigned_target_slot, 255);
  EXPECT_EQ(y->behaviour_radius, unit_life::kPlaceOffset);
  EXPECT_EQ(y->attached_object, 0u);
  EXPECT_EQ(y->turret_yaw, 0.0f);
  EXPECT_EQ(y->barrel_pitch, 0.0f);
  EXPECT_EQ(y->height_offset, 0.0f);
  EXPECT_EQ(y->class_counter_a, -1);
  EXPECT_EQ(y->class_counter_b, 0);
  EXPECT_EQ(y->marked_time, 0);
  EXPECT_EQ(y->event_flags, 0x10u);
  // The previous flags start equal to the current ones, so comparing the two right after set-up
  // shows no change.
  EXPECT_EQ(y->prev_event_flags, 0x10u);
  for (u8 s : y->linked_part_slots) EXPECT_EQ(s, 255);
  EXPECT_EQ(y->timed_shots, 0);
  EXPECT_EQ(y->strike_timer, 0);
  EXPECT_EQ(y->sound_handle, -1);

  Mtx rotation;
  const Ptr<Mtx> want(unit_life::kTemp);
  // The Euler call takes y, x and z in that order, so 0.2 comes before 0.1. The matrices are then
  // compared byte for byte, which holds only if the set-up passes the same angles in the same
  // order.
  Mtx_FromEuler(g(), want, 0.2f, 0.1f, 0.3f);
  rotation = *want;
  EXPECT_EQ(std::memcmp(&z->matrix, &rotation, sizeof(Mtx)), 0);
  Mtx identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
  EXPECT_EQ(std::memcmp(&*z.at<Mtx>(kPoseRestMatrix), &identity, sizeof(Mtx)), 0);
  for (u32 off : {kPoseVec128, kPoseVec144, kPoseVec160}) EXPECT_TRUE(vec_bits({0, 0, 0, 0}, *z.at<Vec4>(off)));
  for (DeviceState d : {z->pulse, z->cycle}) {
    EXPECT_EQ(d.counter + d.sub_counter + d.byte4 + d.phase + d.rising, 0);
    EXPECT_EQ(d.level, 100);
  }

  EXPECT_EQ(g_EntitySlots[u.slot]->object, x);
  EXPECT_EQ(g_EntitySlots[u.slot]->record, y);
  EXPECT_EQ(x->replay_kind, 5);  // placement type 4
  EXPECT_EQ(x->sound_kind, 5);   // class 12
}

TEST_F(Setup, OrderOfTheLaterSteps) {
  Unit u = planted(4, 173);
  auto& replay = m.fake(Entity_SetReplayKind, [&](Game, UnitP o, RecordP r) {
    // Registered before the replay kind, the attachments and the sounds.
    EXPECT_EQ(g_EntitySlots[u.slot]->object, o);
    EXPECT_EQ(g_EntitySlots[u.slot]->record, r);
  });
  m.fake(Unit_SpawnAttachments);
  m.fake(Unit_StartClassSounds);
  m.fake(Entity_SetSoundKind);
  // Building the unit leaves calls in the trace as well, so it is emptied just before the set-up
  // runs. Class 173 is used because it also makes the focus call that must come last.
  m.trace.clear();
  init(u);
  std::vector<std::string> t = m.trace;
  // Play mode queries are dropped from the list, so the test does not depend on how often or where
  // the mode is read.
  std::erase(t, "Config_GetPlayMode");
  EXPECT_EQ(t, (std::vector<std::string>{"Entity_SetReplayKind", "Unit_SpawnAttachments", "Unit_StartClassSounds",
                                         "Entity_SetSoundKind", "Entity_FocusAddPairFirst"}));
  EXPECT_EQ(replay.count(), 1u);
}

TEST_F(Setup, PerClassRules) {
  auto& first = m.fake(Entity_FocusAddPairFirst);
  auto& second = m.fake(Entity_FocusAddPairSecond);
  auto& inc = m.fake(Entity_FocusIncClass167Count);
  auto& special = m.fake(Entity_FocusSetSpecialSlot);
  auto& mesh = m.fake(Obj_SetGlobalColliderMesh);
  const struct {
    s16 class_id;
    s8 mission;
    const char* mesh;  // its name's fifth letter picks the fake resource
    bool tracked;
  } cases[] = {{173, 30, nullptr, false}, {218, 30, nullptr, false}, {167, 24, nullptr, true},
               {168, 25, nullptr, true},  {167, 23, nullptr, false}, {215, 30, nullptr, false},
               {180, 30, "MESHA", false}, {202, 30, "MESHA", false}, {204, 30, "MESHA", false},
               {228, 30, "MESHB", false}, {201, 30, "MESHC", false}, {229, 30, nullptr, false}};
  for (const auto& c : cases) {
    g_MissionWork->mission_index = c.mission;
    // Mesh calls are cleared for each case and checked inside the loop. The focus fakes are not
    // cleared, so their counts after the loop cover all the classes together.
    mesh.calls.clear();
    Unit u = planted(4, c.class_id);
    init(u);
    EXPECT_EQ((u.rec->behaviour_flags & BEHF_HUD_TRACKED) != 0, c.tracked) << c.class_id;
    EXPECT_EQ(u.rec->respawn_budget, c.class_id == 229 ? 0 : 10);
    ASSERT_EQ(mesh.count(), c.mesh ? 1u : 0u) << c.class_id;
    if (c.mesh) {
      EXPECT_EQ(std::get<0>(mesh[0]), as_object(u.obj));
      EXPECT_EQ(std::get<1>(mesh[0]), 0x100000u + c.mesh[4]);
    }
  }
  ASSERT_EQ(first.count(), 1u);
  EXPECT_EQ(std::get<0>(first[0]), 2);
  EXPECT_EQ(std::get<0>(second[0]), 3);
  // The two calls match the two tracked rows, class 167 in mission 24 and class 168 in mission 25.
  // Class 167 in mission 23 must not add a third.
  EXPECT_EQ(inc.count(), 2u);
  EXPECT_EQ(std::get<0>(special[0]), 7);
}

TEST_F(Setup, FromTheMissionData) {
  // Scale: class size 0 gives the default on all three axes.
  Unit a = planted();
  a.rec->class_record->size = 0;
  // No name, auxiliary or 96-byte row; no step program.
  a.rec->class_record->class_id = 0;
  // The value that means no row differs by field: 0 for the class and the auxiliary row, 255 for
  // the 96-byte row and the route row. The first three leave null addresses, and the missing route
  // puts the record straight into REC_PROGRAM_DONE.
  a.rec->instance.store<u8>(kInstanceAuxRow, 0);
  a.rec->param_row.store<u8>(kParamRow96, 255);
  a.rec->placement->route_row = 255;
  init(a);
  EXPECT_TRUE(vec_bits({unit_life::kDefaultScale, unit_life::kDefaultScale, unit_life::kDefaultScale, 0},
                       *a.obj.at<Vec4>(kUnitScale)));
  EXPECT_EQ(a.obj.load<u32>(kUnitNameRow) + a.obj.load<u32>(kUnitAuxRow) + a.obj.load<u32>(kUnitRow96), 0u);
  EXPECT_EQ(a.rec->state, REC_PROGRAM_DONE);

  // Event flags: 0x40000 marks the object, 0x80000 the unit airborne, 0x400000 and 0x800000
  // the object flags of the end.
  const struct {
    u8 type;
    u32 events;
    u16 kill_value;
    u32 object_flags;
    u32 unit_flags;
  } cases[] = {
      {4, 0x40000, 300, OBJF_UNIT_EVENT_40000 | OBJF_UNIT_8000000, UNITF_SIDE1},
      {4, 0x80000, 300, OBJF_UNIT_8000000, UNITF_SIDE1 | UNITF_AIRBORNE},
      {2, 0, 300, OBJF_UNIT_2000000 | OBJF_UNIT_8000000, UNITF_SIDE1},
      {4, 0x400000, 300, OBJF_UNIT_2000000 | OBJF_UNIT_8000000, UNITF_SIDE1},
      {4, 0x800000, 300, 0, UNITF_SIDE1},
      {8, 0, 0, 0, UNITF_SIDE1},  // stage units worth nothing lose 0x8000000
      {9, 0, 0, 0, UNITF_SIDE1},
      {4, 0, 0, OBJF_UNIT_8000000, UNITF_SIDE1},
      {9, 0, 1, OBJF_UNIT_8000000, UNITF_SIDE1},
  };
  for (const auto& c : cases) {
    Unit u = planted(c.type);
    u.rec->placement->event_flags = c.events;
    u.rec->param_row.store<u16>(kParamKillValue, c.kill_value);
    // Kind 0 would set a flag of its own on the unit's object and upset the exact comparison
    // below.
    u.rec->param_row->byte11 = 7;  // a type-9 unit with no attachment
    init(u);
    EXPECT_EQ(as_object(u.obj)->flags, c.object_flags) << int(c.type) << " " << c.events;
    EXPECT_EQ(u.obj->unit_flags, c.unit_flags) << int(c.type) << " " << c.events;
  }
}

// The collision sphere takes the scale's size, so that a segment through the unit hits it and
// one passing just outside that size does not.
TEST_F(Setup, TheCollisionSphereFollowsTheClassSize) {
  const struct {
    s16 size;
    f32 radius;
  } cases[] = {{250, 2.5f}, {2000, 20.0f}, {0, unit_life::kDefaultScale}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Unit u = planted();
    u.rec->class_record->size = c.size;
    const ObjectP obj = as_object(u.obj);
    // The garbage fill also covered the shape, and Coll_TestObject would otherwise work from that
    // value.
    obj->coll_shape = 0;  // a created object has no box
    init(u);
    EXPECT_EQ(obj->coll_radius, c.radius);

    const Vec4 centre = obj->pos;
    // The segment runs 100 to either side of the centre along x and is shifted by dy in y. The
    // direction, delta and length have to agree, since the probe carries all three: 200 along a
    // unit x axis. The probe is cleared on each call, so hitObject can only come from this test.
    const auto segment_hits = [&](f32 dy) {
      const CollProbeP q(unit_life::kTemp);
      *q = CollProbe{};
      q->start = Vec4{centre.x - 100.0f, centre.y + dy, centre.z, 1.0f};
      q->end = Vec4{centre.x + 100.0f, centre.y + dy, centre.z, 1.0f};
      q->delta = Vec4{200.0f, 0.0f, 0.0f, 0.0f};
      q->dir = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
      q->length = q->hitDist = 200.0f;
      const s32 hit = Coll_TestObject(g(), obj, q, 1);
      EXPECT_EQ(hit != 0, q->hitObject == obj.addr());
      return hit != 0;
    };
    EXPECT_TRUE(segment_hits(0.0f));
    // For a size of 250 the radius is 2.5, so a segment 2.25 off the centre hits and one 2.75 off
    // misses.
    EXPECT_TRUE(segment_hits(c.radius * 0.9f));
    EXPECT_FALSE(segment_hits(c.radius * 1.1f));
  }
}

// The planted kill value of 300 is zeroed in the parameter row itself as well as in the unit. It
// has to happen before the object flags are worked out, because a type-8 unit loses
// OBJF_UNIT_8000000 only when its value is 0.
TEST_F(Setup, MultiplayerZeroesTheRowsKillValue) {
  play_mode = 2;
  Unit u = planted(8);
  init(u);
  EXPECT_EQ(u.obj->kill_value, 0);
  EXPECT_EQ(u.rec->param_row.load<u16>(kParamKillValue), 0);
  EXPECT_EQ(as_object(u.obj)->flags & OBJF_UNIT_8000000, 0u);
}

TEST_F(Setup, RespawnDelay) {
  const s16 delays[8] = {150, 3600, 1800, 1800, 150, 1800, 5400, 1200};
  for (u8 code = 0; code < 8; ++code) {
    Unit u = planted();
    // The delay index is bits 4 to 6. Bit 7 and the mode in the low bits are set in all the cases
    // and must be ignored: code 1 gives 0x93 and 3600, code 7 gives 0xF3 and 1200.
    u.rec->placement->activation = static_cast<u8>(code << 4 | 0x83);
    init(u);
    EXPECT_EQ(u.rec->respawn_delay, delays[code]) << int(code);
  }
}

TEST_F(Setup, ASecondSetUpKeepsTheAttachments) {
  std::vector<u32> seen;
  // The fake notes the attached object as spawning finds it. With RECF_KEPT the old address is
  // still there; without it the field has already been cleared to 0.
  m.fake(Unit_SpawnAttachments, [&](Game, UnitP, RecordP r) { seen.push_back(r->attached_object); });
  Unit u = planted();
  u.rec->flags = RECF_KEPT | RECF_PLAYER_DAMAGE | RECF_HIT_PROOF;
  u.rec->attached_object = 0x09390000;
  init(u);
  EXPECT_EQ(u.rec->flags, RECF_KEPT);
  EXPECT_EQ(u.rec->attached_object, 0x09390000u);
  // The fake does not set RECF_KEPT, and it is dropped here by hand, so the second call acts as a
  // first set-up.
  u.rec->flags = RECF_PLAYER_DAMAGE;
  init(u);
  EXPECT_EQ(seen, (std::vector<u32>{0x09390000u, 0u}));
}

TEST_F(Setup, ASlotPastTheTableRegistersNothing) {
  Unit u = planted();
  const EntitySlot before = *g_EntitySlots[0];
  // The slot number is still stored in the unit, but no table entry may be written. An entry takes
  // 8 bytes, so an unchecked write for slot 255 would land at 8 * 255, the word read below.
  Unit_InitRecord(g(), u.obj, u.rec, 255);
  EXPECT_EQ(u.obj->entity_slot, 255);
  EXPECT_EQ(g_EntitySlots[0]->object, before.object);
  EXPECT_EQ(m.peek<u32>(g_EntitySlots.addr + 8 * 255), 0u);  // the word past the table
  Unit_InitRecord(g(), u.obj, u.rec, -1);
  // A negative slot registers nothing either, and the entry that planted emptied stays empty.
  EXPECT_FALSE(g_EntitySlots[u.slot]->object);
}

TEST_F(Setup, SmallHelpers) {
  Unit u = planted();
  u.rec->event_flags = 0x55;
  u.rec->prev_event_flags = 0;
  // The unit pointer is null here, so the latch has to work from the record alone.
  Unit_LatchFlags(g(), UnitP{}, u.rec);
  EXPECT_EQ(u.rec->prev_event_flags, 0x55u);
  Unit_LatchFlags(g(), UnitP{}, RecordP{});  // no record: nothing

  *g_FocusFarPoint = {1, 2, 3, 4};
  // Each pair has one argument that differs from 1 and 0xffff, and none of them may touch the far
  // point. Unit_FileCtor takes no arguments and does write it.
  for (auto [a, b] : {std::pair{0, 0xffff}, std::pair{1, 0xfffe}, std::pair{2, 0xffff}}) {
    Unit_FileInit(g(), a, b);
    EXPECT_TRUE(vec_bits({1, 2, 3, 4}, *g_FocusFarPoint));
  }
  Unit_FileCtor(g());
  EXPECT_TRUE(vec_bits({unit_life::kFarPoint, 0, unit_life::kFarPoint, 0}, *g_FocusFarPoint));
}

class Attachments : public UnitLifeTest {
 protected:
  Unit unit_of(u8 type, s16 class_id, u8 model_row = 0) {
    Unit u = add_unit({.type = type, .class_id = class_id});
    u.rec->class_record->model_row = model_row;
    // The four components differ, so a copy that drops or swaps one, the fourth included, is
    // caught.
    u.obj->pos = {11, 22, 33, 44};
    return u;
  }
};

TEST_F(Attachments, CompanionObjectsOfTypeFive) {
  const struct {
    s16 class_id;
    // Class 201 gets its own object whatever the model row. Other classes depend on the row: 133
    // gives an object whose user word is the address of that row, 8 * 133 bytes into the table,
    // and 134 gives none.
    u8 model_row;
    s32 spawned;  // 0 none
    u32 user_word;
  } cases[] = {{201, 200, 87, 0}, {5, 133, 77, unit_life::kModelPrm + 8 * 133}, {5, 134, 0, 0}};
  for (const auto& c : cases) {
    spawns.clear();
    Unit u = unit_of(5, c.class_id, c.model_row);
    Unit_SpawnAttachments(g(), u.obj, u.rec);
    // The flag is set even when nothing was spawned, so a unit without a companion is not looked
    // at again.
    EXPECT_EQ(u.rec->flags, RECF_KEPT);
    EXPECT_EQ(u.rec->attached_object, 0u);  // not kept
    ASSERT_EQ(spawns.size(), c.spawned ? 1u : 0u) << c.class_id;
    if (!c.spawned) continue;
    EXPECT_EQ(spawns[0].class_no, c.spawned);
    EXPECT_EQ(spawns[0].owner, u.obj.addr());
    EXPECT_EQ(spawns[0].user_word, c.user_word);
    // Once only.
    Unit_SpawnAttachments(g(), u.obj, u.rec);
    EXPECT_EQ(spawns.size(), 1u);
  }
}

TEST_F(Attachments, BeamObjectOfTypeThree) {
  // Classes 30, 31 and 233 get no beam even with weapon kind 6. RECF_KEPT is set beforehand to
  // show that it does not hold this spawn back, unlike the type-5 companions.
  for (s16 c : {5, 30, 31, 233}) {
    spawns.clear();
    Unit u = unit_of(3, c);
    u.rec->param_row->level_kind1 = 6;
    u.rec->flags = RECF_KEPT;  // not asked
    Unit_SpawnAttachments(g(), u.obj, u.rec);
    ASSERT_EQ(spawns.size(), c == 5 ? 1u : 0u) << c;
    if (c != 5) continue;
    EXPECT_EQ(spawns[0].class_no, 88);
    EXPECT_EQ(spawns[0].user_word, 5u);
    const ObjectP beam(spawns[0].object);
    EXPECT_EQ(u.rec->attached_object, beam.addr());
    EXPECT_TRUE(vec_bits({0, unit_life::kBeamRise, 0, 0}, u.obj->velocity));
    EXPECT_TRUE(vec_bits({11, 22, 33, 44}, beam->pos));
    // The unit's position goes into rot2 as well as pos, fourth component included.
    EXPECT_TRUE(vec_bits({11, 22, 33, 44}, beam->rot2));
  }
  // Another weapon kind: none. A full pool: nothing kept, nothing written through it.
  Unit other = unit_of(3, 5);
  other.rec->param_row->level_kind1 = 5;
  spawns.clear();
  Unit_SpawnAttachments(g(), other.obj, other.rec);
  EXPECT_TRUE(spawns.empty());
  spawn_fails = true;
  other.rec->param_row->level_kind1 = 6;
  // The planted 0x1234 has to be replaced by 0 when the spawn fails, so no stale address stays
  // behind. The unit still gets its rise velocity.
  other.rec->attached_object = 0x1234;
  Unit_SpawnAttachments(g(), other.obj, other.rec);
  EXPECT_EQ(other.rec->attached_object, 0u);
  EXPECT_TRUE(vec_bits({0, unit_life::kBeamRise, 0, 0}, other.obj->velocity));
}

TEST_F(Attachments, TypeFourByTheMissionScript) {
  const struct {
    s16 count;
    u32 word;
    bool spawned;
    u8 byte;
  } cases[] = {{0, 1, false, 0}, {1, 0x3, true, 0}, {1, 0x2, true, 1}, {2, 0x4, false, 0}};
  // Both rows that spawn have bit 1 set in the script word, and the byte passed on is 1 when bit 0
  // is clear: 0x3 gives 0 and 0x2 gives 1. A count of 0 or a word of 0x4 spawns nothing, yet
  // RECF_KEPT is set all the same.
  for (const auto& c : cases) {
    spawns.clear();
    m.poke<s16>(unit_life::kScript + 40, c.count);
    m.poke<u32>(unit_life::kSection10, c.word);
    Unit u = unit_of(4, 5);
    Unit_SpawnAttachments(g(), u.obj, u.rec);
    EXPECT_EQ(u.rec->flags, RECF_KEPT);
    ASSERT_EQ(spawns.size(), c.spawned ? 1u : 0u) << c.word;
    if (!c.spawned) continue;
    EXPECT_EQ(spawns[0].class_no, 78);
    EXPECT_EQ(spawns[0].byte, c.byte);
    Unit_SpawnAttachments(g(), u.obj, u.rec);
    EXPECT_EQ(spawns.size(), 1u);
  }
}

TEST_F(Attachments, EffectObjectsOfTypeNine) {
  struct Event {
    u32 kind;
    AttachEventPayload payload;
  };
  std::vector<Event> events;
  // The payload is copied during the call, since its address may lead to a temporary. An address
  // of 0 means an event without payload, which kind 2 below relies on, so the size is checked only
  // when there is one.
  m.fake(Replay_RecordEvent, [&](Game, ObjectP, u32 kind, u32 payload, u32 size) {
    events.push_back({kind, payload ? m.peek<AttachEventPayload>(payload) : AttachEventPayload{}});
    if (payload) { EXPECT_EQ(size, 28u); }
  });
  auto& param_b = m.fake(Model_SetParamB);
  auto& sounds = m.fake(Replay_PlaySound);
  const struct {
    s8 kind;
    s32 class_no;
    s16 subtype;
    bool owned;
    u32 user_word;
    f32 param_b;  // 0: not set
    u16 code, param;
  } cases[] = {
      {0, 81, 1094, true, 0, unit_life::kAttachA, 0x1046, 100},
      {1, 82, 0, true, 1, 0, 0x2000, 1},
      {3, 90, 1105, false, 0, unit_life::kAttachB, 0x3051, 500},
      {5, 2, 1088, false, 0, unit_life::kAttachA, 64, 100},
  };
  for (const auto& c : cases) {
    spawns.clear();
    events.clear();
    param_b.calls.clear();
    Unit u = unit_of(9, 5);
    u.rec->param_row->byte11 = static_cast<u8>(c.kind);
    Unit_SpawnAttachments(g(), u.obj, u.rec);
    ASSERT_EQ(spawns.size(), 1u) << int(c.kind);
    const ObjectP a(spawns[0].object);
    EXPECT_EQ(spawns[0].class_no, c.class_no);
    EXPECT_EQ(spawns[0].subtype, c.subtype);
    // Kinds 0 and 1 name the unit as owner of the new object, while 3 and 5 pass none. In all four
    // cases the record keeps the object's address.
    EXPECT_EQ(spawns[0].owner, c.owned ? u.obj.addr() : 0u);
    EXPECT_EQ(spawns[0].user_word, c.user_word);
    EXPECT_EQ(u.rec->attached_object, a.addr());
    EXPECT_TRUE(vec_bits({11, 22, 33, 44}, a->pos));
    ASSERT_EQ(param_b.count(), c.param_b != 0 ? 1u : 0u);
    if (c.param_b != 0) { EXPECT_EQ(param_b[0], std::make_tuple(a, c.param_b)); }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, REPLAY_EV_ATTACHMENT);
    EXPECT_EQ(events[0].payload.x, 11.0f);
    EXPECT_EQ(events[0].payload.y, 22.0f);
    EXPECT_EQ(events[0].payload.z, 33.0f);
    EXPECT_EQ(events[0].payload.code, c.code);
    EXPECT_EQ(events[0].payload.param, c.param);
    // Kind 0 is the one case here that marks the unit's own object, with flag 8.
    EXPECT_EQ(as_object(u.obj)->flags, c.kind == 0 ? 8u : 0u);
  }
  // The sound fake is not cleared between cases, so a single one of the four kinds plays a sound.
  EXPECT_EQ(sounds.count(), 1u);
  EXPECT_EQ(std::get<0>(sounds[0]), 0x3000002bu);

  // Kind 6 takes its parent's position, or its own when the parent slot is empty.
  Unit parent = unit_of(4, 5);
  parent.obj->pos = {-1, -2, -3, -4};
  // The three slots are one that is in use, one with no unit in it and 255 for no parent. The last
  // two must fall back to the unit's own position.
  for (u8 slot : {u8(parent.slot), u8{200}, u8{255}}) {
    spawns.clear();
    Unit u = unit_of(9, 5);
    u.rec->param_row->byte11 = 6;
    u.rec->instance.store<u8>(kInstanceParent, slot);
    Unit_SpawnAttachments(g(), u.obj, u.rec);
    const ObjectP a(spawns.at(0).object);
    EXPECT_TRUE(vec_bits(slot == parent.slot ? Vec4{-1, -2, -3, -4} : Vec4{11, 22, 33, 44}, a->pos)) << int(slot);
  }

  // Kind 2: once, down, with event 25 and no payload.
  events.clear();
  spawns.clear();
  Unit k2 = unit_of(9, 5);
  k2.rec->param_row->byte11 = 2;
  Unit_SpawnAttachments(g(), k2.obj, k2.rec);
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].class_no, 83);
  EXPECT_EQ(k2.rec->attached_object, spawns[0].object);
  // Kind 2 sets RECF_KEPT, and that stops the second call below from spawning or recording again.
  EXPECT_EQ(k2.rec->flags, RECF_KEPT);
  EXPECT_EQ(k2.rec->behaviour_flags, BEHF_KIND2_ATTACHED);
  EXPECT_NE(k2.obj->unit_flags & UNITF_DOWN, 0u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, REPLAY_EV_KIND2_ATTACHED);
  Unit_SpawnAttachments(g(), k2.obj, k2.rec);
  EXPECT_EQ(spawns.size(), 1u);
  EXPECT_EQ(events.size(), 1u);

  // Other kinds: nothing; a full pool: nothing kept, set or recorded.
  events.clear();
  spawns.clear();
  param_b.calls.clear();
  Unit none = unit_of(9, 5);
  none.rec->param_row->byte11 = 4;
  Unit_SpawnAttachments(g(), none.obj, none.rec);
  EXPECT_TRUE(spawns.empty());
  spawn_fails = true;
  // Kind 0 would normally set the model parameter and record an event, so the empty lists show
  // that both are skipped when the spawn fails.
  none.rec->param_row->byte11 = 0;
  Unit_SpawnAttachments(g(), none.obj, none.rec);
  EXPECT_EQ(none.rec->attached_object, 0u);
  EXPECT_EQ(param_b.count(), 0u);
  EXPECT_TRUE(events.empty());
}

TEST_F(Attachments, ClassObjectsAndSounds) {
  Unit a = unit_of(4, 97);
  // RECF_KEPT holds back the type-4 script object, which leaves the class object as the single
  // spawn. It also shows that class objects do not ask for this flag. Class 97 does not keep the
  // address, whereas 173 and 215 do.
  a.rec->flags = RECF_KEPT;
  Unit_SpawnAttachments(g(), a.obj, a.rec);
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].class_no, 82);
  EXPECT_EQ(spawns[0].user_word, 4u);
  EXPECT_EQ(a.rec->attached_object, 0u);
  for (s16 c : {173, 215}) {
    spawns.clear();
    Unit u = unit_of(4, c);
    u.rec->flags = RECF_KEPT;
    Unit_SpawnAttachments(g(), u.obj, u.rec);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].class_no, 85);
    EXPECT_EQ(u.rec->attached_object, spawns[0].object);
  }

  // The fake returns 17 as the handle. Class 165 must store it in the record; class 166 plays
  // nothing, so its planted -1 stays and the count is 2 for three units.
  auto& sounds = m.fake(Replay_PlaySound, [](Game, u32, Vec4P, Vec4P, Vec4P, s8, f32, f32) { return 17; });
  Unit_StartClassSounds(g(), a.obj, a.rec);
  Unit b = unit_of(4, 165);
  b.rec->sound_handle = -1;
  Unit_StartClassSounds(g(), b.obj, b.rec);
  Unit c = unit_of(4, 166);
  c.rec->sound_handle = -1;
  Unit_StartClassSounds(g(), c.obj, c.rec);
  ASSERT_EQ(sounds.count(), 2u);
  EXPECT_EQ(sounds[0], std::make_tuple(0x30000092u, a.obj.at(&CombatUnit::pos), Vec4P{}, Vec4P{}, s8{-1}, 0.0f, 0.0f));
  EXPECT_EQ(std::get<0>(sounds[1]), 0x03000004u);
  EXPECT_EQ(b.rec->sound_handle, 17);
  EXPECT_EQ(c.rec->sound_handle, -1);
}

}  // namespace
