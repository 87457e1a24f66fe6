// The guided bomb, which steers its horizontal motion toward where it will meet its target in
// the time it takes to fall there, and the cluster missile, which homes in three dimensions and
// then scatters explosions over the ground below it for 45 frames.
#include <cmath>

#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/multiplayer/net_sync.h"
#include "game/units/ai_math.h"
#include "game/weapons/homing.h"
#include "game/engine/math/vec_value.h"

namespace {

constexpr s32 kRampFrames = 30;  // the guided bomb's turn grows over these frames
constexpr s32 kClusterRampFrames = 5;
// The terminal phase overwrites life_left with this count, whatever life the missile still had.
constexpr s16 kTerminalFrames = 45;
constexpr s32 kGuidedBombEffectClass = 2;
constexpr s16 kTerminalEffectId = 0x42b;
constexpr s32 kGuidedBombBlastClass = 75;
constexpr u8 kTerminalBlastEffect = 13;
constexpr s32 kBurstsPerFrame = 2;

// The homing target while it counts: alive, and the projectile not flagged unguided.
ObjectP live_target(Game g, ProjWorkP w) {
  // A target that fails the test is ignored for this frame only. Unlike homing_frame, nothing here
  // clears seek_target, so collide_and_credit can still look it up.
  const ObjectP t = wpn_object(g, w->seek_target);
  if (!t || as_proj(t)->hit_points <= 0 || (w->proj_flags & PROJ_NO_GUIDANCE)) return ObjectP{};
  return t;
}

// Both update routines call this only when the seeker reports that at least one sub-step turned. A
// negative net_shot skips the network event but still marks the target.
void mark_homed(Game g, ObjectP o, ProjWorkP w, ObjectP t) {
  as_proj(t)->side_flags |= OBJ140_MISSILE_CLOSING;
  if (w->net_shot >= 0)
    NetSync_FlagMissileEventA(g, o, static_cast<u32>(w->net_shot) & 0xFF, static_cast<s8>(w->wpn_kind));
}

// The collision of the frame and whom the hit is credited to: the object struck when the hit
// lies within the threshold, else the homing target. The impact point stays the collision's
// hit point either way.
void collide_and_credit(Game g, ObjectP o, ProjWorkP w, Ptr<u32> slot, f32 threshold) {
  // This has to run before the caller moves the projectile, because the collision step sweeps from
  // the present position along velocity times the frame delta.
  w->impact_kind = static_cast<u8>(Missile_StepCommon(g, o, w, slot, w.at(&ProjectileWork::impact_pos)));
  if (w->impact_kind < IMPACT_OBJECT) return;
  // The distance runs from the position at the start of the frame to the impact point. A distance
  // equal to the threshold already credits the homing target.
  const Vec4 e = vec::sub(w->impact_pos, as_proj(o)->pos);
  GuestFrame f(g);
  const Vec4P d = f.alloc<Vec4>();
  *d = e;
  if (Vec4_Length(g, d) < threshold) {
    w->hit_handle = wpn_handle(g, ObjectP(*slot));
  } else {
    w->hit_handle = wpn_handle(g, wpn_object(g, w->seek_target));
  }
}

// Counts down from hit_points, which serves as the full life here: 300 hit points with 290 frames
// left gives 10. The count stops measuring flight time once the terminal phase rewrites life_left,
// and the cluster missile reads it only before that.
s32 elapsed_frames(ObjectP o, ProjWorkP w) { return as_proj(o)->hit_points - w->life_left; }

// One frame of the cluster missile's terminal phase.
void terminal_work(Game g, ObjectP o, ProjWorkP w, Ptr<u32> slot) {
  const ProjP p = as_proj(o);
  GuestFrame f(g);
  // Bursts fall on even life_left values and damage on multiples of four, so a damage frame is
  // also a burst frame. At 44 both happen, at 43 neither, at 42 only the bursts.
  if ((w->life_left & 1) == 0) {
    const Ptr<f32> limit = f.alloc<f32>();
    *limit = k_ClusterHitCredit;
    const Vec4P at = f.alloc<Vec4>();
    *at = p->pos;
    w->impact_kind = static_cast<u8>(Missile_ProbeDown(g, w.at(&ProjectileWork::impact_pos), slot, limit, at, 1));
    const f32 ground = w->impact_pos.y;
    // When the probe finds no object, hit_handle keeps what an earlier burst or collision stored.
    if (*slot) w->hit_handle = wpn_handle(g, ObjectP(*slot));
    const Ptr<BlastInit> b = f.alloc<BlastInit>();
    guest_fill(b, 0, sizeof(BlastInit));
    b->size = k_ClusterBlastSize;
    b->effect = kTerminalBlastEffect;
    // The blast takes its own copy of the kind, since collide_and_credit overwrites the field
    // later in the same frame.
    b->impact_kind = w->impact_kind;
    // A blast takes its place from its owner: the missile stands at each burst for the spawn.
    const Vec4 saved = p->pos;
    for (s32 i = 0; i < kBurstsPerFrame; ++i) {
      p->pos.x = saved.x + Rand_FloatRange(g, 0.0f, k_ClusterScatter) - k_ClusterScatterHalf;
      p->pos.z = saved.z + Rand_FloatRange(g, 0.0f, k_ClusterScatter) - k_ClusterScatterHalf;
      // Both bursts use the one height probed below the missile, even though each gets its own x
      // and z.
      p->pos.y = ground;
      Obj_SpawnClass(g, kGuidedBombBlastClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, o, b.addr());
    }
    // The collision sweep and the move that follow both start from this position, so it must be
    // back in place before returning.
    p->pos = saved;
  }
  if ((w->life_left & 3) == 0) {
    const u32 mask = wpn_side_mask(Obj_GetOwner(g, o));
    ObjectP struck = wpn_object(g, w->hit_handle);
    // The direct hit needs a struck object whose side flags match the owner's mask. Otherwise the
    // handle is dropped and the area damage runs with a null struck object.
    if (struck && (as_proj(struck)->side_flags & mask)) {
      Wpn_ApplyHit(g, o, struck, w->hit_damage, static_cast<s8>(w->wpn_kind));
    } else {
      w->hit_handle = 0xFFFFFFFFu;
      struck = ObjectP{};
    }
    Missile_ApplyAreaDamage(g, o, struck, mask);
    w->goal_reached = 1;
  }
}

// The companion effect of the terminal phase, pointed along the missile's horizontal course.
void spawn_terminal_effect(Game g, ObjectP o, ProjWorkP w) {
  // A live companion prevents a second spawn. If the spawn fails, the handle stays as it was and
  // the caller enters the terminal phase all the same.
  if (wpn_object(g, w->companion_handle)) return;
  const ObjectP e =
      Obj_SpawnClass(g, kGuidedBombEffectClass, kTerminalEffectId, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  if (!e) return;
  const ProjP p = as_proj(o);
  const ProjP fx = as_proj(e);
  fx->pos = p->pos;
  fx->velocity = p->velocity;
  GuestFrame f(g);
  const Vec4P dir = f.alloc<Vec4>();
  *dir = p->velocity;
  dir->y = 0.0f;
  Vec4_Normalize(g, dir, dir);
  Ai_DirectionToAngles(g, fx.at(&Projectile::rotation), dir);
  w->companion_handle = wpn_handle(g, e);
}

}  // namespace

// Adds the time to the apex and the time to drop from there to y1. A falling start has a negative
// t, which takes off the part of the drop already behind it. With v = 0 and y0 = y1 the result is
// 0, so a caller that divides by it needs y0 above y1.
GAME_BODY(Missile_ComputeFallTime, f32, f32 y0, f32 y1, f32 v) {
  // Below the target and not climbing: it is never reached.
  if (y0 < y1 && v <= 0.0f) return k_FallNoSolution;
  const f32 t = v / k_FallApexDivisor;
  const f32 apex = (k_FallSquareCoeff * t * t + t * v) + y0;
  // This also keeps the square root's argument from going negative.
  if (apex < y1) return k_FallNoSolution;
  return ::sqrtf((apex - y1) / k_FallDropDivisor) + t;
}

// Sets nothing, so a caller must fill every field the seeker loops read.
GAME_BODY(SeekerRecord_Construct, void, SeekerP r) {}

// Steering changes only the horizontal velocity, while the fall comes from the gravity step. With
// no live target, or one level with or above the bomb, the horizontal velocity carries over
// unchanged.
GAME_BODY(Missile_UpdateGuidedBomb, s32, ObjectP o, ProjWorkP work) {
  const ProjP p = as_proj(o);
  const Vec4P v = p.at(&Projectile::velocity);
  GuestFrame f(g);
  if (work->history_valid == 0) {
    Wpn_PointAlong(g, v, v, 0.0f);
    work->history_valid = 1;
  }
  const ObjectP t = live_target(g, work);
  if (t) {
    const ProjP tp = as_proj(t);
    const Vec4P d = f.alloc<Vec4>();
    Vec4_Diff(g, d, tp.at(&Projectile::pos), p.at(&Projectile::pos));
    const f32 dy = d->y;
    d->y = 0.0f;
    const f32 h = Vec4_Length(g, d);
    if (dy < 0.0f) {
      // The horizontal velocity that reaches the target's point in the fall time.
      const f32 vy = v->y * *g_ft_invDelta * 2.0f;
      const f32 time = Missile_ComputeFallTime(g, p->pos.y, tp->pos.y, vy);
      Vec4_Normalize(g, d, d);
      // A horizontal distance of 600 and a fall time of 60 give a speed of 10. The dy test above
      // keeps the target below the bomb, so the time is not zero.
      Vec4_Scale(g, d, d, h / time);
      const Vec4 vt = vec::scale(tp->velocity, *g_ft_invDelta);
      const Vec4 at = vec::sub(vt, work->target_history);
      work->target_history = vt;
      f32 turn = work->turn_step;
      const s32 e = elapsed_frames(o, work);
      // The turn limit starts at zero on frame 0 and grows in proportion to the elapsed frames.
      // From frame 30 on, the full turn_step applies.
      if (e < kRampFrames) turn = turn * static_cast<f32>(e) / k_BombRampFrames;

      const SeekerP r = f.alloc<SeekerRecord>();
      SeekerRecord_Construct(g, r);
      const f32 k = k_BombSubstepScale;
      r->pos = p->pos;
      r->pos.y = 0.0f;
      r->aim = tp->pos;
      r->aim.y = 0.0f;
      // The seeker starts from the required velocity, not the bomb's own, so it already points at
      // the aim point. Turns therefore come from the target's motion during the sub-steps.
      r->vel = vec::scale(*d, k);
      r->aim_vel = vec::scale(vt, k);
      r->aim_accel = vec::scale(at, k);
      r->vel.w = r->aim_vel.w = r->aim_accel.w = 0.0f;
      r->max_turn = turn;
      r->cone = (work->proj_flags & PROJ_REMOTE_COPY) ? k_BombFixedCone.get() : work->seeker_cone;
      if (Missile_SeekSubsteps(g, r)) mark_homed(g, o, work, t);
      r->pos.y = p->pos.y;
      const f32 inv = *g_ft_invDelta;
      // Displacement over the frame delta, so that the move at the end lands on the seeker's end
      // point in x and z. The vertical speed is left alone.
      v->x = (r->pos.x - p->pos.x) * inv;
      v->z = (r->pos.z - p->pos.z) * inv;
      v->w = (r->pos.w - p->pos.w) * inv;
      Missile_AlignToVelocity(g, o);
    }
  }
  // Applied before the collision step, so the swept segment and the final move use the same
  // velocity.
  v->y -= k_BombGravity;
  const Ptr<u32> slot = f.alloc<u32>();
  *slot = 0;
  collide_and_credit(g, o, work, slot, k_BombHitCredit);
  const f32 dt = *g_ft_delta_60HzTicks;
  p->pos = Vec4{p->pos.x + v->x * dt, p->pos.y + v->y * dt, p->pos.z + v->z * dt, p->pos.w + v->w * dt};
  return static_cast<s8>(work->impact_kind);
}

// Each frame either homes, enters the terminal phase or flies straight on. Once set,
// terminal_phase is not cleared here, and its work runs outside the target test, so the bursts
// continue even if the target dies.
GAME_BODY(Missile_UpdateClusterHoming, s32, ObjectP o, ProjWorkP work) {
  const ProjP p = as_proj(o);
  const Vec4P v = p.at(&Projectile::velocity);
  GuestFrame f(g);
  const WpnPrmP row = work->wpn_row;
  // The speed settles in a band instead of flickering around the top. With a top of 10 and a step
  // of 1, 9.5 becomes 10.5 and is then held, while 12 decays.
  homing_speed_law(g, work, row->max_speed * k_ClusterSpeedA * k_ClusterSpeedB,
                   row->acceleration * k_ClusterSpeedA * k_ClusterSpeedB * *g_ft_delta_60HzTicks, k_ClusterDecay);
  Vec4_Normalize(g, v, v);
  Vec4_Scale(g, v, v, work->cur_speed);

  // Kept apart from v, which homing replaces with the velocity that reaches the seeker's end
  // point. The course rebuilds v after the move.
  const Vec4P course = f.alloc<Vec4>();  // the direction of travel
  *course = *v;
  const ObjectP t = live_target(g, work);
  bool homed = false;
  if (t) {
    const ProjP tp = as_proj(t);
    const Vec4P d = f.alloc<Vec4>();
    Vec4_Diff(g, d, p.at(&Projectile::pos), tp.at(&Projectile::pos));
    // At exactly the terminal distance the missile still homes.
    const bool near = Vec4_Length(g, d) < k_ClusterTerminalDistance;
    if (!near && work->terminal_phase == 0) {
      const Vec4 vt = vec::scale(tp->velocity, *g_ft_invDelta);
      Vec4 at{0.0f, 0.0f, 0.0f, 0.0f};
      // Without a stored velocity the change stays zero; otherwise the target's whole velocity
      // would pass for acceleration.
      if (work->history_valid) {
        at = vec::sub(vt, work->target_history);
      } else {
        work->history_valid = 1;
      }
      work->target_history = vt;
      const s32 e = elapsed_frames(o, work);
      const f32 k = k_ClusterSubstepScale;
      const f32 ramp = e > kClusterRampFrames ? k
                       : e >= 0               ? static_cast<f32>(kClusterRampFrames - e) * k_ClusterRampStep
                                              : 0.0f;
      const SeekerP r = f.alloc<SeekerRecord>();
      SeekerRecord_Construct(g, r);
      r->pos = p->pos;
      r->aim = tp->pos;
      r->aim.y += k_ClusterAimRise;
      r->vel = vec::scale(*v, k);
      r->aim_vel = vec::scale(vt, k);
      r->aim_accel = vec::scale(at, k);
      r->max_turn = work->turn_step * ramp;
      r->cone = (work->proj_flags & PROJ_REMOTE_COPY) ? k_ClusterFixedCone.get() : work->seeker_cone;
      if (Missile_SeekSubstepsLevel(g, r)) mark_homed(g, o, work, t);
      *course = r->vel;
      *v = vec::scale(vec::sub(r->pos, p->pos), k / *g_ft_delta_60HzTicks);
      Missile_AlignToVelocity(g, o);
      homed = true;
    } else if (work->terminal_phase == 0) {
      // The terminal work already runs in this same frame, but 45 is odd, so it neither bursts nor
      // damages yet.
      work->life_left = kTerminalFrames;
      spawn_terminal_effect(g, o, work);
      work->terminal_phase = 1;
    }
  }
  if (!homed) Missile_AlignToVelocity(g, o);

  const Ptr<u32> slot = f.alloc<u32>();
  *slot = 0;
  if (work->terminal_phase == 1) terminal_work(g, o, work, slot);
  collide_and_credit(g, o, work, slot, k_ClusterHitCredit);
  const f32 dt = *g_ft_delta_60HzTicks;
  p->pos = Vec4{p->pos.x + v->x * dt, p->pos.y + v->y * dt, p->pos.z + v->z * dt, p->pos.w + v->w * dt};
  // The seeker shortens its velocity by the cosine of each turn, so the course is normalised and
  // brought back to cur_speed for the next frame.
  Vec4_Normalize(g, v, course);
  Vec4_Scale(g, v, v, work->cur_speed);
  return static_cast<s8>(work->impact_kind);
}
