// The PSP display service (sceDisplay): the displayed framebuffer, the vblank and scanline
// counts, and the display's part of every vblank: the frame to show (frame skip, the backend's
// own picture or guest memory), frame dumps, wall-clock pacing, the "[fps]" line, the queued GE
// callbacks and the guest's vblank interrupt handlers. The vblank sequence that runs it around
// the mod layer's per-frame work and the presenter's showing of the frame is the program's
// wiring (app/wiring.cpp); the scheduler in the core reaches it through display_set_vblank.
//
//   display_service.cpp   display state, the display's parts of a vblank, the sceDisplay handlers
//   display_pacing.cpp    the host clock (replaceable by tests), pacing, the "[fps]" statistics
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/core/os_table.h"
#include "runtime/ge/ge_backend.h"

// ---- the service (display_service.cpp) ---------------------------------------------------
// Forgets the display, pacing and statistics state and the clock override (tests).
void display_reset();
// The frame a vblank shows: the displayed framebuffer in guest memory (address, stride in pixels,
// display pixel format, the display mode's size), or the GE backend's own picture of it.
struct DisplayShownFrame {
  u32 addr, stride, format;
  s32 width, height;
  bool from_backend;       // picture holds the frame; else guest memory does
  GeFramePicture picture;  // the backend's picture (from_backend)
};
// The display's parts of a vblank. display_vblank_count: the vblank and scanline counts.
// display_vblank_begin, in this order: ge_set_frame; pacing; frame dump; frame skip; then,
// true with *shown when this vblank shows a frame: the backend's picture when it has one
// (ge_backend_share_frame), else guest memory, whose picture hash and named moment are taken
// here (the backend takes its own). The presenter then shows it. display_vblank_end:
// statistics; GE callbacks; vblank sub-interrupt handlers.
void display_vblank_count();
bool display_vblank_begin(u8* ram, DisplayShownFrame* shown);
void display_vblank_end(GuestContext* ctx, u8* ram);
// Vblanks seen by the display.
u32 display_vcount();
// Frames the game has shown (sceDisplaySetFrameBuf calls).
u32 display_game_frames();

// The sceDisplay handlers are declared with every OS function in os_table.h.

// Whether the presenter's window is live: the presenter says so when it opens and when it ends
// (false until then: tests and tools run without one).
void display_set_window_live(bool live);
bool display_window_live();

// The door of the 60 FPS mode's flip: opened, the next sceDisplayWaitVblankStart of the thread
// that opened it returns at once (the flip of a paced frame then shows it at the next vblank
// without waiting for it); closed, or once used, every wait waits. The game patch that wraps
// the game's flip opens it before the flip and closes it after.
void display_skip_vblank_wait(bool open);

// ---- pacing and statistics (display_pacing.cpp) ------------------------------------------
// The wall clock pacing and statistics read. Tests put a clock of their own in place.
struct DisplayClock {
  u64 (*now_us)();  // monotonic microseconds
  void (*sleep_ms)(u32 ms);
};
void display_set_clock(const DisplayClock* clock);  // null: the host's
// The vblank period at this speed: 1,668,300 / percent microseconds (0 or less counts as
// 100; at least 1).
u64 display_pace_period_us(s32 speed_percent);
// Whether vblanks are paced: the window is live (or the run has none on purpose, see below),
// KESTRIN_UNTHROTTLED (read once) does not begin with "1", and the throttle setting is on.
bool display_pacing_on();
// A run without a window on purpose (SDL's dummy video driver: tests, frame dumps) is paced
// as one with a window; start-up turns this on for such a run. Off by default, so that code
// driving vblanks without the program runs them at once.
void display_pace_without_window(bool on);
// One paced vblank: waits until the next target of a schedule one period apart (sleeping
// while more than 2 ms ahead, spinning for the rest), then moves the target on by a period.
// With no schedule yet, or more than four periods behind, starts a new one without waiting.
void display_pace(u64 period_us);
// Drops the schedule: the next paced vblank starts a new one.
void display_pace_stop();
// The statistics step of a vblank: every 60 vblanks, and at most once a second of wall time,
// the "[fps]" line on standard error covering the vblanks since the last one (the first such
// point only takes the time).
void display_stats(u32 vcount, u32 game_frames);
// Forgets the schedule, the statistics and the clock override.
void display_pacing_reset();
