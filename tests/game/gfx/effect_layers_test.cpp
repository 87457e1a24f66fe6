// The effect layer drawer's words for planted layers: the instances' time window, the key
// wrap, the texture strip, the two colour forms and the intensity cap, and the closing words.
#include <gtest/gtest.h>

#include <numbers>

#include "game/engine/math/vector.h"
#include "game/gfx/draw/effect_layers.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kSlotMemory = 0x09000000;
constexpr u32 kLayer = 0x09800000;
constexpr u32 kWorld = 0x09800100;

// One instance's words, as the drawer writes them.
struct Instance {
  std::vector<f32> world;  // W's nine elements, then P
  bool uOffset = false;
  f32 u = 0;
  u32 colour = 0;
};

class Layers : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
    m.plant(k_EulerQuarterTurns, static_cast<f32>(2.0 / std::numbers::pi));
    m.plant(k_LayerOne, 1.0f);
    m.plant(k_LayerDefaultFadeIn, 4.0f);
    m.plant(k_LayerAngleUnit, 1.0f);
    m.plant(k_LayerFullChannel, 255.0f);
    m.plant(k_LayerUnsignedBound, 2147483648.0f);
    m.plant(k_LayerUScaleDefault, 1.0f);
    GeList_InitGlobals(g());
    u32 at = kSlotMemory;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 1;
    g_Gfx->currentView = g_ViewState.addr;
    Mtx_Identity(g(), g_ViewState.ptr().at(&ViewState::cameraFacing));
    Mtx_Identity(g(), MtxP(kWorld));
    culling = &m.fake(Gfx_SetCulling);
    // Key B of record k is (k, 0, 0, 0); key A is 0: an instance's x is its key times the factor.
    for (u32 k = 0; k < kLayerKeys; ++k) {
      *g_LayerKeyTableB[k] = Vec4{static_cast<f32>(k), 0, 0, 0};
      *g_LayerKeyTablesA[k] = Vec4{0, 0, 0, 1};
    }
    l = EffectLayerRecordP(kLayer);
    l->colour[0] = 1.0f;
    l->colour[1] = 0.5f;
    l->colour[2] = 0.25f;
    l->keyFactors[0] = 1.0f;
    l->timeSpan = 8.0f;
    l->instances = 8;
    l->startTime = 0.0f;
    l->endTime = 3.0f;
    l->frames = 1.0f;
    l->frameRate = 1.0f;
    l->startShape[0] = l->endShape[0] = 1.0f;
    l->startShape[1] = l->endShape[1] = 1.0f;
    l->startIntensity = l->endIntensity = 1.0f;
    l->fadeInRate = 100.0f;
    l->firstKey = 60;
    l->material = 1;
  }

  // Draws the layer; returns the set-up words and the instances.
  std::vector<Instance> draw(f32 time, f32 fade, std::vector<u32>* setup = nullptr) {
    const u32 from = ge_current_list()->writePtr;
    Draw_ModelPart(g(), g_Gfx.ptr(), Ptr<const Mtx>(kWorld), kLayer, time, 1.0f, fade, 9.0f);
    const std::vector<u32> w = words(ge_current_list(), from);
    std::vector<Instance> out;
    size_t i = 0;
    for (; i < w.size() && w[i] != 0x3A000000; ++i)
      if (setup) setup->push_back(w[i]);
    while (i < w.size()) {
      EXPECT_EQ(w[i], 0x3A000000u);
      Instance in;
      for (int k = 0; k < 12; ++k) in.world.push_back(std::bit_cast<f32>((w[i + 1 + k] & 0xFFFFFF) << 8));
      i += 13;
      if (w[i] >> 24 == 0x4A) in.uOffset = true, in.u = std::bit_cast<f32>((w[i] & 0xFFFFFF) << 8), ++i;
      in.colour = w[i++];
      EXPECT_EQ(w[i++], 0x01A64740u);
      EXPECT_EQ(w[i++], 0x04050004u);
      out.push_back(in);
    }
    return out;
  }

  EffectLayerRecordP l;
  FakeCalls<GfxStateP, s32>* culling = nullptr;
};

TEST_F(Layers, InstancesInTheTimeWindowWithWrappedKeys) {
  std::vector<u32> setup;
  // Spacing 1: instance i at time 4 − i; 0 and 3 are inside the window, 4 and −1 not.
  const auto drawn = draw(4.0f, 1.0f, &setup);
  ASSERT_EQ(drawn.size(), 4u);
  std::vector<f32> xs;
  for (const Instance& in : drawn) xs.push_back(in.world[9]);
  EXPECT_EQ(xs, (std::vector<f32>{61, 62, 63, 0}));  // keys (60 + i) mod 64 for i = 1 .. 4
  // Frames = 1: the u scale 1 and the u offset 0 once, then BASE and the base colour.
  EXPECT_EQ(setup, (std::vector<u32>{0x48000000 | f24(1.0f), 0x4A000000, 0x10080000, 0x553F7FFF, 0x580000FF}));
  for (const Instance& in : drawn) EXPECT_FALSE(in.uOffset);
  // The camera-facing orientation with unit sizes: W is the identity.
  EXPECT_EQ(std::vector<f32>(drawn[0].world.begin(), drawn[0].world.begin() + 9),
            (std::vector<f32>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(culling->count(), 0u);
}

TEST_F(Layers, ColourFormsAndTheIntensityCap) {
  // Fraction 0.5 for every instance (times 3.5 … 0.5), fade-in reached.
  l->endTime = 10.0f;
  l->instances = 4;
  l->timeSpan = 4.0f;
  auto drawn = draw(3.5f, 0.5f);
  ASSERT_EQ(drawn.size(), 4u);
  // I = 1 × 0.5 × 255 = 127.5: colour word r, g, b = 127, 63, 31; alpha stays the base colour's.
  EXPECT_EQ(drawn[0].colour, 0x551F3F7Fu);
  l->material = kLayerMaterialAlphaFade;
  drawn = draw(3.5f, 0.5f);
  EXPECT_EQ(drawn[0].colour, 0x5800007Fu);
  // However large the fade, the intensity stops at the full channel value.
  drawn = draw(3.5f, 1000.0f);
  EXPECT_EQ(drawn[3].colour, 0x580000FFu);
}

TEST_F(Layers, TextureStripAndOwnOrientation) {
  l->frames = 4.0f;
  l->frameRate = 2.0f;  // 8 frames a unit of time
  l->endTime = 10.0f;
  l->instances = 1;
  l->flags = kLayerOwnOrientation;
  std::vector<u32> setup;
  const auto drawn = draw(2.75f, 1.0f, &setup);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(setup[0], 0x48000000 | f24(0.25f));
  EXPECT_NE(setup[1], 0x4A000000u);  // no u offset before the instances
  ASSERT_TRUE(drawn[0].uOffset);
  EXPECT_EQ(drawn[0].u, 0.5f);  // frame 6 of 4 per strip: 6 × 0.25 mod 1
  ASSERT_EQ(culling->count(), 2u);
  EXPECT_EQ(std::get<1>(culling->calls[0]), 0);
  EXPECT_EQ(std::get<1>(culling->calls[1]), 1);
}

// A library's instance count drawn into a list that holds three instances: the drawer stops
// at the first that does not fit whole, with one loss counted, and computes no more.
TEST_F(Layers, InstancesStopWhereTheListIsFull) {
  l->instances = 100000;
  l->timeSpan = 0.0001f;  // every instance inside the window
  l->endTime = 10.0f;
  const GeListP list = ge_current_list();
  constexpr u32 kSetupBytes = 5 * 4, kInstanceBytes = 16 * 4;
  list->size = kSetupBytes + 3 * kInstanceBytes + 40;
  m.spy({Mtx_TransformPoint.addr});
  const u32 lost = g_GeListOverflowLog->dropped;
  Draw_ModelPart(g(), g_Gfx.ptr(), Ptr<const Mtx>(kWorld), kLayer, 5.0f, 1.0f, 1.0f, 0.0f);
  const std::vector<u32> w = words(list, list->start);
  ASSERT_EQ(w.size(), (kSetupBytes + 3 * kInstanceBytes) / 4);
  EXPECT_EQ(w.back(), 0x04050004u);  // the last word is a whole instance's draw
  EXPECT_EQ(m.spied.size(), 3u);
  EXPECT_EQ(g_GeListOverflowLog->dropped, lost + 1);
}

TEST_F(Layers, BeginAndEndWords) {
  const u32 from = ge_current_list()->writePtr;
  *g_FrameBaseColor = 0x80112233;
  Draw_ModelBegin(g(), g_Gfx.ptr());
  Draw_ModelEnd(g(), g_Gfx.ptr());
  EXPECT_EQ(words(ge_current_list(), from), (std::vector<u32>{0x12000183, 0x10080000, 0x0AB952C0, 0x55112233,
                                                              0x58000080, 0x48000000 | f24(1.0f), 0x4A000000}));
}

// Two instances of a red layer drawn by the software GE: a square of the quad at each key's
// position, nothing between them.
TEST_F(Layers, TheGeDrawsAQuadPerInstance) {
  m.use_software_ge();
  const f32 quad[4][5] = {
      {0, 0, -0.1f, -0.1f, 0}, {1, 0, 0.1f, -0.1f, 0}, {1, 1, 0.1f, 0.1f, 0}, {0, 1, -0.1f, 0.1f, 0}};
  for (u32 i = 0; i < 4; ++i)
    for (u32 k = 0; k < 5; ++k) m.poke<f32>(g_LayerQuad.addr + 20 * i + 4 * k, quad[i][k]);
  *g_LayerKeyTableB[60] = Vec4{-0.5f, 0, 0, 0};
  *g_LayerKeyTableB[61] = Vec4{0.5f, 0, 0, 0};
  l->colour[1] = l->colour[2] = 0.0f;
  l->instances = 2;
  l->timeSpan = 2.0f;

  const GeListP list = ge_current_list();
  GeList_DrawBuffer(g(), list, 1, 0, 512);
  // Clip space to the screen: x 240 ± 240, y 136 ∓ 136; identity view and projection.
  for (auto [cmd, v] : {std::pair{0x42u, 240.0f},
                        {0x43u, -136.0f},
                        {0x44u, 32768.0f},
                        {0x45u, 2048.0f},
                        {0x46u, 2048.0f},
                        {0x47u, 32768.0f}})
    GeList_PutWord(g(), list, cmd << 24 | f24(v));
  GeList_PutWord(g(), list, 0x4C000000 | 1808 * 16);
  GeList_PutWord(g(), list, 0x4D000000 | 1912 * 16);
  GeList_LoadProjMatrix(g(), list, MtxP(kWorld));
  GeList_LoadViewMatrix(g(), list, MtxP(kWorld));
  Draw_ModelBegin(g(), g_Gfx.ptr());
  Draw_ModelPart(g(), g_Gfx.ptr(), Ptr<const Mtx>(kWorld), kLayer, 1.5f, 1.0f, 1.0f, 0.0f);
  GeList_EmitFinish(g(), list, 0);
  m.run_ge_list(list->start);

  const auto at = [&](s32 x, s32 y) { return m.pixel16(0x04000000, x, y) & 0x7FFF; };
  for (auto [x, y] : {std::pair{120, 136}, {105, 130}, {360, 136}, {375, 142}})
    EXPECT_EQ(at(x, y), 0x001F) << x << "," << y;
  for (auto [x, y] : {std::pair{240, 136}, {120, 155}, {90, 136}, {360, 117}}) EXPECT_EQ(at(x, y), 0) << x << "," << y;
}

TEST(EffectLayersRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Draw_ModelBegin), FUNCTION_AT(Draw_ModelPart), FUNCTION_AT(Draw_ModelEnd)});
  expect_data_at({{0x08a5db40, "g_LayerKeyTablesA", 25 * 1024},
                  {0x08a63f40, "g_LayerKeyTableAlt", 1024},
                  {0x08a64340, "g_LayerKeyTableB", 1024},
                  {0x08a64740, "g_LayerQuad", 80},
                  {0x08a4c44c, "k_LayerOne", 4},
                  {0x08a4c450, "k_LayerDefaultFadeIn", 4},
                  {0x08a4c454, "k_LayerAngleUnit", 4},
                  {0x08a4c458, "k_LayerFullChannel", 4},
                  {0x08a4c45c, "k_LayerUnsignedBound", 4},
                  {0x08a4c460, "k_LayerUScaleDefault", 4}});
}

}  // namespace
