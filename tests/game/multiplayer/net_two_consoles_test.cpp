// Two consoles, two programs: a host and a client run the multiplayer task on the runtime's
// network service over 127.0.0.1, from the start through the lobby (the join request, the
// acceptance, the session block) and the handshake in the match group to the aircraft
// exchange, each ending with the other's allowed aircraft merged into its own set.
//
// The menus and buttons are scripted (net_consoles_fixture.h). Both programs bind 127.0.0.1 on
// ports the system picks; every wait is bounded in wall time and the client program is ended
// by its pid.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/net_session.h"
#include "game/multiplayer/setup/match_setup.h"
#include "tests/game/multiplayer/net_consoles_fixture.h"

namespace {

using namespace net_test;

class NetTwoConsoles : public NetConsolesTest {
 protected:
  NetTwoConsoles() : NetConsolesTest(std::chrono::seconds(20)) {}
};

TEST_F(NetTwoConsoles, HostAndClientGoFromTheStartThroughTheLobbyToTheAircraftExchange) {
  const u16 host_port = free_port();
  const u16 client_port = free_port();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    station(client_port, {host_port});
    play(false);
    EXPECT_EQ(next, kNetStateClientSetup) << "state " << int(reached) << ", error " << error;
    EXPECT_EQ(m.peek<u8>(kNetAllowedSetAddr), 0x81);
    EXPECT_EQ(g_NetSession->player_count, 2);
    EXPECT_EQ(m.peek_str(Net_GetPlayerName(g(), 0).addr()), "Hosty");
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  station(host_port, {client_port});
  play(true);
  EXPECT_EQ(next, kNetStateHostSetup) << "state " << int(reached) << ", error " << error;
  EXPECT_EQ(m.peek<u8>(kNetAllowedSetAddr), 0x81);
  EXPECT_EQ(m.peek_str(g_NetSession.addr + 4 + 36 + 20), "Guesty");
  forget_station();

  int status = 0;
  if (!end_child(pid, 10000, &status)) FAIL() << "the client program did not end within 10 s of the host";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client's checks failed (its output above)";
}

}  // namespace
