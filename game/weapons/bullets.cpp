// The mission's cannon shots: the pool and its object, the player's aimed shot and the units'
// shots, the step that moves a shot and tests its segment, and the impact that ends it. Every
// shot and impact is recorded for replays on the player's object, whoever fired.
#include <cmath>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/libc/libc.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player_combat.h"
#include "game/replay/replay.h"
#include "game/sound/manager/requests.h"
#include "game/weapons/gun.h"
#include "runtime/core/alx.h"
#include "runtime/core/game_notes.h"
#include "game/engine/math/vec_value.h"

namespace {

constexpr u32 kGunPrmHeader = 4;  // the table resource's header before row 0
constexpr s32 kBulletsEffectClass = 2;
constexpr u32 kBulletsEffectIdBase = 0x400;

// ability_flags bits of the gun.
constexpr u32 PLA_GUN_DOUBLE_SPEED = 0x1;
constexpr u32 PLA_GUN_PART_44 = 0x2000;
constexpr u32 PLA_GUN_PART_45 = 0x4000;
// The part rows of the gun bonuses; a unit's part code 9 or 10 is added to kUnitPartRowBase.
constexpr s32 kTpRowGun44 = 44;
constexpr s32 kTpRowGun45 = 45;
constexpr s32 kUnitPartRowBase = 35;
constexpr u8 kUnitPartCode44 = 9;
constexpr u8 kUnitPartCode45 = 10;
// The fields of a part row the gun reads.
constexpr u32 kTpGunPowerBonus = 188;
constexpr u32 kTpGunLifeBonus = 196;

// A target whose flag word has this bit takes the first aim blend.
constexpr u32 kAimBlendFirstFlag = 0x1000;
// The owner's flag bit that selects the side mask.
constexpr u32 kOwnerSideFlag = 0x2;
constexpr u32 kSideMaskFlagged = 13;
constexpr u32 kSideMaskOther = 10;
constexpr u32 kSideBits = 0xF;
// The lead search, in 60 Hz ticks.
constexpr s32 kAimLimit = 300;
constexpr s32 kAimStep = 30;
constexpr s32 kAimPasses = 5;
constexpr s32 kGunType8 = 8;
// The object's displacement over the last frame.
constexpr u32 kObjDisplacement = 48;
// The copy of the hit notice in this file (the first row of k_HitNoticeFamily).
constexpr size_t kGunHitNoticeModule = 0;

// The mission pool's records as the tracer pass reads them.
constexpr TracerPool k_BulletTracerPool{g_BulletPool.addr,
                                        sizeof(BulletRecord),
                                        offsetof(BulletRecord, active),
                                        offsetof(BulletRecord, tracer_kind),
                                        offsetof(BulletRecord, draw_class),
                                        offsetof(BulletRecord, pos),
                                        offsetof(BulletRecord, vel),
                                        offsetof(BulletRecord, life)};

TpParamP tp_row(s32 n) { return TpParamP(*g_TpParamRows + sizeof(TpParamRow) * static_cast<u32>(n)); }

// x, y, z of v with w = 0.
Vec4 xyz(const Vec4& v) { return Vec4{v.x, v.y, v.z, 0.0f}; }

// The direction of v (x, y, z) through the vector unit's normalisation; zero stays zero.
Vec4 direction(Game g, GuestFrame& f, const Vec4& v) {
  const Vec4P p = f.alloc<Vec4>();
  *p = xyz(v);
  Vec4_Normalize(g, p, p);
  return *p;
}

// Takes the record at g_BulletNext for the shot and records the shot.
void fire(Game g, GuestFrame& f, ObjectP owner, Vec4P start, const Vec4& v, s16 damage, s8 tracer_kind, u8 collides,
          f32 life, u8 type) {
  const u8 index = *g_BulletNext;
  const Vec4P vel = f.alloc<Vec4>();
  *vel = v;
  Bullet_Init(g, g_BulletPool[index], owner, start, vel, damage, static_cast<u8>(tracer_kind), collides, life);

  const Ptr<GunFireEvent> e = f.alloc<GunFireEvent>();
  guest_fill(e, 0, sizeof(GunFireEvent));
  const Vec4 s = *start;
  e->pos[0] = s.x, e->pos[1] = s.y, e->pos[2] = s.z;
  e->vel[0] = v.x, e->vel[1] = v.y, e->vel[2] = v.z;
  e->type = type;
  e->pool_index = index;
  Replay_RecordEvent(g, *g_PlayerTransform, kReplayGunFire, e.addr(), sizeof(GunFireEvent));
  *g_BulletNext = static_cast<u8>(index + 1);
}

void free_record(BulletP r) {
  r->owner_handle = 0;
  r->active = 0;
  r->life = 0.0f;
}

}  // namespace

GAME_BODY(Gun_Init, void) {
  *g_GunPrmRows = Res_GetByName(g, k_GunPrmName) + kGunPrmHeader;
  libc::memset(g, g_BulletPool.begin(), 0, g_BulletPool.size());
  *g_TracerTexA = static_cast<u16>(Res_GetByName(g, k_TracerTexAName));
  *g_TracerTexB = static_cast<u16>(Res_GetByName(g, k_TracerTexBName));
  *g_BulletNext = 0;
  guest_fill(g_GunShotState.at(&GunShotState::hit_slots), 0xFF, sizeof(GunShotState::hit_slots));
  g_GunShotState->hit_count = 0;
}

// A gun type that names none of the registered gun table's rows reads row 0 instead of the
// memory around the table.
GAME_BODY(Gun_PrmRow, GunPrmP, s32 type) {
  const u32 rows = *g_GunPrmRows;
  if (wpn_table_has_row(g, rows, type, sizeof(GunPrmRow)))
    return GunPrmP(rows + sizeof(GunPrmRow) * static_cast<u32>(type));
  game_note_once("Gun_PrmRow", "a gun type %d names none of the gun rows: row 0 is used", type);
  return GunPrmP(rows);
}

GAME_BODY(Bullet_Init, void, BulletP r, ObjectP owner, Vec4P pos, Vec4P vel, s16 damage, u8 tracer_kind, u8 collides,
          f32 life) {
  libc::memcpy(g, r.at(&BulletRecord::pos), pos, 12);
  libc::memcpy(g, r.at(&BulletRecord::vel), vel, 12);
  r->life = life;
  r->damage = damage;
  r->tracer_kind = static_cast<s8>(tracer_kind);
  r->collides = collides;
  r->active = 1;
  r->owner_handle = Obj_ToHandle(g, g_ObjectTable.ptr(), owner);
  if (owner) r->hit_mask = (owner->frame_flags & kOwnerSideFlag) ? kSideMaskFlagged : kSideMaskOther;
}

// a3 and t1 are not read. The shot is aimed only at a target the bullet can reach within the
// first search pass; blend_air applies to targets flagged 0x1000, blend_ground to the others.
GAME_BODY(Gun_FirePlayer, void, ObjectP target, Vec4P muzzle, Vec4P displacement, Vec4P, s32 gun_type, u32,
          f32 blend_air, f32 blend_ground) {
  GuestFrame f(g);
  f32 m = k_GunMuzzleSpeed;
  s16 bonus = 0;
  f32 life_bonus = 0.0f;
  u8 part = 0;
  const u32 flags = g_PlayerAircraft->ability_flags;
  if (flags & PLA_GUN_DOUBLE_SPEED) {
    m = 2.0f * m;
  } else if (flags & (PLA_GUN_PART_44 | PLA_GUN_PART_45)) {
    const bool row44 = (flags & PLA_GUN_PART_44) != 0;
    const TpParamP p = tp_row(row44 ? kTpRowGun44 : kTpRowGun45);
    bonus = static_cast<s16>(alx_trunc_w_s(p.load<f32>(kTpGunPowerBonus)));
    life_bonus = p.load<f32>(kTpGunLifeBonus);
    part = row44 ? kGunPartRow44 : kGunPartRow45;
  }

  const f32 inv = *g_ft_invDelta;
  const Vec4 d = xyz(*displacement);
  const Vec4 n = direction(g, f, d);
  Vec4 v{d.x * inv + n.x * m, d.y * inv + n.y * m, d.z * inv + n.z * m, 0.0f};

  if (target) {
    const f32 k = (target->frame_flags & kAimBlendFirstFlag) ? blend_air : blend_ground;
    const f32 s = vec::length3(d) * inv + m;
    const Vec4 tv = target.load<Vec4>(kObjDisplacement);
    const Vec4 V{tv.x * inv, tv.y * inv, tv.z * inv, 0.0f};
    const Vec4 T0 = xyz(target->pos);
    const Vec4 a = xyz(*muzzle);
    s32 i = 0, limit = kAimLimit, step = kAimStep;
    for (s32 pass = 0; pass < kAimPasses; ++pass) {
      Vec4 P{T0.x + V.x * static_cast<f32>(i), T0.y + V.y * static_cast<f32>(i), T0.z + V.z * static_cast<f32>(i),
             0.0f};
      while (i < limit) {
        const Vec4 r{P.x - a.x, P.y - a.y, P.z - a.z, 0.0f};
        if (vec::length3(r) / s < static_cast<f32>(i)) break;
        P = Vec4{P.x + V.x * static_cast<f32>(step), P.y + V.y * static_cast<f32>(step),
                 P.z + V.z * static_cast<f32>(step), 0.0f};
        i += step;
      }
      if (pass == 0 && i >= limit) break;  // out of reach at every sample: unaided
      limit = i;
      i -= step;
      step /= 2;
      i += step;
      if (step == 0) {
        const Vec4 dir = direction(g, f, Vec4{P.x - a.x, P.y - a.y, P.z - a.z, 0.0f});
        const Vec4P from = f.alloc<Vec4>(), to = f.alloc<Vec4>();
        *from = v;
        *to = Vec4{dir.x * s, dir.y * s, dir.z * s, 0.0f};
        Vec4_Lerp(g, from, from, to, k);
        v = *from;
        break;
      }
    }
  }

  const GunPrmP r = Gun_PrmRow(g, gun_type);
  const s16 damage = static_cast<s16>(r->power + bonus);
  const f32 life = (r->life_scale + life_bonus) * k_GunLifeFactor;
  fire(g, f, *g_PlayerTransform, muzzle, v, damage, r->tracer_kind, 1, life,
       static_cast<u8>(static_cast<u8>(gun_type) | part));
}

GAME_BODY(Gun_FireUnit, void, ObjectP shooter, Vec4P origin, Vec4P aim, s32 gun, u8 collides, u8 part) {
  GuestFrame f(g);
  const Vec4 a = xyz(*aim);
  const Vec4 n = direction(g, f, a);
  const f32 m = k_GunUnitMuzzleSpeed;
  Vec4 v{n.x * m + a.x, n.y * m + a.y, n.z * m + a.z, 0.0f};
  if (gun == kGunType8) {
    const f32 s = k_GunType8Scale;
    v = Vec4{v.x * s, v.y * s, v.z * s, 0.0f};
  }
  f32 life_bonus = 0.0f;
  u8 flag = 0;
  if (part == kUnitPartCode44 || part == kUnitPartCode45) {
    life_bonus = tp_row(kUnitPartRowBase + part).load<f32>(kTpGunLifeBonus);
    flag = part == kUnitPartCode44 ? kGunPartRow44 : kGunPartRow45;
  }
  const GunPrmP r = Gun_PrmRow(g, gun);
  const f32 life = (r->life_scale + life_bonus) * k_GunUnitLifeFactor;
  fire(g, f, shooter, origin, v, r->power, r->tracer_kind, collides, life,
       static_cast<u8>(static_cast<u8>(gun) | flag));
}

GAME_BODY(Gun_PoolHandler, void, ObjectP o, u8 msg, u32) {
  switch (msg) {
    case MSG_CREATE: return Obj_SetSubtype(g, o, 0);
    case MSG_UPDATE:
      for (u32 i = 0; i < kBulletCount; ++i)
        if (g_BulletPool[static_cast<s32>(i)]->active) Gun_StepBullet(g, static_cast<s32>(i));
      return;
    case MSG_DRAW10: return draw_tracers(g, k_BulletTracerPool, k_BulletTracers);
    default: return;
  }
}

GAME_BODY(Gun_StepBullet, void, s32 index) {
  const BulletP r = g_BulletPool[index];
  r->life = r->life - *g_ft_delta_60HzTicks;
  if (r->life <= 0.0f) return free_record(r);
  const f32 dt = *g_ft_delta_60HzTicks;
  const Vec4 p0{r->pos[0], r->pos[1], r->pos[2], 0.0f};
  const Vec4 p1{p0.x + r->vel[0] * dt, p0.y + r->vel[1] * dt, p0.z + r->vel[2] * dt, 0.0f};
  r->pos[0] = p1.x, r->pos[1] = p1.y, r->pos[2] = p1.z;
  if (r->collides == 0) {
    if (p1.y < k_BulletFloor) free_record(r);
    return;
  }

  GuestFrame f(g);
  const CollProbeP q = f.alloc<CollProbe>();
  RayQuery_Construct(g, q);
  guest_fill(q, 0, sizeof(CollProbe));
  const f32 w = k_BulletProbeW;
  q->start = Vec4{p0.x, p0.y, p0.z, w};
  q->end = Vec4{p1.x, p1.y, p1.z, w};
  q->delta = Vec4{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, 0.0f};
  Vec4_Normalize(g, q.at(&CollProbe::dir), q.at(&CollProbe::delta));
  q->length = Vec4_Length(g, q.at(&CollProbe::delta));
  q->hitDist = k_BulletProbeDist;
  Obj_QueryCollision(g, q, r->hit_mask & kSideBits);

  const ObjectP hit(q->hitObject);
  if (hit) {
    const ObjectP shooter = Obj_FromHandle(g, g_ObjectTable.ptr(), r->owner_handle);
    if (hit->frame_flags & r->hit_mask & kSideBits) {
      const HitRecordP h = f.alloc<HitRecord>();
      guest_fill(h, 0, sizeof(HitRecord));
      h->kind = -1;
      h->damage = r->damage;
      h->attacker = shooter;
      Obj_Notify(g, g_ObjectTable.ptr(), hit, MSG_HIT, h.addr());
      // A shooter that is gone (0) is never the player, even while the player has no object.
      if (shooter && shooter == *g_PlayerTransform) {
        if (h->result != 0) family_fn<HitNoticeOp::ShowHitNotice, kGunHitNoticeModule>(g, g_PlayerAircraft.ptr());
        // The count is 0 or 1 as the game keeps it; a negative one (written from outside)
        // counts as 0 rather than indexing before the slots.
        const s16 slot = hit->entity_slot;
        const s8 count = g_GunShotState->hit_count;
        if (slot >= 0 && count <= 0) {
          g_GunShotState->hit_slots[0] = slot;
          g_GunShotState->hit_count = 1;
        }
      }
    }
  }
  const s32 k = q->hitCode & 3;
  if (k != 0) Gun_BulletImpact(g, index, k, q.at(&CollProbe::hitPos));
}

GAME_BODY(Gun_BulletImpact, void, s32 index, s32 hit_kind, Vec4P pos) {
  const BulletP r = g_BulletPool[index];
  r->life = 0.0f;
  r->owner_handle = 0;
  r->active = 0;
  gun_impact_effects(g, hit_kind, r->tracer_kind, pos, k_GunImpactParam);

  GuestFrame f(g);
  const Ptr<GunImpactEvent> e = f.alloc<GunImpactEvent>();
  guest_fill(e, 0, sizeof(GunImpactEvent));
  const Vec4 p = *pos;
  e->pos[0] = p.x, e->pos[1] = p.y, e->pos[2] = p.z;
  e->hit_kind = static_cast<u8>(hit_kind);
  e->pool_index = static_cast<u8>(index);
  Replay_RecordEvent(g, *g_PlayerTransform, kReplayGunImpact, e.addr(), sizeof(GunImpactEvent));
}

// Hit kinds 1..3 select the effect and the sound; a recorded kind outside them (a damaged
// replay) plays neither.
void gun_impact_effects(Game g, s32 hit_kind, s8 tracer_kind, Vec4P pos, f32 effect_param) {
  if (hit_kind < 1 || hit_kind > 3) return;
  const u32 k = static_cast<u32>(hit_kind);
  const u16 id = static_cast<u16>((::load<u32>(g_GunImpactEffects.addr + 4 * k) & 0xFFFF) + kBulletsEffectIdBase);
  const ObjectP e =
      Obj_SpawnClass(g, kBulletsEffectClass, static_cast<s16>(id), Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  if (e) {
    Model_SetParamB(g, e, effect_param);
    e->pos = *pos;
  }
  const u32 table = tracer_kind < 2 ? g_GunImpactSoundsLight.addr : g_GunImpactSoundsHeavy.addr;
  GuestFrame f(g);
  const Vec4P zero = f.alloc<Vec4>();
  *zero = Vec4{};
  Sfx_Trigger(g, g_SoundManager.ptr(), ::load<u32>(table + 4 * k), pos, zero.addr(), zero.addr());
}

GAME_BODY(Gun_StaticInit, void, s32 phase, s32 priority) {
  if (phase != 1 || priority != 0xFFFF) return;
  Vec4_Construct(g, g_GunStaticA.ptr());
  Vec4_Construct(g, g_GunStaticB.ptr());
}
