// Window drawing: text measuring, the frame sheet's frames and bars, boxes and rectangles, the
// back step, the highlight strips and the static panels.
#include "game/menu/window/window_draw.h"
#include "game/mission/menu/control_map.h"

#include <algorithm>

#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/font/font_service.h"
#include "game/menu/list/list_window.h"
#include "game/libc/libc.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/mission/mission.h"

// Rows 0 to 8 hold frame kind 0, 9 to 17 kind 1, 18 to 20 and 24 to 26 the two bars; rows 21 to 23
// stay zero. The drawing code indexes these positions directly, so the order here is fixed. For
// example the centre of kind 1 is row 9 + 3 + 1 = 13, taken from u 8, v 40, 16 by 16 texels.
PROVISIONAL_VALUE(k_FramePieces, [] {
  std::array<FramePiece, kFramePieces> p{};
  // Frame kinds 0 and 1: 8-texel corners and edges around a 16-texel centre, one kind per 32 rows.
  for (s16 kind = 0; kind < 2; ++kind)
    for (s16 r = 0; r < 3; ++r)
      for (s16 c = 0; c < 3; ++c) {
        const s16 u = c == 0 ? 0 : c == 1 ? 8 : 24, v = static_cast<s16>(32 * kind + (r == 0 ? 0 : r == 1 ? 8 : 24));
        p[9 * kind + 3 * r + c] = {u, v, static_cast<s16>(c == 1 ? 16 : 8), static_cast<s16>(r == 1 ? 16 : 8)};
      }
  // Bars: 8-texel caps around a 16-texel middle, 16 texels high.
  for (const s16 row : {18, 24}) {
    const s16 v = row == 18 ? 64 : 80;
    p[row] = {0, v, 8, 16};
    p[row + 1] = {8, v, 16, 16};
    p[row + 2] = {24, v, 8, 16};
  }
  return p;
}());
PROVISIONAL_VALUE(k_WindowBoxShape, WindowBoxShape{3.0f, 0.75f, 0.25f});
// Styles 1, 2, 3 and 9 are the static panels, 4 and 5 the lists, 8 the style of window 14.
PROVISIONAL_VALUE(k_WindowDrawVariants,
                  std::array<u8, kWndStyles>{kDrawFull, kDrawFramedLabels, kDrawBarLabels, kDrawBarLabelsLow, kDrawList,
                                             kDrawList, kDrawItemsA, kDrawItemsB, kDrawFull, kDrawFramedTitle,
                                             kDrawItemsC});
// A window's depth is its depth word plus this, a view-space z the depth-sorted pass orders (only
// below 0): the windows sort by their words (0 to below 20 in use), the larger in front, all of
// them in front of the screen overlay's layers.
PROVISIONAL_VALUE(k_WindowDepthOffset, -20.0f);
PROVISIONAL_STRING(k_CsdNameFormat, "%s.csd");

namespace {

FramePiece piece(s32 row) { return *k_FramePieces[row]; }

// Writes a sprite's two vertices; z is left as the memory holds it.
void sprite(Ptr<TextSpriteVertex> v, s32 u0, s32 v0, s32 x0, s32 y0, s32 u1, s32 v1, s32 x1, s32 y1) {
  v[0].u = static_cast<s16>(u0), v[0].v = static_cast<s16>(v0), v[0].x = static_cast<s16>(x0),
  v[0].y = static_cast<s16>(y0);
  // The GE draws a sprite from two opposite corners, so this vertex carries the right and bottom
  // edges rather than a size. All coordinates are narrowed to 16 bits.
  v[1].u = static_cast<s16>(u1), v[1].v = static_cast<s16>(v1), v[1].x = static_cast<s16>(x1),
  v[1].y = static_cast<s16>(y1);
}

// The vertex address is sent once for n sprites: the GE moves its vertex pointer on after each
// primitive word, so each word takes the next pair of vertices. Colour, vertex type, material and
// texture must already be on the list, because they apply to the primitives that follow them.
void emit_sprites(Game g, u32 block, s32 n) {
  text_emit_vertices(g, block);
  for (s32 i = 0; i < n; ++i) GeList_PutWord(g, ge_current_list(), kPrimSprites2);
}

void window_draw_set_colour(Game g, u32 colour) { GeList_SetColor(g, ge_current_list(), colour); }
void sprite_type(Game g) { GeList_PutWord(g, ge_current_list(), kGeVtype | kVtypeSprite); }
void material(Game g) { Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMenuMaterial, kMenuDepthMode); }
void bind_sheet(Game g, s32 resource) {
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, resource)), 0);
}
void texturing_off(Game g) { Gfx_BindTexture(g, g_Gfx.ptr(), kNoTexture, 0); }

// One untextured or whole-texel-free sprite over the rectangle.
void flat_box(Game g, s32 x, s32 y, s32 w, s32 h, u32 colour, u32 exempt) {
  sprite_type(g);
  window_draw_set_colour(g, Menu_DimmedColour(g, exempt, colour));
  material(g);
  texturing_off(g);
  // The list holds only the address of the vertices and the GE reads them later, so they need
  // frame memory and cannot live on the stack.
  const u32 block = FrameMem_Alloc(g, 2 * sizeof(TextSpriteVertex), 16);
  sprite(Ptr<TextSpriteVertex>(block), 0, 0, x, y, 0, 0, x + w, y + h);
  emit_sprites(g, block, 1);
}

// Covers opened, active, close requested and closing. In the opening and finishing states the back
// is an animated box instead of the frame, and no highlight strips are drawn.
bool drawn_state(WindowRecordP w) { return w->state >= kWndStateOpened1 && w->state <= kWndStateClosing; }

// The two reductions are cumulative, and the caller still applies the global dimming to the
// result, so a translucent label in a dimmed window loses alpha twice.
u32 label_colour(u32 flags) {
  u32 c = (flags & kWndAltColour) != 0 ? kWndColourAlt : kWndColourNormal;
  if ((flags & kWndTranslucent) != 0) c = colour_half_alpha(c);
  if ((flags & kWndDarkened) != 0) c = colour_darkened(c);
  return c;
}

// The labels of the three label variants: a block of rows centred on the window's middle.
void draw_labels(Game g, WindowRecordP w, s32 tx, s32 raise) {
  bind_sheet(g, kFontSheetResource);
  const u32 colour = Menu_DimmedColour(g, w->flags & kWndDimExempt, label_colour(w->flags));
  // With height 60, y 100, two rows of 16 and no raise, the first row starts at 30 + 100 - 2 - 16
  // = 112 and the second at 128. The title is not counted in the block.
  s32 ty = (w->height >> 1) + w->y - 2 - ((w->row_h * window_count(w)) >> 1) - raise;
  for (s32 i = 0; w->items != 0 && i < window_count(w); ++i, ty += w->row_h) {
    const s32 label = window_item(w, i)->label;
    // A negative label leaves its row empty: the loop header still advances ty, so the rows below
    // keep their places. Other labels are taken as string indices here, without looking at the
    // item's number and text flags.
    if (label < 0) continue;
    // Font sizes start at 7, which selects font 0. Menu_TextWidth makes the same subtraction, and
    // the two must agree for measured widths to fit the drawn text.
    Text_DrawString(g, g_FontSvc.addr, static_cast<u8>(w->font - 7), Ptr<const char>(MMES_String(g, label)), 1,
                    static_cast<s16>(tx), static_cast<s16>(ty), 0, 0, colour);
  }
}

void draw_variant(Game g, WindowRecordP w) {
  // The table has one entry per style and no check is made here; Menu_DrawWindow tests the style
  // before calling.
  const u8 variant = *k_WindowDrawVariants[w->style];
  switch (variant) {
    case kDrawFull: {
      // Doubling goes layer by layer. Drawing the whole window twice would lay the second back
      // over the rows of the first.
      const s32 times = (w->flags & kWndDoubleLayers) != 0 ? 2 : 1;
      for (s32 i = 0; i < times; ++i) Menu_DrawWindowBack(g, w);
      for (s32 i = 0; i < times; ++i)
        if (w->bg_row >= 0 && w->state == kWndStateActive) Menu_DrawCsdFrame(g, w);
      for (s32 i = 0; i < times; ++i) Menu_DrawHighlightStrips(g, w);
      for (s32 i = 0; i < times; ++i) Menu_DrawItems(g, w);
      break;
    }
    case kDrawFramedLabels: Menu_DrawFramedLabels(g, w); break;
    case kDrawBarLabels: Menu_DrawBarLabels(g, w); break;
    case kDrawBarLabelsLow: Menu_DrawBarLabelsLow(g, w); break;
    case kDrawFramedTitle: Menu_DrawFramedTitle(g, w); break;
    case kDrawList:
      Menu_DrawWindowBack(g, w);
      Menu_DrawListWindow(g, w);
      break;
    case kDrawItemsA:
    case kDrawItemsB:
    case kDrawItemsC:
      Menu_DrawWindowBack(g, w);
      Menu_DrawItems(g, w);
      break;
    default: break;
  }
}

}  // namespace

GAME_BODY(Menu_DrawWindow, void, WindowRecordP w, ObjectP) {
  // Leaves before Gfx_BeginObject, so begin and end stay paired. A hidden window does not run its
  // draw callback either.
  if ((w->flags & kWndHidden) != 0) return;
  const GfxStateP gfx = g_Gfx.ptr();
  Gfx_BeginObject(g, gfx, w->depth + *k_WindowDepthOffset);
  Gfx_SetTexWrap(g, gfx, 1);
  Gfx_SetTexFilter(g, gfx, 0);
  bool shown = true;
  if ((w->flags & kWndBlinks) != 0 && w->blink != 0) {
    // The phase runs through 2 * blink updates, hidden in the first half and shown in the second:
    // with blink 8, remainders 0 to 7 hide the window and 8 to 15 show it. The test for blink 0
    // above keeps the remainder from dividing by zero.
    const s16 r = static_cast<s16>(static_cast<s16>(w->blink_phase) % static_cast<s16>(2 * w->blink));
    shown = r >= w->blink;
  }
  if (shown) {
    if (w->style < kWndStyles) draw_variant(g, w);
    // Runs after the window's own layers but still inside the object, so the callback draws at the
    // window's depth with its wrap and filter settings. It is skipped in the hidden half of a
    // blink.
    if (w->draw_callback != 0) call_guest<void(u32, u32)>(g, w->draw_callback, w->draw_user, 0);
  }
  Gfx_SetTexWrap(g, gfx, 0);
  Gfx_SetTexFilter(g, gfx, 1);
  Gfx_EndObject(g, gfx);
}

GAME_BODY(Menu_TextWidth, s32, u8 font, Ptr<const char> text, f32 scale) {
  s32 width = 0;
  // Bytes are read unsigned so that characters from 0x80 up give positive glyph numbers; the space
  // is glyph 0. Each character adds one unscaled pixel, the last one included: advances of 8 and 7
  // measure 17. Empty text measures 0.
  for (Ptr<const u8> c(text.addr()); *c != 0; ++c)
    width += Text_GlyphAdvance(g, g_FontSvc.addr, static_cast<s8>(font - 7), static_cast<s16>(*c - 32), scale) + 1;
  return width;
}

GAME_BODY(Menu_DrawFrame, void, s16 x, s16 y, s16 w, s16 h, s8 kind, u32 flags) {
  if (kind != 0 && kind != 1) return;  // the sheet holds two kinds
  material(g);
  bind_sheet(g, kFrameSheetResource);
  const u32 block = FrameMem_Alloc(g, 9 * 2 * sizeof(TextSpriteVertex), 16);
  const s32 b = 9 * kind;
  // The corners keep their 8-pixel size and only the middle stretches: a width of 100 leaves 84.
  // Below 16 the middle becomes 0 and the frame still comes out 16 wide, more than was asked for.
  s32 middle_w = w - 2 * piece(b).width, middle_h = h - 2 * piece(b).height;
  if (middle_w < 1) middle_w = 0;
  if (middle_h < 0) middle_h = 0;
  s32 cy = y;
  for (s32 r = 0; r < 3; ++r) {
    const s32 row_h = r == 1 ? middle_h : piece(b + 3 * r + 2).height;
    s32 cx = x;
    for (s32 c = 0; c < 3; ++c) {
      const FramePiece p = piece(b + 3 * r + c);
      const s32 col_w = c == 1 ? middle_w : p.width;
      // The stride of 20 bytes is one sprite, two vertices of 10 bytes; it must change together
      // with TextSpriteVertex.
      sprite(Ptr<TextSpriteVertex>(block + 20 * static_cast<u32>(3 * r + c)), p.u, p.v, cx, cy, p.u + p.width,
             p.v + p.height, cx + col_w, cy + row_h);
      cx += col_w;
    }
    cy += row_h;
  }
  sprite_type(g);
  u32 colour = (flags & kWndTintedFrame) != 0 ? kFrameTinted : kFrameColour;
  // Sets a fixed alpha of 0x7F instead of halving the present one, unlike the label colours.
  if ((flags & kWndTranslucent) != 0) colour = (colour & 0x00FFFFFF) | 0x7F000000;
  if ((flags & kWndDarkened) != 0) colour = colour_darkened(colour);
  window_draw_set_colour(g, Menu_DimmedColour(g, flags & kWndDimExempt, colour));
  emit_sprites(g, block, 9);
  if ((flags & (kWndAccentCrimson | kWndAccentSky)) == 0) return;
  // Crimson wins when both accent flags are set.
  u32 accent = (flags & kWndAccentCrimson) != 0 ? kAccentCrimson : kAccentSky;
  if ((flags & kWndTranslucent) != 0) accent = (accent & 0x00FFFFFF) | 0x7F000000;
  if ((flags & kWndDarkened) != 0) accent = colour_darkened(accent);
  const u32 strip = FrameMem_Alloc(g, 2 * sizeof(TextLineVertex), 16);
  const Ptr<TextLineVertex> v(strip);
  // The accent is a 4-pixel-high strip inside the top edge. In a frame 100 wide it runs from x + 7
  // to x + 81.
  v[0].x = static_cast<s16>(x + 7), v[0].y = static_cast<s16>(y + 3);
  v[1].x = static_cast<s16>(x + w - 19), v[1].y = static_cast<s16>(y + 7);
  texturing_off(g);
  window_draw_set_colour(g, Menu_DimmedColour(g, flags & kWndDimExempt, accent));
  // The strip's vertices have another layout, so the vertex type changes before they are sent. The
  // function returns with this type set and texturing off; whatever draws next has to set its own,
  // as draw_labels does by binding the font sheet.
  GeList_PutWord(g, ge_current_list(), kGeVtype | kVtypeLine);
  emit_sprites(g, strip, 1);
}

// The height argument is ignored: a bar is as high as its pieces, 16 pixels. Dimming is asked for
// with no exemption, so the bar dims even where the labels on it are exempt.
GAME_BODY(Menu_DrawBar, void, s16 x, s16 y, s16 w, s16, s32 kind, u32 translucent) {
  sprite_type(g);
  window_draw_set_colour(g, Menu_DimmedColour(g, 0, translucent != 0 ? kBarTranslucent : kFrameColour));
  material(g);
  bind_sheet(g, kFrameSheetResource);
  const u32 block = FrameMem_Alloc(g, 3 * 2 * sizeof(TextSpriteVertex), 16);
  const s32 first = kind == 1 ? 24 : 18;
  s32 middle = w - piece(18).width - piece(20).width;  // the caps of kind 0 serve both kinds
  if (middle <= 0) middle = 0;
  s32 cx = x;
  for (s32 i = 0; i < 3; ++i) {
    const FramePiece p = piece(first + i);
    const s32 width = i == 1 ? middle : p.width;
    sprite(Ptr<TextSpriteVertex>(block + 20 * static_cast<u32>(i)), p.u, p.v, cx, y, p.u + p.width, p.v + p.height,
           cx + width, y + p.height);
    cx += width;
  }
  emit_sprites(g, block, 3);
}

// Draws a plain untextured rectangle in the box colour; Menu_DrawWindowBack uses it for the
// opening and closing box.
GAME_BODY(Menu_DrawIcon, void, s16 x, s16 y, s16 w, s16 h, u32 exempt) { flat_box(g, x, y, w, h, kBoxColour, exempt); }

GAME_BODY(Menu_FillRect, void, s16 x, s16 y, s16 w, s16 h, s8 child, u32 colour, u32 exempt) {
  // A child of -1 keeps the full width; any other value makes the rectangle 8 pixels narrower, so
  // 100 becomes 92.
  flat_box(g, x, y, child != -1 ? w - 8 : w, h, colour, exempt);
}

GAME_BODY(Menu_DrawWindowBack, void, WindowRecordP w) {
  if (drawn_state(w)) {
    Menu_DrawFrame(g, w->x, w->y, w->width, w->height, 0, w->flags);
    return;
  }
  const WindowBoxShape k = *k_WindowBoxShape;
  // Maps steps 0 to 3 onto 0 to 1. A window of 100 by 60 starts as a box of 24 by 8 and reaches 96
  // by 56, staying centred on the window throughout.
  const f32 grown = static_cast<f32>(w->anim) / k.k1;
  const s16 box_w = static_cast<s16>(static_cast<s32>(static_cast<f32>(w->width - 4) * k.k3) +
                                     static_cast<s32>(static_cast<f32>(w->width - 4) * k.k2 * grown));
  const s16 box_h = static_cast<s16>(static_cast<s32>(static_cast<f32>(w->height - 12) * grown) + 8);
  const s16 left = static_cast<s16>(w->x + w->width / 2 - box_w / 2);
  const s16 top = static_cast<s16>(w->y + w->height / 2 - box_h / 2);
  Menu_DrawIcon(g, left, top, box_w, box_h, w->flags & kWndDimExempt);
}

GAME_BODY(Menu_DrawHighlightStrips, void, WindowRecordP w) {
  if (!drawn_state(w)) return;
  texturing_off(g);
  material(g);
  s32 y0 = w->y + 13 + (w->title_text != 0 ? w->row_h : 0);
  const s32 left = w->x + 4, right = w->x + w->width - 8;
  // Spare row space split above and below the text: a row of 16 with font 12 gives a margin of 1,
  // so the strip runs from y0 + 2 to y0 + 16.
  const s32 margin = (w->row_h - w->font - 1) >> 1;
  for (s32 i = 0; w->items != 0 && i < window_count(w); ++i) {
    const WndItemRowP r = window_item(w, i);
    const u32 bits = r->flags & 0x3000;
    if (bits != 0) {
      // Both bits together select the normal text colour. The next line quarters the alpha, so
      // 0xC8120800 becomes 0x32120800.
      u32 c = bits == 0x1000 ? kAccentCrimson : bits == 0x2000 ? kAccentSky : kWndColourNormal;
      c = ((c >> 2) & 0x3F000000) | (c & 0x00FFFFFF);
      sprite_type(g);
      window_draw_set_colour(g, Menu_DimmedColour(g, w->flags & kWndDimExempt, c));
      const u32 block = FrameMem_Alloc(g, 2 * sizeof(TextSpriteVertex), 16);
      sprite(Ptr<TextSpriteVertex>(block), 0, 0, left, y0 + 3 - margin, 1, 1, right, y0 + 3 + w->font + margin);
      emit_sprites(g, block, 1);
    }
    // Advances for rows without a strip too. A row of group 13 pushes everything below it down by
    // 3 more pixels.
    y0 += w->row_h + (r->group == 13 ? 3 : 0);
  }
}

GAME_BODY(Menu_DrawFramedLabels, void, WindowRecordP w) {
  Menu_DrawFrame(g, w->x, w->y, w->width, w->height, 1, w->flags);
  draw_labels(g, w, w->x + w->font, 0);
}

GAME_BODY(Menu_DrawBarLabels, void, WindowRecordP w) {
  Menu_DrawBar(g, w->x, w->y, w->width, w->height, 0, w->flags & kWndTranslucent);
  draw_labels(g, w, w->x + 20, 0);
}

GAME_BODY(Menu_DrawBarLabelsLow, void, WindowRecordP w) {
  Menu_DrawBar(g, w->x, w->y, w->width, w->height, 1, w->flags & kWndTranslucent);
  // The raise of 5 lifts the whole block of labels above the bar's computed middle.
  draw_labels(g, w, w->x + 16, 5);
}

GAME_BODY(Menu_DrawFramedTitle, void, WindowRecordP w) {
  Menu_DrawFrame(g, w->x, w->y, w->width, w->height, 1, w->flags);
  if (w->title_text == 0) return;
  bind_sheet(g, kFontSheetResource);
  Text_DrawString(g, g_FontSvc.addr, static_cast<u8>(w->font - 7), Ptr<const char>(w->title_text), 1,
                  static_cast<s16>(w->x + (w->font >> 1)), static_cast<s16>(w->y + 1), 0, 0,
                  Menu_DimmedColour(g, w->flags & kWndDimExempt, label_colour(w->flags)));
}

GAME_BODY(Menu_DrawCsdFrame, void, WindowRecordP w) {
  if (w->bg_row < 0 || w->state != kWndStateActive) return;
  // The row must lie inside the frame table and name a picture that is loaded: a row past the
  // table or a missing picture draws nothing.
  const u32 table = Res_GetById(g, kWndBgResource);
  const CdiEntryP e = CDI_EntryById(g, g_CDI_Registry.ptr(), kWndBgResource);
  // The rows follow a 4-byte header, so row 2 starts at table + 28. The address is only computed
  // here; nothing is read until the next line has checked that the whole row lies within the
  // resource.
  const u32 row = table + 4 + static_cast<u32>(sizeof(WndBgRow)) * static_cast<u32>(w->bg_row);
  if (table == 0 || !e || row + sizeof(WndBgRow) > table + e->size) return;
  const Ptr<WndBgRow> bg(row);
  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(kCsdNameRoom);
  // A name that fills all 10 bytes has no terminator, so the copy gets an eleventh byte set to
  // zero before it is formatted as a string.
  const Ptr<char> base = f.alloc<char>(sizeof(bg->csd_name) + 1);  // the base name is NUL-padded, not ended
  libc::memcpy(g, base, bg.at(&WndBgRow::csd_name), sizeof(bg->csd_name));
  base[sizeof(bg->csd_name)] = 0;
  libc::snprintf(g, name, kCsdNameRoom, k_CsdNameFormat.ptr(), base.addr());
  const u32 picture = Res_GetByName(g, name);
  if (picture == 0) return;
  // The view lives in this call's guest frame, so it must not be kept after the function returns.
  const ResPackViewP view = f.alloc<ResPackView>();
  ResTable_Init(g, view);
  ResTable_Bind(g, view, picture);
  const SpritePartP part(ResPack_GetRecord(g, view, bg->sprite, 0));
  if (!part) return;
  // The texture comes from the sprite's own record, so the record has to be found before anything
  // can be bound.
  Gfx_BindTexture(g, g_Gfx.ptr(), ResTable_GetResource(g, view, part->texture), 0);
  sprite_type(g);
  window_draw_set_colour(g, Menu_DimmedColour(g, w->flags & kWndDimExempt,
                                              (w->flags & kWndTranslucent) != 0 ? kBarTranslucent : kFrameColour));
  material(g);
  Text_SpriteDraw(g, view, bg->sprite, w->x, static_cast<s16>(w->y + 8), -1, kCsdFrameScale, 0);
}
