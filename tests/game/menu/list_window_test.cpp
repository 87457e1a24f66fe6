// List windows: the entry search over skipped entries and lines, the list step's buttons, the
// value column's measure, the row values, and the mends for empty and all-skipped lists.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/frontend/menu_cursor.h"
#include "game/menu/list/list_window.h"
#include "tests/game/menu/menu_fixture.h"
#include "tests/game/menu/window_fixture.h"

namespace {

constexpr u32 kEntries = 0x09660000;
constexpr s32 kListId = 3, kValueId = 5, kLongId = 6;

class ListWindow : public WindowTest {
 protected:
  ListWindow() { fake_lists = false; }
  // Entries at kEntries with the given flags.
  WndItemRowP entries(const std::vector<u32>& flags) {
    for (size_t i = 0; i < flags.size(); ++i) {
      m.poke<s32>(kEntries + 20 * static_cast<u32>(i) + 4, static_cast<s32>(i));
      m.poke<u32>(kEntries + 20 * static_cast<u32>(i) + 8, flags[i]);
    }
    return WndItemRowP(kEntries);
  }
  // A list window (group 1, one row opening value window kValueId) and the value window's
  // entries (group 2, n rows) with the given flags.
  WindowRecordP list_window(s32 n, u32 skipped_flag = 0, s32 skipped = -1, s32 id = kListId, u8 style = kWndStyleList) {
    plant_windows({{id, 0xFFFF, 1, kWndInput, style, 10, 10, 1}, {kValueId, 0xFFFF, 2, 0, 0, 0, 0, static_cast<u8>(n)}},
                  200);
    std::vector<WndItemSpec> items{{1, kValueId, 0}};
    for (s32 e = 0; e < n; ++e) items.push_back({2, -1, e, e == skipped ? skipped_flag : 0});
    plant_items(items);
    for (s32 i = 0; i < 64; ++i) label(i, "ab");
    const ObjectP o = open(id);
    EXPECT_TRUE(o);
    return rec(o);
  }
  s8 chosen() { return static_cast<s8>(Menu_GetCursor(g(), g_Config.ptr(), kValueId)); }
  void choose(s8 c) { Menu_SetCursor(g(), g_Config.ptr(), kValueId, static_cast<u8>(c)); }
};

TEST_F(ListWindow, TheStepSkipsGreyedAndHiddenEntriesAndSoundsOnce) {
  struct Case {
    std::vector<u32> flags;
    s8 cursor, count, step, want;
  };
  const Case cases[] = {
      {{0, 0, 0, kItemGreyed, 0}, 2, 5, 1, 4},            // entry 3 greyed: RIGHT lands on 4
      {{0, 0, 0, 0, 0}, 0, 5, -1, 4},                     // LEFT wraps
      {{0, kItemListSkip, kItemHidden, 0}, 3, 4, -1, 0},  // two skipped in a row
      {{0, kItemGreyed, kItemGreyed}, 0, 3, 1, 0},        // nothing else selectable: the same cursor
  };
  for (const Case& c : cases) {
    cursor_sounds = 0;
    EXPECT_EQ(Menu_ListStep(g(), entries(c.flags), c.cursor, c.count, c.step), c.want);
    EXPECT_EQ(cursor_sounds, 1);
  }
}

TEST_F(ListWindow, ALineSwitchKeepsThePositionAndTheOneLineCountWraps) {
  std::vector<u32> flags(40, 0);
  EXPECT_EQ(Menu_ListStep(g(), entries(flags), 25, 20, 0), 5);
  EXPECT_EQ(Menu_ListStep(g(), entries(flags), 5, 20, 0), 25);
  flags[5] = kItemGreyed;  // the switch lands on a skipped entry and moves along the line
  EXPECT_EQ(Menu_ListStep(g(), entries(flags), 25, 20, 0), 6);
  std::vector<u32> one(25, 0);
  EXPECT_EQ(Menu_ListStep(g(), entries(one), 24, 25, 1), 0);  // 25 entries: one line
  EXPECT_EQ(Menu_ListStep(g(), entries(one), 0, 25, -1), 24);
}

TEST_F(ListWindow, AnAllSkippedListEndsOnTheStartingCursor) {
  // Every entry skipped and the search never passing the starting cursor again (nothing chosen,
  // or a cursor past the line's length): it ends after a bounded number of passes.
  const WndItemRowP skipped = entries(std::vector<u32>(40, kItemGreyed));
  EXPECT_EQ(Menu_ListStep(g(), skipped, -1, 5, 1), -1);
  EXPECT_EQ(Menu_ListStep(g(), skipped, 7, 5, 1), 7);
  EXPECT_EQ(Menu_ListStep(g(), skipped, 25, 20, 0), 25);
  EXPECT_EQ(Menu_ListStep(g(), skipped, 3, 0, 1), 3);  // no entries
}

TEST_F(ListWindow, RightMovesTheChoiceOfTheCursorRowAndStoresIt) {
  const WindowRecordP w = list_window(5, kItemGreyed, 3);
  choose(2);
  pad = PAD_RIGHT;
  cursor_sounds = trail_syncs = 0;
  Menu_ListInput(g(), w);
  EXPECT_EQ(chosen(), 4);
  EXPECT_EQ(cursor_sounds, 1);
  EXPECT_EQ(trail_syncs, 1);
  Menu_ListInput(g(), w);  // no button: the choice is stored unchanged, nothing sounds
  EXPECT_EQ(chosen(), 4);
  EXPECT_EQ(cursor_sounds, 1);
}

TEST_F(ListWindow, UpInALongListSwitchesTheLine) {
  const WindowRecordP w = list_window(40);
  choose(25);
  pad = PAD_UP;
  Menu_ListInput(g(), w);
  EXPECT_EQ(chosen(), 5);
}

TEST_F(ListWindow, Window138KeepsItsEntriesOnOneLine) {
  const WindowRecordP w = list_window(25, 0, -1, kListOneLineWindow);
  choose(24);
  pad = PAD_RIGHT;
  Menu_ListInput(g(), w);
  EXPECT_EQ(chosen(), 0);
  const s16 height = w->height;
  Menu_MeasureListWindow(g(), w);
  EXPECT_EQ(w->height, height);  // no second line of dots
}

TEST_F(ListWindow, ARowWithNoEntriesHasNothingToChoose) {
  const WindowRecordP w = list_window(0);
  choose(7);
  pad = PAD_RIGHT;
  cursor_sounds = 0;
  Menu_ListInput(g(), w);
  EXPECT_EQ(chosen(), 7);
  EXPECT_EQ(cursor_sounds, 0);
  EXPECT_EQ(Menu_StepChildCursor(g(), ObjectP(w.addr() - 224), 1), 7);
}

TEST_F(ListWindow, StyleFiveCountsTheStateWordAtMostTwoLines) {
  const WindowRecordP w = list_window(3, 0, -1, kListId, kWndStyleMesList);
  Mes_SetStateWord20(g(), 0, 60);
  EXPECT_EQ(g_MesState->list_length, 60u);
  w->width = 0;
  Menu_MeasureListWindow(g(), w);
  // Labels "ab" are 10 wide: L = 20, V = 10, D = 10 x 20 + 8, + 12; no style-4 extra.
  EXPECT_EQ(w->width, 20 + 10 + 208 + 12);
  choose(39);
  pad = PAD_RIGHT;
  Menu_ListInput(g(), w);  // the second line's last entry wraps to its first
  EXPECT_EQ(chosen(), 20);
  EXPECT_EQ(Menu_StepChildCursor(g(), ObjectP(w.addr() - 224), -1), 39);  // 20 at most, along the line
}

TEST_F(ListWindow, MeasuringWidensForTheValueColumnAndALongListIsTaller) {
  const WindowRecordP w = list_window(40);
  w->width = 30;
  const s16 height = w->height;
  Menu_MeasureListWindow(g(), w);
  EXPECT_EQ(w->label_w, 30);
  EXPECT_EQ(w->width, 20 + 10 + 208 + 12 + 16);
  EXPECT_EQ(w->height, height + 15);
  EXPECT_EQ(Menu_ListValueWidth(g(), entries(std::vector<u32>(5, 0)), 8, 5), 10 + 10 + 50);
  EXPECT_EQ(Menu_ListValueWidth(g(), WndItemRowP(), 8, 5), 0);
}

TEST_F(ListWindow, ARowValueMovesByFiveWithoutPassingItsTarget) {
  const WindowRecordP w = list_window(3);
  w->row_value[2] = 10;
  const std::pair<s32, s8> steps[] = {{22, 15}, {22, 20}, {22, 22}, {22, 22}, {0, 17}, {14, 14}};
  for (const auto& [target, want] : steps) {
    Menu_StepRowValue(g(), w, target, 0, 2);
    EXPECT_EQ(w->row_value[2], want);
  }
  Menu_StepRowValue(g(), w, 50, 0, 12);  // past the record's rows: nothing
  EXPECT_EQ(w->blink_phase, 0);
}

struct Dot {
  s16 x, y;
  s32 kind;
  bool operator==(const Dot&) const = default;
};

class ListDrawing : public ListWindow {
 protected:
  void SetUp() override {
    ListWindow::SetUp();
    m.fake(Gfx_BindTexture);
    m.fake(Text_DrawString, [this](Game, u32, u8, Ptr<const char> t, s8, s16 x, s16 y, u8, u8, u32) {
      texts.push_back({t.host(), x, y});
    });
    m.fake(Menu_DrawListDot, [this](Game, s16 x, s16 y, s32 kind, u32) { dots.push_back({x, y, kind}); });
    m.fake(Menu_CursorDraw, [this](Game, s16 x, s16 y, u32 colour) {
      crosses.push_back({x, y, static_cast<s32>(colour)});
    });
  }
  std::vector<std::tuple<std::string, s16, s16>> texts;
  std::vector<Dot> dots, crosses;
};

TEST_F(ListDrawing, MarkersShowTheChosenValueAndADotPerEntry) {
  std::vector<u32> flags(22, 0);
  flags[1] = kItemListDot;
  flags[2] = kItemListSkip;
  flags[4] = kItemHidden;
  label(21, "ab");
  Menu_DrawListMarkers(g(), entries(flags), kListId, 10, 100, 50, 30, 21, 22, 22, 1, 0);
  EXPECT_EQ(texts, (std::vector<std::tuple<std::string, s16, s16>>{{"ab", 100, 50}}));  // label 21's text
  // Dots from x + 10 + 30 at y + 5 - 1, ten apart; entry 20 starts the second line.
  ASSERT_EQ(dots.size(), 22u);  // 21 dots (one hidden) and the marker under the chosen one
  EXPECT_EQ(dots[0], (Dot{140, 54, kDotNormal}));
  EXPECT_EQ(dots[1], (Dot{150, 54, kDotMarked}));
  EXPECT_EQ(dots[2], (Dot{160, 54, kDotUnlit}));
  EXPECT_EQ(dots[4], (Dot{190, 54, kDotNormal}));  // entry 5: entry 4 drew none
  EXPECT_EQ(dots[19], (Dot{140, 69, kDotNormal}));
  EXPECT_EQ(dots[20], (Dot{150, 69, kDotMarker}));
  EXPECT_EQ(crosses, std::vector<Dot>{(Dot{153, 72, 0x120800})});
  dots.clear();
  Menu_DrawListMarkers(g(), entries(flags), kListOneLineWindow, 10, 100, 50, 30, -1, 22, 22, 0, 0);
  EXPECT_EQ(dots.back(), (Dot{140 + 210, 54, kDotNormal}));  // window 138: one line
  dots.clear();
  Menu_DrawListMarkers(g(), WndItemRowP(), kListId, 10, 100, 50, 30, 0, 22, 22, 1, 0);
  EXPECT_TRUE(dots.empty());
}

TEST_F(ListDrawing, TheWindowLinesUpLabelsValuesAndTheCursorRowsHighlight) {
  std::vector<std::tuple<s16, s16, s16, s8, s8, s8>> rows;  // x, y, value width, chosen, n, highlight
  m.fake(Menu_DrawListMarkers, [&](Game, WndItemRowP, s16, s8, s16 x, s16 y, s16 vw, s8 chosen, s8, s8 n, s8 hl, u32) {
    rows.emplace_back(x, y, vw, chosen, n, hl);
  });
  const WindowRecordP w = list_window(5);
  w->x = 10, w->y = 20, w->state = kWndStateActive, w->cursor = 0;
  choose(2);
  Menu_DrawListWindow(g(), w);
  // Label "ab" 10 wide: column 28 from x + 8; the widest entry 10.
  EXPECT_EQ(rows, (std::vector<std::tuple<s16, s16, s16, s8, s8, s8>>{{46, 32, 10, 2, 5, 1}}));
  EXPECT_EQ(std::get<1>(texts[0]), 18);
  rows.clear();
  w->flags |= kWndPassive;
  Menu_DrawListWindow(g(), w);
  EXPECT_EQ(std::get<3>(rows[0]), -1);
  rows.clear();
  w->state = kWndStateOpening;
  Menu_DrawListWindow(g(), w);
  EXPECT_TRUE(rows.empty());
}

class ListDots : public MenuTest {};

TEST_F(ListDots, AGaugeOfDotsIsOneBatch) {
  m.fake(Menu_CursorDraw);
  m.fake(Res_GetById, [](Game, s32) -> u32 { return 7; });
  const u32 from = mark();
  Menu_DrawListDots(g(), 0, 10, 20, 2, 3, 22, 0, 0);
  const auto blocks = blocks_from(from);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].prims.size(), 23u);                       // 22 dots and the marker
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 2 * 2)[0], 0);    // the marker's texel u
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 2 * 3)[0], 16);   // the chosen dot: normal
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 2 * 4)[0], 8);    // entry 3 of 3 lit: unlit
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 2 * 21)[2], 10);  // entry 20 on the second line
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 2 * 21)[3], 35);
}

}  // namespace
