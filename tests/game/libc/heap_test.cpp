// The heap: its block from the user partition at the first call, first-fit placement,
// alignment, reuse and merging after free, calloc, exhaustion, and frees of what is not a
// block in use.
#include <algorithm>
#include <vector>

#include "runtime/core/sysmem.h"
#include "tests/game/libc/libc_fixture.h"

namespace {

class LibcHeap : public LibcTest {
 protected:
  void SetUp() override { fake_partition(); }
  u32 alloc(u32 n) { return libc::malloc(g(), n).addr(); }
  void release(u32 p) { libc::free(g(), Ptr<void>(p)); }
};

TEST_F(LibcHeap, TheFirstCallTakesTheHeapFromTheUserPartition) {
  auto& allocs = m.fake(os::sceKernelAllocPartitionMemory,
                        [](Game, s32, Ptr<const char>, s32, u32, u32) -> s32 { return kHeapUid; });
  EXPECT_EQ(alloc(100), kHeapBase + 16);
  EXPECT_EQ(alloc(100), kHeapBase + 16 + 128);
  ASSERT_EQ(allocs.count(), 1u);
  const auto& [partition, name, type, size, addr] = allocs[0];
  EXPECT_EQ(partition, 2);
  EXPECT_EQ(type, 0);  // placed low
  EXPECT_EQ(size, libc::kHeapBytes);
  EXPECT_EQ(libc::g_LibcHeap->base, kHeapBase);
  EXPECT_EQ(libc::g_LibcHeap->end, kHeapBase + libc::kHeapBytes);
  EXPECT_EQ(libc::g_LibcHeap->block_uid, kHeapUid);
}

TEST_F(LibcHeap, ARefusedPartitionBlockAnswersZeroAndIsAskedForAgain) {
  s32 answer = static_cast<s32>(0x80020190);
  auto& allocs = m.fake(os::sceKernelAllocPartitionMemory,
                        [&](Game, s32, Ptr<const char>, s32, u32, u32) -> s32 { return answer; });
  EXPECT_EQ(alloc(16), 0u);
  answer = kHeapUid;
  EXPECT_EQ(alloc(16), kHeapBase + 16);
  EXPECT_EQ(allocs.count(), 2u);
}

TEST_F(LibcHeap, TheRealPartitionLeavesRoomForThreadStacks) {
  capture_stdout([] { hle_init(); });
  sysmem_reset();
  sysmem_set_partition_begin(0x08BA1000);  // the supported image's partition
  u32 p = 0;
  hle_set_trace(1);
  const std::string log = capture_stdout([&] { p = alloc(64); });
  hle_trace_reset();
  EXPECT_EQ(p, 0x08BA1000u + 16);
  EXPECT_NE(log.find("sceKernelAllocPartitionMemory(\"heap\", type=0"), std::string::npos) << log;
  EXPECT_NE(sysmem_alloc_high("stacks", 1u << 20), 0u);
  sysmem_reset();
}

TEST_F(LibcHeap, BlocksAreAlignedAndApartAndFreedOnesAreReused) {
  const u32 sizes[] = {1, 15, 16, 17, 100, 0, 4096};
  std::vector<u32> blocks;
  for (u32 n : sizes) {
    const u32 p = alloc(n);
    ASSERT_NE(p, 0u) << n;
    EXPECT_EQ(p % 16, 0u) << n;
    blocks.push_back(p);
  }
  for (size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_GE(blocks[i + 1] - blocks[i], std::max(sizes[i], 1u)) << i;
  // The first free block that fits: the freed one.
  release(blocks[1]);
  EXPECT_EQ(alloc(10), blocks[1]);
  // Neighbours merge: three freed blocks in a row hold one larger block at the first's place.
  release(blocks[2]);
  release(blocks[4]);
  release(blocks[3]);
  EXPECT_EQ(alloc(100 + 17 + 16), blocks[2]);
  // A free block larger than asked is split: the rest serves the next call.
  release(blocks[6]);
  EXPECT_EQ(alloc(1000), blocks[6]);
  EXPECT_EQ(alloc(1000), blocks[6] + 1008 + 16);
}

TEST_F(LibcHeap, CallocZeroes) {
  const u32 p = alloc(256);
  for (u32 i = 0; i < 256; ++i) m.poke<u8>(p + i, 0xAB);
  release(p);
  const u32 q = libc::calloc(g(), 16, 16).addr();
  EXPECT_EQ(q, p);
  for (u32 i = 0; i < 256; ++i) ASSERT_EQ(m.peek<u8>(q + i), 0) << i;
  EXPECT_FALSE(libc::calloc(g(), 0x10000, 0x10001));  // the product overflows 32 bits
}

TEST_F(LibcHeap, ExhaustionAnswersZero) {
  EXPECT_EQ(alloc(libc::kHeapBytes), 0u);
  EXPECT_EQ(alloc(0xFFFFFFFF), 0u);
  const u32 all = alloc(libc::kHeapBytes - 16);  // the whole heap in one block
  EXPECT_EQ(all, kHeapBase + 16);
  EXPECT_EQ(alloc(1), 0u);
  release(all);
  EXPECT_EQ(alloc(1), kHeapBase + 16);
}

TEST_F(LibcHeap, FreesOfWhatIsNoBlockInUseChangeNothing) {
  const u32 a = alloc(64), b = alloc(64);
  libc::free(g(), Ptr<void>{});
  release(a + 16);      // inside a block
  release(0x08900000);  // outside the heap
  EXPECT_EQ(alloc(64), b + 80);
  release(a);
  release(a);  // a second free
  EXPECT_EQ(alloc(64), a);
  EXPECT_EQ(alloc(64), b + 160);
  // A damaged header stops the walk: no block rather than a block from stray bytes.
  m.poke<u32>(b - 16 + 12, 0);
  EXPECT_EQ(alloc(64), 0u);
}

class LibcAlignedHeap : public LibcHeap {};

TEST_F(LibcAlignedHeap, MemalignPlacesThePayloadOnItsBoundaryAndKeepsTheGapFree) {
  const u32 first = alloc(16);
  // The next free block's payload would start at +48; at 256 the gap before it is a free block.
  const u32 p = libc::memalign(g(), 256, 100).addr();
  EXPECT_EQ(p % 256, 0u);
  EXPECT_EQ(p, kHeapBase + 256);
  // The gap serves a later small allocation.
  const u32 small = alloc(16);
  EXPECT_GT(small, first);
  EXPECT_LT(small, p);
  // A gap too small for a block of its own moves the payload on by one more step.
  const u32 q = libc::memalign(g(), 64, 16).addr();
  EXPECT_EQ(q % 64, 0u);
  EXPECT_GE(q - 16 - (p + 112), 32u);
  const u32 r = libc::memalign(g(), 16, 20).addr();
  EXPECT_EQ(r % 16, 0u);
  EXPECT_FALSE(libc::memalign(g(), 48, 16));  // not a power of two
  for (u32 a : {first, p, small, q, r}) release(a);
  const libc::HeapBlock& head = *Ptr<libc::HeapBlock>(kHeapBase);
  EXPECT_EQ(head.used, 0u);
  EXPECT_EQ(head.size, libc::kHeapBytes);
}

TEST_F(LibcAlignedHeap, NewAndDeleteUseTheHeap) {
  const Ptr<void> a = libc::operator_new(g(), 0);
  ASSERT_TRUE(a);
  EXPECT_EQ(a.addr(), kHeapBase + 16);
  libc::operator_delete(g(), a);
  libc::operator_delete(g(), Ptr<void>{});
  EXPECT_EQ(libc::operator_new(g(), 40).addr(), kHeapBase + 16);  // the freed block again
}

}  // namespace
