#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/core/alx.h"
#include "tests/support/test_machine.h"

namespace {

constexpr f32 kFpuNaN = std::numeric_limits<f32>::quiet_NaN();
constexpr s32 kInvalid = 0x7FFFFFFF;

struct ConvCase {
  const char* helper;
  s32 (*fn)(f32);
  f32 in;
  s32 out;
};

TEST(Alx, ConversionsGiveThePspResults) {
  const ConvCase cases[] = {
      {"trunc", alx_trunc_w_s, 2147483520.0f, 2147483520},
      {"trunc", alx_trunc_w_s, 2147483648.0f, kInvalid},
      {"trunc", alx_trunc_w_s, -2147483648.0f, static_cast<s32>(0x80000000u)},
      {"trunc", alx_trunc_w_s, -2147483904.0f, kInvalid},
      {"trunc", alx_trunc_w_s, kFpuNaN, kInvalid},
      {"trunc", alx_trunc_w_s, -kFpuNaN, kInvalid},
      {"trunc", alx_trunc_w_s, std::numeric_limits<f32>::infinity(), kInvalid},
      {"trunc", alx_trunc_w_s, -std::numeric_limits<f32>::infinity(), kInvalid},
      {"trunc", alx_trunc_w_s, -0.5f, 0},
      {"trunc", alx_trunc_w_s, -1.75f, -1},
      {"round", alx_round_w_s, 2.5f, 2},
      {"round", alx_round_w_s, 3.5f, 4},
      {"round", alx_round_w_s, -2.5f, -2},
      {"round", alx_round_w_s, -2.6f, -3},
      {"round", alx_round_w_s, 2147483520.0f, 2147483520},
      {"ceil", alx_ceil_w_s, 1.25f, 2},
      {"ceil", alx_ceil_w_s, -1.25f, -1},
      {"ceil", alx_ceil_w_s, 2147483520.5f, 2147483520},
      {"floor", alx_floor_w_s, 1.75f, 1},
      {"floor", alx_floor_w_s, -1.25f, -2},
      {"floor", alx_floor_w_s, -2147483648.0f, static_cast<s32>(0x80000000u)},
  };
  for (const ConvCase& c : cases) { EXPECT_EQ(c.fn(c.in), c.out) << c.helper << "(" << c.in << ")"; }
}

// The game's float-to-unsigned conversion, one rule for every caller: from the bound (2^31) up
// the bound is taken off and bit 31 set; anything else, NaN included, takes the signed
// conversion (so NaN gives 0x7FFFFFFF, and a value far above the bound 0xFFFFFFFF).
TEST(Alx, UnsignedConversionHasOneRuleForNaNAndTheTopBit) {
  constexpr f32 kInf = std::numeric_limits<f32>::infinity();
  const struct {
    f32 in;
    u32 out;
  } cases[] = {
      {0.0f, 0u},
      {254.9f, 254u},
      {2147483520.0f, 2147483520u},
      {2147483648.0f, 0x80000000u},
      {3000000000.0f, 3000000000u},
      {4294967040.0f, 4294967040u},
      {1e20f, 0xFFFFFFFFu},
      {kInf, 0xFFFFFFFFu},
      {kFpuNaN, 0x7FFFFFFFu},
      {-kFpuNaN, 0x7FFFFFFFu},
      {-1.5f, 0xFFFFFFFFu},
      {-kInf, 0x7FFFFFFFu},
  };
  for (const auto& c : cases) EXPECT_EQ(alx_trunc_wu_s(c.in), c.out) << c.in;
  // A bound of the game's data other than 2^31 moves the split, not the rule.
  EXPECT_EQ(alx_trunc_wu_s(300.0f, 256.0f), 0x8000002Cu);
  EXPECT_EQ(alx_trunc_wu_s(kFpuNaN, 256.0f), 0x7FFFFFFFu);
}

TEST(Alx, CvtFollowsTheRoundingModeInFcr31) {
  GuestContext ctx{};
  const struct {
    u32 fcr31;
    f32 in;
    s32 out;
  } cases[] = {
      {0x00000E00, 1.5f, 2},   {0x00000E00, 2.5f, 2},           {0x00000E00, -1.5f, -2}, {0x00000E01, 1.5f, 1},
      {0x00000E01, -1.5f, -1}, {0x00000E02, 1.5f, 2},           {0x00000E02, -1.5f, -1}, {0x00000E03, 1.5f, 1},
      {0x00000E03, -1.5f, -2}, {0x00000E03, kFpuNaN, kInvalid},
  };
  for (const auto& c : cases) {
    ctx.fcr31 = c.fcr31;
    EXPECT_EQ(alx_cvt_w_s(&ctx, c.in), c.out) << std::hex << c.fcr31 << " " << c.in;
  }
}

TEST(Alx, CompareSetsOnlyTheConditionBit) {
  GuestContext ctx{};
  const u32 cc = 1u << 23;
  const struct {
    u32 cond;
    f32 a, b;
    bool result;
  } cases[] = {
      {1, kFpuNaN, 1.0f, true},                                // c.un
      {6, 1.0f, 1.0f, true},                                   // c.le, equal
      {6, 0.5f, 1.0f, true},                                   // c.le, less
      {6, 2.0f, 1.0f, false},                                  // c.le, greater
      {4, kFpuNaN, 1.0f, false},                               // c.lt, unordered
      {12, kFpuNaN, 1.0f, false},                              // c.lt with the signalling bit: same as c.lt
      {5, 1.0f, kFpuNaN, true},                                // c.ult
      {2, -0.0f, 0.0f, true},                                  // c.eq: signed zeros are equal
      {2, kFpuNaN, kFpuNaN, false},                            // c.eq
      {4, -std::numeric_limits<f32>::infinity(), 1.0f, true},  // infinities are ordered
      {0, 1.0f, 1.0f, false},                                  // c.f
  };
  for (const auto& c : cases) {
    for (u32 start : {0x00000E00u, 0x00000E03u | cc}) {
      ctx.fcr31 = start;
      EXPECT_EQ(alx_c_cond_s(&ctx, c.cond, c.a, c.b), c.result) << c.cond << " " << c.a << " " << c.b;
      EXPECT_EQ(ctx.fcr31, (start & ~cc) | (c.result ? cc : 0)) << c.cond << " " << c.a << " " << c.b;
    }
  }
}

// volatile keeps the compiler from folding the arithmetic at build time.
TEST(Alx, HostModeFlushesDenormals) {
  cpu_set_host_fpu_mode();
  volatile f32 denormal = std::numeric_limits<f32>::denorm_min() * 4;
  volatile f32 one = 1.0f;
  EXPECT_EQ(denormal * one, 0.0f);  // denormal operand read as zero
  volatile f32 tiny = std::numeric_limits<f32>::min();
  volatile f32 half = 0.5f;
  f32 r = tiny * half;  // would be denormal
  EXPECT_EQ(r, 0.0f);
  EXPECT_FALSE(std::signbit(r));
}

}  // namespace
