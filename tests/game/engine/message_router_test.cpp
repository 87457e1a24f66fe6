// The message router through the manager's delivery: passive and frozen objects, creation,
// the model-draw path's choices, level of detail and the destroy path, with recording class
// handlers, a planted case map and the model-object operations faked.
#include <gtest/gtest.h>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "tests/game/engine/objects_fixture.h"
#include "tests/support/registration.h"

namespace {

// The camera and the player live at fixed guest addresses and take no slot from the object
// manager; the tests fill in only their positions.
constexpr u32 kRouterCameraObject = 0x09300000;
constexpr u32 kPlayerObject = 0x09300200;
constexpr u8 kModelDrawMsg = MSG_DRAW10;
constexpr u8 kRouterEffectDrawMsg = MSG_DRAW10 + 1;

// Delivers messages through the real router while its collaborators are fakes that record their
// calls. Tests steer the fakes through camera_view_mode and sphere_visible, which are read at call
// time, so a new value takes effect on the next message.
class Router : public Objects {
 protected:
  void SetUp() override {
    Objects::SetUp();
    plant_router_table();
    // With the router as the manager's dispatch function, creation, sends and destruction all run
    // through it, so tests can use Obj_Create and step() as well as calling the router directly.
    ObjMgr_SetDispatch(g(), mgr, VLM_Obj_MessageRouter);
    empty3 = &m.fake(Model_EmptyCall3);
    release = &m.fake(Model_ReleaseAnim);
    replay = &m.fake(Replay_RecordEvent);
    view_mode = &m.fake(Camera_GetViewMode, [this](Game) { return camera_view_mode; });
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kRouterCameraObject); });
    // Sets the tested bit as the real test does, because the once-per-frame case for subtype 3
    // depends on it.
    visible = &m.fake(Model_SphereVisible, [this](Game, ObjectP o) {
      o->frame_flags |= OBJFF_VIS_TESTED;
      return sphere_visible;
    });
    build = &m.fake(Obj_BuildMatrix);
    draw = &m.fake(Model_DrawObject);
    *g_ActiveCamera = ObjectP(kRouterCameraObject);
    *g_PlayerTransform = ObjectP{};
    *g_ObjRunMode = 0;
  }

  // Messages 0-2 to their paths, 10 to the model draw, 11 to the effect draw, the rest plain.
  void plant_router_table() {
    // Every entry gets the plain path first and the special ones are overwritten after, so this
    // loop has to stay ahead of the pokes below. An entry is a four-byte word: message 10 reads
    // offset 40, message 11 offset 44.
    for (u32 i = 0; i < 13; ++i) m.poke<u32>(g_RouterJumpTable.addr + 4 * i, kRouterPlainPath);
    m.poke<u32>(g_RouterJumpTable.addr + 0, kRouterCreatePath);
    m.poke<u32>(g_RouterJumpTable.addr + 4, kRouterUpdatePath);
    m.poke<u32>(g_RouterJumpTable.addr + 8, kRouterDestroyPath);
    m.poke<u32>(g_RouterJumpTable.addr + 40, kRouterModelDrawPath);
    m.poke<u32>(g_RouterJumpTable.addr + 44, kRouterEffectDrawPath);
  }

  void send(ObjectP o, u8 msg, u32 arg = 0) { VLM_Obj_SendMessage(g(), mgr, o, msg, arg); }

  // A model object (kind 1) created through the manager.
  ObjectP model_object(u32 h, u16 subtype) {
    // The type word packs the kind above the subtype: 0x1000 | 7 makes 0x1007, kind 1 and subtype
    // 7. A subtype that reached into the top four bits would change the kind.
    return Obj_Create(g(), mgr, 1, static_cast<s16>(0x1000 | subtype), ObjHandler(h), ObjectP{}, 0);
  }

  FakeCalls<ObjectP, u32, u32>* empty3 = nullptr;
  FakeCalls<ObjectP>* release = nullptr;
  FakeCalls<ObjectP, u32, u32, u32>* replay = nullptr;
  FakeCalls<>* view_mode = nullptr;
  FakeCalls<ObjectP>* visible = nullptr;
  FakeCalls<ObjectP, Ptr<Mtx>, s32>* build = nullptr;
  FakeCalls<ObjectP, Ptr<Mtx>, u32, u32>* draw = nullptr;
  s32 camera_view_mode = 0;
  s32 sphere_visible = 1;
};

TEST_F(Router, PassiveAndFrozenObjectsStaySilent) {
  const u32 h = handler("A");
  const ObjectP o = make(1, h);
  clear_msgs();
  m.trace.clear();

  o->list = 3;
  for (u8 msg : {MSG_CREATE, MSG_UPDATE, MSG_DESTROY, kModelDrawMsg, kRouterEffectDrawMsg, MSG_HIT})
    VLM_Obj_MessageRouter(g(), o, msg, 0);
  EXPECT_EQ(msgs(), "");
  o->list = 1;

  o->flags = OBJF_FROZEN;
  o->subtype = 5;
  // Stale values that an update would reset; finding 0x1234 intact afterwards shows that the
  // frozen object skipped the bookkeeping too.
  o->draw_record = 0x1234;
  o->frame_flags = OBJFF_VIS_TESTED | OBJFF_VISIBLE;
  for (s32 mode : {0, 2, 3, 4}) {
    *g_ObjRunMode = mode;
    for (u8 msg : {MSG_CREATE, MSG_UPDATE, MSG_DESTROY, kModelDrawMsg, kRouterEffectDrawMsg, MSG_HIT})
      VLM_Obj_MessageRouter(g(), o, msg, 0);
  }
  EXPECT_EQ(msgs(), "");
  EXPECT_TRUE(m.trace.empty());  // no engine work either
  EXPECT_EQ(o->draw_record, 0x1234u);

  // Mode 1: the update only does the bookkeeping; everything else reaches the handler.
  *g_ObjRunMode = 1;
  *g_PlayerTransform = ObjectP(kPlayerObject);
  // A 3-4-5 triangle: the player at (3, 4, 0) and the object at the origin give sqrt(9 + 16) = 5
  // exactly, so the float compare can be exact.
  ObjectP(kPlayerObject)->pos = Vec4{3, 4, 0, 1};
  o->pos = Vec4{0, 0, 0, 1};
  VLM_Obj_MessageRouter(g(), o, MSG_UPDATE, 0);
  EXPECT_EQ(msgs(), "");
  EXPECT_EQ(o->draw_record, 0u);
  EXPECT_EQ(o->frame_flags, 0u);
  EXPECT_EQ(o->player_distance, 5.0f);
  VLM_Obj_MessageRouter(g(), o, MSG_HIT, 7);
  VLM_Obj_MessageRouter(g(), o, kRouterEffectDrawMsg, 0);
  EXPECT_EQ(msgs(), "A:hit A:msg11");
}

TEST_F(Router, CreationResetsAndTypesTheObjectBeforeTheHandler) {
  // Handler word 1: the null handler takes its place.
  const ObjectP plain = Obj_Create(g(), mgr, 1, 0, ObjHandler(1), ObjectP{}, 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->handler.addr(), GAME_FN_TYPE(Obj_NullHandler)::addr);
  EXPECT_EQ(plain->state, OBJ_ACTIVE);

  u8 kind_seen = 0xEE;
  u16 subtype_seen = 0;
  const u32 h = handler("A", [&](Game, u32 o, u8 msg, u32) {
    if (msg != MSG_CREATE) return;
    kind_seen = ObjectP(o)->model_kind;
    subtype_seen = ObjectP(o)->subtype;
    EXPECT_EQ(empty3->count(), 0u);  // the model set-up runs after the handler
  });
  const ObjectP o = Obj_Create(g(), mgr, 1, 0x1005, ObjHandler(h), ObjectP{}, 0);
  ASSERT_TRUE(o);
  EXPECT_EQ(kind_seen, kModelKindModel);
  EXPECT_EQ(subtype_seen, 5);
  EXPECT_EQ(o->pos.x, k_ModelUnplacedMarker);
  ASSERT_EQ(empty3->count(), 1u);
  EXPECT_EQ(std::get<0>((*empty3)[0]), o);
  EXPECT_EQ(o->state, OBJ_ACTIVE);
}

TEST_F(Router, ModelDrawChoosesItsModeAndDrawsOnce) {
  // A handler that stores a draw record itself has drawn the object; the router sees the nonzero
  // field after the handler returns and leaves the draw call out.
  const u32 selfDrawing = handler("S", [](Game, u32 o, u8 msg, u32) {
    if (msg == kModelDrawMsg) ObjectP(o)->draw_record = 0x4000;
  });
  const ObjectP s = model_object(selfDrawing, 7);
  send(s, kModelDrawMsg);
  EXPECT_EQ(draw->count(), 0u);

  // With the camera at the origin, an object's x is also its distance, and 100 separates near from
  // far.
  g_ViewState->farLayer = 100.0f;
  ObjectP(kRouterCameraObject)->pos = Vec4{0, 0, 0, 1};
  const u32 h = handler("A");
  struct Case {
    u16 subtype;
    s32 viewMode;
    f32 x;
    u32 mode;
  };
  // The subtype 2 rows both stand at 500 and differ in view mode alone: 0 expects draw mode 3, 2
  // expects 0. The subtype 7 rows stand on either side of the far layer, 50 expecting mode 3 and
  // 150, with view mode 2, expecting mode 2.
  for (const Case c : {Case{2, 0, 500, 3}, Case{2, 2, 500, 0}, Case{7, 0, 50, 3}, Case{7, 2, 150, 2}}) {
    const ObjectP o = model_object(h, c.subtype);
    o->pos = Vec4{c.x, 0, 0, 1};
    camera_view_mode = c.viewMode;
    const size_t before = draw->count();
    send(o, kModelDrawMsg);
    ASSERT_EQ(draw->count(), before + 1) << c.subtype << " " << c.x;
    EXPECT_EQ(std::get<2>(draw->calls.back()), c.mode) << c.subtype << " " << c.x;
    EXPECT_EQ(std::get<0>(build->calls.back()), o);
    // The request went to the handler as the message argument.
    EXPECT_EQ(std::get<1>(draw->calls.back()).addr(), msg_log.back().arg);
    if (c.subtype != 2) { EXPECT_EQ(ObjDrawRequestP(msg_log.back().arg)->distance, c.x); }
  }

  // Subtype 3: tested once per frame, drawn only when visible.
  const ObjectP once = model_object(h, 3);
  const size_t before = draw->count();
  send(once, kModelDrawMsg);
  send(once, kModelDrawMsg);
  EXPECT_EQ(visible->count(), 1u);
  EXPECT_EQ(draw->count(), before + 1);
  // The update clears the frame flags, so the third draw message runs the visibility test again,
  // this time with a negative answer.
  send(once, MSG_UPDATE);  // a new frame
  sphere_visible = 0;
  send(once, kModelDrawMsg);
  EXPECT_EQ(visible->count(), 2u);
  EXPECT_EQ(draw->count(), before + 1);

  // Flag 0x8000: neither handler nor drawing.
  const ObjectP hidden = model_object(h, 7);
  clear_msgs();
  hidden->flags |= OBJF_NO_MODEL_DRAW;
  send(hidden, kModelDrawMsg);
  EXPECT_EQ(msgs(), "");
}

TEST_F(Router, DestroyingTheColliderClearsOnlyItsPointer) {
  // The handler asks for its own death when hit, and step() then carries the destruction out,
  // which is why each send is followed by a step.
  const u32 h = handler("A", die_on(MSG_HIT));
  const ObjectP other = make(1, h);
  const ObjectP collider = make(1, h);
  const u32 handle = Obj_ToHandle(g(), mgr, collider);
  g_CollGlobalCollider->handle = handle;
  g_CollGlobalCollider->object = collider.addr();
  other->flags = 0x123;
  send(other, MSG_HIT);
  step();
  EXPECT_EQ(g_CollGlobalCollider->object, collider.addr());
  send(collider, MSG_HIT);
  step();
  EXPECT_EQ(g_CollGlobalCollider->object, 0u);
  EXPECT_EQ(g_CollGlobalCollider->handle, handle);
  ASSERT_EQ(release->count(), 2u);
  ASSERT_EQ(replay->count(), 2u);
  // One release and one replay event per destroyed object; the second event names the collider.
  EXPECT_EQ(replay->calls[1], std::make_tuple(collider, 0u, 0u, 0u));
  EXPECT_EQ(other->flags, 0u);
}

TEST_F(Router, UnknownCaseWordTraps) {
  const ObjectP o = make(1, handler("A"));
  // Offset 20 is the entry for message 5. The word matches none of the paths the router knows, so
  // it dies naming the bad target; EXPECT_DEATH runs that in a child process.
  m.poke<u32>(g_RouterJumpTable.addr + 4 * 5, 0x089c7000);
  EXPECT_DEATH(VLM_Obj_MessageRouter(g(), o, MSG_CLASS5, 0), "UNKNOWN INDIRECT TARGET 089c7000 from 089c7b68");
}

// Level of detail: models with radius 1 chained base → 1 → 2 → 3, textures base → 1.
class Lod : public Router {
 protected:
  static constexpr u32 kModelData = 0x09400000;
  static constexpr u16 kBase = 40;

  void SetUp() override {
    Router::SetUp();
    start = &m.fake(Model_StartAnim);
    m.poke<f32>(kModelData + 28, 1.0f);
    for (u16 i = 0; i < 4; ++i) {
      const GfxModelRecordP r = gfx_model_record(g_Gfx.ptr(), kBase + i);
      r->file = kModelData;
      // Each record links to the next by guest address and zero ends the chain, so level 3 is the
      // last one a model here can reach.
      r->link = i < 3 ? gfx_model_record(g_Gfx.ptr(), kBase + i + 1).addr() : 0;
    }
    gfx_texture_record(g_Gfx.ptr(), kBase)->link = gfx_texture_record(g_Gfx.ptr(), kBase + 1).addr();
    o = make(1, handler("A"));
    o->base_model_slot = o->model_slot = kBase;
    o->base_texture_slot = o->texture_slot = kBase;
    o->anim_data = 0xABC;
    o->pos = Vec4{0, 0, 0, 1};
  }
  // The object stays at the origin and the camera moves, so d is the distance between them. With
  // radius 1 the level is the whole part of sqrt(d) / 2, before the chain's end limits it.
  void at_distance(f32 d) {
    ObjectP(kRouterCameraObject)->pos = Vec4{d, 0, 0, 1};
    Model_SelectLod(g(), o);
  }

  FakeCalls<ObjectP, s32, s32, u32, u32>* start = nullptr;
  ObjectP o;
};

TEST_F(Lod, DistanceSelectsTheLevelAlongTheChain) {
  at_distance(15.9f);  // sqrt(15.9) / 2 < 2: level 1
  EXPECT_EQ(o->model_slot, kBase + 1);
  EXPECT_EQ(o->texture_slot, kBase + 1);
  at_distance(16.0f);  // sqrt(16 r²) / 2r = 2
  EXPECT_EQ(o->model_slot, kBase + 2);
  EXPECT_EQ(o->texture_slot, kBase + 1);  // the texture chain stops at its last record
  ASSERT_EQ(start->count(), 2u);
  EXPECT_EQ(start->calls[1], std::make_tuple(o, -1, -1, 0xABCu, 0xFFFFFFFFu));
  EXPECT_EQ(release->count(), 2u);
  EXPECT_EQ(o->base_model_slot, kBase);
  at_distance(16.5f);  // the same level: nothing restarts
  EXPECT_EQ(start->count(), 2u);
  at_distance(1000.0f);  // level 3, then the chain's end
  EXPECT_EQ(o->model_slot, kBase + 3);

  // No camera, no chain, or a base slot past the table: the slots stay.
  *g_ActiveCamera = ObjectP{};
  // Distance 0 would select the base model again, so a slot that stays at level 3 shows the early
  // return.
  at_distance(0.0f);
  EXPECT_EQ(o->model_slot, kBase + 3);
  *g_ActiveCamera = ObjectP(kRouterCameraObject);
  o->base_model_slot = 600;
  at_distance(0.0f);
  EXPECT_EQ(o->model_slot, kBase + 3);
}

TEST_F(Lod, UpdatesOfModelObjectsRunTheStep) {
  const u32 h = handler("M");
  const ObjectP mo = model_object(h, 9);
  mo->base_model_slot = kBase;
  mo->base_texture_slot = kBase;
  mo->pos = Vec4{0, 0, 0, 1};
  ObjectP(kRouterCameraObject)->pos = Vec4{16, 0, 0, 1};
  mo->draw_record = 0x5000;
  send(mo, MSG_UPDATE);
  EXPECT_EQ(mo->draw_record, 0u);
  EXPECT_EQ(mo->model_slot, kBase + 2);
}

}  // namespace
