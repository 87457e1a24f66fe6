// SHA-256 (FIPS 180-4): the digest that identifies the game executable.
#pragma once
#include <cstddef>

#include "runtime/core/types.h"

inline constexpr size_t kSha256Size = 32;

// Incremental hashing: init, any number of updates, final. A context may be reused after
// sha256_init.
struct Sha256 {
  u32 state[8];
  u64 length;    // bytes hashed so far
  u8 block[64];  // bytes waiting for a full block
  u32 block_len;
};

void sha256_init(Sha256* s);
void sha256_update(Sha256* s, const void* data, size_t n);
void sha256_final(Sha256* s, u8 out[kSha256Size]);

// One-shot digest of n bytes.
void sha256(const void* data, size_t n, u8 out[kSha256Size]);
