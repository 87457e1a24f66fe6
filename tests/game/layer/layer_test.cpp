/*
 * Checks how typed calls between game functions map onto the guest's registers and stack. The
 * small functions declared first return values that betray a wrong argument, address or stack
 * pointer; the tests reach them raw, by setting registers and calling an address, and through
 * their typed stubs. Hooks, lookup substitutes, fakes and OS handlers stand in for the real
 * targets to show what a callee receives. Substitutes and OS bindings are not held by the test
 * machine, so the tests that set them clear them again.
 */
#include <cstring>

#include "runtime/core/hle.h"
#include "runtime/core/stand_ins.h"
#include "tests/support/game_machine.h"

// Functions of this test program, at test code addresses.
GAME_FN(0x1F800000, T_Many, s32, s8 a, u8 b, s16 c, u16 d, s32 e, u32 f, Ptr<u32> p, u32 h, u32 i, s32 j, f32 x, f32 y,
        f32 z);
GAME_FN(0x1F800010, T_Neg, s16, s16 v);
GAME_FN(0x1F800020, T_Half, f32, f32 v);
GAME_FN(0x1F800030, T_Caller, u32, u32 v);
GAME_FN(0x1F800040, T_Wide, u64, u32 lo, u32 hi);
GAME_FN(0x1F800050, T_Frame, u32);
GAME_FN(0x1F800060, T_CallsMissing, void);
// Must stay without a body: the trap test and the fake test both depend on calling a function that
// is only declared.
GAME_FN(0x1F800070, T_Missing, void, u32 v);
GAME_FN(0x1F800080, T_CallPtr, u32, FnPtr<u32(u32)> f, u32 v);
GAME_FN(0x1F800090, T_CopyA, u32, u32 v);
GAME_FN(0x1F8000A0, T_CopyB, u32, u32 v);
GAME_FN(0x1F8000B0, T_Delay, s32, u32 us);

GAME_BODY(T_Many, s32, s8 a, u8 b, s16 c, u16 d, s32 e, u32 f, Ptr<u32> p, u32 h, u32 i, s32 j, f32 x, f32 y, f32 z) {
  // A checksum of every argument (wrapping), so that a misplaced one changes the result.
  u32 sum = static_cast<u32>(a) * 1 + b * 3u + static_cast<u32>(c) * 5 + d * 7u + static_cast<u32>(e) * 11 + f * 13 +
            p.addr() * 17 + h * 19 + i * 23 + static_cast<u32>(j) * 29 + static_cast<u32>(x * 31) +
            static_cast<u32>(y * 37) + static_cast<u32>(z * 41);
  return static_cast<s32>(sum);
}
GAME_BODY(T_Neg, s16, s16 v) { return static_cast<s16>(-v); }
GAME_BODY(T_Half, f32, f32 v) { return v * 0.5f; }
// Adds 1000 if ra holds this function's own address. The call to T_Neg sets ra to that value and
// then restores it, so the sum is right whichever operand is evaluated first.
GAME_BODY(T_Caller, u32, u32 v) {
  return T_Neg(g, static_cast<s16>(v)) + 1000u * static_cast<u32>(g.ctx->r[R_RA] == g.self);
}
GAME_BODY(T_Wide, u64, u32 lo, u32 hi) { return (static_cast<u64>(hi) << 32) | lo; }
// Returns 1 if the inner block does not lie directly below the outer one with sp on it, 2 if sp is
// not back on the aligned outer block once the inner frame ends, and 0 if both hold.
GAME_BODY(T_Frame, u32) {
  const u32 entry_sp = g.ctx->r[R_SP];
  GuestFrame f(g);
  Ptr<u32> a = f.alloc<u32>(3);  // 12 bytes: one 16-byte step
  *a = entry_sp;
  {
    GuestFrame inner(g);
    Ptr<Vec4> v = inner.alloc<Vec4>(2);
    v->x = 1.0f;
    if (v.addr() != a.addr() - 32 || g.ctx->r[R_SP] != v.addr()) return 1;
  }
  if (g.ctx->r[R_SP] != a.addr() || a.addr() != ((entry_sp - 12) & ~15u)) return 2;
  return 0;
}
GAME_BODY(T_CallsMissing, void) { T_Missing(g, 5); }
GAME_BODY(T_CallPtr, u32, FnPtr<u32(u32)> f, u32 v) { return f(g, v); }

// Adding g.self makes the result show which of the two addresses the shared body ran for.
u32 copy_body(Game g, u32 v) { return v + g.self; }
GAME_BODY_AS(T_CopyA, copy_body);
GAME_BODY_AS(T_CopyB, copy_body);

GAME_BODY(T_Delay, s32, u32 us) { return os::sceKernelDelayThread(g, us); }

namespace {

using Layer = GameTest;

TEST_F(Layer, ArgumentsTravelInRegistersThenTheStack) {
  // Raw registers as a caller sets them: a0-a3, t0-t3, then sp+0, sp+4; floats f12-f14.
  // Narrow integers are cut to their width by the callee.
  const u32 ints[10] = {0xFFFFFFFF, 0x1FF, 0xFFFF8000, 0x18000, 0xFFFFFFFE, 6, 0x08900000, 8, 9, 0xFFFFFFF6};
  const u32 regs[8] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1, R_T2, R_T3};
  for (int k = 0; k < 8; ++k) m.ctx.r[regs[k]] = ints[k];
  // Two words need 8 bytes, but sp drops by 16, the same step the typed stub takes below.
  m.ctx.r[R_SP] -= 16;
  m.poke<u32>(m.ctx.r[R_SP], ints[8]);
  m.poke<u32>(m.ctx.r[R_SP] + 4, ints[9]);
  m.ctx.f[12] = 1.0f;
  m.ctx.f[13] = 2.0f;
  m.ctx.f[14] = 3.0f;
  m.call(T_Many.addr);
  // The reference result comes from the body called directly with values already narrowed, with no
  // register passing involved.
  const s32 want =
      T_Many_body(m.game(), -1, 0xFF, -32768, 0x8000, -2, 6, Ptr<u32>(0x08900000), 8, 9, -10, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(static_cast<s32>(m.ctx.r[R_V0]), want);

  // The typed stub lays them out the same way: a fake sees the registers and the stack.
  m.ctx.r[R_SP] += 16;
  const u32 sp = m.ctx.r[R_SP];
  u32 seen[10] = {};
  f32 seen_f[3] = {};
  u32 seen_sp = 0;
  m.fake(T_Many, [&](Game g, s8, u8, s16, u16, s32, u32, Ptr<u32>, u32, u32, s32, f32, f32, f32) -> s32 {
    for (int k = 0; k < 8; ++k) seen[k] = g.ctx->r[regs[k]];
    seen_sp = g.ctx->r[R_SP];
    seen[8] = load<u32>(seen_sp);
    seen[9] = load<u32>(seen_sp + 4);
    for (int k = 0; k < 3; ++k) seen_f[k] = g.ctx->f[12 + k];
    return -7;
  });
  s32 r = T_Many(m.game(), -1, 0xFF, -32768, 0x8000, -2, 6, Ptr<u32>(0x08900000), 8, 9, -10, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(r, -7);
  // Unlike the raw words above, the stub sends narrow integers already extended by type: s16
  // -32768 arrives as 0xFFFF8000, u16 0x8000 as 0x8000.
  const u32 extended[10] = {0xFFFFFFFF, 0xFF, 0xFFFF8000, 0x8000, 0xFFFFFFFE, 6, 0x08900000, 8, 9, 0xFFFFFFF6};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(seen[k], extended[k]) << "argument " << k;
  EXPECT_EQ(seen_f[0], 1.0f);
  EXPECT_EQ(seen_f[2], 3.0f);
  EXPECT_EQ(seen_sp, sp - 16);
  EXPECT_EQ(m.ctx.r[R_SP], sp);
  EXPECT_EQ(m.ctx.r[R_RA], kTestReturnMarker);
}

TEST_F(Layer, ResultsLeaveInV0V1OrF0) {
  m.ctx.r[R_A0] = 5;
  m.call(T_Neg.addr);
  EXPECT_EQ(m.ctx.r[R_V0], 0xFFFFFFFBu);  // s16 result sign-extended
  EXPECT_EQ(T_Neg(m.game(), 5), -5);
  m.ctx.f[12] = 3.0f;
  m.call(T_Half.addr);
  EXPECT_EQ(m.ctx.f[0], 1.5f);
  EXPECT_EQ(T_Wide(m.game(), 0x11111111, 0x22222222), 0x2222222211111111ull);
  EXPECT_EQ(m.ctx.r[R_V1], 0x22222222u);
}

TEST_F(Layer, CallsGoThroughTheTableWithRaSetAndRestored) {
  // T_Caller calls T_Neg; a hook on T_Neg sees that call and the ra it was made with.
  static u32 s_ra;
  // The hook is a lambda without captures, so what it records and the function it passes on to
  // live in statics.
  static RecompFn s_prev;
  ASSERT_EQ(hook_install(
                T_Neg.addr,
                [](GuestContext* c, u8* r) {
                  s_ra = c->r[R_RA];
                  s_prev(c, r);
                  c->r[R_V0] += 1;
                },
                &s_prev),
            0);
  m.ctx.r[R_RA] = 0x08812345;
  EXPECT_EQ(T_Caller(m.game(), 7), static_cast<u32>(-7 + 1));  // ra inside T_Neg is not T_Caller's own
  EXPECT_EQ(s_ra, T_Caller.addr);                              // the caller's address
  EXPECT_EQ(m.ctx.r[R_RA], 0x08812345u);
  // from() replaces the return address that the callee sees, here with an address inside no test
  // function.
  T_Neg.from(0x089e1708)(m.game(), 1);
  EXPECT_EQ(s_ra, 0x089e1708u);
}

TEST_F(Layer, GuestFramesLowerSpAlignedAndRestoreIt) {
  // The outer block starts at 0x09FFFE98 - 12 rounded down, 0x09FFFE80, and the inner 32 bytes at
  // 0x09FFFE60.
  m.ctx.r[R_SP] = 0x09FFFE98;  // not 16-aligned on entry
  m.call(T_Frame.addr);
  EXPECT_EQ(m.ctx.r[R_V0], 0u);
  EXPECT_EQ(m.ctx.r[R_SP], 0x09FFFE98u);
}

TEST_F(Layer, IndirectCallsUseTheLookupAndSubstitutes) {
  EXPECT_EQ(T_CallPtr(m.game(), FnPtr<u32(u32)>(T_CopyA), 1), 1 + T_CopyA.addr);
  // T_CopyA's address now gets the same body wrapped for T_CopyB, so g.self differs and the result
  // moves from 1 + 0x1F800090 to 1 + 0x1F8000A0.
  recomp_set_lookup_overrides(nullptr, [](u32 addr, RecompFn) -> RecompFn {
    return addr == T_CopyA.addr ? &GAME_FN_TYPE(T_CopyB)::thunk<&copy_body> : nullptr;
  });
  EXPECT_EQ(T_CallPtr(m.game(), FnPtr<u32(u32)>(T_CopyA), 1), 1 + T_CopyB.addr);
  recomp_set_lookup_overrides(nullptr, nullptr);
}

TEST_F(Layer, OneBodyServesSeveralAddresses) {
  EXPECT_EQ(T_CopyA(m.game(), 0), T_CopyA.addr);
  EXPECT_EQ(T_CopyB(m.game(), 0), T_CopyB.addr);
  EXPECT_STREQ(func_name(T_CopyB.addr), "T_CopyB");
}

TEST_F(Layer, OsCallsGoThroughTheStubDispatch) {
  static u32 s_arg, s_ra;
  static const HleImpl impl[] = {{0xCEADEB47, "sceKernelDelayThread", [](GuestContext* c, u8*) {
                                    s_arg = c->r[R_A0];
                                    s_ra = c->r[R_RA];
                                    // The top bit is set, so the typed call must return this as a
                                    // negative s32.
                                    c->r[R_V0] = 0x80020001;
                                  }}};
  capture_stdout([&] { hle_bind(impl, 1); });
  EXPECT_EQ(T_Delay(m.game(), 1234), static_cast<s32>(0x80020001));
  EXPECT_EQ(s_arg, 1234u);
  EXPECT_EQ(s_ra, T_Delay.addr);
  capture_stdout([&] { hle_bind(nullptr, 0); });
}

TEST_F(Layer, BoundedCopiesStopAtTheirCap) {
  m.poke_str(0x08900000, "abcdefgh");
  // The last two numbers are the count and the cap; the smaller one wins and is returned, 3 here
  // and 2 below.
  EXPECT_EQ(guest_copy(0x08910000, 0x08900000, 8, 3), 3u);
  EXPECT_EQ(m.peek_str(0x08910000), "abc");
  EXPECT_EQ(guest_copy(0x08910000, 0x08900000, 2, 3), 2u);
  // Near the end of guest RAM the copy is cut at the end.
  EXPECT_EQ(guest_copy(0x1FFFFFFC, 0x08900000, 8, 100), 4u);
}

using LayerDeath = Layer;

TEST_F(LayerDeath, MissingFunctionsAndUnknownTargetsTrap) {
  // The trap lists the stand-ins the run passed through, the missing function last.
  stand_ins_reset();
  stand_in_reached("T_StandIn", "a test");
  EXPECT_DEATH(T_CallsMissing(m.game()),
               "^\\[kestrin\\] UNIMPLEMENTED game function T_Missing at 1f800070 called from 1f800060\n"
               "\\[stand-in\\] T_StandIn \\(a test\\) reached 1 time\n"
               "\\[stand-in\\] T_Missing \\(declared, no body yet\\) reached 1 time\n$");
  // The trap ran in the death test's child process, but T_StandIn was recorded in this one and has
  // to be cleared.
  stand_ins_reset();
  EXPECT_DEATH(T_CallPtr(m.game(), FnPtr<u32(u32)>(0x08900004), 1),
               "^\\[kestrin\\] UNKNOWN INDIRECT TARGET 08900004 from 1f800080\n$");
}

TEST_F(Layer, FakesReplaceRealEntriesAndRecordCalls) {
  // Answers ten times v where the real body negates it, so 30 from T_Caller shows that the real
  // one did not run.
  auto& calls = m.fake(T_Neg, [](Game, s16 v) -> s16 { return static_cast<s16>(v * 10); });
  EXPECT_EQ(T_Caller(m.game(), 3), 30u);
  ASSERT_EQ(calls.count(), 1u);
  EXPECT_EQ(std::get<0>(calls[0]), 3);
  EXPECT_EQ(m.trace, std::vector<std::string>{"T_Neg"});
  // A fake for a function nobody has written answers zero.
  auto& missing = m.fake(T_Missing);
  T_CallsMissing(m.game());
  EXPECT_EQ(missing.count(), 1u);
}

}  // namespace
