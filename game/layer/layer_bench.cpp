// The cost of a call through the function table: a game function calling another through its
// typed stub (arguments into the context, the table entry, the register thunk, the body,
// the result back), against the same work done directly on host registers and against the
// table's binary search that the direct index replaced. 10,000 functions fill the table.
#include <benchmark/benchmark.h>

#include "game/layer/game.h"

namespace {

constexpr u32 kFirst = 0x08A30000;  // clear of the game's own functions
constexpr u32 kCount = 10000;
constexpr u32 kStackTop = 0x09F00000;

GAME_FN(kFirst + 16 * 5000, B_Add, u32, u32 a, u32 b);
GAME_FN(kFirst + 16 * 9999, B_Last, u32, u32 a, u32 b);
GAME_BODY(B_Add, u32, u32 a, u32 b) { return a + b; }
GAME_BODY(B_Last, u32, u32 a, u32 b) { return a + b; }

void filler(GuestContext* c, u8*) { c->r[R_V0] = 0; }

[[gnu::noinline]] u32 host_add(u32 a, u32 b) { return a + b; }

struct Machine {
  GuestContext ctx{};
  Game g{};
  Machine() {
    guest_ram_init();
    func_table_reset();
    for (u32 i = 0; i < kCount; ++i) {
      const u32 addr = kFirst + 16 * i;
      if (addr != B_Add.addr && addr != B_Last.addr) func_registry_add(addr, "filler", filler);
    }
    func_table_build();
    guest_context_reset(&ctx);
    ctx.r[R_SP] = kStackTop;
    g = Game{&ctx, 0x08804000};
  }
};

void BM_HostCall(benchmark::State& state) {
  u32 x = 0;
  for (auto _ : state) {
    x = host_add(x, 1);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_HostCall);

void BM_TableCall(benchmark::State& state) {
  Machine m;
  u32 x = 0;
  for (auto _ : state) {
    x = B_Add(m.g, x, 1);
    benchmark::DoNotOptimize(x);
  }
  if (x != state.iterations()) state.SkipWithError("wrong sum");
}
BENCHMARK(BM_TableCall);

// The same call with the table searched on every call, as before the direct index.
void BM_TableCallSearched(benchmark::State& state) {
  Machine m;
  u32 x = 0;
  for (auto _ : state) {
    m.ctx.r[R_A0] = x;
    m.ctx.r[R_A1] = 1;
    m.ctx.r[R_RA] = m.g.self;
    g_func_ptr[func_index_search(B_Last.addr)](&m.ctx, g_ram);
    x = m.ctx.r[R_V0];
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_TableCallSearched);

RecompFn s_previous;
u64 s_hooked = 0;
void count_and_go_on(GuestContext* c, u8* r) {
  ++s_hooked;
  s_previous(c, r);
}

// A hooked function: every call reaches the hook, which goes on to the body.
void BM_HookedTableCall(benchmark::State& state) {
  Machine m;
  hook_install(B_Add.addr, count_and_go_on, &s_previous);
  s_hooked = 0;
  u32 x = 0;
  for (auto _ : state) {
    x = B_Add(m.g, x, 1);
    benchmark::DoNotOptimize(x);
  }
  if (s_hooked != static_cast<u64>(state.iterations()) || x != state.iterations())
    state.SkipWithError("a call missed the hook");
  state.counters["hooked"] = static_cast<double>(s_hooked);
}
BENCHMARK(BM_HookedTableCall);

}  // namespace
