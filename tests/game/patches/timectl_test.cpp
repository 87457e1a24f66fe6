// Time control over the game's frame-timer update: the scale from the environment, when it
// begins, what it leaves alone, its debug trace, and the 60 FPS accounting it drives.
#include <cmath>

#include "runtime/core/hle.h"
#include "tests/game/patches/patch_fixture.h"

namespace {

constexpr u32 kTimectlFrameTimerUpdate = VLM_FrameTimer_Update_DeltaProducer.addr;

// The game's update: measures a delta of 2.0 (or s_measured) into the block it is given.
u32 s_measured = 0x40000000;  // 2.0f
void fake_frame_timer(GuestContext* c, u8* ram) {
  store<u32>(ram, c->a0(), s_measured);
  store<f32>(ram, c->a0() + 4, 2.0f);
  store<f32>(ram, c->a0() + 8, 0.5f);
}

class TimeControl : public PatchTest {
 protected:
  TimeControl() {
    s_measured = 0x40000000;
    m.add(kTimectlFrameTimerUpdate, fake_frame_timer);
    m.build();
  }
  std::string start(const char* scale, const char* after = nullptr, std::string* err = nullptr) {
    ScopedEnv s("KESTRIN_TIME_SCALE", scale), a("KESTRIN_TIME_AFTER", after);
    std::string out;
    const std::string e = capture_stderr([&] { out = capture_stdout([] { EXPECT_EQ(timectl_init(), 0); }); });
    if (err) *err = e;
    return out;
  }
  // A fresh start: the module's state and the function table (which drops the hook).
  void restart() {
    timectl_reset();
    m.build();
  }
  f32 update() {
    m.ctx.a0() = kFrameTimerBlock;
    m.call(kTimectlFrameTimerUpdate);
    return m.peek<f32>(kFtDelta);
  }
};

TEST_F(TimeControl, TheScaleReadsClampedFromTheEnvironment) {
  struct Case {
    const char* text;
    f32 scale;
  };
  for (const Case& c : {Case{"0.5", 0.5f}, Case{"3", 3.0f}, Case{"-2", 0.0f}, Case{"12", 8.0f}, Case{"inf", 8.0f},
                        Case{"fast", 0.0f}}) {
    SCOPED_TRACE(c.text);
    restart();
    const std::string out = start(c.text);
    EXPECT_EQ(timectl_scale(), c.scale);
    EXPECT_EQ(timectl_frozen(), c.scale == 0.0f);
    char line[128];
    std::snprintf(line, sizeof line, "[time] KESTRIN_TIME_SCALE=%s -> %.3fx\n", c.text, static_cast<double>(c.scale));
    EXPECT_EQ(out, std::string("[time] scaling VLM_FrameTimer_Update_DeltaProducer (089b3b34)\n") + line);
  }
}

TEST_F(TimeControl, ANanScaleIsRefusedAndTheScaleStays) {
  std::string err;
  const std::string out = start("nan", nullptr, &err);
  EXPECT_EQ(out, "[time] scaling VLM_FrameTimer_Update_DeltaProducer (089b3b34)\n");
  EXPECT_EQ(err, "[time] KESTRIN_TIME_SCALE=nan is not a number; keeping 1.000x\n");
  EXPECT_EQ(timectl_scale(), 1.0f);

  timectl_set_scale(0.25f);
  err = capture_stderr([] { timectl_set_scale(std::nanf("")); });
  EXPECT_EQ(err, "[time] a time scale that is not a number is refused; keeping 0.250x\n");
  EXPECT_EQ(timectl_scale(), 0.25f);
  timectl_set_scale(100.0f);
  EXPECT_EQ(timectl_scale(), 8.0f);
  timectl_set_scale(-1.0f);
  EXPECT_TRUE(timectl_frozen());
}

TEST_F(TimeControl, ScalingBeginsWithTheUpdateThatReachesTheCount) {
  start("0.5", "600");
  for (int i = 1; i < 600; ++i) ASSERT_EQ(update(), 2.0f) << i;
  EXPECT_EQ(update(), 1.0f);
  EXPECT_EQ(update(), 1.0f);
  EXPECT_EQ(m.peek<f32>(kFtDeltaRounded), 2.0f);  // only the delta word
  EXPECT_EQ(m.peek<f32>(kFtInvDelta), 0.5f);

  // A count that is no number scales from the first update.
  restart();
  start("0.5", "soon");
  EXPECT_EQ(update(), 1.0f);
}

TEST_F(TimeControl, ScaleOneLeavesTheDeltaWordUntouched) {
  start(nullptr);
  s_measured = 0x7FA00001;  // a signalling NaN: multiplying it even by 1 would change its bits
  update();
  EXPECT_EQ(m.peek<u32>(kFtDelta), 0x7FA00001u);
}

TEST_F(TimeControl, WithSixtyFpsOnlyTheDeltaWordIsScaled) {
  m.poke<f32>(kFtMaxDeltaClamp, 4.0f);
  g_fps.enabled = true;  // the mode on, as framerate_init leaves it
  start("2");
  EXPECT_EQ(update(), 2.0f);
  EXPECT_EQ(m.peek<f32>(kFtDeltaRounded), 1.0f);
  EXPECT_EQ(m.peek<f32>(kFtInvDelta), 1.0f);
  EXPECT_EQ(g_fps.legacy_steps, 0u);
  EXPECT_EQ(g_fps.rate_steps, 1u);
  ++vblank();
  EXPECT_EQ(update(), 2.0f);
  EXPECT_EQ(g_fps.legacy_steps, 1u);
  EXPECT_EQ(g_fps.rate_steps, 0u);
}

TEST_F(TimeControl, AnEmptyDebugVariableTurnsTheTraceOn) {
  ScopedEnv dbg("KESTRIN_TIME_DEBUG", "");
  start("0.5", "1000");
  std::string out = capture_stdout([&] {
    for (int i = 0; i < 600; ++i) update();
  });
  EXPECT_EQ(out,
            "[time] tick 300: struct 08a82e40 delta 2.0000 (scale 0.50, after 1000)\n"
            "[time] tick 600: struct 08a82e40 delta 2.0000 (scale 0.50, after 1000)\n");

  ScopedEnv off("KESTRIN_TIME_DEBUG", nullptr);
  restart();
  start(nullptr);
  out = capture_stdout([&] {
    for (int i = 0; i < 300; ++i) update();
  });
  EXPECT_EQ(out, "");
}

}  // namespace
