// The ground steps of the special flight modes: the roll-out after a touchdown and the taxi
// and take-off step, with the ground steering both use.
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/player/flight_model.h"
#include "game/player/player_combat.h"

namespace {

constexpr s32 kModeStanding = 4;  // modes 4 and up start standing and take off on the afterburner

bool ground_roll_assisted(Game g) { return Config_GetByte7055(g, g_Config.ptr()) != 0; }

// The ground's fixed authority and the flight-path terms that rest on the ground.
void ground_authority(AircraftP b, f32 authority) {
  b->stall_margin_ramp = b->authority = b->authority_boosted = authority;
  b->sink_step = b->bank_turn_vel = b->bank_climb_vel = b->aoa = b->sideslip = 0.0f;
}

// Below mode 4 the nose cannot be pushed down on the ground, nor raised before the settle speed.
void ground_pitch(Game g, ObjectP o, AircraftP b, PlRowP r, s32 mode) {
  if (mode >= kModeStanding) return;
  if (b->airspeed <= r->vsettle_sea_level || b->pitch_input < 0.0f) b->pitch_input = 0.0f;
  Aircraft_PitchAxis(g, o, b, r);
}

// The velocity in the aircraft's axes, its sideways and vertical parts kept by `keep`.
void body_velocity(Game g, AircraftP b, Vec4P body, MtxP inverse, f32 keep) {
  Mtx_InvertRigid(g, inverse, 0, Player_GetMatrix(g));
  Mtx_TransformVec4(g, body, b.at(&PlayerAircraft::velocity), inverse);
  body->x = body->x * keep;
  body->y = body->y * keep;
}

// The velocity along the nose at the airspeed, back in world axes, then the step's end: the
// model, the racks and the grid.
void finish(Game g, ObjectP o, AircraftP b, PlRowP r, Vec4P body) {
  body->z = -b->airspeed;
  Mtx_TransformVec4(g, b.at(&PlayerAircraft::velocity), body, Player_GetMatrix(g));
  Aircraft_AnimateControls(g, o, b, b->blend_table);
  Aircraft_UpdateModel(g, o, b);
  Aircraft_ReloadRacks(g, o, b, r);
  Obj_GridUpdate(g, o);
}

void clamp_or_lift_off(Game g, ObjectP o, AircraftP b, PlRowP r) {
  if (Aircraft_GroundClamp(g, o, b, r, 0.0f) == 0) b->state_flags &= ~PLS_ON_GROUND;
}

}  // namespace

GAME_BODY(Aircraft_YawApproach, void, AircraftP b, PlRowP r) {
  if (Config_GetByte340(g, g_Config.ptr()) == kModeStanding) return;
  const f32 steer = ground_roll_assisted(g) ? -b->roll_input : b->yaw_input;
  f32 s = b->airspeed;
  if (s > k_GroundSteerSpeedCap) s = k_GroundSteerSpeedCap;
  if (s > 0.0f) {
    b->yaw_vel = Anim_RateLimit(g, steer * r->yaw_rate * s, b->yaw_vel, r->yaw_response, r->yaw_damping, 0);
    b->yaw_step = b->yaw_vel * *g_ft_delta_60HzTicks;
  } else {
    b->pitch_step = b->yaw_step = b->roll_step = b->_316 = 0.0f;
    b->yaw_vel = 0.0f;
    b->pitch_vel = 0.0f;
  }
}

GAME_BODY(Aircraft_FlightStepAlt, s32, ObjectP o, AircraftP b, PlRowP r) {
  GuestFrame frame(g);
  const f32 delta = *g_ft_delta_60HzTicks;
  const s32 mode = Config_GetByte340(g, g_Config.ptr());
  const Vec4P angles = o.at(&GameObject::rot2);
  b->pitch_step = b->yaw_step = b->roll_step = b->_316 = 0.0f;
  Aircraft_ExtractEuler(g, frame.alloc<Vec4>(), angles, Player_GetMatrix(g));

  // The nose settles to level unless the pilot holds it up at speed.
  if (b->airspeed <= r->vsettle_sea_level || b->pitch_input <= k_GroundLevelPitchInput) {
    const f32 level = delta * k_GroundLevelRateA * k_GroundLevelRateB;
    if (angles->x > 0.0f)
      angles->x = angles->x - level < 0.0f ? 0.0f : angles->x - level;
    else if (angles->x < 0.0f)
      angles->x = angles->x + level > 0.0f ? 0.0f : angles->x + level;
  }
  angles->z = angles->z - angles->z * k_GroundBankDecay;
  Mtx_FromPosRot(g, Player_GetMatrix(g), angles, Vec4P(0));

  Aircraft_YawApproach(g, b, r);
  if (b->airspeed < 0.0f) b->airspeed = 0.0f;
  ground_authority(b, k_RollOutAuthority);
  ground_pitch(g, o, b, r, mode);
  if (ground_roll_assisted(g))
    Aircraft_IntegrateAttitudeAssisted(g, o, b);
  else
    Aircraft_IntegrateAttitude(g, o, b);

  const Vec4P body = frame.alloc<Vec4>();
  body_velocity(g, b, body, frame.alloc<Mtx>(), k_RollOutBodyKeep);
  b->stall_margin_ramp = b->authority = k_RollOutAuthority;
  b->state_flags &= ~PLS_LOW_AUTHORITY;

  const f32 thrust = r->thrust * delta;
  if (mode >= kModeStanding) {
    const f32 drag = r->drag_brake * k_GroundDragHigh * delta;
    Aircraft_ThrottleRamp(g, o, b, b->throttle_input > 0.0f ? b->throttle_input : 0.0f);
    f32 v = b->airspeed + (b->throttle_input > 0.0f ? b->throttle_input * 2.0f * thrust : 0.0f) - drag;
    if (v < 0.0f) v = 0.0f;
    b->airspeed = v;
    if (b->airspeed > r->vsettle_sea_level) body->y = body->y + delta * k_GroundLiftStep;
  } else {
    const f32 drag = r->drag_brake * k_RollOutDrag * delta;
    Aircraft_ThrottleRamp(g, o, b, b->throttle_input);
    f32 d = b->throttle_input - k_RollOutThrottleOffset;
    if (d < k_RollOutThrottleMin) d = k_RollOutThrottleMin;
    f32 v = b->airspeed + (d > 0.0f ? d * r->thrust : d * drag);
    if (v < 0.0f) v = 0.0f;
    if (v > r->vmax_sea_level) v = r->vmax_sea_level;
    b->airspeed = v;
  }

  clamp_or_lift_off(g, o, b, r);
  Aircraft_MoveStep(g, o, b);
  if (o->pos.y < r->ground_clearance) o->pos.y = r->ground_clearance;
  finish(g, o, b, r, body);
  return b->airspeed > 0.0f ? 1 : 0;
}

GAME_BODY(Aircraft_TaxiStep, s32, ObjectP o, AircraftP b, PlRowP r) {
  GuestFrame frame(g);
  const f32 delta = *g_ft_delta_60HzTicks;
  const s32 mode = Config_GetByte340(g, g_Config.ptr());
  Aircraft_YawApproach(g, b, r);
  ground_authority(b, k_TaxiAuthority);
  ground_pitch(g, o, b, r, mode);
  if (ground_roll_assisted(g)) {
    o->rot2.x = o->rot2.x - r->centred_stick_deg * k_TaxiAssistedPitch;
    Aircraft_IntegrateAttitudeAssisted(g, o, b);
  } else {
    Aircraft_IntegrateAttitude(g, o, b);
  }

  const Vec4P body = frame.alloc<Vec4>();
  body_velocity(g, b, body, frame.alloc<Mtx>(), k_TaxiBodyKeep);
  b->state_flags &= ~PLS_LOW_AUTHORITY;

  const f32 input = b->throttle_input;
  if (mode >= kModeStanding) {
    Aircraft_ThrottleRamp(g, o, b, input > 0.0f ? input : 0.0f);
    if (b->airspeed <= k_TaxiStandingSpeed) {
      // Standing: the afterburner's full blend throws the aircraft to its minimum speed.
      if (b->afterburner_blend >= k_TaxiAuthority) b->airspeed = r->vmin_sea_level;
    } else {
      f32 v = b->airspeed + input * (input > 0.0f ? r->thrust : r->drag_brake) * delta * k_TaxiThrottleAccel;
      if (v < 0.0f) v = 0.0f;
      b->airspeed = v;
    }
    const Ptr<f32> ground = frame.alloc<f32>();
    if (Aircraft_QueryGroundContact(g, o, b, r, ground) == 1) o->pos.y = *ground + r->ground_clearance;
    clamp_or_lift_off(g, o, b, r);
    b->velocity.y = 0.0f;
  } else {
    Aircraft_ThrottleRamp(g, o, b, input);
    f32 v = b->airspeed + input * (input > 0.0f ? r->thrust : r->drag_brake);
    if (v < 0.0f) v = 0.0f;
    if (v > r->vmax_sea_level) v = r->vmax_sea_level;
    b->airspeed = v;
    clamp_or_lift_off(g, o, b, r);
  }

  Aircraft_MoveStep(g, o, b);
  finish(g, o, b, r, body);
  return (b->state_flags & PLS_ON_GROUND) ? 0 : 1;
}
