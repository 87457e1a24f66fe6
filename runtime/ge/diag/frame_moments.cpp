/*
 * Follows the game from one named moment to the next and saves a picture of each. For each
 * presented frame the reader names the moment, the name is compared with the one kept from the
 * frame before, and a counter measures how long it has held. When the counter reaches the moment's
 * settling number, the framebuffer is converted to RGBA and written as a PNG. The switch, the
 * callbacks and this progress share one static state, which a reset replaces whole.
 */
#include "runtime/ge/diag/frame_moments.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/core/threadman.h"
#include "runtime/ge/frontend/ge_formats.h"
#include "runtime/ge/texture/image_codec.h"
#include "runtime/platform/host_memory.h"
#include "runtime/platform/switches.h"

namespace {

constexpr u32 kMomentWidth = 480, kMomentHeight = 272;

struct MomentsState {
  bool checked = false;
  std::string folder;  // empty: off
  GameMomentFn reader = nullptr;
  GameMomentNoteFn note = nullptr;
  std::string current;  // the moment of the frame before; empty: none
  u32 held = 0;         // presented frames the current moment has held before this one
  std::set<std::string> taken;
};
MomentsState s_moments;

// The displayed picture as opaque RGBA texels, rows top to bottom.
std::vector<u32> moments_picture(u8* ram, u32 fb_addr, u32 format, u32 stride) {
  std::vector<u32> rgba(kMomentWidth * kMomentHeight);
  // The low two format bits equal to 3 mean 4-byte pixels; other values are read as 2 bytes. With
  // stride 512 and 4 bytes, row 1 starts 2048 bytes in.
  const u32 bpp = (format & 3) == 3 ? 4 : 2;
  for (u32 y = 0; y < kMomentHeight; ++y)
    for (u32 x = 0; x < kMomentWidth; ++x) {
      const u32 addr = (fb_addr + (y * stride + x) * bpp) & kGuestAddrMask;
      const u32 px = bpp == 4 ? load<u32>(ram, addr) : load<u16>(ram, addr);
      rgba[y * kMomentWidth + x] = (ge_unpack_pixel(format, px) & 0x00FFFFFF) | 0xFF000000;
    }
  return rgba;
}

// A moment's name is used as a file name: letters, digits, '-' and '_' only.
bool moments_plain_name(const char* name) {
  // An empty name would pass the loop below and give a file called just ".png".
  if (!*name) return false;
  for (const char* c = name; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '-' && *c != '_') return false;
  return true;
}

}  // namespace

void frame_moments_set_reader(GameMomentFn fn) { s_moments.reader = fn; }
void frame_moments_set_note(GameMomentNoteFn fn) { s_moments.note = fn; }

bool frame_moments_on() {
  if (!s_moments.checked) {
    // Set before the folder is tried, so a failure is reported once and pictures stay off until a
    // reset.
    s_moments.checked = true;
    const char* folder = switch_value(Switch::KESTRIN_MOMENTS);
    if (folder && *folder) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (std::filesystem::is_directory(folder, ec))
        s_moments.folder = folder;
      else
        std::fprintf(stderr, "[moment] cannot make the folder %s; no pictures\n", folder);
    }
  }
  // The reader is tested on every call, so one set after the folder was read still counts.
  return !s_moments.folder.empty() && s_moments.reader;
}

std::string frame_moments_path(const char* name) {
  return s_moments.folder.empty() ? std::string() : s_moments.folder + "/" + name + ".png";
}

void frame_moments_frame(u8* ram, u32 fb_addr, u32 pixel_format, u32 stride) {
  if (!frame_moments_on() || fb_addr == 0) return;
  const GameMoment m = s_moments.reader(ram);
  if (!m.name || !moments_plain_name(m.name)) {
    // Forgetting the name makes a return to the same moment a new entry, with its count from 0.
    s_moments.current.clear();
    return;
  }
  if (s_moments.current != m.name) {
    s_moments.current = m.name;
    s_moments.held = 0;
    char note[128] = "";
    if (s_moments.note) s_moments.note(ram, note, sizeof note);
    // Ends the text even if the callback filled the whole buffer.
    note[sizeof note - 1] = 0;
    // The host's own memory beside the game's note: a soak compares both from entry to entry.
    std::printf("[moment] %s entered at vblank %llu: %s%shost RSS %llu KiB\n", m.name,
                static_cast<unsigned long long>(threadman_vblank_count()), note, *note ? ", " : "",
                static_cast<unsigned long long>(host_resident_kib()));
  } else {
    ++s_moments.held;
  }
  // Settle 0 takes the entry frame, settle 3 the fourth frame in a row. Leaving earlier restarts
  // the count.
  if (s_moments.held != m.settle || s_moments.taken.count(m.name)) return;
  // Marked before the write, so a failed write is not tried again.
  s_moments.taken.insert(m.name);
  const std::string path = frame_moments_path(m.name);
  const std::vector<u32> rgba = moments_picture(ram, fb_addr, pixel_format, stride);
  if (!img_write_png(path.c_str(), rgba.data(), kMomentWidth, kMomentHeight)) {
    std::printf("[moment] %s: could not write %s\n", m.name, path.c_str());
    return;
  }
  std::printf("[moment] %s: wrote %s at vblank %llu\n", m.name, path.c_str(),
              static_cast<unsigned long long>(threadman_vblank_count()));
}

void frame_moments_reset() { s_moments = MomentsState{}; }
