// The beam weapon: its projectile stays at a launcher of the shooting aircraft, casts a ray of
// fixed length along the launcher every frame, damages what the ray meets while the damage
// phase lasts (a hit effect every fourth frame) and drives the beam effect that draws the ray;
// its last 29 frames fade out. With it the aim circle: a point ahead of the player's nose and a
// target compared on the screen, which the cockpit asks about and which bends the player's
// beam toward the current target.
#include "game/effects/effects.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/libc/libc.h"
#include "game/multiplayer/net_sync.h"
#include "game/player/camera.h"
#include "game/player/player_combat.h"
#include "game/replay/replay.h"
#include "game/weapons/beam_salvo.h"

namespace {

constexpr s32 kBeamFxClass = 2;
constexpr s32 kBeamEffectClass = 88;
constexpr s16 kBeamEffectIdBase = 0x400;
constexpr u8 kAimAssistKind = 28;     // the player's beam of this kind bends toward the target
constexpr u8 kPlainVariantKind = 96;  // its beam effect is variant 0
constexpr s16 kDamageAbove = 30;      // the ray damages while more frames than this are left
constexpr s16 kFadeFrames = 29;       // frames of the fade-out
constexpr s32 kSpecialWeaponSelected = 1;
constexpr s8 kBeamMatchPlay = 2;
constexpr s8 kMatchRuleAllSides = 5;  // the match rule whose beams strike every side
constexpr u32 kAllSidesMask = 14;
constexpr u32 kReplayHitEffect = 6;
constexpr u32 kReplayBeamState = 9;
constexpr u32 kReplayBeamStop = 10;
constexpr s16 kReplayHitEffectScale = 50;

// The constants of one aim-circle test.
struct AimCircle {
  ImageConst<f32> ahead, w, scale_x, scale_y, radius_sq;
};
constexpr AimCircle kCockpitCircle{k_AimTestAhead, k_AimTestW, k_AimTestScaleX, k_AimTestScaleY, k_AimTestRadiusSq};
constexpr AimCircle kBeamCircle{k_BeamAimAhead, k_BeamAimW, k_BeamAimScaleX, k_BeamAimScaleY, k_BeamAimRadiusSq};

// The screen position of q, a point relative to the camera: false when it lies behind the view.
bool screen_point(Game g, Vec4P q, const AimCircle& k) {
  const f32 w = k.w;
  q->w = w;
  Mtx_TransformVec4(g, q, q, g_ViewProjMatrix.ptr());
  if (q->w <= 0.0f) return false;
  Vec4_Scale(g, q, q, w / q->w);
  q->x *= k.scale_x;
  q->y *= k.scale_y;
  return true;
}

// Whether the target lies inside (or on) the aim circle around the point ahead of the player's
// nose.
bool beam_in_aim_circle(Game g, ObjectP target, const AimCircle& k) {
  GuestFrame f(g);
  const Vec4P a = f.alloc<Vec4>();
  Vec4_Set(g, a, 0.0f, 0.0f, k.ahead, 0.0f);
  Mtx_TransformVec4(g, a, a, Player_GetMatrix(g));
  const Vec4P t = f.alloc<Vec4>();
  Vec4_Diff(g, t, as_proj(target).at(&Projectile::pos), as_proj(Camera_GetActive(g)).at(&Projectile::pos));
  if (!screen_point(g, a, k) || !screen_point(g, t, k)) return false;
  const f32 dx = t->x - a->x, dy = t->y - a->y;
  return dx * dx + dy * dy <= k.radius_sq;
}

ObjectP current_target(Game g) { return wpn_object(g, g_PlayerAircraft->target_handle); }

// The beam effect is told to end, and the replay notes it.
void stop_effect(Game g, ObjectP o, ObjectP e) {
  Fx_SetStopFlag(g, e);
  Replay_RecordEvent(g, o, kReplayBeamStop, 0, 0);
}

u32 beam_side_mask(Game g, ObjectP shooter) {
  if (!shooter) return 0;
  if (Config_GetPlayMode(g, g_Config.ptr()) == kBeamMatchPlay &&
      Config_GetDifficulty(g, g_Config.ptr()) == kMatchRuleAllSides)
    return kAllSidesMask;
  return wpn_side_mask(shooter);
}

// A hit effect where the ray meets something, chosen by the hit count.
void hit_effect(Game g, ObjectP o, Vec4P at, u32 hits) {
  const u16 id = static_cast<u16>(*g_BeamHitEffectTable[hits & (kBeamHitEffects - 1)] & 0xFFFF);
  const ObjectP e =
      Obj_SpawnClass(g, kBeamFxClass, static_cast<s16>(kBeamEffectIdBase + id), Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  if (!e) return;
  Model_SetParamB(g, e, k_BeamHitFxParam);
  e->pos = *at;
  GuestFrame f(g);
  const Ptr<SurfaceFxEvent> ev = f.alloc<SurfaceFxEvent>();
  guest_fill(ev, 0, sizeof(SurfaceFxEvent));
  ev->x = at->x;
  ev->y = at->y;
  ev->z = at->z;
  ev->effect = static_cast<s16>(id);
  ev->scale = kReplayHitEffectScale;
  Replay_RecordEvent(g, o, kReplayHitEffect, ev.addr(), sizeof(SurfaceFxEvent));
}

}  // namespace

GAME_BODY(Wpn_HasAimTarget, s32) {
  if (wpn_object(g, *g_AimHomingTarget)) return 1;
  const ObjectP t = current_target(g);
  if (!t) return 0;
  return beam_in_aim_circle(g, t, kCockpitCircle) ? 1 : 0;
}

GAME_BODY(Wpn_TargetInAimCircle, s32, Ptr<u32> out) {
  const ObjectP t = current_target(g);
  if (!t) return 0;
  if (t->player_distance > k_BeamAimRange) return 0;
  if (!beam_in_aim_circle(g, t, kBeamCircle)) return 0;
  *out = t.addr();
  return 1;
}

GAME_BODY(Missile_UpdateBeam, s32, ObjectP o, ProjWorkP work) {
  const ProjWorkP w = work;
  const ProjP p = as_proj(o);

  // The beam effect first; a full pool leaves the beam waiting for the next frame.
  if (w->history_valid == 0) {
    if (!wpn_object(g, w->companion_handle)) {
      const u32 variant = w->wpn_kind == kPlainVariantKind ? 0 : 1;
      const ObjectP e = Obj_SpawnClass(g, kBeamEffectClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, o, variant);
      if (!e) return 0;
      w->companion_handle = wpn_handle(g, e);
    }
    w->proj_flags &= ~PROJ_NO_GUIDANCE;
  }

  // A beam whose shooter is gone or dead ends.
  const ObjectP e = wpn_object(g, w->companion_handle);
  const ObjectP s = Obj_GetOwner(g, o);
  if (!s || s->hit_points <= 0) {
    w->life_left = 0;
    if (e) stop_effect(g, o, e);
    return 0;
  }

  // The player's networked beam lasts while the special weapon stays selected; a stop
  // request cuts the damage phase short.
  if (w->net_shot >= 0) {
    if (Player_SelectedWeaponIndex(g) == kSpecialWeaponSelected) {
      NetSync_FlagMissileEventA(g, o, static_cast<u32>(w->net_shot) & 0xFF, static_cast<s8>(w->wpn_kind));
      w->proj_flags &= ~PROJ_NO_GUIDANCE;
    } else {
      w->proj_flags |= PROJ_NO_GUIDANCE;
    }
  }
  if ((w->proj_flags & PROJ_NO_GUIDANCE) && w->life_left > kFadeFrames) w->life_left = kFadeFrames;
  if (w->life_left <= kFadeFrames && e) stop_effect(g, o, e);

  // At the launcher locator along its X axis, or at the shooter along its nose.
  GuestFrame f(g);
  p->pos = s->pos;
  const MtxP m = f.alloc<Mtx>();
  if (Model_LocatorWorldByName(g, s, k_BeamLocatorName, m) >= 0) {
    p->pos = Vec4{m->m[3][0], m->m[3][1], m->m[3][2], m->m[3][3]};
    p->rotation = Vec4{m->m[0][0], m->m[0][1], m->m[0][2], m->m[0][3]};
  } else {
    Mtx_FromPosRot(g, m, as_proj(s).at(&Projectile::rotation), Vec4P{});
    const f32 k = k_BeamFallbackScale;
    p->rotation = Vec4{m->m[2][0] * k, m->m[2][1] * k, m->m[2][2] * k, 0.0f};
  }

  // The ray: toward the target the aim assist found, else along the beam.
  const Vec4P d = f.alloc<Vec4>();
  const Ptr<u32> target = f.alloc<u32>();
  *target = 0;
  if (s == *g_PlayerTransform && w->wpn_kind == kAimAssistKind && Wpn_TargetInAimCircle(g, target) != 0) {
    Vec4_Diff(g, d, ObjectP(*target).at(&GameObject::pos), p.at(&Projectile::pos));
    Vec4_Normalize(g, d, d);
  } else {
    *d = p->rotation;
  }
  Vec4_Normalize(g, d, d);
  const Vec4P beam = f.alloc<Vec4>();
  Vec4_Scale(g, beam, d, k_BeamRayLength);
  const Vec4P end = f.alloc<Vec4>();
  Vec4_Add(g, end, p.at(&Projectile::pos), beam);

  // The damage phase.
  if (w->life_left > kDamageAbove) {
    const u32 mask = beam_side_mask(g, s);
    const CollProbeP q = f.alloc<CollProbe>();
    RayQuery_Construct(g, q);
    libc::memset(g, q, 0, sizeof(CollProbe));
    q->start = p->pos;
    q->start.w = k_BeamPointW;
    q->end = *end;
    q->end.w = k_BeamPointW;
    q->delta = *beam;
    q->dir = *d;
    q->length = k_BeamRayLength;
    q->hitDist = k_BeamQueryLimit;
    const u32 hits = Obj_QueryCollision(g, q, mask);
    if (hits != 0) {
      if ((w->life_left & 3) == 0) hit_effect(g, o, q.at(&CollProbe::hitPos), hits);
      // The drawn beam ends at the hit.
      Vec4_Scale(g, beam, p.at(&Projectile::rotation),
                 Vec3_Distance(g, p.at(&Projectile::pos), q.at(&CollProbe::hitPos)));
      const ObjectP struck(q->hitObject);
      if (!(w->proj_flags & PROJ_REMOTE_COPY) && struck) {
        w->goal_reached = 1;
        Wpn_ApplyHit(g, o, struck, w->hit_damage, static_cast<s8>(w->wpn_kind));
        if (struck == *g_PlayerTransform && struck->hit_points > 0) Fx_StartCameraShake(g);
      }
    }
  }

  // The beam effect spans the ray.
  if (e) {
    e->pos = p->pos;
    as_proj(e)->velocity = *beam;
    const Ptr<BeamStateEvent> ev = f.alloc<BeamStateEvent>();
    ev->x = e->pos.x;
    ev->y = e->pos.y;
    ev->z = e->pos.z;
    ev->bx = beam->x;
    ev->by = beam->y;
    ev->bz = beam->z;
    ev->variant = w->wpn_kind == kPlainVariantKind ? 0 : 1;
    Replay_RecordEvent(g, o, kReplayBeamState, ev.addr(), sizeof(BeamStateEvent));
  }

  if (w->history_valid == 0) w->history_valid = 1;
  return 0;
}
