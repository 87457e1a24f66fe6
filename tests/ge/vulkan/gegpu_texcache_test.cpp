// The texture cache on the CPU device: the sampled hash, the byte budget and its eviction,
// mip levels, settings changes and pack replacements; and the movie upscale and rain streak
// tile it builds images from.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "runtime/ge/texture/image_codec.h"
#include "runtime/ge/texture/texture_replace.h"
#include "runtime/ge/vulkan/gegpu_texture.h"
#include "runtime/host/gfx_settings.h"
#include "tests/ge/vulkan/gegpu_fixture.h"

namespace {

class GegpuTexCache : public GpuTest {
 protected:
  void TearDown() override {
    tex_cache_reset_switches();
    GpuTest::TearDown();
  }
  f32 off_u_ = 0, off_v_ = 0;
  // A w x h 8888 texture at `address`, every texel `colour`, made current (nearest, clamped).
  void solid(u32 address, u32 w, u32 h, u32 colour, u32 filter = 0) {
    for (u32 i = 0; i < w * h; ++i) m.poke<u32>(address + i * 4, colour);
    use(address, w, h, filter);
  }
  static void use(u32 address, u32 w, u32 h, u32 filter = 0) {
    g_ge.tex_enable = 1;
    g_ge.tex_addr = address;
    g_ge.tex_format = kTex8888;
    g_ge.tex_width = w;
    g_ge.tex_height = h;
    g_ge.tex_bufw = w;
    g_ge.tex_func = 3 | 0x100;
    g_ge.tex_filter = filter;
    g_ge.tex_wrap = 0x101;
    touched();
  }
  // One textured sprite after a submission, so that the cache is asked again.
  static void draw(f32 x = 0, f32 y = 0) {
    gegpu_flush(nullptr);
    touched();
    sprite(vtx(x, y, 0xFFFFFFFF, 0, 0, 0), vtx(x + 4, y + 4, 0xFFFFFFFF, 0, 4, 4));
  }
};

TEST_F(GegpuTexCache, SampledHashNoticesChangesAtItsSamples) {
  const u32 base = tex_cache_fills();  // the counters live as long as the program
  solid(kTex, 16, 16, 0xFF0000FF);
  draw();
  draw(8);
  EXPECT_EQ(tex_cache_fills(), base + 1);
  EXPECT_EQ(tex_cache_count(), 1);
  // A 16 x 16 8888 texture is 1 KiB: every 16-byte block is a sample.
  m.poke<u32>(kTex + 0x100, 0xFF00FF00);
  m.poke<u32>(kTex, 0xFF00FF00);
  draw(16);
  EXPECT_EQ(tex_cache_fills(), base + 2);
  EXPECT_EQ(tex_cache_count(), 1);  // refilled in place
  read_back();
  EXPECT_EQ(px(0, 0), 0xFF0000FFu);   // drawn before the change
  EXPECT_EQ(px(16, 0), 0xFF00FF00u);  // after it

  // 256 x 256: samples every 4 KiB; a byte between samples goes unnoticed.
  solid(kTex, 256, 256, 0xFF000000);
  draw();
  const u32 fills = tex_cache_fills();
  m.poke<u32>(kTex + 100, 0xFFFFFFFF);
  draw();
  EXPECT_EQ(tex_cache_fills(), fills);
  m.poke<u32>(kTex + 4096, 0xFFFFFFFF);
  draw();
  EXPECT_EQ(tex_cache_fills(), fills + 1);
  EXPECT_EQ(tex_cache_count(), 2);
}

TEST_F(GegpuTexCache, PaletteTexturesKeyedByTheirPalette) {
  for (u32 i = 0; i < 32; ++i) m.poke<u8>(kTex + i, 0x10);  // 8 x 8 texels of index 0 and 1
  g_ge.tex_enable = 1;
  g_ge.tex_addr = kTex;
  g_ge.tex_format = kTexClut4;
  g_ge.tex_width = g_ge.tex_height = g_ge.tex_bufw = 8;
  g_ge.tex_func = 3 | 0x100;
  g_ge.tex_wrap = 0x101;
  g_ge.clut_mode = 3 | 0xFF << 8;  // 8888 entries, mask 0xFF
  g_ge.clut_bytes = g_ge.clut_max_bytes = 64;
  const u32 red = 0xFF0000FF, blue = 0xFFFF0000;
  std::memcpy(g_ge.clut, &red, 4);
  ++g_ge.clut_loads;
  draw();
  const u64 k1 = tex_key_now();
  std::memcpy(g_ge.clut, &blue, 4);
  ++g_ge.clut_loads;
  draw(8);
  const u64 k2 = tex_key_now();
  EXPECT_NE(k2, k1);
  EXPECT_EQ(tex_cache_count(), 2);
  ++g_ge.clut_loads;  // the same palette loaded again: the same key
  EXPECT_EQ(tex_key_now(), k2);
  draw(16);
  EXPECT_EQ(tex_cache_count(), 2);
  read_back();
  EXPECT_EQ(px(0, 0), red);
  EXPECT_EQ(px(8, 0), blue);
}

TEST_F(GegpuTexCache, SizesOutsideTheCacheUseTheWhiteTexture) {
  for (u32 w : {0u, 1024u}) {
    solid(kTex, 4, 4, 0xFF0000FF);
    g_ge.tex_width = w;
    draw();
    EXPECT_EQ(tex_cache_count(), 0) << w;
  }
}

TEST_F(GegpuTexCache, BudgetEvictsLeastRecentlyUsed) {
  // 1 MiB: two 1 MiB textures fit (the check finds exactly the budget); the third evicts
  // down to 768 KiB, here both.
  {
    ScopedEnv budget("KESTRIN_TEX_BUDGET_MB", "1");
    tex_cache_reset_switches();
    for (u32 i = 0; i < 3; ++i) {
      solid(kTex + i * 0x100000, 512, 512, 0xFF000000 | i);
      draw();
      EXPECT_EQ(tex_cache_count(), i < 2 ? static_cast<int>(i + 1) : 1) << i;
    }
    EXPECT_EQ(tex_cache_bytes(), 0x100000u);
  }
  // 2 MiB: A, B, C; A used again; D evicts B then C (the least recently used) to 1.5 MiB.
  gpu_stop();
  ASSERT_EQ(gpu_start(test_vk().vk), 1);
  ScopedEnv budget("KESTRIN_TEX_BUDGET_MB", "2");
  tex_cache_reset_switches();
  for (u32 i = 0; i < 3; ++i) {
    solid(kTex + i * 0x100000, 512, 512, 0xFF000000 | i);
    draw();
  }
  use(kTex, 512, 512);
  draw();
  solid(kTex + 3 * 0x100000, 512, 512, 0xFF000003);
  draw();
  EXPECT_EQ(tex_cache_count(), 2);
  const u32 fills = tex_cache_fills();
  use(kTex, 512, 512);
  draw();
  EXPECT_EQ(tex_cache_fills(), fills);  // A stayed
  use(kTex + 0x100000, 512, 512);
  draw();
  EXPECT_EQ(tex_cache_fills(), fills + 1);  // B went
}

TEST_F(GegpuTexCache, AFullCacheEvictsAQuarter) {
  // 1024 distinct 1 x 1 textures (their addresses differ); the 1025th first frees the 256
  // least recently used.
  for (u32 i = 0; i < 1024; ++i) {
    m.poke<u32>(kTex + i * 16, 0xFF000000 | i);
    use(kTex + i * 16, 1, 1);
    touched();
    tex_get_inner(&off_u_, &off_v_);
  }
  EXPECT_EQ(tex_cache_count(), 1024);
  use(kTex, 1, 1);  // the first becomes the most recent
  tex_get_inner(&off_u_, &off_v_);
  use(kTex + 1024 * 16, 1, 1);
  EXPECT_NE(tex_get_inner(&off_u_, &off_v_), g_gegpu.white_set);
  EXPECT_EQ(tex_cache_count(), 769);
  const u32 fills = tex_cache_fills();
  use(kTex, 1, 1);
  tex_get_inner(&off_u_, &off_v_);
  use(kTex + 257 * 16, 1, 1);
  tex_get_inner(&off_u_, &off_v_);
  EXPECT_EQ(tex_cache_fills(), fills);  // both stayed
  use(kTex + 256 * 16, 1, 1);
  tex_get_inner(&off_u_, &off_v_);
  EXPECT_EQ(tex_cache_fills(), fills + 1);  // the 256th of the first went
}

TEST_F(GegpuTexCache, MipLevelsFollowFilterAndSettings) {
  g_gfx.mipmaps = 1;
  gfx_settings_touch();
  solid(kTex, 256, 128, 0xFF336699, 1);
  draw();
  ASSERT_EQ(tex_cache_count(), 1);
  EXPECT_EQ(tex_cache_entry(0)->levels, 9);
  EXPECT_EQ(tex_cache_entry(0)->bytes, 4u * (32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 2 + 1));
  // A smaller picture of it samples the levels; every level holds the same colour.
  touched();
  sprite(vtx(0, 0, 0xFFFFFFFF, 0, 0, 0), vtx(8, 4, 0xFFFFFFFF, 0, 256, 128));
  read_back();
  EXPECT_TRUE(near_rgba(px(3, 2), 0xFF336699u, 1));
  // Nearest filtering: one level. A settings change empties the cache first.
  use(kTex, 256, 128, 0);
  gfx_settings_touch();
  draw();
  ASSERT_EQ(tex_cache_count(), 1);
  EXPECT_EQ(tex_cache_entry(0)->levels, 1);
  EXPECT_EQ(tex_cache_bytes(), 256u * 128 * 4);
  // Force linear clamps both axes.
  const s32 saved = g_gfx.tex_filter;
  g_ge.tex_wrap = 0;
  g_gfx.tex_filter = GFX_TEX_LINEAR;
  gfx_settings_touch();
  draw();
  EXPECT_EQ(tex_cache_entry(0)->clamp_u, 1u);
  EXPECT_EQ(tex_cache_entry(0)->clamp_v, 1u);
  g_gfx.tex_filter = saved;
  gfx_settings_touch();
}

TEST_F(GegpuTexCache, PackReplacementsAppearInThePicture) {
  namespace fs = std::filesystem;
  TempDir dir;
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  ScopedEnv no_root("KESTRIN_TEXTURES", nullptr);
  ScopedEnv no_id("KESTRIN_TEXTURES_ID", nullptr);
  solid(kTex, 16, 16, 0xFF0000FF);
  TexId id;
  ASSERT_EQ(texrep_identify(&id), 1);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx%08x", static_cast<unsigned long long>(id.key), id.hash);
  fs::create_directories("textures/QZTA58213");
  std::ofstream("textures/QZTA58213/textures.ini") << "[options]\nhash = quick\n[hashes]\n" << name << " = blue.png\n";
  std::vector<u32> blue(32 * 32, 0xFFFF0000);
  ASSERT_EQ(img_write_png("textures/QZTA58213/blue.png", blue.data(), 32, 32), 1);
  g_gfx.tex_replace = 1;
  gfx_settings_touch();
  capture_stdout([] { texrep_init(); });

  const u32 base = tex_cache_replacements();
  draw();
  EXPECT_EQ(tex_cache_replacements(), base + 1);
  ASSERT_EQ(tex_cache_count(), 1);
  EXPECT_EQ(tex_cache_entry(0)->width, 32);
  EXPECT_FLOAT_EQ(tex_cache_entry(0)->off_u, 0.5f * 16 / 32 - 0.5f);
  read_back();
  EXPECT_EQ(px(1, 1), 0xFFFF0000u);

  g_gfx.tex_replace = 0;
  gfx_settings_touch();
  texrep_shutdown();
  fs::current_path(old);
}

// ---- the movie upscale and the rain tile ---------------------------------------------------

TEST(GegpuEnhance, CubicFilterRoundsAndClamps) {
  const u32 edge[8] = {0, 0, 0, 0, 255, 255, 255, 255};
  EXPECT_EQ(video_cubic_pixel(edge, 8, 1, 5), 0u);     // undershoot clamped
  EXPECT_EQ(video_cubic_pixel(edge, 8, 1, 7), 52u);    // (26 x 255 + 64) >> 7
  EXPECT_EQ(video_cubic_pixel(edge, 8, 1, 10), 255u);  // overshoot clamped
  const u32 flat[4] = {0x80402010, 0x80402010, 0x80402010, 0x80402010};
  for (int p = 0; p < 8; ++p) EXPECT_EQ(video_cubic_pixel(flat, 4, 1, p), 0x80402010u) << p;
}

TEST(GegpuEnhance, MovieFrameDoublesAndExtendsItsEdges) {
  std::vector<u32> tex(512 * 512, 0xFF00FF00);
  for (u32 y = 0; y < 272; ++y)
    for (u32 x = 0; x < 480; ++x) tex[y * 512 + x] = 0xFF000000u | (x & 0xFF) | (y & 0xFF) << 8;
  EXPECT_EQ(video_upscale(tex.data(), 512, 512, 513, 272), nullptr);  // larger than the texture
  const u32* out = video_upscale(tex.data(), 512, 512, 480, 272);
  ASSERT_NE(out, nullptr);
  for (u32 q : {0u, 300u, 543u}) {
    EXPECT_EQ(out[q * 1024 + 960], out[q * 1024 + 959]) << q;
    EXPECT_EQ(out[q * 1024 + 1023], out[q * 1024 + 959]) << q;
  }
  for (u32 x : {0u, 500u, 1023u}) EXPECT_EQ(out[1023 * 1024 + x], out[543 * 1024 + x]) << x;
  EXPECT_EQ(out[0], tex[0]);
  EXPECT_EQ(out[(2 * 100) * 1024 + 2 * 100] & 0xFFFF, 0x6464u);  // near texel (100, 100)
}

TEST(GegpuEnhance, RainStreaksAreFixedAndWrap) {
  std::vector<u32> rain(64 * 64, 0);
  rain[0 * 64 + 63] = 0xFFFFFFFF;  // x 63, y 0: centred on column 254, row 2
  EXPECT_NE(rain_hash(rain.data()), kRainHash);
  enhance_reset();
  const std::vector<u32> a(rain_tile(rain.data()), rain_tile(rain.data()) + 256 * 256);
  enhance_reset();
  const std::vector<u32> b(rain_tile(rain.data()), rain_tile(rain.data()) + 256 * 256);
  EXPECT_EQ(a, b);
  // Length 17, width 0.85, brightness 220 for this texel.
  const u32 centre = a[2 * 256 + 254] & 0xFF;
  EXPECT_EQ(centre, 143u);
  EXPECT_EQ(a[2 * 256 + 254], centre * 0x01010101u);  // grey, alpha the same
  EXPECT_EQ(a[2 * 256 + 0], 0x02020202u);             // wrapped to column 0
  EXPECT_EQ(a[2 * 256 + 5], 0u);                      // 13 columns wide
  EXPECT_GT(a[250 * 256 + 254] & 0xFF, 0u);           // fades upward, wrapping to row 250
  EXPECT_LT(a[250 * 256 + 254] & 0xFF, centre);
  EXPECT_EQ(a[6 * 256 + 254], 0u);  // short below the centre
  enhance_reset();
}

}  // namespace
