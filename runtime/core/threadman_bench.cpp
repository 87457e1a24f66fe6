// Cost of a guest thread switch: a thread blocks in an OS call (a zero-length delay), the
// scheduler takes over, finds the wait over and switches back to it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"

namespace {

constexpr u32 kThreadFn = 0x08810000;
constexpr u32 kNameAddr = 0x08900000;
benchmark::State* s_state = nullptr;

void delay_loop(GuestContext* ctx, u8* ram) {
  for (auto _ : *s_state) {
    ctx->r[R_A0] = 0;
    hle_dispatch_stub(ctx, ram, hle_stub::sceKernelDelayThread);
  }
}

void BM_ThreadSwitchThroughBlockingCall(benchmark::State& state) {
  u8* ram = guest_ram_init();
  hle_set_trace(0);
  hle_init();
  func_table_reset();
  func_registry_add(kThreadFn, "delay_loop", delay_loop);
  func_table_build();
  sysmem_reset();
  sysmem_set_partition_begin(0x08BA1000);
  GuestContext first{};
  guest_context_reset(&first);
  threadman_init(ram, &first);
  std::memcpy(guest_ptr(ram, kNameAddr), "bench", 6);
  first.r[R_A0] = kNameAddr;
  first.r[R_A1] = kThreadFn;
  first.r[R_A2] = 32;
  first.r[R_A3] = 0;
  hle_dispatch_stub(&first, ram, hle_stub::sceKernelCreateThread);
  first.r[R_A0] = first.r[R_V0];
  first.r[R_A1] = first.r[R_A2] = 0;
  hle_dispatch_stub(&first, ram, hle_stub::sceKernelStartThread);
  s_state = &state;
  threadman_run();  // the thread runs the measured loop, then ends; so does the run
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreadSwitchThroughBlockingCall);

}  // namespace
