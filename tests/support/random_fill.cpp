/*
 * Both overloads advance rng exactly n times, so n of zero leaves it untouched.
 */
#include "tests/support/random_fill.h"

void fill_random(std::mt19937& rng, u8* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<u8>(rng());
}

void fill_random(std::mt19937& rng, u16* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<u16>(rng());
}
