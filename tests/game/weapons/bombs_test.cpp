// The unguided routines: the falling bomb's boost and stop, the ballistic body, the
// direction's angles, the free-fall bombs with their companions, the stealth weapon and the
// empty routine.
#include <cmath>
#include <cstring>

#include "game/engine/timing/frame_timer.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/ai_math.h"
#include "tests/game/weapons/projectile_fixture.h"
#include "tests/support/registration.h"

namespace {

// The boost table's blocks, ascending as in the code: the three constants, then none.
constexpr u32 kBoostBlocks[4] = {0x088cb100, 0x088cb110, 0x088cb120, 0x088cb130};

class Bombs : public ProjectileTest {
 protected:
  void SetUp() override {
    ProjectileTest::SetUp();
    m.plant(k_BombBoostA, 1.0f);
    m.plant(k_BombBoostB, 2.0f);
    m.plant(k_BombBoostC, 3.0f);
    m.plant(k_BombFallGravity, 0.1f);
    m.plant(k_BallisticGravity, 0.2f);
    m.plant(k_WpnYawAlongPlusX, 1.5f);
    m.plant(k_WpnYawAlongMinusX, -1.5f);
    m.plant(k_FallDelayedGravity, 0.3f);
    m.plant(k_FallDelayedParam, 7.0f);
    m.plant(k_FallGravity, 0.4f);
    m.plant(k_FallParam, 5.0f);
    // Kinds 10, 11 and 12 take the three boosts, the rest of the table none.
    for (u32 i = 0; i < kBombBoostKinds; ++i) *g_WpnBombBoostTable[i] = kBoostBlocks[i < 3 ? i : 3];
    steps = &m.fake(Missile_StepCommon, [this](Game, ObjectP, ProjWorkP, Ptr<u32> obj, Vec4P hit) {
      if (step_answer) {
        *hit = step_point;
        *obj = step_object;
      }
      return step_answer;
    });
  }

  // A flying projectile of the kind at height 100 moving along velocity.
  ObjectP bomb(s8 kind, Vec4 velocity) {
    const ObjectP p = spawn(kind);
    proj(p)->pos = Vec4{0, 100, 0, 0};
    proj(p)->velocity = velocity;
    work(p)->flight_state = PROJ_FLYING;
    return p;
  }

  s32 step_answer = 0;
  Vec4 step_point{};
  u32 step_object = 0;
  FakeCalls<ObjectP, ProjWorkP, Ptr<u32>, Vec4P>* steps = nullptr;
};

// The boost lengthens the launch velocity once, by the kind's constant; kinds outside 10..29 and
// those the table gives none keep their launch speed.
TEST_F(Bombs, BoostByKind) {
  for (auto [kind, boost] : {std::pair{9, 0.0f}, std::pair{10, 1.0f}, std::pair{11, 2.0f}, std::pair{12, 3.0f},
                             std::pair{13, 0.0f}, std::pair{29, 0.0f}, std::pair{30, 0.0f}}) {
    SCOPED_TRACE(kind);
    const ObjectP p = bomb(static_cast<s8>(kind), Vec4{4, 0, 0, 0});
    Missile_BombUpdate(g(), p, work(p));
    EXPECT_TRUE(near(4.0f + boost, proj(p)->velocity.x));
    EXPECT_TRUE(near(-0.1f, proj(p)->velocity.y));
    Missile_BombUpdate(g(), p, work(p));
    EXPECT_TRUE(near(4.0f + boost, proj(p)->velocity.x));  // once only
    EXPECT_TRUE(near(-0.2f, proj(p)->velocity.y));
  }
}

// In flight the bomb moves by velocity × delta; on contact it stops at the impact point with no
// vertical speed and credits the object struck. target_history is the level velocity.
TEST_F(Bombs, FallsThenStopsAtTheImpact) {
  const ObjectP target = aircraft(Vec4{5, 0, 5, 0});
  const ObjectP p = bomb(5, Vec4{1, 0, 2, 0});
  EXPECT_EQ(Missile_BombUpdate(g(), p, work(p)), 0);
  EXPECT_TRUE(vec_near(Vec4{2, 100 - 0.2f, 4, 0}, proj(p)->pos));
  EXPECT_TRUE(vec_near(Vec4{1, 0, 2, 0}, work(p)->target_history));

  step_answer = IMPACT_OBJECT;
  step_point = Vec4{3, 1, 5, 0};
  step_object = target.addr();
  EXPECT_EQ(Missile_BombUpdate(g(), p, work(p)), IMPACT_OBJECT);
  EXPECT_TRUE(vec_near(Vec4{3, 1, 5, 0}, proj(p)->pos));
  EXPECT_EQ(proj(p)->velocity.y, 0.0f);
  EXPECT_EQ(work(p)->impact_kind, IMPACT_OBJECT);
  EXPECT_EQ(work(p)->hit_handle, handle(target));

  // Terrain (kind 2) stops it too, but credits no one.
  const ObjectP q = bomb(5, Vec4{1, 0, 2, 0});
  step_answer = 2;
  Missile_BombUpdate(g(), q, work(q));
  EXPECT_TRUE(vec_near(Vec4{3, 1, 5, 0}, proj(q)->pos));
  EXPECT_NE(work(q)->hit_handle, handle(target));
}

// The ballistic body: speed set once from cur_speed, gravity, nose along the velocity with the
// roll kept, and no collision at all.
TEST_F(Bombs, BallisticBodyNeverCollides) {
  auto& angles = m.fake(Ai_DirectionToAngles, [](Game, Vec4P out, Vec4P v) {
    *out = Vec4{v->y, v->x, 99, 99};  // recognisable, and writing past the yaw
  });
  const ObjectP p = bomb(5, Vec4{0, 0, 2, 0});
  work(p)->cur_speed = 6.0f;
  proj(p)->rotation = Vec4{0, 0, 0.75f, 0};
  Missile_BallisticUpdate(g(), p, work(p));
  EXPECT_TRUE(vec_near(Vec4{0, -0.2f, 6, 0}, proj(p)->velocity));
  EXPECT_TRUE(vec_near(Vec4{0, 100 - 0.4f, 12, 0}, proj(p)->pos));
  ASSERT_EQ(angles.count(), 1u);
  const f32 n = std::sqrt(0.04f + 36.0f);
  EXPECT_TRUE(near(-0.2f / n, proj(p)->rotation.x));
  EXPECT_EQ(proj(p)->rotation.y, 0.0f);
  EXPECT_EQ(proj(p)->rotation.z, 0.75f);
  Missile_BallisticUpdate(g(), p, work(p));
  EXPECT_TRUE(near(6.0f, proj(p)->velocity.z));  // not set again
  EXPECT_TRUE(near(-0.4f, proj(p)->velocity.y));
  proj(p)->pos.y = -1000.0f;  // below any ground
  Missile_BallisticUpdate(g(), p, work(p));
  EXPECT_EQ(steps->count(), 0u);
  EXPECT_EQ(work(p)->impact_kind, IMPACT_NONE);
}

TEST_F(Bombs, DirectionToAngles) {
  struct Case {
    Vec4 d;
    f32 pitch, yaw;
  };
  const f32 h = std::sqrt(0.5f);
  const Case cases[] = {
      {{3, 0, 0, 0}, 0.0f, 1.5f},    {{-3, 0, 0, 0}, 0.0f, -1.5f},
      {{0, 2, 0, 0}, kPi / 2, 1.5f},  // straight up: x = 0 counts as not negative
      {{0, 0, -1, 0}, 0.0f, kPi},    {{1, 1, 0, 0}, std::asin(h), 1.5f},
      {{1, 0, 1, 0}, 0.0f, kPi / 4}, {{0, -1, 1, 0}, -kPi / 4, 0.0f},
  };
  const Ptr<f32> out(wpn_mem::kScratch);
  const Vec4P d(wpn_mem::kScratch + 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d.x << " " << c.d.y << " " << c.d.z);
    *d = c.d;
    Wpn_DirectionToAngles(g(), out, d);
    EXPECT_TRUE(near(c.pitch, out[0], 1e-5f));
    EXPECT_TRUE(near(c.yaw, out[1], 1e-5f));
  }
}

// The free-fall bomb: its companion from the first frame with the bomb's motion and a replay
// record; gravity per frame whatever the delta, position by velocity × delta; the companion
// carried along with its own velocity.
TEST_F(Bombs, FreeFallWithItsCompanion) {
  for (f32 dt : {1.0f, 2.0f}) {
    SCOPED_TRACE(dt);
    *g_ft_delta_60HzTicks = dt;
    msgs.clear();
    replay.clear();
    param_b->calls.clear();
    const ObjectP p = bomb(5, Vec4{3, 0, 4, 0});
    const Vec4 start = proj(p)->pos;
    Missile_UpdateFall(g(), p, work(p));
    const auto fx = msgs_of("effect");
    ASSERT_EQ(fx.size(), 1u);
    const ObjectP c(fx[0].obj);
    EXPECT_EQ(c->subtype & 0xFFF, 0x426);
    EXPECT_EQ(work(p)->companion_handle, handle(c));
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_EQ(replay[0].kind, 8u);
    ASSERT_EQ(replay[0].payload.size(), 40u);
    const auto word16 = [&](size_t at) {
      return static_cast<u16>(replay[0].payload[at] | replay[0].payload[at + 1] << 8);
    };
    EXPECT_EQ(word16(36), 0x26);
    EXPECT_EQ(word16(38), 10);
    f32 y, vx;
    std::memcpy(&y, &replay[0].payload[4], 4);
    std::memcpy(&vx, &replay[0].payload[12], 4);
    EXPECT_EQ(y, 100.0f);
    EXPECT_EQ(vx, 3.0f);

    for (s32 n = 1; n < 4; ++n) Missile_UpdateFall(g(), p, work(p));
    EXPECT_EQ(msgs_of("effect").size(), 1u);
    EXPECT_TRUE(near(-1.6f, proj(p)->velocity.y));  // four frames of 0.4
    // y: -(0.4 + 0.8 + 1.2 + 1.6) × dt
    EXPECT_TRUE(vec_near(Vec4{start.x + 12 * dt, start.y - 4.0f * dt, start.z + 16 * dt, 0}, proj(p)->pos));
    // The companion moves before its own gravity: one frame behind the bomb's fall.
    EXPECT_TRUE(near(start.y - 2.4f * dt, as_proj(c)->pos.y));
    EXPECT_TRUE(near(-1.6f, as_proj(c)->velocity.y));
    EXPECT_EQ(param_b->count(), 4u);
    EXPECT_EQ(std::get<1>((*param_b)[0]), 5.0f);

    // On contact the bomb keeps its step's motion but loses its vertical speed.
    step_answer = 2;
    Missile_UpdateFall(g(), p, work(p));
    EXPECT_EQ(proj(p)->velocity.y, 0.0f);
    EXPECT_EQ(work(p)->impact_kind, 2);
    step_answer = 0;
  }
}

// The delayed bomb gets its companion on the 31st call; a spawn that fails skips the whole
// frame and is tried again on the next.
TEST_F(Bombs, DelayedCompanionAndFailedSpawn) {
  const ObjectP ready = Obj_SpawnClass(g(), 2, 0x430, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  const ObjectP p = bomb(5, Vec4{1, 0, 0, 0});
  bool room = false;
  auto& spawns = m.fake(Obj_SpawnClass,
                        [&](Game, s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32) { return room ? ready : ObjectP{}; });
  for (s32 call = 1; call <= 30; ++call) Missile_UpdateFallDelayed(g(), p, work(p));
  EXPECT_EQ(spawns.count(), 0u);
  EXPECT_EQ(work(p)->history_valid, 30);
  EXPECT_EQ(steps->count(), 30u);

  const Vec4 pos = proj(p)->pos, vel = proj(p)->velocity;
  Missile_UpdateFallDelayed(g(), p, work(p));  // the 31st: no room
  ASSERT_EQ(spawns.count(), 1u);
  EXPECT_EQ(std::get<0>(spawns[0]), 2);
  EXPECT_EQ(std::get<1>(spawns[0]), 0x430);
  EXPECT_TRUE(vec_near(pos, proj(p)->pos));
  EXPECT_TRUE(vec_near(vel, proj(p)->velocity));
  EXPECT_EQ(steps->count(), 30u);
  EXPECT_EQ(work(p)->history_valid, 30);

  room = true;
  Missile_UpdateFallDelayed(g(), p, work(p));
  EXPECT_EQ(spawns.count(), 2u);
  EXPECT_EQ(work(p)->history_valid, 31);
  EXPECT_EQ(work(p)->companion_handle, handle(ready));
  EXPECT_EQ(steps->count(), 31u);
  EXPECT_EQ(std::get<1>((*param_b)[0]), 7.0f);
  Missile_UpdateFallDelayed(g(), p, work(p));
  EXPECT_EQ(spawns.count(), 2u);
}

// The stealth weapon hides its shooter from lock-on and homing while it flies; on its last
// frame the flag goes, the sound plays at the player's aircraft and the weapon ends.
TEST_F(Bombs, StealthHidesTheShooterUntilItsLastFrame) {
  auto& sounds = m.fake(Replay_PlaySound);
  view_mode = 3;
  const ObjectP shooter = aircraft(Vec4{50, 0, 0, 0});
  player->pos = Vec4{1, 2, 3, 0};
  const ObjectP p = spawn_by(shooter, 5);
  for (s16 life : {10, 2}) {
    work(p)->life_left = life;
    Missile_UpdateStealth(g(), p, work(p));
    EXPECT_NE(shooter->frame_flags & OBJ140_UNTRACKABLE, 0u);
    EXPECT_EQ(sounds.count(), 0u);
  }
  work(p)->life_left = 1;
  Missile_UpdateStealth(g(), p, work(p));
  EXPECT_EQ(shooter->frame_flags & OBJ140_UNTRACKABLE, 0u);
  EXPECT_EQ(work(p)->goal_reached, 1);
  EXPECT_EQ(p->state, OBJ_DYING);
  ASSERT_EQ(sounds.count(), 1u);
  EXPECT_EQ(std::get<0>(sounds[0]), 0x3000008bu);
  EXPECT_EQ(std::get<1>(sounds[0]), as_proj(player).at(&Projectile::pos));
  EXPECT_EQ(std::get<2>(sounds[0]).addr(), 0u);
  EXPECT_EQ(std::get<3>(sounds[0]), as_proj(player).at(&Projectile::rotation));
  EXPECT_EQ(std::get<4>(sounds[0]), 3);

  // Without a shooter it still ends with its sound.
  const ObjectP orphan = spawn_by(ObjectP{}, 5);
  work(orphan)->life_left = 0;
  Missile_UpdateStealth(g(), orphan, work(orphan));
  EXPECT_EQ(sounds.count(), 2u);
  EXPECT_EQ(orphan->state, OBJ_DYING);
}

TEST_F(Bombs, EmptyRoutineAndRegistration) {
  const ObjectP p = bomb(5, Vec4{1, 2, 3, 0});
  std::vector<u8> before(sizeof(GameObject)), after(sizeof(GameObject));
  for (u32 i = 0; i < sizeof(GameObject); ++i) before[i] = m.peek<u8>(p.addr() + i);
  EXPECT_EQ(Missile_DoNothing(g(), p, work(p)), 0);
  for (u32 i = 0; i < sizeof(GameObject); ++i) after[i] = m.peek<u8>(p.addr() + i);
  EXPECT_EQ(before, after);

  expect_functions_at({FUNCTION_AT(Missile_BombUpdate), FUNCTION_AT(Missile_BallisticUpdate),
                       FUNCTION_AT(Wpn_DirectionToAngles), FUNCTION_AT(Missile_UpdateFall),
                       FUNCTION_AT(Missile_UpdateFallDelayed), FUNCTION_AT(Missile_UpdateStealth),
                       FUNCTION_AT(Missile_DoNothing)});
  expect_data_at({{0x08a45084, "g_WpnBombBoostTable", 80}, {0x08a45074, "k_BombBoostA", 4}});
}

}  // namespace
