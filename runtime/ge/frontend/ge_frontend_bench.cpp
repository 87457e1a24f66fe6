// Speed of the vertex front end alone: the benchmark frame's PRIM commands (two clears, 20,000
// lit triangles in strips, a fifth skinned, 300 through-mode sprites) with a backend that takes
// every primitive without drawing it, so the time is decoding, transform, lighting, clipping and
// assembly. The label carries a hash of every vertex handed to the backend, so a change of
// speed cannot hide a change of result.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <cstdio>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/diag/ge_bench_frame.h"
#include "runtime/ge/frontend/ge_state.h"

namespace {

using namespace ge_bench_frame;

XXH32_state_t* s_hash;
bool s_hashing;

void take(const GeScreenVertex* v, int n) {
  if (s_hashing)
    for (int i = 0; i < n; ++i) XXH32_update(s_hash, &v[i], sizeof v[i]);
}

constexpr GeBackend k_sink = {
    .draw_triangle =
        [](const GeScreenVertex* a, const GeScreenVertex* b, const GeScreenVertex* c, int) {
          take(a, 1);
          take(b, 1);
          take(c, 1);
          return 1;
        },
    .draw_sprite =
        [](const GeScreenVertex* a, const GeScreenVertex* b, int) {
          take(a, 1);
          take(b, 1);
          return 1;
        },
    .draw_line =
        [](const GeScreenVertex* a, const GeScreenVertex* b, int) {
          take(a, 1);
          take(b, 1);
          return 1;
        },
    .draw_point =
        [](const GeScreenVertex* a, int) {
          take(a, 1);
          return 1;
        },
};

void BM_FrontEnd(benchmark::State& state) {
  u8* ram = guest_ram_init();
  build_scene(ram);
  setup_state(ram);
  ge_backend_use(&k_sink);
  s_hash = XXH32_createState();
  XXH32_reset(s_hash, 0);
  s_hashing = true;
  draw_frame();
  s_hashing = false;
  for (auto _ : state) draw_frame();
  state.counters["triangles_per_s"] =
      benchmark::Counter((double)state.iterations() * kTrianglesPerFrame, benchmark::Counter::kIsRate);
  char label[32];
  std::snprintf(label, sizeof label, "vertices=%08x", (unsigned)XXH32_digest(s_hash));
  state.SetLabel(label);
  XXH32_freeState(s_hash);
  ge_backend_use(nullptr);
}
BENCHMARK(BM_FrontEnd)->Unit(benchmark::kMillisecond);

}  // namespace
