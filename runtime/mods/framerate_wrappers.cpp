// The 60 FPS wrappers over the game functions whose timing only works at 30 Hz. Legacy-step
// wrappers (_30) run their function once per 30 Hz step that fell due, with the timer words of
// a 30 Hz frame; rate_30 chains the rate limiter once per 30 Hz period begun; the rescaling
// wrappers (_60) run once per tick and adjust a constant or a result. Outside the mode, during
// a movie, or inside a running legacy step, every wrapper calls its function unchanged.
#include <cmath>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/mods/framerate.h"
#include "runtime/mods/framerate_internal.h"

namespace {

// The approach factor (f32, 0.5 in the supported image) and the angle threshold (f64) of the
// flow alignment.
constexpr u32 kFlowFactor = 0x08A437C0;
constexpr u32 kFlowThreshold = 0x08A437C8;
// Offsets in the flight block that the flow alignment smooths: angle of attack and sideslip.
constexpr u32 kFlowAlpha = 240;
constexpr u32 kFlowBeta = 244;
// Where the finished flow alignment left its forward body velocity: its local at offset 168 of
// a 368-byte frame, below the caller's sp.
constexpr u32 kFlowForwardBelowSp = 200;
// Where the finished Euler extraction left the cosine and sine of the roll.
constexpr u32 kEulerCosBelowSp = 96;
constexpr u32 kEulerSinBelowSp = 92;
// The player's transform; the aircraft object lies 64 bytes above it.
constexpr u32 kPlayerTransform = 0x08A82ED8;
constexpr u32 kPlayerObjectOffset = 64;

constexpr u32 kMsgUpdate = 1;

bool in_guest_ram(u32 addr) { return addr >= 0x08800000 && addr <= 0x09FFEFFF; }
// A stack pointer whose frame below it can be read back.
bool in_guest_stack(u32 sp) { return sp >= 0x08804170 && sp <= 0x0A000000; }

bool active() { return g_fps.enabled && g_fps.movie_contexts == 0; }
bool active_outside_steps() { return active() && g_fps.legacy_depth == 0; }

// Runs fn once per legacy step due, each run from the caller's registers and with the timer
// words of a 30 Hz frame. Returns false when no step was due (nothing ran).
bool run_legacy_steps(RecompFn fn, GuestContext* ctx, u8* ram) {
  if (g_fps.legacy_steps == 0) return false;
  const GuestContext saved = *ctx;
  const u64 delta_pair = load<u64>(ram, kFtDelta);
  const u32 inv_delta = load<u32>(ram, kFtInvDelta);
  const u32 frame_rate = load<u32>(ram, kFrameRate);
  store<f32>(ram, kFtDelta, 2.0f);
  store<f32>(ram, kFtDeltaRounded, 2.0f);
  store<f32>(ram, kFtInvDelta, 0.5f);
  store<u32>(ram, kFrameRate, 30);

  g_fps.legacy_depth = 1;
  for (u32 i = 0; i < g_fps.legacy_steps; ++i) {
    *ctx = saved;
    fn(ctx, ram);
  }
  --g_fps.legacy_depth;

  store<u32>(ram, kFrameRate, frame_rate);
  store<u32>(ram, kFtInvDelta, inv_delta);
  store<u64>(ram, kFtDelta, delta_pair);
  return true;
}

// A legacy-step wrapper; with no step due the caller sees v0 = skip_v0 when given.
void legacy_step(RecompFn fn, GuestContext* ctx, u8* ram, bool set_v0 = false, u32 skip_v0 = 0) {
  if (!active_outside_steps()) {
    fn(ctx, ram);
    return;
  }
  if (!run_legacy_steps(fn, ctx, ram) && set_v0) ctx->v0() = skip_v0;
}

// An object handler: only the update message is stepped; the others arrive at 60 Hz.
void handler_step(RecompFn fn, GuestContext* ctx, u8* ram) {
  if (ctx->a1() != kMsgUpdate) {
    fn(ctx, ram);
    return;
  }
  legacy_step(fn, ctx, ram, true, 0);
}

}  // namespace

void mission_30(GuestContext* ctx, u8* ram) { legacy_step(g_fps_slots.mission, ctx, ram, true, 1); }
void gun_30(GuestContext* ctx, u8* ram) { legacy_step(g_fps_slots.gun, ctx, ram); }
void plane_30(GuestContext* ctx, u8* ram) { handler_step(g_fps_slots.plane, ctx, ram); }
void ground_30(GuestContext* ctx, u8* ram) { handler_step(g_fps_slots.ground, ctx, ram); }
void level_30(GuestContext* ctx, u8* ram) { legacy_step(g_fps_slots.pad_level, ctx, ram); }
void brake_30(GuestContext* ctx, u8* ram) { legacy_step(g_fps_slots.pad_brake, ctx, ram); }
void accel_30(GuestContext* ctx, u8* ram) { legacy_step(g_fps_slots.pad_accel, ctx, ram); }
void target_30(GuestContext* ctx, u8* ram) { legacy_step(g_fps_slots.pad_target, ctx, ram); }
void missile_30(GuestContext* ctx, u8* ram) { legacy_step(g_fps_slots.pad_missile, ctx, ram); }

// The rack reloads add the rounded delta per call: one call per tick with 2.0 on the ticks that
// complete a 30 Hz step and 0.0 on the others.
void cooldowns_60(GuestContext* ctx, u8* ram) {
  if (!active()) {
    g_fps_slots.cooldowns(ctx, ram);
    return;
  }
  const u32 rounded = load<u32>(ram, kFtDeltaRounded);
  store<f32>(ram, kFtDeltaRounded, 2.0f * static_cast<f32>(g_fps.legacy_steps));
  g_fps_slots.cooldowns(ctx, ram);
  store<u32>(ram, kFtDeltaRounded, rounded);
}

// The bank turn divides per-second rates by the frame rate: it sees 30.
void bank_60(GuestContext* ctx, u8* ram) {
  if (!active()) {
    g_fps_slots.bank(ctx, ram);
    return;
  }
  const u32 frame_rate = load<u32>(ram, kFrameRate);
  store<u32>(ram, kFrameRate, 30);
  g_fps_slots.bank(ctx, ram);
  store<u32>(ram, kFrameRate, frame_rate);
}

// The rate limiter (value in f13, result in f0), chained once per 30 Hz period begun.
void rate_30(GuestContext* ctx, u8* ram) {
  if (!active_outside_steps()) {
    g_fps_slots.rate(ctx, ram);
    return;
  }
  f32 value = ctx->f[13];
  if (g_fps.rate_steps == 0) {
    ctx->f[0] = value;
    return;
  }
  const GuestContext saved = *ctx;
  const u32 frame_rate = load<u32>(ram, kFrameRate);
  store<u32>(ram, kFrameRate, 30);
  for (u32 i = 0; i < g_fps.rate_steps; ++i) {
    *ctx = saved;
    ctx->f[13] = value;
    g_fps_slots.rate(ctx, ram);
    value = ctx->f[0];
  }
  store<u32>(ram, kFrameRate, frame_rate);
}

// The flow alignment smooths angle of attack and sideslip with a fixed factor per call; per
// tick of `delta` 60 Hz ticks the old value weighs g = 2^(-delta/2) and the measured one 1 - g,
// which over two ticks of delta 1 equals one 30 Hz step with factor 0.5. Its snap threshold
// scales with the delta.
void flow_60(GuestContext* ctx, u8* ram) {
  const f32 delta = load<f32>(ram, kFtDelta);
  if (!active_outside_steps() || !(delta > 0.0f) || !std::isfinite(delta)) {
    g_fps_slots.flow(ctx, ram);
    return;
  }
  const u32 block = ctx->a0();
  const u32 sp = ctx->sp();
  const u32 factor_bits = load<u32>(ram, kFlowFactor);
  const u64 threshold_bits = load<u64>(ram, kFlowThreshold);
  f64 threshold;
  std::memcpy(&threshold, &threshold_bits, sizeof threshold);

  bool rescaled = false;
  f32 old_alpha = 0.0f, old_beta = 0.0f;
  if (in_guest_ram(block) && delta != 2.0f && load<f32>(ram, kFlowFactor) == 0.5f) {
    const f32 g = std::exp2(-0.5f * delta);
    const f32 weight = g / (1.0f - g);
    old_alpha = load<f32>(ram, block + kFlowAlpha);
    old_beta = load<f32>(ram, block + kFlowBeta);
    store<f32>(ram, block + kFlowAlpha, old_alpha * weight);
    store<f32>(ram, block + kFlowBeta, old_beta * weight);
    store<f32>(ram, kFlowFactor, 1.0f - g);
    rescaled = true;
  }
  store<f64>(ram, kFlowThreshold, threshold * static_cast<f64>(delta) * 0.5);

  g_fps_slots.flow(ctx, ram);

  // A zero forward velocity means the function skipped its work and left both fields alone.
  if (rescaled && in_guest_stack(sp) && load<f32>(ram, sp - kFlowForwardBelowSp) == 0.0f) {
    store<f32>(ram, block + kFlowAlpha, old_alpha);
    store<f32>(ram, block + kFlowBeta, old_beta);
  }
  store<u32>(ram, kFlowFactor, factor_bits);
  store<u64>(ram, kFlowThreshold, threshold_bits);
}

// The Euler extraction takes the roll as the arc cosine of a matrix element, which moves in
// coarse steps near 1: for the player's small roll angles it is taken from the cosine and sine
// the function left in its frame.
void euler_60(GuestContext* ctx, u8* ram) {
  const u32 player = load<u32>(ram, kPlayerTransform);
  const u32 angles = ctx->a0();
  const u32 copy = ctx->a1();
  const u32 sp = ctx->sp();
  const bool act = active_outside_steps() && in_guest_ram(player) && copy == player + kPlayerObjectOffset;

  g_fps_slots.euler(ctx, ram);

  if (!act || !in_guest_stack(sp)) return;
  const f32 r = load<f32>(ram, copy + 8);
  const f32 c = load<f32>(ram, sp - kEulerCosBelowSp);
  const f32 s = load<f32>(ram, sp - kEulerSinBelowSp);
  if (!std::isfinite(r) || !std::isfinite(c) || !std::isfinite(s)) return;
  if (std::fabs(r) < 0.01f && std::fabs(s) < 0.01f && c > 0.0f) {
    const f32 roll = std::atan2(s, c);
    store<f32>(ram, copy + 8, roll);
    store<f32>(ram, angles + 8, roll);
  }
}
