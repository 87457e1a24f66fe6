// The beam: its effect, phases and stop, the ray with its hits and hit effects, the aim assist
// and the aim circle the cockpit asks about.
#include <algorithm>
#include <cstring>

#include "game/effects/effects.h"
#include "game/engine/model/model_objects.h"
#include "game/player/player_combat.h"
#include "game/weapons/beam_salvo.h"
#include "tests/game/weapons/projectile_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr s32 kBeamEffectClass = 88;

// What a ray query was asked.
struct Ray {
  Vec4 start, end, delta, dir;
  f32 length, limit;
  u32 mask;
};

class Beam : public ProjectileTest {
 protected:
  void SetUp() override {
    ProjectileTest::SetUp();
    g_ObjClassTable[kBeamEffectClass]->list = 1;
    g_ObjClassTable[kBeamEffectClass]->handler = ObjHandler(m.function<ObjHandlerSig>("beam effect"));

    // A camera at the origin looking down +z: w = z. The cockpit's circle looks 1 ahead at
    // scale 1, so a point (x, y, 1) lies x and y from the centre, exactly; radius 10. The
    // beam's looks 100 ahead at scale 100, so a point (x, y, 100) does too; radius 20.
    Mtx& vp = *g_ViewProjMatrix;
    vp.m[2][3] = 1.0f;
    vp.m[3][3] = 0.0f;
    m.plant(k_AimTestAhead, 1.0f);
    m.plant(k_AimTestW, 1.0f);
    m.plant(k_AimTestScaleX, 1.0f);
    m.plant(k_AimTestScaleY, 1.0f);
    m.plant(k_AimTestRadiusSq, 100.0f);
    m.plant(k_BeamAimRange, 500.0f);
    m.plant(k_BeamAimAhead, 100.0f);
    m.plant(k_BeamAimW, 1.0f);
    m.plant(k_BeamAimScaleX, 100.0f);
    m.plant(k_BeamAimScaleY, 100.0f);
    m.plant(k_BeamAimRadiusSq, 400.0f);
    m.plant(k_BeamFallbackScale, 2.0f);
    m.plant(k_BeamRayLength, 1000.0f);
    m.plant(k_BeamPointW, 1.0f);
    m.plant(k_BeamQueryLimit, 900.0f);
    m.plant(k_BeamHitFxParam, 4.0f);
    for (u32 i = 0; i < kBeamHitEffects; ++i) *g_BeamHitEffectTable[i] = 0xABCD0000u | (0x20 + i);
    m.poke_str(k_BeamLocatorName.addr(), "beam");

    m.fake(Player_SelectedWeaponIndex, [this](Game) { return selected; });
    stops = &m.fake(Fx_SetStopFlag);
    shakes = &m.fake(Fx_StartCameraShake);
    hits = &m.fake(Wpn_ApplyHit);
    m.fake(Model_LocatorWorldByName, [this](Game, ObjectP, Ptr<const char> name, Ptr<Mtx> out) {
      if (!has_locator) return -1;
      EXPECT_EQ(m.peek_str(name.addr()), "beam");
      Mtx_Identity(g(), out);
      out->m[0][0] = 0.0f;  // row 0, the beam's course: +z
      out->m[0][2] = 1.0f;
      out->m[3][0] = 1.0f;
      out->m[3][1] = 2.0f;
      out->m[3][2] = 3.0f;
      return 0;
    });
    m.fake(Obj_QueryCollision, [this](Game, CollProbeP q, u32 mask) -> u8 {
      rays.push_back({q->start, q->end, q->delta, q->dir, q->length, q->hitDist, mask});
      if (hit_count == 0) return 0;
      q->hitPos = hit_at;
      q->hitObject = hit_object.addr();
      q->hitCode = 1;
      return hit_count;
    });
  }

  // A beam of the kind fired by the shooter, in its damage phase.
  ObjectP beam(ObjectP shooter, s8 kind = 28, s16 life = 100) {
    const ObjectP p = spawn_by(shooter, kind);
    work(p)->life_left = life;
    work(p)->hit_damage = 12;
    return p;
  }
  void run(ObjectP p, s32 frames = 1) {
    for (s32 i = 0; i < frames; ++i) Missile_UpdateBeam(g(), p, work(p));
  }
  ObjectP effect(ObjectP p) { return wpn_object(g(), work(p)->companion_handle); }
  std::vector<u32> replay_kinds() {
    std::vector<u32> v;
    for (const ReplayEvent& e : replay) v.push_back(e.kind);
    return v;
  }

  s32 selected = 1;
  bool has_locator = true;
  u8 hit_count = 0;
  Vec4 hit_at{};
  ObjectP hit_object;
  std::vector<Ray> rays;
  FakeCalls<ObjectP>* stops = nullptr;
  FakeCalls<>* shakes = nullptr;
  FakeCalls<ObjectP, ObjectP, s16, s8>* hits = nullptr;
};

// ---- the aim circle -----------------------------------------------------------------------

// The cockpit's question: a target inside or exactly on the radius counts, one outside or
// behind the camera does not; a target the aim-homing missile follows counts without a current
// target.
// The frame's view draws the world around the eye: the target is taken relative to the camera,
// and the nose point is the player's nose direction alone (its matrix's translation left out),
// wherever the camera and the aircraft are in the world.
TEST_F(Beam, HasAimTargetComparesOnTheScreen) {
  struct Case {
    const char* desc;
    Vec4 target;
    s32 want;
  };
  for (const Vec4 at : {Vec4{0, 0, 0, 0}, Vec4{3000, -40, 700, 0}}) {
    camera->pos = at;
    proj(player)->pos = at;
    g_PlayerMatrix->m[3][0] = at.x, g_PlayerMatrix->m[3][1] = at.y, g_PlayerMatrix->m[3][2] = at.z;
    for (const Case& c : {Case{"inside", {5, 0, 1, 0}, 1}, Case{"on the radius", {6, -8, 1, 0}, 1},
                          Case{"outside", {0, 10.01f, 1, 0}, 0}, Case{"behind", {1, 0, -1, 0}, 0}}) {
      g_PlayerAircraft->target_handle =
          handle(aircraft(Vec4{at.x + c.target.x, at.y + c.target.y, at.z + c.target.z, 0}));
      EXPECT_EQ(Wpn_HasAimTarget(g()), c.want) << c.desc << " at x " << at.x;
    }
  }
  g_PlayerAircraft->target_handle = 0xFFFFFFFFu;
  EXPECT_EQ(Wpn_HasAimTarget(g()), 0);
  const ObjectP followed = aircraft(Vec4{0, 0, -100, 0});
  *g_AimHomingTarget = handle(followed);
  EXPECT_EQ(Wpn_HasAimTarget(g()), 1);
  Obj_Destroy(g(), mgr, followed);
  EXPECT_EQ(Wpn_HasAimTarget(g()), 0);
}

// The beam's question adds the range limit (the limit itself is in range) and hands out the
// target.
TEST_F(Beam, TargetInAimCircleNeedsRangeAndCircle) {
  struct Case {
    const char* desc;
    Vec4 pos;
    f32 range;
    s32 want;
  };
  const Ptr<u32> out(wpn_mem::kScratch);
  for (const Case& c :
       {Case{"near and inside", {15, 0, 100, 0}, 100.0f, 1}, Case{"at the limit", {0, 0, 100, 0}, 500.0f, 1},
        Case{"too far", {0, 0, 100, 0}, 500.5f, 0}, Case{"outside", {21, 0, 100, 0}, 100.0f, 0}}) {
    const ObjectP t = aircraft(c.pos);
    t->player_distance = c.range;
    g_PlayerAircraft->target_handle = handle(t);
    *out = 0;
    EXPECT_EQ(Wpn_TargetInAimCircle(g(), out), c.want) << c.desc;
    EXPECT_EQ(*out, c.want ? t.addr() : 0u) << c.desc;
  }
}

// ---- the beam -------------------------------------------------------------------------------

// The first frame makes the beam effect (variant 1, or 0 for weapon 96); a full pool leaves the
// beam waiting without a query, and the next frame tries again.
TEST_F(Beam, EffectIsMadeFirst) {
  for (const auto& [kind, variant] : {std::pair{s8{28}, 1u}, std::pair{s8{96}, 0u}}) {
    const ObjectP p = beam(player, kind);
    work(p)->proj_flags |= PROJ_NO_GUIDANCE;
    run(p);
    const ObjectP e = effect(p);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->user_word, variant);
    EXPECT_EQ(Obj_GetOwner(g(), e), p);
    EXPECT_EQ(work(p)->history_valid, 1);
    EXPECT_EQ(work(p)->proj_flags & PROJ_NO_GUIDANCE, 0u);  // a stop set before the start is dropped
    EXPECT_EQ(work(p)->life_left, 100);
    EXPECT_TRUE(vec_near(Vec4{1, 2, 3, 1}, e->pos));
    EXPECT_TRUE(vec_near(Vec4{0, 0, 1000, 0}, proj(e)->velocity));
    ASSERT_FALSE(replay.empty());
    EXPECT_EQ(replay.back().obj, p.addr());
    EXPECT_EQ(replay.back().kind, 9u);
    BeamStateEvent ev;
    ASSERT_EQ(replay.back().payload.size(), sizeof ev);
    std::memcpy(&ev, replay.back().payload.data(), sizeof ev);
    EXPECT_EQ(ev.x, 1.0f);
    EXPECT_EQ(ev.z, 3.0f);
    EXPECT_EQ(ev.bz, 1000.0f);
    EXPECT_EQ(ev.variant, variant);
  }

  rays.clear();
  const ObjectP q = beam(player);
  ObjectP last = ObjectP{};
  while (const ObjectP o = Obj_SpawnClass(g(), kAircraftClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0)) last = o;
  run(q);
  EXPECT_FALSE(effect(q));
  EXPECT_EQ(work(q)->history_valid, 0);
  EXPECT_TRUE(rays.empty());
  Obj_Destroy(g(), mgr, last);
  run(q);
  EXPECT_TRUE(effect(q));
  EXPECT_EQ(rays.size(), 1u);
}

// The phases by frames left: the ray damages above 30, frame 30 draws only, and from 29 down
// the effect is told to stop every frame. A stop request drops the damage phase to 29.
TEST_F(Beam, PhasesAndStopRequest) {
  const ObjectP p = beam(player, 28, 32);
  for (s16 left : {32, 31, 30, 29, 28}) {
    rays.clear();
    stops->calls.clear();
    work(p)->life_left = left;
    run(p);
    EXPECT_EQ(rays.size(), left > 30 ? 1u : 0u) << left;
    EXPECT_EQ(stops->count(), left <= 29 ? 1u : 0u) << left;
    EXPECT_TRUE(effect(p)) << left;
  }
  const std::vector<u32> kinds = replay_kinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 10u), 2);

  const ObjectP q = beam(player, 28, 80);
  run(q);
  rays.clear();
  stops->calls.clear();
  work(q)->proj_flags |= PROJ_NO_GUIDANCE;
  run(q);
  EXPECT_EQ(work(q)->life_left, 29);
  EXPECT_TRUE(rays.empty());
  ASSERT_EQ(stops->count(), 1u);
  EXPECT_EQ(std::get<0>((*stops)[0]), effect(q));
}

// A networked beam lasts while its player keeps the special weapon selected (and says so each
// frame); a switch drops it to the fade-out in that frame.
TEST_F(Beam, NetworkedSwitchDropsToTheFadeOut) {
  const ObjectP p = beam(player, 28, 80);
  work(p)->net_shot = 0x1234;
  run(p, 2);
  EXPECT_EQ(rays.size(), 2u);
  ASSERT_EQ(event_a->count(), 2u);
  EXPECT_EQ((*event_a)[1], std::make_tuple(p, 0x34u, s32{28}));
  selected = 0;
  run(p);
  EXPECT_EQ(work(p)->life_left, 29);
  EXPECT_EQ(rays.size(), 2u);
  EXPECT_EQ(stops->count(), 1u);
  EXPECT_EQ(event_a->count(), 2u);
}

// A shooter that is gone or dead ends the beam at once and stops its effect.
TEST_F(Beam, LosingTheShooterEndsTheBeam) {
  const ObjectP shooter = aircraft(Vec4{});
  const ObjectP p = beam(shooter);
  run(p);
  replay.clear();
  shooter->hit_points = 0;
  run(p);
  EXPECT_EQ(work(p)->life_left, 0);
  EXPECT_EQ(stops->count(), 1u);
  EXPECT_EQ(replay_kinds(), std::vector<u32>{10});
  EXPECT_EQ(rays.size(), 1u);
}

// Without the launcher locator the beam starts at the shooter along its nose (row 2 of its
// rotation) times the fallback scale; the ray takes that course at full length with the query's
// limits, the points' w and the side mask of the shooter.
TEST_F(Beam, RayFromTheShooterWithoutALocator) {
  has_locator = false;
  const ObjectP shooter = aircraft(Vec4{10, 20, 30, 1}, 100, OBJ140_SIDE_ALT);
  proj(shooter)->rotation = Vec4{0, kPi / 2, 0, 0};  // nose turned a quarter about y
  const ObjectP p = beam(shooter, 5);
  run(p);
  EXPECT_TRUE(vec_near(Vec4{10, 20, 30, 1}, proj(p)->pos));
  const Vec4 course = proj(p)->rotation;
  EXPECT_EQ(course.w, 0.0f);
  EXPECT_TRUE(near(2.0f, std::sqrt(course.x * course.x + course.y * course.y + course.z * course.z)));
  EXPECT_TRUE(near(0.0f, course.y));
  ASSERT_EQ(rays.size(), 1u);
  const Ray& r = rays[0];
  const Vec4 d{course.x / 2, course.y / 2, course.z / 2, 0};
  EXPECT_TRUE(vec_near(d, r.dir));
  EXPECT_TRUE(vec_near(Vec4{10, 20, 30, 1}, r.start));
  EXPECT_TRUE(vec_near(Vec4{10 + d.x * 1000, 20 + d.y * 1000, 30 + d.z * 1000, 1}, r.end, 1e-2f));
  EXPECT_TRUE(vec_near(Vec4{d.x * 1000, d.y * 1000, d.z * 1000, 0}, r.delta, 1e-2f));
  EXPECT_EQ(r.length, 1000.0f);
  EXPECT_EQ(r.limit, 900.0f);
  EXPECT_EQ(r.mask, 13u);
}

// The side mask: 14 in a match whose rule is 5, else the shooter's side.
TEST_F(Beam, SideMaskOfTheMatchRule) {
  struct Case {
    s8 mode, rule;
    u32 flags, mask;
  };
  for (const Case c : {Case{2, 5, 0, 14}, Case{2, 5, OBJ140_SIDE_ALT, 14}, Case{2, 4, 0, 10}, Case{0, 5, 0, 10},
                       Case{2, 0, OBJ140_SIDE_ALT, 13}}) {
    play_mode = c.mode;
    match_rule = c.rule;
    rays.clear();
    run(beam(aircraft(Vec4{}, 100, c.flags)));
    ASSERT_EQ(rays.size(), 1u);
    EXPECT_EQ(rays[0].mask, c.mask) << int(c.mode) << " " << int(c.rule) << " " << c.flags;
  }
}

// Weapon 28 of the player bends toward a target in range and in the circle; the same weapon of
// another shooter, another weapon of the player, or a target out of range fire along the
// launcher.
TEST_F(Beam, AimAssistBendsThePlayersBeam) {
  const ObjectP t = aircraft(Vec4{11, 2, 103, 1});  // (10, 0, 100) from the beam's start
  t->player_distance = 100.0f;
  g_PlayerAircraft->target_handle = handle(t);
  const f32 n = std::sqrt(10.0f * 10.0f + 100.0f * 100.0f);
  struct Case {
    const char* desc;
    ObjectP shooter;
    s8 kind;
    f32 range;
    bool bends;
  };
  for (const Case& c :
       {Case{"player's 28", player, 28, 100.0f, true}, Case{"other shooter", aircraft(Vec4{}), 28, 100.0f, false},
        Case{"other weapon", player, 5, 100.0f, false}, Case{"out of range", player, 28, 600.0f, false}}) {
    t->player_distance = c.range;
    rays.clear();
    const ObjectP p = beam(c.shooter, c.kind);
    run(p);
    ASSERT_EQ(rays.size(), 1u) << c.desc;
    const Vec4 want = c.bends ? Vec4{10 / n, 0, 100 / n, 0} : Vec4{0, 0, 1, 0};
    EXPECT_TRUE(vec_near(want, rays[0].dir)) << c.desc;
    // The beam's own course stays the launcher's.
    EXPECT_TRUE(vec_near(Vec4{0, 0, 1, 0}, proj(p)->rotation)) << c.desc;
  }
  // A bent ray that meets the target draws the beam along the launcher to the hit's distance.
  t->player_distance = 100.0f;
  hit_count = 1;
  hit_at = t->pos;
  const ObjectP p = beam(player);
  run(p);
  EXPECT_TRUE(vec_near(Vec4{0, 0, n, 0}, proj(effect(p))->velocity, 1e-3f));
}

// Damage on every frame of the damage phase that the ray meets an object, the hit effect on
// frames whose count is a multiple of 4 (its id by the hit count, at the hit point, recorded),
// and the drawn beam shortened to the hit along the beam's course.
TEST_F(Beam, HitsEveryFrameEffectsEveryFourth) {
  const ObjectP unit = aircraft(Vec4{1, 2, 53, 0});
  hit_object = unit;
  hit_at = Vec4{1, 2, 53, 1};
  hit_count = 6;  // 6 AND 3 = 2
  const ObjectP p = beam(player, 28, 40);
  for (s16 left = 40; left > 32; --left) {
    work(p)->life_left = left;
    run(p);
  }
  ASSERT_EQ(hits->count(), 8u);
  EXPECT_EQ((*hits)[0], std::make_tuple(p, unit, s16{12}, s8{28}));
  EXPECT_EQ(work(p)->goal_reached, 1);
  const std::vector<ObjMsg> fx = msgs_of("effect");
  ASSERT_EQ(fx.size(), 2u);  // at 40 and 36
  const ObjectP e(fx[0].obj);
  EXPECT_EQ(e->subtype & 0xFFF, 0x422);
  EXPECT_TRUE(vec_near(hit_at, e->pos));
  EXPECT_EQ(std::get<1>((*param_b)[param_b->count() - 1]), 4.0f);
  std::vector<ReplayEvent> six;
  for (const ReplayEvent& ev : replay)
    if (ev.kind == 6) six.push_back(ev);
  ASSERT_EQ(six.size(), 2u);
  SurfaceFxEvent ev;
  ASSERT_EQ(six[0].payload.size(), sizeof ev);
  std::memcpy(&ev, six[0].payload.data(), sizeof ev);
  EXPECT_EQ(ev.z, 53.0f);
  EXPECT_EQ(ev.rot_x, 0.0f);
  EXPECT_EQ(ev.rot_y, 0.0f);
  EXPECT_EQ(ev.zero, 0.0f);
  EXPECT_EQ(ev.effect, 0x22);
  EXPECT_EQ(ev.scale, 50);
  EXPECT_TRUE(vec_near(Vec4{0, 0, 50, 0}, proj(effect(p))->velocity));
  EXPECT_EQ(shakes->count(), 0u);

  // A remote copy draws its hits but deals none.
  const ObjectP r = beam(player, 28, 36);
  work(r)->proj_flags |= PROJ_REMOTE_COPY;
  run(r);
  EXPECT_EQ(hits->count(), 8u);
  EXPECT_EQ(msgs_of("effect").size(), 3u);
  EXPECT_EQ(work(r)->goal_reached, 0);
}

// A hostile beam on the player's aircraft shakes the camera only while the player lives.
TEST_F(Beam, HitOnThePlayerShakesTheCameraWhileAlive) {
  hit_object = player;
  hit_count = 1;
  const ObjectP p = beam(aircraft(Vec4{}), 5);
  run(p);
  EXPECT_EQ(hits->count(), 1u);
  EXPECT_EQ(shakes->count(), 1u);
  player->hit_points = 0;
  run(p);
  EXPECT_EQ(hits->count(), 2u);
  EXPECT_EQ(shakes->count(), 1u);
}

TEST_F(Beam, FunctionsAndDataAreAtTheirAddresses) {
  expect_functions_at(
      {FUNCTION_AT(Missile_UpdateBeam), FUNCTION_AT(Wpn_HasAimTarget), FUNCTION_AT(Wpn_TargetInAimCircle)});
  // The HUD's name of the aim test.
  expect_second_names({{0x088cd108, "Wpn_UpdateAimPoint"}});
  expect_data_at({{0x08a574f0, "g_BeamHitEffectTable", 16},
                  {0x08a45170, "k_BeamLocatorName", 0},
                  {0x08a45144, "k_AimTestAhead", 4},
                  {0x08a45158, "k_BeamAimRange", 4},
                  {0x08a45188, "k_BeamHitFxParam", 4}});
}

}  // namespace
