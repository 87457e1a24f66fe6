// The user memory partition: named blocks carved out of guest RAM between the end of the game
// image and the top of user memory, for the guest's SysMemUserForUser calls and for the
// thread stacks. Blocks are bookkeeping only: memory is neither cleared nor touched.
#pragma once
#include "runtime/core/types.h"

inline constexpr int kMaxSysmemBlocks = 512;
inline constexpr u32 kUserPartitionEnd = 0x09FFFF00;

struct SysmemBlock {
  u32 in_use;
  u32 uid;
  u32 addr;
  u32 size;  // a multiple of 256
  char name[32];
};

// Placement of an allocation, as the guest's type argument names it.
enum SysmemPlace : u32 {
  kPlaceLow = 0,
  kPlaceHigh = 1,
  kPlaceAddr = 2,
  kPlaceHighAligned = 4,  // placed as kPlaceHigh
};

// Forgets every block, the uid counter and the stored SDK version (start-up and tests).
void sysmem_reset();
// The partition starts at address rounded up to 4096.
void sysmem_set_partition_begin(u32 address);
u32 sysmem_partition_begin();

// A block placed as high / as low as possible; its guest address, or 0 when none fits.
u32 sysmem_alloc_high(const char* name, u32 size);
u32 sysmem_alloc_raw(const char* name, u32 size);
// Places a block by type (at `address` for kPlaceAddr); the record, or null when it does not
// fit or all 512 records are taken. Nothing changes on failure.
const SysmemBlock* sysmem_alloc(const char* name, u32 type, u32 size, u32 address);
// Frees the block starting exactly at address: 1 when one was freed, else 0.
int sysmem_free_at(u32 address);
// The block with this uid, or null.
const SysmemBlock* sysmem_find(u32 uid);
// Partition size minus the sizes of all blocks, never below 0.
u32 sysmem_free_total();
u32 sysmem_compiled_sdk_version();
