/*
 * Folds a frame's rows into one running 32-bit hash and appends it as a CSV line to a file opened
 * on first use. video_hash_frame calls video_hash_on itself, so no set-up call is needed; a null
 * s_file means off. The shared state has no lock, so calls must not overlap.
 */
#include "runtime/ge/diag/video_hash.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/movie_frame.h"
#include "runtime/platform/switches.h"

namespace {

bool s_checked = false;
std::FILE* s_file = nullptr;
unsigned long long s_sequence = 0;

constexpr u32 kVramSize = 0x200000;

static_assert(std::endian::native == std::endian::little, "a word's low byte is the first in memory");

}  // namespace

bool video_hash_on() {
  if (!s_checked) {
    // Set before the open, so a failed open is reported once and not retried until
    // video_hash_reset.
    s_checked = true;
    const char* path = switch_value(Switch::KESTRIN_TEST_VIDEO_HASH);
    if (path && *path) {
      s_file = std::fopen(path, "w");
      if (s_file)
        std::fputs("sequence,movie_frame,buffer,pixel_hash\n", s_file);
      else
        std::fprintf(stderr, "[video hash] cannot write %s; no trace\n", path);
    }
  }
  return s_file != nullptr;
}

void video_hash_frame(u8* ram, u32 fb_addr, u32 pixel_format, u32 stride) {
  if (!video_hash_on()) return;
  const u32 bpp = (pixel_format & 3) == 3 ? 4 : 2;
  u8 row[480 * 4];
  u32 hash = 0x811C9DC5;
  for (u32 y = 0; y < 272; ++y) {
    const size_t n = guest_read(ram, fb_addr + y * stride * bpp, row, 480 * bpp);
    // Byte by byte in order, the bytes read eight at a time: one load (and, in the sanitizer
    // build, one check of it) for eight steps instead of one a byte.
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      u64 word;
      std::memcpy(&word, row + i, 8);
      for (int b = 0; b < 8; ++b) hash = (hash ^ (u8)(word >> (8 * b))) * 16777619u;
    }
    // Takes the tail when n is not a multiple of 8, as after a short read.
    for (; i < n; ++i) hash = (hash ^ row[i]) * 16777619u;
  }
  // The mask ignores the address's top four bits: 0x44088000 counts as video memory and is logged
  // as 557056 (0x88000).
  const bool in_vram = ((fb_addr >> 24) & 0xF) == 4 && (fb_addr & 0x00FFFFFF) < kVramSize;
  const u32 buffer = in_vram ? fb_addr & (kVramSize - 1) : fb_addr;
  std::fprintf(s_file, "%llu,%u,%u,%08x\n", ++s_sequence, movie_frame_count(ram), buffer, hash);
  // Flushed per line, so finished lines survive a crash.
  std::fflush(s_file);
}

void video_hash_reset() {
  if (s_file) std::fclose(s_file);
  s_file = nullptr;
  s_checked = false;
  s_sequence = 0;
}
