// The speed model of the player's aircraft: the throttle ramp with the afterburner and
// airbrake blends, the speed envelope at the altitude, the control authority the speed allows,
// and the airspeed of the frame.
#include <cmath>
#include <cstdlib>

#include "game/player/flight_model.h"
#include "runtime/core/alx.h"

namespace {

// Works out the speed limits at the current height, how well the controls answer there, and the
// airspeed after the frame. Aircraft_SpeedEnvelope sets the top, stall and settle speeds,
// Aircraft_ControlAuthority turns them and the airspeed into ramps, and Player_SpeedIntegrator
// reads both, so they must be set before it runs. The integrator calls Aircraft_ThrottleRamp
// itself, and the blends left there scale its thrust and drag.
f32 clamp(f32 v, f32 lo, f32 hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

}  // namespace

GAME_BODY(Aircraft_ThrottleRamp, void, ObjectP o, AircraftP b, f32 target) {
  const f32 delta = *g_ft_delta_60HzTicks;
  const f32 full = k_ThrottleFull;
  f32 throttle = b->throttle;
  if (target > throttle)
    throttle = throttle + k_ThrottleRampUp * delta;
  else if (target < throttle)
    throttle = throttle - k_ThrottleRampDown * delta;
  throttle = clamp(throttle, 0.0f, full);
  b->throttle = throttle;

  const f32 rate = flight_frame_rate();
  // The blends move by a share of full per call, taken from the frame rate and not from delta: at
  // a rate of 30 and a ramp of 2 seconds, sixty calls fill the blend.
  const f32 burner_step = full / (k_AfterburnerRampSeconds * rate);
  f32 burner = b->afterburner_blend;
  if (throttle >= k_AfterburnerLevel) {
    b->state_flags |= PLS_AFTERBURNER;
    if (burner < full) burner = burner + burner_step;
  } else {
    b->state_flags &= ~PLS_AFTERBURNER;
    if (burner > 0.0f) burner = burner - burner_step;
  }
  b->afterburner_blend = clamp(burner, 0.0f, full);

  const f32 brake_step = full / rate;
  f32 brake = b->airbrake_blend;
  // The ramp-up constant doubles as the throttle level at or below which the airbrake opens, so
  // retuning the ramp moves that level too.
  if (throttle <= k_ThrottleRampUp) {
    if (brake < full) brake = brake + brake_step;
  } else if (brake > 0.0f) {
    brake = brake - brake_step;
  }
  b->airbrake_blend = clamp(brake, 0.0f, full);
}

GAME_BODY(Aircraft_SettleSpeed, f32, ObjectP o, PlRowP r) {
  return r->vsettle_sea_level + (r->v_at_alt_ref - r->vsettle_sea_level) * o->pos.y / r->alt_speed_ref;
}

GAME_BODY(Aircraft_SpeedEnvelope, void, ObjectP o, AircraftP b, PlRowP r) {
  const f32 y = o->pos.y;
  f32 va = r->vmax_at_best_alt, vb = r->vmax_at_ceiling, vc = r->vmax_sea_level;
  if (b->state_flags & 0x4000000) va = vb = vc = k_EnvelopeFixedTopSpeed;

  const f32 best = r->alt_best_speed;
  // Both lines meet at va at the best height. The fraction is -1 at the ceiling, which gives vb,
  // and -1 at height 0, which gives vc.
  if (y > best)
    b->speed_max = va + (va - vb) * (y - best) / (best - r->alt_ceiling);
  else
    b->speed_max = va + (va - vc) * (y - best) / best;

  const f32 ref = r->alt_speed_ref;
  if (y > ref)
    b->speed_stall = r->v_at_alt_ref + (r->v_at_alt_ref - vb) * (y - ref) / (ref - r->alt_ceiling);
  else
    b->speed_stall = r->vmin_sea_level + (r->v_at_alt_ref - r->vmin_sea_level) * y / ref;

  if (y > ref)
    b->speed_settle = r->v_at_alt_ref;
  else
    b->speed_settle = Aircraft_SettleSpeed(g, o, b->live_row_ptr);
}

GAME_BODY(Aircraft_ControlAuthority, void, ObjectP o, AircraftP b, PlRowP r) {
  const f32 one = k_AuthorityOne;
  const auto unit = [one](f32 x) { return x < 0.0f ? 0.0f : x > one ? one : x; };
  const f32 v = b->airspeed;
  // With one at 1, stall 200, margin 50 and ramp 100, a speed of 225 gives a margin ramp of 1.5
  // held to 1 and an authority of 0.25; the low-authority flag stays set until 300.
  b->stall_margin_ramp = unit((v - (b->speed_stall - r->authority_margin)) / r->authority_margin);
  b->authority = unit((v - b->speed_stall) / r->authority_ramp);
  f32 s = unit((b->speed_settle - v) / (b->speed_settle - b->speed_stall));
  const f32 ground = unit((o->pos.y - b->ground_height) / k_AuthorityGroundScale + one);
  if (s < ground) s = ground;
  b->authority_boosted = (s * r->slow_authority_bonus + one) * b->authority;
  if (b->stall_margin_ramp < one || b->authority < one)
    b->state_flags |= PLS_LOW_AUTHORITY;
  else
    b->state_flags &= ~PLS_LOW_AUTHORITY;
}

GAME_BODY(Player_SpeedIntegrator, void, ObjectP o, AircraftP b, PlRowP r) {
  const f32 h = k_SpeedH, one = k_SpeedOne;
  const f32 delta = *g_ft_delta_60HzTicks;
  const f32 dt = delta * h;
  const f32 input = b->throttle_input;
  const bool braking = input <= 0.0f;
  f32 v = b->airspeed;

  Aircraft_ThrottleRamp(g, o, b, (input + one) * h);
  f32 thrust = r->thrust;

  // The pitch load in thirds of the aircraft's pitch rate.
  const f32 load = b->pitch_step / (r->pitch_rate * delta);
  const s32 n = alx_trunc_w_s(load * k_PitchLoadScale);
  // The division cuts toward zero and the sign is dropped, so -5 and 5 both fall in bucket 1, and
  // -2 to 2 in bucket 0. Bucket 4, from 12 to 14, costs nothing either.
  const s32 bucket = std::abs(n / 3);
  f32 brake_drag = 0.0f;
  if (braking) {
    switch (bucket) {
      case 0:
      case 4: break;
      case 1: brake_drag = r->drag_brake * k_BrakeBucket1 * delta; break;
      case 2: brake_drag = r->drag_brake * k_BrakeBucket2 * delta; break;
      case 3: brake_drag = r->drag_brake * k_BrakeBucket3 * delta; break;
      default: brake_drag = r->drag_brake * h * delta; break;
    }
  } else {
    switch (bucket) {
      case 0:
      case 4: break;
      case 1: thrust = thrust * k_ThrustBucket1; break;
      case 2: thrust = thrust * k_ThrustBucket2; break;
      case 3: thrust = thrust * k_ThrustBucket3; break;
      default: thrust = thrust * k_ThrustBucketHigh; break;
    }
  }

  f32 th = (b->afterburner_blend + one) * thrust;
  f32 dr = (b->airbrake_blend + one) * r->drag_brake * k_DragScale;
  const f32 c = ::cosf(o->rot2.x);
  th = th * c;
  dr = dr * c;
  const f32 cf = c < 0.0f ? -c : (c + one) * h;
  // k_BrakeBucket2 is also the altitude scale here, so changing that bucket's drag shifts the
  // altitude bands below.
  const f32 alt = (*g_PlayerTransform)->pos.y * k_BrakeBucket2;
  const f32 low = k_SpeedAltitudeLow;

  if (b->speed_settle <= v) {
    f32 af;
    if (alt < low || input > 0.0f)
      af = one;
    else if (alt < k_SpeedAltitudeHigh)
      af = one / ((alt - low) * k_SpeedFadeAboveSettle + one);
    else
      af = k_SpeedAltitudeFactorHigh;
    // Zero at the settle speed and one at the top speed, with no upper limit, so past the top
    // speed the loss keeps growing against the throttle's gain.
    f32 fr = (v - b->speed_settle) / (b->speed_max - b->speed_settle);
    if (fr < 0.0f) fr = 0.0f;
    const f32 loss = braking ? dr * k_BrakeAboveSettle * fr * cf * dt : fr * th * cf * dt;
    v = v - loss * af;
  } else {
    f32 fr = (b->speed_settle - v) / (b->speed_settle - (b->speed_stall - r->authority_margin));
    fr = clamp(fr, 0.0f, one);
    f32 af;
    if (alt < low)
      af = h;
    else if (alt < k_SpeedAltitudeHigh)
      af = one / (k_SpeedBelowSettleBase - (alt - low) * k_SpeedFadeBelowSettle);
    else
      af = one;
    if (v > k_SpeedFast) af = af * k_SpeedAltitudeFactorHigh;
    if (!(b->state_flags & PLS_ON_GROUND)) {
      const f32 u = input >= 0.0f ? (h - dr) * fr * cf : fr * dr * cf;
      v = v + u * dt * af;
    }
  }

  // Input is zero or negative in the second branch, so the sum takes speed away. stall_margin_ramp
  // scales both branches and must be current.
  if (input > 0.0f)
    v = v + input * th * b->stall_margin_ramp * dt;
  else
    v = v + input * cf * dr * b->stall_margin_ramp * dt;

  if (braking) {
    // brake_drag already contains delta, so dt is not applied again. It starts above speed_stall +
    // k_SpeedBelowSettleBase and is full at twice that speed.
    const f32 s = clamp(v / (b->speed_stall + k_SpeedBelowSettleBase) - one, 0.0f, one);
    v = v - brake_drag * s;
  }

  const f32 gc = k_GravityC;
  v = v - ::sinf(o->rot2.x) * k_GravityA * k_GravityB * (gc * gc) * dt;
  if (v < 0.0f) v = 0.0f;
  b->airspeed = v;
}
