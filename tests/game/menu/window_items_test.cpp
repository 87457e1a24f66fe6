// Window items: row placement and skipping, labels and values by kind with their offsets, the
// cursor highlight and the sub-window arrow, sub-values, gauges and their segments, and the
// flash box.
#include <bit>
#include <string>
#include <tuple>
#include <vector>

#include "game/engine/resources/res_registry.h"
#include "game/menu/window/window_items.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "tests/game/menu/menu_fixture.h"

namespace {

// The three areas are 64 KB apart, so rows and sub-values can be planted without reaching each
// other.
constexpr u32 kItemRecord = 0x09700000, kItemRows = 0x09710000, kSubValues = 0x09720000;

// One call of Text_DrawString. With align 0, x is the left edge of the text; values drawn with
// align 2 are given their right edge. The flags are 1 on the highlighted cursor row.
struct ItemText {
  std::string text;
  s16 x, y;
  u8 flags, align;
  u32 colour;
  bool operator==(const ItemText&) const = default;
};
// One bar of a gauge, with length and start as fractions of the whole gauge. A negative length
// runs leftward from start. There is no equality operator because the floats are compared with a
// tolerance.
struct Gauge {
  u32 colour;
  f32 length, start;
};

// Draws from a window record built by hand in guest memory, without the object manager. The fakes
// append to the vectors below on every draw, so a test that draws twice must clear the ones it
// reads again.
class WindowItems : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    m.poke_str(0x08a470dc, "%d");
    // With its terminator this string takes four bytes and ends just where the format at
    // 0x08a470e4 begins.
    m.poke_str(0x08a470e0, "+%d");  // four bytes before real format 1
    m.poke_str(0x08a47100, "%03d");
    m.poke_str(0x08a47108, "%d%%");
    m.poke_str(0x08a470e4, "%.1f");
    m.poke_str(0x08a47110, "%.2f");
    m.fake(Res_GetById, [](Game, s32 id) -> u32 { return id == 70 ? 8 : 0; });
    // The text carries the label's number, so a drawn "L4" shows which label was looked up.
    m.fake(MMES_String, [this](Game, s32 i) -> u32 { return str("L" + std::to_string(i)).addr(); });
    m.fake(Menu_TextWidth,
           [](Game, u8, Ptr<const char> t, f32) -> s32 { return 5 * static_cast<s32>(std::string(t.host()).size()); });
    m.fake(Text_DrawString, [this](Game, u32, u8, Ptr<const char> t, s8, s16 x, s16 y, u8 flags, u8 align, u32 colour) {
      texts.push_back({t.host(), x, y, flags, align, colour});
    });
    m.fake(Menu_FillRect, [this](Game, s16 x, s16 y, s16 w, s16 h, s8 child, u32, u32) {
      bars.push_back({x, y, w, h, child});
    });
    m.fake(Menu_DrawIcon, [this](Game, s16 x, s16 y, s16 w, s16 h, u32) { boxes.push_back({x, y, w, h}); });
    // The log keeps the order of the loads: 0 for the normal palette, 1 for the inverted one.
    m.fake(Text_LoadPalette, [this](Game) { palettes.push_back(0); });
    m.fake(Text_LoadInvertedPalette, [this](Game) { palettes.push_back(1); });
    w = WindowRecordP(kItemRecord);
    *w = WindowRecord{};
    w->x = 20, w->y = 30, w->width = 200, w->height = 100;
    // Cursor 0xFF matches none of the planted rows, so nothing is highlighted until a test sets
    // the cursor.
    w->state = kWndStateActive, w->font = 10, w->row_h = 13, w->cursor = 0xFF;
    w->items = kItemRows;
  }
  // Resets row i completely before filling it, so a row can be planted again for another case. The
  // window's count only grows: planting row 1 and then row 0 leaves it at 2.
  WndItemRowP row(s32 i, s32 label, u32 flags = 0, u32 value = 0, u32 value2 = 0, s16 opens = -1) {
    const WndItemRowP r = window_item(w, i);
    *r = WndItemRow{};
    r->label = label, r->flags = flags, r->value = value, r->value2 = value2, r->opens_window = opens;
    w->count = static_cast<u8>(std::max<s32>(w->count, i + 1));
    return r;
  }
  // Called only by the test that needs the bars as fractions. The position and mode arguments are
  // dropped.
  void fake_gauges() {
    m.fake(Menu_DrawGauge, [this](Game, s16, s16, s32, u32 colour, f32 length, f32 start) {
      gauges.push_back({colour, length, start});
    });
  }
  WindowRecordP w;
  std::vector<ItemText> texts;
  std::vector<std::tuple<s16, s16, s16, s16, s8>> bars;
  std::vector<std::tuple<s16, s16, s16, s16>> boxes;
  std::vector<s32> palettes;
  std::vector<Gauge> gauges;
};

TEST_F(WindowItems, TitleAndRowsTakeTheirPlacesAndSkippedRowsTakeNone) {
  // The title goes at y 30 + 12 = 42 and takes 13 pixels, so the first row's text is at 56 instead
  // of 43. The next visible row is at 69, although two skipped rows lie between them.
  w->title_text = str("Title").addr();
  row(0, 1);
  row(1, 2, kItemHidden);
  row(2, -1);  // label -1 of kind 0: skipped
  row(3, 4, kItemGreyed);
  Menu_DrawItems(g(), w);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], (ItemText{"Title", 28, 42, 0, 0, kWndColourNormal}));
  EXPECT_EQ(texts[1], (ItemText{"L1", 28, 56, 0, 0, kWndColourNormal}));
  EXPECT_EQ(texts[2], (ItemText{"L4", 28, 69, 0, 0, 0x64120800}));  // greyed: half alpha
  EXPECT_TRUE(bars.empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowItems, LabelsAndValuesByKindWithTheirOffsets) {
  // Values end at x 20 + 200 - 16 = 204. Here value2 is a distance, so the 30 is drawn at 204 - 30
  // = 174.
  row(0, 5, kValueInt1 | kItemOffsetValue, 30, 30);  // the value moved 30 left
  row(1, 7, kItemNumber | kValueInt2, 9, 12);        // value kind 0x500000 is an offset use of its own: no offset
  const u32 text = str("pointer").addr();
  // The value field is 32 raw bits: here the bits of a float, in the next row the address of a
  // string.
  row(2, static_cast<s32>(text), kItemText | kValueReal1, std::bit_cast<u32>(2.5f));
  row(3, 1, kValueText | kItemOffsetValue, text, 0);
  // The label moves from 28 to 28 + 12 = 40 while the value stays at 204; value 9 is looked up as
  // a label and gives "L9".
  row(4, 2, 0x200 | kValueLabel, 9, 12);  // the label moved 12 right
  Menu_DrawItems(g(), w);
  const std::vector<ItemText> want = {
      {"L5", 28, 43, 0, 0, kWndColourNormal},      {"30", 174, 43, 0, 2, kWndColourNormal},
      {"7", 28, 56, 0, 0, kWndColourNormal},       {"+9", 204, 56, 0, 2, kWndColourNormal},
      {"pointer", 28, 69, 0, 0, kWndColourNormal}, {"2.5", 204, 69, 0, 2, kWndColourNormal},
      {"L1", 28, 82, 0, 0, kWndColourNormal},      {"pointer", 204, 82, 0, 2, kWndColourNormal},
      {"L2", 40, 95, 0, 0, kWndColourAlt},         {"L9", 204, 95, 0, 2, kWndColourAlt},
  };
  EXPECT_EQ(texts, want);
}

TEST_F(WindowItems, TheCursorRowHasBarsAndTheArrowItsInvertedPalette) {
  // Both rows open a window, so both get an arrow. Only the cursor row loads the inverted palette,
  // and the row after it loads the normal one again.
  row(0, 1, 0, 0, 0, 5);
  row(1, 2, 0, 0, 0, 6);
  w->cursor = 0;
  const u32 from = mark();
  Menu_DrawItems(g(), w);
  EXPECT_EQ(texts[0].flags, 1);
  EXPECT_EQ(texts[1].flags, 0);
  // "L1" is 10 wide: the block at the left edge, the bar from 9 after the label, 8 shorter.
  EXPECT_EQ(bars, (std::vector<std::tuple<s16, s16, s16, s16, s8>>{{20, 43, 6, 16, -1}, {39, 43, 177, 16, 5}}));
  EXPECT_EQ(palettes, (std::vector<s32>{1, 0}));
  const auto blocks = blocks_from(from);
  ASSERT_EQ(blocks.size(), 2u);
  // The arrow is 7 pixels wide and starts 12 before the window's right edge: 20 + 200 - 12 = 208.
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 0), (std::array<s16, 4>{486, 16, 208, 43}));
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 1), (std::array<s16, 4>{493, 32, 215, 59}));  // font 10: 16 high
  w->font = 7;
  const u32 small = mark();
  Menu_DrawItems(g(), w);
  EXPECT_EQ(sprite_vertex(blocks_from(small)[0].vertices, 1)[3] - sprite_vertex(blocks_from(small)[0].vertices, 0)[3],
            12);
  // An odd flash timer blinks the highlight off.
  texts.clear();
  bars.clear();
  w->flash = 3;
  Menu_DrawItems(g(), w);
  EXPECT_EQ(texts[0].flags, 0);
  EXPECT_TRUE(bars.empty());
}

TEST_F(WindowItems, TheFlashBoxInStatesTwoAndFiveAndNothingWhileOpening) {
  row(0, 1);
  for (const s8 state : {kWndStateOpened2, kWndStateClosing}) {
    boxes.clear();
    w->state = state;
    Menu_DrawItems(g(), w);
    // The box is 4 pixels smaller than the window each way: 200 x 100 gives 196 x 96.
    EXPECT_EQ(boxes, (std::vector<std::tuple<s16, s16, s16, s16>>{{20, 30, 196, 96}}));
  }
  texts.clear();
  w->state = kWndStateOpening;
  Menu_DrawItems(g(), w);
  EXPECT_TRUE(texts.empty());
}

// While the windows are dimmed, the cursor bars and the flash box of a window dim with its texts
// unless the window is exempt: they pass the window's exemption, not their own.
TEST_F(WindowItems, TheCursorBarsAndTheFlashBoxDimWithTheWindow) {
  std::vector<u32> exempts;
  // These fakes replace the ones from SetUp and keep only the exemption argument, in the order of
  // the calls.
  m.fake(Menu_FillRect, [&](Game, s16, s16, s16, s16, s8, u32, u32 exempt) { exempts.push_back(exempt); });
  m.fake(Menu_DrawIcon, [&](Game, s16, s16, s16, s16, u32 exempt) { exempts.push_back(exempt); });
  row(0, 1);
  w->cursor = 0;
  for (const u32 flags : {0u, kWndDimExempt}) {
    exempts.clear();
    w->flags = flags;
    w->state = kWndStateActive;  // the cursor row's two bars
    Menu_DrawItems(g(), w);
    w->state = kWndStateOpened2;  // the flash box
    Menu_DrawItems(g(), w);
    // Two bars and one box give three entries, each equal to the window's own flags.
    EXPECT_EQ(exempts, (std::vector<u32>{flags, flags, flags})) << std::hex << flags;
  }
}

TEST_F(WindowItems, SubValuesPlaceAndColourTheirEntries) {
  // Each entry is 8 bytes: a u16 of kind and flags, an s16 offset and a u32 value. The row holds
  // the number of entries in value and their address in value2.
  const u32 e = kSubValues;
  m.poke<u16>(e, 0x2000), m.poke<s16>(e + 2, 40), m.poke<u32>(e + 4, 17);
  m.poke<u16>(e + 8, 0x7000 | 0x10 | 1), m.poke<s16>(e + 10, 4), m.poke<u32>(e + 12, std::bit_cast<u32>(0.25f));
  // The percentage drops its fraction rather than rounding: 42.9 is drawn as "42%".
  m.poke<u16>(e + 16, 0x5000), m.poke<s16>(e + 18, 0), m.poke<u32>(e + 20, std::bit_cast<u32>(42.9f));
  row(0, 1, kValueSubValues | 0x400 | kItemGreyed, 3, e);
  Menu_DrawItems(g(), w);
  ASSERT_EQ(texts.size(), 4u);
  // The row has both 0x400 and kItemGreyed set, and its colour is halved twice. The entry with a
  // colour of its own is halved once.
  const u32 row_colour = colour_half_alpha(colour_half_alpha(kWndColourNormal));
  // The offset counts from the text's left edge, 28 + 40 = 68. For the right-aligned entry it
  // counts back from 204, giving 200.
  EXPECT_EQ(texts[1], (ItemText{"17", 68, 43, 0, 0, row_colour}));
  EXPECT_EQ(texts[2], (ItemText{"0.25", 200, 43, 0, 2, colour_half_alpha(kWndColourNormal)}));  // own colour, greyed
  EXPECT_EQ(texts[3], (ItemText{"42%", 28, 43, 0, 0, row_colour}));
}

TEST_F(WindowItems, AGaugeRowShowsItsValueAndChangeCutToTheGauge) {
  fake_gauges();
  struct Case {
    s32 value, change;
    u32 flags;
    std::vector<std::tuple<u32, f32, f32>> want;
  };
  // Values are out of 100. 50 with a change of 70 would reach 120, so the rising bar is cut to the
  // 0.5 that is left. 10 with -20 would fall below zero, so the falling bar stops at 0.05 and is
  // only 0.05 long.
  const Case cases[] = {
      {50, 70, 0, {{kGaugeBack, 1.0f, 0}, {kGaugeCurrent, 0.5f, 0}, {kGaugeUp, 0.5f, 0.5f}}},       // cut at Kmax
      {10, -20, 0, {{kGaugeBack, 1.0f, 0}, {kGaugeCurrent, 0.1f, 0}, {kGaugeDown, -0.05f, 0.1f}}},  // cut at Kmin
      {2, 0, 0, {{kGaugeBack, 1.0f, 0}, {kGaugeCurrent, 0.05f, 0}}},                                // at least Kmin
      {-5, 0, 0x1000000, {{kGaugeBack, 1.0f, 0}, {kGaugeCurrent, 0.05f, 0}}},
      // No current bar; the change starts at Kmin.
      {-5, 30, kItemGaugeNoCurrent, {{kGaugeBack, 1.0f, 0}, {kGaugeUp, 0.25f, 0.05f}}},
  };
  for (const Case& c : cases) {
    gauges.clear();
    // A case with flags 0 gets 0x1000000 so that its row is drawn as a gauge; cases with flags of
    // their own pass them unchanged.
    row(0, 1, c.flags | (c.flags == 0 ? 0x1000000 : 0), static_cast<u32>(c.value), static_cast<u32>(c.change));
    // This plain row only shows where the row after a gauge lands: 43 + 16 = 59.
    row(1, 2);
    texts.clear();
    Menu_DrawItems(g(), w);
    ASSERT_EQ(gauges.size(), c.want.size()) << c.value;
    for (size_t i = 0; i < gauges.size(); ++i) {
      EXPECT_EQ(gauges[i].colour, std::get<0>(c.want[i])) << c.value << " " << i;
      EXPECT_NEAR(gauges[i].length, std::get<1>(c.want[i]), 1e-6f) << c.value << " " << i;
      EXPECT_NEAR(gauges[i].start, std::get<2>(c.want[i]), 1e-6f) << c.value << " " << i;
    }
    EXPECT_EQ(texts[1].y, 43 + 16);  // a gauge row is 3 pixels taller
  }
}

// Runs the real Menu_DrawGauge and reads back the blocks it emits, so it uses none of the fakes of
// WindowItems.
class GaugeSegments : public MenuTest {};

TEST_F(GaugeSegments, SegmentsSpanTheirFractionAndStopAt85Pixels) {
  struct Case {
    s32 mode;
    f32 length, start;
    std::vector<std::array<s16, 2>> spans;  // left, right of each segment
  };
  // Fractions are scaled by 86 pixels and cut to whole ones, from x 10: 0.25 is 21.5, so the
  // segment from 53 ends at 74. In mode 1, 0.8 is 68, so the second segment ends at 78. Mode 2
  // draws nothing.
  const Case cases[] = {
      {0, 1.0f, 0, {{10, 95}}},  // 86 pixels drawn as 85
      {0, 0.5f, 0, {{10, 53}}},           {0, 0.25f, 0.5f, {{53, 74}}},
      {0, 0.5f, 0.5f, {{53, 95}}},         // reaching KS: to the gauge's end
      {1, 0.8f, 0, {{10, 53}, {53, 78}}},  // split at K4
      {1, 0.3f, 0, {{10, 35}}},           {2, 0.3f, 0, {}},
  };
  for (const Case& c : cases) {
    const u32 from = mark();
    Menu_DrawGauge(g(), 10, 20, c.mode, 0xFF000000, c.length, c.start);
    const auto blocks = blocks_from(from);
    ASSERT_EQ(blocks.size(), c.spans.size()) << c.length;
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].vtype, kVtypeLine);
      EXPECT_EQ(load<s16>(blocks[i].vertices), c.spans[i][0]) << c.length;
      // A vertex is 6 bytes, so the second one's x is at offset 6 and its y at 8. The line lies 3
      // pixels below the y passed in.
      EXPECT_EQ(load<s16>(blocks[i].vertices + 6), c.spans[i][1]) << c.length;
      EXPECT_EQ(load<s16>(blocks[i].vertices + 8), 23);
    }
  }
  // 0.3 of 86 pixels is 25.8, cut to 25; the last two cases both have this length.
  EXPECT_EQ(*g_GaugePrevWidth, 25);
}

}  // namespace
