// Stands in for the semaphore, event-flag and callback service until it is written: no such
// object exists, so a wait on one ends as a wait on a deleted object, and no notification is
// ever pending.
#include "runtime/core/sync.h"

int sync_sema_take(u32, s32) { return -1; }
int sync_evf_take(u8*, u32, u32, u32, u32) { return -1; }
const char* sync_sema_describe(u32, s32*) { return nullptr; }
const char* sync_evf_describe(u32, u32*) { return nullptr; }
int threadman_deliver_callbacks(GuestContext*, u8*) { return 0; }
