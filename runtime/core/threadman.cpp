#include "runtime/core/threadman.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/display.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/intrman.h"
#include "runtime/core/recomp.h"
#include "runtime/core/sysmem.h"
#include "runtime/platform/fiber.h"
#include "runtime/platform/stop_signals.h"
#include "runtime/platform/switches.h"

GuestThread g_threads[kMaxThreads];
int g_current = -1;

namespace {

constexpr u32 kFirstUid = 0x100;
constexpr u32 kSpinGuardCalls = 2048;
constexpr u64 kSpinGuardDelayUs = 500;
constexpr int kMaxVblanksPerPass = 4;
constexpr int kMaxWatches = 8;
constexpr u32 kRootBlockSize = 1024;
// The interrupt context's stack, below the kernel's own area.
constexpr u32 kIntrStackTop = 0x08300FC0;
constexpr u32 kIntrK0 = 0x08301000;

struct Scheduler {
  u8* ram;
  Fiber* sched_fiber;
  u64 clock_us;
  u64 next_vblank_us;
  u64 vblank_count;
  bool in_vblank;
  bool exit_requested;
  u32 calls_since_switch;
  u32 order;  // behind the ready stamps
  u32 next_uid;
  s32 intr_disable_depth;
  u64 max_frames;
  GuestContext intr_ctx;  // all vblank work and interrupt handlers run on it
  bool spin_logged;
  // Diagnostics, read from the environment at the first vblank.
  bool diag_read;
  int watch_count;
  u32 watch_addr[kMaxWatches];
  u32 watch_last[kMaxWatches];
  u64 dump_every;
  // The slots in use, one bit each: the scheduler's passes visit only these.
  u64 used[kMaxThreads / 64];
  // Threads marked for freeing at the next sweep; the sweep is skipped while there are none.
  int pending_deletes;
};
Scheduler s;

// Calls f(slot) for every slot in use, lowest first. Slots freed by f are not visited again.
template <class F>
inline void for_each_used(F f) {
  for (int w = 0; w < kMaxThreads / 64; ++w) {
    for (u64 bits = s.used[w]; bits; bits &= bits - 1) f(w * 64 + __builtin_ctzll(bits));
  }
}

const char* const k_wait_names[] = {"none", "sleep", "delay", "sema", "evf", "join", "vblank"};

// The wait kinds other services test, and what forgets their objects.
constexpr u32 kWaitKinds = kWaitVblank + 1;
constexpr int kMaxResets = 4;
WaitService s_wait_services[kWaitKinds];
void (*s_resets[kMaxResets])();
int s_reset_count;

void switch_to_scheduler() {
  s.calls_since_switch = 0;
  fiber_switch(s.sched_fiber);
}

// The entry of every thread fiber: runs the thread's function, then leaves the thread
// dormant. A dormant thread is never picked; starting it again gives it a new fiber.
void fiber_trampoline(void* arg) {
  GuestThread* t = static_cast<GuestThread*>(arg);
  RecompFn fn = recomp_lookup(t->entry);
  if (!fn) {
    std::fprintf(stderr, "[hle] thread \"%s\": no recompiled function at %08x\n", t->name, t->entry);
    std::fflush(stderr);
    std::abort();
  }
  fn(&t->context, s.ram);
  t->exit_status = static_cast<s32>(t->context.r[R_V0]);
  t->status = kThreadDormant;
  t->wait_kind = kWaitNone;
  for (;;) switch_to_scheduler();
}

u64 parse_u64(const char* text) { return text ? std::strtoull(text, nullptr, 10) : 0; }

void read_diagnostics() {
  s.diag_read = true;
  s.watch_count = 0;
  if (const char* p = switch_value(Switch::KESTRIN_WATCH_U32)) {
    while (s.watch_count < kMaxWatches && *p >= '0' && *p <= '9') {
      char* end = nullptr;
      unsigned long v = std::strtoul(p, &end, 0);
      if (end == p) break;
      s.watch_addr[s.watch_count] = static_cast<u32>(v);
      s.watch_last[s.watch_count] = 0xFFFFFFFF;
      ++s.watch_count;
      if (*end != ',') break;
      p = end + 1;
    }
  }
  const char* dump = switch_value(Switch::KESTRIN_THREADDUMP);
  s64 n = dump ? std::strtoll(dump, nullptr, 10) : 0;
  s.dump_every = n > 0 ? static_cast<u64>(n) : 0;
}

void watch_memory() {
  for (int i = 0; i < s.watch_count; ++i) {
    u32 v = load<u32>(s.ram, s.watch_addr[i]);
    if (v == s.watch_last[i]) continue;
    s.watch_last[i] = v;
    hle_log("[watch] frame %llu  %08x = %08x (%d)", static_cast<unsigned long long>(s.vblank_count), s.watch_addr[i], v,
            static_cast<s32>(v));
  }
}

void dump_threads() {
  if (s.dump_every == 0 || s.vblank_count % s.dump_every != 0) return;
  hle_log("[thr] ---- frame %llu, clock %llu us ----", static_cast<unsigned long long>(s.vblank_count),
          static_cast<unsigned long long>(s.clock_us));
  for (const GuestThread& t : g_threads) {
    if (!t.in_use) continue;
    char suffix[160] = "";
    if (t.status & kThreadWaiting) {
      switch (t.wait_kind) {
        case kWaitDelay:
          std::snprintf(suffix, sizeof suffix, " wake_us=%llu (in %lld us)", static_cast<unsigned long long>(t.wake_us),
                        static_cast<long long>(t.wake_us - s.clock_us));
          break;
        case kWaitSema:
        case kWaitEventFlag:
          if (s_wait_services[t.wait_kind].describe) s_wait_services[t.wait_kind].describe(t, suffix, sizeof suffix);
          break;
        case kWaitJoin: std::snprintf(suffix, sizeof suffix, " join=%d", static_cast<s32>(t.join_uid)); break;
        default: break;
      }
    }
    const char* wait = t.wait_kind <= kWaitVblank ? k_wait_names[t.wait_kind] : "?";
    hle_log("[thr]  uid=%d \"%s\" prio=%d status=%02x wait=%s%s pc=%08x", static_cast<s32>(t.uid), t.name, t.priority,
            t.status, wait, suffix, t.context.pc);
  }
}

// Up to four vblanks when the clock has reached the next one; a clock further ahead drops
// the vblanks it missed.
void run_vblanks() {
  if (s.clock_us < s.next_vblank_us) return;
  const u64 period = display_frame_us();
  s.in_vblank = true;
  for (int i = 0; i < kMaxVblanksPerPass && s.clock_us >= s.next_vblank_us; ++i) {
    s.next_vblank_us += period;
    s.vblank_count += 1;
    display_vblank(&s.intr_ctx, s.ram);
    if (!s.diag_read) read_diagnostics();
    watch_memory();
    dump_threads();
  }
  if (s.clock_us >= s.next_vblank_us) s.next_vblank_us = s.clock_us + period;
  s.in_vblank = false;
}

void make_ready(GuestThread& t) {
  t.wait_kind = kWaitNone;
  t.status = kThreadReady;
}

void wake_with(GuestThread& t, u32 v0) {
  t.context.r[R_V0] = v0;
  make_ready(t);
}

// Whether the thread with uid `uid` has ended (or no longer exists).
bool join_target_done(u32 uid) {
  const int slot = uid != 0 ? threadman_find(uid) : -1;
  return slot < 0 || (g_threads[slot].status & (kThreadDormant | kThreadDead)) != 0;
}

// Re-tests a waiting thread's wait and makes it ready (keeping its stamp) when it is over.
void test_wait(GuestThread& t, u64 now, u64 vblanks) {
  switch (t.wait_kind) {
    case kWaitNone: make_ready(t); break;
    case kWaitSleep:
      if (t.wakeups > 0) {
        t.wakeups -= 1;
        make_ready(t);
      }
      break;
    case kWaitDelay:
      if (now >= t.wake_us) make_ready(t);
      break;
    case kWaitSema:
    case kWaitEventFlag: {
      const WaitService& w = s_wait_services[t.wait_kind];
      const int r = w.take ? w.take(s.ram, t) : -1;
      if (r != 0) wake_with(t, r < 0 ? kErrUnknownUid : 0);
      break;
    }
    case kWaitJoin:
      if (join_target_done(t.join_uid)) wake_with(t, 0);
      break;
    case kWaitVblank:
      if (vblanks > t.vblank_target) wake_with(t, 0);
      break;
    default: break;
  }
}

// One pass over the slots: wakes what can be woken, returns the thread to run or -1.
int select_thread() {
  const u64 now = s.clock_us, vblanks = s.vblank_count;
  int best = -1;
  for_each_used([&](int i) {
    GuestThread& t = g_threads[i];
    if (t.status & (kThreadDormant | kThreadDead | kThreadSuspended)) return;
    if (t.status & kThreadWaiting) test_wait(t, now, vblanks);
    if (!(t.status & (kThreadReady | kThreadRunning))) return;
    if (best < 0 || t.priority < g_threads[best].priority ||
        (t.priority == g_threads[best].priority && t.ready_stamp < g_threads[best].ready_stamp))
      best = i;
  });
  return best;
}

// Nobody can run: the clock jumps to the next wake-up (or vblank, when someone waits for
// one). False when nobody waits for time at all.
bool advance_to_next_event() {
  bool any_delay = false, any_vblank = false, any_waiting = false;
  u64 earliest = UINT64_MAX;
  for_each_used([&](int i) {
    const GuestThread& t = g_threads[i];
    if (!(t.status & kThreadWaiting)) return;
    any_waiting = true;
    if (t.wait_kind == kWaitDelay) {
      any_delay = true;
      if (t.wake_us < earliest) earliest = t.wake_us;
    } else if (t.wait_kind == kWaitVblank) {
      any_vblank = true;
    }
  });
  // A vblank interrupt handler may wake any waiting thread (the game's frame gate wakes its
  // sleeping main thread): while one is installed the next vblank is an event too, so that it
  // runs on time instead of late with the next one when the clock jumps to a later delay.
  if (any_waiting && intrman_has_handlers(intrman_vblank_intr())) any_vblank = true;
  if (!any_delay && !any_vblank) return false;
  u64 target = earliest;
  if (any_vblank && s.next_vblank_us < target) target = s.next_vblank_us;
  if (target > s.clock_us) s.clock_us = target;
  return true;
}

void sweep() {
  if (s.pending_deletes == 0) return;
  for_each_used([](int i) {
    if (g_threads[i].delete_pending) threadman_release(i);
  });
}

}  // namespace

void threadman_add_wait_service(u32 kind, WaitService service) {
  if (kind < kWaitKinds) s_wait_services[kind] = service;
}

void threadman_add_reset(void (*reset)()) {
  if (s_reset_count < kMaxResets) s_resets[s_reset_count++] = reset;
}

void threadman_init(u8* ram, const GuestContext* first) {
  for (GuestThread& t : g_threads)
    if (t.fiber_live && t.fiber) fiber_destroy(t.fiber);
  std::memset(g_threads, 0, sizeof g_threads);
  g_current = -1;
  for (int i = 0; i < s_reset_count; ++i) s_resets[i]();  // their uids come from the counter reset below
  s = Scheduler{};
  s.ram = ram;
  s.next_uid = kFirstUid;
  // The first allocation: the 1024 bytes just below the top of user memory, where the first
  // context's stack and argument string lie.
  sysmem_alloc_high("root", kRootBlockSize);
  guest_context_reset(&s.intr_ctx);
  s.intr_ctx.r[R_GP] = first ? first->r[R_GP] : 0;
  s.intr_ctx.r[R_SP] = s.intr_ctx.r[R_FP] = kIntrStackTop;
  s.intr_ctx.r[R_K0] = kIntrK0;
  s.intr_ctx.fcr31 = kFcr31Initial;
  s.next_vblank_us = display_frame_us();
  s.max_frames = parse_u64(switch_value(Switch::KESTRIN_MAX_FRAMES));
  s.sched_fiber = fiber_convert_thread();
  if (!s.sched_fiber) {
    std::fprintf(stderr, "[hle] ConvertThreadToFiber failed\n");
    std::exit(1);
  }
}

void threadman_run() {
  for (;;) {
    // SIGINT or SIGTERM: the run ends here, and the program shuts down as after any end.
    if (stop_signal_received()) {
      s.exit_requested = true;
      return;
    }
    run_vblanks();
    if (s.max_frames != 0 && s.vblank_count >= s.max_frames && !s.exit_requested) {
      hle_log("[hle] reached the %llu-frame limit (KESTRIN_MAX_FRAMES); stopping",
              static_cast<unsigned long long>(s.max_frames));
      s.exit_requested = true;
    }
    const int pick = select_thread();
    if (pick < 0) {
      if (!advance_to_next_event()) return;  // every thread waits for another thread
      continue;
    }
    if (s.exit_requested) return;
    g_current = pick;
    g_threads[pick].status = kThreadRunning;
    fiber_switch(g_threads[pick].fiber);
    g_current = -1;
    sweep();
  }
}

u64 threadman_now_us() { return s.clock_us; }
void threadman_advance_us(u64 us) { s.clock_us += us; }
u64 threadman_vblank_count() { return s.vblank_count; }

void threadman_block_us(u64 us) {
  GuestThread* t = threadman_current_thread();
  if (!t) return;
  t->wake_us = s.clock_us + us;
  threadman_wait(kWaitDelay);
}

void threadman_wait_vblank() {
  GuestThread* t = threadman_current_thread();
  if (!t) return;
  t->vblank_target = s.vblank_count;
  threadman_wait(kWaitVblank);
}

void threadman_yield() {
  GuestThread* t = threadman_current_thread();
  if (!t) return;
  t->status = kThreadReady;
  t->ready_stamp = threadman_next_stamp();
  switch_to_scheduler();
}

void threadman_note_hle_call() {
  GuestThread* t = threadman_current_thread();
  if (!t) return;
  if (++s.calls_since_switch < kSpinGuardCalls) return;
  if (!s.spin_logged) {
    s.spin_logged = true;
    hle_log("[hle] spin guard: \"%s\" made %u HLE calls without blocking; charging %u us so the clock can move",
            t->name, kSpinGuardCalls, static_cast<unsigned>(kSpinGuardDelayUs));
  }
  t->wake_us = s.clock_us + kSpinGuardDelayUs;
  threadman_wait(kWaitDelay);
}

void threadman_request_exit() { s.exit_requested = true; }
bool threadman_exit_requested() { return s.exit_requested; }

s32 threadman_suspend_intr() { return ++s.intr_disable_depth; }
s32 threadman_resume_intr() {
  if (s.intr_disable_depth > 0) --s.intr_disable_depth;
  return s.intr_disable_depth;
}

u32 threadman_current_uid() { return g_current >= 0 ? g_threads[g_current].uid : 0; }

s32 threadman_trace_context() {
  if (s.in_vblank) return -2;
  return g_current >= 0 ? static_cast<s32>(g_threads[g_current].uid) : -1;
}

GuestThread* threadman_current_thread() { return g_current >= 0 ? &g_threads[g_current] : nullptr; }

int threadman_find(u32 uid) {
  if (uid == 0) return g_current;
  int found = -1;
  for_each_used([&](int i) {
    if (found < 0 && g_threads[i].uid == uid) found = i;
  });
  return found;
}

int threadman_claim_slot() {
  for (int w = 0; w < kMaxThreads / 64; ++w) {
    if (s.used[w] == ~u64{0}) continue;
    const int slot = w * 64 + __builtin_ctzll(~s.used[w]);
    s.used[w] |= u64{1} << (slot % 64);
    std::memset(&g_threads[slot], 0, sizeof g_threads[slot]);
    g_threads[slot].in_use = 1;
    return slot;
  }
  return -1;
}

void threadman_delete_later(int slot) {
  GuestThread& t = g_threads[slot];
  if (!t.delete_pending) s.pending_deletes += 1;
  t.delete_pending = 1;
}

u32 threadman_next_uid() { return s.next_uid++; }
s32 threadman_next_stamp() { return static_cast<s32>(s.order++); }

void threadman_wait(u32 kind) {
  GuestThread& t = g_threads[g_current];
  t.wait_kind = kind;
  t.status = kThreadWaiting;
  switch_to_scheduler();
}

u32 threadman_wait_result(GuestContext* ctx, u32 kind) {
  ctx->r[R_V0] = 0;
  ctx->r[R_V1] = 0;
  threadman_wait(kind);
  return ctx->r[R_V0];
}

void threadman_exit_current(s32 exit_status, bool delete_after) {
  GuestThread& t = g_threads[g_current];
  t.exit_status = exit_status;
  t.wait_kind = kWaitNone;
  if (delete_after) {
    t.status = kThreadDead;
    threadman_delete_later(g_current);
  } else {
    t.status = kThreadDormant;
  }
  switch_to_scheduler();
  std::fprintf(stderr, "[hle] thread \"%s\" resumed after it ended\n", t.name);
  std::abort();
}

bool threadman_make_fiber(int slot) {
  GuestThread& t = g_threads[slot];
  Fiber* f = fiber_create(kFiberStackReserve, fiber_trampoline, &t);
  if (!f) return false;
  t.fiber = f;
  t.fiber_live = 1;
  return true;
}

void threadman_release_fiber(int slot) {
  GuestThread& t = g_threads[slot];
  if (t.fiber_live && t.fiber) fiber_destroy(t.fiber);
  t.fiber = nullptr;
  t.fiber_live = 0;
}

void threadman_release(int slot) {
  GuestThread& t = g_threads[slot];
  threadman_release_fiber(slot);
  if (t.stack_base) sysmem_free_at(t.stack_base);
  if (t.delete_pending) s.pending_deletes -= 1;
  s.used[slot / 64] &= ~(u64{1} << (slot % 64));
  std::memset(&t, 0, sizeof t);
}
