#include "runtime/mods/mod_heap.h"

#include <vector>

#include "tests/mods/mod_fixture.h"

namespace {

using ModHeap = ModApiTest;

TEST_F(ModHeap, FirstFitRoundsToGranulesAndReusesTheLowestHole) {
  EXPECT_EQ(ghp_alloc(1), 0x0A000000u);
  EXPECT_EQ(ghp_size(0x0A000000), 64u);
  EXPECT_EQ(ghp_alloc(100), 0x0A000040u);
  EXPECT_EQ(ghp_size(0x0A000040), 128u);
  u32 c = ghp_alloc(64);
  EXPECT_EQ(c, 0x0A0000C0u);

  ghp_free(0x0A000000);
  EXPECT_EQ(ghp_size(0x0A000000), 0u);
  EXPECT_EQ(ghp_alloc(200), 0x0A000100u);  // the 64-byte hole is too small
  EXPECT_EQ(ghp_alloc(10), 0x0A000000u);   // and is the first fit for a small block

  std::string err = capture_stderr([] {
    EXPECT_EQ(ghp_alloc(0), 0u);
    EXPECT_EQ(ghp_alloc(0xFFFFFFF0u), 0u);  // rounding would overflow
  });
  EXPECT_EQ(err, "");
}

TEST_F(ModHeap, FreedNeighboursMergeIntoOneBlock) {
  u32 a = ghp_alloc(64), b = ghp_alloc(64), c = ghp_alloc(64);
  int blocks = 0;
  ghp_stats(nullptr, nullptr, &blocks);
  EXPECT_EQ(blocks, 4);
  ghp_free(b);
  ghp_free(a);
  ghp_free(c);
  u32 used = 1, free = 0;
  EXPECT_EQ(ghp_stats(&used, &free, &blocks), 1);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(free, kGhpRegionSize);
  // The whole region is one block again.
  EXPECT_EQ(ghp_alloc(kGhpRegionSize), kGhpRegionStart);
}

TEST_F(ModHeap, ExhaustionAndBadFreesAreReportedAndChangeNothing) {
  EXPECT_EQ(ghp_alloc(0x06000000), 0x0A000000u);  // exact fit of the whole region
  std::string err = capture_stderr([] { EXPECT_EQ(ghp_alloc(1), 0u); });
  EXPECT_EQ(err, "[heap] mod heap exhausted: 1 bytes wanted, 96 MB total\n");
  ghp_free(0x0A000000);

  u32 a = ghp_alloc(256);
  err = capture_stderr([&] {
    ghp_free(a + 4);       // inside a live block
    ghp_free(0x0A000100);  // the free tail
    ghp_free(0x08804000);  // outside the region
    ghp_free(0);           // silent
  });
  EXPECT_EQ(err,
            "[heap] free(0a000004) is not the start of a live block\n"
            "[heap] free(0a000100) is not the start of a live block\n"
            "[heap] free(08804000) is not the start of a live block\n");
  EXPECT_EQ(ghp_size(a), 256u);
  ghp_free(a);
  err = capture_stderr([&] { ghp_free(a); });
  EXPECT_EQ(err, "[heap] free(0a000000) is not the start of a live block\n");
}

TEST_F(ModHeap, FullRecordTableRefusesSplitsButNotExactFits) {
  std::vector<u32> blocks;
  // 8191 used blocks and the free tail fill the 8192 records; the last of them was a split
  // made with 8191 records in use.
  for (int i = 0; i < kGhpMaxBlocks - 1; ++i) {
    u32 a = ghp_alloc(64);
    ASSERT_NE(a, 0u) << i;
    blocks.push_back(a);
  }
  int n = 0;
  ghp_stats(nullptr, nullptr, &n);
  EXPECT_EQ(n, kGhpMaxBlocks);
  std::string err = capture_stderr([] { EXPECT_EQ(ghp_alloc(64), 0u); });
  EXPECT_EQ(err, "[heap] out of block records (8192); a mod is fragmenting the mod heap\n");

  ghp_free(blocks[100]);  // neighbours in use: the record stays
  EXPECT_EQ(ghp_alloc(64), blocks[100]);
}

TEST_F(ModHeap, CallocClearsTheWholeRoundedBlockOnlyWithARamBase) {
  u32 a = ghp_alloc(128);
  for (u32 i = 0; i < 128; ++i) m.poke<u8>(a + i, 0xAB);
  ghp_free(a);
  EXPECT_EQ(ghp_calloc(nullptr, 100), a);
  EXPECT_EQ(m.peek<u8>(a + 127), 0xAB);
  ghp_free(a);
  EXPECT_EQ(ghp_calloc(m.ram, 100), a);
  for (u32 i = 0; i < 128; ++i) ASSERT_EQ(m.peek<u8>(a + i), 0) << i;
}

}  // namespace
