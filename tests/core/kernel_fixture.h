// A scheduler machine for the kernel-object tests: test functions at guest addresses run as
// guest threads and call the real OS handlers through their import stubs.
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>

#include "runtime/core/hle.h"
#include "runtime/core/intrman.h"
#include "runtime/core/kernel.h"
#include "runtime/core/sync.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"
#include "tests/support/test_machine.h"

namespace kernel_test {

inline constexpr u32 kNameAddr = 0x08900000;
inline constexpr u32 kRecordAddr = 0x08900200;
inline constexpr u32 kFirstFn = 0x08810000;

// Guest address of the i-th function a scenario registers.
constexpr u32 test_fn(int i) { return kFirstFn + 0x10 * static_cast<u32>(i); }

// Calls an OS function through its import stub with arguments in a0.. then t0..; returns v0.
inline u32 os(GuestContext* c, u32 stub, std::initializer_list<u32> args = {}) {
  static const GuestReg regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1, R_T2, R_T3};
  int i = 0;
  for (u32 a : args) c->r[regs[i++]] = a;
  hle_dispatch_stub(c, g_ram, stub);
  return c->r[R_V0];
}

// Calls a handler that the game does not import (no stub) the same way.
inline u32 call(GuestContext* c, RecompFn handler, std::initializer_list<u32> args = {}) {
  static const GuestReg regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0};
  int i = 0;
  for (u32 a : args) c->r[regs[i++]] = a;
  handler(c, g_ram);
  return c->r[R_V0];
}

inline u32 name_arg(const char* name) {
  guest_write(g_ram, kNameAddr, name, std::strlen(name) + 1);
  return kNameAddr;
}

inline u32 make_sema(GuestContext* c, const char* name, s32 init, s32 max) {
  return os(c, hle_stub::sceKernelCreateSema, {name_arg(name), 0, static_cast<u32>(init), static_cast<u32>(max), 0});
}
inline u32 make_evf(GuestContext* c, const char* name, u32 pattern) {
  return os(c, hle_stub::sceKernelCreateEventFlag, {name_arg(name), 0, pattern, 0});
}
inline u32 make_callback(GuestContext* c, const char* name, u32 fn, u32 arg) {
  return os(c, hle_stub::sceKernelCreateCallback, {name_arg(name), fn, arg});
}

inline s32 sema_count(u32 uid) {
  s32 count = 0;
  EXPECT_NE(sync_sema_describe(uid, &count), nullptr);
  return count;
}
inline u32 evf_pattern(u32 uid) {
  u32 pattern = 0;
  EXPECT_NE(sync_evf_describe(uid, &pattern), nullptr);
  return pattern;
}

inline std::string self_name() { return threadman_current_thread()->name; }

class KernelTest : public GuestTest {
 protected:
  void SetUp() override {
    capture_stdout([] { hle_init(); });
    sysmem_reset();
    sysmem_set_partition_begin(0x08BA1000);
    threadman_init(m.ram, &m.ctx);
    intrman_reset();
    kernel_reset_dmac_log();
    kernel_set_dmac_listener(nullptr);
    log.clear();
  }
  void TearDown() override { hle_trace_reset(); }

  void functions(std::initializer_list<RecompFn> fns) {
    int i = 0;
    for (RecompFn f : fns) m.add(test_fn(i++), f);
    m.build();
  }
  u32 spawn(const char* name, int fn_index, s32 prio) {
    u32 uid = os(&m.ctx, hle_stub::sceKernelCreateThread,
                 {name_arg(name), test_fn(fn_index), static_cast<u32>(prio), 0x1000, 0});
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelStartThread, {uid, 0, 0}), 0u);
    return uid;
  }
  std::string run() {
    return capture_stdout([] { threadman_run(); });
  }

 public:
  static inline std::string log;
  static void note(const std::string& what) { log += what + ","; }
};

}  // namespace kernel_test
