// Semaphores, event flags and callbacks through the real OS calls, with guest threads on the
// scheduler.
#include <climits>
#include <cstdio>
#include <vector>

#include "tests/core/kernel_fixture.h"

void hle_sceKernelWaitEventFlagCB(GuestContext* ctx, u8* ram);

namespace {

using namespace kernel_test;
using Sync = KernelTest;

std::vector<u32> s_obj;  // uids the scenario's threads use

std::string hexs(u32 v) {
  char b[16];
  std::snprintf(b, sizeof b, "%x", v);
  return b;
}

// ---- semaphores --------------------------------------------------------------------------

void sema_waiter(GuestContext* c, u8*) {
  u32 r = os(c, hle_stub::sceKernelWaitSema, {s_obj[0], 1, 0});
  KernelTest::note(self_name() + "=" + hexs(r));
}
void sema_signaller(GuestContext* c, u8*) {
  for (int i = 0; i < 2; ++i) {
    os(c, hle_stub::sceKernelSignalSema, {s_obj[0], 1});
    KernelTest::note("sig");
    os(c, hle_stub::sceKernelDelayThread, {100});
  }
}

TEST_F(Sync, SemaphoreUnitsGoToWaitersInSlotOrderNotByPriority) {
  functions({sema_waiter, sema_signaller});
  s_obj = {make_sema(&m.ctx, "s", 0, 0)};
  spawn("low-slot", 0, 30);
  spawn("urgent", 0, 10);
  spawn("signaller", 1, 40);
  run();
  // The signaller runs on after each signal; the next pass gives the unit to slot 0 first.
  EXPECT_EQ(log, "sig,low-slot=0,sig,urgent=0,");
  EXPECT_EQ(sema_count(s_obj[0]), 0);
}

TEST_F(Sync, SignalHonoursTheCapAndCountsNeverWrap) {
  struct Case {
    s32 init, max, signal, want;
  } cases[] = {
      {1, 2, 5, 2},                   // capped
      {1, 0, 5, 6},                   // no cap
      {1, -1, 5, 6},                  // negative max: no cap either
      {INT_MAX - 1, 0, 5, INT_MAX},   // held at the top instead of wrapping negative
      {INT_MIN + 1, 0, -5, INT_MIN},  // and at the bottom
  };
  for (const Case& k : cases) {
    u32 uid = make_sema(&m.ctx, "c", k.init, k.max);
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelSignalSema, {uid, static_cast<u32>(k.signal)}), 0u);
    EXPECT_EQ(sema_count(uid), k.want) << k.init << " max " << k.max << " + " << k.signal;
  }
}

TEST_F(Sync, ImmediateWaitsAndWaitsWithNoCurrentThread) {
  struct Case {
    s32 count, need;
    u32 result;
    s32 left;
  } cases[] = {
      {3, 2, 0, 1},
      {3, 3, 0, 0},
      {0, 0, 0, 0},                                         // need 0 succeeds at once
      {-1, 0, kErrUnknownUid, -1},                          // ... unless the count is negative
      {2, 3, kErrUnknownUid, 2},                            // cannot wait with no current thread
      {INT_MIN + 1, INT_MAX, kErrUnknownUid, INT_MIN + 1},  // the difference must not wrap into success
  };
  for (const Case& k : cases) {
    u32 uid = make_sema(&m.ctx, "w", k.count, 0);
    EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelWaitSema, {uid, static_cast<u32>(k.need), 0}), k.result)
        << k.count << " - " << k.need;
    EXPECT_EQ(sema_count(uid), k.left) << k.count << " - " << k.need;
  }
}

void waits_on_both(GuestContext* c, u8*) {
  u32 r = s_obj.size() > 2 && self_name() == "evf-waiter"
              ? os(c, hle_stub::sceKernelWaitEventFlag, {s_obj[1], 1, 0, 0, 0})
              : os(c, hle_stub::sceKernelWaitSema, {s_obj[0], 1, 0});
  KernelTest::note(self_name() + "=" + hexs(r));
}
void deleter(GuestContext* c, u8*) {
  os(c, hle_stub::sceKernelDelayThread, {50});
  KernelTest::note("delete");
  os(c, hle_stub::sceKernelDeleteSema, {s_obj[0]});
  os(c, hle_stub::sceKernelDeleteEventFlag, {s_obj[1]});
}

TEST_F(Sync, DeletingAnObjectWakesItsWaitersWithAnError) {
  functions({waits_on_both, deleter});
  s_obj = {make_sema(&m.ctx, "s", 0, 0), make_evf(&m.ctx, "e", 0), 0};
  spawn("sema-waiter", 0, 20);
  spawn("evf-waiter", 0, 20);
  spawn("deleter", 1, 30);
  run();
  EXPECT_EQ(log, "delete,sema-waiter=800200cb,evf-waiter=800200cb,");
  const u32 calls[] = {
      hle_stub::sceKernelDeleteSema,     hle_stub::sceKernelSignalSema,      hle_stub::sceKernelWaitSema,
      hle_stub::sceKernelWaitSemaCB,     hle_stub::sceKernelDeleteEventFlag, hle_stub::sceKernelSetEventFlag,
      hle_stub::sceKernelClearEventFlag, hle_stub::sceKernelWaitEventFlag,   hle_stub::sceKernelReferEventFlagStatus};
  for (u32 stub : calls) EXPECT_EQ(os(&m.ctx, stub, {s_obj[0], 1, 0, 0}), kErrUnknownUid) << std::hex << stub;
}

TEST_F(Sync, FullTablesAreRefusedAndAllKindsShareOneUidCounter) {
  const u32 first = make_sema(&m.ctx, "a", 0, 0);
  EXPECT_EQ(make_evf(&m.ctx, "b", 0), first + 1);
  EXPECT_EQ(make_callback(&m.ctx, "c", 0x08810000, 0), first + 2);
  capture_stdout([&] {
    for (int i = 1; i < kMaxSemas; ++i) make_sema(&m.ctx, "s", 0, 0);
    for (int i = 1; i < kMaxEventFlags; ++i) make_evf(&m.ctx, "e", 0);
    for (int i = 1; i < kMaxCallbacks; ++i) make_callback(&m.ctx, "c", 0x08810000, 0);
  });
  std::string out = capture_stdout([&] {
    EXPECT_EQ(make_sema(&m.ctx, "s", 0, 0), kErrNoMemory);
    EXPECT_EQ(make_evf(&m.ctx, "e", 0), kErrNoMemory);
    EXPECT_EQ(make_callback(&m.ctx, "c", 0x08810000, 0), kErrNoMemory);
  });
  EXPECT_EQ(out, "");
  // A freed slot is taken again, with a fresh uid and a name cut to 31 characters.
  os(&m.ctx, hle_stub::sceKernelDeleteSema, {first});
  const std::string long_name(40, 'n');
  out = capture_stdout([&] { EXPECT_GT(make_sema(&m.ctx, long_name.c_str(), 0, 0), first + 2); });
  EXPECT_EQ(out, "[hle] sceKernelCreateSema(\"" + long_name.substr(0, 31) + "\", init=0, max=0) -> " +
                     std::to_string(first + kMaxSemas + kMaxEventFlags + kMaxCallbacks) + "\n");
}

// ---- event flags -------------------------------------------------------------------------

TEST_F(Sync, EventFlagWaitModes) {
  struct Case {
    u32 pattern, bits, mode;
    bool met;
    u32 after;
  } cases[] = {
      {0x0F, 0x03, 0x00, true, 0x0F},   // AND, all there
      {0x0D, 0x03, 0x00, false, 0x0D},  // AND, one missing
      {0x0D, 0x03, 0x01, true, 0x0D},   // OR, one there
      {0x0C, 0x03, 0x01, false, 0x0C},  // OR, none there
      {0x0F, 0x03, 0x10, true, 0x00},   // clear all
      {0x0F, 0x03, 0x20, true, 0x0C},   // clear the wanted bits
      {0x0F, 0x03, 0x30, true, 0x00},   // clear all wins
      {0x00, 0x00, 0x00, true, 0x00},   // AND of nothing holds at once
      {0xFF, 0x00, 0x01, false, 0xFF},  // OR of nothing never does
  };
  for (const Case& k : cases) {
    u32 uid = make_evf(&m.ctx, "f", k.pattern);
    m.poke<u32>(kRecordAddr, 0xDEADBEEF);
    const u32 r = os(&m.ctx, hle_stub::sceKernelWaitEventFlag, {uid, k.bits, k.mode, kRecordAddr, 0});
    EXPECT_EQ(r, k.met ? 0u : kErrUnknownUid) << std::hex << k.pattern << "/" << k.bits << "/" << k.mode;
    // The pattern is reported before any clearing, and only on success.
    EXPECT_EQ(m.peek<u32>(kRecordAddr), k.met ? k.pattern : 0xDEADBEEF);
    EXPECT_EQ(evf_pattern(uid), k.after);
  }
  u32 uid = make_evf(&m.ctx, "g", 0xF0);
  os(&m.ctx, hle_stub::sceKernelSetEventFlag, {uid, 0x0F});
  os(&m.ctx, hle_stub::sceKernelClearEventFlag, {uid, 0x3C});  // keeps the given bits
  EXPECT_EQ(evf_pattern(uid), 0x3Cu);
  os(&m.ctx, hle_stub::sceKernelClearEventFlag, {uid, 0});
  EXPECT_EQ(evf_pattern(uid), 0u);
}

void evf_waiter(GuestContext* c, u8*) {
  const u32 out = kRecordAddr + 0x40 + 4 * static_cast<u32>(threadman_current_thread() - g_threads);
  u32 r = os(c, hle_stub::sceKernelWaitEventFlag, {s_obj[0], 0x3, 0x10, out, 0});
  KernelTest::note(self_name() + "=" + hexs(r) + "/" + hexs(load<u32>(out)));
}
void evf_setter(GuestContext* c, u8*) {
  os(c, hle_stub::sceKernelSetEventFlag, {s_obj[0], 0x1});
  os(c, hle_stub::sceKernelDelayThread, {10});
  KernelTest::note("set");
  os(c, hle_stub::sceKernelSetEventFlag, {s_obj[0], 0x6});
}

TEST_F(Sync, ClearAllWaitersAreServedInSlotOrderAndTheOthersKeepWaiting) {
  functions({evf_waiter, evf_setter});
  s_obj = {make_evf(&m.ctx, "f", 0)};
  const u32 late = spawn("first-slot", 0, 40);
  const u32 early = spawn("second-slot", 0, 10);
  spawn("setter", 1, 30);
  run();
  EXPECT_EQ(log, "set,first-slot=0/7,");
  EXPECT_EQ(evf_pattern(s_obj[0]), 0u);
  EXPECT_EQ(g_threads[threadman_find(late)].status, kThreadDormant);
  const GuestThread& still = g_threads[threadman_find(early)];
  EXPECT_EQ(still.status, kThreadWaiting);
  EXPECT_EQ(still.wait_kind, kWaitEventFlag);
}

TEST_F(Sync, ReferStatusWritesTheRecordButNotTheName) {
  u32 uid = os(&m.ctx, hle_stub::sceKernelCreateEventFlag, {name_arg("f"), 0x200, 0x55, 0});
  for (u32 i = 0; i < 52; i += 4) m.poke<u32>(kRecordAddr + i, 0xAAAAAAAA);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelReferEventFlagStatus, {uid, kRecordAddr}), 0u);
  EXPECT_EQ(m.peek<u32>(kRecordAddr + 0), 52u);
  EXPECT_EQ(m.peek<u32>(kRecordAddr + 4), 0xAAAAAAAAu);
  EXPECT_EQ(m.peek<u32>(kRecordAddr + 36), 0x200u);
  EXPECT_EQ(m.peek<u32>(kRecordAddr + 40), 0x55u);
  EXPECT_EQ(m.peek<u32>(kRecordAddr + 44), 0x55u);
  EXPECT_EQ(m.peek<u32>(kRecordAddr + 48), 0u);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceKernelReferEventFlagStatus, {uid, 0}), 0u);
}

// ---- callbacks -------------------------------------------------------------------------

GuestContext s_seen;  // the context a callback was entered with

void recording_callback(GuestContext* c, u8*) {
  s_seen = *c;
  KernelTest::note("cb(" + hexs(c->a0()) + "," + hexs(c->a1()) + "," + hexs(c->a2()) + ")");
  // Clobber what a guest function may clobber and more.
  for (int r = 1; r < 32; ++r) c->r[r] = 0xC0DE0000u + static_cast<u32>(r);
  c->f[3] = -1.0f;
  c->hi = c->lo = 7;
}

// Fills the thread's registers with a pattern, then makes the callback-accepting calls.
void cb_sleeper(GuestContext* c, u8* ram) {
  // The power service notifies its callback at once: it runs inside the next CB call.
  os(c, hle_stub::scePowerRegisterCallback, {0, s_obj[0]});
  for (int r = 8; r < 28; ++r) c->r[r] = 0x1000u + static_cast<u32>(r);
  c->f[3] = 2.5f;
  c->hi = 0x11;
  const GuestContext before = *c;
  hle_dispatch_stub(c, ram, hle_stub::sceKernelSleepThreadCB);  // the thread's own wake-up below lets it on
  GuestContext after = *c;
  after.r[R_V0] = before.r[R_V0];
  after.r[R_V1] = before.r[R_V1];
  KernelTest::note(std::memcmp(&before, &after, sizeof before) == 0 ? "regs-kept" : "regs-changed");
  KernelTest::note("sp-" + hexs(before.r[R_SP] - s_seen.r[R_SP]) + " ra=" + hexs(s_seen.r[R_RA]));

  threadman_notify_callback(s_obj[0], 5, 6);
  os(c, hle_stub::sceKernelWaitSemaCB, {s_obj[1], 1, 0});
  threadman_notify_callback(s_obj[0], 7, 8);
  call(c, hle_sceKernelWaitEventFlagCB, {s_obj[2], 1, 0, 0, 0});
  threadman_notify_callback(s_obj[0], 9, 10);
  os(c, hle_stub::sceKernelWaitSema, {s_obj[1], 0, 0});  // accepts no callbacks
  KernelTest::note("end");
}

TEST_F(Sync, CallbacksRunInsideTheCallbackAcceptingCallsOnTheCallersSavedContext) {
  functions({cb_sleeper, recording_callback});
  s_obj = {make_callback(&m.ctx, "power", test_fn(1), 0xA4), make_sema(&m.ctx, "s", 1, 0), make_evf(&m.ctx, "f", 1)};
  u32 uid = spawn("sleeper", 0, 20);
  os(&m.ctx, hle_stub::sceKernelWakeupThread, {uid});
  std::string out = run();
  EXPECT_EQ(log, "cb(1,10e4,a4),regs-kept,sp-80 ra=8000018,cb(5,6,a4),cb(7,8,a4),end,");
  EXPECT_NE(
      out.find("[hle] callback \"power\" (cbid=" + std::to_string(s_obj[0]) + ") -> 08810010(1, 000010e4, 000000a4)"),
      std::string::npos)
      << out;
  EXPECT_EQ(g_callbacks[0].owner, 0u);  // created with no current thread
}

TEST_F(Sync, TheNotificationQueueHoldsThirtyTwoAndDropsTheRest) {
  functions({recording_callback});
  const u32 cb = make_callback(&m.ctx, "cb", test_fn(0), 0);
  std::string out = capture_stdout([&] {
    for (u32 i = 0; i < 33; ++i) threadman_notify_callback(cb, i, 0);
  });
  EXPECT_EQ(out, "[hle] callback queue full, dropping notification for cbid=" + std::to_string(cb) + "\n");
  // Delivery works with no current thread too, in queue order, and empties the queue.
  GuestContext ctx = m.ctx;
  capture_stdout([&] { EXPECT_EQ(threadman_deliver_callbacks(&ctx, m.ram), 32); });
  EXPECT_EQ(log.substr(0, 24), "cb(0,0,0),cb(1,0,0),cb(2");
  EXPECT_NE(log.find("cb(1f,0,0),"), std::string::npos);
  EXPECT_EQ(log.find("cb(20,"), std::string::npos);
  EXPECT_EQ(std::memcmp(&ctx, &m.ctx, sizeof ctx), 0);
  EXPECT_EQ(threadman_deliver_callbacks(&ctx, m.ram), 0);
  // An unknown uid runs nothing.
  EXPECT_EQ(threadman_invoke_callback(&ctx, m.ram, 0x7777, 0, 0), 0);
}

TEST_F(Sync, ACallbackThatIsNoFunctionStops) {
  functions({recording_callback});
  const u32 cb = make_callback(&m.ctx, "bad", 0x08812344, 0);
  EXPECT_DEATH(capture_stdout([&] { threadman_invoke_callback(&m.ctx, m.ram, cb, 0, 0); }), "08812344");
}

}  // namespace
