// The impact routines and the blast: who is hit directly and by the blast, the line of sight
// of flagged units, the rolling and carpet chains, and the probes' records.
#include <algorithm>
#include <cmath>

#include "game/world/terrain.h"
#include "tests/game/weapons/projectile_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kHostile = 0x8;   // a side bit of the player's mask (10)
constexpr u32 kFriendly = 0x1;  // none of it
constexpr u32 kNeedsLine = 0x10;
constexpr u32 kBlastProof = 0x40000000;

struct Burst {
  alignas(4) Vec4 at;  // at its floats' alignment in every element, which the packed Vec4 alone does not keep
  u8 kind;
};
struct Hit {
  u32 victim;
  s16 damage;
  s8 kind;
};

class Impacts : public ProjectileTest {
 protected:
  Impacts() { fake_impact_helpers = false; }

  void SetUp() override {
    ProjectileTest::SetUp();
    m.plant(k_BlastLineW, 1.0f);
    m.plant(k_ProbeSegmentW, 1.0f);
    m.plant(k_RollingUp, 1.0f);
    m.plant(k_RollingSideSpread, 10.0f);
    m.plant(k_RollingAheadLo, 2.0f);
    m.plant(k_RollingAheadHi, 4.0f);
    m.plant(k_RollingDamping, 0.5f);
    m.plant(k_RollingProbeBack, 3.0f);
    m.plant(k_RollingProbeDistance, 100.0f);
    m.plant(k_RollingGravity, 0.25f);
    m.plant(k_ProbeDownW, 1.0f);
    m.plant(k_ProbeDownRaise, 50.0f);
    m.plant(k_ProbeDownFloor, -1000.0f);
    m.plant(k_CarpetProbeDistance, 2000.0f);
    m.plant(k_CarpetScatter, 2.0f);
    m.plant(k_CarpetScatterHalf, 0.5f);
    m.fake(Wpn_SpawnImpact, [this](Game, ObjectP, ProjWorkP w) { bursts.push_back({w->impact_pos, w->impact_kind}); });
    m.fake(Wpn_ApplyHit, [this](Game, ObjectP, ObjectP t, s16 damage, s8 kind) {
      hits.push_back({t.addr(), damage, kind});
    });
    rays = &m.fake(Terrain_RayCast, [this](Game, CollProbeP q, u32) {
      ray_records.push_back(*q);
      return terrain_answer;
    });
    targets = &m.fake(Coll_QueryTargets, [this](Game, CollProbeP q, s32) {
      if (target_answer) {
        q->hitCode = 1;
        q->hitObject = target_answer;
      }
    });
  }

  // A struck projectile of the player's at the origin, its impact there.
  ObjectP struck(u8 impact_kind, ObjectP hit = ObjectP{}) {
    const ObjectP p = spawn(5);
    ProjWorkP w = work(p);
    proj(p)->pos = Vec4{0, 0, 0, 0};
    w->impact_pos = Vec4{0, 0, 0, 0};
    w->impact_kind = impact_kind;
    w->flight_state = PROJ_IMPACT;
    w->hit_handle = hit ? handle(hit) : 0xFFFFFFFFu;
    return p;
  }
  // A unit the blast can reach (subtype 3).
  ObjectP unit(Vec4 pos, u32 side = kHostile, u32 flags = 0, u16 subtype = 3, s16 hp = 100) {
    const ObjectP u = aircraft(pos, hp, side);
    u->subtype = subtype;
    u->flags = flags;
    return u;
  }
  std::vector<u32> victims() const {
    std::vector<u32> v;
    for (const Hit& h : hits) v.push_back(h.victim);
    return v;
  }

  std::vector<Burst> bursts;
  std::vector<Hit> hits;
  std::vector<Vec4> blast_centres;
  std::vector<CollProbe> ray_records;
  s32 terrain_answer = 0;
  u32 target_answer = 0;
  FakeCalls<CollProbeP, u32>* rays = nullptr;
  FakeCalls<CollProbeP, s32>* targets = nullptr;
};

using Routine = s32 (*)(Game, ObjectP, ProjWorkP);
s32 direct(Game g, ObjectP o, ProjWorkP w) { return Missile_ExplodeDirect(g, o, w); }
s32 blast(Game g, ObjectP o, ProjWorkP w) { return Missile_ExplodeBlast(g, o, w); }
s32 ahead(Game g, ObjectP o, ProjWorkP w) { return Missile_ExplodeAhead(g, o, w); }
s32 rolling(Game g, ObjectP o, ProjWorkP w) { return Missile_ExplodeRolling(g, o, w); }
s32 carpet(Game g, ObjectP o, ProjWorkP w) { return Missile_ExplodeCarpet(g, o, w); }

// The gate: a detonated projectile is done; a networked copy waits in the single-frame
// routines only; without an impact the single-frame routines are done at once.
TEST_F(Impacts, TheGateBeforeEveryRoutine) {
  struct Case {
    const char* desc;
    Routine routine;
    u8 detonated, impact_kind;
    bool remote;
    s32 result;
    size_t effects;
  };
  const Case cases[] = {
      {"direct, detonated", direct, 1, 3, false, 1, 0},
      {"blast, detonated", blast, 1, 3, false, 1, 0},
      {"rolling, detonated", rolling, 1, 3, false, 1, 0},
      {"carpet, detonated", carpet, 1, 3, false, 1, 0},
      {"direct, remote copy", direct, 0, 3, true, 0, 0},
      {"blast, remote copy", blast, 0, 3, true, 0, 0},
      {"ahead, remote copy", ahead, 0, 3, true, 0, 0},
      {"rolling, remote copy runs", rolling, 0, 3, true, 0, 0},  // frame 45: motion only
      {"direct, no impact", direct, 0, 0, false, 1, 0},
      {"blast, no impact", blast, 0, 0, false, 1, 0},
      {"ahead, no impact", ahead, 0, 0, false, 1, 0},
      {"rolling, no impact counts down", rolling, 0, 0, false, 0, 0},
  };
  m.fake(Missile_ProbeSegment);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    bursts.clear();
    hits.clear();
    const ObjectP p = struck(c.impact_kind, unit(Vec4{1, 0, 0, 0}));
    work(p)->detonated = c.detonated;
    if (c.remote) work(p)->proj_flags |= PROJ_REMOTE_COPY;
    EXPECT_EQ(c.routine(g(), p, work(p)), c.result);
    EXPECT_EQ(bursts.size(), c.effects);
    EXPECT_TRUE(hits.empty());
  }
}

// The direct hit strikes only a hostile object of impact kind 3; the airburst explodes one
// velocity step ahead as a plain explosion and hits nothing.
TEST_F(Impacts, DirectHitAndAirburst) {
  const ObjectP enemy = unit(Vec4{1, 0, 0, 0});
  const ObjectP friend_ = unit(Vec4{1, 0, 0, 0}, kFriendly);
  struct Case {
    const char* desc;
    u8 impact_kind;
    ObjectP target;
    size_t hits;
  };
  for (const Case& c : {Case{"fuse", IMPACT_FUSE, enemy, 0}, Case{"struck enemy", IMPACT_OBJECT, enemy, 1},
                        Case{"struck friend", IMPACT_OBJECT, friend_, 0}, Case{"surface", IMPACT_SURFACE, enemy, 0}}) {
    SCOPED_TRACE(c.desc);
    bursts.clear();
    hits.clear();
    const ObjectP p = struck(c.impact_kind, c.target);
    EXPECT_EQ(Missile_ExplodeDirect(g(), p, work(p)), 1);
    EXPECT_EQ(bursts.size(), 1u);
    ASSERT_EQ(hits.size(), c.hits);
    if (c.hits) {
      EXPECT_EQ(hits[0].victim, enemy.addr());
      EXPECT_EQ(hits[0].damage, 30);
      EXPECT_EQ(hits[0].kind, 5);
    }
    EXPECT_NE(work(p)->hit_handle, 0xFFFFFFFFu);  // the direct hit leaves the handle alone
  }

  bursts.clear();
  hits.clear();
  const ObjectP p = struck(IMPACT_OBJECT, enemy);
  proj(p)->pos = Vec4{10, 20, 30, 0};
  proj(p)->velocity = Vec4{1, -2, 3, 0};
  EXPECT_EQ(Missile_ExplodeAhead(g(), p, work(p)), 1);
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_TRUE(vec_near(Vec4{11, 18, 33, 0}, bursts[0].at));
  EXPECT_EQ(bursts[0].kind, IMPACT_FUSE);
  EXPECT_TRUE(hits.empty());
}

// The blast strikes the object hit once, directly, and every other candidate within the
// radius (inclusive) with the full damage; a gone object drops hit_handle.
TEST_F(Impacts, BlastReachesTheRadiusInclusive) {
  const ObjectP target = unit(Vec4{5, 0, 0, 0});
  const ObjectP edge = unit(Vec4{0, 0, 40, 0});
  const ObjectP beyond = unit(Vec4{0, std::nextafter(40.0f, 100.0f), 0, 0});
  const ObjectP diagonal = unit(Vec4{24, 0, -32, 0});  // 40 away
  const ObjectP p = struck(IMPACT_OBJECT, target);
  EXPECT_EQ(Missile_ExplodeBlast(g(), p, work(p)), 1);
  EXPECT_EQ(bursts.size(), 1u);
  std::vector<u32> got = victims();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], target.addr());  // directly, first
  std::sort(got.begin() + 1, got.end());
  std::vector<u32> want{edge.addr(), diagonal.addr()};
  std::sort(want.begin(), want.end());
  want.insert(want.begin(), target.addr());
  EXPECT_EQ(got, want);
  for (const Hit& h : hits) EXPECT_EQ(h.damage, 30);
  EXPECT_NE(work(p)->hit_handle, 0xFFFFFFFFu);
  (void)beyond;

  // A struck object that is not hostile drops the handle and is left to the blast's rules.
  hits.clear();
  const ObjectP friend_ = unit(Vec4{5, 0, 0, 0}, kFriendly);
  const ObjectP p2 = struck(IMPACT_OBJECT, friend_);
  Missile_ExplodeBlast(g(), p2, work(p2));
  EXPECT_EQ(work(p2)->hit_handle, 0xFFFFFFFFu);
  got = victims();
  std::sort(got.begin(), got.end());
  want = {target.addr(), edge.addr(), diagonal.addr()};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

// Who the blast may hit: hostile units of subtypes 3 and 5 alive and not blast-proof; in a
// match with rule 5 every side but the object left out; weapon 29 everyone; a projectile
// without owner no one else.
TEST_F(Impacts, BlastSideRules) {
  struct Case {
    const char* desc;
    s8 mode, rule;
    u8 kind;
    bool owned;
    u32 side, flags;
    u16 subtype;
    s16 hp;
    bool hit;
  };
  const Case cases[] = {
      {"hostile unit", 0, 0, 5, true, kHostile, 0, 3, 100, true},
      {"subtype 5", 0, 0, 5, true, kHostile, 0, 5, 100, true},
      {"subtype 4", 0, 0, 5, true, kHostile, 0, 4, 100, false},
      {"destroyed", 0, 0, 5, true, kHostile, 0, 3, 0, false},
      {"blast-proof", 0, 0, 5, true, kHostile | kBlastProof, 0, 3, 100, false},
      {"own side", 0, 0, 5, true, kFriendly, 0, 3, 100, false},
      {"own side, match rule 5", 2, 5, 5, true, kFriendly, 0, 3, 100, true},
      {"own side, rule 5 outside a match", 0, 5, 5, true, kFriendly, 0, 3, 100, false},
      {"own side, match rule 4", 2, 4, 5, true, kFriendly, 0, 3, 100, false},
      {"own side, weapon 29", 0, 0, 29, true, kFriendly, 0, 3, 100, true},
      {"no owner", 0, 0, 5, false, kHostile, 0, 3, 100, false},
      {"no owner, weapon 29", 0, 0, 29, false, kHostile, 0, 3, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    hits.clear();
    play_mode = c.mode;
    match_rule = c.rule;
    const ObjectP u = unit(Vec4{10, 0, 0, 0}, c.side, c.flags, c.subtype, c.hp);
    const ObjectP p = struck(IMPACT_FUSE);
    work(p)->wpn_kind = c.kind;
    Missile_ApplyAreaDamage(g(), p, ObjectP{}, c.owned ? 10u : 0u);
    EXPECT_EQ(hits.size(), c.hit ? 1u : 0u);
    if (c.hit) { EXPECT_EQ(hits[0].kind, static_cast<s8>(c.kind)); }
    Obj_SetState(g(), u, OBJ_DYING);
    u->hit_points = 0;
  }
  // Rule 5 still never hits the object left out.
  hits.clear();
  play_mode = 2;
  match_rule = 5;
  const ObjectP a = unit(Vec4{1, 0, 0, 0}, kFriendly);
  const ObjectP b = unit(Vec4{2, 0, 0, 0}, kHostile);
  Missile_ApplyAreaDamage(g(), struck(IMPACT_FUSE), b, 10);
  EXPECT_EQ(victims(), (std::vector<u32>{a.addr()}));
}

// A unit flagged for line of sight is hit only when neither terrain nor another target lies
// on the line from one unit beyond the explosion to it.
TEST_F(Impacts, FlaggedUnitsNeedAClearLine) {
  const ObjectP u = unit(Vec4{0, 0, -20, 0}, kHostile, kNeedsLine);
  const ObjectP other = unit(Vec4{0, 0, -10, 0}, kHostile);
  struct Case {
    const char* desc;
    s32 terrain;
    u32 first_target;
    bool hit;
  };
  const Case cases[] = {
      {"in the open", 0, 0, true},
      {"behind a hill", 2, 0, false},
      {"shielded by another target", 0, other.addr(), false},
      {"the line finds the unit itself", 0, u.addr(), true},
  };
  const ObjectP p = struck(IMPACT_FUSE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    hits.clear();
    ray_records.clear();
    terrain_answer = c.terrain;
    target_answer = c.first_target;
    Missile_ApplyBlastHit(g(), p, u, 25, 7, work(p), 400.0f);
    EXPECT_EQ(hits.size(), c.hit ? 1u : 0u);
    ASSERT_EQ(ray_records.size(), 1u);
    const CollProbe& q = ray_records[0];
    EXPECT_TRUE(vec_near(Vec4{0, 0, 1, 1}, q.start));
    EXPECT_TRUE(vec_near(Vec4{0, 0, -20, 1}, q.end));
    EXPECT_TRUE(vec_near(Vec4{0, 0, -21, 0}, q.delta));
    EXPECT_TRUE(near(21.0f, q.length));
    EXPECT_TRUE(near(21.0f, q.hitDist));
    EXPECT_EQ(q.cellCount, 0);
    EXPECT_NE(q.cells, 0u);
  }
  EXPECT_EQ(std::get<1>((*rays)[0]), 1u);
  EXPECT_EQ(std::get<1>((*targets)[0]), 0);
  EXPECT_EQ(targets->count(), 3u);  // not asked once the terrain is in the way

  // Without the flag the unit is hit whatever lies between, and nothing is probed.
  hits.clear();
  rays->calls.clear();
  terrain_answer = 2;
  Missile_ApplyBlastHit(g(), p, other, 25, 7, work(p), 100.0f);
  EXPECT_EQ(hits.size(), 1u);
  EXPECT_EQ(rays->count(), 0u);
}

// The segment probe casts terrain (mode 0) then targets (mode 1) over start..end; the downward
// probe terrain (mode 1) then targets (mode 0) from above the point, or from it, to the floor.
// A hit writes point, distance and object and answers its kind; no hit answers the terrain's
// code and writes nothing.
TEST_F(Impacts, Probes) {
  const Vec4P out(wpn_mem::kScratch);
  const Ptr<u32> obj(wpn_mem::kScratch + 16);
  const Ptr<f32> dist(wpn_mem::kScratch + 20);
  const Vec4P a(wpn_mem::kScratch + 32);
  const Vec4P b(wpn_mem::kScratch + 48);
  *a = Vec4{1, 2, 3, 9};
  *b = Vec4{1, 2, -7, 9};

  *out = Vec4{};
  *obj = 0;
  *dist = 50.0f;
  terrain_answer = 2;
  EXPECT_EQ(Missile_ProbeSegment(g(), out, obj, dist, a, b), 2);  // the fake writes no hit code
  EXPECT_EQ(*dist, 50.0f);
  ASSERT_EQ(ray_records.size(), 1u);
  EXPECT_TRUE(vec_near(Vec4{1, 2, 3, 1}, ray_records[0].start));
  EXPECT_TRUE(vec_near(Vec4{1, 2, -7, 1}, ray_records[0].end));
  EXPECT_TRUE(vec_near(Vec4{0, 0, -1, 0}, ray_records[0].dir));
  EXPECT_EQ(ray_records[0].hitDist, 50.0f);
  EXPECT_EQ(std::get<1>((*rays)[0]), 0u);
  EXPECT_EQ(std::get<1>((*targets)[0]), 1);

  m.fake(Coll_QueryTargets, [](Game, CollProbeP q, s32) {
    q->hitCode = 0x26;
    q->hitPos = Vec4{4, 5, 6, 1};
    q->hitDist = 12.5f;
    q->hitObject = 0x09001234;
  });
  EXPECT_EQ(Missile_ProbeSegment(g(), out, obj, dist, a, b), 2);  // 0x26 & 3
  EXPECT_TRUE(vec_near(Vec4{4, 5, 6, 1}, *out));
  EXPECT_EQ(*dist, 12.5f);
  EXPECT_EQ(*obj, 0x09001234u);

  auto& down_targets = m.fake(Coll_QueryTargets);
  ray_records.clear();
  rays->calls.clear();
  for (s32 at_point : {0, 1}) {
    SCOPED_TRACE(at_point);
    *dist = 70.0f;
    terrain_answer = 0;
    EXPECT_EQ(Missile_ProbeDown(g(), out, obj, dist, a, at_point), 0);
  }
  ASSERT_EQ(ray_records.size(), 2u);
  EXPECT_TRUE(vec_near(Vec4{1, 52, 3, 1}, ray_records[0].start));
  EXPECT_TRUE(vec_near(Vec4{1, 2, 3, 1}, ray_records[1].start));
  EXPECT_TRUE(vec_near(Vec4{1, -1000, 3, 1}, ray_records[0].end));
  EXPECT_EQ(ray_records[0].hitDist, 70.0f);
  EXPECT_EQ(std::get<1>((*rays)[0]), 1u);
  EXPECT_EQ(std::get<1>(down_targets[0]), 0);
}

// The rolling chain over its 46 calls: bursts on even frames alternating sides (side_sign 1
// first: to the left of travel along -z), a hit with blast on every sixth; it slides and falls
// while the probe finds nothing and stops at the hit point with no vertical speed.
TEST_F(Impacts, RollingChain) {
  const ObjectP target = unit(Vec4{100, 0, 0, 0}, kFriendly);
  auto& area = m.fake(Missile_ApplyAreaDamage);
  bool ground = false;
  auto& probes_seen = m.fake(Missile_ProbeSegment, [&](Game, Vec4P hit, Ptr<u32> o, Ptr<f32> d, Vec4P s, Vec4P e) {
    if (!ground) return 0;
    *hit = Vec4{s->x, -5, e->z, 0};
    *o = target.addr();
    return 1;
  });
  const ObjectP p = struck(IMPACT_OBJECT);
  proj(p)->velocity = Vec4{0, 0, -4, 0};
  work(p)->target_history = Vec4{0, 0, -2, 0};

  // The first frame (45): motion only. No hit: the projectile falls along its damped path.
  EXPECT_EQ(Missile_ExplodeRolling(g(), p, work(p)), 0);
  EXPECT_TRUE(bursts.empty());
  EXPECT_TRUE(vec_near(Vec4{0, -0.25f, -2, 0}, proj(p)->velocity));  // x and z halved, y falls
  EXPECT_TRUE(vec_near(Vec4{0, 0, -4, 0}, proj(p)->pos));            // 2 ticks of the damped speed
  EXPECT_TRUE(vec_near(proj(p)->pos, work(p)->impact_pos));
  ASSERT_EQ(probes_seen.count(), 1u);

  // Frame 44: a burst at r1 + 4 = 9 to the side and r2 = 3 ahead of the impact point.
  const Vec4 before = work(p)->impact_pos;
  Missile_ExplodeRolling(g(), p, work(p));
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_TRUE(vec_near(Vec4{before.x - 9, before.y, before.z - 3, before.w}, bursts[0].at));
  EXPECT_EQ(work(p)->side_sign, -1);

  // The ground from frame 43 on: the projectile stops on it, crediting what it found.
  ground = true;
  Missile_ExplodeRolling(g(), p, work(p));
  EXPECT_EQ(proj(p)->pos.y, -5.0f);
  EXPECT_EQ(proj(p)->velocity.y, 0.0f);
  EXPECT_EQ(work(p)->hit_handle, handle(target));

  s32 calls = 3, result = 0;
  while (result == 0 && calls < 100) {
    result = Missile_ExplodeRolling(g(), p, work(p));
    ++calls;
  }
  EXPECT_EQ(calls, 46);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(bursts.size(), 22u);
  for (size_t i = 0; i < bursts.size(); ++i) {
    SCOPED_TRACE(i);
    // Along -z the side is x: odd bursts to +x of the stopped projectile, even ones to -x.
    EXPECT_EQ(bursts[i].at.x > proj(p)->pos.x, i % 2 == 1);
  }
  EXPECT_EQ(area.count(), 7u);
  EXPECT_EQ(hits.size(), 0u);  // what it rolls onto is not hostile
  EXPECT_EQ(Missile_ExplodeRolling(g(), p, work(p)), 1);
  EXPECT_EQ(bursts.size(), 22u);
}

// The carpet over its 46 calls: two bursts scattered by the blast radius at ground height on
// every even frame, a hit with blast centred on the ground point on every fourth.
TEST_F(Impacts, CarpetChain) {
  auto& area = m.fake(Missile_ApplyAreaDamage,
                      [this](Game, ObjectP o, ObjectP, u32) { blast_centres.push_back(work_of(o)->impact_pos); });
  m.fake(Missile_ProbeDown, [](Game, Vec4P hit, Ptr<u32>, Ptr<f32>, Vec4P at, s32) {
    *hit = *at;
    hit->y = -30.0f;
    return 2;
  });
  m.fake(Rand_FloatRange, [](Game, f32, f32 hi) { return hi; });  // (2 - 0.5) × 40 = 60 out
  const ObjectP enemy = unit(Vec4{0, -30, 0, 0});
  const ObjectP p = struck(IMPACT_OBJECT, enemy);
  proj(p)->pos = Vec4{0, 100, 0, 0};
  proj(p)->velocity = Vec4{1, -3, 0, 0};
  s32 calls = 0, result = 0;
  while (result == 0 && calls < 100) {
    result = Missile_ExplodeCarpet(g(), p, work(p));
    ++calls;
  }
  EXPECT_EQ(calls, 46);
  EXPECT_EQ(bursts.size(), 44u);
  EXPECT_TRUE(vec_near(Vec4{1 + 60, -30, 60, 0}, bursts[0].at));  // frame 44: after one step
  EXPECT_EQ(area.count(), 11u);
  for (const Vec4& c : blast_centres) EXPECT_EQ(c.y, -30.0f);
  EXPECT_EQ(hits.size(), 11u);                               // the hostile object struck, on every blast frame
  EXPECT_TRUE(vec_near(Vec4{45, 100, 0, 0}, proj(p)->pos));  // 45 unscaled steps, level
}

// A carpet that loses the ground under it still runs that frame at the old ground height (its
// bursts, its blast, its step), then ends, so the handler's fuse removes it instead of leaving
// it in its impact state for good.
TEST_F(Impacts, CarpetWithoutGroundEndsAfterItsFrame) {
  auto& area = m.fake(Missile_ApplyAreaDamage,
                      [this](Game, ObjectP o, ObjectP, u32) { blast_centres.push_back(work_of(o)->impact_pos); });
  m.fake(Missile_ProbeDown);
  m.fake(Rand_FloatRange, [](Game, f32, f32 hi) { return hi; });
  *g_WpnImpactRoutines[0] = Missile_ExplodeCarpet.addr;
  const ObjectP p = struck(IMPACT_OBJECT);
  work(p)->fuse = 0;
  work(p)->burst_frames = 44;  // a burst frame and a blast frame
  work(p)->impact_pos = Vec4{0, -30, 0, 0};
  proj(p)->pos = Vec4{0, 100, 0, 0};
  proj(p)->velocity = Vec4{1, -3, 0, 0};
  EXPECT_EQ(Missile_ExplodeCarpet(g(), p, work(p)), 1);
  EXPECT_EQ(work(p)->impact_kind, IMPACT_NONE);
  ASSERT_EQ(bursts.size(), 2u);
  for (const auto& b : bursts) EXPECT_EQ(b.at.y, -30.0f);
  EXPECT_EQ(area.count(), 1u);
  ASSERT_EQ(blast_centres.size(), 1u);
  EXPECT_EQ(blast_centres[0].y, -30.0f);
  EXPECT_TRUE(vec_near(Vec4{1, 100, 0, 0}, proj(p)->pos));

  const ObjectP q = struck(IMPACT_OBJECT);
  work(q)->fuse = 2;
  update(q, 3);
  EXPECT_EQ(work(q)->detonated, 1);
  EXPECT_EQ(q->state, OBJ_DYING);
}

TEST_F(Impacts, Registration) {
  expect_functions_at(
      {FUNCTION_AT(Missile_ExplodeDirect), FUNCTION_AT(Missile_ExplodeBlast), FUNCTION_AT(Missile_ExplodeAhead),
       FUNCTION_AT(Missile_ExplodeRolling), FUNCTION_AT(Missile_ExplodeCarpet), FUNCTION_AT(Missile_ApplyAreaDamage),
       FUNCTION_AT(Missile_ApplyBlastHit), FUNCTION_AT(Missile_ProbeSegment), FUNCTION_AT(Missile_ProbeDown)});
  expect_data_at({{0x08a452d0, "k_BlastLineW", 4}, {0x08a4530c, "k_CarpetScatterHalf", 4}});
}

}  // namespace
