// vfpu_exec on the kind of sequence the game's per-frame vector code runs: load a matrix and
// a vector, transform, dot, scale, sine and cosine of an angle, a matrix product, store.
#include <benchmark/benchmark.h>

#include <iterator>

#include "runtime/core/alx.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/vfpu.h"

namespace {

constexpr u32 kMatrix = 0x08900000;
constexpr u32 kVector = 0x08900040;
constexpr u32 kOut = 0x08900080;

// a0 = matrix, a1 = vector, a2 = output.
constexpr u32 k_mix[] = {
    0xD8800000,  // lv.q  C000, 0(a0)
    0xD8810010,  // lv.q  C010, 16(a0)
    0xD8820020,  // lv.q  C020, 32(a0)
    0xD8830030,  // lv.q  C030, 48(a0)
    0xD8A40000,  // lv.q  C100, 0(a1)
    0xF184A088,  // vtfm4.q C200, E000, C100
    0x6488888C,  // vdot.q  S300, C200, C200
    0x650C8898,  // vscl.q  C600, C200, S300
    0xD0120C10,  // vsin.s  S400, S300
    0xD0130C11,  // vcos.s  S401, S300
    0xF0048088,  // vmmul.q M200, M000, M100
    0xF8C80000,  // sv.q  C200, 0(a2)
};

void BM_VfpuExecMix(benchmark::State& state) {
  for (u32 w : k_mix) {
    if (vfpu_decode(w) == 0) state.SkipWithError("a word of the mix does not decode");
  }
  cpu_set_host_fpu_mode();
  u8* ram = guest_ram_init();
  GuestContext ctx{};
  guest_context_reset(&ctx);
  for (u32 i = 0; i < 16; ++i) store<f32>(ram, kMatrix + 4 * i, (i % 5 == 0) ? 1.0f : 0.125f * static_cast<f32>(i));
  for (u32 i = 0; i < 4; ++i) store<f32>(ram, kVector + 4 * i, 0.25f * static_cast<f32>(i + 1));
  ctx.r[4] = kMatrix;
  ctx.r[5] = kVector;
  ctx.r[6] = kOut;
  for (auto _ : state) {
    for (u32 w : k_mix) vfpu_exec(&ctx, ram, w);
    benchmark::DoNotOptimize(ctx.v[0x08]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(k_mix)));
}
BENCHMARK(BM_VfpuExecMix);

}  // namespace
