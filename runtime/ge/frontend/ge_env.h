// The GE's diagnostic and behaviour switches (runtime/platform/switches.inc), in the two ways
// the GE reads them.
#pragma once
#include <cstring>

#include "runtime/platform/switches.h"

// A switch that counts when it is set at all, read once into cache (-1: not read yet).
inline bool ge_env_once(int& cache, Switch s) {
  if (cache < 0) cache = switch_value(s) != nullptr;
  return cache != 0;
}

// A switch that is on when set, not empty and not "0".
inline bool ge_env_on(Switch s) {
  const char* v = switch_value(s);
  return v && *v && std::strcmp(v, "0") != 0;
}
