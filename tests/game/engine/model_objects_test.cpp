/*
 * Drives model objects through their life: starting a model with or without an animation, drawing,
 * locator queries, the collision grid, collider meshes and animation playback. The fixture plants
 * a small model file in guest memory, registers it in a slot and fakes the resource lookup and the
 * view allocators, while the node pools and chains are real. A start takes nodes from the pool and
 * links them to the object; drawing turns that pose into node matrices, which world-space locator
 * queries need, and refreshes the parts of a bound mesh. Tests clear draw_record by hand where a
 * new frame is meant to begin.
 */
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/model/model_res.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/units/target.h"
#include "game/world/terrain.h"
#include "tests/game/engine/anim_fixture.h"
#include "tests/game/engine/objects_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kModelFile = 0x09400000;
constexpr u32 kAnim = 0x09440000;
constexpr u32 kRecords = 0x09500000;  // draw records and node matrices the faked view hands out
constexpr u16 kModelSlot = 40, kTextureSlot = 41;

// A model object's world: the pools, a registered model of `nodes` (each one unit along x from
// its parent), resources by name and id, and the view faked.
class ModelObjects : public Objects {
 protected:
  void SetUp() override {
    Objects::SetUp();
    m.plant(k_AnimBlendOne, 1.0f);
    m.plant(k_AnimRotationKeyScale, kRotScale);
    m.plant(k_AnimTimeCeiling, 1000.0f);
    m.plant(k_ModelAnimSpeed, 1.0f);
    m.plant(k_ModelUnplacedMarker, -999.0f);
    m.plant(k_QuatOne, 1.0f);
    m.plant(k_QuatHalf, 0.5f);
    m.plant(k_AnimNodeTranslationW, 1.0f);
    m.plant(k_ModelRadiusMargin, 10.0f);
    m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
    // These two hold the addresses of 256-byte tables, not the bytes. Table A maps a level to
    // itself and table B gives 100 for each input, so a draw level shows which table it came from.
    m.plant(k_ModelLevelTableA, 0x09480000u);
    m.plant(k_ModelLevelTableB, 0x09480100u);
    for (u32 i = 0; i < 256; ++i) m.poke<u8>(0x09480000 + i, static_cast<u8>(i)), m.poke<u8>(0x09480100 + i, 100);
    *g_ft_delta_60HzTicks = 1.0f;
    AnimPool_Init(g());
    model({"root", "body", "wing"});
    // A null or unlisted name gives resource 0, the answer a start or play call treats as not
    // found. The map is read at call time, so tests may change it after set-up.
    m.fake(Model_GetResByName, [this](Game, ObjectP, Ptr<const char> name) -> u32 {
      if (!name) return 0;
      auto it = by_name.find(m.peek_str(name.addr()));
      return it == by_name.end() ? 0 : it->second;
    });
    m.fake(Model_GetResById, [this](Game, ObjectP, s32 id) -> u32 {
      auto it = by_id.find(id);
      return it == by_id.end() ? 0 : it->second;
    });
    // Fills in position, radius and flags and nothing else, so the other fields a test finds in
    // the record were written by the draw. With room off it returns null, to act out a full
    // buffer.
    m.fake(View_AllocRect, [this](Game, GfxStateP, Vec4CP pos, f32 radius, s32) {
      if (!room) return ModelDrawRecordP{};
      ModelDrawRecordP r(next_span(64));
      r->position = *pos, r->radius = radius, r->flags = 0;
      return r;
    });
    spans_a = &m.fake(View_AllocSpanA,
                      [this](Game, GfxStateP, s32 size) { return room ? next_span(static_cast<u32>(size)) : 0u; });
    spans_b = &m.fake(View_AllocSpanB,
                      [this](Game, GfxStateP, s32 size) { return room ? next_span(static_cast<u32>(size)) : 0u; });
  }

  // A registered MDZ2 model in slot 40: class byte, names with parents (each the one before),
  // identity rest matrices one unit along x.
  void model(const std::vector<std::string>& names, u8 model_class = 0) {
    // Only the fields the tests need are written. Names start at 64 in 12-byte entries and rest
    // matrices at 0x400, so 80 nodes are the most that fit: 64 + 12 * 80 = 1024. A name has the 11
    // bytes after its parent byte.
    const u32 n = static_cast<u32>(names.size());
    m.poke<u32>(kModelFile, kModelMagicMdz2);
    m.poke<u8>(kModelFile + 8, model_class);
    m.poke<u8>(kModelFile + 9, static_cast<u8>(n));
    m.poke<u16>(kModelFile + 10, 0);
    m.poke<f32>(kModelFile + 28, 5.0f);
    m.poke<u32>(kModelFile + 32, 64);
    m.poke<u32>(kModelFile + 36, 0x400);
    // These three offsets share one zeroed block, so the tables read as empty until the locator
    // test writes into it.
    m.poke<u32>(kModelFile + 40, 0x3000);
    m.poke<u32>(kModelFile + 44, 0x3000);
    m.poke<u32>(kModelFile + 48, 0x3000);
    for (u32 i = 0; i < 64; ++i) m.poke<u8>(kModelFile + 0x3000 + i, 0);
    for (u32 i = 0; i < n; ++i) {
      // 255 marks a root. Node 2 gets parent 1 and node 1 gets parent 0, so the model is one
      // straight chain.
      m.poke<u8>(kModelFile + 64 + 12 * i, i == 0 ? 255 : static_cast<u8>(i - 1));
      m.poke_str(kModelFile + 64 + 12 * i + 1, names[i]);
      Mtx r{};
      for (int k = 0; k < 4; ++k) r.m[k][k] = 1.0f;
      r.m[3][0] = 1.0f;
      m.poke(kModelFile + 0x400 + 128 * i, r);
    }
    Gfx_RegisterModel(g(), g_Gfx.ptr(), kModelSlot, kModelFile);
  }
  // A bump allocator that rounds each size up to 16 bytes: 40 takes 48, while three node matrices
  // take 192 as they are. Nothing is given back, but the fixture is new for each test, so it
  // starts at kRecords again.
  u32 next_span(u32 size) {
    const u32 a = kRecords + used;
    used += (size + 15) & ~15u;
    return a;
  }
  Ptr<const char> str(const std::string& s) {
    const u32 at = 0x09600000 + 0x40 * strings++;
    m.poke_str(at, s);
    return Ptr<const char>(at);
  }
  ObjectP object() {
    ObjectP o = make(1, handler("M"));
    Obj_ResetModelFields(g(), o);
    return o;
  }
  // Replaces the whole name map, so a test that needs more names adds them afterwards. Without an
  // animation the start receives a null name and takes the bind pose.
  ObjectP started(u32 anim = 0) {
    by_name = {{"jet", kModelSlot}, {"jet_tex", kTextureSlot}, {"fly", anim}};
    ObjectP o = object();
    Model_StartAnimByName(g(), o, str("jet"), str("jet_tex"), anim ? str("fly") : Ptr<const char>{}, 0);
    return o;
  }
  // Follows i links from the head; i has to be below the number of nodes in the chain, which is
  // the animation's count when the start had one and the model's otherwise.
  AnimNodeP node(ObjectP o, s32 i) {
    AnimNodeP n(o->anim_chain);
    while (i-- > 0) n = AnimNodeP(n->next);
    return n;
  }
  Ptr<Mtx> identity_at(u32 at) {
    Mtx r{};
    for (int k = 0; k < 4; ++k) r.m[k][k] = 1.0f;
    m.poke(at, r);
    return Ptr<Mtx>(at);
  }

  std::map<std::string, u32> by_name;
  std::map<s32, u32> by_id;
  bool room = true;
  u32 used = 0, strings = 0;
  FakeCalls<GfxStateP, s32>* spans_a = nullptr;
  FakeCalls<GfxStateP, s32>* spans_b = nullptr;
};

// ---- model start and release -------------------------------------------------------------

TEST_F(ModelObjects, StartWithoutAnimationTakesTheBindPose) {
  ObjectP o = started();
  EXPECT_EQ(o->model_slot, kModelSlot);
  EXPECT_EQ(o->base_model_slot, kModelSlot);
  EXPECT_EQ(o->base_texture_slot, kTextureSlot);
  EXPECT_EQ(o->model_node_count, 3);
  EXPECT_EQ(o->anim_node_count, 0);
  EXPECT_EQ(o->flags, OBJF_HAS_MODEL | 0x820u);
  // The pool holds 2048 nodes and the bind pose takes one for each model node: 2048 - 3 = 2045.
  EXPECT_EQ(AnimPool_FreeCount(g()), 2045);
  AnimKeyP key(o->anim_key);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(key->anim_of_model[i], i);
    EXPECT_EQ(key->model_of_anim[i], i);
    EXPECT_EQ(node(o, i)->index, i);
    EXPECT_EQ(node(o, i)->current.translation.x, 1.0f);
    EXPECT_EQ(node(o, i)->current.rotation.w, 1.0f);
    EXPECT_EQ(node(o, i)->current.scale.y, 1.0f);
  }
  EXPECT_EQ(node(o, 0)->parent, 0xFF);
  EXPECT_EQ(node(o, 2)->parent, 1);

  model({"root"}, 3);  // a class-3 model draws plain, with the radius margin
  EXPECT_EQ(started()->flags, OBJF_HAS_MODEL | 0x220u);
}

// The model slot is already stored when the texture lookup fails, so a failed start leaves that
// slot set but takes neither nodes nor a key record and does not set the model flag.
TEST_F(ModelObjects, StartWithAnUnknownTextureTakesNothing) {
  by_name = {{"jet", kModelSlot}};
  ObjectP o = object();
  Model_StartAnimByName(g(), o, str("jet"), str("nothing"), Ptr<const char>{}, 0);
  EXPECT_EQ(o->model_slot, kModelSlot);
  EXPECT_EQ(o->texture_slot, 0);
  EXPECT_EQ(o->flags & OBJF_HAS_MODEL, 0u);
  EXPECT_EQ(AnimPool_FreeCount(g()), 2048);
  EXPECT_EQ(*g_AnimKeyFreeCount, 2048);
}

// The chain has one node per animation node here, 2048 - 2 = 2046, although the model has three. A
// name search goes forward only: looking for body uses up the animation's remaining nodes, and
// wing then finds none left.
TEST_F(ModelObjects, StartWithAnimationBindsModelNodesByNameAndReleaseGivesBackOnce) {
  write_anim(m, kAnim, 10, 0, {{.name = "root"}, {.name = "wing", .trans = {{0xFFFF, {0, 7, 0}}}}});
  ObjectP o = started(kAnim);
  EXPECT_EQ(o->anim_node_count, 2);
  EXPECT_EQ(AnimPool_FreeCount(g()), 2046);
  AnimKeyP key(o->anim_key);
  EXPECT_EQ(key->anim_of_model[0], 0);
  EXPECT_EQ(key->anim_of_model[1], 0xFF);  // body: the animation has no such node
  EXPECT_EQ(key->model_of_anim[1], 0xFF);  // wing: searched for after body ran to the end

  Model_ReleaseAnim(g(), o);
  EXPECT_EQ(AnimPool_FreeCount(g()), 2048);
  EXPECT_EQ(*g_AnimKeyFreeCount, 2048);
  EXPECT_EQ(o->model_node_count, 0);
  // A second release finds nothing to give back; counts above 2048 would mean the same nodes
  // entered the free list twice.
  Model_ReleaseAnim(g(), o);
  EXPECT_EQ(AnimPool_FreeCount(g()), 2048);
  EXPECT_EQ(*g_AnimKeyFreeCount, 2048);

  ObjectP p = started();
  Model_RestartAnim(g(), p, str("jet"), str("jet_tex"));
  // A restart releases three nodes and takes three, so the count stays where the start left it; a
  // leak would show 2042.
  EXPECT_EQ(AnimPool_FreeCount(g()), 2045);
}

TEST_F(ModelObjects, ExhaustedPoolsLeaveTheModelWithoutAChain) {
  // Leaves one free node where the model needs three. Allocation is all or nothing: the single
  // node stays in the pool and the object gets neither chain nor key record.
  const u32 all = AnimPool_AllocNodes(g(), 2047);
  ObjectP o = started();
  EXPECT_EQ(o->anim_chain, 0u);
  EXPECT_EQ(o->anim_key, 0u);
  EXPECT_EQ(AnimPool_FreeCount(g()), 1);
  AnimPool_FreeNodes(g(), all, 2047);
  Model_ReleaseAnim(g(), o);
  EXPECT_EQ(AnimPool_FreeCount(g()), 2048);
}

TEST_F(ModelObjects, ResetFieldsAndDrawBytes) {
  ObjectP o = make(1, handler("M"));
  o->flags = 0xFFFF;
  o->cell_tile = 3;
  o->work[95] = 9;
  Obj_ResetModelFields(g(), o);
  EXPECT_EQ(o->pos.x, -999.0f);
  EXPECT_EQ(o->rot.x, -999.0f);
  EXPECT_EQ(o->flags, 0u);
  EXPECT_EQ(o->cell_tile, -1);
  EXPECT_EQ(o->cell_index, -1);
  EXPECT_EQ(o->entity_slot, -1);
  EXPECT_EQ(o->work[95], 0);
  EXPECT_EQ(o->draw_level_a, 0xFF);
  Obj_AddFourToDrawBytes(g(), o);
  // The bytes wrap: 0xFF + 4 is 259, which leaves 3.
  EXPECT_EQ(o->draw_level_a, 0x03);
  EXPECT_EQ(o->draw_level_b, 0x03);
}

TEST_F(ModelObjects, AngleStepsReachTheTargetOrStepTheShorterWay) {
  const f32 pi = std::numbers::pi_v<f32>;
  m.plant(k_WrapAngleHi, pi), m.plant(k_WrapAngleStep, 2 * pi), m.plant(k_WrapAngleLo, -pi);
  m.plant(k_AngleStepC1, pi), m.plant(k_AngleStepC2, -2 * pi), m.plant(k_AngleStepC3, -pi),
      m.plant(k_AngleStepC4, 2 * pi);
  *g_ft_delta_60HzTicks = 2.0f;
  // The step is the rate times the elapsed ticks, 0.25 * 2 = 0.5. A target 0.3 away is closer than
  // that and is returned as it is; one 1.0 away is approached by 0.5.
  EXPECT_EQ(Math_AngleStepToward(g(), 0, 0.3f, 0.0f, 0.25f), 0.3f);
  EXPECT_EQ(Math_AngleStepToward(g(), 0, 1.0f, 0.0f, 0.25f), 0.5f);
  // From 3.0 to -3.0 the short way leads up through pi, about 0.28, so the step of 0.2 is added
  // and 3.2 wraps to about -3.08.
  EXPECT_EQ(Math_AngleStepToward(g(), 0, -3.0f, 3.0f, 0.1f), Math_WrapAngle(g(), 3.0f + 0.2f));  // across pi
  ObjectP o = object();
  o->rot = Vec4{1, 1, 1, 0};
  o->rot2 = Vec4{0, 0, 0, 0};
  // The mask picks axes by bit: 5 is bits 0 and 2, so x and z turn and y keeps its value.
  Obj_TurnRotationToward(g(), o, 5, 0.25f);
  EXPECT_EQ(o->rot2.x, 0.5f);
  EXPECT_EQ(o->rot2.y, 0.0f);
  EXPECT_EQ(o->rot2.z, 0.5f);
}

// The checks go through the conditions in turn: the fade result, the tile being loaded while the
// config flag asks for it, and a model slot. Each step spoils one condition while the others pass,
// which shows that it decides alone.
TEST_F(ModelObjects, SphereTestUsesTheCameraAndTheFade) {
  ObjectP camera = object();
  camera->pos = Vec4{1, 1, 1, 0};
  m.fake(Camera_GetActive, [camera](Game) { return camera; });
  m.fake(Vec3_Subtract, [](Game, Ptr<Vec4> d, Ptr<const Vec4> a, Ptr<const Vec4> b) {
    d->x = a->x - b->x, d->y = a->y - b->y, d->z = a->z - b->z;
  });
  s32 loaded = 1, flag = 1, fade = 0;
  m.fake(Terrain_IsObjectTileLoaded, [&](Game, ObjectP) { return loaded; });
  m.fake(Config_GetFlag336, [&](Game, ConfigP) { return static_cast<s8>(flag); });
  auto& fades = m.fake(View_FadeByDistance, [&](Game, ViewStateP, Vec4CP d, f32) { return fade; });
  m.plant(k_ModelVisibleRadiusScale, 2.0f);
  ObjectP o = started();
  o->pos = Vec4{4, 5, 6, 0};
  EXPECT_EQ(Model_SphereVisible(g(), o), 1);
  EXPECT_EQ(o->frame_flags, OBJFF_VIS_TESTED | OBJFF_VISIBLE);
  const auto& [view, d, radius] = fades[0];
  // The model's radius of 5 times the planted scale of 2; the vector runs from the camera to the
  // object, 4 - 1 = 3 in x.
  EXPECT_EQ(radius, 10.0f);
  EXPECT_EQ(d->x, 3.0f);
  fade = 2;
  EXPECT_EQ(Model_SphereVisible(g(), o), 0);
  EXPECT_EQ(o->frame_flags, OBJFF_VIS_TESTED);
  fade = 0, loaded = 0;
  EXPECT_EQ(Model_SphereVisible(g(), o), 0);  // tile not loaded while flag 336 is set
  flag = 0;
  EXPECT_EQ(Model_SphereVisible(g(), o), 1);
  o->model_slot = 0;
  EXPECT_EQ(Model_SphereVisible(g(), o), 0);
}

// ---- drawing and queries -----------------------------------------------------------------

TEST_F(ModelObjects, DrawFillsOneRecordPerFrameWithItsNodeMatrices) {
  ObjectP o = started();
  o->flags |= OBJF_RADIUS_MARGIN2 | OBJF_DRAW_DIM | OBJF_DRAW_1000;
  o->draw_level_a = 7;
  Ptr<Mtx> world = identity_at(0x09700000);
  world->m[3][2] = 50.0f;
  const u32 rec = Model_DrawObject(g(), o, world, 2, 0);
  ASSERT_NE(rec, 0u);
  ModelDrawRecordP r(rec);
  EXPECT_EQ(r->flags, kDrawActive | 0x1000 | kDrawFogOff | kDrawDimLight);
  EXPECT_EQ(r->radius, 5.0f + 10.0f);  // the second margin only
  EXPECT_EQ(r->position.z, 50.0f);
  EXPECT_EQ(r->levels[0], 3);  // table A byte 7 halved
  EXPECT_EQ(r->levels[1], 50);
  EXPECT_EQ(r->levels[2], 50);
  EXPECT_EQ(r->object, o.addr());
  EXPECT_EQ(r->nodeCount, 3);
  EXPECT_EQ(o->draw_record, rec);
  // Node i stands i + 1 units along x, under the object's matrix.
  for (u32 i = 0; i < 3; ++i) {
    const Mtx n = m.peek<Mtx>(r->nodeMatrices + 64 * i);
    EXPECT_EQ(n.m[3][0], static_cast<f32>(i + 1));
    EXPECT_EQ(n.m[3][2], 50.0f);
  }
  EXPECT_EQ(Model_GetNodeMatrix(g(), o, 2).addr(), r->nodeMatrices + 128);
  // While draw_record is set, a further call returns it and allocates nothing, so several draw
  // calls in one frame cost one record.
  EXPECT_EQ(Model_DrawObject(g(), o, world, 2, 0), rec);
  EXPECT_EQ(spans_a->count(), 1u);

  o->flags &= ~(OBJF_DRAW_PLAIN | OBJF_DRAW_1000);
  // Cleared so that the stored record is not simply returned; with both draw flags off the call
  // then refuses to draw.
  o->draw_record = 0;
  EXPECT_EQ(Model_DrawObject(g(), o, world, 2, 0), 0u);
}

TEST_F(ModelObjects, KeptNodeMatricesAreBuiltOnce) {
  ObjectP o = started();
  o->flags |= OBJF_KEEP_NODE_MATRICES;
  Ptr<Mtx> world = identity_at(0x09700000);
  ModelDrawRecordP first(Model_DrawObject(g(), o, world, 0, 0));
  const u32 kept = o->node_matrices;
  EXPECT_EQ(first->nodeMatrices, kept);
  // If the matrices were rebuilt, node 0 would move to x = 40; the kept set still shows 1.
  node(o, 0)->current.translation.x = 40.0f;  // the pose changes later
  o->draw_record = 0;
  ModelDrawRecordP second(Model_DrawObject(g(), o, world, 0, 0));
  EXPECT_EQ(second->nodeMatrices, kept);
  EXPECT_EQ(m.peek<Mtx>(kept).m[3][0], 1.0f);
  EXPECT_EQ(spans_b->count(), 1u);
  EXPECT_EQ(spans_a->count(), 0u);
}

TEST_F(ModelObjects, DrawWithoutRoomForNodeMatricesDrawsNothing) {
  ObjectP o = started();
  Ptr<Mtx> world = identity_at(0x09700000);
  spans_a = &m.fake(View_AllocSpanA);  // the record fits, its matrices do not
  // No span was handed out before this, so the record sits at the start of the region and can be
  // inspected although the draw returns 0.
  const ModelDrawRecordP rec(kRecords);
  EXPECT_EQ(Model_DrawObject(g(), o, world, 0, 0), 0u);
  EXPECT_EQ(o->draw_record, 0u);
  EXPECT_EQ(rec->flags, 0);
  EXPECT_EQ(rec->nodeMatrices, 0u);
  room = false;
  EXPECT_EQ(Model_DrawObject(g(), o, world, 0, 0), 0u);
}

TEST_F(ModelObjects, EffectDrawFindsItsSecondModelAndAfterimage) {
  m.poke_str(k_ModelEffectNameA.addr(), "fxA");
  m.poke_str(k_ModelEffectNameB.addr(), "fxB");
  m.poke_str(k_ModelEffectNameC.addr(), "fxC");
  // Resource A is missing at first, so the draw falls back to C for the second model. Once A
  // exists, the draw takes the second model from A and the texture from B, and asks for the
  // afterimage.
  std::map<std::string, u32> res = {{"fxA", 0}, {"fxB", 0x77}, {"fxC", 0x55}};
  m.fake(Res_GetByName, [&](Game, Ptr<const char> name) { return res[m.peek_str(name.addr())]; });
  ObjectP o = started();
  o->flags |= OBJF_DRAW_EFFECT;
  o->effect_strength = 9;
  Ptr<Mtx> world = identity_at(0x09700000);
  ModelDrawRecordP r(Model_DrawObject(g(), o, world, 0, 0));
  EXPECT_EQ(r->model2, 0x55);
  EXPECT_EQ(r->fade, 9);
  EXPECT_EQ(r->flags & kDrawAfterimage, 0);
  res["fxA"] = 0x33;
  o->draw_record = 0;
  r = ModelDrawRecordP(Model_DrawObject(g(), o, world, 0, 0));
  EXPECT_EQ(r->model2, 0x33);
  EXPECT_EQ(r->texture2, 0x77);
  EXPECT_NE(r->flags & kDrawAfterimage, 0);
}

TEST_F(ModelObjects, LocatorsInWorldSpaceNeedThisFramesDraw) {
  ObjectP o = started();
  // One locator in the shared block: the count at +3, the entry's address at +28. The entry holds
  // node 2, then the locator's name, and has its x offset at +12.
  const u32 sub = kModelFile + 0x3000;
  m.poke<u32>(sub + 28, sub + 32);
  m.poke<u8>(sub + 3, 1);
  for (u32 i = 0; i < 48; ++i) m.poke<u8>(sub + 32 + i, 0);
  m.poke<u8>(sub + 32, 2);
  m.poke_str(sub + 33, "Gun");
  m.poke<f32>(sub + 32 + 12, 0.5f);
  const u32 dst = 0x09710000;
  // World space needs the node matrices of a draw: -2 says they or the model are missing, -1 that
  // there is no such locator. A hit returns the locator's node, here 2, and names match regardless
  // of case.
  EXPECT_EQ(Model_LocatorWorldByName(g(), o, str("gun"), Ptr<Mtx>(dst)), -2);
  EXPECT_EQ(Model_LocatorLocalByName(g(), o, str("GUN"), Ptr<Mtx>(dst)), 2);
  EXPECT_EQ(Model_FindLocator(g(), o, str("gun")), 0);
  EXPECT_EQ(Model_FindNode(g(), o, str("BODY")), 1);
  Model_DrawObject(g(), o, identity_at(0x09700000), 0, 0);
  EXPECT_EQ(Model_LocatorWorldByName(g(), o, str("gun"), Ptr<Mtx>(dst)), 2);
  // Node 2 stands at x = 3 and the locator half a unit beyond it.
  EXPECT_EQ(m.peek<Mtx>(dst).m[3][0], 3.5f);
  EXPECT_EQ(Model_LocatorWorldByIndex(g(), o, 0, Ptr<Mtx>(dst)), 2);
  EXPECT_EQ(Model_LocatorWorldByIndex(g(), o, 1, Ptr<Mtx>(dst)), -1);
  EXPECT_EQ(Model_LocatorWorldByName(g(), o, str("nose"), Ptr<Mtx>(dst)), -1);
  o->model_slot = 0;
  EXPECT_EQ(Model_LocatorWorldByName(g(), o, str("gun"), Ptr<Mtx>(dst)), -2);
  EXPECT_EQ(Model_FindLocator(g(), o, str("gun")), -1);
}

TEST_F(ModelObjects, PassiveObjectsAreOwnedRecordsOfListThree) {
  ObjectP owner = make(1, handler("O"));
  for (int second = 0; second < 2; ++second) {
    ObjectP p = second ? Obj_CreatePassive2(g(), owner) : Obj_CreatePassive(g(), owner);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->list, 3);
    EXPECT_EQ(p->handler.addr(), 0x089b731cu);
    EXPECT_EQ(Obj_GetOwner(g(), p), owner);
    // Overwrites 256 bytes from +32 up to +287, the owner check having been made first; the two
    // reads after the destroy look at both ends of that range.
    for (u32 i = 0; i < 256; ++i) m.poke<u8>(p.addr() + 32 + i, 0xAB);
    Obj_DestroyPassive(g(), p);
    EXPECT_EQ(m.peek<u8>(p.addr() + 32), 0);
    EXPECT_EQ(m.peek<u8>(p.addr() + 287), 0);
    EXPECT_EQ(p->serial, 0u);  // given back to the pool
  }
}

// ---- collision grid and mesh parts -------------------------------------------------------

u32 head(s32 tile, s32 cell) { return g_CollGrid.addr + 4 * static_cast<u32>(tile * 256 + cell); }

TEST_F(ModelObjects, GridCellsListTheirObjectsNewestFirst) {
  // The second pair is the very last word of the grid: 255 * 256 + 255 = 65535, times four bytes
  // is offset 0x3FFFC of 0x40000.
  for (auto [tile, cell] : {std::pair{3, 4}, {255, 255}}) {
    SCOPED_TRACE(tile);
    ObjectP a = object(), b = object();
    for (ObjectP o : {a, b}) o->cell_tile = static_cast<s16>(tile), o->cell_index = static_cast<s16>(cell);
    Obj_GridLink(g(), a);
    Obj_GridInsertWrap(g(), b);
    EXPECT_EQ(m.peek<u32>(head(tile, cell)), b.addr());
    // The first object in a cell has no predecessor, so its grid_prev holds the address of the
    // head word; zero means the object is in no cell.
    EXPECT_EQ(b->grid_prev, head(tile, cell));
    EXPECT_EQ(b->grid_next, a.addr());
    EXPECT_EQ(a->grid_prev, b.addr());
    m.poke<s16>(0x09720000, static_cast<s16>(tile)), m.poke<s16>(0x09720002, static_cast<s16>(cell));
    EXPECT_EQ(Coll_GridCell(g(), Ptr<const s16>(0x09720000)), b.addr());
    Obj_GridRemoveWrap(g(), b);
    EXPECT_EQ(m.peek<u32>(head(tile, cell)), a.addr());
    EXPECT_EQ(a->grid_prev, head(tile, cell));
    EXPECT_EQ(b->grid_prev, 0u);
    EXPECT_EQ(b->grid_next, 0u);
    Obj_GridUnlink(g(), a);
    EXPECT_EQ(Coll_GridCellHead(g(), Ptr<const s16>(0x09720000)), 0u);
  }
}

TEST_F(ModelObjects, GridIndicesOutsideTheGridFileAndFindNothing) {
  ObjectP o = object();
  // Without a check on each index, {0, 300} would land in tile 1, cell 44, and {4, -1} in tile 3,
  // cell 255; {256, 0} is the first word past the grid.
  for (auto [tile, cell] : {std::pair{-1, 4}, {4, -1}, {256, 0}, {0, 300}}) {
    o->cell_tile = static_cast<s16>(tile), o->cell_index = static_cast<s16>(cell);
    Obj_GridLink(g(), o);
    EXPECT_EQ(o->grid_prev, 0u) << tile << " " << cell;
    m.poke<s16>(0x09720000, static_cast<s16>(tile)), m.poke<s16>(0x09720002, static_cast<s16>(cell));
    EXPECT_EQ(Coll_GridCell(g(), Ptr<const s16>(0x09720000)), 0u);
  }
  o->cell_tile = 1, o->cell_index = 1;
  Obj_GridLink(g(), o);
  Obj_GridClear(g());
  EXPECT_EQ(m.peek<u32>(head(1, 1)), 0u);
}

TEST_F(ModelObjects, GridUpdateFollowsTheTerrainCell) {
  TerrainCellPos cell{5, 6, 1, 2, 3, 4};
  bool inside = true;
  m.fake(Terrain_CellFromPos, [&](Game, Ptr<TerrainCellPos> out, Ptr<Vec4>) {
    if (inside) *out = cell;
    return inside ? 1 : 0;
  });
  // Compares tile and cell alone, which is why a new cellRow does not count as a move.
  m.fake(Target_CellChanged, [](Game, Ptr<const TerrainCellPos> a, Ptr<const TerrainCellPos> b) {
    return a->tileIndex != b->tileIndex || a->cellIndex != b->cellIndex ? 1 : 0;
  });
  ObjectP o = object();
  Obj_GridUpdate(g(), o);
  EXPECT_EQ(m.peek<u32>(head(5, 6)), o.addr());
  EXPECT_EQ(o->cell_bytes[3], 4);
  cell.cellRow = 9;  // same tile and cell: nothing moves
  Obj_GridUpdate(g(), o);
  EXPECT_EQ(o->cell_bytes[3], 4);
  cell.cellIndex = 7;
  Obj_GridUpdate(g(), o);
  EXPECT_EQ(m.peek<u32>(head(5, 6)), 0u);
  EXPECT_EQ(m.peek<u32>(head(5, 7)), o.addr());

  // With this bit set the object leaves its list but still records the cell it is in, 8, without
  // being linked there.
  o->frame_flags = OBJFF_OUT_OF_GRID;
  cell.cellIndex = 8;
  Obj_GridUpdate(g(), o);
  EXPECT_EQ(m.peek<u32>(head(5, 7)), 0u);
  EXPECT_EQ(o->grid_prev, 0u);
  EXPECT_EQ(o->cell_index, 8);

  o->frame_flags = 0;
  Obj_GridUpdate(g(), o);
  inside = false;  // off the map: out of the grid, no cell
  Obj_GridUpdate(g(), o);
  EXPECT_EQ(m.peek<u32>(head(5, 8)), 0u);
  EXPECT_EQ(o->cell_tile, -1);
  EXPECT_EQ(o->cell_index, -1);
}

class MeshParts : public ModelObjects {
 protected:
  static constexpr u32 kMesh = 0x09730000;
  // A mesh of parts named so: the part table at +16, the entries from +32.
  void mesh(const std::vector<std::string>& names) {
    // Offsets in the mesh count from its start. A part is 80 bytes with its name at +68, which
    // leaves 12 bytes for it.
    m.poke<u32>(kMesh + 4, 16);
    m.poke<u32>(kMesh + 16, static_cast<u32>(names.size()));
    m.poke<u32>(kMesh + 20, 32);
    for (u32 i = 0; i < names.size(); ++i) {
      for (u32 k = 0; k < 80; ++k) m.poke<u8>(part(i).addr() + k, 0);
      m.poke_str(part(i).addr() + 68, names[i]);
      // A value no bind in these tests produces, so finding 5 later means that the part was left
      // alone.
      part(i)->anim_node = 5;
    }
  }
  CollMeshPartP part(u32 i) { return CollMeshPartP(kMesh + 32 + 80 * i); }
};

TEST_F(MeshParts, GlobalColliderMeshBindsPartsToAnimationNodes) {
  const AnimBlock one_along_x = {{0xFFFF, {1, 0, 0}}};
  write_anim(m, kAnim, 10, 0,
             {{.name = "root", .trans = one_along_x},
              {.name = "body", .parent = 0, .trans = one_along_x},
              {.name = "wing", .parent = 1, .trans = one_along_x}});
  ObjectP o = started(kAnim);
  g_CollGlobalCollider->object = 0x1234;
  Obj_SetGlobalColliderMesh(g(), o, 0);
  EXPECT_EQ(g_CollGlobalCollider->object, 0x1234u);
  EXPECT_EQ(o->coll_mesh, 0u);

  mesh({"WING", "fin", "body"});
  Obj_SetGlobalColliderMesh(g(), o, kMesh);
  EXPECT_EQ(part(0)->anim_node, 2);
  EXPECT_EQ(part(1)->anim_node, -1);
  EXPECT_EQ(part(2)->anim_node, 1);
  EXPECT_EQ(g_CollGlobalCollider->object, o.addr());
  EXPECT_EQ(g_CollGlobalCollider->handle, Obj_ToHandle(g(), mgr, o));

  // Each bound part gets the inverse of its node relative to the object.
  Ptr<Mtx> world = identity_at(0x09700000);
  world->m[3][1] = 10.0f;
  Model_DrawObject(g(), o, world, 0, 0);
  // Node 2 stands at x = 3 under the object, so its inverse has -3. The object's own y of 10 drops
  // out because the matrix is relative to the object.
  EXPECT_EQ(part(0)->matrix.m[3][0], -3.0f);
  EXPECT_EQ(part(2)->matrix.m[3][0], -2.0f);
  EXPECT_EQ(part(2)->matrix.m[3][1], 0.0f);
  EXPECT_EQ(part(1)->matrix.m[0][0], 0.0f);  // unbound: untouched

  // A part whose animation node no model node takes loses its binding.
  AnimKeyP(o->anim_key)->model_of_anim[1] = 0xFF;
  o->draw_record = 0;
  Model_DrawObject(g(), o, world, 0, 0);
  EXPECT_EQ(part(2)->anim_node, -1);
  part(0)->anim_node = 60;  // past the key record
  Obj_UpdateMeshParts(g(), o, world);
  EXPECT_EQ(part(0)->anim_node, -1);
}

TEST_F(MeshParts, MeshWithoutNamesBindsOnlyItsFirstPart) {
  ObjectP o = started();
  mesh({"", "wing"});
  part(0)->matrix.m[1][1] = 7.0f;
  Obj_SetGlobalColliderMesh(g(), o, kMesh);
  EXPECT_EQ(part(0)->anim_node, 0);
  EXPECT_EQ(part(0)->matrix.m[1][1], 1.0f);
  EXPECT_EQ(part(0)->matrix.m[3][0], 0.0f);
  EXPECT_EQ(part(1)->anim_node, -1);  // cleared by the mesh set-up, not bound
  g_CollGlobalCollider->object = 0;
  Obj_SetGlobalCollider(g(), o);
  EXPECT_EQ(g_CollGlobalCollider->object, o.addr());
}

// The part table's count is data: a mesh registered as a resource has its parts bound and
// refreshed only as far as the resource's bytes go.
TEST_F(MeshParts, PartStepsStayInsideTheMeshResource) {
  const AnimBlock one_along_x = {{0xFFFF, {1, 0, 0}}};
  write_anim(m, kAnim, 10, 0, {{.name = "root", .trans = one_along_x}, {.name = "body", .parent = 0}});
  ObjectP o = started(kAnim);
  mesh({"body", "root", "body"});
  m.poke<u32>(kMesh + 16, 100000);  // the table claims far more parts than the resource holds
  // Three parts end at 32 + 3 * 80 = 272, and that becomes the resource's size below. The 640
  // patterned bytes after it would show a step that followed the table's count.
  const u32 end = part(2).addr() + 80;
  std::vector<u8> past(80 * 8, 0x5A);
  m.poke_bytes(end, past.data(), past.size());
  CdiRegistryP r = g_CDI_Registry.ptr();
  r->header = r.at(&CdiRegistry::levels).begin();
  r->header->count = 33;
  CDI_EntryAt(g(), r, 32)->data = kMesh;
  CDI_EntryAt(g(), r, 32)->size = end - kMesh;

  Obj_SetGlobalColliderMesh(g(), o, kMesh);
  EXPECT_EQ(part(0)->anim_node, 1);
  EXPECT_EQ(part(2)->anim_node, 1);
  Ptr<Mtx> world = identity_at(0x09700000);
  Model_DrawObject(g(), o, world, 0, 0);
  EXPECT_EQ(part(1)->matrix.m[3][0], -1.0f);  // refreshed: the inverse of its node
  std::vector<u8> after(past.size());
  guest_read(m.ram, end, after.data(), after.size());
  EXPECT_EQ(after, past);

  // A resource too short for one part sets up none, not even the first of a mesh without names.
  mesh({""});
  part(0)->matrix.m[1][1] = 7.0f;
  // 72 bytes leave 40 after the 32 ahead of the entries, half a part, so the number of usable
  // parts is 0.
  CDI_EntryAt(g(), r, 32)->size = 32 + 40;
  Obj_SetGlobalColliderMesh(g(), o, kMesh);
  EXPECT_EQ(part(0)->anim_node, 5);
  EXPECT_EQ(part(0)->matrix.m[1][1], 7.0f);
}

// ---- animation on model objects ----------------------------------------------------------

class ObjectAnim : public ModelObjects {
 protected:
  // Root moves along z with the frame; wing is keyed, body is not animated.
  void SetUp() override {
    ModelObjects::SetUp();
    // 31 frames numbered 0 to 30, with the root's z equal to the frame number. The names differ
    // from the model's in case, which the match ignores.
    write_anim(m, kAnim, 31, kAnimLoops,
               {{.name = "ROOT", .trans = {{0, {0, 0, 0}}, {30, {0, 0, 30}}}},
                {.name = "Wing", .trans = {{0xFFFF, {0, 9, 0}}}}});
  }
};

TEST_F(ObjectAnim, BindByNameEvaluatesTheModelsNodesAndClearsRootMotionLater) {
  ObjectP o = started();
  Model_BindAnim(g(), o, kAnim, 0.0f);
  EXPECT_EQ(o->anim_node_count, 2);
  EXPECT_EQ(node(o, 2)->index, 1);  // wing named like animation node 1
  EXPECT_EQ(node(o, 2)->current.translation.y, 9.0f);
  EXPECT_EQ(node(o, 1)->index, 1);  // body: no match, keeps its byte
  EXPECT_NE(o->flags & OBJF_ROOT_CLEAR, 0u);
  EXPECT_EQ(Model_AnimFrameCount(g(), o, -1), 31.0f);

  write_anim(m, 0x09470000, 10, 0, {{.name = "root", .trans = {{0xFFFF, {0, 0, 4}}}}});
  Model_BindAnim(g(), o, 0x09470000, 0.0f);
  EXPECT_EQ(node(o, 0)->current.translation.z, 4.0f);  // time 0 keeps the root's translation
  Model_BindAnim(g(), o, kAnim, 15.0f);
  // At frame 15 the root's keys give z = 15, so the zero comes from the clearing.
  EXPECT_EQ(node(o, 0)->current.translation.z, 0.0f);  // a positive time clears it
  EXPECT_EQ(Model_AnimTime(g(), o), 15.0f);

  // Thirty animation nodes on a three-node model evaluate three.
  std::vector<AnimNodeSpec> many(30);
  for (int i = 0; i < 30; ++i) many[i].name = "n" + std::to_string(i);
  write_anim(m, 0x09460000, 10, 0, many);
  Model_BindAnim(g(), o, 0x09460000, 0.0f);
  EXPECT_EQ(o->anim_node_count, 3);
}

TEST_F(ObjectAnim, UpdatesScaleTheStepAndMoveTheObjectByTheRoot) {
  ObjectP o = started();
  Model_BindAnim(g(), o, kAnim, 0.0f);
  o->flags = (o->flags & ~OBJF_ROOT_CLEAR) | OBJF_ROOT_MOTION;
  o->anim_speed = 2.0f;
  *g_ft_delta_60HzTicks = 1.5f;
  o->pos = Vec4{1, 2, 3, 0};
  EXPECT_EQ(Model_UpdateAnim(g(), o, 0.0f, 0), 0);  // step 0: evaluates, never moves
  EXPECT_EQ(o->pos.z, 3.0f);
  o->anim_time = 10.0f;
  EXPECT_EQ(Model_UpdateAnim(g(), o, 1.0f, 0), 0);
  // Step 1 times speed 2 times 1.5 ticks advances the time by 3.
  EXPECT_EQ(o->anim_time, 13.0f);
  // The position is set from the root, not added to: x falls from 1 to 0 and z becomes 10, the
  // root's z at the time the step began.
  EXPECT_EQ(o->pos.x, 0.0f);
  EXPECT_FLOAT_EQ(o->pos.z, 10.0f);
  EXPECT_EQ(node(o, 0)->current.translation.z, 0.0f);
  o->anim_time = 29.0f;
  // 29 + 3 = 32 runs past the last frame of the looping animation, reported both in the result and
  // in the object's flags.
  EXPECT_EQ(Model_UpdateAnim(g(), o, 1.0f, 0), 0x10);
  EXPECT_NE(o->flags & OBJF_ANIM_WRAPPED, 0u);

  // An object without an animation answers zero throughout. The frame count takes -1 for the bound
  // animation, while an id such as 7 is looked up without being bound.
  ObjectP bare = object();
  EXPECT_EQ(Model_UpdateAnim(g(), bare, 1.0f, 0), 0);
  EXPECT_EQ(Model_AnimTime(g(), bare), 0.0f);
  EXPECT_EQ(Model_AnimFrameCount(g(), bare, -1), 0.0f);
  by_id[7] = kAnim;
  EXPECT_EQ(Model_AnimFrameCount(g(), bare, 7), 31.0f);
}

TEST_F(ObjectAnim, CrossFadesNeedOtherDataAndPlayingAnIdAgainDoesNothing) {
  write_anim(m, 0x09460000, 20, 0, {{.name = "root", .trans = {{0xFFFF, {0, 0, 5}}}}});
  by_id = {{3, kAnim}, {4, 0x09460000}};
  ObjectP o = started();
  // Stores what a real evaluation would leave in the instance, since the next cross-fade compares
  // its data with the animation already there.
  auto& evals = m.fake(Anim_EvaluateInto, [](Game, AnimInstanceP a, u32 data, f32, f32 fade) {
    a->data = data;
    a->fade = fade;
  });
  Model_BindAnim2(g(), o, 0x09460000, 0.0f, 8.0f);  // nothing bound yet
  EXPECT_EQ(evals.count(), 0u);
  Model_PlayAnimById(g(), o, 3, 0.0f);
  EXPECT_EQ(o->anim_id, 3);
  Model_BindAnim2(g(), o, kAnim, 0.0f, 8.0f);  // already bound
  EXPECT_EQ(evals.count(), 0u);
  Model_PlayAnim2ById(g(), o, 4, 2.0f, 8.0f);
  ASSERT_EQ(evals.count(), 1u);
  EXPECT_EQ(std::get<1>(evals[0]), 0x09460000u);
  EXPECT_EQ(std::get<3>(evals[0]), 8.0f);
  Model_PlayAnim2ById(g(), o, 4, 2.0f, 8.0f);
  EXPECT_EQ(evals.count(), 1u);

  by_name = {{"loop", kAnim}};
  Model_PlayAnim2ByName(g(), o, str("loop"), 0.0f, 4.0f);
  // Playing by name drops the id, since the name gives none; the evaluation still runs because
  // loop is other data than id 4 had.
  EXPECT_EQ(o->anim_id, 0);
  EXPECT_EQ(evals.count(), 2u);
  Model_PlayAnimByName(g(), o, str("none"), 0.0f);
  EXPECT_EQ(o->anim_data, kAnim);
}

TEST(ModelObjectsRegistration, EveryFunctionAndGlobalStandsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Model_StartAnim),
      FUNCTION_AT(Model_StartAnimByName),
      FUNCTION_AT(Model_RestartAnim),
      FUNCTION_AT(Model_ReleaseAnim),
      FUNCTION_AT(Model_AnimReleaseHook),
      FUNCTION_AT(Obj_ResetModelFields),
      FUNCTION_AT(Obj_BuildMatrix),
      FUNCTION_AT(Obj_AddFourToDrawBytes),
      FUNCTION_AT(Obj_TurnRotationToward),
      FUNCTION_AT(Math_AngleStepToward),
      FUNCTION_AT(Model_SphereVisible),
      FUNCTION_AT(Model_SphereTest),
      FUNCTION_AT(Model_DrawObject),
      FUNCTION_AT(Model_FindNode),
      FUNCTION_AT(Model_FindLocator),
      FUNCTION_AT(Model_LocatorWorldByName),
      FUNCTION_AT(Model_LocatorWorldByIndex),
      FUNCTION_AT(Model_LocatorLocalByName),
      FUNCTION_AT(Model_GetNodeMatrix),
      FUNCTION_AT(Obj_CreatePassive),
      FUNCTION_AT(Obj_CreatePassive2),
      FUNCTION_AT(Obj_DestroyPassive),
      FUNCTION_AT(Obj_PassiveHandler),
      FUNCTION_AT(Model_EmptyCall3),
      FUNCTION_AT(Model_EmptyAnimCall5),
      FUNCTION_AT(Model_EmptyQueryZero),
      FUNCTION_AT(Model_EmptyAnimCall5b),
      FUNCTION_AT(Model_EmptyAnimCall5c),
      FUNCTION_AT(Model_EmptyHook2),
      FUNCTION_AT(Model_EmptyQuery6),
      FUNCTION_AT(Model_EmptyCall1),
      FUNCTION_AT(Model_EmptyCall1b),
      FUNCTION_AT(Obj_GridLink),
      FUNCTION_AT(Obj_GridUnlink),
      FUNCTION_AT(Obj_GridUpdate),
      FUNCTION_AT(Obj_GridClear),
      FUNCTION_AT(Obj_GridInsertWrap),
      FUNCTION_AT(Obj_GridRemoveWrap),
      FUNCTION_AT(Coll_GridCell),
      FUNCTION_AT(Coll_GridCellHead),
      FUNCTION_AT(Obj_SetGlobalCollider),
      FUNCTION_AT(Obj_SetGlobalColliderMesh),
      FUNCTION_AT(Obj_BindMeshParts),
      FUNCTION_AT(Obj_UpdateMeshParts),
      FUNCTION_AT(Obj_CollideWrap),
      FUNCTION_AT(Model_BindAnim),
      FUNCTION_AT(Model_PlayAnimByName),
      FUNCTION_AT(Model_PlayAnimById),
      FUNCTION_AT(Model_BindAnim2),
      FUNCTION_AT(Model_PlayAnim2ByName),
      FUNCTION_AT(Model_PlayAnim2ById),
      FUNCTION_AT(Model_UpdateAnim),
      FUNCTION_AT(Model_GetAnimNodeTransform),
      FUNCTION_AT(Model_ZeroRootTranslation),
      FUNCTION_AT(Model_AnimFrameCount),
      FUNCTION_AT(Model_AnimTime),
      FUNCTION_AT(Model_AnimBindHook),
  });
  // The grid's size is 256 tiles times 256 cells times four bytes, the bounds the grid tests above
  // rely on.
  expect_data_at({
      {0x08b3f128, "g_CollGrid", 0x40000},
      {0x08b3f120, "g_CollGlobalCollider", 8},
      {0x08a5a978, "k_ModelLevelTableA", 4},
      {0x08a4b248, "k_ModelUnplacedMarker", 4},
  });
  expect_second_names({{GAME_FN_TYPE(Model_LocatorLocalByName)::addr, "Obj_NodeMatrixByName"}});
}

}  // namespace
