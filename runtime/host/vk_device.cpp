// The published Vulkan device.
#include "runtime/host/vk_device.h"

f32 g_vk_max_aniso = 1.0f;

namespace {
HostVkDevice s_device{};
bool s_published = false;
}  // namespace

void host_vk_publish(const HostVkDevice* device) {
  s_published = device != nullptr;
  s_device = device ? *device : HostVkDevice{};
}

int host_vk_device(HostVkDevice* out) {
  // With nothing published *out is left untouched, so the return value must be tested before the
  // record is used.
  if (!out || !s_published) return 0;
  *out = s_device;
  return 1;
}
