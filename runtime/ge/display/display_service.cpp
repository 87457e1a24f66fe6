// The display state, the display's parts of every vblank and the sceDisplay handlers (see
// display_service.h).
#include "runtime/ge/display/display_service.h"

#include <bit>

#include "runtime/core/display.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/intrman.h"
#include "runtime/core/os_table.h"
#include "runtime/core/threadman.h"
#include "runtime/ge/diag/ge_diag.h"
#include "runtime/ge/diag/frame_moments.h"
#include "runtime/ge/diag/video_hash.h"
#include "runtime/ge/frontend/ge_list.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/ge_backend.h"
#include "runtime/host/gfx_settings.h"

namespace {

constexpr u32 kScanlinesPerVblank = 286;
constexpr u32 kFramePerSecBits = 0x426FC29F;  // 59.94f

struct DisplayState {
  u32 vcount = 0;
  u32 game_frames = 0;
  u32 framebuf = 0;
  u32 bufwidth = 0;
  u32 pixfmt = 0;
  u32 width = 480, height = 272;
  u64 accumulated_hcount = 0;
  s32 skip_phase = 0;
};

DisplayState s_disp;

// The flip door: open for the thread with this uid (0: no thread, the tests' direct calls).
struct SkipWait {
  bool open = false;
  u32 thread = 0;
};
SkipWait s_skip_wait;
bool s_window_live = false;

// Frame skip: with N > 0 only every (N + 1)-th vblank presents.
bool present_due() {
  const s32 n = g_gfx.frameskip;
  if (n <= 0) {
    s_disp.skip_phase = 0;
    return true;
  }
  const bool due = s_disp.skip_phase == 0;
  s_disp.skip_phase = (s_disp.skip_phase + 1) % (n + 1);
  return due;
}

// The displayed framebuffer as the frame to show: the backend's own picture when it has one,
// else guest memory, whose picture hash and moment are taken here.
void shown_frame(u8* ram, DisplayShownFrame* shown) {
  *shown = DisplayShownFrame{};
  shown->addr = s_disp.framebuf;
  shown->stride = s_disp.bufwidth;
  shown->format = s_disp.pixfmt;
  shown->width = static_cast<s32>(s_disp.width);
  shown->height = static_cast<s32>(s_disp.height);
  if (ge_backend_share_frame(s_disp.framebuf, s_disp.pixfmt, s_disp.bufwidth, &shown->picture) > 0) {
    shown->from_backend = true;
    return;
  }
  video_hash_frame(ram, s_disp.framebuf, s_disp.pixfmt, s_disp.bufwidth);
  frame_moments_frame(ram, s_disp.framebuf, s_disp.pixfmt, s_disp.bufwidth);
}

}  // namespace

void display_set_window_live(bool live) { s_window_live = live; }
bool display_window_live() { return s_window_live; }

void display_skip_vblank_wait(bool open) { s_skip_wait = SkipWait{open, open ? threadman_current_uid() : 0}; }

void display_reset() {
  s_disp = DisplayState{};
  s_skip_wait = SkipWait{};
  display_pacing_reset();
}

u32 display_vcount() { return s_disp.vcount; }
u32 display_game_frames() { return s_disp.game_frames; }

void display_vblank_count() {
  s_disp.vcount += 1;
  s_disp.accumulated_hcount += kScanlinesPerVblank;
}

bool display_vblank_begin(u8* ram, DisplayShownFrame* shown) {
  ge_set_frame(s_disp.vcount);

  if (display_pacing_on())
    display_pace(display_pace_period_us(g_gfx.speed_percent));
  else
    display_pace_stop();

  if (framedump_enabled())
    framedump_frame(ram, s_disp.framebuf, s_disp.bufwidth, s_disp.pixfmt, static_cast<s32>(s_disp.width),
                    static_cast<s32>(s_disp.height));

  if (!present_due()) return false;
  shown_frame(ram, shown);
  return true;
}

void display_vblank_end(GuestContext* ctx, u8* ram) {
  display_stats(s_disp.vcount, s_disp.game_frames);

  ge_deliver_interrupts(ctx, ram);
  intrman_dispatch(ctx, ram, intrman_vblank_intr());
}

// ---- sceDisplay ----------------------------------------------------------------------------

// int sceDisplaySetMode(int mode, int width, int height);
OS_HANDLER(sceDisplaySetMode, s32, s32 mode, s32 width, s32 height) {
  s_disp.width = static_cast<u32>(width);
  s_disp.height = static_cast<u32>(height);
  hle_log("[hle] sceDisplaySetMode(mode=%d, %dx%d)", mode, width, height);
  return 0;
}

// int sceDisplaySetFrameBuf(void* topaddr, int bufferwidth, int pixelformat, int sync);
// Shown at the next vblank; the caller does not wait.
OS_HANDLER(sceDisplaySetFrameBuf, s32, u32 top, s32 buffer_width, s32 pixel_format, s32 sync) {
  s_disp.framebuf = top;
  s_disp.bufwidth = static_cast<u32>(buffer_width);
  s_disp.pixfmt = static_cast<u32>(pixel_format);
  s_disp.game_frames += 1;
  hle_log("[hle] sceDisplaySetFrameBuf(addr=%08x, bufw=%u, fmt=%u, sync=%u)", top, s_disp.bufwidth, s_disp.pixfmt,
          static_cast<u32>(sync));
  return 0;
}

// int sceDisplayGetFrameBuf(void** topaddr, int* bufferwidth, int* pixelformat, int mode);
OS_HANDLER(sceDisplayGetFrameBuf, s32, Ptr<u32> top, Ptr<s32> buffer_width, Ptr<s32> pixel_format, s32 mode) {
  if (top) store<u32>(top, s_disp.framebuf);
  if (buffer_width) store<u32>(buffer_width, s_disp.bufwidth);
  if (pixel_format) store<u32>(pixel_format, s_disp.pixfmt);
  return 0;
}

// int sceDisplayWaitVblankStart(void);
OS_HANDLER(sceDisplayWaitVblankStart, s32) {
  // The flip door: the 60 FPS mode's flip of a paced frame does not wait.
  if (s_skip_wait.open && s_skip_wait.thread == threadman_current_uid()) {
    s_skip_wait = SkipWait{};
    return 0;
  }
  threadman_wait_vblank();
  return 0;
}

// int sceDisplayIsVblank(void);
OS_HANDLER(sceDisplayIsVblank, s32) { return 0; }

// int sceDisplayGetVcount(void);
// The caller then waits 100 us, so that a loop polling the count lets emulated time pass.
OS_HANDLER(sceDisplayGetVcount, u32) {
  const u32 vcount = s_disp.vcount;
  threadman_block_us(100);
  return vcount;
}

// int sceDisplayGetCurrentHcount(void);
OS_HANDLER(sceDisplayGetCurrentHcount, s32) {
  const u64 frame_us = display_frame_us();
  return static_cast<s32>((threadman_now_us() % frame_us) * kScanlinesPerVblank / frame_us);
}

// int sceDisplayGetAccumulatedHcount(void);
OS_HANDLER(sceDisplayGetAccumulatedHcount, s32) { return static_cast<s32>(s_disp.accumulated_hcount); }

// float sceDisplayGetFramePerSec(void);
OS_HANDLER(sceDisplayGetFramePerSec, f32) { return std::bit_cast<f32>(kFramePerSecBits); }
