// Image services of the texture packs: raw deflate, PNG and DDS decoding to RGBA, PNG writing.
// Every decoder works on a byte buffer and never reads outside it.
//
// Texels are 32-bit words R | G << 8 | B << 16 | A << 24, rows top to bottom, tightly packed.
#pragma once
#include <cstddef>
#include <vector>

#include "runtime/core/types.h"

// Decodes a raw deflate stream (no zlib header) into dst. Returns 1 on success, 0 on any
// error; *out_len (when given) receives the bytes written, also on failure.
int img_inflate(const u8* src, size_t src_len, u8* dst, size_t dst_cap, size_t* out_len);

// Decodes a PNG or DDS file held in memory. Returns a buffer of width x height texels
// allocated with malloc (the caller frees it with std::free) and stores the size, or null.
// An image wider or taller than max_side (at most 32768) is refused before anything its size
// is allocated.
u32* img_decode(const u8* data, size_t size, int* width_out, int* height_out, int max_side = 32768);

// The size a PNG or DDS file's header gives, read without decoding; false when the header is
// not there.
bool img_size(const u8* data, size_t size, u32* width_out, u32* height_out);

// Encodes width x height texels as an 8-bit RGBA PNG. Returns false for a size not positive
// or when memory runs out.
bool img_encode_png(const u32* rgba, int width, int height, std::vector<u8>& out);

// Writes img_encode_png's file to path, through a temporary file renamed into place. Returns
// 1 on success, 0 on failure (nothing is left behind).
int img_write_png(const char* path, const u32* rgba, int width, int height);
