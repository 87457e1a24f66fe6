#include "tests/game/units/unit_life_fixture.h"

namespace {

class Targeting : public UnitLifeTest {
 protected:
  // A unit with a weapon, its target kinds and engagement range, at the origin.
  Unit shooter(UnitSpec desc = {}, u8 kinds = TKIND_AIRBORNE | TKIND_GROUND, f32 range = 1000.0f) {
    Unit u = add_unit(desc);
    u.rec->weapon1.record = 0x1234;
    u.rec->param_row->target_kinds = kinds;
    u.rec->param_row->engagement_range = range;
    u.obj->player_distance = 50000.0f;  // the player out of reach unless a test brings it near
    return u;
  }
  Unit candidate(f32 x, UnitSpec desc = {.flags = UNITF_SIDE0}) {
    Unit u = add_unit(desc);
    u.obj->pos = {x, 0, 0, 0};
    return u;
  }
  // The mission frame on which the unit passes (or fails) Entity_TestMask.
  void frame_of(const Unit& u, bool pass) { g_MissionWork->frame_counter = static_cast<u32>(u.slot + (pass ? 0 : 1)); }
  void aim(RecordP r, s32 slot) {
    r->target_slot = static_cast<u8>(slot);
    r->target = g_EntitySlots[slot]->object;
  }
};

TEST_F(Targeting, UpkeepCountsAndDropsWhatIsGone) {
  auto& acquire = m.fake(Entity_AcquireTarget);
  // Without a level record nothing is counted.
  Unit idle = shooter();
  idle.rec->weapon1.record = 0;
  Entity_UpdateTargeting(g(), idle.obj, idle.rec);
  EXPECT_EQ(idle.rec->target_time, 0);

  Unit u = shooter({.flags = UNITF_SIDE1 | UNITF_AIRBORNE | UNITF_SIDE0});
  u.rec->weapon1.record = 0;
  u.rec->weapon2.record = 0x99;
  Unit t = candidate(10);
  struct Case {
    const char* what;
    void (*arrange)(Unit& t, RecordP r);
    bool dropped;
  } cases[] = {
      {"valid", [](Unit&, RecordP) {}, false},
      {"no slot", [](Unit&, RecordP r) { r->target_slot = 255; }, true},
      {"no object", [](Unit&, RecordP r) { r->target = UnitP{}; }, true},
      {"out of play", [](Unit& t, RecordP) { t.rec->state = REC_DESTROYED; }, true},
      {"weak", [](Unit& t, RecordP) { t.obj->hit_points = 149; }, true},
      {"just strong enough", [](Unit& t, RecordP) { t.obj->hit_points = 150; }, false},
      {"out-of-play flag", [](Unit& t, RecordP) { t.obj->unit_flags |= UNITF_OUT_OF_PLAY; }, true},
      {"variant flag", [](Unit& t, RecordP) { t.obj->unit_flags |= UNITF_RULE_400000; }, true},
      {"down", [](Unit& t, RecordP) { t.obj->unit_flags |= UNITF_DOWN; }, true},
  };
  for (auto& c : cases) {
    t.rec->state = REC_RUNNING;
    t.obj->hit_points = 200;
    t.obj->unit_flags = UNITF_SIDE0;
    aim(u.rec, t.slot);
    c.arrange(t, u.rec);
    u.rec->target_time = 5;
    Entity_UpdateTargeting(g(), u.obj, u.rec);
    EXPECT_EQ(u.rec->target_time, 6) << c.what;
    EXPECT_EQ(u.rec->target_slot, c.dropped ? 255 : t.slot) << c.what;
    EXPECT_EQ(bool(u.rec->target), !c.dropped) << c.what;
  }
  // Re-acquisition after a drop only on the unit's frames of mask 31.
  EXPECT_EQ(acquire.count(), 0u);
  frame_of(u, true);
  Entity_UpdateTargeting(g(), u.obj, u.rec);
  EXPECT_EQ(acquire.count(), 1u);

  // Weak targets are left only by airborne units of side 0x4.
  Unit ground = shooter({.flags = UNITF_SIDE0});
  t.obj->unit_flags = UNITF_SIDE1;
  t.obj->hit_points = 1;
  aim(ground.rec, t.slot);
  Entity_UpdateTargeting(g(), ground.obj, ground.rec);
  EXPECT_EQ(ground.rec->target_slot, t.slot);

  // A player target stays whatever it is; the count stops at its largest value.
  aim(u.rec, 0);
  player->unit_flags = UNITF_DOWN;
  u.rec->target_time = 32767;
  Entity_UpdateTargeting(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, 0);
  EXPECT_EQ(u.rec->target_time, 32767);
}

TEST_F(Targeting, RefreshReacquiresGoneDeadOrDistantTargets) {
  auto& acquire = m.fake(Entity_AcquireTarget);
  Unit u = shooter({}, 3, 1000.0f);
  Unit t = candidate(1000);
  const struct {
    s32 slot;
    s16 hp;
    f32 x;       // the target's distance
    f32 player;  // the unit's player distance
    u32 frame;   // 0: the unit's frame of masks 31 and 63; 32: of mask 31 only; 1: neither
    bool acquire;
  } cases[] = {
      {255, 100, 1000, 0, 1, true},   {-1, 0, 10, 0, 1, true},           // dead
      {-1, 100, 1000, 0, 0, false},                                      // exactly at the range stays
      {-1, 100, 1000.5f, 0, 0, true}, {-1, 100, 1000.5f, 0, 32, false},  // the range is tested on frames of mask 63
      {0, 100, 0, 1000, 0, false},                                       // the player: its distance is the unit's own
      {0, 100, 0, 1001, 0, true},
  };
  for (const auto& c : cases) {
    acquire.calls.clear();
    const s32 slot = c.slot < 0 ? t.slot : c.slot;
    t.obj->pos.x = c.x;
    t.obj->hit_points = c.hp;
    player->hit_points = c.hp;
    u.obj->player_distance = c.player;
    if (slot == 255) {
      u.rec->target_slot = 255;
      u.rec->target = UnitP{};
    } else {
      aim(u.rec, slot);
    }
    g_MissionWork->frame_counter = static_cast<u32>(u.slot) + c.frame;
    Entity_RefreshTarget(g(), u.obj, u.rec);
    EXPECT_EQ(acquire.count(), c.acquire ? 1u : 0u) << slot << " " << c.x;
  }
}

TEST_F(Targeting, AcquisitionRecordsTheTargetsReplayId) {
  std::vector<s16> payloads;
  auto& events = m.fake(Replay_RecordEvent, [&](Game, ObjectP, u32 kind, u32 payload, u32 size) {
    payloads.push_back(m.peek<s16>(payload));
  });
  Unit t = candidate(10);
  Unit u = shooter();
  const struct {
    u8 kind;
    s32 recording;
  } cases[] = {{3, 1}, {0, 1}, {3, 0}};
  for (const auto& c : cases) {
    recording = c.recording;
    u.obj->replay_kind = c.kind;
    Entity_AcquireTarget(g(), u.obj, u.rec);
    ASSERT_EQ(u.rec->target_slot, t.slot);
  }
  ASSERT_EQ(events.count(), 1u);
  EXPECT_EQ(events[0], std::make_tuple(as_object(u.obj), REPLAY_EV_TARGET, std::get<2>(events[0]), 2u));
  EXPECT_EQ(payloads, std::vector<s16>{static_cast<s16>(replay_id_of(t.obj.addr()))});

  // No target chosen: no event.
  recording = 1;
  u.obj->replay_kind = 3;
  t.obj->unit_flags |= UNITF_OUT_OF_PLAY;
  Entity_AcquireTarget(g(), u.obj, u.rec);
  EXPECT_EQ(events.count(), 1u);
}

TEST_F(Targeting, AssignedSlotFirst) {
  Unit near = candidate(10, {.flags = UNITF_SIDE1});
  Unit assigned = candidate(5000, {.flags = UNITF_SIDE1});  // beyond the range: the assignment does not ask
  Unit u = shooter({.flags = UNITF_SIDE0});
  u.rec->assigned_target_slot = static_cast<u8>(assigned.slot);
  Entity_SelectTarget(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, assigned.slot);

  // One that fails a test leaves the choice to the scan.
  for (auto spoil : {+[](Unit& a) { a.rec->state = REC_REMOVED; }, +[](Unit& a) { a.obj->unit_flags = UNITF_SIDE0; },
                     +[](Unit& a) { a.obj->unit_flags |= UNITF_AIRBORNE; }}) {
    assigned.rec->state = REC_RUNNING;
    assigned.obj->unit_flags = UNITF_SIDE1;
    spoil(assigned);
    u.rec->param_row->target_kinds = TKIND_GROUND;
    Entity_SelectTarget(g(), u.obj, u.rec);
    EXPECT_EQ(u.rec->target_slot, near.slot);
  }
}

TEST_F(Targeting, ThePlayerUnderTheAttackerLimit) {
  auto& radio = m.fake(Radio_OnUnitEvent, [](Game, s32, u32 e) { EXPECT_EQ(Ptr<UnitEventRecord>(e)->flags, 4u); });
  Unit other = candidate(10);
  (void)other;
  Unit u = shooter({.type = 1, .flags = UNITF_SIDE1 | UNITF_AIRBORNE}, TKIND_AIRBORNE | TKIND_GROUND, 800.0f);
  u.obj->player_distance = 700.0f;
  u.rec->flags = RECF_PLAYER_NEAR;
  frame_of(u, true);
  const struct {
    u8 level;
    s32 attackers;
    bool player;
  } cases[] = {{0, 0, true}, {1, 1, false}, {2, 1, true}, {3, 2, false}};
  for (const auto& c : cases) {
    radio.calls.clear();
    u.rec->target_slot = 7;  // not the player before: no return to it
    u.rec->target_time = 0;
    u.rec->weapon1.level = c.level;
    attackers[0] = c.attackers;
    Entity_SelectTarget(g(), u.obj, u.rec);
    EXPECT_EQ(u.rec->target_slot, c.player ? 0 : other.slot) << int(c.level);
    EXPECT_EQ(radio.count(), c.player ? 1u : 0u);
    if (c.player) {
      EXPECT_EQ(u.rec->target, player);
      EXPECT_EQ(std::get<0>(radio[0]), RADIO_UNIT_ATTACKS_PLAYER);
    }
  }
  // Out of range: the scan. The player object's flag 0x4000000 gives the longer range.
  attackers[0] = 0;
  u.obj->player_distance = 900.0f;
  Entity_SelectTarget(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, other.slot);
  player->unit_flags = 0x4000000;
  Entity_SelectTarget(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, 0);
  // No radio off the unit's frames, or for a ground placement.
  radio.calls.clear();
  frame_of(u, false);
  Entity_SelectTarget(g(), u.obj, u.rec);
  u.rec->placement->type = 4;
  frame_of(u, true);
  Entity_SelectTarget(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, 0);
  EXPECT_EQ(radio.count(), 0u);
}

TEST_F(Targeting, ScanTakesTheFirstAcceptableUnit) {
  Unit u = shooter({.flags = UNITF_SIDE0 | UNITF_AIRBORNE}, TKIND_GROUND, 1000.0f);
  constexpr s16 kStrong = 200;
  candidate(10, {.flags = UNITF_SIDE0, .hit_points = kStrong});                   // same side
  candidate(10, {.flags = UNITF_SIDE1 | UNITF_AIRBORNE, .hit_points = kStrong});  // fails the kind test
  candidate(10, {.flags = UNITF_SIDE1, .hit_points = 149});  // too weak for an airborne side-0x4 unit
  candidate(10, {.flags = UNITF_SIDE1, .state = REC_DESTROYED, .hit_points = kStrong});  // out of play
  candidate(10, {.flags = UNITF_SIDE1 | UNITF_RULE_400000, .hit_points = kStrong});
  Unit marked = candidate(10, {.flags = UNITF_SIDE1, .hit_points = kStrong});
  marked.rec->event_flags = EVF_NOT_A_TARGET;
  Unit busy = candidate(10, {.flags = UNITF_SIDE1, .hit_points = kStrong});
  attackers[busy.slot] = 2;
  candidate(1000.5f, {.flags = UNITF_SIDE1, .hit_points = kStrong});  // beyond the range
  Unit at_range = candidate(-1000, {.flags = UNITF_SIDE1, .hit_points = kStrong});
  candidate(5, {.flags = UNITF_SIDE1, .hit_points = kStrong});  // after the first taken
  u.rec->target_time = 77;
  Entity_SelectTarget(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, at_range.slot);
  EXPECT_EQ(u.rec->target, at_range.obj);
  EXPECT_EQ(u.rec->target_time, 0);

  // Ground units take the weak and the busy.
  Unit ground = shooter({.flags = UNITF_SIDE0}, TKIND_GROUND, 1000.0f);
  Entity_SelectTarget(g(), ground.obj, ground.rec);
  EXPECT_EQ(ground.rec->target_slot, 5);
}

TEST_F(Targeting, NearestMode) {
  Unit u = shooter({.flags = UNITF_SIDE1 | UNITF_AIRBORNE}, TKIND_GROUND, 1000.0f);
  u.rec->event_flags = EVF_NEAREST_TARGET;
  u.rec->target_slot = 7;  // the previous target: not the player
  u.rec->target_time = 600;
  candidate(900);
  Unit nearest = candidate(-300);
  candidate(400);
  candidate(2000);
  Entity_SelectTarget(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, nearest.slot);
  EXPECT_EQ(u.rec->flags & RECF_UNCOUNTED, 0u);

  // Nothing in range: no target, not even the player.
  for (s32 i = 0; i < 3; ++i) g_EntitySlots[3 + i]->object->pos.x = 5000;
  u.rec->target_slot = 7;
  u.rec->target_time = 600;
  Entity_SelectTarget(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, 255);
  EXPECT_FALSE(u.rec->target);
}

TEST_F(Targeting, SideTwoAircraftReturnToThePlayer) {
  Unit u = shooter({.type = 1, .flags = UNITF_SIDE1 | UNITF_AIRBORNE}, TKIND_GROUND, 1000.0f);
  Unit t = candidate(10);
  const struct {
    s32 previous;
    s16 time;
    s32 want;
    s16 time_after;
  } cases[] = {
      {7, 600, -1, 0},                       // another unit, not yet long: the scan
      {7, 601, 0, 0},                        // long enough: the player, the time from 0
      {255, 601, 0, 0}, {0, 2699, 0, 2699},  // the player, not yet long enough to leave
      {0, 2700, -1, 0},
  };
  for (const auto& c : cases) {
    u.rec->target_slot = static_cast<u8>(c.previous);
    u.rec->target_time = c.time;
    u.rec->flags = 0;
    Entity_SelectTarget(g(), u.obj, u.rec);
    EXPECT_EQ(u.rec->target_slot, c.want < 0 ? t.slot : c.want) << c.previous << " " << c.time;
    EXPECT_EQ(u.rec->target_time, c.time_after);
    EXPECT_EQ((u.rec->flags & RECF_UNCOUNTED) != 0, c.want == 0);
  }
  // Nothing acceptable: the player, counted as an extra attacker; any other unit has none.
  t.obj->unit_flags |= UNITF_OUT_OF_PLAY;
  u.rec->target_slot = 7;
  u.rec->target_time = 0;
  Entity_SelectTarget(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, 0);
  EXPECT_NE(u.rec->flags & RECF_UNCOUNTED, 0u);
  Unit plain = shooter({.flags = UNITF_SIDE1}, TKIND_GROUND);
  plain.rec->target_slot = 3;
  Entity_SelectTarget(g(), plain.obj, plain.rec);
  EXPECT_EQ(plain.rec->target_slot, 255);
}

TEST_F(Targeting, MultiplayerScansThePlayersRoundRobin) {
  play_mode = 2;
  for (s32 s = 1; s <= 3; ++s) {
    Unit p = add_unit_at(s, {.flags = UNITF_SIDE0, .record = false});
    p.obj->pos = {0, 0, 0, 0};
  }
  player->unit_flags = UNITF_SIDE0;
  Unit u = shooter({.flags = UNITF_SIDE1}, TKIND_GROUND);
  candidate(10, {.flags = UNITF_SIDE0});  // not a player slot: never scanned
  const struct {
    s32 previous;
    s32 want;
  } cases[] = {{255, 0}, {0, 1}, {2, 3}, {3, 0}, {40, 0}};
  for (const auto& c : cases) {
    u.rec->target_slot = static_cast<u8>(c.previous);
    Entity_SelectTarget(g(), u.obj, u.rec);
    EXPECT_EQ(u.rec->target_slot, c.want) << c.previous;
    EXPECT_EQ(u.rec->target, g_EntitySlots[c.want]->object);
  }
  // Passed over: the down, the same side (0x8 counts in multiplayer), the airborne for a ground hunter.
  unit(1).obj->unit_flags |= UNITF_DOWN;
  unit(2).obj->unit_flags = UNITF_SIDE2;
  u.obj->unit_flags = UNITF_SIDE2;
  unit(3).obj->unit_flags |= UNITF_AIRBORNE;
  u.rec->target_slot = 0;
  Entity_SelectTarget(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, 0);
  player->unit_flags = UNITF_SIDE2;
  Entity_SelectTarget(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, 255);
  EXPECT_FALSE(u.rec->target);

  // An assigned player slot is taken at once, whatever its side.
  u.rec->assigned_target_slot = 2;
  Entity_SelectTarget(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->target_slot, 2);
  // Without side bits it would pass the side test against itself.
  const UnitP self = unit(3).obj;
  self->unit_flags = 0;
  player->unit_flags = UNITF_SIDE0;
  u.rec->assigned_target_slot = 255;
  u.rec->target_slot = 2;
  Entity_SelectTarget(g(), self, u.rec);
  EXPECT_EQ(u.rec->target_slot, 0);
}

TEST_F(Targeting, DefaultAimPoint) {
  const Ptr<Vec4> out(unit_life::kTemp);
  *g_MissionScript->header = MissionHeader{};
  g_MissionScript->header->area_centre_x = 10;
  g_MissionScript->header->area_centre_z = 20;
  *g_MissionScript->altitude_band = AltitudeBand{200, 6000};
  player->pos = {1, 400, 3, 9};
  Entity_AimAtPlayer(g(), UnitP{}, out);
  EXPECT_TRUE(vec_bits({1, 400 + unit_life::kAimRaise, 3, 9}, *out));
  player->pos.y = 100;
  Entity_AimAtPlayer(g(), UnitP{}, out);
  EXPECT_TRUE(vec_bits({1, 3100, 3, 9}, *out));
  play_mode = 2;
  Entity_AimAtPlayer(g(), UnitP{}, out);
  EXPECT_TRUE(vec_bits({110, 3100, 120, 0}, *out));
}

}  // namespace
