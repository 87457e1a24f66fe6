// Buffers filled from a random generator in optimised code. The test sources build at -O0,
// where the generator's own steps were most of the set-up of a test that draws a whole random
// framebuffer for each of its scenes.
#pragma once
#include <cstddef>
#include <random>

#include "runtime/core/types.h"

// out[0 .. n) each from one draw of rng, its low bits: what `for (u8& b : v) b = (u8)rng();`
// gives, draw for draw.
void fill_random(std::mt19937& rng, u8* out, size_t n);
void fill_random(std::mt19937& rng, u16* out, size_t n);
