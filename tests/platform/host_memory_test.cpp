#include "runtime/platform/host_memory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Memory the process touches shows in its resident size: 64 MiB written page by page.
TEST(HostMemory, ResidentMemoryGrowsWithTouchedPages) {
  const std::uint64_t before = host_resident_kib();
  ASSERT_GT(before, 0u);
  constexpr size_t kBytes = size_t{64} << 20;
  const std::unique_ptr<char[]> block(new char[kBytes]);
  volatile char* bytes = block.get();
  for (size_t i = 0; i < kBytes; i += 4096) bytes[i] = 1;
  const std::uint64_t after = host_resident_kib();
  EXPECT_GE(after, before + (kBytes >> 10) * 9 / 10) << before << " KiB before, " << after << " KiB after";
}

}  // namespace
