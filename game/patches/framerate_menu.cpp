// The 60 FPS wrappers over the menus: the windows, the message dialogs, the typing of a message's
// text, the cursor bar's trail and the pad's auto-repeat.
// Their counts are in 30 Hz frames (one step an update or a pad sample) while they run at every
// tick. What reads the pad's new presses runs every tick with its count set up so that the run
// leaves it moved by the 30 Hz steps that fell due; what reads none is stepped like a unit.
#include <algorithm>

#include "game/engine/input/input.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/message/message.h"
#include "game/menu/message/message_dialog.h"
#include "game/menu/window/window.h"
#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"

namespace {

// The 30 Hz steps due in this tick, as many as a late tick may count.
s32 steps_due() { return static_cast<s32>(std::min<u32>(g_fps.legacy_steps, 8)); }

// A held flash (set negative) runs down by one an update and ends at -kWndFlashUpdates.
s8 held_flash_after(s8 flash, s32 updates) {
  s32 v = flash;
  for (s32 i = 0; i < updates && v != 0; ++i) {
    --v;
    if (v <= -kWndFlashUpdates) v = 0;
  }
  return static_cast<s8>(v);
}

}  // namespace

// A window counts its opening and closing animation, the two settling updates after it opens,
// its confirm flash, and for a timed one its lifetime and blink, one an update. An active
// window reads the pad, so it updates every tick with its flash set up to move by the steps
// due; in every other state, and for the static styles (which read no pad), its update is
// stepped like a unit's, so a window opens, flashes, closes and times out in as many 30 Hz
// frames as at 30 FPS.
void window_30(GuestContext* ctx, u8* ram) {
  const WindowRecordP w = window_record(ObjectP(ctx->a0()));
  if (ctx->a1() != MSG_UPDATE || !fps_counting() || !patch_in_user_ram(w.addr())) {
    g_fps_slots.window(ctx, ram);
    return;
  }
  if (window_static_style(w->style) || w->state != kWndStateActive) {
    framerate_step_update(g_fps_slots.window, ctx, ram);
    return;
  }
  const s8 flash = w->flash;
  const s32 steps = steps_due();
  if (flash > 0) w->flash = static_cast<s8>(std::min<s32>(std::max<s32>(flash - steps, 0) + 1, 0x7F));
  g_fps_slots.window(ctx, ram);
  if (flash < 0 && w->flash == held_flash_after(flash, 1)) w->flash = held_flash_after(flash, steps);
}

// A message dialog waits a count of updates between two messages (its page times count by the
// frame delta and need nothing); its update reads the pad (confirm and START), so it runs every
// tick with the wait set up as the window's flash. A wait the update did not count is put back.
void dialog_30(GuestContext* ctx, u8* ram) {
  const MesDialogWorkP d = mes_dialog_work(ObjectP(ctx->a0()));
  if (ctx->a1() != MSG_UPDATE || !fps_counting() || !patch_in_user_ram(d.addr()) || d->countdown <= 0) {
    g_fps_slots.dialog(ctx, ram);
    return;
  }
  const s8 countdown = d->countdown;
  const s8 set = static_cast<s8>(std::min<s32>(std::max<s32>(countdown - steps_due(), 0) + 1, 0x7F));
  d->countdown = set;
  g_fps_slots.dialog(ctx, ram);
  if (d->countdown == set) d->countdown = countdown;
}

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
