// Time control over the game's frame-timer update.
#include "game/patches/timectl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "game/engine/timing/frame_timer.h"
#include "game/patches/framerate.h"
#include "game/patches/hook.h"
#include "runtime/platform/switches.h"

namespace {

constexpr u64 kDebugEvery = 300;
constexpr f32 kMaxScale = 8.0f;

struct TimeState {
  f32 scale = 1.0f;
  u64 after = 0;  // updates before scaling begins
  u64 ticks = 0;  // updates seen
  s32 dbg = -1;   // KESTRIN_TIME_DEBUG: -1 not read yet, 0 off, 1 on
  RecompFn orig = nullptr;
};
TimeState s_time;

// Leading decimal digits; none gives 0, too many stop at the largest count.
u64 parse_count(const char* text) {
  u64 n = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    const u64 digit = static_cast<u64>(*text - '0');
    if (n > (std::numeric_limits<u64>::max() - digit) / 10) return std::numeric_limits<u64>::max();
    n = n * 10 + digit;
  }
  return n;
}

f32 clamp_scale(f32 scale) { return std::min(kMaxScale, std::max(0.0f, scale)); }

}  // namespace

int timectl_init() {
  const char* scale_text = switch_value(Switch::KESTRIN_TIME_SCALE);
  const char* after_text = switch_value(Switch::KESTRIN_TIME_AFTER);

  int rc = 0;
  const PatchHook hook = patch_hook(VLM_FrameTimer_Update_DeltaProducer, ov_frame_timer, &s_time.orig);
  if (patch_hooks_install({&hook, 1})) {
    std::printf("[time] scaling VLM_FrameTimer_Update_DeltaProducer (%08x)\n", hook.addr);
  } else {
    rc = -1;  // the installer has said why; the game's delta then runs unscaled
  }
  if (after_text && *after_text) s_time.after = parse_count(after_text);
  if (scale_text && *scale_text) {
    // No number reads as 0, which freezes delta-driven motion. The clamp comes before the
    // narrowing to f32, which a huge value would overflow.
    const f64 x = std::strtod(scale_text, nullptr);
    if (std::isnan(x)) {
      std::fprintf(stderr, "[time] KESTRIN_TIME_SCALE=%s is not a number; keeping %.3fx\n", scale_text,
                   static_cast<double>(s_time.scale));
    } else {
      s_time.scale = static_cast<f32>(std::min<f64>(kMaxScale, std::max<f64>(0.0, x)));
      std::printf("[time] KESTRIN_TIME_SCALE=%s -> %.3fx\n", scale_text, static_cast<double>(s_time.scale));
    }
  }
  return rc;
}

f32 timectl_scale() { return s_time.scale; }
bool timectl_frozen() { return s_time.scale == 0.0f; }

void timectl_set_scale(f32 scale) {
  if (std::isnan(scale)) {
    std::fprintf(stderr, "[time] a time scale that is not a number is refused; keeping %.3fx\n",
                 static_cast<double>(s_time.scale));
    return;
  }
  s_time.scale = clamp_scale(scale);
}

void ov_frame_timer(GuestContext* ctx, u8* ram) {
  const FrameTimerP block(ctx->a0());
  if (s_time.orig) s_time.orig(ctx, ram);
  framerate_update_delta(ram, block.addr());
  ++s_time.ticks;
  if (s_time.dbg < 0) s_time.dbg = switch_value(Switch::KESTRIN_TIME_DEBUG) ? 1 : 0;
  if (s_time.dbg == 1 && s_time.ticks % kDebugEvery == 0) {
    const f32 delta = block ? block->delta : -1.0f;
    std::printf("[time] tick %llu: struct %08x delta %.4f (scale %.2f, after %llu)\n",
                static_cast<unsigned long long>(s_time.ticks), block.addr(), static_cast<double>(delta),
                static_cast<double>(s_time.scale), static_cast<unsigned long long>(s_time.after));
  }
  // Only the delta word: the rounded and inverse deltas and the 60 FPS step counts stay unscaled.
  if (s_time.ticks >= s_time.after && block && s_time.scale != 1.0f) block->delta = block->delta * s_time.scale;
}

void timectl_reset() { s_time = TimeState{}; }
