// The debug text queue, the scrolling log and the built-in font drawer.
#include "game/gfx/draw/text.h"

#include <algorithm>

#include "game/libc/libc.h"
#include "game/world/world_helpers.h"

namespace {

// Serves both as the size limit for formatting and as the length of a whole-entry copy, so the
// terminator always moves with its text.
constexpr u32 kEntryBytes = sizeof(TextQueueEntry);

Ptr<char> line_of(Ptr<TextQueueEntry> entry) { return entry.at(&TextQueueEntry::text); }

// Draws lines first..first + count - 1 of a table one below the other, each cell × cell.
void draw_lines(Game g, GfxStateP gfx, Ptr<TextQueueEntry> lines, s32 count, f32 x, f32 y, f32 cell, f32 step) {
  for (s32 i = 0; i < count; ++i) {
    Draw_TextAscii(g, gfx, line_of(lines + i), Vec4CP(0u), x, y, cell, cell);
    y = y + step;
  }
}

}  // namespace

// The format's address doubles as a command: 0 and 1 are tested before anything reads it as a
// string.
GAME_BODY(Gfx_QueueText, void, GfxStateP gfx, Ptr<const char> format, VarArgs args) {
  GuestFrame frame(g);
  const VaList va = frame.collect(args);
  // The stored count is used as an index below, so it is clamped before use.
  const s32 count = std::clamp(*g_TextQueueCount, 0, kTextQueueLines);
  if (format.addr() == 0) {
    const f32 origin = k_TextQueueOrigin;
    draw_lines(g, gfx, g_TextQueue.begin(), count, origin, origin, k_TextQueueCell, k_TextQueueStep);
    *g_TextQueueCount = 0;
    return;
  }
  if (format.addr() == 1) {
    *g_TextQueueCount = 0;
    return;
  }
  *g_TextQueueCount = count;
  if (count >= kTextQueueLines) return;  // full: dropped until the next flush
  libc::vsnprintf(g, line_of(g_TextQueue[count]), kEntryBytes, format, va);
  *g_TextQueueCount = count + 1;
}

GAME_BODY(Gfx_LogText, void, GfxStateP gfx, Ptr<const char> format, VarArgs args) {
  GuestFrame frame(g);
  const VaList va = frame.collect(args);
  s32 count = std::clamp(*g_TextLogCount, 0, kTextLogLines);
  // Drawing leaves the count and entries alone, so the same lines appear again on the next call.
  if (format.addr() == 0) {
    draw_lines(g, gfx, g_TextLog.begin(), count, k_TextLogX, k_TextLogY, k_TextLogCell, k_TextLogStep);
    return;
  }
  if (count >= kTextLogLines) {
    // Ascending order matters: each entry is copied down before the next copy overwrites it. With
    // 8 lines, entries 1 to 7 move to 0 to 6, and the new line goes into entry 7.
    for (s32 i = 1; i < count; ++i) libc::memcpy(g, g_TextLog[i - 1], g_TextLog[i], kEntryBytes);
    count = count - 1;
  }
  libc::vsnprintf(g, line_of(g_TextLog[count]), kEntryBytes, format, va);
  *g_TextLogCount = count + 1;
}

GAME_BODY(Draw_TextAscii, void, GfxStateP gfx, Ptr<const char> text, Vec4CP colour, f32 x, f32 y, f32 w, f32 h) {
  const s32 chars = static_cast<s32>(std::min(libc::strlen(g, text), kTextMaxChars));
  // 20 bytes hold one character's two 10-byte vertices. From here on n, not chars, bounds the loop
  // and the vertex count.
  const u32 n = static_cast<u32>(frame_mem_items(chars, 20, "Draw_TextAscii: a string's characters"));
  const Ptr<TextVertex> v(FrameMem_Alloc(g, static_cast<s32>(20 * n), 16));
  const f32 k = k_TextCellFactor;
  const f32 cw = w * k, ch = h * k;
  for (u32 i = 0; i < n; ++i) {
    // Characters are signed: a byte above 127 lands on a negative column and row.
    const s32 d = static_cast<s32>(static_cast<s8>(text[static_cast<s32>(i)])) - kTextFirstCode;
    // 'A' (65) gives d = 33, so column 1, row 1. A newline (10) gives d = -22, column -22 and row
    // 0; it advances x like any character and starts no new line.
    const s32 col = d % kTextGlyphsPerRow, row = d / kTextGlyphsPerRow;
    const f32 ua = static_cast<f32>(col) * k * k_TextColumnFactor;
    const f32 va = static_cast<f32>(row) * k;
    const f32 ub = ua + k_TextGlyphWidth, vb = va + k;
    const f32 bound = k_TextUvBound;
    const s32 at = 2 * static_cast<s32>(i);
    v[at] = TextVertex{sprite_uv16(ua, bound), sprite_uv16(va, bound), sprite_s16(x), sprite_s16(y), 0};
    v[at + 1] = TextVertex{sprite_uv16(ub, bound), sprite_uv16(vb, bound), sprite_s16(x + cw), sprite_s16(y + ch), 0};
    // x stays a float and is truncated only per vertex, so fractional widths do not add up to
    // drift.
    x = x + cw;
  }

  const u32 packed = colour ? Color_PackRgba(g, colour) : kSpriteDefaultColour;
  // The vertices carry no colour, so the GE's current colour tints the text; the last command puts
  // the frame's colour back for later draws.
  ge_copy<GeOp::SetColor, kGeSprite>(g, ge_current_list(), packed);
  Gfx_BindTexture(g, gfx, kTexBuiltinFont, 0);
  const GeListP list = ge_current_list();
  GeSprite_PutWord(g, list, ge_base_word(v.addr()));
  GeSprite_PutWord(g, list, 0x01000000 | ge_lo24(v.addr()));
  GeSprite_PutWord(g, list, 0x12000000 | kVtxTextThrough);
  // Primitive type from bit 16, vertex count below it: three characters give 0x04060006.
  GeSprite_PutWord(g, list, 0x04000000 | static_cast<u32>(kPrimSprites) << 16 | (2 * n));
  ge_copy<GeOp::SetColor, kGeSprite>(g, list, *g_FrameBaseColor);
}
