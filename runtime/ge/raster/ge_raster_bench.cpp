// Speed of the benchmark frame (diag/ge_bench_frame.h) and of full-screen bilinear blended
// sprites drawn by 1, 2, 4 and 8 threads, and of the frame on one thread at each SIMD level
// the CPU has (SSE2 is what every x86-64 CPU runs). The labels carry a hash of the finished
// framebuffer, which must depend on neither.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <cstdio>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/diag/ge_bench_frame.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/ge/raster/ge_texture.h"

namespace {

using namespace ge_bench_frame;

void BM_FrameThreads(benchmark::State& state) {
  u8* ram = guest_ram_init();
  build_scene(ram);
  setup_state(ram);
  ge_raster_set_threads((int)state.range(0));
  for (auto _ : state) draw_frame();
  state.counters["threads"] = ge_raster_threads();
  char label[32];
  std::snprintf(label, sizeof label, "fb=%08x", (unsigned)XXH32(guest_ptr(ram, kFb), 512 * 272 * 4, 0));
  state.SetLabel(label);
  ge_raster_set_threads(0);
}
BENCHMARK(BM_FrameThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Full-screen sprites, textured (64 x 64, 8888, bilinear, modulate) and alpha-blended over an
// 8888 framebuffer, through the rasteriser's entry point.
void BM_FillThreads(benchmark::State& state) {
  u8* ram = guest_ram_init();
  build_scene(ram);
  setup_state(ram);
  cmd(0x23, 0);  // no depth test
  cmd(0x21, 1);  // blending: source alpha, one minus source alpha
  cmd(0xDF, 2 | 3 << 4);
  ge_raster_set_threads((int)state.range(0));
  GeScreenVertex corners[2] = {};
  corners[0].q = corners[1].q = 1.0f;
  corners[1].x = 480.0f;
  corners[1].y = 272.0f;
  corners[1].u = 64.0f;
  corners[1].v = 64.0f;
  corners[1].r = corners[1].g = corners[1].b = 255;
  corners[1].a = 160;
  for (auto _ : state) soft_sprite(&corners[0], &corners[1], 0);
  state.counters["pixels_per_s"] =
      benchmark::Counter((double)state.iterations() * 480 * 272, benchmark::Counter::kIsRate);
  state.counters["threads"] = ge_raster_threads();
  char label[32];
  std::snprintf(label, sizeof label, "fb=%08x", (unsigned)XXH32(guest_ptr(ram, kFb), 512 * 272 * 4, 0));
  state.SetLabel(label);
  ge_raster_set_threads(0);
}
BENCHMARK(BM_FillThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

void BM_FrameSimd(benchmark::State& state) {
  const int level = (int)state.range(0);
  if (level > ge_simd_best()) {
    state.SkipWithError("the CPU lacks this SIMD level");
    for (auto _ : state) {}
    return;
  }
  u8* ram = guest_ram_init();
  build_scene(ram);
  setup_state(ram);
  ge_raster_set_threads(1);
  const int before = ge_simd_level();
  ge_simd_set(level);
  for (auto _ : state) draw_frame();
  ge_simd_set(before);
  static const char* const kNames[] = {"sse2", "sse4.1", "avx2"};
  char label[48];
  std::snprintf(label, sizeof label, "%s fb=%08x", kNames[level],
                (unsigned)XXH32(guest_ptr(ram, kFb), 512 * 272 * 4, 0));
  state.SetLabel(label);
  ge_raster_set_threads(0);
}
BENCHMARK(BM_FrameSimd)
    ->Arg(kGeSimdSse2)
    ->Arg(kGeSimdSse41)
    ->Arg(kGeSimdAvx2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
