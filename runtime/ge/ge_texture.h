// Texture decoding and sampling: the GE's texture and pixel formats to 8-bit RGBA. The
// texture is always level 0 of the GE state; coordinates arrive here in texels.
#pragma once
#include "runtime/core/types.h"

// Texture formats (GeState::tex_format); any other value samples as opaque white.
enum GeTexFormat : u32 {
  kTex5650 = 0,
  kTex5551 = 1,
  kTex4444 = 2,
  kTex8888 = 3,
  kTexClut4 = 4,
  kTexClut8 = 5,
  kTexClut16 = 6,
  kTexClut32 = 7,
  kTexDxt1 = 8,
  kTexDxt3 = 9,
  kTexDxt5 = 10,
};

// Packed RGBA: R in bits 0-7, G 8-15, B 16-23, A 24-31.
inline constexpr u32 ge_rgba(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }

// ---- colour expansion (ge_texture.cpp) --------------------------------------------------
// A 16-bit colour (format 0 5650, 1 5551, 2 4444) or, for format 3, a 32-bit word. Channels
// widen by truncating division (x * 255 / 31), not bit replication.
void unpack_color(u32 value, u32 format, int& r, int& g, int& b, int& a);
u32 ge_unpack16(u32 value, u32 format);  // packed; format 0-2
// One framebuffer pixel (only bits 0-1 of the format count) to packed RGBA.
u32 ge_unpack_pixel(u32 format, u32 pixel);

// ---- sampling (ge_texture.cpp) -----------------------------------------------------------
// One texel at integer texel coordinates, wrapped or clamped as the state says.
void sample_tex(int u, int v, int& r, int& g, int& b, int& a);
u32 ge_tex_fetch(int u, int v);  // packed
// Texel-space float coordinates (centres at integers), nearest or bilinear.
void sample_tex_f(f32 u, f32 v, int& r, int& g, int& b, int& a);
u32 ge_sample_tex_f(f32 u, f32 v);  // packed

// Decodes the whole current texture into width x height packed texels, row by row.
void ge_decode_tex_rgba(u32* out);

// Float to int conversions that stay defined for every input: NaN gives 0 and values are
// limited to +-2^30, well past any texel or pixel coordinate.
int ge_f2i(f32 f);       // truncating towards zero
int ge_floor_i(f32 f);   // rounding towards minus infinity

// Forgets the palette caches and the resolved sampler (the GE state was reset).
void ge_texture_invalidate();
// The same, and forgets the switches read from the environment (tests).
void ge_texture_reset();
