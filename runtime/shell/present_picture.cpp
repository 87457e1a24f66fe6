// The CPU steps of the software frame path: reading the guest framebuffer, grading it and
// doubling movie frames, and where the picture lands in the swapchain image.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/shell/present.h"

namespace {

u32 widen5(u32 x) { return x * 255 / 31; }
u32 widen6(u32 x) { return x * 255 / 63; }

// B8G8R8A8 in memory: blue in the low byte.
u32 to_bgra(u32 r, u32 g, u32 b, u32 a) { return b | (g << 8) | (r << 16) | (a << 24); }

// Weights of the four taps for even and odd output positions; each phase sums to 128.
constexpr int k_cubic[2][4] = {{-3, 29, 111, -9}, {-9, 111, 29, -3}};

// Filters one output pixel along a line of n source pixels lying step apart: step 1 walks a row,
// step equal to the row width walks a column. The heaviest tap, 111, always falls on source pixel
// x / 2, and 29 on its nearer neighbour: x = 2 weighs pixel 1 by 111 and pixel 0 by 29.
u32 cubic_pixel(const u32* src, s32 n, s32 step, s32 x) {
  const s32 d = (x + 1) / 2;
  const int* w = k_cubic[x & 1];
  u32 out = 0;
  for (int c = 0; c < 4; ++c) {
    // Starting at 64, half of 128, makes the shift by 7 round to nearest.
    int sum = 64;
    for (int t = 0; t < 4; ++t) {
      // Taps past either end repeat the edge pixel.
      const s32 i = std::clamp(d - 2 + t, 0, n - 1);
      sum += w[t] * static_cast<int>((src[i * step] >> (8 * c)) & 0xFF);
    }
    // The negative taps can carry the sum below 0 or above 255 at sharp edges; unclamped, it would
    // spill into the neighbouring channels.
    const int v = std::clamp(sum >> 7, 0, 255);
    out |= static_cast<u32>(v) << (8 * c);
  }
  return out;
}

}  // namespace

u32 present_unpack_pixel(u32 format, u32 raw) {
  u32 r, g, b, a;
  switch (format & 3) {
    case 0: r = widen5(raw & 31), g = widen6((raw >> 5) & 63), b = widen5((raw >> 11) & 31), a = 255; break;
    case 1:
      r = widen5(raw & 31), g = widen5((raw >> 5) & 31), b = widen5((raw >> 10) & 31);
      a = (raw & 0x8000) ? 255 : 0;
      break;
    case 2:
      r = (raw & 15) * 17, g = ((raw >> 4) & 15) * 17, b = ((raw >> 8) & 15) * 17, a = ((raw >> 12) & 15) * 17;
      break;
    default: return raw;
  }
  return r | (g << 8) | (b << 16) | (a << 24);
}

void present_grade_build(PresentGrade* grade, f32 brightness, f32 contrast, f32 saturation, f32 gamma) {
  // A gamma of 0.01 or less counts as 1, which also avoids dividing by zero.
  const f64 exponent = gamma > 0.01f ? 1.0 / static_cast<f64>(gamma) : 1.0;
  for (int k = 0; k < 256; ++k) {
    const f64 x = std::pow(k / 255.0, exponent);
    // Contrast pivots on mid-grey after gamma, then brightness shifts the result. With gamma 1,
    // contrast 1.5 and brightness 0, entry 51 gives x = 0.2, y = 0.05 and is stored as 13.
    const f64 y = std::clamp(static_cast<f64>(brightness) + (static_cast<f64>(contrast) * (x - 0.5) + 0.5), 0.0, 1.0);
    grade->curve[k] = static_cast<u8>(y * 255.0 + 0.5);
  }
  grade->saturation = saturation;
  grade->identity = gamma == 1.0f && brightness == 0.0f && contrast == 1.0f && saturation == 1.0f;
}

void present_convert(const u8* ram, u32 fb_addr, u32 stride, u32 format, s32 w, s32 h, const PresentGrade& grade,
                     u32* out) {
  const u32 bpp = (format & 3) == 3 ? 4 : 2;
  for (s32 y = 0; y < h; ++y) {
    const u32 row = fb_addr + stride * static_cast<u32>(y) * bpp;
    // Output rows are packed at w pixels, so the guest's stride padding is dropped here.
    u32* dst = out + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (s32 x = 0; x < w; ++x) {
      // The mask is applied per pixel, so a row that runs past the address range wraps.
      const u8* p = ram + ((row + static_cast<u32>(x) * bpp) & kGuestAddrMask);
      u32 raw = 0;
      if (bpp == 4)
        std::memcpy(&raw, p, 4);
      else
        raw = static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8);
      const u32 c = present_unpack_pixel(format, raw);
      u32 r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      const u32 a = c >> 24;
      if (!grade.identity) {
        r = grade.curve[r], g = grade.curve[g], b = grade.curve[b];
        if (grade.saturation != 1.0f) {
          const f32 s = grade.saturation;
          // Luma comes from the values already through the curve. Saturation 0 turns all three
          // channels into it; above 1 pushes them away from it.
          const f32 l = 0.299f * static_cast<f32>(r) + 0.587f * static_cast<f32>(g) + 0.114f * static_cast<f32>(b);
          auto sat = [&](u32 v) {
            return static_cast<u32>(std::clamp((static_cast<f32>(v) - l) * s + l, 0.0f, 255.0f));
          };
          r = sat(r), g = sat(g), b = sat(b);
        }
      }
      dst[x] = to_bgra(r, g, b, a);
    }
  }
}

void present_upscale2x(const u32* in, s32 w, s32 h, u32* tmp, u32* out) {
  const s32 w2 = 2 * w;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w2; ++x)
      tmp[static_cast<size_t>(y) * w2 + x] = cubic_pixel(in + static_cast<size_t>(y) * w, w, 1, x);
  // The column pass reads up to four rows of tmp per pixel, so the row pass must have finished.
  for (s32 y = 0; y < 2 * h; ++y)
    for (s32 x = 0; x < w2; ++x) out[static_cast<size_t>(y) * w2 + x] = cubic_pixel(tmp + x, h, w2, y);
}

PresentRect present_dest_rect(s32 aspect_mode, s32 sw, s32 sh, s32 w, s32 h) {
  if (aspect_mode == 2) return {0, 0, sw, sh};
  s32 rw, rh;
  if (aspect_mode == 1) {
    s32 s = std::min(sw / w, sh / h);
    // Also catches a scale of 0 in a small window; x and y may then be negative, and the caller
    // has to crop.
    if (s < 2) s = 1;
    rw = w * s, rh = h * s;
  } else {
    const s64 a = aspect_mode == 3 ? 4 : w, b = aspect_mode == 3 ? 3 : h;
    rw = sw;
    rh = static_cast<s32>(static_cast<s64>(sw) * b / a);
    // Full width is tried first, then full height: 4:3 in 1280x720 wants 960 rows, so it becomes
    // 960x720 at x = 160.
    if (rh > sh) {
      rh = sh;
      rw = static_cast<s32>(static_cast<s64>(sh) * a / b);
    }
  }
  return {(sw - rw) / 2, (sh - rh) / 2, rw, rh};
}
