// Drawing the trail: the levels and frames of its points, the texture states around each
// segment, the segment's mesh row, the puffs along near segments; and the strip mesh rows.
#include <cstring>
#include <vector>

#include "game/effects/trail.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"
#include "tests/game/effects/fx_fixture.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kDrawnTrail = 0x09400000;
constexpr u32 kRing = 0x09400800;
constexpr u32 kTrailDrawCamera = 0x09401000;
constexpr u32 kTrailList = 0x09500000;
constexpr u32 kBody = 0x09600000, kPalette = 0x09601000, kCap = 0x09602000;
constexpr u32 kTint = 0x00403020;

class TrailDraw : public FxDraw {
 protected:
  // The segment and puff drawers faked, to see what the trail hands them.
  virtual bool fake_segments() const { return true; }
  void SetUp() override {
    FxDraw::SetUp();
    m.plant(k_FxTrailK1, 0.5f);
    m.plant(k_FxTrailDrawUnit, 1.0f);
    m.plant(k_FxTrailMidFactor, 0.5f);
    m.plant(k_FxTrailRadiusAdd, 1.0f);
    m.plant(k_FxTrailWidthGrowth, 0.0f);
    m.plant(k_FxTrailJitter, 0.0f);
    m.plant(k_FxTrailEngineOffset, 0.25f);
    m.plant(k_FxTrailEngineDivisor, 0.5f);
    m.plant(k_FxTrailEngineAlpha, 200.0f);
    m.plant(k_FxTrailDraw2p31, 2147483648.0f);
    m.plant(k_FxTrailCapScale, 0.75f);
    m.plant(k_FxTrailPuffNear, 0.0f);  // no puffs unless a test wants them
    m.plant(k_FxTrailFineNear, 50.0f);
    for (u32 k = 0; k < 6; ++k) {
      m.poke<u32>(k_FxTrailJitterCases.addr + 4 * k, 0x08942a00 + 0x10 * k);
      m.poke<f32>(k_FxTrailUScales.addr + 4 * k, 2.0f + static_cast<f32>(k));
    }
    for (u16 k = 0; k < 4; ++k) *g_FxTrailTexIds[k] = k;
    m.poke<u32>(g_ActiveCamera.addr, kTrailDrawCamera);
    ObjectP(kTrailDrawCamera)->pos = Vec4{0, 0, 0, 0};
    *g_gfxBufferIndex = 0;
    *g_gfxCtxSlot = 0;
    GeList_ResetContext(m.game(), ge_current_list());
    GeList_Init(m.game(), ge_current_list(), kTrailList, 0x10000);
    m.fake(Gfx_SetTexWrap);
    materials = &m.fake(Gfx_ApplyMaterial);
    m.fake(Gfx_BindTexture);
    m.fake(Color_PackRgba, [](Game, Ptr<const Vec4>) { return kTint; });
    m.fake(Gfx_LookupTexture, [](Game, Ptr<GfxState>, s32 id, s32, Ptr<u32> image, Ptr<u32> palette) -> u32 {
      if (image) *image = id == 2 ? kCap : kBody;
      if (palette) *palette = kPalette;
      return 0;
    });
    m.fake(View_FadeByDistance, [this](Game, ViewStateP, Vec4CP, f32) { return hidden == ++fades ? 2 : 0; });
    if (fake_segments()) segments = &m.fake(Fx_TrailDrawSegment);
    if (fake_segments()) puffs = &m.fake(Fx_TrailDrawPuffs);
  }

  Ptr<FxTrailWork> work() { return Ptr<FxTrailWork>(kDrawnTrail + 224); }
  // A trail of n points along x, 10 apart, far from the camera.
  void trail(u8 style, u16 n, u32 age, u8 interval = 3, u16 first = 0) {
    std::memset(work().host(), 0, sizeof(FxTrailWork));
    work()->ring = kRing;
    work()->style = style;
    work()->first = first;
    work()->last = static_cast<u16>(first + n - 1);
    work()->age = age;
    work()->interval = interval;
    work()->width = 1.0f;
    for (u32 i = 0; i < n; ++i)
      *Ptr<FxTrailPoint>(kRing + 12 * ((first + i) % 21)) = FxTrailPoint{100.0f + 10.0f * static_cast<f32>(i), 0, 200};
  }
  void draw() { Fx_TrailDraw(m.game(), ObjectP(kDrawnTrail), work().addr()); }
  std::vector<u32> words_drawn() {
    std::vector<u32> out;
    for (u32 a = kTrailList; a < ge_current_list()->writePtr; a += 4) out.push_back(m.peek<u32>(a));
    return out;
  }
  std::vector<s32> levels() {
    std::vector<s32> out;
    for (const auto& c : segments->calls) out.push_back(std::get<4>(c));
    return out;
  }

  int hidden = 0, fades = 0;
  FakeCalls<GfxStateP, s32, s32>* materials = nullptr;
  FakeCalls<MtxP, MtxP, f32, f32, s32, s32>* segments = nullptr;
  FakeCalls<MtxP, MtxP, f32, f32, f32>* puffs = nullptr;
};

TEST_F(TrailDraw, LevelsRiseFromTheOldEndByThreeUpToEighteen) {
  trail(0, 5, 30);  // age - interval x first = 30: the level starts at 18 - 5
  draw();
  EXPECT_EQ(levels(), (std::vector<s32>{13, 16, 18, 18}));
  EXPECT_EQ(std::get<5>((*segments)[0]), 0);
  // The frames: x across the ribbon scaled by the width, z along the segment of length 10.
  const MtxP a = std::get<0>((*segments)[0]);
  EXPECT_EQ(a->m[3][0], 100.0f);
  EXPECT_EQ(a->m[3][3], 1.0f);
  EXPECT_FLOAT_EQ(a->m[2][0], 0.0499877929688f * 10.0f);
  EXPECT_FLOAT_EQ(std::fabs(a->m[0][1]), 2.5f);  // width 1 times the jitter base 5 x 0.5
  // The distance handed on is the four-component length of the point.
  EXPECT_FLOAT_EQ(std::get<2>((*segments)[0]), std::sqrt(100.0f * 100.0f + 200.0f * 200.0f + 1.0f));
  // The newest frame repeats the axes of the one before it.
  const MtxP last = std::get<1>((*segments)[3]);
  EXPECT_EQ(last->m[2][0], std::get<0>((*segments)[3])->m[2][0]);
}

TEST_F(TrailDraw, NothingWithFewerThanTwoDrawnPoints) {
  trail(0, 2, 43);  // levels 0 and 3: only the newer point is drawn
  draw();
  EXPECT_TRUE(words_drawn().empty());
  EXPECT_EQ(segments->count(), 0u);
  trail(0, 1, 0);
  draw();
  EXPECT_TRUE(words_drawn().empty());
  trail(0, 5, 0);
  work()->ring = 0;  // no point store
  draw();
  EXPECT_TRUE(words_drawn().empty());
}

TEST_F(TrailDraw, EngineTrailsEndWithTheCapAndAHiddenSegmentStillSwitchesTextures) {
  trail(1, 5, 0);
  work()->intensity = 0.75f;  // colour factor (0.75 - 0.25) / 0.5 = 1, alpha 200
  hidden = 2;                 // the second segment's far point is not visible
  draw();
  EXPECT_EQ(levels(), (std::vector<s32>{6, 12, 15}));  // segments 0, 2 and 3
  // The same words as the GE library's helpers write for the same steps.
  const GeListP ref = fresh_list();
  GeList_PutWord(g(), ref, 0x10080000);
  GeList_PutWord(g(), ref, 0x0AB952C0);
  GeList_SetColor(g(), ref, kTint | 200u << 24);
  GeList_Enable(g(), ref, 9);
  GeList_TexMode(g(), ref, 5, 0, 0, 1);
  GeList_ClutLoad(g(), ref, 32, kPalette);
  GeList_TexImage(g(), ref, 0, 32, 32, 32, kBody);
  GeList_PutWord(g(), ref, 0x10080000);
  GeList_PutWord(g(), ref, 0x12004381);
  GeList_TexWrap(g(), ref, 1, 1);  // s = 0: the cap, clamped (segment drawn)
  GeList_TexImage(g(), ref, 0, 32, 32, 32, kCap);
  GeList_TexWrap(g(), ref, 0, 0);  // s = 1: the body repeated with its U scale (segment hidden)
  GeList_TexImage(g(), ref, 0, 32, 32, 32, kBody);
  GeList_TexScale(g(), ref, 3.0f, 1.0f);
  // s = 2 drawn; s = 3 = Q - 2: the cap clamped again, scaled and offset
  GeList_TexWrap(g(), ref, 1, 1);
  GeList_TexImage(g(), ref, 0, 32, 32, 32, kCap);
  GeList_TexScale(g(), ref, 0.75f, 1.0f);
  GeList_TexOffset(g(), ref, 1.0f, 0.0f);
  GeList_TexScale(g(), ref, 1.0f, 1.0f);
  GeList_TexOffset(g(), ref, 0.0f, 0.0f);
  GeList_PutWord(g(), ref, 0x10080000);
  GeList_PutWord(g(), ref, 0x0AB952C0);
  EXPECT_EQ(words_drawn(), GfxTest::words(ref));
  EXPECT_EQ(puffs->count(), 0u);
}

TEST_F(TrailDraw, StyleZeroPutsPuffsOnNearSegments) {
  m.plant(k_FxTrailPuffNear, 1000.0f);
  m.plant(k_FxTrailPuffLevelDivisor, 18.0f);
  m.plant(k_FxTrailPuffMinAlpha, 0.8f);
  trail(0, 4, 30);  // levels 13, 16, 18
  draw();
  ASSERT_EQ(puffs->count(), 2u);  // 13 / 18 is below the threshold
  EXPECT_FLOAT_EQ(std::get<4>((*puffs)[0]), 16.0f / 18.0f);
  EXPECT_EQ(std::get<4>((*puffs)[1]), 1.0f);
  // Flame (style 4): material 3 and the flame texture.
  materials->calls.clear();
  trail(4, 3, 0);
  draw();
  EXPECT_EQ(std::get<1>((*materials)[1]), 3);
}

class TrailSegment : public TrailDraw {
 protected:
  bool fake_segments() const override { return false; }
};

TEST_F(TrailSegment, ASegmentDrawsTheStyleMeshRowAtItsLevel) {
  struct Case {
    s32 style;
    f32 distance;
    u32 row;
    u32 prim;
  } cases[] = {
      {0, 10.0f, g_FxTrailMeshFine.addr + 320 * 7, 0x04040010},
      {3, 60.0f, g_FxTrailMeshCoarse.addr + 80 * 7, 0x04040004},
      {4, 10.0f, g_FxTrailMeshFlame.addr + 120 * 7, 0x04040006},
      {2, 10.0f, g_FxTrailMeshPlain.addr + 128 * 7, 0x04040008},
  };
  GeList_Init(m.game(), ge_current_list(), kTrailList, 0x10000);
  for (const Case& c : cases) {
    const u32 before = ge_current_list()->writePtr;
    Fx_TrailDrawSegment(m.game(), MtxP(kRing), MtxP(kRing + 64), c.distance, 0.0f, 7, c.style);
    const u32 end = ge_current_list()->writePtr;
    // Two bone matrices of 12 words with their marker and offset, then the row and the primitive.
    EXPECT_EQ((end - before) / 4, 2u * 14 + 2) << c.style;
    EXPECT_EQ(m.peek<u32>(before + 4), 0x2A000000u);
    EXPECT_EQ(m.peek<u32>(before + 60), 0x2A00000Cu);
    EXPECT_EQ(m.peek<u32>(end - 8), 0x01000000 | (c.row & 0xFFFFFF)) << c.style;
    EXPECT_EQ(m.peek<u32>(end - 4), c.prim) << c.style;
  }
}

TEST_F(TrailSegment, PuffsFadeBetweenTheFadeDistanceAndTwiceIt) {
  m.plant(k_FxTrailPuffSpacing, 10.0f);
  m.plant(k_FxTrailPuffEndOnOffset, 0.0f);
  m.plant(k_FxTrailPuffEndOnDivisor, 1.0f);
  m.plant(k_FxTrailPuffUnit, 1.0f);
  m.plant(k_FxTrailPuffFade, 100.0f);
  m.plant(k_FxTrailPuffAlphaScale, 255.0f);
  const Mtx id{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  *g_FxTrailBoneA = id;
  *g_FxTrailBoneB = id;
  g_ViewState->forward = Vec4{0, 0, 1, 0};  // the segment runs away from the viewer
  const MtxP a(kRing), b(kRing + 64);
  *a = id;
  *b = id;
  b->m[3][2] = 40.0f;  // four puffs, 10 apart
  struct Case {
    f32 distance_b;
    std::vector<u32> alphas;
  } cases[] = {
      {200.0f, {0x580000FF, 0x580000FF, 0x580000FF, 0x5800007F}},  // at 0, 50, 100 and 150
      {400.0f, {0x580000FF, 0x580000FF}},                          // 200 and 300 are gone
  };
  for (const Case& c : cases) {
    GeList_Init(g(), ge_current_list(), kTrailList, 0x10000);
    Fx_TrailDrawPuffs(g(), a, b, 0.0f, c.distance_b, 1.0f);
    const std::vector<u32> w = words_drawn();
    ASSERT_EQ(w.size(), 10 + 7 * c.alphas.size());
    EXPECT_EQ(w[0], 0x3A000000u);
    for (size_t k = 0; k < c.alphas.size(); ++k) {
      const size_t at = 10 + 7 * k;
      EXPECT_EQ(w[at], 0x3A000009u);
      EXPECT_EQ(w[at + 3], 0x3B000000u | f24(50.0f * 0.25f * static_cast<f32>(k)));  // z between the bones
      EXPECT_EQ(w[at + 4], c.alphas[k]);
      EXPECT_EQ(w[at + 5], 0x01000000u | ((0x08a58350u + 80 * static_cast<u32>(k)) & 0xFFFFFF));
      EXPECT_EQ(w[at + 6], 0x04050004u);
    }
  }
}

// A two-point trail drawn by the software GE: the strip of its built mesh row spans the segment
// between its points, as wide as the frames make it, in the palette texture's colour.
TEST_F(TrailSegment, TheGeDrawsTheSegmentBetweenItsPoints) {
  m.poke<u32>(0x08b952c0, 0x0B000000);  // the static state list: a bare return here
  m.plant(k_FxTrailK1, 0.1f);
  m.plant(k_FxTrailStripLength, 20.0f);
  m.plant(k_FxStripWeightSum, 1.0f);
  m.plant(k_FxStripLength, 20.0f);
  m.plant(k_FxStripLevelRange, 14.0f);
  m.plant(k_FxStripByteScale, 128.0f);
  m.plant(k_FxStrip2p31, 2147483648.0f);
  m.plant(k_FxStripEdgeX0, -1.0f);
  m.plant(k_FxStripEdgeX1, 1.0f);
  m.fake(Color_PackRgba, [](Game, Ptr<const Vec4>) { return 0x00FFFFFFu; });
  *g_FxTrailBoneA = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  *g_FxTrailBoneB = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -20, 1}}};
  Fx_BuildTrailStrip(g(), g_FxTrailMeshFine.addr + 320 * 18, 14, 15, 0);
  m.poke<u32>(kPalette, 0xFF0000FF);  // entry 0: red; the texels are all 0

  trail(3, 2, 0);
  work()->width = 0.2f;
  *Ptr<FxTrailPoint>(kRing) = FxTrailPoint{-0.5f, 0.0f, 5.0f};
  *Ptr<FxTrailPoint>(kRing + 12) = FxTrailPoint{0.5f, 0.0f, 5.0f};

  const MtxP projection(0x09420040);
  *projection = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, 0, 1}}};
  screen(projection);
  GeList_ClutMode(g(), ge_current_list(), 3, 0, 0xFF, 0);
  GeList_EmitTexFunc(g(), ge_current_list(), 0, 1, 0);
  draw();
  run();
  // x from -0.5 to 0.5 (columns 120 to 360), y within the width 0.2 (rows 109 to 163).
  for (auto [x, y] : {std::pair{130, 136}, {240, 136}, {350, 136}, {240, 115}, {240, 157}})
    EXPECT_EQ(px(x, y), 0x001F) << x << "," << y;
  for (auto [x, y] : {std::pair{110, 136}, {370, 136}, {240, 100}, {240, 172}}) EXPECT_EQ(px(x, y), 0) << x << "," << y;
}

class TrailStrips : public GameTest {
 protected:
  void SetUp() override {
    m.plant(k_FxStripWeightSum, 1.0f);
    m.plant(k_FxStripLength, 7.0f);
    m.plant(k_FxStripLevelRange, 14.0f);
    m.plant(k_FxStripByteScale, 128.0f);
    m.plant(k_FxStrip2p31, 2147483648.0f);
    m.plant(k_FxStripEdgeX0, -1.0f);
    m.plant(k_FxStripEdgeX1, 1.0f);
    m.plant(k_FxPlainWeightSum, 1.0f);
    m.plant(k_FxPlainLength, 6.0f);
    m.plant(k_FxPlainByteScale, 64.0f);
    m.plant(k_FxPlain2p31, 2147483648.0f);
    m.plant(k_FxPlainEdgeX0, -2.0f);
    m.plant(k_FxPlainEdgeX1, 2.0f);
    m.fake(Color_PackRgba, [](Game, Ptr<const Vec4>) { return kTint; });
  }
};

TEST_F(TrailStrips, RowsGradeWeightsAlongTheStripAndAlphaByLevel) {
  const Ptr<FxStripVertex> v(0x09700000);
  Fx_BuildTrailStrip(m.game(), v.addr(), 14, -3, 0);
  // Pair D: weights (1 - D/14) and D/14 of 128, z = D / 2, alpha 10 x (D + row), at least 0.
  for (s32 d = 0; d <= 14; d += 2) {
    SCOPED_TRACE(d);
    const FxStripVertex a = v[d], b = v[d + 1];
    EXPECT_EQ(a.weight1, static_cast<u8>(d * 128 / 14));
    EXPECT_EQ(a.weight0, b.weight0);
    EXPECT_EQ(a.v, 0);
    EXPECT_EQ(b.v, 127);
    EXPECT_EQ(a.x, -1.0f);
    EXPECT_EQ(b.x, 1.0f);
    EXPECT_FLOAT_EQ(a.z, static_cast<f32>(d) * 0.5f);
    const u32 level = static_cast<u32>(std::max(d - 3, 0));
    EXPECT_EQ(a.colour, kTint | (10 * level) << 24);
    EXPECT_EQ(b.colour, a.colour);
  }
  EXPECT_EQ(v[0].colour >> 24, 0u);
  EXPECT_EQ(v[2].colour >> 24, 0u);
  // A flame row: u 63 and the flame colours; levels clamp to 15.
  Fx_BuildTrailStrip(m.game(), v.addr(), 4, 14, 1);
  EXPECT_EQ(v[0].u, 63);
  EXPECT_EQ(v[0].colour, 0xFF000000u | 56u << 16 | 14u << 8 | 28u);
  EXPECT_EQ(v[4].colour, 0xFF000000u | 60u << 16 | 15u << 8 | 30u);
}

TEST_F(TrailStrips, PlainRowsAreAllAlike) {
  for (s32 row = -3; row < 16; ++row)
    Fx_BuildTrailStripPlain(m.game(), g_FxTrailMeshPlain.addr + 128 * static_cast<u32>(row + 3), 6, row);
  for (u32 row = 1; row < 19; ++row)
    EXPECT_EQ(
        std::memcmp(Ptr<u8>(g_FxTrailMeshPlain.addr).host(), Ptr<u8>(g_FxTrailMeshPlain.addr + 128 * row).host(), 128),
        0);
  const FxStripPlainVertex last = Ptr<FxStripPlainVertex>(g_FxTrailMeshPlain.addr)[7];
  EXPECT_EQ(last.weight0, 0);
  EXPECT_EQ(last.weight1, 64);
  EXPECT_EQ(last.u, 64);
  EXPECT_EQ(last.x, 2.0f);
  EXPECT_EQ(last.z, 6.0f);
}

}  // namespace
