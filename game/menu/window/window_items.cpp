// Window items: rows of label and value, sub-values, the cursor highlight, the sub-window arrow,
// gauges and the flash box.
#include "game/menu/window/window_items.h"

#include <array>
#include <bit>

#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/list_slots.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/text/text.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"

// Draws the contents of one window from its record: the title, the visible rows from top to bottom
// and, in two of the states, the flash box. Menu_DrawItems derives one text colour from the window
// flags, lets a row override it, and carries row_y down the window for the text, arrow, highlight
// and gauge of each row. Dimming is applied last, to the finished colour. Gauge segments share
// g_GaugePrevWidth, so the order background, current value, change affects where each one ends.
PROVISIONAL_VALUE(k_GaugeShape, GaugeShape{100.0f, 0.05f, 1.0f, 0.0f, 86.0f, 1.0f, 0.5f});

namespace {

inline constexpr s32 kArrowU = 486, kArrowV = 19;
inline constexpr f32 kGaugeTestLength = 1.0f;

u32 window_text_colour(u32 flags) {
  // The two modifiers touch separate bits, alpha in one and red, green and blue in the other, so
  // they combine in either order. Darkening takes a channel of 0x80 to 0x40 + 0x10 = 0x50.
  u32 c = (flags & kWndAltColour) != 0 ? kWndColourAlt : kWndColourNormal;
  if ((flags & kWndTranslucent) != 0) c = colour_half_alpha(c);
  if ((flags & kWndDarkened) != 0) c = colour_darkened(c);
  return c;
}

u32 row_colour(u32 window_flags, u32 item_flags, u32 text_colour) {
  const u32 bits = item_flags & kItemColourMask;
  if (bits == 0) return text_colour;
  // The whole field is compared, so a mix such as 0x600 falls through to the normal colour.
  u32 c = bits == 0x200   ? kWndColourAlt
          : bits == 0x400 ? colour_half_alpha(kWndColourNormal)
          : bits == 0x800 ? kItemColour800
                          : kWndColourNormal;
  // text_colour already carries the window's modifiers but a row's own colour does not, so they
  // are applied here. Colour 0x400 in a translucent window is halved twice, to a quarter of its
  // alpha.
  if ((window_flags & kWndTranslucent) != 0) c = colour_half_alpha(c);
  if ((window_flags & kWndDarkened) != 0) c = colour_darkened(c);
  return c;
}

// A number printed into a 32-byte buffer of the frame, bounded.
template <typename T>
u32 print(Game g, GuestFrame& f, Ptr<const char> format, T value) {
  // The buffer belongs to the caller's frame f, so the returned address is for use while f is in
  // scope.
  const Ptr<char> buf = f.alloc<char>(kNumberBuffer);
  libc::snprintf(g, buf, kNumberBuffer, format, value);
  return buf.addr();
}

// Reinterprets the bits without converting: 0x3F800000 gives 1.0, not a large number.
f32 as_f32(u32 bits) { return std::bit_cast<f32>(bits); }

void draw_text(Game g, WindowRecordP w, u32 text, s32 x, s32 y, u8 highlight, u8 align, u32 colour) {
  Text_DrawString(g, g_FontSvc.addr, static_cast<u8>(w->font - 7), Ptr<const char>(text), 1, static_cast<s16>(x),
                  static_cast<s16>(y), highlight, align, Menu_DimmedColour(g, w->flags & kWndDimExempt, colour));
}

// The arrow of a row that opens a sub-window, its height by the font.
void draw_arrow(Game g, WindowRecordP w, s32 row_y, u32 colour, bool highlight) {
  // Half the extra height over a 10-pixel arrow. Font 10 gives k = 3, so the arrow is 10 + 2 * 3 =
  // 16 pixels high, the same as the highlight bar (font + 6), and reads 16 texel rows, 16 to 32.
  const s32 k = (w->font + 6 - 10) >> 1;
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kFontSheetResource)), 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMenuMaterial, kMenuDepthMode);
  if (highlight)
    Text_LoadInvertedPalette(g);
  else
    Text_LoadPalette(g);
  GeList_SetColor(g, ge_current_list(), Menu_DimmedColour(g, w->flags & kWndDimExempt, colour));
  const u32 block = FrameMem_Alloc(g, 2 * sizeof(TextSpriteVertex), 16);
  const Ptr<TextSpriteVertex> v(block);
  const s32 right = w->x + w->width;
  v[0].u = kArrowU, v[0].v = static_cast<s16>(kArrowV - k), v[0].x = static_cast<s16>(right - 12),
  v[0].y = static_cast<s16>(row_y);
  v[1].u = kArrowU + 7, v[1].v = static_cast<s16>(29 + k), v[1].x = static_cast<s16>(right - 5),
  v[1].y = static_cast<s16>(row_y + 10 + 2 * k);
  text_emit_vertices(g, block);
  GeList_PutWord(g, ge_current_list(), kPrimSprites2);
}

// The gauge of a gauge row: background, current value and change.
void draw_row_gauge(Game g, WndItemRowP r, s32 x, s32 row_y) {
  const GaugeShape k = *k_GaugeShape;
  // row_y has already been moved past the gauge, so the 3-pixel segment fills the gap above the
  // next row. With a label at 100 and row_h 15, row_y is 118 and the gauge covers 115 to 118.
  const s16 gx = static_cast<s16>(x + 8), gy = static_cast<s16>(row_y - 3);
  const s32 value = static_cast<s32>(r->value);
  // f stays unclamped because the change below needs the true fraction; cur is the clamped end of
  // the bar actually drawn.
  f32 f = static_cast<f32>(value) / k.kdiv;
  Menu_DrawGauge(g, gx, gy, 0, kGaugeBack, k.kmax, 0.0f);
  f32 cur = k.kmin;  // a negative value with no bar: the change starts at the gauge's lowest
  if (value >= 0) {
    cur = f;
    if (f < k.kmin) cur = k.kmin;
    if (k.kmax < f) cur = k.kmax;
    Menu_DrawGauge(g, gx, gy, 0, kGaugeCurrent, cur, 0.0f);
  } else if ((r->flags & kItemGaugeNoCurrent) != 0) {
    f = k.kneg;
  } else {
    Menu_DrawGauge(g, gx, gy, 0, kGaugeCurrent, k.kmin, 0.0f);
  }
  const s32 change = static_cast<s32>(r->value2);
  if (change == 0) return;
  f32 d = static_cast<f32>(change) / k.kdiv;
  if (d > 0) {
    // A rise is cut at the full gauge: value 90 with change 30 has f = 0.9 and d = 0.3, and d
    // becomes 0.1.
    if (k.kmax < f + d) d = k.kmax - f;
    // The bar starts at kmin although f is lower, so the difference comes off d. Value 2 with
    // change 10 gives 0.1 - 0.03 = 0.07, which from 0.05 still ends at 0.12.
    if (f <= k.kmin) d -= k.kmin - f;
    if (d < 0) d = 0;
  } else {
    // The part of a fall above the full gauge is not shown: value 120 with change -40 gives 1.2 -
    // 0.4 - 1.0 = -0.2, drawn back from 1.0.
    if (k.kmax <= f) d = f + d - k.kmax;
    if (0 < d) d = 0;
    // A fall past the bottom stops at kmin: value 20 with change -30 gives d = 0.05 - 0.2 = -0.15.
    if (f + d <= k.kmin) d = k.kmin - cur;
  }
  Menu_DrawGauge(g, gx, gy, 0, change > 0 ? kGaugeUp : kGaugeDown, d, cur);
}

}  // namespace

GAME_BODY(Menu_DrawItems, void, WindowRecordP w) {
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kFontSheetResource)), 0);
  if (w->state < kWndStateOpened1 || w->state > kWndStateClosing) return;
  const u32 text_colour = window_text_colour(w->flags);
  // The cursor bars and the flash box dim with the rest of the window unless it is exempt.
  const u32 exempt = w->flags & kWndDimExempt;
  // With y = 20 and row_h = 15 a title is drawn at 32 and the first row at 48; without a title the
  // first row is at 33.
  s32 row_y = w->y + 13;
  if (w->title_text != 0) {
    draw_text(g, w, w->title_text, w->x + 8, w->y + 12, 0, 0, text_colour);
    row_y += w->row_h;
  }
  for (s32 i = 0; w->items != 0 && i < window_count(w); ++i) {
    const WndItemRowP r = window_item(w, i);
    const u32 flags = r->flags;
    u32 colour = row_colour(w->flags, flags, text_colour);
    const u32 label_kind = flags & kItemLabelKindMask;
    // Skipped before row_y moves, so such a row leaves no gap, and its value and gauge are not
    // drawn either.
    if ((flags & kItemHidden) != 0 || (label_kind == 0 && r->label == -1)) continue;
    if ((flags & kItemGreyed) != 0) colour = colour_half_alpha(colour);
    // The test of flash bit 0 makes the highlight blink while a confirm counts down: it shows on
    // even counts and is off on odd ones.
    const u8 highlight = i == static_cast<s8>(w->cursor) && w->state == kWndStateActive &&
                                 (w->flags & kWndPassive) == 0 && (w->flash & 1) == 0
                             ? 1
                             : 0;
    s32 lx = 0, vx = 0;
    // value2 is a pixel offset only for some rows. The mask also covers the gauge bits and bit
    // 0x400000 of the value kinds, so a gauge's change or the array pointer of a sub-values row is
    // not taken for an offset.
    const u32 offset_use = flags & kItemOffsetMask;
    if (offset_use == 0)
      lx = static_cast<s16>(r->value2);
    else if (offset_use == kItemOffsetValue)
      vx = static_cast<s16>(r->value2);
    GuestFrame f(g);
    u32 label = 0;
    if (label_kind == 0)
      label = MMES_String(g, r->label);
    else if (label_kind == kItemNumber)
      label = print(g, f, k_ItemIntFormat1, r->label);
    else if (label_kind == kItemText)
      label = static_cast<u32>(r->label);
    if (label != 0) draw_text(g, w, label, w->x + lx + 8, row_y, highlight, 0, colour);
    u32 value = 0;
    switch (flags & kItemValueKindMask) {
      case kValueLabel: value = MMES_String(g, static_cast<s32>(r->value)); break;
      case kValueText: value = r->value; break;
      case kValueInt1: value = print(g, f, k_ItemIntFormat1, static_cast<s32>(r->value)); break;
      case kValueInt2: value = print(g, f, k_ItemIntFormat2, static_cast<s32>(r->value)); break;
      case kValueReal1: value = print(g, f, k_ItemRealFormat1, static_cast<f64>(as_f32(r->value))); break;
      // Here value is the number of entries and value2 the address of the array. The local value
      // stays 0, so no text is drawn for the row itself.
      case kValueSubValues:
        Menu_DrawSubValues(g, w, SubValueEntryP(r->value2), static_cast<s32>(r->value), static_cast<s16>(row_y), colour,
                           highlight, i);
        break;
      default: break;
    }
    if (value != 0) draw_text(g, w, value, w->x + w->width - vx - 16, row_y, highlight, 2, colour);
    if (highlight != 0) {
      // The highlight is two bars with the label between them. With width 120 and a label 40 wide,
      // the second bar starts at x + 49 and is 67 wide, ending 4 pixels inside the right edge. The
      // gauge's kmax doubles as the text scale, so changing it also changes this width.
      const s32 tw = label != 0 ? Menu_TextWidth(g, w->font, Ptr<const char>(label), k_GaugeShape->kmax) : 0;
      Menu_FillRect(g, w->x, static_cast<s16>(row_y), 6, static_cast<s16>(w->font + 6), -1, colour, exempt);
      Menu_FillRect(g, static_cast<s16>(w->x + tw + 9), static_cast<s16>(row_y), static_cast<s16>(w->width - tw - 13),
                    static_cast<s16>(w->font + 6), static_cast<s8>(r->opens_window & 0xFF), colour, exempt);
    }
    if (r->opens_window != -1) draw_arrow(g, w, row_y, colour, highlight != 0);
    if ((flags & kItemGaugeMask) != 0) {
      row_y += w->row_h + 3;
      draw_row_gauge(g, r, w->x, row_y);
    } else {
      row_y += w->row_h;
    }
  }
  if (w->state == kWndStateOpened2 || w->state == kWndStateClosing)
    Menu_DrawIcon(g, w->x, w->y, static_cast<s16>(w->width - 4), static_cast<s16>(w->height - 4), exempt);
}

GAME_BODY(Menu_DrawSubValues, void, WindowRecordP w, SubValueEntryP entries, s32 count, s16 row_y, u32 row_colour,
          u8 highlight, s32 row) {
  // row_colour arrives already halved for a greyed row; an entry with its own colour needs the
  // same halving done again below.
  const bool greyed = (window_item(w, row)->flags & kItemGreyed) != 0;
  for (s32 e = 0; e < count; ++e) {
    const SubValueEntry s = *SubValueEntryP(entries.addr() + sizeof(SubValueEntry) * static_cast<u32>(e));
    u32 colour = row_colour;
    if ((s.flags & 0x30) != 0) {
      // Bit 0x10 wins when both colour bits are set.
      colour = (s.flags & 0x10) != 0 ? kWndColourNormal : kWndColourAlt;
      if ((w->flags & kWndTranslucent) != 0) colour = colour_half_alpha(colour);
      if ((w->flags & kWndDarkened) != 0) colour = colour_darkened(colour);
      if (greyed) colour = colour_half_alpha(colour);
    }
    const bool right = (s.flags & 1) != 0;
    // The margins match those of a row's label (8) and value (16). With x = 10, width = 200 and
    // column = 30, a right-aligned entry ends at 164 and a left one starts at 48.
    const s32 tx = right ? w->x + w->width - s.column - 16 : w->x + s.column + 8;
    GuestFrame f(g);
    u32 text = 0;
    switch (s.flags & 0xF000) {
      case 0x0000: text = MMES_String(g, static_cast<s32>(s.value)); break;
      case 0x1000: text = s.value; break;
      case 0x2000: text = print(g, f, k_ItemIntFormat1, static_cast<s32>(s.value)); break;
      case 0x3000: text = print(g, f, k_ItemIntFormat2, static_cast<s32>(s.value)); break;
      case 0x4000: text = print(g, f, k_ItemIntFormat3, static_cast<s32>(s.value)); break;
      // The value is a float cut to an integer, so 12.9 prints as 12; kinds 0x2000 to 0x4000 take
      // the same word as an integer directly.
      case 0x5000: text = print(g, f, k_ItemIntFormat4, static_cast<s32>(as_f32(s.value))); break;
      case 0x6000: text = print(g, f, k_ItemRealFormat1, static_cast<f64>(as_f32(s.value))); break;
      case 0x7000: text = print(g, f, k_ItemRealFormat2, static_cast<f64>(as_f32(s.value))); break;
      default: break;  // no text of its own
    }
    if (text != 0) draw_text(g, w, text, tx, row_y, highlight, right ? 2 : 0, colour);
  }
}

GAME_BODY(Menu_DrawGauge, void, s16 x, s16 y, s32 mode, u32 colour, f32 length, f32 start) {
  const GaugeShape k = *k_GaugeShape;
  if (mode == 1) {
    // A length of 0.8 becomes a segment of 0.5 at x and one of 0.3 at x + 43, since 0.5 * 86 = 43
    // pixels.
    if (k.k4 <= length) {
      Menu_DrawGauge(g, x, y, 0, colour, k.k4, 0.0f);
      Menu_DrawGauge(g, static_cast<s16>(x + kGaugeSplitX), y, 0, colour, length - k.k4, 0.0f);
    } else {
      Menu_DrawGauge(g, x, y, 0, colour, length, 0.0f);
    }
    return;
  }
  if (mode != 0) return;
  GeList_PutWord(g, ge_current_list(), kGeVtype | kVtypeLine);
  // Exempt is passed as 0, so gauges follow the dim state even in a window whose text is exempt.
  GeList_SetColor(g, ge_current_list(), Menu_DimmedColour(g, 0, colour));
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMenuMaterial, kMenuDepthMode);
  Gfx_BindTexture(g, g_Gfx.ptr(), kNoTexture, 0);
  const u32 block = FrameMem_Alloc(g, 2 * sizeof(TextLineVertex), 16);
  const s32 left = x + static_cast<s32>(start * k.kw);
  s32 width = static_cast<s32>(length * k.kw);
  if (width >= kGaugeFull + 1) width = kGaugeFull;
  s32 right = left + width;
  // Catches the end that the width cap misses: start 0.5 and length 0.5 give 43 + 43 = 86, pulled
  // back to 85.
  if (k.ks <= length + start) right = x + kGaugeFull;
  // The corrections read the width kept from the previous segment drawn.
  const s32 previous = *g_GaugePrevWidth;
  // The tests run in order and a later one overrides an earlier. After a segment at most 11 wide,
  // one with a non-zero start ends 12 pixels from x whatever its length.
  if (previous >= kGaugeFull + 1) right = x + kGaugeFull;
  if (start == 0.0f && previous < 0) right = x;
  if (start != 0.0f && previous <= 11) right = x + 12;
  *g_GaugePrevWidth = right - x;
  const Ptr<TextLineVertex> v(block);
  v[0].x = static_cast<s16>(left), v[0].y = y;
  v[1].x = static_cast<s16>(right), v[1].y = static_cast<s16>(y + 3);
  text_emit_vertices(g, block);
  GeList_PutWord(g, ge_current_list(), kPrimSprites2);
}

GAME_BODY(Menu_DrawGaugeTest, void, WindowRecordP w) {
  // A length of 1.0 passes the split, so two segments of 0.5 are drawn, the second 43 pixels to
  // the right.
  Menu_DrawGauge(g, w->x, w->y, 1, kGaugeBack, kGaugeTestLength, 0.0f);
}
