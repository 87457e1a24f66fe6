// Guest threads and the scheduler: the thread table, the emulated microsecond clock with its
// vblank cadence, and the blocking primitives every OS handler uses.
//
// Guest threads are fibers on the main host thread, switched only when a thread blocks in an
// OS call, ends, yields or is preempted by starting a more urgent thread. The scheduler is
// the main thread's own fiber: it wakes waiters, picks the next thread, moves the clock when
// nobody can run and runs the vblank work.
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/core/kernel_errors.h"

struct Fiber;

inline constexpr int kMaxThreads = 128;

// Thread status bits, as the PSP reports them.
enum ThreadStatus : u32 {
  kThreadRunning = 1,
  kThreadReady = 2,
  kThreadWaiting = 4,
  kThreadSuspended = 8,
  kThreadDormant = 16,
  kThreadDead = 32,
};

// What a waiting thread waits for.
enum WaitKind : u32 {
  kWaitNone = 0,
  kWaitSleep = 1,
  kWaitDelay = 2,
  kWaitSema = 3,
  kWaitEventFlag = 4,
  kWaitJoin = 5,
  kWaitVblank = 6,
};

struct GuestThread {
  u32 in_use;
  u32 uid;
  char name[32];
  u32 entry;
  s32 initial_priority;
  s32 priority;  // lower runs first
  u32 attr;      // stored, not interpreted
  u32 stack_size;
  u32 stack_base;  // 0 when the thread has no stack block
  u32 stack_top;
  u32 status;  // ThreadStatus
  GuestContext context;
  // The wait record: the kind and the fields of that kind.
  u32 wait_kind;      // WaitKind
  u32 wait_cb;        // the wait came from a callback-accepting call
  u64 wake_us;        // delay: emulated time at which the wait ends
  u64 vblank_target;  // vblank: the vblank count when the wait began
  s32 wakeups;        // pending wake-up requests
  u32 sema_uid;
  s32 sema_need;
  u32 evf_uid;
  u32 evf_mode;
  u32 evf_bits;
  u32 evf_out;  // guest address receiving the pattern, 0 for none
  u32 join_uid;
  s32 exit_status;
  s32 ready_stamp;     // order in which the thread last became ready
  u32 delete_pending;  // the scheduler frees the slot at its next sweep (threadman_delete_later)
  u32 fiber_live;
  Fiber* fiber;
};

extern GuestThread g_threads[kMaxThreads];
// Slot of the running thread; -1 with none (the game's entry function, the vblank work).
extern int g_current;

// ---- the scheduler (threadman.cpp) ---------------------------------------------------
// Forgets every thread, resets the clock and the uid counters, places the "root" block at
// the top of the user partition, builds the interrupt context from the first context and
// makes the calling host thread the scheduler fiber.
void threadman_init(u8* ram, const GuestContext* first);
// The scheduler loop: returns when no thread can ever run again, an exit was requested or a
// stop signal arrived (stop_signals.h).
void threadman_run();

u64 threadman_now_us();
// Charges time without blocking (disc transfers).
void threadman_advance_us(u64 us);
u64 threadman_vblank_count();

// The current thread waits that long / until the next vblank. Both return at once with no
// current thread.
void threadman_block_us(u64 us);
void threadman_wait_vblank();
// The current thread goes behind the ready threads of its priority and gives up the CPU.
void threadman_yield();
// The spin guard, called after every handled OS call: after 2048 calls without blocking,
// the thread waits 500 us so that time and vblanks move.
void threadman_note_hle_call();
// Asks the scheduler to stop before it next switches to a thread.
void threadman_request_exit();
bool threadman_exit_requested();

// Interrupt-disable depth kept for the guest; nothing consults it, since interrupts are
// delivered only between thread runs.
s32 threadman_suspend_intr();
s32 threadman_resume_intr();

// Uid of the current thread, 0 with none.
u32 threadman_current_uid();
// -2 during the vblank work, -1 with no current thread, else the current uid.
s32 threadman_trace_context();

// ---- building blocks for the services (threadman.cpp) ---------------------------------
// The running thread's record, or null with no current thread.
GuestThread* threadman_current_thread();
// The slot of the thread with this uid (0: the calling thread), or -1.
int threadman_find(u32 uid);
// Takes the lowest free slot, zeroed and marked in use; -1 when every slot is taken.
// threadman_release gives it back.
int threadman_claim_slot();
// Marks a thread that is running on the current fiber for freeing at the scheduler's next
// sweep, once it has given up the CPU.
void threadman_delete_later(int slot);
// Next value of the uid counter shared by threads, semaphores, event flags and callbacks.
u32 threadman_next_uid();
// Next ready stamp.
s32 threadman_next_stamp();
// The current thread, whose wait fields the caller has filled, waits for `kind` and gives
// up the CPU; returns when the scheduler resumes it (the waking side may have set its v0).
// Must only be called with a current thread.
void threadman_wait(u32 kind);
// The same for an OS call waiting on ctx, the current thread's context: its result starts at
// 0, and what the waking side left in v0 is returned for the handler to answer.
u32 threadman_wait_result(GuestContext* ctx, u32 kind);
// The current thread ends (dormant, or dead and freed at the next sweep) and never returns.
[[noreturn]] void threadman_exit_current(s32 exit_status, bool delete_after);
// Creates the fiber of a thread being started; false when the host cannot.
bool threadman_make_fiber(int slot);
// ---- wait kinds another service tests (threadman.cpp) -----------------------------------
// A thread waiting for a semaphore or an event flag is re-tested by the service that owns
// them: take() answers 1 when the wait is over, 0 while it goes on and -1 when the object is
// gone (the thread then wakes with kErrUnknownUid); describe() writes the wait's part of the
// thread report. A reset forgets a service's objects in threadman_init, before the uid counter
// starts again. Services add themselves at start-up.
struct WaitService {
  int (*take)(u8* ram, const GuestThread& t);
  void (*describe)(const GuestThread& t, char* out, size_t size);
};
void threadman_add_wait_service(u32 kind, WaitService service);
void threadman_add_reset(void (*reset)());

// Destroys the fiber of a thread that is not running on it.
void threadman_release_fiber(int slot);
// Frees a thread that is not running on the current fiber: its fiber, its stack block and
// its slot.
void threadman_release(int slot);
