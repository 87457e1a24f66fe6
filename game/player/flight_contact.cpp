// The player's aircraft against the world: the downward contact ray, the clamp above the
// ground with its wall test, the sweep of the hit shape's six probes along the frame's motion,
// and the move with the ground cushion.
#include <cmath>

#include "game/collision/collision.h"
#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/player/flight_model.h"
#include "game/replay/replay.h"
#include "runtime/core/alx.h"
#include "game/engine/math/vec_value.h"

namespace {

// Collision queries are built as ray records on the frame's scratch memory, and the returned hit
// byte steers what happens to the aircraft. The sweep first tries the ground clamp when the config
// byte is above 1, and only an unsettled result goes on to the six probes. A contact can move the
// aircraft, send it a hit message, set its ground flag or be reported as a crash. The move step
// then adds velocity times the frame delta to the position. Both steps scale the same velocity by
// that delta, so the sweep tests the displacement before any cushioning.
constexpr u8 kFlaggedSurface = 0x20;
// The hit byte carries two facts: its low two bits are the surface stored in contact_surface, and
// 0x20 is the flag. A byte of 0x22 means flagged, surface 2.
constexpr u8 kSurfaceBits = 3;
constexpr s16 kTerrainHit = -2;
constexpr s16 kClampDamage = 3;
constexpr u32 kLandingSound = 0x31000047;
constexpr u8 kLandingSoundFrames = 15;
constexpr u32 kCushion = 0x400;

// A cleared and constructed ray record from start to start + ray (or start - ray), both
// points with the weight w, the ray as its vector; the caller sets the direction and length.
CollProbeP ray_record(Game g, GuestFrame& frame, const Vec4& start, Vec4P ray, bool backward, f32 w, f32 distance) {
  const CollProbeP q = frame.alloc<CollProbe>();
  guest_fill(q, 0, sizeof(CollProbe));
  RayQuery_Construct(g, q);
  q->start = Vec4{start.x, start.y, start.z, w};
  const f32 sign = backward ? -1.0f : 1.0f;
  q->end = Vec4{start.x + sign * ray->x, start.y + sign * ray->y, start.z + sign * ray->z, w};
  // The delta keeps the ray's own sign even when the end lies backward, so a direction measured
  // from it points from end to start. The clamp takes the absolute dot product, which drops that
  // sign.
  q->delta = *ray;
  q->hitDist = distance;
  return q;
}

// The record's direction and length from its own ray.
void measure(Game g, CollProbeP q) {
  Vec4_Normalize(g, q.at(&CollProbe::dir), q.at(&CollProbe::delta));
  q->length = Vec4_Length(g, q.at(&CollProbe::delta));
}

// The terrain's hit on the aircraft: kind -2, no attacker; the other words stay as they were.
void send_terrain_hit(Game g, GuestFrame& frame, ObjectP o, s16 damage) {
  const HitRecordP hit = frame.alloc<HitRecord>();
  hit->kind = kTerrainHit;
  hit->damage = damage;
  hit->attacker = ObjectP(0);
  Obj_Send(g, o, o, MSG_HIT, hit.addr());
}

}  // namespace

GAME_BODY(Aircraft_QueryGroundContact, s32, ObjectP o, AircraftP b, PlRowP r, Ptr<f32> height) {
  GuestFrame frame(g);
  const Vec4P ray = frame.alloc<Vec4>();
  *ray = Vec4{0.0f, k_ContactRayLength, 0.0f, 0.0f};
  const CollProbeP q = ray_record(g, frame, o->pos, ray, true, k_ContactRayW, k_ContactRayDistance);
  measure(g, q);
  const u8 hit = Obj_QueryCollisionFixed(g, q);
  // On a miss *height is left untouched, so the caller must supply its own fallback.
  if (hit == 0) return 0;
  *height = q->hitPos.y;
  return (hit & kFlaggedSurface) ? 1 : 2;
}

GAME_BODY(Aircraft_GroundClamp, s32, ObjectP o, AircraftP b, PlRowP r, f32 descent) {
  GuestFrame frame(g);
  const f32 shortest = r->ground_clearance + k_ClampMargin;
  // The ray never gets shorter than clearance plus margin: if that sum is 3, a descent of 0 gives
  // 3 and a descent of 5 gives 5.
  const f32 h = descent <= shortest ? shortest : descent;
  const Vec4P down = frame.alloc<Vec4>(), ahead = frame.alloc<Vec4>();
  *down = Vec4{0.0f, h, 0.0f, 0.0f};
  const f32 delta = *g_ft_delta_60HzTicks;
  const Vec4 v = b->velocity;
  *ahead = Vec4{v.x * delta, 0.0f, v.z * delta, v.w * delta};

  s32 result = 0;
  f32 best = 0.0f, ground = 0.0f;
  u8 flagged = 0;
  const CollProbeP vertical = ray_record(g, frame, o->pos, down, true, k_ClampMargin, k_ClampDistance);
  measure(g, vertical);
  if (const u8 hit = Obj_QueryCollisionFixed(g, vertical)) {
    // Scores how squarely the ray meets the surface: largest along the normal, zero when grazing.
    // A zero score fails the strict test below and records nothing.
    const f32 d = std::fabs(vec::dot3(vertical->hitNormal, vertical->dir) * k_ClampContactScale);
    if (d > best) {
      b->contact_surface = hit & kSurfaceBits;
      flagged = hit & kFlaggedSurface;
      best = d;
      ground = vertical->hitPos.y;
    }
  }
  const CollProbeP horizontal = ray_record(g, frame, o->pos, ahead, false, k_ClampMargin, k_ClampDistance);
  measure(g, horizontal);
  // Any hit along the horizontal motion empties the hit points and stops the aircraft, whatever
  // the angle. The result 2 then bars the ground handling below.
  if (Obj_QueryCollisionFixed(g, horizontal)) {
    result = 2;
    o->hit_points = 0;
    b->last_attacker_slot = -1;
    b->airspeed = 0.0f;
  }

  if (best > k_ClampContactThreshold && result == 0) {
    if (flagged) {
      result = -1;
    } else {
      // Above mode 3 the ground neither hurts nor holds the aircraft.
      if (Config_GetByte340(g, g_Config.ptr()) > 3) return 0;
      result = 1;
      send_terrain_hit(g, frame, o, kClampDamage);
    }
    // Only raises the aircraft: with ground 10 and clearance 2, a height of 11 becomes 12 and 15
    // stays.
    if (o->pos.y < ground + r->ground_clearance) o->pos.y = ground + r->ground_clearance;
  }
  return result;
}

GAME_BODY(Aircraft_SweepProbes, s32, ObjectP o, AircraftP b, PlRowP r) {
  GuestFrame frame(g);
  const Vec4P step = frame.alloc<Vec4>();
  Vec4_MulScalar(g, step, b.at(&PlayerAircraft::velocity), *g_ft_delta_60HzTicks);

  if (Config_GetByte340(g, g_Config.ptr()) > 1) {
    // Turns a downward step into a positive ray length; level or climbing flight passes 0 and gets
    // the clamp's minimum.
    const f32 descent = step->y < 0.0f ? -k_SweepDescentScale * step->y : 0.0f;
    const s32 clamp = Aircraft_GroundClamp(g, o, b, b->live_row_ptr, descent);
    // The clamp has already sent the damage and corrected the height, so the probes are skipped.
    // Results 0 and 2, and a flagged contact at too steep an attitude, go on to them.
    if (clamp == 1) return 0;
    if (clamp == -1 && std::fabs(static_cast<f64>(o->rot2.x)) < k_LandingPitchLimit &&
        std::fabs(static_cast<f64>(o->rot2.z)) < k_LandingRollLimit) {
      b->state_flags |= PLS_ON_GROUND;
      // The timer keeps the sound from restarting on each frame of contact.
      if (b->landing_sound_timer == 0) {
        Replay_PlaySound(g, kLandingSound, o.at(&GameObject::pos), Vec4P(0), o.at(&GameObject::rot2),
                         Config_GetByte322(g, g_Config.ptr()), 0.0f, 0.0f);
        b->landing_sound_timer = kLandingSoundFrames;
      }
      return 0;
    }
  }

  const Vec4P unit = frame.alloc<Vec4>(), start = frame.alloc<Vec4>();
  Vec4_Normalize(g, unit, step);
  const f32 length = Vec4_Length(g, step);
  const f32 w = k_SweepW;
  f32 best = 0.0f, push = 0.0f;
  Vec4 normal{};
  for (s32 i = 0; i < 6; ++i) {
    Mtx_TransformVec4(g, start, Vec4P(b.at(&PlayerAircraft::probes).addr()) + i, g_PlayerMatrix.ptr());
    const Vec4 p{start->x + o->pos.x, start->y + o->pos.y, start->z + o->pos.z, w};
    const CollProbeP q = ray_record(g, frame, p, step, false, w, k_SweepDistance);
    // All probes share one displacement, so its direction and length are computed once, outside
    // the loop.
    q->dir = *unit;
    q->length = length;
    const u8 hit = Obj_QueryCollisionFixed(g, q);
    if (!hit) continue;
    const f32 d = std::fabs(vec::dot3(q->hitNormal, *unit) * k_SweepContactScale);
    // Keeps the most head-on hit; on a tie the earlier probe wins.
    if (d > best) {
      b->contact_surface = hit & kSurfaceBits;
      best = d;
      normal = q->hitNormal;
      push = q->hitDist;
    }
  }

  if (best > k_SweepCrashThreshold) return kSweepCrash;
  if (best > 0.0f) {
    if (b->state_flags & PLS_OUTSIDE_OUTER) return kSweepCrash;
    // The score is truncated before scaling, so 3.7 gives 40 damage and 0.5 still gives 10.
    send_terrain_hit(g, frame, o, static_cast<s16>(alx_trunc_w_s(best) * 10 + 10));
    const f32 travel = b->airspeed * *g_ft_delta_60HzTicks;
    // Pushes out along the normal by at least the distance flown this frame.
    if (push < travel) push = travel;
    o->pos = Vec4{o->pos.x + normal.x * push, o->pos.y + normal.y * push, o->pos.z + normal.z * push,
                  o->pos.w + normal.w * push};
    return 2;
  }
  return 0;
}

GAME_BODY(Aircraft_MoveStep, void, ObjectP o, AircraftP b) {
  GuestFrame frame(g);
  const Vec4P step = frame.alloc<Vec4>();
  Vec4_MulScalar(g, step, b.at(&PlayerAircraft::velocity), *g_ft_delta_60HzTicks);

  if (b->ability_flags & kCushion) {
    const Ptr<f32> ground = frame.alloc<f32>();
    *ground = b->ground_height;
    if (o->pos.y < b->ground_height) {
      // Asks for the ground again only when the aircraft is below the stored height; a miss counts
      // as ground at 0.
      if (Aircraft_QueryGroundContact(g, o, b, b->live_row_ptr, ground) == 0) *ground = 0.0f;
    }
    const f32 top = k_CushionMax;
    f32 q = (o->pos.y - *ground + k_CushionOffset) / k_CushionHeight;
    if (q > top) q = top;
    if (q < 0.0f) q = 0.0f;
    // Only descent is damped: at q 0.25 a step of -4 becomes -1, and at 0 sinking stops.
    if (step->y < 0.0f) step->y = step->y * q;
    // Near the ground a dive flattens out.
    if (o->rot2.x < 0.0f) {
      // The sine of a negative pitch is negative, so this raises the nose toward level. The effect
      // fades to nothing as q reaches its maximum, and dividing by the frame rate makes it a rate
      // per second.
      o->rot2.x = o->rot2.x - ::sinf(o->rot2.x) * (top - q) * (top / flight_frame_rate() * k_CushionPitchRate);
      // The matrix must follow the changed pitch.
      Mtx_FromPosRot(g, g_PlayerMatrix.ptr(), (*g_PlayerTransform).at(&GameObject::rot2), Vec4P(0));
    }
  }
  Vec4_Add(g, o.at(&GameObject::pos), o.at(&GameObject::pos), step);
  // Added after the step was taken, so the sink first moves the aircraft on a later step.
  b->velocity.y = b->velocity.y + b->sink_step;
  o->rot = *step;  // +48: the frame's displacement
}
