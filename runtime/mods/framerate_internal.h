// The 60 FPS mode's state, shared by its two files: the step counters that the accounting
// writes and the wrappers read, and the game functions the hooks replaced.
#pragma once
#include "runtime/core/recomp.h"

// The game's frame-timer block and the words of it the mode and its wrappers rewrite.
inline constexpr u32 kFrameTimerBlock = 0x08A82E40;
inline constexpr u32 kFtDelta = kFrameTimerBlock + 0;          // f32 delta in 60 Hz ticks
inline constexpr u32 kFtDeltaRounded = kFrameTimerBlock + 4;   // f32
inline constexpr u32 kFtInvDelta = kFrameTimerBlock + 8;       // f32 1 / delta
inline constexpr u32 kFtMaxDeltaClamp = kFrameTimerBlock + 12; // f32 the game's upper bound
inline constexpr u32 kFrameRate = 0x08A82E6C;                  // u32 g_FrameRate: updates per second

struct FramerateState {
  bool enabled;            // every hook is installed: the mode is on
  u32 movie_contexts;      // open MPEG instances
  bool have_tick;          // previous_tick is valid
  u32 previous_tick;       // vblank count (low 32 bits) at the previous update
  f32 legacy_fraction;     // 60 Hz ticks carried towards the next 30 Hz step
  u32 legacy_steps;        // 30 Hz steps completed in this tick
  u32 rate_steps;          // 30 Hz periods begun in this tick
  bool reset_gate;         // zero the vblank divider at the next vblank
  u32 legacy_depth;        // legacy steps being run (nesting guard)
};
extern FramerateState g_fps;

// The game functions the hooks replaced, one per hooked function.
struct FramerateSlots {
  RecompFn gate, mission, gun, cooldowns, plane, ground;
  RecompFn pad_level, pad_brake, pad_accel, pad_target, pad_missile;
  RecompFn bank, rate, flow, euler;
};
extern FramerateSlots g_fps_slots;

// The wrappers (framerate_wrappers.cpp).
void mission_30(GuestContext* ctx, u8* ram);
void gun_30(GuestContext* ctx, u8* ram);
void cooldowns_60(GuestContext* ctx, u8* ram);
void plane_30(GuestContext* ctx, u8* ram);
void ground_30(GuestContext* ctx, u8* ram);
void level_30(GuestContext* ctx, u8* ram);
void brake_30(GuestContext* ctx, u8* ram);
void accel_30(GuestContext* ctx, u8* ram);
void target_30(GuestContext* ctx, u8* ram);
void missile_30(GuestContext* ctx, u8* ram);
void bank_60(GuestContext* ctx, u8* ram);
void rate_30(GuestContext* ctx, u8* ram);
void flow_60(GuestContext* ctx, u8* ram);
void euler_60(GuestContext* ctx, u8* ram);
