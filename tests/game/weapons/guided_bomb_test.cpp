// The guided bomb's fall time, turn ramp and cone, and the cluster missile's terminal phase.
#include <cmath>

#include "tests/game/weapons/projectile_fixture.h"

namespace {

using GuidedBomb = ProjectileTest;

struct FallCase {
  const char* desc;
  f32 y0, y1, v;
  f32 time;
};

// The time to fall to a height, and the fixed answer when it is never reached.
TEST_F(GuidedBomb, FallTime) {
  // t = v / 0.1; apex = 0.05 t² + t v + y0; time = sqrt((apex - y1) / 0.05) + t
  const FallCase cases[] = {
      {"from rest", 100, 0, 0, std::sqrt(2000.0f)},
      {"climbing", 100, 0, 1, std::sqrt((0.05f * 100 + 10 + 100) / 0.05f) + 10},
      {"below and falling", 0, 100, -1, 60},
      {"below and level", 0, 100, 0, 60},
      {"apex below the target", 0, 100, 1, 60},
  };
  for (const FallCase& c : cases) {
    SCOPED_TRACE(c.desc);
    EXPECT_TRUE(near(c.time, Missile_ComputeFallTime(g(), c.y0, c.y1, c.v), 1e-3f));
  }
}

// A guided bomb over a target: its largest turn grows with the frames since launch over the
// first 30, and a networked copy uses the fixed cone.
TEST_F(GuidedBomb, TurnRampAndCone) {
  std::vector<SeekerRecord> seen;
  m.fake(Missile_SeekSubsteps, [&](Game, SeekerP r) {
    seen.push_back(*r);
    return 0;
  });
  const ObjectP target = aircraft(Vec4{50, 0, -50, 0});
  for (s32 elapsed : {1, 15, 29, 30, 60}) {
    SCOPED_TRACE(elapsed);
    const ObjectP p = spawn(5);
    launch(p, target, Vec4{0, 0, -1, 0}, 1.0f);
    proj(p)->pos = Vec4{0, 300, 0, 0};
    work(p)->life_left = static_cast<s16>(proj(p)->hit_points - elapsed);
    seen.clear();
    Missile_UpdateGuidedBomb(g(), p, work(p));
    ASSERT_EQ(seen.size(), 1u);
    const f32 full = work(p)->turn_step;
    EXPECT_TRUE(near(elapsed < 30 ? full * static_cast<f32>(elapsed) / 30.0f : full, seen[0].max_turn, 1e-6f));
    EXPECT_EQ(seen[0].cone, work(p)->seeker_cone);
    EXPECT_EQ(seen[0].pos.y, 0.0f);  // steering in the horizontal plane
  }
  const ObjectP remote = spawn(5, -1, -1, 1);
  launch(remote, target, Vec4{0, 0, -1, 0}, 1.0f);
  proj(remote)->pos = Vec4{0, 300, 0, 0};
  seen.clear();
  Missile_UpdateGuidedBomb(g(), remote, work(remote));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].cone, 0.3f);
  // A target at or above the bomb is not steered for; the bomb only falls.
  proj(remote)->pos = Vec4{0, -10, 0, 0};
  seen.clear();
  const f32 vy = proj(remote)->velocity.y;
  Missile_UpdateGuidedBomb(g(), remote, work(remote));
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(near(vy - 0.05f, proj(remote)->velocity.y));
}

// A cluster missile exactly at the terminal distance keeps homing; closer, it runs 45 frames of
// explosions at the probed ground height, with a blast hit every fourth frame.
TEST_F(GuidedBomb, ClusterTerminalPhase) {
  *g_WpnClassRoutines[kGuidedClass] = Missile_UpdateClusterHoming.addr;
  auto& level = m.fake(Missile_SeekSubstepsLevel);
  auto& ground_probes = m.fake(Missile_ProbeDown, [](Game, Vec4P hit, Ptr<u32>, Ptr<f32>, Vec4P at, s32) {
    *hit = *at;
    hit->y = -7.0f;
    return 2;
  });
  const ObjectP target = aircraft(Vec4{0, 0, -200, 0});
  const ObjectP p = spawn(5);
  launch(p, target, Vec4{0, 0, -1, 0}, 1.0f);
  work(p)->cur_speed = 4.0f;  // at the top speed: it keeps its place along the way
  proj(p)->velocity = Vec4{0, 0, 0, 0};
  Missile_UpdateClusterHoming(g(), p, work(p));
  EXPECT_EQ(level.count(), 1u);
  EXPECT_EQ(work(p)->terminal_phase, 0);

  proj(p)->pos = Vec4{0, 0, 0, 0};
  target->pos = Vec4{0, 0, -199, 0};
  update(p);
  EXPECT_EQ(level.count(), 1u);
  EXPECT_EQ(work(p)->terminal_phase, 1);
  EXPECT_EQ(work(p)->life_left, 45);
  EXPECT_EQ(msgs_of("effect").size(), 1u);
  EXPECT_TRUE(msgs_of("blast").empty());

  s32 frames = 0;
  while (p->state == OBJ_ACTIVE && frames < 100) {
    update(p);
    ++frames;
  }
  EXPECT_EQ(frames, 45);
  const auto blasts = msgs_of("blast");
  EXPECT_EQ(blasts.size(), 44u);
  for (const ObjMsg& b : blasts) EXPECT_EQ(b.owner_pos.y, -7.0f);
  ASSERT_EQ(ground_probes.count(), 22u);
  EXPECT_EQ(std::get<4>(ground_probes[0]), 1);  // from the missile's own height
  ASSERT_EQ(area_damage->count(), 11u);
  EXPECT_EQ(std::get<2>((*area_damage)[0]), 10u);
  EXPECT_EQ(work(p)->goal_reached, 1);
  EXPECT_EQ(msgs_of("effect").size(), 1u);
}

}  // namespace
