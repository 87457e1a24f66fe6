// The unguided routines: the falling bomb's boost and stop, the ballistic body and the
// direction's angles.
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
      {{3, 0, 0, 0}, 0.0f, 1.5f},
      {{-3, 0, 0, 0}, 0.0f, -1.5f},
      {{0, 2, 0, 0}, kPi / 2, 1.5f},  // straight up: x = 0 counts as not negative
      {{0, 0, -1, 0}, 0.0f, kPi},
      {{1, 1, 0, 0}, std::asin(h), 1.5f},
      {{1, 0, 1, 0}, 0.0f, kPi / 4},
      {{0, -1, 1, 0}, -kPi / 4, 0.0f},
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

TEST_F(Bombs, Registration) {
  expect_functions_at({FUNCTION_AT(Missile_BombUpdate), FUNCTION_AT(Missile_BallisticUpdate),
                       FUNCTION_AT(Wpn_DirectionToAngles)});
  expect_data_at({{0x08a45084, "g_WpnBombBoostTable", 80}, {0x08a45074, "k_BombBoostA", 4}});
}

}  // namespace
