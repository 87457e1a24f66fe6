// The two frame paths: the software framebuffer (uploaded, graded and drawn) and the GE
// backend's render target. Both poll the input first, let the overlay draw on top and present;
// the vblank's frame takes one of them.
#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <cstdint>

#include "runtime/core/threadman.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/media/mpeg.h"
#include "runtime/shell/input_poll.h"
#include "runtime/shell/present.h"
#include "runtime/shell/present_state.h"
#include "runtime/shell/present_vk.h"
#include "runtime/shell/ui.h"

namespace {

Presenter& P = g_present;

constexpr s32 kScreenW = 480, kScreenH = 272;

PresentGrade s_grade;
u32 s_grade_gen = 0;  // g_gfx_generation starts at 1: the first frame builds the table

// Movie frames doubled: the horizontal pass, then the whole picture.
u32 s_movie_tmp[kPresentFbWidth * kScreenH];
u32 s_movie_pixels[kPresentFbWidth * kPresentFbHeight];

void barrier(VkCommandBuffer cmd, VkImage image, VkImageLayout old_layout, VkImageLayout new_layout,
             VkAccessFlags src_access, VkAccessFlags dst_access, VkPipelineStageFlags src_stage,
             VkPipelineStageFlags dst_stage) {
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.srcAccessMask = src_access;
  b.dstAccessMask = dst_access;
  b.oldLayout = old_layout;
  b.newLayout = new_layout;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdPipelineBarrier(cmd, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &b);
}

// Waits until the slot's previous frame is done, then takes a swapchain image, remaking an
// out-of-date swapchain on the way. The fence is reset only once an image is held: a frame
// dropped here submits nothing, and the slot's next wait must still return.
bool begin_frame(PresentSlot& s, u32* index) {
  vkWaitForFences(P.dev, 1, &s.fence, VK_TRUE, UINT64_MAX);
  if (!P.swap) return false;
  // Not every driver reports a resized window as out of date: a window whose size no longer
  // matches the swapchain gets a new one here too.
  int ww = 0, wh = 0;
  SDL_Vulkan_GetDrawableSize(P.win, &ww, &wh);
  if (ww > 0 && wh > 0 && (static_cast<u32>(ww) != P.swap_w || static_cast<u32>(wh) != P.swap_h)) {
    vkDeviceWaitIdle(P.dev);
    create_swapchain();
  }
  // A suboptimal image is still acquired (and its semaphore signalled): it is drawn and
  // presented, and the present's own suboptimal answer remakes the swapchain.
  VkResult r = vkAcquireNextImageKHR(P.dev, P.swap, UINT64_MAX, s.acquired, VK_NULL_HANDLE, index);
  if (r == VK_ERROR_OUT_OF_DATE_KHR) {
    vkDeviceWaitIdle(P.dev);
    if (create_swapchain()) {
      r = vkAcquireNextImageKHR(P.dev, P.swap, UINT64_MAX, s.acquired, VK_NULL_HANDLE, index);
      if (r == VK_ERROR_OUT_OF_DATE_KHR) {
        vkDeviceWaitIdle(P.dev);
        create_swapchain();
      }
    }
  }
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) return false;
  vkResetFences(P.dev, 1, &s.fence);
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkResetCommandBuffer(s.cmd, 0);
  vkBeginCommandBuffer(s.cmd, &bi);
  return true;
}

// The swapchain image: cleared to `clear`, ready for the blit.
void clear_target(VkCommandBuffer cmd, VkImage image, const VkClearColorValue& clear) {
  barrier(cmd, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
          VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
  const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdClearColorImage(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &clear, 1, &range);
  barrier(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
          VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
          VK_PIPELINE_STAGE_TRANSFER_BIT);
}

// Blits the src_w x src_h picture into `rect` of the swapchain image. A rectangle larger than
// the image (integer scale 1 in a small window) is cut to the image, and the source with it,
// so that the blit never reaches outside the image.
void blit(VkCommandBuffer cmd, VkImage src, s32 src_w, s32 src_h, VkImage dst, PresentRect rect, VkFilter filter) {
  const s32 sw = static_cast<s32>(P.swap_w), sh = static_cast<s32>(P.swap_h);
  const s32 x0 = std::max(rect.x, 0), x1 = std::min(rect.x + rect.w, sw);
  const s32 y0 = std::max(rect.y, 0), y1 = std::min(rect.y + rect.h, sh);
  if (x0 >= x1 || y0 >= y1 || rect.w <= 0 || rect.h <= 0) return;
  auto src_x = [&](s32 x) { return static_cast<s32>(static_cast<s64>(x - rect.x) * src_w / rect.w); };
  auto src_y = [&](s32 y) { return static_cast<s32>(static_cast<s64>(y - rect.y) * src_h / rect.h); };
  VkImageBlit region{};
  region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.srcOffsets[0] = {src_x(x0), src_y(y0), 0};
  region.srcOffsets[1] = {src_x(x1), src_y(y1), 1};
  region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.dstOffsets[0] = {x0, y0, 0};
  region.dstOffsets[1] = {x1, y1, 1};
  vkCmdBlitImage(cmd, src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dst, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region,
                 filter);
}

// The overlay on top (or the hand-over to presentation), submission and present.
void end_frame(PresentSlot& s, u32 index) {
  if (!ui_render(reinterpret_cast<void*>(s.cmd), index))
    barrier(s.cmd, P.swap_img[index], VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
            VK_ACCESS_TRANSFER_WRITE_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
  vkEndCommandBuffer(s.cmd);

  const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  si.waitSemaphoreCount = 1;
  si.pWaitSemaphores = &s.acquired;
  si.pWaitDstStageMask = &wait_stage;
  si.commandBufferCount = 1;
  si.pCommandBuffers = &s.cmd;
  si.signalSemaphoreCount = 1;
  si.pSignalSemaphores = &P.sem_done[index];
  vkQueueSubmit(P.queue, 1, &si, s.fence);
  ++P.frame_index;

  VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
  pi.waitSemaphoreCount = 1;
  pi.pWaitSemaphores = &P.sem_done[index];
  pi.swapchainCount = 1;
  pi.pSwapchains = &P.swap;
  pi.pImageIndices = &index;
  const VkResult r = vkQueuePresentKHR(P.queue, &pi);
  if (r == VK_SUBOPTIMAL_KHR || r == VK_ERROR_OUT_OF_DATE_KHR) {
    vkDeviceWaitIdle(P.dev);
    create_swapchain();
  }
}

// Whether the framebuffer at this guest address holds a movie frame, with the movie's size.
bool movie_surface(u32 addr, u32 format, u32 stride, s32* width, s32* height) {
  u32 w = 0, h = 0;
  if (!mpeg_video_surface(addr, format, stride, &w, &h)) return false;
  *width = static_cast<s32>(w);
  *height = static_cast<s32>(h);
  return true;
}

VkClearColorValue letterbox_colour() {
  VkClearColorValue c{};
  c.float32[0] = g_gfx.letterbox[0];
  c.float32[1] = g_gfx.letterbox[1];
  c.float32[2] = g_gfx.letterbox[2];
  c.float32[3] = 1.0f;
  return c;
}

}  // namespace

int present_frame(u8* ram, u32 fb_addr, u32 stride, u32 format, s32 width, s32 height) {
  if (!P.ready) return 1;
  s32 quit = 0;
  poll_input(&quit);
  if (quit) return 0;
  ui_new_frame();
  if (width <= 0 || height <= 0 || fb_addr == 0 || !ram) return 1;
  const s32 w = std::min(width, kScreenW), h = std::min(height, kScreenH);

  PresentSlot& s = P.slot[P.frame_index % 2];
  vkWaitForFences(P.dev, 1, &s.fence, VK_TRUE, UINT64_MAX);

  if (s_grade_gen != g_gfx_generation) {
    present_grade_build(&s_grade, g_gfx.brightness, g_gfx.contrast, g_gfx.saturation, g_gfx.gamma);
    s_grade_gen = g_gfx_generation;
  }
  u32* staging = static_cast<u32*>(s.staging_map);
  present_convert(ram, fb_addr, stride, format, w, h, s_grade, staging);
  s32 pw = w, ph = h;
  s32 mw = 0, mh = 0;
  if (g_gfx.movie_clarity && movie_surface(fb_addr, format, stride & 0x7FF, &mw, &mh) && mw >= w && mh >= h) {
    present_upscale2x(staging, w, h, s_movie_tmp, s_movie_pixels);
    pw = 2 * w, ph = 2 * h;
    std::copy(s_movie_pixels, s_movie_pixels + static_cast<size_t>(pw) * ph, staging);
  }

  u32 index = 0;
  if (!begin_frame(s, &index)) return 1;
  VkCommandBuffer cmd = s.cmd;
  barrier(cmd, s.fbimg, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
          VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
  VkBufferImageCopy copy{};
  copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.imageExtent = {static_cast<u32>(pw), static_cast<u32>(ph), 1};
  vkCmdCopyBufferToImage(cmd, s.staging, s.fbimg, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
  barrier(cmd, s.fbimg, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
          VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
          VK_PIPELINE_STAGE_TRANSFER_BIT);
  clear_target(cmd, P.swap_img[index], letterbox_colour());
  const PresentRect rect =
      present_dest_rect(g_gfx.aspect_mode, static_cast<s32>(P.swap_w), static_cast<s32>(P.swap_h), pw, ph);
  blit(cmd, s.fbimg, pw, ph, P.swap_img[index], rect, g_gfx.present_filter ? VK_FILTER_LINEAR : VK_FILTER_NEAREST);
  end_frame(s, index);
  return 1;
}

int present_image(VkImage image, s32 width, s32 height) {
  if (!P.ready) return 1;
  s32 quit = 0;
  poll_input(&quit);
  if (quit) return 0;
  ui_new_frame();
  if (width <= 0) width = kScreenW;
  if (height <= 0) height = kScreenH;

  PresentSlot& s = P.slot[P.frame_index % 2];
  u32 index = 0;
  if (!begin_frame(s, &index)) return 1;
  VkCommandBuffer cmd = s.cmd;
  barrier(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
          VK_ACCESS_MEMORY_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
          VK_PIPELINE_STAGE_TRANSFER_BIT);
  VkClearColorValue black{};
  black.float32[3] = 1.0f;
  clear_target(cmd, P.swap_img[index], black);
  // The rectangle follows the PSP screen whatever the render target's resolution.
  const PresentRect rect =
      present_dest_rect(g_gfx.aspect_mode, static_cast<s32>(P.swap_w), static_cast<s32>(P.swap_h), kScreenW, kScreenH);
  blit(cmd, image, width, height, P.swap_img[index], rect, VK_FILTER_LINEAR);
  end_frame(s, index);
  return 1;
}

void present_vblank_frame(u8* ram, const DisplayShownFrame& shown) {
  const int go_on =
      shown.from_backend
          ? present_image(reinterpret_cast<VkImage>(shown.picture.image), shown.picture.width, shown.picture.height)
          : present_frame(ram, shown.addr, shown.stride, shown.format, shown.width, shown.height);
  if (!go_on) threadman_request_exit();
}

int present_prompt_frame() {
  if (!P.ready) return 0;
  s32 quit = 0;
  poll_input(&quit);
  if (quit) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    return 0;
  }
  ui_new_frame();
  PresentSlot& s = P.slot[P.frame_index % 2];
  u32 index = 0;
  if (!begin_frame(s, &index)) {
    SDL_Delay(16);  // minimised: nothing to show, nothing to spin on
    return 1;
  }
  clear_target(s.cmd, P.swap_img[index], letterbox_colour());
  end_frame(s, index);
  return 1;
}
