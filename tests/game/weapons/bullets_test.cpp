// The mission's cannon shots: the pool's turn-taking, the step (life, floor, segment query,
// hits and their side rule, the player's hit slot), the impact, the player's aimed shot and the
// units' shots, with their replay events.
#include <cmath>
#include <cstring>

#include "game/engine/resources/res_registry.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player_combat.h"
#include "tests/game/weapons/bullet_fixture.h"

namespace {

using namespace gun_mem;
using Bullets = BulletTest;

Vec4 pos_of(BulletP r) { return Vec4{r->pos[0], r->pos[1], r->pos[2], 0}; }
Vec4 vel_of(BulletP r) { return Vec4{r->vel[0], r->vel[1], r->vel[2], 0}; }

template <typename T>
T payload_as(const ReplayEvent& e) {
  T t;
  EXPECT_EQ(e.payload.size(), sizeof(T));
  std::memcpy(&t, e.payload.data(), sizeof(T));
  return t;
}

TEST_F(Bullets, MissionStartReadsTheTablesAndEmptiesThePool) {
  for (s32 i : {0, 255}) bullet(i)->active = 1;
  *g_BulletNext = 9;
  g_GunShotState->hit_slots[0] = 3;
  g_GunShotState->hit_count = 1;
  Gun_Init(g());
  EXPECT_EQ(*g_GunPrmRows, kGunRows);
  EXPECT_EQ(Gun_PrmRow(g(), 3).addr(), kGunRows + 24);
  EXPECT_EQ(*g_TracerTexA, kTexA & 0xFFFF);
  EXPECT_EQ(*g_TracerTexB, kTexB & 0xFFFF);
  EXPECT_EQ(bullet(0)->active, 0);
  EXPECT_EQ(bullet(255)->active, 0);
  EXPECT_EQ(*g_BulletNext, 0);
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(g_GunShotState->hit_slots[i], -1);
  EXPECT_EQ(g_GunShotState->hit_count, 0);
}

// Shots take the records in turn: with 256 in flight the next replaces the oldest, which is
// gone without an impact.
TEST_F(Bullets, TheShotAfter256LiveOnesReplacesTheOldest) {
  const ObjectP shooter = aircraft(Vec4{}, 100, 0x2);
  for (s32 i = 0; i < 256; ++i) unit_shot(shooter, Vec4{static_cast<f32>(i), 0, 0, 0}, Vec4{0, 0, -1, 0});
  EXPECT_EQ(*g_BulletNext, 0);
  for (s32 i = 0; i < 256; ++i) ASSERT_EQ(bullet(i)->active, 1);
  unit_shot(shooter, Vec4{-7, 1, 2, 0}, Vec4{0, 1, 0, 0});
  EXPECT_EQ(*g_BulletNext, 1);
  EXPECT_TRUE(vec_near(Vec4{-7, 1, 2, 0}, pos_of(bullet(0))));
  EXPECT_TRUE(vec_near(Vec4{0, 1, 0, 0}, vel_of(bullet(0))));
  EXPECT_EQ(bullet(0)->hit_mask, 13u);
  EXPECT_EQ(bullet(0)->owner_handle, handle(shooter));
  EXPECT_TRUE(msgs_of("effect").empty());
  EXPECT_EQ(sounds->count(), 0u);
}

// Without an owner the side mask is left as it was; the owner handle is 0.
TEST_F(Bullets, ARecordFilledWithoutAnOwnerKeepsItsMask) {
  bullet(4)->hit_mask = 0xABCD;
  const Vec4P p(wpn_mem::kScratch), v(wpn_mem::kScratch + 16);
  *p = Vec4{1, 2, 3, 99};
  *v = Vec4{4, 5, 6, 99};
  bullet(4)->pos[0] = 0;
  Bullet_Init(g(), bullet(4), ObjectP{}, p, v, -3, 2, 0, 12.5f);
  EXPECT_EQ(bullet(4)->hit_mask, 0xABCDu);
  EXPECT_EQ(bullet(4)->owner_handle, 0u);
  EXPECT_EQ(bullet(4)->damage, -3);
  EXPECT_EQ(bullet(4)->tracer_kind, 2);
  EXPECT_EQ(bullet(4)->collides, 0);
  EXPECT_EQ(bullet(4)->active, 1);
  EXPECT_EQ(bullet(4)->life, 12.5f);
  EXPECT_TRUE(vec_near(Vec4{1, 2, 3, 0}, pos_of(bullet(4))));
  EXPECT_TRUE(vec_near(Vec4{4, 5, 6, 0}, vel_of(bullet(4))));
}

// Life counts down by the frame delta (2 ticks); reaching exactly 0 frees the record before
// it moves. A visual-only shot is never queried and ends silently below the floor.
TEST_F(Bullets, LifeAndTheFloorEndShotsSilently) {
  const ObjectP shooter = aircraft(Vec4{}, 100, 0);
  gun_row(0)->life_scale = 4.0f;
  unit_shot(shooter, Vec4{0, 0, 0, 0}, Vec4{0, 0, -1, 0});
  unit_shot(shooter, Vec4{0, -48, 0, 0}, Vec4{0, -0.5f, 0, 0}, 0, 0);
  step_all();
  EXPECT_TRUE(vec_near(Vec4{0, 0, -2, 0}, pos_of(bullet(0))));
  EXPECT_EQ(bullet(0)->life, 2.0f);
  EXPECT_EQ(bullet(1)->active, 1);  // y -49
  step_all();
  EXPECT_EQ(bullet(0)->active, 0);
  EXPECT_EQ(bullet(0)->owner_handle, 0u);
  EXPECT_EQ(bullet(0)->life, 0.0f);
  EXPECT_TRUE(vec_near(Vec4{0, 0, -2, 0}, pos_of(bullet(0))));  // not moved in its last frame
  EXPECT_EQ(bullet(1)->active, 0);                              // y -50 is not below the floor
  EXPECT_EQ(query_masks.size(), 1u);                            // only the first shot, once
  EXPECT_EQ(query_masks[0], 10u);
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(sounds->count(), 0u);
}

TEST_F(Bullets, TheFloorIsStrictAndAVisualShotNeverHits) {
  const ObjectP shooter = aircraft(Vec4{}, 100, 0);
  const ObjectP t = target(Vec4{}, 0xF);
  unit_shot(shooter, Vec4{0, -49, 0, 0}, Vec4{0, -0.5f, 0, 0}, 0, 0);
  unit_shot(shooter, Vec4{0, -49, 0, 0}, Vec4{0, -0.6f, 0, 0}, 0, 0);
  script_hit(t, 1, Vec4{});
  step_all();
  EXPECT_EQ(bullet(0)->active, 1);
  EXPECT_EQ(bullet(1)->active, 0);
  EXPECT_TRUE(query_masks.empty());
  EXPECT_TRUE(hits.empty());
}

// The query's segment: the shot's move this frame, w the probe constant, and its side mask.
TEST_F(Bullets, TheSegmentQueryCoversTheFramesMove) {
  Vec4 start{}, end{}, delta{}, dir{};
  f32 length = 0, dist = 0;
  m.fake(Obj_QueryCollision, [&](Game, CollProbeP q, u32 mask) -> u8 {
    start = q->start, end = q->end, delta = q->delta, dir = q->dir, length = q->length, dist = q->hitDist;
    query_masks.push_back(mask);
    return 0;
  });
  unit_shot(aircraft(Vec4{}, 100, 0x2), Vec4{1, 2, 3, 0}, Vec4{3, 0, 4, 0});
  step_all();
  EXPECT_TRUE(vec_near(Vec4{1, 2, 3, 1}, start));
  EXPECT_TRUE(vec_near(Vec4{7, 2, 11, 1}, end));
  EXPECT_TRUE(vec_near(Vec4{6, 0, 8, 0}, delta));
  EXPECT_TRUE(vec_near(Vec4{0.6f, 0, 0.8f, 0}, dir));
  EXPECT_TRUE(near(10.0f, length));
  EXPECT_EQ(dist, 1.0e6f);
  EXPECT_EQ(query_masks, std::vector<u32>{13u});
}

// What a hit does, case by case: the message, the notice, the player's hit slot, the impact.
TEST_F(Bullets, HitsFollowTheSideRuleAndFillTheHitSlotOnce) {
  struct Case {
    const char* what;
    bool by_player;
    u32 target_flags;
    s16 slot;
    u32 answer;
    s8 count_before;
    bool message;
    bool notice;
    s16 slot_after;
    s8 count_after;
  } cases[] = {
      {"player hit, answered", true, 0x8, 7, 1, 0, true, true, 7, 1},
      {"player hit, not answered", true, 0x2, 7, 0, 0, true, false, 7, 1},
      {"no shared side bit", true, 0x5, 7, 1, 0, false, false, -1, 0},
      {"negative entity slot", true, 0x8, -1, 1, 0, true, true, -1, 0},
      {"second hit keeps the first", true, 0x8, 9, 1, 1, true, true, 4, 1},
      {"negative count counts as 0", true, 0x8, 9, 1, -3, true, true, 9, 1},
      {"unit's hit", false, 0x8, 7, 1, 0, true, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Gun_Init(g());
    hits.clear();
    msgs.clear();
    sounds->calls.clear();
    g_PlayerAircraft->state_flags = 0;
    if (c.count_before > 0) g_GunShotState->hit_slots[0] = 4;
    g_GunShotState->hit_count = c.count_before;
    const ObjectP t = target(Vec4{0, 0, -5, 0}, c.target_flags, c.slot, c.answer);
    const ObjectP shooter = c.by_player ? player : aircraft(Vec4{}, 100, 0);
    unit_shot(shooter, Vec4{}, Vec4{0, 0, -4, 0});
    bullet(0)->damage = 42;
    script_hit(t, 0x5, Vec4{0, 0, -5, 1});  // hit byte 5: kind 1
    step_all();

    ASSERT_EQ(hits.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(hits[0].target, t.addr());
      EXPECT_EQ(hits[0].kind, -1);
      EXPECT_EQ(hits[0].damage, 42);
      EXPECT_EQ(hits[0].attacker, shooter.addr());
    }
    EXPECT_EQ((g_PlayerAircraft->state_flags & PLS_HIT_NOTICE) != 0, c.notice);
    EXPECT_EQ(g_GunShotState->hit_slots[0], c.slot_after);
    EXPECT_EQ(g_GunShotState->hit_count, c.count_after);
    // The shot ends at the hit with its impact, message or not.
    EXPECT_EQ(bullet(0)->active, 0);
    EXPECT_EQ(msgs_of("effect").size(), 1u);
    EXPECT_EQ(sounds->count(), 1u);
  }
}

// A shooter that is gone is never the player, even while the player has no object.
TEST_F(Bullets, AShooterThatIsGoneCountsNoPlayerHit) {
  *g_PlayerTransform = ObjectP{};
  const ObjectP t = target(Vec4{0, 0, -5, 0}, 0x8, 7, 1);
  const ObjectP shooter = aircraft(Vec4{}, 100, 0);
  unit_shot(shooter, Vec4{}, Vec4{0, 0, -4, 0});
  bullet(0)->owner_handle = 0x7FF;  // names no object, as a handle cleared to its low bits
  script_hit(t, 1, Vec4{});
  step_all();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].attacker, 0u);
  EXPECT_EQ(g_GunShotState->hit_count, 0);
  EXPECT_EQ(g_PlayerAircraft->state_flags & PLS_HIT_NOTICE, 0u);
}

// The impact: effect by hit kind (id + 0x400) at the hit with its size, sound by tracer weight
// and kind, and event 5 on the player's object.
TEST_F(Bullets, ImpactsPlayEffectAndSoundAndAreRecorded) {
  const ObjectP shooter = aircraft(Vec4{}, 100, 0);
  for (s32 gun : {0, 2}) unit_shot(shooter, Vec4{}, Vec4{0, 0, -1, 0}, gun);
  const Vec4P at(wpn_mem::kScratch);
  *at = Vec4{5, 6, 7, 1};
  Gun_BulletImpact(g(), 0, 3, at);
  Gun_BulletImpact(g(), 1, 2, at);
  EXPECT_EQ(bullet(0)->active, 0);
  EXPECT_EQ(bullet(0)->owner_handle, 0u);
  EXPECT_EQ(bullet(0)->life, 0.0f);

  const std::vector<ObjMsg> fx = msgs_of("effect");
  ASSERT_EQ(fx.size(), 2u);
  EXPECT_EQ(ObjectP(fx[0].obj)->subtype & 0xFFF, (0x1003 + 0x400) & 0xFFF);
  EXPECT_TRUE(vec_near(Vec4{5, 6, 7, 1}, ObjectP(fx[0].obj)->pos));
  ASSERT_EQ(param_b->count(), 2u);
  EXPECT_EQ(std::get<1>((*param_b)[0]), 1.5f);

  ASSERT_EQ(sounds->count(), 2u);
  EXPECT_EQ(std::get<1>((*sounds)[0]), 0x1000u + 3 + 3);  // light tracers, kind 3
  EXPECT_EQ(std::get<1>((*sounds)[1]), 0x1000u + 6 + 2);  // heavy tracers, kind 2
  EXPECT_EQ(std::get<2>((*sounds)[0]).addr(), at.addr());
  const u32 zero = std::get<3>((*sounds)[0]);
  EXPECT_EQ(std::get<4>((*sounds)[0]), zero);

  ASSERT_EQ(replay.size(), 4u);  // two shots, two impacts
  EXPECT_EQ(replay[2].obj, player.addr());
  EXPECT_EQ(replay[2].kind, kReplayGunImpact);
  const GunImpactEvent e = payload_as<GunImpactEvent>(replay[3]);
  EXPECT_EQ(e.pos[0], 5.0f);
  EXPECT_EQ(e.pos[2], 7.0f);
  EXPECT_EQ(e.hit_kind, 2);
  EXPECT_EQ(e.pool_index, 1);
}

// The effect pool being full costs the effect only.
TEST_F(Bullets, AFailedEffectSpawnStillPlaysTheSound) {
  m.fake(Obj_SpawnClass, [](Game, s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32) { return ObjectP{}; });
  const Vec4P at(wpn_mem::kScratch);
  *at = Vec4{};
  Gun_BulletImpact(g(), 0, 1, at);
  EXPECT_EQ(param_b->count(), 0u);
  EXPECT_EQ(sounds->count(), 1u);
  EXPECT_EQ(replay.size(), 1u);
}

// ---- the player's shot ------------------------------------------------------------------------

class PlayerShot : public BulletTest {
 protected:
  // Fires from the origin with the aircraft's displacement (0, 0, -2) per frame: 1 per tick
  // plus the muzzle speed 10 along -z, bullet speed 11.
  void fire(ObjectP target, f32 blend = 1.0f, s32 gun = 0) {
    const Vec4P muzzle(wpn_mem::kScratch + 0x200), disp(wpn_mem::kScratch + 0x210);
    *muzzle = Vec4{0, 0, 0, 1};
    *disp = Vec4{0, 0, -2, 0};
    Gun_FirePlayer(g(), target, muzzle, disp, Vec4P{}, gun, 0, blend, blend);
  }
  ObjectP still(Vec4 pos) {
    const ObjectP t = target(pos, 0x8);
    t.store<Vec4>(48, Vec4{});
    return t;
  }
};

TEST_F(PlayerShot, AStillTargetWithinReachIsHitDirectly) {
  fire(still(Vec4{60, 0, -80, 0}));  // 100 away: 9.1 ticks
  EXPECT_TRUE(vec_near(Vec4{6.6f, 0, -8.8f, 0}, vel_of(bullet(0))));
  EXPECT_EQ(bullet(0)->owner_handle, handle(player));
  EXPECT_EQ(bullet(0)->collides, 1);
  EXPECT_EQ(bullet(0)->damage, 5);
  EXPECT_EQ(bullet(0)->life, 100.0f);

  // 2970 away is exactly 270 ticks: out of reach, unaided; so is any blend 0.
  fire(still(Vec4{0, 2970, 0, 0}));
  EXPECT_TRUE(vec_near(Vec4{0, 0, -11, 0}, vel_of(bullet(1))));
  fire(still(Vec4{0, 2960, 0, 0}));
  EXPECT_TRUE(vec_near(Vec4{0, 11, 0, 0}, vel_of(bullet(2))));
  fire(still(Vec4{60, 0, -80, 0}), 0.0f);
  EXPECT_TRUE(vec_near(Vec4{0, 0, -11, 0}, vel_of(bullet(3))));
  fire(still(Vec4{110, 0, 0, 0}), 0.5f);
  EXPECT_TRUE(vec_near(Vec4{5.5f, 0, -5.5f, 0}, vel_of(bullet(4))));
}

// A moving target: the search settles on the first whole tick at which the bullet has covered
// the distance to where the target will be, as a tick-by-tick scan finds it.
TEST_F(PlayerShot, TheLeadIsTheFirstTickTheBulletCanReach) {
  for (Vec4 v : {Vec4{2, 0, 0, 0}, Vec4{-4, 2, 6, 0}, Vec4{0, 0, 20, 0}}) {
    const Vec4 t0{300, 100, -900, 0};
    const ObjectP t = target(t0, 0x8);
    t.store<Vec4>(48, v);  // per frame: half of it per tick
    const Vec4 V{v.x / 2, v.y / 2, v.z / 2, 0};
    s32 tick = 1;
    Vec4 p{};
    for (;; ++tick) {
      p = Vec4{t0.x + V.x * tick, t0.y + V.y * tick, t0.z + V.z * tick, 0};
      if (std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) / 11.0f < static_cast<f32>(tick)) break;
    }
    const s32 i = *g_BulletNext;
    fire(t);
    const f32 len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    EXPECT_TRUE(vec_near(Vec4{p.x / len * 11, p.y / len * 11, p.z / len * 11, 0}, vel_of(bullet(i)), 1e-3f))
        << "tick " << tick;
  }
}

// The part bonuses and the doubled muzzle speed, and the type byte of the recorded shot.
TEST_F(PlayerShot, AbilityFlagsChooseOneBonusAndMarkTheRecordedType) {
  const TpParamP row44(*g_TpParamRows + 44 * sizeof(TpParamRow)), row45(*g_TpParamRows + 45 * sizeof(TpParamRow));
  row44.store<f32>(188, 3.7f);
  row44.store<f32>(196, 20.0f);
  row45.store<f32>(188, -2.9f);
  row45.store<f32>(196, -50.0f);
  struct Case {
    u32 flags;
    f32 speed;
    s16 damage;
    f32 life;
    u8 type;
  } cases[] = {
      {0x0, 11, 5, 100, 3},
      {0x1 | 0x2000, 21, 5, 100, 3},
      {0x2000 | 0x4000, 11, 8, 120, 0x83},
      {0x4000, 11, 3, 50, 0x43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    replay.clear();
    g_PlayerAircraft->ability_flags = c.flags;
    const s32 i = *g_BulletNext;
    fire(ObjectP{}, 1.0f, 3);
    EXPECT_TRUE(vec_near(Vec4{0, 0, -c.speed, 0}, vel_of(bullet(i))));
    EXPECT_EQ(bullet(i)->damage, c.damage);
    EXPECT_EQ(bullet(i)->life, c.life);
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_EQ(replay[0].obj, player.addr());
    EXPECT_EQ(replay[0].kind, kReplayGunFire);
    const GunFireEvent e = payload_as<GunFireEvent>(replay[0]);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.pool_index, i);
    EXPECT_EQ(e.vel[2], -c.speed);
    EXPECT_EQ(e.pos[0], 0.0f);
  }
}

// An edited gun table counts from the next shot; shots in flight keep their values.
TEST_F(PlayerShot, AnEditedGunRowCountsFromTheNextShot) {
  fire(ObjectP{});
  gun_row(0)->power = 9;
  gun_row(0)->tracer_kind = 2;
  gun_row(0)->life_scale = 7.0f;
  fire(ObjectP{});
  EXPECT_EQ(bullet(0)->damage, 5);
  EXPECT_EQ(bullet(0)->tracer_kind, 0);
  EXPECT_EQ(bullet(1)->damage, 9);
  EXPECT_EQ(bullet(1)->tracer_kind, 2);
  EXPECT_EQ(bullet(1)->life, 7.0f);
}

// ---- the units' shots -----------------------------------------------------------------------

TEST_F(Bullets, UnitShotsScaleGunType8AndTakeThePartLife) {
  m.plant(k_GunUnitMuzzleSpeed, 4.0f);
  const TpParamP row44(*g_TpParamRows + 44 * sizeof(TpParamRow)), row45(*g_TpParamRows + 45 * sizeof(TpParamRow));
  row44.store<f32>(188, 30.0f);  // no damage bonus for units
  row44.store<f32>(196, 20.0f);
  row45.store<f32>(196, -50.0f);
  const ObjectP shooter = aircraft(Vec4{}, 100, 0);
  struct Case {
    s32 gun;
    u8 part;
    u8 collides;
    f32 speed;
    f32 life;
    u8 type;
  } cases[] = {{0, 0, 1, 6, 100, 0},
               {8, 0, 0, 12, 100, 8},
               {3, 9, 1, 6, 120, 0x83},
               {3, 10, 0, 6, 50, 0x43},
               {3, 11, 1, 6, 100, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gun * 100 + c.part);
    replay.clear();
    const s32 i = *g_BulletNext;
    unit_shot(shooter, Vec4{1, 2, 3, 0}, Vec4{0, 0, -2, 0}, c.gun, c.collides, c.part);
    EXPECT_TRUE(vec_near(Vec4{0, 0, -c.speed, 0}, vel_of(bullet(i))));
    EXPECT_EQ(bullet(i)->damage, 5);
    EXPECT_EQ(bullet(i)->life, c.life);
    EXPECT_EQ(bullet(i)->collides, c.collides);
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_EQ(replay[0].obj, player.addr());
    EXPECT_EQ(payload_as<GunFireEvent>(replay[0]).type, c.type);
  }
}

// A gun type from unit data, a peer or a replay that names none of the rows of the registered
// gun table (five here) fires with row 0; the types of the table keep their rows.
TEST_F(PlayerShot, AGunTypePastTheTableTakesRowZero) {
  m.fake(CDI_FindIndexByData, [](Game, CdiRegistryP, u32 data) {
    return data == gun_mem::kGunTable ? CdiEntryP(wpn_mem::kScratch + 0x400) : CdiEntryP();
  });
  CdiEntryP(wpn_mem::kScratch + 0x400)->data = gun_mem::kGunTable;
  CdiEntryP(wpn_mem::kScratch + 0x400)->size = 4 + 8 * 5;
  gun_row(0)->power = 9;
  gun_row(4)->power = 6;
  for (const auto& [type, row] : {std::pair{4, 4u}, {5, 0u}, {7, 0u}, {-1, 0u}, {0x3F, 0u}})
    EXPECT_EQ(Gun_PrmRow(g(), type).addr(), gun_mem::kGunRows + 8 * row) << type;
  const ObjectP shooter = aircraft(Vec4{}, 100, 0);
  unit_shot(shooter, Vec4{}, Vec4{0, 0, -1, 0}, 7);
  unit_shot(shooter, Vec4{}, Vec4{0, 0, -1, 0}, 4);
  fire(ObjectP{}, 1.0f, 9);
  EXPECT_EQ(bullet(0)->damage, 9);
  EXPECT_EQ(bullet(1)->damage, 6);
  EXPECT_EQ(bullet(2)->damage, 9);
}

// The pool object: its subtype at creation, and only live records are stepped.
TEST_F(Bullets, ThePoolObjectStepsLiveRecordsOnly) {
  Gun_PoolHandler(g(), pool, MSG_CREATE, 0);
  ASSERT_EQ(subtypes->count(), 1u);
  EXPECT_EQ(std::get<1>((*subtypes)[0]), 0u);
  bullet(3)->life = 10.0f;  // not active: untouched
  unit_shot(aircraft(Vec4{}, 100, 0), Vec4{}, Vec4{0, 0, -1, 0});
  Gun_PoolHandler(g(), pool, MSG_DESTROY, 0);
  EXPECT_EQ(bullet(0)->life, 100.0f);
  step_all();
  EXPECT_EQ(bullet(0)->life, 98.0f);
  EXPECT_EQ(bullet(3)->life, 10.0f);
  EXPECT_EQ(query_masks.size(), 1u);
}

}  // namespace
