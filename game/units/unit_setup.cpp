// The set-up of a unit from its placement, common to every unit class (its position, scale,
// hit points, slot and name; every per-unit state field of its record and pose block; its
// registration in the slot table; the objects it carries and the sounds it starts; the
// per-class rules), and what it shares with the kill credit. A unit that comes back after
// destruction goes through the same set-up: record flag 0x800 and the attached object survive
// it, so that the attachments made once are not made twice.
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/replay/replay.h"
#include "game/units/focus_entity.h"
#include "game/units/unit_library.h"

namespace {

constexpr s16 kRespawnDelayStart = 150;
constexpr s8 kRespawnBudget = 10;
constexpr s8 kDeviceIdleLevel = 100;
constexpr u32 kModelRowBytes = 8;
constexpr u32 kContPrmRowBytes = sizeof(ContPrmRow);
constexpr u32 kAuxRowBytes = 16;
constexpr u32 kRow96Bytes = 96;

s32 unit_setup_class_id(RecordP r) { return r->class_record->class_id; }

Vec4 zero() { return Vec4{0.0f, 0.0f, 0.0f, 0.0f}; }

void init_device(Ptr<DeviceState> d) {
  d->counter = 0;
  d->sub_counter = 0;
  d->byte4 = 0;
  d->phase = 0;
  d->rising = 0;
  d->level = kDeviceIdleLevel;
}

// The collision mesh of the classes that carry one, by name.
void bind_collision_mesh(Game g, UnitP o, s32 c) {
  Ptr<const char> name{};
  if (c == 180 || c == 202 || c == 203 || c == 204) name = k_UnitMesh129Name;
  if (c == 228) name = k_UnitMesh130Name;
  if (c == 201) name = k_UnitMesh133Name;
  if (name) Obj_SetGlobalColliderMesh(g, as_object(o), Res_GetByName(g, name));
}

ObjectP spawn(Game g, s32 class_no, s16 subtype, ObjectP owner, u32 user_word) {
  return Obj_SpawnClass(g, class_no, subtype, Vec4P{}, Vec4P{}, owner, user_word);
}

// Placement type 9: the effect object of the row's attachment kind, kept in +184, and the
// replay event that recreates it.
void attach_type9(Game g, UnitP o, RecordP r) {
  const ObjectP self = as_object(o);
  const s8 kind = r->param_row->byte11;
  GuestFrame frame(g);
  const Ptr<AttachEventPayload> payload = frame.alloc<AttachEventPayload>();
  *payload = AttachEventPayload{};
  ObjectP parent{};
  auto keep = [&](ObjectP a) {
    r->attached_object = a.addr();
    return a;
  };
  auto param_b = [&](ObjectP a, f32 v) {
    if (a) Model_SetParamB(g, a, v);  // a failed spawn has no object to set
  };
  switch (kind) {
    case 0: {
      const ObjectP a = keep(spawn(g, 81, 1094, self, 0));
      param_b(a, k_UnitAttachParamA);
      Obj_SetFlags(g, self, 8);
      payload->code = 0x1046;
      payload->param = 100;
      break;
    }
    case 1:
      keep(spawn(g, 82, 0, self, 1));
      payload->code = 0x2000;
      payload->param = 1;
      break;
    case 2:
      if (r->flags & RECF_KEPT) break;
      keep(spawn(g, 83, 0, self, 0));
      Replay_RecordEvent(g, self, REPLAY_EV_KIND2_ATTACHED, 0, 0);
      r->flags |= RECF_KEPT;
      r->behaviour_flags |= BEHF_KIND2_ATTACHED;
      o->unit_flags |= UNITF_DOWN;
      break;
    case 3: {
      const ObjectP a = keep(spawn(g, 90, 1105, ObjectP{}, 0));
      param_b(a, k_UnitAttachParamB);
      payload->code = 0x3051;
      payload->param = 500;
      break;
    }
    case 5:
    case 6: {
      const ObjectP a = keep(spawn(g, 2, 1088, ObjectP{}, 0));
      param_b(a, k_UnitAttachParamA);
      Replay_PlaySound(g, 0x3000002b, o.at(&CombatUnit::pos), Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
      payload->code = 64;
      payload->param = 100;
      if (kind == 6) {
        const u8 parent_slot = r->instance.load<u8>(kInstanceParent);
        if (parent_slot != kNoSlot && parent_slot < kEntitySlots)
          parent = as_object(g_EntitySlots[parent_slot]->object);
      }
      break;
    }
    default: break;
  }
  const ObjectP attached(r->attached_object);
  if (!attached) return;
  attached->pos = parent ? parent->pos : o->pos;
  if (!payload->param) return;
  payload->x = attached->pos.x;
  payload->y = attached->pos.y;
  payload->z = attached->pos.z;
  Replay_RecordEvent(g, self, REPLAY_EV_ATTACHMENT, payload.addr(), sizeof(AttachEventPayload));
}

}  // namespace

GAME_BODY(Unit_InitRecord, void, UnitP o, RecordP r, s32 slot) {
  const Ptr<MissionPlacement> p = r->placement;
  const Ptr<UnitParamRow> row = r->param_row;
  const Ptr<UnitClassRecord> cls = r->class_record;
  const Ptr<UnitTypeInstance> instance = r->instance;
  const ObjectP obj = as_object(o);
  const s32 c = cls->class_id;

  r->flags &= RECF_KEPT;
  r->action_flags = 0;
  r->behaviour_flags = 0;
  Entity_InitUnitFlags(g, o, r);

  const f32 k1 = k_UnitPlaceOffset;
  o->pos = Vec4{p->pos_x + k1, p->pos_y, p->pos_z + k1, 0.0f};
  o->rotation = Vec4{p->rot_x, p->rot_y, p->rot_z, 0.0f};
  o->velocity = o->rotation;
  f32 scale = static_cast<f32>(cls->size) / k_UnitScaleDivisor;
  if (scale == 0.0f) scale = k_UnitDefaultScale;
  *o.at<Vec4>(kUnitScale) = Vec4{scale, scale, scale, 0.0f};
  // The unit's collision sphere takes the size its scale takes, as the networked aircraft's
  // creation gives both from one value: without it the sphere has no radius and no shot, missile
  // or probe can ever hit the unit.
  obj->coll_radius = scale;
  const u8 row96 = row.load<u8>(kParamRow96);
  o.store<u32>(kUnitRow96, row96 == 0xFF ? 0u : g_MissionNpcTables->rows96 + kRow96Bytes * row96);

  bind_collision_mesh(g, o, c);

  o->entity_slot = static_cast<s16>(slot);
  o->hit_points = row->base_hit_points;

  Vec4 home = *g_FocusFarPoint;
  home.y = o->pos.y;
  r->aim_point = home;
  r->anchor_point = home;
  r->assigned_target_slot = kNoSlot;
  r->behaviour_radius = k1;

  const Ptr<UnitPoseBlock> z = r->pose;
  *z.at<Vec4>(kPoseVec128) = zero();
  r->mount_angles = o->rotation;
  *z.at<Vec4>(kPoseVec144) = zero();
  r->pending_turn = zero();
  Mtx_Identity(g, z.at(&UnitPoseBlock::matrix));
  Mtx_Identity(g, z.at<Mtx>(kPoseRestMatrix));
  Mtx_FromEuler(g, z.at(&UnitPoseBlock::matrix), o->rotation.y, o->rotation.x, o->rotation.z);
  *z.at<Vec4>(kPoseVec160) = zero();

  r->target = UnitP{};
  r->target_slot = kNoSlot;
  r->target_time = 0;

  Unit_InitProgramState(g, r);
  Entity_ResetAttack(g, r);
  Entity_ResetStep(g, o, r);
  r->respawn_delay = kRespawnDelayStart;
  Unit_InitRespawnDelay(g, o, r);
  r->class_counter = 0;

  const u8 aux = instance.load<u8>(kInstanceAuxRow);
  o.store<u32>(kUnitAuxRow, aux == 0 ? 0u : *g_UnitAuxRows + kAuxRowBytes * aux);
  o.store<u32>(kUnitNameRow, c == 0 ? 0u : (*g_ContPrm).addr() + kContPrmRowBytes * static_cast<u32>(c));
  o->kill_value = row.load<u16>(kParamKillValue);
  if (Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER) {
    // Multiplayer awards no kill values: the row itself is cleared, for every unit of it.
    o->kill_value = 0;
    row.store<u16>(kParamKillValue, 0);
  }
  o->placement_byte30 = p->byte30;

  if (!(r->flags & RECF_KEPT)) r->attached_object = 0;
  r->turret_yaw = 0.0f;
  r->barrel_pitch = 0.0f;
  r->height_offset = 0.0f;
  r->marked_time = 0;
  r->respawn_budget = c == 229 ? 0 : kRespawnBudget;
  r->class_counter_a = -1;
  r->class_counter_b = 0;
  for (u8& s : r->linked_part_slots) s = 0xFF;

  r->event_flags = p->event_flags;
  if (r->event_flags & EVF_OBJ_FLAG_10) obj->flags |= OBJF_UNIT_EVENT_40000;
  if (r->event_flags & EVF_AIRBORNE) o->unit_flags |= UNITF_AIRBORNE;
  r->prev_event_flags = r->event_flags;
  r->timed_shots = 0;
  r->strike_timer = 0;
  r->sound_handle = -1;

  // A slot number past the table registers nothing.
  if (slot >= 0 && slot < kEntitySlots) {
    g_EntitySlots[slot]->object = o;
    g_EntitySlots[slot]->record = r;
  }

  Entity_SetReplayKind(g, o, r);
  Unit_SpawnAttachments(g, o, r);
  Unit_StartClassSounds(g, o, r);
  Entity_SetSoundKind(g, o, r);

  if (c == 173) Entity_FocusAddPairFirst(g, o->entity_slot);
  if (c == 218) Entity_FocusAddPairSecond(g, o->entity_slot);
  if (c == 167) Entity_FocusIncClass167Count(g);
  if (c == 215) Entity_FocusSetSpecialSlot(g, o->entity_slot);
  const s8 mission = g_MissionWork->mission_index;
  if ((mission == 24 || mission == 25) && (c == 167 || c == 168)) r->behaviour_flags |= BEHF_HUD_TRACKED;

  Unit_InitPulseState(g, z.at(&UnitPoseBlock::pulse));
  Unit_InitCycleState(g, z.at(&UnitPoseBlock::cycle));

  if (p->type == 2) Obj_SetFlags(g, obj, OBJF_UNIT_2000000);
  if (r->event_flags & EVF_OBJ_FLAG_2000000) Obj_SetFlags(g, obj, OBJF_UNIT_2000000);
  Obj_SetFlags(g, obj, OBJF_UNIT_8000000);
  if (row.load<u16>(kParamKillValue) == 0 && (p->type == PLACE_STAGE_TARGET || p->type == 9))
    Obj_ClearFlags(g, obj, OBJF_UNIT_8000000);
  if (r->event_flags & EVF_NO_KILL_FLAG) Obj_ClearFlags(g, obj, OBJF_UNIT_8000000);
}

GAME_BODY(Unit_InitRespawnDelay, void, UnitP unused, RecordP r) {
  // Frames by respawn code; codes 0 and 4 keep the delay the caller set.
  constexpr s16 kDelay[8] = {0, 3600, 1800, 1800, 0, 1800, 5400, 1200};
  const u32 code = (r->placement->activation >> 4) & 7u;
  if (kDelay[code]) r->respawn_delay = kDelay[code];
}

GAME_BODY(Unit_InitProgramState, void, RecordP r) {
  r->state = r->placement->route_row == kNoRoute ? REC_PROGRAM_DONE : REC_RUNNING;
}

GAME_BODY(Entity_ResetAttack, void, RecordP r) {
  r->attack_substate = 0;
  r->attack_timer = 0;
}

GAME_BODY(Unit_InitPulseState, void, Ptr<DeviceState> d) { init_device(d); }

GAME_BODY(Unit_InitCycleState, void, Ptr<DeviceState> d) { init_device(d); }

GAME_BODY(Unit_LatchFlags, void, UnitP unused, RecordP r) {
  if (r) r->prev_event_flags = r->event_flags;
}

GAME_BODY(Unit_FileInit, void, s32 initialise, s32 priority) {
  if (initialise != 1 || priority != 0xffff) return;
  const f32 k = k_UnitFarPoint;
  *g_FocusFarPoint = Vec4{k, 0.0f, k, 0.0f};
}

GAME_BODY(Unit_FileCtor, void) { Unit_FileInit(g, 1, 0xffff); }

GAME_BODY(Unit_StartClassSounds, void, UnitP o, RecordP r) {
  const s32 c = unit_setup_class_id(r);
  const Vec4P pos = o.at(&CombatUnit::pos);
  if (c == 97) Replay_PlaySound(g, 0x30000092, pos, Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
  if (c == 165) r->sound_handle = Replay_PlaySound(g, 0x03000004, pos, Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
}

GAME_BODY(Unit_SpawnAttachments, void, UnitP o, RecordP r) {
  constexpr u8 kModelRowGroundBound = 133;
  constexpr u8 kBeamWeaponKind = 6;
  const ObjectP self = as_object(o);
  const u8 type = r->placement->type;
  const s32 c = unit_setup_class_id(r);

  // A: the companion object of type-5 units, once.
  if (type == 5 && !(r->flags & RECF_KEPT)) {
    const u8 model = r->class_record->model_row;
    if (c == 201) {
      spawn(g, 87, 0, self, 0);
    } else if (model <= kModelRowGroundBound) {
      spawn(g, 77, 0, self, *g_ModelPrm + kModelRowBytes * model);
    }
    r->flags |= RECF_KEPT;
  }

  // B: the beam object of a type-3 unit whose first weapon is the beam.
  if (type == 3 && static_cast<u8>(r->param_row->level_kind1) == kBeamWeaponKind && c != 30 && c != 31 && c != 233) {
    const ObjectP beam = spawn(g, 88, 0, self, 5);
    r->attached_object = beam.addr();
    o->velocity = Vec4{0.0f, k_UnitBeamRise, 0.0f, 0.0f};
    if (beam) {
      beam->pos = o->pos;
      beam->rot2 = o->pos;
    }
  }

  // C: the type-4 object chosen by the mission script's section 10, once. The object reads
  // its byte from this frame while it is created.
  if (type == 4 && !(r->flags & RECF_KEPT)) {
    GuestFrame frame(g);
    const Ptr<u8> variant = frame.alloc<u8>();
    *variant = 0;
    const u32 container = g_MissionScript->container;
    if (load<s16>(container + 40) != 0) {
      const u32 w = *g_MissionScript->section10;
      bool make = true;
      if (w & 0x1) {
        *variant = 0;
      } else if (w & 0x2) {
        *variant = 1;
      } else {
        make = false;
      }
      if (make) spawn(g, 78, 0, self, variant.addr());
    }
    r->flags |= RECF_KEPT;
  }

  // D: the effect objects of type-9 units.
  if (type == 9) attach_type9(g, o, r);

  // E and F: class objects.
  if (c == 97) spawn(g, 82, 0, self, 4);
  if (c == 173 || c == 215) r->attached_object = spawn(g, 85, 0, self, 0).addr();
}

GAME_BODY(Entity_MarkPlayerKill, void, UnitP o) { o->unit_flags |= UNITF_PLAYER_KILL; }

GAME_BODY(Entity_AddKillValue, void, ConfigP c, u32 amount) { c->kill_value_total += amount; }

GAME_BODY(Entity_NotifyPlayerKill, void, AircraftP b) {
  b->state_flags |= PLS_UNIT_KILL;
  b->notice_timer_2 = k_UnitKillNoticeTime;
}
