// Projectiles that are not steered: the falling bomb with its speed boost by kind, the
// ballistic body, the free-fall bombs with a companion effect falling beside them, the stealth
// weapon that hides its shooter from lock-on while it lives, and the routine that does
// nothing; with the weapon file's direction-to-angles routine.
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/ai_math.h"
#include "game/weapons/projectile.h"
#include "game/engine/math/vec_value.h"

namespace {

constexpr s32 kBombsEffectClass = 2;
constexpr s16 kFallCompanionFx = 0x426;
constexpr s16 kFallDelayedCompanionFx = 0x430;
constexpr s16 kBombsEffectIdBase = 0x400;
constexpr u32 kReplayCompanionFx = 8;
constexpr u16 kCompanionFxTen = 10;
constexpr u8 kCompanionDelayFrames = 30;
constexpr u32 kStealthSound = 0x3000008b;
constexpr s16 kStealthLastFrames = 2;  // life_left below this: the weapon's last frame in flight

// The boost's blocks in the order of their code: the three constants, then none.
constexpr int kBoostBlocks = 4;

f32 bomb_boost(Game g, u8 kind) {
  const u32 i = static_cast<u32>(kind) - kBombBoostFirstKind;
  if (i >= kBombBoostKinds) return 0.0f;
  switch (jump_block(g, g_WpnBombBoostTable, i, kBoostBlocks)) {
    case 0: return k_BombBoostA;
    case 1: return k_BombBoostB;
    case 2: return k_BombBoostC;
    default: return 0.0f;
  }
}

// A free-fall bomb's two constants and its companion effect.
struct FallStyle {
  ImageConst<f32> gravity;
  ImageConst<f32> model_param;
  s16 companion_fx;
};
constexpr FallStyle kFall{k_FallGravity, k_FallParam, kFallCompanionFx};
constexpr FallStyle kFallDelayed{k_FallDelayedGravity, k_FallDelayedParam, kFallDelayedCompanionFx};

// Creates the companion effect beside the bomb with its motion, pointed along its horizontal
// course, and records it for the replay; false when the pool has no room.
bool spawn_companion(Game g, ObjectP o, ProjWorkP w, const FallStyle& s) {
  const ObjectP e = Obj_SpawnClass(g, kBombsEffectClass, s.companion_fx, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  if (!e) return false;
  const ProjP p = as_proj(o);
  const ProjP c = as_proj(e);
  GuestFrame f(g);
  const Vec4P h = f.alloc<Vec4>();
  *h = p->velocity;
  h->y = 0.0f;
  Vec4_Normalize(g, h, h);
  c->pos = p->pos;
  c->velocity = p->velocity;
  Ai_DirectionToAngles(g, c.at(&Projectile::rotation), h);
  w->companion_handle = wpn_handle(g, e);
  const Ptr<CompanionFxEvent> ev = f.alloc<CompanionFxEvent>();
  const auto xyz = [](const Vec4& v, u32 i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
  for (u32 i = 0; i < 3; ++i) {
    ev->pos[i] = xyz(c->pos, i);
    ev->velocity[i] = xyz(c->velocity, i);
    ev->rotation[i] = xyz(c->rotation, i);
  }
  ev->effect = static_cast<u16>(s.companion_fx - kBombsEffectIdBase);
  ev->ten = kCompanionFxTen;
  Replay_RecordEvent(g, o, kReplayCompanionFx, ev.addr(), sizeof(CompanionFxEvent));
  return true;
}

// One frame of a free-fall bomb after its start: gravity by the frame, the common step, and
// the companion carried along with its own copy of the motion.
void fall(Game g, ObjectP o, ProjWorkP w, const FallStyle& s) {
  const ProjP p = as_proj(o);
  p->velocity.y -= s.gravity;
  GuestFrame f(g);
  const Ptr<u32> struck = f.alloc<u32>();
  *struck = 0;
  w->impact_kind = static_cast<u8>(Missile_StepCommon(g, o, w, struck, w.at(&ProjectileWork::impact_pos)));
  if (w->impact_kind >= IMPACT_OBJECT) w->hit_handle = wpn_handle(g, ObjectP(*struck));
  const f32 dt = *g_ft_delta_60HzTicks;
  p->pos = vec::add_scaled(p->pos, p->velocity, dt);
  if (w->impact_kind != IMPACT_NONE) p->velocity.y = 0.0f;
  if (const ObjectP e = wpn_object(g, w->companion_handle)) {
    const ProjP c = as_proj(e);
    c->pos = vec::add_scaled(c->pos, c->velocity, dt);
    Model_SetParamB(g, e, s.model_param);
    c->velocity.y -= s.gravity;
  }
}

}  // namespace

GAME_BODY(Missile_BombUpdate, s32, ObjectP o, ProjWorkP work) {
  const ProjP p = as_proj(o);
  const Vec4P v = p.at(&Projectile::velocity);
  if (work->history_valid == 0) {
    Wpn_PointAlong(g, v, v, bomb_boost(g, work->wpn_kind));
    work->history_valid = static_cast<u8>(work->history_valid + 1);
  }
  v->y -= k_BombFallGravity;
  GuestFrame f(g);
  const Ptr<u32> struck = f.alloc<u32>();
  *struck = 0;
  work->impact_kind = static_cast<u8>(Missile_StepCommon(g, o, work, struck, work.at(&ProjectileWork::impact_pos)));
  if (work->impact_kind >= IMPACT_OBJECT) work->hit_handle = wpn_handle(g, ObjectP(*struck));
  if (work->impact_kind != IMPACT_NONE) {
    p->pos = work->impact_pos;
    v->y = 0.0f;
  } else {
    p->pos = vec::add_scaled(p->pos, *v, *g_ft_delta_60HzTicks);
  }
  work->target_history = *v;
  work->target_history.y = 0.0f;
  return work->impact_kind;
}

GAME_BODY(Missile_BallisticUpdate, void, ObjectP o, ProjWorkP work) {
  const ProjP p = as_proj(o);
  const Vec4P v = p.at(&Projectile::velocity);
  if (work->history_valid == 0) {
    Vec4_Normalize(g, v, v);
    Vec4_Scale(g, v, v, work->cur_speed);
    work->history_valid = static_cast<u8>(work->history_valid + 1);
  }
  v->y -= k_BallisticGravity;
  GuestFrame f(g);
  const Vec4P n = f.alloc<Vec4>();
  Vec4_Normalize(g, n, v);
  const Vec4P angles = f.alloc<Vec4>();
  *angles = p->rotation;
  Ai_DirectionToAngles(g, angles, n);
  p->rotation.x = angles->x;  // the roll stays
  p->rotation.y = angles->y;
  p->pos = vec::add_scaled(p->pos, *v, *g_ft_delta_60HzTicks);
}

GAME_BODY(Wpn_DirectionToAngles, void, Ptr<f32> out, Vec4P d) {
  GuestFrame f(g);
  const Vec4P n = f.alloc<Vec4>();
  Vec4_Normalize(g, n, d);
  out[0] = ::asinf(n->y);
  if (n->z == 0.0f) {
    out[1] = n->x >= 0.0f ? k_WpnYawAlongPlusX : k_WpnYawAlongMinusX;
  } else {
    out[1] = ::atan2f(n->x, n->z);
  }
}

GAME_BODY(Missile_UpdateFall, void, ObjectP o, ProjWorkP work) {
  if (work->history_valid == 0) {
    // A companion the pool has no room for holds the bomb where it is until it has one.
    if (!wpn_object(g, work->companion_handle) && !spawn_companion(g, o, work, kFall)) return;
    work->history_valid = 1;
  }
  fall(g, o, work, kFall);
}

GAME_BODY(Missile_UpdateFallDelayed, void, ObjectP o, ProjWorkP work) {
  if (work->history_valid < kCompanionDelayFrames) {
    work->history_valid = static_cast<u8>(work->history_valid + 1);
  } else if (work->history_valid == kCompanionDelayFrames && !wpn_object(g, work->companion_handle)) {
    if (!spawn_companion(g, o, work, kFallDelayed)) return;
    work->history_valid = kCompanionDelayFrames + 1;
  }
  fall(g, o, work, kFallDelayed);
}

GAME_BODY(Missile_UpdateStealth, void, ObjectP o, ProjWorkP work) {
  const ObjectP shooter = Obj_GetOwner(g, o);
  if (work->life_left >= kStealthLastFrames) {
    if (shooter) shooter->frame_flags |= OBJ140_UNTRACKABLE;
    return;
  }
  work->goal_reached = 1;
  // The sound plays at the player's aircraft, whoever fired; without one there is nowhere.
  if (const ObjectP player = *g_PlayerTransform) {
    const ProjP pp = as_proj(player);
    Replay_PlaySound(g, kStealthSound, pp.at(&Projectile::pos), Vec4P{}, pp.at(&Projectile::rotation),
                     Config_GetByte322(g, g_Config.ptr()), 0.0f, 0.0f);
  }
  if (shooter) shooter->frame_flags &= ~OBJ140_UNTRACKABLE;
  Obj_SetState(g, o, OBJ_DYING);
}

GAME_BODY(Missile_DoNothing, s32, ObjectP o, ProjWorkP work) { return 0; }
