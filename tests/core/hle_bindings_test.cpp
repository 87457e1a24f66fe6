/*
 * Binds the full handler table through hle_init and checks that every import stub ends up with a
 * handler; the table has 237 entries for 230 imports.
 */
#include "runtime/core/hle.h"
#include "tests/support/test_machine.h"

namespace {

TEST(HleBindings, EveryImportIsBound) {
  ASSERT_EQ(g_hle_impl_count, 237u);
  std::string out = capture_stdout([] { hle_init(); });
  EXPECT_EQ(out, "[hle] bound 230/230 imports (0 still unimplemented)\n");
  for (u32 i = 0; i < g_hle_stub_count; ++i) EXPECT_TRUE(g_bound[i]) << g_hle_stubs[i].name;
  // Each NID is implemented once.
  for (u32 i = 0; i < g_hle_impl_count; ++i)
    for (u32 j = i + 1; j < g_hle_impl_count; ++j) EXPECT_NE(g_hle_impl[i].nid, g_hle_impl[j].nid);
}

}  // namespace
