// Display and vblank: what the scheduler calls of the display service.
//
// The display service lives above the core (runtime/ge/display: it presents and runs the GE's
// callbacks), and a vblank also runs the mod layer's per-frame work: start-up installs the
// vblank sequence here with display_install() (app/wiring.h). Until then, and in tests that
// have no display, a vblank only runs the guest's vblank interrupt handlers.
#pragma once
#include "runtime/core/guest_context.h"

// The work of one vblank, run by the scheduler on its interrupt context: the installed
// display service's, else the vblank sub-interrupt handlers alone.
void display_vblank(GuestContext* intr_ctx, u8* ram);
// Emulated microseconds between two vblanks.
u64 display_frame_us();

using DisplayVblankFn = void (*)(GuestContext* intr_ctx, u8* ram);
// Installs the vblank work (null: back to the interrupt handlers alone).
void display_set_vblank(DisplayVblankFn fn);
