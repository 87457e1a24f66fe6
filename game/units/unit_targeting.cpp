// A unit's current target (record +128 and its slot +132): the upkeep every update, dropping a
// target that is gone, and the choice of a new one (an assigned slot, the player under a
// limit of attackers, then the first or the nearest acceptable unit); the default aim point.
#include "game/mission/radio.h"
#include "game/replay/replay.h"
#include "game/units/focus_entity.h"
#include "game/units/unit_library.h"

namespace {

constexpr u32 kGoneFlags = UNITF_OUT_OF_PLAY | UNITF_RULE_400000 | UNITF_DOWN;
constexpr s16 kWeakHitPoints = 150;  // airborne side-0x4 units leave targets weaker than this
constexpr s16 kTargetTimeMax = 32767;
constexpr s16 kPlayerRetarget = 601;  // updates after which a side-0x2 aircraft turns back to the player
constexpr s16 kPlayerHold = 2700;     // updates a side-0x2 aircraft stays on the player
constexpr s32 kBusyAttackers = 2;
constexpr s32 kPlayerSlotsMp = 4;            // multiplayer: the players' slots 0..3
constexpr u32 kPlayerFarEngage = 0x4000000;  // on the player's object: units engage from further

bool airborne(UnitP u) { return u->unit_flags & UNITF_AIRBORNE; }

// The kind test: the candidate's own airborne flag against the unit's target kinds.
bool kind_ok(RecordP r, UnitP candidate) {
  const u8 kinds = r->param_row->target_kinds;
  return airborne(candidate) ? (kinds & TKIND_AIRBORNE) : (kinds & TKIND_GROUND);
}

bool shares(u32 a, u32 b, u32 bit) { return (a & bit) && (b & bit); }
// Side test S2: not both of side 0x4, not both of side 0x2.
bool sides_ok2(UnitP u, UnitP c) {
  return !shares(u->unit_flags, c->unit_flags, UNITF_SIDE0) && !shares(u->unit_flags, c->unit_flags, UNITF_SIDE1);
}
// Side test S3: S2 and not both of side 0x8.
bool sides_ok3(UnitP u, UnitP c) { return sides_ok2(u, c) && !shares(u->unit_flags, c->unit_flags, UNITF_SIDE2); }

void set_target(RecordP r, s32 slot) {
  r->target = g_EntitySlots[slot]->object;
  r->target_slot = static_cast<u8>(slot);
}
void clear_target(RecordP r) {
  r->target = UnitP{};
  r->target_slot = kNoSlot;
}
// The player as the target, as an attacker the focus entity does not count.
void target_player(RecordP r) {
  r->target = as_unit(*g_PlayerTransform);
  r->target_slot = kPlayerSlot;
  r->flags |= RECF_UNCOUNTED;
}

f32 distance(Game g, UnitP a, UnitP b) {
  GuestFrame frame(g);
  const Vec4P d = frame.alloc<Vec4>();
  Vec4_Subtract(g, d, b.at(&CombatUnit::pos), a.at(&CombatUnit::pos));
  return Vec4_Length(g, d);
}

// Multiplayer: an assigned player slot, else the players' slots round-robin after the last.
void select_multiplayer(Game g, UnitP o, RecordP r) {
  const u8 assigned = r->assigned_target_slot;
  if (assigned != kNoSlot && Entity_IsPlayerSlot(g, assigned)) {
    set_target(r, assigned);
    return;
  }
  s32 n = r->target_slot;
  clear_target(r);
  const s32 steps = 2 * *g_EntityCount;
  for (s32 step = 0; step < steps; ++step) {
    n = n + 1 >= kPlayerSlotsMp ? 0 : n + 1;
    if (n == o->entity_slot || !Entity_IsSlotActive(g, n)) continue;
    const UnitP c = g_EntitySlots[n]->object;
    if (Entity_IsOutOfPlay(g, c, g_EntitySlots[n]->record)) continue;
    if ((c->unit_flags & kGoneFlags) || !sides_ok3(o, c) || !kind_ok(r, c)) continue;
    set_target(r, n);
    return;
  }
}

// Single play, step 3: the player as the target while few enough others attack it. True when
// the player was taken.
bool attack_player(Game g, UnitP o, RecordP r) {
  const f32 range = (*g_PlayerTransform)->frame_flags & kPlayerFarEngage ? f32(k_UnitPlayerRangeSpecial)
                                                                         : r->param_row->engagement_range;
  if (!(o->player_distance < range)) return false;
  const bool low_level = r->weapon1.level <= 1;
  const s32 limit = low_level ? 1 : 2;
  if (Entity_FocusCountAttackers(g, o, kPlayerSlot) >= limit) return false;
  r->target = as_unit(*g_PlayerTransform);
  r->target_slot = kPlayerSlot;
  if (low_level && Entity_FocusCountAttackers(g, o, kPlayerSlot) > 0) r->flags |= RECF_UNCOUNTED;
  const u8 type = r->placement->type;
  if (Entity_TestMask(g, o, 31) && airborne(o) && (type == PLACE_AIRCRAFT || type == 7)) {
    GuestFrame frame(g);
    const Ptr<UnitEventRecord> event = frame.alloc<UnitEventRecord>();
    Radio_ClearUnitEvent(g, event);
    if (r->flags & RECF_PLAYER_NEAR) event->flags |= UNITEV_PLAYER_NEAR;
    Radio_OnUnitEvent(g, RADIO_UNIT_ATTACKS_PLAYER, event.addr());
  }
  return true;
}

}  // namespace

GAME_BODY(Entity_UpdateTargeting, void, UnitP o, RecordP r) {
  if (!r->weapon1.record && !r->weapon2.record) return;
  // The count stops at its largest value: a wrap would turn the scan's time tests around.
  if (r->target_time < kTargetTimeMax) r->target_time = static_cast<s16>(r->target_time + 1);
  const u8 s = r->target_slot;
  if (Entity_IsPlayerSlot(g, s)) return;
  bool drop = s == kNoSlot || !r->target;
  if (!drop) {
    const UnitP t = r->target;
    drop = Entity_IsOutOfPlay(g, t, g_EntitySlots[s]->record) ||
           ((o->unit_flags & UNITF_AIRBORNE) && (o->unit_flags & UNITF_SIDE0) && t->hit_points < kWeakHitPoints) ||
           (t->unit_flags & kGoneFlags);
  }
  if (!drop) return;
  clear_target(r);
  if (Entity_TestMask(g, o, 31)) Entity_AcquireTarget(g, o, r);
}

GAME_BODY(Entity_RefreshTarget, void, UnitP o, RecordP r) {
  Entity_UpdateTargeting(g, o, r);
  const u8 s = r->target_slot;
  if (s == kNoSlot || g_EntitySlots[s]->object->hit_points < 1) {
    Entity_AcquireTarget(g, o, r);
    return;
  }
  if (!Entity_TestMask(g, o, 63)) return;
  const f32 d = s == kPlayerSlot ? o->player_distance : distance(g, o, g_EntitySlots[s]->object);
  if (r->param_row->engagement_range < d) Entity_AcquireTarget(g, o, r);
}

GAME_BODY(Entity_AcquireTarget, void, UnitP o, RecordP r) {
  Entity_SelectTarget(g, o, r);
  if (!o->replay_kind || !r->target || !Replay_IsRecording(g)) return;
  GuestFrame frame(g);
  const Ptr<s16> id = frame.alloc<s16>();
  *id = static_cast<s16>(Replay_GetObjectId(g, as_object(r->target)));
  Replay_RecordEvent(g, as_object(o), REPLAY_EV_TARGET, id.addr(), sizeof(s16));
}

GAME_BODY(Entity_SelectTarget, void, UnitP o, RecordP r) {
  if (Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER) {
    select_multiplayer(g, o, r);
    return;
  }
  const u8 previous = r->target_slot;
  clear_target(r);
  r->flags &= ~RECF_UNCOUNTED;

  const u8 assigned = r->assigned_target_slot;
  if (assigned != kNoSlot && Entity_IsSlotActive(g, assigned)) {
    const UnitP c = g_EntitySlots[assigned]->object;
    if (!Entity_IsOutOfPlay(g, c, g_EntitySlots[assigned]->record) && sides_ok2(o, c) && kind_ok(r, c)) {
      set_target(r, assigned);
      return;
    }
  }

  const bool side1 = o->unit_flags & UNITF_SIDE1;
  if (side1 && (r->param_row->target_kinds & TKIND_AIRBORNE) && attack_player(g, o, r)) return;

  const bool hunter = airborne(o) && side1;  // an aircraft of side 0x2: the player is its default
  const bool nearest = r->event_flags & EVF_NEAREST_TARGET;
  constexpr s32 kFirstScanned = 2;
  if (*g_EntityCount >= 3) {
    f32 best = k_UnitNearestStart;
    const f32 range = r->param_row->engagement_range;
    const s32 end = entity_scan_end();
    for (s32 n = kFirstScanned; n < end; ++n) {
      if (hunter) {
        const bool back = previous != kPlayerSlot && r->target_time >= kPlayerRetarget;
        if (back || (previous == kPlayerSlot && r->target_time < kPlayerHold)) {
          target_player(r);
          if (back) r->target_time = 0;
          return;
        }
      }
      if (n == o->entity_slot || !Entity_IsSlotActive(g, n)) continue;
      const UnitP c = g_EntitySlots[n]->object;
      const RecordP cr = g_EntitySlots[n]->record;
      if (Entity_IsOutOfPlay(g, c, cr)) continue;
      if ((c->unit_flags & (UNITF_OUT_OF_PLAY | UNITF_RULE_400000)) || (cr->event_flags & EVF_NOT_A_TARGET)) continue;
      if (!sides_ok2(o, c)) continue;
      if (airborne(o)) {
        if ((o->unit_flags & UNITF_SIDE0) && c->hit_points < kWeakHitPoints) continue;
        if (Entity_FocusCountAttackers(g, o, n) >= kBusyAttackers) continue;
      }
      if (!kind_ok(r, c)) continue;
      const f32 d = distance(g, o, c);
      if (d > range) continue;
      if (nearest) {
        if (d < best) {
          best = d;
          set_target(r, n);
          r->target_time = 0;
        }
        continue;
      }
      set_target(r, n);
      r->target_time = 0;
      return;
    }
  }
  if (nearest) return;
  if (hunter) {
    target_player(r);
  } else {
    clear_target(r);
  }
}

GAME_BODY(Entity_AimAtPlayer, void, UnitP o, Ptr<Vec4> out) {
  const Ptr<AltitudeBand> band = g_MissionScript->altitude_band;
  const f32 mid = (band->floor + band->ceiling) / k_UnitAimBandDivisor;
  if (Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER) {
    const Ptr<MissionHeader> h = g_MissionScript->header;
    const f32 k = k_UnitAimAreaOffset;
    *out = Vec4{k + h->area_centre_x, mid, k + h->area_centre_z, 0.0f};
    return;
  }
  Vec4 aim = (*g_PlayerTransform)->pos;
  aim.y += k_UnitAimRaise;
  if (aim.y < band->floor) aim.y = mid;
  *out = aim;
}
