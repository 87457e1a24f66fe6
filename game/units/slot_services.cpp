// The slot services of missions and battle modes.
#include "game/units/slot_services.h"

#include "game/mission/mission.h"
#include "game/multiplayer/net_stats.h"

namespace {

// Record flag 0x2 of a slot spawned for a match: with it the unit's missiles are held back
// (in play mode 2 the missile routine fires none; RECF_RESTRAINED of the weapons). A unit
// spawned with the respawn setting fires freely.
constexpr u32 RECF_MATCH_RESTRAINED = 0x2;
// Cleared from a unit's flags when it is re-sided: destroyed by the player, damaged, hit.
constexpr u32 kResideClearedFlags = UNITF_PLAYER_KILL | UNITF_DAMAGED | UNITF_HIT;
constexpr u32 kSideBits = UNITF_SIDE0 | UNITF_SIDE1 | UNITF_SIDE2;
// Event flags of objective slot D that the side states set and clear.
constexpr u32 kObjectiveEventA = 0x80;
constexpr u32 kObjectiveEventB = 0x8000;

bool in_table(s32 n) { return static_cast<u32>(n) < static_cast<u32>(kEntitySlots); }

Ptr<s16> counter(s32 k) { return g_MissionWork.at(&MissionWork::counters).begin() + k; }

// The record of a slot the level services may change: not a player's, with object and record.
RecordP level_record(s32 n) {
  if (n < 4 || n >= kEntitySlots) return RecordP{};
  const EntitySlot s = *g_EntitySlots[n];
  return s.object ? s.record : RecordP{};
}

// Sets a weapon slot's level byte and fetches its record again for that level; a slot without
// a record is left alone.
void relevel(Game g, Ptr<WeaponSlot> w, s8 kind, s8 row, u8 level) {
  if (!w->record) return;
  w->level = level;
  w->record = Entity_GetMissionRecord(g, kind, row, level);
}

void set_restraint(RecordP r, s32 respawn) {
  if (respawn == 0)
    r->flags = r->flags | RECF_MATCH_RESTRAINED;
  else
    r->flags = r->flags & ~RECF_MATCH_RESTRAINED;
}

}  // namespace

GAME_BODY(Entity_SetSlotLevel, void, s32 n, s32 level) {
  const RecordP r = level_record(n);
  if (!r) return;
  const u8 l = static_cast<u8>(level < 0 ? 0 : level > 3 ? 3 : level);
  const UnitParamRow p = *r->param_row;
  relevel(g, r.at(&UnitRecord::weapon1), p.level_kind1, p.level_row1, l);
  relevel(g, r.at(&UnitRecord::weapon2), p.level_kind2, p.level_row2, l);
}

GAME_BODY(Entity_RaiseSlotLevel, void, s32 n) {
  const RecordP r = level_record(n);
  if (!r) return;
  const UnitParamRow p = *r->param_row;
  auto raised = [](u8 level) { return static_cast<u8>(static_cast<u8>(level + 1) >= 4 ? 3 : level + 1); };
  relevel(g, r.at(&UnitRecord::weapon1), p.level_kind1, p.level_row1, raised(r->weapon1.level));
  relevel(g, r.at(&UnitRecord::weapon2), p.level_kind2, p.level_row2, raised(r->weapon2.level));
}

GAME_BODY(Entity_SetSharedValue, void, f32 value) { *g_EntitySharedValue = value; }
GAME_BODY(Entity_GetSharedValue, f32) { return *g_EntitySharedValue; }

GAME_BODY(Entity_SetCounterPair, void, s32 value) {
  *counter(kCounterPairA) = static_cast<s16>(value);
  *counter(kCounterPairB) = static_cast<s16>(value);
}

GAME_BODY(Entity_GetSideFlags, s32) {
  return (*counter(kSideEventLatch) != 0 ? 1 : 0) | (*counter(kSideEventLatch + 1) != 0 ? 2 : 0);
}

// The latch follows the event value at every count, so an event counts once per change of the
// value to 1.
GAME_BODY(Entity_CountSideEvents, s32, s32 side) {
  if (side != 0 && side != 1) return 0;
  const Ptr<s16> value = counter(kSideEventValue + side);
  const Ptr<s16> latch = counter(kSideEventLatch + side);
  const Ptr<s16> count = counter(kSideEventCount + side);
  if (*value == 1 && *latch == 0) {
    *count = static_cast<s16>(static_cast<u16>(*count) + 1);
    NetStats_ShareTeamAward(g, side);
  }
  *latch = *value;
  return *count;
}

GAME_BODY(Entity_SlotIndex, s32, s32 n) { return n; }

GAME_BODY(Entity_SlotObject, UnitP, s32 n) {
  n = Entity_SlotIndex(g, n);
  if (!in_table(n)) return UnitP{};
  return g_EntitySlots[n]->object;
}

GAME_BODY(Entity_SetSlotStep, void, s32 n, s32 step) {
  n = Entity_SlotIndex(g, n);
  if (!in_table(n)) return;
  MScript_OpUnitSetRoute(g, static_cast<u8>(n), static_cast<u8>(step));
}

// The game writes placement n whatever n is; a number past the table or the mission's
// placements does nothing here.
GAME_BODY(Entity_SpawnSlot, void, s32 n, s32 mode, s32 respawn) {
  n = Entity_SlotIndex(g, n);
  if (!in_table(n) || n >= *g_EntityCount) return;
  const u8 code = mode == 1 ? 1 : mode == 2 ? 2 : 0;
  (g_MissionObjTables->placements + n)->side = code;

  const UnitP o = g_EntitySlots[n]->object;
  if (o) {
    if (const RecordP r = g_EntitySlots[n]->record) set_restraint(r, respawn);
    u32 flags = o->unit_flags & ~kResideClearedFlags & ~kSideBits;
    if (mode == 0) flags |= UNITF_SIDE0;
    if (mode == 1) flags |= UNITF_SIDE1;
    if (mode == 2) flags |= UNITF_SIDE2;
    o->unit_flags = flags;
    return;
  }
  Mission_ActionSpawn(g, static_cast<u8>(n));
  // A full object pool leaves the slot without a record: only the placement was written.
  if (const RecordP r = g_EntitySlots[n]->record) set_restraint(r, respawn);
}

GAME_BODY(Entity_SetSideUnitsState, void, s32 side, s32 state) {
  const s32* slots = kSideSlots[side == 1 ? 1 : 0];
  const s32 a = slots[0], b = slots[1], c = slots[2], d = slots[3];
  const RecordP rec_d = g_EntitySlots[d]->record;
  switch (state) {
    case 0:
      if (const UnitP o = g_EntitySlots[a]->object; o && o->hit_points >= 0) o->hit_points = 0;
      Entity_SetSlotStep(g, b, 4);
      Entity_SetSlotStep(g, c, 4);
      if (rec_d) {
        rec_d->event_flags = rec_d->event_flags & ~kObjectiveEventA;
        rec_d->event_flags = rec_d->event_flags & ~kObjectiveEventB;
      }
      break;
    case 1:
      Entity_SetSlotStep(g, b, 8);
      Entity_SetSlotStep(g, c, 8);
      break;
    case 2:
      if (const RecordP r = g_EntitySlots[a]->record) r->respawn_delay = 0;
      Entity_SetSlotStep(g, b, 2);
      Entity_SetSlotStep(g, c, 2);
      if (rec_d) {
        rec_d->event_flags = rec_d->event_flags | kObjectiveEventA;
        rec_d->event_flags = rec_d->event_flags | kObjectiveEventB;
      }
      break;
    default: break;
  }
}
