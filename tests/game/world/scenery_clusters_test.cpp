// The billboard clusters: creation, the scatter of the puffs, the bell-shaped spread, and the
// draw's alpha groups (through the software GE), band fractions, stencil and dither presets.
#include "game/engine/math/random.h"
#include "game/gfx/view/view.h"
#include "tests/game/world/scenery_fixture.h"

namespace {

using namespace scenery_mem;

// The tests drive one cluster object through its message handler: create() plants an index and
// sends the creation message, then update or draw messages follow. Results are read from three
// places: the object's work area and storage, the trace of faked calls, and the GE words written
// since a noted list position. Accessors that go through work()->storage are valid only after
// create(), which sets that pointer.
constexpr u32 kClusterIndexWord = 0x09C40000;
constexpr u32 kClusterRed = 0xFF0000FF, kClusterGreen = 0xFF00FF00;

class SceneryClusters : public SceneryTest {
 protected:
  void SetUp() override {
    SceneryTest::SetUp();
    env()->cluster_count = 1;
    record()->size = 1;
    record()->puffs = 4;
    // Draw distances are judged against this value: 9500 falls in the last band and 10500 is past
    // the end.
    g_Gfx->fogFar = 10000.0f;
    Mtx_Identity(g(), g_SceneryBillboardMtx.ptr());
    m.fake(View_FadeByDistance, [](Game, ViewStateP, Vec4CP, f32) { return 0; });
  }
  ClusterRecordP record() const { return ClusterRecordP(kEnv + offsetof(StageEnv, clusters)); }
  Ptr<SceneryClusterWork> work() const { return Ptr<SceneryClusterWork>(kObject + offsetof(GameObject, work)); }
  void send(u8 msg) { Scenery_ClusterHandler(g(), object(), msg, 0); }
  // The handler gets the index indirectly: user_word holds the address of a guest word, and the
  // index is in that word.
  void create(s32 index = 0) {
    m.poke<s32>(kClusterIndexWord, index);
    object()->user_word = kClusterIndexWord;
    send(MSG_CREATE);
  }
  // The storage is a 32-byte head, then 32 offsets of three s16 (192 bytes), then 32 variant
  // bytes. Puff 1 has its offset at 32 + 6 = 38 and its variant at 32 + 192 + 1 = 225.
  Ptr<s16> offset(s32 k) const { return Ptr<s16>(work()->storage + 32 + 6 * static_cast<u32>(k)); }
  Ptr<u8> variant(s32 k) const { return Ptr<u8>(work()->storage + 32 + 192 + static_cast<u32>(k)); }
  // Puffs at the cluster's centre, variants 0, 1, 2, 3, 0 ...
  void plant_puffs(s32 n) {
    for (s32 k = 0; k < n; ++k) {
      offset(k)[0] = offset(k)[1] = offset(k)[2] = 0;
      *variant(k) = static_cast<u8>(k % 4);
    }
    // With this set, an update leaves the planted puffs alone instead of scattering new ones over
    // them.
    work()->generated = 1;
  }
  // The rows the draw's VADDR words name.
  std::vector<s32> drawn_rows(u32 from) const {
    // The top byte of a GE word is the command and the low 24 bits its operand, so the base
    // address is masked the same way before subtracting. A row is 120 bytes: an operand 240 past
    // row 0 gives row 2.
    std::vector<s32> out;
    for (u32 w : words_from(from))
      if (w >> 24 == 0x01) out.push_back(static_cast<s32>(((w & 0xFFFFFF) - (scenery_puff_row(0) & 0xFFFFFF)) / 120));
    return out;
  }
};

TEST_F(SceneryClusters, CreationTakesItsRecordAndStorage) {
  create(0);
  EXPECT_EQ(work()->storage, kPassives);
  EXPECT_EQ(work()->index, 0);
  EXPECT_EQ(work()->record.addr(), kEnv + 900);
  EXPECT_EQ(work()->count.addr(), kEnv + 896);
  EXPECT_EQ(object()->hit_points, 100);
  // Without a stage environment the record comes from the random clusters instead: index 5 at 20
  // bytes a record is offset 100.
  env_found = false;
  create(5);
  EXPECT_EQ(work()->record.addr(), g_SceneryRandomClusters.addr + 100);
  EXPECT_EQ(work()->count.addr(), g_SceneryDefaults.addr + 56);
}

// Heading 0: the offsets are the draws as made, in the order rx, rz, y, variant.
TEST_F(SceneryClusters, TheUpdatePlacesTheClusterAndScattersItsPuffs) {
  *record() = ClusterRecord{1, 2, -1, 1, 0, 10, 20, 30, 0, 2, 0, 0};
  // Rising values show which draw went where: puff 0 gets 100 for x, 101 for z and 102 for y, so
  // its stored x, y, z read 100, 102, 101.
  s32 next = 100;
  m.fake(Scenery_RandSpread, [&](Game, s16 range) {
    trace.push_back("spread " + std::to_string(range));
    return next++;
  });
  m.fake(Rand_Range, [&](Game, s32 lo, s32 hi) {
    trace.push_back("variant " + std::to_string(lo) + " " + std::to_string(hi));
    return 3;
  });
  create();
  send(MSG_UPDATE);
  EXPECT_EQ(trace, (std::vector<std::string>{"spread 10", "spread 30", "spread 20", "variant 0 4", "spread 10",
                                             "spread 30", "spread 20", "variant 0 4"}));
  // The record's 1, 2, -1 are scaled by 64; x and z are then taken from the cluster origin, while
  // y is used as it is.
  EXPECT_EQ(object()->pos, (Vec4{kClusterOrigin + 64, 128, kClusterOrigin - 64, 0}));
  EXPECT_EQ(offset(0)[0], 100);
  EXPECT_EQ(offset(0)[1], 102);
  EXPECT_EQ(offset(0)[2], 101);
  EXPECT_EQ(offset(1)[0], 103);
  EXPECT_EQ(*variant(1), 3);
  trace.clear();
  send(MSG_UPDATE);  // generated: nothing more
  EXPECT_TRUE(trace.empty());
}

// The count is 1, so index 1 is the first one past it. The trace holds the state change alone,
// which shows that no puff was scattered.
TEST_F(SceneryClusters, AClusterPastTheCountEndsItself) {
  create(1);
  send(MSG_UPDATE);
  EXPECT_EQ(trace, (std::vector<std::string>{"state 2"}));
  EXPECT_EQ(work()->generated, 1);
}

// A record asking for more than the 32 puffs the storage holds gets 32.
TEST_F(SceneryClusters, APuffCountAbove32IsBoundedToTheStorage) {
  record()->puffs = 40;
  create();
  // A guard word directly behind the last variant byte: 32 + 192 + 32 = 32 + 224. A 33rd puff
  // would put its variant on the guard's first byte.
  m.poke<u32>(work()->storage + 32 + 224, 0xA5A5A5A5);
  send(MSG_UPDATE);
  EXPECT_EQ(m.peek<u32>(work()->storage + 32 + 224), 0xA5A5A5A5u);
  // The update has just moved the object to its cluster position, so it is brought back near the
  // view before the draw.
  object()->pos = Vec4{0, 0, 100, 0};
  const u32 from = ge_current_list()->writePtr;
  send(kClusterMsgDraw);
  EXPECT_EQ(drawn_rows(from).size(), 32u);
}

TEST_F(SceneryClusters, TheSpreadIsABellOverTheRange) {
  // The lowest and highest 31-bit values give the two ends of the range, and -1 gives the same
  // result as 0x7FFFFFFF, as if the sign bit were dropped.
  for (auto [r, expected] : {std::pair{0, -50}, {0x7FFFFFFF, 50}, {-1, 50}}) {
    // The init capture is needed because a structured binding cannot be captured by plain name
    // before C++20.
    m.fake(libc::rand, [r = r](Game) { return r; });
    EXPECT_EQ(Scenery_RandSpread(g(), 50), expected) << r;
  }
  m.fake(libc::rand, [](Game) { return 0x40000000; });
  EXPECT_EQ(Scenery_RandSpread(g(), 50), 0);
}

// Nearer than V × T0 every puff comes from rows 0 to 3: the screen shows their colour.
TEST_F(SceneryClusters, ANearClusterDrawsItsPuffsFromTheFirstGroup) {
  for (s32 r = 0; r < kSceneryPuffRows; ++r)
    for (s32 i = 0; i < 6; ++i) row(r)[i].colour = r < 4 ? kClusterRed : kClusterGreen;
  create();
  plant_puffs(4);
  object()->pos = Vec4{0, 0, 1000, 0};
  const MtxP proj(kScratchData + sizeof(Mtx));
  Mtx_Identity(g(), proj);
  // The identity projection would leave depth at 1000, outside the clip range; this scale brings
  // it to 0.01.
  proj->m[2][2] = 1e-5f;
  screen(proj);
  const u32 from = ge_current_list()->writePtr;
  send(kClusterMsgDraw);
  EXPECT_EQ(drawn_rows(from), (std::vector<s32>{0, 1, 2, 3}));
  run();
  EXPECT_EQ(px(240, 136), rgb5(255, 0, 0));
  EXPECT_EQ(px(20, 20), rgb5(255, 0, 0));
}

// Half way into the last band half the puffs take its group, the rest the group before; once
// the fraction passes the unit the cluster is not drawn.
TEST_F(SceneryClusters, TheLastBandFadesPuffByPuffThenStops) {
  create();
  plant_puffs(4);
  object()->pos = Vec4{0, 0, 9500, 0};
  u32 from = ge_current_list()->writePtr;
  send(kClusterMsgDraw);
  // A row is 4 * group + variant. Puffs 0 and 1 take group 7, rows 28 and 29; puffs 2 and 3 stay
  // in group 6, rows 24 + 2 and 24 + 3.
  EXPECT_EQ(drawn_rows(from), (std::vector<s32>{28, 29, 26, 27}));
  object()->pos = Vec4{0, 0, 10500, 0};
  trace.clear();
  from = ge_current_list()->writePtr;
  send(kClusterMsgDraw);
  EXPECT_TRUE(words_from(from).empty());
  EXPECT_TRUE(trace.empty());
}

TEST_F(SceneryClusters, TheStencilFlagLeavesTheStencilOperationAlone) {
  for (u8 flag : {u8{0}, u8{1}}) {
    record()->stencil = flag;
    create();
    plant_puffs(2);
    object()->pos = Vec4{0, 0, 100, 0};
    const u32 from = ge_current_list()->writePtr;
    send(kClusterMsgDraw);
    const std::vector<u32> words = words_from(from);
    // The word 0xDD000000 sets all three stencil operations to keep. It is written once when the
    // flag is 0 and not at all when it is 1, while the closing word below appears in both cases.
    EXPECT_EQ(std::count(words.begin(), words.end(), 0xDD000000u), flag == 0 ? 1 : 0) << int{flag};
    EXPECT_EQ(words.back() >> 24, 0xDDu);  // keep, keep, replace after the puffs
    EXPECT_EQ(words.back(), 0xDD020000u);
  }
}

TEST_F(SceneryClusters, EachPuffTakesTheNextDitherPreset) {
  record()->puffs = 16;
  create();
  plant_puffs(16);
  object()->pos = Vec4{0, 0, 100, 0};
  *g_SceneryDitherIndex = 5;
  send(kClusterMsgDraw);
  std::vector<std::string> presets;
  for (const std::string& t : trace)
    if (t.rfind("preset", 0) == 0) presets.push_back(t);
  ASSERT_EQ(presets.size(), 16u);
  // The index wraps at 16: puff 10 takes preset 15 and puff 11 takes (5 + 11) & 15 = 0.
  for (s32 k = 0; k < 16; ++k) EXPECT_EQ(presets[k], "preset " + std::to_string((5 + k) & 15));
  // Sixteen puffs make one full turn, 5 + 16 = 21 and 21 & 15 = 5, so the stored index ends where
  // it began.
  EXPECT_EQ(*g_SceneryDitherIndex, 5);
}

TEST_F(SceneryClusters, DestroyFreesTheStorage) {
  create();
  trace.clear();
  send(MSG_DESTROY);
  EXPECT_EQ(trace, (std::vector<std::string>{"destroy passive " + std::to_string(kPassives)}));
}

}  // namespace
