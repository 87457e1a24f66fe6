/*
 * Sends messages to Npc_PlaneHandler and checks its own work and the order of its calls, with the
 * larger routines faked and their names kept in a trace. Creation builds two passive blocks and
 * binds a placement; an update runs the mode's step, moves the object and deals with reports and
 * removal; a hit lowers hit points and credits kills; destruction gives the blocks back. Tests
 * start from flying(), or from create() when the creation message itself matters. Play mode,
 * mission state and kill counters live outside the aircraft, so tests set them before sending. The
 * last test pins addresses.
 */
#include "tests/game/units/npc/npc_fixture.h"
#include "tests/support/registration.h"

#include <algorithm>

#include "game/engine/math/random.h"

namespace {

// The handler with every routine it calls faked, so that each test sees the handler's own
// work and the order of its calls.
class NpcPlane : public NpcTest {
 protected:
  void SetUp() override {
    NpcTest::SetUp();
    // The tests go on to use what set-up binds, so an empty fake will not do: the record would
    // have no placement, class or row and would not be running.
    init = &m.fake(Npc_InitFlight, [](Game, UnitP o, RecordP r, FlightP f, Ptr<MissionObjTables> t, s32 index) {
      // Bound as the set-up binds, and the record flags cleared as Unit_InitRecord clears them.
      r->placement = t->placements + index;
      r->class_record = g_MissionNpcTables->classes + index;
      r->param_row = Ptr<UnitParamRow>(g_MissionNpcTables->param_rows[0] + 72 * static_cast<u32>(index));
      r->owner_slot = f.addr();
      f->param_row = r->param_row.as<AircraftParamRow>();
      r->flags &= RECF_KEPT;
      r->state = REC_RUNNING;
      o->entity_slot = static_cast<s16>(index);
    });
    m.fake(Npc_SelectMode);
    m.fake(Npc_AttitudeStep);
    m.fake(Npc_SpeedStep);
    m.fake(Npc_AttackStep);
    fake_class_services();
    // Adds the bits, so the flags of several calls gather in the object.
    m.fake(Obj_SetFlags, [](Game, ObjectP o, u32 bits) { o->flags |= bits; });
    set_state = &m.fake(Obj_SetState);
    m.fake(Replay_StopSound);
    m.fake(Rand_Next, [this](Game) { return rand_value; });
    radio_fake = &m.fake(Radio_OnUnitEvent, [this](Game, s32, u32 e) {
      // Copied during the call, since the tests look at it only after the handler has returned. A
      // report without a record adds nothing here, so events can be shorter than the list of
      // codes.
      if (e) events.push_back(m.peek<UnitEventRecord>(e));
    });
    m.trace.clear();
  }

  // An aircraft in flight, registered in its slot, whose class record names the model.
  Aircraft flying(UnitSpec desc = {}, u8 model = 60) {
    Aircraft a = aircraft(desc);
    a.rec->class_record->model_row = model;
    return a;
  }
  void send(const Aircraft& a, u8 msg, u32 arg = 0) { Npc_PlaneHandler(g(), as_object(a.obj), msg, arg); }
  void update(const Aircraft& a) { send(a, MSG_UPDATE); }

  // A fresh object created through the handler from placement `index`.
  Aircraft create(s32 index, const UnitSpec& desc = {}, u8 model = 60, const Vec4* start = nullptr) {
    // The placed aircraft only fills the tables of its slot. The object under test is a blank one
    // in scratch memory, which has to get its blocks from the handler.
    Aircraft placed = flying(desc, model);  // placement, class and row of slot `index`
    // Slots are handed out in order, so a test must ask for the next free one.
    EXPECT_EQ(placed.slot, index);
    const UnitP o(units_mem::kScratch + 0x50000 + 320 * static_cast<u32>(index));
    *o = CombatUnit{};
    o->unit_flags = desc.flags;
    o->pos = Vec4{5.0f, 0.0f, 6.0f, 0.0f};
    // The handler finds its creation data through this word; the index and the start position are
    // reached by pointers into the same area.
    o.as<GameObject>()->user_word = npc::kSpawnParam;
    Ptr<UnitSpawnParam> p(npc::kSpawnParam);
    p->tables = g_MissionObjTables.ptr();
    p->index = Ptr<s32>(npc::kSpawnParam + 16);
    *p->index = index;
    // Null: the object keeps its own position (5, 0, 6).
    p->position = Vec4P{};
    if (start) {
      p->position = Vec4P(npc::kSpawnParam + 32);
      *p->position = *start;
    }
    Npc_PlaneHandler(g(), as_object(o), MSG_CREATE, 0);
    const NpcWorkP w = npc_work(o);
    return Aircraft{index, o, w->record, w, w.at(&NpcWork::flight), placed.row, w->pose};
  }

  HitRecordP hit_record(ObjectP source, s16 kind, s16 damage) {
    // One fixed address: a new record overwrites the one before, so each must be sent before the
    // next is built.
    HitRecordP h(npc::kHit);
    *h = HitRecord{};
    h->attacker = source;
    h->kind = kind;
    h->damage = damage;
    return h;
  }
  // The radio codes reported, in order.
  std::vector<s32> radio() {
    std::vector<s32> codes;
    for (const auto& c : radio_calls().calls) codes.push_back(std::get<0>(c));
    return codes;
  }
  FakeCalls<s32, u32>& radio_calls() { return *radio_fake; }
  // Frame counters on which the unit's mask bits match or not.
  void on_mask(const Aircraft& a, u32 mask, bool on) {
    // For slot 2 and mask 63 the search starts at 256, whose low six bits are 0: frame 256 serves
    // for off and 258 for on.
    u32 f = 0x100;
    while (((f & mask) == (static_cast<u32>(a.slot) & mask)) != on) ++f;
    g_MissionWork->frame_counter = f;
  }

  s32 rand_value = 0;
  std::vector<UnitEventRecord> events;
  FakeCalls<UnitP, RecordP, FlightP, Ptr<MissionObjTables>, s32>* init = nullptr;
  FakeCalls<ObjectP, u8>* set_state = nullptr;
  FakeCalls<s32, u32>* radio_fake = nullptr;
};

TEST_F(NpcPlane, CreationBuildsTheBlocksAndBindsThePlacement) {
  // Passive objects handed out dirty: the handler clears the blocks.
  for (u32 i = 0; i < 0x240; i += 4) m.poke<u32>(next_passive + i, 0xdeadbeef);
  auto& overlay = m.fake(Hud_CreatePeerOverlay);
  Aircraft a = create(2, {.flags = UNITF_SIDE1}, 56);
  ASSERT_EQ(passives.size(), 2u);
  EXPECT_EQ(a.work->record_object.addr(), passives[0]);
  // The data of each block starts 32 bytes into its passive object.
  EXPECT_EQ(a.rec.addr(), passives[0] + 32);
  EXPECT_EQ(a.work->pose_object.addr(), passives[1]);
  EXPECT_EQ(a.pose.addr(), passives[1] + 32);
  EXPECT_EQ(a.rec->pose, a.pose);
  // Zero where the poked pattern was: the block was cleared before use.
  EXPECT_EQ(a.rec->mount_angles.x, 0.0f);
  EXPECT_EQ(a.pose->matrix.m[3][3], 0.0f);
  ASSERT_EQ(init->count(), 1u);
  EXPECT_EQ((*init)[0], std::make_tuple(a.obj, a.rec, a.flight, g_MissionObjTables.ptr(), 2));
  // The order matters where a call needs an earlier one's result: the blocks exist before
  // Npc_InitFlight gets them, and the model is selected before its nodes are looked up.
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "Obj_CreatePassive", "Obj_CreatePassive", "Npc_InitFlight", "Entity_InitRespawn",
                         "Obj_SetSubtype", "Unit_HasModel", "Obj_SetModelKind", "Obj_SetFlags", "Unit_SelectModel",
                         "Entity_PlaceOnGround", "Unit_FindModelNodes", "Hud_CreatePeerOverlay"}));
  EXPECT_EQ(as_object(a.obj)->subtype, 3);
  EXPECT_EQ(as_object(a.obj)->model_kind, 1);
  EXPECT_EQ(as_object(a.obj)->flags, 0x200020u);
  EXPECT_EQ((*select_model)[0], std::make_tuple(a.obj, a.rec, s16{56}, s8{-1}, u8{1}));
  EXPECT_EQ(a.rec->flags, NPCF_GUN_KILL);  // an enemy: every kill may yet be the gun's
  EXPECT_EQ(std::get<0>(overlay[0]), as_object(a.obj));
}

TEST_F(NpcPlane, CreationByClassHeightAndModel) {
  const Vec4 start{1.0f, 250.0f, 3.0f, 0.0f};
  // Classes 173 and 215 start out of play and marked as paired. The gun-kill mark is expected on
  // the side 1 case and not on those of side 0.
  const struct {
    const char* what;
    s16 class_id;
    u8 model;
    bool at_start;  // the spawn parameter's position (at height 250)
    s32 mount;
    u32 flags, record_flags;
    bool ground, overlay;
  } cases[] = {
      {"model 132, on the ground", 0, 132, false, 0, UNITF_SIDE0, 0, true, true},
      {"model 57, from the start position", 0, 57, true, 0, UNITF_SIDE0, 0, false, false},
      {"model 131", 0, 131, true, 0, UNITF_SIDE0, 0, false, false},
      {"class 228 in mount mode 0", 228, 60, true, 1, UNITF_SIDE0, NPCF_MOUNT_MODE0, false, false},
      {"class 228 in another mount mode", 228, 60, true, 0, UNITF_SIDE0, 0, false, false},
      {"class 173", 173, 60, true, 0, UNITF_SIDE0 | UNITF_OUT_OF_PLAY | UNITF_RULE_400000, NPCF_PAIRED_CLASS, false,
       false},
      {"class 215, enemy", 215, 60, true, 0, UNITF_SIDE1 | UNITF_OUT_OF_PLAY | UNITF_RULE_400000,
       NPCF_PAIRED_CLASS | NPCF_GUN_KILL, false, false},
  };
  // Each create() uses up one slot, and the first free one is 2.
  s32 index = 2;
  for (const auto& c : cases) {
    auto& ground = m.fake(Entity_PlaceOnGround);
    auto& overlay = m.fake(Hud_CreatePeerOverlay);
    mount_mode0 = c.mount;
    Aircraft a = create(index, {.flags = c.flags & (UNITF_SIDE0 | UNITF_SIDE1), .class_id = c.class_id}, c.model,
                        c.at_start ? &start : nullptr);
    EXPECT_EQ(a.obj->unit_flags, c.flags) << c.what;
    EXPECT_EQ(a.rec->flags, c.record_flags) << c.what;
    EXPECT_EQ(ground.count(), c.ground ? 1u : 0u) << c.what;
    EXPECT_EQ(overlay.count(), c.overlay ? 1u : 0u) << c.what;
    EXPECT_TRUE(vec_bits(c.at_start ? start : Vec4{5.0f, 0.0f, 6.0f, 0.0f}, a.obj->pos)) << c.what;
    if (c.class_id == 173 || c.class_id == 215) {
      // The phase follows the slot: class 173 is created in slot 7 and gets 14, class 215 in slot
      // 8 and gets 16 % 16 = 0.
      EXPECT_EQ(a.pose.load<u8>(kNpcPosePairPhase), (2 * index) % 16) << c.what;
    }
    ++index;
  }
}

TEST_F(NpcPlane, CreationWithoutPassiveObjectsEndsTheObject) {
  m.fake(Obj_CreatePassive, [](Game, ObjectP) { return ObjectP{}; });
  Aircraft a = create(2);
  // Without a block the record stays null and the object is set to state 2, the same one that ends
  // an aircraft with no respawns left.
  EXPECT_FALSE(a.rec);
  ASSERT_EQ(set_state->count(), 1u);
  EXPECT_EQ(std::get<1>((*set_state)[0]), 2);
  // Its messages find no record and do nothing with one.
  m.trace.clear();
  for (u8 msg : {MSG_UPDATE, npc::kDrawMessage, MSG_HIT}) send(a, msg, npc::kHit);
  EXPECT_TRUE(m.trace.empty());
  // The grid entry is dropped even so; there are no blocks or slot to release.
  send(a, MSG_DESTROY);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Obj_GridRemoveWrap"}));
}

TEST_F(NpcPlane, TheUpdateRunsItsStepsInOrderAndMoves) {
  Aircraft a = flying();
  a.obj->pos = Vec4{1.0f, 2.0f, 3.0f, 4.0f};
  a.obj->velocity = Vec4{0.5f, -1.0f, 2.0f, 1.0f};
  a.obj->unit_flags |= UNITF_ATTACKED | UNITF_MISSILE_TARGET | UNITF_LOCKED_ON;
  a.rec->action_flags = ACTF_MATCH_PLAYER_SPEED | ACTF_CLAIM;
  a.rec->aim_mode = 6;
  update(a);
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"Npc_Class180LiftStep", "Npc_SelectMode", "Entity_UpdateTargeting",
                                      "Npc_RunManeuver", "Unit_ShieldByMarkedDevice", "Npc_AttitudeStep",
                                      "Npc_SpeedStep", "Obj_FromHandle", "Npc_Class180Attitude", "Unit_LaunchAtSlots",
                                      "Unit_UpdateDeviceLevel", "Entity_UpdateGridCell", "Npc_DrawClass228",
                                      "Entity_MissionEventUpdate", "Entity_ApplyDamage", "Unit_LatchFlags"}));
  // The velocity is added once per update on all four components, w too: 4 + 1 = 5.
  EXPECT_TRUE(vec_bits(Vec4{1.5f, 1.0f, 5.0f, 5.0f}, a.obj->pos));
  // The threat flags and the speed-matching flag last for one update, so whoever sets them must
  // raise them again for the next. The claim flag stays.
  EXPECT_EQ(a.obj->unit_flags, UNITF_SIDE1);
  EXPECT_EQ(a.rec->action_flags, ACTF_CLAIM);
  EXPECT_EQ(a.rec->aim_mode, NPC_NO_MANEUVER);
  EXPECT_EQ(a.rec->locked_time, 1);

  // Asleep or out of play: only the upkeep.
  for (const auto& [sleeping, state] : {std::pair{0, REC_RUNNING}, std::pair{1, REC_WAITING}}) {
    // Two ways to the short path: running but not awake, and awake but waiting. Grid, events,
    // damage and flag latching go on in both.
    awake = sleeping;
    a.rec->state = state;
    m.trace.clear();
    update(a);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"Unit_UpdateDeviceLevel", "Entity_UpdateGridCell", "Npc_DrawClass228",
                                        "Entity_MissionEventUpdate", "Entity_ApplyDamage", "Unit_LatchFlags"}));
  }
}

TEST_F(NpcPlane, TheModeTableDispatch) {
  // Mode 0 follows the route while it runs and falls back to the attack step once the program is
  // done; mode 4 keeps its own routine in that state. Modes 6 and 200 lie past the table's last
  // index, 5, and use the attack step.
  const struct {
    u8 mode, state;
    const char* routine;
  } cases[] = {
      {0, REC_RUNNING, "Npc_RunManeuver"},    {0, REC_PROGRAM_DONE, "Npc_AttackStep"},
      {1, REC_RUNNING, "Npc_ModeAltitude"},   {2, REC_RUNNING, "Npc_ModeReturnToArea"},
      {3, REC_RUNNING, "Npc_ModeAttack"},     {4, REC_PROGRAM_DONE, "Npc_ModeEvade"},
      {5, REC_RUNNING, "Npc_ModeHeadOnPass"}, {6, REC_RUNNING, "Npc_AttackStep"},
      {200, REC_RUNNING, "Npc_AttackStep"},
  };
  for (const auto& c : cases) {
    Aircraft a = flying();
    a.flight->ai_mode = c.mode;
    a.rec->state = c.state;
    m.trace.clear();
    update(a);
    const std::vector<std::string> t = calls();
    ASSERT_GE(t.size(), 4u);
    // Three calls come before the mode routine: Npc_Class180LiftStep, Npc_SelectMode and
    // Entity_UpdateTargeting. A step added there shifts this index.
    EXPECT_EQ(t[3], c.routine) << int(c.mode);
    EXPECT_EQ(t[4], "Unit_ShieldByMarkedDevice") << int(c.mode);
  }
  // The attack loop that ends the route (state 1 to 2) is followed by the route's step.
  Aircraft a = flying();
  a.rec->state = REC_PROGRAM_DONE;
  // The fake sets the state back to running during the step, and the handler acts on that in the
  // same update.
  m.fake(Npc_AttackStep, [](Game, UnitP, RecordP r, FlightP) { r->state = REC_RUNNING; });
  m.trace.clear();
  update(a);
  EXPECT_EQ(calls()[3], "Npc_AttackStep");
  EXPECT_EQ(calls()[4], "Npc_RunManeuver");
}

TEST_F(NpcPlane, TableWordsNamingNoBlockTrap) {
  Aircraft a = flying();
  *g_NpcAiModeTable[2] = 0x088e7e64;
  a.flight->ai_mode = 2;
  EXPECT_DEATH(update(a), "UNKNOWN INDIRECT TARGET 088e7e64 from 088e799c");
  *g_NpcMessageTable[9] = 0x12345678;
  EXPECT_DEATH(send(a, 9), "UNKNOWN INDIRECT TARGET 12345678 from 088e799c");
  // Above 27 nothing is read; an entry of the empty block does nothing.
  *g_NpcMessageTable[27] = 0;
  m.trace.clear();
  // The table's last index is 27 and the AI mode table follows it in memory, so without the bound
  // 28 would read a mode's word as a message block.
  send(a, 28, npc::kHit);
  send(a, 200);
  send(a, 5);
  EXPECT_TRUE(m.trace.empty());
}

TEST_F(NpcPlane, TheLockOnCountStopsAtItsLargestValue) {
  Aircraft a = flying();
  for (const auto& [before, after] : {std::pair<s16, s16>{0, 1}, {32766, 32767}, {32767, 32767}}) {
    a.rec->locked_time = before;
    // An update clears the flag, so it is raised again in each round; the update after the loop
    // runs without it and the count drops to 0.
    a.obj->unit_flags |= UNITF_LOCKED_ON;
    update(a);
    EXPECT_EQ(a.rec->locked_time, after);
  }
  update(a);
  EXPECT_EQ(a.rec->locked_time, 0);
}

TEST_F(NpcPlane, ThePlayersLockOnAndMissilesAreReportedForItsTargetOnly) {
  auto& radio_calls_ = radio_calls();
  Aircraft a = flying({.class_id = 77});
  a.rec->speed = 21.5f;
  lock_target = as_object(a.obj);
  // Locked on: every update, with the count.
  a.rec->locked_time = 4;
  a.obj->unit_flags |= UNITF_LOCKED_ON;
  update(a);
  ASSERT_EQ(radio(), (std::vector<s32>{13}));
  // The report carries the count after this update, 4 + 1.
  EXPECT_EQ(events[0].counter, 5);
  EXPECT_EQ(events[0].class_id, 77);
  EXPECT_EQ(events[0].speed, 21.5f);

  // A missile on it: on its 64th update and one draw in four.
  const struct {
    // A draw passes when it is divisible by four: 4 does, 5 does not. With a missile on the unit
    // the lock-on report 13 is left out although both flags are set, even on updates that then
    // report nothing.
    bool slot;
    s32 rand;
    bool reported;
  } cases[] = {{true, 4, true}, {true, 5, false}, {false, 0, false}};
  for (const auto& c : cases) {
    radio_calls_.calls.clear();
    events.clear();
    on_mask(a, 63, c.slot);
    rand_value = c.rand;
    a.obj->unit_flags |= UNITF_MISSILE_TARGET | UNITF_LOCKED_ON;
    update(a);
    EXPECT_EQ(radio(), c.reported ? std::vector<s32>{16} : std::vector<s32>{}) << c.slot << " " << c.rand;
    if (c.reported) { EXPECT_EQ(events[0].counter, 0); }
  }
  // Not the target, or allied: nothing.
  radio_calls_.calls.clear();
  lock_target = as_object(player);
  a.obj->unit_flags |= UNITF_LOCKED_ON;
  update(a);
  lock_target = as_object(a.obj);
  a.obj->unit_flags = UNITF_SIDE0 | UNITF_LOCKED_ON;
  update(a);
  EXPECT_TRUE(radio().empty());
}

TEST_F(NpcPlane, TheEventFlagRaisesTheLevelsEveryUpdate) {
  Aircraft a = flying();
  a.rec->event_flags = EVF_RAISE_LEVELS;
  // Goes up by one per update and stops at 3; an evasion level of 255 is left alone instead of
  // wrapping to 0.
  a.flight->attack_level = 1;
  a.flight->evasion_level = 255;
  update(a);
  EXPECT_EQ(a.flight->attack_level, 2);
  update(a);
  update(a);
  EXPECT_EQ(a.flight->attack_level, 3);
  EXPECT_EQ(a.flight->evasion_level, 255);
  awake = 0;  // also while asleep
  a.flight->attack_level = 0;
  update(a);
  EXPECT_EQ(a.flight->attack_level, 1);
}

TEST_F(NpcPlane, ARemovedAircraftComesBackWaitsOrIsDeleted) {
  Aircraft a = flying();
  a.rec->state = REC_REMOVED;
  // 2 means wait: the model kind goes to 0 and nothing is set up. 1 brings the aircraft back
  // through the same set-up as creation, with its old slot as the index.
  respawn = 2;
  as_object(a.obj)->model_kind = 1;
  update(a);
  EXPECT_EQ(as_object(a.obj)->model_kind, 0);
  EXPECT_EQ(init->count(), 0u);

  respawn = 1;
  update(a);
  ASSERT_EQ(init->count(), 1u);
  EXPECT_EQ((*init)[0], std::make_tuple(a.obj, a.rec, a.flight, g_MissionObjTables.ptr(), a.slot));
  EXPECT_EQ(as_object(a.obj)->model_kind, 1);

  respawn = 0;
  a.rec->state = REC_REMOVED;
  // With respawn 0 the budget is counted down instead: from 1 to 0 the object is kept with model
  // kind 0, from 0 to -1 it is ended.
  a.rec->respawn_budget = 1;
  update(a);
  EXPECT_EQ(a.rec->respawn_budget, 0);
  EXPECT_EQ(set_state->count(), 0u);
  EXPECT_EQ(as_object(a.obj)->model_kind, 0);
  update(a);
  EXPECT_EQ(a.rec->respawn_budget, -1);
  ASSERT_EQ(set_state->count(), 1u);
  EXPECT_EQ((*set_state)[0], std::make_tuple(as_object(a.obj), u8{2}));
}

TEST_F(NpcPlane, ADestroyedAircraftWithTheReturnFlagsComesBackAtOnce) {
  const struct {
    u32 flags;
    bool back, at_saved;
  } cases[] = {{NPCF_RETURN_NOW, true, false}, {NPCF_RETURN_AT_SAVED, true, true}, {0, false, false}};
  for (const auto& c : cases) {
    Aircraft a = flying();
    init->calls.clear();
    a.rec->state = REC_DESTROYED;
    // The set-up keeps the RECF_KEPT bits and drops the return flags, so one flag brings the
    // aircraft back once.
    a.rec->flags = c.flags | RECF_KEPT;
    a.obj->pos = Vec4{1.0f, 2.0f, 3.0f, 0.0f};
    *a.pose.at<Vec4>(kNpcPoseSavedPos) = Vec4{7.0f, 8.0f, 9.0f, 1.0f};
    update(a);
    EXPECT_EQ(init->count(), c.back ? 1u : 0u);
    EXPECT_TRUE(vec_bits(c.at_saved ? Vec4{7.0f, 8.0f, 9.0f, 1.0f} : Vec4{1.0f, 2.0f, 3.0f, 0.0f}, a.obj->pos));
    EXPECT_EQ(a.rec->flags & (NPCF_RETURN_NOW | NPCF_RETURN_AT_SAVED), 0u);
  }
}

TEST_F(NpcPlane, HitsThatAreIgnoredChangeNothing) {
  // Each row is a hit that would count but for one thing. Hit points of 0 and of 30000 or 32767
  // both make the unit immune, and the event flags narrow down who or what can hurt it.
  const struct {
    const char* what;
    s16 hp;
    u32 flags, record_flags, event_flags;
    u8 mission_state;
    bool from_player;
    s16 kind;
  } cases[] = {
      {"no hit points", 0, UNITF_SIDE1, 0, 0, 0, true, -1},
      {"30000", 30000, UNITF_SIDE1, 0, 0, 0, true, -1},
      {"32767", 32767, UNITF_SIDE1, 0, 0, 0, true, -1},
      {"destroyed", 50, UNITF_SIDE1 | UNITF_DESTROYED, 0, 0, 0, true, -1},
      {"hit-proof", 50, UNITF_SIDE1, RECF_HIT_PROOF, 0, 0, true, -1},
      {"mission ending", 50, UNITF_SIDE1, 0, 0, MISSION_RESULT, true, -1},
      {"only the player's hits", 50, UNITF_SIDE1, 0, EVF_PLAYER_HITS_ONLY, 0, false, -1},
      {"only kind 28", 50, UNITF_SIDE1, 0, EVF_KIND28_HITS_ONLY, 0, true, -1},
  };
  for (const auto& c : cases) {
    Aircraft a = flying({.flags = c.flags});
    a.obj->hit_points = c.hp;
    a.rec->flags = c.record_flags;
    a.rec->event_flags = c.event_flags;
    g_MissionWork->state = c.mission_state;
    HitRecordP h = hit_record(c.from_player ? as_object(player) : as_object(add_unit().obj), c.kind, 10);
    m.trace.clear();
    send(a, MSG_HIT, h.addr());
    EXPECT_EQ(h->result, 0u) << c.what;
    EXPECT_EQ(a.obj->hit_points, c.hp) << c.what;
    EXPECT_EQ(a.obj->unit_flags, c.flags) << c.what;
    EXPECT_TRUE(m.trace.empty()) << c.what;
  }
  g_MissionWork->state = 0;
  // A message without its hit record, and the kinds the event flags let through.
  Aircraft a = flying();
  a.obj->hit_points = 50;
  send(a, MSG_HIT, 0);
  EXPECT_EQ(a.obj->hit_points, 50);
  a.rec->event_flags = EVF_PLAYER_HITS_ONLY | EVF_KIND28_HITS_ONLY;
  // The player's own hit of kind 28 satisfies both flags at once; result 1 marks it as taken.
  HitRecordP h = hit_record(as_object(player), 28, 10);
  send(a, MSG_HIT, h.addr());
  EXPECT_EQ(h->result, 1u);
  EXPECT_EQ(a.obj->hit_points, 40);
  EXPECT_EQ(a.obj->unit_flags, UNITF_SIDE1 | UNITF_HIT);
}

TEST_F(NpcPlane, ThePlayersKillsAndTheGunsShare) {
  // A kill goes to the gun as well if the hits before it were also the player's gun, kind -1. An
  // earlier hit of another kind or from another unit takes the mark away, while the air kill
  // counts all the same.
  const struct {
    const char* what;
    s16 earlier_kind;  // 0: no earlier hit
    bool earlier_from_player;
    u16 gun_kills;
  } cases[] = {
      {"the gun alone", 0, true, 1},
      {"the gun after the gun", -1, true, 1},
      {"a missile first", 5, true, 0},
      {"another unit's gun first", -1, false, 0},
  };
  for (const auto& c : cases) {
    g_Config->kills_air = 0;
    g_Config->kills_gun = 0;
    Aircraft a = flying();
    a.rec->flags = NPCF_GUN_KILL;  // as created for an enemy
    a.obj->hit_points = 20;
    if (c.earlier_kind)
      send(a, MSG_HIT,
           hit_record(c.earlier_from_player ? as_object(player) : as_object(add_unit().obj), c.earlier_kind, 5).addr());
    send(a, MSG_HIT, hit_record(as_object(player), -1, 50).addr());
    // Hit points are not stopped at zero: 20 - 5 - 50 = -35.
    EXPECT_EQ(a.obj->hit_points, c.earlier_kind ? -35 : -30) << c.what;
    EXPECT_EQ(g_Config->kills_air, 1) << c.what;
    EXPECT_EQ(g_Config->kills_gun, c.gun_kills) << c.what;
    EXPECT_TRUE(a.rec->flags & RECF_PLAYER_DAMAGE) << c.what;
  }
  // Another unit's kill counts for nobody.
  g_Config->kills_air = 0;
  Aircraft a = flying();
  a.obj->hit_points = 5;
  send(a, MSG_HIT, hit_record(as_object(add_unit().obj), -1, 50).addr());
  EXPECT_EQ(g_Config->kills_air, 0);
  EXPECT_EQ(a.rec->flags & RECF_PLAYER_DAMAGE, 0u);
}

TEST_F(NpcPlane, TheRadioReportOfAHit) {
  // An enemy downed by the player is reported at once, one merely hit on the unit's 4th update;
  // hits by others wait for its 32nd. An ally's code follows its hit points out of 100 after the
  // hit: 51 gives 31, 50 down to 11 gives 32, 10 down to 1 gives 33 and 0 gives 34.
  const struct {
    const char* what;
    u32 side;
    bool from_player;
    s16 hp_after;
    bool slot4, slot32;
    s32 code;  // 0 none
  } cases[] = {
      {"enemy down by the player", UNITF_SIDE1, true, 0, false, false, 22},
      {"enemy hit by the player, 4th update", UNITF_SIDE1, true, 10, true, false, 19},
      {"enemy hit by the player, other update", UNITF_SIDE1, true, 10, false, false, 0},
      {"ally hit by the player", UNITF_SIDE0, true, 0, true, true, 0},
      {"enemy down by another", UNITF_SIDE1, false, 0, false, true, 30},
      {"enemy hit by another", UNITF_SIDE1, false, 10, false, true, 0},
      {"enemy down by another, other update", UNITF_SIDE1, false, 0, false, false, 0},
      {"ally at 51", UNITF_SIDE0, false, 51, false, true, 31},
      {"ally at 50", UNITF_SIDE0, false, 50, false, true, 32},
      {"ally at 11", UNITF_SIDE0, false, 11, false, true, 32},
      {"ally at 10", UNITF_SIDE0, false, 10, false, true, 33},
      {"ally at 1", UNITF_SIDE0, false, 1, false, true, 33},
      {"ally at 0", UNITF_SIDE0, false, 0, false, true, 34},
      {"ally at 50, other update", UNITF_SIDE0, false, 50, false, false, 0},
      {"third side", UNITF_SIDE2, false, 0, false, true, 0},
  };
  for (const auto& c : cases) {
    Aircraft a = flying({.flags = c.side, .class_id = 31});
    a.row->common.base_hit_points = 100;
    // Shows up as UNITEV_ROW_FLAG in report 22; report 19 carries no flags though the row is the
    // same.
    a.row->common.aim_flags = kAircraftAddAngles;
    a.rec->speed = 12.0f;
    a.obj->hit_points = 100;
    // A frame counter that puts the unit on (or off) its 4th and 32nd updates as asked.
    u32 f = 0x100;
    // For slot 2, frame 258 matches both masks, since its low five bits are 2; 262 matches mask 3
    // only, as 262 & 31 is 6.
    auto on = [&](u32 mask) { return (f & mask) == (static_cast<u32>(a.slot) & mask); };
    while (c.slot32 ? !on(31) : (on(3) != c.slot4 || on(31))) ++f;  // the 32nd update is also a 4th
    g_MissionWork->frame_counter = f;
    radio_calls().calls.clear();
    events.clear();
    const ObjectP source = c.from_player ? as_object(player) : as_object(add_unit().obj);
    send(a, MSG_HIT, hit_record(source, 3, static_cast<s16>(100 - c.hp_after)).addr());
    EXPECT_EQ(radio(), c.code ? std::vector<s32>{c.code} : std::vector<s32>{}) << c.what;
    if (c.code == 22) {
      EXPECT_EQ(events[0].flags, UNITEV_ROW_FLAG);
      EXPECT_EQ(events[0].class_id, 31);
      EXPECT_EQ(events[0].speed, 12.0f);
    }
    if (c.code == 19) { EXPECT_EQ(events[0].flags, 0u); }
  }
}

TEST_F(NpcPlane, TheLiftMissionsClass180TakesTheDamageButRefusesTheHit) {
  Aircraft a = flying({.class_id = 180});
  a.obj->hit_points = 50;
  g_MissionWork->mission_index = 3;
  g_MissionWork->state = MISSION_PHASE2;
  HitRecordP h = hit_record(as_object(player), 2, 10);
  // Preset to 7 so that the 0 below must have been written by the handler, which still takes the
  // 10 off the hit points.
  h->result = 7;
  send(a, MSG_HIT, h.addr());
  EXPECT_EQ(h->result, 0u);
  EXPECT_EQ(a.obj->hit_points, 40);
}

TEST_F(NpcPlane, MultiplayerHitsAreCreditedToTheMatch) {
  auto& credit = m.fake(NetStats_CreditGroundKill);
  play_mode = 2;
  Aircraft a = flying();
  a.obj->hit_points = 50;
  const Unit shooter = add_unit();
  send(a, MSG_HIT, hit_record(as_object(shooter.obj), 2, 15).addr());
  send(a, MSG_HIT, hit_record(ObjectP{}, 2, 5).addr());
  ASSERT_EQ(credit.count(), 2u);
  // The credit gets the hit points from before the hit, so the second one sees 50 - 15 = 35.
  EXPECT_EQ(credit[0], std::make_tuple(a.slot, 50, shooter.slot, 15));
  EXPECT_EQ(credit[1], std::make_tuple(a.slot, 35, kNoSlot, 5));  // no source: no slot
}

TEST_F(NpcPlane, ReleaseAndDraw) {
  // Drawing model 134 sets the two flag bits checked below; model 133, further down, leaves the
  // flags alone.
  Aircraft a = create(2, {}, 134);
  const ObjectP p1 = a.work->record_object, p2 = a.work->pose_object;
  auto& pose = m.fake(Unit_PoseModel);
  m.trace.clear();
  send(a, npc::kDrawMessage);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Unit_PoseModel", "Npc_PoseClass228Nodes", "Unit_TickMarkTimer"}));
  EXPECT_EQ(a.obj->unit_flags & (0x80000000 | UNITF_VISIBLE), 0x80000000 | UNITF_VISIBLE);
  EXPECT_EQ(pose[0], std::make_tuple(a.obj, a.rec));

  a.rec->sound_handle = 9;
  auto& stop = m.fake(Replay_StopSound);
  m.trace.clear();
  send(a, MSG_DESTROY);
  // The sound is stopped and the slot cleared while the record still exists; the passive objects
  // go after that, the record's first.
  EXPECT_EQ(calls(), (std::vector<std::string>{"Replay_StopSound", "Entity_ClearSlot", "Obj_DestroyPassive",
                                               "Obj_DestroyPassive", "Obj_GridRemoveWrap"}));
  EXPECT_EQ(std::get<0>(stop[0]), 9);
  ASSERT_EQ(destroyed_passives->count(), 2u);
  EXPECT_EQ(std::get<0>((*destroyed_passives)[0]), p1);
  EXPECT_EQ(std::get<0>((*destroyed_passives)[1]), p2);

  // Without a sound, and a model below 134.
  Aircraft b = flying({}, 133);
  b.rec->sound_handle = -1;
  m.trace.clear();
  send(b, npc::kDrawMessage);
  EXPECT_EQ(b.obj->unit_flags, UNITF_SIDE1);
  send(b, MSG_DESTROY);
  EXPECT_EQ(std::count(m.trace.begin(), m.trace.end(), "Replay_StopSound"), 0);
}

#define ENTRY(fn) FUNCTION_AT(fn)
constexpr FunctionAt k_npc_plane_functions[] = {
    ENTRY(Npc_PlaneHandler),  ENTRY(Config_AddAirKill), ENTRY(Config_AddGunKill), ENTRY(Npc_InitFlight),
    ENTRY(Npc_SetMode),       ENTRY(Npc_ResetManeuver), ENTRY(Npc_TakeClaim),     ENTRY(Npc_MayClaim),
    ENTRY(Npc_HoldSpeed),     ENTRY(Vec4_MulByRatio),   ENTRY(Config_GetByte335), ENTRY(Npc_SelectMode),
    ENTRY(Npc_ObstacleFloor), ENTRY(Npc_AttitudeStep),  ENTRY(Npc_SpeedStep),     ENTRY(Npc_AttackStep),
};
#undef ENTRY

TEST_F(NpcPlane, EveryFunctionIsAtItsAddressAndTheSecondNamesResolve) {
  // Change this count together with the table, so that an entry lost by accident is noticed.
  EXPECT_EQ(std::size(k_npc_plane_functions), 16u);
  expect_functions_at(k_npc_plane_functions);
  // Two names share one address here, so the second must lead to the same function.
  expect_second_names({{GAME_FN_TYPE(Npc_HoldSpeed)::addr, "Npc_OnSlotLost"},
                       {GAME_FN_TYPE(Aircraft_ExtractEuler)::addr, "Aircraft_IntegrateEuler"}});
  // Address, name and size in bytes. The message table's 112 bytes are 28 words and the mode
  // tables' 24 are 6, which gives the last indices 27 and 5 that the dispatch tests rely on.
  expect_data_at({{0x08a45e04, "g_NpcMessageTable", 112},
                  {0x08a45e74, "g_NpcAiModeTable", 24},
                  {0x08a45c5c, "g_NpcSpeedModeTable", 24},
                  {0x08aa5380, "g_MissionSeqTables", 24},
                  {0x08a45c38, "k_NpcConeSlope", 8}});
}

}  // namespace
