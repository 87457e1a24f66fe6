// What a projectile does once it has struck: the impact routines the class handler calls every
// frame until one reports it done (a direct hit, a hit with blast, an airburst one step ahead,
// a rolling chain of explosions and a carpet of explosions over the ground), the blast damage
// they share, and the two probes they cast.
#include <cmath>

#include "game/collision/collision.h"
#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/libc/libc.h"
#include "game/weapons/projectile.h"
#include "game/world/terrain.h"
#include "game/engine/math/vec_value.h"

namespace {

constexpr s8 kImpactsMatchPlay = 2;
constexpr s8 kRuleEveryoneHit = 5;    // in a match with this rule the blast spares no side
constexpr u8 kKindHitsEveryone = 29;  // a weapon whose blast spares no side anywhere
constexpr u16 kBlastSubtypeA = 3;     // the unit subtypes that take blast damage
constexpr u16 kBlastSubtypeB = 5;
constexpr u32 kOBJ136_NEEDS_CLEAR_LINE = 0x10;
constexpr u32 kOBJ140_BLAST_PROOF = 0x40000000;
constexpr u32 kNoHandle = 0xFFFFFFFFu;

// The multi-frame routines' rhythm, in values of burst_frames.
constexpr s8 kRollingBurstEvery = 2;
constexpr s8 kRollingHitEvery = 6;
constexpr s8 kCarpetBurstEvery = 2;
constexpr s8 kCarpetHitEvery = 4;
constexpr s32 kCarpetBursts = 2;

// The probes' cell list: room for the 3 × 3 block around a start point and for a long
// segment's traversal (chosen: the object layer's larger buffer).
constexpr u32 kProbeCells = 64;

// normalise(v) through the game's vector routine.
Vec4 normalised(Game g, const Vec4& v) {
  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>();
  *p = v;
  Vec4_Normalize(g, p, p);
  return *p;
}

bool hostile(ObjectP o, u32 side_mask) { return (o->frame_flags & side_mask) != 0; }

u32 side_mask_of(Game g, ObjectP projectile) { return wpn_side_mask(Obj_GetOwner(g, projectile)); }

// The hit on the object struck: delivered when it still exists and is hostile, which makes it
// the object the blast leaves out; otherwise hit_handle is dropped and nothing is left out.
ObjectP hit_struck(Game g, ObjectP o, ProjWorkP w, u32 mask) {
  const ObjectP s = wpn_object(g, w->hit_handle);
  if (s && hostile(s, mask)) {
    Wpn_ApplyHit(g, o, s, w->hit_damage, static_cast<s8>(w->wpn_kind));
    return s;
  }
  w->hit_handle = kNoHandle;
  return ObjectP{};
}

// Fills a probe for the segment start..end, both ends with weight wt.
void fill_probe(Game g, CollProbeP q, Ptr<u8> cells, const Vec4& start, Vec4 end, f32 wt, f32 limit) {
  Vec4 a = start;
  a.w = wt;
  end.w = wt;
  wpn_fill_probe(g, q, cells, start, end, vec::sub(end, a), wt, limit);
}

// The terrain, then the targets, on one probe; the nearest hit goes out.
s32 probe(Game g, Vec4P hit, Ptr<u32> object, Ptr<f32> distance, const Vec4& start, const Vec4& end, f32 wt,
          u32 terrain_mode, s32 target_mode) {
  GuestFrame f(g);
  const CollProbeP q = f.alloc<CollProbe>();
  const Ptr<u8> cells = f.alloc<u8>(kProbeCells * kCollCellEntrySize);
  fill_probe(g, q, cells, start, end, wt, *distance);
  const s32 r = Terrain_RayCast(g, q, terrain_mode);
  Coll_QueryTargets(g, q, target_mode);
  if (q->hitCode == 0) return r;
  *hit = q->hitPos;
  *distance = q->hitDist;
  *object = q->hitObject;
  return q->hitCode & 3;
}

// The gate every impact routine begins with: 1 when it is already done.
bool done_before(ProjWorkP w) { return w->detonated != 0; }

s32 count_down(ProjWorkP w) {
  if (w->burst_frames > 0) {
    w->burst_frames = static_cast<s8>(w->burst_frames - 1);
    return 0;
  }
  return 1;
}

// One burst of the rolling chain: beside the path on side_sign's side and ahead along
// target_history; the side flips for the next one.
void rolling_burst(Game g, ObjectP o, ProjWorkP w) {
  const ProjP p = as_proj(o);
  GuestFrame f(g);
  const Vec4P up = f.alloc<Vec4>();
  *up = Vec4{0.0f, k_RollingUp, 0.0f, 0.0f};
  const Vec4P side = f.alloc<Vec4>();
  Vec3_Cross(g, side, up, p.at(&Projectile::velocity));
  Vec4_Normalize(g, side, side);
  const Vec4 saved = w->impact_pos;
  const f32 r1 = Rand_FloatRange(g, 0.0f, k_RollingSideSpread);
  const f32 r2 = Rand_FloatRange(g, k_RollingAheadLo, k_RollingAheadHi);
  w->impact_pos = vec::add(w->impact_pos, vec::scale(*side, static_cast<f32>(w->side_sign) * (r1 + k_RollingAheadHi)));
  w->impact_pos = vec::add(w->impact_pos, vec::scale(normalised(g, w->target_history), r2));
  w->side_sign = static_cast<s8>(-w->side_sign);
  Wpn_SpawnImpact(g, o, w);
  w->impact_pos = saved;
}

// The rolling chain's motion: damped horizontally, falling, probed from a little behind the
// projectile to where this frame takes it.
void rolling_motion(Game g, ObjectP o, ProjWorkP w) {
  const ProjP p = as_proj(o);
  p->velocity.x *= k_RollingDamping;
  p->velocity.z *= k_RollingDamping;
  GuestFrame f(g);
  const Vec4P start = f.alloc<Vec4>();
  *start = vec::sub(p->pos, vec::scale(normalised(g, p->velocity), k_RollingProbeBack));
  const Vec4P end = f.alloc<Vec4>();
  *end = vec::add(p->pos, vec::scale(p->velocity, *g_ft_delta_60HzTicks));
  const Ptr<f32> limit = f.alloc<f32>();
  *limit = k_RollingProbeDistance;
  const Ptr<u32> struck = f.alloc<u32>();
  *struck = 0;
  if (Missile_ProbeSegment(g, w.at(&ProjectileWork::impact_pos), struck, limit, start, end) != 0) {
    p->pos = w->impact_pos;
    if (*struck) w->hit_handle = wpn_handle(g, ObjectP(*struck));
    p->velocity.y = 0.0f;
  } else {
    p->pos = *end;
    w->impact_pos = p->pos;
    p->velocity.y -= k_RollingGravity;
  }
}

// A point scattered around the projectile by the blast radius, at ground height.
f32 scatter(Game g, f32 radius) { return (Rand_FloatRange(g, 0.0f, k_CarpetScatter) - k_CarpetScatterHalf) * radius; }

}  // namespace

GAME_BODY(Missile_ExplodeDirect, s32, ObjectP o, ProjWorkP work) {
  if (done_before(work)) return 1;
  if (work->proj_flags & PROJ_REMOTE_COPY) return 0;
  if (work->impact_kind == IMPACT_NONE) return 1;
  Wpn_SpawnImpact(g, o, work);
  if (work->impact_kind == IMPACT_OBJECT) {
    const ObjectP s = wpn_object(g, work->hit_handle);
    if (s && hostile(s, side_mask_of(g, o))) Wpn_ApplyHit(g, o, s, work->hit_damage, static_cast<s8>(work->wpn_kind));
  }
  return 1;
}

GAME_BODY(Missile_ExplodeBlast, s32, ObjectP o, ProjWorkP work) {
  if (done_before(work)) return 1;
  if (work->proj_flags & PROJ_REMOTE_COPY) return 0;
  if (work->impact_kind == IMPACT_NONE) return 1;
  Wpn_SpawnImpact(g, o, work);
  const u32 mask = side_mask_of(g, o);
  Missile_ApplyAreaDamage(g, o, hit_struck(g, o, work, mask), mask);
  return 1;
}

GAME_BODY(Missile_ExplodeAhead, s32, ObjectP o, ProjWorkP work) {
  if (done_before(work)) return 1;
  if (work->proj_flags & PROJ_REMOTE_COPY) return 0;
  if (work->impact_kind == IMPACT_NONE) return 1;
  const ProjP p = as_proj(o);
  work->impact_pos = vec::add(p->pos, p->velocity);
  work->impact_kind = IMPACT_FUSE;
  Wpn_SpawnImpact(g, o, work);
  return 1;
}

GAME_BODY(Missile_ExplodeRolling, s32, ObjectP o, ProjWorkP work) {
  if (done_before(work)) return 1;
  if (work->impact_kind != IMPACT_NONE && work->burst_frames > 0) {
    if (work->burst_frames % kRollingBurstEvery == 0) rolling_burst(g, o, work);
    if (work->burst_frames % kRollingHitEvery == 0) {
      const u32 mask = side_mask_of(g, o);
      Missile_ApplyAreaDamage(g, o, hit_struck(g, o, work, mask), mask);
    }
    rolling_motion(g, o, work);
  }
  return count_down(work);
}

GAME_BODY(Missile_ExplodeCarpet, s32, ObjectP o, ProjWorkP work) {
  if (done_before(work)) return 1;
  if (work->impact_kind != IMPACT_NONE && work->burst_frames > 0) {
    const ProjP p = as_proj(o);
    GuestFrame f(g);
    const Ptr<f32> limit = f.alloc<f32>();
    *limit = k_CarpetProbeDistance;
    const Ptr<u32> found = f.alloc<u32>();
    *found = 0;
    work->impact_kind = static_cast<u8>(
        Missile_ProbeDown(g, work.at(&ProjectileWork::impact_pos), found, limit, p.at(&Projectile::pos), 0));
    // No ground under the carpet: the probe leaves the old ground point, and this frame's
    // bursts and blast still happen there. The class handler would then call no routine again
    // and the projectile would hang in its impact state, so after this frame it is done and its
    // fuse removes it.
    const bool no_ground = work->impact_kind == IMPACT_NONE;
    const f32 ground = work->impact_pos.y;
    if (work->burst_frames % kCarpetBurstEvery == 0) {
      const Vec4 saved = work->impact_pos;
      const f32 radius = work->wpn_row->blast_radius;
      for (s32 i = 0; i < kCarpetBursts; ++i) {
        work->impact_pos = p->pos;
        work->impact_pos.x += scatter(g, radius);
        work->impact_pos.z += scatter(g, radius);
        work->impact_pos.y = ground;
        Wpn_SpawnImpact(g, o, work);
      }
      work->impact_pos = saved;
    }
    if (work->burst_frames % kCarpetHitEvery == 0) {
      const u32 mask = side_mask_of(g, o);
      Missile_ApplyAreaDamage(g, o, hit_struck(g, o, work, mask), mask);
    }
    p->velocity.y = 0.0f;
    p->pos = vec::add(p->pos, p->velocity);
    if (no_ground) return 1;
  }
  return count_down(work);
}

GAME_BODY(Missile_ApplyAreaDamage, void, ObjectP projectile, ObjectP leave_out, u32 side_mask) {
  const ProjWorkP w = work_of(projectile);
  const f32 radius = w->wpn_row->blast_radius;
  const f32 r2 = radius * radius;
  const s16 damage = w->hit_damage;
  const bool spare_none = Config_GetPlayMode(g, g_Config.ptr()) == kImpactsMatchPlay &&
                          Config_GetDifficulty(g, g_Config.ptr()) == kRuleEveryoneHit;
  const ObjMgrP mgr = g_ObjectTable.ptr();
  for (ObjectP c = Obj_First(g, mgr); c; c = Obj_Next(g, mgr, c)) {
    if (c->subtype != kBlastSubtypeA && c->subtype != kBlastSubtypeB) continue;
    if (c->hit_points < 1 || (c->frame_flags & kOBJ140_BLAST_PROOF) || c == leave_out) continue;
    if (!spare_none && !hostile(c, side_mask) && w->wpn_kind != kKindHitsEveryone) continue;
    const Vec4 d = vec::sub(w->impact_pos, c->pos);
    const f32 d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (d2 <= r2) Missile_ApplyBlastHit(g, projectile, c, damage, static_cast<s8>(w->wpn_kind), w, d2);
  }
}

GAME_BODY(Missile_ApplyBlastHit, void, ObjectP projectile, ObjectP victim, s16 damage, s8 kind, ProjWorkP work,
          f32 d2) {
  if (!(victim->flags & kOBJ136_NEEDS_CLEAR_LINE)) {
    Wpn_ApplyHit(g, projectile, victim, damage, kind);
    return;
  }
  // The line from one unit beyond the explosion, on the side away from the victim, to it.
  const f32 d = ::sqrtf(d2);
  const Vec4 start = vec::add(work->impact_pos, normalised(g, vec::sub(work->impact_pos, victim->pos)));
  GuestFrame f(g);
  const CollProbeP q = f.alloc<CollProbe>();
  const Ptr<u8> cells = f.alloc<u8>(kProbeCells * kCollCellEntrySize);
  fill_probe(g, q, cells, start, victim->pos, k_BlastLineW, d + k_BlastLineW);
  if (Terrain_RayCast(g, q, 1) != 0) return;
  Coll_QueryTargets(g, q, 0);
  if (q->hitCode == 0 || q->hitObject == victim.addr()) Wpn_ApplyHit(g, projectile, victim, damage, kind);
}

GAME_BODY(Missile_ProbeSegment, s32, Vec4P hit, Ptr<u32> object, Ptr<f32> distance, Vec4P start, Vec4P end) {
  return probe(g, hit, object, distance, *start, *end, k_ProbeSegmentW, 0, 1);
}

GAME_BODY(Missile_ProbeDown, s32, Vec4P hit, Ptr<u32> object, Ptr<f32> distance, Vec4P point, s32 at_point) {
  Vec4 start = *point;
  if (!at_point) start.y += k_ProbeDownRaise;
  const Vec4 end{point->x, k_ProbeDownFloor, point->z, 0.0f};
  return probe(g, hit, object, distance, start, end, k_ProbeDownW, 1, 0);
}
