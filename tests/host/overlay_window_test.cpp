// The overlay on a real window and Vulkan device (under Xvfb with the CPU Vulkan driver and the
// validation layer in the test run): the settings window drawn over a presented picture, at
// most eight overlay framebuffers whatever the image count, and a new render pass when the
// swapchain's format changes. Skips when there is no display or no device that can present.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/host/gfx_settings.h"
#include "runtime/host/present.h"
#include "runtime/host/present_state.h"
#include "runtime/host/present_vk.h"
#include "runtime/host/ui.h"
#include "runtime/host/ui_internal.h"
#include "tests/host/host_files.h"
#include "tests/host/screenshot.h"
#include "tests/support/test_machine.h"

namespace {

constexpr u32 kFb = 0x04000000;
constexpr u32 kBlue = 0xFFFF0000;  // RGBA8888, red in the low byte

// Colour-attachment images of a format of our choosing, standing in for another swapchain.
struct Images {
  std::vector<VkImage> images;
  std::vector<VkDeviceMemory> memory;
  bool make(VkDevice dev, VkFormat format, u32 count, u32 w, u32 h) {
    for (u32 i = 0; i < count; ++i) {
      VkImageCreateInfo imi{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
      imi.imageType = VK_IMAGE_TYPE_2D;
      imi.format = format;
      imi.extent = {w, h, 1};
      imi.mipLevels = imi.arrayLayers = 1;
      imi.samples = VK_SAMPLE_COUNT_1_BIT;
      imi.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
      VkImage image = VK_NULL_HANDLE;
      if (vkCreateImage(dev, &imi, nullptr, &image) != VK_SUCCESS) return false;
      images.push_back(image);
      VkMemoryRequirements req;
      vkGetImageMemoryRequirements(dev, image, &req);
      VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
      mai.allocationSize = req.size;
      mai.memoryTypeIndex = find_mem_type(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
      VkDeviceMemory mem = VK_NULL_HANDLE;
      if (vkAllocateMemory(dev, &mai, nullptr, &mem) != VK_SUCCESS) return false;
      memory.push_back(mem);
      vkBindImageMemory(dev, image, mem, 0);
    }
    return true;
  }
  void destroy(VkDevice dev) {
    for (VkImage i : images) vkDestroyImage(dev, i, nullptr);
    for (VkDeviceMemory m : memory) vkFreeMemory(dev, m, nullptr);
  }
};

class OverlayWindow : public GuestTest {
 protected:
  ScratchDir dir;
  std::string settings = dir / "kestrin.toml";
  ScopedEnv env{"KESTRIN_SETTINGS", settings.c_str()};
  ScopedEnv validate{"SR_VKVALIDATE", "1"};

  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display to open a window on";
    g_gfx = GfxSettings{};
    g_gfx.present_mode = GFX_PRESENT_FIFO;
    gfx_settings_touch();
    for (u32 y = 0; y < 272; ++y)
      for (u32 x = 0; x < 480; ++x) m.poke<u32>(kFb + (y * 512 + x) * 4, kBlue);
  }
  void TearDown() override { g_gfx = GfxSettings{}; }
  int frame() { return present_frame(m.ram, kFb, 512, 3, 480, 272); }
};

TEST_F(OverlayWindow, DrawsOverThePictureAndFollowsTheSwapchain) {
  int up = 0;
  std::string log = capture_stderr([&] { capture_stdout([&] { up = present_init("kestrin overlay"); }); });
  if (!up) {
    present_shutdown();
    GTEST_SKIP() << "no Vulkan device can present here: " << log;
  }
  UiState& ui = ui_state();
  ASSERT_TRUE(ui.inited);
  ASSERT_TRUE(ui.backend_up);
  EXPECT_EQ(ui.n_img, std::min(g_present.swap_n, kPresentMaxImages));

  log += capture_stderr([&] {
    ui_toggle();  // the settings window
    for (int i = 0; i < 4; ++i) ASSERT_EQ(frame(), 1);
    vkDeviceWaitIdle(g_present.dev);
    SDL_RaiseWindow(g_present.win);
  });
  Shot shot;
  ScratchDir shots;
  if (screenshot(g_present.win, shots / "overlay.ppm", &shot)) {
    ASSERT_EQ(shot.w, 960);
    ASSERT_EQ(shot.h, 544);
    EXPECT_EQ(shot.at(900, 520), 0x0000FFu);  // the game's picture beside the window
    EXPECT_NE(shot.at(300, 300), 0x0000FFu);  // the window's body over it
    EXPECT_NE(shot.at(300, 300), 0x000000u);
  } else {
    ADD_FAILURE() << "no screenshot of the window could be taken";
  }

  log += capture_stderr([&] {
    // Ten images: overlay framebuffers for the first eight only.
    std::vector<void*> ten;
    for (u32 i = 0; i < 10; ++i) ten.push_back(reinterpret_cast<void*>(g_present.swap_img[i % g_present.swap_n]));
    vkDeviceWaitIdle(g_present.dev);
    ui_swapchain(static_cast<u32>(g_present.swap_fmt), g_present.swap_w, g_present.swap_h, 10, ten.data());
    EXPECT_EQ(ui.n_img, 8u);
    EXPECT_EQ(ui_render(nullptr, 9), 0);  // nothing to record into image 9
    EXPECT_EQ(ui_render(nullptr, 8), 0);

    // Another format: a new render pass; the same format again keeps it.
    const VkFormat other = g_present.swap_fmt == VK_FORMAT_R8G8B8A8_UNORM ? VK_FORMAT_B8G8R8A8_UNORM
                                                                           : VK_FORMAT_R8G8B8A8_UNORM;
    Images images;
    ASSERT_TRUE(images.make(g_present.dev, other, 3, 64, 64));
    const VkRenderPass before = ui.pass;
    ui_swapchain(static_cast<u32>(other), 64, 64, 3, reinterpret_cast<void* const*>(images.images.data()));
    EXPECT_NE(ui.pass, before);
    EXPECT_EQ(ui.fmt, static_cast<u32>(other));
    EXPECT_EQ(ui.n_img, 3u);
    EXPECT_TRUE(ui.backend_up);
    const VkRenderPass rebuilt = ui.pass;
    ui_swapchain(static_cast<u32>(other), 64, 64, 2, reinterpret_cast<void* const*>(images.images.data()));
    EXPECT_EQ(ui.pass, rebuilt);
    EXPECT_EQ(ui.n_img, 2u);
    ASSERT_EQ(create_swapchain(), 1);  // back to the window's own images
    images.destroy(g_present.dev);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(frame(), 1);

    ui_toggle();  // closing saves
    EXPECT_TRUE(std::filesystem::exists(settings));
    present_shutdown();
  });
  EXPECT_EQ(log.find("[vk error]"), std::string::npos) << log;
}

}  // namespace
