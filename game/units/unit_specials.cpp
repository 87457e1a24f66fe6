// The missile and special-weapon kinds of unit weapon slots: missiles with lock-on and radio
// warnings, flak bursts, emitter salvos, the timed beam and the charged gun with its glow.
#include <cmath>

#include "game/effects/effects.h"
#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/mission/mission.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "game/units/npc.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_weapons.h"
#include "game/weapons/weapons.h"
#include "runtime/core/alx.h"

namespace {

// The launch code puts this row in place of any missile_row outside 40 to 59, so a record with 60
// also launches row 99.
constexpr s32 kDefaultMissileRow = 99;
constexpr s32 kLeadMissileRow = 50;  // the aimed-ahead missile, and the one at flagged slots
constexpr u32 kMissileSound = 0x30000092;
constexpr u32 kAircraftMissileSound = 0x3000009b;
constexpr u32 kChargeWarningSound = 0x03000002;
constexpr u32 kChargedShotSound = 0x03000000;
constexpr s16 kHeldHitPoints = 150;    // kind 2 holds fire at aircraft weaker than this
constexpr s32 kDeviceLeadFrames = 30;  // frames before launch or burst: device burst, glow
constexpr s16 kChargedGunType = 8;
constexpr s16 kGlowClass = 2;
constexpr s16 kGlowSubtype = 1101;
constexpr u32 kReplaySpawn = 6;  // replay events
constexpr u32 kReplayAttachmentGone = 7;
constexpr u32 kUnitSpecialsReplayBeamEnd = 11;
constexpr u32 kUnitSpecialsReplayBeamStop = 12;
constexpr u16 kGlowEffectCode = 77;
constexpr u16 kGlowEffectParam = 20;
constexpr s16 kBeamHitDamage = 130;
constexpr u32 kUnitSpecialsBeamEndBytes = 12;
// Radio events of a missile aimed at the player: (airborne, gun emplacement, ship) at lock-on
// and at launch.
constexpr s32 kLockEvents[3] = {0, 1, 2};
constexpr s32 kLaunchEvents[3] = {6, 7, 8};

// The payload of replay event 6: a spawned object and its effect.
struct GUEST_RECORD SpawnEventPayload {
  f32 pos[3];  // +0
  // The charged gun zero-fills the whole record first, so these bytes go to the replay as zeros.
  u8 _12[12];
  u16 effect_code;   // +24
  u16 effect_param;  // +26
};
GUEST_LAYOUT(SpawnEventPayload, 28, (pos, 0), (effect_code, 24), (effect_param, 26));

bool unit_specials_multiplayer(Game g) { return Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER; }

Vec4P unit_specials_pos_of(UnitP o) { return o.at(&CombatUnit::pos); }
Vec4P unit_specials_pos_of(ObjectP o) { return o.at(&GameObject::pos); }
ObjectP unit_specials_player_object() { return *g_PlayerTransform; }

// The unit's attached object (UnitRecord +184).
ObjectP attached(RecordP r) { return ObjectP(r->attached_object); }

// The missile warnings to the player's radio, on one frame in 32, for side-1 units.
void radio_warning(Game g, UnitP o, RecordP r, const s32 (&events)[3]) {
  // A call on another frame is dropped, not postponed: the missile code does not ask again, so a
  // lock-on or launch can pass without a radio event.
  if (!Entity_TestMask(g, o, 31) || !(o->unit_flags & UNITF_SIDE1)) return;
  const u8 type = r->placement->type;
  if (o->unit_flags & UNITF_AIRBORNE) {
    if (type == PLACE_AIRCRAFT || type == 7) Radio_OnUnitEvent(g, events[0], 0);
  } else if (type == 3 || type == 4) {
    Radio_OnUnitEvent(g, events[1], 0);
  } else if (type == 5 || type == 6) {
    Radio_OnUnitEvent(g, events[2], 0);
  }
}

// The beam or gun lost its target: its lock-on warning goes with it.
void drop_lock(Ptr<WeaponSlot> w, UnitP target) {
  // The slot's timer is left alone, so the wait for the next burst goes on while the target is out
  // of reach.
  w->counter = 0;
  target->unit_flags &= ~UNITF_LOCKED_ON;
  w->flag = 0;
}

// Removes the charged gun's glow object, if there is one.
void remove_glow(Game g, UnitP o, RecordP r) {
  ObjectP glow = attached(r);
  // Callers need no check of their own: without an attached object nothing happens and no replay
  // event is recorded.
  if (!glow) return;
  r->behaviour_flags &= ~BEHF_GLOW;
  Obj_SetState(g, glow, OBJ_DYING);
  Replay_RecordEvent(g, as_object(o), kReplayAttachmentGone, 0, 0);
  // The next charge spawns a glow only if this field is 0.
  r->attached_object = 0;
}

// A random integer of [lo, hi); an empty range gives lo (Rand_Range would divide by zero).
s32 rand_in(Game g, s32 lo, s32 hi) { return lo == hi ? lo : Rand_Range(g, lo, hi); }

}  // namespace

// Two counts run side by side: timer falls from reload to 0, counter rises while the lock holds. A
// launch needs timer 0 and counter at n or above, so with reload 200 and n 90 the lock is ready
// early and waits for the reload. Some early returns zero the counter and restart the lock; others
// leave it and only pause it.
GAME_BODY(Unit_WeaponMissile, void, UnitP o, RecordP r, Ptr<WeaponSlot> w, s32 kind) {
  Ptr<MissileWeaponRecord> q(w->record);
  UnitP target = r->target;
  const bool mp = unit_specials_multiplayer(g);
  const s8 mission = g_MissionWork->mission_index;
  const bool at_player = r->target_slot == 0;
  // In multiplayer a restrained unit stops here with both counts frozen; in single play it goes on
  // and meets the random roll before launch.
  if (mp && (r->flags & RECF_RESTRAINED)) return;

  f32 lock = static_cast<f32>(q->lock_time);
  if (!mp && (o->unit_flags & UNITF_SIDE1) && (r->flags & RECF_FAST_RELOAD))
    lock = static_cast<f32>(q->lock_time) / k_MissileFastLockDivisor;
  // The two slow-down factors multiply when the target carries both flags, on top of the
  // fast-reload divisor.
  if (target->unit_flags & UNITF_LOCK_SLOW) lock *= k_MissileSlowLockFactor;
  if (target->unit_flags & UNITF_LOCK_SLOWER) lock *= k_MissileSlowerLockFactor;
  const s32 n = alx_trunc_w_s(lock);

  // This runs before the range tests, so reloading goes on while the target is out of reach. The
  // clamp matters because the launch test asks for exactly 0.
  w->timer = slot_dec(w->timer);
  if (w->timer < 0) w->timer = 0;

  const bool airborne_side0 = (o->unit_flags & UNITF_SIDE0) && (o->unit_flags & UNITF_AIRBORNE);
  if ((!mp && mission == 1 && airborne_side0 && !(target->unit_flags & UNITF_AIRBORNE)) ||
      Ai_IsOutsideBox(g, unit_specials_pos_of(o), unit_specials_pos_of(target), q->range)) {
    w->counter = 0;
    return;
  }
  if (!mp) {
    // These two holds return without clearing the counter, so a lock already begun resumes where
    // it stopped.
    if (kind == 5 && at_player && unit_specials_player_object()->pos.y < o->pos.y + k_MissileKind5HoldHeight) return;
    if (kind == 2 && airborne_side0 && target->hit_points < kHeldHitPoints) return;
  }

  // Read before the counter is raised, so it is false on the first update of a lock. The cone and
  // blocked-line tests then run at once, and later only on the frames their masks pick.
  const bool locking = w->counter != 0;
  const u8 type = r->placement->type;
  if (kind == 2 && !(r->flags & RECF_NO_CONE) && type != 4 && type != 5 && (!locking || Entity_TestMask(g, o, 7))) {
    const f32 cone = narrowed_cone(q->cone, k_MissileConeNarrowDivisor, k_MissileConeNarrowFactor);
    if (!Ai_IsInForwardCone(g, unit_specials_pos_of(o), mount_matrix(r), unit_specials_pos_of(target), cone)) {
      w->counter = 0;
      return;
    }
  }
  const s16 id = r->class_record->class_id;
  // The blocked-line test applies to just two pairs of mission and class, and a blocked line
  // restarts the lock.
  if (!mp && ((mission == 1 && id == 145) || (mission == 29 && id == 312)) && (!locking || Entity_TestMask(g, o, 15)) &&
      Unit_IsLineBlocked(g, o, r) == 1) {
    w->counter = 0;
    return;
  }

  w->counter = slot_inc(w->counter);
  if (w->counter == 1 && at_player) radio_warning(g, o, r, kLockEvents);
  // With n = 90 this happens when the counter reaches 60. With n of 30 or less it does not happen,
  // as the counter is already past that point on its first update.
  if (Unit_IsDeviceUnit(g, o, r) && w->counter == n - kDeviceLeadFrames) r->pose->pulse.sub_counter = 1;
  // Level 0 loses the whole lock and level 1 half of it, so 45 becomes 22. Other levels ignore the
  // flag and keep locking.
  if ((w->level == 0 || w->level == 1) && (target->unit_flags & UNITF_MISSILE_TARGET)) {
    // The target breaks the lock.
    w->counter = w->level == 0 ? s16{0} : static_cast<s16>(w->counter / 2);
    return;
  }
  // Set on each update that gets this far, even while the slot is still reloading.
  target->unit_flags |= UNITF_LOCKED_ON;
  if (w->timer != 0 || w->counter < n) return;

  // Only single play gets here restrained. The chance is 1 in 16, 8, 4 or 2 for levels 0 to 3, and
  // other levels do not fire. A failed roll costs the full lock, so the next roll comes a whole
  // lock time later.
  if (r->flags & RECF_RESTRAINED) {
    const s32 roll = Rand_Next(g);
    bool fire = false;
    switch (w->level) {
      case 0: fire = (roll & 15) == 0; break;
      case 1: fire = (roll & 7) == 0; break;
      case 2: fire = (roll & 3) == 0; break;
      case 3: fire = (roll & 1) == 0; break;
      default: break;
    }
    if (!fire) {
      w->counter = 0;
      return;
    }
  }

  // Launch.
  f32 speed = r->speed;
  if (r->speed <= k_MissileSlowSpeed) speed = k_MissileMinSpeed;
  s32 row = q->missile_row;
  if (!((row >= 40 && row <= 59) || row == kDefaultMissileRow)) row = kDefaultMissileRow;
  // This matters for kind 5 only; other kinds take the plain launch below even when it is true.
  const bool ahead = (r->event_flags & EVF_AIM_AHEAD) || (!mp && id >= 104 && id <= 107 && at_player);
  f32 bump = 0.0f;
  if (!mp && !(o->unit_flags & UNITF_AIRBORNE)) {
    bump = k_MissileLaunchBump;
    if (mission == 1) bump = bump * 2.0f;
  }
  // The unit itself is lifted during the launch and put back afterwards, so a return added in
  // between would leave it displaced.
  o->pos.y += bump;
  ObjectP self = as_object(o);
  ObjectP aimed = as_object(target);
  if (kind == 5 && ahead) {
    GuestFrame f(g);
    Vec4P aim = f.alloc<Vec4>();
    // The result is a vector, not a point: the target's position moved along its velocity, minus
    // the unit's raised position.
    Vec4_Scale(g, aim, target.at(&CombatUnit::velocity), k_MissileLeadFactor);
    Vec4_Add(g, aim, aim, unit_specials_pos_of(target));
    Vec4_Subtract(g, aim, aim, unit_specials_pos_of(o));
    play_unit_sound(g, kMissileSound, o);
    Wpn_UnitLaunch(g, self, aimed, kLeadMissileRow, w->level, aim, speed);
  } else {
    // The slot bound keeps the index inside g_EntitySlots. A target whose placement side has bit
    // 0x80 gets the lead missile's row instead of the record's.
    if (!mp && (o->unit_flags & UNITF_SIDE0) && r->target_slot < kEntitySlots) {
      RecordP tr = g_EntitySlots[r->target_slot]->record;
      if (tr && (tr->placement->side & 0x80)) row = kLeadMissileRow;
    }
    if (type == PLACE_AIRCRAFT) {
      play_unit_sound(g, kAircraftMissileSound, o);
      // Aircraft pass their own velocity and the plain record speed; the minimum speed worked out
      // above serves the other launches.
      Wpn_UnitLaunch(g, self, aimed, static_cast<u8>(row), 0xff, o.at(&CombatUnit::velocity), r->speed);
    } else {
      play_unit_sound(g, kMissileSound, o);
      Wpn_UnitLaunch(g, self, aimed, static_cast<u8>(row), 0xff, Vec4P{}, speed);
    }
  }
  o->pos.y -= bump;
  w->timer = q->reload;
  w->counter = 0;
  if (at_player) radio_warning(g, o, r, kLaunchEvents);
}

// The timer advances only while the target is inside the box, so leaving it pauses the wait for
// the next burst and does not restart it.
GAME_BODY(Unit_WeaponFlak, void, UnitP o, RecordP r, Ptr<WeaponSlot> w) {
  Ptr<FlakWeaponRecord> q(w->record);
  UnitP target = r->target;
  if (Ai_IsOutsideBox(g, unit_specials_pos_of(o), unit_specials_pos_of(target), q->range)) return;
  w->timer = slot_inc(w->timer);
  if (w->timer < q->interval) return;
  // A width of 100 gives offsets from -50 to 49. The burst is centred on the unit, not the target,
  // and its height is absolute, from lowest up to but not including highest.
  const s32 h = q->spread_width / 2;
  GuestFrame f(g);
  Vec4P p = f.alloc<Vec4>();
  p->x = o->pos.x + static_cast<f32>(rand_in(g, -h, h));
  p->y = static_cast<f32>(rand_in(g, q->lowest, q->highest));
  p->z = o->pos.z + static_cast<f32>(rand_in(g, -h, h));
  // hit_chance works as a percentage: at 40, remainders below 40 give the value 30 and the rest
  // give 0.
  const s16 value = Rand_Next(g) % 100 < q->hit_chance ? 30 : 0;
  Wpn_SpawnClass64(g, as_object(o), p, value, -1);
  w->timer = 0;
}

GAME_BODY(Unit_WeaponEmitterSalvo, void, UnitP o, RecordP r, Ptr<WeaponSlot> w) {
  Ptr<SalvoWeaponRecord> q(w->record);
  UnitP target = r->target;
  w->timer = slot_inc(w->timer);
  if (Ai_IsOutsideBox(g, unit_specials_pos_of(o), unit_specials_pos_of(target), r->param_row->engagement_range)) {
    // The timer is saved around the reset, so the delay keeps counting while the target is out of
    // range.
    const s16 kept = w->timer;
    Entity_InitMissionRecord(g, w);
    w->timer = kept;
    return;
  }
  if (w->timer < q->delay_a + q->delay_b) return;
  // The flag is set by the first shot, so the shot count is held at 0 until then.
  if (w->flag == 0) w->burst_shots = 0;
  w->since_shot = static_cast<u8>(w->since_shot + 1);
  // The count returns to 0 after a shot, so an interval of 5 puts shots five updates apart.
  if (static_cast<s8>(w->since_shot) != q->shot_interval) return;
  Wpn_LaunchShellByKind(g, as_object(o), unit_specials_pos_of(o), unit_specials_pos_of(target), 1,
                        static_cast<f32>(q->emitter_param));
  w->flag = 1;
  w->since_shot = 0;
  w->burst_shots = static_cast<u8>(w->burst_shots + 1);
  if (static_cast<s8>(w->burst_shots) >= q->shots) Entity_InitMissionRecord(g, w);
}

// The timer sets the phase: below period the slot waits, at period the beam starts, and after that
// the counter runs down the duration. The counter is lowered on the starting update too, so a
// duration of 60 gives 59 updates of beam and ends on the 60th.
GAME_BODY(Unit_WeaponBeam, void, UnitP o, RecordP r, Ptr<WeaponSlot> w) {
  Ptr<BeamWeaponRecord> q(w->record);
  UnitP target = r->target;
  ObjectP self = as_object(o);
  const s16 id = r->class_record->class_id;
  GuestFrame f(g);
  Vec4P v = f.alloc<Vec4>();
  // The mount direction at beam length (it rebuilds the mount matrix as well).
  auto beam_vector = [&] { Ai_AnglesToVector(g, v, r.at(&UnitRecord::mount_angles), k_BeamLength, mount_matrix(r)); };
  // The beam object runs from the unit along the mount.
  auto place_beam = [&](ObjectP beam) {
    beam->pos = o->pos;
    Vec4_Add(g, beam.at(&GameObject::rot2), unit_specials_pos_of(o), v);
  };

  w->timer = slot_inc(w->timer);
  if (Ai_IsOutsideBox(g, unit_specials_pos_of(o), unit_specials_pos_of(target), q->range) ||
      (id != 233 &&
       !Ai_IsInForwardCone(g, unit_specials_pos_of(o), mount_matrix(r), unit_specials_pos_of(target), q->cone))) {
    // If the timer passes period during the loss, the start is missed. On return the counter is 0,
    // so the end branch resets the timer and a full wait begins.
    drop_lock(w, target);
    return;
  }
  if (w->timer < q->period) {
    w->counter = 0;
    w->since_shot = 0;
    return;
  }
  if (w->timer == q->period) {
    // The beam starts.
    w->counter = q->duration;
    w->since_shot = 0;
    beam_vector();
    if (id == 31 || id == 350) {
      Wpn_UnitLaunch(g, self, as_object(target), 94, 0xff, Vec4P{}, k_BeamMissileSpeed);
      // A zero counter sends these classes into the end branch on this same update, so their cycle
      // is one missile per period.
      w->counter = 0;
    } else if (id == 233) {
      Wpn_UnitLaunch(g, self, as_object(target), 96, 0xff, Vec4P{}, k_BeamMissileSpeed);
      w->counter = 0;
      if (g_MissionWork->flags & MISSIONF_KIND6_WEAPON) {
        // Clearing the flag keeps the mission action from running again at the next launch, unless
        // the flag is set anew.
        g_MissionWork->flags &= ~MISSIONF_KIND6_WEAPON;
        if (g_MissionWork->mission_index == 22) Mission_ExecAction(g, 2, 3);
        if (g_MissionWork->mission_index == 23) Mission_ExecAction(g, 2, 2);
      }
    } else if (attached(r)) {
      place_beam(attached(r));
    }
  }

  w->counter = slot_dec(w->counter);
  if (w->counter <= 0) {
    w->timer = 0;
    w->counter = 0;
    w->since_shot = 0;
    if (attached(r)) {
      Fx_SetStopFlag(g, attached(r));
      Replay_RecordEvent(g, self, kUnitSpecialsReplayBeamStop, 0, 0);
    }
    return;
  }
  ObjectP beam = attached(r);
  if (!beam) return;
  // The mount may have turned since the last update. The hit test below also relies on the matrix
  // rebuilt here.
  beam_vector();
  place_beam(beam);
  Replay_RecordEvent(g, self, kUnitSpecialsReplayBeamEnd, beam.at(&GameObject::rot2).addr(), kUnitSpecialsBeamEndBytes);

  // The player inside the beam's cross-section is hit.
  if (!Entity_TestMask(g, o, 7) || !(o->player_distance < k_BeamLength)) return;
  ObjectP player = unit_specials_player_object();
  Vec4P d = f.alloc<Vec4>();
  MtxP inverse = f.alloc<Mtx>();
  // The player's offset is turned into the mount's own axes, where x and y lie across the beam.
  // Its length is limited by the distance test above.
  Vec4_Subtract(g, d, unit_specials_pos_of(player), unit_specials_pos_of(o));
  Mtx_InvertRigid(g, inverse, 0, mount_matrix(r));
  Mtx_TransformVec4(g, d, d, inverse);
  const f32 lo = k_BeamHitLo, hi = k_BeamHitHi;
  if (lo < d->x && d->x < hi && lo < d->y && d->y < hi) {
    Ptr<HitRecord> hit = f.alloc<HitRecord>();
    guest_fill(hit, 0, sizeof(HitRecord));
    hit->damage = kBeamHitDamage;
    Obj_Send(g, self, player, MSG_HIT, hit.addr());
  }
}

// The timer drives the cycle: the glow comes 30 updates before period, and the burst starts at
// period. Losing the target removes the glow but not the timer, so a target regained before period
// still meets the burst on time, without a new glow.
GAME_BODY(Unit_WeaponChargedGun, void, UnitP o, RecordP r, Ptr<WeaponSlot> w) {
  Ptr<ChargedGunWeaponRecord> q(w->record);
  UnitP target = r->target;
  ObjectP self = as_object(o);
  w->timer = slot_inc(w->timer);
  if ((g_MissionWork->mission_index == 6 && target->pos.y < o->pos.y) ||
      Ai_IsOutsideBox(g, unit_specials_pos_of(o), unit_specials_pos_of(target), q->range) ||
      !Ai_IsInForwardCone(g, unit_specials_pos_of(o), mount_matrix(r), unit_specials_pos_of(target), q->cone)) {
    drop_lock(w, target);
    remove_glow(g, o, r);
    return;
  }

  GuestFrame f(g);
  if (w->timer == q->period - kDeviceLeadFrames) {
    // The warning, and the glow at the muzzle.
    play_unit_sound(g, kChargeWarningSound, o);
    if (!attached(r)) {
      ObjectP glow = Obj_SpawnClass(g, kGlowClass, kGlowSubtype, Vec4P{}, Vec4P{}, ObjectP{}, 0);
      r->attached_object = glow.addr();
      // A full object pool gives no glow; the charge goes on without one.
      if (glow) {
        const f32 pitch = r->barrel_pitch;
        const f32 yaw = o->rotation.y;
        Vec4 p = o->pos;
        p.y += k_GlowHeight;
        // The pitch shortens the horizontal reach by its cosine and the yaw splits that between x
        // and z. With both at 0 the glow sits k_GlowReach along z and k_GlowHeight up.
        p.x += ::cosf(pitch) * k_GlowReach * ::sinf(yaw);
        p.y += ::sinf(pitch) * k_GlowRise;
        p.z += ::cosf(pitch) * k_GlowReach * ::cosf(yaw);
        glow->pos = p;
        Model_SetParamB(g, glow, k_GlowParam);
        r->behaviour_flags |= BEHF_GLOW;
        Ptr<SpawnEventPayload> e = f.alloc<SpawnEventPayload>();
        guest_fill(e, 0, sizeof(SpawnEventPayload));
        e->pos[0] = glow->pos.x;
        e->pos[1] = glow->pos.y;
        e->pos[2] = glow->pos.z;
        e->effect_code = kGlowEffectCode;
        e->effect_param = kGlowEffectParam;
        Replay_RecordEvent(g, self, kReplaySpawn, e.addr(), sizeof(SpawnEventPayload));
      }
    }
  }
  if (w->timer < q->period) {
    w->counter = 0;
    w->since_shot = 0;
    return;
  }
  if (w->timer == q->period) {
    // burst_length counts updates, not shots: with 30 and a shot_interval of 5, 29 updates remain
    // after the first decrement, which gives 5 shots.
    w->counter = q->burst_length;
    w->since_shot = 0;
    remove_glow(g, o, r);
  }
  w->counter = slot_dec(w->counter);
  if (w->counter <= 0) {
    w->timer = 0;
    w->counter = 0;
    w->since_shot = 0;
    w->burst_shots = 0;
    return;
  }
  w->since_shot = static_cast<u8>(w->since_shot + 1);
  if (static_cast<s8>(w->since_shot) < q->shot_interval) return;

  Vec4P a = f.alloc<Vec4>();
  Vec4P dir = f.alloc<Vec4>();
  // Shots already fired in this burst, so the first one has 0 and no sideways walk.
  const f32 shots = static_cast<f32>(w->burst_shots);
  const bool at_player = r->target_slot == 0;
  if (!at_player) {
    // The aim walks sideways with every shot; a target straight along x = -z gives no step.
    *a = target->pos;
    const f32 dx = a->x - o->pos.x;
    const f32 dz = a->z - o->pos.z;
    const f32 s = shots * k_ChargedAimStart;
    if (dz + dx != 0.0f) {
      // With dx = 30, dz = 10 and s = 4, x moves by 1 and z by 3. The zero test above prevents a
      // division by zero.
      a->x += s * dz / (dz + dx);
      a->z += s * dx / (dx + dz);
    }
  } else {
    Entity_FocusLeadPoint3(g, a);
    Vec4_Add(g, a, a, unit_specials_pos_of(unit_specials_player_object()));
    Vec4_MulByRatio(g, a, k_ChargedAimRatio);
    // Against the player the x offset starts at k_ChargedAimStart and shrinks by k_ChargedAimWalk
    // per shot, so the burst sweeps across.
    a->x += k_ChargedAimStart - shots * k_ChargedAimWalk;
  }
  Vec4_Subtract(g, dir, a, unit_specials_pos_of(o));
  Vec4_Normalize(g, dir, dir);
  Vec4_Scale(g, dir, dir, k_ChargedShotScale);
  if (!at_player) {
    Gun_FireUnit(g, self, unit_specials_pos_of(o), dir, kChargedGunType, 1, 0);
  } else {
    play_unit_sound(g, kChargedShotSound, o);
    // Only shots at the player roll for a hit, as a percentage; shots at other units pass 1.
    const u8 hit = Rand_Next(g) % 100 < q->hit_chance ? 1 : 0;
    Gun_FireUnit(g, self, unit_specials_pos_of(o), dir, kChargedGunType, hit, 0);
  }
  w->since_shot = 0;
  w->burst_shots = static_cast<u8>(w->burst_shots + 1);
}
