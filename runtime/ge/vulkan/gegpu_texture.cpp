// The texture cache: GE textures as Vulkan images, found by a key of the GE texture state and
// kept while a sampled hash of their guest bytes stays the same. Changed textures are refilled
// in place, the least recently used go when the cache is full or above its byte budget, and
// every settings change empties it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/raster/ge_texture.h"
#include "runtime/ge/texture/texture_replace.h"
#include "runtime/ge/vulkan/gegpu.h"
#include "runtime/ge/vulkan/gegpu_internal.h"
#include "runtime/ge/vulkan/gegpu_texture.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/host/vk_device.h"
#include "runtime/platform/switches.h"

namespace {

// Turns the current GE texture state into a descriptor set with a matching image behind it.
// tex_get_inner builds the key and content hash, searches the live entries and calls tex_fill for
// a new or changed texture; tex_fill picks the pixels, and tex_upload sends them through one
// shared staging buffer. The live entries are packed at the front of s_tex. An image may be
// rewritten or freed only after queued batches are submitted and the GPU has finished with it, and
// the used flag tells whether batches may still refer to an entry. Lookups that cannot be served
// get the white set.
Gegpu& G = g_gegpu;

constexpr u64 kHashStart = 0x14650FB0739D0383ull;
constexpr u64 kFnvPrime = 0x100000001B3ull;
// The longest side a guest texture may have here; it also sizes the decode buffer.
constexpr u32 kMaxSide = 512;

// Slots 0 to s_tex_n - 1 are live, in no particular order. Slots above may hold leftovers and are
// reset before use.
TexCacheEntry s_tex[kTexEntries];
int s_tex_n = 0;
// Image bytes held by the entries, mip levels included: added when tex_fill makes an image, taken
// off in tex_free_entry.
u64 s_tex_bytes = 0;
u64 s_tex_budget = 0;  // 0 until read
u64 s_texlru = 0;
u32 s_tex_gen = 0;  // the settings generation the cache was filled under
u32 s_cnt_texup = 0;
u32 s_cnt_repl = 0;
// The palette hash, kept while the palette load count and mode stay.
u32 s_pal_loads = ~0u, s_pal_mode = ~0u;
u64 s_pal_hash = 0;
// The movie condition of the current lookup and the frame's size.
bool s_movie = false;
u32 s_mw = 0, s_mh = 0;
bool s_movie_logged = false;
bool s_rain_logged = false;
std::vector<u32> s_texscratch;  // decoded guest textures, up to 512 x 512
// The staging buffer of texture uploads.
VkBuffer s_texstage = VK_NULL_HANDLE;
VkDeviceMemory s_texstage_m = VK_NULL_HANDLE;
void* s_texstage_map = nullptr;
VkDeviceSize s_texstage_size = 0;
// The submission that last copied from the staging buffer; tex_upload waits for it before writing
// there again.
u64 s_texstage_id = 0;

// FNV-1a: xor first, then multiply. Passing an earlier result as h continues that hash over more
// bytes.
u64 fnv(u64 h, const u8* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= kFnvPrime;
  }
  return h;
}

// Hashing the palette for each lookup would be costly, so it is done again only after another
// palette load or a mode change.
u64 palette_hash(const GeState& g) {
  if (g.clut_loads != s_pal_loads || g.clut_mode != s_pal_mode) {
    s_pal_loads = g.clut_loads;
    s_pal_mode = g.clut_mode;
    u8 mode[4];
    std::memcpy(mode, &g.clut_mode, 4);
    s_pal_hash = fnv(fnv(kHashStart, g.clut, sizeof g.clut), mode, 4);
  }
  return s_pal_hash;
}

// The key of the current texture with the given filter and clamp flags.
u64 make_key(const GeState& g, u32 filt, u32 cu, u32 cv) {
  // From the low end: address and buffer width in bits 0 to 31, format from 32, width from 36,
  // height from 46, swizzle at 56, filter at 57 and the clamp flags at 58 and 59. Sides need 10
  // bits because 512 itself is allowed.
  u64 k = static_cast<u32>(g.tex_addr ^ (g.tex_bufw << 16));
  k |= static_cast<u64>(g.tex_format & 0xF) << 32;
  k |= static_cast<u64>(g.tex_width & 0x3FF) << 36;
  k |= static_cast<u64>(g.tex_height & 0x3FF) << 46;
  k |= static_cast<u64>(g.tex_swizzle ? 1 : 0) << 56;
  k |= static_cast<u64>(filt) << 57 | static_cast<u64>(cu) << 58 | static_cast<u64>(cv) << 59;
  // With palette formats the same indices under another palette are another picture, and so get an
  // entry of their own.
  if (g.tex_format == kTexClut4 || g.tex_format == kTexClut8) k ^= palette_hash(g) | 1;
  return k;
}

// About 64 samples of 16 bytes and the tail of the texture's guest bytes, never more.
u64 content_hash(const GeState& g) {
  const u64 bits_per = g.tex_format == kTex8888    ? 32
                       : g.tex_format == kTexClut4 ? 4
                       : g.tex_format == kTexClut8 ? 8
                                                   : 16;
  // Rows are spaced by the buffer width; a width of 0 falls back to the texture width.
  const u64 row = g.tex_bufw ? g.tex_bufw : g.tex_width;
  const u64 bits = bits_per * row * g.tex_height;
  const u64 B = std::min<u64>(bits / 8, 0x400000);
  u8 b8[8];
  std::memcpy(b8, &B, 8);
  // The byte count goes in first, so that sizes with equal samples still differ.
  u64 h = fnv(kHashStart, b8, 8);
  // Under 16 bytes there is no whole sample, and B - 16 below would wrap.
  if (bits < 128) return h;
  u8* ram = ge_ram();
  const u32 base = g.tex_addr & kGuestAddrMask;
  // A 512 x 512 texture of 32 bits has B = 1048576 and a step of 16384, which gives 64 samples. Up
  // to 1024 bytes the step is 16, so the samples lie end to end.
  const u64 step = std::max<u64>(B / 64, 16);
  u8 chunk[16];
  for (u64 p = 16; p <= B; p += step) {
    std::memset(chunk, 0, sizeof chunk);
    guest_read(ram, base + static_cast<u32>(p - 16), chunk, 16);
    h = fnv(h, chunk, 16);
  }
  std::memset(chunk, 0, sizeof chunk);
  // The tail is hashed separately because the steps rarely end exactly there.
  guest_read(ram, base + static_cast<u32>(B - 16), chunk, 16);
  return fnv(h, chunk, 16);
}

// The byte budget, read from its switch on first use. A missing value, 0, or one above 1048576 MiB
// gives 1024 MiB.
u64 budget() {
  if (!s_tex_budget) {
    const char* v = switch_value(Switch::KESTRIN_TEX_BUDGET_MB);
    u64 mib = v && *v ? std::strtoull(v, nullptr, 10) : 0;
    if (mib == 0 || mib > (1ull << 20)) mib = 1024;
    s_tex_budget = mib * 1048576ull;
  }
  return s_tex_budget;
}

GegpuMovieSurfaceFn s_movie_surface = nullptr;

// Asks the registered callback whether the texture is a movie frame and takes the frame's size
// from it. The size is cleared first, so none is left over from an earlier lookup.
bool movie_condition(const GeState& g) {
  s_mw = s_mh = 0;
  if (!g_gfx.movie_clarity || g.tex_swizzle || !s_movie_surface) return false;
  return s_movie_surface(g.tex_addr, g.tex_format, g.tex_bufw & 0x7FF, &s_mw, &s_mh) != 0;
}

// Frees an entry and moves the last one into its place, so indexes and references to either slot
// are stale afterwards. The old last slot is reset without freeing, as its handles now belong to
// slot i.
void remove_at(int i) {
  tex_free_entry(&s_tex[i]);
  s_tex[i] = s_tex[s_tex_n - 1];
  s_tex[s_tex_n - 1] = TexCacheEntry{};
  --s_tex_n;
}

// Waits for nothing; the GPU must be done with the entries before this is called.
void free_entries() {
  for (int i = 0; i < s_tex_n; ++i) tex_free_entry(&s_tex[i]);
  s_tex_n = 0;
  s_tex_bytes = 0;
}

// Frees the least recently used entries until both limits hold: 256 slots free if the table was
// full, and three quarters of the budget, for instance 768 of 1024 MiB. Going well below the
// limits keeps the next new textures from each paying for another idle wait.
void evict() {
  submit_pending();
  const int target = s_tex_n == kTexEntries ? s_tex_n - 256 : s_tex_n;
  const u64 goal = budget() - budget() / 4;
  if (!(s_tex_n > target || s_tex_bytes > goal)) return;
  gpu_wait_id(G.submit_id);
  vkDeviceWaitIdle(G.dev);
  while ((s_tex_n > target || s_tex_bytes > goal) && s_tex_n > 0) {
    int victim = 0;
    for (int i = 1; i < s_tex_n; ++i)
      if (s_tex[i].lru < s_tex[victim].lru) victim = i;
    remove_at(victim);
  }
}

// Called on hits as well as fills, because the rain mark is worked out only in tex_fill and has to
// be acted on for cached entries too.
void rain_bookkeeping(const TexCacheEntry& e) {
  const GeState& g = *G.ge;
  if (e.rain && g.blend_enable && (g.blend_mode & 0xFF) == 0xAA) ge_weather_rain_seen();
}

// The GPU must have finished copying from the buffer. Freeing the memory also ends its mapping, so
// the pointer is cleared with it.
void destroy_stage() {
  if (s_texstage) vkDestroyBuffer(G.dev, s_texstage, nullptr);
  if (s_texstage_m) vkFreeMemory(G.dev, s_texstage_m, nullptr);
  s_texstage = VK_NULL_HANDLE;
  s_texstage_m = VK_NULL_HANDLE;
  s_texstage_map = nullptr;
  s_texstage_size = 0;
  s_texstage_id = 0;
}

// Moves a single mip level, because tex_upload has levels of one image in different layouts at the
// same time.
void level_barrier(VkImage image, u32 level, VkImageLayout from, VkImageLayout to, VkPipelineStageFlags src_stage,
                   VkPipelineStageFlags dst_stage, VkAccessFlags src_access, VkAccessFlags dst_access) {
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.oldLayout = from;
  b.newLayout = to;
  b.srcAccessMask = src_access;
  b.dstAccessMask = dst_access;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, level, 1, 0, 1};
  vkCmdPipelineBarrier(G.cmd, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &b);
}

// The access to wait for follows from the layout being left: a level that was blitted from was
// read, one that was filled was written.
void to_shader(VkImage image, u32 level, VkImageLayout from) {
  level_barrier(
      image, level, from, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
      VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
      from == VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL ? VK_ACCESS_TRANSFER_READ_BIT : VK_ACCESS_TRANSFER_WRITE_BIT,
      VK_ACCESS_SHADER_READ_BIT);
}

// Counts the levels down to 1 x 1 by the longer side: 256 x 64 has 9.
u32 full_chain(u32 w, u32 h) {
  u32 n = 1;
  for (u32 m = std::max(w, h); m > 1; m >>= 1) ++n;
  return n;
}

}  // namespace

VkDescriptorSet tex_get_inner(f32* off_u, f32* off_v) {
  *off_u = *off_v = 0.0f;
  const GeState& g = *G.ge;
  // Replacement, filter and mipmap settings shape the images but are not in the key, so a change
  // of settings empties the cache.
  if (s_tex_gen != g_gfx_generation) {
    s_tex_gen = g_gfx_generation;
    if (s_tex_n) {
      submit_pending();
      gpu_wait_id(G.submit_id);
      vkDeviceWaitIdle(G.dev);
      free_entries();
    }
  }
  const u32 w = g.tex_width, h = g.tex_height;
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) return G.white_set;

  // Comes before the key, since a movie frame is always filtered linearly and the filter is part
  // of the key.
  s_movie = movie_condition(g);
  const bool force_linear = g_gfx.tex_filter == GFX_TEX_LINEAR;
  const u32 cu = force_linear ? 1 : g.tex_wrap & 1, cv = force_linear ? 1 : (g.tex_wrap >> 8) & 1;
  const u32 filt = (g.tex_filter & 0x101) != 0 || s_movie ? 1 : 0;
  const u64 key = make_key(g, filt, cu, cv);
  const u64 hash = content_hash(g);

  for (int i = 0; i < s_tex_n; ++i) {
    TexCacheEntry& e = s_tex[i];
    if (e.key != key) continue;
    e.lru = ++s_texlru;
    if (e.hash == hash && e.set) {
      e.used = 1;
      rain_bookkeeping(e);
      *off_u = e.off_u;
      *off_v = e.off_v;
      return e.set;
    }
    // Changed in place: refill the same entry once no queued draw refers to it.
    if (e.used) submit_pending();
    gpu_wait_id(G.submit_id);
    if (tex_fill(&e, static_cast<int>(w), static_cast<int>(h), static_cast<int>(filt), static_cast<int>(cu),
                 static_cast<int>(cv))) {
      ++s_cnt_texup;
      e.hash = hash;
      e.used = 1;
      rain_bookkeeping(e);
      *off_u = e.off_u;
      *off_v = e.off_v;
      return e.set;
    }
    // After this, e refers to whichever entry was moved into the slot, so the function returns at
    // once.
    remove_at(i);
    return G.white_set;
  }

  if (s_tex_n == kTexEntries || s_tex_bytes > budget()) evict();
  // Built in the first slot past the live ones and counted only once filled, so a failure leaves
  // the list as it was. The reset drops old handles, which tex_fill would otherwise reuse or free.
  TexCacheEntry& e = s_tex[s_tex_n];
  e = TexCacheEntry{};
  if (!tex_fill(&e, static_cast<int>(w), static_cast<int>(h), static_cast<int>(filt), static_cast<int>(cu),
                static_cast<int>(cv))) {
    tex_free_entry(&e);
    e = TexCacheEntry{};
    return G.white_set;
  }
  e.key = key;
  e.hash = hash;
  e.used = 1;
  e.lru = ++s_texlru;
  ++s_cnt_texup;
  ++s_tex_n;
  rain_bookkeeping(e);
  *off_u = e.off_u;
  *off_v = e.off_v;
  return e.set;
}

// Chooses the pixels in the order movie upscale, replacement, decoded guest texture, then uploads
// them into the present image or a new one. On failure it returns 0 and may leave some handles
// made, which the caller frees.
int tex_fill(TexCacheEntry* e, int width, int height, int linear, int clamp_u, int clamp_v) {
  const GeState& g = *G.ge;
  s_texscratch.resize(static_cast<size_t>(kMaxSide) * kMaxSide);
  TexLevel lv[kTexMaxLevels] = {};
  u32 provided = 1;
  bool offsets = false, movie = false, decoded = false;
  u32 rain = 0;
  TexReplacement rep;
  bool replaced = false;

  if (s_movie && s_mw <= static_cast<u32>(width) && s_mh <= static_cast<u32>(height)) {
    ge_decode_tex_rgba(s_texscratch.data());
    const u32* up = video_upscale(s_texscratch.data(), width, height, static_cast<int>(s_mw), static_cast<int>(s_mh));
    if (up) {
      lv[0] = {up, static_cast<u32>(2 * width), static_cast<u32>(2 * height)};
      linear = 1;
      movie = true;
      if (!s_movie_logged && switch_value(Switch::KESTRIN_TEX_LOG)) {
        s_movie_logged = true;
        std::fprintf(stderr, "[video] cinematic cubic upscale %dx%d -> %dx%d (texture %dx%d)\n", s_mw, s_mh, 2 * s_mw,
                     2 * s_mh, 2 * width, 2 * height);
      }
    } else {
      // No upscaled frame came back, but the guest texture is decoded already and need not be
      // decoded again below.
      decoded = true;
    }
  }
  if (!movie && (texrep_replace_on() || texrep_dump_on())) {
    TexId id;
    if (texrep_identify(&id)) {
      if (texrep_find(&id, &rep) && rep.level_count > 0) {
        replaced = true;
        provided = static_cast<u32>(std::min(rep.level_count, kTexMaxLevels));
        // The levels point into the replacement's own pixels, so it is released only after the
        // upload at the end.
        for (u32 i = 0; i < provided; ++i)
          lv[i] = {rep.levels[i], static_cast<u32>(rep.width[i]), static_cast<u32>(rep.height[i])};
        if (rep.filter == 1) linear = 0;
        if (rep.filter == 2) linear = 1;
        offsets = true;
      } else {
        texrep_release(&rep);
        ge_decode_tex_rgba(s_texscratch.data());
        decoded = true;
        texrep_dump(&id, s_texscratch.data(), width, height);
      }
    }
  }
  if (!movie && !replaced) {
    if (!decoded) ge_decode_tex_rgba(s_texscratch.data());
    lv[0] = {s_texscratch.data(), static_cast<u32>(width), static_cast<u32>(height)};
    if (width == 64 && height == 64 && g.tex_format == kTexClut4 && rain_hash(s_texscratch.data()) == kRainHash) {
      rain = 1;
      if (g_gfx.rain_clarity) {
        lv[0] = {rain_tile(s_texscratch.data()), 256, 256};
        linear = 1;
        offsets = true;
        if (!s_rain_logged) {
          s_rain_logged = true;
          std::fprintf(stderr, "[weather] native rain tile matched; tapered 256x256 streaks enabled\n");
        }
      }
    }
  }

  const u32 iw = lv[0].width, ih = lv[0].height;
  u32 total = 1;
  // Linear textures with mipmaps on get a chain: one given level is extended down to 1 x 1 by
  // blits, several are taken as they are. Otherwise only level 0 is used, even if more were given.
  if (linear && g_gfx.mipmaps && !movie) {
    total = provided == 1 ? full_chain(iw, ih) : provided;
  } else {
    provided = 1;
  }

  int ok = 0;
  // The image, view and sampler can stay if size, levels, filter and clamping are unchanged; then
  // only pixels are sent. The remaining sampler settings cannot differ, as changed settings empty
  // the cache.
  if (e->image && static_cast<u32>(e->width) == iw && static_cast<u32>(e->height) == ih &&
      static_cast<u32>(e->levels) == total && e->linear == static_cast<u32>(linear) &&
      e->clamp_u == static_cast<u32>(clamp_u) && e->clamp_v == static_cast<u32>(clamp_v) && e->set) {
    ok = tex_upload(e->image, lv, provided, total);
  } else {
    gpu_wait_id(G.submit_id);
    vkDeviceWaitIdle(G.dev);
    tex_free_entry(e);
    ok = make_image_mip(iw, ih, total, VK_FORMAT_R8G8B8A8_UNORM,
                        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                        &e->image, &e->memory);
    if (ok) {
      u64 bytes = 0;
      // Sums the levels: a 64 x 64 image with its full chain of 7 takes 21844 bytes.
      for (u32 i = 0, w = iw, h = ih; i < total; ++i, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        bytes += static_cast<u64>(w) * h * 4;
      e->bytes = bytes;
      // Counted as soon as the image exists, so that tex_free_entry takes off the right amount if
      // a later step fails.
      s_tex_bytes += bytes;
      ok = tex_upload(e->image, lv, provided, total) &&
           make_view_mip(e->image, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT, total, &e->view);
    }
    if (ok) {
      VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
      sci.magFilter = sci.minFilter = linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
      sci.mipmapMode = total >= 2 ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
      sci.addressModeU = clamp_u ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE : VK_SAMPLER_ADDRESS_MODE_REPEAT;
      sci.addressModeV = clamp_v ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE : VK_SAMPLER_ADDRESS_MODE_REPEAT;
      sci.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
      sci.minLod = 0.0f;
      sci.maxLod = static_cast<f32>(total - 1);
      // Anisotropy applies only to mipmapped textures and is held to what the device supports.
      if (total >= 2 && g_gfx.anisotropy >= 2 && g_vk_max_aniso > 1.0f) {
        sci.anisotropyEnable = VK_TRUE;
        sci.maxAnisotropy = std::min(static_cast<f32>(g_gfx.anisotropy), g_vk_max_aniso);
      }
      ok = !gpu_failed(vkCreateSampler(G.dev, &sci, nullptr, &e->smp), "vkCreateSampler(s_dev, &sci, NULL, &e->smp)");
      if (!ok) e->smp = VK_NULL_HANDLE;
    }
    if (ok) {
      e->set = make_descriptor(e->view, e->smp, G.dpool_tex);
      ok = e->set != VK_NULL_HANDLE;
    }
    // The shape is recorded only for a complete entry, since the reuse test above relies on it.
    if (ok) {
      e->width = static_cast<s32>(iw);
      e->height = static_cast<s32>(ih);
      e->levels = static_cast<s32>(total);
      e->linear = static_cast<u32>(linear);
      e->clamp_u = static_cast<u32>(clamp_u);
      e->clamp_v = static_cast<u32>(clamp_v);
    }
  }
  // Half an image texel less half a guest texel, in guest texels. A 64-wide texture shown by a
  // 256-wide image gives 0.125 - 0.5 = -0.375; equal sizes give 0.
  e->off_u = offsets ? 0.5f * static_cast<f32>(width) / static_cast<f32>(iw) - 0.5f : 0.0f;
  e->off_v = offsets ? 0.5f * static_cast<f32>(height) / static_cast<f32>(ih) - 0.5f : 0.0f;
  e->rain = rain;
  if (replaced) {
    texrep_release(&rep);
    if (ok) ++s_cnt_repl;
  }
  return ok ? 1 : 0;
}

// Fills the given levels from memory and makes the rest, up to total, by halving the level above.
// The caller must have waited for earlier uses of the image, because the first barriers wait for
// no shader reads.
int tex_upload(VkImage image, const TexLevel* levels, u32 provided, u32 total) {
  if (provided < 1) return 0;
  total = std::max(total, provided);
  u64 bytes = 0;
  for (u32 i = 0; i < provided; ++i) bytes += static_cast<u64>(levels[i].width) * levels[i].height * 4;
  if (!bytes) return 0;
  if (s_texstage && s_texstage_size >= bytes) {
    if (s_texstage_id) gpu_wait_id(s_texstage_id);
  } else {
    gpu_wait_id(G.submit_id);
    destroy_stage();
    // Starts at 1 MiB and doubles, so the buffer is seldom replaced: 1500000 bytes get 2 MiB.
    VkDeviceSize size = 0x100000;
    while (size < bytes) size *= 2;
    if (!make_buffer(size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, &s_texstage, &s_texstage_m, &s_texstage_map)) {
      destroy_stage();
      return 0;
    }
    s_texstage_size = size;
  }
  u8* at = static_cast<u8*>(s_texstage_map);
  VkDeviceSize offs[kTexMaxLevels] = {};
  VkDeviceSize off = 0;
  for (u32 i = 0; i < provided && i < kTexMaxLevels; ++i) {
    const u64 n = static_cast<u64>(levels[i].width) * levels[i].height * 4;
    std::memcpy(at + off, levels[i].rgba, n);
    offs[i] = off;
    off += n;
  }
  if (!cmd_begin()) return 0;
  const VkImageLayout undef = VK_IMAGE_LAYOUT_UNDEFINED, dst = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                      src = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  for (u32 i = 0; i < provided; ++i) {
    // Leaving the undefined layout discards the old texels, which is fine because the copy
    // rewrites the whole level.
    level_barrier(image, i, undef, dst, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0,
                  VK_ACCESS_TRANSFER_WRITE_BIT);
    VkBufferImageCopy c{};
    c.bufferOffset = offs[i];
    c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i, 0, 1};
    c.imageExtent = {levels[i].width, levels[i].height, 1};
    vkCmdCopyBufferToImage(G.cmd, s_texstage, image, dst, 1, &c);
  }
  s32 w = static_cast<s32>(levels[provided - 1].width), h = static_cast<s32>(levels[provided - 1].height);
  for (u32 j = provided; j < total; ++j) {
    level_barrier(image, j - 1, dst, src, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                  VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT);
    level_barrier(image, j, undef, dst, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0,
                  VK_ACCESS_TRANSFER_WRITE_BIT);
    // A side stops at 1 while the other keeps halving: 4 x 1 goes to 2 x 1 and then 1 x 1.
    const s32 nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    VkImageBlit b{};
    b.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, j - 1, 0, 1};
    b.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, j, 0, 1};
    b.srcOffsets[1] = {w, h, 1};
    b.dstOffsets[1] = {nw, nh, 1};
    vkCmdBlitImage(G.cmd, image, src, image, dst, 1, &b, VK_FILTER_LINEAR);
    to_shader(image, j - 1, src);
    w = nw;
    h = nh;
  }
  // The loop above has already moved the levels it read from. The last level is left, and so are
  // the given ones before the last. With one given and three in total, levels 0 and 1 went in the
  // loop and level 2 goes here.
  to_shader(image, total - 1, dst);
  for (u32 i = 0; i + 1 < provided; ++i) to_shader(image, i, dst);
  if (!cmd_submit()) return 0;
  s_texstage_id = G.submit_id;
  return 1;
}

// Releases an entry's Vulkan objects and its share of the byte count. It does not wait, so the GPU
// must be done with them. The handles are cleared, so a second call frees nothing; the key, hash
// and shape stay.
void tex_free_entry(TexCacheEntry* e) {
  if (G.dev) {
    if (e->set) vkFreeDescriptorSets(G.dev, G.dpool_tex, 1, &e->set);
    if (e->smp) vkDestroySampler(G.dev, e->smp, nullptr);
    if (e->view) vkDestroyImageView(G.dev, e->view, nullptr);
    if (e->image) vkDestroyImage(G.dev, e->image, nullptr);
    if (e->memory) vkFreeMemory(G.dev, e->memory, nullptr);
  }
  // The unsigned total stops at 0 instead of wrapping.
  s_tex_bytes -= std::min(s_tex_bytes, e->bytes);
  e->bytes = 0;
  e->set = VK_NULL_HANDLE;
  e->smp = VK_NULL_HANDLE;
  e->view = VK_NULL_HANDLE;
  e->image = VK_NULL_HANDLE;
  e->memory = VK_NULL_HANDLE;
}

// Meant for the point where no queued batch refers to the cache any more. Cleared sooner, a
// changed texture could be refilled before the batch that wanted its old picture.
void tex_cache_clear_used() {
  for (int i = 0; i < s_tex_n; ++i) s_tex[i].used = 0;
}

// Empties the cache and drops the staging buffer without waiting, so the GPU must be idle.
// Resetting the palette fields makes the next palette lookup hash again.
void tex_cache_free_all() {
  free_entries();
  if (G.dev) destroy_stage();
  s_tex_gen = 0;
  s_pal_loads = s_pal_mode = ~0u;
}

int tex_cache_count() { return s_tex_n; }
u64 tex_cache_bytes() { return s_tex_bytes; }
u32 tex_cache_fills() { return s_cnt_texup; }
u32 tex_cache_replacements() { return s_cnt_repl; }
// Null outside the live range. The pointer holds only until an entry is removed, since another may
// then be moved into the slot.
const TexCacheEntry* tex_cache_entry(int i) { return i >= 0 && i < s_tex_n ? &s_tex[i] : nullptr; }

// The key for the present GE state without the movie check, so for a movie frame the filter bit
// can differ from that of the cached entry.
u64 tex_key_now() {
  const GeState& g = *G.ge;
  const bool force_linear = g_gfx.tex_filter == GFX_TEX_LINEAR;
  const u32 cu = force_linear ? 1 : g.tex_wrap & 1, cv = force_linear ? 1 : (g.tex_wrap >> 8) & 1;
  return make_key(g, (g.tex_filter & 0x101) != 0 ? 1 : 0, cu, cv);
}
u64 tex_hash_now() { return content_hash(*G.ge); }

void tex_cache_reset_switches() {
  // With 0 here, budget() reads its switch again on the next call.
  s_tex_budget = 0;
  s_movie_logged = false;
  s_rain_logged = false;
  enhance_reset();
}

// Until a function is set, or after null is passed, no texture is treated as a movie frame.
void gegpu_set_movie_surface(GegpuMovieSurfaceFn fn) { s_movie_surface = fn; }
