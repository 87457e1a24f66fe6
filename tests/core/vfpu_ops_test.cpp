// What each VFPU operation class computes, with the edge values that tell a right
// implementation from a near miss: NaN, signed zeros, infinities, denormals under the
// runtime's flush-to-zero mode, summation order and the C library's single-precision sine.
#include "tests/core/vfpu_fixture.h"

namespace {

// Singles used by the element-wise tables: s in S000, t in S001, result in S002.
constexpr u32 kS = 0x00, kT = 0x01, kD = 0x02;

struct ElemCase {
  const char* form;
  f32 s, t, want;
  const char* what;
};

TEST_F(VfpuTest, ElementWiseBinaryOperations) {
  const f32 tiny = 1e-20f;
  const ElemCase cases[] = {
      {"vadd.s", 1.5f, 2.25f, 3.75f, "sum"},
      {"vadd.s", kInf, -kInf, kNaN, "inf - inf"},
      {"vadd.s", -0.0f, -0.0f, -0.0f, "-0 + -0"},
      {"vadd.s", -0.0f, 0.0f, 0.0f, "-0 + +0"},
      {"vadd.s", kDenorm, 0.0f, 0.0f, "denormal input reads as zero"},
      {"vsub.s", -0.0f, 0.0f, -0.0f, "-0 - +0"},
      {"vsub.s", 1.0f, 1.0f, 0.0f, "x - x is +0"},
      {"vmul.s", tiny, tiny, 0.0f, "denormal result flushes to zero"},
      {"vmul.s", -tiny, tiny, -0.0f, "and keeps its sign"},
      {"vmul.s", 0.0f, kInf, kNaN, "0 x inf"},
      {"vdiv.s", 1.0f, 0.0f, kInf, "1 / +0"},
      {"vdiv.s", 1.0f, -0.0f, -kInf, "1 / -0"},
      {"vdiv.s", 0.0f, 0.0f, kNaN, "0 / 0"},
      {"vdiv.s", 7.0f, 2.0f, 3.5f, "quotient"},
      {"vmin.s", kNaN, 1.0f, 1.0f, "NaN s gives t"},
      {"vmin.s", 1.0f, kNaN, kNaN, "NaN t gives t"},
      {"vmin.s", -0.0f, 0.0f, 0.0f, "equal zeros give t"},
      {"vmin.s", 0.0f, -0.0f, -0.0f, "equal zeros give t, the other way"},
      {"vmin.s", -kDenorm, 0.0f, 0.0f, "denormal equals zero"},
      {"vmin.s", -3.0f, 2.0f, -3.0f, "smaller"},
      {"vmax.s", 1.0f, kNaN, kNaN, "NaN t gives t"},
      {"vmax.s", kNaN, 1.0f, 1.0f, "NaN s gives t"},
      {"vmax.s", 0.0f, -0.0f, -0.0f, "equal zeros give t"},
      {"vmax.s", -kInf, -5.0f, -5.0f, "larger"},
  };
  for (const ElemCase& c : cases) {
    set(kS, c.s);
    set(kT, c.t);
    exec(op3(c.form, kD, kS, kT));
    EXPECT_TRUE(same_float(c.want, get(kD))) << c.form << ": " << c.what;
  }
}

TEST_F(VfpuTest, BinaryVectorsWorkPerElementThroughBothPrefixes) {
  set_vec(0x00, {1.0f, 2.0f, 3.0f, 4.0f});      // column 0 of matrix 0
  set_vec(0x25, {10.0f, 20.0f, 30.0f, 40.0f});  // row 1 of matrix 1
  execs({0xDC000000 | 0x1B /* S reversed */, 0xDD0000E4 | 0x20000 /* T negates element 1 */,
         op3("vsub.q", 0x08, 0x00, 0x25)});
  EXPECT_TRUE(vec_is(0x08, {4.0f - 10.0f, 3.0f + 20.0f, 2.0f - 30.0f, 1.0f - 40.0f}));
  // Triples from the second element: rows 1-3 of column 0 times columns 1-3 of row 1, into
  // rows 1-3 of column 0 of matrix 2; its row 0 keeps the vsub result.
  exec(op3("vmul.t", 0x48, 0x40, 0x65));
  EXPECT_TRUE(vec_is(0x48, {2.0f * 20.0f, 3.0f * 30.0f, 4.0f * 40.0f}));
  EXPECT_TRUE(same_float(-6.0f, get(0x08)));
}

TEST_F(VfpuTest, ElementWiseUnaryOperations) {
  const ElemCase cases[] = {
      {"vmov.s", kDenorm, 0, kDenorm, "a move keeps a denormal"},
      {"vabs.s", -0.0f, 0, 0.0f, "|-0|"},
      {"vabs.s", -kDenorm, 0, kDenorm, "abs is a bit operation"},
      {"vneg.s", 0.0f, 0, -0.0f, "-(+0)"},
      {"vrcp.s", -0.0f, 0, -kInf, "1 / -0"},
      {"vrcp.s", kInf, 0, 0.0f, "1 / inf"},
      {"vrcp.s", 4.0f, 0, 0.25f, "reciprocal"},
      {"vrsq.s", 4.0f, 0, 0.5f, "1 / sqrt(4)"},
      {"vrsq.s", 1.5f, 0, vfpu_float(0x3F5105EB), "square root then reciprocal, two roundings"},
      {"vrsq.s", 0.0f, 0, kInf, "1 / sqrt(+0)"},
      {"vrsq.s", -0.0f, 0, -kInf, "1 / sqrt(-0)"},
      {"vrsq.s", -1.0f, 0, kNaN, "negative"},
      {"vrsq.s", kInf, 0, 0.0f, "1 / sqrt(inf)"},
      {"vsqrt.s", -1.0f, 0, kNaN, "negative"},
      {"vsqrt.s", -0.0f, 0, -0.0f, "sqrt(-0)"},
      {"vsqrt.s", 2.0f, 0, vfpu_float(0x3FB504F3), "sqrt(2)"},
      {"vsin.s", 1.0f, 0, 1.0f, "a quarter turn"},
      {"vsin.s", 2.0f, 0, vfpu_float(0xB3BBBD2E), "sinf(3.1415927f), not 0"},
      {"vsin.s", -0.0f, 0, -0.0f, "sin(-0)"},
      {"vsin.s", kInf, 0, kNaN, "sin(inf)"},
      {"vcos.s", 1.0f, 0, vfpu_float(0xB33BBD2E), "cosf(1.5707964f), not 0"},
      {"vcos.s", 0.0f, 0, 1.0f, "cos(0)"},
      {"vcos.s", 0.5f, 0, vfpu_float(0x3F3504F3), "an eighth turn"},
      {"vsat0.s", kNaN, 0, kNaN, "NaN passes"},
      {"vsat0.s", -0.0f, 0, -0.0f, "-0 is not below 0"},
      {"vsat0.s", -kInf, 0, 0.0f, "clamped below"},
      {"vsat0.s", 1.5f, 0, 1.0f, "clamped above"},
      {"vsat1.s", -3.0f, 0, -1.0f, "clamped below"},
      {"vsat1.s", -0.5f, 0, -0.5f, "inside"},
      {"vsat1.s", kInf, 0, 1.0f, "clamped above"},
      {"vocp.s", 0.25f, 0, 0.75f, "1 - x"},
      {"vocp.s", 1.0f, 0, 0.0f, "1 - 1 is +0"},
  };
  for (const ElemCase& c : cases) {
    set(kS, c.s);
    exec(op3(c.form, kD, kS));
    EXPECT_TRUE(same_float(c.want, get(kD))) << c.form << "(" << c.s << "): " << c.what;
  }
  // abs and neg are bit operations on NaN too.
  m.ctx.v[kS] = 0xFFC00001;
  exec(op3("vabs.s", kD, kS));
  EXPECT_EQ(m.ctx.v[kD], 0x7FC00001u);
  exec(op3("vneg.s", kD, kS));
  EXPECT_EQ(m.ctx.v[kD], 0x7FC00001u);
  // The vector forms run every element.
  set_vec(0x00, {4.0f, 16.0f, 0.25f, 1.0f});
  exec(op3("vrsq.q", 0x04, 0x00));
  EXPECT_TRUE(vec_is(0x04, {0.5f, 0.25f, 2.0f, 1.0f}));
}

TEST_F(VfpuTest, DotProductSumsInOrderFromPositiveZeroIntoOneSingle) {
  const struct {
    std::initializer_list<f32> s, t;
    const char* form;
    f32 want;
    const char* what;
  } cases[] = {
      {{-0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, "vdot.q", 0.0f, "a sum of zeros is +0"},
      {{-0.0f, -0.0f}, {1.0f, 1.0f}, "vdot.p", 0.0f, "even of negative zeros"},
      {{1.0f, 1e8f, -1e8f}, {1.0f, 1.0f, 1.0f}, "vdot.t", 0.0f, "1 is lost in 1e8 before -1e8 comes"},
      {{-1e8f, 1e8f, 1.0f}, {1.0f, 1.0f, 1.0f}, "vdot.t", 1.0f, "the other order keeps it"},
      {{1.0f, 2.0f, 3.0f, 4.0f}, {5.0f, 6.0f, 7.0f, 8.0f}, "vdot.q", 70.0f, "plain"},
      {{kInf, 1.0f}, {0.0f, 1.0f}, "vdot.p", kNaN, "inf x 0"},
  };
  for (const auto& c : cases) {
    set_vec(0x00, c.s);
    set_vec(0x04, c.t);
    set_vec(0x08, {9.0f, 9.0f, 9.0f, 9.0f});
    exec(op3(c.form, 0x08, 0x00, 0x04));
    EXPECT_TRUE(vec_is(0x08, {c.want, 9.0f, 9.0f, 9.0f})) << c.what;
  }
  set_vec(0x00, {1.0f, 1.0f, 1.0f, 1.0f});
  execs({0xDE000001 /* D: saturate element 0 to [0, 1] */, op3("vdot.q", 0x08, 0x00, 0x00)});
  EXPECT_TRUE(same_float(1.0f, get(0x08)));
}

TEST_F(VfpuTest, ScaleTakesItsScalarThroughT) {
  set_vec(0x00, {1.0f, -2.0f, 3.0f, 0.0f});
  set(0x05, 2.0f);  // vt as a single register
  set(0x25, 100.0f);
  exec(op3("vscl.t", 0x08, 0x00, 0x05));
  EXPECT_TRUE(vec_is(0x08, {2.0f, -4.0f, 6.0f}));
  execs({0xDD0000E4 | 0x10000 /* T: negate element 0 */, op3("vscl.p", 0x0C, 0x00, 0x05)});
  EXPECT_TRUE(vec_is(0x0C, {-2.0f, 4.0f}));
  execs({0xDD0000E5 /* T: element 0 selects element 1, which is 0 */, op3("vscl.q", 0x0C, 0x00, 0x05)});
  EXPECT_TRUE(vec_is(0x0C, {0.0f, -0.0f, 0.0f, 0.0f}));
}

TEST_F(VfpuTest, CrossProductReadsBothOperandsBeforeWriting) {
  set_vec(0x00, {1.0f, 2.0f, 3.0f});
  set_vec(0x04, {4.0f, 5.0f, 6.0f});
  exec(op3("vcrsp.t", 0x00, 0x00, 0x04));  // the result overwrites s
  EXPECT_TRUE(vec_is(0x00, {2.0f * 6.0f - 3.0f * 5.0f, 3.0f * 4.0f - 1.0f * 6.0f, 1.0f * 5.0f - 2.0f * 4.0f}));
}

TEST_F(VfpuTest, FillsUnitVectorsAndConstants) {
  set_vec(0x00, {5.0f, 5.0f, 5.0f, 5.0f});
  execs({0xDE000000 | 0x200 /* D masks element 1 */, op3("vzero.q", 0x00)});
  EXPECT_TRUE(vec_is(0x00, {0.0f, 5.0f, 0.0f, 0.0f}));
  exec(op3("vone.t", 0x00));
  EXPECT_TRUE(vec_is(0x00, {1.0f, 1.0f, 1.0f, 0.0f}));

  // vidt: the 1 sits at the register's own index (its bits 0-1, modulo the size).
  const struct {
    const char* form;
    u32 vd;
    std::initializer_list<f32> want;
  } idt[] = {
      {"vidt.q", 0x06, {0.0f, 0.0f, 1.0f, 0.0f}},
      {"vidt.q", 0x27, {0.0f, 0.0f, 0.0f, 1.0f}},  // row vector of row 3 in matrix 1
      {"vidt.p", 0x01, {0.0f, 1.0f}},
      {"vidt.p", 0x42, {1.0f, 0.0f}},
  };
  for (const auto& c : idt) {
    exec(op3(c.form, c.vd));
    EXPECT_TRUE(vec_is(c.vd, c.want)) << c.form << " " << std::hex << c.vd;
  }

  const struct {
    u32 index;
    u32 bits;
  } cst[] = {{0, 0}, {1, 0x7F7FFFFF}, {8, 0x3FC90FDB}, {13, 0x3F317218}, {19, 0x3F5DB3D7}, {20, 0}, {31, 0}};
  for (const auto& c : cst) {
    set_vec(0x10, {-1.0f, -1.0f, -1.0f});
    exec(form("vcst.t") | (c.index << 16) | 0x10);
    const f32 x = vfpu_float(c.bits);
    EXPECT_TRUE(vec_is(0x10, {x, x, x})) << "constant " << c.index;
  }
  execs({0xDE000001, form("vcst.s") | (1 << 16) | 0x14});  // largest float, saturated
  EXPECT_TRUE(same_float(1.0f, get(0x14)));
}

TEST_F(VfpuTest, ImmediatesLoadHalfFloatsAndSignedIntegers) {
  const struct {
    const char* form;
    u16 imm;
    u32 bits;
  } cases[] = {
      {"vfim.s", 0x3C00, 0x3F800000},  // 1.0
      {"vfim.s", 0xC000, 0xC0000000},  // -2.0
      {"vfim.s", 0x7BFF, 0x477FE000},  // 65504, the largest half
      {"vfim.s", 0xFC00, 0xFF800000},  // -inf
      {"vfim.s", 0x7E00, 0x7FC00000},  // NaN keeps its mantissa
      {"vfim.s", 0x8000, 0x80000000},  // -0
      {"vfim.s", 0x0001, (113u << 23) | 0x2000},
      {"vfim.s", 0x83FF, 0x80000000 | (113u << 23) | (0x3FFu << 13)},
      {"viim.s", 0xFFFF, 0xBF800000},  // -1
      {"viim.s", 0x8000, 0xC7000000},  // -32768
      {"viim.s", 0x7FFF, 0x46FFFE00},  // 32767
  };
  for (const auto& c : cases) {
    exec(form(c.form) | (0x65u << 16) | c.imm);
    EXPECT_EQ(m.ctx.v[0x65], c.bits) << c.form << " " << std::hex << c.imm;
  }
  execs({0xDE000003 /* D: [-1, 1] */, form("viim.s") | (0x65u << 16) | 0x0005});
  EXPECT_TRUE(same_float(1.0f, get(0x65)));
}

TEST_F(VfpuTest, CompareSetsOneBitPerElementAnyAndAll) {
  // s = (1, NaN, -0, inf) against t = (2, 1, +0, inf), one condition per row; CC bits 6-31
  // keep their values.
  const struct {
    u32 cond;
    u32 bits;  // results for elements 0-3
  } cases[] = {
      {0, 0b0000},   // FL
      {1, 0b1100},   // EQ: -0 = +0, inf = inf
      {2, 0b0001},   // LT
      {3, 0b1101},   // LE
      {4, 0b1111},   // TR
      {5, 0b0011},   // NE: NaN is not equal
      {6, 0b1100},   // GE
      {7, 0b0000},   // GT
      {8, 0b0100},   // EZ
      {9, 0b0010},   // EN
      {10, 0b1000},  // EI
      {11, 0b1010},  // ES
      {12, 0b1011},  // NZ: NaN is not zero
      {13, 0b1101},  // NN
      {14, 0b0111},  // NI
      {15, 0b0101},  // NS
  };
  set_vec(0x00, {1.0f, kNaN, -0.0f, kInf});
  set_vec(0x04, {2.0f, 1.0f, 0.0f, kInf});
  for (const auto& c : cases) {
    m.ctx.vfpu_cc = 0xFFFFFFC0u | 0x30u | (~c.bits & 15);
    exec(form("vcmp.q") | (0x04 << 16) | (0x00 << 8) | c.cond);
    const u32 any = c.bits ? 0x10 : 0;
    const u32 all = c.bits == 15 ? 0x20 : 0;
    EXPECT_EQ(m.ctx.vfpu_cc, 0xFFFFFFC0u | all | any | c.bits) << "condition " << c.cond;
  }
  // A triple leaves CC bit 3 alone.
  set_vec(0x00, {1.0f, 5.0f, kNaN});
  set_vec(0x04, {2.0f, 2.0f, 2.0f});
  m.ctx.vfpu_cc = 0x08 | 0x20;
  exec(form("vcmp.t") | (0x04 << 16) | (0x00 << 8) | 2);
  EXPECT_EQ(m.ctx.vfpu_cc, 0x08u | 0x10u | 0x01u);
  // The prefixes apply: with S negating element 0, 1 < 1 becomes -1 < 1.
  set(0x10, 1.0f);
  set(0x11, 1.0f);
  execs({0xDC0000E4 | 0x10000, form("vcmp.s") | (0x11 << 16) | (0x10 << 8) | 2});
  EXPECT_EQ(m.ctx.vfpu_cc & 0x31u, 0x31u);
}

TEST_F(VfpuTest, ConditionalMovesTestOneCcBitOrEachElementsOwn) {
  const struct {
    const char* form;
    u32 imm3;
    u32 cc;
    std::initializer_list<f32> want;
  } cases[] = {
      {"vcmovt.q", 6, 0b0101, {1.0f, -2.0f, 3.0f, -4.0f}},
      {"vcmovf.q", 6, 0b0101, {-1.0f, 2.0f, -3.0f, 4.0f}},
      {"vcmovt.q", 2, 0b0100, {1.0f, 2.0f, 3.0f, 4.0f}},
      {"vcmovt.q", 2, 0b1011, {-1.0f, -2.0f, -3.0f, -4.0f}},
      {"vcmovf.t", 0, 0b0000, {1.0f, 2.0f, 3.0f}},
      {"vcmovt.p", 5, 0x20, {1.0f, 2.0f}},  // the all bit
      {"vcmovt.s", 7, 0x80, {1.0f}},        // bit 7, which no compare sets
      {"vcmovt.s", 7, 0x7F, {-1.0f}},
  };
  for (const auto& c : cases) {
    set_vec(0x00, {1.0f, 2.0f, 3.0f, 4.0f});
    set_vec(0x04, {-1.0f, -2.0f, -3.0f, -4.0f});
    m.ctx.vfpu_cc = c.cc;
    exec(op3(c.form, 0x04, 0x00) | (c.imm3 << 16));
    EXPECT_TRUE(vec_is(0x04, c.want)) << c.form << " imm3 " << c.imm3 << " cc " << c.cc;
  }
  // S applies to the moved elements, D to the whole result.
  set_vec(0x00, {1.0f, 2.0f});
  set_vec(0x04, {-5.0f, -6.0f});
  m.ctx.vfpu_cc = 0b01;
  execs({0xDC0000E4 | 0x30000, 0xDE000000 | 0x03 << 2, op3("vcmovt.p", 0x04, 0x00) | (6 << 16)});
  EXPECT_TRUE(vec_is(0x04, {-1.0f, -1.0f}));
}

TEST_F(VfpuTest, RotationVectorPlacesCosineAndSine) {
  const f32 c1 = vfpu_float(0xB33BBD2E);  // cos of a quarter turn, as the C library gives it
  const struct {
    const char* form;
    u32 imm5;
    std::initializer_list<f32> want;
  } cases[] = {
      {"vrot.p", 0b00100, {c1, 1.0f}},
      {"vrot.p", 0b10100, {c1, -1.0f}},
      {"vrot.q", 0b01100, {c1, 0.0f, 0.0f, 1.0f}},
      {"vrot.q", 0b00101, {1.0f, c1, 1.0f, 1.0f}},  // same position: sine everywhere
      {"vrot.t", 0b11010, {-1.0f, -1.0f, c1}},
      {"vrot.t", 0b01000, {c1, 0.0f, 1.0f}},
  };
  for (const auto& c : cases) {
    set(0x10, 1.0f);
    set_vec(0x04, {9.0f, 9.0f, 9.0f, 9.0f});
    exec(op3(c.form, 0x04, 0x10) | (c.imm5 << 16));
    EXPECT_TRUE(vec_is(0x04, c.want)) << c.form << " imm5 " << c.imm5;
  }
  set(0x10, 1.0f);
  execs({0xDC0000E4 | 0x10000 /* S negates the angle */, op3("vrot.p", 0x04, 0x10) | (0b00100 << 16)});
  EXPECT_TRUE(vec_is(0x04, {c1, -1.0f}));
}

TEST_F(VfpuTest, RotationWithItsAngleInsideTheDestination) {
  // The angle register is element k of vd: the cosine's element is then the cosine of the
  // new element k.
  const f32 half = 0.5f;
  const f32 c = vfpu_cos(half), s = vfpu_sin(half);
  set_vec(0x04, {half, 7.0f});
  exec(op3("vrot.p", 0x04, 0x04) | (0b00100 << 16));  // angle is element 0, cos at 0, sin at 1
  EXPECT_TRUE(vec_is(0x04, {vfpu_cos(c), s}));
  set_vec(0x04, {7.0f, half});
  exec(op3("vrot.p", 0x04, 0x24) | (0b00100 << 16));  // angle is element 1
  EXPECT_TRUE(vec_is(0x04, {vfpu_cos(s), s}));
  set(0x05, half);
  exec(op3("vrot.p", 0x04, 0x05) | (0b00100 << 16));  // same matrix, not an element of vd
  EXPECT_TRUE(vec_is(0x04, {c, s}));
}

// A 4x4 matrix in row-column notation, stored so that element (r, c) is v[(r << 5) | (m << 2) | c].
using Mat = f32[4][4];
void put_matrix(GuestContext& ctx, u32 m, const Mat& a) {
  for (u32 r = 0; r < 4; ++r)
    for (u32 c = 0; c < 4; ++c) ctx.v[(r << 5) | (m << 2) | c] = vfpu_bits(a[r][c]);
}
f32 at(const GuestContext& ctx, u32 m, u32 r, u32 c) { return vfpu_float(ctx.v[(r << 5) | (m << 2) | c]); }

constexpr Mat kA = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
constexpr Mat kB = {{2, 0, 1, -1}, {3, 1, 0, 2}, {-2, 4, 1, 0}, {1, 1, 1, 1}};

TEST_F(VfpuTest, MatrixProductIsTransposeOfSTimesT) {
  // Untransposed operands are column vectors, so vmmul computes D = transpose(A) B, and a
  // transposed vs gives A B; every size, with vd also as a source.
  const struct {
    const char* form;
    u32 n;
    u32 vs;
    bool transposed;
    u32 vd;
  } cases[] = {
      {"vmmul.q", 4, 0x00, false, 0x08}, {"vmmul.q", 4, 0x20, true, 0x08}, {"vmmul.q", 4, 0x00, false, 0x00},
      {"vmmul.t", 3, 0x00, false, 0x08}, {"vmmul.p", 2, 0x20, true, 0x00},
  };
  for (const auto& c : cases) {
    put_matrix(m.ctx, 0, kA);
    put_matrix(m.ctx, 1, kB);
    exec(op3(c.form, c.vd, c.vs, 0x04));
    const u32 md = (c.vd >> 2) & 7;
    for (u32 r = 0; r < c.n; ++r) {
      for (u32 col = 0; col < c.n; ++col) {
        f32 want = 0;
        for (u32 j = 0; j < c.n; ++j) want += (c.transposed ? kA[r][j] : kA[j][r]) * kB[j][col];
        EXPECT_EQ(at(m.ctx, md, r, col), want)
            << c.form << " vs " << std::hex << c.vs << " vd " << c.vd << " at " << r << "," << col;
      }
    }
  }
}

TEST_F(VfpuTest, TransformsMultiplyAVectorAndHomogeneousOnesAddTheLastElement) {
  // vtfmN: d[k] = sum over j of vs vector k element j x vt[j]; with vs transposed that is A x.
  // vhtfmN: one element fewer from vt, then vs vector k's last element added.
  const struct {
    const char* form;
    u32 n;
    bool homogeneous;
  } cases[] = {
      {"vtfm4.q", 4, false}, {"vtfm3.t", 3, false}, {"vtfm2.p", 2, false},
      {"vhtfm4.q", 4, true}, {"vhtfm3.t", 3, true}, {"vhtfm2.p", 2, true},
  };
  const f32 x[4] = {1.0f, -1.0f, 2.0f, 0.5f};
  for (const auto& c : cases) {
    put_matrix(m.ctx, 0, kA);
    set_vec(0x04, {9.0f, 9.0f, 9.0f, 9.0f});
    const u32 m_elems = c.homogeneous ? c.n - 1 : c.n;
    for (u32 j = 0; j < m_elems; ++j) m.ctx.v[vfpu_reg_elem(0x10, c.n, j)] = vfpu_bits(x[j]);
    exec(op3(c.form, 0x04, 0x20, 0x10));
    for (u32 k = 0; k < c.n; ++k) {
      f32 want = 0;
      for (u32 j = 0; j < m_elems; ++j) want += kA[k][j] * x[j];
      if (c.homogeneous) want += kA[k][c.n - 1];
      EXPECT_EQ(at(m.ctx, 1, k, 0), want) << c.form << " element " << k;
    }
    if (c.n < 4) { EXPECT_EQ(at(m.ctx, 1, c.n, 0), 9.0f) << c.form << " wrote past its size"; }
  }
  // The +0 start: a transform of negative zeros gives +0.
  Mat negz;
  for (auto& row : negz)
    for (f32& x : row) x = -0.0f;
  put_matrix(m.ctx, 0, negz);
  set_vec(0x10, {1.0f, 1.0f, 1.0f, 1.0f});
  exec(op3("vtfm4.q", 0x04, 0x00, 0x10));
  EXPECT_TRUE(same_float(0.0f, at(m.ctx, 1, 0, 0)));
}

TEST_F(VfpuTest, MatrixFillsWriteIdentityOrZero) {
  const struct {
    const char* form;
    u32 n;
    bool identity;
  } cases[] = {
      {"vmidt.q", 4, true}, {"vmidt.t", 3, true}, {"vmidt.p", 2, true}, {"vmzero.q", 4, false}, {"vmzero.p", 2, false}};
  for (const auto& c : cases) {
    put_matrix(m.ctx, 3, kA);
    exec(op3(c.form, 0x0C));
    for (u32 r = 0; r < 4; ++r) {
      for (u32 col = 0; col < 4; ++col) {
        const f32 want = (r < c.n && col < c.n) ? (c.identity && r == col ? 1.0f : 0.0f) : kA[r][col];
        EXPECT_EQ(at(m.ctx, 3, r, col), want) << c.form << " at " << r << "," << col;
      }
    }
  }
}

// ---- moves and memory -----------------------------------------------------------------

TEST_F(VfpuTest, MovesBetweenGeneralAndVectorRegisters) {
  m.ctx.r[R_T0] = 0x3F800000;
  exec(0x48E00000 | (R_T0 << 16) | 0x65);  // mtv t0, S-row-3
  EXPECT_EQ(m.ctx.v[0x65], 0x3F800000u);
  exec(0x48600000 | (R_T1 << 16) | 0x65);  // mfv t1
  EXPECT_EQ(m.ctx.r[R_T1], 0x3F800000u);
  exec(0x48600000 | (R_ZERO << 16) | 0x65);  // mfv into r0 leaves it 0
  EXPECT_EQ(m.ctx.r[R_ZERO], 0u);
}

u32 lv_q(u32 rs, u32 reg, s16 off) {
  return 0xD8000000 | (rs << 21) | ((reg & 31) << 16) | (static_cast<u16>(off) & 0xFFFC) | ((reg >> 5) & 1);
}
u32 sv_q(u32 rs, u32 reg, s16 off) { return lv_q(rs, reg, off) ^ 0xD8000000 ^ 0xF8000000; }
u32 lv_s(u32 rs, u32 reg, s16 off) {
  return 0xC8000000 | (rs << 21) | ((reg & 31) << 16) | (static_cast<u16>(off) & 0xFFFC) | ((reg >> 5) & 3);
}
u32 sv_s(u32 rs, u32 reg, s16 off) { return lv_s(rs, reg, off) ^ 0xC8000000 ^ 0xE8000000; }

TEST_F(VfpuTest, LoadsAndStoresNameTheirRegistersAndAddressesAsGiven) {
  for (u32 i = 0; i < 8; ++i) m.poke<u32>(0x08900000 + 4 * i, 0x1000 + i);
  m.ctx.r[R_A0] = 0x48900010;   // upper address bits are masked off
  exec(lv_q(R_A0, 0x05, -16));  // column 1 of matrix 1
  EXPECT_EQ(m.ctx.v[0x05], 0x1000u);
  EXPECT_EQ(m.ctx.v[0x65], 0x1003u);
  exec(lv_q(R_A0, 0x25, -12));  // bit 0 of the word: row 1 of matrix 1
  EXPECT_EQ(m.ctx.v[0x24], 0x1001u);
  EXPECT_EQ(m.ctx.v[0x27], 0x1004u);
  m.ctx.r[R_A1] = 0x08900002;  // no alignment check: words straddle
  exec(lv_q(R_A1, 0x00, 3));   // the offset's low bits are cleared
  EXPECT_EQ(m.ctx.v[0x00], 0x10010000u);
  exec(lv_s(R_A0, 0x6B, 4));  // S-row-3: register bits 0-1 of the word
  EXPECT_EQ(m.ctx.v[0x6B], 0x1005u);

  m.ctx.v[0x7F] = 0xCAFEF00D;
  exec(sv_s(R_A0, 0x7F, -4));
  EXPECT_EQ(m.peek<u32>(0x0890000C), 0xCAFEF00Du);
  exec(sv_q(R_A0, 0x25, 16));
  EXPECT_EQ(m.peek<u32>(0x08900020), 0x1001u);
  EXPECT_EQ(m.peek<u32>(0x0890002C), 0x1004u);
}

TEST_F(VfpuTest, AccessesNearTheEndOfGuestRamWrapAndTouchNothingOutside) {
  u8* const guard = m.ram + kGuestRamSize;  // memory we own past guest RAM
  auto word_at = [&](u32 addr) {
    u32 v = 0;
    for (u32 i = 0; i < 4; ++i) v |= static_cast<u32>(m.ram[(addr + i) & kGuestAddrMask]) << (8 * i);
    return v;
  };
  for (u32 i = 0; i < 16; ++i) guard[i] = 0;
  for (u32 j = 0; j < 4; ++j) m.ctx.v[j << 5] = 0x11111111u * (j + 1);
  for (u32 base : {0x1FFFFFF8u, 0x1FFFFFFEu, 0x1FFFFFFDu}) {
    m.ctx.r[R_A0] = base;
    exec(sv_q(R_A0, 0x00, 0));
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(guard[i], 0) << std::hex << base << " wrote past the end at +" << i;
    for (u32 j = 0; j < 4; ++j) EXPECT_EQ(word_at(base + 4 * j), 0x11111111u * (j + 1)) << j;
    guard[0] = 0xEE;  // a load must not read from here either
    exec(lv_q(R_A0, 0x04, 0));
    for (u32 j = 0; j < 4; ++j) EXPECT_EQ(m.ctx.v[0x04 | (j << 5)], 0x11111111u * (j + 1)) << std::hex << base;
    guard[0] = 0;
  }
  m.ctx.r[R_A0] = 0x1FFFFFFE;
  m.ctx.v[0x01] = 0xA1B2C3D4;
  exec(sv_s(R_A0, 0x01, 0));
  EXPECT_EQ(m.ram[0x1FFFFFFF], 0xC3);
  EXPECT_EQ(m.ram[0x00000001], 0xA1);
  EXPECT_EQ(guard[0], 0);
}

}  // namespace
