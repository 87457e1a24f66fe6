// PRIM commands drawn through the real software rasteriser into an 8888 framebuffer:
// strips and fans against triangle lists pixel for pixel, near-plane clipping under a
// perspective projection, a lit triangle and a skinned one, and long primitives at any thread
// count.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ge/ge_prim_fixture.h"

namespace {

constexpr u32 kGePrimRasterFb = 0x04000000;

class GePrimRaster : public GePrimTest {
 protected:
  void SetUp() override {
    GePrimTest::SetUp();
    ge_backend_use(nullptr);
    ge_raster_reset();
    cmd(0x9C, kGePrimRasterFb & 0xFFFFFF);
    cmd(0x9D, 512);
    cmd(0xD2, 3);
    identity_scene();
  }
  u32 px(int x, int y) { return m.peek<u32>(kGePrimRasterFb + (u32)(y * 512 + x) * 4); }
  std::vector<u32> frame() {
    std::vector<u32> f(512 * 272);
    guest_read(m.ram, kGePrimRasterFb, f.data(), f.size() * 4);
    return f;
  }
  void clear_frame() {
    std::vector<u32> zero(512 * 272, 0);
    guest_write(m.ram, kGePrimRasterFb, zero.data(), zero.size() * 4);
  }
  int lit_pixels(int x0 = 0, int x1 = 480) {
    int n = 0;
    for (int y = 0; y < 272; ++y)
      for (int x = x0; x < x1; ++x) n += (px(x, y) & 0xFFFFFF) != 0;
    return n;
  }
  void draw(u32 vt, u32 type, u32 count) { draw_at(vt, type, kVtx, count); }

  // A picture, its depth buffer and the counts of its drawing.
  struct Drawn {
    std::vector<u32> fb;
    std::vector<u16> z;
    GeStat stat;
  };
  // Starts a picture drawn by `threads` threads: framebuffer, depth buffer and counts cleared.
  void begin_picture(int threads) {
    clear_frame();
    std::fill(ge_zbuf_ptr(), ge_zbuf_ptr() + kGeZbufEntries, (u16)0);
    ge_stat_reset();
    ge_raster_set_threads(threads);
    ge_raster_set_cores(threads);
  }
  Drawn end_picture() {
    ge_raster_set_threads(0);
    ge_raster_set_cores(0);
    return Drawn{frame(), std::vector<u16>(ge_zbuf_ptr(), ge_zbuf_ptr() + kGeZbufEntries), g_ge_stat};
  }
  // draw(threads) leaves one thread's picture, depth buffer and counts at each thread count.
  template <typename F>
  void expect_one_threads_picture(const Drawn& one, std::initializer_list<int> counts, F&& draw) {
    for (const int threads : counts) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const Drawn got = draw(threads);
      EXPECT_TRUE(got.fb == one.fb);
      EXPECT_TRUE(got.z == one.z);
      EXPECT_EQ(std::memcmp(&got.stat, &one.stat, sizeof(GeStat)), 0);
    }
  }
  void draw_at(u32 vt, u32 type, u32 at, u32 count) {
    vtype(vt);
    vaddr(at);
    prim(type, count);
  }
};

TEST_F(GePrimRaster, StripsAndFansDrawTheirTriangleLists) {
  const ColPos A{0xFF0000FF, -0.6f, -0.5f, 0}, B{0xFF00FF00, 0.5f, -0.6f, 0}, C{0xFFFF0000, -0.5f, 0.5f, 0},
      D{0xFFFFFF00, 0.6f, 0.45f, 0}, E{0xFF00FFFF, 0.0f, 0.9f, 0};
  cmd(0x1D, 1);  // culling on: the strip's alternating winding must come out right
  struct Case {
    u32 type;
    std::initializer_list<ColPos> prim, list;
  };
  const Case cases[] = {
      {4, {A, B, C, D, E}, {A, B, C, C, B, D, C, D, E}},
      {5, {A, B, C, D, E}, {A, B, C, A, C, D, A, D, E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    clear_frame();
    put_colpos(kVtx, c.list);
    draw(0x19C, 3, (u32)c.list.size());
    const std::vector<u32> want = frame();
    clear_frame();
    put_colpos(kVtx, c.prim);
    draw(0x19C, c.type, (u32)c.prim.size());
    EXPECT_GT(lit_pixels(), 1000);
    EXPECT_TRUE(frame() == want);
  }

  // Through mode, the same in screen pixels (y grows downwards: the other front face).
  cmd(0x9B, 1);
  const ThroughVtx P{0xFF0000FF, 40, 30, 0}, Q{0xFF00FF00, 200, 20, 0}, R{0xFFFF0000, 50, 200, 0},
      S{0xFFFFFFFF, 220, 210, 0};
  clear_frame();
  put_through(kVtx, {P, Q, R, R, Q, S});
  draw(0x80011C, 3, 6);
  const std::vector<u32> want = frame();
  clear_frame();
  put_through(kVtx, {P, Q, R, S});
  draw(0x80011C, 4, 4);
  EXPECT_GT(lit_pixels(), 1000);
  EXPECT_TRUE(frame() == want);
}

TEST_F(GePrimRaster, NearPlaneClippingUnderPerspective) {
  // Near plane at view z = -1, far at -100; w = -z.
  const f32 n = 1, f = 100;
  proj({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0});
  // A and B in front, C behind the eye: the visible part is the quad A, B, and the points
  // where B-C and C-A cross z = -1: screen (240, 204) and (360, 136).
  const ColPos A{0xFFFFFFFF, 0, 0.5f, -3}, B{0xFFFFFFFF, -1, -0.5f, -3}, C{0xFFFFFFFF, 1, -0.5f, 1};
  cmd(0x1C, 1);
  put_colpos(kVtx, {A, B, C});
  draw(0x19C, 3, 3);
  EXPECT_EQ(ge_prim_last_decisions()[7], 1u);
  EXPECT_EQ(px(250, 150), 0xFFFFFFFFu);  // inside the quad
  EXPECT_EQ(px(300, 145), 0xFFFFFFFFu);
  EXPECT_EQ(px(240, 100), 0u);  // above A
  EXPECT_EQ(px(100, 136), 0u);
  EXPECT_EQ(lit_pixels(362, 480), 0);  // nothing beyond the crossing at x = 360
  EXPECT_GT(lit_pixels(), 4000);

  clear_frame();
  cmd(0x1C, 0);  // without clipping the triangle is not drawn at all
  draw(0x19C, 3, 3);
  EXPECT_EQ(lit_pixels(), 0);
}

TEST_F(GePrimRaster, LitAndSkinnedTriangles) {
  // Directional light from the front on a 128-grey diffuse material.
  cmd(0x17, 1);
  cmd(0x18, 1);
  cmd(0x5F, 0);
  cmd(0x65, f24(1.0f));
  cmd(0x90, 0xFFFFFF);
  cmd(0x56, 0x808080);
  for (int i = 0; i < 3; ++i) {
    const f32 pos[3][3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}};
    const u32 at = kVtx + (u32)i * 24;
    m.poke<f32>(at, 0);
    m.poke<f32>(at + 4, 0);
    m.poke<f32>(at + 8, 1);
    for (int k = 0; k < 3; ++k) m.poke<f32>(at + 12 + 4 * (u32)k, pos[i][k]);
  }
  draw(0x1E0, 3, 3);  // float normal, float position
  EXPECT_EQ(px(240, 140), 0xFF808080u);

  // One float weight with a bone that moves by half the view to the right.
  clear_frame();
  cmd(0x17, 0);
  bone(0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0, 0});
  for (int i = 0; i < 3; ++i) {
    const f32 pos[3][2] = {{-0.1f, -0.1f}, {0.1f, -0.1f}, {0, 0.1f}};
    const u32 at = kVtx + (u32)i * 20;
    m.poke<f32>(at, 1.0f);
    m.poke<u32>(at + 4, 0xFF00FF00);
    m.poke<f32>(at + 8, pos[i][0]);
    m.poke<f32>(at + 12, pos[i][1]);
    m.poke<f32>(at + 16, 0.0f);
  }
  draw(0x79C, 3, 3);
  EXPECT_EQ(px(360, 137), 0xFF00FF00u);
  EXPECT_EQ(px(240, 137), 0u);
}

// Transformed primitives, which the rasteriser makes run by run on its threads when it draws
// with several: long lists, strips and fans (one indexed, one skinned) crossing the near plane
// and leaving the guard band, culled and depth-tested, and short strips under changing
// blending, leave one thread's picture, depth buffer and counts whatever the thread count.
TEST_F(GePrimRaster, PrimitivesMadeByTheWorkersLeaveOneThreadsPicture) {
  const f32 n = 1, f = 100;
  proj({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0});
  bone(0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.2f, -0.1f, 0});
  bone(1, {0.9f, 0, 0, 0, 1.1f, 0, 0, 0, 1, 0, 0.1f, 0});
  constexpr u32 kCount = 301, kSkinned = kVtx + 0x8000;
  u32 seed = 11;
  auto unit = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return (f32)(seed >> 8) / 16777216.0f;
  };
  for (u32 i = 0; i < kCount; ++i) {
    // Along x in a band that wobbles in y, mostly before the near plane (z = -1), now and then
    // behind it or far off to a side.
    const f32 x = -3.0f + 6.0f * (f32)i / kCount + (unit() - 0.5f) * 0.2f;
    const f32 y = (i & 1 ? 0.6f : -0.6f) + (unit() - 0.5f) * 0.3f;
    f32 z = -2.0f - 6.0f * unit();
    if (i % 23 == 5) z = -0.3f;
    const f32 side = i % 41 == 7 ? 40.0f : 1.0f;
    const u32 rgba = 0xFF000000 | (u32)(unit() * 16777215.0f);
    put_colpos(kVtx + i * 16, {{rgba, x * side, y, z}});
    m.poke<f32>(kSkinned + i * 24, unit());
    m.poke<f32>(kSkinned + i * 24 + 4, 1.0f - unit());
    m.poke<u32>(kSkinned + i * 24 + 8, rgba);
    m.poke<f32>(kSkinned + i * 24 + 12, x);
    m.poke<f32>(kSkinned + i * 24 + 16, y);
    m.poke<f32>(kSkinned + i * 24 + 20, z);
    m.poke<u16>(kIdx + i * 2, (u16)((i * 7) % kCount));
  }
  auto draw_all = [&](int threads) {
    begin_picture(threads);
    ge_raster_begin_batch();
    cmd(0x1C, 1);  // clipping
    cmd(0x1D, 1);  // culling
    cmd(0x23, 1);  // depth test, nearer (larger) passes
    cmd(0xDE, 7);
    for (const u32 type : {3u, 4u, 5u}) {
      cmd(0x9B, type == 5);  // the other front face for the fan
      draw(0x19C, type, type == 3 ? kCount - 1 : kCount);
    }
    iaddr(kIdx);
    draw(0x19C | 2 << 11, 4, kCount);  // 16-bit indices
    vtype(0x79C | 1 << 14);            // two float weights
    vaddr(kSkinned);
    prim(4, kCount);
    // Short strips, the blending or the world matrix changing between them, each a run of its
    // own.
    cmd(0xDF, 0x032);
    for (u32 first = 0; first + 12 <= kCount; first += 10) {
      cmd(0x21, first / 10 % 2);
      const f32 shift = first / 20 % 2 ? 0.05f : 0.0f;
      world({1, 0, 0, 0, 1, 0, 0, 0, 1, shift, 0, 0});
      draw_at(0x19C, 4, kVtx + first * 16, 12);
    }
    world(kIdentity34);
    ge_raster_flush();
    return end_picture();
  };
  const Drawn one = draw_all(1);
  EXPECT_GT(lit_pixels(), 20000);
  EXPECT_GT(one.stat.near, 50u);
  EXPECT_GT(one.stat.cull, 100u);
  expect_one_threads_picture(one, {2, 3, 8}, draw_all);
}

// A strip whose every triangle crosses the near plane: clipped, a run of it gives about one and
// a half triangles a triangle, more than 64, most of them eight by eight inside one tile. The
// picture (blended, so that a triangle missing or drawn twice shows) is one thread's.
TEST_F(GePrimRaster, RunsClippedIntoMoreTrianglesLeaveOneThreadsPicture) {
  const f32 n = 1, f = 100;
  proj({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0});
  constexpr u32 kCount = 64;
  for (u32 i = 0; i < kCount; ++i) {
    // In front of the near plane (view z = -1) and behind it, by turns.
    const bool front = (i & 1) == 0;
    const f32 x = -0.3f + 0.6f * (f32)(i / 2) / (kCount / 2 - 1);
    put_colpos(kVtx + i * 16, {{0x80000000u | i * 0x030507u, x, front ? -0.1f : 0.1f, front ? -2.0f : -0.5f}});
  }
  auto draw_all = [&](int threads) {
    begin_picture(threads);
    ge_raster_begin_batch();
    cmd(0x1C, 1);  // clipping
    cmd(0x21, 1);  // blending
    cmd(0xDF, 0x032);
    draw(0x19C, 4, kCount);
    cmd(0x21, 0);
    ge_raster_flush();
    return end_picture();
  };
  const Drawn one = draw_all(1);
  EXPECT_GT(one.stat.near, 50u);
  EXPECT_GT(lit_pixels(), 300);
  expect_one_threads_picture(one, {2, 8}, draw_all);
}

// Queues handed to the workers while they still draw the one before: strips enough for a job
// of their own (their runs made by the workers, handed over as the last strip is queued), then
// blended sprites over them, alone in the next queue (a job of tiles alone, handed over at the
// end of the batch while the strips may still be drawn); then the same with strips after the
// sprites too (a job of two stages). The picture, depth buffer and counts are one thread's,
// however the jobs' stages meet.
TEST_F(GePrimRaster, QueuesHandedOverWhileOthersAreDrawnLeaveOneThreadsPicture) {
  // 41 strips of 200 triangles bring the queue the pixels that hand it over (16 a triangle).
  constexpr u32 kStrip = 202, kStrips = 41, kSprites = 0x08900000, kSpriteCount = 1500;
  for (u32 i = 0; i < kStrip; ++i) {
    const f32 x = -1.0f + 2.0f * (f32)(i / 2) / (kStrip / 2 - 1), y = i & 1 ? 0.02f : -0.02f;
    put_colpos(kVtx + i * 16, {{0xFF000000u | i * 0x010203u, x, y, 0.5f}});
  }
  for (u32 i = 0; i < kSpriteCount; ++i) {
    const s16 x = (s16)(i * 37 % 470), y = (s16)(i * 53 % 262);
    put_through(kSprites + i * 24,
                {{0x80000000u | i * 0x0F0E0Du, x, y, 100}, {0x80FFFFFFu, (s16)(x + 9), (s16)(y + 9), 100}});
  }
  auto strips = [&](u32 n, f32 from) {
    vtype(0x19C);
    vaddr(kVtx);
    for (u32 k = 0; k < n; ++k) {
      world({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, from + 0.045f * (f32)k, 0});
      prim(4, kStrip);
    }
    world(kIdentity34);
  };
  auto sprites = [&] {
    cmd(0x21, 1);
    cmd(0xDF, 0x032);
    vtype(0x80011C);
    vaddr(kSprites);
    for (u32 i = 0; i < kSpriteCount; ++i) prim(6, 2);
    cmd(0x21, 0);
  };
  auto draw_all = [&](int threads) {
    begin_picture(threads);
    cmd(0x23, 1);  // depth test, nearer (larger) passes
    cmd(0xDE, 7);
    ge_raster_begin_batch();
    strips(kStrips, -0.9f);
    sprites();
    ge_raster_end_batch();
    ge_raster_begin_batch();
    strips(kStrips, -0.88f);
    sprites();
    strips(20, -0.5f);
    ge_raster_end_batch();
    return end_picture();
  };
  const Drawn one = draw_all(1);
  EXPECT_GT(lit_pixels(), 50000);
  expect_one_threads_picture(one, {2, 8, 8}, draw_all);
}

// Slivers: a strip whose vertices lie a hair above and below a row of tile corners, so that
// each triangle has an area before its vertices are snapped to sixteenths of a pixel and none
// after, and reaches the tiles on both sides of the row and of the columns it crosses. Each is
// counted once as degenerate, whatever the thread count, and the wider ones among ordinary
// triangles of the strip draw the same pixels.
TEST_F(GePrimRaster, SliversAcrossTilesAreCountedOnceWhateverTheThreadCount) {
  constexpr u32 kCount = 61;
  for (u32 i = 0; i < kCount; ++i) {
    // Screen x 6 .. 474, y 31.99 or 32.01 (clip y from the viewport's 136 - 136 y), but every
    // fifth vertex well below, for triangles that draw.
    const f32 sx = 6.0f + 7.8f * (f32)i, sy = i % 5 == 4 ? 40.0f : (i & 1 ? 32.01f : 31.99f);
    put_colpos(kVtx + i * 16, {{0xFF00FF00u | i, (sx - 240.0f) / 240.0f, (136.0f - sy) / 136.0f, 0.0f}});
  }
  struct Drawn {
    std::vector<u32> fb;
    GeStat stat;
  };
  auto draw_all = [&](int threads) {
    clear_frame();
    ge_stat_reset();
    ge_raster_set_threads(threads);
    ge_raster_set_cores(threads);
    ge_raster_begin_batch();
    draw(0x19C, 4, kCount);
    ge_raster_flush();
    ge_raster_set_threads(0);
    ge_raster_set_cores(0);
    return Drawn{frame(), g_ge_stat};
  };
  const Drawn one = draw_all(1);
  EXPECT_GT(one.stat.deg3d, 20u);
  EXPECT_GT(lit_pixels(), 100);
  for (const int threads : {3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const Drawn got = draw_all(threads);
    EXPECT_TRUE(got.fb == one.fb);
    EXPECT_EQ(got.stat.deg3d, one.stat.deg3d);
    EXPECT_EQ(std::memcmp(&got.stat, &one.stat, sizeof(GeStat)), 0);
  }
}

}  // namespace
