/*
 * Parses a bitmap font held in one memory block, then answers lookups and draws glyphs into guest
 * memory. Loading copies the bytes with zero padding behind them, walks the blocks in file order
 * with a running position, and decodes the character map and the glyph headers up front. Queries
 * turn a code into a glyph index through pgf_glyph_index and read the decoded header, while
 * bitmaps stay packed until pgf_draw_glyph expands them. A failed load leaves its reason in one
 * static buffer and releases whatever was built so far.
 */
#include "runtime/media/pgf.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/guest_memory.h"

namespace {

// One buffer for all fonts; vsnprintf cuts a longer message, such as one with a long path, to 255
// characters.
char s_error[256] = "";

void set_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void set_error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(s_error, sizeof s_error, fmt, ap);
  va_end(ap);
}

// Header fields used by the reader.
constexpr u32 kOffMagic = 4;
constexpr u32 kOffRevision = 8;
constexpr u32 kOffCharMapLen = 16;
constexpr u32 kOffGlyphCount = 20;
constexpr u32 kOffCharMapBits = 24;
constexpr u32 kOffGlyphPtrBits = 28;
constexpr u32 kOffBitsPerPixel = 34;
constexpr u32 kOffFirstCode = 182;
constexpr u32 kOffMaxAscender = 212;  // then descender, left x, base y, centre x, top y, h advance
constexpr u32 kOffMaxVAdvance = 240;
constexpr u32 kOffMaxGlyphW = 244;
constexpr u32 kOffMaxGlyphH = 248;
constexpr u32 kOffMaxGlyphWPx = 252;
constexpr u32 kOffMaxGlyphHPx = 254;
constexpr u32 kOffTableLens = 258;  // dimension, x adjustment, y adjustment, advance (u8 each)
constexpr u32 kOffShadowMapLen = 364;
constexpr u32 kOffShadowMapBits = 368;
constexpr u32 kOffCompressedLen1 = 396;
constexpr u32 kOffCompressedLen2 = 404;

constexpr u32 kMagic = 0x30464750;  // "PGF0"
// A character map covers at most the 16-bit code space, and glyph indices are 16-bit with
// 0xFFFF meaning "none"; larger counts only come from damaged files.
constexpr s32 kMaxCharMapLen = 0x10000;
// With at most 0xFFFF glyphs the highest valid index is 0xFFFE, so kNoGlyph can never name a real
// glyph.
constexpr s32 kMaxGlyphCount = 0xFFFF;
constexpr s32 kNoGlyph = 0xFFFF;

template <typename T>
T rd(const u8* p, size_t off) {
  T v;
  // Copied rather than cast because the offsets are not necessarily aligned for T.
  std::memcpy(&v, p + off, sizeof v);
  return v;
}

// n bits (0..32) from bit position pos, least significant bit first. Reads the five bytes
// from pos / 8 on; callers keep that inside the file plus its zero padding.
u32 bits(const u8* p, u64 pos, int n) {
  if (n <= 0) return 0;
  const u8* b = p + pos / 8;
  u64 w = 0;
  // Five bytes are enough for any request: a start up to 7 bits into the first byte plus 32 bits
  // is 39 of the 40 bits loaded.
  for (int i = 0; i < 5; ++i) w |= static_cast<u64>(b[i]) << (8 * i);
  w >>= pos % 8;
  // A 32-bit request has its own mask because shifting a 32-bit 1 by 32 is undefined.
  return static_cast<u32>(n >= 32 ? w & 0xFFFFFFFFu : w & ((1u << n) - 1));
}

// Sign-extends a 7-bit value: 0x3F stays 63, 0x40 becomes -64 and 0x7F becomes -1.
s32 sign7(u32 v) { return v & 0x40 ? static_cast<s32>(v) - 0x80 : static_cast<s32>(v); }

// Bytes taken by count entries of width bits each, rounded up to whole 32-bit words.
u64 packed_bytes(u64 count, s32 width) {
  if (width <= 0) return 0;
  // Three entries of 11 bits are 33 bits, which take two words: (33 + 31) / 32 * 4 = 8 bytes. The
  // 64-bit product cannot overflow, as both factors come from non-negative 32-bit values.
  return (count * static_cast<u64>(width) + 31) / 32 * 4;
}

// Reads one table of (horizontal, vertical) pairs; false when it runs past the end.
bool read_table(PgfFont* f, u64* pos, s32 len, PgfPair** out, const char* name) {
  u64 need = static_cast<u64>(len) * 8;
  // len comes from a single header byte, so need is at most 255 * 8 = 2040 bytes and the sum
  // cannot wrap.
  if (*pos + need > f->file_size) {
    set_error("the %s table (%d entries at byte %llu) runs past the end of the file", name, len,
              static_cast<unsigned long long>(*pos));
    return false;
  }
  *out = static_cast<PgfPair*>(std::calloc(len ? len : 1, sizeof(PgfPair)));
  for (s32 i = 0; i < len; ++i) {
    (*out)[i].h = rd<s32>(f->file, *pos + i * 8);
    (*out)[i].v = rd<s32>(f->file, *pos + i * 8 + 4);
  }
  *pos += need;
  return true;
}

// Skips or locates a packed block; false when it runs past the end.
bool take_block(const PgfFont* f, u64* pos, u64 bytes, const char* name) {
  // bytes is compared on its own first, so the sum in the second test cannot wrap. On success *pos
  // never exceeds the file size, which the later size - pos relies on.
  if (bytes > f->file_size || *pos + bytes > f->file_size) {
    set_error("the %s (%llu bytes at byte %llu) runs past the end of the file", name,
              static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(*pos));
    return false;
  }
  *pos += bytes;
  return true;
}

// An index past the table gives a zero pair, so a bad index costs one metric and does not fail the
// load.
PgfPair from_table(const PgfPair* table, s32 len, u32 index) {
  return index < static_cast<u32>(len) ? table[index] : PgfPair{0, 0};
}

// Decodes the glyph record at byte offset off of the glyph data.
bool decode_glyph(PgfFont* f, s32 g, u64 off, PgfGlyph* out) {
  const u8* d = f->glyph_data;
  // The fixed part of a record is 64 bits, and all of it must exist before any field is read.
  if (off + 8 > f->glyph_data_size) {
    set_error("glyph %d: its record at byte %llu lies outside the glyph data (%zu bytes)", g,
              static_cast<unsigned long long>(off), f->glyph_data_size);
    return false;
  }
  const u8* r = d + off;
  PgfGlyph& gl = *out;
  gl = PgfGlyph{};
  gl.width = static_cast<s32>(bits(r, 14, 7));
  gl.height = static_cast<s32>(bits(r, 21, 7));
  gl.left = sign7(bits(r, 28, 7));
  gl.top = sign7(bits(r, 35, 7));
  gl.flags = static_cast<s32>(bits(r, 42, 6));
  // Reorders three bit groups into one value, the first group read ending up highest: groups 1, 2
  // and 3 give 32 + 16 + 3 = 51.
  gl.shadow_flags = static_cast<s32>((bits(r, 48, 2) << 5) | (bits(r, 50, 2) << 3) | bits(r, 52, 3));
  gl.shadow_id = static_cast<s32>(bits(r, 55, 9));

  u64 metrics = 0;
  // Each of flag bits 2 to 5 selects a one-byte table index when set, or two inline 32-bit values
  // (8 bytes) when clear. The four metrics therefore take 4 to 32 bytes, checked here in one go so
  // that the reads below need no checks of their own.
  for (int k = 2; k <= 5; ++k) metrics += (gl.flags >> k) & 1 ? 1 : 8;
  if (off + 8 + metrics > f->glyph_data_size) {
    set_error("glyph %d: its record at byte %llu is cut off by the end of the file", g,
              static_cast<unsigned long long>(off));
    return false;
  }
  u64 pos = 64;
  // Reads the next metric and advances pos, so the four calls must stay in record order; swapping
  // two would make each read the other's bytes.
  auto metric = [&](int flag_bit, const PgfPair* table, s32 len) {
    PgfPair p{0, 0};
    if ((gl.flags >> flag_bit) & 1) {
      p = from_table(table, len, bits(r, pos, 8));
      pos += 8;
    } else {
      p.h = static_cast<s32>(bits(r, pos, 32));
      p.v = static_cast<s32>(bits(r, pos + 32, 32));
      pos += 64;
    }
    return p;
  };
  PgfPair dim = metric(2, f->dimension, f->dimension_len);
  PgfPair xa = metric(3, f->x_adjust, f->x_adjust_len);
  PgfPair ya = metric(4, f->y_adjust, f->y_adjust_len);
  PgfPair adv = metric(5, f->advance, f->advance_len);
  gl.dimension_h = dim.h;
  gl.dimension_v = dim.v;
  gl.x_adjust_h = xa.h;
  gl.x_adjust_v = xa.v;
  gl.y_adjust_h = ya.h;
  gl.y_adjust_v = ya.v;
  gl.advance_h = adv.h;
  gl.advance_v = adv.v;
  // The bitmap follows directly after the metrics: with all four as table indices it starts 8 + 4
  // = 12 bytes into the record. Its length is not checked here; the drawing loop stops at the end
  // of the glyph data.
  gl.bitmap_offset = static_cast<s32>(off + pos / 8);
  return true;
}

// Fills f step by step and returns false at the first problem, leaving earlier allocations in f
// for pgf_free.
bool load_font(PgfFont* f) {
  const u8* p = f->file;
  const size_t size = f->file_size;
  if (size < kPgfHeaderSize) {
    set_error("the file is %zu bytes, shorter than a font header", size);
    return false;
  }
  // Keeps every byte offset within s32, the type of bitmap_offset.
  if (size > 0x7FFFFFFF) {
    set_error("the file is too large to be a font (%zu bytes)", size);
    return false;
  }
  if (rd<u32>(p, kOffMagic) != kMagic) {
    set_error("not a PGF font (no PGF0 mark)");
    return false;
  }
  std::memcpy(f->header, p, sizeof f->header);
  const s32 revision = rd<s32>(p, kOffRevision);
  // Revision 3 has a header 20 bytes longer, and the tables start after it, so the size is tested
  // again before the extra fields are read.
  const u32 header_size = revision == 3 ? kPgfHeaderSizeRev3 : kPgfHeaderSize;
  if (size < header_size) {
    set_error("the file is %zu bytes, shorter than its revision 3 header", size);
    return false;
  }
  const s32 map_len = rd<s32>(p, kOffCharMapLen);
  const s32 glyph_count = rd<s32>(p, kOffGlyphCount);
  const s32 map_bits = rd<s32>(p, kOffCharMapBits);
  const s32 ptr_bits = rd<s32>(p, kOffGlyphPtrBits);
  if (map_len < 0 || map_len > kMaxCharMapLen) {
    set_error("character map length %d is out of range", map_len);
    return false;
  }
  if (glyph_count < 0 || glyph_count > kMaxGlyphCount) {
    set_error("glyph count %d is out of range", glyph_count);
    return false;
  }
  // Only widths above 32 are refused. A width of 0 or less takes no space in the file, and each of
  // its entries reads as 0.
  if (map_bits > 32 || ptr_bits > 32) {
    set_error("entry widths of %d and %d bits are out of range", map_bits, ptr_bits);
    return false;
  }
  f->first_code = rd<u16>(p, kOffFirstCode);
  f->dimension_len = p[kOffTableLens];
  f->x_adjust_len = p[kOffTableLens + 1];
  f->y_adjust_len = p[kOffTableLens + 2];
  f->advance_len = p[kOffTableLens + 3];

  // The blocks carry no offsets of their own: each starts where the previous one ended, so the
  // calls below must keep the file's order.
  u64 pos = header_size;
  if (!read_table(f, &pos, f->dimension_len, &f->dimension, "dimension") ||
      !read_table(f, &pos, f->x_adjust_len, &f->x_adjust, "x adjustment") ||
      !read_table(f, &pos, f->y_adjust_len, &f->y_adjust, "y adjustment") ||
      !read_table(f, &pos, f->advance_len, &f->advance, "advance"))
    return false;

  const s32 shadow_len = rd<s32>(p, kOffShadowMapLen);
  const s32 shadow_bits = rd<s32>(p, kOffShadowMapBits);
  if (shadow_len < 0 || shadow_bits < 0) {
    set_error("shadow map of %d entries of %d bits is out of range", shadow_len, shadow_bits);
    return false;
  }
  // The shadow map is only stepped over; nothing from it is kept in the font.
  if (!take_block(f, &pos, packed_bytes(static_cast<u64>(shadow_len), shadow_bits), "shadow map")) return false;
  if (revision == 3) {
    // Both lengths count 32-bit words and are added as u64 before being scaled to bytes.
    u64 words = static_cast<u64>(rd<u16>(p, kOffCompressedLen1)) + rd<u16>(p, kOffCompressedLen2);
    if (!take_block(f, &pos, words * 4, "compressed character maps")) return false;
  }
  const u64 map_pos = pos;
  if (!take_block(f, &pos, packed_bytes(static_cast<u64>(map_len), map_bits), "character map")) return false;
  const u64 ptr_pos = pos;
  if (!take_block(f, &pos, packed_bytes(static_cast<u64>(glyph_count), ptr_bits), "glyph pointer table")) return false;
  f->glyph_data = p + pos;
  f->glyph_data_size = size - pos;

  f->char_map_len = map_len;
  f->char_map = static_cast<s32*>(std::calloc(map_len ? map_len : 1, sizeof(s32)));
  for (s32 i = 0; i < map_len; ++i) {
    // Entries are packed without gaps: with 11-bit entries, entry 3 starts at bit 33. Near the end
    // of the file the five-byte read may run into the zero padding.
    u32 v = bits(p + map_pos, static_cast<u64>(i) * (map_bits > 0 ? map_bits : 0), map_bits);
    // Indices with no glyph behind them are replaced once here, so char_map holds valid indices or
    // kNoGlyph.
    f->char_map[i] = v < static_cast<u32>(glyph_count) ? static_cast<s32>(v) : kNoGlyph;
  }

  f->glyph_count = glyph_count;
  f->glyphs = static_cast<PgfGlyph*>(std::calloc(glyph_count ? glyph_count : 1, sizeof(PgfGlyph)));
  for (s32 g = 0; g < glyph_count; ++g) {
    u32 ptr = bits(p + ptr_pos, static_cast<u64>(g) * (ptr_bits > 0 ? ptr_bits : 0), ptr_bits);
    // Pointers count 4-byte units and are widened before scaling, so a 32-bit pointer cannot wrap
    // back into range. One bad record rejects the whole font.
    if (!decode_glyph(f, g, static_cast<u64>(ptr) * 4, &f->glyphs[g])) return false;
  }
  return true;
}

// The glyph for code, or for alt_code when code has none; null for neither.
const PgfGlyph* resolve(const PgfFont* font, u32 code, u32 alt_code) {
  // A null font yields -1 for both codes, so the glyph array is not touched in that case.
  int g = pgf_glyph_index(font, code);
  if (g < 0) g = pgf_glyph_index(font, alt_code);
  return g < 0 ? nullptr : &font->glyphs[g];
}

// Writes one destination pixel of value v (0..255) when it lies inside the buffer.
struct Target {
  u8* ram;
  u32 format;
  u32 width;
  u32 height;
  u32 stride;
  u32 addr;

  void put(s32 x, s32 y, u32 v) const {
    // A negative y turns into a huge unsigned number and fails the height test. The format test
    // must come before k_bytes_per_pixel is indexed.
    if (x < 0 || static_cast<u32>(x) >= width || static_cast<u32>(y) >= height || format >= 5) return;
    static constexpr u32 k_bytes_per_pixel[5] = {0, 0, 1, 3, 4};
    const bool nibbles = format < 2;
    // Limits x to the pixels that fit in one stride, so a width larger than the stride cannot
    // spill into the next row: 100 bytes hold 33 pixels in format 3.
    const u32 capacity = nibbles ? stride * 2 : stride / k_bytes_per_pixel[format];
    const u32 ux = static_cast<u32>(x);
    if (ux >= capacity) return;
    const u32 a = addr + static_cast<u32>(y) * stride + (nibbles ? ux / 2 : ux * k_bytes_per_pixel[format]);
    switch (format) {
      case 0:
      case 1: {
        u8 b = load<u8>(ram, a);
        // Format 0 keeps the even pixel in the low nibble, format 1 in the high one.
        bool low = (ux & 1) == (format == 0 ? 0u : 1u);
        // Two pixels share a byte, so the other nibble is read back and kept. Just the top four
        // bits of v survive: 0xAB is stored as 0xA.
        b = low ? static_cast<u8>((b & 0xF0) | (v >> 4)) : static_cast<u8>((b & 0x0F) | (v & 0xF0));
        store<u8>(ram, a, b);
        break;
      }
      case 2: store<u8>(ram, a, static_cast<u8>(v)); break;
      case 3:
        for (u32 i = 0; i < 3; ++i) store<u8>(ram, a + i, static_cast<u8>(v));
        break;
      // Repeats the value in all four bytes: 0x80 becomes 0x80808080.
      case 4: store<u32>(ram, a, v * 0x01010101u); break;
    }
  }
};

}  // namespace

PgfFont* pgf_open_memory(const u8* data, size_t size) {
  s_error[0] = 0;
  // Zeroed memory leaves the pointers null, so pgf_free can release a font whose loading stopped
  // halfway.
  auto* f = static_cast<PgfFont*>(std::calloc(1, sizeof(PgfFont)));
  // The padding lets bits() read its five bytes at the very end of the data without leaving the
  // allocation.
  f->file = static_cast<u8*>(std::calloc(size + kPgfPadding, 1));
  if (size) std::memcpy(f->file, data, size);
  f->file_size = size;
  if (!load_font(f)) {
    pgf_free(f);
    return nullptr;
  }
  return f;
}

PgfFont* pgf_open(const char* path) {
  std::FILE* fp = std::fopen(path, "rb");
  if (!fp) {
    set_error("cannot open %s: %s", path, std::strerror(errno));
    return nullptr;
  }
  std::vector<u8> bytes;
  u8 chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // fread returns 0 both at the end of the file and on an error, so the error flag is what tells a
  // complete file from a partial one. It must be read before fclose.
  bool failed = std::ferror(fp) != 0;
  std::fclose(fp);
  if (failed) {
    set_error("cannot read %s", path);
    return nullptr;
  }
  // The vector can go away afterwards because the font works on its own copy. An empty file passes
  // size 0 and fails the header size check there.
  return pgf_open_memory(bytes.data(), bytes.size());
}

const char* pgf_last_error() { return s_error; }

void pgf_free(PgfFont* font) {
  if (!font) return;
  std::free(font->file);
  std::free(font->dimension);
  std::free(font->x_adjust);
  std::free(font->y_adjust);
  std::free(font->advance);
  std::free(font->char_map);
  std::free(font->glyphs);
  std::free(font);
}

int pgf_glyph_index(const PgfFont* font, u32 code) {
  if (!font || code < static_cast<u32>(font->first_code)) return -1;
  u32 offset = code - static_cast<u32>(font->first_code);
  // Codes beyond the map use their offset as the glyph index. With first_code 32 and 100 map
  // entries, code 140 has offset 108 and means glyph 108 if the font has that many. The range test
  // below also turns kNoGlyph into -1.
  u32 index = offset < static_cast<u32>(font->char_map_len) ? static_cast<u32>(font->char_map[offset]) : offset;
  return index < static_cast<u32>(font->glyph_count) ? static_cast<int>(index) : -1;
}

// A glyph without pixels counts as absent here, although pgf_get_char_info still reports its
// metrics.
int pgf_has_char(const PgfFont* font, u32 code) {
  int g = pgf_glyph_index(font, code);
  return g >= 0 && font->glyphs[g].width > 0 && font->glyphs[g].height > 0;
}

void pgf_get_font_info(u8* ram, const PgfFont* font, u32 info_addr) {
  if (!font || !info_addr) return;
  const u8* h = font->header;
  s32 v[10];
  v[0] = rd<s32>(h, kOffMaxGlyphW);
  v[1] = rd<s32>(h, kOffMaxGlyphH);
  for (int i = 0; i < 7; ++i) v[2 + i] = rd<s32>(h, kOffMaxAscender + 4 * i);
  v[9] = rd<s32>(h, kOffMaxVAdvance);
  // Each metric is stored twice: as a 26.6 integer in the first 40 bytes and as a float in the
  // next 40, so 704 also appears as 11.0.
  for (int i = 0; i < 10; ++i) {
    store<s32>(ram, info_addr + 4 * i, v[i]);
    store<f32>(ram, info_addr + 40 + 4 * i, static_cast<f32>(v[i]) / 64.0f);
  }
  store<u16>(ram, info_addr + 80, rd<u16>(h, kOffMaxGlyphWPx));
  store<u16>(ram, info_addr + 82, rd<u16>(h, kOffMaxGlyphHPx));
  store<u32>(ram, info_addr + 84, static_cast<u32>(font->glyph_count));
  store<u32>(ram, info_addr + 88, 0);
  // Bytes 89 to 259 are not written, which is why the record has to arrive zeroed.
  store<u8>(ram, info_addr + 260, h[kOffBitsPerPixel]);
}

int pgf_get_char_info(u8* ram, const PgfFont* font, u32 code, u32 alt_code, u32 info_addr) {
  if (!info_addr) return 0;
  // Clearing comes before the lookup, so a character that is not found leaves zeros instead of the
  // previous character's metrics.
  for (u32 i = 0; i < 60; i += 4) store<u32>(ram, info_addr + i, 0);
  const PgfGlyph* g = resolve(font, code, alt_code);
  if (!g) return 0;
  // Metrics come from the file as they stand; the descender wraps like the 32-bit guest value.
  const s32 descender = static_cast<s32>(static_cast<u32>(g->y_adjust_h) - static_cast<u32>(g->dimension_v));
  // The order is the record's layout: 14 values fill bytes 0 to 55 and the two u16 fields complete
  // the 60. With y_adjust_h 640 and dimension_v 832 the descender is -192.
  const s32 fields[14] = {
      g->width,  g->height,     g->left,       g->top,        g->dimension_h, g->dimension_v, g->y_adjust_h,
      descender, g->x_adjust_h, g->y_adjust_h, g->x_adjust_v, g->y_adjust_v,  g->advance_h,   g->advance_v,
  };
  for (int i = 0; i < 14; ++i) store<s32>(ram, info_addr + 4 * i, fields[i]);
  store<u16>(ram, info_addr + 56, static_cast<u16>(g->shadow_flags));
  store<u16>(ram, info_addr + 58, static_cast<u16>(g->shadow_id));
  return 1;
}

int pgf_draw_glyph(u8* ram, const PgfFont* font, u32 code, u32 alt_code, u32 image_addr) {
  if (!font || !image_addr) return 0;
  const PgfGlyph* g = resolve(font, code, alt_code);
  if (!g) return 0;
  const s32 w = g->width, h = g->height, order = g->flags & 3;
  // Width and height are 7-bit fields, so w * h cannot overflow. Bitmap orders other than rows (1)
  // and columns (2) are not drawn.
  if (w <= 0 || h <= 0 || (order != 1 && order != 2) || w * h > 65536) return 0;

  // The initialisers follow the field order of Target, so reordering that struct would mix up
  // format, size, stride and address.
  const Target t{ram,
                 load<u32>(ram, image_addr),
                 load<u16>(ram, image_addr + 12),
                 load<u16>(ram, image_addr + 14),
                 load<u16>(ram, image_addr + 16),
                 load<u32>(ram, image_addr + 20)};
  const s32 pen_x = load<s32>(ram, image_addr + 4);
  const s32 pen_y = load<s32>(ram, image_addr + 8);

  // Run-length decoding of 4-bit pixels: a code below 8 repeats the next value code + 1
  // times, a code of 8 or more is followed by 16 - code literal values.
  std::vector<u8> px(static_cast<size_t>(w) * h, 0);
  const size_t n = px.size();
  size_t i = 0;
  u64 pos = static_cast<u64>(g->bitmap_offset) * 8;
  const u64 end = static_cast<u64>(font->glyph_data_size) * 8;
  const u8* d = font->glyph_data;
  // Each round needs room for a code and one value. If the data ends early, the remaining pixels
  // keep their initial 0.
  while (pos + 8 < end && i < n) {
    u32 c = bits(d, pos, 4);
    pos += 4;
    if (c < 8) {
      // Multiplying by 17 spreads 0..15 evenly over 0..255: 0xA becomes 0xAA. Code 2 followed by
      // value 5 writes three pixels of 85.
      u8 v = static_cast<u8>(bits(d, pos, 4) * 17);
      pos += 4;
      for (u32 k = 0; k <= c && i < n; ++k) px[i++] = v;
    } else {
      // Code 13 is followed by three literals, code 8 by eight. The loop condition covers just the
      // first of them; the rest may run up to 28 bits into the padding.
      for (u32 k = 0; k < 16 - c && i < n; ++k, pos += 4) px[i++] = static_cast<u8>(bits(d, pos, 4) * 17);
    }
  }

  // Reads as 0 outside the glyph, so the blend below can ask for neighbours beyond any edge. Order
  // 2 stores column after column, hence x * h + y.
  auto s = [&](s32 x, s32 y) -> s32 {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return order == 1 ? px[static_cast<size_t>(y) * w + x] : px[static_cast<size_t>(x) * h + y];
  };
  // The shift rounds down and the mask gives the matching positive fraction: a pen at -10 becomes
  // pixel -1 plus 54/64.
  const s32 bx = pen_x >> 6, by = pen_y >> 6;
  const s32 fx = pen_x & 63, fy = pen_y & 63;
  if (fx == 0 && fy == 0) {
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) t.put(bx + x, by + y, static_cast<u32>(s(x, y)));
  } else {
    // Sub-pixel pen: each destination pixel mixes the glyph pixel with its left and upper
    // neighbours, so the glyph grows by one column and/or one row.
    const s32 dw = w + (fx ? 1 : 0), dh = h + (fy ? 1 : 0);
    for (s32 y = 0; y < dh; ++y)
      for (s32 x = 0; x < dw; ++x) {
        s32 row = fx * s(x - 1, y) + (64 - fx) * s(x, y);
        s32 above = fx * s(x - 1, y - 1) + (64 - fx) * s(x, y - 1);
        // The four weights add up to 64 * 64 = 4096, so the shift by 12 brings the sum back to
        // 0..255. With fx 16, fy 0, a left neighbour of 255 and an own value of 0, the result is
        // 4080 * 64 >> 12 = 63. The result replaces the destination pixel, zeros included.
        t.put(bx + x, by + y, static_cast<u32>((row * (64 - fy) + fy * above) >> 12));
      }
  }
  return 1;
}
