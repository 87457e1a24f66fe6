// The 60 FPS wrappers over the flight's classes that run at every tick: the player's aircraft and
// the camera. Their motion and their view follow every picture; what they count in 30 Hz frames
// is stepped, and what they move by a fixed step, fraction or factor a frame is scaled to the
// tick's share of a 30 Hz frame (delta / 2 of one).
#include <bit>
#include <cmath>

#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"

namespace {

// The tick's delta when the mode scales this tick (it is on, no movie plays, no legacy step runs
// and the delta is a usable one other than a 30 Hz frame's), else 0.
f32 scaling_delta() {
  const f32 delta = g_FrameTimer->delta;
  if (!fps_counting() || !(delta > 0.0f) || !std::isfinite(delta) || delta == 2.0f) return 0.0f;
  return delta;
}

// An image constant replaced for one call by its value for a tick of `delta`, then put back.
class ScaledConst {
 public:
  ScaledConst(Ptr<f32> at, f32 value) : at_(at), bits_(std::bit_cast<u32>(static_cast<f32>(*at))) { *at_ = value; }
  ~ScaledConst() { *at_ = std::bit_cast<f32>(bits_); }
  ScaledConst(const ScaledConst&) = delete;
  ScaledConst& operator=(const ScaledConst&) = delete;

 private:
  Ptr<f32> at_;
  u32 bits_;
};

// A step a frame, over a tick.
f32 step_of_tick(f32 step, f32 delta) { return step * delta * 0.5f; }
// A fraction of the distance a frame: the tick keeps (1 - f)^(delta / 2) of it.
f32 fraction_of_tick(f32 f, f32 delta) {
  if (!(f > 0.0f && f < 1.0f)) return f;
  return 1.0f - std::pow(1.0f - f, 0.5f * delta);
}
// A factor a frame.
f32 factor_of_tick(f32 k, f32 delta) { return k > 0.0f ? std::pow(k, 0.5f * delta) : k; }
// A divisor d that moves a value by 1/d of its distance a frame.
f32 divisor_of_tick(f32 d, f32 delta) {
  if (!(d > 1.0f) || !std::isfinite(d)) return d;
  const f32 keep = std::pow(1.0f - 1.0f / d, 0.5f * delta);
  return keep < 1.0f ? 1.0f / (1.0f - keep) : d;
}

// The model's draw levels go up by this much a frame (Obj_AddFourToDrawBytes).
constexpr u32 kDrawLevelStep = 4;

template <typename Const>
Ptr<f32> at(const Const& c) {
  return Ptr<f32>(c.addr);
}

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
  const ScaledConst decay(at(k_PlayerGroundPitchDecay), fraction_of_tick(k_PlayerGroundPitchDecay, delta));
  const ScaledConst rudder(at(k_CtrlRudderDecay), step_of_tick(k_CtrlRudderDecay, delta));
  const ScaledConst left(at(k_CtrlRudderLeftRampStep), step_of_tick(k_CtrlRudderLeftRampStep, delta));
  const ScaledConst right(at(k_CtrlRudderRightRampStep), step_of_tick(k_CtrlRudderRightRampStep, delta));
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
  const f32 delta = scaling_delta();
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
  const f32 delta = scaling_delta();
  const CameraWorkP w = *g_CameraWork;
  if ((ctx->a1() != MSG_UPDATE && ctx->a1() != MSG_POST_UPDATE) || delta == 0.0f || !patch_in_user_ram(w.addr())) {
    g_fps_slots.camera(ctx, ram);
    return;
  }
  const s16 count = w->modeCounter;
  const s8 mode = w->camMode;
  const bool reset = (w->camFlags & CAMF_RESET) != 0;
  {
    const ScaledConst relax(at(k_FovRelaxStep), step_of_tick(k_FovRelaxStep, delta));
    const ScaledConst zoom(at(k_NoseZoomStep), step_of_tick(k_NoseZoomStep, delta));
    const ScaledConst chase(at(k_ChaseStep), step_of_tick(k_ChaseStep, delta));
    const ScaledConst rig(at(k_RigRate), fraction_of_tick(k_RigRate, delta));
    const ScaledConst inside(at(k_RigRateInside), fraction_of_tick(k_RigRateInside, delta));
    const ScaledConst tracking(at(k_RigRateInsideTracking), fraction_of_tick(k_RigRateInsideTracking, delta));
    const ScaledConst look(at(k_LookSmoothing), divisor_of_tick(k_LookSmoothing, delta));
    const ScaledConst fly_by(at(k_FlyByDecay), factor_of_tick(k_FlyByDecay, delta));
    g_fps_slots.camera(ctx, ram);
  }
  const bool changed = w->camMode != mode || (!reset && (w->camFlags & CAMF_RESET) != 0);
  if (g_fps.legacy_steps == 0 && !changed && std::abs(w->modeCounter - count) == 1) w->modeCounter = count;
}
