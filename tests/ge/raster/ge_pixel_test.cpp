#include <string>

#include "tests/ge/ge_fixture.h"

namespace {

constexpr u32 kPixelFb = 0x04000000;
constexpr u32 kTex = 0x08900000;

struct Rgba {
  int r, g, b, a;
  u32 packed() const { return ge_rgba(r, g, b, a); }
};

class GePixel : public GeTest {
 protected:
  void SetUp() override {
    GeTest::SetUp();
    cmd(0x9C, 0);
    cmd(0x9D, 512);
  }
  void fb_format(u32 fmt) { cmd(0xD2, fmt); }
  u32 bpp() const { return g_ge.fb_format == 3 ? 4 : 2; }
  u32 raw(int x, int y) {
    u32 at = kPixelFb + (y * 512 + x) * bpp();
    return bpp() == 4 ? m.peek<u32>(at) : m.peek<u16>(at);
  }
  void set_raw(int x, int y, u32 v) {
    u32 at = kPixelFb + (y * 512 + x) * bpp();
    if (bpp() == 4) {
      m.poke<u32>(at, v);
    } else {
      m.poke<u16>(at, (u16)v);
    }
  }
  // A 1 x 1 8888 texture holding one texel, sampled nearest.
  void texture(u32 texel) {
    m.poke<u32>(kTex, texel);
    cmd(0xA0, kTex & 0xFFFFFF);
    cmd(0xA8, ((kTex >> 8) & 0xFF0000) | 1);
    cmd(0xB8, 0);
    cmd(0xC3, 3);
    cmd(0x1E, 1);
  }
  Rgba shaded(Rgba v, int fog = 256, int* pass = nullptr) {
    Rgba o{};
    int p = shade(0.0f, 0.0f, fog, v.r, v.g, v.b, v.a, o.r, o.g, o.b, o.a);
    if (pass) *pass = p;
    return o;
  }
};

TEST_F(GePixel, TextureFunction) {
  const struct {
    u32 func;
    u32 texel;  // packed RGBA
    Rgba vertex;
    u32 want;
  } cases[] = {
      // modulate; bit 8 takes the texel's alpha, bit 16 doubles the colour
      {0x000000, 0xFFFFFFFF, {255, 0, 128, 77}, ge_rgba(255, 0, 128, 77)},
      {0x000100, 0x80FFFFFF, {255, 255, 255, 255}, ge_rgba(255, 255, 255, 128)},
      {0x010000, 0xFF808080, {255, 127, 0, 9}, ge_rgba(255, 128, 1, 9)},
      // decal: bit 8 mixes by the texel's alpha, without it the texel colour (doubled)
      {0x000101, 0x8000C8C8, {100, 100, 100, 60}, ge_rgba(150, 150, 50, 60)},
      {0x010101, 0x8000C8C8, {100, 100, 100, 60}, ge_rgba(255, 255, 101, 60)},
      {0x010001, 0x10204060, {9, 9, 9, 33}, ge_rgba(192, 128, 64, 33)},
      // blend with the environment colour (50, 60, 70)
      {0x000102, 0x40FF0064, {200, 200, 200, 255}, ge_rgba(141, 200, 70, 64)},
      {0x010002, 0x40FF0064, {200, 200, 200, 255}, ge_rgba(255, 255, 141, 255)},
      // replace: vertex alpha unless bit 8
      {0x000003, 0x11223344, {1, 2, 3, 200}, ge_rgba(0x44, 0x33, 0x22, 200)},
      {0x000103, 0x11223344, {1, 2, 3, 200}, ge_rgba(0x44, 0x33, 0x22, 0x11)},
      // add (modes 4-7), clamped
      {0x000004, 0xFF643C32, {200, 50, 3, 7}, ge_rgba(250, 110, 103, 7)},
      {0x010107, 0xFF643C32, {200, 50, 3, 7}, ge_rgba(255, 220, 206, 7)},
  };
  cmd(0xCA, 50 | 60 << 8 | 70 << 16);
  for (const auto& c : cases) {
    texture(c.texel);
    cmd(0xC9, c.func);
    EXPECT_EQ(shaded(c.vertex).packed(), c.want) << std::hex << c.func;
  }
  // Without a texture address, or with texturing off, the vertex colour passes.
  cmd(0xC9, 3);
  cmd(0xA0, 0);
  cmd(0xA8, 1);
  EXPECT_EQ(shaded({1, 2, 3, 4}).packed(), ge_rgba(1, 2, 3, 4));
}

TEST_F(GePixel, AlphaTest) {
  const struct {
    u32 word;  // function | reference << 8 | mask << 16
    int alpha;
    bool pass;
  } cases[] = {
      {6 | 0x80 << 8 | 0xFF << 16, 0x81, true},
      {6 | 0x80 << 8 | 0xFF << 16, 0x80, false},
      {6 | 0x80 << 8, 0xFF, false},  // mask 0: every comparison is 0 against 0
      {2 | 0x80 << 8, 0x13, true},
      {0 | 0xFF << 16, 0x10, false},
      {1 | 0xFF << 16, 0x10, true},
      {3 | 0x10 << 8 | 0xF0 << 16, 0x1F, false},
      {4 | 0x10 << 8 | 0xFF << 16, 0x0F, true},
      {5 | 0x10 << 8 | 0xFF << 16, 0x11, false},
      {7 | 0x10 << 8 | 0xFF << 16, 0x10, true},
  };
  cmd(0x22, 1);
  for (const auto& c : cases) {
    cmd(0xDB, c.word);
    int pass = -1;
    shaded({1, 2, 3, c.alpha}, 256, &pass);
    EXPECT_EQ(pass, c.pass ? 1 : 0) << std::hex << c.word << " alpha " << c.alpha;
  }
  // Clear mode skips the test; SR_NOATEST turns it off.
  cmd(0xDB, 0);
  int pass = -1;
  cmd(0xD3, 0x301);
  shaded({1, 2, 3, 4}, 0, &pass);
  EXPECT_EQ(pass, 1);
  cmd(0xD3, 0);
  ScopedEnv off("SR_NOATEST", "1");
  ge_pixel_reset();
  shaded({1, 2, 3, 4}, 256, &pass);
  EXPECT_EQ(pass, 1);
}

TEST_F(GePixel, Fog) {
  cmd(0xCF, 10 | 20 << 8 | 30 << 16);
  const struct {
    int fog;
    Rgba in;
    Rgba want;
  } cases[] = {
      {0, {255, 255, 255, 99}, {10, 20, 30, 99}},
      {128, {255, 0, 1, 99}, {132, 10, 15, 99}},  // 10 + 122.5 -> 132; 20 - 10; 30 - 14.5 -> 15
      {128, {1, 21, 31, 5}, {5, 20, 30, 5}},      // 10 - 4.5 rounds towards minus infinity
      {256, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {999, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(shaded(c.in, c.fog).packed(), c.want.packed()) << c.fog;
  // Clear mode returns the vertex colour untouched.
  cmd(0xD3, 0x301);
  EXPECT_EQ(shaded({255, 255, 255, 1}, 0).packed(), ge_rgba(255, 255, 255, 1));
}

TEST_F(GePixel, DepthStage) {
  u16* z = ge_zbuf_ptr();
  const struct {
    u32 func;
    int zin;
    bool mask;
    bool drawn;
    u16 stored;
  } cases[] = {
      {4, 99, false, true, 99},    {4, 100, false, false, 100},     {4, 99, true, true, 100},
      {0, 5, false, false, 100},   {1, 500, false, true, 500},      {2, 100, false, true, 100},
      {3, 100, false, false, 100}, {5, 100, false, true, 100},      {6, 101, false, true, 101},
      {7, 99, false, false, 100},  {6, 70000, false, true, 0xFFFF},
  };
  cmd(0x23, 1);
  for (u32 fmt = 0; fmt < 4; ++fmt) {
    fb_format(fmt);
    for (const auto& c : cases) {
      z[10 * 512 + 20] = 100;
      set_raw(20, 10, 0);
      cmd(0xDE, c.func);
      cmd(0xE7, c.mask);
      put_px_rgba_z(20, 10, c.zin, 255, 255, 255, 255);
      EXPECT_EQ(raw(20, 10) != 0, c.drawn) << "fmt " << fmt << " func " << c.func << " z " << c.zin;
      EXPECT_EQ(z[10 * 512 + 20], c.stored) << "fmt " << fmt << " func " << c.func << " z " << c.zin;
    }
  }
  // Depth test off: the pixel is written and the buffer neither tested nor written.
  z[10 * 512 + 20] = 100;
  cmd(0x23, 0);
  cmd(0xDE, 0);
  set_raw(20, 10, 0);
  put_px_rgba_z(20, 10, 5, 255, 255, 255, 255);
  EXPECT_NE(raw(20, 10), 0u);
  EXPECT_EQ(z[10 * 512 + 20], 100);
  // Off-screen pixels and depth indices past the buffer write nothing; negative coordinates
  // never touch another pixel's depth.
  cmd(0x23, 1);
  cmd(0xDE, 1);
  cmd(0xE7, 0);
  z[511] = 7;
  put_px_rgba_z(-1, 1, 3, 255, 255, 255, 255);
  EXPECT_EQ(z[511], 7);
  put_px_rgba_z(480, 0, 3, 255, 255, 255, 255);
  EXPECT_EQ(raw(480, 0), 0u);
  cmd(0x9F, 1024);
  put_px_rgba_z(100, 200, 3, 255, 255, 255, 255);  // index 204900 > 0x21FFF
  EXPECT_EQ(raw(100, 200), 0u);
}

TEST_F(GePixel, StoreScissorAndCountersInEachFormat) {
  const u32 want[4] = {0x3339, 0x9999, 0xF36C, 0xFF3264C8};
  for (u32 fmt = 0; fmt < 4; ++fmt) {
    guest_ram_clear();
    fb_format(fmt);
    u64 pixels = g_ge_pixels, nonblack = g_list_nonblack;
    put_px_rgba(7, 3, 200, 100, 50, 255);
    EXPECT_EQ(raw(7, 3), want[fmt]) << fmt;
    EXPECT_EQ(raw(8, 3), 0u);
    put_px_rgba(8, 3, 0, 0, 0, 255);
    EXPECT_EQ(g_ge_pixels - pixels, 2u);
    EXPECT_EQ(g_list_nonblack - nonblack, 1u);
    // Scissor (inclusive corners) and the screen bound.
    cmd(0xD4, 10 | 10 << 10);
    cmd(0xD5, 20 | 20 << 10);
    const struct {
      int x, y;
      bool in;
    } spots[] = {{10, 10, true}, {20, 20, true}, {9, 15, false}, {21, 15, false}, {15, 21, false}, {15, 9, false}};
    for (const auto& p : spots) {
      set_raw(p.x, p.y, 0);
      put_px_rgba(p.x, p.y, 255, 255, 255, 255);
      EXPECT_EQ(raw(p.x, p.y) != 0, p.in) << fmt << " " << p.x << "," << p.y;
    }
    cmd(0xD4, 0);
    cmd(0xD5, 1023 | 1023 << 10);
    put_px_rgba(480, 0, 255, 255, 255, 255);
    put_px_rgba(0, 272, 255, 255, 255, 255);
    put_px_rgba(-1, 0, 255, 255, 255, 255);
    EXPECT_EQ(raw(480, 0), 0u);
    EXPECT_EQ(raw(0, 272), 0u);
    EXPECT_EQ(raw(511, 0) | raw(511, 271 - 1), 0u);
  }
}

TEST_F(GePixel, ClearModeWritesOnlyWhatTheClearWordNames) {
  // Framebuffer pixel (255, 0, 255, alpha 0 or 255 as the format holds it), incoming
  // (0, 255, 0, 255 / 0).
  const u32 fb[4] = {0xF81F, 0x7C1F, 0x0F0F, 0x00FF00FF};
  for (u32 fmt = 0; fmt < 4; ++fmt) {
    fb_format(fmt);
    const struct {
      u32 word;
      u32 want;
    } cases[] = {
        {0x001, fb[fmt]},
        {0x301, ge_pack_pixel(fmt, 0, 255, 0, 255)},
        {0x101, ge_pack_pixel(fmt, 0, 255, 0, fmt == 0 ? 255 : 0)},  // framebuffer alpha kept
        {0x201, ge_pack_pixel(fmt, 255, 0, 255, 255)},               // framebuffer colour kept
    };
    for (const auto& c : cases) {
      cmd(0xD3, c.word);
      set_raw(5, 5, fb[fmt]);
      u64 cleared = g_list_clearpx;
      put_px_rgba(5, 5, 0, 255, 0, 255);
      EXPECT_EQ(raw(5, 5), c.want) << "fmt " << fmt << " word " << std::hex << c.word;
      EXPECT_EQ(g_list_clearpx - cleared, c.word == 1 ? 0u : 1u);
    }
    // No blending, dithering or masks in clear mode.
    cmd(0x21, 1);
    cmd(0xDF, 0x0A | 0xA0);
    cmd(0x20, 1);
    cmd(0xE2, 0x8888);
    cmd(0xE8, 0xFFFFFF);
    cmd(0xD3, 0x301);
    put_px_rgba(5, 5, 0, 255, 0, 255);
    EXPECT_EQ(raw(5, 5), ge_pack_pixel(fmt, 0, 255, 0, 255));
    cmd(0x21, 0);
    cmd(0x20, 0);
    cmd(0xE8, 0);
  }
}

TEST_F(GePixel, BlendingInEachFormat) {
  // Framebuffer (255, 0, 255, 255), which every format holds exactly; source (200, 100, 50).
  const u32 fb[4] = {0xF81F, 0xFC1F, 0xFF0F, 0xFFFF00FF};
  const struct {
    u32 mode;  // source factor | destination factor << 4 | equation << 8
    int alpha;
    Rgba want;
  } cases[] = {
      {0x032, 128, {227, 50, 152, 255}},  // source alpha, one minus source alpha
      {0x032, 255, {200, 100, 50, 255}},  // an opaque source replaces the colour
      {0x010, 0, {255, 0, 255, 255}},     // destination colour, one minus source colour
      {0x1AA, 0, {36, 50, 0, 255}},       // fixed colours 128 / 64, subtract
      {0x2AA, 0, {0, 0, 39, 255}},        // reverse subtract
      {0x3AA, 0, {100, 0, 25, 255}},      // minimum of the scaled inputs (fixed B = 128 here)
      {0x4AA, 0, {128, 50, 128, 255}},    // maximum
      {0x5AA, 0, {28, 50, 103, 255}},     // absolute difference
      {0x6AA, 0, {164, 50, 89, 255}},     // 6 and 7 add
      {0x076, 100, {211, 78, 94, 255}},   // doubled source alpha, clamped
      {0x054, 0, {200, 100, 50, 255}},    // destination alpha, one minus it
      {0x098, 0, {200, 100, 50, 255}},    // doubled destination alpha, clamped
  };
  cmd(0x21, 1);
  cmd(0xE0, 0x808080);
  for (u32 fmt = 0; fmt < 4; ++fmt) {
    fb_format(fmt);
    for (const auto& c : cases) {
      cmd(0xE1, (c.mode >> 8) >= 3 && (c.mode >> 8) <= 5 ? 0x808080 : 0x404040);
      cmd(0xDF, c.mode);
      set_raw(1, 1, fb[fmt]);
      put_px_rgba(1, 1, 200, 100, 50, c.alpha);
      EXPECT_EQ(raw(1, 1), ge_pack_pixel(fmt, c.want.r, c.want.g, c.want.b, c.want.a))
          << "fmt " << fmt << " mode " << std::hex << c.mode;
    }
  }
  // The written alpha is the sum of both alphas, limited to 255, whatever the equation.
  fb_format(3);
  cmd(0xDF, 0x3AA);
  set_raw(1, 1, 0x40000000);
  put_px_rgba(1, 1, 0, 0, 0, 0x30);
  EXPECT_EQ(raw(1, 1) >> 24, 0x70u);
  set_raw(1, 1, 0x40000000);
  put_px_rgba(1, 1, 0, 0, 0, 0xF0);
  EXPECT_EQ(raw(1, 1) >> 24, 0xFFu);
}

TEST_F(GePixel, DitherAndWriteMasks) {
  cmd(0x20, 1);
  cmd(0xE2, 0x0078);  // row 0: -8, 7, 0, 0
  for (u32 fmt = 0; fmt < 4; ++fmt) {
    fb_format(fmt);
    put_px_rgba(4, 8, 3, 3, 3, 255);        // column 0: -8, clamped to 0
    put_px_rgba(1, 0, 100, 100, 100, 255);  // column 1: +7
    if (fmt == 3) {
      EXPECT_EQ(raw(4, 8), 0xFF030303u) << "no dithering of 8888";
      EXPECT_EQ(raw(1, 0), 0xFF646464u);
    } else {
      EXPECT_EQ(raw(4, 8), ge_pack_pixel(fmt, 0, 0, 0, 255)) << fmt;
      EXPECT_EQ(raw(1, 0), ge_pack_pixel(fmt, 107, 107, 107, 255)) << fmt;
    }
  }
  cmd(0x20, 0);
  // A set mask bit keeps the framebuffer's bit.
  const struct {
    u32 fmt, fb, rgb_mask, a_mask;
    Rgba in;
    u32 want;
  } cases[] = {
      {3, 0x80112233, 0xFFFFFF, 0x00, {1, 2, 3, 4}, 0x04112233},
      {3, 0x80112233, 0x0000F0, 0xF0, {0x0F, 2, 3, 0x7F}, 0x8F03023F},
      {3, 0x00000000, 0x000000, 0x00, {1, 2, 3, 4}, 0x04030201},
      {0, 0xFFFF, 0x00FF00, 0x00, {0, 0, 0, 0}, 0x07E0},
      {1, 0x8000, 0x000000, 0xFF, {0, 0, 0, 0}, 0x8000},
      {2, 0x0000, 0xF00000, 0x0F, {0xFF, 0xFF, 0xFF, 0xFF}, 0xF0FF},
  };
  for (const auto& c : cases) {
    fb_format(c.fmt);
    cmd(0xE8, c.rgb_mask);
    cmd(0xE9, c.a_mask);
    set_raw(2, 2, c.fb);
    put_px_rgba(2, 2, c.in.r, c.in.g, c.in.b, c.in.a);
    EXPECT_EQ(raw(2, 2), c.want) << "fmt " << c.fmt << " mask " << std::hex << c.rgb_mask;
  }
}

}  // namespace
