// ThreadManForUser's synchronisation objects: counting semaphores, 32-bit event flags and
// callbacks with their notification queue. A wait that cannot be met at once is left to the
// scheduler, which re-tests it on every pass (in slot order) through the wait service this
// file adds (sync_sema_take, sync_evf_take) and wakes the thread with the result in its v0.
#include "runtime/core/sync.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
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

u32 wait_sema(GuestContext* ctx, u32 uid, s32 need, bool cb) {
  GuestSema* sem = find_uid(g_semas, uid);
  if (!sem) return kErrUnknownUid;
  if (cb) {
    threadman_deliver_callbacks(ctx, g_ram);
    sem = find_uid(g_semas, uid);  // a callback may have deleted it
    if (!sem) return kErrUnknownUid;
  }
  const s64 left = static_cast<s64>(sem->count) - need;
  if (left >= 0) {
    sem->count = clamp_s32(left);
    return 0;
  }
  GuestThread* t = threadman_current_thread();
  if (!t) return kErrUnknownUid;
  t->sema_uid = uid;
  t->sema_need = need;
  t->wait_cb = cb ? 1 : 0;
  return threadman_wait_result(ctx, kWaitSema);
}

u32 wait_evf(GuestContext* ctx, u32 uid, u32 bits, u32 mode, u32 out, bool cb) {
  if (cb) threadman_deliver_callbacks(ctx, g_ram);
  GuestEventFlag* f = find_uid(g_event_flags, uid);
  if (!f) return kErrUnknownUid;
  if (evf_met(f->pattern, bits, mode)) {
    evf_consume(g_ram, *f, bits, mode, out);
    return 0;
  }
  GuestThread* t = threadman_current_thread();
  if (!t) return kErrUnknownUid;
  t->evf_uid = uid;
  t->evf_bits = bits;
  t->evf_mode = mode;
  t->evf_out = out;
  t->wait_cb = cb ? 1 : 0;
  return threadman_wait_result(ctx, kWaitEventFlag);
}

// The scheduler's side of the two waits.
int take_sema(u8*, const GuestThread& t) { return sync_sema_take(t.sema_uid, t.sema_need); }
int take_evf(u8* ram, const GuestThread& t) { return sync_evf_take(ram, t.evf_uid, t.evf_bits, t.evf_mode, t.evf_out); }

void describe_sema(const GuestThread& t, char* out, size_t size) {
  s32 count = -1;
  const char* name = sync_sema_describe(t.sema_uid, &count);
  if (!name) count = -1;
  std::snprintf(out, size, " sema=%d(\"%s\" count=%d) need=%d cb=%d", static_cast<s32>(t.sema_uid), name ? name : "?",
                count, t.sema_need, static_cast<s32>(t.wait_cb));
}

void describe_evf(const GuestThread& t, char* out, size_t size) {
  u32 pattern = 0;
  const char* name = sync_evf_describe(t.evf_uid, &pattern);
  if (!name) pattern = 0;
  std::snprintf(out, size, " evf=%d(\"%s\" pat=%08x) want=%08x mode=%02x cb=%d", static_cast<s32>(t.evf_uid),
                name ? name : "?", pattern, t.evf_bits, t.evf_mode, static_cast<s32>(t.wait_cb));
}

struct AddedToScheduler {
  AddedToScheduler() {
    threadman_add_wait_service(kWaitSema, {take_sema, describe_sema});
    threadman_add_wait_service(kWaitEventFlag, {take_evf, describe_evf});
    threadman_add_reset(sync_reset);
  }
} s_added_to_scheduler;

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
  hle_log("[hle] callback \"%s\" (cbid=%d) -> %08x(%d, %08x, %08x)", cb->name, static_cast<s32>(cb_uid), cb->function,
          static_cast<s32>(arg1), arg2, cb->argument);
  guest_abi::call_isolated<void>(
      ctx, kCallbackReturn, kCallbackFrame, [&] { fn(ctx, ram); }, arg1, arg2, cb->argument);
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
OS_HANDLER(sceKernelCreateSema, s32, Ptr<const char> name, u32 attr, s32 init, s32 max, u32 options) {
  GuestSema* sem = free_slot(g_semas);
  if (!sem) return kErrNoMemory;
  *sem = GuestSema{};
  sem->in_use = 1;
  sem->uid = threadman_next_uid();
  sem->attr = attr;
  sem->count = init;
  sem->max = max;
  copy_name(sem->name, hle_cstr(name));
  hle_log("[hle] sceKernelCreateSema(\"%s\", init=%d, max=%d) -> %d", sem->name, sem->count, sem->max,
          static_cast<s32>(sem->uid));
  return sem->uid;
}

// int sceKernelDeleteSema(SceUID semaid);
OS_HANDLER(sceKernelDeleteSema, s32, s32 semid) {
  GuestSema* sem = find_uid(g_semas, semid);
  if (!sem) return kErrUnknownUid;
  sem->in_use = 0;  // its waiters see it gone at the scheduler's next pass
  return 0;
}

// int sceKernelSignalSema(SceUID semaid, int signal);
OS_HANDLER(sceKernelSignalSema, s32, s32 semid, s32 signal) {
  GuestSema* sem = find_uid(g_semas, semid);
  if (!sem) return kErrUnknownUid;
  s64 count = static_cast<s64>(sem->count) + signal;
  if (sem->max > 0 && count > sem->max) count = sem->max;
  sem->count = clamp_s32(count);
  return 0;
}

// int sceKernelWaitSema(SceUID semaid, int signal, SceUInt* timeout);
OS_HANDLER_CTX(sceKernelWaitSema, s32, s32 semid, s32 signal, Ptr<u32> timeout) {
  return wait_sema(ctx, semid, signal, false);
}

// int sceKernelWaitSemaCB(SceUID semaid, int signal, SceUInt* timeout);
OS_HANDLER_CTX(sceKernelWaitSemaCB, s32, s32 semid, s32 signal, Ptr<u32> timeout) {
  return wait_sema(ctx, semid, signal, true);
}

// ---- event flags -------------------------------------------------------------------------

// SceUID sceKernelCreateEventFlag(const char* name, int attr, int bits, SceKernelEventFlagOptParam* opt);
OS_HANDLER(sceKernelCreateEventFlag, s32, Ptr<const char> name, u32 attr, u32 bits, u32 options) {
  GuestEventFlag* f = free_slot(g_event_flags);
  if (!f) return kErrNoMemory;
  *f = GuestEventFlag{};
  f->in_use = 1;
  f->uid = threadman_next_uid();
  f->attr = attr;
  f->pattern = bits;
  copy_name(f->name, hle_cstr(name));
  hle_log("[hle] sceKernelCreateEventFlag(\"%s\", init=%08x) -> %d", f->name, f->pattern, static_cast<s32>(f->uid));
  return f->uid;
}

// int sceKernelDeleteEventFlag(int evid);
OS_HANDLER(sceKernelDeleteEventFlag, s32, s32 evid) {
  GuestEventFlag* f = find_uid(g_event_flags, evid);
  if (!f) return kErrUnknownUid;
  f->in_use = 0;
  return 0;
}

// int sceKernelSetEventFlag(SceUID evid, u32 bits);
OS_HANDLER(sceKernelSetEventFlag, s32, s32 evid, u32 bits) {
  GuestEventFlag* f = find_uid(g_event_flags, evid);
  if (!f) return kErrUnknownUid;
  f->pattern |= bits;
  return 0;
}

// int sceKernelClearEventFlag(SceUID evid, u32 bits): keeps only the given bits.
OS_HANDLER(sceKernelClearEventFlag, s32, s32 evid, u32 bits) {
  GuestEventFlag* f = find_uid(g_event_flags, evid);
  if (!f) return kErrUnknownUid;
  f->pattern &= bits;
  return 0;
}

// int sceKernelWaitEventFlag(int evid, u32 bits, u32 wait, u32* outBits, SceUInt* timeout);
OS_HANDLER_CTX(sceKernelWaitEventFlag, s32, s32 evid, u32 bits, u32 mode, Ptr<u32> out_bits, Ptr<u32> timeout) {
  return wait_evf(ctx, evid, bits, mode, out_bits, false);
}

// int sceKernelWaitEventFlagCB(int evid, u32 bits, u32 wait, u32* outBits, SceUInt* timeout);
OS_HANDLER_CTX(sceKernelWaitEventFlagCB, s32, s32 evid, u32 bits, u32 mode, Ptr<u32> out_bits, Ptr<u32> timeout) {
  return wait_evf(ctx, evid, bits, mode, out_bits, true);
}

// int sceKernelReferEventFlagStatus(SceUID event, SceKernelEventFlagInfo* status);
OS_HANDLER(sceKernelReferEventFlagStatus, s32, s32 evid, u32 status) {
  GuestEventFlag* f = find_uid(g_event_flags, evid);
  if (!f) return kErrUnknownUid;
  if (status) {
    store<u32>(status + 0, kEvfStatusSize);
    store<u32>(status + 36, f->attr);
    store<u32>(status + 40, f->pattern);  // the initial pattern is not kept
    store<u32>(status + 44, f->pattern);
    store<u32>(status + 48, 0);
  }
  return 0;
}

// ---- callbacks -------------------------------------------------------------------------

// int sceKernelCreateCallback(const char* name, SceKernelCallbackFunction func, void* arg);
OS_HANDLER(sceKernelCreateCallback, s32, Ptr<const char> name, u32 func, u32 arg) {
  GuestCallback* cb = free_slot(g_callbacks);
  if (!cb) return kErrNoMemory;
  *cb = GuestCallback{};
  cb->in_use = 1;
  cb->uid = threadman_next_uid();
  cb->function = func;
  cb->argument = arg;
  cb->owner = threadman_current_uid();
  copy_name(cb->name, hle_cstr(name));
  hle_log("[hle] sceKernelCreateCallback(\"%s\", func=%08x) -> %d", cb->name, cb->function, static_cast<s32>(cb->uid));
  return cb->uid;
}
