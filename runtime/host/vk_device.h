// The Vulkan device every picture goes through: the shell's presenter makes it with the window
// (its queue presents to the window's surface) and publishes it here; the GE's Vulkan backend
// draws on it. Main thread only.
#pragma once
#include <vulkan/vulkan.h>

#include "runtime/core/types.h"

struct HostVkDevice {
  VkInstance instance;
  VkPhysicalDevice physical_device;
  VkDevice device;
  VkQueue queue;
  u32 queue_family;
};
// Publishes the device (null: there is none, as before the presenter starts and after it ends).
void host_vk_publish(const HostVkDevice* device);
// Fills the record and returns 1 while a device is published; else 0.
int host_vk_device(HostVkDevice* out);

// The anisotropy limit of the device (1 when it has none), at most 16; for the texture cache.
// The presenter sets it when it makes the device and puts it back to 1 when it ends.
extern f32 g_vk_max_aniso;
