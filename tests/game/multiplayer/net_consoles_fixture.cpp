/*
 * Drives one console's side of a two-program match. play() starts a game thread on run(), which
 * loops over frames: script() derives the user's input from the task's state, the task is updated
 * with it, then the thread waits so that the network service can work. host_ selects the role
 * throughout, so one loop serves both sides, and run() stores where it stopped before closing the
 * network.
 */
#include "tests/game/multiplayer/net_consoles_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/net_session.h"
#include "game/multiplayer/setup/match_setup.h"
#include "runtime/core/threadman.h"
#include "runtime/platform/udp.h"

namespace net_test {

namespace {

constexpr u32 kConsolesChoice = 0x08964000;  // the entry menu's child result record
constexpr s32 kConsolesFrameUs = 16667;
constexpr auto kConsolesFrameWall = std::chrono::milliseconds(6);
constexpr s32 kConsolesStartPause = 30;  // frames the host's user takes to confirm the start

}  // namespace

void NetConsolesTest::SetUp() {
  NetTaskTest::SetUp();
  // The client callback's case table as a disc holds it.
  for (u32 e = 0; e < 11; ++e)
    m.poke<u32>(g_AdhocClientEventTable.addr + 4 * e, 0x08965000 + 0x10 * ((k_AdhocClientEventCases[e] + 8) % 9));
  m.poke_str(k_NetGroupNameFormat.addr(), "K%02X%02X%02X");
  m.poke_str(k_NetPlayerNameFormat.addr(), "%s");
  m.poke_str(k_AdhocProductCode.addr, "KSTR00001");
  // Six 0xFF bytes form the broadcast MAC address, which names every station rather than one.
  for (u32 i = 0; i < 6; ++i) m.poke<u8>(k_AdhocPdpDefaultDest.addr + i, 0xFF);
  Net_FileCtor(g());  // the start-up's construction of the sockets
  NetLobby_GlobalCtor(g());
}

u16 NetConsolesTest::free_port() {
  UdpSocket s;
  EXPECT_TRUE(s.open({0x7F000001, 0}));
  return s.local_port();
}

void NetConsolesTest::station(u16 port, const std::vector<u16>& peers) {
  setenv("KESTRIN_ADHOC_BIND", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  std::string list;
  for (u16 p : peers) list += (list.empty() ? "" : ",") + ("127.0.0.1:" + std::to_string(p));
  setenv("KESTRIN_ADHOC_PEERS", list.c_str(), 1);
}

void NetConsolesTest::forget_station() {
  unsetenv("KESTRIN_ADHOC_BIND");
  unsetenv("KESTRIN_ADHOC_PEERS");
}

bool NetConsolesTest::end_child(pid_t pid, int wall_ms, int* status) {
  pid_t done = 0;
  // waitpid with WNOHANG returns 0 while the child still runs, so each miss costs 10 ms: a wall_ms
  // of 1000 allows 100 polls, and one below 10 goes straight to the kill.
  for (int i = 0; i < wall_ms / 10 && done == 0; ++i) {
    done = waitpid(pid, status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done != 0) return true;
  kill(pid, SIGKILL);
  // The blocking wait reaps the killed child, so no zombie is left and status reports the signal.
  waitpid(pid, status, 0);
  return false;
}

void NetConsolesTest::play(bool host) {
  host_ = host;
  m.poke_str(g_Config.addr + 808, host ? "Hosty" : "Guesty");
  // The sides fill their sets with different bits, so a union of both reads 0x81 in each byte and
  // differs from either side's own.
  m.fake(NetAircraft_InitAllowed, [this](Game) {
    for (u32 k = 0; k < kNetAllowedSetBytes; ++k) m.poke<u8>(kNetAllowedSetAddr + k, host_ ? 0x01 : 0x80);
  });
  const u32 entry = m.function<void()>("game", [this](Game g) { run(g); });
  m.start_thread("game", entry, 0x20);
  m.run_threads();
}

void NetConsolesTest::run(Game g) {
  const auto end = std::chrono::steady_clock::now() + time_limit_;
  const u8 done_state = host_ ? kNetStateHostSetup : kNetStateClientSetup;
  NetTask_Handler(g, task(), MSG_CREATE, 0);
  s32 start_pause = 0;
  while (std::chrono::steady_clock::now() < end) {
    const NetTaskWorkP w = work();
    // Leaving for the set-up state already counts as done, so the loop stops without updating the
    // task again.
    if (w->state == done_state || (w->phase == kNetPhaseLeave && w->next_state == done_state)) break;
    if (w->state == kNetStateError) break;
    script(g, w, start_pause);
    NetTask_Handler(g, task(), MSG_UPDATE, 0);
    after_frame();
    threadman_block_us(kConsolesFrameUs);  // the frame: the service's threads run
    std::this_thread::sleep_for(kConsolesFrameWall);
  }
  // Read before the network calls below, so that the shutdown can't alter the recorded outcome.
  reached = work()->state;
  next = work()->next_state;
  error = work()->error_code;
  before_leave();
  // The network ends, so that the service's threads end with the scenario.
  Net_Leave(g);
  Adhoc_Disconnect(g, g_NetAdhoc.ptr());
  Adhoc_Term(g, g_NetAdhoc.ptr());
}

void NetConsolesTest::script(Game g, NetTaskWorkP w, s32& start_pause) {
  confirm = false;
  if (w->state == kNetStateEntry && w->phase == 2 && w->child_result == 0) {
    m.poke<u32>(kConsolesChoice + 4, 2);
    m.poke<s16>(kConsolesChoice + 10, host_ ? 0 : 1);
    NetTask_Handler(g, task(), MSG_CHILD_RESULT, kConsolesChoice);
    window_of(w->windows[0])->alive = false;  // a chosen menu closes itself
  }
  if (host_ && w->state == kNetStateRecruit) {
    if (w->phase == 2) confirm = g_NetSession->player_count > 1;
    // The count rises only in phase 19, so the press first comes on the 31st such frame, when 31 >
    // 30.
    if (w->phase == 19) confirm = ++start_pause > kConsolesStartPause;
  }
  if (!host_ && w->state == kNetStateHostList && w->phase == 2) confirm = w->request_pending == 1;
}

}  // namespace net_test
