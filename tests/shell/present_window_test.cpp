// The presenter on a real window and Vulkan device (under Xvfb with the CPU Vulkan driver in the
// test run): frames from a test framebuffer, a resize that remakes the swapchain, a dropped
// frame that must not stall its slot, the picture on screen with its letterbox bars, and the
// overlay drawn over it. One test, on a display of its own where Xvfb is there: windows of
// tests running side by side on one display would cover each other's screenshots.
// Skips when there is no display or no Vulkan device that can present.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "runtime/core/intrman.h"
#include "runtime/core/threadman.h"
#include "runtime/ge/display/display_service.h"
#include "runtime/ge/ge_backend.h"
#include "runtime/ge/vulkan/gegpu.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/host/vk_device.h"
#include "runtime/shell/input_poll.h"
#include "runtime/shell/present.h"
#include "runtime/shell/present_state.h"
#include "runtime/shell/present_vk.h"
#include "runtime/shell/ui.h"
#include "runtime/shell/ui_internal.h"
#include "tests/host/host_files.h"
#include "tests/shell/screenshot.h"
#include "tests/support/test_machine.h"

namespace {

constexpr u32 kPresentWindowFb = 0x04000000;
constexpr u32 kWindowVblankHandler = 0x08810000;
int s_window_vblank_handled = 0;
constexpr u32 kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;  // RGBA8888, red in the low byte

// A render target as the GE backend hands it over: filled with one colour, in TRANSFER_SRC_OPTIMAL.
struct Target {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkCommandPool pool = VK_NULL_HANDLE;

  bool make(const HostVkDevice& vk, u32 w, u32 h, VkClearColorValue colour) {
    VkImageCreateInfo imi{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    imi.imageType = VK_IMAGE_TYPE_2D;
    imi.format = VK_FORMAT_B8G8R8A8_UNORM;
    imi.extent = {w, h, 1};
    imi.mipLevels = imi.arrayLayers = 1;
    imi.samples = VK_SAMPLE_COUNT_1_BIT;
    imi.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (vkCreateImage(vk.device, &imi, nullptr, &image) != VK_SUCCESS) return false;
    VkMemoryRequirements req;
    vkGetImageMemoryRequirements(vk.device, image, &req);
    VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    mai.allocationSize = req.size;
    mai.memoryTypeIndex = find_mem_type(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (vkAllocateMemory(vk.device, &mai, nullptr, &memory) != VK_SUCCESS) return false;
    vkBindImageMemory(vk.device, image, memory, 0);

    VkCommandPoolCreateInfo cpi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    cpi.queueFamilyIndex = vk.queue_family;
    vkCreateCommandPool(vk.device, &cpi, nullptr, &pool);
    VkCommandBufferAllocateInfo cbi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    cbi.commandPool = pool;
    cbi.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    cbi.commandBufferCount = 1;
    VkCommandBuffer cmd;
    vkAllocateCommandBuffers(vk.device, &cbi, &cmd);
    VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    vkBeginCommandBuffer(cmd, &bi);
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    b.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                         nullptr, 1, &b);
    vkCmdClearColorImage(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &colour, 1, &b.subresourceRange);
    b.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    b.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr,
                         1, &b);
    vkEndCommandBuffer(cmd);
    VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    si.commandBufferCount = 1;
    si.pCommandBuffers = &cmd;
    vkQueueSubmit(vk.queue, 1, &si, VK_NULL_HANDLE);
    vkQueueWaitIdle(vk.queue);
    return true;
  }
  void destroy(VkDevice device) {
    vkDeviceWaitIdle(device);
    if (pool) vkDestroyCommandPool(device, pool, nullptr);
    if (image) vkDestroyImage(device, image, nullptr);
    if (memory) vkFreeMemory(device, memory, nullptr);
  }
};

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

class Window : public GuestTest {
 protected:
  PrivateDisplay display;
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
      for (u32 x = 0; x < 480; ++x) m.poke<u32>(kPresentWindowFb + (y * 512 + x) * 4, x < 240 ? kGreen : kBlue);
  }

  int frame() { return present_frame(m.ram, kPresentWindowFb, 512, 3, 480, 272); }
};

TEST_F(Window, PresentsResizesAndLetterboxes) {
  std::string out;
  int up = 0;
  const std::string err = capture_stderr([&] { out = capture_stdout([&] { up = present_init("kestrin test"); }); });
  if (!up) {
    present_shutdown();
    GTEST_SKIP() << "no Vulkan device can present here: " << err;
  }
  std::string log = err;
  // The validation layer watches everything below (the setup script installs it).
  if (err.find("is not installed") == std::string::npos) {
    EXPECT_NE(out.find("[present] Vulkan validation + synchronization validation on"), std::string::npos) << out;
  }
  EXPECT_NE(out.find("[present] 960x544 swapchain, gamepad no"), std::string::npos) << out;
  HostVkDevice vk{};
  ASSERT_EQ(host_vk_device(&vk), 1);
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
  const auto again = [&] {
    log += capture_stderr([&] {
      frame();
      vkDeviceWaitIdle(g_present.dev);
    });
  };
  if (screenshot_when(
          g_present.win, shots / "window.ppm", &shot,
          [](const Shot& s) { return s.w == 700 && s.h == 600 && s.at(350, 50) == 0xFF0000u && s.at(600, 300) != 0; },
          again)) {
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

  // The overlay: the settings window over the picture, at (30, 24), 660 x 480.
  UiState& ui = ui_state();
  ASSERT_TRUE(ui.inited);
  ASSERT_TRUE(ui.backend_up);
  EXPECT_EQ(ui.n_img, std::min(g_present.swap_n, kPresentMaxImages));
  log += capture_stderr([&] {
    ui_toggle();
    for (int i = 0; i < 4; ++i) ASSERT_EQ(frame(), 1);
    vkDeviceWaitIdle(g_present.dev);
  });
  if (screenshot_when(
          g_present.win, shots / "overlay.ppm", &shot,
          [](const Shot& s) { return s.at(300, 300) != 0x0000FFu && s.at(300, 300) != 0; }, again)) {
    EXPECT_EQ(shot.at(695, 300), 0x0000FFu);  // the picture beside the window
    EXPECT_EQ(shot.at(695, 50), 0xFF0000u);   // and the bar above it
    for (u32 inside : {shot.at(300, 300), shot.at(100, 80), shot.at(100, 490)})
      EXPECT_TRUE(inside != 0x0000FFu && inside != 0x00FF00u && inside != 0xFF0000u) << std::hex << inside;
  } else {
    ADD_FAILURE() << "no screenshot of the window could be taken";
  }
  log += capture_stderr([&] {
    // Ten images: overlay framebuffers for the first eight only.
    std::vector<void*> ten;
    for (u32 i = 0; i < 10; ++i) ten.push_back(reinterpret_cast<void*>(g_present.swap_img[i % g_present.swap_n]));
    ui_swapchain(static_cast<u32>(g_present.swap_fmt), g_present.swap_w, g_present.swap_h, 10, ten.data());
    EXPECT_EQ(ui.n_img, 8u);
    EXPECT_EQ(ui_render(nullptr, 9), 0);  // nothing to record into image 9
    EXPECT_EQ(ui_render(nullptr, 8), 0);

    // Another format: a new render pass; the same format again keeps it.
    const VkFormat other =
        g_present.swap_fmt == VK_FORMAT_R8G8B8A8_UNORM ? VK_FORMAT_B8G8R8A8_UNORM : VK_FORMAT_R8G8B8A8_UNORM;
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
    ui_toggle();  // closing the window saves
    EXPECT_TRUE(std::filesystem::exists(settings));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(frame(), 1);
    vkDeviceWaitIdle(g_present.dev);
  });

  // The GE backend's path: a 960 x 544 target (resolution scale 2) takes the place of the
  // 480 x 272 screen, with black bars whatever the letterbox colour.
  Target target;
  log += capture_stderr([&] {
    VkClearColorValue yellow{};
    yellow.float32[0] = yellow.float32[1] = yellow.float32[3] = 1.0f;
    ASSERT_TRUE(target.make(vk, 960, 544, yellow));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(present_image(target.image, 960, 544), 1);
    vkDeviceWaitIdle(g_present.dev);
  });
  const auto again_target = [&] {
    log += capture_stderr([&] {
      present_image(target.image, 960, 544);
      vkDeviceWaitIdle(g_present.dev);
    });
  };
  if (screenshot_when(
          g_present.win, shots / "target.ppm", &shot, [](const Shot& s) { return s.at(350, 300) == 0xFFFF00u; },
          again_target)) {
    EXPECT_EQ(shot.at(350, 50), 0x000000u);
    EXPECT_EQ(shot.at(350, 300), 0xFFFF00u);
    EXPECT_EQ(shot.at(350, 102), 0xFFFF00u);
    EXPECT_EQ(shot.at(350, 101), 0x000000u);
  } else {
    ADD_FAILURE() << "no screenshot of the window could be taken";
  }
  target.destroy(vk.device);

  // A closed window ends the run at the vblank's frame, and the vblank's interrupt handlers
  // still run after it (the program's vblank sequence).
  EXPECT_TRUE(display_window_live());
  m.add(kWindowVblankHandler, [](GuestContext*, u8*) { ++s_window_vblank_handled; });
  m.build();
  intrman_reset();
  g_subintr[0] = SubIntrSlot{1, 1, intrman_vblank_intr(), 0, kWindowVblankHandler, 0};
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  display_reset();
  log += capture_stderr([&] { display_vblank_work(&m.ctx, m.ram); });
  EXPECT_TRUE(threadman_exit_requested());
  EXPECT_EQ(s_window_vblank_handled, 1);
  intrman_reset();
  display_reset();
  threadman_init(m.ram, &m.ctx);

  // The GE backend's choice: KESTRIN_GPU beginning with 0 keeps the software rasteriser, else
  // the Vulkan backend starts on the presenter's device and is chosen until the presenter ends.
  {
    ScopedEnv gpu{"KESTRIN_GPU", "0x"};
    const std::string said = capture_stdout([] { EXPECT_EQ(present_gpu_init(), 0); });
    EXPECT_NE(said.find("[present] KESTRIN_GPU=0: software rasteriser"), std::string::npos);
  }
  EXPECT_TRUE(ge_backend_is_software());
  {
    ScopedEnv gpu{"KESTRIN_GPU", "1"};
    log += capture_stderr([] { capture_stdout([] { EXPECT_EQ(present_gpu_init(), 1); }); });
  }
  EXPECT_EQ(gegpu_active(), 1);
  EXPECT_EQ(ge_backend(), &ge_backend_vulkan);

  log += capture_stderr([] { present_shutdown(); });
  EXPECT_EQ(present_is_active(), 0);
  EXPECT_EQ(gegpu_active(), 0);
  EXPECT_TRUE(ge_backend_is_software());
  EXPECT_FALSE(display_window_live());
  EXPECT_EQ(host_vk_device(&vk), 0);
  EXPECT_EQ(log.find("[vk error]"), std::string::npos) << log;
}

// SDL's dummy video driver: no window is opened, and the presenter stays off.
TEST(PresentOff, StartWithoutAWindowFailsCleanly) {
  ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};
  int up = 1;
  const std::string err = capture_stderr([&] { up = present_init(nullptr); });
  EXPECT_EQ(up, 0);
  EXPECT_NE(err.find("[present] "), std::string::npos) << err;
  EXPECT_EQ(present_is_active(), 0);
  EXPECT_EQ(present_frame(nullptr, kPresentWindowFb, 512, 3, 480, 272), 1);
  present_shutdown();
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(PresentOff, NothingHappensWithoutAPresenter) {
  EXPECT_EQ(present_is_active(), 0);
  EXPECT_EQ(present_gpu_init(), 0);
  HostVkDevice vk{};
  EXPECT_EQ(host_vk_device(&vk), 0);
  EXPECT_EQ(host_vk_device(nullptr), 0);
  EXPECT_EQ(present_frame(nullptr, kPresentWindowFb, 512, 3, 480, 272), 1);
  EXPECT_EQ(present_image(VK_NULL_HANDLE, 480, 272), 1);
  present_shutdown();  // after no start at all: only stops rumble
}

}  // namespace
