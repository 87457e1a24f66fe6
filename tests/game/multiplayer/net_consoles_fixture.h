// Two consoles, two programs: the fixture of the tests in which a host and a client run the
// multiplayer task on the runtime's network service over 127.0.0.1, from the start through the
// lobby (the join request, the acceptance, the session block) and the handshake in the match
// group to the aircraft exchange, each ending with the other's allowed aircraft merged into its
// own set.
//
// The menus and buttons are scripted: the host chooses to host and starts as soon as a second
// member is in (after a pause a person would make), the client chooses to join and asks to
// join the first host it lists. The test forks the second program, names each program's
// station (station()), runs each side (play()) and ends the child by its pid (end_child()).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <vector>

#include "tests/game/multiplayer/net_task_fixture.h"

namespace net_test {

class NetConsolesTest : public NetTaskTest {
 protected:
  // `time_limit`: the wall time a side plays at most before it stops where it is.
  explicit NetConsolesTest(std::chrono::seconds time_limit) : time_limit_(time_limit) { scripted_platform = false; }

  // The disc's words the lobby reads: the client callback's case table, the group and player
  // name formats, the product code, the default destination; then the sockets and the lobby
  // constructed as at start-up.
  void SetUp() override;

  // A port of 127.0.0.1 free a moment ago.
  static u16 free_port();
  // This program's station: bound to 127.0.0.1:port, hearing the given ports of 127.0.0.1.
  static void station(u16 port, const std::vector<u16>& peers);
  // Forgets the station's setting once its side has played.
  static void forget_station();
  // Ends a child program: waits up to `wall_ms` for it, then kills it by its pid. False when it
  // had to be killed.
  static bool end_child(pid_t pid, int wall_ms, int* status);

  // The console's side, run as the game's thread until the set-up state or the time limit.
  void play(bool host);

  // Called after every frame of the task, and once after the last, before the network ends.
  virtual void after_frame() {}
  virtual void before_leave() {}

  bool host_ = false;
  // Where the side stopped: the task's state, the state it was leaving for, its error code.
  u8 reached = 0, next = 0;
  s32 error = 0;

 private:
  void run(Game g);
  // What the user does on each screen.
  void script(Game g, NetTaskWorkP w, s32& start_pause);

  std::chrono::seconds time_limit_;
};

}  // namespace net_test
