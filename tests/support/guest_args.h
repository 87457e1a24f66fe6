// Arguments of a call placed as the game's own calls place them.
#pragma once
#include "runtime/core/guest_abi.h"

// Places the arguments of a call on c, in order, through the guest convention's writer; sp must
// already be the callee's entry sp.
template <typename... X>
void put_args(GuestContext* c, X... x) {
  guest_abi::ArgWriter w(c);
  (w.put(x), ...);
}
