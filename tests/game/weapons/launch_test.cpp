// Spawning and launching projectiles, the statistics, the impact's blast and surface effect,
// and the hit with the match's same-side rule.
#include <cstring>

#include "tests/game/weapons/projectile_fixture.h"

namespace {

using Launch = ProjectileTest;

u32 launched_by_player() { return g_Config->counters[0]; }
u32 launched_at_player() { return g_Config->counters[1]; }

// The four init bytes reach the creation: the kind from the weapon's absolute value, a
// negative weapon hides the projectile until it flies, the remote byte fixes the seeker cone.
TEST_F(Launch, InitBytesReachTheCreation) {
  const ObjectP p = spawn(-7, -1, -1, 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(work(p)->wpn_kind, 7);
  EXPECT_EQ(work(p)->wpn_row.addr(), row(7).addr());
  EXPECT_EQ(work(p)->proj_flags & (PROJ_HIDDEN_UNTIL_FLYING | PROJ_REMOTE_COPY),
            PROJ_HIDDEN_UNTIL_FLYING | PROJ_REMOTE_COPY);
  EXPECT_NE(proj(p)->side_flags & OBJ140_HIDDEN, 0u);
  EXPECT_EQ(Obj_GetOwner(g(), p), player);
  const ObjectP q = spawn(7);
  EXPECT_EQ(work(q)->proj_flags & (PROJ_HIDDEN_UNTIL_FLYING | PROJ_REMOTE_COPY), 0u);
}

// Wpn_Launch fixes the spread at 255 whatever the record held, and the launch is counted once
// for a counted class fired by the player, never for class 3.
TEST_F(Launch, CarriedLaunchUsesFixedOffsetsAndCountsCountedClasses) {
  row(4)->weapon_class = kUncountedClass;
  for (s32 kind : {5, 4}) {
    const ObjectP p = spawn(static_cast<s8>(kind));
    const LaunchRecordP r(wpn_mem::kScratch);
    guest_fill(r, 0, sizeof(LaunchRecord));
    r->velocity = Vec4{0, 0, -3, 0};
    r->speed = 3.0f;
    r->spread = 2;
    Wpn_Launch(g(), player, p, r);
    EXPECT_EQ(r->spread, -1);
    EXPECT_EQ(work(p)->flight_state, PROJ_FLYING);
    EXPECT_EQ(work(p)->lead_offset, -1.0f);
    EXPECT_EQ(work(p)->side_offset, -1.0f);
    EXPECT_TRUE(vec_near(Vec4{0, 0, -3, 0}, proj(p)->velocity));
  }
  EXPECT_EQ(launched_by_player(), 1u);
}

// A unit's launch without a direction aims from shooter to target at the speed; a launch at the
// player is counted as such.
TEST_F(Launch, UnitLaunchWithoutDirectionAimsAtTheTarget) {
  const ObjectP unit = aircraft(Vec4{100, 50, 0, 0});
  proj(player)->pos = Vec4{100, 50, 40, 0};
  Wpn_UnitLaunch(g(), unit, player, 6, 0xff, Vec4P{}, 2.0f);
  ASSERT_EQ(projectiles().size(), 1u);
  const ObjectP p = projectiles()[0];
  EXPECT_TRUE(vec_near(Vec4{100, 50, 0, 0}, proj(p)->pos));
  EXPECT_TRUE(vec_near(Vec4{0, 0, 2, 0}, proj(p)->velocity));
  EXPECT_EQ(work(p)->seek_target, handle(player));
  EXPECT_NE(work(p)->proj_flags & PROJ_AT_PLAYER, 0u);
  EXPECT_EQ(launched_at_player(), 1u);
  EXPECT_EQ(launched_by_player(), 0u);
}

struct LaunchAtCase {
  const char* desc;
  Vec4 end;
  s16 frames;
  u8 vanish;
  bool launched;
  Vec4 velocity;  // the unit direction
  f32 speed;
  s16 life;
  s16 fuse;
};

// Wpn_LaunchAt: nothing for n <= 0; straight up when the end lies above or below; the vanish
// flag ends the life at the end point, before the fuse.
TEST_F(Launch, LaunchAtAPoint) {
  const Vec4 a{10, 0, 10, 0};
  // vs = |dy| / n - n * 0.05
  const LaunchAtCase cases[] = {
      {"no frames", {10, 0, 50, 0}, 0, 0, false, {}, 0, 0, 0},
      {"negative frames", {10, 0, 50, 0}, -3, 0, false, {}, 0, 0, 0},
      {"straight up", {10, 40, 10, 0}, 10, 0, true, {0, 1, 0, 0}, 3.5f, 100, 10},
      {"straight down", {10, -40, 10, 0}, 10, 0, true, {0, 1, 0, 0}, 3.5f, 100, 10},
      {"vanishing", {10, 0, 50, 0}, 20, 1, true, {0, -0.4472136f, 0.8944272f, 0}, 2.2360680f, 20, 50},
  };
  for (const LaunchAtCase& c : cases) {
    SCOPED_TRACE(c.desc);
    m.poke<Vec4>(wpn_mem::kScratch + 0x100, a);
    m.poke<Vec4>(wpn_mem::kScratch + 0x110, c.end);
    const s32 before = mgr->live_count;
    Wpn_LaunchAt(g(), player, Vec4P(wpn_mem::kScratch + 0x100), Vec4P(wpn_mem::kScratch + 0x110), c.frames, 3,
                 c.vanish);
    ASSERT_EQ(mgr->live_count, before + (c.launched ? 1 : 0));
    if (!c.launched) continue;
    const ObjectP p = projectiles()[0];
    EXPECT_TRUE(vec_near(a, proj(p)->pos));
    EXPECT_TRUE(vec_near(c.velocity, proj(p)->velocity, 1e-3f));
    EXPECT_TRUE(near(c.speed, work(p)->cur_speed, 1e-3f));
    EXPECT_EQ(work(p)->life_left, c.life);
    EXPECT_EQ(work(p)->fuse, c.fuse);
    EXPECT_EQ(work(p)->seek_target, 0u);
    // The spread the game leaves unset is the fixed one: no random draws.
    EXPECT_EQ(work(p)->lead_offset, -1.0f);
    Obj_Destroy(g(), mgr, p);
  }
}

// A vanishing shot ends at frame n: removed by its life, no impact routine, no blast.
TEST_F(Launch, VanishingShotEndsWithoutABlast) {
  m.poke<Vec4>(wpn_mem::kScratch + 0x100, Vec4{0, 0, 0, 0});
  m.poke<Vec4>(wpn_mem::kScratch + 0x110, Vec4{0, 0, 60, 0});
  Wpn_LaunchAt(g(), player, Vec4P(wpn_mem::kScratch + 0x100), Vec4P(wpn_mem::kScratch + 0x110), 6, 3, 1);
  const ObjectP p = projectiles()[0];
  update(p, 5);
  EXPECT_EQ(p->state, OBJ_ACTIVE);
  update(p);
  EXPECT_EQ(p->state, OBJ_DYING);
  EXPECT_EQ(impact_calls(), 0u);
  EXPECT_TRUE(msgs_of("blast").empty());
}

// An impact on a special surface spawns the effect turned to the surface normal and a blast
// of impact kind 3 at the impact point, owned by the projectile, which then lingers.
TEST_F(Launch, SurfaceImpactSpawnsTheEffectThenAKind3Blast) {
  const ObjectP p = spawn(5);
  proj(p)->pos = Vec4{1, 2, 3, 0};
  work(p)->impact_pos = Vec4{7, 8, 9, 0};
  work(p)->target_history = Vec4{0, 1, 0, 0};
  work(p)->impact_kind = IMPACT_SURFACE;
  Wpn_SpawnImpact(g(), p, work(p));

  const auto fx = msgs_of("effect");
  ASSERT_EQ(fx.size(), 1u);
  const ObjectP e(fx[0].obj);
  EXPECT_EQ(e->subtype & 0xFFF, 0x44B);
  EXPECT_TRUE(vec_near(Vec4{7, 8, 9, 0}, e->pos));
  EXPECT_TRUE(near(-kPi / 2, proj(e)->rotation.x));
  ASSERT_EQ(param_b->count(), 1u);
  EXPECT_EQ(std::get<1>((*param_b)[0]), 1.5f);
  ASSERT_EQ(replay.size(), 1u);
  EXPECT_EQ(replay[0].kind, 6u);
  ASSERT_EQ(replay[0].payload.size(), 28u);
  EXPECT_EQ(replay[0].payload[24] | replay[0].payload[25] << 8, 75);
  EXPECT_EQ(replay[0].payload[26], 25);
  const auto blast = msgs_of("blast");
  ASSERT_EQ(blast.size(), 1u);
  EXPECT_EQ(ObjectP(blast[0].obj)->owner_handle, handle(p));
  EXPECT_TRUE(vec_near(Vec4{7, 8, 9, 0}, blast[0].owner_pos));
  ASSERT_EQ(blast[0].init.size(), 28u);
  f32 size;
  std::memcpy(&size, &blast[0].init[4], 4);
  EXPECT_EQ(size, 12.0f);
  EXPECT_EQ(blast[0].init[8], 2 + 9);
  EXPECT_EQ(blast[0].init[9], IMPACT_OBJECT);
  EXPECT_TRUE(vec_near(Vec4{1, 2, 3, 0}, proj(p)->pos));
  EXPECT_EQ(work(p)->impact_kind, IMPACT_OBJECT);
  EXPECT_EQ(work(p)->flight_state, PROJ_IMPACT);
  EXPECT_EQ(work(p)->fuse, 60);
}

// The tracked kind-98 projectile bursts at the given point and is put back; without one nothing.
TEST_F(Launch, TrackedProjectileExplodesAtAPoint) {
  m.poke<Vec4>(wpn_mem::kScratch + 0x100, Vec4{5, 6, 7, 0});
  *g_WpnTrackedHandle = 0;
  Wpn_ExplodeTracked(g(), Vec4P(wpn_mem::kScratch + 0x100));
  EXPECT_TRUE(msgs_of("blast").empty());
  const ObjectP p = spawn(98);
  EXPECT_EQ(*g_WpnTrackedHandle, handle(p));
  proj(p)->pos = Vec4{1, 1, 1, 0};
  proj(p)->velocity = Vec4{2, 2, 2, 0};
  Wpn_ExplodeTracked(g(), Vec4P(wpn_mem::kScratch + 0x100));
  const auto blast = msgs_of("blast");
  ASSERT_EQ(blast.size(), 1u);
  EXPECT_TRUE(vec_near(Vec4{5, 6, 7, 0}, blast[0].owner_pos));
  EXPECT_EQ(blast[0].init[9], IMPACT_FUSE);
  EXPECT_TRUE(vec_near(Vec4{1, 1, 1, 0}, proj(p)->pos));
  EXPECT_TRUE(vec_near(Vec4{2, 2, 2, 0}, proj(p)->velocity));
}

struct HitCase {
  const char* desc;
  s8 play_mode;
  s32 running;
  s8 rule;
  u32 source_flags;
  u32 target_flags;
  s16 target_slot;
  bool sent;
};

// The match's same-side rule: no hits while the match is stopped; rule 2 spares team mates,
// rule 5 only those in the first sixteen slots.
TEST_F(Launch, HitsUnderTheMatchRules) {
  const HitCase cases[] = {
      {"single play", 0, 0, 2, 0x4, 0x4, 3, true},
      {"match stopped", 2, 0, 0, 0, 0, 3, false},
      {"rule 2 team mates", 2, 1, 2, 0x4, 0x4, 30, false},
      {"rule 2 opponents", 2, 1, 2, 0x4, 0x0, 30, true},
      {"rule 5 team mate in a low slot", 2, 1, 5, 0x4, 0x4, 15, false},
      {"rule 5 team mate in a high slot", 2, 1, 5, 0x4, 0x4, 16, true},
      {"other rule", 2, 1, 1, 0x4, 0x4, 3, true},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.desc);
    play_mode = c.play_mode;
    match_running = c.running;
    match_rule = c.rule;
    const ObjectP p = spawn(5);
    const ObjectP x = aircraft(Vec4{}, 100, c.target_flags);
    x->entity_slot = c.target_slot;
    proj(p)->side_flags = c.source_flags;
    msgs.clear();
    Wpn_ApplyHit(g(), p, x, 25, 5);
    const auto hits = msgs_of("aircraft");
    EXPECT_EQ(hits.size(), c.sent ? 1u : 0u);
  }
}

// The hit record carries kind, damage and the shooter; a hit the target accepts is booked on
// the projectile, shows the player's hit notice and flags the match's hit event.
TEST_F(Launch, AcceptedHitIsBookedAndNoticed) {
  const ObjectP p = spawn(5);
  work(p)->net_shot = 0x107;
  u32 accept = 0;
  const u32 h = m.function<ObjHandlerSig>("target", [&](Game, ObjectP, u8 msg, u32 arg) {
    if (msg != MSG_HIT) return;
    const HitRecordP r(arg);
    EXPECT_EQ(r->kind, -3);
    EXPECT_EQ(r->damage, 25);
    EXPECT_EQ(r->attacker, player);
    r->result = accept;
  });
  g_ObjClassTable[11]->handler = ObjHandler(h);
  g_ObjClassTable[11]->list = 1;
  const ObjectP x = Obj_SpawnClass(g(), 11, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  Wpn_ApplyHit(g(), p, x, 25, -3);
  EXPECT_EQ(g_PlayerAircraft->state_flags & PLS_HIT_NOTICE, 0u);
  EXPECT_EQ(work(p)->proj_flags & PROJ_SCORED, 0u);
  accept = 1;
  Wpn_ApplyHit(g(), p, x, 25, -3);
  EXPECT_NE(g_PlayerAircraft->state_flags & PLS_HIT_NOTICE, 0u);
  EXPECT_EQ(g_PlayerAircraft->hit_notice_time, 3.0f);
  EXPECT_NE(work(p)->proj_flags & PROJ_SCORED, 0u);
  ASSERT_EQ(hit_events->count(), 2u);
  EXPECT_EQ(std::get<2>((*hit_events)[1]), 0x07u);
  EXPECT_EQ(std::get<3>((*hit_events)[1]), 5);
}

}  // namespace
