// Texture packs: a folder (or its textures.zip) of replacement images named by texture hash,
// with an index "textures.ini". This module finds the pack, reads its index and root folder
// into tables, serves its files and follows the tex_replace / tex_dump settings.
#pragma once
#include <cstddef>
#include <string>

#include "runtime/core/types.h"

// ---- the interface the texture cache and the overlay use -------------------------------
void texrep_init();
void texrep_reload();
void texrep_shutdown();
int texrep_replace_on();
int texrep_dump_on();
// One status line for the overlay ("off", "no pack in …", "<folder>: N entries -- note").
void texrep_status(char* buf, int size);
// Reads a pack file (path relative to the pack root) into a malloc'd buffer the caller frees;
// null when it cannot be read. Folder files carry one extra zero byte after the data. A file
// larger than an image of its kind may be is refused unread with one "[tex]" line, and
// *refused (when given) set.
u8* vfs_read(const char* name, size_t* out_size, bool* refused = nullptr);

// ---- pack tables, shared with the replacement lookup ------------------------------------
inline constexpr int kTexMaxLevels = 8;
// The largest side a replacement texture may have, whatever its file format: an 8192 x 8192
// level is already 256 MB of texels, far beyond what any GE texture is replaced with.
inline constexpr int kTexMaxSide = 8192;

struct TexPackAlias {
  u64 key = 0;
  u32 hash = 0;
  s32 levels = 0;  // highest level index set, plus 1
  bool failed = false;
  bool logged = false;
  std::string files[kTexMaxLevels];  // empty: no file for that level
};

enum TexHashKind : s32 { TEX_HASH_QUICK = 0, TEX_HASH_XXH32 = 1, TEX_HASH_XXH64 = 2 };

struct TexPackOptions {
  s32 hash_kind = TEX_HASH_QUICK;
  bool hash_set = false;
  bool ignore_address = false;
  bool reduce_hash = false;
  s32 skip_dxt1_128x64 = 0;
  s32 skip_dxt1_128x128 = 0;
};

const TexPackOptions& texpack_options();
bool texpack_ready();
int texpack_alias_count();
const std::string& texpack_base_dir();
const std::string& texpack_dump_dir();
// Brings the pack in line with the settings when they changed (called by every operation).
void texpack_sync_settings();

TexPackAlias* alias_get(u64 key, u32 hash);
// The filter of an exact (key, hash) entry of [filtering]: 0 auto, 1 nearest, 2 linear, -1 none.
int filt_get(u64 key, u32 hash);
bool texpack_has_filtering();
// [hashranges]: the used size of a texture of (address, width, height), if listed.
bool texpack_hash_range(u32 address, u32 width, u32 height, u32* new_w, u32* new_h);
// [reducehashranges]: the factor for (width, height), if listed.
bool texpack_reduce_factor(u32 width, u32 height, float* factor);

// "24 hex digits" or "24 hex digits_level"; anything else is refused.
bool parse_hashname(const char* text, u64* key, u32* hash, int* level);
