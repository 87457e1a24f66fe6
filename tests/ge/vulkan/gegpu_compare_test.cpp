// The software GE and the Vulkan backend draw the same scenes, fed the same screen-space
// primitives through the rasteriser's entry points; the backend's picture is read back and
// compared with the software one.
//
// Tolerance: a pixel matches when every channel is within `tol`: 1 for flat colours, nearest
// texels and depth, 2 where colours are interpolated, blended, fogged or filtered bilinearly
// (the GPU rounds filter weights to its own sub-texel precision). Triangles and sprites
// cover exactly the same pixels; lines, drawn by the software GE as samples along the line
// and by the backend as a one-pixel-wide quad, may differ in `edge` pixels at their ends.
//
// Not compared, because the backend draws them differently by design: minimum and maximum
// blending (Vulkan's MIN and MAX ignore the factors the software GE applies) and two
// different fixed blend colours (one constant colour exists; the destination's is rounded to
// all or nothing). The mapping tests cover those.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/ge/vulkan/gegpu_fixture.h"

namespace {

struct Scene {
  const char* name;
  std::function<void()> draw;
  int tol;
  int edge;
};

class GegpuCompare : public GpuTest {
 protected:
  // A fresh GE state on the test framebuffer, and a 16 x 16 texture with texture alpha.
  void reset_ge() {
    ge_state_reset();
    g_ge.fb_ptr = kFb;
    g_ge.fb_width = 512;
    g_ge.fb_format = 3;
    g_ge.z_ptr = kZb;
    g_ge.z_width = 512;
    touched();
  }
  void clear_vram() {
    for (u32 i = 0; i < 512 * 272; ++i) m.poke<u32>(kVramBase + kFb + i * 4, 0xFF202020);
  }
  std::vector<u32> picture() const {
    std::vector<u32> p(480 * 272);
    for (u32 y = 0; y < 272; ++y)
      for (u32 x = 0; x < 480; ++x) p[y * 480 + x] = px(x, y);
    return p;
  }

  void compare(const Scene& s) {
    SCOPED_TRACE(s.name);
    // The backend first, on a target uploaded from the cleared framebuffer.
    clear_vram();
    reset_ge();
    ge_backend_use(&ge_backend_vulkan);
    ge_backend_note_write(kVramBase | kFb, 512 * 272 * 4);
    const u32 before = G().cnt_tri + G().cnt_spr + G().cnt_line;
    s.draw();
    ASSERT_GT(G().cnt_tri + G().cnt_spr + G().cnt_line, before) << "the backend drew nothing";
    read_back();
    const std::vector<u32> gpu = picture();
    // Then the software rasteriser.
    ge_backend_use(nullptr);
    clear_vram();
    reset_ge();
    s.draw();
    const std::vector<u32> sw = picture();
    ge_backend_use(&ge_backend_vulkan);

    int bad = 0, drawn = 0;
    std::string first;
    for (u32 i = 0; i < sw.size(); ++i) {
      if (sw[i] != 0xFF202020) ++drawn;
      if (near_rgba(gpu[i], sw[i], s.tol)) continue;
      if (bad++ < 4) {
        char buf[80];
        std::snprintf(buf, sizeof buf, " (%u,%u) gpu %08x sw %08x", i % 480, i / 480, gpu[i], sw[i]);
        first += buf;
      }
    }
    EXPECT_GT(drawn, 0) << "the software rasteriser drew nothing";
    EXPECT_LE(bad, s.edge) << bad << " of " << drawn << " pixels differ:" << first;
  }

  static Gegpu& G() { return g_gegpu; }

  void make_texture() {
    u32 texels[16 * 16];
    for (u32 j = 0; j < 16; ++j)
      for (u32 i = 0; i < 16; ++i)
        texels[j * 16 + i] = (((i ^ j) & 1) ? 0xFF000000u : 0x80000000u) | (j * 16) << 8 | (i * 16) | 0x400000;
    for (u32 i = 0; i < 256; ++i) m.poke<u32>(kTex + i * 4, texels[i]);
  }
  static void use_texture(u32 func, u32 filter) {
    g_ge.tex_enable = 1;
    g_ge.tex_addr = kTex;
    g_ge.tex_format = kTex8888;
    g_ge.tex_width = g_ge.tex_height = g_ge.tex_bufw = 16;
    g_ge.tex_func = func;
    g_ge.tex_filter = filter;
    g_ge.tex_wrap = 0;
    touched();
  }
  // A fan of triangles of both windings across a region, colours varying per vertex.
  static void triangles(f32 x0, f32 y0, int mode = 0, f32 z = 0) {
    const u32 c[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xC0FFFFFF};
    for (int i = 0; i < 6; ++i) {
      const f32 x = x0 + static_cast<f32>(i) * 23.3f, y = y0 + static_cast<f32>(i % 3) * 7.7f;
      GeScreenVertex a = vtx(x + 0.3f, y + 0.6f, c[i % 4], z), b = vtx(x + 40.1f, y + 10.2f, c[(i + 1) % 4], z),
                     d = vtx(x + 8.7f, y + 50.9f, c[(i + 2) % 4], z);
      if (i & 1) std::swap(b, d);
      tri(a, b, d, mode);
    }
  }
};

TEST_F(GegpuCompare, FlatGouraudAndCulledTriangles) {
  compare({"flat",
           [] {
             g_ge.shade_model = 0;
             touched();
             triangles(10, 10);
           },
           1, 0});
  compare({"gouraud", [] { triangles(10, 80); }, 2, 0});
  compare({"culled",
           [] {
             g_ge.cull_enable = 1;
             touched();
             triangles(10, 150, 1);
           },
           2, 0});
}

TEST_F(GegpuCompare, TexturedWithEachFilter) {
  make_texture();
  auto textured = [](u32 filter) {
    return [filter] {
      use_texture(0 | 0x100, filter);
      // Through-mode triangles in texels, and a perspective pair in transformed mode.
      tri(vtx(10, 10, 0xFFFFFFFF, 0, 0, 0), vtx(138, 10, 0xFFFFFFFF, 0, 16, 0), vtx(10, 138, 0xFFFFFFFF, 0, 0, 16));
      const f32 q0 = 1.0f, q1 = 0.5f;
      tri(vtx(200, 10, 0xFFFFFFFF, 0, 0, 0, q0), vtx(330, 10, 0xFFFFFFFF, 0, 16 * q1, 0, q1),
          vtx(200, 120, 0xFFFFFFFF, 0, 0, 16 * q0, q0), 1);
    };
  };
  compare({"nearest", textured(0), 1, 0});
  compare({"linear", textured(1), 2, 0});
}

TEST_F(GegpuCompare, AlphaTestBlendingDepthAndFog) {
  compare({"alpha test",
           [] {
             g_ge.alpha_test_enable = 1;
             g_ge.alpha_test = 0xFF8006;  // greater than 0x80
             touched();
             quad(10, 10, 200, 60, 0x00FF00FF, 0xFF00FF00, 0x00FF0000, 0xFFFFFFFF);
           },
           2, 0});
  struct Blend {
    u32 mode, fix_a, fix_b;
  };
  const Blend blends[] = {{2 | 3 << 4, 0, 0},
                          {10 | 10 << 4, 0xFFFFFF, 0xFFFFFF},
                          {10 | 10 << 4 | 1 << 8, 0xFFFFFF, 0xFFFFFF},
                          {2 | 10 << 4 | 2 << 8, 0, 0xFFFFFF},
                          {10 | 10 << 4, 0x808080, 0xFFFFFF},
                          {10 | 10 << 4, 0x808080, 0x808080},
                          {0 | 1 << 4, 0, 0},
                          {4 | 5 << 4, 0, 0}};
  for (const Blend& b : blends) {
    compare({"blend",
             [b] {
               quad(10, 10, 300, 100, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080);
               g_ge.blend_enable = 1;
               g_ge.blend_mode = b.mode;
               g_ge.blend_fix_a = b.fix_a;
               g_ge.blend_fix_b = b.fix_b;
               touched();
               sprite(vtx(20, 20, 0x80FF8040), vtx(280, 90, 0x80FF8040));
             },
             2, 0});
  }
  compare({"depth",
           [] {
             g_ge.z_test_enable = 1;
             g_ge.z_func = 7;
             touched();
             sprite(vtx(10, 10, 0xFF0000FF, 30000), vtx(200, 100, 0xFF0000FF, 30000));
             sprite(vtx(50, 50, 0xFF00FF00, 20000), vtx(250, 150, 0xFF00FF00, 20000));
             tri(vtx(100, 20, 0xFFFF0000, 40000), vtx(300, 60, 0xFFFF0000, 10000), vtx(120, 200, 0xFFFF0000, 40000));
           },
           1, 0});
  compare({"fog",
           [] {
             g_ge.fog_enable = 1;
             g_ge.fog_color = 0x804020;
             touched();
             GeScreenVertex a = vtx(10, 10, 0xFF00FFFF), b = vtx(300, 10, 0xFF00FFFF), c = vtx(10, 200, 0xFF00FFFF);
             a.fog = 1.0f;
             b.fog = 0.0f;
             c.fog = 0.5f;
             tri(a, b, c, 1);
           },
           2, 0});
}

TEST_F(GegpuCompare, SpritesLinesAndPoints) {
  make_texture();
  compare({"sprites",
           [] {
             sprite(vtx(10.7f, 20.2f, 0xFF00FF00), vtx(13.9f, 25.0f, 0xFF00FF00));
             use_texture(3 | 0x100, 0);
             // One and a half times the texture (no texel coordinate falls on a texel edge).
             sprite(vtx(20, 20, 0xFFFFFFFF, 0, 0, 0), vtx(44, 44, 0xFFFFFFFF, 0, 16, 16));
             sprite(vtx(100, 20, 0xFFFFFFFF, 0, 16, 0), vtx(84, 36, 0xFFFFFFFF, 0, 0, 16));  // mirrored
             g_ge.clear_mode = 1;
             g_ge.clear_word = 0x300;
             touched();
             sprite(vtx(200, 20, 0x80123456), vtx(240, 60, 0x80123456));
           },
           1, 0});
  compare({"lines and points",
           [] {
             line(vtx(10, 50, 0xFFFFFFFF), vtx(200, 50, 0xFF0000FF));
             line(vtx(10, 60, 0xFF00FF00), vtx(10, 200, 0xFF00FF00));
             line(vtx(20, 60, 0xFFFF00FF), vtx(120, 160, 0xFFFF00FF));
             for (int i = 0; i < 20; ++i) point(vtx(300.5f + i * 3, 100.25f, 0xFF00FFFF));
           },
           2, 6});
}

}  // namespace
