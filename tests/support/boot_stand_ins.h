// Stand-ins for the game functions the boot and its first frames reach that have no body yet,
// each doing the least the run needs: here, nothing. The test build registers them when it
// boots the game's own entry; the in-process boot test installs them on its machine. Each call
// is noted (runtime/core/stand_ins.h), so that a run lists at its end every stand-in it passed
// through with the work that owns it. A stand-in goes when its function's body lands.
#pragma once
#include <vector>

#include "runtime/core/recomp.h"

struct BootStandIn {
  u32 addr;
  const char* name;
  const char* owner;  // the work whose landing replaces it
  RecompFn fn;
};
const std::vector<BootStandIn>& boot_stand_ins();
