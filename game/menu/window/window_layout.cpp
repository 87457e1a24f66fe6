// Window layout: the size by the style's rule, the table's overrides and anchoring at build
// time, re-measuring after labels change, row geometry and row text.
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/text/text.h"
#include "game/menu/window/window.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"

namespace {

// Sizes a window from the text it shows and answers where its rows and columns lie.
// Menu_LayoutWindow runs at the end of the build and applies the style's size rule;
// Menu_MeasureWindow measures a live window again once number and text rows are filled in. Both
// start from a height of 24, add row_h for each row they count and keep the widest text. Where
// they set the width they then call anchor, because a centred or right-aligned x depends on it.
s32 text_width(Game g, WindowRecordP w, u32 text) {
  return Menu_TextWidth(g, w->font, Ptr<const char>(text), kWndTextScale);
}

// x is the anchor point, not the left edge: x = 240 and width 100 give 190 when centred and 140
// when right-aligned. Centring wins if both flags are set, and with neither w->x stays as it is.
void anchor(WindowRecordP w, s32 x) {
  if ((w->flags & kWndCentred) != 0)
    w->x = static_cast<s16>(x - (w->width >> 1));
  else if ((w->flags & kWndRightAligned) != 0)
    w->x = static_cast<s16>(x - w->width);
}

}  // namespace

GAME_BODY(Menu_LayoutWindow, void, WindowRecordP w, WindowParamsP p) {
  s32 W = 0, H = 24;
  // A title text already given wins over the index, and a negative index means no title. The
  // string found is kept in the record, where the drawing and the row geometry look for it.
  if (w->title_text == 0 && static_cast<s16>(w->title) >= 0) w->title_text = MMES_String(g, static_cast<s16>(w->title));
  if (w->title_text != 0) {
    W = text_width(g, w, w->title_text);
    H += w->row_h;
  }
  for (s32 i = 0; w->items != 0 && i < window_count(w); ++i) {
    const WndItemRowP r = window_item(w, i);
    // Hidden rows and rows whose text comes later take no room yet.
    if ((r->flags & (kItemHidden | kItemNumber | kItemText)) != 0) continue;
    H += w->row_h;
    // The row has already been counted in the height; a negative label just has no text to
    // measure.
    if (r->label < 0) continue;
    // The 8 extra pixels make room for the sub-window arrow.
    const s32 tw = text_width(g, w, MMES_String(g, r->label)) + (r->opens_window != -1 ? 8 : 0);
    if (tw > W) W = tw;
  }
  const u8 rule = w->style < kWndStyles ? *k_WindowSizeRules[w->style] : 0xFF;
  const s32 font = w->font, row = w->row_h;
  w->height = static_cast<s16>(H);
  switch (rule) {
    case kSizeStandard:
      // A widest text of 100 gives a width of 120; with no text at all the window is 8 wide.
      w->width = static_cast<s16>(W != 0 ? W + 20 : 8);
      if (window_list_style(w->style)) Menu_MeasureListWindow(g, w);
      break;
    case kSizeThreeLine:
      w->height = static_cast<s16>(font + 3 * row + 4);
      w->width = static_cast<s16>(W + 2 * font + 4);
      break;
    case kSizeFixed36:
      w->height = 36;
      w->width = static_cast<s16>(W + 32);
      break;
    case kSizeFixed52:
      w->height = 52;
      w->width = static_cast<s16>(W + 36);
      break;
    case kSizeOneLineWide:
      w->height = static_cast<s16>(font + row + 4);
      w->width = static_cast<s16>(W + 2 * font + 4);
      break;
    case kSizeOneLineNarrow:
      w->height = static_cast<s16>(font + row + 4);
      w->width = static_cast<s16>(W + font + 4);
      break;
    default: w->width = 0; break;  // a style past the table applies no rule
  }
  // Both 0 and -1 keep the measured size. This must come after the size rule, which would
  // overwrite it, and before anchor, which uses the final width.
  if (p->width != 0 && p->width != -1) w->width = p->width;
  if (p->height != 0 && p->height != -1) w->height = p->height;
  anchor(w, w->x);
}

GAME_BODY(Menu_MeasureWindow, void, ObjectP o, s32 relayout) {
  if (!o) return;
  const WindowRecordP w = window_record(o);
  s32 W = 0, H = 24;
  if (static_cast<s16>(w->title) >= 0) {
    W = text_width(g, w, MMES_String(g, static_cast<s16>(w->title)));
    H += w->row_h;
  }
  GuestFrame f(g);
  const Ptr<char> number = f.alloc<char>(32);
  for (s32 i = 0; w->items != 0 && i < window_count(w); ++i) {
    const WndItemRowP r = window_item(w, i);
    // Unlike the first layout, number and text rows are measured here from what they currently
    // hold.
    const u32 kind = r->flags & (kItemNumber | kItemText);
    if ((r->flags & kItemHidden) != 0) continue;
    u32 text = 0;
    if (kind == kItemNumber) {
      libc::snprintf(g, number, 32, k_WindowNumberFormat.ptr(), r->label);
      text = number.addr();
    } else if (kind == kItemText) {
      text = static_cast<u32>(r->label);
    } else if (kind == 0 && r->label >= 0) {
      text = MMES_String(g, r->label);
    }
    s32 tw = text != 0 ? text_width(g, w, text) : 0;
    if (r->opens_window != -1) tw += 8;
    if (tw > W) W = tw;
    // A row with no width adds no height, but the arrow's 8 pixels count, so a row that opens a
    // sub-window is counted even without text.
    if (tw > 0) H += w->row_h;
  }
  w->height = static_cast<s16>(H);
  // Without relayout only the height changes; width and x stay.
  if (relayout == 0) return;
  const WindowParamsP b = f.alloc<WindowParams>();
  // The anchor point is loaded again by window id, because w->x already holds the shifted left
  // edge and anchoring from it would move the window further on each relayout.
  Menu_LoadWindowParams(g, b, w->id, -1, -1);
  w->width = static_cast<s16>(W + 20);
  anchor(w, b->x);
}

GAME_BODY(Menu_GetRowTop, s32, ObjectP o, s32 row) {
  const WindowRecordP w = window_record(o);
  if (row < 0 || row >= window_count(w)) return -1;
  s32 y = w->y + 12 + (w->title_text != 0 ? w->row_h : 0);
  // Rows of group 13 are 3 pixels taller, the same extra that gauge rows get in Menu_DrawItems.
  // With y = 20, row_h = 15, a title and no such rows, row 2 is at 32 + 15 + 30 = 77.
  for (s32 i = 0; i < row; ++i) y += w->row_h + (w->items != 0 && window_item(w, i)->group == 13 ? 3 : 0);
  return y;
}

GAME_BODY(Menu_GetTextLeft, s32, ObjectP o) { return window_record(o)->x + 8; }

GAME_BODY(Menu_MeasureText, s32, ObjectP o, Ptr<const char> text) {
  return Text_MeasureWidth(g, g_FontSvc.addr, static_cast<u8>(window_record(o)->font - 7), text);
}

GAME_BODY(Menu_GetFontSize, s8, ObjectP o) { return o ? static_cast<s8>(window_record(o)->font) : s8{0}; }

GAME_BODY(Menu_GetWindowColour, u32, ObjectP o) {
  return (window_record(o)->flags & kWndAltColour) != 0 ? kWndColourAlt : kWndColourNormal;
}

GAME_BODY(Menu_DrawRowText, void, Ptr<const char> text, ObjectP o, s32 row, s32 align, s32 column, u32 colour) {
  const WindowRecordP w = window_record(o);
  const u8 font = static_cast<u8>(w->font - 7);
  const s32 a = Text_GlyphAdvance(g, g_FontSvc.addr, static_cast<s8>(font), 0, kWndColumnScale);
  const s32 y = Menu_GetRowTop(g, o, row);
  if (colour == 0) colour = Menu_GetWindowColour(g, o);
  s32 x = w->x + 8 + column * (a + 1);
  // Columns count from the right edge here, and the text's own width is subtracted, so the string
  // is still drawn left-aligned from x.
  if (align == 1) x = w->x + w->width - 12 - column * (a + 1) - Menu_MeasureText(g, o, text);
  if (w->state < 1 || w->state > 5) return;
  Text_DrawString(g, g_FontSvc.addr, font, text, 1, static_cast<s16>(x), static_cast<s16>(y), 0, 0,
                  Menu_DimmedColour(g, w->flags & kWndDimExempt, colour));
}
