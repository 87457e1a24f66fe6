#include <cstdio>

#include "runtime/core/hle.h"

int hook_available() { return 1; }

int hook_index(u32 addr) { return func_index(addr); }

int hook_install(u32 addr, RecompFn fn, RecompFn* previous) {
  int i = hook_index(addr);
  if (i < 0) {
    std::fprintf(stderr, "[hook] %08x is not a recompiled function\n", addr);
    return -1;
  }
  if (previous) *previous = g_func_ptr[i];
  g_func_ptr[i] = fn;
  return 0;
}
