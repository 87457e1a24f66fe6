/*
 * Exercises the focus entity, which keeps per-mission facts about the units in a work area reached
 * through g_FocusEntity and refreshes them by a phase schedule. The tests create it with
 * spawn_focus, place units in the slot table, run one chosen phase, and read the result through
 * the Entity_Focus accessors or from the work area itself. A phase leaves its results in shared
 * state, so the order of runs inside a test matters and fields are put back by hand where a step
 * depends on them. Further tests cover the accessors without a focus entity, the slot and counter
 * limits, the pair table and the static initialiser.
 */
#include <cstring>
#include <vector>

#include "tests/game/units/units_fixture.h"

namespace {

constexpr u32 kOut = units_mem::kScratch;
// Used for x and z both in the far point and in the roam point right after creation, before a draw
// has replaced it.
constexpr f32 kFar = 100000.0f;  // the planted far-point constant

class Focus : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    player->pos = {100, 300, 200, 1};
    // The horizontal part (3, 4) has length 5, which gives round numbers when normalised. The
    // large y of 50 makes it plain whether a step uses or drops the vertical speed.
    player->velocity = {3, 50, 4, 0};
    g_MissionWork->frame_counter = 7;  // no counter reset and no roam draw unless a test asks
  }
  // Reads the global afresh on each call, so it needs a successful spawn_focus first; after
  // destruction the global is null.
  FocusP work() { return *g_FocusEntity; }
  // One update that runs phase k of the schedule.
  void run_phase(ObjectP focus, s32 k) {
    // The update advances the phase before it picks the step, so the field is set one lower. For k
    // = 0 this stores -1, which the update turns into 0.
    work()->phase = static_cast<s8>(k - 1);
    run_focus(focus);
  }
  Vec4 peek(u32 addr) { return m.peek<Vec4>(addr); }
};

// Checks the start state that the later tests build on: 255 in the slot fields, zero in counters
// and tables, and the three helper blocks hooked into the work area.
TEST_F(Focus, CreationFillsTheWorkAreaAndRegistersIt) {
  // The passive blocks hold garbage before: creation clears them.
  for (u32 a = units_mem::kPassives; a < units_mem::kPassives + 3 * 0x120; a += 4) m.poke<u32>(a, 0xABABABAB);
  player->pos = {100, 300, 200, 7};
  ObjectP o = spawn_focus();
  ASSERT_TRUE(o);
  // All three blocks are requested before the object is set up and the area is fetched, so a
  // failed request can end the creation early.
  EXPECT_EQ(m.trace, (std::vector<std::string>{"Obj_CreatePassive", "Obj_CreatePassive", "Obj_CreatePassive",
                                               "Obj_SetSubtype", "Obj_SetModelKind", "Mission_GetAreaRect"}));
  FocusP w = work();
  // The work area is not a separate allocation: it lies inside the object, 224 bytes from its
  // start.
  EXPECT_EQ(w.addr(), o.addr() + 224);
  ASSERT_EQ(passives.size(), 3u);
  EXPECT_EQ(w->table_object_a.addr(), passives[0]);
  // A block's payload starts 32 bytes in, behind the block's own header. The object pointer is
  // kept next to the payload pointer because destruction needs the block, not the payload.
  EXPECT_EQ(w->target_table.addr(), passives[0] + 32);
  EXPECT_EQ(w->table_object_b.addr(), passives[1]);
  EXPECT_EQ(w->attacker_counts.addr(), passives[1] + 32);
  EXPECT_EQ(w->record_object.addr(), passives[2]);
  EXPECT_EQ(w->record.addr(), passives[2] + 32);
  for (s32 i = 0; i < 256; ++i) {
    ASSERT_EQ(w->target_table[i], 0) << i;
    ASSERT_EQ(w->attacker_counts[i], 0) << i;
  }
  // The last word of the payload: a block takes 0x120 = 288 bytes, 32 of header and 256 of
  // payload, so this shows that the clearing reaches the end.
  EXPECT_EQ(m.peek<u32>(w->record.addr() + 252), 0u);
  EXPECT_EQ(o->subtype, 0);
  EXPECT_EQ(o->model_kind, 0);

  EXPECT_EQ(w->phase, 0);
  for (u8 slot : {w->claim_slot, w->nearest_marked_slot, w->token_slot, w->mark_slot, w->key_unit_slot, w->special_slot,
                  w->radar_slot})
    EXPECT_EQ(slot, 255);
  // 510 is 255 + 255: both columns of a pair start out empty.
  for (s32 i = 0; i < kFocusPairs; ++i) EXPECT_EQ(w->pairs[i].first + w->pairs[i].second, 510);
  // One sum stands for seven fields that must start at zero.
  EXPECT_EQ(w->sides_mixed + w->side1_aircraft + w->first_count + w->second_count + w->counter_a + w->counter_b +
                w->class167_count,
            0);
  const Ptr<FocusRecord> r = w->record;
  // The odd w of 7 in the player's position shows that the whole vector is copied, not just x, y
  // and z.
  for (const Vec4& v : {r->lead1, r->lead2, r->lead3, r->ahead}) EXPECT_TRUE(vec_bits({100, 300, 200, 7}, v));
  // The height is the middle of the altitude band: (200 + 6000) / 2 = 3100.
  EXPECT_TRUE(vec_bits({kFar, (200.0f + 6000.0f) / 2.0f, kFar, 0}, r->roam));
  // The rectangle is stored as min x, min z, max x, max z, so z values sit in the y and w places
  // of the vector.
  EXPECT_TRUE(vec_bits({-8000, -9000, 8000, 9000}, m.peek<Vec4>(r.at(&FocusRecord::area).addr())));
  EXPECT_TRUE(vec_bits({kFar, 0, kFar, 0}, *g_FocusFarPoint));

  // Destruction frees the three blocks in order and leaves no focus entity.
  Obj_SetState(g(), o, OBJ_DYING);
  VLM_Obj_SendMessage(g(), objects(), ObjectP{}, MSG_STEP, 0);
  ASSERT_EQ(destroyed_passives->count(), 3u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(std::get<0>((*destroyed_passives)[i]).addr(), passives[i]);
  EXPECT_FALSE(*g_FocusEntity);
}

// When the third block can't be had, creation must give back the two it holds and the object too,
// leaving no half-built focus entity in the global.
TEST_F(Focus, AFullPoolEndsTheCreation) {
  s32 made = 0;
  m.fake(Obj_CreatePassive, [&](Game, ObjectP) {
    // The count goes up before the address is formed, so the blocks are at +0x120 and +0x240 and
    // the third request gets null.
    return ++made == 3 ? ObjectP{} : ObjectP(units_mem::kPassives + 0x120 * static_cast<u32>(made));
  });
  const s32 live = objects()->live_count;
  EXPECT_FALSE(spawn_focus());
  EXPECT_FALSE(*g_FocusEntity);
  EXPECT_EQ(objects()->live_count, live);
  ASSERT_EQ(destroyed_passives->count(), 2u);  // the two it had made
  EXPECT_EQ(std::get<0>((*destroyed_passives)[1]).addr(), units_mem::kPassives + 0x240);
  // Address 0x20 is where the payload of a block at address 0 would start, so a clear without a
  // null check would show here.
  EXPECT_EQ(m.peek<u32>(0x20), 0u);  // nothing written through a null block
}

TEST_F(Focus, NearestMarkedUnit) {
  ObjectP o = spawn_focus();
  // No marked unit: the field keeps its value.
  add_unit({.flags = UNITF_SIDE1}).obj->player_distance = 1;
  run_phase(o, 1);
  // The unit at distance 1 is the nearest by far, but it lacks UNITF_AIRBORNE and so isn't marked.
  EXPECT_EQ(work()->nearest_marked_slot, 255);

  const struct {
    u32 flags;
    u8 state;
    f32 distance;
  } units[] = {
      {UNITF_AIRBORNE | UNITF_SIDE1, REC_RUNNING, 500},
      {UNITF_AIRBORNE | UNITF_SIDE1, REC_RUNNING, 300},  // slot 4: nearest
      {UNITF_AIRBORNE | UNITF_SIDE2, REC_RUNNING, 300},  // a tie keeps the earlier slot
      {UNITF_AIRBORNE | UNITF_SIDE0, REC_RUNNING, 10},   // side 0x4: not counted
      {UNITF_AIRBORNE | UNITF_SIDE1, REC_DESTROYED, 5},  // out of play
  };
  for (const auto& u : units) add_unit({.flags = u.flags, .state = u.state}).obj->player_distance = u.distance;
  run_phase(o, 1);
  // Slots run from 2 in order of adding. Slot 3 at 500 gives way to slot 4 at 300, and slot 5 at
  // the same 300 is not strictly nearer. Slots 2, 6 and 7 are closer still, at 1, 10 and 5, but
  // are filtered out before distance matters.
  EXPECT_EQ(Entity_FocusNearestMarkedSlot(g()), 4);
}

// A claim survives the check while its unit is in play and still has ACTF_CLAIM set; otherwise the
// field falls back to 255.
TEST_F(Focus, ClaimCheck) {
  ObjectP o = spawn_focus();
  Unit u = add_unit();
  Unit gone = add_unit({.state = REC_DESTROYED});
  struct Case {
    s32 claim;
    u32 flags;
    s32 want;
  } cases[] = {{u.slot, ACTF_CLAIM, u.slot}, {u.slot, 0x100, 255}, {gone.slot, ACTF_CLAIM, 255}, {255, 0, 255}};
  for (const Case& c : cases) {
    // Set anew for each case, since the previous run may have dropped the claim.
    Entity_FocusSetClaimSlot(g(), c.claim);
    u.rec->action_flags = c.flags;
    // The destroyed unit gets the same flags, so its claim is lost because of its state and not
    // for want of the flag.
    gone.rec->action_flags = c.flags;
    run_phase(o, 2);
    EXPECT_EQ(Entity_FocusClaimSlot(g()), c.want) << c.claim << " " << c.flags;
  }
}

// The counter reset and the roam draw come after the phase step. Whether they happened therefore
// tells if the step let the update go on or ended it.
TEST_F(Focus, SideMixEndsTheUpdate) {
  ObjectP o = spawn_focus();
  auto& draws = m.fake(Rand_FloatRange, [](Game, f32, f32) { return 0.0f; });
  g_MissionWork->frame_counter = 1024;  // a counter-B reset and a roam draw are due
  work()->counter_b = 9;
  Unit a = add_unit({.type = 4, .flags = UNITF_SIDE0});
  add_unit({.type = 5, .flags = UNITF_SIDE1});  // another type
  run_phase(o, 3);
  EXPECT_EQ(Entity_FocusSidesMixed(g()), 0);
  EXPECT_EQ(work()->counter_b, 0);
  // Two draws make one roam point, one for x and one for z.
  EXPECT_EQ(draws.count(), 2u);

  // One unit with both side bits mixes the sides by itself, and the update ends there.
  a.obj->unit_flags = UNITF_SIDE0 | UNITF_SIDE1;
  work()->counter_b = 9;
  run_phase(o, 3);
  EXPECT_EQ(Entity_FocusSidesMixed(g()), 1);
  // The 9 planted before the run is still there although frame 1024 calls for a reset, so the
  // update stopped at the step.
  EXPECT_EQ(work()->counter_b, 9);
  EXPECT_EQ(draws.count(), 2u);

  // Two units of the two sides; one out of play does not count.
  a.obj->unit_flags = UNITF_SIDE0;
  Unit b = add_unit({.type = 4, .flags = UNITF_SIDE1, .state = REC_REMOVED});
  run_phase(o, 3);
  EXPECT_EQ(Entity_FocusSidesMixed(g()), 0);
  b.rec->state = REC_RUNNING;
  run_phase(o, 3);
  EXPECT_EQ(Entity_FocusSidesMixed(g()), 1);
}

TEST_F(Focus, AircraftCountLeadsAndToken) {
  ObjectP o = spawn_focus();
  add_unit({.type = 1, .flags = UNITF_SIDE1});
  add_unit({.type = 1, .flags = UNITF_SIDE1 | UNITF_AIRBORNE});
  add_unit({.type = 1, .flags = UNITF_SIDE0});
  add_unit({.type = 2, .flags = UNITF_SIDE1});
  add_unit({.type = 1, .flags = UNITF_SIDE1, .state = REC_WAITING});
  add_unit_at(1, {.type = 1, .flags = UNITF_SIDE1});  // slot 1 is not scanned
  run_phase(o, 4);
  // Counted are slots 2 and 3, type 1 with UNITF_SIDE1, whether airborne or not. Slot 4 is of the
  // other side, slot 5 of another type, and slot 6 is still waiting.
  EXPECT_EQ(Entity_FocusSideCount(g()), 2);

  run_phase(o, 5);
  run_phase(o, 6);
  run_phase(o, 7);
  const Ptr<FocusRecord> r = work()->record;
  // The three points lead the player by 10, 20 and 30 times the velocity. For the first: 100 + 10
  // * 3 = 130, 300 + 10 * 50 = 800, 200 + 10 * 4 = 240, with w left at 1.
  EXPECT_TRUE(vec_bits({130, 800, 240, 1}, r->lead1));
  EXPECT_TRUE(vec_bits({160, 1300, 280, 1}, r->lead2));
  Entity_FocusLeadPoint3(g(), Vec4P(kOut));
  EXPECT_TRUE(vec_bits({190, 1800, 320, 1}, peek(kOut)));

  Entity_FocusSetTokenSlot(g(), 9);
  EXPECT_EQ(Entity_FocusTokenSlot(g()), 9);
  // Phase 9 drops the token whoever holds it, so a holder has to set it again after that.
  run_phase(o, 9);
  EXPECT_EQ(Entity_FocusTokenSlot(g()), 255);
}

// One phase rebuilds two tables from the units' targets: target_table maps an attacker's slot to
// its target's slot, and attacker_counts holds the number of attackers per target slot.
TEST_F(Focus, AttackTableAndAttackerCounts) {
  ObjectP o = spawn_focus();
  player->unit_flags = UNITF_SIDE0;
  const u32 marked = UNITF_AIRBORNE | UNITF_SIDE1;
  Unit a = add_unit({.flags = marked});       // slot 2 attacks slot 3
  Unit b = add_unit({.flags = UNITF_SIDE0});  // slot 3
  Unit c = add_unit({.flags = marked});       // 4: not counted (record flag)
  Unit d = add_unit({.flags = marked});       // 5: its target is a friend
  Unit e = add_unit({.flags = marked});       // 6: no target slot
  Unit f = add_unit({.flags = UNITF_SIDE1});  // 7: not marked
  Unit h = add_unit({.flags = marked});       // 8 attacks the player
  Unit idle = add_unit({.flags = marked});    // 9 attacks nobody
  auto aim = [](Unit u, UnitP target, u8 slot) {
    // The object pointer and the slot number are separate fields. Unit e uses that: it has a valid
    // target object but 255 as the slot, and must not be entered.
    u.rec->target = target;
    u.rec->target_slot = slot;
  };
  aim(a, b.obj, 3);
  aim(c, b.obj, 3);
  c.rec->flags = RECF_UNCOUNTED;
  aim(d, f.obj, 7);
  aim(e, b.obj, 255);
  aim(f, b.obj, 3);
  aim(h, player, 0);
  work()->target_table[9] = 3;  // stale entries are rebuilt
  work()->attacker_counts[7] = 4;
  run_phase(o, 8);
  for (s32 i = 0; i < 256; ++i) {
    // 0 is a real target here, the player's slot, so "no target" has to be 255. Creation leaves
    // the table at 0, which is why the phase must write 255 into the entries it doesn't use.
    const u8 want = i == 2 ? 3 : (i == 8 ? 0 : 255);
    ASSERT_EQ(work()->target_table[i], want) << i;
    const u8 count = i == 3 || i == 0 ? 1 : 0;
    ASSERT_EQ(work()->attacker_counts[i], count) << i;
  }

  // Other marked units attacking a slot: the asking unit itself is not counted.
  EXPECT_EQ(Entity_FocusCountAttackers(g(), a.obj, 3), 0);
  EXPECT_EQ(Entity_FocusCountAttackers(g(), idle.obj, 3), 1);
  EXPECT_EQ(Entity_FocusCountAttackers(g(), f.obj, 3), 0);  // not marked
  EXPECT_EQ(Entity_FocusCountAttackers(g(), idle.obj, 0), 1);
  // The table still says that a attacks slot 3, so taking a off the planted 0 would give -1
  // without the lower limit.
  work()->attacker_counts[3] = 0;  // never below 0
  EXPECT_EQ(Entity_FocusCountAttackers(g(), a.obj, 3), 0);
  // Slots outside the 256-entry tables.
  work()->attacker_counts[3] = 1;
  for (s32 t : {-1, 256, 1000}) EXPECT_EQ(Entity_FocusCountAttackers(g(), idle.obj, t), 0) << t;
  a.obj->entity_slot = 300;
  // Slot 300 has no entry in target_table, so nothing is taken off and the planted count of 1
  // comes back.
  EXPECT_EQ(Entity_FocusCountAttackers(g(), a.obj, 3), 1);
}

TEST_F(Focus, AheadPointInsideTheAltitudeBand) {
  ObjectP o = spawn_focus();
  struct Case {
    // The player's height is what gets limited, to the band 200..6000: 300 stays, 7000 becomes
    // 6000 and 100 becomes 200. The point lies 1000 ahead on the ground plane: 100 + 600 = 700 and
    // 200 + 800 = 1000.
    f32 height, want;
  } cases[] = {{300, 300}, {7000, 6000}, {100, 200}};
  for (const Case& c : cases) {
    player->pos = {100, c.height, 200, 1};
    run_phase(o, 10);
    // The velocity (3, 50, 4, 0) flattened and normalised is (0.6, 0, 0.8, 0).
    EXPECT_TRUE(vec_near({700, c.want, 1000, 1}, work()->record->ahead, 1e-3f)) << c.height;
  }
  *g_MissionScript->altitude_band = AltitudeBand{500.0f, 400.0f};  // a crossed band: the floor wins
  run_phase(o, 10);
  // The height is still 100 from the last case. The ceiling of 400 must be applied before the
  // floor of 500; the other way round the result would be 400.
  EXPECT_TRUE(near(500.0f, work()->record->ahead.y, 0.0f));
}

TEST_F(Focus, KeyUnitOfTheMission) {
  ObjectP o = spawn_focus();
  auto& draws = m.fake(Rand_FloatRange, [](Game, f32, f32) { return 0.0f; });
  // 256 is no multiple of 1024, so counter B is left alone and the draw count alone tells whether
  // the update went on past the step.
  g_MissionWork->frame_counter = 256;  // a roam draw is due after the step
  add_unit({.class_id = 181});
  add_unit({.class_id = 229});
  add_unit({.class_id = 181, .state = REC_DESTROYED});  // out of play, still the last one
  add_unit({.class_id = 181, .record = false});
  add_unit_at(1, {.class_id = 181});

  g_MissionWork->mission_index = 7;  // no key class: the update ends
  run_phase(o, 11);
  EXPECT_EQ(Entity_FocusByte31(g()), 255);
  EXPECT_EQ(draws.count(), 0u);

  g_MissionWork->mission_index = 2;
  run_phase(o, 11);
  // Mission 2 looks for class 181. The scan keeps the last match, slot 4, though it is destroyed;
  // slot 5 has no record and slot 1 is not scanned.
  EXPECT_EQ(Entity_FocusByte31(g()), 4);
  EXPECT_EQ(draws.count(), 2u);

  g_MissionWork->mission_index = 16;  // a key unit is known: the update ends
  run_phase(o, 11);
  EXPECT_EQ(Entity_FocusByte31(g()), 4);
  EXPECT_EQ(draws.count(), 2u);

  // The step does nothing while a key unit is known, so the field has to be emptied before mission
  // 16 can find its class 229 in slot 3.
  work()->key_unit_slot = 255;
  run_phase(o, 11);
  EXPECT_EQ(Entity_FocusByte31(g()), 3);

  // A placement count past the table: a key unit in the words behind it is not found.
  Unit behind = add_unit_at(60, {.class_id = 229});
  // Without its record the entry in slot 60 can't match, so a result other than 3 could come just
  // from the words behind the table.
  g_EntitySlots[60]->record = RecordP{};
  m.poke<u32>(g_EntitySlots.addr + 255 * 8, behind.obj.addr());
  m.poke<u32>(g_EntitySlots.addr + 255 * 8 + 4, behind.rec.addr());
  *g_EntityCount = 300;
  work()->key_unit_slot = 255;
  run_phase(o, 11);
  EXPECT_EQ(Entity_FocusByte31(g()), 3);
}

TEST_F(Focus, CounterResetAndRoamPoint) {
  ObjectP o = spawn_focus();
  std::vector<std::pair<f32, f32>> ranges;
  m.fake(Rand_FloatRange, [&](Game, f32 lo, f32 hi) {
    ranges.push_back({lo, hi});
    // The first draw is used for x and the second for z, so two different values would reveal a
    // swap.
    return ranges.size() == 1 ? 1234.0f : 5678.0f;
  });
  const Ptr<FocusRecord> r = work()->record;
  work()->counter_b = 5;
  g_MissionWork->frame_counter = 512;  // a roam draw, no reset
  run_phase(o, 20);
  EXPECT_EQ(work()->counter_b, 5);
  // The area of ±8000 by ±9000 is narrowed by 500 on each side, which keeps roam points off its
  // edge.
  EXPECT_EQ(ranges, (std::vector<std::pair<f32, f32>>{{-7500, 7500}, {-8500, 8500}}));
  EXPECT_TRUE(vec_bits({1234, 3100, 5678, 0}, r->roam));

  g_MissionWork->frame_counter = 2048;  // both
  // Phases 20 and 0 both get here: the reset and the draw hang on the frame counter, not on the
  // phase number.
  run_phase(o, 0);
  EXPECT_EQ(work()->counter_b, 0);
  EXPECT_EQ(ranges.size(), 4u);

  // Multiplayer: only the phase moves.
  play_mode = 2;
  work()->counter_b = 5;
  const Vec4 ahead = r->ahead;
  // The next phase is 10, which would rewrite the ahead point, and the frame counter is still
  // 2048. Step, reset and draw are thus all due, and play mode 2 must skip the three.
  work()->phase = 9;
  run_focus(o);
  EXPECT_EQ(work()->phase, 10);
  EXPECT_EQ(work()->counter_b, 5);
  EXPECT_EQ(ranges.size(), 4u);
  EXPECT_TRUE(vec_bits(ahead, r->ahead));
}

TEST_F(Focus, ThirtyOneUpdatesRunTheWholeSchedule) {
  ObjectP o = spawn_focus();
  auto& draws = m.fake(Rand_FloatRange, [](Game, f32, f32) { return 0.0f; });
  g_MissionWork->mission_index = 8;
  // This one unit serves several steps: marked and near for phase 1, type 1 of side 1 for phase 4,
  // an attacker for phase 8, and the key class of mission 8 for phase 11.
  Unit a = add_unit({.type = 1, .flags = UNITF_AIRBORNE | UNITF_SIDE1, .class_id = 256});
  Unit b = add_unit({.type = 4, .flags = UNITF_SIDE0});
  a.obj->player_distance = 50;
  a.rec->target = b.obj;
  a.rec->target_slot = static_cast<u8>(b.slot);
  std::vector<s32> phases;
  for (s32 i = 0; i < 31; ++i) {
    run_focus(o);
    phases.push_back(work()->phase);
  }
  EXPECT_EQ(phases.front(), 1);
  EXPECT_EQ(phases[29], 30);
  // Phases run from 0 to 30. Creation starts at 0, so the first update runs phase 1 and the 31st
  // comes back to 0.
  EXPECT_EQ(phases.back(), 0);  // wrapped
  EXPECT_EQ(Entity_FocusNearestMarkedSlot(g()), a.slot);
  EXPECT_EQ(Entity_FocusSideCount(g()), 1);
  EXPECT_EQ(work()->target_table[a.slot], b.slot);
  EXPECT_EQ(Entity_FocusByte31(g()), a.slot);
  EXPECT_TRUE(vec_bits({130, 800, 240, 1}, work()->record->lead1));
  EXPECT_EQ(draws.count(), 0u);  // the frame counter never came to a multiple of 256
}

// Without a focus entity the getters must answer with neutral defaults: 255 for a slot, 0 for
// counts and flags, null for pointers.
TEST_F(Focus, AccessorsWithoutAFocusEntity) {
  // Setters write nothing anywhere, least of all through a null work area.
  for (u32 a = 0; a < 0x200; ++a) m.poke<u8>(a, 0xAB);
  Entity_FocusSetClaimSlot(g(), 3);
  Entity_FocusSetTokenSlot(g(), 3);
  Entity_FocusSetMarkSlot(g(), 3);
  Entity_FocusAddPairFirst(g(), 3);
  Entity_FocusAddPairSecond(g(), 3);
  Entity_FocusIncCounterA(g());
  Entity_FocusDecCounterA(g());
  Entity_FocusSetSpecialSlot(g(), 3);
  Entity_FocusIncCounterB(g());
  Entity_FocusDecCounterB(g());
  Entity_FocusIncClass167Count(g());
  Entity_FocusDecClass167Count(g());
  Entity_FocusSetOrientation(g(), Vec4P(kOut));
  Entity_FocusSetRadarSlot(g(), 3);
  for (u32 a = 0; a < 0x200; ++a) ASSERT_EQ(m.peek<u8>(a), 0xAB) << a;

  Unit u = add_unit({.flags = UNITF_AIRBORNE});
  struct Case {
    const char* name;
    s32 got, want;
  } ints[] = {
      {"ClaimSlot", Entity_FocusClaimSlot(g()), 255},
      {"NearestMarkedSlot", Entity_FocusNearestMarkedSlot(g()), 255},
      {"SidesMixed", Entity_FocusSidesMixed(g()), 0},
      {"SideCount", Entity_FocusSideCount(g()), 0},
      {"TokenSlot", Entity_FocusTokenSlot(g()), 255},
      {"MarkSlot", Entity_FocusMarkSlot(g()), 255},
      {"Byte31", Entity_FocusByte31(g()), 255},
      {"CountAttackers", Entity_FocusCountAttackers(g(), u.obj, 0), 0},
      {"IsOutsideArea", Entity_FocusIsOutsideArea(g(), Vec4P(kOut)), 0},
      {"PairFirstOf", Entity_FocusPairFirstOf(g(), 255), 255},
      {"PairSecondOf", Entity_FocusPairSecondOf(g(), 255), 255},
      {"IsPairFirst", Entity_FocusIsPairFirst(g(), 255), 0},
      {"CounterA", Entity_FocusCounterA(g()), 0},
      {"IsSpecialSlot", Entity_FocusIsSpecialSlot(g(), 255), 0},
      {"CounterB", Entity_FocusCounterB(g()), 0},
      {"Byte45", Entity_FocusByte45(g()), 0},
      {"Record", static_cast<s32>(Entity_FocusRecord(g()).addr()), 0},
      {"SlotEntity", static_cast<s32>(Entity_FocusSlotEntity(g()).addr()), 0},
  };
  for (const Case& c : ints) EXPECT_EQ(c.got, c.want) << c.name;
  struct FloatCase {
    const char* name;
    f32 got, want;
  } floats[] = {
      {"AreaMinX", Entity_FocusAreaMinX(g()), 0.0f},        {"AreaMaxX", Entity_FocusAreaMaxX(g()), 4000.0f},
      {"AreaMinZ", Entity_FocusAreaMinZ(g()), 0.0f},        {"AreaMaxZ", Entity_FocusAreaMaxZ(g()), 5000.0f},
      {"AltitudeFloor", Entity_AltitudeFloor(g()), 200.0f}, {"AltitudeCeiling", Entity_AltitudeCeiling(g()), 6000.0f},
      {"SlotYaw", Entity_FocusSlotYaw(g()), 0.0f},
  };
  for (const FloatCase& c : floats) EXPECT_TRUE(same_bits(c.want, c.got)) << c.name;

  // The points from the player and the default factors.
  const struct {
    void (*fn)(Game, Vec4P);
    // The fallback factors are 1, 2 and 3 instead of the schedule's 10, 20 and 30: 100 + 1 * 3 =
    // 103 for the first x.
    Vec4 want;
  } points[] = {
      {[](Game g, Vec4P p) { Entity_FocusLeadPoint1(g, p); }, {103, 350, 204, 1}},
      {[](Game g, Vec4P p) { Entity_FocusLeadPoint2(g, p); }, {106, 400, 208, 1}},
      {[](Game g, Vec4P p) { Entity_FocusLeadPoint3(g, p); }, {109, 450, 212, 1}},
  };
  for (const auto& p : points) {
    p.fn(g(), Vec4P(kOut));
    EXPECT_TRUE(vec_bits(p.want, peek(kOut)));
  }
  // The ahead point normalises the whole velocity, y included.
  player->velocity = {0, 3, 4, 0};
  Entity_FocusAheadPoint(g(), Vec4P(kOut));
  // The velocity (0, 3, 4) has length 5, giving the direction (0, 0.6, 0.8). The fallback goes 50
  // along it: 300 + 30 = 330 and 200 + 40 = 240.
  EXPECT_TRUE(vec_near({100, 330, 240, 1}, peek(kOut), 1e-4f));
}

TEST_F(Focus, SlotsCountersAndArea) {
  spawn_focus();
  Entity_FocusSetMarkSlot(g(), 12);
  EXPECT_EQ(Entity_FocusMarkSlot(g()), 12);

  // Counters never go below 0, and stop at the largest byte value.
  Entity_FocusDecCounterA(g());
  EXPECT_EQ(Entity_FocusCounterA(g()), 0);
  // 130 steps go beyond 127, the top of a signed byte, so a counter without the limit would wrap
  // to a negative value.
  for (s32 i = 0; i < 130; ++i) {
    Entity_FocusIncCounterA(g());
    Entity_FocusIncCounterB(g());
    Entity_FocusIncClass167Count(g());
  }
  EXPECT_EQ(Entity_FocusCounterA(g()), 127);
  EXPECT_EQ(Entity_FocusCounterB(g()), 127);
  EXPECT_EQ(Entity_FocusByte45(g()), 127);
  Entity_FocusDecCounterB(g());
  Entity_FocusDecClass167Count(g());
  EXPECT_EQ(Entity_FocusCounterB(g()), 126);
  EXPECT_EQ(Entity_FocusByte45(g()), 126);
  work()->counter_a = -3;  // a value from elsewhere reads signed
  EXPECT_EQ(Entity_FocusCounterA(g()), -3);
  Entity_FocusDecCounterA(g());
  // Counting down from -3 gives 0, not -4: the lower limit also lifts a value that was already
  // negative.
  EXPECT_EQ(Entity_FocusCounterA(g()), 0);

  // The special slot takes 1..254 only.
  for (s32 s : {0, 255, -1, 300}) Entity_FocusSetSpecialSlot(g(), s);
  EXPECT_EQ(work()->special_slot, 255);
  Entity_FocusSetSpecialSlot(g(), 1);
  EXPECT_EQ(Entity_FocusIsSpecialSlot(g(), 1), 1);
  Entity_FocusSetSpecialSlot(g(), 254);
  EXPECT_EQ(Entity_FocusIsSpecialSlot(g(), 254), 1);
  // 510 has 254 as its low byte, so this fails if the argument is narrowed before the comparison.
  EXPECT_EQ(Entity_FocusIsSpecialSlot(g(), 254 + 256), 0);

  // The area: strict edges, x then z.
  const struct {
    Vec4 p;
    s32 want;
  } points[] = {{{-8000, 0, -9000, 0}, 0},
                {{8000, 0, 9000, 0}, 0},
                {{-8001, 0, 0, 0}, 1},
                {{0, 0, 9001, 0}, 1},
                {{0, 1e9f, 0, 0}, 0}};
  for (const auto& c : points) {
    m.poke(kOut, c.p);
    EXPECT_EQ(Entity_FocusIsOutsideArea(g(), Vec4P(kOut)), c.want) << c.p.x << " " << c.p.z;
  }
  EXPECT_TRUE(same_bits(-8000.0f, Entity_FocusAreaMinX(g())));
  EXPECT_TRUE(same_bits(8000.0f, Entity_FocusAreaMaxX(g())));
  EXPECT_TRUE(same_bits(-9000.0f, Entity_FocusAreaMinZ(g())));
  EXPECT_TRUE(same_bits(9000.0f, Entity_FocusAreaMaxZ(g())));

  // The orientation: Mtx_FromEuler(y, x, z) of the angles.
  m.poke(kOut, Vec4{0.25f, 0.5f, 0.75f, 0});
  Entity_FocusSetOrientation(g(), Vec4P(kOut));
  // The expected matrix is built 0x40 bytes further on, clear of the angles at kOut.
  Mtx_FromEuler(g(), MtxP(kOut + 0x40), 0.5f, 0.25f, 0.75f);
  const Mtx want = m.peek<Mtx>(kOut + 0x40), got = Entity_FocusRecord(g())->orientation;
  EXPECT_EQ(std::memcmp(&want, &got, sizeof(Mtx)), 0);
}

// The two columns fill independently, each in order of registration, and a row links its two
// entries. The partners must therefore register in the same order to end up in one row.
TEST_F(Focus, PairsOfLinkedUnits) {
  spawn_focus();
  Entity_FocusAddPairFirst(g(), 10);
  Entity_FocusAddPairFirst(g(), 11);
  Entity_FocusAddPairSecond(g(), 20);
  EXPECT_EQ(Entity_FocusPairFirstOf(g(), 20), 10);
  EXPECT_EQ(Entity_FocusPairSecondOf(g(), 10), 20);
  EXPECT_EQ(Entity_FocusPairSecondOf(g(), 11), 255);  // its partner is not registered yet
  EXPECT_EQ(Entity_FocusPairFirstOf(g(), 30), 255);
  EXPECT_EQ(Entity_FocusIsPairFirst(g(), 11), 1);
  EXPECT_EQ(Entity_FocusIsPairFirst(g(), 20), 0);
  EXPECT_EQ(Entity_FocusIsPairFirst(g(), 10 + 256), 0);  // the whole value is compared
  // 255 matches an empty entry.
  EXPECT_EQ(Entity_FocusIsPairFirst(g(), 255), 1);
  EXPECT_EQ(Entity_FocusPairSecondOf(g(), 255), 255);
  // Row 1 is the first with an empty second entry, and its first entry is 11. Callers must not
  // take a lookup of 255 as "not found".
  EXPECT_EQ(Entity_FocusPairFirstOf(g(), 255), 11);

  // Four pairs: a fifth registration of either column is not kept.
  Entity_FocusAddPairFirst(g(), 12);
  Entity_FocusAddPairFirst(g(), 13);
  // A marker in a field outside the pair table, checked below to see that surplus registrations
  // don't spill over.
  Entity_FocusSetSpecialSlot(g(), 99);
  Entity_FocusAddPairFirst(g(), 14);
  for (s32 s : {21, 22, 23, 24, 25}) Entity_FocusAddPairSecond(g(), s);
  EXPECT_EQ(work()->first_count, 4);
  EXPECT_EQ(work()->second_count, 4);
  EXPECT_EQ(work()->special_slot, 99);
  EXPECT_EQ(work()->class167_count, 0);
  EXPECT_EQ(work()->radar_slot, 255);
  EXPECT_EQ(Entity_FocusIsPairFirst(g(), 255), 0);
  // The second column now holds 20, 21, 22, 23, with 24 and 25 dropped; 13 is in the fourth row
  // and so is paired with 23.
  EXPECT_EQ(Entity_FocusPairSecondOf(g(), 13), 23);
  EXPECT_EQ(Entity_FocusIsPairFirst(g(), 14), 0);
}

// The radar entity is looked up on each call, so it disappears as soon as its unit has no hit
// points or no record, though the slot number stays stored.
TEST_F(Focus, RadarSlot) {
  spawn_focus();
  Unit u = add_unit();
  u.obj->rotation = {0.1f, 1.25f, 0.3f, 0};
  EXPECT_FALSE(Entity_FocusSlotEntity(g()));  // 255: none
  Entity_FocusSetRadarSlot(g(), u.slot);
  EXPECT_EQ(Entity_FocusSlotEntity(g()), u.obj);
  EXPECT_TRUE(same_bits(1.25f, Entity_FocusSlotYaw(g())));
  u.obj->hit_points = 0;
  EXPECT_FALSE(Entity_FocusSlotEntity(g()));
  EXPECT_TRUE(same_bits(0.0f, Entity_FocusSlotYaw(g())));
  u.obj->hit_points = 1;
  g_EntitySlots[u.slot]->record = RecordP{};
  EXPECT_FALSE(Entity_FocusSlotEntity(g()));
}

TEST_F(Focus, StaticInitialiserFillsThePlatformProfiles) {
  // Other arguments do nothing.
  Entity_FocusFileInit(g(), 1, 0xfffe);
  // Each of the two calls has one argument right and one wrong, so both have to match before
  // anything is written.
  Entity_FocusFileInit(g(), 0, 0xffff);
  EXPECT_TRUE(vec_bits({0, 0, 0, 0}, *g_PlatformProfile4[0]));
  Entity_FocusFileInit(g(), 1, 0xffff);
  // The planted floats are 1..20, in the order the initialiser takes them.
  const Vec4 four[4] = {{1, 0, 2, 0}, {3, 4, 0, 0}, {5, 6, 0, 0}, {7, 8, 9, 0}};
  // The 20 floats are spread unevenly: the first vector of a profile takes x and z, the middle
  // ones x and y, the last x, y and z. That makes 9 for the first profile and 11 for the second.
  const Vec4 five[5] = {{10, 0, 11, 0}, {12, 13, 0, 0}, {14, 15, 0, 0}, {16, 17, 0, 0}, {18, 19, 20, 0}};
  for (s32 i = 0; i < 4; ++i) EXPECT_TRUE(vec_bits(four[i], *g_PlatformProfile4[i])) << i;
  for (s32 i = 0; i < 5; ++i) EXPECT_TRUE(vec_bits(five[i], *g_PlatformProfile5[i])) << i;

  // From here the initialiser is replaced by a recorder, so the constructor's call is captured
  // without filling the profiles again.
  auto& init = m.fake(Entity_FocusFileInit);
  Entity_FocusFileCtor(g());
  ASSERT_EQ(init.count(), 1u);
  EXPECT_EQ(init[0], std::make_tuple(1, 0xffff));
}

}  // namespace
