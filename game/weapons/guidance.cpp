// Guidance and motion of the projectiles: the collision step every flying class uses, the
// guided routine with its prediction, aim offsets and warnings, the seeker's turn and its three
// sub-step loops, the nose along the velocity, and the frame the guided routines share.
#include <cmath>

#include "game/collision/collision.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/libc/libc.h"
#include "game/mission/radio.h"
#include "game/multiplayer/net_sync.h"
#include "game/player/camera.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/weapons/homing.h"
#include "game/world/terrain.h"
#include "runtime/core/alx.h"

namespace {

// The probe's cell list: room for every entry the grid query's cell walk may write (its
// capacity), where the game kept 80 bytes (ten entries) that a step across three cell lines
// overran into the probe and the caller's frame.
constexpr u32 kGuidanceCellBufferBytes = kCollCellCapacity * kCollCellEntrySize;
constexpr u8 kGuidanceHitFixedGeometry = 0x20;
constexpr u32 kRadioTargetBits = 0x1002;
constexpr u32 kRadioTargetExcluded = 0x100;
constexpr s32 kRadioMissileEvaded = 9;
constexpr s32 kRadioUnitEvaded = 25;
constexpr s32 kPredictionFrames = 5;

bool surface_mission(s8 mission) { return mission == 8 || mission == 10 || mission == 11; }

f32 guidance_delta() { return *g_ft_delta_60HzTicks; }

void scale(Vec4& v, f32 s) {
  v.x *= s;
  v.y *= s;
  v.z *= s;
  v.w *= s;
}

// The screen position of a point relative to the camera: false when it lies behind the view.
bool aim_screen_point(Game g, Vec4P q) {
  q->w = k_AimPredictWeight;
  Mtx_TransformVec4(g, q, q, g_ViewProjMatrix.ptr());
  if (q->w <= 0.0f) return false;
  Vec4_Scale(g, q, q, k_AimPredictWeight / q->w);
  q->x *= k_AimScaleX;
  q->y *= k_AimScaleY;
  return true;
}

// Whether the target lies inside the aim circle around the point ahead of the player's nose.
bool guidance_in_aim_circle(Game g, ObjectP target) {
  GuestFrame f(g);
  const Vec4P a = f.alloc<Vec4>();
  Vec4_Set(g, a, 0.0f, 0.0f, k_AimAhead, 0.0f);
  Mtx_TransformVec4(g, a, a, Player_GetMatrix(g));
  const Vec4P t = f.alloc<Vec4>();
  Vec4_Diff(g, t, as_proj(target).at(&Projectile::pos), as_proj(Camera_GetActive(g)).at(&Projectile::pos));
  if (!aim_screen_point(g, a) || !aim_screen_point(g, t)) return false;
  const f32 dx = t->x - a->x, dy = t->y - a->y;
  return dx * dx + dy * dy <= k_AimRadiusSq;
}

s32 run_seeker(Game g, SeekerLoop loop, SeekerP r) {
  switch (loop) {
    case SeekerLoop::Level: return Missile_SeekSubstepsLevel(g, r);
    case SeekerLoop::Loft: return Missile_SeekSubstepsLoft(g, r);
    default: return Missile_SeekSubsteps(g, r);
  }
}

// The guided routine's lost-lock notice: the player hears the missile-evaded call, a unit
// target makes the radio's unit call.
void lost_lock_notice(Game g, ObjectP target) {
  if (Config_GetByte327(g, g_Config.ptr()) != 0) return;
  if (is_player_object(target)) {
    if (Radio_QueueMissileWarning(g) == 0) Radio_OnUnitEvent(g, kRadioMissileEvaded, 0);
    return;
  }
  const u32 bits = as_proj(target)->side_flags;
  if ((bits & kRadioTargetBits) == kRadioTargetBits && !(bits & kRadioTargetExcluded))
    Radio_OnUnitEvent(g, kRadioUnitEvaded, 0);
}

// Steps 7 of the plain guided routine: the aim point led along the target's motion and offset
// sideways, then the seeker, then the closing-missile mark.
void seek_with_offsets(Game g, ObjectP o, ProjWorkP w, ObjectP t, SeekerP r, const Vec4& vt) {
  GuestFrame f(g);
  const ProjP p = as_proj(o);
  const Vec4P u = f.alloc<Vec4>();
  *u = vt;
  Vec4_Normalize(g, u, u);
  Vec4 lead = *u;
  scale(lead, w->lead_offset);
  const Vec4 tp = as_proj(t)->pos;
  r->aim = Vec4{tp.x + lead.x, tp.y + lead.y, tp.z + lead.z, tp.w + lead.w};
  const Vec4P l = f.alloc<Vec4>();
  Vec4_Diff(g, l, as_proj(t).at(&Projectile::pos), p.at(&Projectile::pos));
  const f32 q = Vec3_LengthSq(g, l);
  Vec4_Normalize(g, l, l);
  const f32 c = Vec3_Dot(g, l, u);
  if (std::fabs(c) > k_MslLateralThreshold) {
    const Vec4P side = f.alloc<Vec4>();
    Vec3_Cross(g, side, u, l);
    Vec3_Cross(g, side, side, l);
    Vec4_Normalize(g, side, side);
    r->aim.x += side->x * w->side_offset;
    r->aim.y += side->y * w->side_offset;
    r->aim.z += side->z * w->side_offset;
    r->aim.w += side->w * w->side_offset;
  }
  Missile_SeekSubsteps(g, r);
  const Vec4P h = f.alloc<Vec4>();
  Vec4_Normalize(g, h, r.at(&SeekerRecord::vel));
  const f32 c2 = Vec3_Dot(g, h, l);
  const f32 w0 = k_MslPredictWeight;
  if (c2 < w0 && c2 > k_MslWarnCosLow && (q <= k_MslLateralThreshold || ::acosf(c2) <= w->seeker_cone))
    as_proj(t)->side_flags |= OBJ140_MISSILE_CLOSING;
}

}  // namespace

void homing_speed_law(Game g, ProjWorkP w, f32 top, f32 step, f32 decay) {
  (void)g;
  if (w->cur_speed < top) {
    w->cur_speed += step;
  } else if (top + step < w->cur_speed) {
    w->cur_speed *= decay;
  }
}

s32 homing_frame(Game g, ObjectP o, ProjWorkP w, const HomingStyle& style) {
  const HomingConsts& k = *style.k;
  const ProjP p = as_proj(o);
  GuestFrame f(g);
  const Vec4P vel = p.at(&Projectile::velocity);

  // 1-2. Speed law, then the velocity at that speed.
  const WpnPrmP row = w->wpn_row;
  homing_speed_law(g, w, row->max_speed * k.speed_a * k.speed_b,
                   row->acceleration * k.speed_a * k.speed_b * guidance_delta(), k.decay);
  Vec4_Normalize(g, vel, vel);
  Vec4_Scale(g, vel, vel, w->cur_speed);
  if (style.stall && Vec3_LengthSq(g, vel) < k_LoftStallLimit) {
    w->life_left = 0;
    return 0;
  }

  // 3. The target; a dead one is dropped for good.
  ObjectP t = wpn_object(g, w->seek_target);
  const bool from_player = style.aim_circle && is_player_object(Obj_GetOwner(g, o));
  if (t && as_proj(t)->hit_points < 1) {
    if (from_player && wpn_object(g, *g_AimHomingTarget) == t) *g_AimHomingTarget = 0xFFFFFFFFu;
    w->seek_target = 0xFFFFFFFFu;
    t = ObjectP{};
  }
  if (style.aim_circle && t && !(w->proj_flags & PROJ_REMOTE_COPY)) {
    const bool inside = guidance_in_aim_circle(g, t);
    if (inside) {
      w->proj_flags &= ~PROJ_LOCK_LOST;
    } else {
      w->proj_flags |= PROJ_LOCK_LOST;
    }
    if (from_player) {
      if (inside) {
        *g_AimHomingTarget = wpn_handle(g, t);
      } else if (wpn_object(g, *g_AimHomingTarget) == t) {
        *g_AimHomingTarget = 0xFFFFFFFFu;
      }
    }
  }
  bool unguided = !t;
  if (t && style.untrackable_test && (as_proj(t)->side_flags & OBJ140_UNTRACKABLE)) unguided = true;
  if (style.honours_no_guidance && (w->proj_flags & PROJ_NO_GUIDANCE)) unguided = true;
  if (style.aim_circle && (w->proj_flags & PROJ_LOCK_LOST)) unguided = true;

  const Vec4P v = f.alloc<Vec4>();
  if (unguided) {
    if (style.sink) vel->y -= k_LevelSink;
    Missile_AlignToVelocity(g, o);
    *v = *vel;
  } else {
    const ProjP tp = as_proj(t);
    // 4. The target's motion per tick and its change.
    Vec4 vt = tp->velocity;
    scale(vt, *g_ft_invDelta);
    Vec4 at{0.0f, 0.0f, 0.0f, 0.0f};
    if (w->history_valid) {
      at = Vec4{vt.x - w->target_history.x, vt.y - w->target_history.y, vt.z - w->target_history.z,
                vt.w - w->target_history.w};
    } else {
      w->history_valid = 1;
    }
    w->target_history = vt;

    // 5. The prediction weight ramps up over the first frames of flight.
    const f32 w0 = k.weight;
    f32 weight = w0;
    const s32 n = p->hit_points, l = w->life_left;
    if (l >= n - kPredictionFrames) weight = l > n ? 0.0f : static_cast<f32>(l - n + kPredictionFrames) * k.ramp;

    // 6. The seeker record.
    const SeekerP r = f.alloc<SeekerRecord>();
    SeekerRecord_Construct(g, r);
    r->pos = p->pos;
    r->aim = tp->pos;
    r->vel = *vel;
    scale(r->vel, w0);
    r->aim_vel = vt;
    scale(r->aim_vel, w0);
    r->aim_accel = at;
    scale(r->aim_accel, w0);
    r->max_turn = w->turn_step * weight;
    r->cone = (w->proj_flags & PROJ_REMOTE_COPY) ? k.fixed_cone.get() : w->seeker_cone;

    // 7-8. The seeker.
    if (style.offsets_and_notice && w->lead_offset > 0.0f) {
      seek_with_offsets(g, o, w, t, r, vt);
    } else if (run_seeker(g, style.loop, r)) {
      tp->side_flags |= OBJ140_MISSILE_CLOSING;
      if (w->net_shot >= 0)
        NetSync_FlagMissileEventA(g, o, static_cast<u32>(w->net_shot) & 0xFF, static_cast<s8>(w->wpn_kind));
    } else if (style.offsets_and_notice && !(w->proj_flags & PROJ_LOCK_LOST)) {
      // The target left the cone: the notice is given once per projectile.
      lost_lock_notice(g, t);
      w->proj_flags |= PROJ_LOCK_LOST;
    }

    // 9-11. The new direction, the velocity that reaches the simulated end point, the nose.
    *v = r->vel;
    const f32 s = w0 / guidance_delta();
    *vel = Vec4{(r->pos.x - p->pos.x) * s, (r->pos.y - p->pos.y) * s, (r->pos.z - p->pos.z) * s,
                (r->pos.w - p->pos.w) * s};
    Missile_AlignToVelocity(g, o);
  }

  // 12. Collision, and whom the hit is credited to. A hit farther than the credit distance is
  // credited to the target; the impact point stays the collision's hit point.
  const Ptr<u32> hit = f.alloc<u32>();
  *hit = 0;
  w->impact_kind = static_cast<u8>(Missile_StepCommon(g, o, w, hit, w.at(&ProjectileWork::impact_pos)));
  if (w->impact_kind >= IMPACT_OBJECT && (style.credit_any_hit || *hit != 0)) {
    const Vec4P e = f.alloc<Vec4>();
    Vec4_Diff(g, e, w.at(&ProjectileWork::impact_pos), p.at(&Projectile::pos));
    if (Vec4_Length(g, e) < k.hit_credit) {
      w->hit_handle = wpn_handle(g, ObjectP(*hit));
    } else {
      w->hit_handle = wpn_handle(g, t);
    }
  }

  // 13. The move, then the velocity along the new direction at the current speed.
  const f32 d = guidance_delta();
  p->pos = Vec4{p->pos.x + vel->x * d, p->pos.y + vel->y * d, p->pos.z + vel->z * d, p->pos.w + vel->w * d};
  Vec4_Normalize(g, vel, v);
  Vec4_Scale(g, vel, vel, w->cur_speed);

  if (style.aim_circle && (w->impact_kind != IMPACT_NONE || w->life_left <= 1) &&
      wpn_object(g, *g_AimHomingTarget) == t)
    *g_AimHomingTarget = 0xFFFFFFFFu;
  return static_cast<s8>(w->impact_kind);
}

GAME_BODY(Missile_StepCommon, s32, ObjectP o, ProjWorkP work, Ptr<u32> hit_object, Vec4P hit_point) {
  GuestFrame f(g);
  const ProjP p = as_proj(o);
  const Vec4P s = f.alloc<Vec4>();
  Vec4_Scale(g, s, p.at(&Projectile::velocity), guidance_delta());
  const Vec4P a = f.alloc<Vec4>();
  *a = p->pos;
  const Vec4P b = f.alloc<Vec4>();
  Vec4_Add(g, b, a, s);

  // The terrain first; its hit distance limits the object test, so an object behind the
  // ground is not found.
  const Ptr<f32> limit = f.alloc<f32>();
  *limit = k_MslTerrainDistance;
  s32 r = Terrain_SegmentQuery(g, hit_point, limit, a, b);
  const ObjectP owner = Obj_GetOwner(g, o);
  const u32 mask = wpn_side_mask(owner);

  const CollProbeP q = f.alloc<CollProbe>();
  const Ptr<u8> cells = f.alloc<u8>(kGuidanceCellBufferBytes);
  wpn_fill_probe(g, q, cells, *a, *b, *s, k_MslProbeW, *limit);
  Coll_QueryGrid(g, q, mask, 0);
  if (q->hitCode != 0) {
    if (hit_point) *hit_point = q->hitPos;
    if (hit_object) *hit_object = q->hitObject;
    r = IMPACT_OBJECT;
    if ((q->hitCode & kGuidanceHitFixedGeometry) && surface_mission(Config_GetMissionId(g, g_Config.ptr()))) {
      work->target_history = q->hitNormal;
      r = IMPACT_SURFACE;
    }
  }
  if (r != 0 && is_player_object(owner) && work->net_shot >= 0)
    NetSync_FlagMissileEventB(g, o, static_cast<u32>(work->net_shot) & 0xFF, static_cast<s8>(work->wpn_kind));
  return r;
}

GAME_BODY(Missile_HomingUpdate, s32, ObjectP o, ProjWorkP work) {
  static constexpr HomingStyle kStyle{&k_HomingConsts, SeekerLoop::Plain, true, true, true, false, false, false, false};
  return homing_frame(g, o, work, kStyle);
}

GAME_BODY(Missile_TurnToward, s32, Vec4P out, Vec4P pos, Vec4P vel, Vec4P aim, f32 max_turn, f32 cone) {
  GuestFrame f(g);
  const Vec4P h = f.alloc<Vec4>();
  Vec4_Normalize(g, h, vel);
  const Vec4P d = f.alloc<Vec4>();
  Vec4_Diff(g, d, aim, pos);
  Vec4_Normalize(g, d, d);
  const Vec4P axis = f.alloc<Vec4>();
  Vec3_Cross(g, axis, h, d);
  Vec4_Normalize(g, axis, axis);
  const f32 c = Vec3_Dot(g, h, d);
  // Directions (anti)parallel within the margin are not turned.
  if (!(k_MslParallelA - std::fabs(c) > k_MslParallelB)) return 0;
  const f32 theta = ::acosf(c);
  if (theta > cone) return 0;
  f32 turn = theta, kc = c;
  if (max_turn < theta) {
    turn = max_turn;
    kc = ::cosf(max_turn);
  }
  const f32 half = turn * k_MslHalfAngle;
  const QuatP qt = f.alloc<Quat>();
  const f32 sn = ::sinf(half);
  *qt = Quat{axis->x * sn, axis->y * sn, axis->z * sn, ::cosf(half)};
  const MtxP m = f.alloc<Mtx>();
  Mtx_FromQuat(g, m, qt);
  // The speed drops by the cosine of the turn.
  Vec4_Scale(g, vel, vel, kc);
  Mtx_TransformVec4(g, out, vel, m);
  return 1;
}

GAME_BODY(Missile_AlignToVelocity, void, ObjectP o) {
  GuestFrame f(g);
  const ProjP p = as_proj(o);
  const MtxP m = f.alloc<Mtx>();
  Mtx_FromPosRot(g, m, p.at(&Projectile::rotation), Vec4P{});
  const Vec4P up = f.alloc<Vec4>();
  *up = Vec4{m->m[1][0], m->m[1][1], m->m[1][2], m->m[1][3]};
  const Vec4P fwd = f.alloc<Vec4>();
  Vec4_Normalize(g, fwd, p.at(&Projectile::velocity));
  const Vec4P right = f.alloc<Vec4>();
  Vec3_Cross(g, right, fwd, up);
  const Vec4P upv = f.alloc<Vec4>();
  Vec3_Cross(g, upv, fwd, right);
  const Vec4P back = f.alloc<Vec4>();
  Vec4_Negate(g, back, fwd);
  const MtxP a = f.alloc<Mtx>();
  const Vec4* rows[3] = {&*right, &*upv, &*back};
  for (int i = 0; i < 3; ++i) {
    a->m[i][0] = rows[i]->x;
    a->m[i][1] = rows[i]->y;
    a->m[i][2] = rows[i]->z;
    a->m[i][3] = rows[i]->w;
  }
  a->m[3][0] = 0.0f;
  a->m[3][1] = 0.0f;
  a->m[3][2] = 0.0f;
  a->m[3][3] = k_MslAlignW;
  Mtx_DecomposeEuler(g, p.at(&Projectile::rotation), a);
}

namespace {

// One seeker loop: n sub-steps, n the frame delta plus the loop's addend truncated; each turns
// the velocity toward the aim point the variant gives, then moves body and aim point.
template <typename AimFn>
s32 seek_loop(Game g, SeekerP r, f32 addend, AimFn aim_for) {
  GuestFrame f(g);
  const s32 n = alx_trunc_w_s(guidance_delta() + addend);
  const Vec4P aim = f.alloc<Vec4>();
  s32 turned = 0;
  for (s32 i = 0; i < n; ++i) {
    f32 max_turn = 0.0f, cone = 0.0f;
    aim_for(aim, max_turn, cone);
    turned |= Missile_TurnToward(g, r.at(&SeekerRecord::vel), r.at(&SeekerRecord::pos), r.at(&SeekerRecord::vel), aim,
                                 max_turn, cone);
    r->pos = Vec4{r->pos.x + r->vel.x, r->pos.y + r->vel.y, r->pos.z + r->vel.z, r->pos.w + r->vel.w};
    r->aim_vel = Vec4{r->aim_vel.x + r->aim_accel.x, r->aim_vel.y + r->aim_accel.y, r->aim_vel.z + r->aim_accel.z,
                      r->aim_vel.w + r->aim_accel.w};
    r->aim = Vec4{r->aim.x + r->aim_vel.x, r->aim.y + r->aim_vel.y, r->aim.z + r->aim_vel.z, r->aim.w + r->aim_vel.w};
  }
  return turned;
}

}  // namespace

GAME_BODY(Missile_SeekSubsteps, s32, SeekerP r) {
  return seek_loop(g, r, k_MslSubstepAddend, [&](Vec4P aim, f32& max_turn, f32& cone) {
    *aim = r->aim;
    max_turn = r->max_turn;
    cone = r->cone;
  });
}

GAME_BODY(Missile_SeekSubstepsLevel, s32, SeekerP r) {
  return seek_loop(g, r, k_MslSubstepAddendLevel, [&](Vec4P aim, f32& max_turn, f32& cone) {
    // The aim height is blended toward the missile's own.
    const f32 dy = r->aim.y - r->pos.y;
    f32 k = std::fabs(dy) * k_MslLevelClimb;
    if (k > k_MslLevelClimbHi) k = k_MslLevelClimbHi;
    if (k < k_MslLevelClimbLo) k = k_MslLevelClimbLo;
    *aim = r->aim;
    aim->y = r->pos.y + dy * k;
    max_turn = r->max_turn;
    cone = k_MslLevelCone;
  });
}

GAME_BODY(Missile_SeekSubstepsLoft, s32, SeekerP r) {
  const f32 speed = Vec4_Length(g, r.at(&SeekerRecord::vel));
  GuestFrame f(g);
  const Vec4P d = f.alloc<Vec4>();
  return seek_loop(g, r, k_MslSubstepAddendLoft, [&](Vec4P aim, f32& max_turn, f32& cone) {
    Vec4_Diff(g, d, r.at(&SeekerRecord::aim), r.at(&SeekerRecord::pos));
    d->y = 0.0f;
    const f32 dh = std::fabs(r->aim.y - r->pos.y);
    const f32 hd = Vec4_Length(g, d);
    if (hd > k_MslLoftMinDistance && dh / hd < ::tanf(2.0f * r->max_turn * dh * k_MslSubstepAddendLoft / speed)) {
      // Far, and low enough to reach in the climb time: aim ahead at the target's height.
      Vec4_Normalize(g, d, d);
      Vec4_Scale(g, d, d, hd * k_MslLoftAimAhead);
      *aim = r->pos;
      aim->y = r->aim.y;
      Vec4_Add(g, aim, aim, d);
    } else {
      *aim = r->aim;
    }
    max_turn = 2.0f * r->max_turn;
    cone = k_MslLoftCone;
  });
}

GAME_BODY(Wpn_PointAlong, void, Vec4P out, Vec4P v, f32 d) {
  GuestFrame f(g);
  const Vec4P n = f.alloc<Vec4>();
  Vec4_Normalize(g, n, v);
  Vec4_Scale(g, n, n, d);
  Vec4_Add(g, out, v, n);
}

GAME_BODY(Vec3_LengthSq, f32, Vec4P v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
