/*
 * Checks hook lists and installs them as a unit through patch_hook_install, whose 0 means success.
 */
#include "game/patches/hook.h"

#include "runtime/core/hle.h"

bool patch_hooks_present(std::span<const PatchHook> hooks) {
  for (const PatchHook& h : hooks)
    if (hook_index(h.addr) < 0) return false;
  return true;
}

bool patch_hooks_install(std::span<const PatchHook> hooks) {
  for (size_t i = 0; i < hooks.size(); ++i) {
    if (patch_hook_install(hooks[i].addr, hooks[i].wrapper, hooks[i].replaced) == 0) continue;
    // Hooks sharing an address chain, so only reverse order ends on the first one's replaced
    // function.
    for (size_t j = i; j-- > 0;) patch_hook_install(hooks[j].addr, *hooks[j].replaced, nullptr);
    for (const PatchHook& h : hooks) *h.replaced = nullptr;
    return false;
  }
  return true;
}
