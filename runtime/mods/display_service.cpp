// The display state, the work of every vblank and the sceDisplay handlers (see
// display_service.h).
#include "runtime/mods/display_service.h"

#include <cstring>

#include "runtime/core/display.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/intrman.h"
#include "runtime/core/threadman.h"
#include "runtime/ge/ge_list.h"
#include "runtime/ge/ge_raster.h"
#include "runtime/ge/ge_state.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/host/present.h"
#include "runtime/mods/framerate.h"
#include "runtime/mods/mod_api.h"
#include "runtime/mods/mod_loader.h"
#include "runtime/mods/script_host.h"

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

void result(GuestContext* ctx, u32 v0) {
  ctx->v0() = v0;
  ctx->v1() = 0;
}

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

// Shows the displayed framebuffer through the backend's own path when it takes the frame,
// else from guest memory. A closed window ends the run.
void present(u8* ram) {
  if (ge_gpu_present_fn) {
    const int r = ge_gpu_present_fn(s_disp.framebuf, s_disp.pixfmt, s_disp.bufwidth);
    if (r == 0) return threadman_request_exit();
    if (r > 0) return;
  }
  if (present_frame(ram, s_disp.framebuf, s_disp.bufwidth, s_disp.pixfmt, static_cast<s32>(s_disp.width),
                    static_cast<s32>(s_disp.height)) == 0)
    threadman_request_exit();
}

}  // namespace

void display_install() { display_set_vblank(display_vblank_work); }

void display_reset() {
  s_disp = DisplayState{};
  display_pacing_reset();
}

u32 display_vcount() { return s_disp.vcount; }
u32 display_game_frames() { return s_disp.game_frames; }

void display_vblank_work(GuestContext* ctx, u8* ram) {
  s_disp.vcount += 1;
  s_disp.accumulated_hcount += kScanlinesPerVblank;

  vlm_api_set_context(ctx, ram);
  mod_tick(ctx, ram);
  script_tick(ctx, ram);
  vlm_api_tick(ctx, ram);

  ge_set_frame(s_disp.vcount);

  if (display_pacing_on())
    display_pace(display_pace_period_us(g_gfx.speed_percent));
  else
    display_pace_stop();

  if (framedump_enabled())
    framedump_frame(ram, s_disp.framebuf, s_disp.bufwidth, s_disp.pixfmt, static_cast<s32>(s_disp.width),
                    static_cast<s32>(s_disp.height));

  if (present_due()) present(ram);

  display_stats(s_disp.vcount, s_disp.game_frames);

  ge_deliver_interrupts(ctx, ram);
  intrman_dispatch(ctx, ram, intrman_vblank_intr());
}

// ---- sceDisplay ----------------------------------------------------------------------------

// int sceDisplaySetMode(int mode, int width, int height);
void hle_sceDisplaySetMode(GuestContext* ctx, u8*) {
  s_disp.width = ctx->a1();
  s_disp.height = ctx->a2();
  hle_log("[hle] sceDisplaySetMode(mode=%d, %dx%d)", static_cast<s32>(ctx->a0()), static_cast<s32>(ctx->a1()),
          static_cast<s32>(ctx->a2()));
  result(ctx, 0);
}

// int sceDisplaySetFrameBuf(void* topaddr, int bufferwidth, int pixelformat, int sync);
// Shown at the next vblank; the caller does not wait.
void hle_sceDisplaySetFrameBuf(GuestContext* ctx, u8*) {
  s_disp.framebuf = ctx->a0();
  s_disp.bufwidth = ctx->a1();
  s_disp.pixfmt = ctx->a2();
  s_disp.game_frames += 1;
  hle_log("[hle] sceDisplaySetFrameBuf(addr=%08x, bufw=%u, fmt=%u, sync=%u)", ctx->a0(), ctx->a1(), ctx->a2(),
          ctx->a3());
  result(ctx, 0);
}

// int sceDisplayGetFrameBuf(void** topaddr, int* bufferwidth, int* pixelformat, int mode);
void hle_sceDisplayGetFrameBuf(GuestContext* ctx, u8* ram) {
  if (ctx->a0()) store<u32>(ram, ctx->a0(), s_disp.framebuf);
  if (ctx->a1()) store<u32>(ram, ctx->a1(), s_disp.bufwidth);
  if (ctx->a2()) store<u32>(ram, ctx->a2(), s_disp.pixfmt);
  result(ctx, 0);
}

// int sceDisplayWaitVblankStart(void);
void hle_sceDisplayWaitVblankStart(GuestContext* ctx, u8* ram) {
  result(ctx, 0);
  // In the 60 FPS mode the game's flip routine, with its flag word set, flips without waiting.
  if (framerate_is_60() && ctx->ra() == kFlipWaitReturnAddr && load<u32>(ram, ctx->r[R_FP] + 4) == 1) return;
  threadman_wait_vblank();
}

// int sceDisplayIsVblank(void);
void hle_sceDisplayIsVblank(GuestContext* ctx, u8*) { result(ctx, 0); }

// int sceDisplayGetVcount(void);
// The caller then waits 100 us, so that a loop polling the count lets emulated time pass.
void hle_sceDisplayGetVcount(GuestContext* ctx, u8*) {
  result(ctx, s_disp.vcount);
  threadman_block_us(100);
}

// int sceDisplayGetCurrentHcount(void);
void hle_sceDisplayGetCurrentHcount(GuestContext* ctx, u8*) {
  const u64 frame_us = display_frame_us();
  result(ctx, static_cast<u32>((threadman_now_us() % frame_us) * kScanlinesPerVblank / frame_us));
}

// int sceDisplayGetAccumulatedHcount(void);
void hle_sceDisplayGetAccumulatedHcount(GuestContext* ctx, u8*) {
  result(ctx, static_cast<u32>(s_disp.accumulated_hcount));
}

// float sceDisplayGetFramePerSec(void);
void hle_sceDisplayGetFramePerSec(GuestContext* ctx, u8*) {
  std::memcpy(&ctx->f[0], &kFramePerSecBits, 4);
  result(ctx, 0);
}
