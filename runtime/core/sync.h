// Semaphores, event flags and callbacks with their notification queue (sync.cpp). The
// ThreadManForUser calls on them are the hle_ handlers there; this header is what the
// scheduler and the other services use.
#pragma once
#include "runtime/core/guest_context.h"

inline constexpr int kMaxSemas = 256;
inline constexpr int kMaxEventFlags = 256;
inline constexpr int kMaxCallbacks = 128;
inline constexpr int kMaxPendingCallbacks = 32;

// Event-flag wait modes: OR (any wanted bit) instead of AND (all of them); on success clear
// the whole pattern, or only the wanted bits (clearing all wins).
inline constexpr u32 kEvfWaitOr = 0x01;
inline constexpr u32 kEvfClearAll = 0x10;
inline constexpr u32 kEvfClearBits = 0x20;

struct GuestSema {
  u32 in_use;
  u32 uid;
  s32 count;
  s32 max;  // 0 or less: no cap
  char name[32];
  u32 attr;  // stored only
};

struct GuestEventFlag {
  u32 in_use;
  u32 uid;
  u32 pattern;
  u32 attr;  // stored only
  char name[32];
};

struct GuestCallback {
  u32 in_use;
  u32 uid;
  u32 function;  // guest address
  u32 argument;
  u32 unused[2];
  u32 owner;  // uid of the thread current at creation, 0 with none
  char name[32];
};

struct PendingCallback {
  u32 pending;
  u32 cb_uid;
  u32 arg1;
  u32 arg2;
};

extern GuestSema g_semas[kMaxSemas];
extern GuestEventFlag g_event_flags[kMaxEventFlags];
extern GuestCallback g_callbacks[kMaxCallbacks];
extern PendingCallback g_pending_cb[kMaxPendingCallbacks];

// Forgets every semaphore, event flag, callback and pending notification.
void sync_reset();

// ---- what the scheduler asks when it re-tests a wait -----------------------------------
// A waiter asks for `need` units: 1 when they were taken, 0 when too few are there, -1 when
// no semaphore has this uid.
int sync_sema_take(u32 uid, s32 need);
// A waiter asks for event-flag bits under a wait mode: 1 when the condition holds (the
// pattern is then written to `out` when it is not 0 and cleared as the mode says), 0 when
// it does not, -1 when no event flag has this uid.
int sync_evf_take(u8* ram, u32 uid, u32 bits, u32 mode, u32 out);
// Name and count / pattern for the thread report; null when the object is gone.
const char* sync_sema_describe(u32 uid, s32* count);
const char* sync_evf_describe(u32 uid, u32* pattern);

// ---- callbacks -------------------------------------------------------------------------
// Queues a notification for a callback; with the queue full it is dropped with a log line.
void threadman_notify_callback(u32 cb_uid, u32 arg1, u32 arg2);
// Runs a callback on the caller's context and stack, restoring the context afterwards:
// 1 when it ran, 0 for an unknown uid.
int threadman_invoke_callback(GuestContext* ctx, u8* ram, u32 cb_uid, u32 arg1, u32 arg2);
// Runs every pending notification, in queue order, on the caller's context; the number run.
int threadman_deliver_callbacks(GuestContext* ctx, u8* ram);
