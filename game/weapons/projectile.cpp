// The projectile object (class 63): creation from its four init bytes with the level and part
// modifiers, the launch, the per-frame life, fuse, flight routine and impact routine, the
// finish with its statistics or miss notice, and the queries other code sends it.
#include <cstdlib>

#include "game/effects/effects.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/event_scene.h"
#include "game/libc/libc.h"
#include "game/multiplayer/net_sync.h"
#include "game/player/aircraft_setup.h"
#include "game/replay/replay.h"
#include "game/weapons/projectile.h"
#include "game/world/terrain.h"
#include "runtime/core/alx.h"

namespace {

constexpr s32 kCompanionClass = 74;
// The rolling and carpet routines count this down by one a call. From 45, a burst on each even
// value comes to 22 of them (44 down to 2). The rolling chain deals damage 7 times (42 down to 6),
// the carpet up to 11 times (44 down to 4), and the call that finds 0 reports the end.
constexpr s8 kInitialBursts = 45;
// Has to equal launch.cpp's kLaunchTrackedKind: creation stores the handle for this kind, and
// Wpn_ExplodeTracked builds its blast from the same kind's row.
constexpr u8 kProjectileTrackedKind = 98;
constexpr u8 kMissileSoundKind = 8;
constexpr u32 kProjectileSubtype = 3;
constexpr u32 kCreateFlags = 0x200020;
constexpr u32 kFlyingFrameFlag = 0x20000000;
constexpr s8 kProjectileMatchPlay = 2;
constexpr s8 kProjectileCameraMode = 2;
constexpr s32 kPartPairs = 3;
constexpr u32 kReplayImpact = 14;
constexpr u32 kReplayCompanion = 1;

// The view query's answers.
constexpr s32 kViewFlying = -1;
constexpr s32 kViewHidden = 0;
constexpr s32 kViewShown = 3;

// The bodies of the class handler's jump table.
constexpr u32 kBodyCreate = 0x088c1b24;
constexpr u32 kBodyUpdate = 0x088c1b5c;
constexpr u32 kBodyViewQuery = 0x088c1e14;
constexpr u32 kBodyLaunch = 0x088c1fa4;
constexpr u32 kBodyExpire = 0x088c224c;
constexpr u32 kBodyCompanion = 0x088c2258;
constexpr u32 kBodyNone = 0x088c2274;

// The record the view query fills.
struct GUEST_RECORD ViewQuery {
  u8 _0[64];
  s32 answer;  // +64
  f32 value;   // +68
};
GUEST_LAYOUT(ViewQuery, 72, (answer, 64), (value, 68));

// The payload of the impact's replay event.
struct GUEST_RECORD ImpactEvent {
  f32 blast_radius;  // +0
  u8 kind;           // +4
  u8 _5[3];
};
GUEST_LAYOUT(ImpactEvent, 8, (blast_radius, 0), (kind, 4));

bool kind_without_model(u8 kind) { return kind == 15 || kind == 28 || kind == 94 || kind == 96; }
bool kind_hidden(u8 kind) { return kind == 16 || kind == 27; }
bool kind_gets_companion(u8 c) { return c == 1 || c == 2 || c == 4 || c == 5 || c == 6 || c == 9; }

// Whether a weapon kind takes a part modifier of this type.
bool kind_accepts(u8 kind, u8 type) {
  if (kind <= 9) return type >= 3 && type <= 6;
  if ((kind >= 10 && kind <= 15) || kind == 19 || kind == 20 || kind == 26) return type == 7;
  if (kind == 17 || kind == 18 || (kind >= 21 && kind <= 25)) return type == 21;
  if (kind == 27) return type == 22;
  if (kind == 28) return type == 8;
  return false;
}

// The level a projectile flies at: 1 unless the level byte says otherwise. In a match the
// byte is the level, kept to the bonus table's entries.
u32 projectile_level(Game g, s8 level, u8 kind) {
  // The result indexes the turn bonus table, so it must stay below kWpnLevels. The match branch
  // clamps for that reason; the others return just 1 or 2.
  if (level < 0) return 1;
  if (Config_GetPlayMode(g, g_Config.ptr()) == kProjectileMatchPlay)
    return static_cast<u32>(level) < kWpnLevels ? static_cast<u32>(level) : kWpnLevels - 1;
  // Outside a match the byte is no level but a mark: 0 on a kind below 10 gives level 2, while 3,
  // or 0 on kind 12, gives level 1.
  return (level == 0 && kind < 10) ? 2 : 1;
}

// Kinds without a model also lose their subtype here, which undoes the one set just before, so the
// call must stay after Obj_SetSubtype in the creation.
void create_model(Game g, ObjectP o, u8 kind) {
  const ProjP p = as_proj(o);
  if (kind_without_model(kind) || kind_hidden(kind)) {
    Obj_SetModelKind(g, o, 0);
    Obj_SetSubtype(g, o, 0);
    p->replay_kind = kind_hidden(kind) ? 0 : 3;
    return;
  }
  // Kinds 40 to 59 share one model: kind 45 loads model 99.
  const s32 model = (kind >= 40 && kind <= 59) ? 99 : kind;
  Obj_SetModelKind(g, o, 1);
  p->replay_kind = 3;
  GuestFrame f(g);
  const Ptr<char> letter = f.alloc<char>(2);
  letter[0] = 'A';
  letter[1] = 0;
  // Both names go to global buffers that the next creation overwrites, so they hold good just for
  // the call that follows.
  libc::sprintf(g, g_WpnProjModelName.ptr(), k_WpnModelFormat, model, letter);
  libc::sprintf(g, g_WpnProjAnimName.ptr(), k_WpnAnimFormat, model, letter);
  Model_StartAnimByName(g, o, g_WpnProjModelName.ptr(), g_WpnProjAnimName.ptr(), Ptr<const char>{}, 0);
}

// Takes the projectile from PROJ_ATTACHED to PROJ_FLYING. The record lies in the launcher's frame,
// so all that is needed later is copied into the work area here.
void launch(Game g, ObjectP o, LaunchRecordP r) {
  const ProjP p = as_proj(o);
  const ProjWorkP w = work_of(o);
  if (r->target) {
    w->seek_target = wpn_handle(g, r->target);
  } else {
    w->seek_target &= 0xFFF;  // a handle of no object
  }
  if (is_player_object(r->target)) w->proj_flags |= PROJ_AT_PLAYER;
  p->hit_points = w->life_left;  // the initial life, against which the guided routines time the flight
  p->velocity = r->velocity;
  const u8 kind = w->wpn_kind;
  if (kind >= 11 && kind != 15 && kind != 16 && kind != 27 && kind != 28) p->side_flags |= OBJ140_LOCKABLE;
  w->cur_speed = r->speed;
  w->flight_state = PROJ_FLYING;
  // A fuse of 0 or less keeps the -1 from creation, which the tick does not count down.
  if (r->fuse > 0) w->fuse = r->fuse;
  if (r->spread < 0) {
    w->lead_offset = k_WpnFixedOffset;
    w->side_offset = k_WpnFixedOffset;
  } else {
    // The factor shrinks as spread grows: 1 gives 3, and 4 gives 0, which leaves the lead at its
    // base and the side offset at zero. The fixed branch draws no random numbers, this one draws
    // two.
    const f32 f = static_cast<f32>(4 - r->spread);
    w->lead_offset = f * k_WpnLeadSpread * Rand_Float(g) + k_WpnLeadBase;
    w->side_offset = f * k_WpnSideSpread * Rand_Float(g) + f * k_WpnSideBase;
  }
  // Shows a projectile that was created hidden through a negative weapon byte.
  p->side_flags &= ~OBJ140_HIDDEN;
  // Other shots keep net_shot at -1, by which Wpn_ApplyHit knows not to flag their hits to the
  // network.
  if (is_player_object(Obj_GetOwner(g, o)) && kind != 16)
    w->net_shot = static_cast<s16>(NetSync_QueueShot(g, o, r->target, static_cast<s8>(kind)));
}

// One frame: the tick for life and fuse, the flight routine, the impact routine, the terrain cell
// and last the finish. The order lets a strike found in flight explode, score and be counted
// within the same frame.
void update(Game g, ObjectP o) {
  const ProjP p = as_proj(o);
  const ProjWorkP w = work_of(o);
  // The tick answers 1 when the life has just run out, and then neither flight nor impact routine
  // runs.
  if (Wpn_ProjectileTick(g, o, w) != 1) {
    const WpnPrmP row = w->wpn_row;
    // After a fuse burst the tick has already set the state and the kind, so the flight routine is
    // skipped and the impact routine follows at once.
    if (w->flight_state == PROJ_FLYING && w->impact_kind == IMPACT_NONE) {
      // A class past the table (an edited row) flies no routine until its life ends.
      const u8 cls = row->weapon_class;
      if (cls < kWpnClasses) call_guest<s32(ObjectP, ProjWorkP)>(g, *g_WpnClassRoutines[cls], o, w);
      // The flight routine's return value is not used; it reports a strike by setting impact_kind.
      if (w->impact_kind != IMPACT_NONE) {
        w->flight_state = PROJ_IMPACT;
        GuestFrame f(g);
        const Ptr<ImpactEvent> ev = f.alloc<ImpactEvent>();
        ev->blast_radius = row->blast_radius;
        ev->kind = w->wpn_kind;
        Replay_RecordEvent(g, o, kReplayImpact, ev.addr(), sizeof(ImpactEvent));
        Fx_ClearKindLatch(g, static_cast<s8>(w->wpn_kind));
      }
    }
    // A test of its own and not an else, so that a strike found just above is handled in this
    // frame.
    if (w->flight_state == PROJ_IMPACT) {
      if (w->impact_kind != IMPACT_NONE) {
        // An impact routine past the table (an edited row) counts as detonated.
        const u8 routine = row->impact_routine;
        // The routine is still called during the linger frames. It must then go on returning 1, as
        // done_before makes it do, since the result replaces detonated each time and a 0 would
        // halt the countdown.
        w->detonated =
            routine < kWpnImpactRoutines
                ? static_cast<u8>(call_guest<s32(ObjectP, ProjWorkP)>(g, *g_WpnImpactRoutines[routine], o, w))
                : 1;
      }
      Obj_SetModelKind(g, o, 0);
      p->side_flags |= OBJ140_HIDDEN;
      p->side_flags &= ~OBJ140_LOCKABLE;
      if (w->detonated) {
        w->proj_flags |= PROJ_FINISHED;
        // Tested before the decrement: with the 60 set by Wpn_SpawnImpact, a projectile that is
        // done in the same frame goes to OBJ_DYING on the 61st.
        if (w->fuse < 1) Obj_SetState(g, o, OBJ_DYING);
        w->fuse = static_cast<s16>(w->fuse - 1);
      }
    }
  }
  // Runs in each flight state, attached ones included, and keeps the stored cell up to date. A
  // position that yields no cell ends the projectile.
  if (!Terrain_CellFromPos(g, p.at(&Projectile::cell).as<TerrainCellPos>(), p.at(&Projectile::pos))) {
    w->proj_flags |= PROJ_FINISHED;
    Obj_SetState(g, o, OBJ_DYING);
  }
  // Kept last because the tick, the impact and the cell test can each set PROJ_FINISHED.
  // PROJ_FINISH_DONE makes the bookkeeping happen once although the projectile lingers, so a blast
  // that struck several targets counts as one hit.
  if ((w->proj_flags & PROJ_FINISHED) && !(w->proj_flags & PROJ_FINISH_DONE)) {
    if (w->proj_flags & PROJ_SCORED) {
      Wpn_NoteHit(g, o, w->proj_flags & PROJ_AT_PLAYER);
    } else if (is_player_object(Obj_GetOwner(g, o))) {
      Wpn_ShowMissNotice(g, g_PlayerAircraft.ptr());
    }
    w->proj_flags |= PROJ_FINISH_DONE;
  }
}

void view_query(Game g, ObjectP o, Ptr<ViewQuery> q) {
  const ProjP p = as_proj(o);
  const ProjWorkP w = work_of(o);
  // While a scene is active the answer depends on the hidden flag alone, and neither flags nor
  // companion are touched.
  if (Scene_IsActive(g)) {
    q->answer = (w->proj_flags & PROJ_HIDDEN_UNTIL_FLYING) ? kViewHidden : kViewShown;
    q->value = 0.0f;
    return;
  }
  switch (w->flight_state) {
    case PROJ_FLYING:
      w->proj_flags &= ~PROJ_HIDDEN_UNTIL_FLYING;
      // The companion is made by the first view query in flight, not by the launch; later queries
      // find it and do nothing.
      Wpn_EnsureClass74Object(g, o, w);
      q->answer = kViewFlying;
      q->value = 0.0f;
      break;
    case PROJ_ATTACHED: {
      s32 answer = kViewFlying;
      // An attached projectile can be seen just when it was not created hidden and the config byte
      // holds 2. The player's own then answers 3, other owners' -1.
      if ((w->proj_flags & PROJ_HIDDEN_UNTIL_FLYING) || Config_GetByte322(g, g_Config.ptr()) != kProjectileCameraMode) {
        p->side_flags |= OBJ140_NOT_DRAWN;
        answer = kViewHidden;
      } else if (is_player_object(Obj_GetOwner(g, o))) {
        answer = kViewShown;
      }
      q->answer = answer;
      q->value = 0.0f;
      p->side_flags &= ~OBJ140_ON_LOCK_RADAR;
      break;
    }
    // In PROJ_IMPACT the record goes back as the caller filled it.
    default: break;
  }
}

}  // namespace

GAME_BODY(Wpn_ProjectileHandler, u32, ObjectP o, u8 msg, u32 arg) {
  if (msg >= kProjMessages) return 0;
  const ProjWorkP w = work_of(o);
  // The case numbers follow the order of the bodies in the list, so kBodyLaunch, the fourth, is
  // case 3. Reordering one means reordering the other.
  switch (jump_case(g, g_WpnProjHandlerTable, msg,
                    {kBodyCreate, kBodyUpdate, kBodyViewQuery, kBodyLaunch, kBodyExpire, kBodyCompanion, kBodyNone})) {
    case 0:
      Wpn_ProjectileCreate(g, o, msg, arg);
      as_proj(o)->hit_points = 0;
      // Replaces the 0 that the creation leaves. Both must come after Wpn_ProjectileCreate, which
      // fills the same work area.
      w->fuse = -1;
      w->net_shot = -1;
      return 0xFFFFFFFFu;
    case 1: update(g, o); return 0;
    case 2: view_query(g, o, Ptr<ViewQuery>(arg)); return 0;
    case 3: launch(g, o, LaunchRecordP(arg)); return 0;
    // Takes effect at the next tick in flight, which counts the life to -1 and ends the projectile
    // without a blast. An attached one is not ended by it, as its tick returns before the life is
    // counted.
    case 4: w->life_left = 0; return 0;
    case 5: return wpn_object(g, w->companion_handle).addr();
    default: return 0;
  }
}

GAME_BODY(Wpn_ProjectileCreate, void, ObjectP o, u8 msg, u32 arg) {
  const ProjP p = as_proj(o);
  const ProjWorkP w = work_of(o);
  const Ptr<const u8> init(p->user_word);
  const ObjectP owner = Obj_GetOwner(g, o);
  // A plain assignment that drops earlier bits, so each flag added below must come after it. No
  // owner starts with 0xF, an owner on the alternate side with 0xD, others with 0x2.
  w->proj_flags = !owner ? 0xFu : (as_proj(owner)->side_flags & OBJ140_SIDE_ALT) ? 0xDu : 0x2u;
  const s8 weapon = static_cast<s8>(init[0]);
  // The sign carries the hidden request and the size the kind: -12 is kind 12, hidden until it
  // flies.
  const u8 kind = static_cast<u8>(std::abs(static_cast<s32>(weapon)));
  w->wpn_kind = kind;
  if (init[3] != 0) w->proj_flags |= PROJ_REMOTE_COPY;
  if (weapon < 0) {
    w->proj_flags |= PROJ_HIDDEN_UNTIL_FLYING;
    p->side_flags |= OBJ140_HIDDEN;
  }
  w->history_valid = 0;
  w->terminal_phase = 0;
  w->detonated = 0;
  w->burst_frames = kInitialBursts;
  w->side_sign = 1;
  w->goal_reached = 0;
  const WpnPrmP row = wpn_prm_row(g, kind);
  w->wpn_row = row;
  // Turn, cone, life and damage are copied out of the shared row, so the level bonus and the part
  // modifiers change this projectile alone.
  w->turn_step = row->seeker_turn_per_frame;
  w->seeker_cone = row->seeker_turn_deg_s;
  w->life_left = row->life_frames;
  w->hit_damage = row->damage_value;

  const f32 bonus = *g_WpnLevelTurnBonus[projectile_level(g, static_cast<s8>(init[1]), kind)];
  w->turn_step += bonus;
  w->seeker_cone += bonus;

  // A part row past the registered part table modifies nothing.
  const s8 part = static_cast<s8>(init[2]);
  // A part of 0 or below means none. The row test comes before the pointer is formed, so no row
  // outside the table is read.
  if (part > 0 && wpn_table_has_row(g, *g_TpParamRows, part, sizeof(TpParamRow))) {
    const TpParamP tp(*g_TpParamRows + sizeof(TpParamRow) * static_cast<u32>(part));
    for (s32 i = 0; i < kPartPairs; ++i) {
      const u8 type = tp->effects[i].code;
      if (kind_accepts(kind, type)) Wpn_ApplyPartModifier(g, o, type, tp->effects[i].value);
    }
  }

  // The row's degrees and per-second rates (the bonus and modifiers with them) to radians per frame.
  w->turn_step = w->turn_step * k_WpnDegToRadNum / k_WpnDegToRadDen * k_WpnPerSecondToFrame;
  // The cone is an angle and takes no per-second factor, unlike the turn step. Both conversions
  // must stay below the bonus and the modifiers, which are added in the row's units.
  w->seeker_cone = w->seeker_cone * k_WpnDegToRadNum / k_WpnDegToRadDen;

  Obj_SetFlags(g, o, kCreateFlags);
  Obj_SetSubtype(g, o, kProjectileSubtype);
  create_model(g, o, kind);
  // The latest projectile of this kind takes over the handle from any earlier one.
  if (kind == kProjectileTrackedKind) *g_WpnTrackedHandle = wpn_handle(g, o);
  const u8 cls = row->weapon_class;
  if (cls == 1 || cls == 2 || cls == 4 || cls == 5 || cls == 6 || cls == 12) p->sound_kind = kMissileSoundKind;
  if (owner) p->rotation = as_proj(owner)->rotation;
  w->fuse = 0;
  w->hit_handle = 0xFFFFFFFFu;
  // Until the launch the tick does no more than watch that the owner is alive; life and fuse stand
  // still.
  w->flight_state = PROJ_ATTACHED;
  p->side_flags |= OBJ140_UNTRACKABLE;
}

GAME_BODY(Wpn_ApplyPartModifier, void, ObjectP o, u8 type, f32 value) {
  // Keeps the index into the jump table within its entries; other types change nothing.
  if (type < kPartModifierFirst || type >= kPartModifierFirst + kPartModifierTypes) return;
  const ProjWorkP w = work_of(o);
  // The table's targets in code order: two that add to the damage, then life, cone, turn and
  // one that does nothing.
  switch (jump_block(g, g_WpnPartModifierTable, type - kPartModifierFirst, 6)) {
    case 0:
    // The fraction is cut towards zero before the sum: 2.9 adds 2 and -2.9 takes off 2.
    case 1: w->hit_damage = static_cast<s16>(w->hit_damage + alx_trunc_w_s(value)); break;
    case 2: w->life_left = static_cast<s16>(w->life_left + alx_trunc_w_s(value)); break;
    case 3: w->seeker_cone += value; break;
    case 4: w->turn_step += value; break;
    default: break;
  }
}

// Returns 1 in one case, when the life has run out; a fuse burst returns 0 so that the caller goes
// on to the impact routine.
GAME_BODY(Wpn_ProjectileTick, s32, ObjectP o, ProjWorkP work) {
  const ProjP p = as_proj(o);
  switch (work->flight_state) {
    case PROJ_ATTACHED: {
      // An owner that is gone counts as dead: the projectile goes with it.
      const ObjectP owner = Obj_GetOwner(g, o);
      if (!owner || owner->hit_points <= 0) Obj_SetState(g, o, OBJ_DYING);
      return 0;
    }
    case PROJ_IMPACT: return 0;
    default: break;
  }
  if (work->flight_state == PROJ_FLYING) {
    const u8 lock = work->wpn_row->lock_kind;
    if (lock == 1 || lock == 2) p->side_flags |= OBJ140_ON_LOCK_RADAR;
    p->flags |= kFlyingFrameFlag;
  }
  // Life is counted before the fuse, so when both would end on the same frame the projectile
  // vanishes without exploding.
  work->life_left = static_cast<s16>(work->life_left - 1);
  if (work->life_left < 1) {
    work->proj_flags |= PROJ_FINISHED;
    Obj_SetState(g, o, OBJ_DYING);
    return 1;
  }
  if (work->fuse > 0) {
    work->fuse = static_cast<s16>(work->fuse - 1);
    // A fuse of 3 bursts on the third tick. No flight routine runs after this, so the impact
    // position has to be set here.
    if (work->fuse == 0) {
      work->proj_flags |= PROJ_FINISHED;
      work->impact_kind = IMPACT_FUSE;
      work->flight_state = PROJ_IMPACT;
      work->impact_pos = p->pos;
    }
  }
  return 0;
}

GAME_BODY(Wpn_EnsureClass74Object, void, ObjectP o, ProjWorkP work) {
  if (!kind_gets_companion(work->wpn_row->weapon_class)) return;
  // The check goes through the handle, so a companion that no longer exists is replaced by a new
  // one. The replay event is written once per spawn.
  if (wpn_object(g, work->companion_handle)) return;
  const ObjectP c = Obj_SpawnClass(g, kCompanionClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, o, 0);
  work->companion_handle = wpn_handle(g, c);
  Replay_RecordEvent(g, o, kReplayCompanion, 0, 0);
}

GAME_BODY(Wpn_GetProjectileState, u8, ObjectP o) { return work_of(o)->flight_state; }

GAME_BODY(Wpn_GetProjectileKind, u8, ObjectP o) { return work_of(o)->wpn_kind; }

// The same level, 0, for every object.
GAME_BODY(Wpn_DetailLevel, s32, ObjectP o) { return 0; }

GAME_BODY(Wpn_SetModelVariant, void, ObjectP o, s16 model, s16 anim, u8 variant) {
  GuestFrame f(g);
  const Ptr<char> letter = f.alloc<char>(2);
  // Variant 0 gives the letter A and 2 gives C. The names use buffers of their own, apart from
  // those filled at creation.
  letter[0] = static_cast<char>('A' + variant);
  letter[1] = 0;
  libc::sprintf(g, g_WpnVariantModelName.ptr(), k_WpnModelFormat, static_cast<s32>(model), letter);
  libc::sprintf(g, g_WpnVariantAnimName.ptr(), k_WpnAnimFormat, static_cast<s32>(anim), letter);
  Model_RestartAnim(g, o, g_WpnVariantModelName.ptr(), g_WpnVariantAnimName.ptr());
}
