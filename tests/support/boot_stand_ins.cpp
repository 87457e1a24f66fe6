#include "tests/support/boot_stand_ins.h"

#include <cstdio>

#include "runtime/core/stand_ins.h"
#include "tests/support/synthetic_game.h"

namespace {

// The front end's first screen on the synthetic disc: its class handler logs each message.
void first_screen(GuestContext* ctx, u8*) {
  std::printf("[screen 4] object %08x message %u\n", ctx->a0(), ctx->a1());
  ctx->v0() = 0;
}

// A stand-in at addr under name, owned by owner: each call is noted for the list the run prints
// at its end, then runs body.
#define STAND_IN_AT(at, name, owner, body)            \
  BootStandIn {                                       \
    at, name, owner, [](GuestContext* ctx, u8* ram) { \
      stand_in_reached(name, owner);                  \
      body(ctx, ram);                                 \
    }                                                 \
  }
// A stand-in for a declared game function without a body.
#define STAND_IN(fn, owner, body) STAND_IN_AT(GAME_FN_TYPE(fn)::addr, #fn, owner, body)

}  // namespace

const std::vector<BootStandIn>& boot_stand_ins() {
  static const std::vector<BootStandIn> k_stand_ins = {
      STAND_IN_AT(SyntheticGame::kFirstScreenHandlerAddr, "g_ObjClassTable[4]: FrontEnd_FirstScreenStandIn",
                  "issue 128, the front end's road", first_screen),
  };
  return k_stand_ins;
}
