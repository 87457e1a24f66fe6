// The ground unit's class handler with every routine it calls faked, so that each test sees the
// handler's own work and the order of its calls: creation, the update's order and its gates,
// height, the wreck, removal and return, hits with their forwarding, kill counters and radio
// reports, release and the two draw passes.
#include "tests/game/units/ground/ground_fixture.h"
#include "tests/support/registration.h"

#include <cstring>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/gfx/sort/object_sort.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/units/beam_attack.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/units/pursuer_ai.h"
#include "game/units/special_units.h"
#include "game/units/targets/targets.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_model.h"

namespace {

// The handler finds this parameter through the object's user word; the index it points to is
// stored 16 bytes further on, so that space must stay free.
constexpr u32 kGroundSpawnParam = units_mem::kScratch + 0x40100;
constexpr u32 kGroundHit = units_mem::kScratch + 0x40200;
// One 320-byte object per slot: slot 3 lies at kObjects + 960. The release test puts its attached
// object at + 0x8000, beyond slots 0 to 101.
constexpr u32 kObjects = units_mem::kScratch + 0x50000;  // objects created through the handler
constexpr u32 kGroundCamera = units_mem::kScratch + 0x48000;
constexpr u8 kDrawModel = 10, kDrawBillboard = 11;  // the draw blocks' messages in the tests' table
// Handler blocks in the order SetUp plants them: create, update, destroy, draw model, draw
// billboard, hit, and last the block that does nothing. The handler picks its work by the table's
// value, so a value that matches no block traps.
constexpr u32 kBlocks[7] = {0x088ed748, 0x088eda1c, 0x088ee624, 0x088ee6cc, 0x088ee9d0, 0x088eebc0, 0x088ef208};
// With a step of 0.01 and a cap of 0.5 the pitch of a sinking wreck is full after about 50
// updates, long before the thousandth.
constexpr f32 kSurfaceMargin = 5.0f, kSinkPitchStep = 0.01f, kSinkPitchMax = 0.5f, kSinkDrop = 0.25f;
constexpr f32 kSpinnerDrawStep = 0.5f, kNodeDrive = 2.0f;

// Drives Ground_UnitHandler by messages. The fakes answer from the fields below, which a test may
// change between two messages, and they record their arguments and names. Tests read those records
// together with the unit's object, record and work area.
class GroundObject : public GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    // Every message from 0 to 27 first gets the block that does nothing. The handled messages are
    // set after this loop, which would otherwise overwrite them.
    for (u32 i = 0; i < 28; ++i) *g_GroundMessageTable[i] = kBlocks[6];
    *g_GroundMessageTable[MSG_CREATE] = kBlocks[0];
    *g_GroundMessageTable[MSG_UPDATE] = kBlocks[1];
    *g_GroundMessageTable[MSG_DESTROY] = kBlocks[2];
    *g_GroundMessageTable[kDrawModel] = kBlocks[3];
    *g_GroundMessageTable[kDrawBillboard] = kBlocks[4];
    *g_GroundMessageTable[MSG_HIT] = kBlocks[5];
    // Round values let the tests work out their results by hand: a beacon's far point at x 1000
    // with the offset 10 must give 1010.
    m.plant(k_GroundSurfaceMargin, kSurfaceMargin);
    m.plant(k_GroundSinkPitchStep, kSinkPitchStep);
    m.plant(k_GroundSinkPitchMax, kSinkPitchMax);
    m.plant(k_GroundSinkDrop, kSinkDrop);
    m.plant(k_GroundSpinnerDrawStep, kSpinnerDrawStep);
    m.plant(k_GroundNodeDrive, kNodeDrive);
    m.plant(k_GroundBeaconX4, 10.0f);
    m.plant(k_GroundBeaconY, 20.0f);
    m.plant(k_GroundBeaconZ4, 30.0f);
    m.plant(k_GroundBeaconX5, 40.0f);
    m.plant(k_GroundBeaconZ5, 50.0f);

    // Kept in a field so that tests can check the arguments and see a second binding when a
    // removed unit returns.
    bind = &m.fake(Ground_BindRecord, [](Game, UnitP o, RecordP r, Ptr<u32> slot, Ptr<MissionObjTables> t, s32 index) {
      // Bound as the binding binds, and the record flags cleared as Unit_InitRecord clears them.
      const Ptr<MissionPlacement> p = t->placements + index;
      r->placement = p;
      // Instance tables are indexed by type minus 1, so type 4 reads instances[3]. A type of 0
      // would index before the table.
      r->instance = t->instances[p->type - 1] + index;
      r->class_record = g_MissionNpcTables->classes + index;
      // The row table is indexed by type minus 1 but the row size by the type itself. The row's
      // address is the table's base plus size times slot index.
      r->param_row = Ptr<UnitParamRow>(g_MissionNpcTables->param_rows[p->type - 1] +
                                       kUnitParamRowSize[p->type] * static_cast<u32>(index));
      *slot = r->param_row.addr();
      r->owner_slot = slot.addr();
      // Bits outside RECF_KEPT are lost at each binding, so a test must set its record flags after
      // create(), and a returning unit starts without its old ones.
      r->flags &= RECF_KEPT;
      // This also brings a destroyed or removed record back to running, which the return tests
      // rely on.
      r->state = REC_RUNNING;
      o->entity_slot = static_cast<s16>(index);
    });
    m.fake(Ground_AttackStep);
    m.fake(Ground_RunBehaviour);
    m.fake(Ground_RunTurn);
    m.fake(Ground_RunMove);
    fake_class_services();
    m.fake(Entity_MissionEventUpdate);
    m.fake(Unit_RunBeamAttack);
    m.fake(Unit_RunFlightAi);
    m.fake(Unit_InitBeamAttack);
    m.fake(Unit_LaunchAtSlots);
    m.fake(Unit_TickMarkTimer);
    // The height is read from the field at the time of the call, so a test can move the ground
    // between two updates.
    m.fake(Unit_GroundHeight, [this](Game, UnitP, RecordP) { return ground_height; });
    // The height is written even when surface_found is 0, so the handler has to go by the returned
    // value.
    m.fake(Target_SurfaceHeight, [this](Game, Ptr<f32> out, ObjectP, s32) {
      *out = surface;
      return surface_found;
    });
    // This fake does set the bits, because the creation test reads them back from the object.
    m.fake(Obj_SetFlags, [](Game, ObjectP o, u32 bits) { o->flags |= bits; });
    set_state = &m.fake(Obj_SetState);
    model_kind = &m.fake(Obj_SetModelKind);
    m.fake(Obj_SetSubtype);
    // The hit record is copied at the moment of sending, since the handler may go on using the
    // same memory. The message is not delivered: a receiver's hit points stay as they were.
    send = &m.fake(Obj_Send, [this](Game, ObjectP, ObjectP, u8, u32 arg) {
      sent.push_back(m.peek<HitRecord>(arg));
      return 0;
    });
    // Any handle resolves to lock_target. A test makes a unit the player's target by storing the
    // unit's own object there.
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32) { return lock_target; });
    m.fake(Replay_StopSound);
    m.fake(Replay_RecordEvent);
    ground_kill = &m.fake(Config_AddGroundKill);
    air_kill = &m.fake(Config_AddAirKill);
    gun_kill = &m.fake(Config_AddGunKill);
    type5_kill = &m.fake(Config_AddType5Kill);
    net = &m.fake(NetStats_CreditGroundKill);
    // The code of each report stays in the fake's calls. The event record is copied only when one
    // is passed, so events can be shorter than the list of codes.
    radio = &m.fake(Radio_OnUnitEvent, [this](Game, s32, u32 e) {
      if (e) events.push_back(m.peek<UnitEventRecord>(e));
    });
    m.trace.clear();
  }

  // A unit created through the handler from its own placement.
  GroundUnit create(UnitSpec desc, f32 height = 0.0f) {
    // The placement, tables and slot come from the fixture; the object is a separate one in
    // kObjects, which the handler itself then builds up.
    const Unit placed = add_unit(desc);
    const UnitP o(kObjects + 320 * static_cast<u32>(placed.slot));
    *o = CombatUnit{};
    // Flags, hit points and height must be in place before the create message, because creation
    // decides by them: a type-7 unit of side 0x2 gets GRF_GUN_KILL, and one at height 0 is put on
    // the ground.
    o->unit_flags = desc.flags;
    o->hit_points = desc.hit_points;
    o->pos = Vec4{5.0f, height, 6.0f, 0.0f};
    o.as<GameObject>()->user_word = kGroundSpawnParam;
    Ptr<UnitSpawnParam> p(kGroundSpawnParam);
    p->tables = g_MissionObjTables.ptr();
    p->index = Ptr<s32>(kGroundSpawnParam + 16);
    *p->index = placed.slot;
    // With a null position the object keeps the place written above: a type-7 unit created at
    // height 300 is still at 300 afterwards.
    p->position = Vec4P{};
    Ground_UnitHandler(g(), as_object(o), MSG_CREATE, 0);
    // The work area is read only after the create message, which fills in the record and pose
    // pointers.
    const GroundWorkP w = ground_work(o);
    // The slot must lead to this object and not to the one add_unit made, because hits forwarded
    // to a mount or a parent look their receiver up by slot.
    g_EntitySlots[placed.slot]->object = o;
    g_EntitySlots[placed.slot]->record = w->record;
    return GroundUnit{placed.slot, o, w->record, w, row_slot_of(w)};
  }
  void send_msg(const GroundUnit& u, u8 msg, u32 arg = 0) { Ground_UnitHandler(g(), as_object(u.obj), msg, arg); }
  void update(const GroundUnit& u) { send_msg(u, MSG_UPDATE); }
  // There is one hit record at a fixed address, and each call overwrites it. Read the result of a
  // hit before building the next one.
  HitRecordP hit_record(ObjectP source, s16 kind, s16 damage) {
    HitRecordP h(kGroundHit);
    *h = HitRecord{};
    h->attacker = source;
    h->kind = kind;
    h->damage = damage;
    return h;
  }
  void hit(const GroundUnit& u, HitRecordP h) { send_msg(u, MSG_HIT, h.addr()); }
  std::vector<s32> radio_codes() {
    std::vector<s32> codes;
    for (const auto& c : radio->calls) codes.push_back(std::get<0>(c));
    return codes;
  }
  // Units spread periodic work over frames: a unit's turn comes when frame and slot agree in the
  // masked bits. For slot 2 and mask 7 this picks frame 0x102 when on and 0x100 when off. The mask
  // must not be 0 when on is false, as every frame would then match and the loop would not end.
  void on_mask(const GroundUnit& u, u32 mask, bool on) {
    u32 f = 0x100;
    while (((f & mask) == (static_cast<u32>(u.slot) & mask)) != on) ++f;
    g_MissionWork->frame_counter = f;
  }
  // The calls of the fakes in order, without the getters the code asks on its way.
  std::vector<std::string> calls() {
    std::vector<std::string> t;
    // rfind with position 0 matches only at the start of the name, so this drops every getter
    // whose name begins with Entity_Focus.
    for (const std::string& s : m.trace)
      if (s != "Config_GetPlayMode" && s != "Entity_IsAwake" && s.rfind("Entity_Focus", 0) != 0) t.push_back(s);
    return t;
  }

  f32 ground_height = 0.0f;
  // The height Target_SurfaceHeight writes out; surface_found is what it returns.
  f32 surface = 0.0f;
  s32 surface_found = 0;
  // Null means that the player has no target, so no lock-on or missile report is due.
  ObjectP lock_target{};
  std::vector<HitRecord> sent;
  std::vector<UnitEventRecord> events;
  // The pointers from here on are set in SetUp. Their calls add up over a whole test, creations
  // included, so tests clear them or compare with an earlier count.
  FakeCalls<UnitP, RecordP, Ptr<u32>, Ptr<MissionObjTables>, s32>* bind = nullptr;
  FakeCalls<ObjectP, u8>* set_state = nullptr;
  FakeCalls<ObjectP, u32>* model_kind = nullptr;
  FakeCalls<ObjectP, ObjectP, u8, u32>* send = nullptr;
  FakeCalls<ConfigP>* ground_kill = nullptr;
  FakeCalls<ConfigP>* air_kill = nullptr;
  FakeCalls<ConfigP>* gun_kill = nullptr;
  FakeCalls<ConfigP>* type5_kill = nullptr;
  FakeCalls<s32, s32, s32, s32>* net = nullptr;
  FakeCalls<s32, u32>* radio = nullptr;
};

TEST_F(GroundObject, CreationBuildsTheBlocksBindsAndPlacesTheUnit) {
  // The memory for the next blocks is filled with a pattern first; otherwise the check for a
  // cleared pose block would pass on memory that was zero anyway.
  for (u32 i = 0; i < 0x240; i += 4) m.poke<u32>(next_passive + i, 0xdeadbeef);
  GroundUnit u = create({.type = 4, .class_id = 5});
  ASSERT_EQ(passives.size(), 2u);
  EXPECT_EQ(u.work->record_object.addr(), passives[0]);
  // A passive object's data starts 32 bytes in. The first block holds the unit record and the
  // second the pose.
  EXPECT_EQ(u.rec.addr(), passives[0] + 32);
  EXPECT_EQ(u.work->pose.addr(), passives[1] + 32);
  EXPECT_EQ(u.rec->pose, u.work->pose);
  EXPECT_EQ(m.peek<u32>(passives[1] + 32 + 100), 0u);  // the pose block cleared
  ASSERT_EQ(bind->count(), 1u);
  EXPECT_EQ((*bind)[0], std::make_tuple(u.obj, u.rec, u.row_slot, g_MissionObjTables.ptr(), u.slot));
  EXPECT_EQ(u.obj.as<GameObject>()->flags & 0x200020u, 0x200020u);
  EXPECT_EQ(u.obj->pos.y, 0.0f);
  EXPECT_EQ(u.work->sink_counter, 0);
  // The whole order is compared: the record is bound before a model is chosen and before the unit
  // is placed on the ground, and the model's nodes are looked up last.
  EXPECT_EQ(calls(), (std::vector<std::string>{"Obj_CreatePassive", "Obj_CreatePassive", "Ground_BindRecord",
                                               "Entity_InitRespawn", "Obj_SetSubtype", "Unit_HasModel",
                                               "Obj_SetModelKind", "Obj_SetFlags", "Unit_SelectModel",
                                               "Entity_PlaceOnGround", "Unit_FindModelNodes"}));

  // Heights: every type but 7 goes down to the ground; a flyer only from 0.0.
  const struct {
    u8 type;
    f32 height;
    f32 after;
    bool placed;
  } cases[] = {{4, 300.0f, 0.0f, true}, {7, 300.0f, 300.0f, false}, {7, 0.0f, 0.0f, true}};
  for (const auto& c : cases) {
    m.trace.clear();
    GroundUnit v = create({.type = c.type}, c.height);
    EXPECT_EQ(v.obj->pos.y, c.after) << int(c.type) << " " << c.height;
    const auto t = calls();
    EXPECT_EQ(std::count(t.begin(), t.end(), "Entity_PlaceOnGround"), c.placed ? 1 : 0);
  }
  // A type-7 unit of side 0x2 counts its kill for the gun too; a beam unit sets up its beam.
  GroundUnit flyer = create({.type = 7, .flags = UNITF_SIDE1});
  EXPECT_EQ(flyer.rec->flags & GRF_GUN_KILL, GRF_GUN_KILL);
  // Faked again only to get hold of its calls, which SetUp does not keep.
  auto& beam = m.fake(Unit_InitBeamAttack);
  const Unit placed = add_unit({.type = 3});
  (void)placed;
  // Creation looks at the beam flag after binding, so the flag has to come from the binding
  // itself; set after create() it would be too late for Unit_InitBeamAttack.
  m.fake(Ground_BindRecord, [](Game, UnitP, RecordP r, Ptr<u32>, Ptr<MissionObjTables> t, s32 index) {
    r->placement = t->placements + index;
    r->class_record = g_MissionNpcTables->classes + index;
    r->behaviour_flags |= GBF_BEAM;
  });
  GroundUnit beamer = create({.type = 3});
  ASSERT_EQ(beam.count(), 1u);
  // The beam's block lies 192 bytes into the pose block, so it shares that block's lifetime.
  EXPECT_EQ(std::get<2>(beam[0]).addr(), beamer.rec->pose.addr() + 192);
}

TEST_F(GroundObject, TheUpdateRunsAiRadioTurnMoveThenHeightDamageAndState) {
  GroundUnit u = create({.type = 4, .flags = UNITF_SIDE1});
  u.obj->unit_flags |= UNITF_ATTACKED | UNITF_LOCKED_ON | UNITF_MISSILE_TARGET;
  // Off the unit's frame no radio report is made, which leaves the plain sequence of calls to
  // compare.
  on_mask(u, 31, false);
  m.trace.clear();
  update(u);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Entity_UpdateTargeting", "Ground_RunBehaviour",
                                               "Unit_ShieldByMarkedDevice", "Ground_RunTurn", "Ground_RunMove",
                                               "Unit_LaunchAtSlots", "Unit_UpdateDeviceLevel", "Entity_UpdateGridCell",
                                               "Entity_MissionEventUpdate", "Entity_ApplyDamage", "Unit_LatchFlags"}));
  // The three flags last for one update and are cleared even when nothing was reported; the side
  // flag stays.
  EXPECT_EQ(u.obj->unit_flags, UNITF_SIDE1);

  // The AI by behaviour flags; beam and pursuer units neither turn nor move.
  const struct {
    u32 flags;
    u8 state;
    std::vector<std::string> ai;
    bool moves;
  } cases[] = {
      {GBF_NO_AI, REC_RUNNING, {}, true},
      {GBF_BEAM, REC_RUNNING, {"Unit_RunBeamAttack"}, false},
      {GBF_PURSUER, REC_RUNNING, {"Unit_RunFlightAi"}, false},
      {0, REC_PROGRAM_DONE, {"Entity_UpdateTargeting", "Ground_AttackStep"}, true},
  };
  // A flag picks the kind of AI first. Without one, the state decides: a running unit runs its
  // behaviour, and one whose program is done runs the attack step.
  for (const auto& c : cases) {
    u.rec->behaviour_flags = c.flags;
    u.rec->state = c.state;
    m.trace.clear();
    update(u);
    std::vector<std::string> want = c.ai;
    want.push_back("Unit_ShieldByMarkedDevice");
    if (c.moves) {
      want.push_back("Ground_RunTurn");
      want.push_back("Ground_RunMove");
    }
    want.push_back("Unit_LaunchAtSlots");
    const auto t = calls();
    // Only the start of the trace is compared, up to Unit_LaunchAtSlots. For GBF_BEAM that is
    // three calls, so a turn or move in between would show as a mismatch.
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + static_cast<long>(want.size())), want) << c.flags;
  }

  // Asleep or out of play: height, damage and state only; the one-update flags stay.
  for (const auto& [awake_now, state] : {std::pair{0, REC_RUNNING}, std::pair{1, REC_WAITING}}) {
    // Either gate is enough: a unit that runs but sleeps, and one that is awake but waiting.
    awake = awake_now;
    u.rec->state = state;
    u.rec->behaviour_flags = GBF_SNAP;
    u.obj->unit_flags = UNITF_SIDE1 | UNITF_LOCKED_ON;
    lock_target = as_object(u.obj);
    // On this frame an active unit would report the lock-on, yet no radio call appears below. The
    // ground snap still runs: a frame that matches in mask 31 also matches in mask 7, so the
    // height becomes 12.
    on_mask(u, 31, true);
    ground_height = 12.0f;
    m.trace.clear();
    update(u);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"Unit_GroundHeight", "Unit_UpdateDeviceLevel", "Entity_UpdateGridCell",
                                        "Entity_MissionEventUpdate", "Entity_ApplyDamage", "Unit_LatchFlags"}));
    EXPECT_EQ(u.obj->unit_flags, UNITF_SIDE1 | UNITF_LOCKED_ON);
    EXPECT_EQ(u.obj->pos.y, 12.0f);
  }
}

TEST_F(GroundObject, TheLockOnAndMissileReportsGoByTypeOnTheUnitsFrame) {
  const struct {
    u8 type;
    u32 flags;
    s32 code;
  } cases[] = {
      {3, UNITF_MISSILE_TARGET, 17}, {4, UNITF_MISSILE_TARGET | UNITF_LOCKED_ON, 17},
      {5, UNITF_MISSILE_TARGET, 18}, {6, UNITF_MISSILE_TARGET, 18},
      {3, UNITF_LOCKED_ON, 14},      {6, UNITF_LOCKED_ON, 15},
      {2, UNITF_LOCKED_ON, 0},       {4, UNITF_LOCKED_ON | UNITF_AIRBORNE, 0},
  };
  // A missile outranks a lock-on: type 4 with both flags gives only 17. Types 3 and 4 share one
  // pair of codes, 5 and 6 the other. Type 2 stays silent on a lock-on, as does an airborne type
  // 4.
  for (const auto& c : cases) {
    GroundUnit u = create({.type = c.type, .flags = UNITF_SIDE1});
    u.rec->speed = 9.0f;
    u.obj->unit_flags |= c.flags;
    lock_target = as_object(u.obj);
    on_mask(u, 31, true);
    // Creation may leave calls behind, and the fake is shared by all cases, so each case starts
    // from an empty list.
    radio->calls.clear();
    events.clear();
    update(u);
    EXPECT_EQ(radio_codes(), c.code ? std::vector<s32>{c.code} : std::vector<s32>{}) << int(c.type) << " " << c.flags;
    if (c.code == 18) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].speed, 9.0f);
    }
  }
  // Not the player's target, or not its frame: nothing.
  GroundUnit u = create({.type = 4, .flags = UNITF_SIDE1});
  u.obj->unit_flags |= UNITF_LOCKED_ON;
  lock_target = ObjectP{};
  on_mask(u, 31, true);
  radio->calls.clear();
  update(u);
  // The update before this one cleared the flag, so it has to be set again. Otherwise the silence
  // would prove nothing about the frame.
  u.obj->unit_flags |= UNITF_LOCKED_ON;
  lock_target = as_object(u.obj);
  on_mask(u, 31, false);
  update(u);
  EXPECT_TRUE(radio->calls.empty());
}

TEST_F(GroundObject, HeightBySurfaceCheckOrGroundSnapAndTheShipsCap) {
  GroundUnit u = create({.type = 4});
  u.rec->height_offset = 10.0f;
  u.obj->pos.y = 100.0f;
  // A surface above the reference height: the first check latches, the next ones sink.
  surface_found = 1;
  surface = 16.0f;
  u.rec->behaviour_flags = GBF_SURFACE_CHECK;
  on_mask(u, 15, true);
  update(u);
  EXPECT_EQ(u.rec->behaviour_flags, GBF_SURFACE_LATCH);  // the check flag is cleared afterwards
  // Each further check raises the step by one and lowers the unit by the new step: 1, 2, then 3,
  // six units in all. The check flag is set again every time because the update clears it.
  for (s8 step = 1; step <= 3; ++step) {
    u.rec->behaviour_flags |= GBF_SURFACE_CHECK;
    const f32 before = u.obj->pos.y;
    update(u);
    EXPECT_EQ(u.rec.as<u8>().load<s8>(kGroundSinkStep), step);
    EXPECT_EQ(u.obj->pos.y, before - step);
    EXPECT_EQ(u.rec->behaviour_flags, GBF_SURFACE_LATCH | GBF_HALT);
  }
  // The step stops at 127.
  u.rec.as<u8>().store<s8>(kGroundSinkStep, 127);
  u.rec->behaviour_flags |= GBF_SURFACE_CHECK;
  update(u);
  // The step is a signed byte. One more than 127 would wrap to -128, and the unit would rise
  // instead of sink.
  EXPECT_EQ(u.rec.as<u8>().load<s8>(kGroundSinkStep), 127);
  // The surface gone while halted: destroyed.
  surface_found = 0;
  u.rec->behaviour_flags |= GBF_SURFACE_CHECK;
  update(u);
  EXPECT_EQ(u.obj->hit_points, 0);
  // The step goes back to 0 with the destruction, so a later sinking would start slowly again.
  EXPECT_EQ(u.rec.as<u8>().load<s8>(kGroundSinkStep), 0);

  // The ground snap: on the unit's frames of mask 7, or every update while it keeps changing
  // the height in missions 1, 14 and 15.
  GroundUnit v = create({.type = 4});
  g_MissionWork->mission_index = 14;
  v.rec->behaviour_flags = GBF_SNAP;
  on_mask(v, 7, false);
  update(v);
  // Off its frame the request is kept, not dropped; the snap happens on the next frame that fits.
  EXPECT_EQ(v.rec->behaviour_flags, GBF_SNAP);
  on_mask(v, 7, true);
  ground_height = 40.0f;
  update(v);
  EXPECT_EQ(v.obj->pos.y, 40.0f);
  // The height went from 0 to 40, so in mission 14 the unit now snaps on every update until one
  // leaves its height unchanged.
  EXPECT_EQ(v.rec->behaviour_flags, GBF_SNAP_EVERY_UPDATE);
  // Driving asks for the snap anew on each move. Ground_RunMove is faked here, so the test sets
  // the flag itself.
  v.rec->behaviour_flags |= GBF_SNAP;
  on_mask(v, 7, false);
  update(v);  // the same height: every-update snapping ends
  EXPECT_EQ(v.rec->behaviour_flags, 0u);

  // A type-5 unit is held at or below its height offset; a unit without a model keeps its height.
  GroundUnit ship = create({.type = 5});
  ship.rec->height_offset = 3.0f;
  ship.obj->pos.y = 8.0f;
  update(ship);
  EXPECT_EQ(ship.obj->pos.y, 3.0f);
  GroundUnit ghost = create({.type = 4});
  ghost.rec->class_record->model_row = kGroundNoModel;
  ghost.rec->behaviour_flags = GBF_SURFACE_CHECK | GBF_SNAP;
  ghost.obj->pos.y = 77.0f;
  on_mask(ghost, 15, true);
  update(ghost);
  EXPECT_EQ(ghost.obj->pos.y, 77.0f);
  // A frame that fits mask 15 fits mask 7 too, so a snap was due; without a model it is skipped
  // and its request stays, while the surface check's flag is still cleared.
  EXPECT_EQ(ghost.rec->behaviour_flags, GBF_SNAP);
}

TEST_F(GroundObject, AShipWreckSinksAndIsRemovedOnItsThousandAndFirstUpdate) {
  GroundUnit ship = create({.type = 5});
  ship.rec->state = REC_DESTROYED;
  // A type-5 unit is held at or below this offset; a value this large keeps that cap from touching
  // the height while the wreck sinks.
  ship.rec->height_offset = 1.0e9f;
  for (s32 i = 1; i <= 1000; ++i) update(ship);
  EXPECT_EQ(ship.rec->state, REC_DESTROYED);
  // Exact equality holds because the pitch is set to the cap rather than left at the sum of the
  // steps.
  EXPECT_EQ(ship.obj->rotation.x, kSinkPitchMax);
  EXPECT_EQ(ship.work->sink_counter, 1000);
  update(ship);
  // The counter reaches 1000 with the wreck still there; only the update after that removes it.
  EXPECT_EQ(ship.rec->state, REC_REMOVED);
  EXPECT_EQ(ship.obj->unit_flags & UNITF_DOWN, UNITF_DOWN);
}

TEST_F(GroundObject, RemovedUnitsComeBackWaitOrCountDownToDeletion) {
  GroundUnit u = create({.type = 4});
  u.rec->state = REC_REMOVED;
  // A counter left from an earlier sinking must not carry over, or the returned unit's next wreck
  // would vanish too soon.
  u.work->sink_counter = 5;
  u.obj->pos.y = 50.0f;
  // Entity respawn answers as the test sets them: 1 brings the unit back, 2 lets it wait with
  // model kind 0, and 0 counts its budget down.
  respawn = 1;
  bind->calls.clear();
  model_kind->calls.clear();
  update(u);
  ASSERT_EQ(bind->count(), 1u);
  EXPECT_EQ((*bind)[0], std::make_tuple(u.obj, u.rec, u.row_slot, g_MissionObjTables.ptr(), u.slot));
  EXPECT_EQ(std::get<1>((*model_kind)[0]), 1u);
  EXPECT_EQ(u.work->sink_counter, 0);
  EXPECT_EQ(u.obj->pos.y, 0.0f);

  respawn = 2;
  // The return above bound the record again and set it running, so it has to be removed once more.
  u.rec->state = REC_REMOVED;
  model_kind->calls.clear();
  update(u);
  EXPECT_EQ(std::get<1>((*model_kind)[0]), 0u);
  EXPECT_EQ(set_state->count(), 0u);

  respawn = 0;
  // A budget of 1 gives one more update: the first spends it, the second finds 0 and sets the
  // object's state to 2.
  u.rec->respawn_budget = 1;
  update(u);
  EXPECT_EQ(set_state->count(), 0u);
  EXPECT_EQ(u.rec->respawn_budget, 0);
  update(u);
  ASSERT_EQ(set_state->count(), 1u);
  EXPECT_EQ(std::get<1>((*set_state)[0]), 2);

  // A destroyed unit with return flags comes back at once; 0x200 at the saved position.
  GroundUnit v = create({.type = 7});
  *v.rec->pose.as<u8>().at<Vec4>(176) = Vec4{1.0f, 2.0f, 3.0f, 0.0f};
  // The object stands away from the saved position, which is kept 176 bytes into the pose block,
  // so that the copy can be seen.
  v.obj->pos = Vec4{9.0f, 9.0f, 9.0f, 0.0f};
  v.rec->state = REC_DESTROYED;
  v.rec->flags = GRF_RETURN_AT_SAVED;
  update(v);
  EXPECT_EQ(v.rec->state, REC_RUNNING);
  EXPECT_TRUE(vec_bits(Vec4{1.0f, 2.0f, 3.0f, 0.0f}, v.obj->pos));  // a flyer keeps its height
  // Both return flags must be gone, or the unit would return again when it is next destroyed.
  EXPECT_EQ(v.rec->flags & (GRF_RETURN_NOW | GRF_RETURN_AT_SAVED), 0u);
}

TEST_F(GroundObject, HitsAreIgnoredOnSpentOrProtectedUnits) {
  const auto player_obj = as_object(player);
  GroundUnit other = create({.type = 4});
  const struct {
    const char* what;
    s16 hp;
    u32 event_flags;
    ObjectP source;
    s16 kind;
    bool taken;
  } cases[] = {
      {"29999", 29999, 0, player_obj, 1, true},
      {"30000", 30000, 0, player_obj, 1, false},
      {"0", 0, 0, player_obj, 1, false},
      {"player hits only, from a unit", 100, EVF_PLAYER_HITS_ONLY, as_object(other.obj), 1, false},
      {"player hits only, from the player", 100, EVF_PLAYER_HITS_ONLY, player_obj, 1, true},
      {"kind 28 only", 100, EVF_KIND28_HITS_ONLY, player_obj, 1, false},
      {"kind 28", 100, EVF_KIND28_HITS_ONLY, player_obj, 28, true},
  };
  // Each case has its own unit, as damage and event flags would otherwise carry over to the next.
  for (const auto& c : cases) {
    GroundUnit u = create({.type = 4});
    u.obj->hit_points = c.hp;
    u.rec->event_flags = c.event_flags;
    HitRecordP h = hit_record(c.source, c.kind, 10);
    hit(u, h);
    // The result word tells the sender whether the hit was taken. A refused hit leaves both it and
    // the hit points alone.
    EXPECT_EQ(h->result, c.taken ? 1u : 0u) << c.what;
    EXPECT_EQ(u.obj->hit_points, c.taken ? c.hp - 10 : c.hp) << c.what;
  }
  // No hit record: nothing read or written.
  GroundUnit u = create({.type = 4});
  send_msg(u, MSG_HIT, 0);
  EXPECT_EQ(u.obj->hit_points, 100);
}

TEST_F(GroundObject, KindEighteenReachesAShipsMountsAndAMountsParent) {
  GroundUnit ship = create({.type = 5});
  GroundUnit mount1 = create({.type = 6});
  GroundUnit mount2 = create({.type = 6});
  // Unused entries need kNoSlot: a 0 would name slot 0, which is a real slot.
  for (u8& s : ship.rec->linked_part_slots) s = kNoSlot;
  ship.rec->linked_part_slots[0] = static_cast<u8>(mount1.slot);
  // Entry 1 stays unused, so the walk over the mounts must skip a gap and not stop at it.
  ship.rec->linked_part_slots[2] = static_cast<u8>(mount2.slot);
  ship.rec->linked_part_slots[3] = 200;  // an empty slot
  m.trace.clear();
  hit(ship, hit_record(as_object(player), 18, 30));
  ASSERT_EQ(sent.size(), 2u);
  // Mounts get the hit as kind 99. A mount passes kind 18 on to its parent, so with the kind
  // unchanged the hit would come straight back to the ship.
  EXPECT_EQ(sent[0].kind, 99);
  EXPECT_EQ(sent[0].damage, 30);
  EXPECT_EQ(std::get<1>((*send)[0]), as_object(mount1.obj));
  EXPECT_EQ(std::get<1>((*send)[1]), as_object(mount2.obj));
  EXPECT_EQ(std::get<2>((*send)[0]), MSG_HIT);
  EXPECT_EQ(ship.obj->hit_points, 70);  // then its own damage

  // A mount passes the hit to its parent unchanged and keeps its hit points.
  ground_instance(mount1.rec)->parent_slot = static_cast<u8>(ship.slot);
  sent.clear();
  send->calls.clear();
  HitRecordP h = hit_record(as_object(player), 18, 30);
  hit(mount1, h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, 18);
  EXPECT_EQ(std::get<1>((*send)[0]), as_object(ship.obj));
  EXPECT_EQ(mount1.obj->hit_points, 100);
  // The hit counts as taken although it did the mount no damage itself.
  EXPECT_EQ(h->result, 1u);
  // With no parent (slot 255) the hit goes nowhere.
  ground_instance(mount2.rec)->parent_slot = kNoSlot;
  sent.clear();
  hit(mount2, hit_record(as_object(player), 18, 30));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(mount2.obj->hit_points, 100);
}

TEST_F(GroundObject, ATypeNineUnitTakesOnlyKind29ButAcknowledgesAndReportsEveryHit) {
  GroundUnit u = create({.type = 9, .flags = UNITF_SIDE1});
  // Reports of hits go out only on the unit's frame of mask 15.
  on_mask(u, 15, true);
  HitRecordP h = hit_record(as_object(player), 5, 30);
  hit(u, h);
  // An acknowledged hit need not do damage: kind 5 gives result 1 and a report but leaves all 100
  // hit points, while kind 29 below takes 30.
  EXPECT_EQ(h->result, 1u);
  EXPECT_EQ(u.obj->hit_points, 100);
  EXPECT_EQ(radio_codes(), std::vector<s32>{20});
  hit(u, hit_record(as_object(player), 29, 30));
  EXPECT_EQ(u.obj->hit_points, 70);
}

TEST_F(GroundObject, KillsAreCountedByTypeAndReportedWhenThePlayerScores) {
  const struct {
    u8 type;
    FakeCalls<ConfigP>* counter;
    s32 kill_code;
    s32 hit_code;
  } cases[] = {
      {3, ground_kill, 23, 20}, {4, ground_kill, 23, 20}, {5, type5_kill, 24, 21},
      {6, ground_kill, 0, 21},  {7, air_kill, 0, 0},      {2, ground_kill, 0, 0},
  };
  for (const auto& c : cases) {
    GroundUnit u = create({.type = c.type, .flags = UNITF_SIDE1, .class_id = 44});
    on_mask(u, 15, true);
    radio->calls.clear();
    events.clear();
    // The unit survives this hit with 60 of 100 points, so the hit code is due; the next one takes
    // exactly the 60 that are left and makes the kill.
    hit(u, hit_record(as_object(player), 1, 40));
    EXPECT_EQ(radio_codes(), c.hit_code ? std::vector<s32>{c.hit_code} : std::vector<s32>{}) << int(c.type);
    radio->calls.clear();
    // Several types share the ground counter, and its calls add up over the cases, so only the
    // growth by one is checked.
    const size_t before = c.counter->count();
    hit(u, hit_record(as_object(player), 1, 60));
    EXPECT_EQ(c.counter->count(), before + 1) << int(c.type);
    EXPECT_EQ(u.rec->flags & RECF_PLAYER_DAMAGE, RECF_PLAYER_DAMAGE);
    // The killing hit sends the kill code alone, without a hit code beside it, although the frame
    // would allow one.
    EXPECT_EQ(radio_codes(), c.kill_code ? std::vector<s32>{c.kill_code} : std::vector<s32>{}) << int(c.type);
    if (c.kill_code) { EXPECT_EQ(events.back().class_id, 44); }
  }
  // The gun kill: every hit from the player's gun; another unit's kill counts nothing.
  GroundUnit gun = create({.type = 7, .flags = UNITF_SIDE1});
  // Kind -1 is the player's gun. GRF_GUN_KILL is set when a type-7 unit of this side is created
  // and has to last until the kill.
  hit(gun, hit_record(as_object(player), -1, 100));
  EXPECT_EQ(gun_kill->count(), 1u);
  GroundUnit missile = create({.type = 7, .flags = UNITF_SIDE1});
  hit(missile, hit_record(as_object(player), -1, 50));
  // Half of the damage comes from kind 3, so this kill is no gun kill, whatever the first hit was.
  hit(missile, hit_record(as_object(player), 3, 50));
  EXPECT_EQ(gun_kill->count(), 1u);
  GroundUnit other = create({.type = 4});
  // The unit below dies from another unit's hit of 200, and the player's counter must stay at this
  // value.
  const size_t kills = ground_kill->count();
  hit(other, hit_record(as_object(gun.obj), 1, 200));
  EXPECT_EQ(ground_kill->count(), kills);

  // Play mode 2 credits the damage with the slots.
  play_mode = 2;
  GroundUnit u = create({.type = 4});
  hit(u, hit_record(as_object(player), 1, 30));
  ASSERT_EQ(net->count(), 1u);
  EXPECT_EQ((*net)[0], std::make_tuple(u.slot, 100, 0, 30));
}

TEST_F(GroundObject, ReleaseFreesTheAttachedObjectTheSoundTheSlotAndTheBlocks) {
  GroundUnit u = create({.type = 9});
  // With this flag the unit owns its attached object and has to release it along with itself.
  u.rec->behaviour_flags = GBF_OWNS_ATTACHED;
  u.rec->attached_object = kObjects + 0x8000;
  u.rec->sound_handle = 4;
  m.trace.clear();
  send_msg(u, MSG_DESTROY);
  // The attached object's address and the sound handle are kept in the record, so both are dealt
  // with before the passive blocks that hold the record and pose are destroyed.
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"Obj_SetState", "Replay_RecordEvent", "Replay_StopSound", "Entity_ClearSlot",
                                      "Obj_DestroyPassive", "Obj_DestroyPassive", "Obj_GridRemoveWrap"}));
  EXPECT_EQ(std::get<0>((*set_state)[0]).addr(), kObjects + 0x8000);
  // The record can still be read here only because destroying the blocks is faked. The cleared
  // address keeps the object from being released twice.
  EXPECT_EQ(u.rec->attached_object, 0u);
}

TEST_F(GroundObject, TheDrawPassesPoseTheSpinnerAndDrawTheBeaconBillboard) {
  // Hidden flags for models 134 and above.
  GroundUnit hidden = create({.type = 4});
  hidden.rec->class_record->model_row = kGroundNoModel;
  send_msg(hidden, kDrawModel);
  EXPECT_EQ(hidden.obj->unit_flags & 0xA0000000u, 0xA0000000u);

  // Class 201 with byte 340 at 4: six nodes driven, three turned by the spin angle.
  std::vector<std::string> names;
  m.fake(Config_GetByte340, [](Game, ConfigP) { return s8{4}; });
  m.fake(Model_FindNode, [&](Game, ObjectP, Ptr<const char> name) {
    // Names are stored 12 bytes apart, so reading stops at the terminator or after 12 characters,
    // before the next entry.
    std::string n;
    for (u32 i = 0; i < 12 && m.peek<char>(name.addr() + i); ++i) n += m.peek<char>(name.addr() + i);
    names.push_back(n);
    // The second driven and the last turned node are missing from the model.
    const s32 found = static_cast<s32>(names.size());
    // The index found is the number of lookups so far: the first node gets 1, the seventh 7 and
    // the eighth 8. The second and ninth give -1.
    return found == 2 || found == 9 ? -1 : found;
  });
  auto& drive = m.fake(Anim_DriveNode);
  // Node 8 has no matrix this frame (the draw found no room for the model's matrices).
  auto& node_matrix = m.fake(Model_GetNodeMatrix, [](Game, ObjectP, s32 n) {
    return n == 8 ? MtxP{} : MtxP(kGroundCamera + 0x100 + 64 * static_cast<u32>(n));
  });
  // One matrix of 64 bytes at guest address 0 is filled with a pattern, so that a turn written
  // through a null matrix would be seen.
  for (u32 i = 0; i < 64; i += 4) m.poke<u32>(i, 0x5a5a5a5a);
  // This is where the fake's address formula leads for index -1. A copy is kept to show that a
  // missing node's index is not used.
  const MtxP before_first(kGroundCamera + 0x100 - 64);
  const Mtx kept = *before_first;
  m.fake(Obj_BuildMatrix);
  auto& draw = m.fake(Model_DrawObject);
  for (s32 i = 0; i < 9; ++i) {
    const std::string n = "node" + std::to_string(i);
    m.poke_str(g_GroundSpinnerNodes.addr + 12 * static_cast<u32>(i), n);
  }
  GroundUnit spinner = create({.type = 4, .class_id = 201});
  // The matrices start as identity, so after the draw they hold the turn alone.
  for (s32 n = 7; n <= 9; ++n) Mtx_Identity(g(), MtxP(kGroundCamera + 0x100 + 64 * static_cast<u32>(n)));
  spinner.rec->turret_yaw = 0.25f;
  send_msg(spinner, kDrawModel);
  // The angle is advanced by 0.5 from 0.25 in the draw pass, and the nodes are turned by the new
  // angle.
  EXPECT_EQ(spinner.rec->turret_yaw, 0.75f);
  EXPECT_EQ(names, (std::vector<std::string>{"node0", "node1", "node2", "node3", "node4", "node5", "node6", "node7",
                                             "node8"}));
  // Six nodes are looked up for driving and one of them is missing, which leaves five.
  EXPECT_EQ(drive.count(), 5u);  // the second was not found
  EXPECT_EQ(std::get<0>(drive[0]), spinner.obj.addr() + 80);
  EXPECT_EQ(std::get<2>(drive[0]), kNodeDrive);
  // Only the nodes found are asked for a matrix, and only a matrix that exists is turned: the
  // one before the first (index -1) and guest address 0 are left as they were.
  ASSERT_EQ(node_matrix.count(), 2u);
  // Of the three nodes to turn, the ninth was not found, so only 7 and 8 are asked for; 8 then has
  // no matrix, and 7 alone is turned.
  EXPECT_EQ(std::get<1>(node_matrix[0]), 7);
  EXPECT_EQ(std::get<1>(node_matrix[1]), 8);
  const Mtx after = *before_first;
  EXPECT_EQ(std::memcmp(&kept, &after, sizeof(Mtx)), 0);
  for (u32 i = 0; i < 64; i += 4) EXPECT_EQ(m.peek<u32>(i), 0x5a5a5a5au) << i;
  EXPECT_EQ(std::get<2>(draw[0]), 3u);
  // Each turned node matrix is the turn times itself: identity becomes the turn by 0.75.
  const Mtx turned = *MtxP(kGroundCamera + 0x100 + 64 * 7);
  EXPECT_TRUE(near(std::cos(0.75f), turned.m[0][0], 1e-5f));

  // Class 179's billboard in missions 4 and 5 (the configured mission number, which the
  // campaign index need not equal), from its position to the mission's point.
  byte327 = 1;
  *g_FocusFarPoint = Vec4{1000.0f, 0.0f, 2000.0f, 0.0f};
  m.fake(Camera_GetActive, [](Game) { return ObjectP(kGroundCamera); });
  auto& begin = m.fake(Gfx_BeginObjectBounded);
  auto& end = m.fake(Gfx_EndObject);
  std::vector<Vec4> points;
  m.fake(Model_DrawBillboard, [&](Game, Ptr<const Vec4>, Ptr<const Vec4> p1, f32, u32, u32) { points.push_back(*p1); });
  GroundUnit beacon = create({.type = 2, .class_id = 179});
  for (const s8 mission : {s8{4}, s8{5}, s8{6}}) {
    mission_id = mission;
    // The campaign index is kept 10 away from the mission number. Code that went by the index
    // would see 14, 15 and 16 and draw nothing.
    g_MissionWork->mission_index = static_cast<s8>(mission + 10);
    send_msg(beacon, kDrawBillboard);
  }
  // The reverse case: the index says 4 but the mission number is 7, so no billboard may be drawn.
  mission_id = 7;
  g_MissionWork->mission_index = 4;
  send_msg(beacon, kDrawBillboard);
  // All four passes open and close an object, though only missions 4 and 5 draw a billboard
  // between the two calls.
  EXPECT_EQ(begin.count(), 4u);
  EXPECT_EQ(end.count(), 4u);
  ASSERT_EQ(points.size(), 2u);
  // The far point plus the offsets of mission 4: 1000 + 10 and 2000 + 30. The height is the
  // planted 20 itself.
  EXPECT_TRUE(vec_bits(Vec4{1010.0f, 20.0f, 2030.0f, 0.0f}, points[0]));
  EXPECT_TRUE(vec_bits(Vec4{1040.0f, 20.0f, 2050.0f, 0.0f}, points[1]));
  byte327 = 0;
  send_msg(beacon, kDrawBillboard);
  // With byte 327 at 0 the pass ends before it opens an object, so the count stays at 4.
  EXPECT_EQ(begin.count(), 4u);
}

TEST_F(GroundObject, MessagesAbove27DoNothingAndAnUnknownBlockTraps) {
  GroundUnit u = create({.type = 4});
  m.trace.clear();
  // 28 is the first message past the table and must be turned away before the table is read; 5 is
  // inside it and leads to the block that does nothing.
  send_msg(u, 28);
  send_msg(u, 5);
  EXPECT_TRUE(m.trace.empty());
  *g_GroundMessageTable[5] = 0x12345678;
  // The trap ends the process, so the message is sent in a death test, which runs it in a child
  // process and matches the text it prints.
  EXPECT_DEATH(send_msg(u, 5), "UNKNOWN INDIRECT TARGET 12345678 from 088ed6e0");
}

TEST_F(GroundObject, EveryFunctionIsAtItsAddress) {
  // Only the functions listed are checked, so a new behaviour, turn or move routine needs its own
  // entry here.
  expect_functions_at({
      FUNCTION_AT(Ground_UnitHandler),    FUNCTION_AT(Ground_BindRecord),   FUNCTION_AT(Ground_ResetSpeed),
      FUNCTION_AT(Ground_RunBehaviour),   FUNCTION_AT(Ground_AttackStep),   FUNCTION_AT(Ground_MoveToPoint),
      FUNCTION_AT(Ground_BhvPatrolPoint), FUNCTION_AT(Ground_BhvGoToPoint), FUNCTION_AT(Ground_BhvEngageSlot),
      FUNCTION_AT(Ground_BhvHold),        FUNCTION_AT(Ground_BhvGuardHere), FUNCTION_AT(Ground_BhvGoToOffset),
      FUNCTION_AT(Ground_BhvWarp),        FUNCTION_AT(Ground_BhvFaceSlot),  FUNCTION_AT(Ground_RunTurn),
      FUNCTION_AT(Ground_TurnType2),      FUNCTION_AT(Ground_TurnType3),    FUNCTION_AT(Ground_TurnType4),
      FUNCTION_AT(Ground_TurnType5),      FUNCTION_AT(Ground_TurnType6),    FUNCTION_AT(Ground_TurnType7),
      FUNCTION_AT(Ground_TurnType8),      FUNCTION_AT(Ground_TurnType9),    FUNCTION_AT(Ground_RunMove),
      FUNCTION_AT(Ground_MoveType2),      FUNCTION_AT(Ground_MoveType3),    FUNCTION_AT(Ground_MoveType4),
      FUNCTION_AT(Ground_MoveType5),      FUNCTION_AT(Ground_MoveType6),    FUNCTION_AT(Ground_MoveType7),
      FUNCTION_AT(Ground_MoveType8),      FUNCTION_AT(Ground_MoveType9),
  });
}

}  // namespace
