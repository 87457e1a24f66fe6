// CPU time per frame of the Vulkan GE backend on the GE benchmark frame (ge_bench_frame.h: two
// clears, 20,000 lit textured triangles, 300 sprites), beside the software GE on the same
// frame as the baseline. Reports draw batches and submissions per frame. Runs on the first
// Vulkan device (VK_ICD_FILENAMES picks it).
#include <benchmark/benchmark.h>
#include <vulkan/vulkan.h>

#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/diag/ge_bench_frame.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/vulkan/gegpu.h"
#include "runtime/ge/vulkan/gegpu_internal.h"

namespace {

using namespace ge_bench_frame;

bool make_device(HostVkDevice* vk) {
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.apiVersion = VK_MAKE_API_VERSION(0, 1, 1, 0);
  VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ici.pApplicationInfo = &app;
  if (vkCreateInstance(&ici, nullptr, &vk->instance) != VK_SUCCESS) return false;
  u32 n = 1;
  const VkResult r = vkEnumeratePhysicalDevices(vk->instance, &n, &vk->physical_device);
  if ((r != VK_SUCCESS && r != VK_INCOMPLETE) || !n) return false;
  u32 nq = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(vk->physical_device, &nq, nullptr);
  std::vector<VkQueueFamilyProperties> q(nq);
  vkGetPhysicalDeviceQueueFamilyProperties(vk->physical_device, &nq, q.data());
  vk->queue_family = nq;
  for (u32 i = 0; i < nq && vk->queue_family == nq; ++i)
    if (q[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) vk->queue_family = i;
  if (vk->queue_family == nq) return false;
  const f32 prio = 1.0f;
  VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  qci.queueFamilyIndex = vk->queue_family;
  qci.queueCount = 1;
  qci.pQueuePriorities = &prio;
  VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &qci;
  if (vkCreateDevice(vk->physical_device, &dci, nullptr, &vk->device) != VK_SUCCESS) return false;
  vkGetDeviceQueue(vk->device, vk->queue_family, 0, &vk->queue);
  return true;
}

void BM_SoftwareFrame(benchmark::State& state) {
  u8* ram = guest_ram_init();
  build_scene(ram);
  setup_state(ram);
  ge_backend_use(nullptr);
  for (auto _ : state) draw_frame();
}
BENCHMARK(BM_SoftwareFrame)->Unit(benchmark::kMillisecond);

// The same frame through the backend: CPU time of the front end and the backend, with the
// frame submitted and finished before the next begins (one frame in flight, as at a present).
void BM_GpuFrame(benchmark::State& state) {
  static HostVkDevice vk{};
  static const bool have = make_device(&vk);
  if (!have) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  u8* ram = guest_ram_init();
  build_scene(ram);
  setup_state(ram);
  if (!gegpu_init_on(vk)) {
    state.SkipWithError("backend start-up failed");
    return;
  }
  ge_backend_use(&ge_backend_vulkan);
  Gegpu& G = g_gegpu;
  draw_frame();  // pipelines and textures are made once
  gegpu_flush(nullptr);
  gpu_wait_id(G.submit_id);
  const u64 batches0 = G.cnt_batches, submits0 = G.cnt_submit;
  for (auto _ : state) {
    draw_frame();
    gegpu_flush(nullptr);
    gpu_wait_id(G.submit_id);
  }
  const f64 frames = static_cast<f64>(state.iterations());
  state.counters["batches/frame"] = static_cast<f64>(G.cnt_batches - batches0) / frames;
  state.counters["submits/frame"] = static_cast<f64>(G.cnt_submit - submits0) / frames;
  state.counters["pipelines"] = G.pipe_n;
  ge_backend_use(nullptr);
  gegpu_shutdown();
}
BENCHMARK(BM_GpuFrame)->Unit(benchmark::kMillisecond);

}  // namespace
