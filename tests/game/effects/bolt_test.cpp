// The bolt: the effects' random steps, the ribbon builder, the ends attached to their objects
// with the direction fixed at the first update, ageing, and its ribbons through the software GE.
#include "game/effects/bolt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "game/effects/effects.h"
#include "game/engine/math/random.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/player/camera.h"
#include "tests/game/effects/fx_fixture.h"

namespace {

constexpr u32 kBolt = 0x09400000;
constexpr u32 kBoltOwner = 0x09400200;
constexpr u32 kSecond = 0x09400400;
constexpr u32 kBoltCamera = 0x09400600;
constexpr u32 kState = 0x09400800;

TEST(BoltRandom, StepsTheStateAndScalesTheOldBits) {
  GameMachine m;
  m.plant(k_FxRandomDivisor, 65536.0f);
  m.plant(k_FxRandomOffset, -0.5f);
  struct Case {
    u32 state, next;
    s32 integer;
    f32 real;
  };
  for (const Case& c :
       {Case{0, 11, 0, -0.5f}, Case{1, 48, 0, -0.5f}, Case{0x7fffffff, 0x7fffffe6, 0x1fffffff, 0.49998474f},
        Case{0x40000, 0x0094000b, 0x10000, -0.5f}, Case{0x1234, 0x2a18f, 0x48d, -0.5f + 0x48d / 65536.0f}}) {
    m.poke<u32>(kState, c.state);
    EXPECT_EQ(Fx_RandomStepInt(m.game(), Ptr<u32>(kState)), c.integer) << c.state;
    EXPECT_EQ(m.peek<u32>(kState), c.next);
    m.poke<u32>(kState, c.state);
    EXPECT_EQ(Fx_RandomStep(m.game(), Ptr<u32>(kState)), c.real) << c.state;
    EXPECT_EQ(m.peek<u32>(kState), c.next);
  }
}

class Bolt : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    m.plant(k_MtxScaleW, 1.0f);
    m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
    m.plant(k_EulerQuarterTurns, static_cast<f32>(2.0 / std::numbers::pi));
    m.plant(k_BoltAgeMax, 0.5f);
    m.plant(k_BoltSize, 0.25f);
    m.plant(k_BoltRollLow, 0.0f);
    m.plant(k_BoltRollHigh, 0.0f);
    m.plant(k_BoltFadeIn, 0.5f);
    m.plant(k_BoltUnit, 1.0f);
    m.plant(k_BoltAgeing, 0.25f);
    m.plant(k_BoltRed, 1.0f);
    m.plant(k_BoltGreen, 0.5f);
    m.plant(k_BoltBlue, 0.0f);
    m.plant(k_BoltFarEdge, 1.0f);
    m.plant(k_BoltJitterX, 0.25f);
    m.plant(k_BoltNearEdge, -1.0f);
    m.plant(k_BoltVScale, 100.0f);
    m.plant(k_BoltGlowSize, 1.0f);
    m.plant(k_FxRandomDivisor, 65536.0f);
    *k_BoltRibbonCounts[0] = 6;
    *k_BoltRibbonCounts[1] = 40;  // more than a block holds: 18
    *g_ft_delta_60HzTicks = 1.0f;
    ObjectP(kBoltOwner)->pos = Vec4{0, 0, 10, 1};
    ObjectP(kSecond)->pos = Vec4{0, 5, 0, 1};
    ObjectP(kBolt)->user_word = kSecond;

    m.fake(Obj_GetOwner, [](Game, ObjectP) { return ObjectP(kBoltOwner); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      return (h == kBoltOwner && owner_gone) || (h == kSecond && second_gone) ? ObjectP{} : ObjectP(h);
    });
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char> n) -> u32 { return n == k_BoltGlowTexName ? 9 : 8; });
    m.fake(Rand_Next, [this](Game) {
      order.push_back('n');
      return 0x1234;
    });
    m.fake(Rand_Range, [this](Game, s32, s32) {
      order.push_back('r');
      return 1;
    });
    m.fake(Rand_FloatRange, [this](Game, f32 lo, f32 hi) {
      order.push_back('f');
      return lo == 0.0f && hi == 0.5f ? initial_age : lo;  // the age, else the lower bound
    });
    dying = &m.fake(Obj_SetState);
  }

  Ptr<BoltWork> work() { return Ptr<BoltWork>(kBolt + 224); }
  void send(u8 msg) { Fx_BoltHandler(g(), ObjectP(kBolt), msg, 0); }
  // Spawned with end A = a (in the second object's frame) and B = b (in the owner's).
  void spawn(Vec4 a, Vec4 b) {
    send(MSG_CREATE);
    ObjectP(kBolt)->pos = a;
    ObjectP(kBolt)->rot = b;
  }

  bool owner_gone = false, second_gone = false;
  f32 initial_age = 0.25f;
  std::vector<char> order;
  FakeCalls<ObjectP, u8>* dying = nullptr;
};

TEST_F(Bolt, TheFirstCreationBuildsTheShapesThenDrawsStateVariantAndAge) {
  spawn(Vec4{}, Vec4{});
  // The builder draws two floats per pair: 3 pairs for variant 0 (6 vertices), 9 for variant 1
  // (clamped to 18); then the creation's own three draws.
  EXPECT_EQ(std::string(order.begin(), order.end()), std::string(24, 'f') + "nrf");
  EXPECT_EQ(work()->random, 0x1234u);
  EXPECT_EQ(work()->variant, 1);
  EXPECT_EQ(work()->age, 0.25f);
  EXPECT_EQ(*g_FxBoltRibbonTexId, 8);
  EXPECT_EQ(*g_FxBoltGlowTexId, 9);
  EXPECT_EQ(work()->owner, kBoltOwner);
  EXPECT_EQ(work()->second, kSecond);
  order.clear();
  spawn(Vec4{}, Vec4{});
  EXPECT_EQ(std::string(order.begin(), order.end()), "nrf");  // built once
}

// Jitter drawn at its lower bounds: x jitter 0, y jitter −1; the ends stay on the axis.
TEST_F(Bolt, RibbonEndsStayOnTheAxis) {
  const BoltVertexP a(0x09410000), b(0x09410200);
  Fx_BuildBoltRibbons(g(), a, b, 4);
  const f32 z[3] = {0.0f, 0.5f, 1.0f};
  const f32 y[3] = {0.0f, -1.0f, 0.0f};
  for (s32 p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(a[2 * p].x, -1.0f);
    EXPECT_EQ(a[2 * p + 1].x, 1.0f);
    EXPECT_EQ(a[2 * p].y, y[p]);
    EXPECT_EQ(b[2 * p].y, y[p] - 1.0f);
    EXPECT_EQ(b[2 * p + 1].y, y[p] + 1.0f);
    EXPECT_EQ(b[2 * p].x, 0.0f);
    EXPECT_EQ(a[2 * p].z, z[p]);
    EXPECT_EQ(a[2 * p].u, 0);
    EXPECT_EQ(a[2 * p + 1].u, 127);
    EXPECT_EQ(b[2 * p + 1].v, static_cast<u8>(z[p] * 100));
  }
}

// The owner carries B, the second object A; direction and length are fixed at the first update.
TEST_F(Bolt, EndsFollowTheirObjectsButDirectionAndLengthStayFixed) {
  spawn(Vec4{0, 0, 0, 1}, Vec4{0, 0, 0, 1});
  send(MSG_UPDATE);
  EXPECT_EQ(work()->a.y, 5.0f);
  EXPECT_EQ(work()->b.z, 10.0f);
  EXPECT_FLOAT_EQ(work()->length, std::sqrt(125.0f));
  const Vec4 rot = ObjectP(kBolt)->rot2;
  EXPECT_FLOAT_EQ(rot.x, std::asin(5.0f / std::sqrt(125.0f)));  // pitch of (0, −5, 10)
  EXPECT_FLOAT_EQ(rot.y, 0.0f);
  EXPECT_EQ(work()->width, 0.25f);

  ObjectP(kSecond)->pos = Vec4{3, 0, 0, 1};
  send(MSG_UPDATE);
  EXPECT_EQ(work()->a.x, 3.0f);
  EXPECT_EQ(ObjectP(kBolt)->rot2.x, rot.x);
  EXPECT_FLOAT_EQ(work()->length, std::sqrt(125.0f));

  // Gone objects leave the raw spawn vectors.
  owner_gone = second_gone = true;
  send(MSG_UPDATE);
  EXPECT_EQ(work()->a.x, 0.0f);
  EXPECT_EQ(work()->b.z, 0.0f);
}

TEST_F(Bolt, EqualEndsGiveLengthZeroAndAZeroDirection) {
  owner_gone = second_gone = true;
  spawn(Vec4{1, 2, 3, 1}, Vec4{1, 2, 3, 1});
  send(MSG_UPDATE);
  EXPECT_EQ(work()->length, 0.0f);
  EXPECT_EQ(ObjectP(kBolt)->rot2.x, 0.0f);
  EXPECT_EQ(ObjectP(kBolt)->rot2.y, 0.0f);
}

TEST_F(Bolt, FadesInAgesAndDiesPastTheUnit) {
  spawn(Vec4{}, Vec4{});
  std::vector<f32> fade;
  for (s32 i = 0; i < 3; ++i) {
    send(MSG_UPDATE);
    fade.push_back(work()->fade_in);
    EXPECT_EQ(dying->count(), 0u);
  }
  EXPECT_EQ(fade, (std::vector<f32>{0.5f, 1.0f, 1.0f}));
  EXPECT_EQ(work()->counter, 3);
  EXPECT_NE(work()->random, 0x1234u);  // stepped by each update
  send(MSG_UPDATE);                    // age 0.25 + 4 × 0.25 passes the unit
  EXPECT_EQ(dying->count(), 1u);
}

TEST_F(Bolt, AnInitialAgeAtTheUnitDiesAtTheFirstUpdate) {
  initial_age = 1.0f;
  spawn(Vec4{}, Vec4{});
  send(MSG_UPDATE);
  EXPECT_EQ(dying->count(), 1u);
}

// A bolt along the screen's x axis, drawn by the software GE with identity view and projection:
// ribbon 1 (spread in y) faces the screen; the glows are drawn at both ends.
TEST_F(Bolt, RibbonsThroughTheSoftwareGe) {
  fake_draw_calls();
  std::vector<Vec4> glows;
  m.fake(Sprite_DrawTransformed, [&](Game, GfxStateP, Vec4CP p, Ptr<const f32>, Vec4CP, f32, f32, Ptr<const f32>,
                                     MtxCP) { glows.push_back(*p); });
  *g_ActiveCamera = ObjectP(kBoltCamera);
  ObjectP(kBoltCamera)->pos = Vec4{0, 0, -0.5f, 0};
  owner_gone = second_gone = true;
  *k_BoltRibbonCounts[1] = 6;
  spawn(Vec4{-0.5f, 0, 0, 1}, Vec4{0.5f, 0, 0, 1});
  send(MSG_UPDATE);

  list_slots(1);
  Gfx_BuildStaticList(g());  // the identity world sub-list the glows call
  const u32 from = ge_current_list()->writePtr;
  screen();
  send(MSG_DRAW10 + 2);
  run(from);

  ASSERT_EQ(glows.size(), 2u);
  EXPECT_FLOAT_EQ(glows[0].x, -0.5f);
  EXPECT_FLOAT_EQ(glows[1].x, 0.5f);
  EXPECT_NEAR(glows[1].z, 0.5f, 1e-6f);
  // Ribbon 1 runs from A (x −0.5, screen 120) to B (0.5, 360); its y extent is height × age
  // (0.125) × (−1 .. 1) at the ends, which stay on the axis, and × (−2 .. 0) between them (the
  // jitter at its lower bound). Colour: (1, 0.5, 0) × (1 − age 0.5) × fade-in 0.5, halved by the
  // flicker of the odd counter.
  s32 x0 = 480, x1 = 0, y0 = 272, y1 = 0;
  for (s32 x = 0; x < 480; ++x)
    for (s32 y = 0; y < 272; ++y)
      if (px(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  EXPECT_EQ(x0, 120);
  EXPECT_EQ(x1, 359);
  EXPECT_GE(y0, 119);
  EXPECT_LE(y1, 170);
  EXPECT_EQ(px(240, 150), 3 | 1 << 5);
  EXPECT_NE(px(122, 130), 0);  // at the near end, above the axis
  EXPECT_EQ(px(240, 125), 0);  // mid-length, above the axis: the jitter pulls the ribbon down
}

}  // namespace
