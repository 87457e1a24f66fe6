// The textures the backend samples: the current GE texture decoded from guest memory into an
// RGBA image, found again by its state and the hash of its texels, with a sampler for the GE
// filter and wrap bits. Entries live until the table fills (then all go) or shutdown.
#include <xxhash.h>

#include <cstring>
#include <vector>

#include "runtime/ge/ge_state.h"
#include "runtime/ge/ge_texture.h"
#include "runtime/ge/gegpu_internal.h"
#include "runtime/ge/gegpu_texture.h"

namespace {

// Looks up the current GE texture in a flat table and, on a miss, builds the Vulkan image, view,
// sampler and descriptor set for it. tex_get_inner decodes the texels on every call, because their
// hash is part of the key, and then scans the entries in use linearly. A miss goes through fill
// and tex_upload, which records and submits the copy. Entries are not evicted singly: a full table
// is emptied after the work in flight has ended.
Gegpu& G = g_gegpu;

constexpr int kEntries = 256;

// The fields from addr to clamp_v, the hash included, are the key; the rest is what was built for
// it. Filter and wrap belong to the key because the sampler is stored with the image, so the same
// texels drawn nearest and then linear take two entries.
struct TexEntry {
  u32 addr, format, width, height, bufw, swizzle, clut_mode;
  u64 hash;
  u32 linear, clamp_u, clamp_v;
  VkImage image;
  VkDeviceMemory memory;
  VkImageView view;
  VkSampler sampler;
  VkDescriptorSet set;
  u32 used;
  u64 bytes;
};

TexEntry s_tex[kEntries];
int s_tex_n = 0;
u64 s_tex_bytes = 0;
u32 s_cnt_texup = 0;
std::vector<u32> s_texscratch;

// Accepts a half-built entry, since each handle is tested first. The GPU must have finished with
// the entry. Clearing it at the end makes a second call do nothing, with null handles and zero
// bytes to subtract.
void free_entry(TexEntry& e) {
  if (e.set) vkFreeDescriptorSets(G.dev, G.dpool_tex, 1, &e.set);
  if (e.sampler) vkDestroySampler(G.dev, e.sampler, nullptr);
  if (e.view) vkDestroyImageView(G.dev, e.view, nullptr);
  if (e.image) vkDestroyImage(G.dev, e.image, nullptr);
  if (e.memory) vkFreeMemory(G.dev, e.memory, nullptr);
  s_tex_bytes -= e.bytes;
  e = TexEntry{};
}

// On failure the handles made so far stay in e, and the caller must pass it to free_entry.
bool fill(TexEntry& e, const u32* rgba) {
  if (!make_image_mip(e.width, e.height, 1, VK_FORMAT_R8G8B8A8_UNORM,
                      VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                      &e.image, &e.memory))
    return false;
  // Set as soon as the image exists, so that free_entry takes off exactly what was added here,
  // even when a later step fails.
  e.bytes = static_cast<u64>(e.width) * e.height * 4;
  s_tex_bytes += e.bytes;
  const TexLevel level{rgba, e.width, e.height};
  if (!tex_upload(e.image, &level, 1, 1)) return false;
  if (!make_view_mip(e.image, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT, 1, &e.view)) return false;
  VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  sci.magFilter = sci.minFilter = e.linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  sci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  sci.addressModeU = e.clamp_u ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE : VK_SAMPLER_ADDRESS_MODE_REPEAT;
  sci.addressModeV = e.clamp_v ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE : VK_SAMPLER_ADDRESS_MODE_REPEAT;
  sci.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
  if (vkCreateSampler(G.dev, &sci, nullptr, &e.sampler) != VK_SUCCESS) return false;
  e.set = make_descriptor(e.view, e.sampler, G.dpool_tex);
  if (!e.set) return false;
  ++s_cnt_texup;
  return true;
}

}  // namespace

VkDescriptorSet tex_get_inner(f32* off_u, f32* off_v) {
  *off_u = *off_v = 0.0f;
  const GeState& g = *G.ge;
  const u32 w = g.tex_width, h = g.tex_height;
  if (!w || !h || w > 1024 || h > 1024) return G.white_set;
  s_texscratch.resize(static_cast<size_t>(w) * h);
  ge_decode_tex_rgba(s_texscratch.data());
  TexEntry key{};
  key.addr = g.tex_addr;
  key.format = g.tex_format;
  key.width = w;
  key.height = h;
  key.bufw = g.tex_bufw;
  key.swizzle = g.tex_swizzle;
  key.clut_mode = g.clut_mode;
  // Hashing the decoded colours rather than the guest bytes means that a changed palette also
  // gives a new entry, even at an unchanged address.
  key.hash = XXH3_64bits(s_texscratch.data(), s_texscratch.size() * 4);
  // Either bit 0 or bit 8 of the filter word selects linear, for both magnification and
  // minification.
  key.linear = (g.tex_filter & 0x101) != 0;
  key.clamp_u = g.tex_wrap & 1;
  key.clamp_v = (g.tex_wrap >> 8) & 1;
  for (int i = 0; i < s_tex_n; ++i) {
    TexEntry& e = s_tex[i];
    if (e.addr == key.addr && e.format == key.format && e.width == w && e.height == h && e.bufw == key.bufw &&
        e.swizzle == key.swizzle && e.clut_mode == key.clut_mode && e.hash == key.hash && e.linear == key.linear &&
        e.clamp_u == key.clamp_u && e.clamp_v == key.clamp_v) {
      e.used = 1;
      return e.set;
    }
  }
  // Recorded or running commands may still refer to these descriptor sets, so they are submitted
  // and waited for before anything is destroyed. The count is then 0 and the new entry goes into
  // slot 0.
  if (s_tex_n == kEntries) {
    submit_pending();
    gpu_wait_id(G.submit_id);
    tex_cache_free_all();
  }
  TexEntry& e = s_tex[s_tex_n];
  e = key;
  if (!fill(e, s_texscratch.data())) {
    free_entry(e);
    return G.white_set;
  }
  e.used = 1;
  // Counted only after a successful fill: a failed one leaves the slot cleared and outside the
  // scan, for the next miss to use.
  ++s_tex_n;
  return e.set;
}

int tex_upload(VkImage image, const TexLevel* levels, u32 provided, u32 total) {
  // One level is all the backend makes today; the staging goes through the transfer buffers.
  if (provided < 1 || total < 1) return 0;
  const TexLevel& l = levels[0];
  const u64 bytes = static_cast<u64>(l.width) * l.height * 4;
  if (bytes > kGpuXferBytes * 4) return 0;
  VkBuffer buf = VK_NULL_HANDLE;
  VkDeviceMemory mem = VK_NULL_HANDLE;
  GpuBuffer* x = nullptr;
  // Sizes up to kGpuXferBytes borrow a shared transfer buffer; larger ones, up to four times that,
  // get a buffer of their own that lives for this upload only.
  if (bytes <= kGpuXferBytes) {
    x = xfer_take();
    buf = x->buf;
    std::memcpy(x->map, l.rgba, bytes);
  } else {
    void* map = nullptr;
    if (!make_buffer(bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, &buf, &mem, &map)) {
      if (buf) vkDestroyBuffer(G.dev, buf, nullptr);
      if (mem) vkFreeMemory(G.dev, mem, nullptr);
      return 0;
    }
    std::memcpy(map, l.rgba, bytes);
  }
  int ok = cmd_begin();
  if (ok) {
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    to_layout(G.cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, &layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    // The zeroed row length and image height tell Vulkan that the rows are tightly packed, as the
    // decoder writes them.
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {l.width, l.height, 1};
    vkCmdCopyBufferToImage(G.cmd, buf, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
    to_layout(G.cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, &layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    ok = cmd_submit();
  }
  if (x) {
    // Marks the shared buffer with the submission that reads it, so this path need not wait; the
    // one-off buffer below has to outlive its copy and is waited for.
    if (ok) x->last_id = G.submit_id;
  } else {
    gpu_wait_id(G.submit_id);
    vkDestroyBuffer(G.dev, buf, nullptr);
    vkFreeMemory(G.dev, mem, nullptr);
  }
  return ok;
}

void tex_cache_clear_used() {
  for (int i = 0; i < s_tex_n; ++i) s_tex[i].used = 0;
}

// The caller must make sure that no GPU work still uses the entries; nothing here waits.
void tex_cache_free_all() {
  if (G.dev) {
    for (int i = 0; i < s_tex_n; ++i) free_entry(s_tex[i]);
  }
  s_tex_n = 0;
  s_tex_bytes = 0;
}

int tex_cache_count() { return s_tex_n; }
u64 tex_cache_bytes() { return s_tex_bytes; }
u32 tex_cache_fills() { return s_cnt_texup; }
u32 tex_cache_replacements() { return 0; }
