#include "tests/support/boot_stand_ins.h"

#include "runtime/core/stand_ins.h"
#include "tests/support/synthetic_game.h"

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

const std::vector<BootStandIn>& boot_stand_ins() {
  // The road passes through no stand-in today: every function it reaches has its body.
  static const std::vector<BootStandIn> k_stand_ins = {};
  return k_stand_ins;
}
