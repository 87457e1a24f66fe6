// The area hazard a unit leaves at a point (an effect and a sound that hurt the player's
// aircraft once within a radius), the lobbed shell with the four ways of aiming it from a start
// point to an end point under gravity, and the weapon model object.
#include <cmath>

#include "game/engine/math/random.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/weapons/ordnance.h"
#include "game/world/terrain.h"
#include "runtime/core/alx.h"

namespace {

constexpr s32 kHazardClass = 64;
constexpr s32 kShellClass = 65;
constexpr s32 kHazardsShellsEffectClass = 2;
constexpr s16 kHazardEffectBase = 0x400;
constexpr s16 kShellLandingEffect = 0x415;
constexpr u32 kHazardFrameFlags = 0x40000000;
constexpr u32 kHazardSound = 0x30000031;
constexpr s16 kHazardDamage = 10;
constexpr u32 kShellLandedFlag = 0x2;
constexpr u32 kModelObjectFlags = 0x200020;
constexpr u8 kModelReplayKind = 3;
constexpr u32 kViewModeHidesWeapon = 0x1;

// The hazard's effect event for the replay: the layout of the impact's surface-effect event.
constexpr u32 kReplayEffectEvent = 6;
constexpr s16 kReplayEffectScale = 25;

Ptr<HazardWork> hazard_work(ObjectP o) { return o.as<Projectile>().at(&Projectile::work).as<HazardWork>(); }
Ptr<ShellWork> shell_work(ObjectP o) { return o.as<Projectile>().at(&Projectile::work).as<ShellWork>(); }

// Spawns a shell from start with the velocity that covers d in n frames: horizontal speed hs
// along d's horizontal direction, vertical speed d.y / n - n × gravity, all scaled by scale.
// A flight time that does not truncate to 1..32767 frames (no solution, or none a shell can
// count down) spawns nothing; a target straight above or below gets no horizontal speed.
void spawn_shell(Game g, ObjectP owner, Vec4P start, const Vec4& d, f32 hd, f32 n, f32 hs, f32 gravity, f32 scale) {
  if (!(n >= 1.0f && n < 32768.0f)) return;
  GuestFrame f(g);
  const Vec4P v = f.alloc<Vec4>();
  const f32 vy = d.y / n - n * gravity;
  const f32 vx = hd == 0.0f ? 0.0f : d.x * hs * scale / hd;
  const f32 vz = hd == 0.0f ? 0.0f : d.z * hs * scale / hd;
  *v = Vec4{vx, vy * scale, vz, 0.0f};
  const Ptr<ShellInit> r = f.alloc<ShellInit>();
  r->start = start;
  r->velocity = v;
  r->steps = static_cast<s16>(alx_trunc_w_s(n));
  Obj_SpawnClass(g, kShellClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, owner, r.addr());
}

// d = end - start through the game's vector call.
Vec4 difference(Game g, Vec4P start, Vec4P end) {
  GuestFrame f(g);
  const Vec4P d = f.alloc<Vec4>();
  Vec4_Diff(g, d, end, start);
  return *d;
}

f32 horizontal(const Vec4& d) { return ::sqrtf(d.x * d.x + d.z * d.z); }

// The shell comes down at p: the landing effect there, and the shell is done.
void land(Game g, ObjectP shell, const Vec4& p) {
  const ObjectP e =
      Obj_SpawnClass(g, kHazardsShellsEffectClass, kShellLandingEffect, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  if (e) {
    Model_SetParamB(g, e, k_ShellLandingFxScale);
    e->pos = p;
  }
  Obj_SetFlags(g, shell, kShellLandedFlag);
  // The landing flag alone leaves the shell in the update broadcast, where it would count its
  // steps below zero and land again from where it stands: it ends here.
  Obj_SetState(g, shell, OBJ_DYING);
}

}  // namespace

// ---- the area hazard --------------------------------------------------------------------------

GAME_BODY(Wpn_SpawnClass64, ObjectP, ObjectP owner, Vec4P pos, s16 duration, s16 selector) {
  GuestFrame f(g);
  const Ptr<HazardInit> h = f.alloc<HazardInit>();
  h->pos = pos;
  h->duration = duration;
  h->selector = selector;
  return Obj_SpawnClass(g, kHazardClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, owner, h.addr());
}

GAME_BODY(Wpn_Class64Handler, void, ObjectP o, u8 msg, u32 arg) {
  switch (msg) {
    case MSG_CREATE: Wpn_Class64Create(g, o, msg, arg); break;
    case MSG_UPDATE: Wpn_Class64Update(g, o, msg, arg); break;
    case MSG_DESTROY:
      if (const ObjectP e = wpn_object(g, hazard_work(o)->effect_handle)) Obj_SetState(g, e, OBJ_DYING);
      break;
    default: break;
  }
}

GAME_BODY(Wpn_Class64Create, void, ObjectP o, u8 msg, u32 arg) {
  const Ptr<HazardInit> h(o->user_word);
  if (!h) {
    Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  const Ptr<HazardWork> w = hazard_work(o);
  const ObjectP player = *g_PlayerTransform;
  o->hit_points = 0;
  o->frame_flags = kHazardFrameFlags;
  o->pos = *h->pos;
  w->frames_left = h->duration;
  w->player_distance = Vec3_Distance(g, o.at(&GameObject::pos), player.at(&GameObject::pos));
  Obj_SetModelKind(g, o, 0);

  s16 k = h->selector;
  if (k == -1) k = Rand_Range(g, 0, 2) == 0 ? 1 : 0;
  const ObjectP e = Obj_SpawnClass(g, kHazardsShellsEffectClass, static_cast<s16>(kHazardEffectBase + k), Ptr<Vec4>{},
                                   Ptr<Vec4>{}, ObjectP{}, 0);
  if (!e) {
    Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  Model_SetParamB(g, e, k_HazardFxScale);
  e->pos = o->pos;
  w->effect_handle = wpn_handle(g, e);

  GuestFrame f(g);
  const Ptr<SurfaceFxEvent> ev = f.alloc<SurfaceFxEvent>();
  guest_fill(ev, 0, sizeof(SurfaceFxEvent));
  ev->x = o->pos.x;
  ev->y = o->pos.y;
  ev->z = o->pos.z;
  ev->effect = k;
  ev->scale = kReplayEffectScale;
  Replay_RecordEvent(g, player, kReplayEffectEvent, ev.addr(), sizeof(SurfaceFxEvent));
  Replay_PlaySound(g, kHazardSound, o.at(&GameObject::pos), Vec4P{}, Vec4P{}, -1, k_HazardSoundA, k_HazardSoundB);
}

GAME_BODY(Wpn_Class64Update, void, ObjectP o, u8 msg, u32 arg) {
  const Ptr<HazardWork> w = hazard_work(o);
  if (w->frames_left != 0) {
    w->frames_left = static_cast<s16>(w->frames_left - 1);
    const ObjectP player = *g_PlayerTransform;
    if ((w->frames_left & 7) == 0)
      w->player_distance = Vec3_Distance(g, o.at(&GameObject::pos), player.at(&GameObject::pos));
    if (w->player_distance < k_HazardRadius) {
      Wpn_ApplyHit(g, o, player, kHazardDamage, -1);
      w->frames_left = 0;  // one hit per hazard
    }
  }
  if (w->frames_left < 1 && !wpn_object(g, w->effect_handle)) Obj_SetState(g, o, OBJ_DYING);
}

// ---- the lobbed shell -----------------------------------------------------------------------

GAME_BODY(Wpn_LaunchShellByKind, void, ObjectP owner, Vec4P start, Vec4P end, u8 solution, f32 param) {
  switch (solution) {
    case 0: Wpn_AimShellBySteps(g, owner, start, end, param); break;
    case 1: Wpn_AimShellBySpeed(g, owner, start, end, param); break;
    case 2: Wpn_AimShellByAngle(g, owner, start, end, param); break;
    case 3: Wpn_AimShellByApex(g, owner, start, end, param); break;
    default: break;
  }
}

GAME_BODY(Wpn_AimShellBySteps, void, ObjectP owner, Vec4P start, Vec4P end, f32 p) {
  const Vec4 d = difference(g, start, end);
  const f32 hd = horizontal(d);
  const f32 n = p;
  spawn_shell(g, owner, start, d, hd, n, hd / n, k_ShellStepsGravity, k_ShellStepsScale);
}

GAME_BODY(Wpn_AimShellBySpeed, void, ObjectP owner, Vec4P start, Vec4P end, f32 p) {
  const Vec4 d = difference(g, start, end);
  const f32 hd = horizontal(d);
  spawn_shell(g, owner, start, d, hd, hd / p, p, k_ShellSpeedGravity, k_ShellSpeedScale);
}

GAME_BODY(Wpn_AimShellByAngle, void, ObjectP owner, Vec4P start, Vec4P end, f32 p) {
  const Vec4 d = difference(g, start, end);
  const f32 hd = horizontal(d);
  const f64 s = std::sin(static_cast<f64>(p));
  const f64 c = std::cos(static_cast<f64>(p));
  const f64 k = k_ShellAngleDivisor;
  const f32 n = static_cast<f32>(std::sqrt((2.0 * s / k) * (static_cast<f64>(d.y) / s + static_cast<f64>(hd) / c)));
  spawn_shell(g, owner, start, d, hd, n, hd / n, k_ShellAngleGravity, k_ShellAngleScale);
}

GAME_BODY(Wpn_AimShellByApex, void, ObjectP owner, Vec4P start, Vec4P end, f32 p) {
  const Vec4 d = difference(g, start, end);
  const f32 hd = static_cast<f32>(std::sqrt(static_cast<f64>(d.x * d.x + d.z * d.z)));
  const f32 k = k_ShellApexDivisor;
  const f32 n = ::sqrtf(2.0f * (p - start->y) / k) + ::sqrtf(2.0f * (p - end->y) / k);
  spawn_shell(g, owner, start, d, hd, n, hd / n, k_ShellApexGravity, k_ShellApexScale);
}

GAME_BODY(Wpn_ShellCreate, void, ObjectP shell, u8 msg, u32 init) {
  // The object system's creation message carries no argument: the record is then the user word.
  const Ptr<ShellInit> r(init ? init : shell->user_word);
  if (!r) {
    Obj_SetState(g, shell, OBJ_DYING);
    return;
  }
  const Ptr<ShellWork> w = shell_work(shell);
  Vec4_Sum(g, shell.at(&GameObject::pos), r->start, r->velocity);
  w->velocity = *r->velocity;
  w->steps_left = r->steps;
}

GAME_BODY(Wpn_ShellUpdate, void, ObjectP shell, u8 msg, u32 arg) {
  const Ptr<ShellWork> w = shell_work(shell);
  w->velocity.y += k_ShellGravity;
  w->steps_left = static_cast<s16>(w->steps_left - 1);
  Wpn_ShellStep(g, shell, msg, arg);
}

GAME_BODY(Wpn_ShellStep, void, ObjectP shell, u8 msg, u32 arg) {
  const Ptr<ShellWork> w = shell_work(shell);
  GuestFrame f(g);
  const Ptr<f32> limit = f.alloc<f32>();
  *limit = k_ShellTerrainDistance;
  const Vec4P next = f.alloc<Vec4>();
  Vec4_Sum(g, next, shell.at(&GameObject::pos), w.at(&ShellWork::velocity));
  if (w->steps_left == 0) {
    land(g, shell, *next);
    return;
  }
  const Vec4P hit = f.alloc<Vec4>();
  if (Terrain_SegmentQuery(g, hit, limit, shell.at(&GameObject::pos), next) == 0) {
    shell->pos = *next;
  } else {
    land(g, shell, *hit);
  }
}

// ---- the weapon model object ------------------------------------------------------------------

GAME_BODY(Wpn_ModelHandler, void, ObjectP o, u8 msg, u32 arg) {
  if (msg >= kWpnModelMessages) return;
  switch (jump_block(g, g_WpnModelHandlerTable, msg, 3)) {
    case 0: {  // create
      const Ptr<WpnModelInit> r(o->user_word);
      // Without a record there is nothing to build: the object ends as with a negative flag.
      if (!r || r->flag < 0) {
        Obj_SetState(g, o, OBJ_DYING);
        return;
      }
      Obj_SetFlags(g, o, kModelObjectFlags);
      Obj_SetSubtype(g, o, 0);
      Obj_SetModelKind(g, o, 1);
      o->replay_kind = kModelReplayKind;
      GuestFrame f(g);
      const Ptr<char> letter = f.alloc<char>(2);
      letter[0] = 'A';
      letter[1] = 0;
      libc::sprintf(g, g_WpnObjModelName.ptr(), k_WpnModelFormat, r->model, letter);
      libc::sprintf(g, g_WpnObjAnimName.ptr(), k_WpnAnimFormat, r->model, letter);
      Model_StartAnimByName(g, o, g_WpnObjModelName.ptr(), g_WpnObjAnimName.ptr(), Ptr<const char>{}, 0);
      return;
    }
    case 1: {  // view query: -1 (hidden) in the view modes with bit 0x1 while the player's aircraft is whole
      const Ptr<u8> result(arg);
      const bool hiding_view = (static_cast<u32>(Camera_GetViewMode(g)) & kViewModeHidesWeapon) != 0;
      const bool destroyed = (g_PlayerAircraft->state_flags & PLS_DESTROYED) != 0;
      result.store<s32>(64, hiding_view && !destroyed ? -1 : 0);
      result.store<f32>(68, 0.0f);
      return;
    }
    default: return;
  }
}
