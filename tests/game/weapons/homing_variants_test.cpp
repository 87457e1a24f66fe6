// The loft, level and aim-homing routines where they differ from the guided routine: the stall,
// the sink and the no-guidance bit, and the aim circle with the published target.
#include <cmath>

#include "game/world/terrain.h"
#include "tests/game/weapons/projectile_fixture.h"

namespace {

using HomingVariants = ProjectileTest;

// A loft missile too slow to fly ends in that frame: no steering, no collision test, no move.
TEST_F(HomingVariants, LoftStallEndsTheMissile) {
  auto& terrain = m.fake(Terrain_SegmentQuery);
  const ObjectP target = aircraft(Vec4{0, 0, -400, 0});
  const ObjectP p = flying(player, target, Vec4{1, 2, 3, 0}, Vec4{0, 0, 0, 0});
  EXPECT_EQ(Missile_UpdateLoftHoming(g(), p, work(p)), 0);
  EXPECT_EQ(work(p)->life_left, 0);
  EXPECT_EQ(terrain.count(), 0u);
  EXPECT_TRUE(vec_near(Vec4{1, 2, 3, 0}, proj(p)->pos));
  // At speed it flies on.
  const ObjectP q = flying(player, target, Vec4{}, Vec4{0, 0, -4, 0});
  Missile_UpdateLoftHoming(g(), q, work(q));
  EXPECT_EQ(work(q)->life_left, 100);
  EXPECT_EQ(terrain.count(), 1u);
}

// Without a target the level missile sinks by the constant each frame at constant speed.
TEST_F(HomingVariants, LevelMissileSinksWithoutATarget) {
  const ObjectP p = flying(player, ObjectP{}, Vec4{}, Vec4{0, 0, -4, 0});
  Missile_UpdateLevelHoming(g(), p, work(p));
  EXPECT_TRUE(near(-0.2f, proj(p)->pos.y));  // (y - 0.1) × delta 2
  EXPECT_TRUE(near(-8.0f, proj(p)->pos.z));
  const Vec4 v = proj(p)->velocity;
  EXPECT_LT(v.y, 0.0f);
  EXPECT_TRUE(near(4.0f, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)));
  Missile_UpdateLevelHoming(g(), p, work(p));
  EXPECT_LT(proj(p)->velocity.y, v.y);
}

// The no-guidance bit stops the loft and aim variants but not the level one.
TEST_F(HomingVariants, OnlyLevelHomesDespiteNoGuidance) {
  m.plant(k_AimRadiusSq, 1e12f);
  const struct {
    const char* desc;
    s32 (*run)(Game, ObjectP, ProjWorkP);
    bool homes;
  } cases[] = {
      {"loft", [](Game g, ObjectP o, ProjWorkP w) { return Missile_UpdateLoftHoming(g, o, w); }, false},
      {"level", [](Game g, ObjectP o, ProjWorkP w) { return Missile_UpdateLevelHoming(g, o, w); }, true},
      {"aim", [](Game g, ObjectP o, ProjWorkP w) { return Missile_UpdateAimHoming(g, o, w); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desc);
    const ObjectP target = aircraft(Vec4{200, 0, -400, 0});
    const ObjectP p = flying(player, target, Vec4{}, Vec4{0, 0, -4, 0});
    work(p)->proj_flags |= PROJ_NO_GUIDANCE;
    c.run(g(), p, work(p));
    EXPECT_EQ(proj(p)->velocity.x > 0.0f, c.homes);
    EXPECT_EQ((target->frame_flags & OBJ140_MISSILE_CLOSING) != 0, c.homes);
  }
}

struct CircleCase {
  const char* desc;
  Vec4 target;
  bool inside;
};

// The aim circle: a camera looking down +z, w = z, screen scale 100 and a radius of 10: inside,
// exactly on the radius, outside and behind the camera. Inside, the player's
// missile homes and publishes its target; outside it flies straight and releases it.
TEST_F(HomingVariants, AimCircleDecidesTheSteering) {
  Mtx& vp = *g_ViewProjMatrix;
  vp.m[2][3] = 1.0f;
  vp.m[3][3] = 0.0f;
  m.plant(k_AimScaleX, 100.0f);
  m.plant(k_AimScaleY, 100.0f);
  const CircleCase cases[] = {
      {"inside", {5, 0, 100, 0}, true},
      {"on the radius", {0, 10, 100, 0}, true},
      {"outside", {11, 0, 100, 0}, false},
      {"behind the camera", {1, 0, -100, 0}, false},
  };
  // The same away from the world's origin: the target relative to the camera, the nose point
  // without the aircraft's translation.
  const Vec4 at{-2500, 60, 900, 0};
  camera->pos = at;
  proj(player)->pos = at;
  g_PlayerMatrix->m[3][0] = at.x, g_PlayerMatrix->m[3][1] = at.y, g_PlayerMatrix->m[3][2] = at.z;
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(c.desc);
    const ObjectP target = aircraft(Vec4{at.x + c.target.x, at.y + c.target.y, at.z + c.target.z, 0});
    const ObjectP p = flying(player, target, at, Vec4{0, 0, 4, 0});
    *g_AimHomingTarget = handle(target);
    Missile_UpdateAimHoming(g(), p, work(p));
    EXPECT_EQ((work(p)->proj_flags & PROJ_LOCK_LOST) == 0, c.inside);
    EXPECT_EQ(*g_AimHomingTarget, c.inside ? handle(target) : 0xFFFFFFFFu);
    EXPECT_EQ((target->frame_flags & OBJ140_MISSILE_CLOSING) != 0, c.inside);
  }
}

// Another shooter's aim-homing missile follows the circle too but never publishes its target;
// the release at the end of flight applies to any.
TEST_F(HomingVariants, AimTargetIsPublishedOnlyForThePlayer) {
  Mtx& vp = *g_ViewProjMatrix;
  vp.m[2][3] = 1.0f;
  vp.m[3][3] = 0.0f;
  m.plant(k_AimScaleX, 100.0f);
  m.plant(k_AimScaleY, 100.0f);
  const ObjectP target = aircraft(Vec4{5, 0, 100, 0});
  const ObjectP p = flying(aircraft(Vec4{}), target, Vec4{}, Vec4{0, 0, 4, 0});
  Missile_UpdateAimHoming(g(), p, work(p));
  EXPECT_EQ(*g_AimHomingTarget, 0xFFFFFFFFu);
  EXPECT_EQ(work(p)->proj_flags & PROJ_LOCK_LOST, 0u);
  *g_AimHomingTarget = handle(target);
  work(p)->life_left = 1;
  Missile_UpdateAimHoming(g(), p, work(p));
  EXPECT_EQ(*g_AimHomingTarget, 0xFFFFFFFFu);
  // A target that dies releases the player's published target.
  const ObjectP q = flying(player, target, Vec4{}, Vec4{0, 0, 4, 0});
  Missile_UpdateAimHoming(g(), q, work(q));
  EXPECT_EQ(*g_AimHomingTarget, handle(target));
  target->hit_points = 0;
  Missile_UpdateAimHoming(g(), q, work(q));
  EXPECT_EQ(*g_AimHomingTarget, 0xFFFFFFFFu);
  EXPECT_EQ(work(q)->seek_target, 0xFFFFFFFFu);
}

}  // namespace
