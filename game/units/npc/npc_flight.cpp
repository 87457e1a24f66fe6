// The flight model of an NPC aircraft. Steering code writes a pending turn (the angle still to
// turn about each axis) and a speed mode; each update the turn step moves the attitude toward
// the pending turn with a rate that accelerates, brakes and is limited per axis, and the speed
// step moves the speed toward the speed mode's target and rebuilds the velocity along the
// aircraft's nose. Everything counts per update.
#include "game/units/ai_math.h"
#include "game/units/npc/npc_aircraft.h"

namespace {

constexpr u32 kThreatFlags = UNITF_ATTACKED | UNITF_LOCKED_ON | UNITF_MISSILE_TARGET;
constexpr s16 kAuthorityCounterMax = 32767;

// One axis of the turn step: the rate R toward the pending angle E with the step a, the
// damping d and the limits P (positive) and N (negative). All comparisons are strict.
f32 axis_rate(f32 e, f32 rate, f32 a, f32 d, f32 pos_limit, f32 neg_limit) {
  if (a < e && 2.0f * rate < e) {
    rate = rate < -a ? rate * d : rate + a;
    if (pos_limit < rate) rate = pos_limit;
  } else if (e < -a && e < 2.0f * rate) {
    rate = a < rate ? rate * d : rate - a;
    if (rate < neg_limit) rate = neg_limit;
  } else if (-a < rate && rate < a) {
    rate = e;  // close enough: the rest is turned in this update
  } else {
    rate = rate * d;
  }
  return rate;
}

// The pitch-up authority: full, or lowered while the aircraft is under threat from the player
// at the two lowest level offsets of single play.
f32 pitch_authority(Game g, UnitP o, RecordP r, FlightP f) {
  f32 authority = k_NpcPitchAuthority;
  if (Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER) return authority;
  const s8 setting = Config_GetByte329(g, g_Config.ptr());
  if (setting != 0 && setting != 1) return authority;
  if (!(o->unit_flags & kThreatFlags) || r->target_slot != 0) {
    const s32 n = f->pitch_authority - 1;
    f->pitch_authority = static_cast<s16>(n < 0 ? 0 : n);
  } else if (f->pitch_authority < kAuthorityCounterMax) {
    // The count stops at its largest value: a wrap would turn the loss into a gain.
    f->pitch_authority = static_cast<s16>(f->pitch_authority + 1);
  }
  const f32 divisor = setting == 0 ? f32(k_NpcAuthorityDivisor0) : f32(k_NpcAuthorityDivisor1);
  f32 ratio = static_cast<f32>(f->pitch_authority) / divisor;
  if (k_NpcPitchAuthority < ratio) ratio = k_NpcPitchAuthority;
  return authority - ratio * k_NpcAuthorityLoss;
}

}  // namespace

GAME_BODY(Npc_AttitudeStep, void, UnitP o, RecordP r, FlightP f) {
  const Vec4P rotation = o.at(&CombatUnit::rotation);
  const Vec4P pending = r.at(&UnitRecord::pending_turn);
  if (r->aim_mode == NPC_TURN_DIRECT) {
    GuestFrame frame(g);
    const Vec4P step = frame.alloc<Vec4>();
    *step = *pending;
    const f32 limit = f->yaw_step_limit;
    if (limit < step->y) step->y = limit;
    if (step->y < -limit) step->y = -limit;
    Vec4_Add(g, rotation, rotation, step);
    Vec4_Subtract(g, pending, pending, step);
    r->mount_angles = *rotation;
    return;
  }

  const f32 authority = pitch_authority(g, o, r, f);
  const Ptr<AircraftParamRow> row = f->param_row;
  const Vec4P rate = r->pose.at<Vec4>(kNpcPoseTurnRate);
  const f32 d = k_NpcRateDamping;
  const Vec4 scale = f->axis_scale;
  const Vec4 e = *pending;

  const f32 ax = row->pitch_rate_step * scale.x;
  rate->x = axis_rate(e.x, rate->x, ax, d, row->pitch_up_limit * scale.x * authority, row->pitch_down_limit * scale.x);
  const f32 ay = row->yaw_rate_step * scale.y;
  const f32 yaw_limit = row->yaw_limit * scale.y;
  rate->y = axis_rate(e.y, rate->y, ay, d, yaw_limit, -yaw_limit);
  const f32 az = row->roll_rate_step * scale.z;
  const f32 roll_limit = row->roll_limit * scale.z;
  rate->z = axis_rate(e.z, rate->z, az, d, roll_limit, -roll_limit);

  if (row->common.aim_flags & kAircraftAddAngles) {
    Vec4_Add(g, rotation, rotation, rate);
  } else if (rate->x != 0.0f || rate->y != 0.0f || rate->z != 0.0f) {
    Ai_EulerOfRotatedMatrix(g, rotation, rate, r->pose.at(&UnitPoseBlock::matrix));
  }
  Vec4_Subtract(g, pending, pending, rate);
  rotation->x = Ai_WrapAngle(g, rotation->x);
  rotation->y = Ai_WrapAngle(g, rotation->y);
  rotation->z = Ai_WrapAngle(g, rotation->z);
  r->mount_angles = *rotation;
}

GAME_BODY(Npc_SpeedStep, void, UnitP o, RecordP r, FlightP f) {
  const Ptr<AircraftParamRow> row = f->param_row;
  const u8 mode = f->speed_mode;
  f32 target = row->cruise_speed;
  if (mode <= NPC_SPEED_OFFSET) {
    switch (jump_case(g, g_NpcSpeedModeTable, mode,
                      {0x088e2afc, 0x088e2b08, 0x088e2b1c, 0x088e2b30, 0x088e2b44, 0x088e2b54})) {
      case 0:  // stop: the velocity of the last update stays
        r->speed = 0.0f;
        return;
      case 1: target = row->cruise_speed; break;
      case 2: target = row->max_speed; break;
      case 3: target = row->min_speed; break;
      case 4: target = r->speed; break;
      case 5: target = f->speed_offset / k_NpcSpeedOffsetDivisor + r->speed; break;
    }
  }
  const f32 max = row->max_speed, min = row->min_speed;
  if (r->action_flags & ACTF_MATCH_PLAYER_SPEED) {
    target = g_PlayerAircraft->airspeed + k_NpcPlayerSpeedMargin;
    if (max < target) target = max;
    if (target < min) target = min;
  }
  f32 speed = r->speed;
  if (mode == NPC_SPEED_HOLD) {
    if (max < speed) speed = max;
  } else if (target < speed) {
    speed = speed - row->deceleration;
    if (speed < target) speed = target;
  } else if (speed < target) {
    speed = speed + row->acceleration;
    if (target < speed) speed = target;
  }
  r->speed = speed;

  const MtxP matrix = r->pose.at(&UnitPoseBlock::matrix);
  Ai_AnglesToVector(g, o.at(&CombatUnit::velocity), o.at(&CombatUnit::rotation), speed, matrix);
  r->mount_angles = o->rotation;
  *r->pose.at<Mtx>(kNpcPosePrevMatrix) = *matrix;
}
