// The vertex pipeline of transformed vertices (see ge_transform.h). Matrices apply to row
// vectors: a 3x4 matrix m0..m11 takes (x, y, z) to (x m0 + y m3 + z m6 + m9, ...).
#include "runtime/ge/frontend/ge_transform.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdlib>

#include "runtime/ge/frontend/ge_env.h"
#include "runtime/ge/frontend/ge_formats.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/platform/switches.h"

namespace {

int s_nofog = -1;    // SR_NOFOG, -1 until read
int s_nolight = -1;  // SR_NOLIGHT

struct Vec3 {
  f32 x, y, z;
};

// The three components side by side in SSE lanes, each summed in the same order as
// x m0 + y m3 + z m6 + m9, so the result is the same to the bit.
inline Vec3 mul34(const f32* m, Vec3 p) {
  const __m128 r = _mm_add_ps(
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.x), _mm_setr_ps(m[0], m[1], m[2], 0.0f)),
                            _mm_mul_ps(_mm_set1_ps(p.y), _mm_setr_ps(m[3], m[4], m[5], 0.0f))),
                 _mm_mul_ps(_mm_set1_ps(p.z), _mm_setr_ps(m[6], m[7], m[8], 0.0f))),
      _mm_setr_ps(m[9], m[10], m[11], 0.0f));
  alignas(16) f32 out[4];
  _mm_store_ps(out, r);
  return {out[0], out[1], out[2]};
}
// A 3x4 matrix as four aligned rows (lane 3 zero): x, y and z multiply rows 0-2, row 3 adds.
struct Rows {
  alignas(16) f32 r[4][4];
  void set(const f32* m) {
    for (int i = 0; i < 4; ++i) {
      for (int c = 0; c < 3; ++c) r[i][c] = m[3 * i + c];
      r[i][3] = 0.0f;
    }
  }
};
// mul34 on a position held in lanes 0-2, the same operations in the same order.
inline __m128 mul34(const Rows& m, __m128 p) {
  return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(p, p, 0x00), _mm_load_ps(m.r[0])),
                                          _mm_mul_ps(_mm_shuffle_ps(p, p, 0x55), _mm_load_ps(m.r[1]))),
                               _mm_mul_ps(_mm_shuffle_ps(p, p, 0xAA), _mm_load_ps(m.r[2]))),
                    _mm_load_ps(m.r[3]));
}
inline f32 lane2(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 0xAA)); }
inline Vec3 vec3_of(__m128 v) {
  return {_mm_cvtss_f32(v), _mm_cvtss_f32(_mm_shuffle_ps(v, v, 0x55)), lane2(v)};
}

// mul33 through the rows 0-2 of a 3x4 matrix, in SSE lanes in the same order.
inline Vec3 mul33(const Rows& m, Vec3 p) {
  return vec3_of(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.x), _mm_load_ps(m.r[0])),
                                       _mm_mul_ps(_mm_set1_ps(p.y), _mm_load_ps(m.r[1]))),
                            _mm_mul_ps(_mm_set1_ps(p.z), _mm_load_ps(m.r[2]))));
}
f32 dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Normalised when the squared length is above 0; a zero vector is left as it is.
// The three divides side by side in SSE lanes (each lane divides as the scalar would).
Vec3 normalised(Vec3 v) {
  f32 l2 = dot(v, v);
  if (!(l2 > 0.0f)) return v;
  f32 l = std::sqrt(l2);
  return vec3_of(_mm_div_ps(_mm_setr_ps(v.x, v.y, v.z, 0.0f), _mm_set1_ps(l)));
}

// Channel c (0 red, 1 green, 2 blue) of a raw 24-bit RGB word as a fraction of 255; 0 for
// c = 3.
f32 chan(u32 rgb, int c) { return c < 3 ? (f32)((rgb >> (8 * c)) & 0xFF) / 255.0f : 0.0f; }

s32 clamp_byte(s32 v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

f32 fog_factor(f32 view_z) {
  if (!ge.fog_enable || ge_env_once(s_nofog, Switch::SR_NOFOG)) return 1.0f;
  f32 e = ge.fog_end, s = ge.fog_slope;
  if (!std::isfinite(e)) return (s != 0.0f && std::signbit(e) == std::signbit(s)) ? 1.0f : 0.0f;
  if (!std::isfinite(s)) s = std::copysign(262144.0f, s);
  f32 f = (view_z + e) * s;
  if (!(f > 0.0f)) return 0.0f;
  return f < 1.0f ? f : 1.0f;
}

// The viewport and screen offset as floats.
struct Viewport {
  f32 xs, ys, zs, xc, yc, zc, ox, oy;
};

// What every vertex of a state uses, decoded once per state change: the viewport, and the
// material, ambient and light colours as fractions of 255 (each exactly as chan() gives it).
struct VertexConsts {
  u32 gen = 0;
  bool valid = false;
  Viewport vp;
  Rows world, view;
  alignas(16) f32 proj[16];
  // Red, green and blue in lanes 0-2 (lane 3 zero), for colour sums done three lanes at once.
  alignas(16) f32 mat_ambient[4], mat_diffuse[4], mat_specular[4], emissive[4], ambient[4];
  alignas(16) f32 light_ambient[4][4], light_diffuse[4][4], light_specular[4][4];
  // Directional lights: the normalised direction, and the half vector towards the viewer
  // with its length (half_len 0 when the half vector is zero).
  Vec3 light_dir[4], light_half[4];
  f32 half_len[4];
  // The normalised directions texture-map mode 2 projects the normal on.
  Vec3 shade_u, shade_v;
};
VertexConsts s_consts;

__attribute__((noinline)) void rebuild_consts() {
  VertexConsts& k = s_consts;
  k.valid = true;
  k.world.set(ge.world);
  k.view.set(ge.view);
  for (int i = 0; i < 16; ++i) k.proj[i] = ge.proj[i];
  k.gen = g_ge_state_gen;
  k.vp = {ge_float24(ge.vp_x_scale),  ge_float24(ge.vp_y_scale),  ge_float24(ge.vp_z_scale),
          ge_float24(ge.vp_x_center), ge_float24(ge.vp_y_center), ge_float24(ge.vp_z_center),
          (f32)(ge.offset_x & 0xFFFF) / 16.0f, (f32)(ge.offset_y & 0xFFFF) / 16.0f};
  for (int c = 0; c < 4; ++c) {
    k.mat_ambient[c] = chan(ge.mat_color, c);
    k.mat_diffuse[c] = chan(ge.mat_diffuse, c);
    k.mat_specular[c] = chan(ge.mat_specular, c);
    k.emissive[c] = chan(ge.mat_emissive, c);
    k.ambient[c] = chan(ge.ambient_color, c);
    for (int i = 0; i < 4; ++i) {
      k.light_ambient[i][c] = chan(ge.light_ambient[i], c);
      k.light_diffuse[i][c] = chan(ge.light_diffuse[i], c);
      k.light_specular[i][c] = chan(ge.light_specular[i], c);
    }
  }
  for (int i = 0; i < 4; ++i) {
    const Vec3 l = normalised({ge.light_pos[i][0], ge.light_pos[i][1], ge.light_pos[i][2]});
    const Vec3 h{l.x, l.y, l.z + 1.0f};
    const f32 h2 = dot(h, h);
    k.light_dir[i] = l;
    k.light_half[i] = h;
    k.half_len[i] = h2 > 0.0f ? std::sqrt(h2) : 0.0f;
  }
  const f32* lu = ge.light_pos[ge.tex_shade_ls & 3];
  const f32* lv = ge.light_pos[(ge.tex_shade_ls >> 8) & 3];
  k.shade_u = normalised({lu[0], lu[1], lu[2]});
  k.shade_v = normalised({lv[0], lv[1], lv[2]});
}

inline const VertexConsts& consts() {
  if (!s_consts.valid || s_consts.gen != g_ge_state_gen) rebuild_consts();
  return s_consts;
}

const Viewport& viewport() { return consts().vp; }

// x xs / w + xc for x, y and z in SSE lanes.
void screen_pos(GeClipVertex& v, const Viewport& vp) {
  const Vec3 s = vec3_of(_mm_add_ps(
      _mm_div_ps(_mm_mul_ps(_mm_setr_ps(v.x, v.y, v.z, 0.0f), _mm_setr_ps(vp.xs, vp.ys, vp.zs, 0.0f)),
                 _mm_set1_ps(v.w)),
      _mm_setr_ps(vp.xc, vp.yc, vp.zc, 0.0f)));
  v.sx = s.x;
  v.sy = s.y;
  v.sz = s.z;
}

// The guard-band test of a projected position for the clip-enable setting.
bool outside_band(const GeClipVertex& v) {
  if (ge.clip_enable) return v.sx < 0.0f || v.sy < 0.0f || v.sx >= kGeGuardMax || v.sy >= kGeGuardMax;
  return v.sx < 0.0f || v.sy < 0.0f || v.sx > kGeGuardMax || v.sy >= kGeGuardMax || v.sz < 0.0f ||
         v.sz >= 65536.0f;
}

bool finite4(const GeClipVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// pow(x, y) remembered for the last input: the vertices of a flat surface under a directional
// light repeat their n.l and n.h, and the library call is the dearest step of lighting.
struct PowMemo {
  f32 x = -1.0f, y = 0.0f, r = 0.0f;  // x < 0 never comes: the inputs are 0 or positive
  f32 operator()(f32 in, f32 power) {
    if (in != x || power != y) {
      x = in;
      y = power;
      r = std::pow(in, power);
    }
    return r;
  }
};
PowMemo s_pow_diffuse[4], s_pow_specular[4];

// The lit colour of a vertex: world position wp, vertex colour (r, g, b, a), skinned normal.
// The colour sums run with red, green and blue side by side in SSE lanes, each lane with the
// operations and order of the one-channel formula, so every channel is the same to the bit.
void light_vertex(const VertexConsts& kc, Vec3 wp, Vec3 skinned_nrm, GeClipVertex& o) {
  Vec3 n = normalised(mul33(kc.world, skinned_nrm));
  const u32 upd = ge.mat_update;
  const __m128 vc = _mm_div_ps(_mm_cvtepi32_ps(_mm_setr_epi32(o.r, o.g, o.b, 0)), _mm_set1_ps(255.0f));
  const __m128 ma = (upd & 1) ? vc : _mm_load_ps(kc.mat_ambient);
  const __m128 md = (upd & 2) ? vc : _mm_load_ps(kc.mat_diffuse);
  const __m128 ms = (upd & 4) ? vc : _mm_load_ps(kc.mat_specular);
  __m128 c = _mm_add_ps(_mm_load_ps(kc.emissive), _mm_mul_ps(_mm_load_ps(kc.ambient), ma));
  s32 alpha = (upd & 1) ? o.a : (ge.mat_alpha_set ? (s32)(ge.mat_alpha & 0xFF) : 255);
  o.a = clamp_byte((alpha * (s32)(ge.ambient_alpha & 0xFF) + 127) / 255);

  const f32 power = ge.mat_spec_power;
  for (int i = 0; i < 4; ++i) {
    if (!ge.light_enable[i]) continue;
    const u32 kind = ge.light_type[i] & 3;
    const u32 shape = (ge.light_type[i] >> 8) & 3;
    Vec3 l;
    f32 f = 1.0f;
    if (shape == 0) {
      l = kc.light_dir[i];
    } else {
      const Vec3 p{ge.light_pos[i][0], ge.light_pos[i][1], ge.light_pos[i][2]};
      // Point light; spot lights are lit the same way, without their cone.
      Vec3 d{p.x - wp.x, p.y - wp.y, p.z - wp.z};
      f32 d2 = dot(d, d);
      f32 dist = std::sqrt(d2);
      const f32* att = ge.light_att[i];
      f32 a = att[0] + att[1] * dist + att[2] * dist * dist;
      if (a > 0.0f) {
        const f32 r = 1.0f / a;  // positive, so min(1, r) needs no not-a-number rule
        f = r < 1.0f ? r : 1.0f;
      }
      l = d2 > 0.0f ? vec3_of(_mm_div_ps(_mm_setr_ps(d.x, d.y, d.z, 0.0f), _mm_set1_ps(dist))) : d;
    }
    // max(0, l.n) with not-a-number and -0 giving +0, as fmax(0, x) does.
    const f32 ln = dot(l, n);
    f32 ndl = ln > 0.0f ? ln : 0.0f;
    if (kind == 2 && power > 0.0f) ndl = s_pow_diffuse[i](ndl, power);
    // c += f x (light ambient x ma + ndl x light diffuse x md)
    const __m128 lit = _mm_add_ps(_mm_mul_ps(_mm_load_ps(kc.light_ambient[i]), ma),
                                  _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(ndl), _mm_load_ps(kc.light_diffuse[i])), md));
    c = _mm_add_ps(c, _mm_mul_ps(_mm_set1_ps(f), lit));
    if ((kind & 1) && ndl > 0.0f) {
      Vec3 h;
      f32 hl;
      if (shape == 0) {
        h = kc.light_half[i];
        hl = kc.half_len[i];
      } else {
        h = {l.x, l.y, l.z + 1.0f};
        const f32 h2 = dot(h, h);
        hl = h2 > 0.0f ? std::sqrt(h2) : 0.0f;
      }
      if (hl > 0.0f) {
        f32 s = dot(h, n) / hl;
        if (s > 0.0f) {
          if (power > 0.0f) s = s_pow_specular[i](s, power);
          // c += f x s x light specular x ms
          c = _mm_add_ps(c, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(f * s), _mm_load_ps(kc.light_specular[i])), ms));
        }
      }
    }
  }
  // Each channel x 255 + 0.5, truncated and clamped to 0..255: max against 0 turns
  // not-a-number into 0, min against 255 caps.
  const __m128 v = _mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  const __m128i b = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
  alignas(16) s32 out[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(out), b);
  o.r = out[0];
  o.g = out[1];
  o.b = out[2];
}

}  // namespace

void ge_transform_reset() {
  s_nofog = -1;
  s_nolight = -1;
  s_consts.valid = false;
}

void transform_vertex(const GeVertexData& d, const GeVertexLayout& l, GeClipVertex& o) {
  ++g_ge_stat.xform;
  const u64 t0 = g_prof_on ? ge_prof_now_tk() : 0;

  // Model position, skinned when the vertex has weights.
  Vec3 mp{d.x, d.y, d.z};
  const int skinned = l.weight_count != 0;
  if (skinned) ge_skin_pos(d.w, l.weight_count, mp.x, mp.y, mp.z);
  const VertexConsts& kc = consts();
  const __m128 wp4 = mul34(kc.world, _mm_setr_ps(mp.x, mp.y, mp.z, 0.0f));
  const __m128 vp4 = mul34(kc.view, wp4);
  // Clip = view x proj, x p0 + y p4 + z p8 + p12 and so on, the four components in SSE lanes.
  const f32* p = kc.proj;
  const __m128 clip =
      _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(vp4, vp4, 0x00), _mm_load_ps(p)),
                                       _mm_mul_ps(_mm_shuffle_ps(vp4, vp4, 0x55), _mm_load_ps(p + 4))),
                            _mm_mul_ps(_mm_shuffle_ps(vp4, vp4, 0xAA), _mm_load_ps(p + 8))),
                 _mm_load_ps(p + 12));
  alignas(16) f32 c[4];
  _mm_store_ps(c, clip);
  o.x = c[0];
  o.y = c[1];
  o.z = c[2];
  o.w = c[3];

  o.fog = fog_factor(lane2(vp4));

  // The model-space normal, blended with the bones' 3x3 parts when skinned (not renormalised);
  // made when something needs it.
  bool have_nrm = false;
  Vec3 nrm{d.nx, d.ny, d.nz};
  auto normal = [&]() {
    if (!have_nrm && skinned) ge_skin_nrm(d.w, l.weight_count, nrm.x, nrm.y, nrm.z);
    have_nrm = true;
    return nrm;
  };

  // Texture coordinates in texels.
  const f32 tw = (f32)ge.tex_width, th = (f32)ge.tex_height;
  switch (ge.tex_map_mode & 3) {
    case 1: {
      Vec3 s{0.0f, 0.0f, 0.0f};
      switch ((ge.tex_map_mode >> 8) & 3) {
        case 0: s = mp; break;
        case 1: s.x = d.u; s.y = d.v; break;
        case 2: s = normalised(normal()); break;
        default: s = normal(); break;
      }
      Vec3 t = mul34(ge.tgen, s);
      f32 dz = t.z == 0.0f ? 1.0f : t.z;
      o.u = t.x / dz * tw;
      o.v = t.y / dz * th;
      break;
    }
    case 2: {
      Vec3 n = normalised(mul33(kc.world, normal()));
      o.u = (dot(n, kc.shade_u) + 1.0f) / 2.0f * tw;
      o.v = (dot(n, kc.shade_v) + 1.0f) / 2.0f * th;
      break;
    }
    default: {
      o.u = (d.u * ge.tex_scale_u + ge.tex_off_u) * tw;
      o.v = (d.v * ge.tex_scale_v + ge.tex_off_v) * th;
      break;
    }
  }

  o.r = d.r;
  o.g = d.g;
  o.b = d.b;
  o.a = d.a;
  if (ge.lighting_enable && !ge_env_once(s_nolight, Switch::SR_NOLIGHT)) light_vertex(kc, vec3_of(wp4), normal(), o);
  o.range = 0;
  o.far_flag = 0;
  o.near_flag = 0;
  f32 zn = o.z / o.w;
  if (zn >= kGeZFlagLimit) {
    o.far_flag = 1;
  } else if (zn <= -kGeZFlagLimit) {
    o.near_flag = 1;
  }

  screen_pos(o, kc.vp);
  if (ge.clip_enable) {
    if (o.z > -o.w && (o.sx < 0.0f || o.sy < 0.0f || o.sx >= kGeGuardMax || o.sy >= kGeGuardMax)) o.range = 1;
  } else if (outside_band(o)) {
    o.range = 1;
  }
  // A position that is not finite can never be drawn: it is out of range whatever the
  // comparisons above made of it.
  if (!finite4(o)) o.range = 1;

  if (g_prof_on) g_prof_xform_tk += ge_prof_now_tk() - t0;
}

void transform_vtx_clip(u32 addr, const GeVertexLayout& l, GeClipVertex& o) {
  GeVertexData d;
  ge_decode_vertex_general(addr, l, d);
  transform_vertex(d, l, o);
}

void project_cvtx(const GeClipVertex& c, GeScreenVertex& s) {
  const Viewport& vp = viewport();
  f32 iw = 1.0f / c.w;
  // x iw xs + xc - ox for x and y, and z iw zs + zc, in SSE lanes (z - 0 is z).
  const Vec3 p = vec3_of(_mm_sub_ps(
      _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_setr_ps(c.x, c.y, c.z, 0.0f), _mm_set1_ps(iw)),
                            _mm_setr_ps(vp.xs, vp.ys, vp.zs, 0.0f)),
                 _mm_setr_ps(vp.xc, vp.yc, vp.zc, 0.0f)),
      _mm_setr_ps(vp.ox, vp.oy, 0.0f, 0.0f)));
  s.x = p.x;
  s.y = p.y;
  f32 z = p.z;
  if (z < 0.0f) z = 0.0f;
  if (z > 65535.0f) z = 65535.0f;
  s.z = z;
  s.q = iw;
  s.u = c.u * iw;
  s.v = c.v * iw;
  s.fog = c.fog;
  s.r = c.r;
  s.g = c.g;
  s.b = c.b;
  s.a = c.a;
}

int transform_vertex_3d(const GeVertexData& d, const GeVertexLayout& l, GeScreenVertex& out) {
  GeClipVertex c;
  transform_vertex(d, l, c);
  if (!(c.w > 0.001f) || c.range != 0 || (!ge.clip_enable && (c.far_flag || c.near_flag))) {
    ++g_ge_stat.near;
    return 0;
  }
  project_cvtx(c, out);
  return 1;
}

int transform_vtx_3d(u32 addr, const GeVertexLayout& l, GeScreenVertex& out) {
  GeVertexData d;
  ge_decode_vertex_general(addr, l, d);
  return transform_vertex_3d(d, l, out);
}

void clip_lerp_cvtx(const GeClipVertex& a, const GeClipVertex& b, f32 t, GeClipVertex& o) {
  o.x = a.x + (b.x - a.x) * t;
  o.y = a.y + (b.y - a.y) * t;
  o.z = a.z + (b.z - a.z) * t;
  o.w = a.w + (b.w - a.w) * t;
  o.u = a.u + (b.u - a.u) * t;
  o.v = a.v + (b.v - a.v) * t;
  o.fog = a.fog + (b.fog - a.fog) * t;
  o.r = a.r + ge_f2i((f32)(b.r - a.r) * t);
  o.g = a.g + ge_f2i((f32)(b.g - a.g) * t);
  o.b = a.b + ge_f2i((f32)(b.b - a.b) * t);
  o.a = a.a + ge_f2i((f32)(b.a - a.a) * t);
  o.range = 2;
  o.far_flag = 0;
  o.near_flag = 0;
  o.sx = o.sy = o.sz = 0.0f;
}

int clip_vtx_out_of_range(GeClipVertex& v) {
  if (v.range != 2) return 0;
  if (!(v.w > 0.001f)) return 1;
  screen_pos(v, viewport());
  if (!finite4(v)) return 1;
  return outside_band(v) ? 1 : 0;
}
