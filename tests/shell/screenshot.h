// A window's contents as the X server shows them, read back through ImageMagick's import.
#pragma once
#include <SDL.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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

// An X server of the test's own, when Xvfb is there: other tests' windows on a shared display
// (the game's runs on the Vulkan backend) would otherwise cover the window that is read back.
// DISPLAY names it while the object lives; without Xvfb the display already set is used.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
    extern char** environ;
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
    close(fds[1]);
    // Xvfb writes its display number once it takes connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (c != '\n' || number.empty()) {
      stop();
      return;
    }
    if (const char* old = std::getenv("DISPLAY")) old_ = old, had_old_ = true;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    up_ = true;
  }
  ~PrivateDisplay() {
    if (up_) had_old_ ? setenv("DISPLAY", old_.c_str(), 1) : unsetenv("DISPLAY");
    stop();
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

 private:
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  bool up_ = false, had_old_ = false;
  std::string old_;
};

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

// The X server shows a presented image a little after the device is idle (the driver's present
// thread hands it over on its own time, and a resize first clears the window), so a picture is
// taken again, after one more frame, until it shows what `ready` looks for or two seconds pass.
inline bool screenshot_when(SDL_Window* win, const std::string& path, Shot* shot,
                            const std::function<bool(const Shot&)>& ready, const std::function<void()>& again) {
  for (int tries = 0;; ++tries) {
    if (!screenshot(win, path, shot)) return false;
    if (ready(*shot) || tries == 40) return true;
    again();
    SDL_Delay(50);
  }
}
