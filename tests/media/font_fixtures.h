// Fixture fonts for the font reader and the font service, made with the PGF writer.
#pragma once
#include <string>
#include <vector>

#include "tools/pgf/pgf_writer.h"

// A glyph from rows of hex digits (one 4-bit pixel value per digit).
inline PgfGlyphSpec fixture_glyph(u32 code, const std::vector<std::string>& rows, u32 order = 1) {
  PgfGlyphSpec g;
  g.code = code;
  g.order = order;
  g.height = static_cast<s32>(rows.size());
  g.width = rows.empty() ? 0 : static_cast<s32>(rows[0].size());
  for (const auto& r : rows)
    for (char c : r) g.pixels.push_back(static_cast<u8>(std::stoi(std::string(1, c), nullptr, 16)));
  return g;
}

// Glyph indices of the sample font.
enum SampleGlyph { kGlyphSpace, kGlyphA, kGlyphB, kGlyphC, kGlyphD, kGlyphBeyondMap = 40 };

// The sample font, codes from U+0020 with a character map of 40 entries:
//   ' ' an empty glyph (advance only);
//   'A' 3 x 2 pixels "F80" / "1FF" in rows, metrics in the record, left -2, top 12, shadow data;
//   'B' the same pixels in columns, metrics by table index (the advance index lies beyond its table);
//   'C' a 2 x 1 glyph with bitmap order 3, which cannot be drawn;
//   'D' an 8 x 3 glyph written as hand-made runs (see the reader test);
//   'E'..'G' and the rest of the map: no glyph; glyphs 5..39 are reached by no code;
//   glyph 40, a 1 x 1 "F" reached by U+0048 'H', the first code past the map.
inline PgfFontSpec sample_font(s32 revision = 2) {
  PgfFontSpec s;
  s.revision = revision;
  s.first_code = 0x20;
  s.char_map_len = 40;
  s.max_glyph_w = 1088, s.max_glyph_h = 1216;
  s.max_ascender = 896, s.max_descender = -320, s.max_left_x = -128, s.max_base_y = 832;
  s.min_centre_x = -64, s.max_top_y = 960, s.max_h_advance = 1024, s.max_v_advance = 1280;
  s.max_glyph_w_px = 17, s.max_glyph_h_px = 19;
  s.dimension_table = {{640, 832}};
  s.x_adjust_table = {{64, -128}};
  s.y_adjust_table = {{768, 32}};
  s.advance_table = {{576, 1024}};
  s.shadow_map_len = 3;
  s.shadow_map_bits = 11;
  s.compressed_words[0] = 5;
  s.compressed_words[1] = 2;

  PgfGlyphSpec space;
  space.code = 0x20;
  space.advance = {false, 0, 320, 1024};
  s.glyphs.push_back(space);

  PgfGlyphSpec a = fixture_glyph('A', {"F80", "1FF"});
  a.left = -2, a.top = 12;
  a.dimension = {false, 0, 192, 128};
  a.x_adjust = {false, 0, 64, -32};
  a.y_adjust = {false, 0, 640, 96};
  a.advance = {false, 0, 256, 1024};
  a.shadow_flags = 0x5B;
  a.shadow_id = 300;
  s.glyphs.push_back(a);

  PgfGlyphSpec b = fixture_glyph('B', {"F80", "1FF"}, 2);
  b.dimension = {true, 0};
  b.x_adjust = {true, 0};
  b.y_adjust = {true, 0};
  b.advance = {true, 5};
  s.glyphs.push_back(b);

  s.glyphs.push_back(fixture_glyph('C', {"FF"}, 3));

  PgfGlyphSpec d;
  d.code = 'D';
  d.width = 8, d.height = 3;
  // Row 0: a repeat run of eight 15s. Row 1: a literal run of eight values 0..7. Row 2: a
  // literal run of one 9, then a repeat run of eight 10s cut to the seven pixels left.
  d.nibbles = {7, 15, 8, 0, 1, 2, 3, 4, 5, 6, 7, 15, 9, 7, 10};
  s.glyphs.push_back(d);

  for (int i = 5; i < kGlyphBeyondMap; ++i) {
    PgfGlyphSpec filler = fixture_glyph(kPgfNotMapped, {"1"});
    s.glyphs.push_back(filler);
  }
  PgfGlyphSpec h = fixture_glyph(kPgfNotMapped, {"F"});
  h.advance = {false, 0, 448, 1024};
  s.glyphs.push_back(h);
  return s;
}
