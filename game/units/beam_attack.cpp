// The beam attack of ground units: target choice, the attack's aim point, beam and hits, its end
// with the cooldown, the path test against the guard point, and the module's static set-up.
#include "game/units/beam_attack.h"

#include "game/effects/effects.h"
#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/mission/mission.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "game/units/npc.h"
#include "game/units/special_units.h"
#include "game/engine/math/vec_value.h"

namespace {

constexpr u32 kAttackFlags = BEHF_BEAM_AT_PLAYER | BEHF_BEAM_AT_SHOT | BEHF_BEAM_AT_FRIEND;
// Flags of other objects (+140) that selection and aiming read.
constexpr u32 kShotFlag = 0x40;               // a projectile
constexpr u32 kPlayerOwnedFlag = 0x1;         // on a projectile's owner: the player's side
constexpr s32 kFriendCounterLimit = 4;        // mission counter 1 from this on: no friendly targets
constexpr s16 kAttackOver = 30000;            // an attack count that ends the attack on the next update
constexpr u32 kBeamAttackReplayBeamEnd = 11;  // replay events: the beam's end point (12 bytes), the stop
constexpr u32 kBeamAttackReplayBeamStop = 12;
constexpr u32 kBeamAttackBeamEndBytes = 12;
// The attached effect object's start and end points.
constexpr u32 kBeamStart = 32;
constexpr u32 kBeamEnd = 64;

ObjMgrP objects() { return g_ObjectTable.ptr(); }
ObjectP beam_attack_player_object() { return *g_PlayerTransform; }
Vec4P beam_attack_pos_of(ObjectP o) { return o.at(&GameObject::pos); }
Vec4P beam_attack_pos_of(UnitP o) { return o.at(&CombatUnit::pos); }

// The row of the mission variant's bit 0, the unit level and mission counter 1; the game caps
// the index at 47 only, here it is held to the table's rows at both ends.
BeamRowP beam_attack_select_row(Game g) {
  const s32 v = g_MissionWork->variant & 1;
  const s32 d = Config_GetByte329(g, g_Config.ptr());
  s32 index = (d << (v + 2)) + (v == 0 ? 32 : 0) + g_MissionWork->counters[1];
  index = index < 0 ? 0 : index > kBeamRows - 1 ? kBeamRows - 1 : index;
  return *g_BeamTable + index;
}

ObjectP beam_object(RecordP r) { return ObjectP(r->attached_object); }

// The beam stops; a unit without its effect object has none to stop.
void stop_beam(Game g, UnitP o, RecordP r) {
  if (const ObjectP beam = beam_object(r)) Fx_SetStopFlag(g, beam);
  Replay_RecordEvent(g, as_object(o), kBeamAttackReplayBeamStop, 0, 0);
}

void end_attack(Game g, UnitP o, RecordP r, BeamStateP s, const BeamRow& row) {
  stop_beam(g, o, r);
  if (r->behaviour_flags & BEHF_BEAM_AT_PLAYER) Entity_FocusDecCounterB(g);
  r->behaviour_flags = r->behaviour_flags & ~kAttackFlags & ~BEHF_BEAM_AIM_HELD;
  s->cooldown = static_cast<s16>(row.cooldown + (o->entity_slot % 8) * 5);
  s->count = 0;
  s->target = 0;
}

// The distance from the unit to an object, when it lies between the shortest distance and the
// row's range.
bool in_band(Game g, GuestFrame& f, UnitP o, ObjectP t, const BeamRow& row) {
  const Vec4P d = f.alloc<Vec4>();
  Vec4_Diff(g, d, beam_attack_pos_of(t), beam_attack_pos_of(o));
  const f32 dist = Vec4_Length(g, d);
  return k_BeamMinDistance < dist && dist < row.range;
}

}  // namespace

GAME_BODY(Unit_InitBeamAttack, void, UnitP o, u32, BeamStateP s) {
  if (!s) return;
  s->aim = o->pos;
  s->target = 0;
  s->cooldown = 0;
  s->count = 0;
}

GAME_BODY(Unit_SelectBeamTarget, void, UnitP o, RecordP r, BeamStateP s, BeamRowP row_p) {
  GuestFrame f(g);
  if (r->behaviour_flags & kAttackFlags) return;
  s->target = 0;
  const BeamRow row = *row_p;
  auto common_end = [&](ObjectP t, u32 flag) {
    r->behaviour_flags = r->behaviour_flags | flag;
    s->target = Obj_ToHandle(g, objects(), t);
    s->count = 0;
    s->aim = o->pos;
  };

  // An incoming projectile of the player's side.
  for (ObjectP t = Obj_First(g, objects()); t; t = Obj_Next(g, objects(), t)) {
    if (!(as_unit(t)->unit_flags & kShotFlag)) continue;
    const ObjectP owner = Obj_GetOwner(g, t);
    if (!owner || !(as_unit(owner)->unit_flags & kPlayerOwnedFlag)) continue;
    if (!in_band(g, f, o, t, row)) continue;
    common_end(t, BEHF_BEAM_AT_SHOT);
    return;
  }

  // The player, unless enough beams are on it already; one seen from in front is engaged only
  // inside the forward cone, and then with the aim point held.
  const ObjectP player = beam_attack_player_object();
  if (Entity_FocusCounterB(g) < row.max_on_player && in_band(g, f, o, player, row)) {
    s->target = Obj_ToHandle(g, objects(), player);
    const Vec4P l = f.alloc<Vec4>();
    const MtxP inverse = f.alloc<Mtx>();
    Vec4_Subtract(g, l, beam_attack_pos_of(o), beam_attack_pos_of(player));
    Mtx_InvertRigid(g, inverse, 0, Player_GetMatrix(g));
    Mtx_TransformVec4(g, l, l, inverse);
    const Vec4 local = *l;
    bool engage = true;
    if (local.z > 0.0f) {
      if (std::fabs(local.x) < local.z)
        r->behaviour_flags = r->behaviour_flags | BEHF_BEAM_AT_PLAYER | BEHF_BEAM_AIM_HELD;
      else
        engage = false;
    } else {
      r->behaviour_flags = (r->behaviour_flags | BEHF_BEAM_AT_PLAYER) & ~BEHF_BEAM_AIM_HELD;
    }
    if (engage) {
      s->count = 0;
      const Vec4 p = player->pos;
      const Vec4 v = as_unit(player)->velocity;  // the aircraft keeps its velocity where units do
      const f32 lead = k_BeamLeadTime;
      s->aim = Vec4{p.x + v.x * lead, p.y + v.y * lead, p.z + v.z * lead, p.w + v.w * lead};
      Entity_FocusIncCounterB(g);
      return;
    }
  }

  // A friendly unit near the player, early in the mission. Without one the player's handle
  // stays (when it was taken above) and the unit attacks it uncounted.
  if (g_MissionWork->counters[1] >= kFriendCounterLimit) return;
  for (ObjectP t = Obj_First(g, objects()); t; t = Obj_Next(g, objects(), t)) {
    if (!(as_unit(t)->unit_flags & UNITF_SIDE0)) continue;
    if (!(t->player_distance < k_BeamFriendRange)) continue;
    if (!in_band(g, f, o, t, row)) continue;
    common_end(t, BEHF_BEAM_AT_FRIEND);
    return;
  }
}

GAME_BODY(Unit_RunBeamAttack, void, UnitP o, RecordP r, BeamStateP s) {
  GuestFrame f(g);
  if (!*g_BeamTable) return;
  const BeamRowP row_p = beam_attack_select_row(g);
  const BeamRow row = *row_p;
  if (Config_GetByte335(g, g_Config.ptr()) != 0) {
    stop_beam(g, o, r);
    return;
  }
  if (s->cooldown > 0) s->cooldown = static_cast<s16>(s->cooldown - 1);
  if (Entity_TestMask(g, o, 15)) Unit_SelectBeamTarget(g, o, r, s, row_p);
  if (s->cooldown != 0) return;

  const ObjectP t = Obj_FromHandle(g, objects(), s->target);
  if (!t) {
    end_attack(g, o, r, s, row);
    return;
  }
  s->count = static_cast<s16>(s->count + 1);
  if (s->count > row.duration) {
    end_attack(g, o, r, s, row);
    return;
  }
  f32 len = static_cast<f32>(s->count) * row.growth;
  if (len > row.range) len = row.range;

  // The aim point chases the target at the speed for its kind (not at all while held).
  const Vec4P v = f.alloc<Vec4>();
  const Vec4P aim = s.at(&BeamState::aim);
  Vec4_Subtract(g, v, beam_attack_pos_of(t), aim);
  const u32 tf = as_unit(t)->unit_flags;
  f32 speed = (tf & UNITF_SIDE0) ? row.aim_speed_side0 : (tf & kShotFlag) ? row.aim_speed_shot : row.aim_speed;
  if (r->behaviour_flags & BEHF_BEAM_AIM_HELD) speed = 0.0f;
  if (speed < Vec4_Length(g, v)) {
    Vec4_Normalize(g, v, v);
    Vec4_Scale(g, v, v, speed);
    Vec4_Add(g, aim, aim, v);
  } else {
    *aim = t->pos;
  }

  // Never across the guard point; never below the unit.
  const Vec4P a = f.alloc<Vec4>();
  const Vec4P b = f.alloc<Vec4>();
  *a = Vec4{o->pos.x, 0.0f, o->pos.z, 0.0f};
  *b = Vec4{aim->x, 0.0f, aim->z, 0.0f};
  if (Ai_PathPassesNear(g, a, b, g_BeamGuardPoint.ptr(), k_BeamGuardRadius)) s->count = kAttackOver;
  if (aim->y < o->pos.y) aim->y = o->pos.y;

  // Turn along the beam and show it.
  const Vec4P u = f.alloc<Vec4>();
  Vec4_Subtract(g, u, aim, beam_attack_pos_of(o));
  Vec4_Normalize(g, u, u);
  o->rotation.y = Ai_WrapAngle(g, Ai_Atan2(g, u->x, u->z) + k_BeamYawOffset);
  const Vec4 unit_pos = o->pos, dir = *u;
  if (const ObjectP beam = beam_object(r)) {
    const Ptr<Vec4> start = beam.at<Vec4>(kBeamStart), end = beam.at<Vec4>(kBeamEnd);
    start->x = unit_pos.x, start->y = unit_pos.y, start->z = unit_pos.z;
    end->x = unit_pos.x + dir.x * len, end->y = unit_pos.y + dir.y * len, end->z = unit_pos.z + dir.z * len;
    Replay_RecordEvent(g, as_object(o), kBeamAttackReplayBeamEnd, end.addr(), kBeamAttackBeamEndBytes);
  }

  // A target within the beam's length and close to its line is hit.
  const Vec4P q = f.alloc<Vec4>();
  Vec4_Subtract(g, q, beam_attack_pos_of(o), beam_attack_pos_of(t));
  if (!(Vec4_Length(g, q) < len)) return;
  const Vec4P scaled = f.alloc<Vec4>();
  Vec4_MulScalar(g, scaled, q, k_BeamLineDotScale);
  const f32 k = Vec3_Dot(g, scaled, u);
  const Vec4P p = f.alloc<Vec4>();
  *p = Vec4{q->x + dir.x * k, q->y + dir.y * k, q->z + dir.z * k, q->w + dir.w * k};
  if (!(Vec4_Length(g, p) < row.radius)) return;
  const Ptr<HitRecord> hit = f.alloc<HitRecord>();
  guest_fill(hit, 0, sizeof(HitRecord));
  hit->damage = row.damage;
  Obj_Send(g, as_object(o), t, MSG_HIT, hit.addr());
  if (t == beam_attack_player_object() && t->hit_points > 0) Fx_StartCameraShake(g);
}

GAME_BODY(Ai_PathPassesNear, s32, Vec4P a, Vec4P b, Vec4P c, f32 r) {
  GuestFrame f(g);
  const Vec4P d1 = f.alloc<Vec4>();
  const Vec4P d2 = f.alloc<Vec4>();
  Vec4_Subtract(g, d1, a, c);
  Vec4_Subtract(g, d2, b, c);
  if (Vec4_Length(g, d1) < Vec4_Length(g, d2)) return 0;
  const Vec4P n = f.alloc<Vec4>();
  *n = vec::sub(*d2, *d1);
  Vec4_Normalize(g, n, n);
  const Vec4P scaled = f.alloc<Vec4>();
  Vec4_MulScalar(g, scaled, d1, k_PathNearDotScale);
  const f32 k = Vec3_Dot(g, scaled, n);
  const Vec4P p = f.alloc<Vec4>();
  const Vec4 e = *d1, m = *n;
  *p = Vec4{e.x + m.x * k, e.y + m.y * k, e.z + m.z * k, e.w + m.w * k};
  return Vec4_Length(g, p) < r ? 1 : 0;
}

GAME_BODY(Unit_SpecialsFileInit, void, s32 initialise, s32 priority) {
  if (initialise != 1 || priority != 0xffff) return;
  *g_BeamGuardPoint = Vec4{k_BeamGuardX, 0.0f, k_BeamGuardZ, 0.0f};
  Vec4_Construct(g, g_LiftAttitudeOffset.ptr());
}

GAME_BODY(Unit_SpecialsFileCtor, void) { Unit_SpecialsFileInit(g, 1, 0xffff); }
