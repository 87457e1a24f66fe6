// The collision step, the seeker's turn and the guided routine: speed law, steering, the lost
// lock, a dying target, and the network events.
#include <cmath>

#include "game/engine/timing/frame_timer.h"
#include "game/world/terrain.h"
#include "tests/game/weapons/projectile_fixture.h"

namespace {

using Guidance = ProjectileTest;

f32 angle_between(const Vec4& a, const Vec4& b) {
  const f32 la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
  f32 c = (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
  c = std::fmax(-1.0f, std::fmin(1.0f, c));
  return std::acos(c);
}

struct TurnCase {
  const char* desc;
  Vec4 aim;
  f32 max_turn;
  f32 cone;
  s32 turned;
  f32 turn;   // the angle the velocity turns
  f32 speed;  // its length afterwards
};

// One turn: up to the largest turn toward the aim point, the speed dropping by the turn's
// cosine; nothing outside the cone or along the velocity's line.
TEST_F(Guidance, TurnTowardAnAimPoint) {
  const f32 q = kPi / 4;
  const TurnCase cases[] = {
      {"within the turn", {0, 100, -100, 0}, 1.0f, 1.0f, 1, q, 2 * std::cos(q)},
      {"limited turn", {0, 100, -100, 0}, 0.25f, 1.0f, 1, 0.25f, 2 * std::cos(0.25f)},
      {"outside the cone", {0, 100, -100, 0}, 1.0f, 0.5f, 0, 0, 2},
      {"straight ahead", {0, 0, -100, 0}, 1.0f, 1.0f, 0, 0, 2},
      {"straight behind", {0, 0, 100, 0}, 1.0f, 4.0f, 0, 0, 2},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.desc);
    const Vec4P pos(wpn_mem::kScratch), vel(wpn_mem::kScratch + 16), aim(wpn_mem::kScratch + 32);
    *pos = Vec4{0, 0, 0, 0};
    *vel = Vec4{0, 0, -2, 0};
    *aim = c.aim;
    EXPECT_EQ(Missile_TurnToward(g(), vel, pos, vel, aim, c.max_turn, c.cone), c.turned);
    EXPECT_TRUE(near(c.turn, angle_between(Vec4{0, 0, -1, 0}, *vel), 1e-3f));
    EXPECT_TRUE(near(c.speed, std::sqrt(vel->x * vel->x + vel->y * vel->y + vel->z * vel->z), 1e-3f));
    if (c.turned) {
      EXPECT_GT(vel->y, 0.0f);  // toward the aim point
    }
  }
}

// The terrain hit's distance limits the object test: an aircraft behind the ground is not hit.
TEST_F(Guidance, GroundBeforeAnAircraftIsTheHit) {
  const ObjectP p = flying(player, ObjectP{}, Vec4{0, 0, 0, 0}, Vec4{0, 0, -10, 0});
  const ObjectP plane = aircraft(Vec4{0, 0, -15, 0});
  f32 ground = 0;
  m.fake(Terrain_SegmentQuery, [&](Game, Ptr<Vec4> hit, Ptr<f32> limit, Ptr<Vec4>, Ptr<Vec4>) -> s32 {
    if (ground <= 0) return 0;
    *limit = ground;
    if (hit) *hit = Vec4{0, 0, -ground, 0};
    return 2;
  });
  // The grid finds the aircraft 15 units ahead when the limit reaches it.
  auto& grid = m.fake(Coll_QueryGrid, [&](Game, CollProbeP q, u32, s32) {
    if (q->hitDist < 15.0f) return;
    q->hitCode = 1;
    q->hitObject = plane.addr();
    q->hitPos = Vec4{0, 0, -15, 1};
  });
  const Ptr<u32> obj(wpn_mem::kScratch + 0x200);
  const Vec4P at(wpn_mem::kScratch + 0x210);
  ground = 8;
  *obj = 0;
  EXPECT_EQ(Missile_StepCommon(g(), p, work(p), obj, at), 2);
  EXPECT_EQ(*obj, 0u);
  EXPECT_TRUE(vec_near(Vec4{0, 0, -8, 0}, *at));
  ground = 0;
  EXPECT_EQ(Missile_StepCommon(g(), p, work(p), obj, at), IMPACT_OBJECT);
  EXPECT_EQ(*obj, plane.addr());
  EXPECT_TRUE(vec_near(Vec4{0, 0, -15, 1}, *at));
  // The player's missiles test against side mask 10.
  EXPECT_EQ(std::get<1>(grid[1]), 10u);
}

// A hit on the fixed world geometry counts as the special surface in missions 8, 10 and 11,
// which leave the surface normal in target_history.
TEST_F(Guidance, SurfaceHitsInTheirMissions) {
  const ObjectP p = flying(player, ObjectP{}, Vec4{0, 0, 0, 0}, Vec4{0, 0, -10, 0});
  m.fake(Coll_QueryGrid, [](Game, CollProbeP q, u32, s32) {
    q->hitCode = 0x20;
    q->hitNormal = Vec4{0, 1, 0, 0};
  });
  for (s8 id : {7, 8, 9, 10, 11}) {
    SCOPED_TRACE(static_cast<int>(id));
    mission = id;
    work(p)->target_history = Vec4{};
    const bool surface = id == 8 || id == 10 || id == 11;
    EXPECT_EQ(Missile_StepCommon(g(), p, work(p), Ptr<u32>{}, Vec4P{}), surface ? IMPACT_SURFACE : IMPACT_OBJECT);
    EXPECT_EQ(work(p)->target_history.y, surface ? 1.0f : 0.0f);
  }
}

// A match shot of the player flags the collision event on every hit; another's shot does not.
TEST_F(Guidance, PlayersMatchShotFlagsItsHits) {
  m.fake(Coll_QueryGrid, [](Game, CollProbeP q, u32, s32) { q->hitCode = 1; });
  const ObjectP mine = flying(player, ObjectP{}, Vec4{}, Vec4{0, 0, -10, 0});
  EXPECT_EQ(work(mine)->net_shot, 7);
  Missile_StepCommon(g(), mine, work(mine), Ptr<u32>{}, Vec4P{});
  ASSERT_EQ(event_b->count(), 1u);
  EXPECT_EQ(std::get<1>((*event_b)[0]), 7u);
  EXPECT_EQ(std::get<2>((*event_b)[0]), 5);
  const ObjectP theirs = flying(aircraft(Vec4{}), ObjectP{}, Vec4{}, Vec4{0, 0, -10, 0});
  Missile_StepCommon(g(), theirs, work(theirs), Ptr<u32>{}, Vec4P{});
  EXPECT_EQ(event_b->count(), 1u);
}

// A missile's step across 90 cell lines in one frame walks the real grid query: the cell walk
// writes as many entries as it lists (64 at most) into the step's own buffer, and nothing of
// the stack above the step's frame changes.
class GuidanceGrid : public ProjectileTest {
 protected:
  GuidanceGrid() { fake_grid = false; }
};

TEST_F(GuidanceGrid, AStepAcrossManyCellsWritesNothingOutsideItsFrame) {
  m.plant(k_TerrainMapExtent, 524288.0f);
  const ObjectP p = flying(player, ObjectP{}, Vec4{1000, 10, 1000, 1}, Vec4{1, 0, 0, 0});
  proj(p)->velocity = Vec4{90 * 2048.0f / *g_ft_delta_60HzTicks, 0, 0, 0};
  const u32 sp = m.ctx.sp();
  for (u32 a = sp; a < sp + 1024; a += 4) m.poke<u32>(a, 0x5A5A5A5Au ^ a);
  const std::vector<u8> above = m.peek_bytes(sp, 1024);
  EXPECT_EQ(Missile_StepCommon(g(), p, work(p), Ptr<u32>{}, Vec4P{}), 0);
  EXPECT_EQ(m.peek_bytes(sp, 1024), above);
  EXPECT_EQ(m.ctx.sp(), sp);
}

struct SpeedCase {
  f32 speed;
  f32 after;
};

// The speed law: below the top speed (4) one step (0.5 × delta 2) up; more than a step above
// it halves; in between it stays.
TEST_F(Guidance, SpeedLaw) {
  const SpeedCase cases[] = {{1.0f, 2.0f}, {3.5f, 4.5f}, {4.0f, 4.0f}, {5.0f, 5.0f}, {5.5f, 2.75f}, {40.0f, 20.0f}};
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(c.speed);
    const ObjectP p = flying(player, ObjectP{}, Vec4{}, Vec4{0, 0, -c.speed, 0});
    Missile_HomingUpdate(g(), p, work(p));
    EXPECT_TRUE(near(c.after, work(p)->cur_speed));
    EXPECT_TRUE(near(c.after, -proj(p)->velocity.z));
  }
}

// A target ahead and above: the seeker turns toward it, marks it and flags the match event.
TEST_F(Guidance, SteersTowardATargetAhead) {
  const ObjectP target = aircraft(Vec4{0, 200, -400, 0});
  const ObjectP p = flying(player, target, Vec4{}, Vec4{0, 0, -4, 0});
  work(p)->lead_offset = 0;
  Missile_HomingUpdate(g(), p, work(p));
  EXPECT_GT(proj(p)->velocity.y, 0.0f);
  EXPECT_TRUE(
      near(4.0f, std::sqrt(proj(p)->velocity.y * proj(p)->velocity.y + proj(p)->velocity.z * proj(p)->velocity.z)));
  EXPECT_NE(target->frame_flags & OBJ140_MISSILE_CLOSING, 0u);
  EXPECT_EQ(event_a->count(), 1u);
  EXPECT_EQ(work(p)->history_valid, 1);
  EXPECT_NE(proj(p)->rotation.x, 0.0f);  // the nose follows
}

// A target behind is not turned for: the lost-lock notice comes once, the missile flies straight.
TEST_F(Guidance, TargetBehindLosesTheLockOnce) {
  const ObjectP unit = aircraft(Vec4{0, 0, 0, 0});
  proj(player)->pos = Vec4{0, 0, 400, 0};
  const ObjectP p = flying(unit, player, Vec4{}, Vec4{0, 0, -4, 0});
  work(p)->lead_offset = 0;
  for (int i = 0; i < 3; ++i) Missile_HomingUpdate(g(), p, work(p));
  EXPECT_EQ(warnings->count(), 1u);
  ASSERT_EQ(radio->count(), 1u);
  EXPECT_EQ(std::get<0>((*radio)[0]), 9);
  EXPECT_TRUE(vec_near(Vec4{0, 0, -4, 0}, proj(p)->velocity));
  EXPECT_TRUE(near(-24.0f, proj(p)->pos.z));

  // A unit target with both radio bits gets the unit call; the byte at +327 silences both.
  const ObjectP marked = aircraft(Vec4{0, 0, 400, 0}, 100, 0x1002);
  const ObjectP q = flying(player, marked, Vec4{}, Vec4{0, 0, -4, 0});
  work(q)->lead_offset = 0;
  Missile_HomingUpdate(g(), q, work(q));
  ASSERT_EQ(radio->count(), 2u);
  EXPECT_EQ(std::get<0>((*radio)[1]), 25);
  byte327 = 1;
  const ObjectP r = flying(player, marked, Vec4{}, Vec4{0, 0, -4, 0});
  work(r)->lead_offset = 0;
  Missile_HomingUpdate(g(), r, work(r));
  EXPECT_EQ(radio->count(), 2u);
  EXPECT_NE(work(r)->proj_flags & PROJ_LOCK_LOST, 0u);
}

// A target that dies is dropped for good: the missile stops steering and keeps its course.
TEST_F(Guidance, DyingTargetEndsTheSteering) {
  const ObjectP target = aircraft(Vec4{0, 200, -400, 0});
  const ObjectP p = flying(player, target, Vec4{}, Vec4{0, 0, -4, 0});
  work(p)->lead_offset = 0;
  Missile_HomingUpdate(g(), p, work(p));
  const Vec4 course = proj(p)->velocity;
  target->hit_points = 0;
  Missile_HomingUpdate(g(), p, work(p));
  EXPECT_EQ(work(p)->seek_target, 0xFFFFFFFFu);
  target->hit_points = 50;
  Missile_HomingUpdate(g(), p, work(p));
  EXPECT_EQ(work(p)->seek_target, 0xFFFFFFFFu);
  EXPECT_TRUE(vec_near(course, proj(p)->velocity, 1e-4f));
}

// A hit far from the projectile is credited to the target and keeps the collision's hit point;
// a near one is credited to the object struck.
TEST_F(Guidance, FarHitIsCreditedToTheTarget) {
  const ObjectP target = aircraft(Vec4{0, 0, -400, 0});
  const ObjectP other = aircraft(Vec4{0, 0, -100, 0});
  const ObjectP p = flying(player, target, Vec4{}, Vec4{0, 0, -4, 0});
  m.fake(Coll_QueryGrid, [&](Game, CollProbeP q, u32, s32) {
    q->hitCode = 1;
    q->hitObject = other.addr();
    q->hitPos = Vec4{0, 0, -100, 0};
  });
  Missile_HomingUpdate(g(), p, work(p));
  EXPECT_EQ(work(p)->impact_kind, IMPACT_OBJECT);
  EXPECT_EQ(work(p)->hit_handle, handle(target));
  EXPECT_TRUE(vec_near(Vec4{0, 0, -100, 0}, work(p)->impact_pos));
  m.fake(Coll_QueryGrid, [&](Game, CollProbeP q, u32, s32) {
    q->hitCode = 1;
    q->hitObject = other.addr();
    q->hitPos = Vec4{0, 0, -4, 0};
  });
  const ObjectP near_shot = flying(player, target, Vec4{}, Vec4{0, 0, -4, 0});
  Missile_HomingUpdate(g(), near_shot, work(near_shot));
  EXPECT_EQ(work(near_shot)->hit_handle, handle(other));
}

}  // namespace
