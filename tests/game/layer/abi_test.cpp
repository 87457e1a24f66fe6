// The guest calling convention as game functions see it: where each argument shape lies
// (64-bit values in aligned pairs, floats counted apart, the stack from the callee's sp),
// 64-bit and f64 results, variadic calls read by position and by a collector, and the same
// context read by an OS handler, a fake and a mod's guest call.
#include <vector>

#include "runtime/core/hle.h"
#include "runtime/mods/mod_api.h"
#include "tests/support/game_machine.h"

// Functions of this test program, at test code addresses.
GAME_FN(0x1F810000, A_Pairs, u64, u32 a, u64 b, f32 x, u64 c, u32 d, u64 e, u32 f);
GAME_FN(0x1F810010, A_Spill, s64, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f, u32 w, u32 h, u64 i, u32 j, s64 k);
GAME_FN(0x1F810020, A_Floats, f64, f32 a, f32 b, f32 c, f32 d, f32 e, f32 f, f32 w, f32 h, f32 i, u32 j, f64 k);
GAME_FN(0x1F810030, A_Collect, s32, Ptr<u32> out, s32 n, VarArgs args);
GAME_FN(0x1F810040, A_Double, f64, Ptr<u32> out, VarArgs args);
GAME_FN(0x1F810050, A_Ten, u32, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f, u32 w, u32 h, u32 i, u32 j);
GAME_FN(0x1F810060, A_Read, s32, s32 fd, u32 buf, u32 size);

// Each body folds its arguments into its result, so that a misplaced one changes it.
GAME_BODY(A_Pairs, u64, u32 a, u64 b, f32 x, u64 c, u32 d, u64 e, u32 f) {
  return a + b * 3 + static_cast<u64>(x) * 5 + c * 7 + d * 11ull + e * 13 + f * 17ull;
}
GAME_BODY(A_Spill, s64, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f, u32 w, u32 h, u64 i, u32 j, s64 k) {
  return static_cast<s64>(a + b + c + d + e + f + w + h + i * 1000 + j * 7) + k;
}
GAME_BODY(A_Floats, f64, f32 a, f32 b, f32 c, f32 d, f32 e, f32 f, f32 w, f32 h, f32 i, u32 j, f64 k) {
  return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6 + w * 7 + h * 8 + i * 9 + j * 10.0 + k;
}
// Stores the n variadic words in order through a guest va_list and returns the list's address.
GAME_BODY(A_Collect, s32, Ptr<u32> out, s32 n, VarArgs args) {
  GuestFrame frame(g);
  VaList va = frame.collect(args);
  const u32 at = va.addr();
  for (s32 k = 0; k < n; ++k) out[k] = va.word();
  return static_cast<s32>(at);
}
// Reads one word, one f64 and one word by position, and the same through a va_list.
GAME_BODY(A_Double, f64, Ptr<u32> out, VarArgs args) {
  VarArgs again = args;
  out[0] = args.get<u32>();
  const f64 d = args.get<f64>();
  out[1] = args.get<u32>();
  GuestFrame frame(g);
  VaList va = frame.collect(again);
  out[2] = va.get<u32>();
  out[3] = va.get<f64>() == d ? 1 : 0;
  out[4] = va.get<u32>();
  return d;
}
GAME_BODY(A_Ten, u32, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f, u32 w, u32 h, u32 i, u32 j) {
  const u32 v[10] = {a, b, c, d, e, f, w, h, i, j};
  u32 wrong = 0;
  for (u32 k = 0; k < 10; ++k) wrong |= (v[k] != 0x100 + k ? 1u : 0u) << k;
  return wrong;
}

namespace {

using Abi = GameTest;

// Where the words of a call lie, read from the callee's registers and stack by a fake.
struct Seen {
  u32 r[32];
  f32 f[32];
  u32 stack[8];
};
Seen look(Game g) {
  Seen s{};
  for (int i = 0; i < 32; ++i) s.r[i] = g.ctx->r[i], s.f[i] = g.ctx->f[i];
  for (u32 k = 0; k < 8; ++k) s.stack[k] = load<u32>(g.ctx->r[R_SP] + 4 * k);
  return s;
}
constexpr u32 kNone = 0xDEADBEEF;  // what a skipped register keeps

TEST_F(Abi, SixtyFourBitArgumentsTakeAlignedPairsThenEightAlignedStackSlots) {
  for (u32 r : {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1, R_T2, R_T3}) m.ctx.r[r] = kNone;
  const u32 sp = m.ctx.r[R_SP];
  struct Case {
    const char* what;
    u32 reg;  // 0: a stack word
    u32 slot;
    u32 value;
  };
  // A_Pairs(1, 0x22222222'33333333, 4.0f, 0x55555555'66666666, 7, 0x88888888'99999999, 10)
  Seen s{};
  m.fake(A_Pairs, [&](Game g, u32, u64, f32, u64, u32, u64, u32) -> u64 {
    s = look(g);
    return 0x0102030405060708ull;
  });
  const u64 r = A_Pairs(m.game(), 1, 0x2222222233333333ull, 4.0f, 0x5555555566666666ull, 7, 0x8888888899999999ull, 10);
  const Case pairs[] = {
      {"a in a0", R_A0, 0, 1},
      {"a1 skipped", R_A1, 0, kNone},
      {"b low in a2", R_A2, 0, 0x33333333},
      {"b high in a3", R_A3, 0, 0x22222222},
      {"c low in t0", R_T0, 0, 0x66666666},
      {"c high in t1", R_T1, 0, 0x55555555},
      {"d in t2", R_T2, 0, 7},
      {"t3 skipped", R_T3, 0, kNone},
      {"e low at sp+0", 0, 0, 0x99999999},
      {"e high at sp+4", 0, 1, 0x88888888},
      {"f at sp+8", 0, 2, 10},
  };
  for (const Case& c : pairs) EXPECT_EQ(c.reg ? s.r[c.reg] : s.stack[c.slot], c.value) << c.what;
  EXPECT_EQ(s.f[12], 4.0f);
  EXPECT_EQ(s.r[R_SP], sp - 16);
  EXPECT_EQ(r, 0x0102030405060708ull);
  EXPECT_EQ(m.ctx.r[R_V0], 0x05060708u);  // low word in v0
  EXPECT_EQ(m.ctx.r[R_V1], 0x01020304u);

  // Once the registers are used up a 64-bit value takes the next even stack slot.
  m.fake(A_Spill, [&](Game g, u32, u32, u32, u32, u32, u32, u32, u32, u64, u32, s64) -> s64 {
    s = look(g);
    return -2;
  });
  EXPECT_EQ(A_Spill(m.game(), 1, 2, 3, 4, 5, 6, 7, 8, 0xAAAAAAAA'BBBBBBBBull, 9, -3), -2);
  const Case spill[] = {
      {"i low at sp+0", 0, 0, 0xBBBBBBBB}, {"i high at sp+4", 0, 1, 0xAAAAAAAA}, {"j at sp+8", 0, 2, 9},
      {"sp+12 skipped", 0, 3, 0},          {"k low at sp+16", 0, 4, 0xFFFFFFFD}, {"k high at sp+20", 0, 5, 0xFFFFFFFF},
  };
  for (const Case& c : spill) EXPECT_EQ(s.stack[c.slot], c.value) << c.what;
  EXPECT_EQ(s.r[R_T3], 8u);
}

TEST_F(Abi, BodiesReceiveWhatStubsSendAndResultsComeBack) {
  // Through the real thunks: every shape arrives where the body expects it.
  const u64 pairs = A_Pairs(m.game(), 1, 2, 4.0f, 5, 7, 8, 10);
  EXPECT_EQ(pairs, 1u + 2 * 3 + 4 * 5 + 5 * 7 + 7 * 11 + 8 * 13 + 10 * 17);
  EXPECT_EQ(A_Spill(m.game(), 1, 2, 3, 4, 5, 6, 7, 8, 0x1'00000000ull, 9, -0x7FFFFFFFFFLL),
            36 + 0x1'00000000LL * 1000 + 63 - 0x7FFFFFFFFFLL);
  // Nine floats: the ninth goes to the stack, then an integer in a0, then an f64 in a2:a3.
  const f64 floats = A_Floats(m.game(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5);
  EXPECT_EQ(floats, 36 + 9 + 10 + 0.5);
  EXPECT_EQ(m.ctx.r[R_V1], 0x404BC000u);  // 55.5 as f64: high word in v1
  EXPECT_EQ(m.ctx.r[R_V0], 0u);
}

TEST_F(Abi, VariadicWordsFromRegistersAndStackFormOneArray) {
  const u32 out = 0x08900000;
  const u32 sp = m.ctx.r[R_SP];
  // out and n take a0 and a1; ten words fill a2-t3 and four stack words.
  const s32 list = A_Collect(m.game(), Ptr<u32>(out), 10, 0x100u, 0x101u, 0x102u, 0x103u, 0x104u, 0x105u, 0x106u,
                             Ptr<u32>(0x107), 0x108u, -1);
  for (u32 k = 0; k < 10; ++k) EXPECT_EQ(m.peek<u32>(out + 4 * k), k == 9 ? 0xFFFFFFFFu : 0x100 + k) << k;
  // The collector stored a2-t3 directly below the callee's entry sp (the caller's sp less its
  // 16 bytes of stack words).
  EXPECT_EQ(static_cast<u32>(list), sp - 16 - 24);
  EXPECT_EQ(m.ctx.r[R_SP], sp);
}

TEST_F(Abi, ADoubleTakesTheNextEvenWordIndex) {
  const u32 out = 0x08900000;
  // One fixed word (a0): the first variadic word goes to a1; the double skips nothing, being
  // at index 2 (a2:a3); the next word is t0.
  EXPECT_EQ(A_Double(m.game(), Ptr<u32>(out), 7u, 2.5, 9u), 2.5);
  EXPECT_EQ(m.peek<u32>(out), 7u);
  EXPECT_EQ(m.peek<u32>(out + 4), 9u);
  EXPECT_EQ(m.peek<u32>(out + 8), 7u);
  EXPECT_EQ(m.peek<u32>(out + 12), 1u);
  EXPECT_EQ(m.peek<u32>(out + 16), 9u);

  // The double first, at index 1: a1 stays unused and it takes a2:a3, in the register pair
  // and in the collected array alike; a float is passed as the double it promotes to.
  Seen s{};
  m.ctx.r[R_A1] = kNone;
  m.fake(A_Double, [&](Game g, Ptr<u32>, VarArgs) -> f64 {
    s = look(g);
    return 0;
  });
  A_Double(m.game(), Ptr<u32>(out), 1.5f, 3u);
  EXPECT_EQ(s.r[R_A1], kNone);
  EXPECT_EQ(s.r[R_A2], 0u);
  EXPECT_EQ(s.r[R_A3], 0x3FF80000u);  // 1.5
  EXPECT_EQ(s.r[R_T0], 3u);
}

TEST_F(Abi, AModsTenArgumentInvokeReachesAGameFunction) {
  vlm_api_reset();
  vlm_api_set_context(&m.ctx, m.ram);
  InvokeRecord rec;
  api_invoke_init(&rec);
  for (u32 k = 0; k < 8; ++k) rec.ctx.r[guest_abi::kIntArgRegs[k]] = 0x100 + k;
  rec.stack[0] = 0x108;
  rec.stack[1] = 0x109;
  rec.nstack = 2;
  EXPECT_EQ(api_invoke(&rec, A_Ten.addr), 0u) << "bit k set: argument k arrived wrong";
  vlm_api_reset();
}

TEST_F(Abi, AnOsHandlerAndAFakeReadTheSameArguments) {
  // A handler reading by the convention, as the OS handlers do, bound to the import.
  static std::vector<u32> s_handler;
  static const HleImpl impl[] = {{0x6A638D83, "sceIoRead", [](GuestContext* c, u8*) {
                                    guest_abi::Signature<s32(s32, u32, u32)>::run(c, [](s32 fd, u32 buf, u32 size) {
                                      s_handler = {static_cast<u32>(fd), buf, size};
                                      return 64;
                                    });
                                  }}};
  s_handler.clear();
  capture_stdout([&] { hle_bind(impl, 1); });
  GuestContext before = m.ctx;
  EXPECT_EQ(os::sceIoRead(m.game(), 3, 0x08900000, 64), 64);
  m.ctx = before;
  auto& reads = m.fake(os::sceIoRead, [](Game, s32, u32, u32) -> s32 { return 32; });
  EXPECT_EQ(os::sceIoRead(m.game(), 3, 0x08900000, 64), 32);
  ASSERT_EQ(reads.count(), 1u);
  EXPECT_EQ((std::vector<u32>{static_cast<u32>(std::get<0>(reads[0])), std::get<1>(reads[0]), std::get<2>(reads[0])}),
            s_handler);
  EXPECT_EQ(s_handler, (std::vector<u32>{3, 0x08900000, 64}));
}

}  // namespace
