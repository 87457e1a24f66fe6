// The user memory partition: placement of blocks and the SysMemUserForUser calls.
#include <cstring>
#include <initializer_list>
#include <string>

#include "runtime/core/hle.h"
#include "runtime/core/sysmem.h"
#include "tests/support/test_machine.h"

void hle_sceKernelMaxFreeMemSize(GuestContext* ctx, u8* ram);  // not among the game's imports

namespace {

constexpr u32 kBegin = 0x08BA1000;
constexpr u32 kEnd = kUserPartitionEnd;
constexpr u32 kNameAddr = 0x08900000;
constexpr u32 kNoMemory = 0x80020190;

class Sysmem : public GuestTest {
 protected:
  void SetUp() override {
    capture_stdout([] { hle_init(); });
    sysmem_reset();
    sysmem_set_partition_begin(kBegin - 0x234);  // rounded up to 4096
  }
  void TearDown() override { hle_trace_reset(); }

  u32 os(u32 stub, std::initializer_list<u32> args = {}) {
    static const GuestReg regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0};
    int i = 0;
    for (u32 a : args) m.ctx.r[regs[i++]] = a;
    hle_dispatch_stub(&m.ctx, m.ram, stub);
    return m.ctx.r[R_V0];
  }
  u32 alloc(u32 type, u32 size, u32 addr = 0, const char* name = "blk") {
    m.poke_str(kNameAddr, name);
    u32 uid = os(hle_stub::sceKernelAllocPartitionMemory, {2, kNameAddr, type, size, addr});
    if (uid >= 0x80000000u) return 0;
    return os(hle_stub::sceKernelGetBlockHeadAddr, {uid});
  }
};

TEST_F(Sysmem, PlacementHighLowAndAtAnAddress) {
  EXPECT_EQ(sysmem_partition_begin(), kBegin);
  EXPECT_EQ(sysmem_free_total(), kEnd - kBegin);
  // High blocks stack down from the top: the 1024-byte root, then a thread stack below it.
  EXPECT_EQ(sysmem_alloc_high("root", 1024), kEnd - 1024);
  EXPECT_EQ(sysmem_alloc_high("stack", 0x10000), kEnd - 1024 - 0x10000);
  // Freeing the latest high block and asking again gives the same place back.
  EXPECT_EQ(sysmem_free_at(kEnd - 1024 - 0x10000), 1);
  EXPECT_EQ(sysmem_free_at(kEnd - 1024 - 0x10000), 0);
  EXPECT_EQ(alloc(4, 0x10000), kEnd - 1024 - 0x10000);
  // Low blocks go up from the start; sizes are rounded up to 256.
  EXPECT_EQ(alloc(0, 1), kBegin);
  EXPECT_EQ(alloc(3, 0x300), kBegin + 0x100);
  EXPECT_EQ(sysmem_alloc_raw("raw", 0x10), kBegin + 0x400);
  // A high block skips past blocks in its way, rounded down to 256.
  EXPECT_EQ(alloc(2, 0x100, kEnd - 0x20000 - 0x80), kEnd - 0x20000);  // address rounded up
  EXPECT_EQ(alloc(1, 0x10001), kEnd - 0x20000 - 0x10100);
  // At an address: other blocks are not consulted, but the partition bounds are.
  EXPECT_EQ(alloc(2, 0x1000, kBegin + 0x200), kBegin + 0x200);
  EXPECT_EQ(alloc(2, 0x100, kBegin - 0x100), 0u);
  EXPECT_EQ(alloc(2, 0x200, kEnd - 0x100), 0u);
  EXPECT_EQ(alloc(2, 0x100, 0xFFFFFFF0), 0u);
  EXPECT_EQ(alloc(0, 0), 0u);
}

TEST_F(Sysmem, RefusalsLeaveEveryRecordAsItWas) {
  const u32 whole = kEnd - kBegin;
  EXPECT_EQ(alloc(0, whole + 1), 0u);
  EXPECT_EQ(alloc(1, 0xFFFFFFFF), 0u);  // rounding would wrap
  ASSERT_EQ(alloc(1, whole - 0x1000), kBegin + 0x1000);
  EXPECT_EQ(alloc(1, 0x1100), 0u);  // a high block that would run below the start
  EXPECT_EQ(alloc(0, 0x1100), 0u);  // a low block that would run into the top block
  EXPECT_EQ(alloc(0, 0x1000), kBegin);
  EXPECT_EQ(sysmem_free_total(), 0u);
  // All 512 records taken: the next request fails even where room is left.
  sysmem_reset();
  sysmem_set_partition_begin(kBegin);
  for (int i = 0; i < kMaxSysmemBlocks; ++i) ASSERT_NE(sysmem_alloc_raw("r", 256), 0u) << i;
  EXPECT_EQ(sysmem_alloc_high("one-more", 256), 0u);
  EXPECT_EQ(sysmem_free_total(), whole - kMaxSysmemBlocks * 256);
}

TEST_F(Sysmem, FreeSizeNeverWrapsBelowZero) {
  // Blocks placed at an address may overlap: their sizes can add up past the partition.
  EXPECT_NE(alloc(2, kEnd - kBegin, kBegin), 0u);
  EXPECT_NE(alloc(2, 0x10000, kBegin), 0u);
  EXPECT_EQ(os(hle_stub::sceKernelTotalFreeMemSize), 0u);
  hle_sceKernelMaxFreeMemSize(&m.ctx, m.ram);
  EXPECT_EQ(m.ctx.r[R_V0], 0u);
  // A partition start past its end leaves nothing to give.
  sysmem_reset();
  sysmem_set_partition_begin(0x0A000000);
  EXPECT_EQ(sysmem_free_total(), 0u);
  EXPECT_EQ(sysmem_alloc_high("x", 256), 0u);
  EXPECT_EQ(sysmem_alloc_raw("x", 256), 0u);
}

TEST_F(Sysmem, CallsAnswerAndLogAsTheGuestExpects) {
  std::string out = capture_stdout([&] {
    EXPECT_EQ(os(hle_stub::sceKernelAllocPartitionMemory, {1, kNameAddr, 0, 256, 0}), 0x800200D6u);
    m.poke_str(kNameAddr, "heap");
    EXPECT_EQ(os(hle_stub::sceKernelAllocPartitionMemory, {2, kNameAddr, 1, 0x2000, 0}), 0x1000u);
    EXPECT_EQ(os(hle_stub::sceKernelAllocPartitionMemory, {2, kNameAddr, 0, 0x7FFFFFFF, 0}), kNoMemory);
    EXPECT_EQ(os(hle_stub::sceKernelGetBlockHeadAddr, {0x1000}), kEnd - 0x2000);
    EXPECT_EQ(os(hle_stub::sceKernelGetBlockHeadAddr, {0x1234}), 0u);
    EXPECT_EQ(os(hle_stub::sceKernelTotalFreeMemSize), kEnd - kBegin - 0x2000);
    hle_sceKernelMaxFreeMemSize(&m.ctx, m.ram);  // the same value, without a line
    EXPECT_EQ(m.ctx.r[R_V0], kEnd - kBegin - 0x2000);
    EXPECT_EQ(os(hle_stub::sceKernelFreePartitionMemory, {0x1000}), 0u);
    EXPECT_EQ(os(hle_stub::sceKernelFreePartitionMemory, {0x1000}), 0x800200CBu);
    EXPECT_EQ(os(hle_stub::sceKernelSetCompiledSdkVersion, {0x06060010}), 0u);
    EXPECT_EQ(os(hle_stub::sceKernelSetCompilerVersion, {0x00030306}), 0u);
    m.poke_str(kNameAddr, "score %d\n");
    EXPECT_EQ(os(hle_stub::sceKernelPrintf, {kNameAddr, 5}), 0u);
  });
  EXPECT_EQ(sysmem_compiled_sdk_version(), 0x06060010u);
  EXPECT_EQ(out,
            "[hle] sceKernelAllocPartitionMemory: partition 1 refused\n"
            "[hle] sceKernelAllocPartitionMemory(\"heap\", type=1, size=8192) -> uid=4096 addr=09ffdf00\n"
            "[hle] sceKernelAllocPartitionMemory(heap, type=0, size=2147483647) -> NO MEMORY\n"
            "[hle] sceKernelGetBlockHeadAddr(4660) -> unknown uid\n"
            "[hle] sceKernelTotalFreeMemSize() -> 21352192\n"
            "[hle] sceKernelFreePartitionMemory(4096) /* heap, 8192 B at 09ffdf00 */\n"
            "[hle] sceKernelSetCompiledSdkVersion(0x06060010)  /* SDK 6.6.0.16 */\n"
            "[hle] sceKernelSetCompilerVersion(0x00030306)\n"
            "[game] score %d\n\n");
}

}  // namespace
