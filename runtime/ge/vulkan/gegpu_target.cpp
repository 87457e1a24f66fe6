// Render targets: GPU images standing for guest framebuffers, found by VRAM offset, format and
// stride, with the depth images paired with them. A target is uploaded from guest VRAM when
// it is made or the CPU wrote into it, and read back row by row when guest memory needs the
// picture.
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_env.h"
#include "runtime/ge/frontend/ge_formats.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/vulkan/gegpu_internal.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/platform/switches.h"

namespace {

// Keeps GPU pictures and guest video memory in step. begin_target picks or makes the target for
// the current GE framebuffer registers, pairs it with a depth image and leaves it in G.cur.
// Freshness is told by counters: write_gen moves on with a new picture, full_rb_gen and
// part_rb_gen tell which picture guest memory already holds, and valid drops to 0 once the CPU has
// written over it. Layouts are tracked while commands are recorded, so queued batches have to be
// submitted before an image they use changes layout. Staging memory comes from a ring of transfer
// buffers, each tagged with the submission that last used it.
Gegpu& G = g_gegpu;

// Colour images are drawn into, sampled, read back, uploaded and copied between, so they need all
// four usages.
constexpr VkImageUsageFlags kColourUsage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                           VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;

// Guest bytes per pixel: format 3 is the 32-bit one, 0 to 2 are the 16-bit ones. The GPU image is
// RGBA8888 in either case.
u32 bpp_of(u32 format) { return format == 3 ? 4 : 2; }

// Gives the pipeline stage and access that go with a layout in a barrier. With as_new false the
// layout is being left, so for attachments only earlier writes need to be made available; with
// as_new true it is being entered, and both reads and writes must wait.
void layout_stage(VkImageLayout layout, bool as_new, VkPipelineStageFlags* stage, VkAccessFlags* access) {
  switch (layout) {
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
      *stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
      *access = as_new ? VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT
                       : VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
      return;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
      *stage = as_new ? VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT : VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
      *access = as_new ? VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT
                       : VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
      return;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL:
      *stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
      *access = as_new ? VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT : VK_ACCESS_MEMORY_WRITE_BIT;
      return;
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
      *stage = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
      *access = VK_ACCESS_SHADER_READ_BIT;
      return;
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL:
      *stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
      *access = VK_ACCESS_TRANSFER_READ_BIT;
      return;
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
      *stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
      *access = VK_ACCESS_TRANSFER_WRITE_BIT;
      return;
    default:  // UNDEFINED or GENERAL, as the old layout
      *stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
      *access = VK_ACCESS_MEMORY_WRITE_BIT;
      return;
  }
}

// Buffer writes of the transfer stage made visible to the host before it reads the buffer.
void to_host(VkCommandBuffer cmd, VkBuffer buf) {
  VkBufferMemoryBarrier b{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
  b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.buffer = buf;
  b.size = VK_WHOLE_SIZE;
  // This makes the copy visible to the host but does not wait for it: the reader still has to wait
  // for the submission, as target_readback_rows does, before it touches the mapping.
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1, &b, 0,
                       nullptr);
}

// Of `want` pixels of bpp bytes at VRAM offset `at`, those that lie inside video memory: a
// framebuffer near its end is cut there rather than reach past it.
u32 vram_pixels(u32 at, u32 want, u32 bpp) {
  constexpr u32 kVramBytes = 0x200000;
  // Keeps the subtraction below from wrapping. With at = 0x1FFF00 and 4 bytes per pixel, 0x100
  // bytes are left, so a row of 512 is cut to 64 pixels.
  if (at >= kVramBytes) return 0;
  return std::min(want, (kVramBytes - at) / bpp);
}

// A 16-bit framebuffer format (0 5650, 1 5551, 2 4444) as four (shift, mask) pairs: a read-back
// RGBA8888 pixel c packs to the sum of (c >> shift) & mask, each channel's top bits moved to
// its place.
struct Pack16 {
  u32 shift[4];
  u32 mask[4];
};
// Indexed by the format number, so format 3 must not get here. In 5650 the pixel 0xFF8040C0 (red
// C0, green 40, blue 80) gives 0x0018 + 0x0200 + 0x8000 = 0x8218; the alpha mask is 0 because that
// format has no alpha.
constexpr Pack16 kPack16[3] = {
    {{3, 5, 8, 0}, {0x001F, 0x07E0, 0xF800, 0}},
    {{3, 6, 9, 16}, {0x001F, 0x03E0, 0x7C00, 0x8000}},
    {{4, 8, 12, 16}, {0x000F, 0x00F0, 0x0F00, 0xF000}},
};

// n read-back pixels packed into the 16-bit format's pixels, eight at a time: one vector load
// and store for eight pixels, not one access each (a read-back takes every row of a frame, and
// in the sanitizer build each access is checked).
void pack16_row(const u32* from, u16* to, u32 n, u32 format) {
  const Pack16& f = kPack16[format];
  u32 i = 0;
  __m128i mask[4];
  for (int k = 0; k < 4; ++k) mask[k] = _mm_set1_epi32(static_cast<int>(f.mask[k]));
  // _mm_srl_epi32 takes its count from the low 64 bits of a vector, so the shifts are loaded once
  // here, outside the pixel loop.
  const __m128i shift[4] = {
      _mm_cvtsi32_si128(static_cast<int>(f.shift[0])), _mm_cvtsi32_si128(static_cast<int>(f.shift[1])),
      _mm_cvtsi32_si128(static_cast<int>(f.shift[2])), _mm_cvtsi32_si128(static_cast<int>(f.shift[3]))};
  for (; i + 8 <= n; i += 8) {
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 4 * h));
      __m128i p = _mm_setzero_si128();
      for (int k = 0; k < 4; ++k) p = _mm_or_si128(p, _mm_and_si128(_mm_srl_epi32(c, shift[k]), mask[k]));
      // Sign-extended from 16 bits, so that the saturating pack keeps every 16-bit value.
      half[h] = _mm_srai_epi32(_mm_slli_epi32(p, 16), 16);
    }
    // The pack saturates signed values. 0x8218 as plain 33304 would become 0x7FFF, while its
    // sign-extended form, -32232, passes with its bits unchanged.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packs_epi32(half[0], half[1]));
  }
  // The up to seven pixels left over take the same shifts and masks one by one, so that nothing
  // past from[n - 1] is read and nothing past to[n - 1] is written.
  for (; i < n; ++i) {
    u32 p = 0;
    for (int k = 0; k < 4; ++k) p |= (from[i] >> f.shift[k]) & f.mask[k];
    to[i] = static_cast<u16>(p);
  }
}

// Blits the rectangle (x0, y0)-(x1, y1) of one image (TRANSFER_SRC_OPTIMAL) onto a rectangle
// of another (TRANSFER_DST_OPTIMAL).
void blit(VkCommandBuffer cmd, VkImage src, u32 sx0, u32 sy0, u32 sx1, u32 sy1, VkImage dst, u32 dx0, u32 dy0, u32 dx1,
          u32 dy1, VkFilter filter) {
  VkImageBlit b{};
  b.srcSubresource = b.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  b.srcOffsets[0] = {static_cast<s32>(sx0), static_cast<s32>(sy0), 0};
  // The second corner is exclusive, and its depth of 1 spans the single slice of a 2D image.
  // Rectangles of different sizes make the blit scale.
  b.srcOffsets[1] = {static_cast<s32>(sx1), static_cast<s32>(sy1), 1};
  b.dstOffsets[0] = {static_cast<s32>(dx0), static_cast<s32>(dy0), 0};
  b.dstOffsets[1] = {static_cast<s32>(dx1), static_cast<s32>(dy1), 1};
  vkCmdBlitImage(cmd, src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dst, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &b,
                 filter);
}

// The internal resolution scale, 1 to 4, re-read when the settings changed.
u32 current_scale() {
  if (G.scale_gen != g_gfx_generation) {
    G.scale_gen = g_gfx_generation;
    G.scale = static_cast<u32>(std::clamp<s32>(g_gfx.res_scale, 1, 4));
  }
  // G.scale is still 0 when the generations were equal from the start and nothing was read; that
  // counts as 1.
  return G.scale ? G.scale : 1;
}

// Creates the colour image (and at scales above 1 the intermediate image), view and two
// descriptor sets of a fresh slot.
bool target_make(RenderTarget* t) {
  const u32 s = t->scale;
  // The image has one fixed size times the scale, whatever the stride of the guest framebuffer. On
  // a failure here or below, the handles made so far stay in the slot for target_destroy to
  // release.
  if (!make_image_mip(kGpuTargetW * s, kGpuTargetH * s, 1, VK_FORMAT_R8G8B8A8_UNORM, kColourUsage, &t->image,
                      &t->memory))
    return false;
  t->layout = VK_IMAGE_LAYOUT_UNDEFINED;
  t->inter_layout = VK_IMAGE_LAYOUT_UNDEFINED;
  // The intermediate image has the unscaled size, since the staging buffers hold unscaled rows; at
  // scale 1 buffers are copied to and from the colour image directly.
  if (s > 1 &&
      !make_image_mip(kGpuTargetW, kGpuTargetH, 1, VK_FORMAT_R8G8B8A8_UNORM,
                      VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, &t->inter, &t->inter_m))
    return false;
  if (!make_view(t->image, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT, &t->view)) return false;
  // Two sets over one view, differing in the sampler, let target_texture choose the filter for a
  // draw without updating a descriptor.
  t->set_n = make_descriptor(t->view, G.smp_n, G.dpool_fix);
  t->set_l = make_descriptor(t->view, G.smp_l, G.dpool_fix);
  return t->set_n && t->set_l;
}

// The target's whole picture goes back to guest memory, then the target goes.
void reacquire(RenderTarget* t) {
  const int saved = G.rb_reason;
  // The reason only decides which read-back counters go up, and is put back afterwards for a
  // caller that had set its own.
  G.rb_reason = kRbReacq;
  if (t == G.cur) submit_pending();
  // Must come before the destroy. For a target that is not valid it does nothing, which keeps the
  // newer bytes the CPU wrote.
  target_readback_rows(t, 0, kGpuTargetH);
  G.rb_reason = saved;
  if (t == G.cur) G.cur = nullptr;
  target_destroy(t);
}

// Seeds a new depth image from the software GE's depth buffer.
bool depth_seed(DepthTarget* d) {
  GpuBuffer* x = xfer_take();
  std::memcpy(x->map, G.zbuf, kGeZbufEntries * sizeof(u16));
  if (!cmd_begin()) return false;
  to_layout(G.cmd, d->image, VK_IMAGE_ASPECT_DEPTH_BIT, &d->layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkBufferImageCopy copy{};
  copy.imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
  copy.imageExtent = {kGpuTargetW, kGpuTargetH, 1};
  vkCmdCopyBufferToImage(G.cmd, x->buf, d->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
  to_layout(G.cmd, d->image, VK_IMAGE_ASPECT_DEPTH_BIT, &d->layout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
  if (!cmd_submit()) return false;
  // Tags the buffer with the copy that reads it, so that xfer_take waits for that copy before the
  // buffer is filled again.
  x->last_id = G.submit_id;
  return true;
}

// Returns the depth image for a VRAM offset, stride and scale: an existing one, else one made in a
// free slot, else one made in slot 0 after that slot is emptied. Null means the image or view
// could not be made.
DepthTarget* depth_for(u32 z, u32 stride, u32 scale) {
  for (DepthTarget& d : G.deps)
    if (d.in_use && d.offset == z && d.stride == stride && d.scale == scale) return &d;
  DepthTarget* d = nullptr;
  for (DepthTarget& e : G.deps)
    if (!e.in_use) {
      d = &e;
      break;
    }
  if (!d) {
    gpu_wait_id(G.submit_id);
    vkDeviceWaitIdle(G.dev);
    d = &G.deps[0];
    // A framebuffer refers to the depth view, so those built on slot 0 go before the view does.
    // With fb and depth cleared, begin_target builds a new one when such a target is used again.
    for (RenderTarget& t : G.tgts)
      if (t.depth == d) {
        if (t.fb) vkDestroyFramebuffer(G.dev, t.fb, nullptr);
        t.fb = VK_NULL_HANDLE;
        t.depth = nullptr;
      }
    depth_destroy(d);
  }
  if (!make_image_mip(kGpuTargetW * scale, kGpuTargetH * scale, 1, VK_FORMAT_D16_UNORM,
                      VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, &d->image,
                      &d->memory) ||
      !make_view(d->image, VK_FORMAT_D16_UNORM, VK_IMAGE_ASPECT_DEPTH_BIT, &d->view)) {
    // Releases whatever part was made and resets the slot. in_use is set only further down, so a
    // failed slot stays free.
    depth_destroy(d);
    return nullptr;
  }
  d->layout = VK_IMAGE_LAYOUT_UNDEFINED;
  d->offset = z;
  d->stride = stride;
  d->scale = scale;
  d->in_use = 1;
  // The software depth buffer has one entry for a guest pixel and the copy does not scale, so only
  // unscaled depth images are seeded.
  if (scale == 1 && !depth_seed(d)) {
    // The image stays undefined; the first pass moves it to its attachment layout.
  }
  return d;
}

}  // namespace

// The size in guest memory, from the guest stride and format; the resolution scale has no part in
// it. With stride 512 and format 3 a row takes 2048 bytes.
u32 target_bytes(const RenderTarget& t) { return t.stride * kGpuTargetH * bpp_of(t.format); }

// Records the barrier that moves an image from its tracked layout to a new one. *tracked changes
// when the barrier is recorded, not when the GPU runs it, so command buffers must be submitted in
// the order they were recorded. If the layout is already right, nothing is recorded, not even a
// memory dependency.
void to_layout(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, VkImageLayout* tracked,
               VkImageLayout layout) {
  if (*tracked == layout) return;
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  VkPipelineStageFlags src_stage, dst_stage;
  layout_stage(*tracked, false, &src_stage, &b.srcAccessMask);
  layout_stage(layout, true, &dst_stage, &b.dstAccessMask);
  b.oldLayout = *tracked;
  b.newLayout = layout;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  // One mip level and one layer, which is what the target and depth images here are made with.
  b.subresourceRange = {aspect, 0, 1, 0, 1};
  vkCmdPipelineBarrier(cmd, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &b);
  *tracked = layout;
}

// Hands out the transfer buffers in turn, waiting first for the GPU to finish with the one it
// returns. The caller must store G.submit_id in last_id after submitting, or a later taker could
// overwrite the buffer while it is still being copied. A last_id of 0 means there is nothing to
// wait for.
GpuBuffer* xfer_take() {
  GpuBuffer* x = &G.xfer[G.xfer_i];
  G.xfer_i = (G.xfer_i + 1) % kGpuXferBufs;
  if (x->last_id) gpu_wait_id(x->last_id);
  return x;
}

// Finds the target whose guest bytes cover a VRAM offset. Targets may overlap, and then the lowest
// slot wins. The first comparison keeps the unsigned subtraction from wrapping. The target found
// may be invalid, so callers check that themselves.
RenderTarget* target_containing(u32 offset) {
  for (RenderTarget& t : G.tgts)
    if (t.in_use && offset >= t.offset && offset - t.offset < target_bytes(t)) return &t;
  return nullptr;
}

// Makes G.cur the target for the framebuffer the GE registers name, with its picture uploaded and
// a framebuffer ready. Returns 1 on success; on failure it returns 0 with G.cur null.
int begin_target() {
  const GeState& g = *G.ge;
  const u32 f = g.fb_ptr & 0x1FFFFF;
  // A width of 0 or above 511 is taken as 512 pixels.
  const u32 stride = g.fb_width >= 1 && g.fb_width <= 511 ? g.fb_width : 512;
  const u32 fmt = g.fb_format & 3;
  RenderTarget* cur = G.cur;
  // The current target stays while it matches, at the current scale (so that a changed
  // res_scale takes effect even while the game draws into one framebuffer).
  if (cur && cur->in_use && cur->valid && cur->offset == f && cur->format == fmt && cur->stride == stride &&
      cur->scale == current_scale()) {
    cur->lru = ++G.lru;
    return 1;
  }
  // Queued batches belong to the target that was current, so they are drawn before another one
  // takes its place.
  submit_pending();
  const u32 scale = current_scale();
  bool rescale = false;
  // One target at another scale is enough to rebuild the whole set, since copies between targets
  // and the pairing with depth images need equal scales.
  for (const RenderTarget& e : G.tgts)
    if (e.in_use && e.scale != scale) rescale = true;
  if (rescale) {
    // Every picture goes back to guest memory at its old scale; the targets are made again.
    submit_pending();
    gpu_wait_id(G.submit_id);
    vkDeviceWaitIdle(G.dev);
    for (RenderTarget& e : G.tgts) {
      if (!e.in_use) continue;
      target_readback_rows(&e, 0, kGpuTargetH);
      target_destroy(&e);
    }
    // The targets, and with them the framebuffers that refer to depth views, are already gone.
    // Depth pictures are not read back.
    for (DepthTarget& d : G.deps) depth_destroy(&d);
    G.cur = nullptr;
    G.snap_src = nullptr;
  }
  // A depth width of 0 falls back to the colour stride, and larger values are capped at 512.
  const u32 dstride = g.z_width ? std::min<u32>(g.z_width, 512) : stride;

  RenderTarget* t = nullptr;
  for (RenderTarget& e : G.tgts)
    if (e.in_use && e.offset == f) {
      t = &e;
      break;
    }
  // Same address but another shape: the old picture has to reach guest memory first, because the
  // upload of the new target reads it from there in the new format.
  if (t && (t->stride != stride || t->format != fmt)) {
    reacquire(t);
    t = nullptr;
  }
  if (!t) {
    for (RenderTarget& e : G.tgts)
      if (!e.in_use) {
        t = &e;
        break;
      }
    if (!t) {
      RenderTarget* victim = nullptr;
      // The least recently used slot other than the current one is given up. The queue was
      // submitted above, so no waiting batch still refers to it.
      for (RenderTarget& e : G.tgts)
        if (&e != G.cur && (!victim || e.lru < victim->lru)) victim = &e;
      reacquire(victim);
      t = victim;
    }
    *t = RenderTarget{};
    t->offset = f;
    t->stride = stride;
    t->format = fmt;
    // Set before target_make, because target_destroy ignores a slot that is not in use and would
    // leave the handles of a half-made target behind.
    t->in_use = 1;
    t->scale = scale;
    if (!target_make(t)) {
      target_destroy(t);
      G.cur = nullptr;
      return 0;
    }
    // If this fails the slot stays in use but not valid, so the next call for the same framebuffer
    // finds it and tries the upload again.
    if (!target_upload(t)) {
      G.cur = nullptr;
      return 0;
    }
  } else if (!t->valid && !target_upload(t)) {
    G.cur = nullptr;
    return 0;
  }

  // Comes before the framebuffer test, since emptying depth slot 0 can destroy the framebuffer of
  // this very target.
  DepthTarget* d = depth_for(g.z_ptr & 0x1FFFFF, dstride, scale);
  if (!d) {
    G.cur = nullptr;
    return 0;
  }
  if (!(t->fb && t->depth == d)) {
    // The target was last paired with another depth image. The GPU may still be using the old
    // framebuffer, so it is waited for first.
    if (t->fb) {
      gpu_wait_id(G.submit_id);
      vkDestroyFramebuffer(G.dev, t->fb, nullptr);
      t->fb = VK_NULL_HANDLE;
    }
    // Colour is attachment 0 and depth attachment 1, the numbering the render pass G.rp has to use
    // as well.
    const VkImageView views[2] = {t->view, d->view};
    VkFramebufferCreateInfo fci{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    fci.renderPass = G.rp;
    fci.attachmentCount = 2;
    fci.pAttachments = views;
    fci.width = kGpuTargetW * t->scale;
    fci.height = kGpuTargetH * t->scale;
    fci.layers = 1;
    if (vkCreateFramebuffer(G.dev, &fci, nullptr, &t->fb) != VK_SUCCESS) {
      t->fb = VK_NULL_HANDLE;
      G.cur = nullptr;
      return 0;
    }
    t->depth = d;
  }
  t->lru = ++G.lru;
  G.cur = t;
  return 1;
}

// Fills the image from guest VRAM: rows are widened to RGBA8888 in G.pxscratch, copied to a
// transfer buffer and from there to the GPU. Returns 0 if the commands could not be recorded or
// submitted, and then the target is not marked valid.
int target_upload(RenderTarget* t) {
  u8* ram = ge_ram();
  const u32 bpp = bpp_of(t->format);
  for (u32 y = 0; y < kGpuTargetH; ++y) {
    u32* row = G.pxscratch + y * kGpuTargetW;
    const u32 at = t->offset + y * t->stride * bpp;
    const u32 addr = kVramBase | at;
    const u32 n = vram_pixels(at, t->stride, bpp);
    if (t->format == 3) {
      guest_read(ram, addr, row, n * 4);
    } else {
      for (u32 x = 0; x < n; ++x) row[x] = ge_unpack16(load<u16>(ram, addr + x * 2), t->format);
    }
    // Columns beyond the stride, and rows cut off at the end of video memory, become transparent
    // black instead of keeping an earlier upload's pixels.
    std::fill(row + n, row + kGpuTargetW, 0u);
  }
  gpu_wait_id(G.submit_id);
  GpuBuffer* x = xfer_take();
  std::memcpy(x->map, G.pxscratch, kGpuTargetW * kGpuTargetH * 4);
  if (!cmd_begin()) return 0;
  VkBufferImageCopy copy{};
  copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.imageExtent = {kGpuTargetW, kGpuTargetH, 1};
  const u32 s = t->scale;
  // A buffer copy cannot resize, so the unscaled picture goes to the intermediate image and a blit
  // enlarges it.
  if (s > 1) {
    // Through the intermediate image, widened by nearest-texel blits.
    to_layout(G.cmd, t->inter, VK_IMAGE_ASPECT_COLOR_BIT, &t->inter_layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    vkCmdCopyBufferToImage(G.cmd, x->buf, t->inter, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
    to_layout(G.cmd, t->inter, VK_IMAGE_ASPECT_COLOR_BIT, &t->inter_layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    to_layout(G.cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, &t->layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    blit(G.cmd, t->inter, 0, 0, kGpuTargetW, kGpuTargetH, t->image, 0, 0, kGpuTargetW * s, kGpuTargetH * s,
         VK_FILTER_NEAREST);
  } else {
    to_layout(G.cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, &t->layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    vkCmdCopyBufferToImage(G.cmd, x->buf, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
  }
  to_layout(G.cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, &t->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  if (!cmd_submit()) return 0;
  x->last_id = G.submit_id;
  t->valid = 1;
  // A new picture for anything that compares generations, such as the snapshot in target_texture,
  // yet one that guest memory already holds. If write_gen goes from 6 to 7, full_rb_gen becomes 7
  // as well and a read-back returns at once.
  ++t->write_gen;
  t->full_rb_gen = t->write_gen;
  t->dirty_first = t->dirty_end = 0;
  ++G.cnt_upload;
  return 1;
}

// Writes rows first up to, but not including, end to guest memory and waits for the GPU to deliver
// them. Returns 1 also when there is nothing to do, and 0 when the commands failed.
int target_readback_rows(RenderTarget* t, u32 first, u32 end) {
  end = std::min(end, kGpuTargetH);
  if (!t->valid || first >= end) return 1;
  // Drawing the queue can change the picture, so it comes before the generation tests below.
  if (t == G.cur && G.nbatch) submit_pending();
  const bool full = first == 0 && end >= kGpuTargetH;
  if (t->write_gen == t->full_rb_gen) return 1;
  // A partial read-back is remembered as one row span. If rows 0 to 100 were read in this
  // generation, a request for 20 to 60 is already met.
  if (!full && t->write_gen == t->part_rb_gen && first >= t->part_first && end <= t->part_end) return 1;
  // Queued draws may sample this target: they go before its layout changes.
  if (G.nbatch) submit_pending();

  const u64 t0 = g_prof_on ? ge_prof_now_tk() : 0;
  GpuBuffer* x = xfer_take();
  if (!cmd_begin()) return 0;
  to_layout(G.cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, &t->layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  VkBufferImageCopy copy{};
  copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  // The copy starts at row first, so that row lands at the start of the buffer; the loop below
  // indexes with y - first for this reason.
  copy.imageOffset = {0, static_cast<s32>(first), 0};
  copy.imageExtent = {kGpuTargetW, end - first, 1};
  const u32 s = t->scale;
  if (s > 1) {
    // Scaled rows are averaged down into the intermediate image first.
    to_layout(G.cmd, t->inter, VK_IMAGE_ASPECT_COLOR_BIT, &t->inter_layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    // At scale 2, rows 10 to 20 come from image rows 20 to 40, and linear filtering then averages
    // four texels for one guest pixel.
    blit(G.cmd, t->image, 0, first * s, kGpuTargetW * s, end * s, t->inter, 0, first, kGpuTargetW, end,
         VK_FILTER_LINEAR);
    to_layout(G.cmd, t->inter, VK_IMAGE_ASPECT_COLOR_BIT, &t->inter_layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    vkCmdCopyImageToBuffer(G.cmd, t->inter, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, x->buf, 1, &copy);
  } else {
    vkCmdCopyImageToBuffer(G.cmd, t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, x->buf, 1, &copy);
  }
  to_host(G.cmd, x->buf);
  if (!cmd_submit()) return 0;
  x->last_id = G.submit_id;
  gpu_wait_id(G.submit_id);

  u8* ram = ge_ram();
  const u32 bpp = bpp_of(t->format);
  // At most 480 pixels of a row are written. With a stride of 512, the guest bytes of the last 32
  // columns stay as they were.
  const u32 width = std::min<u32>(t->stride, 480);
  const u32* px = static_cast<const u32*>(x->map);
  alignas(16) u16 packed[kGpuTargetW];
  for (u32 y = first; y < end; ++y) {
    const u32* row = px + (y - first) * kGpuTargetW;
    const u32 at = t->offset + y * t->stride * bpp;
    const u32 addr = kVramBase | at;
    const u32 n = vram_pixels(at, width, bpp);
    if (t->format == 3) {
      guest_write(ram, addr, row, n * 4);
      continue;
    }
    pack16_row(row, packed, n, t->format);
    guest_write(ram, addr, packed, n * 2);
  }
  // Only a full read-back clears the dirty span. After a partial one, dirty rows may remain
  // outside the rows just read.
  if (full) {
    t->full_rb_gen = t->write_gen;
    t->dirty_first = t->dirty_end = 0;
  } else {
    t->part_rb_gen = t->write_gen;
    t->part_first = first;
    t->part_end = end;
    ++G.cnt_readback_rows;
  }
  ++G.cnt_readback;
  ++G.cnt_rb[G.rb_reason];
  G.cnt_rb_rows[G.rb_reason] += end - first;
  if (g_prof_on) g_prof_rback_tk += ge_prof_now_tk() - t0;
  return 1;
}

// Reads back the rows that a range of guest bytes needs and that are dirty. The address is a VRAM
// offset, on the same footing as t->offset.
void target_readback_range(RenderTarget* t, u32 address, u32 bytes) {
  if (!t->valid) return;
  // Queued batches are drawn first, so that the rows they touch count as dirty.
  if (t == G.cur && G.nbatch) submit_pending();
  // The switch is looked up on the first call and kept for the life of the process.
  static const bool full = switch_value(Switch::SR_GPU_FULLRB) != nullptr;
  if (full) {
    target_readback_rows(t, 0, kGpuTargetH);
    return;
  }
  const u32 bpp = bpp_of(t->format);
  const u32 R = t->stride * bpp;
  const u64 g0 = address > t->offset ? address - t->offset : 0;
  // The subtraction wraps when the range ends before the target starts; the test below checks for
  // that case separately before anything relies on f.
  const u64 f = std::min<u64>(static_cast<u64>(address) + bytes - t->offset, static_cast<u64>(R) * kGpuTargetH);
  if (!bytes || !R || static_cast<u64>(address) + bytes <= t->offset || g0 >= f) {
    ++G.cnt_readback_skip;
    return;
  }
  const u64 visible = std::min<u32>(t->stride, 480) * bpp;
  u32 a = kGpuTargetH, b = 0;
  const u64 last = std::min<u64>((f + R - 1) / R, kGpuTargetH);
  // Finds the rows whose visible part the range meets. With offset 0, R = 2048 and visible = 1920,
  // bytes 2000 to 2100 miss row 0, as 2000 is past its visible end, and meet row 1, so a = 1 and b
  // = 2.
  for (u64 y = g0 / R; y < last; ++y)
    if (g0 < y * R + visible && y * R < f) {
      a = std::min<u32>(a, static_cast<u32>(y));
      b = static_cast<u32>(y) + 1;
    }
  // If no row was met, a is still kGpuTargetH and b is 0, so the span is empty and the request
  // counts as skipped.
  const u32 lo = std::max(a, t->dirty_first), hi = std::min(b, t->dirty_end);
  if (lo < hi)
    target_readback_rows(t, lo, hi);
  else
    ++G.cnt_readback_skip;
}

// Releases what a slot holds and resets it. It waits only for submitted work, so batches still
// queued on the target must be submitted first. Handles that were not made are skipped, which lets
// it clean up after a failed target_make.
void target_destroy(RenderTarget* t) {
  if (!t->in_use) return;
  gpu_wait_id(G.submit_id);
  if (t->fb) vkDestroyFramebuffer(G.dev, t->fb, nullptr);
  VkDescriptorSet sets[2];
  u32 n = 0;
  if (t->set_n) sets[n++] = t->set_n;
  if (t->set_l) sets[n++] = t->set_l;
  if (n) vkFreeDescriptorSets(G.dev, G.dpool_fix, n, sets);
  if (t->view) vkDestroyImageView(G.dev, t->view, nullptr);
  if (t->image) vkDestroyImage(G.dev, t->image, nullptr);
  if (t->memory) vkFreeMemory(G.dev, t->memory, nullptr);
  if (t->inter) vkDestroyImage(G.dev, t->inter, nullptr);
  if (t->inter_m) vkFreeMemory(G.dev, t->inter_m, nullptr);
  if (t == G.cur) G.cur = nullptr;
  // The snapshot is matched by slot address and generation, and a new target in this slot could
  // match both.
  if (t == G.snap_src) G.snap_src = nullptr;
  *t = RenderTarget{};
}

// Does not wait for the GPU and does not look for framebuffers on the view; callers see to both
// first. It can be used on an empty or half-made slot.
void depth_destroy(DepthTarget* d) {
  if (d->view) vkDestroyImageView(G.dev, d->view, nullptr);
  if (d->image) vkDestroyImage(G.dev, d->image, nullptr);
  if (d->memory) vkFreeMemory(G.dev, d->memory, nullptr);
  *d = DepthTarget{};
}

// Tells the targets that guest bytes in VRAM were overwritten. Overlap with one byte invalidates
// the whole target, and its picture is uploaded again when begin_target or hook_xfer next needs
// it.
void hook_vram_dirty(u32 address, u32 bytes) {
  if (!G.ready || ((address >> 24) & 0xF) != 4) return;
  // 64-bit ends, so that address plus length cannot wrap.
  const u64 lo = address & 0x1FFFFF, hi = lo + bytes;
  for (RenderTarget& t : G.tgts) {
    if (!t.in_use || !t.valid) continue;
    if (hi <= t.offset || lo >= static_cast<u64>(t.offset) + target_bytes(t)) continue;
    if (&t == G.cur && G.nbatch) submit_pending();
    // From here on read-backs of this target do nothing, so the old GPU picture cannot overwrite
    // the new guest bytes.
    t.valid = 0;
    ++G.cnt_dirty;
  }
}

// Carries out a GE block transfer between two targets as an image copy. Returns 1 when the copy
// was submitted, and 0 when the transfer does not fit this path or a GPU step failed. Guest memory
// is not written; the copied rows are marked dirty for a later read-back.
int hook_xfer(u32 kick) {
  if (!G.ready) return 0;
  const GeState& g = *G.ge;
  if (((g.xfer_src_w >> 16) & 0xF) != 4 || ((g.xfer_dst_w >> 16) & 0xF) != 4) return 0;
  const u32 sa = g.xfer_src & 0x1FFFF0, da = g.xfer_dst & 0x1FFFF0;
  RenderTarget* src = target_containing(sa);
  RenderTarget* dst = target_containing(da);
  // The copy needs one image in the source layout and another in the destination layout, so a
  // transfer within one target is refused. Nothing is converted or resized, hence equal scale and
  // format.
  if (!src || !dst || src == dst || !src->valid || src->scale != dst->scale || src->format != dst->format) return 0;
  const u32 bpp = (kick & 1) ? 4 : 2;
  if (bpp != bpp_of(src->format)) return 0;
  if ((g.xfer_src_w & 0x7F8) != src->stride || (g.xfer_dst_w & 0x7F8) != dst->stride) return 0;
  // The address may point inside the target, so its distance in pixels is split into column and
  // row, to which the transfer position is added. With stride 512 and 4 bytes per pixel, 4096
  // bytes in is pixel 1024: column 0, row 2.
  const u32 sp = (sa - src->offset) / bpp, dp = (da - dst->offset) / bpp;
  const u32 sx = sp % src->stride + (g.xfer_src_pos & 0x3FF), sy = sp / src->stride + ((g.xfer_src_pos >> 10) & 0x3FF);
  const u32 dx = dp % dst->stride + (g.xfer_dst_pos & 0x3FF), dy = dp / dst->stride + ((g.xfer_dst_pos >> 10) & 0x3FF);
  // The fields hold the size minus one: 479 stands for 480 pixels, which is why the code below
  // adds 1.
  const u32 w = g.xfer_size & 0x3FF, h = (g.xfer_size >> 10) & 0x3FF;
  if (sx + w > 511 || dx + w >= 512 || sy + h + 1 > kGpuTargetH || dy + h + 1 > kGpuTargetH) return 0;
  // The copy may cover only part of the target, so the rest has to hold the current guest picture
  // first.
  if (!dst->valid && !target_upload(dst)) return 0;
  // Queued draws go first: they may draw into or sample either target.
  if (G.nbatch) submit_pending();

  const u32 s = src->scale;
  if (!cmd_begin()) return 0;
  to_layout(G.cmd, src->image, VK_IMAGE_ASPECT_COLOR_BIT, &src->layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  to_layout(G.cmd, dst->image, VK_IMAGE_ASPECT_COLOR_BIT, &dst->layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkImageCopy c{};
  c.srcSubresource = c.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  c.srcOffset = {static_cast<s32>(sx * s), static_cast<s32>(sy * s), 0};
  c.dstOffset = {static_cast<s32>(dx * s), static_cast<s32>(dy * s), 0};
  c.extent = {(w + 1) * s, (h + 1) * s, 1};
  vkCmdCopyImage(G.cmd, src->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dst->image,
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &c);
  to_layout(G.cmd, dst->image, VK_IMAGE_ASPECT_COLOR_BIT, &dst->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  if (!cmd_submit()) return 0;
  // Makes earlier read-backs and snapshots of this target stale.
  ++dst->write_gen;
  // The dirty span grows to cover both pieces: rows 10 to 20 joined with dy = 30 and h = 9 become
  // 10 to 40. An empty span must not be joined, as its zeros would pull the start to row 0.
  if (dst->dirty_first < dst->dirty_end) {
    dst->dirty_first = std::min(dst->dirty_first, dy);
    dst->dirty_end = std::max(dst->dirty_end, dy + h + 1);
  } else {
    dst->dirty_first = dy;
    dst->dirty_end = dy + h + 1;
  }
  dst->lru = ++G.lru;
  ++G.cnt_xferblit;
  return 1;
}

// Lets a draw sample a render target when the GE texture address lies in one. Returns 1 with the
// descriptor set and texsize filled in, or 0 when the texture has to come from guest memory.
int target_texture(GpuBatch* out) {
  const GeState& g = *G.ge;
  if (((g.tex_addr >> 24) & 0xF) != 4) return 0;
  const u32 o = g.tex_addr & 0x1FFFFF;
  RenderTarget* t = nullptr;
  for (RenderTarget& e : G.tgts)
    if (e.in_use && e.valid && o >= e.offset && o - e.offset < target_bytes(e)) {
      t = &e;
      break;
    }
  if (!t) return 0;
  ++G.cnt_rtt;
  static const bool nortt = ge_env_on(Switch::SR_GPU_NORTT);
  const u32 bpp = bpp_of(t->format);
  // The pixels can be sampled as they are only if format, stride and alignment agree and the
  // texture is not swizzled. Otherwise the picture is read back in full, so that a decode from
  // guest memory sees what was drawn.
  if (nortt || !g_gfx.rtt || g.tex_format != t->format || g.tex_swizzle ||
      (g.tex_bufw != 0 && g.tex_bufw != t->stride) || (o - t->offset) % bpp != 0) {
    const int saved = G.rb_reason;
    G.rb_reason = kRbRtt;
    target_readback_rows(t, 0, kGpuTargetH);
    G.rb_reason = saved;
    return 0;
  }
  const u32 q = (o - t->offset) / bpp;
  const bool linear = (g.tex_filter & 0x101) != 0;
  if (t == G.cur) {
    // The primitive reads the target it draws into: it samples a copy.
    submit_pending();
    // The snapshot is reused until the target's picture changes. It has the unscaled size, so a
    // scaled target is filtered down into it.
    if (G.snap_src != t || G.snap_srcgen != t->write_gen) {
      if (!cmd_begin()) return 0;
      to_layout(G.cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, &t->layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
      to_layout(G.cmd, G.snapimg, VK_IMAGE_ASPECT_COLOR_BIT, &G.snap_layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      blit(G.cmd, t->image, 0, 0, kGpuTargetW * t->scale, kGpuTargetH * t->scale, G.snapimg, 0, 0, kGpuTargetW,
           kGpuTargetH, t->scale >= 2 ? VK_FILTER_LINEAR : VK_FILTER_NEAREST);
      to_layout(G.cmd, G.snapimg, VK_IMAGE_ASPECT_COLOR_BIT, &G.snap_layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
      to_layout(G.cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, &t->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
      if (!cmd_submit()) return 0;
      G.snap_src = t;
      G.snap_srcgen = t->write_gen;
      ++G.cnt_snap;
    }
    out->set = linear ? G.snap_l : G.snap_n;
  } else {
    // Queued draws may rely on the layout the image has now, so they are submitted before it
    // changes. In the right layout the queue can stay.
    if (G.nbatch && t->layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) submit_pending();
    if (t->layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) {
      if (!cmd_begin()) return 0;
      to_layout(G.cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, &t->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
      if (!cmd_submit()) return 0;
    }
    out->set = linear ? t->set_l : t->set_n;
  }
  out->pc.texsize[0] = static_cast<f32>(kGpuTargetW);
  out->pc.texsize[1] = static_cast<f32>(kGpuTargetH);
  // Where the texture begins within the target, in unscaled pixels. With stride 512, q = 1030
  // gives column 6 and row 2.
  out->pc.texsize[2] = static_cast<f32>(q % t->stride);
  out->pc.texsize[3] = static_cast<f32>(q / t->stride);
  return 1;
}
