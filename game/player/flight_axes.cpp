// The control axes of the player's aircraft: the shared rate limiter, the pitch axis with its
// out-of-band input, attitude sectors and angle-of-attack coupling, the yaw and roll axes, the
// assisted control type's turn and bank, and the auto-level.
#include <cmath>

#include "game/engine/config/config.h"
#include "game/player/flight_model.h"
#include "runtime/core/alx.h"

namespace {

constexpr s32 kSectorLast = 8;  // one past the table: the word after it, as the game reads it

f32 clamp_input(f32 v) {
  const f32 lo = k_LevelInputMin, hi = k_LevelInputMax;
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

bool roll_level(f32 roll) { return std::fabs(static_cast<f64>(roll)) * k_LevelAngleScale < k_LevelRollBand; }

// One capped correction step of the direct auto-level.
f32 capped(f32 t, f64 cap_at, f32 up, f32 down) {
  if (std::fabs(static_cast<f64>(t)) > cap_at) return t > 0.0f ? up : down;
  return t;
}

}  // namespace

GAME_BODY(Anim_RateLimit, f32, f32 target, f32 current, f32 response, f32 damping, s32 mode) {
  const auto step = [&] {
    f32 s = target / response;
    if (mode != 0) s = s / response;
    return s;
  };
  const f32 k = k_RateLimitStep / flight_frame_rate();
  f32 b = current;
  if (target > 0.0f) {
    if (b < target) b = b + k * step();
    if (b < 0.0f) b = b - b * damping;
    if (b > target) b = b - (b - target) * damping;
  } else if (target < 0.0f) {
    if (b > target) b = b + k * step();
    if (b > 0.0f) b = b - b * damping;
    if (b < target) b = b - (b - target) * damping;
  } else {
    b = b - b * damping;
  }
  return b;
}

GAME_BODY(Aircraft_PitchAxis, void, ObjectP o, AircraftP b, PlRowP r) {
  // An input beyond the band carries an offset: strip it and fly on the yaw triple.
  const bool out_of_band = std::fabs(static_cast<f64>(b->pitch_input)) > k_PitchOutOfBand;
  if (out_of_band) {
    if (b->pitch_input < 0.0f)
      b->pitch_input = b->pitch_input + k_PitchBandOffset;
    else
      b->pitch_input = b->pitch_input - k_PitchBandOffset;
  }
  const f32 input = b->pitch_input * b->authority_boosted;
  const f32 rate = out_of_band ? r->yaw_rate : r->pitch_rate;
  const f32 response = out_of_band ? r->yaw_response : r->pitch_response;
  const f32 damping = out_of_band ? r->yaw_damping : r->pitch_damping;
  const f32 one = k_PitchOne;
  f32 t = rate * input * (one - std::fabs(b->aoa));

  if (!out_of_band) {
    const f32 roll = o->rot2.z;
    f32 a = o->rot2.x;
    if (std::fabs(roll * k_PitchRollScale) > k_PitchRollInverted) a = k_PitchFoldAngle - a;
    if (a <= 0.0f) a = a + k_PitchWrapAngle;
    if (b->pitch_input != 0.0f) {
      const u32 table = b->pitch_input > 0.0f ? g_PitchSectorsPulling.addr : g_PitchSectorsPushing.addr;
      // The game reads the table at whatever index the angle gives: an angle at the wrap value
      // gives the word after it, and nothing bounds it further.
      s32 i = alx_trunc_w_s(a / k_PitchSectorWidth);
      if (i < 0) i = 0;
      if (i > kSectorLast) i = kSectorLast;
      t = (std::fabs(::cosf(roll)) * load<f32>(table + 4 * static_cast<u32>(i)) + one) * t;
    }
    const f32 c = input * r->aoa_pitch_coupling * b->aoa;
    if (t < 0.0f)
      t = t * r->pitch_down_scale - c;
    else
      t = t + c;
  }

  b->pitch_vel = Anim_RateLimit(g, t, b->pitch_vel, response, damping, 0);
  f32 step = b->pitch_vel;
  if (!(b->state_flags & PLS_ON_GROUND)) step = step - r->aoa_pitch_coupling * b->aoa;
  b->pitch_step = step * *g_ft_delta_60HzTicks;
}

GAME_BODY(Aircraft_YawAxis, void, ObjectP o, AircraftP b, PlRowP r) {
  const f32 s = ::sinf(b->yaw_input * k_YawInputScaleA * k_YawInputScaleB) * b->authority_boosted;
  const f32 t0 = (k_YawOne - std::fabs(b->sideslip)) * s * r->yaw_rate;
  const f32 c = s * r->sideslip_yaw_coupling * b->sideslip;
  const f32 t = t0 < 0.0f ? t0 - c : t0 + c;
  b->yaw_vel = Anim_RateLimit(g, t, b->yaw_vel, r->yaw_response, r->yaw_damping, 0);
  b->yaw_step = (b->yaw_vel - r->sideslip_yaw_coupling * b->sideslip) * *g_ft_delta_60HzTicks;
}

GAME_BODY(Aircraft_RollAxis, void, ObjectP o, AircraftP b, PlRowP r) {
  b->roll_vel = Anim_RateLimit(g, b->roll_input * b->authority_boosted * r->roll_rate, b->roll_vel, r->roll_response,
                               r->roll_damping, 0);
  b->roll_step = -b->roll_vel * *g_ft_delta_60HzTicks;
}

GAME_BODY(Aircraft_AssistedAxes, void, ObjectP o, AircraftP b, PlRowP r) {
  // The turn: yaw from the roll input on the pitch triple (a rate, not a step).
  b->yaw_step = Anim_RateLimit(g, -b->roll_input * b->authority_boosted * r->pitch_rate * k_AssistedYawScale,
                               b->yaw_step, r->pitch_response, r->pitch_damping, 0);
  // The bank follows a commanded angle.
  const f32 k2 = k_AssistedBankScale;
  f32 bank = -b->roll_input * b->authority_boosted * k2;
  const f32 roll = o->rot2.z;
  if (std::fabs(roll) > k_AssistedRollLimit) {
    bank = -bank - roll;
    const s32 n = alx_trunc_w_s((b->pitch_input + b->roll_input) * k_AssistedInputScale);
    if (n != 0) {
      bank = bank + k_AssistedBankOffset;
      if (bank > k_AssistedBankOffset) bank = bank - k_AssistedBankWrap;
    }
  } else {
    bank = bank - roll;
  }
  f32 x = bank / k2 * ::cosf(o->rot2.x);
  if (x < k_AssistedRollMin)
    x = k_AssistedRollMin;
  else if (x > k_AssistedRollMax)
    x = k_AssistedRollMax;
  b->roll_step = Anim_RateLimit(g, x * r->roll_rate, b->roll_step, r->roll_response, r->roll_damping, 0);
}

GAME_BODY(Aircraft_LevelAttitude, void, ObjectP o, AircraftP b) {
  const Vec4P angles = o.at(&GameObject::rot2);
  {
    GuestFrame frame(g);
    Aircraft_ExtractEuler(g, frame.alloc<Vec4>(), angles, Player_GetMatrix(g));
  }
  const bool direct = Config_GetByte340(g, g_Config.ptr()) == 1 && player_work(o)->mode_stage >= 5;
  if (!direct) {
    const f32 roll = angles->z, pitch = angles->x;
    if (roll == 0.0f)
      b->roll_input = 0.0f;
    else
      b->roll_input = clamp_input(roll / k_LevelInputDivisor);
    if (roll_level(roll)) {
      if (std::fabs(static_cast<f64>(pitch)) * k_LevelAngleScale > 0.0)
        b->pitch_input = clamp_input(-pitch / k_LevelInputDivisor / *g_ft_delta_60HzTicks);
      else if (pitch == 0.0f)
        b->pitch_input = 0.0f;
    }
  } else {
    const f32 gain = k_LevelGain, scale = k_LevelStepScale;
    const f64 dead = k_LevelDeadZone;
    f32 t = angles->z * gain;
    if (std::fabs(static_cast<f64>(t)) > dead) {
      t = capped(t, k_LevelRollCapAt, k_LevelRollCapUp, k_LevelRollCapDown);
      angles->z = angles->z - t * scale;
    }
    if (roll_level(angles->z)) {
      t = angles->x * gain;
      if (std::fabs(static_cast<f64>(t)) > dead) {
        t = capped(t, k_LevelPitchCapAt, k_LevelPitchCapUp, k_LevelPitchCapDown);
        angles->x = angles->x - t * scale;
      }
    }
    t = angles->y * gain;
    if (std::fabs(static_cast<f64>(t)) > dead) {
      t = capped(t / k_LevelYawDivisor, k_LevelYawCapAt, k_LevelYawCapUp, k_LevelYawCapDown);
      angles->y = angles->y - t * scale;
    }
  }
  Mtx_FromPosRot(g, Player_GetMatrix(g), angles, Vec4P(0));
}
