// The mod loader: the per-mod replacement and new-resource folders staged into the mod heap.
#pragma once
#include "runtime/core/guest_context.h"

// Per-vblank mod work (frame counter, resource-lookup trace, re-appending new records after a
// registry reset); nothing when no mod staged anything. Called by the display's vblank work.
void mod_tick(GuestContext* ctx, u8* ram);
