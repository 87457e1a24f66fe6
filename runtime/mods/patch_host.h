// What the game patches (the 60 FPS mode, time control, the quality-of-life controls and
// rumble) take from the runtime besides guest memory: the emulated vblank count and the hook
// installer. Tests replace them to move the clock by hand and to make a hook fail.
#pragma once
#include "runtime/core/recomp.h"

// The number of vblanks of the emulated clock so far.
u64 patch_vblank_count();
// hook_install (runtime/core/hle.h), or the test's replacement.
int patch_hook_install(u32 addr, RecompFn fn, RecompFn* previous);

using PatchVblankClock = u64 (*)();
using PatchHookInstaller = int (*)(u32 addr, RecompFn fn, RecompFn* previous);
// Null puts the runtime's own back.
void patch_set_vblank_clock(PatchVblankClock clock);
void patch_set_hook_installer(PatchHookInstaller install);
