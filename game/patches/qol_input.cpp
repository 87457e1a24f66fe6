// The quality-of-life controls' wrappers over the game's yaw axis, rudder and pad actions and
// its camera handler.
#include "game/patches/qol_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/engine/config/config.h"
#include "game/patches/hook.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player_combat.h"
#include "runtime/host/ctrl.h"
#include "runtime/host/qol_switches.h"

namespace {

// Compared with the word in guest RAM before hooking; on a mismatch the hook is not placed.
constexpr u32 kYawAxisFirstWord = 0x27BDFFD0;  // addiu sp, sp, -48 in the supported image

// Largest look angles: 89 degrees up and down, 170 degrees aside (80 in view mode 1).
constexpr f32 kLookPitchMax = 1.553343f;
constexpr f32 kLookYawMax = 2.9670596f;
constexpr f32 kLookYawMaxView1 = 1.3962634f;
// Share of the remaining distance covered per camera update: towards a target of 1.0 the angle
// goes 0.25, 0.4375, 0.578.
constexpr f32 kLookSmoothing = 0.25f;
// In radians. The smoothing approaches zero without landing on it, so angles below this count as
// centred.
constexpr f32 kLookRest = 0.0001f;

struct QolState {
  bool rudder_ready = false;
  // orig_yaw_l and orig_yaw_r hold the functions behind brake and accelerate; the yaw axis itself
  // is in orig_axis.
  RecompFn orig_axis = nullptr, orig_cam = nullptr, orig_yaw_l = nullptr, orig_yaw_r = nullptr;
  RecompFn orig_rudder_l = nullptr, orig_rudder_r = nullptr;
  f32 look_pitch = 0.0f, look_yaw = 0.0f;
  s32 look_view = -1;
  bool r3_held = false;
};
QolState s_qol;

bool yaw_held() { return (ctrl_pad().aux & (PAD_AUX_YAW_LEFT | PAD_AUX_YAW_RIGHT)) != 0; }

// a0 is the player's aircraft while one exists.
bool is_player(u32 object) {
  // The address check comes first so that a null player does not match a null object.
  const ObjectP player = *g_PlayerTransform;
  return patch_in_user_ram(player.addr()) && object == player.addr();
}

// The rudder actions see a press of the analog rudder while the modern layout yaws.
void rudder_action(RecompFn fn, GuestContext* ctx, u8* ram, bool left) {
  // The arguments of Ctrl_RudderLeft/Right: object, flight block, pressed, amount.
  guest_abi::ArgReader in(ctx);
  const ObjectP object = in.get<ObjectP>();
  const AircraftP block = in.get<AircraftP>();
  const s32 pressed = in.get<s32>();
  const f32 amount = in.get<f32>();
  const f32 r = ctrl_pad().rudder;
  // Positive rudder means left: 0.6 gives the left action a press of 0.6 and the right one -0.6,
  // which is ignored.
  const f32 press = left ? r : -r;
  // A press the game already reports is passed through with its own amount.
  if (pressed == 0 && press > 0.0f && qol_modern_controls_active() && is_player(object.addr()) && yaw_held()) {
    guest_abi::ArgWriter out(ctx);
    out.put(object);
    out.put(block);
    out.put<s32>(1);
    out.put(press);
  }
  if (fn) fn(ctx, ram);
  // Puts the caller's arguments back, whether they were replaced above or overwritten by the call.
  guest_abi::ArgWriter out(ctx);
  out.put(object);
  out.put(block);
  out.put(pressed);
  out.put(amount);
}

// After brake or accelerate, a fresh R3 press runs the game's view change once.
void pad_action_then_view(RecompFn fn, GuestContext* ctx, u8* ram) {
  const u32 a0 = ctx->a0(), a1 = ctx->a1();
  if (fn) fn(ctx, ram);
  if (!g_qol.r3_view) return;
  if (!(ctrl_pad().aux & PAD_AUX_VIEW)) {
    // Brake and accelerate share this latch, so whichever runs first takes the press and the other
    // finds it held until release.
    s_qol.r3_held = false;
    return;
  }
  if (s_qol.r3_held) return;
  s_qol.r3_held = true;
  const RecompFn change_view = recomp_lookup(Ctrl_ChangeView.addr);
  if (!change_view) return;
  // Works on a copy, so the extra call leaves the registers of the brake or accelerate call
  // untouched.
  GuestContext call = *ctx;
  call.a0() = a0;
  call.a1() = a1;
  call.a2() = 1;  // pressed
  call.ra() = 0;
  change_view(&call, ram);
}

void look_rest() {
  s_qol.look_pitch = s_qol.look_yaw = 0.0f;
  // With -1 no real view matches, so the next active update starts from centred angles.
  s_qol.look_view = -1;
}

}  // namespace

void qol_input_install(u8* ram) {
  if (s_qol.rudder_ready) return;
  qol_input_init();
  const PatchHook yaw = patch_hook(Aircraft_YawAxis, ov_yaw_axis, &s_qol.orig_axis);
  // The order matters: RAM is checked before it is read, and nothing is hooked until the word
  // matches.
  if (ram && patch_image_word(ram, Aircraft_YawAxis) == kYawAxisFirstWord && patch_hooks_install({&yaw, 1})) {
    s_qol.rudder_ready = true;
    g_qol_rudder_hooked = 1;
    std::printf("[input] modern layout available: LB/RB yaw, LT/RT brake/accelerate\n");
  } else {
    std::fprintf(stderr, "[input] rudder hook unavailable; retaining PSP shoulders\n");
  }
}

bool qol_modern_controls_active() { return g_qol.modern_controls != 0 && s_qol.rudder_ready; }

// Wraps whatever the switches say, since the wrappers test them on each call and a switch can thus
// change during play.
RecompFn qol_override(u32 addr, RecompFn current) {
  RecompFn* slot = nullptr;
  RecompFn wrapper = nullptr;
  switch (addr) {
    case Camera_Handler.addr: slot = &s_qol.orig_cam, wrapper = ov_camera; break;
    case Ctrl_RudderLeft.addr: slot = &s_qol.orig_rudder_l, wrapper = ov_rudder_l; break;
    case Ctrl_RudderRight.addr: slot = &s_qol.orig_rudder_r, wrapper = ov_rudder_r; break;
    case Ctrl_Brake.addr: slot = &s_qol.orig_yaw_l, wrapper = ov_yaw_l; break;
    case Ctrl_Accelerate.addr: slot = &s_qol.orig_yaw_r, wrapper = ov_yaw_r; break;
    default: return nullptr;
  }
  *slot = current;
  qol_input_init();
  return wrapper;
}

void ov_yaw_axis(GuestContext* ctx, u8* ram) {
  const AircraftP block(ctx->a1());
  if (!qol_modern_controls_active() || !is_player(ctx->a0()) || !yaw_held()) {
    s_qol.orig_axis(ctx, ram);
    return;
  }
  // The rudder value stands in for the duration of the original call; afterwards the old bits
  // return, replacing anything the call stored there.
  const Ptr<u32> axis = block.at(&PlayerAircraft::yaw_input).as<u32>();  // kept as bits
  const u32 held = *axis;
  block->yaw_input = ctrl_pad().rudder;
  s_qol.orig_axis(ctx, ram);
  *axis = held;
}

void ov_rudder_l(GuestContext* ctx, u8* ram) { rudder_action(s_qol.orig_rudder_l, ctx, ram, true); }
void ov_rudder_r(GuestContext* ctx, u8* ram) { rudder_action(s_qol.orig_rudder_r, ctx, ram, false); }
void ov_yaw_l(GuestContext* ctx, u8* ram) { pad_action_then_view(s_qol.orig_yaw_l, ctx, ram); }
void ov_yaw_r(GuestContext* ctx, u8* ram) { pad_action_then_view(s_qol.orig_yaw_r, ctx, ram); }

void ov_camera(GuestContext* ctx, u8* ram) {
  // Both arguments are read before the original handler runs, as it may overwrite the registers.
  const ObjectP camera(ctx->a0());
  const u32 msg = ctx->a1() & 0xFF;
  if (s_qol.orig_cam) s_qol.orig_cam(ctx, ram);
  if (msg != MSG_UPDATE || !camera) return;

  const Ptr<CameraWork> look = camera.at(&GameObject::work).as<CameraWork>();
  // The sign extension turns a stored 0xFF into -1, which the range test below rejects.
  const s32 view = static_cast<s8>(g_Config->view_mode);
  if (!g_qol.rstick_cam || view < 0 || view > 2 || look->lookMode == LOOK_FREE) {
    look_rest();  // the game's own look is in charge
    return;
  }
  // Angles reached in one view may exceed the limits of another, so a change starts from the
  // centre.
  if (view != s_qol.look_view) {
    s_qol.look_pitch = s_qol.look_yaw = 0.0f;
    s_qol.look_view = view;
  }

  const PadState pad = ctrl_pad();
  const u8 x = pad.rx, y = pad.ry;
  // 128 is the centre and 255 gives 1.0; 0 gives -1.008, hence the clamp.
  const f32 nx = std::clamp((static_cast<f32>(x) - 128.0f) / 127.0f, -1.0f, 1.0f);
  const f32 ny = std::clamp((static_cast<f32>(y) - 128.0f) / 127.0f, -1.0f, 1.0f);
  // A percentage that scales the angle reached, not the speed: at 50, full pitch is about 44.5
  // degrees.
  const f32 sens = static_cast<f32>(g_qol.rstick_sens) / 100.0f;

  f32 pitch_target = ny * (g_qol.rstick_invert ? -kLookPitchMax : kLookPitchMax) * sens;
  const f32 yaw_target = nx * -(view == 1 ? kLookYawMaxView1 : kLookYawMax) * sens;
  // Applied after inversion, so view 1 refuses negative pitch with either setting.
  if (view == 1 && pitch_target < 0.0f) pitch_target = 0.0f;

  s_qol.look_pitch += (pitch_target - s_qol.look_pitch) * kLookSmoothing;
  s_qol.look_yaw += (yaw_target - s_qol.look_yaw) * kLookSmoothing;
  // The stick must be centred too; a deflected stick keeps the free look on even while the angles
  // are tiny.
  if (std::fabs(s_qol.look_pitch) < kLookRest && std::fabs(s_qol.look_yaw) < kLookRest && nx == 0.0f && ny == 0.0f) {
    s_qol.look_pitch = s_qol.look_yaw = 0.0f;  // at rest: the camera is the game's
    return;
  }
  look->lookPitch = s_qol.look_pitch;
  look->lookYaw = s_qol.look_yaw;
  look->lookMode = LOOK_FREE;
}

void qol_input_reset() {
  s_qol = QolState{};
  // Mirrors rudder_ready, so both are cleared together.
  g_qol_rudder_hooked = 0;
}
