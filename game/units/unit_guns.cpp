// Weapon slots of units: the slot reset, the kind-1 cannon with its bursts and reload, the
// line-of-fire test, the turret cannon against objects, and the dispatch by weapon kind.
#include <cmath>

#include "game/collision/collision.h"
#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "game/units/npc.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_weapons.h"
#include "game/weapons/weapons.h"

namespace {

constexpr s32 kGunType = 7;      // GUN_PRM row of the unit cannon,
constexpr s32 kGunTypeRow4 = 5;  //   and of table row 4
constexpr s32 kRow4 = 4;
constexpr u32 kGunSoundTypes34 = 0x30000095;  // shot sounds by placement type
constexpr u32 kGunSoundTypes56 = 0x30000098;
constexpr s32 kLineTestMission = 1;  // the mission index and class of the gun's line test
constexpr s16 kLineTestClass = 142;

}  // namespace

// Clears only the running counters; the slot's weapon record and level stay as they are.
GAME_BODY(Entity_InitMissionRecord, void, Ptr<WeaponSlot> w) {
  w->timer = 0;
  w->counter = 0;
  w->flag = 0;
  w->since_shot = 0;
  w->burst_shots = 0;
}

// Runs one frame of the cannon: tick the reload, check the target, advance the burst, then perhaps
// fire one shot. The counter holds the frames into the burst and since_shot the frames since the
// last shot. The target is read without a null test, so the caller must have checked it.
GAME_BODY(Unit_WeaponGun, void, UnitP o, RecordP r, Ptr<WeaponSlot> w, s32 row) {
  Ptr<GunWeaponRecord> q(w->record);
  UnitP target = r->target;
  const bool multiplayer = Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER;
  const s8 mission = g_MissionWork->mission_index;

  s16 reload = q->reload;
  // Integer division drops the half frame: a reload of 45 becomes 22.
  if (!multiplayer && (o->unit_flags & UNITF_SIDE1) && (r->flags & RECF_FAST_RELOAD))
    reload = static_cast<s16>(q->reload / 2);
  // Ticked ahead of the target tests, so a reload keeps running down while the target is lost.
  w->timer = slot_dec(w->timer);

  // Taken from the previous frame's counter. Before a burst the cone and line tests run every
  // frame; within one they run only on the frames Entity_TestMask lets through, and in between the
  // target counts as held.
  const bool bursting = w->counter != 0;
  bool lost = !multiplayer && mission == kLineTestMission && (o->unit_flags & UNITF_SIDE0) &&
              (o->unit_flags & UNITF_AIRBORNE) && !(target->unit_flags & UNITF_AIRBORNE);
  if (!lost) lost = Ai_IsOutsideBox(g, o.at(&CombatUnit::pos), target.at(&CombatUnit::pos), q->range) != 0;
  if (!lost && !(r->flags & RECF_NO_CONE) && r->placement->type != 4 && r->placement->type != 5 &&
      (!bursting || Entity_TestMask(g, o, 7))) {
    const f32 cone = narrowed_cone(q->cone, k_GunConeNarrowDivisor, k_GunConeNarrowFactor);
    lost = Ai_IsInForwardCone(g, o.at(&CombatUnit::pos), mount_matrix(r), target.at(&CombatUnit::pos), cone) == 0;
  }
  if (!lost && !multiplayer && mission == kLineTestMission && r->class_record->class_id == kLineTestClass &&
      (!bursting || Entity_TestMask(g, o, 15))) {
    lost = Unit_IsLineBlocked(g, o, r) == 1;
  }
  // Losing the target ends the burst without starting a reload. The timer is left alone, so a
  // target that comes back after the reload has run out gets a new burst from counter 1.
  if (lost) {
    w->counter = 0;
    w->flag = 0;
    return;
  }

  // Reloading, or the first frame of a burst.
  if (w->timer > 0) {
    w->counter = 0;
    w->since_shot = 0;
    return;
  }
  if (w->timer == 0) {
    w->counter = 0;
    w->since_shot = 0;
  }

  w->counter = slot_inc(w->counter);
  // Counter 1 marks the first frame of a burst, so a device unit's pulse sub-counter is started
  // once per burst, not once per shot.
  if (w->counter == 1 && Unit_IsDeviceUnit(g, o, r)) r->pose->pulse.sub_counter = 1;
  // With a burst length of 12 and a shot interval of 4, shots leave on frames 4, 8 and 12, and
  // frame 13 ends the burst and loads the reload time.
  if (w->counter > q->burst_length) {
    w->timer = reload;
    w->counter = 0;
    w->since_shot = 0;
    return;
  }
  w->since_shot = static_cast<u8>(w->since_shot + 1);
  if (static_cast<s8>(w->since_shot) < q->shot_interval) return;

  // One shot.
  GuestFrame f(g);
  Vec4P origin = f.alloc<Vec4>();
  Vec4P dir = f.alloc<Vec4>();
  Vec4P point = f.alloc<Vec4>();
  *origin = o->pos;
  if (!(o->unit_flags & UNITF_AIRBORNE)) origin->y += k_GunMuzzleHeight;

  const u8 type = r->placement->type;
  // Slot 0 is the player. Any other target, and every target in multiplayer, is aimed at directly,
  // without lead.
  if (r->target_slot != 0 || multiplayer) {
    if (o->velocity.x == 0.0f && o->velocity.y == 0.0f && o->velocity.z == 0.0f) {
      // Rebuilds the mount matrix from the mount angles; the vector itself is not used.
      Vec4P scratch = f.alloc<Vec4>();
      Ai_AnglesToVector(g, scratch, r.at(&UnitRecord::mount_angles), k_GunMountDistance, mount_matrix(r));
    }
    Vec4_Subtract(g, dir, target.at(&CombatUnit::pos), origin);
  } else if (type == PLACE_AIRCRAFT || type == 7) {
    *dir = o->velocity;
  } else {
    // The player: aim at a lead point by the slot's level.
    if (w->level == 0) {
      Entity_FocusLeadPoint1(g, point);
    } else if (w->level == 1) {
      Entity_FocusLeadPoint2(g, point);
    } else {
      Entity_FocusLeadPoint3(g, point);
    }
    Vec4_Subtract(g, dir, point, origin);
  }
  // Normalized before the spread is added, so the scatter is an angle-like offset that does not
  // depend on the distance. A spread of 0.1 shifts each component by up to about 0.0998.
  Vec4_Normalize(g, dir, dir);
  const f32 s = ::sinf(q->spread);
  dir->x += Rand_FloatRange(g, -s, s);
  dir->y += Rand_FloatRange(g, -s, s);
  dir->z += Rand_FloatRange(g, -s, s);

  if (type == 3 || type == 4) play_unit_sound(g, kGunSoundTypes34, o);
  if (type == 5 || type == 6) play_unit_sound(g, kGunSoundTypes56, o);
  const s32 gun = row == kRow4 ? kGunTypeRow4 : kGunType;
  // A hit chance of 30 gives 1 for the remainders 0 to 29.
  const u8 hit = Rand_Next(g) % 100 < q->hit_chance ? 1 : 0;
  Gun_FireUnit(g, as_object(o), origin, dir, gun, hit, 0);
  w->since_shot = 0;
}

// Casts a probe from the unit's position to its target's and answers 1 when the query reports a
// collision. The target must be set.
GAME_BODY(Unit_IsLineBlocked, s32, UnitP o, RecordP r) {
  GuestFrame f(g);
  CollProbeP q = f.alloc<CollProbe>();
  RayQuery_Construct(g, q);
  // The fill wipes whatever the constructor stored, so each field the query needs has to be set
  // after it.
  guest_fill(q, 0, sizeof(CollProbe));
  UnitP target = r->target;
  q->start = o->pos;
  q->start.w = k_LineProbeW;
  q->end = target->pos;
  q->end.w = k_LineProbeW;
  Vec4_Subtract(g, q.at(&CollProbe::delta), target.at(&CombatUnit::pos), o.at(&CombatUnit::pos));
  q->length = Vec4_Length(g, q.at(&CollProbe::delta));
  q->hitDist = k_LineProbeMaxDistance;
  Vec4_Normalize(g, q.at(&CollProbe::dir), q.at(&CollProbe::delta));
  return Obj_QueryCollisionAlt(g, q, 0) != 0 ? 1 : 0;
}

// Fires on every fourth call. The shots themselves are passed with a hit value of 0; the object
// gets its MSG_HIT only when the salvo is complete.
GAME_BODY(Unit_FireAtObject, void, UnitP o, RecordP r, Ptr<WeaponSlot> w, s32 gun) {
  w->since_shot = static_cast<u8>(w->since_shot + 1);
  if (w->since_shot < 4) return;
  UnitP target = r->target;
  GuestFrame f(g);
  Vec4P dir = f.alloc<Vec4>();
  Vec4_Subtract(g, dir, target.at(&CombatUnit::pos), o.at(&CombatUnit::pos));
  Vec4_Normalize(g, dir, dir);
  Vec4_Scale(g, dir, dir, k_AntiObjectShotScale);
  Gun_FireUnit(g, as_object(o), o.at(&CombatUnit::pos), dir, gun, 0, 0);
  w->since_shot = 0;
  w->burst_shots = static_cast<u8>(w->burst_shots + 1);
  // The limit lies between 5 and 8 and is worked out again at each shot: a frame counter of 258
  // gives 2 + 5 = 7. The eighth shot is always enough.
  const s32 shots = static_cast<s32>(g_MissionWork->frame_counter & 3) + 5;
  if (static_cast<s8>(w->burst_shots) < shots) return;
  w->burst_shots = 0;
  Obj_Send(g, as_object(o), as_object(target), MSG_HIT, 0);
  // Dropping the target ends the attack. A new one must be set before the next call, which reads
  // it without a test.
  r->target = UnitP{};
}

// Answers the target held by the record in the unit's entity slot, or null for slots 0 and 1, a
// slot out of range or an inactive one.
GAME_BODY(Entity_GetRecordWord128, UnitP, UnitP o) {
  const s32 slot = o->entity_slot;
  if (slot < 2 || slot > kEntitySlots - 1 || !Entity_IsSlotActive(g, slot)) return UnitP{};
  return g_EntitySlots[slot]->record->target;
}

GAME_BODY(Unit_FireWeapons, void, UnitP o, RecordP r, Ptr<WeaponSlot> w, s8 kind, s8 row) {
  if (Config_GetByte335(g, g_Config.ptr()) != 0) return;
  const u8 state = g_MissionWork->state;
  if (state == MISSION_TRANSITION || state == MISSION_RESULT) return;
  if (r->event_flags & EVF_HOLD_FIRE) return;
  // The weapon routines rely on this test, as they use the record and target unchecked. It also
  // keeps kNoSlot from indexing the slot array below.
  if (!w->record || !r->target || r->target_slot == kNoSlot) return;
  const s32 t = r->target_slot;
  if (!Entity_IsPlayerSlot(g, t) && Entity_IsOutOfPlay(g, r->target, g_EntitySlots[t]->record) == 1) return;
  // The cast turns a negative kind into a large one, -1 into 255, so one comparison rejects both
  // ends.
  if (static_cast<u8>(kind) >= 8) return;

  switch (jump_case(g, g_UnitWeaponJumpTable, static_cast<u8>(kind),
                    {0x088de314, 0x088de268, 0x088de284, 0x088de2a0, 0x088de2b8, 0x088de2d0, 0x088de2ec, 0x088de304})) {
    case 0: break;
    case 1: Unit_WeaponGun(g, o, r, w, row); break;
    case 2: Unit_WeaponMissile(g, o, r, w, 2); break;
    case 3: Unit_WeaponFlak(g, o, r, w); break;
    case 4: Unit_WeaponEmitterSalvo(g, o, r, w); break;
    case 5: Unit_WeaponMissile(g, o, r, w, 5); break;
    case 6: Unit_WeaponBeam(g, o, r, w); break;
    case 7: Unit_WeaponChargedGun(g, o, r, w); break;
  }
}
