// List windows: the list step, the entry search, the value column's measure and the row values.
#include "game/menu/list/list_window.h"

#include <algorithm>
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/frame/list_slots.h"
#include "game/menu/font/font_service.h"
#include "game/menu/text/text.h"
#include "game/menu/window/window_draw.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

// Runs windows whose rows each offer a set of choices, shown as the chosen entry's label beside
// one or two lines of dots. Menu_ListInput, Menu_MeasureListWindow and Menu_DrawListWindow go from
// a row to its entries through value_window and entry_count, which keeps their counts in step. The
// choice is not held in the window record: it is read and written through the config under the
// value window's id. Menu_ListStep moves it past entries flagged to be skipped, and the drawing
// puts the cursor cross on the chosen dot.
PROVISIONAL_VALUE(k_ListLineLengths, std::array<s32, 2>{20, 20});
// Marker, unlit, normal and marked dots side by side under the bars of the frame sheet.
PROVISIONAL_VALUE(k_ListDotRects, std::array<ListDotRect, kListDotKinds>{
                                      ListDotRect{0, 96, 8, 8}, ListDotRect{8, 96, 8, 8}, ListDotRect{16, 96, 8, 8},
                                      ListDotRect{}, ListDotRect{}, ListDotRect{}, ListDotRect{24, 96, 8, 8}});

namespace {

// The value window of a row: its parameter block and its entries.
struct ValueWindow {
  s32 id;
  WndItemRowP entries;  // 0: no item rows
  u8 font;
  s32 count;  // the value window's item count, signed
};

// The parameter block lives in the caller's guest frame, but the fields needed are copied out, and
// entries is the address held in the block, not one inside the frame.
ValueWindow value_window(Game g, GuestFrame& f, WndItemRowP row) {
  const WindowParamsP p = f.alloc<WindowParams>();
  const s32 id = row->opens_window;
  Menu_LoadWindowParams(g, p, id, 0, 0);
  return {id, WndItemRowP(p->items), p->font, static_cast<s8>(p->count)};
}

// The entries of a row: the style-5 count (at most two lines) or the value window's item count.
s32 entry_count(WindowRecordP w, const ValueWindow& v) {
  if (v.entries.addr() == 0) return 0;
  // The comparison is unsigned, so a length with its top bit set is also cut to kListMesMaxEntries
  // and cannot turn negative.
  if (w->style == kWndStyleMesList) return static_cast<s32>(std::min<u32>(g_MesState->list_length, kListMesMaxEntries));
  return std::max(v.count, 0);
}

WndItemRowP entry(WndItemRowP entries, s32 e) {
  return WndItemRowP(entries.addr() + sizeof(WndItemRow) * static_cast<u32>(e));
}

// The choice is stored as a byte: -1, for nothing chosen, goes out through remember as 255 and the
// cast to s8 makes it -1 again.
s8 remembered(Game g, s32 id) { return static_cast<s8>(Menu_GetCursor(g, g_Config.ptr(), id)); }
void remember(Game g, s32 id, s8 chosen) { Menu_SetCursor(g, g_Config.ptr(), id, static_cast<u8>(chosen)); }

s32 label_width(Game g, u8 font, s32 label) {
  return label < 0 ? 0 : Menu_TextWidth(g, font, Ptr<const char>(MMES_String(g, label)), kWndTextScale);
}

s32 widest_entry(Game g, WndItemRowP entries, u8 font, s32 n) {
  s32 widest = 0;
  for (s32 e = 0; e < n; ++e) widest = std::max(widest, label_width(g, font, entry(entries, e)->label));
  return widest;
}

}  // namespace

// A non-zero step walks along the current line and wraps at count; step 0 changes to the other
// line and then walks on from there. The result is the first entry without a skip flag, or the
// starting cursor when there is none. With entry 1 skipped, count 3 and step 1 take cursor 0 to 2.
GAME_BODY(Menu_ListStep, s8, WndItemRowP entries, s8 cursor, s8 count_in, s8 step_in) {
  const s32 start = cursor;
  s32 count = count_in, step = step_in;
  s32 row = start % kListLine, line = start / kListLine;
  if (count == kListOneLineCount) {
    row = start;
    line = 0;
  }
  s32 now = start;
  // Every entry skipped: the search ends on the starting cursor after two rounds of both lines.
  const s32 passes = 2 * std::max(count, 0) + 2;
  for (s32 pass = 0; count > 0 && pass < passes; ++pass) {
    if (step != 0) {
      row += step;
      // One correction is enough while the step is no longer than the line: with count 20, row 19
      // plus 1 wraps to 0, and row 0 minus 1 wraps to 19.
      if (row >= count) row -= count;
      if (row < 0) row += count;
      // A line change that has walked back to its starting column found nothing on this line, so
      // the next pass changes line again.
      if (step_in == 0 && row == start % kListLine) step = 0;
    } else {
      line ^= 1;
      if (row >= count) row = count - 1;
      if (line == 0) ++count;
      // If the entry reached is skipped, the following passes search to the right along the new
      // line.
      step = 1;
    }
    now = line * kListLine + row;
    // The starting cursor is accepted whatever its flags, so a full round ends there.
    if (now == start || (entry(entries, now)->flags & kListSkipFlags) == 0) break;
    if (pass == passes - 1) now = start;
  }
  // The sound plays even when the cursor ends where it began.
  Sfx_Trigger(g, g_SoundManager.ptr(), kSndCursor, Ptr<const Vec4>(), 0, 0);
  return static_cast<s8>(now);
}

GAME_BODY(Menu_ListInput, void, WindowRecordP w) {
  if (w->items == 0) return;
  GuestFrame f(g);
  const ValueWindow v = value_window(g, f, window_item(w, w->cursor));
  const s32 n = entry_count(w, v);
  if (n <= 0) return;  // nothing to choose
  s8 chosen = remembered(g, v.id);
  const u32 pressed =
      Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP())->pressed & Input_GetMask(g, g_Input.ptr());
  // Left wins when both directions are pressed in the same frame.
  const s32 along = (pressed & PAD_LEFT) != 0 ? -1 : (pressed & PAD_RIGHT) != 0 ? 1 : 0;
  // With a single line, up and down do nothing.
  if (n < kListLine || w->id == kListOneLineWindow) {
    if (along != 0) {
      Menu_CursorTrailSync(g);
      chosen = Menu_ListStep(g, v.entries, chosen, static_cast<s8>(n), static_cast<s8>(along));
    }
  } else {
    const s32 line = std::clamp(chosen / kListLine, 0, 1);
    if (along != 0) {
      Menu_CursorTrailSync(g);
      chosen = Menu_ListStep(g, v.entries, chosen, static_cast<s8>(*k_ListLineLengths[line]), static_cast<s8>(along));
    }
    // Up and down do the same, since with two lines either one leads to the other. This step
    // starts from the choice the sideways step may just have changed.
    if ((pressed & (PAD_UP | PAD_DOWN)) != 0) {
      Menu_CursorTrailSync(g);
      chosen = Menu_ListStep(g, v.entries, chosen, static_cast<s8>(*k_ListLineLengths[1]), 0);
    }
  }
  remember(g, v.id, chosen);
}

GAME_BODY(Menu_StepChildCursor, s8, ObjectP o, s8 step) {
  const WindowRecordP w = window_record(o);
  if (w->items == 0) return -1;
  GuestFrame f(g);
  const ValueWindow v = value_window(g, f, window_item(w, w->cursor));
  // Capped at one line, so this walks only the first kListLine entries.
  const s32 n = std::min(entry_count(w, v), kListLine);
  s8 chosen = remembered(g, v.id);
  if (n <= 0) return chosen;  // nothing to choose
  Menu_CursorTrailSync(g);
  chosen = Menu_ListStep(g, v.entries, chosen, static_cast<s8>(n), step);
  remember(g, v.id, chosen);
  return chosen;
}

GAME_BODY(Menu_ListValueWidth, s32, WndItemRowP entries, u8 font, s8 count) {
  if (entries.addr() == 0) return 0;
  const s32 n = std::max<s32>(count, 0);
  // The label column, one pitch of space and the first line of dots; a second line goes below and
  // adds no width.
  return widest_entry(g, entries, font, n) + kListDotPitch + kListDotPitch * std::min(n, kListLine);
}

GAME_BODY(Menu_MeasureListWindow, void, WindowRecordP w) {
  if (!window_list_style(w->style)) return;
  // Taken before the window is widened below, so label_w holds the low byte of the width it came
  // in with.
  w->label_w = static_cast<u8>(w->width);
  s32 labels = 0, values = 0, dots = 0, last_count = 0;
  for (s32 i = 0; w->items != 0 && i < window_count(w); ++i) {
    const WndItemRowP r = window_item(w, i);
    labels = std::max(labels, r->label < 0 ? 0 : label_width(g, w->font, r->label) + 10);
    GuestFrame f(g);
    const ValueWindow v = value_window(g, f, r);
    // Set before the check for entries, so the height below depends on the last row even when that
    // row has none.
    last_count = v.count;
    if (v.entries.addr() == 0) continue;
    const s32 n = entry_count(w, v);
    values = std::max(values, widest_entry(g, v.entries, v.font, n));
    dots = std::max(dots, kListDotPitch * std::min(n, kListLine) + 8);
  }
  // The widest label, value and dot line may come from different rows: 60, 40 and 48 give 160,
  // before the extra of the plain list style. The window is only ever widened.
  const s32 width = labels + values + dots + 12 + (w->style == kWndStyleList ? kListStyleExtra : 0);
  if (width > w->width) w->width = static_cast<s16>(width);
  // The height is added to, not worked out afresh, so each call on such a window makes it taller
  // by another line.
  if (last_count >= kListLine && w->id != kListOneLineWindow) w->height = static_cast<s16>(w->height + kListSecondLine);
}

// Moves the row's value towards target by at most 5 a call without passing it: from 0 to 12 it
// goes 5, 10, 12.
GAME_BODY(Menu_StepRowValue, void, WindowRecordP w, s32 target, u32, u8 row) {
  if (row >= sizeof(WindowRecord::row_value)) return;  // the record holds twelve rows
  const Ptr<s8> at(w.at(&WindowRecord::row_value).addr() + row);
  s32 v = *at;
  if (target < v)
    v = std::max(v - 5, target);
  else if (target > v)
    v = std::min(v + 5, target);
  *at = static_cast<s8>(v);
}

// entry_count reads this length for windows of the message-list style, so it has to be set before
// they are measured, stepped or drawn.
GAME_BODY(Mes_SetStateWord20, void, u32, u32 count) { g_MesState->list_length = count; }

namespace {

// A sprite is given by two corners, top left and bottom right. Its size on screen is always
// kListDotSize, so a rectangle of another size would be scaled.
void dot_sprite(Ptr<TextSpriteVertex> v, s32 x, s32 y, s32 kind) {
  const ListDotRect r = *k_ListDotRects[kind];
  v[0].u = r.u, v[0].v = r.v, v[0].x = static_cast<s16>(x), v[0].y = static_cast<s16>(y);
  v[1].u = static_cast<s16>(r.u + r.width), v[1].v = static_cast<s16>(r.v + r.height);
  v[1].x = static_cast<s16>(x + kListDotSize), v[1].y = static_cast<s16>(y + kListDotSize);
}

// The dot sprites' state: the frame sheet, the menu material, the dimmed grey.
void dot_state(Game g, u32 exempt) {
  GeList_PutWord(g, ge_current_list(), kGeVtype | kVtypeSprite);
  GeList_SetColor(g, ge_current_list(), Menu_DimmedColour(g, exempt, kListDotColour));
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kFrameSheetResource)), 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMenuMaterial, kMenuDepthMode);
}

void bind_font_sheet(Game g) {
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kFontSheetResource)), 0);
}

void draw_list_text(Game g, s32 font, u32 text, s32 x, s32 y, u32 colour) {
  Text_DrawString(g, g_FontSvc.addr, static_cast<u8>(font - 7), Ptr<const char>(text), 1, static_cast<s16>(x),
                  static_cast<s16>(y), 0, 0, colour);
}

}  // namespace

GAME_BODY(Menu_DrawListDot, void, s16 x, s16 y, s32 kind, u32 exempt) {
  if (kind < 0 || kind >= kListDotKinds) return;
  dot_state(g, exempt);
  const u32 block = FrameMem_Alloc(g, 2 * sizeof(TextSpriteVertex), 16);
  dot_sprite(Ptr<TextSpriteVertex>(block), x, y, kind);
  text_emit_vertices(g, block);
  GeList_PutWord(g, ge_current_list(), kPrimSprites2);
}

GAME_BODY(Menu_DrawListDots, void, u32, s16 x, s16 y, u8 chosen, u8 lit, u8 count, u8 highlight, u32 exempt) {
  if (count == 0) return;
  dot_state(g, exempt);
  // Room for one sprite more than there are dots, because the chosen entry also gets a marker: 20
  // entries need up to 21 sprites, or 42 vertices.
  const u32 block = FrameMem_Alloc(g, 2 * sizeof(TextSpriteVertex) * (count + 1u), 16);
  Ptr<TextSpriteVertex> v(block);
  s32 dx = x, dy = y, cx = x, cy = y, sprites = 0;
  for (s32 e = 0; e < count; ++e, dx += kListDotPitch) {
    if (e == kListLine) dx = x, dy += kListSecondLine;
    s32 kind = e < lit ? kDotNormal : kDotUnlit;
    if (e == chosen) {
      cx = dx, cy = dy;
      // The marker comes before its dot in the list, so the dot is drawn on top of it. The chosen
      // dot looks normal even when it is not among the lit ones.
      dot_sprite(v + 2 * sprites++, dx, dy, kDotMarker);
      kind = kDotNormal;
    }
    dot_sprite(v + 2 * sprites++, dx, dy, kind);
  }
  text_emit_vertices(g, block);
  // The vertices are set once, and each of these words uses up the next two.
  for (s32 i = 0; i < sprites; ++i) GeList_PutWord(g, ge_current_list(), kPrimSprites2);
  if (highlight != 0) Menu_CursorDraw(g, static_cast<s16>(cx + 3), static_cast<s16>(cy + 3), kListCursorColour);
}

GAME_BODY(Menu_DrawListMarkers, void, WndItemRowP entries, s16 list_id, s8 font, s16 x, s16 y, s16 value_width,
          s8 chosen, s8, s8 n, s8 highlight, u32 exempt) {
  if (entries.addr() == 0) return;
  // Needed for each row, because the dots of the row before leave the frame sheet bound.
  bind_font_sheet(g);
  if (chosen >= 0 && entry(entries, chosen)->label >= 0)
    draw_list_text(g, font, MMES_String(g, entry(entries, chosen)->label), x, y,
                   Menu_DimmedColour(g, exempt, kWndColourAlt));
  const s32 ox = x + kListDotPitch + value_width;
  // Half the font number sets the dots against the middle of the text: font 14 puts them at y + 6.
  s32 dx = ox, dy = y + (font >> 1) - 1, cx = dx, cy = dy;
  for (s32 e = 0; e < n; ++e, dx += kListDotPitch) {
    if (e == kListLine && list_id != kListOneLineWindow) dx = ox, dy += kListSecondLine;
    if (e == chosen) {
      cx = dx, cy = dy;
      Menu_DrawListDot(g, static_cast<s16>(dx), static_cast<s16>(dy), kDotMarker, exempt);
    }
    const u32 flags = entry(entries, e)->flags;
    // The marked flag wins over skip, and skip over hidden. A hidden entry gets no dot but still
    // takes up its place, so the others do not shift.
    const s32 kind = (flags & kItemListDot) != 0    ? kDotMarked
                     : (flags & kItemListSkip) != 0 ? kDotUnlit
                     : (flags & kItemHidden) != 0   ? -1
                                                    : kDotNormal;
    if (kind >= 0) Menu_DrawListDot(g, static_cast<s16>(dx), static_cast<s16>(dy), kind, exempt);
  }
  if (highlight != 0) Menu_CursorDraw(g, static_cast<s16>(cx + 3), static_cast<s16>(cy + 3), kListCursorColour);
}

GAME_BODY(Menu_DrawListWindow, void, WindowRecordP w) {
  if (w->state < kWndStateOpened1 || w->state > kWndStateClosing) return;
  const s32 tx = w->x + 8;
  s32 ty = w->y + 12;
  bind_font_sheet(g);
  const u32 exempt = w->flags & kWndDimExempt;
  const u32 colour = Menu_DimmedColour(g, exempt, kWndColourNormal);
  if (w->title_text != 0) {
    draw_list_text(g, w->font, w->title_text, tx, ty, colour);
    ty += w->row_h;
  }
  const s32 rows = w->items != 0 ? window_count(w) : 0;
  s32 label_col = 0, value_col = 0;
  // Labels are drawn from i without changing ty, because the last loop starts again from the first
  // row and advances ty itself.
  for (s32 i = 0; i < rows; ++i) {
    const s32 label = window_item(w, i)->label;
    if (label < 0) continue;
    const u32 text = MMES_String(g, label);
    draw_list_text(g, w->font, text, tx, ty + i * w->row_h, colour);
    label_col = std::max(label_col, Menu_TextWidth(g, w->font, Ptr<const char>(text), kWndTextScale) + 18);
  }
  for (s32 i = 0; i < rows; ++i) {
    GuestFrame f(g);
    const ValueWindow v = value_window(g, f, window_item(w, i));
    // The widest value of all rows sets one column, so the dots of every row line up. A row
    // without entries adds 0.
    value_col = std::max(value_col, widest_entry(g, v.entries, v.font, entry_count(w, v)));
  }
  const u16 group = rows > 0 ? window_item(w, 0)->group : 0;
  // Groups 17 and 9 start their values 9 pixels further left than the rest.
  const s32 base = group == 17 || group == 9 ? w->x - 1 : tx;
  for (s32 i = 0; i < rows; ++i) {
    GuestFrame f(g);
    const ValueWindow v = value_window(g, f, window_item(w, i));
    const s32 n = entry_count(w, v);
    // This adds up over the rows: the first row's value sits 3 pixels below its label, the
    // second's 6.
    if (w->style == kWndStyleMesList) ty += 3;
    const s8 chosen = (w->flags & kWndPassive) != 0 ? -1 : remembered(g, v.id);
    // Only the cursor's row gets the cross, and only while the window takes input and flag 0x10 is
    // clear.
    const s8 highlight = i == w->cursor && (w->flags & (kWndInput | 0x10)) == kWndInput ? 1 : 0;
    Menu_DrawListMarkers(g, v.entries, w->id, static_cast<s8>(v.font), static_cast<s16>(base + label_col),
                         static_cast<s16>(ty), static_cast<s16>(value_col), chosen, static_cast<s8>(v.count),
                         static_cast<s8>(n), highlight, exempt);
    ty += w->row_h;
  }
}
