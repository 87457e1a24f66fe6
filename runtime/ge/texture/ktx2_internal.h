// What the KTX2 reader's parts share: the block decoders of the two Basis Universal formats.
#pragma once
#include <cstddef>

#include "runtime/core/types.h"

namespace ktx2 {

// Texels as the image codecs give them: R | G << 8 | B << 16 | A << 24.
inline constexpr u32 rgba(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }

// Decodes one 16-byte UASTC LDR 4x4 block into its 16 texels, row by row. A block of an
// unknown or reserved mode, or with a partition pattern beyond its mode's table, gives the
// format's error colour (magenta).
void uastc_decode_block(const u8* block, u32 texels[16]);

// Decodes the UASTC blocks of one level (bw x bh blocks, row by row, 16 bytes each; the
// caller has checked that data holds them) into a width x height image, cropping the blocks
// of the last column and row.
void uastc_decode_image(const u8* data, u32 width, u32 height, u32* out);

// The BasisLZ (ETC1S) global data of a file: codebooks and Huffman tables, decoded once.
struct Etc1sCodebooks;

// Decodes the global data (sgd, sgd_len bytes) of a file with image_count images. Returns
// null when it is damaged (the caller frees the result with etc1s_free).
Etc1sCodebooks* etc1s_read_global(const u8* sgd, size_t sgd_len, u32 image_count);
void etc1s_free(Etc1sCodebooks* books);

// An image of an animation that refers to the previous frame's blocks: not used by textures.
inline constexpr u32 kEtc1sPFrame = 0x02;

// Where image n's slices lie in its level's data, from the global data's image descriptors.
struct Etc1sImage {
  u32 flags;
  u32 rgb_offset, rgb_length;
  u32 alpha_offset, alpha_length;
};
bool etc1s_image(const Etc1sCodebooks* books, u32 n, Etc1sImage* out);

// Decodes one ETC1S slice of width x height texels into out: the colour slice sets every
// texel's RGB and an alpha of 255; an alpha slice (alpha = true) then replaces each alpha
// with its own texel's green. Returns false when the slice's bitstream is damaged.
bool etc1s_decode_slice(const Etc1sCodebooks* books, const u8* data, size_t len, u32 width, u32 height, bool alpha,
                        u32* out);

}  // namespace ktx2
