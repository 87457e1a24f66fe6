// Who a guest texture is (its TexId: key and data hash), whether the texture pack replaces it,
// and dumping textures the pack does not know for pack authors.
#pragma once
#include "runtime/ge/texture/texture_pack.h"

struct TexId {
  u64 key = 0;          // address & 0x0FFFFFF0 in the upper half; size code ^ palette hash below
  u32 hash = 0;         // data hash; after a successful texrep_find, the hash that matched
  u32 alt_hash = 0;     // 512-high textures: hash of the first 272 rows
  u32 alt_differs = 0;  // whether alt_hash differs from hash
  s32 width = 0;        // declared level-0 size
  s32 height = 0;
};

struct TexReplacement {
  u32* levels[kTexMaxLevels] = {};  // RGBA texels, malloc'd
  s32 width[kTexMaxLevels] = {};
  s32 height[kTexMaxLevels] = {};
  s32 level_count = 0;
  s32 filter = 0;  // 0 auto, 1 nearest, 2 linear
};

// The texture state identification reads (the GE state gives it for the current texture).
struct TexGuestState {
  u32 address = 0;       // level-0 address
  u32 buffer_width = 0;  // level-0 buffer width word
  u32 format = 0;        // GE texture format 0..10
  s32 width = 0;         // level-0 size
  s32 height = 0;
  u32 clut_mode = 0;        // palette mode word
  u32 clut_last_bytes = 0;  // bytes of the last palette load
  u32 clut_max_bytes = 0;   // most bytes ever loaded
  u32 clut_load_counter = 0;
  const u8* clut = nullptr;  // the palette copy (at least 2048 bytes when clut_max_bytes > 0)
};

// Identifies the texture the GE state currently names; 0 when it cannot be identified.
int texrep_identify(TexId* id);
int texrep_identify_state(const TexGuestState& s, TexId* id);
int texrep_find(TexId* id, TexReplacement* out);
void texrep_release(TexReplacement* out);
void texrep_dump(const TexId* id, const u32* rgba, int width, int height);
// Forgets which textures this run has considered for dumping (the pack is shut down).
void texrep_dump_forget();

// The data hash of the pack's hash kind over guest bytes at a guest address.
u32 texrep_hash_bytes(u32 guest_addr, const u8* data, size_t length);
u32 texrep_compute_hash(u32 address, u32 stride, s32 width, s32 height, u32 format);
