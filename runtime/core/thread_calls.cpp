// ThreadManForUser: creating, starting, ending, deleting and joining guest threads, delays,
// sleep and wake-up, priorities, status, and the system time.
#include <cstring>

#include "runtime/core/guest_abi.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/core/sync.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"

namespace {

constexpr u32 kDefaultStackSize = 0x10000;
constexpr s32 kMinPriority = 1;
constexpr s32 kMaxPriority = 127;
constexpr u32 kStartFrame = 64;  // bytes left free below the argument area
constexpr u32 kRunStatusSize = 40;

// The thread a call names (0: the caller); null when there is none.
GuestThread* thread_arg(u32 uid, int* slot_out = nullptr) {
  int slot = threadman_find(uid);
  if (slot < 0) return nullptr;
  if (slot_out) *slot_out = slot;
  return &g_threads[slot];
}

bool priority_ok(s32 p) { return p >= kMinPriority && p <= kMaxPriority; }

u32 align16(u32 v) { return (v + 15u) & ~15u; }

}  // namespace

// SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int priority,
//                              int stackSize, SceUInt attr, SceKernelThreadOptParam* option);
OS_HANDLER(sceKernelCreateThread, s32, Ptr<const char> name_addr, u32 entry, s32 priority, s32 stack_size, u32 attr,
           u32 options) {
  const char* name = hle_cstr(name_addr);
  const u32 requested = static_cast<u32>(stack_size);
  const int slot = threadman_claim_slot();
  if (slot < 0) {
    hle_log("[hle] sceKernelCreateThread(\"%s\"): no free thread slot (MAX_THREADS=%d)", name, kMaxThreads);
    return kErrNoMemory;
  }
  if (!priority_ok(priority)) {
    threadman_release(slot);
    hle_log("[hle] sceKernelCreateThread(\"%s\"): bad priority %d", name, priority);
    return kErrIllegalPriority;
  }
  GuestThread& t = g_threads[slot];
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
    threadman_release(slot);
    return kErrNoMemory;
  }
  hle_log(
      "[hle] sceKernelCreateThread(\"%s\", entry=%08x, prio=%d, stack=%u, attr=%08x) -> uid=%d (guest stack "
      "%08x..%08x)",
      t.name, entry, priority, t.stack_size, attr, static_cast<s32>(t.uid), t.stack_base, t.stack_base + t.stack_size);
  return t.uid;
}

// int sceKernelStartThread(SceUID thid, SceSize arglen, void* argp);
OS_HANDLER_CTX(sceKernelStartThread, s32, s32 thid, s32 arglen, u32 args) {
  const u32 uid = static_cast<u32>(thid);
  const u32 length = static_cast<u32>(arglen);
  int slot = threadman_find(uid);
  if (slot < 0) {
    hle_log("[hle] sceKernelStartThread(%d): no such thread", thid);
    return kErrUnknownThread;
  }
  GuestThread& t = g_threads[slot];
  // The caller itself is never restarted: that would drop the stack it is running on.
  if (slot == g_current || (t.fiber_live && !(t.status & (kThreadDormant | kThreadDead)))) {
    hle_log("[hle] sceKernelStartThread(%d /* %s */): not dormant", static_cast<s32>(t.uid), t.name);
    return kErrNotDormant;
  }
  // The argument area and the start frame must lie inside the thread's stack.
  if (t.stack_size < kStartFrame || length > t.stack_size || align16(length) > t.stack_size - kStartFrame) {
    hle_log("[hle] sceKernelStartThread(%d /* %s */): %u bytes of arguments do not fit the %u-byte stack",
            static_cast<s32>(t.uid), t.name, length, t.stack_size);
    return kErrNoMemory;
  }
  if (t.fiber_live) threadman_release_fiber(slot);
  // Without a fiber the thread stays as it was: dormant, registers untouched.
  if (!threadman_make_fiber(slot)) {
    hle_log("[hle] sceKernelStartThread(%d /* %s */): cannot create its fiber", static_cast<s32>(t.uid), t.name);
    return kErrNoMemory;
  }
  t.stack_top = t.stack_base + t.stack_size;
  const u32 area = t.stack_top - align16(length);
  const u32 sp = area - kStartFrame;
  GuestContext& c = t.context;
  const bool has_args = length != 0 && args != 0;
  if (has_args) {
    for (u32 i = 0; i < length; ++i) store<u8>(area + i, load<u8>(args + i));
  }
  // ra is never returned through: the thread's end is handled by its fiber.
  c.r[R_SP] = c.r[R_FP] = c.r[R_RA] = sp;
  // The entry's arguments: the length and the copied area (0 for none).
  guest_abi::ArgWriter entry(&c);
  entry.put(length);
  entry.put(has_args ? area : 0u);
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
  // A more urgent thread runs at once; the caller continues after it.
  GuestThread* cur = threadman_current_thread();
  if (cur && t.priority < cur->priority) threadman_yield();
  return 0;
}

// int sceKernelExitThread(int status);
OS_HANDLER(sceKernelExitThread, s32, s32 status) {
  GuestThread* t = threadman_current_thread();
  if (!t) return 0;
  hle_log("[hle] sceKernelExitThread(%d) from \"%s\"", status, t->name);
  threadman_exit_current(status, false);
}

// int sceKernelExitDeleteThread(int status);
OS_HANDLER(sceKernelExitDeleteThread, s32, s32 status) {
  GuestThread* t = threadman_current_thread();
  if (!t) return 0;
  hle_log("[hle] sceKernelExitDeleteThread(%d) from \"%s\"", status, t->name);
  threadman_exit_current(status, true);
}

// int sceKernelDeleteThread(SceUID thid);
OS_HANDLER(sceKernelDeleteThread, s32, s32 thid) {
  int slot;
  GuestThread* t = thread_arg(thid, &slot);
  if (!t) return kErrUnknownThread;
  // The caller cannot delete itself, even after terminating itself: its stack is in use.
  if (t->status == kThreadRunning || slot == g_current) return kErrNotDormant;
  hle_log("[hle] sceKernelDeleteThread(%d /* %s */)", static_cast<s32>(t->uid), t->name);
  threadman_release(slot);
  return 0;
}

// int sceKernelTerminateDeleteThread(SceUID thid);
OS_HANDLER(sceKernelTerminateDeleteThread, s32, s32 thid) {
  int slot;
  GuestThread* t = thread_arg(thid, &slot);
  if (!t) return kErrUnknownThread;
  hle_log("[hle] sceKernelTerminateDeleteThread(%d /* %s */)", static_cast<s32>(t->uid), t->name);
  t->status = kThreadDead;
  t->wait_kind = kWaitNone;
  if (slot == g_current) {
    // It runs on until it next gives up the CPU; the scheduler's sweep then frees it.
    threadman_delete_later(slot);
  } else {
    threadman_release(slot);
  }
  return 0;
}

// int sceKernelWaitThreadEnd(SceUID thid, SceUInt* timeout);
OS_HANDLER_CTX(sceKernelWaitThreadEnd, s32, s32 thid, Ptr<u32> timeout) {
  GuestThread* t = thread_arg(thid);
  if (!t) return kErrUnknownThread;
  GuestThread* cur = threadman_current_thread();
  if (!cur || (t->status & (kThreadDormant | kThreadDead))) return 0;
  cur->join_uid = t->uid;
  cur->wait_cb = 0;
  return threadman_wait_result(ctx, kWaitJoin);
}

namespace {
s32 delay(u32 us, u32 cb) {
  GuestThread* cur = threadman_current_thread();
  if (!cur) return 0;
  cur->wait_cb = cb;
  threadman_block_us(us);
  return 0;
}

s32 sleep(GuestContext* ctx, u32 cb) {
  GuestThread* cur = threadman_current_thread();
  if (!cur) return 0;
  if (cur->wakeups > 0) {
    cur->wakeups -= 1;
    return 0;
  }
  cur->wait_cb = cb;
  return threadman_wait_result(ctx, kWaitSleep);
}
}  // namespace

// int sceKernelDelayThread(SceUInt delay);
OS_HANDLER(sceKernelDelayThread, s32, u32 us) { return delay(us, 0); }

// int sceKernelDelayThreadCB(SceUInt delay);
OS_HANDLER_CTX(sceKernelDelayThreadCB, s32, u32 us) {
  threadman_deliver_callbacks(ctx, g_ram);
  return delay(us, 1);
}

// int sceKernelSleepThread(void);
OS_HANDLER_CTX(sceKernelSleepThread, s32) { return sleep(ctx, 0); }

// int sceKernelSleepThreadCB(void);
OS_HANDLER_CTX(sceKernelSleepThreadCB, s32) {
  threadman_deliver_callbacks(ctx, g_ram);
  return sleep(ctx, 1);
}

// int sceKernelWakeupThread(SceUID thid);
OS_HANDLER(sceKernelWakeupThread, s32, s32 thid) {
  GuestThread* t = thread_arg(thid);
  if (!t) return kErrUnknownThread;
  t->wakeups += 1;
  return 0;
}

// int sceKernelCancelWakeupThread(SceUID thid);
OS_HANDLER(sceKernelCancelWakeupThread, s32, s32 thid) {
  GuestThread* t = thread_arg(thid);
  if (!t) return kErrUnknownThread;
  const s32 pending = t->wakeups;
  t->wakeups = 0;
  return pending;
}

// int sceKernelGetThreadId(void);
OS_HANDLER(sceKernelGetThreadId, s32) { return threadman_current_uid(); }

// int sceKernelChangeThreadPriority(SceUID thid, int priority);
OS_HANDLER(sceKernelChangeThreadPriority, s32, s32 thid, s32 priority) {
  GuestThread* t = thread_arg(thid);
  if (!t) return kErrUnknownThread;
  if (!priority_ok(priority)) return kErrIllegalPriority;
  // It goes behind the threads of equal priority; nothing is rescheduled until the caller
  // next gives up the CPU.
  t->priority = priority;
  t->ready_stamp = threadman_next_stamp();
  return 0;
}

// int sceKernelGetThreadCurrentPriority(void);
OS_HANDLER(sceKernelGetThreadCurrentPriority, s32) {
  GuestThread* cur = threadman_current_thread();
  return cur ? cur->priority : 0;
}

// int sceKernelReferThreadRunStatus(SceUID thid, SceKernelThreadRunStatus* status);
OS_HANDLER(sceKernelReferThreadRunStatus, s32, s32 thid, u32 status) {
  GuestThread* t = thread_arg(thid);
  if (!t) return kErrUnknownThread;
  if (status != 0) {
    const u32 words[10] = {kRunStatusSize, t->status, static_cast<u32>(t->priority), t->wait_kind, 0, 0, 0, 0, 0, 0};
    for (u32 i = 0; i < 10; ++i) store<u32>(status + 4 * i, words[i]);
  }
  return 0;
}

// int sceKernelGetSystemTime(SceKernelSysClock* time);
OS_HANDLER(sceKernelGetSystemTime, s32, Ptr<u64> time) {
  if (time != 0) {
    const u64 now = threadman_now_us();
    store<u32>(time, static_cast<u32>(now));
    store<u32>(time + 4, static_cast<u32>(now >> 32));
  }
  return 0;
}

// SceInt64 sceKernelGetSystemTimeWide(void);
OS_HANDLER(sceKernelGetSystemTimeWide, s64) { return static_cast<s64>(threadman_now_us()); }

// unsigned int sceKernelGetSystemTimeLow(void);
OS_HANDLER(sceKernelGetSystemTimeLow, u32) { return static_cast<u32>(threadman_now_us()); }
