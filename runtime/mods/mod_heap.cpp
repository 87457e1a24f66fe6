/*
 * Hands out guest address ranges from a host-side table of blocks sorted by address. The records
 * cover the whole region without gaps, so find can use binary search, ghp_alloc splits a free
 * block in two, and ghp_free merges neighbours back together. Calls share the one table without a
 * lock. Adding or removing a record shifts those above it, so an index holds only until the next
 * allocation or free.
 */
#include "runtime/mods/mod_heap.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/guest_memory.h"

namespace {

struct GhpBlock {
  u32 start;
  u32 size;  // a multiple of the granule
  u32 used;
  u32 tag;  // who holds a live block (0: none)
};

GhpBlock s_b[kGhpMaxBlocks];
int s_n = 0;
bool s_inited = false;

void ensure() {
  if (s_inited) return;
  s_b[0] = {kGhpRegionStart, kGhpRegionSize, 0, 0};
  s_n = 1;
  s_inited = true;
}

// Index of the block whose range holds addr, or -1.
int find(u32 addr) {
  // Any address inside a block finds it; callers that need the block's start compare it
  // themselves.
  int lo = 0, hi = s_n - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    const GhpBlock& b = s_b[mid];
    if (addr < b.start) {
      hi = mid - 1;
    } else if (addr - b.start >= b.size) {
      lo = mid + 1;
    } else {
      return mid;
    }
  }
  return -1;
}

void remove_record(int i) {
  std::memmove(&s_b[i], &s_b[i + 1], sizeof(GhpBlock) * static_cast<size_t>(s_n - i - 1));
  --s_n;
}

}  // namespace

void ghp_init() { ensure(); }

void ghp_reset() {
  s_inited = false;
  ensure();
}

u32 ghp_alloc(u32 size) {
  ensure();
  if (size == 0) return 0;
  // Refuses sizes whose rounding would wrap past 32 bits to a tiny block.
  if (size > 0xFFFFFFFFu - (kGhpGranule - 1)) return 0;
  // 100 bytes become 128, and 64 stay 64.
  u32 rounded = (size + kGhpGranule - 1) & ~(kGhpGranule - 1);
  for (int i = 0; i < s_n; ++i) {
    GhpBlock& b = s_b[i];
    if (b.used || b.size < rounded) continue;
    // An exact fit needs no new record, so it works even when the table is full.
    if (b.size == rounded) {
      b.used = 1;
      b.tag = 0;
      return b.start;
    }
    if (s_n >= kGhpMaxBlocks) {
      std::fprintf(stderr, "[heap] out of block records (%d); a mod is fragmenting the mod heap\n", kGhpMaxBlocks);
      return 0;
    }
    // Opens a gap at i + 1 for the remainder; taking 128 bytes from a free block of 1024 leaves
    // 896 there.
    std::memmove(&s_b[i + 2], &s_b[i + 1], sizeof(GhpBlock) * static_cast<size_t>(s_n - i - 1));
    s_b[i + 1] = {b.start + rounded, b.size - rounded, 0, 0};
    b.size = rounded;
    b.used = 1;
    b.tag = 0;
    ++s_n;
    return b.start;
  }
  std::fprintf(stderr, "[heap] mod heap exhausted: %u bytes wanted, %u MB total\n", size, kGhpRegionSize >> 20);
  return 0;
}

u32 ghp_calloc(u8* ram, u32 size) {
  u32 addr = ghp_alloc(size);
  // ghp_size gives the rounded size, so the padding is cleared too.
  if (addr && ram) std::memset(guest_ptr(ram, addr), 0, ghp_size(addr));
  return addr;
}

void ghp_free(u32 addr) {
  ensure();
  if (addr == 0) return;
  int i = find(addr);
  if (i < 0 || s_b[i].start != addr || !s_b[i].used) {
    std::fprintf(stderr, "[heap] free(%08x) is not the start of a live block\n", addr);
    return;
  }
  // The tag can stay: it is read for live blocks only, and ghp_alloc sets it to 0.
  s_b[i].used = 0;
  // The block above is merged first, while i still names this block. Freeing 128 bytes between
  // free blocks of 64 and 256 ends as one record of 448, so two free blocks never lie side by
  // side.
  if (i + 1 < s_n && !s_b[i + 1].used) {
    s_b[i].size += s_b[i + 1].size;
    remove_record(i + 1);
  }
  if (i > 0 && !s_b[i - 1].used) {
    s_b[i - 1].size += s_b[i].size;
    remove_record(i);
  }
}

u32 ghp_size(u32 addr) {
  ensure();
  int i = find(addr);
  if (i < 0 || s_b[i].start != addr || !s_b[i].used) return 0;
  return s_b[i].size;
}

bool ghp_set_tag(u32 addr, u32 tag) {
  ensure();
  const int i = find(addr);
  if (i < 0 || s_b[i].start != addr || !s_b[i].used) return false;
  s_b[i].tag = tag;
  return true;
}

u32 ghp_tag(u32 addr) {
  ensure();
  const int i = find(addr);
  return i >= 0 && s_b[i].start == addr && s_b[i].used ? s_b[i].tag : 0;
}

int ghp_free_tagged(u32 tag, u32* bytes) {
  ensure();
  int n = 0;
  u32 total = 0;
  // From the top down: freeing block i merges it only with its neighbours, so the blocks
  // below it keep their places.
  for (int i = s_n - 1; i >= 0 && tag != 0; --i) {
    // A block just merged into the one below is free, so the next step passes over it.
    if (i >= s_n || !s_b[i].used || s_b[i].tag != tag) continue;
    total += s_b[i].size;
    ++n;
    ghp_free(s_b[i].start);
  }
  if (bytes) *bytes = total;
  return n;
}

int ghp_stats(u32* used, u32* free, int* blocks) {
  ensure();
  u32 u = 0, f = 0;
  for (int i = 0; i < s_n; ++i) (s_b[i].used ? u : f) += s_b[i].size;
  if (used) *used = u;
  if (free) *free = f;
  if (blocks) *blocks = s_n;
  return s_n;
}
