// Projectiles that are not steered: the falling bomb with its speed boost by kind and the
// ballistic body; with the weapon file's direction-to-angles routine.
#include <cmath>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/units/ai_math.h"
#include "game/weapons/projectile.h"

namespace {

// The boost's blocks in the order of their code: the three constants, then none.
constexpr int kBoostBlocks = 4;

Vec4 plus_scaled(const Vec4& a, const Vec4& v, f32 s) {
  return Vec4{a.x + v.x * s, a.y + v.y * s, a.z + v.z * s, a.w + v.w * s};
}

f32 bomb_boost(Game g, u8 kind) {
  const u32 i = static_cast<u32>(kind) - kBombBoostFirstKind;
  if (i >= kBombBoostKinds) return 0.0f;
  switch (jump_block(g, g_WpnBombBoostTable, i, kBoostBlocks)) {
    case 0:
      return k_BombBoostA;
    case 1:
      return k_BombBoostB;
    case 2:
      return k_BombBoostC;
    default:
      return 0.0f;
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
    p->pos = plus_scaled(p->pos, *v, *g_ft_delta_60HzTicks);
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
  p->pos = plus_scaled(p->pos, *v, *g_ft_delta_60HzTicks);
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
