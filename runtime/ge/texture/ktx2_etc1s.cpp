// ETC1S with BasisLZ supercompression: global codebooks of endpoints (a 5-bit colour and an
// intensity table) and selectors (sixteen 2-bit texel indices), four Huffman tables, and per
// slice a Huffman-coded stream of codebook references with prediction, runs and a selector
// history. Each block then decodes as an ETC1 block whose two halves share one colour.
#include <algorithm>
#include <new>
#include <vector>

#include "runtime/ge/texture/ktx2_internal.h"

namespace ktx2 {
namespace {

// Bits read from the lowest of each byte upwards. Reading past the end gives zeros and marks
// the reader, so a damaged stream ends in a failure, never outside its bytes.
class BitReader {
 public:
  BitReader(const u8* data, size_t size) : data_(data), bits_(static_cast<u64>(size) * 8) {}
  u32 get(u32 n) {
    u32 v = 0;
    for (u32 i = 0; i < n; ++i, ++pos_) {
      if (pos_ >= bits_) {
        overrun_ = true;
        continue;
      }
      v |= static_cast<u32>((data_[pos_ >> 3] >> (pos_ & 7)) & 1) << i;
    }
    return v;
  }
  bool overrun() const { return overrun_; }

 private:
  const u8* data_;
  u64 bits_;
  u64 pos_ = 0;
  bool overrun_ = false;
};

constexpr u32 kMaxCodeLength = 16;
constexpr u32 kMaxSymbols = 1u << 14;

// A canonical Huffman code as Deflate builds it from code lengths: codes of each length are
// consecutive, shorter ones first, symbols of one length in ascending order.
class Huffman {
 public:
  // False for lengths that over-subscribe the code space or a code with no symbol.
  bool build(const std::vector<u8>& lengths) {
    std::fill(std::begin(count_), std::end(count_), 0);
    for (u8 l : lengths) ++count_[l];
    count_[0] = 0;
    s32 left = 1;
    for (u32 l = 1; l <= kMaxCodeLength; ++l) {
      left = left * 2 - static_cast<s32>(count_[l]);
      if (left < 0) return false;
    }
    if (left == 1 << kMaxCodeLength) return false;  // no symbol at all
    u32 offset[kMaxCodeLength + 2] = {};
    for (u32 l = 1; l <= kMaxCodeLength; ++l) offset[l + 1] = offset[l] + count_[l];
    symbols_.assign(lengths.size(), 0);
    for (u32 s = 0; s < lengths.size(); ++s)
      if (lengths[s]) symbols_[offset[lengths[s]]++] = static_cast<u16>(s);
    return true;
  }

  // The next symbol; false when the bits form no code of the table.
  bool decode(BitReader& in, u32* symbol) const {
    s32 code = 0, first = 0, index = 0;
    for (u32 l = 1; l <= kMaxCodeLength; ++l) {
      code |= static_cast<s32>(in.get(1));
      const s32 n = static_cast<s32>(count_[l]);
      if (code - first < n) {
        *symbol = symbols_[static_cast<size_t>(index + code - first)];
        return !in.overrun();
      }
      index += n;
      first = (first + n) << 1;
      code <<= 1;
    }
    return false;
  }

  u32 size() const { return static_cast<u32>(symbols_.size()); }

 private:
  u32 count_[kMaxCodeLength + 1] = {};
  std::vector<u16> symbols_;
};

// A Huffman table as stored: its code lengths sent through a small code of 21 symbols (the
// lengths 0-16 and four kinds of run).
bool read_huffman(BitReader& in, Huffman* out) {
  static constexpr u8 k_order[21] = {17, 18, 19, 20, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15, 16};
  const u32 total = in.get(14);
  const u32 codes = in.get(5);
  if (total == 0 || total > kMaxSymbols || codes == 0 || codes > 21) return false;
  std::vector<u8> small(21, 0);
  for (u32 i = 0; i < codes; ++i) small[k_order[i]] = static_cast<u8>(in.get(3));
  Huffman lengths_code;
  if (!lengths_code.build(small)) return false;

  std::vector<u8> lengths;
  lengths.reserve(total);
  while (lengths.size() < total) {
    u32 sym = 0;
    if (!lengths_code.decode(in, &sym)) return false;
    if (sym <= 16) {
      lengths.push_back(static_cast<u8>(sym));
      continue;
    }
    u32 run = 0;
    u8 value = 0;
    switch (sym) {
      case 17: run = in.get(3) + 3; break;
      case 18: run = in.get(7) + 11; break;
      case 19: run = in.get(2) + 3; break;
      default: run = in.get(7) + 7; break;
    }
    if (sym >= 19) {
      if (lengths.empty() || lengths.back() == 0) return false;
      value = lengths.back();
    }
    if (run > total - lengths.size()) return false;
    lengths.insert(lengths.end(), run, value);
  }
  return !in.overrun() && out->build(lengths);
}

struct Endpoint {
  u8 r, g, b;  // 5-bit colour
  u8 inten;    // intensity table, 0-7
};

constexpr u32 kImageDescBytes = 20;
constexpr u32 kGlobalHeaderBytes = 20;

u32 rd32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
u16 rd16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

}  // namespace

struct Etc1sCodebooks {
  std::vector<Endpoint> endpoints;
  std::vector<u32> selectors;  // four rows of four 2-bit indices, row 0 in the low byte
  std::vector<Etc1sImage> images;
  Huffman endpoint_pred, endpoint_delta, selector, selector_rle;
  u32 history_size = 0;
};

namespace {

bool read_endpoints(const u8* data, size_t size, u32 count, Etc1sCodebooks* b) {
  BitReader in(data, size);
  Huffman colour[3], inten;
  for (Huffman& h : colour)
    if (!read_huffman(in, &h)) return false;
  if (!read_huffman(in, &inten)) return false;
  const bool grey = in.get(1) != 0;
  b->endpoints.resize(count);
  u32 prev[3] = {16, 16, 16};
  u32 prev_inten = 0;
  for (Endpoint& e : b->endpoints) {
    u32 delta = 0;
    if (!inten.decode(in, &delta)) return false;
    prev_inten = (prev_inten + delta) & 7;
    e.inten = static_cast<u8>(prev_inten);
    for (u32 c = 0; c < (grey ? 1u : 3u); ++c) {
      const Huffman& model = prev[c] <= 9 ? colour[0] : prev[c] <= 21 ? colour[1] : colour[2];
      if (!model.decode(in, &delta)) return false;
      prev[c] = (prev[c] + delta) & 31;
    }
    e.r = static_cast<u8>(prev[0]);
    e.g = static_cast<u8>(grey ? prev[0] : prev[1]);
    e.b = static_cast<u8>(grey ? prev[0] : prev[2]);
  }
  return true;
}

bool read_selectors(const u8* data, size_t size, u32 count, Etc1sCodebooks* b) {
  BitReader in(data, size);
  if (in.get(2) != 0) return false;  // global and hybrid codebooks: never used
  const bool raw = in.get(1) != 0;
  b->selectors.resize(count);
  if (raw) {
    for (u32& s : b->selectors) s = in.get(8) | in.get(8) << 8 | in.get(8) << 16 | in.get(8) << 24;
    return !in.overrun();
  }
  Huffman delta;
  if (!read_huffman(in, &delta)) return false;
  u32 prev = 0;
  for (u32 i = 0; i < count; ++i) {
    if (i == 0) {
      prev = in.get(8) | in.get(8) << 8 | in.get(8) << 16 | in.get(8) << 24;
    } else {
      u32 next = 0;
      for (u32 j = 0; j < 4; ++j) {
        u32 d = 0;
        if (!delta.decode(in, &d)) return false;
        next |= ((d ^ (prev >> (8 * j))) & 0xFF) << (8 * j);
      }
      prev = next;
    }
    b->selectors[i] = prev;
  }
  return !in.overrun();
}

bool read_tables(const u8* data, size_t size, Etc1sCodebooks* b) {
  BitReader in(data, size);
  if (!read_huffman(in, &b->endpoint_pred) || !read_huffman(in, &b->endpoint_delta) ||
      !read_huffman(in, &b->selector) || !read_huffman(in, &b->selector_rle))
    return false;
  b->history_size = in.get(13);
  return !in.overrun();
}

}  // namespace

Etc1sCodebooks* etc1s_read_global(const u8* sgd, size_t sgd_len, u32 image_count) {
  if (sgd_len < kGlobalHeaderBytes) return nullptr;
  const u32 endpoint_count = rd16(sgd), selector_count = rd16(sgd + 2);
  const u64 endpoints_len = rd32(sgd + 4), selectors_len = rd32(sgd + 8), tables_len = rd32(sgd + 12),
            extended_len = rd32(sgd + 16);
  const u64 descs = u64{image_count} * kImageDescBytes;
  if (kGlobalHeaderBytes + descs + endpoints_len + selectors_len + tables_len + extended_len != sgd_len) return nullptr;
  if (endpoint_count == 0 || selector_count == 0) return nullptr;

  Etc1sCodebooks* b = new (std::nothrow) Etc1sCodebooks;
  if (!b) return nullptr;
  const u8* p = sgd + kGlobalHeaderBytes;
  for (u32 i = 0; i < image_count; ++i, p += kImageDescBytes)
    b->images.push_back({rd32(p), rd32(p + 4), rd32(p + 8), rd32(p + 12), rd32(p + 16)});
  const u8* endpoints = p;
  const u8* selectors = endpoints + endpoints_len;
  const u8* tables = selectors + selectors_len;
  if (!read_endpoints(endpoints, endpoints_len, endpoint_count, b) ||
      !read_selectors(selectors, selectors_len, selector_count, b) || !read_tables(tables, tables_len, b)) {
    delete b;
    return nullptr;
  }
  return b;
}

void etc1s_free(Etc1sCodebooks* books) { delete books; }

bool etc1s_image(const Etc1sCodebooks* books, u32 n, Etc1sImage* out) {
  if (!books || n >= books->images.size()) return false;
  *out = books->images[n];
  return true;
}

namespace {

// The ETC1 intensity modifiers, indexed by the codebook's 2-bit selector.
constexpr s32 k_modifiers[8][4] = {{-8, -2, 2, 8},     {-17, -5, 5, 17},   {-29, -9, 9, 29},     {-42, -13, 13, 42},
                                   {-60, -18, 18, 60}, {-80, -24, 24, 80}, {-106, -33, 33, 106}, {-183, -47, 47, 183}};

u32 clamp255(s32 v) { return static_cast<u32>(std::clamp(v, 0, 255)); }

// Writes a block's texels inside the image: RGB with alpha 255, or (alpha) green into alpha.
void put_block(const Endpoint& e, u32 selector, u32 bx, u32 by, u32 width, u32 height, bool alpha, u32* out) {
  const s32 r = (e.r << 3) | (e.r >> 2), g = (e.g << 3) | (e.g >> 2), b = (e.b << 3) | (e.b >> 2);
  const u32 w = std::min(4u, width - bx * 4), h = std::min(4u, height - by * 4);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      const s32 m = k_modifiers[e.inten][(selector >> (8 * y + 2 * x)) & 3];
      u32& t = out[static_cast<size_t>(by * 4 + y) * width + bx * 4 + x];
      if (alpha)
        t = (t & 0x00FFFFFF) | clamp255(g + m) << 24;
      else
        t = rgba(clamp255(r + m), clamp255(g + m), clamp255(b + m), 255);
    }
}

// The chunked variable-length counts of the slice stream: 4 or 7 value bits per chunk, the
// chunk's top bit saying another follows.
u32 read_vlc(BitReader& in, u32 value_bits) {
  u32 v = 0;
  for (u32 shift = 0; shift < 32; shift += value_bits) {
    const u32 chunk = in.get(value_bits + 1);
    v |= (chunk & ((1u << value_bits) - 1)) << shift;
    if (!(chunk >> value_bits)) break;
  }
  return v;
}

}  // namespace

bool etc1s_decode_slice(const Etc1sCodebooks* b, const u8* data, size_t len, u32 width, u32 height, bool alpha,
                        u32* out) {
  constexpr u32 kPredRepeat = 4 * 4 * 4 * 4;  // the endpoint prediction symbol that repeats the last
  constexpr u32 kPredMinRepeat = 3;
  constexpr u32 kRleThreshold = 3;
  constexpr u32 kRleLong = 63;  // the run symbol followed by a long count
  const u32 endpoint_count = static_cast<u32>(b->endpoints.size());
  const u32 selector_count = static_cast<u32>(b->selectors.size());
  const u32 history_size = b->history_size;
  const u32 rle_symbol = selector_count + history_size;
  const u32 bw = (width + 3) / 4, bh = (height + 3) / 4;

  BitReader in(data, len);
  std::vector<u16> preds[2] = {std::vector<u16>(bw, 0), std::vector<u16>(bw, 0)};
  std::vector<u8> pred_bits((bw + 1) / 2, 0);
  std::vector<u32> history(history_size, 0);
  u32 rover = history_size / 2;
  u32 selector_run = 0, pred_run = 0, prev_pred_sym = 0, cur_pred = 0, prev_endpoint = 0;

  for (u32 by = 0; by < bh; ++by) {
    const u32 row = by & 1;
    for (u32 bx = 0; bx < bw; ++bx) {
      if ((bx & 1) == 0) {
        if (row == 0) {
          if (pred_run) {
            --pred_run;
            cur_pred = prev_pred_sym;
          } else {
            if (!b->endpoint_pred.decode(in, &cur_pred)) return false;
            if (cur_pred == kPredRepeat) {
              pred_run = read_vlc(in, 4) + kPredMinRepeat - 1;
              cur_pred = prev_pred_sym;
            } else if (cur_pred > kPredRepeat) {
              return false;
            } else {
              prev_pred_sym = cur_pred;
            }
          }
          pred_bits[bx >> 1] = static_cast<u8>(cur_pred >> 4);
        } else {
          cur_pred = pred_bits[bx >> 1];
        }
      }
      const u32 pred = cur_pred & 3;
      cur_pred >>= 2;
      u32 endpoint = 0;
      if (pred == 0) {
        if (bx == 0) return false;  // no block to the left
        endpoint = prev_endpoint;
      } else if (pred == 1) {
        if (by == 0) return false;
        endpoint = preds[row ^ 1][bx];
      } else if (pred == 2) {
        if (bx == 0 || by == 0) return false;
        endpoint = preds[row ^ 1][bx - 1];
      } else {
        u32 delta = 0;
        if (!b->endpoint_delta.decode(in, &delta) || delta >= endpoint_count) return false;
        endpoint = prev_endpoint + delta;
        if (endpoint >= endpoint_count) endpoint -= endpoint_count;
      }
      preds[row][bx] = static_cast<u16>(endpoint);
      prev_endpoint = endpoint;

      u32 sym = 0;
      if (selector_run > 0) {
        --selector_run;
        sym = selector_count;
      } else {
        if (!b->selector.decode(in, &sym)) return false;
        if (sym == rle_symbol) {
          u32 run = 0;
          if (!b->selector_rle.decode(in, &run)) return false;
          selector_run = (run == kRleLong ? read_vlc(in, 7) : run) + kRleThreshold - 1;
          sym = selector_count;
        } else if (sym > rle_symbol) {
          return false;
        }
      }
      u32 selector = 0;
      if (sym >= selector_count) {
        // A reference into the history of recently used selectors; using one moves it halfway
        // to the front.
        const u32 h = sym - selector_count;
        if (h >= history_size) return false;
        selector = history[h];
        if (h) std::swap(history[h / 2], history[h]);
      } else {
        selector = sym;
        if (history_size) {
          history[rover++] = selector;
          if (rover == history_size) rover = history_size / 2;
        }
      }
      if (in.overrun() || endpoint >= endpoint_count || selector >= selector_count) return false;
      put_block(b->endpoints[endpoint], b->selectors[selector], bx, by, width, height, alpha, out);
    }
  }
  return true;
}

}  // namespace ktx2
