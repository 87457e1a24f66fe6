// The 60 FPS wrappers over what the menus count outside their updates (which are 30 Hz steps,
// framerate_objects.cpp): the typing of a message's text and the cursor bar's trail, counted in
// draws, and the pad's auto-repeat, counted in pad samples. Draws and samples come at every tick;
// their counts are set up to move by the 30 Hz steps that fell due.
#include <algorithm>

#include "game/engine/input/input.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/message/message.h"
#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"

namespace {

// The 30 Hz steps due in this tick, as many as a late tick may count.
s32 steps_due() { return static_cast<s32>(std::min<u32>(g_fps.legacy_steps, 8)); }

}  // namespace

// A message's text is typed out as it is drawn: each draw shows kMesRevealStep more glyphs (and
// the draw that shows the last sets the count's done mark), and the text is drawn in every
// picture. In a tick in which no 30 Hz step fell due the draw leaves the count as it found it, so
// that the text types as fast as at 30 FPS.
void reveal_30(GuestContext* ctx, u8* ram) {
  if (!fps_counting() || g_fps.legacy_steps != 0) {
    g_fps_slots.reveal(ctx, ram);
    return;
  }
  guest_abi::ArgReader in(ctx);
  in.get<u32>();  // colours
  in.get<u32>();  // codes
  in.get<s16>();  // x
  in.get<s16>();  // y
  in.get<u8>();   // align
  in.get<f32>();  // scale
  const Ptr<s16> reveal(in.get<u32>());
  if (!reveal) {
    g_fps_slots.reveal(ctx, ram);
    return;
  }
  const s16 before = *reveal;
  g_fps_slots.reveal(ctx, ram);
  *reveal = before;
}

// The cursor bar's trail arms an image and ages each image by one a draw (an image lives six),
// and the cursor is drawn in every picture: in a tick in which no 30 Hz step fell due the trail is
// put back as the draw found it, so that its images live as many 30 Hz frames as at 30 FPS.
void cursor_30(GuestContext* ctx, u8* ram) {
  if (!fps_counting() || g_fps.legacy_steps != 0) {
    g_fps_slots.cursor(ctx, ram);
    return;
  }
  s32 lives[kCursorTrailImages];
  for (s32 i = 0; i < kCursorTrailImages; ++i) lives[i] = *g_CursorTrail[i];
  const s32 count = *g_CursorTrailCount;
  const CursorTrailPoint at = *g_CursorTrailAt;
  g_fps_slots.cursor(ctx, ram);
  for (s32 i = 0; i < kCursorTrailImages; ++i) *g_CursorTrail[i] = lives[i];
  *g_CursorTrailCount = count;
  *g_CursorTrailAt = at;
}

// The pad's auto-repeat counts a held button's delay down by one a sample (24 frames to the
// second pulse, then one every 9), and the pad is sampled at every tick: a held button's count
// moves once per 30 Hz step due, so the pulses come as often as at 30 FPS. A new press (the
// first pulse) and a release are taken at once.
void repeat_30(GuestContext* ctx, u8* ram) {
  const Ptr<u8> counter(ctx->a1());
  if (!fps_counting() || ctx->a2() == 0 || !patch_in_user_ram(counter.addr()) || *counter == kRepeatFirstDelay) {
    g_fps_slots.repeat(ctx, ram);
    return;
  }
  const GuestContext saved = *ctx;
  u32 pulse = 0;
  for (s32 i = 0; i < steps_due(); ++i) {
    *ctx = saved;
    g_fps_slots.repeat(ctx, ram);
    pulse |= ctx->v0() != 0 ? 1u : 0u;
  }
  *ctx = saved;
  ctx->v0() = pulse;
}
