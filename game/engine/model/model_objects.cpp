// Model objects: starting a registered model on an object (bound to an animation, or in the
// model's bind pose), releasing it, the work area's reset at creation, the object matrix, the
// visibility test, the per-frame draw record with its node matrices, node and locator queries,
// and the passive objects of list 3.
#include <algorithm>
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/model/model_res.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/world/terrain.h"

namespace {

constexpr u8 kModelClassPlain = 3;
constexpr u32 kPassiveBytes = 256;

GfxModelRecordP model_record(u16 slot) { return gfx_model_record(g_Gfx.ptr(), slot); }
ModelFileP model_file(ObjectP o) { return ModelFileP(model_record(o->model_slot)->file); }
Ptr<u32> record_words(GfxModelRecordP rec) { return Ptr<u32>(rec.addr()); }

// The model's bind pose on a chain of its own nodes, one per model node, each bound to itself.
// A pool that cannot serve the chain and its key record leaves the object without one.
void start_bind_pose(Game g, ObjectP o, GfxModelRecordP rec, s32 n) {
  const u32 chain = AnimPool_AllocNodes(g, n);
  // The key record is asked for only once the chain is there. If either is lacking, the chain goes
  // back and both fields are cleared, so the object never keeps one without the other.
  const u32 key = chain ? AnimPool_AllocKey(g) : 0;
  if (!chain || !key) {
    AnimPool_FreeNodes(g, chain, n);
    o->anim_chain = 0;
    o->anim_key = 0;
    return;
  }
  o->anim_chain = chain;
  o->anim_key = key;
  AnimKeyP k(key);
  // The key's two tables hold kAnimKeyNodes entries, so the mapping stops there, while the loop
  // below still fills a chain node for each model node that has one.
  for (s32 i = 0; i < std::min<s32>(n, kAnimKeyNodes); ++i) {
    k->anim_of_model[i] = static_cast<u8>(i);
    k->model_of_anim[i] = static_cast<u8>(i);
  }
  const u32 nodes = Model_GetDataTable(g, record_words(rec));
  const u32 names = Model_GetNameTable(g, record_words(rec));
  const f32 s = k_ModelAnimSpeed;
  AnimNodeP node(chain);
  for (s32 i = 0; i < n && node; ++i, node = AnimNodeP(node->next)) {
    // Data table entries are 128 bytes long and begin with the node's matrix, so node 2 is read at
    // offset 256.
    Ptr<Mtx> m(nodes + 128 * static_cast<u32>(i));
    auto cur = node.at(&AnimNode::current);
    Quat_FromMtx(g, cur.at(&AnimChannel::rotation), m);
    // The matrix keeps its translation in the fourth row.
    cur->translation = Vec4{m->m[3][0], m->m[3][1], m->m[3][2], 0.0f};
    cur->scale = Vec4{s, s, s, 0.0f};
    // Name table entries are 12 bytes: the parent index in byte 0, then the name, which
    // Model_BindAnim reads from byte 1.
    node->parent = load<u8>(names + 12 * static_cast<u32>(i));
    node->index = static_cast<u8>(i);
    node->skip = 0;
  }
}

// Halves the table's byte, so the result lies in 0 to 127; an entry of 255 gives 127.
u8 level(u32 table, u8 index) { return static_cast<u8>(load<u8>(table + index) >> 1); }

// A draw record whose node matrices found no room is left in its list empty.
u32 no_room(ModelDrawRecordP rec) {
  rec->flags = 0;
  rec->nodeCount = 0;
  rec->nodeMatrices = 0;
  return 0;
}

// Takes the result of a locator lookup as node and expects dst to hold the locator's matrix
// relative to that node. It multiplies dst in place by the node's matrix from the draw record. A
// failed lookup gives -1 and an object without a draw record -2; in both cases dst stays as the
// lookup left it.
s32 locator_world(Game g, ObjectP o, s32 node, Ptr<Mtx> dst) {
  if (node < 0) return -1;
  Ptr<Mtx> m = Model_GetNodeMatrix(g, o, node);
  if (!m) return -2;
  Mtx_Mul(g, dst, dst, m);
  return node;
}

}  // namespace

GAME_BODY(Model_StartAnim, void, ObjectP o, s32 model_id, s32 texture_id, u32 anim, u32 unused) {
  // An id of -1 keeps the slot already on the object. Model_StartAnimByName relies on this after
  // resolving its names.
  if (model_id != -1) o->model_slot = static_cast<u16>(Model_GetResById(g, o, model_id));
  if (texture_id != -1) o->texture_slot = static_cast<u16>(Model_GetResById(g, o, texture_id));
  if (o->model_slot == 0 || o->texture_slot == 0) return;
  o->base_model_slot = o->model_slot;
  o->base_texture_slot = o->texture_slot;
  GfxModelRecordP rec = model_record(o->model_slot);
  ModelFileP file(rec->file);
  const s32 n = file->node_count;
  o->model_node_count = static_cast<u8>(n);
  o->anim_speed = k_ModelAnimSpeed;
  Anim_Bind(g, obj_anim(o), anim, 0.0f);
  // The chain decides the path, so this must follow Anim_Bind: with a chain the key state is reset
  // against the model's node names, without one the model's bind pose is used.
  if (o->anim_chain)
    Anim_ResetKeyState(g, obj_anim(o), Model_GetNameTable(g, record_words(rec)), n);
  else
    start_bind_pose(g, o, rec, n);
  // Comes after the binding because mesh parts are matched by name against the object's animation
  // when it has one.
  Obj_BindMeshParts(g, o);
  o->flags |= OBJF_HAS_MODEL;
  // Both classes get OBJF_DRAW_PLAIN, one of the two flags Model_DrawObject requires. The plain
  // class also gets the margin that is added to its radius there.
  o->flags |= file->model_class == kModelClassPlain ? (OBJF_RADIUS_MARGIN | OBJF_DRAW_PLAIN)
                                                    : (OBJF_MODEL_NOT_CLASS3 | OBJF_DRAW_PLAIN);
}

GAME_BODY(Model_StartAnimByName, void, ObjectP o, Ptr<const char> model, Ptr<const char> texture,
          Ptr<const char> anim_name, u32 unused) {
  o->model_slot = static_cast<u16>(Model_GetResByName(g, o, model));
  if (o->model_slot == 0) return;
  o->texture_slot = static_cast<u16>(Model_GetResByName(g, o, texture));
  if (o->texture_slot == 0) return;
  const u32 anim = Model_GetResByName(g, o, anim_name);
  Model_StartAnim(g, o, -1, -1, anim, static_cast<u32>(-1));
}

GAME_BODY(Model_RestartAnim, void, ObjectP o, Ptr<const char> model, Ptr<const char> texture) {
  // The release comes first, so the old nodes and key are back in their pools before new ones are
  // requested.
  Model_ReleaseAnim(g, o);
  Model_StartAnimByName(g, o, model, texture, Ptr<const char>{}, 0);
}

// The chain holds as many records as were taken: the model's node count for a bind pose, the
// animation's otherwise (the records up to the chain's end).
GAME_BODY(Model_ReleaseAnim, void, ObjectP o) {
  // The node count guards the release: it is cleared below, so a second call returns nothing to
  // the pools twice.
  if (o->model_node_count != 0) {
    if (o->anim_chain) {
      s32 n = 0;
      // The first word of each record links to the next. The cap at kAnimPoolRecords ends the walk
      // even if the links never reach 0.
      for (u32 c = o->anim_chain; c && n < static_cast<s32>(kAnimPoolRecords); c = load<u32>(c)) ++n;
      AnimPool_FreeNodes(g, o->anim_chain, n);
      AnimPool_FreeKey(g, o->anim_key);
    }
    o->model_node_count = 0;
  }
  Model_AnimReleaseHook(g, o, 0);
  Model_AnimReleaseHook(g, o, 1);
}

GAME_BODY(Model_AnimReleaseHook, void, ObjectP o, s32 phase) {}

// Fields are overwritten without giving anything back: grid links are zeroed rather than unlinked,
// and the node count that guards Model_ReleaseAnim is dropped. An object still in a grid list or
// holding pool records must leave them before this runs.
GAME_BODY(Obj_ResetModelFields, void, ObjectP o) {
  const f32 marker = k_ModelUnplacedMarker;
  o->rot.x = marker;
  o->pos.x = marker;
  o->model_node_count = 0;
  o->model_kind = 0;
  o->flags = 0;
  o->anim_data = 0;
  o->grid_prev = 0;
  o->grid_next = 0;
  o->entity_slot = -1;
  o->draw_level_a = 0xFF;
  o->draw_level_b = 0xFF;
  o->frame_flags = 0;
  o->model_word128 = 0;
  o->coll_mesh = 0;
  o->model_byte135 = 0;
  o->replay_kind = 0;
  o->model_byte132 = 0;
  o->node_matrices = 0;
  o->model_byte212 = 0;
  o->model_slot = 0;
  o->texture_slot = 0;
  o->cell_tile = -1;
  o->cell_index = -1;
  for (s32 i = 0; i < 96; ++i) o->work[i] = 0;
}

// A nonzero second takes rot2 instead of rot. With OBJF_BOTH_ROTATIONS the matrix of rot is then
// built apart and multiplied in as the left operand, with dst serving as both right operand and
// result.
GAME_BODY(Obj_BuildMatrix, void, ObjectP o, Ptr<Mtx> dst, s32 second) {
  Mtx_FromPosRot(g, dst, second ? o.at(&GameObject::rot2) : o.at(&GameObject::rot), o.at(&GameObject::pos));
  if (second && (o->flags & OBJF_BOTH_ROTATIONS)) {
    GuestFrame f(g);
    Ptr<Mtx> tmp = f.alloc<Mtx>();
    Mtx_FromPosRot(g, tmp, o.at(&GameObject::rot), Vec4P{});
    Mtx_Mul(g, dst, tmp, dst);
  }
}

GAME_BODY(Obj_AddFourToDrawBytes, void, ObjectP o) {
  // The sum wraps at eight bits, so the reset value 0xFF becomes 3.
  o->draw_level_a = static_cast<u8>(o->draw_level_a + 4);
  o->draw_level_b = static_cast<u8>(o->draw_level_b + 4);
}

// rot is the target and rot2 the angle that moves. Mask bits 1, 2 and 4 choose x, y and z, so a
// mask of 5 turns x and z and leaves y alone.
GAME_BODY(Obj_TurnRotationToward, void, ObjectP o, u8 mask, f32 rate) {
  if (mask & 1) o->rot2.x = Math_AngleStepToward(g, o.addr(), o->rot.x, o->rot2.x, rate);
  if (mask & 2) o->rot2.y = Math_AngleStepToward(g, o.addr(), o->rot.y, o->rot2.y, rate);
  if (mask & 4) o->rot2.z = Math_AngleStepToward(g, o.addr(), o->rot.z, o->rot2.z, rate);
}

GAME_BODY(Math_AngleStepToward, f32, u32 unused, f32 target, f32 current, f32 rate) {
  f32 d = Math_WrapAngle(g, target - current);
  const f32 r = rate * *g_ft_delta_60HzTicks;
  // A difference smaller than this frame's step returns the target itself, so the angle settles
  // instead of swinging around it. With target 1.0, current 0.9, rate 0.05 and 4 ticks, the step
  // is 0.2 and the result is 1.0.
  if (std::fabs(d) < r) return target;
  if (k_AngleStepC1 < d) d += k_AngleStepC2;
  if (d < k_AngleStepC3) d += k_AngleStepC4;
  return d > 0.0f ? Math_WrapAngle(g, current + r) : Math_WrapAngle(g, current - r);
}

GAME_BODY(Model_SphereVisible, s32, ObjectP o) {
  if (!(o->flags & OBJF_HAS_MODEL) || o->model_slot == 0) return 0;
  const u32 file = Rec_GetHead(g, Ptr<const u32>(model_record(o->model_slot).addr()));
  const f32 radius = ModelFileP(file)->radius * k_ModelVisibleRadiusScale;
  return Model_SphereTest(g, o, o.at(&GameObject::pos), radius);
}

GAME_BODY(Model_SphereTest, s32, ObjectP o, Vec4P position, f32 radius) {
  // Set whatever the outcome, so a clear OBJFF_VISIBLE beside it means tested and hidden, not
  // untested.
  o->frame_flags |= OBJFF_VIS_TESTED;
  // An object whose tile is not loaded is hidden outright only while the configuration flag is 1;
  // otherwise the distance test decides.
  if (Terrain_IsObjectTileLoaded(g, o) == 1 || Config_GetFlag336(g, g_Config.ptr()) != 1) {
    GuestFrame f(g);
    Vec4P d = f.alloc<Vec4>();
    ObjectP camera = Camera_GetActive(g);
    Vec3_Subtract(g, d, position, camera.at(&GameObject::pos));
    // The test takes the offset from the active camera, not a world position. An answer of 2 hides
    // the object and any other shows it.
    if (View_FadeByDistance(g, g_ViewState.ptr(), d, radius) == 2) {
      o->frame_flags &= ~OBJFF_VISIBLE;
      return 0;
    }
    o->frame_flags |= OBJFF_VISIBLE;
    return 1;
  }
  o->frame_flags &= ~OBJFF_VISIBLE;
  return 0;
}

GAME_BODY(Model_DrawObject, u32, ObjectP o, Ptr<Mtx> mtx, u32 list, u32 given) {
  const u32 flags = o->flags;
  if (!(flags & OBJF_HAS_MODEL)) return 0;
  // A record already made is returned as it is, and mtx, list and given are then ignored. Repeated
  // calls share one record until draw_record is cleared.
  if (o->draw_record) return o->draw_record;
  if (!(flags & (OBJF_DRAW_PLAIN | OBJF_DRAW_1000))) return 0;
  f32 radius = model_file(o)->radius;
  if (flags & OBJF_RADIUS_MARGIN) radius += k_ModelRadiusMargin;
  if (flags & OBJF_RADIUS_MARGIN2) radius += k_ModelRadiusMargin;
  ModelDrawRecordP rec(given);
  if (!rec) {
    // Offset 48 is the matrix's fourth row, its translation, which serves as the centre for the
    // radius.
    rec = View_AllocRect(g, g_Gfx.ptr(), Vec4CP(mtx.addr() + 48), radius, static_cast<s32>(list));
    if (!rec) return 0;
  }
  // This assigns where the lines below add bits, so it has to stay first or it would wipe them.
  if (flags & OBJF_DRAW_PLAIN) rec->flags = kDrawActive;
  if (flags & OBJF_DRAW_1000) rec->flags |= 0x1000;
  if (flags & OBJF_RADIUS_MARGIN2) rec->flags |= kDrawFogOff;
  if (flags & OBJF_DRAW_LIT) rec->flags |= kDrawLit;
  if (flags & OBJF_DRAW_LIGHT2) rec->flags |= kDrawSecondLight;
  if (flags & OBJF_DRAW_EFFECT) rec->flags |= kDrawEffect;
  if (flags & OBJF_DRAW_DIM) rec->flags |= kDrawDimLight;
  rec->levels[0] = level(k_ModelLevelTableA, o->draw_level_a);
  rec->levels[1] = rec->levels[2] = level(k_ModelLevelTableB, o->draw_level_b);
  rec->object = o.addr();
  rec->model = o->model_slot;
  rec->texture = o->texture_slot;
  rec->nodeCount = o->model_node_count;
  const s32 n = o->model_node_count;
  const u32 bytes = static_cast<u32>(sizeof(Mtx)) * static_cast<u32>(n);
  if (flags & OBJF_KEEP_NODE_MATRICES) {
    // Kept matrices are built once and reused while node_matrices is set, so a later mtx does not
    // move them. The other branch builds a new set for each record.
    if (!o->node_matrices) {
      const u32 kept = View_AllocSpanB(g, g_Gfx.ptr(), static_cast<s32>(bytes));
      if (!kept) return no_room(rec);
      o->node_matrices = kept;
      Anim_BuildNodeMatrices(g, obj_anim(o), MtxP(kept), mtx, n);
    }
    rec->nodeMatrices = o->node_matrices;
  } else {
    const u32 mats = View_AllocSpanA(g, g_Gfx.ptr(), static_cast<s32>(bytes));
    if (!mats) return no_room(rec);
    rec->nodeMatrices = mats;
    Anim_BuildNodeMatrices(g, obj_anim(o), MtxP(mats), mtx, n);
  }
  // Stored only once the matrices are in place. When they find no room, the object keeps no record
  // and a later call tries again.
  o->draw_record = rec.addr();
  if (rec->flags & kDrawEffect) {
    rec->model2 = static_cast<u16>(Res_GetByName(g, k_ModelEffectNameA));
    rec->fade = o->effect_strength;
    // A zero slot means the first effect model was not found. The record then takes the third
    // name's model instead, without a second texture or the afterimage flag.
    if (rec->model2 != 0) {
      rec->texture2 = static_cast<u16>(Res_GetByName(g, k_ModelEffectNameB));
      rec->flags |= kDrawAfterimage;
    } else {
      rec->model2 = static_cast<u16>(Res_GetByName(g, k_ModelEffectNameC));
    }
  }
  // Must follow the store to draw_record, since the mesh parts are placed from that record's node
  // matrices and are skipped without it.
  Obj_UpdateMeshParts(g, o, mtx);
  return rec.addr();
}

GAME_BODY(Model_FindNode, s32, ObjectP o, Ptr<const char> name) {
  return MdlRes_FindNode(g, model_record(o->model_slot), name);
}

GAME_BODY(Model_FindLocator, s32, ObjectP o, Ptr<const char> name) {
  if (o->model_slot == 0) return -1;
  return MdlRes_FindLocator(g, model_record(o->model_slot), name);
}

// Works only while the object has a draw record and gives a null pointer otherwise. The index is
// not checked, so node must lie below the record's nodeCount; node 3 is 192 bytes in.
GAME_BODY(Model_GetNodeMatrix, Ptr<Mtx>, ObjectP o, s32 node) {
  if (!o->draw_record) return Ptr<Mtx>{};
  return Ptr<Mtx>(ModelDrawRecordP(o->draw_record)->nodeMatrices + 64 * static_cast<u32>(node));
}

GAME_BODY(Model_LocatorWorldByName, s32, ObjectP o, Ptr<const char> name, Ptr<Mtx> dst) {
  if (o->model_slot == 0) return -2;
  // The lookup runs as an argument, so dst is filled before locator_world multiplies it.
  return locator_world(g, o, MdlRes_NodeMatrixByName(g, model_record(o->model_slot), name, dst), dst);
}

GAME_BODY(Model_LocatorWorldByIndex, s32, ObjectP o, s32 index, Ptr<Mtx> dst) {
  if (o->model_slot == 0) return -2;
  return locator_world(g, o, MdlRes_LocatorMatrix(g, model_record(o->model_slot), index, dst), dst);
}

// Needs no draw record, unlike the world queries, because the matrix stays relative to its node.
GAME_BODY(Model_LocatorLocalByName, s32, ObjectP o, Ptr<const char> name, Ptr<Mtx> dst) {
  if (o->model_slot == 0) return -2;
  return MdlRes_NodeMatrixByName(g, model_record(o->model_slot), name, dst);
}

// ---- passive objects ---------------------------------------------------------------------

namespace {
ObjectP create_passive(Game g, ObjectP owner) {
  return Obj_Create(g, g_ObjectTable.ptr(), 3, 0, ObjHandler(Obj_PassiveHandler), owner, 0);
}
}  // namespace
GAME_BODY_AS(Obj_CreatePassive, create_passive);
GAME_BODY_AS(Obj_CreatePassive2, create_passive);

GAME_BODY(Obj_DestroyPassive, void, ObjectP o) {
  // The passive data is cleared before the destroy call, while the object is still held.
  for (u32 i = 0; i < kPassiveBytes; ++i) store<u8>(o.addr() + kPassiveData + i, 0);
  Obj_Destroy(g, g_ObjectTable.ptr(), o);
}

GAME_BODY(Obj_PassiveHandler, void, ObjectP o, u8 msg, u32 arg) {}

// ---- operations without an effect --------------------------------------------------------

GAME_BODY(Model_EmptyCall3, void, ObjectP o, u32 a, u32 b) {}
GAME_BODY(Model_EmptyAnimCall5, void, ObjectP o, u32 a, f32 x, f32 y, u32 b) {}
// The answer is 0 whatever the arguments.
GAME_BODY(Model_EmptyQueryZero, s32, ObjectP o, f32 x, u32 a) { return 0; }
GAME_BODY(Model_EmptyAnimCall5b, void, ObjectP o, u32 a, f32 x, f32 y, u32 b) {}
GAME_BODY(Model_EmptyAnimCall5c, void, ObjectP o, u32 a, f32 x, u32 b, u32 c) {}
GAME_BODY(Model_EmptyHook2, void, ObjectP o, u32 a) {}
GAME_BODY(Model_EmptyQuery6, s32, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f) { return 0; }
GAME_BODY(Model_EmptyCall1, void, ObjectP o) {}
GAME_BODY(Model_EmptyCall1b, void, ObjectP o) {}
