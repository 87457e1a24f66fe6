// The GE helper copies of the world-layer drawer and of the cannon bullets: every member of
// both copies appends its words and calls only its own copy's siblings; what they set reaches
// the software GE; the texture level's clamp; the state switch's table; each copy registered.
#include <functional>
#include <map>
#include <set>
#include <string>

#include "runtime/ge/frontend/ge_state.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/registration.h"

namespace {

// Calls the GE list helpers of two modules by address, through the family table, and compares the
// words they append with expected ones. A single case list serves both modules: a case supplies
// the helper's identity, a preparation of the list, the call and the words, and is skipped where a
// module has no such helper. Further tests run the lists on the software GE, redirect entries of
// the state tables, and check the registered names. The matrix stored here holds 1 to 16, so each
// element can be recognised in the output.
constexpr u32 kMatrix = kScratchData;  // m[k] = k + 1
constexpr size_t kCopies[] = {kGeWorldLayers, kGeBullets};

// One helper call, independent of the copy: the address comes in as the second argument of call,
// so the same case runs against either module. The words must match exactly, and an empty list
// means that nothing may be appended.
struct Case {
  GeOp op;
  std::string what;
  std::function<void(GeListP)> prep;
  std::function<u32(Game, u32, GeListP)> call;  // the helper's result (0 for none)
  std::vector<u32> words;
};

// Turns a parenthesised argument list into trailing arguments: (5u) becomes ", 5u". For ()
// __VA_OPT__ drops the comma too, so helpers that take only the list still compile.
#define COPY_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
// The list parameter is auto to make the lambda a template. Only there does if constexpr discard
// the untaken branch without checking it; otherwise returning a void helper's result as u32 would
// not compile. The label joins the helper's name and its arguments as written, for example
// "AllocInline(5u)".
#define COPY_CASE_PREP(prep_, op_, args, ...)                                                        \
  Case {                                                                                             \
    GeOp::op_, #op_ #args, prep_,                                                                    \
        [](Game g, u32 at, auto l) -> u32 {                                                          \
          if constexpr (std::is_void_v<decltype(family_call<GeOp::op_>(g, at, l COPY_ARGS args))>) { \
            family_call<GeOp::op_>(g, at, l COPY_ARGS args);                                         \
            return 0;                                                                                \
          } else {                                                                                   \
            return family_call<GeOp::op_>(g, at, l COPY_ARGS args);                                  \
          }                                                                                          \
        },                                                                                           \
        std::vector<u32> {                                                                           \
      __VA_ARGS__                                                                                    \
    }                                                                                                \
  }
#define COPY_CASE(op_, args, ...) COPY_CASE_PREP([](GeListP) {}, op_, args, __VA_ARGS__)

const auto no_prep = [](GeListP) {};
// Inclusive corners of a 100 x 50 rectangle. In the scissor words y sits ten bits up: 20 << 10 |
// 10 = 0x500A and 69 << 10 | 109 = 0x1146D.
const auto rect_10_20 = [](GeListP l) {
  l->scissorX0 = 10;
  l->scissorY0 = 20;
  l->scissorX1 = 109;
  l->scissorY1 = 69;
};
// Stored values that the doubling switch must keep: function 2 in the low byte and colour
// component 1 in the next give 0x0102, and the switch itself adds only bit 16.
const auto tex_func_2_1 = [](GeListP l) {
  l->texFunc = 2;
  l->texColourComp = 1;
};

// One select word followed by the elements. The full form has all 16; the other leaves out every
// fourth (4, 8, 12, 16) and so has 12. f24 keeps the upper 24 bits of a float, which loses nothing
// for these small whole numbers.
std::vector<u32> matrix_words(u32 select, u32 data, bool full) {
  std::vector<u32> out{select << 24};
  for (int k = 0; k < 16; ++k)
    if (full || k % 4 != 3) out.push_back(data << 24 | f24(static_cast<f32>(k + 1)));
  return out;
}

// The level scale planted for the world-layer copy.
constexpr f32 kLevelScale = 16.0f;

// The command is the top byte of a word, and addresses are split: for 0x09123450 one word carries
// 0x123450 and another the 0x09. Texture sizes are stored as powers of two, so 256 x 64 gives
// 0x0608, height first. AllocInline(5) expects a jump to offset 0x10: two words of BASE and JUMP,
// then 5 bytes rounded up to 8. States 22 and −3 lie outside the table's 0 to 21 and must append
// nothing.
std::vector<Case> cases() {
  std::vector<Case> c = {
      COPY_CASE(PutWord, (0xCAFEF00Du), 0xCAFEF00D),
      COPY_CASE(AllocInline, (5u), 0x10080000, 0x08900010),
      COPY_CASE(Enable, (9), 0x1E000001),
      COPY_CASE(Disable, (5), 0x1D000000),
      COPY_CASE(SetState, (22, 1)),
      COPY_CASE(SetState, (-3, 1)),
      COPY_CASE(SetLightEnable, (3, 1), 0x1B000001),
      // Off: the whole 480 x 272 drawing area; on: the stored rectangle.
      COPY_CASE(SetScissorEnable, (0), 0xD4000000, 0xD5043DDF, 0x15000000, 0x16043DDF),
      COPY_CASE_PREP(rect_10_20, SetScissorEnable, (1), 0xD400500A, 0xD501146D, 0x15000000, 0x1601146D),
      COPY_CASE_PREP(tex_func_2_1, SetFragment2xEnable, (7), 0xC9010102),
      COPY_CASE_PREP(tex_func_2_1, SetFragment2xEnable, (0), 0xC9000102),
      COPY_CASE(EmitScissor, (1, 2, 3, 4), 0xD4000801, 0xD5001003, 0x15000000, 0x16001003),
      COPY_CASE(EmitTexFunc, (2, 1, 1), 0xC9010102),
      // The world-layer copy's own members.
      COPY_CASE(SetMatrix, (4, MtxP(kMatrix))),
      COPY_CASE(FrontFace, (0), 0x9B000001),
      COPY_CASE(FrontFace, (2), 0x9B000000),
      COPY_CASE(EmitFrontFaceA, (), 0x9B000001),
      COPY_CASE(EmitFrontFaceB, (), 0x9B000000),
      COPY_CASE(TexMode, (0x105, 3, 0, 1), 0xC2030001, 0xC3000105, 0xCB000000),
      COPY_CASE(EmitTexMode, (5, 1, 2, 1, 1), 0xC2020101, 0xC3000105, 0xCB000000),
      COPY_CASE(TexFilter, (1, 0), 0xC6000001),
      COPY_CASE(EmitTexFilter, (0, 1), 0xC6000100),
      // The level offset: bias x 16 truncated toward zero, held to -128..127.
      COPY_CASE(TexLevel, (1, 1.5f), 0xC8180001),
      COPY_CASE(EmitTexLevel, (2, -1.9f), 0xC8E20002),
      COPY_CASE(EmitTexLevel, (0, 7.99f), 0xC87F0000),
      COPY_CASE(EmitTexLevel, (0, 100.0f), 0xC87F0000),
      COPY_CASE(EmitTexLevel, (0, -8.0f), 0xC8800000),
      // A product past the integer range converts as the CPU does (to 0x7FFFFFFF), then clamps.
      COPY_CASE(EmitTexLevel, (1, -1.0e9f), 0xC87F0001),
      COPY_CASE(EmitTexImage, (0, 256, 64, 256, 0x04100000u), 0xA0100000, 0xA8040100, 0xB8000608, 0xCB000000),
      COPY_CASE(TexImage, (2, 8, 512, 8, 0x09123450u), 0xA2123450, 0xAA090008, 0xBA000903, 0xCB000000),
      COPY_CASE(EmitTexFlush, (), 0xCB000000),
      COPY_CASE(TexSlope, (0.5f), 0xD03F0000),
      COPY_CASE(EmitTexSlope, (-2.0f), 0xD0C00000),
      COPY_CASE(ClutLoad, (32, 0x09345678u), 0xB0345678, 0xB1090000, 0xC4000020),
      COPY_CASE(EmitClutLoad, (4, 0x08800040u), 0xB0800040, 0xB1080000, 0xC4000004),
      // The bullet copy's own members.
      COPY_CASE(SetColor, (0x7F102030u), 0x55102030, 0x5800007F),
      COPY_CASE(EmitAmbientColor, (0xFFFFFFFFu), 0x55FFFFFF, 0x580000FF),
      COPY_CASE(Draw, (3, 0x182u, 6, 0u, 0x09200010u), 0x12000182, 0x10090000, 0x01200010, 0x04030006),
      COPY_CASE(DrawArray, (3, 0u, 9, 0u, 0x08A00000u), 0x10080000, 0x01A00000, 0x04030009),
      COPY_CASE(DrawArray, (6, 0x19Fu, 2, 0x09100000u, 0u), 0x1200019F, 0x10090000, 0x02100000, 0x04060002),
  };
  // Builds a matrix case by hand because the expected words are computed. family_call needs its
  // helper as a template argument, while op is a run-time value here, hence the switch. The inner
  // lambda captures by value since the case outlives this call. Only SetMatrix uses kind.
  const auto matrix = [&](GeOp op, const char* what, s32 kind, std::vector<u32> words) {
    c.push_back(Case{op, what, no_prep,
                     [op, kind](Game g, u32 at, GeListP l) -> u32 {
                       switch (op) {
                         case GeOp::SetMatrix: family_call<GeOp::SetMatrix>(g, at, l, kind, MtxP(kMatrix)); break;
                         case GeOp::LoadProjMatrix: family_call<GeOp::LoadProjMatrix>(g, at, l, MtxP(kMatrix)); break;
                         case GeOp::LoadViewMatrix: family_call<GeOp::LoadViewMatrix>(g, at, l, MtxP(kMatrix)); break;
                         case GeOp::LoadWorldMatrix: family_call<GeOp::LoadWorldMatrix>(g, at, l, MtxP(kMatrix)); break;
                         default: family_call<GeOp::LoadTexMatrix>(g, at, l, MtxP(kMatrix)); break;
                       }
                       return 0;
                     },
                     std::move(words)});
  };
  matrix(GeOp::LoadProjMatrix, "LoadProjMatrix", 0, matrix_words(0x3E, 0x3F, true));
  matrix(GeOp::LoadViewMatrix, "LoadViewMatrix", 0, matrix_words(0x3C, 0x3D, false));
  matrix(GeOp::LoadWorldMatrix, "LoadWorldMatrix", 0, matrix_words(0x3A, 0x3B, false));
  matrix(GeOp::LoadTexMatrix, "LoadTexMatrix", 0, matrix_words(0x40, 0x41, false));
  // SetMatrix must give the same words as the direct loader: kinds 0 to 3 select projection, view,
  // world and texture. Only the projection is sent with all 16 elements.
  matrix(GeOp::SetMatrix, "SetMatrix(0)", 0, matrix_words(0x3E, 0x3F, true));
  matrix(GeOp::SetMatrix, "SetMatrix(1)", 1, matrix_words(0x3C, 0x3D, false));
  matrix(GeOp::SetMatrix, "SetMatrix(2)", 2, matrix_words(0x3A, 0x3B, false));
  matrix(GeOp::SetMatrix, "SetMatrix(3)", 3, matrix_words(0x40, 0x41, false));

  // Every one-word state, on and off, through the switch and through its own setter.
  struct Setter {
    s32 state;
    GeOp op;
    u32 cmd;
  };
  // States 2 and 21 are absent because their words also depend on values stored in the list; they
  // are added after the loop. States 11 to 14 share one setter, which takes the light's index.
  const Setter setters[] = {
      {0, GeOp::SetAlphaTestEnable, 0x22},
      {1, GeOp::SetDepthTestEnable, 0x23},
      {3, GeOp::SetStencilTestEnable, 0x24},
      {4, GeOp::SetBlendEnable, 0x21},
      {5, GeOp::SetCullEnable, 0x1D},
      {6, GeOp::SetDitherEnable, 0x20},
      {7, GeOp::SetFogEnable, 0x1F},
      {8, GeOp::SetClipEnable, 0x1C},
      {9, GeOp::SetTextureEnable, 0x1E},
      {10, GeOp::SetLightingEnable, 0x17},
      {11, GeOp::SetLightEnable, 0x18},
      {12, GeOp::SetLightEnable, 0x19},
      {13, GeOp::SetLightEnable, 0x1A},
      {14, GeOp::SetLightEnable, 0x1B},
      {15, GeOp::SetAntialiasEnable, 0x25},
      {16, GeOp::SetPatchCullEnable, 0x26},
      {17, GeOp::SetColorTestEnable, 0x27},
      {18, GeOp::SetLogicOpEnable, 0x28},
      {19, GeOp::SetNormalReverseEnable, 0x51},
      {20, GeOp::SetPatchFaceEnable, 0x38},
  };
  for (const Setter& s : setters)
    for (s32 v : {0, 1}) {
      // The whole effect of these states is one word with the value in its lowest bit: state 9
      // switched on gives 0x1E000001.
      const std::vector<u32> word{s.cmd << 24 | static_cast<u32>(v)};
      c.push_back(Case{GeOp::SetState, "SetState(" + std::to_string(s.state) + ", " + std::to_string(v) + ")", no_prep,
                       [s, v](Game g, u32 at, GeListP l) -> u32 {
                         family_call<GeOp::SetState>(g, at, l, s.state, v);
                         return 0;
                       },
                       word});
      // The light setter takes an index besides the value, so the shared call below would pass it
      // the wrong arguments. The switch reaches it instead, and the case list has one direct call.
      if (s.op == GeOp::SetLightEnable) continue;
      // Which setter runs is decided by the address; SetAlphaTestEnable in the call supplies only
      // the argument types. A setter with another signature must not be added to this path.
      c.push_back(Case{s.op, std::string(k_GeOpNames[static_cast<size_t>(s.op)]) + "(" + std::to_string(v) + ")",
                       no_prep,
                       [v](Game g, u32 at, GeListP l) -> u32 {
                         // Every one-word setter has the same signature.
                         family_call<GeOp::SetAlphaTestEnable>(g, at, l, v);
                         return 0;
                       },
                       word});
    }
  // The two states that keep the shadow, through the switch.
  c.push_back(COPY_CASE(SetState, (2, 0), 0xD4000000, 0xD5043DDF, 0x15000000, 0x16043DDF));
  c.push_back(COPY_CASE_PREP(tex_func_2_1, SetState, (21, 1), 0xC9010102));
  return c;
}

class FileGeCopies : public GfxTest {
 protected:
  // The base set-up comes first, since the matrix and the level scale are written into the machine
  // it prepares. Recording of the copies' calls is switched on last.
  void SetUp() override {
    GfxTest::SetUp();
    for (u32 k = 0; k < 16; ++k) m.poke<f32>(kMatrix + 4 * k, static_cast<f32>(k + 1));
    m.plant(k_GeTexLevelScaleWorldLayers, kLevelScale);
    spy_ge_copies();
  }
};

// For each case and copy the recorded calls show two things: the helper itself was entered first,
// and whatever it called belongs to the same module. A helper calling its twin in the other copy
// could append identical words, so comparing words alone would miss it.
TEST_F(FileGeCopies, EveryMemberOfBothCopiesAppendsItsWordsThroughItsOwnCopy) {
  std::set<u32> entered;
  for (const Case& c : cases()) {
    for (size_t mod : kCopies) {
      const u32 at = k_GeFamily.modules[mod][c.op];
      // A zero address means that this copy has no such helper. The final count guards against
      // cases being lost this way.
      if (at == 0) continue;
      SCOPED_TRACE(c.what + " in the " + k_GeFamily.modules[mod].name + " copy");
      const GeListP list = fresh_list();
      c.prep(list);
      // Cleared for each call, so the first recorded address below is that of the helper under
      // test.
      m.spied.clear();
      const u32 result = c.call(g(), at, list);
      EXPECT_EQ(words(list), c.words);
      if (c.op == GeOp::AllocInline) {
        // 5 bytes are rounded up to 8, so the write pointer ends at 8 + 8 = 16, just behind the
        // block.
        EXPECT_EQ(result, kListBuffer + 8);  // the block, behind BASE and JUMP
        EXPECT_EQ(list->writePtr, kListBuffer + 16);
      }
      ASSERT_FALSE(m.spied.empty());
      EXPECT_EQ(m.spied.front(), at);
      for (u32 called : m.spied) {
        // The at() lookup throws for an address that is in no module, so a stray call also fails
        // the test.
        EXPECT_EQ(module_at.at(called), mod) << std::hex << "called " << called;
        entered.insert(called);
      }
    }
  }
  // All 77 copies ran (the setters of light states reached through the switch).
  size_t listed = 0;
  // Counts table entries that were really entered, directly or from another helper. A new table
  // entry needs a case that reaches it, and the total has to be raised with it.
  for (size_t mod : kCopies)
    for (u32 a : k_GeFamily.modules[mod].at) listed += a != 0 && entered.count(a) != 0;
  EXPECT_EQ(listed, 77u);
}

TEST_F(FileGeCopies, WhatTheCopiesSetReachesTheGe) {
  m.use_software_ge();
  for (size_t mod : kCopies) {
    SCOPED_TRACE(k_GeFamily.modules[mod].name);
    const GeModule& c = k_GeFamily.modules[mod];
    const GeListP list = fresh_list();
    rect_10_20(list);
    // Switching on first sends the stored rectangle, so the full area expected below proves that
    // switching off replaces it and does not just leave a default.
    family_call<GeOp::Enable>(g(), c[GeOp::Enable], list, kGeStateScissor);
    family_call<GeOp::Disable>(g(), c[GeOp::Disable], list, kGeStateScissor);
    // The stored values have to be set before the switch, because it builds its word from them: 1,
    // 1 and the doubling bit give 0x10101.
    list->texFunc = 1;
    list->texColourComp = 1;
    family_call<GeOp::Enable>(g(), c[GeOp::Enable], list, kGeStateFragment2x);
    family_call<GeOp::Enable>(g(), c[GeOp::Enable], list, kGeStateCull);
    // Ends the list, so that it can be run; the state is read only after that run.
    GeList_EmitFinish(g(), list, 0);
    m.run_ge_list(list->start);
    const GeState& ge = m.ge_state();
    EXPECT_EQ((std::vector<u32>{ge.scissor_x1, ge.scissor_y1, ge.scissor_x2, ge.scissor_y2}),
              (std::vector<u32>{0, 0, 479, 271}));
    EXPECT_EQ(ge.tex_func, 0x10101u);  // decal, RGBA, doubled
    EXPECT_EQ(ge.cull_enable, 1u);
  }

  // The world-layer copy's matrix and texture words.
  const GeModule& w = k_GeFamily.modules[kGeWorldLayers];
  const GeListP list = fresh_list();
  family_call<GeOp::SetMatrix>(g(), w[GeOp::SetMatrix], list, 2, MtxP(kMatrix));
  family_call<GeOp::TexImage>(g(), w[GeOp::TexImage], list, 0, 256, 64, 256, 0x04100000u);
  family_call<GeOp::TexMode>(g(), w[GeOp::TexMode], list, 3, 0, 0, 1);
  GeList_EmitFinish(g(), list, 0);
  m.run_ge_list(list->start);
  const GeState& ge = m.ge_state();
  // The GE keeps three of each row's four elements, so row 1 starts at index 3 with the value 5,
  // not 4.
  for (s32 r = 0; r < 4; ++r)
    for (s32 col = 0; col < 3; ++col) EXPECT_EQ(ge.world[3 * r + col], static_cast<f32>(4 * r + col + 1)) << r << col;
  EXPECT_EQ((std::vector<u32>{ge.tex_width, ge.tex_height, ge.tex_bufw, ge.tex_format, ge.tex_swizzle}),
            (std::vector<u32>{256, 64, 256, 3, 1}));
}

TEST_F(FileGeCopies, EachCopyReadsItsOwnStateTable) {
  // The bullet copy's word for state 4 names the case of state 9: that case runs; the world
  // copy's table is untouched and still gives blending.
  const u32 bullets = k_GeFamily.modules[kGeBullets][GeOp::SetState];
  // A table word holds the absolute address of a case inside its own copy's switch, so the offset
  // of state 9's case is added to the bullet copy's address. State 4 is the fifth word, at byte
  // 16.
  m.poke<u32>(g_GeStateCasesBullets.addr + 4 * 4, bullets + kStateCaseOffset[9]);
  const GeListP list = fresh_list();
  family_call<GeOp::SetState>(g(), bullets, list, 4, 1);
  family_call<GeOp::SetState>(g(), k_GeFamily.modules[kGeWorldLayers][GeOp::SetState], list, 4, 1);
  // The same call, state 4 on, gives texturing from the changed table and blending from the other.
  EXPECT_EQ(words(list), (std::vector<u32>{0x1E000001, 0x21000001}));
}

using FileGeCopiesDeath = GfxTest;

TEST_F(FileGeCopiesDeath, AStateTableWordNamingNoCaseTraps) {
  const GeListP list = fresh_list();
  // Entry 7 now points 0x50 bytes into the world-layer switch, 0x088be8e4 + 0x50 = 0x088be934,
  // where no case starts. The expected message names that target and the switch it came from.
  m.poke<u32>(g_GeStateCasesWorldLayers.addr + 4 * 7, 0x088be8e4 + 0x50);
  // The call runs in a child process, so the trap does not end the test program. The pattern is
  // anchored at both ends: any further output would fail it.
  EXPECT_DEATH(family_call<GeOp::SetState>(g(), 0x088be8e4, list, 7, 0),
               "^\\[kestrin\\] UNKNOWN INDIRECT TARGET 088be934 from 088be8e4\n$");
}

// Walks the table itself and not the case list, so a helper without a case is still checked for
// its name.
TEST_F(FileGeCopies, EveryCopyIsRegisteredUnderItsHelpersName) {
  size_t n = 0;
  for (size_t mod : kCopies)
    for (size_t op = 0; op < k_GeFamily.modules[mod].at.size(); ++op) {
      const u32 a = k_GeFamily.modules[mod].at[op];
      if (a == 0) continue;
      ++n;
      const char* name = func_name(a);
      // A missing name stops the test here with the address in the message, before the comparison
      // with the helper's name.
      ASSERT_NE(name, nullptr) << std::hex << a;
      EXPECT_STREQ(name, k_GeOpNames[op]) << std::hex << a;
    }
  EXPECT_EQ(n, 77u);
  // Each state table has 22 words, one for each of the states 0 to 21, which makes 88 bytes.
  expect_data_at({{g_GeStateCasesWorldLayers.addr, "g_GeStateCasesWorldLayers", 88},
                  {g_GeStateCasesBullets.addr, "g_GeStateCasesBullets", 88},
                  {k_GeTexLevelScaleWorldLayers.addr, "k_GeTexLevelScaleWorldLayers", 4}});
}

}  // namespace
