// The game's heap: one block of the user partition, taken at the first call, divided into
// blocks that follow one another, each with a 16-byte header in guest memory. Allocation is
// first fit from the start; freeing merges a block with free neighbours.
//
// Guest threads switch only inside OS calls; the heap makes OS calls only while it is set up,
// and a call that finds the set-up under way on another thread answers 0.
#include <algorithm>

#include "game/libc/libc.h"

namespace {

constexpr s32 kUserPartition = 2;
constexpr s32 kPlaceLow = 0;
constexpr u32 kHeader = sizeof(libc::HeapBlock);
constexpr u32 kMinBlock = kHeader + 16;  // a header and the smallest payload

using HeapP = Ptr<libc::LibcHeap>;
using BlockP = Ptr<libc::HeapBlock>;

u32 heap_round16(u32 v) { return (v + 15) & ~15u; }

// A header written by the heap, whole and inside it: the walk and free trust nothing else,
// so that a damaged heap stops a walk instead of sending it astray.
bool sound(HeapP h, u32 a) {
  if (a < h->base || a > h->end - kMinBlock || (a - h->base) % 16 != 0) return false;
  const BlockP b(a);
  return b->check == (a ^ libc::kHeapCheck) && b->size >= kMinBlock && b->size % 16 == 0 && b->size <= h->end - a;
}

void write_header(u32 a, u32 size, u32 prev_size, u32 used) {
  const BlockP b(a);
  b->size = size;
  b->prev_size = prev_size;
  b->used = used;
  b->check = a ^ libc::kHeapCheck;
}

// The block after a, told that a now has size bytes.
void tell_next(HeapP h, u32 a, u32 size) {
  const u32 next = a + size;
  if (next < h->end && sound(h, next)) BlockP(next)->prev_size = size;
}

// Takes the heap's block from the user partition; false when it cannot be had (now).
bool set_up(Game g, HeapP h) {
  if (h->state == libc::kHeapSettingUp) return false;
  h->state = libc::kHeapSettingUp;
  GuestFrame frame(g);
  static constexpr char kName[] = "heap";
  const Ptr<char> name = frame.alloc<char>(sizeof kName);
  std::copy(kName, kName + sizeof kName, name.host());
  const s32 uid = os::sceKernelAllocPartitionMemory(g, kUserPartition, name, kPlaceLow, libc::kHeapBytes, 0);
  const u32 addr = uid > 0 ? os::sceKernelGetBlockHeadAddr(g, uid) : 0;
  if (addr == 0) {
    h->state = libc::kHeapUnset;
    return false;
  }
  h->base = heap_round16(addr);
  h->end = (addr + libc::kHeapBytes) & ~15u;
  h->block_uid = uid;
  write_header(h->base, h->end - h->base, 0, 0);
  h->state = libc::kHeapReady;
  return true;
}

}  // namespace

namespace libc {

GAME_BODY(malloc, Ptr<void>, u32 size) {
  const HeapP h = g_LibcHeap.ptr();
  if (h->state != kHeapReady && !set_up(g, h)) return {};
  if (size > h->end - h->base - kHeader) return {};
  const u32 need = std::max(heap_round16(size) + kHeader, kMinBlock);
  for (u32 a = h->base; a < h->end; a += BlockP(a)->size) {
    if (!sound(h, a)) return {};
    const BlockP b(a);
    if (b->used || b->size < need) continue;
    const u32 rest = b->size - need;
    if (rest >= kMinBlock) {
      write_header(a + need, rest, need, 0);
      tell_next(h, a + need, rest);
      b->size = need;
    }
    b->used = 1;
    return Ptr<void>(a + kHeader);
  }
  return {};
}

GAME_BODY(calloc, Ptr<void>, u32 count, u32 size) {
  const u64 total = u64{count} * size;
  if (total > 0xFFFFFFFFu) return {};
  const Ptr<void> p = malloc(g, static_cast<u32>(total));
  if (p) guest_fill(p.addr(), 0, static_cast<u32>(total), static_cast<u32>(total));
  return p;
}

GAME_BODY(free, void, Ptr<void> p) {
  const HeapP h = g_LibcHeap.ptr();
  if (!p || h->state != kHeapReady) return;
  u32 a = p.addr() - kHeader;
  if (!sound(h, a) || BlockP(a)->used != 1) return;  // not a block in use: a stray or second free
  BlockP b(a);
  b->used = 0;
  const u32 next = a + b->size;
  if (next < h->end && sound(h, next) && BlockP(next)->used == 0) {
    b->size += BlockP(next)->size;
    BlockP(next)->check = 0;
  }
  if (a != h->base) {
    const u32 prev = a - b->prev_size;
    if (sound(h, prev) && BlockP(prev)->used == 0 && prev + BlockP(prev)->size == a) {
      BlockP(prev)->size += b->size;
      b->check = 0;
      a = prev;
      b = BlockP(prev);
    }
  }
  tell_next(h, a, b->size);
}

GAME_BODY(memalign, Ptr<void>, u32 align, u32 size) {
  if (align <= 16) return malloc(g, size);
  if ((align & (align - 1)) != 0) return {};
  const HeapP h = g_LibcHeap.ptr();
  if (h->state != kHeapReady && !set_up(g, h)) return {};
  if (size > h->end - h->base - kHeader) return {};
  const u32 need = std::max(heap_round16(size) + kHeader, kMinBlock);
  for (u32 a = h->base; a < h->end; a += BlockP(a)->size) {
    if (!sound(h, a)) return {};
    const BlockP b(a);
    if (b->used) continue;
    // The aligned payload; the space before its header stays a free block of its own, so it
    // is either nothing or large enough to be one.
    u64 p = (u64{a} + kHeader + align - 1) & ~u64{align - 1};
    while (p - kHeader != a && p - kHeader - a < kMinBlock) p += align;
    const u64 gap = p - kHeader - a;
    if (gap + need > b->size) continue;
    u32 block = a;
    u32 block_size = b->size;
    if (gap != 0) {
      block = a + static_cast<u32>(gap);
      block_size = b->size - static_cast<u32>(gap);
      b->size = static_cast<u32>(gap);
      write_header(block, block_size, b->size, 0);
      tell_next(h, block, block_size);
    }
    const u32 rest = block_size - need;
    if (rest >= kMinBlock) {
      write_header(block + need, rest, need, 0);
      tell_next(h, block + need, rest);
      BlockP(block)->size = need;
    }
    BlockP(block)->used = 1;
    return Ptr<void>(block + kHeader);
  }
  return {};
}

GAME_BODY(operator_new, Ptr<void>, u32 size) { return malloc(g, size == 0 ? 1 : size); }

GAME_BODY(operator_delete, void, Ptr<void> p) { free(g, p); }

}  // namespace libc
