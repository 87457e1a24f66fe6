// The area hazard, the lobbed shell with its launch solutions, and the weapon model object.
#include <cmath>

#include "game/engine/math/random.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/weapons/ordnance.h"
#include "game/world/terrain.h"
#include "tests/game/weapons/projectile_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr s32 kHazardClass = 64;
constexpr s32 kShellClass = 65;
constexpr s32 kModelClass = 66;  // the class the tests give the weapon model object

class HazardsShells : public ProjectileTest {
 protected:
  void SetUp() override {
    ProjectileTest::SetUp();
    g_ObjClassTable[kHazardClass]->list = 1;
    g_ObjClassTable[kHazardClass]->handler = ObjHandler(Wpn_Class64Handler.addr);
    // The shell's class handler passes creation and update on, as the game's does.
    g_ObjClassTable[kShellClass]->list = 1;
    g_ObjClassTable[kShellClass]->handler =
        ObjHandler(m.function<ObjHandlerSig>("shell", [](Game g, ObjectP o, u8 msg, u32 arg) {
          if (msg == MSG_CREATE) Wpn_ShellCreate(g, o, msg, arg);
          if (msg == MSG_UPDATE) Wpn_ShellUpdate(g, o, msg, arg);
        }));
    g_ObjClassTable[kModelClass]->list = 1;
    g_ObjClassTable[kModelClass]->handler = ObjHandler(Wpn_ModelHandler.addr);

    m.plant(k_HazardFxScale, 2.0f);
    m.plant(k_HazardSoundA, 0.75f);
    m.plant(k_HazardSoundB, 1.25f);
    m.plant(k_HazardRadius, 100.0f);
    m.plant(k_ShellTerrainDistance, 500.0f);
    m.plant(k_ShellLandingFxScale, 3.0f);
    m.plant(k_ShellGravity, -0.5f);

    m.fake(Rand_Range, [this](Game, s32, s32) { return rand_range; });
    m.fake(Camera_GetViewMode, [this](Game) { return camera_mode; });
    sounds = &m.fake(Replay_PlaySound);
    hits = &m.fake(Wpn_ApplyHit);
    m.fake(Terrain_SegmentQuery, [this](Game, Ptr<Vec4> hit, Ptr<f32> limit, Ptr<Vec4>, Ptr<Vec4>) {
      ++terrain_queries;
      limits.push_back(*limit);
      if (terrain_queries != ground_at_query) return 0;
      *hit = ground;
      return 1;
    });
  }

  ObjectP hazard_at(Vec4 pos, s16 duration, s16 selector) {
    const Vec4P p(wpn_mem::kScratch + 0x100);
    *p = pos;
    return Wpn_SpawnClass64(g(), player, p, duration, selector);
  }
  Ptr<HazardWork> hazard(ObjectP o) { return o.as<Projectile>().at(&Projectile::work).as<HazardWork>(); }
  Ptr<ShellWork> shell(ObjectP o) { return o.as<Projectile>().at(&Projectile::work).as<ShellWork>(); }
  void step_hazard(ObjectP o, s32 frames) {
    for (s32 i = 0; i < frames; ++i) Wpn_Class64Handler(g(), o, MSG_UPDATE, 0);
  }
  std::vector<ObjectP> live(s32 class_handler) {
    std::vector<ObjectP> v;
    for (ObjectP o = Obj_First(g(), mgr); o; o = Obj_Next(g(), mgr, o))
      if (o->handler.addr() == static_cast<u32>(class_handler) && o->state != OBJ_DYING) v.push_back(o);
    return v;
  }
  std::vector<ObjectP> shells() { return live(static_cast<s32>(g_ObjClassTable[kShellClass]->handler.addr())); }
  // Launches from start to end; the one shell made, or none.
  ObjectP launch_shell(Vec4 start, Vec4 end, u8 solution, f32 p) {
    const Vec4P a(wpn_mem::kScratch + 0x200), b(wpn_mem::kScratch + 0x210);
    *a = start;
    *b = end;
    Wpn_LaunchShellByKind(g(), player, a, b, solution, p);
    const std::vector<ObjectP> s = shells();
    return s.empty() ? ObjectP{} : s.back();
  }

  s32 rand_range = 0;
  s32 camera_mode = 0;
  s32 terrain_queries = 0;
  s32 ground_at_query = -1;
  Vec4 ground{};
  std::vector<f32> limits;
  FakeCalls<u32, Vec4P, Vec4P, Vec4P, s8, f32, f32>* sounds = nullptr;
  FakeCalls<ObjectP, ObjectP, s16, s8>* hits = nullptr;
};

// ---- the area hazard --------------------------------------------------------------------------

// Creation places the hazard and its effect, records the effect event and plays the sound; the
// selector -1 picks effect 0x401 when the draw is 0, else 0x400.
TEST_F(HazardsShells, HazardCreationPicksItsEffect) {
  struct Case {
    s16 selector;
    s32 draw;
    s16 effect;
  };
  for (const Case c : {Case{0, 0, 0x400}, Case{1, 0, 0x401}, Case{-1, 0, 0x401}, Case{-1, 1, 0x400}}) {
    msgs.clear();
    replay.clear();
    rand_range = c.draw;
    const ObjectP h = hazard_at(Vec4{10, 20, 30, 1}, 40, c.selector);
    ASSERT_TRUE(h);
    EXPECT_TRUE(vec_near(Vec4{10, 20, 30, 1}, h->pos));
    EXPECT_EQ(h->frame_flags, 0x40000000u);
    EXPECT_EQ(hazard(h)->frames_left, 40);
    const ObjectP e = wpn_object(g(), hazard(h)->effect_handle);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->subtype & 0xFFF, static_cast<u16>(c.effect)) << c.selector << "/" << c.draw;
    EXPECT_TRUE(vec_near(Vec4{10, 20, 30, 1}, e->pos));
    EXPECT_EQ(std::get<1>((*param_b)[param_b->count() - 1]), 2.0f);
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_EQ(replay[0].obj, player.addr());
    EXPECT_EQ(replay[0].kind, 6u);
    ASSERT_EQ(replay[0].payload.size(), 28u);
    SurfaceFxEvent ev;
    std::memcpy(&ev, replay[0].payload.data(), sizeof ev);
    EXPECT_EQ(ev.x, 10.0f);
    EXPECT_EQ(ev.z, 30.0f);
    EXPECT_EQ(ev.rot_x, 0.0f);
    EXPECT_EQ(ev.effect, c.effect - 0x400);
    EXPECT_EQ(ev.scale, 25);
  }
  ASSERT_EQ(sounds->count(), 4u);
  const auto& [id, pos, vel, rot, variant, a, b] = (*sounds)[0];
  EXPECT_EQ(id, 0x30000031u);
  EXPECT_FALSE(vel);
  EXPECT_EQ(variant, -1);
  EXPECT_EQ(a, 0.75f);
  EXPECT_EQ(b, 1.25f);
}

// The player inside the radius is hit once, for 10; the distance is measured again only when
// the frames left reach a multiple of 8, so a player who flies in is hit at that frame.
TEST_F(HazardsShells, HazardHitsThePlayerOnce) {
  const ObjectP h = hazard_at(Vec4{0, 0, 50, 0}, 30, 0);
  step_hazard(h, 30);
  ASSERT_EQ(hits->count(), 1u);
  EXPECT_EQ((*hits)[0], std::make_tuple(h, player, s16{10}, s8{-1}));
  EXPECT_EQ(hazard(h)->frames_left, 0);

  player->pos = Vec4{0, 0, 500, 0};
  const ObjectP far = hazard_at(Vec4{0, 0, 0, 0}, 30, 0);
  step_hazard(far, 1);
  player->pos = Vec4{0, 0, 10, 0};
  step_hazard(far, 4);  // 25 left: not measured since the creation
  EXPECT_EQ(hits->count(), 1u);
  EXPECT_EQ(hazard(far)->player_distance, 500.0f);
  step_hazard(far, 1);  // 24: measured
  EXPECT_EQ(hits->count(), 2u);
  EXPECT_EQ(hazard(far)->frames_left, 0);
}

// A hazard of duration 0 never hits; any hazard stays until its effect object has ended, and
// its destruction ends the effect.
TEST_F(HazardsShells, HazardLastsUntilItsEffectEnds) {
  const ObjectP h = hazard_at(Vec4{0, 0, 0, 0}, 0, 1);
  step_hazard(h, 20);
  EXPECT_EQ(hits->count(), 0u);
  EXPECT_EQ(h->state, OBJ_ACTIVE);
  const ObjectP e = wpn_object(g(), hazard(h)->effect_handle);
  Obj_Destroy(g(), mgr, e);
  step_hazard(h, 1);
  EXPECT_EQ(h->state, OBJ_DYING);

  const ObjectP k = hazard_at(Vec4{0, 0, 0, 0}, 5, 0);
  const ObjectP ke = wpn_object(g(), hazard(k)->effect_handle);
  Wpn_Class64Handler(g(), k, MSG_DESTROY, 0);
  EXPECT_EQ(ke->state, OBJ_DYING);
}

// ---- the lobbed shell -----------------------------------------------------------------------

// Each solution's flight time, with its own gravity term and velocity scale.
TEST_F(HazardsShells, LaunchSolutionsAimAtTheEndPoint) {
  m.plant(k_ShellStepsGravity, 0.01f);
  m.plant(k_ShellStepsScale, 2.0f);
  m.plant(k_ShellSpeedGravity, 0.02f);
  m.plant(k_ShellSpeedScale, 1.0f);
  m.plant(k_ShellAngleDivisor, 0.1f);
  m.plant(k_ShellAngleGravity, 0.03f);
  m.plant(k_ShellAngleScale, 1.0f);
  m.plant(k_ShellApexDivisor, 0.5f);
  m.plant(k_ShellApexGravity, 0.04f);
  m.plant(k_ShellApexScale, 0.5f);
  const Vec4 a{100, 0, 0, 0}, b{130, 6, 40, 0};  // d = (30, 6, 40): 50 across
  const f64 angle = std::numbers::pi / 4;
  struct Case {
    u8 solution;
    f32 p;
    f32 n;  // the flight time the solution must find
    f32 gravity, scale;
  };
  const Case cases[] = {
      {0, 10.0f, 10.0f, 0.01f, 2.0f},
      {1, 5.0f, 10.0f, 0.02f, 1.0f},
      {2, static_cast<f32>(angle),
       static_cast<f32>(std::sqrt((2 * std::sin(angle) / 0.1) * (6 / std::sin(angle) + 50 / std::cos(angle)))), 0.03f,
       1.0f},
      {3, 50.0f, std::sqrt(2 * 50.0f / 0.5f) + std::sqrt(2 * 44.0f / 0.5f), 0.04f, 0.5f},
  };
  for (const Case& c : cases) {
    const ObjectP s = launch_shell(a, b, c.solution, c.p);
    ASSERT_TRUE(s) << int(c.solution);
    const f32 hs = 50.0f / c.n;
    const Vec4 v{30 * hs * c.scale / 50, (6 / c.n - c.n * c.gravity) * c.scale, 40 * hs * c.scale / 50, 0};
    EXPECT_TRUE(vec_near(v, shell(s)->velocity)) << int(c.solution);
    EXPECT_EQ(shell(s)->steps_left, static_cast<s16>(c.n)) << int(c.solution);
    EXPECT_TRUE(vec_near(Vec4{a.x + v.x, a.y + v.y, a.z + v.z, 0}, s->pos)) << int(c.solution);
    EXPECT_EQ(Obj_GetOwner(g(), s), player);
    Obj_Destroy(g(), mgr, s);
  }
}

// Nothing is spawned for an unknown solution or a flight time that is no count of frames; a
// point straight above gets no horizontal speed.
TEST_F(HazardsShells, UnusableSolutionsSpawnNothing) {
  m.plant(k_ShellAngleDivisor, 0.1f);
  m.plant(k_ShellApexDivisor, 0.5f);
  const Vec4 a{0, 0, 0, 0}, b{30, 0, 40, 0};
  struct Case {
    u8 solution;
    f32 p;
  };
  for (const Case c : {Case{4, 10.0f}, Case{0, 0.0f}, Case{0, -5.0f}, Case{0, 0.5f}, Case{0, 1e6f}, Case{1, 0.0f},
                       Case{2, 0.0f}, Case{3, -10.0f}, Case{0, std::nanf("")}}) {
    EXPECT_FALSE(launch_shell(a, b, c.solution, c.p)) << int(c.solution) << " " << c.p;
  }
  const ObjectP up = launch_shell(a, Vec4{0, 50, 0, 0}, 0, 10.0f);
  ASSERT_TRUE(up);
  EXPECT_EQ(shell(up)->velocity.x, 0.0f);
  EXPECT_EQ(shell(up)->velocity.z, 0.0f);
  EXPECT_FALSE(std::isnan(shell(up)->velocity.y));
}

// A shell of 30 steps flies 29 steps and lands on its 30th update one step further on, where
// the landing effect appears; a landed shell ends. The terrain stops one earlier at its hit.
TEST_F(HazardsShells, ShellLandsAtTheEndOfItsStepsOrOnTheTerrain) {
  m.plant(k_ShellStepsGravity, 0.0f);
  m.plant(k_ShellStepsScale, 1.0f);
  const ObjectP s = launch_shell(Vec4{0, 100, 0, 0}, Vec4{30, 100, 0, 0}, 0, 30.0f);
  ASSERT_TRUE(s);
  Vec4 expect = s->pos;
  f32 vy = 0.0f;
  for (s32 i = 1; i < 30; ++i) {
    Obj_Send(g(), player, s, MSG_UPDATE, 0);
    vy -= 0.5f;
    expect = Vec4{expect.x + 1.0f, expect.y + vy, expect.z, 0};
    ASSERT_TRUE(vec_near(expect, s->pos, 1e-3f)) << i;
    ASSERT_EQ(s->state, OBJ_ACTIVE);
  }
  EXPECT_TRUE(msgs_of("effect").empty());
  Obj_Send(g(), player, s, MSG_UPDATE, 0);
  vy -= 0.5f;
  EXPECT_TRUE(vec_near(expect, s->pos, 1e-3f));  // the shell itself stays
  EXPECT_NE(s->flags & 0x2u, 0u);
  EXPECT_EQ(s->state, OBJ_DYING);
  const std::vector<ObjMsg> fx = msgs_of("effect");
  ASSERT_EQ(fx.size(), 1u);
  const ObjectP e(fx[0].obj);
  EXPECT_EQ(e->subtype & 0xFFF, 0x415);
  EXPECT_TRUE(vec_near(Vec4{expect.x + 1.0f, expect.y + vy, expect.z, 0}, e->pos, 1e-3f));
  EXPECT_EQ(std::get<1>((*param_b)[param_b->count() - 1]), 3.0f);
  EXPECT_EQ(terrain_queries, 29);  // none on the last step
  EXPECT_EQ(limits[0], 500.0f);

  msgs.clear();
  ground_at_query = terrain_queries + 5;
  ground = Vec4{7, 8, 9, 0};
  const ObjectP t = launch_shell(Vec4{0, 100, 0, 0}, Vec4{30, 100, 0, 0}, 0, 30.0f);
  for (s32 i = 0; i < 4; ++i) Obj_Send(g(), player, t, MSG_UPDATE, 0);
  const Vec4 before = t->pos;
  Obj_Send(g(), player, t, MSG_UPDATE, 0);
  EXPECT_EQ(t->state, OBJ_DYING);
  EXPECT_TRUE(vec_near(before, t->pos));
  ASSERT_EQ(msgs_of("effect").size(), 1u);
  EXPECT_TRUE(vec_near(ground, ObjectP(msgs_of("effect")[0].obj)->pos));
}

// ---- the weapon model object ------------------------------------------------------------------

class WeaponModel : public HazardsShells {
 protected:
  void SetUp() override {
    HazardsShells::SetUp();
    // create at message 0, the view query at 5, nothing elsewhere; the blocks in code order.
    for (u32 i = 0; i < kWpnModelMessages; ++i) *g_WpnModelHandlerTable[i] = 0x088c2400;
    *g_WpnModelHandlerTable[MSG_CREATE] = 0x088c22c0;
    *g_WpnModelHandlerTable[kMsgViewQuery] = 0x088c2380;
  }
  ObjectP model(s32 flag, s32 number, bool with_record = true) {
    const Ptr<WpnModelInit> r(wpn_mem::kScratch + 0x300);
    r->flag = flag;
    r->model = number;
    return Obj_SpawnClass(g(), kModelClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, player, with_record ? r.addr() : 0);
  }
};

TEST_F(WeaponModel, CreationBuildsTheNamedModel) {
  const ObjectP o = model(0, 7);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->flags & 0x200020u, 0x200020u);
  EXPECT_EQ(o->replay_kind, 3);
  EXPECT_EQ(m.peek_str(g_WpnObjModelName.addr), "w07A");
  EXPECT_EQ(m.peek_str(g_WpnObjAnimName.addr), "a07A");
  ASSERT_EQ(anims->count(), 1u);
  EXPECT_EQ(std::get<1>((*anims)[0]).addr(), g_WpnObjModelName.addr);
  // A negative flag, or no record at all, ends the object at once.
  EXPECT_FALSE(model(-1, 7));
  EXPECT_FALSE(model(0, 7, false));
  EXPECT_EQ(anims->count(), 1u);
}

TEST_F(WeaponModel, ViewQueryHidesItInTheFlaggedViewWhileThePlayerIsWhole) {
  const ObjectP o = model(0, 3);
  struct Case {
    s32 mode;
    u32 state_flags;
    s32 want;
  };
  const Ptr<u8> r(wpn_mem::kScratch + 0x400);
  for (const Case c :
       {Case{1, 0, -1}, Case{3, PLS_AFTERBURNER, -1}, Case{0, 0, 0}, Case{2, 0, 0}, Case{1, PLS_DESTROYED, 0}}) {
    camera_mode = c.mode;
    g_PlayerAircraft->state_flags = c.state_flags;
    r.store<s32>(64, 99);
    r.store<f32>(68, 5.0f);
    Obj_Send(g(), player, o, kMsgViewQuery, r.addr());
    EXPECT_EQ(r.load<s32>(64), c.want) << c.mode << " " << c.state_flags;
    EXPECT_EQ(r.load<f32>(68), 0.0f);
  }
  // Messages past the table do nothing.
  Wpn_ModelHandler(g(), o, 31, r.addr());
  Wpn_ModelHandler(g(), o, 200, r.addr());
}

TEST_F(HazardsShells, FunctionsAndDataAreAtTheirAddresses) {
  expect_functions_at({FUNCTION_AT(Wpn_SpawnClass64), FUNCTION_AT(Wpn_Class64Handler), FUNCTION_AT(Wpn_Class64Create),
                       FUNCTION_AT(Wpn_Class64Update), FUNCTION_AT(Wpn_LaunchShellByKind),
                       FUNCTION_AT(Wpn_AimShellBySteps), FUNCTION_AT(Wpn_AimShellBySpeed),
                       FUNCTION_AT(Wpn_AimShellByAngle), FUNCTION_AT(Wpn_AimShellByApex), FUNCTION_AT(Wpn_ShellCreate),
                       FUNCTION_AT(Wpn_ShellUpdate), FUNCTION_AT(Wpn_ShellStep), FUNCTION_AT(Wpn_ModelHandler)});
  expect_second_names({{0x088c317c, "Wpn_SpawnEmitterByKind"}});
  expect_data_at({{0x08a44e28, "g_WpnModelHandlerTable", 124},
                  {0x08a99b24, "g_WpnObjModelName", 32},
                  {0x08a99b44, "g_WpnObjAnimName", 32},
                  {0x08a44ec0, "k_HazardRadius", 4},
                  {0x08a44ef4, "k_ShellGravity", 4}});
}

}  // namespace
