// The pixel pipeline of the software GE. Everything a pixel needs from the GE state is
// resolved once per state change into one record, together with a shading function and a
// write function instantiated for the combination in force (texture function, framebuffer
// format, blending, dithering, write masks), so the per-pixel work does not branch on
// state that cannot change inside a primitive. A row of pixels goes through one function per
// such combination, with its texels sampled for the whole row first.
#include "runtime/ge/raster/ge_pixel.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/raster/ge_texture.h"
#include "runtime/platform/switches.h"

namespace {

struct PixState;
using ShadeFn = int (*)(const PixState& p, f32 u, f32 v, int& r, int& g, int& b, int& a);
using WriteFn = void (*)(const PixState& p, int x, int y, int r, int g, int b, int a);
// A row of pixels (ge_shade_span); zs, when given, their depths for the depth stage after
// shading.
using SpanFn = void (*)(const PixState& p, int y, const GeSpanPixel* px, const u16* zs, int n);
// Pixels of several rows, ys[i] the row of px[i] (ge_shade_rows).
using RowsFn = void (*)(const PixState& p, const u16* ys, const GeSpanPixel* px, const u16* zs, int n);
// The depth test and write of one on-screen pixel (ge_depth_stage), per depth function and
// depth writes.
using DepthFn = bool (*)(const PixState& p, int x, int y, int z);

struct PixState {
  bool valid = false;
  u32 gen = 0;
  u8* ram = nullptr;
  bool stat_on = false;  // SR_GESTAT

  // Framebuffer.
  u32 fb_base = 0;
  u32 fb_w = 512;
  u32 fmt = 0;
  int sx1 = 0, sy1 = 0, sx2 = 479, sy2 = 271;  // scissor, already limited to the screen

  // Texture function.
  bool doubling = false;
  bool tex_alpha = false;
  int env[3] = {0, 0, 0};

  // Alpha test. It is left off when it passes every alpha and no statistics are kept (they
  // count its passes).
  bool atest = false;
  bool atest_rejects = false;  // some alpha fails it
  u32 atest_func = 0, atest_ref = 0, atest_mask = 0;
  bool textured = false;
  u32 tex_addr = 0;

  // Fog colour.
  int fog[3] = {0, 0, 0};

  // Depth.
  bool z_test = false;
  bool z_write = true;
  u32 z_func = 0;
  u32 z_stride = 512;
  u16* zbuf = nullptr;

  // Blending.
  u32 src_factor = 0, dst_factor = 0, equation = 0;
  bool alpha_over = false;  // source alpha, one minus source alpha, added: the common case
  int fix_a[3] = {0, 0, 0}, fix_b[3] = {0, 0, 0};

  // Dither and masks.
  bool dithering = false;   // dithering applies (not to 8888)
  bool row_extras = false;  // dithering or write masks apply
  s8 dither[4][4] = {};
  u32 mask_rgb = 0, mask_a = 0;

  // Clear mode.
  bool clear = false;
  bool clear_color = false, clear_alpha = false;

  ShadeFn shade = nullptr;
  WriteFn write = nullptr;
  SpanFn span = nullptr;
  SpanFn span_short = nullptr;  // the rows of fewer than kStoreRowMin pixels, where span stores eight at a time
  RowsFn rows = nullptr;        // when null, ge_shade_rows calls span once a row
  DepthFn depth = nullptr;
};

PixState s_px;
int s_noatest = -1;  // SR_NOATEST, -1 until read

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline u8* fb_pixel(const PixState& p, int x, int y, u32 bpp) {
  return guest_ptr(p.ram, p.fb_base + ((u32)y * p.fb_w + (u32)x) * bpp);
}

// ---- shading -----------------------------------------------------------------------------

inline bool alpha_test(const PixState& p, int a) {
  u32 av = (u32)a & p.atest_mask, rv = p.atest_ref & p.atest_mask;
  switch (p.atest_func) {
    case 0: return false;
    case 1: return true;
    case 2: return av == rv;
    case 3: return av != rv;
    case 4: return av < rv;
    case 5: return av <= rv;
    case 6: return av > rv;
    default: return av >= rv;
  }
}

// MODE: the texture function (0 modulate, 1 decal, 2 blend, 3 replace, 4 add), or -1 when
// texturing does not apply.
template <int MODE>
[[gnu::always_inline]] inline int combine_tex(const PixState& p, u32 t, int& r, int& g, int& b, int& a) {
  if constexpr (MODE >= 0) {
    int tc[3] = {(int)(t & 0xFF), (int)((t >> 8) & 0xFF), (int)((t >> 16) & 0xFF)};
    int ta = (int)(t >> 24);
    int vc[3] = {r, g, b};
    int va = a;
    // The divisions by 256 (128 when doubling) are shifts: they differ only for negative
    // numerators (a vertex colour below 0), where both give a value the clamp takes to 0.
    int s = p.doubling ? 1 : 0;
    int d = p.doubling ? 7 : 8;
    int out[3];
    for (int c = 0; c < 3; ++c) {
      if constexpr (MODE == 0) out[c] = ((tc[c] << s) * (vc[c] + 1)) >> 8;
      if constexpr (MODE == 1) {
        out[c] = p.tex_alpha ? ((vc[c] + 1) * (255 - ta) + (tc[c] + 1) * ta) >> d : tc[c] << s;
      }
      if constexpr (MODE == 2) out[c] = ((255 - tc[c]) * vc[c] + tc[c] * p.env[c] + 255) >> d;
      if constexpr (MODE == 3) out[c] = tc[c] << s;
      if constexpr (MODE == 4) out[c] = (vc[c] + tc[c]) << s;
    }
    int oa = va;
    if constexpr (MODE == 3) {
      if (p.tex_alpha) oa = ta;
    } else if constexpr (MODE != 1) {
      if (p.tex_alpha) oa = (ta * (va + 1)) >> 8;
    }
    r = clamp255(out[0]);
    g = clamp255(out[1]);
    b = clamp255(out[2]);
    a = clamp255(oa);
  }
  if (p.atest) {
    bool pass = alpha_test(p, a);
    if (g_ge_in3d && p.stat_on) ge_stat_note_atest(p.textured ? p.tex_addr : 0, pass);
    if (!pass) {
      ++g_ge_stat.afail;
      return 0;
    }
  }
  return 1;
}

template <int MODE>
[[gnu::always_inline]] inline int shade_tex(const PixState& p, f32 u, f32 v, int& r, int& g, int& b, int& a) {
  u32 t = 0;
  if constexpr (MODE >= 0) t = ge_sample_tex_f(u, v);
  return combine_tex<MODE>(p, t, r, g, b, a);
}

int shade_clear(const PixState&, f32, f32, int&, int&, int&, int&) { return 1; }

// Fog: the colour moves towards the fog colour as the factor falls from 256.
inline void apply_fog(const PixState& p, int fog, int& r, int& g, int& b) {
  if (p.clear || fog >= 256) return;
  int f = fog < 0 ? 0 : fog;
  r = p.fog[0] + (((r - p.fog[0]) * f) >> 8);
  g = p.fog[1] + (((g - p.fog[1]) * f) >> 8);
  b = p.fog[2] + (((b - p.fog[2]) * f) >> 8);
}

// ---- the framebuffer -----------------------------------------------------------------------

template <u32 FMT>
constexpr u32 bytes_per_pixel() {
  return FMT == 3 ? 4 : 2;
}

template <u32 FMT>
inline u32 read_px(const u8* at) {
  if constexpr (FMT == 3) {
    u32 v;
    std::memcpy(&v, at, 4);
    return v;
  } else {
    u16 v;
    std::memcpy(&v, at, 2);
    return ge_unpack16(v, FMT);
  }
}

template <u32 FMT>
inline u32 pack_px(int r, int g, int b, int a) {
  const u32 R = (u32)r & 0xFF, G = (u32)g & 0xFF, B = (u32)b & 0xFF, A = (u32)a & 0xFF;
  if constexpr (FMT == 0) return R >> 3 | (G >> 2) << 5 | (B >> 3) << 11;
  if constexpr (FMT == 1) return R >> 3 | (G >> 3) << 5 | (B >> 3) << 10 | (u32)(A > 127) << 15;
  if constexpr (FMT == 2) return R >> 4 | (G >> 4) << 4 | (B >> 4) << 8 | (A >> 4) << 12;
  return R | G << 8 | B << 16 | A << 24;
}

template <u32 FMT>
inline void store_px(u8* at, int r, int g, int b, int a) {
  u32 v = pack_px<FMT>(r, g, b, a);
  if constexpr (FMT == 3) {
    std::memcpy(at, &v, 4);
  } else {
    u16 h = (u16)v;
    std::memcpy(at, &h, 2);
  }
}

inline void count_pixel(const PixState& p, int r, int g, int b) {
  ++g_ge_pixels;
  ++g_list_writes;
  if (r | g | b) ++g_list_nonblack;
  if (g_ge_in3d) {
    ++g_ge_stat.px3d;
  } else {
    ++g_ge_stat.px2d;
  }
  if (p.stat_on) ge_stat_note_fb(p.fb_base);
}

inline bool inside(const PixState& p, int x, int y) { return x >= p.sx1 && x <= p.sx2 && y >= p.sy1 && y <= p.sy2; }

// ---- blending ------------------------------------------------------------------------------

// A factor code shared by both sides except codes 0-1 (the other side's colour) and
// 10-15 (the side's fixed colour).
inline int factor(u32 code, int other, int sa, int da, int fixed) {
  switch (code) {
    case 0: return other;
    case 1: return 255 - other;
    case 2: return sa;
    case 3: return 255 - sa;
    case 4: return da;
    case 5: return 255 - da;
    case 6: return 2 * sa > 255 ? 255 : 2 * sa;
    case 7: return clamp255(255 - 2 * sa);
    case 8: return 2 * da > 255 ? 255 : 2 * da;
    case 9: return clamp255(255 - 2 * da);
    default: return fixed;
  }
}

// x / 255 without a divide for 0 <= x <= 65534 (every product of two bytes).
inline int div255(int x) { return (unsigned)x <= 65534u ? (x + 1 + (x >> 8)) >> 8 : x / 255; }

inline int blend_equation(u32 eq, int s, int d) {
  switch (eq) {
    case 1: return s - d < 0 ? 0 : s - d;
    case 2: return d - s < 0 ? 0 : d - s;
    case 3: return s < d ? s : d;
    case 4: return s > d ? s : d;
    case 5: return s > d ? s - d : d - s;
    default: return s + d > 255 ? 255 : s + d;
  }
}

[[gnu::always_inline]] inline void blend(const PixState& p, u32 dst, int& r, int& g, int& b, int& a) {
  int dc[3] = {(int)(dst & 0xFF), (int)((dst >> 8) & 0xFF), (int)((dst >> 16) & 0xFF)};
  int da = (int)(dst >> 24);
  int sc[3] = {r, g, b};
  int out[3];
  if (p.alpha_over) {
    // factor() gives a and 255 - a; the sum saturates at 255.
    for (int c = 0; c < 3; ++c) {
      const int sum = div255(sc[c] * a) + div255(dc[c] * (255 - a));
      out[c] = sum > 255 ? 255 : sum;
    }
    r = out[0];
    g = out[1];
    b = out[2];
    a = a + da > 255 ? 255 : a + da;
    return;
  }
  for (int c = 0; c < 3; ++c) {
    int fa = factor(p.src_factor, dc[c], a, da, p.fix_a[c]);
    int fb = factor(p.dst_factor, sc[c], a, da, p.fix_b[c]);
    out[c] = blend_equation(p.equation, div255(sc[c] * fa), div255(dc[c] * fb));
  }
  r = out[0];
  g = out[1];
  b = out[2];
  a = a + da > 255 ? 255 : a + da;
}

// Scissor, blending, dithering, masks and the store of one pixel; false when the scissor
// drops it. r, g, b are left as stored.
template <u32 FMT, bool BLEND, bool DITHER, bool MASK>
[[gnu::always_inline]] inline bool write_core(const PixState& p, int x, int y, int& r, int& g, int& b, int a) {
  if (!inside(p, x, y)) return false;
  u8* at = fb_pixel(p, x, y, bytes_per_pixel<FMT>());
  u32 dst = 0;
  if constexpr (BLEND || MASK) dst = read_px<FMT>(at);
  if constexpr (BLEND) blend(p, dst, r, g, b, a);
  if constexpr (DITHER && FMT != 3) {
    int d = p.dither[y & 3][x & 3];
    r = clamp255(r + d);
    g = clamp255(g + d);
    b = clamp255(b + d);
  }
  if constexpr (MASK) {
    u32 mr = p.mask_rgb & 0xFF, mg = (p.mask_rgb >> 8) & 0xFF, mb = (p.mask_rgb >> 16) & 0xFF;
    r = (int)(((u32)r & ~mr) | (dst & mr));
    g = (int)(((u32)g & ~mg) | ((dst >> 8) & mg));
    b = (int)(((u32)b & ~mb) | ((dst >> 16) & mb));
    a = (int)(((u32)a & ~p.mask_a) | ((dst >> 24) & p.mask_a));
  }
  store_px<FMT>(at, r, g, b, a);
  return true;
}

template <u32 FMT, bool BLEND, bool DITHER, bool MASK>
void write_px(const PixState& p, int x, int y, int r, int g, int b, int a) {
  if (write_core<FMT, BLEND, DITHER, MASK>(p, x, y, r, g, b, a)) count_pixel(p, r, g, b);
}

template <u32 FMT>
void write_clear(const PixState& p, int x, int y, int r, int g, int b, int a) {
  if (!inside(p, x, y)) return;
  if (!p.clear_color && !p.clear_alpha) return;
  u8* at = fb_pixel(p, x, y, bytes_per_pixel<FMT>());
  if (!p.clear_color || !p.clear_alpha) {
    u32 dst = read_px<FMT>(at);
    if (p.clear_color) {
      a = (int)(dst >> 24);
    } else {
      r = (int)(dst & 0xFF);
      g = (int)((dst >> 8) & 0xFF);
      b = (int)((dst >> 16) & 0xFF);
    }
  }
  store_px<FMT>(at, r, g, b, a);
  count_pixel(p, r, g, b);
  ++g_list_clearpx;
}

// [format][blend][dither][mask]
template <u32 FMT>
constexpr WriteFn k_write_fmt[2][2][2] = {
    {{write_px<FMT, false, false, false>, write_px<FMT, false, false, true>},
     {write_px<FMT, false, true, false>, write_px<FMT, false, true, true>}},
    {{write_px<FMT, true, false, false>, write_px<FMT, true, false, true>},
     {write_px<FMT, true, true, false>, write_px<FMT, true, true, true>}},
};

WriteFn pick_write(u32 fmt, bool blend, bool dither, bool mask) {
  switch (fmt) {
    case 0: return k_write_fmt<0>[blend][dither][mask];
    case 1: return k_write_fmt<1>[blend][dither][mask];
    case 2: return k_write_fmt<2>[blend][dither][mask];
    default: return k_write_fmt<3>[blend][dither][mask];
  }
}

constexpr WriteFn k_write_clear[4] = {write_clear<0>, write_clear<1>, write_clear<2>, write_clear<3>};
constexpr ShadeFn k_shade_tex[5] = {shade_tex<0>, shade_tex<1>, shade_tex<2>, shade_tex<3>, shade_tex<4>};

// ---- rows stored eight pixels at a time ----------------------------------------------------

// Rows opaque or blended source-alpha-over collect their coloured pixels (packed RGBA and
// column) and end in a store stage that reads, blends, dithers, masks, packs and writes them
// eight at a time, one channel to an SSE2 register of 16-bit lanes; eight
// pixels in consecutive columns are one load and one store (two for 8888).
// The arithmetic is write_core's, channel by channel. The pixels of a row are in distinct
// columns, so reading them all before writing any gives the same picture.

// Rows of fewer pixels are written pixel by pixel: on them the store stage costs more than it
// saves (the small triangles of a mesh give rows of a few pixels).
constexpr int kStoreRowMin = 8;

template <int MODE, u32 FMT, bool BLEND, bool DITHER, bool MASK>
void shade_span(const PixState& p, int y, const GeSpanPixel* px, const u16* zs, int n);

// The depth stage of pixel (x, y) at depth z, after shading (ge_shade_span with depths).
inline bool late_depth(const PixState& p, int x, int y, u16 z) { return p.depth(p, x, y, z); }

// x * 255 / 31 for 0 <= x <= 31 as 8x + 7x / 31, and x * 255 / 63 for 0 <= x <= 63 as
// 4x + x / 21, the small divisions by a multiply-high (exact over these ranges).
inline __m128i widen5_x8(__m128i x) {
  return _mm_add_epi16(_mm_slli_epi16(x, 3),
                       _mm_mulhi_epu16(_mm_mullo_epi16(x, _mm_set1_epi16(7)), _mm_set1_epi16(2115)));
}
inline __m128i widen6_x8(__m128i x) {
  return _mm_add_epi16(_mm_slli_epi16(x, 2), _mm_mulhi_epu16(x, _mm_set1_epi16(3121)));
}

// div255 in unsigned 16-bit lanes: every product of two bytes and the sums on the way fit.
inline __m128i div255_x8(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Eight pixels, one channel (0-255) a register.
struct Px8 {
  __m128i r, g, b, a;
};

// Eight 16-bit framebuffer pixels widened as read_px does.
template <u32 FMT>
inline Px8 unpack16_x8(__m128i d) {
  const __m128i m5 = _mm_set1_epi16(31);
  if constexpr (FMT == 0) {
    return {widen5_x8(_mm_and_si128(d, m5)), widen6_x8(_mm_and_si128(_mm_srli_epi16(d, 5), _mm_set1_epi16(63))),
            widen5_x8(_mm_srli_epi16(d, 11)), _mm_set1_epi16(255)};
  } else if constexpr (FMT == 1) {
    return {widen5_x8(_mm_and_si128(d, m5)), widen5_x8(_mm_and_si128(_mm_srli_epi16(d, 5), m5)),
            widen5_x8(_mm_and_si128(_mm_srli_epi16(d, 10), m5)),
            _mm_and_si128(_mm_srai_epi16(d, 15), _mm_set1_epi16(255))};
  } else {
    const __m128i m4 = _mm_set1_epi16(15), k17 = _mm_set1_epi16(17);
    return {_mm_mullo_epi16(_mm_and_si128(d, m4), k17), _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(d, 4), m4), k17),
            _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(d, 8), m4), k17), _mm_mullo_epi16(_mm_srli_epi16(d, 12), k17)};
  }
}

// Eight pixels packed as pack_px does.
template <u32 FMT>
inline __m128i pack16_x8(const Px8& c) {
  if constexpr (FMT == 0) {
    return _mm_or_si128(_mm_or_si128(_mm_srli_epi16(c.r, 3), _mm_slli_epi16(_mm_srli_epi16(c.g, 2), 5)),
                        _mm_slli_epi16(_mm_srli_epi16(c.b, 3), 11));
  } else if constexpr (FMT == 1) {
    return _mm_or_si128(
        _mm_or_si128(_mm_srli_epi16(c.r, 3), _mm_slli_epi16(_mm_srli_epi16(c.g, 3), 5)),
        _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(c.b, 3), 10), _mm_slli_epi16(_mm_srli_epi16(c.a, 7), 15)));
  } else {
    return _mm_or_si128(
        _mm_or_si128(_mm_srli_epi16(c.r, 4), _mm_slli_epi16(_mm_srli_epi16(c.g, 4), 4)),
        _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(c.b, 4), 8), _mm_slli_epi16(_mm_srli_epi16(c.a, 4), 12)));
  }
}

// Eight packed RGBA colours (two registers of four) to one channel a register.
inline Px8 split_rgba_x8(__m128i c0, __m128i c1) {
  // Low and high halves of each word, sign-extended so that the saturating pack keeps them.
  const __m128i rg =
      _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(c0, 16), 16), _mm_srai_epi32(_mm_slli_epi32(c1, 16), 16));
  const __m128i ba = _mm_packs_epi32(_mm_srai_epi32(c0, 16), _mm_srai_epi32(c1, 16));
  const __m128i byte = _mm_set1_epi16(0xFF);
  return {_mm_and_si128(rg, byte), _mm_srli_epi16(rg, 8), _mm_and_si128(ba, byte), _mm_srli_epi16(ba, 8)};
}

// The store stage: n pixels of row y, colours col[0 .. n - 1] (packed RGBA, channels 0-255)
// in columns xs[0 .. n - 1], inside the scissor, dithered and masked as the state says.
// Returns how many are stored not black.
template <u32 FMT, bool BLEND>
[[gnu::always_inline]] inline u64 store_row_x8(const PixState& p, int y, const u32* col, const int* xs, int n) {
  constexpr u32 kBpp = bytes_per_pixel<FMT>();
  u64 nonblack = 0;
  const __m128i byte = _mm_set1_epi16(0xFF), step_lo = _mm_setr_epi32(0, 1, 2, 3), step_hi = _mm_setr_epi32(4, 5, 6, 7);
  // The row's dither offsets by column, repeated: eight consecutive columns from x take
  // dither_row[x & 3 ..].
  const bool dithering = FMT != 3 && p.dithering;
  alignas(16) s16 dither_row[12];
  for (int k = 0; k < 12; ++k) dither_row[k] = dithering ? p.dither[y & 3][k & 3] : 0;
  // The write masks, a channel a register.
  const bool masked = p.mask_rgb || p.mask_a;
  const __m128i mask_r = _mm_set1_epi16((short)(p.mask_rgb & 0xFF)),
                mask_g = _mm_set1_epi16((short)((p.mask_rgb >> 8) & 0xFF)),
                mask_b = _mm_set1_epi16((short)((p.mask_rgb >> 16) & 0xFF)), mask_a = _mm_set1_epi16((short)p.mask_a);
  for (int j = 0; j < n; j += 8) {
    const int m = n - j < 8 ? n - j : 8;
    // The arrays here are filled element by element or by whole registers rather than zeroed
    // by memset: in the sanitizer build a memset or memcpy is a call into its runtime, two calls
    // for every eight pixels.
    alignas(16) u32 tail[8];
    const u32* c = col + j;
    if (m < 8) {
      for (int i = 0; i < 8; ++i) tail[i] = i < m ? c[i] : 0;
      c = tail;
    }
    Px8 s = split_rgba_x8(_mm_loadu_si128((const __m128i*)c), _mm_loadu_si128((const __m128i*)(c + 4)));
    // Eight pixels in consecutive columns whose bytes do not wrap around the guest space.
    const u32 addr = p.fb_base + ((u32)y * p.fb_w + (u32)xs[j]) * kBpp;
    bool run = false;
    if (m == 8 && (addr & kGuestAddrMask) <= kGuestAddrMask - (8 * kBpp - 1)) {
      const __m128i x0 = _mm_set1_epi32(xs[j]);
      const __m128i e0 = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i*)(xs + j)), _mm_add_epi32(x0, step_lo));
      const __m128i e1 = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i*)(xs + j + 4)), _mm_add_epi32(x0, step_hi));
      run = _mm_movemask_epi8(_mm_and_si128(e0, e1)) == 0xFFFF;
    }
    u8* const at = guest_ptr(p.ram, addr);
    alignas(16) u8 buf[8 * kBpp];
    if (!run && m < 8) {
      _mm_store_si128((__m128i*)buf, _mm_setzero_si128());
      if constexpr (kBpp == 4) _mm_store_si128((__m128i*)(buf + 16), _mm_setzero_si128());
    }
    Px8 dp{};
    if (BLEND || masked) {
      if (!run) {
        for (int i = 0; i < m; ++i) std::memcpy(&buf[i * kBpp], fb_pixel(p, xs[j + i], y, kBpp), kBpp);
      }
      const u8* const from = run ? at : buf;
      if constexpr (FMT == 3) {
        dp = split_rgba_x8(_mm_loadu_si128((const __m128i*)from), _mm_loadu_si128((const __m128i*)(from + 16)));
      } else {
        dp = unpack16_x8<FMT>(_mm_loadu_si128((const __m128i*)from));
      }
    }
    if constexpr (BLEND) {
      const __m128i ia = _mm_sub_epi16(byte, s.a);
      s.r = _mm_min_epi16(_mm_add_epi16(div255_x8(_mm_mullo_epi16(s.r, s.a)), div255_x8(_mm_mullo_epi16(dp.r, ia))),
                          byte);
      s.g = _mm_min_epi16(_mm_add_epi16(div255_x8(_mm_mullo_epi16(s.g, s.a)), div255_x8(_mm_mullo_epi16(dp.g, ia))),
                          byte);
      s.b = _mm_min_epi16(_mm_add_epi16(div255_x8(_mm_mullo_epi16(s.b, s.a)), div255_x8(_mm_mullo_epi16(dp.b, ia))),
                          byte);
      s.a = _mm_min_epi16(_mm_add_epi16(s.a, dp.a), byte);
    }
    if (dithering) {
      __m128i d;
      if (run) {
        d = _mm_loadu_si128((const __m128i*)(dither_row + (xs[j] & 3)));
      } else {
        alignas(16) s16 lanes[8];
        for (int i = 0; i < 8; ++i) lanes[i] = i < m ? dither_row[xs[j + i] & 3] : 0;
        d = _mm_load_si128((const __m128i*)lanes);
      }
      const __m128i zero = _mm_setzero_si128();
      s.r = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(s.r, d), zero), byte);
      s.g = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(s.g, d), zero), byte);
      s.b = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(s.b, d), zero), byte);
    }
    if (masked) {
      // The masked bits of each channel keep the stored pixel's.
      s.r = _mm_or_si128(_mm_andnot_si128(mask_r, s.r), _mm_and_si128(dp.r, mask_r));
      s.g = _mm_or_si128(_mm_andnot_si128(mask_g, s.g), _mm_and_si128(dp.g, mask_g));
      s.b = _mm_or_si128(_mm_andnot_si128(mask_b, s.b), _mm_and_si128(dp.b, mask_b));
      s.a = _mm_or_si128(_mm_andnot_si128(mask_a, s.a), _mm_and_si128(dp.a, mask_a));
    }
    const int black =
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(_mm_or_si128(s.r, s.g), s.b), _mm_setzero_si128()));
    nonblack += (u64)(m - ge_popcount((u32)black & ((1u << (2 * m)) - 1)) / 2);
    u8* const to = run ? at : buf;
    if constexpr (FMT == 3) {
      const __m128i rg = _mm_or_si128(s.r, _mm_slli_epi16(s.g, 8)), ba = _mm_or_si128(s.b, _mm_slli_epi16(s.a, 8));
      _mm_storeu_si128((__m128i*)to, _mm_unpacklo_epi16(rg, ba));
      _mm_storeu_si128((__m128i*)(to + 16), _mm_unpackhi_epi16(rg, ba));
    } else {
      _mm_storeu_si128((__m128i*)to, pack16_x8<FMT>(s));
    }
    if (!run) {
      for (int i = 0; i < m; ++i) std::memcpy(fb_pixel(p, xs[j + i], y, kBpp), &buf[i * kBpp], kBpp);
    }
  }
  return nonblack;
}

inline void add_row_counters(const PixState& p, u64 written, u64 nonblack) {
  g_ge_pixels += written;
  g_list_writes += written;
  g_list_nonblack += nonblack;
  if (g_ge_in3d) {
    g_ge_stat.px3d += (u32)written;
  } else {
    g_ge_stat.px2d += (u32)written;
  }
  if (p.stat_on)
    for (u64 i = 0; i < written; ++i) ge_stat_note_fb(p.fb_base);
}

// A row through the texture function MODE (-1 untextured), then the store stage (shade_span
// for short rows). Pixels with a channel outside 0-255 (an untextured vertex colour) are written at
// once, as write_px would.
template <int MODE, u32 FMT, bool BLEND>
void shade_span_x8(const PixState& p, int y, const GeSpanPixel* px, const u16* zs, int n) {
  if (n < kStoreRowMin) {
    p.span_short(p, y, px, zs, n);
    return;
  }
  constexpr int kChunk = 128;
  u32 tex[kChunk];
  u32 col[kChunk];
  int xs[kChunk];
  u64 written = 0, nonblack = 0;
  for (int base = 0; base < n; base += kChunk) {
    const int m = n - base < kChunk ? n - base : kChunk;
    if constexpr (MODE >= 0) ge_sample_tex_row(px + base, m, tex);
    int k = 0;
    for (int i = 0; i < m; ++i) {
      const GeSpanPixel& q = px[base + i];
      int r = q.r, g = q.g, b = q.b, a = q.a;
      if (!combine_tex<MODE>(p, MODE >= 0 ? tex[i] : 0, r, g, b, a)) continue;
      apply_fog(p, q.fog, r, g, b);
      if (zs && !late_depth(p, q.x, y, zs[base + i])) continue;
      if (!inside(p, q.x, y)) continue;
      if (MODE < 0 && (u32)(r | g | b | a) > 255) {
        const bool dither = FMT != 3 && p.dithering, mask = p.mask_rgb || p.mask_a;
        if (dither && mask) {
          write_core<FMT, BLEND, true, true>(p, q.x, y, r, g, b, a);
        } else if (dither) {
          write_core<FMT, BLEND, true, false>(p, q.x, y, r, g, b, a);
        } else if (mask) {
          write_core<FMT, BLEND, false, true>(p, q.x, y, r, g, b, a);
        } else {
          write_core<FMT, BLEND, false, false>(p, q.x, y, r, g, b, a);
        }
        ++written;
        nonblack += (r | g | b) != 0;
        continue;
      }
      col[k] = (u32)r | (u32)g << 8 | (u32)b << 16 | (u32)a << 24;
      xs[k++] = q.x;
    }
    written += (u64)k;
    nonblack += store_row_x8<FMT, BLEND>(p, y, col, xs, k);
  }
  add_row_counters(p, written, nonblack);
}

// [texture function + 1][format][blend]
template <int MODE>
constexpr SpanFn k_span_x8_mode[4][2] = {
    {shade_span_x8<MODE, 0, false>, shade_span_x8<MODE, 0, true>},
    {shade_span_x8<MODE, 1, false>, shade_span_x8<MODE, 1, true>},
    {shade_span_x8<MODE, 2, false>, shade_span_x8<MODE, 2, true>},
    {shade_span_x8<MODE, 3, false>, shade_span_x8<MODE, 3, true>},
};

SpanFn pick_span_x8(int mode, u32 fmt, bool blend) {
  switch (mode) {
    case -1: return k_span_x8_mode<-1>[fmt][blend];
    case 0: return k_span_x8_mode<0>[fmt][blend];
    case 1: return k_span_x8_mode<1>[fmt][blend];
    case 2: return k_span_x8_mode<2>[fmt][blend];
    case 3: return k_span_x8_mode<3>[fmt][blend];
    default: return k_span_x8_mode<4>[fmt][blend];
  }
}

// ---- rows ----------------------------------------------------------------------------------

// A row of pixels through the texture function MODE and the write, both inlined: one
// function per texture function x framebuffer format x blending x dithering x write masks.
// The row's texels are sampled first, in one call (the texture sampler specialised per format,
// layout and filter), then combined pixel by pixel; the pixel counters are added once a row.
template <int MODE, u32 FMT, bool BLEND, bool DITHER, bool MASK>
void shade_span(const PixState& p, int y, const GeSpanPixel* px, const u16* zs, int n) {
  constexpr int kChunk = 128;
  u32 tex[kChunk];
  u64 written = 0, nonblack = 0;
  for (int base = 0; base < n; base += kChunk) {
    const int m = n - base < kChunk ? n - base : kChunk;
    if constexpr (MODE >= 0) ge_sample_tex_row(px + base, m, tex);
    for (int i = 0; i < m; ++i) {
      const GeSpanPixel& q = px[base + i];
      int r = q.r, g = q.g, b = q.b, a = q.a;
      if (!combine_tex<MODE>(p, MODE >= 0 ? tex[i] : 0, r, g, b, a)) continue;
      apply_fog(p, q.fog, r, g, b);
      if (zs && !late_depth(p, q.x, y, zs[base + i])) continue;
      if (!write_core<FMT, BLEND, DITHER, MASK>(p, q.x, y, r, g, b, a)) continue;
      ++written;
      nonblack += (r | g | b) != 0;
    }
  }
  add_row_counters(p, written, nonblack);
}

// The same pixel by pixel, each texel sampled just before its pixel is written: for a texture
// that may lie in the framebuffer, whose texels the row's own writes can change.
template <int MODE>
void shade_span_each(const PixState& p, int y, const GeSpanPixel* px, const u16* zs, int n) {
  for (int i = 0; i < n; ++i) {
    int r = px[i].r, g = px[i].g, b = px[i].b, a = px[i].a;
    if (!shade_tex<MODE>(p, px[i].u, px[i].v, r, g, b, a)) continue;
    apply_fog(p, px[i].fog, r, g, b);
    if (zs && !late_depth(p, px[i].x, y, zs[i])) continue;
    p.write(p, px[i].x, y, r, g, b, a);
  }
}

// The commonest rows, modulated texels, opaque or blended source-alpha-over, dithered and
// masked or not, with the four channels of a pixel in the lanes of one
// SSE4.1 register (32-bit multiplies, min and max): the same arithmetic as combine_tex<0>,
// apply_fog and write_core, channel by channel, pixel by pixel or, with COLLECT, up to the
// store stage (store_row_x8). With ROWS the pixels may come from several rows, pixel i from
// row ys[i]: short rows are then textured and shaded together, in one pass. With depths zs,
// each pixel shade keeps goes through the depth stage before it is written. The pixels are
// inside the scissor (ge_shade_span): it is not tested again.
static_assert(offsetof(GeSpanPixel, a) == offsetof(GeSpanPixel, r) + 12, "r, g, b, a load as one vector");

__attribute__((target("sse4.1"))) inline __m128i div255_sse41(__m128i x) {
  return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_set1_epi32(1)), _mm_srli_epi32(x, 8)), 8);
}

// Two pixels' colours a register, for AVX2: each half the operations of modulate_span_as's
// pixel in the same order (texture function, clamp, fog), fog chosen per half by mask.
struct PairShade {
  __m256i twice, fogc;
  bool tex_alpha;
};
__attribute__((target("avx2,popcnt"))) inline PairShade pair_shade(const PixState& p) {
  return {p.doubling ? _mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0) : _mm256_setzero_si256(),
          _mm256_setr_epi32(p.fog[0], p.fog[1], p.fog[2], 0, p.fog[0], p.fog[1], p.fog[2], 0), p.tex_alpha};
}
// Pixels q0 and q1 of texels tex[0] and tex[1].
__attribute__((target("avx2,popcnt"))) inline __m256i shade_pair(const PairShade& k, const GeSpanPixel& q0,
                                                                 const GeSpanPixel& q1, const u32* tex) {
  const __m256i v =
      _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(&q1.r), reinterpret_cast<const __m128i*>(&q0.r));
  const __m256i t = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tex)));
  __m256i c = _mm256_srai_epi32(
      _mm256_mullo_epi32(_mm256_add_epi32(t, _mm256_and_si256(t, k.twice)), _mm256_add_epi32(v, _mm256_set1_epi32(1))),
      8);
  if (!k.tex_alpha) c = _mm256_blend_epi16(c, v, 0xC0);
  c = _mm256_min_epi32(_mm256_max_epi32(c, _mm256_setzero_si256()), _mm256_set1_epi32(255));
  const bool fog0 = q0.fog < 256, fog1 = q1.fog < 256;
  if (fog0 || fog1) {
    const int f0 = q0.fog < 0 ? 0 : q0.fog, f1 = q1.fog < 0 ? 0 : q1.fog;
    const __m256i f = _mm256_setr_epi32(f0, f0, f0, f0, f1, f1, f1, f1);
    const __m256i fogged = _mm256_blend_epi16(
        _mm256_add_epi32(k.fogc, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(c, k.fogc), f), 8)), c, 0xC0);
    const __m256i use = _mm256_setr_epi32(-fog0, -fog0, -fog0, -fog0, -fog1, -fog1, -fog1, -fog1);
    c = _mm256_blendv_epi8(c, fogged, use);
  }
  return c;
}
// One pixel as shade_pair shades each of two (an odd last pixel).
__attribute__((target("avx2,popcnt"))) inline __m128i shade_one(const PairShade& k, const GeSpanPixel& q, u32 texel) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&q.r));
  const __m128i t = _mm_cvtepu8_epi32(_mm_cvtsi32_si128((int)texel));
  __m128i c = _mm_srai_epi32(_mm_mullo_epi32(_mm_add_epi32(t, _mm_and_si128(t, _mm256_castsi256_si128(k.twice))),
                                             _mm_add_epi32(v, _mm_set1_epi32(1))),
                             8);
  if (!k.tex_alpha) c = _mm_blend_epi16(c, v, 0xC0);
  c = _mm_min_epi32(_mm_max_epi32(c, _mm_setzero_si128()), _mm_set1_epi32(255));
  if (q.fog < 256) {
    const __m128i fc = _mm256_castsi256_si128(k.fogc);
    const __m128i f = _mm_set1_epi32(q.fog < 0 ? 0 : q.fog);
    const __m128i fogged = _mm_add_epi32(fc, _mm_srai_epi32(_mm_mullo_epi32(_mm_sub_epi32(c, fc), f), 8));
    c = _mm_blend_epi16(fogged, c, 0xC0);
  }
  return c;
}
// The four channels' bytes of each half of c (two pixels) in the low words of two registers.
__attribute__((target("avx2,popcnt"))) inline void pack_pair(__m256i c, u32& c0, u32& c1) {
  const __m256i words = _mm256_packus_epi32(c, c);
  const __m256i bytes = _mm256_packus_epi16(words, words);
  c0 = (u32)_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes));
  c1 = (u32)_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1));
}
__attribute__((target("avx2,popcnt"))) inline u32 pack_one(__m128i c) {
  const __m128i words = _mm_packus_epi32(c, c);
  return (u32)_mm_cvtsi128_si32(_mm_packus_epi16(words, words));
}

// Eight pixels at a time, for AVX2: each channel of the eight in the lanes of a register,
// every lane the operations shade_pair does to its pixel's channel, in the same order.
struct EightShade {
  __m128i doubling;  // the shift that doubles the colour channels of a texel: 1, or 0
  __m256i fog_r, fog_g, fog_b;
  bool tex_alpha;
};
__attribute__((target("avx2,popcnt"))) inline EightShade eight_shade(const PixState& p) {
  return {_mm_cvtsi32_si128(p.doubling ? 1 : 0), _mm256_set1_epi32(p.fog[0]), _mm256_set1_epi32(p.fog[1]),
          _mm256_set1_epi32(p.fog[2]), p.tex_alpha};
}
// The halves at `offset` of records q[0] and q[4], sixteen bytes each, in one register.
__attribute__((target("avx2,popcnt"))) inline __m256i record_halves(const GeSpanPixel* q, size_t offset) {
  const u8* const lo = reinterpret_cast<const u8*>(q) + offset;
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(lo + 4 * sizeof(GeSpanPixel)),
                             reinterpret_cast<const __m128i*>(lo));
}
// A texel channel times the vertex's (shade_pair's texture function), clamped, and fogged in
// the lanes of `fogged` (f: the fog factors, at least 0).
__attribute__((target("avx2,popcnt"))) inline __m256i modulate8(__m256i t, __m256i v) {
  return _mm256_srai_epi32(_mm256_mullo_epi32(t, _mm256_add_epi32(v, _mm256_set1_epi32(1))), 8);
}
__attribute__((target("avx2,popcnt"))) inline __m256i clamp8(__m256i c) {
  return _mm256_min_epi32(_mm256_max_epi32(c, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}
__attribute__((target("avx2,popcnt"))) inline __m256i fog8(__m256i c, __m256i fc, __m256i f, __m256i fogged) {
  return _mm256_blendv_epi8(
      c, _mm256_add_epi32(fc, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(c, fc), f), 8)), fogged);
}
// Pixels q[0 .. 7] of texels tex[0 .. 7], packed as pack_pair packs each (pixel k in 32-bit lane
// k), their columns into xs and the bits of those whose red, green or blue is not 0 into
// coloured. Each record's halves (x, u, v, fog) and (r, g, b, a) are loaded as the rows stored
// them, sixteen bytes each, and transposed.
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline __m256i shade_eight(const EightShade& k,
                                                                                         const GeSpanPixel* q,
                                                                                         const u32* tex, __m256i& xs,
                                                                                         u32& coloured) {
  static_assert(offsetof(GeSpanPixel, r) == 16, "a record's second half is its colour");
  // The records' colours: c0 .. c3 hold pixels (0, 4) .. (3, 7); r, g, b, a in lanes 0 .. 7.
  const __m256i c0 = record_halves(q, 16), c1 = record_halves(q + 1, 16), c2 = record_halves(q + 2, 16),
                c3 = record_halves(q + 3, 16);
  const __m256i t0 = _mm256_unpacklo_epi32(c0, c1), t1 = _mm256_unpackhi_epi32(c0, c1),
                t2 = _mm256_unpacklo_epi32(c2, c3), t3 = _mm256_unpackhi_epi32(c2, c3);
  const __m256i vr = _mm256_unpacklo_epi64(t0, t2), vg = _mm256_unpackhi_epi64(t0, t2),
                vb = _mm256_unpacklo_epi64(t1, t3), va = _mm256_unpackhi_epi64(t1, t3);
  // Their columns and fog factors.
  const __m256i h0 = record_halves(q, 0), h1 = record_halves(q + 1, 0), h2 = record_halves(q + 2, 0),
                h3 = record_halves(q + 3, 0);
  xs = _mm256_unpacklo_epi64(_mm256_unpacklo_epi32(h0, h1), _mm256_unpacklo_epi32(h2, h3));
  const __m256i fog = _mm256_unpackhi_epi64(_mm256_unpackhi_epi32(h0, h1), _mm256_unpackhi_epi32(h2, h3));
  // The texels' channels.
  const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tex));
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i tr = _mm256_sll_epi32(_mm256_and_si256(t, byte), k.doubling),
                tg = _mm256_sll_epi32(_mm256_and_si256(_mm256_srli_epi32(t, 8), byte), k.doubling),
                tb = _mm256_sll_epi32(_mm256_and_si256(_mm256_srli_epi32(t, 16), byte), k.doubling),
                ta = _mm256_srli_epi32(t, 24);
  __m256i r = clamp8(modulate8(tr, vr)), g = clamp8(modulate8(tg, vg)), b = clamp8(modulate8(tb, vb));
  const __m256i a = clamp8(k.tex_alpha ? modulate8(ta, va) : va);
  const __m256i fogged = _mm256_cmpgt_epi32(_mm256_set1_epi32(256), fog);
  if (!_mm256_testz_si256(fogged, fogged)) {
    const __m256i f = _mm256_max_epi32(fog, _mm256_setzero_si256());
    r = fog8(r, k.fog_r, f, fogged);
    g = fog8(g, k.fog_g, f, fogged);
    b = fog8(b, k.fog_b, f, fogged);
  }
  const __m256i rgb = _mm256_or_si256(_mm256_or_si256(r, g), b);
  coloured = ~(u32)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(rgb, _mm256_setzero_si256()))) & 0xFF;
  // Bytes r0 .. r3 g0 .. g3 b0 .. b3 a0 .. a3 in each half, then pixel by pixel.
  const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(r, g), _mm256_packus_epi32(b, a));
  return _mm256_shuffle_epi8(bytes, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
                                                     1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
}

// The plain case of the waiting rows on an 8888 framebuffer (no blending, alpha test, depth
// stage, dithering or masks): pixels 0 .. m - 1 of px, their texels in tex, two pixels a
// register (shade_pair), written in their order. Counts them into written and nonblack.
__attribute__((target("avx2,popcnt"))) void modulate_rows_8888_avx2(const PixState& p, const u16* ys,
                                                                    const GeSpanPixel* px, const u32* tex, int m,
                                                                    u64& written, u64& nonblack) {
  const PairShade k = pair_shade(p);
  const __m128i rgb_mask = _mm_setr_epi32(-1, -1, -1, 0);
  u8* const ram = p.ram;
  const u32 fb_base = p.fb_base, fb_w = p.fb_w;
  int i = 0;
  if (m >= 8) {
    const EightShade k8 = eight_shade(p);
    const __m256i base = _mm256_set1_epi32((int)fb_base), width = _mm256_set1_epi32((int)fb_w),
                  in_ram = _mm256_set1_epi32((int)kGuestAddrMask);
    for (; i + 8 <= m; i += 8) {
      __m256i xs;
      u32 coloured;
      alignas(32) u32 packed[8], at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(packed), shade_eight(k8, px + i, tex + i, xs, coloured));
      // guest_ptr of fb_base + (y fb_w + x) 4, in wrapping 32-bit arithmetic as each pixel's.
      const __m256i y = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + i)));
      _mm256_store_si256(
          reinterpret_cast<__m256i*>(at),
          _mm256_and_si256(
              _mm256_add_epi32(base, _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(y, width), xs), 2)),
              in_ram));
#pragma GCC unroll 8
      for (int j = 0; j < 8; ++j) std::memcpy(ram + at[j], &packed[j], 4);
      written += 8;
      nonblack += (u64)_mm_popcnt_u32(coloured);
    }
  }
  for (; i + 1 < m; i += 2) {
    const __m256i c = shade_pair(k, px[i], px[i + 1], tex + i);
    u32 c0, c1;
    pack_pair(c, c0, c1);
    std::memcpy(guest_ptr(ram, fb_base + ((u32)ys[i] * fb_w + (u32)px[i].x) * 4), &c0, 4);
    std::memcpy(guest_ptr(ram, fb_base + ((u32)ys[i + 1] * fb_w + (u32)px[i + 1].x) * 4), &c1, 4);
    written += 2;
    nonblack += (u64)!_mm_testz_si128(_mm256_castsi256_si128(c), rgb_mask) +
                (u64)!_mm_testz_si128(_mm256_extracti128_si256(c, 1), rgb_mask);
  }
  if (i < m) {
    const __m128i c = shade_one(k, px[i], tex[i]);
    const u32 packed = pack_one(c);
    std::memcpy(guest_ptr(ram, fb_base + ((u32)ys[i] * fb_w + (u32)px[i].x) * 4), &packed, 4);
    ++written;
    nonblack += !_mm_testz_si128(c, rgb_mask);
  }
}

// The colours and columns of a row's pixels 0 .. m - 1 for the store stage (store_row_x8),
// without alpha test or depth stage, two pixels a register (shade_pair).
__attribute__((target("avx2,popcnt"))) void modulate_collect_avx2(const PixState& p, const GeSpanPixel* px,
                                                                  const u32* tex, int m, u32* col, int* xs) {
  const PairShade k = pair_shade(p);
  int i = 0;
  if (m >= 8) {
    const EightShade k8 = eight_shade(p);
    for (; i + 8 <= m; i += 8) {
      __m256i x;
      u32 coloured;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + i), shade_eight(k8, px + i, tex + i, x, coloured));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs + i), x);
    }
  }
  for (; i + 1 < m; i += 2) {
    pack_pair(shade_pair(k, px[i], px[i + 1], tex + i), col[i], col[i + 1]);
    xs[i] = px[i].x;
    xs[i + 1] = px[i + 1].x;
  }
  if (i < m) {
    col[i] = pack_one(shade_one(k, px[i], tex[i]));
    xs[i] = px[i].x;
  }
}

// Sixteen 8888 pixels (lo: 0-7, hi: 8-15) to one channel a register of sixteen 16-bit lanes, as
// split_rgba_x8 splits eight; the packs leave them in the order 0-3, 8-11, 4-7, 12-15, which
// the unpacks of the store undo.
__attribute__((target("avx2,popcnt"))) inline void split_rgba_x16(__m256i lo, __m256i hi, __m256i& r, __m256i& g,
                                                                  __m256i& b, __m256i& a) {
  const __m256i rg = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(lo, 16), 16),
                                        _mm256_srai_epi32(_mm256_slli_epi32(hi, 16), 16));
  const __m256i ba = _mm256_packs_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16));
  const __m256i byte = _mm256_set1_epi16(0xFF);
  r = _mm256_and_si256(rg, byte);
  g = _mm256_srli_epi16(rg, 8);
  b = _mm256_and_si256(ba, byte);
  a = _mm256_srli_epi16(ba, 8);
}
__attribute__((target("avx2,popcnt"))) inline __m256i div255_x16(__m256i x) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}

// store_row_x8 for an 8888 framebuffer on AVX2: sixteen pixels in consecutive columns at a
// time, one channel of the sixteen to a register, with store_row_x8's arithmetic lane by lane;
// any other group of pixels goes to store_row_x8.
template <bool BLEND>
__attribute__((target("avx2,popcnt"))) u64 store_row_8888_avx2(const PixState& p, int y, const u32* col, const int* xs,
                                                               int n) {
  u64 nonblack = 0;
  const __m256i byte = _mm256_set1_epi16(0xFF);
  const __m256i step_lo = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                step_hi = _mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15);
  const bool masked = p.mask_rgb || p.mask_a;
  const __m256i mask_r = _mm256_set1_epi16((short)(p.mask_rgb & 0xFF)),
                mask_g = _mm256_set1_epi16((short)((p.mask_rgb >> 8) & 0xFF)),
                mask_b = _mm256_set1_epi16((short)((p.mask_rgb >> 16) & 0xFF)),
                mask_a = _mm256_set1_epi16((short)p.mask_a);
  int j = 0;
  for (; j + 16 <= n; j += 16) {
    // Sixteen pixels in consecutive columns whose bytes do not wrap around the guest space.
    const u32 addr = p.fb_base + ((u32)y * p.fb_w + (u32)xs[j]) * 4;
    const __m256i x0 = _mm256_set1_epi32(xs[j]);
    const __m256i e0 = _mm256_cmpeq_epi32(_mm256_loadu_si256((const __m256i*)(xs + j)), _mm256_add_epi32(x0, step_lo));
    const __m256i e1 =
        _mm256_cmpeq_epi32(_mm256_loadu_si256((const __m256i*)(xs + j + 8)), _mm256_add_epi32(x0, step_hi));
    if ((addr & kGuestAddrMask) > kGuestAddrMask - 63 || _mm256_movemask_epi8(_mm256_and_si256(e0, e1)) != -1) {
      nonblack += store_row_x8<3, BLEND>(p, y, col + j, xs + j, 16);
      continue;
    }
    __m256i r, g, b, a;
    split_rgba_x16(_mm256_loadu_si256((const __m256i*)(col + j)), _mm256_loadu_si256((const __m256i*)(col + j + 8)), r,
                   g, b, a);
    u8* const at = guest_ptr(p.ram, addr);
    __m256i dr, dg, db, da;
    if (BLEND || masked)
      split_rgba_x16(_mm256_loadu_si256((const __m256i*)at), _mm256_loadu_si256((const __m256i*)(at + 32)), dr, dg, db,
                     da);
    if constexpr (BLEND) {
      const __m256i ia = _mm256_sub_epi16(byte, a);
      r = _mm256_min_epi16(
          _mm256_add_epi16(div255_x16(_mm256_mullo_epi16(r, a)), div255_x16(_mm256_mullo_epi16(dr, ia))), byte);
      g = _mm256_min_epi16(
          _mm256_add_epi16(div255_x16(_mm256_mullo_epi16(g, a)), div255_x16(_mm256_mullo_epi16(dg, ia))), byte);
      b = _mm256_min_epi16(
          _mm256_add_epi16(div255_x16(_mm256_mullo_epi16(b, a)), div255_x16(_mm256_mullo_epi16(db, ia))), byte);
      a = _mm256_min_epi16(_mm256_add_epi16(a, da), byte);
    }
    if (masked) {
      r = _mm256_or_si256(_mm256_andnot_si256(mask_r, r), _mm256_and_si256(dr, mask_r));
      g = _mm256_or_si256(_mm256_andnot_si256(mask_g, g), _mm256_and_si256(dg, mask_g));
      b = _mm256_or_si256(_mm256_andnot_si256(mask_b, b), _mm256_and_si256(db, mask_b));
      a = _mm256_or_si256(_mm256_andnot_si256(mask_a, a), _mm256_and_si256(da, mask_a));
    }
    const u32 black = (u32)_mm256_movemask_epi8(
        _mm256_cmpeq_epi16(_mm256_or_si256(_mm256_or_si256(r, g), b), _mm256_setzero_si256()));
    nonblack += (u64)(16 - _mm_popcnt_u32(black) / 2);
    const __m256i rg = _mm256_or_si256(r, _mm256_slli_epi16(g, 8)), ba = _mm256_or_si256(b, _mm256_slli_epi16(a, 8));
    _mm256_storeu_si256((__m256i*)at, _mm256_unpacklo_epi16(rg, ba));
    _mm256_storeu_si256((__m256i*)(at + 32), _mm256_unpackhi_epi16(rg, ba));
  }
  if (j < n) nonblack += store_row_x8<3, BLEND>(p, y, col + j, xs + j, n - j);
  return nonblack;
}

template <u32 FMT, bool BLEND, bool COLLECT, bool ROWS, bool EXTRAS, bool PAIRS = false>
[[gnu::always_inline]] __attribute__((target("sse4.1"))) inline void modulate_span_as(const PixState& p, int y,
                                                                                      const u16* ys,
                                                                                      const GeSpanPixel* px,
                                                                                      const u16* zs, int n) {
  static_assert(!(COLLECT && ROWS), "store_row_x8 stores one row");
  constexpr int kChunk = 128;
  u32 tex[kChunk];
  u32 col[kChunk];  // the colours and columns for store_row_x8
  int xs[kChunk];
  u64 written = 0, nonblack = 0;
  const __m128i one = _mm_set1_epi32(1), zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
  // Doubling adds the colour channels of the texel to themselves (not the alpha).
  const __m128i twice = p.doubling ? _mm_setr_epi32(-1, -1, -1, 0) : _mm_setzero_si128();
  const __m128i fogc = _mm_setr_epi32(p.fog[0], p.fog[1], p.fog[2], 0);
  const __m128i rgb_mask = _mm_setr_epi32(-1, -1, -1, 0);
  const bool dithering = EXTRAS && FMT != 3 && p.dithering;
  // The write masks of the four channels: their bits keep the stored pixel's.
  const bool masked = EXTRAS && (p.mask_rgb || p.mask_a);
  if constexpr (!EXTRAS) zs = nullptr;
  const __m128i masks = _mm_setr_epi32((int)(p.mask_rgb & 0xFF), (int)((p.mask_rgb >> 8) & 0xFF),
                                       (int)((p.mask_rgb >> 16) & 0xFF), (int)p.mask_a);
  for (int base = 0; base < n; base += kChunk) {
    const int m = n - base < kChunk ? n - base : kChunk;
    ge_sample_tex_row(px + base, m, tex);
    if constexpr (PAIRS && FMT == 3 && !BLEND && !COLLECT && ROWS && !EXTRAS) {
      if (!p.atest) {
        modulate_rows_8888_avx2(p, ys + base, px + base, tex, m, written, nonblack);
        continue;
      }
    }
    if constexpr (PAIRS && COLLECT && !EXTRAS) {
      if (!p.atest) {
        modulate_collect_avx2(p, px + base, tex, m, col, xs);
        written += (u64)m;
        if constexpr (FMT == 3) {
          nonblack += store_row_8888_avx2<BLEND>(p, y, col, xs, m);
        } else {
          nonblack += store_row_x8<FMT, BLEND>(p, y, col, xs, m);
        }
        continue;
      }
    }
    int k = 0;
    for (int i = 0; i < m; ++i) {
      const GeSpanPixel& q = px[base + i];
      const __m128i v = _mm_loadu_si128((const __m128i*)&q.r);
      const __m128i t = _mm_cvtepu8_epi32(_mm_cvtsi32_si128((int)tex[i]));
      __m128i c = _mm_srai_epi32(_mm_mullo_epi32(_mm_add_epi32(t, _mm_and_si128(t, twice)), _mm_add_epi32(v, one)), 8);
      if (!p.tex_alpha) c = _mm_blend_epi16(c, v, 0xC0);
      c = _mm_min_epi32(_mm_max_epi32(c, zero), full);
      int a = _mm_extract_epi32(c, 3);
      if (p.atest) {
        const bool pass = alpha_test(p, a);
        if (g_ge_in3d && p.stat_on) ge_stat_note_atest(p.textured ? p.tex_addr : 0, pass);
        if (!pass) {
          ++g_ge_stat.afail;
          continue;
        }
      }
      if (q.fog < 256) {
        const __m128i f = _mm_set1_epi32(q.fog < 0 ? 0 : q.fog);
        const __m128i fogged = _mm_add_epi32(fogc, _mm_srai_epi32(_mm_mullo_epi32(_mm_sub_epi32(c, fogc), f), 8));
        c = _mm_blend_epi16(fogged, c, 0xC0);
      }
      const int qy = ROWS ? (int)ys[base + i] : y;
      if (zs && !late_depth(p, q.x, qy, zs[base + i])) continue;
      if constexpr (COLLECT) {
        const __m128i words = _mm_packus_epi32(c, c);
        col[k] = (u32)_mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        xs[k++] = q.x;
        continue;
      }
      u8* at = fb_pixel(p, q.x, qy, bytes_per_pixel<FMT>());
      u32 dst = 0;
      if (BLEND || masked) dst = read_px<FMT>(at);
      if constexpr (BLEND) {
        const __m128i d = _mm_cvtepu8_epi32(_mm_cvtsi32_si128((int)dst));
        const __m128i sum = _mm_add_epi32(div255_sse41(_mm_mullo_epi32(c, _mm_set1_epi32(a))),
                                          div255_sse41(_mm_mullo_epi32(d, _mm_set1_epi32(255 - a))));
        const int da = (int)(dst >> 24);
        c = _mm_insert_epi32(_mm_min_epi32(sum, full), a + da > 255 ? 255 : a + da, 3);
      }
      if (dithering) {
        const __m128i d = _mm_and_si128(_mm_set1_epi32(p.dither[qy & 3][q.x & 3]), rgb_mask);
        c = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(c, d), zero), full);
      }
      if (masked)
        c = _mm_or_si128(_mm_andnot_si128(masks, c),
                         _mm_and_si128(_mm_cvtepu8_epi32(_mm_cvtsi32_si128((int)dst)), masks));
      if constexpr (FMT == 3) {
        const __m128i words = _mm_packus_epi32(c, c);
        const u32 packed = (u32)_mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(at, &packed, 4);
      } else {
        store_px<FMT>(at, _mm_cvtsi128_si32(c), _mm_extract_epi32(c, 1), _mm_extract_epi32(c, 2),
                      _mm_extract_epi32(c, 3));
      }
      ++written;
      nonblack += !_mm_testz_si128(c, rgb_mask);
    }
    if constexpr (COLLECT) {
      written += (u64)k;
      nonblack += store_row_x8<FMT, BLEND>(p, y, col, xs, k);
    }
  }
  add_row_counters(p, written, nonblack);
}

// The rows compiled for SSE4.1, and again for AVX2 (the same operations in the three-operand
// encodings, without the register copies the two-operand ones need).
template <u32 FMT, bool BLEND, bool COLLECT, bool ROWS, bool EXTRAS>
__attribute__((target("sse4.1"))) void modulate_span_sse41(const PixState& p, int y, const u16* ys,
                                                           const GeSpanPixel* px, const u16* zs, int n) {
  modulate_span_as<FMT, BLEND, COLLECT, ROWS, EXTRAS>(p, y, ys, px, zs, n);
}
template <u32 FMT, bool BLEND, bool COLLECT, bool ROWS, bool EXTRAS>
__attribute__((target("avx2,popcnt"))) void modulate_span_avx2(const PixState& p, int y, const u16* ys,
                                                               const GeSpanPixel* px, const u16* zs, int n) {
  modulate_span_as<FMT, BLEND, COLLECT, ROWS, EXTRAS, true>(p, y, ys, px, zs, n);
}
template <u32 FMT, bool BLEND, bool COLLECT, bool ROWS, bool EXTRAS, bool AVX2>
inline void modulate_span_at(const PixState& p, int y, const u16* ys, const GeSpanPixel* px, const u16* zs, int n) {
  if constexpr (AVX2) {
    modulate_span_avx2<FMT, BLEND, COLLECT, ROWS, EXTRAS>(p, y, ys, px, zs, n);
  } else {
    modulate_span_sse41<FMT, BLEND, COLLECT, ROWS, EXTRAS>(p, y, ys, px, zs, n);
  }
}

// EXTRAS: a depth stage after shading, dithering or write masks; rows without them take a
// function that does not look for them.
template <u32 FMT, bool BLEND, bool AVX2>
void modulate_span(const PixState& p, int y, const GeSpanPixel* px, const u16* zs, int n) {
  if (n >= kStoreRowMin) {
    // The store stage dithers and masks.
    if (zs) {
      modulate_span_at<FMT, BLEND, true, false, true, AVX2>(p, y, nullptr, px, zs, n);
    } else {
      modulate_span_at<FMT, BLEND, true, false, false, AVX2>(p, y, nullptr, px, zs, n);
    }
  } else if (zs || p.row_extras) {
    modulate_span_at<FMT, BLEND, false, false, true, AVX2>(p, y, nullptr, px, zs, n);
  } else {
    modulate_span_at<FMT, BLEND, false, false, false, AVX2>(p, y, nullptr, px, zs, n);
  }
}

template <u32 FMT, bool BLEND, bool AVX2>
void modulate_rows(const PixState& p, const u16* ys, const GeSpanPixel* px, const u16* zs, int n) {
  if (zs || p.row_extras) {
    modulate_span_at<FMT, BLEND, false, true, true, AVX2>(p, 0, ys, px, zs, n);
  } else {
    modulate_span_at<FMT, BLEND, false, true, false, AVX2>(p, 0, ys, px, zs, n);
  }
}

// [avx2][format][blend]
constexpr RowsFn k_modulate_rows[2][4][2] = {
    {{modulate_rows<0, false, false>, modulate_rows<0, true, false>},
     {modulate_rows<1, false, false>, modulate_rows<1, true, false>},
     {modulate_rows<2, false, false>, modulate_rows<2, true, false>},
     {modulate_rows<3, false, false>, modulate_rows<3, true, false>}},
    {{modulate_rows<0, false, true>, modulate_rows<0, true, true>},
     {modulate_rows<1, false, true>, modulate_rows<1, true, true>},
     {modulate_rows<2, false, true>, modulate_rows<2, true, true>},
     {modulate_rows<3, false, true>, modulate_rows<3, true, true>}},
};

// [avx2][format][blend]
constexpr SpanFn k_modulate_sse41[2][4][2] = {
    {{modulate_span<0, false, false>, modulate_span<0, true, false>},
     {modulate_span<1, false, false>, modulate_span<1, true, false>},
     {modulate_span<2, false, false>, modulate_span<2, true, false>},
     {modulate_span<3, false, false>, modulate_span<3, true, false>}},
    {{modulate_span<0, false, true>, modulate_span<0, true, true>},
     {modulate_span<1, false, true>, modulate_span<1, true, true>},
     {modulate_span<2, false, true>, modulate_span<2, true, true>},
     {modulate_span<3, false, true>, modulate_span<3, true, true>}},
};

// [blend][dither][mask] for one texture function and framebuffer format.
template <int MODE, u32 FMT>
constexpr SpanFn k_span_fmt[2][2][2] = {
    {{shade_span<MODE, FMT, false, false, false>, shade_span<MODE, FMT, false, false, true>},
     {shade_span<MODE, FMT, false, true, false>, shade_span<MODE, FMT, false, true, true>}},
    {{shade_span<MODE, FMT, true, false, false>, shade_span<MODE, FMT, true, false, true>},
     {shade_span<MODE, FMT, true, true, false>, shade_span<MODE, FMT, true, true, true>}},
};

template <int MODE>
SpanFn pick_span_mode(u32 fmt, bool blend, bool dither, bool mask) {
  switch (fmt) {
    case 0: return k_span_fmt<MODE, 0>[blend][dither][mask];
    case 1: return k_span_fmt<MODE, 1>[blend][dither][mask];
    case 2: return k_span_fmt<MODE, 2>[blend][dither][mask];
    default: return k_span_fmt<MODE, 3>[blend][dither][mask];
  }
}

// mode: the texture function, or -1 untextured.
SpanFn pick_span(int mode, u32 fmt, bool blend, bool dither, bool mask) {
  switch (mode) {
    case -1: return pick_span_mode<-1>(fmt, blend, dither, mask);
    case 0: return pick_span_mode<0>(fmt, blend, dither, mask);
    case 1: return pick_span_mode<1>(fmt, blend, dither, mask);
    case 2: return pick_span_mode<2>(fmt, blend, dither, mask);
    case 3: return pick_span_mode<3>(fmt, blend, dither, mask);
    default: return pick_span_mode<4>(fmt, blend, dither, mask);
  }
}

constexpr SpanFn k_span_each[5] = {shade_span_each<0>, shade_span_each<1>, shade_span_each<2>, shade_span_each<3>,
                                   shade_span_each<4>};

// Whether the current texture's bytes may overlap the framebuffer's (generously: whole rows of
// the larger of width and buffer width at four bytes a texel, eight rows more).
bool texture_in_framebuffer(const PixState& p) {
  const u64 tw = g_ge.tex_width > g_ge.tex_bufw ? g_ge.tex_width : g_ge.tex_bufw;
  const u64 tex0 = p.tex_addr & kGuestAddrMask, tex1 = tex0 + tw * 4 * ((u64)g_ge.tex_height + 8);
  const u64 fb0 = p.fb_base & kGuestAddrMask, fb1 = fb0 + (u64)p.fb_w * kGeScreenH * 4;
  return tex0 < fb1 && fb0 < tex1;
}

// ---- depth ---------------------------------------------------------------------------------

bool depth_off(const PixState&, int, int, int) { return true; }

template <u32 FUNC, bool WRITE>
bool depth_test(const PixState& p, int x, int y, int z) {
  const u32 index = (u32)y * p.z_stride + (u32)x;
  if (index > 0x21FFF) return false;
  const u32 nz = (u32)(z < 0 ? 0 : (z > 0xFFFF ? 0xFFFF : z));
  if (!ge_z_pass(FUNC, nz, p.zbuf[index])) {
    ++g_ge_stat.zfail;
    return false;
  }
  if constexpr (WRITE) p.zbuf[index] = (u16)nz;
  return true;
}

// [function][writes]
constexpr DepthFn k_depth[8][2] = {
    {depth_test<0, false>, depth_test<0, true>}, {depth_test<1, false>, depth_test<1, true>},
    {depth_test<2, false>, depth_test<2, true>}, {depth_test<3, false>, depth_test<3, true>},
    {depth_test<4, false>, depth_test<4, true>}, {depth_test<5, false>, depth_test<5, true>},
    {depth_test<6, false>, depth_test<6, true>}, {depth_test<7, false>, depth_test<7, true>},
};

void resolve(PixState& p) {
  p.valid = true;
  p.gen = g_ge_state_gen;
  p.ram = ge_ram();
  p.stat_on = ge_stat_enabled();
  p.fb_base = ge_framebuffer();
  p.fb_w = g_ge.fb_width ? g_ge.fb_width : 512;
  p.fmt = g_ge.fb_format & 3;
  p.sx1 = (int)g_ge.scissor_x1;
  p.sy1 = (int)g_ge.scissor_y1;
  p.sx2 = g_ge.scissor_x2 < 479 ? (int)g_ge.scissor_x2 : 479;
  p.sy2 = g_ge.scissor_y2 < 271 ? (int)g_ge.scissor_y2 : 271;

  p.clear = g_ge.clear_mode;
  p.clear_color = g_ge.clear_word & 0x100;
  p.clear_alpha = g_ge.clear_word & 0x200;

  u32 tf = g_ge.tex_func;
  p.doubling = tf & 0x10000;
  p.tex_alpha = tf & 0x100;
  for (int c = 0; c < 3; ++c) {
    p.env[c] = (int)((g_ge.tex_env >> (8 * c)) & 0xFF);
    p.fog[c] = (int)((g_ge.fog_color >> (8 * c)) & 0xFF);
    p.fix_a[c] = (int)((g_ge.blend_fix_a >> (8 * c)) & 0xFF);
    p.fix_b[c] = (int)((g_ge.blend_fix_b >> (8 * c)) & 0xFF);
  }
  p.textured = g_ge.tex_enable && !g_ge.clear_mode && g_ge.tex_addr != 0;
  p.tex_addr = g_ge.tex_addr;

  if (s_noatest < 0) s_noatest = switch_value(Switch::SR_NOATEST) != nullptr;
  p.atest = g_ge.alpha_test_enable && !s_noatest;
  p.atest_func = g_ge.alpha_test & 7;
  p.atest_ref = (g_ge.alpha_test >> 8) & 0xFF;
  p.atest_mask = (g_ge.alpha_test >> 16) & 0xFF;
  // The test sees the alpha under a mask of at most 8 bits: it rejects some pixel when it
  // fails one of the 256 byte values.
  p.atest_rejects = false;
  for (int a = 0; a < 256 && p.atest && !p.atest_rejects; ++a) p.atest_rejects = !alpha_test(p, a);
  if (!p.atest_rejects && !p.stat_on) p.atest = false;

  p.z_test = g_ge.z_test_enable;
  p.z_write = !g_ge.z_write_mask;
  p.z_func = g_ge.z_func & 7;
  p.z_stride = ge_zbuf_stride();
  p.zbuf = ge_zbuf_ptr();
  p.depth = p.z_test ? k_depth[p.z_func][p.z_write] : depth_off;

  p.src_factor = g_ge.blend_mode & 0xF;
  p.dst_factor = (g_ge.blend_mode >> 4) & 0xF;
  p.equation = (g_ge.blend_mode >> 8) & 7;
  p.alpha_over = p.src_factor == 2 && p.dst_factor == 3 && p.equation == 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) p.dither[r][c] = g_ge.dither[r][c];
  p.dithering = g_ge.dither_enable && p.fmt != 3;
  p.row_extras = p.dithering || g_ge.color_mask & 0xFFFFFF || g_ge.alpha_mask & 0xFF;
  p.mask_rgb = g_ge.color_mask & 0xFFFFFF;
  p.mask_a = g_ge.alpha_mask & 0xFF;

  if (p.clear) {
    p.shade = shade_clear;
    p.span = nullptr;
    p.rows = nullptr;
    p.write = k_write_clear[p.fmt];
  } else {
    const int mode = p.textured ? ((tf & 7) > 4 ? 4 : (int)(tf & 7)) : -1;
    const bool blend = g_ge.blend_enable, dither = g_ge.dither_enable && p.fmt != 3, mask = p.mask_rgb || p.mask_a;
    p.shade = mode >= 0 ? k_shade_tex[mode] : shade_tex<-1>;
    p.write = pick_write(p.fmt, blend, dither, mask);
    p.rows = nullptr;
    if (mode >= 0 && texture_in_framebuffer(p)) {
      p.span = k_span_each[mode];
    } else if (mode == 0 && (!blend || p.alpha_over) && ge_simd_level() >= kGeSimdSse41) {
      const bool avx2 = ge_simd_level() >= kGeSimdAvx2;
      p.span = k_modulate_sse41[avx2][p.fmt][blend];
      p.rows = k_modulate_rows[avx2][p.fmt][blend];
    } else if (!blend || p.alpha_over) {
      p.span = pick_span_x8(mode, p.fmt, blend);
      p.span_short = pick_span(mode, p.fmt, blend, dither, mask);
    } else {
      p.span = pick_span(mode, p.fmt, blend, dither, mask);
    }
  }
}

// The pipeline a thread draws with instead of s_px (ge_pixel_snap_use).
thread_local constinit const PixState* t_px_use = nullptr;

inline const PixState& resolved() {
  if (!s_px.valid || s_px.gen != g_ge_state_gen) resolve(s_px);
  return s_px;
}

inline const PixState& pix() {
  if (const PixState* use = t_px_use) return *use;
  return resolved();
}

}  // namespace

struct GePixelSnap {
  PixState p;
};

GePixelSnap* ge_pixel_snap_new() { return new GePixelSnap; }
void ge_pixel_snap_delete(GePixelSnap* snap) { delete snap; }
void ge_pixel_snap_take(GePixelSnap* snap) { snap->p = resolved(); }
void ge_pixel_snap_use(const GePixelSnap* snap) { t_px_use = snap ? &snap->p : nullptr; }

int shade(f32 u, f32 v, int fog, int r, int g, int b, int a, int& R, int& G, int& B, int& A) {
  const PixState& p = pix();
  if (!p.shade(p, u, v, r, g, b, a)) return 0;
  apply_fog(p, fog, r, g, b);
  R = r;
  G = g;
  B = b;
  A = a;
  return 1;
}

void ge_shade_span(int y, const GeSpanPixel* px, int n, const u16* zs) {
  const PixState& p = pix();
  if (n > 0 && p.span) p.span(p, y, px, zs, n);
}

void ge_shade_rows(const u16* ys, const GeSpanPixel* px, int n, const u16* zs) {
  const PixState& p = pix();
  if (n <= 0 || !p.span) return;
  if (p.rows) {
    p.rows(p, ys, px, zs, n);
    return;
  }
  // A span's columns must rise: the pixels of two triangles' rows in one row go to separate
  // spans, since a span may read the pixels it blends over before it writes any of them.
  for (int i = 0; i < n;) {
    int end = i + 1;
    while (end < n && ys[end] == ys[i] && px[end].x > px[end - 1].x) ++end;
    p.span(p, ys[i], px + i, zs ? zs + i : nullptr, end - i);
    i = end;
  }
}

void put_px_rgba(int x, int y, int r, int g, int b, int a) {
  const PixState& p = pix();
  p.write(p, x, y, r, g, b, a);
}

bool ge_depth_stage(int x, int y, int z) {
  // Negative coordinates are rejected here too: their depth index could land on another
  // pixel's entry.
  if (x < 0 || y < 0 || x >= kGeScreenW || y >= kGeScreenH) return false;
  const PixState& p = pix();
  return p.depth(p, x, y, z);
}

void put_px_rgba_z(int x, int y, int z, int r, int g, int b, int a) {
  if (!ge_depth_stage(x, y, z)) return;
  const PixState& p = pix();
  p.write(p, x, y, r, g, b, a);
}

bool ge_shade_can_reject() {
  const PixState& p = pix();
  return !p.clear && p.atest_rejects;
}

u32 ge_pack_pixel(u32 format, int r, int g, int b, int a) {
  switch (format & 3) {
    case 0: return pack_px<0>(r, g, b, a);
    case 1: return pack_px<1>(r, g, b, a);
    case 2: return pack_px<2>(r, g, b, a);
    default: return pack_px<3>(r, g, b, a);
  }
}

void ge_pixel_invalidate() { s_px.valid = false; }

void ge_pixel_reset() {
  s_px.valid = false;
  s_noatest = -1;
}
