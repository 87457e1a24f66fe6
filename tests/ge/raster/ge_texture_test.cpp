#include <squish.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/ge/raster/ge_pixel.h"
#include "runtime/ge/raster/ge_texture.h"
#include "tests/ge/ge_fixture.h"

namespace {

constexpr u32 kGeTextureTex = 0x08900000;
constexpr u32 kGeTextureClut = 0x08A00000;

class GeTexture : public GeTest {
 protected:
  // Binds a texture through the state commands, as a display list does.
  void bind(u32 fmt, bool swizzle, u32 wlog, u32 hlog, u32 bufw, u32 addr = kGeTextureTex) {
    cmd(0xA0, addr & 0xFFFFFF);
    cmd(0xA8, ((addr >> 8) & 0xFF0000) | bufw);
    cmd(0xB8, wlog | hlog << 8);
    cmd(0xC3, fmt);
    cmd(0xC2, swizzle ? 1 : 0);
  }
  // Loads a CLUT of `bytes` from kGeTextureClut with the given mode word.
  void load_clut(u32 mode, u32 bytes) {
    cmd(0xB0, kGeTextureClut & 0xFFFFFF);
    cmd(0xB1, (kGeTextureClut >> 8) & 0xFF0000);
    cmd(0xC5, mode);
    cmd(0xC4, bytes / 32);
  }
  u32 fetch(int u, int v) { return ge_tex_fetch(u, v); }
};

TEST_F(GeTexture, ColourExpansion) {
  const struct {
    u32 fmt, value, want;
  } cases[] = {
      {0, 0xF800, 0xFFFF0000},                               // 5650: blue
      {0, 0x001F, 0xFF0000FF},                               // red
      {0, 13, 0xFF00006A},                                   // 13 of 31 truncates to 106, not 107
      {0, 0x07E0, 0xFF00FF00},     {1, 0x7FFF, 0x00FFFFFF},  // 5551 without the alpha bit
      {1, 0x8000, 0xFF000000},     {2, 0x1234, 0x11223344},  // 4444: x * 17
      {3, 0x11223344, 0x11223344},
  };
  for (const auto& c : cases) {
    int r, g, b, a;
    unpack_color(c.value, c.fmt, r, g, b, a);
    EXPECT_EQ(ge_rgba(r, g, b, a), c.want) << c.fmt << " " << std::hex << c.value;
    EXPECT_EQ(ge_unpack_pixel(c.fmt + 4, c.value), c.want) << "only bits 0-1 of the format count";
  }
  EXPECT_EQ(ge_unpack_pixel(1, 0x801F), 0xFF0000FFu);
}

// Each case plants one texel at an offset worked out by hand from the layout (linear rows,
// or 16-byte x 8-row swizzle blocks) and reads it back through the sampler.
TEST_F(GeTexture, TexelAddressingPerFormatAndLayout) {
  // Each case has a CLUT of 32-bit entries whose entry k is 0xFF000000 | k * 0x010101.
  const struct {
    u32 fmt;
    bool swz;
    u32 wlog, bufw;
    int u, v;
    u32 offset;
    bool high_nibble;
  } cases[] = {
      {3, false, 4, 16, 5, 3, 212, false},  // 8888 linear: 3 * 64 + 5 * 4
      {0, false, 3, 0, 3, 2, 38, false},    // buffer width 0: the texture width (8) is used
      {2, false, 5, 20, 1, 1, 42, false},   // 4444, buffer width 20
      {4, false, 5, 32, 7, 2, 35, true},    // CLUT4 linear: 16-byte rows, odd u high nibble
      {5, false, 6, 64, 9, 3, 201, false},  // CLUT8 linear
      {6, false, 4, 16, 9, 1, 50, false},   // CLUT16 linear
      {7, false, 3, 8, 5, 2, 84, false},    // CLUT32 linear
      {3, true, 4, 16, 5, 3, 180, false},   // 8888 swizzled: block column 1, row 3 in block
      {3, true, 4, 16, 13, 9, 916, false},  // second block row (512 bytes), block column 3
      {0, true, 5, 32, 9, 10, 674, false},  // 5650 swizzled
      {5, true, 5, 32, 20, 8, 388, false},  // CLUT8 swizzled
      {4, true, 5, 32, 21, 9, 154, true},   // CLUT4 swizzled
      {4, true, 2, 4, 1, 9, 16, true},      // 8 x 2-byte rows round down to block rows of 0
      {6, true, 4, 16, 9, 1, 146, false},   // CLUT16 swizzled
      {7, true, 3, 8, 5, 12, 452, false},   // CLUT32 swizzled
  };
  for (const auto& c : cases) {
    guest_ram_clear();
    for (u32 k = 0; k < 256; ++k) m.poke<u32>(kGeTextureClut + 4 * k, 0xFF000000 | k * 0x010101);
    load_clut(3 | 0xFF << 8, 1024);
    bind(c.fmt, c.swz, c.wlog, 4, c.bufw);
    u32 at = kGeTextureTex + c.offset;
    u32 want;
    switch (c.fmt) {
      case 0:
        m.poke<u16>(at, 0xF800);
        want = 0xFFFF0000;
        break;
      case 2:
        m.poke<u16>(at, 0x1234);
        want = 0x11223344;
        break;
      case 3:
        m.poke<u32>(at, 0x80402010);
        want = 0x80402010;
        break;
      case 4:
        m.poke<u8>(at, c.high_nibble ? 0x90 : 0x09);
        want = 0xFF090909;
        break;
      default:
        m.poke<u8>(at, 0xA7);
        want = 0xFFA7A7A7;
        break;  // CLUT8/16/32: low byte indexes
    }
    EXPECT_EQ(fetch(c.u, c.v), want) << "fmt " << c.fmt << " swz " << c.swz << " (" << c.u << "," << c.v << ")";
  }
}

TEST_F(GeTexture, ClutIndexShiftMaskAndOffset) {
  // 16-bit 4444 entries whose value is the entry number; 32-bit entries 0xFF000000 | number.
  const struct {
    u32 tex_fmt, mode, value, entry;
  } cases[] = {
      {5, 2 | 4 << 2 | 0x0F << 8 | 2 << 16, 0xA7, 0x2A},
      {4, 2 | 1 << 2 | 0x03 << 8 | 1 << 16, 0xC, 0x12},
      {6, 2 | 0xFF << 8 | 0x1F << 16, 0x01FF, 0x1FF},              // 16-bit entries reach 511
      {7, 3 | 8 << 2 | 0xFF << 8 | 0x1F << 16, 0x12345678, 0xF6},  // 32-bit: offset bits 16-19 only
      {7, 3 | 24 << 2 | 0xFF << 8, 0xAB000000, 0xAB},
  };
  for (const auto& c : cases) {
    bool wide = (c.mode & 3) == 3;
    for (u32 k = 0; k < (wide ? 256u : 512u); ++k) {
      if (wide) {
        m.poke<u32>(kGeTextureClut + 4 * k, 0xFF000000 | k);
      } else {
        m.poke<u16>(kGeTextureClut + 2 * k, (u16)k);
      }
    }
    load_clut(c.mode, 1024);
    bind(c.tex_fmt, false, 4, 4, 16);
    m.poke<u32>(kGeTextureTex, c.value);
    u32 want = wide ? 0xFF000000 | c.entry : ge_unpack16(c.entry, 2);
    EXPECT_EQ(fetch(0, 0), want) << std::hex << c.mode;
  }
}

TEST_F(GeTexture, PaletteFollowsLoadsAndMode) {
  bind(5, false, 3, 3, 8);
  m.poke<u8>(kGeTextureTex, 1);
  m.poke<u32>(kGeTextureClut + 4, 0xFF0000FF);
  load_clut(3 | 0xFF << 8, 32);
  EXPECT_EQ(fetch(0, 0), 0xFF0000FFu);
  std::vector<u32> whole(64);
  ge_decode_tex_rgba(whole.data());
  EXPECT_EQ(whole[0], 0xFF0000FFu);
  // New palette data reaches both paths only through a load.
  m.poke<u32>(kGeTextureClut + 4, 0xFF00FF00);
  cmd(0xC4, 1);
  EXPECT_EQ(fetch(0, 0), 0xFF00FF00u);
  ge_decode_tex_rgba(whole.data());
  EXPECT_EQ(whole[0], 0xFF00FF00u);
  // A new mode alone rebuilds the table: 16-bit 5650 entries, entry 1 is the low half of
  // the second word.
  cmd(0xC5, 0 | 0xFF << 8);
  m.poke<u16>(kGeTextureClut + 2, 0x001F);
  cmd(0xC4, 1);
  ge_decode_tex_rgba(whole.data());
  EXPECT_EQ(whole[0], 0xFF0000FFu);
}

// GE DXT blocks put the colour indices first and the colours after them, and (DXT3/5) the
// alpha block after the colour block; the common layout has them the other way round (and
// swaps red and blue in its 5650 colours).
std::vector<u8> to_common_layout(u32 fmt, const u8* ge_block) {
  std::vector<u8> out;
  if (fmt == kTexDxt3) out.insert(out.end(), ge_block + 8, ge_block + 16);
  if (fmt == kTexDxt5) {
    out.push_back(ge_block[14]);
    out.push_back(ge_block[15]);
    out.insert(out.end(), ge_block + 8, ge_block + 14);
  }
  out.insert(out.end(), ge_block + 4, ge_block + 8);
  out.insert(out.end(), ge_block, ge_block + 4);
  return out;
}

TEST_F(GeTexture, DxtBlocksMatchAnIndependentDecoder) {
  u32 seed = 12345;
  auto rnd = [&seed] {
    seed = seed * 1103515245 + 12345;
    return (u8)(seed >> 16);
  };
  for (u32 fmt : {kTexDxt1, kTexDxt3, kTexDxt5}) {
    const u32 bsize = fmt == kTexDxt1 ? 8 : 16;
    // A 16 x 16 texture of 4 x 4 blocks with a buffer width of 16: random blocks, plus the
    // modes that random data rarely hits (equal colours, a0 <= a1, both zero).
    bind(fmt, false, 4, 4, 16);
    std::vector<u8> data(16 * bsize);
    for (u8& b : data) b = rnd();
    for (int i = 0; i < 4; ++i) {
      u8* blk = &data[i * bsize];
      blk[4] = blk[6] = (u8)(i * 40);
      blk[5] = blk[7] = 0;  // c0 == c1: three-colour mode in DXT1
      if (fmt == kTexDxt5) {
        blk[14] = (u8)(i * 20);
        blk[15] = 255;
      }
    }
    m.poke_bytes(kGeTextureTex, data.data(), data.size());
    for (int by = 0; by < 4; ++by) {
      for (int bx = 0; bx < 4; ++bx) {
        const u8* blk = &data[(by * 4 + bx) * bsize];
        std::vector<u8> common = to_common_layout(fmt, blk);
        u8 rgba[64];
        int flags = fmt == kTexDxt1 ? squish::kDxt1 : fmt == kTexDxt3 ? squish::kDxt3 : squish::kDxt5;
        squish::Decompress(rgba, common.data(), flags);
        for (int t = 0; t < 16; ++t) {
          // The GE's 5650 colours hold red in the low bits, the common layout blue.
          u32 want = ge_rgba(rgba[4 * t + 2], rgba[4 * t + 1], rgba[4 * t], rgba[4 * t + 3]);
          ASSERT_EQ(fetch(bx * 4 + t % 4, by * 4 + t / 4), want)
              << "fmt " << fmt << " block " << bx << "," << by << " texel " << t;
        }
      }
    }
  }
}

TEST_F(GeTexture, DxtCornerCases) {
  bind(kTexDxt1, false, 3, 3, 8);
  // c0 = c1 = 0: index 3 is transparent black, index 0 opaque black.
  m.poke<u32>(kGeTextureTex, 0x3 << 2);  // texel 1 uses index 3, texel 0 index 0
  EXPECT_EQ(fetch(0, 0), 0xFF000000u);
  EXPECT_EQ(fetch(1, 0), 0x00000000u);
  bind(kTexDxt5, false, 3, 3, 8);
  m.poke<u32>(kGeTextureTex + 8, 6 | 7 << 3 | 2 << 6);  // texels 0-2: codes 6, 7, 2
  m.poke<u8>(kGeTextureTex + 14, 0);
  m.poke<u8>(kGeTextureTex + 15, 255);
  EXPECT_EQ(fetch(0, 0) >> 24, 0u);
  EXPECT_EQ(fetch(1, 0) >> 24, 255u);
  EXPECT_EQ(fetch(2, 0) >> 24, 51u);
  // The second block of a row lies one block on; rows of blocks follow the buffer width.
  m.poke<u8>(kGeTextureTex + 16 + 15, 200);
  m.poke<u8>(kGeTextureTex + 32 + 15, 100);
  m.poke<u32>(kGeTextureTex + 16 + 8, 1);
  m.poke<u32>(kGeTextureTex + 32 + 8, 1);
  EXPECT_EQ(fetch(4, 0) >> 24, 200u);
  EXPECT_EQ(fetch(0, 4) >> 24, 100u);
}

TEST_F(GeTexture, WrapClampAndCoordinateLimits) {
  bind(3, false, 4, 4, 16);
  for (u32 v = 0; v < 16; ++v)
    for (u32 u = 0; u < 16; ++u) m.poke<u32>(kGeTextureTex + (v * 16 + u) * 4, u | v << 8);
  const struct {
    u32 wrap;
    int u, v;
    u32 want;
  } cases[] = {
      {0x000, 16, 0, 0x000},  {0x000, -1, 0, 0x00F}, {0x000, 35, -17, 0xF03},
      {0x001, 16, 0, 0x00F},  {0x001, -1, 0, 0x000}, {0x001, 16, -1, 0xF0F},
      {0x100, -1, 16, 0xF0F}, {0x100, 3, -5, 0x003}, {0x101, 1000, 1000, 0xF0F},
  };
  for (const auto& c : cases) {
    cmd(0xC7, c.wrap);
    EXPECT_EQ(fetch(c.u, c.v), c.want) << std::hex << c.wrap << " " << std::dec << c.u << "," << c.v;
  }
  // Repeat keeps nine bits of the coordinate even for wider textures.
  bind(5, false, 10, 0, 1024);
  cmd(0xC7, 0);
  for (u32 k = 0; k < 256; ++k) m.poke<u32>(kGeTextureClut + 4 * k, 0xFF000000 | k);
  load_clut(3 | 0xFF << 8, 1024);
  m.poke<u8>(kGeTextureTex + 88, 0x42);
  EXPECT_EQ(fetch(600, 0), 0xFF000042u);  // 600 & 1023 & 511 = 88
  // Unknown formats sample as white.
  for (u32 fmt : {11u, 15u}) {
    bind(fmt, false, 4, 4, 16);
    EXPECT_EQ(fetch(1, 1), 0xFFFFFFFFu);
  }
}

TEST_F(GeTexture, NearestAndBilinear) {
  bind(3, false, 3, 3, 8);
  for (u32 u = 0; u < 8; ++u) m.poke<u32>(kGeTextureTex + u * 4, u == 4 ? 0xFF0000FF : u * 10);
  m.poke<u32>(kGeTextureTex + 3 * 4, 0xFF000000);
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 inf = std::numeric_limits<f32>::infinity();
  const struct {
    u32 filter;
    f32 u, v;
    u32 want;
  } cases[] = {
      {0x000, 3.4f, 0.0f, 0xFF000000},  // nearest rounds to the nearest centre
      {0x000, 3.5f, 0.0f, 0xFF0000FF},
      {0x000, -0.7f, 0.0f, 0},          // int(-0.2) truncates to 0
      {0x000, nan, nan, 0},             // non-finite coordinates are defined: texel 0
      {0x001, 3.5f, 0.0f, 0xFF00007F},  // bilinear halfway between R 0 and 255: 127
      {0x100, 3.5f, 0.0f, 0xFF00007F},
      {0x101, 3.25f, 0.0f, 0xFF00003F},
      {0x001, nan, 0.0f, 0},
      {0x001, 0.0f, 0.5f, 0},  // row 1 holds zeros: half of 0 and 0
  };
  for (const auto& c : cases) {
    cmd(0xC6, c.filter);
    EXPECT_EQ(ge_sample_tex_f(c.u, c.v), c.want) << std::hex << c.filter << " " << c.u << "," << c.v;
  }
  // Infinite and huge coordinates still land on a texel.
  cmd(0xC7, 0x101);
  cmd(0xC6, 0x001);
  EXPECT_EQ(ge_sample_tex_f(inf, -inf), m.peek<u32>(kGeTextureTex + 7 * 4 + 0 * 32));
  EXPECT_EQ(ge_sample_tex_f(3e38f, 0.0f), m.peek<u32>(kGeTextureTex + 7 * 4));
  // SR_NOBILINEAR forces nearest sampling.
  ScopedEnv off("SR_NOBILINEAR", "1");
  ge_texture_reset();
  EXPECT_EQ(ge_sample_tex_f(3.5f, 0.0f), 0xFF0000FFu);
}

// Bilinear weights in whole 256ths: every channel of every texel pair mixes as
// a + ((b - a) f >> 8), first along u, then along v.
// A row sampled in one call gives each pixel's single sample and the same counters, at every
// SIMD level the CPU has, over the coordinates whose floor, fraction and wrap are delicate.
TEST_F(GeTexture, RowsSampleAsSinglePixelsAtEverySimdLevel) {
  u32 seed = 7;
  for (u32 i = 0; i < 16 * 8 * 4; i += 4) {
    seed = seed * 1664525 + 1013904223;
    // Some texels black, some of alpha 0: both are counted.
    m.poke<u32>(kGeTextureTex + i, i % 12 == 0 ? seed & 0xFF000000 : i % 12 == 4 ? seed & 0x00FFFFFF : seed);
  }
  for (u32 k = 0; k < 256; ++k) m.poke<u32>(kGeTextureClut + 4 * k, k % 5 == 0 ? 0 : k * 0x01030507u);
  load_clut(3 | 1 << 2 | 0x3F << 8 | 3 << 16, 1024);  // index shift 1, mask 0x3F, offset 0x30
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  const f32 awkward[] = {nan,   inf,   -inf,  1073741824.0f, -1073741824.0f, 3e9f,    -3e9f,  -0.0f,   -0.5f,
                         -1.0f, 0.25f, 15.5f, 15.999f,       16.0f,          -16.75f, 255.5f, 600.25f, 1e-7f};
  std::vector<GeSpanPixel> row;
  for (f32 u : awkward)
    for (f32 v : {0.5f, -3.25f, nan, 7.75f, 1e9f}) row.push_back(GeSpanPixel{0, u, v, 256, 0, 0, 0, 0});
  for (int i = 0; i < 37; ++i)
    row.push_back(GeSpanPixel{0, -20.0f + 1.37f * (f32)i, 9.0f - 0.61f * (f32)i, 256, 0, 0, 0, 0});
  // Whole lane groups whose pixels keep both columns inside the texture, at every wrap mode.
  for (int i = 0; i < 24; ++i)
    row.push_back(GeSpanPixel{0, 1.3f + 0.53f * (f32)i, 0.4f + 0.23f * (f32)i, 256, 0, 0, 0, 0});
  std::vector<u32> got(row.size());
  // The formats gathered on their own paths with AVX2 (16- and 32-bit, 4- and 8-bit indexed),
  // in both layouts, and one sampled texel by texel at every level (DXT1).
  const struct {
    u32 fmt;
    bool swizzled;
  } layouts[] = {{0, false}, {1, true}, {2, false}, {3, true}, {3, false}, {4, true}, {5, false}, {8, false}};
  for (int level = kGeSimdSse2; level <= ge_simd_best(); ++level) {
    ASSERT_EQ(ge_simd_set(level), level);
    for (const auto& layout : layouts) {
      bind(layout.fmt, layout.swizzled, 4, 3, 16);
      for (u32 filter : {0x000u, 0x101u}) {
        for (u32 wrap : {0x000u, 0x001u, 0x100u, 0x101u}) {
          cmd(0xC6, filter);
          cmd(0xC7, wrap);
          SCOPED_TRACE("level " + std::to_string(level) + " format " + std::to_string(layout.fmt) + " swizzled " +
                       std::to_string(layout.swizzled) + " filter " + std::to_string(filter) + " wrap " +
                       std::to_string(wrap));
          // Lengths that end inside and on the lane widths.
          for (int n : {(int)row.size(), 1, 3, 8, 13}) {
            const u64 samples = g_tex_samples, nonzero = g_tex_nonzero;
            ge_sample_tex_row(row.data(), n, got.data());
            const u64 row_samples = g_tex_samples - samples, row_nonzero = g_tex_nonzero - nonzero;
            for (int i = 0; i < n; ++i) ASSERT_EQ(got[i], ge_sample_tex_f(row[i].u, row[i].v)) << "pixel " << i;
            EXPECT_EQ(g_tex_samples - samples - row_samples, row_samples);
            EXPECT_EQ(g_tex_nonzero - nonzero - row_nonzero, row_nonzero);
          }
        }
      }
    }
  }
  ge_simd_set(ge_simd_best());
}

TEST_F(GeTexture, BilinearMixesEveryChannelExactly) {
  bind(3, false, 1, 1, 2);
  cmd(0xC6, 0x101);
  u32 seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  auto lerp = [](u32 a, u32 b, int f) { return (u32)((int)a + ((((int)b - (int)a) * f) >> 8)); };
  for (int i = 0; i < 2000; ++i) {
    u32 t[4];
    for (int k = 0; k < 4; ++k) {
      t[k] = next();
      // Extremes too: whole channels of 0 and 255.
      if (i % 7 == 0) t[k] = (next() & 1) ? 0xFFFFFFFF : 0;
      m.poke<u32>(kGeTextureTex + (u32)k * 4, t[k]);
    }
    const int fu = (int)(next() % 256), fv = (int)(next() % 256);
    u32 want = 0;
    for (int sh = 0; sh < 32; sh += 8) {
      u32 top = lerp(t[0] >> sh & 0xFF, t[1] >> sh & 0xFF, fu), bottom = lerp(t[2] >> sh & 0xFF, t[3] >> sh & 0xFF, fu);
      want |= lerp(top, bottom, fv) << sh;
    }
    ASSERT_EQ(ge_sample_tex_f((f32)fu / 256.0f, (f32)fv / 256.0f), want) << i;
  }
}

// The whole-texture decoder has its own fast paths (row copies, the CLUT table); it must
// give what the texel sampler gives, texel for texel, in every format and layout.
TEST_F(GeTexture, WholeTextureDecodeMatchesTheSampler) {
  u32 seed = 99;
  auto rnd = [&seed] {
    seed = seed * 1664525 + 1013904223;
    return seed >> 8;
  };
  for (u32 k = 0; k < 2048; k += 4) m.poke<u32>(kGeTextureClut + k, rnd());
  for (u32 k = 0; k < 64 * 64 * 4; k += 4) m.poke<u32>(kGeTextureTex + k, rnd());
  const u32 modes[] = {0 | 0xFF << 8, 1 | 2 << 2 | 0x3F << 8 | 3 << 16, 2 | 0x0F << 8 | 0x11 << 16,
                       3 | 1 << 2 | 0xFF << 8 | 0x05 << 16};
  for (u32 fmt = 0; fmt <= 11; ++fmt) {
    for (bool swz : {false, true}) {
      for (u32 mode : modes) {
        if (fmt < 4 && mode != modes[0]) continue;
        load_clut(mode, 2016);
        bind(fmt, swz, 5, 4, 48);  // 32 x 16 texels in a 48-texel-wide buffer
        std::vector<u32> out(32 * 16, 0xDEADBEEF);
        u64 before = g_tex_samples;
        ge_decode_tex_rgba(out.data());
        if (fmt >= 8) { EXPECT_EQ(g_tex_samples - before, 512u) << "one texel fetch per texel"; }
        for (int v = 0; v < 16; ++v)
          for (int u = 0; u < 32; ++u)
            ASSERT_EQ(out[v * 32 + u], fetch(u, v)) << "fmt " << fmt << " swz " << swz << " mode " << std::hex << mode
                                                    << " texel " << std::dec << u << "," << v;
      }
    }
  }
  // A 1 x 0 texture decodes nothing.
  g_ge.tex_height = 0;
  ++g_ge_state_gen;
  u32 untouched = 7;
  ge_decode_tex_rgba(&untouched);
  EXPECT_EQ(untouched, 7u);
}

TEST_F(GeTexture, ClutDecodeSelfCheck) {
  ScopedEnv verify("SR_TEXVERIFY", "1");
  ge_texture_reset();
  for (u32 k = 0; k < 64; k += 4) m.poke<u32>(kGeTextureClut + k, 0xFF000000 | k);
  m.poke<u32>(kGeTextureTex, 0x76543210);
  load_clut(3 | 0x0F << 8, 64);
  bind(kTexClut4, true, 2, 2, 4);
  u32 out[16];
  // Every 16th decode is checked; a correct decoder only reports the tally of 64 checks.
  std::string err = capture_stderr([&] {
    for (int i = 0; i < 1024; ++i) ge_decode_tex_rgba(out);
  });
  EXPECT_EQ(err, "TEXVERIFY 64 of 1024 decodes checked, 0 mismatched\n");
  EXPECT_EQ(out[3], 0xFF00000Cu);
}

TEST_F(GeTexture, ReadsNearTheEndOfGuestMemoryStayInside) {
  bind(3, false, 10, 10, 1024, 0x1FFFFFF0);
  cmd(0xC7, 0x101);
  m.poke<u32>(0x1FFFFFFC, 0x01020304);
  EXPECT_EQ(fetch(3, 0), 0x01020304u);
  std::vector<u32> out(1024 * 1024);
  m.poke<u32>(0, 0x0A0B0C0D);
  ge_decode_tex_rgba(out.data());  // addresses wrap round to the start, as sampling does
  EXPECT_EQ(out[3], 0x01020304u);
  EXPECT_EQ(out[4], 0x0A0B0C0Du);
  EXPECT_EQ(fetch(4, 0), 0x0A0B0C0Du);
  bind(kTexDxt5, false, 4, 4, 16, 0x1FFFFFF8);
  fetch(3, 3);  // a 16-byte block that straddles the end
}

}  // namespace
