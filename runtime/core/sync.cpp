// ThreadManForUser's synchronisation objects: counting semaphores, 32-bit event flags and
// callbacks with their notification queue. A wait that cannot be met at once is left to the
// scheduler, which re-tests it on every pass (in slot order) through sync_sema_take and
// sync_evf_take and wakes the thread with the result in its v0.
#include "runtime/core/sync.h"

#include <cstdint>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/threadman.h"

GuestSema g_semas[kMaxSemas];
GuestEventFlag g_event_flags[kMaxEventFlags];
GuestCallback g_callbacks[kMaxCallbacks];
PendingCallback g_pending_cb[kMaxPendingCallbacks];

namespace {

// A callback returns here; nothing runs at this address, the host call simply returns.
constexpr u32 kCallbackReturn = 0x08000018;
constexpr u32 kCallbackFrame = 128;
constexpr u32 kEvfStatusSize = 52;

void result(GuestContext* ctx, u32 v0) {
  ctx->v0() = v0;
  ctx->v1() = 0;
}

void copy_name(char (&dst)[32], const char* src) {
  std::strncpy(dst, src, sizeof dst - 1);
  dst[sizeof dst - 1] = '\0';
}

// Counts live in s32; sums and differences are taken wide and held at the s32 range so a
// large signal or wait can never wrap a count round to the other sign.
s32 clamp_s32(s64 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<s32>(v);
}

template <typename T, int N>
T* find_uid(T (&table)[N], u32 uid) {
  for (T& o : table)
    if (o.in_use && o.uid == uid) return &o;
  return nullptr;
}

template <typename T, int N>
T* free_slot(T (&table)[N]) {
  for (T& o : table)
    if (!o.in_use) return &o;
  return nullptr;
}

bool evf_met(u32 pattern, u32 bits, u32 mode) {
  return (mode & kEvfWaitOr) ? (pattern & bits) != 0 : (pattern & bits) == bits;
}

// The success side of an event-flag wait: report the pattern before clearing, then clear.
void evf_consume(u8* ram, GuestEventFlag& f, u32 bits, u32 mode, u32 out) {
  if (out) store<u32>(ram, out, f.pattern);
  if (mode & kEvfClearAll)
    f.pattern = 0;
  else if (mode & kEvfClearBits)
    f.pattern &= ~bits;
}

void wait_sema(GuestContext* ctx, u8* ram, bool cb) {
  const u32 uid = ctx->a0();
  const s32 need = static_cast<s32>(ctx->a1());
  GuestSema* sem = find_uid(g_semas, uid);
  if (!sem) return result(ctx, kErrUnknownUid);
  if (cb) {
    threadman_deliver_callbacks(ctx, ram);
    sem = find_uid(g_semas, uid);  // a callback may have deleted it
    if (!sem) return result(ctx, kErrUnknownUid);
  }
  const s64 left = static_cast<s64>(sem->count) - need;
  if (left >= 0) {
    sem->count = clamp_s32(left);
    return result(ctx, 0);
  }
  GuestThread* t = threadman_current_thread();
  if (!t) return result(ctx, kErrUnknownUid);
  t->sema_uid = uid;
  t->sema_need = need;
  t->wait_cb = cb ? 1 : 0;
  result(ctx, 0);
  threadman_wait(kWaitSema);
}

void wait_evf(GuestContext* ctx, u8* ram, bool cb) {
  const u32 uid = ctx->a0(), bits = ctx->a1(), mode = ctx->a2(), out = ctx->a3();
  if (cb) threadman_deliver_callbacks(ctx, ram);
  GuestEventFlag* f = find_uid(g_event_flags, uid);
  if (!f) return result(ctx, kErrUnknownUid);
  if (evf_met(f->pattern, bits, mode)) {
    evf_consume(ram, *f, bits, mode, out);
    return result(ctx, 0);
  }
  GuestThread* t = threadman_current_thread();
  if (!t) return result(ctx, kErrUnknownUid);
  t->evf_uid = uid;
  t->evf_bits = bits;
  t->evf_mode = mode;
  t->evf_out = out;
  t->wait_cb = cb ? 1 : 0;
  result(ctx, 0);
  threadman_wait(kWaitEventFlag);
}

}  // namespace

void sync_reset() {
  std::memset(g_semas, 0, sizeof g_semas);
  std::memset(g_event_flags, 0, sizeof g_event_flags);
  std::memset(g_callbacks, 0, sizeof g_callbacks);
  std::memset(g_pending_cb, 0, sizeof g_pending_cb);
}

// ---- the scheduler's side --------------------------------------------------------------

int sync_sema_take(u32 uid, s32 need) {
  GuestSema* sem = find_uid(g_semas, uid);
  if (!sem) return -1;
  if (static_cast<s64>(sem->count) < need) return 0;
  sem->count = clamp_s32(static_cast<s64>(sem->count) - need);
  return 1;
}

int sync_evf_take(u8* ram, u32 uid, u32 bits, u32 mode, u32 out) {
  GuestEventFlag* f = find_uid(g_event_flags, uid);
  if (!f) return -1;
  if (!evf_met(f->pattern, bits, mode)) return 0;
  evf_consume(ram, *f, bits, mode, out);
  return 1;
}

const char* sync_sema_describe(u32 uid, s32* count) {
  GuestSema* sem = find_uid(g_semas, uid);
  if (!sem) return nullptr;
  if (count) *count = sem->count;
  return sem->name;
}

const char* sync_evf_describe(u32 uid, u32* pattern) {
  GuestEventFlag* f = find_uid(g_event_flags, uid);
  if (!f) return nullptr;
  if (pattern) *pattern = f->pattern;
  return f->name;
}

// ---- callbacks -------------------------------------------------------------------------

void threadman_notify_callback(u32 cb_uid, u32 arg1, u32 arg2) {
  for (PendingCallback& p : g_pending_cb) {
    if (p.pending) continue;
    p = PendingCallback{1, cb_uid, arg1, arg2};
    return;
  }
  hle_log("[hle] callback queue full, dropping notification for cbid=%d", static_cast<s32>(cb_uid));
}

int threadman_invoke_callback(GuestContext* ctx, u8* ram, u32 cb_uid, u32 arg1, u32 arg2) {
  const GuestCallback* cb = find_uid(g_callbacks, cb_uid);
  if (!cb) return 0;
  RecompFn fn = recomp_lookup(cb->function);
  if (!fn) recomp_trap_unknown_indirect(ctx, ram, ctx->ra(), cb->function);
  const GuestContext saved = *ctx;
  ctx->sp() -= kCallbackFrame;
  ctx->ra() = kCallbackReturn;
  ctx->a0() = arg1;
  ctx->a1() = arg2;
  ctx->a2() = cb->argument;
  hle_log("[hle] callback \"%s\" (cbid=%d) -> %08x(%d, %08x, %08x)", cb->name, static_cast<s32>(cb_uid), cb->function,
          static_cast<s32>(ctx->a0()), ctx->a1(), ctx->a2());
  fn(ctx, ram);
  *ctx = saved;
  return 1;
}

int threadman_deliver_callbacks(GuestContext* ctx, u8* ram) {
  int run = 0;
  for (PendingCallback& p : g_pending_cb) {
    if (!p.pending) continue;
    const PendingCallback n = p;
    p.pending = 0;
    run += threadman_invoke_callback(ctx, ram, n.cb_uid, n.arg1, n.arg2);
  }
  return run;
}

// ---- semaphores --------------------------------------------------------------------------

// SceUID sceKernelCreateSema(const char* name, SceUInt attr, int initVal, int maxVal,
//                            SceKernelSemaOptParam* option);
void hle_sceKernelCreateSema(GuestContext* ctx, u8* ram) {
  GuestSema* sem = free_slot(g_semas);
  if (!sem) return result(ctx, kErrNoMemory);
  *sem = GuestSema{};
  sem->in_use = 1;
  sem->uid = threadman_next_uid();
  sem->attr = ctx->a1();
  sem->count = static_cast<s32>(ctx->a2());
  sem->max = static_cast<s32>(ctx->a3());
  copy_name(sem->name, hle_cstr(ram, ctx->a0()));
  hle_log("[hle] sceKernelCreateSema(\"%s\", init=%d, max=%d) -> %d", sem->name, sem->count, sem->max,
          static_cast<s32>(sem->uid));
  result(ctx, sem->uid);
}

// int sceKernelDeleteSema(SceUID semaid);
void hle_sceKernelDeleteSema(GuestContext* ctx, u8*) {
  GuestSema* sem = find_uid(g_semas, ctx->a0());
  if (!sem) return result(ctx, kErrUnknownUid);
  sem->in_use = 0;  // its waiters see it gone at the scheduler's next pass
  result(ctx, 0);
}

// int sceKernelSignalSema(SceUID semaid, int signal);
void hle_sceKernelSignalSema(GuestContext* ctx, u8*) {
  GuestSema* sem = find_uid(g_semas, ctx->a0());
  if (!sem) return result(ctx, kErrUnknownUid);
  s64 count = static_cast<s64>(sem->count) + static_cast<s32>(ctx->a1());
  if (sem->max > 0 && count > sem->max) count = sem->max;
  sem->count = clamp_s32(count);
  result(ctx, 0);
}

// int sceKernelWaitSema(SceUID semaid, int signal, SceUInt* timeout);
void hle_sceKernelWaitSema(GuestContext* ctx, u8* ram) { wait_sema(ctx, ram, false); }

// int sceKernelWaitSemaCB(SceUID semaid, int signal, SceUInt* timeout);
void hle_sceKernelWaitSemaCB(GuestContext* ctx, u8* ram) { wait_sema(ctx, ram, true); }

// ---- event flags -------------------------------------------------------------------------

// SceUID sceKernelCreateEventFlag(const char* name, int attr, int bits, SceKernelEventFlagOptParam* opt);
void hle_sceKernelCreateEventFlag(GuestContext* ctx, u8* ram) {
  GuestEventFlag* f = free_slot(g_event_flags);
  if (!f) return result(ctx, kErrNoMemory);
  *f = GuestEventFlag{};
  f->in_use = 1;
  f->uid = threadman_next_uid();
  f->attr = ctx->a1();
  f->pattern = ctx->a2();
  copy_name(f->name, hle_cstr(ram, ctx->a0()));
  hle_log("[hle] sceKernelCreateEventFlag(\"%s\", init=%08x) -> %d", f->name, f->pattern, static_cast<s32>(f->uid));
  result(ctx, f->uid);
}

// int sceKernelDeleteEventFlag(int evid);
void hle_sceKernelDeleteEventFlag(GuestContext* ctx, u8*) {
  GuestEventFlag* f = find_uid(g_event_flags, ctx->a0());
  if (!f) return result(ctx, kErrUnknownUid);
  f->in_use = 0;
  result(ctx, 0);
}

// int sceKernelSetEventFlag(SceUID evid, u32 bits);
void hle_sceKernelSetEventFlag(GuestContext* ctx, u8*) {
  GuestEventFlag* f = find_uid(g_event_flags, ctx->a0());
  if (!f) return result(ctx, kErrUnknownUid);
  f->pattern |= ctx->a1();
  result(ctx, 0);
}

// int sceKernelClearEventFlag(SceUID evid, u32 bits): keeps only the given bits.
void hle_sceKernelClearEventFlag(GuestContext* ctx, u8*) {
  GuestEventFlag* f = find_uid(g_event_flags, ctx->a0());
  if (!f) return result(ctx, kErrUnknownUid);
  f->pattern &= ctx->a1();
  result(ctx, 0);
}

// int sceKernelWaitEventFlag(int evid, u32 bits, u32 wait, u32* outBits, SceUInt* timeout);
void hle_sceKernelWaitEventFlag(GuestContext* ctx, u8* ram) { wait_evf(ctx, ram, false); }

// int sceKernelWaitEventFlagCB(int evid, u32 bits, u32 wait, u32* outBits, SceUInt* timeout);
void hle_sceKernelWaitEventFlagCB(GuestContext* ctx, u8* ram) { wait_evf(ctx, ram, true); }

// int sceKernelReferEventFlagStatus(SceUID event, SceKernelEventFlagInfo* status);
void hle_sceKernelReferEventFlagStatus(GuestContext* ctx, u8* ram) {
  GuestEventFlag* f = find_uid(g_event_flags, ctx->a0());
  if (!f) return result(ctx, kErrUnknownUid);
  if (const u32 rec = ctx->a1()) {
    store<u32>(ram, rec + 0, kEvfStatusSize);
    store<u32>(ram, rec + 36, f->attr);
    store<u32>(ram, rec + 40, f->pattern);  // the initial pattern is not kept
    store<u32>(ram, rec + 44, f->pattern);
    store<u32>(ram, rec + 48, 0);
  }
  result(ctx, 0);
}

// ---- callbacks -------------------------------------------------------------------------

// int sceKernelCreateCallback(const char* name, SceKernelCallbackFunction func, void* arg);
void hle_sceKernelCreateCallback(GuestContext* ctx, u8* ram) {
  GuestCallback* cb = free_slot(g_callbacks);
  if (!cb) return result(ctx, kErrNoMemory);
  *cb = GuestCallback{};
  cb->in_use = 1;
  cb->uid = threadman_next_uid();
  cb->function = ctx->a1();
  cb->argument = ctx->a2();
  cb->owner = threadman_current_uid();
  copy_name(cb->name, hle_cstr(ram, ctx->a0()));
  hle_log("[hle] sceKernelCreateCallback(\"%s\", func=%08x) -> %d", cb->name, cb->function, static_cast<s32>(cb->uid));
  result(ctx, cb->uid);
}
