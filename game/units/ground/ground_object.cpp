// The ground unit's class handler. Creation carves the record and the pose block out of two
// passive objects and binds the unit to its placement; each update (30 Hz in both frame-rate
// modes) runs the AI, the radio reports of the player's lock-on and missiles, the turning and
// the movement, the height (surface check or ground snap), the damage and the state logic of a
// destroyed or removed unit; a hit lowers the hit points, passes kind-18 hits between a ship and
// its mounts, counts the player's kills and reports to the radio; two draw passes pose the model
// (with the spinning model of class 201) and draw the class-179 billboard.
//
// All state lives in guest memory: the 60 FPS mode re-runs the update from a saved context.
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/mission/radio.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/ai_math.h"
#include "game/units/beam_attack.h"
#include "game/units/focus_entity.h"
#include "game/units/ground/ground_unit.h"
// The kill counters and the hit rules of the event flags are the NPC aircraft file's.
#include "game/units/npc/npc_aircraft.h"
#include "game/units/pursuer_ai.h"
#include "game/units/special_units.h"
#include "game/units/targets/targets.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_model.h"

namespace {

constexpr u8 kType5 = 5, kType6 = 6, kType7 = 7, kType9 = 9;  // placement types with rules of their own
constexpr u32 kGroundObjectPassiveData = 32;                  // a passive object's data block
constexpr u32 kGroundObjectCreateFlags = 0x200020;            // object flags (+136) of every ground unit
constexpr u16 kGroundObjectSubtype = 3;
constexpr u32 kGroundObjectHiddenFlags = 0x80000000 | UNITF_VISIBLE;
constexpr u32 kGroundObjectOneUpdateFlags = UNITF_ATTACKED | UNITF_LOCKED_ON | UNITF_MISSILE_TARGET;
constexpr u32 kLockReportMask = UNITF_AIRBORNE | UNITF_SIDE1;  // reported: side 0x2 without 0x1000
constexpr u32 kPoseBeamState = 192;
constexpr u32 kPoseSavedPos = 176;
constexpr s16 kGroundObjectHitsIgnoredFrom = 30000;  // hit points read unsigned
constexpr s16 kGroundObjectKindGun = -1;
constexpr s16 kKindForwarded = 18;  // passed between a ship and its mounts
constexpr s16 kKindToMounts = 99;   //   as the mounts receive it
constexpr s16 kGroundObjectKind28 = 28;
constexpr s16 kKindType9 = 29;      // the only kind that damages a type-9 unit
constexpr s16 kSinkUpdates = 1000;  // a type-5 wreck is removed after this many updates
constexpr s8 kSinkStepMax = 127;
constexpr u32 kSnapEveryUpdateMissions = 0xC002;  // mission indices 1, 14, 15 (over 0..15)
constexpr s16 kClassSpinner = 201;
constexpr s16 kClassBeacon = 179;
constexpr s32 kSpinnerByte340 = 4;
constexpr u32 kSceneDrawFlags = 3;
constexpr s32 kDrivenNodes = 6;
constexpr s32 kTurnedNodes = 3;
constexpr u32 kNodeNameSize = 12;
constexpr u32 kObjAnimInstance = 80;  // the model object's animation instance

// Respawn answers of Entity_TickRespawn.
constexpr s32 kGroundObjectRespawnNow = 1;
constexpr s32 kGroundObjectRespawnWaiting = 2;

// Radio codes of ground units.
constexpr s32 RADIO_LOCKED_ON_34 = 14;  // types 3 and 4
constexpr s32 RADIO_LOCKED_ON_56 = 15;  // types 5 and 6
constexpr s32 RADIO_MISSILE_ON_34 = 17;
constexpr s32 RADIO_MISSILE_ON_56 = 18;
constexpr s32 RADIO_PLAYER_HIT_34 = 20;
constexpr s32 RADIO_PLAYER_HIT_56 = 21;
constexpr s32 RADIO_PLAYER_KILL_34 = 23;
constexpr s32 RADIO_PLAYER_KILL_5 = 24;

bool ground_object_is_player(ObjectP o) { return o == *g_PlayerTransform; }
bool type34(u8 t) { return t == 3 || t == 4; }
bool type56(u8 t) { return t == 5 || t == 6; }
u8 type_of(RecordP r) { return r->placement->type; }
bool has_model(RecordP r) { return r->class_record->model_row < kGroundNoModel; }

UnitP ground_object_slot_object(u8 slot) { return slot < kEntitySlots ? g_EntitySlots[slot]->object : UnitP{}; }

// Back at once or after the respawn delay, with the placement's own slot; on the ground unless
// a flyer.
void ground_object_come_back(Game g, UnitP o, RecordP r, GroundWorkP w) {
  Ground_BindRecord(g, o, r, row_slot_of(w), g_MissionObjTables.ptr(), o->entity_slot);
  if (Unit_HasModel(g, o, r)) Obj_SetModelKind(g, as_object(o), 1);
  w->sink_counter = 0;
}
void put_down(Game g, UnitP o, RecordP r) {
  if (type_of(r) == kType7) return;
  o->pos.y = 0.0f;
  Entity_PlaceOnGround(g, o, r);
}

void ground_object_create(Game g, UnitP o, GroundWorkP w) {
  if (!unit_create_blocks(g, o, w)) return;
  const RecordP r = w->record;
  const Ptr<UnitSpawnParam> param(o.as<GameObject>()->user_word);
  Ground_BindRecord(g, o, r, row_slot_of(w), param->tables, *param->index);
  Entity_InitRespawn(g, o, r);
  if (param->position) o->pos = *param->position;

  Obj_SetSubtype(g, as_object(o), kGroundObjectSubtype);
  Obj_SetModelKind(g, as_object(o), Unit_HasModel(g, o, r) ? 1 : 0);
  Obj_SetFlags(g, as_object(o), kGroundObjectCreateFlags);
  Unit_SelectModel(g, o, r, r->class_record->model_row, -1, r->placement->side);
  w->sink_counter = 0;
  // A flyer keeps the height it was created at; 0.0 puts it on the ground like the others.
  if (type_of(r) != kType7 || o->pos.y == 0.0f) {
    if (type_of(r) != kType7) o->pos.y = 0.0f;
    Entity_PlaceOnGround(g, o, r);
  }
  Unit_FindModelNodes(g, o, r);
  if (type_of(r) == kType7 && (o->unit_flags & UNITF_SIDE1)) r->flags |= GRF_GUN_KILL;
  if (r->behaviour_flags & GBF_BEAM)
    Unit_InitBeamAttack(g, o, r.addr(), r->pose.as<u8>().at<BeamState>(kPoseBeamState));
}

// The player's lock-on and missiles on this unit, told to the radio on its frames of mask 31.
void ground_object_report_threats(Game g, UnitP o, RecordP r) {
  if (!Entity_TestMask(g, o, 31)) return;
  const ObjectP locked = Obj_FromHandle(g, g_ObjectTable.ptr(), g_PlayerAircraft->target_handle);
  if (locked != as_object(o) || (o->unit_flags & kLockReportMask) != UNITF_SIDE1) return;
  const u8 t = type_of(r);
  if (o->unit_flags & UNITF_MISSILE_TARGET) {
    if (type34(t)) {
      Radio_OnUnitEvent(g, RADIO_MISSILE_ON_34, 0);
    } else if (type56(t)) {
      GuestFrame frame(g);
      const Ptr<UnitEventRecord> event = frame.alloc<UnitEventRecord>();
      Radio_ClearUnitEvent(g, event);
      event->speed = r->speed;
      Radio_OnUnitEvent(g, RADIO_MISSILE_ON_56, event.addr());
    }
  } else if (o->unit_flags & UNITF_LOCKED_ON) {
    if (type34(t))
      Radio_OnUnitEvent(g, RADIO_LOCKED_ON_34, 0);
    else if (type56(t))
      Radio_OnUnitEvent(g, RADIO_LOCKED_ON_56, 0);
  }
}

void run_ai(Game g, UnitP o, RecordP r, GroundWorkP w) {
  const u32 b = r->behaviour_flags;
  if (b & GBF_NO_AI) return;
  if (b & GBF_BEAM) {
    Unit_RunBeamAttack(g, o, r, r->pose.as<u8>().at<BeamState>(kPoseBeamState));
  } else if (b & GBF_PURSUER) {
    Unit_RunFlightAi(g, o, r);
  } else {
    Entity_UpdateTargeting(g, o, r);
    if (r->state == REC_PROGRAM_DONE) Ground_AttackStep(g, o, r, row_slot_of(w));
    if (r->state == REC_RUNNING) Ground_RunBehaviour(g, o, r, row_slot_of(w));
  }
}

// The surface check of a unit inside one of mission 15's boxes: a registered target's surface
// above the unit's reference height makes it sink, step by step, until it is destroyed.
void surface_check(Game g, UnitP o, RecordP r) {
  if (Entity_TestMask(g, o, 15)) {
    GuestFrame frame(g);
    const Ptr<f32> h = frame.alloc<f32>();
    const s8 target = r.as<u8>().load<s8>(kGroundSurfaceTarget);
    s8 step = r.as<u8>().load<s8>(kGroundSinkStep);
    if (Target_SurfaceHeight(g, h, as_object(o), target) != 0) {
      if (r->height_offset + k_GroundSurfaceMargin < *h) {
        if (r->behaviour_flags & GBF_SURFACE_LATCH) {
          // The step stops at its largest value: a wrap would lift the unit.
          if (step < kSinkStepMax) step = static_cast<s8>(step + 1);
          r->behaviour_flags |= GBF_HALT;
        } else {
          r->behaviour_flags |= GBF_SURFACE_LATCH;
          step = 0;
        }
      } else {
        step = 0;
        if (r->behaviour_flags & GBF_HALT)
          o->hit_points = 0;
        else
          r->behaviour_flags &= ~(GBF_HALT | GBF_SURFACE_LATCH);
      }
    } else {
      step = 0;
      if (r->behaviour_flags & GBF_HALT) o->hit_points = 0;
    }
    r.as<u8>().store<s8>(kGroundSinkStep, step);
  }
  o->pos.y = o->pos.y - static_cast<f32>(r.as<u8>().load<s8>(kGroundSinkStep));
}

void ground_snap(Game g, UnitP o, RecordP r) {
  if (!Entity_TestMask(g, o, 7) && !(r->behaviour_flags & GBF_SNAP_EVERY_UPDATE)) return;
  const f32 before = o->pos.y;
  const f32 ground = Unit_GroundHeight(g, o, r);
  if (ground == 0.0f)
    Entity_PlaceOnGround(g, o, r);
  else
    o->pos.y = ground;
  r->behaviour_flags &= ~GBF_SNAP;
  if (o->pos.y == before) {
    r->behaviour_flags &= ~GBF_SNAP_EVERY_UPDATE;
  } else if (Config_GetPlayMode(g, g_Config.ptr()) != PLAYMODE_MULTIPLAYER) {
    const s8 mission = g_MissionWork->mission_index;
    if (mission >= 0 && mission < 16 && ((kSnapEveryUpdateMissions >> mission) & 1))
      r->behaviour_flags |= GBF_SNAP_EVERY_UPDATE;
  }
}

void ground_object_update(Game g, UnitP o, GroundWorkP w) {
  const RecordP r = w->record;
  if (!r) return;  // created without its blocks
  if (!Entity_IsOutOfPlay(g, o, r) && Entity_IsAwake(g, o, r)) {
    run_ai(g, o, r, w);
    ground_object_report_threats(g, o, r);
    o->unit_flags &= ~kGroundObjectOneUpdateFlags;
    Unit_ShieldByMarkedDevice(g, o, r);
    if (!(r->behaviour_flags & (GBF_BEAM | GBF_PURSUER))) {
      Ground_RunTurn(g, o, r, row_slot_of(w));
      Ground_RunMove(g, o, r, row_slot_of(w));
    }
    Unit_LaunchAtSlots(g, o, r);
  }
  if (has_model(r)) {
    if (r->behaviour_flags & GBF_SURFACE_CHECK)
      surface_check(g, o, r);
    else if (r->behaviour_flags & GBF_SNAP)
      ground_snap(g, o, r);
  }
  r->behaviour_flags &= ~GBF_SURFACE_CHECK;
  if (type_of(r) == kType5 && r->height_offset < o->pos.y) o->pos.y = r->height_offset;
  Unit_UpdateDeviceLevel(g, o, r);
  Entity_UpdateGridCell(g, o, r);
  Entity_MissionEventUpdate(g, o, r);
  Entity_ApplyDamage(g, o, r);

  if (r->state == REC_REMOVED) {
    const s32 answer = Entity_TickRespawn(g, o, r);
    if (answer == kGroundObjectRespawnNow) {
      ground_object_come_back(g, o, r, w);
      put_down(g, o, r);
    } else if (answer == kGroundObjectRespawnWaiting) {
      Obj_SetModelKind(g, as_object(o), 0);
    } else {
      Obj_SetModelKind(g, as_object(o), 0);
      r->respawn_budget = static_cast<s8>(r->respawn_budget - 1);
      if (r->respawn_budget < 0) Obj_SetState(g, as_object(o), OBJ_DYING);
    }
  }
  if (r->state == REC_DESTROYED) {
    if (type_of(r) == kType5) {
      // The ship sinks nose first and is removed after its time.
      f32 pitch = o->rotation.x + k_GroundSinkPitchStep;
      if (pitch > k_GroundSinkPitchMax) pitch = k_GroundSinkPitchMax;
      o->rotation.x = pitch;
      o->pos.y = o->pos.y - k_GroundSinkDrop;
      w->sink_counter = static_cast<s16>(w->sink_counter + 1);
      if (w->sink_counter > kSinkUpdates) {
        r->state = REC_REMOVED;
        o->unit_flags |= UNITF_DOWN;
      }
    }
    if (r->flags & (GRF_RETURN_NOW | GRF_RETURN_AT_SAVED)) {
      // The binding resets the record: the choice of position is made from the flags as they were.
      const bool at_saved = r->flags & GRF_RETURN_AT_SAVED;
      ground_object_come_back(g, o, r, w);
      if (at_saved) o->pos = *r->pose.as<u8>().at<Vec4>(kPoseSavedPos);
      r->flags &= ~(GRF_RETURN_NOW | GRF_RETURN_AT_SAVED);
      put_down(g, o, r);
    }
  }
  Unit_LatchFlags(g, o, r);
}

bool ground_object_hit_ignored(RecordP r, UnitP o, HitRecordP h) {
  if (o->hit_points <= 0) return true;
  if (static_cast<u16>(o->hit_points) >= static_cast<u16>(kGroundObjectHitsIgnoredFrom)) return true;
  if (o->unit_flags & UNITF_DESTROYED) return true;
  if (r->flags & RECF_HIT_PROOF) return true;
  if (g_MissionWork->state == MISSION_RESULT) return true;
  if ((r->event_flags & EVF_PLAYER_HITS_ONLY) && !ground_object_is_player(h->attacker)) return true;
  if ((r->event_flags & EVF_KIND28_HITS_ONLY) && h->kind != kGroundObjectKind28) return true;
  return false;
}

// A copy of the hit record on the guest stack, sent as a hit to another unit.
void forward_hit(Game g, UnitP o, UnitP to, HitRecordP h, s16 kind) {
  GuestFrame frame(g);
  const HitRecordP copy = frame.alloc<HitRecord>();
  *copy = *h;
  copy->kind = kind;
  Obj_Send(g, as_object(o), as_object(to), MSG_HIT, copy.addr());
}

void report_player_hit(Game g, UnitP o, RecordP r) {
  if (!(o->unit_flags & UNITF_SIDE1)) return;
  const u8 t = type_of(r);
  if (o->hit_points < 1) {
    const s32 code = type34(t) ? RADIO_PLAYER_KILL_34 : (t == kType5 ? RADIO_PLAYER_KILL_5 : 0);
    if (code == 0) return;
    GuestFrame frame(g);
    const Ptr<UnitEventRecord> event = frame.alloc<UnitEventRecord>();
    Radio_ClearUnitEvent(g, event);
    event->class_id = r->class_record->class_id;
    Radio_OnUnitEvent(g, code, event.addr());
    return;
  }
  if (!Entity_TestMask(g, o, 15)) return;
  if (type34(t) || t == kType9)
    Radio_OnUnitEvent(g, RADIO_PLAYER_HIT_34, 0);
  else if (type56(t))
    Radio_OnUnitEvent(g, RADIO_PLAYER_HIT_56, 0);
}

void ground_object_hit(Game g, UnitP o, GroundWorkP w, HitRecordP h) {
  const RecordP r = w->record;
  // A hit without its record, or on a unit without its blocks, has nothing to apply.
  if (!h || !r) return;
  if (ground_object_hit_ignored(r, o, h)) return;
  h->result = 1;
  const u8 t = type_of(r);
  const ObjectP source = h->attacker;
  const bool by_player = ground_object_is_player(source);
  if (t != kType9 || h->kind == kKindType9) {
    if (h->kind == kKindForwarded) {
      if (t == kType5) {
        for (const u8 slot : r->linked_part_slots) {
          if (slot == kNoSlot) continue;
          const UnitP mount = ground_object_slot_object(slot);
          if (mount) forward_hit(g, o, mount, h, kKindToMounts);
        }
      } else if (t == kType6) {
        // The mount takes no damage itself: the hit goes to its parent unchanged.
        const UnitP parent = ground_object_slot_object(ground_instance(r)->parent_slot);
        if (parent) forward_hit(g, o, parent, h, h->kind);
        return;
      }
    }
    const s16 before = o->hit_points;
    const s16 damage = h->damage;
    o->hit_points = static_cast<s16>(before - damage);
    o->unit_flags |= UNITF_HIT;
    if (!by_player || h->kind != kGroundObjectKindGun) r->flags &= ~GRF_GUN_KILL;
    if (o->hit_points < 1 && by_player) {
      r->flags |= RECF_PLAYER_DAMAGE;
      if (t == kType7)
        Config_AddAirKill(g, g_Config.ptr());
      else if (t == kType5)
        Config_AddType5Kill(g, g_Config.ptr());
      else
        Config_AddGroundKill(g, g_Config.ptr());
      if (r->flags & GRF_GUN_KILL) Config_AddGunKill(g, g_Config.ptr());
    }
    if (Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER) {
      const s32 source_slot = source ? source->entity_slot : kNoSlot;
      NetStats_CreditGroundKill(g, o->entity_slot, before, source_slot, damage);
    }
  }
  if (by_player) report_player_hit(g, o, r);
}

// A ground unit that owns the object attached to it ends that object first.
void release(Game g, UnitP o, GroundWorkP w) {
  const RecordP r = w->record;
  if (r && (r->behaviour_flags & GBF_OWNS_ATTACHED)) {
    Obj_SetState(g, ObjectP(r->attached_object), OBJ_DYING);
    Replay_RecordEvent(g, as_object(o), 7, 0, 0);
    r->attached_object = 0;
  }
  unit_release_blocks(g, o, w);
}

// Class 201's spinning model: six nodes driven, three turned by the spin angle.
void draw_spinner(Game g, UnitP o, RecordP r) {
  r->turret_yaw = Ai_WrapAngle(g, r->turret_yaw + k_GroundSpinnerDrawStep);
  GuestFrame frame(g);
  const MtxP m = frame.alloc<Mtx>();
  const MtxP turn = frame.alloc<Mtx>();
  const ObjectP obj = as_object(o);
  Obj_BuildMatrix(g, obj, m, 1);
  Model_DrawObject(g, obj, m, kSceneDrawFlags, 0);
  const f32 c = k_GroundNodeDrive;
  for (s32 i = 0; i < kDrivenNodes; ++i) {
    const s32 node = Model_FindNode(g, obj, Ptr<const char>(g_GroundSpinnerNodes.addr + kNodeNameSize * i));
    if (node >= 0) Anim_DriveNode(g, obj.addr() + kObjAnimInstance, node, c, c);
  }
  s32 nodes[kTurnedNodes];
  for (s32 i = 0; i < kTurnedNodes; ++i)
    nodes[i] = Model_FindNode(g, obj, Ptr<const char>(g_GroundSpinnerNodes.addr + kNodeNameSize * (kDrivenNodes + i)));
  Mtx_RotY(g, turn, r->turret_yaw);
  for (s32 i = 0; i < kTurnedNodes; ++i) {
    // A name the model lacks (-1) would name the matrix before the model's first, and a model
    // the draw gave no matrices (no room left in the frame) has none: neither is turned.
    if (nodes[i] < 0) continue;
    const MtxP nm = Model_GetNodeMatrix(g, obj, nodes[i]);
    if (!nm) continue;
    Mtx_Mul(g, nm, turn, nm);
  }
}

void draw_model(Game g, UnitP o, GroundWorkP w) {
  const RecordP r = w->record;
  if (!r) return;
  if (!has_model(r)) o->unit_flags |= kGroundObjectHiddenFlags;
  Unit_PoseModel(g, o, r);
  if (Config_GetByte340(g, g_Config.ptr()) == kSpinnerByte340 && r->class_record->class_id == kClassSpinner)
    draw_spinner(g, o, r);
  Unit_TickMarkTimer(g, o, r);
}

void draw_billboard(Game g, UnitP o, GroundWorkP w) {
  const RecordP r = w->record;
  if (Config_GetByte327(g, g_Config.ptr()) != 1) return;
  GuestFrame frame(g);
  const Vec4P d = frame.alloc<Vec4>();
  const Vec4P p = frame.alloc<Vec4>();
  const ObjectP camera = Camera_GetActive(g);
  Vec4_Diff(g, d, o.at(&CombatUnit::pos), as_unit(camera).at(&CombatUnit::pos));
  Gfx_BeginObjectBounded(g, g_Gfx.ptr(), d);
  // Only class 179 of missions 4 and 5 has a point to draw to: the configured mission number,
  // which names the mission's files, not its place in the campaign table.
  Vec4 offset{};
  if (r && r->class_record->class_id == kClassBeacon &&
      ground_beacon_offset(Config_GetMissionId(g, g_Config.ptr()), offset)) {
    Vec4_Set(g, p, offset.x, offset.y, offset.z, 0.0f);
    Vec4_Add(g, p, p, g_FocusFarPoint.ptr());
    Model_DrawBillboard(g, o.at(&CombatUnit::pos), p, k_GroundNodeDrive, kGroundBeamColour, kGroundBeamFlags);
  }
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace

bool ground_beacon_offset(s32 mission, Vec4& out) {
  if (mission == 4) {
    out = Vec4{k_GroundBeaconX4, k_GroundBeaconY, k_GroundBeaconZ4, 0.0f};
    return true;
  }
  if (mission == 5) {
    out = Vec4{k_GroundBeaconX5, k_GroundBeaconY, k_GroundBeaconZ5, 0.0f};
    return true;
  }
  return false;
}

GAME_BODY(Ground_UnitHandler, void, ObjectP obj, u8 msg, u32 arg) {
  if (msg > MSG_HIT) return;
  const UnitP o = as_unit(obj);
  const GroundWorkP w = ground_work(o);
  switch (jump_case(g, g_GroundMessageTable, msg,
                    {0x088ed748, 0x088eda1c, 0x088ee624, 0x088ee6cc, 0x088ee9d0, 0x088eebc0, 0x088ef208})) {
    case 0: ground_object_create(g, o, w); break;
    case 1: ground_object_update(g, o, w); break;
    case 2: release(g, o, w); break;
    case 3: draw_model(g, o, w); break;
    case 4: draw_billboard(g, o, w); break;
    case 5: ground_object_hit(g, o, w, HitRecordP(arg)); break;
    case 6: break;
  }
}
