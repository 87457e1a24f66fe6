#include "tests/support/boot_stand_ins.h"

#include <cstdio>

#include "tests/support/synthetic_game.h"

namespace {

// The front end's first screen on the synthetic disc: its class handler logs each message.
void first_screen(GuestContext* ctx, u8*) {
  std::printf("[screen 4] object %08x message %u\n", ctx->a0(), ctx->a1());
  ctx->v0() = 0;
}
#define STAND_IN(fn, body) \
  BootStandIn { GAME_FN_TYPE(fn)::addr, #fn, body }

}  // namespace

const std::vector<BootStandIn>& boot_stand_ins() {
  static const std::vector<BootStandIn> k_stand_ins = {
      BootStandIn{SyntheticGame::kFirstScreenHandlerAddr, "FrontEnd_FirstScreenStandIn", first_screen},
  };
  return k_stand_ins;
}
