// The target table, spawning a target from a row, the registry of spawned targets with its
// replay backup, and the two services of the event scenes.
#include "game/engine/anim/anim.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/libc/libc.h"
#include "game/units/targets/targets.h"
#include "game/world/terrain.h"

namespace {

// Turns rows of the terrain's target table into spawned objects and keeps their handles in a
// 48-row registry. Spawning writes the handle; the scene services start from a row number, resolve
// it through target_of_row and return 0 when no object comes back. Saving and restoring copy the
// handles to and from a second array, so a restore needs an earlier save to bring anything back.
inline constexpr u32 kAnimNameBytes = 32;

// Mission rules of targets spawned in a mission (not a free flight).
void apply_mission_rules(Game g, ObjectP o, s32 n) {
  const s32 mission = Config_GetMissionId(g, g_Config.ptr());
  if (mission == 29 || mission == 30) {
    if (n == 8) as_unit(o)->unit_flags |= UNITF_NO_GRID_QUERY;
    if (n == 1) Obj_SetGlobalCollider(g, o);
  } else if (mission == 9) {
    // One collider slot: of these rows the one spawned last is the collider.
    if (n == 0 || n == 2 || n == 3 || n == 6) Obj_SetGlobalCollider(g, o);
  }
}

}  // namespace

Ptr<TgtHeader> target_block(Game g) { return Ptr<TgtHeader>(Terrain_GetTargetTable(g)); }

s32 target_part_count(Ptr<TgtRecord> r, u8 form) {
  const s32 count = form == 0 ? r->a : r->b;
  // The stored counts are signed bytes: -1 gives 0 and 9 gives 4.
  return count < 0 ? 0 : count > kTargetMaxParts ? kTargetMaxParts : count;
}

// Takes two steps: the form's list holds an s16 index, and that index picks a 32-byte record, so
// index 3 lands 96 bytes past part_records. The list offset and v are used as given, so v must be
// below target_part_count for the same form.
Ptr<TgtPartRecord> target_part_record(Ptr<TgtHeader> block, Ptr<TgtRecord> r, u8 form, s32 v) {
  const u32 list = form == 0 ? r->list_a : r->list_b;
  const s16 index = Ptr<s16>(block.addr() + list)[v];
  return Ptr<TgtPartRecord>(block.addr() + block->part_records + 32 * static_cast<u32>(static_cast<s32>(index)));
}

ObjectP target_of_row(Game g, s32 n) {
  if (n < 0 || n >= kTargetRows) return ObjectP{};
  return Obj_FromHandle(g, g_ObjectTable.ptr(), *g_TargetHandles[n]);
}

GAME_BODY(Target_Count, s32) {
  const Ptr<TgtHeader> block = target_block(g);
  return block ? block->target_count : 0;
}

GAME_BODY(Target_SpawnFromTable, ObjectP, s32 n, ObjectP owner, s32 placement) {
  const Ptr<TgtHeader> block = target_block(g);
  if (!block || n >= block->target_count) return ObjectP{};
  // The registry holds rows 0..47: a row outside it would be written past the handles.
  if (n < 0 || n >= kTargetRows) return ObjectP{};

  GuestFrame f(g);
  // The parameters live in this frame, so f must outlast Obj_SpawnClass, which gets their address
  // for the target's creation.
  const Ptr<TargetSpawnParams> params = f.alloc<TargetSpawnParams>();
  params->row = n;
  params->placement = placement;
  params->one = 1;
  const ObjectP o = Obj_SpawnClass(g, kTargetClass, kTargetSubtype, Ptr<Vec4>{}, Ptr<Vec4>{}, owner, params.addr());
  if (!o) return ObjectP{};

  // Cleared before the bind below, whose instance starts at anim_node_count; clearing afterwards
  // would wipe part of it.
  o->anim_chain = 0;
  o->anim_node_count = 0;
  *g_TargetHandles[n] = Obj_ToHandle(g, g_ObjectTable.ptr(), o);

  const Ptr<char> name = f.alloc<char>(kAnimNameBytes);
  libc::snprintf(g, name, kAnimNameBytes, k_TargetAnimNameFormat, n);
  const u32 anim = Model_GetResByName(g, o, name);
  if (anim) {
    Anim_BindDirect(g, AnimInstanceP(o.at(&GameObject::anim_node_count).addr()), anim, 0.0f);
    target_work(o)->anim_state = TGT_ANIM_BOUND;
    o->hit_points = kTargetAnimHitPoints;
  }
  if (Config_GetByte327(g, g_Config.ptr()) == 0) apply_mission_rules(g, o, n);
  return o;
}

GAME_BODY(Target_SaveTable, void) {
  for (s32 i = 0; i < kTargetRows; ++i) *g_TargetHandlesBackup[i] = *g_TargetHandles[i];
}

// Brings back handles, not objects: a target gone since the save still resolves to nothing in
// target_of_row.
GAME_BODY(Target_RestoreTable, void) {
  for (s32 i = 0; i < kTargetRows; ++i) *g_TargetHandles[i] = *g_TargetHandlesBackup[i];
}

// Unlike the bind at spawn, this leaves anim_state and hit_points as they are.
GAME_BODY(Target_SceneBindAnim, s32, s32 n, u32 data, f32 start) {
  const ObjectP o = target_of_row(g, n);
  if (!o) return 0;
  Anim_BindDirect(g, AnimInstanceP(o.at(&GameObject::anim_node_count).addr()), data, start);
  return 1;
}

GAME_BODY(Target_SceneAnimStep, s32, s32 n, f32 step) {
  const ObjectP o = target_of_row(g, n);
  if (!o) return 0;
  const s32 r = Anim_UpdateDirect(g, AnimInstanceP(o.at(&GameObject::anim_node_count).addr()), step);
  // Other result bits are dropped: 0x12 gives 1, 0x02 gives 0.
  return (r & kAnimEndedBit) ? 1 : 0;
}
