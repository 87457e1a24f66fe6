// The frame timer: once per game frame it turns the system clock into the game's time step in
// 60 Hz ticks (2 at the game's 30 frames a second), with a frames-per-second count and scanline
// marks for profiling.
//
// The runtime's 60 FPS mode and time control wrap VLM_FrameTimer_Update_DeltaProducer and
// rewrite +0, +4, +8 and +44 after it, so the layout and the update's address and signature are
// fixed and every reader takes the delta from these words each frame.
#pragma once
#include "game/layer/game.h"

struct GUEST_RECORD FrameTimer {
  f32 delta;            // +0  the delta in ticks: whole, at least the minimum, at most the clamp
  f32 deltaRounded;     // +4  the same without the clamp, so a stall shows here
  f32 invDelta;         // +8  the minimum divided by the delta
  f32 maxDeltaClamp;    // +12 the largest delta allowed
  u32 updates;          // +16 updates since initialisation
  u32 hcountMark;       // +20 accumulated hcount at the start of the frame
  u32 hcountLap24;      // +24 hcount lap mark
  u32 hcountLap28;      // +28 second hcount lap mark
  u32 nowMs;            // +32 system time in ms (low 32 bits) at the latest update
  u32 windowStartMs;    // +36 start of the current one-second window
  u32 prevMs;           // +40 time of the previous update
  u32 framesPerSecond;  // +44 frames of the last completed one-second window
  u32 windowFrames;     // +48 frames counted in the current window
};
GUEST_LAYOUT(FrameTimer, 52, (delta, 0), (deltaRounded, 4), (invDelta, 8), (maxDeltaClamp, 12), (updates, 16),
             (hcountMark, 20), (hcountLap24, 24), (hcountLap28, 28), (nowMs, 32), (windowStartMs, 36), (prevMs, 40),
             (framesPerSecond, 44), (windowFrames, 48));
using FrameTimerP = Ptr<FrameTimer>;

GUEST_VAR(0x08a82e40, FrameTimer, g_FrameTimer);
// The timer's words under the names other code reads them by.
GUEST_VAR(0x08a82e40, f32, g_ft_delta_60HzTicks);
GUEST_VAR(0x08a82e44, f32, g_ft_deltaRounded);
GUEST_VAR(0x08a82e48, f32, g_ft_invDelta);
GUEST_VAR(0x08a82e4c, f32, g_ft_maxDeltaClamp);
// Frames counted in the last whole second of wall time.
GUEST_VAR(0x08a82e6c, u32, g_FrameRate);
GUEST_VAR_ALIAS(g_FrameRate, g_ft_framesPerSecond);  // the mod layer's name

// ---- image constants ----------------------------------------------------------------------
IMAGE_CONST(0x08a4b1e0, f32, k_FtTimeDivisor);  // milliseconds to seconds
IMAGE_CONST(0x08a4b1e4, f32, k_FtTickRate);     // ticks per second
IMAGE_CONST(0x08a4b1e8, f32, k_FtTickScale);
IMAGE_CONST(0x08a4b1ec, f32, k_FtMinDelta);       // the smallest delta, numerator of the inverse
IMAGE_CONST(0x08a3e644, f32, k_FtMaxDeltaClamp);  // the clamp the engine start passes

GAME_FN(0x089b3880, VLM_FrameTimer_Init, void, FrameTimerP timer, f32 clamp);
GAME_FN(0x089b3b34, VLM_FrameTimer_Update_DeltaProducer, void, FrameTimerP timer);
GAME_FN(0x089b3ad8, VLM_FrameTimer_ResetHcountMarks, void, FrameTimerP timer);
// Profiling: the game itself never calls these.
GAME_FN(0x089b3908, VLM_Prof_GetCurrentHcount, s32, FrameTimerP timer);
GAME_FN(0x089b3934, VLM_Prof_ElapsedSinceMark, u32, FrameTimerP timer);
GAME_FN(0x089b39b8, VLM_Prof_LapAndReset_24, u32, FrameTimerP timer);
GAME_FN(0x089b3a48, VLM_Prof_LapAndReset_28, u32, FrameTimerP timer);
