/*
 * Makes one Vulkan device per process and lends it to each backend test, which starts the backend
 * in SetUp and stops it in TearDown. Messages from the validation layer gather in one string
 * shared by the whole process; TearDown empties it and fails the test if anything was there. Tests
 * write guest memory and `g_ge`, draw, then call `read_back` before looking at pixels.
 */
#include "tests/ge/vulkan/gegpu_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string s_vk_log;

// Returning VK_FALSE lets the Vulkan call that caused the message carry on, so the misuse shows up
// as logged text and not as a failed call.
VKAPI_ATTR VkBool32 VKAPI_CALL on_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                          VkDebugUtilsMessageTypeFlagsEXT,
                                          const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
  s_vk_log += (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) ? "[vk error] " : "[vk warn] ";
  s_vk_log += data && data->pMessage ? data->pMessage : "(no message)";
  s_vk_log += "\n";
  return VK_FALSE;
}

// The first enumeration only fetches the count, the second fills the vector sized from it.
bool has_layer(const char* name) {
  u32 n = 0;
  vkEnumerateInstanceLayerProperties(&n, nullptr);
  std::vector<VkLayerProperties> layers(n);
  vkEnumerateInstanceLayerProperties(&n, layers.data());
  for (const VkLayerProperties& l : layers)
    if (!std::strcmp(l.layerName, name)) return true;
  return false;
}

// On failure the result carries a null `device` and a reason in `why`; callers test `device`, so
// each early return must leave it null.
TestVk make_device() {
  TestVk t;
  const char* layer = "VK_LAYER_KHRONOS_validation";
  t.validated = has_layer(layer);
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "kestrin tests";
  app.apiVersion = VK_MAKE_API_VERSION(0, 1, 1, 0);
  const VkValidationFeatureEnableEXT sync = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
  VkValidationFeaturesEXT features{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
  features.enabledValidationFeatureCount = 1;
  features.pEnabledValidationFeatures = &sync;
  VkDebugUtilsMessengerCreateInfoEXT dci{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  dci.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  dci.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
  dci.pfnUserCallback = on_message;
  const char* ext = VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
  VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ici.pApplicationInfo = &app;
  if (t.validated) {
    // The chain runs from the instance info to the features to the messenger info. Having the
    // messenger info here reports problems inside vkCreateInstance itself, before the messenger
    // created below exists.
    features.pNext = &dci;
    ici.pNext = &features;
    ici.enabledLayerCount = 1;
    ici.ppEnabledLayerNames = &layer;
    ici.enabledExtensionCount = 1;
    ici.ppEnabledExtensionNames = &ext;
  }
  if (vkCreateInstance(&ici, nullptr, &t.vk.instance) != VK_SUCCESS) {
    t.why = "no Vulkan instance";
    return t;
  }
  if (t.validated) {
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(t.vk.instance, "vkCreateDebugUtilsMessengerEXT"));
    VkDebugUtilsMessengerEXT messenger;
    if (create) create(t.vk.instance, &dci, nullptr, &messenger);
  }
  // Room for one device only: the first one listed is used, and VK_INCOMPLETE just means that
  // there are more.
  u32 n = 1;
  VkPhysicalDevice pdev = VK_NULL_HANDLE;
  const VkResult r = vkEnumeratePhysicalDevices(t.vk.instance, &n, &pdev);
  if ((r != VK_SUCCESS && r != VK_INCOMPLETE) || n == 0) {
    t.why = "no Vulkan device";
    return t;
  }
  u32 nq = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(pdev, &nq, nullptr);
  std::vector<VkQueueFamilyProperties> q(nq);
  vkGetPhysicalDeviceQueueFamilyProperties(pdev, &nq, q.data());
  // `nq` is one past the last family and stands for "none found"; the loop stops at the first
  // graphics family.
  u32 fam = nq;
  for (u32 i = 0; i < nq && fam == nq; ++i)
    if (q[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) fam = i;
  if (fam == nq) {
    t.why = "no graphics queue";
    return t;
  }
  const f32 prio = 1.0f;
  VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  qci.queueFamilyIndex = fam;
  qci.queueCount = 1;
  qci.pQueuePriorities = &prio;
  VkDeviceCreateInfo dci2{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  dci2.queueCreateInfoCount = 1;
  dci2.pQueueCreateInfos = &qci;
  if (vkCreateDevice(pdev, &dci2, nullptr, &t.vk.device) != VK_SUCCESS) {
    t.why = "vkCreateDevice failed";
    t.vk.device = VK_NULL_HANDLE;
    return t;
  }
  t.vk.physical_device = pdev;
  vkGetDeviceQueue(t.vk.device, fam, 0, &t.vk.queue);
  t.vk.queue_family = fam;
  return t;
}

}  // namespace

// The static local runs `make_device` once, so a failed attempt is remembered too and later tests
// skip with the same reason.
const TestVk& test_vk() {
  static const TestVk t = make_device();
  return t;
}

std::string test_vk_take_log() {
  std::string s;
  s.swap(s_vk_log);
  return s;
}

::testing::AssertionResult near_rgba(u32 a, u32 b, int tol) {
  for (int i = 0; i < 32; i += 8) {
    const int ca = static_cast<int>((a >> i) & 0xFF), cb = static_cast<int>((b >> i) & 0xFF);
    // The channels are signed ints, so both differences are needed: with tol 1, 0x80 against 0x7F
    // passes and 0x80 against 0x7E fails. The first channel out of range ends the comparison.
    if (ca - cb > tol || cb - ca > tol) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%08x vs %08x (tolerance %d per channel)", a, b, tol);
      return ::testing::AssertionFailure() << buf;
    }
  }
  return ::testing::AssertionSuccess();
}

int gpu_start(const HostVkDevice& vk) {
  if (!gegpu_init_on(vk)) return 0;
  ge_backend_use(&ge_backend_vulkan);
  return 1;
}

void gpu_stop() {
  ge_backend_use(nullptr);
  gegpu_shutdown();
}

void GpuTest::SetUp() {
  const TestVk& t = test_vk();
  if (!t.vk.device) GTEST_SKIP() << t.why;
  ge_set_ram(m.ram);
  ge_state_reset();
  ge_texture_reset();
  ge_backend_use(nullptr);
  g_ge.fb_ptr = kFb;
  g_ge.fb_width = 512;
  g_ge.fb_format = 3;
  g_ge.z_ptr = kZb;
  g_ge.z_width = 512;
  touched();
  // An ASSERT inside the lambda leaves only the lambda, so the check after it is what stops SetUp
  // when the backend did not start.
  log_ = capture_stderr([&] { ASSERT_EQ(gpu_start(t.vk), 1); });
  ASSERT_FALSE(ge_backend_is_software());
}

void GpuTest::TearDown() {
  // TearDown also runs after a skipped SetUp, when no backend was started.
  if (!test_vk().vk.device) return;
  gpu_stop();
  EXPECT_TRUE(ge_backend_is_software());
  // Taken after `gpu_stop`, so that messages from the backend's shutdown count against this test
  // as well.
  const std::string said = test_vk_take_log();
  EXPECT_TRUE(said.empty()) << said;
}

// A failed ASSERT here returns to the test body, which then goes on to its own pixel checks.
void GpuTest::read_back() {
  gegpu_flush(nullptr);
  RenderTarget* t = target_containing(kFb);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(target_readback_rows(t, 0, 272), 1);
}

void GpuTest::texture(const u32* texels, u32 w, u32 h, u32 func, u32 filter) {
  // Texels are stored without row padding, which is why `tex_bufw` equals `w` below.
  for (u32 i = 0; i < w * h; ++i) m.poke<u32>(kTex + i * 4, texels[i]);
  g_ge.tex_enable = 1;
  g_ge.tex_addr = kTex;
  g_ge.tex_format = kTex8888;
  g_ge.tex_width = w;
  g_ge.tex_height = h;
  g_ge.tex_bufw = w;
  g_ge.tex_func = func;
  g_ge.tex_filter = filter;
  g_ge.tex_wrap = 0x101;
  touched();
}
