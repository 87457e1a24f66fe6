// The NPC aircraft's class handler. Creation carves the record and the pose block out of two
// passive objects and binds the aircraft to its placement; each update (30 Hz in both frame-rate
// modes) runs the mode selection, the mode's routine, the turn and speed steps and the move,
// reports the player's lock-on and missiles to the radio, and handles destruction, removal and
// return; a hit lowers the hit points, counts the player's kills and reports to the radio.
//
// All state lives in guest memory: the 60 FPS mode re-runs the update from a saved context.
#include "game/hud/hud.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/units/special_units.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_model.h"

#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"

namespace {

constexpr u32 kNpcPlanePassiveData = 32;        // a passive object's data block
constexpr u32 kNpcPlaneCreateFlags = 0x200020;  // object flags (+136) of every aircraft
constexpr u16 kNpcPlaneSubtype = 3;
constexpr u32 kPairedClassFlags = UNITF_OUT_OF_PLAY | UNITF_RULE_400000;
constexpr u32 kNpcPlaneHiddenFlags = 0x80000000 | UNITF_VISIBLE;
constexpr u32 kNpcPlaneOneUpdateFlags = UNITF_ATTACKED | UNITF_LOCKED_ON | UNITF_MISSILE_TARGET;
constexpr s16 kNpcPlaneHitsIgnoredFrom = 30000;  // hit points read unsigned
constexpr s16 kNpcPlaneKindGun = -1;
constexpr s16 kNpcPlaneKind28 = 28;
constexpr s16 kCountMax = 32767;
constexpr u8 kLastOverlayModel = 56;  // models up to this one, and kOverlayModel, get a HUD overlay
constexpr u8 kOverlayModel = 132;
constexpr u8 kFirstHiddenModel = 134;

constexpr s16 kClass173 = 173, kClass180 = 180, kClass215 = 215, kClass228 = 228;
constexpr s8 kMissionLift = 3;  // mission index whose class-180 unit refuses hits

// Radio codes of the aircraft.
constexpr s32 RADIO_LOCKED_ON = 13;
constexpr s32 RADIO_MISSILE_ON = 16;
constexpr s32 RADIO_PLAYER_HIT = 19;
constexpr s32 RADIO_PLAYER_KILL = 22;
constexpr s32 RADIO_ENEMY_DOWN = 30;
constexpr s32 RADIO_ALLY_FINE = 31;
constexpr s32 RADIO_ALLY_DAMAGED = 32;
constexpr s32 RADIO_ALLY_CRITICAL = 33;
constexpr s32 RADIO_ALLY_DOWN = 34;

// Respawn answers of Entity_TickRespawn.
constexpr s32 kNpcPlaneRespawnNow = 1;
constexpr s32 kNpcPlaneRespawnWaiting = 2;

Ptr<UnitClassRecord> npc_plane_class_of(RecordP r) { return r->class_record; }

// Reports an event with the aircraft's speed and class id (and the counter) to the radio.
void report(Game g, RecordP r, s32 code, u32 flags = 0, s16 counter = 0) {
  GuestFrame frame(g);
  const Ptr<UnitEventRecord> event = frame.alloc<UnitEventRecord>();
  Radio_ClearUnitEvent(g, event);
  event->flags |= flags;
  event->counter = counter;
  event->speed = r->speed;
  event->class_id = npc_plane_class_of(r)->class_id;
  Radio_OnUnitEvent(g, code, event.addr());
}

bool npc_plane_is_player(ObjectP o) { return o == *g_PlayerTransform; }

void npc_plane_create(Game g, UnitP o, NpcWorkP w) {
  if (!unit_create_blocks(g, o, w)) return;
  const RecordP r = w->record;
  const FlightP f = w.at(&NpcWork::flight);
  const Ptr<UnitSpawnParam> param(o.as<GameObject>()->user_word);
  Npc_InitFlight(g, o, r, f, param->tables, *param->index);
  Entity_InitRespawn(g, o, r);
  if (param->position) o->pos = *param->position;

  Obj_SetSubtype(g, as_object(o), kNpcPlaneSubtype);
  Obj_SetModelKind(g, as_object(o), Unit_HasModel(g, o, r) ? 1 : 0);
  Obj_SetFlags(g, as_object(o), kNpcPlaneCreateFlags);
  const Ptr<UnitClassRecord> c = npc_plane_class_of(r);
  Unit_SelectModel(g, o, r, c->model_row, -1, r->placement->side);

  const s16 id = c->class_id;
  if (id == kClass228 && Mission_IsPlayerMountMode0(g) == 1) r->flags |= NPCF_MOUNT_MODE0;
  if (id == kClass173 || id == kClass215) {
    r->pose.store<u8>(kNpcPosePairPhase, static_cast<u8>((2 * o->entity_slot) % 16));
    o->unit_flags |= kPairedClassFlags;
    r->flags |= NPCF_PAIRED_CLASS;
  }
  if (o->pos.y == 0.0f) Entity_PlaceOnGround(g, o, r);
  Unit_FindModelNodes(g, o, r);
  if (o->unit_flags & UNITF_SIDE1) r->flags |= NPCF_GUN_KILL;
  if (c->model_row <= kLastOverlayModel || c->model_row == kOverlayModel) Hud_CreatePeerOverlay(g, as_object(o));
}

void run_ai_mode(Game g, UnitP o, RecordP r, FlightP f) {
  const u8 mode = f->ai_mode;
  if (mode > NPC_MODE_HEAD_ON) {
    Npc_AttackStep(g, o, r, f);
    return;
  }
  switch (
      jump_case(g, g_NpcAiModeTable, mode, {0x088e7e60, 0x088e7ed0, 0x088e7ef4, 0x088e7f18, 0x088e7f3c, 0x088e7f60})) {
    case 0:
      if (r->state == REC_PROGRAM_DONE) Npc_AttackStep(g, o, r, f);
      if (r->state == REC_RUNNING) Npc_RunManeuver(g, o, r, f);
      break;
    case 1: Npc_ModeAltitude(g, o, r, f); break;
    case 2: Npc_ModeReturnToArea(g, o, r, f); break;
    case 3: Npc_ModeAttack(g, o, r, f); break;
    case 4: Npc_ModeEvade(g, o, r, f); break;
    case 5: Npc_ModeHeadOnPass(g, o, r, f); break;
  }
}

// The player's lock-on and missiles on this aircraft, told to the radio.
void npc_plane_report_threats(Game g, UnitP o, RecordP r) {
  const ObjectP locked = Obj_FromHandle(g, g_ObjectTable.ptr(), g_PlayerAircraft->target_handle);
  if (locked != as_object(o) || !(o->unit_flags & UNITF_SIDE1)) return;
  if (o->unit_flags & UNITF_MISSILE_TARGET) {
    if (Entity_TestMask(g, o, 63) && (Rand_Next(g) & 3) == 0) report(g, r, RADIO_MISSILE_ON);
  } else if (o->unit_flags & UNITF_LOCKED_ON) {
    report(g, r, RADIO_LOCKED_ON, 0, r->locked_time);
  }
}

// Back at once or after the respawn delay, with the placement's own slot.
void npc_plane_come_back(Game g, UnitP o, RecordP r, FlightP f) {
  Npc_InitFlight(g, o, r, f, g_MissionObjTables.ptr(), o->entity_slot);
  if (Unit_HasModel(g, o, r)) Obj_SetModelKind(g, as_object(o), 1);
}

void npc_plane_update(Game g, UnitP o, NpcWorkP w) {
  const RecordP r = w->record;
  if (!r) return;  // created without its blocks
  const FlightP f = w.at(&NpcWork::flight);
  if (!Entity_IsOutOfPlay(g, o, r) && Entity_IsAwake(g, o, r)) {
    Npc_Class180LiftStep(g, o, r);
    Npc_SelectMode(g, o, r, f);
    Entity_UpdateTargeting(g, o, r);
    r->aim_mode = NPC_NO_MANEUVER;
    run_ai_mode(g, o, r, f);
    Unit_ShieldByMarkedDevice(g, o, r);
    Npc_AttitudeStep(g, o, r, f);
    Npc_SpeedStep(g, o, r, f);
    Vec4_Add(g, o.at(&CombatUnit::pos), o.at(&CombatUnit::pos), o.at(&CombatUnit::velocity));
    if (o->unit_flags & UNITF_LOCKED_ON) {
      // The count stops at its largest value: a wrap would report a negative count.
      if (r->locked_time < kCountMax) r->locked_time = static_cast<s16>(r->locked_time + 1);
    } else {
      r->locked_time = 0;
    }
    npc_plane_report_threats(g, o, r);
    o->unit_flags &= ~kNpcPlaneOneUpdateFlags;
    r->action_flags &= ~ACTF_MATCH_PLAYER_SPEED;
    Npc_Class180Attitude(g, o, r);
    Unit_LaunchAtSlots(g, o, r);
  }
  Unit_UpdateDeviceLevel(g, o, r);
  Entity_UpdateGridCell(g, o, r);
  Npc_DrawClass228(g, o, r);
  if (r->event_flags & EVF_RAISE_LEVELS) {
    f->attack_level = static_cast<u8>(Entity_OffsetLevel(g, f->attack_level, 1));
    f->evasion_level = static_cast<u8>(Entity_OffsetLevel(g, f->evasion_level, 1));
  }
  Entity_MissionEventUpdate(g, o, r);
  Entity_ApplyDamage(g, o, r);

  if (r->state == REC_REMOVED) {
    const s32 answer = Entity_TickRespawn(g, o, r);
    if (answer == kNpcPlaneRespawnNow) {
      npc_plane_come_back(g, o, r, f);
    } else if (answer == kNpcPlaneRespawnWaiting) {
      Obj_SetModelKind(g, as_object(o), 0);
    } else {
      Obj_SetModelKind(g, as_object(o), 0);
      r->respawn_budget = static_cast<s8>(r->respawn_budget - 1);
      if (r->respawn_budget < 0) Obj_SetState(g, as_object(o), OBJ_DYING);
    }
  }
  if (r->state == REC_DESTROYED && (r->flags & (NPCF_RETURN_NOW | NPCF_RETURN_AT_SAVED))) {
    // The set-up clears the record flags: the choice of position is made from them as they were.
    const bool at_saved = r->flags & NPCF_RETURN_AT_SAVED;
    npc_plane_come_back(g, o, r, f);
    if (at_saved) o->pos = *r->pose.at<Vec4>(kNpcPoseSavedPos);
    r->flags &= ~(NPCF_RETURN_NOW | NPCF_RETURN_AT_SAVED);
  }
  Unit_LatchFlags(g, o, r);
}

bool npc_plane_hit_ignored(Game g, UnitP o, RecordP r, HitRecordP hit) {
  (void)g;
  if (o->hit_points <= 0) return true;
  if (static_cast<u16>(o->hit_points) >= static_cast<u16>(kNpcPlaneHitsIgnoredFrom)) return true;
  if (o->unit_flags & UNITF_DESTROYED) return true;
  if (r->flags & RECF_HIT_PROOF) return true;
  if (g_MissionWork->state == MISSION_RESULT) return true;
  if ((r->event_flags & EVF_PLAYER_HITS_ONLY) && !npc_plane_is_player(hit->attacker)) return true;
  if ((r->event_flags & EVF_KIND28_HITS_ONLY) && hit->kind != kNpcPlaneKind28) return true;
  return false;
}

void report_hit(Game g, UnitP o, RecordP r, bool by_player) {
  const s16 hp = o->hit_points;
  const u32 side = o->unit_flags;
  if (by_player) {
    if (!(side & UNITF_SIDE1)) return;
    if (hp < 1) {
      const u32 flags = (r->param_row->aim_flags & kAircraftAddAngles) ? UNITEV_ROW_FLAG : 0;
      report(g, r, RADIO_PLAYER_KILL, flags);
    } else if (Entity_TestMask(g, o, 3)) {
      report(g, r, RADIO_PLAYER_HIT);
    }
    return;
  }
  if (!Entity_TestMask(g, o, 31)) return;
  if (side & UNITF_SIDE1) {
    if (hp < 1) Radio_OnUnitEvent(g, RADIO_ENEMY_DOWN, 0);
    return;
  }
  if (!(side & UNITF_SIDE0)) return;
  const s32 max_hp = r->param_row->base_hit_points;
  s32 code;
  if (hp < 1)
    code = RADIO_ALLY_DOWN;
  else if (hp > max_hp / 2)
    code = RADIO_ALLY_FINE;
  else if (hp > max_hp / 10)
    code = RADIO_ALLY_DAMAGED;
  else
    code = RADIO_ALLY_CRITICAL;
  Radio_OnUnitEvent(g, code, 0);
}

void npc_plane_hit(Game g, UnitP o, NpcWorkP w, HitRecordP h) {
  const RecordP r = w->record;
  // A hit without its record, or on an aircraft without its blocks, has nothing to apply.
  if (!h || !r) return;
  if (npc_plane_hit_ignored(g, o, r, h)) return;
  h->result = 1;
  if (g_MissionWork->mission_index == kMissionLift && g_MissionWork->state == MISSION_PHASE2 &&
      npc_plane_class_of(r)->class_id == kClass180)
    h->result = 0;
  const s16 before = o->hit_points;
  const s16 damage = h->damage;
  o->hit_points = static_cast<s16>(before - damage);
  o->unit_flags |= UNITF_HIT;
  const ObjectP source = h->attacker;
  const bool by_player = npc_plane_is_player(source);
  if (!by_player || h->kind != kNpcPlaneKindGun) r->flags &= ~NPCF_GUN_KILL;
  if (o->hit_points < 1 && by_player) {
    r->flags |= RECF_PLAYER_DAMAGE;
    Config_AddAirKill(g, g_Config.ptr());
    if (r->flags & NPCF_GUN_KILL) Config_AddGunKill(g, g_Config.ptr());
  }
  report_hit(g, o, r, by_player);
  if (Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER) {
    const s32 source_slot = source ? source->entity_slot : kNoSlot;
    NetStats_CreditGroundKill(g, o->entity_slot, before, source_slot, damage);
  }
}

void npc_plane_draw(Game g, UnitP o, NpcWorkP w) {
  const RecordP r = w->record;
  if (!r) return;
  if (npc_plane_class_of(r)->model_row >= kFirstHiddenModel) o->unit_flags |= kNpcPlaneHiddenFlags;
  Unit_PoseModel(g, o, r);
  Npc_PoseClass228Nodes(g, o, r);
  Unit_TickMarkTimer(g, o, r);
}

}  // namespace

GAME_BODY(Npc_PlaneHandler, void, ObjectP obj, u8 msg, u32 arg) {
  if (msg > MSG_HIT) return;
  const UnitP o = as_unit(obj);
  const NpcWorkP w = npc_work(o);
  switch (
      jump_case(g, g_NpcMessageTable, msg, {0x088e7a04, 0x088e7da8, 0x088e84c4, 0x088e8520, 0x088e85bc, 0x088e8ac8})) {
    case 0: npc_plane_create(g, o, w); break;
    case 1: npc_plane_update(g, o, w); break;
    case 2: unit_release_blocks(g, o, w); break;
    case 3: npc_plane_draw(g, o, w); break;
    case 4: npc_plane_hit(g, o, w, HitRecordP(arg)); break;
    case 5: break;
  }
}

GAME_BODY(Config_AddAirKill, void, ConfigP c) { c->kills_air = static_cast<u16>(c->kills_air + 1); }
GAME_BODY(Config_AddGunKill, void, ConfigP c) { c->kills_gun = static_cast<u16>(c->kills_gun + 1); }
