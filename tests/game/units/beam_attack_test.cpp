// The beam attack of ground units: target choice (projectiles, the player in or out of its
// forward cone, friendly units), the staggered cooldown, the aim point's chase, hold and floor,
// the beam shown through the effect object, hits along the beam line, the guard point, the
// path test and the module's static set-up.
#include <map>
#include <vector>

#include "game/effects/effects.h"
#include "game/engine/objects/object_services.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/beam_attack.h"
#include "game/units/focus_entity.h"
#include "game/units/npc.h"
#include "tests/game/units/units_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kBeamTable = units_mem::kScratch + 0x1000;
constexpr u32 kBeam = units_mem::kScratch + 0x3000;    // the attached effect object
constexpr u32 kShot = units_mem::kScratch + 0x3200;    // a projectile
constexpr u32 kOwner = units_mem::kScratch + 0x3400;   // its owner
constexpr u32 kMatrix = units_mem::kScratch + 0x3600;  // the player's matrix
constexpr u32 kHandleBit = 0x40000000;

struct Hit {
  u32 target;
  s16 damage;
};

class BeamAttack : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    *g_BeamTable = BeamRowP(kBeamTable);
    for (s32 i = 0; i < kBeamRows; ++i)
      *(BeamRowP(kBeamTable) + i) = BeamRow{.aim_speed = 4,
                                            .aim_speed_side0 = 6,
                                            .aim_speed_shot = 8,
                                            .cooldown = 20,
                                            .duration = 10,
                                            .damage = static_cast<s16>(100 + i),
                                            .max_on_player = 1,
                                            .range = 500,
                                            .growth = 50,
                                            .radius = 10};
    m.plant(k_PathNearDotScale, -1.0f);
    m.plant(k_BeamMinDistance, 5.0f);
    m.plant(k_BeamLeadTime, 2.0f);
    m.plant(k_BeamFriendRange, 300.0f);
    m.plant(k_BeamGuardRadius, 50.0f);
    m.plant(k_BeamYawOffset, 0.0f);
    m.plant(k_BeamLineDotScale, -1.0f);
    *g_BeamGuardPoint = Vec4{9000, 0, 9000, 0};
    m.fake(Obj_First, [this](Game, ObjMgrP) { return live.empty() ? ObjectP{} : live[0]; });
    m.fake(Obj_Next, [this](Game, ObjMgrP, ObjectP o) {
      for (size_t i = 0; i + 1 < live.size(); ++i)
        if (live[i] == o) return live[i + 1];
      return ObjectP{};
    });
    m.fake(Obj_GetOwner,
           [this](Game, ObjectP o) { return owners.count(o.addr()) ? ObjectP(owners[o.addr()]) : ObjectP{}; });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o ? o.addr() | kHandleBit : 0; });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) { return gone ? ObjectP{} : ObjectP(h & ~kHandleBit); });
    m.fake(Player_GetMatrix, [](Game) { return MtxP(kMatrix); });
    m.fake(Entity_FocusCounterB, [this](Game) -> s32 { return counter_b; });
    m.fake(Entity_FocusIncCounterB, [this](Game) { ++counter_b; });
    m.fake(Entity_FocusDecCounterB, [this](Game) { --counter_b; });
    m.fake(Config_GetByte335, [this](Game, ConfigP) -> s8 { return ended; });
    stops = &m.fake(Fx_SetStopFlag);
    shakes = &m.fake(Fx_StartCameraShake);
    m.fake(Replay_RecordEvent, [this](Game, ObjectP, u32 kind, u32, u32) { events.push_back(kind); });
    m.fake(Obj_Send, [this](Game, ObjectP, ObjectP t, u8 msg, u32 arg) -> s32 {
      EXPECT_EQ(msg, MSG_HIT);
      hits.push_back({t.addr(), Ptr<HitRecord>(arg)->damage});
      return 0;
    });
    // The player facing −z at (0, 0, −100), an identity matrix at its position.
    Mtx id{};
    id.m[0][0] = id.m[1][1] = id.m[2][2] = id.m[3][3] = 1;
    id.m[3][2] = -100;
    *MtxP(kMatrix) = id;
    player->pos = Vec4{0, 0, -100, 0};
    player->velocity = Vec4{0, 0, -1, 0};
    player->hit_points = 50;
    u = add_unit_at(3, {.type = 4});
    u.rec->behaviour_flags = BEHF_BEAM_UNIT;
    u.rec->attached_object = kBeam;
    s = u.rec->pose.at<BeamState>(kPoseBeamState);
    Unit_InitBeamAttack(g(), u.obj, 0, s);
    live = {as_object(player)};
  }

  // One update on a selection frame (the unit's slot agrees with the mask-15 frames).
  void update(bool select = false) {
    g_MissionWork->frame_counter = select ? 3 : 4;
    Unit_RunBeamAttack(g(), u.obj, u.rec, s);
  }
  // Makes the unit select now and attack from the next update.
  void select_now() {
    s->cooldown = 0;
    Unit_SelectBeamTarget(g(), u.obj, u.rec, s, BeamRowP(kBeamTable) + 36);
  }

  Unit u;
  BeamStateP s;
  std::vector<ObjectP> live;
  std::map<u32, u32> owners;
  bool gone = false;
  s32 counter_b = 0;
  s8 ended = 0;
  std::vector<u32> events;
  std::vector<Hit> hits;
  FakeCalls<ObjectP>* stops = nullptr;
  FakeCalls<>* shakes = nullptr;
};

TEST_F(BeamAttack, ThePlayerBehindTheUnitsFrontIsEngagedWithALeadAndCounted) {
  // The unit at the origin lies behind the player (local z > 0) inside its cone: held aim.
  select_now();
  EXPECT_EQ(s->target, player.addr() | kHandleBit);
  EXPECT_EQ(u.rec->behaviour_flags, BEHF_BEAM_UNIT | BEHF_BEAM_AT_PLAYER | BEHF_BEAM_AIM_HELD);
  EXPECT_TRUE(vec_bits({0, 0, -102, 0}, s->aim));
  EXPECT_EQ(counter_b, 1);
  // Selection waits while an attack is on.
  s->target = 0;
  select_now();
  EXPECT_EQ(s->target, 0u);

  // Off to the side of the cone: not engaged; without a friendly unit (none past counter 4,
  // where the player of side 0 would otherwise be one) the handle stays.
  counter_b = 0;
  g_MissionWork->counters[1] = 4;
  u.rec->behaviour_flags = BEHF_BEAM_UNIT;
  u.obj->pos = Vec4{-200, 0, 0, 0};
  s->aim = Vec4{1, 1, 1, 0};
  select_now();
  EXPECT_EQ(s->target, player.addr() | kHandleBit);
  EXPECT_EQ(u.rec->behaviour_flags, BEHF_BEAM_UNIT);
  EXPECT_TRUE(vec_bits({1, 1, 1, 0}, s->aim));
  EXPECT_EQ(counter_b, 0);

  // In front of the player: engaged, the aim point tracks.
  u.obj->pos = Vec4{0, 0, -300, 0};
  counter_b = 0;
  select_now();
  EXPECT_EQ(u.rec->behaviour_flags, BEHF_BEAM_UNIT | BEHF_BEAM_AT_PLAYER);
  // Too many beams on the player already, or too near: no player.
  u.rec->behaviour_flags = BEHF_BEAM_UNIT;
  select_now();
  EXPECT_EQ(s->target, 0u);
  counter_b = 0;
  u.obj->pos = Vec4{0, 0, -104, 0};
  select_now();
  EXPECT_EQ(s->target, 0u);
}

TEST_F(BeamAttack, ProjectilesComeFirstThenFriendsUntilCounterFour) {
  const Unit friend_unit = add_unit_at(9, {.flags = UNITF_SIDE0});
  friend_unit.obj->pos = Vec4{0, 0, 50, 0};
  friend_unit.obj->player_distance = 150;
  const Ptr<CombatUnit> shot(kShot);
  shot->pos = Vec4{0, 0, 20, 0};
  shot->unit_flags = 0x40;
  Ptr<CombatUnit>(kOwner)->unit_flags = 0x1;
  owners[kShot] = kOwner;
  live = {as_object(friend_unit.obj), as_object(shot), as_object(player)};
  counter_b = 1;  // the player is not taken

  select_now();
  EXPECT_EQ(s->target, kShot | kHandleBit);
  EXPECT_EQ(u.rec->behaviour_flags, BEHF_BEAM_UNIT | BEHF_BEAM_AT_SHOT);
  EXPECT_TRUE(vec_bits(u.obj->pos, s->aim));

  // A projectile of the other side (owner without 0x1) is not taken: the friend is.
  Ptr<CombatUnit>(kOwner)->unit_flags = 0;
  u.rec->behaviour_flags = BEHF_BEAM_UNIT;
  select_now();
  EXPECT_EQ(s->target, friend_unit.obj.addr() | kHandleBit);
  EXPECT_EQ(u.rec->behaviour_flags, BEHF_BEAM_UNIT | BEHF_BEAM_AT_FRIEND);

  u.rec->behaviour_flags = BEHF_BEAM_UNIT;
  g_MissionWork->counters[1] = 4;
  select_now();
  EXPECT_EQ(s->target, 0u);
}

TEST_F(BeamAttack, TheBeamGrowsChasesAndHitsAlongItsLine) {
  u.obj->pos = Vec4{0, 0, -300, 0};  // in front of the player: the aim point tracks
  select_now();
  ASSERT_EQ(u.rec->behaviour_flags, BEHF_BEAM_UNIT | BEHF_BEAM_AT_PLAYER);
  s->aim = Vec4{0, -50, -300, 0};  // below the unit
  update();
  EXPECT_EQ(s->count, 1);
  // The aim point moved 4 toward the player, then was lifted to the unit's height.
  EXPECT_TRUE(vec_near({0, 0, -296.0f + 0.6f, 0}, s->aim, 1.0f));
  EXPECT_EQ(s->aim.y, 0.0f);
  const Ptr<Vec4> start = ObjectP(kBeam).at<Vec4>(32), end = ObjectP(kBeam).at<Vec4>(64);
  EXPECT_TRUE(vec_near({0, 0, -300, 0}, *start, 1e-3f));
  EXPECT_TRUE(vec_near({0, 0, -250, 0}, *end, 1e-2f));  // one step of 50 toward +z
  EXPECT_EQ(events, std::vector<u32>{11});
  EXPECT_TRUE(hits.empty());  // 200 away, the beam is 50 long

  // Grown to 250: the player on the line is hit and the camera shakes.
  s->count = 4;
  s->aim = player->pos;
  update();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].target, player.addr());
  EXPECT_EQ(hits[0].damage, 136);  // row (1 << 2) + 32
  EXPECT_EQ(shakes->count(), 1u);
  // Off the line by more than the radius: no hit.
  player->pos = Vec4{20, 0, -100, 0};
  s->aim = Vec4{0, 0, -100, 0};
  u.rec->behaviour_flags |= BEHF_BEAM_AIM_HELD;
  update();
  EXPECT_EQ(hits.size(), 1u);
  EXPECT_TRUE(vec_bits({0, 0, -100, 0}, s->aim));  // held
}

TEST_F(BeamAttack, AttacksEndByDurationTargetOrGuardAndCoolDownBySlot) {
  for (auto [slot, cooldown] : {std::pair{3, 35}, std::pair{11, 35}, std::pair{12, 40}}) {
    SCOPED_TRACE(slot);
    u.obj->entity_slot = static_cast<s16>(slot);
    (BeamRowP(kBeamTable) + 36)->duration = 0;
    u.obj->pos = Vec4{0, 0, -300, 0};
    counter_b = 0;
    u.rec->behaviour_flags = BEHF_BEAM_UNIT;
    select_now();
    update();  // duration 0: over at once
    EXPECT_EQ(s->cooldown, cooldown);
    EXPECT_EQ(s->target, 0u);
    EXPECT_EQ(u.rec->behaviour_flags, BEHF_BEAM_UNIT);
    EXPECT_EQ(counter_b, 0);
  }
  EXPECT_EQ(stops->count(), 3u);
  EXPECT_EQ(std::get<0>((*stops)[0]).addr(), kBeam);

  // A target that is gone ends the attack; without an effect object nothing is stopped.
  (BeamRowP(kBeamTable) + 36)->duration = 10;
  u.rec->attached_object = 0;
  select_now();
  gone = true;
  events.clear();
  update();
  EXPECT_EQ(s->cooldown, 40);
  EXPECT_EQ(stops->count(), 3u);
  EXPECT_EQ(events, std::vector<u32>{12});

  // Aiming across the guard point ends the attack on the next update.
  gone = false;
  *g_BeamGuardPoint = Vec4{0, 0, -200, 0};
  select_now();
  update();
  EXPECT_EQ(s->count, 30000);
  update();
  EXPECT_EQ(s->target, 0u);
}

TEST_F(BeamAttack, CooldownSelectionFramesAndTheMissionEnd) {
  s->cooldown = 2;
  u.obj->pos = Vec4{0, 0, -300, 0};
  update(true);  // selects on its frame, still cooling down
  EXPECT_EQ(s->cooldown, 1);
  EXPECT_NE(s->target, 0u);
  EXPECT_EQ(s->count, 0);
  update();
  EXPECT_EQ(s->count, 1);
  ended = 1;
  events.clear();
  update();
  EXPECT_EQ(events, std::vector<u32>{12});
  EXPECT_EQ(s->count, 1);
  // No table: nothing.
  ended = 0;
  *g_BeamTable = BeamRowP{};
  update();
  EXPECT_EQ(s->count, 1);
}

TEST_F(BeamAttack, RowsByVariantLevelAndCounterHeldToTheTable) {
  const struct {
    s8 variant, level;
    s16 counter1;
    s16 damage;
  } cases[] = {{0, 1, 0, 136}, {1, 1, 2, 110}, {0, 3, 100, 147}, {1, 0, -50, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.variant) << " " << int(c.level) << " " << c.counter1);
    g_MissionWork->variant = c.variant;
    level_offset = c.level;
    g_MissionWork->counters[1] = c.counter1;
    hits.clear();
    u.obj->pos = Vec4{0, 0, -300, 0};
    u.rec->behaviour_flags = BEHF_BEAM_UNIT | BEHF_BEAM_AT_PLAYER;
    s->target = player.addr() | kHandleBit;
    s->cooldown = 0;
    s->count = 4;
    s->aim = player->pos;
    update();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].damage, c.damage);
  }
}

TEST_F(BeamAttack, PathPassesNear) {
  const struct {
    Vec4 a, b, c;
    f32 r;
    s32 near;
  } cases[] = {
      {{-100, 0, 10, 0}, {100, 0, 10, 0}, {0, 0, 0, 0}, 20, 1},  // passes 10 away
      {{-100, 0, 30, 0}, {100, 0, 30, 0}, {0, 0, 0, 0}, 20, 0},  // passes 30 away
      {{10, 0, 0, 0}, {100, 0, 0, 0}, {0, 0, 0, 0}, 20, 0},      // going away from c
      {{100, 0, 0, 0}, {10, 0, 0, 0}, {0, 0, 0, 0}, 20, 1},      // coming toward c
  };
  const Vec4P a(units_mem::kScratch + 0x4000), b(units_mem::kScratch + 0x4010), c(units_mem::kScratch + 0x4020);
  for (const auto& k : cases) {
    *a = k.a, *b = k.b, *c = k.c;
    EXPECT_EQ(Ai_PathPassesNear(g(), a, b, c, k.r), k.near) << k.a.x << " " << k.a.z << " " << k.b.x;
  }
}

TEST_F(BeamAttack, TheModulesStaticSetUp) {
  m.plant(k_BeamGuardX, 123.0f);
  m.plant(k_BeamGuardZ, -456.0f);
  *g_BeamGuardPoint = Vec4{};
  Unit_SpecialsFileInit(g(), 1, 0xfffe);
  Unit_SpecialsFileInit(g(), 0, 0xffff);
  EXPECT_TRUE(vec_bits({0, 0, 0, 0}, *g_BeamGuardPoint));
  Unit_SpecialsFileCtor(g());
  EXPECT_TRUE(vec_bits({123, 0, -456, 0}, *g_BeamGuardPoint));
  // A null state is left alone.
  Unit_InitBeamAttack(g(), u.obj, 0, BeamStateP{});
}

TEST(BeamAttackRegistration, EveryAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Unit_InitBeamAttack), FUNCTION_AT(Unit_RunBeamAttack),
                       FUNCTION_AT(Unit_SelectBeamTarget), FUNCTION_AT(Ai_PathPassesNear),
                       FUNCTION_AT(Unit_SpecialsFileInit), FUNCTION_AT(Unit_SpecialsFileCtor)});
  expect_data_at({{0x08a9ede0, "g_BeamTable", 4},
                  {0x08a9ee00, "g_BeamGuardPoint", 16},
                  {0x08a9ee30, "g_LiftAttitudeOffset", 16},
                  {0x08a462a8, "k_PathNearDotScale", 4},
                  {0x08a462ac, "k_BeamMinDistance", 4},
                  {0x08a462b0, "k_BeamLeadTime", 4},
                  {0x08a462b4, "k_BeamFriendRange", 4},
                  {0x08a462b8, "k_BeamGuardRadius", 4},
                  {0x08a462bc, "k_BeamYawOffset", 4},
                  {0x08a462c0, "k_BeamLineDotScale", 4},
                  {0x08a462d0, "k_BeamGuardX", 4},
                  {0x08a462d4, "k_BeamGuardZ", 4}});
}

}  // namespace
