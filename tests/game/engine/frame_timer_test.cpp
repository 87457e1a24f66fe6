// The frame timer on a scripted system clock, the scanline marks and the fades.
#include <cstring>
#include <tuple>

#include "game/engine/fade/fade.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Runs the frame timer, the scanline laps and the screen fade on a GameMachine whose system and
// drawing calls are replaced by fakes. Each fixture plants the constants the code reads and then
// calls the init function, so a test starts from a known record. Timer tests move now_us, call the
// update and read the record back from guest memory. Fade tests step Fade_Update, or set flags and
// value by hand, and compare the rectangle caught at Sprite_DrawRect. The last test checks names
// against fixed places in the image.
class FrameTimerTest : public GameTest {
 protected:
  void SetUp() override {
    m.plant(k_FtTimeDivisor, 1000.0f);
    m.plant(k_FtTickRate, 60.0f);
    m.plant(k_FtTickScale, 1.0f);
    m.plant(k_FtMinDelta, 2.0f);
    // The fake reads now_us when it is called, so assigning that field is enough to move the
    // clock.
    m.fake(os::sceKernelGetSystemTimeWide, [this](Game) -> s64 { return static_cast<s64>(now_us); });
    // Poked before Init because Init leaves this word alone: offset 8 is the inverse delta, and
    // the first test expects the 0.25 back.
    m.poke<f32>(g_FrameTimer.addr + 8, 0.25f);
    VLM_FrameTimer_Init(m.game(), timer(), 6.0f);
  }
  FrameTimerP timer() { return g_FrameTimer.ptr(); }
  void update_at_ms(u64 ms) {
    now_us = ms * 1000 + 999;  // sub-millisecond parts are dropped
    VLM_FrameTimer_Update_DeltaProducer(m.game(), timer());
  }
  u64 now_us = 0;
};

TEST_F(FrameTimerTest, InitClearsEverythingButTheInverseDelta) {
  const FrameTimer& t = *timer();
  EXPECT_EQ(t.maxDeltaClamp, 6.0f);
  EXPECT_EQ(t.invDelta, 0.25f);
  EXPECT_EQ(t.delta, 0.0f);
  EXPECT_EQ(t.updates, 0u);
}

TEST_F(FrameTimerTest, DeltaIsWholeTicksBetweenTheMinimumAndTheClamp) {
  const FrameTimer& t = *timer();
  struct Step {
    u64 ms;
    f32 delta, rounded;
  };
  // First update measures 0 ms; 10 ms is under a tick; 50 ms is 3 ticks; a 500 ms stall is 30
  // ticks, clamped in the delta but not in the rounded delta.
  for (auto [ms, delta, rounded] : {Step{5000, 2, 2}, {5010, 2, 2}, {5060, 3, 3}, {5560, 6, 30}, {5593, 2, 2}}) {
    SCOPED_TRACE(ms);
    update_at_ms(ms);
    EXPECT_EQ(t.nowMs, ms);
    // Each update stores its own time as the start of the next span, so every row is measured from
    // the one above: 5593 - 5560 = 33 ms is just under 2 ticks, and the delta returns to the
    // minimum.
    EXPECT_EQ(t.prevMs, ms);
    EXPECT_EQ(t.delta, delta);
    EXPECT_EQ(t.deltaRounded, rounded);
    // Taken from the clamped delta: after the 500 ms stall it is 2 / 6, not 2 / 30.
    EXPECT_FLOAT_EQ(t.invDelta, 2.0f / delta);
  }
  EXPECT_EQ(t.updates, 5u);
  // This global is the record's first word under another name, so it shows the delta of the last
  // step.
  EXPECT_EQ(*g_ft_delta_60HzTicks, 2.0f);
}

TEST_F(FrameTimerTest, FramesPerSecondChangeOnlyAfterMoreThanASecond) {
  const FrameTimer& t = *timer();
  update_at_ms(1000);  // opens the window
  for (u64 ms = 1100; ms <= 2000; ms += 100) update_at_ms(ms);
  EXPECT_EQ(t.framesPerSecond, 0u);  // exactly 1000 ms since the window opened
  // The update that opens the window counts too: 1 at 1000 ms and 10 from 1100 to 2000.
  EXPECT_EQ(t.windowFrames, 11u);
  update_at_ms(2001);
  EXPECT_EQ(t.framesPerSecond, 11u);
  EXPECT_EQ(*g_FrameRate, 11u);
  EXPECT_EQ(t.windowStartMs, 2001u);
  // The update at 2001 closes the old window with its 11 frames and is itself the first frame of
  // the new one.
  EXPECT_EQ(t.windowFrames, 1u);
}

TEST_F(FrameTimerTest, MillisecondsAreTheLowWordOfTheWideTime) {
  update_at_ms((u64{1} << 32) + 7);
  EXPECT_EQ(timer()->nowMs, 7u);
}

TEST_F(FrameTimerTest, ScanlineLapsAddTheSpanWhenTheCounterIsBelowTheMark) {
  u32 hcount = 1000;
  m.fake(os::sceDisplayGetAccumulatedHcount, [&](Game) { return static_cast<s32>(hcount); });
  VLM_FrameTimer_ResetHcountMarks(m.game(), timer());
  EXPECT_EQ(timer()->hcountLap24, 1000u);
  EXPECT_EQ(timer()->hcountLap28, 1000u);
  hcount = 1300;
  EXPECT_EQ(VLM_Prof_LapAndReset_24(m.game(), timer()), 300u);
  EXPECT_EQ(timer()->hcountLap24, 1300u);
  hcount = 400;
  // 400 - 1000 wraps as unsigned, and the added span brings it to 2147483647 - 600 = 2147483047.
  // This call moves no mark, which is why hcountMark is still 1000 at the end.
  EXPECT_EQ(VLM_Prof_ElapsedSinceMark(m.game(), timer()), 400u - 1000u + 0x7FFFFFFFu);
  EXPECT_EQ(VLM_Prof_LapAndReset_28(m.game(), timer()), 400u - 1000u + 0x7FFFFFFFu);
  // Lap 24 was moved to 1300 by the earlier call while lap 28 stayed at 1000, so the two laps
  // differ by 300 here.
  EXPECT_EQ(VLM_Prof_LapAndReset_24(m.game(), timer()), 400u - 1300u + 0x7FFFFFFFu);
  EXPECT_EQ(timer()->hcountMark, 1000u);
}

class FadeTest : public GameTest {
 protected:
  void SetUp() override {
    m.plant(k_FadeFullScale, 1.0f);
    m.plant(k_FadeTop, 1.0f);
    m.plant(k_FadeWidth, 480.0f);
    m.plant(k_FadeHeight, 272.0f);
    m.plant(k_FadeWhiteLevel, 1.0f);
    m.plant(k_FadeLowerBandTop, 200.0f);
    // A half keeps the scaled alpha exact in binary, 0.25 × 0.5 = 0.125, as the byte comparison of
    // the drawn colours needs.
    m.plant(k_FadePartialFactor, 0.5f);
    Fade_Init(m.game(), fade, 0x02);
  }
  FadeP fade{0x08A10000};
};

TEST_F(FadeTest, RunsUntilTheUpdateAfterReachingTheTop) {
  Fade_Start(m.game(), fade, kFadeToColour, 4.0f);
  EXPECT_EQ(fade->rate, 0.25f);
  for (f32 expected : {0.5f, 1.0f}) {
    Fade_Update(m.game(), fade, 2.0f);
    EXPECT_EQ(fade->value, expected);
    // The update that reaches 1.0 still reports running; the stop comes one update later.
    EXPECT_NE(Fade_IsRunning(m.game(), fade), 0);
  }
  Fade_Update(m.game(), fade, 2.0f);
  EXPECT_EQ(fade->value, 1.0f);
  EXPECT_EQ(Fade_IsRunning(m.game(), fade), 0);
  fade->value = 0.5f;  // a stopped fade does not move
  Fade_Update(m.game(), fade, 2.0f);
  EXPECT_EQ(fade->value, 0.5f);
}

TEST_F(FadeTest, StartReplacesEarlierFlagsAndKeepsTheBase) {
  fade->flags = 0x30;
  Fade_Start(m.game(), fade, kFadeToColour, 10.0f);
  // 0x02 is the base given to Fade_Init, 0x04 the running bit and 0x01 the requested direction.
  // The base survives although 0x30 overwrote the whole flag byte, so it is kept apart from the
  // flags.
  EXPECT_EQ(fade->flags, 0x07);
  EXPECT_EQ(fade->value, 0.0f);
  fade->flags = 0x84;
  EXPECT_EQ(Fade_GetFlags(m.game(), fade), -124);  // sign-extended
  // The result is the masked bit, 4 and not 1, so callers must test for nonzero.
  EXPECT_EQ(Fade_IsRunning(m.game(), fade), 4);
}

TEST_F(FadeTest, DrawsTheRectangleItsFlagsDescribe) {
  struct Drawn {
    f32 rect[4], colour[4];
  };
  std::vector<Drawn> drawn;
  auto& materials = m.fake(Gfx_ApplyMaterial);
  auto& textures = m.fake(Gfx_BindTexture);
  m.fake(Sprite_DrawRect, [&](Game, GfxStateP gfx, Ptr<const f32> rect, Vec4CP colour, Ptr<const f32> uv) {
    EXPECT_EQ(gfx, g_Gfx.ptr());
    EXPECT_EQ(uv.addr(), 0u);
    Drawn d;
    // Copied during the call, so the later checks don't depend on what guest memory holds by then.
    std::memcpy(d.rect, rect.host(), 16);
    std::memcpy(d.colour, colour.host(), 16);
    drawn.push_back(d);
  });
  // Towards the colour the alpha is the value itself; coming back it is 1 - 0.25 = 0.75.
  struct Case {
    u8 flags;
    f32 value;
    Drawn expected;
  } cases[] = {
      {kFadeToColour, 0.25f, {{0, 0, 480, 272}, {0, 0, 0, 0.25f}}},
      {0, 0.25f, {{0, 0, 480, 272}, {0, 0, 0, 0.75f}}},  // coming back from the colour
      {kFadeToColour | kFadeWhite | kFadeLowerBand | kFadePartial, 0.25f, {{0, 200, 480, 272}, {1, 1, 1, 0.125f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    drawn.clear();
    fade->flags = c.flags;
    fade->value = c.value;
    Fade_Draw(m.game(), fade);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(0, std::memcmp(drawn[0].rect, c.expected.rect, 16));
    EXPECT_EQ(0, std::memcmp(drawn[0].colour, c.expected.colour, 16));
  }
  EXPECT_EQ(materials[0], std::make_tuple(g_Gfx.ptr(), 2, 6));
  EXPECT_EQ(textures[0], std::make_tuple(g_Gfx.ptr(), 512, 0));
  // A fade back that has reached the top is transparent and draws nothing.
  drawn.clear();
  // Earlier draws already made calls, so the check is against this count: setting the material and
  // then skipping the rectangle would fail too.
  const size_t material_calls = materials.count();
  fade->flags = 0;
  fade->value = 1.0f;
  Fade_Draw(m.game(), fade);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(materials.count(), material_calls);
}

TEST(FrameTimerRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(VLM_FrameTimer_Init), FUNCTION_AT(VLM_FrameTimer_Update_DeltaProducer),
                       FUNCTION_AT(VLM_FrameTimer_ResetHcountMarks), FUNCTION_AT(VLM_Prof_GetCurrentHcount),
                       FUNCTION_AT(VLM_Prof_ElapsedSinceMark), FUNCTION_AT(VLM_Prof_LapAndReset_24),
                       FUNCTION_AT(VLM_Prof_LapAndReset_28), FUNCTION_AT(Fade_Init), FUNCTION_AT(Fade_Start),
                       FUNCTION_AT(Fade_Update), FUNCTION_AT(Fade_Draw), FUNCTION_AT(Fade_GetFlags),
                       FUNCTION_AT(Fade_IsRunning)});
  expect_data_at({{0x08a82e40, "g_FrameTimer", 52},
                  {0x08a82e40, "g_ft_delta_60HzTicks", 4},
                  {0x08a82e44, "g_ft_deltaRounded", 4},
                  {0x08a82e48, "g_ft_invDelta", 4},
                  {0x08a82e4c, "g_ft_maxDeltaClamp", 4},
                  {0x08a82e6c, "g_FrameRate", 4},
                  {0x08a83c30, "g_Fader", 10},
                  {0x08a4b1e0, "k_FtTimeDivisor", 4},
                  {0x08a4b1e4, "k_FtTickRate", 4},
                  {0x08a4b1e8, "k_FtTickScale", 4},
                  {0x08a4b1ec, "k_FtMinDelta", 4},
                  {0x08a3e644, "k_FtMaxDeltaClamp", 4},
                  {0x08a4b1c4, "k_FadeFullScale", 4},
                  {0x08a4b1c8, "k_FadeTop", 4},
                  {0x08a4b1cc, "k_FadeWidth", 4},
                  {0x08a4b1d0, "k_FadeHeight", 4},
                  {0x08a4b1d4, "k_FadeWhiteLevel", 4},
                  {0x08a4b1d8, "k_FadeLowerBandTop", 4},
                  {0x08a4b1dc, "k_FadePartialFactor", 4}});
  expect_second_names({{0x08a82e6c, "g_ft_framesPerSecond"}});
}

}  // namespace
