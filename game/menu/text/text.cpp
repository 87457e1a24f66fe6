// 2-D text: measuring and layout, the string drawers, numbers, the outline and bars, the
// styles' materials and palettes.
#include "game/menu/text/text.h"

#include <array>

#include "game/gfx/frame/list_slots.h"

// Converts strings and numbers to glyph records and queues them as textured quads in the current
// GE list. Text_DrawString and Text_DrawStringEx check their arguments, let Text_Measure align the
// start and list the glyph records, set colour, material and palette, fill a vertex block in frame
// memory and emit a primitive per glyph. The list runs in order, so state words must precede the
// primitives they affect. Text_DrawGlyphRun lays out its digits itself and leaves material and
// palette to the caller. These three drawers end by putting back the frame's base colour.
PROVISIONAL_VALUE(k_TextStyleMaterials, std::array<u8, kTextStyles>{2, 2, 3, 2, 1});

// BASE supplies the upper address bits that the GE joins to VADDR's low 24, so it must go first.
// The primitive words that follow then read the block from its start.
void text_emit_vertices(Game g, u32 vertices) {
  const GeListP list = ge_current_list();
  GeList_PutWord(g, list, ge_base_word(vertices));
  GeList_PutWord(g, list, kGeVaddr | ge_lo24(vertices));
}

namespace {

bool font_ok(s32 font) { return font >= 0 && font < kTextFonts; }
bool style_ok(s32 style) { return style >= 0 && style < kTextStyles; }

// Records are 12 bytes, so index 16, the digit 0, is at +192. The font is not checked here;
// callers test it with font_ok first.
GlyphRecordP glyph_of(s32 font, s32 index) {
  return GlyphRecordP(*g_FontGlyphTables[font] + 12 * static_cast<u32>(index));
}

void load_style_palette(Game g, s8 style, bool highlight) {
  // Style 1 has a palette pair of its own; the other styles share the font's pair.
  const Ptr<TextGeBlock> t = text_ge_block(g);
  const u32 pal = style == 1 ? (highlight ? t->styleHighlight : t->stylePalette)
                             : (highlight ? t->fontPaletteInverted : t->fontPalette);
  GeList_ClutLoad(g, ge_current_list(), 2, pal);
}

// The shine: the colour at a phase (the triangle wave of the period and split).
u32 shine_colour(u32 a, u32 b, f32 phase) {
  // One subtraction folds phases up to 4. Phase 1.75 folds to 0.25 and has weight 0.5, so bytes
  // 100 and 200 give 150; phase 2.5 folds to 0.5 and gives colour b.
  if (kTextShinePeriod < phase) phase -= kTextShinePeriod;
  if (kTextShineSplit < phase) phase = kTextShinePeriod - phase;
  const f32 weight = 2.0f * phase;
  u32 out = 0;
  for (s32 c = 0; c < 4; ++c) {
    const s32 d = colour_byte(b, c) - colour_byte(a, c);
    const s32 v = colour_byte(a, c) + static_cast<s32>(static_cast<f32>(d) * weight);
    out |= (static_cast<u32>(v) & 0xFF) << (8 * c);
  }
  return out;
}

}  // namespace

// Width starts at -1 because a glyph adds its width plus a gap of 1, and the last gap must not
// count: widths 5 and 7 give -1 + 6 + 8 = 13. An empty or null string or a bad font therefore
// leaves width -1 and height 0.
GAME_BODY(Text_Measure, s32, u32, Ptr<const char> text, Ptr<s16> x, Ptr<s16>, Ptr<s16> width, Ptr<s16> height, u8 font,
          u8 align, Ptr<u32> list) {
  *width = -1;
  *height = 0;
  if (!text || !font_ok(font)) return 0;
  s32 n = 0;
  u32 last = 0;
  for (u32 at = text.addr();; ++at) {
    const u8 c = load<u8>(at);
    if (c == 0) break;
    // The list holds 128 glyphs: a longer string is laid out to its 128th character.
    if (list && n >= kTextLayoutGlyphs) break;
    // Glyph tables start at the space character, so 'A' (65) is record 33. The cast to u8 wraps
    // codes below 32 to the top: 10 becomes 234.
    const GlyphRecordP gr = glyph_of(font, static_cast<u8>(c - 32));
    *width = static_cast<s16>(*width + gr->width + 1);
    if (*height < static_cast<s16>(gr->height)) *height = static_cast<s16>(gr->height);
    if (list) list[n] = gr.addr();
    last = gr.addr();
    n += 1;
  }
  // With x = 100 and width 13, centring gives 100 - 6 = 94. Right alignment first gives 87, then
  // adds the last glyph's width, 7 say, for 94: the last glyph starts at x rather than ending
  // there.
  if (x) {
    *x = static_cast<s16>(*x -
                          static_cast<s32>(static_cast<f32>(align) * (static_cast<f32>(*width) * kTextAlignFactor)));
    // Right alignment of an empty string has no last glyph to add.
    if (align == 2 && last != 0) *x = static_cast<s16>(*x + GlyphRecordP(last)->width);
  }
  return n;
}

// Passes no x, so nothing is aligned, and no list, so the 128-glyph limit does not apply: a longer
// string measures wider than Text_DrawString draws it.
GAME_BODY(Text_MeasureWidth, s16, u32 ctx, u8 font, Ptr<const char> text) {
  GuestFrame f(g);
  const Ptr<s16> w = f.alloc<s16>(), h = f.alloc<s16>();
  Text_Measure(g, ctx, text, Ptr<s16>(), Ptr<s16>(), w, h, font, 0, Ptr<u32>());
  return *w;
}

// glyph is a record index, not a character code, and the gap of 1 is not included. Width 7 at
// scale 1.5 gives 10.
GAME_BODY(Text_GlyphAdvance, s32, u32, s8 font, s16 glyph, f32 scale) {
  if (!font_ok(font)) return 0;
  return static_cast<s32>(static_cast<f32>(glyph_of(font, glyph)->width) * scale);
}

GAME_BODY(Text_ApplyFontMaterial, void, u32, s8 style) {
  if (!style_ok(style)) return;
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), *k_TextStyleMaterials[style], 6);
}

GAME_BODY(Text_LoadPalette, void) { GeList_ClutLoad(g, ge_current_list(), 2, text_ge_block(g)->stylePalette); }

// The palette load_style_palette picks for highlighted text in styles other than 1.
GAME_BODY(Text_LoadInvertedPalette, void) {
  GeList_ClutLoad(g, ge_current_list(), 2, text_ge_block(g)->fontPaletteInverted);
}

// The caller must have turned texturing off and set kVtypeLine, as Text_DrawString does.
GAME_BODY(Text_DrawOutline, void, u32, s16 x, s16 y, s16 w, s16 h) {
  const u32 block = FrameMem_Alloc(g, 7 * sizeof(TextLineVertex), 16);
  const Ptr<TextLineVertex> v(block);
  const s32 r = x + w + 3, b = y + h + 1;
  // Five points close the box by repeating the first; the last two are a one-pixel rectangle at
  // its bottom right corner. For x 10, y 20, w 30, h 8 the box runs from (6, 18) to (43, 29).
  const s32 pts[7][2] = {{x - 4, y - 2}, {r, y - 2}, {r, b}, {x - 4, b}, {x - 4, y - 2}, {r, b}, {r + 1, b + 1}};
  for (s32 i = 0; i < 7; ++i) v[i] = {static_cast<s16>(pts[i][0]), static_cast<s16>(pts[i][1]), 0};
  text_emit_vertices(g, block);
  // The strip uses up the first five vertices and the sprite the two after them, so the order of
  // these words must match the order of pts.
  GeList_PutWord(g, ge_current_list(), kPrimLineStrip5);
  GeList_PutWord(g, ge_current_list(), kPrimSprites2);
}

GAME_BODY(Text_DrawSideBars, void, u32, s16 x, s16 y, s16 w, s16 h) {
  const u32 block = FrameMem_Alloc(g, 4 * sizeof(TextLineVertex), 16);
  const Ptr<TextLineVertex> v(block);
  // The right bar is one pixel wide and the left one two: for x 10 and w 30 they cover 41 to 42
  // and 8 to 10. Needs the same list state as Text_DrawOutline.
  const s32 pts[4][2] = {{x + w + 1, y}, {x + w + 2, y + h}, {x - 2, y}, {x, y + h}};
  for (s32 i = 0; i < 4; ++i) v[i] = {static_cast<s16>(pts[i][0]), static_cast<s16>(pts[i][1]), 0};
  text_emit_vertices(g, block);
  GeList_PutWord(g, ge_current_list(), kPrimSprites2);
  GeList_PutWord(g, ge_current_list(), kPrimSprites2);
}

GAME_BODY(Text_DrawString, void, u32 ctx, u8 font, Ptr<const char> text, s8 style, s16 x, s16 y, u8 flags, u8 align,
          u32 colour) {
  if (!text || !font_ok(font) || !style_ok(style)) return;
  GuestFrame f(g);
  const Ptr<s16> px = f.alloc<s16>(), py = f.alloc<s16>(), pw = f.alloc<s16>(), ph = f.alloc<s16>();
  // Has room for as many records as Text_Measure will write.
  const Ptr<u32> list = f.alloc<u32>(kTextLayoutGlyphs);
  *px = x;
  *py = y;
  const s32 n = Text_Measure(g, ctx, text, px, py, pw, ph, font, align, list);
  const GeListP ge = ge_current_list();
  GeList_SetColor(g, ge, colour);
  Text_ApplyFontMaterial(g, ctx, style);
  // Bars and outline are plain shapes, so texturing goes off and the position-only vertex type is
  // set for them. Both are set again before the glyphs.
  if (flags & (kTextHighlight | kTextOutline)) {
    GeList_Disable(g, ge_current_list(), kGeStateTexture);
    GeList_PutWord(g, ge_current_list(), kGeVtype | kVtypeLine);
    if (flags & kTextOutline) Text_DrawOutline(g, ctx, *px, *py, *pw, *ph);
  }
  s32 extra = 0;
  if (flags & kTextHighlight) {
    Text_DrawSideBars(g, ctx, *px, *py, *pw, *ph);
    extra = 1;
  }
  GeList_Enable(g, ge_current_list(), kGeStateTexture);
  load_style_palette(g, style, extra != 0);
  const u32 block = FrameMem_Alloc(g, n * 20, 16);
  const Ptr<TextSpriteVertex> v(block);
  s32 pen = *px;
  for (s32 i = 0; i < n; ++i) {
    const GlyphRecordP gr(list[i]);
    // Highlighting widens the glyph by the one texel that is otherwise the gap. A glyph of width 6
    // is drawn 7 wide with no gap, or 6 wide with a gap of 1; the pen moves 7 either way, so the
    // measured width holds for both.
    const s32 W = gr->width + extra, H = gr->height;
    Ptr<TextSpriteVertex> a = v + 2 * i, b = a + 1;
    a->u = static_cast<s16>(gr->u), a->v = static_cast<s16>(gr->v), a->x = static_cast<s16>(pen), a->y = *py;
    b->u = static_cast<s16>(gr->u + W), b->v = static_cast<s16>(gr->v + H), b->x = static_cast<s16>(pen + W),
    b->y = static_cast<s16>(*py + H);
    pen += W + (1 - extra);
  }
  GeList_PutWord(g, ge_current_list(), kGeVtype | kVtypeSprite);
  text_emit_vertices(g, block);
  for (s32 i = 0; i < n; ++i) GeList_PutWord(g, ge_current_list(), kPrimSprites2);
  // Later primitives would otherwise be drawn in this string's colour.
  GeList_SetColor(g, ge_current_list(), *g_FrameBaseColor);
}

GAME_BODY(Text_DrawStringEx, void, u32 ctx, u8 font, Ptr<const char> text, s8 style, s16 x, s16 y, u8 flags, u8 align,
          f32 phase, u32 colourA, u32 colourB) {
  if (!text || !font_ok(font) || !style_ok(style)) return;
  GuestFrame f(g);
  const Ptr<s16> px = f.alloc<s16>(), py = f.alloc<s16>(), pw = f.alloc<s16>(), ph = f.alloc<s16>();
  const Ptr<u32> list = f.alloc<u32>(kTextLayoutGlyphs);
  *px = x;
  *py = y;
  const s32 n = Text_Measure(g, ctx, text, px, py, pw, ph, font, align, list);
  GeList_SetColor(g, ge_current_list(), colourA);
  Text_ApplyFontMaterial(g, ctx, style);
  // Here the highlight flag only widens the glyphs and changes the palette: no bars are drawn, and
  // the outline flag has no effect.
  const s32 extra = flags & kTextHighlight ? 1 : 0;
  GeList_Enable(g, ge_current_list(), kGeStateTexture);
  load_style_palette(g, style, extra != 0);
  const u32 block = FrameMem_Alloc(g, n * 64, 16);
  const Ptr<TextColourVertex> v(block);
  // The shine is measured from the x passed in, not the aligned start. Over the string's width the
  // phase grows by one half: with x 100, width 50 and left alignment it goes from phase at 100 to
  // phase + 0.5 at 150.
  const f32 x0 = static_cast<f32>(x), span = 2.0f * static_cast<f32>(*pw);
  s32 pen = *px;
  for (s32 i = 0; i < n; ++i) {
    const GlyphRecordP gr(list[i]);
    const s32 W = gr->width + extra, H = gr->height;
    const u32 left = shine_colour(colourA, colourB, (static_cast<f32>(pen) - x0) / span + phase);
    const u32 right = shine_colour(colourA, colourB, (static_cast<f32>(pen + W) - x0) / span + phase);
    const s16 u0 = static_cast<s16>(gr->u), v0 = static_cast<s16>(gr->v);
    const s16 u1 = static_cast<s16>(gr->u + W), v1 = static_cast<s16>(gr->v + H);
    const s16 xl = static_cast<s16>(pen), xr = static_cast<s16>(pen + W), yt = *py, yb = static_cast<s16>(*py + H);
    // The corners go round the glyph, as a fan needs, with one colour per side so that the GE
    // blends across it.
    v[4 * i + 0] = {u0, v0, left, xl, yt, 0, 0};
    v[4 * i + 1] = {u1, v0, right, xr, yt, 0, 0};
    v[4 * i + 2] = {u1, v1, right, xr, yb, 0, 0};
    v[4 * i + 3] = {u0, v1, left, xl, yb, 0, 0};
    pen += W + (1 - extra);
  }
  GeList_PutWord(g, ge_current_list(), kGeVtype | kVtypeColour);
  text_emit_vertices(g, block);
  for (s32 i = 0; i < n; ++i) GeList_PutWord(g, ge_current_list(), kPrimFan4);
  GeList_SetColor(g, ge_current_list(), *g_FrameBaseColor);
}

GAME_BODY(Text_DrawGlyphRun, void, u32, u8 font, s32 value, u8, s16 x, s16 y, u8 align, u32 colour) {
  if (!font_ok(font)) return;
  // The width of digit 0 stands for all glyphs when aligning, while the pen below moves by each
  // glyph's own width; the two agree when the digits and the minus sign are equally wide.
  const s32 dw = glyph_of(font, 16)->width;
  // An u32 has at most ten digits; with the sign that is eleven entries.
  s32 glyphs[12];
  s32 n = 0;
  // Negating as unsigned also works for -2147483648, which has no positive s32.
  u32 e = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
  // Digits come out last first, and the loop body runs once even for 0, so zero shows one digit.
  // For -42 the entries are 18, 20 and 13, the last being the minus sign.
  do {
    glyphs[n++] = 16 + static_cast<s32>(e % 10);
    e /= 10;
  } while (e != 0);
  if (value < 0) glyphs[n++] = 13;
  // With digit width 6 and three glyphs the total is 21. For x = 100, centring starts at 89 and
  // right alignment at 100 + 6 - 21 = 85.
  const s32 total = (dw + 1) * n;
  s32 pen = x;
  if (align == 1)
    pen = static_cast<s32>(static_cast<f32>(x) - static_cast<f32>(total) * kTextNumberAlignFactor);
  else if (align == 2)
    pen = x + dw - total;
  const u32 block = FrameMem_Alloc(g, n * 20, 16);
  const Ptr<TextSpriteVertex> v(block);
  for (s32 i = 0; i < n; ++i) {
    // Reads the entries from the back, which puts the sign and the highest digit first.
    const GlyphRecordP gr = glyph_of(font, glyphs[n - 1 - i]);
    const s32 W = gr->width, H = gr->height;
    Ptr<TextSpriteVertex> a = v + 2 * i, b = a + 1;
    a->u = static_cast<s16>(gr->u), a->v = static_cast<s16>(gr->v), a->x = static_cast<s16>(pen), a->y = y;
    b->u = static_cast<s16>(gr->u + W), b->v = static_cast<s16>(gr->v + H), b->x = static_cast<s16>(pen + W),
    b->y = static_cast<s16>(y + H);
    pen += W + 1;
  }
  GeList_SetColor(g, ge_current_list(), colour);
  GeList_PutWord(g, ge_current_list(), kGeVtype | kVtypeSprite);
  text_emit_vertices(g, block);
  for (s32 i = 0; i < n; ++i) GeList_PutWord(g, ge_current_list(), kPrimSprites2);
  GeList_SetColor(g, ge_current_list(), *g_FrameBaseColor);
}
