// The vertex pipeline of transformed vertices (see ge_transform.h). Matrices apply to row
// vectors: a 3x4 matrix m0..m11 takes (x, y, z) to (x m0 + y m3 + z m6 + m9, ...).
#include "runtime/ge/frontend/ge_transform.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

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
  std::memcpy(in.world, ge.world, sizeof in.world);
  std::memcpy(in.view, ge.view, sizeof in.view);
  std::memcpy(in.proj, ge.proj, sizeof in.proj);
  const u32 vp[6] = {ge.vp_x_scale, ge.vp_y_scale, ge.vp_z_scale, ge.vp_x_center, ge.vp_y_center, ge.vp_z_center};
  std::memcpy(in.vp, vp, sizeof vp);
  in.offset_x = ge.offset_x;
  in.offset_y = ge.offset_y;
  in.mat_color = ge.mat_color;
  in.mat_diffuse = ge.mat_diffuse;
  in.mat_specular = ge.mat_specular;
  in.mat_emissive = ge.mat_emissive;
  in.ambient_color = ge.ambient_color;
  std::memcpy(in.light_ambient, ge.light_ambient, sizeof in.light_ambient);
  std::memcpy(in.light_diffuse, ge.light_diffuse, sizeof in.light_diffuse);
  std::memcpy(in.light_specular, ge.light_specular, sizeof in.light_specular);
  std::memcpy(in.light_enable, ge.light_enable, sizeof in.light_enable);
  std::memcpy(in.light_type, ge.light_type, sizeof in.light_type);
  std::memcpy(in.light_pos, ge.light_pos, sizeof in.light_pos);
  std::memcpy(in.light_att, ge.light_att, sizeof in.light_att);
  in.tex_shade_ls = ge.tex_shade_ls;
  in.fog_enable = ge.fog_enable;
  in.lighting_enable = ge.lighting_enable;
  in.clip_enable = ge.clip_enable;
  in.mat_update = ge.mat_update;
  in.mat_alpha_set = ge.mat_alpha_set;
  in.mat_alpha = ge.mat_alpha;
  in.ambient_alpha = ge.ambient_alpha;
  in.tex_map_mode = ge.tex_map_mode;
  in.tex_width = ge.tex_width;
  in.tex_height = ge.tex_height;
  in.mat_color_set = ge.mat_color_set;
  in.reverse_normals = ge.reverse_normals;
  in.fog_end = ge.fog_end;
  in.fog_slope = ge.fog_slope;
  in.mat_spec_power = ge.mat_spec_power;
  in.tex_scale_u = ge.tex_scale_u;
  in.tex_scale_v = ge.tex_scale_v;
  in.tex_off_u = ge.tex_off_u;
  in.tex_off_v = ge.tex_off_v;
  std::memcpy(in.tgen, ge.tgen, sizeof in.tgen);
  std::memcpy(in.bone, ge.bone, sizeof in.bone);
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
  k.world.set(ge.world);
  k.view.set(ge.view);
  for (int i = 0; i < 16; ++i) k.proj[i] = ge.proj[i];
  k.gen = g_ge_state_gen;
  k.vp = {ge_float24(ge.vp_x_scale),           ge_float24(ge.vp_y_scale),          ge_float24(ge.vp_z_scale),
          ge_float24(ge.vp_x_center),          ge_float24(ge.vp_y_center),         ge_float24(ge.vp_z_center),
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
  k.fog = ge.fog_enable && !ge_env_once(s_nofog, Switch::SR_NOFOG);
  k.lighting = ge.lighting_enable && !ge_env_once(s_nolight, Switch::SR_NOLIGHT);
  k.clip_enable = ge.clip_enable;
  k.mat_update = ge.mat_update;
  k.mat_alpha_set = ge.mat_alpha_set;
  k.mat_alpha = ge.mat_alpha;
  k.ambient_alpha = ge.ambient_alpha;
  k.tex_map_mode = ge.tex_map_mode;
  k.fog_end = ge.fog_end;
  k.fog_slope = ge.fog_slope;
  k.mat_spec_power = ge.mat_spec_power;
  std::memcpy(k.light_enable, ge.light_enable, sizeof k.light_enable);
  std::memcpy(k.light_type, ge.light_type, sizeof k.light_type);
  std::memcpy(k.light_pos, ge.light_pos, sizeof k.light_pos);
  std::memcpy(k.light_att, ge.light_att, sizeof k.light_att);
  k.tex_w = (f32)ge.tex_width;
  k.tex_h = (f32)ge.tex_height;
  k.tex_scale_u = ge.tex_scale_u;
  k.tex_scale_v = ge.tex_scale_v;
  k.tex_off_u = ge.tex_off_u;
  k.tex_off_v = ge.tex_off_v;
  std::memcpy(k.tgen, ge.tgen, sizeof k.tgen);
  std::memcpy(k.bone, ge.bone, sizeof k.bone);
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
// Each thread's own: runs are made on the rasteriser's threads too.
thread_local constinit __attribute__((tls_model("local-exec"))) PowMemo s_pow_diffuse[4], s_pow_specular[4];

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

int clip_vtx_out_of_range(GeClipVertex& v) { return out_of_range(consts(), v); }

namespace {

// ---- four vertices at once ------------------------------------------------------------------
// One vertex per SSE lane: every lane runs the operations of transform_one in the same order,
// so each vertex comes out the same to the bit. Branches that depend on the state are taken
// once for all four; those that depend on the vertex become lane masks.

struct Lanes {
  __m128 x, y, z;
};

inline __m128 bc(f32 v) { return _mm_set1_ps(v); }
inline __m128 add(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
inline __m128 sub(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
inline __m128 mul(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
// a where mask is set, else b.
inline __m128 pick(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
// x > 0 ? x : +0, not-a-number giving +0.
inline __m128 positive_or_zero(__m128 x) { return _mm_and_ps(_mm_cmpgt_ps(x, _mm_setzero_ps()), x); }

// Row vectors through the rows of a 3x4 matrix (each element in four lanes):
// ((x m0 + y m3) + z m6) + m9 and so on.
inline __m128 row_sum(const __m128 (&m)[4][3], const Lanes& p, int c) {
  return add(add(mul(p.x, m[0][c]), mul(p.y, m[1][c])), mul(p.z, m[2][c]));
}
inline Lanes mul34_4(const __m128 (&m)[4][3], const Lanes& p) {
  return {add(row_sum(m, p, 0), m[3][0]), add(row_sum(m, p, 1), m[3][1]), add(row_sum(m, p, 2), m[3][2])};
}
inline Lanes mul33_4(const __m128 (&m)[4][3], const Lanes& p) {
  return {row_sum(m, p, 0), row_sum(m, p, 1), row_sum(m, p, 2)};
}
inline __m128 dot4(const Lanes& a, const Lanes& b) { return add(add(mul(a.x, b.x), mul(a.y, b.y)), mul(a.z, b.z)); }
inline Lanes splat(Vec3 v) { return {bc(v.x), bc(v.y), bc(v.z)}; }
// normalised() per lane: lanes whose squared length is not above 0 keep their vector.
inline Lanes normalised4(const Lanes& v) {
  const __m128 l2 = dot4(v, v);
  const __m128 ok = _mm_cmpgt_ps(l2, _mm_setzero_ps());
  const __m128 l = _mm_sqrt_ps(l2);
  return {pick(ok, _mm_div_ps(v.x, l), v.x), pick(ok, _mm_div_ps(v.y, l), v.y), pick(ok, _mm_div_ps(v.z, l), v.z)};
}

// fog_factor() per lane.
__m128 fog4(const VertexConsts& kc, __m128 view_z) {
  if (!kc.fog) return bc(1.0f);
  const f32 e = kc.fog_end;
  f32 s = kc.fog_slope;
  if (!std::isfinite(e)) return bc((s != 0.0f && std::signbit(e) == std::signbit(s)) ? 1.0f : 0.0f);
  if (!std::isfinite(s)) s = std::copysign(262144.0f, s);
  const __m128 f = positive_or_zero(mul(add(view_z, bc(e)), bc(s)));
  return _mm_min_ps(f, bc(1.0f));  // f < 1 ? f : 1
}

// Lane k of x through a remembered pow for the lanes set in mask. The results are put
// together from the four values, not loaded back whole: a 16-byte load of four recent
// 4-byte stores waits for all of them to reach the cache.
inline __m128 pow_lanes(__m128 x, int mask, f32 power, PowMemo& memo) {
  alignas(16) f32 v[4];
  _mm_store_ps(v, x);
  f32 r[4];
  for (int k = 0; k < 4; ++k) r[k] = (mask & (1 << k)) ? memo(v[k], power) : v[k];
  return _mm_setr_ps(r[0], r[1], r[2], r[3]);
}

// light_vertex() for four vertices; r, g and b hold the vertex colours and receive the lit
// ones. The colour sums run one channel per register.
void light4(const VertexConsts& kc, const Lanes& wp, const Lanes& skinned_nrm, __m128i& r, __m128i& g, __m128i& b) {
  const Lanes n = normalised4(mul33_4(kc.world4, skinned_nrm));
  const u32 upd = kc.mat_update;
  const __m128 k255 = bc(255.0f);
  // The vertex colours as fractions, divided only when a material takes them.
  __m128 vc[3] = {k255, k255, k255};
  if (upd & 7) {
    vc[0] = _mm_div_ps(_mm_cvtepi32_ps(r), k255);
    vc[1] = _mm_div_ps(_mm_cvtepi32_ps(g), k255);
    vc[2] = _mm_div_ps(_mm_cvtepi32_ps(b), k255);
  }
  __m128 ma[3], md[3], ms[3], c[3];
  for (int ch = 0; ch < 3; ++ch) {
    ma[ch] = (upd & 1) ? vc[ch] : bc(kc.mat_ambient[ch]);
    md[ch] = (upd & 2) ? vc[ch] : bc(kc.mat_diffuse[ch]);
    ms[ch] = (upd & 4) ? vc[ch] : bc(kc.mat_specular[ch]);
    c[ch] = add(bc(kc.emissive[ch]), mul(bc(kc.ambient[ch]), ma[ch]));
  }

  const f32 power = kc.mat_spec_power;
  const __m128 zero = _mm_setzero_ps(), one = bc(1.0f);
  for (int i = 0; i < 4; ++i) {
    if (!kc.light_enable[i]) continue;
    const u32 kind = kc.light_type[i] & 3;
    const u32 shape = (kc.light_type[i] >> 8) & 3;
    Lanes l;
    __m128 f = one;
    if (shape == 0) {
      l = splat(kc.light_dir[i]);
    } else {
      const Lanes d{sub(bc(kc.light_pos[i][0]), wp.x), sub(bc(kc.light_pos[i][1]), wp.y),
                    sub(bc(kc.light_pos[i][2]), wp.z)};
      const __m128 d2 = dot4(d, d);
      const __m128 dist = _mm_sqrt_ps(d2);
      const f32* att = kc.light_att[i];
      const __m128 a = add(add(bc(att[0]), mul(bc(att[1]), dist)), mul(mul(bc(att[2]), dist), dist));
      f = pick(_mm_cmpgt_ps(a, zero), _mm_min_ps(_mm_div_ps(one, a), one), one);
      const __m128 ok = _mm_cmpgt_ps(d2, zero);
      l = {pick(ok, _mm_div_ps(d.x, dist), d.x), pick(ok, _mm_div_ps(d.y, dist), d.y),
           pick(ok, _mm_div_ps(d.z, dist), d.z)};
    }
    __m128 ndl = positive_or_zero(dot4(l, n));
    if (kind == 2 && power > 0.0f) ndl = pow_lanes(ndl, 15, power, s_pow_diffuse[i]);
    const __m128 ndl_pos = _mm_cmpgt_ps(ndl, zero);
    for (int ch = 0; ch < 3; ++ch) {
      const __m128 lit = add(mul(kc.light_ambient4[i][ch], ma[ch]), mul(mul(ndl, kc.light_diffuse4[i][ch]), md[ch]));
      c[ch] = add(c[ch], mul(f, lit));
    }
    if (!(kind & 1) || _mm_movemask_ps(ndl_pos) == 0) continue;
    Lanes h;
    __m128 hl;
    if (shape == 0) {
      if (!(kc.half_len[i] > 0.0f)) continue;
      h = splat(kc.light_half[i]);
      hl = bc(kc.half_len[i]);
    } else {
      h = {l.x, l.y, add(l.z, one)};
      const __m128 h2 = dot4(h, h);
      hl = _mm_and_ps(_mm_cmpgt_ps(h2, zero), _mm_sqrt_ps(h2));
    }
    __m128 s = _mm_div_ps(dot4(h, n), hl);
    const __m128 m = _mm_and_ps(_mm_and_ps(ndl_pos, _mm_cmpgt_ps(hl, zero)), _mm_cmpgt_ps(s, zero));
    const int lit = _mm_movemask_ps(m);
    if (lit == 0) continue;
    if (power > 0.0f) s = pow_lanes(s, lit, power, s_pow_specular[i]);
    const __m128 fs = mul(f, s);
    for (int ch = 0; ch < 3; ++ch) c[ch] = pick(m, add(c[ch], mul(mul(fs, kc.light_specular4[i][ch]), ms[ch])), c[ch]);
  }
  // Each channel x 255 + 0.5, truncated and clamped to 0..255 as in light_vertex().
  __m128i* out[3] = {&r, &g, &b};
  for (int ch = 0; ch < 3; ++ch) {
    const __m128 v = add(mul(c[ch], k255), bc(0.5f));
    *out[ch] = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, zero), k255));
  }
}

// Four vertices in lanes, as the transform takes them: from four decoded vertices or from a
// run's arrays.
struct In4 {
  Lanes pos, nrm;
  __m128 u, v;
  __m128i r, g, b, a;
  __m128 w[kGeMaxWeights];  // the first weight_count
};

inline __m128 lanes_of(const GeVertexData* d, f32 GeVertexData::*f) {
  return _mm_setr_ps(d[0].*f, d[1].*f, d[2].*f, d[3].*f);
}
inline __m128i ilanes_of(const GeVertexData* d, s32 GeVertexData::*f) {
  return _mm_setr_epi32(d[0].*f, d[1].*f, d[2].*f, d[3].*f);
}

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

// Vertices k .. k + 3 of a run.
In4 in4_of(const GeVertexRun& d, int k, const GeVertexLayout& l) {
  In4 in;
  in.pos = {_mm_load_ps(d.x + k), _mm_load_ps(d.y + k), _mm_load_ps(d.z + k)};
  in.nrm = {_mm_load_ps(d.nx + k), _mm_load_ps(d.ny + k), _mm_load_ps(d.nz + k)};
  in.u = _mm_load_ps(d.u + k);
  in.v = _mm_load_ps(d.v + k);
  auto ints = [k](const s32* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p + k)); };
  in.r = ints(d.r);
  in.g = ints(d.g);
  in.b = ints(d.b);
  in.a = ints(d.a);
  for (u32 j = 0; j < l.weight_count; ++j) in.w[j] = _mm_load_ps(d.w[j] + k);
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

// ge_skin_pos() (translate set) or ge_skin_nrm() for four vertices: the bone sums in the same
// order, a lane whose weight is 0 skipping the bone as the one-vertex form does.
Lanes skin4(const f32* bones, const __m128* weights, u32 count, const Lanes& p, bool translate) {
  const __m128 zero = _mm_setzero_ps();
  Lanes o{zero, zero, zero};
  __m128* out[3] = {&o.x, &o.y, &o.z};
  for (u32 k = 0; k < count; ++k) {
    const __m128 w = weights[k];
    const __m128 use = _mm_cmpneq_ps(w, zero);
    if (_mm_movemask_ps(use) == 0) continue;
    const f32* b = bones + k * 12;
    for (int c = 0; c < 3; ++c) {
      __m128 t = add(add(mul(p.x, bc(b[c])), mul(p.y, bc(b[3 + c]))), mul(p.z, bc(b[6 + c])));
      if (translate) t = add(t, bc(b[9 + c]));
      *out[c] = pick(use, add(*out[c], mul(w, t)), *out[c]);
    }
  }
  return o;
}

// Four transformed vertices in lanes: the fields of their clip vertices (out, far and near as
// lane masks) and of their screen vertices.
struct Out4 {
  __m128 clip[4];
  __m128 u, v, fog;
  __m128i r, g, b, alpha;
  __m128 out, far, near;  // masks: out of range, the depth flags
  __m128 sx, sy, sz;      // the clip vertex's projected position
  __m128 px, py, pz, q;   // the screen vertex's position ...
  __m128 su, sv;          // ... and texture coordinates
};

// transform_one() and project_cvtx() for four vertices whose texture coordinates are not
// generated from positions or normals.
__attribute__((always_inline)) inline Out4 transform_lanes(const VertexConsts& kc, const In4& in,
                                                           const GeVertexLayout& l) {
  Out4 o;
  const bool skinned = l.weight_count != 0;
  Lanes mp = in.pos;
  if (skinned) mp = skin4(kc.bone, in.w, l.weight_count, mp, true);
  const Lanes wp = mul34_4(kc.world4, mp);
  const Lanes vp = mul34_4(kc.view4, wp);
  const __m128* p = kc.proj4;
  __m128* clip = o.clip;
  for (int c = 0; c < 4; ++c)
    clip[c] = add(add(add(mul(vp.x, p[c]), mul(vp.y, p[4 + c])), mul(vp.z, p[8 + c])), p[12 + c]);
  o.fog = fog4(kc, vp.z);

  const f32 tw = kc.tex_w, th = kc.tex_h;
  o.u = mul(add(mul(in.u, bc(kc.tex_scale_u)), bc(kc.tex_off_u)), bc(tw));
  o.v = mul(add(mul(in.v, bc(kc.tex_scale_v)), bc(kc.tex_off_v)), bc(th));

  o.r = in.r;
  o.g = in.g;
  o.b = in.b;
  const bool lit = kc.lighting;
  if (lit) {
    Lanes n = in.nrm;
    if (skinned) n = skin4(kc.bone, in.w, l.weight_count, n, false);
    light4(kc, wp, n, o.r, o.g, o.b);
  }

  // Screen position (x xs) / w + xc and z / w for the depth flags.
  const Viewport& vw = kc.vp;
  o.sx = add(_mm_div_ps(mul(clip[0], bc(vw.xs)), clip[3]), bc(vw.xc));
  o.sy = add(_mm_div_ps(mul(clip[1], bc(vw.ys)), clip[3]), bc(vw.yc));
  o.sz = add(_mm_div_ps(mul(clip[2], bc(vw.zs)), clip[3]), bc(vw.zc));
  const __m128 zn = _mm_div_ps(clip[2], clip[3]);
  o.far = _mm_cmpge_ps(zn, bc(kGeZFlagLimit));
  o.near = _mm_andnot_ps(o.far, _mm_cmple_ps(zn, bc(-kGeZFlagLimit)));

  // Out of range as transform_one() classifies it: off the guard band (with clipping on, only
  // in front of the near plane), or a position that is not finite.
  const __m128 zero = _mm_setzero_ps(), band = bc(kGeGuardMax);
  const __m128 below = _mm_or_ps(_mm_cmplt_ps(o.sx, zero), _mm_cmplt_ps(o.sy, zero));
  __m128 out;
  if (kc.clip_enable) {
    const __m128 minus_w = _mm_xor_ps(clip[3], bc(-0.0f));
    out = _mm_and_ps(_mm_cmpgt_ps(clip[2], minus_w),
                     _mm_or_ps(below, _mm_or_ps(_mm_cmpge_ps(o.sx, band), _mm_cmpge_ps(o.sy, band))));
  } else {
    out = _mm_or_ps(_mm_or_ps(below, _mm_or_ps(_mm_cmpgt_ps(o.sx, band), _mm_cmpge_ps(o.sy, band))),
                    _mm_or_ps(_mm_cmplt_ps(o.sz, zero), _mm_cmpge_ps(o.sz, bc(65536.0f))));
  }
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), inf = bc(INFINITY);
  __m128 finite = _mm_cmplt_ps(_mm_and_ps(clip[0], magnitude), inf);
  for (int c = 1; c < 4; ++c) finite = _mm_and_ps(finite, _mm_cmplt_ps(_mm_and_ps(clip[c], magnitude), inf));
  o.out = _mm_or_ps(out, _mm_andnot_ps(finite, _mm_castsi128_ps(_mm_set1_epi32(-1))));

  // Lit with the material's alpha, all four alphas are the same.
  o.alpha = in.a;
  if (lit) {
    const s32 ambient = (s32)(kc.ambient_alpha & 0xFF);
    auto lit_alpha = [ambient](s32 a) { return clamp_byte((a * ambient + 127) / 255); };
    if (kc.mat_update & 1) {
      alignas(16) s32 a[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(a), in.a);
      o.alpha = _mm_setr_epi32(lit_alpha(a[0]), lit_alpha(a[1]), lit_alpha(a[2]), lit_alpha(a[3]));
    } else {
      o.alpha = _mm_set1_epi32(lit_alpha(kc.mat_alpha_set ? (s32)(kc.mat_alpha & 0xFF) : 255));
    }
  }

  // project_cvtx() in lanes, the same operations in the same order: x iw xs + xc - ox,
  // y iw ys + yc - oy, z iw zs + zc clamped to 0 .. 65535 (max and min keeping not-a-number
  // and -0 as they are), q = iw, and u and v times iw.
  o.q = _mm_div_ps(bc(1.0f), clip[3]);
  o.px = sub(add(mul(mul(clip[0], o.q), bc(vw.xs)), bc(vw.xc)), bc(vw.ox));
  o.py = sub(add(mul(mul(clip[1], o.q), bc(vw.ys)), bc(vw.yc)), bc(vw.oy));
  const __m128 pz = sub(add(mul(mul(clip[2], o.q), bc(vw.zs)), bc(vw.zc)), zero);
  o.pz = _mm_min_ps(bc(65535.0f), _mm_max_ps(zero, pz));
  o.su = mul(o.u, o.q);
  o.sv = mul(o.v, o.q);
  return o;
}

inline __m128 ints(__m128i v) { return _mm_castsi128_ps(v); }

// The screen vertices of four transformed vertices, stride bytes apart, each with 4 bytes of
// room past its end (written over). Fields side by side across the four vertices are turned
// into four fields of one vertex per register and stored whole, so the copies that follow
// read what whole stores wrote.
inline void store_screens(const Out4& o, GeScreenVertex* screen, size_t stride) {
  __m128 g3[3][4] = {
      {o.px, o.py, o.pz, o.q},
      {o.su, o.sv, o.fog, ints(o.r)},
      {ints(o.g), ints(o.b), ints(o.alpha), _mm_setzero_ps()},
  };
  for (int q = 0; q < 3; ++q) _MM_TRANSPOSE4_PS(g3[q][0], g3[q][1], g3[q][2], g3[q][3]);
  static_assert(offsetof(GeScreenVertex, u) == 16 && offsetof(GeScreenVertex, g) == 32);
  for (int k = 0; k < 4; ++k) {
    f32* to = &reinterpret_cast<GeScreenVertex*>(reinterpret_cast<char*>(screen) + (size_t)k * stride)->x;
    for (int q = 0; q < 3; ++q) _mm_storeu_ps(to + 4 * q, g3[q][k]);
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
  const Out4 t = transform_lanes(kc, in4_of(d, l), l);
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
  transform_one(kc, vertex_of(in4_of(run, 0, dec.layout), 0, dec.layout), dec.layout, out);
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
  for (int k = 0; k < n; k += 4) {
    const int slot = kKeep + k;
    const In4 in = in4_of(in_, k, l);
    if (map_mode == 1 || map_mode == 2) {
      // Texture-coordinate generation from positions and normals: one vertex at a time.
      for (int j = 0; j < 4; ++j) {
        GeClipVertex c;
        transform_one(kc, vertex_of(in, j, l), l, c);
        facts_[slot + j] = facts_of(c);
        project(kc, c, screen_[slot + j].s);
      }
      continue;
    }
    const Out4 t = transform_lanes(kc, in, l);
    // The facts as facts_of() finds them, each a lane mask turned into its bit, the four
    // vertices' bytes packed side by side.
    const __m128 w = t.clip[3], zw = add(t.clip[2], w), zero = _mm_setzero_ps();
    auto bit = [](__m128 mask, int b) { return _mm_and_si128(_mm_castps_si128(mask), _mm_set1_epi32(b)); };
    const __m128i bits = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(bit(t.out, kRange), bit(t.far, kFar)),
                     _mm_or_si128(bit(t.near, kNear), bit(_mm_cmplt_ps(w, zero), kWNeg))),
        _mm_or_si128(_mm_or_si128(bit(_mm_cmpgt_ps(w, bc(0.001f)), kWPos), bit(_mm_cmpge_ps(zw, zero), kIn)),
                     bit(_mm_cmplt_ps(zw, zero), kOut)));
    const __m128i words = _mm_packs_epi32(bits, bits);
    const u32 four = (u32)_mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(&facts_[slot], &four, 4);
    store_screens(t, &screen_[slot].s, sizeof(Screen));
  }
}
