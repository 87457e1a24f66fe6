// The matrix product and the transforms through the function table, as game code calls them:
// the typed call stub, the register thunk and the body.
#include <benchmark/benchmark.h>

#include "game/engine/math/vector.h"
#include "runtime/core/alx.h"
#include "runtime/core/recomp.h"
#include "runtime/core/guest_memory.h"

namespace {

// The areas are 0x40 = 64 bytes apart, the size of sixteen floats, so the two input matrices, the
// output and the vector lie end to end without overlap.
constexpr u32 kA = 0x08900000, kB = 0x08900040, kOut = 0x08900080, kVec = 0x089000C0;
constexpr u32 kStackTop = 0x09F00000;

struct Machine {
  GuestContext ctx{};
  Game g{};
  Machine() {
    cpu_set_host_fpu_mode();
    guest_ram_init();
    func_table_build();
    guest_context_reset(&ctx);
    // Set after the reset, so that the reset can't replace it.
    ctx.r[R_SP] = kStackTop;
    g = Game{&ctx, 0x08800000};
    for (u32 i = 0; i < 16; ++i) {
      // Elements 0, 5, 10 and 15 are the diagonal and get 1. The others grow with their index, so
      // element 6 is 0.75.
      store<f32>(kA + 4 * i, (i % 5 == 0) ? 1.0f : 0.125f * static_cast<f32>(i));
      store<f32>(kB + 4 * i, 0.25f * static_cast<f32>(i + 1));
    }
    store<Vec4>(kVec, Vec4{1.5f, -2.0f, 3.0f, 1.0f});
  }
};

void BM_MtxMul(benchmark::State& state) {
  // Built outside the timed loop, so its setup is not measured. The load inside the loop is.
  Machine m;
  for (auto _ : state) {
    Mtx_Mul(m.g, MtxP(kOut), MtxP(kA), MtxP(kB));
    benchmark::DoNotOptimize(load<f32>(kOut));
  }
}
BENCHMARK(BM_MtxMul);

void BM_MtxTransformVec4(benchmark::State& state) {
  Machine m;
  for (auto _ : state) {
    Mtx_TransformVec4(m.g, Vec4P(kOut), Vec4P(kVec), MtxP(kA));
    benchmark::DoNotOptimize(load<f32>(kOut));
  }
}
BENCHMARK(BM_MtxTransformVec4);

void BM_MtxTransformPoint(benchmark::State& state) {
  Machine m;
  for (auto _ : state) {
    Mtx_TransformPoint(m.g, Vec4P(kOut), Vec4P(kVec), MtxP(kA));
    benchmark::DoNotOptimize(load<f32>(kOut));
  }
}
BENCHMARK(BM_MtxTransformPoint);

}  // namespace
