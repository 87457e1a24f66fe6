// The presenter on a real window and Vulkan device (under Xvfb with the CPU Vulkan driver in the
// test run): frames from a test framebuffer, a resize that remakes the swapchain, a dropped
// frame that must not stall its slot, and the picture on screen with its letterbox bars.
// Skips when there is no display or no Vulkan device that can present.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/host/gfx_settings.h"
#include "runtime/host/input_poll.h"
#include "runtime/host/present.h"
#include "runtime/host/present_state.h"
#include "runtime/host/present_vk.h"
#include "tests/host/host_files.h"
#include "tests/support/test_machine.h"

// Last: the X11 headers it brings define macros (None, Bool, Status ...) that clash with the rest.
#include <SDL_syswm.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success
#undef Always

namespace {

constexpr u32 kFb = 0x04000000;
constexpr u32 kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;  // RGBA8888, red in the low byte

struct Shot {
  int w = 0, h = 0;
  std::vector<u8> rgb;
  u32 at(int x, int y) const {
    const u8* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return (static_cast<u32>(p[0]) << 16) | (static_cast<u32>(p[1]) << 8) | p[2];
  }
};

// The window's contents as the X server shows them, through ImageMagick's import.
bool screenshot(SDL_Window* win, const std::string& path, Shot* shot) {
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

class Window : public GuestTest {
 protected:
  ScratchDir dir;
  std::string settings = dir / "kestrin.toml";
  ScopedEnv env{"KESTRIN_SETTINGS", settings.c_str()};
  ScopedEnv validate{"SR_VKVALIDATE", "1"};

  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display to open a window on";
    g_gfx = GfxSettings{};
    g_gfx.present_mode = GFX_PRESENT_FIFO;
    g_gfx.present_filter = GFX_FILTER_NEAREST;
    g_gfx.letterbox[0] = 1.0f;  // red bars
    gfx_settings_touch();
    // The test picture: 480 x 272, left half green, right half blue, rows 512 pixels apart.
    for (u32 y = 0; y < 272; ++y)
      for (u32 x = 0; x < 480; ++x) m.poke<u32>(kFb + (y * 512 + x) * 4, x < 240 ? kGreen : kBlue);
  }

  int frame() { return present_frame(m.ram, kFb, 512, 3, 480, 272); }
};

TEST_F(Window, PresentsResizesAndLetterboxes) {
  std::string out;
  int up = 0;
  const std::string err = capture_stderr([&] {
    out = capture_stdout([&] { up = present_init("kestrin test"); });
  });
  if (!up) {
    present_shutdown();
    GTEST_SKIP() << "no Vulkan device can present here: " << err;
  }
  std::string log = err;
  // The validation layer watches everything below (the setup script installs it).
  if (err.find("is not installed") == std::string::npos)
    EXPECT_NE(out.find("[present] Vulkan validation + synchronization validation on"), std::string::npos) << out;
  EXPECT_NE(out.find("[present] 960x544 swapchain, gamepad no"), std::string::npos) << out;
  PresentVk vk{};
  ASSERT_EQ(present_get_vk(&vk), 1);
  EXPECT_NE(vk.device, VK_NULL_HANDLE);
  EXPECT_EQ(present_is_active(), 1);

  Shot shot;
  log += capture_stderr([&] {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 1);

    // A resize remakes the swapchain at the new size within a few frames.
    SDL_SetWindowSize(g_present.win, 700, 600);
    for (int i = 0; i < 10 && (g_present.swap_w != 700 || g_present.swap_h != 600); ++i) frame();
    EXPECT_EQ(g_present.swap_w, 700u);
    EXPECT_EQ(g_present.swap_h, 600u);

    // A dropped frame leaves its slot usable: the next frames on it must not wait forever.
    vkDeviceWaitIdle(g_present.dev);
    vkDestroySwapchainKHR(g_present.dev, g_present.swap, nullptr);
    g_present.swap = VK_NULL_HANDLE;
    const u64 before = g_present.frame_index;
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(g_present.frame_index, before);  // nothing was submitted
    ASSERT_EQ(create_swapchain(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame(), 1);
    EXPECT_EQ(g_present.frame_index, before + 4);

    vkDeviceWaitIdle(g_present.dev);
    SDL_RaiseWindow(g_present.win);
  });

  // Keep 480:272 in 700 x 600: 700 x 396 at y 102, red bars above and below.
  ScratchDir shots;
  if (screenshot(g_present.win, shots / "window.ppm", &shot)) {
    ASSERT_EQ(shot.w, 700);
    ASSERT_EQ(shot.h, 600);
    EXPECT_EQ(shot.at(350, 50), 0xFF0000u);
    EXPECT_EQ(shot.at(350, 560), 0xFF0000u);
    EXPECT_EQ(shot.at(100, 110), 0x00FF00u);
    EXPECT_EQ(shot.at(600, 300), 0x0000FFu);
    EXPECT_EQ(shot.at(349, 490), 0x00FF00u);
    EXPECT_EQ(shot.at(350, 101), 0xFF0000u);
    EXPECT_EQ(shot.at(350, 102), 0x0000FFu);
  } else {
    ADD_FAILURE() << "no screenshot of the window could be taken";
  }

  log += capture_stderr([] { present_shutdown(); });
  EXPECT_EQ(present_is_active(), 0);
  EXPECT_EQ(log.find("[vk error]"), std::string::npos) << log;
}

TEST(PresentOff, NothingHappensWithoutAPresenter) {
  EXPECT_EQ(present_is_active(), 0);
  EXPECT_EQ(present_gpu_init(), 0);
  PresentVk vk{};
  EXPECT_EQ(present_get_vk(&vk), 0);
  EXPECT_EQ(present_get_vk(nullptr), 0);
  EXPECT_EQ(present_frame(nullptr, kFb, 512, 3, 480, 272), 1);
  EXPECT_EQ(present_image(VK_NULL_HANDLE, 480, 272), 1);
  present_shutdown();  // after no start at all: only stops rumble
}

}  // namespace
