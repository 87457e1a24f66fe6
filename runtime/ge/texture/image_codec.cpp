/*
 * Turns PNG and DDS bytes into 32-bit RGBA pixels, red in the low byte, and writes such pixels
 * back out as PNG. img_decode picks the decoder by signature. The PNG path gathers the IDAT
 * bodies, inflates them with img_inflate into one buffer of the computed size, then undoes the row
 * filters and converts row by row; the DDS path unpacks 4x4 blocks or masked pixels straight into
 * the result. The encoder filters rows, compresses them with fixed deflate codes and wraps them in
 * chunks, sharing the length and distance tables and the Paeth predictor with the decoder. Decoded
 * images come from std::malloc, so the caller releases them with std::free.
 */
#include "runtime/ge/texture/image_codec.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "runtime/platform/file_replace.h"

namespace {

// ---- constant tables (deflate) ---------------------------------------------------------

constexpr u8 k_clen_order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// Base lengths and extra-bit counts for symbols 257 to 285, indexed by symbol - 257. inflate_block
// reads them forwards and put_match searches them backwards, so a base and its extra count must
// stay in step.
constexpr u16 k_len_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr u8 k_len_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr u16 k_dist_base[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                 33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr u8 k_dist_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Cannot collide with a real table entry: the largest one is 15 << 9 | 511 = 8191.
constexpr u16 kUnused = 0xFFFF;
constexpr int kMaxCodeBits = 15;

// ---- bit reader ---------------------------------------------------------------------------

// A 64-bit buffer refilled a byte at a time, least significant bit first. Past the end of the
// input it supplies zero bytes and counts them: up to 8 are lookahead only; a stream that
// actually consumes a bit beyond its input fails when the decode ends.
struct BitReader {
  const u8* src;
  size_t len;
  size_t pos = 0;
  u64 buf = 0;
  int count = 0;
  size_t zeros = 0;

  // Tops the buffer up to more than 56 bits, so one call covers the longest single request, 16
  // bits. It turns false once more than 8 zero bytes have been made up, which also stops a decode
  // loop from running on padding for ever.
  bool refill() {
    while (count <= 56) {
      u64 b = 0;
      if (pos < len)
        b = src[pos++];
      else
        ++zeros;
      buf |= b << count;
      count += 8;
    }
    return zeros <= 8;
  }
  u32 peek(int n) const { return static_cast<u32>(buf & ((u64{1} << n) - 1)); }
  void drop(int n) {
    buf >>= n;
    count -= n;
  }
  bool bits(int n, u32* v) {
    if (n == 0) {
      *v = 0;
      return true;
    }
    if (count < n && !refill()) return false;
    *v = peek(n);
    drop(n);
    return true;
  }
  // Bits consumed beyond the real input.
  bool overran() const { return (pos + zeros) * 8 - static_cast<size_t>(count) > len * 8; }
};

// ---- Huffman tables -----------------------------------------------------------------------

// One flat table per alphabet, indexed by the next `bits` input bits; each entry is
// length << 9 | symbol, kUnused for an index no code reaches.
struct HuffTable {
  u16* entries;
  int bits;
};

// Builds canonical codes from the code lengths alone: shorter codes come first, and equal lengths
// go in symbol order. The storage must hold 1 << longest length entries. An incomplete set is
// accepted, its gaps staying kUnused, and a set with no codes gives a table of 0 bits, which
// huff_decode refuses.
bool huff_build(HuffTable* table, u16* storage, const u8* lengths, int count) {
  int bl_count[kMaxCodeBits + 1] = {};
  int max_len = 0;
  for (int i = 0; i < count; ++i) {
    if (lengths[i] > kMaxCodeBits) return false;
    bl_count[lengths[i]]++;
    max_len = std::max<int>(max_len, lengths[i]);
  }
  // Length 0 marks a symbol that is absent. Left in the count, those symbols would shift the first
  // code computed below.
  bl_count[0] = 0;
  int left = 1;
  for (int len = 1; len <= kMaxCodeBits; ++len) {
    // Tracks how many codes of this length are still free. Three codes of length 1 give 2 - 3 = -1
    // and are refused, since two symbols would then claim the same table slots.
    left = (left << 1) - bl_count[len];
    if (left < 0) return false;  // over-subscribed
  }
  int next_code[kMaxCodeBits + 2] = {};
  int code = 0;
  // Finds the first code of each length. The fixed literal lengths (24 sevens, 152 eights, 112
  // nines) give 0 for 7 bits, (0 + 24) << 1 = 48 for 8 bits and (48 + 152) << 1 = 400 for 9 bits.
  for (int len = 1; len <= kMaxCodeBits; ++len) {
    code = (code + bl_count[len - 1]) << 1;
    next_code[len] = code;
  }
  table->entries = storage;
  table->bits = max_len;
  const int size = 1 << max_len;
  std::fill(storage, storage + size, kUnused);
  for (int sym = 0; sym < count; ++sym) {
    int len = lengths[sym];
    if (!len) continue;
    int c = next_code[len]++;
    int rev = 0;  // codes are sent most significant bit first
    for (int i = 0; i < len; ++i) rev |= ((c >> i) & 1) << (len - 1 - i);
    const u16 entry = static_cast<u16>(len << 9 | sym);
    // A code shorter than the index leaves the upper index bits open, so its entry is repeated for
    // each value of them. Code 01 reversed is 2; in a 3-bit table it fills slots 2 and 6.
    for (int i = rev; i < size; i += 1 << len) storage[i] = entry;
  }
  return true;
}

// Decodes one symbol; -1 on an unused code or input overrun.
int huff_decode(BitReader& br, const HuffTable& t) {
  if (br.count < t.bits && !br.refill()) return -1;
  if (t.bits == 0) return -1;
  u16 e = t.entries[br.peek(t.bits)];
  if (e == kUnused) return -1;
  // The lookup peeks at the longest code length but consumes just the bits this code has, leaving
  // the rest for the next read.
  br.drop(e >> 9);
  return e & 0x1FF;
}

struct Output {
  u8* dst;
  size_t cap;
  size_t pos = 0;
};

// Decodes one block's symbols into out until the end-of-block symbol 256. Each literal and each
// match is checked against the room left before it is written, so a stream that yields more than
// cap bytes fails instead of being cut short.
bool inflate_block(BitReader& br, const HuffTable& litlen, const HuffTable& dist, Output& out) {
  for (;;) {
    int sym = huff_decode(br, litlen);
    if (sym < 0) return false;
    if (sym < 256) {
      if (out.pos >= out.cap) return false;
      out.dst[out.pos++] = static_cast<u8>(sym);
      continue;
    }
    if (sym == 256) return true;
    sym -= 257;
    if (sym >= 29) return false;  // 286, 287
    u32 extra;
    if (!br.bits(k_len_extra[sym], &extra)) return false;
    size_t len = k_len_base[sym] + extra;
    if (dist.bits == 0) return false;  // a length with no distance codes
    int dsym = huff_decode(br, dist);
    if (dsym < 0 || dsym >= 30) return false;
    if (!br.bits(k_dist_extra[dsym], &extra)) return false;
    size_t d = k_dist_base[dsym] + extra;
    // A distance may reach back to the first byte of the whole output, across earlier blocks, but
    // not before it. The room is tested by subtraction, which cannot wrap because pos never
    // exceeds cap.
    if (d > out.pos || len > out.cap - out.pos) return false;
    u8* p = out.dst + out.pos;
    const u8* from = p - d;
    for (size_t i = 0; i < len; ++i) p[i] = from[i];  // overlapping copies repeat the pattern
    out.pos += len;
  }
}

}  // namespace

// Inflates a bare deflate stream, with no zlib header, and returns 1 on success or 0 on failure.
// out_len may be null; otherwise it receives the bytes written so far even when the decode fails,
// so the return value has to be checked as well.
int img_inflate(const u8* src, size_t src_len, u8* dst, size_t dst_cap, size_t* out_len) {
  BitReader br{src, src_len};
  Output out{dst, dst_cap};
  // One work area (literal/length table, distance table, code-length table), 128 KiB, made
  // once per thread and kept: a texture pack inflates many files, one after the other.
  thread_local std::unique_ptr<u16[]> work;
  // The first two areas hold 1 << 15 entries each, for 15-bit codes, and the last holds 1 << 7,
  // because code-length codes are sent in 3-bit fields and cannot be longer than 7. The tables
  // built here are overwritten by the next compressed block or call.
  if (!work) work.reset(new (std::nothrow) u16[32768 + 32768 + 128]);
  bool ok = work != nullptr;
  HuffTable litlen{}, dist{}, clen{};
  u32 final_block = 0;
  while (ok && !final_block) {
    u32 type;
    if (!br.bits(1, &final_block) || !br.bits(2, &type)) {
      ok = false;
      break;
    }
    if (type == 0) {
      // Stored data starts on a byte boundary. The buffer is filled in whole bytes, so count % 8
      // is the unread remainder of the current byte: after 3 header bits and a full refill, count
      // is 61 and 5 bits go.
      br.drop(br.count % 8);
      u32 len, nlen;
      // The length is sent twice, the second time inverted, and the two must agree. Checking the
      // room once here covers the whole copy loop below.
      if (!br.bits(16, &len) || !br.bits(16, &nlen) || len != (~nlen & 0xFFFF) || len > out.cap - out.pos) {
        ok = false;
        break;
      }
      for (u32 i = 0; i < len && ok; ++i) {
        u32 b = 0;
        ok = br.bits(8, &b);
        out.dst[out.pos++] = static_cast<u8>(b);
      }
      // The reader hands out a few zero bytes past the end without failing, so a truncated stored
      // block is caught here.
      if (ok && br.overran()) ok = false;
      continue;
    }
    if (type == 3) {
      ok = false;
      break;
    }
    // Both alphabets share one array because a repeat run may cross from the literal/length part
    // into the distance part. The largest header values, 31 + 257 and 31 + 1, fill it exactly.
    u8 lengths[288 + 32] = {};
    int hlit = 288, hdist = 32;
    if (type == 1) {
      std::fill(lengths, lengths + 144, 8);
      std::fill(lengths + 144, lengths + 256, 9);
      std::fill(lengths + 256, lengths + 280, 7);
      std::fill(lengths + 280, lengths + 288, 8);
      std::fill(lengths + 288, lengths + 288 + 30, 5);
      // Symbols 30 and 31 get no code here, so their table slots stay kUnused and decoding one of
      // them fails.
      hdist = 30;
    } else {
      u32 a, b, c;
      if (!br.bits(5, &a) || !br.bits(5, &b) || !br.bits(4, &c)) {
        ok = false;
        break;
      }
      hlit = static_cast<int>(a) + 257;
      hdist = static_cast<int>(b) + 1;
      u8 cl[19] = {};
      // Sends 4 to 19 lengths in the order of k_clen_order; those not sent stay 0, meaning unused.
      for (u32 i = 0; i < c + 4; ++i) {
        u32 v;
        if (!br.bits(3, &v)) {
          ok = false;
          break;
        }
        cl[k_clen_order[i]] = static_cast<u8>(v);
      }
      if (!ok || !huff_build(&clen, work.get() + 65536, cl, 19)) {
        ok = false;
        break;
      }
      int n = 0;
      while (ok && n < hlit + hdist) {
        int sym = huff_decode(br, clen);
        u32 rep = 0;
        if (sym < 0) {
          ok = false;
        } else if (sym < 16) {
          lengths[n++] = static_cast<u8>(sym);
        } else if (sym == 16) {
          // Symbol 16 repeats the previous length 3 to 6 times, so it needs one before it. A run
          // that would pass the announced total is refused before anything is written.
          if (n == 0 || !br.bits(2, &rep) || n + 3 + static_cast<int>(rep) > hlit + hdist) {
            ok = false;
          } else {
            u8 prev = lengths[n - 1];
            for (u32 i = 0; i < 3 + rep; ++i) lengths[n++] = prev;
          }
        } else {
          // Symbol 17 writes 3 to 10 zeros and symbol 18 writes 11 to 138. With symbol 18 and
          // extra bits of 9, the run is 20 zeros.
          int base = sym == 17 ? 3 : 11;
          int nbits = sym == 17 ? 3 : 7;
          if (!br.bits(nbits, &rep) || n + base + static_cast<int>(rep) > hlit + hdist) {
            ok = false;
          } else {
            for (u32 i = 0; i < base + rep; ++i) lengths[n++] = 0;
          }
        }
      }
      if (!ok) break;
    }
    // The distance lengths follow the literal/length ones; move them to their own array.
    u8 dlen[32] = {};
    std::copy(lengths + hlit, lengths + hlit + hdist, dlen);
    if (!huff_build(&litlen, work.get(), lengths, hlit) || !huff_build(&dist, work.get() + 32768, dlen, hdist)) {
      ok = false;
      break;
    }
    ok = inflate_block(br, litlen, dist, out) && !br.overran();
  }
  if (out_len) *out_len = out.pos;
  return ok ? 1 : 0;
}

// ---- PNG -----------------------------------------------------------------------------------

namespace {

constexpr u8 kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Samples per pixel by PNG color type. The zeros at 1 and 5 mark types that do not exist, and
// png_decode refuses them on that account.
constexpr int k_ct_channels[7] = {1, 0, 3, 1, 2, 0, 4};
// Upper bound on either side of an image. img_decode clamps the caller's limit to it, so both
// sides always fit the int outputs.
constexpr int kMaxSide = 32768;

u32 be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }
u16 be16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }

struct PngInfo {
  u32 width = 0, height = 0;
  int depth = 0, color = -1, interlace = 0;
  u32 palette[256] = {};
  int palette_size = 0;
  bool has_plte = false;
  bool has_key = false;
  u16 key[3] = {};
  std::vector<u8> idat;
};

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours by taking the one
// nearest to a + b - c. For 10, 20 and 12 the estimate is 18 and the result 20. Ties go to a, then
// b; the encoder and decoder both rely on that order.
u8 paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<u8>(a);
  if (pb <= pc) return static_cast<u8>(b);
  return static_cast<u8>(c);
}

// Reverses one row's filter in place; prev is null for the first row of an image or pass.
bool png_unfilter(u8* row, const u8* prev, size_t row_bytes, size_t bpp, int filter) {
  switch (filter) {
    case 0: return true;
    case 1:
      for (size_t i = bpp; i < row_bytes; ++i) row[i] = static_cast<u8>(row[i] + row[i - bpp]);
      return true;
    case 2:
      if (prev)
        for (size_t i = 0; i < row_bytes; ++i) row[i] = static_cast<u8>(row[i] + prev[i]);
      return true;
    case 3:
      for (size_t i = 0; i < row_bytes; ++i) {
        // Neighbours left of the row count as 0. The sum is formed in int, so it keeps its ninth
        // bit before halving; 200 and 100 average to 150.
        int a = i >= bpp ? row[i - bpp] : 0;
        int b = prev ? prev[i] : 0;
        row[i] = static_cast<u8>(row[i] + ((a + b) >> 1));
      }
      return true;
    case 4:
      for (size_t i = 0; i < row_bytes; ++i) {
        int a = i >= bpp ? row[i - bpp] : 0;
        int b = prev ? prev[i] : 0;
        int c = (prev && i >= bpp) ? prev[i - bpp] : 0;
        row[i] = static_cast<u8>(row[i] + paeth(a, b, c));
      }
      return true;
    default: return false;
  }
}

// Reads sample `index` of a row packed at `depth` bits (16-bit samples big-endian).
u32 sample(const u8* row, size_t index, int depth) {
  switch (depth) {
    case 16: return be16(row + 2 * index);
    case 8: return row[index];
    default: {
      size_t bit = index * static_cast<size_t>(depth);
      // Packed samples start at the high end of each byte. At depth 2, index 5 begins at bit 10,
      // so it sits in byte 1 with a shift of 8 - 2 - 2 = 4.
      int shift = 8 - depth - static_cast<int>(bit % 8);
      return (row[bit / 8] >> shift) & ((1u << depth) - 1);
    }
  }
}

// Converts one unfiltered row of `pixels` pixels to RGBA at (x0 + i * dx, y).
void png_emit(const PngInfo& s, const u8* row, u32 pixels, u32* out, u32 width, u32 y, u32 x0, u32 dx) {
  const int ch = k_ct_channels[s.color];
  const int d = s.depth;
  // Scales a sample to 0..255 so that the largest value becomes 255: 3 * 85 at depth 2, 15 * 17 at
  // depth 4. Depth 16 keeps the high byte.
  auto to8 = [&](u32 v) -> u32 {
    switch (d) {
      case 16: return v >> 8;
      case 1: return v * 255;
      case 2: return v * 85;
      case 4: return v * 17;
      default: return v;
    }
  };
  u32* line = out + size_t(y) * width;
  for (u32 i = 0; i < pixels; ++i) {
    size_t base = size_t(i) * ch;
    u32 px;
    switch (s.color) {
      case 0: {
        u32 g = sample(row, base, d);
        // The transparent key is compared with the raw sample, before scaling. At depth 16,
        // comparing scaled values would also match samples that differ from the key in the low
        // byte.
        u32 a = (s.has_key && g == s.key[0]) ? 0 : 255;
        u32 v = to8(g);
        px = v | v << 8 | v << 16 | a << 24;
        break;
      }
      case 2: {
        u32 r = sample(row, base, d), g = sample(row, base + 1, d), b = sample(row, base + 2, d);
        u32 a = (s.has_key && r == s.key[0] && g == s.key[1] && b == s.key[2]) ? 0 : 255;
        px = to8(r) | to8(g) << 8 | to8(b) << 16 | a << 24;
        break;
      }
      case 3: {
        u32 idx = sample(row, base, d);
        // An index beyond the palette falls back to entry 0. The table has 256 preset entries, so
        // this read stays in bounds whatever the file holds.
        px = s.palette[idx < static_cast<u32>(s.palette_size) ? idx : 0];
        break;
      }
      case 4: {
        u32 v = to8(sample(row, base, d));
        px = v | v << 8 | v << 16 | to8(sample(row, base + 1, d)) << 24;
        break;
      }
      default: {
        px = to8(sample(row, base, d)) | to8(sample(row, base + 1, d)) << 8 | to8(sample(row, base + 2, d)) << 16 |
             to8(sample(row, base + 3, d)) << 24;
        break;
      }
    }
    line[x0 + size_t(i) * dx] = px;
  }
}

// Adam7 interlacing: the first column and row of each pass, then the column and row steps.
// Together the seven passes visit each pixel once.
constexpr u32 kAx[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr u32 kAy[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr u32 kAxs[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr u32 kAys[7] = {8, 8, 8, 4, 4, 2, 2};

// Decodes in three stages: collect the chunks, validate the header against the data, then inflate
// and convert. The caller has already matched the signature. w_out and h_out are set on success
// alone.
u32* png_decode(const u8* data, size_t size, int* w_out, int* h_out, u32 max_side) {
  // 33 bytes are the 8-byte signature plus a complete IHDR chunk, 12 + 13 bytes.
  if (size < 33) return nullptr;
  PngInfo s;
  for (int i = 0; i < 256; ++i) s.palette[i] = 0xFF000000u;
  bool have_ihdr = false;
  size_t off = 8;
  while (size - off >= 12) {
    u32 len = be32(data + off);
    const u8* type = data + off + 4;
    // The 12 bytes are the length, type and CRC fields around the body. This test keeps off from
    // passing size, so the unsigned size - off in the loop condition cannot wrap.
    if (len > size || 12 + u64{len} > size - off) break;
    const u8* body = data + off + 8;
    if (!std::memcmp(type, "IHDR", 4) && len >= 13) {
      s.width = be32(body);
      s.height = be32(body + 4);
      s.depth = body[8];
      s.color = body[9];
      if (body[10] != 0 || body[11] != 0) return nullptr;
      s.interlace = body[12];
      have_ihdr = true;
    } else if (!std::memcmp(type, "PLTE", 4)) {
      s.palette_size = static_cast<int>(std::min<u32>(len / 3, 256));
      for (int i = 0; i < s.palette_size; ++i)
        s.palette[i] = body[3 * i] | u32(body[3 * i + 1]) << 8 | u32(body[3 * i + 2]) << 16 | 0xFF000000u;
      s.has_plte = true;
    } else if (!std::memcmp(type, "tRNS", 4)) {
      // Palette alpha is merged into colors already stored, so PLTE has to come first; a later
      // PLTE would set alpha back to 255. The color type starts at -1, so a tRNS chunk ahead of
      // IHDR has no effect.
      if (s.color == 3) {
        for (u32 i = 0; i < std::min<u32>(len, 256); ++i)
          s.palette[i] = (s.palette[i] & 0x00FFFFFFu) | u32(body[i]) << 24;
      } else if (s.color == 0 && len >= 2) {
        s.key[0] = be16(body);
        s.has_key = true;
      } else if (s.color == 2 && len >= 6) {
        for (int i = 0; i < 3; ++i) s.key[i] = be16(body + 2 * i);
        s.has_key = true;
      }
    } else if (!std::memcmp(type, "IDAT", 4)) {
      // The compressed stream may be split across IDAT chunks at any byte, so the bodies are
      // joined before inflating.
      s.idat.insert(s.idat.end(), body, body + len);
    } else if (!std::memcmp(type, "IEND", 4)) {
      break;
    }
    off += 12 + size_t{len};
  }
  // Validation.
  if (!have_ihdr || s.width < 1 || s.width > max_side || s.height < 1 || s.height > max_side) return nullptr;
  if (s.color < 0 || s.color > 6 || k_ct_channels[s.color] == 0) return nullptr;
  if (s.depth != 1 && s.depth != 2 && s.depth != 4 && s.depth != 8 && s.depth != 16) return nullptr;
  if (s.depth < 8 && s.color != 0 && s.color != 3) return nullptr;
  if (s.color == 3 && (s.depth == 16 || !s.has_plte)) return nullptr;
  if (s.idat.size() < 1) return nullptr;

  const u64 bpp_bits = u64(k_ct_channels[s.color]) * u64(s.depth);
  // Distance in bytes to the left neighbour used by the filters. It rounds up, so pixels smaller
  // than a byte use 1.
  const size_t bpp = static_cast<size_t>((bpp_bits + 7) / 8);
  auto row_bytes = [&](u64 pixels) { return (pixels * bpp_bits + 7) / 8; };
  const int passes = s.interlace == 0 ? 1 : 7;
  // Size of one pass, rounded up, with 0 when the image does not reach the pass's first column or
  // row. Pass 1 starts at column 4 with step 8: width 5 gives (5 - 4 + 7) / 8 = 1 and width 4
  // gives 0.
  auto pass_size = [&](int p, u64* pw, u64* ph) {
    if (passes == 1) {
      *pw = s.width;
      *ph = s.height;
    } else {
      *pw = s.width > kAx[p] ? (s.width - kAx[p] + kAxs[p] - 1) / kAxs[p] : 0;
      *ph = s.height > kAy[p] ? (s.height - kAy[p] + kAys[p] - 1) / kAys[p] : 0;
    }
  };
  u64 expected = 0;
  for (int p = 0; p < passes; ++p) {
    u64 pw, ph;
    pass_size(p, &pw, &ph);
    // Each row carries one filter byte ahead of its data. An empty pass has no rows in the stream
    // at all, and the decoding loop below skips the same passes.
    if (pw && ph) expected += ph * (1 + row_bytes(pw));
  }
  // Deflate cannot expand a byte of input to more than 1032 bytes: a larger claim cannot be
  // met, and is refused before anything that size is allocated.
  if (s.idat.size() < 2 || expected > (u64(s.idat.size()) + 8) * 1032) return nullptr;

  std::unique_ptr<u8[]> raw(new (std::nothrow) u8[expected]);
  if (!raw) return nullptr;
  size_t got = 0;
  // Steps over the two-byte zlib header, as img_inflate takes bare deflate data. Requiring the
  // exact size means the row loop never reads bytes that inflate did not write.
  if (!img_inflate(s.idat.data() + 2, s.idat.size() - 2, raw.get(), expected, &got) || got != expected) return nullptr;

  u32* out = static_cast<u32*>(std::malloc(size_t(s.width) * s.height * 4));
  if (!out) return nullptr;
  u8* p = raw.get();
  for (int pass = 0; pass < passes; ++pass) {
    u64 pw, ph;
    pass_size(pass, &pw, &ph);
    if (!pw || !ph) continue;
    size_t rb = static_cast<size_t>(row_bytes(pw));
    // Filtering starts afresh in each pass, whose rows may differ in width from those of the pass
    // before.
    const u8* prev = nullptr;
    for (u64 r = 0; r < ph; ++r) {
      int filter = p[0];
      u8* row = p + 1;
      if (!png_unfilter(row, prev, rb, bpp, filter)) {
        std::free(out);
        return nullptr;
      }
      if (passes == 1)
        png_emit(s, row, s.width, out, s.width, static_cast<u32>(r), 0, 1);
      else
        png_emit(s, row, static_cast<u32>(pw), out, s.width, static_cast<u32>(kAy[pass] + r * kAys[pass]), kAx[pass],
                 kAxs[pass]);
      // The row was unfiltered in place, so the next one predicts from restored bytes, as the
      // filters require.
      prev = row;
      p += 1 + rb;
    }
  }
  *w_out = static_cast<int>(s.width);
  *h_out = static_cast<int>(s.height);
  return out;
}

// ---- DDS -------------------------------------------------------------------------------------

u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// Expands a block's two 5:6:5 endpoint colors into its four-entry palette. Channels scale to
// 0..255 with truncation, so a 5-bit 16 becomes 16 * 255 / 31 = 131.
void dxt_colors(const u8* b, bool four_always, u32 colors[4]) {
  u16 c0 = static_cast<u16>(b[0] | b[1] << 8), c1 = static_cast<u16>(b[2] | b[3] << 8);
  auto expand = [](u16 c, u32 out[3]) {
    out[0] = ((c >> 11) & 31) * 255 / 31;
    out[1] = ((c >> 5) & 63) * 255 / 63;
    out[2] = (c & 31) * 255 / 31;
  };
  u32 a[3], z[3];
  expand(c0, a);
  expand(c1, z);
  auto pack = [](u32 r, u32 g, u32 b, u32 al) { return r | g << 8 | b << 16 | al << 24; };
  colors[0] = pack(a[0], a[1], a[2], 255);
  colors[1] = pack(z[0], z[1], z[2], 255);
  // The order of the packed endpoints selects the mode: c0 > c1 gives two blended colors at
  // thirds, otherwise one midpoint plus transparent black. DXT3 and DXT5 carry their own alpha and
  // always use the first mode.
  if (four_always || c0 > c1) {
    colors[2] = pack((2 * a[0] + z[0]) / 3, (2 * a[1] + z[1]) / 3, (2 * a[2] + z[2]) / 3, 255);
    colors[3] = pack((a[0] + 2 * z[0]) / 3, (a[1] + 2 * z[1]) / 3, (a[2] + 2 * z[2]) / 3, 255);
  } else {
    colors[2] = pack((a[0] + z[0]) / 2, (a[1] + z[1]) / 2, (a[2] + z[2]) / 2, 255);
    colors[3] = 0;
  }
}

// The zero test matters because __builtin_ctz is undefined for 0.
int mask_shift(u32 m) { return m ? __builtin_ctz(m) : 0; }
int mask_bits(u32 m) { return __builtin_popcount(m >> mask_shift(m)); }

// Extracts the channel under mask as 0..255, or returns empty when the format has no such channel.
// A 5-bit mask 0xF800 turns 31 into 31 * 255 / 31 = 255; channels of 8 or more bits keep their top
// 8.
u32 mask_channel(u32 px, u32 mask, u32 empty) {
  if (!mask) return empty;
  u32 v = (px & mask) >> mask_shift(mask);
  int n = mask_bits(mask);
  if (n >= 8) return (v >> (n - 8)) & 0xFF;
  return v * 255 / ((1u << n) - 1);
}

u32* dds_decode(const u8* d, size_t size, int* w_out, int* h_out, u32 max_side) {
  if (size < 128 || std::memcmp(d, "DDS ", 4) || le32(d + 4) != 124) return nullptr;
  u32 height = le32(d + 12), width = le32(d + 16);
  if (width < 1 || width > max_side || height < 1 || height > max_side) return nullptr;
  u32 pf_flags = le32(d + 80);
  const u8* fourcc = d + 84;
  size_t data_off = 128;
  int kind = 0;  // 1 DXT1, 3 DXT3, 5 DXT5
  if (pf_flags & 4) {
    if (!std::memcmp(fourcc, "DX10", 4)) {
      if (size < 148) return nullptr;
      u32 fmt = le32(d + 128);
      if (fmt == 71 || fmt == 72)
        kind = 1;
      else if (fmt == 74 || fmt == 75)
        kind = 3;
      else if (fmt == 77 || fmt == 78)
        kind = 5;
      else
        return nullptr;
      // A DX10 header adds 20 bytes before the pixel data. The size check above also keeps size -
      // data_off from wrapping further down.
      data_off = 148;
    } else if (!std::memcmp(fourcc, "DXT1", 4)) {
      kind = 1;
    } else if (!std::memcmp(fourcc, "DXT3", 4)) {
      kind = 3;
    } else if (!std::memcmp(fourcc, "DXT5", 4)) {
      kind = 5;
    } else {
      return nullptr;
    }
  }
  u32* out;
  if (kind) {
    const u64 bw = (width + 3) / 4, bh = (height + 3) / 4;
    const u64 block = kind == 1 ? 8 : 16;
    // Sides round up to whole blocks, so a 5x5 image needs four of them. Data beyond the first
    // image is allowed and ignored.
    if (bw * bh * block > size - data_off) return nullptr;
    out = static_cast<u32*>(std::malloc(size_t(width) * height * 4));
    if (!out) return nullptr;
    const u8* p = d + data_off;
    for (u64 by = 0; by < bh; ++by) {
      for (u64 bx = 0; bx < bw; ++bx, p += block) {
        const u8* color = kind == 1 ? p : p + 8;
        u32 colors[4];
        dxt_colors(color, kind != 1, colors);
        u32 alpha[16];
        if (kind == 3) {
          // Four bits per pixel, low nibble first; 15 * 17 = 255 makes full alpha exact.
          for (int i = 0; i < 16; ++i) alpha[i] = ((p[i / 2] >> (4 * (i & 1))) & 15) * 17;
        } else if (kind == 5) {
          u32 a0 = p[0], a1 = p[1], table[8] = {a0, a1};
          // The endpoint order again picks the mode: six blends in between, or four blends plus
          // exact 0 and 255. With a0 = 255 and a1 = 0, table[2] is 6 * 255 / 7 = 218 and table[7]
          // is 36.
          if (a0 > a1) {
            for (u32 i = 2; i < 8; ++i) table[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
          } else {
            for (u32 i = 2; i < 6; ++i) table[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
            table[6] = 0;
            table[7] = 255;
          }
          u64 bits = 0;
          for (int i = 0; i < 6; ++i) bits |= u64(p[2 + i]) << (8 * i);
          for (int i = 0; i < 16; ++i) alpha[i] = table[(bits >> (3 * i)) & 7];
        }
        u32 idx = le32(color + 4);
        for (int ty = 0; ty < 4; ++ty) {
          for (int tx = 0; tx < 4; ++tx) {
            u64 x = bx * 4 + tx, y = by * 4 + ty;
            // Blocks on the right and bottom edges may stick out of the image; their surplus
            // pixels are dropped, since writing them would spill into the next row or past the
            // buffer.
            if (x >= width || y >= height) continue;
            int i = ty * 4 + tx;
            u32 c = colors[(idx >> (2 * i)) & 3];
            if (kind != 1) c = (c & 0x00FFFFFFu) | alpha[i] << 24;
            out[y * width + x] = c;
          }
        }
      }
    }
  } else {
    u32 bits = le32(d + 88);
    if (bits != 24 && bits != 32) return nullptr;
    const u64 bytes = u64(width) * height * (bits / 8);
    if (bytes > size - data_off) return nullptr;
    out = static_cast<u32*>(std::malloc(size_t(width) * height * 4));
    if (!out) return nullptr;
    u32 rm = le32(d + 92), gm = le32(d + 96), bm = le32(d + 100), am = le32(d + 104);
    const u8* p = d + data_off;
    for (u64 i = 0; i < u64(width) * height; ++i, p += bits / 8) {
      u32 px = u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | (bits == 32 ? u32(p[3]) << 24 : 0);
      // A channel whose mask is 0 reads as 255, so files without an alpha mask come out opaque.
      out[i] = mask_channel(px, rm, 255) | mask_channel(px, gm, 255) << 8 | mask_channel(px, bm, 255) << 16 |
               mask_channel(px, am, 255) << 24;
    }
  }
  *w_out = static_cast<int>(width);
  *h_out = static_cast<int>(height);
  return out;
}

}  // namespace

// Reads the size from the header without decoding. The values are passed on unchecked; the side
// limits are applied by img_decode. Nothing is written to the outputs when it returns false.
bool img_size(const u8* data, size_t size, u32* width_out, u32* height_out) {
  if (!data) return false;
  if (size >= 24 && !std::memcmp(data, kPngSignature, 8) && !std::memcmp(data + 12, "IHDR", 4)) {
    *width_out = be32(data + 16);
    *height_out = be32(data + 20);
    return true;
  }
  if (size >= 20 && !std::memcmp(data, "DDS ", 4)) {
    *height_out = le32(data + 12);
    *width_out = le32(data + 16);
    return true;
  }
  return false;
}

// Returns a malloc'ed array of width * height pixels, or null on failure. Data without the PNG
// signature goes to dds_decode, which checks its own. max_side is clamped to 1..kMaxSide, so zero
// or a negative limit still admits a 1x1 image.
u32* img_decode(const u8* data, size_t size, int* width_out, int* height_out, int max_side) {
  if (!data) return nullptr;
  const u32 most = static_cast<u32>(std::clamp(max_side, 1, kMaxSide));
  if (size >= 8 && !std::memcmp(data, kPngSignature, 8)) return png_decode(data, size, width_out, height_out, most);
  return dds_decode(data, size, width_out, height_out, most);
}

// ---- PNG writer ------------------------------------------------------------------------------

namespace {

// The inversion on entry and exit lets a previous result be passed as crc to continue over further
// bytes.
u32 crc32_png(const u8* p, size_t n, u32 crc = 0) {
  static const auto table = [] {
    std::array<u32, 256> t{};
    for (u32 i = 0; i < 256; ++i) {
      u32 c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

struct BitWriter {
  std::vector<u8>& out;
  u32 acc = 0;
  int count = 0;
  // value must fit in n bits, or it would disturb the bits that follow. Fewer than 8 bits remain
  // between calls, so the longest write here, 13 bits, stays well inside the 32-bit accumulator.
  void bo_bits(u32 value, int n) {  // least significant bit first
    acc |= value << count;
    count += n;
    while (count >= 8) {
      out.push_back(static_cast<u8>(acc));
      acc >>= 8;
      count -= 8;
    }
  }
  void code(u32 c, int len) {  // Huffman codes go most significant bit first
    u32 rev = 0;
    for (int i = 0; i < len; ++i) rev |= ((c >> i) & 1) << (len - 1 - i);
    bo_bits(rev, len);
  }
  // The starting codes are those huff_build derives from the fixed lengths: 0 for 7 bits, 48
  // (0x30) for 8 bits and 400 (0x190) for 9 bits. Symbol 280 follows the 144 earlier 8-bit codes:
  // 48 + 144 = 0xC0.
  void put_litlen(int sym) {
    if (sym < 144)
      code(0x30 + sym, 8);
    else if (sym < 256)
      code(0x190 + sym - 144, 9);
    else if (sym < 280)
      code(sym - 256, 7);
    else
      code(0xC0 + sym - 280, 8);
  }
  void flush() {
    if (count > 0) out.push_back(static_cast<u8>(acc));
    acc = 0;
    count = 0;
  }
};

// Takes lengths 3 to 258 and distances 1 to 32768. Each search runs down to the largest base that
// fits: length 20 becomes symbol 269 (base 19) with extra 1, and distance 100 becomes code 13
// (base 97) with extra 3. Starting from the top gives 258 its own symbol.
void put_match(BitWriter& bw, size_t len, size_t dist) {
  int ls = 28;
  while (k_len_base[ls] > len) --ls;
  bw.put_litlen(257 + ls);
  bw.bo_bits(static_cast<u32>(len - k_len_base[ls]), k_len_extra[ls]);
  int ds = 29;
  while (k_dist_base[ds] > dist) --ds;
  bw.code(static_cast<u32>(ds), 5);
  bw.bo_bits(static_cast<u32>(dist - k_dist_base[ds]), k_dist_extra[ds]);
}

// One fixed-code deflate block, greedy matches over hash chains.
void deflate_fixed(const u8* src, size_t n, BitWriter& bw) {
  constexpr size_t kWindow = 32768, kChain = 32, kMaxMatch = 258;
  // head holds the latest position for each hash, and prev links it to the one before, as a ring
  // indexed by position modulo the window. -1 ends a chain.
  std::vector<s64> head(32768, -1), prev(kWindow, -1);
  // The 32-bit product shifted by 17 leaves 15 bits, which is the size of head. It reads three
  // bytes, so i + 2 must be inside the input.
  auto hash = [&](size_t i) { return ((u32(src[i]) << 16 | u32(src[i + 1]) << 8 | src[i + 2]) * 0x9E3779B1u) >> 17; };
  auto insert = [&](size_t i) {
    u32 h = hash(i);
    prev[i % kWindow] = head[h];
    head[h] = static_cast<s64>(i);
  };
  bw.bo_bits(1, 1);  // final
  bw.bo_bits(1, 2);  // fixed codes
  size_t i = 0;
  while (i < n) {
    if (n - i < 3) {
      bw.put_litlen(src[i++]);
      continue;
    }
    const size_t max_len = std::min(kMaxMatch, n - i);
    size_t best = 0, best_dist = 0;
    s64 cand = head[hash(i)];
    for (size_t steps = 0; cand >= 0 && steps < kChain; ++steps) {
      size_t dist = i - static_cast<size_t>(cand);
      // Positions only get older along a chain, so the first one outside the window ends the
      // search. Links further back may already be overwritten in the ring.
      if (dist > kWindow) break;
      size_t len = 0;
      while (len < max_len && src[cand + len] == src[i + len]) ++len;
      if (len > best) {
        best = len;
        best_dist = dist;
        if (len == max_len) break;
      }
      cand = prev[static_cast<size_t>(cand) % kWindow];
    }
    // Inserted after the search; done earlier, the search would find position i itself at distance
    // 0.
    insert(i);
    if (best < 3) {
      bw.put_litlen(src[i++]);
      continue;
    }
    put_match(bw, best, best_dist);
    // Positions inside the match are indexed too, so later data can match against them. The last
    // two bytes of the input are left out because the hash needs three.
    for (size_t k = 1; k < best; ++k)
      if (n - (i + k) >= 3) insert(i + k);
    i += best;
  }
  bw.put_litlen(256);
  bw.flush();
}

void png_chunk(std::vector<u8>& file, const char* type, const u8* data, size_t len) {
  auto put32 = [&](u32 v) {
    for (int s = 24; s >= 0; s -= 8) file.push_back(static_cast<u8>(v >> s));
  };
  put32(static_cast<u32>(len));
  // Marks the type field, where the CRC begins; the length before it is not covered.
  size_t start = file.size();
  file.insert(file.end(), type, type + 4);
  if (len) file.insert(file.end(), data, data + len);
  put32(crc32_png(file.data() + start, 4 + len));
}

}  // namespace

// Encodes as 8-bit RGBA without interlacing. The pixels are read as bytes, so red must be the
// first byte of each in memory. Returns false for an empty size or when memory runs out, and out
// may then hold part of a file.
bool img_encode_png(const u32* rgba, int width, int height, std::vector<u8>& out) {
  if (width <= 0 || height <= 0) return false;
  try {
    const size_t rb = size_t(width) * 4;
    std::vector<u8> filtered;
    filtered.reserve((rb + 1) * size_t(height));
    std::vector<u8> zero(rb, 0), cand[5];
    for (auto& c : cand) c.resize(rb);
    const u8* img = reinterpret_cast<const u8*>(rgba);
    for (int y = 0; y < height; ++y) {
      const u8* row = img + size_t(y) * rb;
      // A row of zeros stands in above the first row, matching how png_unfilter treats a null
      // prev.
      const u8* prev = y ? row - rb : zero.data();
      for (size_t i = 0; i < rb; ++i) {
        int a = i >= 4 ? row[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
        cand[0][i] = row[i];
        cand[1][i] = static_cast<u8>(row[i] - a);
        cand[2][i] = static_cast<u8>(row[i] - b);
        cand[3][i] = static_cast<u8>(row[i] - ((a + b) >> 1));
        cand[4][i] = static_cast<u8>(row[i] - paeth(a, b, c));
      }
      int best = 0;
      u64 best_sum = ~u64{0};
      for (int f = 0; f < 5; ++f) {
        u64 sum = 0;
        // Differences count as signed bytes, so 255 weighs 1, not 255. The filter with the
        // smallest total tends to compress best, and a tie keeps the lower filter number.
        for (u8 v : cand[f]) sum += static_cast<u64>(std::abs(static_cast<int>(static_cast<s8>(v))));
        if (sum < best_sum) {
          best_sum = sum;
          best = f;
        }
      }
      filtered.push_back(static_cast<u8>(best));
      filtered.insert(filtered.end(), cand[best].begin(), cand[best].end());
    }
    std::vector<u8> z;
    z.reserve(65536);
    // The zlib header. Read as one big-endian number it has to be a multiple of 31: 0x7801 = 30721
    // = 31 * 991.
    z.push_back(0x78);
    z.push_back(0x01);
    BitWriter bw{z};
    deflate_fixed(filtered.data(), filtered.size(), bw);
    u32 s1 = 1, s2 = 0;  // Adler-32
    // The checksum covers the filtered bytes before compression. Reducing at each step keeps both
    // sums below 65521, so each fits its 16-bit half.
    for (u8 v : filtered) {
      s1 = (s1 + v) % 65521;
      s2 = (s2 + s1) % 65521;
    }
    u32 adler = s2 << 16 | s1;
    for (int s = 24; s >= 0; s -= 8) z.push_back(static_cast<u8>(adler >> s));

    out.assign(kPngSignature, kPngSignature + 8);
    u8 ihdr[13] = {};
    for (int i = 0; i < 4; ++i) {
      ihdr[i] = static_cast<u8>(u32(width) >> (24 - 8 * i));
      ihdr[4 + i] = static_cast<u8>(u32(height) >> (24 - 8 * i));
    }
    // Depth 8 and color type 6, RGBA. The three bytes after them stay 0: standard compression,
    // standard filtering and no interlacing.
    ihdr[8] = 8;
    ihdr[9] = 6;
    png_chunk(out, "IHDR", ihdr, 13);
    png_chunk(out, "IDAT", z.data(), z.size());
    png_chunk(out, "IEND", nullptr, 0);
    return true;
  } catch (const std::bad_alloc&) { return false; }
}

// Returns 1 on success, 0 on failure. The file is built in memory first, so an encoding failure
// returns before path is touched.
int img_write_png(const char* path, const u32* rgba, int width, int height) {
  std::vector<u8> file;
  if (!path || !img_encode_png(rgba, width, height, file)) return 0;
  return file_replace(path, file.data(), file.size()) ? 1 : 0;
}
