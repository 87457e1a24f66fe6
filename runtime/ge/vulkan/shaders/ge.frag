#version 450
// The GE backend's fragment stage: the GE pixel stage before blending. Depth-range test,
// texture function with colour doubling, alpha test, fog, and the two double-source-alpha
// blend factors fixed-function blending cannot express. Colour arithmetic is in 0..255.

layout(location = 0) noperspective in vec2 v_uv;
layout(location = 1) noperspective in float v_rw;
layout(location = 2) noperspective in float v_fog;
layout(location = 3) noperspective in vec4 v_color;
layout(location = 4) flat in vec4 v_uvbound;

layout(set = 0, binding = 0) uniform sampler2D u_tex;

// cfg.x = flags << 8 | texture function; cfg.y alpha-test word; cfg.zw depth range.
layout(push_constant) uniform PC {
  ivec4 cfg;
  vec4 texenv;
  vec4 fogcol;
  vec4 texsize;
} pc;

layout(location = 0) out vec4 o_color;

const int kTextured = 1;
const int kTexAlpha = 2;
const int kDouble = 4;
const int kFog = 8;
const int kDepthRange = 16;
const int kClear = 32;
const int kDoubleSrcAlpha = 128;
const int kInvDoubleSrcAlpha = 256;

void main() {
  int flags = pc.cfg.x >> 8;
  if ((flags & kDepthRange) != 0) {
    int z16 = int(gl_FragCoord.z * 65535.0 + 0.5);
    if (z16 < pc.cfg.z || z16 > pc.cfg.w) discard;
  }
  vec4 v = v_color * 255.0;
  vec4 col = v;
  if ((flags & kClear) == 0) {
    if ((flags & kTextured) != 0) {
      float rw = max(abs(v_rw), 1e-20);
      vec2 uv = v_uv / rw;
      uv = clamp(uv, v_uvbound.xy, v_uvbound.zw);
      uv = uv + 0.5 + pc.texsize.zw;
      vec4 t = texture(u_tex, uv / pc.texsize.xy) * 255.0;
      int tf = pc.cfg.x & 7;
      bool rgba = (flags & kTexAlpha) != 0;
      float d = (flags & kDouble) != 0 ? 2.0 : 1.0;
      vec3 c;
      float a;
      if (tf == 0) {
        c = v.rgb * t.rgb / 255.0 * d;
        a = rgba ? v.a * t.a / 255.0 : v.a;
      } else if (tf == 1) {
        c = (rgba ? mix(v.rgb, t.rgb, t.a / 255.0) : t.rgb) * d;
        a = v.a;
      } else if (tf == 2) {
        c = mix(v.rgb, pc.texenv.rgb * 255.0, t.rgb / 255.0) * d;
        a = rgba ? v.a * t.a / 255.0 : v.a;
      } else if (tf == 3) {
        c = t.rgb * d;
        a = rgba ? t.a : v.a;
      } else {
        c = (v.rgb + t.rgb) * d;
        a = rgba ? v.a * t.a / 255.0 : v.a;
      }
      col = vec4(min(c, vec3(255.0)), min(a, 255.0));
    }
    int at = pc.cfg.y;
    int fn = at & 7;
    if (fn != 1) {
      int mask = (at >> 16) & 255;
      int ref = ((at >> 8) & 255) & mask;
      int a = int(col.a + 0.5) & mask;
      bool pass;
      if (fn == 0) pass = false;
      else if (fn == 2) pass = a == ref;
      else if (fn == 3) pass = a != ref;
      else if (fn == 4) pass = a < ref;
      else if (fn == 5) pass = a <= ref;
      else if (fn == 6) pass = a > ref;
      else pass = a >= ref;
      if (!pass) discard;
    }
    if ((flags & kFog) != 0) {
      float f = clamp(v_fog, 0.0, 1.0);
      col.rgb = mix(pc.fogcol.rgb * 255.0, col.rgb, f);
    }
    if ((flags & kDoubleSrcAlpha) != 0) col.rgb = col.rgb * clamp(2.0 * col.a, 0.0, 255.0) / 255.0;
    if ((flags & kInvDoubleSrcAlpha) != 0) col.rgb = col.rgb * clamp(255.0 - 2.0 * col.a, 0.0, 255.0) / 255.0;
  }
  o_color = col / 255.0;
}
