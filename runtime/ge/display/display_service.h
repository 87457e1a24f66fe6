// The PSP display service (sceDisplay): the displayed framebuffer, the vblank and scanline
// counts, and the display's part of every vblank: presenting the displayed framebuffer (frame
// skip, the backend's own present path or guest memory), frame dumps, wall-clock pacing, the
// "[fps]" line, the queued GE callbacks and the guest's vblank interrupt handlers. The vblank
// sequence that runs it around the mod layer's per-frame work is the program's wiring
// (app/wiring.cpp); the scheduler in the core reaches it through display_set_vblank.
//
//   display_service.cpp   display state, the display's parts of a vblank, the sceDisplay handlers
//   display_pacing.cpp    the host clock (replaceable by tests), pacing, the "[fps]" statistics
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/core/os_table.h"

// ---- the service (display_service.cpp) ---------------------------------------------------
// Forgets the display, pacing and statistics state and the clock override (tests).
void display_reset();
// The display's two parts of a vblank. display_vblank_count: the vblank and scanline counts.
// display_vblank_frame, in this order: ge_set_frame; pacing; frame dump; frame skip and
// present; statistics; GE callbacks; vblank sub-interrupt handlers.
void display_vblank_count();
void display_vblank_frame(GuestContext* ctx, u8* ram);
// Vblanks seen by the display.
u32 display_vcount();
// Frames the game has shown (sceDisplaySetFrameBuf calls).
u32 display_game_frames();

// The sceDisplay handlers are declared with every OS function in os_table.h.

// Where the display shows a frame the GE backend does not show itself (its present_frame,
// ../ge_backend.h), and learns whether a window is live: the host's presenter, handed over at
// start-up. Without one (tests, tools) nothing is shown, the run goes on and no window is live.
struct DisplayPresenter {
  // Shows the framebuffer at fb_addr from guest memory: stride in pixels, format the display
  // pixel format, width and height the display mode. 0 when the user asked to quit.
  int (*show_frame)(u8* ram, u32 fb_addr, u32 stride, u32 format, s32 width, s32 height);
  // 1 while the window is live.
  int (*window_live)();
};
void display_set_presenter(const DisplayPresenter* presenter);  // copied; null: none
// 1 while the presenter's window is live (0 without a presenter).
int display_window_live();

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
