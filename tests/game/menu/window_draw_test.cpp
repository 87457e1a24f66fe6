// Window drawing: the nine-piece frame's cells and colours, the accent strip, the bar, boxes and
// rectangles, the opening box by anim, highlight strips and the static panels' labels.
#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/engine/resources/res_registry.h"
#include "game/menu/text/sprite_text.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/list/list_window.h"
#include "game/menu/window/window_draw.h"
#include "game/mission/menu/control_map.h"
#include "game/mission/mission.h"
#include "tests/game/menu/menu_fixture.h"

namespace {

// The two numbers are handles that the faked resource lookup returns. They differ so that the list
// of bound textures shows which resource was asked for.
constexpr s32 kSheetTexture = 7, kFontTexture = 8;
// The window record and its items live at fixed guest addresses, so a test has one record at a
// time: building another overwrites the first, and older pointers then see the new values.
constexpr u32 kRecord = 0x09700000, kItems = 0x09710000;

struct DrawnText {
  std::string text;
  s16 x, y;
  u32 colour;
};

class WindowDraw : public MenuTest {
 protected:
  // The fixture replaces resource lookup, label lookup and text drawing, so the list words that
  // remain come from the window shapes alone and a block count is not disturbed by text.
  void SetUp() override {
    MenuTest::SetUp();
    m.fake(Res_GetById, [](Game, s32 id) -> u32 { return id == 80 ? kSheetTexture : id == 70 ? kFontTexture : 0; });
    // A label's text contains its number, so a captured text tells which label id was asked for.
    m.fake(MMES_String, [this](Game, s32 i) -> u32 { return str("label" + std::to_string(i)).addr(); });
    // The text is copied into a std::string during the call, so later changes to guest memory
    // cannot alter what was captured.
    m.fake(Text_DrawString, [this](Game, u32, u8, Ptr<const char> t, s8, s16 x, s16 y, u8, u8, u32 colour) {
      texts.push_back({t.host(), x, y, colour});
    });
  }
  // The rectangle (x, y, width, height) of each sprite of a block.
  std::vector<std::array<s16, 4>> rects(const DrawnBlock& b) const {
    // A sprite has two corner vertices; the size is the second corner minus the first. Sprites
    // keep the order in which they were drawn, and the tests rely on it.
    std::vector<std::array<s16, 4>> out;
    for (size_t i = 0; i < b.prims.size(); ++i) {
      const auto a = sprite_vertex(b.vertices, 2 * static_cast<s32>(i)),
                 c = sprite_vertex(b.vertices, 2 * static_cast<s32>(i) + 1);
      out.push_back({a[2], a[3], static_cast<s16>(c[2] - a[2]), static_cast<s16>(c[3] - a[3])});
    }
    return out;
  }
  // The colour set last among the words (0x55 its RGB, 0x58 its alpha).
  static u32 colour_in(const std::vector<u32>& words) {
    // Colour state holds until it is set again, so a later word replaces an earlier one. A list
    // with no colour word gives 0. To get an earlier colour, pass only the words up to the
    // primitive of interest.
    u32 rgb = 0, alpha = 0;
    for (const u32 w : words) {
      if ((w >> 24) == 0x55) rgb = w & 0xFFFFFF;
      if ((w >> 24) == 0x58) alpha = w & 0xFF;
    }
    return (alpha << 24) | rgb;
  }
  // The whole record is cleared before the given fields are set, so nothing is left from an
  // earlier window. Font 10 and row height 13 are fixed here, and the expected row positions in
  // the tests are computed from them.
  WindowRecordP record(s16 x, s16 y, s16 w, s16 h, s8 state, u32 flags = 0) {
    const WindowRecordP r(kRecord);
    *r = WindowRecord{};
    r->x = x, r->y = y, r->width = w, r->height = h, r->state = state, r->flags = flags;
    r->font = 10, r->row_h = 13;
    return r;
  }
  // Call this after record(), which clears the item pointer and the count. The count is stored in
  // a byte, so it cannot exceed 255 rows.
  void items(WindowRecordP r, const std::vector<std::array<s32, 3>>& rows) {  // group, label, flags
    r->items = kItems;
    r->count = static_cast<u8>(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const WndItemRowP it = window_item(r, static_cast<s32>(i));
      *it = WndItemRow{};
      it->group = static_cast<u16>(rows[i][0]);
      it->label = rows[i][1];
      it->flags = static_cast<u32>(rows[i][2]);
    }
  }
  std::vector<DrawnText> texts;
};

TEST_F(WindowDraw, AFrameIsNineCellsWithTheMiddleStretched) {
  const u32 from = mark();
  Menu_DrawFrame(g(), 20, 30, 200, 100, 0, 0);
  const auto blocks = blocks_from(from);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].vtype, kVtypeSprite);
  // Cells run left to right and then top to bottom. The corners stay 8 by 8 and the middle takes
  // what is left: 200 - 16 = 184 across and 100 - 16 = 84 down.
  EXPECT_EQ(rects(blocks[0]), (std::vector<std::array<s16, 4>>{{20, 30, 8, 8},
                                                               {28, 30, 184, 8},
                                                               {212, 30, 8, 8},
                                                               {20, 38, 8, 84},
                                                               {28, 38, 184, 84},
                                                               {212, 38, 8, 84},
                                                               {20, 122, 8, 8},
                                                               {28, 122, 184, 8},
                                                               {212, 122, 8, 8}}));
  // The centre cell stretches the whole centre piece.
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 8)[0], 8);
  // Vertices 8 and 9 are the corners of the fifth cell. Its texels run from u 8 to u 24, so 16
  // texels are spread over 184 pixels and not repeated.
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 9)[0], 24);
  EXPECT_EQ(colour_in(words_from(from)), kFrameColour);
  // One texture and one material serve all nine cells, so both are set just once for a frame.
  EXPECT_EQ(textures, std::vector<s32>{kSheetTexture});
  EXPECT_EQ(materials, (std::vector<std::tuple<s32, s32>>{{2, 6}}));
}

TEST_F(WindowDraw, AFrameSmallerThanItsCornersHasAnEmptyMiddle) {
  const u32 from = mark();
  Menu_DrawFrame(g(), 0, 0, 10, 12, 1, 0);
  // The middle would be 10 - 16 = -6 wide and is clamped to 0, so a negative size does not turn
  // the sprite over. The frame then covers 16 pixels across although 10 were asked for.
  const auto r = rects(blocks_from(from)[0]);
  EXPECT_EQ(r[0], (std::array<s16, 4>{0, 0, 8, 8}));
  EXPECT_EQ(r[1], (std::array<s16, 4>{8, 0, 0, 8}));
  EXPECT_EQ(r[2], (std::array<s16, 4>{8, 0, 8, 8}));                  // the right column keeps its own width
  EXPECT_EQ(r[4][3], 0);                                              // 12 - 16 is drawn as 0
  EXPECT_EQ(sprite_vertex(blocks_from(from)[0].vertices, 0)[1], 32);  // kind 1's pieces
}

TEST_F(WindowDraw, FrameColoursAndTheAccentStrip) {
  struct Case {
    u32 flags;
    u32 frame, strip;  // strip 0: none
  };
  // The flags change different things: tint and darkening change the colour bytes, translucency
  // the alpha, and that of the strip too. When both accents are set, crimson wins over sky.
  const Case cases[] = {
      {0, 0xFF7F7F7F, 0},
      {kWndTintedFrame, 0xFF647F6E, 0},
      {kWndTranslucent, 0x7F7F7F7F, 0},
      {kWndDarkened, 0xFF4E4E4E, 0},  // 0x7F / 2 + 0x7F / 8
      {kWndAccentCrimson | kWndAccentSky, 0xFF7F7F7F, 0xFF220B83},
      {kWndAccentSky | kWndTranslucent, 0x7F7F7F7F, 0x7FFB854F},
  };
  for (const Case& c : cases) {
    const u32 from = mark();
    Menu_DrawFrame(g(), 20, 30, 200, 100, 0, c.flags);
    const auto blocks = blocks_from(from);
    ASSERT_EQ(blocks.size(), c.strip != 0 ? 2u : 1u) << std::hex << c.flags;
    const auto words = words_from(from);
    // The frame's colour is the last one set before the first primitive, while the strip's is the
    // last of all. Cutting the words there lets one helper read both.
    const auto frame_prims = std::find(words.begin(), words.end(), kPrimSprites2);
    EXPECT_EQ(colour_in(std::vector<u32>(words.begin(), frame_prims)), c.frame) << std::hex << c.flags;
    if (c.strip == 0) continue;
    EXPECT_EQ(colour_in(words), c.strip) << std::hex << c.flags;
    // The strip is placed from the window's edges: 20 + 7 and 30 + 3 at the top left, 20 + 200 -
    // 19 and 30 + 7 at the bottom right. Its vertices are 6 bytes, so the second starts at offset
    // 6.
    EXPECT_EQ(load<s16>(blocks[1].vertices), 27);
    EXPECT_EQ(load<s16>(blocks[1].vertices + 2), 33);
    EXPECT_EQ(load<s16>(blocks[1].vertices + 6), 201);
    EXPECT_EQ(load<s16>(blocks[1].vertices + 8), 37);
    EXPECT_EQ(blocks[1].prims, std::vector<u32>{kPrimSprites2});
  }
  // Dimming is shared message state and not part of the window, so it acts on each frame drawn
  // while it is set. The flag lets a single window keep its full alpha.
  g_MesState->dim = 1;  // dimming halves the alpha, unless exempt
  u32 from = mark();
  Menu_DrawFrame(g(), 0, 0, 50, 50, 0, 0);
  EXPECT_EQ(colour_in(words_from(from)), 0x7F7F7F7Fu);
  from = mark();
  Menu_DrawFrame(g(), 0, 0, 50, 50, 0, kWndDimExempt);
  EXPECT_EQ(colour_in(words_from(from)), 0xFF7F7F7Fu);
}

TEST_F(WindowDraw, BarsBoxesAndRectangles) {
  u32 from = mark();
  Menu_DrawBar(g(), 10, 20, 100, 0, 1, 1);
  auto blocks = blocks_from(from);
  // A bar is one row of three cells with a fixed height of 16. Its ends are 8 wide and the middle
  // is 100 - 16 = 84.
  EXPECT_EQ(rects(blocks[0]), (std::vector<std::array<s16, 4>>{{10, 20, 8, 16}, {18, 20, 84, 16}, {102, 20, 8, 16}}));
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 0)[1], 80);  // kind 1: rows 24..26
  EXPECT_EQ(colour_in(words_from(from)), kBarTranslucent);
  struct Case {
    s8 child;
    s16 width;
  };
  // A row with a child loses 8 pixels at its right end, 100 - 8 = 92. -1 means no child and keeps
  // the full width.
  for (const Case c : {Case{5, 92}, Case{-1, 100}}) {
    from = mark();
    Menu_FillRect(g(), 10, 20, 100, 16, c.child, 0xFF0000FF, 0);
    blocks = blocks_from(from);
    EXPECT_EQ(rects(blocks[0])[0], (std::array<s16, 4>{10, 20, c.width, 16}));
    EXPECT_EQ(colour_in(words_from(from)), 0xFF0000FFu);
  }
  // The rectangle unbinds the texture, since otherwise the texture bound before it would show
  // through its colour.
  EXPECT_EQ(textures.back(), kNoTexture);
  from = mark();
  Menu_DrawIcon(g(), 1, 2, 3, 4, 0);
  EXPECT_EQ(rects(blocks_from(from)[0])[0], (std::array<s16, 4>{1, 2, 3, 4}));
  EXPECT_EQ(colour_in(words_from(from)), kBoxColour);
}

TEST_F(WindowDraw, TheBackIsABoxGrowingByAnimAndTheFrameOnceOpen) {
  struct Case {
    s8 state;
    s16 anim;
    std::array<s16, 4> box;
  };
  // 200 x 100 at (20, 30): anim 0 is (196 x K3) by 8, anim 3 the whole inside.
  for (const Case c :
       {Case{0, 0, {20 + 100 - 24, 30 + 50 - 4, 49, 8}}, Case{6, 3, {20 + 100 - 98, 30 + 50 - 48, 196, 96}}}) {
    const WindowRecordP w = record(20, 30, 200, 100, c.state);
    w->anim = c.anim;
    const u32 from = mark();
    Menu_DrawWindowBack(g(), w);
    const auto blocks = blocks_from(from);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(rects(blocks[0]), (std::vector<std::array<s16, 4>>{c.box})) << "anim " << c.anim;
    EXPECT_EQ(colour_in(words_from(from)), kBoxColour);
  }
  // In the active state the growing box gives way to the frame, recognised by its nine cells. The
  // anim value plays no part in telling them apart here.
  const u32 from = mark();
  Menu_DrawWindowBack(g(), record(20, 30, 200, 100, kWndStateActive));
  EXPECT_EQ(blocks_from(from)[0].prims.size(), 9u);
}

TEST_F(WindowDraw, HighlightStripsStandBehindColouredRows) {
  const WindowRecordP w = record(20, 30, 200, 100, kWndStateActive);
  // The rows cover a group gap, a hidden row and two colour selections. Three strips are expected
  // because the hidden row is passed over, yet its height still counts for the rows below it.
  items(w, {{13, 0, 0x1000}, {0, 1, kItemHidden}, {0, 2, 0x3000}, {0, 3, 0x2000}});
  const u32 from = mark();
  Menu_DrawHighlightStrips(g(), w);
  const auto blocks = blocks_from(from);
  ASSERT_EQ(blocks.size(), 3u);
  // y0 = 43; margin (13 - 10 - 1) >> 1 = 1; group 13 adds 3, the hidden row keeps its place.
  EXPECT_EQ(rects(blocks[0])[0], (std::array<s16, 4>{24, 45, 188, 12}));
  // The first row is 13 high plus 3 for group 13, so what follows starts 16 lower. The hidden row
  // takes another 13, which puts the second strip at 45 + 29 = 74 and the third at 87.
  EXPECT_EQ(rects(blocks[1])[0][1], 45 + 16 + 13);
  EXPECT_EQ(rects(blocks[2])[0][1], 45 + 16 + 26);
  const auto words = words_from(from);
  // Each strip sets its own alpha, so the alpha words are gathered in drawing order. The middle
  // row has the other colour selection and so a different alpha.
  std::vector<u32> alphas;
  for (const u32 word : words)
    if ((word >> 24) == 0x58) alphas.push_back(word & 0xFF);
  EXPECT_EQ(alphas, (std::vector<u32>{0x3F, 0x32, 0x3F}));  // quartered
  const u32 none = mark();
  Menu_DrawHighlightStrips(g(), record(20, 30, 200, 100, kWndStateOpening));
  EXPECT_TRUE(blocks_from(none).empty());
}

TEST_F(WindowDraw, StaticPanelsCentreTheirLabels) {
  WindowRecordP w = record(20, 30, 200, 100, 0, kWndAltColour);
  // The second row has no label and draws nothing, while the third is drawn in spite of its hidden
  // flag: these panels look at the label only. Three rows of 13 give the 39 used in the centring.
  items(w, {{0, 4, 0}, {0, -1, 0}, {0, 6, kItemHidden}});
  Menu_DrawFramedLabels(g(), w);
  // ty = 50 + 30 - 2 - (39 >> 1) = 59; the row without a label keeps its place.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "label4");
  // Labels start 10 pixels inside the window's left edge, and the second text is two rows lower, 2
  // x 13 = 26, because the empty row between them counts.
  EXPECT_EQ(texts[0].x, 30);
  EXPECT_EQ(texts[0].y, 59);
  EXPECT_EQ(texts[1].y, 59 + 26);
  EXPECT_EQ(texts[0].colour, kWndColourAlt);
  // Captured texts accumulate over calls, so they are cleared before each one; otherwise index 0
  // would still be the previous panel's label.
  texts.clear();
  w->flags = kWndTranslucent;
  Menu_DrawBarLabelsLow(g(), w);
  // This panel sets its labels 16 pixels in and 5 pixels higher than the framed one. The
  // translucent flag shows up as the smaller alpha in the text colour.
  EXPECT_EQ(texts[0].x, 36);
  EXPECT_EQ(texts[0].y, 54);
  EXPECT_EQ(texts[0].colour, 0x64120800u);
  texts.clear();
  // The title is a guest pointer to a string in the record, not a label number, so it does not
  // pass through the label lookup. It is drawn 5 pixels right of and 1 below the window's corner.
  w->title_text = str("Title").addr();
  Menu_DrawFramedTitle(g(), w);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Title");
  EXPECT_EQ(texts[0].x, 25);
  EXPECT_EQ(texts[0].y, 31);
  EXPECT_EQ(textures.back(), kFontTexture);
}

TEST_F(WindowDraw, TextWidthAddsOnePixelAfterEachGlyph) {
  // The glyphs go into font slot 3, which is the slot that window font number 10 reads.
  plant_font(3, std::vector<GlyphSpec>(96, GlyphSpec{0, 0, 6, 8}));
  // The last glyph is followed by its pixel too, so three glyphs of 6 give 21 where gaps between
  // glyphs alone would give 20. An empty string is therefore 0 here and not -1.
  EXPECT_EQ(Menu_TextWidth(g(), 10, str("abc"), 1.0f), 3 * (6 + 1));
  EXPECT_EQ(Menu_TextWidth(g(), 10, str(""), 1.0f), 0);
}

// The frame picture: the WND_BG row's picture, bound through a view of its resource, drawn
// with its sprite's texture at (x, y + 8); a row past the table or a missing picture draws nothing.
class CsdFrame : public WindowDraw {
 protected:
  // Guest addresses for the background table, its archive entry, the picture and one part of it.
  // They are far enough apart that the planted bytes do not overlap.
  static constexpr u32 kBgTable = 0x09720000, kBgEntry = 0x09721000, kPicture = 0x09722000, kPart = 0x09723000;
  void SetUp() override {
    WindowDraw::SetUp();
    // This replaces the base fixture's lookup, so the frame sheet and the font resolve to 0 in
    // these tests and only the background table can be found.
    m.fake(Res_GetById, [](Game, s32 id) -> u32 { return id == kWndBgResource ? kBgTable : 0; });
    m.fake(CDI_EntryById, [](Game, CdiRegistryP, s32 id) -> CdiEntryP {
      return id == kWndBgResource ? CdiEntryP(kBgEntry) : CdiEntryP();
    });
    // The entry's size is the only bound on the table: 4 bytes of header and 12 for each row, so
    // 28 bytes hold rows 0 and 1, and row 2 is the first one outside.
    m.poke<u32>(kBgEntry + 20, 4 + 12 * 2);  // two rows
    // Row 1: a base name that fills its ten bytes (no NUL of its own), sprite 4.
    for (u32 i = 0; i < 10; ++i) m.poke<char>(kBgTable + 4 + 12 + i, "frame_wide"[i]);
    // A row is ten bytes of name followed by a 16-bit sprite number. As a full name runs right up
    // to that number, reading it as an ordinary C string would take in the 4 as well.
    m.poke<s16>(kBgTable + 4 + 12 + 10, 4);
    // The lookup knows a single file, and it keeps each name asked for, which shows that the
    // extension is added after the name has been cut at ten characters.
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) -> u32 {
      names.emplace_back(name.host());
      return names.back() == "frame_wide.csd" ? kPicture : 0;
    });
    m.fake(ResTable_Init);
    m.fake(ResTable_Bind, [this](Game, ResPackViewP, u32 resource) { bound = resource; });
    // Byte 64 of the part is the index of its texture within the picture. The fake below answers
    // 100 + index, so index 3 must lead to texture 103 being bound.
    m.poke<u8>(kPart + 64, 3);
    m.fake(ResPack_GetRecord,
           [](Game, ResPackViewP, s32 entry, s32 part) -> u32 { return entry == 4 && part == 0 ? kPart : 0; });
    m.fake(ResTable_GetResource, [](Game, ResPackViewP, s32 index) -> s16 { return static_cast<s16>(100 + index); });
    // The scale is stored as hundredths so that a whole call fits in one array of integers and is
    // compared in one step.
    m.fake(Text_SpriteDraw, [this](Game, ResPackViewP, s32 entry, s16 x, s16 y, s32 part, f32 scale, u8 anchored) {
      sprites.push_back({entry, x, y, part, static_cast<s32>(scale * 100), anchored});
    });
  }
  std::vector<std::string> names;
  u32 bound = 0;
  std::vector<std::array<s32, 6>> sprites;  // entry, x, y, part, scale x 100, anchored
};

// The path runs from table row to file name, to picture, to the sprite's first part and its
// texture. y is 60 + 8 = 68, and the translucent flag gives alpha 0xAA. The sprite is drawn with
// part -1, although part 0 was used to find the texture.
TEST_F(CsdFrame, TheRowsPictureIsDrawnBelowTheWindowsTopWithItsTexture) {
  const WindowRecordP w = record(40, 60, 200, 100, kWndStateActive, kWndTranslucent);
  w->bg_row = 1;
  const u32 from = mark();
  Menu_DrawCsdFrame(g(), w);
  EXPECT_EQ(names, std::vector<std::string>{"frame_wide.csd"});
  EXPECT_EQ(bound, kPicture);
  EXPECT_EQ(textures, std::vector<s32>{103});
  EXPECT_EQ(colour_in(words_from(from)), 0xAA7F7F7Fu);
  EXPECT_EQ(materials, (std::vector<std::tuple<s32, s32>>{{2, 6}}));
  EXPECT_EQ(sprites, (std::vector<std::array<s32, 6>>{{4, 40, 68, -1, 100, 0}}));
}

TEST_F(CsdFrame, NoPictureOutsideTheOpenStateTheTableOrTheArchive) {
  struct Case {
    const char* what;
    s16 bg_row;
    s8 state;
  };
  // Each case fails at a different step: no row chosen, the wrong window state, a row beyond the
  // size of the table, and a file that the lookup does not find.
  const Case cases[] = {
      {"no row", -1, kWndStateActive},
      {"a closing window", 1, kWndStateCloseRequested},
      {"a row past the table", 2, kWndStateActive},
      {"a picture the archive does not have", 0, kWndStateActive},
  };
  // Row 0 is given a proper name, so that its case gets as far as the file lookup and fails there.
  m.poke_str(kBgTable + 4, "missing");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowRecordP w = record(40, 60, 200, 100, c.state);
    w->bg_row = c.bg_row;
    const u32 from = mark();
    Menu_DrawCsdFrame(g(), w);
    EXPECT_TRUE(sprites.empty());
    EXPECT_TRUE(textures.empty());
    // An unchanged list shows that the checks come before the first colour or texture word, so no
    // state leaks into what is drawn next.
    EXPECT_EQ(mark(), from);
  }
}

// A window frame drawn by the software GE from a planted frame sheet whose corners are red, its
// edges green and its centre blue.
class FramePicture : public WindowDraw {
 protected:
  // The target and the frame sheet are both in video memory, one megabyte apart, so drawing the
  // frames cannot overwrite the texels.
  static constexpr u32 kVram = 0x04000000, kSheet = 0x04100000;
  void SetUp() override {
    WindowDraw::SetUp();
    m.use_software_ge();
    // The sheet is cut at 8 and 24 in both directions, the same places where the frame's pieces
    // meet. Each colour then tells which piece a pixel came from.
    for (u32 v = 0; v < 32; ++v)
      for (u32 u = 0; u < 32; ++u) {
        const bool mid_u = u >= 8 && u < 24, mid_v = v >= 8 && v < 24;
        const u32 texel = mid_u && mid_v ? 0xFFFF0000 : (mid_u || mid_v) ? 0xFF00FF00 : 0xFF0000FF;  // ABGR
        m.poke<u32>(kSheet + 4 * (v * 32 + u), texel);
      }
    // Binding is faked by putting real list words for the planted sheet. Any other handle turns
    // texturing off, so untextured shapes come out in their plain colour.
    m.fake(Gfx_BindTexture, [](Game g, GfxStateP, s32 id, s32) {
      const GeListP list = ge_current_list();
      if (id != kSheetTexture) return GeList_Disable(g, list, kGeStateTexture);
      GeList_Enable(g, list, kGeStateTexture);
      GeList_TexMode(g, list, 3, 0, 0, 0);  // 32-bit texels
      GeList_TexImage(g, list, 0, 32, 32, 32, kSheet);
    });
    GeList_DrawBuffer(g(), list(), 1, 0, 512);
  }
  // Call this once, after all the drawing: it ends the list and executes it from its start. Pixels
  // read before it are still those of the empty target.
  void run() {
    GeList_EmitFinish(g(), list(), 0);
    m.run_ge_list(list()->start);
  }
  // The pixel's five-bit red, green and blue.
  std::array<u16, 3> at(s32 x, s32 y) const {
    // The 16-bit pixel keeps red in the low five bits, then green, then blue.
    const u16 p = m.pixel16(kVram, x, y);
    return {static_cast<u16>(p & 0x1F), static_cast<u16>((p >> 5) & 0x1F), static_cast<u16>((p >> 10) & 0x1F)};
  }
  enum Seen { kBlack, kRed, kGreen, kBlue, kOther };
  // A pixel is classed by which channels are not zero, not by their strength, because the frame
  // colour darkens the texels. Black means that nothing was drawn there.
  Seen seen(s32 x, s32 y) const {
    const auto [r, gr, b] = at(x, y);
    if (r == 0 && gr == 0 && b == 0) return kBlack;
    if (gr == 0 && b == 0) return kRed;
    if (r == 0 && b == 0) return kGreen;
    if (r == 0 && gr == 0) return kBlue;
    return kOther;
  }
};

TEST_F(FramePicture, CornersEdgesAndTheStretchedMiddleOfA200By100Frame) {
  Menu_DrawFrame(g(), 100, 50, 200, 100, 0, 0);
  Menu_DrawFrame(g(), 20, 200, 10, 40, 0, 0);  // narrower than its corners: no middle column
  run();
  struct Point {
    s32 x, y;
    Seen want;
  };
  // Points come in pairs on both sides of a border: 107 is the last column of the corner and 108
  // the first of the edge, 299 the last column of the frame and 300 outside it. An error of one
  // pixel changes at least one of them.
  const Point points[] = {
      {100, 50, kRed},
      {107, 57, kRed},
      {299, 50, kRed},
      {292, 149, kRed},
      {100, 149, kRed},
      {108, 50, kGreen},
      {200, 55, kGreen},
      {284, 52, kGreen},
      {100, 100, kGreen},
      {299, 100, kGreen},
      {200, 149, kGreen},
      {108, 58, kBlue},
      {200, 100, kBlue},
      {280, 135, kBlue},
      {99, 50, kBlack},
      {300, 100, kBlack},
      {200, 49, kBlack},
      {200, 150, kBlack},
      // The 10-wide frame: both columns 8 wide side by side, 16 pixels in all.
      {20, 200, kRed},
      {35, 200, kRed},
      {27, 220, kGreen},
      {28, 220, kGreen},
      {36, 220, kBlack},
  };
  for (const Point& p : points) EXPECT_EQ(seen(p.x, p.y), p.want) << p.x << "," << p.y;
  // The frame colour 0x7F halves the texels.
  EXPECT_EQ(at(200, 100)[2], 15);
}

TEST_F(FramePicture, TheAccentStripAndAFilledRectangleNarrowedForItsArrow) {
  Menu_DrawFrame(g(), 100, 50, 200, 100, 0, kWndAccentCrimson);
  // Child 5 takes 8 pixels off the width, so the fill covers x 100 to 191, and 192 must stay
  // black.
  Menu_FillRect(g(), 100, 200, 100, 10, 5, 0xFF00FF00, 0);
  run();
  // The strip from (x + 7, y + 3) to (x + w - 19, y + 7) in 0xFF220B83 (red 0x83, green 0x0B, blue 0x22).
  for (const auto& [x, y] : {std::pair{107, 53}, {280, 56}}) {
    // The strip's eight-bit channels lose their low three bits in the target, which is why the
    // expected values are shifted.
    const auto c = at(x, y);
    EXPECT_EQ(c, (std::array<u16, 3>{0x83 >> 3, 0x0B >> 3, 0x22 >> 3})) << x << "," << y;
  }
  // The strip ends before 100 + 200 - 19 = 281, so this column shows the frame's top edge
  // underneath.
  EXPECT_EQ(seen(281, 56), kGreen);  // the frame's edge again
  for (s32 x = 100; x < 192; ++x) ASSERT_EQ(seen(x, 205), kGreen) << x;
  EXPECT_EQ(seen(192, 205), kBlack);
}

}  // namespace

namespace {

class WindowPass : public MenuTest {
 protected:
  // The layer functions are replaced by fakes without a body. The machine's trace still lists
  // their names, and the test reads the order of drawing from that.
  void SetUp() override {
    MenuTest::SetUp();
    // The depth handed to the sort is kept so that two windows can be compared. The fake returns
    // it unchanged.
    m.fake(Gfx_BeginObject, [this](Game, GfxStateP, f32 z) -> f32 {
      depth = z;
      return z;
    });
    m.fake(Gfx_EndObject);
    m.fake(Gfx_SetTexWrap);
    m.fake(Gfx_SetTexFilter);
    m.fake(Menu_DrawWindowBack);
    m.fake(Menu_DrawCsdFrame);
    m.fake(Menu_DrawHighlightStrips);
    m.fake(Menu_DrawItems);
    m.fake(Menu_DrawListWindow);
    m.fake(Menu_DrawFramedLabels);
    // The callback is a guest function, since the record stores its address. It appears in the
    // trace under the name given here, and its first argument is the record's user word.
    callback = m.function<void(u32, u32)>("callback", [this](Game, u32 user, u32) { users.push_back(user); });
    w = WindowRecordP(kRecord);
    *w = WindowRecord{};
    w->state = kWndStateActive;
    w->bg_row = 2;
    w->depth = 5.0f;
    w->draw_callback = callback;
    w->draw_user = 77;
  }
  // The trace is cleared first, so a result holds the calls of one pass. The object argument is
  // null because the faked layers do not need one.
  std::vector<std::string> pass() {
    m.trace.clear();
    Menu_DrawWindow(g(), w, ObjectP());
    return m.trace;
  }
  WindowRecordP w;
  u32 callback = 0;
  f32 depth = 0;
  std::vector<u32> users;
};

TEST_F(WindowPass, TheFullVariantDrawsItsLayersInsideTheWindowsSubList) {
  // Texture wrap and filter are set once before the layers and once after them, inside the
  // sub-list. The callback comes last among the layers, so what it draws lies over the items.
  EXPECT_EQ(pass(),
            (std::vector<std::string>{"Gfx_BeginObject", "Gfx_SetTexWrap", "Gfx_SetTexFilter", "Menu_DrawWindowBack",
                                      "Menu_DrawCsdFrame", "Menu_DrawHighlightStrips", "Menu_DrawItems", "callback",
                                      "Gfx_SetTexWrap", "Gfx_SetTexFilter", "Gfx_EndObject"}));
  // The sub-list's depth: in front of the camera, where the sort keeps it (from 0 up every depth
  // sorts as one), and nearer for a larger depth word.
  const f32 at5 = depth;
  EXPECT_LT(at5, 0.0f);
  w->depth = 2.0f;
  pass();
  EXPECT_LT(depth, at5);
  w->depth = 5.0f;
  // Two passes have run, and the callback received the record's user word once in each.
  EXPECT_EQ(users, (std::vector<u32>{77, 77}));
  w->flags = kWndDoubleLayers;
  w->state = kWndStateCloseRequested;  // no frame picture outside state 3
  const auto twice = pass();
  // The first three and the last four entries are cut off: the setup calls, then the callback, the
  // two texture calls and the end. The callback is thus not doubled with the layers.
  EXPECT_EQ(std::vector<std::string>(twice.begin() + 3, twice.end() - 4),
            (std::vector<std::string>{"Menu_DrawWindowBack", "Menu_DrawWindowBack", "Menu_DrawHighlightStrips",
                                      "Menu_DrawHighlightStrips", "Menu_DrawItems", "Menu_DrawItems"}));
}

TEST_F(WindowPass, HiddenAndBlinkingWindowsSkipTheirDrawingAndCallback) {
  w->flags = kWndHidden;
  // A hidden window does not even open a sub-list, so the trace is completely empty.
  EXPECT_TRUE(pass().empty());
  w->flags = kWndBlinks;
  w->blink = 4;
  // With blink 4 the period is 8 phases: dark for 0 to 3, drawn for 4 to 7, then again. Sixteen
  // phases cover two periods.
  for (u8 phase = 0; phase < 16; ++phase) {
    w->blink_phase = phase;
    const auto t = pass();
    const bool drawn = std::find(t.begin(), t.end(), "callback") != t.end();
    EXPECT_EQ(drawn, phase % 8 >= 4) << int(phase);
    // A dark phase still opens the sub-list, so it must also be closed. Leaving early without
    // Gfx_EndObject would unbalance the two.
    EXPECT_EQ(t.back(), "Gfx_EndObject");
  }
  w->flags = 0;
  // Index 3 is the first call after the three setup calls, so finding the callback there proves
  // that no layer was drawn.
  w->style = 11;  // no variant, the callback still runs
  EXPECT_EQ(pass()[3], "callback");
  w->style = 1;
  EXPECT_EQ(pass()[3], "Menu_DrawFramedLabels");
  // For style 4 the list window is the second layer, at index 4, because another layer is drawn
  // before it.
  w->style = 4;
  EXPECT_EQ(pass()[4], "Menu_DrawListWindow");
}

}  // namespace
