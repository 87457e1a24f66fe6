// A small writer of PGF font files, for fixtures: fonts made from a handful of hand-made
// glyphs, with the header revision, entry widths, tables and bitmap orders chosen by the
// caller. Bitmaps are run-length encoded from 4-bit pixel values, or written as given nibbles
// to produce particular runs.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "runtime/core/types.h"

// One metric of a glyph: either two 26.6 values stored in the glyph record, or an index
// into the font's table for that metric.
struct PgfMetricSpec {
  bool by_index = false;
  u8 index = 0;
  s32 h = 0;
  s32 v = 0;
};

struct PgfGlyphSpec {
  u32 code = 0;  // kPgfNotMapped: in the glyph table but reached by no map entry
  s32 width = 0;
  s32 height = 0;
  s32 left = 0;             // -64..63
  s32 top = 0;              // -64..63
  u32 order = 1;            // bitmap order: 1 rows, 2 columns (any 2-bit value is written)
  std::vector<u8> pixels;   // width x height values 0..15, row by row (y x width + x)
  std::vector<u8> nibbles;  // when not empty: the bitmap's 4-bit codes and values as they stand
  PgfMetricSpec dimension, x_adjust, y_adjust, advance;
  u32 shadow_flags = 0;  // 7 bits
  u32 shadow_id = 0;     // 9 bits
};

inline constexpr u32 kPgfNotMapped = 0xFFFFFFFF;

struct PgfFontSpec {
  s32 revision = 2;  // 3 writes the longer header and the two compressed maps
  u16 first_code = 0x20;
  s32 char_map_len = -1;  // -1: from the first code up to the highest glyph code
  s32 char_map_bits = 9;
  s32 glyph_ptr_bits = 17;
  u8 bits_per_pixel = 4;
  // Font-wide maxima in the header's order: glyph width and height, ascender, descender,
  // left x, base y, centre x (minimum), top y, horizontal and vertical advance (26.6).
  s32 max_glyph_w = 0, max_glyph_h = 0;
  s32 max_ascender = 0, max_descender = 0, max_left_x = 0, max_base_y = 0;
  s32 min_centre_x = 0, max_top_y = 0, max_h_advance = 0, max_v_advance = 0;
  u16 max_glyph_w_px = 0, max_glyph_h_px = 0;
  std::vector<std::pair<s32, s32>> dimension_table, x_adjust_table, y_adjust_table, advance_table;
  s32 shadow_map_len = 0;
  s32 shadow_map_bits = 0;
  u16 compressed_words[2] = {0, 0};  // revision 3: lengths of the compressed maps in words
  std::vector<PgfGlyphSpec> glyphs;
};

// The written file and where its parts begin, for tests that damage it on purpose.
struct PgfWritten {
  std::vector<u8> bytes;
  size_t char_map = 0;
  size_t glyph_ptrs = 0;
  size_t glyph_data = 0;
  std::vector<size_t> glyph_records;  // byte offset of each glyph record in the file
};

PgfWritten pgf_write(const PgfFontSpec& font);
// Run-length codes for 4-bit values, as nibbles: repeats of two to eight, literals between.
std::vector<u8> pgf_encode_runs(const std::vector<u8>& values);
