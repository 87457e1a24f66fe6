#include "tests/support/boot_stand_ins.h"

const std::vector<BootStandIn>& boot_stand_ins() {
  static const std::vector<BootStandIn> k_stand_ins = {};
  return k_stand_ins;
}
