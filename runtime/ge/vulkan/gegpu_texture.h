// The textures the Vulkan GE backend samples. The texture cache keeps up to 1024 images of GE
// textures, found by a key of the GE texture state and revalidated by a sampled hash of the
// texture's guest bytes; images come from a replacement pack, the movie upscaler, the rain
// streak tile or the decoded guest texture, with mip levels and a sampler for the GE's filter
// and wrap bits. A byte budget (KESTRIN_TEX_BUDGET_MB) bounds it.
//
//   gegpu_texture.cpp  the cache: key, hashes, lookup, filling, uploads, eviction
//   gegpu_enhance.cpp  the movie frame upscale and the rain streak tile
#pragma once
#include <vulkan/vulkan.h>

#include "runtime/core/types.h"

inline constexpr int kTexEntries = 1024;

struct TexCacheEntry {
  u64 key;
  u64 hash;  // content hash
  VkImage image;
  VkDeviceMemory memory;
  VkImageView view;
  VkSampler smp;
  VkDescriptorSet set;
  s32 width, height, levels;  // of the image
  u32 used;                   // referenced by a draw since the last submission
  u64 lru;
  u32 linear, clamp_u, clamp_v;  // what the sampler was made with
  u32 rain;                      // the game's rain texture
  f32 off_u, off_v;              // texel offsets added to triangles' texel coordinates
  u64 bytes;                     // all levels, 4 bytes per texel
};

// The descriptor set of the current GE texture (the white set when none can be made); the
// texel offsets of the texture are left in *off_u, *off_v.
VkDescriptorSet tex_get_inner(f32* off_u, f32* off_v);
// Makes the entry's image, view, sampler and descriptor for the current GE texture of
// width x height (or refills the one it has). 1 when the entry is usable.
int tex_fill(TexCacheEntry* e, int width, int height, int linear, int clamp_u, int clamp_v);
// Uploads `provided` RGBA levels (tightly packed, red in the low byte) into `image` (in
// UNDEFINED layout) and leaves it in SHADER_READ_ONLY_OPTIMAL; levels up to `total` are made
// by blits. 1 on success.
struct TexLevel {
  const u32* rgba;
  u32 width, height;
};
int tex_upload(VkImage image, const TexLevel* levels, u32 provided, u32 total);
// Frees the entry's objects and subtracts its bytes.
void tex_free_entry(TexCacheEntry* e);
// Every submission clears the used flags of the entries.
void tex_cache_clear_used();
// Frees every entry and the staging buffer (shutdown; the device is idle).
void tex_cache_free_all();
// Entries, bytes and images filled, for the statistics.
int tex_cache_count();
u64 tex_cache_bytes();
u32 tex_cache_fills();
u32 tex_cache_replacements();
const TexCacheEntry* tex_cache_entry(int i);
// The key and content hash of the current GE texture (movie condition off).
u64 tex_key_now();
u64 tex_hash_now();
// Forgets the budget and switches read once (tests).
void tex_cache_reset_switches();

// ---- movie frames and rain (gegpu_enhance.cpp) ------------------------------------------
// Doubles the movie frame (mw x mh at the top-left of a W x H decoded texture) with a cubic
// filter; returns the (2 W) x (2 H) image, edges extended past the frame.
const u32* video_upscale(const u32* tex, int W, int H, int mw, int mh);
// One filtered sample p (0 .. 2n - 1) along n samples of one channel at `stride` u32 apart.
u32 video_cubic_pixel(const u32* line, int n, int stride, int p);
// FNV-1a 64 of the decoded 64 x 64 texture; its value for the game's rain texture.
u64 rain_hash(const u32* rgba);
inline constexpr u64 kRainHash = 0xAEF9B368B6CEAFD1ull;
// The 256 x 256 streak tile made from the decoded rain texture (built once).
const u32* rain_tile(const u32* rgba);
// Forgets the once-only log lines and the tile (tests).
void enhance_reset();
