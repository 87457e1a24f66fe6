// The replay load screen over the runtime's save-data utility: no replay save, a good one, and
// the images that count as corrupt.
#include <algorithm>
#include <deque>
#include <vector>

#include "game/flow/navigation/navigation.h"
#include "game/flow/navigation/session.h"
#include "game/replay/replay_record.h"
#include "game/replay/replay_save.h"
#include "game/save/replay_load.h"
#include "tests/game/save/save_fixture.h"

namespace {

// The loaded image and the written one lie at separate addresses, so a test can tell a real load
// from bytes that were already there.
constexpr u32 kRlObject = 0x09120000, kRlImage = 0x09600000, kRlWritten = 0x09640000, kRlSize = 4096;

// One call of Nav_Request as the fake saw it. has_args separates a null request record from a
// record whose fields are 0.
struct RlRequest {
  s8 screen;
  bool has_args;
  u8 presence;
  s8 b;
  bool operator==(const RlRequest&) const = default;
};

class ReplayLoad : public MemstickSaveTest {
 protected:
  void SetUp() override {
    MemstickSaveTest::SetUp();
    for (u32 i = 0; i < 320; i += 4) m.poke<u32>(kRlObject + i, 0);
    *g_ReplaySaveImage = kRlImage;
    *g_ReplaySaveImageSize = kRlSize;
    *g_ft_delta_60HzTicks = 1.0f;
    applied = &m.fake(Replay_ApplyLoadedSave);
    // Takes the place of the base fixture's fake, so requests land in sent and nav_requests stays
    // empty in these tests.
    m.fake(Nav_Request, [this](Game, u32, s8 screen, NavRequestP r) -> s32 {
      sent.push_back(r ? RlRequest{screen, true, r->presence, r->arg_b} : RlRequest{screen, false, 0, 0});
      return 1;
    });
    // Counts the utility's updates made while the request is in list-load mode. Saves written by
    // the test use another mode and do not add to it.
    after_update = [this] {
      if (g_SaveReq->param.mode == kSaveModeListLoad) ++loads;
    };
  }
  // A replay image of `size` bytes: its byte sum and end marker as given.
  void write_replay(u32 size, bool good_sum, u8 marker) {
    for (u32 i = 0; i < size; ++i) m.poke<u8>(kRlWritten + i, static_cast<u8>(i * 3 + 1));
    // The marker goes in before the sum is taken because the sum covers it. An image of 256 bytes
    // has no byte 511 and so gets no marker.
    if (size > 511) m.poke<u8>(kRlWritten + 511, marker);
    u32 sum = 0;
    // The sum starts at byte 4 since the first four bytes hold the sum itself. A bad image stores
    // one more than the true sum.
    for (u32 i = 4; i < size; ++i) sum += m.peek<u8>(kRlWritten + i);
    m.poke<u32>(kRlWritten, good_sum ? sum : sum + 1);
    write_save("REPLAY00", kRlWritten, size, "REPLAY.BIN");
  }
  // Creates the screen once, then leaves updates and draws to run(). Returns the messages drawn,
  // and keeps the icon ratio after each update for the fade checks.
  std::vector<s32> run_screen(std::deque<Answer> answers, const std::function<bool()>& done) {
    const ObjectP o(kRlObject);
    ReplayLoad_FlowRun(g(), o, MSG_CREATE, 0);
    return run(
        [&](u8 msg) {
          ReplayLoad_FlowRun(g(), o, msg, 0);
          if (msg == MSG_UPDATE) ratios.push_back(*g_SaveScrIconRatio);
        },
        std::move(answers), done);
  }

  std::vector<RlRequest> sent;
  std::vector<f32> ratios;
  s32 loads = 0;
  FakeCalls<>* applied = nullptr;
};

TEST_F(ReplayLoad, WithoutAReplaySaveItFadesInAndOutBackToScreen17) {
  EXPECT_EQ(run_screen({}, [&] { return !sent.empty(); }), std::vector<s32>{});
  EXPECT_EQ(sent, (std::vector<RlRequest>{{17, false, 0, 0}}));
  EXPECT_EQ(applied->count(), 0u);
  EXPECT_EQ(*g_ReplayLoadDone, 0);
  EXPECT_EQ(*g_ReplayResPending, 0);
  // The peak is compared exactly, so the fade has to stop on its maximum and not merely pass near
  // it.
  EXPECT_EQ(*std::max_element(ratios.begin(), ratios.end()), kReplayLoadFadeMax);
  EXPECT_EQ(ratios.back(), 0.0f);
}

TEST_F(ReplayLoad, AGoodLoadMovesOnToScreen20WithTheReplayApplied) {
  write_replay(kRlSize, true, '#');
  EXPECT_EQ(run_screen({}, [&] { return !sent.empty(); }), std::vector<s32>{});
  // The request carries 17 in arg_b, the screen that a missing save leads to directly.
  EXPECT_EQ(sent, (std::vector<RlRequest>{{20, true, kNavHasB, 17}}));
  EXPECT_EQ(applied->count(), 1u);
  EXPECT_EQ(*g_ReplayLoadDone, 1);
  EXPECT_EQ(*g_ReplayResPending, 1);
  for (u32 i = 0; i < kRlSize; ++i) ASSERT_EQ(m.peek<u8>(kRlImage + i), m.peek<u8>(kRlWritten + i)) << i;
  // Every later update asks again.
  ReplayLoad_FlowRun(g(), ObjectP(kRlObject), MSG_UPDATE, 0);
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(ReplayLoad, ACorruptImageIsNeverAppliedAndLoadsAgain) {
  struct Case {
    const char* what;
    u32 size;
    bool good_sum;
    u8 marker;
  };
  // Each case breaks one condition only. The short image has a right sum, so its size alone must
  // get it rejected.
  const Case cases[] = {
      {"a right sum without the marker", kRlSize, true, 'X'},
      {"a wrong sum", kRlSize, false, '#'},
      {"an image shorter than its header", 256, true, '#'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loads = 0;
    write_replay(c.size, c.good_sum, c.marker);
    *g_ReplaySaveImageSize = c.size;
    // Confirming message 5542 has to start the load over, and the run ends when the count reaches
    // 2. The utility may still be busy then, which write_save allows for in the next case.
    EXPECT_EQ(run_screen({{5542, true, false}}, [&] { return loads == 2; }), std::vector<s32>{5542});
    EXPECT_EQ(applied->count(), 0u);
    EXPECT_EQ(*g_ReplayLoadDone, 0);
    EXPECT_TRUE(sent.empty());
  }
}

}  // namespace

namespace {

// The fades end once the ratio has reached the end value, also when no step lands on it.
TEST(SaveFade, EndsOnceTheRatioReachesTheEndValue) {
  GameMachine m;
  const StepMachineP machine(0x09100000);
  const Ptr<f32> ratio(0x09100100);
  *g_ft_delta_60HzTicks = 1.0f;
  // With the counter at 1 the ratio is put at its start value and does not move. Later calls add
  // the step: 0, 0.25, then 0.5.
  machine->counter = 1;
  EXPECT_FALSE(save_fade_in(machine, ratio, 0.25f, 1.0f, 0.3f));
  EXPECT_EQ(*ratio, 0.0f);
  machine->counter = 2;
  EXPECT_FALSE(save_fade_in(machine, ratio, 0.25f, 1.0f, 0.3f));
  machine->counter = 3;
  EXPECT_TRUE(save_fade_in(machine, ratio, 0.25f, 1.0f, 0.3f));  // 0.5: past 0.3
  // The maximum caps the ratio; an end at the maximum is reached.
  for (s32 i = 0; i < 3; ++i) save_fade_in(machine, ratio, 0.25f, 0.6f, 0.6f);
  EXPECT_EQ(*ratio, 0.6f);
  EXPECT_TRUE(save_fade_in(machine, ratio, 0.25f, 0.6f, 0.6f));
  // The fade out stops at 0.
  machine->counter = 1;
  // Counter 1 sets the ratio to 1.0. The next calls give 0.6 and 0.2, and the last would fall to
  // -0.2 but is held at 0, which ends the fade.
  EXPECT_FALSE(save_fade_out(machine, ratio, 0.4f, 1.0f));
  machine->counter = 2;
  EXPECT_FALSE(save_fade_out(machine, ratio, 0.4f, 1.0f));
  EXPECT_FALSE(save_fade_out(machine, ratio, 0.4f, 1.0f));
  EXPECT_TRUE(save_fade_out(machine, ratio, 0.4f, 1.0f));
  EXPECT_EQ(*ratio, 0.0f);
}

}  // namespace
