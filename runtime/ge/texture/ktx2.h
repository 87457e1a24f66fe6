// KTX2 replacement textures.
#pragma once
#include <cstddef>

#include "runtime/core/types.h"

// The 12-byte KTX2 file identifier.
bool ktx2_is_ktx2(const u8* data, size_t size);

// Transcodes up to max_levels mip levels, level 0 first, into newly malloc'd RGBA buffers
// stored from levels[0] on, with their sizes. Returns the number of levels produced, 0 on
// failure; *message (when given) receives a constant text explaining a failure.
int ktx2_decode_levels(const u8* data, size_t size, int max_levels, u32** levels, s32* widths, s32* heights,
                       const char** message);
