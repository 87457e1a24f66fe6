// The rasteriser's fast path against its reference path: random triangles and sprites under
// random states, drawn once through each from the same framebuffer and depth buffer, must
// leave the same pixels, the same depth values and the same pixel counts, with the texture
// sampler on each SIMD level the CPU has. The fast path drawn by 2, 3 and 8 threads, one
// primitive at a time or in batches, must leave what one thread leaves, every counter included,
// also when the state changes while the workers are still drawing the primitives before.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ge/raster/ge_pixel.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/ge/raster/ge_texture.h"
#include "tests/ge/ge_fixture.h"
#include "tests/support/random_fill.h"

namespace {

constexpr u32 kGeRasterPathsFb = 0x04000000;
constexpr u32 kGeRasterPathsTex = 0x08900000;
constexpr u32 kClut = 0x08980000;
constexpr u32 kFbBytes = 512 * 272 * 4;

// The index of the first element where two buffers of the same size differ, or their size.
// Equal buffers, the usual case, are told by one memcmp: a loop of element compares in this
// unoptimised test code took a tenth of the comparisons' time under the sanitizers.
template <typename T>
size_t first_difference(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0) return a.size();
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// What a draw leaves behind.
struct Result {
  std::vector<u8> fb;
  std::vector<u16> z;
  u64 pixels = 0, nonblack = 0, clear_px = 0, tex_samples = 0, tex_nonzero = 0;
  GeStat stat{};
};

// How a scene is drawn.
struct Way {
  const char* name;
  bool reference;
  int threads;
  bool batched;    // each state's primitives in one batch
  bool one_batch;  // the whole scene in one batch, the state changing while workers draw
};
constexpr Way kWays[] = {
    {"reference", true, 1, false, false},
    {"fast, 1 thread", false, 1, false, false},
    {"fast, 2 threads", false, 2, false, false},
    {"fast, 8 threads, batched", false, 8, true, false},
    {"fast, 8 threads, one batch", false, 8, false, true},
    {"fast, 3 threads, one batch", false, 3, false, true},
    {"fast, 1 thread, one batch", false, 1, false, true},
};

// A state whose rows take a path of their own: the alpha test (enable, then the function,
// reference and mask word), and what the rows do.
struct RowPathCase {
  const char* name;
  u32 alpha_test, alpha_word;
  enum Rows { kAnyRows, kDitheredMaskedOver, kDitheredOpaqueModulated, kMaskedOverModulated } rows;
  bool rejects;  // the alpha test can fail
};
constexpr RowPathCase kRowPathCases[] = {
    {"alpha test always", 1, 1 | 0x80 << 8 | 0xFF << 16, RowPathCase::kAnyRows, false},
    {"alpha at least 0", 1, 7 | 0 << 8 | 0xFF << 16, RowPathCase::kAnyRows, false},
    {"alpha at most 255", 1, 5 | 0xFF << 8 | 0xFF << 16, RowPathCase::kAnyRows, false},
    {"alpha equal under mask 0", 1, 2 | 0x37 << 8, RowPathCase::kAnyRows, false},
    {"alpha above 0", 1, 6 | 0 << 8 | 0xFF << 16, RowPathCase::kAnyRows, true},
    {"alpha not 255", 1, 3 | 0xFF << 8 | 0xFF << 16, RowPathCase::kAnyRows, true},
    {"alpha top bit set", 1, 2 | 0x80 << 8 | 0x80 << 16, RowPathCase::kAnyRows, true},
    {"alpha never", 1, 0 | 0xFF << 16, RowPathCase::kAnyRows, true},
    {"dithered and masked, alpha over", 0, 0, RowPathCase::kDitheredMaskedOver, false},
    {"dithered, opaque, modulated", 0, 0, RowPathCase::kDitheredOpaqueModulated, false},
    {"masked, alpha over, modulated, alpha above 0", 1, 6 | 0xFF << 16, RowPathCase::kMaskedOverModulated, true},
};

class RasterPaths : public GeTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    GeTest::SetUp();
    if (GetParam() > ge_simd_best()) GTEST_SKIP() << "the CPU lacks this SIMD level";
    ge_simd_set(GetParam());
  }
  void TearDown() override {
    ge_simd_set(ge_simd_best());
    GeTest::TearDown();
  }

  std::mt19937 rng{20261214};

  u32 rnd(u32 n) { return (u32)(rng() % n); }
  f32 rndf(f32 lo, f32 hi) { return lo + (hi - lo) * (f32)(rng() % 100000) / 100000.0f; }
  bool coin(u32 one_in = 2) { return rnd(one_in) == 0; }

  GeScreenVertex vertex(int mode) {
    GeScreenVertex v{};
    v.x = rndf(-40.0f, 520.0f);
    v.y = rndf(-40.0f, 312.0f);
    v.z = rndf(0.0f, 65535.0f);
    v.q = mode ? rndf(0.25f, 2.0f) : 1.0f;
    v.u = rndf(-8.0f, 72.0f) * v.q;
    v.v = rndf(-8.0f, 72.0f) * v.q;
    v.fog = rndf(-0.2f, 1.2f);
    v.r = (s32)rnd(256);
    v.g = (s32)rnd(256);
    v.b = (s32)rnd(256);
    v.a = (s32)rnd(256);
    return v;
  }

  // kTextures 64 x 64 textures of random texels and as many palettes, written before a scene
  // is drawn (memory changes only while no list runs).
  static constexpr u32 kTextures = 4, kTexBytes = 64 * 64 * 4, kClutBytes = 256 * 4;
  void random_textures() {
    for (u32 i = 0; i < kTextures * kTexBytes; i += 4) m.poke<u32>(kGeRasterPathsTex + i, (u32)rng());
    for (u32 i = 0; i < kTextures * kClutBytes; i += 4) m.poke<u32>(kClut + i, (u32)rng());
  }

  // One of the textures in a random format (and one of the palettes for the indexed ones).
  void random_texture() {
    static const u32 formats[] = {0, 1, 2, 3, 4, 5, 8};
    const u32 fmt = formats[rnd(7)];
    // Now and then the framebuffer itself, whose texels the draw's own writes change.
    const u32 tex = coin(8) ? kGeRasterPathsFb + 512 * rnd(200) : kGeRasterPathsTex + kTexBytes * rnd(kTextures);
    const u32 clut = kClut + kClutBytes * rnd(kTextures);
    cmd(0xA0, tex & 0xFFFFFF);
    cmd(0xA8, ((tex >> 8) & 0xFF0000) | 64);
    cmd(0xB8, 6 | 6 << 8);
    cmd(0xC3, fmt);
    cmd(0xC2, coin());                // swizzled
    cmd(0xC6, coin() ? 0x101 : 0);    // bilinear or nearest
    cmd(0xC7, rnd(2) | rnd(2) << 8);  // clamp or wrap per axis
    cmd(0xC5, 3 | 0xFF << 8);         // 8888 palette, all index bits
    cmd(0xB0, clut & 0xFFFFFF);
    cmd(0xB1, (clut >> 8) & 0xFF0000);
    cmd(0xC4, 32);
    cmd(0xC9, rnd(5) | (coin() ? 0x100 : 0) | (coin(4) ? 0x10000 : 0));
    cmd(0xCA, rng() & 0xFFFFFF);
    cmd(0x1E, 1);
  }

  void random_state() {
    cmd(0xD2, rnd(4));
    cmd(0x23, !coin(4));  // depth test, mostly on
    cmd(0xDE, rnd(8));
    cmd(0xE7, coin(4));  // depth writes masked
    cmd(0x22, coin(3));  // alpha test
    cmd(0xDB, rnd(8) | rnd(256) << 8 | 0xFF << 16);
    cmd(0x21, coin());                                                  // blending
    cmd(0xDF, coin(3) ? 0x032 : rnd(11) | rnd(11) << 4 | rnd(6) << 8);  // often source alpha over
    cmd(0xE0, rng() & 0xFFFFFF);
    cmd(0xE1, rng() & 0xFFFFFF);
    cmd(0x50, coin(3) ? 0 : 1);  // flat or Gouraud
    cmd(0x1F, coin(3));          // fog
    cmd(0xCF, rng() & 0xFFFFFF);
    cmd(0x20, coin(4));  // dither
    cmd(0xE2, rng() & 0xFFFF);
    cmd(0xE8, coin(6) ? (rng() & 0xFFFFFF) : 0);  // colour write mask
    cmd(0xE9, coin(6) ? (rng() & 0xFF) : 0);
    cmd(0x1D, coin());                    // culling
    cmd(0xD6, coin(4) ? rnd(30000) : 0);  // depth range
    cmd(0xD7, coin(4) ? 30000 + rnd(35536) : 0xFFFF);
    cmd(0xD4, coin(3) ? (rnd(200) | rnd(120) << 10) : 0);
    cmd(0xD5, coin(3) ? ((250 + rnd(230)) | (140 + rnd(132)) << 10) : (479 | 271 << 10));
    cmd(0xD3, coin(10) ? (1 | rnd(8) << 8) : 0);  // clear mode with a random clear word
    if (wide_) {
      // A window of a few pixels anywhere on the screen.
      wide_x_ = (int)rnd(470);
      wide_y_ = (int)rnd(262);
      cmd(0xD4, (u32)wide_x_ | (u32)wide_y_ << 10);
      cmd(0xD5, (u32)(wide_x_ + (int)rnd(9)) | (u32)(wide_y_ + (int)rnd(9)) << 10);
    }
    if (coin(3)) {
      random_texture();
    } else {
      cmd(0x1E, 0);
    }
    if (small_ && coin()) {
      // A mesh's common state, whose small triangles have their own pixel loop (textured,
      // Gouraud-shaded, without fog or alpha test, the depth test on), depth writes masked or not.
      random_texture();
      cmd(0x50, 1);
      cmd(0x1F, 0);
      cmd(0x22, 0);
      cmd(0x23, 1);
      cmd(0xD3, 0);
      cmd(0xE7, coin());
    }
    if (modulated_) {
      // The rows with their own SIMD path: modulated texels, no dither, no write masks,
      // opaque or source alpha over.
      random_texture();
      cmd(0xC9, (coin() ? 0x100 : 0) | (coin(4) ? 0x10000 : 0));
      cmd(0x20, 0);
      cmd(0xE8, 0);
      cmd(0xE9, 0);
      cmd(0xDF, 0x032);
      cmd(0xD3, 0);
    }
    if (forced_) force_row_path(*forced_);
  }

  // The commands of a row path's state (RowPathsOfEachStateDrawWhatTheReferenceDraws).
  void force_row_path(const RowPathCase& c) {
    cmd(0x22, c.alpha_test);
    cmd(0xDB, c.alpha_word);
    switch (c.rows) {
      case RowPathCase::kAnyRows: break;
      case RowPathCase::kDitheredMaskedOver:
        cmd(0x20, 1);
        cmd(0xE8, rng() & 0xFFFFFF);
        cmd(0xE9, rng() & 0xFF);
        cmd(0x21, 1);
        cmd(0xDF, 0x032);
        cmd(0xD3, 0);
        break;
      case RowPathCase::kDitheredOpaqueModulated:
      case RowPathCase::kMaskedOverModulated:
        random_texture();
        cmd(0xC9, (coin() ? 0x100 : 0) | (coin() ? 0x10000 : 0));
        cmd(0x20, c.rows == RowPathCase::kDitheredOpaqueModulated ? 1 : coin());
        cmd(0xE8, c.rows == RowPathCase::kMaskedOverModulated ? rng() & 0xFFFFFF : 0);
        cmd(0xE9, c.rows == RowPathCase::kMaskedOverModulated ? rng() & 0xFF : 0);
        cmd(0x21, c.rows == RowPathCase::kMaskedOverModulated);
        cmd(0xDF, 0x032);
        cmd(0xD3, 0);
        break;
    }
  }

  // Into r, whose buffers are reused from scene to scene: under the sanitizers a fresh
  // framebuffer and depth copy for every way of every scene was mapped and unmapped anew, a
  // sixth of the comparisons' time.
  void snapshot(Result& r) {
    r.fb.resize(kFbBytes);
    std::memcpy(r.fb.data(), guest_ptr(m.ram, kGeRasterPathsFb), kFbBytes);
    r.z.assign(ge_zbuf_ptr(), ge_zbuf_ptr() + kGeZbufEntries);
    r.pixels = g_ge_pixels;
    r.nonblack = g_list_nonblack;
    r.clear_px = g_list_clearpx;
    r.tex_samples = g_tex_samples;
    r.tex_nonzero = g_tex_nonzero;
    r.stat = g_ge_stat;
  }

  // Draws `scenes` random scenes through both paths and compares; returns the pixels drawn,
  // depth failures and alpha failures of the fast path.
  struct Totals {
    u64 drawn = 0, depth_failed = 0, alpha_failed = 0;
  };
  Totals compare_scenes(int scenes);

  bool modulated_ = false;
  bool small_ = false;  // triangles of a few pixels
  bool wide_ = false;   // triangles of thousands of pixels, seen through a window of a few
  int wide_x_ = 0, wide_y_ = 0;
  // Sent after every random state, so that a scene's states all take one path.
  const RowPathCase* forced_ = nullptr;
};

RasterPaths::Totals RasterPaths::compare_scenes(int scenes) {
  cmd(0x9C, kGeRasterPathsFb & 0xFFFFFF);
  cmd(0x9D, 512);
  std::vector<u8> fb0(kFbBytes);
  std::vector<u16> z0(kGeZbufEntries);
  Result out[std::size(kWays)];
  Totals t;
  for (int scene = 0; scene < scenes; ++scene) {
    const u32 scene_seed = (u32)rng();
    fill_random(rng, fb0.data(), fb0.size());
    fill_random(rng, z0.data(), z0.size());
    for (size_t w = 0; w < std::size(kWays); ++w) {
      const Way& way = kWays[w];
      rng.seed(scene_seed);
      random_textures();
      std::memcpy(guest_ptr(m.ram, kGeRasterPathsFb), fb0.data(), kFbBytes);
      std::memcpy(ge_zbuf_ptr(), z0.data(), z0.size() * sizeof(u16));
      g_ge_pixels = g_list_nonblack = g_list_clearpx = g_tex_samples = g_tex_nonzero = 0;
      ge_stat_reset();
      ge_raster_use_reference(way.reference);
      ge_raster_set_threads(way.threads);
      ge_raster_set_cores(way.threads);
      EXPECT_EQ(ge_raster_threads(), way.threads);
      if (HasFailure()) return t;
      if (way.one_batch) ge_raster_begin_batch();
      for (int batch = 0; batch < 4; ++batch) {
        random_state();
        if (way.batched) ge_raster_begin_batch();
        // Half the triangles wait and go to soft_tris together with the next ones of their
        // mode, as a PRIM's triangles do.
        GeScreenVertex waiting[6][3];
        const GeScreenVertex* run[3 * 6];
        int run_n = 0, run_mode = 0;
        auto hand = [&] {
          soft_tris(run, run_n, run_mode);
          run_n = 0;
        };
        for (int i = 0; i < 6; ++i) {
          const int mode = (int)rnd(2);
          GeScreenVertex v[3] = {vertex(mode), vertex(mode), vertex(mode)};
          if (run_n && run_mode != mode) hand();
          if (coin(4)) {
            hand();
            soft_sprite(&v[0], &v[1], mode);
          } else {
            if (coin(3)) v[2].z = v[1].z = v[0].z;  // flat in depth, as walls and floors are
            if (wide_) {
              // Spans about the largest the edge functions take in 32 bits (2043 pixels) and
              // far past it, around the window.
              constexpr f32 kSpans[] = {100.0f, 2000.0f, 2043.0f, 2044.0f, 2100.0f, 40000.0f, 3e6f};
              const f32 span = kSpans[rnd(std::size(kSpans))];
              v[0].x = (f32)wide_x_ + rndf(-6.0f, 14.0f);
              v[0].y = (f32)wide_y_ + rndf(-6.0f, 14.0f);
              for (int k = 1; k < 3; ++k) {
                v[k].x = v[0].x + rndf(-span, span);
                v[k].y = v[0].y + rndf(-span, span);
              }
            } else if (small_) {
              // A mesh's triangle of a few pixels, often inside an 8 x 8 box.
              for (int k = 1; k < 3; ++k) {
                v[k].x = v[0].x + rndf(-7.0f, 7.0f);
                v[k].y = v[0].y + rndf(-7.0f, 7.0f);
              }
            }
            if (coin()) {
              for (int k = 0; k < 3; ++k) {
                waiting[run_n][k] = v[k];
                run[3 * run_n + k] = &waiting[run_n][k];
              }
              run_mode = mode;
              ++run_n;
            } else {
              hand();
              soft_tri(&v[0], &v[1], &v[2], mode);
            }
          }
        }
        hand();
        if (way.batched) ge_raster_flush();
      }
      if (way.one_batch) ge_raster_flush();
      snapshot(out[w]);
    }
    ge_raster_use_reference(false);
    ge_raster_set_threads(0);
    ge_raster_set_cores(0);
    SCOPED_TRACE("scene " + std::to_string(scene));
    for (size_t w = 1; w < std::size(kWays); ++w) {
      // The fast path textures fewer pixels than the reference (not those hidden by depth):
      // its texture counts are checked against the one-thread fast path only.
      const Result& want = out[w == 1 ? 0 : 1];
      const Result& got = out[w];
      SCOPED_TRACE(kWays[w].name);
      EXPECT_EQ(first_difference(want.fb, got.fb), kFbBytes) << "first differing framebuffer byte";
      EXPECT_TRUE(want.z == got.z);
      EXPECT_EQ(want.pixels, got.pixels);
      EXPECT_EQ(want.nonblack, got.nonblack);
      EXPECT_EQ(want.clear_px, got.clear_px);
      EXPECT_EQ(std::memcmp(&want.stat, &got.stat, sizeof(GeStat)), 0);
      if (w > 1) {
        EXPECT_EQ(want.tex_samples, got.tex_samples);
        EXPECT_EQ(want.tex_nonzero, got.tex_nonzero);
      }
    }
    if (HasFailure()) break;
    t.drawn += out[1].pixels;
    t.depth_failed += out[1].stat.zfail;
    t.alpha_failed += out[1].stat.afail;
  }
  return t;
}

TEST_P(RasterPaths, FastPathDrawsWhatTheReferenceDraws) {
  const Totals t = compare_scenes(60);
  // The scenes reach every stage.
  EXPECT_GT(t.drawn, 100000u);
  EXPECT_GT(t.depth_failed, 10000u);
  EXPECT_GT(t.alpha_failed, 1000u);
}

// The states the rows take a path of their own in: an alpha test that passes every alpha
// leaves the depth test first; one that can fail leaves the pixels gathered, their depth stage
// after shading; dithering and write masks in the rows stored eight at a time, modulated or
// not. Each is drawn in every framebuffer format, textured (every format, both layouts, the
// texture borders wrapped and clamped, 4- and 8-bit indices) and not, with vertex alphas and
// texels from 0 to 255, and compared with the reference.
TEST_P(RasterPaths, RowPathsOfEachStateDrawWhatTheReferenceDraws) {
  for (const RowPathCase& c : kRowPathCases) {
    SCOPED_TRACE(c.name);
    forced_ = &c;
    cmd(0xD3, 0);
    force_row_path(c);
    EXPECT_EQ(ge_shade_can_reject(), c.rejects);
    const Totals t = compare_scenes(4);
    EXPECT_GT(t.drawn + t.alpha_failed, 5000u);
    if (HasFailure()) break;
  }
  forced_ = nullptr;
}

// The attributes of a row's pixels at their edges, where the lanes that compute them eight
// at a time must round, clamp and divide as the pixel loop does: colours beyond 2^20, fog at
// and past its ends and not a number, q of 0 (the texel coordinates kept undivided) and below
// 0; each with the depth test first, after an alpha test, and off.
TEST_P(RasterPaths, AttributeEdgesDrawWhatTheReferenceDraws) {
  struct Edge {
    const char* name;
    void (*set)(GeScreenVertex (&v)[3]);
  };
  static const Edge kEdges[] = {
      // Far outside 0..255, yet within what the pixel stages multiply without overflow (a texel
      // of 510 or a fog factor of 256 times the colour).
      {"colours beyond 2^20",
       [](GeScreenVertex(&v)[3]) {
         v[0].r = 1 << 21, v[1].g = -(1 << 21), v[2].b = 1 << 20, v[0].a = -(1 << 20), v[1].a = (1 << 21) - 256;
       }},
      {"fog at 0, 1 and -0", [](GeScreenVertex(&v)[3]) { v[0].fog = 0.0f, v[1].fog = 1.0f, v[2].fog = -0.0f; }},
      {"fog not a number", [](GeScreenVertex(&v)[3]) { v[1].fog = std::numeric_limits<f32>::quiet_NaN(); }},
      {"fog far outside", [](GeScreenVertex(&v)[3]) { v[0].fog = -1e30f, v[1].fog = 1e30f; }},
      {"q 0 at every vertex", [](GeScreenVertex(&v)[3]) { v[0].q = v[1].q = v[2].q = 0.0f; }},
      {"q 0 at one vertex", [](GeScreenVertex(&v)[3]) { v[0].q = 0.0f; }},
      {"q below 0", [](GeScreenVertex(&v)[3]) { v[1].q = -0.5f; }},
  };
  cmd(0x9C, kGeRasterPathsFb & 0xFFFFFF);
  cmd(0x9D, 512);
  Result out[2];
  for (const Edge& e : kEdges) {
    for (int depth = 0; depth < 3; ++depth) {  // first, after an alpha test, off
      SCOPED_TRACE(std::string(e.name) + ", depth way " + std::to_string(depth));
      const u32 seed = (u32)rng();
      for (int w = 0; w < 2; ++w) {
        rng.seed(seed);
        random_textures();
        std::memset(guest_ptr(m.ram, kGeRasterPathsFb), 0, kFbBytes);
        std::fill(ge_zbuf_ptr(), ge_zbuf_ptr() + kGeZbufEntries, (u16)0x8000);
        g_ge_pixels = g_list_nonblack = g_list_clearpx = g_tex_samples = g_tex_nonzero = 0;
        ge_stat_reset();
        ge_raster_use_reference(w == 0);
        ge_raster_set_threads(1);
        ge_raster_set_cores(1);
        cmd(0xD2, rnd(4));
        random_texture();
        cmd(0xC9, 0x100);  // modulated, with the texel's alpha
        cmd(0x1F, 1);      // fog
        cmd(0x50, 1);      // Gouraud
        cmd(0x23, depth != 2);
        cmd(0xDE, 7);
        cmd(0xE7, 0);
        cmd(0x22, depth == 1);
        cmd(0xDB, 6 | 0xFF << 16);
        cmd(0x21, 0);
        cmd(0x20, 0);
        cmd(0xE8, 0);
        cmd(0xE9, 0);
        cmd(0x1D, 0);
        cmd(0xD3, 0);
        cmd(0xD6, 0);
        cmd(0xD7, 0xFFFF);
        cmd(0xD4, 0);
        cmd(0xD5, 479 | 271 << 10);
        for (int i = 0; i < 8; ++i) {
          GeScreenVertex v[3] = {vertex(1), vertex(1), vertex(1)};
          e.set(v);
          soft_tri(&v[0], &v[1], &v[2], 1);
        }
        snapshot(out[w]);
      }
      ge_raster_use_reference(false);
      ge_raster_set_threads(0);
      ge_raster_set_cores(0);
      EXPECT_EQ(first_difference(out[0].fb, out[1].fb), kFbBytes) << "first differing framebuffer byte";
      EXPECT_TRUE(out[0].z == out[1].z);
      EXPECT_EQ(out[0].pixels, out[1].pixels);
      EXPECT_GT(out[1].pixels + out[1].stat.afail + out[1].stat.zfail, 1000u);
      EXPECT_EQ(std::memcmp(&out[0].stat, &out[1].stat, sizeof(GeStat)), 0);
      if (HasFailure()) return;
    }
  }
}

// The small triangles of a mesh, whose pixels are found box by box rather than row by row, in
// every state: the picture, the depth buffer and every count the reference's.
TEST_P(RasterPaths, SmallTrianglesDrawWhatTheReferenceDraws) {
  small_ = true;
  const Totals t = compare_scenes(30);
  EXPECT_GT(t.drawn, 5000u);
  EXPECT_GT(t.depth_failed, 1000u);
}

// Triangles reaching far past the screen, seen through a scissor window of a few pixels: their
// boxes are as small as a mesh's triangles', their edge functions too large for 32 bits once
// the triangle spans more than about 2043 pixels.
TEST_P(RasterPaths, WideTrianglesInSmallWindowsDrawWhatTheReferenceDraws) {
  wide_ = true;
  const Totals t = compare_scenes(30);
  EXPECT_GT(t.drawn, 1000u);
}

TEST_P(RasterPaths, ModulatedRowsDrawWhatTheReferenceDraws) {
  modulated_ = true;
  const Totals t = compare_scenes(30);
  EXPECT_GT(t.drawn, 50000u);
  EXPECT_GT(t.alpha_failed, 500u);
}

// One batch drawn by eight threads, the state changing between its primitives while the
// workers still draw the ones before: blended triangles, a block transfer of what they drew
// into a texture, a sprite of that texture, sprites of an indexed texture across a CLUT load,
// and blending switched on and off. The picture and the counts are one thread's.
class RasterWorkers : public GeTest {
 protected:
  static constexpr u32 kCopy = 0x08940000;  // the texture the framebuffer is copied into

  struct Drawn {
    std::vector<u8> fb;
    std::vector<u16> z;
    u64 pixels = 0, tex_samples = 0;
    GeStat stat{};
  };

  void texture(u32 addr, u32 fmt) {
    cmd(0xA0, addr & 0xFFFFFF);
    cmd(0xA8, ((addr >> 8) & 0xFF0000) | 64);
    cmd(0xB8, 6 | 6 << 8);
    cmd(0xC3, fmt);
    cmd(0xC6, 0);      // nearest
    cmd(0xC9, 0x103);  // replace, with the texel's alpha
    cmd(0x1E, 1);
  }

  void sprite(f32 x0, f32 y0, f32 x1, f32 y1, u32 rgba) {
    GeScreenVertex v[2] = {ge_vertex(x0, y0, rgba), ge_vertex(x1, y1, rgba)};
    v[1].u = v[1].v = 64.0f;
    soft_sprite(&v[0], &v[1], 0);
  }

  Drawn drawn() {
    Drawn d;
    d.fb.assign(guest_ptr(m.ram, kGeRasterPathsFb), guest_ptr(m.ram, kGeRasterPathsFb) + kFbBytes);
    d.z.assign(ge_zbuf_ptr(), ge_zbuf_ptr() + kGeZbufEntries);
    d.pixels = g_ge_pixels;
    d.tex_samples = g_tex_samples;
    d.stat = g_ge_stat;
    return d;
  }

  static void expect_same(const Drawn& want, const Drawn& got) {
    EXPECT_EQ(first_difference(want.fb, got.fb), kFbBytes) << "first differing framebuffer byte";
    EXPECT_EQ(first_difference(want.z, got.z), want.z.size()) << "first differing depth entry";
    EXPECT_EQ(want.pixels, got.pixels);
    EXPECT_EQ(want.tex_samples, got.tex_samples);
    EXPECT_EQ(std::memcmp(&want.stat, &got.stat, sizeof(GeStat)), 0);
  }

  // Counters cleared, the thread count set, and an 8888 framebuffer without a depth test.
  void start_frame(int threads) {
    g_ge_pixels = g_tex_samples = 0;
    ge_stat_reset();
    ge_raster_set_threads(threads);
    ge_raster_set_cores(threads);
    cmd(0x9C, kGeRasterPathsFb & 0xFFFFFF);
    cmd(0x9D, 512);
    cmd(0xD2, 3);
    cmd(0x23, 0);
  }

  // Thousands of small blended triangles piled on one patch of the screen, through and
  // transformed ones mixed (their pixels count apart), small sprites among them, untextured
  // and then with two textures in turn, all in one batch: enough to go to the workers, so the
  // short rows of a band wait across its triangles.
  Drawn draw_small(int threads) {
    std::mt19937 rng(11);
    ge_state_reset();
    std::memset(guest_ptr(m.ram, kGeRasterPathsFb), 0, kFbBytes);
    for (u32 i = 0; i < 64 * 64 * 4; i += 4) {
      m.poke<u32>(kCopy + i, 0xFF00FF00);
      m.poke<u32>(kGeRasterPathsTex + i, (u32)rng());
    }
    start_frame(threads);
    ge_raster_begin_batch();
    cmd(0x21, 1);
    cmd(0xDF, 0x032);
    for (int part = 0; part < 3; ++part) {
      if (part > 0) texture(part == 1 ? kCopy : kGeRasterPathsTex, 3);
      for (int k = 0; k < 1500; ++k) {
        auto at = [&](u32 span) { return (f32)(rng() % (span * 4)) / 4.0f; };
        const f32 x = 100.0f + at(200), y = 60.0f + at(100);
        if (k % 50 == 49) {
          sprite(x, y, x + 6.0f, y + 3.0f, (u32)rng() | 0x80000000);
          continue;
        }
        GeScreenVertex v[3] = {ge_vertex(x, y, (u32)rng(), 100.0f),
                               ge_vertex(x + 1.0f + at(7), y + at(3), (u32)rng(), 100.0f),
                               ge_vertex(x + at(3), y + 1.0f + at(7), (u32)rng(), 100.0f)};
        for (GeScreenVertex& p : v) {
          p.u = at(64);
          p.v = at(64);
        }
        soft_tri(&v[0], &v[1], &v[2], k % 3 == 0 ? 0 : 1);
      }
    }
    ge_raster_flush();
    ge_raster_set_threads(0);
    ge_raster_set_cores(0);
    return drawn();
  }

  // A frame of everything at once, in one batch: a depth clear, triangles from a pixel to the
  // whole screen in both modes with the depth test and writes on (strips of small ones, as a
  // mesh gives, crossing the screen's tiles), blended ones, sprites over them, a depth-only
  // clear part-way and a triangle textured from the framebuffer it draws into.
  Drawn draw_mixed(int threads) {
    std::mt19937 rng(23);
    ge_state_reset();
    std::memset(guest_ptr(m.ram, kGeRasterPathsFb), 0, kFbBytes);
    std::memset(ge_zbuf_ptr(), 0x5A, kGeZbufEntries * sizeof(u16));
    for (u32 i = 0; i < 64 * 64 * 4; i += 4) m.poke<u32>(kGeRasterPathsTex + i, (u32)rng() | 0xFF000000);
    start_frame(threads);
    cmd(0x9E, 0x088000);  // the depth buffer after the framebuffer
    cmd(0x9F, 512 | 0x04 << 16);
    ge_raster_begin_batch();
    auto at = [&](u32 span) { return (f32)(rng() % (span * 16)) / 16.0f; };
    auto tri = [&](f32 x, f32 y, f32 w, f32 h, int mode) {
      GeScreenVertex v[3] = {ge_vertex(x, y, (u32)rng(), at(60000)), ge_vertex(x + w, y + at(4), (u32)rng(), at(60000)),
                             ge_vertex(x + at(4), y + h, (u32)rng(), at(60000))};
      for (GeScreenVertex& p : v) {
        p.u = at(64);
        p.v = at(64);
      }
      soft_tri(&v[0], &v[1], &v[2], mode);
    };
    // Clear colour and depth over the whole screen.
    cmd(0xD3, 0x701);
    GeScreenVertex c0 = ge_vertex(0, 0, 0xFF203040, 1000.0f), c1 = ge_vertex(480, 272, 0xFF203040, 1000.0f);
    soft_sprite(&c0, &c1, 0);
    cmd(0xD3, 0);
    cmd(0x23, 1);
    cmd(0xDE, 7);  // greater or equal
    for (int pass = 0; pass < 2; ++pass) {
      texture(kGeRasterPathsTex, 3);
      cmd(0xC6, pass ? 0x101 : 0);  // nearest, then bilinear
      cmd(0xC9, 0);                 // modulate
      cmd(0x50, 1);                 // Gouraud
      for (int k = 0; k < 3000; ++k) {
        const f32 size = k % 500 == 0 ? 300.0f : (k % 50 == 0 ? 40.0f : 3.0f + at(5));
        tri(at(500) - 10.0f, at(290) - 10.0f, size, size * 0.7f, k % 4 == 0 ? 0 : 1);
      }
      cmd(0x21, 1);  // blended
      cmd(0xDF, 0x032);
      for (int k = 0; k < 200; ++k) tri(at(470), at(262), 8.0f + at(60), 8.0f + at(40), 1);
      cmd(0x21, 0);
      cmd(0x1E, 0);
      for (int k = 0; k < 40; ++k) {
        const f32 x = at(460), y = at(250);
        GeScreenVertex s0 = ge_vertex(x, y, (u32)rng(), at(60000)), s1 = ge_vertex(x + at(90), y + at(70), 0, 0);
        s1.z = s0.z;
        s1.r = s0.r, s1.g = s0.g, s1.b = s0.b, s1.a = s0.a;
        soft_sprite(&s0, &s1, k % 2);
      }
      // A depth-only clear of a band of the screen part-way.
      cmd(0xD3, 0x401);
      GeScreenVertex d0 = ge_vertex(0, 100, 0, 500.0f), d1 = ge_vertex(480, 140, 0, 500.0f);
      soft_sprite(&d0, &d1, 0);
      cmd(0xD3, 0);
    }
    // A triangle sampling the framebuffer it draws into.
    texture(kGeRasterPathsFb, 3);
    tri(20.0f, 20.0f, 200.0f, 150.0f, 0);
    ge_raster_flush();
    ge_raster_set_threads(0);
    ge_raster_set_cores(0);
    return drawn();
  }

  // Hundreds of blended triangles piled on one patch of the screen, each over the last, so
  // that every pixel shows their order: in one batch, many more than a chunk of the queue
  // holds, through and transformed ones, with back faces culled part-way and degenerate ones
  // among them (counted wherever they are set up). reverse: the same triangles last to first.
  Drawn draw_piled(int threads, bool reverse) {
    std::mt19937 rng(31);
    ge_state_reset();
    std::memset(guest_ptr(m.ram, kGeRasterPathsFb), 0, kFbBytes);
    start_frame(threads);
    cmd(0x21, 1);
    cmd(0xDF, 0x032);
    constexpr int kPiled = 900;
    struct Piled {
      GeScreenVertex v[3];
      int mode;
    };
    std::vector<Piled> piled;
    auto at = [&](u32 span) { return (f32)(rng() % (span * 16)) / 16.0f; };
    for (int k = 0; k < kPiled; ++k) {
      Piled p{{ge_vertex(60.0f + at(20), 40.0f + at(15), (u32)rng()),
               ge_vertex(160.0f + at(30), 60.0f + at(20), (u32)rng()),
               ge_vertex(80.0f + at(25), 140.0f + at(15), (u32)rng())},
              k % 3 == 0 ? 0 : 1};
      if (k % 7 == 0) std::swap(p.v[1], p.v[2]);  // facing away
      if (k % 97 == 0) p.v[2] = p.v[1];           // no area
      piled.push_back(p);
    }
    if (reverse) std::reverse(piled.begin(), piled.end());
    ge_raster_begin_batch();
    for (int k = 0; k < kPiled; ++k) {
      cmd(0x1D, k >= kPiled / 2);  // culling from half-way on: a vertex-only state, in the batch
      soft_tri(&piled[(size_t)k].v[0], &piled[(size_t)k].v[1], &piled[(size_t)k].v[2], piled[(size_t)k].mode);
    }
    ge_raster_flush();
    ge_raster_set_threads(0);
    ge_raster_set_cores(0);
    return drawn();
  }

  // Primitives whose pixel state changes every one or two of them, all in one batch: blending
  // off and in three modes, two 8888 textures (nearest and bilinear), an indexed one whose
  // palette is loaded again and again, none; the alpha test, depth writes, the scissor, the
  // write masks and fog changing too; triangles of both modes from a few pixels to half the
  // screen, sprites, and clears of colour, depth or both, or of some channels (some reaching
  // past the screen, to the depth buffer's width and below its last row). Half-way, a
  // palette is loaded from pixels just drawn (by a triangle of long rows and one of short ones).
  Drawn draw_alternating(int threads) {
    constexpr u32 kIndexed = 0x08920000;
    std::mt19937 rng(41);
    ge_state_reset();
    std::memset(guest_ptr(m.ram, kGeRasterPathsFb), 0, kFbBytes);
    std::memset(ge_zbuf_ptr(), 0, kGeZbufEntries * sizeof(u16));
    for (u32 i = 0; i < 64 * 64 * 4; i += 4) {
      m.poke<u32>(kGeRasterPathsTex + i, (u32)rng());
      m.poke<u32>(kCopy + i, (u32)rng() | 0x80000000);
    }
    for (u32 i = 0; i < 64 * 64; i += 4) m.poke<u32>(kIndexed + i, (u32)rng());
    for (u32 i = 0; i < 4 * 256 * 4; i += 4) m.poke<u32>(kClut + i, (u32)rng());
    start_frame(threads);
    cmd(0x9E, 0x088000);  // the depth buffer after the framebuffer
    cmd(0x9F, 512 | 0x04 << 16);
    cmd(0x23, 1);
    cmd(0xDE, 7);              // greater or equal
    cmd(0xC5, 3 | 0xFF << 8);  // 32-bit palette entries
    cmd(0xB1, (kClut >> 8) & 0xFF0000);
    cmd(0xCF, 0x4080C0);  // the fog colour
    ge_raster_begin_batch();
    auto at = [&](u32 span) { return (f32)(rng() % (span * 16)) / 16.0f; };
    auto load_clut = [&](u32 addr) {
      cmd(0xB0, addr & 0xFFFFFF);
      cmd(0xB1, (addr >> 8) & 0xFF0000);
      cmd(0xC4, 32);
    };
    for (int k = 0; k < 2400; ++k) {
      if (k == 1200) {
        // A palette drawn into the framebuffer's first row, loaded from there and drawn with.
        cmd(0x1E, 0);
        cmd(0x21, 0);
        cmd(0x22, 0);
        cmd(0xE8, 0);
        cmd(0xE9, 0);
        cmd(0xD4, 0);
        cmd(0xD5, 479 | 271 << 10);
        GeScreenVertex v[3] = {ge_vertex(0, 0, 0xFF0000FF, 65535.0f), ge_vertex(300, 0, 0xFFFF8000, 65535.0f),
                               ge_vertex(0, 20, 0xFF00FF00, 65535.0f)};
        soft_tri(&v[0], &v[1], &v[2], 0);
        GeScreenVertex w[3] = {ge_vertex(0, 0, 0xFF00FFFF, 65535.0f), ge_vertex(6, 0, 0xFF00FFFF, 65535.0f),
                               ge_vertex(0, 3, 0xFF00FFFF, 65535.0f)};
        soft_tri(&w[0], &w[1], &w[2], 0);
        load_clut(kGeRasterPathsFb);
        texture(kIndexed, 5);
        GeScreenVertex s0 = ge_vertex(100, 100, 0xFFFFFFFF, 65535.0f), s1 = ge_vertex(300, 200, 0xFFFFFFFF, 65535.0f);
        s1.u = s1.v = 64.0f;
        soft_sprite(&s0, &s1, 0);
      }
      for (int changes = (int)(rng() % 3); changes > 0; --changes) {
        switch (rng() % 8) {
          case 0: {
            constexpr u32 kBlends[] = {0x032, 0x132, 0x0AA};  // over, subtracted, fixed colours added
            const u32 pick = rng() % 4;
            cmd(0x21, pick != 3);
            if (pick != 3) cmd(0xDF, kBlends[pick]);
            cmd(0xE0, 0x404040);
            cmd(0xE1, 0xA0A0A0);
            break;
          }
          case 1: {
            const u32 pick = rng() % 4;
            if (pick == 3) {
              cmd(0x1E, 0);
              break;
            }
            texture(pick == 0 ? kGeRasterPathsTex : pick == 1 ? kCopy : kIndexed, pick == 2 ? 5 : 3);
            cmd(0xC6, pick == 1 ? 0x101 : 0);  // bilinear for the second
            cmd(0xC9, rng() % 2 ? 0 : 0x103);  // modulate, or replace
            break;
          }
          case 2: load_clut(kClut + 1024 * (rng() % 4)); break;
          case 3:
            cmd(0x22, rng() % 2);
            cmd(0xDB, 6 | 0x60 << 8 | 0xFF << 16);  // alpha above 0x60
            break;
          case 4: cmd(0xE7, rng() % 2); break;
          case 5: {
            const u32 x = rng() % 120, y = rng() % 80;
            cmd(0xD4, x | y << 10);
            cmd(0xD5, (479 - rng() % 120) | (271 - rng() % 80) << 10);
            break;
          }
          case 6:
            cmd(0xE8, rng() % 2 ? 0 : 0x0F00F0);
            cmd(0xE9, rng() % 2 ? 0 : 0x3C);
            break;
          default: cmd(0x1F, rng() % 2); break;
        }
      }
      const f32 size = k % 300 == 0 ? 240.0f : (k % 30 == 0 ? 50.0f : 3.0f + at(12));
      const f32 x = at(500) - 10.0f, y = at(290) - 10.0f;
      if (k % 61 == 60) {
        constexpr u32 kClears[] = {0x701, 0x401, 0x301, 0x101, 0x201, 0x501};
        cmd(0xD3, kClears[rng() % 6]);
        GeScreenVertex c0 = ge_vertex(x, y, 0, 0), c1 = ge_vertex(x + size * 2, y + size, (u32)rng(), at(60000));
        if (k % 3 == 0) c1.x = 512.0f, c1.y = 300.0f;  // past the screen, to the buffer's width
        soft_sprite(&c0, &c1, 0);
        cmd(0xD3, 0);
        continue;
      }
      if (k % 8 == 7) {
        GeScreenVertex s0 = ge_vertex(x, y, (u32)rng(), at(60000)), s1 = ge_vertex(x + size, y + size * 0.6f, 0, 0);
        s1.z = s0.z;
        s1.r = s0.r, s1.g = s0.g, s1.b = s0.b, s1.a = s0.a;
        s1.u = s1.v = 64.0f;
        soft_sprite(&s0, &s1, k % 2);
        continue;
      }
      GeScreenVertex v[3] = {ge_vertex(x, y, (u32)rng(), at(60000)),
                             ge_vertex(x + size, y + at(4), (u32)rng(), at(60000)),
                             ge_vertex(x + at(4), y + size * 0.8f, (u32)rng(), at(60000))};
      for (GeScreenVertex& p : v) {
        p.u = at(64);
        p.v = at(64);
        p.fog = at(2) * 0.5f;
      }
      soft_tri(&v[0], &v[1], &v[2], k % 4 == 0 ? 0 : 1);
    }
    ge_raster_flush();
    ge_raster_set_threads(0);
    ge_raster_set_cores(0);
    return drawn();
  }

  Drawn draw(int threads) {
    std::mt19937 rng(7);
    ge_state_reset();
    std::memset(guest_ptr(m.ram, kGeRasterPathsFb), 0, kFbBytes);
    for (u32 i = 0; i < 64 * 64 * 4; i += 4) m.poke<u32>(kCopy + i, 0xFF00FF00);
    for (u32 i = 0; i < 64 * 64; i += 4) m.poke<u32>(kGeRasterPathsTex + i, (u32)rng());  // indices
    for (u32 i = 0; i < 2 * 256 * 4; i += 4) m.poke<u32>(kClut + i, (u32)rng());
    start_frame(threads);
    cmd(0xC5, 3 | 0xFF << 8);
    cmd(0xB1, (kClut >> 8) & 0xFF0000);
    ge_raster_begin_batch();
    // Overlapping blended triangles over the whole screen: their order shows in every pixel.
    cmd(0x21, 1);
    cmd(0xDF, 0x032);
    for (int k = 0; k < 6; ++k) {
      GeScreenVertex v[3] = {ge_vertex(-40.0f + 9.0f * k, -30.0f, (u32)rng() | 0x80000000),
                             ge_vertex(560.0f, 10.0f * k, (u32)rng()), ge_vertex(20.0f * k, 330.0f, (u32)rng())};
      v[0].a = 96 + 20 * k;
      soft_tri(&v[0], &v[1], &v[2], 0);
    }
    // The top-left 64 x 64 pixels copied into a texture, and drawn from it.
    cmd(0xB2, kGeRasterPathsFb & 0xFFFFF0);
    cmd(0xB3, 512 | (kGeRasterPathsFb >> 24) << 16);
    cmd(0xB4, kCopy & 0xFFFFF0);
    cmd(0xB5, 64 | (kCopy >> 24) << 16);
    cmd(0xEB, 0);
    cmd(0xEC, 0);
    cmd(0xEE, 63 | 63 << 10);
    cmd(0xEA, 1);
    cmd(0x21, 0);
    texture(kCopy, 3);
    sprite(400.0f, 0.0f, 464.0f, 64.0f, 0xFFFFFFFF);
    // An indexed texture over most of the screen with one palette, then with another.
    texture(kGeRasterPathsTex, 5);
    cmd(0xB0, kClut & 0xFFFFFF);
    cmd(0xC4, 32);
    sprite(0.0f, 64.0f, 400.0f, 272.0f, 0xFFFFFFFF);
    cmd(0xB0, (kClut + 1024) & 0xFFFFFF);
    cmd(0xC4, 32);
    cmd(0x21, 1);
    sprite(64.0f, 100.0f, 480.0f, 272.0f, 0x80FFFFFF);
    cmd(0x21, 0);
    sprite(120.0f, 140.0f, 440.0f, 250.0f, 0xFFFFFFFF);
    ge_raster_flush();
    ge_raster_set_threads(0);
    ge_raster_set_cores(0);
    return drawn();
  }
};

TEST_F(RasterWorkers, StateChangesWhileWorkersDrawLeaveOneThreadsPicture) {
  const Drawn one = draw(1);
  // The copy holds what the triangles drew, not what the texture held before.
  u32 copied, drawn;
  std::memcpy(&copied, one.fb.data() + 400 * 4, 4);
  std::memcpy(&drawn, one.fb.data(), 4);
  EXPECT_EQ(copied, drawn);
  EXPECT_NE(copied, 0xFF00FF00u);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    expect_same(one, draw(8));
  }
}

TEST_F(RasterWorkers, SmallTrianglesQueuedTogetherLeaveOneThreadsPicture) {
  const Drawn one = draw_small(1);
  EXPECT_GT(one.stat.px2d, 10000u);
  EXPECT_GT(one.stat.px3d, 10000u);
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    expect_same(one, draw_small(threads));
  }
}

// Primitives queued together though their pixel states differ each draw with its own: a state
// changing every primitive or two leaves one thread's picture, depth buffer and counts.
TEST_F(RasterWorkers, PixelStatesChangingEveryFewPrimitivesLeaveOneThreadsPicture) {
  const Drawn one = draw_alternating(1);
  EXPECT_GT(one.stat.px2d, 40000u);
  EXPECT_GT(one.stat.px3d, 20000u);
  EXPECT_GT(one.stat.afail, 8000u);
  EXPECT_GT(one.stat.zfail, 10000u);
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    expect_same(one, draw_alternating(threads));
  }
}

// The tiles of the screen may be drawn by any thread in any order: 1, 2, 3 and 8 threads (more
// than the machine may have cores) leave the same framebuffer, depth buffer and counts.
TEST_F(RasterWorkers, AnyThreadCountLeavesTheSameFramebufferAndDepthBuffer) {
  const Drawn one = draw_mixed(1);
  EXPECT_GT(one.stat.px3d, 100000u);
  EXPECT_GT(one.stat.zfail, 10000u);
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    expect_same(one, draw_mixed(threads));
  }
}

// A tile's primitives are drawn in submission order even when the queue's chunks set up and
// sort its triangles on different threads: piled blended triangles, far more than one chunk
// holds, leave one thread's picture and counts. Drawn last to first, they leave another
// picture, so an order lost between chunks would show.
TEST_F(RasterWorkers, OverlappingTrianglesSplitAcrossChunksKeepTheirOrder) {
  const Drawn one = draw_piled(1, false);
  EXPECT_GT(one.stat.cull, 50u);
  EXPECT_GT(one.stat.deg3d, 5u);
  EXPECT_NE(one.fb, draw_piled(1, true).fb);
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    expect_same(one, draw_piled(threads, false));
  }
}

// A queue whose only primitives drew nothing (a culled triangle set up as it came, with two
// threads) is drawn with nothing in it; the next batch, in another pixel state, draws with
// that state, not with the one the culled triangle came in.
TEST_F(RasterWorkers, ABatchAfterOneThatDrewNothingDrawsWithItsOwnState) {
  auto draw_two = [&](int threads) {
    ge_state_reset();
    std::memset(guest_ptr(m.ram, kGeRasterPathsFb), 0, kFbBytes);
    start_frame(threads);
    GeScreenVertex back[3] = {ge_vertex(10, 10, 0xFFFFFFFF), ge_vertex(10, 100, 0xFFFFFFFF),
                              ge_vertex(100, 10, 0xFFFFFFFF)};
    GeScreenVertex front[3] = {back[0], back[2], back[1]};
    cmd(0x1D, 1);         // culling on
    cmd(0xE8, 0xFFFFFF);  // every channel kept: nothing written
    cmd(0xE9, 0xFF);
    ge_raster_begin_batch();
    soft_tri(&back[0], &back[1], &back[2], 0);
    ge_raster_end_batch();
    cmd(0xE8, 0);
    cmd(0xE9, 0);
    ge_raster_begin_batch();
    soft_tri(&front[0], &front[1], &front[2], 0);
    ge_raster_end_batch();
    ge_raster_set_threads(0);
    ge_raster_set_cores(0);
    return drawn();
  };
  const Drawn one = draw_two(1);
  EXPECT_EQ(one.stat.cull, 1u);
  EXPECT_GT(one.pixels, 3000u);
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    expect_same(one, draw_two(threads));
  }
}

std::string simd_name(const ::testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"Sse2", "Sse41", "Avx2"};
  return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(Simd, RasterPaths, ::testing::Values(kGeSimdSse2, kGeSimdSse41, kGeSimdAvx2), simd_name);

}  // namespace
