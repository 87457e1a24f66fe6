// Texture decoding and sampling. Texels are read straight from guest memory; the state that
// addressing needs (base, pitch, wrap, the fetch function for the format and layout) is
// resolved once per GE state change, so a texel fetch is one indirect call with no
// per-texel branching on the format, and a bilinear sample one call with the format's four
// fetches inlined. A row of pixels is sampled in one call: the bilinear taps of the whole
// row (floor, fraction, wrap or clamp) are computed several pixels at a time, in SSE2 or,
// when the CPU has them, SSE4.1 or AVX2 lanes (functions built for those sets only, chosen
// at run time), then each format's fetches and the mix run pixel by pixel.
#include "runtime/ge/raster/ge_texture.h"

#include <immintrin.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_env.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/raster/ge_pixel.h"
#include "runtime/platform/switches.h"

namespace {

constexpr u32 kWhite = 0xFFFFFFFF;

// ---- palette ------------------------------------------------------------------------------

// Decoded CLUT entries by entry number, and the 256-entry table the whole-texture decoder
// indexes with raw 4- and 8-bit texel values; both valid for (load count, CLUT mode).
u32 s_clut_dec[512];
u32 s_clut_rgba[256];
s64 s_clut_table_gen = -1;
s64 s_clut_table_fmt = -1;
u64 s_clut_decodes = 0;  // +1 each time s_clut_dec is decoded again

u32 clut_shift() { return (g_ge.clut_mode >> 2) & 0x1F; }
u32 clut_mask() { return (g_ge.clut_mode >> 8) & 0xFF; }
u32 clut_offset() {
  u32 fmt = g_ge.clut_mode & 3;
  return (g_ge.clut_mode >> 12) & (fmt == 3 ? 0xF0 : 0x1F0);
}

void ensure_palette() {
  if (s_clut_table_gen == (s64)g_ge.clut_loads && s_clut_table_fmt == (s64)g_ge.clut_mode) return;
  u32 fmt = g_ge.clut_mode & 3;
  for (u32 k = 0; k < 512; ++k) {
    if (fmt == 3) {
      u32 w = 0;
      if (k < 256) std::memcpy(&w, g_ge.clut + k * 4, 4);
      s_clut_dec[k] = w;
    } else {
      u16 h;
      std::memcpy(&h, g_ge.clut + k * 2, 2);
      s_clut_dec[k] = ge_unpack16(h, fmt);
    }
  }
  u32 shift = clut_shift(), mask = clut_mask(), off = clut_offset();
  for (u32 i = 0; i < 256; ++i) s_clut_rgba[i] = s_clut_dec[((i >> shift) & mask) | off];
  s_clut_table_gen = g_ge.clut_loads;
  s_clut_table_fmt = g_ge.clut_mode;
  ++s_clut_decodes;
}

// ---- the resolved sampler ---------------------------------------------------------------------

struct Sampler;
using FetchFn = u32 (*)(const Sampler& s, u32 u, u32 v);
// A bilinear sample at texel coordinates, with the fetch of the format inlined.
using SampleFn = u32 (*)(const Sampler& s, f32 u, f32 v);
SampleFn pick_bilinear(u32 fmt, bool swizzled);
// A row of samples (ge_sample_tex_row), specialised per format, layout and filter.
using RowFn = void (*)(const Sampler& s, const GeSpanPixel* px, int n, u32* out);
RowFn pick_row(u32 fmt, bool swizzled, bool bilinear);
// The row function for rows of fewer than eight pixels.
RowFn pick_short_row(u32 fmt, bool swizzled, bool bilinear);

// The bilinear taps of up to kTapChunk pixels: wrapped or clamped texel columns and rows of
// the four texels, and the weights (0-256) of the second column and row.
constexpr int kTapChunk = 64;
struct Taps {
  alignas(32) s32 u0[kTapChunk];
  alignas(32) s32 u1[kTapChunk];
  alignas(32) s32 v0[kTapChunk];
  alignas(32) s32 v1[kTapChunk];
  alignas(32) s32 fu[kTapChunk];
  alignas(32) s32 fv[kTapChunk];
};
using TapsFn = void (*)(const Sampler& s, const GeSpanPixel* px, int n, Taps& t);

struct Sampler {
  bool valid = false;
  u32 gen = 0;
  u8* ram = nullptr;
  u32 base = 0;
  u32 pitch = 0;    // bytes per row
  u32 swz_row = 0;  // bytes per row of swizzle blocks
  u32 dxt_row = 0;  // blocks per row of DXT blocks
  int w = 0, h = 0;
  bool clamp_u = false, clamp_v = false;
  bool bilinear = false;
  bool stat_on = false;
  u32 clut_shift = 0, clut_mask = 0, clut_off = 0;
  const u32* clut = s_clut_dec;  // the decoded palette, by entry number
  FetchFn fetch = nullptr;
  SampleFn bilinear_sample = nullptr;
  RowFn row = nullptr;
  RowFn short_row = nullptr;
  TapsFn taps = nullptr;
  // Short rows take the taps of a pixel's u and v side by side in two lanes: per lane (u, v,
  // u, v) the largest texel, the wrap mask and whether the coordinate is clamped (all bits).
  alignas(16) s32 pair_hi[4] = {};
  alignas(16) s32 pair_mask[4] = {};
  alignas(16) s32 pair_clamp[4] = {};
};

Sampler s_tex;
// The sampler a thread samples with instead of s_tex (ge_tex_snap_use).
thread_local constinit const Sampler* t_tex_use = nullptr;
int s_nobilinear = -1;  // SR_NOBILINEAR, -1 until read
int s_texverify = -1;   // SR_TEXVERIFY

constexpr u32 bits_per_texel(u32 fmt) {
  return fmt == kTex8888 || fmt == kTexClut32 ? 32 : fmt == kTexClut4 ? 4 : fmt == kTexClut8 ? 8 : 16;
}

template <u32 FMT, bool SWZ>
u32 texel_addr(const Sampler& s, u32 u, u32 v) {
  u32 c = u * bits_per_texel(FMT) / 8;
  if constexpr (SWZ) return s.base + (v >> 3) * s.swz_row + (c >> 4) * 128 + (v & 7) * 16 + (c & 15);
  return s.base + v * s.pitch + c;
}

template <u32 FMT, bool SWZ>
u32 fetch_plain(const Sampler& s, u32 u, u32 v) {
  u32 addr = texel_addr<FMT, SWZ>(s, u, v);
  if constexpr (FMT == kTex8888) return load<u32>(s.ram, addr);
  return ge_unpack16(load<u16>(s.ram, addr), FMT);
}

template <u32 FMT, bool SWZ>
u32 fetch_clut(const Sampler& s, u32 u, u32 v) {
  static_assert(FMT == kTexClut4 || FMT == kTexClut8 || FMT == kTexClut16 || FMT == kTexClut32);
  u32 addr = texel_addr<FMT, SWZ>(s, u, v);
  u32 val;
  if constexpr (FMT == kTexClut4) val = (load<u8>(s.ram, addr) >> ((u & 1) * 4)) & 0xF;
  if constexpr (FMT == kTexClut8) val = load<u8>(s.ram, addr);
  if constexpr (FMT == kTexClut16) val = load<u16>(s.ram, addr);
  if constexpr (FMT == kTexClut32) val = load<u32>(s.ram, addr);
  return s.clut[((val >> s.clut_shift) & s.clut_mask & 0xFF) | s.clut_off];
}

// DXT colours widen by bit replication.
inline void dxt_expand(u32 c, u32& r, u32& g, u32& b) {
  u32 r5 = c & 31, g6 = (c >> 5) & 63, b5 = (c >> 11) & 31;
  r = r5 << 3 | r5 >> 2;
  g = g6 << 2 | g6 >> 4;
  b = b5 << 3 | b5 >> 2;
}

template <u32 FMT>
u32 fetch_dxt(const Sampler& s, u32 u, u32 v) {
  constexpr u32 shift = FMT == kTexDxt1 ? 3 : 4;
  u32 blk = s.base + ((s.dxt_row * (v >> 2) + (u >> 2)) << shift);
  u32 i = 4 * (v & 3) + (u & 3);
  u32 idx_word = load<u32>(s.ram, blk);
  u32 c0 = load<u16>(s.ram, blk + 4), c1 = load<u16>(s.ram, blk + 6);
  u32 sel = (idx_word >> (2 * i)) & 3;
  u32 r0, g0, b0, r1, g1, b1;
  dxt_expand(c0, r0, g0, b0);
  dxt_expand(c1, r1, g1, b1);
  u32 rgb;
  bool three = FMT == kTexDxt1 && c0 <= c1;
  switch (sel) {
    case 0: rgb = ge_rgba(r0, g0, b0, 0); break;
    case 1: rgb = ge_rgba(r1, g1, b1, 0); break;
    case 2:
      if (three) {
        rgb = ge_rgba((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2, 0);
      } else {
        rgb = ge_rgba((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3, 0);
      }
      break;
    default:
      if (three) return 0;  // the transparent black of the three-colour mode
      rgb = ge_rgba((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3, 0);
      break;
  }
  u32 a = 255;
  if constexpr (FMT == kTexDxt3) {
    a = ((load<u8>(s.ram, blk + 8 + i / 2) >> ((i & 1) * 4)) & 0xF) * 17;
  } else if constexpr (FMT == kTexDxt5) {
    u64 codes = load<u32>(s.ram, blk + 8) | (u64)load<u16>(s.ram, blk + 12) << 32;
    u32 k = (codes >> (3 * i)) & 7;
    u32 a0 = load<u8>(s.ram, blk + 14), a1 = load<u8>(s.ram, blk + 15);
    if (k == 0) {
      a = a0;
    } else if (k == 1) {
      a = a1;
    } else if (a0 > a1) {
      a = ((8 - k) * a0 + (k - 1) * a1) / 7;
    } else if (k == 6) {
      a = 0;
    } else if (k == 7) {
      a = 255;
    } else {
      a = ((6 - k) * a0 + (k - 1) * a1) / 5;
    }
  }
  return rgb | a << 24;
}

u32 fetch_white(const Sampler&, u32, u32) { return kWhite; }

// [format][swizzled]
constexpr FetchFn k_fetch[11][2] = {
    {fetch_plain<kTex5650, false>, fetch_plain<kTex5650, true>},
    {fetch_plain<kTex5551, false>, fetch_plain<kTex5551, true>},
    {fetch_plain<kTex4444, false>, fetch_plain<kTex4444, true>},
    {fetch_plain<kTex8888, false>, fetch_plain<kTex8888, true>},
    {fetch_clut<kTexClut4, false>, fetch_clut<kTexClut4, true>},
    {fetch_clut<kTexClut8, false>, fetch_clut<kTexClut8, true>},
    {fetch_clut<kTexClut16, false>, fetch_clut<kTexClut16, true>},
    {fetch_clut<kTexClut32, false>, fetch_clut<kTexClut32, true>},
    {fetch_dxt<kTexDxt1>, fetch_dxt<kTexDxt1>},
    {fetch_dxt<kTexDxt3>, fetch_dxt<kTexDxt3>},
    {fetch_dxt<kTexDxt5>, fetch_dxt<kTexDxt5>},
};

TapsFn pick_taps(const Sampler& s);

void resolve(Sampler& s) {
  s.valid = true;
  s.gen = g_ge_state_gen;
  s.ram = ge_ram();
  u32 fmt = g_ge.tex_format;
  u32 bufw = g_ge.tex_bufw ? g_ge.tex_bufw : g_ge.tex_width;
  s.base = g_ge.tex_addr;
  s.pitch = fmt <= kTexClut32 ? bufw * bits_per_texel(fmt) / 8 : 0;
  s.swz_row = (8 * s.pitch) & ~31u;
  s.dxt_row = bufw / 4 > 1 ? bufw / 4 : 1;
  s.w = (int)g_ge.tex_width;
  s.h = (int)g_ge.tex_height;
  s.clamp_u = g_ge.tex_wrap & 1;
  s.clamp_v = g_ge.tex_wrap & 0x100;
  s.bilinear = (g_ge.tex_filter & 0x101) && !ge_env_once(s_nobilinear, Switch::SR_NOBILINEAR);
  s.stat_on = ge_stat_enabled();
  s.clut_shift = clut_shift();
  s.clut_mask = clut_mask();
  s.clut_off = clut_offset();
  if (fmt >= kTexClut4 && fmt <= kTexClut32) ensure_palette();
  s.fetch = fmt <= kTexDxt5 ? k_fetch[fmt][g_ge.tex_swizzle ? 1 : 0] : fetch_white;
  s.bilinear_sample = pick_bilinear(fmt, g_ge.tex_swizzle);
  s.row = pick_row(fmt, g_ge.tex_swizzle, s.bilinear);
  s.short_row = pick_short_row(fmt, g_ge.tex_swizzle, s.bilinear);
  s.taps = pick_taps(s);
  for (int k = 0; k < 4; k += 2) {
    s.pair_hi[k] = s.w - 1;
    s.pair_hi[k + 1] = s.h - 1;
    s.pair_mask[k] = (s.w - 1) & 0x1FF;
    s.pair_mask[k + 1] = (s.h - 1) & 0x1FF;
    s.pair_clamp[k] = s.clamp_u ? -1 : 0;
    s.pair_clamp[k + 1] = s.clamp_v ? -1 : 0;
  }
}

inline const Sampler& resolved() {
  if (!s_tex.valid || s_tex.gen != g_ge_state_gen) resolve(s_tex);
  return s_tex;
}

inline const Sampler& sampler() {
  if (const Sampler* use = t_tex_use) return *use;
  return resolved();
}

inline int clamp_coord(int c, int n) { return c < 0 ? 0 : (c >= n ? n - 1 : c); }

// A texel coordinate wrapped or clamped; a texture of no width leaves both as they are.
inline int wrap_u(const Sampler& s, int u) {
  if (s.w <= 0) return u;
  return s.clamp_u ? clamp_coord(u, s.w) : (u & (s.w - 1) & 0x1FF);
}
inline int wrap_v(const Sampler& s, int v) {
  if (s.w <= 0) return v;
  if (s.h <= 0) return 0;
  return s.clamp_v ? clamp_coord(v, s.h) : (v & (s.h - 1) & 0x1FF);
}

inline void count_texel(const Sampler& s, u32 c) {
  ++g_tex_samples;
  if (c & 0xFFFFFF) ++g_tex_nonzero;
  if (s.stat_on && (c >> 24) == 0) ++g_ge_stat.texa0;
}

inline u32 fetch_wrapped(const Sampler& s, int u, int v) {
  u32 c = s.fetch(s, (u32)wrap_u(s, u), (u32)wrap_v(s, v));
  count_texel(s, c);
  return c;
}

// The bilinear mix of four texels, channel by channel: first along u in both rows, then
// along v. Each step a + ((b - a) f >> 8), for bytes a, b and 0 <= f <= 256, equals
// (a (256 - f) + b f) >> 8, so one multiply-add of 16-bit pairs gives all four channels.
inline u32 bilinear_mix(u32 t00, u32 t10, u32 t01, u32 t11, int fu, int fv) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wu = _mm_set1_epi32(fu << 16 | (256 - fu));
  const __m128i wv = _mm_set1_epi32(fv << 16 | (256 - fv));
  // 16-bit lanes a0 b0 a1 b1 a2 b2 a3 b3: channel c of both texels side by side.
  const __m128i row0 =
      _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)t00), _mm_cvtsi32_si128((int)t10)), zero);
  const __m128i row1 =
      _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)t01), _mm_cvtsi32_si128((int)t11)), zero);
  const __m128i top = _mm_srli_epi32(_mm_madd_epi16(row0, wu), 8);
  const __m128i bottom = _mm_srli_epi32(_mm_madd_epi16(row1, wu), 8);
  const __m128i pairs = _mm_or_si128(top, _mm_slli_epi32(bottom, 16));
  const __m128i mixed = _mm_srli_epi32(_mm_madd_epi16(pairs, wv), 8);
  const __m128i words = _mm_packs_epi32(mixed, mixed);
  return (u32)_mm_cvtsi128_si32(_mm_packus_epi16(words, words));
}

template <FetchFn F>
u32 sample_bilinear(const Sampler& s, f32 u, f32 v) {
  int iu = ge_floor_i(u), iv = ge_floor_i(v);
  int fu = ge_f2i((u - (f32)iu) * 256.0f), fv = ge_f2i((v - (f32)iv) * 256.0f);
  fu = fu < 0 ? 0 : (fu > 256 ? 256 : fu);
  fv = fv < 0 ? 0 : (fv > 256 ? 256 : fv);
  const u32 u0 = (u32)wrap_u(s, iu), u1 = (u32)wrap_u(s, iu + 1), v0 = (u32)wrap_v(s, iv), v1 = (u32)wrap_v(s, iv + 1);
  const u32 t[4] = {F(s, u0, v0), F(s, u1, v0), F(s, u0, v1), F(s, u1, v1)};
  g_tex_samples += 4;
  g_tex_nonzero +=
      (u64)((t[0] & 0xFFFFFF) != 0) + ((t[1] & 0xFFFFFF) != 0) + ((t[2] & 0xFFFFFF) != 0) + ((t[3] & 0xFFFFFF) != 0);
  if (s.stat_on) {
    for (u32 c : t) g_ge_stat.texa0 += (c >> 24) == 0;
  }
  return bilinear_mix(t[0], t[1], t[2], t[3], fu, fv);
}

// [format][swizzled]
constexpr SampleFn k_bilinear[11][2] = {
    {sample_bilinear<fetch_plain<kTex5650, false>>, sample_bilinear<fetch_plain<kTex5650, true>>},
    {sample_bilinear<fetch_plain<kTex5551, false>>, sample_bilinear<fetch_plain<kTex5551, true>>},
    {sample_bilinear<fetch_plain<kTex4444, false>>, sample_bilinear<fetch_plain<kTex4444, true>>},
    {sample_bilinear<fetch_plain<kTex8888, false>>, sample_bilinear<fetch_plain<kTex8888, true>>},
    {sample_bilinear<fetch_clut<kTexClut4, false>>, sample_bilinear<fetch_clut<kTexClut4, true>>},
    {sample_bilinear<fetch_clut<kTexClut8, false>>, sample_bilinear<fetch_clut<kTexClut8, true>>},
    {sample_bilinear<fetch_clut<kTexClut16, false>>, sample_bilinear<fetch_clut<kTexClut16, true>>},
    {sample_bilinear<fetch_clut<kTexClut32, false>>, sample_bilinear<fetch_clut<kTexClut32, true>>},
    {sample_bilinear<fetch_dxt<kTexDxt1>>, sample_bilinear<fetch_dxt<kTexDxt1>>},
    {sample_bilinear<fetch_dxt<kTexDxt3>>, sample_bilinear<fetch_dxt<kTexDxt3>>},
    {sample_bilinear<fetch_dxt<kTexDxt5>>, sample_bilinear<fetch_dxt<kTexDxt5>>},
};

SampleFn pick_bilinear(u32 fmt, bool swizzled) {
  return fmt <= kTexDxt5 ? k_bilinear[fmt][swizzled ? 1 : 0] : sample_bilinear<fetch_white>;
}

// ---- rows of samples -----------------------------------------------------------------------

int s_simd_best = -1;  // the CPU's best level, -1 until asked

// The taps of one pixel, as sample_bilinear computes them.
inline void taps_one(const Sampler& s, f32 u, f32 v, Taps& t, int i) {
  const int iu = ge_floor_i(u), iv = ge_floor_i(v);
  const int fu = ge_f2i((u - (f32)iu) * 256.0f), fv = ge_f2i((v - (f32)iv) * 256.0f);
  t.fu[i] = fu < 0 ? 0 : (fu > 256 ? 256 : fu);
  t.fv[i] = fv < 0 ? 0 : (fv > 256 ? 256 : fv);
  t.u0[i] = wrap_u(s, iu);
  t.u1[i] = wrap_u(s, iu + 1);
  t.v0[i] = wrap_v(s, iv);
  t.v1[i] = wrap_v(s, iv + 1);
}

void taps_scalar(const Sampler& s, const GeSpanPixel* px, int n, Taps& t) {
  for (int i = 0; i < n; ++i) taps_one(s, px[i].u, px[i].v, t, i);
}

// The lanes reproduce ge_floor_i and ge_f2i exactly: NaN gives 0, values beyond +-2^30 give
// +-2^30 (both exact in a float, so converting after the clamp truncates nothing else), and
// a weight is the truncated fraction times 256 held to 0-256.
constexpr f32 kLimit = 1073741824.0f;

// SSE2: no floor instruction and no 32-bit min/max, so both are built from compares.
inline __m128i floor_sse2(__m128 f) {
  f = _mm_and_ps(f, _mm_cmpord_ps(f, f));
  f = _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-kLimit)), _mm_set1_ps(kLimit));
  const __m128i i = _mm_cvttps_epi32(f);
  return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(f, _mm_cvtepi32_ps(i))));
}
inline __m128i weight_sse2(__m128 f, __m128i i) {
  __m128 d = _mm_mul_ps(_mm_sub_ps(f, _mm_cvtepi32_ps(i)), _mm_set1_ps(256.0f));
  d = _mm_and_ps(d, _mm_cmpord_ps(d, d));
  return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(d, _mm_setzero_ps()), _mm_set1_ps(256.0f)));
}
inline __m128i clamp_sse2(__m128i c, __m128i hi) {
  c = _mm_and_si128(c, _mm_cmpgt_epi32(c, _mm_setzero_si128()));
  const __m128i over = _mm_cmpgt_epi32(c, hi);
  return _mm_or_si128(_mm_andnot_si128(over, c), _mm_and_si128(over, hi));
}

// SSE4.1: a floor instruction and 32-bit min/max.
__attribute__((target("sse4.1"))) inline __m128i floor_sse41(__m128 f) {
  f = _mm_and_ps(f, _mm_cmpord_ps(f, f));
  f = _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-kLimit)), _mm_set1_ps(kLimit));
  return _mm_cvttps_epi32(_mm_floor_ps(f));
}
__attribute__((target("sse4.1"))) inline __m128i clamp_sse41(__m128i c, __m128i hi) {
  return _mm_min_epi32(_mm_max_epi32(c, _mm_setzero_si128()), hi);
}

// AVX2: eight pixels at a time.
__attribute__((target("avx2,popcnt"))) inline __m256i floor_avx2(__m256 f) {
  f = _mm256_and_ps(f, _mm256_cmp_ps(f, f, _CMP_ORD_Q));
  f = _mm256_min_ps(_mm256_max_ps(f, _mm256_set1_ps(-kLimit)), _mm256_set1_ps(kLimit));
  return _mm256_cvttps_epi32(_mm256_floor_ps(f));
}
__attribute__((target("avx2,popcnt"))) inline __m256i weight_avx2(__m256 f, __m256i i) {
  __m256 d = _mm256_mul_ps(_mm256_sub_ps(f, _mm256_cvtepi32_ps(i)), _mm256_set1_ps(256.0f));
  d = _mm256_and_ps(d, _mm256_cmp_ps(d, d, _CMP_ORD_Q));
  return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(d, _mm256_setzero_ps()), _mm256_set1_ps(256.0f)));
}
__attribute__((target("avx2,popcnt"))) inline __m256i clamp_avx2(__m256i c, __m256i hi) {
  return _mm256_min_epi32(_mm256_max_epi32(c, _mm256_setzero_si256()), hi);
}

// The first halves (x, u, v, fog) of records p[0] and p[4], sixteen bytes each, in one register.
__attribute__((target("avx2,popcnt"))) inline __m256 first_halves_avx2(const GeSpanPixel* p) {
  return _mm256_castsi256_ps(
      _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 4), reinterpret_cast<const __m128i*>(p)));
}
// u and v of records p[0 .. 7]: each record's first half (x, u, v, fog) loaded as the rows
// stored it, sixteen bytes, and the eight transposed.
__attribute__((target("avx2,popcnt"))) inline void uv_8_avx2(const GeSpanPixel* p, __m256& u, __m256& v) {
  static_assert(offsetof(GeSpanPixel, u) == 4 && offsetof(GeSpanPixel, v) == 8, "u and v in a record's first half");
  // h0 .. h3 hold pixels (0, 4) .. (3, 7).
  const __m256 h0 = first_halves_avx2(p), h1 = first_halves_avx2(p + 1), h2 = first_halves_avx2(p + 2),
               h3 = first_halves_avx2(p + 3);
  u = _mm256_castpd_ps(
      _mm256_unpackhi_pd(_mm256_castps_pd(_mm256_unpacklo_ps(h0, h1)), _mm256_castps_pd(_mm256_unpacklo_ps(h2, h3))));
  v = _mm256_castpd_ps(
      _mm256_unpacklo_pd(_mm256_castps_pd(_mm256_unpackhi_ps(h0, h1)), _mm256_castps_pd(_mm256_unpackhi_ps(h2, h3))));
}

// The lanes of the taps at each SIMD level: their count, their vector types and the operations
// on them, each compiled for its level. The taps' body (taps_lanes) is written once over them;
// the level only changes how a floor and a clamp are built and how the coordinates are loaded.
// Vectors go to and from the operations by reference: the body is compiled for no level of its
// own, and a 256-bit vector passed by value would change its calling convention. The SSE2
// operations, of the baseline instruction set, are always inlined; the others are left to the
// wrappers (flatten), as a function of a wider instruction set cannot be forced inline into the
// body that names it.
struct TapLanesSse2 {
  using F = __m128;
  using I = __m128i;
  static constexpr int kWidth = 4;
  // The last column (or row) and the mask that wraps one: a texture's width (or height) less 1,
  // and that below 512.
  struct Axis {
    I last, mask;
  };
  [[gnu::always_inline]] static void axis(int size, Axis& a) {
    a.last = _mm_set1_epi32(size - 1);
    a.mask = _mm_set1_epi32((size - 1) & 0x1FF);
  }
  [[gnu::always_inline]] static void uv(const GeSpanPixel* p, F& u, F& v) {
    u = _mm_setr_ps(p[0].u, p[1].u, p[2].u, p[3].u);
    v = _mm_setr_ps(p[0].v, p[1].v, p[2].v, p[3].v);
  }
  [[gnu::always_inline]] static void floor(const F& f, I& i) { i = floor_sse2(f); }
  // The weight of f past its floor i, stored at to.
  [[gnu::always_inline]] static void weight(s32* to, const F& f, const I& i) {
    _mm_store_si128(reinterpret_cast<__m128i*>(to), weight_sse2(f, i));
  }
  // Columns (or rows) c + d, clamped or wrapped, stored at to.
  [[gnu::always_inline]] static void wrap(s32* to, const I& c, int d, bool clamp, const Axis& a) {
    const __m128i e = _mm_add_epi32(c, _mm_set1_epi32(d));
    _mm_store_si128(reinterpret_cast<__m128i*>(to), clamp ? clamp_sse2(e, a.last) : _mm_and_si128(e, a.mask));
  }
};
struct TapLanesSse41 : TapLanesSse2 {
  __attribute__((target("sse4.1"))) static void floor(const F& f, I& i) { i = floor_sse41(f); }
  __attribute__((target("sse4.1"))) static void wrap(s32* to, const I& c, int d, bool clamp, const Axis& a) {
    const __m128i e = _mm_add_epi32(c, _mm_set1_epi32(d));
    _mm_store_si128(reinterpret_cast<__m128i*>(to), clamp ? clamp_sse41(e, a.last) : _mm_and_si128(e, a.mask));
  }
};
struct TapLanesAvx2 {
  using F = __m256;
  using I = __m256i;
  static constexpr int kWidth = 8;
  struct Axis {
    I last, mask;
  };
  __attribute__((target("avx2,popcnt"))) static void axis(int size, Axis& a) {
    a.last = _mm256_set1_epi32(size - 1);
    a.mask = _mm256_set1_epi32((size - 1) & 0x1FF);
  }
  __attribute__((target("avx2,popcnt"))) static void uv(const GeSpanPixel* p, F& u, F& v) { uv_8_avx2(p, u, v); }
  __attribute__((target("avx2,popcnt"))) static void floor(const F& f, I& i) { i = floor_avx2(f); }
  __attribute__((target("avx2,popcnt"))) static void weight(s32* to, const F& f, const I& i) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(to), weight_avx2(f, i));
  }
  __attribute__((target("avx2,popcnt"))) static void wrap(s32* to, const I& c, int d, bool clamp, const Axis& a) {
    const __m256i e = _mm256_add_epi32(c, _mm256_set1_epi32(d));
    _mm256_store_si256(reinterpret_cast<__m256i*>(to), clamp ? clamp_avx2(e, a.last) : _mm256_and_si256(e, a.mask));
  }
};

// The taps of n pixels into t, for textures of at least one texel each way (pick_taps),
// L::kWidth at a time. It names no instruction itself: its wrapper, compiled for L's level,
// takes it and every operation inline (flatten).
template <typename L>
inline void taps_lanes(const Sampler& s, const GeSpanPixel* px, int n, Taps& t) {
  typename L::Axis cols, rows;
  L::axis(s.w, cols);
  L::axis(s.h, rows);
  const bool clamp_u = s.clamp_u, clamp_v = s.clamp_v;
  int i = 0;
  for (; i + L::kWidth <= n; i += L::kWidth) {
    typename L::F u, v;
    typename L::I iu, iv;
    L::uv(px + i, u, v);
    L::floor(u, iu);
    L::floor(v, iv);
    L::weight(&t.fu[i], u, iu);
    L::weight(&t.fv[i], v, iv);
    L::wrap(&t.u0[i], iu, 0, clamp_u, cols);
    L::wrap(&t.u1[i], iu, 1, clamp_u, cols);
    L::wrap(&t.v0[i], iv, 0, clamp_v, rows);
    L::wrap(&t.v1[i], iv, 1, clamp_v, rows);
  }
  for (; i < n; ++i) taps_one(s, px[i].u, px[i].v, t, i);
}

[[gnu::flatten]] void taps_sse2(const Sampler& s, const GeSpanPixel* px, int n, Taps& t) {
  taps_lanes<TapLanesSse2>(s, px, n, t);
}
[[gnu::flatten]] __attribute__((target("sse4.1"))) void taps_sse41(const Sampler& s, const GeSpanPixel* px, int n,
                                                                   Taps& t) {
  taps_lanes<TapLanesSse41>(s, px, n, t);
}
[[gnu::flatten]] __attribute__((target("avx2,popcnt"))) void taps_avx2(const Sampler& s, const GeSpanPixel* px, int n,
                                                                       Taps& t) {
  taps_lanes<TapLanesAvx2>(s, px, n, t);
}

// The taps of a row of fewer than eight pixels, two pixels to a register with a pixel's u and
// v side by side, so pixel i's column and row are lanes 2i and 2i + 1 of each array. SSE2
// only, so every level and every row function can inline it; the results are taps_sse2's.
struct PairTaps {
  alignas(16) s32 c0[16];  // the first column and row
  alignas(16) s32 c1[16];  // the second column and row
  alignas(16) s32 f[16];   // the weights of the second column and row (0-256)
};

inline void taps_pairs(const Sampler& s, const GeSpanPixel* px, int n, PairTaps& t) {
  if (s.w <= 0 || s.h <= 0) {  // wrap_u and wrap_v keep such coordinates as they are
    for (int i = 0; i < n; ++i) {
      const f32 u = px[i].u, v = px[i].v;
      const int iu = ge_floor_i(u), iv = ge_floor_i(v);
      const int fu = ge_f2i((u - (f32)iu) * 256.0f), fv = ge_f2i((v - (f32)iv) * 256.0f);
      t.f[2 * i] = fu < 0 ? 0 : (fu > 256 ? 256 : fu);
      t.f[2 * i + 1] = fv < 0 ? 0 : (fv > 256 ? 256 : fv);
      t.c0[2 * i] = wrap_u(s, iu);
      t.c1[2 * i] = wrap_u(s, iu + 1);
      t.c0[2 * i + 1] = wrap_v(s, iv);
      t.c1[2 * i + 1] = wrap_v(s, iv + 1);
    }
    return;
  }
  const __m128i one = _mm_set1_epi32(1);
  const __m128i hi = _mm_load_si128((const __m128i*)s.pair_hi), mask = _mm_load_si128((const __m128i*)s.pair_mask);
  const __m128i clamp = _mm_load_si128((const __m128i*)s.pair_clamp);
  const auto wrap = [&](__m128i c) {
    return _mm_or_si128(_mm_and_si128(clamp, clamp_sse2(c, hi)), _mm_andnot_si128(clamp, _mm_and_si128(c, mask)));
  };
  for (int i = 0; i < n; i += 2) {
    // Each float is loaded alone: the row has just been written, and a load spanning two of
    // its stores would wait for them to reach the cache.
    __m128 f = _mm_unpacklo_ps(_mm_load_ss(&px[i].u), _mm_load_ss(&px[i].v));
    if (i + 1 < n) f = _mm_movelh_ps(f, _mm_unpacklo_ps(_mm_load_ss(&px[i + 1].u), _mm_load_ss(&px[i + 1].v)));
    // floor_sse2 and weight_sse2 with less latency: the texels wait on the columns and rows,
    // so not a number is masked after the clamp, and the floor is corrected as a float too.
    // maxps gives its second operand, 0, for a weight that is not a number.
    const __m128 fc =
        _mm_and_ps(_mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-kLimit)), _mm_set1_ps(kLimit)), _mm_cmpord_ps(f, f));
    const __m128i trunc = _mm_cvttps_epi32(fc);
    const __m128 tf = _mm_cvtepi32_ps(trunc), below = _mm_cmplt_ps(fc, tf);
    const __m128i c0 = _mm_add_epi32(trunc, _mm_castps_si128(below));
    const __m128 d =
        _mm_mul_ps(_mm_sub_ps(f, _mm_sub_ps(tf, _mm_and_ps(below, _mm_set1_ps(1.0f)))), _mm_set1_ps(256.0f));
    _mm_store_si128((__m128i*)&t.f[2 * i],
                    _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(d, _mm_setzero_ps()), _mm_set1_ps(256.0f))));
    _mm_store_si128((__m128i*)&t.c0[2 * i], wrap(c0));
    _mm_store_si128((__m128i*)&t.c1[2 * i], wrap(_mm_add_epi32(c0, one)));
  }
}

// A bilinear row of fewer than eight pixels, with the fetch F inlined.
template <FetchFn F>
inline void bilinear_short(const Sampler& s, const GeSpanPixel* px, int n, u32* out, u64& nonzero, u64& alpha0) {
  PairTaps t;
  taps_pairs(s, px, n, t);
  for (int i = 0; i < n; ++i) {
    const u32 u0 = (u32)t.c0[2 * i], v0 = (u32)t.c0[2 * i + 1], u1 = (u32)t.c1[2 * i], v1 = (u32)t.c1[2 * i + 1];
    const u32 c00 = F(s, u0, v0), c10 = F(s, u1, v0), c01 = F(s, u0, v1), c11 = F(s, u1, v1);
    nonzero +=
        (u64)((c00 & 0xFFFFFF) != 0) + ((c10 & 0xFFFFFF) != 0) + ((c01 & 0xFFFFFF) != 0) + ((c11 & 0xFFFFFF) != 0);
    if (s.stat_on) alpha0 += (u64)((c00 >> 24) == 0) + ((c10 >> 24) == 0) + ((c01 >> 24) == 0) + ((c11 >> 24) == 0);
    out[i] = bilinear_mix(c00, c10, c01, c11, t.f[2 * i], t.f[2 * i + 1]);
  }
}

TapsFn pick_taps(const Sampler& s) {
  // A texture with no texels one way keeps its coordinates as they are (wrap_u, wrap_v).
  if (s.w <= 0 || s.h <= 0) return taps_scalar;
  switch (ge_simd_level()) {
    case kGeSimdAvx2: return taps_avx2;
    case kGeSimdSse41: return taps_sse41;
    default: return taps_sse2;
  }
}

template <FetchFn F>
void bilinear_row(const Sampler& s, const GeSpanPixel* px, int n, u32* out) {
  Taps t;
  u64 nonzero = 0, alpha0 = 0;
  for (int base = 0; base < n; base += kTapChunk) {
    const int m = n - base < kTapChunk ? n - base : kTapChunk;
    if (m < 8) {  // too short to fill the lanes of the taps call
      bilinear_short<F>(s, px + base, m, out + base, nonzero, alpha0);
      continue;
    }
    s.taps(s, px + base, m, t);
    for (int i = 0; i < m; ++i) {
      const u32 u0 = (u32)t.u0[i], u1 = (u32)t.u1[i], v0 = (u32)t.v0[i], v1 = (u32)t.v1[i];
      const u32 c00 = F(s, u0, v0), c10 = F(s, u1, v0), c01 = F(s, u0, v1), c11 = F(s, u1, v1);
      nonzero +=
          (u64)((c00 & 0xFFFFFF) != 0) + ((c10 & 0xFFFFFF) != 0) + ((c01 & 0xFFFFFF) != 0) + ((c11 & 0xFFFFFF) != 0);
      if (s.stat_on) alpha0 += (u64)((c00 >> 24) == 0) + ((c10 >> 24) == 0) + ((c01 >> 24) == 0) + ((c11 >> 24) == 0);
      out[base + i] = bilinear_mix(c00, c10, c01, c11, t.fu[i], t.fv[i]);
    }
  }
  g_tex_samples += 4 * (u64)n;
  g_tex_nonzero += nonzero;
  if (s.stat_on) g_ge_stat.texa0 += (u32)alpha0;
}

// AVX2, 16- and 32-bit and 4- and 8-bit indexed texels: the four texels of eight pixels gathered at
// once (indexed ones: their indices from guest memory, then their colours from the decoded
// palette), counted with lane masks and mixed as bilinear_mix does, channel by channel.

// Guest addresses of the texels at columns u, rows v, as texel_addr<FMT, SWZ> computes them.
template <u32 FMT, bool SWZ>
__attribute__((target("avx2,popcnt"))) inline __m256i addr_avx2(const Sampler& s, __m256i u, __m256i v) {
  // The byte in the row, u * bits / 8 in 32 bits as texel_addr computes it.
  const __m256i c = _mm256_srli_epi32(_mm256_slli_epi32(u, __builtin_ctz(bits_per_texel(FMT))), 3);
  __m256i a;
  if constexpr (SWZ) {
    a = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(v, 3), _mm256_set1_epi32((int)s.swz_row)),
                         _mm256_slli_epi32(_mm256_srli_epi32(c, 4), 7));
    a = _mm256_add_epi32(a, _mm256_add_epi32(_mm256_slli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(7)), 4),
                                             _mm256_and_si256(c, _mm256_set1_epi32(15))));
  } else {
    a = _mm256_add_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32((int)s.pitch)), c);
  }
  a = _mm256_add_epi32(a, _mm256_set1_epi32((int)s.base));
  return _mm256_and_si256(a, _mm256_set1_epi32((int)kGuestAddrMask));
}

// Bits SHIFT.. of a 16-bit texel under MASK, widened to 0-255 as ge_unpack16 does: x * 255 /
// 31 (or 63) by a multiply and a shift (exact for every 5- and 6-bit x), x * 17 for 4 bits.
template <int SHIFT, int MASK>
__attribute__((target("avx2,popcnt"))) inline __m256i widen_avx2(__m256i texel) {
  const __m256i x = _mm256_and_si256(_mm256_srli_epi32(texel, SHIFT), _mm256_set1_epi32(MASK));
  if constexpr (MASK == 31) return _mm256_srli_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(255 * 33826)), 20);
  if constexpr (MASK == 63) return _mm256_srli_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(255 * 16645)), 20);
  return _mm256_mullo_epi32(x, _mm256_set1_epi32(17));
}

__attribute__((target("avx2,popcnt"))) inline __m256i rgba_avx2(__m256i r, __m256i g, __m256i b, __m256i a) {
  return _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)),
                         _mm256_or_si256(_mm256_slli_epi32(b, 16), _mm256_slli_epi32(a, 24)));
}

// The texels themselves, as fetch_plain / fetch_clut give them.
template <u32 FMT, bool SWZ>
__attribute__((target("avx2,popcnt"))) inline __m256i fetch_avx2(const Sampler& s, __m256i u, __m256i v) {
  // The index is named first: the gather is a macro on some compilers, and the template
  // arguments' comma would split its arguments.
  const __m256i at = addr_avx2<FMT, SWZ>(s, u, v);
  const __m256i word = _mm256_i32gather_epi32((const int*)s.ram, at, 1);
  if constexpr (FMT == kTex8888) {
    return word;
  } else if constexpr (FMT == kTex5650) {
    return rgba_avx2(widen_avx2<0, 31>(word), widen_avx2<5, 63>(word), widen_avx2<11, 31>(word),
                     _mm256_set1_epi32(255));
  } else if constexpr (FMT == kTex5551) {
    const __m256i a =
        _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(word, 15), _mm256_set1_epi32(1)), _mm256_set1_epi32(255));
    return rgba_avx2(widen_avx2<0, 31>(word), widen_avx2<5, 31>(word), widen_avx2<10, 31>(word), a);
  } else if constexpr (FMT == kTex4444) {
    return rgba_avx2(widen_avx2<0, 15>(word), widen_avx2<4, 15>(word), widen_avx2<8, 15>(word),
                     widen_avx2<12, 15>(word));
  } else {
    __m256i val = _mm256_and_si256(word, _mm256_set1_epi32(0xFF));
    if constexpr (FMT == kTexClut4) {
      const __m256i nibble = _mm256_slli_epi32(_mm256_and_si256(u, _mm256_set1_epi32(1)), 2);
      val = _mm256_and_si256(_mm256_srlv_epi32(val, nibble), _mm256_set1_epi32(0xF));
    }
    const __m256i index = _mm256_or_si256(_mm256_and_si256(_mm256_srl_epi32(val, _mm_cvtsi32_si128((int)s.clut_shift)),
                                                           _mm256_set1_epi32((int)(s.clut_mask & 0xFF))),
                                          _mm256_set1_epi32((int)s.clut_off));
    return _mm256_i32gather_epi32((const int*)s.clut, index, 4);
  }
}

// The fetch of a format; only the one that applies is instantiated.
template <u32 FMT, bool SWZ>
constexpr FetchFn fetch_of() {
  if constexpr (FMT <= kTex8888)
    return fetch_plain<FMT, SWZ>;
  else
    return fetch_clut<FMT, SWZ>;
}
template <u32 FMT, bool SWZ>
constexpr FetchFn k_fetch_of = fetch_of<FMT, SWZ>();

// Texels of eight pixels: how many have colour, and, when the statistics are on (alpha), how
// many have alpha 0 (counted only for them).
__attribute__((target("avx2,popcnt"))) inline void count_8_avx2(__m256i c, u64& nonzero, u64& alpha0, bool alpha) {
  const __m256i zero = _mm256_setzero_si256();
  const int black = _mm256_movemask_ps(
      _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(c, _mm256_set1_epi32(0xFFFFFF)), zero)));
  nonzero += 8 - (u64)__builtin_popcount((unsigned)black);
  if (alpha) {
    const int clear = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_srli_epi32(c, 24), zero)));
    alpha0 += (u64)__builtin_popcount((unsigned)clear);
  }
}

// One step of the mix for pixel k of each half: (a (256 - f) + b f) >> 8 per channel, a and
// b in the 16-bit lanes of `pairs`, the pixel's weight pair broadcast from w.
template <int K>
__attribute__((target("avx2,popcnt"))) inline __m256i mix_step_avx2(__m256i pairs, __m256i w) {
  return _mm256_srli_epi32(_mm256_madd_epi16(pairs, _mm256_shuffle_epi32(w, K * 0x55)), 8);
}

template <int K>
__attribute__((target("avx2,popcnt"))) inline __m256i mix_pixel_avx2(__m256i top, __m256i bottom, __m256i wu,
                                                                     __m256i wv) {
  // top, bottom: the channel pairs of pixel K (K + 4 in the upper half) as 16-bit lanes.
  const __m256i t = mix_step_avx2<K>(top, wu), b = mix_step_avx2<K>(bottom, wu);
  return mix_step_avx2<K>(_mm256_or_si256(t, _mm256_slli_epi32(b, 16)), wv);
}

// The texels at guest addresses a and a + 4 of eight pixels, gathered 8 bytes a pixel, counted,
// and their bytes put side by side (texel_pairs_avx2).
__attribute__((target("avx2,popcnt"))) inline void texel_pair_row_avx2(const Sampler& s, __m256i a, __m256i& lo,
                                                                       __m256i& hi, u64& nonzero, u64& alpha0) {
  const auto* ram = (const long long*)s.ram;
  const __m256i q0 = _mm256_i32gather_epi64(ram, _mm256_castsi256_si128(a), 1);       // pixels 0-3
  const __m256i q1 = _mm256_i32gather_epi64(ram, _mm256_extracti128_si256(a, 1), 1);  // pixels 4-7
  count_8_avx2(q0, nonzero, alpha0, s.stat_on);
  count_8_avx2(q1, nonzero, alpha0, s.stat_on);
  // Each pixel's 8 bytes t0 t1 (4 each) to t0.b0 t1.b0 t0.b1 t1.b1 ...
  const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                                              7, 8, 12, 9, 13, 10, 14, 11, 15);
  const __m256i p0 = _mm256_shuffle_epi8(q0, interleave), p1 = _mm256_shuffle_epi8(q1, interleave);
  lo = _mm256_permute2x128_si256(p0, p1, 0x20);
  hi = _mm256_permute2x128_si256(p0, p1, 0x31);
}

// 32-bit texels in rows (not swizzled), where each of eight pixels' second column is the
// texel right after its first in guest memory (no wrap between them): both texels of a row in
// one 8-byte gather per pixel, counted, and their bytes put side by side as unpacklo_epi8 /
// unpackhi_epi8 of the two columns would (lo: pixels 0, 1 and 4, 5; hi: 2, 3 and 6, 7). False,
// with nothing counted, when the format has no such pairs or a pixel's columns are apart.
template <u32 FMT, bool SWZ>
__attribute__((target("avx2,popcnt"))) inline bool texel_pairs_avx2(const Sampler& s, __m256i u0, __m256i u1,
                                                                    __m256i v0, __m256i v1, __m256i& top_lo,
                                                                    __m256i& top_hi, __m256i& bot_lo, __m256i& bot_hi,
                                                                    u64& nonzero, u64& alpha0) {
  if constexpr (FMT != kTex8888 || SWZ) {
    return false;
  } else {
    const __m256i four = _mm256_set1_epi32(4);
    const __m256i a0 = addr_avx2<FMT, SWZ>(s, u0, v0), a1 = addr_avx2<FMT, SWZ>(s, u0, v1);
    const __m256i next =
        _mm256_and_si256(_mm256_cmpeq_epi32(addr_avx2<FMT, SWZ>(s, u1, v0), _mm256_add_epi32(a0, four)),
                         _mm256_cmpeq_epi32(addr_avx2<FMT, SWZ>(s, u1, v1), _mm256_add_epi32(a1, four)));
    if (_mm256_movemask_epi8(next) != -1) return false;
    texel_pair_row_avx2(s, a0, top_lo, top_hi, nonzero, alpha0);
    texel_pair_row_avx2(s, a1, bot_lo, bot_hi, nonzero, alpha0);
    return true;
  }
}

template <u32 FMT, bool SWZ>
__attribute__((target("avx2,popcnt"))) void bilinear_row_avx2(const Sampler& s, const GeSpanPixel* px, int n,
                                                              u32* out) {
  Taps t;
  u64 nonzero = 0, alpha0 = 0;
  const __m256i zero = _mm256_setzero_si256(), w256 = _mm256_set1_epi32(256);
  for (int base = 0; base < n; base += kTapChunk) {
    const int m = n - base < kTapChunk ? n - base : kTapChunk;
    int i = 0;
    if (m >= 8) {
      s.taps(s, px + base, m, t);
      for (; i + 8 <= m; i += 8) {
        const __m256i u0 = _mm256_load_si256((const __m256i*)&t.u0[i]),
                      u1 = _mm256_load_si256((const __m256i*)&t.u1[i]);
        const __m256i v0 = _mm256_load_si256((const __m256i*)&t.v0[i]),
                      v1 = _mm256_load_si256((const __m256i*)&t.v1[i]);
        // Bytes of the two texels of a row side by side: pixels 0, 1 (4, 5) in lo, 2, 3 (6, 7)
        // in hi.
        __m256i top_lo, top_hi, bot_lo, bot_hi;
        if (!texel_pairs_avx2<FMT, SWZ>(s, u0, u1, v0, v1, top_lo, top_hi, bot_lo, bot_hi, nonzero, alpha0)) {
          const __m256i c00 = fetch_avx2<FMT, SWZ>(s, u0, v0);
          const __m256i c10 = fetch_avx2<FMT, SWZ>(s, u1, v0);
          const __m256i c01 = fetch_avx2<FMT, SWZ>(s, u0, v1);
          const __m256i c11 = fetch_avx2<FMT, SWZ>(s, u1, v1);
          count_8_avx2(c00, nonzero, alpha0, s.stat_on);
          count_8_avx2(c10, nonzero, alpha0, s.stat_on);
          count_8_avx2(c01, nonzero, alpha0, s.stat_on);
          count_8_avx2(c11, nonzero, alpha0, s.stat_on);
          top_lo = _mm256_unpacklo_epi8(c00, c10);
          top_hi = _mm256_unpackhi_epi8(c00, c10);
          bot_lo = _mm256_unpacklo_epi8(c01, c11);
          bot_hi = _mm256_unpackhi_epi8(c01, c11);
        }
        const __m256i fu = _mm256_load_si256((const __m256i*)&t.fu[i]),
                      fv = _mm256_load_si256((const __m256i*)&t.fv[i]);
        const __m256i wu = _mm256_or_si256(_mm256_slli_epi32(fu, 16), _mm256_sub_epi32(w256, fu));
        const __m256i wv = _mm256_or_si256(_mm256_slli_epi32(fv, 16), _mm256_sub_epi32(w256, fv));
        const __m256i p0 =
            mix_pixel_avx2<0>(_mm256_unpacklo_epi8(top_lo, zero), _mm256_unpacklo_epi8(bot_lo, zero), wu, wv);
        const __m256i p1 =
            mix_pixel_avx2<1>(_mm256_unpackhi_epi8(top_lo, zero), _mm256_unpackhi_epi8(bot_lo, zero), wu, wv);
        const __m256i p2 =
            mix_pixel_avx2<2>(_mm256_unpacklo_epi8(top_hi, zero), _mm256_unpacklo_epi8(bot_hi, zero), wu, wv);
        const __m256i p3 =
            mix_pixel_avx2<3>(_mm256_unpackhi_epi8(top_hi, zero), _mm256_unpackhi_epi8(bot_hi, zero), wu, wv);
        const __m256i mixed = _mm256_packus_epi16(_mm256_packus_epi32(p0, p1), _mm256_packus_epi32(p2, p3));
        _mm256_storeu_si256((__m256i*)&out[base + i], mixed);
      }
    } else {
      bilinear_short<k_fetch_of<FMT, SWZ>>(s, px + base, m, out + base, nonzero, alpha0);
      continue;
    }
    for (; i < m; ++i) {
      const u32 u0 = (u32)t.u0[i], u1 = (u32)t.u1[i], v0 = (u32)t.v0[i], v1 = (u32)t.v1[i];
      constexpr FetchFn F = k_fetch_of<FMT, SWZ>;
      const u32 c00 = F(s, u0, v0), c10 = F(s, u1, v0), c01 = F(s, u0, v1), c11 = F(s, u1, v1);
      nonzero +=
          (u64)((c00 & 0xFFFFFF) != 0) + ((c10 & 0xFFFFFF) != 0) + ((c01 & 0xFFFFFF) != 0) + ((c11 & 0xFFFFFF) != 0);
      if (s.stat_on) alpha0 += (u64)((c00 >> 24) == 0) + ((c10 >> 24) == 0) + ((c01 >> 24) == 0) + ((c11 >> 24) == 0);
      out[base + i] = bilinear_mix(c00, c10, c01, c11, t.fu[i], t.fv[i]);
    }
  }
  g_tex_samples += 4 * (u64)n;
  g_tex_nonzero += nonzero;
  if (s.stat_on) g_ge_stat.texa0 += (u32)alpha0;
}

// ge_f2i in lanes: not a number gives 0, beyond +-2^30 gives +-2^30, else the value truncated.
__attribute__((target("avx2,popcnt"))) inline __m256i f2i_avx2(__m256 f) {
  f = _mm256_and_ps(f, _mm256_cmp_ps(f, f, _CMP_ORD_Q));
  return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(f, _mm256_set1_ps(-kLimit)), _mm256_set1_ps(kLimit)));
}

// Nearest samples of eight pixels at a time: the texel coordinates rounded as ge_f2i(c + 0.5)
// rounds them, wrapped or clamped, and the texels gathered; the rest of the row one by one.
// Used for every format fetch_avx2 has (pick_row).
template <u32 FMT, bool SWZ>
__attribute__((target("avx2,popcnt"))) void nearest_row_avx2(const Sampler& s, const GeSpanPixel* px, int n, u32* out) {
  constexpr FetchFn F = k_fetch_of<FMT, SWZ>;
  u64 nonzero = 0, alpha0 = 0;
  int i = 0;
  if (s.w > 0 && s.h > 0) {  // else the coordinates are kept as they are (wrap_u, wrap_v)
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i umax = _mm256_set1_epi32(s.w - 1), vmax = _mm256_set1_epi32(s.h - 1);
    const __m256i umask = _mm256_set1_epi32((s.w - 1) & 0x1FF), vmask = _mm256_set1_epi32((s.h - 1) & 0x1FF);
    for (; i + 8 <= n; i += 8) {
      const GeSpanPixel* p = px + i;
      __m256 u, v;
      uv_8_avx2(p, u, v);
      const __m256i iu = f2i_avx2(_mm256_add_ps(u, half)), iv = f2i_avx2(_mm256_add_ps(v, half));
      const __m256i wu = s.clamp_u ? clamp_avx2(iu, umax) : _mm256_and_si256(iu, umask);
      const __m256i wv = s.clamp_v ? clamp_avx2(iv, vmax) : _mm256_and_si256(iv, vmask);
      const __m256i c = fetch_avx2<FMT, SWZ>(s, wu, wv);
      count_8_avx2(c, nonzero, alpha0, s.stat_on);
      _mm256_storeu_si256((__m256i*)&out[i], c);
    }
  }
  for (; i < n; ++i) {
    const u32 c = F(s, (u32)wrap_u(s, ge_f2i(px[i].u + 0.5f)), (u32)wrap_v(s, ge_f2i(px[i].v + 0.5f)));
    nonzero += (c & 0xFFFFFF) != 0;
    alpha0 += (c >> 24) == 0;
    out[i] = c;
  }
  g_tex_samples += (u64)n;
  g_tex_nonzero += nonzero;
  if (s.stat_on) g_ge_stat.texa0 += (u32)alpha0;
}

template <FetchFn F>
void nearest_row(const Sampler& s, const GeSpanPixel* px, int n, u32* out) {
  u64 nonzero = 0, alpha0 = 0;
  for (int i = 0; i < n; ++i) {
    const u32 c = F(s, (u32)wrap_u(s, ge_f2i(px[i].u + 0.5f)), (u32)wrap_v(s, ge_f2i(px[i].v + 0.5f)));
    nonzero += (c & 0xFFFFFF) != 0;
    alpha0 += (c >> 24) == 0;
    out[i] = c;
  }
  g_tex_samples += (u64)n;
  g_tex_nonzero += nonzero;
  if (s.stat_on) g_ge_stat.texa0 += (u32)alpha0;
}

// [nearest, bilinear]
template <FetchFn F>
constexpr std::array<RowFn, 2> rows_of() {
  return {nearest_row<F>, bilinear_row<F>};
}

// [format][swizzled]
constexpr std::array<RowFn, 2> k_rows[11][2] = {
    {rows_of<fetch_plain<kTex5650, false>>(), rows_of<fetch_plain<kTex5650, true>>()},
    {rows_of<fetch_plain<kTex5551, false>>(), rows_of<fetch_plain<kTex5551, true>>()},
    {rows_of<fetch_plain<kTex4444, false>>(), rows_of<fetch_plain<kTex4444, true>>()},
    {rows_of<fetch_plain<kTex8888, false>>(), rows_of<fetch_plain<kTex8888, true>>()},
    {rows_of<fetch_clut<kTexClut4, false>>(), rows_of<fetch_clut<kTexClut4, true>>()},
    {rows_of<fetch_clut<kTexClut8, false>>(), rows_of<fetch_clut<kTexClut8, true>>()},
    {rows_of<fetch_clut<kTexClut16, false>>(), rows_of<fetch_clut<kTexClut16, true>>()},
    {rows_of<fetch_clut<kTexClut32, false>>(), rows_of<fetch_clut<kTexClut32, true>>()},
    {rows_of<fetch_dxt<kTexDxt1>>(), rows_of<fetch_dxt<kTexDxt1>>()},
    {rows_of<fetch_dxt<kTexDxt3>>(), rows_of<fetch_dxt<kTexDxt3>>()},
    {rows_of<fetch_dxt<kTexDxt5>>(), rows_of<fetch_dxt<kTexDxt5>>()},
};

RowFn pick_row(u32 fmt, bool swizzled, bool bilinear) {
  // Nearest texels gathered eight at a time, for every format the bilinear lanes cover: one by
  // one, the 16-bit and indexed ones filled slower than their bilinear rows (whole triangles:
  // 5650 52-61 against 75-82 Mpix/s, CLUT8 62-73 against 82; gathered 103-121 and 113-117).
  if (!bilinear && ge_simd_level() >= kGeSimdAvx2) {
    switch (fmt) {
      case kTex5650: return swizzled ? nearest_row_avx2<kTex5650, true> : nearest_row_avx2<kTex5650, false>;
      case kTex5551: return swizzled ? nearest_row_avx2<kTex5551, true> : nearest_row_avx2<kTex5551, false>;
      case kTex4444: return swizzled ? nearest_row_avx2<kTex4444, true> : nearest_row_avx2<kTex4444, false>;
      case kTex8888: return swizzled ? nearest_row_avx2<kTex8888, true> : nearest_row_avx2<kTex8888, false>;
      case kTexClut4: return swizzled ? nearest_row_avx2<kTexClut4, true> : nearest_row_avx2<kTexClut4, false>;
      case kTexClut8: return swizzled ? nearest_row_avx2<kTexClut8, true> : nearest_row_avx2<kTexClut8, false>;
      default: break;
    }
  }
  if (bilinear && ge_simd_level() >= kGeSimdAvx2) {
    switch (fmt) {
      case kTex5650: return swizzled ? bilinear_row_avx2<kTex5650, true> : bilinear_row_avx2<kTex5650, false>;
      case kTex5551: return swizzled ? bilinear_row_avx2<kTex5551, true> : bilinear_row_avx2<kTex5551, false>;
      case kTex4444: return swizzled ? bilinear_row_avx2<kTex4444, true> : bilinear_row_avx2<kTex4444, false>;
      case kTex8888: return swizzled ? bilinear_row_avx2<kTex8888, true> : bilinear_row_avx2<kTex8888, false>;
      case kTexClut4: return swizzled ? bilinear_row_avx2<kTexClut4, true> : bilinear_row_avx2<kTexClut4, false>;
      case kTexClut8: return swizzled ? bilinear_row_avx2<kTexClut8, true> : bilinear_row_avx2<kTexClut8, false>;
      default: break;
    }
  }
  return (fmt <= kTexDxt5 ? k_rows[fmt][swizzled ? 1 : 0] : rows_of<fetch_white>())[bilinear ? 1 : 0];
}

// A whole row of fewer than eight bilinear samples, called directly rather than through the
// longer rows' function and its larger frame.
template <FetchFn F>
void bilinear_short_row(const Sampler& s, const GeSpanPixel* px, int n, u32* out) {
  u64 nonzero = 0, alpha0 = 0;
  bilinear_short<F>(s, px, n, out, nonzero, alpha0);
  g_tex_samples += 4 * (u64)n;
  g_tex_nonzero += nonzero;
  if (s.stat_on) g_ge_stat.texa0 += (u32)alpha0;
}

RowFn pick_short_row(u32 fmt, bool swizzled, bool bilinear) {
  if (!bilinear) return pick_row(fmt, swizzled, bilinear);
  switch (fmt) {
    case kTex5650:
      return swizzled ? bilinear_short_row<k_fetch_of<kTex5650, true>>
                      : bilinear_short_row<k_fetch_of<kTex5650, false>>;
    case kTex5551:
      return swizzled ? bilinear_short_row<k_fetch_of<kTex5551, true>>
                      : bilinear_short_row<k_fetch_of<kTex5551, false>>;
    case kTex4444:
      return swizzled ? bilinear_short_row<k_fetch_of<kTex4444, true>>
                      : bilinear_short_row<k_fetch_of<kTex4444, false>>;
    case kTex8888:
      return swizzled ? bilinear_short_row<k_fetch_of<kTex8888, true>>
                      : bilinear_short_row<k_fetch_of<kTex8888, false>>;
    case kTexClut4:
      return swizzled ? bilinear_short_row<k_fetch_of<kTexClut4, true>>
                      : bilinear_short_row<k_fetch_of<kTexClut4, false>>;
    case kTexClut8:
      return swizzled ? bilinear_short_row<k_fetch_of<kTexClut8, true>>
                      : bilinear_short_row<k_fetch_of<kTexClut8, false>>;
    default: return pick_row(fmt, swizzled, bilinear);
  }
}

}  // namespace

// ---- kept samplers ---------------------------------------------------------------------------

struct GeTexSnap {
  Sampler s;
  std::shared_ptr<const u32[]> clut;  // its palette, when indexed
};

namespace {
// The palette copied last, and the decode of s_clut_dec it copied: the samplers kept while the
// palette stays as it is share it (a queue keeps hundreds of samplers, and their states change
// far more often than their palette).
std::shared_ptr<const u32[]> s_kept_clut;
u64 s_kept_clut_decode = 0;
}  // namespace

GeTexSnap* ge_tex_snap_new() { return new GeTexSnap; }
void ge_tex_snap_delete(GeTexSnap* snap) { delete snap; }

void ge_tex_snap_take(GeTexSnap* snap) {
  snap->s = resolved();
  if (g_ge.tex_format >= kTexClut4 && g_ge.tex_format <= kTexClut32) {
    if (!s_kept_clut || s_kept_clut_decode != s_clut_decodes) {
      std::shared_ptr<u32[]> copy(new u32[std::size(s_clut_dec)]);
      std::memcpy(copy.get(), s_clut_dec, sizeof s_clut_dec);
      s_kept_clut = std::move(copy);
      s_kept_clut_decode = s_clut_decodes;
    }
    snap->clut = s_kept_clut;
    snap->s.clut = snap->clut.get();
  } else {
    snap->clut.reset();
  }
}

void ge_tex_snap_use(const GeTexSnap* snap) { t_tex_use = snap ? &snap->s : nullptr; }

// ---- sampling ----------------------------------------------------------------------------------

u32 ge_tex_fetch(int u, int v) { return fetch_wrapped(sampler(), u, v); }

void sample_tex(int u, int v, int& r, int& g, int& b, int& a) { ge_split_rgba(ge_tex_fetch(u, v), r, g, b, a); }

u32 ge_sample_tex_f(f32 u, f32 v) {
  const Sampler& s = sampler();
  if (!s.bilinear) return fetch_wrapped(s, ge_f2i(u + 0.5f), ge_f2i(v + 0.5f));
  return s.bilinear_sample(s, u, v);
}

void sample_tex_f(f32 u, f32 v, int& r, int& g, int& b, int& a) { ge_split_rgba(ge_sample_tex_f(u, v), r, g, b, a); }

void ge_sample_tex_row(const GeSpanPixel* px, int n, u32* out) {
  if (n <= 0) return;
  const Sampler& s = sampler();
  (n < 8 ? s.short_row : s.row)(s, px, n, out);
}

int ge_simd_best() {
  if (s_simd_best < 0) {
    __builtin_cpu_init();
    s_simd_best = __builtin_cpu_supports("avx2")     ? kGeSimdAvx2
                  : __builtin_cpu_supports("sse4.1") ? kGeSimdSse41
                                                     : kGeSimdSse2;
  }
  return s_simd_best;
}

int g_ge_simd_level = -1;

int ge_simd_level_first() {
  if (g_ge_simd_level < 0) g_ge_simd_level = ge_simd_best();
  return g_ge_simd_level;
}

int ge_simd_set(int level) {
  const int best = ge_simd_best();
  g_ge_simd_level = level < kGeSimdSse2 ? kGeSimdSse2 : (level > best ? best : level);
  s_tex.valid = false;
  ge_pixel_invalidate();
  return g_ge_simd_level;
}

// ---- whole-texture decode ---------------------------------------------------------------------

namespace {

u64 s_verify_decodes = 0, s_verify_checks = 0, s_verify_mismatches = 0;

// SR_TEXVERIFY: decodes every 16th CLUT texture again texel by texel and compares.
void verify_clut_decode(const u32* out, int w, int h) {
  if (++s_verify_decodes % 16 != 0) return;
  ++s_verify_checks;
  for (int i = 0; i < w * h; ++i) {
    u32 ref = ge_tex_fetch(i % w, i / w);
    if (ref == out[i]) continue;
    if (++s_verify_mismatches <= 8)
      std::fprintf(stderr, "TEXVERIFY MISMATCH fmt=%u swz=%d %dx%d bufw=%u clutfmt=%06x i=%d ref=%08x fast=%08x\n",
                   g_ge.tex_format, (int)g_ge.tex_swizzle, w, h, g_ge.tex_bufw, g_ge.clut_mode, i, ref, out[i]);
    break;
  }
  if (s_verify_checks % 64 == 0)
    std::fprintf(stderr, "TEXVERIFY %lu of %lu decodes checked, %lu mismatched\n", (unsigned long)s_verify_checks,
                 (unsigned long)s_verify_decodes, (unsigned long)s_verify_mismatches);
}

template <u32 FMT, bool SWZ>
void decode_clut_rows(const Sampler& s, u32* out, int w, int h) {
  for (int v = 0; v < h; ++v) {
    u32* row = out + (size_t)v * w;
    for (int u = 0; u < w; ++u) {
      u32 addr = texel_addr<FMT, SWZ>(s, (u32)u, (u32)v);
      u32 val = load<u8>(s.ram, addr);
      if constexpr (FMT == kTexClut4) val = (val >> ((u & 1) * 4)) & 0xF;
      row[u] = s_clut_rgba[val];
    }
  }
}

}  // namespace

void ge_decode_tex_rgba(u32* out) {
  int w = (int)g_ge.tex_width, h = (int)g_ge.tex_height;
  if (h < 1 || w < 1) return;
  const Sampler& s = sampler();
  u32 fmt = g_ge.tex_format;
  bool swz = g_ge.tex_swizzle;
  if (fmt <= kTex8888 && !swz) {
    for (int v = 0; v < h; ++v) {
      u32* row = out + (size_t)v * w;
      u32 addr = s.base + (u32)v * s.pitch;
      if (fmt == kTex8888) {
        u32 off = addr & kGuestAddrMask;
        if ((u64)off + (u64)w * 4 <= kGuestRamSize) {
          std::memcpy(row, s.ram + off, (size_t)w * 4);
        } else {  // a row that runs past the end wraps round, texel by texel, as sampling does
          for (int u = 0; u < w; ++u) row[u] = load<u32>(s.ram, addr + 4 * u);
        }
      } else {
        for (int u = 0; u < w; ++u) row[u] = ge_unpack16(load<u16>(s.ram, addr + 2 * u), fmt);
      }
    }
    return;
  }
  if (fmt == kTexClut4 || fmt == kTexClut8) {
    ensure_palette();
    if (fmt == kTexClut4) {
      swz ? decode_clut_rows<kTexClut4, true>(s, out, w, h) : decode_clut_rows<kTexClut4, false>(s, out, w, h);
    } else {
      swz ? decode_clut_rows<kTexClut8, true>(s, out, w, h) : decode_clut_rows<kTexClut8, false>(s, out, w, h);
    }
    if (ge_env_once(s_texverify, Switch::SR_TEXVERIFY)) verify_clut_decode(out, w, h);
    return;
  }
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u) out[(size_t)v * w + u] = fetch_wrapped(s, u, v);
}

void ge_texture_invalidate() {
  s_clut_table_gen = -1;
  s_clut_table_fmt = -1;
  s_tex.valid = false;
}

void ge_texture_reset() {
  ge_texture_invalidate();
  s_nobilinear = -1;
  s_texverify = -1;
  s_verify_decodes = s_verify_checks = s_verify_mismatches = 0;
}
