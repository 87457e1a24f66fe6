// The world's shared helpers by value: vectors with the destination aliasing a source, the
// colour packer's spill-overs and out-of-range channels, translations, the render-flag word,
// the dither byte and texture look-ups.
#include <cmath>
#include <limits>

#include "game/gfx/frame/gfx_core.h"
#include "game/world/world_helpers.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kA = 0x08900000, kB = 0x08900010, kDst = 0x08900020;
constexpr u32 kOut = 0x08900100;
constexpr u32 kWorldHelpersBlock = 0x08910000;
constexpr Vec4 kJunk{7, 7, 7, 99};

class WorldHelpers : public GameTest {
 protected:
  void SetUp() override { m.plant(k_ColorPackScale, 255.0f); }
  Game g() { return m.game(); }
  Ptr<GfxState> gfx() const { return g_Gfx.ptr(); }
};

bool near(const Vec4& a, const Vec4& b) {
  return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f && std::fabs(a.z - b.z) <= 1e-6f && a.w == b.w;
}

// Each operation into a separate record and into each of its sources gives the same x, y, z; w
// is the source's (normalise, scale) or the destination's own (add, subtract).
TEST_F(WorldHelpers, VectorsGiveTheSameResultWhenTheDestinationIsASource) {
  using Op = void (*)(Game, Ptr<Vec4>, Ptr<Vec4>, Ptr<Vec4>);
  struct Case {
    const char* what;
    Op op;
    Vec4 a, b;
    Vec4 expected;  // w: kJunk.w stands for "the destination's own"
  } const cases[] = {
      {"subtract",
       [](Game g, Ptr<Vec4> d, Ptr<Vec4> a, Ptr<Vec4> b) { Vec3_Subtract(g, d, a, b); },
       {5, 7, 9, 1},
       {1, 2, 3, 2},
       {4, 5, 6, kJunk.w}},
      {"add",
       [](Game g, Ptr<Vec4> d, Ptr<Vec4> a, Ptr<Vec4> b) { Vec3_Add(g, d, a, b); },
       {5, 7, 9, 1},
       {1, 2, 3, 2},
       {6, 9, 12, kJunk.w}},
      {"scale",
       [](Game g, Ptr<Vec4> d, Ptr<Vec4> a, Ptr<Vec4>) { Vec3_Scale(g, d, a, -2.0f); },
       {5, 7, 9, 3},
       {},
       {-10, -14, -18, 3}},
      {"normalise",
       [](Game g, Ptr<Vec4> d, Ptr<Vec4> a, Ptr<Vec4>) { Vec3_Normalize(g, d, a); },
       {3, 0, 4, 7},
       {},
       {0.6f, 0, 0.8f, 7}},
      {"normalise zero",
       [](Game g, Ptr<Vec4> d, Ptr<Vec4> a, Ptr<Vec4>) { Vec3_Normalize(g, d, a); },
       {0, 0, 0, 5},
       {},
       {0, 0, 0, 5}},
      {"normalise underflow",
       [](Game g, Ptr<Vec4> d, Ptr<Vec4> a, Ptr<Vec4>) { Vec3_Normalize(g, d, a); },
       {1e-30f, 0, 0, 5},
       {},
       {0, 0, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (u32 dst : {kDst, kA, kB}) {
      m.poke(kA, c.a);
      m.poke(kB, c.b);
      m.poke(kDst, kJunk);
      const Vec4 before = m.peek<Vec4>(dst);
      c.op(g(), Ptr<Vec4>(dst), Ptr<Vec4>(kA), Ptr<Vec4>(kB));
      Vec4 want = c.expected;
      if (want.w == kJunk.w) want.w = before.w;
      EXPECT_TRUE(near(m.peek<Vec4>(dst), want)) << "into " << std::hex << dst;
    }
  }
}

TEST_F(WorldHelpers, ColoursPackTruncatedUnclampedAndUnmasked) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  struct Case {
    Vec4 rgba;
    u32 packed;
  } const cases[] = {
      {{0, 0, 0, 0}, 0},
      {{1, 1, 1, 1}, 0xFFFFFFFF},
      {{0.5f, 0.25f, 0.999f, 0.1f}, 0x19FE3F7F},  // 127, 63, 254, 25: truncated
      {{1.004f, 0, 0, 0}, 0x00000100},            // a red of 256 carries into green
      {{0, -0.004f, 0, 0}, 0xFFFFFF00},           // −1 in green sets bits 8 to 31
      {{0, 0, 0, 3.93f}, 0xEA000000},             // 1002: alpha keeps its low 8 bits
      {{nan, 0, 0, 0}, 0x7FFFFFFF},               // not a number
      {{0, 0, 1e10f, 0}, 0xFFFF0000},             // out of range: 0x7FFFFFFF shifted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgba.x << ", " << c.rgba.y << ", " << c.rgba.z << ", " << c.rgba.w);
    m.poke(kA, c.rgba);
    EXPECT_EQ(Color_PackRgba(g(), Ptr<const Vec4>(kA)), c.packed);
  }
  m.plant(k_ColorPackScale, 100.0f);  // the scale is read at each use
  m.poke(kA, Vec4{1, 0.5f, 0, 0});
  EXPECT_EQ(Color_PackRgba(g(), Ptr<const Vec4>(kA)), 0x3264u);
}

TEST_F(WorldHelpers, TranslationsRenderFlagsAndDitherByte) {
  m.poke(kOut, Mtx{{{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}});
  Mtx_MakeTranslation(g(), Ptr<Mtx>(kOut), 1.5f, -2.0f, 3.0f);
  const Mtx t = m.peek<Mtx>(kOut);
  const Mtx want{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1.5f, -2.0f, 3.0f, 1}}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t.m[r][c], want.m[r][c]) << r << ", " << c;

  struct FlagCase {
    u16 before;
    u32 set, clear;
    u16 after;
  } const flags[] = {
      {0x0001, 0x0400, 0x0400, 0x0401},  // in both masks: ends set
      {0x0401, 0x0000, 0x0400, 0x0001},
      {0x0400, 0x0001, 0x0000, 0x0401},
      {0x8000, 0x10002, 0xFFFF8000, 0x0002},  // both taken as 16 bits
  };
  for (const FlagCase& c : flags) {
    g_Gfx->renderFlags = c.before;
    Gfx_SetRenderFlags(g(), gfx(), c.set, c.clear);
    EXPECT_EQ(g_Gfx->renderFlags, c.after) << std::hex << c.set << " " << c.clear;
  }

  g_Gfx->ditherIndex = 3;
  EXPECT_EQ(Gfx_GetFlagByte(g(), gfx()), 3);
  g_Gfx->ditherIndex = -1;
  EXPECT_EQ(Gfx_GetFlagByte(g(), gfx()), -1);
  g_Gfx->vramWorkArea = 0x04110000;
  EXPECT_EQ(Gfx_GetVramArea(g(), gfx()), 0x04110000u);
}

TEST_F(WorldHelpers, TextureLookupsFollowTheElementTable) {
  g_Gfx->textures[20].file = kWorldHelpersBlock;
  m.poke<u32>(kWorldHelpersBlock + 16, 0x20);   // element 0
  m.poke<u32>(kWorldHelpersBlock + 20, 0x400);  // element 1
  m.poke<u32>(kWorldHelpersBlock + 0x20, 0x100);
  m.poke<u32>(kWorldHelpersBlock + 0x400, 0x800);
  const Ptr<u32> image(kOut), palette(kOut + 4);
  struct Case {
    s32 id, element;
    bool outs;
    u32 result, image, palette;
  } const cases[] = {
      {20, 0, true, kWorldHelpersBlock + 0x20, kWorldHelpersBlock + 0x30, kWorldHelpersBlock + 0x130},
      {20, 1, true, kWorldHelpersBlock + 0x400, kWorldHelpersBlock + 0x410, kWorldHelpersBlock + 0xC10},
      {20, 0, false, kWorldHelpersBlock + 0x20, 0xAAAAAAAA, 0xAAAAAAAA},  // null outputs: only the result
      {21, 0, true, 0, 0xAAAAAAAA, 0xAAAAAAAA},                           // an empty slot
      {-1, 0, true, 0, 0xAAAAAAAA, 0xAAAAAAAA},                           // ids outside 0..511
      {512, 0, true, 0, 0xAAAAAAAA, 0xAAAAAAAA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << ", element " << c.element);
    *image = 0xAAAAAAAA;
    *palette = 0xAAAAAAAA;
    EXPECT_EQ(
        Gfx_LookupTexture(g(), gfx(), c.id, c.element, c.outs ? image : Ptr<u32>{}, c.outs ? palette : Ptr<u32>{}),
        c.result);
    EXPECT_EQ(*image, c.image);
    EXPECT_EQ(*palette, c.palette);
  }
}

}  // namespace
