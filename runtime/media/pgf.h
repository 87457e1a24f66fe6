// The PGF system-font reader: loads one font file, decodes its character map, glyph
// pointers and glyph headers once, and answers the font service's questions (has a
// character, its metrics, its bitmap drawn into a guest buffer).
//
// The file is outside input. The loader checks every count, table, pointer and glyph
// record against the file's size and refuses a file that does not fit, with the reason in
// pgf_last_error(); a loaded font can then be queried and drawn without any read outside
// its data.
#pragma once
#include <cstddef>

#include "runtime/core/types.h"

// One glyph's header as decoded at load. Metrics are 26.6 fixed point; a metric taken from
// a table index that lies beyond its table stays 0.
struct PgfGlyph {
  s32 width;
  s32 height;
  s32 left;
  s32 top;
  s32 flags;  // bits 0-1 bitmap order (1 rows, 2 columns); bits 2-5 metric by index
  s32 shadow_flags;
  s32 shadow_id;
  s32 advance_h, advance_v;
  s32 dimension_h, dimension_v;
  s32 x_adjust_h, x_adjust_v;
  s32 y_adjust_h, y_adjust_v;
  s32 bitmap_offset;  // byte offset of the bitmap within the glyph data
};

struct PgfPair {
  s32 h;
  s32 v;
};

// A loaded font. Made by pgf_open / pgf_open_memory and never changed afterwards.
struct PgfFont {
  u8* file;  // the whole file followed by kPgfPadding zero bytes
  size_t file_size;
  u8 header[392];

  PgfPair* dimension;
  PgfPair* x_adjust;
  PgfPair* y_adjust;
  PgfPair* advance;
  s32 dimension_len, x_adjust_len, y_adjust_len, advance_len;

  s32* char_map;  // glyph index per code from first_code; 0xFFFF for none
  s32 char_map_len;
  s32 first_code;

  s32 glyph_count;
  PgfGlyph* glyphs;

  const u8* glyph_data;
  size_t glyph_data_size;
};

// Zero bytes kept after the file's data in memory, so that the bitmap decoder's last
// literal run may read a few bits past the end of the glyph data.
inline constexpr size_t kPgfPadding = 64;
inline constexpr u32 kPgfHeaderSize = 392;
inline constexpr u32 kPgfHeaderSizeRev3 = 412;

// ---- loading (pgf.cpp) ----------------------------------------------------------------
// Loads a font file; null when it cannot be read or is no valid PGF font.
PgfFont* pgf_open(const char* path);
// The same from bytes in memory (copied; the caller keeps its buffer).
PgfFont* pgf_open_memory(const u8* data, size_t size);
// Why the last pgf_open / pgf_open_memory returned null ("" after a success).
const char* pgf_last_error();
// Releases a font (the font service keeps its fonts for the run; tests and tools free theirs).
void pgf_free(PgfFont* font);

// ---- queries (pgf.cpp) ------------------------------------------------------------------
// Glyph index of a character code, or -1 when the font has no glyph for it.
int pgf_glyph_index(const PgfFont* font, u32 code);
// 1 when the code has a glyph with a non-empty bitmap (width and height above 0).
int pgf_has_char(const PgfFont* font, u32 code);
// Fills the font-wide fields of a (zeroed) 264-byte FontInfo record at info_addr.
void pgf_get_font_info(u8* ram, const PgfFont* font, u32 info_addr);
// Fills the 60-byte FontCharInfo record for code (or alt_code when code has no glyph);
// 1 when filled. The record is zeroed first whenever its address is not 0.
int pgf_get_char_info(u8* ram, const PgfFont* font, u32 code, u32 alt_code, u32 info_addr);
// Draws the glyph of code (or alt_code) as the 24-byte FontGlyphImage record at image_addr
// describes; 1 when drawn.
int pgf_draw_glyph(u8* ram, const PgfFont* font, u32 code, u32 alt_code, u32 image_addr);
