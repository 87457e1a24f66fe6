// The vector and matrix helpers by value: hand-computed results, the calls they make through
// the table, aliasing of destination and inputs, and the round trips that must hold.
#include "game/collision/collision.h"
#include "tests/game/engine/math_fixture.h"

namespace {

using Vectors = MathTest;

// Vec4_Construct is faked first, so the probe constructor's calls are recorded: six of them, one
// for each 16-byte vector in turn. The fake writes nothing, so the record still holds junk when
// Mtx_Construct runs on it.
TEST_F(Vectors, ConstructorsWriteNothingAndSettersStoreInOrder) {
  const Vec4 junk{1, 2, 3, 4};
  for (u32 i = 0; i < 6; ++i) vec(kRecA + 16 * i, junk);
  auto& ctor = m.fake(Vec4_Construct);
  RayQuery_Construct(g(), CollProbeP(kRecA));
  // A fatal check, because the loop below indexes the first six recorded calls.
  ASSERT_EQ(ctor.count(), 6u);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(std::get<0>(ctor[i]).addr(), kRecA + 16 * i);

  Mtx_Construct(g(), MtxP(kRecA));
  EXPECT_TRUE(vec_bits(junk, m.peek<Vec4>(kRecA)));

  EXPECT_EQ(Vec4_Set(g(), Vec4P(kRecB), 5, 6, 7, 8).addr(), kRecB);
  EXPECT_TRUE(vec_bits({5, 6, 7, 8}, m.peek<Vec4>(kRecB)));
  EXPECT_EQ(Ptr_Identity(g(), 0x1234u), 0x1234u);
  EXPECT_EQ(Ptr_Identity2(g(), 0x5678u), 0x5678u);

  // The nines make sure the zeros off the diagonal are really written, not left over from a
  // cleared record.
  mtx(kRecA, Mtx{{{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}});
  Mtx_Identity(g(), MtxP(kRecA));
  EXPECT_TRUE(mtx_near(identity(), m.peek<Mtx>(kRecA), 0));
  // The last diagonal element comes from this planted constant, not from an argument; 2.5 tells it
  // apart from a built-in 1.
  m.plant(k_MtxScaleW, 2.5f);
  mtx(kRecA, Mtx{{{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}});
  EXPECT_EQ(Mtx_MakeScale(g(), MtxP(kRecA), 2, 3, 4).addr(), kRecA);
  EXPECT_TRUE(mtx_near(Mtx{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 2.5f}}}, m.peek<Mtx>(kRecA), 0));
}

// The scalar members compute what the vector members do, write through Vec4_Set (a hook sees
// it) and return their record; the in-place forms return their first argument.
TEST_F(Vectors, ScalarAndVectorPairsAgree) {
  // The inputs are picked so that the sums, differences and products come out exact and can be
  // compared by bits: 0.25 + -0.25 gives +0, and 1e30 doubled is still finite.
  const Vec4 a{1.5f, -2, 1e30f, 0.25f}, b{0.5f, 4, 1e30f, -0.25f};
  vec(kRecA, a);
  vec(kRecB, b);
  Vec4_Add(g(), Vec4P(kRecC), Vec4P(kRecA), Vec4P(kRecB));
  EXPECT_TRUE(vec_bits({2, 2, 2e30f, 0}, m.peek<Vec4>(kRecC)));
  EXPECT_EQ(Vec4_Sum(g(), Vec4P(kRecD), Vec4P(kRecA), Vec4P(kRecB)).addr(), kRecD);
  EXPECT_TRUE(vec_bits(m.peek<Vec4>(kRecC), m.peek<Vec4>(kRecD)));

  Vec4_Subtract(g(), Vec4P(kRecC), Vec4P(kRecA), Vec4P(kRecB));
  EXPECT_TRUE(vec_bits({1, -6, 0, 0.5f}, m.peek<Vec4>(kRecC)));
  EXPECT_EQ(Vec4_Diff(g(), Vec4P(kRecD), Vec4P(kRecA), Vec4P(kRecB)).addr(), kRecD);
  EXPECT_TRUE(vec_bits(m.peek<Vec4>(kRecC), m.peek<Vec4>(kRecD)));

  Vec4_Scale(g(), Vec4P(kRecC), Vec4P(kRecA), -2);
  EXPECT_TRUE(vec_bits({-3, 4, -2e30f, -0.5f}, m.peek<Vec4>(kRecC)));
  EXPECT_EQ(Vec4_MulScalar(g(), Vec4P(kRecD), Vec4P(kRecA), -2).addr(), kRecD);
  EXPECT_TRUE(vec_bits(m.peek<Vec4>(kRecC), m.peek<Vec4>(kRecD)));

  // From here kRecA is changed: the sum {2, 2, 2e30, 0} is halved to {1, 1, 1e30, 0}, which the
  // hooked calls below take as input.
  EXPECT_EQ(Vec4_AddInPlace(g(), Vec4P(kRecA), Vec4P(kRecB)).addr(), kRecA);
  EXPECT_TRUE(vec_bits({2, 2, 2e30f, 0}, m.peek<Vec4>(kRecA)));
  EXPECT_EQ(Vec4_ScaleInPlace(g(), Vec4P(kRecA), 0.5f).addr(), kRecA);
  EXPECT_TRUE(vec_bits({1, 1, 1e30f, 0}, m.peek<Vec4>(kRecA)));

  // The fake hands back the record it was given, as callers return that pointer. Recorded
  // arguments leave out the Game, so index 0 is the record, 1 is x and 4 is w. The third call is
  // Vec4_MulScalar, with x = 1 * 3 and w = 0 * 3.
  auto& set = m.fake(Vec4_Set, [](Game, Vec4P v, f32, f32, f32, f32) { return v; });
  Vec4_Sum(g(), Vec4P(kRecD), Vec4P(kRecA), Vec4P(kRecB));
  Vec4_Diff(g(), Vec4P(kRecD), Vec4P(kRecA), Vec4P(kRecB));
  Vec4_MulScalar(g(), Vec4P(kRecD), Vec4P(kRecA), 3);
  ASSERT_EQ(set.count(), 3u);
  EXPECT_EQ(std::get<1>(set[2]), 3.0f);
  EXPECT_EQ(std::get<4>(set[2]), 0.0f);
}

TEST_F(Vectors, LengthsProductsAndEquality) {
  struct Case {
    Vec4 v;
    Vec4 normalized;
  } const normalize[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{0, 0, 0, 2}, {0, 0, 0, 1}},  // w takes part in the length
      {{0, -4, 0, 0}, {0, -1, 0, 0}},
      {{1e-30f, 0, 0, 0}, {0, 0, 0, 0}},  // the square underflows: a zero length
  };
  for (const Case& c : normalize) {
    vec(kRecA, c.v);
    // Source and destination are one record, so the length must be complete before a component is
    // overwritten.
    Vec4_Normalize(g(), Vec4P(kRecA), Vec4P(kRecA));  // in place
    EXPECT_TRUE(vec_bits(c.normalized, m.peek<Vec4>(kRecA)));
  }

  EXPECT_EQ(Vec4_Length(g(), vec(kRecA, {3, 4, 0, 100})), 5.0f);  // w is ignored
  // The differences are 3, 4 and 0, hence 5; the w values differ by 100 and would swamp the result
  // if counted.
  EXPECT_EQ(Vec3_Distance(g(), vec(kRecA, {1, 2, 3, 50}), vec(kRecB, {4, 6, 3, -50})), 5.0f);
  // 4 - 10 + 18 = 12, where including w would add 2500.
  EXPECT_EQ(Vec3_Dot(g(), vec(kRecA, {1, 2, 3, 50}), vec(kRecB, {4, -5, 6, 50})), 12.0f);
  // A sum of negative zeros starts from +0.
  EXPECT_TRUE(same_bits(0.0f, Vec3_Dot(g(), vec(kRecA, {-0.0f, -0.0f, -0.0f, 1}), vec(kRecB, {1, 1, 1, 1}))));

  vec(kRecA, {1, 0, 0, 9});
  vec(kRecB, {0, 1, 0, 9});
  // z is a.x * b.y - a.y * b.x = 1. Storing the result's x, which is 0, into a before z is
  // computed would turn z into 0.
  Vec3_Cross(g(), Vec4P(kRecA), Vec4P(kRecA), Vec4P(kRecB));  // dst is a
  EXPECT_TRUE(vec_bits({0, 0, 1, 0}, m.peek<Vec4>(kRecA)));
  vec(kRecA, {2, 3, 4, 1});
  vec(kRecB, {5, 6, 7, 1});
  // x = 3 * 7 - 4 * 6, y = 4 * 5 - 2 * 7, z = 2 * 6 - 3 * 5; w is set to 0 whatever the inputs
  // hold.
  Vec3_Cross(g(), Vec4P(kRecC), Vec4P(kRecA), Vec4P(kRecB));
  EXPECT_TRUE(vec_bits({-3, 6, -3, 0}, m.peek<Vec4>(kRecC)));

  // The result is 0 for equal and 1 for different. A byte comparison would fail here: zeros of
  // either sign match, while a NaN differs even from itself.
  struct Eq {
    Vec4 a, b;
    s32 result;
  } const equal[] = {
      {{1, 2, 3, 4}, {1, 2, 3, 4}, 0},       {{0, 2, 3, 4}, {-0.0f, 2, 3, 4}, 0},  // IEEE equality
      {{1, 2, 3, 4}, {1, 2, 3, 5}, 1},                                             // w counts
      {{kNaN, 2, 3, 4}, {kNaN, 2, 3, 4}, 1}, {{1, 2, kNaN, 4}, {1, 2, kNaN, 4}, 1},
  };
  for (const Eq& e : equal) EXPECT_EQ(Vec4_Equal(g(), vec(kRecA, e.a), vec(kRecB, e.b)), e.result);
}

TEST_F(Vectors, LerpBlendsAllFourComponents) {
  vec(kRecA, {0, 10, -4, 1});
  vec(kRecB, {8, 20, 4, 3});
  // At t = 0.25 y is 10 * 0.75 + 20 * 0.25 = 12.5, and w is blended the same way: 0.75 + 0.75 =
  // 1.5.
  Vec4_Lerp(g(), Vec4P(kRecC), Vec4P(kRecA), Vec4P(kRecB), 0.25f);
  EXPECT_TRUE(vec_bits({2, 12.5f, -2, 1.5f}, m.peek<Vec4>(kRecC)));
  Vec4_Lerp(g(), Vec4P(kRecA), Vec4P(kRecA), Vec4P(kRecB), 1);  // dst is a
  EXPECT_TRUE(vec_bits({8, 20, 4, 3}, m.peek<Vec4>(kRecA)));
}

}  // namespace
