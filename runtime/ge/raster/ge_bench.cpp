// Speed of texture decoding and of the pixel pipeline: texels decoded per second per texture
// format and layout, fill rate (pixels shaded and written per second) per texture format x
// filter x blending, and the fill rate of whole triangles through the rasteriser beside its
// reference per-pixel path measured in the same run, and the fill rate of depth-tested
// triangles whose pixels all pass or all fail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_commands.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/raster/ge_pixel.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/ge/raster/ge_texture.h"

namespace {

constexpr u32 kTex = 0x08900000;
constexpr u32 kClut = 0x08A00000;

void cmd(u32 id, u32 arg) { ge_state_command(g_ram, id << 24 | (arg & 0xFFFFFF), 0); }

// A 256 x 256 texture of pseudo-random data (valid in every format) with a full palette.
void setup_texture(u32 fmt, bool swizzle) {
  static bool filled = false;
  u8* ram = guest_ram_init();
  if (!filled) {
    u32 seed = 1;
    for (u32 i = 0; i < 256 * 256 * 4 + 2048; i += 4) {
      seed = seed * 1664525 + 1013904223;
      store<u32>(ram, kTex + i, seed);
    }
    for (u32 i = 0; i < 2048; i += 4) store<u32>(ram, kClut + i, 0xFF000000 | i * 0x10101);
    filled = true;
  }
  ge_set_ram(ram);
  ge_state_reset();
  cmd(0xB0, kClut & 0xFFFFFF);
  cmd(0xB1, (kClut >> 8) & 0xFF0000);
  cmd(0xC5, (fmt == kTexClut32 ? 3 : 1) | 0xFF << 8);
  cmd(0xC4, 0x3F);
  cmd(0xA0, kTex & 0xFFFFFF);
  cmd(0xA8, ((kTex >> 8) & 0xFF0000) | 256);
  cmd(0xB8, 8 | 8 << 8);
  cmd(0xC3, fmt);
  cmd(0xC2, swizzle ? 1 : 0);
}

void BM_TexDecode(benchmark::State& state) {
  setup_texture((u32)state.range(0), state.range(1) != 0);
  std::vector<u32> out(256 * 256);
  for (auto _ : state) {
    ge_decode_tex_rgba(out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_TexDecode)->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {0, 1}})->ArgNames({"fmt", "swz"});

// One 480 x 272 textured, Gouraud-free fill into a 5650 framebuffer, as the rasteriser feeds
// the pipeline: shade, then the pixel write.
void BM_FillRate(benchmark::State& state) {
  setup_texture((u32)state.range(0), true);
  cmd(0x1E, 1);                       // texturing
  cmd(0xC9, 0x100);                   // modulate, texture alpha
  cmd(0xC6, state.range(1) ? 1 : 0);  // bilinear or nearest
  cmd(0x21, state.range(2) ? 1 : 0);  // blending: source alpha over
  cmd(0xDF, 0x032);
  cmd(0x9C, 0);
  cmd(0x9D, 512);
  cmd(0xD2, 0);
  for (auto _ : state) {
    for (int y = 0; y < 272; ++y) {
      for (int x = 0; x < 480; ++x) {
        int r, g, b, a;
        if (shade((f32)x * 0.53f, (f32)y * 0.53f, 256, 200, 180, 160, 255, r, g, b, a)) put_px_rgba(x, y, r, g, b, a);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 480 * 272);
}
BENCHMARK(BM_FillRate)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {0, 1}, {0, 1}})
    ->ArgNames({"fmt", "bilinear", "blend"});

// Two through-mode triangles covering the 480 x 272 screen, textured (modulate, texture
// alpha), Gouraud-free, into a framebuffer of the given format, drawn by the rasteriser.
// Reports the fast path's fill rate, the reference path's (ref_Mpix_s, measured first in the
// same run) and the ratio of the two.
void BM_FillTriangles(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  setup_texture((u32)state.range(0), true);
  cmd(0x1E, 1);
  cmd(0xC9, 0x100);
  cmd(0xC6, state.range(1) ? 1 : 0);
  cmd(0x21, state.range(2) ? 1 : 0);
  cmd(0xDF, 0x032);
  cmd(0x9C, 0);
  cmd(0x9D, 512);
  cmd(0xD2, (u32)state.range(3));
  auto vertex = [](f32 x, f32 y) {
    return GeScreenVertex{x, y, 0.0f, 1.0f, x * 0.53f, y * 0.53f, 1.0f, 200, 180, 160, 230};
  };
  const GeScreenVertex a = vertex(0, 0), b = vertex(480, 0), c = vertex(0, 272), d = vertex(480, 272);
  auto draw = [&] {
    soft_tri(&a, &b, &c, 0);
    soft_tri(&b, &d, &c, 0);
  };
  constexpr double kPixels = 480.0 * 272.0;
  ge_raster_use_reference(true);
  const Clock::time_point start = Clock::now();
  int ref_n = 0;
  double ref = 0;
  while (ref_n < 8 || ref < 0.2) {
    draw();
    ++ref_n;
    ref = std::chrono::duration<double>(Clock::now() - start).count();
  }
  ge_raster_use_reference(false);
  double fast = 0;
  for (auto _ : state) {
    const Clock::time_point t = Clock::now();
    draw();
    fast += std::chrono::duration<double>(Clock::now() - t).count();
  }
  state.SetItemsProcessed(state.iterations() * (s64)kPixels);
  state.counters["ref_Mpix_s"] = kPixels * ref_n / ref / 1e6;
  state.counters["ratio"] = fast > 0 ? (ref / ref_n) / (fast / (double)state.iterations()) : 0;
}
BENCHMARK(BM_FillTriangles)
    ->ArgsProduct({{0, 3, 5}, {0, 1}, {0, 1}, {0, 3}})
    ->ArgNames({"fmt", "bilinear", "blend", "fb"});

// Two transformed triangles covering the screen, textured (8888, bilinear, modulate) over a
// depth buffer at 30000 with the depth test greater or equal and depth writes on: at depth
// 30000 every pixel passes and is shaded (hidden 0), at 1000 every pixel fails (hidden 1), so
// the rate is that of the depth stage alone.
void BM_FillDepthTriangles(benchmark::State& state) {
  setup_texture(kTex8888, false);
  cmd(0x1E, 1);
  cmd(0xC9, 0);
  cmd(0xC6, 0x101);
  cmd(0x9C, 0);
  cmd(0x9D, 512);
  cmd(0xD2, 3);
  cmd(0x9E, 0x088000);
  cmd(0x9F, 512 | 0x04 << 16);
  cmd(0x23, 1);
  cmd(0xDE, 7);
  std::fill(ge_zbuf_ptr(), ge_zbuf_ptr() + 512 * 272, (u16)30000);
  const f32 z = state.range(0) ? 1000.0f : 30000.0f;
  auto vertex = [z](f32 x, f32 y) {
    return GeScreenVertex{x, y, z, 1.0f, x * 0.53f, y * 0.53f, 1.0f, 200, 180, 160, 230};
  };
  const GeScreenVertex a = vertex(0, 0), b = vertex(480, 0), c = vertex(0, 272), d = vertex(480, 272);
  for (auto _ : state) {
    soft_tri(&a, &b, &c, 1);
    soft_tri(&b, &d, &c, 1);
  }
  state.SetItemsProcessed(state.iterations() * 480 * 272);
}
BENCHMARK(BM_FillDepthTriangles)->Arg(0)->Arg(1)->ArgName("hidden");

}  // namespace
