// The 60 FPS wrappers over the flight's classes that run at every tick: the player's aircraft and
// the camera. Their motion and their view follow every picture; what they count in 30 Hz frames
// is stepped, and what they move by a fixed step, fraction or factor a frame is scaled to the
// tick's share of a 30 Hz frame (delta / 2 of one).
#include <cmath>

#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"

namespace {

// The model's draw levels go up by this much a frame (Obj_AddFourToDrawBytes).
constexpr u32 kDrawLevelStep = 4;

// A count the call moved by `by` (modulo its width), made to move by `by` per 30 Hz step due.
template <typename T>
void count_steps(Ptr<T> count, T before, u32 by) {
  if (static_cast<T>(*count - before) != static_cast<T>(by)) return;
  *count = static_cast<T>(before + by * g_fps.legacy_steps);
}

// The player's flight pass: the ground pitch's decay toward level (a fraction a frame) and the
// rudder's ramp (a step a frame each way) scaled to the tick; the landing sound's wait, one down a
// frame on the ground, and the model's two draw levels, four up a frame, count the 30 Hz steps
// due.
void flight_pass(GuestContext* ctx, u8* ram, f32 delta) {
  const AircraftP b = g_PlayerAircraft.ptr();
  const ObjectP o(ctx->a0());
  const u8 level_a = o->draw_level_a, level_b = o->draw_level_b;
  const FpsScaledConst decay(fps_const(k_PlayerGroundPitchDecay),
                             fps_fraction_of_tick(k_PlayerGroundPitchDecay, delta));
  const FpsScaledConst rudder(fps_const(k_CtrlRudderDecay), fps_step_of_tick(k_CtrlRudderDecay, delta));
  const FpsScaledConst left(fps_const(k_CtrlRudderLeftRampStep), fps_step_of_tick(k_CtrlRudderLeftRampStep, delta));
  const FpsScaledConst right(fps_const(k_CtrlRudderRightRampStep), fps_step_of_tick(k_CtrlRudderRightRampStep, delta));
  const u8 landing = b->landing_sound_timer;
  g_fps_slots.player(ctx, ram);
  if (landing > 0 && b->landing_sound_timer == landing - 1)
    b->landing_sound_timer = static_cast<u8>(landing > g_fps.legacy_steps ? landing - g_fps.legacy_steps : 0);
  count_steps(o.at(&GameObject::draw_level_a), level_a, kDrawLevelStep);
  count_steps(o.at(&GameObject::draw_level_b), level_b, kDrawLevelStep);
}

}  // namespace

// The player's aircraft runs its flight pass at every tick. Its second pass (the lock-on with its
// slews and hold counts, the special weapon's meter, the special flight modes, the cockpit's
// radio, warning and sound steps and the match's scoring of the frame) is a 30 Hz step.
void player_60(GuestContext* ctx, u8* ram) {
  if (ctx->a1() == MSG_LATE_UPDATE) {
    framerate_legacy_step(g_fps_slots.player, ctx, ram, false, 0);
    return;
  }
  const f32 delta = fps_scaling_delta();
  if (ctx->a1() != MSG_UPDATE || delta == 0.0f || !patch_in_user_ram(ctx->a0())) {
    g_fps_slots.player(ctx, ram);
    return;
  }
  flight_pass(ctx, ram, delta);
}

// The death and the loss out of the area count the respawn's wait in frames: 30 Hz steps.
void death_30(GuestContext* ctx, u8* ram) { framerate_legacy_step(g_fps_slots.death, ctx, ram, false, 0); }
void lost_30(GuestContext* ctx, u8* ram) { framerate_legacy_step(g_fps_slots.lost, ctx, ram, false, 0); }

// The camera runs at every tick. Its update (the view's tick, the free look's approach) and its
// post-update (the placement and the rig) move the field of view, the chase distance, the rig, the
// look angles and the fly-by distance by their steps, fractions and factors scaled to the tick;
// its per-view frame count (the zooms' and the trackings' smoothing, the recede's rise, the
// projectile camera's frames) moves once per 30 Hz frame: in a tick with no step due a count of
// one is put back, unless the view changed.
void camera_60(GuestContext* ctx, u8* ram) {
  const f32 delta = fps_scaling_delta();
  const CameraWorkP w = *g_CameraWork;
  if ((ctx->a1() != MSG_UPDATE && ctx->a1() != MSG_POST_UPDATE) || delta == 0.0f || !patch_in_user_ram(w.addr())) {
    g_fps_slots.camera(ctx, ram);
    return;
  }
  const s16 count = w->modeCounter;
  const s8 mode = w->camMode;
  const bool reset = (w->camFlags & CAMF_RESET) != 0;
  {
    const FpsScaledConst relax(fps_const(k_FovRelaxStep), fps_step_of_tick(k_FovRelaxStep, delta));
    const FpsScaledConst zoom(fps_const(k_NoseZoomStep), fps_step_of_tick(k_NoseZoomStep, delta));
    const FpsScaledConst chase(fps_const(k_ChaseStep), fps_step_of_tick(k_ChaseStep, delta));
    const FpsScaledConst rig(fps_const(k_RigRate), fps_fraction_of_tick(k_RigRate, delta));
    const FpsScaledConst inside(fps_const(k_RigRateInside), fps_fraction_of_tick(k_RigRateInside, delta));
    const FpsScaledConst tracking(fps_const(k_RigRateInsideTracking),
                                  fps_fraction_of_tick(k_RigRateInsideTracking, delta));
    const FpsScaledConst look(fps_const(k_LookSmoothing), fps_divisor_of_tick(k_LookSmoothing, delta));
    const FpsScaledConst fly_by(fps_const(k_FlyByDecay), fps_factor_of_tick(k_FlyByDecay, delta));
    g_fps_slots.camera(ctx, ram);
  }
  const bool changed = w->camMode != mode || (!reset && (w->camFlags & CAMF_RESET) != 0);
  if (g_fps.legacy_steps == 0 && !changed && std::abs(w->modeCounter - count) == 1) w->modeCounter = count;
}
