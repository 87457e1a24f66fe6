/*
 * Builds a whole PGF font file in memory from a font description. pgf_write appends the parts to
 * one byte vector in file order: header, metric tables, shadow map, compressed maps for revision
 * 3, character map, glyph pointers and glyph records, noting where the last three begin. The
 * bit-packed parts go through BitWriter and are padded to 32-bit words. The glyph records are
 * built before the pointer table is written, because the pointers are running sums of their sizes.
 */
#include "tools/pgf/pgf_writer.h"

#include <cstring>
#include <stdexcept>

namespace {

// Appends bit fields least significant bit first, as the format packs them.
class BitWriter {
 public:
  // Writes the low n bits of value and drops the rest; n may be at most 64. For example, put(5, 3)
  // and then put(1, 2) give the byte 13.
  void put(u64 value, int n) {
    for (int i = 0; i < n; ++i, ++bit_) {
      if (bit_ / 8 >= bytes_.size()) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_[bit_ / 8] |= static_cast<u8>(1u << (bit_ % 8));
    }
  }
  // Pads with zero bits to a multiple of `bytes` bytes.
  void align(size_t bytes) {
    while (bit_ % (8 * bytes)) put(0, 1);
  }
  const std::vector<u8>& bytes() const { return bytes_; }

 private:
  std::vector<u8> bytes_;
  size_t bit_ = 0;
};

// The bytes must already exist in b. Callers name T so that the field's width does not depend on
// the argument's type.
template <typename T>
void put_at(std::vector<u8>& b, size_t off, T v) {
  std::memcpy(b.data() + off, &v, sizeof v);
}

void put_table(std::vector<u8>& out, const std::vector<std::pair<s32, s32>>& t) {
  for (auto [h, v] : t) {
    size_t at = out.size();
    out.resize(at + 8);
    put_at<s32>(out, at, h);
    put_at<s32>(out, at + 4, v);
  }
}

void put_metric(BitWriter& w, const PgfMetricSpec& m) {
  if (m.by_index) {
    w.put(m.index, 8);
  } else {
    w.put(static_cast<u32>(m.h), 32);
    w.put(static_cast<u32>(m.v), 32);
  }
}

std::vector<u8> glyph_record(const PgfGlyphSpec& g) {
  BitWriter w;
  // The fields from here to the shadow id add up to 64 bits. Each metric then adds 8 bits as an
  // index or 64 bits as values.
  w.put(0, 14);
  w.put(static_cast<u32>(g.width), 7);
  w.put(static_cast<u32>(g.height), 7);
  // Negative offsets are kept as seven-bit two's complement, so -1 is written as 127.
  w.put(static_cast<u32>(g.left) & 0x7F, 7);
  w.put(static_cast<u32>(g.top) & 0x7F, 7);
  // These bits tell a reader which form each metric below takes. Order 1 with dimension and
  // advance by index gives 1 + 4 + 32 = 37.
  u32 flags = (g.order & 3) | (g.dimension.by_index ? 4 : 0) | (g.x_adjust.by_index ? 8 : 0) |
              (g.y_adjust.by_index ? 16 : 0) | (g.advance.by_index ? 32 : 0);
  w.put(flags, 6);
  w.put((g.shadow_flags >> 5) & 3, 2);
  w.put((g.shadow_flags >> 3) & 3, 2);
  w.put(g.shadow_flags & 7, 3);
  w.put(g.shadow_id, 9);
  put_metric(w, g.dimension);
  put_metric(w, g.x_adjust);
  put_metric(w, g.y_adjust);
  put_metric(w, g.advance);
  std::vector<u8> nibbles = g.nibbles;
  if (nibbles.empty()) {
    if (g.pixels.size() != static_cast<size_t>(g.width) * g.height)
      throw std::invalid_argument("glyph pixels do not match its size");
    std::vector<u8> stream = g.pixels;
    if (g.order == 2)  // column by column
      for (s32 x = 0; x < g.width; ++x)
        for (s32 y = 0; y < g.height; ++y) stream[x * g.height + y] = g.pixels[y * g.width + x];
    nibbles = pgf_encode_runs(stream);
  }
  for (u8 n : nibbles) w.put(n & 15, 4);
  w.align(4);  // glyph pointers count 32-bit words
  return w.bytes();
}

void put_packed(std::vector<u8>& out, const std::vector<u32>& entries, s32 bits) {
  BitWriter w;
  if (bits > 0)
    for (u32 e : entries) w.put(e, bits);
  w.align(4);
  out.insert(out.end(), w.bytes().begin(), w.bytes().end());
}

}  // namespace

// A code of 1 to 7 repeats the next value code + 1 times; 8 to 15 announces 16 - code literals. So
// 5 5 5 1 2 becomes 2 5 14 1 2.
std::vector<u8> pgf_encode_runs(const std::vector<u8>& values) {
  std::vector<u8> out;
  size_t i = 0;
  const size_t n = values.size();
  auto run_at = [&](size_t at) {
    size_t r = 1;
    while (at + r < n && r < 8 && values[at + r] == values[at]) ++r;
    return r;
  };
  while (i < n) {
    size_t r = run_at(i);
    if (r >= 2) {
      out.push_back(static_cast<u8>(r - 1));
      out.push_back(values[i] & 15);
      i += r;
      continue;
    }
    size_t start = i, len = 0;
    // Literals stop where a repeat begins. The first pass always succeeds, so len is 1 to 8 and
    // the code fits a nibble.
    while (i < n && len < 8 && run_at(i) < 2) {
      ++i;
      ++len;
    }
    out.push_back(static_cast<u8>(16 - len));
    for (size_t k = start; k < start + len; ++k) out.push_back(values[k] & 15);
  }
  return out;
}

PgfWritten pgf_write(const PgfFontSpec& s) {
  PgfWritten out;
  std::vector<u8>& b = out.bytes;
  b.assign(s.revision == 3 ? 412 : 392, 0);
  std::memcpy(b.data() + 4, "PGF0", 4);
  put_at<s32>(b, 8, s.revision);

  s32 map_len = s.char_map_len;
  if (map_len < 0) {
    u32 top = 0;
    bool any = false;
    for (const auto& g : s.glyphs) {
      // Glyphs outside the map must not stretch it. With first code 0x20 and highest code 0x7A the
      // map gets 91 entries.
      if (g.code == kPgfNotMapped || g.code < s.first_code) continue;
      if (!any || g.code > top) top = g.code;
      any = true;
    }
    map_len = any ? static_cast<s32>(top - s.first_code + 1) : 0;
  }
  const s32 count = static_cast<s32>(s.glyphs.size());
  put_at<s32>(b, 16, map_len);
  put_at<s32>(b, 20, count);
  put_at<s32>(b, 24, s.char_map_bits);
  put_at<s32>(b, 28, s.glyph_ptr_bits);
  b[34] = s.bits_per_pixel;
  put_at<u16>(b, 182, s.first_code);
  const s32 maxima[7] = {s.max_ascender, s.max_descender, s.max_left_x,   s.max_base_y,
                         s.min_centre_x, s.max_top_y,     s.max_h_advance};
  for (int i = 0; i < 7; ++i) put_at<s32>(b, 212 + 4 * i, maxima[i]);
  put_at<s32>(b, 240, s.max_v_advance);
  put_at<s32>(b, 244, s.max_glyph_w);
  put_at<s32>(b, 248, s.max_glyph_h);
  put_at<u16>(b, 252, s.max_glyph_w_px);
  put_at<u16>(b, 254, s.max_glyph_h_px);
  // Each table's length is stored in one byte, so a table may hold at most 255 entries.
  b[258] = static_cast<u8>(s.dimension_table.size());
  b[259] = static_cast<u8>(s.x_adjust_table.size());
  b[260] = static_cast<u8>(s.y_adjust_table.size());
  b[261] = static_cast<u8>(s.advance_table.size());
  put_at<s32>(b, 364, s.shadow_map_len);
  put_at<s32>(b, 368, s.shadow_map_bits);
  if (s.revision == 3) {
    put_at<u16>(b, 396, s.compressed_words[0]);
    put_at<u16>(b, 404, s.compressed_words[1]);
  }

  put_table(b, s.dimension_table);
  put_table(b, s.x_adjust_table);
  put_table(b, s.y_adjust_table);
  put_table(b, s.advance_table);
  // Shadow map and compressed maps: contents are not read back, only their sizes count.
  std::vector<u32> shadow(static_cast<size_t>(s.shadow_map_len), 0x5A5A5A5A);
  put_packed(b, shadow, s.shadow_map_bits);
  if (s.revision == 3) b.resize(b.size() + (size_t{s.compressed_words[0]} + s.compressed_words[1]) * 4, 0xA5);

  out.char_map = b.size();
  // All ones marks a code without a glyph: 511 for 9-bit entries. Shifting a 32-bit value by 32 is
  // undefined, hence the separate case.
  const u32 none = s.char_map_bits >= 32 ? 0xFFFFFFFFu : (1u << s.char_map_bits) - 1;
  std::vector<u32> map(static_cast<size_t>(map_len), none);
  for (s32 i = 0; i < count; ++i) {
    u32 c = s.glyphs[i].code;
    // When two glyphs share a code, the later one wins.
    if (c != kPgfNotMapped && c >= s.first_code && c - s.first_code < map.size()) map[c - s.first_code] = i;
  }
  put_packed(b, map, s.char_map_bits);

  std::vector<std::vector<u8>> records;
  std::vector<u32> ptrs;
  size_t data = 0;
  for (const auto& g : s.glyphs) {
    records.push_back(glyph_record(g));
    // The division is exact because glyph_record pads to four bytes. Records of 20 and 12 bytes
    // give pointers 0 and 5, counted from the start of the glyph data.
    ptrs.push_back(static_cast<u32>(data / 4));
    data += records.back().size();
  }
  out.glyph_ptrs = b.size();
  put_packed(b, ptrs, s.glyph_ptr_bits);
  out.glyph_data = b.size();
  for (const auto& r : records) {
    out.glyph_records.push_back(b.size());
    b.insert(b.end(), r.begin(), r.end());
  }
  return out;
}
