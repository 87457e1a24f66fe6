/*
 * Checks the animation code from its record pools up to nodes driven by control inputs. Animation
 * data is written into guest memory first; binding an instance to it draws a chain of nodes and a
 * key record from the pools, and updates then leave each node's pose in the chain, where the tests
 * read it. Matrices and driven nodes also need the key state, which matches model nodes to
 * animation nodes by name and can be filled only after binding. The pools are shared by all
 * instances and are set up afresh before each fixture test, so free counts can be compared with
 * 2048. The last test ties functions and data to their fixed addresses.
 */
#include <cmath>

#include "game/engine/model/model_objects.h"
#include "game/engine/timing/frame_timer.h"
#include "tests/game/engine/anim_fixture.h"
#include "tests/support/registration.h"

namespace {

// The instance is used as it lies in guest memory, without a constructor call. The two data blocks
// are far enough apart that a cross-fade can have both in place.
constexpr u32 kInst = 0x09100000;
constexpr u32 kData = 0x09200000;
constexpr u32 kData2 = 0x09240000;

// Address of the record with the given index. Nodes take 176 bytes and keys 96, so 2048 of each
// fill 0x58000 and 0x30000 bytes.
u32 node_record(u32 i) { return g_AnimNodePool.addr + 176 * i; }
u32 key_record(u32 i) { return g_AnimKeyPool.addr + 96 * i; }

// ---- pools -------------------------------------------------------------------------------

using Pools = AnimTest;

// The two pools start out differently: a node begins as zeros, while a key begins as 0xFF bytes,
// the value that means "not bound" in the key state.
TEST_F(Pools, FreshPoolsAreFullZeroedNodesAndFilledKeys) {
  EXPECT_EQ(AnimPool_FreeCount(g()), 2048);
  EXPECT_EQ(AnimPool_AllFree(g()), 1);
  bool nodes_zero = true, keys_ff = true;
  for (u32 i = 0; i < 0x58000; ++i) nodes_zero &= m.peek<u8>(g_AnimNodePool.addr + i) == 0;
  for (u32 i = 0; i < 0x30000; ++i) keys_ff &= m.peek<u8>(g_AnimKeyPool.addr + i) == 0xFF;
  EXPECT_TRUE(nodes_zero);
  EXPECT_TRUE(keys_ff);
}

// Free records are kept on a stack, so a chain of three takes 2047, 2046 and 2045 in that order.
// The first word of a record links to the next one, and 0 ends the chain.
TEST_F(Pools, NodesComeFromTheTopAndGoBackLastInFirstOut) {
  const u32 chain = AnimPool_AllocNodes(g(), 3);
  EXPECT_EQ(chain, node_record(2047));
  EXPECT_EQ(m.peek<u32>(node_record(2047)), node_record(2046));
  EXPECT_EQ(m.peek<u32>(node_record(2046)), node_record(2045));
  EXPECT_EQ(m.peek<u32>(node_record(2045)), 0u);
  EXPECT_EQ(AnimPool_FreeCount(g()), 2045);
  EXPECT_EQ(AnimPool_AllFree(g()), 0);

  // An empty chain is accepted whatever count comes with it, and the free count does not move.
  EXPECT_EQ(AnimPool_FreeNodes(g(), 0, 5), 1);
  EXPECT_EQ(AnimPool_FreeCount(g()), 2045);
  EXPECT_EQ(AnimPool_FreeNodes(g(), chain, 3), 1);
  EXPECT_EQ(AnimPool_FreeCount(g()), 2048);
  // The chain's first record went back first: the next chain starts with its last.
  const u32 again = AnimPool_AllocNodes(g(), 3);
  EXPECT_EQ(again, node_record(2045));
  EXPECT_EQ(m.peek<u32>(again), node_record(2046));
  EXPECT_EQ(m.peek<u32>(node_record(2046)), node_record(2047));
}

// Both directions are checked against the count before anything is moved, so a refused call leaves
// the pool as it was.
TEST_F(Pools, ReturnsThatWouldOverfillAndRequestsThatCannotBeServedTakeNothing) {
  const u32 one = AnimPool_AllocNodes(g(), 2);
  EXPECT_EQ(AnimPool_FreeNodes(g(), one, 3), 0);  // 2046 + 3 > 2048
  EXPECT_EQ(AnimPool_FreeCount(g()), 2046);
  // Nothing, a negative count, and one more than the 2046 that are free.
  for (s32 n : {0, -1, 2047}) {
    EXPECT_EQ(AnimPool_AllocNodes(g(), n), 0u) << n;
    EXPECT_EQ(AnimPool_FreeCount(g()), 2046);
  }
  // Taking exactly what is left is allowed; the request after it finds the pool empty.
  EXPECT_NE(AnimPool_AllocNodes(g(), 2046), 0u);
  EXPECT_EQ(AnimPool_AllocNodes(g(), 1), 0u);
  EXPECT_EQ(AnimPool_FreeCount(g()), 0);

  // Keys have a stack and a count of their own, so all 2048 can still be drawn while no node is
  // free.
  for (int i = 0; i < 2048; ++i) ASSERT_NE(AnimPool_AllocKey(g()), 0u);
  EXPECT_EQ(AnimPool_AllocKey(g()), 0u);
  EXPECT_EQ(*g_AnimKeyFreeCount, 0);
}

// Drawing a key does not clear it: the 0xFF bytes are those the pool was filled with. Returning
// address 0 is accepted and counts nothing.
TEST_F(Pools, KeysComeUntouchedAndBadReturnsEndTheRun) {
  const u32 key = AnimPool_AllocKey(g());
  EXPECT_EQ(key, key_record(2047));
  for (u32 i = 0; i < 96; ++i) ASSERT_EQ(m.peek<u8>(key + i), 0xFF);
  EXPECT_EQ(AnimPool_FreeKey(g(), 0), 1);
  EXPECT_EQ(*g_AnimKeyFreeCount, 2047);
  EXPECT_EQ(AnimPool_FreeKey(g(), key), 1);
  EXPECT_EQ(AnimPool_AllocKey(g()), key);
  // The first address past the pool. The death test runs the call in a child process, so the free
  // count here is still 2047 afterwards.
  EXPECT_DEATH(AnimPool_FreeKey(g(), g_AnimKeyPool.addr + 0x30000), "BREAK at 089b41dc, code 00007");
  // This return fills the pool to 2048, which makes the next one the return too many.
  AnimPool_FreeKey(g(), key);
  EXPECT_DEATH(AnimPool_FreeKey(g(), key), "BREAK at 089b41dc, code 00007");  // one too many
}

// The initialiser does nothing for the arguments 1 and 0. Called through AnimPool_GlobalCtor it
// constructs all nodes, from record 0 up to record 2047.
TEST_F(Pools, StaticInitialiserConstructsEveryNodeOnlyForItsOwnArguments) {
  auto& built = m.fake(AnimNode_Construct);
  AnimPool_StaticInit(g(), 1, 0);
  EXPECT_EQ(built.count(), 0u);
  AnimPool_GlobalCtor(g());
  ASSERT_EQ(built.count(), 2048u);
  EXPECT_EQ(std::get<0>(built[0]).addr(), node_record(0));
  EXPECT_EQ(std::get<0>(built[2047]).addr(), node_record(2047));
}

// ---- evaluation and playback -------------------------------------------------------------

class Anim : public AnimTest {
 protected:
  AnimInstanceP inst() { return AnimInstanceP(kInst); }
  // One node whose translation x equals the frame from 0 to 30.
  u32 ramp(u8 flags) {
    return write_anim(m, kData, 31, flags, {{.name = "root", .trans = {{0, {0, 0, 0}}, {30, {30, 0, 0}}}}});
  }
  f32 x() { return node_at(inst(), 0)->current.translation.x; }
};

// A block whose only key has frame 0xFFFF has no interval to search, so large steps and steps
// backwards must leave its value alone.
TEST_F(Anim, ConstantBlockHoldsAtEveryTimeAndDirection) {
  write_anim(m, kData, 100, 0, {{.name = "a", .trans = {{0xFFFF, {7, 8, 9}}}}});
  Anim_Bind(g(), inst(), kData, 0.0f);
  for (f32 step : {3.0f, 40.0f, -25.0f, 0.5f}) {
    Anim_Update(g(), inst(), step);
    EXPECT_EQ(x(), 7.0f);
    EXPECT_EQ(node_at(inst(), 0)->current.translation.z, 9.0f);
  }
}

// The two quaternions are the same rotation with opposite signs, and their dot product is −1. The
// first is negated before blending, so the result is −0.5 for every weight, even at 0, where the
// first one alone counts. Without the sign change, the blend would pass through zero.
TEST_F(Anim, QuaternionBlendTakesTheShorterSignAndVectorsComeWithZeroW) {
  const u32 q0 = 0x09300000, q1 = 0x09300010, dst = 0x09300020;
  m.poke<Vec4>(q0, {0.5f, 0.5f, 0.5f, 0.5f});
  m.poke<Vec4>(q1, {-0.5f, -0.5f, -0.5f, -0.5f});
  for (f32 u : {0.0f, 0.25f, 1.0f}) {
    Anim_BlendChannel(g(), Vec4P(dst), Vec4P(q0), Vec4P(q1), u);
    const Vec4 r = m.peek<Vec4>(dst);
    EXPECT_EQ(r.x, -0.5f) << u;
    EXPECT_EQ(r.w, -0.5f) << u;
  }

  ramp(0);
  Anim_Bind(g(), inst(), kData, 0.0f);
  AnimNodeP n = node_at(inst(), 0);
  // Both w start at 5, so that a w that was written can be told from one that was left alone.
  n->current.translation.w = 5.0f;
  n->current.scale.w = 5.0f;
  Anim_Evaluate(g(), inst(), kData, 12.5f);
  EXPECT_FLOAT_EQ(n->current.translation.x, 12.5f);
  EXPECT_EQ(n->current.translation.w, 0.0f);
  EXPECT_EQ(n->current.scale.x, 1.0f);
  EXPECT_EQ(n->current.scale.w, 5.0f);  // a constant block leaves w alone
}

// 29.5 + 1 passes the last frame, 30, and wraps to 0.5. The result 0x10 reports this, and the pose
// is evaluated again at the exact new time. An update without a wrap evaluates at the whole frame
// of the time it finds and only then steps.
TEST_F(Anim, LoopingAnimationWrapsAndReevaluates) {
  ramp(kAnimLoops);
  Anim_Bind(g(), inst(), kData, 29.5f);
  EXPECT_FLOAT_EQ(x(), 29.5f);
  EXPECT_EQ(Anim_Update(g(), inst(), 1.0f), 0x10);
  EXPECT_EQ(inst()->time, 0.5f);
  EXPECT_FLOAT_EQ(x(), 0.5f);
  EXPECT_EQ(node_at(inst(), 0)->time, 0.5f);
  EXPECT_EQ(Anim_Update(g(), inst(), 1.0f), 0);
  EXPECT_EQ(x(), 0.0f);  // evaluated at floor(0.5)
}

// Without the loop flag the time is not wrapped, and each update past the end reports 0x10 again.
// The pose lags one step behind: the second update finds 30.5 and shows frame 30, the third finds
// 31.5 and shows 31.
TEST_F(Anim, AnimationWithoutLoopRunsOnToTheCeilingAndExtrapolates) {
  ramp(0);
  Anim_Bind(g(), inst(), kData, 29.5f);
  EXPECT_EQ(Anim_Update(g(), inst(), 1.0f), 0x10);
  EXPECT_EQ(inst()->time, 30.5f);
  EXPECT_EQ(Anim_Update(g(), inst(), 1.0f), 0x10);
  EXPECT_EQ(x(), 30.0f);
  EXPECT_EQ(Anim_Update(g(), inst(), 1.0f), 0x10);
  EXPECT_FLOAT_EQ(x(), 31.0f);  // past the last key the last interval goes on
  // The time is 32.5 by now, so a step of 100 would give 132.5; the planted ceiling holds it at
  // 40.
  m.plant(k_AnimTimeCeiling, 40.0f);
  Anim_Update(g(), inst(), 100.0f);
  EXPECT_EQ(inst()->time, 40.0f);
}

// Bit 0x01 is reported in each update of the fade. The eighth step of 1 uses up the 8 frames, so
// it adds 0x10 and returns 0x11. The new animation's time stands at 0 when the fade ends, ready to
// play from its start.
TEST_F(Anim, CrossFadeOfEightFramesEndsOnTheEighthUpdate) {
  ramp(0);
  write_anim(m, kData2, 31, 0, {{.name = "root", .trans = {{0xFFFF, {100, 0, 0}}}}});
  Anim_Bind(g(), inst(), kData, 10.0f);
  Anim_EvaluateInto(g(), inst(), kData2, 0.0f, 8.0f);
  AnimNodeP n = node_at(inst(), 0);
  EXPECT_EQ(n->start.translation.x, 100.0f);  // copied after evaluating the new data
  EXPECT_EQ(n->target.translation.x, 100.0f);
  EXPECT_EQ(inst()->data, kData2);
  for (int i = 0; i < 7; ++i) ASSERT_EQ(Anim_Update(g(), inst(), 1.0f), 0x01) << i;
  EXPECT_EQ(Anim_Update(g(), inst(), 1.0f), 0x11);
  EXPECT_EQ(inst()->time, 0.0f);
  EXPECT_EQ(inst()->fade, 0.0f);
  EXPECT_EQ(x(), 100.0f);
}

// With no data, the direct binding leaves the instance as it is, while the normal one empties it.
// Neither gives the old chain or key back, which matters here because the values are made up and
// belong to no pool.
TEST_F(Anim, BindingWithoutDataAndDirectInstances) {
  inst()->node_count = 4, inst()->chain = 0x1234, inst()->key = 0x5678;
  Anim_BindDirect(g(), inst(), 0, 0.0f);
  EXPECT_EQ(inst()->chain, 0x1234u);
  Anim_Bind(g(), inst(), 0, 0.0f);
  EXPECT_EQ(inst()->node_count, 0);
  EXPECT_EQ(inst()->chain, 0u);
  EXPECT_EQ(inst()->key, 0u);
  EXPECT_EQ(AnimPool_FreeCount(g()), 2048);
  EXPECT_EQ(*g_AnimKeyFreeCount, 2048);

  // A direct instance evaluates its chain in chain order and updates to its own ceiling.
  write_anim(m, kData, 31, 0,
             {{.name = "a", .trans = {{0xFFFF, {1, 0, 0}}}}, {.name = "b", .trans = {{0xFFFF, {2, 0, 0}}}}});
  // A direct instance draws nodes but no key, so it has no table from model nodes to animation
  // nodes.
  Anim_BindDirect(g(), inst(), kData, 0.0f);
  EXPECT_EQ(inst()->key, 0u);
  EXPECT_EQ(node_at(inst(), 0)->current.translation.x, 1.0f);
  EXPECT_EQ(node_at(inst(), 1)->current.translation.x, 2.0f);
  // The step of 1000 is cut to the direct ceiling of 500, not to the 1000 planted for normal
  // instances.
  Anim_UpdateDirect(g(), inst(), 1000.0f);
  EXPECT_EQ(inst()->time, 500.0f);
  // Releasing returns the nodes to the pool but leaves the data address in the instance.
  Anim_Release(g(), inst());
  EXPECT_EQ(AnimPool_FreeCount(g()), 2048);
  EXPECT_EQ(inst()->data, kData);
}

// The model's names are looked up in order, and each search goes on behind the last match instead
// of starting again. A model must therefore list its nodes in the animation's order; a name that
// is not found uses up the rest of the list.
TEST_F(Anim, KeyStateBindsInTheAnimationsOrderAndNamesMatchExactly) {
  write_anim(m, kData, 10, 0, {{.name = "root"}, {.name = "wing"}, {.name = "tail"}});
  const u32 model = 0x09300000;
  // Writes the names as 12-byte model records, with the name from byte 1 on, and returns their
  // count for the call.
  auto names = [&](std::vector<std::string> v) {
    for (u32 i = 0; i < v.size(); ++i) m.poke_str(model + 12 * i + 1, v[i]);
    return static_cast<s32>(v.size());
  };
  Anim_Bind(g(), inst(), kData, 0.0f);
  AnimKeyP key(inst()->key);

  Anim_ResetKeyState(g(), inst(), model, names({"tail", "root", "wing"}));
  EXPECT_EQ(key->anim_of_model[0], 2);  // tail found at 2: nothing after it binds
  EXPECT_EQ(key->anim_of_model[1], 0xFF);
  EXPECT_EQ(key->anim_of_model[2], 0xFF);
  EXPECT_EQ(key->model_of_anim[2], 0);

  // No node is called nose, so the first search runs to the end and root and wing stay unbound,
  // although their order is right. All 96 bytes must be 0xFF again, including what the call before
  // had bound.
  Anim_ResetKeyState(g(), inst(), model, names({"nose", "root", "wing"}));
  for (int i = 0; i < 96; ++i) ASSERT_EQ(m.peek<u8>(inst()->key + static_cast<u32>(i)), 0xFF) << i;

  Anim_ResetKeyState(g(), inst(), model, names({"ROOT", "wing", "tail"}));
  EXPECT_EQ(key->anim_of_model[0], 0xFF);
  EXPECT_EQ(key->anim_of_model[1], 0xFF);  // the search for ROOT ran to the end
  // Anim_FindNode ignores case, unlike the key state, and returns −1 for a name it does not find.
  m.poke_str(0x09300100, "WiNg");
  EXPECT_EQ(Anim_FindNode(g(), inst(), Ptr<const char>(0x09300100)), 1);
  m.poke_str(0x09300100, "fin");
  EXPECT_EQ(Anim_FindNode(g(), inst(), Ptr<const char>(0x09300100)), -1);
}

// Here the data holds one 32-byte record per frame behind its header. The record is copied for the
// time found, 12 for 12.7, and the time steps afterwards.
TEST_F(Anim, FrameRecordsAreCopiedByTheTruncatedTimeWithinTheData) {
  write_anim(m, kData, 20, 0, {});
  for (u32 f = 0; f < 20; ++f) m.poke<u32>(kData + 32 + 32 * f, 1000 + f);
  inst()->data = kData;
  inst()->time = 12.7f;
  const u32 dst = 0x09300000;
  EXPECT_EQ(Anim_CopyFrameRecord(g(), inst(), Ptr<void>(dst), 1.0f), 0);
  EXPECT_EQ(m.peek<u32>(dst), 1012u);
  EXPECT_FLOAT_EQ(inst()->time, 13.7f);
  // 19.5 would pass the last of 20 frames, so the time stops at 19 and the call returns 0x10.
  inst()->time = 18.5f;
  EXPECT_EQ(Anim_CopyFrameRecord(g(), inst(), Ptr<void>(dst), 1.0f), 0x10);
  EXPECT_EQ(inst()->time, 19.0f);
  inst()->time = 1e30f;  // a time past the data copies the last record
  Anim_CopyFrameRecord(g(), inst(), Ptr<void>(dst), 1.0f);
  EXPECT_EQ(m.peek<u32>(dst), 1019u);
}

// Two keys share frame 5, so the interval between them has no length. The search has to get past
// it both ways without dividing by zero or stopping there.
TEST_F(Anim, ZeroLengthIntervalDoesNotHoldTheCursor) {
  write_anim(m, kData, 20, 0,
             {{.name = "a", .trans = {{0, {0, 0, 0}}, {5, {5, 0, 0}}, {5, {50, 0, 0}}, {10, {60, 0, 0}}}}});
  Anim_Bind(g(), inst(), kData, 0.0f);
  // The time is set by hand and the step is 0, so each update evaluates at exactly this time. At 5
  // the interval ending there is used, which gives the first key's value.
  inst()->time = 5.0f;
  Anim_Update(g(), inst(), 0.0f);
  EXPECT_EQ(x(), 5.0f);
  inst()->time = 8.0f;
  Anim_Update(g(), inst(), 0.0f);
  // 50 + (60 − 50) × (8 − 5) / (10 − 5) = 56, so the cursor has reached the last interval.
  EXPECT_FLOAT_EQ(x(), 56.0f);
  inst()->time = 0.0f;  // back across the zero-length interval
  Anim_Update(g(), inst(), 0.0f);
  EXPECT_EQ(x(), 0.0f);
}

// A binding needs both a chain and a key. Whichever is missing, the instance must end up empty and
// no record may be lost.
TEST_F(Anim, PoolsThatCannotServeABindingLeaveTheInstanceEmpty) {
  ramp(0);
  const u32 most = AnimPool_AllocNodes(g(), 2048);
  Anim_Bind(g(), inst(), kData, 0.0f);
  EXPECT_EQ(inst()->chain, 0u);
  EXPECT_EQ(inst()->node_count, 0);
  // Now the nodes are there and the keys are not, so the binding fails only after it has drawn its
  // chain.
  AnimPool_FreeNodes(g(), most, 2048);
  for (int i = 0; i < 2048; ++i) AnimPool_AllocKey(g());
  Anim_Bind(g(), inst(), kData, 0.0f);
  EXPECT_EQ(inst()->chain, 0u);
  EXPECT_EQ(inst()->key, 0u);
  EXPECT_EQ(AnimPool_FreeCount(g()), 2048);  // the chain went back
}

TEST_F(Anim, NodeTablesLeaveOutIndicesPastTheirEnd) {
  const u32 table = 0x09300000;
  const u32 chain = AnimPool_AllocNodes(g(), 2);
  AnimNodeP(chain)->index = 200;
  AnimNodeP(AnimNodeP(chain)->next)->index = 3;
  // All 256 words are cleared, more than the table holds, so a write for index 200 would show up.
  for (u32 i = 0; i < 256; ++i) m.poke<u32>(table + 4 * i, 0);
  Anim_IndexNodes(g(), Ptr<u32>(table), chain);
  EXPECT_EQ(m.peek<u32>(table + 12), AnimNodeP(chain)->next);
  EXPECT_EQ(m.peek<u32>(table + 4 * 200), 0u);
}

// ---- node matrices and driven nodes ------------------------------------------------------

class NodeMatrices : public AnimTest {
 protected:
  static constexpr u32 kQ = 0x09300000, kS = 0x09300010, kT = 0x09300020, kParent = 0x09300040, kOut = 0x09300080;
  // Composes one node matrix from values placed in guest memory. Vectors are rows here, so the
  // translation stands in row 3.
  Mtx compose(Vec4 q, Vec4 s, Vec4 t, Mtx parent) {
    m.poke(kQ, q), m.poke(kS, s), m.poke(kT, t), m.poke(kParent, parent);
    Anim_ComposeNodeMatrix(g(), MtxP(kOut), Vec4P(kQ), Vec4P(kS), Vec4P(kT), MtxP(kParent));
    return m.peek<Mtx>(kOut);
  }
  static Mtx identity() {
    Mtx r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
  }
};

TEST_F(NodeMatrices, QuaternionsTurnIntoRowsScaledByTheirSquaredLength) {
  Mtx r = compose({0, 0, 0, 1}, {1, 1, 1, 0}, {3, 4, 5, 1}, identity());
  Mtx want = identity();
  want.m[3][0] = 3, want.m[3][1] = 4, want.m[3][2] = 5;
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(r.m[i][c], want.m[i][c]) << i << c;

  // The quaternion is not normalised: its squared length is 4. A half turn about z would give the
  // diagonal −1, −1, 1, and the factor 4 makes it −4, −4, 4.
  r = compose({0, 0, 2, 0}, {1, 1, 1, 0}, {0, 0, 0, 1}, identity());
  const f32 rows[3][3] = {{-4, 0, 0}, {0, -4, 0}, {0, 0, 4}};
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(r.m[i][c], rows[i][c]) << i << c;

  Mtx parent = identity();
  parent.m[3][0] = 10;
  // Scale multiplies the rows, and the parent's translation is added to the node's: 10 + 1 = 11.
  r = compose({0, 0, 0, 1}, {2, 3, 4, 0}, {1, 0, 0, 1}, parent);
  EXPECT_EQ(r.m[0][0], 2.0f);
  EXPECT_EQ(r.m[2][2], 4.0f);
  EXPECT_EQ(r.m[3][0], 11.0f);
}

// Model nodes reach their pose through the key state. The arm collects translations all the way
// up: x 1 from root, y 2 of its own, and z 100 from the matrix passed in.
TEST_F(NodeMatrices, ModelNodesTakeTheirBoundNodesPoseUnderTheirParents) {
  m.plant(k_AnimNodeTranslationW, 1.0f);
  write_anim(
      m, kData, 10, 0,
      {{.name = "root", .trans = {{0xFFFF, {1, 0, 0}}}}, {.name = "arm", .parent = 0, .trans = {{0xFFFF, {0, 2, 0}}}}});
  AnimInstanceP a(kInst);
  Anim_Bind(g(), a, kData, 0.0f);
  const u32 model = 0x09300400;
  for (auto [i, n] : {std::pair{0u, "root"}, {1u, "arm"}, {2u, "gun"}}) m.poke_str(model + 12 * i + 1, n);
  Anim_ResetKeyState(g(), a, model, 3);
  const u32 mats = 0x09301000, root = 0x09302000;
  Mtx r = identity();
  r.m[3][2] = 100;
  m.poke(root, r);
  // gun has no animation node. Its matrix, the third at 64 bytes each, gets a value that would not
  // survive being written.
  Mtx marker{};
  marker.m[0][0] = 42;
  m.poke(mats + 128, marker);
  Anim_BuildNodeMatrices(g(), a, MtxP(mats), MtxP(root), 3);
  const Mtx arm = m.peek<Mtx>(mats + 64);
  EXPECT_EQ(arm.m[3][0], 1.0f);
  EXPECT_EQ(arm.m[3][1], 2.0f);
  EXPECT_EQ(arm.m[3][2], 100.0f);
  EXPECT_EQ(m.peek<Mtx>(mats + 128).m[0][0], 42.0f);  // unbound: kept

  // One node alone: children's translations scaled.
  m.plant(k_AnimNodeChildScale, 0.5f);
  m.plant(k_AnimNodeSingleW, 1.0f);
  // Node 1 is the arm; its y of 2 is scaled by 0.5 to 1. The single result goes to the start of
  // the buffer, not to the node's own place.
  Anim_BuildNodeMatricesN(g(), a, MtxP(mats), 1, MtxP(root));
  EXPECT_EQ(m.peek<Mtx>(mats).m[3][1], 1.0f);
  m.poke(mats, marker);
  Anim_BuildNodeMatricesN(g(), a, MtxP(mats), 2, MtxP(root));  // past the node count
  EXPECT_EQ(m.peek<Mtx>(mats).m[0][0], 42.0f);
}

// One animation node moves with time and two are constant. The model names only a and b, so index
// 2 stands for an unbound node.
class Driven : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    m.plant(k_AnimDriveForward, 1.0f);
    m.plant(k_AnimDriveBackward, -1.0f);
    write_anim(m, kData, 40, 0,
               {{.name = "a", .trans = {{0, {0, 0, 0}}, {30, {30, 0, 0}}}}, {.name = "b"}, {.name = "c"}});
    // Binding comes first, because the names are matched into the key record it draws.
    Anim_Bind(g(), a, kData, 0.0f);
    for (auto [i, n] : {std::pair{0u, "a"}, {1u, "b"}}) m.poke_str(kModel + 12 * i + 1, n);
    Anim_ResetKeyState(g(), a, kModel, 2);  // c stays unbound
  }
  static constexpr u32 kModel = 0x09300400;
  AnimInstanceP a{kInst};
};

// A node has a time of its own, which moves toward the target by at most the rate and never past
// it: 9.5 with rate 1 stops at 10 instead of 10.5, and 6 with rate 2 goes back to 4 on the way to
// 0.
TEST_F(Driven, NodeTimeMovesTowardTheTargetAtTheRate) {
  AnimNodeP n = node_at(a, 0);
  n->time = 9.5f;
  EXPECT_EQ(Anim_DriveNode(g(), kInst, 0, 1.0f, 10.0f), 0);
  EXPECT_EQ(n->time, 10.0f);
  EXPECT_FLOAT_EQ(n->current.translation.x, 10.0f);
  n->time = 5.0f;
  Anim_DriveNode(g(), kInst, 0, 1.0f, 10.0f);
  EXPECT_EQ(n->time, 6.0f);
  Anim_DriveNode(g(), kInst, 0, 2.0f, 0.0f);
  EXPECT_EQ(n->time, 4.0f);
  EXPECT_EQ(a->time, 0.0f);  // the instance's own time stays

  AnimNodeP c = node_at(a, 2);
  c->time = 3.0f;
  // An unbound index and indices outside the table on either side are answered with 0x10, and no
  // node is touched.
  for (s32 j : {2, 48, -1}) EXPECT_EQ(Anim_DriveNode(g(), kInst, j, 1.0f, 10.0f), 0x10) << j;
  EXPECT_EQ(c->time, 3.0f);
}

class Inputs : public Driven {
 protected:
  static constexpr u32 kTable = 0x09310000;
  void SetUp() override {
    Driven::SetUp();
    m.plant(k_AnimControlScale, 2.0f);
    m.plant(k_AnimControlClamp, 100.0f);
    m.plant(k_AnimControlReference, 10.0f);
    m.plant(k_AnimControlTimeA, 1.0f);
    m.plant(k_AnimControlTimeB, 0.5f);
    *g_ft_delta_60HzTicks = 2.0f;
    // The rule words by kind: kinds 1..6 set, add, scale, maximum, minimum, farther.
    const u32 words[7] = {0x089b6000, 0x089b5e00, 0x089b5e10, 0x089b5e20, 0x089b5e30, 0x089b5e40, 0x089b5e50};
    for (u32 k = 0; k < 7; ++k) m.poke<u32>(g_AnimControlRuleTable.addr + 4 * k, words[k]);
    // Replaces the node driver, so the tests see the rate and target time computed for each node
    // and no node really moves.
    drives = &m.fake(Anim_DriveNode);
  }
  struct Rule {
    s8 input;
    u8 kind;
    f32 in_lo, in_hi, out_lo, out_hi;
  };
  // Writes one 116-byte part: node count and nodes, base, rate, then rules of 20 bytes from +16,
  // which leaves room for five. The part is cleared first so that no rule of an earlier case
  // remains. The table's count becomes p + 1, so parts have to be written in rising order.
  void part(u32 p, std::vector<u8> nodes, f32 base, f32 rate, std::vector<Rule> rules) {
    const u32 at = kTable + 16 + 116 * p;
    for (u32 i = 0; i < 116; ++i) m.poke<u8>(at + i, 0);
    m.poke<s8>(at, static_cast<s8>(nodes.size()));
    for (u32 i = 0; i < nodes.size(); ++i) m.poke<u8>(at + 1 + i, nodes[i]);
    m.poke<f32>(at + 8, base);
    m.poke<f32>(at + 12, rate);
    for (u32 e = 0; e < rules.size(); ++e) {
      const u32 r = at + 16 + 20 * e;
      m.poke<s8>(r, rules[e].input);
      m.poke<u8>(r + 1, rules[e].kind);
      m.poke<f32>(r + 4, rules[e].in_lo), m.poke<f32>(r + 8, rules[e].in_hi);
      m.poke<f32>(r + 12, rules[e].out_lo), m.poke<f32>(r + 16, rules[e].out_hi);
    }
    m.poke<u32>(kTable + 4, p + 1);
  }
  void drive(f32 in1 = 0, f32 in2 = 0) { Anim_DriveByInputs(g(), kInst, kTable, in1, in2, 0, 0, 0, 0); }
  FakeCalls<u32, s32, f32, f32>* drives = nullptr;
};

// A rule maps its input from the in range to the out range, and the result is doubled by the
// control scale, as is the base of 3. Input 1 is 5, so half of 0 to 20 is 10 and becomes 20. Input
// 2 is 2, which maps to 2 and becomes 4. Rules work one after another on the value so far,
// starting at 6.
TEST_F(Inputs, RulesCombineTheInputsIntoTargetTimes) {
  struct Case {
    const char* what;
    std::vector<Rule> rules;
    f32 want;  // before the time scales (x 0.5)
  };
  const Case cases[] = {
      {"no rule: the base", {}, 6},
      {"set from input 1 at half range", {{1, 1, 0, 10, 0, 20}}, 20},
      {"equal input bounds give output low", {{1, 1, 4, 4, 4, 20}}, 8},
      {"add", {{1, 1, 0, 10, 0, 20}, {2, 2, 0, 10, 0, 10}}, 20 + (4 - 6)},
      {"scale", {{1, 1, 0, 10, 0, 20}, {0, 3, 0, 1, 1, 1}}, 6 + (20 - 6) * 2},
      {"maximum keeps the larger", {{1, 4, 0, 10, 0, 2}}, 6},
      {"minimum takes the smaller", {{1, 5, 0, 10, 0, 2}}, 2},
      {"farther from the reference", {{1, 6, 0, 10, 0, 60}}, 60},
      {"clamped to the upper bound", {{1, 1, 0, 10, 0, 1000}}, 100},
      {"kinds above six do nothing", {{1, 9, 0, 10, 0, 20}}, 6},
      {"an input index past six reads 0", {{7, 1, -10, 10, 0, 20}}, 20},
  };
  for (const auto& c : cases) {
    part(0, {0, 2, 1}, 3.0f, 1.5f, c.rules);
    const size_t before = drives->count();
    drive(5.0f, 2.0f);
    // Nodes are driven in the order the part lists them, so the second call is for node 1.
    ASSERT_EQ(drives->count(), before + 2) << c.what;  // node 2 is unbound
    const auto& call = (*drives)[before];
    EXPECT_EQ(std::get<1>(call), 0) << c.what;
    EXPECT_EQ(std::get<2>(call), 3.0f) << c.what;  // rate x frame delta
    EXPECT_FLOAT_EQ(std::get<3>(call), c.want * 0.5f) << c.what;
    EXPECT_EQ(std::get<1>((*drives)[before + 1]), 1) << c.what;
  }
}

// The rule words are code addresses, and what a kind does follows from where its word ranks among
// those of kinds 1 to 6, not from the kind's number.
TEST_F(Inputs, PartsWithOnlyUnboundNodesAreSkippedAndRuleWordsMapByRank) {
  part(0, {2, 47}, 3.0f, 1.0f, {{1, 1, 0, 10, 0, 20}});
  drive(5.0f);
  EXPECT_EQ(drives->count(), 0u);
  // Kind 1 given the highest word: it is the sixth rule (farther).
  m.poke<u32>(g_AnimControlRuleTable.addr + 4, 0x089b5f00);
  part(0, {0}, 0.0f, 1.0f, {{1, 1, 0, 10, 0, 4}});
  drive(10.0f);
  ASSERT_EQ(drives->count(), 1u);
  // The rule gives 4 × 2 = 8, and 0 lies farther from the reference 10, so the base stays. Had
  // kind 1 still been the set rule, the target would be 8 × 0.5 = 4.
  EXPECT_FLOAT_EQ(std::get<3>((*drives)[0]), 0.0f);          // |0 - 10| is not below |8 - 10|
  // Kind 2 already has this word, so the rank is no longer clear, and the call has to stop instead
  // of picking one of the two rules.
  m.poke<u32>(g_AnimControlRuleTable.addr + 4, 0x089b5e10);  // two kinds, one word
  EXPECT_DEATH(drive(10.0f), "UNKNOWN INDIRECT TARGET 089b5e10 from 089b5ce8");
}

// The functions and data have to stand at fixed guest addresses, because guest memory refers to
// them by number.
TEST(AnimRegistration, EveryFunctionAndPoolStandsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(AnimPool_Init),
      FUNCTION_AT(AnimPool_AllocNodes),
      FUNCTION_AT(AnimPool_FreeNodes),
      FUNCTION_AT(AnimPool_FreeCount),
      FUNCTION_AT(AnimPool_AllFree),
      FUNCTION_AT(AnimPool_AllocKey),
      FUNCTION_AT(AnimPool_FreeKey),
      FUNCTION_AT(AnimPool_StaticInit),
      FUNCTION_AT(AnimPool_GlobalCtor),
      FUNCTION_AT(AnimNode_Construct),
      FUNCTION_AT(AnimChannel_Construct),
      FUNCTION_AT(AnimInstance_Construct),
      FUNCTION_AT(AnimInstance_Destruct),
      FUNCTION_AT(Anim_Bind),
      FUNCTION_AT(Anim_BindDirect),
      FUNCTION_AT(Anim_InitNodes),
      FUNCTION_AT(Anim_ResetKeyState),
      FUNCTION_AT(Anim_Evaluate),
      FUNCTION_AT(Anim_EvaluateDirect),
      FUNCTION_AT(Anim_Update),
      FUNCTION_AT(Anim_UpdateDirect),
      FUNCTION_AT(Anim_EvaluateInto),
      FUNCTION_AT(Anim_Release),
      FUNCTION_AT(Anim_SetDataAndTime),
      FUNCTION_AT(Anim_FindNode),
      FUNCTION_AT(Anim_ListNodes),
      FUNCTION_AT(Anim_IndexNodes),
      FUNCTION_AT(Anim_AdvanceStream),
      FUNCTION_AT(Anim_EvalChannel),
      FUNCTION_AT(Anim_DecodeKeyS16x4),
      FUNCTION_AT(Anim_DecodeKeyF32x3),
      FUNCTION_AT(Anim_BlendChannel),
      FUNCTION_AT(Anim_CopyFrameRecord),
      FUNCTION_AT(Anim_BuildNodeMatrices),
      FUNCTION_AT(Anim_BuildNodeMatricesN),
      FUNCTION_AT(Anim_ComposeNodeMatrix),
      FUNCTION_AT(Anim_DriveNode),
      FUNCTION_AT(Anim_DriveByInputs),
  });
  // The pools and stacks follow each other without a gap: the node pool at 0x08ab3120 plus 0x58000
  // ends where its free stack begins. Each stack has 2048 words, which is 0x2000 bytes, and the
  // rule table has one word for each of the kinds 0 to 6.
  expect_data_at({
      {0x08ab3110, "g_AnimNodeFreeCount", 4},
      {0x08ab3114, "g_AnimNodeStackTop", 4},
      {0x08ab3118, "g_AnimKeyFreeCount", 4},
      {0x08ab311c, "g_AnimKeyStackTop", 4},
      {0x08ab3120, "g_AnimNodePool", 0x58000},
      {0x08b0b120, "g_AnimNodeFreeStack", 0x2000},
      {0x08b0d120, "g_AnimKeyPool", 0x30000},
      {0x08b3d120, "g_AnimKeyFreeStack", 0x2000},
      {0x08a4b218, "g_AnimControlRuleTable", 28},
      {0x08a4b244, "k_AnimRotationKeyScale", 4},
  });
}

}  // namespace
