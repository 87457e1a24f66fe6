// Model drawing: the words of the mesh walks for small meshes (state shared between chunks,
// materials and lighting, bones, primitive groups and strips, environment passes, optional
// chunks), the bone matrices, and a textured model drawn by the software GE.
#include <gtest/gtest.h>

#include "game/engine/objects/object_services.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/model/model_res.h"
#include "game/player/camera.h"
#include "tests/game/gfx/model_draw_fixture.h"
#include "tests/support/registration.h"

namespace {

// The tests that check words follow one pattern: mark() notes where the command list stands, a
// walk appends its words, and tokens() or words() reads back what was added since. Taking a new
// mark before the next walk keeps the words of earlier calls out of the comparison.
class MeshWalk : public ModelDrawTest {};

// Even with no chunks the walk sends its opening state, so the expectations below that list a
// whole walk begin with these four tokens. A set secondLightActive adds one more, between the
// first light and the ambient colour.
TEST_F(MeshWalk, AnEmptyMeshSetsTheSharedStateOnly) {
  const u32 mesh = write_mesh({});
  u32 from = mark();
  Model_DrawMesh(g(), gfx(), mesh);
  EXPECT_EQ(join(tokens(from)), "BASE 9 | LIGHTING 1 | LIGHT0 1 | AMB 304050");
  g_Gfx->secondLightActive = 1;
  from = mark();
  Model_DrawMesh(g(), gfx(), mesh);
  EXPECT_EQ(join(tokens(from)), "BASE 9 | LIGHTING 1 | LIGHT0 1 | LIGHT2 1 | AMB 304050");
}

TEST_F(MeshWalk, ChunksEmitOnlyTheStateThatChanged) {
  // The first chunk has nothing to compare with and sends its full state. The second differs in
  // bone slot 1 alone (5 instead of 4), so one BONE precedes its vertices. The third keeps both
  // bones but changes element, flags and vertex type, so no BONE appears; its material 3 also
  // turns lighting off and sets the unlit colour.
  const u32 mesh = write_mesh({{.element = 1, .bones = {3, 4}},
                               {.element = 1, .bones = {3, 5}},
                               {.vertexType = 0x11E, .flags = 3, .element = 2, .bones = {3, 5}}});
  const u32 from = mark();
  Model_DrawMesh(g(), gfx(), mesh);
  EXPECT_EQ(join(tokens(from)),
            "BASE 9 | LIGHTING 1 | LIGHT0 1 | AMB 304050 | "
            "TEX -1 1 | MAT 0 -1 | BONE 0 | BONE 1 | VTYPE 11c | VADDR | PRIM 3 3 | "
            "BONE 1 | VADDR | PRIM 3 3 | "
            "TEX -1 2 | MAT 3 -1 | LIGHTING 0 | AMB 7f7f7f | VTYPE 11e | VADDR | PRIM 3 3");
}

TEST_F(MeshWalk, MaterialModesSetLightingAndTheUnlitColour) {
  // The tint is one byte that is repeated in the three colour channels, so 0x20 comes out as AMB
  // 202020.
  g_Gfx->modelTint[1] = 0x20;
  // Tint 1 (lighting off, grey 0x20); keep (mode 8: nothing applied, the colour still pending);
  // opaque with the unlit bit (lighting stays off, nothing pending); mode 12 (nothing); alpha test.
  const u32 mesh = write_mesh({{.flags = 6}, {.flags = 8}, {.flags = 0x100}, {.flags = 12}, {.flags = 2}});
  const u32 from = mark();
  Model_DrawMesh(g(), gfx(), mesh);
  std::vector<std::string> t = tokens(from);
  std::vector<std::string> state;
  // Texture, bone, vertex and primitive tokens are dropped here, which leaves just the order of
  // the material, lighting and ambient changes to compare.
  for (const auto& s : t)
    if (s.rfind("MAT", 0) == 0 || s.rfind("LIGHTING", 0) == 0 || s.rfind("AMB", 0) == 0) state.push_back(s);
  EXPECT_EQ(join(state),
            "LIGHTING 1 | AMB 304050 | "             // the walk's start
            "MAT 3 -1 | LIGHTING 0 | AMB 202020 | "  // tint 1
            "AMB 202020 | "                          // keep: the pending colour again
            "MAT 0 -1 | "
            "MAT 1 -1 | LIGHTING 1 | AMB 304050");

  // The material mode picks a word from this table, and the walk continues at the address found
  // there. The table is 36 bytes, nine words for modes 0 to 8, which is why mode 12 above selects
  // nothing. Giving entry 2 an address that is not one of the cases must stop the program instead
  // of falling through to some other material.
  m.poke<u32>(g_ModelMaterialCases.addr + 4 * 2, 0x089e7000);
  EXPECT_DEATH(Model_DrawMesh(g(), gfx(), write_mesh({{.flags = 2}})), "UNKNOWN INDIRECT TARGET 089e7000");
}

TEST_F(MeshWalk, GroupsAndStrips) {
  // k = 3, m = 5; k = 6, m = 19 (two batch calls, three single strips); k = 12, m = 2.
  const u32 mesh = write_mesh({{.groups = {{3, 5}, {6, 19}, {12, 2}}}});
  // Groups with k = 3 are joined into one triangle list: 3 × 5 = 15 vertices in a single PRIM.
  // Larger k gives a strip of k vertices for each of the m primitives. Long runs use prepared
  // batches of eight strips, so 19 = 2 × 8 + 3 becomes two calls and three single strips, while m
  // = 2 is too short for a batch.
  u32 from = mark();
  Model_DrawMesh(g(), gfx(), mesh);
  const auto t = tokens(from);
  // The first eight tokens are the opening state and the chunk's own state; the groups start at
  // the first VADDR. A change to the state a walk sends moves this offset.
  const std::vector<std::string> prims(t.begin() + 8, t.end());
  EXPECT_EQ(join(prims),
            "VADDR | PRIM 3 15 | VADDR | BASE 8 | CALL 6 | CALL 6 | BASE 9 | PRIM 4 6 | PRIM 4 6 | PRIM 4 6 | "
            "VADDR | PRIM 4 12 | PRIM 4 12");
  // Vertex addresses advance by stride × k × m without indices.
  std::vector<u32> vaddr;
  // The top byte of a word is the command and the low 24 bits its argument; command 0x01 sets the
  // vertex address.
  for (u32 w : words(ge_current_list(), from))
    if (w >> 24 == 0x01) vaddr.push_back(w & 0xFFFFFF);
  // The word at +4 of a chunk is the offset of its vertices, counted from the start of the chunk.
  const u32 v0 = (kMesh + m.peek<u32>(kMesh + 4)) & 0xFFFFFF;
  // With a stride of 16 the second group starts 16 × 15 = 240 bytes on, and the third another 16 ×
  // 6 × 19 = 1824 bytes after that.
  EXPECT_EQ(vaddr, (std::vector<u32>{v0, v0 + 16 * 15, v0 + 16 * 15 + 16 * 114}));

  // Indexed groups: the vertex address stays; 8-bit indices round k·m up to even.
  for (auto [type, step] : {std::pair{0x0000091Cu, 4u + 8u}, {0x0000111Cu, 4u + 14u}}) {
    // The two vertex types differ in their index format: 0x800 selects 8-bit and 0x1000 selects
    // 16-bit indices. Each group has k = 7 and m = 1, an odd count, so the padding of the 8-bit
    // case shows.
    from = mark();
    Model_DrawMeshGeometry(g(), gfx(), write_mesh({{.vertexType = type, .groups = {{7, 1}, {7, 1}}}}));
    std::vector<u32> index, vertex;
    for (u32 w : words(ge_current_list(), from)) {
      if (w >> 24 == 0x02) index.push_back(w & 0xFFFFFF);
      if (w >> 24 == 0x01) vertex.push_back(w & 0xFFFFFF);
    }
    ASSERT_EQ(index.size(), 2u);
    // Seven 8-bit indices take 7 bytes, padded to 8; seven 16-bit ones take 14 and need no
    // padding. The other 4 bytes of the step lie between the end of one group's indices and the
    // start of the next group's.
    EXPECT_EQ(index[1] - index[0], step) << std::hex << type;
    EXPECT_EQ(vertex[0], vertex[1]);
  }
}

TEST_F(MeshWalk, EnvironmentPassesAndOptionalChunks) {
  struct Case {
    u16 flags;
    s32 texture;
    int draws;
  };
  // Flag 0x20 adds one pass with map A, and flag 0x10 adds two draws but binds map B once. With
  // both flags set the result is that of 0x10 alone, so 0x10 takes precedence.
  for (const Case c : {Case{0x20, kTexEnvMapA, 2}, Case{0x10, kTexEnvMapB, 3}, Case{0x30, kTexEnvMapB, 3}}) {
    const u32 from = mark();
    Model_DrawMesh(g(), gfx(), write_mesh({{.flags = c.flags}}));
    const auto t = tokens(from);
    EXPECT_EQ(std::count(t.begin(), t.end(), "PRIM 3 3"), c.draws) << c.flags;
    EXPECT_EQ(std::count(t.begin(), t.end(), "TEX " + std::to_string(c.texture) + " 0"), 1) << c.flags;
  }
  // The walk continues with the material re-applied after an environment pass.
  u32 from = mark();
  Model_DrawMesh(g(), gfx(), write_mesh({{.flags = 0x20}, {.flags = 0}}));
  auto t = tokens(from);
  // Both chunks use material mode 0, so without the environment pass the second one would find its
  // material unchanged and send nothing. The pass replaces the material, so the remembered one no
  // longer holds and has to be sent again.
  EXPECT_EQ(std::count(t.begin(), t.end(), "MAT 0 -1"), 2);

  // A chunk flagged 0x400 only with render flag 0x400; the geometry walk always draws it.
  const u32 mesh = write_mesh({{.flags = kChunkOptional}});
  // The same mesh is walked twice, and the render flag is the only difference between the rounds.
  for (u16 flags : {u16{0}, kRenderFlagOptionalChunks}) {
    g_Gfx->renderFlags = flags;
    from = mark();
    Model_DrawMesh(g(), gfx(), mesh);
    t = tokens(from);
    EXPECT_EQ(std::count(t.begin(), t.end(), "PRIM 3 3"), flags ? 1 : 0);
  }
  // Clearing the flag first shows that the geometry walk draws the chunk without looking at it.
  g_Gfx->renderFlags = 0;
  from = mark();
  Model_DrawMeshGeometry(g(), gfx(), mesh);
  t = tokens(from);
  EXPECT_EQ(std::count(t.begin(), t.end(), "PRIM 3 3"), 1);
}

TEST_F(MeshWalk, AChunkWhoseNextOffsetDoesNotAdvanceEndsTheWalk) {
  const u32 mesh = write_mesh({{}, {}});
  // The word at +8 is the offset to the next chunk. With 0 the first chunk would follow itself and
  // the walk would never end, so both walks must stop once that chunk is drawn, and the second
  // chunk is not reached.
  m.poke<u32>(kMesh + 8, 0);
  u32 from = mark();
  Model_DrawMesh(g(), gfx(), mesh);
  auto t = tokens(from);
  EXPECT_EQ(std::count(t.begin(), t.end(), "PRIM 3 3"), 1);
  from = mark();
  Model_DrawMeshGeometry(g(), gfx(), mesh);
  t = tokens(from);
  EXPECT_EQ(std::count(t.begin(), t.end(), "PRIM 3 3"), 1);
}

TEST_F(MeshWalk, BoneMatricesAreInverseBindTimesNodeLessTheCamera) {
  constexpr u32 kFile = 0x09700000, kNodes = 0x09710000, kCamera = 0x09720000;
  // Byte +9 of the file is the node count and word +36 the offset of the node table, whose entries
  // take 128 bytes with the inverse bind matrix in the second half.
  m.poke<u8>(kFile + 9, 2);
  m.poke<u32>(kFile + 36, 0x100);
  // Matrices hold their translation in row 3, and points multiply from the left, so the inverse
  // bind matrix is applied before the node's.
  const auto scale = [](f32 s, f32 tx) {
    Mtx r{};
    for (int k = 0; k < 3; ++k) r.m[k][k] = s;
    r.m[3][0] = tx;
    r.m[3][3] = 1;
    return r;
  };
  for (u32 i = 0; i < 2; ++i) {
    m.poke(kFile + 0x100 + 128 * i + 64, scale(2.0f, 1.0f));                // inverse bind
    m.poke(kNodes + 64 * i, scale(1.0f, 10.0f * static_cast<f32>(i + 1)));  // node
  }
  gfx_model_record(gfx(), 40)->file = kFile;
  *g_ActiveCamera = ObjectP(kCamera);
  // The camera's w of 0.5 is there to show that the bones subtract all four components: their
  // m[3][3] comes out as 1 − 0.5 = 0.5.
  ObjectP(kCamera)->pos = Vec4{3, 4, 5, 0.5f};
  Model_BuildBoneMatrices(g(), gfx(), 40, 0, 0, MtxP(kNodes), 1);
  // (x·2 + 1) then + 10 (i + 1): scale 2, translation 1 + 10 (i + 1), less the camera.
  for (u32 i = 0; i < 2; ++i) {
    const Mtx b = *g_BoneMatrices[i];
    EXPECT_EQ(b.m[0][0], 2.0f);
    EXPECT_EQ((std::vector<f32>{b.m[3][0], b.m[3][1], b.m[3][2], b.m[3][3]}),
              (std::vector<f32>{11.0f + 10.0f * static_cast<f32>(i) - 3, -4, -5, 0.5f}))
        << i;
  }
  // The root matrix is built from node 0 without its inverse bind matrix: 10 − 3 = 7, where bone 0
  // has 11 − 3 = 8. Its w stays 1, so just x, y and z of the camera are subtracted here.
  const Mtx root = *g_ModelRootMatrix;
  EXPECT_EQ((std::vector<f32>{root.m[3][0], root.m[3][1], root.m[3][2], root.m[3][3]}),
            (std::vector<f32>{7, -4, -5, 1}));
  // Without the flag the root matrix stays.
  ObjectP(kCamera)->pos = Vec4{0, 0, 0, 0};
  // With the camera now at the origin a rebuilt root would hold 10, so a remaining 7 proves that
  // nothing was written.
  Model_BuildBoneMatrices(g(), gfx(), 40, 0, 0, MtxP(kNodes), 0);
  EXPECT_EQ(g_ModelRootMatrix->m[3][0], 7.0f);
}

// Two chunks of one model, each a quad with its own texture element, drawn by the software GE:
// the left quad red, the right one blue.
TEST_F(MeshWalk, TheGeDrawsEachChunkWithItsTexture) {
  constexpr u32 kTex = 0x09680000;
  m.use_software_ge();
  // Texels are 8888 with red in the lowest byte, so 0xFF0000FF is opaque red and 0xFFFF0000 opaque
  // blue. The two textures lie 0x100 bytes apart.
  for (u32 e = 0; e < 2; ++e)
    for (u32 i = 0; i < 16; ++i) m.poke<u32>(kTex + 0x100 * e + 4 * i, e == 0 ? 0xFF0000FFu : 0xFFFF0000u);
  // The bind writes the element's 4 × 4 texture in 8888, replacing the colour.
  m.fake(Gfx_BindTexture, [](Game g, GfxStateP, s32, s32 element) {
    // The texture address is sent in two words: the low 24 bits, then the top byte together with
    // the row length of 4 texels. The size word holds powers of two, so 2 and 2 mean 4 × 4.
    const u32 a = kTex + 0x100 * static_cast<u32>(element);
    for (u32 w : {0xA0000000 | (a & 0xFFFFFF), 0xA8000000 | ((a >> 24) << 16) | 4, 0xB8000202u, 0xC3000003u,
                  0xC6000000u, 0xC9000103u, 0xCB000000u, 0x1E000001u})
      GeModel_PutWord(g, ge_current_list(), w);
  });
  // This fake sends no words, so the pixels do not depend on any material's blending or tests.
  m.fake(Gfx_ApplyMaterial);
  const u32 mesh =
      write_mesh({{.vertexType = 0x183, .flags = 3, .element = 0, .bones = {}, .stride = 20, .groups = {{3, 2}}},
                  {.vertexType = 0x183, .flags = 3, .element = 1, .bones = {}, .stride = 20, .groups = {{3, 2}}}});
  for (u32 c = 0; c < 2; ++c) {
    // Vertices are five floats, u, v, x, y and z, which gives the stride of 20. Two triangles make
    // one quad, and z stays 0.
    const u32 v = kMesh + kChunkBytes * c + m.peek<u32>(kMesh + kChunkBytes * c + 4);
    const f32 x0 = c == 0 ? -0.8f : 0.2f, x1 = x0 + 0.6f;
    const f32 quad[6][4] = {{0, 0, x0, -0.3f}, {1, 0, x1, -0.3f}, {1, 1, x1, 0.3f},
                            {0, 0, x0, -0.3f}, {1, 1, x1, 0.3f},  {0, 1, x0, 0.3f}};
    for (u32 i = 0; i < 6; ++i) {
      for (u32 k = 0; k < 4; ++k) m.poke<f32>(v + 20 * i + 4 * k, quad[i][k]);
      m.poke<f32>(v + 20 * i + 16, 0.0f);
    }
  }

  const GeListP list = ge_current_list();
  // The target uses format 1, 16-bit 5551 pixels, at the start of video memory with 512 pixels per
  // row. The pixel checks at the end rely on the same layout.
  GeList_DrawBuffer(g(), list, 1, 0, 512);
  // The viewport centres on (2048, 2048) and the offsets below subtract 1808 and 1912, so the
  // origin lands on pixel (240, 136). A point maps to x = 240 + 240·x and y = 136 − 136·y. The
  // left quad then covers x from 48 to 192, the right one 288 to 432, and both y from about 95 to
  // 177.
  for (auto [cmd, v] : {std::pair{0x42u, 240.0f},
                        {0x43u, -136.0f},
                        {0x44u, 32768.0f},
                        {0x45u, 2048.0f},
                        {0x46u, 2048.0f},
                        {0x47u, 32768.0f}})
    GeList_PutWord(g(), list, cmd << 24 | f24(v));
  GeList_PutWord(g(), list, 0x4C000000 | 1808 * 16);
  GeList_PutWord(g(), list, 0x4D000000 | 1912 * 16);
  const MtxP identity(0x09690000);
  Mtx_Identity(g(), identity);
  GeList_LoadProjMatrix(g(), list, identity);
  GeList_LoadViewMatrix(g(), list, identity);
  GeList_LoadWorldMatrix(g(), list, identity);
  // Model slot 40 holds a file whose mesh data is these chunks.
  constexpr u32 kFile = 0x096A0000;
  // The mesh data word is an offset from the file, which the model lookup adds back to the file's
  // address. The subtraction is unsigned, so the sum returns to the mesh wherever it lies.
  m.poke<u32>(kFile + 44, mesh - kFile);
  gfx_model_record(gfx(), 40)->file = kFile;
  EXPECT_EQ(Model_DrawById(g(), gfx(), 40), 1);
  // The finish has to be in the list before it runs, since it marks where execution ends.
  GeList_EmitFinish(g(), list, 0);
  m.run_ge_list(list->start);

  // The mask drops the top bit of the 5551 pixel, leaving five bits per colour with red lowest:
  // 0x001F is full red and 0x7C00 full blue.
  const auto at = [&](s32 x, s32 y) { return m.pixel16(0x04000000, x, y) & 0x7FFF; };
  for (auto [x, y] : {std::pair{120, 136}, {60, 100}, {190, 170}}) EXPECT_EQ(at(x, y), 0x001F) << x << "," << y;
  for (auto [x, y] : {std::pair{360, 136}, {300, 100}, {430, 170}}) EXPECT_EQ(at(x, y), 0x7C00) << x << "," << y;
  // These points lie between the quads, above the left one and below the right one, so a quad that
  // is too large or misplaced is caught.
  for (auto [x, y] : {std::pair{240, 136}, {120, 60}, {360, 220}}) EXPECT_EQ(at(x, y), 0) << x << "," << y;
}

TEST_F(MeshWalk, DebugBoxAndEllipsoidLines) {
  std::vector<std::vector<f32>> lines;
  m.fake(Draw_ColorLines3D, [&](Game, GfxStateP, s32 count, Vec4CP points, Vec4CP colours) {
    std::vector<f32> l;
    for (s32 i = 0; i < count; ++i) l.insert(l.end(), {points[i].x, points[i].y, points[i].z});
    lines.push_back(l);
    // Reading the last entry checks that the colour is supplied for every point count passed, not
    // for the first point alone.
    EXPECT_EQ(colours[count - 1].y, 0.5f);
  });
  m.plant(k_DbgBoxW, 1.0f);
  const MtxP moved(0x09690000);
  Mtx_Identity(g(), moved);
  moved->m[3][0] = 10.0f;  // the box's corners land 10 along x
  const Vec4CP half(0x09690040), colour(0x09690050);
  *Vec4P(half.addr()) = Vec4{1, 2, 3, 0};
  *Vec4P(colour.addr()) = Vec4{1, 0.5f, 0, 1};
  Dbg_DrawBox(g(), gfx(), moved, half, colour);
  // A face takes five points because the first corner is repeated to close it. With half sizes (1,
  // 2, 3) and the move of 10, x runs from 9 to 11.
  ASSERT_EQ(lines.size(), 6u);
  // Two closed faces at z = ∓3, then the four edges between them.
  EXPECT_EQ(lines[0], (std::vector<f32>{9, -2, -3, 11, -2, -3, 11, 2, -3, 9, 2, -3, 9, -2, -3}));
  EXPECT_EQ(lines[1][2], 3.0f);
  for (size_t i = 2; i < 6; ++i) EXPECT_EQ(lines[i].size(), 6u);
  EXPECT_EQ(lines[5], (std::vector<f32>{11, 2, -3, 11, 2, 3}));

  // Three circles of sixteen points; with a factor of 0 every angle is 0.
  m.plant(k_DbgEllipseSpan, 15.0f);
  m.plant(k_DbgEllipseOffset, 0.0f);
  m.plant(k_DbgEllipseFactor, 0.0f);
  m.plant(k_DbgEllipseW, 1.0f);
  // The fake keeps appending to the same vector, so the box's six lines must go before the
  // ellipsoid's are counted.
  lines.clear();
  Dbg_DrawEllipsoid(g(), gfx(), moved, half, colour);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& l : lines) EXPECT_EQ(l.size(), 48u);
  // θ = 0: (0, 0, r.z), (0, 0, r.z), (0, r.y, 0), each moved.
  EXPECT_EQ((std::vector<f32>{lines[0][0], lines[0][2], lines[1][1], lines[2][1]}), (std::vector<f32>{10, 3, 0, 2}));
}

TEST(ModelDrawSmall, ScaleSaturateAndBoundTexture) {
  GameMachine m;
  const Vec4P v(0x09000000);
  *v = Vec4{0.5f, -1, 2, 0.25f};
  // The result goes to the next vector. Doubling gives (1, −2, 4, 0.5), and clamping each
  // component to the range 0 to 1 gives (1, 0, 1, 0.5).
  Vec4_ScaleSaturate(m.game(), v + 1, v, 2.0f);
  EXPECT_EQ((std::vector<f32>{v[1].x, v[1].y, v[1].z, v[1].w}), (std::vector<f32>{1, 0, 1, 0.5f}));
  g_Gfx->lastTexture = 321;
  EXPECT_EQ(Gfx_GetBoundTexture(m.game(), g_Gfx.ptr()), 321u);
}

TEST(ModelDrawRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Model_BuildBoneMatrices), FUNCTION_AT(Model_DrawById), FUNCTION_AT(Model_DrawMesh),
                       FUNCTION_AT(Model_DrawMeshGeometry), FUNCTION_AT(Model_EmitMeshPrims),
                       FUNCTION_AT(Model_EmitStrips), FUNCTION_AT(Gfx_GetBoundTexture), FUNCTION_AT(Vec4_ScaleSaturate),
                       FUNCTION_AT(GeList_BoneMatrix), FUNCTION_AT(Dbg_DrawBox), FUNCTION_AT(Dbg_DrawEllipsoid),
                       FUNCTION_AT(Model_DrawRefracted), FUNCTION_AT(Model_DrawAfterimage),
                       FUNCTION_AT(Model_DrawMeshTinted), FUNCTION_AT(Model_DrawMeshRefract),
                       FUNCTION_AT(Model_SetRefractTexMatrix), FUNCTION_AT(Model_DrawFlashOverlay),
                       FUNCTION_AT(Model_ComputeRefractUV)});
  // Each entry is an address, a name and a size in bytes. Sizes follow from the contents: 32 is
  // eight pointers, 512 is eight matrices of 64 bytes.
  expect_data_at({{0x08b96530, "g_ModelRootMatrix", 64},
                  {0x08b96310, "g_RefractBonePtrs", 32},
                  {0x08b96330, "g_RefractBoneMatrices", 512},
                  {0x08b96570, "g_FlashRestart", 4},
                  {0x08b96574, "g_FlashLevel", 4},
                  {0x08b96578, "g_FlashRate", 4},
                  {0x08a4c340, "g_ModelMaterialCases", 36},
                  {0x08a4c2ec, "k_DbgBoxW", 4},
                  {0x08a4c2f0, "k_DbgEllipseSpan", 4},
                  {0x08a4c2f4, "k_DbgEllipseOffset", 4},
                  {0x08a4c2f8, "k_DbgEllipseFactor", 4},
                  {0x08a4c2fc, "k_DbgEllipseW", 4},
                  {0x08a4c300, "k_RefractTexYaw", 4},
                  {0x08a4c304, "k_RefractTexPitch", 4},
                  {0x08a4c308, "k_RefractTexScaleXY", 4},
                  {0x08a4c30c, "k_RefractTexScaleZ", 4},
                  {0x08a4c310, "k_RefractTexJitterLo", 4},
                  {0x08a4c314, "k_RefractTexJitterHi", 4},
                  {0x08a4c318, "k_RefractTexDepthFactor", 4},
                  {0x08a4c31c, "k_RefractTexDepthBase", 4},
                  {0x08a4c328, "k_AfterimageBound", 4},
                  {0x08a4c32c, "k_AfterimageSineFactor", 4},
                  {0x08a4c330, "k_AfterimageShiftScale", 4},
                  {0x08a4c334, "k_AfterimageShiftOffset", 4},
                  {0x08a4c338, "k_AfterimageTint", 4},
                  {0x08a4c33c, "k_RefractBound", 4},
                  {0x08a4c364, "k_TintAlphaScale", 4},
                  {0x08a4c368, "k_TintUnsignedBound", 4},
                  {0x08a4c36c, "k_TintC0", 4},
                  {0x08a4c370, "k_TintC1", 4},
                  {0x08a4c374, "k_TintC2", 4},
                  {0x08a4c378, "k_TintC3", 4},
                  {0x08a4c37c, "k_RefractStrengthFactor", 4},
                  {0x08a4c380, "k_RefractNormalDivisor", 4},
                  {0x08a4c384, "k_FlashRed", 4},
                  {0x08a4c388, "k_FlashGreen", 4},
                  {0x08a4c38c, "k_FlashBlue", 4},
                  {0x08a4c390, "k_FlashAmplitude", 4},
                  {0x08a4c394, "k_FlashPhase4Start", 4},
                  {0x08a4c398, "k_FlashPhaseLength", 4},
                  {0x08a4c39c, "k_FlashPhase4Ramp", 4},
                  {0x08a4c3a0, "k_FlashLevelStart", 4},
                  {0x08a4c3a4, "k_FlashRateStart", 4},
                  {0x08a4c3a8, "k_FlashRandomLevelHi", 4},
                  {0x08a4c3ac, "k_FlashRandomRateLo", 4},
                  {0x08a4c3b0, "k_FlashRandomRateDivisor", 4},
                  {0x08a4c3b4, "k_FlashRequestRate", 4},
                  {0x08a4c3b8, "k_FlashSineFactor", 4},
                  {0x08a4c3bc, "k_FlashJitter", 4},
                  {0x08a4c3c0, "k_FlashWidth", 4},
                  {0x08a4c3c4, "k_FlashHeight", 4}});
}

}  // namespace
