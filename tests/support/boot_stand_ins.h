// Stand-ins for the game functions the boot and its first frames reach that have no body yet,
// each doing the least the run needs: here, nothing. The test build registers them when it
// boots the game's own entry; the in-process boot test installs them on its machine. A stand-in
// goes when its function's body lands.
#pragma once
#include <vector>

#include "runtime/core/recomp.h"

struct BootStandIn {
  u32 addr;
  const char* name;
  RecompFn fn;
};
const std::vector<BootStandIn>& boot_stand_ins();
