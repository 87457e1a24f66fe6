// The replay's cannon shots: the start, re-fired records at their recorded index, recorded
// impacts, the pool object's update (a new record waits one update) and step, and its tracers
// with the replay's own constants.
#include <vector>

#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/game/weapons/bullet_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace gun_mem;

constexpr u32 kList = 0x09450000;
constexpr u32 kBlock = 0x09460000;

class ReplayBullets : public BulletTest {
 protected:
  void SetUp() override {
    BulletTest::SetUp();
    m.plant(k_ReplayLifeFactor, 0.5f);
    Gun_InitPlayback(g());
    m.trace.clear();
    // The tracer pass: a list to write on, vertex memory, the object calls recorded.
    const GeListP l = ge_current_list();
    l->start = l->writePtr = kList;
    l->size = 0x1000;
    m.fake(FrameMem_Alloc, [this](Game, s32 size, s32) -> u32 {
      allocs.push_back(size);
      return kBlock + 0x100 * static_cast<u32>(allocs.size() - 1);  // a block of its own each
    });
    m.fake(Gfx_BeginObject, [this](Game, GfxStateP, f32 depth) {
      depths.push_back(depth);
      return 0.0f;
    });
    m.fake(Gfx_EndObject);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Gfx_SetTexWrap);
    m.fake(Gfx_BindTexture);
    // The bullet file's state switch table, as the image has it.
    const u32 set_state = k_GeFamily.modules[kGeBullets][GeOp::SetState];
    for (s32 st = 0; st < kGeStateCount; ++st)
      m.poke<u32>(g_GeStateCasesBullets.addr + 4 * static_cast<u32>(st), set_state + kStateCaseOffset[st]);
  }

  static ReplayBulletP rec(s32 i) { return g_ReplayBulletPool[i]; }
  void fire(Vec4 pos, Vec4 vel, u8 type, u8 index) {
    const Vec4P p(wpn_mem::kScratch + 0x300), v(wpn_mem::kScratch + 0x310);
    *p = pos;
    *v = vel;
    Gun_ReplayFire(g(), p, v, type, index);
  }
  void impact(Vec4 pos, u8 kind, u8 index) {
    const Vec4P p(wpn_mem::kScratch + 0x320);
    *p = pos;
    Gun_ReplayImpact(g(), p, kind, index);
  }
  void update() { Gun_ReplayPoolHandler(g(), pool, MSG_UPDATE, 0); }
  void draw_pass() { Gun_ReplayPoolHandler(g(), pool, MSG_DRAW10, 0); }
  static Vec4 pos_of(ReplayBulletP r) { return Vec4{r->pos[0], r->pos[1], r->pos[2], 0}; }

  std::vector<s32> allocs;
  std::vector<f32> depths;
};

TEST_F(ReplayBullets, TheStartReadsTheTablesAndEmptiesThePool) {
  for (s32 i : {0, 255}) rec(i)->state = kReplayBulletMoving;
  *g_ReplayBulletNext = 7;
  *g_GunPrmRows = 0;
  *g_TracerTexA = 0;
  Gun_InitPlayback(g());
  EXPECT_EQ(*g_GunPrmRows, kGunRows);
  EXPECT_EQ(*g_TracerTexA, kTexA & 0xFFFF);
  EXPECT_EQ(*g_TracerTexB, kTexB & 0xFFFF);
  EXPECT_EQ(rec(0)->state, 0);
  EXPECT_EQ(rec(255)->state, 0);
  EXPECT_EQ(*g_ReplayBulletNext, 0);
}

TEST_F(ReplayBullets, AShotIsReFiredAtItsRecordedIndexWithoutBonus) {
  gun_row(8)->tracer_kind = 2;
  gun_row(8)->life_scale = 40.0f;
  struct Case {
    u8 type, index;
    s8 kind;
    f32 life;
  };
  // 0x88: gun 8 with the row-44 part flag; 0x42: gun 2 with the row-45 flag; 0x03: gun 3.
  for (const Case& c : {Case{0x88, 17, 2, 20.0f}, Case{0x42, 255, 2, 50.0f}, Case{0x03, 0, 0, 50.0f}}) {
    rec(c.index)->draw_class = 3;
    fire(Vec4{1, 2, 3, 9}, Vec4{4, 5, 6, 9}, c.type, c.index);
    const ReplayBulletP r = rec(c.index);
    EXPECT_EQ(r->state, kReplayBulletFired) << +c.type;
    EXPECT_EQ(r->tracer_kind, c.kind) << +c.type;
    EXPECT_EQ(r->life, c.life) << +c.type;
    EXPECT_EQ(r->draw_class, 3) << +c.type;  // left as it was
    EXPECT_EQ((std::vector<f32>{r->pos[0], r->pos[1], r->pos[2], r->vel[0], r->vel[1], r->vel[2]}),
              (std::vector<f32>{1, 2, 3, 4, 5, 6}));
  }
  EXPECT_TRUE(replay.empty());
}

// Fired and hit in one recorded frame: the record is gone before any update or draw; only the
// impact's effect and sound appear, and nothing is recorded.
TEST_F(ReplayBullets, FireAndImpactInOneFrameNeverDraw) {
  fire(Vec4{0, 0, -5, 0}, Vec4{0, 0, -1, 0}, 2, 9);
  impact(Vec4{0, 0, -6, 1}, 3, 9);
  EXPECT_EQ(rec(9)->state, kReplayBulletFree);
  EXPECT_EQ(rec(9)->life, 0.0f);
  update();
  draw_pass();
  EXPECT_TRUE(vec_near(Vec4{0, 0, -5, 0}, pos_of(rec(9))));
  EXPECT_TRUE(allocs.empty());
  EXPECT_TRUE(depths.empty());
  EXPECT_EQ(rec(9)->draw_class, 0);

  const std::vector<ObjMsg> fx = msgs_of("effect");
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_EQ(ObjectP(fx[0].obj)->subtype & 0xFFF, (0x1003 + 0x400) & 0xFFF);
  EXPECT_TRUE(vec_near(Vec4{0, 0, -6, 1}, ObjectP(fx[0].obj)->pos));
  ASSERT_EQ(param_b->count(), 1u);
  EXPECT_EQ(std::get<1>((*param_b)[0]), 2.5f);
  ASSERT_EQ(sounds->count(), 1u);
  EXPECT_EQ(std::get<1>((*sounds)[0]), 0x1000u + 6 + 3);  // gun 2's heavy tracers, kind 3
  EXPECT_TRUE(replay.empty());
}

// An impact for a free record still clears it and plays; a recorded kind outside 1..3 (a
// damaged replay) plays nothing.
TEST_F(ReplayBullets, ImpactsOnFreeRecordsPlayAndUnknownKindsDoNot) {
  rec(4)->tracer_kind = 0;
  impact(Vec4{1, 1, 1, 1}, 1, 4);
  EXPECT_EQ(sounds->count(), 1u);
  EXPECT_EQ(std::get<1>((*sounds)[0]), 0x1000u + 3 + 1);
  for (u8 kind : {u8{0}, u8{4}, u8{0xFF}}) {
    fire(Vec4{}, Vec4{0, 0, -1, 0}, 0, 4);
    impact(Vec4{}, kind, 4);
    EXPECT_EQ(rec(4)->state, kReplayBulletFree) << +kind;
  }
  EXPECT_EQ(sounds->count(), 1u);
  EXPECT_EQ(msgs_of("effect").size(), 1u);
}

TEST_F(ReplayBullets, ANewRecordWaitsOneUpdateThenAgesAndMovesWithoutAFloor) {
  fire(Vec4{0, -40, 0, 0}, Vec4{0, -10, 1, 0}, 0, 30);  // life 50, 2 ticks a frame
  update();
  EXPECT_EQ(rec(30)->state, kReplayBulletMoving);
  EXPECT_TRUE(vec_near(Vec4{0, -40, 0, 0}, pos_of(rec(30))));
  EXPECT_EQ(rec(30)->life, 50.0f);
  update();
  EXPECT_TRUE(vec_near(Vec4{0, -60, 2, 0}, pos_of(rec(30))));  // below the mission pool's floor
  EXPECT_EQ(rec(30)->life, 48.0f);
  EXPECT_TRUE(query_masks.empty());

  // Life reaching exactly 0 clears the state word (state, kind, class, padding) without moving.
  rec(30)->life = 2.0f;
  rec(30)->tracer_kind = 2;
  rec(30)->draw_class = 4;
  rec(30)->_15 = 9;
  update();
  EXPECT_EQ(m.peek<u32>(rec(30).addr() + 12), 0u);
  EXPECT_EQ(rec(30)->life, 0.0f);
  EXPECT_TRUE(vec_near(Vec4{0, -60, 2, 0}, pos_of(rec(30))));
  update();
  EXPECT_EQ(rec(30)->life, 0.0f);  // a free record is not stepped
}

TEST_F(ReplayBullets, ThePoolObjectClearsThePoolAtCreation) {
  rec(3)->state = kReplayBulletMoving;
  *g_ReplayBulletNext = 5;
  Gun_ReplayPoolHandler(g(), pool, MSG_DESTROY, 0);
  EXPECT_EQ(rec(3)->state, kReplayBulletMoving);
  Gun_ReplayPoolHandler(g(), pool, MSG_CREATE, 0);
  EXPECT_EQ(rec(3)->state, 0);
  EXPECT_EQ(*g_ReplayBulletNext, 0);
  ASSERT_EQ(subtypes->count(), 1u);
  EXPECT_EQ(std::get<1>((*subtypes)[0]), 0u);
}

// A record just fired is drawn like a moving one, at its recorded start, with the replay's
// constants: its far distance, depth keys, width table and factor, and heavy tail.
TEST_F(ReplayBullets, TracersUseTheReplaysOwnConstants) {
  for (auto [k, v] : {std::pair{k_ReplayTracerRefLife, 0.5f},
                      {k_ReplayTracerFarSq, 100.0f},
                      {k_ReplayTracerFarDepth, 800.0f},
                      {k_ReplayTracerNearDepth, 20.0f},
                      {k_ReplayTracerViewDot, 0.0f},
                      {k_ReplayTracerWidthFactor, 3.0f},
                      {k_ReplayTracerLightTail, 1.0f},
                      {k_ReplayTracerHeavyTail, 2.0f},
                      {k_ReplayTracerHeavyGrowth, 0.25f}})
    m.plant(k, v);
  // The mission pool's constants differ, and are not read.
  for (auto k : {k_TracerFarSq, k_TracerFarDepth, k_TracerNearDepth, k_TracerWidthFactor, k_TracerHeavyTail})
    m.plant(k, 7777.0f);
  m.poke<f32>(g_ReplayTracerWidths.addr + 8, 0.5f);  // kind 2 reads past the two entries
  gun_row(8)->life_scale = 100.0f;                   // the reference life is 50
  gun_row(2)->life_scale = 100.0f;
  g_ViewState->target = Vec4{0, 0, -1, 0};
  camera->pos = Vec4{0, 1, 0, 0};  // beside the shots' line, so that vel x E is not 0

  fire(Vec4{0, 0, -20, 0}, Vec4{0, 0, -1, 0}, 2, 12);  // heavy, 400 away: far, life 50
  draw_pass();
  EXPECT_EQ(rec(12)->draw_class, 3);
  EXPECT_EQ(depths, std::vector<f32>{800.0f});
  EXPECT_EQ(allocs, std::vector<s32>{48});
  // Young: the tail factor is (50 - 50) + 0.25.
  EXPECT_FLOAT_EQ(m.peek<TracerVertex>(kBlock + 16).z, -20.25f);

  rec(12)->life = 40.0f;                              // past the young ticks: the factor 2
  fire(Vec4{0, 0, -5, 0}, Vec4{0, 0, -1, 0}, 0, 13);  // light, 26 away: near
  draw_pass();
  EXPECT_EQ(rec(13)->draw_class, 2);
  EXPECT_EQ(depths, (std::vector<f32>{800.0f, 800.0f, 20.0f}));
  const TracerVertex far1 = m.peek<TracerVertex>(kBlock + 0x100 + 16), far2 = m.peek<TracerVertex>(kBlock + 0x100 + 32);
  EXPECT_FLOAT_EQ(far1.z, -22.0f);
  EXPECT_FLOAT_EQ(far2.x - far1.x, 2 * 1.5f);  // twice the width 0.5 x 3, across the line of sight
  EXPECT_FLOAT_EQ(m.peek<TracerVertex>(kBlock + 0x200 + 16).z, -6.0f);  // light: the factor 1
}

TEST(ReplayBulletRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Gun_InitPlayback), FUNCTION_AT(Gun_ReplayFire), FUNCTION_AT(Gun_ReplayImpact),
                       FUNCTION_AT(Bullet_InitReplay), FUNCTION_AT(Gun_StepReplayBullet),
                       FUNCTION_AT(Gun_ReplayPoolHandler)});
}

}  // namespace
