// A window's contents as the X server shows them, read back through ImageMagick's import.
#pragma once
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/types.h"

// Last: the X11 headers it brings define macros (None, Bool, Status ...) that clash with the rest.
#include <SDL_syswm.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success
#undef Always

struct Shot {
  int w = 0, h = 0;
  std::vector<u8> rgb;
  u32 at(int x, int y) const {
    const u8* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return (static_cast<u32>(p[0]) << 16) | (static_cast<u32>(p[1]) << 8) | p[2];
  }
};

inline bool screenshot(SDL_Window* win, const std::string& path, Shot* shot) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  const std::string cmd =
      "import -window " + std::to_string(static_cast<unsigned long>(info.info.x11.window)) + " -depth 8 ppm:" + path;
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> shot->w >> shot->h >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255) return false;
  shot->rgb.resize(static_cast<size_t>(shot->w) * shot->h * 3);
  in.read(reinterpret_cast<char*>(shot->rgb.data()), static_cast<std::streamsize>(shot->rgb.size()));
  return static_cast<bool>(in);
}
