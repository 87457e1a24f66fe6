// The GE list service (sceGe_user): display lists run synchronously, on the calling guest
// thread, at the moment they are enqueued; the signal and finish callbacks they raise are
// queued and delivered at the next vblank or sceGeDrawSync.
//
//   ge_list.cpp   list slots, run_list, callback registrations and queue, the handlers,
//                 the command-usage report
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/core/os_table.h"

inline constexpr int kGeMaxLists = 64;
inline constexpr int kGeMaxCallbacks = 4;
inline constexpr int kGeIntrQueue = 16;
inline constexpr int kGeCallDepth = 32;
inline constexpr u32 kGeMaxListCommands = 2000000;

inline constexpr u32 kGeErrNoMemory = 0x80020190;
inline constexpr u32 kGeErrNullArg = 0x800200D2;
inline constexpr u32 kGeErrUnknownId = 0x80020001;
inline constexpr u32 kGeEdramAddr = 0x04000000;
inline constexpr u32 kGeEdramSize = 0x00200000;

// List states as sceGeListSync reports them.
enum GeListState : u32 { kGeListEnded = 0, kGeListQueued = 1, kGeListRunning = 2, kGeListStalled = 3 };

struct GeListSlot {
  u32 in_use;  // 1 once taken; never cleared
  u32 id;
  u32 state;        // GeListState
  s32 cb_id;        // callback id given at enqueue
  u32 list_addr;    // where the next execution starts
  u32 stall_addr;   // 0: none
  u32 stop_addr;    // the next command's address when execution stopped
  s32 finish_code;  // -1 until FINISH ran in the current execution, then its argument
};

struct GeCallbackSlot {
  u32 in_use;
  u32 id;
  u32 signal_fn, signal_arg;
  u32 finish_fn, finish_arg;
};

struct GeIntrEntry {
  u32 pending;
  u32 fn;         // guest function
  u32 arg;        // the registered argument
  u32 code;       // the SIGNAL or FINISH argument
  u32 list_addr;  // the list slot's list address when queued
};

// What one execution of a list did.
struct GeRunStats {
  u32 commands;   // executed, at most kGeMaxListCommands
  u32 prims;      // PRIM commands
  u32 limit_hit;  // the command cap or the CALL depth stopped the run
  u32 per_id[256];
};

extern GeListSlot g_lists[kGeMaxLists];
extern GeCallbackSlot g_ge_cb[kGeMaxCallbacks];
extern GeIntrEntry g_ge_intr[kGeIntrQueue];
// Program-wide: every command word fetched, by id; and those the state interpreter does not
// model.
extern u32 g_cmd_seen[256];
extern u32 g_cmd_unmodelled[256];
// Host microseconds spent executing lists since last cleared; the frame statistics read and
// clear it.
extern u32 g_ge_us_acc;

// Forgets every list, registration, queued callback and counter (start of a run, tests).
void ge_list_reset();

// Executes the slot's list from its list address until END, the stall address, an error or
// the command cap; list-control commands are interpreted here, PRIM goes to ge_draw_prim,
// everything else to ge_state_command.
void run_list(u8* ram, GeListSlot* slot, GeRunStats* stats);
// Queues one callback for delivery; a function of 0 queues nothing; a full queue drops it
// with a log line.
void queue_ge_intr(u32 fn, u32 arg, u32 code, u32 list_addr);
// Runs every queued callback, in queue order, on ctx: a0 = code, a1 = argument, a2 = list
// address, ra = 0; ctx is restored whole after each. Returns the number run.
int ge_deliver_interrupts(GuestContext* ctx, u8* ram);
// The end-of-run command-usage report on standard output.
void ge_report_command_usage();

// The sceGe_user handlers (ge_list.cpp) are declared with every OS function in os_table.h.
