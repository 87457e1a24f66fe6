// Scene records and the scene's model objects: camera paths, emitters and their following
// effects, models placed by their node, and the objects' fades, fire orders, controls, sounds
// and attachments.
#include <numbers>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/player/player_combat.h"
#include "game/sound/manager/requests.h"
#include "tests/game/flow/scene_fixture.h"
#include "tests/support/elements.h"

namespace {

class SceneRecords : public SceneTest {
 protected:
  // The record's node pose: identity rotation, the translation and scale x given.
  void pose(SceneRecordP r, Vec4 translation, f32 scale = 1.0f) {
    const AnimNodeP n = node_of(r);
    n->current.rotation = Vec4{0, 0, 0, 1};
    n->current.translation = translation;
    n->current.scale = Vec4{scale, scale, scale, 0};
  }
  std::vector<std::pair<s32, s16>> spawned(size_t from = 0) const {
    std::vector<std::pair<s32, s16>> out;
    for (size_t i = from; i < spawns->count(); ++i)
      out.emplace_back(std::get<0>((*spawns)[i]), std::get<1>((*spawns)[i]));
    return out;
  }
};

TEST_F(SceneRecords, CameraPathsDriveTheViewTheLastOneWinsAndAShortPathHoldsItsLastFrame) {
  add_camera_path("camA", {{1, 2, 3, 1, 2, 13, 0, 30}});
  add_camera_path("camB", {{10, 0, 0, 10, 0, 10, 0, 45}, {20, 0, 0, 20, 0, 10, 0, 50}});
  enter("CAMERA camA CAMERA camB");
  const ViewStateP view = g_ViewState.ptr();
  std::vector<f32> xs;
  for (int i = 0; i < 4; ++i) {
    step();
    xs.push_back(g_SceneCamera->pos.x);
  }
  EXPECT_ELEMENTS(xs, 10.0f, 20.0f, 20.0f, 20.0f);
  EXPECT_FLOAT_EQ(view->fovy, 50.0f * kSceneCameraAngleFactor);
  // The view is relative to the camera's position; the up vector is level for a level path.
  EXPECT_EQ(view->eye.x, 0.0f);
  EXPECT_FLOAT_EQ(view->target.z, 10.0f);
  EXPECT_NEAR(view->up.y, kSceneEndingLimit, 1e-5f);
}

TEST_F(SceneRecords, AnEmitterFiresOncePerThresholdCrossingAndOnCommandSixteen) {
  add_resource("em", std::string(64, '\0'));
  enter("EMITTER em SPARK 3 EMITTER em SMOKE 1 TIME 3 EMIT 1");
  std::vector<std::vector<std::pair<s32, s16>>> per_frame;
  // Frame k's update sees the scale set after frame k - 1 (frame 1 sees 0).
  const f32 scales[] = {0.2f, 1.0f, 1.5f, 0.7f, 0.4f, 1.2f, 1.2f};
  for (f32 s : scales) {
    const size_t before = spawns->count();
    step();
    per_frame.push_back(spawned(before));
    pose(g_SceneRecords[0], Vec4{}, s);
  }
  // The forced one fires in the frame of its command, below its threshold.
  using V = std::vector<std::pair<s32, s16>>;
  EXPECT_ELEMENTS(per_frame, V{}, V{}, V{{2, 0x400 + 89}, {79, 0x400 + 71}}, V{}, V{}, V{}, V{{2, 0x400 + 89}});
}

TEST_F(SceneRecords, RecordsPastThirtyTwoAreIgnored) {
  add_resource("c", std::string(64, '\0'));
  std::string script = "CAMERA_ALT nothere ";
  for (int i = 0; i < 40; ++i) script += "CAMERA c ";
  enter(script);
  step();
  EXPECT_EQ(*g_SceneRecordCount, 32u);
}

// A creating command whose path is not registered keeps its record number with an empty record,
// so the commands after it name the records the script meant: "EMIT 1" fires the second
// emitter, the smoke, and nothing acts on the empty record (the alternative camera does not
// bind to it, the record update passes over it).
TEST_F(SceneRecords, AnUnregisteredPathKeepsItsRecordNumberWithAnEmptyRecord) {
  add_resource("em", std::string(64, '\0'));
  rand_values = {1};  // the alternative camera's draw: odd, it binds
  enter("EMITTER nothere SPARK 3 CAMERA_ALT em EMITTER em SMOKE 1 TIME 3 EMIT 1 EMIT 0");
  for (int i = 0; i < 4; ++i) step();
  EXPECT_EQ(*g_SceneRecordCount, 2u);
  const SceneRecordP empty = g_SceneRecords[0];
  EXPECT_EQ(empty->command, 0);
  EXPECT_FALSE(empty->object);
  EXPECT_EQ(empty->anim.data, 0u);
  EXPECT_EQ(g_SceneRecords[1]->command, 4);
  EXPECT_ELEMENTS(spawned(), std::pair<s32, s16>{79, 0x400 + 71});
}

TEST_F(SceneRecords, TheLatestFollowedEffectMovesAlone) {
  add_resource("em", std::string(64, '\0'));
  enter("EMITTER em fire 2");
  step();
  const SceneRecordP r = g_SceneRecords[0];
  // (scale, x): fire at 10, move to 3 while re-armed, fire again at 8, follow to 9.
  const std::pair<f32, f32> poses[] = {{1.0f, 10.0f}, {0.0f, 3.0f}, {1.0f, 8.0f}, {1.0f, 9.0f}};
  for (const auto& [s, x] : poses) {
    pose(r, Vec4{x, 0, 0, 0}, s);
    step();
  }
  ASSERT_EQ(spawns->count(), 2u);
  const ObjectP first = object(1), latest = object(2);
  EXPECT_EQ(latest->pos.x, 9.0f);
  pose(r, Vec4{5, 6, 7, 0}, 1.0f);
  step();
  EXPECT_EQ(latest->pos.x, 5.0f);
  EXPECT_EQ(latest->pos.z, 7.0f);
  EXPECT_EQ(first->pos.x, 3.0f);  // where it was left
  // The effect is turned by its second rotation (+64), which its draw reads: the record's x axis
  // (1, 0, 0) gives the angles (0, atan2(1, 0), 0). Its +48 is left as it was.
  EXPECT_FLOAT_EQ(latest->rot2.y, std::numbers::pi_v<f32> / 2);
  EXPECT_EQ(latest->rot2.x, 0.0f);
  EXPECT_EQ(latest->rot.y, 0.0f);
}

TEST_F(SceneRecords, ARecordMadeInTheWalkIsPlacedInTheSameFrameAndItsNamesAreBounded) {
  add_resource("path", std::string(64, '\0'));
  std::vector<std::pair<std::string, std::string>> starts;  // model and animation names, read at the call
  m.fake(Model_StartAnimByName, [&](Game, ObjectP, Ptr<const char> model, Ptr<const char>, Ptr<const char> anim, u32) {
    starts.emplace_back(word(model.addr()), word(anim.addr()));
  });
  // The bind fake keeps the node that lies at the record's place: plant its pose first.
  pose(g_SceneRecords[0], Vec4{5, 6, 7, 0});
  enter("MODEL path plane hull.tex MODEL path averyveryverylongname.mdl t");
  step();
  const ObjectP o = g_SceneRecords[0]->object;
  ASSERT_TRUE(o);
  EXPECT_EQ(o->hit_points, 1);
  EXPECT_EQ(o->pos.x, 5.0f);
  EXPECT_EQ(o->pos.y, 6.0f);
  EXPECT_EQ(o->pos.z, 7.0f);
  EXPECT_FLOAT_EQ(o->rot.z, -1.0f);  // the reversed forward axis
  // No "." in the name: the suffix is appended where it fits; names keep to 15 characters.
  EXPECT_ELEMENTS(starts, std::pair<std::string, std::string>{"plane", "plane.anm"},
                  std::pair<std::string, std::string>{"averyveryverylo", "averyveryverylo"});
  EXPECT_EQ(g_SceneRecords[1]->object->hit_points, 2);
}

class SceneObjects : public SceneRecords {
 protected:
  const ObjDrawRequestP request{scene_mem::kText + 0xA000};
  ObjectP model;

  void SetUp() override {
    SceneRecords::SetUp();
    *g_SceneRecordCount = 2;
    model = object(20);
    model->hit_points = 1;
    Mtx_Identity(g(), g_SceneRecords[0].at(&SceneRecord::world));
    Mtx_Identity(g(), scene_work(model).at(&SceneObjWork::previous));
    g_SceneRecords[0]->object = model;
    g_SceneRecords[1]->object = object(21);
    next_object = 30;
  }
  void send(u8 msg, u32 arg = 0) { SceneObj_Handler(g(), model, msg, arg); }
  void act(const char* keyword) { send(MSG_SCENE_ACTION, put_text(keyword, scene_mem::kText + 0xB000)); }
  void draw() { send(kSceneObjDrawRequest, request.addr()); }
};

TEST_F(SceneObjects, FadesStepByFourOverSixtyFourDrawRequests) {
  act("appear");
  std::vector<u8> seen;
  for (int i = 0; i < 64; ++i) draw(), seen.push_back(model->effect_strength);
  EXPECT_EQ(seen[62], 252);
  EXPECT_EQ(seen[63], 255);
  EXPECT_EQ(scene_work(model)->flags & kSceneObjFadeIn, 0u);

  act("VANISH");
  for (int i = 0; i < 64; ++i) draw(), seen.push_back(model->effect_strength);
  EXPECT_EQ(seen[64 + 62], 3);
  EXPECT_EQ(seen[64 + 63], 0);
  EXPECT_EQ(scene_work(model)->flags, 0u);
}

TEST_F(SceneObjects, AFireOrderFiresOnCountPlusOneUpdatesAtTheOtherRecord) {
  object(21)->pos = Vec4{0, 0, 100, 0};
  struct Case {
    const char* count;
    size_t shots;
  };
  for (const Case& c : {Case{"0", 2}, Case{"1", 2}, Case{"3", 4}}) {
    SCOPED_TRACE(c.count);
    const u32 words = scene_mem::kText + 0xC000;
    store<u32>(words, put_text("gun", words + 16));
    store<u32>(words + 4, put_text("1", words + 32));
    store<u32>(words + 8, put_text(c.count, words + 48));
    const size_t before = spawns->count();
    send(MSG_SCENE_FIRE, words);
    for (int i = 0; i < 6; ++i) send(MSG_UPDATE);  // Rand_Next gives 0: every chance fires
    const auto shots = spawned(before);
    EXPECT_EQ(shots.size(), c.shots);
    EXPECT_EQ(shots.front().first, 86);
  }
  // Another first word is no fire order.
  const u32 words = scene_mem::kText + 0xC000;
  store<u32>(words, put_text("bang", words + 16));
  send(MSG_SCENE_FIRE, words);
  EXPECT_EQ(scene_work(model)->flags & kSceneObjFiring, 0u);
}

TEST_F(SceneObjects, ActionSeventeenPlaysItsSoundOnTheHundredAndNineteenthUpdate) {
  scene_work(model)->control = 0x08980000;
  act("GEAR_DOWN_S");
  EXPECT_EQ(scene_work(model)->flags & (kSceneObjVariantFall | kSceneObjVariantSnap),
            kSceneObjVariantFall | kSceneObjVariantSnap);
  s32 at = 0;
  for (int i = 1; i <= 130 && at == 0; ++i) {
    send(MSG_UPDATE);
    for (size_t k = 0; k < sounds->count(); ++k)
      if (std::get<1>((*sounds)[k]) == kSceneObjCountdownSound) at = i;
  }
  EXPECT_EQ(at, 119);
}

// The racks of the scene's flight block are reloaded as the flight routines reload them, with the
// aircraft's parameter row (which names the standard missile a rack takes): the scene's copy
// carries the live row it copied, not a null row that would read the missile from address 0.
TEST_F(SceneObjects, AModelWithControlsReloadsTheScenesRacksWithTheCopiedRow) {
  auto& reloads = m.fake(Aircraft_ReloadRacks);
  draw();
  EXPECT_EQ(reloads.count(), 0u);  // no control data: no aircraft
  scene_work(model)->control = 0x08980000;
  draw();
  ASSERT_EQ(reloads.count(), 1u);
  EXPECT_EQ(std::get<0>(reloads[0]), model);
  EXPECT_EQ(std::get<1>(reloads[0]).addr(), g_SceneAircraft.addr);
  EXPECT_EQ(std::get<2>(reloads[0]).addr(), g_SceneAircraft.addr + 600);
}

// The rack missiles of the scene's flight block take the aircraft's orientation as their rotation
// (+64, which their draw reads); a projectile's +48 is its velocity and stays as it was.
TEST_F(SceneObjects, TheScenesRackMissilesTakeTheAircraftsOrientationAsTheirRotation) {
  scene_work(model)->control = 0x08980000;
  *g_SceneKind = 3;
  Mtx_RotY(g(), g_SceneRecords[0].at(&SceneRecord::world), 0.5f);
  const ObjectP missile = object(25);
  missile->rot = Vec4{1, 2, 3, 0};
  missile->replay_kind = 4;
  g_SceneAircraft->weapon_handles[1] = missile.addr();
  draw();
  const Ptr<Vec4> expected(scene_mem::kText + 0xD000);
  Mtx_DecomposeEuler(g(), expected, g_SceneRecords[0].at(&SceneRecord::world));
  EXPECT_NE(expected->y, 0.0f);
  EXPECT_EQ(missile->rot2.x, expected->x);
  EXPECT_EQ(missile->rot2.y, expected->y);
  EXPECT_EQ(missile->rot2.z, expected->z);
  EXPECT_EQ(missile->rot.x, 1.0f);
  EXPECT_EQ(missile->rot.y, 2.0f);
  EXPECT_EQ(missile->rot.z, 3.0f);
  EXPECT_EQ(missile->replay_kind, 0);
}

// The streak is sorted by its place from the camera, as the world is viewed eye-relative during a
// scene; the billboard takes the world points and a far end ahead along the forward axis.
TEST_F(SceneObjects, TheStreakIsSortedByItsPlaceFromTheCamera) {
  std::vector<Vec4> sorted;
  std::vector<std::pair<Vec4, Vec4>> drawn;
  m.fake(Gfx_BeginObjectBounded, [&](Game, GfxStateP, Vec4CP p) {
    sorted.push_back(*p);
    return 0.0f;
  });
  m.fake(Gfx_EndObject);
  m.fake(Model_DrawBillboard,
         [&](Game, Ptr<const Vec4> a, Ptr<const Vec4> b, f32, u32, u32) { drawn.emplace_back(*a, *b); });
  *g_ActiveCamera = ObjectP(g_SceneCamera.addr);
  g_SceneCamera->pos = Vec4{5000, 200, -3000, 0};
  model->pos = Vec4{5001, 202, -3003, 0};
  model->rot = Vec4{0, 0, 1, 0};  // the reversed forward axis: the nose points along -z
  send(kSceneObjBillboard);
  EXPECT_TRUE(sorted.empty());  // no streak before its action
  act("STREAK");
  EXPECT_EQ(model->render_mask & 4, 4);
  send(kSceneObjBillboard);
  ASSERT_EQ(sorted.size(), 1u);
  EXPECT_EQ(sorted[0].x, 1.0f);
  EXPECT_EQ(sorted[0].y, 2.0f);
  EXPECT_EQ(sorted[0].z, -3.0f);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].first.z, -3003.0f);
  EXPECT_EQ(drawn[0].second.z, -3003.0f - kSceneObjStreakLength);
  EXPECT_EQ(drawn[0].second.x, 5001.0f);
}

TEST_F(SceneObjects, ControlsComeFromTheMotionAndAParkedAircraftSitsOnItsRow) {
  scene_work(model)->control = 0x08980000;
  *g_SceneKind = 3;
  draw();
  draw();
  send(MSG_UPDATE);
  ASSERT_EQ(inputs->count(), 1u);
  EXPECT_EQ((*inputs)[0],
            std::make_tuple(model.addr() + 80, 0x08980000u, kSceneObjH, kSceneObjH, kSceneObjH, 0.0f, 0.0f, 0.0f));

  // Kind 2 with a variant: the row's pitch and clearance, neutral inputs, no engine level.
  *g_SceneKind = 2;
  g_SceneRecords[0]->second = object(22);
  put_text("plparam", k_PlayerPlParamName.addr());
  std::string table(4 + 392 * 5, '\0');
  const f32 pitch = 10.0f, clearance = 2.5f;
  std::memcpy(&table[4 + 392 * 4 + 388], &pitch, 4);
  std::memcpy(&table[4 + 392 * 4 + 384], &clearance, 4);
  add_resource("plparam", table);
  act("BURNER");  // a motion input that kind 2 ignores
  act("HOOK");
  draw();
  EXPECT_EQ(model->pos.y, 2.5f);
  EXPECT_FLOAT_EQ(model->rot2.x, 10.0f * kSceneObjPitchFactor);
  EXPECT_EQ(request->matrix.m[3][1], 2.5f);
  EXPECT_EQ(request->matrixReady, 1);
  EXPECT_EQ(object(22)->pos.y, 2.5f);  // the variant follows
  send(MSG_UPDATE);
  EXPECT_EQ((*inputs)[1],
            std::make_tuple(model.addr() + 80, 0x08980000u, kSceneObjH, kSceneObjH, kSceneObjH, 0.0f, 0.0f, 0.0f));
}

TEST_F(SceneObjects, StillModelsUpdateTheirAnimationAndNamesGiveTheirAttachments) {
  auto& updates = m.fake(Model_UpdateAnim);
  send(MSG_UPDATE);
  ASSERT_EQ(updates.count(), 1u);
  EXPECT_EQ(std::get<1>(updates[0]), kSceneObjU);

  struct Case {
    const char* name;
    std::vector<s32> classes;
    bool hidden;
    bool spin;
  };
  for (const Case& c : {Case{"pl_in.mdl", {}, true, false}, Case{"pl_warp.mdl", {85}, true, false},
                        Case{"free.mdl", {87}, false, false}, Case{"ship.mdl", {78}, false, false},
                        Case{"ship_s.mdl", {}, false, false}, Case{"x_flag.mdl", {77}, false, false},
                        Case{"x_rotor.mdl", {}, false, true}, Case{"plain.mdl", {}, false, false}}) {
    SCOPED_TRACE(c.name);
    const ObjectP o = object(40);
    *o = GameObject{};
    o->effect_strength = 255;
    const size_t before = spawns->count();
    Scene_SpawnByName(g(), o, Ptr<const char>(put_text(c.name)));
    std::vector<s32> classes;
    for (const auto& s : spawned(before)) classes.push_back(s.first);
    EXPECT_EQ(classes, c.classes);
    EXPECT_EQ((o->flags & kSceneObjHidden) != 0, c.hidden);
    EXPECT_EQ(o->effect_strength, c.hidden ? 0 : 255);
    EXPECT_EQ((scene_work(o)->flags & kSceneObjSpin) != 0, c.spin);
  }
}

TEST_F(SceneObjects, CommandsFourteenToSixteenActOnlyOnRecordsMade) {
  *g_SceneRecordCount = 0;
  *g_SceneActive = 0;
  add_resource("em", std::string(64, '\0'));
  pool_full = true;
  enter(
      "ACTION 0 appear EMIT 0 EMITTER em fire 1 EMIT 0 ACTION 5 appear EMIT 3 MODEL em plane tex "
      "EMITTER em nothing 1 EMIT 2");
  step();
  EXPECT_EQ(*g_SceneRecordCount, 3u);
  EXPECT_FALSE(g_SceneRecords[0]->object);  // a full pool: no object, nothing written
  EXPECT_FALSE(g_SceneRecords[1]->object);
  EXPECT_EQ(spawns->count(), 1u);  // the forced firing of record 0 finds no room
  EXPECT_EQ(g_SceneRecords[0]->effect_handle, 0u);
  EXPECT_EQ(g_SceneRecords[2]->emitter_state, kSceneEmitterArmed);  // forced, but no effect code: nothing spawned
}

}  // namespace
