// Guest threads on the scheduler, driven the way the game drives them: test functions at
// guest addresses run as threads and call the real OS handlers through their import stubs.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/guest_abi_words.h"
#include "runtime/core/hle.h"
#include "runtime/core/intrman.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"
#include "runtime/platform/fiber.h"
#include "tests/support/guest_args.h"
#include "tests/support/test_machine.h"

// Runs small C++ functions as guest threads and checks the order they run in, the virtual clock,
// and what the thread calls return. Each scenario registers its functions at fixed guest
// addresses, creates and starts threads through import stubs from the machine's own context, then
// hands control to threadman_run until it returns. Threads report by appending to one shared log
// string, so a single comparison checks order, results and times together. The log, the shared uid
// list and the done flag are file-level state that SetUp clears, and functions must be registered
// before the run looks them up.
void hle_sceKernelDelayThreadCB(GuestContext* ctx, u8* ram);

namespace {

// Each create call overwrites the name at this address, so the tests rely on a thread keeping its
// own copy: three threads made in a row still log as A, B and C.
constexpr u32 kThreadmanNameAddr = 0x08900000;
constexpr u32 kArgsAddr = 0x08900100;
constexpr u32 kRecordAddr = 0x08900200;
constexpr u32 kPartitionBegin = 0x08BA1000;
// Microseconds from one vblank to the next. Expected times derive from it: the second vblank falls
// at 33366 and the third at 50049.
constexpr u32 kVblankUs = 16683;
constexpr u32 kFirstFn = 0x08810000;

// Guest address of the i-th function a scenario registers.
constexpr u32 test_fn(int i) { return kFirstFn + 0x10 * static_cast<u32>(i); }

// Calls an OS function through its import stub with arguments in a0.. then t0..; returns v0.
u32 os(GuestContext* c, u32 stub, std::initializer_list<u32> args = {}) {
  // Arguments go in by the guest calling convention, because the stub's handler reads them from
  // the context as it would for game code.
  guest_abi::put_words(c, g_ram, args.begin(), static_cast<u32>(args.size()));
  hle_dispatch_stub(c, g_ram, stub);
  return c->r[R_V0];
}

// Returns the new uid, or an error code with the top bit set. A stack of 0 asks for the default
// size, which the creation test sees as 65536 bytes.
u32 create(GuestContext* c, const char* name, u32 entry, s32 prio, u32 stack = 0x1000) {
  guest_write(g_ram, kThreadmanNameAddr, name, std::strlen(name) + 1);
  return os(c, hle_stub::sceKernelCreateThread, {kThreadmanNameAddr, entry, static_cast<u32>(prio), stack, 0});
}

u32 start(GuestContext* c, u32 uid) { return os(c, hle_stub::sceKernelStartThread, {uid, 0, 0}); }

// The uid must belong to an existing thread: threadman_find gives -1 for an unknown one, which is
// no valid index into the table.
GuestThread& thread_of(u32 uid) { return g_threads[threadman_find(uid)]; }

// Thread functions are plain function pointers that receive just a context and RAM, so what they
// share with the test body has to live at file level.
std::string s_log;
std::vector<u32> s_uids;  // uids a scenario's threads refer to
bool s_done = false;

// Every entry ends in a comma, including the last, so expected strings end in one too.
void note(const std::string& what) { s_log += what + ","; }
std::string self_name() { return threadman_current_thread()->name; }
std::string clock_str() { return std::to_string(threadman_now_us()); }

class Sched : public GuestTest {
 protected:
  // The partition is emptied and placed before the thread manager is set up, because thread stacks
  // are allocated from it.
  void SetUp() override {
    capture_stdout([] { hle_init(); });
    sysmem_reset();
    sysmem_set_partition_begin(kPartitionBegin);
    threadman_init(m.ram, &m.ctx);
    s_log.clear();
    s_uids.clear();
    s_done = false;
    // Started threads receive this gp from the context that starts them; the register layout test
    // looks for the same value in the new thread.
    m.ctx.r[R_GP] = 0x08A5F000;
  }
  void TearDown() override { hle_trace_reset(); }

  // Registers the scenario's thread functions at test_fn(0), test_fn(1), ...
  void functions(std::initializer_list<RecompFn> fns) {
    // The position in the list decides the guest address, so thread functions that name test_fn(1)
    // themselves depend on the order given here.
    int i = 0;
    for (RecompFn f : fns) m.add(test_fn(i++), f);
    m.build();
  }
  static u32 fn(int i) { return test_fn(i); }

  // Called from outside any thread, so the new thread merely becomes ready, however urgent it is,
  // and first executes in run().
  u32 spawn(const char* name, int fn_index, s32 prio, u32 stack = 0x1000) {
    u32 uid = create(&m.ctx, name, fn(fn_index), prio, stack);
    EXPECT_EQ(start(&m.ctx, uid), 0u);
    return uid;
  }
  // Hands back what was printed during the run; the scenario's own results are in s_log.
  std::string run() {
    return capture_stdout([] { threadman_run(); });
  }
};

// ---- choice of the next thread ---------------------------------------------------------

// Two rounds of: note the name, wait 100 us. In its second round "B" first sets A's
// priority to the value it already has, which sends A behind its equals.
void two_rounds(GuestContext* c, u8*) {
  for (int round = 0; round < 2; ++round) {
    // The 20 has to equal the priority A was created with, so that the new ready stamp is the sole
    // effect of the call.
    if (round == 1 && self_name() == "B") os(c, hle_stub::sceKernelChangeThreadPriority, {s_uids[0], 20});
    note(self_name());
    os(c, hle_stub::sceKernelDelayThread, {100});
  }
}

TEST_F(Sched, PriorityFirstThenReadyStampWhichWakingKeepsAndAPriorityChangeRenews) {
  functions({two_rounds});
  // C takes the lower slot, A the smaller ready stamp.
  u32 c = create(&m.ctx, "C", fn(0), 20);
  u32 a = create(&m.ctx, "A", fn(0), 20);
  u32 b = create(&m.ctx, "B", fn(0), 10);
  s_uids = {a};
  ASSERT_EQ(start(&m.ctx, a), 0u);
  ASSERT_EQ(start(&m.ctx, c), 0u);
  ASSERT_EQ(start(&m.ctx, b), 0u);
  run();
  // All three wake in the same pass each time; A keeps its early stamp until B's change.
  EXPECT_EQ(s_log, "B,A,C,B,C,A,");
  // The three threads sit out their two 100 us delays side by side, so the clock ends at 200 and
  // not at 600.
  EXPECT_EQ(threadman_now_us(), 200u);
  EXPECT_EQ(thread_of(a).status, kThreadDormant);
}

void parent(GuestContext* c, u8*) {
  // A lower number is more urgent. At 15 "hi" runs inside the start call, before P1 is noted; at
  // 16 "same" merely equals its parent and has to wait until the parent ends.
  u32 hi = create(c, "hi", test_fn(1), 15);
  start(c, hi);
  note("P1");
  u32 same = create(c, "same", test_fn(1), 16);
  start(c, same);
  note("P2");
}
void child(GuestContext*, u8*) { note(self_name()); }

TEST_F(Sched, StartingAMoreUrgentThreadSwitchesToItAtOnce) {
  functions({parent, child});
  spawn("parent", 0, 16);
  run();
  EXPECT_EQ(s_log, "hi,P1,P2,same,");
}

// ---- the clock and the vblank cadence --------------------------------------------------

void ticker(GuestContext*, u8*) {
  while (!s_done) {
    threadman_wait_vblank();
    // Holds as long as no vblank is dropped and the thread resumes exactly at its vblank. A miss
    // adds an entry to the log and so fails the final comparison.
    if (threadman_now_us() != threadman_vblank_count() * kVblankUs) note("off-cadence@" + clock_str());
  }
}
// The 59th vblank is at 59 * 16683 = 984297 and the 60th at 1000980, so waking at 1000000 must
// show a count of 59. Setting s_done then lets the ticker finish at the 60th.
void long_sleeper(GuestContext* c, u8*) {
  os(c, hle_stub::sceKernelDelayThread, {1000000});
  note("woke@" + clock_str() + "/" + std::to_string(threadman_vblank_count()));
  s_done = true;
}
// Eleven vblank periods fit in 200000 us, yet the count is 4 on waking. With the cadence restarted
// there, the next vblank is at 216683, so waking at 220000 shows 5. Had the old cadence gone on,
// vblanks at 200196 and 216879 would both have come first and made it 6.
void jumper(GuestContext* c, u8*) {
  os(c, hle_stub::sceKernelDelayThread, {200000});
  note("woke@" + clock_str() + "/" + std::to_string(threadman_vblank_count()));
  os(c, hle_stub::sceKernelDelayThread, {20000});
  note("woke@" + clock_str() + "/" + std::to_string(threadman_vblank_count()));
}

TEST_F(Sched, ClockStepsFromVblankToVblankWhileSomeoneWaitsForOne) {
  functions({ticker, long_sleeper});
  spawn("ticker", 0, 20);
  spawn("sleeper", 1, 20);
  run();
  // 59 vblanks fall before 1,000,000 us; the ticker then sees one more and ends.
  EXPECT_EQ(s_log, "woke@1000000/59,");
  EXPECT_EQ(threadman_vblank_count(), 60u);
}

TEST_F(Sched, ClockJumpsStraightToTheNextDelayAndDropsMissedVblanks) {
  functions({jumper});
  spawn("jumper", 0, 20);
  run();
  // Four vblanks run after the jump to 200,000; the rest are dropped and the next one falls
  // a full period after the jump.
  EXPECT_EQ(s_log, "woke@200000/4,woke@220000/5,");
}

void spinner(GuestContext* c, u8*) {
  // One call short of the guard's 2048, so the clock still reads 0. The next call completes the
  // count and is charged 500 us; the count then starts over, and another 2048 calls bring the
  // clock to 1000.
  for (int i = 0; i < 2047; ++i) os(c, hle_stub::sceKernelGetThreadId);
  note(clock_str());
  os(c, hle_stub::sceKernelGetThreadId);
  note(clock_str());
  for (int i = 0; i < 2048; ++i) os(c, hle_stub::sceKernelGetSystemTimeLow);
  note(clock_str());
}

TEST_F(Sched, SpinGuardMakesAPollingThreadWait) {
  functions({spinner});
  spawn("spinner", 0, 20);
  std::string out = run();
  EXPECT_EQ(s_log, "0,500,1000,");
  const std::string line =
      "[hle] spin guard: \"spinner\" made 2048 HLE calls without blocking; charging 500 us so the clock can move\n";
  EXPECT_NE(out.find(line), std::string::npos);
  // The guard charges twice in this run, so finding the same position from the front and from the
  // back shows that the second charge stays silent.
  EXPECT_EQ(out.find(line), out.rfind(line)) << "logged once per run";
}

// ---- ending, joining, sleeping ---------------------------------------------------------

void joiner(GuestContext* c, u8*) {
  // At 30 the worker is less urgent than its creator at 20, so the joiner goes on past the start
  // call and is already waiting when the worker first runs.
  u32 w = create(c, "worker", test_fn(1), 30);
  s_uids = {w};
  start(c, w);
  u32 r = os(c, hle_stub::sceKernelWaitThreadEnd, {w, 0});
  note("joined=" + std::to_string(r) + "@" + clock_str());
}
void worker(GuestContext* c, u8*) {
  os(c, hle_stub::sceKernelDelayThread, {1000});
  note("worker-exit");
  // The 7 is the thread's exit status and does not reach the joiner, whose wait returns 0. This
  // call never comes back, so the note after it must not appear.
  os(c, hle_stub::sceKernelExitDeleteThread, {7});
  note("unreachable");
}

TEST_F(Sched, JoinReturnsWhenTheThreadExitsAndDeletesItself) {
  functions({joiner, worker});
  // Taken before either stack exists. Both threads use 0x1000 bytes, so a difference of one stack
  // at the end proves that the worker's was given back.
  u32 free_before = sysmem_free_total();
  u32 j = spawn("joiner", 0, 20);
  run();
  EXPECT_EQ(s_log, "worker-exit,joined=0@1000,");
  EXPECT_EQ(threadman_find(s_uids[0]), -1);
  EXPECT_EQ(thread_of(j).status, kThreadDormant);
  EXPECT_EQ(sysmem_free_total(), free_before - 0x1000) << "only the joiner's stack is left";
}

// Uid 0 means the calling thread. Two wake-ups stored beforehand let both sleeps return at time 0.
// Three more are then cancelled, which returns 3 and leaves none, so the last sleep really blocks
// until someone else wakes the thread.
void sleeper(GuestContext* c, u8*) {
  os(c, hle_stub::sceKernelWakeupThread, {0});
  os(c, hle_stub::sceKernelWakeupThread, {0});
  os(c, hle_stub::sceKernelSleepThread);
  os(c, hle_stub::sceKernelSleepThreadCB);
  note("two-sleeps@" + clock_str());
  for (int i = 0; i < 3; ++i) os(c, hle_stub::sceKernelWakeupThread, {0});
  note("cancelled=" + std::to_string(os(c, hle_stub::sceKernelCancelWakeupThread, {0})));
  os(c, hle_stub::sceKernelSleepThread);
  note("woken@" + clock_str());
}
void waker(GuestContext* c, u8*) {
  put_args(c, 5000u);
  hle_sceKernelDelayThreadCB(c, g_ram);  // not among the game's imports
  note("wake");
  os(c, hle_stub::sceKernelWakeupThread, {s_uids[0]});
}

TEST_F(Sched, WakeUpsAreCountedAndEachSleepConsumesOne) {
  functions({sleeper, waker});
  // The waker reads this uid when it runs, so it has to be stored before run() and not necessarily
  // before the spawn.
  s_uids = {spawn("sleeper", 0, 20)};
  spawn("waker", 1, 30);
  run();
  EXPECT_EQ(s_log, "two-sleeps@0,cancelled=3,wake,woken@5000,");
}

// Without a waker the last sleep can never finish. The run must return instead of hanging, leave
// the thread waiting, and not move the clock, since no delay or vblank is pending.
TEST_F(Sched, RunEndsWhenEveryThreadWaitsForAnotherThread) {
  functions({sleeper});
  u32 uid = spawn("sleeper", 0, 20);
  run();
  EXPECT_EQ(s_log, "two-sleeps@0,cancelled=3,");
  EXPECT_EQ(thread_of(uid).status, kThreadWaiting);
  EXPECT_EQ(thread_of(uid).wait_kind, kWaitSleep);
  EXPECT_EQ(threadman_now_us(), 0u);
}

void victim(GuestContext* c, u8*) { os(c, hle_stub::sceKernelSleepThread); }
void killer(GuestContext* c, u8*) {
  // The delay gives the less urgent victim its turn, so that it is asleep by the time it is
  // terminated.
  os(c, hle_stub::sceKernelDelayThread, {10});
  const u32 v = s_uids[0];
  note("del-self=" + std::to_string(os(c, hle_stub::sceKernelDeleteThread, {0}) == kErrNotDormant));
  note("term=" + std::to_string(os(c, hle_stub::sceKernelTerminateDeleteThread, {v})));
  note("gone=" + std::to_string(os(c, hle_stub::sceKernelReferThreadRunStatus, {v, 0}) == kErrUnknownThread));
  // Terminating itself leaves the caller running on its own stack until it gives up the CPU.
  note("term-self=" + std::to_string(os(c, hle_stub::sceKernelTerminateDeleteThread, {0})));
  note("del-dead-self=" + std::to_string(os(c, hle_stub::sceKernelDeleteThread, {0}) == kErrNotDormant));
  note("restart-self=" + std::to_string(os(c, hle_stub::sceKernelStartThread, {0, 0, 0}) == kErrNotDormant));
  // Giving up the CPU is the point of no return: a thread that terminated itself is not resumed,
  // and its slot and stack can then be released.
  os(c, hle_stub::sceKernelDelayThread, {10});
  note("unreachable");
}

TEST_F(Sched, TerminateAndDeleteFreeThreadsButNeverUnderTheirOwnFeet) {
  functions({victim, killer});
  const u32 free_before = sysmem_free_total();
  s_uids = {spawn("victim", 0, 30)};
  spawn("killer", 1, 20);
  run();
  EXPECT_EQ(s_log, "del-self=1,term=0,gone=1,term-self=0,del-dead-self=1,restart-self=1,");
  for (const GuestThread& t : g_threads) EXPECT_FALSE(t.in_use) << t.name;
  // Equality covers the killer's own stack as well, which could not be released while the killer
  // was still running on it.
  EXPECT_EQ(sysmem_free_total(), free_before);
}

TEST_F(Sched, DeleteAndErrorsOnThreadsThatAreNotRunning) {
  functions({victim});
  u32 dormant = create(&m.ctx, "dormant", fn(0), 20);
  u32 ready = spawn("ready", 0, 20);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelStartThread, {ready, 0, 0}), kErrNotDormant);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelDeleteThread, {dormant}), 0u);
  // A thread that is ready but has never run may be deleted, unlike the running caller in the
  // previous test, which gets kErrNotDormant.
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelDeleteThread, {ready}), 0u);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelDeleteThread, {ready}), kErrUnknownThread);
  const u32 unknown_uid_calls[] = {hle_stub::sceKernelStartThread,           hle_stub::sceKernelWakeupThread,
                                   hle_stub::sceKernelCancelWakeupThread,    hle_stub::sceKernelWaitThreadEnd,
                                   hle_stub::sceKernelTerminateDeleteThread, hle_stub::sceKernelChangeThreadPriority,
                                   hle_stub::sceKernelReferThreadRunStatus};
  for (u32 stub : unknown_uid_calls) {
    // The second argument is a valid priority, so the priority call can fail on nothing but the
    // uid.
    EXPECT_EQ(os(&m.ctx, stub, {0x9999, 20}), kErrUnknownThread) << std::hex << stub;
    // With no current thread, 0 names nobody.
    EXPECT_EQ(os(&m.ctx, stub, {0, 20}), kErrUnknownThread) << std::hex << stub;
  }
  run();
  EXPECT_EQ(s_log, "");
}

// ---- creating and starting --------------------------------------------------------------

TEST_F(Sched, CreateRefusesBadPrioritiesAFullTableAndAStackThatDoesNotFit) {
  functions({victim});
  std::string out = capture_stdout([&] {
    EXPECT_EQ(create(&m.ctx, "p0", fn(0), 0), kErrIllegalPriority);
    EXPECT_EQ(create(&m.ctx, "p128", fn(0), 128), kErrIllegalPriority);
    // Both priorities just outside the range are refused above; this one has a good priority but a
    // stack larger than the whole partition.
    EXPECT_EQ(create(&m.ctx, "huge", fn(0), 20, 0x7FFFFF00), kErrNoMemory);
  });
  EXPECT_NE(out.find("[hle] sceKernelCreateThread(\"p0\"): bad priority 0\n"), std::string::npos);
  EXPECT_NE(out.find("[hle] sceKernelCreateThread(\"huge\"): cannot allocate a 2147483392-byte stack high in the "
                     "user partition\n"),
            std::string::npos);
  for (const GuestThread& t : g_threads) EXPECT_FALSE(t.in_use);

  // The first thread of a fresh manager gets uid 0x100, as later tests rely on. Here it is 0x101,
  // so the refused calls above used up one uid although they left no slot taken.
  out = capture_stdout([&] { EXPECT_EQ(create(&m.ctx, "first", fn(0), 20, 0), 0x101u); });
  EXPECT_EQ(out,
            "[hle] sceKernelCreateThread(\"first\", entry=08810000, prio=20, stack=65536, attr=00000000) -> uid=257 "
            "(guest stack 09fefb00..09fffb00)\n");
  // Together with "first" this fills all 128 slots. The 256-byte stacks keep memory from running
  // out earlier, so the next refusal is due to the table.
  for (int i = 1; i < kMaxThreads; ++i) ASSERT_LT(create(&m.ctx, "t", fn(0), 20, 256), 0x80000000u) << i;
  out = capture_stdout([&] { EXPECT_EQ(create(&m.ctx, "one-too-many", fn(0), 20), kErrNoMemory); });
  EXPECT_EQ(out, "[hle] sceKernelCreateThread(\"one-too-many\"): no free thread slot (MAX_THREADS=128)\n");
}

TEST_F(Sched, StartLaysOutArgumentsAndRegistersOnTheThreadStack) {
  functions({victim});
  const u8 bytes[5] = {1, 2, 3, 4, 5};
  m.poke_bytes(kArgsAddr, bytes, 5);
  u32 a = create(&m.ctx, "a", fn(0), 20);
  u32 b = create(&m.ctx, "b", fn(0), 20);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelStartThread, {a, 5, kArgsAddr}), 0u);
  // A length with a null pointer: the entry receives 8 and 0, yet the stack pointer sits as low as
  // if a block had been copied.
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelStartThread, {b, 8, 0}), 0u);
  const GuestThread& ta = thread_of(a);
  const u32 top = ta.stack_base + 0x1000;
  EXPECT_EQ(ta.stack_top, top);
  // The entry's two arguments, read as the entry function reads them.
  guest_abi::ArgReader entry_a(&ta.context);
  EXPECT_EQ(entry_a.get<u32>(), 5u);
  // The 5 bytes occupy a 16-byte block at the very top of the stack. Another 64 bytes lie below
  // it, which puts the stack pointer at top - 80.
  EXPECT_EQ(entry_a.get<u32>(), top - 16);
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(m.peek<u8>(top - 16 + i), bytes[i]);
  for (GuestReg r : {R_SP, R_FP, R_RA}) EXPECT_EQ(ta.context.r[r], top - 80);
  EXPECT_EQ(ta.context.r[R_GP], 0x08A5F000u);
  EXPECT_EQ(ta.context.r[R_K0], top);
  EXPECT_EQ(ta.context.fcr31, kFcr31Initial);
  EXPECT_EQ(ta.status, kThreadReady);
  const GuestThread& tb = thread_of(b);
  guest_abi::ArgReader entry_b(&tb.context);
  EXPECT_EQ(entry_b.get<u32>(), 8u);
  EXPECT_EQ(entry_b.get<u32>(), 0u);
  EXPECT_EQ(tb.context.r[R_SP], tb.stack_base + 0x1000 - 80);
}

TEST_F(Sched, ArgumentsThatDoNotFitTheStackAreRefused) {
  functions({victim});
  u32 t = create(&m.ctx, "small", fn(0), 20, 0x100);
  // The stack is 0x100 bytes and 0x40 of them stay reserved, so 0xC0 is the longest block that
  // fits, as the last check shows. 0xC1 is one byte over, and 0xFFFFFFF8 would wrap to a small
  // number if it were rounded up before being compared.
  for (u32 length : {0xC1u, 0x100u, 0xFFFFFFF8u}) {
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelStartThread, {t, length, kArgsAddr}), kErrNoMemory) << length;
    EXPECT_EQ(thread_of(t).status, kThreadDormant);
    EXPECT_EQ(thread_of(t).fiber_live, 0u);
  }
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelStartThread, {t, 0xC0, kArgsAddr}), 0u);
}

int s_threadman_runs = 0;
void counter(GuestContext* c, u8*) {
  ++s_threadman_runs;
  // What the entry function leaves in v0 becomes the exit status, so 41 and 42 tell the two runs
  // apart.
  c->r[R_V0] = 40 + s_threadman_runs;
}

TEST_F(Sched, ADormantThreadStartsAgainOnItsOwnStackWithANewFiber) {
  functions({counter});
  // SetUp does not clear this counter, so the test does it itself.
  s_threadman_runs = 0;
  u32 uid = spawn("again", 0, 20);
  const u32 stack = thread_of(uid).stack_base;
  run();
  EXPECT_EQ(thread_of(uid).exit_status, 41);
  EXPECT_EQ(start(&m.ctx, uid), 0u);
  // The fiber is made by the start call, before the scheduler has run the thread again.
  EXPECT_EQ(thread_of(uid).fiber_live, 1u);
  run();
  EXPECT_EQ(s_threadman_runs, 2);
  EXPECT_EQ(thread_of(uid).exit_status, 42);
  EXPECT_EQ(thread_of(uid).stack_base, stack);
}

// Starts the thread with no room left in the address space for another 8 MB stack; exits 0
// when the start was refused and left the thread dormant.
[[noreturn]] void start_without_address_space(GuestContext* c, u32 uid) {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  // Current address space, taken as 4 KB pages, plus 2 MB: enough for small allocations but not
  // for an 8 MB fiber stack.
  const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (2u << 20);
  rlimit lim{limit, limit};
  // The limit covers the whole process and the hard limit is lowered too, so this function may run
  // only in the child process that EXPECT_EXIT creates.
  setrlimit(RLIMIT_AS, &lim);
  const u32 r = os(c, hle_stub::sceKernelStartThread, {uid, 0, 0});
  const GuestThread& t = thread_of(uid);
  std::exit(r == kErrNoMemory && t.status == kThreadDormant && !t.fiber_live ? 0 : 1);
}

TEST_F(Sched, AFiberThatCannotBeMadeLeavesTheThreadDormant) {
#ifdef KESTRIN_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  functions({victim});
  u32 uid = create(&m.ctx, "nofiber", fn(0), 20);
  EXPECT_EXIT(start_without_address_space(&m.ctx, uid), ::testing::ExitedWithCode(0), "");
}

TEST_F(Sched, AThreadWhoseEntryIsNoFunctionStopsTheProgram) {
  functions({victim});
  // Functions are registered 0x10 apart, so 4 bytes past the first one there is none. Creating and
  // starting do not check this; the program stops when the thread is first run.
  create(&m.ctx, "stray", fn(0) + 4, 20);
  start(&m.ctx, 0x100);
  EXPECT_DEATH(threadman_run(), "^\\[hle\\] thread \"stray\": no recompiled function at 08810004\n$");
}

// ---- with no current thread ------------------------------------------------------------

TEST_F(Sched, WithNoCurrentThreadBlockingCallsReturnAtOnce) {
  functions({victim});
  GuestContext* c = &m.ctx;
  EXPECT_EQ(os(c, hle_stub::sceKernelDelayThread, {1000}), 0u);
  put_args(c, 1000u);
  hle_sceKernelDelayThreadCB(c, g_ram);
  EXPECT_EQ(c->r[R_V0], 0u);
  EXPECT_EQ(os(c, hle_stub::sceKernelSleepThread), 0u);
  EXPECT_EQ(os(c, hle_stub::sceKernelExitThread, {5}), 0u);
  EXPECT_EQ(os(c, hle_stub::sceKernelExitDeleteThread, {5}), 0u);
  EXPECT_EQ(os(c, hle_stub::sceKernelGetThreadId), 0u);
  EXPECT_EQ(os(c, hle_stub::sceKernelGetThreadCurrentPriority), 0u);
  threadman_wait_vblank();
  threadman_block_us(50);
  u32 uid = spawn("urgent", 0, 1);  // starting never switches away from the entry function
  // The thread is ready and has not ended, but with no current thread there is nobody to block, so
  // the wait returns 0 straight away.
  EXPECT_EQ(os(c, hle_stub::sceKernelWaitThreadEnd, {uid, 0}), 0u);
  // More than twice the spin guard's 2048 calls, which shows that calls made outside a thread are
  // not charged to the clock.
  for (int i = 0; i < 5000; ++i) os(c, hle_stub::sceKernelGetSystemTimeLow);
  EXPECT_EQ(threadman_now_us(), 0u);
  EXPECT_EQ(thread_of(uid).status, kThreadReady);
}

// ---- status, system time ---------------------------------------------------------------

void reporter(GuestContext* c, u8*) {
  note(std::to_string(os(c, hle_stub::sceKernelGetThreadCurrentPriority)));
  note(std::to_string(os(c, hle_stub::sceKernelGetThreadId) == threadman_current_uid()));
  os(c, hle_stub::sceKernelReferThreadRunStatus, {0, kRecordAddr});
  // Reads just the low byte of the little-endian status and priority words, which is enough as
  // both values are below 256.
  note(std::to_string(g_ram[kRecordAddr + 4]) + "/" + std::to_string(g_ram[kRecordAddr + 8]));
  os(c, hle_stub::sceKernelDelayThread, {3});
}

TEST_F(Sched, StatusAndSystemTime) {
  functions({reporter});
  // Filled with a marker so that the zeros expected later prove that the call wrote all ten words.
  for (int i = 0; i < 10; ++i) m.poke<u32>(kRecordAddr + 4 * i, 0xEEEEEEEE);
  u32 uid = spawn("rep", 0, 33);
  run();
  EXPECT_EQ(s_log, "33,1,1/33,");
  // The record as the last call left it, then asked again from outside: waiting on nothing,
  // the thread is dormant now.
  os(&m.ctx, hle_stub::sceKernelReferThreadRunStatus, {uid, kRecordAddr});
  // The first word, 40, matches the record's length of ten 4-byte words.
  const u32 want[10] = {40, kThreadDormant, 33, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(m.peek<u32>(kRecordAddr + 4 * i), want[i]) << i;

  // Puts the clock at exactly 2^32 + 7, so the low word is 7 and the high word 1, and a result cut
  // to 32 bits would show.
  threadman_advance_us((1ull << 32) + 7 - threadman_now_us());
  m.ctx.r[R_V1] = 0xDEAD;
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelGetSystemTimeWide), 7u);
  EXPECT_EQ(m.ctx.r[R_V1], 1u);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelGetSystemTimeLow), 7u);
  // v1 still held 1 from the wide call, so a zero here shows that the low call clears it.
  EXPECT_EQ(m.ctx.r[R_V1], 0u);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelGetSystemTime, {kRecordAddr}), 0u);
  EXPECT_EQ(m.peek<u32>(kRecordAddr), 7u);
  EXPECT_EQ(m.peek<u32>(kRecordAddr + 4), 1u);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelGetSystemTime, {0}), 0u);
}

// ---- exit requests and the run's diagnostics -------------------------------------------

void frame_counter(GuestContext*, u8*) {
  // Never returns by itself; the run has to end through the frame limit.
  for (;;) {
    threadman_wait_vblank();
    note(std::to_string(threadman_vblank_count()));
  }
}

TEST_F(Sched, FrameLimitStopsAtTheFirstSwitchAfterTheLimitVblank) {
  ScopedEnv limit("KESTRIN_MAX_FRAMES", "3");
  // SetUp already initialised the manager without the variable, so it is initialised again with it
  // set, before any thread is created.
  threadman_init(m.ram, &m.ctx);
  functions({frame_counter});
  spawn("frames", 0, 20);
  std::string out = run();
  // The third vblank reaches the limit and the run stops before switching back to the thread, so 3
  // is never noted.
  EXPECT_EQ(s_log, "1,2,");
  EXPECT_NE(out.find("[hle] reached the 3-frame limit (KESTRIN_MAX_FRAMES); stopping\n"), std::string::npos);
  EXPECT_TRUE(threadman_exit_requested());
}

// A vblank interrupt handler that wakes a sleeping thread runs at its vblank even while the only
// other waiter's delay ends later: the clock stops at every vblank while a handler is installed,
// and the run still ends once the handler is gone and nothing waits for time.
void gate_sleeper(GuestContext* c, u8*) {
  os(c, hle_stub::sceKernelSleepThread);
  note("woke " + clock_str());
  // While a handler is installed the clock keeps stopping at vblanks; removing it lets the run end
  // once the other thread's delay is over.
  os(c, hle_stub::sceKernelReleaseSubIntrHandler, {30, 0});
  os(c, hle_stub::sceKernelSleepThread);  // nothing wakes it any more
}
void long_delay(GuestContext* c, u8*) {
  os(c, hle_stub::sceKernelDelayThread, {100000});
  note("delayed " + clock_str());
}
int s_vblanks = 0;
void third_vblank_gate(GuestContext* c, u8*) {
  // Wakes the sleeper at 3 * 16683 = 50049 us, well before the other thread's delay ends at
  // 100000.
  if (++s_vblanks == 3) os(c, hle_stub::sceKernelWakeupThread, {s_uids[0]});
}

TEST_F(Sched, VblankHandlersRunAtTheirVblankWhileTheyMayWakeAThread) {
  // SetUp leaves interrupt handlers alone, so the test clears them itself before installing its
  // own.
  intrman_reset();
  s_vblanks = 0;
  functions({gate_sleeper, long_delay, third_vblank_gate});
  os(&m.ctx, hle_stub::sceKernelRegisterSubIntrHandler, {30, 0, fn(2), 0});
  os(&m.ctx, hle_stub::sceKernelEnableSubIntr, {30, 0});
  s_uids = {spawn("sleeper", 0, 20)};
  spawn("delayer", 1, 30);
  run();
  EXPECT_EQ(s_log, "woke " + std::to_string(3 * kVblankUs) + ",delayed 100000,");
}

void exit_requester(GuestContext* c, u8*) {
  threadman_request_exit();
  // The request does not stop its caller. The thread runs on until the delay gives up the CPU, and
  // the other ready thread then never gets its turn.
  note("asked");
  os(c, hle_stub::sceKernelDelayThread, {1});
}

TEST_F(Sched, ExitRequestEndsTheRunBeforeTheNextSwitch) {
  functions({exit_requester, child});
  spawn("asker", 0, 20);
  spawn("never", 1, 30);
  run();
  EXPECT_EQ(s_log, "asked,");
}

void watched(GuestContext*, u8*) {
  threadman_wait_vblank();
  // Written between the first and second vblank, so the change is reported for frame 2. Nothing
  // changes after that, and frame 3 must stay silent.
  g_ram[0x08900404 & kGuestAddrMask] = 9;
  threadman_wait_vblank();
  threadman_wait_vblank();
}

// A thread in an OS call shows the call's import stub as its pc (the sleeper's sceKernelSleepThread).
TEST_F(Sched, WatchesAndThreadDumpsAtVblanks) {
  ScopedEnv watch("KESTRIN_WATCH_U32",
                  "0x08900400,0x08900404,0x08900408,0x0890040c,0x08900410,0x08900414,"
                  "0x08900418,0x0890041c,0x08900420");
  ScopedEnv dump("KESTRIN_THREADDUMP", "2");
  functions({watched, victim});
  // Equal to the value the watch starts from, so this word is not reported at frame 1.
  m.poke<u32>(0x08900400, 0xFFFFFFFF);
  // Differs from the starting value and would be printed if the ninth address were watched.
  m.poke<u32>(0x08900420, 5);
  spawn("watched", 0, 20);
  spawn("sleepy", 1, 30);
  std::string out = run();
  // Seven of the eight watched words change from the initial 0xFFFFFFFF at the first vblank;
  // the ninth address is ignored.
  EXPECT_NE(out.find("[watch] frame 1  08900404 = 00000000 (0)\n"), std::string::npos);
  EXPECT_EQ(out.find("[watch] frame 1  08900400"), std::string::npos);
  EXPECT_EQ(out.find("08900420"), std::string::npos);
  EXPECT_NE(out.find("[watch] frame 2  08900404 = 00000009 (9)\n"), std::string::npos);
  EXPECT_EQ(out.find("[watch] frame 3"), std::string::npos);
  // The first thread waits through a direct C++ call and not an import stub, so its pc is still 0.
  EXPECT_NE(out.find("[thr] ---- frame 2, clock 33366 us ----\n"
                     "[thr]  uid=256 \"watched\" prio=20 status=04 wait=vblank pc=00000000\n"
                     "[thr]  uid=257 \"sleepy\" prio=30 status=04 wait=sleep pc=08a248ac\n"),
            std::string::npos);
  EXPECT_EQ(out.find("[thr] ---- frame 1"), std::string::npos);
}

}  // namespace
