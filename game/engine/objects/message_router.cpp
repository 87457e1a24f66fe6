/*
 * Runs the class handler for a message together with the engine's own work for creation, update,
 * destruction and drawing. The router picks a path by message number, and the path fixes what
 * happens before and after the handler. Creation splits the model kind out of the subtype, and the
 * later paths branch on that kind. Update clears the per-frame draw state that the model-draw path
 * then tests, so an update has to come before each frame's draws.
 */
#include "game/engine/objects/message_router.h"

#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/view/view.h"
#include "game/layer/jump_table.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "runtime/core/alx.h"

namespace {

// The order matches the address list passed to jump_case, whose result the switch compares with
// these values; reorder both together.
enum RouterPath { kCreate, kUpdate, kDestroy, kModelDraw, kEffectDraw, kPlain };

constexpr u16 kSubtypeDrawnOnce = 3;   // tested for visibility once per frame
constexpr u16 kSubtypeCloseModel = 2;  // drawn in mode 3, or 0 in the camera's close view
constexpr u32 kViewModeClose = 0x2;
constexpr s32 kLodLevels = 3;  // levels 0-2 along the chain; anything else selects 3

void call_handler(Game g, ObjectP o, u8 msg, u32 arg) { o->handler(g, o, msg, arg); }

void create_path(Game g, ObjectP o, u8 msg, u32 arg) {
  // Handler words 0 and 1 (none, or the marker of a class without one) get the null handler.
  if (o->handler.addr() < 2) o->handler = ObjHandler(GAME_FN_TYPE(Obj_NullHandler)::addr);
  Obj_ResetModelFields(g, o);
  // The kind must be taken before the mask below removes it, and both precede the handler, which
  // sees the bare subtype: 0x1005 becomes kind 1, subtype 5.
  o->model_kind = static_cast<u8>(o->subtype >> 12);
  o->subtype &= 0x0FFF;
  call_handler(g, o, msg, arg);
  if (o->model_kind == kModelKindModel)
    Model_EmptyCall3(g, o, 0, 0);
  else if (o->model_kind == kModelKindEffect)
    effect_setup(g, o);
  // A handler that has already set OBJ_DYING keeps it; Obj_Create then frees the object and
  // returns null.
  if (Obj_GetState(g, o) == OBJ_NEW) Obj_SetState(g, o, OBJ_ACTIVE);
}

void update_path(Game g, ObjectP o, u8 msg, u32 arg) {
  Obj_BeginUpdate(g, o, msg, arg);
  call_handler(g, o, msg, arg);
  // Tested after the handler, so a subtype it has just changed decides.
  if (obj_tracks_player(o)) Obj_UpdatePlayerDistance(g, o, msg, arg);
  if (o->model_kind == kModelKindModel)
    Model_SelectLod(g, o);
  else if (o->model_kind == kModelKindEffect)
    effect_update(g, o);
}

void destroy_path(Game g, ObjectP o, u8 msg, u32 arg) {
  call_handler(g, o, msg, arg);
  if (o->list == 3) return;
  Model_ReleaseAnim(g, o);
  Replay_RecordEvent(g, o, 0, 0, 0);
  // The handle still resolves here because Obj_Destroy zeroes the serial only after this message
  // returns.
  if (Obj_FromHandle(g, g_ObjectTable.ptr(), g_CollGlobalCollider->handle) == o) g_CollGlobalCollider->object = 0;
  o->flags = 0;
}

void model_draw_path(Game g, ObjectP o, u8 msg) {
  GuestFrame f(g);
  // The request lives in this frame, so its address is good only until this function returns.
  const ObjDrawRequestP r = f.alloc<ObjDrawRequest>();
  Obj_DrawRequestCtor(g, r);
  if (o->flags & OBJF_NO_MODEL_DRAW) return;
  if (o->model_kind == kModelKindModel) {
    if (o->draw_record != 0) {
      r->matrixReady = 1;
    } else {
      r->matrixReady = 0;
      r->drawMode = kDrawModeChoose;
      if (o->subtype == kSubtypeCloseModel) {
        r->drawMode = 3;
        if (static_cast<u32>(Camera_GetViewMode(g)) & kViewModeClose) r->drawMode = 0;
      }
    }
  }
  // The handler receives the request in place of the message's own argument, and its changes to
  // the matrix or mode take effect below.
  call_handler(g, o, msg, r.addr());
  // Drawn this frame already, by the handler or earlier.
  if (o->draw_record != 0) return;
  if (o->subtype == kSubtypeDrawnOnce) {
    if (o->frame_flags & OBJFF_VIS_TESTED) return;
    if (Model_SphereVisible(g, o) == 0) return;
  }
  if (o->model_kind != kModelKindModel) return;
  if (r->matrixReady == 0) Obj_BuildMatrix(g, o, r.at(&ObjDrawRequest::matrix), 1);
  if (r->drawMode == kDrawModeChoose) {
    const f32 far = g_ViewState->farLayer;
    const ObjectP camera = Camera_GetActive(g);
    const f32 d = Vec3_Distance(g, o.at(&GameObject::pos), camera.at(&GameObject::pos));
    r->distance = d;
    // A distance equal to the limit counts as far: with farLayer 500, 499 gives mode 3 and 500
    // gives mode 2.
    r->drawMode = d < far ? 3 : 2;
  }
  Model_DrawObject(g, o, r.at(&ObjDrawRequest::matrix), static_cast<u32>(r->drawMode), 0);
}

}  // namespace

GAME_BODY(VLM_Obj_MessageRouter, void, ObjectP o, u8 msg, u32 arg) {
  // Passive objects hear nothing, not even their creation or end.
  if (o->list == 3) return;
  if (o->flags & OBJF_FROZEN) {
    // Frozen by the run mode: silent, except in mode 1, where an update only does the
    // bookkeeping and every other message goes on.
    if (Obj_GetRunMode(g) != 1) return;
    if (msg == MSG_UPDATE) {
      Obj_BeginUpdate(g, o, MSG_UPDATE, arg);
      if (obj_tracks_player(o)) Obj_UpdatePlayerDistance(g, o, MSG_UPDATE, arg);
      return;
    }
  }
  // The jump table has entries for 0 to 12 only, so a message such as MSG_HIT (27) must bypass it.
  if (msg >= kRouterMessages) {
    call_handler(g, o, msg, arg);
    return;
  }
  switch (jump_case(g, g_RouterJumpTable, msg,
                    {kRouterCreatePath, kRouterUpdatePath, kRouterDestroyPath, kRouterModelDrawPath,
                     kRouterEffectDrawPath, kRouterPlainPath})) {
    case kCreate: create_path(g, o, msg, arg); break;
    case kUpdate: update_path(g, o, msg, arg); break;
    case kDestroy: destroy_path(g, o, msg, arg); break;
    case kModelDraw: model_draw_path(g, o, msg); break;
    case kEffectDraw:
      // The handler runs first, so its changes to the object show in the effect drawn next.
      call_handler(g, o, msg, arg);
      if (o->model_kind == kModelKindEffect) effect_draw(g, o);
      break;
    default: call_handler(g, o, msg, arg); break;
  }
}

GAME_BODY(Obj_BeginUpdate, void, ObjectP o, u8, u32) {
  o->draw_record = 0;
  o->frame_flags &= ~OBJFF_VIS_TESTED;
}

// With no player the old distance stays, though the visible bit is cleared all the same.
GAME_BODY(Obj_UpdatePlayerDistance, void, ObjectP o, u8, u32) {
  o->frame_flags &= ~OBJFF_VISIBLE;
  const ObjectP player = *g_PlayerTransform;
  if (player) o->player_distance = Vec3_Distance(g, o.at(&GameObject::pos), player.at(&GameObject::pos));
}

GAME_BODY(Obj_NullHandler, u32, ObjectP, u8 msg, u32) { return msg; }

GAME_BODY(Obj_DrawRequestCtor, void, ObjDrawRequestP r) { Mtx_Construct(g, r.at(&ObjDrawRequest::matrix)); }

GAME_BODY(Model_SelectLod, void, ObjectP o) {
  const u32 baseModel = o->base_model_slot;
  const u32 baseTexture = o->base_texture_slot;
  // A base slot past the tables names no record: the object keeps its slots.
  if (baseModel >= kGfxModelSlots || baseTexture >= kGfxTextureSlots) return;
  const GfxStateP gfx = g_Gfx.ptr();
  const GfxModelRecordP r0 = gfx_model_record(gfx, baseModel);
  const GfxTextureRecordP t0 = gfx_texture_record(gfx, baseTexture);
  const ObjectP camera = *g_ActiveCamera;
  // Without a further model there is nothing to choose, even if the texture record has a link.
  if (!camera || r0->link == 0) return;

  GuestFrame f(g);
  const Vec4P v = f.alloc<Vec4>();
  Vec4_Subtract(g, v, camera.at(&GameObject::pos), o.at(&GameObject::pos));
  const f32 d = std::sqrt(Vec4_Length(g, v));
  const f32 radius = load<f32>(Rec_GetHead(g, Ptr<const u32>(r0.addr())) + 28);
  // The level rises by one for each model diameter of distance: with radius 10, distance 45 gives
  // 2.25, so level 2, and 60 or more gives 3.
  s32 level = alx_trunc_w_s(d / (2.0f * radius));
  if (level < 0 || level >= kLodLevels) level = kLodLevels;

  GfxModelRecordP r = r0;
  GfxTextureRecordP t = t0;
  // Model and texture chains advance separately, and a chain that ends early stays on its last
  // record.
  for (s32 i = 0; i < level; ++i) {
    if (r->link) r = GfxModelRecordP(r->link);
    if (t->link) t = GfxTextureRecordP(t->link);
  }
  const u16 model = static_cast<u16>(r - gfx_model_record(gfx, 0));
  const u16 texture = static_cast<u16>(t - gfx_texture_record(gfx, 0));
  // Restarting only on a change spares the animation a restart at every update. The release runs
  // while the object still names the old slots, the start once it names the new ones.
  if (o->model_slot != model || o->texture_slot != texture) {
    Model_ReleaseAnim(g, o);
    o->model_slot = model;
    o->texture_slot = texture;
    // Model_StartAnim sets the base slots; they keep the values they had.
    Model_StartAnim(g, o, -1, -1, o->anim_data, 0xFFFFFFFFu);
    // Each update counts levels from the base slots; if they moved down the chain, the object
    // could not return to finer models as the camera nears.
    o->base_model_slot = static_cast<u16>(baseModel);
    o->base_texture_slot = static_cast<u16>(baseTexture);
  }
}
