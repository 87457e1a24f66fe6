// The sky's sprites and small operations, and the world-to-screen projection.
#include <cmath>
#include <limits>
#include <utility>

#include "game/engine/math/random.h"
#include "game/gfx/frame/list_slots.h"
#include "game/world/sky.h"
#include "game/world/world_helpers.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/registration.h"

namespace {

// The blend test also uses the two vectors behind this one, at +16 and +32, so the three operands
// lie side by side without overlapping.
constexpr u32 kPoint = 0x09A00000;
constexpr u32 kSpriteBuffer = 0x09A10000;
constexpr u32 kSlots = 0x09000000;

class SkyTest : public GfxTest {
 protected:
  // Plants the vector in guest memory and returns its address. The projection writes its result
  // over its input, so at() reads the outcome from the same place.
  Ptr<Vec4> point(Vec4 v) {
    m.poke(kPoint, v);
    return Ptr<Vec4>(kPoint);
  }
  Vec4 at() const { return m.peek<Vec4>(kPoint); }
  SkySpritesP sprites() const { return g_SkySprites.ptr(); }
  std::vector<u8> bytes(u32 from, u32 to) const {
    std::vector<u8> out;
    for (u32 a = from; a < to; ++a) out.push_back(m.peek<u8>(a));
    return out;
  }
  // The vertex block of a recorded sprite list: behind its BASE and JUMP.
  Ptr<SkySpriteVertex> vertices() const { return Ptr<SkySpriteVertex>(sprites()->list + 8); }
};

// ---- the projection -------------------------------------------------------------------------

// The view: x and y as they are, z the distance ahead less 1, w the distance ahead / 2.
TEST_F(SkyTest, TheProjectionConvertsPointsInFrontAndKeepsTheOthersUndivided) {
  *g_ViewProjMatrix = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0.5f}, {0, 0, -1, 0}}};
  // The expected values come from z = in.z - 1 and w = in.z / 2, then x = 240 + 240 * x / w and y
  // = 136 - 136 * y / w. For (-2.75, 2.75, 11) w is 5.5, which gives x = 240 - 120 = 120 and y =
  // 136 - 68 = 68. The input's own w differs between the cases because it must not count: a point
  // is taken with w = 1. A z of 0 or less returns 0 and leaves x and y undivided.
  struct Case {
    const char* what;
    Vec4 in;
    s32 result;
    Vec4 out;
  };
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const Case cases[] = {
      {"ahead on the line of sight", {0, 0, 11, 7}, 1, {240, 136, 10, 5.5f}},
      {"ahead, up and to the left", {-2.75f, 2.75f, 11, 0}, 1, {120, 68, 10, 5.5f}},
      {"far to the side", {100, 0, 11, 5}, 1, {240 + 100 * 240 / 5.5f, 136, 10, 5.5f}},
      {"behind", {3, 4, -9, 1}, 0, {3, 4, -10, -4.5f}},
      {"z exactly 0", {3, 4, 1, 1}, 0, {3, 4, 0, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Overlay_WorldToScreen(g(), point(c.in)), c.result);
    const Vec4 o = at();
    EXPECT_FLOAT_EQ(o.x, c.out.x);
    EXPECT_FLOAT_EQ(o.y, c.out.y);
    EXPECT_FLOAT_EQ(o.z, c.out.z);
    EXPECT_FLOAT_EQ(o.w, c.out.w);
  }
  // A z that is not a number counts as in front.
  EXPECT_EQ(Overlay_WorldToScreen(g(), point({0, 0, nan, 1})), 1);
}

// ---- the backdrop's helpers -----------------------------------------------------------------

TEST_F(SkyTest, TheBlendRunsFromTheLowValueToTheHighOne) {
  // With the low vector all zero the result is simply high * t, so t = 0.25 gives x = 2.5 and w =
  // 10. The high operand comes before the low one in the call, and swapping them would turn the
  // blend round.
  m.poke(kPoint + 16, Vec4{10, 20, 30, 40});  // high
  m.poke(kPoint + 32, Vec4{0, 0, 0, 0});      // low
  for (auto [t, want] : {std::pair{0.0f, 0.0f}, {1.0f, 10.0f}, {0.25f, 2.5f}}) {
    Vec4_Blend(g(), Ptr<Vec4>(kPoint), Ptr<const Vec4>(kPoint + 16), Ptr<const Vec4>(kPoint + 32), t);
    EXPECT_FLOAT_EQ(at().x, want);
    EXPECT_FLOAT_EQ(at().w, want * 4);
  }
  EXPECT_EQ(Sky_GetMatrix(g()).addr(), g_SkyMatrix.addr);
  *g_SkySpriteLift = 12.5f;
  EXPECT_EQ(Sky_GetSpriteLift(g()), 12.5f);
}

// ---- the sprites ----------------------------------------------------------------------------

TEST_F(SkyTest, NoSpritesRecordNothingAndDrawNothing) {
  // A marker that has to survive: with a count of 0 the list pointer stays as it was, no word is
  // recorded, and the buffer address comes back unadvanced for the next user.
  sprites()->list = 0x12345670;
  EXPECT_EQ(SkySprites_Init(g(), sprites(), kSpriteBuffer, 77, 0, 0xFF, 5), kSpriteBuffer);
  EXPECT_EQ(sprites()->count, 0);
  EXPECT_EQ(sprites()->list, 0x12345670u);
  EXPECT_EQ(m.peek<u32>(kSpriteBuffer), 0u);
  auto& material = m.fake(Gfx_ApplyMaterial);
  SkySprites_Draw(g(), sprites(), 1.0f);
  EXPECT_EQ(material.count(), 0u);
}

// Builds the list twice from one seed and compares every byte, then checks the layout and the
// vertices of the second build.
TEST_F(SkyTest, TheSameSeedGivesTheSameSpritesAfterARebuild) {
  const u32 end = SkySprites_Init(g(), sprites(), kSpriteBuffer, 77, 3, 0x00102030, 1234);
  // Three sprites need 8 + 240 + 8 + 24 + 4 = 284 bytes, which Init rounds up to 288 so that
  // whatever follows starts on a 16-byte boundary.
  EXPECT_EQ(end % 16, 0u);
  EXPECT_EQ(sprites()->list, kSpriteBuffer);
  // BASE and JUMP over 3 × 80 bytes, BASE, VTYPE, 3 × (VADDR, PRIM), RET.
  EXPECT_EQ(end, (kSpriteBuffer + 8 + 240 + 8 + 24 + 4 + 15) & ~15u);
  const auto first = bytes(kSpriteBuffer, end);
  // Clearing the block makes sure that the comparison sees freshly written bytes and not those of
  // the first build.
  for (u32 a = kSpriteBuffer; a < end; ++a) m.poke<u8>(a, 0);
  // Leaves the shared generator in another state, so the second build matches only if the
  // positions and colours depend on the seed passed in.
  libc::srand(g(), 99);
  SkySprites_Init(g(), sprites(), kSpriteBuffer, 77, 3, 0x00102030, 1234);
  EXPECT_EQ(bytes(kSpriteBuffer, end), first);
  // The words after the block, and each sprite's corners in strip order.
  const u32 words = kSpriteBuffer + 8 + 240;
  EXPECT_EQ(m.peek<u32>(words + 4), 0x1200019Du);
  for (u32 i = 0; i < 3; ++i) {
    // VADDR carries the low 24 address bits; the BASE word before it supplies the upper ones.
    // Sprites are 80 bytes apart, four vertices of 20 bytes.
    EXPECT_EQ(m.peek<u32>(words + 8 + 8 * i), 0x01000000 | ((kSpriteBuffer + 8 + 80 * i) & 0xFFFFFF));
    // A PRIM word for a triangle strip of four vertices, so each sprite is drawn on its own and
    // not joined to the next.
    EXPECT_EQ(m.peek<u32>(words + 12 + 8 * i), 0x04040004u);
    for (s32 j = 0; j < 4; ++j) {
      const SkySpriteVertex v = vertices()[static_cast<s32>(4 * i) + j];
      // The corners run (0,0), (255,0), (0,255), (255,255), the order in which a strip of two
      // triangles covers a rectangle.
      EXPECT_EQ(v.u, (j & 1) ? 255 : 0);
      EXPECT_EQ(v.v, j >= 2 ? 255 : 0);
      // The alpha is forced to full although the colour passed in has 0 in its top byte.
      EXPECT_EQ(v.colour >> 24, 0xFFu);
      // One random step is added to all three colour bytes, so the tint keeps its hue. The
      // subtraction is unsigned: a low byte under 0x30 would become a huge number and fail the
      // range check. The largest step, 63, gives 0x30 + 63 = 0x6F, so no byte carries here.
      const u32 r = (v.colour & 0xFF) - 0x30;
      EXPECT_LT(r, 64u);
      EXPECT_EQ(v.colour & 0xFFFFFF, 0x102030 + r * 0x010101);
    }
  }
  EXPECT_EQ(m.peek<u32>(words + 32), 0x0B000000u);
}

TEST_F(SkyTest, ColourBytesWrapAndCountsAreHeldToTheBuffer) {
  // Fixes the random step at 10. Each byte must wrap by itself: added as one number, 0xFAFAFA +
  // 0x0A0A0A would carry between the bytes and give 0x050504 in the low 24 bits.
  m.fake(Rand_Range, [](Game, s32, s32) { return 10; });
  SkySprites_Init(g(), sprites(), kSpriteBuffer, 77, 1, 0x00FAFAFA, 1);
  EXPECT_EQ(vertices()[0].colour, 0xFF040404u);  // 250 + 10 wraps to 4
  SkySprites_Init(g(), sprites(), kSpriteBuffer, 77, 500, 0, 1);
  EXPECT_EQ(sprites()->count, kSkySpritesMax);
  // BuildList returns the address right behind RET, not rounded as Init's is, which is why RET is
  // found at end - 4. The size is 88 bytes for each sprite plus 20, so 92 sprites take 8116 bytes
  // and 93 would take 8204.
  const u32 end = SkySprites_BuildList(g(), sprites(), kSpriteBuffer, 1);
  EXPECT_EQ(end, kSpriteBuffer + 88 * kSkySpritesMax + 20);  // inside the 8192 bytes
  EXPECT_EQ(m.peek<u32>(end - 4), 0x0B000000u);
  // A negative count is treated as none.
  SkySprites_Init(g(), sprites(), kSpriteBuffer, 77, -3, 0, 1);
  EXPECT_EQ(sprites()->count, 0);
}

TEST_F(SkyTest, TheSpritesAreDrawnUnderTheLift) {
  GeList_InitGlobals(g());
  u32 at = kSlots;
  // Each call returns the address behind the buffers it laid out, which places the slots one after
  // another.
  for (s32 s = 0; s < kGeSlots; ++s) at = GeList_SetupSlotBuffers(g(), s, at, kGeSlotBytes[s]);
  for (s32 s = 0; s < kGeSlots; ++s) GeList_CopyFrameContext(g(), s);
  SkySprites_Init(g(), sprites(), kSpriteBuffer, 77, 2, 0, 1);
  std::vector<std::string> seen;
  // The fakes write nothing to the display list, so the words collected below are those of the
  // draw itself. They share one log, which also fixes the order: material first, then texture.
  m.fake(Gfx_ApplyMaterial, [&](Game, GfxStateP, s32 mat, s32 depth) {
    seen.push_back("material " + std::to_string(mat) + " " + std::to_string(depth));
  });
  m.fake(Gfx_BindTexture, [&](Game, GfxStateP, s32 id, s32) { seen.push_back("texture " + std::to_string(id)); });
  const GeListP list = ge_current_list();
  // Taken before the draw, since the write pointer moves with each recorded word.
  const u32 from = list->writePtr;
  SkySprites_Draw(g(), sprites(), 500.0f);
  EXPECT_EQ(seen, (std::vector<std::string>{"material 3 6", "texture 77"}));
  std::vector<u32> out;
  for (u32 a = from; a < list->writePtr; a += 4) out.push_back(m.peek<u32>(a));
  // One matrix number, twelve matrix values, BASE and CALL make 15 words. The translation fills
  // the last three values, out[10] to out[12].
  ASSERT_EQ(out.size(), 15u);
  EXPECT_EQ(out[0], 0x3A000000u);
  EXPECT_EQ(out[11], 0x3B000000 | f24(500.0f));  // the translation's y
  // BASE takes address bits 24 to 27 in its bits 16 to 19: for 0x09A10000 the word is 0x10090000.
  // CALL then holds the low 24 bits, so BASE has to come first.
  EXPECT_EQ(out[13], 0x10000000 | ((kSpriteBuffer >> 8) & 0xF0000));
  EXPECT_EQ(out[14], 0x0A000000 | (kSpriteBuffer & 0xFFFFFF));
}

TEST(SkyRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Overlay_WorldToScreen), FUNCTION_AT(Vec4_Blend), FUNCTION_AT(Sky_GetMatrix),
                       FUNCTION_AT(SkySprites_Init), FUNCTION_AT(SkySprites_BuildList), FUNCTION_AT(SkySprites_Draw),
                       FUNCTION_AT(Sky_GetSpriteLift), FUNCTION_AT(Sky_Handler), FUNCTION_AT(Sky_GlobalCtor),
                       FUNCTION_AT(Sky_StaticInit), FUNCTION_AT(Sky_ColourMesh), FUNCTION_AT(SunFlare_Handler),
                       FUNCTION_AT(SunFlare_DrawArray), FUNCTION_AT(SunFlare_CopyImage)});
  // The sky file's two GE helper copies, under their helpers' names.
  const GeModule& sky = k_GeFamily.modules[kGeSky];
  // The sky's entry in the family table must point to its own copies, while both copies are
  // registered under the common helper names checked below.
  EXPECT_EQ(sky[GeOp::FrontFace], provisional::SkyGe_FrontFace);
  EXPECT_EQ(sky[GeOp::DrawArrayN], provisional::SkyGe_DrawArrayN);
  for (auto [addr, name] : {std::pair{provisional::SkyGe_FrontFace, "GeList_FrontFace"},
                            std::pair{provisional::SkyGe_DrawArrayN, "GeList_DrawArrayN"}}) {
    ASSERT_NE(func_name(addr), nullptr);
    EXPECT_STREQ(func_name(addr), name);
  }
  // Address, name and size in bytes: the matrix is 64 for sixteen floats, the lift 4 for one.
  expect_data_at({{provisional::g_SkyMatrix, "g_SkyMatrix", 64},
                  {provisional::g_SkySprites, "g_SkySprites", 16},
                  {provisional::g_SkySpriteLift, "g_SkySpriteLift", 4},
                  {provisional::g_SkyObject, "g_SkyObject", 4},
                  {provisional::g_SkyRowsAHigh, "g_SkyRowsAHigh", 176},
                  {provisional::g_SkyRowsB, "g_SkyRowsB", 176},
                  {provisional::g_SkyFogKeys, "g_SkyFogKeys", 64},
                  {provisional::g_SkySecondLightKeys, "g_SkySecondLightKeys", 64},
                  {provisional::g_SkyColourGrid, "g_SkyColourGrid", 572},
                  {provisional::g_SkyHorizonList, "g_SkyHorizonList", 4},
                  {provisional::g_SkyVertexArrays, "g_SkyVertexArrays", 44},
                  {provisional::g_SunSamples, "g_SunSamples", 4},
                  {provisional::g_SkyDefaults, "g_SkyDefaults", 728},
                  {provisional::g_SunDefaults, "g_SunDefaults", 104},
                  {provisional::k_SunFlareTextureName, "k_SunFlareTextureName", 16}});
}

}  // namespace
