// Sub-interrupts, the small kernel services (clocks, calendar, DMA copies, fixed answers)
// and the module service, through the real OS calls.
#include <cstdio>
#include <vector>

#include "tests/core/kernel_fixture.h"

// These two have no import stub, so the tests reach them through call instead of os. They are
// declared outside the unnamed namespace because they must refer to the functions defined
// elsewhere.
void hle_sceRtcGetTickResolution(GuestContext* ctx, u8* ram);
void hle_sceRtcGetCurrentTick(GuestContext* ctx, u8* ram);

namespace {

using namespace kernel_test;
using Kernel = KernelTest;

// Scratch address in guest memory where calls write their results, kept apart from the name and
// record addresses of the fixture.
constexpr u32 kOut = 0x08900400;

// The low word comes first in guest memory. The high word is widened before the shift, since
// shifting a 32-bit value by 32 would be undefined.
u64 peek_u64(GuestMachine& m, u32 addr) { return m.peek<u32>(addr) | static_cast<u64>(m.peek<u32>(addr + 4)) << 32; }

// ---- sub-interrupts ------------------------------------------------------------------------

std::vector<std::string> s_runs;
// Records the registers as they are on entry, so a test can check both the arguments and the
// context the handler was given.
void handler_a(GuestContext* c, u8*) {
  char b[64];
  std::snprintf(b, sizeof b, "A(%u,%x,ra=%x,sp=%x)", c->a0(), c->a1(), c->ra(), c->sp());
  s_runs.push_back(b);
  // Spoils a saved register, the stack pointer and an argument register on purpose. The dispatcher
  // has to undo this before the next handler and before it returns.
  c->r[R_S0] = c->sp() = c->a0() = 0xBAD;
}
void handler_b(GuestContext* c, u8*) { s_runs.push_back("B(" + std::to_string(c->a0()) + ")"); }

// Thin wrappers over the real OS calls, so the tests below go through the import stubs as a game
// would. They return the call's result code.
u32 reg(GuestContext* c, u32 intr, u32 sub, u32 handler, u32 arg) {
  return os(c, hle_stub::sceKernelRegisterSubIntrHandler, {intr, sub, handler, arg});
}
u32 enable(GuestContext* c, u32 intr, u32 sub) { return os(c, hle_stub::sceKernelEnableSubIntr, {intr, sub}); }
u32 release(GuestContext* c, u32 intr, u32 sub) { return os(c, hle_stub::sceKernelReleaseSubIntrHandler, {intr, sub}); }

// Six registrations fill slots 0 to 5, and releasing and registering again then shuffles them.
// Only handlers that are both enabled and on the right interrupt may run.
TEST_F(Kernel, EnabledVblankHandlersRunInSlotOrderOnARestoredContext) {
  functions({handler_a, handler_b});
  s_runs.clear();
  capture_stdout([&] {
    ASSERT_EQ(reg(&m.ctx, 31, 0, test_fn(0), 0), 0u);     // slot 0: another interrupt
    ASSERT_EQ(reg(&m.ctx, 30, 9, test_fn(0), 0), 0u);     // slot 1: never enabled
    ASSERT_EQ(reg(&m.ctx, 30, 7, test_fn(1), 0), 0u);     // slot 2
    ASSERT_EQ(reg(&m.ctx, 30, 1, test_fn(0), 0), 0u);     // slot 3, released below
    ASSERT_EQ(reg(&m.ctx, 30, 2, test_fn(1), 0), 0u);     // slot 4, released below
    ASSERT_EQ(reg(&m.ctx, 30, 3, test_fn(0), 0x55), 0u);  // slot 5
    ASSERT_EQ(release(&m.ctx, 30, 1), 0u);
    ASSERT_EQ(release(&m.ctx, 30, 2), 0u);
    // A released pair comes back disabled, in the first free slot.
    ASSERT_EQ(reg(&m.ctx, 30, 2, test_fn(1), 0), 0u);
    // Sub-interrupt 0 belongs to interrupt 31 and the other two to 30. Left disabled are 30/9,
    // which was never enabled, and 30/2, which was registered again after its release.
    for (u32 sub : {0u, 7u, 3u}) ASSERT_EQ(enable(&m.ctx, sub ? 30 : 31, sub), 0u);
    // Registering an enabled pair again takes the new handler and argument and stays enabled.
    ASSERT_EQ(reg(&m.ctx, 30, 3, test_fn(0), 0x66), 0u);
  });
  // Slots 3 and 4 were both free at that point, so finding sub-interrupt 2 in slot 3 proves that
  // the lowest free slot is taken.
  EXPECT_EQ(g_subintr[3].sub, 2u);
  // A separate context with its own stack pointer and return address, so a handler's view of these
  // values can be told apart from the thread's.
  GuestContext intr = m.ctx;
  intr.sp() = 0x08300FC0;
  intr.ra() = 0x1234;
  const GuestContext before = intr;
  // The return value counts the handlers that ran: slots 2 and 5.
  EXPECT_EQ(intrman_dispatch(&intr, m.ram, intrman_vblank_intr()), 2);
  // Compares every byte of the context, so whatever handler_a spoiled must have been put back.
  EXPECT_EQ(std::memcmp(&before, &intr, sizeof intr), 0);
  // Slot order beats sub-interrupt order: 7 in slot 2 runs before 3 in slot 5. The 66 is the
  // argument from the second registration, the return address is cleared for the handler, and the
  // stack pointer is the one set up above.
  EXPECT_EQ(s_runs, (std::vector<std::string>{"B(7)", "A(3,66,ra=0,sp=8300fc0)"}));
  // Nothing is registered on interrupt 29, so no handler runs and the count is 0.
  EXPECT_EQ(intrman_dispatch(&intr, m.ram, 29), 0);
}

void vblank_waiter(GuestContext* c, u8*) {
  os(c, hle_stub::sceKernelDelayThread, {20000});  // past the first vblank
}

TEST_F(Kernel, TheSchedulersVblankRunsTheVblankHandlers) {
  functions({handler_b, vblank_waiter});
  s_runs.clear();
  capture_stdout([&] {
    reg(&m.ctx, 30, 4, test_fn(0), 0);
    enable(&m.ctx, 30, 4);
  });
  // Without a thread that sleeps past the vblank the scheduler would have no reason to move its
  // clock that far, and the handler would not run.
  spawn("waiter", 1, 20);
  run();
  // Exactly one entry: the sleep of 20 ms spans one vblank and ends before a second could follow.
  EXPECT_EQ(s_runs, std::vector<std::string>{"B(4)"});
}

TEST_F(Kernel, SubInterruptRefusals) {
  std::string out = capture_stdout([&] {
    EXPECT_EQ(enable(&m.ctx, 30, 1), kErrIntrNotRegistered);
    EXPECT_EQ(release(&m.ctx, 30, 1), kErrIntrNotRegistered);
    // Takes every slot with sub-interrupts 0 to 15, the full table that the two calls below need.
    for (u32 i = 0; i < kMaxSubIntr; ++i) EXPECT_EQ(reg(&m.ctx, 30, i, test_fn(0), 0), 0u);
    EXPECT_EQ(reg(&m.ctx, 30, 5, test_fn(1), 0), 0u);  // a known pair still re-registers
    // The previous call reused the slot of a known pair. This pair is new, needs a slot of its own
    // and finds none.
    EXPECT_EQ(reg(&m.ctx, 30, 16, test_fn(0), 0), kErrNoMemory);
  });
  // The capture also holds the lines of the successful registrations, so the messages are searched
  // for and not compared as a whole.
  EXPECT_NE(out.find("[hle] sceKernelEnableSubIntr(intr=30, sub=1): not registered\n"), std::string::npos);
  EXPECT_NE(out.find("[hle] sceKernelReleaseSubIntrHandler(intr=30, sub=1): not registered\n"), std::string::npos);
  EXPECT_NE(
      out.find("[hle] sceKernelRegisterSubIntrHandler(intr=30, sub=0, handler=08810000, arg=00000000)  [vblank]\n"),
      std::string::npos);
  EXPECT_NE(out.find("[hle] sceKernelRegisterSubIntrHandler(intr=30, sub=16): no free slot (MAX_SUBINTR=16)\n"),
            std::string::npos);
}

// ---- clocks and the calendar -----------------------------------------------------------------

struct Date {
  // Six 16-bit fields take 12 bytes and the microseconds follow at offset 12, 16 bytes in all. The
  // two helpers below use these same offsets.
  u16 year, month, day, hour, minute, second;
  u32 us;
  bool operator==(const Date&) const = default;
};

// Reads field by field at guest addresses, so the result does not depend on how the host lays out
// the struct.
Date read_date(GuestMachine& m, u32 a) {
  return {m.peek<u16>(a),     m.peek<u16>(a + 2),  m.peek<u16>(a + 4), m.peek<u16>(a + 6),
          m.peek<u16>(a + 8), m.peek<u16>(a + 10), m.peek<u32>(a + 12)};
}
void write_date(GuestMachine& m, u32 a, const Date& d) {
  m.poke<u16>(a, d.year), m.poke<u16>(a + 2, d.month), m.poke<u16>(a + 4, d.day);
  m.poke<u16>(a + 6, d.hour), m.poke<u16>(a + 8, d.minute), m.poke<u16>(a + 10, d.second);
  m.poke<u32>(a + 12, d.us);
}

// One emulated time is compared through every clock call, so the clocks cannot drift apart. Time 0
// is midnight UTC on 26 October 2006, and local time is 12 hours ahead of that.
TEST_F(Kernel, EveryClockStartsAtTheCalendarEpochAndRunsWithTheEmulatedClock) {
  struct Case {
    u64 now_us;
    u32 unix_s;
    // Local time for the same moment. In the fourth case 66 days after 26 October is 31 December,
    // and 12:00:00 plus 11:59:59 gives the last second of the year. One second later everything
    // rolls over into 2007.
    Date local;
  } cases[] = {
      {0, 1161820800u, {2006, 10, 26, 12, 0, 0, 0}},
      {61000000, 1161820861u, {2006, 10, 26, 12, 1, 1, 0}},
      {90000000 + 250, 1161820890u, {2006, 10, 26, 12, 1, 30, 250}},
      // Local time carries into the next day, month and year.
      {(66ull * 86400 + 11 * 3600 + 59 * 60 + 59) * 1000000,
       1161820800u + 66 * 86400 + 11 * 3600 + 59 * 60 + 59,
       {2006, 12, 31, 23, 59, 59, 0}},
      {(66ull * 86400 + 12 * 3600) * 1000000, 1161820800u + 66 * 86400 + 12 * 3600, {2007, 1, 1, 0, 0, 0, 0}},
      {(125ull * 86400) * 1000000, 1161820800u + 125 * 86400, {2007, 2, 28, 12, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    // The clock is advanced by the difference from the current time. The subtraction is unsigned,
    // so the cases have to stay in ascending order.
    threadman_advance_us(k.now_us - threadman_now_us());  // the cases run forward in time
    SCOPED_TRACE(k.now_us);
    m.poke<u32>(kOut, 0);
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelLibcTime, {kOut}), k.unix_s);
    EXPECT_EQ(m.peek<u32>(kOut), k.unix_s);
    // With a null address the time is still returned and simply not stored.
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelLibcTime, {0}), k.unix_s);
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelLibcGettimeofday, {kOut, 0}), 0u);
    EXPECT_EQ(m.peek<u32>(kOut), k.unix_s);
    // The second word holds the part below one second: 90000250 microseconds leave 250.
    EXPECT_EQ(m.peek<u32>(kOut + 4), k.now_us % 1000000);
    // This clock returns the low 32 bits of the microsecond count, so it wraps. The day-long cases
    // lie far above 2^32 and check that.
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelLibcClock), static_cast<u32>(k.now_us));
    EXPECT_EQ(m.ctx.v1(), 0u);
    call(&m.ctx, hle_sceRtcGetCurrentTick, {kOut});
    // One tick is one microsecond, so the emulated time is added to the start value without
    // scaling.
    EXPECT_EQ(peek_u64(m, kOut), kRtcTicksAtZero + k.now_us);
    os(&m.ctx, hle_stub::sceRtcGetWin32FileTime, {0, kOut});
    // A Win32 file time counts units of 100 ns, ten for each microsecond.
    EXPECT_EQ(peek_u64(m, kOut), kFileTimeAtZero + 10 * k.now_us);
    os(&m.ctx, hle_stub::sceRtcGetCurrentClockLocalTime, {kOut});
    EXPECT_TRUE(read_date(m, kOut) == k.local);
  }
  EXPECT_EQ(call(&m.ctx, hle_sceRtcGetTickResolution), 1000000u);
}

TEST_F(Kernel, RtcGetTickCountsLeapDaysTheGregorianWay) {
  // Writes the date record at kOut and takes the result from kOut + 16, directly behind the
  // record's 16 bytes, so the two do not overlap.
  auto tick = [&](const Date& d) {
    write_date(m, kOut, d);
    os(&m.ctx, hle_stub::sceRtcGetTick, {kOut, kOut + 16});
    return peek_u64(m, kOut + 16);
  };
  constexpr u64 kDay = 86400000000ull;
  EXPECT_EQ(tick({2006, 10, 26, 0, 0, 0, 0}), kRtcTicksAtZero);
  // 1 hour, 2 minutes and 3 seconds are 3723 seconds, and the 4 microseconds give the last digit.
  EXPECT_EQ(tick({2006, 10, 26, 1, 2, 3, 4}), kRtcTicksAtZero + 3723000004ull);
  // The count starts at 1 January of year 1, so that date is tick 0.
  EXPECT_EQ(tick({1, 1, 1, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(tick({2000, 3, 1, 0, 0, 0, 0}) - tick({2000, 2, 28, 0, 0, 0, 0}), 2 * kDay);  // 2000 is leap
  EXPECT_EQ(tick({1900, 3, 1, 0, 0, 0, 0}) - tick({1900, 2, 28, 0, 0, 0, 0}), kDay);      // 1900 is not
  // The leap day in February 2004 lies in the second of these two spans, which is why the first
  // has 365 days and the next 366.
  EXPECT_EQ(tick({2004, 1, 1, 0, 0, 0, 0}) - tick({2003, 1, 1, 0, 0, 0, 0}), 365 * kDay);
  EXPECT_EQ(tick({2005, 1, 1, 0, 0, 0, 0}) - tick({2004, 1, 1, 0, 0, 0, 0}), 366 * kDay);
  // Month 0 or 13 adds no month, day 0 no day, year 0 counts as year 1.
  EXPECT_EQ(tick({2006, 0, 1, 0, 0, 0, 0}), tick({2006, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(tick({2006, 13, 0, 0, 0, 0, 0}), tick({2006, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(tick({0, 1, 1, 0, 0, 0, 0}), 0u);
  // Either address 0: nothing written.
  m.poke<u32>(kOut + 16, 0x1234);
  // The date address is null here. The call still returns 0, and the marker stays in the result
  // field because nothing is written.
  EXPECT_EQ(os(&m.ctx, hle_stub::sceRtcGetTick, {0, kOut + 16}), 0u);
  EXPECT_EQ(m.peek<u32>(kOut + 16), 0x1234u);
}

// ---- DMA copies ------------------------------------------------------------------------

std::vector<std::string> s_dma;
// Notes the arguments exactly as the listener receives them. The second copy below logs as
// "08a00004<-08a00000:16".
void dma_listener(u32 d, u32 s, u32 n) {
  char b[48];
  std::snprintf(b, sizeof b, "%08x<-%08x:%u", d, s, n);
  s_dma.push_back(b);
}

TEST_F(Kernel, DmacCopiesForwardByteByByteAndTellsTheListenerEveryTime) {
  // The list outlives a single test, so it is emptied first. The listener itself is taken out
  // again by the next SetUp.
  s_dma.clear();
  kernel_set_dmac_listener(dma_listener);
  const u32 src = 0x08A00000;
  // The bytes run from 1 to 64, none of them 0, so a byte that was not copied stands out against
  // cleared memory.
  for (u32 i = 0; i < 64; ++i) m.poke<u8>(src + i, static_cast<u8>(i + 1));
  std::string out = capture_stdout([&] {
    os(&m.ctx, hle_stub::sceDmacMemcpy, {0x04000000, src, 64});        // plain copy into video memory
    os(&m.ctx, hle_stub::sceDmacMemcpy, {src + 4, src, 16});           // overlapping ahead: repeats the first 4 bytes
    os(&m.ctx, hle_stub::sceDmacMemcpy, {0x48A00100, 0x08A00020, 8});  // addresses masked
    os(&m.ctx, hle_stub::sceDmacMemcpy, {src, src, 0});
    os(&m.ctx, hle_stub::sceDmacMemcpy, {0x08B00000, src, 4});  // fifth call: silent
  });
  // The copy in video memory was made before the overlapping one changed the source, so it still
  // shows the original sequence.
  for (u32 i = 0; i < 64; ++i) ASSERT_EQ(m.peek<u8>(0x04000000 + i), i + 1) << i;
  // Copying forward by 4 reads bytes that were just written: byte 4 takes byte 0, then byte 8
  // takes the new byte 4. The result is 1, 2, 3, 4 repeated over 20 bytes. A copy that preserved
  // the source, as memmove does, would fail here.
  for (u32 i = 0; i < 20; ++i) EXPECT_EQ(m.peek<u8>(src + i), i % 4 + 1) << i;
  // The bits above the guest address range are dropped, so 0x48A00100 and 0x08A00100 are the same
  // place.
  EXPECT_EQ(m.peek<u32>(0x08A00100), m.peek<u32>(0x08A00020));
  EXPECT_EQ(m.peek<u32>(0x08B00000), 0x04030201u);
  // All five calls arrive, including the one of length 0 and the one that is no longer logged. The
  // addresses are still unmasked.
  EXPECT_EQ(s_dma, (std::vector<std::string>{"04000000<-08a00000:64", "08a00004<-08a00000:16", "48a00100<-08a00020:8",
                                             "08a00000<-08a00000:0", "08b00000<-08a00000:4"}));
  // Logging stops after four calls. The fixture resets that count before each test, so the result
  // does not depend on test order.
  EXPECT_EQ(out,
            "[hle] sceDmacMemcpy(dst=04000000, src=08a00000, 64 bytes)\n"
            "[hle] sceDmacMemcpy(dst=08a00004, src=08a00000, 16 bytes)\n"
            "[hle] sceDmacMemcpy(dst=48a00100, src=08a00020, 8 bytes)\n"
            "[hle] sceDmacMemcpy(dst=08a00000, src=08a00000, 0 bytes)\n");
}

TEST_F(Kernel, DmacCopyAcrossTheTopOfGuestMemoryWrapsToItsStart) {
  m.poke<u32>(0x1FFFFFFE, 0);
  for (u32 i = 0; i < 8; ++i) m.poke<u8>(0x08A00000 + i, static_cast<u8>(0xA0 + i));
  capture_stdout([&] { os(&m.ctx, hle_stub::sceDmacMemcpy, {0x1FFFFFFC, 0x08A00000, 8}); });
  // Four bytes fit below 0x20000000, and the other four land at address 0. Each word reads
  // little-endian, so the first byte copied is the lowest.
  EXPECT_EQ(m.peek<u32>(0x1FFFFFFC), 0xA3A2A1A0u);
  EXPECT_EQ(m.peek<u32>(0x00000000), 0xA7A6A5A4u);
}

// ---- fixed answers -------------------------------------------------------------------------

TEST_F(Kernel, FixedAnswersAndTheirWrites) {
  struct Case {
    u32 stub;
    u32 v0;
  } cases[] = {
      {hle_stub::sceKernelDcacheWritebackAll, 0},
      {hle_stub::sceKernelDcacheWritebackRange, 0},
      {hle_stub::sceKernelSetGPO, 0},
      {hle_stub::sceKernelPowerLock, 0},
      {hle_stub::sceKernelPowerUnlock, 0},
      {hle_stub::sceKernelPowerTick, 0},
      {hle_stub::sceKernelVolatileMemUnlock, 0},
      {hle_stub::sceUmdCheckMedium, 1},
      {hle_stub::sceUmdGetDriveStat, 0x32},
      {hle_stub::sceUmdWaitDriveStat, 0},
      {hle_stub::sceUmdCancelWaitDriveStat, 0},
      {hle_stub::sceKernelGetModuleId, kModuleIdGame},
  };
  for (const Case& k : cases) {
    // A marker value, so the check below proves that the call itself cleared the register.
    m.ctx.v1() = 0x99;
    EXPECT_EQ(os(&m.ctx, k.stub, {0x08A00000, 16}), k.v0) << std::hex << k.stub;
    EXPECT_EQ(m.ctx.v1(), 0u);
  }
  // The volatile area: start and size, each only where an address is given.
  m.poke<u32>(kOut, 0);
  // The second argument is the address for the start and the third the address for the size. Here
  // the start address is null, so only the size is written and kOut keeps its 0.
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelVolatileMemLock, {0, 0, kOut + 4}), 0u);
  EXPECT_EQ(m.peek<u32>(kOut), 0u);
  EXPECT_EQ(m.peek<u32>(kOut + 4), 0x00400000u);
  os(&m.ctx, hle_stub::sceKernelVolatileMemLock, {0, kOut, 0});
  EXPECT_EQ(m.peek<u32>(kOut), 0x08400000u);
  os(&m.ctx, hle_stub::sceWlanGetEtherAddr, {kOut});
  // Six bytes are written. They are read back as a word and a half-word, both little-endian, so
  // 0x02 is the first byte in memory.
  EXPECT_EQ(m.peek<u32>(kOut), 0x50535002u);
  EXPECT_EQ(m.peek<u16>(kOut + 4), 0x0100u);
  // The interrupt-suspend depth never goes below 0.
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelCpuResumeIntr, {0}), 0u);
  // A resume without an earlier suspend must not push the depth to -1. If it did, this suspend
  // would return 0 instead of 1.
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelCpuSuspendIntr), 1u);
  // Called directly in the scheduler, it continues the same count that the OS call raised.
  EXPECT_EQ(threadman_suspend_intr(), 2);
}

TEST_F(Kernel, LoggedServiceCallsAndTheExitRequest) {
  m.poke_str(0x08900300, "disc0:");
  std::string out = capture_stdout([&] {
    os(&m.ctx, hle_stub::sceImposeSetLanguageMode, {1, 0});
    os(&m.ctx, hle_stub::sceUmdActivate, {1, 0x08900300});
    os(&m.ctx, hle_stub::sceUmdRegisterUMDCallBack, {300});
    os(&m.ctx, hle_stub::sceKernelRegisterExitCallback, {301});
    os(&m.ctx, hle_stub::scePowerRegisterCallback, {0, 302});
    // Checked right before the exit call, so the request seen afterwards can only come from that
    // call.
    EXPECT_FALSE(threadman_exit_requested());
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelExitGame), 0u);
  });
  // The exit call returns to its caller and merely leaves a request behind, which is why the test
  // can carry on.
  EXPECT_TRUE(threadman_exit_requested());
  EXPECT_EQ(out,
            "[hle] sceImposeSetLanguageMode(lang=1, button_assign=0)\n"
            "[hle] sceUmdActivate(mode=1, alias=\"disc0:\")\n"
            "[hle] sceUmdRegisterUMDCallBack(cbid=300)\n"
            "[hle] sceKernelRegisterExitCallback(cbid=301)\n"
            "[hle] scePowerRegisterCallback(slot=0, cbid=302)\n"
            "[hle] sceKernelExitGame()\n");
  // Only the power callback is notified: AC power, battery present and full.
  EXPECT_EQ(g_pending_cb[0].pending, 1u);
  // The callbacks 300 and 301 were registered before this one, yet the first pending entry is 302,
  // so registering those did not queue anything.
  EXPECT_EQ(g_pending_cb[0].cb_uid, 302u);
  EXPECT_EQ(g_pending_cb[0].arg1, 1u);
  // The value is 0x1000 for AC power, 0x80 for a battery being present, and 0x64 for a charge of
  // 100 percent.
  EXPECT_EQ(g_pending_cb[0].arg2, 0x10E4u);
  EXPECT_EQ(g_pending_cb[1].pending, 0u);
}

// ---- modules -------------------------------------------------------------------------------

TEST_F(Kernel, OnlyTheFontLibraryIsAModuleByItsLastPathComponent) {
  // The part after the last slash or backslash must equal the library's name, ignoring case.
  // Something added in front or behind, a missing letter or a closing slash all give 0.
  struct Case {
    const char* path;
    u32 id;
  } cases[] = {
      {"disc0:/PSP_GAME/USRDIR/LIBFONT.PRX", kModuleIdLibFont},
      {"disc0:/PSP_GAME/USRDIR/module/LibFont.Prx", kModuleIdLibFont},
      {"host0:\\mods\\libfont.prx", kModuleIdLibFont},
      {"LIBFONT.PRX", kModuleIdLibFont},
      {"disc0:/LIBFONT.PRX.BAK", 0},
      {"disc0:/XLIBFONT.PRX", 0},
      {"disc0:/LIBFONT.PRX/", 0},
      {"disc0:/LIBFONT.PR", 0},
      {"", 0},
  };
  for (const Case& k : cases) EXPECT_EQ(hle_module_id_for_path(k.path), k.id) << k.path;

  m.poke_str(0x08900300, "disc0:/PSP_GAME/USRDIR/module/LibFont.Prx");
  std::string out = capture_stdout([&] {
    // Loading the library again gives the same id and not a new one, so callers may repeat the
    // call.
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelLoadModule, {0x08900300, 0, 0}), kModuleIdLibFont);
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelLoadModule, {0x08900300, 0, 0}), kModuleIdLibFont);
  });
  EXPECT_NE(out.find("[hle] sceKernelLoadModule(\"disc0:/PSP_GAME/USRDIR/module/LibFont.Prx\") -> 275 (its exports are "
                     "provided by kestrin's HLE)\n"),
            std::string::npos);
  m.poke_str(0x08900300, "disc0:/PSP_GAME/USRDIR/other.prx");
  // The abort message ends with the return address, so a known value is set here to be matched
  // below.
  m.ctx.ra() = 0x08812340;
  // A module that is neither built in nor recompiled ends the program. The death test runs this in
  // a child process, so the test program itself goes on.
  EXPECT_DEATH(os(&m.ctx, hle_stub::sceKernelLoadModule, {0x08900300, 0x10, 0}),
               "UNIMPLEMENTED sceKernelLoadModule: this PRX is neither recompiled nor HLE'd at 08812340");
}

TEST_F(Kernel, StartStopAndUnloadModules) {
  struct Case {
    u32 stub, id, v0;
    const char* line;
  } cases[] = {
      {hle_stub::sceKernelStartModule, 275, 275, "[hle] sceKernelStartModule(275) -- HLE'd module, already live\n"},
      {hle_stub::sceKernelStartModule, 300, 0x80020001, "[hle] sceKernelStartModule(300): unknown module\n"},
      {hle_stub::sceKernelStopModule, 275, 0, "[hle] sceKernelStopModule(275)\n"},
  };
  for (const Case& k : cases) {
    // Preset to a nonzero value to prove that the status word is really written. It becomes 0 even
    // for the unknown module, whose error is reported only through the return value.
    m.poke<u32>(kOut, 0xFFFF);
    m.ctx.v1() = 0x99;
    std::string out = capture_stdout([&] { EXPECT_EQ(os(&m.ctx, k.stub, {k.id, 0, 0, kOut}), k.v0) << k.line; });
    EXPECT_EQ(out, k.line);
    EXPECT_EQ(m.peek<u32>(kOut), 0u) << k.line;
    EXPECT_EQ(m.ctx.v1(), 0u);
  }
  std::string out = capture_stdout([&] {
    // The status address is null here, and the call still succeeds without storing a status.
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelStartModule, {275, 0, 0, 0}), 275u);
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelGetModuleIdByAddress, {0x08804000}), kModuleIdGame);
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelUnloadModule, {275}), 0u);
    // Returns 0 like an ordinary call. Its real effect is the exit request checked at the end.
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelStopUnloadSelfModuleWithStatus, {1}), 0u);
  });
  EXPECT_NE(out.find("[hle] sceKernelGetModuleIdByAddress(08804000) -> 274\n"), std::string::npos);
  EXPECT_NE(out.find("[hle] sceKernelUnloadModule(275)\n"), std::string::npos);
  EXPECT_NE(out.find("[hle] sceKernelStopUnloadSelfModuleWithStatus(1) - module is shutting itself down\n"),
            std::string::npos);
  EXPECT_TRUE(threadman_exit_requested());
}

}  // namespace
