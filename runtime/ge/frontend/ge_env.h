// The GE's diagnostic and behaviour switches, read from the environment.
#pragma once
#include <cstdlib>
#include <cstring>

// A switch that counts when it is set at all, read once into cache (-1: not read yet).
inline bool ge_env_once(int& cache, const char* name) {
  if (cache < 0) cache = std::getenv(name) != nullptr;
  return cache != 0;
}

// A switch that is on when set, not empty and not "0".
inline bool ge_env_on(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::strcmp(v, "0") != 0;
}
