// ThreadManForUser: creating, starting, ending, deleting and joining guest threads, delays,
// sleep and wake-up, priorities, status, and the system time.
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/sync.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"

namespace {

constexpr u32 kDefaultStackSize = 0x10000;
constexpr s32 kMinPriority = 1;
constexpr s32 kMaxPriority = 127;
constexpr u32 kStartFrame = 64;  // bytes left free below the argument area
constexpr u32 kRunStatusSize = 40;

// Sets the result registers: v0 as given, v1 cleared.
void result(GuestContext* ctx, u32 v0) {
  ctx->v0() = v0;
  ctx->v1() = 0;
}

// The thread a call names (0: the caller); null, with the error in v0, when there is none.
GuestThread* thread_arg(GuestContext* ctx, u32 uid, int* slot_out = nullptr) {
  int slot = threadman_find(uid);
  if (slot < 0) {
    result(ctx, kErrUnknownThread);
    return nullptr;
  }
  if (slot_out) *slot_out = slot;
  return &g_threads[slot];
}

bool priority_ok(s32 p) { return p >= kMinPriority && p <= kMaxPriority; }

u32 align16(u32 v) { return (v + 15u) & ~15u; }

}  // namespace

// SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int priority,
//                              int stackSize, SceUInt attr, SceKernelThreadOptParam* option);
void hle_sceKernelCreateThread(GuestContext* ctx, u8* ram) {
  const char* name = hle_cstr(ram, ctx->a0());
  const u32 entry = ctx->a1();
  const s32 priority = static_cast<s32>(ctx->a2());
  const u32 requested = ctx->a3();
  const u32 attr = ctx->r[R_T0];
  int slot = -1;
  for (int i = 0; i < kMaxThreads; ++i) {
    if (!g_threads[i].in_use) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    hle_log("[hle] sceKernelCreateThread(\"%s\"): no free thread slot (MAX_THREADS=%d)", name, kMaxThreads);
    return result(ctx, kErrNoMemory);
  }
  if (!priority_ok(priority)) {
    hle_log("[hle] sceKernelCreateThread(\"%s\"): bad priority %d", name, priority);
    return result(ctx, kErrIllegalPriority);
  }
  GuestThread& t = g_threads[slot];
  std::memset(&t, 0, sizeof t);
  t.in_use = 1;
  t.uid = threadman_next_uid();
  std::strncpy(t.name, name, sizeof t.name - 1);
  t.entry = entry;
  t.priority = t.initial_priority = priority;
  t.attr = attr;
  t.stack_size = requested ? requested : kDefaultStackSize;
  t.status = kThreadDormant;
  guest_context_reset(&t.context);
  t.stack_base = sysmem_alloc_high(t.name, t.stack_size);
  if (!t.stack_base) {
    hle_log("[hle] sceKernelCreateThread(\"%s\"): cannot allocate a %u-byte stack high in the user partition", name,
            t.stack_size);
    std::memset(&t, 0, sizeof t);
    return result(ctx, kErrNoMemory);
  }
  hle_log("[hle] sceKernelCreateThread(\"%s\", entry=%08x, prio=%d, stack=%u, attr=%08x) -> uid=%d (guest stack "
          "%08x..%08x)",
          t.name, entry, priority, t.stack_size, attr, static_cast<s32>(t.uid), t.stack_base,
          t.stack_base + t.stack_size);
  result(ctx, t.uid);
}

// int sceKernelStartThread(SceUID thid, SceSize arglen, void* argp);
void hle_sceKernelStartThread(GuestContext* ctx, u8* ram) {
  const u32 uid = ctx->a0();
  const u32 length = ctx->a1();
  const u32 args = ctx->a2();
  int slot = threadman_find(uid);
  if (slot < 0) {
    hle_log("[hle] sceKernelStartThread(%d): no such thread", static_cast<s32>(uid));
    return result(ctx, kErrUnknownThread);
  }
  GuestThread& t = g_threads[slot];
  // The caller itself is never restarted: that would drop the stack it is running on.
  if (slot == g_current || (t.fiber_live && !(t.status & (kThreadDormant | kThreadDead)))) {
    hle_log("[hle] sceKernelStartThread(%d /* %s */): not dormant", static_cast<s32>(t.uid), t.name);
    return result(ctx, kErrNotDormant);
  }
  // The argument area and the start frame must lie inside the thread's stack.
  if (t.stack_size < kStartFrame || length > t.stack_size || align16(length) > t.stack_size - kStartFrame) {
    hle_log("[hle] sceKernelStartThread(%d /* %s */): %u bytes of arguments do not fit the %u-byte stack",
            static_cast<s32>(t.uid), t.name, length, t.stack_size);
    return result(ctx, kErrNoMemory);
  }
  if (t.fiber_live) threadman_release_fiber(slot);
  // Without a fiber the thread stays as it was: dormant, registers untouched.
  if (!threadman_make_fiber(slot)) {
    hle_log("[hle] sceKernelStartThread(%d /* %s */): cannot create its fiber", static_cast<s32>(t.uid), t.name);
    return result(ctx, kErrNoMemory);
  }
  t.stack_top = t.stack_base + t.stack_size;
  const u32 area = t.stack_top - align16(length);
  const u32 sp = area - kStartFrame;
  GuestContext& c = t.context;
  if (length != 0 && args != 0) {
    for (u32 i = 0; i < length; ++i) store<u8>(ram, area + i, load<u8>(ram, args + i));
    c.r[R_A1] = area;
  } else {
    c.r[R_A1] = 0;
  }
  c.r[R_A0] = length;
  // ra is never returned through: the thread's end is handled by its fiber.
  c.r[R_SP] = c.r[R_FP] = c.r[R_RA] = sp;
  c.r[R_GP] = ctx->r[R_GP];
  c.r[R_K0] = t.stack_top;
  c.fcr31 = kFcr31Initial;
  t.status = kThreadReady;
  t.ready_stamp = threadman_next_stamp();
  t.wait_kind = kWaitNone;
  t.wait_cb = 0;
  t.wakeups = 0;
  t.priority = t.initial_priority;
  hle_log("[hle] sceKernelStartThread(%d /* %s */, argSize=%u) sp=%08x", static_cast<s32>(t.uid), t.name, length, sp);
  result(ctx, 0);
  // A more urgent thread runs at once; the caller continues after it.
  GuestThread* cur = threadman_current_thread();
  if (cur && t.priority < cur->priority) threadman_yield();
}

// int sceKernelExitThread(int status);
void hle_sceKernelExitThread(GuestContext* ctx, u8*) {
  GuestThread* t = threadman_current_thread();
  if (!t) return result(ctx, 0);
  const s32 status = static_cast<s32>(ctx->a0());
  hle_log("[hle] sceKernelExitThread(%d) from \"%s\"", status, t->name);
  threadman_exit_current(status, false);
}

// int sceKernelExitDeleteThread(int status);
void hle_sceKernelExitDeleteThread(GuestContext* ctx, u8*) {
  GuestThread* t = threadman_current_thread();
  if (!t) return result(ctx, 0);
  const s32 status = static_cast<s32>(ctx->a0());
  hle_log("[hle] sceKernelExitDeleteThread(%d) from \"%s\"", status, t->name);
  threadman_exit_current(status, true);
}

// int sceKernelDeleteThread(SceUID thid);
void hle_sceKernelDeleteThread(GuestContext* ctx, u8*) {
  int slot;
  GuestThread* t = thread_arg(ctx, ctx->a0(), &slot);
  if (!t) return;
  // The caller cannot delete itself, even after terminating itself: its stack is in use.
  if (t->status == kThreadRunning || slot == g_current) return result(ctx, kErrNotDormant);
  hle_log("[hle] sceKernelDeleteThread(%d /* %s */)", static_cast<s32>(t->uid), t->name);
  threadman_release(slot);
  result(ctx, 0);
}

// int sceKernelTerminateDeleteThread(SceUID thid);
void hle_sceKernelTerminateDeleteThread(GuestContext* ctx, u8*) {
  int slot;
  GuestThread* t = thread_arg(ctx, ctx->a0(), &slot);
  if (!t) return;
  hle_log("[hle] sceKernelTerminateDeleteThread(%d /* %s */)", static_cast<s32>(t->uid), t->name);
  t->status = kThreadDead;
  t->wait_kind = kWaitNone;
  if (slot == g_current) {
    // It runs on until it next gives up the CPU; the scheduler's sweep then frees it.
    t->delete_pending = 1;
  } else {
    threadman_release(slot);
  }
  result(ctx, 0);
}

// int sceKernelWaitThreadEnd(SceUID thid, SceUInt* timeout);
void hle_sceKernelWaitThreadEnd(GuestContext* ctx, u8*) {
  GuestThread* t = thread_arg(ctx, ctx->a0());
  if (!t) return;
  result(ctx, 0);
  GuestThread* cur = threadman_current_thread();
  if (!cur || (t->status & (kThreadDormant | kThreadDead))) return;
  cur->join_uid = t->uid;
  cur->wait_cb = 0;
  threadman_wait(kWaitJoin);
}

namespace {
void delay(GuestContext* ctx, u32 us, u32 cb) {
  result(ctx, 0);
  GuestThread* cur = threadman_current_thread();
  if (!cur) return;
  cur->wait_cb = cb;
  threadman_block_us(us);
}

void sleep(GuestContext* ctx, u32 cb) {
  result(ctx, 0);
  GuestThread* cur = threadman_current_thread();
  if (!cur) return;
  if (cur->wakeups > 0) {
    cur->wakeups -= 1;
    return;
  }
  cur->wait_cb = cb;
  threadman_wait(kWaitSleep);
}
}  // namespace

// int sceKernelDelayThread(SceUInt delay);
void hle_sceKernelDelayThread(GuestContext* ctx, u8*) { delay(ctx, ctx->a0(), 0); }

// int sceKernelDelayThreadCB(SceUInt delay);
void hle_sceKernelDelayThreadCB(GuestContext* ctx, u8* ram) {
  const u32 us = ctx->a0();
  threadman_deliver_callbacks(ctx, ram);
  delay(ctx, us, 1);
}

// int sceKernelSleepThread(void);
void hle_sceKernelSleepThread(GuestContext* ctx, u8*) { sleep(ctx, 0); }

// int sceKernelSleepThreadCB(void);
void hle_sceKernelSleepThreadCB(GuestContext* ctx, u8* ram) {
  threadman_deliver_callbacks(ctx, ram);
  sleep(ctx, 1);
}

// int sceKernelWakeupThread(SceUID thid);
void hle_sceKernelWakeupThread(GuestContext* ctx, u8*) {
  GuestThread* t = thread_arg(ctx, ctx->a0());
  if (!t) return;
  t->wakeups += 1;
  result(ctx, 0);
}

// int sceKernelCancelWakeupThread(SceUID thid);
void hle_sceKernelCancelWakeupThread(GuestContext* ctx, u8*) {
  GuestThread* t = thread_arg(ctx, ctx->a0());
  if (!t) return;
  result(ctx, static_cast<u32>(t->wakeups));
  t->wakeups = 0;
}

// int sceKernelGetThreadId(void);
void hle_sceKernelGetThreadId(GuestContext* ctx, u8*) { result(ctx, threadman_current_uid()); }

// int sceKernelChangeThreadPriority(SceUID thid, int priority);
void hle_sceKernelChangeThreadPriority(GuestContext* ctx, u8*) {
  GuestThread* t = thread_arg(ctx, ctx->a0());
  if (!t) return;
  const s32 priority = static_cast<s32>(ctx->a1());
  if (!priority_ok(priority)) return result(ctx, kErrIllegalPriority);
  // It goes behind the threads of equal priority; nothing is rescheduled until the caller
  // next gives up the CPU.
  t->priority = priority;
  t->ready_stamp = threadman_next_stamp();
  result(ctx, 0);
}

// int sceKernelGetThreadCurrentPriority(void);
void hle_sceKernelGetThreadCurrentPriority(GuestContext* ctx, u8*) {
  GuestThread* cur = threadman_current_thread();
  result(ctx, cur ? static_cast<u32>(cur->priority) : 0);
}

// int sceKernelReferThreadRunStatus(SceUID thid, SceKernelThreadRunStatus* status);
void hle_sceKernelReferThreadRunStatus(GuestContext* ctx, u8* ram) {
  GuestThread* t = thread_arg(ctx, ctx->a0());
  if (!t) return;
  const u32 rec = ctx->a1();
  if (rec != 0) {
    const u32 words[10] = {kRunStatusSize, t->status, static_cast<u32>(t->priority), t->wait_kind, 0, 0, 0, 0, 0, 0};
    for (u32 i = 0; i < 10; ++i) store<u32>(ram, rec + 4 * i, words[i]);
  }
  result(ctx, 0);
}

// int sceKernelGetSystemTime(SceKernelSysClock* time);
void hle_sceKernelGetSystemTime(GuestContext* ctx, u8* ram) {
  const u32 rec = ctx->a0();
  if (rec != 0) {
    const u64 now = threadman_now_us();
    store<u32>(ram, rec, static_cast<u32>(now));
    store<u32>(ram, rec + 4, static_cast<u32>(now >> 32));
  }
  result(ctx, 0);
}

// SceInt64 sceKernelGetSystemTimeWide(void);
void hle_sceKernelGetSystemTimeWide(GuestContext* ctx, u8*) {
  const u64 now = threadman_now_us();
  ctx->v0() = static_cast<u32>(now);
  ctx->v1() = static_cast<u32>(now >> 32);
}

// unsigned int sceKernelGetSystemTimeLow(void);
void hle_sceKernelGetSystemTimeLow(GuestContext* ctx, u8*) { result(ctx, static_cast<u32>(threadman_now_us())); }
