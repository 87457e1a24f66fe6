// The game flow's tests: the game machine with the runtime's OS under it where threads run,
// fakes at the addresses of the functions the flow calls, and OS calls recorded on their way
// to the runtime's handlers.
#pragma once
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "game/flow/frame_driver.h"
#include "game/flow/game_boot.h"
#include "game/flow/sequence.h"
#include "tests/support/game_machine.h"

class FlowTest : public GameTest {
 protected:
  Game g() { return m.game(); }

  // An OS import recorded in the machine's trace and passed on to the runtime's handler: the
  // call's arguments are kept, the handler's result is the game's.
  template <u32 Stub, typename R, typename... A>
  FakeCalls<A...>& pass(const OsFn<Stub, R(A...)>& fn) {
    const HleHandler real = m.real_handler(fn);
    return m.fake(fn, [real](Game g, A...) -> R {
      real(g.ctx, g_ram);
      if constexpr (!std::is_void_v<R>) return static_cast<R>(g.ctx->r[R_V0]);
    });
  }

  // The names in the machine's trace that are in `names`, in call order.
  std::vector<std::string> trace_of(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const std::string& t : m.trace)
      for (const std::string& n : names)
        if (t == n) out.push_back(t);
    return out;
  }
};
