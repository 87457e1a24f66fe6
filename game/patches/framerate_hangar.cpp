// The 60 FPS wrappers over the hangar and the shop. The hangar's view turns by a fixed step a call
// (see hangar_view_30), and both count their delays in 30 Hz frames:
// the wait before an aircraft's model or picture is loaded after the choice moved (so that
// scrolling through the list does not load every aircraft on the way) and the shop's wait before
// a confirm is taken again. Each is counted down by one a call at every tick; the count is set up
// so that the call leaves it lower by the 30 Hz steps that fell due.
#include <algorithm>
#include <cstddef>

#include "game/engine/input/input.h"
#include "game/hangar/hangar_screen.h"
#include "game/hangar/shop/shop.h"
#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"

namespace {

// Runs fn, which counts `delay` down by one when it is positive, so that it moves by the 30 Hz
// steps due instead; a call that returned before counting leaves the delay as it was.
void count_down_by_steps(RecompFn fn, GuestContext* ctx, u8* ram, Ptr<s8> delay) {
  if (!fps_counting() || !patch_in_user_ram(delay.addr()) || *delay <= 0) {
    fn(ctx, ram);
    return;
  }
  const s8 before = *delay;
  const s32 steps = static_cast<s32>(std::min<u32>(g_fps.legacy_steps, 8));
  const s8 set = static_cast<s8>(std::min<s32>(std::max<s32>(before - steps, 0) + 1, 0x7F));
  *delay = set;
  fn(ctx, ram);
  if (*delay == set) *delay = before;
}

}  // namespace

// The hangar's model and picture loads wait 15 (10 for a picture) frames after the choice moved.
void hangar_model_30(GuestContext* ctx, u8* ram) {
  count_down_by_steps(g_fps_slots.hangar_model, ctx, ram, HangarWorkP(ctx->a1()).at(&HangarWork::loadDelay));
}
void hangar_picture_30(GuestContext* ctx, u8* ram) {
  count_down_by_steps(g_fps_slots.hangar_picture, ctx, ram, HangarWorkP(ctx->a1()).at(&HangarWork::loadDelay));
}

// The hangar's view orbits the aircraft with the stick and zooms while L or R is held, by a fixed
// step a call, and it is called at every tick (it also takes the pad's new presses: the help and
// back). In a tick in which no 30 Hz step fell due it is called with the stick centred and L and R
// let go, so that the view turns, rises and zooms as fast as at 30 FPS; the pad's words are put
// back after.
void hangar_view_30(GuestContext* ctx, u8* ram) {
  if (!fps_counting() || g_fps.legacy_steps != 0) {
    g_fps_slots.hangar_view(ctx, ram);
    return;
  }
  const PadRecordP pad(g_Input.addr + static_cast<u32>(offsetof(InputState, pads)));
  const u32 held = pad->held;
  const s8 x = pad->stick[2], y = pad->stick[3];
  pad->held = held & ~(PAD_L | PAD_R);
  pad->stick[2] = 0;
  pad->stick[3] = 0;
  g_fps_slots.hangar_view(ctx, ram);
  pad->held = held;
  pad->stick[2] = x;
  pad->stick[3] = y;
}

// The shop's model load waits as the hangar's.
void shop_model_30(GuestContext* ctx, u8* ram) {
  count_down_by_steps(g_fps_slots.shop_model, ctx, ram, ShopWorkP(ctx->a1()).at(&ShopWork::loadDelay));
}

// The shop's update counts its wait before a confirm is taken again (after a purchase prompt);
// it reads the pad, so it updates at every tick.
void shop_30(GuestContext* ctx, u8* ram) {
  const ShopWorkP w(ctx->a0() + static_cast<u32>(offsetof(GameObject, work)));
  if (ctx->a1() != MSG_UPDATE) {
    g_fps_slots.shop(ctx, ram);
    return;
  }
  count_down_by_steps(g_fps_slots.shop, ctx, ram, w.at(&ShopWork::inputDelay));
}
