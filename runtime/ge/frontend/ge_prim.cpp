// The primitive front end: one PRIM command with the settings' overrides, the address
// advance, and the assembly of points, lines, triangles and sprites, in through mode straight
// from the vertex data and otherwise through the vertex pipeline with near-plane clipping.
// Every finished primitive goes to one of the backend door's four entry points (ge_draw.h).
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/frontend/ge_prim_trace.h"
#include "runtime/ge/frontend/ge_runs.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/frontend/ge_transform.h"
#include "runtime/host/gfx_settings.h"

namespace {

enum PrimType : u32 {
  kPrimPoints = 0,
  kPrimLines = 1,
  kPrimLineStrip = 2,
  kPrimTriangles = 3,
  kPrimStrip = 4,
  kPrimFan = 5,
  kPrimSprites = 6,
};

enum Decision : int {
  kDraw = 0,
  kDropOutOfRange = 1,
  kDropWNeg = 2,
  kDropZOut = 3,
  kDropZSame = 4,
  kDropNearAll = 5,
  kDropCwLow = 6,
  kClip = 7,
};

u32 s_decisions[8];  // of the last transformed triangle PRIM

// The settings-controlled GE fields, saved around one PRIM.
struct Saved {
  u32 fog_enable, lighting_enable, cull_enable, alpha_test_enable, dither_enable;
  u32 z_test_enable, z_write_mask, blend_enable, tex_enable, shade_model, tex_filter;
  f32 fog_end, fog_slope;
  u32 fog_color;
};

Saved save_state() {
  return {g_ge.fog_enable,    g_ge.lighting_enable, g_ge.cull_enable,  g_ge.alpha_test_enable, g_ge.dither_enable,
          g_ge.z_test_enable, g_ge.z_write_mask,    g_ge.blend_enable, g_ge.tex_enable,        g_ge.shade_model,
          g_ge.tex_filter,    g_ge.fog_end,         g_ge.fog_slope,    g_ge.fog_color};
}

void restore_state(const Saved& s) {
  g_ge.fog_enable = s.fog_enable;
  g_ge.lighting_enable = s.lighting_enable;
  g_ge.cull_enable = s.cull_enable;
  g_ge.alpha_test_enable = s.alpha_test_enable;
  g_ge.dither_enable = s.dither_enable;
  g_ge.z_test_enable = s.z_test_enable;
  g_ge.z_write_mask = s.z_write_mask;
  g_ge.blend_enable = s.blend_enable;
  g_ge.tex_enable = s.tex_enable;
  g_ge.shade_model = s.shade_model;
  g_ge.tex_filter = s.tex_filter;
  g_ge.fog_end = s.fog_end;
  g_ge.fog_slope = s.fog_slope;
  g_ge.fog_color = s.fog_color;
}

// A setting of 0 leaves the game's value; 1 and 2 give the field the values off and on.
void override(s32 setting, u32& field, u32 off, u32 on) {
  if (setting == 1) field = off;
  if (setting == 2) field = on;
}

void apply_overrides() {
  const GfxSettings& g = g_gfx;
  override(g.fog, g_ge.fog_enable, 0, 1);
  override(g.lighting, g_ge.lighting_enable, 0, 1);
  override(g.culling, g_ge.cull_enable, 0, 1);
  override(g.alpha_test, g_ge.alpha_test_enable, 0, 1);
  override(g.dither, g_ge.dither_enable, 0, 1);
  override(g.depth_test, g_ge.z_test_enable, 0, 1);
  override(g.depth_write, g_ge.z_write_mask, 1, 0);
  override(g.blending, g_ge.blend_enable, 0, 1);
  override(g.texturing, g_ge.tex_enable, 0, 1);
  override(g.shading, g_ge.shade_model, 0, 1);
  override(g.tex_filter, g_ge.tex_filter, 0x101, 0);

  if (!g_ge.fog_enable) return;
  const f32 e = g_ge.fog_end, s = g_ge.fog_slope;
  if ((g.fog_distance != 1.0f || g.fog_start != 1.0f) && s > 0.0f && std::isfinite(s) && std::isfinite(e)) {
    f32 end = e * g.fog_distance;
    f32 start = (e - 1.0f / s) * g.fog_start;
    if (end - start < 0.001f) start = end - 0.001f;
    g_ge.fog_end = end;
    g_ge.fog_slope = 1.0f / (end - start);
  }
  if (g.fog_color_force) {
    g_ge.fog_color =
        (u32)(g.fog_color[0] * 255.0f) | (u32)(g.fog_color[1] * 255.0f) << 8 | (u32)(g.fog_color[2] * 255.0f) << 16;
  }
}

// Moves the vertex address (or, with an index buffer, the index address) past the PRIM.
void advance(const GeVertexLayout& l, u32 count) {
  u32 f = ge_vtype_index_format(g_ge.vertex_type);
  if (f) {
    g_ge.index_addr += count << (f - 1);
  } else {
    g_ge.vertex_addr += count * (u32)l.stride;
  }
}

// Only finite positions go to a backend.
bool finite_pos(const GeScreenVertex& s) {
  return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(s.q);
}

// With culling on (and not in clear mode), the first two vertices are exchanged when the
// front-face bit equals the triangle's strip parity, so that front faces wind one way.
bool cull_swap(int parity) { return g_ge.cull_enable && !g_ge.clear_mode && (int)(g_ge.front_face & 1) == parity; }

// finite_pos of three vertices at once: x, y, z and q of each in SSE lanes, each below
// infinity in magnitude (a lane that is not a number fails the comparison).
bool finite_pos3(const GeScreenVertex& a, const GeScreenVertex& b, const GeScreenVertex& c) {
  static_assert(offsetof(GeScreenVertex, q) == offsetof(GeScreenVertex, x) + 12);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), inf = _mm_set1_ps(INFINITY);
  auto lanes = [&](const GeScreenVertex& v) { return _mm_cmplt_ps(_mm_and_ps(_mm_loadu_ps(&v.x), magnitude), inf); };
  return _mm_movemask_ps(_mm_and_ps(_mm_and_ps(lanes(a), lanes(b)), lanes(c))) == 0xF;
}

void tri_out(const GeScreenVertex& a, const GeScreenVertex& b, const GeScreenVertex& c, int mode) {
  if (finite_pos3(a, b, c)) ge_backend_draw_finite_triangle(&a, &b, &c, mode);
}

// The vertices of one PRIM, located from its base addresses and read through the decoder
// of its vertex type.
struct PrimVerts {
  GeVertexDecoder dec;
  u8* ram;
  u32 vbase, ibase;
  const GeVertexLayout& l = dec.layout;
  const u32 index_format = dec.index_format;
  mutable GeVertexStream stream{dec, ram, vbase, ibase};  // transforms four vertices at a time

  u32 addr(u32 i) const { return dec.address(ram, vbase, ibase, i); }
  void decode(u32 i, GeVertexData& d) const { dec.decode(ram, addr(i), d); }
  void clip(u32 i, GeClipVertex& c) const { stream.clip(i, c); }
  int projected(u32 i, GeScreenVertex& s) const {
    GeVertexData d;
    decode(i, d);
    return transform_vertex_3d(d, l, s);
  }

  void screen(u32 i, GeScreenVertex& s) const {
    GeVertexData d;
    decode(i, d);
    s.x = d.x;
    s.y = d.y;
    s.z = d.z;
    s.q = 1.0f;
    s.u = d.u;
    s.v = d.v;
    s.fog = 1.0f;
    s.r = d.r;
    s.g = d.g;
    s.b = d.b;
    s.a = d.a;
  }
};

void draw_through(const PrimVerts& pv, u32 type, u32 count) {
  GeScreenVertex s[3];
  switch (type) {
    case kPrimPoints:
      for (u32 i = 0; i < count; ++i) {
        pv.screen(i, s[0]);
        if (finite_pos(s[0])) ge_backend_draw_point(&s[0], 0);
      }
      return;
    case kPrimLines:
    case kPrimLineStrip:
      for (u32 j = 0; j + 1 < count; ++j) {
        if (type == kPrimLines && (j & 1)) continue;
        pv.screen(j, s[0]);
        pv.screen(j + 1, s[1]);
        if (finite_pos(s[0]) && finite_pos(s[1])) ge_backend_draw_line(&s[0], &s[1], 0);
      }
      return;
    case kPrimTriangles:
    case kPrimStrip:
    case kPrimFan:
      for (u32 j = 0; j + 2 < count; ++j) {
        if (type == kPrimTriangles && j % 3 != 0) continue;
        pv.screen(type == kPrimFan ? 0 : j, s[0]);
        pv.screen(j + 1, s[1]);
        pv.screen(j + 2, s[2]);
        int parity = type == kPrimStrip && ((j + 2) & 1) ? 1 : 0;
        if (cull_swap(parity)) std::swap(s[0], s[1]);
        tri_out(s[0], s[1], s[2], 0);
      }
      return;
    case kPrimSprites:
      for (u32 j = 0; j + 1 < count; j += 2) {
        pv.screen(j, s[0]);
        pv.screen(j + 1, s[1]);
        if (!finite_pos(s[0]) || !finite_pos(s[1])) continue;
        if (g_ge_prim_trace.any) ge_prim_trace_sprite(s[0], s[1], pv.index_format != 0);
        ge_backend_draw_sprite(&s[0], &s[1], 0);
      }
      return;
    default: return;
  }
}

void draw_points_3d(const PrimVerts& pv, u32 count) {
  GeScreenVertex s;
  for (u32 i = 0; i < count; ++i)
    if (pv.projected(i, s) && finite_pos(s)) ge_backend_draw_point(&s, 1);
}

void draw_sprites_3d(const PrimVerts& pv, u32 count) {
  GeScreenVertex s[2];
  for (u32 j = 0; j + 1 < count; j += 2) {
    if (!pv.projected(j, s[0])) continue;
    if (!pv.projected(j + 1, s[1])) continue;
    if (finite_pos(s[0]) && finite_pos(s[1])) ge_backend_draw_sprite(&s[0], &s[1], 1);
  }
}

// One segment of a transformed line PRIM; returns false when it is dropped.
bool line_3d(const PrimVerts& pv, u32 j) {
  GeClipVertex a, b;
  pv.clip(j, a);
  pv.clip(j + 1, b);
  if (a.range || b.range) return false;
  if (a.w < 0.0f && b.w < 0.0f) return false;
  if (!g_ge.clip_enable && (a.far_flag || a.near_flag || b.far_flag || b.near_flag)) return false;
  if ((a.far_flag && b.far_flag) || (a.near_flag && b.near_flag)) return false;
  const f32 da = a.z + a.w, db = b.z + b.w;
  if (da < 0.0f && db < 0.0f) {
    if (ge_stat_enabled()) ge_prim_trace_neardump(pv.addr(j), pv.l, a, b);
    return false;
  }
  if (da < 0.0f) {
    GeClipVertex c;
    clip_lerp_cvtx(a, b, da / (da - db), c);
    a = c;
    if (!(a.w > 0.001f && b.w > 0.001f)) return false;
    if (clip_vtx_out_of_range(a)) return false;
  } else if (db < 0.0f) {
    GeClipVertex c;
    clip_lerp_cvtx(b, a, db / (db - da), c);
    b = c;
    if (!(a.w > 0.001f && b.w > 0.001f)) return false;
  } else if (!(a.w > 0.001f && b.w > 0.001f)) {
    return false;
  }
  if (clip_vtx_out_of_range(b)) return false;
  GeScreenVertex s0, s1;
  project_cvtx(a, s0);
  project_cvtx(b, s1);
  if (!finite_pos(s0) || !finite_pos(s1)) return false;
  ge_backend_draw_line(&s0, &s1, 1);
  return true;
}

void draw_lines_3d(const PrimVerts& pv, u32 type, u32 count) {
  if (count >= 2) g_ge_stat.line3d += count - 1;
  for (u32 j = 0; j + 1 < count; ++j) {
    if (type == kPrimLines && (j & 1)) continue;
    if (!line_3d(pv, j)) ++g_ge_stat.near;
  }
}

// A triangle's decision from its vertices' facts (GeVertexRunOut), clipping on or off.
inline int decide(bool clip_enable, u8 a, u8 b, u8 c) {
  using R = GeVertexRunOut;
  const u8 any = a | b | c, all = a & b & c;
  if (any & R::kRange) return kDropOutOfRange;
  if (all & R::kWNeg) return kDropWNeg;
  if (!clip_enable && (any & (R::kFar | R::kNear))) return kDropZOut;
  if (all & (R::kFar | R::kNear)) return kDropZSame;
  if (all & R::kIn) return (all & R::kWPos) ? kDraw : kDropCwLow;
  return (all & R::kOut) ? kDropNearAll : kClip;
}

// What the assembly of a PRIM's triangles reads: its vertices and the vertex state, the
// registers' (on the calling thread) or a snapshot's (a GeTriangleRuns record, on any).
struct TriSource {
  const GeVertexDecoder& dec;
  u8* ram;
  u32 vbase, ibase;
  const GeVertexSnap* snap;  // null: the registers
  bool clip_enable;
  bool traced;

  void clip_vertex(u32 i, GeClipVertex& c) const {
    if (snap) {
      GeVertexRunOut::clip_vertex(*snap, dec, ram, vbase, ibase, i, c);
    } else {
      GeVertexRunOut::clip_vertex(dec, ram, vbase, ibase, i, c);
    }
  }
  int out_of_range(GeClipVertex& v) const { return snap ? clip_vtx_out_of_range(*snap, v) : clip_vtx_out_of_range(v); }
  void project(const GeClipVertex& c, GeScreenVertex& s) const {
    snap ? project_cvtx(*snap, c, s) : project_cvtx(c, s);
  }
};

// A triangle's line in the primitive trace: vertex numbers at, decided d.
void trace_tri(const TriSource& src, u32 i, int d, const u32* at) {
  GeClipVertex v[3];
  for (int k = 0; k < 3; ++k) src.clip_vertex(at[k], v[k]);
  ge_prim_trace_tri(i, d, v);
}

// Sutherland-Hodgman against z + w >= 0; the polygon is drawn as a fan around its first
// output, skipping triangles that touch an output that cannot be drawn; each goes to out.
template <typename Out>
void clip_near(const TriSource& src, const GeClipVertex* v, Out&& out) {
  GeClipVertex o[4];
  int m = 0;
  for (int e = 0; e < 3; ++e) {
    const GeClipVertex& p = v[e];
    const GeClipVertex& q = v[(e + 1) % 3];
    const f32 dp = p.z + p.w, dq = q.z + q.w;
    const bool pin = dp >= 0.0f, qin = dq >= 0.0f;
    if (pin && m < 4) o[m++] = p;
    if (pin != qin && m < 4) clip_lerp_cvtx(p, q, dp / (dp - dq), o[m++]);
  }
  if (m < 3) return;
  GeScreenVertex s[4];
  int bad[4];
  for (int k = 0; k < m; ++k) {
    bad[k] = !(o[k].w > 0.001f) ? 1 : src.out_of_range(o[k]);
    if (!bad[k]) src.project(o[k], s[k]);
  }
  if (src.traced) ge_prim_trace_clip(m, o, bad, s);
  if (bad[0]) return;
  for (int k = 2; k < m; ++k)
    if (!bad[k - 1] && !bad[k]) out(s[0], s[k - 1], s[k]);
}

// The triangles of a PRIM of TYPE whose last vertices are i0 .. i1 - 1, from a run that holds
// vertex v in slot kKeep + v - made_first (a fan's first vertex in centre), each decided
// (counted in decisions) and given to out(a, b, c) when drawn as it is, to clipped(a, b, c)
// for each triangle of it clipped at the near plane.
template <u32 TYPE, typename Out, typename Clipped>
void assemble(const TriSource& src, const GeVertexRunOut& run, u32 made_first, u32 i0, u32 i1,
              const GeScreenVertex& centre, u8 centre_facts, const bool* swap, u32* decisions, Out&& out,
              Clipped&& clipped) {
  constexpr int kKeep = GeVertexRunOut::kKeep;
  for (u32 i = i0; i < i1; ++i) {
    if (TYPE == kPrimTriangles && (i - 2) % 3 != 0) continue;
    const int slot = kKeep + (int)(i - made_first);
    // The triangle's vertex numbers, screen vertices and facts.
    u32 at[3] = {TYPE == kPrimFan ? 0 : i - 2, i - 1, i};
    const GeScreenVertex* s[3] = {TYPE == kPrimFan ? &centre : &run.screen(slot - 2), &run.screen(slot - 1),
                                  &run.screen(slot)};
    u8 f[3] = {TYPE == kPrimFan ? centre_facts : run.facts(slot - 2), run.facts(slot - 1), run.facts(slot)};
    if (swap[TYPE == kPrimStrip && (i & 1) ? 1 : 0]) {
      std::swap(at[0], at[1]);
      std::swap(s[0], s[1]);
      std::swap(f[0], f[1]);
    }
    const int d = decide(src.clip_enable, f[0], f[1], f[2]);
    ++decisions[d];
    if (d == kDraw) {
      if (src.traced) trace_tri(src, i, d, at);
      out(*s[0], *s[1], *s[2]);
      continue;
    }
    ++g_ge_stat.near;
    if (src.traced) trace_tri(src, i, d, at);
    if (d == kClip) {
      GeClipVertex v[3];
      for (int k = 0; k < 3; ++k) src.clip_vertex(at[k], v[k]);
      clip_near(src, v, clipped);
    }
  }
}

// Whether every triangle of a run whose last vertices are i0 .. i1 - 1 is drawn as it is, as
// assemble would decide it, with finite positions: no vertex it uses is out of range, beyond a
// depth plane or of clip w below 0, and each is in front of the near plane with clip w above
// 0.001 (a fan's centre too), so that decide gives kDraw for any three of them.
template <u32 TYPE>
bool all_drawn(const GeVertexRunOut& run, u32 made_first, u32 i0, u32 i1, const GeScreenVertex& centre,
               u8 centre_facts) {
  using R = GeVertexRunOut;
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), inf = _mm_set1_ps(INFINITY);
  auto finite = [&](const GeScreenVertex& v) { return _mm_cmplt_ps(_mm_and_ps(_mm_loadu_ps(&v.x), magnitude), inf); };
  u8 any = 0, all = 0xFF;
  __m128 ok = _mm_castsi128_ps(_mm_set1_epi32(-1));
  if (TYPE == kPrimFan) {
    any = all = centre_facts;
    ok = finite(centre);
  }
  const int first = R::kKeep + (int)(i0 - made_first) - (TYPE == kPrimFan ? 1 : 2);
  const int last = R::kKeep + (int)(i1 - 1 - made_first);
  for (int k = first; k <= last; ++k) {
    any |= run.facts(k);
    all &= run.facts(k);
    ok = _mm_and_ps(ok, finite(run.screen(k)));
  }
  return !(any & (R::kRange | R::kFar | R::kNear | R::kWNeg)) && (all & (R::kIn | R::kWPos)) == (R::kIn | R::kWPos) &&
         _mm_movemask_ps(ok) == 0xF;
}

// The triangles of a run whose last vertices are i0 .. i1 - 1, each given to out(a, b, c) as
// assemble gives it when every one is drawn as it is (all_drawn).
template <u32 TYPE, typename Out>
[[gnu::always_inline]] inline void each_drawn(const GeVertexRunOut& run, u32 made_first, u32 i0, u32 i1,
                                              const GeScreenVertex& centre, const bool* swap, Out&& out) {
  constexpr int kKeep = GeVertexRunOut::kKeep;
  for (u32 i = i0; i < i1; ++i) {
    if (TYPE == kPrimTriangles && (i - 2) % 3 != 0) continue;
    const int slot = kKeep + (int)(i - made_first);
    const GeScreenVertex* s[3] = {TYPE == kPrimFan ? &centre : &run.screen(slot - 2), &run.screen(slot - 1),
                                  &run.screen(slot)};
    if (swap[TYPE == kPrimStrip && (i & 1) ? 1 : 0]) std::swap(s[0], s[1]);
    out(s[0], s[1], s[2]);
  }
}

// The triangles of a PRIM, made and drawn here, run after run.
template <u32 TYPE>
void draw_tris_here(const PrimVerts& pv, u32 used, bool traced) {
  constexpr int kKeep = GeVertexRunOut::kKeep;
  const TriSource src{pv.dec, pv.ram, pv.vbase, pv.ibase, nullptr, g_ge.clip_enable != 0, traced};
  const bool swap[2] = {cull_swap(0), cull_swap(1)};
  GeVertexRunOut run;
  // A fan's first vertex, kept while the runs move on.
  GeScreenVertex centre{};
  u8 centre_facts = 0;
  // A run's triangles drawn as they are wait here and go to the rasteriser together, in order
  // (ge_backend_draw_finite_triangles): before a clipped triangle is drawn and before the run is made again
  // (they point into it). Traced, each goes at once, so that its pixels follow its trace line.
  const GeScreenVertex* waiting[3 * kGeRunVertices];
  int n_waiting = 0;
  auto hand = [&] {
    if (n_waiting) ge_backend_draw_finite_triangles(waiting, n_waiting, 1);
    n_waiting = 0;
  };
  auto out = [&](const GeScreenVertex& a, const GeScreenVertex& b, const GeScreenVertex& c) {
    if (traced) {
      tri_out(a, b, c, 1);
    } else if (finite_pos3(a, b, c)) {
      const GeScreenVertex** to = waiting + 3 * n_waiting++;
      to[0] = &a;
      to[1] = &b;
      to[2] = &c;
    }
  };
  auto clipped = [&](const GeScreenVertex& a, const GeScreenVertex& b, const GeScreenVertex& c) {
    hand();
    tri_out(a, b, c, 1);
  };
  for (u32 first = 0; first < used; first += kGeRunVertices) {
    const int n = (int)std::min<u32>(used - first, kGeRunVertices);
    run.make(pv.dec, pv.ram, pv.vbase, pv.ibase, first, n);
    if (TYPE == kPrimFan && first == 0) {
      centre = run.screen(kKeep);
      centre_facts = run.facts(kKeep);
    }
    const u32 i0 = std::max<u32>(first, 2), i1 = first + (u32)n;
    if (!traced && i0 < i1 && all_drawn<TYPE>(run, first, i0, i1, centre, centre_facts)) {
      // assemble's triangles, each decided kDraw and finite.
      each_drawn<TYPE>(run, first, i0, i1, centre, swap,
                       [&](const GeScreenVertex* a, const GeScreenVertex* b, const GeScreenVertex* c) {
                         const GeScreenVertex** to = waiting + 3 * n_waiting++;
                         to[0] = a;
                         to[1] = b;
                         to[2] = c;
                       });
      s_decisions[kDraw] += (u32)n_waiting;
    } else {
      assemble<TYPE>(src, run, first, i0, i1, centre, centre_facts, swap, s_decisions, out, clipped);
    }
    hand();
  }
}

// A PRIM of at least this many vertices is offered to the software rasteriser whole, its runs
// made by the rasteriser's threads: below, its few triangles would not pay for a chunk of
// their own.
constexpr u32 kHandOverVertices = 9;

// True when the software rasteriser took the PRIM whole.
bool hand_over(const PrimVerts& pv, u32 type, u32 used) {
  GeTriangleRuns prim;
  prim.dec = pv.dec;
  prim.ram = pv.ram;
  prim.vaddr = pv.vbase;
  prim.iaddr = pv.ibase;
  prim.type = type;
  prim.vertices = used;
  prim.swap[0] = cull_swap(0);
  prim.swap[1] = cull_swap(1);
  prim.clip_enable = g_ge.clip_enable != 0;
  prim.state_version = ge_vertex_snap_version();
  return ge_backend_queue_triangle_runs(prim);
}

void draw_tris_3d(const PrimVerts& pv, u32 type, u32 count) {
  const bool traced = g_ge_prim_trace.any && ge_prim_trace_tris();
  // Only vertices of whole triangles are transformed.
  const u32 used = count < 3 ? 0 : type == kPrimTriangles ? count - count % 3 : count;
  if (!traced && used >= kHandOverVertices && hand_over(pv, type, used)) return;
  switch (type) {
    case kPrimTriangles: draw_tris_here<kPrimTriangles>(pv, used, traced); break;
    case kPrimStrip: draw_tris_here<kPrimStrip>(pv, used, traced); break;
    default: draw_tris_here<kPrimFan>(pv, used, traced); break;
  }
  if (traced) ge_prim_trace_end(s_decisions);
}

template <u32 TYPE>
void triangle_run(const GeTriangleRuns& prim, const GeVertexSnap& snap, u32 r, const GeTriangleSink& sink) {
  constexpr int kKeep = GeVertexRunOut::kKeep;
  const TriSource src{prim.dec, prim.ram, prim.vaddr, prim.iaddr, &snap, prim.clip_enable, false};
  // Vertices s .. e - 1 are the run's own; a strip's or fan's run after the first makes the two
  // before again.
  const u32 per = prim.run_vertices();
  const u32 s = r * per, e = std::min(s + per, prim.vertices);
  const u32 made_first = TYPE != kPrimTriangles && r > 0 ? s - 2 : s;
  GeVertexRunOut run;
  run.make_alone(snap, prim.dec, prim.ram, prim.vaddr, prim.iaddr, made_first, (int)(e - made_first), (int)(e - s));
  GeScreenVertex centre{};
  u8 centre_facts = 0;
  if (TYPE == kPrimFan) {
    if (r == 0) {
      centre = run.screen(kKeep);
      centre_facts = run.facts(kKeep);
    } else {
      GeClipVertex c;
      src.clip_vertex(0, c);
      centre_facts = GeVertexRunOut::facts_of(c);
      src.project(c, centre);
    }
  }
  if (sink.vertices)
    sink.vertices(sink.ctx, &run.screen(kKeep), run.screen_bytes(kKeep, kKeep + (int)(e - made_first)));
  const u32 i0 = std::max<u32>(s, 2);
  // The vertex numbers from the first triangle's last (a list's runs are whole triangles): the
  // slots all_drawn reads are then all the run's.
  const u32 i_first = TYPE == kPrimTriangles ? s + 2 : i0;
  if (i_first < e && all_drawn<TYPE>(run, made_first, i_first, e, centre, centre_facts)) {
    each_drawn<TYPE>(run, made_first, i0, e, centre, prim.swap,
                     [&sink](const GeScreenVertex* a, const GeScreenVertex* b, const GeScreenVertex* c) {
                       sink.tri(sink.ctx, a, b, c);
                     });
    return;
  }
  u32 decisions[8] = {};
  auto out = [&sink](const GeScreenVertex& a, const GeScreenVertex& b, const GeScreenVertex& c) {
    if (finite_pos3(a, b, c)) sink.tri(sink.ctx, &a, &b, &c);
  };
  assemble<TYPE>(src, run, made_first, i0, e, centre, centre_facts, prim.swap, decisions, out, out);
}

}  // namespace

void draw_prim(u32 word) {
  ge_prim_trace_read();
  const u32 count = word & 0xFFFF;
  const u32 type = (word >> 16) & 7;
  const PrimVerts pv{ge_vertex_decoder(g_ge.vertex_type), ge_ram(), g_ge.vertex_addr, g_ge.index_addr};
  const GeVertexLayout& l = pv.l;
  advance(l, count);
  for (u32& d : s_decisions) d = 0;
  if (g_ge_prim_trace.any) ge_prim_trace_begin(l, word, pv.vbase, pv.ibase);

  if (l.through) {
    draw_through(pv, type, count);
    return;
  }
  if (l.weight_count && type != 7) ++g_ge_stat.skin;
  switch (type) {
    case kPrimPoints: draw_points_3d(pv, count); break;
    case kPrimLines:
    case kPrimLineStrip: draw_lines_3d(pv, type, count); break;
    case kPrimTriangles:
    case kPrimStrip:
    case kPrimFan: draw_tris_3d(pv, type, count); break;
    case kPrimSprites: draw_sprites_3d(pv, count); break;
    default: break;
  }
}

void ge_draw_prim(u8* ram, u32 word) {
  const u64 t0 = g_prof_on ? ge_prof_now_tk() : 0;
  ge_set_ram(ram);
  ge_state_ensure_init();
  const GeVertexLayout& l = ge_vertex_decoder(g_ge.vertex_type).layout;
  ++g_ge_state_gen;

  const u32 type = (word >> 16) & 7;
  if ((g_gfx.skip_lines && (type == kPrimLines || type == kPrimLineStrip)) ||
      (g_gfx.skip_points && type == kPrimPoints)) {
    advance(l, word & 0xFFFF);
    if (g_prof_on) g_prof_prim_tk += ge_prof_now_tk() - t0;
    return;
  }

  const Saved saved = save_state();
  apply_overrides();
  {
    const GeBackendPrimBatch batch;  // a backend may draw the command's primitives together
    draw_prim(word);
  }
  ++g_ge_state_gen;
  restore_state(saved);

  if (g_prof_on) g_prof_prim_tk += ge_prof_now_tk() - t0;
  ++g_ge_prim_count;
}

void ge_triangle_run(const GeTriangleRuns& prim, const GeVertexSnap& snap, u32 r, const GeTriangleSink& sink) {
  switch (prim.type) {
    case kPrimTriangles: triangle_run<kPrimTriangles>(prim, snap, r, sink); break;
    case kPrimStrip: triangle_run<kPrimStrip>(prim, snap, r, sink); break;
    default: triangle_run<kPrimFan>(prim, snap, r, sink); break;
  }
}

const u32* ge_prim_last_decisions() { return s_decisions; }

void ge_prim_reset() {
  ge_prim_trace_reset();
  ge_transform_reset();
}
