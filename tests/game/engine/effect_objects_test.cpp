// Effect objects through the router: binding to the library entry, the layer clocks and the
// life, the distance cull and fade, the per-layer state filtering of the draw, and the layer
// curve and distance fade on their own.
#include <gtest/gtest.h>

#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/gfx/draw/effect_layers.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "tests/game/engine/objects_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kEffectObjectsLibrary = 0x09400000;
constexpr u32 kCameraObject = 0x09300000;
constexpr u8 kEffectDrawMsg = MSG_DRAW10 + 1;

// One layer of a planted entry.
struct EffectObjectsLayer {
  f32 end = 10;
  f32 rate = 0.5f;
  s16 texture = 7;
  u8 material = 1;
  u8 flags = 0;
};

class Effects : public Objects {
 protected:
  void SetUp() override {
    Objects::SetUp();
    for (u32 i = 0; i < 13; ++i) m.poke<u32>(g_RouterJumpTable.addr + 4 * i, kRouterPlainPath);
    m.poke<u32>(g_RouterJumpTable.addr + 0, kRouterCreatePath);
    m.poke<u32>(g_RouterJumpTable.addr + 4, kRouterUpdatePath);
    m.poke<u32>(g_RouterJumpTable.addr + 44, kRouterEffectDrawPath);
    for (u32 i = 0; i < 24; ++i)
      m.poke<u32>(g_RouterEffectTable.addr + 4 * i, i == 1 ? kRouterFadeNear : kRouterFadeFar);
    ObjMgr_SetDispatch(g(), mgr, VLM_Obj_MessageRouter);

    m.plant(k_EffectUnit, 1.0f);
    m.plant(k_EffectRandomPhaseEnd, 99.0f);
    m.plant(k_EffectWrapEndMin, 50.0f);
    m.plant(k_EffectWrapClock, 2.0f);
    m.plant(k_EffectFadeStartA, 300.0f);
    m.plant(k_EffectFadeStartB, 500.0f);
    m.plant(k_EffectFadeRange, 100.0f);
    m.plant(k_EffectFullFade, 1.0f);
    m.plant(k_EffectLifeStart, 1.0f);
    m.plant(k_EffectCurveExponent, 2.0f);
    m.plant(k_EffectCurveKnee, 1.0f);
    m.plant(k_EffectCurveSlope, 0.0f);
    m.plant(k_EffectCurveUnit, 1.0f);
    *g_ft_delta_60HzTicks = 1.0f;

    m.fake(Model_GetResById, [](Game, ObjectP, s32 id) { return id == kEffectLibraryId ? kEffectObjectsLibrary : 0u; });
    prepare = &m.fake(Res_PrepareEffect);
    m.fake(Rand_Next, [](Game) { return 0x23; });  // preset 3
    m.fake(Rand_Float, [](Game) { return 0.25f; });
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kCameraObject); });
    m.fake(Scene_IsActive);
    cull = &m.fake(View_FadeByDistance, [this](Game, ViewStateP, Vec4CP, f32) { return cull_result; });
    m.fake(Gfx_BeginObjectBounded, [](Game, GfxStateP, Vec4CP) { return 42.0f; });
    end_object = &m.fake(Gfx_EndObject);
    m.fake(Draw_ModelBegin);
    m.fake(Draw_ModelEnd);
    part = &m.fake(Draw_ModelPart);
    material = &m.fake(Gfx_ApplyMaterial);
    texture = &m.fake(Gfx_BindTexture);
    preset = &m.fake(Gfx_CallPresetList);
  }

  // A library of entries 0..count-1, each with these layers (entry index 63 too, at the end).
  void plant_library(const std::vector<EffectObjectsLayer>& layers, u16 count = 64) {
    m.poke<u32>(kEffectObjectsLibrary, kEffectLibMagic);
    m.poke<u16>(kEffectObjectsLibrary + 8, count);
    const u32 entry = 16 + 16 * count;
    for (u32 i = 0; i < count; ++i) m.poke<u32>(kEffectObjectsLibrary + 16 + 16 * i, entry);
    const u32 e = kEffectObjectsLibrary + entry;
    m.poke<s16>(e + 4, 0);  // no texture names: the layer table follows the head
    m.poke<f32>(e + 12, 2.0f);
    m.poke<u8>(e + 16, static_cast<u8>(layers.size()));
    for (u32 i = 0; i < layers.size(); ++i) {
      const EffectLayerP l(e + 32 + 128 * i);
      l->end_time = layers[i].end;
      l->clock_rate = layers[i].rate;
      l->texture = layers[i].texture;
      l->material = layers[i].material;
      l->flags = layers[i].flags;
    }
  }
  ObjectP spawn(u16 index) {
    return Obj_Create(g(), mgr, 1, static_cast<s16>(0x2000 | (1024 + index)), ObjHandler(handler("E")), ObjectP{}, 0);
  }
  void update(ObjectP o) { VLM_Obj_SendMessage(g(), mgr, o, MSG_UPDATE, 0); }
  void draw(ObjectP o) { VLM_Obj_SendMessage(g(), mgr, o, kEffectDrawMsg, 0); }

  FakeCalls<EffectEntryP>* prepare = nullptr;
  FakeCalls<ViewStateP, Vec4CP, f32>* cull = nullptr;
  FakeCalls<GfxStateP>* end_object = nullptr;
  FakeCalls<GfxStateP, Ptr<const Mtx>, u32, f32, f32, f32, f32>* part = nullptr;
  FakeCalls<GfxStateP, s32, s32>* material = nullptr;
  FakeCalls<GfxStateP, s32, s32>* texture = nullptr;
  FakeCalls<GfxStateP, s32>* preset = nullptr;
  s32 cull_result = 0;
};

TEST_F(Effects, CreationBindsTheEntryAndStartsTheClocks) {
  plant_library({{.end = 99}, {.end = 5}, {.end = 99}});
  const ObjectP o = spawn(63);  // row 1 of the fade table: the near fade start
  ASSERT_TRUE(o);
  const EffectObjectWorkP w = effect_work(o);
  EXPECT_EQ(o->model_kind, kModelKindEffect);
  EXPECT_EQ(o->subtype, 1024 + 63);
  EXPECT_EQ(o->state, OBJ_ACTIVE);
  EXPECT_EQ(w->entry, kEffectObjectsLibrary + 16 + 16 * 64);
  ASSERT_EQ(prepare->count(), 1u);
  EXPECT_EQ(w->fadeStart, 300.0f);
  EXPECT_EQ(w->preset, 3);
  EXPECT_EQ((std::vector<f32>{w->paramA, w->paramB, w->paramC}), (std::vector<f32>{1, 1, 1}));
  // Layers ending at the random-phase marker start at I + a random value; the others at 0.
  EXPECT_EQ((std::vector<f32>{w->clocks[0], w->clocks[1], w->clocks[2]}), (std::vector<f32>{1.25f, 0, 1.25f}));

  EXPECT_EQ(effect_work(spawn(2))->fadeStart, 500.0f);  // outside 62..85
}

TEST_F(Effects, AnEntryTheLibraryLacksIsRefused) {
  plant_library({{}}, 10);
  const s32 live = mgr->live_count;
  EXPECT_FALSE(spawn(10));
  EXPECT_EQ(mgr->live_count, live);
}

// An entry whose layer table the registered library does not hold (its name count is data) is
// refused like a missing one: nothing is prepared and no object runs it.
TEST_F(Effects, AnEntryWhoseLayersLieOutsideTheLibraryIsRefused) {
  plant_library({{}}, 10);
  constexpr u32 kIdMap = 0x09480000;
  *g_CDI_IdTable = Ptr<s16>(kIdMap);
  (*g_CDI_IdTable)[kEffectLibraryId] = 40;
  const CdiEntryP library = CDI_EntryAt(g(), g_CDI_Registry.ptr(), 40);
  library->data = kEffectObjectsLibrary;
  library->size = 16 + 16 * 10 + 16 + 16 + 128;
  ASSERT_TRUE(spawn(3));
  m.poke<s16>(kEffectObjectsLibrary + 16 + 16 * 10 + 4, 0x100);  // 256 names: the table lies past the end
  const s32 live = mgr->live_count;
  const size_t prepared = prepare->count();
  EXPECT_FALSE(spawn(3));
  EXPECT_EQ(mgr->live_count, live);
  EXPECT_EQ(prepare->count(), prepared);
}

TEST_F(Effects, UpdatesAdvanceTheClocksAndEndTheEffect) {
  plant_library({{.end = 1, .rate = 0.25f}, {.end = 60, .rate = 0.25f}});
  const ObjectP o = spawn(5);
  const EffectObjectWorkP w = effect_work(o);
  w->paramA = 2.0f;
  w->life = 3.0f;
  w->lifeRate = 1.0f;
  std::vector<f32> wrapping;
  for (int i = 0; i < 4; ++i) {
    update(o);
    wrapping.push_back(w->clocks[1]);
  }
  // A × rate × 2 per update, whatever the frame delta; the looping layer wraps past 2 by I.
  EXPECT_EQ(w->clocks[0], 4.0f);
  EXPECT_EQ(wrapping, (std::vector<f32>{1.0f, 2.0f, 2.0f, 2.0f}));
  EXPECT_EQ(w->life, 0.0f);  // 3 − 4, never below 0
  // The first layer has ended (curve 0: clock 4 ≥ end + I), the looping one never does.
  EXPECT_EQ(o->state, OBJ_ACTIVE);

  // Without a life, an effect whose layers have all run out ends at its next update.
  plant_library({{.end = 1, .rate = 0.5f}});
  const ObjectP short_lived = spawn(5);
  update(short_lived);
  EXPECT_EQ(short_lived->state, OBJ_ACTIVE);  // clock 2 < end + I
  update(short_lived);
  EXPECT_EQ(short_lived->state, OBJ_DYING);
  // A life keeps it alive until the life is spent.
  const ObjectP kept = spawn(5);
  effect_work(kept)->life = 10.0f;
  effect_work(kept)->lifeRate = 3.0f;
  for (int i = 0; i < 3; ++i) update(kept);
  EXPECT_EQ(kept->state, OBJ_ACTIVE);
  update(kept);
  EXPECT_EQ(kept->state, OBJ_DYING);
}

TEST_F(Effects, MoreThanTwelveLayersKeepTwelveClocks) {
  plant_library(std::vector<EffectObjectsLayer>(14, EffectObjectsLayer{.end = 99, .rate = 1.0f}));
  m.plant(k_EffectWrapEndMin, 1000.0f);  // no wrapping
  const ObjectP o = spawn(5);
  const EffectObjectWorkP w = effect_work(o);
  w->life = 5.0f;
  w->lifeRate = 0.5f;
  update(o);
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(w->clocks[i], 3.25f) << i;
  // The thirteenth and fourteenth clocks would have been the life fields.
  EXPECT_EQ(load<u32>(w.addr() + 64), 0u);
  EXPECT_EQ(load<u32>(w.addr() + 68), 0u);
  EXPECT_EQ(w->life, 4.5f);
  o->pos = Vec4{0, 0, 10, 1};
  draw(o);
  EXPECT_EQ(part->count(), 12u);
}

TEST_F(Effects, DrawFiltersStateAndScalesByTheFade) {
  plant_library({{.texture = 7, .material = 1},
                 {.texture = 7, .material = 1},
                 {.texture = 9, .material = 200},
                 {.texture = 9, .material = 200}});
  const ObjectP o = spawn(5);
  const EffectObjectWorkP w = effect_work(o);
  ObjectP(kCameraObject)->pos = Vec4{0, 0, 0, 1};
  o->pos = Vec4{0, 0, 550, 1};  // the fade: 1 − (550 − 500) / 100
  w->paramB = 3.0f;
  w->paramC = 4.0f;
  w->preset = 14;
  w->clocks[2] = 0.5f;
  draw(o);
  ASSERT_EQ(cull->count(), 1u);
  EXPECT_EQ(std::get<2>(cull->calls[0]), 6.0f);  // bounding size × B
  // Material 1 once; materials past 127 never match the signed memory.
  ASSERT_EQ(material->count(), 3u);
  EXPECT_EQ(std::get<1>(material->calls[1]), -56);
  EXPECT_EQ(std::get<2>(material->calls[1]), 7);
  ASSERT_EQ(texture->count(), 2u);
  EXPECT_EQ(std::get<1>(texture->calls[1]), 9);
  std::vector<s32> presets;
  for (const auto& c : preset->calls) presets.push_back(std::get<1>(c));
  EXPECT_EQ(presets, (std::vector<s32>{14, 15, 0, 1}));
  EXPECT_EQ(w->preset, 14);
  ASSERT_EQ(part->count(), 4u);
  const auto& c = part->calls[2];
  EXPECT_EQ(std::get<2>(c), w->entry + 32 + 256);
  EXPECT_EQ((std::vector<f32>{std::get<3>(c), std::get<4>(c), std::get<5>(c), std::get<6>(c)}),
            (std::vector<f32>{0.5f, 3.0f, 4.0f * 0.5f, 42.0f}));
  EXPECT_EQ(end_object->count(), 1u);
  // The layer matrix: the second rotation, translated to the camera-relative position.
  EXPECT_EQ(Ptr<const Mtx>(std::get<1>(c))->m[3][2], 550.0f);

  // Culled, or faded out: nothing.
  cull_result = 2;
  draw(o);
  cull_result = 0;
  o->pos = Vec4{0, 0, 600, 1};
  draw(o);
  EXPECT_EQ(part->count(), 4u);
}

TEST_F(Effects, LifeAndParameters) {
  plant_library({{}});
  const ObjectP o = spawn(5);
  const EffectObjectWorkP w = effect_work(o);
  EXPECT_EQ(Model_SetParamA(g(), o, 2.0f), o.addr() + 224);
  EXPECT_EQ(Model_SetParamB(g(), o, 3.0f), o.addr() + 224);
  EXPECT_EQ(Model_SetParamC(g(), o, 4.0f), o.addr() + 224);
  EXPECT_EQ((std::vector<f32>{w->paramA, w->paramB, w->paramC}), (std::vector<f32>{2, 3, 4}));

  const Ptr<u8> v(0x09500000);
  for (u32 i = 0; i < 12; ++i) v[i] = static_cast<u8>(i + 1);
  Obj_EffectSetLife(g(), o, v, 0.0f, 4.0f);
  Obj_EffectSetLife(g(), o, v, 2.0f, 0.0f);
  EXPECT_EQ(w->life, 0.0f);
  m.plant(k_EffectLifeStart, 2.0f);
  Obj_EffectSetLife(g(), o, v, 5.0f, 8.0f);
  EXPECT_EQ((std::vector<f32>{w->lifeValue, w->life, w->lifeRate}), (std::vector<f32>{5, 2, 0.25f}));
  EXPECT_EQ(w->lifeVector[11], 12);
}

TEST_F(Effects, CurveAndDistanceFade) {
  m.plant(k_EffectCurveExponent, 2.0f);
  m.plant(k_EffectCurveKnee, 0.5f);
  m.plant(k_EffectCurveSlope, 3.0f);
  m.plant(k_EffectCurveUnit, 1.0f);
  struct Case {
    u32 flags;
    f32 t, want;
  };
  for (const Case c : {Case{0x00, 0.3f, 0.3f}, Case{0xF0, 7.5f, 7.5f}, Case{0x01, 0.25f, 1 - 0.75f * 0.75f},
                       Case{0x01, 1.5f, 0.75f + 3.0f}, Case{0x07, 0.25f, 1 - 0.75f * 0.75f}})
    EXPECT_EQ(Res_EffectLayerCurve(g(), c.flags, c.t), c.want) << c.flags << " " << c.t;

  const Vec4P p(0x09500000), q(0x09500010);
  *p = Vec4{0, 30, 40, 1};  // |p| = 50
  *q = Vec4{0, 30, 0, 1};   // |p − q| = 40
  EXPECT_EQ(Model_DistanceFade(g(), p, Vec4P{}, 60.0f, 10.0f), 1.0f);
  EXPECT_EQ(Model_DistanceFade(g(), p, Vec4P{}, 40.0f, 10.0f), 0.0f);   // near + range: F − 1
  EXPECT_EQ(Model_DistanceFade(g(), p, Vec4P{}, 30.0f, 10.0f), -1.0f);  // not limited below
  EXPECT_EQ(Model_DistanceFade(g(), p, q, 20.0f, 40.0f), 0.5f);
  m.fake(Scene_IsActive, [](Game) { return 1; });
  EXPECT_EQ(Model_DistanceFade(g(), p, Vec4P{}, 30.0f, 10.0f), 1.0f);
}

TEST(MessageRouterRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(VLM_Obj_MessageRouter), FUNCTION_AT(Obj_BeginUpdate),
                       FUNCTION_AT(Obj_UpdatePlayerDistance), FUNCTION_AT(Obj_NullHandler),
                       FUNCTION_AT(Obj_DrawRequestCtor), FUNCTION_AT(Model_SelectLod), FUNCTION_AT(Model_SetParamA),
                       FUNCTION_AT(Model_SetParamB), FUNCTION_AT(Model_SetParamC), FUNCTION_AT(Obj_EffectSetLife),
                       FUNCTION_AT(Res_EffectLayerCurve), FUNCTION_AT(Model_DistanceFade)});
  expect_data_at({{0x08a4b3d8, "g_RouterJumpTable", 52},
                  {0x08a4b40c, "g_RouterEffectTable", 96},
                  {0x08a4b3b4, "k_EffectLifeStart", 4},
                  {0x08a4b3b8, "k_EffectFullFade", 4},
                  {0x08a4b3bc, "k_EffectFadeStartA", 4},
                  {0x08a4b3c0, "k_EffectFadeStartB", 4},
                  {0x08a4b3c4, "k_EffectUnit", 4},
                  {0x08a4b3c8, "k_EffectRandomPhaseEnd", 4},
                  {0x08a4b3cc, "k_EffectWrapEndMin", 4},
                  {0x08a4b3d0, "k_EffectWrapClock", 4},
                  {0x08a4b3d4, "k_EffectFadeRange", 4},
                  {0x08a4b470, "k_EffectCurveExponent", 4},
                  {0x08a4b474, "k_EffectCurveKnee", 4},
                  {0x08a4b478, "k_EffectCurveSlope", 4},
                  {0x08a4b47c, "k_EffectCurveUnit", 4}});
}

}  // namespace
