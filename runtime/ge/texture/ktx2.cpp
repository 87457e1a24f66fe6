// KTX 2.0 replacement textures: the container, Zstandard supercompression, and the two Basis
// Universal formats (ETC1S with its BasisLZ supercompression, UASTC LDR 4x4) decoded to RGBA
// level by level. Every offset and count the file gives is checked before it is used.
#include "runtime/ge/texture/ktx2.h"

#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/ge/texture/ktx2_internal.h"
#include "runtime/ge/texture/texture_pack.h"

namespace {

constexpr u8 kIdentifier[12] = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kHeaderBytes = 80;  // identifier, header and index; the level index follows
constexpr size_t kLevelEntryBytes = 24;

// The replacement textures' own limit on a side.
constexpr u32 kMaxSide = kTexMaxSide;
constexpr u32 kMaxLevels = 14;  // log2(kMaxSide) + 1
static_assert(kMaxSide >> (kMaxLevels - 1) == 1);

// Data format descriptor colour models of the Basis formats.
constexpr u32 kModelEtc1s = 163;
constexpr u32 kModelUastc = 166;
constexpr u32 kModelUastcHdr = 167;
// The ASTC SFLOAT formats (VK_FORMAT_ASTC_4x4_SFLOAT_BLOCK onwards): HDR data.
constexpr u32 kVkAstcSfloatFirst = 1000066000;
constexpr u32 kVkAstcSfloatLast = 1000066013;

// Supercompression schemes.
constexpr u32 kScNone = 0;
constexpr u32 kScBasisLz = 1;
constexpr u32 kScZstd = 2;

constexpr size_t kDfdBlockHeader = 24;  // the basic descriptor block before its samples
constexpr size_t kDfdSampleBytes = 16;

u32 rd32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
u16 rd16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
u64 rd64(const u8* p) { return rd32(p) | static_cast<u64>(rd32(p + 4)) << 32; }

// A byte range of the file; length 0 is allowed anywhere.
bool inside(u64 offset, u64 length, size_t size) { return offset <= size && length <= size - offset; }

struct Level {
  u64 offset, length, uncompressed;
};

struct Header {
  u32 vk_format, type_size, width, height, depth, layers, faces, levels, scheme;
  u32 model;
  u32 samples;
  u64 sgd_offset, sgd_length;
  Level level[kMaxLevels];
};

// The header, index, level index and data format descriptor; false when anything lies
// outside the file or no Basis texture (LDR or HDR) is described.
bool read_header(const u8* data, size_t size, Header* h) {
  if (size < kHeaderBytes) return false;
  const u8* p = data + 12;
  h->vk_format = rd32(p);
  h->type_size = rd32(p + 4);
  h->width = rd32(p + 8);
  h->height = rd32(p + 12);
  h->depth = rd32(p + 16);
  h->layers = rd32(p + 20);
  h->faces = rd32(p + 24);
  h->levels = rd32(p + 28);
  h->scheme = rd32(p + 32);
  const u32 dfd_offset = rd32(data + 48), dfd_length = rd32(data + 52);
  const u32 kvd_offset = rd32(data + 56), kvd_length = rd32(data + 60);
  h->sgd_offset = rd64(data + 64);
  h->sgd_length = rd64(data + 72);

  if (h->width == 0 || h->height == 0 || h->width > kMaxSide || h->height > kMaxSide || h->depth != 0) return false;
  if (h->faces != 1 && h->faces != 6) return false;
  const u32 levels = std::max(h->levels, 1u);
  if (levels > kMaxLevels || (std::max(h->width, h->height) >> (levels - 1)) == 0) return false;
  if (!inside(kHeaderBytes, u64{levels} * kLevelEntryBytes, size)) return false;
  for (u32 i = 0; i < levels; ++i) {
    const u8* e = data + kHeaderBytes + i * kLevelEntryBytes;
    h->level[i] = {rd64(e), rd64(e + 8), rd64(e + 16)};
    if (!inside(h->level[i].offset, h->level[i].length, size)) return false;
  }
  if (!inside(kvd_offset, kvd_length, size) || !inside(h->sgd_offset, h->sgd_length, size)) return false;

  // The descriptor: its total size, then one basic block whose colour model names the format.
  if (!inside(dfd_offset, dfd_length, size) || dfd_length < 4 + kDfdBlockHeader + kDfdSampleBytes) return false;
  const u8* dfd = data + dfd_offset;
  const u32 block_size = rd16(dfd + 4 + 6);
  if (block_size < kDfdBlockHeader + kDfdSampleBytes || block_size > dfd_length - 4) return false;
  h->model = dfd[4 + 8];
  h->samples = static_cast<u32>((block_size - kDfdBlockHeader) / kDfdSampleBytes);

  const bool hdr =
      h->model == kModelUastcHdr || (h->vk_format >= kVkAstcSfloatFirst && h->vk_format <= kVkAstcSfloatLast);
  if (hdr) return true;  // recognised, then refused as HDR
  if (h->vk_format != 0 || h->type_size != 1) return false;
  if (h->model == kModelEtc1s) return h->scheme == kScBasisLz && h->sgd_length > 0;
  if (h->model == kModelUastc) return h->scheme == kScNone || h->scheme == kScZstd;
  return false;
}

bool is_hdr(const Header& h) {
  return h.model == kModelUastcHdr || (h.vk_format >= kVkAstcSfloatFirst && h.vk_format <= kVkAstcSfloatLast);
}

// The byte size of a UASTC level's blocks.
size_t uastc_bytes(u32 width, u32 height) { return static_cast<size_t>((width + 3) / 4) * ((height + 3) / 4) * 16; }

// Whether a UASTC level's data can hold its blocks: stored, at least their size; compressed
// with Zstandard, stated to inflate to exactly their size.
bool uastc_level_fits(const Header& h, u32 index, u32 width, u32 height) {
  const Level& lv = h.level[index];
  const size_t need = uastc_bytes(width, height);
  return h.scheme == kScNone ? lv.length >= need : lv.uncompressed == need;
}

// One UASTC level (checked by uastc_level_fits): its blocks, inflated first when
// Zstandard-compressed, into out.
bool decode_uastc_level(const u8* data, const Header& h, u32 index, u32 width, u32 height, u32* out) {
  const Level& lv = h.level[index];
  if (h.scheme == kScNone) {
    ktx2::uastc_decode_image(data + lv.offset, width, height, out);
    return true;
  }
  const size_t need = uastc_bytes(width, height);
  u8* blocks = static_cast<u8*>(std::malloc(need));
  if (!blocks) return false;
  const size_t got = ZSTD_decompress(blocks, need, data + lv.offset, static_cast<size_t>(lv.length));
  const bool ok = !ZSTD_isError(got) && got == need;
  if (ok) ktx2::uastc_decode_image(blocks, width, height, out);
  std::free(blocks);
  return ok;
}

// The slices of an ETC1S level, when its image record names a key frame whose colour slice,
// and alpha slice when the file has one, lie inside the level's data.
bool etc1s_level_image(const Header& h, const ktx2::Etc1sCodebooks* books, u32 index, ktx2::Etc1sImage* image) {
  const Level& lv = h.level[index];
  if (!ktx2::etc1s_image(books, index, image) || (image->flags & ktx2::kEtc1sPFrame)) return false;
  if (image->rgb_length == 0 || !inside(image->rgb_offset, image->rgb_length, static_cast<size_t>(lv.length)))
    return false;
  if (h.samples < 2) return true;
  return image->alpha_length != 0 && inside(image->alpha_offset, image->alpha_length, static_cast<size_t>(lv.length));
}

// One ETC1S level (its slices found by etc1s_level_image): the colour slice, then the alpha
// slice when the file has one.
bool decode_etc1s_level(const u8* data, const Header& h, const ktx2::Etc1sCodebooks* books,
                        const ktx2::Etc1sImage& image, u32 index, u32 width, u32 height, u32* out) {
  const u8* level = data + h.level[index].offset;
  if (!ktx2::etc1s_decode_slice(books, level + image.rgb_offset, image.rgb_length, width, height, false, out))
    return false;
  if (h.samples < 2) return true;
  return ktx2::etc1s_decode_slice(books, level + image.alpha_offset, image.alpha_length, width, height, true, out);
}

}  // namespace

bool ktx2_is_ktx2(const u8* data, size_t size) {
  return data && size >= sizeof kIdentifier && std::memcmp(data, kIdentifier, sizeof kIdentifier) == 0;
}

int ktx2_decode_levels(const u8* data, size_t size, int max_levels, u32** levels, s32* widths, s32* heights,
                       const char** message) {
  if (message) *message = nullptr;
  auto fail = [&](const char* text) {
    if (message) *message = text;
    return 0;
  };
  if (!ktx2_is_ktx2(data, size) || max_levels <= 0) return fail("not a KTX2 file");
  Header h{};
  if (!read_header(data, size, &h)) return fail("KTX2 header rejected");
  if (is_hdr(h)) return fail("HDR KTX2 is not supported");
  if (h.faces > 1 || h.layers > 1) return fail("cubemaps and array textures are not supported");

  const u32 count = std::min(std::max(h.levels, 1u), static_cast<u32>(max_levels));
  ktx2::Etc1sCodebooks* books = nullptr;
  if (h.model == kModelEtc1s) {
    books = ktx2::etc1s_read_global(data + h.sgd_offset, static_cast<size_t>(h.sgd_length), std::max(h.levels, 1u));
    if (!books) return fail("KTX2 supercompression could not be decoded");
  }
  int produced = 0;
  for (u32 i = 0; i < count; ++i) {
    const u32 width = std::max(h.width >> i, 1u), height = std::max(h.height >> i, 1u);
    // The level's data is checked before its texels are allocated.
    ktx2::Etc1sImage image{};
    if (books ? !etc1s_level_image(h, books, i, &image) : !uastc_level_fits(h, i, width, height)) break;
    u32* out = static_cast<u32*>(std::calloc(static_cast<size_t>(width) * height, sizeof(u32)));
    if (!out) break;
    const bool ok = books ? decode_etc1s_level(data, h, books, image, i, width, height, out)
                          : decode_uastc_level(data, h, i, width, height, out);
    if (!ok) {
      std::free(out);
      break;
    }
    levels[produced] = out;
    widths[produced] = static_cast<s32>(width);
    heights[produced] = static_cast<s32>(height);
    ++produced;
  }
  ktx2::etc1s_free(books);
  if (produced == 0) return fail("KTX2 transcode failed");
  return produced;
}
