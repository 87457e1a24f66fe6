/*
 * Drives Npc_AttackStep through its sub-states with targeting, steering and firing faked. A step
 * in sub-state 0 acquires a target, sets the aim point and speed mode, and starts a timer; steps
 * in sub-state 2 steer and, while a target is held, fire until the timer returns the aircraft to
 * 0. Tests choose what acquisition finds through next_target and read the outcome from the record,
 * the flight state and the call logs.
 */
#include "tests/game/units/npc/npc_fixture.h"

namespace {

class NpcAttack : public NpcTest {
 protected:
  void SetUp() override {
    NpcTest::SetUp();
    m.fake(Entity_AcquireTarget, [this](Game, UnitP, RecordP r) {
      // An empty next_target leaves the record untouched, which is how a test makes acquisition
      // fail.
      if (!next_target.obj) return;
      r->target = next_target.obj;
      r->target_slot = static_cast<u8>(next_target.slot);
    });
    m.fake(Entity_AimAtPlayer, [](Game, UnitP, Vec4P out) { *out = Vec4{1.0f, 2.0f, 3.0f, 0.0f}; });
    steer = &m.fake(Entity_SteerToPoint);
    fire = &m.fake(Unit_FireWeapons);
    m.trace.clear();
  }
  Aircraft attacker() {
    Aircraft a = aircraft();
    a.rec->state = REC_PROGRAM_DONE;
    a.obj->rotation = Vec4{0.3f, 1.0f, -0.2f, 0.0f};
    // Four different values, two of them negative, so swapped arguments or a lost sign would show
    // in the fire calls.
    a.row->common.level_kind1 = -2;
    a.row->common.level_row1 = 5;
    a.row->common.level_kind2 = 3;
    a.row->common.level_row2 = -1;
    return a;
  }
  Unit next_target{};
  FakeCalls<UnitP, RecordP, Ptr<u32>, Vec4P>* steer = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<WeaponSlot>, s8, s8>* fire = nullptr;
};

TEST_F(NpcAttack, AcquiringOnlyAimsAndLevelsTheAircraft) {
  Aircraft a = attacker();
  next_target = add_unit({.type = 4, .flags = UNITF_SIDE0});
  next_target.obj->pos = Vec4{100.0f, 50.0f, -200.0f, 0.0f};
  a.obj->player_distance = npc::kChaseDistance + 1.0f;  // the target is no player: no chase
  Npc_AttackStep(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(next_target.obj->unit_flags, UNITF_SIDE0 | UNITF_ATTACKED);
  EXPECT_TRUE(vec_bits(Vec4{100.0f, 50.0f + npc::kAimRaise, -200.0f, 0.0f}, a.rec->aim_point));
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE);
  EXPECT_EQ(a.rec->attack_substate, 2);
  EXPECT_EQ(a.rec->attack_timer, a.slot + 60);
  // The turn that levels the aircraft: pitch 0.3 and roll -0.2 are negated, and the heading of 1.0
  // is left alone.
  EXPECT_TRUE(vec_bits(Vec4{-0.3f, 0.0f, 0.2f, 0.0f}, a.rec->pending_turn));
  EXPECT_EQ(steer->count(), 0u);
  EXPECT_EQ(fire->count(), 0u);

  // Engaging: the target's own position, the steer to the record's aim point and both slots.
  next_target.obj->pos = Vec4{110.0f, 60.0f, -210.0f, 0.0f};
  Npc_AttackStep(g(), a.obj, a.rec, a.flight);
  // Acquiring aimed kAimRaise above the target; engaging follows its position without the raise.
  EXPECT_TRUE(vec_bits(Vec4{110.0f, 60.0f, -210.0f, 0.0f}, a.rec->aim_point));
  ASSERT_EQ(steer->count(), 1u);
  EXPECT_EQ((*steer)[0], std::make_tuple(a.obj, a.rec, a.flight.as<u32>(), a.rec.at(&UnitRecord::aim_point)));
  ASSERT_EQ(fire->count(), 2u);
  EXPECT_EQ((*fire)[0], std::make_tuple(a.obj, a.rec, a.rec.at(&UnitRecord::weapon1), s8{-2}, s8{5}));
  EXPECT_EQ((*fire)[1], std::make_tuple(a.obj, a.rec, a.rec.at(&UnitRecord::weapon2), s8{3}, s8{-1}));
  EXPECT_EQ(a.rec->attack_timer, a.slot + 59);
}

TEST_F(NpcAttack, ThePlayerFarAwayIsChasedAtFullSpeedInSinglePlayOnly) {
  // The bound is exclusive: at exactly kChaseDistance the aircraft still cruises. Play mode 2 does
  // not chase and also takes a longer timer, slot * 10 + 1800 instead of slot + 60.
  const struct {
    s8 play;
    f32 distance;
    u8 mode;
  } cases[] = {{0, npc::kChaseDistance + 1.0f, NPC_SPEED_MAX},
               {0, npc::kChaseDistance, NPC_SPEED_CRUISE},
               {2, npc::kChaseDistance + 1.0f, NPC_SPEED_CRUISE}};
  for (const auto& c : cases) {
    Aircraft a = attacker();
    next_target = Unit{0, player, RecordP{}};
    play_mode = c.play;
    a.obj->player_distance = c.distance;
    Npc_AttackStep(g(), a.obj, a.rec, a.flight);
    EXPECT_EQ(a.flight->speed_mode, c.mode) << int(c.play) << " " << c.distance;
    EXPECT_EQ(a.rec->attack_timer, c.play == 2 ? a.slot * 10 + 1800 : a.slot + 60);
  }
}

TEST_F(NpcAttack, WithoutATargetTheAircraftFliesAtThePlayerAndNeverFires) {
  Aircraft a = attacker();
  Npc_AttackStep(g(), a.obj, a.rec, a.flight);
  EXPECT_TRUE(vec_bits(Vec4{1.0f, 2.0f, 3.0f, 0.0f}, a.rec->aim_point));
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_MIN);
  // The call above only acquired. Each of these slot + 60 steps steers once and takes one off the
  // timer, so the last one ends the engagement.
  for (s32 i = 0; i < a.slot + 60; ++i) Npc_AttackStep(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(steer->count(), static_cast<size_t>(a.slot + 60));
  EXPECT_EQ(fire->count(), 0u);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_MIN);
  // The timer ran out: the next update acquires again.
  EXPECT_EQ(a.rec->attack_substate, 0);
  EXPECT_EQ(a.rec->attack_timer, 0);
}

TEST_F(NpcAttack, ATargetLostWhileEngagingStopsTheFire) {
  Aircraft a = attacker();
  next_target = add_unit({.type = 4, .flags = UNITF_SIDE0});
  Npc_AttackStep(g(), a.obj, a.rec, a.flight);
  a.rec->target = UnitP{};
  // Set to the maximum so that the minimum found below must come from the step itself.
  a.flight->speed_mode = NPC_SPEED_MAX;
  Npc_AttackStep(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(fire->count(), 0u);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_MIN);
  EXPECT_TRUE(vec_bits(Vec4{1.0f, 2.0f, 3.0f, 0.0f}, a.rec->aim_point));

  // Any other sub-state does nothing.
  a.rec->attack_substate = 1;
  m.trace.clear();
  Npc_AttackStep(g(), a.obj, a.rec, a.flight);
  EXPECT_TRUE(m.trace.empty());
}

}  // namespace
