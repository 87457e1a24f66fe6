// The 60 FPS wrappers over the front end's screens. Their counts are in 30 Hz frames (times are
// frame counts at 30 a second), while the session delivers their messages at every tick. A
// screen that reads the pad's new presses updates every tick, with the tick's own frame delta
// for its fades, and its count is set up so that the update leaves it moved by the 30 Hz steps
// that fell due in the tick; a screen that reads no pad is stepped like a unit.
#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "game/frontend/briefing/briefing.h"
#include "game/frontend/map/free_mission.h"
#include "game/frontend/map/map_screen.h"
#include "game/frontend/results/results.h"
#include "game/frontend/sortie/sortie_screens.h"
#include "game/frontend/title_screens.h"
#include "game/replay/track_playback.h"
#include "game/engine/config/config.h"
#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"

namespace {

template <typename Work>
Ptr<Work> screen_work(u32 object) {
  return Ptr<Work>(object + static_cast<u32>(offsetof(GameObject, work)));
}

// An easing divisor d moves a value by 1/d of its distance an update, which keeps 1 - 1/d of it.
// Over `delta` vblanks it keeps (1 - 1/d)^(delta/2): two ticks of delta 1 ease as far as one
// 30 Hz update.
f32 tick_divisor(f32 divisor, f32 delta) {
  if (!(divisor > 1.0f) || !std::isfinite(divisor)) return divisor;
  const f32 keep = std::pow(1.0f - 1.0f / divisor, 0.5f * delta);
  return keep < 1.0f ? 1.0f / (1.0f - keep) : divisor;
}

// Runs a briefing state whose update eases the map view toward its point with the briefing's
// divisors, with the divisors of the tick's delta; the game data's words are put back after.
void run_eased(RecompFn fn, GuestContext* ctx, u8* ram) {
  const f32 delta = g_FrameTimer->delta;
  if (!fps_counting() || !(delta > 0.0f) || !std::isfinite(delta) || delta == 2.0f) {
    fn(ctx, ram);
    return;
  }
  const Ptr<f32> divisors[] = {k_BriefShape.at(&BriefShape::narrationDivXZ),
                               k_BriefShape.at(&BriefShape::narrationDivY), k_BriefShape.at(&BriefShape::browseDivXZ),
                               k_BriefShape.at(&BriefShape::browseDivY)};
  u32 bits[std::size(divisors)];
  for (size_t i = 0; i < std::size(divisors); ++i) {
    bits[i] = std::bit_cast<u32>(static_cast<f32>(*divisors[i]));
    *divisors[i] = tick_divisor(*divisors[i], delta);
  }
  fn(ctx, ram);
  for (size_t i = 0; i < std::size(divisors); ++i) *divisors[i] = std::bit_cast<f32>(bits[i]);
}

}  // namespace

// The title counts its time-out down by one an update: START is read until it runs out, then the
// attract movie is asked for when it reaches kTitleAttractAt. In a tick with no 30 Hz step due,
// the update runs with the count left as it was; once timed out (no pad is read then) it does not
// run at all, so the movie is asked for once. A late tick does not step past the movie's count.
void title_30(GuestContext* ctx, u8* ram) {
  const FrontRouteRecordP r = screen_work<FrontRouteRecord>(ctx->a0());
  if (ctx->a1() != MSG_UPDATE || !fps_counting() || !patch_in_user_ram(r.addr())) {
    g_fps_slots.title(ctx, ram);
    return;
  }
  const s32 timer = r->timer;
  if (g_fps.legacy_steps == 0 && timer < 1) return;
  s32 target = timer - static_cast<s32>(std::min<u32>(g_fps.legacy_steps, 8));
  if (timer > kTitleAttractAt && target < kTitleAttractAt) target = kTitleAttractAt;
  r->timer = target + 1;
  g_fps_slots.title(ctx, ram);
}

// The notice pages count each phase up by one an update to its length (START skips a page's
// hold): each update leaves the count higher by the 30 Hz steps due, so a page is held and faded
// for as many 30 Hz frames as at 30 FPS.
void notice_30(GuestContext* ctx, u8* ram) {
  const NoticeWorkP w = screen_work<NoticeWork>(ctx->a0());
  if (ctx->a1() == MSG_UPDATE && fps_counting() && patch_in_user_ram(w.addr())) {
    const s32 set = w->counter + static_cast<s32>(std::min<u32>(g_fps.legacy_steps, 8)) - 1;
    w->counter = static_cast<s16>(std::clamp<s32>(set, -1, 0x7FFE));
  }
  g_fps_slots.notice(ctx, ram);
}

// A narration step ends when its timer, one up an update, equals the step's end frame, while
// its voice plays in real time. Each update leaves the timer higher by the 30 Hz steps due, and
// a late tick stops at the end frame rather than step past it. The map view eases toward the
// step's point by the tick's share of a 30 Hz update's easing.
void narration_30(GuestContext* ctx, u8* ram) {
  const BriefWorkP w(ctx->a1());
  if (fps_counting() && patch_in_user_ram(w.addr()) && patch_in_user_ram(w->currentStep)) {
    // The game compares the timer as a u16 and lets it wrap.
    const u32 timer = static_cast<u16>(w->stepTimer);
    const u32 end = BriefStepP(w->currentStep)->endFrame;
    u32 target = timer + std::min<u32>(g_fps.legacy_steps, 8);
    if (timer < end && target > end) target = end;
    w->stepTimer = static_cast<s16>(static_cast<u16>(target - 1));
  }
  run_eased(g_fps_slots.narration, ctx, ram);
}

// The briefing's marker browsing reads the pad at every tick and eases the map view toward the
// chosen marker by the tick's share of a 30 Hz update's easing.
void browse_60(GuestContext* ctx, u8* ram) { run_eased(g_fps_slots.browse, ctx, ram); }

// The mission replay screen reads no pad; it counts its updates to the music's fade and watches
// the replay's end: its update is stepped like a unit's, so the music fades after 15 seconds.
void replay_30(GuestContext* ctx, u8* ram) { framerate_step_update(g_fps_slots.replay, ctx, ram); }

// The campaign map counts one timer, up by one at the end of each update, for its opening, its
// marker blinks, its event scenes, the growth of its routes and its reveals and fades. A state
// whose update reads the pad (START through the opening, the event's lines, the prompts and the
// mission choice) updates every tick with the timer set up as the title's; a state that reads
// none is stepped like a unit, so that what it does at one count (the music's stop in the leave
// and the launch) is done once.
void map_30(GuestContext* ctx, u8* ram) {
  const MapStateRecordP r = screen_work<MapWork>(ctx->a0()).at(&MapWork::stateRecord);
  if (ctx->a1() != MSG_UPDATE || !fps_counting() || !patch_in_user_ram(r.addr())) {
    g_fps_slots.map(ctx, ram);
    return;
  }
  // States 0 to 4, 7, 11, 14, 15 and 17.
  constexpr u32 kPadStates = 0x1F | 1u << 7 | 1u << 11 | 1u << 14 | 1u << 15 | 1u << 17;
  if (r->mapState >= 32 || ((kPadStates >> r->mapState) & 1) == 0) {
    framerate_step_update(g_fps_slots.map, ctx, ram);
    return;
  }
  r->timer = r->timer + static_cast<s32>(std::min<u32>(g_fps.legacy_steps, 8)) - 1;
  g_fps_slots.map(ctx, ram);
}

// The results screen plays the mission's track back: the playback reads a frame every second
// call, and the proxies follow the frames read. Its call is a 30 Hz step, so the track plays at
// its own pace; with no step due the caller sees the playback running while the proxies are
// active (the track's end is found at a step).
void proxies_30(GuestContext* ctx, u8* ram) {
  if (!fps_counting()) {
    g_fps_slots.proxies(ctx, ram);
    return;
  }
  const u32 running = *g_TrackRecProxiesActive != 0 ? 1 : 0;
  framerate_legacy_step(g_fps_slots.proxies, ctx, ram, true, running);
}

// The results screen reads the pad in most of its states, so it updates at every tick. Its
// clock, shown beside the playback, goes up by three recorder ticks an update until the mission's
// duration; a waiting state counts its countdown down by one an update. Each update is set up to
// leave them moved by the 30 Hz steps that fell due.
void results_30(GuestContext* ctx, u8* ram) {
  const ResultsWorkP w = screen_work<ResultsWork>(ctx->a0());
  if (ctx->a1() != MSG_UPDATE || !fps_counting() || !patch_in_user_ram(w.addr())) {
    g_fps_slots.results(ctx, ram);
    return;
  }
  const s32 steps = static_cast<s32>(std::min<u32>(g_fps.legacy_steps, 8));
  const u8 state = w->state;
  if ((state == kResultsRestart || state == kResultsBeforeHangar || state == kResultsBackToMenu) && w->countdown >= 0)
    w->countdown = static_cast<s8>(std::clamp<s32>(w->countdown + 1 - steps, 0, 0x7F));
  const u32 before = w->clock;
  g_fps_slots.results(ctx, ram);
  // The update added three, or less where it reached the mission's duration.
  constexpr u32 kClockStep = 3;
  const u32 after = w->clock;
  if (w->playbackDone != 0 || after < before || after - before > kClockStep) return;
  const u64 target = static_cast<u64>(before) + static_cast<u64>(kClockStep) * static_cast<u64>(steps);
  w->clock = static_cast<u32>(std::min<u64>(target, g_Config->word300));
}

// The free-mission screen counts its timer (the growth of its routes, the reveals of the map
// kit) up by one at the end of each draw pass, which runs at every tick: in a tick in which no
// 30 Hz step fell due the pass leaves it as it found it, as the HUD's pass does.
void free_30(GuestContext* ctx, u8* ram) {
  const MapStateRecordP r = screen_work<MapGridWork>(ctx->a0()).at(&MapGridWork::stateRecord);
  if (ctx->a1() != MSG_FRONT_DRAW || !fps_counting() || g_fps.legacy_steps != 0 || !patch_in_user_ram(r.addr())) {
    g_fps_slots.free_mission(ctx, ram);
    return;
  }
  const s32 before = r->timer;
  g_fps_slots.free_mission(ctx, ram);
  if (r->timer == before + 1) r->timer = before;
}
