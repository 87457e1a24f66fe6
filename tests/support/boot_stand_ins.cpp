#include "tests/support/boot_stand_ins.h"

#include "game/flow/sequence.h"

namespace {

void nothing(GuestContext*, u8*) {}
#define STAND_IN(fn, body) \
  BootStandIn { GAME_FN_TYPE(fn)::addr, #fn, body }

}  // namespace

const std::vector<BootStandIn>& boot_stand_ins() {
  static const std::vector<BootStandIn> k_stand_ins = {
      STAND_IN(Seq_BootLoadState, nothing),
  };
  return k_stand_ins;
}
