// The tile objects' and the target models' lists: the load over a planted set, the tile lists
// and their calls, the layer's texture state, the per-frame pass, and the target block's state,
// restore and shape lists.
#include <algorithm>

#include "game/engine/objects/polygon_clip.h"
#include "game/engine/resources/res_registry.h"
#include "game/world/tile_objects.h"
#include "tests/game/effects/fx_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kSet = 0x09800000;
constexpr u32 kMap = 0x09810000;
constexpr u32 kTileObjectsLists = 0x09820000;
constexpr u32 kScratch = 0x09840000;
constexpr u32 kScratchCursor = 0x09850000;
constexpr u32 kIds = 0x09850010;
constexpr u32 kElement = 0x09860000;
constexpr u32 kBlock = 0x09870000;

class TileObjectsTest : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    list_slots(0);
    fake_draw_calls();
    // Every texture: 64 × 32 texels, its texels and palette by id.
    m.poke<u16>(kElement + 4, 64);
    m.poke<u16>(kElement + 6, 32);
    m.fake(Gfx_LookupTexture, [](Game, Ptr<GfxState>, s32 id, s32, Ptr<u32> texels, Ptr<u32> palette) -> u32 {
      *texels = 0x09900000 + 0x1000 * static_cast<u32>(id);
      *palette = 0x09980000 + 0x100 * static_cast<u32>(id);
      return kElement;
    });
    plant_set();
  }

  // Two objects: object 0 with shape 0 (a triangle and a quad) in cells 5 and 10, shape 1 (a
  // quad) in cell 9 and a shape the object does not have in cell 11; object 1 with no shape.
  // Tile types 1 and 4 carry objects 0 and 1, type 2 none, type 3 an object past the count.
  void plant_set() {
    for (u32 a = 0; a < 0x2000; a += 4) m.poke<u32>(kSet + a, 0);
    m.poke<s16>(kSet + 4, 2);
    m.poke<u16>(kSet + 6, 11);
    m.poke<u32>(kSet + 8, 0x1800);
    for (u32 t = 0; t < 48; ++t) m.poke<u8>(kSet + 16 + t, 255);
    m.poke<u8>(kSet + 17, 0), m.poke<u8>(kSet + 19, 5), m.poke<u8>(kSet + 20, 1);
    for (u32 i = 0; i < 2; ++i) {
      const u32 object = kSet + 64 + 528 * i;
      m.poke<s16>(object + 2, static_cast<s16>(i == 0 ? 2 : 0));
      m.poke<u32>(object + 4, 0x1000);
      for (u32 c = 0; c < 256; ++c) m.poke<s16>(object + 16 + 2 * c, -1);
    }
    for (auto [cell, shape] : {std::pair{5u, 0}, {9u, 1}, {10u, 0}, {11u, 7}})
      m.poke<s16>(kSet + 80 + 2 * cell, static_cast<s16>(shape));
    m.poke<u16>(kSet + 0x1000 + 8, 1), m.poke<u16>(kSet + 0x1000 + 10, 1), m.poke<u32>(kSet + 0x1000 + 12, 0);
    m.poke<u16>(kSet + 0x1030 + 8, 0), m.poke<u16>(kSet + 0x1030 + 10, 1), m.poke<u32>(kSet + 0x1030 + 12, 140);
    for (u32 v = 0; v < 11; ++v) m.poke<f32>(kSet + 0x1800 + 20 * v + 8, static_cast<f32>(v));
    for (u32 p = 0; p < 256; ++p) m.poke<u8>(kMap + p, 0);
    for (u32 p = 0; p < 4; ++p) m.poke<u8>(kMap + p, static_cast<u8>(p + 1));
  }

  TileObjectDrawP draw() const { return g_TileObjectDraw.ptr(); }
  u32 load_set(u32 first_id = 7) {
    m.poke<u32>(kScratchCursor, kScratch);
    for (u32 i = 0; i < 3; ++i) m.poke<u32>(kIds + 4 * i, i < 2 ? first_id + (first_id ? i : 0) : 0);
    Terrain_ClearTileObjects(g(), draw());
    return Terrain_InitTileObjects(g(), draw(), kTileObjectsLists, kSet, Ptr<const u32>(kIds), kMap,
                                   Ptr<u32>(kScratchCursor));
  }
  std::vector<u32> list_words(u32 at) const {
    std::vector<u32> out;
    for (;; at += 4) {
      out.push_back(m.peek<u32>(at));
      if (out.back() == 0x0B000000 || out.size() > 64) return out;
    }
  }
  static u32 call_word(u32 target) { return 0x0A000000 | (target & 0xFFFFFF); }
  std::vector<u32> current_words(u32 from) const {
    std::vector<u32> out;
    for (u32 a = from; a < ge_current_list()->writePtr; a += 4) out.push_back(m.peek<u32>(a));
    return out;
  }
};

TEST_F(TileObjectsTest, TheLoadBuildsAListPerShapeAndOnePerMapPosition) {
  const u32 end = load_set();
  EXPECT_EQ(end % 16, 0u);
  EXPECT_EQ(draw()->set, kSet);
  EXPECT_EQ(draw()->vertices, kScratch);
  EXPECT_EQ(m.peek<u32>(kScratchCursor), kScratch + 11 * 20);
  EXPECT_EQ(m.peek<f32>(kScratch + 20 * 10 + 8), 10.0f);
  EXPECT_EQ(draw()->list_table, kTileObjectsLists);
  EXPECT_EQ(draw()->trilinear, 1u);
  // The shape lists follow the table: shape 0 its triangle and quad, shape 1 its quad only.
  const u32 shape0 = kTileObjectsLists + 1024, shape1 = shape0 + 5 * 4;
  EXPECT_EQ(list_words(shape0),
            (std::vector<u32>{0x10000000 | ((kScratch >> 8) & 0xF0000), 0x01000000 | (kScratch & 0xFFFFFF), 0x04030003,
                              0x04050004, 0x0B000000}));
  EXPECT_EQ(list_words(shape1), (std::vector<u32>{0x10000000 | ((kScratch >> 8) & 0xF0000),
                                                  0x01000000 | ((kScratch + 140) & 0xFFFFFF), 0x04050004, 0x0B000000}));
  // Position 0 calls its cells' shapes in cell order (the unknown shape of cell 11 is left out);
  // type 2 has no object, type 3 names one past the count, type 4's object has no shape.
  const Ptr<const u32> table(kTileObjectsLists);
  const u32 base = 0x10000000 | ((shape0 >> 8) & 0xF0000);
  EXPECT_EQ(list_words(table[0]),
            (std::vector<u32>{base, call_word(shape0), base, call_word(shape1), base, call_word(shape0), 0x0B000000}));
  EXPECT_EQ(table[1], 0u);
  EXPECT_EQ(table[2], 0u);
  EXPECT_EQ(list_words(table[3]), std::vector<u32>{0x0B000000});
  EXPECT_EQ(table[4], 0u);
  EXPECT_EQ(Terrain_TileObjectList(g(), draw(), 0), table[0]);
  EXPECT_EQ(Terrain_TileObjectList(g(), draw(), 256), 0u);
}

// Counts that pass the set's resource: the lists are built for the objects, shapes and faces
// inside it only, as the rewrite of the collision data walks them.
TEST_F(TileObjectsTest, CountsPastTheSetBuildListsForWhatLiesInsideIt) {
  const u32 end = kSet + 0x1800 + 11 * 20;  // the set ends with its vertex section
  const u32 entry = kScratch + 0x8000;
  m.poke<u32>(entry + 16, kSet);
  m.poke<u32>(entry + 20, end - kSet);
  m.fake(CDI_FindIndexByData,
         [&](Game, CdiRegistryP, u32 data) { return data == kSet ? CdiEntryP(entry) : CdiEntryP{}; });
  m.poke<s16>(kSet + 4, 32767);            // objects: 11 lie inside
  m.poke<s16>(kSet + 64 + 2, 32767);       // object 0's shapes: 47 lie inside
  m.poke<u16>(kSet + 0x1030 + 10, 30000);  // shape 1's quads: one lies inside
  load_set();
  const u32 shape1 = kTileObjectsLists + 1024 + 5 * 4;
  EXPECT_EQ(list_words(shape1), (std::vector<u32>{0x10000000 | ((kScratch >> 8) & 0xF0000),
                                                  0x01000000 | ((kScratch + 140) & 0xFFFFFF), 0x04050004, 0x0B000000}));
  const u32 at = kScratch + 0x9000;
  for (s32 i = 0; i < kTileShapeLookupEntries; ++i) m.poke(at + 12 * static_cast<u32>(i), TileShapeLookup{});
  Terrain_BuildShapeLists(g(), draw(), kScratch + 0xA000, Ptr<TileShapeLookup>(at));
  const Ptr<const TileShapeLookup> lookup(at);
  EXPECT_EQ(lookup[46].object, 0);
  EXPECT_EQ(lookup[46].shape, 46);
  EXPECT_EQ(lookup[47].list, 0u);
}

TEST_F(TileObjectsTest, TheShapeSearchStopsAtTheTablesEnd) {
  const u32 at = kScratch;
  for (s32 i = 0; i < kTileShapeLookupEntries; ++i) m.poke(at + 12 * static_cast<u32>(i), TileShapeLookup{1, i, 0});
  m.poke(at, TileShapeLookup{1, 0, 0x1230});
  m.poke(at + 12, TileShapeLookup{1, 1, 0x4560});
  const Ptr<const TileShapeLookup> lookup(at);
  EXPECT_EQ(Terrain_FindShapeList(g(), lookup, 1, 1), 0x4560u);
  EXPECT_EQ(Terrain_FindShapeList(g(), lookup, 1, 5), 0u);  // past the end marker
  for (s32 i = 0; i < kTileShapeLookupEntries; ++i) m.poke(at + 12 * static_cast<u32>(i), TileShapeLookup{1, i, 0x10});
  EXPECT_EQ(Terrain_FindShapeList(g(), lookup, 2, 0), 0u);  // a full table, not found: no read past it
}

TEST_F(TileObjectsTest, TheLayersStateLoadsItsLevelsAndWithoutASetNothingIsEmitted) {
  const u32 from = ge_current_list()->writePtr;
  Terrain_ClearTileObjects(g(), draw());
  EXPECT_EQ(Terrain_SetTileObjectState(g(), draw()), 0);
  *g_TerrainDraw = TerrainDrawState{};
  Terrain_DrawTileObjects(g(), g_TerrainDraw.ptr(), draw());
  EXPECT_EQ(ge_current_list()->writePtr, from);

  load_set();
  Terrain_SetObjectTexParams(g(), draw(), 0.5f, 2.0f, 0);
  EXPECT_EQ(Terrain_SetTileObjectState(g(), draw()), 1);
  const auto w = current_words(from);
  const auto has = [&](u32 word) { return std::find(w.begin(), w.end(), word) != w.end(); };
  EXPECT_TRUE(has(0xA0000000 | (0x09907000 & 0xFFFFFF)));  // level 0: texture 7
  EXPECT_TRUE(has(0xA1000000 | (0x09908000 & 0xFFFFFF)));  // level 1: texture 8
  EXPECT_TRUE(has(0xB8000506));                            // 64 × 32
  EXPECT_TRUE(has(0xC2010001));                            // highest level 1, swizzled
  EXPECT_TRUE(has(0xC3000005));                            // 8-bit indexed
  EXPECT_TRUE(has(0xB0000000 | (0x09980800 & 0xFFFFFF)));  // the palette of the last level
  EXPECT_TRUE(has(0xC6000105));                            // linear mipmap nearest: no trilinear
  EXPECT_TRUE(has(0x9B000000));
  EXPECT_EQ(w.back(), 0x1200019Eu);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "material 0 0"), 1);

  // A set without a first texture: no palette is loaded, the mode's highest level is 0.
  const u32 again = ge_current_list()->writePtr;
  load_set(0);
  Terrain_SetTileObjectState(g(), draw());
  const auto v = current_words(again);
  for (u32 word : v) EXPECT_NE(word >> 24, 0xB0u) << std::hex << word;
  EXPECT_NE(std::find(v.begin(), v.end(), 0xC2000001u), v.end());
}

TEST_F(TileObjectsTest, ThePassCallsTheListsOfVisibleTilesWithTheirOffsets) {
  load_set();
  // One visible tile at map position 0 (column 0, row 0), its quadrant leaf with a zero offset.
  const u32 node = kScratch + 0x1000, leaf = node + 48, offsets = leaf + 48, visible = offsets + 32, cam = visible + 16;
  const Ptr<TerrainBoundsNode> n(node), l(leaf);
  *n = TerrainBoundsNode{{30, 0, 30, 1}, {10, 10, 10, 0}, {leaf, 0, 0, 0}};
  *l = TerrainBoundsNode{{}, {}, {0, 0, offsets, 0}};
  m.poke<u32>(visible, node);
  m.poke(cam, Vec4{0, 0, 0, 0});
  TerrainDrawState s{};
  s.worldScale = 1.0f;
  s.visibleCount = 1;
  s.visible = visible;
  s.camera = cam;
  *g_TerrainDraw = s;
  m.fake(Terrain_TestBoxPlanes, [](Game, TerrainDrawStateP, Ptr<const Vec4>, Ptr<const Vec4>) { return 0; });
  auto& offsets_emitted = m.fake(Terrain_EmitTileOffset);
  const u32 from = ge_current_list()->writePtr;
  Terrain_DrawTileObjects(g(), g_TerrainDraw.ptr(), draw());
  const auto w = current_words(from);
  EXPECT_EQ(offsets_emitted.count(), 1u);
  EXPECT_NE(std::find(w.begin(), w.end(), call_word(Ptr<const u32>(kTileObjectsLists)[0])), w.end());
  EXPECT_EQ(w.back(), 0x9B000001u);  // the restore ends with the face order
}

TEST_F(TileObjectsTest, TheTargetBlockGetsItsStateRestoreAndShapeLists) {
  for (u32 a = 0; a < 0x200; a += 4) m.poke<u32>(kBlock + a, 0);
  m.poke<u16>(kBlock + 10, 2);
  m.poke<u16>(kBlock + 14, 7);
  m.poke<u16>(kBlock + 20, 0x40);
  m.poke<u32>(kBlock + 28, 0x100);
  m.poke<u32>(kBlock + 0x40, 0), m.poke<u16>(kBlock + 0x44, 1), m.poke<u16>(kBlock + 0x46, 1);
  m.poke<u32>(kBlock + 0x70, 60), m.poke<u16>(kBlock + 0x74, 0), m.poke<u16>(kBlock + 0x76, 1);
  m.poke<u8>(kBlock + 0x4E, 0xEE), m.poke<u8>(kBlock + 0x7E, 0xEE);
  m.poke<u32>(kScratchCursor, kScratch);
  for (u32 i = 0; i < 3; ++i) m.poke<u32>(kIds + 4 * i, i == 0 ? 9 : 0);
  const TargetModelDrawP draw = g_TargetModelSet.ptr();
  Terrain_ClearTargetModels(g(), draw);
  EXPECT_EQ(draw->block, 0u);
  const u32 end =
      Terrain_InitTargetModels(g(), draw, kTileObjectsLists, kBlock, Ptr<const u32>(kIds), Ptr<u32>(kScratchCursor));
  EXPECT_EQ(end % 16, 0u);
  EXPECT_EQ(draw->vertices, kScratch);
  EXPECT_EQ(m.peek<u32>(kScratchCursor), kScratch + 7 * 20);
  EXPECT_EQ(m.peek<u8>(kBlock + 0x4E), 0);  // the index bytes
  EXPECT_EQ(m.peek<u8>(kBlock + 0x7E), 1);
  const Ptr<const u32> table(draw->list_table);
  EXPECT_EQ(list_words(table[0]).size(), 5u);  // BASE, VADDR, triangles, a quad, RET
  EXPECT_EQ(list_words(table[1]),
            (std::vector<u32>{0x10000000 | ((kScratch >> 8) & 0xF0000), 0x01000000 | ((kScratch + 60) & 0xFFFFFF),
                              0x04050004, 0x0B000000}));
  const auto state = list_words(draw->begin_list);
  EXPECT_EQ(state[state.size() - 2], 0x1200019Eu);
  EXPECT_NE(std::find(state.begin(), state.end(), 0xA0000000 | (0x09909000 & 0xFFFFFF)), state.end());
  const auto restore = list_words(draw->end_list);
  EXPECT_EQ(restore[restore.size() - 2], 0x9B000001u);
  // New parameters rewrite the state list in place, at the same length.
  const size_t length = state.size();
  Terrain_SetTargetTexParams(g(), draw, 1.0f, 3.0f, 0);
  EXPECT_EQ(list_words(draw->begin_list).size(), length);
  EXPECT_NE(list_words(draw->begin_list), state);
}

// ---- the surface quad -------------------------------------------------------------------------

TEST_F(TileObjectsTest, TheSurfaceQuadIsEmittedEvenWhenTheClipperLeavesNothing) {
  const SurfaceQuadP quad = g_SurfaceQuad.ptr();
  EXPECT_EQ(Terrain_InitSurfaceQuad(g(), quad, 0x1230, 42), 0x1230u);
  EXPECT_EQ(quad->colour, kSurfaceQuadColour);
  s32 leave = 0;
  std::vector<Vec4> corners;
  m.fake(Model_ClipPolygon, [&](Game, Ptr<Vec4> pos, Ptr<Vec4>, s32 count, u32 mask, s32 set) {
    for (s32 i = 0; i < count; ++i) corners.push_back(pos[i]);
    EXPECT_EQ(mask, 63u);
    EXPECT_EQ(set, 1);
    return leave;
  });
  const u32 cam = kScratch;
  m.poke(cam, Vec4{5, 100, 7, 0});
  for (s32 n : {0, 4}) {
    SCOPED_TRACE(n);
    leave = n;
    corners.clear();
    trace.clear();
    const u32 from = ge_current_list()->writePtr;
    Terrain_DrawSurfaceQuad(g(), quad, Ptr<const Vec4>(cam));
    EXPECT_EQ(trace, (std::vector<std::string>{"material 3 6", "texture 42"}));
    const auto w = current_words(from);
    EXPECT_NE(std::find(w.begin(), w.end(), 0x04050000u | static_cast<u32>(n)), w.end());  // the fan, any count
    EXPECT_NE(std::find(w.begin(), w.end(), 0x12000183u), w.end());
    // The corners lie on the plane of height 0 below the camera.
    ASSERT_EQ(corners.size(), 4u);
    for (const Vec4& c : corners) EXPECT_FLOAT_EQ(c.y, -100.0f);
  }
}

TEST(TileObjectsRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Terrain_InitTileObjects),        FUNCTION_AT(Terrain_ClearTileObjects),
                       FUNCTION_AT(Terrain_SetObjectTexParams),     FUNCTION_AT(Terrain_BuildShapeLists),
                       FUNCTION_AT(Terrain_BuildTileObjectLists),   FUNCTION_AT(Terrain_FindShapeList),
                       FUNCTION_AT(Terrain_SetTileObjectState),     FUNCTION_AT(Terrain_TileObjectList),
                       FUNCTION_AT(Terrain_DrawTileObjects),        FUNCTION_AT(Terrain_EndTileObjects),
                       FUNCTION_AT(Terrain_ClearTargetModels),      FUNCTION_AT(Terrain_InitTargetModels),
                       FUNCTION_AT(Terrain_SetTargetTexParams),     FUNCTION_AT(Terrain_BuildTargetStateList),
                       FUNCTION_AT(Terrain_BuildTargetRestoreList), FUNCTION_AT(Terrain_BuildTargetShapeLists),
                       FUNCTION_AT(Terrain_InitSurfaceQuad),        FUNCTION_AT(Terrain_DrawSurfaceQuad),
                       FUNCTION_AT(Terrain_PlaceSurfaceQuad),       FUNCTION_AT(Terrain_EmitClippedQuad)});
  expect_data_at(
      {{provisional::g_TileObjectDraw, "g_TileObjectDraw", 36}, {provisional::g_SurfaceQuad, "g_SurfaceQuad", 24}});
  expect_second_names({{0x08a8eb1c, "g_TargetModelDraw"}});
}

}  // namespace
