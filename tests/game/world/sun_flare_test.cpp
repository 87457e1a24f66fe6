// The sun and lens flare: creation, the update's blend, position and edge fades, the disc's
// layers, the glare's read-back run through the software GE and the occlusion it measures, the
// flare sprites, the dither presets and the stage without its environment block.
#include <cmath>

#include "game/effects/trail.h"
#include "game/libc/libc.h"
#include "game/world/sky.h"
#include "game/world/stage.h"
#include "tests/game/effects/fx_fixture.h"

namespace {

constexpr u32 kSunFlareEnv = 0x09700000;
constexpr u32 kSun = 0x09701000;
constexpr u32 kSunFlareCam = 0x09701200;
constexpr u32 kSunFlareHeap = 0x09710000;
constexpr u16 kDisc = 21, kGlow = 22, kGlare = 23, kFlare = 24;

class SunFlareTest : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    list_slots(0);
    g_Gfx->currentView = g_ViewState.addr;
    g_ViewState->forward = Vec4{0, 0, 1, 0};
    *g_ActiveCamera = ObjectP(kSunFlareCam);
    ObjectP(kSunFlareCam)->pos = Vec4{0, 0, 0, 0};
    fake_draw_calls();
    m.fake(Gfx_CallPresetList, [this](Game, GfxStateP gfx, s32 n) {
      trace.push_back("preset " + std::to_string(n));
      gfx->ditherIndex = static_cast<s8>(n);
    });
    m.fake(os::sceGeEdramGetAddr, [](Game) { return kFxVram; });
    m.fake(libc::memalign, [](Game, u32, u32) { return Ptr<void>(kSunFlareHeap); });
    m.fake(Model_GetResByName, [this](Game, ObjectP, Ptr<const char> name) -> u32 {
      if (name.addr() == k_FxEnvironmentName.addr()) return env_found ? kSunFlareEnv : 0;
      const std::string n = m.peek_str(name.addr());
      if (n == "sun_disc") return 0x50000 | kDisc;
      if (n == "sun_glow") return glow_found ? kGlow : 0;
      if (n == "sun_glare") return kGlare;
      return n == "sun_flare" ? kFlare : 0;
    });
    for (u32 a = 0; a < sizeof(StageEnv); a += 4) m.poke<u32>(kSunFlareEnv + a, 0);
    const Ptr<StageEnv> e(kSunFlareEnv);
    e->altitude_band[0] = 0.0f, e->altitude_band[1] = 100.0f;
    e->sun_elevation[0] = 60.0f, e->sun_elevation[1] = 20.0f;
    for (s32 i = 0; i < 6; ++i) e->sun_disc_colours[i] = e->glare_colours[i] = e->flare_colours[i] = 1.0f;
    e->sun_glow[0] = e->sun_glow[1] = 0.5f;
    e->sun_disc_size[0] = e->sun_disc_size[1] = 1.0f;
    e->glare_size[0] = e->glare_size[1] = 8.0f;
    e->flare_tint[0] = e->flare_tint[1] = 0.5f;
    e->flare_size[0] = e->flare_size[1] = 10.0f;
    e->sun_flags = kSunFlagDisc | kSunFlagGlare | kSunFlagFlare;
    e->sun_part_flags = 1;
    g_Gfx->fogFar = 1000.0f;
  }

  ObjectP sun() const { return ObjectP(kSun); }
  SunFlareWorkP work() const { return sun_work(sun()); }
  Ptr<StageEnv> env() const { return Ptr<StageEnv>(kSunFlareEnv); }
  void send(u8 msg) { SunFlare_Handler(g(), sun(), msg, 0); }
  u16 sample(s32 table, s32 i) const { return m.peek<u16>(*g_SunSamples + 512 * static_cast<u32>(table) + 2 * i); }
  // The view maps every point to screen (x, y) in front of the camera (z > 0) when w is given
  // so that the division is exact.
  void project_to(f32 x, f32 y, f32 w, f32 z = 1.0f) {
    *g_ViewProjMatrix =
        Mtx{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {(x - 240) * w / 240, (136 - y) * w / 136, z, w}}};
  }
  u32 words_from(u32 from, u32 top) const {
    u32 n = 0;
    for (u32 a = from; a < ge_current_list()->writePtr; a += 4) n += m.peek<u32>(a) >> 24 == top;
    return n;
  }
  // A visible sun at screen (x, y), fully faded in, nothing hidden.
  void place(f32 x, f32 y) {
    sun()->pos = Vec4{x, y, 0.5f, 1.0f};
    sun()->rot = Vec4{240 - x, 136 - y, 0, 0};
    work()->visible = 1;
    work()->edge_fade = 1.0f;
    work()->hidden = 0.0f;
  }

  bool env_found = true;
  bool glow_found = true;
};

TEST_F(SunFlareTest, CreationFindsTheTexturesClearsTheSamplesAndSetsTheOptionalPart) {
  sky_block(g());
  for (s32 i = 0; i < 512; ++i) m.poke<u16>(*g_SunSamples + 2 * i, 0xFFFF);
  *g_SkySpriteLift = 9.0f;
  g_Gfx->renderFlags = 0;
  send(MSG_CREATE);
  EXPECT_EQ(work()->disc_texture, kDisc);  // the low 16 bits
  EXPECT_EQ(work()->glow_texture, kGlow);
  EXPECT_EQ(work()->flare_texture, kFlare);
  EXPECT_EQ(g_Gfx->renderFlags, 0x400);
  EXPECT_EQ(*g_SkySpriteLift, 0.0f);
  EXPECT_EQ(sample(0, 0), 0);
  EXPECT_EQ(sample(1, 255), 0);
}

TEST_F(SunFlareTest, TheUpdateBlendsPlacesTheSunAndPublishesItsHeight) {
  send(MSG_CREATE);
  project_to(240, 136, 1);
  ObjectP(kSunFlareCam)->pos.y = 25.0f;
  send(kSunMsgUpdate);
  EXPECT_FLOAT_EQ(work()->blend, 0.25f);
  const f32 e = (0.75f * 20 + 0.25f * 60) * kSunAngleUnit;  // 30 degrees
  EXPECT_NEAR(*g_SkySpriteLift, std::sin(e) * 1000.0f, 1e-3f);
  EXPECT_NEAR(sun()->rot2.z, e, 1e-6f);
  EXPECT_EQ(work()->visible, 1);
  EXPECT_FLOAT_EQ(sun()->pos.x, 240.0f);
  EXPECT_FLOAT_EQ(work()->edge_fade, 1.0f);
  EXPECT_FLOAT_EQ(sun()->rot.x, 0.0f);  // the flare axis: screen centre minus sun
}

TEST_F(SunFlareTest, TheEdgeFadesRampOverThirtyTwoPixels) {
  send(MSG_CREATE);
  struct Case {
    f32 x, y, w, fade;
  };
  for (const Case& c : {Case{0, 100, 240, 16 * kSunEdgeRamp}, Case{16, 100, 240, 1.0f}, Case{463, 100, 240, 1.0f},
                        Case{496, 100, 240, 0.0f}, Case{240, 288, 136, 0.0f}, Case{240, 270, 136, 18 * kSunEdgeRamp}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    project_to(c.x, c.y, c.w);
    send(kSunMsgUpdate);
    EXPECT_FLOAT_EQ(work()->edge_fade, c.fade);
  }
}

// The frame's pixels carry their position and the stencil bit: bit 15, row (6 bits), column.
TEST_F(SunFlareTest, TheGlareReadsBackTheFrameAroundTheSunAndTheNextUpdateCountsIt) {
  send(MSG_CREATE);
  struct Case {
    f32 x, y;
    s32 bx, by;
  };
  s32 table = 0;
  for (const Case& c : {Case{475, 100, 464, 92}, Case{4, 3, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    list_slots(0);
    screen();
    for (u32 y = 0; y < 272; ++y)
      for (u32 x = 0; x < 512; ++x)
        m.poke<u16>(kFxVram + 2 * (512 * y + x), static_cast<u16>(0x8000 | (y & 63) << 9 | x));
    place(c.x, c.y);
    EXPECT_EQ(work()->sample_table, table);
    send(kSunMsgFlare);
    run();
    EXPECT_EQ(work()->sample_table, 1 - table);
    EXPECT_EQ(sample(table, 0), 0x8000 | (c.by & 63) << 9 | c.bx);
    EXPECT_EQ(sample(table, 255), 0x8000 | ((c.by + 15) & 63) << 9 | (c.bx + 15));
    table = 1 - table;
  }
  // Both tables full of set samples: all 512 hidden; then one table cleared: half.
  project_to(240, 136, 1);
  send(kSunMsgUpdate);
  EXPECT_FLOAT_EQ(work()->hidden, 512 * kSunOcclusionScale);
  for (s32 i = 0; i < 256; ++i) m.poke<u16>(*g_SunSamples + 2 * i, 0x7FFF);
  send(kSunMsgUpdate);
  EXPECT_FLOAT_EQ(work()->hidden, 256 * kSunOcclusionScale);
}

TEST_F(SunFlareTest, TheFlareStringsEightSpritesAlongTheAxisWithTheirTints) {
  send(MSG_CREATE);
  env()->sun_flags = kSunFlagFlare;
  place(100, 36);
  struct Sprite {
    f32 cx, cy, r;
    Vec4 colour;
    f32 angle;
  };
  std::vector<Sprite> sprites;
  m.fake(Sprite_DrawRotated, [&](Game, GfxStateP, Ptr<const f32> rect, Vec4CP colour, Ptr<const f32>, f32 angle) {
    sprites.push_back(
        {(rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2, rect[2] - (rect[0] + rect[2]) / 2, *colour, angle});
  });
  send(kSunMsgFlare);
  ASSERT_EQ(sprites.size(), 8u);
  EXPECT_FLOAT_EQ(sprites[3].cx, 240.0f);  // position 1: the screen point
  EXPECT_FLOAT_EQ(sprites[3].cy, 136.0f);
  EXPECT_FLOAT_EQ(sprites[0].r, 10 * kFlareSize[0]);
  EXPECT_FLOAT_EQ(sprites[0].angle, kGlareAngle + kFlareTurn);
  // Sprite 0 tints red and green; blue keeps the intensity times the alpha-free colour.
  EXPECT_FLOAT_EQ(sprites[0].colour.x, kFlareIntensity[0] * 0.5f);
  EXPECT_FLOAT_EQ(sprites[0].colour.z, kFlareIntensity[0]);
  EXPECT_FLOAT_EQ(sprites[0].colour.w, kSunAlpha * kFlareIntensity[0]);
  // No glare: no read-back.
  EXPECT_EQ(work()->sample_table, 0);
}

TEST_F(SunFlareTest, PresetSelectionThroughThePresetListsLeavesTheDitherByteAsItWas) {
  send(MSG_CREATE);
  env()->sun_flags = kSunFlagDisc | kSunFlagGlare | kSunFlagFlare | kSunFlagPresets;
  place(240, 136);
  g_Gfx->ditherIndex = 3;
  trace.clear();
  send(kSunMsgDisc);
  EXPECT_EQ(g_Gfx->ditherIndex, 3);
  send(kSunMsgFlare);
  EXPECT_EQ(g_Gfx->ditherIndex, 3);
  for (const std::string& t : trace) EXPECT_EQ(t.rfind("dither", 0), std::string::npos) << t;
  // Without the flag the layers build the presets after the current byte.
  env()->sun_flags = kSunFlagDisc;
  trace.clear();
  send(kSunMsgDisc);
  const std::vector<std::string> want = {"material 3 7", "dither 3", "texture 21", "dither 4",
                                         "texture 22",   "dither 5", "preset 3"};
  EXPECT_EQ(trace, want);
}

TEST_F(SunFlareTest, AMissingGlowTextureDrawsThreeDiscLayersWithTheDiscTexture) {
  glow_found = false;
  send(MSG_CREATE);
  EXPECT_EQ(work()->glow_texture, kDisc);
  trace.clear();
  const u32 from = ge_current_list()->writePtr;
  send(kSunMsgDisc);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "texture 21"), 2);
  EXPECT_EQ(words_from(from, 0x04), 3u);  // three fans
  EXPECT_EQ(words_from(from, 0x47), 4u);  // the three layers' depths and the restored range
}

TEST_F(SunFlareTest, ASunBehindTheCameraDrawsTheDiscButNoGlareFlareOrReadBack) {
  send(MSG_CREATE);
  project_to(240, 136, 1, -1.0f);
  send(kSunMsgUpdate);
  EXPECT_EQ(work()->visible, 0);
  const u32 from = ge_current_list()->writePtr;
  send(kSunMsgDisc);
  EXPECT_EQ(words_from(from, 0x04), 3u);
  const u32 after_disc = ge_current_list()->writePtr;
  trace.clear();
  send(kSunMsgFlare);
  EXPECT_EQ(ge_current_list()->writePtr, after_disc);
  EXPECT_TRUE(trace.empty());
}

TEST_F(SunFlareTest, AStageWithoutItsEnvironmentBlockHasABlackFlareAndNoOptionalPart) {
  env_found = false;
  g_Gfx->renderFlags = 0x0401;
  send(MSG_CREATE);
  EXPECT_EQ(g_Gfx->renderFlags, 0x0001);
  EXPECT_EQ(work()->sun_flags.addr(), g_SunDefaults.at(&SunDefaults::sun_flags).addr());
  EXPECT_EQ(work()->flare_colours[0], 0.0f);
  EXPECT_EQ(work()->flare_size[1], 0.0f);
  // The defaults' band has ends apart; an equal one gives the low end.
  g_SunDefaults->altitude_band[1] = g_SunDefaults->altitude_band[0];
  project_to(240, 136, 1);
  ObjectP(kSunFlareCam)->pos.y = 5000.0f;
  send(kSunMsgUpdate);
  EXPECT_EQ(work()->blend, 0.0f);
  // No camera: the update leaves everything as it was.
  *g_ActiveCamera = ObjectP{};
  sun()->pos = Vec4{1, 2, 3, 4};
  send(kSunMsgUpdate);
  EXPECT_EQ(sun()->pos.x, 1.0f);
}

}  // namespace
