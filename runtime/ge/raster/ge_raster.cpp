// The software rasteriser: triangles by integer edge functions in 1/16-pixel units with the
// top-left fill rule, sprites as half-open rectangles (full colour clears straight into video
// memory), lines and points by sampling. Every covered pixel goes through the pixel pipeline
// (shade, then put_px_rgba_z or put_px_rgba; the depth stage first when shading cannot reject
// the pixel); only clear-mode primitives write the depth buffer here. Triangles walk the span
// of each row between their edges; the reference path (ge_raster_use_reference, and whenever
// a trace is on) tests every pixel of the bounding box instead and always shades first.
// The triangles, sprites and clears of a batch go to worker threads by tiles of the screen,
// large ones drawn at once and other clears by bands of rows (see ge_workers.h and "batches"
// below); the reference path always runs on the calling thread.
#include "runtime/ge/raster/ge_raster.h"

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
#include "runtime/ge/raster/ge_texture.h"
#include "runtime/ge/raster/ge_trace.h"
#include "runtime/ge/raster/ge_workers.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/platform/switches.h"

namespace {

int s_nocull = -1;         // SR_NOCULL, -1 until read
int s_no2dz = -1;          // SR_NO2DZ
bool s_reference = false;  // every pixel of the box tested and shaded before its depth test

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
  return iz < (int)ge.min_z || iz > (int)ge.max_z;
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
inline bool texturing() { return ge.tex_enable && !ge.clear_mode && ge.tex_addr != 0; }

// The depth rule: transformed primitives follow the depth-test enable, through-mode ones
// thru_ztest().
inline bool use_depth(int mode) { return mode ? ge.z_test_enable != 0 : thru_ztest(); }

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
TriState s_tri_state;

__attribute__((noinline)) const TriState& work_out_tri_state(int mode, int threads);

// The triangles' state for mode, worked out again only when the state, the mode or the thread
// count has changed (the check inline: it comes with every triangle).
inline const TriState& tri_state(int mode) {
  const TriState& s = s_tri_state;
  const int threads = threads_asked();
  if (s.gen == g_ge_state_gen && s.mode == mode && s.threads == threads) return s;
  return work_out_tri_state(mode, threads);
}

const TriState& work_out_tri_state(int mode, int threads) {
  TriState& s = s_tri_state;
  s.gen = g_ge_state_gen;
  s.mode = mode;
  s.threads = threads;
  s.clear = ge.clear_mode != 0;
  s.cull = ge.cull_enable && !s.clear && !ge_env_once(s_nocull, Switch::SR_NOCULL);
  s.sx1 = (int)ge.scissor_x1;
  s.sy1 = (int)ge.scissor_y1;
  s.sx2 = (int)ge.scissor_x2;
  s.sy2 = (int)ge.scissor_y2;
  s.tex = texturing();
  s.gouraud = ge.shade_model != 0;
  s.fog = mode && ge.fog_enable && !s.clear;
  s.depth = use_depth(mode);
  s.clear_depth = s.clear && (ge.clear_word & 0x400);
  s.clear_colour = s.clear && (ge.clear_word & 0x300);
  s.zstride = ge_zbuf_stride();
  s.zbuf = ge_zbuf_ptr();
  s.depth_first = !s.clear && s.depth && !shade_can_reject();
  s.late_depth = !s.clear && s.depth && !s.depth_first;
  depth_range_bounds((int)ge.min_z, (int)ge.max_z, s.z_lo, s.z_hi, s.nan_inside);
  s.trace = ge_trace_on();
  s.z_pass = z_pass_bits(ge.z_func);
  s.z_write = !ge.z_write_mask;
  s.bands = use_bands(s.tex);
  s.queue_raw = s.bands && !s_reference && !s.trace && raw_triangles();
  s.lit = mode && s.tex && s.gouraud && !s.fog && !s.clear && s.depth_first;
  return s;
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

int s_threads_override = 0;  // ge_raster_set_threads; 0 follows the setting
int s_cores_override = 0;    // ge_raster_set_cores; 0: the cores the process may run on

// The thread count asked for: the override, or else the setting (any value).
inline int threads_asked() { return s_threads_override ? s_threads_override : (int)g_gfx.soft_threads; }

// The threads drawing: the count asked for, at least 1 and at most kMaxThreads.
inline int wanted_threads() {
  const int n = threads_asked();
  return n < 1 ? 1 : (n > kMaxThreads ? kMaxThreads : n);
}

// The threads that can draw at once: the threads wanted, as many as there are cores to run
// them (those the process may run on, unless ge_raster_set_cores says otherwise).
inline int concurrent_threads() {
  static const int cores = [] {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const int n = (int)std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
  }();
  return imin(wanted_threads(), s_cores_override ? s_cores_override : cores);
}

Workers& workers() {
  static Workers w;
  if (const int n = wanted_threads(); n != w.count()) w.resize(n);
  return w;
}

// The [first, end) byte offsets inside the 2 MiB of video memory that address covers, false
// when it lies outside video memory or wraps around its end.
inline bool vram_span(u32 addr, u64 bytes, u64& first, u64& end) {
  if (((addr >> 24) & 0xF) != 4) return false;
  first = addr & 0x1FFFFF;
  end = first + bytes;
  return end <= 0x200000;
}

// Whether the rows of the screen can be drawn by different threads: no row's pixels or depth
// entries share memory with another row's, and the texture does not lie in the framebuffer
// (a texel could be drawn by one thread and read by another).
bool bands_independent(bool tex) {
  const u32 fb_w = ge.fb_width ? ge.fb_width : 512;
  if (fb_w < (u32)kGeScreenW || ge_zbuf_stride() < (u32)kGeScreenW) return false;
  if (!tex) return true;
  const u32 bpp = (ge.fb_format & 3) == 3 ? 4 : 2;
  const u32 bufw = ge.tex_bufw > ge.tex_width ? ge.tex_bufw : ge.tex_width;
  const u64 tex_bytes = (u64)bufw * (ge.tex_height ? ge.tex_height : 1) * 4;
  u64 f0, f1, t0, t1;
  if (!vram_span(ge.tex_addr, tex_bytes, t0, t1)) return ((ge.tex_addr >> 24) & 0xF) != 4;
  if (!vram_span(ge_framebuffer(), (u64)fb_w * kGeScreenH * bpp, f0, f1)) return false;
  return t1 <= f0 || f1 <= t0;
}

// Resolves the pixel pipeline and the texture unit for the current state on this thread, so
// that the workers only read them; the probe sample leaves no count behind.
void prepare_state(bool tex) {
  (void)ge_shade_can_reject();
  if (!tex) return;
  GeCounterSet saved, probe;
  ge_counters_take(saved);
  (void)ge_sample_tex_f(0.0f, 0.0f);
  ge_counters_take(probe);
  ge_counters_add(saved);
}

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
Waiting s_kept;
u32 s_kept_gen = 0;
int s_kept_mode = 0;
u32 s_kept_resolved = 0;  // the generation the pipeline and texture unit were last resolved in for them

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

// The edge functions of a triangle that tiny_fits at the centre of one pixel of its box, in
// wrapping 32-bit arithmetic (exact: they fit, and so do their products), with their steps
// along a row and down a column and the value each must be above (its top-left bias less one):
// AB, BC and CA in lanes 0-2.
struct TinyEdges {
  __m128i e, dx, dy, min;
};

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

inline void tri_rows(const TriRows& r, const Tri& t, int mode, int ya, int yb, int xa, int xb, Waiting& w, bool keep) {
  if (ge_simd_level() >= kGeSimdAvx2) {
    if (r.lit && tiny_lit_avx2(r, t, ya, yb, xa, xb, w, keep)) return;
    (r.lit ? tri_rows_lit_avx2 : tri_rows_any_avx2)(r, t, mode, ya, yb, xa, xb, w, keep);
  } else {
    (r.lit ? tri_rows_lit : tri_rows_any)(r, t, mode, ya, yb, xa, xb, w, keep);
  }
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

// The entries and pixels of a queued clear in rows ya .. yb, columns xa .. xb, as the clear
// drawn at once sets them; rows and columns at the screen's last ones also take the entries
// past them (which lie apart from every entry on the screen).
void clear_rows(const ClearRect& c, int ya, int yb, int xa, int xb) {
  if (c.depth) {
    const __m128i pattern = _mm_set1_epi16((short)c.z);
    const int ze = yb == kGeScreenH - 1 ? c.zy1 : yb, zr = xb == kGeScreenW - 1 ? c.zx1 : xb;
    for (int y = imax(ya, c.zy0); y <= imin(ze, c.zy1); ++y) {
      const u32 row = (u32)y * c.zstride;
      const int xs = imax(c.zx0, xa), xend = imin(imin(c.zx1, zr) + 1, (int)(0x21FFF - row) + 1);
      if (xs < xend) fill_bytes(reinterpret_cast<u8*>(c.zbuf + row + (u32)xs), (u32)(xend - xs) * 2, pattern);
    }
  }
  const int x0 = imax(c.cx0, xa), x1 = imin(c.cx1, xb), y0 = imax(c.cy0, ya), y1 = imin(c.cy1, yb);
  if (c.colour == ClearRect::kNoColour || x0 > x1 || y0 > y1) return;
  if (c.colour == ClearRect::kPipeline) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) put_px_rgba(x, y, c.col[0], c.col[1], c.col[2], c.col[3]);
    return;
  }
  const __m128i pattern = c.bpp == 4 ? _mm_set1_epi32((int)c.packed) : _mm_set1_epi16((short)c.packed);
  const u32 row_bytes = (u32)(x1 - x0 + 1) * c.bpp;
  for (int y = y0; y <= y1; ++y) {
    const u32 first = (c.base + ((u32)y * c.w + (u32)x0) * c.bpp) & kGuestAddrMask;
    if ((u64)first + row_bytes <= (u64)kGuestAddrMask + 1) {
      fill_bytes(c.ram + first, row_bytes, pattern);
      continue;
    }
    for (int x = x0; x <= x1; ++x) {
      const u32 addr = (c.base + ((u32)y * c.w + (u32)x) * c.bpp) & kGuestAddrMask;
      if (c.bpp == 4) {
        store<u32>(c.ram, addr, c.packed);
      } else {
        store<u16>(c.ram, addr, (u16)c.packed);
      }
    }
  }
  g_ge_pixels += (u64)(x1 - x0 + 1) * (u64)(y1 - y0 + 1);
}

// ---- batches ---------------------------------------------------------------------------------
// Inside a batch (ge_raster_begin_batch .. ge_raster_flush) the primitives that may be drawn
// by tiles are queued, whatever their size, in chunks (runs of consecutive entries), and each
// chunk's entries are sorted into the tiles of the screen they reach, in lists of the chunk's
// own. A sprite or a clear (ClearRect) is set up as it comes. A triangle is too on one core,
// and sorted into the tiles at once; with more, it is queued raw, as its three vertices, and
// its chunk is set up and sorted by the workers, so that the calling thread only decodes and
// transforms (see kRawTriThreads); a transformed triangle PRIM is queued as its runs (run
// chunks), which the workers make too (transforming their vertices). Once enough are queued
// and the workers are free, the queue is handed to them as one job, and the calling thread goes
// on decoding the next primitives into a second queue while they draw; when it must hand that
// one over before they are done (it is full, or the batch ends), the workers take it as their
// second job. The job has two stages when the queue has raw chunks: first the raw chunks, each
// set up and sorted by one thread; then the tiles, each drawn by one thread, which draws the
// entries of chunk 0's list for it, then chunk 1's, and so on, so each tile still sees its
// primitives in submission order. The calling thread draws chunks and tiles itself only when it
// must wait (a full queue, a primitive drawn at once or into another framebuffer, the end of
// the batch). The queued primitives read no GE state when drawn: each refers to the pixel
// state it was queued with, one of the queue's QueuedState records, which keeps the pixel
// pipeline and texture unit resolved for that state (its palette kept), what the rows of its
// triangles share (TriRows) and its scissor; the thread drawing a tile switches to each entry's
// state as it comes. So a queue holds
// primitives of many pixel states, and commands that change the state go on while the workers
// draw; a primitive drawing into another framebuffer, and whatever reads or writes memory the
// queued primitives use, waits for them (ge_raster_sync).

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
const bool s_prefetchw = [] {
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

// What a run chunk's set-up keeps as the run gives its triangles: the run's vertices, copied
// to the start of the chunk's store (a vertex made for one triangle alone after them), and each
// triangle's vertices' places in the store. Once the run is made its triangles are sorted
// (sort_run_tris): those whose area, facing or box leaves them nothing to draw dropped, and
// counted as tri_box counts them; the others kept, with the tiles their boxes reach, counted by
// tile. A kept triangle whose snapped vertices leave no area is dropped where it is drawn, and
// counted by the tile its box starts in.
struct RunSetUp {
  // Only the counts are cleared: what else it holds is written before it is read.
  RunSetUp(Chunk& chunk, const Scissor& scissor) : ch(chunk), sc(scissor) {}

  Chunk& ch;
  Scissor sc;
  uintptr_t run_first = 0;  // the run's vertices as it gives them
  size_t run_bytes = 0;
  size_t used = 0;  // bytes of the store in use
  u32 given = 0;    // triangles given ...
  // ... their vertices' places, with room for the rest of a group of eight
  alignas(32) s32 at[3][(kRunRoom + 15) / 8 * 8];
  u32 n = 0;                 // triangles kept, into the chunk's run_tris
  int lo = kTiles, hi = -1;  // the first and last tile reached
  // The kept triangles reaching each tile, a bit each, the lowest and the highest place of
  // their vertices, and their work (tri_cost): the tiles from lo to hi are the chunk's.
  u64 tris[kTiles][2] = {};
  u32 first[kTiles], last[kTiles], cost[kTiles];

  // Triangle k of those given kept, its box bx0 .. bx1, by0 .. by1.
  [[gnu::always_inline]] void keep(u32 k, int bx0, int by0, int bx1, int by1) {
    const u32 a0 = (u32)at[0][k], a1 = (u32)at[1][k], a2 = (u32)at[2][k];
    ch.run_tris[n] = RunTri{{(u16)a0, (u16)a1, (u16)a2}, 0};
    const u32 low = std::min(std::min(a0, a1), a2), high = std::max(std::max(a0, a1), a2);
    const u64 bits[2] = {n < 64 ? 1ull << n : 0, n < 64 ? 0 : 1ull << (n & 63)};
    ++n;
    const TileRange tr = tile_range(bx0, by0, bx1, by1);
    const int tfirst = tr.y0 * kTileCols + tr.x0, tlast = tr.y1 * kTileCols + tr.x1;
    lo = imin(lo, tfirst);
    hi = imax(hi, tlast);
    if (tfirst == tlast) {
      // Most: a run's triangles are small.
      add(tfirst, bits, low, high, tri_cost((u32)((bx1 - bx0 + 1) * (by1 - by0 + 1))));
      return;
    }
    for (int ty = tr.y0; ty <= tr.y1; ++ty)
      for (int tx = tr.x0; tx <= tr.x1; ++tx) {
        const int t = ty * kTileCols + tx;
        add(t, bits, low, high, tri_cost(pixels_in_tile(t, bx0, by0, bx1, by1)));
      }
  }

  // The triangles k + i of those given kept, for each bit i of `kept`, all inside tile t: their
  // lowest and highest place in the store and their work (the sum of tri_cost of their boxes).
  void keep_group(u32 k, u32 kept, int t, u32 low, u32 high, u32 work) {
    const u32 from = n;
    for (; kept; kept &= kept - 1) {
      const u32 i = k + (u32)__builtin_ctz(kept);
      ch.run_tris[n++] = RunTri{{(u16)at[0][i], (u16)at[1][i], (u16)at[2][i]}, 0};
    }
    // Bits from .. n - 1 (fewer than 128, at most eight).
    const auto ones = [](u32 a, u32 b) {  // bits a .. b - 1 of a word, 0 <= a <= b <= 64
      return a == b ? 0 : (~0ull >> (64 - (b - a))) << a;
    };
    const u64 bits[2] = {ones(std::min(from, 64u), std::min(n, 64u)),
                         ones(std::max(from, 64u) - 64, std::max(n, 64u) - 64)};
    lo = imin(lo, t);
    hi = imax(hi, t);
    add(t, bits, low, high, work);
  }

  // Kept triangles (bits) reaching tile t, their lowest and highest place and their work.
  [[gnu::always_inline]] void add(int t, const u64 bits[2], u32 low, u32 high, u32 work) {
    if (!(tris[t][0] | tris[t][1])) {
      first[t] = low;
      last[t] = high;
      cost[t] = work;
    } else {
      first[t] = std::min(first[t], low);
      last[t] = std::max(last[t], high);
      cost[t] += work;
    }
    tris[t][0] |= bits[0];
    tris[t][1] |= bits[1];
  }

  // The place in the store of vertex p of a triangle given.
  s32 place(const GeScreenVertex* p) {
    const uintptr_t at = (uintptr_t)p - run_first;
    if (at < run_bytes) return (s32)at;
    if (ch.store.size() < used + kStoreRecord) ch.store.resize(std::max(ch.store.size() * 2, used + kStoreRecord));
    std::memcpy(ch.store.data() + used, p, sizeof(GeScreenVertex));
    used += kStoreRecord;
    return (s32)(used - kStoreRecord);
  }
  const GeScreenVertex* vertex(s32 place) const {
    return reinterpret_cast<const GeScreenVertex*>(ch.store.data() + place);
  }
};
static_assert(kGeRunVertices * kStoreRecord + 3 * kRunRoom * kStoreRecord < 65536, "a store's places take 16 bits");
static_assert(kRunRoom <= 128, "a tile's run triangles take two words");

void run_vertices(void* ctx, const void* first, size_t bytes) {
  RunSetUp& s = *static_cast<RunSetUp*>(ctx);
  // Room for the run's vertices and a clipped triangle's, in whole 16-byte blocks.
  const size_t room = (bytes + 15) / 16 * 16;
  if (s.ch.store.size() < room + 6 * kStoreRecord) s.ch.store.resize(room + 6 * kStoreRecord);
  std::memcpy(s.ch.store.data(), first, bytes);
  s.run_first = reinterpret_cast<uintptr_t>(first);
  s.run_bytes = bytes;
  s.used = room;
}

// A run's triangle given: its vertices' places.
void run_tri(void* ctx, const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2) {
  RunSetUp& s = *static_cast<RunSetUp*>(ctx);
  if (s.given == s.ch.room) return;  // never: a run gives `room` triangles at most
  const u32 k = s.given++;
  s.at[0][k] = s.place(p0);
  s.at[1][k] = s.place(p1);
  s.at[2][k] = s.place(p2);
}

// The triangles given sorted, one by one: tri_box's area, facing and box.
void sort_run_tris(RunSetUp& s) {
  const bool cull = s.ch.cull;
  for (u32 k = 0; k < s.given; ++k) {
    const GeScreenVertex *p0 = s.vertex(s.at[0][k]), *p1 = s.vertex(s.at[1][k]), *p2 = s.vertex(s.at[2][k]);
    if (!faces_drawn<true>(p0, p1, p2, 1, cull)) continue;
    TriBounds b;
    if (tri_bounds(p0, p1, p2, s.sc, b)) s.keep(k, b.bx0, b.by0, b.bx1, b.by1);
  }
}

// floor_lanes, eight lanes at a time.
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline __m256i floor_lanes8(__m256 f, f32 limit) {
  f = _mm256_min_ps(_mm256_max_ps(f, _mm256_set1_ps(-limit)), _mm256_set1_ps(limit));
  const __m256i i = _mm256_cvttps_epi32(f);
  return _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(f, _mm256_cvtepi32_ps(i), _CMP_LT_OQ)));
}

// The least, the greatest and the sum of eight lanes.
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline s32 hmin8(__m256i v) {
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline s32 hmax8(__m256i v) {
  __m128i m = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline s32 hsum8(__m256i v) {
  __m128i m = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_add_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_add_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}

// sort_run_tris on AVX2: eight triangles at a time, their vertices' positions gathered into
// lanes, with the same operations on the same values. A group of them all inside one tile
// (most groups of a strip) is kept at once.
__attribute__((target("avx2,popcnt"))) void sort_run_tris_avx2(RunSetUp& s) {
  const bool cull = s.ch.cull;
  const __m256i cols = _mm256_set1_epi32(kTileCols);
  const float* const store = reinterpret_cast<const float*>(s.ch.store.data());
  const __m256i lo_x = _mm256_set1_epi32(imax(s.sc.x1, 0)), lo_y = _mm256_set1_epi32(imax(s.sc.y1, 0));
  const __m256i hi_x = _mm256_set1_epi32(imin(s.sc.x2, kGeScreenW - 1));
  const __m256i hi_y = _mm256_set1_epi32(imin(s.sc.y2, kGeScreenH - 1));
  constexpr f32 kLimit = 1073741824.0f;
  for (int k = 0; k < 3; ++k)  // the rest of the last group
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&s.at[k][s.given]), _mm256_setzero_si256());
  for (u32 k = 0; k < s.given; k += 8) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.at[0][k]));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.at[1][k]));
    const __m256i a2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.at[2][k]));
    const __m256 x0 = _mm256_i32gather_ps(store, a0, 1), y0 = _mm256_i32gather_ps(store + 1, a0, 1);
    const __m256 x1 = _mm256_i32gather_ps(store, a1, 1), y1 = _mm256_i32gather_ps(store + 1, a1, 1);
    const __m256 x2 = _mm256_i32gather_ps(store, a2, 1), y2 = _mm256_i32gather_ps(store + 1, a2, 1);
    const __m256 farea = _mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(x1, x0), _mm256_sub_ps(y2, y0)),
                                       _mm256_mul_ps(_mm256_sub_ps(y1, y0), _mm256_sub_ps(x2, x0)));
    const u32 given = s.given - k >= 8 ? 0xFF : (1u << (s.given - k)) - 1;
    const u32 none = (u32)_mm256_movemask_ps(_mm256_cmp_ps(farea, _mm256_setzero_ps(), _CMP_EQ_OQ)) & given;
    const u32 back = cull ? (u32)_mm256_movemask_ps(_mm256_cmp_ps(farea, _mm256_setzero_ps(), _CMP_LT_OQ)) & given : 0;
    g_ge_stat.deg3d += (u32)__builtin_popcount(none);
    g_ge_stat.cull += (u32)__builtin_popcount(back);
    const __m256i bx0 =
        _mm256_max_epi32(floor_lanes8(_mm256_min_ps(_mm256_min_ps(x0, x2), _mm256_min_ps(x1, x2)), kLimit), lo_x);
    const __m256i by0 =
        _mm256_max_epi32(floor_lanes8(_mm256_min_ps(_mm256_min_ps(y0, y2), _mm256_min_ps(y1, y2)), kLimit), lo_y);
    const __m256 neg = _mm256_set1_ps(-0.0f);
    const __m256i bx1 = _mm256_min_epi32(
        _mm256_sub_epi32(
            _mm256_setzero_si256(),
            floor_lanes8(_mm256_xor_ps(_mm256_max_ps(_mm256_max_ps(x0, x2), _mm256_max_ps(x1, x2)), neg), kLimit)),
        hi_x);
    const __m256i by1 = _mm256_min_epi32(
        _mm256_sub_epi32(
            _mm256_setzero_si256(),
            floor_lanes8(_mm256_xor_ps(_mm256_max_ps(_mm256_max_ps(y0, y2), _mm256_max_ps(y1, y2)), neg), kLimit)),
        hi_y);
    const u32 empty = (u32)_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_or_si256(_mm256_cmpgt_epi32(bx0, bx1), _mm256_cmpgt_epi32(by0, by1))));
    u32 kept = given & ~none & ~back & ~empty;
    if (!kept) continue;
    // The tiles of the boxes' corners: all kept in tile t, they are kept together.
    const __m256i t0 = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(by0, kTileHShift), cols),
                                        _mm256_srli_epi32(bx0, kTileWShift));
    const __m256i t1 = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(by1, kTileHShift), cols),
                                        _mm256_srli_epi32(bx1, kTileWShift));
    alignas(32) s32 tile[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(tile), t0);
    const int t = tile[__builtin_ctz(kept)];
    const u32 one_tile = (u32)_mm256_movemask_ps(_mm256_castsi256_ps(
        _mm256_and_si256(_mm256_cmpeq_epi32(t0, t1), _mm256_cmpeq_epi32(t0, _mm256_set1_epi32(t)))));
    if ((one_tile & kept) == kept) {
      const __m256i lanes = _mm256_cmpgt_epi32(
          _mm256_and_si256(_mm256_set1_epi32((int)kept), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)),
          _mm256_setzero_si256());
      const __m256i low = _mm256_min_epi32(_mm256_min_epi32(a0, a1), a2);
      const __m256i high = _mm256_max_epi32(_mm256_max_epi32(a0, a1), a2);
      const __m256i box = _mm256_mullo_epi32(_mm256_add_epi32(_mm256_sub_epi32(bx1, bx0), _mm256_set1_epi32(1)),
                                             _mm256_add_epi32(_mm256_sub_epi32(by1, by0), _mm256_set1_epi32(1)));
      const __m256i work = _mm256_add_epi32(_mm256_srli_epi32(box, 1), _mm256_set1_epi32((int)kTriSetUpCost));
      s.keep_group(k, kept, t, (u32)hmin8(_mm256_blendv_epi8(_mm256_set1_epi32(INT_MAX), low, lanes)),
                   (u32)hmax8(_mm256_and_si256(high, lanes)), (u32)hsum8(_mm256_and_si256(work, lanes)));
      continue;
    }
    alignas(32) s32 b[4][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(b[0]), bx0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b[1]), by0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b[2]), bx1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b[3]), by1);
    for (; kept; kept &= kept - 1) {
      const int i = __builtin_ctz(kept);
      s.keep(k + (u32)i, b[0][i], b[1][i], b[2][i], b[3][i]);
    }
  }
}

// The vertices of a run chunk's triangle r, from its store.
inline void run_tri_vertices(const Chunk& ch, const RunTri& r, const GeScreenVertex* p[3]) {
  for (int k = 0; k < 3; ++k) p[k] = reinterpret_cast<const GeScreenVertex*>(ch.store.data() + r.at[k]);
}

// Fetches what the triangles of run chunk ch reaching tile t read: their list, and the bytes of
// the store their vertices take. The thread that set up the chunk wrote both: fetched a chunk
// ahead, all at once, their lines come while the chunk before is drawn, instead of one after
// another as the triangles ask for them.
inline void fetch_run_tile(const Chunk& ch, int t) {
  const Chunk::RunTile& rt = ch.run_tiles[t];
  const int k0 = rt.tris[0] ? __builtin_ctzll(rt.tris[0]) : 64 + __builtin_ctzll(rt.tris[1]);
  const int k1 = rt.tris[1] ? 127 - __builtin_clzll(rt.tris[1]) : 63 - __builtin_clzll(rt.tris[0]);
  const char* const list = reinterpret_cast<const char*>(ch.run_tris.data() + k0);
  const char* const list_end = reinterpret_cast<const char*>(ch.run_tris.data() + k1 + 1);
  for (const char* at = list; at < list_end; at += 64) _mm_prefetch(at, _MM_HINT_T0);
  _mm_prefetch(list_end - 1, _MM_HINT_T0);
  const u32 span = rt.span;
  const char* const store = reinterpret_cast<const char*>(ch.store.data());
  for (u32 at = span & 0xFFC0; at < span >> 16; at += 64) _mm_prefetch(store + at, _MM_HINT_T0);
}

// A run chunk's kept triangle whose snapped vertices leave no area (the only one of those kept
// that set up again draws nothing), of box corner (bx0, by0), met by the tile of pixels xa ..
// xb, ya .. yb: counted once, by the tile its box starts in.
inline void count_run_deg(int bx0, int by0, int xa, int ya, int xb, int yb) {
  if (bx0 >= xa && bx0 <= xb && by0 >= ya && by0 <= yb) ++g_ge_stat.deg3d;
}

// The triangles of run chunk ch that reach a tile (rt), in its pixels xa .. xb, ya .. yb,
// with the rows r of the chunk's state and its scissor sc, their short rows left waiting in w:
// each set up again from its vertices (its set-up counted it) and drawn as draw_tile draws a
// triangle set up.
void draw_run_tris(const TriRows& r, const Scissor& sc, const Chunk& ch, const Chunk::RunTile& rt, int xa, int ya,
                   int xb, int yb, Waiting& w) {
  for (int word = 0; word < 2; ++word)
    for (u64 bits = rt.tris[word]; bits; bits &= bits - 1) {
      const GeScreenVertex* p[3];
      run_tri_vertices(ch, ch.run_tris[(size_t)word * 64 + (size_t)__builtin_ctzll(bits)], p);
      Tri t;
      t.bx0 = t.by0 = -1;  // no box: it never draws
      const GeScreenVertex* abc[3];
      if (!tri_box<false>(p[0], p[1], p[2], 1, ch.cull, sc, t, abc)) {
        count_run_deg(t.bx0, t.by0, xa, ya, xb, yb);
        continue;
      }
      tri_planes(abc, p[2], t);
      tri_rows(r, t, 1, imax(t.by0, ya), imin(t.by1, yb), xa, xb, w, true);
    }
}

// draw_run_tris on AVX2: in the mesh's state (TriRows::lit) each set up in registers and, when
// small in the tile, drawn from them (as soft_tris_kept_avx2 draws a triangle).
__attribute__((target("avx2,popcnt"))) void draw_run_tris_avx2(const TriRows& r, const Scissor& sc, const Chunk& ch,
                                                               const Chunk::RunTile& rt, int xa, int ya, int xb, int yb,
                                                               Waiting& w) {
  if (!r.lit) {
    // tri_rows picks the rows' AVX2 code.
    draw_run_tris(r, sc, ch, rt, xa, ya, xb, yb, w);
    return;
  }
  const __m128i box_lo = box_low(sc), box_hi = box_high(sc);
  for (int word = 0; word < 2; ++word)
    for (u64 bits = rt.tris[word]; bits; bits &= bits - 1) {
      const GeScreenVertex* p[3];
      run_tri_vertices(ch, ch.run_tris[(size_t)word * 64 + (size_t)__builtin_ctzll(bits)], p);
      LitTri lt;
      lt.bx0 = lt.by0 = -1;  // no box: it never draws
      if (!lit_tri_box_avx2<false>(p[0], p[1], p[2], 1, ch.cull, box_lo, box_hi, lt)) {
        count_run_deg(lt.bx0, lt.by0, xa, ya, xb, yb);
        continue;
      }
      // Its box in the tile, as tri_rows would cut it.
      const int y0 = imax(lt.by0, ya), y1 = imin(lt.by1, yb);
      const int x0 = imax(lt.bx0, xa), x1 = imin(lt.bx1, xb);
      if (x1 - x0 < 8 && y1 - y0 < 8 && x0 <= x1 && y0 <= y1 &&
          tiny_lit_lanes_avx2(r, lt.X, lt.Y, lt.inv_area, lit_planes_avx2(lt), x0, y0, x1 - x0 + 1, y1 - y0 + 1, w,
                              true))
        continue;
      Tri t;
      lit_tri_out_avx2(lt, p[2], t);
      tri_rows_lit_avx2(r, t, 1, y0, y1, xa, xb, w, true);
    }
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
  void add_to_chunk() {
    const u32 i = (u32)queue.size() - 1;
    const QueuedKind kind = queue[i].kind;
    Chunk* ch = chunk_count ? &chunks[(size_t)chunk_count - 1] : nullptr;
    const bool raw = kind == kQueuedRawTri;
    if (!ch || ch->runs >= 0 || (raw && (!ch->raw || ch->end - ch->first >= kChunkEntries)) ||
        (kind == kQueuedTri && ch->raw)) {
      ch = &next_chunk();
      ch->first = i;
      ch->raw = raw;
      ch->runs = -1;
      if (raw) raw_chunks.push_back((u16)chunk_count);
      raw_last = raw ? ch : nullptr;
      ++chunk_count;
    }
    ch->end = i + 1;
    if (!ch->raw) bin(chunk_count - 1, i);
  }

  // Entry i into the tiles its box reaches, in chunk c (not raw).
  void bin(int c, u32 i) {
    Chunk& ch = chunks[(size_t)c];
    TileBits& r = reached[(size_t)c];
    const Queued& q = queue[i];
    for_tiles(q, [this, c, &ch, &r, &q, i](int t) {
      ch.tile_items[t].push_back(i);
      sorted.cost[t] += entry_cost(q, t);
      if (!r.has(t)) mark(c, t);
      r.add(t);
    });
  }

  // Calls f(t) for every tile t entry q reaches. Its box lies on the screen, so its corners'
  // tiles come by unsigned shifts, worked out once.
  template <typename F>
  static void for_tiles(const Queued& q, F&& f) {
    const u32 tx0 = (u32)q.x0 / kTileW, tx1 = (u32)q.x1 / kTileW;
    const u32 ty0 = (u32)q.y0 / kTileH, ty1 = (u32)q.y1 / kTileH;
    for (u32 ty = ty0; ty <= ty1; ++ty)
      for (u32 tx = tx0; tx <= tx1; ++tx) f((int)(ty * kTileCols + tx));
  }

  // Raw chunk c: its triangles set up, and its entries sorted into the tiles they reach:
  // counted by tile, then put in place (compiled also for AVX2, chosen at that level).
  void set_up(int c, int thread);
  [[gnu::always_inline]] inline void set_up_as(int c, int thread) {
    Chunk& ch = chunks[raw_chunks[(size_t)c]];
    if (ch.runs >= 0) {
      make_run(c, ch, thread);
      return;
    }
    // The chunk's tile lists were last read by the threads that drew an earlier queue's tiles:
    // fetched for writing now, they come while the triangles are set up.
    fetch_for_writing(ch.by_tile.data(), std::min(ch.by_tile.size(), (size_t)kChunkEntries * 2) * sizeof(u32));
    u32 count[kTiles] = {};
    int lo = kTiles, hi = -1;  // the first and last tile reached
    for (u32 i = ch.first; i < ch.end; ++i) {
      Queued& q = queue[i];
      if (q.kind == kQueuedNone) continue;
      if (q.kind == kQueuedRawTri) {
        // Set up in place, from a copy of the vertices.
        TriSlot& slot = tris[q.index];
        const RawTri r = slot.raw;
        Tri& t = slot.tri;
        const GeScreenVertex* abc[3];
        if (!tri_box(&r.v[0], &r.v[1], &r.v[2], q.mode, r.cull, states[q.state].scissor, t, abc)) {
          q.kind = kQueuedNone;
          continue;
        }
        tri_planes(abc, &r.v[2], t);
        q.kind = kQueuedTri;
        q.x0 = t.bx0;
        q.y0 = t.by0;
        q.x1 = t.bx1;
        q.y1 = t.by1;
      }
      for_tiles(q, [&count, &lo, &hi](int t) {
        ++count[t];
        lo = imin(lo, t);
        hi = imax(hi, t);
      });
    }
    // Bounds only for the tiles from the first to the last it reaches: a chunk of a few
    // triangles reaches a tile or two, and no other tile's bounds are read.
    u32 at = 0;
    TileBits r;
    for (int t = lo; t <= hi; ++t) {
      ch.tile_at[t] = at;
      at += count[t];
      if (count[t]) r.add(t);
      count[t] = ch.tile_at[t];  // where its next entry goes
    }
    const int index = raw_chunks[(size_t)c];
    reached[(size_t)index] = r;
    ch.tile_at[hi + 1] = at;
    if (ch.by_tile.size() < at) ch.by_tile.resize(at);
    u32* const by_tile = ch.by_tile.data();
    u32* const cost = work[thread].cost;
    for (u32 i = ch.first; i < ch.end; ++i) {
      const Queued& q = queue[i];
      if (q.kind == kQueuedNone) continue;
      for_tiles(q, [&](int t) {
        by_tile[count[t]++] = i;
        cost[t] += entry_cost(q, t);
      });
    }
  }

  // Run chunk c (ch): its run's vertices and triangles made (ge_triangle_run), those that draw
  // something kept with their vertices, and sorted into the tiles their boxes reach by their
  // numbers among those kept: counted by tile, then put in place.
  void make_run(int c, Chunk& ch, int thread) {
    // What the set-up writes was last read by the threads that drew an earlier queue's tiles:
    // fetched for writing now, it comes while the run's vertices are made.
    // A run of t triangles has t + 2 vertices at most, and each of its triangles is clipped
    // into two at most.
    const size_t vertices = ch.room / 2 + 4;
    fetch_for_writing(ch.store.data(), std::min(ch.store.size(), vertices * kStoreRecord));
    if (ch.run_tris.size() < kRunRoom) ch.run_tris.resize(kRunRoom);
    fetch_for_writing(ch.run_tris.data(), ch.room * sizeof(RunTri));
    fetch_for_writing(ch.run_tiles, sizeof ch.run_tiles);
    RunSetUp set_up{ch, states[ch.state].scissor};
    ge_triangle_run(prims[(u32)ch.runs], snaps[ch.snap], ch.run, GeTriangleSink{run_tri, &set_up, run_vertices});
    g_ge_stat.tri3d += set_up.given;
    (ge_simd_level() >= kGeSimdAvx2 ? sort_run_tris_avx2 : sort_run_tris)(set_up);
    TileBits r;
    for (int t = set_up.lo; t <= set_up.hi; ++t) {
      if (!(set_up.tris[t][0] | set_up.tris[t][1])) continue;
      r.add(t);
      ch.run_tiles[t] = Chunk::RunTile{{set_up.tris[t][0], set_up.tris[t][1]},
                                       set_up.first[t] | (set_up.last[t] + (u32)sizeof(GeScreenVertex)) << 16};
      work[thread].cost[t] += set_up.cost[t];
    }
    reached[raw_chunks[(size_t)c]] = r;
  }

  // The tiles some chunk's entry reaches, once every chunk is set up, and the raw chunks marked
  // in the words of the tiles they reach.
  // The work of each tile (see tri_cost) is summed, and the tiles shared out among `threads`
  // threads: each share a run of tiles in screen order, so that from one job to the next a
  // thread draws about the same tiles, whose pixels stay in its core's cache; the runs cut
  // where the heaviest share is the lightest it can be; each share's tiles the heaviest first,
  // so that the tiles taken last from a share (by the threads whose own shares are done) are
  // the light ones: the job's last tile, drawn while the others wait, is short.
  void gather_tiles(int threads) {
    for (const u16 c : raw_chunks) {
      const TileBits& r = reached[c];
      for (int w = 0; w < 2; ++w)
        for (u64 bits = r.w[w]; bits; bits &= bits - 1) mark(c, w * 64 + __builtin_ctzll(bits));
    }
    // The work as the threads that sorted the entries summed it, taken and cleared. Only the
    // threads drawing the queue set its chunks up, those below `threads`.
    u32 cost[kTiles];
    for (int t = 0; t < kTiles; ++t) cost[t] = sorted.cost[t];
    sorted = TileWork{};
    for (int i = 0; i < threads; ++i) {
      TileWork& tw = work[i];
      for (int t = 0; t < kTiles; ++t) cost[t] += tw.cost[t];
      tw = TileWork{};
    }
    // The tiles some chunk reaches: those with a chunk marked in a word of theirs.
    const size_t groups = ((size_t)chunk_count + 63) / 64;
    for (int t = 0; t < kTiles; ++t) {
      u64 any = 0;
      for (size_t g = 0; g < groups; ++g) any |= tile_chunks[g * kTiles + (size_t)t];
      if (any) tiles.push_back((u16)t);
    }
    u64 total = 0, heaviest = 0;
    for (const u16 t : tiles) {
      total += cost[t];
      heaviest = std::max<u64>(heaviest, cost[t]);
    }
    // The runs of tiles of at most `limit` work each, taken in turn as long as they fit:
    // false when more than `threads` runs are needed.
    shares.resize((size_t)threads + 1);
    auto cut = [&](u64 limit) {
      int n = 0;
      u64 sum = 0;
      shares[0] = 0;
      for (size_t i = 0; i < tiles.size(); ++i) {
        if (sum + cost[tiles[i]] > limit && sum > 0) {
          if (++n == threads) return false;
          shares[(size_t)n] = (u16)i;
          sum = 0;
        }
        sum += cost[tiles[i]];
      }
      // Threads left without a share take from the others'.
      while (n < threads) shares[(size_t)++n] = (u16)tiles.size();
      return true;
    };
    u64 lo = std::max<u64>(heaviest, (total + (u64)threads - 1) / (u64)threads), hi = std::max<u64>(total, 1);
    while (lo < hi) {
      const u64 mid = lo + (hi - lo) / 2;
      if (cut(mid)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    cut(lo);
    for (int i = 0; i < threads; ++i)
      std::sort(tiles.begin() + shares[(size_t)i], tiles.begin() + shares[(size_t)i + 1],
                [&cost](u16 a, u16 b) { return cost[a] > cost[b]; });
  }

  // Fetches into this thread's cache the entry kEntriesAhead places past *it and the triangle
  // of the one kTrisAhead past it (it .. end - 1: the rest of chunk ch's entries for the tile
  // being drawn). The thread that set up the chunk wrote both, so the first read of each
  // would miss this thread's cache, and a tile's entries are drawn one after another with
  // nothing else to hide the wait.
  [[gnu::always_inline]] inline void fetch_ahead(const u32* it, const u32* end) const {
    constexpr std::ptrdiff_t kEntriesAhead = 8, kTrisAhead = 4;
    if (end - it > kEntriesAhead) _mm_prefetch(reinterpret_cast<const char*>(&queue[it[kEntriesAhead]]), _MM_HINT_T0);
    if (end - it > kTrisAhead) {
      const Queued& q = queue[it[kTrisAhead]];
      if (q.kind == kQueuedTri) {
        const char* const tri = reinterpret_cast<const char*>(&tris[q.index].tri);
        for (size_t at = 0; at < sizeof(Tri); at += 64) _mm_prefetch(tri + at, _MM_HINT_T0);
        _mm_prefetch(tri + sizeof(Tri) - 1, _MM_HINT_T0);
      }
    }
  }

  // Draws tile t: every chunk's entries for it, chunk by chunk, in order, in the tile's pixels,
  // each with the pixel state it was queued with. The short rows of triangles that gather their
  // pixels wait across the triangles of one state and mode and are shaded together, before any
  // other entry is drawn and before it returns, so every pixel's rows still reach the pixel
  // pipeline in queue order.
  void draw_tile(int t) const {
    constexpr std::ptrdiff_t kChunkHeadAhead = 8;  // a chunk's first entries fetched at once
    const int xa = t % kTileCols * kTileW, ya = t / kTileCols * kTileH;
    const int xb = imin(xa + kTileW, kGeScreenW) - 1, yb = imin(ya + kTileH, kGeScreenH) - 1;
    Waiting w;
    int waiting_mode = 0;
    int active = -1;  // the state this thread draws with
    for (int g = 0, groups = (chunk_count + 63) / 64; g < groups; ++g) {
      const u64 group = tile_chunks[(size_t)g * kTiles + (size_t)t];
      for (u64 bits = group; bits; bits &= bits - 1) {
        const Chunk& ch = chunks[(size_t)g * 64 + (size_t)__builtin_ctzll(bits)];
        // What the next chunks of the group that reach the tile begin with, fetched while this
        // one's entries are drawn, each a step further: the second one's record (its head and
        // the tile's list bounds), and the tile's list of the next one, whose record came
        // while the chunk before was drawn (a run chunk's whole list and the vertices it
        // reads). This chunk's list came so, but for the group's first, and the entries it
        // starts with are fetched now.
        if (ch.runs >= 0 && bits == group) fetch_run_tile(ch, t);
        if (ch.runs < 0)
          for (const u32 *first = ch.tile_begin(t), *end = ch.tile_end(t), *it = first;
               it != end && it - first < kChunkHeadAhead; ++it)
            _mm_prefetch(reinterpret_cast<const char*>(&queue[*it]), _MM_HINT_T0);
        if (const u64 rest = bits & (bits - 1)) {
          const Chunk& next = chunks[(size_t)g * 64 + (size_t)__builtin_ctzll(rest)];
          if (next.runs >= 0) {
            fetch_run_tile(next, t);
          } else {
            _mm_prefetch(reinterpret_cast<const char*>(next.tile_begin(t)), _MM_HINT_T0);
          }
          if (const u64 later = rest & (rest - 1)) {
            const Chunk& after = chunks[(size_t)g * 64 + (size_t)__builtin_ctzll(later)];
            _mm_prefetch(reinterpret_cast<const char*>(&after), _MM_HINT_T0);
            _mm_prefetch(after.runs >= 0 ? reinterpret_cast<const char*>(&after.run_tiles[t])
                                         : reinterpret_cast<const char*>(&after.tile_at[t + 1]),
                         _MM_HINT_T0);
          }
        }
        if (ch.runs >= 0) {
          // A run chunk: its triangles, of one state, set up from their vertices.
          if (ch.state != active) {
            if (w.n) shade_waiting(w, waiting_mode);
            states[ch.state].use();
            active = ch.state;
          }
          if (w.n && waiting_mode != 1) shade_waiting(w, waiting_mode);
          g_ge_in3d = waiting_mode = 1;
          const QueuedState& st = states[ch.state];
          (ge_simd_level() >= kGeSimdAvx2 ? draw_run_tris_avx2 : draw_run_tris)(st.tri_shared[1], st.scissor, ch,
                                                                                ch.run_tiles[t], xa, ya, xb, yb, w);
          continue;
        }
        for (const u32 *it = ch.tile_begin(t), *const end = ch.tile_end(t); it != end; ++it) {
          fetch_ahead(it, end);
          const Queued& q = queue[*it];
          if (q.state != active) {
            if (w.n) shade_waiting(w, waiting_mode);
            states[q.state].use();
            active = q.state;
          }
          const TriRows& rows = states[q.state].tri_shared[q.mode];
          const int y0 = imax(q.y0, ya), y1 = imin(q.y1, yb);
          const bool tri = q.kind == kQueuedTri;
          if (tri && !rows.clear) {
            if (w.n && waiting_mode != q.mode) shade_waiting(w, waiting_mode);
            g_ge_in3d = waiting_mode = q.mode;
            tri_rows(rows, tris[q.index].tri, q.mode, y0, y1, xa, xb, w, true);
            continue;
          }
          if (w.n) shade_waiting(w, waiting_mode);
          g_ge_in3d = q.mode;
          if (q.kind == kQueuedSprite) {
            sprite_rows(sprites[q.index], y0, y1, xa, xb);
          } else if (q.kind == kQueuedClear) {
            clear_rows(clears[q.index], y0, y1, xa, xb);
          } else {
            tri_rows(rows, tris[q.index].tri, q.mode, y0, y1, xa, xb);
          }
        }
      }
    }
    if (w.n) shade_waiting(w, waiting_mode);
    ge_pixel_snap_use(nullptr);
    ge_tex_snap_use(nullptr);
  }
};

__attribute__((target("avx2,popcnt"))) void set_up_avx2(Batch& b, int c, int thread) { b.set_up_as(c, thread); }
void Batch::set_up(int c, int thread) {
  if (ge_simd_level() >= kGeSimdAvx2) {
    set_up_avx2(*this, c, thread);
  } else {
    set_up_as(c, thread);
  }
}

// The stages of a batch's job (the Batch is the context): chunk i set up, then the tiles the
// chunks reach, tile i drawn.
void set_up_chunk(void* ctx, int i, int thread) { static_cast<Batch*>(ctx)->set_up(i, thread); }
void draw_tile(void* ctx, int i, int) {
  const Batch& b = *static_cast<const Batch*>(ctx);
  b.draw_tile(b.tiles[(size_t)i]);
}
JobStage tiles_stage(void* ctx) {
  Batch& b = *static_cast<Batch*>(ctx);
  b.gather_tiles(b.threads);
  return JobStage{draw_tile, (int)b.tiles.size(), b.shares.data()};
}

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

void pixel_key(PixelKey& k) {
  const u32 w[] = {
      ge.fb_ptr,       ge.fb_width,   ge.fb_format,     ge.z_ptr,         ge.z_width,           ge.scissor_x1,
      ge.scissor_y1,   ge.scissor_x2, ge.scissor_y2,    ge.z_test_enable, ge.z_write_mask,      ge.z_func,
      ge.min_z,        ge.max_z,      ge.tex_enable,    ge.tex_swizzle,   ge.clear_mode,        ge.clear_word,
      ge.blend_enable, ge.blend_mode, ge.blend_fix_a,   ge.blend_fix_b,   ge.tex_addr,          ge.tex_bufw,
      ge.tex_format,   ge.tex_wrap,   ge.tex_func,      ge.tex_env,       ge.tex_filter,        ge.tex_width,
      ge.tex_height,   ge.clut_addr,  ge.clut_mode,     ge.clut_loads,    ge.alpha_test_enable, ge.alpha_test,
      ge.fog_enable,   ge.fog_color,  ge.dither_enable, ge.color_mask,    ge.alpha_mask,        ge.shade_model};
  static_assert(sizeof w == sizeof k.w);
  std::memcpy(k.w, w, sizeof w);
  std::memcpy(k.dither, ge.dither, sizeof k.dither);
}

// Where the queued primitives draw: the memory, the framebuffer's address, width and bytes a
// pixel, and the depth buffer's stride. Primitives of any pixel state are queued together as
// long as they draw there: each tile's pixels and depth entries are then its own, whichever
// primitive draws them.
struct Target {
  u8* ram;
  u32 fb, fb_w, bpp, zstride;
  bool operator==(const Target&) const = default;
};

Target current_target() {
  return Target{ge_ram(), ge_framebuffer(), ge.fb_width ? ge.fb_width : 512, (ge.fb_format & 3) == 3 ? 4u : 2u,
                ge_zbuf_stride()};
}

// Bounding-box pixels a queue gathers before it goes to free workers: about 8,000 small
// triangles, two or three jobs a frame of a game's scene. Every job costs each worker a wake-up
// and a sleep and ends in a wait for its last tile, and the workers keep up with the calling
// thread with jobs this size, so smaller jobs only add those costs.
constexpr u64 kJobPixels = 131072;
// Pixels (or depth entries) a clear fills for the work of one shaded pixel, in the estimate of
// a queue's work: a screen's clear alone is not worth waking the workers.
constexpr u64 kFillsPerPixel = 16;
int s_batch_depth = 0;  // batches open (a list's, and each PRIM command's inside it)
Batch s_batches[2];
Batch* s_fill = &s_batches[0];  // the queue being filled
Batch* s_out = nullptr;         // the queue the workers draw, until it is finished
// While primitives are queued or drawn (s_ready): they draw into s_ready_target; the last
// was queued with the state of key s_ready_key, which the current state was last found to
// have in generation s_ready_seen.
bool s_ready = false;
Target s_ready_target;
PixelKey s_ready_key;
u32 s_ready_seen = 0;
PixelKey s_key;     // the current state's key ...
u32 s_key_gen = 0;  // ... as of this generation

// The key of the current state, worked out again only when the state has changed.
const PixelKey& current_key() {
  if (s_key_gen != g_ge_state_gen) {
    pixel_key(s_key);
    s_key_gen = g_ge_state_gen;
  }
  return s_key;
}

// Finishes the job the workers draw, helping with its chunks and tiles.
void finish_out() {
  if (!s_out) return;
  workers().finish();
  s_out->clear();
  s_out = nullptr;
}

// Hands the filled queue to the workers and starts the other queue. When the workers still
// draw the other queue, the filled one is their second job: its chunks are set up by the
// threads that find nothing left of the first, and its tiles drawn once the first is drawn,
// while this thread waits for the first, to fill that queue again.
void submit() {
  Batch& b = *s_fill;
  b.threads = workers().count();
  if (b.raw_chunks.empty()) {
    workers().start(tiles_stage(&b), &b, g_ge_state_gen);
  } else {
    workers().start(set_up_chunk, &b, (int)b.raw_chunks.size(), g_ge_state_gen, tiles_stage);
  }
  if (s_out) {
    workers().finish_first();
    s_out->clear();
  }
  s_out = &b;
  s_fill = &b == &s_batches[0] ? &s_batches[1] : &s_batches[0];
}

// Draws every queued primitive and returns when all are drawn.
void flush_queue() {
  shade_kept();
  if (!s_ready) return;
  Batch& b = *s_fill;
  if (b.chunk_count > 0) {
    if (workers().count() == 1 || (b.px < kParallelPixels && !s_out)) {
      // No worker (they could not be started), or too little to hand over to workers that are
      // not drawing already: drawn here.
      for (int c = 0; c < (int)b.raw_chunks.size(); ++c) b.set_up(c, 0);
      b.gather_tiles(1);
      for (const u16 t : b.tiles) b.draw_tile(t);
      b.clear();
    } else {
      submit();
      finish_out();
    }
  } else {
    // Only primitives that drew nothing (a triangle culled as it was set up): the state record
    // opened for them goes too, or the next primitive would be queued with it whatever the
    // state has become.
    b.clear();
    finish_out();
  }
  s_ready = false;
}

// Before a primitive: when the pixel state has changed since the last one queued, the next
// one queued starts a state of its own, or, when it draws elsewhere, the queued ones are drawn
// first.
__attribute__((noinline)) void flush_if_stale_again() {
  const PixelKey& key = current_key();
  s_ready_seen = g_ge_state_gen;
  if (key == s_ready_key) return;
  if (!(current_target() == s_ready_target)) {
    flush_queue();
    return;
  }
  s_ready_key = key;
  s_fill->open = -1;
  s_fill->open_holds = 0;
}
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

// Queues a primitive of a batch whose rows may go to different threads: entry index of the
// batch's tris or sprites, with its box (a raw triangle's is found by its set-up), of about px
// bounding-box pixels; hands the queue to the workers once it is big enough and they are free,
// or once it is full. With a GPU backend, which reads video memory and resolves the texture
// unit between the rasteriser's primitives, each is drawn at once.
void enqueue(QueuedKind kind, int mode, u32 index, int x0, int y0, int x1, int y1, u64 px) {
  Batch& b = *s_fill;
  if (s_prefetchw && b.queue.size() + 8 < kQueueMax)
    asm volatile("prefetchw %0" ::"m"(*reinterpret_cast<const char*>(b.queue.next() + 8)));
  b.queue.push_back(Queued{kind, (u8)mode, (u16)b.open, index, (s16)x0, (s16)y0, (s16)x1, (s16)y1});
  b.add_to_chunk();
  b.px += px;
  if (!ge_backend_is_software()) {
    flush_queue();
  } else if (queue_due(b)) {
    submit();
  }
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

// The queue being filled, with a state record for the current pixel state (tex: it textures)
// for the primitive about to be queued, and what its triangles of the mode share: the pixel
// pipeline and texture unit resolved for it are kept in the record.
__attribute__((noinline)) Batch& make_ready_again(bool tex, int mode) {
  Batch& b = *s_fill;
  // The queue's entries and triangles get their whole room at once: grown entry by entry they
  // would leave the memory of each smaller copy behind.
  if (!b.queue.items) {
    b.queue.reserve();
    b.tris.items.reserve(kQueueMax);
    // A chunk has an entry at the least.
    b.tile_chunks = std::make_unique_for_overwrite<u64[]>(kQueueMax / 64 * kTiles);
  }
  if (!s_ready) {
    s_ready = true;
    s_ready_target = current_target();
    s_ready_key = current_key();
    s_ready_seen = g_ge_state_gen;
  }
  if (b.open < 0) {
    QueuedState& st = b.states.add();
    ge_pixel_snap_take(st.pixel.get());
    st.textured = tex;
    if (tex) ge_tex_snap_take(st.tex.get());
    st.scissor = Scissor{(int)ge.scissor_x1, (int)ge.scissor_y1, (int)ge.scissor_x2, (int)ge.scissor_y2};
    st.has_tri_shared[0] = st.has_tri_shared[1] = false;
    b.open = (int)b.states.size() - 1;
    b.open_holds = 1;
  }
  QueuedState& st = b.states[(u32)b.open];
  if (mode >= 0 && !st.has_tri_shared[mode]) {
    st.tri_shared[mode] = tri_state(mode);
    st.has_tri_shared[mode] = true;
    b.open_holds |= (u8)(2 << mode);
  }
  return b;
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
// ---- full colour clear ---------------------------------------------------------------------

void clear_fill(int xmin, int ymin, int xmax, int ymax, const GeScreenVertex* c) {
  int x0 = imax(imax(xmin, (int)ge.scissor_x1), 0);
  int y0 = imax(imax(ymin, (int)ge.scissor_y1), 0);
  int x1 = imin(imin(xmax, (int)ge.scissor_x2 + 1), kGeScreenW);
  int y1 = imin(imin(ymax, (int)ge.scissor_y2 + 1), kGeScreenH);
  if (ge_trace_on()) ge_trace_clearfill(x0, y0, x1, y1, c);
  if (x0 >= x1 || y0 >= y1) return;
  u32 fmt = ge.fb_format & 3;
  u32 packed = ge_pack_pixel(fmt, c->r, c->g, c->b, c->a);
  u32 bpp = fmt == 3 ? 4 : 2;
  u32 w = ge.fb_width ? ge.fb_width : 512;
  u32 base = kVramBase + (ge.fb_ptr & 0x1FFFFF);
  u8* ram = ge_ram();
  const u64 px = (u64)(x1 - x0) * (u64)(y1 - y0);
  // The packed colour repeated across 16 bytes: a row that does not run past the end of guest
  // memory is filled with whole 16-byte stores.
  const __m128i pattern = bpp == 4 ? _mm_set1_epi32((int)packed) : _mm_set1_epi16((short)packed);
  const u32 row_bytes = (u32)(x1 - x0) * bpp;
  draw_rows(y0, y1 - 1, w >= (u32)x1 && px >= kParallelPixels, [&](int ya, int yb) {
    for (int y = ya; y <= yb; ++y) {
      const u32 first = (base + ((u32)y * w + (u32)x0) * bpp) & kGuestAddrMask;
      if ((u64)first + row_bytes <= (u64)kGuestAddrMask + 1) {
        fill_bytes(ram + first, row_bytes, pattern);
        continue;
      }
      for (int x = x0; x < x1; ++x) {
        u32 addr = (base + ((u32)y * w + (u32)x) * bpp) & kGuestAddrMask;
        if (bpp == 4) {
          store<u32>(ram, addr, packed);
        } else {
          store<u16>(ram, addr, (u16)packed);
        }
      }
    }
  });
  g_ge_pixels += px;
}

}  // namespace

bool thru_ztest() { return ge.z_test_enable && !ge_env_once(s_no2dz, Switch::SR_NO2DZ); }

void ge_raster_reset() {
  flush_queue();
  s_batch_depth = 0;
  s_key_gen = 0;
  s_threads_override = 0;
  s_cores_override = 0;
  s_nocull = -1;
  s_no2dz = -1;
  s_tri_state.mode = -1;
  s_kept_resolved = 0;
  s_reference = false;
  ge_trace_reset();
}

void ge_raster_use_reference(bool on) {
  flush_queue();
  s_reference = on;
  s_tri_state.mode = -1;  // worked out again: queue_raw
}

void ge_raster_set_threads(int count) { s_threads_override = count < 0 ? 0 : count; }

void ge_raster_set_cores(int count) {
  s_cores_override = count < 0 ? 0 : count;
  s_tri_state.mode = -1;  // worked out again: queue_raw
}

int ge_raster_threads() { return workers().count(); }

void ge_raster_begin_batch() { ++s_batch_depth; }

void ge_raster_end_batch() {
  if (s_batch_depth > 0 && --s_batch_depth == 0) {
    flush_queue();
    workers().rest();
  }
}

void ge_raster_sync() { flush_queue(); }

void ge_raster_sync_read(u32 addr, u32 bytes) {
  shade_kept();  // pixels left waiting are written
  if (!s_ready) return;
  const Target& t = s_ready_target;
  const u64 fb0 = t.fb & kGuestAddrMask, fb1 = fb0 + (u64)t.fb_w * kGeScreenH * t.bpp;
  const u64 at0 = addr & kGuestAddrMask, at1 = at0 + bytes;
  // A range running past the end of guest memory wraps round to its start.
  if ((at0 < fb1 && fb0 < at1) || at1 > kGuestRamSize) flush_queue();
}

void ge_raster_flush() {
  flush_queue();
  s_batch_depth = 0;
  workers().rest();
}

// ---- triangles -------------------------------------------------------------------------------

namespace {

// soft_tri past its most common case, a triangle queued raw (compiled also for AVX2, chosen at
// that level: the same operations in the three-operand encodings).
[[gnu::always_inline]] inline void soft_tri_other_as(const GeScreenVertex* p0, const GeScreenVertex* p1,
                                                     const GeScreenVertex* p2, int mode, const TriState& st) {
  const bool tex = st.tex;
  const bool trace = st.trace;

  // A triangle of a batch whose rows may go to different threads is queued: set up here
  // when fewer than kRawTriThreads threads can draw at once (or when a GPU backend left it,
  // drawn at once), otherwise as it came (soft_tri), set up by the thread of its chunk.
  if (s_batch_depth > 0 && st.bands && !s_reference && !trace) {
    Batch& batch = make_ready(tex, mode);
    TriSlot& slot = batch.tris.add();
    const u32 index = batch.tris.size() - 1;
    Tri& t = slot.tri;
    const GeScreenVertex* abc[3];
    if (!tri_box(p0, p1, p2, mode, st.cull, Scissor{st.sx1, st.sy1, st.sx2, st.sy2}, t, abc)) {
      batch.tris.drop_last();
      return;
    }
    tri_planes(abc, p2, t);
    enqueue(kQueuedTri, mode, index, t.bx0, t.by0, t.bx1, t.by1, (u64)(t.bx1 - t.bx0 + 1) * (u64)(t.by1 - t.by0 + 1));
    return;
  }

  Tri t;
  const GeScreenVertex* abc[3];
  if (!tri_box(p0, p1, p2, mode, st.cull, Scissor{st.sx1, st.sy1, st.sx2, st.sy2}, t, abc)) return;
  const int bx0 = t.bx0, by0 = t.by0, bx1 = t.bx1, by1 = t.by1;

  if (!s_reference && !trace) {
    tri_planes(abc, p2, t);
    const TriRows& rows = st;
    const u64 px = (u64)(bx1 - bx0 + 1) * (u64)(by1 - by0 + 1);
    if (s_batch_depth > 0 && !rows.clear && !s_ready) {
      // Drawn at once on this thread, its short rows left waiting for the next triangles.
      g_ge_in3d = mode;
      if (s_kept_resolved != g_ge_state_gen) {
        prepare_state(tex);
        s_kept_resolved = g_ge_state_gen;
      }
      s_kept_gen = g_ge_state_gen;
      s_kept_mode = mode;
      tri_rows(rows, t, mode, by0, by1, 0, kGeScreenW - 1, s_kept, true);
    } else {
      draw_now(mode, by0, by1, px, st.bands, tex,
               [&rows, &t, mode](int ya, int yb) { tri_rows(rows, t, mode, ya, yb, 0, kGeScreenW - 1); });
    }
    return;
  }
  flush_queue();

  const GeScreenVertex *a = abc[0], *b = abc[1], *c = abc[2];
  const s64 XA = t.sx[0], YA = t.sy[0], XB = t.sx[1], YB = t.sy[1], XC = t.sx[2], YC = t.sy[2];
  const bool clear = st.clear;
  const Edges e = edges_of(bx0, by0, XA, YA, XB, YB, XC, YC);
  s64 eab_row = e.eab0, ebc_row = e.ebc0, eca_row = e.eca0;
  const s64 ab_dx = e.ab_dx, ab_dy = e.ab_dy, bc_dx = e.bc_dx, bc_dy = e.bc_dy, ca_dx = e.ca_dx, ca_dy = e.ca_dy;
  const s64 ab_bias = e.ab_bias, bc_bias = e.bc_bias, ca_bias = e.ca_bias;
  const f32 inv_area = e.inv_area;
  const bool gouraud = st.gouraud;
  const bool fog = st.fog;
  const bool depth = st.depth;
  const bool clear_depth = st.clear_depth;
  const bool clear_colour = st.clear_colour;
  const u32 zstride = st.zstride;
  u16* zbuf = st.zbuf;

  // Attributes as C + (A - C) wA + (B - C) wB.
  auto attr = [&](f32 GeScreenVertex::*f) { return Attr{c->*f, a->*f - c->*f, b->*f - c->*f}; };
  auto attr_i = [&](s32 GeScreenVertex::*f) { return Attr{(f32)(c->*f), (f32)(a->*f - c->*f), (f32)(b->*f - c->*f)}; };
  const Attr az = attr(&GeScreenVertex::z);
  const Attr au = attr(&GeScreenVertex::u), av = attr(&GeScreenVertex::v), aq = attr(&GeScreenVertex::q);
  const Attr ar = attr_i(&GeScreenVertex::r), ag = attr_i(&GeScreenVertex::g), abl = attr_i(&GeScreenVertex::b),
             aa = attr_i(&GeScreenVertex::a);
  const int flat[4] = {p2->r, p2->g, p2->b, p2->a};
  const Attr af = attr(&GeScreenVertex::fog);

  const GeTraceSwitches& sw = ge_trace_switches();
  const GeScreenVertex* const order[3] = {a, b, c};

  // The interpolated attributes of one covered pixel.
  auto texcoords = [&](f32 wa, f32 wb, f32& u, f32& v) {
    u = au.at(wa, wb);
    v = av.at(wa, wb);
    if (mode) {
      f32 q = aq.at(wa, wb);
      if (q != 0.0f) {
        u /= q;
        v /= q;
      }
    }
  };
  auto colour = [&](f32 wa, f32 wb, int col[4]) {
    if (gouraud) {
      col[0] = ge_f2i(ar.at(wa, wb));
      col[1] = ge_f2i(ag.at(wa, wb));
      col[2] = ge_f2i(abl.at(wa, wb));
      col[3] = ge_f2i(aa.at(wa, wb));
    } else {
      col[0] = flat[0];
      col[1] = flat[1];
      col[2] = flat[2];
      col[3] = flat[3];
    }
  };

  for (int y = by0; y <= by1; ++y, eab_row += ab_dy, ebc_row += bc_dy, eca_row += ca_dy) {
    s64 eab = eab_row, ebc = ebc_row, eca = eca_row;
    for (int x = bx0; x <= bx1; ++x, eab += ab_dx, ebc += bc_dx, eca += ca_dx) {
      if (eab < ab_bias || ebc < bc_bias || eca < ca_bias) continue;
      const f32 wa = (f32)ebc * inv_area, wb = (f32)eca * inv_area;
      const f32 z = az.at(wa, wb);
      if (mode && outside_depth_range(z)) {
        ++g_ge_stat.zrange;
        continue;
      }
      const bool probe = trace && sw.pixwho && x == sw.pix_x && y == sw.pix_y;
      if (clear) {
        if (probe) ge_trace_pixwho_cleartri(x, y, z, mode, p2);
        u32 index;
        if (clear_depth && zbuf_index(x, y, zstride, index)) zbuf[index] = (u16)z_clamp(z);
        if (clear_colour) put_px_rgba(x, y, p2->r, p2->g, p2->b, p2->a);
        continue;
      }
      f32 u = 0.0f, v = 0.0f;
      if (tex) texcoords(wa, wb, u, v);
      int col[4];
      colour(wa, wb, col);
      const int ff = fog ? fog_factor(af.at(wa, wb)) : 256;
      if (!trace) {
        int out[4];
        if (shade(u, v, ff, col[0], col[1], col[2], col[3], out[0], out[1], out[2], out[3]))
          write_px(depth, x, y, z, out);
        continue;
      }
      int out[4];
      bool pass = shade(u, v, ff, col[0], col[1], col[2], col[3], out[0], out[1], out[2], out[3]);
      if (probe) ge_trace_pixwho_tri(x, y, mode, col, u, v, pass ? out : col, ff, z, order);
      if (!pass) {
        if (mode) ge_trace_alpha_fail(col[3], u, v);
        continue;
      }
      ge_trace_pixel(x, y, out);
      write_px(depth, x, y, z, out);
    }
  }
}

__attribute__((noinline)) void soft_tri_other(const GeScreenVertex* p0, const GeScreenVertex* p1,
                                              const GeScreenVertex* p2, int mode, const TriState& st) {
  soft_tri_other_as(p0, p1, p2, mode, st);
}
__attribute__((target("avx2,popcnt"), noinline)) void soft_tri_other_avx2(const GeScreenVertex* p0,
                                                                          const GeScreenVertex* p1,
                                                                          const GeScreenVertex* p2, int mode,
                                                                          const TriState& st) {
  soft_tri_other_as(p0, p1, p2, mode, st);
}

// Triangles of one PRIM drawn at once on this thread, their short rows kept waiting (the most
// common case of soft_tri_other_as, st its state): each as soft_tri_other_as draws it, the
// checks that depend only on the state made once for all. The state is resolved for the kept
// pixels, and they are marked as of this state, when the first triangle reaches its rows.
struct KeptTris {
  const TriState& st;
  int mode;
  Scissor sc{st.sx1, st.sy1, st.sx2, st.sy2};
  bool prepared = false;

  // Before the first triangle reaches its rows.
  [[gnu::always_inline]] void prepare() {
    if (prepared) return;
    prepared = true;
    if (s_kept_resolved != g_ge_state_gen) {
      prepare_state(st.tex);
      s_kept_resolved = g_ge_state_gen;
    }
    s_kept_gen = g_ge_state_gen;
    s_kept_mode = mode;
  }
  // Triangle p0 p1 p2 set up into t: false when it draws nothing.
  [[gnu::always_inline]] bool set_up(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2,
                                     Tri& t) {
    const GeScreenVertex* abc[3];
    if (!tri_box(p0, p1, p2, mode, st.cull, sc, t, abc)) return false;
    tri_planes(abc, p2, t);
    prepare();
    return true;
  }
};

__attribute__((noinline)) void soft_tris_kept(const GeScreenVertex* const* tris, int n, int mode, const TriState& st) {
  KeptTris k{st, mode};
  for (int i = 0; i < n; ++i) {
    Tri t;
    if (!k.set_up(tris[3 * i], tris[3 * i + 1], tris[3 * i + 2], t)) continue;
    (st.lit ? tri_rows_lit : tri_rows_any)(st, t, mode, t.by0, t.by1, 0, kGeScreenW - 1, s_kept, true);
  }
}

// soft_tris_kept on AVX2. In the mesh's state (TriRows::lit) a triangle is set up in registers
// as tri_box and tri_planes set it up (the same operations on the same values) and, when small,
// drawn from them (tiny_lit_lanes_avx2); only a larger one is written out as a Tri for its rows.
__attribute__((target("avx2,popcnt"), noinline)) void soft_tris_kept_avx2(const GeScreenVertex* const* tris, int n,
                                                                          int mode, const TriState& st) {
  KeptTris k{st, mode};
  if (!st.lit) {
    for (int i = 0; i < n; ++i) {
      Tri t;
      if (!k.set_up(tris[3 * i], tris[3 * i + 1], tris[3 * i + 2], t)) continue;
      tri_rows_any_avx2(st, t, mode, t.by0, t.by1, 0, kGeScreenW - 1, s_kept, true);
    }
    return;
  }
  const __m128i box_lo = box_low(k.sc), box_hi = box_high(k.sc);
  for (int i = 0; i < n; ++i) {
    const GeScreenVertex *p0 = tris[3 * i], *p1 = tris[3 * i + 1], *p2 = tris[3 * i + 2];
    LitTri lt;
    if (!lit_tri_box_avx2<true>(p0, p1, p2, mode, st.cull, box_lo, box_hi, lt)) continue;
    k.prepare();
    if (lt.bx1 - lt.bx0 < 8 && lt.by1 - lt.by0 < 8 &&
        tiny_lit_lanes_avx2(st, lt.X, lt.Y, lt.inv_area, lit_planes_avx2(lt), lt.bx0, lt.by0, lt.bx1 - lt.bx0 + 1,
                            lt.by1 - lt.by0 + 1, s_kept, true))
      continue;
    // tri_box's Tri, for the rows.
    Tri t;
    lit_tri_out_avx2(lt, p2, t);
    tri_rows_lit_avx2(st, t, mode, lt.by0, lt.by1, 0, kGeScreenW - 1, s_kept, true);
  }
}

}  // namespace

void soft_tris(const GeScreenVertex* const* tris, int n, int mode) {
  if (n <= 0) return;
  // What soft_tri does before each triangle, once: drawing a triangle changes neither the state
  // nor the queue, so it would find the same for every one.
  if (s_kept.n && (s_kept_gen != g_ge_state_gen || s_kept_mode != mode)) shade_kept();
  flush_if_stale();
  const TriState& st = tri_state(mode);
  if (s_batch_depth > 0 && !st.bands && !s_reference && !st.trace && !st.clear && !s_ready) {
    g_ge_in3d = mode;
    (mode ? g_ge_stat.tri3d : g_ge_stat.tri2d) += (u32)n;
    (ge_simd_level() >= kGeSimdAvx2 ? soft_tris_kept_avx2 : soft_tris_kept)(tris, n, mode, st);
    return;
  }
  for (int i = 0; i < n; ++i) soft_tri(tris[3 * i], tris[3 * i + 1], tris[3 * i + 2], mode);
}

void soft_tri(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2, int mode) {
  if (s_kept.n && (s_kept_gen != g_ge_state_gen || s_kept_mode != mode)) shade_kept();
  flush_if_stale();
  g_ge_in3d = mode;
  ++(mode ? g_ge_stat.tri3d : g_ge_stat.tri2d);
  const TriState& st = tri_state(mode);
  if (!(st.queue_raw && s_batch_depth > 0 && ge_backend_is_software())) {
    (ge_simd_level() >= kGeSimdAvx2 ? soft_tri_other_avx2 : soft_tri_other)(p0, p1, p2, mode, st);
    return;
  }
  // Queued as it came: its vertices copied, its box estimated for the hand-over.
  Batch& batch = make_ready(st.tex, mode);
  RawTri& r = batch.tris.add().raw;
  r.v[0] = *p0;
  r.v[1] = *p1;
  r.v[2] = *p2;
  r.cull = st.cull;
  enqueue_raw(batch, mode, batch.tris.size() - 1, screen_box_pixels(p0, p1, p2));
}

// ---- triangle PRIMs handed over whole ----------------------------------------------------------
// A transformed triangle PRIM of a batch queued raw (as its triangles would be, soft_tri) comes
// as a record (GeTriangleRuns) and is queued as its runs: each run a run chunk of its own (see
// Chunk), with room for the most triangles it can give, which the chunk's set-up makes
// (transforming the run's vertices and assembling its triangles) before sorting them into the
// tiles. The calling thread only copies the record and, when the vertex state has changed
// since the queue's last snapshot of it, takes a new one; the triangles keep their order.

namespace {

// Bounding-box pixels a run's triangle is taken to bring, for the hand-over of the queue: its
// triangles are not known until a worker makes them.
constexpr u64 kRunTriPixels = 16;

// The record of a PRIM whose runs go into queue b, and a snapshot of its vertex state there.
void take_prim(Batch& b, const GeTriangleRuns& prim, u32& rec, u32& snap) {
  b.prims.add() = prim;
  rec = b.prims.size() - 1;
  if (b.snaps.size() == 0 || b.snap_version != prim.state_version) {
    ge_vertex_snap_take(b.snaps.add());
    b.snap_version = prim.state_version;
  }
  snap = b.snaps.size() - 1;
}

int queue_triangle_runs(const GeTriangleRuns& prim) {
  if (s_kept.n && (s_kept_gen != g_ge_state_gen || s_kept_mode != 1)) shade_kept();
  flush_if_stale();
  const TriState& st = tri_state(1);
  if (!(st.queue_raw && s_batch_depth > 0)) return 0;
  g_ge_in3d = 1;
  const bool cull = st.cull;
  Batch* b = &make_ready(st.tex, 1);
  u32 rec, snap;
  take_prim(*b, prim, rec, snap);
  for (u32 r = 0, runs = prim.runs(); r < runs; ++r) {
    const u32 room = prim.run_room(r);
    Chunk& ch = b->next_chunk();
    ch.first = ch.end = b->queue.size();
    ch.raw = true;
    ch.runs = (int)rec;
    ch.snap = snap;
    ch.run = r;
    ch.room = room;
    ch.state = (u16)b->open;
    ch.cull = cull;
    b->raw_chunks.push_back((u16)b->chunk_count++);
    b->raw_last = nullptr;  // a run chunk holds its run alone
    b->px += (u64)room / 2 * kRunTriPixels;
    if (queue_due(*b)) {
      submit();
      if (r + 1 < runs) {
        b = &make_ready(st.tex, 1);
        take_prim(*b, prim, rec, snap);
      }
    }
  }
  return 1;
}

}  // namespace

// ---- sprites ---------------------------------------------------------------------------------

void soft_sprite(const GeScreenVertex* first, const GeScreenVertex* second, int mode) {
  shade_kept();
  flush_if_stale();
  g_ge_in3d = mode;
  ++(mode ? g_ge_stat.spr3d : g_ge_stat.spr2d);
  const bool trace = ge_trace_on();
  if (trace && !mode) ge_trace_sprite(first, second);

  // Half-open rectangle: columns xmin .. xmax - 1, rows ymin .. ymax - 1.
  const int xmin = ge_f2i(std::fmin(first->x, second->x)), xmax = ge_f2i(std::fmax(first->x, second->x));
  const int ymin = ge_f2i(std::fmin(first->y, second->y)), ymax = ge_f2i(std::fmax(first->y, second->y));

  // Pixels the pixel write would reject (outside the scissor or the screen) are not visited:
  // the picture is the same, and huge corners cost nothing.
  const int cx0 = imax(imax(xmin, (int)ge.scissor_x1), 0);
  const int cy0 = imax(imax(ymin, (int)ge.scissor_y1), 0);
  const int cx1 = imin(imin(xmax - 1, (int)ge.scissor_x2), kGeScreenW - 1);
  const int cy1 = imin(imin(ymax - 1, (int)ge.scissor_y2), kGeScreenH - 1);

  if (ge.clear_mode) {
    const u32 cw = ge.clear_word;
    // Queued in a batch whose tiles may go to different threads, when each row of the depth
    // entries it sets lies within a row of the buffer.
    if (s_batch_depth > 0 && !trace && !s_reference && use_bands(false) &&
        (!(cw & 0x400) || xmax <= (int)ge_zbuf_stride())) {
      ClearRect c;
      c.depth = cw & 0x400;
      c.zx0 = imax(xmin, 0);
      c.zx1 = xmax - 1;
      c.zy0 = imax(ymin, 0);
      c.zstride = ge_zbuf_stride();
      c.zy1 = imin(ymax - 1, (int)(0x21FFFu / c.zstride));
      c.z = (u16)(ge_f2i(second->z) & 0xFFFF);
      c.zbuf = ge_zbuf_ptr();
      c.colour = (cw & 0x300) == 0x300 ? ClearRect::kFill : (cw & 0x300) ? ClearRect::kPipeline : ClearRect::kNoColour;
      c.cx0 = cx0;
      c.cy0 = cy0;
      c.cx1 = cx1;
      c.cy1 = cy1;
      c.ram = ge_ram();
      const u32 fmt = ge.fb_format & 3;
      c.base = kVramBase + (ge.fb_ptr & 0x1FFFFF);
      c.w = ge.fb_width ? ge.fb_width : 512;
      c.bpp = fmt == 3 ? 4 : 2;
      c.packed = ge_pack_pixel(fmt, second->r, second->g, second->b, second->a);
      c.col[0] = second->r;
      c.col[1] = second->g;
      c.col[2] = second->b;
      c.col[3] = second->a;
      // The box of both: the entries' and the pixels'.
      // The work it brings, in shaded pixels (px): filled pixels and entries are stored 16
      // bytes at a time, and a shaded pixel costs more than a sixteenth of that.
      int bx0 = kGeScreenW, by0 = kGeScreenH, bx1 = -1, by1 = -1;
      u64 px = 0;
      if (c.depth && c.zx0 <= c.zx1 && c.zy0 <= c.zy1) {
        // The entries past the screen go with its last tiles.
        bx0 = imin(c.zx0, kGeScreenW - 1), by0 = imin(c.zy0, kGeScreenH - 1);
        bx1 = imin(c.zx1, kGeScreenW - 1), by1 = imin(c.zy1, kGeScreenH - 1);
        px += (u64)(c.zx1 - c.zx0 + 1) * (u64)(c.zy1 - c.zy0 + 1) / kFillsPerPixel;
      }
      if (c.colour != ClearRect::kNoColour && cx0 <= cx1 && cy0 <= cy1) {
        bx0 = imin(bx0, cx0), by0 = imin(by0, cy0), bx1 = imax(bx1, cx1), by1 = imax(by1, cy1);
        const u64 n = (u64)(cx1 - cx0 + 1) * (u64)(cy1 - cy0 + 1);
        px += c.colour == ClearRect::kFill ? n / kFillsPerPixel : n;
      }
      if (bx0 > bx1) return;
      Batch& batch = make_ready(false, -1);
      batch.clears.add() = c;
      enqueue(kQueuedClear, mode, batch.clears.size() - 1, bx0, by0, bx1, by1, px);
      return;
    }
    flush_queue();
    if (trace && ge_trace_switches().pixwho) {
      const GeTraceSwitches& sw = ge_trace_switches();
      if (sw.pix_x >= xmin && sw.pix_x < xmax && sw.pix_y >= ymin && sw.pix_y < ymax)
        ge_trace_pixwho_clearspr(xmin, ymin, xmax, ymax, second->z, second);
    }
    if (cw & 0x400) {
      // Every entry of the rectangle up to the last one of the buffer, scissor or not.
      const u16 z = (u16)(ge_f2i(second->z) & 0xFFFF);
      const u32 stride = ge_zbuf_stride();
      u16* zbuf = ge_zbuf_ptr();
      const int zy0 = imax(ymin, 0), zy1 = imin(ymax - 1, (int)(0x21FFFu / stride));
      // Rows no wider than the stride are apart in the buffer and may go to different threads.
      const bool apart = xmax <= (int)stride && (s64)(zy1 - zy0 + 1) * (xmax - imax(xmin, 0)) >= (s64)kParallelPixels;
      const __m128i pattern = _mm_set1_epi16((short)z);
      draw_rows(zy0, zy1, apart, [&](int ya, int yb) {
        for (int y = ya; y <= yb; ++y) {
          const u32 row = (u32)y * stride;
          const int xend = (int)imin(xmax, (int)(0x21FFF - row) + 1);
          const int xs = imax(xmin, 0);
          if (xs < xend) fill_bytes(reinterpret_cast<u8*>(zbuf + row + (u32)xs), (u32)(xend - xs) * 2, pattern);
        }
      });
    }
    if ((cw & 0x300) == 0x300) {
      clear_fill(xmin, ymin, xmax, ymax, second);
    } else if (cw & 0x300 && cx0 <= cx1) {
      const bool parallel = (u64)(cx1 - cx0 + 1) * (u64)(cy1 - cy0 + 1) >= kParallelPixels && bands_independent(false);
      if (parallel) prepare_state(false);
      draw_rows(cy0, cy1, parallel, [&](int ya, int yb) {
        g_ge_in3d = mode;
        for (int y = ya; y <= yb; ++y)
          for (int x = cx0; x <= cx1; ++x) put_px_rgba(x, y, second->r, second->g, second->b, second->a);
      });
    }
    return;
  }

  f32 fu = first->u, fv = first->v, su = second->u, sv = second->v;
  int ff = 256;
  if (mode) {
    const f32 fq = first->q != 0.0f ? first->q : 1.0f, sq = second->q != 0.0f ? second->q : 1.0f;
    fu /= fq;
    fv /= fq;
    su /= sq;
    sv /= sq;
    if (outside_depth_range(second->z)) {
      ++g_ge_stat.zrange;
      return;
    }
    if (ge.fog_enable) ff = fog_factor(second->fog);
  }
  if (cx0 > cx1 || cy0 > cy1) return;
  const f32 z = (f32)z_clamp(second->z);
  const bool depth = use_depth(mode);

  // Texture steps from the vertex with the smaller coordinate to the one with the larger;
  // corners given right-to-left sample the texture mirrored.
  const bool first_right = first->x > second->x, first_below = first->y > second->y;
  const f32 du = ((first_right ? fu : su) - (first_right ? su : fu)) / (f32)((s64)xmax - xmin);
  const f32 dv = ((first_below ? fv : sv) - (first_below ? sv : fv)) / (f32)((s64)ymax - ymin);
  const f32 us = first_right ? su + du : fu;
  const f32 vs = first_below ? sv + dv : fv;
  const int col[4] = {second->r, second->g, second->b, second->a};
  if (!s_reference && !trace) {
    Sprite sp;
    sp.cx0 = cx0;
    sp.cy0 = cy0;
    sp.cx1 = cx1;
    sp.cy1 = cy1;
    sp.xmin = xmin;
    sp.ymin = ymin;
    sp.us = us;
    sp.vs = vs;
    sp.du = du;
    sp.dv = dv;
    sp.z = z;
    sp.ff = ff;
    sp.iz = z_clamp(z);
    for (int k = 0; k < 4; ++k) sp.col[k] = col[k];
    sp.depth = depth;
    sp.span = !depth || !shade_can_reject();
    sp.zbuf = ge_zbuf_ptr();
    sp.zstride = ge_zbuf_stride();
    sp.z_pass = z_pass_bits(ge.z_func);
    sp.z_write = !ge.z_write_mask;
    const u64 px = (u64)(cx1 - cx0 + 1) * (u64)(cy1 - cy0 + 1);
    const bool tex = texturing(), bands = use_bands(tex);
    if (s_batch_depth > 0 && bands) {
      Batch& batch = make_ready(tex, -1);
      batch.sprites.add() = sp;
      enqueue(kQueuedSprite, mode, batch.sprites.size() - 1, cx0, cy0, cx1, cy1, px);
    } else {
      draw_now(mode, cy0, cy1, px, bands, tex, [&sp](int ya, int yb) { sprite_rows(sp, ya, yb, sp.cx0, sp.cx1); });
    }
    return;
  }
  flush_queue();
  for (int y = cy0; y <= cy1; ++y) {
    const f32 v = vs + (f32)(y - ymin) * dv;
    for (int x = cx0; x <= cx1; ++x) shade_and_write(x, y, us + (f32)(x - xmin) * du, v, ff, col, depth, z, trace);
  }
}

// ---- lines and points -----------------------------------------------------------------------

void soft_line(const GeScreenVertex* p0, const GeScreenVertex* p1, int mode) {
  flush_queue();
  g_ge_in3d = mode;
  const f32 len = std::fmax(std::fabs(p1->x - p0->x), std::fabs(p1->y - p0->y));
  const int n = imax(1, imin(ge_f2i(len), 2048));
  const bool tex = texturing();
  const bool gouraud = ge.shade_model != 0;
  const bool fog = mode && ge.fog_enable && !ge.clear_mode;
  const bool depth = use_depth(mode);
  const bool trace = ge_trace_on();
  auto lerp = [](f32 a, f32 b, f32 t) { return a + t * (b - a); };
  for (int i = 0; i <= n; ++i) {
    const f32 t = (f32)i / (f32)n;
    const f32 z = lerp(p0->z, p1->z, t);
    if (mode && outside_depth_range(z)) {
      ++g_ge_stat.zrange;
      continue;
    }
    f32 u = 0.0f, v = 0.0f;
    if (tex) {
      u = lerp(p0->u, p1->u, t);
      v = lerp(p0->v, p1->v, t);
      if (mode) {
        const f32 q = lerp(p0->q, p1->q, t);
        if (q != 0.0f) {
          u /= q;
          v /= q;
        }
      }
    }
    int col[4] = {p1->r, p1->g, p1->b, p1->a};
    if (gouraud) {
      col[0] = ge_f2i((f32)p0->r + t * (f32)(p1->r - p0->r));
      col[1] = ge_f2i((f32)p0->g + t * (f32)(p1->g - p0->g));
      col[2] = ge_f2i((f32)p0->b + t * (f32)(p1->b - p0->b));
      col[3] = ge_f2i((f32)p0->a + t * (f32)(p1->a - p0->a));
    }
    const int ff = fog ? fog_factor(lerp(p0->fog, p1->fog, t)) : 256;
    shade_and_write(ge_f2i(lerp(p0->x, p1->x, t)), ge_f2i(lerp(p0->y, p1->y, t)), u, v, ff, col, depth, z, trace);
  }
}

void soft_point(const GeScreenVertex* p, int mode) {
  flush_queue();
  g_ge_in3d = mode;
  if (mode && outside_depth_range(p->z)) {
    ++g_ge_stat.zrange;
    return;
  }
  f32 u = 0.0f, v = 0.0f;
  if (texturing()) {
    u = p->u;
    v = p->v;
    if (mode && p->q != 0.0f) {
      u /= p->q;
      v /= p->q;
    }
  }
  const int ff = mode && ge.fog_enable && !ge.clear_mode ? fog_factor(p->fog) : 256;
  const int col[4] = {p->r, p->g, p->b, p->a};
  shade_and_write(ge_f2i(p->x), ge_f2i(p->y), u, v, ff, col, use_depth(mode), p->z, ge_trace_on());
}

// ---- the software backend -------------------------------------------------------------------

namespace {

int draw_triangle(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2, int mode) {
  soft_tri(p0, p1, p2, mode);
  return 1;
}
void draw_triangles(const GeScreenVertex* const* tris, int n, int mode) { soft_tris(tris, n, mode); }
int draw_sprite(const GeScreenVertex* first, const GeScreenVertex* second, int mode) {
  soft_sprite(first, second, mode);
  return 1;
}
int draw_line(const GeScreenVertex* p0, const GeScreenVertex* p1, int mode) {
  soft_line(p0, p1, mode);
  return 1;
}
int draw_point(const GeScreenVertex* v, int mode) {
  soft_point(v, mode);
  return 1;
}
// The texture unit and the pixel pipeline resolve their state from the register file.
void reset_state() {
  ge_texture_invalidate();
  ge_pixel_invalidate();
}

}  // namespace

// It draws into guest memory itself: no transfer, write, flush or present of its own.
const GeBackend ge_backend_software = {
    .draw_triangle = draw_triangle,
    .draw_triangles = draw_triangles,
    .draw_sprite = draw_sprite,
    .draw_line = draw_line,
    .draw_point = draw_point,
    .queue_triangle_runs = queue_triangle_runs,
    .begin_batch = ge_raster_begin_batch,
    .end_batch = ge_raster_end_batch,
    .drain_queue = ge_raster_sync,
    .drain_for_read = ge_raster_sync_read,
    .reset_state = reset_state,
    .transfer_block = nullptr,
    .note_write = nullptr,
    .flush_work = nullptr,
    .present_frame = nullptr,
};
