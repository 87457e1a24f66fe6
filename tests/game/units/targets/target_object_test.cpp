// The target object: creation from its row, the update (matrices, form changes, the fuse of an
// animated target, attached effects, grid filing), hits and destruction.
#include "tests/game/units/targets/targets_fixture.h"

namespace {

using TargetObject = TargetTest;

// Row 0 describes two cubes and a part without geometry; placement 4 gives the target a record,
// where -1 would not. The checks read the state left by creation, before an update has built the
// matrices.
TEST_F(TargetObject, CreationBuildsThePartsOfTheIntactForm) {
  const ObjectP o = spawn(0, 4);
  const TargetWorkP w = target_work(o);
  EXPECT_EQ(o->pos.x, 101.0f);  // tile 1's origin plus the record
  EXPECT_EQ(o->pos.y, 5.0f);
  EXPECT_EQ(o->pos.z, 202.0f);
  EXPECT_EQ(o->pos.w, 1.0f);
  EXPECT_EQ(o->flags & 0x20, 0x20u);
  EXPECT_EQ(o->subtype, 5);
  // Together with the rebuild flag this leaves the first update with matrices to build; it then
  // stores the real position and clears the flag.
  EXPECT_EQ(w->last_pos.x, -1.0f);
  EXPECT_EQ(w->rebuild, 1);
  ASSERT_NE(w->parts[2], 0u);
  EXPECT_EQ(w->parts[3], 0u);

  const TargetPartP cube = part(o, 0);
  EXPECT_EQ(cube->local_pos.x, -0.5f);
  EXPECT_EQ(cube->local_pos.w, 1.0f);
  EXPECT_EQ(cube->model, 0);
  EXPECT_EQ(cube->triangles, 2);
  EXPECT_EQ(cube->quads, 5);
  EXPECT_NEAR(cube->radius, 0.5f, 1e-6);
  EXPECT_EQ(cube->vertices, tgt_mem::kVertices);
  EXPECT_EQ(cube->faces, tgt_mem::kBlock + tgt_mem::kGeometry);
  EXPECT_EQ(cube->attach_count, 2);
  EXPECT_EQ(cube->attachments, tgt_mem::kBlock + tgt_mem::kAttachments);
  const TargetPartP bare = part(o, 2);
  EXPECT_EQ(bare->model, -1);
  EXPECT_EQ(bare->vertices, 0u);
  EXPECT_EQ(bare->faces, 0u);
  // 0.5 + 0.5: the part without geometry adds nothing.
  EXPECT_NEAR(o.load<f32>(204), 1.0f, 1e-6);  // the radii of the two cubes

  // Only the attachment whose byte +12 is 0 gets its effect, with its parameters.
  ASSERT_EQ(effects->count(), 1u);
  const auto& [owner, kind, pos, dir, params] = (*effects)[0];
  (void)pos, (void)params;
  EXPECT_EQ(owner, o);
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(dir.addr(), 0u);
  EXPECT_EQ(effect_params[0], (std::vector<f32>{10, 10, 1, 1}));
  // Handles keep the attachment's index, so the attachment without an effect leaves a 0.
  EXPECT_NE(cube->fx_handles[0], 0u);
  EXPECT_EQ(cube->fx_handles[1], 0u);

  // The record of a placed target.
  ASSERT_NE(w->record_obj, 0u);
  EXPECT_EQ(w->record.addr(), w->record_obj + 32);
  EXPECT_EQ(record(o)->pose.addr(), w->pose);
  ASSERT_EQ(bound_records->count(), 1u);
  // The binding call gets the address of param_slot, not its value, and the placement as its fifth
  // argument.
  EXPECT_EQ(std::get<2>((*bound_records)[0]), w.at(&TargetWork::param_slot));
  EXPECT_EQ(std::get<4>((*bound_records)[0]), 4);
  EXPECT_EQ(w->param_slot, 0x1234u);

  // Recreated by the replay: no record.
  const ObjectP puppet = spawn(0, -1);
  EXPECT_EQ(target_work(puppet)->record_obj, 0u);
  EXPECT_EQ(bound_records->count(), 1u);
  // No room for the record objects: the target lives on without one.
  passive_fail_after = 4;
  const ObjectP short_of_room = spawn(0, 5);
  // Failure falls back to placement -1 and no record object, the state a replayed target has, so
  // code that tests for a record treats both alike.
  EXPECT_EQ(target_work(short_of_room)->placement, -1);
  EXPECT_EQ(target_work(short_of_room)->record_obj, 0u);
}

TEST_F(TargetObject, TheFirstUpdateBuildsTheMatricesAndFilesTheTarget) {
  const ObjectP o = spawn(0, 1);
  update(o);
  const TargetWorkP w = target_work(o);
  EXPECT_EQ(w->last_pos.x, 101.0f);
  EXPECT_EQ(w->rebuild, 0);
  EXPECT_EQ(w->matrices_fresh, 1);
  // Target x 101 plus the parts' local x of -0.5 and 0.5.
  EXPECT_EQ(part(o, 0)->world_pos.x, 100.5f);
  EXPECT_EQ(part(o, 1)->world_pos.x, 101.5f);
  EXPECT_EQ(part(o, 2)->world_pos.y, 5.5f);
  // The following effect sits at its point in the part's frame.
  const ObjectP fx = Obj_FromHandle(g(), objects(), part(o, 0)->fx_handles[0]);
  ASSERT_TRUE(fx);
  EXPECT_NEAR(fx->pos.x, 100.6f, 1e-4);
  EXPECT_NEAR(fx->pos.y, 5.2f, 1e-4);
  EXPECT_NEAR(fx->pos.z, 202.3f, 1e-4);
  ASSERT_EQ(grid_inserts->count(), 1u);
  EXPECT_EQ(o->cell_tile, 1);
  EXPECT_EQ(o->cell_index, 2);

  // Standing still: nothing rebuilt, nothing refiled.
  part(o, 0)->matrix.m[3][0] = 7.0f;
  // Clearing the flag shows that it alone does not bring a rebuild: the 7 planted in the matrix
  // must survive while the position stays the same.
  w->matrices_fresh = 0;
  update(o);
  EXPECT_EQ(part(o, 0)->matrix.m[3][0], 7.0f);
  EXPECT_EQ(grid_inserts->count(), 1u);
  EXPECT_EQ(grid_removes->count(), 0u);

  // Moved into another cell: rebuilt, refiled.
  o->pos.x = 250.0f;
  update(o);
  EXPECT_EQ(part(o, 0)->world_pos.x, 249.5f);
  EXPECT_EQ(grid_removes->count(), 1u);
  EXPECT_EQ(grid_inserts->count(), 2u);
  EXPECT_EQ(o->cell_tile, 2);

  // Kept out of the grid: taken out every update, its key still followed.
  as_unit(o)->unit_flags |= UNITF_NO_GRID_QUERY;
  o->pos.x = 350.0f;
  update(o);
  // A second removal with no third insertion, yet cell_tile goes on from 2 to 3.
  EXPECT_EQ(grid_removes->count(), 2u);
  EXPECT_EQ(grid_inserts->count(), 2u);
  EXPECT_EQ(o->cell_tile, 3);

  // Off the map: out of the grid, under no cell.
  as_unit(o)->unit_flags &= ~UNITF_NO_GRID_QUERY;
  o->pos.x = -5000.0f;
  update(o);
  EXPECT_EQ(o->grid_prev, 0u);
  EXPECT_EQ(o->cell_tile, -1);
  EXPECT_EQ(o->cell_index, -1);
}

TEST_F(TargetObject, TheRecordsDestructionSwitchesTheForm) {
  // Three parts to one: parts 1 and 2 go, part 0 is the wreck.
  const ObjectP o = spawn(0, 1);
  update(o);
  // Read before the update, which zeroes these words; the old addresses are needed to see that the
  // part objects died too.
  const u32 gone1 = target_work(o)->parts[1], gone2 = target_work(o)->parts[2];
  record(o)->state = REC_DESTROYED;
  update(o);
  const TargetWorkP w = target_work(o);
  EXPECT_EQ(w->form, 1);
  // Both forms are equal again within the same update, so the next one finds no change to act on.
  EXPECT_EQ(w->prev_form, 1);
  EXPECT_EQ(w->parts[1], 0u);
  EXPECT_EQ(w->parts[2], 0u);
  EXPECT_FALSE(live(gone1));
  EXPECT_FALSE(live(gone2));
  EXPECT_EQ(part(o, 0)->model, 1);
  EXPECT_EQ(part(o, 0)->triangles, 1);
  EXPECT_EQ(part(o, 0)->world_pos.x, 101.0f);
  // The radius is taken anew from the wreck, 0.1, not added to the intact form's 1.0.
  EXPECT_NEAR(o.load<f32>(204), 0.1f, 1e-6);

  // One part to three: the new parts come zeroed and are built from the destroyed list.
  const ObjectP r1 = spawn(1, 2);
  update(r1);
  record(r1)->state = REC_DESTROYED;
  update(r1);
  ASSERT_NE(target_work(r1)->parts[2], 0u);
  EXPECT_EQ(part(r1, 1)->world_pos.x, 101.5f);
  EXPECT_EQ(part(r1, 2)->model, -1);
  EXPECT_EQ(part(r1, 2)->fuse, 0.0f);
  EXPECT_EQ(part(r1, 2)->fx_handles[0], 0u);

  // Removed: the object dies.
  record(r1)->state = REC_REMOVED;
  // The update only marks the object as dying; a later step releases it, as the destruction test
  // shows.
  update(r1);
  EXPECT_EQ(r1->state, OBJ_DYING);
}

TEST_F(TargetObject, UnitRoutinesRunOnlyForAnAwakeScriptedTargetInPlay) {
  const ObjectP o = spawn(2, 1);
  record(o)->state = REC_RUNNING;
  // These three flags last one update: they are set here and must be gone after it.
  as_unit(o)->unit_flags |= UNITF_ATTACKED | UNITF_LOCKED_ON | UNITF_MISSILE_TARGET;
  m.trace.clear();
  update(o);
  // The three questions come before the unit routines, and damage is applied after the move. Only
  // the first nine calls are compared.
  EXPECT_EQ(std::vector<std::string>(m.trace.begin(), m.trace.begin() + 9),
            (std::vector<std::string>{"Entity_IsScriptedClass", "Entity_IsOutOfPlay", "Entity_IsAwake",
                                      "Ground_RunBehaviour", "Ground_RunTurn", "Ground_RunMove",
                                      "Entity_MissionEventUpdate", "Entity_ApplyDamage", "Unit_LatchFlags"}));
  EXPECT_EQ(as_unit(o)->unit_flags & (UNITF_ATTACKED | UNITF_LOCKED_ON | UNITF_MISSILE_TARGET), 0u);

  // Asleep, the target skips the three Ground_ routines, but mission events and damage still
  // follow directly after the question.
  awake = 0;
  m.trace.clear();
  update(o);
  EXPECT_EQ(std::vector<std::string>(m.trace.begin(), m.trace.begin() + 5),
            (std::vector<std::string>{"Entity_IsScriptedClass", "Entity_IsOutOfPlay", "Entity_IsAwake",
                                      "Entity_MissionEventUpdate", "Entity_ApplyDamage"}));

  // A target without a record runs none of it.
  const ObjectP puppet = spawn(2, -1);
  m.trace.clear();
  update(puppet);
  // rfind with position 0 can match only at the start, so this tests for the prefix Entity_.
  for (const std::string& call : m.trace) EXPECT_EQ(call.rfind("Entity_", 0), std::string::npos) << call;
}

// Each update takes 1 off the fuse: 2 -> 1 in the update that starts the animation, 1 -> 0 in the
// next without an event, and the third burns it out. After that the fuse is -1, and the following
// update records nothing more.
TEST_F(TargetObject, AnAnimatedWreckBurnsOutItsFuseOnce) {
  rows_with_anim = {0};
  m.plant(k_TargetFuseTime, 2.0f);
  const ObjectP o = spawn(0, 1);
  update(o);
  record(o)->state = REC_DESTROYED;
  auto& events = m.fake(Replay_RecordEvent);
  auto& sounds = m.fake(Replay_PlaySound);
  update(o);  // the destruction animation starts: fuse 2 -> 1
  EXPECT_EQ(target_work(o)->anim_state, TGT_ANIM_PLAYING);
  EXPECT_EQ(part(o, 0)->fuse, 1.0f);
  // Animated: node 1 gives part 0, here the object's matrix moved by 10 along x.
  EXPECT_EQ(part(o, 0)->world_pos.x, 111.0f);
  update(o);
  EXPECT_EQ(events.count(), 0u);
  update(o);  // burns out
  ASSERT_EQ(events.count(), 1u);
  EXPECT_EQ(std::get<1>(events[0]), 6u);
  // 28 agrees with the payload read below: its s16 at byte 26 ends at byte 28.
  EXPECT_EQ(std::get<3>(events[0]), 28u);
  const u32 payload = std::get<2>(events[0]);
  EXPECT_EQ(m.peek<f32>(payload), 111.0f);
  EXPECT_EQ(m.peek<s16>(payload + 24), 68);
  EXPECT_EQ(m.peek<s16>(payload + 26), 100);
  ASSERT_EQ(sounds.count(), 1u);
  EXPECT_EQ(std::get<0>(sounds[0]), 0x06000003u);
  EXPECT_EQ(part(o, 0)->fuse, -1.0f);
  anim_result = 0x10;
  update(o, 3);
  EXPECT_EQ(events.count(), 1u);
  EXPECT_EQ(target_work(o)->anim_state, TGT_ANIM_ENDED);

  // Missions 6 and 7 take the destroyed form's fuse from the table by row and part.
  g_Config->mission = 6;
  *k_TargetFuseTable[0] = 5.0f;
  // A new target is needed because the first one's fuse has already burnt out.
  const ObjectP timed = spawn(0, 1);
  update(timed);
  record(timed)->state = REC_DESTROYED;
  update(timed);
  // The table's 5 less one update, where the common fuse time of 2 would have given 1.
  EXPECT_EQ(part(timed, 0)->fuse, 4.0f);
}

TEST_F(TargetObject, RunMode2PutsAnAnimatedTargetAtTheFixedPlace) {
  const ObjectP o = spawn(2, -1);
  Target_SceneBindAnim(g(), 2, 0x5000, 0.0f);  // bound by a scene: animated with state 0
  *g_ObjRunMode = 2;
  update(o);
  // The fixed place is (3000, 0, 3000); the other 10 is the node's shift along x. The position the
  // target was created at plays no part.
  EXPECT_EQ(part(o, 0)->world_pos.x, 3010.0f);
  EXPECT_EQ(part(o, 0)->world_pos.y, 0.0f);
  EXPECT_EQ(part(o, 0)->world_pos.z, 3000.0f);
}

// One variation on a default hit. prepare runs after the defaults are filled in, so it may alter
// the target, its record, the hit or the globals; its lambdas capture nothing, as a plain function
// pointer requires.
struct HitCase {
  const char* what;
  void (*prepare)(TargetTest&, ObjectP, HitRecordP);
  bool accepted;
};

TEST_F(TargetObject, HitsAreCheckedInOrder) {
  const HitCase cases[] = {
      {"no hit points", [](TargetTest&, ObjectP o, HitRecordP) { o->hit_points = 0; }, false},
      {"30000 or more", [](TargetTest&, ObjectP o, HitRecordP) { o->hit_points = 30000; }, false},
      {"takes no hits", [](TargetTest&, ObjectP o, HitRecordP) { as_unit(o)->unit_flags |= UNITF_DESTROYED; }, false},
      {"hit-proof",
       [](TargetTest&, ObjectP o, HitRecordP h) {
         target_work(o)->record->flags |= RECF_HIT_PROOF;
         // The word at +8 is 1 by default in this test and lets a hit through the hit-proof flag;
         // the refusal shows only with 0. The next case keeps the 1.
         h.store<u32>(8, 0);
       },
       false},
      {"hit-proof overridden",
       [](TargetTest&, ObjectP o, HitRecordP) { target_work(o)->record->flags |= RECF_HIT_PROOF; }, true},
      {"mission state 3", [](TargetTest&, ObjectP, HitRecordP) { g_MissionWork->state = 3; }, false},
      {"class 245, the player",
       [](TargetTest&, ObjectP, HitRecordP h) {
         Ptr<UnitClassRecord>(tgt_mem::kClassRecord)->class_id = 245;
         h->attacker = *g_PlayerTransform;
       },
       false},
      {"class 245, another",
       [](TargetTest&, ObjectP, HitRecordP) { Ptr<UnitClassRecord>(tgt_mem::kClassRecord)->class_id = 245; }, true},
      {"player only, another",
       [](TargetTest&, ObjectP o, HitRecordP) { target_work(o)->record->event_flags = 0x1000000; }, false},
      {"player only, the player",
       [](TargetTest&, ObjectP o, HitRecordP h) {
         target_work(o)->record->event_flags = 0x1000000;
         h->attacker = *g_PlayerTransform;
       },
       true},
      {"kind 28 only, kind 3",
       [](TargetTest&, ObjectP o, HitRecordP) { target_work(o)->record->event_flags = 0x100000; }, false},
      {"kind 28 only, kind 28",
       [](TargetTest&, ObjectP o, HitRecordP h) {
         target_work(o)->record->event_flags = 0x100000;
         h->kind = 28;
       },
       true},
  };
  const HitRecordP h(tgt_mem::kHit);
  const ObjectP other(tgt_mem::kScratch);
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Mission state and class are global and altered by some cases, so each case must start by
    // resetting them; the target itself is new each time.
    g_MissionWork->state = 0;
    Ptr<UnitClassRecord>(tgt_mem::kClassRecord)->class_id = 100;
    const ObjectP o = spawn(2, 1);
    o->hit_points = 50;
    *h = HitRecord{};
    h.store<u32>(8, 1);
    h->kind = 3;
    h->damage = 20;
    h->attacker = other;
    c.prepare(*this, o, h);
    // Taken after prepare, because two cases change the hit points themselves. An accepted hit
    // leaves 50 - 20 = 30.
    const s16 before = o->hit_points;
    Target_Handler(g(), o, MSG_HIT, h.addr());
    EXPECT_EQ(h->result, c.accepted ? 1u : 0u);
    EXPECT_EQ(o->hit_points, c.accepted ? before - 20 : before);
    EXPECT_EQ((as_unit(o)->unit_flags & UNITF_HIT) != 0, c.accepted);
  }

  // A target recreated by the replay has no record and takes no hits.
  const ObjectP puppet = spawn(2, -1);
  puppet->hit_points = 50;
  *h = HitRecord{};
  h->damage = 20;
  Target_Handler(g(), puppet, MSG_HIT, h.addr());
  EXPECT_EQ(puppet->hit_points, 50);
  // No hit record: nothing read or written.
  Target_Handler(g(), puppet, MSG_HIT, 0);
}

TEST_F(TargetObject, ThePlayersKillIsCountedAndTheHitPointsGoBelowZero) {
  g_MissionWork->state = 0;
  const ObjectP o = spawn(2, 1);
  // One point against damage 6: the hit kills and leaves 1 - 6 = -5.
  o->hit_points = 1;
  as_unit(o)->entity_slot = 9;
  ObjectP(tgt_mem::kPlayer)->entity_slot = 2;
  g_Config->kills_ground = 4;
  g_Config->play_mode = 2;
  auto& credits = m.fake(NetStats_CreditTargetKill);
  const HitRecordP h(tgt_mem::kHit);
  *h = HitRecord{};
  h.store<u32>(8, 1);
  h->damage = 6;
  h->attacker = *g_PlayerTransform;
  Target_Handler(g(), o, MSG_HIT, h.addr());
  EXPECT_EQ(o->hit_points, -5);  // clamped by the next update's damage code, not here
  EXPECT_NE(record(o)->flags & RECF_PLAYER_DAMAGE, 0u);
  EXPECT_EQ(g_Config->kills_ground, 5);
  ASSERT_EQ(credits.count(), 1u);
  // 9 and 2 are the entity slots of target and player, 6 is the damage.
  EXPECT_EQ(credits[0], std::make_tuple(9, 1, 2, 6));
  EXPECT_EQ(Config_AddGroundKill(g(), g_Config.ptr()), 6);
}

TEST_F(TargetObject, DestructionReleasesEverything) {
  rows_with_anim = {0};
  const ObjectP o = spawn(0, 1);
  update(o);
  const TargetWorkP w = target_work(o);
  // Collected first, since the words cannot be relied on once the target is gone.
  const std::vector<u32> owned = {w->parts[0], w->parts[1], w->parts[2], w->record_obj, w->pose_obj};
  auto& cleared = m.fake(Entity_ClearSlot);
  Obj_SetState(g(), o, OBJ_DYING);
  // OBJ_DYING alone frees nothing; the step that follows releases the target together with its
  // parts, record and pose objects.
  VLM_Obj_SendMessage(g(), objects(), ObjectP{}, MSG_STEP, 0);
  for (u32 p : owned) EXPECT_FALSE(live(p));
  EXPECT_EQ(cleared.count(), 1u);
  EXPECT_EQ(releases->count(), 1u);
  EXPECT_EQ(grid_removes->count(), 1u);
}

TEST_F(TargetObject, ATargetOutlivingItsTableReadsNothingOfIt) {
  const ObjectP o = spawn(0, -1);
  update(o);
  m.fake(Terrain_GetTargetTable);
  o->pos.x = 150.0f;
  // With the form changed as well, the update has a reason to read the table; without one it must
  // leave the parts as they are.
  target_work(o)->form = 1;
  update(o);
  EXPECT_NE(target_work(o)->parts[1], 0u);  // no form change without the table
  EXPECT_EQ(o->cell_tile, 1);               // still filed where it stands
  const CollProbeP q(tgt_mem::kScratch);
  *q = CollProbe{};
  q->end = Vec4{200, 0, 0, 1};
  q->hitDist = 1000;
  q->length = 1000;
  EXPECT_EQ(Target_CollideSegment(g(), o, q), 0);
}

TEST_F(TargetObject, MessagesOutsideTheTableReturnZero) {
  const ObjectP o = spawn(2, 1);
  for (u8 msg : {u8{5}, u8{28}, u8{200}}) EXPECT_EQ(Target_Handler(g(), o, msg, 0), 0u);
}

}  // namespace
