// Animation on model objects: animation data bound by name to the model's own nodes,
// cross-fades to other data, the per-frame update with the object's speed and root motion,
// and the accessors of the object's animation.
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/libc/libc.h"

namespace {

Vec4P root_translation(Game g, ObjectP o) {
  const u32 pose = Model_GetAnimNodeTransform(g, o, 0);
  return pose ? AnimChannelP(pose).at(&AnimChannel::translation) : Vec4P{};
}

}  // namespace

// Each model node takes the animation node of its name (any letter case) through its index
// byte; a model node no animation node names keeps its byte.
GAME_BODY(Model_BindAnim, void, ObjectP o, u32 data, f32 time) {
  if (!data) return;
  AnimDataP d(data);
  const u32 table = data + d->node_table;
  const u32 names = Model_GetNameTable(g, Ptr<u32>(gfx_model_record(g_Gfx.ptr(), o->model_slot).addr()));
  o->anim_node_count = d->node_count;
  if (o->model_node_count < o->anim_node_count) o->anim_node_count = o->model_node_count;
  const s32 model_nodes = o->model_node_count, anim_nodes = o->anim_node_count;
  AnimNodeP node(o->anim_chain);
  for (s32 i = 0; i < model_nodes && node; ++i, node = AnimNodeP(node->next)) {
    Ptr<const char> name(names + kAnimNodeEntry * static_cast<u32>(i) + 1);
    for (s32 u = 0; u < anim_nodes; ++u) {
      if (libc::strcasecmp(g, name, Ptr<const char>(table + kAnimNodeEntry * static_cast<u32>(u) + 1)) == 0) {
        node->index = static_cast<u8>(u);
        break;
      }
    }
  }
  Anim_Evaluate(g, obj_anim(o), data, time);
  o->flags |= OBJF_ROOT_CLEAR;
  Model_UpdateAnim(g, o, 0.0f, 0);
  if (time > 0.0f) Model_ZeroRootTranslation(g, o);
}

GAME_BODY(Model_PlayAnimByName, void, ObjectP o, Ptr<const char> name, f32 time) {
  if (!Model_GetResByName(g, o, name)) return;
  o->anim_id = 0;
  Model_BindAnim(g, o, Model_GetResByName(g, o, name), time);
}

GAME_BODY(Model_PlayAnimById, void, ObjectP o, s32 id, f32 time) {
  o->anim_id = static_cast<u16>(id);
  Model_BindAnim(g, o, Model_GetResById(g, o, id), time);
}

GAME_BODY(Model_BindAnim2, void, ObjectP o, u32 data, f32 time, f32 fade) {
  if (!Model_HasAnim(g, o) || o->anim_data == data) return;
  Model_AnimBindHook(g, o, 0);
  Anim_EvaluateInto(g, obj_anim(o), data, time, fade);
  Model_AnimBindHook(g, o, 1);
  if (fade == 0.0f) Model_UpdateAnim(g, o, 0.0f, 0);
}

GAME_BODY(Model_PlayAnim2ByName, void, ObjectP o, Ptr<const char> name, f32 time, f32 fade) {
  if (!Model_GetResByName(g, o, name)) return;
  o->anim_id = 0;
  Model_BindAnim2(g, o, Model_GetResByName(g, o, name), time, fade);
}

GAME_BODY(Model_PlayAnim2ById, void, ObjectP o, s32 id, f32 time, f32 fade) {
  if (static_cast<u32>(o->anim_id) == static_cast<u32>(id)) return;
  o->anim_id = static_cast<u16>(id);
  Model_BindAnim2(g, o, Model_GetResById(g, o, id), time, fade);
}

// Root motion is absolute: the object stands where the animation's root is.
GAME_BODY(Model_UpdateAnim, s32, ObjectP o, f32 step, u32 unused) {
  if (!Model_HasAnim(g, o)) return 0;
  const s32 result = Anim_Update(g, obj_anim(o), *g_ft_delta_60HzTicks * step * o->anim_speed);
  Model_AnimBindHook(g, o, 1);
  if (step > 0.0f) {
    if (o->flags & OBJF_ROOT_CLEAR) {
      if (Vec4P t = root_translation(g, o)) t->x = 0.0f, t->y = 0.0f, t->z = 0.0f;
    }
    if (o->flags & OBJF_ROOT_MOTION) {
      if (Vec4P t = root_translation(g, o)) {
        o->pos.x = t->x, o->pos.y = t->y, o->pos.z = t->z;
        t->x = 0.0f, t->y = 0.0f, t->z = 0.0f;
      }
    }
    if (result == kAnimEnded && (AnimDataP(o->anim_data)->flags & kAnimLoops)) o->flags |= OBJF_ANIM_WRAPPED;
  }
  return result;
}

// A node the chain does not reach (or a negative index, the answer of a failed node search)
// has no pose: 0.
GAME_BODY(Model_GetAnimNodeTransform, u32, ObjectP o, s32 i) {
  if (i < 0) return 0;
  AnimNodeP node(o->anim_chain);
  for (s32 k = 0; k < i && node; ++k) node = AnimNodeP(node->next);
  return node ? node.at(&AnimNode::current).addr() : 0;
}

GAME_BODY(Model_ZeroRootTranslation, void, ObjectP o) {
  if (Vec4P t = root_translation(g, o)) t->x = 0.0f, t->y = 0.0f, t->z = 0.0f;
}

GAME_BODY(Model_AnimFrameCount, f32, ObjectP o, s32 id) {
  if (id == -1) return o->anim_data ? static_cast<f32>(AnimDataP(o->anim_data)->frames) : 0.0f;
  return static_cast<f32>(AnimDataP(Model_GetResById(g, o, id))->frames);
}

GAME_BODY(Model_AnimTime, f32, ObjectP o) { return o->anim_data ? o->anim_time : 0.0f; }

GAME_BODY(Model_AnimBindHook, void, ObjectP o, s32 phase) {}
