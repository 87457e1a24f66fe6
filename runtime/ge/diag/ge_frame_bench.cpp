// Speed of a whole software GE frame: two clears, 20,000 lit, textured triangles in strips
// under a perspective projection (a fifth of them skinned) and 300 textured through-mode
// sprites, all issued as PRIM commands. Reports milliseconds per frame and triangles per
// second; the label carries a hash of the finished framebuffer, so that a change of speed
// cannot hide a change of picture.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <cstdio>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/diag/ge_bench_frame.h"

namespace {

using namespace ge_bench_frame;

void BM_Frame(benchmark::State& state) {
  u8* ram = guest_ram_init();
  build_scene(ram);
  setup_state(ram);
  for (auto _ : state) draw_frame();
  state.counters["triangles_per_s"] =
      benchmark::Counter((double)state.iterations() * kTrianglesPerFrame, benchmark::Counter::kIsRate);
  char label[32];
  std::snprintf(label, sizeof label, "fb=%08x",
                (unsigned)XXH32(guest_ptr(ram, kFb), 512 * 272 * 4, 0));
  state.SetLabel(label);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

}  // namespace
