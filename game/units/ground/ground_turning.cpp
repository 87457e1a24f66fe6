// Turning a ground unit (or mission target) once per update: the placement type's routine
// limits the pending turn the behaviours wrote, applies it to the hull and the weapon mount and
// rebuilds the aim matrix (pose block +64) from the mount angles.
#include "game/engine/objects/object_services.h"
#include "game/units/ai_math.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/unit_weapons.h"

namespace {

constexpr u32 kPoseAimMatrix = 64;
constexpr s16 kGroundTurningClassFixedMount = 233;  // its rotation is set by the movement step
constexpr s32 kAntiObjectGun = 7;
// The second flag word (+140) of the objects the anti-object mode looks at: a projectile in
// flight carries 0x40 there (the weapons set it, and clear it at the impact), and its owner
// the player's bit 0x1 or the player's side bit 0x4 (UNITF_SIDE0).
constexpr u32 kAntiObjectShotFlag = 0x40;
constexpr u32 kAntiObjectOwnerFlags = 0x1 | UNITF_SIDE0;

// Step s limited to [-rate, rate].
f32 clamp_rate(f32 s, f32 rate) {
  if (rate < s) s = rate;
  if (s < -rate) s = -rate;
  return s;
}
f32 clamp_range(f32 x, f32 lo, f32 hi) {
  if (x < lo) x = lo;
  if (hi < x) x = hi;
  return x;
}
void add(Vec4& a, const Vec4& b) { a = Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
void sub(Vec4& a, const Vec4& b) { a = Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }

// The aim matrix from the mount angles: yaw, pitch, roll.
void aim_matrix(Game g, RecordP r) {
  const Vec4 m = r->mount_angles;
  Mtx_FromEuler(g, r->pose.as<u8>().at<Mtx>(kPoseAimMatrix), m.y, m.x, m.z);
}

// Missions whose listed mounts take their parent's rotation.
bool copies_parent_rotation(s8 mission, s16 class_id) {
  return (mission == 3 && (class_id == 229 || class_id == 180)) || (mission == 16 && class_id == 229);
}

// The mount on a parent or a fixed base: limit the pending turn to the row's ranges, set the
// desired angles and approach them at the mount rate.
void turn_mount(Game g, UnitP o, RecordP r, Ptr<GroundRow3> row) {
  Vec4 p = r->pending_turn;
  p.x = clamp_range(p.x, row->pitch_min, row->pitch_max);
  p.y = clamp_range(p.y, row->yaw_min, row->yaw_max);
  r->pending_turn = p;
  Vec4 desired = o->rotation;
  add(desired, p);
  r->desired_mount_angles = desired;
  const f32 rate = row->mount_rate;
  const auto approach = [rate](f32 angle, f32 target, f32 pending) {
    if (rate < pending) {
      angle += rate;
      if (angle > target) angle = target;
    } else if (pending < -rate) {
      angle -= rate;
      if (angle < target) angle = target;
    } else {
      angle = target;
    }
    return angle;
  };
  Vec4 m = r->mount_angles;
  m.x = approach(m.x, desired.x, p.x);
  m.y = approach(m.y, desired.y, p.y);
  r->mount_angles = m;
  if (p.x != 0.0f || p.y != 0.0f || p.z != 0.0f) aim_matrix(g, r);
}

// Type 3 in anti-object mode: the first object of its kind in the distance band becomes the
// target.
UnitP find_anti_object_target(Game g, UnitP o) {
  const ObjMgrP mgr = g_ObjectTable.ptr();
  GuestFrame frame(g);
  const Vec4P d = frame.alloc<Vec4>();
  for (ObjectP x = Obj_First(g, mgr); x; x = Obj_Next(g, mgr, x)) {
    if (!(as_unit(x)->unit_flags & kAntiObjectShotFlag)) continue;
    const ObjectP owner = Obj_GetOwner(g, x);
    if (!owner || !(as_unit(owner)->unit_flags & kAntiObjectOwnerFlags)) continue;
    Vec4_Diff(g, d, as_unit(x).at(&CombatUnit::pos), o.at(&CombatUnit::pos));
    const f32 dist = Vec4_Length(g, d);
    if (k_GroundAntiObjectNear < dist && dist < k_GroundAntiObjectFar) return as_unit(x);
  }
  return UnitP{};
}

}  // namespace

GAME_BODY(Ground_RunTurn, void, UnitP o, RecordP r, Ptr<u32> row_slot) {
  // The routine of each type; the image's table pairs them the same way.
  const u32 row = *row_slot;
  switch (r->placement->type) {
    case 2: Ground_TurnType2(g, o, r, Ptr<UnitParamRow>(row)); break;
    case 3: Ground_TurnType3(g, o, r, Ptr<GroundRow3>(row)); break;
    case 4: Ground_TurnType4(g, o, r, Ptr<GroundRow4>(row)); break;
    case 5: Ground_TurnType5(g, o, r, Ptr<GroundRow5>(row)); break;
    case 6: Ground_TurnType6(g, o, r, Ptr<GroundRow6>(row)); break;
    case 7: Ground_TurnType7(g, o, r, Ptr<GroundRow7>(row)); break;
    case 8: Ground_TurnType8(g, o, r, Ptr<GroundRow7>(row)); break;
    case 9: Ground_TurnType9(g, o, r, Ptr<GroundRow9>(row)); break;
    default: break;
  }
}

GAME_BODY(Ground_TurnType2, void, UnitP, RecordP r, Ptr<UnitParamRow>) {
  Vec4_Set(g, r.at(&UnitRecord::pending_turn), 0.0f, 0.0f, 0.0f, 0.0f);
}

GAME_BODY(Ground_TurnType9, void, UnitP, RecordP r, Ptr<GroundRow9>) {
  Vec4_Set(g, r.at(&UnitRecord::pending_turn), 0.0f, 0.0f, 0.0f, 0.0f);
}

GAME_BODY(Ground_TurnType8, void, UnitP o, RecordP r, Ptr<GroundRow7> row) {
  Vec4 v = r->pending_turn;
  v.y = clamp_rate(v.y, row->yaw_rate);
  v.z = 0.0f;
  Vec4 rot = o->rotation;
  add(rot, v);
  o->rotation = rot;
  r->mount_angles = rot;
  Vec4 p = r->pending_turn;
  sub(p, v);
  r->pending_turn = p;
}

GAME_BODY(Ground_TurnType4, void, UnitP o, RecordP r, Ptr<GroundRow4> row) {
  // The hull turns in yaw only.
  Vec4 v = r->pending_turn;
  v.x = 0.0f;
  v.y = clamp_rate(v.y, row->yaw_rate);
  v.z = 0.0f;
  Vec4 rot = o->rotation, mount = r->mount_angles, p = r->pending_turn;
  add(rot, v);
  add(mount, v);
  sub(p, v);
  o->rotation = rot;
  if (r->flags & GRF_TURRET) {
    // The turret takes what is left, pitch and yaw at its own rate.
    Vec4 w = p;
    w.x = clamp_rate(w.x, row->turret_rate);
    w.y = clamp_rate(w.y, row->turret_rate);
    add(mount, w);
    sub(p, w);
    r->turret_yaw = Ai_WrapAngle(g, mount.y - rot.y);
  }
  r->mount_angles = mount;
  r->pending_turn = p;
  aim_matrix(g, r);
}

GAME_BODY(Ground_TurnType5, void, UnitP o, RecordP r, Ptr<GroundRow5> row) {
  Vec4 v = r->pending_turn;
  v.y = clamp_rate(v.y, row->yaw_rate);
  v.z = 0.0f;
  Vec4 mount = r->mount_angles;
  add(mount, v);
  mount.x = clamp_range(mount.x, row->mount_pitch_min, row->mount_pitch_max);
  mount.y = clamp_range(mount.y, row->mount_yaw_min, row->mount_yaw_max);
  r->mount_angles = mount;
  // A holding unit aims its mount but keeps its hull; a moving one turns the hull in yaw.
  if (!(r->behaviour_flags & GBF_HOLDING)) {
    v.x = 0.0f;
    Vec4 rot = o->rotation;
    add(rot, v);
    o->rotation = rot;
  }
  Vec4 p = r->pending_turn;
  sub(p, v);
  r->pending_turn = p;
  aim_matrix(g, r);
}

GAME_BODY(Ground_TurnType7, void, UnitP o, RecordP r, Ptr<GroundRow7> row) {
  const f32 rate = row->yaw_rate;
  Vec4 v = r->pending_turn;
  v.y = clamp_rate(v.y, rate);
  if (rate != 0.0f) {
    // Bank into the turn.
    const f32 bank = v.y * k_GroundBankScale / rate;
    const f32 roll = o->rotation.z;
    if (roll < bank)
      v.z = k_GroundBankRollUp;
    else if (bank < roll)
      v.z = k_GroundBankRollDown;
  }
  Vec4 rot = o->rotation;
  add(rot, v);
  o->rotation = rot;
  r->mount_angles = rot;
  Vec4 p = r->pending_turn;
  sub(p, v);
  r->pending_turn = p;
  aim_matrix(g, r);

  if (!(r->event_flags & GEVF_SPINNING_PART)) return;
  if (o->player_distance < k_GroundSpinRange) {
    f32 rate_now = r->barrel_pitch + k_GroundSpinAccel;
    if (rate_now > k_GroundSpinMaxRate) rate_now = k_GroundSpinMaxRate;
    r->barrel_pitch = rate_now;
    f32 angle = r->turret_yaw + rate_now;
    if (angle > k_GroundSpinWrapAt) angle -= k_GroundSpinWrapBy;
    r->turret_yaw = angle;
  } else {
    // Far from the player the part shows at rest but keeps its rate.
    r->turret_yaw = 0.0f;
  }
}

GAME_BODY(Ground_TurnType6, void, UnitP o, RecordP r, Ptr<GroundRow6> row) {
  if (r->class_record->class_id == kGroundTurningClassFixedMount) return;
  turn_mount(g, o, r, row.at(&GroundRow6::mount));
  const u32 flags = r->flags;
  if (flags & GRF_TURRET)
    r->turret_yaw = Ai_WrapAngle(g, r->mount_angles.y - o->rotation.y);
  else if (!(flags & GRF_SPINNER))
    o->rotation.y = r->mount_angles.y;
  if (flags & GRF_BARREL) r->barrel_pitch = Ai_WrapAngle(g, r->mount_angles.x);
  if (flags & GRF_SPINNER) r->turret_yaw = Ai_WrapAngle(g, r->turret_yaw + k_GroundSpinnerStep);
  if (copies_parent_rotation(g_MissionWork->mission_index, r->class_record->class_id)) {
    const u8 slot = ground_instance(r)->parent_slot;
    const UnitP parent = slot < kEntitySlots ? g_EntitySlots[slot]->object : UnitP{};
    if (parent) o->rotation = parent->rotation;
  }
}

GAME_BODY(Ground_TurnType3, void, UnitP o, RecordP r, Ptr<GroundRow3> row) {
  if (r->behaviour_flags & GBF_NO_AI) {
    r->target = UnitP{};
    const UnitP target = find_anti_object_target(g, o);
    r->target = target;
    if (!target) {
      // Nothing in range: the weapon rests, and the velocity words hold the position.
      r->weapon1.burst_shots = 0;
      o->velocity = o->pos;
      r->class_counter = 0;
      return;
    }
    GuestFrame frame(g);
    const Vec4P d = frame.alloc<Vec4>();
    Vec4_Diff(g, d, target.at(&CombatUnit::pos), o.at(&CombatUnit::pos));
    Ai_DirectionToAnglesAtan(g, r.at(&UnitRecord::pending_turn), d);
    turn_mount(g, o, r, row);
    Unit_FireAtObject(g, o, r, r.at(&UnitRecord::weapon1), kAntiObjectGun);
  } else {
    turn_mount(g, o, r, row);
  }
  if (o->player_distance < k_GroundMountRange) {
    if (r->flags & GRF_TURRET)
      r->turret_yaw = Ai_WrapAngle(g, r->mount_angles.y - o->rotation.y);
    else
      o->rotation.y = r->mount_angles.y;
    if (r->flags & GRF_BARREL) r->barrel_pitch = Ai_WrapAngle(g, r->mount_angles.x);
  } else {
    r->turret_yaw = 0.0f;
    r->barrel_pitch = 0.0f;
  }
}
