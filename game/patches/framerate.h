// The native 60 FPS mode: one engine tick per guest vblank with the game's 30 Hz work kept at
// 30 Hz, while the emulated clock keeps its PSP rate and movies keep the PSP cadence.
//
//   framerate.cpp           the choice of the mode, its hooks, the step accounting, the movie
//                           cadence, the frame gate, the flip and the random sequence
//   framerate_objects.cpp   every object's update a 30 Hz step, but for the classes that run at
//                           every tick (docs/sixty-fps.md: the census of every class and screen)
//   framerate_flight.cpp    the wrappers of the flight's classes that run at every tick: the
//                           player's aircraft and the camera
//   framerate_wrappers.cpp  the wrappers of the game functions whose timing only works at 30 Hz,
//                           the counts of the HUD's and the radio's draws, the multiplayer
//                           task, and the frame loop's play clock and save request
//   framerate_passes.cpp    the wrappers of the sound tick and of the draw passes that move
//                           what they draw
//   framerate_front.cpp     the wrapper of the free-mission screen's draw pass
//   framerate_menu.cpp      the wrappers of the menus' draws (a message's typing, the cursor's
//                           trail) and of the pad's auto-repeat
//   framerate_replay.cpp    the wrappers of the replay's recorder and playback
#pragma once
#include "runtime/core/guest_context.h"

// Start-up: the 60 FPS mode's hooks when KESTRIN_FPS is exactly "60", else the game's own
// 30 FPS. Returns 1 when the mode is on (start-up does not examine it).
int framerate_init(u8* ram);

// True while the 60 FPS mode is on and no movie is playing; the game's flip of a paced frame
// then does not wait for the vblank.
bool framerate_is_60();

// The movie service's listeners (start-up installs them): one call per MPEG instance opened
// and one per instance closed. The change from none open to one and back resets the step
// accounting and the vblank divider.
void framerate_movie_begin();
void framerate_movie_end();

// After every run of the game's frame-timer update (called by time control's hook): replaces
// the measured delta in the block at `block` by the vblanks elapsed since the previous update
// and counts the 30 Hz steps that fell due. Does nothing unless the mode is on and `block` is
// the game's frame-timer block.
void framerate_update_delta(u8* ram, u32 block);

// The wrapper over the game's vblank handler: presets its divider so that the main thread is
// woken at every vblank (every second one during a movie).
void frame_gate_60(GuestContext* ctx, u8* ram);

// The wrapper over the game's flip (VLM_Flip_WaitVBlank_SetFrameBuf): while the mode is on, the
// flip of a paced frame (a1 = 1) has the display let its vblank wait return at once
// (display_skip_vblank_wait); the loading screens' flips (a1 = 0) wait as ever.
void flip_60(GuestContext* ctx, u8* ram);

// Back to the state before framerate_init, hooks aside (tests).
void framerate_reset();
