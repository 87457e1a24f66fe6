// The replay's cannon shots: the recorded shots re-fired into a pool of their own at the index
// each had when it was recorded, moved and aged without collisions, ended at their recorded
// impacts with the same effect and sound, and drawn as tracers.
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/libc/libc.h"
#include "game/weapons/gun.h"

namespace {

// The recorded type byte's gun type; the part flags above it earn no bonus here.
constexpr u8 kGunTypeBits = 0x3F;

// The replay pool's records as the tracer pass reads them.
constexpr TracerPool k_ReplayTracerPool{g_ReplayBulletPool.addr,
                                        sizeof(ReplayBulletRecord),
                                        offsetof(ReplayBulletRecord, state),
                                        offsetof(ReplayBulletRecord, tracer_kind),
                                        offsetof(ReplayBulletRecord, draw_class),
                                        offsetof(ReplayBulletRecord, pos),
                                        offsetof(ReplayBulletRecord, vel),
                                        offsetof(ReplayBulletRecord, life)};

void clear_pool(Game g) {
  libc::memset(g, g_ReplayBulletPool.begin(), 0, g_ReplayBulletPool.size());
  *g_ReplayBulletNext = 0;
}

}  // namespace

GAME_BODY(Gun_InitPlayback, void) {
  *g_GunPrmRows = Res_GetByName(g, k_GunPrmName) + 4;
  libc::memset(g, g_ReplayBulletPool.begin(), 0, g_ReplayBulletPool.size());
  *g_TracerTexA = static_cast<u16>(Res_GetByName(g, k_TracerTexAName));
  *g_TracerTexB = static_cast<u16>(Res_GetByName(g, k_TracerTexBName));
  *g_ReplayBulletNext = 0;
}

GAME_BODY(Gun_ReplayFire, void, Vec4P pos, Vec4P vel, u8 type, u8 pool_index) {
  const GunPrmP r = Gun_PrmRow(g, type & kGunTypeBits);
  Bullet_InitReplay(g, g_ReplayBulletPool[pool_index], pos, vel, static_cast<u8>(r->tracer_kind),
                    r->life_scale * k_ReplayLifeFactor);
}

// The draw class is left as it was.
GAME_BODY(Bullet_InitReplay, void, ReplayBulletP r, Vec4P pos, Vec4P vel, u8 tracer_kind, f32 life) {
  libc::memcpy(g, r.at(&ReplayBulletRecord::pos), pos, 12);
  libc::memcpy(g, r.at(&ReplayBulletRecord::vel), vel, 12);
  r->life = life;
  r->tracer_kind = static_cast<s8>(tracer_kind);
  r->state = kReplayBulletFired;
}

// A record that is already free is cleared again; the effect and sound play either way. No
// event is recorded.
GAME_BODY(Gun_ReplayImpact, void, Vec4P pos, u8 hit_kind, u8 pool_index) {
  const ReplayBulletP r = g_ReplayBulletPool[pool_index];
  r->life = 0.0f;
  r->state = kReplayBulletFree;
  gun_impact_effects(g, hit_kind, r->tracer_kind, pos, k_ReplayImpactParam);
}

// No floor and no collision test: the record only ages and moves.
GAME_BODY(Gun_StepReplayBullet, void, s32 index) {
  const ReplayBulletP r = g_ReplayBulletPool[index];
  r->life = r->life - *g_ft_delta_60HzTicks;
  if (r->life <= 0.0f) {
    r->state = kReplayBulletFree;
    r->tracer_kind = 0;
    r->draw_class = 0;
    r->_15 = 0;
    r->life = 0.0f;
    return;
  }
  const f32 dt = *g_ft_delta_60HzTicks;
  for (int k = 0; k < 3; ++k) r->pos[k] = r->pos[k] + r->vel[k] * dt;
}

// A record fired this frame is not moved by the update that follows: it shows at its recorded
// start first.
GAME_BODY(Gun_ReplayPoolHandler, void, ObjectP o, u8 msg, u32) {
  switch (msg) {
    case MSG_CREATE: clear_pool(g); return Obj_SetSubtype(g, o, 0);
    case MSG_UPDATE:
      for (s32 i = 0; i < static_cast<s32>(kBulletCount); ++i) {
        const ReplayBulletP r = g_ReplayBulletPool[i];
        if (r->state == kReplayBulletFree) continue;
        if (r->state == kReplayBulletFired) {
          r->state = kReplayBulletMoving;
        } else {
          Gun_StepReplayBullet(g, i);
        }
      }
      return;
    case MSG_DRAW10: return draw_tracers(g, k_ReplayTracerPool, k_ReplayTracers);
    default: return;
  }
}
