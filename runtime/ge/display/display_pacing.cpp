// Wall-clock pacing of the vblanks and the "[fps]" statistics line (see display_service.h).
#include <cstdio>
#include <cstdlib>

#include "runtime/ge/display/display_service.h"
#include "runtime/ge/frontend/ge_list.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/platform/host_clock.h"
#include "runtime/platform/switches.h"

namespace {

constexpr u64 kSleepThresholdUs = 2001;  // sleep only when at least this far ahead
constexpr u64 kSleepMarginUs = 1000;     // and wake this much early, to spin for the rest
constexpr u64 kResyncPeriods = 4;
constexpr u32 kStatsEveryVblanks = 60;
constexpr u64 kStatsMinWallUs = 1000000;  // a run faster than the clock still logs once a second

const DisplayClock k_host_clock{host_clock_us, host_sleep_ms};

struct Pacing {
  DisplayClock clock = k_host_clock;
  u64 target = 0;        // next wall-clock target in microseconds; 0: no schedule
  int unthrottled = -1;  // KESTRIN_UNTHROTTLED, read once; -1 not yet read
  bool without_window = false;
};

// The values at the last statistics point.
struct Stats {
  bool have = false;
  u32 vcount = 0;
  u32 game_frames = 0;
  u64 wall_us = 0;
  u64 prof_tk = 0;  // 0: no profiled report yet
};

Pacing s_pace;
Stats s_stats;

void clear_profile() {
  g_prof_prim_tk = g_prof_xform_tk = g_prof_gpu_tk = g_prof_tex_tk = g_prof_rback_tk = g_prof_wait_tk = 0;
  g_prof_wait_n = 0;
}

bool unthrottled() {
  if (s_pace.unthrottled < 0) {
    const char* v = switch_value(Switch::KESTRIN_UNTHROTTLED);
    s_pace.unthrottled = v && v[0] == '1';
  }
  return s_pace.unthrottled != 0;
}

// The SR_GEPROF totals as milliseconds of the period, then cleared; empty for the first
// profiled report or when no ticks passed.
void profile_suffix(char* out, size_t cap, f64 wall_ms, f64 ge_ms) {
  out[0] = '\0';
  const u64 now_tk = ge_prof_now_tk();
  const u64 prev_tk = s_stats.prof_tk;
  s_stats.prof_tk = now_tk;
  if (prev_tk != 0 && now_tk > prev_tk) {
    const f64 scale = wall_ms / static_cast<f64>(now_tk - prev_tk);
    const f64 prim = static_cast<f64>(g_prof_prim_tk) * scale;
    std::snprintf(out, cap, " [prim=%.0f state=%.0f xform=%.0f hook=%.0f tex=%.0f rback=%.0f wait=%.0f/%lu]", prim,
                  ge_ms - prim, static_cast<f64>(g_prof_xform_tk) * scale, static_cast<f64>(g_prof_gpu_tk) * scale,
                  static_cast<f64>(g_prof_tex_tk) * scale, static_cast<f64>(g_prof_rback_tk) * scale,
                  static_cast<f64>(g_prof_wait_tk) * scale, static_cast<unsigned long>(g_prof_wait_n));
  }
  clear_profile();
}

}  // namespace

void display_set_clock(const DisplayClock* clock) { s_pace.clock = clock ? *clock : k_host_clock; }

u64 display_pace_period_us(s32 speed_percent) {
  constexpr u64 kScaled = 1668300;  // the vblank period times 100
  if (speed_percent <= 0) speed_percent = 100;
  const u64 period = kScaled / static_cast<u64>(speed_percent);
  return period > 0 ? period : 1;
}

bool display_pacing_on() {
  return (display_window_live() || s_pace.without_window) && !unthrottled() && g_gfx.throttle != 0;
}

void display_pace_without_window(bool on) { s_pace.without_window = on; }

void display_pace(u64 period_us) {
  const DisplayClock& c = s_pace.clock;
  const u64 now = c.now_us();
  if (s_pace.target == 0 || s_pace.target + kResyncPeriods * period_us < now) {
    s_pace.target = now + period_us;
    return;
  }
  if (s_pace.target > now) {
    const u64 ahead = s_pace.target - now;
    if (ahead >= kSleepThresholdUs) c.sleep_ms(static_cast<u32>((ahead - kSleepMarginUs) / 1000));
    while (c.now_us() < s_pace.target) {}
  }
  s_pace.target += period_us;
}

void display_pace_stop() { s_pace.target = 0; }

void display_stats(u32 vcount, u32 game_frames) {
  if (vcount - s_stats.vcount < kStatsEveryVblanks) return;
  const u64 wall = s_pace.clock.now_us();
  if (s_stats.have && wall - s_stats.wall_us < kStatsMinWallUs) return;  // the next point covers these
  if (s_stats.have) {
    const u64 period_us = wall - s_stats.wall_us;
    const f64 secs = static_cast<f64>(period_us) / 1e6;
    const u32 games = game_frames - s_stats.game_frames;
    const u64 wall_ms = period_us / 1000;
    const u64 ge_us = g_ge_us_acc, ge_ms = ge_us / 1000;
    const u64 guest_ms = wall_ms > ge_ms ? wall_ms - ge_ms : 0;
    char suffix[192] = "";
    if (g_prof_on) profile_suffix(suffix, sizeof suffix, static_cast<f64>(wall_ms), static_cast<f64>(ge_ms));
    std::fprintf(stderr,
                 "[fps] real=%.1f game=%u vblank=%u wall=%llums (budget %.0f%%) ge=%lums (%.0f%% of wall) guest=%lums "
                 "res=%d skip=%d%s\n",
                 secs > 0 ? games / secs : 0.0, games, vcount - s_stats.vcount,
                 static_cast<unsigned long long>(wall_ms), secs * 100.0, static_cast<unsigned long>(ge_ms),
                 period_us ? static_cast<f64>(ge_us) * 100.0 / static_cast<f64>(period_us) : 0.0,
                 static_cast<unsigned long>(guest_ms), g_gfx.res_scale, g_gfx.frameskip, suffix);
  } else if (g_prof_on) {
    s_stats.prof_tk = ge_prof_now_tk();
    clear_profile();
  }
  g_ge_us_acc = 0;
  s_stats.have = true;
  s_stats.vcount = vcount;
  s_stats.game_frames = game_frames;
  s_stats.wall_us = wall;
}

void display_pacing_reset() {
  s_pace = Pacing{};
  s_stats = Stats{};
}
