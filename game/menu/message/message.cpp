// Message files: the record lookup, the code-string renderer and line measurer, glyphs, icons
// and the underline, typed messages built page by page into sub-lists, and decoding.
#include "game/menu/message/message.h"

#include <array>

#include "game/engine/resources/res_registry.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/menu/text/text.h"
#include "runtime/core/alx.h"
#include "runtime/core/game_notes.h"

// Chosen: 0xFFF2..0xFFFE by kind (0xFFFC ends a page, 0xFFFD breaks the line, 0xFFF9 sets a
// colour, 0xFFF8 draws an icon, 0xFFFE and its word lead a page); 0xFFFF ends the text.
inline constexpr std::array<u8, kMesCodeKinds> kMesKinds{kMesNoOp, kMesSkipTwo, kMesSkipOne, kMesSkipOne, kMesSkipTwo,
                                                         kMesNoOp, kMesIcon,    kMesColour,  kMesSkipOne, kMesNoOp,
                                                         kMesStop, kMesNewline, kMesSkipOne, kMesStop};
PROVISIONAL_VALUE(k_MesCodeKinds, kMesKinds);
// The measurer and the renderer each read their own table. Both must give a code the same number
// of parameter words, or the widths are summed over other words than those drawn.
PROVISIONAL_VALUE(k_MesLineCodeKinds, kMesKinds);
// Chosen: white glyphs with a black shadow; mode 2 (titles and names) and mode 4 tinted.
PROVISIONAL_VALUE(k_MesModeColours, std::array<u32, 2 * kMesModes>{0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF,
                                                                   0x101010, 0xFFFFFF, 0x000000, 0x80FFFF, 0x000000});
// Pairs of main and shadow alpha, one pair per mode. Mode 2's main alpha is not read, because its
// glyphs take their colour from the caller's pair.
PROVISIONAL_VALUE(k_MesModeAlphas, std::array<u8, 2 * kMesModes>{255, 160, 255, 160, 255, 192, 255, 160, 255, 160});
PROVISIONAL_STRING(k_MesMarkTextureName, "MES_QUOTE");

namespace {

// Parameter words after each kind.
constexpr u32 kind_params(u8 kind) {
  switch (kind) {
    case kMesNewline:
    case kMesSkipOne:
    case kMesIcon: return 1;
    case kMesSkipTwo: return 2;
    case kMesColour: return 3;
    default: return 0;
  }
}

// w must be at least kMesFirstCode: 0xFFFD gives entry 11, the new line. The end code is settled
// before the table is read, so no table value can change it. A value above the known kinds counts
// as a no-op without parameters.
u8 code_kind(const GuestVar<u8[kMesCodeKinds]>& table, u16 w) {
  if (w == kMesEnd) return kMesStop;
  const u8 k = *table[w - kMesFirstCode];
  return k <= kMesNoOp ? k : static_cast<u8>(kMesNoOp);
}

// A mode outside 0..4 takes mode 0's colours.
s32 mode_index(s32 mode) { return mode >= 0 && mode < kMesModes ? mode : 0; }

// A glyph's advance and whether it gains the narrow pixel.
s32 glyph_advance(u8 attr, f32 scale) {
  const s32 width = attr & kGlyphAttrWidth;
  const f32 a =
      attr & kGlyphAttrNarrow ? static_cast<f32>(width) * scale * kMesNarrowFactor : static_cast<f32>(width) * scale;
  // The fraction is dropped: width 11 at scale 0.75 gives 8. The narrow glyph's extra pixel is not
  // included; the callers add it to the pen or line width, so the drawn quad does not stretch.
  return static_cast<u16>(static_cast<u32>(a));
}

}  // namespace

// Two glyphs share a 256-byte cell of 32 by 16 texels, the even one on the left. Glyph 5 lies in
// the cell at byte 512, in its right half.
GAME_BODY(Mes_GlyphCell, u32, s16 glyph) { return *g_MesGlyphCache + static_cast<u32>(glyph / 2) * 256; }

GAME_BODY(Mes_SetGlyphTexMode, void, u32) {
  const GeListP list = ge_current_list();
  GeList_TexMode(g, list, 4, 0, 0, 1);
  GeList_ClutLoad(g, ge_current_list(), 2, text_ge_block(g)->mesPalette);
}

// The file holds a table of u32 offsets from byte 12, each counted from the file's start, so index
// 3 is read at byte 24. A file that is not found and an offset of 0 both give 0. The index must
// lie inside the table.
GAME_BODY(Mes_GetRecord, u32, u32, Ptr<const char> file, s32 index) {
  const u32 f = Res_GetByName(g, file);
  if (f == 0) return 0;
  const u32 offset = load<u32>(f + 12 + 4 * static_cast<u32>(index));
  return offset == 0 ? 0 : f + offset;
}

// Fills widths up to the last line reached and stops at the page's stop code, so it measures one
// page. Entries of lines not reached keep whatever they held.
GAME_BODY(Mes_MeasureLines, void, u32, u32 codes, Ptr<u32> widths, f32 scale) {
  s32 line = 0;
  widths[0] = 0;
  for (u32 i = 0; i < kMesMaxWords; ++i) {
    const u16 w = load<u16>(codes + 2 * i);
    if (w < kMesFirstCode) {
      // Indices past the cache have no glyph; the ninth and later lines add to the eighth.
      if (w >= kGlyphCacheGlyphs) continue;
      const u8 attr = *g_MesGlyphAttr[w];
      widths[line] = widths[line] + static_cast<u32>(glyph_advance(attr, scale)) + (attr & kGlyphAttrNarrow ? 1 : 0);
      continue;
    }
    const u8 kind = code_kind(k_MesLineCodeKinds, w);
    if (kind == kMesStop) return;
    if (kind == kMesNewline && line < kMesLines - 1) widths[++line] = 0;
    if (kind == kMesIcon) {
      const s16 icon = static_cast<s16>(load<u16>(codes + 2 * (i + 1)));
      widths[line] = widths[line] + static_cast<u32>(Text_GlyphAdvance(g, 0, kTextIconFont, icon, scale));
    }
    // The loop itself steps over the code word; this adds its parameters, which would otherwise be
    // measured as glyphs.
    i += kind_params(kind);
  }
}

GAME_BODY(Mes_DrawGlyph, void, MesColourPairP colours, u16 glyph, s16 x, s16 y, s16 advance, s8 width, f32 scale,
          s32 mode, f32 fade) {
  const s32 m = mode_index(mode);
  const MesModeColours mc = *k_MesModeColours[m];
  const MesModeAlphas ma = *k_MesModeAlphas[m];
  // The faded alpha goes into the top byte above the table's colour: 160 at fade 0.25 is 40, or
  // 0x28000000.
  const u32 shadow = alx_trunc_wu_s(static_cast<f32>(ma.shadow) * fade) << 24 | mc.shadow;
  // Mode 2 uses the pair's shade as it is, so fade reaches just its shadow.
  const u32 main = mode == 2 ? colours->shade : alx_trunc_wu_s(static_cast<f32>(ma.main) * fade) << 24 | mc.main;
  const s32 h = static_cast<s32>(scale * kMesCellFactor);
  const s16 u0 = kMesGlyphU[glyph & 1], u1 = static_cast<s16>(u0 + width);
  const u32 block = FrameMem_Alloc(g, 64, 16);
  const Ptr<TextColourVertex> v(block);
  // Each sprite is given by two opposite corners. The shadow lies one pixel right and down and
  // comes first, so that the glyph covers it.
  v[0] = {u0, 0, shadow, static_cast<s16>(x + 1), static_cast<s16>(y + 1), 0, 0};
  v[1] = {u1, 16, shadow, static_cast<s16>(x + advance + 1), static_cast<s16>(y + h + 1), 0, 0};
  v[2] = {u0, 0, main, x, y, 0, 0};
  v[3] = {u1, 16, main, static_cast<s16>(x + advance), static_cast<s16>(y + h), 0, 0};
  GeList_TexImage(g, ge_current_list(), 0, 32, 16, 32, Mes_GlyphCell(g, static_cast<s16>(glyph)));
  GeList_DrawArrayMulti(g, ge_current_list(), kPrimSprites, kVtypeColour, 2, 2, 0, block);
}

// Draws the icon one pixel above y and returns its scaled width for the pen. It leaves the icon
// font's texture bound, so a caller that goes on with glyphs must call Mes_SetGlyphTexMode again.
GAME_BODY(Mes_DrawIcon, s32, MesColourPairP, s16 icon, s16 x, s16 y, f32 scale) {
  const GlyphRecordP gr(*g_FontGlyphTables[kTextIconFont] + 12 * static_cast<u32>(icon));
  const s32 w = gr->width, h = gr->height;
  const s32 sw = static_cast<s32>(static_cast<f32>(w) * scale), sh = static_cast<s32>(static_cast<f32>(h) * scale);
  const u32 block = FrameMem_Alloc(g, 32, 16);
  const Ptr<TextColourVertex> v(block);
  v[0] = {static_cast<s16>(gr->u), static_cast<s16>(gr->v), kMesIconColour, x, static_cast<s16>(y - 1), 0, 0};
  v[1] = {static_cast<s16>(gr->u + w),
          static_cast<s16>(gr->v + h),
          kMesIconColour,
          static_cast<s16>(x + sw),
          static_cast<s16>(y + sh - 1),
          0,
          0};
  Gfx_BindTexture(g, g_Gfx.ptr(), *g_FontTextureIds[1], 0);
  GeList_DrawArray(g, ge_current_list(), kPrimSprites, kVtypeColour, 2, 0, block);
  return sw;
}

// The vertices have no texture coordinates, so the caller turns texturing off first. For x0 100
// and x1 150 the coloured strip runs from 98 to 152, one pixel high, over a shadow from 99 to 153,
// two pixels high.
GAME_BODY(Mes_DrawUnderline, void, MesColourPairP colours, s16 x0, s16 x1, s16 y) {
  struct GUEST_RECORD V {
    u32 colour;
    s16 x, y, z;
    u16 _10;
  };
  const u32 block = FrameMem_Alloc(g, 4 * sizeof(V), 16);
  const Ptr<V> v(block);
  v[0] = {kMesUnderlineShadow, static_cast<s16>(x0 - 1), y, 0, 0};
  v[1] = {kMesUnderlineShadow, static_cast<s16>(x1 + 3), static_cast<s16>(y + 2), 0, 0};
  v[2] = {colours->main, static_cast<s16>(x0 - 2), y, 0, 0};
  v[3] = {colours->main, static_cast<s16>(x1 + 2), static_cast<s16>(y + 1), 0, 0};
  GeList_DrawArrayMulti(g, ge_current_list(), kPrimSprites, kVtypeColourOnly, 2, 2, 0, block);
}

GAME_BODY(Mes_DrawCodes, u32, MesColourPairP colours, u32 codes, s16 x, s16 y, u8 align, f32 scale, Ptr<s16> reveal,
          s32 mode) {
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  Mes_SetGlyphTexMode(g, colours.addr());
  GuestFrame f(g);
  const Ptr<u32> widths = f.alloc<u32>(kMesLines);
  s32 penX = x, penY = y, line = 0, drawn = 0, lines = 0;
  // The widths are needed for alignment and for mode 2's underline. In other cases they stay
  // unset, and the reads below are guarded by the same conditions.
  if (align != 0 || mode == 2) Mes_MeasureLines(g, colours.addr(), codes, widths, scale);
  if (align == 1)
    penX -= static_cast<s32>(widths[0] >> 1);
  else if (align == 2)
    penX -= static_cast<s32>(widths[0]);
  const s32 lineStart = penX;
  *g_TextMarkPos[0] = static_cast<s16>(penX - 16);
  *g_TextMarkPos[1] = static_cast<s16>(penY);
  // Enabled on each call, since the underline branch below leaves texturing off.
  GeList_Enable(g, ge_current_list(), kGeStateTexture);
  bool finished = false, frozen = false, held = false;
  u32 i = 0;
  for (;;) {
    if (i >= kMesMaxWords) {  // no end code: the text ends here
      finished = true;
      break;
    }
    const u16 w = load<u16>(codes + 2 * i);
    if (w < kMesFirstCode) {
      if (w >= kGlyphCacheGlyphs) {  // no glyph in the cache: skipped
        ++i;
        continue;
      }
      f32 fade = kMesFadeFull;
      // A null reveal or a count of -1 shows the whole text. With a count of 6, glyphs 0 to 5 are
      // full, 6 is at 0.625, 7 and 8 are at 0.25, and glyph 9 stores 9 and ends the call, so each
      // call uncovers three more.
      if (reveal && *reveal != -1) {
        const s32 r = *reveal;
        if (drawn >= r + kMesRevealStep) {
          *reveal = static_cast<s16>(r + kMesRevealStep);
          held = true;
          break;
        }
        if (drawn > r)
          fade = kMesFadeTail;
        else if (drawn == r)
          fade = kMesFadeHead;
      }
      // Icons and control codes are not counted; they take effect as soon as the text is read that
      // far.
      ++drawn;
      const u8 attr = *g_MesGlyphAttr[w];
      const s32 adv = glyph_advance(attr, scale);
      // The lowered attribute takes 2 from y, and y grows downward here.
      Mes_DrawGlyph(g, colours, w, static_cast<s16>(penX), static_cast<s16>(penY - (attr & kGlyphAttrLowered ? 2 : 0)),
                    static_cast<s16>(adv), static_cast<s8>(attr & kGlyphAttrWidth), scale, mode, fade);
      penX += adv + (attr & kGlyphAttrNarrow ? 1 : 0);
      ++i;
      continue;
    }
    const u8 kind = code_kind(k_MesCodeKinds, w);
    if (kind == kMesStop) {
      // A page stop leaves finished false, so the caller gets the address after it, where the next
      // page's header begins.
      finished = w == kMesEnd;
      // When a page lead and its word stand directly before the stop, the end mark stays where the
      // last new line put it. The test on i avoids reading before the string.
      if (i >= 2 && load<u16>(codes + 2 * (i - 2)) == kMesPageLead) frozen = true;
      ++i;
      break;
    }
    if (kind == kMesNewline) {
      *g_TextMarkPos[2] = static_cast<s16>(penX);
      *g_TextMarkPos[3] = static_cast<s16>(penY);
      // Back to the caller's x, from which an aligned line subtracts its own measured width. The
      // line index stops at the last one, as in the measurer.
      penX = x;
      if (align != 0) {
        if (line < kMesLines - 1) ++line;
        if (align == 1)
          penX -= static_cast<s32>(widths[line] >> 1);
        else if (align == 2)
          penX -= static_cast<s32>(widths[line]);
      }
      // Modes 1, 3 and 4 have a fixed pitch; the others scale it, so 0.75 gives 13 pixels.
      penY += mode == 1 || mode == 3 || mode == 4 ? 16 : static_cast<s32>(scale * kMesLineFactor);
      ++lines;
      // Mode 3 shows two lines: the second new line ends the text as finished, and the result is 0
      // even when more codes follow.
      if (mode == 3 && lines == 2) {
        finished = true;
        i += 2;
        break;
      }
    } else if (kind == kMesColour && mode == 2) {
      // Red is the lowest byte: 255, 128, 0 gives 0xFF0080FF. The new colours are written to the
      // caller's pair and so outlast this call. Other modes just step over the parameters.
      const u32 main = 0xFF000000 | (load<u16>(codes + 2 * (i + 1)) & 0xFF) |
                       (load<u16>(codes + 2 * (i + 2)) & 0xFF) << 8 | (load<u16>(codes + 2 * (i + 3)) & 0xFF) << 16;
      colours->main = main;
      // Halves each channel; the mask clears the bit shifted in from the byte above. 0xFF0080FF
      // becomes 0xFF00407F.
      colours->shade = ((main >> 1) | 0xFF000000) & 0xFF7F7F7F;
    } else if (kind == kMesIcon) {
      penX += Mes_DrawIcon(g, colours, static_cast<s16>(load<u16>(codes + 2 * (i + 1))), static_cast<s16>(penX),
                           static_cast<s16>(penY), scale);
      // The icon replaced the glyph texture state, which the next glyph needs back.
      Mes_SetGlyphTexMode(g, colours.addr());
    }
    i += 1 + kind_params(kind);
  }
  // The text was read to a stop, so the count is put past its last glyph: 10 glyphs store 16, and
  // the next call draws them all at full strength.
  if (!held && reveal && *reveal != -1) *reveal = static_cast<s16>(drawn + kMesRevealDone);
  // Text placed near the top of the screen in mode 2 gets an underline as wide as its first line.
  // The speaker name drawn by build_page at y 4 is such a text.
  if (mode == 2 && y <= 24) {
    GeList_Disable(g, ge_current_list(), kGeStateTexture);
    Mes_DrawUnderline(g, colours, static_cast<s16>(lineStart),
                      static_cast<s16>(lineStart + static_cast<s32>(widths[0]) - 1),
                      static_cast<s16>(y + static_cast<s32>(scale * kMesLineFactor)));
  }
  if (!frozen) {
    *g_TextMarkPos[2] = static_cast<s16>(penX);
    *g_TextMarkPos[3] = static_cast<s16>(penY);
  }
  return finished ? 0 : codes + 2 * i;
}

GAME_BODY(Mes_GetRecordText, s32, MesColourPairP colours, Ptr<const char> file, s32 index, s16 x, s16 y, u8 align,
          f32 scale, Ptr<s16> reveal, s32 mode) {
  const u32 record = Mes_GetRecord(g, colours.addr(), file, index);
  if (record == 0) return 0;
  // Draws from the first page's codes. A page stop or a held-back glyph gives 0, as a missing
  // record does.
  return Mes_DrawCodes(g, colours, record + 10, x, y, align, scale, reveal, mode) == 0 ? 1 : 0;
}

namespace {

// The speaker's record in the speaker file: entry `speaker` of the message's speaker table,
// the id list of a speaker resource (its ids from the resource's byte 8, their count at its
// byte 4, just before them). A message without a table (its speaker resource was not loaded),
// or whose speaker lies outside the list, has no name to show: -1.
s32 speaker_record(TypedMessageP m, MessageRecordP record) {
  const u32 table = m->speakerTable;
  const s32 speaker = record->speaker;
  // Also catches a null table, and keeps the subtraction below from wrapping.
  if (table < kMesSpeakerListAt) {
    game_note_once("Mes_DrawTyped table", "a typed message names speaker %d without a speaker table", speaker);
    return -1;
  }
  const u32 count = load<u32>(table - kMesSpeakerListAt + kMesSpeakerCountAt);
  // The sign is tested before the cast, which would turn a negative speaker into a huge index.
  if (speaker < 0 || static_cast<u32>(speaker) >= count) {
    game_note_once("Mes_DrawTyped speaker", "a typed message names speaker %d of %u: no name shown", speaker, count);
    return -1;
  }
  return load<u16>(table + 2 * static_cast<u32>(speaker));
}

// One page built into the page buffer, then called from the current list.
void build_page(Game g, MesColourPairP colours, TypedMessageP m, MessageRecordP record, u32 codes) {
  const Ptr<TextGeBlock> t = text_ge_block(g);
  // Two buffers take turns, so the previous page's list is not overwritten while this one is
  // built.
  const u8 index = *g_MesListIndex & 1;
  const u32 buffer = t->pageBuffers[index];
  const GeListP list = ge_current_list();
  // While the page is built the context is the page buffer's, so that the list's overflow
  // guard keeps what is written inside its 32 KB.
  const u32 start = list->start, size = list->size, resume = list->writePtr;
  list->start = buffer;
  list->writePtr = buffer;
  list->size = kMesPageBufferBytes;
  // Without a reveal counter the page is built whole. The result is the next page's header, or 0
  // after the last page.
  m->next = Mes_DrawCodes(g, colours, codes, m->x, m->y, m->align, m->scale, Ptr<s16>(), m->mode);
  // Copied now, because drawing the speaker's name also goes through Mes_DrawCodes and overwrites
  // the global marks.
  const s16 mark[4] = {*g_TextMarkPos[0], *g_TextMarkPos[1], *g_TextMarkPos[2], *g_TextMarkPos[3]};
  if (m->speakerFile[0] != 0) {
    const s32 speaker = speaker_record(m, record);
    if (speaker >= 0)
      Mes_GetRecordText(g, colours, m.at(&TypedMessage::speakerFile), speaker, m->x, kMesNameY, m->align, kMesNameScale,
                        Ptr<s16>(), 2);
    // Looked up once and then kept; 0 means not resolved yet.
    if (*g_MesMarkTexture == 0) *g_MesMarkTexture = static_cast<s16>(Res_GetByName(g, k_MesMarkTextureName.ptr()));
    Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
    Gfx_BindTexture(g, g_Gfx.ptr(), *g_MesMarkTexture, 0);
    const u32 block = FrameMem_Alloc(g, 8 * sizeof(TextSpriteVertex), 16);
    const Ptr<TextSpriteVertex> v(block);
    // The first pass is the black shadow, one pixel right and down; the second has the pair's main
    // colour, which a colour code in the name may have just changed.
    for (s32 pass = 0; pass < 2; ++pass) {
      const s16 o = pass == 0 ? 1 : 0;
      const Ptr<TextSpriteVertex> p = v + 4 * pass;
      p[0] = {0, 0, static_cast<s16>(mark[0] + o), static_cast<s16>(mark[1] + o), 0};
      p[1] = {16, 16, static_cast<s16>(mark[0] + 16 + o), static_cast<s16>(mark[1] + 16 + o), 0};
      // The closing mark is the same image mirrored: its u runs from 16 to 0.
      p[2] = {16, 0, static_cast<s16>(mark[2] + o), static_cast<s16>(mark[3] + o), 0};
      p[3] = {0, 16, static_cast<s16>(mark[2] + 16 + o), static_cast<s16>(mark[3] + 16 + o), 0};
      GeList_SetColor(g, ge_current_list(), pass == 0 ? 0xFF000000u : colours->main);
      GeList_DrawArrayMulti(g, ge_current_list(), kPrimSprites, kVtypeSprite, 2, 2, 0, p.addr());
    }
  }
  // The return must be written while the context still points into the page buffer. After that the
  // context is restored, so that the call below lands in the caller's list.
  GeList_Ret(g, list);
  list->start = start;
  list->size = size;
  list->writePtr = resume;
  *g_MesListIndex = static_cast<u8>(index ^ 1);
  GeList_Call(g, list, buffer);
}

}  // namespace

// Call once per frame while the message shows. The timer is set and tested here but not counted
// down. A missing record draws nothing and leaves the state alone.
GAME_BODY(Mes_DrawTyped, void, MesColourPairP colours, TypedMessageP m) {
  if (m->state == kTypedOff) return;
  const MessageRecordP record(Mes_GetRecord(g, colours.addr(), m.at(&TypedMessage::file), m->record));
  if (!record) return;
  // A page header is its time, another word, then the codes at byte 4; the first page's header
  // lies at byte 6 of the record.
  u32 header = record.addr() + 6;
  for (;;) {
    if (m->state == kTypedNew) {
      m->state = kTypedShowing;
      m->timer = 0.0f;
      m->current = 0;
      m->next = 0;
    }
    if (m->current == 0) {
      const bool later = m->next != 0 || header != record.addr() + 6;
      m->timer = static_cast<f32>(load<u16>(header));
      // A later page may open with a page lead and its word; these four bytes are skipped.
      const u32 codes = later && load<u16>(header + 4) == kMesPageLead ? header + 8 : header + 4;
      m->current = codes;
      // Every page is built, one of time 0 too: it stays for the linger alone. Left unbuilt, the
      // frames after it would call the last page built (another page's, or a buffer never
      // built), and the next page would stay unknown (the message ended, or came back to
      // this page for ever).
      build_page(g, colours, m, record, codes);
      return;
    }
    // The page stays until its timer falls to minus linger: a time of 120 with a linger of 30
    // makes 150 ticks.
    if (m->timer > -static_cast<f32>(m->linger)) {
      // build_page has already switched the index, so the page on show is in the other buffer. The
      // index is shared by all typed messages.
      const u8 last = (*g_MesListIndex & 1) ^ 1;
      GeList_Call(g, ge_current_list(), text_ge_block(g)->pageBuffers[last]);
      return;
    }
    if (m->next == 0) {
      m->state = kTypedFinished;
      return;
    }
    // Clearing current makes the next turn of the loop build the following page in this same call,
    // so no frame is left empty between pages.
    m->current = 0;
    header = m->next;
  }
}

// Turns glyph indices back into characters through the request's code table and ends them with 0.
// out needs room for that extra word; it is left untouched when the request is null or the record
// is missing.
GAME_BODY(Mes_DecodeCodes, void, u32 ctx, Ptr<u16> out, GlyphRequestP request, Ptr<const char> file, s32 index) {
  if (!request) return;
  const u32 record = Mes_GetRecord(g, ctx, file, index);
  if (record == 0) return;
  const u32 codes = request.at(&GlyphRequest::codes).addr();
  s32 n = 0;
  for (u32 i = 0; i < kMesMaxWords; ++i) {
    const u16 w = load<u16>(record + 10 + 2 * i);
    if (w == kMesEnd) break;
    // Control codes lie above the cache's indices and are dropped here. A page stop is one of
    // them, so decoding runs on to the end code.
    if (w >= kGlyphCacheGlyphs) continue;
    out[n++] = load<u16>(codes + 2 * static_cast<u32>(w));
  }
  out[n] = 0;
}
