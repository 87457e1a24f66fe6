// The terrain's drawing over a small planted stage of two tile types: the load's lists, flags
// and tree; the frame run through the software GE (cells in their palette colours, the sea
// under transparent cells); the terrain file's helpers; near-cell clipping; the sea; the screen
// copy; the mends; every function at its address.
#include <cmath>
#include <cstring>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/gfx/draw/sprite.h"
#include "game/world/terrain_draw.h"
#include "runtime/ge/frontend/ge_state.h"
#include "tests/game/effects/fx_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kDrawTileMap = 0x09800000;
constexpr u32 kDrawCellTex = 0x09801000;
constexpr u32 kPalette = 0x09802000;
constexpr u32 kBank0 = 0x09810000;
constexpr u32 kLevel1 = 0x09820000;
constexpr u32 kLevel2 = 0x09830000;
constexpr u32 kSeaTexels = 0x09840000;
constexpr u32 kSeaPalette = 0x09848000;
constexpr u32 kBlockSet = 0x09900000;
constexpr u32 kCellTables = 0x40, kBlocks = 0x800;
constexpr u32 kArgs = 0x09A00000;  // texel pointers, sea ids, the scratch cursor
constexpr u32 kCamera = 0x09A00100;
constexpr u32 kLists = 0x04110000;  // the world's scratch in video memory
constexpr u32 kCopy = 0x04160000;   // the block copy
constexpr u32 kDepth = 0x04088000;
constexpr s32 kRing[8][2] = {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}};

// Palette: 0 red, 1 green, 2 blue at alpha 239, 3 transparent.
constexpr u32 kColours[4] = {0xFF0000FF, 0xFF00FF00, 0xEFFF0000, 0x00000000};
constexpr u16 kRed = 0x001F, kGreen = 0x03E0, kBlue = 0x7C00;

// Cells of type 1: texture c % 2, except cell 17 (sea only) and cell 19 (texture 3, transparent).
// Type 2: quadrant 0 sea only, quadrant 1 texture 2 (one texel at alpha 239), the rest red.
u16 cell_code(s32 type, s32 c) {
  const u16 block = static_cast<u16>((type - 1) * 256 + c);
  if (type == 1) return c == 17 ? block | kTerrainSeaOnlyFlag : block;
  return (c % 16 < 8 && c / 16 < 8) ? block | kTerrainSeaOnlyFlag : block;
}
u16 tex_code(s32 type, s32 c) {
  if (type == 1) return c == 19 ? 3 : static_cast<u16>(c % 2);
  return (c % 16 >= 8 && c / 16 < 8) ? 2 : 0;
}

class TerrainDraw : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    list_slots(0);
    m.plant(k_ColorPackScale, 255.0f);
    m.poke<u32>(g_GeIdentityWorldList.addr, 0x3A000000);
    const f32 id[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (u32 i = 0; i < 12; ++i) m.poke<u32>(g_GeIdentityWorldList.addr + 4 + 4 * i, 0x3B000000 | f24(id[i]));
    m.poke<u32>(g_GeIdentityWorldList.addr + 52, 0x0B000000);
    g_Gfx->fogColour = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    g_Gfx->screenCopyAddr = 0x040CC000;
    m.fake(Gfx_LookupTexture, [](Game, Ptr<GfxState>, s32 id, s32, Ptr<u32> image, Ptr<u32> palette) -> u32 {
      *image = kSeaTexels + 0x1000 * static_cast<u32>(id);
      *palette = kSeaPalette;
      return 1;
    });
    plant_stage();
  }

  void plant_stage() {
    for (u32 p = 0; p < 256; ++p) m.poke<u8>(kDrawTileMap + p, 0);
    m.poke<u8>(kDrawTileMap + 0, 1);
    m.poke<u8>(kDrawTileMap + 1, 2);
    for (u32 i = 0; i < 4; ++i) m.poke<u32>(kPalette + 4 * i, kColours[i]);
    for (u32 t = 0; t < 4; ++t) {
      const u8 v = t == 2 ? 0 : static_cast<u8>(t);
      for (u32 i = 0; i < 4096; ++i) m.poke<u8>(kBank0 + 4096 * t + i, v);
      for (u32 i = 0; i < 1024; ++i) m.poke<u8>(kLevel1 + 1024 * t + i, v);
      for (u32 i = 0; i < 256; ++i) m.poke<u8>(kLevel2 + 256 * t + i, v);
    }
    m.poke<u8>(kLevel1 + 1024 * 2 + 500, 2);  // texture 2's one translucent texel
    m.poke<u32>(kSeaPalette, 0xFFFFFFFF);     // the sea's texels are all index 0: white
    m.poke<s16>(kBlockSet + 4, 2);
    m.poke<s16>(kBlockSet + 8, 512);
    m.poke<u32>(kBlockSet + 12, kCellTables);
    m.poke<u32>(kBlockSet + 16, kBlocks);
    m.poke<u8>(kBlockSet + 32, 0);
    m.poke<u8>(kBlockSet + 33, 1);
    for (s32 t = 1; t <= 2; ++t)
      for (s32 c = 0; c < 256; ++c) {
        const u32 at = 2 * static_cast<u32>((t - 1) * 256 + c);
        m.poke<u16>(kBlockSet + kCellTables + at, cell_code(t, c));
        m.poke<u16>(kDrawCellTex + 16 + at, tex_code(t, c));
        const u32 block = kBlockSet + kBlocks + 280 * static_cast<u32>((t - 1) * 256 + c);
        const f32 x0 = static_cast<f32>(4 * (c % 16)), z0 = static_cast<f32>(4 * (c / 16));
        const auto vertex = [&](u32 j, s32 rx, s32 rz) {
          const u32 v = block + 20 * j;
          m.poke<u8>(v, static_cast<u8>(rx * 32));
          m.poke<u8>(v + 1, static_cast<u8>(rz * 32));
          m.poke<u32>(v + 4, 0xFFFFFFFF);
          m.poke<f32>(v + 8, x0 + static_cast<f32>(rx));
          m.poke<f32>(v + 12, 0.0f);
          m.poke<f32>(v + 16, z0 + static_cast<f32>(rz));
        };
        vertex(0, 2, 2);
        for (u32 k = 0; k < 8; ++k) vertex(k + 1, kRing[k][0], kRing[k][1]);
        vertex(9, kRing[0][0], kRing[0][1]);
      }
  }

  TerrainDrawStateP s() const { return g_TerrainDraw.ptr(); }

  u32 load(u32 lists = kLists, u32 copy = kCopy) {
    const u32 texels[6] = {kBank0, kBank0, kBank0, kBank0, kLevel1, kLevel2};
    for (u32 i = 0; i < 6; ++i) m.poke<u32>(kArgs + 4 * i, texels[i]);
    for (u32 i = 0; i < 3; ++i) m.poke<s32>(kArgs + 32 + 4 * i, static_cast<s32>(i));
    m.poke<u32>(kArgs + 48, copy);
    return Terrain_InitDrawState(g(), s(), lists, kBlockSet, kDrawTileMap, kDrawCellTex, kPalette,
                                 Ptr<const u32>(kArgs), Ptr<const s32>(kArgs + 32), 0xFFFF0000, Ptr<u32>(kArgs + 48));
  }

  TerrainBoundsNodeP node(s32 i) const { return TerrainBoundsNodeP(s()->nodes + 48 * static_cast<u32>(i)); }
  // The leaf of cells (x, z) to (x + 7, z + 7).
  TerrainBoundsNodeP leaf(s32 x, s32 z) const { return node((z / 8) * 32 + x / 8); }
  // The tile-level node whose first child is the leaf.
  TerrainBoundsNodeP tile_of(TerrainBoundsNodeP first) const {
    for (s32 i = kTerrainLeaves; i < kTerrainLeaves + 256; ++i)
      if (node(i)->words[0] == first.addr()) return node(i);
    return {};
  }
  u32 cell_list(s32 type, s32 q) const { return s()->cellLists + static_cast<u32>((type - 1) * 4 + q) * 1544; }

  // The camera above the middle of tile 0, at height h; the culling planes (set 1) a box of
  // ±16000 around it in x and z.
  Ptr<const Vec4> camera(f32 h = 40000.0f) {
    m.poke(kCamera, Vec4{16384.0f, h, 16384.0f, 1.0f});
    const Vec4 box[6] = {{-1, 0, 0, 16000}, {1, 0, 0, 16000}, {0, 0, -1, 16000},
                         {0, 0, 1, 16000},  {0, 1, 0, 1e6f},  {0, -1, 0, 1e6f}};
    for (s32 k = 0; k < 6; ++k) {
      view_planes(g_ViewState.ptr(), 1)[k] = box[k];
      view_abs_normals(g_ViewState.ptr(), 1)[k] =
          Vec4{std::fabs(box[k].x), std::fabs(box[k].y), std::fabs(box[k].z), 0};
    }
    return Ptr<const Vec4>(kCamera);
  }

  // The screen looking straight down: world x to the right, z up the screen, ±16384 around the
  // camera filling it; a depth buffer of zeros.
  void top_view() {
    const MtxP view(kScratchData + 0x100), proj(kScratchData + 0x140);
    *view = Mtx{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
    *proj = Mtx{{{1 / 16384.0f, 0, 0, 0}, {0, 1 / 16384.0f, 0, 0}, {0, 0, 1e-6f, 0}, {0, 0, 0, 1}}};
    screen(proj, view);
    for (u32 a = 0; a < 512 * 272 * 2; a += 4) m.poke<u32>(kDepth + a, 0);
    GeList_DepthBuffer(g(), ge_current_list(), kDepth, 512);
    GeList_PutWord(g(), ge_current_list(), 0xD6000000);
    GeList_PutWord(g(), ge_current_list(), 0xD700FFFF);
  }
  // The centre pixel of cell (c, r) of tile 0 in the top view.
  u16 cell_px(s32 c, s32 r) const {
    return px(30 * c + 15, static_cast<s32>(136 - 136 * ((2048 * r + 1024 - 16384) / 16384.0f)));
  }

  std::vector<u32> span(u32 from, u32 to) const {
    std::vector<u32> out;
    for (u32 a = from; a < to; a += 4) out.push_back(m.peek<u32>(a));
    return out;
  }
};

// ---- the load -------------------------------------------------------------------------------

TEST_F(TerrainDraw, TheLoadBuildsTheCellListsTheirFlagsAndTheTree) {
  const u32 end = load();
  EXPECT_EQ(end % 16, 0u);
  EXPECT_EQ(s()->blocks, kCopy);
  EXPECT_EQ(m.peek<u32>(kArgs + 48), kCopy + 512 * 280);
  EXPECT_EQ(m.peek<f32>(kCopy + 280 * 300 + 28), m.peek<f32>(kBlockSet + kBlocks + 280 * 300 + 28));
  EXPECT_EQ(s()->nodeCount, kTerrainNodes);
  EXPECT_EQ(s()->seaLevels[1], kSeaTexels + 0x1000);
  EXPECT_EQ(s()->seaPalette, kSeaPalette);
  EXPECT_EQ(end, s()->visible + 8 * kTerrainNodes);

  // Flags: type 1 quadrant 0 has a sea cell and a transparent cell, quadrant 1 is opaque; type
  // 2's quadrant 0 draws nothing, its quadrant 1 holds a texel at alpha 239.
  const u8 flags[8] = {0, kQuadOpaque, kQuadOpaque, kQuadOpaque, kQuadEmpty, 0, kQuadOpaque, kQuadOpaque};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(m.peek<u8>(s()->quadFlags + i), flags[i]) << i;

  // A drawn cell, and type 2's quadrant 0: VADDR and five NOPs for every cell.
  const u32 first = cell_list(1, 0);
  EXPECT_EQ(m.peek<u32>(first), 0x10040000u);
  EXPECT_EQ(span(first + 4, first + 28), (std::vector<u32>{0x01000000 | (kCopy & 0xFFFFFF), 0xA0810000, 0xA1820000,
                                                           0xA2830000, 0xCB000000, 0x0405000A}));
  const u32 cell1 = first + 4 + 24;  // texture 1
  EXPECT_EQ(span(cell1 + 4, cell1 + 16), (std::vector<u32>{0xA0811000, 0xA1820400, 0xA2830100}));
  const u32 empty = cell_list(2, 0);
  for (s32 k = 0; k < 64; ++k) {
    const u32 e = empty + 4 + 24 * static_cast<u32>(k);
    const u32 block = kCopy + 280 * static_cast<u32>(256 + (k / 8) * 16 + k % 8);
    EXPECT_EQ(span(e, e + 24), (std::vector<u32>{0x01000000 | (block & 0xFFFFFF), 0, 0, 0, 0, 0})) << k;
  }
  EXPECT_EQ(m.peek<u32>(empty + 1540), 0x0B000000u);

  // Leaves: map position 1 (type 2) quadrant 0 has no list, quadrant 1 is not opaque; position
  // 0's quadrant 1 is opaque; position 2 (type 0) has no list at all.
  EXPECT_EQ(leaf(16, 0)->words[kLeafCellList], 0u);
  EXPECT_EQ(leaf(24, 0)->words[kLeafCellList], cell_list(2, 1));
  EXPECT_EQ(leaf(24, 0)->words[kLeafOpaque], 0u);
  EXPECT_EQ(leaf(8, 0)->words[kLeafOpaque], 1u);
  EXPECT_EQ(leaf(8, 8)->words[kLeafCellList], cell_list(1, 3));
  EXPECT_EQ(leaf(32, 0)->words[kLeafCellList], 0u);
  EXPECT_EQ(leaf(8, 8)->words[kLeafOffsetList], s()->tileOffsetLists);
  const Vec4 c = leaf(8, 8)->centre, h = leaf(8, 8)->half;
  EXPECT_EQ(c.x, 3 * 8192.0f);
  EXPECT_EQ(c.z, 3 * 8192.0f);
  EXPECT_EQ(c.w, 1.0f);
  EXPECT_EQ(h.x, 8192.0f);
  EXPECT_EQ(c.y + h.y, kTerrainHeightMargin);
  EXPECT_EQ(c.y - h.y, 0.0f);

  // The tile offset list of column 1, row 2.
  const u32 offsets = s()->tileOffsetLists + 20 * (1 + 16 * 2);
  EXPECT_EQ(span(offsets, offsets + 20), (std::vector<u32>{0x3A000009, 0x3B000000 | f24(32768.0f), 0x3B000000,
                                                           0x3B000000 | f24(65536.0f), 0x0B000000}));

  // The four top nodes cover the map; a tile node's children are its four quadrants.
  f32 lo = 1e9f, hi = -1e9f;
  for (s32 d = 0; d < 4; ++d) {
    const TerrainBoundsNodeP top = node(kTerrainNodes - 1 - d);
    lo = std::min(lo, top->centre.x - top->half.x);
    hi = std::max(hi, top->centre.x + top->half.x);
    EXPECT_EQ(top->half.x, 131072.0f);
  }
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 524288.0f);
  const TerrainBoundsNodeP tile = tile_of(leaf(0, 0));
  ASSERT_TRUE(tile);
  std::vector<u32> kids;
  for (s32 i = 0; i < 4; ++i) kids.push_back(tile->words[i]);
  EXPECT_EQ(kids, (std::vector<u32>{leaf(0, 0).addr(), leaf(0, 8).addr(), leaf(8, 0).addr(), leaf(8, 8).addr()}));
}

// ---- the frame ------------------------------------------------------------------------------

TEST_F(TerrainDraw, CellsShowTheirPaletteColoursAndTheSeaShowsUnderTheGaps) {
  load();
  top_view();
  const auto cam = camera();
  Terrain_CullTiles(g(), s(), cam);
  ASSERT_GE(s()->visibleCount, 1);
  // Views of the sea: set 1 for the quad, one slice taking all of it, the others nothing.
  const Vec4 all{0, 0, 0, 1}, none{0, 0, 0, -1};
  for (s32 k = 0; k < 4; ++k)
    for (s32 p : {4, 5}) view_planes(g_ViewState.ptr(), 4 + k)[p] = k == 0 ? all : none;
  Terrain_DrawSea(g(), s(), cam);
  EXPECT_GE(s()->seaCount, 3);
  Terrain_DrawTiles(g(), s(), cam, 0);
  run();
  EXPECT_EQ(cell_px(0, 0), kRed);
  EXPECT_EQ(cell_px(1, 0), kGreen);
  EXPECT_EQ(cell_px(2, 1), kRed);
  EXPECT_EQ(cell_px(1, 1), kBlue);  // sea only: the sea
  EXPECT_EQ(cell_px(3, 1), kBlue);  // every texel transparent: the sea
}

// The stage's list work is a resource loaded into main memory: its lists are built there and
// drawn the same (they were once refused as not fitting in video memory); past the user
// partition nothing is built.
TEST_F(TerrainDraw, ListsInMainMemoryAreBuiltAndDrawn) {
  constexpr u32 kMainLists = 0x09C00000;
  load(kMainLists);
  ASSERT_EQ(s()->nodeCount, kTerrainNodes);
  EXPECT_GE(s()->cellLists, kMainLists);
  top_view();
  const auto cam = camera();
  Terrain_CullTiles(g(), s(), cam);
  ASSERT_GE(s()->visibleCount, 1);
  Terrain_DrawTiles(g(), s(), cam, 0);
  run();
  EXPECT_EQ(cell_px(0, 0), kRed);
  EXPECT_EQ(cell_px(1, 0), kGreen);

  testing::internal::CaptureStdout();
  load(0x0A100000);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[terrain]"), std::string::npos);
  EXPECT_EQ(s()->nodeCount, 0);
}

TEST_F(TerrainDraw, WithoutTheSeaTheGapsKeepTheClearColour) {
  load();
  top_view();
  const auto cam = camera();
  Terrain_CullTiles(g(), s(), cam);
  Terrain_DrawTiles(g(), s(), cam, 0);
  run();
  EXPECT_EQ(cell_px(0, 1), kRed);
  EXPECT_EQ(cell_px(1, 1), 0);
  EXPECT_EQ(cell_px(3, 1), 0);
}

TEST_F(TerrainDraw, NoVisibleTileDrawsTheStatesAndRestoreOnly) {
  load();
  const auto cam = camera();
  view_planes(g_ViewState.ptr(), 1)[0] = Vec4{0, 0, 0, -1};  // nothing is inside
  view_abs_normals(g_ViewState.ptr(), 1)[0] = Vec4{0, 0, 0, 0};
  Terrain_CullTiles(g(), s(), cam);
  EXPECT_EQ(s()->visibleCount, 0);
  const GeListP list = ge_current_list();
  const u32 from = list->writePtr;
  Terrain_DrawTiles(g(), s(), cam, 0);
  const auto call = [](u32 a) {
    return std::vector<u32>{0x10000000 | ((a >> 8) & 0xF0000), 0x0A000000 | (a & 0xFFFFFF)};
  };
  std::vector<u32> want{0xCFFF0000};
  for (u32 a : {s()->cellTexList, s()->scaleList, s()->restoreList})
    for (u32 w : call(a)) want.push_back(w);
  EXPECT_EQ(span(from, list->writePtr), want);
  // And the sea: nothing at all.
  const u32 sea_from = list->writePtr;
  Terrain_DrawSea(g(), s(), cam);
  EXPECT_EQ(list->writePtr, sea_from);
}

// ---- the terrain file's helpers -------------------------------------------------------------

TEST_F(TerrainDraw, TheFilesHelpersEmitTheirWords) {
  m.poke<f32>(k_GeTexLevelScaleTerrain.addr, 16.0f);
  struct Case {
    const char* what;
    std::function<void(GeListP)> call;
    std::vector<u32> words;
  };
  const Game gm = g();
  const std::vector<Case> cases = {
      {"front face 1", [&](GeListP l) { GeTerrain_FrontFace(gm, l, 1); }, {0x9B000000}},
      {"front face 2", [&](GeListP l) { GeTerrain_FrontFace(gm, l, 2); }, {0x9B000000}},
      {"front face 0", [&](GeListP l) { GeTerrain_FrontFace(gm, l, 0); }, {0x9B000001}},
      {"level +200", [&](GeListP l) { GeList_TexLevelMode(gm, l, 2, 12.5f); }, {0xC87F0002}},
      {"level -200", [&](GeListP l) { GeList_EmitTexLevelMode(gm, l, 1, -12.5f); }, {0xC8800001}},
      {"level 0.9", [&](GeListP l) { GeList_EmitTexLevelMode(gm, l, 2, 0.9f / 16); }, {0xC8000002}},
      {"level -0.9", [&](GeListP l) { GeList_EmitTexLevelMode(gm, l, 2, -0.9f / 16); }, {0xC8000002}},
      {"slope", [&](GeListP l) { GeTerrain_TexSlope(gm, l, 1.0f); }, {0xD0000000 | f24(1.0f)}},
      {"pixel mask", [&](GeListP l) { GeTerrain_PixelMask(gm, l, 0x12345678); }, {0xE8345678, 0xE9000012}},
      {"nop", [&](GeListP l) { GeTerrain_Nop(gm, l); }, {0}},
      {"tex sync", [&](GeListP l) { GeTerrain_TexSync(gm, l); }, {0xCC000000}},
      {"stencil", [&](GeListP l) { GeTerrain_StencilFunc(gm, l, 7, 255, 255); }, {0xDCFFFF07}},
      {"alpha", [&](GeListP l) { GeTerrain_AlphaFunc(gm, l, 6, 0, 255); }, {0xDBFF0006}},
      {"clut", [&](GeListP l) { GeTerrain_ClutMode(gm, l, 3, 0, 255, 0); }, {0xC500FF03}},
      {"draw",
       [&](GeListP l) { GeTerrain_Draw(gm, l, 5, 0x183, 4, 0, 0x09123450); },
       {0x12000183, 0x10090000, 0x01123450, 0x04050004}},
      {"depth range",
       [&](GeListP l) { GeTerrain_DepthRange(gm, l, 65500, 100); },
       {0x44000000 | f24(-32700.0f), 0x47000000 | f24(32800.0f), 0xD6000064, 0xD700FFDC}},
  };
  for (const Case& c : cases) {
    const GeListP list = fresh_list();
    c.call(list);
    EXPECT_EQ(words(list), c.words) << c.what;
  }
  const GeListP list = fresh_list();
  GeTerrain_DepthRange(g(), list, 65500, 100);
  EXPECT_EQ(list->depthNear, 65500);
  EXPECT_EQ(list->depthFar, 100);
  EXPECT_EQ(GeTerrain_GetWritePtr(g(), list), list->writePtr);
}

TEST_F(TerrainDraw, StartUpConstructsOnlyForItsOwnArguments) {
  auto& records = m.fake(TerrainTileRecord_Construct);
  auto& states = m.fake(TerrainDrawState_Construct);
  Terrain_StaticInit(g(), 0, 0xFFFF);
  Terrain_StaticInit(g(), 1, 0);
  EXPECT_EQ(records.count() + states.count(), 0u);
  Terrain_GlobalCtor(g());
  EXPECT_EQ(records.count(), 25u);
  EXPECT_EQ(states.count(), 1u);
}

TEST_F(TerrainDraw, TheChildrenSeeTheirValueDuringCreation) {
  std::vector<std::pair<s32, s32>> seen;
  m.fake(Obj_SpawnClass, [&](Game, s32 cls, s16 sub, Ptr<Vec4> pos, Ptr<Vec4> rot, ObjectP owner, u32 user) {
    EXPECT_EQ(sub, 4);
    EXPECT_FALSE(pos);
    EXPECT_FALSE(rot);
    EXPECT_EQ(owner.addr(), 0x09400000u);
    seen.emplace_back(cls, m.peek<s32>(user));
    return ObjectP(0x09400100);
  });
  EXPECT_EQ(Terrain_SpawnChildA(g(), ObjectP(0x09400000), 1).addr(), 0x09400100u);
  Terrain_SpawnChildB(g(), ObjectP(0x09400000), 7);
  EXPECT_EQ(seen, (std::vector<std::pair<s32, s32>>{{44, 1}, {45, 7}}));
}

TEST_F(TerrainDraw, NewTextureParametersRewriteTheStateListInPlace) {
  load();
  const u32 start = s()->cellTexList, end = s()->seaTexList;
  const auto filter_of = [&](u32 from, u32 to) {
    for (u32 a = from; a < to; a += 4)
      if (m.peek<u32>(a) >> 24 == 0xC6) return m.peek<u32>(a);
    return 0u;
  };
  EXPECT_EQ(filter_of(start, end), 0xC6000107u);
  const auto before = span(start, end);
  Terrain_SetCellTexParams(g(), s(), 3.0f, 0.25f, 0);
  EXPECT_EQ(filter_of(start, end), 0xC6000105u);
  const auto after = span(start, end);
  ASSERT_EQ(after.size(), before.size());
  size_t differ = 0;
  for (size_t i = 0; i < before.size(); ++i) differ += before[i] != after[i];
  EXPECT_EQ(differ, 3u);  // level bias, slope, filter
  // The list still ends where the sea's begins (rounded): its RET is in place.
  u32 last = end - 4;
  while (m.peek<u32>(last) == 0) last -= 4;
  EXPECT_EQ(m.peek<u32>(last), 0x0B000000u);

  Terrain_SetSeaTexParams(g(), s(), 0.0f, 0.5f, 0);
  EXPECT_EQ(filter_of(s()->seaTexList, s()->restoreList), 0xC6000105u);
  EXPECT_EQ(s()->seaTrilinear, 0u);
}

// ---- near-cell clipping ---------------------------------------------------------------------

class TerrainClip : public TerrainDraw {
 protected:
  // A camera 1000 units above cell (0, 0) of tile 0 looking along +z: x right, y up, w the
  // distance ahead; the screen ±1 in x and y at 45 degrees. Clip set 2 keeps z ahead of 1. The
  // view is the camera's own, with the camera at the origin, as the camera builds it.
  Ptr<const Vec4> low_camera() {
    m.poke(kCamera, Vec4{1024.0f, 1000.0f, 1024.0f, 1.0f});
    *g_ViewProjMatrix = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}};
    const Vec4 planes[6] = {{-1, 0, 1, 0}, {1, 0, 1, 0}, {0, -1, 1, 0}, {0, 1, 1, 0}, {0, 0, -1, 1e6f}, {0, 0, 1, -1}};
    for (s32 k = 0; k < 6; ++k) {
      view_planes(g_ViewState.ptr(), 1)[k] = Vec4{0, 0, 0, 1};
      view_abs_normals(g_ViewState.ptr(), 1)[k] = Vec4{0, 0, 0, 0};
      view_planes(g_ViewState.ptr(), 2)[k] = planes[k];
    }
    return Ptr<const Vec4>(kCamera);
  }
};

TEST_F(TerrainClip, OutcodesFollowTheScreenAndTheCamerasSide) {
  load();
  low_camera();
  s()->camera = kCamera;
  Terrain_LoadViewProj(g(), s());
  const auto code = [&](Vec4 p) {
    m.poke(kScratchData, p);
    return Terrain_PointOutcode(g(), s(), Ptr<const Vec4>(kScratchData));
  };
  EXPECT_EQ(code({0, 0, 10, 1}), 0u);
  EXPECT_EQ(code({-20, 0, 10, 1}), 1u);
  EXPECT_EQ(code({0, -20, 10, 1}), 2u);
  EXPECT_EQ(code({10, 0, 10, 1}), 4u);  // on the bound counts as beyond
  EXPECT_EQ(code({0, 20, 10, 1}), 8u);
  EXPECT_EQ(code({0, 0, -10, 1}), 16u);
  EXPECT_EQ(code({0, 0, 0, 1}), 16u);  // w = 0: the reciprocal is 0, x and y count as 0
}

TEST_F(TerrainClip, CellsAcrossTheScreenEdgeGetClippedFansOnTopOfTheirList) {
  load();
  const auto cam = low_camera();
  std::vector<s32> clipped_counts;
  m.fake(Model_ClipPolygon, [&](Game, Ptr<Vec4> pos, Ptr<Vec4>, s32 count, u32 mask, s32 set) {
    EXPECT_EQ(mask, 47u);
    EXPECT_EQ(set, 2);
    // Keep the triangle, closing it with a fourth vertex: the list shows what came back.
    pos[3] = pos[0];
    clipped_counts.push_back(count);
    return 4;
  });
  Terrain_CullTiles(g(), s(), cam);
  const GeListP list = ge_current_list();
  const u32 from = list->writePtr;
  Terrain_DrawTiles(g(), s(), cam, 1);
  const auto out = span(from, list->writePtr);
  // Cell (0, 0): the camera stands over its centre, so the fan's triangles lie below it and
  // ahead of and behind it; the ones with every vertex behind are skipped.
  ASSERT_FALSE(clipped_counts.empty());
  size_t fans = 0, tex_groups = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == 0x04050004) ++fans;
    if (out[i] == 0x1200019F) ++tex_groups;
  }
  EXPECT_EQ(fans, clipped_counts.size());
  EXPECT_GE(tex_groups, 1u);
  // Every clipped group follows a CALL of its cell list and ends with the world scale and the
  // terrain's vertex type again.
  const u32 scale_call = 0x0A000000 | (s()->scaleList & 0xFFFFFF);
  size_t restores = 0;
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == scale_call && out[i + 1] == 0x1200019D) ++restores;
  EXPECT_EQ(restores, tex_groups);
  EXPECT_LE(clipped_counts.size(), 8u * 64u);
}

TEST_F(TerrainClip, ATriangleBehindIsSkippedAndOnePartlyBehindIsClipped) {
  load();
  low_camera();
  s()->camera = kCamera;
  s32 calls = 0;
  m.fake(Model_ClipPolygon, [&](Game, Ptr<Vec4>, Ptr<Vec4>, s32, u32, s32) {
    ++calls;
    return 0;
  });
  // Cell (0, 0) lies under the camera: its far triangles reach ahead, its near ones lie behind.
  const TerrainBoundsNodeP l = leaf(0, 0);
  Terrain_ClipCell(g(), s(), l, 0, 0);
  const s32 under = calls;
  EXPECT_GT(under, 0);
  EXPECT_LT(under, 8);
  // Cell (0, 4) lies wholly ahead and below the screen's foot: triangles beyond one edge.
  calls = 0;
  Terrain_ClipCell(g(), s(), l, 0, 4);
  EXPECT_EQ(calls, 0);
  // Cell (1, 1) is sea only: skipped before any test.
  calls = 0;
  Terrain_ClipCell(g(), s(), l, 1, 1);
  EXPECT_EQ(calls, 0);
}

TEST_F(TerrainClip, AQuadrantInsideTheScreenIsNotSearched) {
  load();
  const auto cam = camera(1e6f);
  // Looking straight down from high above: x and z on the screen, w the depth below the camera;
  // `zoom` of 30 keeps tile 0 inside the screen, 100 lets its quadrants cross the edges.
  const auto look_down = [&](f32 zoom) {
    *g_ViewProjMatrix = Mtx{{{zoom, 0, 0, 0}, {0, 0, 0, -1}, {0, zoom, 0, 0}, {0, 0, 0, 0}}};
  };
  auto& searched = m.fake(Terrain_ClipLeafCells);
  Terrain_CullTiles(g(), s(), cam);
  ASSERT_EQ(s()->visibleCount, 1);
  look_down(30.0f);
  Terrain_DrawTiles(g(), s(), cam, 1);
  EXPECT_EQ(searched.count(), 0u);
  look_down(100.0f);
  Terrain_DrawTiles(g(), s(), cam, 1);
  EXPECT_EQ(searched.count(), 4u);  // every quadrant of tile 0 with a cell list
  Terrain_DrawTiles(g(), s(), cam, 0);
  EXPECT_EQ(searched.count(), 4u);  // clip off: never searched
}

// ---- the sea --------------------------------------------------------------------------------

TEST_F(TerrainDraw, TheSeaIsSkippedWhenEveryVisibleQuadrantIsOpaque) {
  load();
  const auto cam = camera();
  Terrain_CullTiles(g(), s(), cam);
  // One visible tile whose four quadrants are opaque.
  const TerrainBoundsNodeP tile = tile_of(leaf(0, 0));
  for (s32 q = 0; q < 4; ++q) TerrainBoundsNodeP(tile->words[q])->words[kLeafOpaque] = 1;
  s()->visibleCount = 1;
  m.poke<u32>(s()->visible, tile.addr());
  const GeListP list = ge_current_list();
  const u32 from = list->writePtr;
  s()->seaCount = 5;
  Terrain_DrawSea(g(), s(), cam);
  EXPECT_EQ(list->writePtr, from);
  EXPECT_EQ(s()->seaCount, 0);
  auto& fan = m.fake(Draw_TexturedFan3D);
  Terrain_FillSeaDepth(g(), s(), cam);
  EXPECT_EQ(list->writePtr, from);
  EXPECT_EQ(fan.count(), 0u);
}

TEST_F(TerrainDraw, TheSeaOutsideTheViewCallsTheRestoreListOnly) {
  load();
  const auto cam = camera();
  Terrain_CullTiles(g(), s(), cam);
  view_planes(g_ViewState.ptr(), 1)[0] = Vec4{0, 0, 0, -1};
  view_abs_normals(g_ViewState.ptr(), 1)[0] = Vec4{0, 0, 0, 0};
  const GeListP list = ge_current_list();
  Terrain_DrawSea(g(), s(), cam);
  EXPECT_LT(s()->seaCount, 3);
  const u32 restore = 0x0A000000 | (s()->restoreList & 0xFFFFFF);
  std::vector<u32> out = span(list->start, list->writePtr);
  size_t prims = 0;
  for (u32 w : out) prims += w >> 24 == 0x04;
  EXPECT_EQ(prims, 0u);
  EXPECT_EQ(out.back(), restore);
}

TEST_F(TerrainDraw, ASliceBelowThreeVerticesIsSkippedAndTheOthersDrawn) {
  load();
  const auto cam = camera();
  Terrain_CullTiles(g(), s(), cam);
  // Slices 0 and 2 take the half x < 0 and x > 0, slice 1 a sliver that leaves two vertices at
  // most (nothing), slice 3 nothing.
  const Vec4 all{0, 0, 0, 1}, none{0, 0, 0, -1};
  const Vec4 slice_planes[4][2] = {{{-1, 0, 0, 0}, all}, {none, all}, {{1, 0, 0, 0}, all}, {none, none}};
  for (s32 k = 0; k < 4; ++k)
    for (s32 p = 0; p < 2; ++p) view_planes(g_ViewState.ptr(), 4 + k)[4 + p] = slice_planes[k][p];
  const GeListP list = ge_current_list();
  const u32 from = list->writePtr;
  Terrain_DrawSea(g(), s(), cam);
  std::vector<u32> out = span(from, list->writePtr);
  size_t fans = 0;
  for (u32 w : out) fans += w == 0x12000183;
  EXPECT_EQ(fans, 2u);
  EXPECT_EQ(s()->seaCount, 4);
  // The depth fill: fog off, every write masked, the sea polygon's fan, fog on, writes back.
  std::vector<std::string> seen;
  m.fake(Gfx_ApplyMaterial, [&](Game, GfxStateP, s32 mat, s32 depth) {
    seen.push_back("material " + std::to_string(mat) + std::to_string(depth));
  });
  m.fake(Gfx_BindTexture, [&](Game, GfxStateP, s32 id, s32) { seen.push_back("texture " + std::to_string(id)); });
  m.fake(Draw_TexturedFan3D, [&](Game, GfxStateP, s32 n, Vec4CP points, Vec4CP colours, Vec4CP uvs, u32) {
    EXPECT_EQ(points.addr(), s().at(&TerrainDrawState::seaPos).addr());
    EXPECT_FALSE(colours);
    EXPECT_FALSE(uvs);
    seen.push_back("fan " + std::to_string(n));
  });
  const u32 fill = list->writePtr;
  Terrain_FillSeaDepth(g(), s(), cam);
  EXPECT_EQ(seen, (std::vector<std::string>{"material 10", "texture 512", "fan 4"}));
  const std::vector<u32> words = span(fill, list->writePtr);
  EXPECT_EQ(words.front(), 0x1F000000u);  // fog off
  EXPECT_EQ(words[1], 0xE8FFFFFFu);
  EXPECT_EQ(words[2], 0xE90000FFu);
  EXPECT_EQ(std::vector<u32>(words.end() - 3, words.end()), (std::vector<u32>{0x1F000001, 0xE8000000, 0xE9000000}));
}

TEST_F(TerrainDraw, TheDepthFillWritesDepthButNoColour) {
  fake_draw_calls();
  load();
  top_view();
  const auto cam = camera();
  Terrain_CullTiles(g(), s(), cam);
  const Vec4 all{0, 0, 0, 1}, none{0, 0, 0, -1};
  for (s32 k = 0; k < 4; ++k)
    for (s32 p : {4, 5}) view_planes(g_ViewState.ptr(), 4 + k)[p] = k == 0 ? all : none;
  Terrain_DrawSea(g(), s(), cam);
  ASSERT_GE(s()->seaCount, 3);
  // Only the fill this time: the list from here on.
  const GeListP list = ge_current_list();
  list->writePtr = list->start;
  top_view();
  GeList_DepthMask(g(), list, 0);
  GeList_DepthFunc(g(), list, 1);
  GeList_Enable(g(), list, kGeStateDepthTest);
  const u32 fill_from = list->writePtr;
  Terrain_FillSeaDepth(g(), s(), cam);
  EXPECT_GT(list->writePtr, fill_from);
  run();
  EXPECT_EQ(px(100, 100), 0);
  // The software GE keeps the depth buffer itself.
  EXPECT_NE(ge_zbuf_ptr()[100 * ge_zbuf_stride() + 100], 0);
}

TEST_F(TerrainDraw, TheScrollWrapsOncePerUpdate) {
  load();
  m.fake(Config_GetByte340, [](Game, ConfigP) -> s8 { return 0; });
  s()->seaScroll = kSeaScrollPeriod - kSeaScrollStep / 2;
  Terrain_AdvanceSeaScroll(g(), s());
  EXPECT_NEAR(s()->seaScroll, kSeaScrollStep / 2, 1e-6f);
  m.fake(Config_GetByte340, [](Game, ConfigP) -> s8 { return 4; });
  s()->seaScroll = 0.0f;
  Terrain_AdvanceSeaScroll(g(), s());
  EXPECT_FLOAT_EQ(s()->seaScroll, kSeaScrollStepSlow);
  // A phase far past the period is reduced by one period only.
  s()->seaScroll = 5.0f;
  Terrain_AdvanceSeaScroll(g(), s());
  EXPECT_FLOAT_EQ(s()->seaScroll, 5.0f + kSeaScrollStepSlow - kSeaScrollPeriod);
}

// ---- the screen copy ------------------------------------------------------------------------

TEST_F(TerrainDraw, TheScreenCopyIsDrawnBackOverTheFrame) {
  load();
  // The copy: a picture of stripes at the screen copy's address.
  for (u32 y = 0; y < 272; ++y)
    for (u32 x = 0; x < 512; ++x) m.poke<u16>(0x040CC000 + 2 * (y * 512 + x), x < 240 ? 0x801F : 0x83E0);
  top_view();
  // The frame's texture function: modulate, colour doubled (the list's grey then keeps the
  // picture as it is).
  GeList_PutWord(g(), ge_current_list(), 0xC9010000);
  Terrain_DrawScreenCopy(g(), s());
  run();
  EXPECT_EQ(px(10, 10), kRed);
  EXPECT_EQ(px(400, 200), kGreen);
  EXPECT_EQ(px(239, 271), kRed);
}

TEST_F(TerrainDraw, ARebuildAfterTheDepthBiasFlipsMovesEverySprite) {
  *g_DepthBiasMode = 0;
  load();
  const u32 list = s()->screenCopyList;
  const auto before = span(list, s()->nodes);
  // The block of 80 vertices: every fifth halfword from +8 is a depth.
  u32 block = 0;
  for (u32 a = list; a < list + 200; a += 4)
    if (m.peek<u32>(a) >> 24 == 0x08) {
      block = a + 4;
      break;
    }
  ASSERT_NE(block, 0u);
  for (u32 v = 0; v < 80; ++v) EXPECT_EQ(m.peek<s16>(block + 10 * v + 8), 2000);
  EXPECT_EQ(m.peek<s16>(block + 10 * 79 + 2), 320);  // the last row reaches y 320
  *g_DepthBiasMode = 1;
  Terrain_RebuildScreenCopyList(g(), s());
  const auto after = span(list, s()->nodes);
  ASSERT_EQ(before.size(), after.size());
  for (u32 v = 0; v < 80; ++v) EXPECT_EQ(m.peek<s16>(block + 10 * v + 8), 550);
  size_t differ = 0;
  for (size_t i = 0; i < before.size(); ++i) differ += before[i] != after[i];
  EXPECT_EQ(differ, 80u);  // one word per vertex holds its depth
}

// ---- mends ----------------------------------------------------------------------------------

TEST_F(TerrainDraw, ScratchPastVideoMemoryLeavesTheTerrainUndrawn) {
  struct Case {
    const char* what;
    u32 lists, copy;
  };
  for (const Case& c : {Case{"block copy", kLists, 0x041F0000}, Case{"tree", 0x041F0000, kCopy}}) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    load(c.lists, c.copy);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[terrain]"), std::string::npos) << log;
    EXPECT_EQ(s()->nodeCount, 0);
    const auto cam = camera();
    Terrain_CullTiles(g(), s(), cam);
    const GeListP list = ge_current_list();
    const u32 from = list->writePtr;
    Terrain_DrawTiles(g(), s(), cam, 1);
    Terrain_DrawSea(g(), s(), cam);
    Terrain_DrawScreenCopy(g(), s());
    EXPECT_EQ(list->writePtr, from);
    // New texture parameters rebuild no list.
    Terrain_SetCellTexParams(g(), s(), 1.0f, 1.0f, 1);
    Terrain_SetSeaTexParams(g(), s(), 1.0f, 1.0f, 1);
    EXPECT_EQ(s()->cellTexList, 0u);
  }
}

// ---- registration ---------------------------------------------------------------------------

TEST(TerrainDrawRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Terrain_GlobalCtor),
      FUNCTION_AT(Terrain_StaticInit),
      FUNCTION_AT(TerrainTileRecord_Construct),
      FUNCTION_AT(TerrainDrawState_Construct),
      FUNCTION_AT(Terrain_SpawnChildA),
      FUNCTION_AT(Terrain_SpawnChildB),
      FUNCTION_AT(Gfx_IgnoreId),
      FUNCTION_AT(Terrain_InitDrawState),
      FUNCTION_AT(Terrain_BuildTexStateList),
      FUNCTION_AT(Terrain_BuildRestoreList),
      FUNCTION_AT(Terrain_BuildScaleList),
      FUNCTION_AT(Terrain_BuildTileOffsetLists),
      FUNCTION_AT(Terrain_BuildCellLists),
      FUNCTION_AT(Terrain_BuildBoundsTree),
      FUNCTION_AT(Terrain_InitLeafNode),
      FUNCTION_AT(Terrain_MergeChildNodes),
      FUNCTION_AT(Terrain_SetCellTexParams),
      FUNCTION_AT(Terrain_CullTiles),
      FUNCTION_AT(Terrain_CullNode),
      FUNCTION_AT(Terrain_DrawTiles),
      FUNCTION_AT(Terrain_EmitTileOffset),
      FUNCTION_AT(Terrain_TestBoxPlanes),
      FUNCTION_AT(Terrain_BoxInsideScreen),
      FUNCTION_AT(Terrain_LoadViewProj),
      FUNCTION_AT(Terrain_PointOutcode),
      FUNCTION_AT(Terrain_ClipLeafCells),
      FUNCTION_AT(Terrain_ClipCell),
      FUNCTION_AT(Terrain_CellVertexAddr),
      FUNCTION_AT(Terrain_CellTexWords),
      FUNCTION_AT(Terrain_DecodeTileOffset),
      FUNCTION_AT(Terrain_SetSeaTexParams),
      FUNCTION_AT(Terrain_AdvanceSeaScroll),
      FUNCTION_AT(Terrain_DrawSea),
      FUNCTION_AT(Terrain_FillSeaDepth),
      FUNCTION_AT(Terrain_BuildScreenCopyList),
      FUNCTION_AT(Terrain_RebuildScreenCopyList),
      FUNCTION_AT(Terrain_DrawScreenCopy),
  });
  // The file's fifteen GE helper copies, each under its helper's name (two with second names).
  const GeModule& terrain = k_GeFamily.modules[kGeTerrain];
  size_t copies = 0;
  for (size_t op = 0; op < terrain.at.size(); ++op) {
    if (terrain.at[op] == 0) continue;
    ++copies;
    const char* name = func_name(terrain.at[op]);
    ASSERT_NE(name, nullptr) << std::hex << terrain.at[op];
    EXPECT_STREQ(name, k_GeOpNames[op]);
  }
  EXPECT_EQ(copies, 15u);
  expect_second_names({{provisional::TerrainGe_TexLevelMode, "GeList_TexLevelMode"},
                       {provisional::TerrainGe_EmitTexLevelMode, "GeList_EmitTexLevelMode"}});
  expect_data_at({{provisional::g_TerrainDraw, "g_TerrainDraw", 704},
                  {provisional::k_GeTexLevelScaleTerrain, "k_GeTexLevelScaleTerrain", 4}});
}

}  // namespace
