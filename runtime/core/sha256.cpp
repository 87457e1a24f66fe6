// SHA-256 as FIPS 180-4 defines it: 64-byte blocks, big-endian words, 64 rounds.
#include "runtime/core/sha256.h"

#include <cstring>

namespace {

constexpr u32 k_round[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr u32 k_initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must stay within 1 to 31: 0 would shift left by 32, which is undefined for a 32-bit value.
inline u32 rotr(u32 x, int n) { return (x >> n) | (x << (32 - n)); }

// Folds one 64-byte block into state, which carries the result on to the next block, so blocks
// must arrive in message order.
void compress(u32 state[8], const u8 block[64]) {
  u32 w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = u32(block[4 * i]) << 24 | u32(block[4 * i + 1]) << 16 | u32(block[4 * i + 2]) << 8 | block[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    u32 s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    u32 s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  u32 a = state[0], b = state[1], c = state[2], d = state[3];
  u32 e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    u32 t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k_round[i] + w[i];
    u32 t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The shift runs from h down so that each variable takes its neighbour's old value; e needs d
    // before d is overwritten.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

}  // namespace

void sha256_init(Sha256* s) {
  std::memcpy(s->state, k_initial, sizeof k_initial);
  s->length = 0;
  s->block_len = 0;
}

void sha256_update(Sha256* s, const void* data, size_t n) {
  const u8* p = static_cast<const u8*>(data);
  s->length += n;
  // Top up a partly filled block first. With 60 bytes waiting and 10 new ones, 4 complete the
  // block, it is compressed, and the other 6 are buffered at the end.
  if (s->block_len) {
    size_t take = 64 - s->block_len < n ? 64 - s->block_len : n;
    std::memcpy(s->block + s->block_len, p, take);
    s->block_len += u32(take);
    p += take;
    n -= take;
    // Still short of a block: going on would set block_len to 0 below and lose the waiting bytes.
    if (s->block_len < 64) return;
    compress(s->state, s->block);
    s->block_len = 0;
  }
  // Whole blocks are compressed straight from the caller's data, without a copy through the
  // buffer.
  for (; n >= 64; p += 64, n -= 64) compress(s->state, p);
  if (n) std::memcpy(s->block, p, n);
  s->block_len = u32(n);
}

void sha256_final(Sha256* s, u8 out[kSha256Size]) {
  // Taken before padding, because sha256_update adds the padding to length as well.
  const u64 bits = s->length * 8;
  // Padding: one 1 bit, zeros up to 56 mod 64, then the message length in bits, big-endian.
  u8 pad[72] = {0x80};
  // Ranges from 1 to 64, so the 0x80 byte always fits: 55 waiting bytes give 1, while 56 give 64
  // and spill into a second block. With the 8 length bytes the most is 72, the size of pad.
  size_t pad_len = (s->block_len < 56 ? 56 : 120) - s->block_len;
  for (int i = 0; i < 8; ++i) pad[pad_len + i] = u8(bits >> (56 - 8 * i));
  const u64 length = s->length;
  sha256_update(s, pad, pad_len + 8);
  // Puts back the message's own byte count, without the padding.
  s->length = length;
  for (int i = 0; i < 8; ++i) {
    out[4 * i] = u8(s->state[i] >> 24);
    out[4 * i + 1] = u8(s->state[i] >> 16);
    out[4 * i + 2] = u8(s->state[i] >> 8);
    out[4 * i + 3] = u8(s->state[i]);
  }
}

void sha256(const void* data, size_t n, u8 out[kSha256Size]) {
  Sha256 s;
  sha256_init(&s);
  sha256_update(&s, data, n);
  sha256_final(&s, out);
}
