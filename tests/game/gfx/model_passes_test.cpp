// The drawers with effect passes, traced through fakes: the afterimage's tinted model and its
// shifted copies, the refraction's passes by strength, the flash phases, and the refraction
// pass's bone choice per vertex.
#include <gtest/gtest.h>

#include "game/effects/effects.h"
#include "game/engine/math/random.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/model/model_res.h"
#include "tests/game/gfx/model_draw_fixture.h"

namespace {

constexpr s32 kModelA = 40, kModelB = 41;

class Passes : public ModelDrawTest {
 protected:
  void SetUp() override {
    ModelDrawTest::SetUp();
    m.fake(MdlRes_GetMeshData, [](Game, GfxModelRecordP r) { return r.addr(); });
    tinted = &m.fake(Model_DrawMeshTinted);
    m.plant(k_AfterimageBound, 1.0f);
    m.plant(k_AfterimageSineFactor, 0.5f);
    m.plant(k_AfterimageShiftScale, 4.0f);
    m.plant(k_AfterimageShiftOffset, 1.0f);
    m.plant(k_AfterimageTint, 0.25f);
    m.plant(k_RefractBound, 2.0f);
  }
  u32 mesh(s32 model) { return gfx_model_record(gfx(), static_cast<u32>(model)).addr(); }

  FakeCalls<GfxStateP, u32, s32, f32>* tinted = nullptr;
};

TEST_F(Passes, AfterimageDrawsTheTintedModelThenTheShiftedCopies) {
  std::vector<u32> seeds;
  m.fake(Fx_RandomStep, [&](Game, Ptr<u32> seed) {
    seeds.push_back(*seed);
    *seed += 1;
    return 0.5f;  // shift 4 × 0.5 − 1 = 1
  });
  // The view translation (10, 20, 30); the root bone's z axis (0, 0, 1) unturned.
  Mtx_Identity(g(), g_ViewState.ptr().at(&ViewState::viewMatrix));
  g_ViewState->viewMatrix.m[3][0] = 10, g_ViewState->viewMatrix.m[3][1] = 20, g_ViewState->viewMatrix.m[3][2] = 30;
  Mtx_Identity(g(), g_BoneMatrices[0]);

  u32 from = mark();
  EXPECT_EQ(Model_DrawAfterimage(g(), gfx(), kModelA, kModelB, 77, 0.0f), 1);
  ASSERT_EQ(tinted->count(), 1u);
  EXPECT_EQ(tinted->calls[0], std::make_tuple(gfx(), mesh(kModelA), 0, 1.0f));
  EXPECT_TRUE(tokens(from).empty());

  tinted->calls.clear();
  from = mark();
  const f32 t = 1.0f;
  Model_DrawAfterimage(g(), gfx(), kModelA, kModelB, 77, t);
  ASSERT_EQ(tinted->count(), 6u);
  const f32 wave = ::sinf(t * 0.5f);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(std::get<1>(tinted->calls[i]), mesh(kModelB));
    EXPECT_EQ(std::get<2>(tinted->calls[i]), 1);
    EXPECT_EQ(std::get<3>(tinted->calls[i]), i == 0 ? t : wave * 0.25f) << i;
  }
  EXPECT_EQ(seeds, (std::vector<u32>{7, 8, 9, 10, 11}));
  // Five shifted view translations along z, then the unshifted one back.
  std::vector<f32> z;
  const auto w = words(ge_current_list(), from);
  for (size_t i = 0; i + 3 < w.size(); ++i)
    if (w[i] == 0x3C000009) z.push_back(std::bit_cast<f32>((w[i + 3] & 0xFFFFFF) << 8));
  ASSERT_EQ(z.size(), 6u);
  EXPECT_EQ(z[0], std::bit_cast<f32>(std::bit_cast<u32>(30.0f - wave) & 0xFFFFFF00u));
  EXPECT_EQ(z[5], 30.0f);
  const auto tok = tokens(from);
  EXPECT_EQ(tok.front(), "TEX 77 0");
  EXPECT_EQ(tok.back(), "MAT 0 0");
}

TEST_F(Passes, RefractionByStrength) {
  m.fake(Gfx_CopyVramRect);
  auto& plain = m.fake(Model_DrawMesh);
  auto& texMatrix = m.fake(Model_SetRefractTexMatrix);
  auto& geometry = m.fake(Model_DrawMeshGeometry);
  auto& walk = m.fake(Model_DrawMeshRefract);
  m.fake(Gfx_SetTexFilter);
  f32 flash = 0.0f;
  m.fake(Model_DrawFlashOverlay, [&](Game, GfxStateP, f32) { return flash; });

  // Below c: model A, the distortion with strength t, the walk over material (3, 0).
  u32 from = mark();
  Model_DrawRefracted(g(), gfx(), kModelA, kModelB, 1.5f);
  EXPECT_EQ(plain.count(), 1u);
  ASSERT_EQ(texMatrix.count(), 1u);
  EXPECT_EQ(std::get<1>(texMatrix.calls[0]), 1.5f);
  EXPECT_EQ(std::get<1>(geometry.calls[0]), mesh(kModelB));
  ASSERT_EQ(walk.count(), 1u);
  EXPECT_EQ(walk.calls[0], std::make_tuple(gfx(), mesh(kModelB), 2.0f));
  auto t = tokens(from);
  EXPECT_NE(std::find(t.begin(), t.end(), "MAT 3 0"), t.end());

  // From c on: no model A, no first distortion, material (2, 0); a flash adds the second pass.
  flash = 0.75f;
  from = mark();
  Model_DrawRefracted(g(), gfx(), kModelA, kModelB, 2.0f);
  EXPECT_EQ(plain.count(), 1u);
  ASSERT_EQ(texMatrix.count(), 2u);
  EXPECT_EQ(std::get<1>(texMatrix.calls[1]), 0.75f);
  t = tokens(from);
  EXPECT_NE(std::find(t.begin(), t.end(), "MAT 2 0"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "MAT 3 7"), t.end());
  EXPECT_EQ(std::find(t.begin(), t.end(), "MAT 3 0"), t.end());

  // Nothing at all for t = 0 but model A.
  from = mark();
  Model_DrawRefracted(g(), gfx(), kModelA, kModelB, 0.0f);
  EXPECT_EQ(plain.count(), 2u);
  EXPECT_EQ(walk.count(), 2u);
}

TEST_F(Passes, FlashPhases) {
  m.plant(k_FlashAmplitude, 0.8f);
  m.plant(k_FlashPhaseLength, 10.0f);
  m.plant(k_FlashLevelStart, 2.0f);
  m.plant(k_FlashRateStart, 0.5f);
  m.plant(k_FlashSineFactor, 1.0f);
  m.plant(k_FlashWidth, 480.0f);
  m.plant(k_FlashHeight, 272.0f);
  *g_ft_delta_60HzTicks = 1.0f;
  m.fake(Scene_IsActive);
  g_Gfx->flashRequest = 0;
  m.fake(Rand_FloatRange, [](Game, f32 lo, f32) { return lo; });
  m.fake(Gfx_SetTexWrap);
  auto& rect = m.fake(Sprite_DrawRect);
  for (f32 t : {0.0f, 15.0f, 39.9f}) {
    EXPECT_EQ(Model_DrawFlashOverlay(g(), gfx(), t), 0.0f) << t;
    EXPECT_EQ(std::get<2>(rect.calls.back())->w, 0.8f) << t;
  }
  EXPECT_EQ(*g_FlashRestart, 1);
  // Phase 5 restarts from L0 and decays by the rate each frame; the level over L0 comes back.
  EXPECT_EQ(Model_DrawFlashOverlay(g(), gfx(), 55.0f), 0.75f);
  EXPECT_EQ(*g_FlashRestart, 0);
  EXPECT_EQ(Model_DrawFlashOverlay(g(), gfx(), 55.0f), 0.5f);
  // Outside event scenes it dies out and stays at 0 until a request.
  for (int i = 0; i < 4; ++i) Model_DrawFlashOverlay(g(), gfx(), 55.0f);
  EXPECT_EQ(*g_FlashLevel, 0.0f);
  const size_t drawn = rect.count();
  EXPECT_EQ(Model_DrawFlashOverlay(g(), gfx(), 55.0f), 0.0f);
  EXPECT_EQ(rect.count(), drawn);
  g_Gfx->flashRequest = 1;
  m.plant(k_FlashRequestRate, 0.25f);
  EXPECT_EQ(Model_DrawFlashOverlay(g(), gfx(), 55.0f), 0.0f);  // back at L0
  EXPECT_EQ(g_Gfx->flashRequest, 0u);
  EXPECT_EQ(*g_FlashLevel, 2.0f);
  EXPECT_EQ(Model_DrawFlashOverlay(g(), gfx(), 55.0f), 0.875f);
}

TEST_F(Passes, RefractionCoordinatesTakeTheFirstHeavyWeightOfTheVertex) {
  constexpr u32 kVerts = 0x09700000, kBones = 0x09710000;
  m.plant(k_RefractNormalDivisor, 255.0f);
  m.plant(k_RefractStrengthFactor, 1.0f);
  // Slot 0 the identity, slot 1 moved by −1 in x; the normals' matrices the identity.
  for (u32 s = 0; s < 2; ++s) {
    Mtx_Identity(g(), g_RefractBoneMatrices[s]);
    Mtx_Identity(g(), MtxP(kBones + 64 * s));
    *g_RefractBonePtrs[s] = kBones + 64 * s;
  }
  g_RefractBoneMatrices[1]->m[3][0] = -1.0f;
  // Three weights (stride 28): the second heavy; none heavy; a heavy byte past two weights.
  struct Case {
    s32 w;
    u8 weights[4];
    f32 u;
  };
  for (const Case c : {Case{2, {10, 200, 130, 0}, 0.234375f}, Case{2, {10, 20, 30, 0}, 0.703125f},
                       Case{1, {10, 20, 200, 0}, 0.703125f}}) {
    for (u32 i = 0; i < 4; ++i) m.poke<u8>(kVerts + i, c.weights[i]);
    m.poke<f32>(kVerts + 4 + 12, 0.5f);  // x; y = z = 0, normal bytes 0
    Model_ComputeRefractUV(g(), gfx(), kVerts, 1, c.w, 1.0f);
    EXPECT_EQ(m.peek<f32>(kVerts + 4), c.u) << c.w << " " << int(c.weights[1]);
    EXPECT_EQ(m.peek<f32>(kVerts + 8), 0.265625f);  // (0·0.5 + 0.5) × 0.53125
  }
}

}  // namespace
