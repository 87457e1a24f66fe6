// What the software rasteriser's sources share (ge_raster.cpp, ge_raster_rows.cpp,
// ge_raster_batch.cpp): the state worked out for triangles, the worker threads' sizes, the
// records of primitives set up for their rows, the triangle set-up, the batches' queues, and
// the small helpers every pixel loop inlines. Internal to runtime/ge/raster.
#pragma once

#include <cpuid.h>
#include <immintrin.h>
#include <sched.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_env.h"
#include "runtime/ge/frontend/ge_runs.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/raster/ge_pixel.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/ge/raster/ge_texture.h"
#include "runtime/ge/raster/ge_trace.h"
#include "runtime/ge/raster/ge_workers.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/platform/switches.h"

namespace ge_raster_internal {

inline int s_nocull = -1;         // SR_NOCULL, -1 until read
inline int s_no2dz = -1;          // SR_NO2DZ
inline bool s_reference = false;  // every pixel of the box tested and shaded before its depth test

// Snapped vertices are held within +-2^29 sixteenths (2^25 pixels, far outside any picture):
// the products of the edge functions then stay below 2^62.
constexpr f32 kSnapLimit = 536870912.0f;

inline int imin(int a, int b) { return a < b ? a : b; }
inline int imax(int a, int b) { return a > b ? a : b; }
// Four finite floats limited to [-limit, limit] (limit below 2^31) and rounded towards minus
// infinity: the truncated value is a whole float, so comparing it with the input is exact.
inline __m128i floor_lanes(__m128 f, f32 limit) {
  f = _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-limit)), _mm_set1_ps(limit));
  const __m128i i = _mm_cvttps_epi32(f);
  return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(f, _mm_cvtepi32_ps(i))));
}

inline int z_clamp(f32 z) { return z < 0.0f ? 0 : (z > 65535.0f ? 65535 : (int)z); }
// z_clamp of the first lane in one step: not a number gives 0 (maxss gives its second operand).
inline u32 z_clamp_ss(__m128 z) {
  return (u32)_mm_cvttss_si32(_mm_min_ss(_mm_max_ss(z, _mm_setzero_ps()), _mm_set_ss(65535.0f)));
}

inline bool outside_depth_range(f32 z) {
  int iz = ge_f2i(z);
  return iz < (int)g_ge.min_z || iz > (int)g_ge.max_z;
}

// The float next to f (not 0) on the side of 0.
inline f32 towards_zero(f32 f) {
  u32 bits;
  std::memcpy(&bits, &f, 4);
  --bits;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The depth range [min_z, max_z] as float bounds: min_z <= ge_f2i(z) <= max_z exactly when
// lo <= z <= hi, ge_f2i truncating towards zero (min_z 0 takes z in (-1, 0)). Both limits are
// 16-bit, so they and their neighbours are exact floats: lo is min_z, or the float just above
// min_z - 1 when that is negative; hi the float just below max_z + 1. Not a number converts to
// 0, so it is inside when 0 is.
inline void depth_range_bounds(int min_z, int max_z, f32& lo, f32& hi, bool& nan_inside) {
  lo = min_z >= 1 ? (f32)min_z : towards_zero((f32)(min_z - 1));
  hi = max_z >= 0 ? towards_zero((f32)(max_z + 1)) : (f32)max_z;
  nan_inside = min_z <= 0 && max_z >= 0;
}

inline int fog_factor(f32 f) {
  if (f < 0.0f) return 0;
  if (!(f < 1.0f)) return f >= 1.0f ? 256 : 0;  // NaN: full fog
  return (int)(f * 256.0f);
}

// Texturing applies: enabled, not in clear mode, and a texture address set.
inline bool texturing() { return g_ge.tex_enable && !g_ge.clear_mode && g_ge.tex_addr != 0; }

// The depth rule: transformed primitives follow the depth-test enable, through-mode ones
// thru_ztest().
inline bool use_depth(int mode) { return mode ? g_ge.z_test_enable != 0 : thru_ztest(); }

inline void write_px(bool depth, int x, int y, f32 z, const int c[4]) {
  if (depth) {
    put_px_rgba_z(x, y, z_clamp(z), c[0], c[1], c[2], c[3]);
  } else {
    put_px_rgba(x, y, c[0], c[1], c[2], c[3]);
  }
}

// Bits of the outcomes a depth function passes: 1 when the new depth is below the stored one,
// 2 when equal, 4 when above (never, always, equal, not equal, less, less or equal, greater,
// greater or equal).
inline u32 z_pass_bits(u32 func) {
  constexpr u8 kBits[8] = {0, 7, 2, 5, 1, 3, 4, 6};
  return kBits[func & 7];
}

// The depth test of one entry as depth_test does it, for depth nz (0 .. 65535) and z_pass
// bits zp; stores a passing depth when write. 1 when it passes.
inline u32 depth_entry(u16& entry, u32 nz, u32 zp, bool write) {
  const u32 old = entry;
  const u32 pass = (zp >> ((u32)(nz >= old) + (u32)(nz > old))) & 1;
  if (write && pass) entry = (u16)nz;
  return pass;
}

// The depth-buffer entry of pixel (x, y); false past the last entry.
inline bool zbuf_index(int x, int y, u32 stride, u32& index) {
  u64 i = (u64)(u32)y * stride + (u32)x;
  if (i > 0x21FFF) return false;
  index = (u32)i;
  return true;
}

// Shades one sample and writes it; the traces see it when on.
inline void shade_and_write(int x, int y, f32 u, f32 v, int fog, const int col[4], bool depth, f32 z, bool trace) {
  int out[4];
  if (!shade(u, v, fog, col[0], col[1], col[2], col[3], out[0], out[1], out[2], out[3])) {
    if (trace && g_ge_in3d) ge_trace_alpha_fail(col[3], u, v);
    return;
  }
  if (trace) ge_trace_pixel(x, y, out);
  write_px(depth, x, y, z, out);
}

// n / d for n >= 0 and d > 0; the 32-bit divide when both fit, as they do on the screen.
inline s64 div_nonneg(s64 n, s64 d) {
  if ((u64)n <= 0xFFFFFFFFu && (u64)d <= 0xFFFFFFFFu) return (s64)((u32)n / (u32)d);
  return n / d;
}

// The columns k = 0 .. n of a row where the edge function e0 + k dx is at least bias, narrowed
// into [k0, k1] (0 <= k0 <= k1 <= n); false when none are left. Bounds the edge cannot move
// cost no divide.
inline bool edge_span(s64 e0, s64 dx, s64 bias, s64& k0, s64& k1) {
  if (dx == 0) return e0 >= bias;
  if (dx > 0) {
    const s64 need = bias - e0;  // k dx >= need
    if (need <= k0 * dx) return true;
    if (need > k1 * dx) return false;
    k0 = div_nonneg(need + dx - 1, dx);
  } else {
    const s64 room = e0 - bias;  // k (-dx) <= room
    if (room < k0 * -dx) return false;
    if (room >= k1 * -dx) return true;
    k1 = div_nonneg(room, -dx);
  }
  return k0 <= k1;
}

inline bool shade_can_reject();
inline int wanted_threads();
inline int threads_asked();
inline bool use_bands(bool tex);
inline bool raw_triangles();

// What the rows of every triangle of one pixel state and mode take from the GE state.
// Outside clear mode the rows' pixels are gathered and shaded together; late_depth: the depth
// stage comes after shading (shading can reject a pixel), the gathered pixels keeping their
// depths for it.
struct TriRows {
  bool clear, tex, gouraud, fog, depth, clear_depth, clear_colour, depth_first, late_depth;
  f32 z_lo, z_hi;   // the depth range as float bounds (depth_range_bounds)
  bool nan_inside;  // a depth that is not a number is inside the range
  u32 zstride;
  u16* zbuf;
  // The depth test when it comes first: the z_pass_bits of its function, and whether a
  // passing depth is stored.
  u32 z_pass;
  bool z_write;
  // The rows of a transformed, textured, Gouraud-shaded triangle without fog whose depth test
  // comes first (tri_rows_as with LIT).
  bool lit;
};

// What a triangle takes from the GE state, worked out again only when the state or the mode
// changes (on the calling thread only, after flush_if_stale).
struct TriState : TriRows {
  u32 gen = 0;
  int mode = -1;  // -1: nothing worked out yet
  bool cull;
  bool trace;   // the traces are on (their switches are read again only by ge_raster_reset)
  int threads;  // the thread count asked for when it was worked out (threads_asked) ...
  bool bands;   // ... and whether the rows may go to different threads (use_bands)
  // A triangle of a batch is queued as it came, set up by a worker (with the software backend
  // chosen): its rows may go to different threads, raw_triangles() holds, and neither the
  // reference path nor a trace is on.
  bool queue_raw;
  int sx1, sy1, sx2, sy2;
};
inline TriState s_tri_state;

__attribute__((noinline)) const TriState& work_out_tri_state(int mode, int threads);

// The triangles' state for mode, worked out again only when the state, the mode or the thread
// count has changed (the check inline: it comes with every triangle).
inline const TriState& tri_state(int mode) {
  const TriState& s = s_tri_state;
  const int threads = threads_asked();
  if (s.gen == g_ge_state_gen && s.mode == mode && s.threads == threads) return s;
  return work_out_tri_state(mode, threads);
}

// ---- worker threads --------------------------------------------------------------------------
// The workers and their jobs: ge_workers.h.
using ge_workers::JobFn;
using ge_workers::JobStage;
using ge_workers::kMaxItems;
using ge_workers::kMaxThreads;
using ge_workers::NextFn;
using ge_workers::Workers;

constexpr int kBandRows = 8;
// Bounding-box pixels below which a primitive drawn at once (outside a batch), a clear or a
// queue drawn to its end stays on the calling thread: the hand-over costs more than it saves.
constexpr u64 kParallelPixels = 16384;

inline int s_threads_override = 0;  // ge_raster_set_threads; 0 follows the setting
inline int s_cores_override = 0;    // ge_raster_set_cores; 0: the cores the process may run on

// The cores this process may run on.
inline int process_cores() {
  static const int cores = [] {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const int n = (int)std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
  }();
  return cores;
}

// The thread count asked for: the override, or else the setting (any value; 0 or less follows
// the cores, up to the setting's own limit for it).
inline int threads_asked() {
  if (s_threads_override) return s_threads_override;
  if (g_gfx.soft_threads > 0) return (int)g_gfx.soft_threads;
  return imin(process_cores(), kGfxAutoSoftThreads);
}

// The threads drawing: the count asked for, at least 1 and at most kMaxThreads.
inline int wanted_threads() {
  const int n = threads_asked();
  return n < 1 ? 1 : (n > kMaxThreads ? kMaxThreads : n);
}

// The threads that can draw at once: the threads wanted, as many as there are cores to run
// them (those the process may run on, unless ge_raster_set_cores says otherwise).
inline int concurrent_threads() {
  return imin(wanted_threads(), s_cores_override ? s_cores_override : process_cores());
}

// Defined in ge_raster.cpp.
Workers& workers();
bool bands_independent(bool tex);
void prepare_state(bool tex);

// Calls rows(ya, yb) for runs of the rows y0 .. y1 that cover each once, across the threads
// when parallel (rows must then be safe to call for different runs at once).
template <typename F>
void draw_rows(int y0, int y1, bool parallel, F&& rows) {
  if (y0 > y1) return;
  if (!parallel || workers().count() == 1) {
    rows(y0, y1);
    return;
  }
  using Rows = std::remove_reference_t<F>;
  struct Job {
    Rows* rows;
    int y0, y1;
  } job{&rows, y0, y1};
  auto band = [](void* ctx, int i, int) {
    const Job& j = *static_cast<const Job*>(ctx);
    const int b = j.y0 / kBandRows + i;
    (*j.rows)(imax(j.y0, b * kBandRows), imin(j.y1, b * kBandRows + kBandRows - 1));
  };
  workers().run(band, &job, y1 / kBandRows - y0 / kBandRows + 1);
}

// ---- primitives set up for their rows ----------------------------------------------------------
// Everything a row of a primitive needs from the GE state is taken when the primitive arrives,
// so that its rows can be drawn later, on any thread.

struct Attr {
  f32 c, da, db;
  f32 at(f32 wa, f32 wb) const { return c + da * wa + db * wb; }
};

// A triangle on the span path: its box on the screen, its vertices snapped to sixteenths in
// counter-clockwise order (A, B, C) and its attribute planes. Kept small: the calling thread
// writes one for every triangle of a batch, and a worker reads it.
struct Tri {
  s16 bx0, by0, bx1, by1;
  s32 sx[3], sy[3];
  Attr af;
  f32 inv_area;  // 1 / the doubled area of the snapped vertices
  // (z, u, v, q) and (r, g, b, a) as C + (A - C) wA + (B - C) wB, four lanes at a time.
  alignas(16) f32 zuvq_c[4], zuvq_a[4], zuvq_b[4], rgba_c[4], rgba_a[4], rgba_b[4];
  int flat[4];
};

// The edge functions of a triangle at the centre of pixel (bx0, by0), their steps along a row
// and down a column, the top-left rule's bias of each (an edge function must reach it), and
// 1 / the doubled area.
struct Edges {
  s64 eab0, ebc0, eca0;
  s64 ab_dx, ab_dy, bc_dx, bc_dy, ca_dx, ca_dy;
  s64 ab_bias, bc_bias, ca_bias;
  f32 inv_area;
};

// The edges of the triangle of snapped vertices A, B, C (counter-clockwise, area > 0).
inline Edges edges_of(int bx0, int by0, s64 XA, s64 YA, s64 XB, s64 YB, s64 XC, s64 YC) {
  Edges e;
  const s64 px0 = 16 * (s64)bx0 + 8, py0 = 16 * (s64)by0 + 8;
  auto edge = [&](s64 X1, s64 Y1, s64 X2, s64 Y2) { return (py0 - Y1) * (X2 - X1) - (px0 - X1) * (Y2 - Y1); };
  e.eab0 = edge(XA, YA, XB, YB);
  e.ebc0 = edge(XB, YB, XC, YC);
  e.eca0 = edge(XC, YC, XA, YA);
  e.ab_dx = -16 * (YB - YA);
  e.ab_dy = 16 * (XB - XA);
  e.bc_dx = -16 * (YC - YB);
  e.bc_dy = 16 * (XC - XB);
  e.ca_dx = -16 * (YA - YC);
  e.ca_dy = 16 * (XA - XC);
  auto bias = [](s64 X1, s64 Y1, s64 X2, s64 Y2) -> s64 { return (Y2 > Y1 || (Y2 == Y1 && X2 <= X1)) ? 1 : 0; };
  e.ab_bias = bias(XA, YA, XB, YB);
  e.bc_bias = bias(XB, YB, XC, YC);
  e.ca_bias = bias(XC, YC, XA, YA);
  e.inv_area = 1.0f / (f32)((XB - XA) * (YC - YA) - (YB - YA) * (XC - XA));
  return e;
}
inline Edges edges_of(const Tri& t) {
  return edges_of(t.bx0, t.by0, t.sx[0], t.sy[0], t.sx[1], t.sy[1], t.sx[2], t.sy[2]);
}

// Gathered rows of fewer pixels than this wait to be shaded with the next rows (ge_shade_rows);
// longer rows are shaded alone (ge_shade_span), with their own row stores.
constexpr int kShortRow = 8;
// Waiting pixels shaded once there are this many.
constexpr int kWaitingMax = 256;

// Gathered pixels of short rows waiting to be shaded together (ys: each one's row; zs: its
// depth, where the depth stage comes after shading).
struct Waiting {
  GeSpanPixel row[kWaitingMax + kShortRow + kGeScreenW];
  u16 ys[kWaitingMax + kShortRow + kGeScreenW];
  u16 zs[kWaitingMax + kShortRow + kGeScreenW];
  int n = 0;
  bool late_depth = false;  // the waiting pixels' depths are in zs
};

// Inside a batch, the waiting pixels of the triangles drawn on the calling thread are kept
// from one triangle to the next of the same state (generation s_kept_gen, mode s_kept_mode)
// and shaded together; they are shaded before anything else is drawn, the state moves on or
// the batch ends (see shade_kept).
inline Waiting s_kept;
inline u32 s_kept_gen = 0;
inline int s_kept_mode = 0;
inline u32 s_kept_resolved = 0;  // the generation the pipeline and texture unit were last resolved in for them

// The edge functions of a triangle that tiny_fits at the centre of one pixel of its box, in
// wrapping 32-bit arithmetic (exact: they fit, and so do their products), with their steps
// along a row and down a column and the value each must be above (its top-left bias less one):
// AB, BC and CA in lanes 0-2.
struct TinyEdges {
  __m128i e, dx, dy, min;
};

// tiny_fits, then tiny_edges at pixel (x, y) and tiny_cover of the box's cols x rows pixels
// from it into inside, with AVX2: the three edges in the lanes of one register and the eight
// columns of a row in one register of eight. The same wrapping 32-bit arithmetic, so the same
// values. The weights of pixel bit i (column i % 8 of row i / 8) go to wa[i] and wb[i], worked
// out in lanes as the pixel loop works them out one by one. False when the triangle does not
// fit (nothing is then set).
// The triangle's snapped vertices come as (XA, XB, XC) and (YA, YB, YC) in lanes 0-2 of X and
// Y (lane 3 is not looked at), with its 1 / doubled area.
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline bool tiny_cover_lanes_avx2(
    __m128i X, __m128i Y, f32 inv_area_1, int x, int y, int cols, int rows, f32* wa, f32* wb, u64& inside) {
  // tiny_fits: the spans of x and y below 32700 (the values are within +-2^29).
  const __m128i X3 = _mm_shuffle_epi32(X, _MM_SHUFFLE(2, 2, 1, 0)), Y3 = _mm_shuffle_epi32(Y, _MM_SHUFFLE(2, 2, 1, 0));
  const __m128i xy_lo = _mm_unpacklo_epi64(X3, Y3), xy_hi = _mm_unpackhi_epi64(X3, Y3);  // x0 x1 y0 y1, x2 x2 y2 y2
  __m128i lo = _mm_min_epi32(xy_lo, xy_hi), hi = _mm_max_epi32(xy_lo, xy_hi);
  lo = _mm_min_epi32(lo, _mm_shuffle_epi32(lo, _MM_SHUFFLE(2, 3, 0, 1)));
  hi = _mm_max_epi32(hi, _mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 3, 0, 1)));
  if (_mm_movemask_epi8(_mm_cmpgt_epi32(_mm_sub_epi32(hi, lo), _mm_set1_epi32(32699))) != 0) return false;
  const __m128i X2 = _mm_shuffle_epi32(X, _MM_SHUFFLE(3, 0, 2, 1)), Y2 = _mm_shuffle_epi32(Y, _MM_SHUFFLE(3, 0, 2, 1));
  const __m128i px = _mm_set1_epi32(16 * x + 8), py = _mm_set1_epi32(16 * y + 8);
  const __m128i keep = _mm_setr_epi32(-1, -1, -1, 0);
  TinyEdges te;
  te.e = _mm_and_si128(_mm_sub_epi32(_mm_mullo_epi32(_mm_sub_epi32(py, Y), _mm_sub_epi32(X2, X)),
                                     _mm_mullo_epi32(_mm_sub_epi32(px, X), _mm_sub_epi32(Y2, Y))),
                       keep);
  te.dx = _mm_and_si128(_mm_slli_epi32(_mm_sub_epi32(Y, Y2), 4), keep);
  te.dy = _mm_and_si128(_mm_slli_epi32(_mm_sub_epi32(X2, X), 4), keep);
  // The top-left rule's limits: 0 for an edge running down or leftwards along a row, else -1.
  const __m128i runs =
      _mm_or_si128(_mm_cmpgt_epi32(Y2, Y), _mm_andnot_si128(_mm_cmpgt_epi32(X2, X), _mm_cmpeq_epi32(Y2, Y)));
  te.min = _mm_andnot_si128(runs, keep);
  // The edge functions at the row's eight columns, stepped down a row at a time.
  const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i e = _mm256_broadcastsi128_si256(te.e), dx = _mm256_broadcastsi128_si256(te.dx),
                dy = _mm256_broadcastsi128_si256(te.dy), mn = _mm256_broadcastsi128_si256(te.min);
  __m256i ab = _mm256_add_epi32(_mm256_shuffle_epi32(e, 0x00), _mm256_mullo_epi32(_mm256_shuffle_epi32(dx, 0x00), k));
  __m256i bc = _mm256_add_epi32(_mm256_shuffle_epi32(e, 0x55), _mm256_mullo_epi32(_mm256_shuffle_epi32(dx, 0x55), k));
  __m256i ca = _mm256_add_epi32(_mm256_shuffle_epi32(e, 0xAA), _mm256_mullo_epi32(_mm256_shuffle_epi32(dx, 0xAA), k));
  const __m256i ab_dy = _mm256_shuffle_epi32(dy, 0x00), bc_dy = _mm256_shuffle_epi32(dy, 0x55),
                ca_dy = _mm256_shuffle_epi32(dy, 0xAA);
  const __m256i ab_min = _mm256_shuffle_epi32(mn, 0x00), bc_min = _mm256_shuffle_epi32(mn, 0x55),
                ca_min = _mm256_shuffle_epi32(mn, 0xAA);
  const __m256 inv_area = _mm256_set1_ps(inv_area_1);
  u64 bits = 0;
  for (int r = 0; r < rows; ++r) {
    const __m256i in =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(ab, ab_min), _mm256_cmpgt_epi32(bc, bc_min)),
                         _mm256_cmpgt_epi32(ca, ca_min));
    bits |= (u64)(u32)_mm256_movemask_ps(_mm256_castsi256_ps(in)) << (8 * r);
    _mm256_store_ps(wa + 8 * r, _mm256_mul_ps(_mm256_cvtepi32_ps(bc), inv_area));
    _mm256_store_ps(wb + 8 * r, _mm256_mul_ps(_mm256_cvtepi32_ps(ca), inv_area));
    ab = _mm256_add_epi32(ab, ab_dy);
    bc = _mm256_add_epi32(bc, bc_dy);
    ca = _mm256_add_epi32(ca, ca_dy);
  }
  inside = bits & (((2u << (cols - 1)) - 1) * 0x0101010101010101ull);
  return true;
}
// Four colour lanes truncated as ge_f2i truncates each: in one step unless a lane needs its
// care (not a number, or beyond 2^30).
[[gnu::always_inline]] inline __m128i truncate_lanes(__m128 v) {
  const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
  if (_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(1073741824.0f))) == 0xF) return _mm_cvttps_epi32(v);
  alignas(16) f32 lanes[4];
  _mm_store_ps(lanes, v);
  return _mm_setr_epi32(ge_f2i(lanes[0]), ge_f2i(lanes[1]), ge_f2i(lanes[2]), ge_f2i(lanes[3]));
}

// The attribute planes of a triangle (Tri's zuvq_* and rgba_*) in registers.
struct Planes {
  __m128 zuvq_c, zuvq_a, zuvq_b, rgba_c, rgba_a, rgba_b;
};
inline Planes planes_of(const Tri& t) {
  return {_mm_load_ps(t.zuvq_c), _mm_load_ps(t.zuvq_a), _mm_load_ps(t.zuvq_b),
          _mm_load_ps(t.rgba_c), _mm_load_ps(t.rgba_a), _mm_load_ps(t.rgba_b)};
}

// The pixels of inside (bit 8 r + k: column k of row r from pixel (x0, y0)) of a small
// triangle drawn as TriRows::lit says, with weights wa[i] and wb[i]: as the pixel loop of
// tri_rows_as takes each (the same operations in the same order), its depth range, its depth
// test (a passing depth stored when WRITE) and its record appended to row from index n, its row
// to ys. Returns the new count; counts the pixels outside the depth range and those failing the
// test. Only what the loop needs is live in it, so that it stays in registers.
template <bool WRITE>
[[gnu::always_inline]] inline int tiny_lit_pixels(const TriRows& r, const Planes& pl, u64 inside, int x0, int y0,
                                                  const f32* wa, const f32* wb, GeSpanPixel* row, u16* ys, int n,
                                                  u32& outside, u32& zfail) {
  const __m128 zuvq_c = pl.zuvq_c, zuvq_a = pl.zuvq_a, zuvq_b = pl.zuvq_b;
  const __m128 rgba_c = pl.rgba_c, rgba_a = pl.rgba_a, rgba_b = pl.rgba_b;
  const __m128 no_fog = _mm_castsi128_ps(_mm_set1_epi32(256));
  const f32 z_lo = r.z_lo, z_hi = r.z_hi;
  const bool nan_inside = r.nan_inside;
  u16* const zbuf = r.zbuf;
  const u32 zstride = r.zstride, z_pass = r.z_pass;
  u32 out_range = 0, failed = 0;
  GeSpanPixel* out = row + n;
  u16* out_y = ys + n;
  for (; inside; inside &= inside - 1) {
    const int i = __builtin_ctzll(inside);
    const int x = x0 + (i & 7), y = y0 + (i >> 3);
    const __m128 wa4 = _mm_set1_ps(wa[i]), wb4 = _mm_set1_ps(wb[i]);
    const __m128 zuvq = _mm_add_ps(_mm_add_ps(zuvq_c, _mm_mul_ps(zuvq_a, wa4)), _mm_mul_ps(zuvq_b, wb4));
    const f32 z = _mm_cvtss_f32(zuvq);
    if (!(z >= z_lo && z <= z_hi) && !(nan_inside && z != z)) {
      ++out_range;
      continue;
    }
    const u32 index = (u32)y * zstride + (u32)x;
    if (index > 0x21FFF) continue;
    if (!depth_entry(zbuf[index], z_clamp_ss(zuvq), z_pass, WRITE)) {
      ++failed;
      continue;
    }
    const __m128 q = _mm_shuffle_ps(zuvq, zuvq, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 keep = _mm_cmpeq_ps(q, _mm_setzero_ps());
    const __m128 uv = _mm_or_ps(_mm_and_ps(keep, zuvq), _mm_andnot_ps(keep, _mm_div_ps(zuvq, q)));
    const __m128 rgba = _mm_add_ps(_mm_add_ps(rgba_c, _mm_mul_ps(rgba_a, wa4)), _mm_mul_ps(rgba_b, wb4));
    const __m128i col = truncate_lanes(rgba);
    const __m128 xuvq = _mm_move_ss(uv, _mm_castsi128_ps(_mm_cvtsi32_si128(x)));
    _mm_storeu_ps(reinterpret_cast<f32*>(out),
                  _mm_shuffle_ps(xuvq, _mm_unpackhi_ps(uv, no_fog), _MM_SHUFFLE(1, 0, 1, 0)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out->r), col);
    ++out;
    *out_y++ = (u16)y;
  }
  outside += out_range;
  zfail += failed;
  return (int)(out - row);
}

// The cols x rows pixels from (x0, y0) of a small triangle drawn as TriRows::lit says, on AVX2:
// its snapped vertices in X and Y and its 1 / doubled area as tiny_cover_lanes_avx2 takes them,
// its attribute planes in pl. Drawn as tri_rows_lit_avx2 draws it (tiny_cover, then
// tiny_lit_pixels); false, with nothing drawn or changed, when it does not tiny_fits.
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline bool tiny_lit_lanes_avx2(
    const TriRows& r, __m128i X, __m128i Y, f32 inv_area, const Planes& pl, int x0, int y0, int cols, int rows,
    Waiting& w, bool keep) {
  alignas(32) f32 lane_wa[64], lane_wb[64];
  u64 inside;
  if (!tiny_cover_lanes_avx2(X, Y, inv_area, x0, y0, cols, rows, lane_wa, lane_wb, inside)) return false;
  u32 outside = 0, zfail = 0;
  w.late_depth = false;
  int n = r.z_write ? tiny_lit_pixels<true>(r, pl, inside, x0, y0, lane_wa, lane_wb, w.row, w.ys, w.n, outside, zfail)
                    : tiny_lit_pixels<false>(r, pl, inside, x0, y0, lane_wa, lane_wb, w.row, w.ys, w.n, outside, zfail);
  // As tri_rows_as ends a small triangle.
  if (n >= kWaitingMax) {
    ge_shade_rows(w.ys, w.row, n, nullptr);
    n = 0;
  }
  if (keep) {
    w.n = n;
  } else if (n) {
    ge_shade_rows(w.ys, w.row, n, nullptr);
  }
  g_ge_stat.zrange += outside;
  g_ge_stat.zfail += zfail;
  return true;
}

// The rows of triangles and sprites (ge_raster_rows.cpp). The rows ya .. yb of a triangle,
// their columns xa .. xb. keep: the short rows' pixels are left waiting in w (the calling
// thread's s_kept, or a tile's).
void tri_rows_lit(const TriRows& r, const Tri& t, int mode, int ya, int yb, int xa, int xb, Waiting& w, bool keep);
void tri_rows_any(const TriRows& r, const Tri& t, int mode, int ya, int yb, int xa, int xb, Waiting& w, bool keep);
__attribute__((target("avx2,popcnt"))) void tri_rows_lit_avx2(const TriRows& r, const Tri& t, int mode, int ya, int yb,
                                                              int xa, int xb, Waiting& w, bool keep);
__attribute__((target("avx2,popcnt"))) void tri_rows_any_avx2(const TriRows& r, const Tri& t, int mode, int ya, int yb,
                                                              int xa, int xb, Waiting& w, bool keep);
// tiny_lit_lanes_avx2 of a triangle's box in rows ya .. yb, columns xa .. xb, when it is small.
__attribute__((target("avx2,popcnt"))) bool tiny_lit_avx2(const TriRows& r, const Tri& t, int ya, int yb, int xa,
                                                          int xb, Waiting& w, bool keep);
// The rows of a triangle drawn at once, nothing left waiting.
void tri_rows(const TriRows& r, const Tri& t, int mode, int ya, int yb, int xa, int xb);
// Shades the waiting pixels of w, gathered in mode, with this thread's generation.
void shade_waiting(Waiting& w, int mode);
// Shades the calling thread's kept pixels (s_kept) with the state they were gathered in.
void shade_kept();

inline void tri_rows(const TriRows& r, const Tri& t, int mode, int ya, int yb, int xa, int xb, Waiting& w, bool keep) {
  if (ge_simd_level() >= kGeSimdAvx2) {
    if (r.lit && tiny_lit_avx2(r, t, ya, yb, xa, xb, w, keep)) return;
    (r.lit ? tri_rows_lit_avx2 : tri_rows_any_avx2)(r, t, mode, ya, yb, xa, xb, w, keep);
  } else {
    (r.lit ? tri_rows_lit : tri_rows_any)(r, t, mode, ya, yb, xa, xb, w, keep);
  }
}

// A sprite outside clear mode.
struct Sprite {
  int cx0, cy0, cx1, cy1, xmin, ymin;
  f32 us, vs, du, dv, z;
  int ff, iz;
  int col[4];
  bool depth;
  bool span;  // the depth test first, each row shaded and written in one call; else the depth
              // test after shading, each row shaded and written in one call all the same
  // The depth test of span rows: the buffer, the z_pass_bits of its function, and whether a
  // passing depth is stored.
  u16* zbuf;
  u32 zstride, z_pass;
  bool z_write;
};

// Rows ya .. yb of a sprite, their columns xa .. xb (ge_raster_rows.cpp).
__attribute__((noinline)) void sprite_rows_base(const Sprite& s, int ya, int yb, int xa, int xb);
__attribute__((target("avx2,popcnt"), noinline)) void sprite_rows_avx2(const Sprite& s, int ya, int yb, int xa, int xb);
inline void sprite_rows(const Sprite& s, int ya, int yb, int xa, int xb) {
  (ge_simd_level() >= kGeSimdAvx2 ? sprite_rows_avx2 : sprite_rows_base)(s, ya, yb, xa, xb);
}

// ---- triangle set-up -----------------------------------------------------------------------

// The scissor's pixels, inclusive.
struct Scissor {
  int x1, y1, x2, y2;
};

// The positions of triangle p0 p1 p2 in SSE lanes (x0 y0 x1 y1 and x2 y2 x2 y2) and its box in
// whole pixels, inclusive, inside the scissor and the screen: false when it has no pixel there.
// The positions are finite.
struct TriBounds {
  __m128 xy01, xy22;
  int bx0, by0, bx1, by1;
};
[[gnu::always_inline]] inline bool tri_bounds(const GeScreenVertex* p0, const GeScreenVertex* p1,
                                              const GeScreenVertex* p2, const Scissor& sc, TriBounds& b) {
  b.xy01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&p0->x)),
                        reinterpret_cast<const __m64*>(&p1->x));
  b.xy22 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&p2->x)),
                        reinterpret_cast<const __m64*>(&p2->x));
  __m128 lo = _mm_min_ps(b.xy01, b.xy22), hi = _mm_max_ps(b.xy01, b.xy22);
  lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
  hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
  // (min x, min y, -max x, -max y) rounded down as ge_floor_i rounds: the ceilings of the
  // maxima come back negated.
  alignas(16) int box[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(box),
                  floor_lanes(_mm_movelh_ps(lo, _mm_xor_ps(hi, _mm_set1_ps(-0.0f))), 1073741824.0f));
  b.bx0 = imax(imax(box[0], sc.x1), 0);
  b.by0 = imax(imax(box[1], sc.y1), 0);
  b.bx1 = imin(imin(-box[2], sc.x2), kGeScreenW - 1);
  b.by1 = imin(imin(-box[3], sc.y2), kGeScreenH - 1);
  return b.bx0 <= b.bx1 && b.by0 <= b.by1;
}

// The box of triangle p0 p1 p2 and its vertices snapped, into t, and its vertices in
// counter-clockwise order into abc: false when it draws nothing (no area, a back face culled,
// or no pixel inside the scissor and the screen), counted as the rasteriser counts it when
// COUNT. Its box is in t once it is found to have pixels on the screen, whether it then draws
// or not (its snapped vertices leave no area).
// Whether triangle p0 p1 p2 has an area and faces the way that is drawn (cull: only its front);
// COUNT: one that does not is counted, a triangle without area only in transformed mode.
template <bool COUNT>
[[gnu::always_inline]] inline bool faces_drawn(const GeScreenVertex* p0, const GeScreenVertex* p1,
                                               const GeScreenVertex* p2, int mode, bool cull) {
  const f32 farea = (p1->x - p0->x) * (p2->y - p0->y) - (p1->y - p0->y) * (p2->x - p0->x);
  if (farea == 0.0f) {
    if (COUNT && mode) ++g_ge_stat.deg3d;
    return false;
  }
  // The culling switch first: it holds for whole meshes, while a strip's triangles face one
  // way and the other in turn.
  if (cull && farea < 0.0f) {
    if (COUNT) ++g_ge_stat.cull;
    return false;
  }
  return true;
}

template <bool COUNT = true>
[[gnu::always_inline]] inline bool tri_box(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2,
                                           int mode, bool cull, const Scissor& sc, Tri& t,
                                           const GeScreenVertex* abc[3]) {
  if (!faces_drawn<COUNT>(p0, p1, p2, mode, cull)) return false;

  // The box, and the vertices snapped.
  TriBounds b;
  if (!tri_bounds(p0, p1, p2, sc, b)) return false;
  const __m128 xy01 = b.xy01, xy22 = b.xy22;
  t.bx0 = (s16)b.bx0;
  t.by0 = (s16)b.by0;
  t.bx1 = (s16)b.bx1;
  t.by1 = (s16)b.by1;

  // The vertices in 1/16 pixels, a little past the pixel centre's rounding, held within the snap
  // limit and rounded down: x0 x1 x2 and y0 y1 y2 in lanes.
  const __m128 sixteen = _mm_set1_ps(16.0f), eighth3 = _mm_set1_ps(0.375f);
  alignas(16) int sx[4], sy[4];
  _mm_store_si128(
      reinterpret_cast<__m128i*>(sx),
      floor_lanes(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(xy01, xy22, _MM_SHUFFLE(0, 0, 2, 0)), sixteen), eighth3),
                  kSnapLimit));
  _mm_store_si128(
      reinterpret_cast<__m128i*>(sy),
      floor_lanes(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(xy01, xy22, _MM_SHUFFLE(1, 1, 3, 1)), sixteen), eighth3),
                  kSnapLimit));
  const s64 area = ((s64)sx[1] - sx[0]) * ((s64)sy[2] - sy[0]) - ((s64)sy[1] - sy[0]) * ((s64)sx[2] - sx[0]);
  if (area == 0) {
    if (COUNT && mode) ++g_ge_stat.deg3d;
    return false;
  }
  // Counter-clockwise: B and C exchanged when the area is negative. A strip's triangles turn
  // one way and the other in turn: the exchange is made with masks, without a branch (a
  // branch on the sign is mispredicted often, and the compiler would make one of a choice by
  // index).
  const s64 sign = area >> 63;  // -1 when negative
  t.inv_area = 1.0f / (f32)((area ^ sign) - sign);
  const uintptr_t swap = (uintptr_t)sign, q1 = (uintptr_t)p1, q2 = (uintptr_t)p2, dq = (q1 ^ q2) & swap;
  abc[0] = p0;
  abc[1] = reinterpret_cast<const GeScreenVertex*>(q1 ^ dq);
  abc[2] = reinterpret_cast<const GeScreenVertex*>(q2 ^ dq);
  const s32 dx = (sx[1] ^ sx[2]) & (s32)sign, dy = (sy[1] ^ sy[2]) & (s32)sign;
  t.sx[0] = sx[0];
  t.sy[0] = sy[0];
  t.sx[1] = sx[1] ^ dx;
  t.sy[1] = sy[1] ^ dy;
  t.sx[2] = sx[2] ^ dx;
  t.sy[2] = sy[2] ^ dy;
  return true;
}

// The attribute planes of a triangle of vertices abc (counter-clockwise, as tri_box orders
// them), p2 its last vertex as it came (flat shading's colour), into t.
[[gnu::always_inline]] inline void tri_planes(const GeScreenVertex* const abc[3], const GeScreenVertex* p2, Tri& t) {
  const GeScreenVertex *a = abc[0], *b = abc[1], *c = abc[2];
  t.af = Attr{c->fog, a->fog - c->fog, b->fog - c->fog};
  // The attribute planes four lanes at a time, each lane the difference Attr takes: (z, q,
  // u, v) loaded at once and put in (z, u, v, q) order; the colour differences taken in
  // integers and then converted, as attr_i does. Stored whole, so that tri_rows loads them
  // from one store each.
  auto zuvq = [](const GeScreenVertex* p) {
    const __m128 zquv = _mm_loadu_ps(&p->z);
    return _mm_shuffle_ps(zquv, zquv, _MM_SHUFFLE(1, 3, 2, 0));
  };
  auto rgba = [](const GeScreenVertex* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p->r)); };
  const __m128 za = zuvq(a), zb = zuvq(b), zc = zuvq(c);
  _mm_store_ps(t.zuvq_c, zc);
  _mm_store_ps(t.zuvq_a, _mm_sub_ps(za, zc));
  _mm_store_ps(t.zuvq_b, _mm_sub_ps(zb, zc));
  const __m128i ca = rgba(a), cb = rgba(b), cc = rgba(c);
  _mm_store_ps(t.rgba_c, _mm_cvtepi32_ps(cc));
  _mm_store_ps(t.rgba_a, _mm_cvtepi32_ps(_mm_sub_epi32(ca, cc)));
  _mm_store_ps(t.rgba_b, _mm_cvtepi32_ps(_mm_sub_epi32(cb, cc)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t.flat), rgba(p2));
}

// A triangle set up in registers as tri_box sets it up (the same operations on the same
// values), for the AVX2 paths of the mesh's state: its box, its snapped vertices in
// counter-clockwise order as (XA, XB, XC) and (YA, YB, YC) in lanes 0-2 of X and Y, 1 / its
// doubled area, and its vertices in that order.
struct LitTri {
  __m128i X, Y;
  f32 inv_area;
  int bx0, by0, bx1, by1;
  const GeScreenVertex* abc[3];
};

// tri_box of triangle p0 p1 p2 into t, its box held within lo .. hi (x and y in lanes 0 and 1:
// the scissor's and the screen's limits). COUNT: one that draws nothing is counted as tri_box
// counts it. Its box is in t as tri_box leaves it.
template <bool COUNT>
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline bool lit_tri_box_avx2(
    const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2, int mode, bool cull, __m128i box_lo,
    __m128i box_hi, LitTri& t) {
  if (!faces_drawn<COUNT>(p0, p1, p2, mode, cull)) return false;
  const __m128 xy01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&p0->x)),
                                   reinterpret_cast<const __m64*>(&p1->x));
  const __m128 xy22 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&p2->x)),
                                   reinterpret_cast<const __m64*>(&p2->x));
  __m128 lo = _mm_min_ps(xy01, xy22), hi = _mm_max_ps(xy01, xy22);
  lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
  hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
  const __m128i box = floor_lanes(_mm_movelh_ps(lo, _mm_xor_ps(hi, _mm_set1_ps(-0.0f))), 1073741824.0f);
  // (bx0, by0) and (bx1, by1) in lanes 0 and 1.
  const __m128i b0 = _mm_max_epi32(box, box_lo);
  const __m128i b1 = _mm_min_epi32(_mm_sub_epi32(_mm_setzero_si128(), _mm_unpackhi_epi64(box, box)), box_hi);
  if (_mm_movemask_epi8(_mm_cmpgt_epi32(b0, b1)) & 0xFF) return false;
  t.bx0 = _mm_cvtsi128_si32(b0);
  t.by0 = _mm_extract_epi32(b0, 1);
  t.bx1 = _mm_cvtsi128_si32(b1);
  t.by1 = _mm_extract_epi32(b1, 1);
  const __m128 sixteen = _mm_set1_ps(16.0f), eighth3 = _mm_set1_ps(0.375f);
  const __m128i X0 = floor_lanes(
      _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(xy01, xy22, _MM_SHUFFLE(0, 0, 2, 0)), sixteen), eighth3), kSnapLimit);
  const __m128i Y0 = floor_lanes(
      _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(xy01, xy22, _MM_SHUFFLE(1, 1, 3, 1)), sixteen), eighth3), kSnapLimit);
  // The doubled area (x1 - x0)(y2 - y0) - (y1 - y0)(x2 - x0) in 64 bits; the differences fit
  // in 32 (the snapped vertices lie within +-2^29).
  const __m128i dx = _mm_sub_epi32(X0, _mm_shuffle_epi32(X0, 0)), dy = _mm_sub_epi32(Y0, _mm_shuffle_epi32(Y0, 0));
  const __m128i d1 = _mm_shuffle_epi32(_mm_unpacklo_epi32(dx, dy), _MM_SHUFFLE(3, 3, 2, 2));  // x1 - x0, y1 - y0
  const __m128i d2 = _mm_shuffle_epi32(_mm_unpackhi_epi32(dx, dy), _MM_SHUFFLE(0, 0, 1, 1));  // y2 - y0, x2 - x0
  const __m128i products = _mm_mul_epi32(d1, d2);
  const s64 area = _mm_cvtsi128_si64(_mm_sub_epi64(products, _mm_unpackhi_epi64(products, products)));
  if (area == 0) {
    if (COUNT && mode) ++g_ge_stat.deg3d;
    return false;
  }
  // Counter-clockwise, without a branch on the winding.
  const s64 sign = area >> 63;
  t.inv_area = 1.0f / (f32)((area ^ sign) - sign);
  const uintptr_t q1 = (uintptr_t)p1, q2 = (uintptr_t)p2, dq = (q1 ^ q2) & (uintptr_t)sign;
  t.abc[0] = p0;
  t.abc[1] = reinterpret_cast<const GeScreenVertex*>(q1 ^ dq);
  t.abc[2] = reinterpret_cast<const GeScreenVertex*>(q2 ^ dq);
  const __m128i swap = _mm_set1_epi32((int)sign);
  t.X = _mm_blendv_epi8(X0, _mm_shuffle_epi32(X0, _MM_SHUFFLE(3, 1, 2, 0)), swap);
  t.Y = _mm_blendv_epi8(Y0, _mm_shuffle_epi32(Y0, _MM_SHUFFLE(3, 1, 2, 0)), swap);
  return true;
}

// tri_planes' attribute planes of a LitTri, in registers.
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline Planes lit_planes_avx2(const LitTri& t) {
  auto zuvq = [](const GeScreenVertex* p) {
    const __m128 zquv = _mm_loadu_ps(&p->z);
    return _mm_shuffle_ps(zquv, zquv, _MM_SHUFFLE(1, 3, 2, 0));
  };
  auto rgba = [](const GeScreenVertex* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p->r)); };
  const __m128 za = zuvq(t.abc[0]), zb = zuvq(t.abc[1]), zc = zuvq(t.abc[2]);
  const __m128i ca = rgba(t.abc[0]), cb = rgba(t.abc[1]), cc = rgba(t.abc[2]);
  return Planes{zc,
                _mm_sub_ps(za, zc),
                _mm_sub_ps(zb, zc),
                _mm_cvtepi32_ps(cc),
                _mm_cvtepi32_ps(_mm_sub_epi32(ca, cc)),
                _mm_cvtepi32_ps(_mm_sub_epi32(cb, cc))};
}

// The Tri of a LitTri, for its rows (p2: its last vertex as it came).
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline void lit_tri_out_avx2(const LitTri& lt,
                                                                                           const GeScreenVertex* p2,
                                                                                           Tri& t) {
  t.bx0 = (s16)lt.bx0;
  t.by0 = (s16)lt.by0;
  t.bx1 = (s16)lt.bx1;
  t.by1 = (s16)lt.by1;
  alignas(16) s32 sx[4], sy[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(sx), lt.X);
  _mm_store_si128(reinterpret_cast<__m128i*>(sy), lt.Y);
  for (int v = 0; v < 3; ++v) {
    t.sx[v] = sx[v];
    t.sy[v] = sy[v];
  }
  t.inv_area = lt.inv_area;
  tri_planes(lt.abc, p2, t);
}

// The limits of a triangle's box from the scissor and the screen: x and y in lanes 0 and 1.
inline __m128i box_low(const Scissor& sc) { return _mm_setr_epi32(imax(sc.x1, 0), imax(sc.y1, 0), 0, 0); }
inline __m128i box_high(const Scissor& sc) {
  return _mm_setr_epi32(imin(sc.x2, kGeScreenW - 1), imin(sc.y2, kGeScreenH - 1), 0, 0);
}

// bytes bytes at to, from a 16-byte pattern that repeats every 2 or 4 bytes (bytes a multiple
// of the period).
inline void fill_bytes(u8* to, u32 bytes, __m128i pattern) {
  u32 i = 0;
  for (; i + 16 <= bytes; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), pattern);
  if (i < bytes) {
    alignas(16) u8 tail[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(tail), pattern);
    std::memcpy(to + i, tail, bytes - i);
  }
}

// A clear-mode sprite queued: the depth entries it sets (columns zx0 .. zx1 of rows zy0 .. zy1,
// each row cut at the buffer's last entry, within a row of the buffer: zx1 below its stride)
// and the pixels it clears (cx0 .. cx1, cy0 .. cy1, inside the scissor and the screen), all
// colour channels at once with a packed value, or some of them through the pixel pipeline.
struct ClearRect {
  bool depth;
  int zx0, zx1, zy0, zy1;
  u16 z;
  u16* zbuf;
  u32 zstride;
  enum : u8 { kNoColour, kFill, kPipeline } colour;
  int cx0, cy0, cx1, cy1;
  u8* ram;
  u32 base, w, bpp, packed;
  int col[4];
};

// The screen's tiles: a queue is drawn tile by tile, each tile by one thread. Wide ones: a
// triangle reaching two tiles is set up and cut in each, and rows cut at a tile's side are
// shaded in shorter pieces, while 36 tiles still share out evenly over eight threads.
constexpr int kTileW = 128, kTileH = 32;
constexpr int kTileWShift = 7, kTileHShift = 5;  // log2 of each
static_assert(1 << kTileWShift == kTileW && 1 << kTileHShift == kTileH);
constexpr int kTileCols = (kGeScreenW + kTileW - 1) / kTileW;
constexpr int kTiles = kTileCols * ((kGeScreenH + kTileH - 1) / kTileH);
static_assert(kTiles <= 128, "a chunk marks the tiles it reaches in two words");

// What a queue entry is.
enum QueuedKind : u8 {
  kQueuedTri,     // a triangle set up, tris[index].tri
  kQueuedRawTri,  // a triangle as it came, tris[index].raw, set up in its chunk
  kQueuedSprite,  // a sprite, sprites[index]
  kQueuedClear,   // a clear-mode sprite, clears[index]
  kQueuedNone,    // a raw triangle its set-up found to draw nothing
};

// A queue entry, its pixel state (an index into the queue's states) and the box of pixels it
// may reach (a raw triangle's once it is set up), on the screen. Sixteen bytes, four to a
// line: the thread drawing a tile reads the entries another thread wrote.
struct Queued {
  QueuedKind kind;
  u8 mode;
  u16 state;
  u32 index;
  s16 x0, y0, x1, y1;
};
static_assert(sizeof(Queued) == 16);

// A pixel state of a queue, as its primitives were queued in it: the pixel pipeline and the
// texture unit resolved for it and kept (the texture's palette copied), what the rows of its
// triangles of each mode take from it, and its scissor. The records are kept from one queue
// to the next, their kept pipelines written over.
struct QueuedState {
  struct DropPixel {
    void operator()(GePixelSnap* p) const { ge_pixel_snap_delete(p); }
  };
  struct DropTex {
    void operator()(GeTexSnap* t) const { ge_tex_snap_delete(t); }
  };
  std::unique_ptr<GePixelSnap, DropPixel> pixel{ge_pixel_snap_new()};
  std::unique_ptr<GeTexSnap, DropTex> tex{ge_tex_snap_new()};
  bool textured = false;  // tex holds the state's texture unit
  TriRows tri_shared[2];
  bool has_tri_shared[2] = {false, false};
  Scissor scissor{};

  // Draws with this state on the calling thread from now on.
  void use() const {
    ge_pixel_snap_use(pixel.get());
    ge_tex_snap_use(textured ? tex.get() : nullptr);
  }
};

// A triangle as it came, and whether it is culled when it faces away.
struct RawTri {
  GeScreenVertex v[3];
  bool cull;
};

// A queued triangle: as it came until its chunk sets it up in place.
union TriSlot {
  RawTri raw;
  Tri tri;
};

// A triangle of a run chunk that draws something: its vertices, as the byte offsets of their
// records in the chunk's vertex store.
struct RunTri {
  u16 at[3];
  u16 unused;
};

// A run of a queue's entries, first .. end - 1, and those reaching each tile, in queue order.
// The calling thread sorts the entries of a chunk into its tiles as they come, into a list
// for each tile; a raw chunk's, whose triangles came raw, are set up and sorted by the job's
// first stage, all at once, into one array by tile.
//
// A run chunk holds the run of a triangle PRIM handed over whole, and nothing else: its
// entries are the run's room, and its set-up (the first stage) makes the run's vertices and
// triangles, keeps the vertices in the chunk's store, and sorts the triangles that draw
// something into the tiles by their numbers among those. The thread drawing a tile sets up
// each of them again from its vertices, in registers: the run's vertices are all that crosses
// from one thread to another, about one vertex a triangle in a strip, instead of a set-up
// triangle of three times the bytes written by one core and read by another.
struct Chunk {
  // What a thread drawing a tile reads of a raw chunk comes first, in as few lines as hold it:
  // other threads wrote them.
  u32 first, end;
  bool raw;
  std::vector<u32> by_tile;  // raw: the entries of a tile t it reaches at
                             // by_tile[tile_at[t] .. tile_at[t + 1] - 1] (not a run chunk's)
  u32 tile_at[kTiles + 1];
  // A run chunk's, for each tile t it reaches: its triangles that reach the tile, a bit each
  // by their numbers in run_tris, and the bytes of the store they read, first | end << 16, for
  // the thread drawing the tile to fetch at once.
  struct RunTile {
    u64 tris[2];
    u32 span;
  } run_tiles[kTiles];
  // A run chunk: prims[runs]'s run `run` with vertex state snaps[snap], of at most `room`
  // triangles, culled or not, with pixel state `state`; -1: not a run chunk.
  int runs = -1;
  u32 snap, run, room;
  u16 state;
  bool cull;
  // A run chunk's triangles that draw something, in order ...
  std::vector<RunTri> run_tris;
  std::vector<u8> store;                // ... and their vertices: the run's as it made them, then those made
                                        // for one triangle alone
  std::vector<u32> tile_items[kTiles];  // not raw: tile t's entries

  // The entries of a tile t it reaches, [begin, end).
  const u32* tile_begin(int t) const { return raw ? by_tile.data() + tile_at[t] : tile_items[t].data(); }
  const u32* tile_end(int t) const {
    return raw ? by_tile.data() + tile_at[t + 1] : tile_items[t].data() + tile_items[t].size();
  }
};

// The tiles a chunk's entries reach, a bit each.
struct TileBits {
  u64 w[2] = {0, 0};
  bool has(int t) const { return (w[t >> 6] >> (t & 63)) & 1; }
  void add(int t) { w[t >> 6] |= 1ull << (t & 63); }
};

// Whether the CPU has the prefetch for writing (PREFETCHW).
inline const bool s_prefetchw = [] {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & (1u << 8)) != 0;
}();

// Fetches the lines of bytes at p for writing, where the CPU can: memory another thread read
// last and this one is about to write is then owned by this core when the stores come.
inline void fetch_for_writing(const void* p, size_t bytes) {
  if (!s_prefetchw || bytes == 0) return;
  const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t)63;
  const uintptr_t last = reinterpret_cast<uintptr_t>(p) + bytes - 1;
  for (uintptr_t at = first; at <= last; at += 64)
    asm volatile("prefetchw %0" ::"m"(*reinterpret_cast<const char*>(at)));
}

// Records of one kind, kept from one queue to the next: a new one is set up over an old one's
// memory, without being cleared first.
template <typename P>
struct Pool {
  std::vector<P> items;
  u32 n = 0;
  u32 made = 0;  // items.size(), kept as a count: the vector's size is a division

  P& add() {
    if (n == made) {
      items.emplace_back();
      made = (u32)items.size();
    }
    // The record a few ahead, last read by a worker drawing an earlier queue, fetched for
    // writing now: setting it up then finds it in this thread's cache, owned.
    if (s_prefetchw && n + 4 < made) {
      const char* ahead = reinterpret_cast<const char*>(&items[n + 4]);
      for (size_t at = 0; at < sizeof(P); at += 64) asm volatile("prefetchw %0" ::"m"(*(ahead + at)));
    }
    return items[n++];
  }
  const P& operator[](u32 i) const { return items[i]; }
  P& operator[](u32 i) { return items[i]; }
  u32 size() const { return n; }
  void drop_last() { --n; }
  void clear() { n = 0; }
};

// Entries of a raw chunk at most: about the work of a few microseconds, so that the workers
// share the set-up of a queue evenly.
constexpr u32 kChunkEntries = 256;
// Threads drawing at once (concurrent_threads) from which a batch's triangles are queued raw,
// set up by the workers (a PRIM's runs made by them too). Below, on one core, the calling
// thread draws them itself: the hand-over only costs the copies and the second stage.
constexpr int kRawTriThreads = 2;
inline bool raw_triangles() { return concurrent_threads() >= kRawTriThreads; }

// Pixel states a queue holds at most: each keeps a resolved pipeline and texture unit (some
// 600 bytes; a palette is shared by the states that use it), and a queue holding them all is
// handed to the workers. A game's frame changes its state every few primitives: thousands a
// frame still fill a queue or two, and every queue handed over ends in a tile drawn last.
constexpr u32 kQueueStates = 4096;
static_assert(kQueueStates <= 65536, "a queue entry names its state in 16 bits");
// Entries and chunks a queue holds at most: a full queue is handed to the workers. A triangle
// PRIM's run is a chunk without entries (its triangles are the chunk's own), so a queue holds
// thousands of runs: a frame's worth in a job or two. Every job ends in a tile that finishes
// last while the other threads wait, and its tiles' pixels move from one thread's cache to
// another's, so few large jobs beat many small ones; the memory it takes is only touched as
// far as queues fill.
constexpr size_t kQueueMax = 16384;
static_assert(kQueueMax <= kMaxItems, "a queue's chunks are a job's stage");

// A queue's entries, in the order they came: their room for kQueueMax is taken whole on first
// use (grown entry by entry, they would leave the memory of each smaller copy behind) and
// kept. An entry is added without a check of the room: every entry added is followed by the
// check that hands a full queue over (queue_due), so a queue being filled is never full.
struct Entries {
  std::unique_ptr<Queued[]> items;  // not cleared: the entries below n are the queue's
  u32 n = 0;

  void reserve() {
    if (!items) items = std::make_unique_for_overwrite<Queued[]>(kQueueMax);
  }
  void push_back(const Queued& q) { items[n++] = q; }
  Queued& operator[](u32 i) { return items[i]; }
  const Queued& operator[](u32 i) const { return items[i]; }
  const Queued* next() const { return items.get() + n; }  // where the next entry goes
  u32 size() const { return n; }
  void clear() { n = 0; }
};

// The triangles a run gives at most: each of a strip's or fan's 62 (a list's 21), clipped into
// two at the most.
constexpr u32 kRunRoom = 2 * kGeStripRunVertices;
static_assert(kGeListRunVertices / 3 <= kGeStripRunVertices);
// A vertex record of a run chunk's store: as the run lays its vertices out, at most.
constexpr u32 kStoreRecord = 48;
static_assert(sizeof(GeScreenVertex) <= kStoreRecord);

// The tiles a box reaches: columns x0 .. x1 of rows y0 .. y1.
struct TileRange {
  u8 x0, y0, x1, y1;
};
inline TileRange tile_range(int bx0, int by0, int bx1, int by1) {
  return TileRange{(u8)((u32)bx0 / kTileW), (u8)((u32)by0 / kTileH), (u8)((u32)bx1 / kTileW), (u8)((u32)by1 / kTileH)};
}

// The pixels of box bx0 .. bx1, by0 .. by1 (on the screen) inside tile t.
inline u32 pixels_in_tile(int t, int bx0, int by0, int bx1, int by1) {
  const int xa = t % kTileCols * kTileW, ya = t / kTileCols * kTileH;
  const int w = imin(bx1, xa + kTileW - 1) - imax(bx0, xa) + 1, h = imin(by1, ya + kTileH - 1) - imax(by0, ya) + 1;
  return w > 0 && h > 0 ? (u32)(w * h) : 0;
}

// The work a primitive brings a tile it reaches, in pixels shaded, to share a job's tiles out
// evenly among the threads: a triangle's set-up, about as much as shading a few pixels, and
// half the pixels of its box inside the tile; a sprite's pixels there; a clear's pixels there,
// filled many at a time.
constexpr u32 kTriSetUpCost = 24;
inline u32 tri_cost(u32 box_pixels) { return kTriSetUpCost + box_pixels / 2; }
// The work queue entry q (set up) brings tile t.
inline u32 entry_cost(const Queued& q, int t) {
  const u32 px = pixels_in_tile(t, q.x0, q.y0, q.x1, q.y1);
  return q.kind == kQueuedSprite ? px : q.kind == kQueuedClear ? px / 8 : tri_cost(px);
}

// Primitives drawn together, in order, their pixel states, their chunks and the tiles they
// reach.
struct Batch {
  Entries queue;
  Pool<TriSlot> tris;
  Pool<Sprite> sprites;
  Pool<ClearRect> clears;
  Pool<QueuedState> states;    // of the queued primitives, in the order they came
  Pool<GeTriangleRuns> prims;  // triangle PRIMs handed over whole, with runs in this queue ...
  Pool<GeVertexSnap> snaps;    // ... and their vertex states, the last of version snap_version
  u32 snap_version = 0;
  int open = -1;  // the state the next primitive is queued with, -1 when a new one
  // What the open state record holds, a bit each: 1 it is there (open >= 0), 2 << mode what
  // the rows of its triangles of that mode share (its has_tri_shared[mode]).
  u8 open_holds = 0;
  u64 px = 0;                     // bounding-box pixels (raw triangles' estimated)
  std::vector<Chunk> chunks;      // chunks[0 .. chunk_count - 1] ...
  std::vector<TileBits> reached;  // ... the tiles each reaches (as many records as chunks) ...
  int chunk_count = 0;
  std::vector<u16> raw_chunks;  // ... and the raw ones among them
  Chunk* raw_last = nullptr;    // the last chunk when it is raw (the next raw triangle's)
  std::vector<u16> tiles;       // the tiles some entry reaches, once every chunk is sorted ...
  std::vector<u16> shares;      // ... and each thread's share of them (gather_tiles) ...
  int threads = 1;              // ... among the threads drawing the queue
  // The work of the raw chunks each thread set up, by tile (see tri_cost), in lines of its own,
  // and of the entries the calling thread sorted as they came: summed where they are sorted,
  // so that the thread gathering the tiles, while the others wait, reads a record a thread
  // instead of every entry.
  struct alignas(64) TileWork {
    u32 cost[kTiles] = {};
  };
  TileWork work[kMaxThreads];
  TileWork sorted;
  // The chunks of each group of 64 that reach each tile, a bit each: group g's word for tile t
  // at tile_chunks[g * kTiles + t]. A thread drawing a tile visits only the chunks that reach
  // it. The calling thread sets a chunk's bits as it sorts the chunk, and the raw chunks' are
  // set once all are set up, by the one thread that gathers the tiles: the threads setting up
  // chunks of a group would otherwise take turns at the same words, an atomic write each.
  std::unique_ptr<u64[]> tile_chunks;

  void clear() {
    for (int c = 0; c < chunk_count; ++c) {
      Chunk& ch = chunks[(size_t)c];
      TileBits& r = reached[(size_t)c];
      for (int w = 0; w < 2; ++w) {
        if (!ch.raw)
          for (u64 bits = r.w[w]; bits; bits &= bits - 1) ch.tile_items[w * 64 + __builtin_ctzll(bits)].clear();
        r.w[w] = 0;
      }
    }
    chunk_count = 0;
    raw_last = nullptr;
    raw_chunks.clear();
    tiles.clear();
    queue.clear();
    tris.clear();
    sprites.clear();
    clears.clear();
    states.clear();
    prims.clear();
    snaps.clear();
    open = -1;
    open_holds = 0;
    px = 0;
  }

  // The record of the next chunk, chunks[chunk_count] (made when there is none to use again),
  // its tiles none.
  Chunk& next_chunk() {
    if (chunks.size() == (size_t)chunk_count) {
      chunks.emplace_back();
      reached.emplace_back();
    }
    if (chunk_count % 64 == 0) std::fill_n(&tile_chunks[(size_t)(chunk_count / 64) * kTiles], kTiles, 0);
    return chunks[(size_t)chunk_count];
  }

  // Marks chunk c as reaching tile t.
  void mark(int c, int t) { tile_chunks[(size_t)(c >> 6) * kTiles + (size_t)t] |= 1ull << (c & 63); }

  // The last entry into a chunk: a raw triangle into a raw chunk, a triangle set up into a
  // chunk of the calling thread, a sprite into the last chunk, whichever but a run chunk;
  // sorted into its tiles now unless the chunk is raw.
  void add_to_chunk();

  // Entry i into the tiles its box reaches, in chunk c (not raw).
  void bin(int c, u32 i);

  // Calls f(t) for every tile t entry q reaches. Its box lies on the screen, so its corners'
  // tiles come by unsigned shifts, worked out once.
  template <typename F>
  static void for_tiles(const Queued& q, F&& f);

  // Raw chunk c: its triangles set up, and its entries sorted into the tiles they reach:
  // counted by tile, then put in place (compiled also for AVX2, chosen at that level).
  void set_up(int c, int thread);
  [[gnu::always_inline]] inline void set_up_as(int c, int thread);

  // Run chunk c (ch): its run's vertices and triangles made (ge_triangle_run), those that draw
  // something kept with their vertices, and sorted into the tiles their boxes reach by their
  // numbers among those kept: counted by tile, then put in place.
  void make_run(int c, Chunk& ch, int thread);

  // The tiles some chunk's entry reaches, once every chunk is set up, and the raw chunks marked
  // in the words of the tiles they reach.
  // The work of each tile (see tri_cost) is summed, and the tiles shared out among `threads`
  // threads: each share a run of tiles in screen order, so that from one job to the next a
  // thread draws about the same tiles, whose pixels stay in its core's cache; the runs cut
  // where the heaviest share is the lightest it can be; each share's tiles the heaviest first,
  // so that the tiles taken last from a share (by the threads whose own shares are done) are
  // the light ones: the job's last tile, drawn while the others wait, is short.
  void gather_tiles(int threads);

  // Fetches into this thread's cache the entry kEntriesAhead places past *it and the triangle
  // of the one kTrisAhead past it (it .. end - 1: the rest of chunk ch's entries for the tile
  // being drawn). The thread that set up the chunk wrote both, so the first read of each
  // would miss this thread's cache, and a tile's entries are drawn one after another with
  // nothing else to hide the wait.
  [[gnu::always_inline]] inline void fetch_ahead(const u32* it, const u32* end) const;

  // Draws tile t: every chunk's entries for it, chunk by chunk, in order, in the tile's pixels,
  // each with the pixel state it was queued with. The short rows of triangles that gather their
  // pixels wait across the triangles of one state and mode and are shaded together, before any
  // other entry is drawn and before it returns, so every pixel's rows still reach the pixel
  // pipeline in queue order.
  void draw_tile(int t) const;
};

// The state the rows of a queued primitive read when they are drawn: the framebuffer, depth
// buffer, scissor, depth test and range, texture, CLUT registers, texture function, fog
// colour, alpha test, blending, dithering and masks. Commands that change only the vertex
// front end (matrices, lights, vertex addresses) leave it alone, so a primitive after them is
// queued with the state of the one before; the CLUT's entries are not in it, but its load
// count is.
struct PixelKey {
  u32 w[42];
  s8 dither[16];
  bool operator==(const PixelKey&) const = default;
};

// Where the queued primitives draw: the memory, the framebuffer's address, width and bytes a
// pixel, and the depth buffer's stride. Primitives of any pixel state are queued together as
// long as they draw there: each tile's pixels and depth entries are then its own, whichever
// primitive draws them.
struct Target {
  u8* ram;
  u32 fb, fb_w, bpp, zstride;
  bool operator==(const Target&) const = default;
};

// Bounding-box pixels a queue gathers before it goes to free workers: about 8,000 small
// triangles, two or three jobs a frame of a game's scene. Every job costs each worker a wake-up
// and a sleep and ends in a wait for its last tile, and the workers keep up with the calling
// thread with jobs this size, so smaller jobs only add those costs.
constexpr u64 kJobPixels = 131072;
// Pixels (or depth entries) a clear fills for the work of one shaded pixel, in the estimate of
// a queue's work: a screen's clear alone is not worth waking the workers.
constexpr u64 kFillsPerPixel = 16;
inline int s_batch_depth = 0;  // batches open (a list's, and each PRIM command's inside it)
inline Batch s_batches[2];
inline Batch* s_fill = &s_batches[0];  // the queue being filled
inline Batch* s_out = nullptr;         // the queue the workers draw, until it is finished
// While primitives are queued or drawn (s_ready): they draw into s_ready_target; the last
// was queued with the state of key s_ready_key, which the current state was last found to
// have in generation s_ready_seen.
inline bool s_ready = false;
inline Target s_ready_target;
inline PixelKey s_ready_key;
inline u32 s_ready_seen = 0;
inline PixelKey s_key;     // the current state's key ...
inline u32 s_key_gen = 0;  // ... as of this generation

// Defined in ge_raster_batch.cpp.
void submit();
void flush_queue();
__attribute__((noinline)) void flush_if_stale_again();
void enqueue(QueuedKind kind, int mode, u32 index, int x0, int y0, int x1, int y1, u64 px);
__attribute__((noinline)) Batch& make_ready_again(bool tex, int mode);

inline void flush_if_stale() {
  if (s_ready && s_ready_seen != g_ge_state_gen) flush_if_stale_again();
}

// The queued primitives draw with their own kept pipelines, so the current state's may be
// resolved whenever.
inline bool shade_can_reject() { return ge_shade_can_reject(); }

// Whether tiles or bands of rows of the current state may go to different threads.
inline bool use_bands(bool tex) { return wanted_threads() > 1 && workers().count() > 1 && bands_independent(tex); }

// Whether queue b goes to the workers now: it is full (entries or states), or big enough and
// the workers are free.
inline bool queue_due(const Batch& b) {
  return b.queue.size() >= kQueueMax || (size_t)b.chunk_count >= kQueueMax || b.states.size() >= kQueueStates ||
         (b.px >= kJobPixels && (!s_out || workers().drawn()));
}

// enqueue of a raw triangle, tris[index], with the software backend chosen: the entry joins
// the last chunk when that is raw and has room, as add_to_chunk would put it. Inline: it comes
// with every triangle of a batch drawn by several threads.
inline void enqueue_raw(Batch& b, int mode, u32 index, u64 px) {
  if (s_prefetchw && b.queue.size() + 8 < kQueueMax)
    asm volatile("prefetchw %0" ::"m"(*reinterpret_cast<const char*>(b.queue.next() + 8)));
  const u32 i = (u32)b.queue.size();
  b.queue.push_back(Queued{kQueuedRawTri, (u8)mode, (u16)b.open, index, 0, 0, 0, 0});
  Chunk* const ch = b.raw_last;
  if (ch && ch->end - ch->first < kChunkEntries) {
    ch->end = i + 1;
  } else {
    b.add_to_chunk();
  }
  b.px += px;
  if (queue_due(b)) submit();
}

// Called for every primitive queued: the record of the one before usually serves.
inline Batch& make_ready(bool tex, int mode) {
  Batch& b = *s_fill;
  if (s_ready && (b.open_holds & (mode < 0 ? 1 : 2 << mode))) return b;
  return make_ready_again(tex, mode);
}

// The pixels of the box of three vertices inside the screen, about: an estimate of the work a
// queued triangle brings. Worked out with x and y in the two low lanes of SSE registers.
inline u64 screen_box_pixels(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2) {
  static_assert(offsetof(GeScreenVertex, y) == offsetof(GeScreenVertex, x) + 4);
  auto xy = [](const GeScreenVertex* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p->x)));
  };
  const __m128 a = xy(p0), b = xy(p1), c = xy(p2);
  const __m128 lo = _mm_max_ps(_mm_min_ps(_mm_min_ps(a, b), c), _mm_setzero_ps());
  const __m128 hi =
      _mm_min_ps(_mm_max_ps(_mm_max_ps(a, b), c), _mm_setr_ps((f32)kGeScreenW, (f32)kGeScreenH, 0.0f, 0.0f));
  if (_mm_movemask_ps(_mm_cmplt_ps(hi, lo)) & 3) return 0;
  // Within the screen, so the sides fit in 32 bits.
  alignas(16) s32 side[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(side),
                  _mm_cvttps_epi32(_mm_add_ps(_mm_sub_ps(hi, lo), _mm_set1_ps(1.0f))));
  return (u64)side[0] * (u64)side[1];
}

// Draws a primitive at once, rows y0 .. y1 of a box of px pixels, across the threads when it
// is large enough.
template <typename F>
void draw_now(int mode, int y0, int y1, u64 px, bool bands, bool tex, F&& rows) {
  flush_queue();
  g_ge_in3d = mode;
  const bool parallel = bands && px >= kParallelPixels;
  if (!parallel) {
    rows(y0, y1);
    return;
  }
  prepare_state(tex);
  draw_rows(y0, y1, true, [&rows, mode](int ya, int yb) {
    g_ge_in3d = mode;
    rows(ya, yb);
  });
  g_ge_in3d = mode;
}

}  // namespace ge_raster_internal
