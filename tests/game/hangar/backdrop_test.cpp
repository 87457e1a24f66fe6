// The hangar backdrop: its resources and the video-memory copy, the texture set by view state,
// the placed mesh's offset, the words of its drawers, the overlay, and the set drawn through
// the software GE.
#include <gtest/gtest.h>

#include "game/engine/math/vector.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/hangar/presentation/presentation.h"
#include "tests/game/hangar/hangar_fixture.h"

namespace {

constexpr u32 kRed = 0x800000FF;    // alpha 0x80: the surround keeps it
constexpr u32 kGreen = 0x0000FF00;  // alpha 0: the placed mesh's is forced opaque

// One surround triangle and quad, one placed triangle inside the view and one quad outside it,
// four lamps: the set of the drawing tests (mesh units; the surround is scaled by 4, the
// placed mesh by 4 around its offset).
MeshPlan the_set() {
  MeshPlan p;
  p.surround = {{-1.75f, 1.75f, 0, 0, 0, kRed},     {-1.0f, 1.75f, 0, 0x8000, 0, kRed},
                {-1.75f, 1.0f, 0, 0, 0x8000, kRed}, {1.0f, 1.0f, 0, 0, 0, kRed},
                {1.75f, 1.0f, 0, 0x8000, 0, kRed},  {1.75f, 1.75f, 0, 0x8000, 0x8000, kRed},
                {1.0f, 1.75f, 0, 0, 0x8000, kRed}};
  p.surround_triangles = 1, p.surround_quads = 1;
  p.placed = {{-0.5f, 0.25f, 0, 0x1000, 0x2000, kGreen},
              {0.5f, 0.25f, 0, 0x3000, 0x2000, kGreen},
              {0.0f, 1.25f, 0, 0x2000, 0x4000, kGreen},
              {3.0f, 0.0f, 0, 0, 0, kGreen},
              {4.0f, 0.0f, 0, 0, 0, kGreen},
              {4.0f, 1.0f, 0, 0, 0, kGreen},
              {3.0f, 1.0f, 0, 0, 0, kGreen}};
  p.placed_triangles = 1, p.placed_quads = 1;
  p.lamps = {{-1.5f, -1, 0, 0}, {-0.5f, -1, 0, 0}, {0.5f, -1, 0, 0}, {1.5f, -1, 0, 0}};
  return p;
}

using Backdrop = HangarTest;

TEST_F(Backdrop, CreationFindsTheSetCopiesItsVerticesAndMakesOnlyThePlacedMeshOpaque) {
  auto& names =
      m.fake(Model_GetResByName, [this](Game, ObjectP, Ptr<const char> n) { return resource(m.peek_str(n.addr())); });
  MeshPlan plan = the_set();
  plan.surround_node = Vec4{1, 2, 3, 0};
  plant_mesh(plan);
  create();

  std::vector<std::string> asked;
  for (const auto& c : names.calls) asked.push_back(m.peek_str(std::get<1>(c).addr()));
  EXPECT_EQ(asked, (std::vector<std::string>{"hangar_set", "hangar_set_a0", "hangar_set_a1", "hangar_set_b0",
                                             "hangar_set_b1", "hangar_set_c0", "hangar_set_c1", "hangar_lamp"}));
  EXPECT_EQ(*g_HangarBackdropMesh, kMesh);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ((*g_HangarBackdropTex)[i], kTexIdBase + 2 + i);
  EXPECT_EQ(*g_HangarBackdropLampTex, kTexIdBase + 8);
  EXPECT_EQ(*g_HangarBackdropVerts, kVramArea);
  EXPECT_EQ(backdrop()->flags & 0x20, 0x20u);

  // The nodes by signed index, the lamps from their block, the meshes in the copy.
  EXPECT_EQ(work()->surroundNode.addr(), kMesh + kMeshNodeTable - 32);
  EXPECT_EQ(work()->placedNode.addr(), kMesh + kMeshNodeTable + 32);
  EXPECT_EQ(work()->surroundMesh.addr(), kMesh + kMeshHeaders);
  EXPECT_EQ(work()->placedMesh.addr(), kMesh + kMeshHeaders + 8);
  EXPECT_EQ(work()->lampBlock.addr(), kMesh + kMeshLamps);
  EXPECT_EQ(work()->lampPoints.addr(), kMesh + kMeshPoints + 20);
  EXPECT_EQ(work()->surroundVerts.addr(), kVramArea);
  EXPECT_EQ(work()->placedVerts.addr(), kVramArea + 7 * 20);
  EXPECT_EQ(work()->textureSet, 0);

  for (u32 i = 0; i < 7; ++i) {
    EXPECT_EQ(m.peek<u32>(kVramArea + 20 * i + 4), kRed) << "surround " << i;
    EXPECT_EQ(m.peek<u32>(kVramArea + 140 + 20 * i + 4), kGreen | 0xFF000000) << "placed " << i;
    EXPECT_EQ(m.peek<u32>(kMesh + kMeshVertices + 140 + 20 * i + 4), kGreen) << "the resource keeps its own";
  }
  EXPECT_EQ(m.peek<f32>(kVramArea + 8), -1.75f);
  const Mtx s = *g_HangarBackdropScale;
  EXPECT_EQ(s.m[0][0], kHangarBackdropScale);
  EXPECT_EQ(s.m[2][2], kHangarBackdropScale);
  EXPECT_EQ(s.m[3][3], 1.0f);
  EXPECT_EQ(s.m[3][0], 0.0f);
}

TEST_F(Backdrop, WithoutItsMeshNothingIsSetUpOrDrawn) {
  create();
  EXPECT_EQ(*g_HangarBackdropMesh, 0u);
  EXPECT_FALSE(work()->surroundNode);
  EXPECT_FALSE(work()->placedVerts);
  EXPECT_EQ(work()->textureSet, 0);
  const u32 start = ge_current_list()->writePtr;
  send(MSG_LATE_UPDATE);
  send(kHangarMsgDraw3D);
  EXPECT_EQ(ge_current_list()->writePtr, start);
}

// Set 0 (entries 0 and 1) for any non-zero view state, the inspect view's negated ones
// included; set 2 (entries 4 and 5) for 0. Set 1 is never drawn.
TEST_F(Backdrop, TheViewStateChoosesTheTextureSet) {
  plant_mesh(the_set());
  create();
  const struct {
    s32 view;
    s32 set;
    u32 surround, placed;
  } cases[] = {{0, 2, 5, 4}, {1, 0, 1, 0}, {6, 0, 1, 0}, {-3, 0, 1, 0}};
  for (const auto& c : cases) {
    send(MSG_UPDATE, c.view);
    EXPECT_EQ(work()->textureSet, c.set) << c.view;
    trace.clear();
    send(kHangarMsgDraw3D, c.view);
    std::vector<std::string> binds;
    for (const std::string& t : trace)
      if (t.rfind("texture", 0) == 0) binds.push_back(t);
    ASSERT_EQ(binds.size(), 3u);
    EXPECT_EQ(binds[0], "texture " + std::to_string(c.surround + 2)) << c.view;
    EXPECT_EQ(binds[1], "texture 8") << "the lamp texture";
    EXPECT_EQ(binds[2], "texture " + std::to_string(c.placed + 2)) << c.view;
  }
}

TEST_F(Backdrop, ThePlacedMeshIsPlacedRelativeToTheCamera) {
  MeshPlan plan = the_set();
  plan.placed_node = Vec4{1.5f, -2, 3, 9};
  plant_mesh(plan);
  create();
  camera()->pos = Vec4{10, 20, 30, 7};
  send(MSG_LATE_UPDATE);
  EXPECT_EQ(*g_HangarBackdropOffset, (Vec4{1.5f * 4 - 10, -8 - 20, 12 - 30, -7}));
  // No camera registered: the origin.
  *g_HangarCamObject = ObjectP{};
  send(MSG_LATE_UPDATE);
  EXPECT_EQ(*g_HangarBackdropOffset, (Vec4{6, -8, 12, 0}));
}

TEST_F(Backdrop, TheSurroundIsOneTriangleListThenAFanAQuad) {
  plant_mesh(the_set());
  create();
  const u32 start = ge_current_list()->writePtr;
  HangarView_DrawMesh(g(), backdrop());
  const std::vector<u32> w = words_from(start);
  const std::vector<u32> prims = [&] {
    std::vector<u32> p;
    for (u32 x : w)
      if (x >> 24 == 0x04) p.push_back(x);
    return p;
  }();
  EXPECT_EQ(prims, (std::vector<u32>{0x04030003, 0x04050004}));
  EXPECT_EQ(vertex_addresses(w), std::vector<u32>{kVramArea});
  EXPECT_EQ(count(w, kHangarMeshVertexType), 1u);
  EXPECT_EQ(count_cmd(w, 0x3A), 1u) << "the scale as world matrix";
  // Clockwise order while it draws, counter-clockwise after.
  EXPECT_EQ(count(w, 0x9B000000), 1u);
  EXPECT_EQ(w.back(), 0x9B000001u);

  // No triangles: no triangle list, the quads from the mesh's first vertex.
  MeshPlan quads = the_set();
  quads.surround.erase(quads.surround.begin(), quads.surround.begin() + 3);
  quads.surround_triangles = 0;
  plant_mesh(quads);
  create();
  const u32 again = ge_current_list()->writePtr;
  HangarView_DrawMesh(g(), backdrop());
  const std::vector<u32> w2 = words_from(again);
  EXPECT_EQ(count_cmd(w2, 0x04), 1u);
  EXPECT_EQ(count(w2, 0x04050004), 1u);
}

// Mends: the headers' counts come from the data, the copy holds at most 65535 vertices. A
// surround list never counts more vertices than its PRIM word holds; counts that reach past the
// copied block draw, and make opaque, only what lies inside it.
TEST_F(Backdrop, TheSurroundListFitsItsPrimWord) {
  g_Gfx->vramWorkArea = 0x04000000;
  MeshPlan big;
  big.surround.resize(65535, PlantVertex{});
  big.surround_triangles = 30000;
  plant_mesh(big);
  create();
  const u32 start = ge_current_list()->writePtr;
  HangarView_DrawMesh(g(), backdrop());
  std::vector<u32> prims;
  for (u32 x : words_from(start))
    if (x >> 24 == 0x04) prims.push_back(x);
  EXPECT_EQ(prims, (std::vector<u32>{0x0403FFFF}));
}

TEST_F(Backdrop, CountsPastTheCopiedBlockDrawOnlyWhatItHolds) {
  // The headers ask for 2 triangles and 2 quads of each mesh; the block holds 9 vertices.
  MeshPlan plan = the_set();
  plan.surround_triangles = 2;
  plan.surround_quads = 2;
  plan.vertex_count = 9;
  plant_mesh(plan);
  create();
  u32 start = ge_current_list()->writePtr;
  HangarView_DrawMesh(g(), backdrop());
  std::vector<u32> prims;
  for (u32 x : words_from(start))
    if (x >> 24 == 0x04) prims.push_back(x);
  EXPECT_EQ(prims, (std::vector<u32>{0x04030006})) << "6 of the 9 vertices: no whole quad is left";
  // The placed mesh starts at vertex 7: two of its vertices are inside, no polygon of them.
  EXPECT_EQ(m.peek<u32>(kVramArea + 7 * 20 + 4), kGreen | 0xFF000000);
  EXPECT_EQ(m.peek<u32>(kVramArea + 8 * 20 + 4), kGreen | 0xFF000000);
  EXPECT_EQ(m.peek<u32>(kVramArea + 9 * 20 + 4), 0u) << "never copied, never forced";
  start = ge_current_list()->writePtr;
  HangarView_DrawPlacedMesh(g(), backdrop());
  EXPECT_EQ(count_cmd(words_from(start), 0x04), 0u);
}

TEST_F(Backdrop, TheCopyStopsAtTheEndOfVideoMemory) {
  g_Gfx->vramWorkArea = 0x04200000 - 3 * 20;
  m.poke<u32>(0x04200000, 0xA5A5A5A5);
  plant_mesh(the_set());
  create();
  EXPECT_EQ(m.peek<u32>(0x04200000), 0xA5A5A5A5u);
  EXPECT_EQ(m.peek<f32>(0x04200000 - 20 + 12), 1.0f) << "the third vertex is the last copied";
}

TEST_F(Backdrop, FourLampsShareOneBlockUnderFourWorldMatrices) {
  MeshPlan plan = the_set();
  plan.surround_node = Vec4{1, 2, 3, 0};
  plant_mesh(plan);
  create();
  camera()->pos = Vec4{0.5f, 0.25f, 1, 0};
  const u32 start = ge_current_list()->writePtr;
  HangarView_DrawModelB(g(), backdrop());
  const std::vector<u32> w = words_from(start);
  const std::vector<u32> blocks = vertex_addresses(w);
  ASSERT_EQ(blocks.size(), 4u);
  for (u32 b : blocks) EXPECT_EQ(b, blocks[0]);
  EXPECT_EQ(count(w, 0x04050004), 4u);
  // The world matrices' translation rows: L × point + node − camera.
  std::vector<f32> xs, ys, zs;
  for (size_t i = 0; i < w.size(); ++i)
    if (w[i] >> 24 == 0x3A) {
      xs.push_back(std::bit_cast<f32>((w[i + 10] & 0xFFFFFF) << 8));
      ys.push_back(std::bit_cast<f32>((w[i + 11] & 0xFFFFFF) << 8));
      zs.push_back(std::bit_cast<f32>((w[i + 12] & 0xFFFFFF) << 8));
    }
  EXPECT_EQ(xs, (std::vector<f32>{-6 + 1 - 0.5f, -2 + 1 - 0.5f, 2 + 1 - 0.5f, 6 + 1 - 0.5f}));
  EXPECT_EQ(ys, (std::vector<f32>{-4 + 2 - 0.25f, -4 + 2 - 0.25f, -4 + 2 - 0.25f, -4 + 2 - 0.25f}));
  EXPECT_EQ(zs, (std::vector<f32>{2, 2, 2, 2}));
  // The block: the corners under the billboard matrix (the identity here), white, 0..0xFFFF.
  const HangarBackdropVertexP q(blocks[0]);
  const f32 corner[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
  const u16 uv[4][2] = {{0, 0}, {0, 0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0}};
  for (s32 i = 0; i < 4; ++i) {
    EXPECT_EQ(q[i].x, corner[i][0]);
    EXPECT_EQ(q[i].y, corner[i][1]);
    EXPECT_EQ(q[i].colour, 0xFFFFFFFFu);
    EXPECT_EQ(q[i].u, uv[i][0]);
    EXPECT_EQ(q[i].v, uv[i][1]);
  }
}

TEST_F(Backdrop, ThePlacedMeshIsEmittedClippedWithDoubledTextureCoordinates) {
  plant_mesh(the_set());
  create();
  send(MSG_LATE_UPDATE);
  const ViewStateP view = g_ViewState.ptr();
  const Vec4 box[6] = {{-1, 0, 0, 8}, {1, 0, 0, 8}, {0, -1, 0, 8}, {0, 1, 0, 8}, {0, 0, 1, 1000}, {0, 0, -1, 1000}};
  for (s32 k = 0; k < 6; ++k) view_planes(view, 1)[k] = box[k];
  const u32 start = ge_current_list()->writePtr;
  HangarView_DrawPlacedMesh(g(), backdrop());
  const std::vector<u32> w = words_from(start);
  // The quad lies outside the view: only the triangle has address words and a PRIM.
  const std::vector<u32> blocks = vertex_addresses(w);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(count(w, 0x04050003), 1u);
  EXPECT_EQ(count_cmd(w, 0x04), 1u);
  EXPECT_EQ(count(w, kHangarPlacedVertexType), 1u);
  // Taken (i + 2, i + 1, i); u × S doubled; opaque green; × 4 around the offset.
  const HangarPlacedVertexP v(blocks[0]);
  const u16 us[3] = {0x2000, 0x3000, 0x1000}, vs[3] = {0x4000, 0x2000, 0x2000};
  const f32 xs[3] = {0, 2, -2}, ys[3] = {5, 1, 1};
  for (s32 i = 0; i < 3; ++i) {
    EXPECT_EQ(v[i].u, 2.0f * (static_cast<f32>(us[i]) * kHangarTexScale)) << i;
    EXPECT_EQ(v[i].v, 2.0f * (static_cast<f32>(vs[i]) * kHangarTexScale)) << i;
    EXPECT_EQ(v[i].colour, 0xFF00FF00u) << i;
    EXPECT_EQ(v[i].x, xs[i]) << i;
    EXPECT_EQ(v[i].y, ys[i]) << i;
    EXPECT_EQ(v[i].z, 0.0f) << i;
  }
}

TEST_F(Backdrop, TheOverlayIsThreeSortedLayersExceptInTheInspectView) {
  const u32 start = ge_current_list()->writePtr;
  trace.clear();
  send(kHangarMsgDraw2D, -1);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(ge_current_list()->writePtr, start);

  for (s32 view : {0, 4}) {
    trace.clear();
    const u32 from = ge_current_list()->writePtr;
    send(kHangarMsgDraw2D, view);
    EXPECT_EQ(trace, (std::vector<std::string>{"begin", "texture 70", "material 2 6", "end", "begin", "texture 512",
                                               "material 2 6", "end", "begin", "texture 9", "material 3 6", "end"}))
        << view;
    const std::vector<u32> w = words_from(from);
    EXPECT_EQ(count(w, 0x04060002), 144u + 2u);
    EXPECT_EQ(count(w, kHangarOverlayVertexType), 3u);
    EXPECT_EQ(count(w, 0x55000000), 1u) << "the grid's colour cleared";
    const std::vector<u32> blocks = vertex_addresses(w);
    ASSERT_EQ(blocks.size(), 3u);
    // Grid: columns outer, rows inner; 7-pixel dots every 32 pixels.
    const HangarOverlayVertexP grid(blocks[0]);
    const HangarOverlayVertexP dot = grid + 2 * (9 * 3 + 5);
    EXPECT_EQ(dot[0].x, 96);
    EXPECT_EQ(dot[0].y, 160);
    EXPECT_EQ(dot[1].x, 103);
    EXPECT_EQ(dot[1].y, 167);
    EXPECT_EQ(dot[0].u, 169);
    EXPECT_EQ(dot[1].v, 209);
    EXPECT_EQ(dot[1].colour, 0x7F7F7F7Fu);
    const HangarOverlayVertexP tint(blocks[1]), picture(blocks[2]);
    EXPECT_EQ(tint[1].x, 512);
    EXPECT_EQ(tint[1].y, 278);
    EXPECT_EQ(tint[0].colour, 0x33B8AE64u);
    EXPECT_EQ(picture[0].v, 196);
    EXPECT_EQ(picture[1].u, 63);
    EXPECT_EQ(picture[1].colour, 0xFFFFFFFFu);
  }
}

// The set drawn through the software GE under a camera at the origin: world x to 240 + 30 x, y
// to 136 − 17 y. The surround's triangle and quad in red, four white lamps along y = −4, the
// placed triangle in green; the placed quad lies outside the view.
TEST_F(Backdrop, TheSetThroughTheSoftwareGe) {
  plant_mesh(the_set());
  create();
  send(MSG_UPDATE);
  send(MSG_LATE_UPDATE);
  const MtxP proj(kScratchData + sizeof(Mtx));
  Mtx_Identity(g(), proj);
  proj->m[0][0] = 1.0f / 8, proj->m[1][1] = 1.0f / 8, proj->m[2][2] = 0.001f;
  screen(proj, {}, 0.0f);
  GeList_PutWord(g(), ge_current_list(), 0xDE000001);  // every depth passes
  const ViewStateP view = g_ViewState.ptr();
  const Vec4 box[6] = {{-1, 0, 0, 8}, {1, 0, 0, 8}, {0, -1, 0, 8}, {0, 1, 0, 8}, {0, 0, 1, 1000}, {0, 0, -1, 1000}};
  for (s32 k = 0; k < 6; ++k) view_planes(view, 1)[k] = box[k];
  send(kHangarMsgDraw3D);
  run();
  const u16 red = rgb5(255, 0, 0), green = rgb5(0, 255, 0), white = rgb5(255, 255, 255);
  EXPECT_EQ(px(50, 30), red) << "the surround's triangle";
  EXPECT_EQ(px(400, 40), red) << "the surround's quad";
  EXPECT_EQ(px(140, 40), 0) << "beside them";
  for (s32 x : {60, 180, 300, 420}) EXPECT_EQ(px(x, 204), white) << "a lamp at " << x;
  EXPECT_EQ(px(120, 204), 0) << "between two lamps";
  EXPECT_EQ(px(240, 100), green) << "the placed triangle";
  EXPECT_EQ(px(470, 130), 0) << "the placed quad is outside";
}

}  // namespace
