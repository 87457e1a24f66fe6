// The presenter's objects, shared by the files of the presenter (present.cpp sets them up,
// present_frame.cpp draws with them) and by the input poll (the window). Not for other areas.
#pragma once
#include <vulkan/vulkan.h>

#include "runtime/core/types.h"

struct SDL_Window;

// One frame in flight: its commands, its fence and its upload of the software framebuffer.
struct PresentSlot {
  VkCommandBuffer cmd;
  VkFence fence;         // created signalled; the frame that takes the slot waits on it first
  VkSemaphore acquired;  // signalled by the swapchain image acquisition
  VkBuffer staging;      // kPresentStagingBytes, host-visible and coherent, mapped for life
  VkDeviceMemory staging_mem;
  void* staging_map;
  VkImage fbimg;  // kPresentFbWidth x kPresentFbHeight B8G8R8A8, device-local
  VkDeviceMemory fbimg_mem;
};

// The largest software picture: a movie frame doubled in both directions.
inline constexpr u32 kPresentFbWidth = 960;
inline constexpr u32 kPresentFbHeight = 544;
inline constexpr u32 kPresentStagingBytes = kPresentFbWidth * kPresentFbHeight * 4;
inline constexpr u32 kPresentMaxImages = 8;

struct Presenter {
  SDL_Window* win;
  VkInstance inst;
  VkSurfaceKHR surf;
  VkPhysicalDevice pdev;
  u32 qfam;
  VkDevice dev;
  VkQueue queue;
  VkCommandPool pool;
  PresentSlot slot[2];
  VkSwapchainKHR swap;
  VkImage swap_img[kPresentMaxImages];
  VkSemaphore sem_done[kPresentMaxImages];  // per image: the frame's submission -> its present
  u32 swap_n;
  VkFormat swap_fmt;
  u32 swap_w, swap_h;
  int ready;
  u64 frame_index;
  int validate;
  VkDebugUtilsMessengerEXT dbg;
};
extern Presenter g_present;

// Makes or remakes the swapchain; 1 on success. A minimised window (extent 0) returns 0
// silently and keeps the old one.
int create_swapchain();
// The lowest memory type among `bits` with all of `wanted`; 0xFFFFFFFF when none.
u32 find_mem_type(u32 bits, VkMemoryPropertyFlags wanted);
