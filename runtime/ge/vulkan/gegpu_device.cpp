// The Vulkan GE backend's start-up on the presenter's device, the objects it keeps for the
// whole run, the pipeline cache keyed by PipelineKey, and shutdown.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/ge/frontend/ge_env.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/texture/texture_pack.h"
#include "runtime/ge/vulkan/gegpu.h"
#include "runtime/ge/vulkan/gegpu_internal.h"
#include "runtime/ge/vulkan/gegpu_shaders.h"
#include "runtime/ge/vulkan/gegpu_texture.h"
#include "runtime/platform/switches.h"

// Creates, hands out and tears down the Vulkan objects of the GE backend on a device that it
// borrows and never destroys. All state sits in this one global, which the helpers reach through
// the alias G. gegpu_init_on clears it, runs the make_* steps in dependency order and sets ready
// last; if a step fails, destroy_all releases whatever exists by then. Pipelines are the
// exception, built on demand by pipeline_for and kept until shutdown. gegpu_shutdown submits
// pending work and waits for it before anything is destroyed.
Gegpu g_gegpu;

namespace {

Gegpu& G = g_gegpu;

// The first memory type allowed by `bits` that has every property of `want`.
bool find_memory(u32 bits, VkMemoryPropertyFlags want, u32* index) {
  VkPhysicalDeviceMemoryProperties props;
  vkGetPhysicalDeviceMemoryProperties(G.pdev, &props);
  // For example, with bits 0b0110 and want 0x6 (host visible 0x2 plus coherent 0x4), type 0 is not
  // allowed, type 1 with flags 0x2 fails the mask test, and type 2 with flags 0x6 is chosen.
  for (u32 i = 0; i < props.memoryTypeCount; ++i)
    if ((bits & (1u << i)) && (props.memoryTypes[i].propertyFlags & want) == want) {
      *index = i;
      return true;
    }
  return false;
}

// Gives each of the kGpuRing slots one primary command buffer and one fence. On failure the
// objects already made stay in G for destroy_all to release.
bool make_ring() {
  VkCommandPoolCreateInfo cpi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // Lets each command buffer be reset on its own, so one slot can be recorded again while others
  // are still executing.
  cpi.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  cpi.queueFamilyIndex = G.qfam;
  if (gpu_failed(vkCreateCommandPool(G.dev, &cpi, nullptr, &G.pool), "vkCreateCommandPool(s_dev, &cpi, NULL, &s_pool)"))
    return false;
  VkCommandBufferAllocateInfo cbi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  cbi.commandPool = G.pool;
  cbi.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  cbi.commandBufferCount = kGpuRing;
  VkCommandBuffer cbs[kGpuRing];
  if (gpu_failed(vkAllocateCommandBuffers(G.dev, &cbi, cbs), "vkAllocateCommandBuffers(s_dev, &cbi, cbs)"))
    return false;
  for (int i = 0; i < kGpuRing; ++i) {
    G.ring[i].cmd = cbs[i];
    // No signalled flag is set, so a fence signals only after its slot has been submitted; waiting
    // on a slot that was never submitted would not complete.
    VkFenceCreateInfo fci{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (gpu_failed(vkCreateFence(G.dev, &fci, nullptr, &G.ring[i].fence),
                   "vkCreateFence(s_dev, &fci, NULL, &s_ring[i].fence)"))
      return false;
  }
  return true;
}

// One render pass serves every pipeline: an RGBA8 colour attachment and a D16 depth attachment,
// single-sampled. Images and framebuffers used with it must match these formats.
bool make_render_pass() {
  VkAttachmentDescription att[2]{};
  att[0].format = VK_FORMAT_R8G8B8A8_UNORM;
  // The image must already be in the attachment layout when the pass begins, but the pass leaves
  // it ready for sampling. Drawing to the same target again therefore needs a transition back
  // first.
  att[0].initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  att[0].finalLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  att[1].format = VK_FORMAT_D16_UNORM;
  att[1].initialLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  att[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  for (VkAttachmentDescription& a : att) {
    a.samples = VK_SAMPLE_COUNT_1_BIT;
    // Load and store keep the earlier contents, so a target can be drawn over several passes.
    // Clearing has to be done by other means, as the pass itself never clears.
    a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  }
  VkAttachmentReference colour{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkAttachmentReference depth{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sub{};
  sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sub.colorAttachmentCount = 1;
  sub.pColorAttachments = &colour;
  sub.pDepthStencilAttachment = &depth;
  VkSubpassDependency dep[2]{};
  // Makes earlier writes of any kind, such as copies or previous passes, finish and become visible
  // before this pass tests depth or touches colour.
  dep[0].srcSubpass = VK_SUBPASS_EXTERNAL;
  dep[0].dstSubpass = 0;
  dep[0].srcStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  dep[0].dstStageMask = VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dep[0].srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  dep[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
                         VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  // The matching barrier on the way out: colour and depth writes become visible to whatever
  // follows, including sampling the target or copying from it.
  dep[1].srcSubpass = 0;
  dep[1].dstSubpass = VK_SUBPASS_EXTERNAL;
  dep[1].srcStageMask = VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dep[1].dstStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  dep[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  dep[1].dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  VkRenderPassCreateInfo rpc{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  rpc.attachmentCount = 2;
  rpc.pAttachments = att;
  rpc.subpassCount = 1;
  rpc.pSubpasses = &sub;
  rpc.dependencyCount = 2;
  rpc.pDependencies = dep;
  return !gpu_failed(vkCreateRenderPass(G.dev, &rpc, nullptr, &G.rp), "vkCreateRenderPass(s_dev, &rpc, NULL, &s_rp)");
}

// Makes the single-texture set layout, the two descriptor pools and the pipeline layout. It must
// run before make_white, make_snapshot and any pipeline_for call, which use these.
bool make_layouts() {
  VkDescriptorSetLayoutBinding b{};
  b.binding = 0;
  b.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  b.descriptorCount = 1;
  b.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
  VkDescriptorSetLayoutCreateInfo dlc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  dlc.bindingCount = 1;
  dlc.pBindings = &b;
  if (gpu_failed(vkCreateDescriptorSetLayout(G.dev, &dlc, nullptr, &G.dlayout),
                 "vkCreateDescriptorSetLayout(s_dev, &dlc, NULL, &s_dlayout)"))
    return false;

  VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1024};
  VkDescriptorPoolCreateInfo dpc{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  // Sets can be freed one at a time and their room used again, instead of only by resetting the
  // whole pool. The flag stays set for the second pool, since dpc is reused.
  dpc.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  dpc.maxSets = 1024;
  dpc.poolSizeCount = 1;
  dpc.pPoolSizes = &size;
  if (gpu_failed(vkCreateDescriptorPool(G.dev, &dpc, nullptr, &G.dpool_tex),
                 "vkCreateDescriptorPool(s_dev, &dpc, NULL, &s_dpool_tex)"))
    return false;
  // Two sets per render target, the white set and the two snapshot sets.
  size.descriptorCount = 2 * kGpuTargets + 3;
  // dpc still points at size, so the count changed just above applies here too. Each set holds one
  // combined image sampler, so both numbers must stay equal; another permanent set means raising
  // both.
  dpc.maxSets = 2 * kGpuTargets + 3;
  if (gpu_failed(vkCreateDescriptorPool(G.dev, &dpc, nullptr, &G.dpool_fix),
                 "vkCreateDescriptorPool(s_dev, &dpc, NULL, &s_dpool_fix)"))
    return false;

  // Only the fragment stage sees the push constants, so vkCmdPushConstants must name that stage,
  // and the range grows with GpuPush. The struct's layout has to match the block in the fragment
  // shader.
  VkPushConstantRange push{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(GpuPush)};
  VkPipelineLayoutCreateInfo plc{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  plc.setLayoutCount = 1;
  plc.pSetLayouts = &G.dlayout;
  plc.pushConstantRangeCount = 1;
  plc.pPushConstantRanges = &push;
  return !gpu_failed(vkCreatePipelineLayout(G.dev, &plc, nullptr, &G.playout),
                     "vkCreatePipelineLayout(s_dev, &plc, NULL, &s_playout)");
}

bool make_shaders() {
  VkShaderModuleCreateInfo smc{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  smc.codeSize = k_vert_spv_size;
  smc.pCode = k_vert_spv;
  if (gpu_failed(vkCreateShaderModule(G.dev, &smc, nullptr, &G.vs), "vkCreateShaderModule(s_dev, &smc, NULL, &s_vs)"))
    return false;
  smc.codeSize = k_frag_spv_size;
  smc.pCode = k_frag_spv;
  return !gpu_failed(vkCreateShaderModule(G.dev, &smc, nullptr, &G.fs),
                     "vkCreateShaderModule(s_dev, &smc, NULL, &s_fs)");
}

// Settings for sampling images with a single level: clamping at the edges stops a filtered sample
// from wrapping to the opposite side, and both LOD limits at 0 hold it to the base level.
VkSamplerCreateInfo target_sampler(VkFilter filter) {
  VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  sci.magFilter = filter;
  sci.minFilter = filter;
  sci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  sci.addressModeU = sci.addressModeV = sci.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  sci.minLod = 0.0f;
  sci.maxLod = 0.0f;
  return sci;
}

bool make_samplers() {
  VkSamplerCreateInfo sci = target_sampler(VK_FILTER_NEAREST);
  if (gpu_failed(vkCreateSampler(G.dev, &sci, nullptr, &G.smp_n), "vkCreateSampler(s_dev, &sci, NULL, &s_smp_n)"))
    return false;
  sci = target_sampler(VK_FILTER_LINEAR);
  return !gpu_failed(vkCreateSampler(G.dev, &sci, nullptr, &G.smp_l), "vkCreateSampler(s_dev, &sci, NULL, &s_smp_l)");
}

// Makes a 1x1 opaque white texture with its own view, sampler and permanent descriptor set. All
// four bytes are 0xFF, so the channel order of the texel does not matter.
bool make_white() {
  if (!make_image_mip(1, 1, 1, VK_FORMAT_R8G8B8A8_UNORM,
                      VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                      &G.white, &G.white_m))
    return false;
  const u32 texel = 0xFFFFFFFFu;
  const TexLevel level{&texel, 1, 1};
  // The upload comes before the descriptor is written, and the set declares the shader-read
  // layout, so the image must be in that layout by the time it is sampled.
  if (!tex_upload(G.white, &level, 1, 1)) return false;
  if (!make_view_mip(G.white, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT, 1, &G.white_view)) return false;
  VkSamplerCreateInfo wsci = target_sampler(VK_FILTER_NEAREST);
  if (gpu_failed(vkCreateSampler(G.dev, &wsci, nullptr, &G.white_smp),
                 "vkCreateSampler(s_dev, &wsci, NULL, &s_white_smp)"))
    return false;
  G.white_set = make_descriptor(G.white_view, G.white_smp, G.dpool_fix);
  return G.white_set != VK_NULL_HANDLE;
}

// Makes one target-sized image that can be copied into and sampled, with two descriptor sets over
// the same view: snap_n for nearest and snap_l for linear filtering. Needs the samplers and the
// fixed pool to exist.
bool make_snapshot() {
  if (!make_image_mip(kGpuTargetW, kGpuTargetH, 1, VK_FORMAT_R8G8B8A8_UNORM,
                      VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, &G.snapimg, &G.snap_m))
    return false;
  if (!make_view(G.snapimg, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT, &G.snap_view)) return false;
  // Records the layout the image is really in. A new image is undefined, and the first barrier has
  // to start from that.
  G.snap_layout = VK_IMAGE_LAYOUT_UNDEFINED;
  G.snap_n = make_descriptor(G.snap_view, G.smp_n, G.dpool_fix);
  G.snap_l = make_descriptor(G.snap_view, G.smp_l, G.dpool_fix);
  return G.snap_n != VK_NULL_HANDLE && G.snap_l != VK_NULL_HANDLE;
}

void destroy_buffer(VkBuffer* buf, VkDeviceMemory* mem) {
  if (*buf) vkDestroyBuffer(G.dev, *buf, nullptr);
  if (*mem) vkFreeMemory(G.dev, *mem, nullptr);  // unmaps as well
  *buf = VK_NULL_HANDLE;
  *mem = VK_NULL_HANDLE;
}

// Releases the view before the image and the image before its memory. view may be null for an
// image without one; handles are cleared so that a second call does nothing.
void destroy_image(VkImage* img, VkDeviceMemory* mem, VkImageView* view) {
  if (view && *view) vkDestroyImageView(G.dev, *view, nullptr);
  if (*img) vkDestroyImage(G.dev, *img, nullptr);
  if (*mem) vkFreeMemory(G.dev, *mem, nullptr);
  if (view) *view = VK_NULL_HANDLE;
  *img = VK_NULL_HANDLE;
  *mem = VK_NULL_HANDLE;
}

// Everything the backend made, in reverse order; safe on a partial start-up.
void destroy_all() {
  // No device means nothing was made, or that an earlier call already reset G.
  if (!G.dev) return;
  // Vulkan forbids destroying objects that the GPU is still using. A failed start-up reaches this
  // point without the wait that gegpu_shutdown does, so the wait belongs here as well.
  vkDeviceWaitIdle(G.dev);
  // The texture cache and the targets go first, while the descriptor pools and the device handle
  // in G are still valid.
  tex_cache_free_all();
  for (RenderTarget& t : G.tgts) target_destroy(&t);
  for (DepthTarget& d : G.deps) depth_destroy(&d);
  // Only the first pipe_n entries hold pipelines, because pipeline_for adds an entry only after
  // creation has succeeded.
  for (int i = 0; i < G.pipe_n; ++i) vkDestroyPipeline(G.dev, G.pipes[i].pipe, nullptr);
  G.pipe_n = 0;
  destroy_image(&G.snapimg, &G.snap_m, &G.snap_view);
  if (G.white_smp) vkDestroySampler(G.dev, G.white_smp, nullptr);
  destroy_image(&G.white, &G.white_m, &G.white_view);
  if (G.smp_n) vkDestroySampler(G.dev, G.smp_n, nullptr);
  if (G.smp_l) vkDestroySampler(G.dev, G.smp_l, nullptr);
  for (GpuBuffer& x : G.xfer) destroy_buffer(&x.buf, &x.mem);
  destroy_buffer(&G.vbuf, &G.vbuf_m);
  // These arrays are null if start-up stopped before allocating them, and delete[] accepts null.
  delete[] G.vstage;
  delete[] G.batch;
  delete[] G.pxscratch;
  // Destroying a pool frees its remaining sets, so white_set, snap_n and snap_l need no separate
  // release.
  if (G.dpool_tex) vkDestroyDescriptorPool(G.dev, G.dpool_tex, nullptr);
  if (G.dpool_fix) vkDestroyDescriptorPool(G.dev, G.dpool_fix, nullptr);
  if (G.playout) vkDestroyPipelineLayout(G.dev, G.playout, nullptr);
  if (G.dlayout) vkDestroyDescriptorSetLayout(G.dev, G.dlayout, nullptr);
  if (G.vs) vkDestroyShaderModule(G.dev, G.vs, nullptr);
  if (G.fs) vkDestroyShaderModule(G.dev, G.fs, nullptr);
  if (G.rp) vkDestroyRenderPass(G.dev, G.rp, nullptr);
  for (GpuSlot& s : G.ring)
    if (s.fence) vkDestroyFence(G.dev, s.fence, nullptr);
  // Frees the ring's command buffers along with the pool.
  if (G.pool) vkDestroyCommandPool(G.dev, G.pool, nullptr);
  // Drops the borrowed device and queue without destroying them, since they belong to the caller
  // of gegpu_init_on, and clears every stale handle.
  G = Gegpu{};
}

}  // namespace

// Returns true and logs for anything but VK_SUCCESS, including positive status codes such as
// VK_INCOMPLETE. Do not use it for calls where such a code is acceptable. The call text is only
// for the log.
bool gpu_failed(VkResult r, const char* call) {
  if (r == VK_SUCCESS) return false;
  std::fprintf(stderr, "gegpu: %s failed: %d\n", call, static_cast<int>(r));
  return true;
}

// Returns 1 on success and 0 on failure. buf and mem are filled in as each step succeeds, so after
// a failure they may hold live handles that the caller must release. Pass a null map to leave the
// memory unmapped.
int make_buffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer* buf, VkDeviceMemory* mem, void** map) {
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bci.size = size;
  bci.usage = usage;
  bci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (gpu_failed(vkCreateBuffer(G.dev, &bci, nullptr, buf), "vkCreateBuffer(s_dev, &bci, NULL, buf)")) return 0;
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(G.dev, *buf, &req);
  VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  // The required size can be larger than the requested one because of alignment, so allocate what
  // the driver reports.
  mai.allocationSize = req.size;
  // Coherent memory lets the CPU and GPU see each other's writes without explicit flush or
  // invalidate calls.
  if (!find_memory(req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                   &mai.memoryTypeIndex)) {
    // Nothing was allocated here; this reports the lack of a suitable memory type in the same form
    // as a failed allocation.
    gpu_failed(VK_ERROR_OUT_OF_DEVICE_MEMORY, "vkAllocateMemory(s_dev, &mai, NULL, mem)");
    return 0;
  }
  if (gpu_failed(vkAllocateMemory(G.dev, &mai, nullptr, mem), "vkAllocateMemory(s_dev, &mai, NULL, mem)")) return 0;
  if (gpu_failed(vkBindBufferMemory(G.dev, *buf, *mem, 0), "vkBindBufferMemory(s_dev, *buf, *mem, 0)")) return 0;
  if (map && gpu_failed(vkMapMemory(G.dev, *mem, 0, VK_WHOLE_SIZE, 0, map),
                        "vkMapMemory(s_dev, *mem, 0, VK_WHOLE_SIZE, 0, map)"))
    return 0;
  return 1;
}

// Makes a 2D image in device-local memory, with the same return values and the same duty to
// release after a failure as make_buffer. Its contents start undefined, so it needs a layout
// transition before use.
int make_image_mip(u32 w, u32 h, u32 levels, VkFormat format, VkImageUsageFlags usage, VkImage* img,
                   VkDeviceMemory* mem) {
  VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  ici.imageType = VK_IMAGE_TYPE_2D;
  ici.format = format;
  ici.extent = {w, h, 1};
  ici.mipLevels = levels;
  ici.arrayLayers = 1;
  ici.samples = VK_SAMPLE_COUNT_1_BIT;
  ici.tiling = VK_IMAGE_TILING_OPTIMAL;
  ici.usage = usage;
  ici.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  ici.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (gpu_failed(vkCreateImage(G.dev, &ici, nullptr, img), "vkCreateImage(s_dev, &ici, NULL, img)")) return 0;
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(G.dev, *img, &req);
  VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mai.allocationSize = req.size;
  if (!find_memory(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, &mai.memoryTypeIndex)) {
    gpu_failed(VK_ERROR_OUT_OF_DEVICE_MEMORY, "vkAllocateMemory(s_dev, &mai, NULL, mem)");
    return 0;
  }
  if (gpu_failed(vkAllocateMemory(G.dev, &mai, nullptr, mem), "vkAllocateMemory(s_dev, &mai, NULL, mem)")) return 0;
  if (gpu_failed(vkBindImageMemory(G.dev, *img, *mem, 0), "vkBindImageMemory(s_dev, *img, *mem, 0)")) return 0;
  return 1;
}

// The view covers levels 0 to levels - 1 of the first layer, so levels must not exceed the count
// the image was made with.
int make_view_mip(VkImage image, VkFormat format, VkImageAspectFlags aspect, u32 levels, VkImageView* view) {
  VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vci.image = image;
  vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vci.format = format;
  vci.subresourceRange = {aspect, 0, levels, 0, 1};
  return !gpu_failed(vkCreateImageView(G.dev, &vci, nullptr, view), "vkCreateImageView(s_dev, &vci, NULL, view)");
}

int make_view(VkImage image, VkFormat format, VkImageAspectFlags aspect, VkImageView* view) {
  return make_view_mip(image, format, aspect, 1, view);
}

// Allocates a set from the given pool and points it at the view and sampler, which must outlive
// its use. Returns a null handle, without logging, when allocation fails, for instance because the
// pool is full.
VkDescriptorSet make_descriptor(VkImageView view, VkSampler sampler, VkDescriptorPool pool) {
  VkDescriptorSetAllocateInfo dai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  dai.descriptorPool = pool;
  dai.descriptorSetCount = 1;
  dai.pSetLayouts = &G.dlayout;
  VkDescriptorSet set = VK_NULL_HANDLE;
  if (vkAllocateDescriptorSets(G.dev, &dai, &set) != VK_SUCCESS) return VK_NULL_HANDLE;
  // This must be the image's layout when it is sampled. It is also the layout in which the render
  // pass leaves its colour attachment.
  VkDescriptorImageInfo info{sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  w.dstSet = set;
  w.dstBinding = 0;
  w.descriptorCount = 1;
  w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  w.pImageInfo = &info;
  vkUpdateDescriptorSets(G.dev, 1, &w, 0, nullptr);
  return set;
}

// Searches the cache in order and builds the pipeline on a miss. Returns a null handle when the
// cache is full or creation fails, so callers must be ready to get none. Nothing is evicted before
// shutdown.
VkPipeline pipeline_for(const PipelineKey& key) {
  // Keys are compared as raw bytes, so any padding in PipelineKey counts too and must be filled
  // the same way each time.
  for (int i = 0; i < G.pipe_n; ++i)
    if (!std::memcmp(&G.pipes[i].key, &key, sizeof key)) return G.pipes[i].pipe;
  if (G.pipe_n >= kGpuMaxPipes) return VK_NULL_HANDLE;

  VkPipelineShaderStageCreateInfo stages[2]{};
  stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = G.vs;
  stages[0].pName = "main";
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = G.fs;
  stages[1].pName = "main";

  VkVertexInputBindingDescription binding{0, sizeof(GpuVertex), VK_VERTEX_INPUT_RATE_VERTEX};
  // The offsets must follow GpuVertex and the locations the vertex shader: four floats fill bytes
  // 0-15, two fill 16-23, one fills 24-27, four colour bytes fill 28-31, and four floats fill
  // 32-47. Changing the struct means changing this table.
  const VkVertexInputAttributeDescription attrs[5] = {
      {0, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 0},  {1, 0, VK_FORMAT_R32G32_SFLOAT, 16},
      {2, 0, VK_FORMAT_R32_SFLOAT, 24},          {3, 0, VK_FORMAT_R8G8B8A8_UNORM, 28},
      {4, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 32},
  };
  VkPipelineVertexInputStateCreateInfo vin{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vin.vertexBindingDescriptionCount = 1;
  vin.pVertexBindingDescriptions = &binding;
  vin.vertexAttributeDescriptionCount = 5;
  vin.pVertexAttributeDescriptions = attrs;
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  // Only the counts are given, because viewport and scissor are dynamic state and must be set in
  // the command buffer before drawing.
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  vp.viewportCount = 1;
  vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  // The key holds Vulkan's own values for culling, depth comparison, blending and write mask, so
  // they pass through untranslated.
  rs.cullMode = key.cull;
  rs.frontFace = VK_FRONT_FACE_CLOCKWISE;
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  ds.depthTestEnable = key.ztest;
  ds.depthWriteEnable = key.zwrite;
  ds.depthCompareOp = static_cast<VkCompareOp>(key.zop);
  VkPipelineColorBlendAttachmentState blend{};
  blend.blendEnable = key.blend;
  blend.srcColorBlendFactor = static_cast<VkBlendFactor>(key.src);
  blend.dstColorBlendFactor = static_cast<VkBlendFactor>(key.dst);
  blend.colorBlendOp = static_cast<VkBlendOp>(key.op);
  // With blending on, alpha is the sum of source and destination whatever the key's colour factors
  // are. The UNORM target clamps it, so 0.5 plus 0.75 stores 1.0.
  blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
  blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
  blend.alphaBlendOp = VK_BLEND_OP_ADD;
  blend.colorWriteMask = key.mask;
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = 1;
  cb.pAttachments = &blend;
  // Leaving these out of the key keeps changes of viewport, scissor or blend constant from using
  // up cache entries.
  const VkDynamicState dyn[3] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR, VK_DYNAMIC_STATE_BLEND_CONSTANTS};
  VkPipelineDynamicStateCreateInfo dy{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dy.dynamicStateCount = 3;
  dy.pDynamicStates = dyn;

  VkGraphicsPipelineCreateInfo gpc{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  gpc.stageCount = 2;
  gpc.pStages = stages;
  gpc.pVertexInputState = &vin;
  gpc.pInputAssemblyState = &ia;
  gpc.pViewportState = &vp;
  gpc.pRasterizationState = &rs;
  gpc.pMultisampleState = &ms;
  gpc.pDepthStencilState = &ds;
  gpc.pColorBlendState = &cb;
  gpc.pDynamicState = &dy;
  gpc.layout = G.playout;
  gpc.renderPass = G.rp;
  gpc.subpass = 0;
  VkPipeline pipe = VK_NULL_HANDLE;
  const VkResult r = vkCreateGraphicsPipelines(G.dev, VK_NULL_HANDLE, 1, &gpc, nullptr, &pipe);
  if (r != VK_SUCCESS) {
    std::fprintf(stderr, "gegpu: pipeline create failed: %d\n", static_cast<int>(r));
    return VK_NULL_HANDLE;
  }
  // Stored only on success, so a key that failed is tried again, and logged again, on its next
  // use.
  G.pipes[G.pipe_n++] = GpuPipe{key, pipe};
  return pipe;
}

// Starts the backend on the given device, which must stay alive until gegpu_shutdown. Returns 1 at
// once if already running, even when vk names a different device, and 0 if any step fails.
int gegpu_init_on(const HostVkDevice& vk) {
  if (G.ready) return 1;
  G = Gegpu{};
  G.pdev = vk.physical_device;
  G.dev = vk.device;
  G.queue = vk.queue;
  G.qfam = vk.queue_family;
  G.ge = ge_state_ptr();
  G.zbuf = ge_zbuf_ptr();
  G.log = ge_env_on(Switch::SR_GPU_LOG);
  G.scale = 1;
  G.ulo = G.vlo = -1e30f;
  G.uhi = G.vhi = 1e30f;

  // The && chain stops at the first failure. The vertex buffer holds one region of kGpuVertRegion
  // bytes per ring slot and stays mapped for the whole run.
  bool ok = make_ring() && make_render_pass() &&
            make_buffer(kGpuVertRegion * kGpuRing, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, &G.vbuf, &G.vbuf_m,
                        reinterpret_cast<void**>(&G.vmap));
  if (ok) {
    // The nothrow form gives null instead of throwing, so running out of memory takes the same
    // clean-up path as a Vulkan failure.
    G.vstage = new (std::nothrow) GpuVertex[kGpuMaxVerts];
    G.batch = new (std::nothrow) GpuBatch[kGpuMaxBatches];
    G.pxscratch = new (std::nothrow) u32[kGpuTargetW * kGpuTargetH];
    ok = G.vstage && G.batch && G.pxscratch;
  }
  for (int i = 0; ok && i < kGpuXferBufs; ++i)
    ok = make_buffer(kGpuXferBytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT, &G.xfer[i].buf,
                     &G.xfer[i].mem, &G.xfer[i].map);
  // The order matters: the white texture and the snapshot need the descriptor layout and fixed
  // pool, and the snapshot also needs the shared samplers.
  ok = ok && make_layouts() && make_shaders() && make_samplers() && make_white() && make_snapshot();
  if (!ok) {
    destroy_all();
    return 0;
  }
  // Reached only once every object exists, so the failure path above has no texrep_shutdown to
  // call.
  texrep_init();
  state_forget();
  gegpu_batch_reset_switches();
  gegpu_present_reset();
  // Set last, so gegpu_active never reports a backend that is half built.
  G.ready = 1;
  std::fprintf(stderr, "gegpu: full GPU GE active (persistent targets, no software fallback)\n");
  return 1;
}

int gegpu_init() {
  HostVkDevice vk{};
  if (!host_vk_device(&vk)) {
    std::fprintf(stderr, "gegpu: presenter has no Vulkan device\n");
    return 0;
  }
  return gegpu_init_on(vk);
}

int gegpu_active() { return G.ready ? 1 : 0; }

// Does nothing unless start-up has succeeded, so repeated calls are harmless.
void gegpu_shutdown() {
  if (!G.ready) return;
  // Work recorded so far is submitted first, which makes submit_id cover it; the wait below then
  // lasts until that work has finished.
  submit_pending();
  G.ready = 0;
  gpu_wait_id(G.submit_id);
  texrep_shutdown();
  destroy_all();
  // Runs after destroy_all has reset G, so the present state also starts afresh at the next
  // start-up.
  gegpu_present_reset();
}
