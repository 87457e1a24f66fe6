// The shock rings: the shake from update 25 and the phase from update 30 frame by frame, the
// shared strip and offset table, the rings drawn for phases inside (0, unit) with alternating
// scroll, and the rings appearing on the software GE's screen from update 30.
#include "game/effects/shock_rings.h"

#include <cmath>
#include <deque>
#include <numbers>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/view/view.h"
#include "tests/game/effects/fx_fixture.h"

namespace {

constexpr u32 kRings = 0x09400000;
constexpr u32 kStrip = 0x09402000;
constexpr u8 kRingsMsgDraw12 = 12;

class ShockRings : public EffectDraw {
 protected:
  void SetUp() override {
    EffectDraw::SetUp();
    m.plant(k_RingsOffsetLow, -1.0f);
    m.plant(k_RingsOffsetHigh, 1.0f);
    m.plant(k_RingsPhaseStart, -2.0f);
    m.plant(k_RingsUnit, 1.0f);
    m.plant(k_RingsShakeDecay, 0.25f);
    m.plant(k_RingsRiseRate, 0.75f);
    m.plant(k_RingsTarget, 2.0f);
    m.plant(k_RingsApproachRate, 0.5f);
    m.plant(k_RingsShakeScale, 2.0f);
    m.plant(k_RingsSineRate, std::numbers::pi_v<f32> / 2);
    m.plant(k_RingsPhaseStep, 0.25f);
    m.plant(k_RingsBlue, 1.0f);
    // Rings of a fixed size: 0.2 wide and high, flat in depth, 0.2 below their offset.
    m.plant(k_RingsScaleX, 0.0f);
    m.plant(k_RingsScaleBase, 0.2f);
    m.plant(k_RingsScaleZ, 0.0f);
    m.plant(k_RingsScaleY, 0.0f);
    m.plant(k_RingsDrop, 0.0f);
    m.plant(k_RingsScroll, 1.0f);
    m.plant(k_RingsScrollOffset, 0.5f);
    m.plant(k_RingsSpan, 1.0f);
    m.plant(k_RingsAngleScale, 2.0f);
    m.plant(k_RingsAngleOffset, 1.0f);
    m.plant(k_RingsUPerArc, 300.0f);
    m.plant(k_RingsOuterRadius, 1.0f);
    m.plant(k_RingsCentreZ, 0.0f);
    *g_ShockRingsReady = 0;
    *g_ft_delta_60HzTicks = 1.0f;
    g_ViewState->target = Vec4{0, 0, 0, 0};
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char> name) -> u32 {
      return name.addr() == k_RingsTexName.addr() ? 0x20006u : 0;
    });
    m.fake(Rand_FloatRange, [this](Game, f32, f32) {
      ++draws;
      if (randoms.empty()) return 0.5f;
      const f32 r = randoms.front();
      randoms.pop_front();
      return r;
    });
    states = &m.fake(Obj_SetState);
    m.fake(Obj_RequestPostUpdate);
    m.fake(Obj_GetRunMode, [this](Game) { return run_mode; });
  }

  ObjectP rings(u32 i = 0) const { return ObjectP(kRings + 0x200 * i); }
  FxRingsWorkP work(u32 i = 0) const { return FxRingsWorkP(rings(i).addr() + 224); }
  void send(ObjectP o, u8 msg) { Fx_ShockRingsHandler(g(), o, msg, 0); }

  std::deque<f32> randoms;
  s32 draws = 0;
  s32 run_mode = 0;
  FakeCalls<ObjectP, u8>* states = nullptr;
};

TEST_F(ShockRings, ShakeFromUpdate25PhaseFromUpdate30) {
  send(rings(), MSG_CREATE);
  EXPECT_EQ(work()->phase, -2.0f);
  struct Step {
    u32 update;
    f32 level, phase;
  } steps[] = {{24, 0.0f, -2.0f}, {25, 0.75f, -2.0f}, {26, 0.5f, -2.0f}, {28, 0.0f, -2.0f},
               {29, 0.0f, -2.0f}, {30, 0.0f, 0.25f},  {31, 0.0f, 1.125f}};
  u32 done = 0;
  for (const Step& s : steps) {
    for (; done < s.update; ++done) send(rings(), MSG_UPDATE);
    EXPECT_EQ(work()->counter, s.update);
    EXPECT_EQ(work()->level, s.level) << "update " << s.update;
    EXPECT_EQ(work()->phase, s.phase) << "update " << s.update;
    EXPECT_EQ(states->count(), s.update == 31 ? 1u : 0u) << "update " << s.update;
  }
  EXPECT_EQ(std::get<1>((*states)[0]), 2);  // dies as the phase passes the unit

  // With no frame time the level stays at the unit; the phase moves all the same.
  *g_ft_delta_60HzTicks = 0.0f;
  send(rings(1), MSG_CREATE);
  for (u32 i = 0; i < 30; ++i) send(rings(1), MSG_UPDATE);
  EXPECT_EQ(work(1)->level, 1.0f);
  EXPECT_EQ(work(1)->phase, 0.25f);
}

TEST_F(ShockRings, TheShakeAddsToTheTargetUnlessPaused) {
  send(rings(), MSG_CREATE);
  draws = 0;
  send(rings(), MSG_POST_UPDATE);  // level 0: nothing
  EXPECT_EQ(draws, 0);
  work()->level = 0.5f;
  run_mode = 1;
  send(rings(), MSG_POST_UPDATE);
  EXPECT_EQ(draws, 0);
  run_mode = 0;
  randoms = {0.25f, -1.0f, 0.5f};
  send(rings(), MSG_POST_UPDATE);
  EXPECT_EQ(draws, 3);
  // r × level × scale, x then y then z.
  EXPECT_EQ(g_ViewState->target.x, 0.25f);
  EXPECT_EQ(g_ViewState->target.y, -1.0f);
  EXPECT_EQ(g_ViewState->target.z, 0.5f);
}

TEST_F(ShockRings, TheStripIsBuiltOnceAndEveryObjectRedrawsTheOffsets) {
  auto& resources = m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char>) -> u32 { return 0x20006u; });
  randoms = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
  send(rings(0), MSG_CREATE);
  EXPECT_EQ(*g_ShockRingsTexId, 6);
  EXPECT_EQ(g_ShockRingOffsets[4]->x, 0.9f);
  EXPECT_EQ(g_ShockRingOffsets[4]->z, 1.0f);
  const FxRingVertex last = *g_ShockRingStrip[31];
  EXPECT_EQ(last.v, 127);
  EXPECT_FLOAT_EQ(last.x, std::sin(1.0f));
  randoms = {-0.1f, -0.2f};
  send(rings(1), MSG_CREATE);
  EXPECT_EQ(resources.count(), 1u);
  EXPECT_EQ(g_ShockRingOffsets[0]->x, -0.1f);  // the table the first object draws with too
  EXPECT_EQ(g_ShockRingOffsets[0]->z, -0.2f);
}

TEST_F(ShockRings, StripVertices) {
  // n = 4: three pairs at angles −1, 0, 1; u = i × (span ÷ n) × 300, its low byte.
  m.plant(k_RingsOuterRadius, 2.0f);
  m.plant(k_RingsCentreZ, 0.5f);
  for (u32 a = kStrip; a < kStrip + 7 * 16; a += 4) m.poke<u32>(a, 0xA5A5A5A5);
  Fx_BuildShockRing(g(), FxRingVertexP(kStrip), 4);
  const FxRingVertexP s(kStrip);
  EXPECT_EQ(s[0].u, 0);
  EXPECT_EQ(s[2].u, 150);
  EXPECT_EQ(s[4].u, 44);  // 300
  EXPECT_EQ(s[5].u, 44);
  EXPECT_EQ(s[2].v, 0);
  EXPECT_EQ(s[3].v, 127);
  EXPECT_EQ(s[3]._2[0], 0);
  EXPECT_EQ((std::vector<f32>{s[2].x, s[2].y, s[2].z}), (std::vector<f32>{0.0f, 1.0f, -0.5f}));
  EXPECT_EQ((std::vector<f32>{s[3].x, s[3].y, s[3].z}), (std::vector<f32>{0.0f, 0.0f, -1.5f}));
  EXPECT_EQ(s[5].x, std::sin(1.0f) * 2.0f);
  EXPECT_EQ(m.peek<u32>(kStrip + 6 * 16), 0xA5A5A5A5u);  // n + 2 vertices, no more

  // The static constructors write nothing.
  *g_ShockRingOffsets[2] = Vec4{1, 2, 3, 4};
  Fx_ShockRingsStaticInitEntry(g());
  Fx_ShockRingsStaticInit(g(), 0, 0xFFFF);
  EXPECT_EQ(g_ShockRingOffsets[2]->w, 4.0f);
}

TEST_F(ShockRings, RingsOnlyForPhasesInsideTheOpenRange) {
  send(rings(), MSG_CREATE);
  struct Case {
    f32 phase;
    std::vector<f32> scrolls;  // the u offset of each ring drawn, then the closing 0
  } cases[] = {
      {0.5f, {0.0f, -0.25f, 0.0f}},         // rings 0 and 1 (0.5, 0.75); 1.0 is not inside
      {0.0f, {0.25f, 0.0f, -0.25f, 0.0f}},  // 0 is not inside: rings 1 to 3, scrolling alternately
      {1.0f, {0.0f}},
      {-0.75f, {-0.25f, 0.0f}},  // only the last ring, at 0.25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    work()->phase = c.phase;
    trace.clear();
    const u32 from = ge_current_list()->writePtr;
    send(rings(), kRingsMsgDraw12);
    std::vector<f32> scrolls;
    u32 strips = 0;
    for (u32 w : words(ge_current_list(), from)) {
      if (w >> 24 == 0x4A) scrolls.push_back(std::bit_cast<f32>((w & 0xFFFFFF) << 8));
      if (w == 0x04040020) ++strips;
    }
    EXPECT_EQ(scrolls, c.scrolls);
    EXPECT_EQ(strips, c.scrolls.size() - 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"begin", "material 3 7", "texture 6", "cull 0", "cull 1", "end"}));
  }
}

// Three rings side by side on the screen: none before update 30, each in its brightness from
// update 30.
TEST_F(ShockRings, RingsAppearOnTheScreenFromUpdate30) {
  screen();
  randoms = {-0.6f, 0.0f, 0.0f, 0.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  send(rings(), MSG_CREATE);
  for (u32 i = 0; i < 29; ++i) send(rings(), MSG_UPDATE);
  send(rings(), kRingsMsgDraw12);
  send(rings(), MSG_UPDATE);  // phase 0.25: rings at 0.25, 0.5 and 0.75
  send(rings(), kRingsMsgDraw12);
  run();
  // Ring i spans x ±0.168 about its offset and y −0.2 .. 0: about x 96, 240, 384, y 136 .. 163.
  const s32 centres[3] = {96, 240, 384};
  for (s32 i = 0; i < 3; ++i) {
    const f32 k = std::sin((0.25f * static_cast<f32>(i + 1)) * (std::numbers::pi_v<f32> / 2));
    const u32 rg = static_cast<u32>(k * 0.25f * 255.0f), b = static_cast<u32>(k * 255.0f);
    for (auto [x, y] : {std::pair{centres[i], 150}, {centres[i] - 30, 140}, {centres[i] + 30, 160}})
      EXPECT_EQ(px(x, y), rgb5(rg, rg, b)) << x << "," << y;
    for (auto [x, y] : {std::pair{centres[i], 130}, {centres[i], 166}, {centres[i] + 50, 150}})
      EXPECT_EQ(px(x, y), 0) << x << "," << y;
  }
}

}  // namespace
