#version 450
// The GE backend's vertex stage: vertices arrive transformed, lit, clipped and projected by
// the CPU front end, in pixels of the unscaled 512 x 272 target; this maps them to clip space
// and hands every attribute on, interpolated linearly in screen space.

layout(location = 0) in vec4 in_pos;      // x, y (pixels), z (0..65535), rw (1/w)
layout(location = 1) in vec2 in_uv;       // texels, premultiplied by rw
layout(location = 2) in float in_fog;     // 1 no fog .. 0 full fog colour
layout(location = 3) in vec4 in_color;    // 0..1
layout(location = 4) in vec4 in_uvbound;  // u low, v low, u high, v high

layout(location = 0) noperspective out vec2 v_uv;
layout(location = 1) noperspective out float v_rw;
layout(location = 2) noperspective out float v_fog;
layout(location = 3) noperspective out vec4 v_color;
layout(location = 4) flat out vec4 v_uvbound;

void main() {
  const float kInvHalfW = 1.0 / 256.0;
  const float kInvHalfH = 1.0 / 136.0;
  const float kInvDepth = 1.0 / 65535.0;
  gl_Position = vec4(in_pos.x * kInvHalfW - 1.0, in_pos.y * kInvHalfH - 1.0, in_pos.z * kInvDepth, 1.0);
  v_uv = in_uv;
  v_rw = in_pos.w;
  v_fog = in_fog;
  v_color = in_color;
  v_uvbound = in_uvbound;
}
