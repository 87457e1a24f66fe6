/*
 * Passes vblank queries and hook installs to a replacement function while one is set, otherwise to
 * the runtime's own; both pointers start null, so the runtime's serve by default.
 */
#include "runtime/mods/patch_host.h"

#include "runtime/core/hle.h"
#include "runtime/core/threadman.h"

namespace {
PatchVblankClock s_clock = nullptr;
PatchHookInstaller s_install = nullptr;
}  // namespace

u64 patch_vblank_count() { return s_clock ? s_clock() : threadman_vblank_count(); }

int patch_hook_install(u32 addr, RecompFn fn, RecompFn* previous) {
  return s_install ? s_install(addr, fn, previous) : hook_install(addr, fn, previous);
}

void patch_set_vblank_clock(PatchVblankClock clock) { s_clock = clock; }
void patch_set_hook_installer(PatchHookInstaller install) { s_install = install; }
