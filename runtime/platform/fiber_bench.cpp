// Cost of a fiber switch: one round trip from the thread's fiber to another and back is two
// switches. The same round trip on ucontext (swapcontext) runs beside it as the baseline the
// fiber layer was chosen against.
#include <benchmark/benchmark.h>
#include <ucontext.h>

#include <vector>

#include "runtime/platform/fiber.h"

namespace {

Fiber* s_home = nullptr;

void ping_back(void*) {
  for (;;) fiber_switch(s_home);
}

void BM_FiberRoundTrip(benchmark::State& state) {
  s_home = fiber_convert_thread();
  Fiber* other = fiber_create(kFiberStackReserve, ping_back, nullptr);
  for (auto _ : state) fiber_switch(other);
  fiber_destroy(other);
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FiberRoundTrip);

void BM_FiberCreateDestroy(benchmark::State& state) {
  fiber_convert_thread();
  for (auto _ : state) {
    Fiber* f = fiber_create(kFiberStackReserve, ping_back, nullptr);
    benchmark::DoNotOptimize(f);
    fiber_destroy(f);
  }
}
BENCHMARK(BM_FiberCreateDestroy);

ucontext_t s_uc_home;
ucontext_t s_uc_other;

void uc_ping_back() {
  for (;;) swapcontext(&s_uc_other, &s_uc_home);
}

void BM_UcontextRoundTrip(benchmark::State& state) {
  std::vector<char> stack(1u << 20);
  getcontext(&s_uc_other);
  s_uc_other.uc_stack.ss_sp = stack.data();
  s_uc_other.uc_stack.ss_size = stack.size();
  s_uc_other.uc_link = nullptr;
  makecontext(&s_uc_other, uc_ping_back, 0);
  for (auto _ : state) swapcontext(&s_uc_home, &s_uc_other);
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_UcontextRoundTrip);

}  // namespace
