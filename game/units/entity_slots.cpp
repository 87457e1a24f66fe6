// The entity slot table: slot and side tests, the units' level tables, step machinery and
// slot upkeep.
#include "game/engine/config/config.h"
#include "game/units/ai_math.h"
#include "game/units/entity.h"

namespace {

bool entity_slots_multiplayer(Game g) { return Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER; }

// A slot number of the table, or kNoSlot for anything outside 0..254 (a script operand or a
// field of a damaged save must not index past the table).
s32 slot_number(s32 n) { return n >= 0 && n < kEntitySlots ? n : kNoSlot; }

s32 clamp_level(s32 level) { return level < 0 ? 0 : (level > kLevels - 1 ? kLevels - 1 : level); }

}  // namespace

GAME_BODY(Entity_IsSlotActive, s32, s32 n) {
  n = slot_number(n);
  if (n == kNoSlot) return 0;
  Ptr<EntitySlot> s = g_EntitySlots[n];
  const bool both = s->object && s->record;
  if (entity_slots_multiplayer(g)) return (n <= 3 ? bool(s->object) : both) ? 1 : 0;
  if (n == 0) return s->object ? 1 : 0;
  if (n == 1) return 0;
  return both ? 1 : 0;
}

GAME_BODY(Entity_IsPlayerSlot, s32, s32 n) {
  n = slot_number(n);
  if (entity_slots_multiplayer(g)) return n <= 3 && g_EntitySlots[n]->object ? 1 : 0;
  return n == 0 ? 1 : 0;
}

GAME_BODY(Entity_IsOutOfPlay, s32, UnitP o, RecordP r) {
  if (entity_slots_multiplayer(g) && o->entity_slot < 4) return 0;
  if (!r) return 1;
  const u8 state = r->state;
  return state == REC_WAITING || state == REC_DESTROYED || state == REC_REMOVED ? 1 : 0;
}

GAME_BODY(Entity_IsSlotOutOfPlay, s32, s32 n) {
  n = slot_number(n);
  if (n == kNoSlot) return 1;
  if (entity_slots_multiplayer(g)) {
    if (n <= 3) return 1;
  } else if (n == 1) {
    return 1;
  }
  if (!Entity_IsSlotActive(g, n)) return 1;
  Ptr<EntitySlot> s = g_EntitySlots[n];
  return Entity_IsOutOfPlay(g, s->object, s->record);
}

GAME_BODY(Entity_IsSlotValid, s32, UnitP o) {
  const s32 n = o->entity_slot;
  if (n < 1 || n > kEntitySlots - 1) return 0;
  RecordP r = g_EntitySlots[n]->record;
  return r && o->hit_points > 0 && (r->behaviour_flags & BEHF_HUD_TRACKED) ? 1 : 0;
}

GAME_BODY(Entity_FindSlotType, s32, UnitP o) {
  const s32 end = entity_scan_end();
  for (s32 i = 0; i < end; ++i) {
    Ptr<EntitySlot> s = g_EntitySlots[i];
    if (s->object != o) continue;
    // A slot without a record (the player's) has no parameter row to read.
    if (!s->record) return 0;
    return static_cast<s8>(s->record->param_row->hud_type);
  }
  return 0;
}

GAME_BODY(Entity_IsHostile, s32, UnitP a, UnitP b) {
  if (!b) return 0;
  const u32 flags = a->unit_flags;
  u32 side = 0;
  if (flags & UNITF_SIDE0) {
    side = UNITF_SIDE0;
  } else if (flags & UNITF_SIDE1) {
    side = UNITF_SIDE1;
  } else if (flags & UNITF_SIDE2) {
    side = UNITF_SIDE2;
  } else {
    return 0;
  }
  return b->unit_flags & side ? 0 : 1;
}

GAME_BODY(Entity_TestMask, s32, UnitP o, u32 mask) {
  const u32 slot = static_cast<u32>(static_cast<s32>(o->entity_slot));
  return (mask & slot) == (mask & g_MissionWork->frame_counter) ? 1 : 0;
}

GAME_BODY(Entity_CountInRadius, s32, UnitP o, f32 radius) {
  s32 count = 0;
  const s32 end = entity_scan_end();
  for (s32 i = 0; i < end; ++i) {
    if (!Entity_IsSlotActive(g, i)) continue;
    UnitP other = g_EntitySlots[i]->object;
    if (!Entity_IsHostile(g, o, other)) continue;
    if (Ai_IsWithinBox(g, o.at(&CombatUnit::pos), other.at(&CombatUnit::pos), radius)) ++count;
  }
  return count;
}

GAME_BODY(Entity_GetMissionRecord, u32, s32 kind, s32 row, u8 level) {
  if (level == kNoLevel) return 0;
  const u32 index = static_cast<u32>(row) * kLevels + level;
  if (static_cast<u32>(kind) > 7) return 0;
  // The image's table maps each kind to one of these blocks, in their code order: none, then
  // sections 1..7.
  const int block =
      jump_case(g, g_MissionRecordJumpTable, static_cast<u32>(kind),
                {0x088d24a4, 0x088d24ac, 0x088d24d4, 0x088d24f0, 0x088d2518, 0x088d2534, 0x088d2550, 0x088d256c});
  if (block == 0) return 0;
  const s32 section = block - 1;
  return g_MissionLevelTables->sections[section] + kLevelRecordSize[section] * index;
}

GAME_BODY(Entity_ResolveLevel, s32, s32 base) {
  if (base == kNoLevel) return kNoLevel;
  return clamp_level(base + Config_GetByte329(g, g_Config.ptr()) - 1);
}

GAME_BODY(Entity_OffsetLevel, s32, s32 level, s32 offset) {
  if (level == kNoLevel) return kNoLevel;
  return clamp_level(level + offset);
}

GAME_BODY(Entity_GetStepCommand, u32, RecordP r) {
  const u8 row = r->placement->route_row;
  const u8 step = r->step;
  // No route, or a step past the program's 32 commands (the step byte wraps): no command,
  // rather than a read into the next row or past the table.
  if (row == kNoRoute || step >= kRouteSteps) return kStepNone;
  return (g_MissionObjTables->routes + row)->steps[step];
}

GAME_BODY(Entity_IsType2Placement, s32, RecordP r) { return r->placement->type == 2 ? 1 : 0; }

GAME_BODY(Entity_SetStep, void, UnitP o, RecordP r, u32 step) {
  r->step = static_cast<u8>(step);
  Entity_ResetStepPhase(g, o, r);
}

GAME_BODY(Entity_AdvanceStep, void, UnitP o, RecordP r) {
  r->step = static_cast<u8>(r->step + 1);
  Entity_ResetStepPhase(g, o, r);
}

GAME_BODY(Entity_ResetStep, void, UnitP o, RecordP r) {
  r->step = 0;
  Entity_ResetStepPhase(g, o, r);
}

GAME_BODY(Entity_ResetStepPhase, void, UnitP o, RecordP r) {
  r->step_phase = 0;
  r->step_timer = 0;
}

GAME_BODY(Entity_MarkStepStarted, void, UnitP o, RecordP r) { r->step_phase = 1; }

GAME_BODY(Entity_MarkProgramDone, void, UnitP o, RecordP r) { r->state = REC_PROGRAM_DONE; }

GAME_BODY(Entity_ClearSlot, void, UnitP o, u32 unused) {
  // A unit that was never registered has no entry to clear (the table has no entry 255).
  const s32 n = slot_number(o->entity_slot);
  if (n == kNoSlot) return;
  g_EntitySlots[n]->object = UnitP{};
  g_EntitySlots[n]->record = RecordP{};
}

GAME_BODY(Entity_Noop, void, u32 a, u32 b) {}

GAME_BODY(Entity_EventFlagsChanged, s32, u32 unused, RecordP r, u32 mask) {
  if (!r) return 0;
  return (mask & r->event_flags) != (mask & r->prev_event_flags) ? 1 : 0;
}

GAME_BODY(Entity_ZeroVec4, void, u32 unused, Ptr<Vec4> dst) { *dst = Vec4{0.0f, 0.0f, 0.0f, 0.0f}; }
