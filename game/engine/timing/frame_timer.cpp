// The frame timer and the profiling scanline marks.
#include "game/engine/timing/frame_timer.h"

#include <cmath>

namespace {

// Scanlines since a mark; a counter that wrapped below the mark adds the counter's span.
u32 hcount_since(u32 now, u32 mark) {
  u32 e = now - mark;
  // With mark 0x7FFFFFF0 and now 0x10, the unsigned subtraction gives 0x80000020, and adding the
  // span overflows to 0x1F.
  if (now < mark) e += 0x7FFFFFFFu;
  return e;
}

}  // namespace

GAME_BODY(VLM_FrameTimer_Init, void, FrameTimerP timer, f32 clamp) {
  FrameTimer& t = *timer;
  t.delta = 0.0f;
  t.deltaRounded = 0.0f;
  t.maxDeltaClamp = clamp;
  // Zero updates makes the next update seed its own time marks.
  t.updates = t.hcountMark = t.hcountLap24 = t.hcountLap28 = t.nowMs = 0;
  t.prevMs = t.windowStartMs = t.windowFrames = t.framesPerSecond = 0;
  // The inverse delta keeps what it held.
}

GAME_BODY(VLM_FrameTimer_Update_DeltaProducer, void, FrameTimerP timer) {
  const u64 now_us = static_cast<u64>(os::sceKernelGetSystemTimeWide(g));
  const u32 ms = static_cast<u32>(now_us / 1000u);
  FrameTimer& t = *timer;
  t.nowMs = ms;
  // On the first update elapsed becomes 0, so the delta starts from the minimum instead of the
  // whole system time.
  if (t.updates == 0) t.prevMs = t.windowStartMs = ms;
  // The closing frame is counted further down, so it belongs to the new window.
  if (t.windowStartMs + 1000u < ms) {
    t.windowStartMs = ms;
    t.framesPerSecond = t.windowFrames;
    t.windowFrames = 0;
  }
  // Unsigned subtraction stays right when the 32-bit millisecond count wraps between updates.
  const f32 elapsed = static_cast<f32>(ms - t.prevMs);
  f32 x = elapsed / k_FtTimeDivisor * k_FtTickRate;
  // The fraction floor drops is not carried into the next frame.
  x = std::floor(x) * k_FtTickScale;
  const f32 min = k_FtMinDelta;
  t.deltaRounded = std::ceil(min < x ? x : min);
  f32 d = min < x ? x : min;
  // Applied after the minimum, so the clamp wins if the two conflict.
  d = d < t.maxDeltaClamp ? d : t.maxDeltaClamp;
  t.delta = std::ceil(d);
  t.invDelta = k_FtMinDelta / t.delta;
  t.prevMs = ms;
  ++t.windowFrames;
  ++t.updates;
}

GAME_BODY(VLM_FrameTimer_ResetHcountMarks, void, FrameTimerP timer) {
  timer->hcountMark = static_cast<u32>(os::sceDisplayGetAccumulatedHcount(g));
  timer->hcountLap24 = timer->hcountLap28 = timer->hcountMark;
}

GAME_BODY(VLM_Prof_GetCurrentHcount, s32, FrameTimerP) { return os::sceDisplayGetCurrentHcount(g); }

// Leaves the mark alone, so repeated calls measure from the same start.
GAME_BODY(VLM_Prof_ElapsedSinceMark, u32, FrameTimerP timer) {
  return hcount_since(static_cast<u32>(os::sceDisplayGetAccumulatedHcount(g)), timer->hcountMark);
}

GAME_BODY(VLM_Prof_LapAndReset_24, u32, FrameTimerP timer) {
  const u32 now = static_cast<u32>(os::sceDisplayGetAccumulatedHcount(g));
  const u32 e = hcount_since(now, timer->hcountLap24);
  // Storing the same reading that ended this lap leaves no gap before the next.
  timer->hcountLap24 = now;
  return e;
}

GAME_BODY(VLM_Prof_LapAndReset_28, u32, FrameTimerP timer) {
  const u32 now = static_cast<u32>(os::sceDisplayGetAccumulatedHcount(g));
  const u32 e = hcount_since(now, timer->hcountLap28);
  // Its own mark lets these laps overlap the other lap timer's.
  timer->hcountLap28 = now;
  return e;
}
