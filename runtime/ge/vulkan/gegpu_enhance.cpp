// Two textures of the game made finer when the texture cache builds their images: movie
// frames doubled with a cubic filter, and the rain texture turned into tapered streaks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/ge/vulkan/gegpu_texture.h"

namespace {

// Catmull-Rom weights at offsets 0.75 and 0.25, scaled by 128.
constexpr s32 k[2][4] = {{-3, 29, 111, -9}, {-9, 111, 29, -3}};

std::vector<u32> s_video_tmp;     // the horizontal pass, up to 1024 x 512
std::vector<u32> s_video_scaled;  // the result, up to 1024 x 1024
std::vector<u32> s_rain_tile;     // 256 x 256
bool s_rain_ready = false;

}  // namespace

// Takes output pixel p from n samples that lie stride apart, so one routine serves rows and
// columns. Outputs 2m and 2m+1 sit a quarter texel before and after sample m: p = 5 gives c = 3
// and weights samples 1 to 4 by -9, 111, 29, -3. Taps past an end repeat the end sample, which
// needs n >= 1.
u32 video_cubic_pixel(const u32* line, int n, int stride, int p) {
  const int c = (p + 1) / 2;
  const s32* w = k[p & 1];
  u32 out = 0;
  for (int ch = 0; ch < 32; ch += 8) {
    s32 s = 0;
    for (int i = 0; i < 4; ++i) {
      const int at = std::clamp(c - 2 + i, 0, n - 1);
      s += w[i] * static_cast<s32>((line[static_cast<size_t>(at) * stride] >> ch) & 0xFF);
    }
    // The weights sum to 128, so flat colour survives (200 * 128 + 64 >> 7 = 200); the negative
    // ones can overshoot, hence the clamp.
    const s32 v = std::clamp((s + 64) >> 7, 0, 255);
    out |= static_cast<u32>(v) << ch;
  }
  return out;
}

// The result lives in a shared buffer that the next call overwrites. Null means the used area mw x
// mh is empty, exceeds W x H, or the texture exceeds the buffers.
const u32* video_upscale(const u32* tex, int W, int H, int mw, int mh) {
  if (mw < 1 || mh < 1 || mw > W || mh > H || W > 512 || H > 512) return nullptr;
  const int tw = 2 * mw, ow = 2 * W;
  s_video_tmp.resize(1024 * 512);
  s_video_scaled.resize(1024 * 1024);
  u32* tmp = s_video_tmp.data();
  u32* out = s_video_scaled.data();
  for (int y = 0; y < mh; ++y)
    for (int p = 0; p < tw; ++p) tmp[y * tw + p] = video_cubic_pixel(tex + static_cast<size_t>(y) * W, mw, 1, p);
  for (int q = 0; q < 2 * mh; ++q) {
    u32* row = out + static_cast<size_t>(q) * ow;
    for (int x = 0; x < tw; ++x) row[x] = video_cubic_pixel(tmp + x, mh, tw, q);
    // Repeats the edge pixel over the unused columns, so no earlier frame shows there; with W =
    // 512 and mw = 480, columns 960 to 1023.
    std::fill(row + tw, row + ow, row[tw - 1]);
  }
  for (int q = 2 * mh; q < 2 * H; ++q)
    std::memcpy(out + static_cast<size_t>(q) * ow, out + static_cast<size_t>(2 * mh - 1) * ow, ow * sizeof(u32));
  return out;
}

u64 rain_hash(const u32* rgba) {
  u64 h = 0xCBF29CE484222325ull;
  for (int i = 0; i < 64 * 64; ++i)
    for (int b = 0; b < 32; b += 8) {
      h ^= (rgba[i] >> b) & 0xFF;
      h *= 0x100000001B3ull;
    }
  return h;
}

// Built once: later calls ignore rgba until enhance_reset, which also ends the returned pointer's
// use.
const u32* rain_tile(const u32* rgba) {
  if (s_rain_ready) return s_rain_tile.data();
  s_rain_tile.assign(256 * 256, 0);
  u32* tile = s_rain_tile.data();
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 64; ++x) {
      if ((rgba[y * 64 + x] & 0xFFFFFF) == 0) continue;
      // Hashing the position varies the drops yet repeats exactly: x = 1, y = 0 gives length 17,
      // width 0.85, brightness 204.
      const u32 h = (x * 73856093u) ^ (y * 19349663u);
      const f32 L = static_cast<f32>(h % 9 + 12);
      const f32 s = static_cast<f32>((h >> 4) % 5) * 0.08f + 0.85f;
      const f32 B = static_cast<f32>((h >> 8) % 66 + 190);
      for (int dy = -24; dy <= 2; ++dy) {
        const f32 fy = static_cast<f32>(dy) + 0.5f;
        const f32 t = -fy / L;
        if (t < -0.12f || t > 1.0f) continue;
        const f32 taper = t < 0.0f ? t / 0.12f + 1.0f : (1.0f - t) * (1.0f - t);
        const f32 A = taper * B;
        const f32 slant = fy * 0.07f;
        // Wrapping lets streaks cross the tile's edges and repeat seamlessly: y = 0, dy = -20
        // lands on row 238.
        const u32 row = static_cast<u32>(static_cast<int>(4 * y + 2) + dy) & 255;
        for (int dx = -6; dx <= 6; ++dx) {
          const f32 c = static_cast<f32>(dx) + 0.5f - slant;
          const u32 v = std::min<u32>(static_cast<u32>(std::exp(-0.5f * c * c / (s * s)) * A + 0.5f), 255);
          const u32 col = static_cast<u32>(static_cast<int>(4 * x + 2) + dx) & 255;
          u32& texel = tile[row * 256 + col];
          // Keeping the brighter value makes overlaps independent of drawing order.
          if (v > (texel & 0xFF)) texel = v * 0x01010101u;
        }
      }
    }
  s_rain_ready = true;
  return tile;
}

void enhance_reset() {
  s_rain_ready = false;
  s_rain_tile.clear();
}
