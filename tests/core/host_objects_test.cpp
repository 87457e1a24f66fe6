// Host objects under guest handles: found by type and address (any mirror of it), replaced
// and dropped, and gone with guest RAM.
#include "runtime/core/host_objects.h"

#include <gtest/gtest.h>

#include "runtime/core/guest_memory.h"

namespace {

struct Counter {
  int n = 0;
};
struct Other {
  int n = 0;
};

TEST(HostObjects, FoundByTypeAndHandleUntilDroppedOrRamCleared) {
  guest_ram_init();
  host_object_make<Counter>(0x08A00000)->n = 1;
  ASSERT_TRUE(host_object_find<Counter>(0x48A00000));  // the same guest address
  EXPECT_EQ(host_object_find<Counter>(0x08A00000)->n, 1);
  EXPECT_FALSE(host_object_find<Other>(0x08A00000));
  EXPECT_FALSE(host_object_find<Counter>(0x08A00004));

  // A found object outlives its dropping; a new one replaces the old.
  auto held = host_object_find<Counter>(0x08A00000);
  host_object_make<Counter>(0x08A00000)->n = 2;
  EXPECT_EQ(held->n, 1);
  EXPECT_EQ(host_object_find<Counter>(0x08A00000)->n, 2);
  host_object_drop<Counter>(0x08A00000);
  EXPECT_FALSE(host_object_find<Counter>(0x08A00000));

  host_object_make<Other>(0x08B00000);
  guest_ram_clear();
  EXPECT_FALSE(host_object_find<Other>(0x08B00000));
}

}  // namespace
