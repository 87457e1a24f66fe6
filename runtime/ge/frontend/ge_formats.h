// The GE's texture and pixel formats, their expansion to 8-bit RGBA, and the float-to-int
// conversions every unit of the GE uses. Header-only: the rasteriser's texel fetches and the
// vertex decoder inline them.
#pragma once
#include <array>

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

namespace ge_formats_detail {
constexpr std::array<u8, 32> make5() {
  std::array<u8, 32> t{};
  for (u32 i = 0; i < 32; ++i) t[i] = (u8)(i * 255 / 31);
  return t;
}
constexpr std::array<u8, 64> make6() {
  std::array<u8, 64> t{};
  for (u32 i = 0; i < 64; ++i) t[i] = (u8)(i * 255 / 63);
  return t;
}
inline constexpr std::array<u8, 32> k_5to8 = make5();
inline constexpr std::array<u8, 64> k_6to8 = make6();
}  // namespace ge_formats_detail

// A 16-bit colour (format 0 5650, 1 5551, 2 4444) to packed RGBA. Channels widen by
// truncating division (x * 255 / 31), not bit replication.
inline u32 ge_unpack16(u32 value, u32 format) {
  using ge_formats_detail::k_5to8;
  using ge_formats_detail::k_6to8;
  switch (format) {
    case kTex5650: return ge_rgba(k_5to8[value & 31], k_6to8[(value >> 5) & 63], k_5to8[(value >> 11) & 31], 255);
    case kTex5551:
      return ge_rgba(k_5to8[value & 31], k_5to8[(value >> 5) & 31], k_5to8[(value >> 10) & 31],
                     (value & 0x8000) ? 255 : 0);
    default:
      return ge_rgba((value & 15) * 17, ((value >> 4) & 15) * 17, ((value >> 8) & 15) * 17, ((value >> 12) & 15) * 17);
  }
}

// Packed RGBA to its four channels.
inline void ge_split_rgba(u32 c, int& r, int& g, int& b, int& a) {
  r = c & 0xFF;
  g = (c >> 8) & 0xFF;
  b = (c >> 16) & 0xFF;
  a = c >> 24;
}

// A 16-bit colour as ge_unpack16 reads it or, for format 3, a 32-bit word, to channels.
inline void unpack_color(u32 value, u32 format, int& r, int& g, int& b, int& a) {
  ge_split_rgba(format == kTex8888 ? value : ge_unpack16(value & 0xFFFF, format), r, g, b, a);
}

// One framebuffer pixel (only bits 0-1 of the format count) to packed RGBA.
inline u32 ge_unpack_pixel(u32 format, u32 pixel) {
  format &= 3;
  return format == 3 ? pixel : ge_unpack16(pixel & 0xFFFF, format);
}

// Float to int conversions that stay defined for every input: NaN gives 0 and values are
// limited to +-2^30, well past any texel or pixel coordinate.
inline int ge_f2i(f32 f) {  // truncating towards zero
  if (!(f == f)) return 0;
  if (f >= 1073741824.0f) return 1 << 30;
  if (f <= -1073741824.0f) return -(1 << 30);
  return (int)f;
}
inline int ge_floor_i(f32 f) {  // rounding towards minus infinity
  if (!(f == f)) return 0;
  if (f >= 1073741824.0f) return 1 << 30;
  if (f <= -1073741824.0f) return -(1 << 30);
  int i = (int)f;
  return (f < (f32)i) ? i - 1 : i;
}
