// The software rasteriser: triangles by integer edge functions in 1/16-pixel units with the
// top-left fill rule, sprites as half-open rectangles (full colour clears straight into video
// memory), lines and points by sampling. Every covered pixel goes through the pixel pipeline
// (shade, then put_px_rgba_z or put_px_rgba; the depth stage first when shading cannot reject
// the pixel); only clear-mode primitives write the depth buffer here. Triangles walk the span
// of each row between their edges; the reference path (ge_raster_use_reference, and whenever
// a trace is on) tests every pixel of the bounding box instead and always shades first.
// The triangles, sprites and clears of a batch go to worker threads by tiles of the screen,
// large ones drawn at once and other clears by bands of rows (see ge_workers.h and "batches"
// in ge_raster_batch.cpp); the reference path always runs on the calling thread.
#include "runtime/ge/raster/ge_raster.h"

#include "runtime/ge/raster/ge_raster_internal.h"

using namespace ge_raster_internal;

namespace ge_raster_internal {

// The triangles' state worked out again (tri_state), the worker threads and what decides
// whether rows may go to them (see ge_raster_internal.h).
const TriState& work_out_tri_state(int mode, int threads) {
  TriState& s = s_tri_state;
  s.gen = g_ge_state_gen;
  s.mode = mode;
  s.threads = threads;
  s.clear = g_ge.clear_mode != 0;
  s.cull = g_ge.cull_enable && !s.clear && !ge_env_once(s_nocull, Switch::SR_NOCULL);
  s.sx1 = (int)g_ge.scissor_x1;
  s.sy1 = (int)g_ge.scissor_y1;
  s.sx2 = (int)g_ge.scissor_x2;
  s.sy2 = (int)g_ge.scissor_y2;
  s.tex = texturing();
  s.gouraud = g_ge.shade_model != 0;
  s.fog = mode && g_ge.fog_enable && !s.clear;
  s.depth = use_depth(mode);
  s.clear_depth = s.clear && (g_ge.clear_word & 0x400);
  s.clear_colour = s.clear && (g_ge.clear_word & 0x300);
  s.zstride = ge_zbuf_stride();
  s.zbuf = ge_zbuf_ptr();
  s.depth_first = !s.clear && s.depth && !shade_can_reject();
  s.late_depth = !s.clear && s.depth && !s.depth_first;
  depth_range_bounds((int)g_ge.min_z, (int)g_ge.max_z, s.z_lo, s.z_hi, s.nan_inside);
  s.trace = ge_trace_on();
  s.z_pass = z_pass_bits(g_ge.z_func);
  s.z_write = !g_ge.z_write_mask;
  s.bands = use_bands(s.tex);
  s.queue_raw = s.bands && !s_reference && !s.trace && raw_triangles();
  s.lit = mode && s.tex && s.gouraud && !s.fog && !s.clear && s.depth_first;
  return s;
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
  const u32 fb_w = g_ge.fb_width ? g_ge.fb_width : 512;
  if (fb_w < (u32)kGeScreenW || ge_zbuf_stride() < (u32)kGeScreenW) return false;
  if (!tex) return true;
  const u32 bpp = (g_ge.fb_format & 3) == 3 ? 4 : 2;
  const u32 bufw = g_ge.tex_bufw > g_ge.tex_width ? g_ge.tex_bufw : g_ge.tex_width;
  const u64 tex_bytes = (u64)bufw * (g_ge.tex_height ? g_ge.tex_height : 1) * 4;
  u64 f0, f1, t0, t1;
  if (!vram_span(g_ge.tex_addr, tex_bytes, t0, t1)) return ((g_ge.tex_addr >> 24) & 0xF) != 4;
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

}  // namespace ge_raster_internal

namespace {

// ---- full colour clear ---------------------------------------------------------------------

void clear_fill(int xmin, int ymin, int xmax, int ymax, const GeScreenVertex* c) {
  int x0 = imax(imax(xmin, (int)g_ge.scissor_x1), 0);
  int y0 = imax(imax(ymin, (int)g_ge.scissor_y1), 0);
  int x1 = imin(imin(xmax, (int)g_ge.scissor_x2 + 1), kGeScreenW);
  int y1 = imin(imin(ymax, (int)g_ge.scissor_y2 + 1), kGeScreenH);
  if (ge_trace_on()) ge_trace_clearfill(x0, y0, x1, y1, c);
  if (x0 >= x1 || y0 >= y1) return;
  u32 fmt = g_ge.fb_format & 3;
  u32 packed = ge_pack_pixel(fmt, c->r, c->g, c->b, c->a);
  u32 bpp = fmt == 3 ? 4 : 2;
  u32 w = g_ge.fb_width ? g_ge.fb_width : 512;
  u32 base = kVramBase + (g_ge.fb_ptr & 0x1FFFFF);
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

bool thru_ztest() { return g_ge.z_test_enable && !ge_env_once(s_no2dz, Switch::SR_NO2DZ); }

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
  const int cx0 = imax(imax(xmin, (int)g_ge.scissor_x1), 0);
  const int cy0 = imax(imax(ymin, (int)g_ge.scissor_y1), 0);
  const int cx1 = imin(imin(xmax - 1, (int)g_ge.scissor_x2), kGeScreenW - 1);
  const int cy1 = imin(imin(ymax - 1, (int)g_ge.scissor_y2), kGeScreenH - 1);

  if (g_ge.clear_mode) {
    const u32 cw = g_ge.clear_word;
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
      const u32 fmt = g_ge.fb_format & 3;
      c.base = kVramBase + (g_ge.fb_ptr & 0x1FFFFF);
      c.w = g_ge.fb_width ? g_ge.fb_width : 512;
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
    if (g_ge.fog_enable) ff = fog_factor(second->fog);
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
    sp.z_pass = z_pass_bits(g_ge.z_func);
    sp.z_write = !g_ge.z_write_mask;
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
  const bool gouraud = g_ge.shade_model != 0;
  const bool fog = mode && g_ge.fog_enable && !g_ge.clear_mode;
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
  const int ff = mode && g_ge.fog_enable && !g_ge.clear_mode ? fog_factor(p->fog) : 256;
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
    .share_frame = nullptr,
};
