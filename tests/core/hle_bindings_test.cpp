#include "runtime/core/hle.h"
#include "tests/support/test_machine.h"

namespace {

TEST(HleBindings, EveryImportButTheNetworkOnesIsBound) {
  ASSERT_EQ(g_hle_impl_count, 202u);
  std::string out = capture_stdout([] { hle_init(); });
  EXPECT_EQ(out, "[hle] bound 195/230 imports (35 still unimplemented)\n");
  u32 unbound = 0;
  for (u32 i = 0; i < g_hle_stub_count; ++i) {
    if (g_bound[i]) continue;
    ++unbound;
    EXPECT_EQ(std::string(g_hle_stubs[i].module).rfind("sceNet", 0), 0u) << g_hle_stubs[i].name;
  }
  EXPECT_EQ(unbound, 35u);
  // Each NID is implemented once.
  for (u32 i = 0; i < g_hle_impl_count; ++i)
    for (u32 j = i + 1; j < g_hle_impl_count; ++j) EXPECT_NE(g_hle_impl[i].nid, g_hle_impl[j].nid);
}

TEST(HleBindingsDeath, NetworkCallsStopTheProgramNamingTheFunction) {
  GuestMachine m;
  capture_stdout([] { hle_init(); });
  m.ctx.r[R_RA] = 0x089ABCD0;
  EXPECT_DEATH(hle_dispatch_stub(&m.ctx, m.ram, hle_stub::sceNetInit),
               "UNIMPLEMENTED sceNet::sceNetInit \\(NID 39AF39A6\\) called from 089ABCD0");
}

}  // namespace
