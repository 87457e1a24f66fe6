// The salvo: the controller's eight launches and what it follows afterwards, and the salvo
// missile's set-up, ballistic flight, hit with its blast, and its other messages.
#include <string>

#include "game/engine/model/model_objects.h"
#include "game/engine/timing/frame_timer.h"
#include "game/weapons/beam_salvo.h"
#include "game/world/terrain.h"
#include "tests/game/weapons/projectile_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr s32 kSalvoMissileClass = 68;
constexpr u8 kMsgLauncher = 12;  // the message the tests give the launcher-object case

class Salvo : public ProjectileTest {
 protected:
  void SetUp() override {
    ProjectileTest::SetUp();
    g_ObjClassTable[kSalvoMissileClass]->list = 1;
    g_ObjClassTable[kSalvoMissileClass]->handler = ObjHandler(SalvoMissile_Handler.addr);
    // Set-up on creation, the step on update, the trail removal on destruction, the launcher
    // object on the test's message, nothing elsewhere; the blocks in code order.
    for (u32 i = 0; i < kSalvoMissileMessages; ++i) *g_SalvoMissileHandlerTable[i] = 0x088d0b40;
    *g_SalvoMissileHandlerTable[MSG_CREATE] = 0x088d0170;
    *g_SalvoMissileHandlerTable[MSG_UPDATE] = 0x088d0400;
    *g_SalvoMissileHandlerTable[kMsgLauncher] = 0x088d0a00;
    *g_SalvoMissileHandlerTable[MSG_DESTROY] = 0x088d0b00;

    m.poke_str(k_SalvoModelName.addr(), "msl");
    m.poke_str(k_SalvoAnimName.addr(), "msl_anim");
    m.poke_str(k_SalvoLocatorFormat.addr(), "pod%d");
    m.plant(k_SalvoScatterCentre, 0.5f);
    m.plant(k_SalvoScatterScale, 0.4f);
    m.plant(k_SalvoKick, 3.0f);
    m.plant(k_SalvoTerrainDistance, 500.0f);
    m.plant(k_SalvoProbeW, 1.0f);
    m.plant(k_SalvoGravity, 0.1f);

    hits = &m.fake(Wpn_ApplyHit);
    impacts = &m.fake(Wpn_SpawnImpact);
    // Pod n stands at (10n - 5, 0, 0) from the origin.
    m.fake(Model_LocatorWorldByName, [this](Game, ObjectP, Ptr<const char> name, Ptr<Mtx> out) {
      const std::string s = m.peek_str(name.addr());
      locators.push_back(s);
      if (!has_locator) return -1;
      Mtx_Identity(g(), out);
      out->m[3][0] = s == "pod1" ? 5.0f : -5.0f;
      return 0;
    });
    m.fake(Terrain_SegmentQuery, [this](Game, Ptr<Vec4> hit, Ptr<f32> limit, Ptr<Vec4> a, Ptr<Vec4> b) {
      segments.push_back({*a, *b});
      if (terrain_kind == 0) return 0;
      *hit = terrain_at;
      *limit = terrain_distance;
      return terrain_kind;
    });
    if (fake_grid) {
      m.fake(Coll_QueryGrid, [this](Game, CollProbeP q, u32 mask, s32) {
        probe_limits.push_back(q->hitDist);
        masks.push_back(mask);
        if (grid_code == 0) return;
        q->hitCode = grid_code;
        q->hitPos = grid_at;
        q->hitNormal = Vec4{0, 1, 0, 0};
        q->hitObject = grid_object.addr();
      });
    }
    player->pos = Vec4{0, 0, 0, 1};
    proj(player)->velocity = Vec4{0, 0, 2, 0};
  }

  // A salvo controller fired by the shooter.
  ObjectP controller(ObjectP shooter) {
    const ObjectP c = spawn_by(shooter, 16);
    work(c)->wpn_row = row(16);
    work(c)->hit_damage = 25;
    work(c)->net_shot = 0x105;
    work(c)->seek_target = 0xFFFFFFFFu;
    return c;
  }
  // Runs the controller with its life counted down from `from` to `to`, as the class handler
  // does before each call.
  void count_down(ObjectP c, s16 from, s16 to) {
    for (s16 l = from; l >= to; --l) {
      work(c)->life_left = l;
      Missile_UpdateSalvo(g(), c, work(c));
    }
  }
  std::vector<ObjectP> missiles() {
    std::vector<ObjectP> v;
    for (ObjectP o = Obj_First(g(), mgr); o; o = Obj_Next(g(), mgr, o))
      if (o->handler.addr() == SalvoMissile_Handler.addr) v.push_back(o);
    return v;
  }
  // A salvo missile of the shooter made from a launch record.
  ObjectP missile(ObjectP shooter, u32 side = 0, s32 life = 40) {
    const Ptr<SalvoLaunchRecord> r(wpn_mem::kScratch + 0x100);
    r->side = side;
    r->wpn_row = row(16);
    r->hit_damage = 25;
    r->net_shot = 0x105;
    r->life_left = life;
    return Obj_SpawnClass(g(), kSalvoMissileClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, shooter, r.addr());
  }
  void step(ObjectP o, s32 frames = 1) {
    for (s32 i = 0; i < frames; ++i) SalvoMissile_Handler(g(), o, MSG_UPDATE, 0);
  }
  // A unit of the blast's kind at pos.
  ObjectP unit(Vec4 pos, u16 subtype = 3, u32 side = 0x2, s16 hp = 100) {
    const ObjectP u = aircraft(pos, hp, side);
    u->subtype = subtype;
    return u;
  }

  bool has_locator = true;
  s32 terrain_kind = 0;
  Vec4 terrain_at{};
  f32 terrain_distance = 0.0f;
  u8 grid_code = 0;
  Vec4 grid_at{};
  ObjectP grid_object;
  std::vector<std::string> locators;
  std::vector<std::pair<Vec4, Vec4>> segments;
  std::vector<f32> probe_limits;
  std::vector<u32> masks;
  FakeCalls<ObjectP, ObjectP, s16, s8>* hits = nullptr;
  FakeCalls<ObjectP, ProjWorkP>* impacts = nullptr;
};

// ---- the controller -------------------------------------------------------------------------

// Eight missiles at the first eight multiples of 5, from pods 0, 1, 0, 1 ...; each takes the
// row, damage, shot and the life of its frame; the eighth is recorded as launched.
TEST_F(Salvo, ControllerLaunchesEightAlternatingPods) {
  const ObjectP c = controller(player);
  count_down(c, 42, 3);
  const std::vector<ObjectP> v = missiles();
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(work(c)->history_valid, 8);
  EXPECT_EQ(locators, (std::vector<std::string>{"pod0", "pod1", "pod0", "pod1", "pod0", "pod1", "pod0", "pod1"}));
  for (size_t i = 0; i < v.size(); ++i) {
    SCOPED_TRACE(i);
    const ProjWorkP w = work(v[i]);
    EXPECT_EQ(w->side_sign, static_cast<s8>(i & 1));
    EXPECT_EQ(v[i]->pos.x, (i & 1) ? 5.0f : -5.0f);
    EXPECT_EQ(w->life_left, 40 - 5 * static_cast<s32>(i));
    EXPECT_EQ(w->wpn_row, row(16));
    EXPECT_EQ(w->hit_damage, 25);
    EXPECT_EQ(w->net_shot, 0x105);
    EXPECT_EQ(Obj_GetOwner(g(), v[i]), player);
  }
  size_t launched = 0;
  for (const ReplayEvent& e : replay) {
    if (e.kind != 2) continue;
    ++launched;
    EXPECT_EQ(e.obj, v.back().addr());
  }
  EXPECT_EQ(launched, 1u);
}

// Without a target the controller takes the eighth missile and rides on it; the missile camera
// takes it too when it follows nothing. Until then the controller stays where it was.
TEST_F(Salvo, WithoutATargetTheEighthMissileIsFollowed) {
  const ObjectP c = controller(player);
  proj(c)->pos = Vec4{7, 7, 7, 1};
  g_PlayerAircraft->last_missile_handle = 0xFFFFFFFFu;
  count_down(c, 40, 6);
  EXPECT_TRUE(vec_near(Vec4{7, 7, 7, 1}, proj(c)->pos));
  EXPECT_EQ(work(c)->goal_reached, 0);
  count_down(c, 5, 5);
  const ObjectP eighth = missiles().back();
  EXPECT_EQ(work(c)->seek_target, handle(eighth));
  EXPECT_EQ(g_PlayerAircraft->last_missile_handle, handle(eighth));
  EXPECT_EQ(work(c)->goal_reached, 1);
  EXPECT_TRUE(vec_near(eighth->pos, proj(c)->pos));
  EXPECT_TRUE(vec_near(proj(eighth)->velocity, proj(c)->rotation));
  // The controller goes when what it follows has gone.
  Obj_Destroy(g(), mgr, eighth);
  count_down(c, 4, 4);
  EXPECT_EQ(c->state, OBJ_DYING);

  // A camera already on a missile keeps it; a live target stays the controller's.
  const ObjectP watched = aircraft(Vec4{});
  g_PlayerAircraft->last_missile_handle = handle(watched);
  const ObjectP d = controller(player);
  count_down(d, 40, 5);
  EXPECT_EQ(g_PlayerAircraft->last_missile_handle, handle(watched));
  const ObjectP target = aircraft(Vec4{1, 2, 3, 1});
  proj(target)->velocity = Vec4{0, 0, 9, 0};
  const ObjectP e = controller(player);
  work(e)->seek_target = handle(target);
  count_down(e, 40, 5);
  EXPECT_EQ(work(e)->seek_target, handle(target));
  EXPECT_TRUE(vec_near(Vec4{1, 2, 3, 1}, proj(e)->pos));
  EXPECT_TRUE(vec_near(Vec4{0, 0, 9, 0}, proj(e)->rotation));
}

// A launch the full pool refuses still counts, so that salvo is short; a controller whose
// shooter has gone launches nothing and keeps its count.
TEST_F(Salvo, RefusedLaunchCountsMissingShooterDoesNot) {
  const ObjectP c = controller(player);
  count_down(c, 40, 36);
  std::vector<ObjectP> fillers;
  while (const ObjectP o = Obj_SpawnClass(g(), kAircraftClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0))
    fillers.push_back(o);
  count_down(c, 35, 35);
  EXPECT_EQ(work(c)->history_valid, 2);
  EXPECT_EQ(missiles().size(), 1u);

  for (const ObjectP o : fillers) Obj_Destroy(g(), mgr, o);
  const ObjectP shooter = aircraft(Vec4{});
  const ObjectP lone = controller(shooter);
  Obj_Destroy(g(), mgr, shooter);
  count_down(lone, 40, 1);
  EXPECT_EQ(work(lone)->history_valid, 0);
  EXPECT_EQ(lone->state, OBJ_ACTIVE);
}

// ---- the salvo missile -------------------------------------------------------------------------

// Set-up: flags, model and trail; at the pod with the shooter's velocity plus the kick along
// its nose. A scatter tilts the kick but keeps its size.
TEST_F(Salvo, MissileStartsAtThePodWithTheKick) {
  const ObjectP o = missile(player, 1, 33);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->flags & 0x200020u, 0x200020u);
  EXPECT_EQ(o->frame_flags, 0x100040u);
  EXPECT_EQ(o->subtype, 0);
  EXPECT_EQ(o->model_kind, 1);
  EXPECT_EQ(o->replay_kind, 3);
  ASSERT_EQ(anims->count(), 1u);
  EXPECT_EQ(m.peek_str(std::get<1>((*anims)[0]).addr()), "msl");
  EXPECT_EQ(m.peek_str(std::get<2>((*anims)[0]).addr()), "msl_anim");
  const ProjWorkP w = work(o);
  EXPECT_EQ(w->wpn_kind, 16);
  EXPECT_EQ(w->flight_state, PROJ_FLYING);
  EXPECT_EQ(w->side_sign, 1);
  EXPECT_EQ(w->life_left, 33);
  EXPECT_TRUE(vec_near(Vec4{5, 0, 0, 1}, o->pos));
  EXPECT_TRUE(vec_near(Vec4{0, 0, 5, 0}, proj(o)->velocity));
  const ObjectP trail = wpn_object(g(), w->companion_handle);
  ASSERT_TRUE(trail);
  EXPECT_EQ(trail->user_word, 5u);
  EXPECT_EQ(Obj_GetOwner(g(), trail), o);
  ASSERT_FALSE(replay.empty());
  EXPECT_EQ(replay.back().kind, 13u);
  EXPECT_EQ(replay.back().obj, o.addr());

  rand_value = 1.0f;
  has_locator = false;
  player->pos = Vec4{1, 2, 3, 1};
  const ObjectP s = missile(player);
  EXPECT_TRUE(vec_near(Vec4{1, 2, 3, 1}, s->pos));
  const Vec4 v = proj(s)->velocity;
  EXPECT_TRUE(near(3.0f, std::sqrt(v.x * v.x + v.y * v.y + (v.z - 2) * (v.z - 2))));
  EXPECT_GT(std::fabs(v.x), 0.01f);
  EXPECT_GT(std::fabs(v.y), 0.01f);

  // Without a shooter the missile ends at once.
  EXPECT_FALSE(missile(ObjectP{}));
}

// Flight: the segment of the frame is tested, then gravity takes a fixed step per frame
// whatever the frame's length, and the move follows the frame's length; out of life the
// missile goes without an impact.
TEST_F(Salvo, MissileFallsBallistically) {
  for (const f32 delta : {1.0f, 2.0f}) {
    *g_ft_delta_60HzTicks = delta;
    segments.clear();
    const ObjectP o = missile(player, 0, 3);
    step(o, 2);
    EXPECT_TRUE(near(-0.2f, proj(o)->velocity.y)) << delta;
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_TRUE(vec_near(Vec4{-5, -0.1f * delta, 5 * delta, 1}, segments[1].first)) << delta;
    EXPECT_TRUE(vec_near(Vec4{-5, -0.1f * delta - 0.1f * delta, 10 * delta, 1}, segments[1].second)) << delta;
    EXPECT_TRUE(vec_near(Vec4{-5, -0.3f * delta, 10 * delta, 1}, o->pos)) << delta;
    EXPECT_EQ(o->state, OBJ_ACTIVE);
    step(o);
    EXPECT_EQ(o->state, OBJ_DYING);
    EXPECT_EQ(work(o)->flight_state, PROJ_FLYING);
  }
  EXPECT_EQ(impacts->count(), 0u);
  EXPECT_EQ(probe_limits[0], 500.0f);
  EXPECT_EQ(masks[0], 10u);
}

// The player's missile that strikes a unit: the impact, the direct hit, and the blast with the
// same damage for every other live unit of the mask within blast_radius (inclusive) of the
// hit point; then it stays hidden for its 60 frames and goes.
TEST_F(Salvo, PlayersMissileHitsAndBlasts) {
  const Vec4 at{100, 0, 100, 1};
  const ObjectP struck = unit(at);
  const ObjectP edge = unit(Vec4{124, 32, 100, 1}, 5);  // 40 away
  unit(Vec4{124, 32.01f, 100, 1});                      // a hair further
  unit(Vec4{100, 10, 100, 1}, 3, 0x2, 0);               // dead
  unit(Vec4{100, 10, 100, 1}, 3, 0x5);                  // not of the mask
  unit(Vec4{100, 10, 100, 1}, 4);                       // not a unit
  grid_code = 1;
  grid_at = at;
  grid_object = struck;
  const ObjectP o = missile(player);
  const ObjectP trail = wpn_object(g(), work(o)->companion_handle);
  step(o);
  const ProjWorkP w = work(o);
  EXPECT_EQ(w->impact_kind, IMPACT_OBJECT);
  EXPECT_EQ(w->hit_handle, handle(struck));
  EXPECT_TRUE(vec_near(at, w->impact_pos));
  ASSERT_EQ(impacts->count(), 1u);
  ASSERT_EQ(hits->count(), 2u);
  EXPECT_EQ((*hits)[0], std::make_tuple(o, struck, s16{25}, s8{16}));
  EXPECT_EQ((*hits)[1], std::make_tuple(o, edge, s16{25}, s8{16}));
  ASSERT_EQ(event_b->count(), 1u);
  EXPECT_EQ((*event_b)[0], std::make_tuple(o, 0x05u, s32{16}));
  EXPECT_EQ(trail->state, OBJ_DYING);
  EXPECT_EQ(w->flight_state, PROJ_IMPACT);
  EXPECT_EQ(w->fuse, 60);

  grid_code = 0;
  step(o, 60);
  EXPECT_EQ(o->state, OBJ_ACTIVE);
  EXPECT_EQ(o->model_kind, 0);
  EXPECT_EQ(o->frame_flags, 0x900000u);
  step(o);
  EXPECT_EQ(o->state, OBJ_DYING);
  EXPECT_EQ(segments.size(), 1u);
  EXPECT_EQ(hits->count(), 2u);
}

// Another shooter's missile ends at its hit without effect, hit or blast; a fixed surface is
// kind 4 with its normal; a terrain hit keeps the terrain's kind and shortens the object test.
TEST_F(Salvo, OtherHitsAndShooters) {
  const Vec4 at{0, 0, 10, 1};
  const ObjectP struck = unit(at);
  grid_code = 1;
  grid_at = at;
  grid_object = struck;
  const ObjectP o = missile(aircraft(Vec4{}));
  step(o);
  EXPECT_EQ(work(o)->impact_kind, IMPACT_OBJECT);
  EXPECT_EQ(work(o)->flight_state, PROJ_IMPACT);
  EXPECT_EQ(impacts->count(), 0u);
  EXPECT_EQ(hits->count(), 0u);

  grid_code = 0x21;
  grid_at = Vec4{500, 0, 500, 1};  // out of the unit's blast
  grid_object = ObjectP{};
  const ObjectP s = missile(player);
  step(s);
  EXPECT_EQ(work(s)->impact_kind, IMPACT_SURFACE);
  EXPECT_TRUE(vec_near(Vec4{0, 1, 0, 0}, work(s)->target_history));
  EXPECT_EQ(hits->count(), 0u);

  grid_code = 0;
  terrain_kind = 2;
  terrain_at = Vec4{3, 4, 5, 1};
  terrain_distance = 6.5f;
  const ObjectP t = missile(player);
  step(t);
  EXPECT_EQ(work(t)->impact_kind, 2);
  EXPECT_TRUE(vec_near(terrain_at, work(t)->impact_pos));
  EXPECT_EQ(probe_limits.back(), 6.5f);
  EXPECT_EQ(impacts->count(), 2u);
}

// A salvo missile's step across 90 cell lines walks the real grid query: the cell walk writes
// as many entries as it lists (64 at most) into the step's own buffer, and nothing of the
// stack above the step's frame changes.
class SalvoGrid : public Salvo {
 protected:
  SalvoGrid() { fake_grid = false; }
};

TEST_F(SalvoGrid, AStepAcrossManyCellsWritesNothingOutsideItsFrame) {
  m.plant(k_TerrainMapExtent, 524288.0f);
  const ObjectP o = missile(player, 0, 3);
  o->pos = Vec4{1000, 10, 1000, 1};
  proj(o)->velocity = Vec4{90 * 2048.0f / *g_ft_delta_60HzTicks, 0, 0, 0};
  const u32 sp = m.ctx.sp();
  for (u32 a = sp; a < sp + 1024; a += 4) m.poke<u32>(a, 0x5A5A5A5Au ^ a);
  const std::vector<u8> above = m.peek_bytes(sp, 1024);
  step(o);
  EXPECT_EQ(m.peek_bytes(sp, 1024), above);
  EXPECT_EQ(m.ctx.sp(), sp);
}

// The other cases: the trail removed with the missile, the object held at the pod placed there
// (or ended without a shooter), and messages past the table ignored.
TEST_F(Salvo, TrailAndLauncherObject) {
  const ObjectP o = missile(player, 1);
  const ObjectP trail = wpn_object(g(), work(o)->companion_handle);
  SalvoMissile_Handler(g(), o, MSG_DESTROY, 0);
  EXPECT_EQ(trail->state, OBJ_DYING);

  const ObjectP held = aircraft(Vec4{9, 9, 9, 1});
  SalvoMissile_Handler(g(), o, kMsgLauncher, 0);  // nothing held yet
  work(o)->aux_handle = handle(held);
  SalvoMissile_Handler(g(), o, kMsgLauncher, 0);
  EXPECT_TRUE(vec_near(Vec4{5, 0, 0, 1}, held->pos));
  const ObjectP shooter = aircraft(Vec4{});
  const ObjectP q = missile(shooter);
  work(q)->aux_handle = handle(held);
  Obj_Destroy(g(), mgr, shooter);
  SalvoMissile_Handler(g(), q, kMsgLauncher, 0);
  EXPECT_EQ(held->state, OBJ_DYING);

  SalvoMissile_Handler(g(), o, 31, 0);
  SalvoMissile_Handler(g(), o, 255, 0);
}

TEST_F(Salvo, FunctionsAndDataAreAtTheirAddresses) {
  expect_functions_at({FUNCTION_AT(Missile_UpdateSalvo), FUNCTION_AT(SalvoMissile_Handler)});
  expect_data_at({{0x08a45230, "g_SalvoMissileHandlerTable", 124},
                  {0x08a4520c, "k_SalvoLocatorFormat", 0},
                  {0x08a451f4, "k_SalvoModelName", 0},
                  {0x08a45218, "k_SalvoScatterCentre", 4},
                  {0x08a4522c, "k_SalvoGravity", 4}});
}

}  // namespace
