// Small KTX2 files made in memory for tests and fuzz seeds: UASTC levels of solid blocks, raw
// or Zstandard-compressed, and a minimal ETC1S file whose codebooks hold one colour.
#pragma once
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/types.h"

namespace ktx2_writer {

inline void put32(std::string& s, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
inline void put64(std::string& s, size_t at, u64 v) {
  put32(s, at, static_cast<u32>(v));
  put32(s, at + 4, static_cast<u32>(v >> 32));
}

// A UASTC block of one colour.
inline std::string solid_block(u8 r, u8 g, u8 b, u8 a) {
  const u64 v = 0x17u | u64{r} << 5 | u64{g} << 13 | u64{b} << 21 | u64{a} << 29;
  std::string block(16, '\0');
  for (int i = 0; i < 8; ++i) block[i] = static_cast<char>(v >> (8 * i));
  return block;
}

struct Texture {
  u32 width = 8, height = 8;
  u32 level_count = 1;  // the header's level count (0 stands for one level)
  u32 model = 166;      // 166 UASTC, 163 ETC1S
  u32 scheme = 0;       // 0 none, 1 BasisLZ, 2 Zstandard
  u32 layers = 0, faces = 1;
  u32 samples = 1;
  std::vector<std::string> levels;  // each level's data as stored
  std::vector<u64> uncompressed;    // each level's uncompressed length (0: the stored length)
  std::string global;               // supercompression global data
};

// The file: header, level index, descriptor, global data, then the levels.
inline std::string file(const Texture& t) {
  static const u8 kId[12] = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
  const size_t entries = t.levels.size();
  const size_t dfd_at = 80 + 24 * entries;
  const u32 dfd_len = 28 + 16 * t.samples;
  std::string s(dfd_at + dfd_len, '\0');
  std::memcpy(s.data(), kId, 12);
  const u32 words[9] = {0, 1, t.width, t.height, 0, t.layers, t.faces, t.level_count, t.scheme};
  for (int i = 0; i < 9; ++i) put32(s, 12 + 4 * i, words[i]);
  put32(s, 48, static_cast<u32>(dfd_at));
  put32(s, 52, dfd_len);
  put32(s, dfd_at, dfd_len);
  put32(s, dfd_at + 8, 2 | (dfd_len - 4) << 16);
  s[dfd_at + 12] = static_cast<char>(t.model);
  s[dfd_at + 13] = 1;  // BT.709 primaries
  s[dfd_at + 14] = 2;  // sRGB
  s[dfd_at + 16] = s[dfd_at + 17] = 3;
  for (u32 k = 0; k < t.samples; ++k) put32(s, dfd_at + 28 + 16 * k + 12, 0xFFFFFFFF);
  if (!t.global.empty()) {
    put64(s, 64, s.size());
    put64(s, 72, t.global.size());
    s += t.global;
  }
  for (size_t i = 0; i < entries; ++i) {
    put64(s, 80 + 24 * i, s.size());
    put64(s, 88 + 24 * i, t.levels[i].size());
    put64(s, 96 + 24 * i, i < t.uncompressed.size() && t.uncompressed[i] ? t.uncompressed[i] : t.levels[i].size());
    s += t.levels[i];
  }
  return s;
}

// A UASTC texture of solid blocks, one colour per level, with `count` levels from w x h.
inline Texture uastc(u32 w, u32 h, u32 count, bool zstd) {
  Texture t;
  t.width = w;
  t.height = h;
  t.level_count = count;
  t.scheme = zstd ? 2 : 0;
  for (u32 i = 0; i < count; ++i) {
    const u32 lw = std::max(w >> i, 1u), lh = std::max(h >> i, 1u);
    std::string blocks;
    for (u32 n = 0; n < ((lw + 3) / 4) * ((lh + 3) / 4); ++n)
      blocks += solid_block(static_cast<u8>(10 * i), 200, static_cast<u8>(n), 255);
    if (zstd) {
      std::string packed(ZSTD_compressBound(blocks.size()), '\0');
      packed.resize(ZSTD_compress(packed.data(), packed.size(), blocks.data(), blocks.size(), 3));
      t.uncompressed.push_back(blocks.size());
      t.levels.push_back(packed);
    } else {
      t.levels.push_back(blocks);
    }
  }
  return t;
}

// Bits from the lowest of each byte upwards, as BasisLZ reads them.
class Bits {
 public:
  void put(u32 v, u32 n) {
    for (u32 i = 0; i < n; ++i, ++pos_) {
      if (pos_ / 8 >= bytes_.size()) bytes_.push_back('\0');
      if ((v >> i) & 1) bytes_[pos_ / 8] = static_cast<char>(bytes_[pos_ / 8] | 1 << (pos_ % 8));
    }
  }
  std::string bytes() const { return bytes_; }

 private:
  std::string bytes_;
  u32 pos_ = 0;
};

// A Huffman table of `used` symbols in which only `symbol` has a code (one bit, 0): its code
// lengths sent through a code-length code of the lengths 0 and 1, one bit each.
inline void one_symbol_table(Bits& b, u32 used, u32 symbol) {
  b.put(used, 14);
  b.put(19, 5);  // the code-length code sizes up to that of length 1, in the stored order
  for (u32 i = 0; i < 19; ++i) b.put(i == 4 || i == 18 ? 1 : 0, 3);  // lengths 0 and 1
  for (u32 s = 0; s < used; ++s) b.put(s == symbol ? 1 : 0, 1);
}

// The endpoint predictions of etc1s_grey's four blocks: a delta, then to the left, above and
// to the left again.
inline constexpr u32 kGreyPredictions = 3 | 0 << 2 | 1 << 4 | 0 << 6;

// An ETC1S 8x8 texture (2 x 2 blocks) of one grey: one endpoint and one selector, the blocks
// found by the given predictions (2 bits each, block by block).
inline Texture etc1s_grey(u32 predictions = kGreyPredictions) {
  Bits endpoints;
  for (int i = 0; i < 4; ++i) one_symbol_table(endpoints, 1, 0);  // three colour deltas, intensity
  endpoints.put(0, 1);                                            // colour
  endpoints.put(0, 1 + 3);                                        // intensity 0, colour 16 16 16
  Bits selectors;
  selectors.put(0, 2);
  selectors.put(1, 1);  // raw
  selectors.put(0x1B1B1B1B, 32);
  Bits tables;
  one_symbol_table(tables, predictions + 1, predictions);
  one_symbol_table(tables, 1, 0);    // endpoint delta 0
  one_symbol_table(tables, 1, 0);    // selector 0
  one_symbol_table(tables, 1, 0);    // selector runs
  tables.put(0, 13);                 // no selector history
  const std::string slice(1, '\0');  // six one-bit codes, all 0

  Texture t;
  t.model = 163;
  t.scheme = 1;
  const std::string e = endpoints.bytes(), s = selectors.bytes(), tb = tables.bytes();
  std::string g(20 + 20, '\0');
  g[0] = 1;  // endpoints
  g[2] = 1;  // selectors
  put32(g, 4, static_cast<u32>(e.size()));
  put32(g, 8, static_cast<u32>(s.size()));
  put32(g, 12, static_cast<u32>(tb.size()));
  put32(g, 24, 0);  // the image's colour slice at the start of its level
  put32(g, 28, static_cast<u32>(slice.size()));
  t.global = g + e + s + tb;
  t.levels.push_back(slice);
  return t;
}

}  // namespace ktx2_writer
