// The projectile object: creation by kind and level with its part modifiers, the launch, the
// per-frame life, fuse, flight and impact, the one finish, and the queries.
#include <tuple>

#include "game/engine/resources/res_registry.h"
#include "game/player/aircraft_setup.h"
#include "tests/game/weapons/projectile_fixture.h"

namespace {

using Projectile_ = ProjectileTest;

constexpr f32 kDeg = kPi / 180.0f;

struct ModelCase {
  s8 kind;
  u8 model_kind;
  u16 subtype;
  u8 replay_kind;
  const char* model;  // the formatted model name, or null when none is started
};

// Kinds without a model, hidden kinds and the shared model of kinds 40 to 59.
TEST_F(Projectile_, ModelAndSubtypeByKind) {
  const ModelCase cases[] = {
      {15, 0, 0, 3, nullptr}, {28, 0, 0, 3, nullptr}, {94, 0, 0, 3, nullptr}, {96, 0, 0, 3, nullptr},
      {16, 0, 0, 0, nullptr}, {27, 0, 0, 0, nullptr}, {40, 1, 3, 3, "w99A"},  {59, 1, 3, 3, "w99A"},
      {7, 1, 3, 3, "w07A"},   {60, 1, 3, 3, "w60A"},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const size_t started = anims->count();
    const ObjectP p = spawn(c.kind);
    EXPECT_EQ(p->model_kind, c.model_kind);
    EXPECT_EQ(p->subtype & 0xFFF, c.subtype);
    EXPECT_EQ(proj(p)->replay_kind, c.replay_kind);
    EXPECT_EQ(anims->count(), started + (c.model ? 1 : 0));
    if (c.model) { EXPECT_EQ(m.peek_str(g_WpnProjModelName.addr), c.model); }
  }
}

struct LevelCase {
  s8 play_mode;
  s8 level;
  s8 kind;
  f32 bonus;
};

// Single play: level byte 0 gives level 2 below kind 10, anything else level 1; a match takes
// the byte as the level, kept to the table's five entries.
TEST_F(Projectile_, LevelBonusByPlayModeAndKind) {
  const LevelCase cases[] = {
      {0, -1, 5, 10}, {0, 0, 5, 20},  {0, 0, 12, 10}, {0, 3, 5, 10},
      {2, 0, 5, 0},   {2, 3, 12, 30}, {2, 4, 5, 40},  {2, 100, 5, 40},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.play_mode) << " level " << int(c.level) << " kind "
                                    << int(c.kind));
    play_mode = c.play_mode;
    const ObjectP p = spawn(c.kind, c.level);
    EXPECT_TRUE(near((90.0f + c.bonus) * kDeg, work(p)->seeker_cone));
    EXPECT_TRUE(near((180.0f + c.bonus) * kDeg / 60.0f, work(p)->turn_step));
  }
}

// A part's modifiers reach only the kinds that accept their type; the table picks the action.
TEST_F(Projectile_, PartModifiersByAcceptedType) {
  // The modifier table: six targets in code order (damage, damage, life, cone, turn, none).
  const u32 targets[6] = {0x088c0c00, 0x088c0c10, 0x088c0c20, 0x088c0c30, 0x088c0c40, 0x088c0c50};
  for (u32 i = 0; i < kPartModifierTypes; ++i) *g_WpnPartModifierTable[i] = targets[5];
  *g_WpnPartModifierTable[3 - 3] = targets[0];   // type 3: damage
  *g_WpnPartModifierTable[7 - 3] = targets[2];   // type 7: life
  *g_WpnPartModifierTable[21 - 3] = targets[1];  // type 21: damage
  *g_WpnPartModifierTable[4 - 3] = targets[3];   // type 4: cone
  *g_WpnPartModifierTable[5 - 3] = targets[4];   // type 5: turn
  const TpParamP tp(*g_TpParamRows + sizeof(TpParamRow) * 2);
  tp->effects[0] = TpPartEffect{7, {}, 25.9f};
  tp->effects[1] = TpPartEffect{3, {}, 4.5f};
  tp->effects[2] = TpPartEffect{4, {}, 10.0f};

  const ObjectP missile = spawn(5, -1, 2);  // kinds 0-9 take types 3-6
  EXPECT_EQ(work(missile)->life_left, 100);
  EXPECT_EQ(work(missile)->hit_damage, 34);
  EXPECT_TRUE(near((90.0f + 10.0f + 10.0f) * kDeg, work(missile)->seeker_cone));  // row, level 1, part
  const ObjectP rocket = spawn(12, -1, 2);                                        // kinds 10-15 take type 7
  EXPECT_EQ(work(rocket)->life_left, 125);
  EXPECT_EQ(work(rocket)->hit_damage, 30);
  const ObjectP none = spawn(16, -1, 2);
  EXPECT_EQ(work(none)->life_left, 100);
}

// Kinds and parts from data, a peer or a replay: with the weapon table registered as 20 rows and
// the part table as 3, a kind past the weapon rows flies with row 0 and a part past the part
// rows modifies nothing; the rows of the tables keep their values.
TEST_F(Projectile_, KindsAndPartsPastTheirTablesReadNoMemoryAfterThem) {
  const u32 wpn_entry = wpn_mem::kScratch + 0x400, tp_entry = wpn_mem::kScratch + 0x420;
  m.fake(CDI_FindIndexByData, [=](Game, CdiRegistryP, u32 data) {
    if (data == wpn_mem::kWpnRows - 4) return CdiEntryP(wpn_entry);
    if (data == wpn_mem::kTpRows - 4) return CdiEntryP(tp_entry);
    return CdiEntryP();
  });
  CdiEntryP(wpn_entry)->size = 4 + sizeof(WpnPrmRow) * 20;
  CdiEntryP(tp_entry)->size = 4 + sizeof(TpParamRow) * 3;
  row(0)->damage_value = 11;
  row(19)->damage_value = 19;
  row(20)->damage_value = 20;
  for (s32 r : {2, 3}) {
    const TpParamP tp(*g_TpParamRows + sizeof(TpParamRow) * static_cast<u32>(r));
    tp->effects[0] = TpPartEffect{3, {}, 4.0f};  // damage +4 for kinds 0-9
  }
  for (u32 i = 0; i < kPartModifierTypes; ++i) *g_WpnPartModifierTable[i] = 0x088c0c00 + 0x10 * (i < 5 ? i : 5);
  for (const auto& [kind, part, damage] :
       {std::tuple<s8, s8, s16>{19, -1, 19}, {20, -1, 11}, {-127, -1, 11}, {5, 2, 34}, {5, 3, 30}}) {
    const ObjectP p = spawn(kind, -1, part);
    EXPECT_EQ(work(p)->hit_damage, damage) << +kind << " part " << +part;
    EXPECT_EQ(work(p)->wpn_row.addr(), row(damage == 11 ? 0 : kind).addr()) << +kind;
  }
}

// The launch body: the target's handle or a handle of no object, the velocity and initial
// life, the random aim offsets, the lock bit by kind, and the player's network shot.
TEST_F(Projectile_, LaunchTakesOverTheRecord) {
  const ObjectP target = aircraft(Vec4{0, 0, -500, 0});
  const ObjectP p = spawn(-12);
  work(p)->life_left = 80;
  rand_value = 0.5f;
  launch(p, target, Vec4{0, 0, -2, 0}, 2.0f, 0, 1);
  EXPECT_EQ(work(p)->seek_target, handle(target));
  EXPECT_EQ(proj(p)->hit_points, 80);
  EXPECT_EQ(work(p)->flight_state, PROJ_FLYING);
  EXPECT_EQ(work(p)->fuse, -1);  // no fuse in the record: none
  // f = 4 - 1: lead = 3 * 2 * 0.5 + 1, side = 3 * 3 * 0.5 + 3 * 0.25
  EXPECT_TRUE(near(4.0f, work(p)->lead_offset));
  EXPECT_TRUE(near(5.25f, work(p)->side_offset));
  EXPECT_NE(proj(p)->side_flags & OBJ140_LOCKABLE, 0u);
  EXPECT_EQ(proj(p)->side_flags & OBJ140_HIDDEN, 0u);
  EXPECT_EQ(work(p)->net_shot, 7);

  const ObjectP q = spawn_by(target, 15);
  work(q)->seek_target = 0x12345;
  launch(q, ObjectP{}, Vec4{0, 0, -2, 0}, 2.0f);
  EXPECT_EQ(work(q)->seek_target, 0x345u);
  EXPECT_EQ(proj(q)->side_flags & OBJ140_LOCKABLE, 0u);
  EXPECT_EQ(work(q)->net_shot, -1);  // not the player's
}

// A fuse of 30 bursts on the 30th flying update at the projectile's own position, and the
// impact routine runs that same update.
TEST_F(Projectile_, FuseBurstsOnItsThirtiethUpdate) {
  const ObjectP p = spawn(5);
  launch(p, ObjectP{}, Vec4{0, 0, -2, 0}, 2.0f, 30);
  proj(p)->pos = Vec4{3, 4, 5, 0};
  impact_result = 0;
  update(p, 29);
  EXPECT_EQ(work(p)->flight_state, PROJ_FLYING);
  EXPECT_EQ(class_calls(), 29u);
  update(p);
  EXPECT_EQ(class_calls(), 29u);
  EXPECT_EQ(work(p)->impact_kind, IMPACT_FUSE);
  EXPECT_EQ(work(p)->flight_state, PROJ_IMPACT);
  EXPECT_TRUE(vec_near(Vec4{3, 4, 5, 0}, work(p)->impact_pos));
  EXPECT_EQ(impact_calls(), 1u);
}

// Life running out removes the projectile in that update without its class routine; the
// player's miss notice is shown once.
TEST_F(Projectile_, LifeRunningOutShowsOneMissNotice) {
  row(5)->life_frames = 3;
  const ObjectP p = spawn(5);
  launch(p, ObjectP{}, Vec4{0, 0, -2, 0}, 2.0f);
  update(p, 2);
  EXPECT_EQ(class_calls(), 2u);
  update(p);
  EXPECT_EQ(class_calls(), 2u);
  EXPECT_EQ(p->state, OBJ_DYING);
  EXPECT_NE(g_PlayerAircraft->state_flags & PLS_MISS_NOTICE, 0u);
  EXPECT_EQ(g_PlayerAircraft->miss_notice_time, 2.0f);
  g_PlayerAircraft->state_flags = 0;
  update(p, 3);
  EXPECT_EQ(g_PlayerAircraft->state_flags & PLS_MISS_NOTICE, 0u);
}

// A projectile that scored counts one hit however long it lingers, and records its impact
// for the replay once.
TEST_F(Projectile_, ScoredHitCountsOnceWhileItLingers) {
  const ObjectP p = spawn(5);
  launch(p, ObjectP{}, Vec4{0, 0, -2, 0}, 2.0f);
  const u32 r = m.function<s32(ObjectP, ProjWorkP)>("hits", [](Game, ObjectP, ProjWorkP w) {
    w->impact_kind = IMPACT_OBJECT;
    w->proj_flags |= PROJ_SCORED;
    w->fuse = 60;
    return 3;
  });
  *g_WpnClassRoutines[kGuidedClass] = r;
  update(p, 10);
  EXPECT_EQ(g_Config->counters[2], 1u);
  EXPECT_EQ(impact_calls(), 10u);
  EXPECT_EQ(replay.size(), 1u);
  EXPECT_EQ(replay[0].kind, 14u);
  ASSERT_EQ(latches->count(), 1u);
  EXPECT_EQ(std::get<0>((*latches)[0]), 5);
  EXPECT_EQ(g_PlayerAircraft->state_flags & PLS_MISS_NOTICE, 0u);
  EXPECT_EQ(work(p)->fuse, 50);
  EXPECT_EQ(p->state, OBJ_ACTIVE);
}

// An edited row whose class or impact routine lies past its table calls no word past it: such
// a class flies nothing until its life ends, such an impact counts as detonated.
TEST_F(Projectile_, RowsPastTheRoutineTables) {
  row(5)->weapon_class = kWpnClasses;
  row(5)->life_frames = 4;
  const ObjectP p = spawn(5);
  launch(p, ObjectP{}, Vec4{0, 0, -2, 0}, 2.0f);
  update(p, 4);
  EXPECT_EQ(class_calls(), 0u);
  EXPECT_EQ(p->state, OBJ_DYING);

  row(6)->impact_routine = kWpnImpactRoutines;
  const ObjectP q = spawn(6);
  launch(q, ObjectP{}, Vec4{0, 0, -2, 0}, 2.0f, 1);
  update(q);
  EXPECT_EQ(impact_calls(), 0u);
  EXPECT_EQ(work(q)->detonated, 1);
  EXPECT_NE(work(q)->proj_flags & PROJ_FINISHED, 0u);
}

// Leaving the terrain map removes the projectile at once, without an impact.
TEST_F(Projectile_, LeavingTheMapRemovesIt) {
  const ObjectP p = spawn(5);
  launch(p, ObjectP{}, Vec4{0, 0, -2, 0}, 2.0f);
  in_map = 0;
  update(p);
  EXPECT_EQ(p->state, OBJ_DYING);
  EXPECT_EQ(impact_calls(), 0u);
  EXPECT_EQ(work(p)->impact_kind, IMPACT_NONE);
}

// An attached projectile goes with an owner that dies or is gone.
TEST_F(Projectile_, AttachedProjectileFollowsItsOwner) {
  const ObjectP owner = aircraft(Vec4{});
  const ObjectP p = spawn_by(owner, 5);
  update(p);
  EXPECT_EQ(p->state, OBJ_ACTIVE);
  owner->hit_points = 0;
  update(p);
  EXPECT_EQ(p->state, OBJ_DYING);
}

struct ViewCase {
  const char* desc;
  s32 scene;
  u8 state;
  bool hidden;
  s8 view_mode;
  bool players;
  s32 answer;  // what +64 holds afterwards (-2: untouched)
  bool not_drawn;
};

TEST_F(Projectile_, ViewQueryAnswers) {
  const ViewCase cases[] = {
      {"scene, shown", 1, PROJ_ATTACHED, false, 0, true, 3, false},
      {"scene, hidden", 1, PROJ_FLYING, true, 2, true, 0, false},
      {"flying", 0, PROJ_FLYING, true, 0, true, -1, false},
      {"impact", 0, PROJ_IMPACT, false, 2, true, -2, false},
      {"attached, projectile camera", 0, PROJ_ATTACHED, false, 2, true, 3, false},
      {"attached, other camera", 0, PROJ_ATTACHED, false, 1, true, 0, true},
      {"attached, hidden", 0, PROJ_ATTACHED, true, 2, true, 0, true},
      {"attached, a unit's", 0, PROJ_ATTACHED, false, 2, false, -1, false},
  };
  const ObjectP unit = aircraft(Vec4{});
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.desc);
    scene = c.scene;
    view_mode = c.view_mode;
    const ObjectP p = c.players ? spawn(5) : spawn_by(unit, 5);
    work(p)->flight_state = c.state;
    if (c.hidden) work(p)->proj_flags |= PROJ_HIDDEN_UNTIL_FLYING;
    m.poke<s32>(wpn_mem::kScratch + 64, -2);
    m.poke<f32>(wpn_mem::kScratch + 68, 9.0f);
    send(p, kMsgViewQuery, wpn_mem::kScratch);
    EXPECT_EQ(m.peek<s32>(wpn_mem::kScratch + 64), c.answer);
    EXPECT_EQ((proj(p)->side_flags & OBJ140_NOT_DRAWN) != 0, c.not_drawn);
  }
}

// A flying projectile's query spawns its companion once; the companion query returns it.
TEST_F(Projectile_, FlyingViewQuerySpawnsOneCompanion) {
  const ObjectP p = spawn(5);
  launch(p, ObjectP{}, Vec4{0, 0, -2, 0}, 2.0f);
  send(p, kMsgViewQuery, wpn_mem::kScratch);
  send(p, kMsgViewQuery, wpn_mem::kScratch);
  const auto c = msgs_of("companion");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(send(p, kMsgCompanion), c[0].obj);
  EXPECT_EQ(work(p)->proj_flags & PROJ_HIDDEN_UNTIL_FLYING, 0u);
}

// The handler's results: -1 after creation, 0 for messages past its table and for the others.
TEST_F(Projectile_, HandlerResults) {
  const ObjectP p = spawn(5);
  EXPECT_EQ(send(p, MSG_CREATE), 0xFFFFFFFFu);
  EXPECT_EQ(work(p)->fuse, -1);
  EXPECT_EQ(work(p)->net_shot, -1);
  EXPECT_EQ(send(p, 31), 0u);
  EXPECT_EQ(send(p, 200), 0u);
  EXPECT_EQ(send(p, kMsgExpire), 0u);
  EXPECT_EQ(work(p)->life_left, 0);
}

}  // namespace
