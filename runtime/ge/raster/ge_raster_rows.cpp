// The rows of the software rasteriser's triangles and sprites: the depth stage of a row several
// pixels at a time, a row's pixels gathered eight at a time, the small triangles of a mesh
// covered at once, and the rows that gather their pixels for the pixel pipeline.
#include "runtime/ge/raster/ge_raster_internal.h"

namespace ge_raster_internal {

// ---- the depth stage of a row, several pixels at a time ----------------------------------------
// Where the depth test comes first, a row's pixels are tested and written four (SSE2) or eight
// (AVX2) at a time: their weights, depths and depth-range checks computed in lanes exactly as
// the pixel loop computes them one by one, then compared with their stored depths and the
// passing ones stored. Only the row's own entries are read and written (a tile's neighbour
// may be drawing the next ones).

// What the depth lanes need of a triangle and its state.
struct DepthRow {
  f32 inv_area, zc, za, zb;  // the depth plane: zc + za wA + zb wB
  f32 z_lo, z_hi;
  bool ranged;  // the depth range applies (transformed primitives)
  bool nan_inside, z_write;
  u32 z_pass;
};

// Pixels k = 0 .. m - 1 (m at most the lane count) of a row, their edge functions ebc + k
// ebc_dx and eca + k eca_dx (whose values fit in 32 bits: the steps may wrap around on the
// way) and their depth entries at entries[k]: tests them, stores passing depths when depth
// writes are on, and returns the bits of the pixels that pass, with their weights in wa, wb.
// Counts the pixels outside the depth range and those failing the test.
using DepthLanesFn = u32 (*)(const DepthRow& d, u32 ebc, u32 ebc_dx, u32 eca, u32 eca_dx, int m, u16* entries, f32* wa,
                             f32* wb, u32& outside, u32& zfail);

u32 depth_lanes_sse2(const DepthRow& d, u32 ebc, u32 ebc_dx, u32 eca, u32 eca_dx, int m, u16* entries, f32* wa_out,
                     f32* wb_out, u32& outside, u32& zfail) {
  const __m128 inv = _mm_set1_ps(d.inv_area);
  auto steps = [](u32 e, u32 dx) {
    return _mm_setr_epi32((int)e, (int)(e + dx), (int)(e + 2 * dx), (int)(e + 3 * dx));
  };
  const __m128 wa = _mm_mul_ps(_mm_cvtepi32_ps(steps(ebc, ebc_dx)), inv);
  const __m128 wb = _mm_mul_ps(_mm_cvtepi32_ps(steps(eca, eca_dx)), inv);
  _mm_store_ps(wa_out, wa);
  _mm_store_ps(wb_out, wb);
  const __m128 z =
      _mm_add_ps(_mm_add_ps(_mm_set1_ps(d.zc), _mm_mul_ps(_mm_set1_ps(d.za), wa)), _mm_mul_ps(_mm_set1_ps(d.zb), wb));
  __m128 in_range = _mm_castsi128_ps(_mm_set1_epi32(-1));
  if (d.ranged) {
    in_range = _mm_and_ps(_mm_cmpge_ps(z, _mm_set1_ps(d.z_lo)), _mm_cmple_ps(z, _mm_set1_ps(d.z_hi)));
    if (d.nan_inside) in_range = _mm_or_ps(in_range, _mm_cmpunord_ps(z, z));
  }
  // z_clamp, not a number giving 0 (maxps gives its second operand).
  const __m128i iz = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(65535.0f)));
  // Whole rows of lanes are read and written as one access, which the address sanitizer checks
  // in line rather than through its memcpy (a call a row in that build).
  alignas(16) u16 stored[8] = {};
  if (m == 4)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(stored), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(entries)));
  else
    std::memcpy(stored, entries, (size_t)m * 2);
  const __m128i old = _mm_unpacklo_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(stored)), _mm_setzero_si128());
  const __m128i lt = _mm_cmpgt_epi32(old, iz), eq = _mm_cmpeq_epi32(old, iz), gt = _mm_cmpgt_epi32(iz, old);
  const __m128i pass =
      _mm_and_si128(_mm_or_si128(_mm_or_si128(_mm_and_si128(lt, _mm_set1_epi32(d.z_pass & 1 ? -1 : 0)),
                                              _mm_and_si128(eq, _mm_set1_epi32(d.z_pass & 2 ? -1 : 0))),
                                 _mm_and_si128(gt, _mm_set1_epi32(d.z_pass & 4 ? -1 : 0))),
                    _mm_castps_si128(in_range));
  const u32 valid = (1u << m) - 1;
  const u32 bits = (u32)_mm_movemask_ps(_mm_castsi128_ps(pass)) & valid;
  const u32 ranged = (u32)_mm_movemask_ps(in_range) & valid;
  outside += (u32)ge_popcount(valid & ~ranged);
  zfail += (u32)ge_popcount(ranged & ~bits);
  if (d.z_write && bits) {
    // Back to 16 bits: the values fit, sign-extended so that the saturating pack keeps them.
    const __m128i now = _mm_or_si128(_mm_and_si128(pass, iz), _mm_andnot_si128(pass, old));
    const __m128i words = _mm_srai_epi32(_mm_slli_epi32(now, 16), 16);
    const __m128i packed = _mm_packs_epi32(words, words);
    if (m == 4) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(entries), packed);
    } else {
      _mm_store_si128(reinterpret_cast<__m128i*>(stored), packed);
      std::memcpy(entries, stored, (size_t)m * 2);
    }
  }
  return bits;
}

__attribute__((target("avx2,popcnt"))) u32 depth_lanes_avx2(const DepthRow& d, u32 ebc, u32 ebc_dx, u32 eca, u32 eca_dx,
                                                            int m, u16* entries, f32* wa_out, f32* wb_out, u32& outside,
                                                            u32& zfail) {
  const __m256 inv = _mm256_set1_ps(d.inv_area);
  const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i ebc8 =
      _mm256_add_epi32(_mm256_set1_epi32((int)ebc), _mm256_mullo_epi32(_mm256_set1_epi32((int)ebc_dx), k));
  const __m256i eca8 =
      _mm256_add_epi32(_mm256_set1_epi32((int)eca), _mm256_mullo_epi32(_mm256_set1_epi32((int)eca_dx), k));
  const __m256 wa = _mm256_mul_ps(_mm256_cvtepi32_ps(ebc8), inv);
  const __m256 wb = _mm256_mul_ps(_mm256_cvtepi32_ps(eca8), inv);
  _mm256_store_ps(wa_out, wa);
  _mm256_store_ps(wb_out, wb);
  const __m256 z = _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(d.zc), _mm256_mul_ps(_mm256_set1_ps(d.za), wa)),
                                 _mm256_mul_ps(_mm256_set1_ps(d.zb), wb));
  __m256 in_range = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  if (d.ranged) {
    in_range = _mm256_and_ps(_mm256_cmp_ps(z, _mm256_set1_ps(d.z_lo), _CMP_GE_OQ),
                             _mm256_cmp_ps(z, _mm256_set1_ps(d.z_hi), _CMP_LE_OQ));
    if (d.nan_inside) in_range = _mm256_or_ps(in_range, _mm256_cmp_ps(z, z, _CMP_UNORD_Q));
  }
  const __m256i iz =
      _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(z, _mm256_setzero_ps()), _mm256_set1_ps(65535.0f)));
  // As in the four lanes: a whole row of lanes in one access.
  alignas(16) u16 stored[8] = {};
  if (m == 8)
    _mm_store_si128(reinterpret_cast<__m128i*>(stored), _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
  else
    std::memcpy(stored, entries, (size_t)m * 2);
  const __m256i old = _mm256_cvtepu16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(stored)));
  const __m256i lt = _mm256_cmpgt_epi32(old, iz), eq = _mm256_cmpeq_epi32(old, iz), gt = _mm256_cmpgt_epi32(iz, old);
  const __m256i pass =
      _mm256_and_si256(_mm256_or_si256(_mm256_or_si256(_mm256_and_si256(lt, _mm256_set1_epi32(d.z_pass & 1 ? -1 : 0)),
                                                       _mm256_and_si256(eq, _mm256_set1_epi32(d.z_pass & 2 ? -1 : 0))),
                                       _mm256_and_si256(gt, _mm256_set1_epi32(d.z_pass & 4 ? -1 : 0))),
                       _mm256_castps_si256(in_range));
  const u32 valid = (1u << m) - 1;
  const u32 bits = (u32)_mm256_movemask_ps(_mm256_castsi256_ps(pass)) & valid;
  const u32 ranged = (u32)_mm256_movemask_ps(in_range) & valid;
  outside += (u32)_mm_popcnt_u32(valid & ~ranged);
  zfail += (u32)_mm_popcnt_u32(ranged & ~bits);
  if (d.z_write && bits) {
    const __m256i now = _mm256_blendv_epi8(old, iz, pass);
    const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(now), _mm256_extracti128_si256(now, 1));
    if (m == 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(entries), packed);
    } else {
      _mm_store_si128(reinterpret_cast<__m128i*>(stored), packed);
      std::memcpy(entries, stored, (size_t)m * 2);
    }
  }
  return bits;
}

inline bool fits_s32(s64 v) { return v >= INT32_MIN && v <= INT32_MAX; }

// ---- a row's pixels gathered eight at a time -----------------------------------------------
// With AVX2, eight pixels of a row get their attributes in lanes, exactly as the pixel loop of
// tri_rows_as computes them one by one (the same operations in the same order), and go to the
// waiting row as whole GeSpanPixel records.

// What the attribute lanes need of a triangle and its state.
struct AttrRow {
  const Tri* t;
  f32 inv_area, z_lo, z_hi;
  bool ranged, nan_inside;  // the depth range applies (transformed primitives) ...
  bool tex, perspective, gouraud, fog, late_depth;
};

// An attribute plane c + da wA + db wB, in the order Attr::at adds.
__attribute__((target("avx2,popcnt"))) inline __m256 attr_plane_avx2(f32 c, f32 da, f32 db, __m256 wa, __m256 wb) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(c), _mm256_mul_ps(_mm256_set1_ps(da), wa)),
                       _mm256_mul_ps(_mm256_set1_ps(db), wb));
}

// Pixels x0 .. x0 + m - 1 of row y (m at most 8): with weights wa_in, wb_in from the depth lanes
// (their depth stage passed for the bits of `bits`), or else computed from the edge functions
// ebc + k ebc_dx, eca + k eca_dx (which fit in 32 bits) with the depth range tested here.
// Appends the pixels that pass to row (their rows to ys, and their depths to zs where the depth
// stage comes later) from index n, and returns the new count.
__attribute__((target("avx2,popcnt"))) int attr_lanes_avx2(const AttrRow& a, const f32* wa_in, const f32* wb_in,
                                                           u32 bits, u32 ebc, u32 ebc_dx, u32 eca, u32 eca_dx, int m,
                                                           int x0, int y, GeSpanPixel* row, u16* ys, u16* zs, int n,
                                                           u32& outside) {
  const Tri& t = *a.t;
  const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256 wa, wb;
  if (wa_in) {
    wa = _mm256_load_ps(wa_in);
    wb = _mm256_load_ps(wb_in);
  } else {
    const __m256 inv = _mm256_set1_ps(a.inv_area);
    wa = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32((int)ebc),
                                                           _mm256_mullo_epi32(_mm256_set1_epi32((int)ebc_dx), k))),
                       inv);
    wb = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32((int)eca),
                                                           _mm256_mullo_epi32(_mm256_set1_epi32((int)eca_dx), k))),
                       inv);
  }
  const __m256 z = attr_plane_avx2(t.zuvq_c[0], t.zuvq_a[0], t.zuvq_b[0], wa, wb);
  const u32 valid = (1u << m) - 1;
  if (!wa_in) {
    bits = valid;
    if (a.ranged) {
      __m256 in_range = _mm256_and_ps(_mm256_cmp_ps(z, _mm256_set1_ps(a.z_lo), _CMP_GE_OQ),
                                      _mm256_cmp_ps(z, _mm256_set1_ps(a.z_hi), _CMP_LE_OQ));
      if (a.nan_inside) in_range = _mm256_or_ps(in_range, _mm256_cmp_ps(z, z, _CMP_UNORD_Q));
      bits &= (u32)_mm256_movemask_ps(in_range);
      outside += (u32)_mm_popcnt_u32(valid & ~bits);
    }
  }
  if (!bits) return n;
  __m256 u = _mm256_setzero_ps(), v = _mm256_setzero_ps();
  if (a.tex) {
    u = attr_plane_avx2(t.zuvq_c[1], t.zuvq_a[1], t.zuvq_b[1], wa, wb);
    v = attr_plane_avx2(t.zuvq_c[2], t.zuvq_a[2], t.zuvq_b[2], wa, wb);
    if (a.perspective) {
      // Divided by q, kept as they are where q is 0.
      const __m256 q = attr_plane_avx2(t.zuvq_c[3], t.zuvq_a[3], t.zuvq_b[3], wa, wb);
      const __m256 keep = _mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_EQ_OQ);
      u = _mm256_blendv_ps(_mm256_div_ps(u, q), u, keep);
      v = _mm256_blendv_ps(_mm256_div_ps(v, q), v, keep);
    }
  }
  __m256i col[4];
  for (int c = 0; c < 4; ++c) {
    if (a.gouraud) {
      // ge_f2i: not a number gives 0, beyond +-2^30 gives +-2^30, else the value truncated.
      __m256 f = attr_plane_avx2(t.rgba_c[c], t.rgba_a[c], t.rgba_b[c], wa, wb);
      f = _mm256_and_ps(f, _mm256_cmp_ps(f, f, _CMP_ORD_Q));
      f = _mm256_min_ps(_mm256_max_ps(f, _mm256_set1_ps(-1073741824.0f)), _mm256_set1_ps(1073741824.0f));
      col[c] = _mm256_cvttps_epi32(f);
    } else {
      col[c] = _mm256_set1_epi32(t.flat[c]);
    }
  }
  __m256i fog = _mm256_set1_epi32(256);
  if (a.fog) {
    // fog_factor: 0 below 0 and for not a number, 256 from 1 on, else the factor times 256.
    const __m256 f = attr_plane_avx2(t.af.c, t.af.da, t.af.db, wa, wb);
    const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_GE_OQ),
                                        _mm256_cmp_ps(f, _mm256_set1_ps(1.0f), _CMP_LT_OQ));
    const __m256i scaled =
        _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(f, _mm256_set1_ps(256.0f))), _mm256_castps_si256(inside));
    const __m256i full = _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(f, _mm256_set1_ps(1.0f), _CMP_GE_OQ)),
                                          _mm256_set1_epi32(256));
    fog = _mm256_or_si256(scaled, full);
  }
  // The eight records: fields x, u, v, fog, r, g, b, a, one register each, transposed.
  const __m256 f0 = _mm256_castsi256_ps(_mm256_add_epi32(_mm256_set1_epi32(x0), k)), f1 = u, f2 = v,
               f3 = _mm256_castsi256_ps(fog), f4 = _mm256_castsi256_ps(col[0]), f5 = _mm256_castsi256_ps(col[1]),
               f6 = _mm256_castsi256_ps(col[2]), f7 = _mm256_castsi256_ps(col[3]);
  const __m256 t0 = _mm256_unpacklo_ps(f0, f1), t1 = _mm256_unpackhi_ps(f0, f1), t2 = _mm256_unpacklo_ps(f2, f3),
               t3 = _mm256_unpackhi_ps(f2, f3), t4 = _mm256_unpacklo_ps(f4, f5), t5 = _mm256_unpackhi_ps(f4, f5),
               t6 = _mm256_unpacklo_ps(f6, f7), t7 = _mm256_unpackhi_ps(f6, f7);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)),
               s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)),
               s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)),
               s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)),
               s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0)),
               s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2)),
               s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0)),
               s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  alignas(32) f32 rec[8][8];
  _mm256_store_ps(rec[0], _mm256_permute2f128_ps(s0, s4, 0x20));
  _mm256_store_ps(rec[1], _mm256_permute2f128_ps(s1, s5, 0x20));
  _mm256_store_ps(rec[2], _mm256_permute2f128_ps(s2, s6, 0x20));
  _mm256_store_ps(rec[3], _mm256_permute2f128_ps(s3, s7, 0x20));
  _mm256_store_ps(rec[4], _mm256_permute2f128_ps(s0, s4, 0x31));
  _mm256_store_ps(rec[5], _mm256_permute2f128_ps(s1, s5, 0x31));
  _mm256_store_ps(rec[6], _mm256_permute2f128_ps(s2, s6, 0x31));
  _mm256_store_ps(rec[7], _mm256_permute2f128_ps(s3, s7, 0x31));
  alignas(32) s32 depth[8];
  if (a.late_depth)
    _mm256_store_si256((__m256i*)depth, _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(z, _mm256_setzero_ps()),
                                                                          _mm256_set1_ps(65535.0f))));
  // A record is stored as one register: one access, which the address sanitizer checks in line
  // rather than through its memcpy (a call a pixel in that build).
  static_assert(sizeof(GeSpanPixel) == 32 && std::is_trivially_copyable_v<GeSpanPixel>, "a record is one register");
  for (; bits; bits &= bits - 1) {
    const int i = __builtin_ctz(bits);
    _mm256_storeu_ps(reinterpret_cast<f32*>(&row[n]), _mm256_load_ps(rec[i]));
    ys[n] = (u16)y;
    if (a.late_depth) zs[n] = (u16)depth[i];
    ++n;
  }
  return n;
}

// Rows of fewer pixels test their depths one by one: the lanes cost more than they save.
constexpr int kDepthLaneRow = 8;

// Whether every pixel centre of a triangle's box and every vertex lie within 2^15 sixteenths of
// each other (the triangle spans less than 2043 pixels across and down): each of an edge
// function's two products is then below 2^30, and the function fits in 32 bits over the box.
inline bool tiny_fits(const Tri& t) {
  // The snapped vertices lie within +-2^29 (kSnapLimit): their differences fit in 32 bits.
  const s32 x_lo = imin(imin(t.sx[0], t.sx[1]), t.sx[2]), x_hi = imax(imax(t.sx[0], t.sx[1]), t.sx[2]);
  const s32 y_lo = imin(imin(t.sy[0], t.sy[1]), t.sy[2]), y_hi = imax(imax(t.sy[0], t.sy[1]), t.sy[2]);
  return x_hi - x_lo < 32700 && y_hi - y_lo < 32700;
}

inline TinyEdges tiny_edges(const Tri& t, int x, int y) {
  const s32 XA = t.sx[0], YA = t.sy[0], XB = t.sx[1], YB = t.sy[1], XC = t.sx[2], YC = t.sy[2];
  const u32 px = 16 * (u32)x + 8, py = 16 * (u32)y + 8;
  // (py - Y1)(X2 - X1) - (px - X1)(Y2 - Y1) of the edge from (X1, Y1) to (X2, Y2).
  auto edge = [&](s32 X1, s32 Y1, s32 X2, s32 Y2) {
    return (int)((py - (u32)Y1) * ((u32)X2 - (u32)X1) - (px - (u32)X1) * ((u32)Y2 - (u32)Y1));
  };
  // The top-left rule: a pixel centre on an edge (function 0) is inside unless the edge runs
  // down, or leftwards along a row; the function of such an edge must be above 0, others above -1.
  // Worked out without a branch: which edges run down depends on the triangle's shape.
  auto min = [](s32 X1, s32 Y1, s32 X2, s32 Y2) { return (int)((Y2 > Y1) | ((Y2 == Y1) & (X2 <= X1))) - 1; };
  TinyEdges te;
  te.e = _mm_setr_epi32(edge(XA, YA, XB, YB), edge(XB, YB, XC, YC), edge(XC, YC, XA, YA), 0);
  te.dx = _mm_setr_epi32((int)(16 * ((u32)YA - (u32)YB)), (int)(16 * ((u32)YB - (u32)YC)),
                         (int)(16 * ((u32)YC - (u32)YA)), 0);
  te.dy = _mm_setr_epi32((int)(16 * ((u32)XB - (u32)XA)), (int)(16 * ((u32)XC - (u32)XB)),
                         (int)(16 * ((u32)XA - (u32)XC)), 0);
  te.min = _mm_setr_epi32(min(XA, YA, XB, YB), min(XB, YB, XC, YC), min(XC, YC, XA, YA), 0);
  return te;
}

// The pixels inside a triangle among `cols` columns (at most eight) of `rows` rows (at most
// eight) from the pixel of te: bit 8 r + k for column k of row r. The edge functions of the
// eight columns in two SSE2 registers of four lanes each, stepped down a row at a time in
// wrapping 32-bit arithmetic: exact wherever they fit in 32 bits (tiny_fits).
[[gnu::always_inline]] inline u64 tiny_cover(const TinyEdges& te, int cols, int rows) {
  // Lane i of v in all four, and its values at columns 0 .. 3 and 4 .. 7 (k dx as dx, 2 dx and
  // 3 dx added: SSE2 has no 32-bit multiply).
  const __m128i odd = _mm_setr_epi32(0, -1, 0, -1), upper = _mm_setr_epi32(0, 0, -1, -1);
  auto columns = [&](__m128i e, __m128i dx, __m128i& lo, __m128i& hi) {
    const __m128i dx2 = _mm_add_epi32(dx, dx);
    lo = _mm_add_epi32(e, _mm_add_epi32(_mm_and_si128(dx, odd), _mm_and_si128(dx2, upper)));
    hi = _mm_add_epi32(lo, _mm_add_epi32(dx2, dx2));
  };
  __m128i ab0, ab1, bc0, bc1, ca0, ca1;
  columns(_mm_shuffle_epi32(te.e, 0x00), _mm_shuffle_epi32(te.dx, 0x00), ab0, ab1);
  columns(_mm_shuffle_epi32(te.e, 0x55), _mm_shuffle_epi32(te.dx, 0x55), bc0, bc1);
  columns(_mm_shuffle_epi32(te.e, 0xAA), _mm_shuffle_epi32(te.dx, 0xAA), ca0, ca1);
  const __m128i ab_dy = _mm_shuffle_epi32(te.dy, 0x00), bc_dy = _mm_shuffle_epi32(te.dy, 0x55),
                ca_dy = _mm_shuffle_epi32(te.dy, 0xAA);
  const __m128i ab_min = _mm_shuffle_epi32(te.min, 0x00), bc_min = _mm_shuffle_epi32(te.min, 0x55),
                ca_min = _mm_shuffle_epi32(te.min, 0xAA);
  u64 inside = 0;
  for (int r = 0; r < rows; ++r) {
    const __m128i in0 = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(ab0, ab_min), _mm_cmpgt_epi32(bc0, bc_min)),
                                      _mm_cmpgt_epi32(ca0, ca_min));
    const __m128i in1 = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(ab1, ab_min), _mm_cmpgt_epi32(bc1, bc_min)),
                                      _mm_cmpgt_epi32(ca1, ca_min));
    const __m128i words = _mm_packs_epi32(in0, in1);
    inside |= (u64)(u32)_mm_movemask_epi8(_mm_packs_epi16(words, words)) << (8 * r) & (u64)0xFF << (8 * r);
    ab0 = _mm_add_epi32(ab0, ab_dy);
    ab1 = _mm_add_epi32(ab1, ab_dy);
    bc0 = _mm_add_epi32(bc0, bc_dy);
    bc1 = _mm_add_epi32(bc1, bc_dy);
    ca0 = _mm_add_epi32(ca0, ca_dy);
    ca1 = _mm_add_epi32(ca1, ca_dy);
  }
  // Only the box's columns.
  return inside & (((2u << (cols - 1)) - 1) * 0x0101010101010101ull);
}

[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline bool tiny_cover_avx2_as(const Tri& t, int x, int y,
                                                                                             int cols, int rows,
                                                                                             f32* wa, f32* wb,
                                                                                             u64& inside) {
  static_assert(offsetof(Tri, sy) == offsetof(Tri, sx) + 12 && offsetof(Tri, af) == offsetof(Tri, sy) + 12,
                "x and y of the vertices read four lanes at a time");
  return tiny_cover_lanes_avx2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.sx)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.sy)), t.inv_area, x, y, cols, rows,
                               wa, wb, inside);
}
__attribute__((target("avx2,popcnt"), noinline)) bool tiny_cover_avx2(const Tri& t, int x, int y, int cols, int rows,
                                                                      f32* wa, f32* wb, u64& inside) {
  return tiny_cover_avx2_as(t, x, y, cols, rows, wa, wb, inside);
}

// Rows ya .. yb of a triangle: in each, only the span inside all three edges is visited;
// when shading cannot reject a pixel, the depth test runs first and only the pixels that pass
// it are shaded. The row's pixels are gathered and shaded and written in one call, short rows
// several at a time: the depth buffer is not video memory, so testing a later row's depths
// before an earlier row is written changes nothing. When shading can reject a pixel, the
// gathered pixels keep their depths and go through the depth stage as each is written.
//
// LIT: the common case of a transformed, textured, Gouraud-shaded triangle without fog whose
// depth test comes first, with those settings known to the compiler. AVX2: compiled for a CPU
// with AVX2 (tri_rows picks it at that SIMD level): the same operations in the shorter
// three-operand encodings, with fewer register copies, and the AVX2 lanes for long rows.
template <bool LIT, bool AVX2>
[[gnu::always_inline]] inline void tri_rows_as(const TriRows& r, const Tri& t, int mode, int ya, int yb, int xa, int xb,
                                               Waiting& w, bool keep) {
  if constexpr (LIT) mode = 1;
  // The columns of the box inside xa .. xb, as steps from its first column.
  const s64 kx0 = imax(0, xa - t.bx0), kx1 = imin(t.bx1, xb) - t.bx0;
  if (kx0 > kx1) yb = ya - 1;
  // The values the pixel loop reads, in locals: read through t, each would be loaded again
  // after every call into the pixel pipeline.
  const f32 z_lo = r.z_lo, z_hi = r.z_hi;
  const bool nan_inside = r.nan_inside;
  const bool tex = LIT || r.tex, gouraud = LIT || r.gouraud, fog = !LIT && r.fog, clear = !LIT && r.clear,
             depth_first = LIT || r.depth_first, late_depth = !LIT && r.late_depth;
  // Each lane is computed as Attr::at computes it, so the values are the same to the bit.
  const __m128 zuvq_c = _mm_load_ps(t.zuvq_c), zuvq_a = _mm_load_ps(t.zuvq_a), zuvq_b = _mm_load_ps(t.zuvq_b);
  const __m128 rgba_c = _mm_load_ps(t.rgba_c), rgba_a = _mm_load_ps(t.rgba_a), rgba_b = _mm_load_ps(t.rgba_b);
  const __m128i flat = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.flat));
  const __m128 no_fog = _mm_castsi128_ps(_mm_set1_epi32(256));
  static_assert(offsetof(GeSpanPixel, u) == 4 && offsetof(GeSpanPixel, v) == 8 && offsetof(GeSpanPixel, fog) == 12 &&
                    offsetof(GeSpanPixel, r) == 16 && offsetof(GeSpanPixel, a) == 28,
                "a record is (x, u, v, fog) and (r, g, b, a), four lanes each");
  // The waiting pixels of short rows, then the row being gathered.
  GeSpanPixel* const row = w.row;
  u16* const ys = w.ys;
  u16* const zs = late_depth ? w.zs : nullptr;
  w.late_depth = late_depth;
  int waiting = w.n;
  u32 outside = 0;  // pixels outside the depth range, counted once for the rows
  u32 zfail = 0;    // pixels failing the depth test, counted once for the rows
  u16* const zbuf = r.zbuf;
  const u32 zstride = r.zstride, z_pass = r.z_pass;
  const bool z_write = r.z_write;
  int gathered = waiting;
  // One pixel after its weights; TESTED: its depth stage passed in lanes already.
  const auto pixel = [&]<bool TESTED>(int x, int y, f32 wa, f32 wb) __attribute__((always_inline)) {
    const __m128 wa4 = _mm_set1_ps(wa), wb4 = _mm_set1_ps(wb);
    const __m128 zuvq = _mm_add_ps(_mm_add_ps(zuvq_c, _mm_mul_ps(zuvq_a, wa4)), _mm_mul_ps(zuvq_b, wb4));
    const f32 z = _mm_cvtss_f32(zuvq);
    if (!TESTED && mode && !(z >= z_lo && z <= z_hi) && !(nan_inside && z != z)) {
      ++outside;
      return;
    }
    if (clear) {
      u32 index;
      if (r.clear_depth && zbuf_index(x, y, zstride, index)) zbuf[index] = (u16)z_clamp(z);
      if (r.clear_colour) put_px_rgba(x, y, t.flat[0], t.flat[1], t.flat[2], t.flat[3]);
      return;
    }
    // The depth test in place: the pixel is on the screen, so its entry is its own.
    if (depth_first && !TESTED) {
      const u32 index = (u32)y * zstride + (u32)x;
      if (index > 0x21FFF) return;
      if (!depth_entry(zbuf[index], z_clamp_ss(zuvq), z_pass, z_write)) {
        ++zfail;
        return;
      }
    }
    // The record's fields x, u, v, fog in one register and r, g, b, a in another.
    __m128 uv = _mm_setzero_ps();
    if (tex) {
      // u / q and v / q in the lanes, kept as they are where q is 0 (through mode: q is 1).
      uv = zuvq;
      if (mode) {
        const __m128 q = _mm_shuffle_ps(zuvq, zuvq, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 keep = _mm_cmpeq_ps(q, _mm_setzero_ps());
        uv = _mm_or_ps(_mm_and_ps(keep, zuvq), _mm_andnot_ps(keep, _mm_div_ps(zuvq, q)));
      }
    }
    __m128i col;
    if (gouraud) {
      const __m128 rgba = _mm_add_ps(_mm_add_ps(rgba_c, _mm_mul_ps(rgba_a, wa4)), _mm_mul_ps(rgba_b, wb4));
      col = truncate_lanes(rgba);
    } else {
      col = flat;
    }
    const __m128 ff = fog ? _mm_castsi128_ps(_mm_set1_epi32(fog_factor(t.af.at(wa, wb)))) : no_fog;
    // (x, u, v, q) then (x, u, v, fog).
    const __m128 xuvq = _mm_move_ss(uv, _mm_castsi128_ps(_mm_cvtsi32_si128(x)));
    const __m128 head = _mm_shuffle_ps(xuvq, _mm_unpackhi_ps(uv, ff), _MM_SHUFFLE(1, 0, 1, 0));
    ys[gathered] = (u16)y;
    if (late_depth) zs[gathered] = (u16)z_clamp_ss(zuvq);
    GeSpanPixel* const out = &row[gathered++];
    _mm_storeu_ps(reinterpret_cast<f32*>(out), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out->r), col);
  };
  // The waiting pixels shaded, or left waiting (keep), once the rows are gathered.
  const auto finish = [&] {
    if (keep) {
      w.n = waiting;
    } else if (waiting) {
      ge_shade_rows(ys, row, waiting, zs);
    }
    g_ge_stat.zrange += outside;
    g_ge_stat.zfail += zfail;
  };
  // A box of at most 8 x 8 pixels (the small triangles of a mesh): its pixels inside the
  // triangle found at once (tiny_cover), then visited row by row, left to right, as the rows
  // below visit them, without a branch for each row, their edge functions in 32 bits. Its
  // short rows wait for the next triangles' (a row of eight is shaded with them too: where the
  // rows are shaded makes no difference to the picture).
  const int x0 = t.bx0 + (int)kx0;
  bool tiny = false;
  if (kx1 - kx0 < 8 && yb - ya < 8 && kx0 <= kx1 && ya <= yb) {
    const int cols = (int)(kx1 - kx0 + 1), rows = yb - ya + 1;
    if constexpr (AVX2) {
      alignas(32) f32 lane_wa[64], lane_wb[64];
      u64 inside;
      if ((tiny = tiny_cover_avx2(t, x0, ya, cols, rows, lane_wa, lane_wb, inside))) {
        if constexpr (LIT) {
          gathered = r.z_write ? tiny_lit_pixels<true>(r, planes_of(t), inside, x0, ya, lane_wa, lane_wb, row, ys,
                                                       gathered, outside, zfail)
                               : tiny_lit_pixels<false>(r, planes_of(t), inside, x0, ya, lane_wa, lane_wb, row, ys,
                                                        gathered, outside, zfail);
          inside = 0;
        }
        for (; inside; inside &= inside - 1) {
          const int i = __builtin_ctzll(inside);
          pixel.template operator()<false>(x0 + (i & 7), ya + (i >> 3), lane_wa[i], lane_wb[i]);
        }
      }
    } else if ((tiny = tiny_fits(t))) {
      const TinyEdges te = tiny_edges(t, x0, ya);
      const u32 ebc0 = (u32)_mm_cvtsi128_si32(_mm_srli_si128(te.e, 4)),
                eca0 = (u32)_mm_cvtsi128_si32(_mm_srli_si128(te.e, 8));
      const u32 bc_dx = (u32)_mm_cvtsi128_si32(_mm_srli_si128(te.dx, 4)),
                ca_dx = (u32)_mm_cvtsi128_si32(_mm_srli_si128(te.dx, 8));
      const u32 bc_dy = (u32)_mm_cvtsi128_si32(_mm_srli_si128(te.dy, 4)),
                ca_dy = (u32)_mm_cvtsi128_si32(_mm_srli_si128(te.dy, 8));
      const f32 inv_area = t.inv_area;
      for (u64 inside = tiny_cover(te, cols, rows); inside; inside &= inside - 1) {
        const int i = __builtin_ctzll(inside), row_i = i >> 3, k = i & 7;
        const s32 ebc = (s32)(ebc0 + (u32)row_i * bc_dy + (u32)k * bc_dx);
        const s32 eca = (s32)(eca0 + (u32)row_i * ca_dy + (u32)k * ca_dx);
        pixel.template operator()<false>(x0 + k, ya + row_i, (f32)ebc * inv_area, (f32)eca * inv_area);
      }
    }
  }
  if (tiny) {
    if (gathered >= kWaitingMax) {
      ge_shade_rows(ys, row, gathered, zs);
      gathered = 0;
    }
    waiting = gathered;
    finish();
    return;
  }
  const Edges e = edges_of(t);
  const s64 bc_dx = e.bc_dx, ca_dx = e.ca_dx;
  const f32 inv_area = e.inv_area;
  // The depth stage in lanes where it comes first (see depth_lanes_sse2).
  constexpr bool avx2 = AVX2;
  const bool lanes_first = depth_first && !clear;
  const DepthLanesFn depth_lanes = avx2 ? depth_lanes_avx2 : depth_lanes_sse2;
  const int lane_count = avx2 ? 8 : 4;
  // Gathered rows take their attributes eight pixels at a time (attr_lanes_avx2).
  const bool attr_lanes = avx2 && !clear;
  // What the lanes take, worked out for the first long row (most triangles of a mesh have none).
  auto depth_row = [&] {
    return DepthRow{inv_area, t.zuvq_c[0], t.zuvq_a[0], t.zuvq_b[0], z_lo,
                    z_hi,     mode != 0,   nan_inside,  z_write,     z_pass};
  };
  auto attr_row = [&] {
    return AttrRow{&t, inv_area, z_lo, z_hi, mode != 0, nan_inside, tex, mode != 0, gouraud, fog, late_depth};
  };
  for (int y = ya; y <= yb; ++y) {
    const s64 dy = y - t.by0;
    const s64 eab_row = e.eab0 + dy * e.ab_dy, ebc_row = e.ebc0 + dy * e.bc_dy, eca_row = e.eca0 + dy * e.ca_dy;
    s64 k0 = kx0, k1 = kx1;
    if (!edge_span(eab_row, e.ab_dx, e.ab_bias, k0, k1) || !edge_span(ebc_row, e.bc_dx, e.bc_bias, k0, k1) ||
        !edge_span(eca_row, e.ca_dx, e.ca_bias, k0, k1))
      continue;
    s64 ebc = ebc_row + k0 * bc_dx, eca = eca_row + k0 * ca_dx;
    const int xend = t.bx0 + (int)k1;
    gathered = waiting;
    int x = t.bx0 + (int)k0;
    // Long rows take their depth stage in lanes (depth_lanes_sse2), where their edge functions
    // and depth entries allow.
    if (lanes_first && xend - x + 1 >= kDepthLaneRow) {
      const DepthRow dr = depth_row();
      const AttrRow ar = attr_row();
      while (x <= xend) {
        const int m = imin(lane_count, xend - x + 1);
        const u64 index0 = (u64)(u32)y * zstride + (u32)x;
        const s64 ebc_last = ebc + (m - 1) * bc_dx, eca_last = eca + (m - 1) * ca_dx;
        if (index0 + (u64)m - 1 > 0x21FFF || !fits_s32(ebc) || !fits_s32(ebc_last) || !fits_s32(eca) ||
            !fits_s32(eca_last))
          break;
        alignas(32) f32 lane_wa[8], lane_wb[8];
        const u32 passed = depth_lanes(dr, (u32)ebc, (u32)bc_dx, (u32)eca, (u32)ca_dx, m, zbuf + index0, lane_wa,
                                       lane_wb, outside, zfail);
        ebc += m * bc_dx;
        eca += m * ca_dx;
        if (attr_lanes) {
          gathered = attr_lanes_avx2(ar, lane_wa, lane_wb, passed, 0, 0, 0, 0, m, x, y, row, ys, zs, gathered, outside);
        } else {
          for (int k = 0; k < m; ++k)
            if ((passed >> k) & 1) pixel.template operator()<true>(x + k, y, lane_wa[k], lane_wb[k]);
        }
        x += m;
      }
    } else if (attr_lanes && !depth_first && xend - x + 1 >= kDepthLaneRow) {
      const AttrRow ar = attr_row();
      while (x <= xend) {
        const int m = imin(8, xend - x + 1);
        const s64 ebc_last = ebc + (m - 1) * bc_dx, eca_last = eca + (m - 1) * ca_dx;
        if (!fits_s32(ebc) || !fits_s32(ebc_last) || !fits_s32(eca) || !fits_s32(eca_last)) break;
        gathered = attr_lanes_avx2(ar, nullptr, nullptr, 0, (u32)ebc, (u32)bc_dx, (u32)eca, (u32)ca_dx, m, x, y, row,
                                   ys, zs, gathered, outside);
        ebc += m * bc_dx;
        eca += m * ca_dx;
        x += m;
      }
    }
    for (; x <= xend; ++x, ebc += bc_dx, eca += ca_dx)
      pixel.template operator()<false>(x, y, (f32)ebc * inv_area, (f32)eca * inv_area);
    if (gathered - waiting >= kShortRow) {
      if (waiting) ge_shade_rows(ys, row, waiting, zs);
      ge_shade_span(y, row + waiting, gathered - waiting, zs ? zs + waiting : nullptr);
      waiting = 0;
    } else if (gathered >= kWaitingMax) {
      ge_shade_rows(ys, row, gathered, zs);
      waiting = 0;
    } else {
      waiting = gathered;
    }
  }
  finish();
}

// The rows ya .. yb of a triangle, their columns xa .. xb. keep: the short rows' pixels are
// left waiting in w (the calling thread's s_kept, or a tile's).
void tri_rows_lit(const TriRows& r, const Tri& t, int mode, int ya, int yb, int xa, int xb, Waiting& w, bool keep) {
  tri_rows_as<true, false>(r, t, mode, ya, yb, xa, xb, w, keep);
}
void tri_rows_any(const TriRows& r, const Tri& t, int mode, int ya, int yb, int xa, int xb, Waiting& w, bool keep) {
  tri_rows_as<false, false>(r, t, mode, ya, yb, xa, xb, w, keep);
}
__attribute__((target("avx2,popcnt"))) void tri_rows_lit_avx2(const TriRows& r, const Tri& t, int mode, int ya, int yb,
                                                              int xa, int xb, Waiting& w, bool keep) {
  tri_rows_as<true, true>(r, t, mode, ya, yb, xa, xb, w, keep);
}
__attribute__((target("avx2,popcnt"))) void tri_rows_any_avx2(const TriRows& r, const Tri& t, int mode, int ya, int yb,
                                                              int xa, int xb, Waiting& w, bool keep) {
  tri_rows_as<false, true>(r, t, mode, ya, yb, xa, xb, w, keep);
}

// The rows ya .. yb, columns xa .. xb, of a triangle drawn as TriRows::lit says, on AVX2,
// when its box there is a small one that tiny_fits (the mesh's triangles nearly all are): drawn
// as tri_rows_lit_avx2 draws it, without the call into the rows and their set-up for longer
// rows. False, with nothing drawn or changed, for any other.
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline bool tiny_lit_avx2_as(const TriRows& r,
                                                                                           const Tri& t, int ya, int yb,
                                                                                           int xa, int xb, Waiting& w,
                                                                                           bool keep) {
  const s64 kx0 = imax(0, xa - t.bx0), kx1 = imin(t.bx1, xb) - t.bx0;
  if (!(kx1 - kx0 < 8 && yb - ya < 8 && kx0 <= kx1 && ya <= yb)) return false;
  return tiny_lit_lanes_avx2(r, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.sx)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.sy)), t.inv_area, planes_of(t),
                             t.bx0 + (int)kx0, ya, (int)(kx1 - kx0 + 1), yb - ya + 1, w, keep);
}

__attribute__((target("avx2,popcnt"))) bool tiny_lit_avx2(const TriRows& r, const Tri& t, int ya, int yb, int xa,
                                                          int xb, Waiting& w, bool keep) {
  return tiny_lit_avx2_as(r, t, ya, yb, xa, xb, w, keep);
}

void tri_rows(const TriRows& r, const Tri& t, int mode, int ya, int yb, int xa, int xb) {
  Waiting w;
  tri_rows(r, t, mode, ya, yb, xa, xb, w, false);
}

// Shades the waiting pixels of w, gathered in mode, with this thread's generation.
void shade_waiting(Waiting& w, int mode) {
  g_ge_in3d = mode;
  ge_shade_rows(w.ys, w.row, w.n, w.late_depth ? w.zs : nullptr);
  w.n = 0;
}

// Shades the kept pixels with the pixel pipeline and texture unit of the state they were
// gathered in: as when the queue is drawn, nothing has resolved them for another state since
// (every other primitive, and a triangle of another state, shades the kept pixels first).
void shade_kept() {
  if (!s_kept.n) return;
  const u32 gen = g_ge_state_gen;
  const int in3d = g_ge_in3d;
  g_ge_state_gen = s_kept_gen;
  shade_waiting(s_kept, s_kept_mode);
  g_ge_state_gen = gen;
  g_ge_in3d = in3d;
}

// The depth tests of columns cx0 .. cx1 of the span row y of a sprite, eight entries to a step:
// the columns that pass go to xs; returns their count and counts the failures in zfail. The
// row's entries lie inside the buffer.
[[gnu::always_inline]] inline int sprite_depth_row(const Sprite& s, int y, int cx0, int cx1, u16* xs, u32& zfail) {
  u16* const row = s.zbuf + (u32)y * s.zstride;
  const u32 nz = (u32)s.iz, zp = s.z_pass;
  // Unsigned 16-bit compares as signed ones, both sides with the top bit flipped.
  const __m128i flip = _mm_set1_epi16((short)0x8000), z = _mm_set1_epi16((short)nz);
  const __m128i zf = _mm_xor_si128(z, flip);
  const __m128i on_lt = _mm_set1_epi16((short)(zp & 1 ? -1 : 0)), on_eq = _mm_set1_epi16((short)(zp & 2 ? -1 : 0)),
                on_gt = _mm_set1_epi16((short)(zp & 4 ? -1 : 0));
  int n = 0, x = cx0;
  for (; x + 7 <= cx1; x += 8) {
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i of = _mm_xor_si128(old, flip);
    const __m128i pass = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi16(of, zf), on_lt), _mm_and_si128(_mm_cmpeq_epi16(of, zf), on_eq)),
        _mm_and_si128(_mm_cmpgt_epi16(zf, of), on_gt));
    if (s.z_write)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                       _mm_or_si128(_mm_and_si128(pass, z), _mm_andnot_si128(pass, old)));
    const u32 bits = (u32)_mm_movemask_epi8(_mm_packs_epi16(pass, _mm_setzero_si128()));
    if (bits == 0xFF) {
      // All eight pass (the common case): their columns in one store.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + n),
                       _mm_add_epi16(_mm_set1_epi16((short)x), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)));
      n += 8;
      continue;
    }
    for (int k = 0; k < 8; ++k) {
      xs[n] = (u16)(x + k);
      n += (int)((bits >> k) & 1);
    }
  }
  for (; x <= cx1; ++x) {
    xs[n] = (u16)x;
    n += (int)depth_entry(row[x], nz, zp, s.z_write);
  }
  zfail += (u32)(cx1 - cx0 + 1 - n);
  return n;
}

// Rows ya .. yb of a sprite, their columns xa .. xb (compiled also for AVX2, chosen at that
// level by sprite_rows: the same operations in the three-operand encodings).
[[gnu::always_inline]] inline void sprite_rows_as(const Sprite& s, int ya, int yb, int xa, int xb) {
  const int cx0 = imax(s.cx0, xa), cx1 = imin(s.cx1, xb);
  if (cx0 > cx1) return;
  GeSpanPixel row[kGeScreenW];
  u16 xs[kGeScreenW + 8];
  u32 zfail = 0;
  // The depths of a row whose depth stage comes after shading: the sprite's, every pixel.
  u16 zs[kGeScreenW];
  if (!s.span) std::fill(zs, zs + (cx1 - cx0 + 1), (u16)s.iz);
  // A pixel's record as two registers, (x, u, v, fog) and the colour: the pixel stage loads the
  // colour as one.
  const __m128i col = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.col));
  auto put = [&](GeSpanPixel& to, int x, __m128 v_fog) {
    const __m128 xu =
        _mm_unpacklo_ps(_mm_castsi128_ps(_mm_cvtsi32_si128(x)), _mm_set_ss(s.us + (f32)(x - s.xmin) * s.du));
    _mm_storeu_ps(reinterpret_cast<f32*>(&to), _mm_movelh_ps(xu, v_fog));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&to.r), col);
  };
  // Four records at once, columns x4: u worked out in lanes as put works it out one by one.
  const __m128i xmin4 = _mm_set1_epi32(s.xmin);
  const __m128 us4 = _mm_set1_ps(s.us), du4 = _mm_set1_ps(s.du);
  auto put4 = [&](GeSpanPixel* to, __m128i x4, __m128 v_fog) {
    const __m128 x = _mm_castsi128_ps(x4);
    const __m128 u = _mm_add_ps(us4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(x4, xmin4)), du4));
    const __m128 xu01 = _mm_unpacklo_ps(x, u), xu23 = _mm_unpackhi_ps(x, u);
    _mm_storeu_ps(reinterpret_cast<f32*>(&to[0]), _mm_movelh_ps(xu01, v_fog));
    _mm_storeu_ps(reinterpret_cast<f32*>(&to[1]), _mm_shuffle_ps(xu01, v_fog, _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_storeu_ps(reinterpret_cast<f32*>(&to[2]), _mm_movelh_ps(xu23, v_fog));
    _mm_storeu_ps(reinterpret_cast<f32*>(&to[3]), _mm_shuffle_ps(xu23, v_fog, _MM_SHUFFLE(1, 0, 3, 2)));
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(&to[k].r), col);
  };
  const __m128i step4 = _mm_setr_epi32(0, 1, 2, 3);
  for (int y = ya; y <= yb; ++y) {
    const f32 v = s.vs + (f32)(y - s.ymin) * s.dv;
    const __m128 v_fog = _mm_unpacklo_ps(_mm_set_ss(v), _mm_castsi128_ps(_mm_cvtsi32_si128(s.ff)));
    if (!s.span) {
      int x = cx0;
      for (; x + 3 <= cx1; x += 4) put4(&row[x - cx0], _mm_add_epi32(_mm_set1_epi32(x), step4), v_fog);
      for (; x <= cx1; ++x) put(row[x - cx0], x, v_fog);
      ge_shade_span(y, row, cx1 - cx0 + 1, zs);
      continue;
    }
    int n = 0;
    if (s.depth && (u64)(u32)y * s.zstride + (u32)cx1 <= 0x21FFF) {
      const int m = sprite_depth_row(s, y, cx0, cx1, xs, zfail);
      for (; n + 4 <= m; n += 4)
        put4(&row[n],
             _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(xs + n)), _mm_setzero_si128()), v_fog);
      for (; n < m; ++n) put(row[n], xs[n], v_fog);
    } else if (!s.depth) {
      int x = cx0;
      for (; x + 3 <= cx1; x += 4, n += 4) put4(&row[n], _mm_add_epi32(_mm_set1_epi32(x), step4), v_fog);
      for (; x <= cx1; ++x) put(row[n++], x, v_fog);
    } else {
      for (int x = cx0; x <= cx1; ++x) {
        if (s.depth && !ge_depth_stage(x, y, s.iz)) continue;
        put(row[n++], x, v_fog);
      }
    }
    ge_shade_span(y, row, n);
  }
  g_ge_stat.zfail += zfail;
}
__attribute__((noinline)) void sprite_rows_base(const Sprite& s, int ya, int yb, int xa, int xb) {
  sprite_rows_as(s, ya, yb, xa, xb);
}
__attribute__((target("avx2,popcnt"), noinline)) void sprite_rows_avx2(const Sprite& s, int ya, int yb, int xa,
                                                                       int xb) {
  sprite_rows_as(s, ya, yb, xa, xb);
}

}  // namespace ge_raster_internal
