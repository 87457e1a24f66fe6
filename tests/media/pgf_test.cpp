/*
 * Builds sample fonts in memory, opens them through the PGF reader and compares parsed fields,
 * guest records and drawn pixels with worked values. Fixture tests share one font opened in SetUp:
 * they describe a target buffer in guest memory with image(), draw, then read bytes back. The
 * buffer and a margin around it are prefilled with a marker byte, so a pixel left alone can be
 * told from one written as zero. The remaining tests open their own fonts, whole, cut or damaged,
 * and check the refusal text or the bytes around the output buffer.
 */
#include "runtime/media/pgf.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/media/font_fixtures.h"
#include "tests/support/test_machine.h"

namespace {

// Ties each font to pgf_free. unique_ptr skips its deleter for a null pointer, so a refused open
// never reaches pgf_free through here.
struct FontDeleter {
  void operator()(PgfFont* f) const { pgf_free(f); }
};
using FontPtr = std::unique_ptr<PgfFont, FontDeleter>;

// SetUp passes a temporary vector that dies at the end of its statement, so the returned font has
// to stay usable without the caller's bytes.
FontPtr open_bytes(const std::vector<u8>& b) { return FontPtr(pgf_open_memory(b.data(), b.size())); }

// Guest addresses of the output record, the image record and the pixels. Font info is checked up
// to byte 260 while the image record starts 256 bytes on, so one test should not rely on both.
constexpr u32 kPgfInfo = 0x08900000;
constexpr u32 kPgfImage = 0x08900100;
constexpr u32 kPgfBuf = 0x08910000;
// Both nibbles are 5, so in the 4-bit formats either half of a byte shows whether it was left
// alone.
constexpr u8 kFill = 0x55;

class Pgf : public GuestTest {
 protected:
  // A failed assertion here keeps the test body from running, so the tests may use the font
  // without checking it for null.
  void SetUp() override {
    font = open_bytes(pgf_write(sample_font()).bytes);
    ASSERT_TRUE(font) << pgf_last_error();
  }

  // Fills the buffer area (and 64 bytes either side) and describes it as the glyph image.
  void image(u32 format, s32 pen_x, s32 pen_y, u16 width, u16 height, u16 stride) {
    // Refilling on every call erases the previous drawing, so a test can call image() several
    // times and judge each result alone.
    for (u32 i = 0; i < 512 + 128; ++i) m.poke<u8>(kPgfBuf - 64 + i, kFill);
    m.poke<u32>(kPgfImage, format);
    // Pen positions are in 1/64 pixel: 64 is one whole pixel, 32 half a pixel, and negative values
    // lie left of or above the buffer.
    m.poke<s32>(kPgfImage + 4, pen_x);
    m.poke<s32>(kPgfImage + 8, pen_y);
    m.poke<u16>(kPgfImage + 12, width);
    m.poke<u16>(kPgfImage + 14, height);
    // The stride counts bytes, not pixels: a line of 4 pixels needs 2 bytes in format 0 but 16 in
    // format 4.
    m.poke<u16>(kPgfImage + 16, stride);
    m.poke<u32>(kPgfImage + 20, kPgfBuf);
  }
  std::vector<u8> bytes(u32 addr, size_t n) {
    std::vector<u8> v(n);
    guest_read(m.ram, addr, v.data(), n);
    return v;
  }
  std::vector<u8> row(u32 y, u32 stride, u32 n) { return bytes(kPgfBuf + y * stride, n); }

  FontPtr font;
};

TEST_F(Pgf, BothRevisionsReadTheSameFont) {
  for (s32 rev : {2, 3}) {
    SCOPED_TRACE(rev);
    PgfWritten w = pgf_write(sample_font(rev));
    FontPtr f = open_bytes(w.bytes);
    ASSERT_TRUE(f) << pgf_last_error();
    // One glyph more than the map has entries. The map covers 0x20 to 0x47, which leaves glyph 40
    // reachable only by a code past its end.
    EXPECT_EQ(f->glyph_count, 41);
    EXPECT_EQ(f->char_map_len, 40);
    EXPECT_EQ(f->first_code, 0x20);
    EXPECT_EQ(f->glyph_data, f->file + w.glyph_data);
    EXPECT_EQ(f->glyph_data_size, w.bytes.size() - w.glyph_data);
    ASSERT_EQ(f->dimension_len, 1);
    // Metrics are in 1/64 units, so 640 stands for 10.
    EXPECT_EQ(f->dimension[0].h, 640);
    EXPECT_EQ(f->advance[0].v, 1024);

    const PgfGlyph& a = f->glyphs[kGlyphA];
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.left, -2);
    EXPECT_EQ(a.top, 12);
    EXPECT_EQ(a.flags, 1);
    EXPECT_EQ(a.shadow_flags, 0x5B);
    EXPECT_EQ(a.shadow_id, 300);
    EXPECT_EQ(a.advance_h, 256);
    EXPECT_EQ(a.y_adjust_v, 96);
    // Bitmap offsets count from the start of the glyph data, not of the file. A's bitmap begins 40
    // bytes into its record; B's begins after 12, as its metrics are table indexes.
    EXPECT_EQ(a.bitmap_offset, static_cast<s32>(w.glyph_records[kGlyphA] - w.glyph_data + 40));
    // Metrics by table index; an index beyond its table leaves the metric at 0.
    const PgfGlyph& b = f->glyphs[kGlyphB];
    EXPECT_EQ(b.flags, 2 | 4 | 8 | 16 | 32);
    EXPECT_EQ(b.dimension_h, 640);
    EXPECT_EQ(b.x_adjust_v, -128);
    EXPECT_EQ(b.y_adjust_h, 768);
    EXPECT_EQ(b.advance_h, 0);
    EXPECT_EQ(b.advance_v, 0);
    EXPECT_EQ(b.bitmap_offset, static_cast<s32>(w.glyph_records[kGlyphB] - w.glyph_data + 12));
  }
}

// An index and a drawable character are separate answers: the space has a glyph index, yet
// pgf_has_char says 0 because its bitmap is empty. The last code, 0x10041, would pass for 'A'
// (0x41) if codes were cut to 16 bits.
TEST_F(Pgf, CodesResolveThroughTheCharacterMap) {
  const struct {
    u32 code;
    int index;
    int has;
  } cases[] = {
      {0x1F, -1, 0},           // below the first code
      {0x20, kGlyphSpace, 0},  // a glyph with an empty bitmap
      {'A', kGlyphA, 1},
      {'C', kGlyphC, 1},          // undrawable order, but not empty
      {'E', -1, 0},               // map entry beyond the glyph count
      {'H', kGlyphBeyondMap, 1},  // first code past the map: the offset is the index
      {'I', -1, 0},               // offset 41 is no glyph
      {0x10041, -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pgf_glyph_index(font.get(), c.code), c.index) << std::hex << c.code;
    EXPECT_EQ(pgf_has_char(font.get(), c.code), c.has) << std::hex << c.code;
  }
  // Shows that 'E' fails because of its map entry: offset 37 lies inside the 40-entry map, but the
  // entry 0xFFFF exceeds the 41 glyphs.
  EXPECT_EQ(font->char_map['E' - 0x20], 0xFFFF);
  EXPECT_EQ(pgf_glyph_index(nullptr, 'A'), -1);
}

TEST_F(Pgf, FontInfoComesFromTheHeader) {
  pgf_get_font_info(m.ram, font.get(), kPgfInfo);
  // The same ten metrics are stored twice: as integers from byte 0 and as floats from byte 40,
  // divided by 64. The first, 1088, reads back as 17.0.
  const s32 want[10] = {1088, 1216, 896, -320, -128, 832, -64, 960, 1024, 1280};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(m.peek<s32>(kPgfInfo + 4 * i), want[i]) << i;
    EXPECT_FLOAT_EQ(m.peek<f32>(kPgfInfo + 40 + 4 * i), want[i] / 64.0f) << i;
  }
  EXPECT_EQ(m.peek<u16>(kPgfInfo + 80), 17);
  EXPECT_EQ(m.peek<u16>(kPgfInfo + 82), 19);
  EXPECT_EQ(m.peek<u32>(kPgfInfo + 84), 41u);
  EXPECT_EQ(m.peek<u8>(kPgfInfo + 260), 4);
  EXPECT_EQ(m.peek<u32>(kPgfInfo + 92), 0u);  // no style or names
}

TEST_F(Pgf, CharInfoFillsTheRecordOrZeroesIt) {
  for (u32 i = 0; i < 64; ++i) m.poke<u8>(kPgfInfo + i, 0xEE);
  // 'E' has no glyph: the alternative code answers.
  ASSERT_EQ(pgf_get_char_info(m.ram, font.get(), 'E', 'A', kPgfInfo), 1);
  // Width 3 and height 2 come back in 1/64 units as 192 and 128. The eighth field is the 640
  // before it less that height, 512.
  const s32 want[14] = {3, 2, -2, 12, 192, 128, 640, 640 - 128, 64, 640, -32, 96, 256, 1024};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(m.peek<s32>(kPgfInfo + 4 * i), want[i]) << "field " << i;
  EXPECT_EQ(m.peek<u16>(kPgfInfo + 56), 0x5B);
  EXPECT_EQ(m.peek<u16>(kPgfInfo + 58), 300);
  EXPECT_EQ(m.peek<u32>(kPgfInfo + 60), 0xEEEEEEEEu);  // 60 bytes, no more

  // Neither code yields a glyph. The record still holds A's values from the call above, so this
  // also proves that a failure wipes all 60 bytes.
  EXPECT_EQ(pgf_get_char_info(m.ram, font.get(), 'E', 'F', kPgfInfo), 0);
  for (u32 i = 0; i < 60; i += 4) EXPECT_EQ(m.peek<u32>(kPgfInfo + i), 0u);
  EXPECT_EQ(pgf_get_char_info(m.ram, nullptr, 'A', 0, kPgfInfo), 0);
  EXPECT_EQ(pgf_get_char_info(m.ram, font.get(), 'A', 0, 0), 0);
}

TEST_F(Pgf, RunsDecodeIntoPixels) {
  image(2, 0, 0, 8, 3, 8);
  ASSERT_EQ(pgf_draw_glyph(m.ram, font.get(), 'D', 0, kPgfImage), 1);
  // The glyph's 4-bit values widen to 8 bits by repeating the nibble: 9 becomes 0x99 and 15
  // becomes 0xFF.
  EXPECT_EQ(row(0, 8, 8), std::vector<u8>(8, 0xFF));
  EXPECT_EQ(row(1, 8, 8), (std::vector<u8>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
  EXPECT_EQ(row(2, 8, 8), (std::vector<u8>{0x99, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
  // Byte 24 is the first one after three rows of 8.
  EXPECT_EQ(m.peek<u8>(kPgfBuf + 24), kFill);
}

TEST_F(Pgf, PixelFormatsWriteTheirOwnLayouts) {
  // Glyph "F80" / "1FF" drawn one pixel in, into a 4 x 2 buffer filled with 0x55.
  const struct {
    // Formats 0 and 1 pack two pixels a byte and differ in nibble order. Row 0 is 5 (untouched),
    // F, 8, 0: low nibble first gives F5 08, high nibble first 5F 80. Formats 2, 3 and 4 repeat
    // the value over 1, 3 and 4 bytes.
    u32 format;
    u16 stride;
    std::vector<u8> row0, row1;
  } cases[] = {
      {0, 2, {0xF5, 0x08}, {0x15, 0xFF}},  // low nibble first: x = 3 sets only byte 1's high nibble
      {1, 2, {0x5F, 0x80}, {0x51, 0xFF}},
      {2, 4, {0x55, 0xFF, 0x88, 0x00}, {0x55, 0x11, 0xFF, 0xFF}},
      {3,
       12,
       {0x55, 0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x88, 0x88, 0x88, 0, 0, 0},
       {0x55, 0x55, 0x55, 0x11, 0x11, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {4,
       16,
       {0x55, 0x55, 0x55, 0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0x88, 0x88, 0x88, 0x88, 0, 0, 0, 0},
       {0x55, 0x55, 0x55, 0x55, 0x11, 0x11, 0x11, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {5, 4, {0x55, 0x55, 0x55, 0x55}, {0x55, 0x55, 0x55, 0x55}},  // unknown format: nothing
  };
  for (const auto& c : cases) {
    for (u32 code : {u32{'A'}, u32{'B'}}) {  // rows and columns give the same picture
      SCOPED_TRACE(testing::Message() << "format " << c.format << " glyph " << static_cast<char>(code));
      image(c.format, 64, 0, 4, 2, c.stride);
      // The result is 1 for the unknown format too, although no pixel changes: it tells that the
      // glyph was drawable, not that bytes were written.
      ASSERT_EQ(pgf_draw_glyph(m.ram, font.get(), code, 0, kPgfImage), 1);
      EXPECT_EQ(row(0, c.stride, c.stride), c.row0);
      EXPECT_EQ(row(1, c.stride, c.stride), c.row1);
      EXPECT_EQ(m.peek<u8>(kPgfBuf + 2 * c.stride), kFill);
    }
  }
}

TEST_F(Pgf, SubPixelPenBlendsWithTheLeftAndUpperNeighbours) {
  // Half a pixel right: one column wider, each pixel half its own value and half its left one.
  image(2, 10 * 64 + 32, 0, 16, 3, 16);
  ASSERT_EQ(pgf_draw_glyph(m.ram, font.get(), 'A', 0, kPgfImage), 1);
  // Glyph row 0 is 255, 136, 0. Halves round down: 255/2 = 127, (255+136)/2 = 195, (136+0)/2 = 68,
  // 0/2 = 0. The last 0 is written, unlike the marker bytes on either side.
  EXPECT_EQ(bytes(kPgfBuf + 9, 6), (std::vector<u8>{kFill, 127, 195, 68, 0, kFill}));
  EXPECT_EQ(bytes(kPgfBuf + 16 + 9, 6), (std::vector<u8>{kFill, 8, 136, 255, 127, kFill}));
  EXPECT_EQ(bytes(kPgfBuf + 32 + 9, 6), std::vector<u8>(6, kFill));

  // Half a pixel down: one row taller, same width.
  image(2, 0, 32, 16, 4, 16);
  ASSERT_EQ(pgf_draw_glyph(m.ram, font.get(), 'A', 0, kPgfImage), 1);
  EXPECT_EQ(row(0, 16, 4), (std::vector<u8>{127, 68, 0, kFill}));
  // The middle row averages both glyph rows: (255+17)/2 = 136, (136+255)/2 = 195, (0+255)/2 = 127.
  EXPECT_EQ(row(1, 16, 4), (std::vector<u8>{136, 195, 127, kFill}));
  EXPECT_EQ(row(2, 16, 4), (std::vector<u8>{8, 127, 127, kFill}));
  EXPECT_EQ(row(3, 16, 4), std::vector<u8>(4, kFill));

  // Both: 4 x 3, a pixel mixing four glyph pixels.
  image(2, 32, 32, 16, 4, 16);
  ASSERT_EQ(pgf_draw_glyph(m.ram, font.get(), 'A', 0, kPgfImage), 1);
  // A quarter each of 255, 136, 17 and 255: 663/4 = 165, rounded down.
  EXPECT_EQ(m.peek<u8>(kPgfBuf + 16 + 1), 165);
  EXPECT_NE(m.peek<u8>(kPgfBuf + 2 * 16 + 3), kFill);
  EXPECT_EQ(m.peek<u8>(kPgfBuf + 3 * 16), kFill);
  EXPECT_EQ(m.peek<u8>(kPgfBuf + 4), kFill);
}

TEST_F(Pgf, DrawingStaysInsideTheBuffer) {
  // Pen one pixel up and left: the glyph's first row and column fall outside and are skipped.
  image(2, -64, -64, 4, 3, 4);
  ASSERT_EQ(pgf_draw_glyph(m.ram, font.get(), 'A', 0, kPgfImage), 1);
  // Without clipping, the glyph's corner pixel would land 5 bytes before the buffer, one row of 4
  // plus one column, inside this margin.
  EXPECT_EQ(bytes(kPgfBuf - 64, 64), std::vector<u8>(64, kFill));
  EXPECT_EQ(row(0, 4, 4), (std::vector<u8>{0xFF, 0xFF, kFill, kFill}));
  EXPECT_EQ(row(1, 4, 4), std::vector<u8>(4, kFill));

  // Buffer width and height cut the glyph.
  image(2, 2 * 64, 0, 4, 1, 4);
  ASSERT_EQ(pgf_draw_glyph(m.ram, font.get(), 'A', 0, kPgfImage), 1);
  // Only columns 2 and 3 of the single row remain. The third pixel would fall on byte 4, and the
  // glyph's second row from byte 6 on.
  EXPECT_EQ(bytes(kPgfBuf, 12),
            (std::vector<u8>{kFill, kFill, 0xFF, 0x88, kFill, kFill, kFill, kFill, kFill, kFill, kFill, kFill}));

  // A line of 2 bytes holds 2 pixels of 8 bits, whatever the buffer width says.
  image(2, 0, 0, 4, 2, 2);
  ASSERT_EQ(pgf_draw_glyph(m.ram, font.get(), 'A', 0, kPgfImage), 1);
  // Were the stride ignored, the last pixel of row 1 would put 0xFF in byte 4.
  EXPECT_EQ(bytes(kPgfBuf, 6), (std::vector<u8>{0xFF, 0x88, 0x11, 0xFF, kFill, kFill}));
}

TEST_F(Pgf, UndrawableGlyphsDrawNothing) {
  image(2, 0, 0, 8, 3, 8);
  EXPECT_EQ(pgf_draw_glyph(m.ram, font.get(), 'C', 0, kPgfImage), 0);  // order 3
  EXPECT_EQ(pgf_draw_glyph(m.ram, font.get(), ' ', 0, kPgfImage), 0);  // empty
  EXPECT_EQ(pgf_draw_glyph(m.ram, font.get(), 'E', 0, kPgfImage), 0);  // none
  EXPECT_EQ(pgf_draw_glyph(m.ram, font.get(), 'A', 0, 0), 0);
  EXPECT_EQ(pgf_draw_glyph(m.ram, nullptr, 'A', 0, kPgfImage), 0);
  // The buffer was filled once before the five refused calls, so this one check covers them all.
  EXPECT_EQ(bytes(kPgfBuf, 24), std::vector<u8>(24, kFill));
  EXPECT_EQ(pgf_draw_glyph(m.ram, font.get(), 'E', 'H', kPgfImage), 1);  // the alternative code
  EXPECT_EQ(m.peek<u8>(kPgfBuf), 0xFF);
}

TEST(PgfFile, DamagedFilesAreRefusedWithTheReason) {
  const PgfWritten w2 = pgf_write(sample_font(2));
  const PgfWritten w3 = pgf_write(sample_font(3));
  // Makes a damage function that overwrites four bytes at a fixed offset. The offset and value are
  // captured by copy, as the function runs after s32_at has returned.
  auto s32_at = [](size_t off, s32 v) { return [=](std::vector<u8>& b) { std::memcpy(b.data() + off, &v, 4); }; };
  const struct {
    const char* name;
    const PgfWritten* base;
    // Each case changes a copy of a good font, and its reason must occur in the message, so a
    // refusal by some other check fails the test.
    std::function<void(std::vector<u8>&)> damage;
    const char* reason;
  } cases[] = {
      {"391 bytes", &w2, [](std::vector<u8>& b) { b.resize(391); }, "shorter than a font header"},
      {"empty", &w2, [](std::vector<u8>& b) { b.clear(); }, "shorter than a font header"},
      {"revision 3 header cut", &w3, [](std::vector<u8>& b) { b.resize(400); }, "revision 3 header"},
      {"negative map length", &w2, s32_at(16, -1), "character map length -1"},
      {"absurd glyph count", &w2, s32_at(20, 0x7FFFFFFF), "glyph count 2147483647"},
      {"map entries of 33 bits", &w2, s32_at(24, 33), "entry widths"},
      {"tables past the end", &w2, [](std::vector<u8>& b) { std::memset(b.data() + 258, 0xFF, 4); },
       "table (255 entries at byte"},
      {"absurd shadow map", &w2, s32_at(364, 0x7FFFFFFF), "shadow map"},
      {"negative shadow bits", &w2, s32_at(368, -5), "shadow map"},
      {"compressed maps past the end", &w3, [](std::vector<u8>& b) { b[396] = b[397] = 0xFF; },
       "compressed character maps"},
      {"map past the end", &w2, s32_at(16, 60000), "character map"},
      {"pointers past the end", &w2, s32_at(20, 60000), "glyph pointer table"},
      {"glyph pointer outside the data", &w2,
       [&](std::vector<u8>& b) {  // glyph 1's 17-bit pointer, all ones
         // Pointers are packed lowest bit first, so glyph 1 owns bits 17 to 33, starting at bit 1
         // of byte 2. All ones is 131071; pointers count 4-byte units, hence byte 524284 in the
         // message.
         for (int bit = 17; bit < 34; ++bit) b[w2.glyph_ptrs + bit / 8] |= static_cast<u8>(1 << (bit % 8));
       },
       "glyph 1: its record at byte 524284 lies outside the glyph data"},
      {"last record cut", &w2, [&](std::vector<u8>& b) { b.resize(w2.glyph_records.back() + 20); },
       "glyph 40: its record at byte"},
  };
  for (const auto& c : cases) {
    std::vector<u8> b = c.base->bytes;
    c.damage(b);
    FontPtr f = open_bytes(b);
    EXPECT_FALSE(f) << c.name;
    EXPECT_NE(std::string(pgf_last_error()).find(c.reason), std::string::npos) << c.name << ": " << pgf_last_error();
  }
  for (int i = 0; i < 4; ++i) {
    std::vector<u8> b = w2.bytes;
    // One flipped bit in any of the four mark bytes is enough for a refusal.
    b[4 + i] ^= 0x01;
    EXPECT_FALSE(open_bytes(b)) << "magic byte " << i;
    EXPECT_STREQ(pgf_last_error(), "not a PGF font (no PGF0 mark)");
  }
  EXPECT_TRUE(open_bytes(w2.bytes));
  // Must follow the refusals above: it proves that a successful open clears the message they left.
  EXPECT_STREQ(pgf_last_error(), "");
}

// Every prefix of a font and many randomly damaged copies either load or are refused; what
// loads answers every query and draws every glyph without touching memory outside the
// buffer it was given (and, under the sanitizers, without reading outside its data).
TEST(PgfFile, DamagedFilesNeverReadOrWriteOutOfBounds) {
  GuestMachine m;
  constexpr u32 kImg = 0x08900000, kOut = 0x08910000;
  constexpr u32 kStride = 40, kRows = 40;
  // Runs every query and draw on one font. Results are ignored, since a damaged font may answer
  // anything; what counts is that the 64 guard bytes on each side keep their value.
  auto exercise = [&](const PgfFont* f) {
    for (u32 i = 0; i < kStride * kRows + 128; ++i) m.poke<u8>(kOut - 64 + i, 0xC3);
    for (u32 code = 0; code < 0x60; ++code) {
      pgf_has_char(f, code);
      pgf_get_char_info(m.ram, f, code, 'A', kImg + 64);
      // Cycles through the five known formats and one unknown, while the pen runs from one pixel
      // outside the buffer to almost three inside, mostly at fractional positions.
      m.poke<u32>(kImg, code % 6);
      m.poke<s32>(kImg + 4, static_cast<s32>(code * 37 % 256) - 64);
      m.poke<s32>(kImg + 8, static_cast<s32>(code * 91 % 256) - 64);
      // Ten pixels: at 4 bytes each, the widest format, they fill the 40-byte line exactly.
      m.poke<u16>(kImg + 12, kStride / 4);
      m.poke<u16>(kImg + 14, kRows);
      m.poke<u16>(kImg + 16, kStride);
      m.poke<u32>(kImg + 20, kOut);
      pgf_draw_glyph(m.ram, f, code, 0, kImg);
    }
    pgf_get_font_info(m.ram, f, kImg + 128);
    for (u32 i = 0; i < 64; ++i) {
      // A fatal assertion inside a lambda leaves only the lambda, so the caller goes on with the
      // next font.
      ASSERT_EQ(m.peek<u8>(kOut - 64 + i), 0xC3);
      ASSERT_EQ(m.peek<u8>(kOut + kStride * kRows + i), 0xC3);
    }
  };
  for (s32 rev : {2, 3}) {
    const std::vector<u8> whole = pgf_write(sample_font(rev)).bytes;
    int loaded = 0;
    for (size_t n = 0; n <= whole.size(); ++n) {
      std::vector<u8> b(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      FontPtr f = open_bytes(b);
      if (!f) {
        // A refusal must always give a reason, at whatever length the file was cut.
        EXPECT_STRNE(pgf_last_error(), "") << n;
        continue;
      }
      ++loaded;
      exercise(f.get());
    }
    // The loop includes the full length, so at least the whole font has to load; otherwise nothing
    // would have been exercised.
    EXPECT_GE(loaded, 1);
    u32 seed = 12345u + static_cast<u32>(rev);
    // A fixed seed for each revision makes every run damage the same bytes. The low 8 bits are
    // dropped because the low bits of such a generator repeat after short periods.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 3000; ++round) {
      std::vector<u8> b = whole;
      // Half the damaged bytes take extreme values, which make counts and metrics overflow.
      static constexpr u8 k_extreme[4] = {0x00, 0x7F, 0x80, 0xFF};
      // Changes one to four bytes. Positions may repeat, and a new value may equal the old one, so
      // some copies stay intact.
      for (int k = 1 + next() % 4; k > 0; --k)
        b[next() % b.size()] = next() % 2 ? static_cast<u8>(next()) : k_extreme[next() % 4];
      FontPtr f = open_bytes(b);
      if (f) exercise(f.get());
    }
  }
}

TEST(PgfFile, OpensFromAFile) {
  const std::string path = testing::TempDir() + "pgf_open_test.pgf";
  const PgfWritten w = pgf_write(sample_font());
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(fp);
  std::fwrite(w.bytes.data(), 1, w.bytes.size(), fp);
  // Closing flushes the buffered bytes; the open below needs them in the file.
  std::fclose(fp);
  FontPtr f(pgf_open(path.c_str()));
  ASSERT_TRUE(f) << pgf_last_error();
  EXPECT_EQ(f->file_size, w.bytes.size());
  EXPECT_EQ(std::memcmp(f->file, w.bytes.data(), w.bytes.size()), 0);
  std::remove(path.c_str());
  // With the file gone, the open must return null, so the raw pointer leaves nothing to free.
  EXPECT_FALSE(pgf_open(path.c_str()));
  EXPECT_NE(std::string(pgf_last_error()).find("cannot open"), std::string::npos);
}

}  // namespace
