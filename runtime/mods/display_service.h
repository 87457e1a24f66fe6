// The PSP display service (sceDisplay) and the work of every vblank: the mod layer's tick,
// wall-clock pacing, frame dumps, frame skip, presenting the displayed framebuffer, the "[fps]"
// line, the queued GE callbacks and the guest's vblank interrupt handlers.
//
// It lives with the mod layer because that is the lowest layer that may call everything a
// vblank does; the scheduler in the core reaches it through display_set_vblank.
//
//   display_service.cpp   display state, the vblank work, the sceDisplay handlers
//   display_pacing.cpp    the host clock (replaceable by tests), pacing, the "[fps]" statistics
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/core/os_table.h"

// ---- the service (display_service.cpp) ---------------------------------------------------
// Start-up calls this once: the scheduler's vblanks then run display_vblank_work.
void display_install();
// Forgets the display, pacing and statistics state and the clock override (tests).
void display_reset();
// One vblank, in this order: vblank and scanline counts; vlm_api_set_context, mod_tick,
// script_tick, vlm_api_tick; ge_set_frame; pacing; frame dump; frame skip and present;
// statistics; GE callbacks; vblank sub-interrupt handlers.
void display_vblank_work(GuestContext* ctx, u8* ram);
// Vblanks seen by the display.
u32 display_vcount();
// Frames the game has shown (sceDisplaySetFrameBuf calls).
u32 display_game_frames();

// The sceDisplay handlers are declared with every OS function in os_table.h.

// Where the game's flip routine calls sceDisplayWaitVblankStart; with the 60 FPS mode on and
// its flag word (fp + 4) at 1 the call does not wait.
inline constexpr u32 kFlipWaitReturnAddr = 0x089E1708;

// ---- pacing and statistics (display_pacing.cpp) ------------------------------------------
// The wall clock pacing and statistics read. Tests put a clock of their own in place.
struct DisplayClock {
  u64 (*now_us)();         // monotonic microseconds
  void (*sleep_ms)(u32 ms);
};
void display_set_clock(const DisplayClock* clock);  // null: the host's
// The vblank period at this speed: 1,668,300 / percent microseconds (0 or less counts as
// 100; at least 1).
u64 display_pace_period_us(s32 speed_percent);
// Whether vblanks are paced: the window is live, KESTRIN_UNTHROTTLED (read once) does not
// begin with "1", and the throttle setting is on.
bool display_pacing_on();
// One paced vblank: waits until the next target of a schedule one period apart (sleeping
// while more than 2 ms ahead, spinning for the rest), then moves the target on by a period.
// With no schedule yet, or more than four periods behind, starts a new one without waiting.
void display_pace(u64 period_us);
// Drops the schedule: the next paced vblank starts a new one.
void display_pace_stop();
// The statistics step of a vblank: every 60 vblanks the "[fps]" line on standard error (the
// first such point only takes the time).
void display_stats(u32 vcount, u32 game_frames);
// Forgets the schedule, the statistics and the clock override.
void display_pacing_reset();
