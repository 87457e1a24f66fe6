// The mod heap: guest memory at 0x0A000000-0x0FFFFFFF (above the emulated PSP's RAM) handed
// out in 64-byte granules for mod content. The block list lives on the host, in a fixed table
// of 8192 records that covers the region without gaps in address order; nothing of the
// allocator lies in guest memory.
#pragma once
#include "runtime/core/types.h"

inline constexpr u32 kGhpRegionStart = 0x0A000000;
inline constexpr u32 kGhpRegionSize = 0x06000000;  // 96 MB
inline constexpr u32 kGhpGranule = 64;
inline constexpr int kGhpMaxBlocks = 8192;

// Every operation sets the table up first when that has not happened yet.
void ghp_init();
// Guest address of a new block of at least size bytes (first fit), 0 on failure.
u32 ghp_alloc(u32 size);
// ghp_alloc, then zero-fills the whole rounded block when ram is not null.
u32 ghp_calloc(u8* ram, u32 size);
// Releases the block that starts at addr; 0 does nothing, anything else that starts no live
// block is reported and changes nothing.
void ghp_free(u32 addr);
// Rounded size of the live block that starts at addr, 0 for any other address.
u32 ghp_size(u32 addr);
// Bytes in allocated and in free blocks and the number of records (each pointer may be
// null); returns the number of records.
int ghp_stats(u32* used, u32* free, int* blocks);
// Blocks can carry a tag naming who holds them (0: none, as every block is allocated): the
// script host tags each script's blocks, so that they can be freed together.
// Sets the tag of the live block that starts at addr; false when no live block starts there.
bool ghp_set_tag(u32 addr, u32 tag);
// The tag of the live block that starts at addr, 0 for any other address.
u32 ghp_tag(u32 addr);
// Frees every live block that carries tag (not 0); returns how many, their bytes in *bytes.
int ghp_free_tagged(u32 tag, u32* bytes);
// Takes the heap back to one free block (tests).
void ghp_reset();
