/*
 * Drives Npc_SelectMode, which picks an aircraft's flight mode, and Npc_ObstacleFloor, which gives
 * the height to keep over obstacles. A unit decides on frames whose low two bits match its slot
 * and renews its predicted position on the first frames and on its sixteenth, so the frame counter
 * is part of the set-up. Npc_SetMode is faked to record and store the mode, and a decision is read
 * from those calls. The claim, the token, the lock-on target and the play mode are state outside
 * the unit, so the case loops put back what a case may have changed.
 */
#include <functional>

#include "tests/game/units/npc/npc_fixture.h"

namespace {

class NpcModes : public NpcTest {
 protected:
  void SetUp() override {
    NpcTest::SetUp();
    // Only a large +x counts as outside, so a test leaves the area by one coordinate.
    m.fake(Entity_FocusIsOutsideArea, [](Game, Vec4P p) { return p->x > kOutsideX ? 1 : 0; });
    set_mode = &m.fake(Npc_SetMode, [](Game, RecordP, FlightP f, u8 mode) { f->ai_mode = mode; });
    player->pos = Vec4{0.0f, 1000.0f, 0.0f, 0.0f};
    // Calls made during set-up must not count in a test that expects an empty trace.
    m.trace.clear();
  }
  static constexpr f32 kOutsideX = 10000.0f;

  // An attacker of side 0x2 in the band, near the player and ahead of it, with the frame
  // counter on its decision update that is also its sixteenth.
  Aircraft flyer() {
    Aircraft a = aircraft();
    a.obj->pos = Vec4{0.0f, 1000.0f, -1000.0f, 0.0f};
    a.obj->player_distance = 1000.0f;
    // Level 255 would mean never; 1 lets the unit attack and evade.
    a.flight->attack_level = 1;
    a.flight->evasion_level = 1;
    at_frame(a, 32);
    return a;
  }
  // The first frame from `base` on which the unit decides (mask 3) and, with sixteenth, on
  // which it also predicts (mask 15), or not.
  void at_frame(const Aircraft& a, u32 base, bool sixteenth = true) {
    // Slot 2 from base 32 gives frame 34, where 34 & 3 and 34 & 15 are both 2. Without the
    // sixteenth, slot 2 from base 100 gives 102: 102 & 3 is 2 but 102 & 15 is 6.
    u32 f = base;
    while ((f & 3) != (static_cast<u32>(a.slot) & 3) || ((f & 15) == (static_cast<u32>(a.slot) & 15)) != sixteenth) ++f;
    g_MissionWork->frame_counter = f;
  }
  void decide(const Aircraft& a) { Npc_SelectMode(g(), a.obj, a.rec, a.flight); }
  // The next decision update of the unit (four frames on), which is not a sixteenth.
  void next_decision(const Aircraft& a) {
    g_MissionWork->frame_counter += 4;
    // Adding 4 keeps the low two bits. If that lands on the sixteenth, another 4 is added: slot 2
    // goes 34, 38, 42, 46 and then 54, skipping 50, so the prediction is not renewed on the way.
    if (((g_MissionWork->frame_counter ^ static_cast<u32>(a.slot)) & 15) == 0) g_MissionWork->frame_counter += 4;
  }
  FakeCalls<RecordP, FlightP, u8>* set_mode = nullptr;
};

TEST_F(NpcModes, AUnitOutOfPlayChangesNothing) {
  Aircraft a = flyer();
  a.rec->state = REC_DESTROYED;
  a.obj->pos.y = 99999.0f;
  a.obj->velocity = Vec4{1.0f, 1.0f, 1.0f, 0.0f};
  // An early frame, on which a unit in play would predict its position; the height would also call
  // for recovery.
  g_MissionWork->frame_counter = 1;
  decide(a);
  EXPECT_TRUE(vec_bits(Vec4{}, *a.pose.at<Vec4>(kNpcPosePredicted)));
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(a.flight->ai_mode, NPC_MODE_ROUTE);
}

TEST_F(NpcModes, ThePredictionOnTheFirstFramesAndOnTheSixteenthOnly) {
  Aircraft a = flyer();
  a.obj->velocity = Vec4{1.0f, -2.0f, 3.0f, 0.0f};
  // Frame 14, or 13 for a slot whose low four bits are 14: never the unit's own sixteenth, so only
  // the rule for the first frames can cause this prediction.
  g_MissionWork->frame_counter = 14 - ((14 ^ static_cast<u32>(a.slot)) & 15 ? 0 : 1);
  decide(a);
  // The prediction looks ten velocities ahead: 1000 - 2 x 10 = 980 and -1000 + 3 x 10 = -970.
  EXPECT_TRUE(vec_bits(Vec4{10.0f, 980.0f, -970.0f, 0.0f}, *a.pose.at<Vec4>(kNpcPosePredicted)));
  // At rest a new prediction would equal the position, so the old value staying put shows that
  // none was made.
  a.obj->velocity = Vec4{};
  at_frame(a, 100, false);
  decide(a);
  EXPECT_TRUE(vec_bits(Vec4{10.0f, 980.0f, -970.0f, 0.0f}, *a.pose.at<Vec4>(kNpcPosePredicted)));
  at_frame(a, 100, true);
  decide(a);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 1000.0f, -1000.0f, 0.0f}, *a.pose.at<Vec4>(kNpcPosePredicted)));
}

// The decisions other than the attack entry, each from a unit that would otherwise stay in
// its mode (it is behind the player, so no cone test passes).
TEST_F(NpcModes, RecoveryAndEvasionDecisions) {
  // Where two causes meet, the mode wanted shows which check comes first: leaving the area beats
  // the ceiling, unless the unit is already returning.
  const struct {
    const char* what;
    std::function<void(Aircraft&)> setup;
    s32 want;  // the mode set, -1 none
  } cases[] = {
      {"outside the area and above the ceiling: the area first",
       [](Aircraft& a) {
         a.obj->pos = Vec4{kOutsideX + 1, 7000.0f, 0.0f, 0.0f};
       },
       NPC_MODE_RETURN},
      {"outside the area while returning, above the ceiling",
       [](Aircraft& a) {
         a.flight->ai_mode = NPC_MODE_RETURN;
         a.obj->pos = Vec4{kOutsideX + 1, 7000.0f, 0.0f, 0.0f};
       },
       NPC_MODE_ALTITUDE},
      {"above the ceiling", [](Aircraft& a) { a.obj->pos.y = 6001.0f; }, NPC_MODE_ALTITUDE},
      {"predicted below the floor", [](Aircraft& a) { a.obj->velocity.y = -81.0f; }, NPC_MODE_ALTITUDE},
      {"predicted into the ground", [this](Aircraft&) { ground = 1000.0f; }, NPC_MODE_ALTITUDE},
      {"predicted into the ground off the sixteenth",
       [this](Aircraft& a) {
         ground = 1000.0f;
         // The ground is compared only on the sixteenth, so the same ground as in the case above
         // has no effect here.
         at_frame(a, 64, false);
       },
       -1},
      {"below an obstacle",
       [](Aircraft& a) {
         g_MissionWork->mission_index = 8;
         a.obj->pos = Vec4{npc::kObstacleACentreX, 300.0f, npc::kObstacleACentreZ, 0.0f};
       },
       NPC_MODE_ALTITUDE},
      {"recovering altitude, still low",
       [](Aircraft& a) {
         // Already recovering: neither the height nor the missile sets a mode again.
         a.flight->ai_mode = NPC_MODE_ALTITUDE;
         a.obj->pos.y = 6001.0f;
         a.obj->unit_flags |= UNITF_MISSILE_TARGET;
       },
       -1},
      {"a missile", [](Aircraft& a) { a.obj->unit_flags |= UNITF_MISSILE_TARGET; }, NPC_MODE_EVADE},
      {"a missile during an attack sequence",
       [](Aircraft& a) {
         a.flight->ai_mode = NPC_MODE_ATTACK;
         a.obj->unit_flags |= UNITF_MISSILE_TARGET;
       },
       NPC_MODE_EVADE},
      {"a missile, never evades",
       [](Aircraft& a) {
         a.flight->evasion_level = 255;
         a.obj->unit_flags |= UNITF_MISSILE_TARGET;
       },
       -1},
      {"evading, above the ceiling",
       [](Aircraft& a) {
         a.flight->ai_mode = NPC_MODE_EVADE;
         a.obj->pos.y = 6001.0f;
       },
       NPC_MODE_ALTITUDE},
      {"heading out of the area", [](Aircraft& a) { a.obj->velocity.x = (kOutsideX + 1) / npc::kPredictTime; },
       NPC_MODE_RETURN},
      {"heading out during an attack sequence",
       [](Aircraft& a) {
         a.flight->ai_mode = NPC_MODE_ATTACK;
         // The predicted x is 10001, one past the edge. A unit in its attack mode is not turned
         // back for that.
         a.obj->velocity.x = (kOutsideX + 1) / npc::kPredictTime;
       },
       -1},
      {"multiplayer, a missile",
       [this](Aircraft& a) {
         play_mode = 2;
         a.obj->unit_flags |= UNITF_MISSILE_TARGET;
       },
       NPC_MODE_EVADE},
      {"never attacks, above the ceiling",
       [](Aircraft& a) {
         a.flight->attack_level = 255;
         a.obj->pos.y = 6001.0f;
       },
       NPC_MODE_ALTITUDE},
      {"not a decision update",
       [](Aircraft& a) {
         a.obj->pos.y = 6001.0f;
         // One frame on, the low two bits no longer match the slot, so even the ceiling is not
         // acted on.
         g_MissionWork->frame_counter += 1;
       },
       -1},
      {"a route step that holds the mode",
       [this](Aircraft& a) {
         set_route(1, {4});
         a.rec->placement->route_row = 1;
         // Kind 6 on the current route step blocks even the altitude recovery.
         behaviour(4)->kind = 6;
         a.obj->pos.y = 6001.0f;
       },
       -1},
      {"a route step that holds the course",
       [this](Aircraft& a) {
         set_route(1, {4});
         a.rec->placement->route_row = 1;
         // Kind 7 blocks the turn back to the area; the next case shows that it counts only while
         // the route runs.
         behaviour(4)->kind = 7;
         a.obj->velocity.x = (kOutsideX + 1) / npc::kPredictTime;
       },
       -1},
      {"the course step after the route has ended",
       [this](Aircraft& a) {
         set_route(1, {4});
         a.rec->placement->route_row = 1;
         a.rec->state = REC_PROGRAM_DONE;
         behaviour(4)->kind = 7;
         a.obj->velocity.x = (kOutsideX + 1) / npc::kPredictTime;
       },
       NPC_MODE_RETURN},
  };
  for (const auto& c : cases) {
    Aircraft a = flyer();
    a.obj->pos.z = 1000.0f;  // behind the player
    // Far below, so that the ground check fires only in the cases that raise it.
    ground = -1000.0f;
    play_mode = 0;
    g_MissionWork->mission_index = 0;
    *a.pose.at<Vec4>(kNpcPosePredicted) = a.obj->pos;  // as last predicted, for the updates off the sixteenth
    c.setup(a);
    const u8 before = a.flight->ai_mode;
    set_mode->calls.clear();
    decide(a);
    if (c.want < 0) {
      EXPECT_EQ(set_mode->count(), 0u) << c.what;
      EXPECT_EQ(a.flight->ai_mode, before) << c.what;
    } else {
      ASSERT_EQ(set_mode->count(), 1u) << c.what;
      EXPECT_EQ(std::get<2>((*set_mode)[0]), c.want) << c.what;
      EXPECT_EQ(std::get<0>((*set_mode)[0]), a.rec) << c.what;
    }
  }
}

TEST_F(NpcModes, TheConeWindowOfNinetyDecisionUpdates) {
  Aircraft a = flyer();
  // The first update in the cone opens the window and the ninetieth decides. Updates 2 to 89 only
  // count; update 90 attacks if the unit is in the cone again and may take the claim.
  decide(a);
  EXPECT_EQ(a.flight->cone_counter, 1);
  // Counting goes on whatever the cone says in between.
  a.obj->pos.z = 1000.0f;
  for (s32 i = 2; i < 90; ++i) {
    next_decision(a);
    decide(a);
    ASSERT_EQ(a.flight->cone_counter, i);
  }
  a.obj->pos.z = -1000.0f;
  next_decision(a);
  decide(a);
  ASSERT_EQ(set_mode->count(), 1u);
  EXPECT_EQ(std::get<2>((*set_mode)[0]), NPC_MODE_ATTACK);
  // The attack closes the window and takes the claim, which is kept both as the holder's slot and
  // as a flag on the record.
  EXPECT_EQ(a.flight->cone_counter, 0);
  EXPECT_EQ(claim_slot, a.slot);
  EXPECT_EQ(a.rec->action_flags, ACTF_CLAIM);
}

TEST_F(NpcModes, TheSecondConeTestRestartsTheWindowWhenItFails) {
  for (bool in_cone : {false, true}) {
    Aircraft a = flyer();
    // One short of ninety, so this decision is the closing test.
    a.flight->cone_counter = 89;
    if (!in_cone)
      a.obj->pos.x = 500.0f;  // |x| = |z| x 0.5: on the cone's edge, outside
    else
      claim_slot = add_unit().slot;  // in the cone, but the claim is held
    decide(a);
    EXPECT_EQ(a.flight->cone_counter, 0) << in_cone;
    EXPECT_EQ(set_mode->count(), 0u) << in_cone;
  }
}

TEST_F(NpcModes, TheConeIsThePlayersForwardCone) {
  player_angles = Vec4{0.0f, kPi, 0.0f, 0.0f};  // the player turned about: it looks along +z
  // The slope is 0.5, so at 1000 ahead the half width is 500: x 499 is inside and -501 outside.
  // Height is measured from the player's 1000 in the same way: 499 is 501 below and outside, 1499
  // is 499 above and inside. Counter 1 means that the window opened.
  const struct {
    Vec4 pos;
    s8 counter;
  } cases[] = {{{0.0f, 1000.0f, 1000.0f, 0.0f}, 1},   {{0.0f, 1000.0f, -1000.0f, 0.0f}, 0},
               {{499.0f, 1000.0f, 1000.0f, 0.0f}, 1}, {{-501.0f, 1000.0f, 1000.0f, 0.0f}, 0},
               {{0.0f, 499.0f, 1000.0f, 0.0f}, 0},    {{0.0f, 1499.0f, 1000.0f, 0.0f}, 1}};
  for (const auto& c : cases) {
    Aircraft a = flyer();
    a.obj->pos = c.pos;
    decide(a);
    EXPECT_EQ(a.flight->cone_counter, c.counter) << c.pos.x << " " << c.pos.y << " " << c.pos.z;
  }
}

TEST_F(NpcModes, TheAttackEntryAsksForEligibilityAndSinglePlay) {
  const struct {
    const char* what;
    std::function<void(Aircraft&)> setup;
    bool attacks;
  } cases[] = {
      {"the player's lock-on target",
       [this](Aircraft& a) {
         // Behind the player, so the cone cannot be the cause of an attack here. Flag and target
         // together skip the window of ninety updates.
         a.obj->pos.z = 1000.0f;
         a.obj->unit_flags |= UNITF_LOCKED_ON;
         lock_target = as_object(a.obj);
       },
       true},
      {"locked on, but another is the target",
       [this](Aircraft& a) {
         a.obj->pos.z = 1000.0f;
         a.obj->unit_flags |= UNITF_LOCKED_ON;
         lock_target = as_object(player);
       },
       false},
      {"the target, without the lock-on flag",
       [this](Aircraft& a) {
         a.obj->pos.z = 1000.0f;
         lock_target = as_object(a.obj);
       },
       false},
      {"never attacks",
       [this](Aircraft& a) {
         a.flight->attack_level = 255;
         a.obj->unit_flags |= UNITF_LOCKED_ON;
         lock_target = as_object(a.obj);
       },
       false},
      {"too far",
       [this](Aircraft& a) {
         a.obj->player_distance = npc::kAttackDistance + 1.0f;
         a.obj->unit_flags |= UNITF_LOCKED_ON;
         lock_target = as_object(a.obj);
       },
       false},
      {"allied",
       [this](Aircraft& a) {
         a.obj->unit_flags = UNITF_SIDE0 | UNITF_LOCKED_ON;
         lock_target = as_object(a.obj);
       },
       false},
      {"multiplayer",
       [this](Aircraft& a) {
         play_mode = 2;
         a.obj->unit_flags |= UNITF_LOCKED_ON;
         lock_target = as_object(a.obj);
       },
       false},
      {"the claim is held",
       [this](Aircraft& a) {
         // Another unit holds the claim, and then being the lock-on target is not enough.
         claim_slot = add_unit().slot;
         a.obj->unit_flags |= UNITF_LOCKED_ON;
         lock_target = as_object(a.obj);
       },
       false},
  };
  for (const auto& c : cases) {
    Aircraft a = flyer();
    play_mode = 0;
    // The first case takes the claim, which would block an attack in the cases after it.
    claim_slot = kNoSlot;
    lock_target = ObjectP{};
    c.setup(a);
    set_mode->calls.clear();
    decide(a);
    EXPECT_EQ(set_mode->count(), c.attacks ? 1u : 0u) << c.what;
    if (c.attacks) {
      EXPECT_EQ(std::get<2>((*set_mode)[0]), NPC_MODE_ATTACK) << c.what;
      EXPECT_EQ(claim_slot, a.slot) << c.what;
    }
  }
}

TEST_F(NpcModes, TheHeadOnPassNeedsEveryCondition) {
  const struct {
    const char* what;
    std::function<void(Aircraft&)> spoil;
  } cases[] = {
      {"all hold", [](Aircraft&) {}},
      {"multiplayer", [this](Aircraft&) { play_mode = 2; }},
      {"first half of the period",
       [](Aircraft& a) {
         // Goes from the second half of the 1800-frame period, near 2700, back to the first, near
         // 1800. 900 is a multiple of 4, so this is still a decision update and only the period
         // can refuse the pass.
         g_MissionWork->frame_counter -= 900;
         (void)a;
       }},
      {"event flag", [](Aircraft& a) { a.rec->event_flags |= EVF_HEAD_ON_OFF; }},
      {"token held", [this](Aircraft&) { token_slot = 7; }},
      {"too few", [this](Aircraft&) { side_count = 2; }},
      {"allied", [](Aircraft& a) { a.obj->unit_flags = UNITF_SIDE0; }},
      {"claim held", [this](Aircraft&) { claim_slot = 7; }},
      {"not the nearest", [this](Aircraft& a) { nearest_slot = a.slot + 1; }},
      {"ahead above the ceiling", [this](Aircraft&) { ahead.y = 6000.0f; }},
      {"ahead below the floor", [this](Aircraft&) { ahead.y = 200.0f; }},
      {"ahead outside the area", [this](Aircraft&) { ahead.x = kOutsideX + 1; }},
  };
  for (const auto& c : cases) {
    Aircraft a = flyer();
    a.obj->pos.z = 1000.0f;  // behind the player: no attack entry
    at_frame(a, 1800 + 900);
    play_mode = 0;
    token_slot = kNoSlot;
    claim_slot = kNoSlot;
    side_count = 3;
    nearest_slot = a.slot;
    ahead = Vec4{0.0f, 1000.0f, 0.0f, 0.0f};
    *a.pose.at<Vec4>(kNpcPosePredicted) = a.obj->pos;
    c.spoil(a);
    set_mode->calls.clear();
    decide(a);
    // Picked out by its text, so renaming the first case means changing this string as well.
    const bool all = std::string(c.what) == "all hold";
    ASSERT_EQ(set_mode->count(), all ? 1u : 0u) << c.what;
    if (all) { EXPECT_EQ(std::get<2>((*set_mode)[0]), NPC_MODE_HEAD_ON); }
  }
}

TEST_F(NpcModes, ObstacleFloorsLieStrictlyInsideTheirSquares) {
  const f32 in_a = npc::kObstacleAHeight + npc::kObstacleMargin, in_b = npc::kObstacleBHeight + npc::kObstacleMargin;
  // The obstacle depends on the mission index: 8 and 9 use A with half width 100, 24 and 25 use B
  // with half width 50, and their neighbours get 0. The offset (99, -99) lies about 140 from the
  // centre yet counts, so the area is a square and not a circle.
  const struct {
    s8 mission;
    f32 x, z, want;
  } cases[] = {
      {8, npc::kObstacleACentreX, npc::kObstacleACentreZ, in_a},
      {9, npc::kObstacleACentreX + 99.0f, npc::kObstacleACentreZ - 99.0f, in_a},
      {8, npc::kObstacleACentreX + 100.0f, npc::kObstacleACentreZ, 0.0f},  // on the edge
      {9, npc::kObstacleACentreX, npc::kObstacleACentreZ - 100.0f, 0.0f},
      {24, npc::kObstacleBCentre, npc::kObstacleBCentre, in_b},
      {25, npc::kObstacleBCentre - 50.0f, npc::kObstacleBCentre, 0.0f},
      {7, npc::kObstacleACentreX, npc::kObstacleACentreZ, 0.0f},
      {10, npc::kObstacleACentreX, npc::kObstacleACentreZ, 0.0f},
      {23, npc::kObstacleBCentre, npc::kObstacleBCentre, 0.0f},
      {26, npc::kObstacleBCentre, npc::kObstacleBCentre, 0.0f},
  };
  for (const auto& c : cases) {
    Aircraft a = aircraft();
    g_MissionWork->mission_index = c.mission;
    a.obj->pos = Vec4{c.x, 0.0f, c.z, 0.0f};
    EXPECT_EQ(Npc_ObstacleFloor(g(), a.obj), c.want) << int(c.mission) << " " << c.x << " " << c.z;
  }
}

}  // namespace
