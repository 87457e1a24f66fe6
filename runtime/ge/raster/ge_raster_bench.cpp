// Speed of the benchmark frame (diag/ge_bench_frame.h), also with a pixel state change every
// few primitives, and of full-screen bilinear blended sprites drawn by 1, 2, 4 and 8 threads,
// and of the frame on one thread at each SIMD level the CPU has (SSE2 is what every x86-64
// CPU runs). The labels carry a hash of the finished framebuffer, which must depend on
// neither. The frame by threads also reports the CPU time of all the process's threads per
// frame beside the one-thread frame's time measured in the same run, and an idle game's
// frames (cleared and presented 60 times a second) report how many cores the process keeps
// busy.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/diag/ge_bench_frame.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/ge/raster/ge_texture.h"

namespace {

using namespace ge_bench_frame;
using Clock = std::chrono::steady_clock;

// The CPU time of every thread of the process so far, in seconds (RUSAGE_SELF), or of the
// calling thread (RUSAGE_THREAD).
double cpu_seconds(int who = RUSAGE_SELF) {
  rusage use{};
  getrusage(who, &use);
  auto seconds = [](const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec * 1e-6; };
  return seconds(use.ru_utime) + seconds(use.ru_stime);
}
double process_cpu_seconds() { return cpu_seconds(); }

// The frame drawn by the threads asked for, as on a machine with a core for each. Counters:
// one_ms, the frame on one thread (drawn first, for at least a fifth of a second);
// cpu_ms, the CPU time of all threads per frame by the threads asked for; cpu_ratio, the two
// divided; speedup, one_ms over the frame's time; calling_ms, the CPU time per frame of the
// thread that issues it (decoding, transforming and queueing its primitives, and drawing what
// is left when it must wait): the part no worker takes over. state_every: see draw_frame.
void frame_threads(benchmark::State& state, int state_every) {
  u8* ram = guest_ram_init();
  build_scene(ram);
  setup_state(ram);
  ge_raster_set_threads(1);
  const Clock::time_point one_start = Clock::now();
  int one_n = 0;
  double one = 0;
  while (one_n < 8 || one < 0.2) {
    draw_frame(state_every);
    ++one_n;
    one = std::chrono::duration<double>(Clock::now() - one_start).count();
  }
  ge_raster_set_threads((int)state.range(0));
  ge_raster_set_cores((int)state.range(0));  // as on a machine of that many cores
  draw_frame(state_every);                   // the workers started
  const Clock::time_point start = Clock::now();
  const double cpu0 = process_cpu_seconds(), calling0 = cpu_seconds(RUSAGE_THREAD);
  for (auto _ : state) draw_frame(state_every);
  const double cpu = process_cpu_seconds() - cpu0, calling = cpu_seconds(RUSAGE_THREAD) - calling0;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double frames = (double)state.iterations();
  state.counters["threads"] = ge_raster_threads();
  state.counters["one_ms"] = one / one_n * 1000;
  state.counters["cpu_ms"] = cpu / frames * 1000;
  state.counters["cpu_ratio"] = cpu / frames / (one / one_n);
  state.counters["calling_ms"] = calling / frames * 1000;
  state.counters["speedup"] = wall > 0 ? (one / one_n) / (wall / frames) : 0;
  char label[32];
  std::snprintf(label, sizeof label, "fb=%08x", (unsigned)XXH32(guest_ptr(ram, kFb), 512 * 272 * 4, 0));
  state.SetLabel(label);
  ge_raster_set_threads(0);
  ge_raster_set_cores(0);
}

void BM_FrameThreads(benchmark::State& state) { frame_threads(state, 0); }
BENCHMARK(BM_FrameThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame with a pixel state change every ten triangles (2,000 a frame), as a game's
// frame changes textures, palettes and blending every few primitives: the same picture.
void BM_FrameStateThreads(benchmark::State& state) { frame_threads(state, 10); }
BENCHMARK(BM_FrameStateThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A game at rest: 60 frames a second, each a cleared screen, the thread waiting for the next
// frame in between. Reports the cores the process kept busy over the second (cores), which
// the workers must not raise by waiting for work that does not come.
void BM_IdleFrames(benchmark::State& state) {
  u8* ram = guest_ram_init();
  build_scene(ram);
  setup_state(ram);
  ge_raster_set_threads((int)state.range(0));
  {
    const GeRasterBatch batch;
    clear(0x700);
  }
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const double cpu0 = process_cpu_seconds();
    for (int frame = 1; frame <= 60; ++frame) {
      {
        const GeRasterBatch batch;  // one display list
        clear(0x700);
      }
      std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * frame);
    }
    cpu += process_cpu_seconds() - cpu0;
    wall += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["threads"] = ge_raster_threads();
  state.counters["cores"] = wall > 0 ? cpu / wall : 0;
  ge_raster_set_threads(0);
}
BENCHMARK(BM_IdleFrames)->Arg(1)->Arg(8)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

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
