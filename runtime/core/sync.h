// Semaphores, event flags and callbacks: what the scheduler asks of them.
#pragma once
#include "runtime/core/guest_context.h"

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
// Runs every pending callback notification on the caller's context; the number run.
int threadman_deliver_callbacks(GuestContext* ctx, u8* ram);
