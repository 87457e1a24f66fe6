/*
 * Hands out address ranges of the user partition to the runtime and, through the handlers further
 * down, to the guest. Both kinds of request go through sysmem_alloc, which rounds the size, picks
 * a free record and has place() search for an address. All state sits in s_mem. There is no free
 * list: a gap is just what no record in use covers, so each search scans the table.
 */
#include "runtime/core/sysmem.h"

#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/core/kernel_errors.h"

namespace {

constexpr u32 kBlockAlign = 256;
constexpr u32 kFirstBlockUid = 0x1000;
constexpr u32 kErrIllegalPartition = 0x800200D6;

struct SysmemState {
  SysmemBlock blocks[kMaxSysmemBlocks];
  u32 begin;
  u32 next_uid;
  u32 sdk_version;
};
SysmemState s_mem = {{}, 0, kFirstBlockUid, 0};

// Works in 64 bits so that a guest size near 4 GB does not wrap: 0xFFFFFFFF rounds to 0x100000000,
// which sysmem_alloc then refuses, and not to 0.
u64 align_up(u64 v, u64 a) { return (v + a - 1) / a * a; }

// Both ranges exclude their end, so neighbours that merely touch do not overlap: a block at
// 0x08900000 of 0x100 bytes leaves 0x08900100 free.
bool overlaps(const SysmemBlock& b, u64 lo, u64 size) {
  return b.in_use && lo < u64{b.addr} + b.size && u64{b.addr} < lo + size;
}

// Where a block of `size` bytes (already rounded) goes; false when it does not fit.
bool place(u32 type, u64 size, u32 address, u64* out) {
  const u64 begin = s_mem.begin, end = kUserPartitionEnd;
  u64 cand;
  if (type == kPlaceHigh || type == kPlaceHighAligned) {
    // Cannot go below 0, since sysmem_alloc has checked that size fits between begin and end. The
    // end is a multiple of 256, so the result is aligned: 1024 bytes in an empty partition go to
    // 0x09FFFB00.
    cand = end - size;
    // Records are in slot order, not address order, so a move may land on a block already passed;
    // the scan repeats until a whole pass moves nothing. It ends because each move lowers cand.
    for (bool moved = true; moved;) {
      moved = false;
      for (const SysmemBlock& b : s_mem.blocks) {
        if (!overlaps(b, cand, size)) continue;
        // Tested before the subtraction below, which is unsigned and would wrap for a block too
        // close to the bottom.
        if (b.addr < begin + size) return false;
        cand = (b.addr - size) / kBlockAlign * kBlockAlign;
        moved = true;
      }
    }
  } else if (type == kPlaceAddr) {
    // The caller chose the place: other blocks are not consulted.
    cand = align_up(address, kBlockAlign);
  } else {
    cand = begin;
    for (bool moved = true; moved;) {
      moved = false;
      for (const SysmemBlock& b : s_mem.blocks) {
        if (!overlaps(b, cand, size)) continue;
        // Each move raises cand, so this search ends too; running past the top is caught by the
        // range check after the loops.
        cand = align_up(u64{b.addr} + b.size, kBlockAlign);
        moved = true;
      }
    }
  }
  // For kPlaceAddr this is the only check on the caller's address.
  if (cand < begin || cand + size > end) return false;
  *out = cand;
  return true;
}

void copy_name(char (&dst)[32], const char* name) {
  std::memset(dst, 0, sizeof dst);
  if (name) std::strncpy(dst, name, sizeof dst - 1);
}

// The in_use test matters because freeing leaves the old uid in the record.
SysmemBlock* find_uid(u32 uid) {
  for (SysmemBlock& b : s_mem.blocks)
    if (b.in_use && b.uid == uid) return &b;
  return nullptr;
}

}  // namespace

// The partition start goes back to 0 as well, so sysmem_set_partition_begin has to be called after
// this, not before.
void sysmem_reset() { s_mem = {{}, 0, kFirstBlockUid, 0}; }

void sysmem_set_partition_begin(u32 address) { s_mem.begin = static_cast<u32>(align_up(address, 4096)); }

u32 sysmem_partition_begin() { return s_mem.begin; }

const SysmemBlock* sysmem_alloc(const char* name, u32 type, u32 size, u32 address) {
  const u64 rounded = align_up(size, kBlockAlign);
  // The begin test must come before the subtraction, which would wrap if the partition started
  // past its end. A size of 0 is refused here too.
  if (rounded == 0 || s_mem.begin >= kUserPartitionEnd || rounded > kUserPartitionEnd - s_mem.begin) return nullptr;
  SysmemBlock* rec = nullptr;
  for (SysmemBlock& b : s_mem.blocks) {
    if (!b.in_use) {
      rec = &b;
      break;
    }
  }
  if (!rec) return nullptr;
  u64 addr;
  if (!place(type, rounded, address, &addr)) return nullptr;
  // Nothing is written to the record until place() has succeeded, so a failed request uses up
  // neither a record nor a uid.
  rec->in_use = 1;
  rec->uid = s_mem.next_uid++;
  rec->addr = static_cast<u32>(addr);
  rec->size = static_cast<u32>(rounded);
  copy_name(rec->name, name);
  return rec;
}

u32 sysmem_alloc_high(const char* name, u32 size) {
  const SysmemBlock* b = sysmem_alloc(name, kPlaceHigh, size, 0);
  return b ? b->addr : 0;
}

u32 sysmem_alloc_raw(const char* name, u32 size) {
  const SysmemBlock* b = sysmem_alloc(name, kPlaceLow, size, 0);
  return b ? b->addr : 0;
}

// Frees one block per call: if kPlaceAddr has put two at the same address, the one in the lower
// slot goes first.
int sysmem_free_at(u32 address) {
  for (SysmemBlock& b : s_mem.blocks) {
    if (b.in_use && b.addr == address) {
      b.in_use = 0;
      return 1;
    }
  }
  return 0;
}

const SysmemBlock* sysmem_find(u32 uid) { return find_uid(uid); }

u32 sysmem_free_total() {
  // Blocks placed at an address may overlap others or lie partly outside the partition, so
  // the sum of sizes can exceed the partition: the answer stops at 0.
  s64 free_bytes = s64{kUserPartitionEnd} - s64{s_mem.begin};
  for (const SysmemBlock& b : s_mem.blocks)
    if (b.in_use) free_bytes -= b.size;
  return free_bytes > 0 ? static_cast<u32>(free_bytes) : 0;
}

u32 sysmem_compiled_sdk_version() { return s_mem.sdk_version; }

// ---- SysMemUserForUser ----------------------------------------------------------------

// SceUID sceKernelAllocPartitionMemory(SceUID partition, const char* name, int type,
//                                      SceSize size, void* addr);
OS_HANDLER(sceKernelAllocPartitionMemory, s32, s32 partition, Ptr<const char> name_addr, s32 type, u32 size, u32 addr) {
  if (partition != 2) {
    hle_log("[hle] sceKernelAllocPartitionMemory: partition %u refused", static_cast<u32>(partition));
    return kErrIllegalPartition;
  }
  const char* name = hle_cstr(name_addr);
  // A type that place() does not know, negative ones included, is placed low.
  const SysmemBlock* b = sysmem_alloc(name, static_cast<u32>(type), size, addr);
  if (!b) {
    hle_log("[hle] sceKernelAllocPartitionMemory(%s, type=%d, size=%u) -> NO MEMORY", name, type, size);
    return kErrNoMemory;
  }
  hle_log("[hle] sceKernelAllocPartitionMemory(\"%s\", type=%d, size=%u) -> uid=%d addr=%08x", name, type, size,
          static_cast<s32>(b->uid), b->addr);
  return b->uid;
}

// int sceKernelFreePartitionMemory(SceUID blockid);
OS_HANDLER(sceKernelFreePartitionMemory, s32, s32 uid) {
  SysmemBlock* b = find_uid(uid);
  if (!b) return kErrUnknownUid;
  hle_log("[hle] sceKernelFreePartitionMemory(%d) /* %s, %u B at %08x */", static_cast<s32>(b->uid), b->name, b->size,
          b->addr);
  b->in_use = 0;
  return 0;
}

// void* sceKernelGetBlockHeadAddr(SceUID blockid);
OS_HANDLER(sceKernelGetBlockHeadAddr, u32, s32 uid) {
  const SysmemBlock* b = find_uid(uid);
  if (!b) {
    hle_log("[hle] sceKernelGetBlockHeadAddr(%d) -> unknown uid", uid);
    // The result is an address, so failure is reported as 0 and not as an error code.
    return 0;
  }
  return b->addr;
}

// SceSize sceKernelTotalFreeMemSize(void);
OS_HANDLER(sceKernelTotalFreeMemSize, u32) {
  const u32 free_bytes = sysmem_free_total();
  hle_log("[hle] sceKernelTotalFreeMemSize() -> %u", free_bytes);
  return free_bytes;
}

// SceSize sceKernelMaxFreeMemSize(void); the sum of free space, as the total.
OS_HANDLER(sceKernelMaxFreeMemSize, u32) { return sysmem_free_total(); }

// int sceKernelSetCompiledSdkVersion(int version);
OS_HANDLER(sceKernelSetCompiledSdkVersion, s32, u32 version) {
  s_mem.sdk_version = version;
  // One byte per part, highest first: 0x05000010 is logged as SDK 5.0.0.16.
  hle_log("[hle] sceKernelSetCompiledSdkVersion(0x%08x)  /* SDK %u.%u.%u.%u */", version, version >> 24,
          (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
  return 0;
}

// int sceKernelSetCompilerVersion(int version);
OS_HANDLER(sceKernelSetCompilerVersion, s32, u32 version) {
  hle_log("[hle] sceKernelSetCompilerVersion(0x%08x)", version);
  return 0;
}

// int sceKernelPrintf(const char* format, ...); the text is passed on as it stands.
OS_HANDLER(sceKernelPrintf, s32, Ptr<const char> format, VarArgs args) {
  // The guest's text is an argument here, not the format, so a %d inside it is logged as written.
  hle_log("[game] %s", hle_cstr(format));
  return 0;
}
