// The mod loader: the per-mod replacement and new-resource folders staged into the mod heap.
#pragma once
#include "runtime/core/guest_context.h"

// Start-up, after vlm_api_init: stages the mods folder's files (KESTRIN_MODS, default "mods")
// into the mod heap. The result is not examined.
int mod_init(u8* ram);

// Per-vblank mod work (frame counter, resource-lookup trace, re-appending new records after a
// registry reset); nothing when no mod staged anything. Called by the display's vblank work.
void mod_tick(GuestContext* ctx, u8* ram);
