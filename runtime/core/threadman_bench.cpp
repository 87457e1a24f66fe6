// Cost of a guest thread switch: a thread blocks in an OS call (a zero-length delay), the
// scheduler takes over, finds the wait over and switches back to it; and two threads passing
// the CPU back and forth through a pair of semaphores.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"

namespace {

constexpr u32 kThreadFn = 0x08810000;
constexpr u32 kPingFn = 0x08810010;
constexpr u32 kPongFn = 0x08810020;
constexpr u32 kNameAddr = 0x08900000;
benchmark::State* s_state = nullptr;
u32 s_sema[2];  // ping -> pong, pong -> ping
bool s_ping_done = false;

u32 call(GuestContext* ctx, u8* ram, u32 stub, u32 a0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0, u32 t0 = 0) {
  ctx->r[R_A0] = a0;
  ctx->r[R_A1] = a1;
  ctx->r[R_A2] = a2;
  ctx->r[R_A3] = a3;
  ctx->r[R_T0] = t0;
  hle_dispatch_stub(ctx, ram, stub);
  return ctx->r[R_V0];
}

void delay_loop(GuestContext* ctx, u8* ram) {
  for (auto _ : *s_state) {
    ctx->r[R_A0] = 0;
    hle_dispatch_stub(ctx, ram, hle_stub::sceKernelDelayThread);
  }
}

// Each round: ping wakes pong and waits; pong runs, wakes ping and waits: two switches.
void ping(GuestContext* ctx, u8* ram) {
  for (auto _ : *s_state) {
    call(ctx, ram, hle_stub::sceKernelSignalSema, s_sema[0], 1);
    call(ctx, ram, hle_stub::sceKernelWaitSema, s_sema[1], 1, 0);
  }
  s_ping_done = true;
  call(ctx, ram, hle_stub::sceKernelSignalSema, s_sema[0], 1);
}

void pong(GuestContext* ctx, u8* ram) {
  for (;;) {
    call(ctx, ram, hle_stub::sceKernelWaitSema, s_sema[0], 1, 0);
    if (s_ping_done) return;
    call(ctx, ram, hle_stub::sceKernelSignalSema, s_sema[1], 1);
  }
}

GuestContext s_first;

u8* boot() {
  u8* ram = guest_ram_init();
  hle_set_trace(0);
  hle_init();
  func_table_reset();
  func_registry_add(kThreadFn, "delay_loop", delay_loop);
  func_registry_add(kPingFn, "ping", ping);
  func_registry_add(kPongFn, "pong", pong);
  func_table_build();
  sysmem_reset();
  sysmem_set_partition_begin(kImageBase);  // no game image is loaded: the partition starts where one would
  guest_context_reset(&s_first);
  threadman_init(ram, &s_first);
  std::memcpy(guest_ptr(ram, kNameAddr), "bench", 6);
  return ram;
}

void start_thread(u8* ram, u32 fn, s32 priority) {
  const u32 uid = call(&s_first, ram, hle_stub::sceKernelCreateThread, kNameAddr, fn, static_cast<u32>(priority), 0);
  call(&s_first, ram, hle_stub::sceKernelStartThread, uid, 0, 0);
}

void BM_ThreadSwitchThroughBlockingCall(benchmark::State& state) {
  u8* ram = boot();
  start_thread(ram, kThreadFn, 32);
  s_state = &state;
  threadman_run();  // the thread runs the measured loop, then ends; so does the run
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreadSwitchThroughBlockingCall);

// Items are thread switches.
void BM_SemaphorePingPong(benchmark::State& state) {
  u8* ram = boot();
  for (u32& id : s_sema) id = call(&s_first, ram, hle_stub::sceKernelCreateSema, kNameAddr, 0, 0, 1, 0);
  s_ping_done = false;
  start_thread(ram, kPingFn, 32);
  start_thread(ram, kPongFn, 32);
  s_state = &state;
  threadman_run();
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SemaphorePingPong);

}  // namespace
