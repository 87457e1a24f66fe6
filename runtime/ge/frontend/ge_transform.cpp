// The vertex pipeline of transformed vertices (see ge_transform.h). Matrices apply to row
// vectors: a 3x4 matrix m0..m11 takes (x, y, z) to (x m0 + y m3 + z m6 + m9, ...).
#include "runtime/ge/frontend/ge_transform.h"

#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/ge/frontend/ge_env.h"
#include "runtime/ge/frontend/ge_formats.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/ge_simd.h"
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
  const __m128 r = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.x), _mm_setr_ps(m[0], m[1], m[2], 0.0f)),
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
inline Vec3 vec3_of(__m128 v) { return {_mm_cvtss_f32(v), _mm_cvtss_f32(_mm_shuffle_ps(v, v, 0x55)), lane2(v)}; }

// mul33 through the rows 0-2 of a 3x4 matrix, in SSE lanes in the same order.
inline Vec3 mul33(const Rows& m, Vec3 p) {
  return vec3_of(_mm_add_ps(
      _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.x), _mm_load_ps(m.r[0])), _mm_mul_ps(_mm_set1_ps(p.y), _mm_load_ps(m.r[1]))),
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
  // For four vertices at a time: each matrix element and light colour channel in all four
  // lanes.
  __m128 world4[4][3], view4[4][3], proj4[16];
  __m128 light_ambient4[4][3], light_diffuse4[4][3], light_specular4[4][3];
  // The viewport's scale, centre and screen offset with x, y and z in lanes 0-2 (lane 3 zero).
  __m128 vp_scale, vp_centre, vp_offset;
  // The registers the pipeline reads as they stand, so that a copy of the whole record makes
  // vertices without the register file.
  bool fog;       // fog on and not switched off (SR_NOFOG)
  bool lighting;  // lighting on and not switched off (SR_NOLIGHT)
  u32 clip_enable, mat_update, mat_alpha_set, mat_alpha, ambient_alpha, tex_map_mode;
  f32 fog_end, fog_slope, mat_spec_power;
  u32 light_enable[4], light_type[4];
  f32 light_pos[4][3], light_att[4][3];
  f32 tex_w, tex_h, tex_scale_u, tex_scale_v, tex_off_u, tex_off_v;
  f32 tgen[12];
  f32 bone[96];
  GeVertexDefaults defaults;
};
VertexConsts s_consts;

// The registers the record is built from, side by side (4-byte fields only, so no padding):
// while they stay the same, so does the record, however many commands came in between.
struct ConstsInputs {
  f32 world[12], view[12], proj[16];
  u32 vp[6], offset_x, offset_y;
  u32 mat_color, mat_diffuse, mat_specular, mat_emissive, ambient_color;
  u32 light_ambient[4], light_diffuse[4], light_specular[4], light_enable[4], light_type[4];
  f32 light_pos[4][3], light_att[4][3];
  u32 tex_shade_ls, fog_enable, lighting_enable, clip_enable, mat_update, mat_alpha_set, mat_alpha, ambient_alpha;
  u32 tex_map_mode, tex_width, tex_height, mat_color_set, reverse_normals;
  f32 fog_end, fog_slope, mat_spec_power, tex_scale_u, tex_scale_v, tex_off_u, tex_off_v;
  f32 tgen[12], bone[96];
};
ConstsInputs s_inputs;
// The version of the vertex state: it changes with the inputs.
u32 s_version = 0;

void inputs_of(ConstsInputs& in) {
  std::memcpy(in.world, g_ge.world, sizeof in.world);
  std::memcpy(in.view, g_ge.view, sizeof in.view);
  std::memcpy(in.proj, g_ge.proj, sizeof in.proj);
  const u32 vp[6] = {g_ge.vp_x_scale,  g_ge.vp_y_scale,  g_ge.vp_z_scale,
                     g_ge.vp_x_center, g_ge.vp_y_center, g_ge.vp_z_center};
  std::memcpy(in.vp, vp, sizeof vp);
  in.offset_x = g_ge.offset_x;
  in.offset_y = g_ge.offset_y;
  in.mat_color = g_ge.mat_color;
  in.mat_diffuse = g_ge.mat_diffuse;
  in.mat_specular = g_ge.mat_specular;
  in.mat_emissive = g_ge.mat_emissive;
  in.ambient_color = g_ge.ambient_color;
  std::memcpy(in.light_ambient, g_ge.light_ambient, sizeof in.light_ambient);
  std::memcpy(in.light_diffuse, g_ge.light_diffuse, sizeof in.light_diffuse);
  std::memcpy(in.light_specular, g_ge.light_specular, sizeof in.light_specular);
  std::memcpy(in.light_enable, g_ge.light_enable, sizeof in.light_enable);
  std::memcpy(in.light_type, g_ge.light_type, sizeof in.light_type);
  std::memcpy(in.light_pos, g_ge.light_pos, sizeof in.light_pos);
  std::memcpy(in.light_att, g_ge.light_att, sizeof in.light_att);
  in.tex_shade_ls = g_ge.tex_shade_ls;
  in.fog_enable = g_ge.fog_enable;
  in.lighting_enable = g_ge.lighting_enable;
  in.clip_enable = g_ge.clip_enable;
  in.mat_update = g_ge.mat_update;
  in.mat_alpha_set = g_ge.mat_alpha_set;
  in.mat_alpha = g_ge.mat_alpha;
  in.ambient_alpha = g_ge.ambient_alpha;
  in.tex_map_mode = g_ge.tex_map_mode;
  in.tex_width = g_ge.tex_width;
  in.tex_height = g_ge.tex_height;
  in.mat_color_set = g_ge.mat_color_set;
  in.reverse_normals = g_ge.reverse_normals;
  in.fog_end = g_ge.fog_end;
  in.fog_slope = g_ge.fog_slope;
  in.mat_spec_power = g_ge.mat_spec_power;
  in.tex_scale_u = g_ge.tex_scale_u;
  in.tex_scale_v = g_ge.tex_scale_v;
  in.tex_off_u = g_ge.tex_off_u;
  in.tex_off_v = g_ge.tex_off_v;
  std::memcpy(in.tgen, g_ge.tgen, sizeof in.tgen);
  std::memcpy(in.bone, g_ge.bone, sizeof in.bone);
}

f32 fog_factor(const VertexConsts& kc, f32 view_z) {
  if (!kc.fog) return 1.0f;
  f32 e = kc.fog_end, s = kc.fog_slope;
  if (!std::isfinite(e)) return (s != 0.0f && std::signbit(e) == std::signbit(s)) ? 1.0f : 0.0f;
  if (!std::isfinite(s)) s = std::copysign(262144.0f, s);
  f32 f = (view_z + e) * s;
  if (!(f > 0.0f)) return 0.0f;
  return f < 1.0f ? f : 1.0f;
}

void rebuild_consts() {
  VertexConsts& k = s_consts;
  k.valid = true;
  k.world.set(g_ge.world);
  k.view.set(g_ge.view);
  for (int i = 0; i < 16; ++i) k.proj[i] = g_ge.proj[i];
  k.gen = g_ge_state_gen;
  k.vp = {ge_float24(g_ge.vp_x_scale),           ge_float24(g_ge.vp_y_scale),          ge_float24(g_ge.vp_z_scale),
          ge_float24(g_ge.vp_x_center),          ge_float24(g_ge.vp_y_center),         ge_float24(g_ge.vp_z_center),
          (f32)(g_ge.offset_x & 0xFFFF) / 16.0f, (f32)(g_ge.offset_y & 0xFFFF) / 16.0f};
  for (int c = 0; c < 4; ++c) {
    k.mat_ambient[c] = chan(g_ge.mat_color, c);
    k.mat_diffuse[c] = chan(g_ge.mat_diffuse, c);
    k.mat_specular[c] = chan(g_ge.mat_specular, c);
    k.emissive[c] = chan(g_ge.mat_emissive, c);
    k.ambient[c] = chan(g_ge.ambient_color, c);
    for (int i = 0; i < 4; ++i) {
      k.light_ambient[i][c] = chan(g_ge.light_ambient[i], c);
      k.light_diffuse[i][c] = chan(g_ge.light_diffuse[i], c);
      k.light_specular[i][c] = chan(g_ge.light_specular[i], c);
    }
  }
  for (int i = 0; i < 4; ++i) {
    const Vec3 l = normalised({g_ge.light_pos[i][0], g_ge.light_pos[i][1], g_ge.light_pos[i][2]});
    const Vec3 h{l.x, l.y, l.z + 1.0f};
    const f32 h2 = dot(h, h);
    k.light_dir[i] = l;
    k.light_half[i] = h;
    k.half_len[i] = h2 > 0.0f ? std::sqrt(h2) : 0.0f;
  }
  const f32* lu = g_ge.light_pos[g_ge.tex_shade_ls & 3];
  const f32* lv = g_ge.light_pos[(g_ge.tex_shade_ls >> 8) & 3];
  k.shade_u = normalised({lu[0], lu[1], lu[2]});
  k.shade_v = normalised({lv[0], lv[1], lv[2]});
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 3; ++c) {
      k.world4[i][c] = _mm_set1_ps(k.world.r[i][c]);
      k.view4[i][c] = _mm_set1_ps(k.view.r[i][c]);
      k.light_ambient4[i][c] = _mm_set1_ps(k.light_ambient[i][c]);
      k.light_diffuse4[i][c] = _mm_set1_ps(k.light_diffuse[i][c]);
      k.light_specular4[i][c] = _mm_set1_ps(k.light_specular[i][c]);
    }
  }
  for (int i = 0; i < 16; ++i) k.proj4[i] = _mm_set1_ps(k.proj[i]);
  k.vp_scale = _mm_setr_ps(k.vp.xs, k.vp.ys, k.vp.zs, 0.0f);
  k.vp_centre = _mm_setr_ps(k.vp.xc, k.vp.yc, k.vp.zc, 0.0f);
  k.vp_offset = _mm_setr_ps(k.vp.ox, k.vp.oy, 0.0f, 0.0f);
  k.fog = g_ge.fog_enable && !ge_env_once(s_nofog, Switch::SR_NOFOG);
  k.lighting = g_ge.lighting_enable && !ge_env_once(s_nolight, Switch::SR_NOLIGHT);
  k.clip_enable = g_ge.clip_enable;
  k.mat_update = g_ge.mat_update;
  k.mat_alpha_set = g_ge.mat_alpha_set;
  k.mat_alpha = g_ge.mat_alpha;
  k.ambient_alpha = g_ge.ambient_alpha;
  k.tex_map_mode = g_ge.tex_map_mode;
  k.fog_end = g_ge.fog_end;
  k.fog_slope = g_ge.fog_slope;
  k.mat_spec_power = g_ge.mat_spec_power;
  std::memcpy(k.light_enable, g_ge.light_enable, sizeof k.light_enable);
  std::memcpy(k.light_type, g_ge.light_type, sizeof k.light_type);
  std::memcpy(k.light_pos, g_ge.light_pos, sizeof k.light_pos);
  std::memcpy(k.light_att, g_ge.light_att, sizeof k.light_att);
  k.tex_w = (f32)g_ge.tex_width;
  k.tex_h = (f32)g_ge.tex_height;
  k.tex_scale_u = g_ge.tex_scale_u;
  k.tex_scale_v = g_ge.tex_scale_v;
  k.tex_off_u = g_ge.tex_off_u;
  k.tex_off_v = g_ge.tex_off_v;
  std::memcpy(k.tgen, g_ge.tgen, sizeof k.tgen);
  std::memcpy(k.bone, g_ge.bone, sizeof k.bone);
  const GeVertexDefaults def = ge_vertex_defaults();
  k.defaults.r = def.r;
  k.defaults.g = def.g;
  k.defaults.b = def.b;
  k.defaults.a = def.a;
  k.defaults.reverse_normals = def.reverse_normals;
}

// The record for the current state: built again only when its inputs have changed since it
// was last built (the state generation moves with every command).
__attribute__((noinline)) void refresh_consts() {
  ConstsInputs in;
  inputs_of(in);
  if (s_consts.valid && std::memcmp(&in, &s_inputs, sizeof in) == 0) {
    s_consts.gen = g_ge_state_gen;
    return;
  }
  s_inputs = in;
  ++s_version;
  rebuild_consts();
}

inline const VertexConsts& consts() {
  if (!s_consts.valid || s_consts.gen != g_ge_state_gen) refresh_consts();
  return s_consts;
}

// x xs / w + xc for x, y and z in SSE lanes.
void screen_pos(GeClipVertex& v, const Viewport& vp) {
  const Vec3 s = vec3_of(
      _mm_add_ps(_mm_div_ps(_mm_mul_ps(_mm_setr_ps(v.x, v.y, v.z, 0.0f), _mm_setr_ps(vp.xs, vp.ys, vp.zs, 0.0f)),
                            _mm_set1_ps(v.w)),
                 _mm_setr_ps(vp.xc, vp.yc, vp.zc, 0.0f)));
  v.sx = s.x;
  v.sy = s.y;
  v.sz = s.z;
}

// The guard-band test of a projected position for the clip-enable setting.
bool outside_band(const VertexConsts& kc, const GeClipVertex& v) {
  if (kc.clip_enable) return v.sx < 0.0f || v.sy < 0.0f || v.sx >= kGeGuardMax || v.sy >= kGeGuardMax;
  return v.sx < 0.0f || v.sy < 0.0f || v.sx > kGeGuardMax || v.sy >= kGeGuardMax || v.sz < 0.0f || v.sz >= 65536.0f;
}

bool finite4(const GeClipVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// pow(x, y) remembered by the bits of its inputs: the vertices of a surface under a directional
// light repeat their n.l and n.h (a flat face, a column of a strip, the same mesh drawn again),
// and the library call is the dearest step of lighting. A table of 1,024 results, each in the
// entry the bits of x pick (the power seldom changes); a new pair takes its entry over.
class PowMemo {
 public:
  f32 operator()(f32 in, f32 power) {
    u32 x, y;
    std::memcpy(&x, &in, 4);
    std::memcpy(&y, &power, 4);
    Entry& e = entries_[(x * 0x9E3779B1u) >> 22];
    if (!e.used || e.x != x || e.y != y) e = {x, y, std::pow(in, power), true};
    return e.r;
  }

 private:
  struct Entry {
    u32 x = 0, y = 0;
    f32 r = 0.0f;
    bool used = false;
  };
  Entry entries_[1024];
};
// Each thread's own: runs are made on the rasteriser's threads too.
thread_local constinit __attribute__((tls_model("local-exec"))) PowMemo s_pow;

// The lit colour of a vertex: world position wp, vertex colour (r, g, b, a), skinned normal.
// The colour sums run with red, green and blue side by side in SSE lanes, each lane with the
// operations and order of the one-channel formula, so every channel is the same to the bit.
void light_vertex(const VertexConsts& kc, Vec3 wp, Vec3 skinned_nrm, GeClipVertex& o) {
  Vec3 n = normalised(mul33(kc.world, skinned_nrm));
  const u32 upd = kc.mat_update;
  const __m128 vc = _mm_div_ps(_mm_cvtepi32_ps(_mm_setr_epi32(o.r, o.g, o.b, 0)), _mm_set1_ps(255.0f));
  const __m128 ma = (upd & 1) ? vc : _mm_load_ps(kc.mat_ambient);
  const __m128 md = (upd & 2) ? vc : _mm_load_ps(kc.mat_diffuse);
  const __m128 ms = (upd & 4) ? vc : _mm_load_ps(kc.mat_specular);
  __m128 c = _mm_add_ps(_mm_load_ps(kc.emissive), _mm_mul_ps(_mm_load_ps(kc.ambient), ma));
  s32 alpha = (upd & 1) ? o.a : (kc.mat_alpha_set ? (s32)(kc.mat_alpha & 0xFF) : 255);
  o.a = clamp_byte((alpha * (s32)(kc.ambient_alpha & 0xFF) + 127) / 255);

  const f32 power = kc.mat_spec_power;
  for (int i = 0; i < 4; ++i) {
    if (!kc.light_enable[i]) continue;
    const u32 kind = kc.light_type[i] & 3;
    const u32 shape = (kc.light_type[i] >> 8) & 3;
    Vec3 l;
    f32 f = 1.0f;
    if (shape == 0) {
      l = kc.light_dir[i];
    } else {
      const Vec3 p{kc.light_pos[i][0], kc.light_pos[i][1], kc.light_pos[i][2]};
      // Point light; spot lights are lit the same way, without their cone.
      Vec3 d{p.x - wp.x, p.y - wp.y, p.z - wp.z};
      f32 d2 = dot(d, d);
      f32 dist = std::sqrt(d2);
      const f32* att = kc.light_att[i];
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
    if (kind == 2 && power > 0.0f) ndl = s_pow(ndl, power);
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
          if (power > 0.0f) s = s_pow(s, power);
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

namespace {

// One vertex through the pipeline, uncounted (transform_vertex counts and times it).
void transform_one(const VertexConsts& kc, const GeVertexData& d, const GeVertexLayout& l, GeClipVertex& o) {
  // Model position, skinned when the vertex has weights.
  Vec3 mp{d.x, d.y, d.z};
  const int skinned = l.weight_count != 0;
  if (skinned) ge_skin_pos(kc.bone, d.w, l.weight_count, mp.x, mp.y, mp.z);
  const __m128 wp4 = mul34(kc.world, _mm_setr_ps(mp.x, mp.y, mp.z, 0.0f));
  const __m128 vp4 = mul34(kc.view, wp4);
  // Clip = view x proj, x p0 + y p4 + z p8 + p12 and so on, the four components in SSE lanes.
  const f32* p = kc.proj;
  const __m128 clip = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(vp4, vp4, 0x00), _mm_load_ps(p)),
                                                       _mm_mul_ps(_mm_shuffle_ps(vp4, vp4, 0x55), _mm_load_ps(p + 4))),
                                            _mm_mul_ps(_mm_shuffle_ps(vp4, vp4, 0xAA), _mm_load_ps(p + 8))),
                                 _mm_load_ps(p + 12));
  alignas(16) f32 c[4];
  _mm_store_ps(c, clip);
  o.x = c[0];
  o.y = c[1];
  o.z = c[2];
  o.w = c[3];

  o.fog = fog_factor(kc, lane2(vp4));

  // The model-space normal, blended with the bones' 3x3 parts when skinned (not renormalised);
  // made when something needs it.
  bool have_nrm = false;
  Vec3 nrm{d.nx, d.ny, d.nz};
  auto normal = [&]() {
    if (!have_nrm && skinned) ge_skin_nrm(kc.bone, d.w, l.weight_count, nrm.x, nrm.y, nrm.z);
    have_nrm = true;
    return nrm;
  };

  // Texture coordinates in texels.
  const f32 tw = kc.tex_w, th = kc.tex_h;
  switch (kc.tex_map_mode & 3) {
    case 1: {
      Vec3 s{0.0f, 0.0f, 0.0f};
      switch ((kc.tex_map_mode >> 8) & 3) {
        case 0: s = mp; break;
        case 1:
          s.x = d.u;
          s.y = d.v;
          break;
        case 2: s = normalised(normal()); break;
        default: s = normal(); break;
      }
      Vec3 t = mul34(kc.tgen, s);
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
      o.u = (d.u * kc.tex_scale_u + kc.tex_off_u) * tw;
      o.v = (d.v * kc.tex_scale_v + kc.tex_off_v) * th;
      break;
    }
  }

  o.r = d.r;
  o.g = d.g;
  o.b = d.b;
  o.a = d.a;
  if (kc.lighting) light_vertex(kc, vec3_of(wp4), normal(), o);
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
  if (kc.clip_enable) {
    if (o.z > -o.w && (o.sx < 0.0f || o.sy < 0.0f || o.sx >= kGeGuardMax || o.sy >= kGeGuardMax)) o.range = 1;
  } else if (outside_band(kc, o)) {
    o.range = 1;
  }
  // A position that is not finite can never be drawn: it is out of range whatever the
  // comparisons above made of it.
  if (!finite4(o)) o.range = 1;
}

}  // namespace

void transform_vertex(const GeVertexData& d, const GeVertexLayout& l, GeClipVertex& o) {
  ++g_ge_stat.xform;
  const u64 t0 = g_prof_on ? ge_prof_now_tk() : 0;
  transform_one(consts(), d, l, o);
  if (g_prof_on) g_prof_xform_tk += ge_prof_now_tk() - t0;
}

void transform_vtx_clip(u32 addr, const GeVertexLayout& l, GeClipVertex& o) {
  GeVertexData d;
  ge_decode_vertex_general(addr, l, d);
  transform_vertex(d, l, o);
}

namespace {

void project(const VertexConsts& kc, const GeClipVertex& c, GeScreenVertex& s) {
  const f32 iw = 1.0f / c.w;
  // x iw xs + xc - ox for x and y, and z iw zs + zc, in SSE lanes (z - 0 is z); x, y, z and
  // w are side by side in the clip vertex, and lane 3 is not used.
  const __m128 p = _mm_sub_ps(
      _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(&c.x), _mm_set1_ps(iw)), kc.vp_scale), kc.vp_centre), kc.vp_offset);
  s.x = _mm_cvtss_f32(p);
  s.y = _mm_cvtss_f32(_mm_shuffle_ps(p, p, 0x55));
  // z clamped to 0..65535; max(0, z) and min(65535, z) keep not-a-number and -0 as they are.
  s.z = _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(65535.0f), _mm_max_ss(_mm_setzero_ps(), _mm_shuffle_ps(p, p, 0xAA))));
  s.q = iw;
  s.u = c.u * iw;
  s.v = c.v * iw;
  s.fog = c.fog;
  // Red alone, then green, blue and alpha in one load: a clip vertex is usually just copied
  // in 16-byte pieces (red ends one, green starts the next), and a load across two recent
  // stores waits for both to reach the cache.
  s.r = c.r;
  const __m128i gba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c.g));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&s.g), gba);
  s.a = _mm_cvtsi128_si32(_mm_shuffle_epi32(gba, 0xAA));
}

int out_of_range(const VertexConsts& kc, GeClipVertex& v) {
  if (v.range != 2) return 0;
  if (!(v.w > 0.001f)) return 1;
  screen_pos(v, kc.vp);
  if (!finite4(v)) return 1;
  return outside_band(kc, v) ? 1 : 0;
}

}  // namespace

void project_cvtx(const GeClipVertex& c, GeScreenVertex& s) { project(consts(), c, s); }

int transform_vertex_3d(const GeVertexData& d, const GeVertexLayout& l, GeScreenVertex& out) {
  GeClipVertex c;
  transform_vertex(d, l, c);
  if (!(c.w > 0.001f) || c.range != 0 || (!g_ge.clip_enable && (c.far_flag || c.near_flag))) {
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

int clip_vtx_out_of_range(GeClipVertex& v) { return out_of_range(consts(), v); }

namespace {

// ---- several vertices at once ---------------------------------------------------------------
// ge_transform_lanes.inc twice: four vertices in SSE lanes, and eight in AVX2 lanes where the
// CPU has them (the SIMD level, ge_simd.h). The operations are the same in every lane, so
// both widths give the same vertices to the bit; the eight-lane copy is compiled for AVX2
// (no fused multiply-adds: the build keeps them apart).

namespace lanes4 {

using V = __m128;
using VI = __m128i;
constexpr int kW = 4;
#define KESTRIN_LANES_FN

inline V bc(f32 v) { return _mm_set1_ps(v); }
inline V wide(const __m128& v) { return v; }
inline V add(V a, V b) { return _mm_add_ps(a, b); }
inline V sub(V a, V b) { return _mm_sub_ps(a, b); }
inline V mul(V a, V b) { return _mm_mul_ps(a, b); }
inline V div(V a, V b) { return _mm_div_ps(a, b); }
inline V root(V a) { return _mm_sqrt_ps(a); }
inline V min(V a, V b) { return _mm_min_ps(a, b); }
inline V max(V a, V b) { return _mm_max_ps(a, b); }
inline V and_(V a, V b) { return _mm_and_ps(a, b); }
inline V or_(V a, V b) { return _mm_or_ps(a, b); }
inline V andnot(V a, V b) { return _mm_andnot_ps(a, b); }  // b without the bits of a
inline V xor_(V a, V b) { return _mm_xor_ps(a, b); }
inline V cmpgt(V a, V b) { return _mm_cmpgt_ps(a, b); }
inline V cmpge(V a, V b) { return _mm_cmpge_ps(a, b); }
inline V cmplt(V a, V b) { return _mm_cmplt_ps(a, b); }
inline V cmple(V a, V b) { return _mm_cmple_ps(a, b); }
inline V cmpneq(V a, V b) { return _mm_cmpneq_ps(a, b); }
inline int movemask(V a) { return _mm_movemask_ps(a); }
inline V zero() { return _mm_setzero_ps(); }
inline V bits(u32 b) { return _mm_castsi128_ps(_mm_set1_epi32((s32)b)); }  // b in every lane
inline VI as_int(V a) { return _mm_castps_si128(a); }
inline V to_float(VI a) { return _mm_cvtepi32_ps(a); }
inline VI truncate(V a) { return _mm_cvttps_epi32(a); }
inline VI seti(s32 v) { return _mm_set1_epi32(v); }
inline V load(const f32* p) { return _mm_loadu_ps(p); }
inline VI loadi(const s32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(f32* p, V a) { _mm_storeu_ps(p, a); }
inline void storei(s32* p, VI a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a); }
inline V from(const f32 (&r)[kW]) { return _mm_setr_ps(r[0], r[1], r[2], r[3]); }
inline VI ifrom(const s32 (&r)[kW]) { return _mm_setr_epi32(r[0], r[1], r[2], r[3]); }

#include "runtime/ge/frontend/ge_transform_lanes.inc"
#undef KESTRIN_LANES_FN

}  // namespace lanes4

namespace lanes8 {

using V = __m256;
using VI = __m256i;
constexpr int kW = 8;
#define KESTRIN_LANES_FN __attribute__((target("avx2,popcnt")))

KESTRIN_LANES_FN inline V bc(f32 v) { return _mm256_set1_ps(v); }
KESTRIN_LANES_FN inline V wide(const __m128& v) { return _mm256_broadcast_ps(&v); }
KESTRIN_LANES_FN inline V add(V a, V b) { return _mm256_add_ps(a, b); }
KESTRIN_LANES_FN inline V sub(V a, V b) { return _mm256_sub_ps(a, b); }
KESTRIN_LANES_FN inline V mul(V a, V b) { return _mm256_mul_ps(a, b); }
KESTRIN_LANES_FN inline V div(V a, V b) { return _mm256_div_ps(a, b); }
KESTRIN_LANES_FN inline V root(V a) { return _mm256_sqrt_ps(a); }
KESTRIN_LANES_FN inline V min(V a, V b) { return _mm256_min_ps(a, b); }
KESTRIN_LANES_FN inline V max(V a, V b) { return _mm256_max_ps(a, b); }
KESTRIN_LANES_FN inline V and_(V a, V b) { return _mm256_and_ps(a, b); }
KESTRIN_LANES_FN inline V or_(V a, V b) { return _mm256_or_ps(a, b); }
KESTRIN_LANES_FN inline V andnot(V a, V b) { return _mm256_andnot_ps(a, b); }
KESTRIN_LANES_FN inline V xor_(V a, V b) { return _mm256_xor_ps(a, b); }
// The SSE comparisons' predicates: ordered, and not-equal unordered.
KESTRIN_LANES_FN inline V cmpgt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
KESTRIN_LANES_FN inline V cmpge(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
KESTRIN_LANES_FN inline V cmplt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
KESTRIN_LANES_FN inline V cmple(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
KESTRIN_LANES_FN inline V cmpneq(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
KESTRIN_LANES_FN inline int movemask(V a) { return _mm256_movemask_ps(a); }
KESTRIN_LANES_FN inline V zero() { return _mm256_setzero_ps(); }
KESTRIN_LANES_FN inline V bits(u32 b) { return _mm256_castsi256_ps(_mm256_set1_epi32((s32)b)); }
KESTRIN_LANES_FN inline VI as_int(V a) { return _mm256_castps_si256(a); }
KESTRIN_LANES_FN inline V to_float(VI a) { return _mm256_cvtepi32_ps(a); }
KESTRIN_LANES_FN inline VI truncate(V a) { return _mm256_cvttps_epi32(a); }
KESTRIN_LANES_FN inline VI seti(s32 v) { return _mm256_set1_epi32(v); }
KESTRIN_LANES_FN inline V load(const f32* p) { return _mm256_loadu_ps(p); }
KESTRIN_LANES_FN inline VI loadi(const s32* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
KESTRIN_LANES_FN inline void store(f32* p, V a) { _mm256_storeu_ps(p, a); }
KESTRIN_LANES_FN inline void storei(s32* p, VI a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a); }
KESTRIN_LANES_FN inline V from(const f32 (&r)[kW]) {
  return _mm256_setr_ps(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
}
KESTRIN_LANES_FN inline VI ifrom(const s32 (&r)[kW]) {
  return _mm256_setr_epi32(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
}

#include "runtime/ge/frontend/ge_transform_lanes.inc"
#undef KESTRIN_LANES_FN

}  // namespace lanes8

using lanes4::Lanes;
using In4 = lanes4::In;
using Out4 = lanes4::Out;

inline __m128 lanes_of(const GeVertexData* d, f32 GeVertexData::*f) {
  return _mm_setr_ps(d[0].*f, d[1].*f, d[2].*f, d[3].*f);
}
inline __m128i ilanes_of(const GeVertexData* d, s32 GeVertexData::*f) {
  return _mm_setr_epi32(d[0].*f, d[1].*f, d[2].*f, d[3].*f);
}

// Four decoded vertices in lanes.
In4 in4_of(const GeVertexData* d, const GeVertexLayout& l) {
  In4 in;
  in.pos = {lanes_of(d, &GeVertexData::x), lanes_of(d, &GeVertexData::y), lanes_of(d, &GeVertexData::z)};
  in.nrm = {lanes_of(d, &GeVertexData::nx), lanes_of(d, &GeVertexData::ny), lanes_of(d, &GeVertexData::nz)};
  in.u = lanes_of(d, &GeVertexData::u);
  in.v = lanes_of(d, &GeVertexData::v);
  in.r = ilanes_of(d, &GeVertexData::r);
  in.g = ilanes_of(d, &GeVertexData::g);
  in.b = ilanes_of(d, &GeVertexData::b);
  in.a = ilanes_of(d, &GeVertexData::a);
  for (u32 k = 0; k < l.weight_count; ++k) in.w[k] = _mm_setr_ps(d[0].w[k], d[1].w[k], d[2].w[k], d[3].w[k]);
  return in;
}

// Vertex k of four in lanes, as transform_one() takes it.
GeVertexData vertex_of(const In4& in, int k, const GeVertexLayout& l) {
  auto lane = [k](__m128 v) {
    alignas(16) f32 f[4];
    _mm_store_ps(f, v);
    return f[k];
  };
  auto ilane = [k](__m128i v) {
    alignas(16) s32 f[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(f), v);
    return f[k];
  };
  GeVertexData d;
  d.x = lane(in.pos.x);
  d.y = lane(in.pos.y);
  d.z = lane(in.pos.z);
  d.u = lane(in.u);
  d.v = lane(in.v);
  d.r = ilane(in.r);
  d.g = ilane(in.g);
  d.b = ilane(in.b);
  d.a = ilane(in.a);
  d.nx = lane(in.nrm.x);
  d.ny = lane(in.nrm.y);
  d.nz = lane(in.nrm.z);
  for (u32 j = 0; j < l.weight_count; ++j) d.w[j] = lane(in.w[j]);
  return d;
}

inline __m128 ints(__m128i v) { return _mm_castsi128_ps(v); }

// The screen vertices of four transformed vertices (their fields side by side in lanes),
// stride bytes apart, each with 4 bytes of room past its end (written over). Fields side by
// side across the four vertices are turned into four fields of one vertex per register and
// stored whole, so the copies that follow read what whole stores wrote.
[[gnu::always_inline]] inline void store_screens(__m128 px, __m128 py, __m128 pz, __m128 q, __m128 su, __m128 sv,
                                                 __m128 fog, __m128i r, __m128i g, __m128i b, __m128i alpha,
                                                 GeScreenVertex* screen, size_t stride) {
  __m128 g3[3][4] = {
      {px, py, pz, q},
      {su, sv, fog, ints(r)},
      {ints(g), ints(b), ints(alpha), _mm_setzero_ps()},
  };
  for (int k = 0; k < 3; ++k) _MM_TRANSPOSE4_PS(g3[k][0], g3[k][1], g3[k][2], g3[k][3]);
  static_assert(offsetof(GeScreenVertex, u) == 16 && offsetof(GeScreenVertex, g) == 32);
  for (int k = 0; k < 4; ++k) {
    f32* to = &reinterpret_cast<GeScreenVertex*>(reinterpret_cast<char*>(screen) + (size_t)k * stride)->x;
    for (int j = 0; j < 3; ++j) _mm_storeu_ps(to + 4 * j, g3[j][k]);
  }
}
inline void store_screens(const Out4& o, GeScreenVertex* screen, size_t stride) {
  store_screens(o.px, o.py, o.pz, o.q, o.su, o.sv, o.fog, o.r, o.g, o.b, o.alpha, screen, stride);
}

// Vertices 0 .. n - 1 of a run (none with generated texture coordinates) transformed four at
// a time: their screen vertices stride bytes apart and their facts. The lanes past n (copies
// of the last vertex) are made too, into the room the run out keeps for them.
void make_lanes4(const VertexConsts& kc, const GeVertexRun& run, const GeVertexLayout& l, int n, GeScreenVertex* screen,
                 size_t stride, u8* facts) {
  for (int k = 0; k < n; k += 4) {
    const Out4 t = lanes4::transform_lanes(kc, lanes4::in_of(run, k, l), l);
    const __m128i words = _mm_packs_epi32(lanes4::facts_lanes(t), _mm_setzero_si128());
    const u32 four = (u32)_mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(facts + k, &four, 4);
    store_screens(t, reinterpret_cast<GeScreenVertex*>(reinterpret_cast<char*>(screen) + (size_t)k * stride), stride);
  }
}

// The same eight at a time, for CPUs with AVX2.
__attribute__((target("avx2,popcnt"))) void make_lanes8(const VertexConsts& kc, const GeVertexRun& run,
                                                        const GeVertexLayout& l, int n, GeScreenVertex* screen,
                                                        size_t stride, u8* facts) {
  for (int k = 0; k < n; k += 8) {
    const lanes8::Out t = lanes8::transform_lanes(kc, lanes8::in_of(run, k, l), l);
    const __m256i bits = lanes8::facts_lanes(t);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(bits), _mm256_extracti128_si256(bits, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(facts + k), _mm_packus_epi16(words, words));
    GeScreenVertex* to = reinterpret_cast<GeScreenVertex*>(reinterpret_cast<char*>(screen) + (size_t)k * stride);
    store_screens(_mm256_castps256_ps128(t.px), _mm256_castps256_ps128(t.py), _mm256_castps256_ps128(t.pz),
                  _mm256_castps256_ps128(t.q), _mm256_castps256_ps128(t.su), _mm256_castps256_ps128(t.sv),
                  _mm256_castps256_ps128(t.fog), _mm256_castsi256_si128(t.r), _mm256_castsi256_si128(t.g),
                  _mm256_castsi256_si128(t.b), _mm256_castsi256_si128(t.alpha), to, stride);
    store_screens(_mm256_extractf128_ps(t.px, 1), _mm256_extractf128_ps(t.py, 1), _mm256_extractf128_ps(t.pz, 1),
                  _mm256_extractf128_ps(t.q, 1), _mm256_extractf128_ps(t.su, 1), _mm256_extractf128_ps(t.sv, 1),
                  _mm256_extractf128_ps(t.fog, 1), _mm256_extracti128_si256(t.r, 1), _mm256_extracti128_si256(t.g, 1),
                  _mm256_extracti128_si256(t.b, 1), _mm256_extracti128_si256(t.alpha, 1),
                  reinterpret_cast<GeScreenVertex*>(reinterpret_cast<char*>(to) + 4 * stride), stride);
  }
}

// transform_one() for four vertices, and project_cvtx() of each into the screen vertices at
// screen, stride bytes apart, each with 4 bytes of room past its end (written over).
void transform_four(const GeVertexData* d, const GeVertexLayout& l, GeClipVertex* o, GeScreenVertex* screen,
                    size_t stride) {
  // Texture-coordinate generation from positions and normals is left to the one-vertex form.
  const VertexConsts& kc = consts();
  const u32 map_mode = kc.tex_map_mode & 3;
  if (map_mode == 1 || map_mode == 2) {
    for (int k = 0; k < 4; ++k) {
      transform_one(kc, d[k], l, o[k]);
      project_cvtx(o[k], *reinterpret_cast<GeScreenVertex*>(reinterpret_cast<char*>(screen) + (size_t)k * stride));
    }
    return;
  }
  const Out4 t = lanes4::transform_lanes(kc, in4_of(d, l), l);
  const __m128i one = _mm_set1_epi32(1);
  auto flag = [&one](__m128 mask) { return ints(_mm_and_si128(_mm_castps_si128(mask), one)); };
  __m128 f[4][4] = {
      {t.clip[0], t.clip[1], t.clip[2], t.clip[3]},
      {t.u, t.v, t.fog, ints(t.r)},
      {ints(t.g), ints(t.b), ints(t.alpha), flag(t.out)},
      {flag(t.far), flag(t.near), t.sx, t.sy},
  };
  for (int q = 0; q < 4; ++q) _MM_TRANSPOSE4_PS(f[q][0], f[q][1], f[q][2], f[q][3]);
  static_assert(offsetof(GeClipVertex, u) == 16 && offsetof(GeClipVertex, g) == 32 &&
                offsetof(GeClipVertex, far_flag) == 48 && offsetof(GeClipVertex, sz) == 64);
  alignas(16) f32 last[4];
  _mm_store_ps(last, t.sz);
  for (int k = 0; k < 4; ++k) {
    f32* to = &o[k].x;
    for (int q = 0; q < 4; ++q) _mm_storeu_ps(to + 4 * q, f[q][k]);
    o[k].sz = last[k];
  }
  store_screens(t, screen, stride);
}

}  // namespace

GeVertexStream::GeVertexStream(const GeVertexDecoder& dec, u8* ram, u32 vbase, u32 ibase)
    : dec_(dec), ram_(ram), vbase_(vbase), ibase_(ibase) {}

GeVertexStream::Made GeVertexStream::at(u32 i) {
  ++g_ge_stat.xform;
  for (int k = 0; k < 2; ++k) {
    Block& b = b_[last_ ^ k];
    if (b.have && i - b.first < 4) return {&b.v[i - b.first], &b.s[i - b.first].s};
  }
  // The older block makes way.
  const u64 t0 = g_prof_on ? ge_prof_now_tk() : 0;
  last_ ^= 1;
  Block& b = b_[last_];
  GeVertexData d[4];
  for (u32 k = 0; k < 4; ++k) dec_.decode(ram_, dec_.address(ram_, vbase_, ibase_, i + k), d[k]);
  transform_four(d, dec_.layout, b.v, &b.s[0].s, sizeof(Screen));
  b.first = i;
  b.have = true;
  if (g_prof_on) g_prof_xform_tk += ge_prof_now_tk() - t0;
  return {&b.v[0], &b.s[0].s};
}

u8 GeVertexRunOut::facts_of(const GeClipVertex& c) {
  const f32 zw = c.z + c.w;
  return (u8)((c.range ? kRange : 0) | (c.far_flag ? kFar : 0) | (c.near_flag ? kNear : 0) | (c.w < 0.0f ? kWNeg : 0) |
              (c.w > 0.001f ? kWPos : 0) | (zw >= 0.0f ? kIn : 0) | (zw < 0.0f ? kOut : 0));
}

namespace {

const VertexConsts& consts_of(const GeVertexSnap& snap) {
  return *std::launder(reinterpret_cast<const VertexConsts*>(snap.bytes));
}

void clip_vertex_with(const VertexConsts& kc, const GeVertexDecoder& dec, u8* ram, u32 vaddr, u32 iaddr, u32 i,
                      GeClipVertex& out) {
  // Decoded as the runs decode it, with the state's defaults.
  GeVertexRun run;
  dec.decode_run(ram, vaddr, iaddr, i, 1, kc.defaults, run);
  transform_one(kc, vertex_of(lanes4::in_of(run, 0, dec.layout), 0, dec.layout), dec.layout, out);
}

}  // namespace

u32 ge_vertex_snap_version() {
  consts();
  return s_version;
}

void ge_vertex_snap_take(GeVertexSnap& out) {
  static_assert(sizeof(VertexConsts) <= sizeof(GeVertexSnap::bytes) && alignof(VertexConsts) <= alignof(GeVertexSnap));
  std::memcpy(out.bytes, &consts(), sizeof(VertexConsts));
}

int clip_vtx_out_of_range(const GeVertexSnap& snap, GeClipVertex& v) { return out_of_range(consts_of(snap), v); }
void project_cvtx(const GeVertexSnap& snap, const GeClipVertex& c, GeScreenVertex& s) {
  project(consts_of(snap), c, s);
}

void GeVertexRunOut::clip_vertex(const GeVertexDecoder& dec, u8* ram, u32 vaddr, u32 iaddr, u32 i, GeClipVertex& out) {
  clip_vertex_with(consts(), dec, ram, vaddr, iaddr, i, out);
}
void GeVertexRunOut::clip_vertex(const GeVertexSnap& snap, const GeVertexDecoder& dec, u8* ram, u32 vaddr, u32 iaddr,
                                 u32 i, GeClipVertex& out) {
  clip_vertex_with(consts_of(snap), dec, ram, vaddr, iaddr, i, out);
}

void GeVertexRunOut::make(const GeVertexDecoder& dec, u8* ram, u32 vaddr, u32 iaddr, u32 first, int n) {
  const u64 t0 = g_prof_on ? ge_prof_now_tk() : 0;
  g_ge_stat.xform += (u32)n;
  // The last two vertices of the run before move down in front of this one.
  if (first != 0 && made_ >= 2) {
    for (int k = 0; k < 2; ++k) {
      const int from = kKeep + made_ - 2 + k, to = kKeep - 2 + k;
      screen_[to] = screen_[from];
      facts_[to] = facts_[from];
    }
  }
  made_ = n;
  make_with(&consts(), dec, ram, vaddr, iaddr, first, n);
  if (g_prof_on) g_prof_xform_tk += ge_prof_now_tk() - t0;
}

void GeVertexRunOut::make_alone(const GeVertexSnap& snap, const GeVertexDecoder& dec, u8* ram, u32 vaddr, u32 iaddr,
                                u32 first, int n, int counted) {
  g_ge_stat.xform += (u32)counted;
  made_ = n;
  make_with(&consts_of(snap), dec, ram, vaddr, iaddr, first, n);
}

void GeVertexRunOut::make_with(const void* state, const GeVertexDecoder& dec, u8* ram, u32 vaddr, u32 iaddr, u32 first,
                               int n) {
  const VertexConsts& kc = *static_cast<const VertexConsts*>(state);
  dec.decode_run(ram, vaddr, iaddr, first, n, kc.defaults, in_);
  const GeVertexLayout& l = dec.layout;
  const u32 map_mode = kc.tex_map_mode & 3;
  if (map_mode == 1 || map_mode == 2) {
    // Texture-coordinate generation from positions and normals: one vertex at a time.
    for (int k = 0; k < n; k += 4) {
      const In4 in = lanes4::in_of(in_, k, l);
      for (int j = 0; j < 4; ++j) {
        GeClipVertex c;
        transform_one(kc, vertex_of(in, j, l), l, c);
        facts_[kKeep + k + j] = facts_of(c);
        project(kc, c, screen_[kKeep + k + j].s);
      }
    }
    return;
  }
  static_assert(kGeRunVertices % 8 == 0, "a run's last block of lanes stays inside the run out");
  (ge_simd_level() >= kGeSimdAvx2 ? make_lanes8 : make_lanes4)(kc, in_, l, n, &screen_[kKeep].s, sizeof(Screen),
                                                               &facts_[kKeep]);
}
