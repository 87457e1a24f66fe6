// Turning and moving ground units by placement type: the rate and range limits, the turret, the
// mount's approach, banking and the spinning part, the anti-object mode; driving, blocking,
// the area and altitude bounds, the straight flight to the aim point and riding on a parent.
// The AI maths run for real; the object walk, the focus entity's answers and the slot
// deactivation are faked.
#include "tests/game/units/ground/ground_fixture.h"

namespace {

constexpr f32 kSpinRange = 1000.0f, kSpinAccel = 0.1f, kSpinMax = 0.25f, kSpinWrapAt = 3.0f, kSpinWrapBy = 6.0f;
constexpr f32 kBankScale = 0.5f, kBankUp = 0.02f, kBankDown = -0.03f;
constexpr f32 kAntiNear = 100.0f, kAntiFar = 5000.0f, kMountRange = 2000.0f, kSpinnerStep = 0.2f;
constexpr f32 kFixedMountYaw = 1.0f;

class GroundMotion : public GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    const std::pair<const ImageConst<f32>*, f32> constants[] = {
        {&k_GroundAntiObjectNear, kAntiNear},     {&k_GroundAntiObjectFar, kAntiFar},
        {&k_GroundMountRange, kMountRange},       {&k_GroundSpinnerStep, kSpinnerStep},
        {&k_GroundBankScale, kBankScale},         {&k_GroundBankRollUp, kBankUp},
        {&k_GroundBankRollDown, kBankDown},       {&k_GroundSpinRange, kSpinRange},
        {&k_GroundSpinAccel, kSpinAccel},         {&k_GroundSpinMaxRate, kSpinMax},
        {&k_GroundSpinWrapAt, kSpinWrapAt},       {&k_GroundSpinWrapBy, kSpinWrapBy},
        {&k_GroundFixedMountYaw, kFixedMountYaw},
    };
    for (const auto& [c, v] : constants) m.plant(*c, v);
    deactivate = &m.fake(Entity_DeactivateSlot);
    m.fake(Entity_FocusSidesMixed, [this](Game) { return sides_mixed; });
    m.fake(Entity_FocusAreaMinX, [](Game) { return -1000.0f; });
    m.fake(Entity_FocusAreaMaxX, [](Game) { return 1000.0f; });
    m.fake(Entity_FocusAreaMinZ, [](Game) { return -2000.0f; });
    m.fake(Entity_FocusAreaMaxZ, [](Game) { return 2000.0f; });
    m.fake(Entity_FocusRecord, [](Game) { return Ptr<FocusRecord>(kFocusRecord); });
    m.fake(Obj_First, [this](Game, ObjMgrP) { return walk.empty() ? ObjectP{} : walk[0]; });
    m.fake(Obj_Next, [this](Game, ObjMgrP, ObjectP o) {
      for (size_t i = 0; i + 1 < walk.size(); ++i)
        if (walk[i] == o) return walk[i + 1];
      return ObjectP{};
    });
    m.fake(Obj_GetOwner, [this](Game, ObjectP o) { return owners[o.addr()]; });
    fire_at = &m.fake(Unit_FireAtObject);
    m.trace.clear();
  }
  void turn(const GroundUnit& u) { Ground_RunTurn(g(), u.obj, u.rec, u.row_slot); }
  void move(const GroundUnit& u) { Ground_RunMove(g(), u.obj, u.rec, u.row_slot); }
  // The aim matrix the mount angles give.
  Mtx aim_of(const GroundUnit& u) {
    const MtxP want(unit_life::kTemp);
    const Vec4 a = u.rec->mount_angles;
    Mtx_FromEuler(g(), want, a.y, a.x, a.z);
    return *want;
  }
  Mtx aim_matrix(const GroundUnit& u) { return *u.rec->pose.as<u8>().at<Mtx>(64); }
  static bool same(const Mtx& a, const Mtx& b) { return std::memcmp(&a, &b, sizeof(Mtx)) == 0; }

  static constexpr u32 kFocusRecord = unit_life::kTemp + 0x100;
  s32 sides_mixed = 1;
  std::vector<ObjectP> walk;
  std::map<u32, ObjectP> owners;
  FakeCalls<s32>* deactivate = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<WeaponSlot>, s32>* fire_at = nullptr;
};

TEST_F(GroundMotion, TheTurnAndMoveOfEachTypeRunByThePlacementType) {
  const char* turns[] = {"Ground_TurnType2", "Ground_TurnType3", "Ground_TurnType4", "Ground_TurnType5",
                         "Ground_TurnType6", "Ground_TurnType7", "Ground_TurnType8", "Ground_TurnType9"};
  const char* moves[] = {"Ground_MoveType2", "Ground_MoveType3", "Ground_MoveType4", "Ground_MoveType5",
                         "Ground_MoveType6", "Ground_MoveType7", "Ground_MoveType8", "Ground_MoveType9"};
  m.fake(Ground_TurnType2);
  m.fake(Ground_TurnType3);
  m.fake(Ground_TurnType4);
  m.fake(Ground_TurnType5);
  m.fake(Ground_TurnType6);
  m.fake(Ground_TurnType7);
  m.fake(Ground_TurnType8);
  auto& turn9 = m.fake(Ground_TurnType9);
  m.fake(Ground_MoveType2);
  m.fake(Ground_MoveType3);
  m.fake(Ground_MoveType4);
  m.fake(Ground_MoveType5);
  m.fake(Ground_MoveType6);
  m.fake(Ground_MoveType7);
  m.fake(Ground_MoveType8);
  m.fake(Ground_MoveType9);
  for (u8 type = 2; type <= 9; ++type) {
    GroundUnit u = ground({.type = type});
    m.trace.clear();
    turn(u);
    move(u);
    EXPECT_EQ(m.trace, (std::vector<std::string>{turns[type - 2], moves[type - 2]})) << int(type);
    if (type == 9) { EXPECT_EQ(std::get<2>(turn9[0]), u.row<GroundRow9>()); }
  }
  for (const u8 type : {u8{0}, u8{1}, u8{10}, u8{255}}) {
    GroundUnit u = ground({.type = 2});
    u.rec->placement->type = type;
    m.trace.clear();
    turn(u);
    move(u);
    EXPECT_TRUE(m.trace.empty()) << int(type);
  }
}

TEST_F(GroundMotion, TypeFourTurnsItsHullByTheRateAndItsTurretByWhatIsLeft) {
  GroundUnit u = ground({.type = 4});
  u.row<GroundRow4>()->yaw_rate = 0.1f;
  u.row<GroundRow4>()->turret_rate = 0.05f;
  u.rec->pending_turn = Vec4{0.3f, 0.4f, 0.0f, 0.0f};
  turn(u);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.1f, 0.0f, 0.0f}, u.obj->rotation));
  EXPECT_TRUE(vec_near(Vec4{0.3f, 0.3f, 0.0f, 0.0f}, u.rec->pending_turn, 1e-6f));  // pitch unconsumed
  EXPECT_TRUE(same(aim_of(u), aim_matrix(u)));

  u.rec->flags |= GRF_TURRET;
  turn(u);
  EXPECT_TRUE(vec_near(Vec4{0.0f, 0.2f, 0.0f, 0.0f}, u.obj->rotation, 1e-6f));
  EXPECT_TRUE(vec_near(Vec4{0.05f, 0.25f, 0.0f, 0.0f}, u.rec->mount_angles, 1e-6f));
  EXPECT_TRUE(vec_near(Vec4{0.25f, 0.15f, 0.0f, 0.0f}, u.rec->pending_turn, 1e-6f));
  EXPECT_TRUE(near(0.05f, u.rec->turret_yaw, 1e-6f));
  EXPECT_TRUE(same(aim_of(u), aim_matrix(u)));
}

TEST_F(GroundMotion, TypeFiveHoldsItsHullWhileHoldingAndLimitsItsMount) {
  GroundUnit u = ground({.type = 5});
  const Ptr<GroundRow5> row = u.row<GroundRow5>();
  row->yaw_rate = 0.5f;
  row->mount_yaw_min = -0.2f;
  row->mount_yaw_max = 0.2f;
  row->mount_pitch_min = -0.1f;
  row->mount_pitch_max = 0.1f;
  u.rec->pending_turn = Vec4{0.3f, 0.3f, 0.7f, 0.0f};
  turn(u);
  EXPECT_TRUE(vec_bits(Vec4{0.1f, 0.2f, 0.0f, 0.0f}, u.rec->mount_angles));
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.3f, 0.0f, 0.0f}, u.obj->rotation));
  EXPECT_TRUE(vec_bits(Vec4{0.3f, 0.0f, 0.7f, 0.0f}, u.rec->pending_turn));

  u.rec->behaviour_flags |= GBF_HOLDING;
  u.rec->pending_turn = Vec4{-0.05f, 0.1f, 0.0f, 0.0f};
  turn(u);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.3f, 0.0f, 0.0f}, u.obj->rotation));  // the hull stays
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, 0.0f, 0.0f}, u.rec->pending_turn));
  EXPECT_TRUE(same(aim_of(u), aim_matrix(u)));
}

TEST_F(GroundMotion, TypeSixApproachesItsDesiredAnglesAtTheMountRate) {
  GroundUnit u = ground({.type = 6});
  const Ptr<GroundRow3> row = u.row<GroundRow6>().at(&GroundRow6::mount);
  *row = GroundRow3{{}, -1.0f, 1.0f, -0.5f, 0.5f, 0.1f};
  u.obj->rotation = Vec4{0.0f, 0.2f, 0.0f, 0.0f};
  u.rec->mount_angles = Vec4{0.0f, 0.2f, 0.0f, 0.0f};
  // A pending yaw within the rate is taken at once; a pitch beyond it steps by the rate.
  u.rec->pending_turn = Vec4{0.9f, 0.05f, 0.0f, 0.0f};
  turn(u);
  EXPECT_EQ(u.rec->pending_turn.x, 0.5f);  // held to the pitch range
  EXPECT_TRUE(vec_bits(Vec4{0.5f, 0.25f, 0.0f, 0.0f}, u.rec->desired_mount_angles));
  EXPECT_TRUE(vec_bits(Vec4{0.1f, 0.25f, 0.0f, 0.0f}, u.rec->mount_angles));
  EXPECT_EQ(u.obj->rotation.y, 0.25f);  // the hull follows the mount
  EXPECT_TRUE(same(aim_of(u), aim_matrix(u)));

  // Nothing pending: the aim matrix is left alone.
  *u.rec->pose.as<u8>().at<Mtx>(64) = Mtx{};
  u.rec->pending_turn = Vec4{};
  turn(u);
  EXPECT_TRUE(same(Mtx{}, aim_matrix(u)));

  // Turret and barrel words, the spinner, and class 233 turning nothing.
  u.rec->flags = GRF_TURRET | GRF_BARREL;
  u.obj->rotation.y = 0.0f;
  u.rec->pending_turn = Vec4{0.05f, 0.05f, 0.0f, 0.0f};
  turn(u);
  EXPECT_EQ(u.obj->rotation.y, 0.0f);
  EXPECT_TRUE(near(0.05f, u.rec->turret_yaw, 1e-6f));
  EXPECT_TRUE(near(0.05f, u.rec->barrel_pitch, 1e-6f));
  u.rec->flags = GRF_SPINNER;
  u.rec->turret_yaw = 3.1f;
  turn(u);
  EXPECT_TRUE(near(3.3f - 2 * kPi, u.rec->turret_yaw, 1e-5f));
  EXPECT_EQ(u.obj->rotation.y, 0.0f);
  u.rec->class_record->class_id = 233;
  u.rec->pending_turn = Vec4{0.1f, 0.1f, 0.0f, 0.0f};
  turn(u);
  EXPECT_TRUE(vec_bits(Vec4{0.1f, 0.1f, 0.0f, 0.0f}, u.rec->pending_turn));
}

TEST_F(GroundMotion, TypeSixMountsOfTheListedMissionsTakeTheirParentsRotation) {
  GroundUnit parent = ground({.type = 5});
  parent.obj->rotation = Vec4{0.7f, 0.8f, 0.9f, 0.0f};
  const struct {
    s8 mission;
    s16 class_id;
    bool copies;
  } cases[] = {{3, 229, true}, {3, 180, true}, {16, 229, true}, {16, 180, false}, {4, 229, false}};
  for (const auto& c : cases) {
    GroundUnit u = ground({.type = 6, .class_id = c.class_id});
    *u.row<GroundRow6>().at(&GroundRow6::mount) = GroundRow3{{}, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f};
    instance_of(u)->parent_slot = static_cast<u8>(parent.slot);
    g_MissionWork->mission_index = c.mission;
    turn(u);
    EXPECT_EQ(u.obj->rotation.x, c.copies ? 0.7f : 0.0f) << int(c.mission) << " " << c.class_id;
    move(u);  // and keep the roll the movement would clear
    EXPECT_EQ(u.obj->rotation.z, c.copies ? 0.9f : 0.0f) << int(c.mission) << " " << c.class_id;
  }
}

TEST_F(GroundMotion, TypeSevenBanksIntoItsTurnAndSpinsItsPartNearThePlayer) {
  GroundUnit u = ground({.type = 7});
  u.row<GroundRow7>()->yaw_rate = 0.1f;
  u.rec->pending_turn = Vec4{0.05f, 0.3f, 0.0f, 0.0f};
  turn(u);
  // Bank target 0.1 x 0.5 / 0.1 = 0.5 above the roll 0: roll up.
  EXPECT_TRUE(vec_bits(Vec4{0.05f, 0.1f, kBankUp, 0.0f}, u.obj->rotation));
  EXPECT_TRUE(vec_bits(u.obj->rotation, u.rec->mount_angles));
  u.obj->rotation.z = 0.6f;
  turn(u);
  EXPECT_TRUE(near(0.6f + kBankDown, u.obj->rotation.z, 1e-6f));

  // Without a yaw rate: no yaw, no bank.
  GroundUnit still = ground({.type = 7});
  still.rec->pending_turn = Vec4{0.0f, 0.3f, 0.0f, 0.0f};
  turn(still);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, 0.0f, 0.0f}, still.obj->rotation));

  // The spinning part: the rate climbs to its cap near the player, the angle wraps; far away
  // the angle rests at 0 and the rate is kept.
  u.rec->event_flags |= GEVF_SPINNING_PART;
  u.obj->player_distance = kSpinRange - 1.0f;
  const f32 rates[] = {0.1f, 0.2f, 0.25f, 0.25f};
  f32 angle = 0.0f;
  for (const f32 rate : rates) {
    turn(u);
    EXPECT_TRUE(near(rate, u.rec->barrel_pitch, 1e-6f));
    angle += rate;
    EXPECT_TRUE(near(angle, u.rec->turret_yaw, 1e-5f));
  }
  u.rec->turret_yaw = 2.9f;
  turn(u);
  EXPECT_TRUE(near(2.9f + 0.25f - kSpinWrapBy, u.rec->turret_yaw, 1e-5f));
  u.obj->player_distance = kSpinRange;
  turn(u);
  EXPECT_EQ(u.rec->turret_yaw, 0.0f);
  EXPECT_EQ(u.rec->barrel_pitch, 0.25f);
}

TEST_F(GroundMotion, TypeThreeAntiObjectModeShootsTheFirstObjectInItsBand) {
  GroundUnit u = ground({.type = 3});
  *u.row<GroundRow3>() = GroundRow3{{}, -4.0f, 4.0f, -4.0f, 4.0f, 4.0f};
  u.rec->behaviour_flags = GBF_NO_AI;
  u.obj->pos = Vec4{10.0f, 20.0f, 30.0f, 0.0f};
  u.rec->weapon1.burst_shots = 5;
  u.rec->class_counter = 9;
  u.rec->target = player;
  // Nothing in range: no target, the weapon rests, the velocity words hold the position.
  turn(u);
  EXPECT_FALSE(u.rec->target);
  EXPECT_EQ(u.rec->weapon1.burst_shots, 0);
  EXPECT_EQ(u.rec->class_counter, 0);
  EXPECT_TRUE(vec_bits(u.obj->pos, u.obj->velocity));
  EXPECT_EQ(fire_at->count(), 0u);

  // Objects of the walk, by their second flag word (+140): a projectile in flight carries 0x40
  // there (the weapons' flag), its owner the player's bit 0x1 or the player's side 0x4. Too
  // near, owned by the other side, no projectile, a model object whose draw flags (+136) hold
  // 0x40 (the player aircraft's object flags 0x200040, its second word 0x1001), then two that fit.
  const auto object = [&](u32 i, u32 flags, Vec4 p, u32 owner_flags, u32 object_flags = 0) {
    const ObjectP o(unit_life::kSpawned + 320 * i);
    as_unit(o)->unit_flags = flags;
    o->flags = object_flags;
    as_unit(o)->pos = p;
    const ObjectP owner(unit_life::kSpawned + 320 * (i + 10));
    as_unit(owner)->unit_flags = owner_flags;
    owner->flags = object_flags;
    owners[o.addr()] = owner;
    walk.push_back(o);
    return o;
  };
  object(0, 0x40, Vec4{60.0f, 20.0f, 30.0f, 0.0f}, 0x1);
  object(1, 0x40, Vec4{1000.0f, 20.0f, 30.0f, 0.0f}, UNITF_SIDE1);
  object(2, 0x20, Vec4{1000.0f, 20.0f, 30.0f, 0.0f}, UNITF_SIDE0);
  object(5, 0x1001, Vec4{1000.0f, 20.0f, 30.0f, 0.0f}, 0x1001, 0x200040);
  const ObjectP hit = object(3, 0x40, Vec4{10.0f, 20.0f, 1030.0f, 0.0f}, UNITF_SIDE0);
  object(4, 0x40, Vec4{500.0f, 20.0f, 30.0f, 0.0f}, 0x1);
  turn(u);
  EXPECT_EQ(u.rec->target, as_unit(hit));
  ASSERT_EQ(fire_at->count(), 1u);
  EXPECT_EQ((*fire_at)[0], std::make_tuple(u.obj, u.rec, u.rec.at(&UnitRecord::weapon1), 7));
  // Straight ahead along +z: pitch 0, the yaw of the direction.
  EXPECT_EQ(u.rec->pending_turn.x, 0.0f);
  EXPECT_EQ(u.rec->pending_turn.z, 0.0f);

  // Far from the player the turret and barrel words rest at 0.
  u.rec->flags = GRF_TURRET | GRF_BARREL;
  u.rec->turret_yaw = 1.0f;
  u.rec->barrel_pitch = 1.0f;
  u.obj->player_distance = kMountRange;
  turn(u);
  EXPECT_EQ(u.rec->turret_yaw, 0.0f);
  EXPECT_EQ(u.rec->barrel_pitch, 0.0f);
}

TEST_F(GroundMotion, TypesTwoEightAndNineTurnAsTheirRowsAllow) {
  for (const u8 type : {u8{2}, u8{9}}) {
    GroundUnit u = ground({.type = type});
    u.rec->pending_turn = Vec4{1.0f, 2.0f, 3.0f, 4.0f};
    turn(u);
    EXPECT_TRUE(vec_bits(Vec4{}, u.rec->pending_turn));
    EXPECT_TRUE(vec_bits(Vec4{}, u.obj->rotation));
  }
  GroundUnit u = ground({.type = 8});
  u.row<GroundRow7>()->yaw_rate = 0.1f;
  u.rec->pending_turn = Vec4{0.5f, -0.3f, 0.2f, 0.0f};
  turn(u);
  EXPECT_TRUE(vec_bits(Vec4{0.5f, -0.1f, 0.0f, 0.0f}, u.obj->rotation));
  EXPECT_TRUE(vec_bits(u.obj->rotation, u.rec->mount_angles));
  EXPECT_TRUE(vec_near(Vec4{0.0f, -0.2f, 0.2f, 0.0f}, u.rec->pending_turn, 1e-6f));
}

TEST_F(GroundMotion, TypeFourDrivesUnlessAHostileTypeFourBlocksIt) {
  GroundUnit u = ground({.type = 4});
  u.row<GroundRow4>()->block_half = 50.0f;
  u.rec->speed = 5.0f;
  GroundUnit other = ground({.type = 4, .flags = UNITF_SIDE0});
  other.obj->pos = Vec4{0.0f, 0.0f, -40.0f, 0.0f};
  g_MissionWork->frame_counter = static_cast<u32>(u.slot);
  move(u);
  EXPECT_EQ(u.rec->behaviour_flags, GBF_BLOCKED);
  EXPECT_TRUE(vec_bits(Vec4{}, u.obj->pos));
  // Between its scan frames the unit stays stopped, though the way is clear.
  other.obj->pos = Vec4{0.0f, 0.0f, -400.0f, 0.0f};
  g_MissionWork->frame_counter += 1;
  move(u);
  EXPECT_TRUE(vec_bits(Vec4{}, u.obj->pos));
  g_MissionWork->frame_counter += 31;
  move(u);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, -5.0f, 0.0f}, u.obj->pos));
  EXPECT_EQ(u.rec->behaviour_flags, GBF_SNAP);

  // Without mixed sides nothing blocks; speed 0 and the surface latch ask for no snap.
  other.obj->pos = Vec4{0.0f, 0.0f, -10.0f, 0.0f};
  sides_mixed = 0;
  u.rec->behaviour_flags = 0;
  move(u);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, -10.0f, 0.0f}, u.obj->pos));
  for (const auto& [speed, flags] : {std::pair{0.0f, 0u}, std::pair{5.0f, GBF_HALT}}) {
    u.rec->speed = speed;
    u.rec->behaviour_flags = flags;
    move(u);
    EXPECT_EQ(u.rec->behaviour_flags, flags);
    EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, -10.0f, 0.0f}, u.obj->pos));
  }
}

TEST_F(GroundMotion, TypeFourMarksTheSurfaceBoxItStandsInOnMissionFifteen) {
  const GroundSurfaceBox boxes[4] = {{0, 10, 0, 10}, {100, 200, 100, 200}, {150, 250, 150, 250}, {-5, 5, -5, 5}};
  for (s32 i = 0; i < 4; ++i) *g_GroundSurfaceBoxes[i] = boxes[i];
  GroundUnit u = ground({.type = 4});
  sides_mixed = 0;
  for (const s8 mission : {s8{15}, s8{14}}) {
    g_MissionWork->mission_index = mission;
    u.obj->pos = Vec4{160.0f, 0.0f, 160.0f, 0.0f};
    u.rec->behaviour_flags = 0;
    u.rec.as<u8>().store<s8>(kGroundSurfaceTarget, -1);
    move(u);
    EXPECT_EQ(u.rec->behaviour_flags, mission == 15 ? GBF_SURFACE_CHECK : 0u);
    EXPECT_EQ(u.rec.as<u8>().load<s8>(kGroundSurfaceTarget), mission == 15 ? 1 : -1);
  }
}

TEST_F(GroundMotion, TypeSevenStaysInsideTheAreaAndIsHeldAtTheFloorOnlyDescending) {
  GroundUnit u = ground({.type = 7});
  u.rec->speed = 10.0f;
  u.obj->rotation = Vec4{kPi / 2, 0.0f, 0.0f, 0.0f};  // nose up: climbing
  u.obj->pos = Vec4{0.0f, 100.0f, 0.0f, 0.0f};        // below the fixture's floor 200
  move(u);
  EXPECT_TRUE(near(110.0f, u.obj->pos.y, 1e-3f));
  EXPECT_EQ(u.obj->rotation.x, 0.0f);
  u.obj->rotation.x = -kPi / 2;  // nose down
  move(u);
  EXPECT_EQ(u.obj->pos.y, 200.0f);
  u.obj->pos.y = 5995.0f;
  u.obj->rotation.x = kPi / 2;
  move(u);
  EXPECT_EQ(u.obj->pos.y, 6000.0f);
  // The area: x and z held to the focus entity's bounds.
  u.obj->pos = Vec4{995.0f, 1000.0f, -1995.0f, 0.0f};
  u.obj->rotation = Vec4{0.0f, -kPi / 4, 0.0f, 0.0f};
  u.rec->speed = 100.0f;
  move(u);
  EXPECT_EQ(u.obj->pos.x, 1000.0f);
  EXPECT_EQ(u.obj->pos.z, -2000.0f);
  // Class 97 ignores the band.
  GroundUnit free = ground({.type = 7, .class_id = 97});
  free.rec->speed = 10.0f;
  free.obj->rotation = Vec4{-kPi / 2, 0.0f, 0.0f, 0.0f};
  free.obj->pos = Vec4{0.0f, 100.0f, 0.0f, 0.0f};
  move(free);
  EXPECT_TRUE(near(90.0f, free.obj->pos.y, 1e-3f));
}

TEST_F(GroundMotion, TypesEightAndNineStepBySpeedTowardTheAimPoint) {
  for (const u8 type : {u8{8}, u8{9}}) {
    GroundUnit u = ground({.type = type});
    instance_of(u)->parent_slot = kNoSlot;
    u.rec->speed = 3.0f;
    u.rec->aim_point = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    u.obj->rotation = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    move(u);
    EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, 3.0f, 0.0f}, u.obj->pos)) << int(type);  // past it
    EXPECT_TRUE(vec_bits(Vec4{}, u.obj->rotation));
    move(u);
    EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, 0.0f, 0.0f}, u.obj->pos)) << int(type);  // and back
  }
  // Speed 0: type 8 levels its rotation; a free type 9 does nothing, its attached object stays.
  GroundUnit u8_ = ground({.type = 8});
  u8_.obj->rotation = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  move(u8_);
  EXPECT_TRUE(vec_bits(Vec4{}, u8_.obj->rotation));
  GroundUnit u9 = ground({.type = 9});
  instance_of(u9)->parent_slot = kNoSlot;
  const UnitP attached(unit_life::kSpawned);
  attached->pos = Vec4{5.0f, 5.0f, 5.0f, 0.0f};
  u9.rec->attached_object = attached.addr();
  u9.obj->rotation = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  move(u9);
  EXPECT_TRUE(vec_bits(Vec4{5.0f, 5.0f, 5.0f, 0.0f}, attached->pos));
  EXPECT_TRUE(vec_bits(Vec4{1.0f, 1.0f, 1.0f, 1.0f}, u9.obj->rotation));
  // Moving, it carries the attached object: position, rotation and velocity.
  u9.rec->speed = 1.0f;
  u9.rec->aim_point = Vec4{10.0f, 0.0f, 0.0f, 0.0f};
  move(u9);
  EXPECT_TRUE(vec_bits(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, attached->pos));
  EXPECT_TRUE(vec_bits(Vec4{}, attached->rotation));
  EXPECT_TRUE(vec_bits(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, attached->velocity));
}

TEST_F(GroundMotion, MountsRideOnTheirParentAndLoseTheirSlotWithIt) {
  GroundUnit parent = ground({.type = 5});
  parent.obj->pos = Vec4{100.0f, 0.0f, 0.0f, 0.0f};
  parent.obj->rotation = Vec4{0.2f, 0.5f, 0.3f, 0.0f};
  Mtx_Identity(g(), parent.rec->pose.as<Mtx>());
  Mtx_Identity(g(), MtxP(kFocusRecord));
  MtxP(kFocusRecord)->m[0][0] = 2.0f;  // the focus matrix doubles x
  for (const u8 type : {u8{6}, u8{9}}) {
    for (const bool focus : {false, true}) {
      parent.rec->flags = focus ? GRF_PARENT_FOCUS_MATRIX : 0u;
      GroundUnit u = ground({.type = type});
      instance_of(u)->parent_slot = static_cast<u8>(parent.slot);
      instance_of(u)->offset[0] = 3;
      u.obj->rotation = Vec4{0.1f, 0.4f, 0.6f, 1.0f};
      u.obj->velocity = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
      move(u);
      EXPECT_TRUE(vec_bits(Vec4{focus ? 106.0f : 103.0f, 0.0f, 0.0f, 0.0f}, u.obj->pos)) << int(type) << focus;
      if (type == 6) {
        EXPECT_TRUE(vec_bits(Vec4{0.1f, 0.4f, 0.0f, 0.0f}, u.obj->rotation));
        EXPECT_TRUE(vec_bits(Vec4{}, u.obj->velocity));
      } else {
        EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.4f, 0.0f, 0.0f}, u.obj->rotation));
      }
    }
  }
  // Class 233 faces the parent's way, pitched the other way, and records its angles.
  parent.rec->flags = 0;
  GroundUnit fixed = ground({.type = 6, .class_id = 233});
  instance_of(fixed)->parent_slot = static_cast<u8>(parent.slot);
  move(fixed);
  EXPECT_TRUE(vec_bits(Vec4{-0.2f, 0.5f + kFixedMountYaw, 0.0f, 0.0f}, fixed.obj->rotation));
  EXPECT_EQ(fixed.rec->pose.as<u8>().load<f32>(160), -0.2f);
  EXPECT_EQ(fixed.rec->pose.as<u8>().load<f32>(164), 0.5f + kFixedMountYaw);

  // An emptied parent slot, or 255 for a mount: the mount's own slot is deactivated.
  for (const auto& [type, slot] : {std::pair{u8{6}, u8{200}}, std::pair{u8{6}, u8{255}}, std::pair{u8{9}, u8{200}}}) {
    GroundUnit u = ground({.type = type});
    instance_of(u)->parent_slot = slot;
    deactivate->calls.clear();
    move(u);
    ASSERT_EQ(deactivate->count(), 1u);
    EXPECT_EQ(std::get<0>((*deactivate)[0]), u.slot);
  }
}

TEST_F(GroundMotion, TypesThreeAndFiveStandOrDrive) {
  GroundUnit gun = ground({.type = 3});
  gun.obj->rotation = Vec4{0.1f, 0.2f, 0.3f, 0.4f};
  gun.obj->velocity = Vec4{1.0f, 2.0f, 3.0f, 4.0f};
  move(gun);
  EXPECT_TRUE(vec_bits(Vec4{0.1f, 0.2f, 0.0f, 0.0f}, gun.obj->rotation));
  EXPECT_TRUE(vec_bits(Vec4{}, gun.obj->velocity));
  GroundUnit ship = ground({.type = 5});
  ship.rec->speed = 4.0f;
  move(ship);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, -4.0f, 0.0f}, ship.obj->pos));
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, -4.0f, 0.0f}, ship.obj->velocity));
}

}  // namespace
