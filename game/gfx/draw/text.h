// Debug text: a queue of up to 32 printf-formatted lines drawn all at once, a scrolling log of
// the last 8 formatted lines, and the drawer that puts a string on the screen with the built-in
// font texture (texture 511) as one list of through-mode sprites, one per character.
//
// A formatted line longer than 63 characters is cut to fit its 64-byte entry. Counts found
// outside 0..32 (queue) and 0..8 (log) are taken as the nearest bound.
#pragma once
#include "game/gfx/draw/sprite.h"

// One formatted line: a NUL-terminated string of at most 63 characters.
struct GUEST_RECORD TextQueueEntry {
  char text[64];  // +0
};
GUEST_LAYOUT(TextQueueEntry, 64, (text, 0));
inline constexpr s32 kTextQueueLines = 32;
inline constexpr s32 kTextLogLines = 8;

GUEST_VAR(0x08b95900, s32, g_TextQueueCount);
GUEST_VAR(0x08b95904, TextQueueEntry[kTextQueueLines], g_TextQueue);
GUEST_VAR(0x08b96104, s32, g_TextLogCount);
GUEST_VAR(0x08b96108, TextQueueEntry[kTextLogLines], g_TextLog);  // oldest first

// A built-in text vertex: through mode, 16-bit texture coordinates and position.
struct GUEST_RECORD TextVertex {
  u16 u, v;
  s16 x, y, z;
};
GUEST_LAYOUT(TextVertex, 10, (u, 0), (v, 2), (x, 4), (y, 6), (z, 8));
inline constexpr u32 kVtxTextThrough = 0x00800102;
inline constexpr s32 kTextFirstCode = 32;  // the font's first glyph
inline constexpr s32 kTextGlyphsPerRow = 32;
// The most characters one draw takes: the primitive word counts two vertices each in 16 bits.
inline constexpr u32 kTextMaxChars = 0x7FFF;

// ---- image constants ----------------------------------------------------------------------
IMAGE_CONST(0x08a4c2d0, f32, k_TextQueueOrigin);  // x and y of the first queued line
IMAGE_CONST(0x08a4c2d4, f32, k_TextQueueCell);    // character width and height
IMAGE_CONST(0x08a4c2d8, f32, k_TextQueueStep);    // y from line to line
IMAGE_CONST(0x08a4c2dc, f32, k_TextLogX);
IMAGE_CONST(0x08a4c2e0, f32, k_TextLogY);  // of the first log line
IMAGE_CONST(0x08a4c2e4, f32, k_TextLogCell);
IMAGE_CONST(0x08a4c2e8, f32, k_TextLogStep);
IMAGE_CONST(0x08a4c464, f32, k_TextCellFactor);    // K: scales the size; the glyph height in the texture
IMAGE_CONST(0x08a4c468, f32, k_TextColumnFactor);  // of the glyph column in the texture
IMAGE_CONST(0x08a4c46c, f32, k_TextGlyphWidth);    // in the texture
IMAGE_CONST(0x08a4c470, f32, k_TextUvBound);       // of the texture coordinates' conversion

// format 0 draws the queued lines and empties the queue, format 1 empties it, any other
// format queues one line (dropped when the queue is full).
GAME_FN(0x089e4fe0, Gfx_QueueText, void, GfxStateP gfx, Ptr<const char> format, VarArgs args);
// format 0 draws the log (which stays); any other format adds a line, the oldest of a full
// log dropping out.
GAME_FN(0x089e5158, Gfx_LogText, void, GfxStateP gfx, Ptr<const char> format, VarArgs args);
// text with its top-left corner at (x, y), each character w × K by h × K, in colour (null: grey).
GAME_FN(0x089ee8e0, Draw_TextAscii, void, GfxStateP gfx, Ptr<const char> text, Vec4CP colour, f32 x, f32 y, f32 w,
        f32 h);
