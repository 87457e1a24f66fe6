// Speed of a whole software GE frame: two clears, 20,000 lit, textured triangles in strips
// under a perspective projection (a fifth of them skinned) and 300 textured through-mode
// sprites, all issued as PRIM commands. Reports milliseconds per frame and triangles per
// second, and the same frame drawn through the rasteriser's reference per-pixel path in the
// same run: its milliseconds (ref_ms) and how many times faster the fast path is (ratio). The
// label carries a hash of the finished framebuffer of both paths, so that a change of speed
// cannot hide a change of picture.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <chrono>
#include <cstdio>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/diag/ge_bench_frame.h"
#include "runtime/ge/raster/ge_raster.h"

namespace {

using namespace ge_bench_frame;
using Clock = std::chrono::steady_clock;

unsigned fb_hash(u8* ram) { return (unsigned)XXH32(guest_ptr(ram, kFb), 512 * 272 * 4, 0); }

// Seconds per frame, drawn at least 8 times and for at least a fifth of a second.
double seconds_per_frame() {
  const Clock::time_point start = Clock::now();
  int n = 0;
  double elapsed = 0;
  while (n < 8 || elapsed < 0.2) {
    draw_frame();
    ++n;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return elapsed / n;
}

void BM_Frame(benchmark::State& state) {
  u8* ram = guest_ram_init();
  build_scene(ram);
  setup_state(ram);
  ge_raster_use_reference(true);
  const double ref = seconds_per_frame();
  const unsigned ref_fb = fb_hash(ram);
  ge_raster_use_reference(false);
  double fast = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    draw_frame();
    fast += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["triangles_per_s"] =
      benchmark::Counter((double)state.iterations() * kTrianglesPerFrame, benchmark::Counter::kIsRate);
  state.counters["ref_ms"] = ref * 1000;
  state.counters["ratio"] = fast > 0 ? ref * (double)state.iterations() / fast : 0;
  char label[48];
  std::snprintf(label, sizeof label, "fb=%08x ref_fb=%08x", fb_hash(ram), ref_fb);
  state.SetLabel(label);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

}  // namespace
