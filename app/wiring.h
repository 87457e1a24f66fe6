// The program's wiring diagram. No layer calls the layers above it: where a lower layer needs
// one of them it offers a door (a setter taking a function, or a record of functions), and this
// module is the one place that puts something behind each door. Reading it shows how the
// program fits together.
#pragma once
#include "runtime/core/guest_context.h"

// Installs everything below, before the presenter starts.
void wiring_install();

// ---- the vblank sequence -----------------------------------------------------------------
// Has the scheduler run display_vblank_work at every vblank (the core's door,
// display_set_vblank).
void display_install();
// One vblank, in this order: the display's vblank and scanline counts; the mod layer's
// per-frame work (vlm_api_set_context, mod_tick, script_tick, vlm_api_tick); the display's
// frame (display_vblank_begin: ge_set_frame, pacing, frame dump, frame skip and the frame to
// show); the presenter showing it (present_vblank_frame, which polls the input); the display's
// end (statistics, the GE's callbacks and the guest's vblank interrupt handlers). Every call
// goes down a layer.
void display_vblank_work(GuestContext* ctx, u8* ram);
