// 2-D text: measuring and the three alignments, glyph quads and their list words, highlight
// bars and outline, numbers, the shine, styles and palettes, the layout's bounds, and a string
// drawn by the software GE.
#include <algorithm>
#include <array>

#include "game/menu/text/text.h"
#include "tests/game/menu/menu_fixture.h"

namespace {

// Colours are written as alpha, blue, green, red from the top byte down. The frame colour is a
// grey that no test here passes as a text colour, so seeing it in the list proves that the drawing
// put the frame's colour back.
constexpr u32 kWhite = 0xFFFFFFFF, kTextFrameColour = 0xFF808080;

// Font 0: 'A' 5 wide, 'B' 7, 'C' 6 (heights 10, 12, 9); digits 6 wide; the minus sign 4.
class Text : public MenuTest {
 protected:
  // Font 0 gets 96 glyphs indexed by character code minus 32. A GlyphSpec is texel u, texel v,
  // width and height. The unequal sizes are deliberate: with equal widths, a test could not tell
  // which glyph's width had moved the next one or corrected an alignment.
  void SetUp() override {
    MenuTest::SetUp();
    std::vector<GlyphSpec> f(96, GlyphSpec{0, 0, 6, 8});
    f['A' - 32] = {10, 20, 5, 10};
    f['B' - 32] = {20, 20, 7, 12};
    f['C' - 32] = {30, 20, 6, 9};
    // 13 is the minus sign's index, 45 - 32, and the digits below start at 16, which is 48 - 32.
    f[13] = {40, 0, 4, 8};
    // Each digit has its own texel u, 50 + 8 x digit, so a test can tell which digit was drawn
    // from its vertex alone: 3 gives 74 and 5 gives 90.
    for (u16 d = 0; d < 10; ++d) f[16 + d] = {static_cast<u16>(50 + 8 * d), 0, 6, 8};
    plant_font(0, f);
    *g_FrameBaseColor = kTextFrameColour;
  }
  // The x of each glyph quad's first vertex and the quads' widths.
  std::vector<std::array<s16, 4>> quads(const DrawnBlock& b) const {
    // A glyph is two vertices, its opposite corners, so quad i uses vertices 2i and 2i + 1. In a
    // vertex, elements 0 and 1 are the texel position and 2 and 3 the screen position. Each result
    // is x, y, width, height, the sizes being the differences of the corners.
    std::vector<std::array<s16, 4>> out;
    for (size_t i = 0; i < b.prims.size(); ++i) {
      const auto a = sprite_vertex(b.vertices, 2 * static_cast<s32>(i)),
                 c = sprite_vertex(b.vertices, 2 * static_cast<s32>(i) + 1);
      out.push_back({a[2], a[3], static_cast<s16>(c[2] - a[2]), static_cast<s16>(c[3] - a[3])});
    }
    return out;
  }
};

// A gap stands between glyphs but not after the last: 5 + 7 + 6 plus two gaps is 20. The same sum
// makes an empty string -1, and callers have to expect that value.
TEST_F(Text, MeasuringSumsWidthsWithOneGapAndAligns) {
  EXPECT_EQ(Text_MeasureWidth(g(), 0, 0, str("ABC")), 20);
  EXPECT_EQ(Text_MeasureWidth(g(), 0, 0, str("")), -1);
  // 'B' is 7 wide and 7 x 1.5 is 10.5, which comes out as the whole number 10 with no gap pixel
  // included.
  EXPECT_EQ(Text_GlyphAdvance(g(), 0, 0, 'B' - 32, 1.5f), 10);
  GuestFrame f(g());
  const Ptr<s16> x = f.alloc<s16>(), w = f.alloc<s16>(), h = f.alloc<s16>();
  const Ptr<u32> list = f.alloc<u32>(128);
  struct Case {
    u8 align;
    s16 x;
  };
  // Align 1 moves x left by half the width, 100 - 10 = 90. Align 2 subtracts the whole width and
  // adds back the last glyph's, 100 - 20 + 6 = 86, so x is where the last glyph starts, not where
  // the text ends.
  for (const Case c : {Case{0, 100}, Case{1, 90}, Case{2, 86}}) {
    *x = 100;
    // x is both input and output, which is why the loop sets it again for each case. The result is
    // the number of glyphs, and the y pointer may be null.
    EXPECT_EQ(Text_Measure(g(), 0, str("ABC"), x, Ptr<s16>(), w, h, 0, c.align, list), 3);
    EXPECT_EQ(*x, c.x) << "align " << int(c.align);
    EXPECT_EQ(*w, 20);
    EXPECT_EQ(*h, 12);
    // The list receives the guest address of each glyph's record, 12 bytes apart in the font's
    // table, and not its character code.
    EXPECT_EQ(list[1], *g_FontGlyphTables[0] + 12 * ('B' - 32));
  }
  *x = 100;
  EXPECT_EQ(Text_Measure(g(), 0, str(""), x, Ptr<s16>(), w, h, 0, 2, list), 0);
  EXPECT_EQ(*w, -1);
  EXPECT_EQ(*h, 0);
  EXPECT_EQ(*x, 101);  // width -1 aligned; there is no last glyph to add
}

TEST_F(Text, AStringIsOneSpriteAGlyphBetweenItsColourAndTheFrameColour) {
  // mark() notes the current end of the display list, and words_from and blocks_from decode what
  // was added after it, so each check sees only its own drawing.
  const u32 from = mark();
  Text_DrawString(g(), 0, 0, str("ABC"), 0, 100, 40, 0, 0, 0xFF00FF00);
  const auto words = words_from(from);
  ASSERT_GE(words.size(), 4u);
  // A colour takes two list words: command 0x55 carries the low 24 bits and 0x58 the alpha.
  // 0xFF00FF00 therefore becomes 0x5500FF00 and 0x580000FF.
  EXPECT_EQ(words[0], 0x5500FF00u);  // the string's colour first, the frame's last
  EXPECT_EQ(words[1], 0x580000FFu);
  EXPECT_EQ(words[words.size() - 2], 0x55000000u | (kTextFrameColour & 0xFFFFFF));
  EXPECT_EQ(words.back(), 0x580000FFu);
  const auto blocks = blocks_from(from);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].vtype, kVtypeSprite);
  EXPECT_EQ(blocks[0].prims, std::vector<u32>(3, kPrimSprites2));
  // Each glyph starts one pixel after the previous one ends: 100 + 5 + 1 = 106, then 106 + 7 + 1 =
  // 114. All three share the top y of 40 whatever their heights.
  EXPECT_EQ(quads(blocks[0]), (std::vector<std::array<s16, 4>>{{100, 40, 5, 10}, {106, 40, 7, 12}, {114, 40, 6, 9}}));
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 2)[0], 20);  // texel u of 'B'
  ASSERT_EQ(materials.size(), 1u);
  EXPECT_EQ(materials[0], std::make_tuple(s32{*k_TextStyleMaterials[0]}, 6));

  // With align 2 the string starts at 86 and its third glyph lands on 100, the x that was passed.
  const u32 right = mark();
  Text_DrawString(g(), 0, 0, str("ABC"), 0, 100, 40, 0, 2, kWhite);
  EXPECT_EQ(quads(blocks_from(right)[0])[0][0], 86);
  EXPECT_EQ(quads(blocks_from(right)[0])[2][0], 100);
}

TEST_F(Text, HighlightWidensQuadsAddsBarsAndTakesTheHighlightPalette) {
  const Ptr<TextGeBlock> t = text_ge_block(g());
  struct Case {
    s8 style;
    u32 normal, highlight;
  };
  // The style chooses the pair of palettes and the highlight flag chooses within the pair. Both
  // styles must give the same geometry, so only the palette differs between the cases.
  for (const Case c : {Case{0, t->fontPalette, t->fontPaletteInverted}, Case{1, t->stylePalette, t->styleHighlight}}) {
    const u32 from = mark();
    Text_DrawString(g(), 0, 0, str("ABC"), c.style, 100, 40, kTextHighlight, 0, kWhite);
    const auto blocks = blocks_from(from);
    // The bars come in a block of their own before the glyphs, because they have no texel
    // coordinates and so use another vertex type.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].vtype, kVtypeLine);
    EXPECT_EQ(blocks[0].prims, std::vector<u32>(2, kPrimSprites2));
    const u32 bars = blocks[0].vertices;
    // A bar vertex is 6 bytes with x at offset 0 and y at offset 2. Two vertices make one bar.
    const auto bar = [&](s32 k) {
      return std::array<s16, 2>{m.peek<s16>(bars + 6 * k), m.peek<s16>(bars + 6 * k + 2)};
    };
    // The bars close the highlight at its ends: the last quad ends at 114 + 7 = 121, where the
    // right bar starts, and the left bar runs from 98 to the text's 100. Both are 12 high, the
    // height of the tallest glyph.
    EXPECT_EQ(bar(0), (std::array<s16, 2>{121, 40}));
    EXPECT_EQ(bar(1), (std::array<s16, 2>{122, 52}));
    EXPECT_EQ(bar(2), (std::array<s16, 2>{98, 40}));
    EXPECT_EQ(bar(3), (std::array<s16, 2>{100, 52}));
    // Each quad is one pixel wider than its glyph, which fills the gap: 100 + 6 = 106 is where 'B'
    // begins. Without it the highlight would show a stripe between letters.
    EXPECT_EQ(quads(blocks[1]), (std::vector<std::array<s16, 4>>{{100, 40, 6, 10}, {106, 40, 8, 12}, {114, 40, 7, 9}}));
    const auto words = words_from(from);
    // The word 0xB0 carries the low 24 bits of the palette's address. Counting one for the
    // highlight palette and none for the normal one proves that the palette was exchanged, not
    // loaded on top.
    EXPECT_EQ(std::count(words.begin(), words.end(), 0xB0000000u | ge_lo24(c.highlight)), 1);
    EXPECT_EQ(std::count(words.begin(), words.end(), 0xB0000000u | ge_lo24(c.normal)), 0);
  }
  const u32 from = mark();
  Text_DrawString(g(), 0, 0, str("A"), 0, 100, 40, kTextOutline, 0, kWhite);
  const auto blocks = blocks_from(from);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].prims, (std::vector<u32>{kPrimLineStrip5, kPrimSprites2}));
  const u32 o = blocks[0].vertices;
  // 'A' covers 100 to 105 by 40 to 50. The outline stands 4 pixels left, 3 right, 2 above and 1
  // below that. The first five points close the box as a line strip, and the last two are a
  // one-pixel sprite at its bottom right corner.
  const s16 corners[7][2] = {{96, 38}, {108, 38}, {108, 51}, {96, 51}, {96, 38}, {108, 51}, {109, 52}};
  for (s32 k = 0; k < 7; ++k) {
    EXPECT_EQ(m.peek<s16>(o + 6 * k), corners[k][0]) << k;
    EXPECT_EQ(m.peek<s16>(o + 6 * k + 2), corners[k][1]) << k;
  }
}

TEST_F(Text, NumbersDrawSignThenDigitsMostSignificantFirst) {
  struct Case {
    s32 value;
    u8 align;
    std::vector<std::array<s16, 2>> glyphs;  // x, texel u
  };
  // Glyphs advance by width plus one: for -305 at align 0 the sign takes x from 200 to 205, then
  // each digit adds 7. Centring counts a gap after each glyph, so 42 moves left by half of 14 to
  // 193 and 0 by half of 7, rounded up, to 196. Zero still draws one digit.
  const Case cases[] = {
      {-305, 2, {{178, 40}, {183, 74}, {190, 50}, {197, 90}}},
      {-305, 0, {{200, 40}, {205, 74}, {212, 50}, {219, 90}}},
      {0, 1, {{196, 50}}},
      {42, 1, {{193, 82}, {200, 66}}},
  };
  for (const Case& c : cases) {
    const u32 from = mark();
    Text_DrawGlyphRun(g(), 0, 0, c.value, 0, 200, 10, c.align, kWhite);
    const auto blocks = blocks_from(from);
    ASSERT_EQ(blocks.size(), 1u);
    // The count is asserted first because the loop below reads two vertices for each expected
    // glyph.
    ASSERT_EQ(blocks[0].prims.size(), c.glyphs.size()) << c.value;
    for (size_t i = 0; i < c.glyphs.size(); ++i) {
      const auto v = sprite_vertex(blocks[0].vertices, 2 * static_cast<s32>(i));
      EXPECT_EQ(v[2], c.glyphs[i][0]) << c.value << " glyph " << i;
      EXPECT_EQ(v[0], c.glyphs[i][1]) << c.value << " glyph " << i;
    }
  }
}

TEST_F(Text, TheShineBlendsTheTwoColoursAcrossTheString) {
  const u32 from = mark();
  // With the same colour at both ends the blend must return it at any phase, so 0.7 is an
  // arbitrary choice. The shine uses a fan of four coloured vertices for each glyph, 12 for the
  // three.
  Text_DrawStringEx(g(), 0, 0, str("ABC"), 0, 100, 40, 0, 0, 0.7f, 0x80402010, 0x80402010);
  auto blocks = blocks_from(from);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].vtype, kVtypeColour);
  EXPECT_EQ(blocks[0].prims, std::vector<u32>(3, kPrimFan4));
  for (s32 k = 0; k < 12; ++k) EXPECT_EQ(colour_vertex(blocks[0].vertices, k).colour, 0x80402010u) << k;

  // From black to white at phase 0: weight 2 x (X - x0) / 40 at each edge.
  const u32 from2 = mark();
  // The 40 in the weight is twice the string's width of 20. 0x64 is 100 in all four channels, so
  // the expected bytes can be read as percentages, and alpha is blended like the other channels.
  Text_DrawStringEx(g(), 0, 0, str("ABC"), 0, 100, 40, 0, 0, 0.0f, 0x00000000, 0x64646464);
  blocks = blocks_from(from2);
  const auto v = [&](s32 k) { return colour_vertex(blocks[0].vertices, k); };
  EXPECT_EQ(v(0).colour, 0u);
  EXPECT_EQ(v(1).x, 105);
  EXPECT_EQ(v(1).colour, 0x19191919u);  // 100 x 2 x 5 / 40 = 25
  EXPECT_EQ(v(3).colour, 0u);
  // Vertex 4 is the first of the second glyph. It continues from the string's left edge and not
  // from its own: 100 x 2 x 6 / 40 = 30.
  EXPECT_EQ(v(4).x, 106);
  EXPECT_EQ(v(4).colour, 0x1E1E1E1Eu);  // 30
}

TEST_F(Text, BadFontsStylesAndLongStringsAreBounded) {
  // A font or style out of range, a negative style or a null string has to leave the list
  // untouched, not even setting a colour. Style 5 and font 7 are the first values past their
  // tables.
  const u32 from = mark();
  Text_DrawString(g(), 0, 7, str("A"), 0, 100, 40, 0, 0, kWhite);
  Text_DrawString(g(), 0, 0, str("A"), 5, 100, 40, 0, 0, kWhite);
  Text_DrawString(g(), 0, 0, str("A"), -1, 100, 40, 0, 0, kWhite);
  Text_DrawString(g(), 0, 0, Ptr<const char>(), 0, 100, 40, 0, 0, kWhite);
  Text_DrawGlyphRun(g(), 0, 9, 5, 0, 100, 40, 0, kWhite);
  EXPECT_EQ(mark(), from);
  EXPECT_EQ(Text_GlyphAdvance(g(), 0, 7, 0, 1.0f), 0);

  // Drawing stops at 128 glyphs while measuring goes on to the end of the string, 200 x 6 - 1 =
  // 1199. A string over the limit therefore measures wider than what is drawn.
  Text_DrawString(g(), 0, 0, str(std::string(200, 'A')), 0, 0, 40, 0, 0, kWhite);
  const auto blocks = blocks_from(from);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].prims.size(), 128u);
  EXPECT_EQ(Text_MeasureWidth(g(), 0, 0, str(std::string(200, 'A'))), 200 * 6 - 1);
}

TEST_F(Text, TheGeDrawsTheGlyphsFromAPlantedFontTexture) {
  constexpr u32 kTexture = 0x09300000, kVram = 0x04000000;
  // Four bits a texel means two texels in a byte, so 0x11 is index 1 twice. Only palette entry 1
  // is white, which turns each glyph into a solid rectangle whose edges can be tested pixel by
  // pixel.
  for (u32 i = 0; i < 64 * 32 / 2; ++i) m.poke<u8>(kTexture + i, 0x11);  // every texel index 1
  const Ptr<TextGeBlock> t = text_ge_block(g());
  for (u32 i = 0; i < 16; ++i) m.poke<u32>(t->fontPalette + 4 * i, i == 1 ? 0xFFFFFFFF : 0);
  m.use_software_ge();
  const GeListP l = list();
  // The drawing under test adds neither a target nor a texture image here, so the test puts both
  // into the list first, and the order matters because the GE runs the words in sequence.
  GeList_DrawBuffer(g(), l, 1, 0, 512);
  GeList_TexMode(g(), l, 4, 0, 0, 0);
  GeList_TexImage(g(), l, 0, 64, 32, 64, kTexture);
  GeList_ClutMode(g(), l, 3, 0, 0xFF, 0);
  GeList_TexFunc(g(), l, 3, 1);  // replace
  Text_DrawString(g(), 0, 0, str("AB"), 0, 100, 40, 0, 0, kWhite);
  // The list must be ended before it is run, and the pixels exist only after the run.
  GeList_EmitFinish(g(), l, 0);
  m.run_ge_list(l->start);
  // The mask drops the top bit of the 16-bit pixel, leaving the three five-bit colours.
  const auto at = [&](s32 x, s32 y) { return m.pixel16(kVram, x, y) & 0x7FFF; };
  // The points are the outermost pixels of each glyph: 'A' fills x 100 to 104 and y 40 to 49, 'B'
  // x 106 to 112 and y 40 to 51. The dark points lie just outside, among them column 105, the gap
  // between the two.
  for (auto [x, y] : {std::pair{100, 40}, {104, 49}, {106, 40}, {112, 51}})
    EXPECT_EQ(at(x, y), 0x7FFF) << x << "," << y;
  for (auto [x, y] : {std::pair{99, 40}, {105, 44}, {104, 50}, {113, 44}}) EXPECT_EQ(at(x, y), 0) << x << "," << y;
}

}  // namespace
