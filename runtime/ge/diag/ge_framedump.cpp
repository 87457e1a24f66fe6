// BMP dumps of the displayed picture: KESTRIN_FRAMEDUMP names the path prefix, and every
// KESTRIN_FRAMEDUMP_EVERY-th vblank (60 by default) the framebuffer goes to
// <prefix>NNNNNN.bmp as a 24-bit bottom-up bitmap.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/diag/ge_diag.h"
#include "runtime/ge/frontend/ge_formats.h"
#include "runtime/platform/file_replace.h"
#include "runtime/platform/switches.h"

namespace {

std::string s_prefix;  // empty: off
u32 s_every = 60;
u32 s_seq = 0;
bool s_checked = false;

void put16(std::vector<u8>& b, size_t at, u32 v) {
  b[at] = (u8)v;
  b[at + 1] = (u8)(v >> 8);
}
void put32(std::vector<u8>& b, size_t at, u32 v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}

// The whole file in memory: 54-byte header, then the rows bottom-up as B, G, R, each padded
// to a multiple of 4 bytes.
std::vector<u8> encode_bmp(u8* ram, u32 fb_addr, u32 stride, u32 format, u32 width, u32 height) {
  const u32 pad = width & 3;
  const u32 row_bytes = width * 3 + pad;
  const u32 image = row_bytes * height;
  std::vector<u8> b(54 + (size_t)image, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, 54 + image);
  put32(b, 10, 54);
  put32(b, 14, 40);
  put32(b, 18, width);
  put32(b, 22, height);
  put16(b, 26, 1);
  put16(b, 28, 24);
  put32(b, 34, image);
  const u32 bpp = (format & 3) == 3 ? 4 : 2;
  size_t at = 54;
  for (u32 r = height; r-- > 0;) {
    for (u32 x = 0; x < width; ++x) {
      u32 addr = (fb_addr + (r * stride + x) * bpp) & kGuestAddrMask;
      u32 px = bpp == 4 ? load<u32>(ram, addr) : load<u16>(ram, addr);
      u32 c = ge_unpack_pixel(format, px);
      b[at++] = (u8)(c >> 16);
      b[at++] = (u8)(c >> 8);
      b[at++] = (u8)c;
    }
    at += pad;
  }
  return b;
}

// Writes through a temporary file renamed into place, so that a dump is either whole or
// absent.
bool write_file(const std::string& path, const std::vector<u8>& bytes) {
  return file_replace(path.c_str(), bytes.data(), bytes.size());
}

}  // namespace

bool framedump_enabled() {
  if (!s_checked) {
    s_checked = true;
    const char* p = switch_value(Switch::KESTRIN_FRAMEDUMP);
    s_prefix = p ? p : "";
    if (const char* e = switch_value(Switch::KESTRIN_FRAMEDUMP_EVERY)) {
      char* end = nullptr;
      unsigned long n = std::strtoul(e, &end, 10);
      if (end != e && n != 0 && n <= 0xFFFFFFFFul) s_every = (u32)n;
    }
    if (!s_prefix.empty()) std::printf("[gpu] dumping every %u-th frame to %sNNNNNN.bmp\n", s_every, s_prefix.c_str());
  }
  return !s_prefix.empty();
}

void framedump_frame(u8* ram, u32 fb_addr, u32 stride, u32 format, s32 width, s32 height) {
  if (!framedump_enabled() || fb_addr == 0) return;
  if (s_every > 1 && s_seq % s_every != 0) {
    ++s_seq;
    return;
  }
  char name[16];
  std::snprintf(name, sizeof name, "%06u.bmp", s_seq);
  std::string path = s_prefix + name;
  ++s_seq;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
      !write_file(path, encode_bmp(ram, fb_addr, stride, format, (u32)width, (u32)height))) {
    std::printf("[gpu] could not write %s\n", path.c_str());
    return;
  }
  std::printf("[gpu] wrote %s (%dx%d from %08x, fpf=%d)\n", path.c_str(), width, height, fb_addr, (int)format);
}

void framedump_reset() {
  s_prefix.clear();
  s_every = 60;
  s_seq = 0;
  s_checked = false;
}
