// Windows through the object manager: opening, input, confirm and its flash, cancel, closing,
// static and timed windows, sub-windows and events, the parameter tables, layout, dimming and
// the accessors' null windows.
#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/menu/text/text.h"
#include "tests/game/menu/window_fixture.h"
#include "tests/support/registration.h"
#include "game/layer/provisional/windows.h"

namespace {

// Runs windows through messages from the object manager, with real input, layout and event code
// and a small set of tables shared by the tests. The update counts in the tests are exact, so a
// change to the length of a phase shows up here.
class Windows : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // At 5 pixels a character the lengths decide the widths expected later: "ABCDEFGH" is 40 wide,
    // "TITLE" 25 and "XYZ" 15.
    for (auto [i, t] : std::vector<std::pair<s32, const char*>>{{10, "TITLE"},
                                                                {20, "AB"},
                                                                {21, "ABCDEF"},
                                                                {22, "ABC"},
                                                                {23, "ABCDEFGH"},
                                                                {24, "A"},
                                                                {25, "XY"},
                                                                {26, "XYZ"}})
      label(i, t);
    // Columns follow WndPrmSpec: id, title, group, flags, style, x, y, count, then row height,
    // lifetime and blink where given. Title 0xFFFF means none. Windows 1, 3, 4 and 14 share group
    // 5 and therefore the same item rows. Group 99 of window 7 has no items, and window 8 asks for
    // 10 rows where its group has 2.
    plant_windows({
        {1, 10, 5, 0, 0, 100, 50, 3},
        {2, 0xFFFF, 6, 0, 0, 40, 30, 2},
        {3, 0xFFFF, 5, 0, 0, -1, -1, 3},
        {14, 0xFFFF, 5, 0, 0, -1, -1, 3},
        {4, 0xFFFF, 5, 0, 4, 10, 10, 3},
        {5, 0xFFFF, -1, kWndTimed, 1, 10, 10, 0, 13, 2, 2},
        {10, 0xFFFF, -1, kWndTimed, 9, 10, 10, 0, 13, -1, 2},
        {6, 0xFFFF, -1, 0, 0, 0, 0, 3},
        {7, 0xFFFF, 99, 0, 0, 0, 0, 3},
        {8, 0xFFFF, 7, 0, 0, 0, 0, 10},
        {9, 0xFFFF, 13, kWndCentred, 0, 200, 20, 3},
    });
    // The rows of a group must be adjacent, since a window takes a run of rows from the first of
    // its group: group 5 is rows 0 to 2, group 6 rows 3 and 4, group 13 rows 5 to 7 and group 7
    // rows 8 and 9. Only the rows of group 6 open windows, 3 and 14.
    plant_items({{5, -1, 20},
                 {5, -1, 21},
                 {5, -1, 22},
                 {6, 3, 23},
                 {6, 14, 24},
                 {13, -1, 25},
                 {13, -1, 26},
                 {13, -1, 25},
                 {7, -1, 25},
                 {7, -1, 26}});
  }
  // Five updates bring an interactive window to its active state, and the next one is the first to
  // take input. A press set after this call is therefore read by the very next update. Coordinates
  // of -1 keep the table's position.
  ObjectP active(s32 id, s16 x = -1, s16 y = -1) {
    const ObjectP w = open(id, x, y);
    update(5);
    return w;
  }
  // Reads the byte that the fixture's Menu_SetCursor fake stores for this window id.
  u8 remembered(s32 id) const { return m.peek<u8>(g_Config.addr + static_cast<u32>(id)); }
};

TEST_F(Windows, AWindowOpensTakesInputAndClosesNineUpdatesAfterAChoice) {
  // A value other than zero shows that opening the window resets its remembered cursor.
  m.poke<u8>(g_Config.addr + 1, 0x55);
  const ObjectP w = open(1);
  ASSERT_TRUE(w);
  EXPECT_EQ(remembered(1), 0);
  EXPECT_EQ(rec(w)->flags & kWndInput, kWndInput);
  // The opening sound belongs to the third update, so two updates must still be silent.
  update(2);
  EXPECT_TRUE(menu_sounds.empty());
  update(1);
  EXPECT_EQ(menu_sounds, (std::vector<u32>{kSndMenuOpen}));
  update(2);
  EXPECT_EQ(rec(w)->state, kWndStateActive);
  pad = PAD_DOWN;
  update();  // the sixth update takes input
  EXPECT_EQ(rec(w)->cursor, 1);
  EXPECT_EQ(cursor_sounds, 1);
  EXPECT_EQ(trail_syncs, 1);
  // The remembered byte lags by one update: the cursor has just moved to 1, but the old 0 is still
  // stored.
  EXPECT_EQ(remembered(1), 0);
  update();
  EXPECT_EQ(remembered(1), 1);  // written on every input update
  confirm = true;
  update();
  EXPECT_EQ(events, (std::vector<SeenEvent>{{w.addr(), kWndEventChoice, 1, 1}}));
  EXPECT_EQ(rec(w)->flags & kWndFrozen, kWndFrozen);
  pad = PAD_UP;
  update();
  EXPECT_EQ(rec(w)->cursor, 1);  // frozen while it flashes
  // With the update above this makes five since the choice, which ends the flash. Three more reach
  // the closing sound and one more the window's end: 5 + 3 + 1 = 9.
  update(4);
  EXPECT_EQ(rec(w)->state, kWndStateCloseRequested);
  EXPECT_EQ(rec(w)->flags & kWndFrozen, 0u);
  update(3);
  EXPECT_EQ(menu_sounds.back(), kSndMenuClose);
  EXPECT_TRUE(alive(w));
  update();  // the ninth update after the choice
  EXPECT_FALSE(alive(w));
  EXPECT_EQ(trail_clears, 1);
  // A dying window is reaped by the following update, and only then does the owner hear that its
  // child is gone.
  update();
  EXPECT_EQ(child_gone, 1);
}

TEST_F(Windows, StayingOpenCancellingAndASecondClose) {
  const ObjectP stay = active(1);
  Menu_SetWindowFlags(g(), stay, kWndStayOpen);
  confirm = true;
  // One update takes the choice and six more run past the flash. The window stays active but no
  // longer takes input.
  update(7);
  EXPECT_EQ(rec(stay)->state, kWndStateActive);
  EXPECT_EQ(rec(stay)->flags & (kWndInput | kWndFrozen), 0u);

  // The window left open above has lost its input, so it does not compete for the press set below.
  const ObjectP cancel = active(3, 0, 0);
  events.clear();
  back = true;
  confirm = false;
  update();
  EXPECT_EQ(rec(cancel)->state, kWndStateCloseRequested);
  EXPECT_EQ(rec(cancel)->flags & kWndCancelled, kWndCancelled);
  // Cancelling skips the flash and asks for the close on the same update. Its event carries item
  // -1 instead of a row.
  EXPECT_EQ(rec(cancel)->flash, 0);
  EXPECT_EQ(events, (std::vector<SeenEvent>{{cancel.addr(), kWndEventCancel, 3, -1}}));

  // Confirm beats cancel on the same update.
  const ObjectP both = active(1);
  events.clear();
  confirm = back = true;
  update();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, kWndEventChoice);

  const ObjectP closing = active(4);
  VLM_Obj_SendMessage(g(), mgr, closing, MSG_CLOSE, 0);
  EXPECT_EQ(rec(closing)->flash, kWndFlashUpdates);
  update();
  // A second close must not restart the countdown: the flash stays at the value the update above
  // left.
  VLM_Obj_SendMessage(g(), mgr, closing, MSG_CLOSE, 0);
  EXPECT_EQ(rec(closing)->flash, kWndFlashUpdates - 1);
  (void)both;
}

TEST_F(Windows, StaticWindowsCountTheirLifeAndBlinkAndDieAtOnceOnClose) {
  const ObjectP timed = open(5);
  // The phase starts at twice the blink value: a blink of 2 gives 4.
  EXPECT_EQ(rec(timed)->blink_phase, 4);
  update(2);
  EXPECT_TRUE(alive(timed));
  // A timed window stays in the opening state for its whole life, so its state does not tell how
  // far it has come.
  EXPECT_EQ(rec(timed)->state, kWndStateOpening);
  update();  // a lifetime of 2 ends on the third update
  EXPECT_FALSE(alive(timed));

  // Window 10 has a lifetime of -1 and outlives the six updates, long enough to see the blink
  // wrap.
  const ObjectP blink = open(10);
  std::vector<u8> phases;
  for (s32 i = 0; i < 6; ++i) {
    update();
    phases.push_back(rec(blink)->blink_phase);
  }
  // The phase counts down through 0 and then starts again at 4, a cycle of five updates.
  EXPECT_EQ(phases, (std::vector<u8>{3, 2, 1, 0, 4, 3}));
  // A static window dies while it handles the message, with no flash and no closing updates.
  VLM_Obj_SendMessage(g(), mgr, blink, MSG_CLOSE, 0);
  EXPECT_FALSE(alive(blink));
}

TEST_F(Windows, SubWindowsOpenBesideTheParentAndChoicesPassUpward) {
  const ObjectP parent = active(2);
  EXPECT_EQ(rec(parent)->width, 68);  // "ABCDEFGH" 40 + 8 for the arrow + 20
  // The cursor is on row 0, which opens window 3.
  confirm = true;
  update();
  const ObjectP child(rec(parent)->child);
  ASSERT_TRUE(child);
  // The child overlaps the parent's right edge by 4 pixels: 40 + 68 - 4 = 104. Its top is the
  // parent's y for row 0.
  EXPECT_EQ(rec(child)->x, 40 + 68 - 4);
  EXPECT_EQ(rec(child)->y, 30);
  EXPECT_EQ(rec(parent)->flags & kWndInput, 0u);
  EXPECT_EQ(events, (std::vector<SeenEvent>{{parent.addr(), kWndEventChoice, 2, 0}}));
  update(5);
  EXPECT_EQ(rec(parent)->state, kWndStateActive);  // its flash ended without closing it

  events.clear();
  confirm = true;
  update();  // the child's leaf: the parent forwards the choice and closes with it
  // The forwarded event still names the child as sender and carries the child's id and row, so the
  // owner learns which window was chosen in.
  EXPECT_EQ(events, (std::vector<SeenEvent>{{child.addr(), kWndEventChoice, 3, 0}}));
  // The bound leaves room for the parent to have counted its new flash down once within the same
  // update.
  EXPECT_GE(rec(parent)->flash, kWndFlashUpdates - 1);
  update(10);
  EXPECT_FALSE(alive(child));
  EXPECT_FALSE(alive(parent));

  // With 0x80000000 the parent stays and takes input again when the child is gone.
  const ObjectP keeper = active(2);
  Menu_SetWindowFlags(g(), keeper, kWndKeepOnChildChoice);
  confirm = true;
  update();
  const ObjectP sub(rec(keeper)->child);
  // The flag is handed down to the child when it opens.
  EXPECT_EQ(rec(sub)->flags & kWndKeepOnChildChoice, kWndKeepOnChildChoice);
  update(5);
  confirm = true;
  // The choice takes one update, the child's closing nine and its reaping one, so twelve are
  // enough for the parent to get its input back.
  update(12);
  EXPECT_TRUE(alive(keeper));
  EXPECT_EQ(rec(keeper)->child, 0u);
  EXPECT_EQ(rec(keeper)->flags & kWndInput, kWndInput);
}

TEST_F(Windows, EventsOpenSubWindowsAndWindowFourteenTakesStyleEight) {
  const ObjectP parent = active(2);
  GuestFrame f(g());
  const WindowEventP e = f.alloc<WindowEvent>();
  *e = WindowEvent{owner.addr(), kWndEventOpenAt, 1, 2};
  Obj_Send(g(), owner, parent, MSG_CHILD_RESULT, e.addr());
  EXPECT_EQ(rec(parent)->cursor, 1);
  const ObjectP sub(rec(parent)->child);
  ASSERT_TRUE(sub);
  EXPECT_EQ(rec(sub)->id, 14);
  // The planted style of window 14 is 0, so this style comes from opening it by an event.
  EXPECT_EQ(rec(sub)->style, kWndStyleChild14);
  EXPECT_EQ(rec(sub)->cursor, 2);
  // The child lines up with the row that opened it: row 1 is one row height of 13 further down.
  EXPECT_EQ(rec(sub)->y, 30 + 13);
  // A second open is refused while the child is there; MSG_CHILD_GONE gives input back.
  *e = WindowEvent{owner.addr(), kWndEventOpen, 0, 0};
  Obj_Send(g(), owner, parent, MSG_CHILD_RESULT, e.addr());
  EXPECT_EQ(rec(parent)->child, sub.addr());
  // Killing the child by hand skips its closing, and the update below reaps it and tells the
  // parent.
  Obj_SetState(g(), sub, OBJ_DYING);
  update();
  EXPECT_EQ(rec(parent)->child, 0u);
  EXPECT_EQ(rec(parent)->flags & kWndInput, kWndInput);

  // By the confirm button window 14 keeps its table style.
  rec(parent)->cursor = 1;
  update(1);
  confirm = true;
  update();
  EXPECT_EQ(rec(ObjectP(rec(parent)->child))->style, 0);

  // The pool full: no child, and the parent stays without input.
  Obj_SetState(g(), ObjectP(rec(parent)->child), OBJ_DYING);
  // The old parent must go as well, so that only the new window is there to read the next confirm.
  Obj_SetState(g(), parent, OBJ_DYING);
  update();
  const ObjectP lone = active(2);
  m.fake(Obj_SpawnClass, [](Game, s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32) -> ObjectP { return ObjectP(); });
  confirm = true;
  update();
  EXPECT_EQ(rec(lone)->child, 0u);
  EXPECT_EQ(rec(lone)->flags & kWndInput, 0u);
}

TEST_F(Windows, TheTablesGiveBlocksAndShareItemRows) {
  GuestFrame f(g());
  const WindowParamsP b = f.alloc<WindowParams>();
  // Coordinates of -1 take the table's position, while 0 is a real coordinate and replaces it.
  Menu_LoadWindowParams(g(), b, 1, -1, -1);
  EXPECT_EQ(b->items, kWndItems + 4);
  EXPECT_EQ(b->count, 3);
  EXPECT_EQ(b->x, 100);
  EXPECT_EQ(b->title, 10);
  Menu_LoadWindowParams(g(), b, 1, 0, 0);
  EXPECT_EQ(b->x, 0);
  EXPECT_EQ(b->y, 0);
  Menu_LoadWindowParams(g(), b, 2, -1, -1);
  // Group 6 starts after the three rows of group 5, at 20 bytes a row behind the 4-byte header.
  EXPECT_EQ(b->items, kWndItems + 4 + 3 * 20);
  struct Case {
    s32 id;
    u32 items;
    u8 count;
  };
  // group -1; a group not in the table; a count past the table's end; an id past the rows.
  for (const Case c :
       {Case{6, 0, 3}, Case{7, 0, 0}, Case{8, kWndItems + 4 + 8 * 20, 2}, Case{16, 0, 0}, Case{-2, 0, 0}}) {
    Menu_LoadWindowParams(g(), b, c.id, -1, -1);
    EXPECT_EQ(b->items, c.items) << c.id;
    EXPECT_EQ(b->count, c.count) << c.id;
  }
  // The block still holds the result of id -2, so this is the value given when no row is read.
  EXPECT_EQ(b->bg_row, -1);
  const ObjectP itemless = active(6);
  EXPECT_EQ(rec(itemless)->flags & kWndInput, 0u);

  // Rows are shared: an edit by id before opening, and a setter through one window.
  Menu_RowSetFlagsById(g(), 3, kItemGreyed, 1);
  const ObjectP a = open(1), b2 = open(3, 0, 0);
  EXPECT_EQ(window_item(rec(a), 1)->flags, kItemGreyed);
  // Item -1 addresses every row, and each label is the base plus the row's index: 40, 41, 42.
  Menu_ItemSetLabel(g(), b2, 40, -1);
  EXPECT_EQ(window_item(rec(a), 2)->label, 42);
  Menu_ItemSetValue(g(), a, 7, 0);
  Menu_ItemSetValue2(g(), a, 8, 0);
  Menu_ItemClearFlags(g(), b2, kItemGreyed, 1);
  EXPECT_EQ(window_item(rec(b2), 0)->value, 7u);
  EXPECT_EQ(window_item(rec(b2), 0)->value2, 8u);
  EXPECT_EQ(window_item(rec(a), 1)->flags, 0u);
  Menu_RowClearFlagsById(g(), 7, kItemGreyed, 0);  // no items: nothing to edit

  // An index outside the window's own rows edits nothing: not the next group's row, not the
  // table's header before the rows, not the memory past the table's end.
  struct Outside {
    s32 id, item;
    u32 at;  // the flags word the index would name
  };
  // The first index names a row of group 6, the second a place 16 bytes before the row data's
  // header ends, the third lies far past the table, and the last is row 10 of ten, just beyond the
  // shortened window 8.
  for (const Outside o :
       {Outside{3, 3, kWndItems + 4 + 3 * 20 + 8}, Outside{3, -1, kWndItems + 4 - 20 + 8},
        Outside{3, 1000, kWndItems + 4 + 1000 * 20 + 8}, Outside{8, 2, kWndItems + 4 + 10 * 20 + 8}}) {
    // The start value exposes either call: a set that went through would add 0x0F000000, and a
    // clear would remove 0x00F00000.
    m.poke<u32>(o.at, 0x00F00000);
    Menu_RowSetFlagsById(g(), o.id, 0x0F000000, o.item);
    Menu_RowClearFlagsById(g(), o.id, 0x00F00000, o.item);
    EXPECT_EQ(m.peek<u32>(o.at), 0x00F00000u) << o.id << " " << o.item;
  }
}

TEST_F(Windows, TheCursorWrapsAndSkipsGreyedAndHiddenRows) {
  struct Case {
    u8 start;
    u32 button;
    std::vector<u32> row_flags;
    u8 end;
  };
  const Case cases[] = {
      {2, PAD_DOWN, {0, 0, 0}, 0},
      {0, PAD_UP, {0, 0, 0}, 2},
      {0, PAD_UP, {0, kItemGreyed, kItemGreyed}, 0},
      {0, PAD_DOWN, {0, kItemHidden, 0}, 2},
      {1, PAD_UP | PAD_DOWN, {0, 0, 0}, 0},                       // UP wins
      {0, PAD_DOWN, {kItemGreyed, kItemGreyed, kItemGreyed}, 1},  // count + 1 steps, then it rests
  };
  for (const Case& c : cases) {
    const ObjectP w = active(1);
    // The item rows live in the shared table and outlast the window, so every case must write all
    // three flags.
    for (s32 i = 0; i < 3; ++i) window_item(rec(w), i)->flags = c.row_flags[static_cast<size_t>(i)];
    rec(w)->cursor = c.start;
    cursor_sounds = 0;
    pad = c.button;
    update();
    EXPECT_EQ(rec(w)->cursor, c.end) << int(c.start) << " " << c.button;
    // A press makes one sound however many rows it skips, even when the cursor comes back to its
    // start.
    EXPECT_EQ(cursor_sounds, 1);
    // The window is removed so that the next case's press goes to the new window alone.
    Obj_SetState(g(), w, OBJ_DYING);
  }
  // Confirm refuses a greyed row; with no rows the cursor stays.
  const ObjectP w = active(1);
  window_item(rec(w), 0)->flags = kItemGreyed;
  events.clear();
  confirm = true;
  update();
  EXPECT_TRUE(events.empty());
  confirm = false;
  window_item(rec(w), 0)->flags = 0;
  Menu_SetItemCount(g(), w, 0);
  pad = PAD_DOWN;
  update();
  EXPECT_EQ(rec(w)->cursor, 0);
  Obj_SetState(g(), w, OBJ_DYING);
  // A list window reports every confirm as a choice.
  const ObjectP list = active(4);
  // Row 0 now names a sub-window, yet the list must report the choice without opening it.
  window_item(rec(list), 0)->opens_window = 3;
  confirm = true;
  update();
  EXPECT_EQ(events.back().kind, kWndEventChoice);
  EXPECT_EQ(rec(list)->child, 0u);
  EXPECT_GE(list_steps, 1);
}

TEST_F(Windows, LayoutMeasuresTitlesRowsAndArrowsAndAnchors) {
  // Row 1 holds "ABCDEF", the widest text. Hidden, it counts for neither size, which leaves the
  // title to set the width; otherwise the width would be 50.
  Menu_RowSetFlagsById(g(), 1, kItemHidden, 1);
  const ObjectP titled = open(1);
  EXPECT_EQ(rec(titled)->height, 63);  // 24 + 13 + 2 x 13
  EXPECT_EQ(rec(titled)->width, 45);   // "TITLE" 25 + 20
  EXPECT_EQ(rec(titled)->title_text, kWndLabels + 320);

  const ObjectP empty = Menu_CreateItemWindow(g(), owner, 5, 5, 0, 0, 0, 8, 13, 0);
  EXPECT_EQ(rec(empty)->width, 8);
  EXPECT_EQ(rec(empty)->height, 24);

  // A numeric row is left out at build time and measured by Menu_MeasureWindow.
  Menu_RowSetFlagsById(g(), 9, kItemNumber, 0);
  // This is the label field of item row 5, the first row of window 9. As a number it is drawn in
  // digits rather than looked up as a label.
  m.poke<s32>(kWndItems + 4 + 5 * 20 + 4, 123456);
  const ObjectP centred = open(9);
  EXPECT_EQ(rec(centred)->height, 24 + 2 * 13);
  EXPECT_EQ(rec(centred)->width, 35);    // "XYZ" 15 + 20
  EXPECT_EQ(rec(centred)->x, 200 - 17);  // odd width: x moves by width >> 1
  // With 0 only the height is measured again; with 1 the width is too, and a centred window moves
  // to stay on its anchor: 200 - 25 = 175.
  Menu_MeasureWindow(g(), centred, 0);
  EXPECT_EQ(rec(centred)->height, 24 + 3 * 13);
  EXPECT_EQ(rec(centred)->width, 35);
  Menu_MeasureWindow(g(), centred, 1);
  EXPECT_EQ(rec(centred)->width, 50);  // "123456" 30 + 20
  EXPECT_EQ(rec(centred)->x, 200 - 25);
  Menu_MeasureWindow(g(), ObjectP(), 1);

  // Rows: below the title, group 13 rows 3 pixels taller.
  EXPECT_EQ(Menu_GetRowTop(g(), titled, 0), 50 + 12 + 13);
  EXPECT_EQ(Menu_GetRowTop(g(), centred, 2), 20 + 12 + 2 * 16);
  // A row at or past the window's count gives -1.
  EXPECT_EQ(Menu_GetRowTop(g(), centred, 3), -1);
  EXPECT_EQ(Menu_GetTextLeft(g(), titled), 108);
  EXPECT_EQ(Menu_GetFontSize(g(), titled), 8);
}

TEST_F(Windows, RowTextIsPlacedByColumnAndDrawnWhileOpen) {
  // The fake keeps the arguments of each call, so the checks below read them by position.
  auto& drawn = m.fake(Text_DrawString);
  m.fake(Text_GlyphAdvance, [](Game, u32, s8, s16, f32) -> s32 { return 4; });
  m.fake(Text_MeasureWidth, [](Game, u32, u8, Ptr<const char>) -> s16 { return 30; });
  const ObjectP w = open(1);
  const Ptr<const char> text(kWndLabels + 32 * 20);
  Menu_DrawRowText(g(), text, w, 1, 0, 2, 0);
  EXPECT_EQ(drawn.count(), 0u);  // state 0: not drawn
  update(5);
  Menu_DrawRowText(g(), text, w, 1, 0, 2, 0);
  Menu_DrawRowText(g(), text, w, 0, 1, 1, 0xFF00FF00);
  ASSERT_EQ(drawn.count(), 2u);
  const s16 x0 = rec(w)->x;
  // A column is the faked advance of 4 plus a spacing of 1, so column 2 is 10 pixels in. Colour 0
  // selects the window's own colour.
  EXPECT_EQ(drawn[0], std::make_tuple(g_FontSvc.addr, u8{1}, text, s8{1}, static_cast<s16>(x0 + 8 + 10),
                                      s16{50 + 12 + 26}, u8{0}, u8{0}, kWndColourNormal));
  // Placed from the right edge, the text moves back by the margin of 12, one column of 5 and its
  // own measured width of 30.
  EXPECT_EQ(std::get<4>(drawn[1]), static_cast<s16>(x0 + rec(w)->width - 12 - 5 - 30));
  EXPECT_EQ(std::get<8>(drawn[1]), 0xFF00FF00u);
  // Dimmed unless exempt.
  Mes_SetStateWord24(g(), 1);
  Menu_DrawRowText(g(), text, w, 0, 0, 0, 0xFF00FF00);
  // Dimming halves the alpha byte, 0xFF to 0x7F, and leaves the other three bytes as they are,
  // even for a colour passed by the caller.
  EXPECT_EQ(std::get<8>(drawn[2]), 0x7F00FF00u);
  Menu_SetWindowFlags(g(), w, kWndDimExempt | kWndAltColour);
  Menu_DrawRowText(g(), text, w, 0, 0, 0, 0);
  EXPECT_EQ(std::get<8>(drawn[3]), kWndColourAlt);
}

TEST_F(Windows, DimmingAndNullWindows) {
  GuestFrame f(g());
  // The colour is changed in place through a guest address, so it needs guest memory rather than a
  // local variable.
  const Ptr<u32> c = f.alloc<u32>();
  *c = 0xFF123456;
  Menu_DimColour(g(), 0, c);
  EXPECT_EQ(*c, 0xFF123456u);
  Mes_SetStateWord24(g(), 1);
  Menu_DimColour(g(), 0, c);
  EXPECT_EQ(*c, 0x7F123456u);
  EXPECT_EQ(Menu_DimmedColour(g(), kWndDimExempt, 0xFF123456), 0xFF123456u);
  EXPECT_EQ(g_MesState->dim, 1u);

  const ObjectP none{};
  EXPECT_EQ(Menu_GetWindowId(g(), none), -1);
  // All bits are set for a null window, so a test for any single flag succeeds on it.
  EXPECT_EQ(Menu_GetWindowFlags(g(), none), 0xFFFFFFFFu);
  EXPECT_EQ(Menu_GetResult(g(), none), -1);
  EXPECT_EQ(Menu_GetLeftEdge(g(), none), -1);
  EXPECT_EQ(Menu_GetBottomEdge(g(), none), -1);
  EXPECT_EQ(Menu_GetWindowWord12(g(), none), 0u);
  EXPECT_EQ(Menu_GetItemCursor(g(), none), 0);
  EXPECT_EQ(Menu_GetWindowWord12Raw(g(), none), 0u);
  EXPECT_EQ(Menu_GetWindowFloat(g(), none), 0.0f);
  EXPECT_EQ(Menu_GetFontSize(g(), none), 0);
  // Setters on a null window must return without writing; reaching the next part of the test is
  // the check.
  Menu_SetItemCursor(g(), none, 1);
  Menu_SetWindowFloat(g(), none, 1.0f);
  Menu_SetWindowPos(g(), none, 1, 1);
  Menu_SetWindowSize(g(), none, 1, 1);
  Menu_ItemSetLabel(g(), none, 1, -1);

  const ObjectP w = open(1);
  // A -1 leaves that coordinate or size alone: x stays at 100, and with the width of 90 the right
  // edge is 190.
  Menu_SetWindowPos(g(), w, -1, 7);
  Menu_SetWindowSize(g(), w, 90, -1);
  Menu_SetWindowFloat(g(), w, 2.5f);
  Menu_SetDrawCallback(g(), w, 0x1234, 0x5678);
  Menu_SetWindowBgRow(g(), w, 3);
  EXPECT_EQ(Menu_GetLeftEdge(g(), w), 100 - 0);
  EXPECT_EQ(Menu_GetTopEdge(g(), w), 7);
  EXPECT_EQ(Menu_GetRightEdge(g(), w), 190);
  EXPECT_EQ(Menu_GetBottomEdge(g(), w), 7 + rec(w)->height);
  EXPECT_EQ(Menu_GetWindowFloat(g(), w), 2.5f);
  EXPECT_EQ(rec(w)->draw_user, 0x5678u);
  EXPECT_EQ(rec(w)->bg_row, 3);
  update(5);
  Menu_SetWindowState(g(), w, -1);
  pad = PAD_DOWN;
  update();
  EXPECT_EQ(rec(w)->cursor, 0);  // a negative flash holds the cursor still, and ends at -6
  EXPECT_EQ(rec(w)->flash, -2);
  // The flash went from -1 to -2 in the update above. Four more reach -6, where it returns to 0
  // with the window still active.
  update(4);
  EXPECT_EQ(rec(w)->flash, 0);
  EXPECT_EQ(rec(w)->state, kWndStateActive);
}

// Needs only a bare machine, with no planted tables or open windows. A function is checked only if
// it is listed here, so a newly registered one needs its own entry.
TEST(WindowRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Menu_OpenChild),        FUNCTION_AT(Menu_CreateWindow),       FUNCTION_AT(Menu_CreateWindowEx),
      FUNCTION_AT(Menu_CreateItemWindow), FUNCTION_AT(Menu_WindowHandler),      FUNCTION_AT(Menu_BuildWindow),
      FUNCTION_AT(Menu_HandleInput),      FUNCTION_AT(Menu_CloseWindow),        FUNCTION_AT(Menu_HandleEvent),
      FUNCTION_AT(Menu_OpenSubWindow),    FUNCTION_AT(Menu_GetWindowId),        FUNCTION_AT(Menu_GetWindowFlags),
      FUNCTION_AT(Menu_SetWindowFlags),   FUNCTION_AT(Menu_ClearWindowFlags),   FUNCTION_AT(Menu_GetResult),
      FUNCTION_AT(Menu_SetItemCount),     FUNCTION_AT(Menu_SetItemCursor),      FUNCTION_AT(Menu_GetItemCursor),
      FUNCTION_AT(Menu_GetWindowWord12),  FUNCTION_AT(Menu_GetWindowWord12Raw), FUNCTION_AT(Menu_SetWindowFloat),
      FUNCTION_AT(Menu_GetWindowFloat),   FUNCTION_AT(Menu_GetLeftEdge),        FUNCTION_AT(Menu_GetRightEdge),
      FUNCTION_AT(Menu_GetTopEdge),       FUNCTION_AT(Menu_GetBottomEdge),      FUNCTION_AT(Menu_SetWindowPos),
      FUNCTION_AT(Menu_SetWindowSize),    FUNCTION_AT(Menu_SetWindowBgRow),     FUNCTION_AT(Menu_SetWindowState),
      FUNCTION_AT(Menu_SetDrawCallback),  FUNCTION_AT(Menu_ItemSetLabel),       FUNCTION_AT(Menu_ItemSetFlags),
      FUNCTION_AT(Menu_ItemClearFlags),   FUNCTION_AT(Menu_ItemSetValue),       FUNCTION_AT(Menu_ItemSetValue2),
      FUNCTION_AT(Menu_DimColour),        FUNCTION_AT(Menu_DimmedColour),       FUNCTION_AT(Mes_SetStateWord24),
      FUNCTION_AT(Menu_LoadWindowParams), FUNCTION_AT(Menu_RowSetFlagsById),    FUNCTION_AT(Menu_RowClearFlagsById),
      FUNCTION_AT(Menu_LiveInput),        FUNCTION_AT(Menu_LayoutWindow),       FUNCTION_AT(Menu_MeasureWindow),
      FUNCTION_AT(Menu_GetRowTop),        FUNCTION_AT(Menu_GetTextLeft),        FUNCTION_AT(Menu_MeasureText),
      FUNCTION_AT(Menu_GetFontSize),      FUNCTION_AT(Menu_GetWindowColour),    FUNCTION_AT(Menu_DrawRowText),
  });
  expect_data_at({{provisional::g_MesState, "g_MesState", 28},
                  {provisional::k_WindowSizeRules, "k_WindowSizeRules", 11},
                  {provisional::k_WindowNumberFormat, "k_WindowNumberFormat", 16}});
}

}  // namespace
