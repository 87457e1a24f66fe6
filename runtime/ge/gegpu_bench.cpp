// CPU time per frame of the Vulkan GE backend on a frame like the software rasteriser's
// benchmark frame: 2 clears, about 20,000 lit (Gouraud) textured, depth-tested triangles in
// runs of 100 per texture, and 300 textured sprites. Reports draw batches and submissions per
// frame. Runs on the first Vulkan device (VK_ICD_FILENAMES picks it).
#include <benchmark/benchmark.h>
#include <vulkan/vulkan.h>

#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/ge_state.h"
#include "runtime/ge/ge_texture.h"
#include "runtime/ge/gegpu.h"
#include "runtime/ge/gegpu_internal.h"

namespace {

// Creates a bare Vulkan device once, hands it to the backend and times a fixed synthetic frame
// sent through the GpuHooks table. frame() writes the global ge state directly and raises
// g_ge_state_gen after each change, then passes ready-made screen vertices to the hooks, so the
// primitive front end takes no part in the timing. BM_GpuFrame prepares guest memory and state
// before it starts the backend, and runs one untimed frame before it measures.
constexpr u32 kTexBase = 0x08900000;
constexpr int kTextures = 8;

bool make_device(PresentVk* vk) {
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.apiVersion = VK_MAKE_API_VERSION(0, 1, 1, 0);
  VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ici.pApplicationInfo = &app;
  if (vkCreateInstance(&ici, nullptr, &vk->instance) != VK_SUCCESS) return false;
  // There is room for one device only: with several present the call returns VK_INCOMPLETE, which
  // still fills in the first and so counts as success.
  u32 n = 1;
  const VkResult r = vkEnumeratePhysicalDevices(vk->instance, &n, &vk->physical_device);
  if ((r != VK_SUCCESS && r != VK_INCOMPLETE) || !n) return false;
  u32 nq = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(vk->physical_device, &nq, nullptr);
  std::vector<VkQueueFamilyProperties> q(nq);
  vkGetPhysicalDeviceQueueFamilyProperties(vk->physical_device, &nq, q.data());
  // nq is one past the last valid index and stands for "not found"; the loop ends at the first
  // graphics family because the value then differs from nq.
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

GeScreenVertex vtx(f32 x, f32 y, f32 z, f32 u, f32 v, s32 shade) {
  GeScreenVertex p{};
  p.x = x;
  p.y = y;
  p.z = z;
  p.q = 0.5f;
  // Transformed vertices carry u and v already multiplied by q: texel 32 goes in as 16 with q 0.5.
  p.u = u * p.q;
  p.v = v * p.q;
  p.fog = 1.0f;
  p.r = shade;
  p.g = 255 - shade;
  p.b = 128;
  p.a = 255;
  return p;
}

void set_texture(int i) {
  ge.tex_enable = 1;
  // Each texture takes 64 x 64 x 4 = 0x4000 bytes, so texture 1 starts at 0x08904000.
  ge.tex_addr = kTexBase + static_cast<u32>(i) * 64 * 64 * 4;
  ge.tex_format = kTex8888;
  ge.tex_width = ge.tex_height = ge.tex_bufw = 64;
  ge.tex_func = 0x100;
  ge.tex_filter = i & 1;
  ++g_ge_state_gen;
}

void frame(const GpuHooks& h) {
  // Two clears: colour and depth, then colour only.
  for (u32 word : {0x700u, 0x100u}) {
    ge.clear_mode = 1;
    ge.clear_word = word;
    ++g_ge_state_gen;
    const GeScreenVertex a = vtx(0, 0, 0, 0, 0, 0), b = vtx(480, 272, 0, 0, 0, 0);
    h.sprite(&a, &b, 0);
  }
  ge.clear_mode = 0;
  ge.z_test_enable = 1;
  ge.z_func = 7;
  ++g_ge_state_gen;
  // A mesh of small triangles in rows across the screen.
  int t = 0;
  for (int run = 0; run < 200; ++run) {
    set_texture(run % kTextures);
    for (int k = 0; k < 100; ++k, ++t) {
      // The division comes before the multiplication, so y rises 3 pixels every 66 triangles: t =
      // 100 gives x 240 and y 3. The remainders are at most 459 and 249, which keeps the corners
      // at +12 and +14 inside 480 x 272.
      const f32 x = static_cast<f32>((t * 7) % 460), y = static_cast<f32>((t / 66 * 3) % 250);
      const s32 shade = (t * 13) & 255;
      const GeScreenVertex a = vtx(x, y, 1000 + t % 500, 0, 0, shade);
      const GeScreenVertex b = vtx(x + 12, y + 2, 1200, 32, 0, 255 - shade);
      const GeScreenVertex c = vtx(x + 4, y + 14, 1100, 0, 32, shade / 2);
      h.triangle(&a, &b, &c, 1);
    }
  }
  // 300 sprites (HUD and text).
  ge.z_test_enable = 0;
  ++g_ge_state_gen;
  set_texture(0);
  for (int s = 0; s < 300; ++s) {
    const f32 x = static_cast<f32>((s * 23) % 464), y = static_cast<f32>((s * 11) % 256);
    GeScreenVertex a = vtx(x, y, 0, 0, 0, 255), b = vtx(x + 16, y + 16, 0, 16, 16, 255);
    a.q = b.q = 1.0f;  // through mode: texels as they are
    // vtx() halved these to 8 for its q of 0.5; with q 1 the far corner needs the full 16.
    b.u = b.v = 16;
    h.sprite(&a, &b, 0);
  }
  gegpu_flush(nullptr);
}

void BM_GpuFrame(benchmark::State& state) {
  static PresentVk vk{};
  // Google Benchmark may call this function several times while it settles the iteration count;
  // the statics keep one device across those calls, while the backend is started and shut down in
  // each.
  static bool have = make_device(&vk);
  if (!have) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  u8* ram = guest_ram_init();
  for (u32 i = 0; i < kTextures * 64 * 64; ++i) store<u32>(ram, kTexBase + i * 4, 0xFF000000u | i * 2654435761u);
  ge_set_ram(ram);
  // The reset must come before the fields below, or it would overwrite them.
  ge_state_reset();
  ge.fb_ptr = 0;
  ge.fb_width = 512;
  ge.fb_format = 3;
  ge.z_ptr = 0x110000;
  ge.z_width = 512;
  ++g_ge_state_gen;
  if (!gegpu_init_on(vk)) {
    state.SkipWithError("backend start-up failed");
    return;
  }
  const GpuHooks& h = *ge_gpu_hooks();
  frame(h);  // pipelines and textures made once
  gpu_wait_id(g_gegpu.submit_id);
  // Taken after the warm-up frame, so that its batches and submissions stay out of the per-frame
  // averages.
  const u64 batches0 = g_gegpu.cnt_batches, submits0 = g_gegpu.cnt_submit;
  for (auto _ : state) {
    frame(h);
    gpu_wait_id(g_gegpu.submit_id);  // one frame in flight at most, as at a present
  }
  const f64 frames = static_cast<f64>(state.iterations());
  state.counters["batches/frame"] = static_cast<f64>(g_gegpu.cnt_batches - batches0) / frames;
  state.counters["submits/frame"] = static_cast<f64>(g_gegpu.cnt_submit - submits0) / frames;
  state.counters["tris/frame"] = 20000;
  gegpu_shutdown();
}
BENCHMARK(BM_GpuFrame)->Unit(benchmark::kMillisecond);

}  // namespace
