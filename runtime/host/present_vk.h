// The presenter's Vulkan objects for the GE backend, which draws on the same device, and the
// GE backend's frame path.
#pragma once
#include <vulkan/vulkan.h>

#include "runtime/core/types.h"

struct PresentVk {
  VkInstance instance;
  VkPhysicalDevice physical_device;
  VkDevice device;
  VkQueue queue;
  u32 queue_family;
};
// Fills the record and returns 1 while the presenter is live; else 0.
int present_get_vk(PresentVk* out);

// Shows a render target of the GE backend: `image` is in TRANSFER_SRC_OPTIMAL with its contents
// written by earlier submissions; width and height its size (0 or less: 480 and 272). Polls the
// input first. Returns 0 when the user asked to quit, else 1.
int present_image(VkImage image, s32 width, s32 height);
