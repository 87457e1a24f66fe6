// The send and wait-all-players threads under the runtime's own scheduler and semaphore
// service, on the emulated clock: the datagrams and their period, the game thread's writes
// beside them, stopping, the measured send time, and the wait for every peer.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "game/flow/game_boot.h"
#include "game/layer/guest_frame.h"
#include "game/multiplayer/front/net_task.h"
#include "game/player/player.h"
#include "runtime/net/net_service.h"
#include "runtime/platform/udp.h"
#include "tests/game/multiplayer/net_match_fixture.h"

namespace {

using namespace net_test;

// The thread's sleep is shortened by the measured send time, so this is the distance from one send
// to the next, not the length of the sleep.
constexpr u32 kSyncPeriodUs = 66733;  // 100066 less the 33333 the wait leaves

// Runs the send thread against the real semaphore calls, with only the network send replaced. Each
// send leaves its bytes in sent and its emulated time in send_times, which the tests read after
// run_threads returns.
class NetSyncThreadsTest : public NetMatchTest {
 protected:
  void SetUp() override {
    m.use_os();
    NetMatchTest::SetUp();
    m.real(os::sceKernelWaitSemaCB);
    m.real(os::sceKernelSignalSema);
    m.poke_str(k_NetSendThreadName.addr(), "NetSend");
    m.poke_str(k_NetWaitThreadName.addr(), "NetWait");
    m.poke_str(k_NetSendSemaName.addr(), "NetSendSema");
    // The bytes are copied out of guest memory during the call, so whatever the sender writes
    // there later cannot change a recorded datagram. Both records are made before on_send runs, so
    // a hook that stops the thread still leaves its datagram counted.
    m.fake(os::sceNetAdhocPdpSend, [this](Game g, s32 id, u32, u16, u32 data, u32 size, u32, s32 nonblock) -> s32 {
      std::vector<u8> bytes(size);
      for (u32 i = 0; i < size; ++i) bytes[i] = m.peek<u8>(data + i);
      sent.push_back(bytes);
      send_times.push_back(m.now_us());
      EXPECT_EQ(nonblock, 1);
      if (on_send) on_send(g);
      return send_result;
    });
    open_session(2, 0);
  }

  // The game's thread: body runs on it.
  void run_game(std::function<void(Game)> body) {
    // The registered function reaches the body through this, so the body lives in a member rather
    // than in the parameter.
    game_body = std::move(body);
    const u32 entry = m.function<void()>("game", [this](Game g) { game_body(g); });
    m.start_thread("game", entry, 0x20);
    m.run_threads();
  }

  std::function<void(Game)> game_body;
  std::function<void(Game)> on_send;
  std::vector<u64> send_times;
  s32 send_result = 0;
};

// The sends fall at 0, 66733, 133466, 200199 and 266932 us. The game writes at 200000 and stops
// the thread at 300000, before a sixth send at 333665 could happen.
TEST_F(NetSyncThreadsTest, DatagramsGoEveryPeriodWhileTheGameWritesWithoutBlocking) {
  NetMatch_SetPhaseByte(g(), 255);
  NetMatch_SetStatusByte4(g(), 2);
  u64 before = 0, after = 0;
  run_game([&](Game game) {
    EXPECT_GT(NetSync_StartSendThread(game), 0);
    EXPECT_EQ(NetSync_StartSendThread(game), -1);  // refused while it runs
    os::sceKernelDelayThread(game, 200000);
    before = m.now_us();
    NetSync_WriteLocalState(game);
    NetSync_WriteLocalState(game);
    after = m.now_us();
    os::sceKernelDelayThread(game, 100000);
    NetSync_StopSendThread(game);  // while the thread sleeps
  });
  // Emulated time does not move across the two writes, which shows that neither of them slept.
  EXPECT_EQ(before, after);
  ASSERT_EQ(send_times.size(), 5u);
  // With the writes at 200000, the fourth datagram (200199) carries a count of 2 in byte 8. The
  // fifth (266932) is more than a period after them and must be back at 0, so a write is sent once
  // and not repeated.
  for (size_t k = 0; k < send_times.size(); ++k) {
    EXPECT_EQ(send_times[k] - send_times[0], k * kSyncPeriodUs) << k;
    const std::vector<u8>& d = sent[k];
    ASSERT_EQ(d.size(), 240u);
    EXPECT_EQ(d[0], 240);
    // Byte 1 numbers the datagrams from 1, whether or not they carry state.
    EXPECT_EQ(d[1], k + 1);
    EXPECT_EQ(d[2], 12);
    EXPECT_EQ(d[3], 255);  // phase 255: the battle-mode screens wait for it before any write
    EXPECT_EQ(d[7], 2);
    // The datagram after the two writes carries them; the others no state.
    EXPECT_EQ(d[8], send_times[k] > before && send_times[k] - before < kSyncPeriodUs ? 2 : 0) << k;
  }
  // Both flags must be back at 0, since a start is refused while the thread counts as running.
  EXPECT_EQ(g_NetSyncThreads->running, 0);
  EXPECT_EQ(g_NetSyncThreads->stop, 0);
  EXPECT_EQ(g_NetMatchState->frame_count, 0);
}

// The body takes the semaphore's unit before the send thread gets it and does not signal it back,
// so the thread can move on only through the stop call.
TEST_F(NetSyncThreadsTest, AStopWhileTheThreadWaitsForAUnitEndsItAfterOneMoreDatagram) {
  run_game([&](Game game) {
    NetSync_StartSendThread(game);
    const Ptr<u32> no_timeout(0u);
    os::sceKernelWaitSema(game, *g_NetSyncSendSema, 1, no_timeout);  // the test holds the unit
    os::sceKernelDelayThread(game, 10000);
    EXPECT_TRUE(sent.empty());
    NetSync_StopSendThread(game);
  });
  ASSERT_EQ(send_times.size(), 1u);
  // The single datagram leaves at the moment of the stop, not one period after the start.
  EXPECT_EQ(send_times[0], 10000u);
  EXPECT_EQ(g_NetSyncThreads->running, 0);
  // A start afterwards makes a new thread and semaphore.
  EXPECT_GT(NetSync_StartSendThread(g()), 0);
}

// The faked delay returns at once and records its argument, so each case checks the length of
// sleep asked for rather than elapsed time.
TEST_F(NetSyncThreadsTest, TheSleepLeavesOutTheMeasuredSendTime) {
  auto& delays = m.fake(os::sceKernelDelayThread, [](Game, u32) -> s32 { return 0; });
  struct Case {
    u32 t1, t2;
    s32 result;
    u32 delay;
  };
  // In the wrapped case 0x100 - 0xFFFFFF00 is 512 in 32 bits, and the expected measure is 511,
  // giving a sleep of 66222. The 90000 case still calls the delay, with 0, instead of a negative
  // length turned into a huge unsigned one.
  const Case cases[] = {
      {1000, 1400, 0, kSyncPeriodUs - 400},
      {0xFFFFFF00u, 0x100, 0, kSyncPeriodUs - 511},  // the clock wrapped: one less
      {1000, 1400, -1, kSyncPeriodUs},               // a failed send counts nothing
      {0, 90000, 0, 0},                              // longer than the period: no sleep
  };
  for (const Case& c : cases) {
    u32 reads = 0;
    // Even reads give the time before the send and odd reads the time after it. The counter starts
    // again for each case, so the pairs stay aligned.
    m.fake(os::sceKernelGetSystemTimeLow, [&](Game) { return reads++ % 2 == 0 ? c.t1 : c.t2; });
    send_result = c.result;
    // Stopping from inside the send ends the loop after one pass, which is why exactly one delay
    // is expected.
    on_send = [](Game game) { NetSync_StopSendThread(game); };
    delays.calls.clear();
    ASSERT_GT(NetSync_StartSendThread(g()), 0);
    m.run_threads();
    ASSERT_EQ(delays.count(), 1u);
    EXPECT_EQ(std::get<0>(delays[0]), c.delay) << c.t1 << " " << c.t2;
  }
}

// Failing to get the local address must still clear the running flag, or the second start would be
// refused with -1.
TEST_F(NetSyncThreadsTest, WithoutAnAddressTheThreadEndsAndLaterStartsWork) {
  m.fake(os::sceNetGetLocalEtherAddr, [](Game, u32) -> s32 { return -1; });
  ASSERT_GT(NetSync_StartSendThread(g()), 0);
  m.run_threads();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(g_NetSyncThreads->running, 0);
  EXPECT_GT(NetSync_StartSendThread(g()), 0);
  EXPECT_EQ(NetSync_StopSendThread(g()), 1);
  m.run_threads();
}

// Runs the wait thread with peer polling replaced by a script. The script gets the poll's number,
// counted from 1, and changes the players' state at chosen polls.
class NetWaitThreadTest : public NetSyncThreadsTest {
 protected:
  void SetUp() override {
    NetSyncThreadsTest::SetUp();
    *g_mainThreadId = 77;
    *g_frameGate_PauseFlag = 1;
    wakeups = &m.fake(os::sceKernelWakeupThread);
    // The time is stored before the script runs, so the size of poll_times is already the current
    // poll's number.
    m.fake(Net_PollPeers, [this](Game, NetMatchP) {
      EXPECT_EQ(*g_NetSyncWaiting, 1);
      poll_times.push_back(m.now_us());
      if (script) script(static_cast<s32>(poll_times.size()));
    });
  }
  std::function<void(s32)> script;
  std::vector<u64> poll_times;
  FakeCalls<s32>* wakeups = nullptr;
};

TEST_F(NetWaitThreadTest, EveryRemotePlayerReadyEndsTheWait) {
  // Player 0 is local, so players 1, 2 and 3 have to become ready, each in a different way and at
  // a different poll.
  open_session(4, 0);
  script = [this](s32 poll) {
    if (poll == 2) set_last(1, 12, 0);      // a match state datagram
    if (poll == 3) player(2)->dropped = 1;  // left
    if (poll == 4) player(3)->lost = 1;     // lost
  };
  ASSERT_GT(NetSync_StartWaitThread(g()), 0);
  m.run_threads();
  ASSERT_EQ(poll_times.size(), 4u);
  // The fourth poll is also the last, so readiness is checked after polling in the same pass.
  // Three waits of 33333 us separate it from the first.
  EXPECT_EQ(poll_times[3] - poll_times[0], 3 * 33333u);
  ASSERT_EQ(wakeups->count(), 1u);
  EXPECT_EQ(std::get<0>((*wakeups)[0]), 77);
  EXPECT_EQ(*g_frameGate_PauseFlag, 0);
  EXPECT_EQ(*g_NetSyncWaiting, 0);

  // A marked member is ready at once.
  open_session(2, 1);
  // Player 1 is local here, so member 0 is the only one to wait for. The wakeup record is not
  // cleared, hence the total of 2 below.
  g_NetSession->members[0].marked = 1;
  poll_times.clear();
  script = nullptr;
  ASSERT_GT(NetSync_StartWaitThread(g()), 0);
  m.run_threads();
  EXPECT_EQ(poll_times.size(), 1u);
  EXPECT_EQ(wakeups->count(), 2u);
}

// The send thread on the runtime's network service: its datagrams leave on 127.0.0.1 for a
// peer socket of the test, from the local player's port, to the game's destination.
class NetSyncDatagramTest : public NetMatchTest {
 protected:
  // Set in the constructor so that it is in place before any SetUp reads it.
  NetSyncDatagramTest() { scripted_platform = false; }
  void SetUp() override {
    net_reset();
    ASSERT_TRUE(peer.open({0x7F000001, 0}));
    // Port 0 lets the system choose a free port. The probe only finds the number and closes, so
    // that the service can bind that port itself.
    UdpSocket probe;
    ASSERT_TRUE(probe.open({0x7F000001, 0}));
    const std::string bind = "127.0.0.1:" + std::to_string(probe.local_port());
    probe.close();
    const std::string peers = "127.0.0.1:" + std::to_string(peer.local_port());
    setenv("KESTRIN_ADHOC_BIND", bind.c_str(), 1);
    setenv("KESTRIN_ADHOC_PEERS", peers.c_str(), 1);
    NetMatchTest::SetUp();
    m.real(os::sceKernelWaitSemaCB);
    m.real(os::sceKernelSignalSema);
    m.poke_str(k_NetSendThreadName.addr(), "NetSend");
    m.poke_str(k_NetSendSemaName.addr(), "NetSendSema");
    // Six 0xFF bytes form the broadcast address, which the decoded frames must show as their
    // destination.
    for (u32 i = 0; i < 6; ++i) m.poke<u8>(k_NetStateDestination.addr + i, 0xFF);
  }
  // Environment variables belong to the whole process, so they are removed before other tests run.
  void TearDown() override {
    unsetenv("KESTRIN_ADHOC_BIND");
    unsetenv("KESTRIN_ADHOC_PEERS");
    net_reset();
  }
  UdpSocket peer;
};

TEST_F(NetSyncDatagramTest, TheSendThreadsDatagramsReachAPeer) {
  NetMatch_SetPhaseByte(g(), 255);
  const u32 entry = m.function<void()>("game", [](Game game) {
    // A failed ASSERT here leaves only this lambda. The test goes on and then fails on the number
    // of payloads.
    ASSERT_EQ(os::sceNetInit(game, 0x20000, 42, 0x1000, 42, 0x1000), 0);
    ASSERT_EQ(os::sceNetAdhocInit(game), 0);
    GuestFrame f(game);
    const Ptr<u8> own = f.alloc<u8>(8);
    os::sceNetGetLocalEtherAddr(game, own.addr());
    g_NetSession->player_count = 2;
    for (u32 k = 0; k < 6; ++k) {
      g_NetSession->members[0].mac[k] = own[static_cast<s32>(k)];
      g_NetSession->members[1].mac[k] = static_cast<u8>(0x10 + k);
    }
    NetMatch_ResetLinks(game, g_NetMatch.ptr());
    NetMatch_OpenLinks(game, g_NetMatch.ptr());
    ASSERT_GT(NetSync_StartSendThread(game), 0);
    // The stop at 150000 us falls between the third send and a fourth at 200199.
    os::sceKernelDelayThread(game, 150000);
    NetSync_StopSendThread(game);
  });
  m.start_thread("game", entry, 0x20);
  m.run_threads();

  // The extra byte lets a datagram over the maximum show as too long instead of being cut to a
  // valid size.
  std::vector<u8> buf(kAdhocFrameMax + 1);
  std::vector<std::vector<u8>> payloads;
  // Emulation has finished by now and the datagrams wait in the peer's socket. The loop sleeps in
  // host time, at most 200 times 5 ms, about one second.
  for (s32 tries = 0; tries < 200 && payloads.size() < 3; ++tries) {
    UdpEndpoint from;
    size_t n = 0;
    if (peer.recv(buf.data(), buf.size(), &n, &from) != UdpRecv::kDatagram) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    AdhocFrame frame;
    if (adhoc_frame_decode(buf.data(), n, &frame) != AdhocFrameError::kNone) continue;
    if (frame.kind != AdhocFrameKind::kPdp) continue;
    EXPECT_EQ(frame.src_port, 16);
    EXPECT_EQ(frame.dst_port, 16);
    EXPECT_EQ(frame.dst, (AdhocMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    payloads.emplace_back(frame.payload.begin(), frame.payload.end());
  }
  ASSERT_EQ(payloads.size(), 3u);  // at 0, 66733 and 133466 us
  for (size_t k = 0; k < payloads.size(); ++k) {
    ASSERT_EQ(payloads[k].size(), 240u);
    EXPECT_EQ(payloads[k][1], k + 1);
    EXPECT_EQ(payloads[k][2], 12);
    EXPECT_EQ(payloads[k][3], 255);
  }
}

}  // namespace
