// An NPC aircraft's binding to its mission data, the AI mode switch, the focus entity's claim
// on the attack sequence (one holder at a time, which can be asked to hand it over), and the
// held speed the player's code gives the aircraft it flies with.
#include "game/units/npc/npc_aircraft.h"
#include "game/units/unit_weapons.h"

// Binds the aircraft by following its placement to the instance and on to the parameter row, each
// lookup needing the one before. The weapon levels are resolved before the records they select,
// and the step descriptor is nulled so that an aircraft without a chosen step idles.
GAME_BODY(Npc_InitFlight, void, UnitP o, RecordP r, FlightP f, Ptr<MissionObjTables> tables, s32 index) {
  const Ptr<MissionPlacement> placement = tables->placements + index;
  r->placement = placement;
  const Ptr<UnitTypeInstance> instance = tables->instances[0] + placement->instance_row;
  r->instance = instance;
  const Ptr<AircraftParamRow> row = Ptr<AircraftParamRow>(g_MissionNpcTables->param_rows[0]) + instance->param_row;
  f->param_row = row;
  r->param_row = row.as<UnitParamRow>();
  r->class_record = g_MissionNpcTables->classes + row->common.class_index;
  r->owner_slot = f.addr();
  f->step_descriptor = 0;
  Npc_ResetManeuver(g, f);

  f->attack_level = static_cast<u8>(Entity_ResolveLevel(g, instance->attack_level));
  f->evasion_level = static_cast<u8>(Entity_ResolveLevel(g, instance->evasion_level));
  r->weapon1.level = static_cast<u8>(Entity_ResolveLevel(g, instance->weapon_level1));
  r->weapon1.record = Entity_GetMissionRecord(g, row->common.level_kind1, row->common.level_row1, r->weapon1.level);
  r->weapon2.level = static_cast<u8>(Entity_ResolveLevel(g, instance->weapon_level2));
  r->weapon2.record = Entity_GetMissionRecord(g, row->common.level_kind2, row->common.level_row2, r->weapon2.level);
  Entity_InitMissionRecord(g, r.at(&UnitRecord::weapon1));
  Entity_InitMissionRecord(g, r.at(&UnitRecord::weapon2));
  Unit_InitRecord(g, o, r, index);

  f->speed_mode = NPC_SPEED_CRUISE;
  f->word36 = 0;
  Npc_SetMode(g, r, f, NPC_MODE_ROUTE);
  r->speed = row->cruise_speed;
  f->pitch_authority = 0;
  f->yaw_step_limit = 0.0f;
}

// Resets the scales on every switch, even to the same mode, which discards whatever a sequence
// step had set.
GAME_BODY(Npc_SetMode, void, RecordP r, FlightP f, u8 mode) {
  f->ai_mode = mode;
  const f32 k = k_NpcAxisScale;
  f->axis_scale = Vec4{k, k, k, 0.0f};
  Entity_ResetAttack(g, r);
}

// Leaves step_descriptor alone, so a roll above every threshold can still repeat a step from an
// earlier sequence.
GAME_BODY(Npc_ResetManeuver, void, FlightP f) {
  f->sequence_phase = 0;
  f->cone_counter = 0;
  f->sequence_timer = 0;
  f->step_timer = 0;
  for (s32 i = 0; i < 4; ++i) f->step_params[i] = 0.0f;
}

GAME_BODY(Npc_TakeClaim, void, UnitP o, RecordP r, FlightP f) {
  r->action_flags |= ACTF_CLAIM;
  Entity_FocusSetClaimSlot(g, o->entity_slot);
  Npc_ResetManeuver(g, f);
}

// Answers yes when there is no holder, when the holder is out of play, or when the holder permits
// a handover and the asker is the nearest marked aircraft. The last case also changes the holder's
// record: its attack then ends between two steps, not at once.
GAME_BODY(Npc_MayClaim, s32, UnitP o, RecordP r) {
  (void)r;
  const s32 holder = Entity_FocusClaimSlot(g);
  if (holder == kNoSlot) return 1;
  if (Entity_IsSlotOutOfPlay(g, holder) != 0) return 1;
  // Read only after the tests for no holder and out of play.
  const RecordP hr = g_EntitySlots[holder]->record;
  if ((hr->action_flags & ACTF_HANDOVER_ALLOWED) && Entity_FocusNearestMarkedSlot(g) == o->entity_slot) {
    hr->action_flags |= ACTF_HANDOVER_REQUESTED;
    return 1;
  }
  return 0;
}

GAME_BODY(Npc_HoldSpeed, void, ObjectP unit, f32 speed) {
  const s32 slot = unit->entity_slot;
  if (Entity_IsSlotOutOfPlay(g, slot) != 0) return;
  const RecordP r = g_EntitySlots[slot]->record;
  // Has to precede the next line, which treats owner_slot as an NpcFlight.
  if (r->placement->type != PLACE_AIRCRAFT) return;
  FlightP(r->owner_slot)->speed_mode = NPC_SPEED_HOLD;
  r->speed = speed;
}

// Scales in place, w included, and returns the same pointer; d must not be zero.
GAME_BODY(Vec4_MulByRatio, Vec4P, Vec4P v, f32 d) {
  const f32 ratio = k_NpcRatioScale / d;
  v->x *= ratio;
  v->y *= ratio;
  v->z *= ratio;
  v->w *= ratio;
  return v;
}

GAME_BODY(Config_GetByte335, s8, ConfigP c) { return static_cast<s8>(c->byte335); }
