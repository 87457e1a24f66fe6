// Pursuers: the timetabled appearance ahead of the player and its limit, the threat meter and
// its strike, steering, withdrawal by the stretched delays, the park, the mission area, the
// ceiling and the ground, and the row chosen by variant and difficulty.
#include <vector>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/units/focus_entity.h"
#include "game/units/npc.h"
#include "game/units/pursuer_ai.h"
#include "game/world/terrain.h"
#include "tests/game/units/units_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kPursuerTable = units_mem::kScratch + 0x1000;

class Pursuers : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    *g_PursuitTable = PursuitRowP(kPursuerTable);
    m.plant(k_PursuitScatterLo, -10.0f);
    m.plant(k_PursuitScatterHi, 10.0f);
    m.plant(k_PursuitScatterUp, 5.0f);
    m.plant(k_PursuitYawOffset, 0.0f);
    m.plant(k_PursuitFarFactor, 3.0f);
    m.plant(k_PursuitDelayScale, 2.0f);
    m.plant(k_PursuitParkXZ, 7000.0f);
    m.plant(k_PursuitParkBelow, 100.0f);
    m.plant(k_PursuitGroundClear, 20.0f);
    m.fake(Entity_FocusPairFirstOf, [this](Game, s32) -> s32 { return partner.slot; });
    m.fake(Entity_FocusCounterA, [this](Game) -> s32 { return counter_a; });
    m.fake(Entity_FocusIncCounterA, [this](Game) { ++counter_a; });
    m.fake(Entity_FocusDecCounterA, [this](Game) { counter_a = counter_a > 0 ? counter_a - 1 : 0; });
    m.fake(Entity_FocusAreaMinX, [](Game) { return -8000.0f; });
    m.fake(Entity_FocusAreaMaxX, [](Game) { return 8000.0f; });
    m.fake(Entity_FocusAreaMinZ, [](Game) { return -9000.0f; });
    m.fake(Entity_FocusAreaMaxZ, [](Game) { return 9000.0f; });
    m.fake(Entity_AltitudeCeiling, [](Game) { return 5000.0f; });
    m.fake(Terrain_GetHeight, [this](Game, Ptr<const Vec4>) { return ground; });
    m.fake(Config_GetByte335, [this](Game, ConfigP) -> s8 { return ended; });
    // The random draws give the middle of their range.
    m.fake(Rand_FloatRange, [](Game, f32 lo, f32 hi) { return (lo + hi) / 2; });
    m.fake(Obj_Send, [this](Game, ObjectP, ObjectP, u8 msg, u32 arg) -> s32 {
      hits.push_back(Ptr<HitRecord>(arg)->damage);
      EXPECT_EQ(msg, MSG_HIT);
      return 0;
    });
    partner = add_unit_at(5);
    p = add_unit_at(7, {.type = 3});
    p.obj->unit_flags |= UNITF_DOWN;
    player->pos = Vec4{100, 200, 300, 0};
    player->velocity = Vec4{0, 9, 4, 0};
    player->hit_points = 50;
    g_PlayerAircraft->airspeed = 10.0f;
    // The row of variant 0 at difficulty 1 (level_offset): the fixture answers 1.
    r = PursuitRowP(kPursuerTable) + 1;
    *r = PursuitRow{.active_time = 10,
                    .absence_time = 40,
                    .close_range = 100,
                    .appear_distance = 1000,
                    .speed = 8,
                    .meter_period = 4,
                    .decay_period = 9,
                    .first_frame = 300,
                    .max_turn = 0.1f,
                    .max_out = 2,
                    .withdraw_close = 0,
                    .drives_meter = 1,
                    .steer_by_turns = 1,
                    .delay_factor_max = 1.0f};
  }
  void run_at(u32 frame) {
    g_MissionWork->frame_counter = frame;
    Unit_RunFlightAi(g(), p.obj, p.rec);
  }
  bool absent() const { return p.obj->unit_flags & UNITF_DOWN; }
  // Present at pos with the player d away along z.
  void present_at(Vec4 pos) {
    p.obj->unit_flags &= ~UNITF_DOWN;
    p.obj->pos = pos;
    p.obj->player_distance = std::fabs(pos.z - player->pos.z);
  }
  f32 delay_factor() { return m.peek<f32>(p.rec->pose.addr() + kPoseDelayFactor); }

  Unit partner, p;
  PursuitRowP r;
  s32 counter_a = 0;
  f32 ground = 0.0f;
  s8 ended = 0;
  std::vector<s16> hits;
};

TEST_F(Pursuers, TheTimetabledAppearanceIsStaggeredBySlot) {
  p.obj->pos = Vec4{1, 2, 3, 0};
  run_at(289);
  EXPECT_TRUE(absent());
  EXPECT_TRUE(vec_bits({1, 2, 3, 0}, p.obj->pos));  // before frame 290 it is not even parked
  EXPECT_EQ(g_MissionWork->meter_fall_period, 0);

  run_at(369);
  EXPECT_TRUE(absent());
  EXPECT_TRUE(vec_bits({7000, 4900, 7000, 0}, p.obj->pos));
  EXPECT_EQ(g_MissionWork->meter_fall_period, 9);
  run_at(370);  // frame 300 + 10 × slot 7
  EXPECT_FALSE(absent());
  EXPECT_EQ(counter_a, 1);
  // 1000 ahead along the player's level heading (0, 0, 1), scattered by the middle draws, then
  // moved by its (zero) velocity.
  EXPECT_TRUE(vec_near({100, 202.5f, 1300, 0}, p.obj->pos, 1e-3f));
  EXPECT_EQ(p.rec->class_counter, 0);
  EXPECT_EQ(delay_factor(), 0.5f);
}

TEST_F(Pursuers, NoneComesInPastTheLimitAndTheWaitingTimerRestarts) {
  counter_a = 2;
  p.rec->class_counter = 60;  // past the return delay of 40 + trunc(40 × 0 × 2)
  run_at(1000);
  EXPECT_TRUE(absent());
  EXPECT_EQ(p.rec->class_counter, 0);
  EXPECT_EQ(counter_a, 2);
  counter_a = 1;
  p.rec->class_counter = 60;
  run_at(1000);
  EXPECT_FALSE(absent());
  EXPECT_EQ(counter_a, 2);
  // A slow player draws a waiting pursuer back after 11 frames.
  p.obj->unit_flags |= UNITF_DOWN;
  counter_a = 0;
  g_PlayerAircraft->airspeed = 2.0f;
  p.rec->class_counter = 9;
  run_at(1001);
  EXPECT_TRUE(absent());
  run_at(1002);
  EXPECT_FALSE(absent());
}

TEST_F(Pursuers, CloseToThePlayerTheMeterRisesAndAtHundredStrikes) {
  g_MissionWork->meter_value = 98;
  for (u32 frame = 400; frame < 412; ++frame) {
    present_at({100, 200, 250, 0});
    run_at(frame);
  }
  EXPECT_EQ(g_MissionWork->meter_value, 100);
  EXPECT_EQ(hits, (std::vector<s16>{10000, 10000}));  // frames 404 and 408
  EXPECT_TRUE(g_MissionWork->flags & MISSIONF_METER_HELD);
  EXPECT_FALSE(g_MissionWork->flags & MISSIONF_METER_RISES);
  EXPECT_EQ(p.rec->class_counter, 0);  // close contact alone does not withdraw

  // A row that leaves the meter to the mission.
  r->drives_meter = 0;
  hits.clear();
  present_at({100, 200, 250, 0});
  run_at(412);
  EXPECT_TRUE(g_MissionWork->flags & MISSIONF_METER_RISES);
  EXPECT_EQ(g_MissionWork->meter_rise_period, 4);
  EXPECT_TRUE(hits.empty());
}

TEST_F(Pursuers, SteeringTurnsByTheLimitOrFliesStraight) {
  present_at({0, 200, 300, 0});  // the player is off to the side (+x)
  p.obj->player_distance = 100;
  run_at(400);
  const Vec4 rot = p.obj->rotation;
  EXPECT_EQ(rot.x, 0.0f);
  EXPECT_NEAR(std::fabs(rot.y), 0.1f, 1e-6f);
  // The velocity is (0, 0, -8) turned by the rotation.
  EXPECT_NEAR(std::hypot(p.obj->velocity.x, p.obj->velocity.z), 8.0f, 1e-3f);

  r->steer_by_turns = 0;
  present_at({100, 200, 250, 0});
  run_at(401);
  EXPECT_TRUE(vec_near({0, 0, 8, 0}, p.obj->velocity, 1e-4f));
}

TEST_F(Pursuers, WithdrawalAfterTheStretchedActiveTime) {
  // Far away (beyond 100 × 3): the timer runs; delay 10 + trunc(10 × 0.5 × 2) = 20.
  *Ptr<f32>(p.rec->pose.addr() + kPoseDelayFactor) = 0.5f;
  counter_a = 1;
  for (u32 f = 0; f < 20; ++f) {
    present_at({100, 200, 1000, 0});
    run_at(400 + f);
    EXPECT_FALSE(absent()) << f;
  }
  present_at({100, 200, 1000, 0});
  run_at(420);
  EXPECT_TRUE(absent());
  EXPECT_EQ(counter_a, 0);

  // The timer stops at its largest value: a delay from data past it is never reached.
  r->active_time = 32767;
  present_at({100, 200, 1000, 0});
  p.rec->class_counter = 32767;
  run_at(421);
  EXPECT_FALSE(absent());
  EXPECT_EQ(p.rec->class_counter, 32767);
}

TEST_F(Pursuers, ThePlayersDeathThePartnerAndTheMissionEndSendItAway) {
  present_at({100, 200, 1000, 0});
  counter_a = 1;
  player->hit_points = 0;
  run_at(400);
  EXPECT_TRUE(absent());
  EXPECT_EQ(counter_a, 0);

  player->hit_points = 50;
  present_at({100, 200, 1000, 0});
  ended = 1;
  run_at(401);
  EXPECT_TRUE(absent());
  ended = 0;

  // A partner out of play (or none, slot 255) keeps it absent.
  for (s32 slot : {5, 255}) {
    partner.slot = slot;
    g_EntitySlots[5]->record = RecordP{};
    present_at({100, 200, 1000, 0});
    run_at(370);
    EXPECT_TRUE(absent()) << slot;
  }
}

TEST_F(Pursuers, HeldInsideTheAreaUnderTheCeilingAndAboveTheGround) {
  present_at({-9000, 6000, 9500, 0});
  p.obj->velocity = Vec4{1, 1, 1, 0};
  r->steer_by_turns = 0;
  r->close_range = 1e9f;
  r->speed = 0;
  run_at(400);
  EXPECT_TRUE(vec_bits({-8000, 5000, 9000, 0}, p.obj->pos));  // at the ceiling it does not move

  ground = 300;
  present_at({0, 100, 0, 0});
  p.obj->velocity = Vec4{};
  run_at(401);
  EXPECT_EQ(p.obj->pos.y, 320.0f);
}

TEST_F(Pursuers, TheRowComesFromVariantAndDifficultyHeldToTheTable) {
  const struct {
    s8 variant, difficulty;
    s32 row;
  } cases[] = {{0, 1, 1}, {2, 3, 11}, {-1, 2, 2}, {1, 7, 7}, {1, -4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.variant) << " " << int(c.difficulty));
    g_MissionWork->variant = c.variant;
    level_offset = c.difficulty;
    // Only the chosen row lets the pursuer in at frame 370.
    for (s32 i = 0; i < 12; ++i) *(PursuitRowP(kPursuerTable) + i) = PursuitRow{.first_frame = 30000, .max_out = 0};
    *(PursuitRowP(kPursuerTable) + c.row) = PursuitRow{.first_frame = 300, .max_out = 1};
    p.obj->unit_flags |= UNITF_DOWN;
    counter_a = 0;
    run_at(370);
    EXPECT_FALSE(absent());
  }
  // No table: nothing happens.
  *g_PursuitTable = PursuitRowP{};
  p.obj->unit_flags = UNITF_SIDE1;
  run_at(0);
  EXPECT_FALSE(absent());
}

TEST(PursuerRegistration, EveryAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Unit_RunFlightAi), FUNCTION_AT(Unit_PlaceAheadOfPlayer)});
  expect_data_at({{0x08a9ede4, "g_PursuitTable", 4},
                  {0x08a46228, "k_PursuitScatterLo", 4},
                  {0x08a4622c, "k_PursuitScatterHi", 4},
                  {0x08a46230, "k_PursuitScatterUp", 4},
                  {0x08a46234, "k_PursuitYawOffset", 4},
                  {0x08a46238, "k_PursuitFarFactor", 4},
                  {0x08a46240, "k_PursuitDelayScale", 4},
                  {0x08a46244, "k_PursuitParkXZ", 4},
                  {0x08a46248, "k_PursuitParkBelow", 4},
                  {0x08a4624c, "k_PursuitGroundClear", 4}});
}

}  // namespace
