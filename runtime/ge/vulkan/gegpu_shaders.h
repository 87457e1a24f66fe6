// The Vulkan GE backend's shader modules (shaders/ge.vert and shaders/ge.frag), compiled to
// SPIR-V 1.0 at build time. Entry point "main" in both.
#pragma once
#include "runtime/core/types.h"

extern const u32 k_vert_spv[];
extern const u32 k_vert_spv_size;  // bytes
extern const u32 k_frag_spv[];
extern const u32 k_frag_spv_size;  // bytes
