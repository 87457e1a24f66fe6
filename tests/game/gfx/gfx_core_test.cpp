// The graphics core: the settings' words, material rows and depth modes, the texture
// selection, the dither sub-lists, the frame list's start, the start-up and whole frames
// through the software GE, the static construction and every function at its address.
#include <algorithm>
#include <functional>
#include <string>

#include "game/flow/frame_driver.h"
#include "game/gfx/view/view.h"
#include "runtime/ge/frontend/ge_state.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/registration.h"

namespace {

// The slots' list buffers are laid out one after another from here by SetUp.
constexpr u32 kGfxCoreSlotMemory = 0x09000000;
constexpr u32 kVram = 0x04000000;
// Addresses derived from this one show up split in the expected words: the 9 in a word such as
// 0xB1090000 and the rest, 0x200000 plus an offset, in the word that goes with it.
constexpr u32 kTextureFile = 0x09200000;

// Material rows planted in the image's table: enable, operation, source, destination, alpha.
constexpr GfxMaterialRow kRows[] = {{0, 0, 2, 3, 1}, {1, 3, 4, 5, 6}, {7, 4, 0, 1, 2}, {1, 2, 10, 10, 7}};

// Gives each test known constants, material and depth tables and empty lists in both sets. Tests
// then call one graphics function and compare the words it adds to the current list, usually
// through appended().
class GfxCore : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    m.plant(k_ColorPackScale, 200.0f);  // 0.25 packs to 50, 0.5 to 100, 0.75 to 150
    m.plant(k_GfxUnit, 1.0f);
    m.plant(k_GfxLightLevel, 0.5f);
    m.plant(k_GfxFogNear, 10.0f);
    m.plant(k_GfxFogFar, 1000.0f);
    m.plant(k_GfxClearAlpha, 0.0f);
    m.plant(k_GfxBaseAlpha, 0.5f);
    m.plant(k_GeFogNumerator, 2.0f);
    // Replaces rows 0 to 3 of the table. The material test uses each one as a case, and the frame
    // list test relies on row 0.
    for (u32 i = 0; i < std::size(kRows); ++i) *g_GfxMaterialTable[static_cast<s32>(i)] = kRows[i];
    // Ten entries for the depth modes -1 to 8, so entry k serves mode k - 1: the third entry,
    // kDepthAlways, is mode 1. Modes outside that range are expected to send nothing.
    plant_depth_modes({kDepthTestWrite, kDepthTestWrite, kDepthAlways, kDepthTestOnly, kDepthWriteOnly, kDepthNone,
                       kDepthTestWrite, kDepthTestOnly, kDepthNone, kDepthAlways});
    m.fake(os::sceGeEdramGetAddr, [](Game) -> u32 { return kVram; });
    // With the fake in place Gfx_SetDepthRange adds no words of its own. The frame list test
    // checks its arguments through this pointer instead.
    depth_range = &m.fake(Gfx_SetDepthRange);
    GeList_InitGlobals(g());
    u32 at = kGfxCoreSlotMemory;
    // Each call returns the first address after the buffers it placed, and that becomes the start
    // of the next slot. Dropping the result would lay all slots over each other.
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    reset_slots();
    // Set by hand because the start-up does not run for these tests. Buffers of 512 by 272 pixels
    // at 2 bytes take 0x44000 bytes, and 0xCC000 is the place after three of them: the two frame
    // buffers and the depth buffer.
    g_Gfx->screenCopyAddr = kVram + 0xCC000;
  }

  // Empties every slot of both sets; the current set is left as it was.
  void reset_slots() {
    // GeList_CopyFrameContext works on the set that g_gfxBufferIndex names, so the index has to be
    // moved to reach both sets, and put back so that a test's own choice of set survives.
    const s32 set = *g_gfxBufferIndex;
    for (s32 f = 0; f < 2; ++f) {
      *g_gfxBufferIndex = f;
      for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    }
    *g_gfxBufferIndex = set;
  }
  GfxStateP gfx() { return g_Gfx.ptr(); }
  // The words a call appends to the current list.
  std::vector<u32> appended(const std::function<void()>& call) {
    // Remembers the write position before the call, so words from earlier calls in the same list
    // are left out. The call must leave the current list the same one, since the position is
    // compared with that of the list current afterwards.
    const u32 from = ge_current_list()->writePtr;
    call();
    return from == ge_current_list()->writePtr ? std::vector<u32>{} : words(ge_current_list(), from);
  }
  // With sixteen equal entries, a single nibble in a built sub-list tells which matrix it came
  // from.
  void plant_dither_matrices() {
    // Matrix i of every family: all sixteen entries i - 8.
    for (u32 family : {g_DitherMatricesA.addr, g_DitherMatricesB.addr, g_DitherMatricesC.addr, g_DitherMatricesD.addr})
      for (u32 i = 0; i < 16; ++i)
        for (u32 k = 0; k < 16; ++k) m.poke<s32>(family + 64 * i + 4 * k, static_cast<s32>(i) - 8);
  }
  // A call takes two words, the upper address bits and then command 0x0A with the low 24:
  // 0x09123450 gives 0x10090000 and 0x0A123450.
  static std::vector<u32> call_words(u32 target) { return {ge_base_word(target), 0x0A000000 | ge_lo24(target)}; }

  FakeCalls<GeListP, s32, s32>* depth_range = nullptr;
};

// A setting's call and the words it must append. The graphics state is passed in at run time, so
// the lambdas need no capture.
struct WordsCase {
  std::string what;
  std::function<void(Game, GfxStateP)> call;
  std::vector<u32> words;
};

TEST_F(GfxCore, EachSettingAppendsItsWords) {
  // Red 0.25 times the planted scale of 200 is 50, the 0x32 in the fog range's first word.
  g_Gfx->fogColour = Vec4{0.25f, 0.0f, 0.0f, 0.0f};
  // Switches are reduced to 0 or 1: fog 3 and culling -1 both send 1. The screen area of 100 by 50
  // at (10, 20) gives a half width of 50, a negated half height of -25 and the inclusive scissor
  // end 69 << 10 | 109. The saved rectangle's 32 by 64 becomes 63 << 10 | 31, or 0xFC1F. A
  // texture's size is sent as powers of two: 64 by 32 is 0x0506.
  const std::vector<WordsCase> cases = {
      {"fog on", [](Game g, GfxStateP s) { Gfx_SetFog(g, s, 3); }, {0x1F000001}},
      {"fog off", [](Game g, GfxStateP s) { Gfx_SetFog(g, s, 0); }, {0x1F000000}},
      {"culling on", [](Game g, GfxStateP s) { Gfx_SetCulling(g, s, -1); }, {0x1D000001}},
      {"wrap clamps", [](Game g, GfxStateP s) { Gfx_SetTexWrap(g, s, 7); }, {0xC7000101}},
      {"wrap repeats", [](Game g, GfxStateP s) { Gfx_SetTexWrap(g, s, 0); }, {0xC7000000}},
      {"filter linear", [](Game g, GfxStateP s) { Gfx_SetTexFilter(g, s, 2); }, {0xC6000101}},
      {"filter nearest", [](Game g, GfxStateP s) { Gfx_SetTexFilter(g, s, 0); }, {0xC6000000}},
      {"fog range",
       [](Game g, GfxStateP s) { Gfx_SetFogParams(g, s, 1.0f, 3.0f); },
       {0xCF000032, 0xCD000000 | f24(3.0f), 0xCE000000 | f24(1.0f)}},
      {"screen area",
       [](Game g, GfxStateP s) { Gfx_SetScreenArea(g, s, 10, 20, 100, 50); },
       {0x42000000 | f24(50.0f), 0x43000000 | f24(-25.0f), 0x45000000 | f24(2048.0f), 0x46000000 | f24(2048.0f),
        0xD4005000 | 10, 0xD5000000 | 69 << 10 | 109, 0x15000000, 0x16000000 | 69 << 10 | 109, 0x1C000001}},
      {"screen to copy",
       [](Game g, GfxStateP s) { Gfx_CopyVramRect(g, s); },
       {0xB2000000, 0xB3040200, 0xEB000000, 0xB40CC000, 0xB5040200, 0xEC000000, 0xEE043DDF, 0xEA000000}},
      {"rectangle saved",
       [](Game g, GfxStateP s) { Gfx_SaveScreenCopy(g, s, 0x44000, 512, 3, 8, 16, 32, 64, 0x09100000); },
       {0xCC000000, 0xB2044000, 0xB3040200, 0xEB004008, 0xB4100000, 0xB5090020, 0xEC004008, 0xEE00FC1F, 0xEA000001}},
      {"image as texture",
       [](Game g, GfxStateP s) { Gfx_DrawScreenCopy(g, s, 9, 256, 2, 64, 32, 9, 0x09100000); },
       {0x1E000001, 0xA0100000, 0xA8090100, 0xB8000506, 0xCB000000, 0xC2000000, 0xC3000002, 0xCB000000}},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(appended([&] { c.call(g(), gfx()); }), c.words);
  }
  // Setting the fog range also stores it in the graphics state, beside the words it sends.
  EXPECT_EQ(g_Gfx->fogNear, 1.0f);
  EXPECT_EQ(g_Gfx->fogFar, 3.0f);

  // The screen copy takes the buffer being drawn: the second one in set 1.
  *g_gfxBufferIndex = 1;
  // The first word is the copy's source: 0x44000 in set 1, where the same call above gave 0 in set
  // 0.
  EXPECT_EQ(appended([&] { Gfx_CopyVramRect(g(), gfx()); })[0], 0xB2044000u);
}

// A material and a depth mode go out in one call, but each is looked up in a table of its own, and
// either can be left out. The cases mix valid and out-of-range values of both to show that one
// does not hold back the other.
TEST_F(GfxCore, MaterialRowsAndDepthModesComeFromTheImagesTables) {
  g_Gfx->fogColour = Vec4{0.0f, 0.5f, 0.0f, 1.0f};  // packs to 0xC8006400
  // A mode is a pair of words: the depth function, 7 to compare or 1 to let everything pass, and
  // the mask, where 1 turns depth writes off.
  const std::vector<u32> test_write{0xDE000007, 0xE7000000}, always{0xDE000001, 0xE7000001},
      test_only{0xDE000007, 0xE7000001}, write_only{0xDE000001, 0xE7000000};
  // Row 1 is {1, 3, 4, 5, 6}: operation 3, destination 5 and source 4 pack into 0xDF000354, and
  // alpha 6 into 0xDBFF0006. Row 2 has 7 as its enable and still sends 1. The fog colour goes out
  // as 0x006400 without its alpha, or as 0 for operations 3 and 4. Negative ids send no material
  // words at all.
  struct Case {
    s32 id, mode;
    std::vector<u32> words;
  } cases[] = {
      {0, 9, {0x21000000, 0xDF000032, 0xDBFF0001, 0xCF006400}},
      {1, -2, {0x21000001, 0xDF000354, 0xDBFF0006, 0xCF000000}},   // operation 3: no fog colour
      {2, 100, {0x21000001, 0xDF000410, 0xDBFF0002, 0xCF000000}},  // operation 4: none either
      {3, 9, {0x21000001, 0xDF0002AA, 0xDBFF0007, 0xCF006400}},
      {-1, -1, test_write},
      {-1, 0, test_write},
      {-1, 1, always},
      {-1, 2, test_only},
      {-1, 3, write_only},
      {-1, 4, {}},
      {-1, 5, test_write},
      {-1, 6, test_only},
      {-1, 7, {}},
      {-1, 8, always},
      {-1, -2, {}},
      {-7, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "material " << c.id << ", depth mode " << c.mode);
    EXPECT_EQ(appended([&] { Gfx_ApplyMaterial(g(), gfx(), c.id, c.mode); }), c.words);
  }
}

// Checks the path from a texture id to the words that bind it: the id is recorded, the file's
// element header is found, and mode, address, size and palette are sent. Anything that cannot be
// bound must turn texturing off with 0x1E000000 and not leave the previous texture active.
TEST_F(GfxCore, ATextureIsBoundFromItsElementHeader) {
  // Texture 42's file: element 0 an 8-bit swizzled 64 x 32 image, element 1 a 4-bit 16 x 8
  // one, element 2 of a format the engine does not know. Slot 7 holds none.
  g_Gfx->textures[42].file = kTextureFile;
  // In the words expected below, the first header value is the distance from the pixels to the
  // palette, the second packs width and height, and the third holds the format in its low byte
  // with the swizzle flag above it.
  const u32 headers[][4] = {
      {0x200, 64 | 32 << 16, 0x0101, 0}, {0x40, 16 | 8 << 16, 0x0000, 0}, {0x40, 16 | 8 << 16, 2, 0}};
  for (u32 e = 0; e < 3; ++e) {
    // The element table starts 16 bytes into the file and holds offsets from the file's start, so
    // element 1 has its header at 0x440.
    m.poke<u32>(kTextureFile + 16 + 4 * e, 0x40 + 0x400 * e);
    for (u32 k = 0; k < 4; ++k) m.poke<u32>(kTextureFile + 0x40 + 0x400 * e + 4 * k, headers[e][k]);
  }
  // The pixels follow the 16-byte header: 0x40 + 0x10 = 0x50. The palette lies 0x200 further on,
  // at 0x250. An 8-bit image loads 32 blocks of 8 colours, which makes 256.
  const std::vector<u32> element0{0x1E000001, 0xC2000001, 0xC3000005, 0xCB000000, 0xA0200050, 0xA8090040,
                                  0xB8000506, 0xCB000000, 0xB0200250, 0xB1090000, 0xC4000020};
  // The same steps for a 4-bit image: pixels at 0x450, palette at 0x450 + 0x40 = 0x490, and 2
  // blocks for its 16 colours.
  const std::vector<u32> element1{0x1E000001, 0xC2000000, 0xC3000004, 0xCB000000, 0xA0200450, 0xA8090010,
                                  0xB8000304, 0xCB000000, 0xB0200490, 0xB1090000, 0xC4000002};
  // The order of the rows matters. An id of -1 means the id recorded last, so {-1, 0} binds
  // texture 42 because the row before it recorded 42, and the last row still sees 7. Id 508 binds
  // the screen copy at 0xCC000 in video memory.
  struct Case {
    s32 id, element;
    std::vector<u32> words;
    u16 last;
  } cases[] = {
      {508, 0, {0x1E000001, 0xA00CC000, 0xA8040200, 0xB8000909, 0xCB000000, 0xC2000000, 0xC3000001, 0xCB000000}, 508},
      {512, 3, {0x1E000000}, 512},
      {42, -1, {}, 42},       // only recorded
      {-1, 0, element0, 42},  // the recorded id
      {42, 1, element1, 42},
      {42, 2, {0x1E000000}, 42},  // an unknown format draws untextured
      {7, 0, {0x1E000000}, 7},    // so does a slot with no texture file: no element to bind
      {-1, -1, {}, 7},
  };
  m.spy({GAME_FN_TYPE(Gfx_LookupTexture)::addr});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "texture " << c.id << ", element " << c.element);
    EXPECT_EQ(appended([&] { Gfx_BindTexture(g(), gfx(), c.id, c.element); }), c.words);
    EXPECT_EQ(g_Gfx->lastTexture, c.last);
  }
  // Ids 508 and 512 and the two rows with element -1 finish without a lookup.
  EXPECT_EQ(m.spied.size(), 4u);  // the three elements and the empty slot looked up
}

// Covers the choice of sub-list and the one-time build of each family. The matrices have to be
// planted before the first call, because a family copies them into its lists when it is built and
// does not read them again.
TEST_F(GfxCore, DitherSubListsAreBuiltOnceAndCalledByModeAndPhase) {
  plant_dither_matrices();
  const u32 a = g_DitherListsA.addr, c = g_DitherListsC.addr, d = g_DitherListsD.addr;
  struct Case {
    s32 mode, phase, n;
    u32 target;
    s8 index;
  } cases[] = {
      {0, 0, 17, a + 20, 1},    {4, 0, 3, a + 20 * 6, 3}, {4, 0, 300, a + 20 * 8, 44},   {6, 5, 7, a + 20 * 3, 7},
      {8, 0, 6, c + 20 * 2, 6}, {9, 0, 1, c + 20 * 5, 1}, {10, 7, 0, c + 20 * 4, 0},     {11, -3, 2, c + 20 * 2, 2},
      {13, 0, 7, d, 7},         {16, 0, 5, c + 20, 5},    {20, 0, 300, a + 20 * 12, 12}, {-4, 0, 2, a + 20 * 2, 2},
  };
  // A sub-list is 5 words, hence the steps of 20 bytes. In mode 0, n 17 wraps at 16 and selects
  // sub-list 1. In mode 4, n 3 selects sub-list 6, and n 300 is recorded as 44, its low byte, and
  // selects 2 * 44 mod 16 = 8. Mode 6 with phase 5 and n 7 gives 2 * 7 + 5 = 19, which wraps to 3.
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << k.mode << ", phase " << k.phase << ", n " << k.n);
    *g_DitherMode = k.mode;
    *g_DitherPhase = k.phase;
    EXPECT_EQ(appended([&] { Gfx_CallPresetList(g(), gfx(), k.n); }), call_words(k.target));
    EXPECT_EQ(g_Gfx->ditherIndex, k.index);
  }
  // Each sub-list: the four dither rows of its matrix, then RET.
  for (u32 i = 0; i < 16; ++i) {
    // Matrix i holds i - 8 throughout, and a dither row stores the low four bits of each entry.
    // Matrix 0 gives -8, or 8, hence 0x8888; matrix 9 gives 1, hence 0x1111. The unsigned
    // subtraction wraps for small i, but the mask keeps the right bits.
    const u32 nibbles = 0x1111 * ((i - 8) & 0xF);
    const std::vector<u32> list{0xE2000000 | nibbles, 0xE3000000 | nibbles, 0xE4000000 | nibbles, 0xE5000000 | nibbles,
                                0x0B000000};
    for (u32 w = 0; w < 5; ++w) EXPECT_EQ(m.peek<u32>(a + 20 * i + 4 * w), list[w]) << i;
    // Family D is checked for its first eight sub-lists: the fifth word of each must be the
    // return.
    if (i < 8) { EXPECT_EQ(m.peek<u32>(d + 20 * i + 4 * 4), 0x0B000000u); }
  }
  // Built once: a changed matrix does not reach a built family. Family B is built when first called.
  m.poke<s32>(g_DitherMatricesA.addr, 5);
  *g_DitherMode = 0;
  Gfx_CallPresetList(g(), gfx(), 0);
  // Still the 8s of the first build, though entry 0 of the matrix is now 5. Family B, not called
  // so far, is still empty just below.
  EXPECT_EQ(m.peek<u32>(a), 0xE2008888u);
  EXPECT_EQ(m.peek<u32>(g_DitherListsB.addr), 0u);
  EXPECT_EQ(appended([&] { Gfx_BuildAndCallList(g(), gfx(), 17); }), call_words(g_DitherListsB.addr + 20));
  EXPECT_EQ(m.peek<u32>(g_DitherListsB.addr + 20), 0xE2009999u);
}

// Compares the complete opening of a frame's list, so the order of the steps is tested along with
// their words. A setting that moves, is added or is dropped shifts all the words after it,
// including the addresses in the clear's jump.
TEST_F(GfxCore, TheFrameListStartsWithBuffersClearValuesMaterialAndSettings) {
  g_Gfx->frameClearColour = Vec4{0.25f, 0.5f, 0.75f, 1.0f};
  g_Gfx->baseColour = Vec4{0.75f, 0.5f, 0.25f, 1.0f};  // packs to 0xC8326496
  g_Gfx->fogColour = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  g_Gfx->fogNear = 1.0f;
  g_Gfx->fogFar = 5.0f;
  // 23 is 0x17, the flags that clear colour, stencil and depth together over the whole area.
  g_Gfx->clearFlags = 23;
  g_Gfx->frameWord = 0xDEAD;
  // Taken before the call so that the checks below read the list the frame was started in.
  const GeListP list = ge_current_list();
  Gfx_BeginFrameList(g(), gfx());

  // Twice the packed colour: red 150 doubles to 300 and carries into green; alpha's carry is lost.
  EXPECT_EQ(*g_FrameBaseColor, 0x9064C92Cu);
  // 0.25, 0.5 and 0.75 pack to 50, 100 and 150, with red in the lowest byte. The list's clear
  // colour has no alpha, so the 1.0 leaves no trace here.
  EXPECT_EQ(list->clearColour, 0x966432u);
  EXPECT_EQ(list->clearDepth, 0u);
  EXPECT_EQ(g_Gfx->frameWord, 0u);
  ASSERT_EQ(depth_range->count(), 1u);
  EXPECT_EQ((*depth_range)[0], std::make_tuple(list, 0, 1));
  // The fog slope is the planted numerator 2 over far minus near, 2 / (5 - 1) = 0.5. The fog
  // colour appears twice, once from the material and once from the fog range. The base colour is
  // the doubled one, split into its low 24 bits and its alpha, 0x90.
  std::vector<u32> expected = {
      0xD2000001,
      0x9C000000,
      0x9D000200,
      0x9E088000,
      0x9F000200,  // buffers
      0x44C6FF78,
      0x47470020,
      0xD6000064,
      0xD700FFDC,  // depth range
      0x5564C92C,
      0x58000090,  // base colour
      0x21000000,
      0xDF000032,
      0xDBFF0001,
      0xCF000000,
      0xDE000007,
      0xE7000000,  // material 0, depth mode 0
      0xCF000000,
      0xCD000000 | f24(5.0f),
      0xCE000000 | f24(0.5f),
      0x1F000001,  // fog
      0xC7000101,
      0xC6000101,
      0x1D000001,  // wrap, filter, culling
      0x42437000,
      0x43C30800,
      0x45450000,
      0x46450000,
      0xD4000000,
      0xD5043DDF,
      0x15000000,
      0x16043DDF,
      0x1C000001,  // screen area
  };
  const std::vector<u32> dither = call_words(g_DitherListsA.addr);
  expected.insert(expected.end(), dither.begin(), dither.end());
  // The clear: a block of 16 vertices behind a jump, then the sprites in clear mode.
  const u32 block = list->start + 4 * static_cast<u32>(expected.size()) + 8;
  // The block's address was worked out from the words expected so far plus the two words of the
  // jump, so it has to be computed before these are appended. The jump skips 16 vertices of 12
  // bytes, which is 192.
  const std::vector<u32> clear = {ge_base_word(block + 192), 0x08000000 | ge_lo24(block + 192), 0xD3000701, 0x1280011C,
                                  ge_base_word(block),       0x01000000 | ge_lo24(block),       0x04060010, 0xD3000000};
  expected.insert(expected.end(), clear.begin(), clear.end());
  EXPECT_EQ(words(list), expected);
}

// The start-up and whole frames, run by the runtime's software GE.
class GfxFrames : public GfxCore {
 protected:
  // Here the lists really are executed, so tests can look at the GE's registers and at pixels.
  // What the start-up calls for models, textures and lights is replaced by fakes that just record.
  void SetUp() override {
    GfxCore::SetUp();
    m.use_software_ge();
    m.fake(VLM_GeFinishCB_Timestamp);
    set_mode = &m.fake(os::sceDisplaySetMode);
    models = &m.fake(MdlRes_ParseHeader);
    textures = &m.fake(Gfx_SetTextureRecord);
    registered = &m.fake(Gfx_RegisterTexture);
    // The recorded arguments are pointers, so the vectors are copied out while the call is still
    // running. They are kept in argument order: the direction first, then the two colours.
    light = &m.fake(Gfx_SetMainLight,
                    [this](Game, Ptr<GfxState>, Ptr<const Vec4> dir, Ptr<const Vec4> a, Ptr<const Vec4> b) {
                      light_values = {*dir, *a, *b};
                    });
  }

  FakeCalls<s32, s32, s32>* set_mode = nullptr;
  FakeCalls<GfxModelRecordP, u32>* models = nullptr;
  FakeCalls<GfxTextureRecordP, u32>* textures = nullptr;
  FakeCalls<Ptr<GfxState>, s32, u32>* registered = nullptr;
  FakeCalls<Ptr<GfxState>, Ptr<const Vec4>, Ptr<const Vec4>, Ptr<const Vec4>>* light = nullptr;
  std::vector<Vec4> light_values;
};

// Exact comparison is fine here, because the expected values are copied or planted constants and
// not results of rounding.
bool same(const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Runs the start-up once and checks its three effects: the GE's registers after the first list was
// executed, the layout and filling of video memory, and the values the graphics state starts with.
// The slot index begins at 2 to show that the start-up moves it back to 0.
TEST_F(GfxFrames, TheStartUpListGivesTheGeItsDefaultState) {
  *g_gfxCtxSlot = 2;
  VLM_Gfx_Init_SetDisplayMode(g(), gfx());

  const GeState& ge = m.ge_state();
  // The offsets centre the 480 by 272 screen on 2048 and are held in sixteenths: 2048 - 240 =
  // 0x710 gives 0x7100, and 2048 - 136 = 0x778 gives 0x7780.
  EXPECT_EQ(ge.offset_x, 0x7100u);
  EXPECT_EQ(ge.offset_y, 0x7780u);
  EXPECT_EQ(ge.shade_model, 1u);
  EXPECT_EQ(ge.blend_mode, 0u);
  EXPECT_EQ(ge.blend_fix_a, 0xFFFFFFu);
  EXPECT_EQ(ge.tex_scale_u, 1.0f);
  EXPECT_EQ(ge.tex_off_v, 0.0f);
  EXPECT_EQ(ge.tex_func, 0x10100u);  // RGBA, modulate, colour doubling
  EXPECT_EQ(ge.clut_mode, 0xFF03u);
  EXPECT_EQ(ge.mat_color, 0x7F7F7Fu);
  EXPECT_EQ(ge.ambient_color, 0x808080u);
  EXPECT_EQ(ge.ambient_alpha, 0xFFu);
  EXPECT_EQ((std::vector<u32>{ge.dither_enable, ge.alpha_test_enable, ge.z_test_enable}), (std::vector<u32>{1, 1, 1}));
  EXPECT_EQ((std::vector<u32>{ge.fog_enable, ge.tex_enable, ge.cull_enable, ge.blend_enable, ge.lighting_enable,
                              ge.clip_enable}),
            (std::vector<u32>(6, 0)));

  // Kicked from slot 0 of set 0, without a swap; slot 2 of set 0 made empty too.
  EXPECT_EQ(*g_gfxBufferIndex, 0);
  EXPECT_EQ(*g_gfxCtxSlot, 0);
  const GeListP list = ge_slot_context(0, 0);
  // A list that was handed over ends with FINISH and END, so these are the last two words before
  // the write position.
  EXPECT_EQ(m.peek<u32>(list->writePtr - 8), 0x0F000000u);
  EXPECT_EQ(m.peek<u32>(list->writePtr - 4), 0x0C000000u);

  ASSERT_EQ(set_mode->count(), 1u);
  EXPECT_EQ((*set_mode)[0], std::make_tuple(0, 480, 272));
  EXPECT_EQ(g_Gfx->screenCopyAddr, kVram + 0xCC000);
  EXPECT_EQ(g_Gfx->vramWorkArea, kVram + 0x110000);
  // The area of the screen copy is filled with ones from its first word to its last, while the
  // first word of the work area behind it stays untouched.
  EXPECT_EQ(m.peek<u32>(kVram + 0xCC000), 0xFFFFFFFFu);
  EXPECT_EQ(m.peek<u32>(kVram + 0x110000 - 4), 0xFFFFFFFFu);
  EXPECT_EQ(m.peek<u32>(kVram + 0x110000), 0u);
  // All 512 model and 512 texture records are set up with no file. The calls are sampled at the
  // last model and the first texture, which shows that the loop passes each record's own address.
  ASSERT_EQ(models->count(), 512u);
  ASSERT_EQ(textures->count(), 512u);
  EXPECT_EQ((*models)[511], std::make_tuple(gfx_model_record(gfx(), 511), 0u));
  EXPECT_EQ((*textures)[0], std::make_tuple(gfx_texture_record(gfx(), 0), 0u));
  ASSERT_EQ(registered->count(), 1u);
  EXPECT_EQ((*registered)[0], std::make_tuple(gfx(), 511, 0x08a5ba40u));

  EXPECT_EQ(g_Gfx->fogNear, 10.0f);
  EXPECT_EQ(g_Gfx->fogFar, 1000.0f);
  EXPECT_EQ(g_Gfx->clearFlags, 23u);
  EXPECT_TRUE(same(g_Gfx->baseColour, Vec4{0, 0, 0, 0.5f}));
  ASSERT_EQ(light_values.size(), 3u);
  EXPECT_TRUE(same(light_values[0], Vec4{1, 0, 0, 0}));
  EXPECT_TRUE(same(light_values[1], Vec4{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_TRUE(same(light_values[2], Vec4{0.5f, 0.5f, 0.5f, 1}));
}

// Draws two frames with the sprite in different places and checks both buffers after each flip.
// This shows that drawing and display swap, and that a frame reaches just the buffer of its own
// set.
TEST_F(GfxFrames, AFrameIsDrawnIntoOneBufferWhileTheOtherIsShown) {
  std::vector<u32> waits;  // the return address of each vblank wait
  s32 vblank = 0;
  m.fake(os::sceDisplayIsVblank, [&](Game) -> s32 { return vblank; });
  m.fake(os::sceDisplayWaitVblankStart, [&](Game w) -> s32 {
    // The return address tells which call site waited, so the test can say that the wait came from
    // the flip and not from some other place.
    waits.push_back(w.ctx->ra());
    return 0;
  });
  auto& shown = m.fake(os::sceDisplaySetFrameBuf);
  // The function clears the pointer through which it was called. It therefore runs after the first
  // flip and must not run after the second.
  const u32 movie = m.function<void()>("movie", [](Game) { g_Gfx->postFlipCall = 0; });

  VLM_Gfx_Init_SetDisplayMode(g(), gfx());
  VLM_Ge_SetCallback(g(), gfx(), 0, VLM_GeFinishCB_Timestamp.addr);
  EXPECT_GE(*g_GeCallbackId, 0);
  g_Gfx->frameClearColour = Vec4{0.25f, 0.5f, 0.75f, 0.0f};  // 50, 100, 150
  g_Gfx->postFlipCall = movie;

  // A red sprite from (x, 50) to (x + 40, 80), its vertices in frame memory.
  const auto frame = [&](s32 x, s32 paced) {
    // Slots 0 and 1 of the current set are emptied first, because the previous use of this set
    // left its words there. The slot index then has to be back at 0 before the frame list is
    // begun.
    GeList_CopyFrameContext(g(), 0);
    GeList_CopyFrameContext(g(), 1);
    *g_gfxCtxSlot = 0;
    Gfx_BeginFrameList(g(), gfx());
    // Two vertices of 12 bytes, the opposite corners of one sprite. They are written after the
    // allocation and before the flip, which is when the list that refers to them is run.
    const u32 v = FrameMem_Alloc(g(), 24, 16);
    for (u32 i = 0; i < 2; ++i) {
      m.poke<u32>(v + 12 * i, 0xFF0000FF);
      m.poke<s16>(v + 12 * i + 4, static_cast<s16>(x + 40 * static_cast<s32>(i)));
      m.poke<s16>(v + 12 * i + 6, static_cast<s16>(50 + 30 * i));
      m.poke<s16>(v + 12 * i + 8, 100);
    }
    GeList_DrawArray(g(), ge_current_list(), 6, 0x0080011C, 2, 0, v);
    VLM_Flip_WaitVBlank_SetFrameBuf(g(), gfx(), paced);
  };
  // The buffer keeps 5 bits per channel: 50, 100 and 150 become 6, 12 and 18, which pack to
  // 0x4986. The comparisons below mask off the top bit, which is not part of the colour.
  const u16 clear = 50 >> 3 | (100 >> 3) << 5 | (150 >> 3) << 10, red = 0x1F;

  frame(100, 1);
  // Set 0 drew into the first buffer, while the second was shown; the first flip waits.
  EXPECT_EQ(m.pixel16(kVram, 10, 10) & 0x7FFF, clear);
  // The sprite covers x from 100 to 140 and y from 50 to 80, so (120, 60) lies inside it, and
  // (300, 60) outside shows the clear colour.
  EXPECT_EQ(m.pixel16(kVram, 120, 60) & 0x7FFF, red);
  EXPECT_EQ(m.pixel16(kVram, 300, 60) & 0x7FFF, clear);
  EXPECT_EQ(m.pixel16(kVram + 0x44000, 120, 60), 0);
  ASSERT_EQ(shown.count(), 1u);
  EXPECT_EQ(shown[0], std::make_tuple(kVram + 0x44000, 512, 1, 1));
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0], 0x089e1708u);
  EXPECT_EQ(m.calls<void()>(movie).count(), 1u);
  EXPECT_EQ(*g_FlipCount, 1u);
  EXPECT_EQ(*g_gfxBufferIndex, 1);
  // After the flip the offsets have changed places: the next frame draws at 0x44000 while the one
  // just finished is displayed.
  EXPECT_EQ(*g_DrawVramOffset, 0x44000u);
  EXPECT_EQ(*g_DispVramOffset, 0u);

  vblank = 1;  // no wait when the vblank is on already
  frame(300, 0);
  EXPECT_EQ(m.pixel16(kVram + 0x44000, 320, 60) & 0x7FFF, red);
  EXPECT_EQ(m.pixel16(kVram + 0x44000, 120, 60) & 0x7FFF, clear);
  EXPECT_EQ(m.pixel16(kVram, 120, 60) & 0x7FFF, red);  // the first frame, shown now
  ASSERT_EQ(shown.count(), 2u);
  // The last argument follows the frame's paced value, 1 for the first flip and 0 for this one.
  EXPECT_EQ(shown[1], std::make_tuple(kVram, 512, 1, 0));
  EXPECT_EQ(waits.size(), 1u);
  EXPECT_EQ(m.calls<void()>(movie).count(), 1u);
  EXPECT_EQ(*g_gfxBufferIndex, 0);
  EXPECT_EQ(*g_DrawVramOffset, 0u);
  EXPECT_EQ(*g_DispVramOffset, 0x44000u);
}

TEST_F(GfxCore, TheCallbackRecordNamesTheFinishHandler) {
  std::vector<u32> record;
  m.fake(os::sceGeSetCallback, [&](Game, u32 r) -> s32 {
    // The record is read while the call is running. Its four words are handler and argument for
    // signals, then handler and argument for finish, so the address given must land in the third.
    for (u32 k = 0; k < 4; ++k) record.push_back(m.peek<u32>(r + 4 * k));
    return 3;
  });
  VLM_Ge_SetCallback(g(), gfx(), 0, 0x08804bdc);
  EXPECT_EQ(record, (std::vector<u32>{0, 0, 0x08804bdc, 0}));
  EXPECT_EQ(*g_GeCallbackId, 3);
}

// The constructors are faked to record addresses, so the test sees which members are visited and
// in what order without depending on what construction writes. Several of the tables are walked
// backwards, and the expected lists keep that direction.
TEST_F(GfxCore, StaticConstructionVisitsEveryMemberInOrder) {
  std::vector<u32> vecs, mats;
  m.fake(Vec4_Construct, [&](Game, Vec4P v) { vecs.push_back(v.addr()); });
  m.fake(Mtx_Construct, [&](Game, MtxP x) { mats.push_back(x.addr()); });
  // The step is signed so that a table can also be listed from its last element down. Adding the
  // negative product as an unsigned number wraps round to the right address.
  const auto steps = [](u32 first, s32 step, u32 count) {
    std::vector<u32> out;
    for (u32 i = 0; i < count; ++i) out.push_back(first + static_cast<u32>(step * static_cast<s32>(i)));
    return out;
  };
  const auto join = [](std::initializer_list<std::vector<u32>> parts) {
    std::vector<u32> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };

  // The graphics state: its vectors, and each model and texture record.
  m.spy(steps(0x088082b8, 0x20, 4));
  Gfx_StateCtor(g(), gfx());
  const u32 s = g_Gfx.addr;
  EXPECT_EQ(vecs, (std::vector<u32>{s + 16, s + 32, s + 48, s + 59504, s + 59536}));
  ASSERT_EQ(m.spied.size(), 1024u);
  // The spied addresses are the constructors and destructors of the two record types, 0x20 apart.
  // Construction does the 512 models first and the textures second; destruction takes the two
  // groups in the opposite order.
  EXPECT_EQ(std::count(m.spied.begin(), m.spied.begin() + 512, 0x088082b8u), 512);
  EXPECT_EQ(std::count(m.spied.begin() + 512, m.spied.end(), 0x088082f8u), 512);
  m.spied.clear();
  Gfx_StateDtor(g(), gfx());
  ASSERT_EQ(m.spied.size(), 1024u);
  EXPECT_EQ(std::count(m.spied.begin(), m.spied.begin() + 512, 0x08808318u), 512);
  EXPECT_EQ(std::count(m.spied.begin() + 512, m.spied.end(), 0x088082d8u), 512);

  // The view record: its tables from the last element to the first.
  vecs.clear();
  View_StateCtor(g(), 0x08a7bf30);
  // The parts join without gaps: ten matrices of 64 bytes from +96 end at 736, where the first
  // table of 48 vectors begins. That one ends at 1504 and the second at 2272, so each walk starts
  // 16 bytes below the end of its table.
  EXPECT_EQ(vecs, join({steps(0x08a7bf30, 16, 4), steps(0x08a7bf30 + 1504 - 16, -16, 48),
                        steps(0x08a7bf30 + 2272 - 16, -16, 48)}));
  EXPECT_EQ(mats, steps(0x08a7bf30 + 96, 64, 10));

  // The sound bank set: one vector, then three per record of either kind.
  vecs.clear();
  Sound_BankSetCtor(g(), 0x08a7c930);
  // One vector of its own, then 66 records of each kind with three vectors apiece: 1 + 396 = 397.
  // The first kind takes 160 bytes from +48, so the second begins at 48 + 66 * 160 = 10608, and
  // its first vector is number 1 + 198 = 199.
  ASSERT_EQ(vecs.size(), 1u + 66 * 3 * 2);
  EXPECT_EQ(vecs[0], 0x08a7c930u + 16);
  EXPECT_EQ((std::vector<u32>(vecs.begin() + 1, vecs.begin() + 7)),
            (std::vector<u32>{0x08a7c930 + 48 + 96, 0x08a7c930 + 48 + 112, 0x08a7c930 + 48 + 128,
                              0x08a7c930 + 48 + 160 + 96, 0x08a7c930 + 48 + 160 + 112, 0x08a7c930 + 48 + 160 + 128}));
  EXPECT_EQ(vecs[199], 0x08a7c930u + 10608);
  EXPECT_EQ(vecs.back(), 0x08a7c930u + 10608 + 65 * 64 + 32);

  vecs.clear();
  Gun_GlobalCtor(g(), 0x08a82ee0);
  EXPECT_EQ(vecs, steps(0x08a82ee0 + 48, 16, 6));

  // The multiplayer state: -1 at +28 and nothing else.
  for (u32 i = 0; i < 64; i += 4) m.poke<u32>(0x08a827dc + i, 0xAAAAAAAA);
  Net_StateCtor(g(), 0x08a827dc);
  // The pattern planted beforehand makes a stray write visible in any of the 16 words around the
  // one that is set.
  for (u32 i = 0; i < 64; i += 4) EXPECT_EQ(m.peek<u32>(0x08a827dc + i), i == 28 ? 0xFFFFFFFFu : 0xAAAAAAAAu) << i;

  // The module's matrices, only with (1, 0xFFFF).
  mats.clear();
  // Both arguments have to match. Each of these calls has one of them wrong and must construct
  // nothing.
  Gfx_StaticInit(g(), 0, 0xFFFF);
  Gfx_StaticInit(g(), 1, 0);
  EXPECT_TRUE(mats.empty());
  Gfx_StaticInit(g(), 1, 0xFFFF);
  EXPECT_EQ(mats, join({steps(g_BoneMatrices.addr + 255 * 64, -64, 256),
                        {g_ViewMatrixCopy.addr, g_ProjMatrixCopy.addr, g_ViewProjMatrix.addr}}));

  // Shutdown releases every model record, then every texture record.
  auto& released_models = m.fake(MdlRes_Release);
  auto& released_textures = m.fake(Gfx_ReleaseTextureRecord);
  // Cleared so that the positions checked below count from this release: 511 is the last model and
  // 512 the first texture.
  m.trace.clear();
  Gfx_ReleaseResources(g(), gfx());
  ASSERT_EQ(released_models.count(), 512u);
  ASSERT_EQ(released_textures.count(), 512u);
  EXPECT_EQ(std::get<0>(released_models[1]), gfx_model_record(gfx(), 1));
  EXPECT_EQ(std::get<0>(released_textures[511]), gfx_texture_record(gfx(), 511));
  EXPECT_EQ(m.trace[511], "MdlRes_Release");
  EXPECT_EQ(m.trace[512], "Gfx_ReleaseTextureRecord");
}

TEST_F(GfxCore, EveryFunctionIsRegisteredAtItsAddress) {
  // Ties each function to the address by which other code finds it. A function that is added,
  // renamed or moved needs its row here changed along with its registration.
  const FunctionAt named[] = {
      {0x089dec58, "VLM_Gfx_Init_SetDisplayMode"},
      {0x089df588, "Gfx_InitDefaults"},
      {0x089df744, "VLM_Ge_SetCallback"},
      {0x089e12fc, "Gfx_BeginFrameList"},
      {0x089e0780, "Gfx_SetScreenArea"},
      {0x089df7a0, "Gfx_ApplyMaterial"},
      {0x089dfcb8, "Gfx_SetFogParams"},
      {0x089dfd60, "Gfx_SetFog"},
      {0x089dff38, "Gfx_SetCulling"},
      {0x089dfe30, "Gfx_SetTexWrap"},
      {0x089dfeb4, "Gfx_SetTexFilter"},
      {0x089e0bd8, "Gfx_BindTexture"},
      {0x089e0008, "Gfx_CallPresetList"},
      {0x089e066c, "Gfx_BuildAndCallList"},
      {0x089e11fc, "Gfx_CopyVramRect"},
      {0x089e0fac, "Gfx_SaveScreenCopy"},
      {0x089e10c4, "Gfx_DrawScreenCopy"},
      {0x089e16d0, "VLM_Flip_WaitVBlank_SetFrameBuf"},
      {0x089e4e64, "Gfx_FinishFrameList"},
      {0x089e4ee0, "VLM_Ge_ListEnQueue"},
      {0x089e4f3c, "Gfx_SwapFrameBuffers"},
      {0x089df4c4, "Gfx_ReleaseResources"},
      {0x08807c50, "Gfx_StateCtor"},
      {0x08807d8c, "Gfx_StateDtor"},
      {0x0880757c, "View_StateCtor"},
      {0x088077d4, "View_StateDtor"},
      {0x08807e6c, "Sound_BankSetCtor"},
      {0x08807ffc, "Sound_BankSetDtor"},
      {0x0880801c, "Sound_ManagerCtor"},
      {0x0880803c, "Sound_ManagerDtor"},
      {0x0880805c, "Timer_FrameTimerCtor"},
      {0x0880807c, "Timer_FrameTimerDtor"},
      {0x0880809c, "Obj_TableCtor"},
      {0x088080bc, "Obj_TableDtor"},
      {0x08808170, "Net_StateCtor"},
      {0x0880819c, "Net_StateDtor"},
      {0x088081bc, "Gun_GlobalCtor"},
      {0x088082b8, "Gfx_ModelRecordCtor"},
      {0x088082d8, "Gfx_ModelRecordDtor"},
      {0x088082f8, "Gfx_TextureRecordCtor"},
      {0x08808318, "Gfx_TextureRecordDtor"},
      {0x088069c4, "Sound_BankRecCtor"},
      {0x08806a1c, "Sound_BankSubRecCtor"},
      {0x089e17dc, "Gfx_StaticInit"},
  };
  expect_functions_at(named);
}

}  // namespace
