// The target object (class 43): creation from its table row, the update (the unit routines of a
// target with a record, the switch to the destroyed form, its animation, the part matrices, the
// fuse of an animated target's parts, the attached effects and the collision grid),
// destruction and hits; the part data built from the table.
#include "game/effects/effects.h"
#include "game/engine/anim/anim.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/ground/ground.h"
#include "game/units/targets/targets.h"
#include "game/units/unit_library.h"
#include "game/world/terrain.h"

namespace {

// The handler's blocks, by the jump table's words.
inline constexpr u32 kBlockCreate = 0x088958e0;
inline constexpr u32 kBlockUpdate = 0x08895c54;
inline constexpr u32 kBlockDestroy = 0x088968b8;
inline constexpr u32 kBlockCameraPass = 0x08896998;
inline constexpr u32 kBlockDrawPass = 0x08896aa0;
inline constexpr u32 kBlockRepeatPass = 0x08896e18;
inline constexpr u32 kBlockHit = 0x08896e6c;
inline constexpr u32 kTargetObjectBlockNone = 0x088970b0;
inline constexpr u32 kHandlerMessages = 28;

inline constexpr u32 OBJF_TARGET = 0x20;
inline constexpr u32 kRecordEventOnlyPlayer = 0x1000000;
inline constexpr u32 kRecordEventOnlyKind28 = 0x100000;
inline constexpr s16 kOnlyPlayerHitsClass = 245;
inline constexpr s16 kTargetObjectKind28 = 28;
inline constexpr u8 kMissionStateNoHits = 3;
inline constexpr s16 kHitPointsCeiling = 30000;
inline constexpr s8 kNetPlayMode = 2;
inline constexpr s32 kAnimRunMode = 2;
inline constexpr u16 kBurnOutEffectKind = 68;
inline constexpr u16 kBurnOutEffectSize = 100;

// The sum of the current parts' bounding radii (object +204).
inline constexpr u32 kRadiusSum = 204;

Vec4 translation(const Mtx& m) { return Vec4{m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]}; }

// The animation instance is laid over the object's own fields, starting at anim_node_count, so it
// has no separate storage to free.
AnimInstanceP anim_of(ObjectP o) { return AnimInstanceP(o.at(&GameObject::anim_node_count).addr()); }

// A new part object with its 256 bytes of part data zeroed; 0 when the pool is full.
u32 create_part(Game g, ObjectP o) {
  const ObjectP p = Obj_CreatePassive(g, o);
  if (p) guest_fill(part_data(p.addr()), 0, sizeof(TargetPartData));
  return p.addr();
}

// Clearing the slot makes a second call harmless and lets the loops over parts skip it.
void destroy_part(Game g, TargetWorkP w, s32 i) {
  if (w->parts[i]) Obj_DestroyPassive(g, ObjectP(w->parts[i]));
  w->parts[i] = 0;
}

// Places every attached effect that follows its part by the part matrix.
void place_attachments(Game g, TargetPartP d, f32 w) {
  GuestFrame f(g);
  const Vec4P point = f.alloc<Vec4>();
  const u32 count = d->attach_count < kTargetMaxAttachments ? d->attach_count : kTargetMaxAttachments;
  for (u32 j = 0; j < count; ++j) {
    // Effects are kept by handle, so one that has already ended comes back null and is skipped.
    const ObjectP x = Obj_FromHandle(g, g_ObjectTable.ptr(), d->fx_handles[j]);
    const Ptr<TgtAttachment> a = Ptr<TgtAttachment>(d->attachments) + static_cast<s32>(j);
    if (!x || a->follow != 0) continue;
    *point = Vec4{a->pos[0], a->pos[1], a->pos[2], w};
    Mtx_TransformVec4(g, x.at(&GameObject::pos), point, d.at(&TargetPartData::matrix));
  }
}

s32 target_object_create(Game g, ObjectP o) {
  const TargetWorkP w = target_work(o);
  const Ptr<TargetSpawnParams> c(o->user_word);
  guest_fill(w, 0, sizeof(TargetWork));
  w->row = static_cast<s16>(c->row);
  Obj_SetSubtype(g, o, kTargetSubtype);
  Obj_SetModelKind(g, o, 0);
  Obj_SetFlags(g, o, OBJF_TARGET);

  const Ptr<TgtHeader> block = target_block(g);
  const Ptr<TgtRecord> r = target_record(block, w->row);
  // A part that could not be created leaves 0 in its slot, and the later loops pass over it. The
  // slots must be filled before Target_BuildParts, which creates no parts itself.
  for (s32 i = 0; i < target_part_count(r, 0); ++i) w->parts[i] = create_part(g, o);

  w->placement = static_cast<s16>(c->placement);
  // A negative placement means a target without a record: it runs no unit routines and
  // target_object_hit_ignored turns away its hits.
  if (w->placement >= 0) {
    const ObjectP rec_obj = Obj_CreatePassive(g, o);
    const ObjectP pose_obj = Obj_CreatePassive(g, o);
    if (!rec_obj || !pose_obj) {
      // No room for the record: the target lives on without one, as a recreated target does.
      if (rec_obj) Obj_DestroyPassive(g, rec_obj);
      if (pose_obj) Obj_DestroyPassive(g, pose_obj);
      w->placement = -1;
    } else {
      // The record and its pose live inside the two passive objects, 32 bytes from their start, so
      // both objects must last as long as the target does.
      w->record_obj = rec_obj.addr();
      w->record = RecordP(rec_obj.addr() + 32);
      w->pose_obj = pose_obj.addr();
      w->pose = pose_obj.addr() + 32;
      const RecordP rec = w->record;
      rec->pose = Ptr<UnitPoseBlock>(w->pose);
      rec->flags = 0;
      Ground_BindRecord(g, as_unit(o), rec, w.at(&TargetWork::param_slot), g_MissionObjTables.ptr(), w->placement);
      Entity_InitRespawn(g, as_unit(o), rec);
      Entity_SetReplayKind(g, as_unit(o), rec);
    }
  }
  as_unit(o)->unit_flags &= ~UNITF_AIRBORNE;

  // The tile number is the low byte of type read as signed, so 0xFF means -1. The row's x and z
  // count from the tile's origin, while y is taken as it stands: origin x 2000 and row x 150 give
  // 2150.
  const Ptr<TerrainTileOrigin> t = Terrain_TileOrigin(g, static_cast<s8>(r->type & 0xFF));
  o->pos = Vec4{t->x + r->x, r->y, t->z + r->z, f32(k_TargetPointW)};
  o->rot2 = Vec4{0.0f, r->yaw, 0.0f, 0.0f};

  w->form = 0;
  // Equal forms keep the first update from swapping the parts that are built just below.
  w->prev_form = 0;
  Target_BuildParts(g, o);
  w->rebuild = 1;
  w->matrices_fresh = 0;
  // No ordinary position equals the sentinel, so the first update sees a move and stores the real
  // position.
  const f32 k = f32(k_TargetSentinel);
  w->last_pos = Vec4{k, k, k, k};
  return 0;
}

// The unit routines of a target with a record, and the form and removal it decides.
void update_record(Game g, ObjectP o, TargetWorkP w) {
  const UnitP u = as_unit(o);
  const RecordP rec = w->record;
  const Ptr<u32> slot = w.at(&TargetWork::param_slot);
  // Behaviour, turning and moving need all three answers; mission events and damage further down
  // run without them, so a sleeping target can still be destroyed.
  if (Entity_IsScriptedClass(g, u, rec) == 1 && Entity_IsOutOfPlay(g, u, rec) == 0 && Entity_IsAwake(g, u, rec) == 1) {
    if (rec->state == REC_PROGRAM_DONE) Ground_AttackStep(g, u, rec, slot);
    // The state is read again here, so an attack step that sets REC_RUNNING gets its behaviour run
    // in the same update.
    if (rec->state == REC_RUNNING) Ground_RunBehaviour(g, u, rec, slot);
    // Cleared after the attack step and the behaviour, which still see the marks left since the
    // last update.
    u->unit_flags &= ~(UNITF_ATTACKED | UNITF_LOCKED_ON | UNITF_MISSILE_TARGET);
    Ground_RunTurn(g, u, rec, slot);
    Ground_RunMove(g, u, rec, slot);
  }
  Entity_MissionEventUpdate(g, u, rec);
  Entity_ApplyDamage(g, u, rec);
  // Tested after the damage is applied, so a target destroyed in this update takes form 1 at once,
  // and target_object_update swaps its parts in the same call. A bound animation starts playing at
  // this moment.
  if (rec->state == REC_DESTROYED) {
    w->form = 1;
    if (w->anim_state == TGT_ANIM_BOUND) w->anim_state = TGT_ANIM_PLAYING;
  } else if (rec->state == REC_REMOVED) {
    Obj_SetState(g, o, OBJ_DYING);
  }
  Unit_LatchFlags(g, u, rec);
}

// An animated target's part fuse: counts down, then burns out once with an effect, a replay
// event and a sound at the part.
void fuse_step(Game g, ObjectP o, TargetPartP d) {
  // The sentinel has to lie below zero, as it marks a fuse that has already burnt out. With a fuse
  // of 2 and a step of 1, two calls count down to 0, the third burns out and later calls do
  // nothing.
  const f32 spent = f32(k_TargetSentinel);
  if (d->fuse > 0.0f) {
    d->fuse = d->fuse - *g_ft_delta_60HzTicks;
    return;
  }
  if (!(d->fuse > spent)) return;
  const ObjectP e =
      Obj_SpawnClass(g, kTargetBurnOutClass, kTargetBurnOutSubtype, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  // When no effect object can be had, the replay event and the sound still go out and the fuse is
  // still spent.
  if (e) {
    Model_SetParamB(g, e, f32(k_TargetFuseEffectParam));
    e->pos = d->world_pos;
  }
  GuestFrame f(g);
  // Six floats fill bytes 0 to 23 and the two 16-bit values follow at 24 and 26, which makes the
  // 28 bytes handed to the replay.
  const Ptr<u8> payload = f.alloc<u8>(28);
  const Ptr<f32> floats(payload.addr());
  floats[0] = d->world_pos.x;
  floats[1] = d->world_pos.y;
  floats[2] = d->world_pos.z;
  floats[3] = 0.0f;
  floats[4] = 0.0f;
  floats[5] = 0.0f;
  Ptr<u16>(payload.addr() + 24)[0] = kBurnOutEffectKind;
  Ptr<u16>(payload.addr() + 24)[1] = kBurnOutEffectSize;
  Replay_RecordEvent(g, o, kReplayEventTargetBurnOut, payload.addr(), 28);
  Replay_PlaySound(g, kTargetBurnOutSound, d.at(&TargetPartData::world_pos), Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
  d->fuse = spent;
}

void build_matrices(Game g, ObjectP o, TargetWorkP w, s32 count) {
  // TGT_ANIM_BOUND is left out: such a target keeps its table placement until its destruction
  // starts the animation. An ended animation still counts, so the parts hold the pose it stopped
  // in.
  const bool animated = w->anim_state == TGT_ANIM_PLAYING || w->anim_state == TGT_ANIM_ENDED ||
                        (w->anim_state == TGT_ANIM_NONE && o->anim_chain != 0);
  GuestFrame f(g);
  const MtxP base = f.alloc<Mtx>();
  if (animated) {
    if (Obj_GetRunMode(g) == kAnimRunMode) {
      // Drawn under the animation's root node at a fixed place, wherever the object stands.
      const f32 k1 = f32(k_TargetRunMode2Offset);
      *base = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {k1, 0, k1, 1}}};
      Anim_BuildNodeMatricesN(g, anim_of(o), base, 0, base);
    } else {
      Mtx_FromPosRot(g, base, o.at(&GameObject::rot2), o.at(&GameObject::pos));
    }
    for (s32 i = 0; i < count; ++i) {
      if (!w->parts[i]) continue;
      const TargetPartP d = part_data(w->parts[i]);
      // Node 0 is the root, so part 0 takes node 1, part 1 takes node 2 and so on.
      Anim_BuildNodeMatricesN(g, anim_of(o), d.at(&TargetPartData::matrix), i + 1, base);
      d->world_pos = translation(d->matrix);
      // Must follow the line that sets world_pos, since a burn-out puts its effect and sound
      // there. Parts of targets that are not animated never count down.
      fuse_step(g, o, d);
    }
    w->matrices_fresh = 1;
  } else if (w->rebuild == 1) {
    // A target at rest gets here just when it moved or its parts changed; otherwise the matrices
    // stay as they are.
    Mtx_FromPosRot(g, base, o.at(&GameObject::rot2), o.at(&GameObject::pos));
    for (s32 i = 0; i < count; ++i) {
      if (!w->parts[i]) continue;
      const TargetPartP d = part_data(w->parts[i]);
      const MtxP m = d.at(&TargetPartData::matrix);
      Mtx_FromPosRot(g, m, d.at(&TargetPartData::local_rot), d.at(&TargetPartData::local_pos));
      // The part's local placement is combined with the object's, which leaves the world position
      // in row 3 for world_pos.
      Mtx_Mul(g, m, m, base);
      d->world_pos = translation(d->matrix);
    }
    // Cleared in this branch alone, so a request made while the animation drives the parts stays
    // pending.
    w->rebuild = 0;
    w->matrices_fresh = 1;
  }
}

// Files the target in the collision grid under the cell it stands in.
void update_grid(Game g, ObjectP o) {
  GuestFrame f(g);
  const Ptr<TerrainCellPos> key = f.alloc<TerrainCellPos>();
  *key = TerrainCellPos{-1, -1, -1, -1, -1, -1};
  // The object's cell fields are read and written as one TerrainCellPos, starting at cell_tile.
  const Ptr<TerrainCellPos> mine(o.at(&GameObject::cell_tile).addr());
  if (!Terrain_CellFromPos(g, key, o.at(&GameObject::pos))) {
    // Off the map: no cell to be filed under.
    Obj_GridRemoveWrap(g, o);
    *mine = *key;
    return;
  }
  // Such a target stays out of the grid, but its cell key is still kept up to date.
  if (as_unit(o)->unit_flags & UNITF_NO_GRID_QUERY) {
    Obj_GridRemoveWrap(g, o);
    if (Target_CellChanged(g, key, mine)) *mine = *key;
  } else if (o->grid_prev != 0) {
    if (Target_CellChanged(g, key, mine)) {
      // Removal comes before the key is overwritten, while the object still holds the cell it was
      // filed under; insertion comes after, with the new key in place.
      Obj_GridRemoveWrap(g, o);
      *mine = *key;
      Obj_GridInsertWrap(g, o);
    }
  } else {
    *mine = *key;
    Obj_GridInsertWrap(g, o);
  }
}

void target_object_update(Game g, ObjectP o) {
  const TargetWorkP w = target_work(o);
  // Runs first because it may move the object or change its form, and the tests below then pick
  // that up in the same update.
  if (w->placement >= 0) update_record(g, o, w);

  // An exact comparison: the smallest change in a component asks for new matrices, while a target
  // at rest costs no rebuild.
  if (o->pos.x != w->last_pos.x || o->pos.y != w->last_pos.y || o->pos.z != w->last_pos.z ||
      o->pos.w != w->last_pos.w) {
    w->last_pos = o->pos;
    w->rebuild = 1;
  }

  const Ptr<TgtHeader> block = target_block(g);
  if (!block) {
    // The stage's table has gone with the stage: the parts can no longer be read.
    update_grid(g, o);
    w->prev_form = w->form;
    return;
  }
  const Ptr<TgtRecord> r = target_record(block, w->row);
  if (w->form != w->prev_form) {
    // Slots that both forms use keep their part objects. Going from 4 parts to 6 creates slots 4
    // and 5; going from 6 to 4 destroys them.
    const s32 now = target_part_count(r, w->form), before = target_part_count(r, w->prev_form);
    for (s32 i = now; i < before; ++i) destroy_part(g, w, i);
    for (s32 i = before; i < now; ++i) w->parts[i] = create_part(g, o);
    // Refills the kept parts as well as the new ones, since a slot's model and effects can differ
    // between forms.
    Target_BuildParts(g, o);
    w->rebuild = 1;
  }

  if (w->anim_state == TGT_ANIM_PLAYING) {
    // The clock advances only while playing; once the end bit is seen the state changes and later
    // updates leave the time alone.
    const s32 res = Anim_UpdateDirect(g, anim_of(o), *g_ft_delta_60HzTicks);
    if (res & kAnimEndedBit) w->anim_state = TGT_ANIM_ENDED;
  }

  const s32 count = target_part_count(r, w->form);
  build_matrices(g, o, w, count);
  if (w->matrices_fresh == 1) {
    for (s32 i = 0; i < count; ++i)
      if (w->parts[i]) place_attachments(g, part_data(w->parts[i]), f32(k_TargetPointW));
  }
  update_grid(g, o);
  w->prev_form = w->form;
}

void target_object_destroy(Game g, ObjectP o) {
  const TargetWorkP w = target_work(o);
  // Goes through every slot instead of the current form's count, so it works even when the stage's
  // table is no longer there.
  for (s32 i = 0; i < kTargetMaxParts; ++i) destroy_part(g, w, i);
  if (w->placement >= 0) {
    // The slot is cleared while the record can still be read; the next two lines free the objects
    // that hold the record and its pose.
    Entity_ClearSlot(g, as_unit(o), w->record.addr());
    Obj_DestroyPassive(g, ObjectP(w->record_obj));
    Obj_DestroyPassive(g, ObjectP(w->pose_obj));
  }
  Obj_GridRemoveWrap(g, o);
  if (o->anim_chain != 0) Anim_Release(g, anim_of(o));
}

bool target_object_hit_ignored(Game g, ObjectP o, TargetWorkP w, HitRecordP h) {
  const UnitP u = as_unit(o);
  const u16 hp = static_cast<u16>(u->hit_points);
  // Hit points of 30000 and above mean the target cannot be hurt, while 29999 still takes damage.
  // The first test has already dealt with negative values, so the cast changes nothing.
  if (u->hit_points <= 0 || hp >= static_cast<u16>(kHitPointsCeiling)) return true;
  if (u->unit_flags & UNITF_DESTROYED) return true;
  // Has to stand before the first use of w->record, which is not set for a target without a
  // placement.
  if (w->placement < 0) return true;
  const RecordP rec = w->record;
  // The flag stops only hits whose word at offset 8 is zero; others go on to the tests below.
  if (h.load<u32>(8) == 0 && (rec->flags & RECF_HIT_PROOF)) return true;
  if (g_MissionWork->state == kMissionStateNoHits) return true;
  const bool from_player = h->attacker == *g_PlayerTransform;
  // Targets of this class ignore hits from the player and accept those of others, the reverse of
  // the event flag tested next.
  if (rec->class_record->class_id == kOnlyPlayerHitsClass && from_player) return true;
  if ((rec->event_flags & kRecordEventOnlyPlayer) && !from_player) return true;
  if ((rec->event_flags & kRecordEventOnlyKind28) && h->kind != kTargetObjectKind28) return true;
  return false;
}

void target_object_hit(Game g, ObjectP o, HitRecordP h) {
  // A hit message without its record has nothing to read or answer.
  if (!h) return;
  const TargetWorkP w = target_work(o);
  if (target_object_hit_ignored(g, o, w, h)) return;
  const UnitP u = as_unit(o);
  // Tells the sender that the hit counted; an ignored hit leaves the field untouched.
  h->result = 1;
  const s16 before = u->hit_points;
  // The total may drop below zero, as 50 less 80 gives -30. The form does not change here but in
  // update_record, once the damage has been applied.
  u->hit_points = static_cast<s16>(before - h->damage);
  u->unit_flags |= UNITF_HIT;
  // Further hits are ignored once the points are gone, so a kill is counted once. The record is
  // there, because hits on targets without one were turned away above.
  if (u->hit_points <= 0 && h->attacker == *g_PlayerTransform) {
    w->record->flags |= RECF_PLAYER_DAMAGE;
    Config_AddGroundKill(g, g_Config.ptr());
  }
  // The points from before the hit are passed along with the damage, since the unit already holds
  // the reduced value.
  if (Config_GetPlayMode(g, g_Config.ptr()) == kNetPlayMode && h->attacker) {
    NetStats_CreditTargetKill(g, u->entity_slot, before, as_unit(h->attacker)->entity_slot, h->damage);
  }
}

}  // namespace

// The draw passes (target_draw.cpp).
void target_camera_pass(Game g, ObjectP o);
void target_draw_pass(Game g, ObjectP o);
void target_repeat_pass(Game g, ObjectP o);

GAME_BODY(Target_Handler, u32, ObjectP o, u8 msg, u32 arg) {
  if (msg >= kHandlerMessages) return 0;
  // The table's word for the message is matched against this list, and its place in the list is
  // the case number. The order must agree with the switch: the hit block comes fourth and so is
  // case 3.
  switch (jump_case(g, g_TargetHandlerTable, msg,
                    {kBlockCreate, kBlockUpdate, kBlockDestroy, kBlockHit, kBlockCameraPass, kBlockDrawPass,
                     kBlockRepeatPass, kTargetObjectBlockNone})) {
    case 0: return static_cast<u32>(target_object_create(g, o));
    case 1: target_object_update(g, o); return 0;
    case 2: target_object_destroy(g, o); return 0;
    case 3: target_object_hit(g, o, HitRecordP(arg)); return 0;
    case 4: target_camera_pass(g, o); return 0;
    case 5: target_draw_pass(g, o); return 0;
    case 6: target_repeat_pass(g, o); return 0;
    default: return 0;
  }
}

// Fills the existing part slots from the table row for the current form. It sets no matrices, so
// callers must also set rebuild, and it has to run again whenever the form changes.
GAME_BODY(Target_BuildParts, void, ObjectP o) {
  const TargetWorkP w = target_work(o);
  const Ptr<TgtHeader> block = target_block(g);
  if (!block) return;
  const Ptr<TgtRecord> r = target_record(block, w->row);
  const s32 count = target_part_count(r, w->form);
  const s32 mission = Config_GetMissionId(g, g_Config.ptr());
  // As an unsigned number a negative row becomes very large, so it fails the row <= 3 test below
  // and never indexes the fuse table.
  const u32 row = static_cast<u32>(static_cast<s32>(w->row));
  GuestFrame f(g);
  const Vec4P zero = f.alloc<Vec4>();
  const Ptr<f32> params = f.alloc<f32>(4);
  o.store<f32>(kRadiusSum, 0.0f);
  for (s32 v = 0; v < count; ++v) {
    if (!w->parts[v]) continue;
    const TargetPartP d = part_data(w->parts[v]);
    const Ptr<TgtPartRecord> p = target_part_record(block, r, w->form, v);
    d->local_pos = Vec4{p->pos[0], p->pos[1], p->pos[2], f32(k_TargetPartW)};
    d->local_rot = Vec4{p->rot[0], p->rot[1], p->rot[2], 0.0f};
    // A part without a model stays as a frame for its effects: zero vertices and model -1 make the
    // draw pass skip it, and it adds nothing to the radius sum.
    if (p->model == -1) {
      d->vertices = 0;
      d->faces = 0;
      d->quads = 0;
      d->triangles = 0;
      d->radius = 0.0f;
      d->model = -1;
    } else {
      const Ptr<TgtModelRecord> m(block.addr() + static_cast<u32>(p->model));
      // The same offset serves both areas: positions come from the working copy and normals from
      // the block, so the two must keep the same layout.
      d->vertices = Terrain_GetTargetVertexCopy(g) + m->first_slot;
      d->faces = block.addr() + block->geometry + m->first_slot;
      d->triangles = m->triangles;
      d->quads = m->quads;
      d->radius = Vec4_Length(g, m.at(&TgtModelRecord::extent));
      // Turns the record's byte offset into an index: with the records at 64, an offset of 160
      // gives 96 / 48 = 2. Target_CallModelList turns it back.
      d->model = static_cast<s16>(guest_div(g, p->model - static_cast<s32>(block->model_records), 48));
    }
    if (p->attach_list == -1) {
      d->attachments = 0;
      d->attach_count = 0;
    } else {
      const Ptr<TgtAttachList> h(block.addr() + static_cast<u32>(p->attach_list));
      d->attachments = block.addr() + block->attachments + h->first;
      // The handles hold 16.
      d->attach_count = h->count < kTargetMaxAttachments ? h->count : kTargetMaxAttachments;
    }
    o.store<f32>(kRadiusSum, o.load<f32>(kRadiusSum) + d->radius);

    // The effects of the previous form's part end; the follow records get new ones.
    for (u32 j = 0; j < kTargetMaxAttachments; ++j) {
      const ObjectP x = Obj_FromHandle(g, g_ObjectTable.ptr(), d->fx_handles[j]);
      if (x) Obj_SetState(g, x, OBJ_DYING);
    }
    for (u32 j = 0; j < d->attach_count; ++j) {
      const Ptr<TgtAttachment> a = Ptr<TgtAttachment>(d->attachments) + static_cast<s32>(j);
      if (a->follow != 0) continue;
      params[0] = static_cast<f32>(a->param0);
      params[1] = static_cast<f32>(a->param1) * f32(k_TargetFxParamScale);
      params[2] = f32(k_TargetPartW);
      params[3] = f32(k_TargetPartW);
      *zero = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
      // Created at the origin; place_attachments moves it to the part once the matrices have been
      // rebuilt.
      const ObjectP e = Fx_CreateByKind(g, o, a->fx_kind, zero, Vec4P{}, params);
      if (e) d->fx_handles[j] = Obj_ToHandle(g, g_ObjectTable.ptr(), e);
    }

    d->fuse = f32(k_TargetFuseTime);
    // The table holds two fuses for each of rows 0 to 3, so row 3, part 1 reads entry 7. All other
    // parts keep the common time set above.
    if ((mission == 6 || mission == 7) && w->form == 1 && row <= 3) d->fuse = *k_TargetFuseTable[2 * row + v];
  }
}

GAME_BODY(Config_AddGroundKill, s32, ConfigP c) {
  // The count is kept in 16 bits, so one more after 65535 gives 0, and that is also what is
  // returned.
  c->kills_ground = static_cast<u16>(c->kills_ground + 1);
  return c->kills_ground;
}
