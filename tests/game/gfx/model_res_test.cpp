/*
 * Builds small model files by hand in the emulated memory, registers them in slot 40 and checks
 * what the resource functions make of them. Registration rewrites the file in place, turning
 * offsets into addresses, and the lookups for nodes, locators and rest poses then work on that
 * changed file through the slot's record. The order therefore matters: write_file first, then
 * Gfx_RegisterModel, and locators last, because it finds its table through an address that
 * registration stores.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/engine/math/vector.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/model/model_defaults.h"
#include "game/gfx/model/model_res.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kFile = 0x09400000;
// These are offsets from kFile and must not overlap. Names take 12 bytes per node and matrices
// 128, so the matrices set the limit: (0x800 − 256) / 128 = 14 nodes. Two parts of 96 bytes end at
// 0x8C0, below the mesh data.
constexpr u32 kNames = 64, kNodes = 256, kParts = 0x800, kMesh = 0x900, kSub = 0xA00;

struct NodeSpec {
  // A name entry has 12 bytes, one of them for the parent, which leaves 11 for the name.
  const char* name;
  // Index of the parent node; 255 marks a node without one.
  u8 parent;
};

class ModelFiles : public GameTest {
 protected:
  void SetUp() override {
    m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
    m.plant(k_MtxScaleW, 1.0f);
  }
  Game g() { return m.game(); }
  GfxModelRecordP rec() { return gfx_model_record(g_Gfx.ptr(), 40); }

  // A model file: nodes with identity rest matrices, two parts, the sub-header's three table
  // counts and its locators (name, node, position).
  void write_file(u32 magic, const std::vector<NodeSpec>& nodes, u8 a = 2, u8 b = 0, u8 c = 1) {
    m.poke<u32>(kFile, magic);
    m.poke<u8>(kFile + 9, static_cast<u8>(nodes.size()));
    m.poke<u16>(kFile + 10, 2);
    m.poke<u32>(kFile + 32, kNames);
    m.poke<u32>(kFile + 36, kNodes);
    m.poke<u32>(kFile + 40, kParts);
    m.poke<u32>(kFile + 44, kMesh);
    // For the two known magics word +48 leads to the sub-header. With any other magic it is given
    // the part table's offset, the same as word +40, so the expected parts address is equal in
    // every layout.
    m.poke<u32>(kFile + 48, magic == kModelMagicMdz2 || magic == kModelMagicPmd ? kSub : kParts);
    for (u32 i = 0; i < nodes.size(); ++i) {
      m.poke<u8>(kFile + kNames + 12 * i, nodes[i].parent);
      m.poke_str(kFile + kNames + 12 * i + 1, nodes[i].name);
      Mtx id{};
      for (int k = 0; k < 4; ++k) id.m[k][k] = 1.0f;
      // Only the first 64 bytes of the 128-byte entry, the rest matrix, are written.
      m.poke(kFile + kNodes + 128 * i, id);
    }
    for (u32 p = 0; p < 2; ++p) {
      const u32 part = kFile + kParts + 96 * p;
      // The two runs of words fill a part from +28 to its end at +96. The first word of each run
      // holds that run's special value, 0xFFFFFFFF here and 0 in the next, and the others hold
      // distinct offsets so that a mix-up shows.
      for (u32 k = 0; k < 9; ++k) m.poke<u32>(part + 28 + 4 * k, k == 0 ? 0xFFFFFFFF : 0x10 * k);
      for (u32 k = 0; k < 8; ++k) m.poke<u32>(part + 64 + 4 * k, 0x20 * k);
    }
    m.poke<u8>(kFile + kSub, a);
    m.poke<u8>(kFile + kSub + 1, b);
    m.poke<u8>(kFile + kSub + 2, c);
  }
  u32 sub() { return kFile + kSub; }
  void locators(const std::vector<std::tuple<const char*, u8, Vec4, Vec4>>& locs) {
    // The count is written after registration, so the table's position cannot depend on it.
    m.poke<u8>(sub() + 3, static_cast<u8>(locs.size()));
    // Before registration this word holds no usable address, so calling this earlier would write
    // the locators to the wrong place.
    const u32 at = m.peek<u32>(sub() + 28);
    for (u32 i = 0; i < locs.size(); ++i) {
      auto [name, node, pos, rot] = locs[i];
      m.poke<u8>(at + 48 * i, node);
      m.poke_str(at + 48 * i + 1, name);
      // An entry is 48 bytes: the node byte, the name from +1, then position and rotation as three
      // floats each from +12. The w of both vectors is not stored.
      const f32 pos_rot[6] = {pos.x, pos.y, pos.z, rot.x, rot.y, rot.z};
      for (u32 k = 0; k < 6; ++k) m.poke<f32>(at + 48 * i + 12 + 4 * k, pos_rot[k]);
    }
  }
  // The strings share one buffer, so a pointer from an earlier call sees the text of the latest
  // one. Use the result before calling again.
  Ptr<const char> str(const std::string& s) {
    m.poke_str(0x09480000, s);
    return Ptr<const char>(0x09480000);
  }
};

TEST_F(ModelFiles, RegistrationRelocatesTheFileInPlaceByLayout) {
  for (u32 magic : {kModelMagicMdz2, kModelMagicPmd, 0x12345678u}) {
    SCOPED_TRACE(magic);
    const bool sub_header = magic != 0x12345678u;
    write_file(magic, {{"root", 255}});
    // A leftover value shows that registering a file clears the link.
    rec()->link = 0x777;
    Gfx_RegisterModel(g(), g_Gfx.ptr(), 40, kFile);
    EXPECT_EQ(rec()->file, kFile);
    EXPECT_EQ(rec()->parts, kFile + kParts);
    EXPECT_EQ(rec()->link, 0u);
    // The second part is checked, which also proves that the relocation steps by 96 bytes and goes
    // beyond the first part.
    const u32 part1 = kFile + kParts + 96;
    EXPECT_EQ(m.peek<u32>(part1 + 28), 0u);                     // 0xFFFFFFFF: no entry
    EXPECT_EQ(m.peek<u32>(part1 + 32), kFile + kMesh + 0x10);   // from the mesh data
    EXPECT_EQ(m.peek<u32>(part1 + 64), 0u);                     // 0 stays
    EXPECT_EQ(m.peek<u32>(part1 + 68), kFile + kParts + 0x20);  // from the part table
    // Sub-header counts (2, 0, 1): A at S + 32, B and C at S + 96, locators at S + 128.
    if (sub_header) {
      // The tables follow the 32-byte start of the sub-header. Two entries of A take 64 bytes, 32
      // + 64 = 96; B is empty, so C starts at the same place; its one entry takes 32 bytes, 96 +
      // 32 = 128.
      EXPECT_EQ(m.peek<u32>(sub() + 16), sub() + 32);
      EXPECT_EQ(m.peek<u32>(sub() + 20), sub() + 96);
      EXPECT_EQ(m.peek<u32>(sub() + 24), sub() + 96);
      EXPECT_EQ(m.peek<u32>(sub() + 28), sub() + 128);
      EXPECT_EQ(MdlRes_GetSubHeader(g(), rec()), sub());
    }
    EXPECT_EQ(MdlRes_GetMeshData(g(), rec()), kFile + kMesh);
    // write_file sets just the counts of the sub-header, so an address stored in this round would
    // otherwise still be there in the next.
    m.poke<u32>(sub() + 16, 0);  // the next round writes the sub-header afresh
  }

  // Without a file only the file word changes.
  MdlRes_ParseHeader(g(), rec(), 0);
  EXPECT_EQ(rec()->file, 0u);
  // The parts address still points into the previous file, so code using the record has to look at
  // the file word first.
  EXPECT_EQ(rec()->parts, kFile + kParts);
}

TEST_F(ModelFiles, SlotsOutsideTheTablesRegisterNothing) {
  write_file(kModelMagicMdz2, {{"root", 255}});
  // Model records start at +72 and take 108 bytes, so slot 512 would fall on 72 + 108 × 512 =
  // 55368, where the texture records begin. An unchecked index would overwrite texture slot 0.
  const u32 after_models = g_Gfx.addr + 72 + 108 * 512;
  const u32 before = m.peek<u32>(after_models);
  Gfx_RegisterModel(g(), g_Gfx.ptr(), 512, kFile);
  Gfx_RegisterModel(g(), g_Gfx.ptr(), -1, kFile);
  EXPECT_EQ(m.peek<u32>(after_models), before);
  EXPECT_EQ(m.peek<u32>(kFile + kParts + 28), 0xFFFFFFFFu);  // not relocated

  // Slot 511 is the last valid one and must still be written, which pins the bound from both
  // sides.
  GfxTextureRecordP tex = gfx_texture_record(g_Gfx.ptr(), 511);
  tex->link = 5;
  Gfx_RegisterTexture(g(), g_Gfx.ptr(), 511, 0x1234);
  EXPECT_EQ(tex->file, 0x1234u);
  EXPECT_EQ(tex->link, 0u);
  const u32 past = g_Gfx.addr + 55368 + 8 * 512;
  const u32 was = m.peek<u32>(past);
  Gfx_RegisterTexture(g(), g_Gfx.ptr(), 512, 0x1234);
  EXPECT_EQ(m.peek<u32>(past), was);
}

TEST_F(ModelFiles, NodeNamesAndSubtrees) {
  // The file holds two trees: root, body, wing and tip form a chain, and pod with gun stands
  // apart.
  write_file(kModelMagicMdz2, {{"root", 255}, {"body", 0}, {"wing", 1}, {"tip", 2}, {"pod", 255}, {"gun", 4}});
  Gfx_RegisterModel(g(), g_Gfx.ptr(), 40, kFile);
  // Names are compared without regard to case, and the result is the node's index.
  EXPECT_EQ(MdlRes_FindNode(g(), rec(), str("WING")), 2);
  EXPECT_EQ(MdlRes_FindNode(g(), rec(), str("fin")), -1);

  const u32 out = 0x09490000;
  auto names = [&](s32 n) {
    std::vector<std::string> v;
    for (s32 i = 0; i < n; ++i) v.push_back(m.peek_str(m.peek<u32>(out + 4 * static_cast<u32>(i))));
    return v;
  };
  // The parentless root does not appear in its own result, while body and tip do appear in theirs.
  // The output array receives addresses of names in the file, not copies, in node order.
  EXPECT_EQ(names(MdlRes_CollectSubtree(g(), rec(), str("Root"), Ptr<u32>(out))),
            (std::vector<std::string>{"body", "wing", "tip"}));
  EXPECT_EQ(names(MdlRes_CollectSubtree(g(), rec(), str("body"), Ptr<u32>(out))),
            (std::vector<std::string>{"body", "wing", "tip"}));
  EXPECT_EQ(names(MdlRes_CollectSubtree(g(), rec(), str("tip"), Ptr<u32>(out))), (std::vector<std::string>{"tip"}));
  EXPECT_EQ(MdlRes_CollectSubtree(g(), rec(), str("fin"), Ptr<u32>(out)), 0);
}

TEST_F(ModelFiles, LocatorMatricesByIndexAndName) {
  write_file(kModelMagicMdz2, {{"root", 255}});
  Gfx_RegisterModel(g(), g_Gfx.ptr(), 40, kFile);
  const f32 half = static_cast<f32>(std::numbers::pi / 2);
  locators({{"muzzle", 3, {1, 2, 3, 0}, {0, 0, 0, 0}}, {"Gun", 5, {0, 0, 0, 0}, {half, half, 0, 0}}});
  const u32 out = 0x09490000;
  // The marker shows that a rejected index leaves the output matrix as it was. With two locators,
  // 2 is the first index past the end.
  Mtx marker{};
  marker.m[0][0] = 42;
  m.poke(out, marker);
  EXPECT_EQ(MdlRes_LocatorMatrix(g(), rec(), 2, Ptr<Mtx>(out)), -1);
  EXPECT_EQ(MdlRes_LocatorMatrix(g(), rec(), -1, Ptr<Mtx>(out)), -1);
  EXPECT_EQ(m.peek<Mtx>(out).m[0][0], 42.0f);

  // The return value is the node the locator hangs on, 3 here, not the locator's own index. Zero
  // angles leave the rotation as identity and the position goes to row 3.
  EXPECT_EQ(MdlRes_LocatorMatrix(g(), rec(), 0, Ptr<Mtx>(out)), 3);
  const Mtx r = m.peek<Mtx>(out);
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(r.m[i][c], i == c ? 1.0f : 0.0f) << i << c;
  EXPECT_EQ(r.m[3][0], 1.0f);
  EXPECT_EQ(r.m[3][1], 2.0f);
  EXPECT_EQ(r.m[3][2], 3.0f);
  EXPECT_EQ(r.m[3][3], 1.0f);

  // X first, then Y: the X axis goes to -Z under the Y quarter turn.
  EXPECT_EQ(MdlRes_FindLocator(g(), rec(), str("gun")), 1);
  EXPECT_EQ(MdlRes_FindLocator(g(), rec(), str("nose")), -1);
  EXPECT_EQ(MdlRes_NodeMatrixByName(g(), rec(), str("GUN"), Ptr<Mtx>(out)), 5);
  const Mtx t = m.peek<Mtx>(out);
  // Rows are the turned axes. The X turn takes Y to Z and the Y turn then takes Z to X, hence
  // m[1][0] = 1. In the opposite order X would end on Y and m[0][2] would be 0. The comparison
  // allows for rounding in the sine and cosine.
  EXPECT_NEAR(t.m[0][2], -1.0f, 1e-6);
  EXPECT_NEAR(t.m[1][0], 1.0f, 1e-6);
  EXPECT_EQ(MdlRes_NodeMatrixByName(g(), rec(), str("nose"), Ptr<Mtx>(out)), -1);
}

TEST_F(ModelFiles, RestPoseCarriesTheScaleOnceMorePerLevel) {
  // The first three nodes form a chain, one level deeper each time, and the last names a parent
  // that does not exist.
  write_file(kModelMagicMdz2, {{"root", 255}, {"child", 0}, {"grandchild", 1}, {"odd", 200}});
  Gfx_RegisterModel(g(), g_Gfx.ptr(), 40, kFile);
  Mtx t{};
  for (int k = 0; k < 4; ++k) t.m[k][k] = 1.0f;
  t.m[3][0] = 1.0f;
  m.poke(kFile + kNodes + 128, t);  // the child one unit along x from the root
  const u32 base = 0x09490000, out = 0x094a0000;
  Mtx id{};
  for (int k = 0; k < 4; ++k) id.m[k][k] = 1.0f;
  m.poke(base, id);
  // Each node applies the scale of 2 on top of its parent's result, so the diagonal grows as 2, 4,
  // 8. The child's offset of 1 is doubled by its own level and again by the root's, giving 4.
  MdlRes_BuildRestPose(g(), rec(), Ptr<Mtx>(out), Ptr<const Mtx>(base), 2.0f);
  EXPECT_EQ(m.peek<Mtx>(out).m[0][0], 2.0f);
  EXPECT_EQ(m.peek<Mtx>(out + 64).m[0][0], 4.0f);
  EXPECT_EQ(m.peek<Mtx>(out + 64).m[3][0], 4.0f);  // its offset scaled at both levels
  EXPECT_EQ(m.peek<Mtx>(out + 128).m[1][1], 8.0f);
  EXPECT_EQ(m.peek<Mtx>(out + 192).m[2][2], 2.0f);  // a parent past the table: from the base
}

TEST(ModelFilesRegistration, EveryFunctionStandsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Gfx_RegisterModel),    FUNCTION_AT(Gfx_RegisterTexture),      FUNCTION_AT(Gfx_SetTextureRecord),
      FUNCTION_AT(MdlRes_ParseHeader),   FUNCTION_AT(MdlRes_GetSubHeader),      FUNCTION_AT(MdlRes_GetMeshData),
      FUNCTION_AT(MdlRes_FindNode),      FUNCTION_AT(MdlRes_CollectSubtree),    FUNCTION_AT(MdlRes_FindLocator),
      FUNCTION_AT(MdlRes_LocatorMatrix), FUNCTION_AT(MdlRes_NodeMatrixByName),  FUNCTION_AT(MdlRes_BuildRestPose),
      FUNCTION_AT(MdlRes_Release),       FUNCTION_AT(Gfx_ReleaseTextureRecord), FUNCTION_AT(MdlRes_StubMinusOne3),
      FUNCTION_AT(MdlRes_StubVoid3),     FUNCTION_AT(MdlRes_StubZero),          FUNCTION_AT(MdlRes_StubVoid1A),
      FUNCTION_AT(MdlRes_StubVoid1B),    FUNCTION_AT(MdlRes_StubVoid1C),        FUNCTION_AT(MdlRes_StubMinusOne1),
      FUNCTION_AT(MdlRes_StubMinusOne),  FUNCTION_AT(MdlRes_StubZero3A),        FUNCTION_AT(MdlRes_StubZero3B),
      FUNCTION_AT(MdlRes_StubZero5A),    FUNCTION_AT(MdlRes_StubZero5B),        FUNCTION_AT(MdlRes_StubZero5C),
      FUNCTION_AT(MdlRes_StubZero5D),
  });
}

}  // namespace
