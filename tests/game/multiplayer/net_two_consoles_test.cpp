// Two consoles, two programs: a host and a client run the multiplayer task on the runtime's
// network service over 127.0.0.1, from the start through the lobby (the join request, the
// acceptance, the session block) and the handshake in the match group to the aircraft
// exchange, each ending with the other's allowed aircraft merged into its own set.
//
// The menus and buttons are scripted: the host chooses to host and starts as soon as a second
// member is in (after a pause a person would make), the client chooses to join and asks to
// join the first host it lists. Both programs bind 127.0.0.1 on ports the system picks; every
// wait is bounded in wall time and the client program is ended by its pid.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/net_session.h"
#include "game/multiplayer/setup/match_setup.h"
#include "runtime/core/threadman.h"
#include "runtime/platform/udp.h"
#include "tests/game/multiplayer/net_task_fixture.h"

namespace {

using namespace net_test;

constexpr u32 kTwoConsolesChoice = 0x08964000;  // the entry menu's child result record
constexpr s32 kTwoConsolesFrameUs = 16667;
constexpr auto kTwoConsolesFrameWall = std::chrono::milliseconds(6);
constexpr auto kTwoConsolesTimeLimit = std::chrono::seconds(20);
constexpr s32 kTwoConsolesStartPause = 30;  // frames the host's user takes to confirm the start

u16 two_consoles_free_port() {
  UdpSocket s;
  EXPECT_TRUE(s.open({0x7F000001, 0}));
  return s.local_port();
}

class NetTwoConsoles : public NetTaskTest {
 protected:
  NetTwoConsoles() { scripted_platform = false; }

  void SetUp() override {
    NetTaskTest::SetUp();
    // The client callback's case table as a disc holds it.
    for (u32 e = 0; e < 11; ++e)
      m.poke<u32>(g_AdhocClientEventTable.addr + 4 * e, 0x08965000 + 0x10 * ((k_AdhocClientEventCases[e] + 8) % 9));
    m.poke_str(k_NetGroupNameFormat.addr(), "K%02X%02X%02X");
    m.poke_str(k_NetPlayerNameFormat.addr(), "%s");
    m.poke_str(k_AdhocProductCode.addr, "KSTR00001");
    for (u32 i = 0; i < 6; ++i) m.poke<u8>(k_AdhocPdpDefaultDest.addr + i, 0xFF);
    Net_FileCtor(g());  // the start-up's construction of the sockets
    NetLobby_GlobalCtor(g());
  }

  // The console's side, run as the game's thread until the set-up state or the time limit.
  void play(bool host) {
    host_ = host;
    m.poke_str(g_Config.addr + 808, host ? "Hosty" : "Guesty");
    m.fake(NetAircraft_InitAllowed, [this](Game) {
      for (u32 k = 0; k < kNetAllowedSetBytes; ++k) m.poke<u8>(kNetAllowedSetAddr + k, host_ ? 0x01 : 0x80);
    });
    const u32 entry = m.function<void()>("game", [this](Game g) { run(g); });
    m.start_thread("game", entry, 0x20);
    m.run_threads();
  }

  void run(Game g) {
    const auto end = std::chrono::steady_clock::now() + kTwoConsolesTimeLimit;
    const u8 done_state = host_ ? kNetStateHostSetup : kNetStateClientSetup;
    NetTask_Handler(g, task(), MSG_CREATE, 0);
    s32 start_pause = 0;
    while (std::chrono::steady_clock::now() < end) {
      const NetTaskWorkP w = work();
      if (w->state == done_state || (w->phase == kNetPhaseLeave && w->next_state == done_state)) break;
      if (w->state == kNetStateError) break;
      script(g, w, start_pause);
      NetTask_Handler(g, task(), MSG_UPDATE, 0);
      threadman_block_us(kTwoConsolesFrameUs);  // the frame: the service's threads run
      std::this_thread::sleep_for(kTwoConsolesFrameWall);
    }
    reached = work()->state;
    next = work()->next_state;
    error = work()->error_code;
    // The network ends, so that the service's threads end with the scenario.
    Net_Leave(g);
    Adhoc_Disconnect(g, g_NetAdhoc.ptr());
    Adhoc_Term(g, g_NetAdhoc.ptr());
  }

  // What the user does on each screen.
  void script(Game g, NetTaskWorkP w, s32& start_pause) {
    confirm = false;
    if (w->state == kNetStateEntry && w->phase == 2 && w->child_result == 0) {
      m.poke<u32>(kTwoConsolesChoice + 4, 2);
      m.poke<s16>(kTwoConsolesChoice + 10, host_ ? 0 : 1);
      NetTask_Handler(g, task(), MSG_CHILD_RESULT, kTwoConsolesChoice);
      window_of(w->windows[0])->alive = false;  // a chosen menu closes itself
    }
    if (host_ && w->state == kNetStateRecruit) {
      if (w->phase == 2) confirm = g_NetSession->player_count > 1;
      if (w->phase == 19) confirm = ++start_pause > kTwoConsolesStartPause;
    }
    if (!host_ && w->state == kNetStateHostList && w->phase == 2) confirm = w->request_pending == 1;
  }

  bool host_ = false;
  u8 reached = 0, next = 0;
  s32 error = 0;
};

TEST_F(NetTwoConsoles, HostAndClientGoFromTheStartThroughTheLobbyToTheAircraftExchange) {
  const u16 host_port = two_consoles_free_port();
  const u16 client_port = two_consoles_free_port();
  const auto station = [](u16 port, u16 peer) {
    setenv("KESTRIN_ADHOC_BIND", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    setenv("KESTRIN_ADHOC_PEERS", ("127.0.0.1:" + std::to_string(peer)).c_str(), 1);
  };
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    station(client_port, host_port);
    play(false);
    EXPECT_EQ(next, kNetStateClientSetup) << "state " << int(reached) << ", error " << error;
    EXPECT_EQ(m.peek<u8>(kNetAllowedSetAddr), 0x81);
    EXPECT_EQ(g_NetSession->player_count, 2);
    EXPECT_EQ(m.peek_str(Net_GetPlayerName(g(), 0).addr()), "Hosty");
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  station(host_port, client_port);
  play(true);
  EXPECT_EQ(next, kNetStateHostSetup) << "state " << int(reached) << ", error " << error;
  EXPECT_EQ(m.peek<u8>(kNetAllowedSetAddr), 0x81);
  EXPECT_EQ(m.peek_str(g_NetSession.addr + 4 + 36 + 20), "Guesty");
  unsetenv("KESTRIN_ADHOC_BIND");
  unsetenv("KESTRIN_ADHOC_PEERS");

  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 1000 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the client program did not end within 10 s of the host";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client's checks failed (its output above)";
}

}  // namespace
