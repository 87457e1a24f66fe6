/*
 * Tests the import layer with a table of just two handlers, so that bound and unbound stubs can
 * both be exercised. The fixture rebinds that table before each test; dispatch then goes from a
 * stub address to the handler, which reads its arguments from guest registers and leaves its
 * result in v0. The log switch is process-wide state with a cached answer, so it has to be reset
 * around each change.
 */
#include <string>

#include "runtime/core/hle.h"
#include "tests/support/guest_args.h"
#include "tests/support/test_machine.h"

namespace {

// Adds a0 and a1, so a result of 42 from arguments 40 and 2 shows that dispatch reached the
// handler with the right registers.
void h_set_v0(GuestContext* c, u8*) { c->r[R_V0] = c->r[R_A0] + c->r[R_A1]; }

// A table of two handlers: sceIoOpen and sceKernelDelayThread.
const HleImpl kTwo[] = {
    {0x109F50BC, "sceIoOpen", h_set_v0},
    {0xCEADEB47, "sceKernelDelayThread", h_set_v0},
};

class Hle : public GuestTest {
 protected:
  void SetUp() override {
    // The bind prints a summary line; capturing it keeps it out of the test output.
    capture_stdout([] { hle_bind(kTwo, 2); });
  }
};

TEST_F(Hle, StubTableIsLaidOutByModule) {
  ASSERT_EQ(g_hle_stub_count, 230u);
  EXPECT_EQ(g_hle_stubs[0].stub_addr, 0x08A246ACu);
  EXPECT_EQ(g_hle_stubs[229].stub_addr, 0x08A24DD4u);
  for (u32 i = 1; i < g_hle_stub_count; ++i) EXPECT_EQ(g_hle_stubs[i].stub_addr, g_hle_stubs[i - 1].stub_addr + 8);
  EXPECT_EQ(hle_stub::sceIoOpen, 0x08A246C4u + 10 * 8);
  EXPECT_EQ(hle_stub::sceNetInit, 0x08A24B3Cu + 2 * 8);
  EXPECT_EQ(hle_stub::sceWlanGetEtherAddr, 0x08A24DD4u);
}

TEST_F(Hle, BindingCountsAndDispatch) {
  // This is the second bind after the one in SetUp, and the count is still 2: binding again
  // doesn't add to the earlier total.
  std::string out = capture_stdout([] { hle_bind(kTwo, 2); });
  EXPECT_EQ(out, "[hle] bound 2/230 imports (228 still unimplemented)\n");
  EXPECT_EQ(hle_bound_count(), 2u);
  put_args(&m.ctx, 40u, 2u);
  hle_dispatch_stub(&m.ctx, m.ram, hle_stub::sceIoOpen);
  EXPECT_EQ(m.ctx.r[R_V0], 42u);
}

TEST_F(Hle, DispatchFaultsNameTheStub) {
  m.ctx.r[R_RA] = 0x08812348;
  put_args(&m.ctx, 1u, 0x08900000u);
  // Stubs are 8 bytes apart, so an address 4 bytes into one matches no entry.
  EXPECT_DEATH(hle_dispatch_stub(&m.ctx, m.ram, hle_stub::sceIoOpen + 4),
               "^\\[hle\\] call to unknown stub 08a24718 from 08812348\n$");
  EXPECT_DEATH(hle_dispatch_stub(&m.ctx, m.ram, 0x08A24DDC), "unknown stub 08a24ddc");
  // sceNetInit has a stub but no handler in kTwo, so the fault can name module, function and NID.
  EXPECT_DEATH(hle_dispatch_stub(&m.ctx, m.ram, hle_stub::sceNetInit),
               "^\\[kestrin\\] UNIMPLEMENTED sceNet::sceNetInit \\(NID 39AF39A6\\) called from 08812348\n"
               "          a0=00000001 a1=08900000 a2=00000000 a3=00000000\n$");
}

TEST_F(Hle, QuietSettingAndForcedTrace) {
  const struct {
    const char* value;
    // Only the exact text "0" counts as zero: "00" silences the log just as "yes" does.
    bool on;
  } cases[] = {{nullptr, true}, {"", true}, {"0", true}, {"1", false}, {"yes", false}, {"00", false}};
  for (const auto& c : cases) {
    ScopedEnv env("KESTRIN_QUIET", c.value);
    hle_trace_reset();
    EXPECT_EQ(hle_trace_enabled(), c.on ? 1 : 0) << (c.value ? c.value : "(unset)");
    std::string out = capture_stdout([] { hle_log("sceIoOpen(%d)", 7); });
    EXPECT_EQ(out, c.on ? "sceIoOpen(7)\n" : "") << (c.value ? c.value : "(unset)");
  }
  {
    // The answer is cached: a change of the environment later in the run is not seen.
    ScopedEnv env("KESTRIN_QUIET", "1");
    hle_trace_reset();
    EXPECT_EQ(hle_trace_enabled(), 0);
    setenv("KESTRIN_QUIET", "0", 1);
    EXPECT_EQ(hle_trace_enabled(), 0);
    hle_set_trace(1);  // the forced value wins
    EXPECT_EQ(hle_trace_enabled(), 1);
    hle_set_trace(0);
    EXPECT_EQ(hle_trace_enabled(), 0);
  }
  // Drops the forced value, which would otherwise carry over into later tests in the same process.
  hle_trace_reset();
}

TEST_F(Hle, GuestStrings) {
  EXPECT_STREQ(hle_cstr(m.ram, 0), "(null)");
  m.poke_str(0x08900000, std::string(600, 'x'));
  // 600 characters with no earlier end come back cut to 511.
  EXPECT_EQ(std::string(hle_cstr(m.ram, 0x08900000)), std::string(511, 'x'));
  // Two strings in one log line both survive.
  m.poke_str(0x08900400, "disc0:/PSP_GAME/USRDIR/a.bin");
  m.poke_str(0x08900500, "disc0:/PSP_GAME/USRDIR/b.bin");
  // Both pointers are taken before either is compared, so a single shared buffer would fail here.
  const char* a = hle_cstr(m.ram, 0x08900400);
  const char* b = hle_cstr(m.ram, 0x88900500);  // kernel alias of the same memory
  EXPECT_STREQ(a, "disc0:/PSP_GAME/USRDIR/a.bin");
  EXPECT_STREQ(b, "disc0:/PSP_GAME/USRDIR/b.bin");
  // A string running into the end of guest RAM wraps through the mask instead of leaving it.
  m.poke_bytes(0x1FFFFFFE, "ab", 2);
  // The letters fill the last two bytes, 0x1FFFFFFE and 0x1FFFFFFF; the next address wraps to 0,
  // where this zero ends the string.
  m.poke<u8>(0, 0);
  EXPECT_STREQ(hle_cstr(m.ram, 0x1FFFFFFE), "ab");
}

}  // namespace
