// Steering toward a point: the pending turn (pitch, yaw, roll still to turn) of a unit that
// flies at an aim point, set directly or the way a pilot flies it.
#include <cmath>

#include "game/units/ai_math.h"

namespace {

// Half turn minus |a|, in double precision, as the decisions of Ai_SteerFlight compare it.
f64 off_axis(f32 a) { return k_SteerHalfTurn - std::fabs(static_cast<f64>(a)); }

}  // namespace

GAME_BODY(Ai_SteerDirect, void, Vec4P p, Vec4P c, Vec4P a, Vec4P d, Ptr<AircraftParamRow> k) {
  const Vec4 offset = *d;  // the nudge uses the offset as it was at entry
  f32 length = Vec4_Length(g, d);
  if (length == 0.0f) length = k_SteerUnit;

  // The yaw error, wrapped once each way.
  f32 e = -Ai_Atan2(g, offset.x, -offset.z) - a->y;
  if (e > k_SteerWrapHi) e = e - k_SteerWrapPeriod;
  if (e < k_SteerWrapLo) e = e + k_SteerWrapPeriod;

  enum { kLevel, kBankA, kBankB } mode = kLevel;
  if (offset.y > k_SteerLevelAbove || offset.y < k_SteerLevelBelow) {
    mode = kLevel;
  } else if (e > k_SteerBankAbove) {
    mode = kBankA;
  } else if (e < k_SteerBankBelow) {
    mode = kBankB;
  }

  if (mode == kLevel) {
    c->z = -a->z;  // roll back to level
    f32 s = offset.y / length;
    if (s > k_SteerUnit) s = k_SteerUnit;
    if (s < k_SteerUnitNeg) s = k_SteerUnitNeg;
    f32 pitch = ::asinf(s);
    if (pitch > k_SteerPitchMax) {
      pitch = k_SteerPitchMax;
    } else if (pitch < k_SteerPitchMin) {
      pitch = k_SteerPitchMin;
    }
    c->x = pitch - a->x;
    const f32 limit = k->yaw_limit;
    if (e > limit) {
      a->y = a->y + limit;
    } else if (e < -limit) {
      a->y = a->y - limit;
    } else {
      a->y = a->y + e;
    }
  } else {
    // Banked: the turn follows the bank, scaled by how far the unit is banked already.
    const f32 factor = k->pitch_up_limit;
    if (mode == kBankA) {
      const f32 bank = k_SteerBankA;
      c->z = bank - a->z;
      a->y = a->y + (a->z / bank) * factor;
    } else {
      const f32 bank = k_SteerBankB;
      c->z = bank - a->z;
      a->y = a->y - (a->z / bank) * factor;
    }
    if (k->pitch_down_limit < a->x) {
      a->x = a->x + k->pitch_down_limit;
    } else if (a->x < k->pitch_up_limit) {
      a->x = a->x + k->pitch_up_limit;
    }
  }

  // Nudge the position towards the aim point, each axis on its own.
  const f32 unit = k_SteerUnit;
  const f32 below = k_SteerUnitNeg;
  auto nudge = [&](f32 towards, f32 coordinate) {
    if (towards > unit) return coordinate + unit;
    if (towards < below) return coordinate - unit;
    return coordinate;
  };
  p->x = nudge(offset.x, p->x);
  p->y = nudge(offset.y, p->y);
  p->z = nudge(offset.z, p->z);
}

GAME_BODY(Ai_SteerFlight, s32, Vec4P c, Vec4P d, Vec4P a, MtxP m) {
  GuestFrame frame(g);
  MtxP inverse = frame.alloc<Mtx>();
  Vec4P local = frame.alloc<Vec4>();
  Vec4P side = frame.alloc<Vec4>();
  Mtx_InvertRigid(g, inverse, 0, m);
  Mtx_TransformVec4(g, local, d, inverse);  // the offset in the unit's frame
  const Vec4 l = *local;

  // Aim when the point lies within the cone around the nose (−z).
  Vec4_Set(g, side, l.x, l.y, 0.0f, 0.0f);
  const f32 h = Vec4_Length(g, side);
  const f32 from_z = Ai_Atan2(g, h, l.z);
  const f32 off = static_cast<f32>(off_axis(from_z));
  if (off < k_SteerAimCone) {
    c->z = -a->z;
    c->x = Ai_Atan2(g, l.y, -l.z);
    c->y = -Ai_Atan2(g, l.x, -l.z);
    return 0;
  }

  // Otherwise roll the point into the pitch plane above the nose, then pull.
  const f32 roll = Ai_Atan2(g, l.x, l.y);
  bool pitch = false;
  const f64 tolerance = k_SteerTolerance;
  if (l.y < 0.0f && l.z < 0.0f && std::fabs(static_cast<f64>(l.x / l.y)) < k_SteerBelowRatio) {
    // Below and ahead: roll until the point is straight below, then pitch through.
    if (off_axis(roll) < tolerance) {
      c->z = 0.0f;
      pitch = true;
    } else if (roll > 0.0f) {
      c->z = k_SteerTurnStepA;
    } else if (roll < 0.0f) {
      c->z = k_SteerTurnStepB;
    }
  } else if (std::fabs(static_cast<f64>(roll)) < tolerance) {
    c->z = -0.0f;
    pitch = true;
  } else if (roll > 0.0f) {
    c->z = k_SteerTurnStepB;
  } else if (roll < 0.0f) {
    c->z = k_SteerTurnStepA;
  }
  if (!pitch) {
    c->y = 0.0f;
    return 0;
  }

  s32 result = 0;
  const f32 up = Ai_Atan2(g, l.y, l.z);
  if (off_axis(up) < tolerance) {
    // Straight ahead in the pitch plane: a half turn, up or down.
    const f32 half = static_cast<f32>(off_axis(0.0f));
    c->x = l.y >= 0.0f ? half : -half;
    result = 1;
  } else {
    c->x = l.y >= 0.0f ? k_SteerTurnStepA : k_SteerTurnStepB;
  }
  c->y = 0.0f;
  return result;
}
