// The scene's record update, once a frame after the timeline walk: camera paths drive the view,
// target records step their mission target's animation, and model and emitter records place
// their object from their animation's first node; emitters fire on their node's scale and keep
// their latest following effect in place.
#include <algorithm>
#include <cmath>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/scene/scene.h"
#include "game/gfx/view/view.h"
#include "game/units/targets/targets.h"

namespace {

constexpr u8 kRecordCamera = 2;
constexpr u8 kRecordEmitter = 4;
constexpr u8 kRecordTarget = 6;
constexpr s32 kEffectClassSmoke = 79;
constexpr s32 kEffectClassGeneric = 2;
constexpr s16 kEffectSubtypeBase = 0x400;

void update_camera(Game g, SceneRecordP r) {
  GuestFrame frame(g);
  const Ptr<SceneCameraFrame> f = frame.alloc<SceneCameraFrame>();
  const MtxP a = frame.alloc<Mtx>();
  const MtxP b = frame.alloc<Mtx>();
  const Vec4P dir = frame.alloc<Vec4>();
  const Vec4P up = frame.alloc<Vec4>();
  Anim_CopyFrameRecord(g, r.at(&SceneRecord::anim), f, *g_ft_delta_60HzTicks);

  const ViewStateP view = g_ViewState.ptr();
  const Vec4P eye = view.at(&ViewState::eye);
  const Vec4P target = view.at(&ViewState::target);
  eye->x = f->eye[0], eye->y = f->eye[1], eye->z = f->eye[2];
  target->x = f->target[0], target->y = f->target[1], target->z = f->target[2];
  view->fovy = f->fov * kSceneCameraAngleFactor;
  Mtx_TransformPoint(g, eye, eye, g_SceneBaseMatrix.ptr());
  Mtx_TransformPoint(g, target, target, g_SceneBaseMatrix.ptr());
  eye->w = 0.0f;
  target->w = 0.0f;

  Vec4_Diff(g, dir, target, eye);
  Vec4_Normalize(g, dir, dir);
  Mtx_FromDirection(g, a, dir);
  Mtx_RotZ(g, b, -(f->roll * kSceneCameraAngleFactor));
  Mtx_Mul(g, b, b, a);
  *up = Vec4{0.0f, kSceneEndingLimit, 0.0f, 0.0f};
  Mtx_TransformVec4(g, view.at(&ViewState::up), up, b);
}

void fire_emitter(Game g, SceneRecordP r) {
  // An effect word that is no keyword names no effect.
  if (r->code < 0) return;
  const s32 cls = r->code == 71 || r->code == 72 ? kEffectClassSmoke : kEffectClassGeneric;
  const ObjectP e =
      Obj_SpawnClass(g, cls, static_cast<s16>(kEffectSubtypeBase + r->code), Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  if (!e) return;  // a full pool: nothing to place, no handle kept
  const Mtx& m = r->world;
  e->pos.x = m.m[3][0], e->pos.y = m.m[3][1], e->pos.z = m.m[3][2];
  Model_SetParamB(g, e, static_cast<f32>(r->param));
  if (r->follow) r->effect_handle = Obj_ToHandle(g, g_ObjectTable.ptr(), e);
}

void emitter_step(Game g, SceneRecordP r, f32 scale) {
  switch (r->emitter_state) {
    case kSceneEmitterForced:
      r->emitter_state = kSceneEmitterArmed;
      fire_emitter(g, r);
      break;
    case kSceneEmitterFired:
      if (scale < kSceneEmitterRearm) r->emitter_state = kSceneEmitterArmed;
      break;
    case kSceneEmitterArmed:
      if (kSceneEmitterFire <= scale) {
        r->emitter_state = kSceneEmitterFired;
        fire_emitter(g, r);
      }
      break;
    default: break;
  }
  if (!r->follow) return;
  const ObjectP e = Obj_FromHandle(g, g_ObjectTable.ptr(), r->effect_handle);
  if (!e) return;
  const Mtx& m = r->world;
  e->pos.x = m.m[3][0], e->pos.y = m.m[3][1], e->pos.z = m.m[3][2];
  // An effect is drawn turned by its second rotation (+64).
  e->rot2.x = -std::asin(m.m[0][1]);
  e->rot2.y = std::atan2(m.m[0][0], m.m[0][2]);
  e->rot2.z = 0.0f;
}

void update_model(Game g, SceneRecordP r) {
  Anim_Update(g, r.at(&SceneRecord::anim), *g_ft_delta_60HzTicks);
  // An animation without nodes (no path bound, or the node pool was empty) places nothing.
  if (!r->anim.chain) return;
  const AnimChannelP t = AnimNodeP(r->anim.chain).at(&AnimNode::current);
  const MtxP world = r.at(&SceneRecord::world);
  Mtx_FromQuat(g, world, t.at(&AnimChannel::rotation));
  world->m[3][0] = t->translation.x;
  world->m[3][1] = t->translation.y;
  world->m[3][2] = t->translation.z;
  Mtx_Mul(g, world, world, g_SceneBaseMatrix.ptr());

  if (const ObjectP o = r->object) {
    const Mtx& m = *world;
    o->pos.x = m.m[3][0], o->pos.y = m.m[3][1], o->pos.z = m.m[3][2];
    // A scene object keeps its rotation at +64 and the reversed forward axis at +48 (for
    // sounds, effects and the streak).
    o->rot2.x = -std::asin(m.m[2][1]);
    o->rot2.y = std::atan2(m.m[2][0], m.m[2][2]);
    o->rot.x = -m.m[2][0], o->rot.y = -m.m[2][1], o->rot.z = -m.m[2][2];
  }
  if (r->command == kRecordEmitter) emitter_step(g, r, t->scale.x);
}

}  // namespace

void scene_update_records(Game g) {
  for (u32 i = 0; i < std::min(*g_SceneRecordCount, kSceneRecords); ++i) {
    const SceneRecordP r = g_SceneRecords[static_cast<s32>(i)];
    switch (r->command) {
      case kRecordCamera: update_camera(g, r); break;
      case kRecordTarget: Target_SceneAnimStep(g, r->code, *g_ft_delta_60HzTicks); break;
      case kSceneRecordEmpty: break;
      default: update_model(g, r); break;
    }
  }
}
