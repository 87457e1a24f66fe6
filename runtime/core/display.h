// Display and vblank: what the scheduler calls of the display service.
#pragma once
#include "runtime/core/guest_context.h"

// The work of one vblank, run by the scheduler on its interrupt context: mod and script
// ticks, frame pacing, presenting the displayed framebuffer, queued GE callbacks and the
// guest's vblank interrupt handlers.
void display_vblank(GuestContext* intr_ctx, u8* ram);
// Emulated microseconds between two vblanks.
u64 display_frame_us();
