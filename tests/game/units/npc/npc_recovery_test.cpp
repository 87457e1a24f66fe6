// The NPC aircraft's altitude recovery, return into the area and head-on pass: each mode by its
// sub-states to its hand-back to the route. Steering and firing are faked to record their
// calls; the obstacle floor, the box test and the mode switch run for real.
#include "tests/game/units/npc/npc_fixture.h"

namespace {

// SetUp plants these in the tuning globals, so the expected numbers below follow from them and not
// from the game's own data. The first mode aims kLead times the velocity ahead and takes (200 +
// 6000) / 2 = 3100 as its middle height.
constexpr f32 kLead = 10.0f, kMidDiv = 2.0f, kClimb = 0.4f, kDive = -0.3f, kMargin = 50.0f;
// The return mode divides the same floor and ceiling sum by its own divisor, giving 6200 / 4 =
// 1550, and the area size by kReturnBoxDiv to get the half-size of its arrival box.
constexpr f32 kReturnMidDiv = 4.0f, kReturnBoxDiv = 10.0f;
constexpr f32 kHeadOnRaise = 30.0f, kSlowBox = 400.0f, kEndBox = 100.0f;
// The fixture's altitude band.
constexpr f32 kFloor = 200.0f, kCeiling = 6000.0f;
// The altitude table's blocks, in the order of sub-states 0, 4, 5, 6, 7 and 1-3.
constexpr u32 kAltBlocks[6] = {0x088e353c, 0x088e3698, 0x088e37a4, 0x088e3940, 0x088e3a64, 0x088e3aec};

class NpcRecovery : public NpcTest {
 protected:
  // The constructor runs before SetUp, so the flag is already false when NpcTest::SetUp runs and
  // the real mode functions stay in place.
  NpcRecovery() { fake_ai_modes = false; }
  void SetUp() override {
    NpcTest::SetUp();
    m.plant(k_NpcAltitudeLead, kLead);
    m.plant(k_NpcAltitudeMidDivisor, kMidDiv);
    m.plant(k_NpcAltitudeClimbPitch, kClimb);
    m.plant(k_NpcAltitudeDivePitch, kDive);
    m.plant(k_NpcAltitudeMargin, kMargin);
    m.plant(k_NpcReturnMidDivisor, kReturnMidDiv);
    m.plant(k_NpcReturnBoxDivisor, kReturnBoxDiv);
    m.plant(k_NpcHeadOnAimRaise, kHeadOnRaise);
    m.plant(k_NpcHeadOnSlowBox, kSlowBox);
    m.plant(k_NpcHeadOnEndBox, kEndBox);
    // Indexed by sub-state: entries 1 to 3 share one block, and 4 to 7 take blocks 1 to 4. The
    // order here must match kAltBlocks.
    const u32 words[8] = {kAltBlocks[0], kAltBlocks[5], kAltBlocks[5], kAltBlocks[5],
                          kAltBlocks[1], kAltBlocks[2], kAltBlocks[3], kAltBlocks[4]};
    for (u32 i = 0; i < 8; ++i) *g_NpcAltitudeTable[i] = words[i];
    // The fakes move nothing and finish no turn, so the tests set positions and clear pending
    // turns by hand between updates.
    steer = &m.fake(Entity_SteerToPoint);
    fire = &m.fake(Unit_FireWeapons);
    m.fake(Entity_FocusSetTokenSlot, [this](Game, s32 s) { token_slot = s; });
    m.trace.clear();
  }
  // The roll of 0.3 gives the altitude mode something to level, and the velocity gives its aim
  // point a lead. Step phase 2 stands for a route step already running, so a change to 1 shows the
  // hand-back.
  Aircraft flyer(u8 mode) {
    Aircraft a = aircraft();
    a.flight->ai_mode = mode;
    a.rec->attack_substate = 0;
    a.rec->step_phase = 2;
    a.obj->rotation = Vec4{0.0f, 0.5f, 0.3f, 0.0f};
    a.obj->velocity = Vec4{1.0f, 0.0f, 2.0f, 0.0f};
    return a;
  }
  void altitude(const Aircraft& a) { Npc_ModeAltitude(g(), a.obj, a.rec, a.flight); }

  FakeCalls<UnitP, RecordP, Ptr<u32>, Vec4P>* steer = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<WeaponSlot>, s8, s8>* fire = nullptr;
};

TEST_F(NpcRecovery, AltitudeLevelsTheWingsClimbsAndHandsBackOnceLevelInTheBand) {
  Aircraft a = flyer(NPC_MODE_ALTITUDE);
  // Below both the floor of 200 and the middle height of 3100, so the mode has to choose the
  // climb.
  a.obj->pos = Vec4{0.0f, 100.0f, 0.0f, 0.0f};
  const f32 mid = (kFloor + kCeiling) / kMidDiv;
  altitude(a);
  // The aim point is the position plus velocity times lead, (0 + 1 * 10, 0 + 2 * 10) in x and z,
  // with the height replaced by the middle of the band.
  EXPECT_TRUE(vec_bits(Vec4{10.0f, mid, 20.0f, 0.0f}, a.rec->aim_point));
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, -0.3f, 0.0f}, a.rec->pending_turn));
  EXPECT_EQ(a.rec->attack_substate, 4);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_MIN);
  altitude(a);
  EXPECT_EQ(a.rec->attack_substate, 4);  // still rolling
  // Stands in for the turning code having used up the roll command. Sub-state 4 goes on to the
  // pitch command once this component is zero.
  a.rec->pending_turn.z = 0.0f;
  altitude(a);
  EXPECT_TRUE(vec_bits(Vec4{kClimb, 0.0f, 0.0f, 0.0f}, a.rec->pending_turn));
  EXPECT_EQ(a.rec->attack_substate, 5);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE);
  altitude(a);
  EXPECT_EQ(a.rec->attack_substate, 5);  // below the band, still pitching

  // Inside the band on the update the pitch command finishes: 6 now, 7 on the next.
  a.obj->pos.y = 1000.0f;
  a.rec->pending_turn.x = 0.0f;
  altitude(a);
  EXPECT_EQ(a.rec->attack_substate, 6);
  altitude(a);
  EXPECT_EQ(a.rec->attack_substate, 7);
  EXPECT_EQ(a.flight->ai_mode, NPC_MODE_ALTITUDE);
  altitude(a);
  EXPECT_EQ(a.flight->ai_mode, NPC_MODE_ROUTE);
  EXPECT_EQ(a.rec->attack_substate, 0);
  // Phase 1 resumes the interrupted route step; phase 0 would start it afresh with its set-up.
  EXPECT_EQ(a.rec->step_phase, 1);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, 0.0f, 0.0f}, a.rec->pending_turn));

  // Above the mid-band height it dives; pitching it levels the nose before it hands back.
  Aircraft b = flyer(NPC_MODE_ALTITUDE);
  b.obj->pos.y = 7000.0f;
  // With no roll to remove, the first update leaves a zero command and the second can already
  // order the dive.
  b.obj->rotation.z = 0.0f;
  altitude(b);
  altitude(b);
  EXPECT_TRUE(vec_bits(Vec4{kDive, 0.0f, 0.0f, 0.0f}, b.rec->pending_turn));
  // 5949 is one unit inside the upper edge of 5950. The dive command is still pending, so
  // sub-state 5 goes straight to 7 without passing through 6.
  b.obj->pos.y = kCeiling - kMargin - 1.0f;
  b.obj->rotation.x = -0.2f;
  altitude(b);
  EXPECT_EQ(b.rec->attack_substate, 7);
  // The levelling command is the negated pitch, here -(-0.2). Sub-state 7 then waits for it to
  // reach zero before handing back.
  EXPECT_TRUE(same_bits(0.2f, b.rec->pending_turn.x));
  altitude(b);
  EXPECT_EQ(b.rec->attack_substate, 7);
  b.rec->pending_turn.x = 0.0f;
  altitude(b);
  EXPECT_EQ(b.flight->ai_mode, NPC_MODE_ROUTE);
}

TEST_F(NpcRecovery, AltitudeBandStartsAboveAnObstacleFloor) {
  g_MissionWork->mission_index = 8;
  const f32 obstacle = npc::kObstacleAHeight + npc::kObstacleMargin;
  // The second x lies two half-sizes from the centre, outside the obstacle, where the same height
  // is already well inside the band.
  for (const f32 x : {npc::kObstacleACentreX, npc::kObstacleACentreX + 2 * npc::kObstacleAHalf}) {
    Aircraft a = flyer(NPC_MODE_ALTITUDE);
    a.obj->pos = Vec4{x, obstacle + kMargin - 1.0f, npc::kObstacleACentreZ, 0.0f};
    // Starts at the step that waits for the band, so a single update shows which lower edge was
    // used.
    a.rec->attack_substate = 6;
    altitude(a);
    // Over the obstacle the band's lower edge is its floor plus the margin.
    EXPECT_EQ(a.rec->attack_substate, x == npc::kObstacleACentreX ? 6 : 7) << x;
  }
  Aircraft a = flyer(NPC_MODE_ALTITUDE);
  a.obj->pos = Vec4{npc::kObstacleACentreX, obstacle + kMargin + 1.0f, npc::kObstacleACentreZ, 0.0f};
  a.rec->attack_substate = 6;
  altitude(a);
  EXPECT_EQ(a.rec->attack_substate, 7);
}

TEST_F(NpcRecovery, AltitudeSubStatesOneToThreeWaitAndAnUnknownWordTraps) {
  Aircraft a = flyer(NPC_MODE_ALTITUDE);
  // 1 to 3 go through the table to the waiting block. 8 and -1 lie outside its eight entries and
  // must leave the sub-state alone without reading a word there.
  for (const s8 sub : {s8{1}, s8{2}, s8{3}, s8{8}, s8{-1}}) {
    a.rec->attack_substate = sub;
    altitude(a);
    EXPECT_EQ(a.rec->attack_substate, sub);
  }
  EXPECT_TRUE(m.trace.empty());
  *g_NpcAltitudeTable[2] = 0x088e3700;
  // Sub-state 2 selects the entry just overwritten, so the jump meets a word that matches no known
  // block.
  a.rec->attack_substate = 2;
  EXPECT_DEATH(altitude(a), "UNKNOWN INDIRECT TARGET 088e3700 from 088e34d0");
}

TEST_F(NpcRecovery, ReturnFliesToTheCentreAndEndsInsideTheBox) {
  g_MissionScript->header->area_size_x = 2000.0f;  // half-size 200
  g_MissionScript->header->area_centre_x = 300.0f;
  g_MissionScript->header->area_centre_z = -400.0f;
  *g_FocusFarPoint = Vec4{1000.0f, 0.0f, 1000.0f, 0.0f};
  Aircraft a = flyer(NPC_MODE_RETURN);
  a.obj->pos = Vec4{9000.0f, 9000.0f, 9000.0f, 0.0f};
  const auto run = [&] { Npc_ModeReturnToArea(g(), a.obj, a.rec, a.flight); };
  // The first update only sets up the aim point, sub-state and speed; steering starts with the
  // next one.
  run();
  const f32 mid = (kFloor + kCeiling) / kReturnMidDiv;
  // The centre is added to the far point: 300 + 1000 = 1300 and -400 + 1000 = 600.
  EXPECT_TRUE(vec_bits(Vec4{1300.0f, mid, 600.0f, 0.0f}, a.rec->aim_point));
  EXPECT_EQ(a.rec->attack_substate, 2);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_MAX);
  EXPECT_EQ(steer->count(), 0u);
  // 199 off on every axis: in the box, though farther than 200 in a straight line.
  a.obj->pos = Vec4{1300.0f + 199.0f, mid - 199.0f, 600.0f + 199.0f, 0.0f};
  a.obj->pos.z = 600.0f + 200.0f;  // on the edge of one axis: not yet
  run();
  EXPECT_EQ(a.flight->ai_mode, NPC_MODE_RETURN);
  a.obj->pos.z = 600.0f + 199.0f;
  run();
  // Both running updates steer, the arriving one included, because steering is not skipped when
  // the box test succeeds.
  ASSERT_EQ(steer->count(), 2u);
  EXPECT_EQ((*steer)[1], std::make_tuple(a.obj, a.rec, a.flight.as<u32>(), a.rec.at(&UnitRecord::aim_point)));
  EXPECT_EQ(a.flight->ai_mode, NPC_MODE_ROUTE);
  EXPECT_EQ(a.rec->step_phase, 1);
}

TEST_F(NpcRecovery, HeadOnPassFiresAtThePointAheadWhileItHoldsTheToken) {
  Aircraft a = flyer(NPC_MODE_HEAD_ON);
  // Two different kind and row pairs, one with a negative kind, show that each weapon gets its own
  // pair unchanged.
  a.row->common.level_kind1 = 2;
  a.row->common.level_row1 = 3;
  a.row->common.level_kind2 = -1;
  a.row->common.level_row2 = 4;
  ahead = Vec4{0.0f, 1000.0f, 0.0f, 0.0f};
  a.obj->pos = Vec4{0.0f, 1000.0f, 5000.0f, 0.0f};
  const auto run = [&] { Npc_ModeHeadOnPass(g(), a.obj, a.rec, a.flight); };
  run();
  // The set-up takes the point ahead as it is; the raise of 30 is added from the first running
  // update on.
  EXPECT_TRUE(vec_bits(ahead, a.rec->aim_point));
  EXPECT_EQ(a.rec->attack_substate, 2);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_MAX);

  // Moving the point shows that a running update reads it again instead of keeping the one from
  // the set-up.
  ahead = Vec4{10.0f, 1000.0f, 20.0f, 0.0f};
  run();
  EXPECT_EQ(a.rec->flags & RECF_UNCOUNTED, RECF_UNCOUNTED);
  EXPECT_TRUE(vec_bits(Vec4{10.0f, 1000.0f + kHeadOnRaise, 20.0f, 0.0f}, a.rec->aim_point));
  ASSERT_EQ(steer->count(), 1u);
  EXPECT_EQ(a.rec->target, player);
  EXPECT_EQ(a.rec->target_slot, kPlayerSlot);
  ASSERT_EQ(fire->count(), 2u);
  EXPECT_EQ((*fire)[0], std::make_tuple(a.obj, a.rec, a.rec.at(&UnitRecord::weapon1), s8{2}, s8{3}));
  EXPECT_EQ((*fire)[1], std::make_tuple(a.obj, a.rec, a.rec.at(&UnitRecord::weapon2), s8{-1}, s8{4}));
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_MAX);
  EXPECT_EQ(token_slot, a.slot);

  // Near the point: cruise; the token renewed each update while nobody else holds it.
  a.obj->pos = Vec4{10.0f, 1030.0f, 300.0f, 0.0f};
  // The aircraft's own slot in the token must not count as another holder. At 280 from the aim
  // point it is inside the slow box of 400 but outside the end box of 100.
  token_slot = a.slot;
  run();
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE);
  EXPECT_EQ(a.flight->ai_mode, NPC_MODE_HEAD_ON);
  EXPECT_EQ(token_slot, a.slot);
}

TEST_F(NpcRecovery, HeadOnPassEndsAtThePointOrWhenAnotherUnitClaimsOrHoldsTheToken) {
  const struct {
    const char* what;
    f32 z;  // the aircraft's distance ahead of the aim point
    s32 claim, token;
  } cases[] = {
      {"arrived", kEndBox - 1.0f, kNoSlot, kNoSlot},
      {"claim taken", 5000.0f, 7, kNoSlot},
      {"token held by another", 5000.0f, kNoSlot, 7},
  };
  for (const auto& c : cases) {
    Aircraft a = flyer(NPC_MODE_HEAD_ON);
    a.rec->attack_substate = 2;
    // Lowered by the raise, so the aim point comes out at height 1000, level with the aircraft,
    // and z alone decides the distance.
    ahead = Vec4{0.0f, 1000.0f - kHeadOnRaise, 0.0f, 0.0f};
    a.obj->pos = Vec4{0.0f, 1000.0f, c.z, 0.0f};
    claim_slot = c.claim;
    token_slot = c.token;
    Npc_ModeHeadOnPass(g(), a.obj, a.rec, a.flight);
    EXPECT_EQ(a.flight->ai_mode, NPC_MODE_ROUTE) << c.what;
    EXPECT_EQ(a.rec->step_phase, 1) << c.what;
    // At 5000 away a continuing pass would fly at full speed, so cruise here comes from the
    // ending.
    EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE) << c.what;
    EXPECT_EQ(a.rec->flags & RECF_UNCOUNTED, RECF_UNCOUNTED) << c.what;  // stays set after the pass
    EXPECT_EQ(token_slot, c.token) << c.what;                            // not renewed
  }
}

}  // namespace
