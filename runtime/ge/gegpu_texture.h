// The textures the Vulkan GE backend samples: the current GE texture as a descriptor set.
// This is the least the backend needs today: textures decoded from guest memory, kept while
// their content is unchanged, with the sampler the GE filter and wrap bits ask for.
#pragma once
#include <vulkan/vulkan.h>

#include "runtime/core/types.h"

// The descriptor set of the current GE texture (the white set when none can be made); the
// texel offsets of the texture are left in *off_u, *off_v.
VkDescriptorSet tex_get_inner(f32* off_u, f32* off_v);
// Uploads `provided` RGBA levels (tightly packed, red in the low byte) into `image` (in
// UNDEFINED layout) and leaves it in SHADER_READ_ONLY_OPTIMAL; levels up to `total` are made
// by blits. 1 on success.
struct TexLevel {
  const u32* rgba;
  u32 width, height;
};
int tex_upload(VkImage image, const TexLevel* levels, u32 provided, u32 total);
// Every submission clears the used flags of the entries.
void tex_cache_clear_used();
// Frees every entry (the device is idle).
void tex_cache_free_all();
// Entries, bytes and images filled, for the statistics.
int tex_cache_count();
u64 tex_cache_bytes();
u32 tex_cache_fills();
u32 tex_cache_replacements();
