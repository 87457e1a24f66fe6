// The salvo: its projectile is only the controller, which launches a small missile every fifth
// frame from the shooter's left and right launchers in turn, eight in all, and then stands on
// its target or on the last missile for the missile camera. Each salvo missile (class 68) starts
// at its launcher with the shooter's velocity and a kick along a slightly scattered direction,
// falls on a ballistic path with its own collision step and trail, and at its hit deals the
// direct hit and a blast, then stays hidden a while before it is removed.
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/libc/libc.h"
#include "game/multiplayer/net_sync.h"
#include "game/player/player_combat.h"
#include "game/replay/replay.h"
#include "game/weapons/beam_salvo.h"
#include "game/world/terrain.h"

namespace {

constexpr s32 kSalvoMissileClass = 68;
constexpr s32 kTrailClass = 74;
constexpr u32 kTrailVariant = 5;
constexpr u8 kSalvoCount = 8;
constexpr s16 kLaunchInterval = 5;
constexpr u8 kSalvoMissileKind = 16;
constexpr s16 kStayAfterHit = 60;
constexpr u32 kMissileFlags = 0x200020;
constexpr u32 kMissileFlagWord = OBJ140_UNTRACKABLE | OBJ140_LOCKABLE;
constexpr u8 kMissileReplayKind = 3;
constexpr u32 kReplayLaunched = 2;
constexpr u32 kReplayTrail = 13;
constexpr u8 kSalvoHitFixedGeometry = 0x20;
// The probe's cell scratch, as the common collision step's: room for every entry the cell walk
// may write (the game kept 80 bytes, which a long step overran).
constexpr u32 kSalvoCellBufferBytes = kCollCellCapacity * kCollCellEntrySize;
constexpr u32 kLocatorNameBytes = 32;  // room for the launcher name (chosen)

// The bodies of the missile handler's jump table, in code order.
enum SalvoMissileBlock { kSetUp, kStep, kLauncherObject, kTrailRemoval, kNothing, kBlocks };

f32 salvo_delta() { return *g_ft_delta_60HzTicks; }

// The world matrix of the shooter's launcher of the side into m: false when it has none.
bool launcher(Game g, ObjectP shooter, u32 side, MtxP m) {
  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(kLocatorNameBytes);
  libc::snprintf(g, name, kLocatorNameBytes, k_SalvoLocatorFormat, side);
  return Model_LocatorWorldByName(g, shooter, name, m) >= 0;
}

// Where a missile of the side starts: the launcher, or the shooter itself without one.
Vec4 launch_point(Game g, ObjectP shooter, u32 side) {
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  if (!launcher(g, shooter, side, m)) return shooter->pos;
  return Vec4{m->m[3][0], m->m[3][1], m->m[3][2], m->m[3][3]};
}

void set_up(Game g, ObjectP o) {
  const ProjP p = as_proj(o);
  const ProjWorkP w = work_of(o);
  Obj_SetFlags(g, o, kMissileFlags);
  Obj_SetSubtype(g, o, 0);
  Obj_SetModelKind(g, o, 1);
  p->replay_kind = kMissileReplayKind;
  p->side_flags = kMissileFlagWord;
  Model_StartAnimByName(g, o, k_SalvoModelName, k_SalvoAnimName, Ptr<const char>{}, 0);
  w->wpn_kind = kSalvoMissileKind;

  // A missile without its shooter, or made without a launch record, has nothing to start from.
  const ObjectP s = Obj_GetOwner(g, o);
  const Ptr<SalvoLaunchRecord> r(o->user_word);
  if (!s || !r) {
    Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  p->pos = launch_point(g, s, r->side);

  // The shooter's nose, scattered a little in pitch and yaw; the shooter's speed along it
  // points the missile, then the kick is added to the shooter's velocity along that course.
  GuestFrame f(g);
  const Vec4P rot = f.alloc<Vec4>();
  *rot = as_proj(s)->rotation;
  rot->x += (Rand_Float(g) - k_SalvoScatterCentre) * k_SalvoScatterScale;
  rot->y += (Rand_Float(g) - k_SalvoScatterCentre) * k_SalvoScatterScale;
  const MtxP m = f.alloc<Mtx>();
  Mtx_FromPosRot(g, m, rot, Vec4P{});
  const Vec4P fwd = f.alloc<Vec4>();
  *fwd = Vec4{m->m[2][0], m->m[2][1], m->m[2][2], m->m[2][3]};
  const Vec4P vel = p.at(&Projectile::velocity);
  const Vec4P shooter_vel = as_proj(s).at(&Projectile::velocity);
  Vec4_Scale(g, vel, fwd, Vec3_Dot(g, fwd, shooter_vel));
  Missile_AlignToVelocity(g, o);
  const Vec4P kick = f.alloc<Vec4>();
  Vec4_Normalize(g, kick, vel);
  Vec4_Scale(g, kick, kick, k_SalvoKick);
  Vec4_Add(g, vel, shooter_vel, kick);

  w->side_sign = static_cast<s8>(r->side);
  w->wpn_row = r->wpn_row;
  w->hit_damage = static_cast<s16>(r->hit_damage);
  w->net_shot = static_cast<s16>(r->net_shot);
  w->life_left = static_cast<s16>(r->life_left);
  w->flight_state = PROJ_FLYING;

  if (!wpn_object(g, w->companion_handle)) {
    const ObjectP trail = Obj_SpawnClass(g, kTrailClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, o, kTrailVariant);
    w->companion_handle = wpn_handle(g, trail);
    Replay_RecordEvent(g, o, kReplayTrail, 0, 0);
  }
}

// Every live unit of the mask within the blast radius of the hit point gets the full damage,
// the object struck directly excepted.
void blast(Game g, ObjectP o, ProjWorkP w, ObjectP struck, u32 mask) {
  const f32 radius = w->wpn_row->blast_radius;
  const f32 r2 = radius * radius;
  const Vec4 c = w->impact_pos;
  const ObjMgrP mgr = g_ObjectTable.ptr();
  for (ObjectP u = Obj_First(g, mgr); u; u = Obj_Next(g, mgr, u)) {
    if (u->subtype != kUnitSubtypeAir && u->subtype != kUnitSubtypeGround) continue;
    if (!(u->frame_flags & mask) || u->hit_points <= 0 || u == struck) continue;
    const f32 dx = u->pos.x - c.x, dy = u->pos.y - c.y, dz = u->pos.z - c.z;
    if (dx * dx + dy * dy + dz * dz <= r2) Wpn_ApplyHit(g, o, u, w->hit_damage, static_cast<s8>(kSalvoMissileKind));
  }
}

void fly(Game g, ObjectP o) {
  const ProjP p = as_proj(o);
  const ProjWorkP w = work_of(o);
  GuestFrame f(g);

  // The terrain along this frame's segment; its hit distance limits the object test.
  const Vec4P s = f.alloc<Vec4>();
  Vec4_Scale(g, s, p.at(&Projectile::velocity), salvo_delta());
  const Vec4P a = f.alloc<Vec4>();
  *a = p->pos;
  const Vec4P b = f.alloc<Vec4>();
  Vec4_Add(g, b, a, s);
  const Ptr<f32> limit = f.alloc<f32>();
  *limit = k_SalvoTerrainDistance;
  s32 r = Terrain_SegmentQuery(g, w.at(&ProjectileWork::impact_pos), limit, a, b);

  // The objects of the other side along the same segment.
  const ObjectP shooter = Obj_GetOwner(g, o);
  const u32 mask = wpn_side_mask(shooter);
  const CollProbeP q = f.alloc<CollProbe>();
  const Ptr<u8> cells = f.alloc<u8>(kSalvoCellBufferBytes);
  wpn_fill_probe(g, q, cells, *a, *b, *s, k_SalvoProbeW, *limit);
  Coll_QueryGrid(g, q, mask, 0);
  if (q->hitCode != 0) {
    w->impact_pos = q->hitPos;
    w->hit_handle = wpn_handle(g, ObjectP(q->hitObject));
    if (q->hitCode & kSalvoHitFixedGeometry) {
      w->target_history = q->hitNormal;
      r = IMPACT_SURFACE;
    } else {
      r = IMPACT_OBJECT;
    }
  }

  if (r != 0) {
    // Effect, hit and blast are the local player's; another shooter's missile just ends.
    w->impact_kind = static_cast<u8>(r);
    if (is_player_object(shooter)) {
      if (w->net_shot >= 0) NetSync_FlagMissileEventB(g, o, static_cast<u32>(w->net_shot) & 0xFF, kSalvoMissileKind);
      Wpn_SpawnImpact(g, o, w);
      const ObjectP struck = wpn_object(g, w->hit_handle);
      if (struck) Wpn_ApplyHit(g, o, struck, w->hit_damage, static_cast<s8>(kSalvoMissileKind));
      blast(g, o, w, struck, mask);
    }
    if (const ObjectP trail = wpn_object(g, w->companion_handle)) Obj_SetState(g, trail, OBJ_DYING);
    w->flight_state = PROJ_IMPACT;
    w->fuse = kStayAfterHit;
  } else {
    // Gravity is a fixed step per frame; the move follows the frame's length.
    p->velocity.y -= k_SalvoGravity;
    const f32 d = salvo_delta();
    p->pos = Vec4{p->pos.x + p->velocity.x * d, p->pos.y + p->velocity.y * d, p->pos.z + p->velocity.z * d,
                  p->pos.w + p->velocity.w * d};
  }

  // Out of flight time: removed where it is, without an impact.
  w->life_left = static_cast<s16>(w->life_left - 1);
  if (w->life_left < 1) Obj_SetState(g, o, OBJ_DYING);
}

// After the hit: hidden, and removed once the stay has run out.
void linger(Game g, ObjectP o) {
  const ProjWorkP w = work_of(o);
  Obj_SetModelKind(g, o, 0);
  as_proj(o)->side_flags = (as_proj(o)->side_flags | OBJ140_HIDDEN) & ~OBJ140_LOCKABLE;
  if (w->fuse < 1) Obj_SetState(g, o, OBJ_DYING);
  w->fuse = static_cast<s16>(w->fuse - 1);
}

}  // namespace

GAME_BODY(Missile_UpdateSalvo, s32, ObjectP o, ProjWorkP work) {
  const ProjWorkP w = work;
  const ProjP p = as_proj(o);

  // A launch on each multiple of 5 until eight have gone; a launch the pool refuses is
  // lost but counted. The eighth missile becomes the thing to follow when nothing else is.
  if (w->life_left % kLaunchInterval == 0 && w->history_valid < kSalvoCount) {
    GuestFrame f(g);
    const Ptr<SalvoLaunchRecord> r = f.alloc<SalvoLaunchRecord>();
    r->side = w->history_valid & 1u;
    r->wpn_row = w->wpn_row;
    r->hit_damage = w->hit_damage;
    r->net_shot = w->net_shot;
    r->life_left = w->life_left;
    if (const ObjectP shooter = Obj_GetOwner(g, o)) {
      const ObjectP missile = Obj_SpawnClass(g, kSalvoMissileClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, shooter, r.addr());
      w->history_valid = static_cast<u8>(w->history_valid + 1);
      if (missile && w->history_valid == kSalvoCount) {
        Replay_RecordEvent(g, missile, kReplayLaunched, 0, 0);
        if (!wpn_object(g, w->seek_target)) {
          w->seek_target = wpn_handle(g, missile);
          if (!wpn_object(g, g_PlayerAircraft->last_missile_handle))
            g_PlayerAircraft->last_missile_handle = w->seek_target;
        }
      }
    }
  }

  // After the last launch the controller rides on what it follows, or ends.
  if (w->history_valid >= kSalvoCount) {
    if (const ObjectP t = wpn_object(g, w->seek_target)) {
      w->goal_reached = 1;
      p->pos = t->pos;
      p->rotation = as_proj(t)->velocity;
    } else {
      Obj_SetState(g, o, OBJ_DYING);
    }
  }
  return 0;
}

GAME_BODY(SalvoMissile_Handler, void, ObjectP o, u8 msg, u32 arg) {
  if (msg >= kSalvoMissileMessages) return;
  switch (jump_block(g, g_SalvoMissileHandlerTable, msg, kBlocks)) {
    case kSetUp: set_up(g, o); return;
    case kStep: {
      const u8 state = work_of(o)->flight_state;
      if (state == PROJ_FLYING) {
        fly(g, o);
      } else if (state == PROJ_IMPACT) {
        linger(g, o);
      }
      return;
    }
    case kLauncherObject: {
      const ProjWorkP w = work_of(o);
      const ObjectP held = wpn_object(g, w->aux_handle);
      if (!held) return;
      const ObjectP s = Obj_GetOwner(g, o);
      if (s) {
        held->pos = launch_point(g, s, static_cast<u32>(w->side_sign));
      } else {
        Obj_SetState(g, held, OBJ_DYING);
      }
      return;
    }
    case kTrailRemoval:
      if (const ObjectP trail = wpn_object(g, work_of(o)->companion_handle)) Obj_SetState(g, trail, OBJ_DYING);
      return;
    default: return;
  }
}
