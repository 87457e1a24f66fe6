// The program's wiring diagram. No layer calls the layers above it: where a lower layer needs
// one of them it offers a door (a setter taking a function, or a services record), and this
// module is the one place that puts something behind each door. Reading it shows how the
// program fits together.
#pragma once
#include "runtime/core/guest_context.h"

// Installs everything below, before the presenter starts (it calls its services as it starts).
void wiring_install();

// ---- the vblank sequence -----------------------------------------------------------------
// Has the scheduler run display_vblank_work at every vblank (the core's door,
// display_set_vblank).
void display_install();
// One vblank, in this order: the display's vblank and scanline counts; the mod layer's
// per-frame work (vlm_api_set_context, mod_tick, script_tick, vlm_api_tick); the display's
// frame: ge_set_frame, pacing, frame dump, frame skip and present, statistics, the GE's
// callbacks and the guest's vblank interrupt handlers.
void display_vblank_work(GuestContext* ctx, u8* ram);
