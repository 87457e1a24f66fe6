// The window, the Vulkan instance and device, the two frame slots and the swapchain.
#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "runtime/ge/display/display_service.h"
#include "runtime/ge/ge_backend.h"
#include "runtime/ge/vulkan/gegpu.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/host/vk_device.h"
#include "runtime/platform/switches.h"
#include "runtime/shell/input_bindings.h"
#include "runtime/shell/input_poll.h"
#include "runtime/shell/present.h"
#include "runtime/shell/present_state.h"
#include "runtime/shell/ui.h"

// Starts and stops the Vulkan output of the window, with every handle kept in this one object.
// present_init builds in dependency order: window, instance, surface, device, frame slots,
// overlay, swapchain; a failing step returns 0 and leaves what exists for present_shutdown, which
// tests each handle before it destroys it. create_swapchain serves both the first swapchain and a
// replacement, handing the new images to the overlay. present_gpu_init, which needs a completed
// present_init, switches drawing to the Vulkan backend.
Presenter g_present;

namespace {

// Used twice: to look the layer up among the installed ones and to enable it, so the name tested
// is the name requested.
const char k_validation_layer[] = "VK_LAYER_KHRONOS_validation";

// Short name for g_present in this file. It is a reference, so assigning a fresh Presenter to P in
// present_shutdown resets the global itself.
Presenter& P = g_present;

// A failing Vulkan call: one line with the call's text and its result.
bool vk_failed(VkResult r, const char* call) {
  // Anything but VK_SUCCESS counts as a failure, including positive codes such as VK_INCOMPLETE.
  // Callers that can live with a cut-off list test for VK_INCOMPLETE before they come here.
  if (r == VK_SUCCESS) return false;
  std::fprintf(stderr, "[present] %s failed: %d\n", call, static_cast<int>(r));
  return true;
}

// Called by the validation layer for each message the messenger subscribes to. Only warnings and
// errors are subscribed, so whatever lacks the error bit is printed as a warning.
VKAPI_ATTR VkBool32 VKAPI_CALL debug_cb(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                        VkDebugUtilsMessageTypeFlagsEXT,
                                        const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
  const bool error = (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0;
  std::fprintf(stderr, "[vk %s] %s\n", error ? "error" : "warn",
               data && data->pMessage ? data->pMessage : "(no message)");
  // Flushed at once so that the message is not lost if the process dies in the very call being
  // reported.
  std::fflush(stderr);
  // VK_FALSE lets the Vulkan call that raised the message carry on; VK_TRUE would make it abort.
  return VK_FALSE;
}

// SR_VKVALIDATE: unset, empty or exactly "0" is off; anything else is on.
bool validation_wanted() {
  const char* v = switch_value(Switch::SR_VKVALIDATE);
  return v && *v && std::strcmp(v, "0") != 0;
}

// Asked before the instance is made, because vkCreateInstance fails outright when a requested
// layer is not installed.
bool validation_layer_present() {
  VkLayerProperties layers[64];
  u32 n = 64;
  const VkResult r = vkEnumerateInstanceLayerProperties(&n, layers);
  // VK_INCOMPLETE means that more than 64 layers exist; the 64 returned are still searched. Any
  // other error reads as "not present".
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) return false;
  for (u32 i = 0; i < n; ++i)
    if (!std::strcmp(layers[i].layerName, k_validation_layer)) return true;
  return false;
}

bool create_instance() {
  // SDL's extensions for the window (the first 15), and room for the debug one.
  const char* sdl_exts[64];
  unsigned sdl_n = 64;
  // On failure the count drops to 0, so nothing is copied from the unfilled array.
  if (!SDL_Vulkan_GetInstanceExtensions(P.win, &sdl_n, sdl_exts)) sdl_n = 0;
  const char* exts[16];
  // The cap of 15 keeps one of the 16 entries free. With 2 extensions from SDL and validation on,
  // the debug extension goes to index 2 and n becomes 3.
  u32 n = std::min(sdl_n, 15u);
  std::copy(sdl_exts, sdl_exts + n, exts);

  P.validate = 0;
  if (validation_wanted()) {
    if (validation_layer_present()) {
      P.validate = 1;
      exts[n++] = VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
    } else {
      // A missing layer is not fatal: P.validate stays 0, and the layer, the debug extension and
      // the messenger are all left out.
      std::fprintf(stderr, "[present] SR_VKVALIDATE=1 but %s is not installed; continuing without it\n",
                   k_validation_layer);
    }
  }

  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "kestrin";
  app.apiVersion = VK_MAKE_API_VERSION(0, 1, 1, 0);
  const VkValidationFeatureEnableEXT sync = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
  // Adds synchronization validation, which the layer leaves off by default. It is chained into the
  // create info only when P.validate is set, and it must stay alive until vkCreateInstance
  // returns.
  VkValidationFeaturesEXT features{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
  features.enabledValidationFeatureCount = 1;
  features.pEnabledValidationFeatures = &sync;
  const char* layer = k_validation_layer;

  VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ici.pApplicationInfo = &app;
  ici.enabledExtensionCount = n;
  ici.ppEnabledExtensionNames = exts;
  if (P.validate) {
    ici.enabledLayerCount = 1;
    ici.ppEnabledLayerNames = &layer;
    ici.pNext = &features;
  }
  if (vk_failed(vkCreateInstance(&ici, nullptr, &P.inst), "vkCreateInstance(&ici, NULL, &s_inst)")) return false;

  if (P.validate) {
    // Extension functions are not necessarily exported by the loader, so the address is fetched
    // from the instance. If it is null, P.dbg stays null and the teardown skips the messenger.
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(P.inst, "vkCreateDebugUtilsMessengerEXT"));
    if (create) {
      VkDebugUtilsMessengerCreateInfoEXT dci{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
      dci.messageSeverity =
          VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
      dci.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                        VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
      dci.pfnUserCallback = debug_cb;
      create(P.inst, &dci, nullptr, &P.dbg);
    }
    std::printf("[present] Vulkan validation + synchronization validation on\n");
  }
  return true;
}

// The first device, in the loader's order, with a queue family that draws and presents.
bool choose_device() {
  VkPhysicalDevice devs[16];
  u32 nd = 16;
  const VkResult r = vkEnumeratePhysicalDevices(P.inst, &nd, devs);
  // With more than 16 devices the call gives VK_INCOMPLETE and the first 16 are considered.
  // Finding no device is not an error here; the test after the loop handles it.
  if (r != VK_INCOMPLETE && vk_failed(r, "vkEnumeratePhysicalDevices(s_inst, &nd, devs)")) return false;
  // Setting P.pdev ends this loop as well, since the break below leaves only the family loop. If
  // device 0 has no suitable family and family 0 of device 1 fits, the result is devs[1] with qfam
  // 0.
  for (u32 d = 0; d < nd && !P.pdev; ++d) {
    VkQueueFamilyProperties fams[16];
    u32 nf = 16;
    vkGetPhysicalDeviceQueueFamilyProperties(devs[d], &nf, fams);
    for (u32 f = 0; f < nf; ++f) {
      VkBool32 present = VK_FALSE;
      // One family has to do both jobs, because create_device makes a single queue that is used
      // for drawing and presenting alike.
      if (!(fams[f].queueFlags & VK_QUEUE_GRAPHICS_BIT)) continue;
      if (vkGetPhysicalDeviceSurfaceSupportKHR(devs[d], f, P.surf, &present) != VK_SUCCESS || !present) continue;
      P.pdev = devs[d];
      P.qfam = f;
      break;
    }
  }
  if (!P.pdev) {
    std::fprintf(stderr, "[present] no Vulkan device can present\n");
    return false;
  }
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(P.pdev, &props);
  std::printf("[present] %s\n", props.deviceName);
  std::fflush(stdout);
  return true;
}

// Makes the logical device with one queue and the swapchain extension, then the command pool the
// slots allocate from. Needs the P.pdev and P.qfam that choose_device found.
bool create_device() {
  VkPhysicalDeviceFeatures have;
  vkGetPhysicalDeviceFeatures(P.pdev, &have);
  VkPhysicalDeviceFeatures want{};
  // Anisotropy is requested only where the device has it; asking for an unsupported feature would
  // make vkCreateDevice fail.
  want.samplerAnisotropy = have.samplerAnisotropy;
  if (have.samplerAnisotropy) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(P.pdev, &props);
    // The device's limit, capped at 16: a limit of 8 gives 8, a limit of 64 gives 16. Without the
    // feature the variable is left alone, and present_shutdown sets it back to 1.
    g_vk_max_aniso = std::min(16.0f, props.limits.maxSamplerAnisotropy);
  }
  const f32 priority = 1.0f;
  VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  qci.queueFamilyIndex = P.qfam;
  qci.queueCount = 1;
  qci.pQueuePriorities = &priority;
  const char* ext = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
  VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &qci;
  dci.enabledExtensionCount = 1;
  dci.ppEnabledExtensionNames = &ext;
  dci.pEnabledFeatures = &want;
  if (vk_failed(vkCreateDevice(P.pdev, &dci, nullptr, &P.dev), "vkCreateDevice(s_pdev, &dci, NULL, &s_dev)"))
    return false;
  vkGetDeviceQueue(P.dev, P.qfam, 0, &P.queue);

  VkCommandPoolCreateInfo cpi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // Lets each slot's command buffer be reset and recorded again by itself, without resetting the
  // whole pool and with it the other slot's buffer.
  cpi.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  cpi.queueFamilyIndex = P.qfam;
  return !vk_failed(vkCreateCommandPool(P.dev, &cpi, nullptr, &P.pool),
                    "vkCreateCommandPool(s_dev, &cpi, NULL, &s_pool)");
}

// Fills one frame slot: command buffer, fence, semaphore, mapped staging buffer and framebuffer
// image. It stops at the first failure and keeps what was made, which destroy_slot can release.
bool create_slot(PresentSlot* s) {
  VkCommandBufferAllocateInfo cbi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  cbi.commandPool = P.pool;
  cbi.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  cbi.commandBufferCount = 1;
  if (vk_failed(vkAllocateCommandBuffers(P.dev, &cbi, &s->cmd), "vkAllocateCommandBuffers(s_dev, &cbi, &s->cmd)"))
    return false;
  VkFenceCreateInfo fci{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  // Created signalled, so a wait on the fence before the slot's first submission returns at once
  // instead of blocking forever.
  fci.flags = VK_FENCE_CREATE_SIGNALED_BIT;
  if (vk_failed(vkCreateFence(P.dev, &fci, nullptr, &s->fence), "vkCreateFence(s_dev, &fci, NULL, &s->fence)"))
    return false;
  VkSemaphoreCreateInfo smi{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  if (vk_failed(vkCreateSemaphore(P.dev, &smi, nullptr, &s->acquired),
                "vkCreateSemaphore(s_dev, &smi, NULL, &s->acquired)"))
    return false;

  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bci.size = kPresentStagingBytes;
  bci.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  bci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (vk_failed(vkCreateBuffer(P.dev, &bci, nullptr, &s->staging), "vkCreateBuffer(s_dev, &bci, NULL, &s->staging)"))
    return false;
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(P.dev, s->staging, &req);
  VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mai.allocationSize = req.size;
  // Host-visible memory can be mapped; host-coherent memory needs no explicit flush after the CPU
  // writes through the mapping.
  mai.memoryTypeIndex =
      find_mem_type(req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  if (vk_failed(vkAllocateMemory(P.dev, &mai, nullptr, &s->staging_mem),
                "vkAllocateMemory(s_dev, &mai, NULL, &s->staging_mem)"))
    return false;
  if (vk_failed(vkBindBufferMemory(P.dev, s->staging, s->staging_mem, 0),
                "vkBindBufferMemory(s_dev, s->staging, s->staging_mem, 0)"))
    return false;
  // Mapped once and left mapped for the slot's whole life, so staging_map stays valid until
  // destroy_slot frees the memory.
  if (vk_failed(vkMapMemory(P.dev, s->staging_mem, 0, VK_WHOLE_SIZE, 0, &s->staging_map),
                "vkMapMemory(s_dev, s->staging_mem, 0, VK_WHOLE_SIZE, 0, &s->staging_map)"))
    return false;

  VkImageCreateInfo imi{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  imi.imageType = VK_IMAGE_TYPE_2D;
  imi.format = VK_FORMAT_B8G8R8A8_UNORM;
  imi.extent = {kPresentFbWidth, kPresentFbHeight, 1};
  imi.mipLevels = 1;
  imi.arrayLayers = 1;
  imi.samples = VK_SAMPLE_COUNT_1_BIT;
  imi.tiling = VK_IMAGE_TILING_OPTIMAL;
  // Both transfer directions: pixels are copied into the image, and the image can then be copied
  // or blitted onward. It is neither sampled nor drawn to as an attachment.
  imi.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  imi.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  imi.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (vk_failed(vkCreateImage(P.dev, &imi, nullptr, &s->fbimg), "vkCreateImage(s_dev, &imi, NULL, &s->fbimg)"))
    return false;
  vkGetImageMemoryRequirements(P.dev, s->fbimg, &req);
  // The allocation info of the staging buffer is reused; size and memory type are the two fields
  // that differ. This memory is device-local, as the CPU never maps the image.
  mai.allocationSize = req.size;
  mai.memoryTypeIndex = find_mem_type(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (vk_failed(vkAllocateMemory(P.dev, &mai, nullptr, &s->fbimg_mem),
                "vkAllocateMemory(s_dev, &mai, NULL, &s->fbimg_mem)"))
    return false;
  return !vk_failed(vkBindImageMemory(P.dev, s->fbimg, s->fbimg_mem, 0),
                    "vkBindImageMemory(s_dev, s->fbimg, s->fbimg_mem, 0)");
}

// Accepts a slot that was only partly created. The GPU must be finished with it, which
// present_shutdown ensures by waiting for the device first. The command buffer is not freed here;
// it goes with the pool.
void destroy_slot(PresentSlot* s) {
  if (s->fbimg) vkDestroyImage(P.dev, s->fbimg, nullptr);
  if (s->fbimg_mem) vkFreeMemory(P.dev, s->fbimg_mem, nullptr);
  if (s->staging) vkDestroyBuffer(P.dev, s->staging, nullptr);
  if (s->staging_mem) vkFreeMemory(P.dev, s->staging_mem, nullptr);  // unmaps too
  if (s->acquired) vkDestroySemaphore(P.dev, s->acquired, nullptr);
  if (s->fence) vkDestroyFence(P.dev, s->fence, nullptr);
  *s = PresentSlot{};
}

// Turns the player's setting into a mode the surface supports. If mailbox is set but the surface
// offers only FIFO and immediate, the result is FIFO.
VkPresentModeKHR present_mode() {
  const VkPresentModeKHR want = g_gfx.present_mode == GFX_PRESENT_MAILBOX     ? VK_PRESENT_MODE_MAILBOX_KHR
                                : g_gfx.present_mode == GFX_PRESENT_IMMEDIATE ? VK_PRESENT_MODE_IMMEDIATE_KHR
                                                                              : VK_PRESENT_MODE_FIFO_KHR;
  // FIFO needs no query: Vulkan requires every surface that can present to support it, which also
  // makes it the fallback below.
  if (want == VK_PRESENT_MODE_FIFO_KHR) return want;
  VkPresentModeKHR modes[8];
  u32 n = 8;
  const VkResult r = vkGetPhysicalDeviceSurfacePresentModesKHR(P.pdev, P.surf, &n, modes);
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) return VK_PRESENT_MODE_FIFO_KHR;
  return std::find(modes, modes + n, want) != modes + n ? want : VK_PRESENT_MODE_FIFO_KHR;
}

}  // namespace

// Returns the first memory type that the resource allows (bit i of `bits`) and that has all the
// wanted properties; extra properties do no harm. With bits 0b0110, type 1 lacking a wanted flag
// and type 2 having them all, the result is 2. No match gives 0xFFFFFFFF.
u32 find_mem_type(u32 bits, VkMemoryPropertyFlags wanted) {
  VkPhysicalDeviceMemoryProperties mp;
  vkGetPhysicalDeviceMemoryProperties(P.pdev, &mp);
  for (u32 i = 0; i < mp.memoryTypeCount; ++i)
    if ((bits & (1u << i)) && (mp.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
  return 0xFFFFFFFFu;
}

// Makes the swapchain, or replaces the current one, for the window's present size and the present
// mode now set. Returns 1 when the images, their semaphores and the overlay are all set up, else
// 0.
int create_swapchain() {
  VkSurfaceCapabilitiesKHR caps;
  if (vk_failed(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(P.pdev, P.surf, &caps),
                "vkGetPhysicalDeviceSurfaceCapabilitiesKHR(s_pdev, s_surf, &caps)"))
    return 0;
  VkSurfaceFormatKHR fmts[32];
  u32 nf = 32;
  const VkResult fr = vkGetPhysicalDeviceSurfaceFormatsKHR(P.pdev, P.surf, &nf, fmts);
  if (fr != VK_INCOMPLETE && vk_failed(fr, "vkGetPhysicalDeviceSurfaceFormatsKHR(s_pdev, s_surf, &nf, fmts)")) return 0;
  if (nf == 0) return 0;
  // The first format offered is the fallback when BGRA8 UNORM is not listed. The whole entry is
  // taken, because a format is valid only with the colour space it was listed with.
  VkSurfaceFormatKHR fmt = fmts[0];
  for (u32 i = 0; i < nf; ++i)
    if (fmts[i].format == VK_FORMAT_B8G8R8A8_UNORM) {
      fmt = fmts[i];
      break;
    }

  VkExtent2D ext = caps.currentExtent;
  // This special width means that the surface has no size of its own and takes the swapchain's.
  // The size then comes from the window's drawable area in pixels, which can differ from its
  // logical size on high-density displays.
  if (ext.width == 0xFFFFFFFFu) {
    int w = 0, h = 0;
    SDL_Vulkan_GetDrawableSize(P.win, &w, &h);
    ext.width = static_cast<u32>(std::max(w, 0));
    ext.height = static_cast<u32>(std::max(h, 0));
  }
  ext.width = std::clamp(ext.width, caps.minImageExtent.width, caps.maxImageExtent.width);
  ext.height = std::clamp(ext.height, caps.minImageExtent.height, caps.maxImageExtent.height);
  if (ext.width == 0 || ext.height == 0) return 0;  // minimised: keep what there is

  // One image above the minimum, so that acquiring is less likely to wait for the driver. A
  // maximum of 0 means no limit: minimum 2 with maximum 0 gives 3, minimum 2 with maximum 2 gives
  // 2.
  u32 count = caps.minImageCount + 1;
  if (caps.maxImageCount != 0 && count > caps.maxImageCount) count = caps.maxImageCount;

  VkSwapchainCreateInfoKHR sci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  sci.surface = P.surf;
  sci.minImageCount = count;
  sci.imageFormat = fmt.format;
  sci.imageColorSpace = fmt.colorSpace;
  sci.imageExtent = ext;
  sci.imageArrayLayers = 1;
  sci.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  sci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  sci.preTransform = caps.currentTransform;
  sci.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  sci.presentMode = present_mode();
  sci.clipped = VK_TRUE;
  // Null on the first call. On a replacement it lets the driver reuse resources, and the old
  // swapchain still has to be destroyed separately, which happens once the new one exists.
  sci.oldSwapchain = P.swap;
  VkSwapchainKHR made = VK_NULL_HANDLE;
  if (vk_failed(vkCreateSwapchainKHR(P.dev, &sci, nullptr, &made), "vkCreateSwapchainKHR(s_dev, &sci, NULL, &s_swap)"))
    return 0;
  if (P.swap) vkDestroySwapchainKHR(P.dev, P.swap, nullptr);
  P.swap = made;
  P.swap_fmt = fmt.format;
  P.swap_w = ext.width;
  P.swap_h = ext.height;

  // In: the room in swap_img; out: the number of images, which may exceed the count asked for.
  // More than kPresentMaxImages gives VK_INCOMPLETE, which counts as a failure here.
  P.swap_n = kPresentMaxImages;
  if (vk_failed(vkGetSwapchainImagesKHR(P.dev, P.swap, &P.swap_n, P.swap_img),
                "vkGetSwapchainImagesKHR(s_dev, s_swap, &s_swap_n, s_swap_img)")) {
    P.swap_n = 0;
    return 0;
  }
  // There is one semaphore per swapchain image, not per frame slot, and the image count can change
  // with a new swapchain, so the whole set is rebuilt.
  for (VkSemaphore& s : P.sem_done)
    if (s) vkDestroySemaphore(P.dev, s, nullptr), s = VK_NULL_HANDLE;
  VkSemaphoreCreateInfo smi{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  for (u32 i = 0; i < P.swap_n; ++i)
    if (vk_failed(vkCreateSemaphore(P.dev, &smi, nullptr, &P.sem_done[i]),
                  "vkCreateSemaphore(s_dev, &smi, NULL, &s_sem_done[i])"))
      return 0;

  void* images[kPresentMaxImages];
  for (u32 i = 0; i < P.swap_n; ++i) images[i] = reinterpret_cast<void*>(P.swap_img[i]);
  // Last step: the overlay gets the format, size and images of the new swapchain, since anything
  // it built on the old images no longer applies.
  ui_swapchain(static_cast<u32>(P.swap_fmt), P.swap_w, P.swap_h, P.swap_n, images);
  return 1;
}

// The comparison ignores case, so "Dummy" counts too; an unset switch means that a window is
// wanted.
int present_windowless() {
  const char* driver = switch_value(Switch::SDL_VIDEODRIVER);
  return driver && !strcasecmp(driver, "dummy");
}

// Returns 1 only when everything needed to present is ready. After a 0 the caller can still run
// present_shutdown to release what was made.
int present_init(const char* title) {
  if (present_windowless()) {
    std::fprintf(stderr, "[present] SDL_VIDEODRIVER=dummy: no window\n");
    return 0;
  }
  if (char* base = SDL_GetBasePath()) {
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%sgamecontrollerdb.txt", base);
    // The hint is set only if the path fitted: 4095 characters plus the terminator fill the
    // buffer, and a longer result was cut off. SDL reads this hint when the controller subsystem
    // starts, so it must come before SDL_Init.
    if (n >= 0 && n <= 4095) SDL_SetHint(SDL_HINT_GAMECONTROLLERCONFIG_FILE, path);
    SDL_free(base);
  }
  // Face buttons by position (A is the bottom one), whatever the maker prints on them.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "[present] SDL_Init failed: %s\n", SDL_GetError());
    return 0;
  }
  P.win = SDL_CreateWindow(title ? title : "kestrin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                           static_cast<int>(kPresentFbWidth), static_cast<int>(kPresentFbHeight),
                           SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
  if (!P.win) {
    std::fprintf(stderr, "[present] SDL_CreateWindow failed: %s\n", SDL_GetError());
    return 0;
  }
  if (!create_instance()) return 0;
  if (!SDL_Vulkan_CreateSurface(P.win, P.inst, &P.surf)) {
    std::fprintf(stderr, "[present] SDL_Vulkan_CreateSurface failed: %s\n", SDL_GetError());
    return 0;
  }
  if (!choose_device() || !create_device()) return 0;
  for (PresentSlot& s : P.slot)
    if (!create_slot(&s)) return 0;

  const UiInitInfo ui{P.win, P.inst, P.pdev, P.dev, P.queue, P.qfam};
  // The overlay is optional, so a failure is only reported. It is set up before create_swapchain
  // because that function ends by passing it the images.
  if (!ui_init(&ui)) std::fprintf(stderr, "[present] overlay unavailable; F4 does nothing\n");
  if (!create_swapchain()) return 0;

  input_select_pad(INPUT_ANY_PAD);
  std::printf("[present] %ux%u swapchain, gamepad %s\n", P.swap_w, P.swap_h, input_has_gamepad() ? "yes" : "no");
  std::fflush(stdout);
  // Set only after every required step has succeeded; present_is_active and present_gpu_init rely
  // on it.
  P.ready = 1;
  const HostVkDevice device{P.inst, P.pdev, P.dev, P.queue, P.qfam};
  host_vk_publish(&device);
  display_set_window_live(true);
  return 1;
}

int present_gpu_init() {
  if (!P.ready) return 0;
  const char* gpu = switch_value(Switch::KESTRIN_GPU);
  // Only the first character counts, so "0" and "01" both choose the software rasteriser. Unset,
  // empty or anything else tries the GPU.
  if (gpu && gpu[0] == '0') {
    std::printf("[present] KESTRIN_GPU=0: software rasteriser\n");
    std::fflush(stdout);
    return 0;
  }
  // The backend is switched only after its setup succeeded; on failure the one in use stays.
  if (!gegpu_init()) return 0;
  ge_backend_use(&ge_backend_vulkan);
  return 1;
}

int present_is_active() { return P.ready; }

// Undoes present_init in reverse, from any point it reached. Children go before parents:
// swapchain, slots and pool before the device, then surface and messenger before the instance,
// then the window.
void present_shutdown() {
  rumble_stop();
  display_set_window_live(false);
  if (P.dev) {
    // The software rasteriser draws again before the backend's objects go.
    ge_backend_use(&ge_backend_software);
    gegpu_shutdown();
    ui_shutdown();
    // Nothing the GPU may still be using can be destroyed, so all submitted work has to finish
    // before the swapchain, the slots and the semaphores go.
    vkDeviceWaitIdle(P.dev);
    if (P.swap) vkDestroySwapchainKHR(P.dev, P.swap, nullptr);
    for (PresentSlot& s : P.slot) destroy_slot(&s);
    for (VkSemaphore s : P.sem_done)
      if (s) vkDestroySemaphore(P.dev, s, nullptr);
    if (P.pool) vkDestroyCommandPool(P.dev, P.pool, nullptr);
    vkDestroyDevice(P.dev, nullptr);
  }
  // A failed start may have left a surface, an instance and a window: they go too.
  if (P.surf) vkDestroySurfaceKHR(P.inst, P.surf, nullptr);
  if (P.dbg) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(P.inst, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(P.inst, P.dbg, nullptr);
  }
  if (P.inst) vkDestroyInstance(P.inst, nullptr);
  // Taken while the handles are still set. SDL_WasInit below adds the case where SDL started but
  // no window could be made; a windowless run that never started SDL does not quit it.
  const bool had_sdl = P.win != nullptr || P.dev != VK_NULL_HANDLE;
  // The device is already destroyed, but P.dev keeps its old value until the reset below and
  // serves only as a flag: the bindings are saved if the start got as far as a device.
  if (P.dev) input_bindings_save();
  // Controllers are closed while SDL is still running, as their handles do not outlive SDL_Quit.
  input_poll_close();
  if (P.win) SDL_DestroyWindow(P.win);
  if (had_sdl || SDL_WasInit(SDL_INIT_VIDEO)) SDL_Quit();
  // Clears every handle and the ready flag, so a second shutdown finds nothing to destroy and
  // present_init can start afresh.
  P = Presenter{};
  host_vk_publish(nullptr);
  g_vk_max_aniso = 1.0f;
}
