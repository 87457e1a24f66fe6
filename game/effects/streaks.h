// Streaks: the streak (a glowing strip flying straight at its spawn speed, brightening and
// fading on a sine) and the streak trail (a glowing strip from a head to a tail point with end
// caps and a fading wake fan through earlier tail positions, in six types of three motions).
#pragma once
#include "game/engine/objects/object_manager.h"

GAME_FN(0x08955bf0, Fx_StreakHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_StreakHandler);  // the class table's handler
GAME_FN(0x08956e70, Fx_StreakTrailHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_StreakTrailHandler);  // the class table's handler
// Fx_SetStopFlag (0x08957f9c) is declared with the effects' shared calls (effects.h).
// 1 when all four components of a and b are equal, else 0 (the streak trail's own helper).
GAME_FN(0x08958964, Vec4_IsEqual, s32, Ptr<const Vec4> a, Ptr<const Vec4> b);

// ---- the streak -----------------------------------------------------------------------------

// The streak's work area (object +224). Object +48 holds its spawn velocity, then its direction.
struct GUEST_RECORD FxStreakWork {
  f32 speed;   // +0 units per 60 Hz tick
  f32 length;  // +4 the strip's length
  f32 age;     // +8 0 until the first update that measures the speed
  u8 _12[84];
};
GUEST_LAYOUT(FxStreakWork, 96, (speed, 0), (length, 4), (age, 8));

IMAGE_CONST(0x08a47f34, f32, k_FxStreakLengthPerSpeed);
IMAGE_CONST(0x08a47f38, f32, k_FxStreakAgeing);      // per 60 Hz tick
IMAGE_CONST(0x08a47f3c, f32, k_FxStreakUnit);        // age limit and brightness ceiling
IMAGE_CONST(0x08a47f40, f32, k_FxStreakSineRate);    // sine argument per unit of age
IMAGE_CONST(0x08a47f44, f32, k_FxStreakBrightness);  // brightness scale
IMAGE_CONST(0x08a47f48, f32, k_FxStreakRed);         // colour bytes at brightness 1
IMAGE_CONST(0x08a47f4c, f32, k_FxStreakGreen);
IMAGE_CONST(0x08a47f50, f32, k_FxStreakBlue);
IMAGE_CONST(0x08a47f54, f32, k_FxStreakWidth);

// ---- the streak trail -----------------------------------------------------------------------

inline constexpr s32 kFxTrailTypes = 6;
inline constexpr s32 kFxTrailHistory = 4;

// A type's parameters.
struct GUEST_RECORD FxTrailRow {
  u32 keep_history;     // +0  non-zero: keep the tail history and draw the wake fan
  u32 strip_flags;      // +4  the main strip's billboard flags
  u8 red, green, blue;  // +8 the strip's colour at full fade
  u8 _11;
  f32 shrink;       // +12 width-factor loss per tick while stopping
  f32 fade_rate;    // +16 fade change per tick
  f32 width;        // +20 base width
  f32 tail_factor;  // +24 behaviour B's tail length along the owner's +48 vector
  f32 cap_length;   // +28 end caps when above 0
};
GUEST_LAYOUT(FxTrailRow, 32, (keep_history, 0), (strip_flags, 4), (red, 8), (green, 9), (blue, 10), (shrink, 12),
             (fade_rate, 16), (width, 20), (tail_factor, 24), (cap_length, 28));

// Sound handle states below 0: not started yet, and to be started at this update.
inline constexpr s32 kFxTrailSoundIdle = -3;
inline constexpr s32 kFxTrailSoundStart = -2;

// The streak trail's work area (object +224). Object +32 is the head, +64 the tail.
struct GUEST_RECORD FxStreakTrailWork {
  u8 stop;                          // +0  set by Fx_SetStopFlag
  s8 type;                          // +1  0..5
  u8 count;                         // +2  valid tail-history points, 0..4
  u8 toggle;                        // +3  the history steps every second update
  s32 sound;                        // +4  kFxTrailSound* or a playing sound's handle
  u32 owner;                        // +8  the owner's handle
  f32 jitter;                       // +12 width jitter
  f32 width_factor;                 // +16 the unit while running, falling while stopping
  f32 fade;                         // +20 rising to the unit while running, falling while stopping
  f32 history[kFxTrailHistory][3];  // +24 earlier tail positions, newest first
  u8 _72[24];
};
GUEST_LAYOUT(FxStreakTrailWork, 96, (stop, 0), (type, 1), (count, 2), (toggle, 3), (sound, 4), (owner, 8), (jitter, 12),
             (width_factor, 16), (fade, 20), (history, 24));

GUEST_VAR(0x08a58850, FxTrailRow[kFxTrailTypes], g_FxTrailRows);
// The motion of each type: the address of one of the three behaviours.
GUEST_VAR(0x08a47f9c, u32[kFxTrailTypes], g_FxTrailBehaviours);
IMAGE_CONST(0x08a47f90, f32, k_FxStreakTrailUnit);
IMAGE_CONST(0x08a47f94, f32, k_FxTrailJitterMax);      // the width jitter's upper bound (lower 0)
IMAGE_CONST(0x08a47f98, f32, k_FxTrailColourDivisor);  // colour bytes to the fan's 0..1 colour
