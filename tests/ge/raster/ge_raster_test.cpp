// The rasteriser's entry points fed screen-space vertices directly: coverage and the fill
// rule, culling, depth range, shading, texturing, clear mode, sprites, lines, points, the
// backend hooks, and two scenes kept as golden images (KESTRIN_UPDATE_GOLDEN=1 rewrites them).
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ge/diag/ge_diag.h"
#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/ge/texture/image_codec.h"
#include "runtime/host/gfx_settings.h"
#include "tests/ge/ge_fixture.h"
#include "tests/support/test_machine.h"

namespace {

constexpr u32 kGeRasterFb = 0x04000000;
constexpr u32 kGeRasterTex = 0x08900000;

GeScreenVertex V(f32 x, f32 y, u32 rgba = 0xFFFFFFFF, f32 z = 0.0f) { return ge_vertex(x, y, rgba, z); }

GeScreenVertex VT(f32 x, f32 y, f32 u, f32 v, f32 q = 1.0f, f32 z = 0.0f) {
  GeScreenVertex r = V(x, y, 0xFFFFFFFF, z);
  r.q = q;
  r.u = u * q;
  r.v = v * q;
  return r;
}

class Raster : public GeTest {
 protected:
  void SetUp() override {
    GeTest::SetUp();
    ge_raster_reset();
    cmd(0x9C, 0);
    cmd(0x9D, 512);
    cmd(0xD2, 3);
  }
  u32 px(int x, int y) { return m.peek<u32>(kGeRasterFb + (u32)(y * 512 + x) * 4); }
  void set_px(int x, int y, u32 v) { m.poke<u32>(kGeRasterFb + (u32)(y * 512 + x) * 4, v); }
  u16& zbuf(int x, int y) { return ge_zbuf_ptr()[y * 512 + x]; }
  int count_drawn(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += px(x, y) != 0;
    return n;
  }
  int count_all() { return count_drawn(0, 0, 480, 272); }

  // Additive blending of fixed factors 1 + 1: each write of colour (1, 0, 0) adds one to red,
  // so red counts how often a pixel was written.
  void count_writes() {
    cmd(0x21, 1);
    cmd(0xDF, 10 | 10 << 4);
    cmd(0xE0, 0xFFFFFF);
    cmd(0xE1, 0xFFFFFF);
  }

  // A 16 x 16 8888 checkerboard of 4-texel squares, texel (u, v) also carrying u and v in
  // its green and blue channels so that any sampling error shows.
  void checker_texture() {
    for (u32 v = 0; v < 16; ++v)
      for (u32 u = 0; u < 16; ++u) {
        u32 red = ((u / 4 + v / 4) & 1) ? 0xFF : 0x40;
        m.poke<u32>(kGeRasterTex + (v * 16 + u) * 4, red | (u * 16) << 8 | (v * 16) << 16 | 0xFFu << 24);
      }
    cmd(0xA0, kGeRasterTex & 0xFFFFFF);
    cmd(0xA8, ((kGeRasterTex >> 8) & 0xFF0000) | 16);
    cmd(0xB8, 4 | 4 << 8);
    cmd(0xC3, 3);
    cmd(0xC9, 3);  // replace
    cmd(0x1E, 1);
  }

  // The 480 x 272 picture against tests/ge/golden/<name>.png.
  void expect_golden(const std::string& name) {
    std::vector<u32> pic(480 * 272);
    for (int y = 0; y < 272; ++y)
      for (int x = 0; x < 480; ++x) {
        u32 at = ge_framebuffer() + (u32)(y * 512 + x) * (g_ge.fb_format == 3 ? 4 : 2);
        u32 raw = g_ge.fb_format == 3 ? m.peek<u32>(at) : m.peek<u16>(at);
        pic[(size_t)y * 480 + x] = ge_unpack_pixel(g_ge.fb_format, raw) | 0xFF000000u;
      }
    std::string path = source_dir() + "/tests/ge/golden/" + name + ".png";
    if (std::getenv("KESTRIN_UPDATE_GOLDEN")) {
      ASSERT_EQ(img_write_png(path.c_str(), pic.data(), 480, 272), 1) << path;
      return;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path << " is missing; run with KESTRIN_UPDATE_GOLDEN=1 to make it";
    std::vector<u8> bytes;
    u8 buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    int w = 0, h = 0;
    u32* want = img_decode(bytes.data(), bytes.size(), &w, &h);
    ASSERT_NE(want, nullptr);
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 272);
    int diffs = 0, first = -1;
    for (int i = 0; i < 480 * 272; ++i)
      if (want[i] != pic[i] && diffs++ == 0) first = i;
    std::free(want);
    EXPECT_EQ(diffs, 0) << name << ": first difference at " << first % 480 << "," << first / 480
                        << " (KESTRIN_UPDATE_GOLDEN=1 rewrites the image after a deliberate change)";
  }
};

// ---- coverage -------------------------------------------------------------------------------

// A fan of eight triangles around (50.5, 50.5) whose edges run exactly through pixel centres,
// horizontally, vertically and diagonally: every pixel of the square is written exactly once,
// the top and left borders are in, the bottom and right borders are out.
TEST_F(Raster, SharedEdgesAreDrawnExactlyOnceByTheTopLeftRule) {
  count_writes();
  const f32 c = 50.5f, lo = 30.5f, hi = 70.5f;
  const f32 ring[8][2] = {{lo, lo}, {c, lo}, {hi, lo}, {hi, c}, {hi, hi}, {c, hi}, {lo, hi}, {lo, c}};
  for (int i = 0; i < 8; ++i) {
    GeScreenVertex a = V(c, c, 0xFF000001), b = V(ring[i][0], ring[i][1], 0xFF000001),
                   d = V(ring[(i + 1) % 8][0], ring[(i + 1) % 8][1], 0xFF000001);
    // Both windings: the rasteriser orders the vertices itself.
    if (i % 2) {
      ge_backend_draw_triangle(&a, &b, &d, 0);
    } else {
      ge_backend_draw_triangle(&a, &d, &b, 0);
    }
  }
  int wrong = 0;
  for (int y = 25; y < 76; ++y)
    for (int x = 25; x < 76; ++x) {
      u32 want = (x >= 30 && x < 70 && y >= 30 && y < 70) ? 1 : 0;
      if ((px(x, y) & 0xFF) != want && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << (px(x, y) & 0xFF);
    }
  EXPECT_EQ(wrong, 0);
}

// Random triangles with vertices on and off the screen, at any fraction of a pixel (negative
// ones too) and now and then far outside, cover exactly the pixels whose centres lie inside the
// edges through the vertices snapped down to sixteenths (3/8 past the nearest), by the
// top-left rule.
TEST_F(Raster, CoverageFollowsTheSnappedVerticesOnAndOffTheScreen) {
  auto snap = [](f32 c) {
    f32 f = c * 16.0f + 0.375f;
    f = std::fmin(std::fmax(f, -536870912.0f), 536870912.0f);
    return (s64)std::floor(f);
  };
  u32 seed = 20261214;
  auto rndf = [&seed](f32 lo, f32 hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * (f32)(seed >> 8) / 16777216.0f;
  };
  int covered = 0;
  for (int n = 0; n < 300; ++n) {
    GeScreenVertex v[3];
    for (GeScreenVertex& p : v) {
      p = V(rndf(-60.0f, 540.0f), rndf(-60.0f, 330.0f));
      if (n % 4 == 0) p = V(std::round(p.x * 16.0f) / 16.0f, std::round(p.y * 16.0f) / 16.0f);  // on the grid
      if (n % 25 == 0) p.x *= 4.0e7f;
    }
    if (n % 3 == 0) {  // small, as most triangles of a mesh are
      for (int k = 1; k < 3; ++k) {
        v[k].x = v[0].x + rndf(-6.0f, 6.0f);
        v[k].y = v[0].y + rndf(-6.0f, 6.0f);
      }
    }
    std::memset(m.ram + kGeRasterFb, 0, 512 * 272 * 4);
    ge_backend_draw_triangle(&v[0], &v[1], &v[2], 0);

    s64 X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
      X[k] = snap(v[k].x);
      Y[k] = snap(v[k].y);
    }
    const s64 area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area < 0) {
      std::swap(X[1], X[2]);
      std::swap(Y[1], Y[2]);
    }
    auto inside = [&](int x, int y) {
      if (area == 0) return false;
      for (int k = 0; k < 3; ++k) {
        const s64 X1 = X[k], Y1 = Y[k], X2 = X[(k + 1) % 3], Y2 = Y[(k + 1) % 3];
        const s64 e = (16 * (s64)y + 8 - Y1) * (X2 - X1) - (16 * (s64)x + 8 - X1) * (Y2 - Y1);
        const s64 bias = (Y2 > Y1 || (Y2 == Y1 && X2 <= X1)) ? 1 : 0;
        if (e < bias) return false;
      }
      return true;
    };
    int wrong = 0;
    for (int y = 0; y < 272; ++y)
      for (int x = 0; x < 480; ++x) {
        const bool want = inside(x, y), got = px(x, y) != 0;
        covered += want;
        if (want != got && wrong++ < 3)
          ADD_FAILURE() << "triangle " << n << " pixel " << x << "," << y << (want ? " missed" : " drawn");
      }
  }
  EXPECT_GT(covered, 100000);  // the triangles are not all off the screen
}

TEST_F(Raster, DegenerateTrianglesDrawNothing) {
  const struct {
    const char* what;
    GeScreenVertex a, b, c;
  } cases[] = {
      {"three equal points", V(10, 10), V(10, 10), V(10, 10)},
      {"collinear", V(10, 10), V(20, 20), V(30, 30)},
      {"snapping to one 1/16 position", V(10.0f, 10.0f), V(10.01f, 10.0f), V(10.0f, 10.02f)},
      {"snapping to a line", V(10.0f, 10.0f), V(40.0f, 10.0f), V(25.0f, 10.03f)},
  };
  for (const auto& t : cases) {
    ge_backend_draw_triangle(&t.a, &t.b, &t.c, 0);
    EXPECT_EQ(count_all(), 0) << t.what;
  }
}

TEST_F(Raster, BackFacesAreCulledOutsideClearModeUnlessSwitchedOff) {
  const struct {
    bool cull, clockwise_on_screen, clear;
    const char* nocull;
    bool drawn;
  } cases[] = {
      {false, false, false, nullptr, true}, {false, true, false, nullptr, true}, {true, false, false, nullptr, true},
      {true, true, false, nullptr, false},  {true, true, true, nullptr, true},   {true, true, false, "1", true},
  };
  for (const auto& t : cases) {
    SetUp();
    std::memset(m.ram + kGeRasterFb, 0, 512 * 272 * 4);
    ScopedEnv env("SR_NOCULL", t.nocull);
    ge_raster_reset();
    cmd(0x1D, t.cull);
    if (t.clear) cmd(0xD3, 0x301);
    // Positive area (x right, y down): (0,0) (40,0) (0,40).
    GeScreenVertex a = V(0, 0), b = V(40, 0), c = V(0, 40);
    if (t.clockwise_on_screen) {
      ge_backend_draw_triangle(&a, &c, &b, 0);
    } else {
      ge_backend_draw_triangle(&a, &b, &c, 0);
    }
    EXPECT_EQ(px(5, 5) != 0, t.drawn) << "cull " << t.cull << " negative " << t.clockwise_on_screen << " clear "
                                      << t.clear << " SR_NOCULL " << (t.nocull ? t.nocull : "-");
  }
}

TEST_F(Raster, BoundingBoxFollowsTheScissor) {
  cmd(0xD4, 20 | 30 << 10);
  cmd(0xD5, 59 | 49 << 10);
  GeScreenVertex a = V(0, 0), b = V(200, 0), c = V(0, 200);
  ge_backend_draw_triangle(&a, &b, &c, 0);
  EXPECT_EQ(count_all(), 40 * 20);
  EXPECT_NE(px(20, 30), 0u);
  EXPECT_NE(px(59, 49), 0u);
}

// ---- depth -----------------------------------------------------------------------------------

// z runs from 0 at x = 0 to 51200 at x = 200: pixels whose int(z) lies outside [10000, 30000]
// are dropped in transformed mode only.
TEST_F(Raster, TransformedTrianglesLoseExactlyThePixelsOutsideTheDepthRange) {
  cmd(0xD6, 10000);
  cmd(0xD7, 30000);
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    std::memset(m.ram + kGeRasterFb, 0, 512 * 272 * 4);
    GeScreenVertex a = V(0, 0, 0xFFFFFFFF, 0), b = V(200, 0, 0xFFFFFFFF, 51200), c = V(0, 100, 0xFFFFFFFF, 0);
    GeScreenVertex d = V(200, 100, 0xFFFFFFFF, 51200);
    ge_backend_draw_triangle(&a, &b, &c, mode);
    ge_backend_draw_triangle(&c, &b, &d, mode);
    for (int x = 0; x < 200; ++x) {
      f32 z = ((f32)x + 0.5f) * 256.0f;
      bool inside = (int)z >= 10000 && (int)z <= 30000;
      if (std::fabs(z - 10000) < 2 || std::fabs(z - 30000) < 2) continue;  // interpolation rounding
      EXPECT_EQ(px(x, 50) != 0, mode == 0 || inside) << "x " << x;
    }
  }
}

// The range compares the depth truncated towards zero: a fraction above the maximum stays
// inside, and with a minimum of 0 so does a depth just below 0.
TEST_F(Raster, TheDepthRangeComparesTheTruncatedDepth) {
  struct Case {
    u32 min, max;
    f32 z;
    bool inside;
  };
  const Case cases[] = {
      {10, 20, 20.5f, true},  {10, 20, 21.0f, false},     {10, 20, 10.0f, true},
      {10, 20, 9.99f, false}, {0, 20, -0.5f, true},       {0, 20, -1.0f, false},
      {1, 20, 0.99f, false},  {0, 65535, 65535.9f, true}, {0, 65535, 65536.0f, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.min << ".." << k.max << " z " << k.z);
    cmd(0xD6, k.min);
    cmd(0xD7, k.max);
    std::memset(m.ram + kGeRasterFb, 0, 512 * 272 * 4);
    GeScreenVertex a = V(0, 0, 0xFFFFFFFF, k.z), b = V(16, 0, 0xFFFFFFFF, k.z), c = V(0, 16, 0xFFFFFFFF, k.z);
    ge_backend_draw_triangle(&a, &b, &c, 1);
    EXPECT_EQ(px(2, 2) != 0, k.inside);
  }
}

TEST_F(Raster, DepthTestAndThroughModeDepthRule) {
  cmd(0x23, 1);
  cmd(0xDE, 4);  // less
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    zbuf(10, 10) = 100;
    set_px(10, 10, 0);
    GeScreenVertex far = V(10, 10, 0xFF00FF00, 200), near = V(10, 10, 0xFF0000FF, 50);
    ge_backend_draw_point(&far, mode);
    EXPECT_EQ(px(10, 10), 0u);
    ge_backend_draw_point(&near, mode);
    EXPECT_EQ(px(10, 10), 0xFF0000FFu);
    EXPECT_EQ(zbuf(10, 10), 50);
  }
  // SR_NO2DZ: through-mode primitives ignore the depth test, transformed ones still use it.
  ScopedEnv env("SR_NO2DZ", "1");
  ge_raster_reset();
  zbuf(20, 20) = 10;
  GeScreenVertex p = V(20, 20, 0xFF0000FF, 5000);
  ge_backend_draw_point(&p, 1);
  EXPECT_EQ(px(20, 20), 0u);
  ge_backend_draw_point(&p, 0);
  EXPECT_EQ(px(20, 20), 0xFF0000FFu);
  EXPECT_EQ(zbuf(20, 20), 10);
}

// ---- shading -----------------------------------------------------------------------------------

TEST_F(Raster, FlatShadingTakesTheThirdArgumentVertex) {
  cmd(0x50, 0);
  GeScreenVertex a = V(0, 0, 0xFF0000FF), b = V(0, 40, 0xFF00FF00), c = V(40, 0, 0xFFFF0000);
  ge_backend_draw_triangle(&a, &b, &c, 0);  // negative area: drawn with B and C exchanged
  EXPECT_EQ(px(5, 5), 0xFFFF0000u);
  EXPECT_EQ(px(1, 30), 0xFFFF0000u);
}

TEST_F(Raster, GouraudInterpolatesFromTheVertices) {
  GeScreenVertex a = V(0, 0, 0xFF000000), b = V(510, 0, 0xFF0000FF), c = V(0, 510, 0xFF00FF00);
  ge_backend_draw_triangle(&a, &b, &c, 0);
  // At the centre of pixel (x, y) red is (x + 0.5) / 2 and green (y + 0.5) / 2, truncated.
  for (int x : {0, 17, 100, 200, 479})
    for (int y : {0, 9, 40, 271}) {
      if (x + y >= 500) continue;
      EXPECT_EQ(px(x, y), 0xFF000000u | (u32)(y / 2) << 8 | (u32)(x / 2)) << x << "," << y;
    }
}

TEST_F(Raster, PerspectiveCorrectTexturing) {
  checker_texture();
  // One triangle whose far side has a quarter of the near side's 1/w: along the middle row
  // the texel is the perspective-correct one, not the linear one.
  GeScreenVertex a = VT(0, 0, 0, 0, 1.0f), b = VT(128, 0, 16, 0, 0.25f), c = VT(0, 16, 0, 16, 1.0f);
  ge_backend_draw_triangle(&a, &b, &c, 1);
  for (int x : {8, 32, 64}) {
    f32 t = ((f32)x + 0.5f) / 128.0f;  // screen position along the top edge, row 0
    f32 wa = 1.0f - t - 0.5f / 16.0f, wb = t;
    f32 q = wa * 1.0f + wb * 0.25f + (1.0f - wa - wb) * 1.0f;
    f32 u = (wb * 16 * 0.25f) / q;
    u32 texel_u = (u32)(u + 0.5f) & 15;
    EXPECT_EQ((px(x, 0) >> 8) & 0xFF, texel_u * 16) << "x " << x << " u " << u;
  }
}

// Inside a batch, the pixels of small triangles may be shaded after later commands: they must
// still be shaded with the state they were drawn in, here the texture, and be in memory once
// the batch is drawn.
TEST_F(Raster, SmallTrianglesInABatchAreShadedWithTheStateTheyWereDrawnIn) {
  checker_texture();
  constexpr u32 kTex2 = kGeRasterTex + 0x10000;
  for (u32 i = 0; i < 16 * 16; ++i) m.poke<u32>(kTex2 + i * 4, 0xFF00FF00u);
  GeScreenVertex a = VT(10, 10, 1, 1), b = VT(13, 10, 2, 1), c = VT(10, 13, 1, 2);
  GeScreenVertex d = VT(20, 10, 1, 1), e = VT(23, 10, 2, 1), f = VT(20, 13, 1, 2);
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ge_raster_set_threads(threads);
    ge_raster_set_cores(threads);
    set_px(10, 10, 0);
    set_px(20, 10, 0);
    cmd(0xA0, kGeRasterTex & 0xFFFFFF);
    ge_raster_begin_batch();
    ge_backend_draw_triangle(&a, &b, &c, 0);
    cmd(0xA0, kTex2 & 0xFFFFFF);  // another texture ...
    ge_backend_draw_triangle(&d, &e, &f, 0);
    cmd(0xA0, kGeRasterTex & 0xFFFFFF);  // ... and back, with no triangle after it
    ge_raster_end_batch();
    EXPECT_EQ(px(10, 10), 0xFF101040u);  // the checkerboard's texel (1, 1), replaced
    EXPECT_EQ(px(20, 10), 0xFF00FF00u);  // the second texture, replaced
  }
  ge_raster_set_threads(0);
  ge_raster_set_cores(0);
}

// ---- clear mode ----------------------------------------------------------------------------

TEST_F(Raster, ClearModeTriangleWritesDepthAndTheThirdVertexColour) {
  set_px(5, 5, 0x11223344);
  cmd(0xD3, 0x401);  // depth only
  GeScreenVertex a = V(0, 0, 0xFF0000FF, 1000), b = V(40, 0, 0xFF0000FF, 1000), c = V(0, 40, 0xFF00FF00, 1000);
  ge_backend_draw_triangle(&a, &b, &c, 0);
  EXPECT_EQ(px(5, 5), 0x11223344u);
  EXPECT_EQ(zbuf(5, 5), 1000);
  cmd(0xD3, 0x101);  // colour only: alpha kept
  ge_backend_draw_triangle(&a, &b, &c, 0);
  EXPECT_EQ(px(5, 5), 0x1100FF00u);
  EXPECT_EQ(zbuf(5, 5), 1000);
}

TEST_F(Raster, ClearSprites) {
  cmd(0xD4, 10 | 10 << 10);
  cmd(0xD5, 19 | 19 << 10);
  set_px(12, 12, 0x11223344);
  GeScreenVertex a = V(0, 0, 0, 0), b = V(30, 30, 0xFF0000FF, 777);

  cmd(0xD3, 0x401);  // depth clear: the whole rectangle, the scissor notwithstanding
  ge_backend_draw_sprite(&a, &b, 0);
  EXPECT_EQ(zbuf(0, 0), 777);
  EXPECT_EQ(zbuf(29, 29), 777);
  EXPECT_EQ(zbuf(30, 30), 0);
  EXPECT_EQ(px(12, 12), 0x11223344u);

  cmd(0xD3, 0x201);  // alpha only: the pixel write keeps the colour, inside the scissor
  ge_backend_draw_sprite(&a, &b, 0);
  EXPECT_EQ(px(12, 12), 0xFF223344u);
  EXPECT_EQ(px(5, 5), 0u);

  // Colour and alpha: straight into video memory, clipped to the scissor, counted.
  u64 before = g_ge_pixels;
  cmd(0xD3, 0x301);
  ge_backend_draw_sprite(&a, &b, 0);
  EXPECT_EQ(px(12, 12), 0xFF0000FFu);
  EXPECT_EQ(px(19, 19), 0xFF0000FFu);
  EXPECT_EQ(px(20, 20), 0u);
  EXPECT_EQ(g_ge_pixels - before, 100u);
}

TEST_F(Raster, FullClearPacksEachFramebufferFormat) {
  const struct {
    u32 fmt;
    u32 want;
  } cases[] = {{0, 0xF81Fu & 0xFFFF}, {1, 0xFC1Fu}, {2, 0xFF0Fu}, {3, 0xFFFF00FFu}};
  // Rows of 11 pixels from column 3: neither the row's start nor its length is a whole number
  // of 16 bytes, and the pixels either side of it stay as they were.
  for (const auto& t : cases) {
    const u32 bpp = t.fmt == 3 ? 4 : 2;
    auto at = [&](int x, int y) {
      const u32 a = kGeRasterFb + (u32)(y * 512 + x) * bpp;
      return bpp == 4 ? m.peek<u32>(a) : m.peek<u16>(a);
    };
    for (u32 a = kGeRasterFb; a < kGeRasterFb + 3 * 512 * 4; a += 4) m.poke<u32>(a, 0x5A5A5A5Au);
    const u32 old = bpp == 4 ? 0x5A5A5A5Au : 0x5A5Au;
    cmd(0xD2, t.fmt);
    cmd(0xD3, 0x301);
    GeScreenVertex a = V(3, 1), b = V(14, 2, 0xFFFF00FF);
    ge_backend_draw_sprite(&a, &b, 0);
    for (int x = 3; x < 14; ++x) EXPECT_EQ(at(x, 1), t.want) << "format " << t.fmt << " x " << x;
    EXPECT_EQ(at(2, 1), old) << "format " << t.fmt;
    EXPECT_EQ(at(14, 1), old) << "format " << t.fmt;
    EXPECT_EQ(at(3, 0), old) << "format " << t.fmt;
    EXPECT_EQ(at(3, 2), old) << "format " << t.fmt;
  }
}

// ---- sprites -------------------------------------------------------------------------------

TEST_F(Raster, SpritesAreHalfOpen) {
  GeScreenVertex a = V(10, 10, 0xFF0000FF), b = V(20, 20, 0xFF0000FF);
  ge_backend_draw_sprite(&a, &b, 0);
  EXPECT_EQ(count_all(), 100);
  EXPECT_NE(px(10, 10), 0u);
  EXPECT_NE(px(19, 19), 0u);
  EXPECT_EQ(px(20, 19), 0u);
  EXPECT_EQ(px(19, 20), 0u);
}

TEST_F(Raster, SpriteGivenRightToLeftSamplesTheTextureMirrored) {
  checker_texture();
  GeScreenVertex a = VT(16, 0, 0, 0), b = VT(0, 1, 16, 1);
  ge_backend_draw_sprite(&a, &b, 0);
  for (int x = 0; x < 16; ++x) EXPECT_EQ((px(x, 0) >> 8) & 0xFF, (u32)(15 - x) * 16) << x;
  GeScreenVertex c = VT(0, 2, 0, 0), d = VT(16, 3, 16, 1);
  ge_backend_draw_sprite(&c, &d, 0);
  for (int x = 0; x < 16; ++x) EXPECT_EQ((px(x, 2) >> 8) & 0xFF, (u32)x * 16) << x;
}

// ---- lines and points ------------------------------------------------------------------------

TEST_F(Raster, LinesAreSampledAtMost2049Times) {
  count_writes();
  // A zero-length line plots its pixel twice.
  GeScreenVertex p = V(5, 5, 0xFF000001);
  ge_backend_draw_line(&p, &p, 0);
  EXPECT_EQ(px(5, 5) & 0xFF, 2u);
  // A 5000-pixel line: samples 2.44 pixels apart, of which those with x < 480 land.
  u64 before = g_ge_pixels;
  GeScreenVertex a = V(0, 100, 0xFF000001), b = V(5000, 100, 0xFF000001);
  ge_backend_draw_line(&a, &b, 0);
  EXPECT_EQ(g_ge_pixels - before, 197u);
  EXPECT_EQ(px(1, 100), 0u);
  EXPECT_NE(px(2, 100), 0u);
}

TEST_F(Raster, GouraudLineEndsAtTheSecondColour) {
  GeScreenVertex a = V(0, 0, 0xFF000000), b = V(10, 0, 0xFF0000FA);
  ge_backend_draw_line(&a, &b, 0);
  for (int x = 0; x <= 10; ++x) EXPECT_EQ(px(x, 0), 0xFF000000u | (u32)(25 * x)) << x;
  cmd(0x50, 0);  // flat: the second vertex's colour throughout
  GeScreenVertex c = V(0, 1, 0xFF000000), d = V(10, 1, 0xFF00FF00);
  ge_backend_draw_line(&c, &d, 0);
  EXPECT_EQ(px(0, 1), 0xFF00FF00u);
}

// ---- robustness ----------------------------------------------------------------------------

TEST_F(Raster, NonFinitePositionsAreNeverScanConverted) {
  static int offered = 0;
  const f32 bad[] = {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
                     -std::numeric_limits<f32>::infinity()};
  GeBackend hooks{};
  hooks.draw_triangle = [](const GeScreenVertex*, const GeScreenVertex*, const GeScreenVertex*, int) {
    return ++offered, 0;
  };
  hooks.draw_sprite = [](const GeScreenVertex*, const GeScreenVertex*, int) { return ++offered, 0; };
  hooks.draw_line = [](const GeScreenVertex*, const GeScreenVertex*, int) { return ++offered, 0; };
  hooks.draw_point = [](const GeScreenVertex*, int) { return ++offered, 0; };
  ge_backend_use(&hooks);
  for (f32 f : bad)
    for (int field = 0; field < 3; ++field)
      for (int mode : {0, 1}) {
        GeScreenVertex good = V(100, 100), b = V(0, 0), c = V(0, 200);
        (&good.x)[field] = f;
        ge_backend_draw_triangle(&good, &b, &c, mode);
        ge_backend_draw_triangle(&b, &c, &good, mode);
        ge_backend_draw_sprite(&b, &good, mode);
        ge_backend_draw_line(&good, &b, mode);
        ge_backend_draw_point(&good, mode);
      }
  EXPECT_EQ(count_all(), 0);
  EXPECT_EQ(offered, 0);
}

TEST_F(Raster, HugeCoordinatesAreClippedToThePicture) {
  const f32 huge[] = {1e6f, 3e9f, 1e30f, 3e38f};
  for (f32 h : huge) {
    SCOPED_TRACE(h);
    std::memset(m.ram + kGeRasterFb, 0, 512 * 272 * 4);
    GeScreenVertex a = V(-h, -h, 0xFF0000FF), b = V(h, h, 0xFF0000FF);
    ge_backend_draw_sprite(&a, &b, 0);
    EXPECT_EQ(count_all(), 480 * 272);
    EXPECT_EQ(px(480, 0), 0u);  // the row's padding stays untouched

    std::memset(m.ram + kGeRasterFb, 0, 512 * 272 * 4);
    GeScreenVertex t0 = V(-h, -h), t1 = V(h, 300), t2 = V(300, h);
    ge_backend_draw_triangle(&t0, &t1, &t2, 1);
    EXPECT_EQ(count_all(), 480 * 272);

    cmd(0xD3, 0x401);
    GeScreenVertex z = V(h, h, 0, 99);
    ge_backend_draw_sprite(&a, &z, 0);
    EXPECT_EQ(zbuf(511, 271), 99);
    cmd(0xD3, 0);
  }
}

TEST_F(Raster, BackendTakesThePrimitiveOrDeclinesIt) {
  static int took;
  took = 1;  // set anew: a repeated run starts where the last one ended
  static const GeScreenVertex* seen[3];
  static int seen_mode;
  GeBackend hooks{};
  hooks.draw_triangle = [](const GeScreenVertex* a, const GeScreenVertex* b, const GeScreenVertex* c, int mode) {
    seen[0] = a, seen[1] = b, seen[2] = c, seen_mode = mode;
    return took;
  };
  hooks.draw_sprite = [](const GeScreenVertex* a, const GeScreenVertex* b, int mode) {
    seen[0] = a, seen[1] = b, seen_mode = mode;
    return took;
  };
  ge_backend_use(&hooks);
  GeScreenVertex a = V(0, 0), b = V(40, 0), c = V(0, 40);
  ge_backend_draw_triangle(&a, &b, &c, 1);
  EXPECT_EQ(seen[0], &a);
  EXPECT_EQ(seen[1], &b);
  EXPECT_EQ(seen[2], &c);
  EXPECT_EQ(seen_mode, 1);
  ge_backend_draw_sprite(&a, &c, 0);
  EXPECT_EQ(seen[1], &c);
  EXPECT_EQ(count_all(), 0);
  took = 0;
  ge_backend_draw_triangle(&a, &b, &c, 1);
  EXPECT_GT(count_all(), 0);
}

// By default the picture is drawn by as many threads as the cores the program may run on (a
// machine of many cores draws with 8); a count in the settings is taken as it stands.
TEST_F(Raster, TheThreadsFollowTheCoresUnlessTheSettingsNameACount) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const int cores = CPU_COUNT(&set);
  EXPECT_EQ(GfxSettings{}.soft_threads, 0) << "the default follows the cores";
  const s32 kept = g_gfx.soft_threads;
  ge_raster_set_threads(0);
  g_gfx.soft_threads = 0;
  EXPECT_EQ(ge_raster_threads(), std::min(cores, 8));
  g_gfx.soft_threads = 3;
  EXPECT_EQ(ge_raster_threads(), 3);
  g_gfx.soft_threads = 1;
  EXPECT_EQ(ge_raster_threads(), 1);
  g_gfx.soft_threads = kept;
  ge_raster_reset();
}

// ---- golden scenes ---------------------------------------------------------------------------
// Each drawn by one thread, by two, and by three and eight with the whole scene as one batch (a state
// change in it draws what was queued before): the pictures must not differ.

struct GoldenWay {
  int threads;
  bool batched;
};

class RasterGolden : public Raster, public ::testing::WithParamInterface<GoldenWay> {
 protected:
  void SetUp() override {
    Raster::SetUp();
    ge_raster_set_threads(GetParam().threads);
    ge_raster_set_cores(GetParam().threads);
    ASSERT_EQ(ge_raster_threads(), GetParam().threads);
    if (GetParam().batched) ge_raster_begin_batch();
  }
  void TearDown() override {
    ge_raster_reset();
    Raster::TearDown();
  }
  void expect_golden(const std::string& name) {
    ge_raster_flush();
    Raster::expect_golden(name);
  }
};

INSTANTIATE_TEST_SUITE_P(Threads, RasterGolden,
                         ::testing::Values(GoldenWay{1, false}, GoldenWay{2, false}, GoldenWay{3, true},
                                           GoldenWay{8, true}),
                         [](const ::testing::TestParamInfo<GoldenWay>& info) {
                           return std::to_string(info.param.threads) + (info.param.batched ? "Batched" : "");
                         });

// Transformed Gouraud and fogged triangles, a perspective-textured quad, textured through
// sprites, Gouraud lines and points in an 8888 framebuffer.
TEST_P(RasterGolden, SceneIn8888) {
  GeScreenVertex g0 = V(20, 20, 0xFF0000FF, 100), g1 = V(200, 40, 0xFF00FF00, 100), g2 = V(60, 180, 0xFFFF0000, 100);
  ge_backend_draw_triangle(&g0, &g1, &g2, 1);

  cmd(0x1F, 1);
  cmd(0xCF, 0x808080);
  GeScreenVertex f0 = V(250, 20, 0xFF00FFFF), f1 = V(460, 20, 0xFF00FFFF), f2 = V(355, 120, 0xFF00FFFF);
  f0.fog = 1.0f, f1.fog = 0.0f, f2.fog = -0.5f;
  ge_backend_draw_triangle(&f0, &f1, &f2, 1);
  cmd(0x1F, 0);

  checker_texture();
  GeScreenVertex q0 = VT(260, 260, 0, 32, 1.0f), q1 = VT(460, 260, 32, 32, 1.0f), q2 = VT(320, 140, 0, 0, 0.3f),
                 q3 = VT(400, 140, 32, 0, 0.3f);
  ge_backend_draw_triangle(&q0, &q1, &q2, 1);
  ge_backend_draw_triangle(&q2, &q1, &q3, 1);
  GeScreenVertex s0 = VT(20, 200, 0, 0), s1 = VT(84, 264, 16, 16);
  ge_backend_draw_sprite(&s0, &s1, 0);
  GeScreenVertex s2 = VT(164, 200, 0, 0), s3 = VT(100, 264, 32, 32);
  ge_backend_draw_sprite(&s2, &s3, 0);
  cmd(0x1E, 0);

  for (int i = 0; i < 8; ++i) {
    GeScreenVertex l0 = V(180, 140 + 8 * (f32)i, 0xFFFFFFFF), l1 = V(240 + 4 * (f32)i, 200 + 9 * (f32)i, 0xFF0000FF);
    ge_backend_draw_line(&l0, &l1, 0);
    GeScreenVertex p = V(250 + 3 * (f32)i, 130, 0xFF00FF00);
    ge_backend_draw_point(&p, 0);
  }
  expect_golden("raster_scene_8888");
}

// Overlapping blended, dithered triangles and sprites in a 5650 framebuffer, with alpha test.
TEST_P(RasterGolden, BlendedSceneIn5650) {
  cmd(0xD2, 0);
  cmd(0x21, 1);
  cmd(0xDF, 2 | 3 << 4);  // source alpha over
  cmd(0x20, 1);
  for (int r = 0; r < 4; ++r) cmd(0xE2 + (u32)r, 0x7F80 >> r);
  for (int i = 0; i < 6; ++i) {
    f32 x = 40 + 60 * (f32)i;
    GeScreenVertex a = V(x, 30, 0x80FF4000 + (u32)i * 0x20), b = V(x + 120, 60, 0x4000FF80),
                   c = V(x + 20, 220, 0xC08000FF);
    ge_backend_draw_triangle(&a, &b, &c, 1);
  }
  cmd(0x22, 1);
  cmd(0xDB, 6 | 0x60 << 8 | 0xFF << 16);  // alpha > 0x60
  GeScreenVertex s0 = V(100, 100, 0x50FFFFFF), s1 = V(300, 160, 0x50FFFFFF);
  ge_backend_draw_sprite(&s0, &s1, 0);
  GeScreenVertex s2 = V(150, 170, 0xA0FFFFFF), s3 = V(350, 250, 0xA0FFFFFF);
  ge_backend_draw_sprite(&s2, &s3, 0);
  expect_golden("raster_scene_5650");
}

}  // namespace
