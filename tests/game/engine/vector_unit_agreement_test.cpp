// The vector-unit helpers against the VFPU interpreter: for a table of inputs (zeros, signed
// zeros, denormals, overflowing and infinite values, NaN), each helper gives bit for bit what
// the interpreter computes from the instruction words that do the same maths.
#include <cstring>
#include <vector>

#include "runtime/core/vfpu.h"
#include "tests/game/engine/math_fixture.h"

namespace {

const f32 kDen = vfpu_float(0x00000001);  // smallest denormal: zero under DAZ
const f32 kNegZero = vfpu_float(0x80000000);

const Vec4 k_vectors[] = {
    {1, 2, 3, 4},
    {0, 0, 0, 0},
    {kNegZero, 0, kNegZero, kNegZero},
    {kDen, 1, -kDen, 2},
    {1e30f, -1e30f, 3e38f, 1},
    {kNaN, 1, 2, 3},
    {kInf, 0, 1, -kInf},
    {0.1f, 0.2f, 0.3f, 0.4f},
    {-3.5f, 7.25f, 1e-20f, 1e20f},
    {1e-30f, 3e-30f, -2e-30f, 0.5f},  // squares underflow to zero
    {3e-8f, 3e-8f, 1, 1},             // sums that depend on their order
    {1, 1, 1, 1},
    {1, 1, 3e-8f, 3e-8f},
};
constexpr int kVecCount = static_cast<int>(std::size(k_vectors));

Mtx matrix_from(int first) {
  Mtx r;
  for (int i = 0; i < 4; ++i) std::memcpy(r.m[i], &k_vectors[(first + 3 * i) % kVecCount], 16);
  return r;
}

u32 form_word(const char* name) {
  for (const VfpuForm& f : g_forms) {
    if (std::strcmp(f.name, name) == 0) return f.match;
  }
  ADD_FAILURE() << "no form " << name;
  return 0;
}
u32 op(const char* name, u32 vd, u32 vs = 0, u32 vt = 0) { return form_word(name) | (vt << 16) | (vs << 8) | vd; }
// lv.q / sv.q of register reg at offset(rs).
u32 lvq(u32 reg, u32 rs, u32 off) { return 0xD8000000 | (rs << 21) | ((reg & 31) << 16) | off | ((reg >> 5) & 1); }
u32 svq(u32 reg, u32 rs, u32 off) { return 0xF8000000 | (rs << 21) | ((reg & 31) << 16) | off | ((reg >> 5) & 1); }

// Register numbers: Cmc0 column c of matrix m, Emm0 its transposed view, Smcr one element.
constexpr u32 C(u32 mat, u32 col) { return mat << 2 | col; }
constexpr u32 E(u32 mat) { return 0x20 | mat << 2; }
constexpr u32 S(u32 mat, u32 col, u32 row) { return row << 5 | mat << 2 | col; }
constexpr u32 kA0 = 4, kA1 = 5, kA2 = 6;

class VectorUnitAgreement : public MathTest {
 protected:
  // Runs words with a0, a1, a2 pointing at the records.
  void run(u32 a0, u32 a1, u32 a2, const std::vector<u32>& words) {
    m.ctx.r[kA0] = a0;
    m.ctx.r[kA1] = a1;
    m.ctx.r[kA2] = a2;
    for (u32 w : words) {
      ASSERT_NE(vfpu_decode(w), 0u) << std::hex << w;
      vfpu_exec(&m.ctx, m.ram, w);
    }
  }
  void set(u32 reg, f32 x) { m.ctx.v[reg] = vfpu_bits(x); }
  f32 get(u32 reg) const { return vfpu_float(m.ctx.v[reg]); }
  // Memory rows of the matrix at rs into columns of register matrix mat.
  static std::vector<u32> load_matrix(u32 mat, u32 rs) {
    return {lvq(C(mat, 0), rs, 0), lvq(C(mat, 1), rs, 16), lvq(C(mat, 2), rs, 32), lvq(C(mat, 3), rs, 48)};
  }
};

TEST_F(VectorUnitAgreement, MatrixProductAndTransforms) {
  for (int i = 0; i < kVecCount; ++i) {
    SCOPED_TRACE(i);
    const Mtx a = matrix_from(i), b = matrix_from(i + 1);
    mtx(kRecA, a);
    mtx(kRecB, b);

    // Mtx_Mul: vmmul.q of B's transposed view by A gives the product's rows as columns.
    Mtx_Mul(g(), MtxP(kRecC), MtxP(kRecA), MtxP(kRecB));
    std::vector<u32> w = load_matrix(0, kA0);
    for (u32 x : load_matrix(1, kA1)) w.push_back(x);
    w.push_back(op("vmmul.q", C(2, 0), E(1), C(0, 0)));
    for (u32 r = 0; r < 4; ++r) w.push_back(svq(C(2, r), kA2, 16 * r));
    run(kRecA, kRecB, kRecD, w);
    const Mtx got = m.peek<Mtx>(kRecC), want = m.peek<Mtx>(kRecD);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_TRUE(same_bits(want.m[r][c], got.m[r][c])) << "Mtx_Mul " << r << c;
    }

    // Mtx_TransformVec4 (vtfm4.q) and Mtx_TransformPoint (vhtfm4.q for x, y, z; w = p.w + m[3][3]).
    const Vec4 v = k_vectors[(i + 2) % kVecCount];
    vec(kRecB, v);
    Mtx_TransformVec4(g(), Vec4P(kRecC), Vec4P(kRecB), MtxP(kRecA));
    w = load_matrix(0, kA0);
    w.push_back(lvq(C(1, 0), kA1, 0));
    w.push_back(op("vtfm4.q", C(2, 0), E(0), C(1, 0)));
    w.push_back(svq(C(2, 0), kA2, 0));
    w.push_back(op("vhtfm4.q", C(3, 0), E(0), C(1, 0)));
    run(kRecA, kRecB, kRecD, w);
    EXPECT_TRUE(vec_bits(m.peek<Vec4>(kRecD), m.peek<Vec4>(kRecC))) << "Mtx_TransformVec4";

    Mtx_TransformPoint(g(), Vec4P(kRecC), Vec4P(kRecB), MtxP(kRecA));
    const Vec4 p = m.peek<Vec4>(kRecC);
    EXPECT_TRUE(same_bits(get(S(3, 0, 0)), p.x));
    EXPECT_TRUE(same_bits(get(S(3, 0, 1)), p.y));
    EXPECT_TRUE(same_bits(get(S(3, 0, 2)), p.z));
    EXPECT_TRUE(same_bits(v.w + a.m[3][3], p.w));

    // Mtx_RotateVec3: vtfm3.t on the upper 3 × 3 part; w passes through.
    Mtx_RotateVec3(g(), Vec4P(kRecC), Vec4P(kRecB), MtxP(kRecA));
    run(kRecA, kRecB, kRecD, {op("vtfm3.t", C(3, 0), E(0), C(1, 0))});
    const Vec4 rv = m.peek<Vec4>(kRecC);
    EXPECT_TRUE(vec_bits({get(S(3, 0, 0)), get(S(3, 0, 1)), get(S(3, 0, 2)), v.w}, rv)) << "Mtx_RotateVec3";

    // Mtx_InvertRigid's translation: vdot.t of each row with the translation, negated.
    Mtx_InvertRigid(g(), MtxP(kRecC), 0, MtxP(kRecA));
    const Mtx inv = m.peek<Mtx>(kRecC);
    for (u32 r = 0; r < 3; ++r) {
      run(kRecA, 0, 0, {op("vdot.t", S(3, 0, 0), C(0, r), C(0, 3)), op("vneg.s", S(3, 0, 0), S(3, 0, 0))});
      EXPECT_TRUE(same_bits(get(S(3, 0, 0)), inv.m[3][r])) << "Mtx_InvertRigid row " << r;
    }
  }
}

TEST_F(VectorUnitAgreement, VectorArithmeticLengthsAndProducts) {
  const f32 scalars[] = {0.5f, 0.0f, kNegZero, -3.0f, 1e30f, kNaN};
  for (int i = 0; i < kVecCount; ++i) {
    SCOPED_TRACE(i);
    const Vec4 a = k_vectors[i], b = k_vectors[(i + 3) % kVecCount];
    vec(kRecA, a);
    vec(kRecB, b);
    const std::vector<u32> load = {lvq(C(1, 0), kA0, 0), lvq(C(1, 1), kA1, 0)};
    auto vector_result = [&](std::vector<u32> words) {
      std::vector<u32> w = load;
      for (u32 x : words) w.push_back(x);
      w.push_back(svq(C(2, 0), kA2, 0));
      run(kRecA, kRecB, kRecD, w);
      return m.peek<Vec4>(kRecD);
    };
    auto scalar_result = [&](std::vector<u32> words) {
      std::vector<u32> w = load;
      for (u32 x : words) w.push_back(x);
      run(kRecA, kRecB, kRecD, w);
      return get(S(3, 0, 0));
    };

    Vec4_Add(g(), Vec4P(kRecC), Vec4P(kRecA), Vec4P(kRecB));
    EXPECT_TRUE(vec_bits(vector_result({op("vadd.q", C(2, 0), C(1, 0), C(1, 1))}), m.peek<Vec4>(kRecC))) << "Add";
    Vec4_Subtract(g(), Vec4P(kRecC), Vec4P(kRecA), Vec4P(kRecB));
    EXPECT_TRUE(vec_bits(vector_result({op("vsub.q", C(2, 0), C(1, 0), C(1, 1))}), m.peek<Vec4>(kRecC))) << "Subtract";
    for (f32 s : scalars) {
      set(S(0, 0, 0), s);
      Vec4_Scale(g(), Vec4P(kRecC), Vec4P(kRecA), s);
      EXPECT_TRUE(vec_bits(vector_result({op("vscl.q", C(2, 0), C(1, 0), S(0, 0, 0))}), m.peek<Vec4>(kRecC)))
          << "Scale by " << s;
      // Lerp: a scaled by 1 − t (vocp), b by t, summed.
      Vec4_Lerp(g(), Vec4P(kRecC), Vec4P(kRecA), Vec4P(kRecB), s);
      EXPECT_TRUE(
          vec_bits(vector_result({op("vocp.s", S(0, 1, 0), S(0, 0, 0)), op("vscl.q", C(2, 0), C(1, 0), S(0, 1, 0)),
                                  op("vscl.q", C(2, 1), C(1, 1), S(0, 0, 0)), op("vadd.q", C(2, 0), C(2, 0), C(2, 1))}),
                   m.peek<Vec4>(kRecC)))
          << "Lerp at " << s;
    }

    // Normalize: vdot.q, vrsq.s, vscl.q (a zero length scales by 0 instead).
    Vec4_Normalize(g(), Vec4P(kRecC), Vec4P(kRecA));
    const f32 d = scalar_result({op("vdot.q", S(3, 0, 0), C(1, 0), C(1, 0))});
    if (d != 0.0f) {
      EXPECT_TRUE(
          vec_bits(vector_result({op("vdot.q", S(3, 0, 0), C(1, 0), C(1, 0)), op("vrsq.s", S(3, 1, 0), S(3, 0, 0)),
                                  op("vscl.q", C(2, 0), C(1, 0), S(3, 1, 0))}),
                   m.peek<Vec4>(kRecC)))
          << "Normalize";
    }

    EXPECT_TRUE(
        same_bits(scalar_result({op("vdot.t", S(3, 0, 0), C(1, 0), C(1, 0)), op("vsqrt.s", S(3, 0, 0), S(3, 0, 0))}),
                  Vec4_Length(g(), Vec4P(kRecA))))
        << "Length";
    EXPECT_TRUE(
        same_bits(scalar_result({op("vsub.t", C(2, 0), C(1, 0), C(1, 1)), op("vdot.t", S(3, 0, 0), C(2, 0), C(2, 0)),
                                 op("vsqrt.s", S(3, 0, 0), S(3, 0, 0))}),
                  Vec3_Distance(g(), Vec4P(kRecA), Vec4P(kRecB))))
        << "Distance";
    EXPECT_TRUE(same_bits(scalar_result({op("vdot.t", S(3, 0, 0), C(1, 0), C(1, 1))}),
                          Vec3_Dot(g(), Vec4P(kRecA), Vec4P(kRecB))))
        << "Dot";

    Vec3_Cross(g(), Vec4P(kRecC), Vec4P(kRecA), Vec4P(kRecB));
    Vec4 cross = vector_result({op("vzero.q", C(2, 0)), op("vcrsp.t", C(2, 0), C(1, 0), C(1, 1))});
    EXPECT_TRUE(vec_bits(cross, m.peek<Vec4>(kRecC))) << "Cross";
  }
}

// The rotations' sine and cosine are vsin.s / vcos.s of the angle in quarter turns.
TEST_F(VectorUnitAgreement, RotationsUseTheQuarterTurnSineAndCosine) {
  const f32 angles[] = {0.0f, kNegZero, 0.3f, -1.2f, kPi / 2, kPi, 100.0f, 1e30f, kInf, kNaN};
  for (f32 angle : angles) {
    SCOPED_TRACE(angle);
    const f32 q = static_cast<f32>(static_cast<f64>(angle) / (std::numbers::pi / 2));
    set(S(0, 0, 0), q);
    run(0, 0, 0, {op("vsin.s", S(0, 1, 0), S(0, 0, 0)), op("vcos.s", S(0, 2, 0), S(0, 0, 0))});
    const f32 s = get(S(0, 1, 0)), c = get(S(0, 2, 0));
    Mtx_RotX(g(), MtxP(kRecA), angle);
    Mtx_RotY(g(), MtxP(kRecB), angle);
    Mtx_RotZ(g(), MtxP(kRecC), angle);
    const Mtx x = m.peek<Mtx>(kRecA), y = m.peek<Mtx>(kRecB), z = m.peek<Mtx>(kRecC);
    EXPECT_TRUE(same_bits(s, x.m[1][2]));
    EXPECT_TRUE(same_bits(c, x.m[2][2]));
    EXPECT_TRUE(same_bits(s, y.m[2][0]));
    EXPECT_TRUE(same_bits(c, y.m[0][0]));
    EXPECT_TRUE(same_bits(s, z.m[0][1]));
    EXPECT_TRUE(same_bits(c, z.m[1][1]));
  }
}

}  // namespace
