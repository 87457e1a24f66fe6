// Spawning and launching projectiles, the launch and hit statistics, the impact's blast and
// surface effect, and the hit message with the match's same-side rule.
#include <cmath>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/multiplayer/net_sync.h"
#include "game/replay/replay.h"
#include "game/weapons/projectile.h"

namespace {

constexpr s32 kProjectileClass = 63;
constexpr s32 kLaunchBlastClass = 75;
constexpr s32 kLaunchEffectClass = 2;
constexpr s16 kSurfaceEffectId = 0x44B;
constexpr u8 kBlastEffectBase = 9;
constexpr s16 kLingerFrames = 60;  // frames a detonated projectile stays
constexpr u8 kLaunchTrackedKind = 98;
// A negative spread makes the projectile's launch step use the fixed lead and side offsets in
// place of random ones.
constexpr s8 kSpreadFixed = -1;
constexpr s8 kLaunchMatchPlay = 2;
constexpr s8 kRuleTeamsBelowSlot = 5;
constexpr s8 kRuleTeams = 2;
// Inclusive limit: slot 15 is still spared by the rule, slot 16 is not.
constexpr s16 kTeamSlotLimit = 15;
// This file's copy of the hit notice.
constexpr u32 kLaunchHitNotice = 0x088c24e0;

constexpr s16 kSurfaceFxReplayScale = 25;
constexpr u32 kReplaySurfaceFx = 6;

// A blast record from a weapon row.
void fill_blast(Ptr<BlastInit> b, WpnPrmP row, u8 impact_kind) {
  guest_fill(b, 0, sizeof(BlastInit));
  b->size = static_cast<f32>(row->blast_size);
  // The row's effect number is shifted by the base, so 2 in the row becomes effect 11, cut to a
  // byte.
  b->effect = static_cast<u8>(row->blast_effect + kBlastEffectBase);
  b->impact_kind = impact_kind;
}

// Sends MSG_LAUNCH with r and books the launch.
void send_launch(Game g, ObjectP sender, ObjectP p, LaunchRecordP r) {
  // The send has to come first. The projectile's launch step stores seek_target from the record,
  // and Wpn_NoteLaunch reads that handle to tell whether the shot went at the player.
  Obj_Send(g, sender, p, MSG_LAUNCH, r.addr());
  Wpn_NoteLaunch(g, p);
}

}  // namespace

// Wpn_ProjectileCreate reads these four bytes back through user_word in the same order. They live
// in this call's frame, so nothing may keep their address after the spawn. A negative weapon
// creates the projectile hidden until it flies; level -1 gives level 1, and a part of 0 or below
// gives no modifiers.
GAME_BODY(Wpn_SpawnProjectile, ObjectP, ObjectP owner, s8 weapon, s8 level, s8 part, u8 remote) {
  GuestFrame f(g);
  const Ptr<u8> b = f.alloc<u8>(4);
  b[0] = static_cast<u8>(weapon);
  b[1] = static_cast<u8>(level);
  b[2] = static_cast<u8>(part);
  b[3] = remote;
  return Obj_SpawnClass(g, kProjectileClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, owner, b.addr());
}

GAME_BODY(Wpn_Launch, void, ObjectP sender, ObjectP projectile, LaunchRecordP r) {
  // Whatever spread the caller put in the record is overwritten, while its other fields go through
  // as they are.
  r->spread = kSpreadFixed;
  send_launch(g, sender, projectile, r);
}

// Sets up the velocity vector alone; each caller must still fill in target, speed, fuse,
// salvo_index and spread before the record is sent.
GAME_BODY(Wpn_InitLaunchRecord, void, LaunchRecordP r) { Vec4_Construct(g, r.at(&LaunchRecord::velocity)); }

// Flies along aim when it is given, otherwise along the line from shooter to target. The target's
// position is read just in that second case.
GAME_BODY(Wpn_UnitLaunch, void, ObjectP shooter, ObjectP target, u8 row, u8 param, Vec4P aim, f32 speed) {
  GuestFrame f(g);
  const Vec4P d = f.alloc<Vec4>();
  if (aim) {
    *d = *aim;
  } else {
    Vec4_Diff(g, d, as_proj(target).at(&Projectile::pos), as_proj(shooter).at(&Projectile::pos));
  }
  Vec4_Normalize(g, d, d);
  const ObjectP p = Wpn_SpawnProjectile(g, shooter, static_cast<s8>(row), -1, -1, 0);
  if (!p) return;
  // Creation copies the owner's rotation but not its position, so the place is set here before the
  // launch.
  as_proj(p)->pos = as_proj(shooter)->pos;
  const LaunchRecordP r = f.alloc<LaunchRecord>();
  Wpn_InitLaunchRecord(g, r);
  r->target = target;
  Vec4_MulScalar(g, r.at(&LaunchRecord::velocity), d, speed);
  r->speed = speed;
  // A fuse of 0 leaves the projectile's own value of -1 standing, so no time fuse runs.
  r->fuse = 0;
  r->salvo_index = 0;
  // The byte is read as signed: 255 becomes -1 and selects the fixed offsets.
  r->spread = static_cast<s8>(param);
  send_launch(g, shooter, p, r);
}

// Solves for a shot that covers the distance in the given number of frames. The horizontal speed
// is distance over frames (300 units in 60 frames is 5 per frame), and the vertical speed is the
// height over frames less a gravity term that grows with the flight time.
GAME_BODY(Wpn_LaunchAt, void, ObjectP shooter, Vec4P start, Vec4P end, s16 frames, s8 weapon, u8 vanish) {
  GuestFrame f(g);
  const Vec4P d = f.alloc<Vec4>();
  Vec4_Diff(g, d, end, start);
  const f32 dy = d->y;
  d->y = 0.0f;
  const f32 h = Vec4_Length(g, d);
  // Zero or negative frames launch nothing, which also keeps the divisions below from dividing by
  // zero.
  if (frames <= 0) return;
  const f32 n = static_cast<f32>(frames);
  const f32 hs = h / n;
  // The height difference counts unsigned, whichever point lies higher.
  const f32 vs = std::fabs(dy) / n - n * k_WpnLaunchAtGravity;
  const Vec4P v = f.alloc<Vec4>();
  // Points straight above each other have no horizontal direction to normalise, so that part is
  // zero and the vertical speed is all that remains.
  if (h > 0.0f) {
    Vec4_Normalize(g, v, d);
    Vec4_Scale(g, v, v, hs);
  } else {
    Vec4_Set(g, v, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  const Vec4P up = f.alloc<Vec4>();
  Vec4_Set(g, up, 0.0f, vs, 0.0f, 0.0f);
  Vec4_Add(g, v, v, up);
  const f32 s = Vec4_Length(g, v);
  // The record carries a unit direction here with the length kept in s, whereas Wpn_UnitLaunch
  // stores the velocity already scaled by its speed.
  if (s > 0.0f) Vec4_Normalize(g, v, v);
  const ObjectP p = Wpn_SpawnProjectile(g, shooter, weapon, -1, -1, 0);
  if (!p) return;
  as_proj(p)->pos = *start;
  const LaunchRecordP r = f.alloc<LaunchRecord>();
  Wpn_InitLaunchRecord(g, r);
  r->target = ObjectP{};
  r->velocity = *v;
  r->speed = s;
  r->salvo_index = 0;
  r->fuse = frames;
  // The game leaves the spread level unset; the fixed offsets are what every other launch of
  // a shot without a target uses.
  r->spread = kSpreadFixed;
  // life_left must be set before the send, because the launch step copies it to hit_points as the
  // initial life. With 60 frames the life runs out on the 60th tick, while the fuse of 90 still
  // stands at 31.
  if (vanish) {
    // The life ends at the end point, before the fuse would burst it.
    work_of(p)->life_left = frames;
    r->fuse = static_cast<s16>(frames + 30);
  }
  send_launch(g, shooter, p, r);
}

// The owner is tested first, so a player's shot goes to counter 0 whatever it aims at. A shot
// neither by nor at the player is not counted.
GAME_BODY(Wpn_NoteLaunch, void, ObjectP projectile) {
  const ProjWorkP w = work_of(projectile);
  if (!wpn_counted_class(w->wpn_row->weapon_class)) return;
  if (is_player_object(Obj_GetOwner(g, projectile))) {
    Config_AddLaunchCount(g, g_Config.ptr(), 0);
  } else if (is_player_object(wpn_object(g, w->seek_target))) {
    Config_AddLaunchCount(g, g_Config.ptr(), 1);
  }
}

// at_player comes from the flag set at launch, so the count goes by whom the shot was sent at, not
// by whom it struck.
GAME_BODY(Wpn_NoteHit, void, ObjectP projectile, u32 at_player) {
  const ProjWorkP w = work_of(projectile);
  if (!wpn_counted_class(w->wpn_row->weapon_class)) return;
  if (is_player_object(Obj_GetOwner(g, projectile))) {
    Config_AddHitCount(g, g_Config.ptr(), 0);
  } else if (at_player != 0) {
    Config_AddHitCount(g, g_Config.ptr(), 1);
  }
}

// The counters: launched by and at the player (+304, +308), hits scored and taken (+312, +316).
GAME_BODY(Config_AddLaunchCount, void, ConfigP c, s32 which) { c->counters[which] += 1; }

GAME_BODY(Config_AddHitCount, void, ConfigP c, s32 which) { c->counters[2 + which] += 1; }

// May run many times for one projectile, since the rolling and carpet routines call it per burst.
// Each call puts the state to PROJ_IMPACT and sets the linger time afresh.
GAME_BODY(Wpn_SpawnImpact, void, ObjectP projectile, ProjWorkP work) {
  GuestFrame f(g);
  const ProjP p = as_proj(projectile);
  if (work->impact_kind == IMPACT_SURFACE) {
    const ObjectP e = Obj_SpawnClass(g, kLaunchEffectClass, kSurfaceEffectId, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
    if (e) {
      const ProjP fx = as_proj(e);
      fx->pos = work->impact_pos;
      // Pitch and yaw come from target_history taken as a direction. Its y must lie in -1..1 for
      // asinf; (0, 0, 1) gives no turn and (1, 0, 0) a yaw of a quarter circle.
      fx->rotation.x = -::asinf(work->target_history.y);
      fx->rotation.y = ::atan2f(work->target_history.x, work->target_history.z);
      Model_SetParamB(g, e, k_WpnSurfaceFxScale);
      const Ptr<SurfaceFxEvent> ev = f.alloc<SurfaceFxEvent>();
      ev->x = work->impact_pos.x;
      ev->y = work->impact_pos.y;
      ev->z = work->impact_pos.z;
      ev->rot_x = fx->rotation.x;
      ev->rot_y = fx->rotation.y;
      ev->zero = 0.0f;
      // 0x44B less 0x400 is 0x4B, so the event stores 75.
      ev->effect = kSurfaceEffectId - 0x400;
      ev->scale = kSurfaceFxReplayScale;
      Replay_RecordEvent(g, projectile, kReplaySurfaceFx, ev.addr(), sizeof(SurfaceFxEvent));
    }
    // Happens even when no effect object could be spawned. The blast record below and
    // Missile_ExplodeDirect, which tests the kind after this call, both see IMPACT_OBJECT, and the
    // surface effect does not repeat until the kind is set to IMPACT_SURFACE again.
    work->impact_kind = IMPACT_OBJECT;
  }
  const Ptr<BlastInit> b = f.alloc<BlastInit>();
  fill_blast(b, work->wpn_row, work->impact_kind);
  // The blast takes its place from its owner.
  const Vec4 saved = p->pos;
  p->pos = work->impact_pos;
  Obj_SpawnClass(g, kLaunchBlastClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, projectile, b.addr());
  // The carpet and rolling routines go on moving the projectile from its own position, so it must
  // come back unchanged.
  p->pos = saved;
  work->flight_state = PROJ_IMPACT;
  work->fuse = kLingerFrames;
}

// Sets off a blast at point while the tracked projectile flies on. Its position, velocity and
// rotation are lent to the blast for the spawn and then put back, and its flight state and fuse
// are not touched.
GAME_BODY(Wpn_ExplodeTracked, void, Vec4P point) {
  const ObjectP t = wpn_object(g, *g_WpnTrackedHandle);
  if (!t) return;
  GuestFrame f(g);
  const Ptr<BlastInit> b = f.alloc<BlastInit>();
  fill_blast(b, wpn_prm_row(g, kLaunchTrackedKind), IMPACT_FUSE);
  const ProjP p = as_proj(t);
  const Vec4 pos = p->pos, vel = p->velocity, rot = p->rotation;
  p->pos = *point;
  Vec4_Set(g, p.at(&Projectile::velocity), 0.0f, 0.0f, 0.0f, 0.0f);
  Vec4_Set(g, p.at(&Projectile::rotation), 0.0f, 0.0f, 0.0f, 0.0f);
  Obj_SpawnClass(g, kLaunchBlastClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, t, b.addr());
  p->pos = pos;
  p->velocity = vel;
  p->rotation = rot;
}

// The impact routines test this first and return 1, so no further bursts or damage follow.
GAME_BODY(Wpn_MarkDetonated, void, ObjectP projectile) { work_of(projectile)->detonated = 1; }

GAME_BODY(Wpn_ApplyHit, void, ObjectP source, ObjectP target, s16 damage, s8 kind) {
  const ProjP s = as_proj(source);
  if (Config_GetPlayMode(g, g_Config.ptr()) == kLaunchMatchPlay) {
    if (!NetMatch_IsRunning(g)) return;
    const s8 rule = Config_GetDifficulty(g, g_Config.ptr());
    // Both sides must carry the team flag; two objects without it do not count as one team and can
    // hit each other.
    const bool same_team = source && (s->side_flags & OBJ140_TEAM) && (as_proj(target)->side_flags & OBJ140_TEAM);
    if (rule == kRuleTeamsBelowSlot && target->entity_slot <= kTeamSlotLimit && same_team) return;
    if (rule == kRuleTeams && same_team) return;
  }
  GuestFrame f(g);
  const HitRecordP r = f.alloc<HitRecord>();
  // Cleared before the send and read after it: the target's answer to MSG_HIT decides the hit
  // notice and the scored flag.
  r->result = 0;
  r.store<u32>(8, 0);
  r->kind = kind;
  r->damage = damage;
  // The hit is credited to whoever launched the projectile, not to the projectile itself.
  r->attacker = wpn_object(g, s->owner_handle);
  Obj_Send(g, source, target, MSG_HIT, r.addr());
  // The source is read as a projectile whatever its class.
  const ProjWorkP w = work_of(source);
  if (is_player_object(r->attacker)) {
    if (r->result != 0) family_call<HitNoticeOp::ShowHitNotice>(g, kLaunchHitNotice, g_PlayerAircraft.ptr());
    // net_shot stays -1 unless the launch queued the shot. Just its low byte is passed on, so shot
    // 258 goes out as 2.
    if (w->net_shot >= 0)
      NetSync_FlagHitEvent(g, source, target, static_cast<u32>(w->net_shot) & 0xFF, static_cast<s8>(w->wpn_kind));
  }
  // The projectile's finish reads this flag to choose between counting a hit and showing the miss
  // notice.
  if (r->result != 0) w->proj_flags |= PROJ_SCORED;
}

GAME_BODY(Wpn_ShowMissNotice, void, AircraftP b) {
  // Another miss while the notice is up sets its time back to the full value.
  b->state_flags |= PLS_MISS_NOTICE;
  b->miss_notice_time = k_WpnMissNoticeTime;
}
