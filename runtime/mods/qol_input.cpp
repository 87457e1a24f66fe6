// The quality-of-life controls' wrappers over the game's yaw axis, rudder and pad actions and
// its camera handler.
#include "runtime/mods/qol_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/core/guest_memory.h"
#include "runtime/host/input_poll.h"
#include "runtime/host/qol_switches.h"
#include "runtime/mods/patch_host.h"

namespace {

constexpr u32 kYawAxis = 0x0887211C;           // Aircraft_YawAxis
constexpr u32 kYawAxisFirstWord = 0x27BDFFD0;  // addiu sp, sp, -48 in the supported image
constexpr u32 kCameraHandler = 0x08866DA0;
constexpr u32 kRudderLeft = 0x0887D8E8;
constexpr u32 kRudderRight = 0x0887DA18;
constexpr u32 kBrake = 0x0887DDD8;
constexpr u32 kAccelerate = 0x0887DEC0;
constexpr u32 kChangeView = 0x0887E528;  // Ctrl_ChangeView

constexpr u32 kPlayerTransform = 0x08A82ED8;  // the player's aircraft object
constexpr u32 kConfigViewMode = 0x08A80C36;   // g_Config +322, signed: the camera view mode

// The camera object's look fields and the flight block's rudder axis.
constexpr u32 kCamLookMode = 248;  // u8; 4 = analog free look
constexpr u32 kCamLookPitch = 252;
constexpr u32 kCamLookYaw = 256;
constexpr u8 kLookFree = 4;
constexpr u32 kFlightRudder = 256;

constexpr u32 kMsgUpdate = 1;

// Largest look angles: 89 degrees up and down, 170 degrees aside (80 in view mode 1).
constexpr f32 kLookPitchMax = 1.553343f;
constexpr f32 kLookYawMax = 2.9670596f;
constexpr f32 kLookYawMaxView1 = 1.3962634f;
constexpr f32 kLookSmoothing = 0.25f;
constexpr f32 kLookRest = 0.0001f;

// The orig_ pointers hold what each wrapper calls through to; orig_yaw_l and orig_yaw_r are the
// brake and accelerate actions. A look_view of -1 matches no view, so the next stick look starts
// from zero angles.
struct QolState {
  bool rudder_ready = false;
  RecompFn orig_axis = nullptr, orig_cam = nullptr, orig_yaw_l = nullptr, orig_yaw_r = nullptr;
  RecompFn orig_rudder_l = nullptr, orig_rudder_r = nullptr;
  f32 look_pitch = 0.0f, look_yaw = 0.0f;
  s32 look_view = -1;
  bool r3_held = false;
};
QolState s_qol;

const QolHostInput k_poll_input{present_aux, present_rudder, present_analog2};
QolHostInput s_input = k_poll_input;

bool yaw_held() { return (s_input.aux() & (PAD_AUX_YAW_LEFT | PAD_AUX_YAW_RIGHT)) != 0; }

// a0 is the player's aircraft while one exists.
bool is_player(u8* ram, u32 object) {
  // The range test rejects a null or stray pointer, so an object of 0 never counts as the player.
  const u32 player = load<u32>(ram, kPlayerTransform);
  return player >= 0x08800000 && player <= 0x09FFEFFF && object == player;
}

// The rudder actions see a press of the analog rudder while the modern layout yaws.
void rudder_action(RecompFn fn, GuestContext* ctx, u8* ram, bool left) {
  const u32 a2 = ctx->a2();
  const f32 f12 = ctx->f[12];
  const f32 r = s_input.rudder();
  // Only a call without a press (a2 of 0) is changed. The sign picks the side: a rudder of -0.5
  // leaves the left action alone and gives the right one a press of strength 0.5.
  if (a2 == 0 && qol_modern_controls_active() && is_player(ram, ctx->a0()) && yaw_held()) {
    if (left && r > 0.0f) {
      ctx->a2() = 1;
      ctx->f[12] = r;
    } else if (!left && r < 0.0f) {
      ctx->a2() = 1;
      ctx->f[12] = -r;
    }
  }
  if (fn) fn(ctx, ram);
  // Both registers go back to the caller's values, so the substituted press lasts for this one
  // call.
  ctx->a2() = a2;
  ctx->f[12] = f12;
}

// After brake or accelerate, a fresh R3 press runs the game's view change once.
void pad_action_then_view(RecompFn fn, GuestContext* ctx, u8* ram) {
  // Taken before the call, since the action may overwrite its argument registers.
  const u32 a0 = ctx->a0(), a1 = ctx->a1();
  if (fn) fn(ctx, ram);
  if (!g_qol.r3_view) return;
  if (!(s_input.aux() & PAD_AUX_VIEW)) {
    s_qol.r3_held = false;
    return;
  }
  // Brake and accelerate share this latch, so one press changes the view once even when both
  // actions run; release arms it again.
  if (s_qol.r3_held) return;
  s_qol.r3_held = true;
  const RecompFn change_view = recomp_lookup(kChangeView);
  if (!change_view) return;
  // The view change runs on a copy of the registers, so the caller sees only what the wrapped
  // action left there.
  GuestContext call = *ctx;
  call.a0() = a0;
  call.a1() = a1;
  call.a2() = 1;  // pressed
  call.ra() = 0;
  change_view(&call, ram);
}

void look_rest() {
  s_qol.look_pitch = s_qol.look_yaw = 0.0f;
  s_qol.look_view = -1;
}

}  // namespace

void qol_input_install(u8* ram) {
  if (s_qol.rudder_ready) return;
  qol_input_init();
  // The first instruction is compared before hooking, so an image with other code at this address
  // is left alone. After a failure rudder_ready stays false and a later call tries again.
  if (ram && load<u32>(ram, kYawAxis) == kYawAxisFirstWord &&
      patch_hook_install(kYawAxis, ov_yaw_axis, &s_qol.orig_axis) == 0) {
    s_qol.rudder_ready = true;
    g_qol_rudder_hooked = 1;
    std::printf("[input] modern layout available: LB/RB yaw, LT/RT brake/accelerate\n");
  } else {
    std::fprintf(stderr, "[input] rudder hook unavailable; retaining PSP shoulders\n");
  }
}

// The setting alone is not enough: without the yaw axis hook the modern layout stays off.
bool qol_modern_controls_active() { return g_qol.modern_controls != 0 && s_qol.rudder_ready; }

// Returns the wrapper for a known address, keeping current as the function it calls through to, or
// null for an address it does not handle.
RecompFn qol_override(u32 addr, RecompFn current) {
  RecompFn* slot = nullptr;
  RecompFn wrapper = nullptr;
  switch (addr) {
    case kCameraHandler: slot = &s_qol.orig_cam, wrapper = ov_camera; break;
    case kRudderLeft: slot = &s_qol.orig_rudder_l, wrapper = ov_rudder_l; break;
    case kRudderRight: slot = &s_qol.orig_rudder_r, wrapper = ov_rudder_r; break;
    case kBrake: slot = &s_qol.orig_yaw_l, wrapper = ov_yaw_l; break;
    case kAccelerate: slot = &s_qol.orig_yaw_r, wrapper = ov_yaw_r; break;
    default: return nullptr;
  }
  *slot = current;
  qol_input_init();
  return wrapper;
}

void ov_yaw_axis(GuestContext* ctx, u8* ram) {
  const u32 block = ctx->a1();
  if (!qol_modern_controls_active() || !is_player(ram, ctx->a0()) || !yaw_held()) {
    s_qol.orig_axis(ctx, ram);
    return;
  }
  // The analog rudder stands in the flight block only during the game's call. The old value is
  // carried as raw bits, so it returns exactly as it was.
  const u32 axis = load<u32>(ram, block + kFlightRudder);
  store<f32>(ram, block + kFlightRudder, s_input.rudder());
  s_qol.orig_axis(ctx, ram);
  store<u32>(ram, block + kFlightRudder, axis);
}

void ov_rudder_l(GuestContext* ctx, u8* ram) { rudder_action(s_qol.orig_rudder_l, ctx, ram, true); }
void ov_rudder_r(GuestContext* ctx, u8* ram) { rudder_action(s_qol.orig_rudder_r, ctx, ram, false); }
void ov_yaw_l(GuestContext* ctx, u8* ram) { pad_action_then_view(s_qol.orig_yaw_l, ctx, ram); }
void ov_yaw_r(GuestContext* ctx, u8* ram) { pad_action_then_view(s_qol.orig_yaw_r, ctx, ram); }

void ov_camera(GuestContext* ctx, u8* ram) {
  const u32 camera = ctx->a0();
  const u32 msg = ctx->a1() & 0xFF;
  if (s_qol.orig_cam) s_qol.orig_cam(ctx, ram);
  if (msg != kMsgUpdate || camera == 0) return;

  const s32 view = load<s8>(ram, kConfigViewMode);
  // Read after the game's handler has run. The last store below leaves this mode at 4 too, so the
  // stick look continues only if the mode is set to something else before the next check.
  if (!g_qol.rstick_cam || view < 0 || view > 2 || load<u8>(ram, camera + kCamLookMode) == kLookFree) {
    look_rest();  // the game's own look is in charge
    return;
  }
  // Angles are not carried between views: 170 degrees aside would exceed the 80 allowed in view 1.
  if (view != s_qol.look_view) {
    s_qol.look_pitch = s_qol.look_yaw = 0.0f;
    s_qol.look_view = view;
  }

  u8 x = 128, y = 128;
  s_input.analog2(&x, &y);
  // The clamp evens out the two sides: 0 gives -128/127, cut to -1, while 255 gives exactly 1.
  const f32 nx = std::clamp((static_cast<f32>(x) - 128.0f) / 127.0f, -1.0f, 1.0f);
  const f32 ny = std::clamp((static_cast<f32>(y) - 128.0f) / 127.0f, -1.0f, 1.0f);
  // Sensitivity scales the angle reached, not the speed: at 50, a full push aside in view 0
  // settles at 85 degrees.
  const f32 sens = static_cast<f32>(g_qol.rstick_sens) / 100.0f;

  f32 pitch_target = ny * (g_qol.rstick_invert ? -kLookPitchMax : kLookPitchMax) * sens;
  const f32 yaw_target = nx * -(view == 1 ? kLookYawMaxView1 : kLookYawMax) * sens;
  if (view == 1 && pitch_target < 0.0f) pitch_target = 0.0f;

  // Each update covers a quarter of the remaining way: towards 1.0 from rest the angle goes 0.25,
  // 0.4375, 0.578.
  s_qol.look_pitch += (pitch_target - s_qol.look_pitch) * kLookSmoothing;
  s_qol.look_yaw += (yaw_target - s_qol.look_yaw) * kLookSmoothing;
  // The easing only approaches zero, so a tiny remainder is dropped once the stick is centred;
  // from 1 radian that takes 33 updates.
  if (std::fabs(s_qol.look_pitch) < kLookRest && std::fabs(s_qol.look_yaw) < kLookRest && nx == 0.0f && ny == 0.0f) {
    s_qol.look_pitch = s_qol.look_yaw = 0.0f;  // at rest: the camera is the game's
    return;
  }
  store<f32>(ram, camera + kCamLookPitch, s_qol.look_pitch);
  store<f32>(ram, camera + kCamLookYaw, s_qol.look_yaw);
  store<u8>(ram, camera + kCamLookMode, kLookFree);
}

// The record is copied, so the caller need not keep it; null restores the polled input.
void qol_set_host_input(const QolHostInput* input) { s_input = input ? *input : k_poll_input; }

void qol_input_reset() {
  s_qol = QolState{};
  g_qol_rudder_hooked = 0;
}
