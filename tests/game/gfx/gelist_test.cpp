// The GE command helpers: the words each appends, the same from every module's copy, each
// copy calling only its own module; the render-state switch; the context's reset; the
// overflow guard; and every copy registered at its address.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "game/libc/libc.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/registration.h"

namespace {

// Sixteen floats take 64 bytes, so the matrix ends well short of the dither block at +0x100. No
// two entries are equal, so a skipped or swapped entry shows up in the expected words.
constexpr u32 kGelistMatrix = kScratchData;    // m[k] = k + 1
constexpr u32 kDither = kScratchData + 0x100;  // d[k] = k - 8

// One call of one helper with the exact words it must leave in an empty list. The case names the
// helper by op and takes the address at run time, so the same case can be run against the copy in
// each module that has one.
struct GelistCase {
  GeOp op;
  std::string what;
  // Runs on the fresh list before the call and sets shadow fields directly. It appends nothing, so
  // the words compared afterwards come from the call alone.
  std::function<void(GeListP)> prep;
  std::function<void(Game, u32, GeListP)> call;
  // The whole expected content of the list, in order. An empty vector is a real expectation: the
  // call must append nothing, as with Scissor while scissorOn is 0 or SetMatrix with selector 4.
  std::vector<u32> words;
};

// Turns a parenthesised argument list into trailing call arguments. GE_ARGS (6, 0u) becomes ", 6,
// 0u", while GE_ARGS () becomes nothing; without __VA_OPT__ a helper with no arguments, such as
// Ret, would be left with a stray comma after l.
#define GE_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
// A call of helper op with args (in parentheses), after prep, and the words it appends.
#define GE_CASE_PREP(prep_, op_, args, ...)                                                                         \
  GelistCase {                                                                                                      \
    GeOp::op_, #op_ #args, prep_, [](Game g, u32 at, GeListP l) { family_call<GeOp::op_>(g, at, l GE_ARGS args); }, \
        std::vector<u32> {                                                                                          \
      __VA_ARGS__                                                                                                   \
    }                                                                                                               \
  }
#define GE_CASE(op_, args, ...) GE_CASE_PREP([](GeListP) {}, op_, args, __VA_ARGS__)

const auto scissor_on = [](GeListP l) { l->scissorOn = 1; };
// State 21 has no command of its own and shares the texture function word, so its cases need known
// shadow values. With 0 and 1 here, enabling gives 0xC9010100: function 0, colour component 1 at
// bit 8 and the doubling bit at bit 16. Disabling drops just that last bit.
const auto tex_func_0_1 = [](GeListP l) {  // as GeList_TexFunc(list, 0, 1) leaves the shadow
  l->texFunc = 0;
  l->texColourComp = 1;
};
// The shadow stores inclusive corners, so this is an area of 100 by 50. Clear turns it back into
// exclusive sprite corners, (10, 20) to (110, 70), and needs two vertices: 8 bytes of jump plus 2
// * 12 bytes of data gives the jump target 0x20 bytes into the list.
const auto gelist_rect_10_20 = [](GeListP l) {
  l->scissorX0 = 10;
  l->scissorY0 = 20;
  l->scissorX1 = 109;
  l->scissorY1 = 69;
};
// The offset moves the depth centre and leaves the clip limits alone. For 65500 and 100 the centre
// is 32800, or 0x470020 as a 24-bit float; with -12 it is 32788, or 0x470014. The 0xD6 and 0xD7
// words stay at 100 and 65500 in both cases.
const auto offset_minus_12 = [](GeListP l) { l->depthOffset = -12; };

// Builds the upload of the planted matrix: one word that selects the matrix at entry 0, then one
// data word per entry. Without full, the fourth entry of each group of four is skipped (values 4,
// 8, 12 and 16), which gives 13 words in all instead of 17.
std::vector<u32> gelist_matrix_words(u32 select, u32 data, bool full) {
  std::vector<u32> out{select << 24};
  for (int k = 0; k < 16; ++k)
    if (full || k % 4 != 3) out.push_back(data << 24 | f24(static_cast<f32>(k + 1)));
  return out;
}
std::vector<u32> concat(std::vector<u32> a, const std::vector<u32>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The expected words carry the command in the top byte and its operand in the low 24 bits. An
// address does not fit there, so its upper bits go first in a 0x10 word: calling 0x09123450 is
// 0x10090000 and then 0x0A123450. Floats lose their low 8 bits: 240.0f is 0x43700000 and goes out
// as 0x437000, half of the 480 wide viewport.
std::vector<GelistCase> gelist_cases() {
  // Sizes go out as inclusive ends: a 480 by 272 area ends at 271 << 10 | 479, which is 0x43DDF.
  // Inline blocks are rounded up to 8 bytes, so 5 bytes at the list's start give a jump to 8 + 8 =
  // 0x10. Clear's expected words leave its vertices out, because they lie behind such a jump.
  // Scissor, SetState and Enable cases also depend on the shadow as the reset leaves it, where the
  // rectangle is all zeros.
  std::vector<GelistCase> c = {
      // The list and its words.
      GE_CASE(PutWord, (0x12345678u), 0x12345678),
      GE_CASE(Call, (0x09123450u), 0x10090000, 0x0A123450),
      GE_CASE(Ret, (), 0x0B000000),
      GE_CASE(EmitFinish, (0x12345u), 0x0F002345, 0x0C000000),
      GE_CASE(AllocInline, (0u), 0x10080000, 0x08900008),
      GE_CASE(AllocInline, (5u), 0x10080000, 0x08900010),
      GE_CASE(DrawArray, (6, 0u, 2, 0u, 0u), 0x04060002),
      GE_CASE(DrawArray, (4, 0x0080011Cu, 3, 0x09100000u, 0x09200010u), 0x1280011C, 0x10090000, 0x02100000, 0x10090000,
              0x01200010, 0x04040003),
      GE_CASE(DrawArrayMulti, (4, 0u, 7, 3, 0u, 0x08A00000u), 0x10080000, 0x01A00000, 0x04040007, 0x04040007,
              0x04040007),
      GE_CASE(DrawArrayMulti, (4, 0u, 7, -1, 0u, 0u)),
      GE_CASE(Draw, (5, 0x19Fu, 6, 0u, 0x09200010u), 0x1200019F, 0x10090000, 0x01200010, 0x04050006),
      // Entry helpers and emitters.
      GE_CASE(EmitViewport, (2048, 2048, 480, 272), 0x42437000, 0x43C30800, 0x45450000, 0x46450000),
      GE_CASE(Viewport, (2048, 2048, 480, 272), 0x42437000, 0x43C30800, 0x45450000, 0x46450000),
      GE_CASE(EmitDepthRange, (65500, 100, 0), 0x44C6FF78, 0x47470020, 0xD6000064, 0xD700FFDC),
      GE_CASE_PREP(offset_minus_12, DepthRange, (0xFFDC, 100), 0x44C6FF78, 0x47470014, 0xD6000064, 0xD700FFDC),
      GE_CASE(Scissor, (0, 0, 480, 272)),
      GE_CASE_PREP(scissor_on, Scissor, (0, 0, 480, 272), 0xD4000000, 0xD5043DDF, 0x15000000, 0x16043DDF),
      GE_CASE(EmitScissor, (1, 2, 3, 4), 0xD4000801, 0xD5001003, 0x15000000, 0x16001003),
      GE_CASE(Clear, (0x17u), 0x10080000, 0x089000C8, 0xD3000701, 0x1280011C, 0x10080000, 0x01900008, 0x04060010,
              0xD3000000),
      GE_CASE_PREP(gelist_rect_10_20, Clear, (0x01u), 0x10080000, 0x08900020, 0xD3000101, 0x1280011C, 0x10080000,
                   0x01900008, 0x04060002, 0xD3000000),
      GE_CASE(EmitFog, (5.0f, 5.0f, 0x00112233u), 0xCF112233, 0xCD40A000, 0xCE000000),
      GE_CASE(Fog, (1.0f, 3.0f, 0xFF000000u), 0xCF000000, 0xCD404000, 0xCE3F8000),
      GE_CASE(FrontFace, (1), 0x9B000000),
      GE_CASE(FrontFace, (0), 0x9B000001),
      GE_CASE(ShadeModel, (0), 0x50000000),
      GE_CASE(ShadeModel, (2), 0x50000001),
      GE_CASE(PatchPrim, (3)),
      GE_CASE(PatchPrim, (4), 0x37000000),
      GE_CASE(PatchPrim, (2), 0x37000001),
      GE_CASE(PatchPrim, (0), 0x37000002),
      GE_CASE(SetMaterial, (6u, 0x80112233u), 0x56112233, 0x57112233),
      GE_CASE(SetMaterial, (0xF9u, 0x80112233u), 0x55112233, 0x58000080),
      GE_CASE(SetMaterialColor, (0x7F7F7F7Fu), 0x557F7F7F, 0x5800007F, 0x567F7F7F, 0x577F7F7F),
      GE_CASE(SetColor, (0x11223344u), 0x55223344, 0x58000011),
      GE_CASE(EmitTexImage, (0, 256, 128, 256, 0x04100000u), 0xA0100000, 0xA8040100, 0xB8000708, 0xCB000000),
      GE_CASE(TexImage, (1, 0, 8, 8, 0x04100000u), 0xA1100000, 0xA9040008, 0xB9000300, 0xCB000000),
      GE_CASE(TexScale, (1.0f, -0.5f), 0x483F8000, 0x49BF0000),
      GE_CASE(TexOffset, (-0.5f, 1.0f), 0x4ABF0000, 0x4B3F8000),
      GE_CASE(DrawBuffer, (1, 0x44000u, 512), 0xD2000001, 0x9C044000, 0x9D000200),
      GE_CASE(EmitDrawBuffer, (3, 0x09123456u, 64), 0xD2000003, 0x9C123456, 0x9D090040),
      GE_CASE(DepthBuffer, (0x88000u, 512), 0x9E088000, 0x9F000200),
      GE_CASE(Offset, (0x710, 0x778), 0x4C007100, 0x4D007780),
      GE_CASE(TexMode, (0x105, 3, 0, 1), 0xC2030001, 0xC3000105, 0xCB000000),
      GE_CASE(EmitTexMode, (5, 1, 2, 1, 1), 0xC2020101, 0xC3000105, 0xCB000000),
      GE_CASE(TexFilter, (1, 0), 0xC6000001),
      GE_CASE(TexWrap, (0, 1), 0xC7000100),
      GE_CASE(EmitTexFunc, (2, 1, 1), 0xC9010102),
      GE_CASE(TexFunc, (0, 1), 0xC9000100),
      GE_CASE(TexMapMode, (5, 1, 2), 0xC0000001, 0xC1000201),
      GE_CASE(TexProjMapMode, (6), 0xC0000200),
      GE_CASE(TexSync, (), 0xCC000000),
      GE_CASE(EmitTexFlush, (), 0xCB000000),
      GE_CASE(ClutMode, (3, 0, 255, 0), 0xC500FF03),
      GE_CASE(EmitClutMode, (1, 2, 0x10, 0x20), 0xC5201009),
      GE_CASE(ClutLoad, (32, 0x09345678u), 0xB0345678, 0xB1090000, 0xC4000020),
      GE_CASE(CopyImage, (1, 0, 0, 480, 272, 512, 0x04000000u, 0, 0, 512, 0x040CC000u), 0xB2000000, 0xB3040200,
              0xEB000000, 0xB40CC000, 0xB5040200, 0xEC000000, 0xEE043DDF, 0xEA000000),
      GE_CASE(EmitCopyImage, (3, 1, 2, 16, 8, 64, 0x08800000u, 3, 4, 32, 0x08900000u), 0xB2800000, 0xB3080040,
              0xEB000801, 0xB4900000, 0xB5080020, 0xEC001003, 0xEE001C0F, 0xEA000001),
      GE_CASE(AmbientLight, (0xFF808080u), 0x5C808080, 0x5D0000FF),
      GE_CASE(LightMode, (3), 0x5E000001),
      GE_CASE(BlendFunc, (0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu), 0xDF000000, 0xE0FFFFFF, 0xE1FFFFFF),
      GE_CASE(EmitBlendFunc, (2, 3, 4, 0x12345678u, 0u), 0xDF000243, 0xE0345678, 0xE1000000),
      GE_CASE(AlphaFunc, (7, 0x1FF, 0x1FF), 0xDBFFFF07),
      GE_CASE(StencilFunc, (1, 0xFF, 0xFF), 0xDCFFFF01),
      GE_CASE(StencilOp, (0, 0, 2), 0xDD020000),
      GE_CASE(DepthFunc, (7), 0xDE000007),
      GE_CASE(DepthMask, (1), 0xE7000001),
      GE_CASE(SetDither, (Ptr<const s32>(kDither)), 0xE200BA98, 0xE300FEDC, 0xE4003210, 0xE5007654),
      GE_CASE(SetMatrix, (4, MtxP(kGelistMatrix))),
      // Render states.
      GE_CASE(Enable, (9), 0x1E000001),
      GE_CASE(Disable, (13), 0x1A000000),
      GE_CASE(SetState, (4, 7), 0x21000007),
      GE_CASE(SetState, (22, 1)),
      GE_CASE(SetState, (-1, 1)),
      GE_CASE(Disable, (2), 0xD4000000, 0xD5043DDF, 0x15000000, 0x16043DDF),
      GE_CASE(Enable, (2), 0xD4000000, 0xD5000000, 0x15000000, 0x16000000),
      GE_CASE_PREP(tex_func_0_1, Enable, (21), 0xC9010100),
      GE_CASE_PREP(tex_func_0_1, Disable, (21), 0xC9000100),
      GE_CASE(SetLightEnable, (2, 1), 0x1A000001),
  };
  // The expectation starts with a 0xFF word, so the selection word is at index 1 and not 0. That
  // is the word patched below, once the case is in the vector.
  c.push_back(
      GelistCase{GeOp::LoadBoneMatrix, "LoadBoneMatrix(3)", [](GeListP) {},
                 [](Game g, u32 at, GeListP l) { family_call<GeOp::LoadBoneMatrix>(g, at, l, 3, MtxP(kGelistMatrix)); },
                 concat({0xFF000000}, gelist_matrix_words(0x2A, 0x2B, false))});
  c.back().words[1] = 0x2A000024;  // the bone offset 3 * 12 in place of the selection word
  // These cases are pushed with no words and filled in through c.back(), so each assignment has to
  // follow its own push directly. SetMatrix is expected to upload for selectors 2 and 3 under
  // different command pairs, 0x3A/0x3B and 0x40/0x41.
  c.push_back(GE_CASE(LoadProjMatrix, (MtxP(kGelistMatrix))));
  c.back().words = gelist_matrix_words(0x3E, 0x3F, true);
  c.push_back(GE_CASE(LoadViewMatrix, (MtxP(kGelistMatrix))));
  c.back().words = gelist_matrix_words(0x3C, 0x3D, false);
  c.push_back(GE_CASE(SetMatrix, (2, MtxP(kGelistMatrix))));
  c.back().words = gelist_matrix_words(0x3A, 0x3B, false);
  c.push_back(GE_CASE(SetMatrix, (3, MtxP(kGelistMatrix))));
  c.back().words = gelist_matrix_words(0x40, 0x41, false);
  // Every state the switch has, on and off, through GeList_SetState.
  const u32 enable_cmd[kGeStateCount] = {0x22, 0x23, 0,    0x24, 0x21, 0x1D, 0x20, 0x1F, 0x1C, 0x1E, 0x17,
                                         0x18, 0x19, 0x1A, 0x1B, 0x25, 0x26, 0x27, 0x28, 0x51, 0x38, 0};
  // The table is indexed by state number, so state 9 gives 0x1E and state 13 gives 0x1A, matching
  // the Enable and Disable cases above. Twenty states have a command here, each tried with 0 and
  // 1, which adds 40 cases.
  for (s32 s = 0; s < kGeStateCount; ++s) {
    // The zero entries are states 2 and 21. Their words depend on the shadow's rectangle and
    // texture function, so they have their own cases in the table above.
    if (enable_cmd[s] == 0) continue;
    for (s32 v : {0, 1})
      c.push_back(GelistCase{GeOp::SetState,
                             "SetState(" + std::to_string(s) + ", " + std::to_string(v) + ")",
                             [](GeListP) {},
                             [s, v](Game g, u32 at, GeListP l) { family_call<GeOp::SetState>(g, at, l, s, v); },
                             {enable_cmd[s] << 24 | static_cast<u32>(v)}});
  }
  return c;
}

class GeHelpers : public GfxTest {
 protected:
  // The base SetUp has to come first, since the pokes below go through the machine it prepares.
  void SetUp() override {
    GfxTest::SetUp();
    for (u32 k = 0; k < 16; ++k) {
      m.poke<f32>(kGelistMatrix + 4 * k, static_cast<f32>(k + 1));
      // The entries run from -8 to 7, and SetDither keeps the low four bits of each, with the
      // first entry of a row in the lowest nibble. Row 0 is -8, -7, -6, -5, or 8, 9, A, B, and so
      // becomes 0xBA98.
      m.poke<s32>(kDither + 4 * k, static_cast<s32>(k) - 8);
    }
    // Fog's slope is this numerator over far minus near. Near 1 and far 3 give 2 / 2 = 1.0, sent
    // as 0x3F8000. Equal distances of 5 and 5 are expected to give a slope of 0.
    m.plant(k_GeFogNumerator, 2.0f);
    spy_ge_copies();
  }
};

// Runs the full case list against each module's own copy. Two things are checked per run: the
// list's words, which must not depend on the module, and the addresses of the copies reached on
// the way, which must belong to modules this one may call.
TEST_F(GeHelpers, EveryCopyAppendsTheWordsAndCallsOnlyItsOwnModule) {
  int runs = 0;
  for (const GelistCase& c : gelist_cases()) {
    for (size_t mod = 0; mod < k_GeFamily.size(); ++mod) {
      const u32 at = k_GeFamily.modules[mod][c.op];
      // A zero address means that the module has no copy of this helper.
      if (at == 0) continue;
      SCOPED_TRACE(c.what + " in the " + k_GeFamily.modules[mod].name + " module");
      // A new list for each run puts the shadow back to its reset values and the write position to
      // the start, so one case cannot change the words of the next.
      const GeListP list = fresh_list();
      c.prep(list);
      // Cleared right before the call, so that the first recorded address is the copy under test
      // and the rest are what it called.
      m.spied.clear();
      c.call(g(), at, list);
      EXPECT_EQ(words(list), c.words);
      // Must stop the test here, because front() on an empty vector is undefined.
      ASSERT_FALSE(m.spied.empty());
      EXPECT_EQ(m.spied.front(), at);
      // Its own module's copies, or those its module borrows (its lender's, else the first
      // module's that carries the helper).
      std::set<size_t> reached{mod, k_GeFamily.modules[mod].lender};
      for (size_t op = 0; op < static_cast<size_t>(GeOp::Count); ++op) {
        // Asks for the address this module uses for each helper, its own or a borrowed one, and
        // turns it into the index of the module that owns it. Zero means there is none to reach.
        const u32 callee = k_GeFamily.callee_addr(k_GeFamily.modules[mod], static_cast<GeOp>(op));
        if (callee != 0) reached.insert(module_at.at(callee));
      }
      for (u32 called : m.spied) EXPECT_TRUE(reached.count(module_at.at(called))) << std::hex << "called " << called;
      ++runs;
    }
  }
  // Guards against a pass with nothing tested: if the module tables were empty, the loops above
  // would skip all their checks.
  EXPECT_GT(runs, 150);
}

// Follows the shadow from the reset, through the setters, to the helpers that read it back. The
// two states without a command of their own can be switched on later only because Scissor, TexFunc
// and DepthRange record their arguments even when they have nothing to send.
TEST_F(GeHelpers, TheShadowKeepsWhatLaterHelpersNeed) {
  const GeListP list = fresh_list(0x400);
  // The reset: the shadow's values whatever the record held; place, size and the tail kept.
  EXPECT_EQ(list->kind, 4u);
  EXPECT_EQ(list->_16, 100);
  EXPECT_EQ(list->clearDepth, 0xFFFFu);
  EXPECT_EQ(list->screenWidth, 480);
  EXPECT_EQ(list->screenHeight, 272);
  EXPECT_EQ(list->pixelFormat, 1);
  EXPECT_EQ(list->depthFar, 1);
  EXPECT_EQ(list->_116, 0);
  EXPECT_EQ(list->_120[0], 0xA5);
  EXPECT_EQ(list->start, kListBuffer);
  EXPECT_EQ(list->writePtr, kListBuffer);
  EXPECT_EQ(list->size, 0x400u);

  // The clear colour keeps 24 bits, so the top byte 0xAA is gone when it is read back. The
  // rectangle is stored as inclusive corners: 8 + 32 - 1 = 39 and 16 + 64 - 1 = 79.
  GeList_SetClearColor(g(), list, 0xAABBCCDD);
  GeList_SetClearStencil(g(), list, 7);
  GeList_SetClearDepth(g(), list, 0x1234);
  GeList_Scissor(g(), list, 8, 16, 32, 64);
  GeList_TexFunc(g(), list, 3, 1);
  GeList_DepthRange(g(), list, 10, 20);
  EXPECT_EQ(list->clearColour, 0xBBCCDDu);
  EXPECT_EQ(list->clearStencil, 7u);
  EXPECT_EQ(list->clearDepth, 0x1234u);
  EXPECT_EQ((std::vector<s32>{list->scissorX0, list->scissorY0, list->scissorX1, list->scissorY1}),
            (std::vector<s32>{8, 16, 39, 79}));
  EXPECT_EQ(list->depthNear, 10);
  EXPECT_EQ(list->depthFar, 20);

  // The states that share commands use the shadow: the stored rectangle comes back, the texture
  // function keeps its doubling bit.
  const u32 before = list->writePtr;
  GeList_Enable(g(), list, kGeStateScissor);
  GeList_Enable(g(), list, kGeStateFragment2x);
  GeList_TexFunc(g(), list, 0, 0);
  EXPECT_EQ(list->scissorOn, 1);
  EXPECT_EQ(list->fragment2x, 1);
  // Enabling the scissor sends the stored rectangle: 16 << 10 | 8 is 0x4008 and 79 << 10 | 39 is
  // 0x13C27. Enabling state 21 resends function 3 and component 1 with bit 16 set, and the later
  // TexFunc(0, 0) changes both fields but still carries that bit.
  EXPECT_EQ(words(list, before),
            (std::vector<u32>{0xD4004008, 0xD5013C27, 0x15000000, 0x16013C27, 0xC9010103, 0xC9010000}));
}

// The returned address is that of the data, 8 bytes past the old write position because the jump
// takes two words. The second call starts at +8, returns +16 and moves on by the rounded size of 8
// to +24.
TEST_F(GeHelpers, TheDataBlockLiesBehindAJumpOverIt) {
  const GeListP list = fresh_list();
  EXPECT_EQ(GeList_AllocInline(g(), list, 0), kListBuffer + 8);
  EXPECT_EQ(list->writePtr, kListBuffer + 8);
  EXPECT_EQ(GeList_AllocInline(g(), list, 5), kListBuffer + 16);
  EXPECT_EQ(list->writePtr, kListBuffer + 24);

  // The clears' vertices: 8 sprites of 64 over the whole area (32 of 32 for 8888), or the rectangle.
  GeList_Clear(g(), list, 0x17);
  // The clear starts at +24, where the second block ended, and its own jump takes 8 bytes more.
  // Each vertex is 12 bytes: colour at 0, then x, y and depth as 16-bit values at 4, 6 and 8.
  const u32 v = kListBuffer + 32;
  // Vertices come in pairs, one sprite each. The x values run 0, 64, 64, 128 and so on up to 512,
  // so that each sprite starts where the last one ended; y alternates between 0 and 272. The depth
  // 0xFFFF is the reset value of clearDepth.
  for (u32 i = 0; i < 16; ++i) {
    EXPECT_EQ(m.peek<u32>(v + 12 * i), 0u);
    EXPECT_EQ(m.peek<s16>(v + 12 * i + 4), static_cast<s16>(((i + 1) >> 1) * 64)) << i;
    EXPECT_EQ(m.peek<s16>(v + 12 * i + 6), static_cast<s16>((i & 1) * 272)) << i;
    EXPECT_EQ(m.peek<u16>(v + 12 * i + 8), 0xFFFFu);
  }
  // fresh_list reuses the same record and buffer, so from here on the earlier list's contents are
  // gone and offsets count from kListBuffer again.
  const GeListP small = fresh_list();
  small->pixelFormat = 3;
  small->clearColour = 0x112233;
  small->clearStencil = 0x44;
  // Wider than the 16-bit depth field, so the vertex gets the low half, 0x2345.
  small->clearDepth = 0x12345;
  GeList_Clear(g(), small, 0x10);
  EXPECT_EQ(m.peek<u32>(kListBuffer + 8), 0x44112233u);  // the stencil in the alpha bits
  EXPECT_EQ(m.peek<s16>(kListBuffer + 8 + 12 * 31 + 4), 512);
  EXPECT_EQ(m.peek<u16>(kListBuffer + 8 + 8), 0x2345u);
  EXPECT_EQ(words(small)[6], 0x04060020u);  // 32 vertices

  // The pixel format is the reset's 1 here, and a stencil of 1 becomes the top bit of the colour,
  // 0x800000FF. Flags of 0x01 use the shadow's rectangle, whereas the clears with 0x17 and 0x10
  // above cover the whole area.
  const GeListP rect = fresh_list();
  gelist_rect_10_20(rect);
  rect->clearColour = 0x0000FF;
  rect->clearStencil = 1;
  GeList_Clear(g(), rect, 0x01);
  EXPECT_EQ(m.peek<u32>(kListBuffer + 8), 0x800000FFu);
  EXPECT_EQ((std::vector<s16>{m.peek<s16>(kListBuffer + 12), m.peek<s16>(kListBuffer + 14),
                              m.peek<s16>(kListBuffer + 24), m.peek<s16>(kListBuffer + 26)}),
            (std::vector<s16>{10, 20, 110, 70}));
}

// Shows that the switch reads its table from memory at the time of the call. State 5 normally
// sends command 0x1D; with its table word redirected, the same call sends 0x1E.
TEST_F(GeHelpers, AStateTableWordChoosesTheCaseItNames) {
  const GeListP list = fresh_list();
  // The library's table word for state 5 names the case of state 9: that case runs.
  m.poke<u32>(g_GeStateCasesLibrary.addr + 4 * 5, 0x089e4344 + 0x128);
  GeList_SetState(g(), list, 5, 1);
  EXPECT_EQ(words(list), std::vector<u32>{0x1E000001});
}

using GeHelpersDeath = GfxTest;

// The word points into the main module's switch but at no case of it: 0x088067a4 + 0x4E is the
// 088067f2 in the message. The call must end the process and not go on with a default, and the
// death test runs it in a child process so that the other tests survive.
TEST_F(GeHelpersDeath, AStateTableWordNamingNoCaseTraps) {
  const GeListP list = fresh_list();
  m.poke<u32>(g_GeStateCasesMain.addr + 4 * 3, 0x088067a4 + 0x4E);
  EXPECT_DEATH(DList_SetState(g(), list, 3, 1), "^\\[kestrin\\] UNKNOWN INDIRECT TARGET 088067f2 from 088067a4\n$");
}

// Checks the three ways a list can run out of room: single words, inline blocks and whole
// matrices. In each one the write position must stop where FINISH and END still fit, since a list
// without them would have no end for the GE.
TEST_F(GeHelpers, NothingIsWrittenPastTheEndOfAList) {
  // 24 bytes: 16 for words, 8 kept for FINISH and END.
  const GeListP list = fresh_list(24);
  m.poke<u32>(kListBuffer + 24, 0xCAFEF00D);  // the next thing in memory
  std::string log = capture_stdout([&] {
    // Words 1 to 4 fill the 16 usable bytes, and 5 and 6 are lost. The first finish then fits in
    // the 8 bytes kept back; the second finds those used and is lost too.
    for (u32 w = 1; w <= 6; ++w) GeList_PutWord(g(), list, w);
    GeList_LoadWorldMatrix(g(), list, MtxP(kGelistMatrix));
    GeList_EmitFinish(g(), list, 0);
    GeList_EmitFinish(g(), list, 0);
  });
  EXPECT_EQ(words(list), (std::vector<u32>{1, 2, 3, 4, 0x0F000000, 0x0C000000}));
  EXPECT_EQ(m.peek<u32>(kListBuffer + 24), 0xCAFEF00Du);
  // One line for the frame, however many losses.
  EXPECT_EQ(log,
            "[ge] display list 08900000 is full (24 bytes): a command word dropped, at 089e1908; further "
            "losses this frame are not logged\n");
  // The count goes on after the one log line: the two surplus words, the matrix and the second
  // finish add up to 5.
  EXPECT_EQ(g_GeListOverflowLog->dropped, 5u);

  // A block that does not fit comes from the scratch area; the list is left as it was.
  const GeListP next = fresh_list(64);
  *g_FlipCount += 1;
  // The flip count was raised just before this, which starts a new frame for the log, so a loss is
  // reported again.
  log = capture_stdout([&] {
    // The jump and 48 bytes of data end at 56, exactly 8 short of the list's 64. The next block
    // would need 16 more, so it has to come from the scratch area.
    EXPECT_EQ(GeList_AllocInline(g(), next, 48), kListBuffer + 8);
    EXPECT_EQ(GeList_AllocInline(g(), next, 8), g_GeListScratch.addr);
  });
  EXPECT_EQ(next->writePtr, kListBuffer + 56);
  EXPECT_NE(log.find("a data block dropped"), std::string::npos) << log;

  // A matrix goes whole or not at all.
  const GeListP matrix = fresh_list(60);
  // A list of 60 bytes has room for 52, or 13 words, which is just one matrix. This one word
  // leaves room for 12, so the upload is refused as a whole and the write position stays at +4.
  // The view matrix below goes into an untouched list of the same size and fits to the last word.
  GeList_PutWord(g(), matrix, 0);
  capture_stdout([&] { GeList_LoadWorldMatrix(g(), matrix, MtxP(kGelistMatrix)); });
  EXPECT_EQ(matrix->writePtr, kListBuffer + 4);
  GeList_LoadViewMatrix(g(), fresh_list(60), MtxP(kGelistMatrix));
  EXPECT_EQ(words(GeListP(kListRecord)).size(), 13u);
}

TEST_F(GeHelpers, DebugTextIsCutToItsBufferAndAFailedAssertionEndsInTheLibrary) {
  std::vector<std::string> printed;
  // The text arrives here already formatted, so the fake records the string itself and can ignore
  // the variable arguments.
  m.fake(os::sceKernelPrintf, [&](Game, Ptr<const char> text, VarArgs) -> s32 {
    printed.push_back(m.peek_str(text.addr()));
    return 0;
  });
  // The faked assertion returns to its caller, which lets the test go on and read the recorded
  // arguments.
  auto& asserts = m.fake(libc::__assert);
  const Ptr<const char> format(kScratchData + 0x200), word(kScratchData + 0x300), percent_s(kScratchData + 0x400),
      long_text(kScratchData + 0x500);
  m.poke_str(format.addr(), "x=%d %s");
  m.poke_str(word.addr(), "ok");
  m.poke_str(percent_s.addr(), "%s");
  m.poke_str(long_text.addr(), std::string(300, 'a'));
  Dbg_Printf(g(), format, 5, word);
  // A true condition prints nothing: no "x=6 ok" appears in the list below. The false one prints
  // its text first and then asserts.
  Dbg_Assertf(g(), 1, format, 6, word);
  EXPECT_EQ(asserts.count(), 0u);
  Dbg_Assertf(g(), 0, format, 7, word);
  // 300 characters come out as 255, which together with the terminating zero makes 256 bytes.
  Dbg_Printf(g(), percent_s, long_text);
  EXPECT_EQ(printed, (std::vector<std::string>{"x=5 ok", "x=7 ok", std::string(255, 'a')}));
  ASSERT_EQ(asserts.count(), 1u);
  EXPECT_EQ(asserts[0], std::make_tuple(k_DbgAssertFile, 18, k_DbgAssertExpression));
}

TEST_F(GeHelpers, EveryCopyAndHelperIsRegisteredUnderItsName) {
  // No address is listed as two copies (of one helper or of two).
  std::set<u32> seen;
  for (const GeModule& mod : k_GeFamily.modules)
    for (size_t op = 0; op < mod.at.size(); ++op) {
      if (mod.at[op] == 0) continue;
      // insert reports false in second when the address was already there, which would mean that
      // two table entries share one function.
      EXPECT_TRUE(seen.insert(mod.at[op]).second) << mod.name << " lists " << std::hex << mod.at[op] << " again";
      const char* name = func_name(mod.at[op]);
      ASSERT_NE(name, nullptr) << std::hex << mod.at[op];
      EXPECT_STREQ(name, k_GeOpNames[op]) << std::hex << mod.at[op];
    }
  EXPECT_GE(seen.size(), 274u);
  // The same name can stand at several addresses, as GeList_PutWord does at five, because each
  // module has its own copy. The lookup therefore goes from address to name. The list also covers
  // functions outside the GeOp table, such as GeList_Init and the Dbg and Frame ones.
  struct Named {
    u32 addr;
    const char* name;
  } named[] = {
      {0x089e1908, "GeList_PutWord"},
      {0x089e194c, "GeList_Init"},
      {0x08806088, "GeList_ResetContext"},
      {0x08806a6c, "GeList_ResetStateShadow"},
      {0x089e199c, "GeList_Call"},
      {0x089e1a10, "GeList_Ret"},
      {0x089e45ec, "GeList_AllocInline"},
      {0x089e28cc, "GeList_EmitFinish"},
      {0x089e4b3c, "GeList_DrawArray"},
      {0x089d266c, "GeList_DrawArrayMulti"},
      {0x089e4344, "GeList_SetState"},
      {0x089e2288, "GeList_Enable"},
      {0x089e22c4, "GeList_Disable"},
      {0x089e4d18, "GeList_SetScissorEnable"},
      {0x089e4dc4, "GeList_SetFragment2xEnable"},
      {0x089e49dc, "GeList_SetLightEnable"},
      {0x089eaa84, "GeList_LoadBoneMatrix"},
      {0x08805e70, "GeList_StencilFunc"},
      {0x089e2478, "GeList_Clear"},
      {0x08806b6c, "GeList_PutWord"},
      {0x088067a4, "GeList_SetState"},
      {0x08805f3c, "GeList_Clear"},
      {0x089ea03c, "GeList_PutWord"},
      {0x089eefec, "GeList_PutWord"},
      {0x089f0338, "GeList_PutWord"},
      {0x089f1a54, "GeList_Call"},
      {0x089f1ac8, "GeList_Ret"},
      {0x088083cc, "Dbg_Printf"},
      {0x08808338, "Dbg_Assertf"},
      {0x08808134, "Frame_PassMarker"},
      {0x08808154, "Frame_EmptyLeaf"},
      {0x0880843c, "Main_Nop"},
  };
  for (const Named& n : named) {
    const char* name = func_name(n.addr);
    ASSERT_NE(name, nullptr) << n.name;
    EXPECT_STREQ(name, n.name) << std::hex << n.addr;
  }
  // The copies with second names, listed under them at their addresses.
  expect_second_names({{0x08806b6c, "DList_Push"},
                       {0x088067a4, "DList_SetState"},
                       {0x08805f3c, "Gfx_DrawScreenRect"},
                       {0x089ea03c, "GeModel_PutWord"},
                       {0x089eefec, "GeSprite_PutWord"},
                       {0x089f0338, "GeLight_PutWord"},
                       {0x089f1a54, "Ge_CallList"},
                       {0x089f1ac8, "Ge_ReturnList"}});
}

}  // namespace
