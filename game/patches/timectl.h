// Time control: scales the game's frame delta (KESTRIN_TIME_SCALE, from the update counted by
// KESTRIN_TIME_AFTER on), so that delta-driven motion runs faster, slower or not at all while
// what is counted in frames, the emulated clock and the display keep their rate. Its hook on
// the game's frame-timer update also drives the 60 FPS mode's step accounting.
#pragma once
#include "runtime/core/guest_context.h"

// Start-up: installs the frame-timer hook (at every start) and reads the environment.
// Returns 0, or -1 when the hook could not be installed.
int timectl_init();

// The current scale, 0 to 8 (1 at start).
f32 timectl_scale();
// The scale is 0: delta-driven motion stands still.
bool timectl_frozen();
// Sets the scale, clamped to 0..8; a value that is no number is refused with a message and the
// scale stays.
void timectl_set_scale(f32 scale);

// The wrapper over the game's frame-timer update; a0 is the frame-timer block.
void ov_frame_timer(GuestContext* ctx, u8* ram);

// Back to the state before timectl_init, the hook aside (tests).
void timectl_reset();
