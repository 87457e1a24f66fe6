// UASTC LDR 4x4: one 128-bit block per 4x4 texels in one of 19 modes, each a subset of ASTC
// with a simpler layout: a variable-length mode code, transcoding hints the decoder skips,
// endpoints (some with trits or quints packed beside them), then per-texel weights.
#include <algorithm>
#include <iterator>

#include "runtime/ge/texture/ktx2_internal.h"

namespace ktx2 {
namespace {

constexpr u32 kErrorColour = rgba(255, 0, 255, 255);
constexpr u32 kSolidMode = 8;
constexpr u32 kModes = 19;  // 0-18; 19 is reserved

// The mode codes: the low `length` bits of the block's first byte.
struct ModeCode {
  u8 code, length, mode;
};
constexpr ModeCode k_mode_codes[] = {
    {0x00, 2, 11}, {0x02, 3, 10}, {0x06, 3, 12}, {0x01, 4, 0}, {0x09, 4, 18}, {0x03, 5, 3},  {0x07, 5, 7},
    {0x0B, 5, 5},  {0x0D, 5, 14}, {0x0F, 5, 9},  {0x13, 5, 4}, {0x17, 5, 8},  {0x1B, 5, 6},  {0x1D, 5, 2},
    {0x1F, 5, 13}, {0x15, 6, 16}, {0x25, 6, 17}, {0x35, 6, 1}, {0x05, 7, 15}, {0x45, 7, 19},
};

// What a mode's layout holds.
struct Mode {
  u8 subsets;     // 1 to 3
  u8 components;  // 3 RGB, 4 RGBA, 2 luminance and alpha
  u8 ebits;       // bits per endpoint value (beside its trit or quint)
  u8 wbits;       // bits per weight
  u8 pattern_bits;
  bool dual;   // two weight planes
  bool csel;   // the second plane's channel is given by a 2-bit field (else it is alpha)
  u8 packed;   // 0 plain bits, 3 trits, 5 quints
  bool bc1h1;  // carries the second BC1 hint bit
  bool etcbi;  // carries the 5 ETC1 bias bits
  bool etc2;   // carries the 8 ETC2 alpha hint bits
};
constexpr Mode k_modes[kModes] = {
    {1, 3, 6, 4, 0, false, false, 3, true, true, false},    // 0
    {1, 3, 8, 2, 0, false, false, 0, true, true, false},    // 1
    {2, 3, 4, 3, 5, false, false, 0, true, true, false},    // 2
    {3, 3, 2, 2, 4, false, false, 3, true, true, false},    // 3
    {2, 3, 3, 2, 5, false, false, 5, true, true, false},    // 4
    {1, 3, 8, 3, 0, false, false, 0, true, true, false},    // 5
    {1, 3, 5, 2, 0, true, true, 5, true, true, false},      // 6
    {2, 3, 3, 2, 5, false, false, 5, true, true, false},    // 7
    {1, 4, 8, 0, 0, false, false, 0, false, false, false},  // 8: solid colour, decoded apart
    {2, 4, 4, 2, 5, false, false, 0, true, true, true},     // 9
    {1, 4, 4, 4, 0, false, false, 3, false, false, true},   // 10
    {1, 4, 4, 2, 0, true, true, 3, false, false, true},     // 11
    {1, 4, 6, 3, 0, false, false, 3, false, false, true},   // 12
    {1, 4, 8, 1, 0, true, true, 0, true, true, true},       // 13
    {1, 4, 8, 2, 0, false, false, 0, true, true, true},     // 14
    {1, 2, 8, 4, 0, false, false, 0, true, true, true},     // 15
    {2, 2, 8, 2, 5, false, false, 0, true, true, true},     // 16
    {1, 2, 8, 2, 0, true, false, 0, true, true, true},      // 17
    {1, 3, 5, 5, 0, false, false, 0, true, true, false},    // 18
};

// The partition patterns: which subset each texel of the block belongs to.
constexpr u8 k_part2_mode7[19][16] = {
    {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0},
    {1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1}, {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0},
    {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1},
    {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0}, {0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0},
    {0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0}, {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0},
    {1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr u8 k_part2[30][16] = {
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1}, {1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0},
    {1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1},
    {0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1},
    {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0}, {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0},
    {1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1}, {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0},
    {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
    {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0},
};
constexpr u8 k_part3[11][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2}, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 2, 2, 2, 2},
    {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2}, {1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0}, {0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2},
    {0, 2, 1, 1, 0, 2, 1, 1, 0, 2, 1, 1, 0, 2, 1, 1}, {2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 1, 1, 2, 1, 1, 1},
    {2, 0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2}, {1, 1, 1, 1, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 1, 1},
    {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2},
};

// Bits of the block from bit 0 of its first byte upwards.
class BlockBits {
 public:
  explicit BlockBits(const u8* block) : b_(block) {}
  u32 get(u32 n) {
    u32 v = 0;
    for (u32 i = 0; i < n; ++i, ++pos_)
      if (pos_ < 128) v |= static_cast<u32>((b_[pos_ >> 3] >> (pos_ & 7)) & 1) << i;
    return v;
  }
  void skip(u32 n) { pos_ += n; }

 private:
  const u8* b_;
  u32 pos_ = 0;
};

u32 decode_mode(u32 low7) {
  for (const ModeCode& c : k_mode_codes)
    if ((low7 & ((1u << c.length) - 1)) == c.code) return c.mode;
  return kModes;  // no code matches
}

u32 mode_code_length(u32 mode) {
  for (const ModeCode& c : k_mode_codes)
    if (c.mode == mode) return c.length;
  return 0;
}

// An endpoint value with a trit or quint, scaled to 0..255 the way ASTC does it: the bits
// above the lowest fill a 9-bit pattern B, the lowest one becomes the mask A, and the trit
// or quint D is multiplied by a constant C of the range.
u32 unquantize_packed(u32 packed, u32 d, u32 bits, u32 n) {
  const u32 a = (bits & 1) ? 0x1FF : 0;
  const u32 b1 = (bits >> 1) & 1, b2 = (bits >> 2) & 1, b3 = (bits >> 3) & 1, b4 = (bits >> 4) & 1,
            b5 = (bits >> 5) & 1;
  u32 b = 0, c = 0;
  if (packed == 3) {
    switch (n) {
      case 2:
        b = b1 << 8 | b1 << 4 | b1 << 2 | b1 << 1;
        c = 93;
        break;  // b000b0bb0
      case 4:
        b = b3 << 8 | b2 << 7 | b1 << 6 | b3 << 2 | b2 << 1 | b1;
        c = 22;
        break;  // dcb000dcb
      default:
        b = b5 << 8 | b4 << 7 | b3 << 6 | b2 << 5 | b1 << 4 | b5;
        c = 5;
        break;  // fedcb000f
    }
  } else {
    switch (n) {
      case 3:
        b = b2 << 8 | b1 << 7 | b2 << 2 | b1 << 1 | b2;
        c = 26;
        break;  // cb0000cbc
      default:
        b = b4 << 8 | b3 << 7 | b2 << 6 | b1 << 5 | b4;
        c = 6;
        break;  // edcb0000e
    }
  }
  u32 v = d * c + b;
  v ^= a;
  return (a & 0x80) | (v >> 2);
}

// Plain bits scaled to 0..255 by repeating them from the top.
u32 unquantize_bits(u32 v, u32 n) {
  u32 out = 0;
  for (int shift = 8 - static_cast<int>(n); shift > -static_cast<int>(n); shift -= static_cast<int>(n))
    out |= shift >= 0 ? v << shift : v >> -shift;
  return out & 0xFF;
}

// A weight of n bits scaled to 0..64.
u32 unquantize_weight(u32 v, u32 n) {
  u32 w = 0;
  for (int shift = 6 - static_cast<int>(n); shift > -static_cast<int>(n); shift -= static_cast<int>(n))
    w |= shift >= 0 ? v << shift : v >> -shift;
  w &= 0x3F;
  return w > 32 ? w + 1 : w;
}

u32 interpolate(u32 lo, u32 hi, u32 w) {
  const u32 l = lo << 8 | lo, h = hi << 8 | hi;
  return ((l * (64 - w) + h * w + 32) >> 6) >> 8;
}

}  // namespace

void uastc_decode_block(const u8* block, u32 texels[16]) {
  BlockBits bits(block);
  const u32 mode = decode_mode(block[0] & 0x7F);
  if (mode >= kModes) {
    std::fill(texels, texels + 16, kErrorColour);
    return;
  }
  bits.skip(mode_code_length(mode));
  if (mode == kSolidMode) {
    const u32 r = bits.get(8), g = bits.get(8), b = bits.get(8), a = bits.get(8);
    std::fill(texels, texels + 16, rgba(r, g, b, a));
    return;
  }
  const Mode& m = k_modes[mode];

  // The transcoding hints: BC1, ETC1 and, in some modes, ETC2 alpha.
  bits.skip(1 + (m.bc1h1 ? 1 : 0) + 1 + 1 + 3 + 3 + (m.etcbi ? 5 : 0) + (m.etc2 ? 8 : 0));
  u32 pattern = 0;
  const u8* part = nullptr;
  if (m.pattern_bits) {
    pattern = bits.get(m.pattern_bits);
    if (m.subsets == 3) {
      if (pattern >= std::size(k_part3)) {
        std::fill(texels, texels + 16, kErrorColour);
        return;
      }
      part = k_part3[pattern];
    } else if (mode == 7) {
      if (pattern >= std::size(k_part2_mode7)) {
        std::fill(texels, texels + 16, kErrorColour);
        return;
      }
      part = k_part2_mode7[pattern];
    } else {
      if (pattern >= std::size(k_part2)) {
        std::fill(texels, texels + 16, kErrorColour);
        return;
      }
      part = k_part2[pattern];
    }
  }
  const u32 csel = m.csel ? bits.get(2) : 3;  // mode 17's second plane is alpha

  // Endpoints: values ordered by subset, then component, low before high.
  const u32 count = m.subsets * m.components * 2u;
  u32 packed[18] = {};
  if (m.packed == 3) {
    // Five trits per 8-bit group; the last group holds the rest in fewer bits.
    for (u32 i = 0; i < count; i += 5) {
      const u32 left = std::min(5u, count - i);
      static constexpr u8 k_trit_bits[6] = {0, 2, 4, 5, 7, 8};
      const u32 t = bits.get(k_trit_bits[left]);
      u32 div = 1;
      for (u32 k = 0; k < left; ++k, div *= 3) packed[i + k] = (t / div) % 3;
    }
  } else if (m.packed == 5) {
    for (u32 i = 0; i < count; i += 3) {
      const u32 q = bits.get(7);
      packed[i] = q % 5;
      packed[i + 1] = (q / 5) % 5;
      packed[i + 2] = (q / 25) % 5;
    }
  }
  u32 ep[3][4][2];  // subset, channel R G B A, low / high
  for (u32 s = 0; s < m.subsets; ++s) {
    u32 values[4][2];
    for (u32 c = 0; c < m.components; ++c)
      for (u32 h = 0; h < 2; ++h) {
        const u32 k = (s * m.components + c) * 2 + h;
        const u32 v = bits.get(m.ebits);
        values[c][h] = m.packed ? unquantize_packed(m.packed, packed[k], v, m.ebits) : unquantize_bits(v, m.ebits);
      }
    for (u32 h = 0; h < 2; ++h) {
      if (m.components == 2) {
        ep[s][0][h] = ep[s][1][h] = ep[s][2][h] = values[0][h];
        ep[s][3][h] = values[1][h];
      } else {
        for (u32 c = 0; c < 3; ++c) ep[s][c][h] = values[c][h];
        ep[s][3][h] = m.components == 4 ? values[3][h] : 255;
      }
    }
  }

  // Weights: the first texel of each subset (its anchor) drops the top bit, which is 0.
  bool anchor[16] = {};
  for (u32 s = 0; s < m.subsets; ++s)
    for (u32 i = 0; i < 16; ++i)
      if ((part ? part[i] : 0) == s) {
        anchor[i] = true;
        break;
      }
  u32 w[2][16] = {};
  for (u32 i = 0; i < 16; ++i)
    for (u32 p = 0; p < (m.dual ? 2u : 1u); ++p) {
      const u32 n = anchor[i] ? m.wbits - 1 : m.wbits;
      w[p][i] = unquantize_weight(bits.get(n), m.wbits);
    }

  for (u32 i = 0; i < 16; ++i) {
    const u32 s = part ? part[i] : 0;
    u32 c[4];
    for (u32 ch = 0; ch < 4; ++ch) {
      const u32 weight = m.dual && ch == csel ? w[1][i] : w[0][i];
      c[ch] = interpolate(ep[s][ch][0], ep[s][ch][1], weight);
    }
    texels[i] = rgba(c[0], c[1], c[2], c[3]);
  }
}

void uastc_decode_image(const u8* data, u32 width, u32 height, u32* out) {
  const u32 bw = (width + 3) / 4, bh = (height + 3) / 4;
  u32 texels[16];
  for (u32 by = 0; by < bh; ++by)
    for (u32 bx = 0; bx < bw; ++bx) {
      uastc_decode_block(data + (static_cast<size_t>(by) * bw + bx) * 16, texels);
      const u32 w = std::min(4u, width - bx * 4), h = std::min(4u, height - by * 4);
      for (u32 y = 0; y < h; ++y)
        std::copy_n(texels + y * 4, w, out + static_cast<size_t>(by * 4 + y) * width + bx * 4);
    }
}

}  // namespace ktx2
