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
  const RecompFn replaced = g_func_ptr[i];
  if (previous) *previous = replaced;
  g_func_ptr[i] = fn;
  // A function the game reaches through a word of its image (a class's handler in the class
  // table) stands at that word's address too: the hook covers it there, where it holds what
  // the hook replaced (the same function, or the same chain of hooks).
  for (const u32 addr : func_word_addresses(addr)) {
    const int j = hook_index(addr);
    if (j >= 0 && g_func_ptr[j] == replaced) g_func_ptr[j] = fn;
  }
  return 0;
}
