// The 60 FPS mode against the game's own 30 frames a second: the same play in both modes,
// compared at the same game time, 30 Hz step by 30 Hz step (tests/support/step_compare.h). The
// test build runs each mode with the step probe's scenario, which times every press in 30 Hz
// steps from the game's events, and writes the step trace; the traces are compared, and every
// difference beyond the comparison's tolerances fails the test with the screen, the class or
// block and the field it names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/engine/objects/object_manager.h"
#include "game/mission/mission.h"
#include "tests/support/step_compare.h"
#include "tests/support/step_trace.h"

namespace {

// ---- the comparison, on traces made here ---------------------------------------------------------

constexpr u32 kTarget = 0x08895878;  // a class handler, named class 43 in the traces
constexpr u32 kEffect = 0x08946948;  // another, class 75

// One run's trace: a stretch of `steps` steps of a screen, flying, with one object of kTarget
// whose record `fill` writes at each step, and the mission work from `mission`.
struct OneRun {
  Trace trace;
  OneRun() { trace.handlers = {{kTarget, 43, "Target_Handler"}, {kEffect, 75, "Fx_ExplosionHandler"}}; }
  void stretch(s32 screen, u32 steps, const std::function<void(u32 step, TraceObject&)>& fill = {},
               const std::function<void(u32 step, MissionWork&)>& mission = {}) {
    for (u32 i = 0; i < steps; ++i) {
      TraceStep s;
      s.step = static_cast<u32>(trace.steps.size()) + 1;
      s.tick_steps = 1;
      s.screen = screen;
      s.player = screen == 12 ? 0x08900000 : 0;
      if (fill) {
        TraceObject o{};
        o.addr = 0x08a00000;
        o.handler = kTarget;
        o.serial = 7;
        fill(i, o);
        s.objects.push_back(o);
      }
      MissionWork w{};
      if (mission) mission(i, w);
      s.blocks[static_cast<u32>(TraceBlock::kMissionWork)].resize(sizeof w);
      std::memcpy(s.blocks[static_cast<u32>(TraceBlock::kMissionWork)].data(), &w, sizeof w);
      trace.steps.push_back(std::move(s));
    }
  }
};

template <typename T>
void put(TraceObject& o, u32 offset, T v) {
  std::memcpy(o.bytes + (offset - kTraceObjectFrom), &v, sizeof v);
}

// What the comparison finds, and what it lets pass: each case makes the 60 FPS run from the
// 30 FPS one with one change, and names the differences it must report (none: it passes).
TEST(FramerateOracleComparison, NamesTheFieldThatRunsAtAnotherPaceAndLetsRoundingPass) {
  constexpr u32 kWork = offsetof(GameObject, work), kPos = offsetof(GameObject, pos);
  const auto counter = [](u32 per_step, u32 lag = 0) {
    return [=](u32 i, TraceObject& o) { put<s16>(o, kWork, static_cast<s16>(per_step * (i > lag ? i - lag : 0))); };
  };
  const auto moving = [](f32 per_step) {
    return [=](u32 i, TraceObject& o) { put<f32>(o, kPos, 5000.0f + per_step * static_cast<f32>(i)); };
  };
  const struct {
    const char* what;
    std::function<void(u32, TraceObject&)> thirty, sixty;
    std::vector<std::string> found;  // "where: field"
  } cases[] = {
      {"a counter at the same pace", counter(1), counter(1), {}},
      {"a counter a step later", counter(1), counter(1, 1), {}},
      {"a counter at twice the pace", counter(1), counter(2), {"class 43 Target_Handler #0: work +0"}},
      {"a motion within rounding", moving(6.0f), moving(6.01f), {}},
      {"a motion at twice the speed", moving(6.0f), moving(12.0f), {"class 43 Target_Handler #0: pos"}},
      {"a frame's distance, taken in a tick",
       [](u32, TraceObject& o) { put<f32>(o, kPos, 12.0f); },
       [](u32, TraceObject& o) { put<f32>(o, kPos, 6.0f); },
       {}},
      {"a value left behind, moving alike",
       [](u32 i, TraceObject& o) { put<s32>(o, kWork + 8, static_cast<s32>(i) + 40); },
       [](u32 i, TraceObject& o) { put<s32>(o, kWork + 8, static_cast<s32>(i) + 41); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OneRun a, b;
    a.stretch(12, 60, c.thirty);
    b.stretch(12, 60, c.sixty);
    const OracleReport r = oracle_compare(a.trace, b.trace);
    std::vector<std::string> found;
    for (const OracleDifference& d : r.differences) found.push_back(d.where + ": " + d.field);
    EXPECT_EQ(found, c.found) << r.text();
    EXPECT_EQ(r.stretches, 1u);
    EXPECT_EQ(r.steps, 60u);
  }
}

// Stretches of other lengths, objects more of a class, and the game's blocks.
TEST(FramerateOracleComparison, NamesTheScreenThatLastsLongerAndTheBlockFields) {
  OneRun a, b;
  a.stretch(5, 40);
  b.stretch(5, 20);
  const auto clock = [](u32 per_step) { return [=](u32 i, MissionWork& w) { w.frame_counter = per_step * i; }; };
  a.stretch(12, 50, {}, clock(1));
  b.stretch(12, 50, {}, clock(2));
  // An effect that lives 30 steps at 30 FPS and 15 at 60 FPS.
  for (auto [run, life] : {std::pair{&a, 30u}, std::pair{&b, 15u}})
    for (u32 i = 0; i < life; ++i) {
      TraceObject o{};
      o.handler = kEffect;
      o.serial = 9;
      run->trace.steps[run->trace.steps.size() - 50 + i].objects.push_back(o);
    }
  a.stretch(19, 30);
  b.stretch(19, 60);  // the last stretch lasts until the run ends
  const OracleReport r = oracle_compare(a.trace, b.trace);
  std::vector<std::string> found;
  for (const OracleDifference& d : r.differences) found.push_back(d.stretch + ": " + d.where + ": " + d.field);
  EXPECT_EQ(found, (std::vector<std::string>{"screen 5: the screen: steps",
                                             "screen 12, flying: class 75 Fx_ExplosionHandler: live objects",
                                             "screen 12, flying: g_MissionWork: frame_counter"}))
      << r.text();
  EXPECT_EQ(r.stretches, 3u);

  // A road that goes through other screens is compared up to where they part.
  OneRun c;
  c.stretch(5, 40);
  c.stretch(7, 50);
  const OracleReport parted = oracle_compare(a.trace, c.trace);
  ASSERT_FALSE(parted.differences.empty());
  EXPECT_EQ(parted.differences.back().where, "the road") << parted.text();
  EXPECT_EQ(parted.stretches, 1u);
}

}  // namespace
