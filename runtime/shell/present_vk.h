// The GE backend's frame path into the presenter: a render target on the published device
// (runtime/host/vk_device.h) shown as the frame.
#pragma once
#include <vulkan/vulkan.h>

#include "runtime/core/types.h"

// Shows a render target of the GE backend: `image` is in TRANSFER_SRC_OPTIMAL with its contents
// written by earlier submissions; width and height its size (0 or less: 480 and 272). Polls the
// input first. Returns 0 when the user asked to quit, else 1.
int present_image(VkImage image, s32 width, s32 height);
