// The 60 FPS wrappers over the game functions whose timing only works at 30 Hz. Legacy-step
// wrappers (_30) run their function once per 30 Hz step that fell due, with the timer words of
// a 30 Hz frame; rate_30 chains the rate limiter once per 30 Hz period begun; the rescaling
// wrappers (_60) run once per tick and adjust a constant or a result. Outside the mode, during
// a movie, or inside a running legacy step, every wrapper calls its function unchanged.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/sysdlg/save_request.h"
#include "game/engine/objects/object_manager.h"
#include "game/hud/elements/elements.h"
#include "game/hud/hud.h"
#include "game/hud/radar/radar.h"
#include "game/mission/mission.h"
#include "game/mission/radio/radio_object.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/modes/flags.h"
#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"
#include "game/player/flight_model.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/units/ground/ground_unit.h"
#include "game/world/terrain_draw.h"

namespace {

// A stack pointer whose frame below it can be read back.
bool in_guest_stack(u32 sp) { return sp >= kImageBase + 0x170 && sp <= kUserMemoryEnd; }

// A finished call's frame, just below the caller's sp.
template <typename Frame>
Ptr<Frame> frame_below(u32 sp) {
  return Ptr<Frame>(sp - static_cast<u32>(sizeof(Frame)));
}

bool active() { return g_fps.enabled && g_fps.movie_contexts == 0; }
bool active_outside_steps() { return active() && g_fps.legacy_depth == 0; }

// The mission's frame counter as step i of this tick would see it in the 30 FPS mode's frame i,
// `real` being its value now: after the mission's own step i when the mission has ticked in this
// tick (the update comes after it in the object list), else one more a step before it while the
// mission's frames are counting (the update comes first).
u32 mission_frame_of_step(u32 i, u32 real) {
  const FpsMissionFrames& m = g_fps.mission_frames;
  if (m.tick == g_fps.previous_tick && m.steps != 0) return i < m.steps ? m.after[i] : real;
  const bool counting = m.advancing && g_fps.previous_tick - m.tick <= kFpsHeldPressVblanks;
  return counting ? real + i : real;
}

// The mission's tick as one step: its counter after the step is noted for the other updates of
// the tick.
void mission_step(GuestContext* ctx, u8* ram) {
  const Ptr<u32> counter = g_MissionWork.ptr().at(&MissionWork::frame_counter);
  const u32 before = *counter;
  g_fps_slots.mission(ctx, ram);
  FpsMissionFrames& m = g_fps.mission_frames;
  if (m.tick != g_fps.previous_tick) m = FpsMissionFrames{g_fps.previous_tick, 0, false, {}};
  const u32 i = g_fps.step_index;
  m.advancing = *counter != before;
  if (i >= kFpsMostSteps) return;
  m.after[i] = *counter;
  m.steps = i + 1;
}

// Runs fn once per legacy step due, each run from the caller's registers and with the timer
// words of a 30 Hz frame. Returns false when no step was due (nothing ran).
bool run_legacy_steps(RecompFn fn, GuestContext* ctx, u8* ram) {
  if (g_fps.legacy_steps == 0) return false;
  const GuestContext saved = *ctx;
  // The words are kept as bits, so that whatever they held comes back exactly.
  FrameTimer& ft = *g_FrameTimer;
  const u32 delta = std::bit_cast<u32>(ft.delta), rounded = std::bit_cast<u32>(ft.deltaRounded);
  const u32 inv_delta = std::bit_cast<u32>(ft.invDelta);
  const u32 frame_rate = *g_FrameRate;
  ft.delta = 2.0f;
  ft.deltaRounded = 2.0f;
  ft.invDelta = 0.5f;
  *g_FrameRate = 30;

  g_fps.legacy_depth = 1;
  // The mission's frame counter: each step sees its own frame's (the mission's own tick, the
  // one step that moves it, is followed).
  const Ptr<u32> counter = g_MissionWork.ptr().at(&MissionWork::frame_counter);
  u32 real = *counter;
  for (u32 i = 0; i < g_fps.legacy_steps; ++i) {
    *ctx = saved;
    g_fps.step_index = i;
    const u32 shown = mission_frame_of_step(i, real);
    *counter = shown;
    fn(ctx, ram);
    real += *counter - shown;
  }
  *counter = real;
  g_fps.step_index = 0;
  --g_fps.legacy_depth;

  *g_FrameRate = frame_rate;
  ft.invDelta = std::bit_cast<f32>(inv_delta);
  ft.delta = std::bit_cast<f32>(delta);
  ft.deltaRounded = std::bit_cast<f32>(rounded);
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
  if (ctx->a1() != MSG_UPDATE) {
    fn(ctx, ram);
    return;
  }
  legacy_step(fn, ctx, ram, true, 0);
}

// Player 0's pad record, the one the menu tests and the multiplayer task read.
PadRecordP player_pad() { return PadRecordP(g_Input.addr + static_cast<u32>(offsetof(InputState, pads))); }

// One step of the multiplayer task's update: a press is seen by the first step of a tick only.
void net_task_step(GuestContext* ctx, u8* ram) {
  g_fps_slots.net_task(ctx, ram);
  const PadRecordP pad = player_pad();
  pad->pressed = 0;
  pad->repeat = 0;
}

// One step of a flag's update given a held drop request: the first step of the tick sees it.
void net_flag_step(GuestContext* ctx, u8* ram) {
  g_fps_slots.net_flag(ctx, ram);
  g_PlayerAircraft->action_flags = static_cast<u8>(g_PlayerAircraft->action_flags & ~ACT_SPECIAL_REFUSED);
}

}  // namespace

void framerate_legacy_step(RecompFn fn, GuestContext* ctx, u8* ram, bool set_v0, u32 skip_v0) {
  legacy_step(fn, ctx, ram, set_v0, skip_v0);
}

// The mission ticks once per step; inside a stepped update (the mission object's) once per
// step of that update.
void mission_30(GuestContext* ctx, u8* ram) {
  if (active() && g_fps.legacy_depth != 0) {
    mission_step(ctx, ram);
    return;
  }
  legacy_step(mission_step, ctx, ram, true, 1);
}
void gun_30(GuestContext* ctx, u8* ram) { legacy_step(g_fps_slots.gun, ctx, ram); }
void plane_30(GuestContext* ctx, u8* ram) { handler_step(g_fps_slots.plane, ctx, ram); }
// A ground unit's draw pass turns class 201's spinning model by a step a pass: the step is the
// tick's share of a 30 Hz frame's.
void ground_30(GuestContext* ctx, u8* ram) {
  const f32 delta = fps_scaling_delta();
  if (ctx->a1() == MSG_UPDATE || delta == 0.0f) {
    handler_step(g_fps_slots.ground, ctx, ram);
    return;
  }
  const FpsScaledConst spin(fps_const(k_GroundSpinnerDrawStep), fps_step_of_tick(k_GroundSpinnerDrawStep, delta));
  g_fps_slots.ground(ctx, ram);
}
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
  const u32 rounded = std::bit_cast<u32>(g_FrameTimer->deltaRounded);
  g_FrameTimer->deltaRounded = 2.0f * static_cast<f32>(g_fps.legacy_steps);
  g_fps_slots.cooldowns(ctx, ram);
  g_FrameTimer->deltaRounded = std::bit_cast<f32>(rounded);
}

// The bank turn takes a sink of one over the frame rate from the velocity a call, one call a tick:
// it sees the rate of the tick's delta (60 a second for a tick of one vblank), so that the aircraft
// sinks as far a second as at 30 FPS whatever the frame timer last measured. (Its rate limits are
// chained at 30 Hz by rate_30.)
void bank_60(GuestContext* ctx, u8* ram) {
  const f32 delta = g_FrameTimer->delta;
  if (!active() || !(delta > 0.0f) || !std::isfinite(delta)) {
    g_fps_slots.bank(ctx, ram);
    return;
  }
  const u32 frame_rate = *g_FrameRate;
  *g_FrameRate = static_cast<u32>(std::lround(60.0f / delta));
  g_fps_slots.bank(ctx, ram);
  *g_FrameRate = frame_rate;
}

// The rate limiter (its current value the second argument, the result its new value), chained
// once per 30 Hz period begun.
void rate_30(GuestContext* ctx, u8* ram) {
  if (!active_outside_steps()) {
    g_fps_slots.rate(ctx, ram);
    return;
  }
  guest_abi::ArgReader in(ctx);
  const f32 target = in.get<f32>();
  f32 value = in.get<f32>();
  if (g_fps.rate_steps == 0) {
    guest_abi::put_result(ctx, value);
    return;
  }
  const GuestContext saved = *ctx;
  const u32 frame_rate = *g_FrameRate;
  *g_FrameRate = 30;
  for (u32 i = 0; i < g_fps.rate_steps; ++i) {
    *ctx = saved;
    guest_abi::ArgWriter out(ctx);
    out.put(target);
    out.put(value);
    g_fps_slots.rate(ctx, ram);
    value = guest_abi::get_result<f32>(ctx);
  }
  *g_FrameRate = frame_rate;
}

// The flow alignment measures the angle of attack and the sideslip as the angles between the
// velocity and the nose since its last call (the nose's turn of one frame), smooths them with a
// fixed factor a call and turns the velocity toward the nose by them times the frame delta. Run at
// every tick it would measure half a 30 Hz frame's turn and follow the nose at another pace (with
// the game's rates the loop swings from frame to frame, which no per-tick factor reproduces): it
// runs once per 30 Hz step, with the timer words of a 30 Hz frame; the aircraft moves by the
// velocity it leaves at every tick.
void flow_30(GuestContext* ctx, u8* ram) { legacy_step(g_fps_slots.flow, ctx, ram); }

// The Euler extraction takes the roll as the arc cosine of a matrix element, which moves in
// coarse steps near 1: for the player's small roll angles it is taken from the cosine and sine
// the function left in its frame.
void euler_60(GuestContext* ctx, u8* ram) {
  const ObjectP player = *g_PlayerTransform;
  const Vec4P angles(ctx->a0());
  const Vec4P copy(ctx->a1());
  const u32 sp = ctx->sp();
  const bool act = active_outside_steps() && patch_in_user_ram(player.addr()) && copy == player.at(&GameObject::rot2);

  g_fps_slots.euler(ctx, ram);

  if (!act || !in_guest_stack(sp)) return;
  const Mtx& work = frame_below<EulerFrame>(sp)->work;
  const f32 r = copy->z;
  const f32 c = work.m[0][0];
  const f32 s = work.m[0][1];
  if (!std::isfinite(r) || !std::isfinite(c) || !std::isfinite(s)) return;
  if (std::fabs(r) < 0.01f && std::fabs(s) < 0.01f && c > 0.0f) {
    const f32 roll = std::atan2(s, c);
    copy->z = roll;
    angles->z = roll;
  }
}

// The player's status step adds a fixed step to the low-altitude timer at every call, one call
// a frame: per tick of `delta` 60 Hz ticks it adds the step times delta / 2, so that the timer
// reaches its limit after the same time as at 30 Hz. Its other timers count by the delta.
void status_60(GuestContext* ctx, u8* ram) {
  const f32 delta = g_FrameTimer->delta;
  if (!active_outside_steps() || !(delta > 0.0f) || !std::isfinite(delta)) {
    g_fps_slots.status(ctx, ram);
    return;
  }
  const u32 step_bits = load<u32>(k_LowAltTimerStep.addr);
  store<f32>(k_LowAltTimerStep.addr, std::bit_cast<f32>(step_bits) * delta * 0.5f);
  g_fps_slots.status(ctx, ram);
  store<u32>(k_LowAltTimerStep.addr, step_bits);
}

// The sea's texture scrolls by a fixed step a call, one call a frame: per tick of `delta` 60 Hz
// ticks it scrolls by the step times delta / 2, so that it moves as fast as at 30 Hz. The world
// passes its one draw state, a global of its own.
void sea_60(GuestContext* ctx, u8* ram) {
  const TerrainDrawStateP s(ctx->a0());
  const f32 delta = g_FrameTimer->delta;
  if (!active_outside_steps() || !(delta > 0.0f) || !std::isfinite(delta) || delta == 2.0f ||
      s.addr() != g_TerrainDraw.addr) {
    g_fps_slots.sea(ctx, ram);
    return;
  }
  const f32 before = s->seaScroll;
  g_fps_slots.sea(ctx, ram);
  f32 step = s->seaScroll - before;
  if (step < 0.0f) step += kSeaScrollPeriod;  // it came round
  if (!(step >= 0.0f) || !(step <= kSeaScrollPeriod)) return;
  f32 scroll = before + step * delta * 0.5f;
  while (scroll > kSeaScrollPeriod) scroll -= kSeaScrollPeriod;
  s->seaScroll = scroll;
}

// The radio counts in 30 Hz frames: a message's pre-roll in updates (a 30 Hz step, as every
// object's update), the quiet time before chatter in draw passes without a message. The draw pass
// runs every tick (the subtitle is drawn in every picture), and a pass without a message counts
// the 30 Hz steps that fell due in the tick instead of one.
void radio_30(GuestContext* ctx, u8* ram) {
  const RadioStateP state(ctx->a0() + static_cast<u32>(offsetof(GameObject, work)));
  if (ctx->a1() != MSG_RADIO_DRAW || !active_outside_steps() || !patch_in_user_ram(state.addr())) {
    g_fps_slots.radio(ctx, ram);
    return;
  }
  const s16 before = state->quiet;
  g_fps_slots.radio(ctx, ram);
  if (before < 0x7FFF && state->quiet == before + 1) {
    state->quiet = static_cast<s16>(std::min<s32>(before + static_cast<s32>(g_fps.legacy_steps), 0x7FFF));
  }
}

namespace {

// The counts of other players locking each unit are added by the remote aircraft's updates (30 Hz
// steps) and cleared by every HUD pass once drawn: a pass of a tick with steps leaves them, so that
// the pass of the tick after, with no step, draws them too (and clears them).
void hud_pass_keeping_lock_counts(GuestContext* ctx, u8* ram) {
  const ObjMgrP m = g_ObjectTable.ptr();
  std::vector<std::pair<Ptr<HudUnitView>, s8>> counts;
  const s32 n = m->capacity > 0 && m->stride > 0 ? m->capacity : 0;
  for (s32 i = 0; i < n; ++i) {
    const ObjectP o(m->pool.addr() + static_cast<u32>(i * m->stride));
    if (!patch_in_user_ram(o.addr()) || o->serial == 0) continue;
    const Ptr<HudUnitView> u = hud_unit(o);
    if (u->lock_count != 0) counts.emplace_back(u, u->lock_count);
  }
  g_fps_slots.hud(ctx, ram);
  for (const auto& [u, count] : counts)
    if (u->lock_count == 0) u->lock_count = count;
}

}  // namespace

// The HUD counts in 30 Hz frames: its 8- and 64-frame counters (the blinks of the target, the
// markers and the notices), the warning blink, the 32-frame cycle of the radar's interference,
// the timers of the flashes (60 frames a notice), the radar's range, eased by one step, and the
// round of the units' line-of-sight tests, one a frame, all advance once per draw pass. The pass runs every
// tick (the HUD is drawn in every picture); in a tick in which no 30 Hz step fell due they are
// put back as they were, so they advance once per 30 Hz frame.
void hud_30(GuestContext* ctx, u8* ram) {
  const HudWorkP work = hud_work(ObjectP(ctx->a0()));
  if (ctx->a1() != kHudDrawPass || !active_outside_steps() || !patch_in_user_ram(work.addr())) {
    g_fps_slots.hud(ctx, ram);
    return;
  }
  if (g_fps.legacy_steps != 0) {
    hud_pass_keeping_lock_counts(ctx, ram);
    return;
  }
  const u8 counter8 = work->counter8, counter64 = work->counter64, cycle = *g_HudFrameCycle;
  const u32 blink = *g_HudBlinkCounter;
  const s32 sight = *g_HudSightCursor;
  const f32 range = *g_RadarRange;
  u8 slot[3], slot_timer[3], fire[2], fire_timer[2];
  for (s32 i = 0; i < 3; ++i) slot[i] = *g_HudSlotFlash[i], slot_timer[i] = *g_HudSlotFlashTimer[i];
  for (s32 i = 0; i < 2; ++i) fire[i] = *g_HudFireFlash[i], fire_timer[i] = *g_HudFireFlashTimer[i];
  g_fps_slots.hud(ctx, ram);
  work->counter8 = counter8;
  work->counter64 = counter64;
  *g_HudFrameCycle = cycle;
  *g_HudBlinkCounter = blink;
  *g_HudSightCursor = sight;
  *g_RadarRange = range;
  for (s32 i = 0; i < 3; ++i) *g_HudSlotFlash[i] = slot[i], *g_HudSlotFlashTimer[i] = slot_timer[i];
  for (s32 i = 0; i < 2; ++i) *g_HudFireFlash[i] = fire[i], *g_HudFireFlashTimer[i] = fire_timer[i];
}

// The multiplayer task counts in 30 Hz frames: its phase timers (a peer late after 30 updates,
// lost after 150, forgotten after 180), the front end's offers and idle times, the countdowns'
// seconds, the packet every second update, and in a match the rounds' linger, the computer
// players' respawn, the convoy waves and the local state written once per frame for the send
// thread (its velocity scaled by the frame delta, its cannon hits one byte a frame). Its update
// and late step are stepped like a unit's. The update reads the pad's new presses, which the
// pad marks in one tick only: those of a tick in which no step fell due are kept and given to
// the next step, once; after the steps the record holds the tick's own words again.
void net_task_30(GuestContext* ctx, u8* ram) {
  if (ctx->a1() == MSG_LATE_UPDATE) {
    legacy_step(g_fps_slots.net_task, ctx, ram, true, 0);
    return;
  }
  if (ctx->a1() != MSG_UPDATE || !active_outside_steps()) {
    g_fps_slots.net_task(ctx, ram);
    return;
  }
  const PadRecordP pad = player_pad();
  FpsPadWords own;
  if (!fps_take_presses(g_fps.task_presses, ctx->a0(), pad, &own)) {
    ctx->v0() = 0;
    return;
  }
  run_legacy_steps(net_task_step, ctx, ram);
  pad->pressed = own.pressed;
  pad->repeat = own.repeat;
}

// A remote player's aircraft counts in 30 Hz frames: its respawn protection (90), the late
// blink, the down counter, the frames since the last state and the lock counters it adds to;
// it extrapolates by the frame delta. Its update is stepped like a unit's. Its late step keeps
// the lock warning and the visibility bits at every tick, but fires the remote cannon (and
// every third frame its muzzle flash) once per 30 Hz step due, as at 30 FPS.
void net_plane_30(GuestContext* ctx, u8* ram) {
  const NetPlaneWorkP work(ctx->a0() + static_cast<u32>(offsetof(GameObject, work)));
  if (ctx->a1() != MSG_LATE_UPDATE || !active_outside_steps() || !patch_in_user_ram(work.addr())) {
    handler_step(g_fps_slots.net_plane, ctx, ram);
    return;
  }
  if (g_fps.legacy_steps != 0) {
    run_legacy_steps(g_fps_slots.net_plane, ctx, ram);
    return;
  }
  const u8 flags = work->last_flags;
  work->last_flags = static_cast<u8>(flags & ~NETSTATE_FIRING);
  g_fps_slots.net_plane(ctx, ram);
  work->last_flags = flags;
}

// A flag of the flag match counts in 30 Hz frames (its countdowns: 60 hidden, 30 at a capture,
// 60 before a lost flag is back home): its update is stepped like a unit's. A carried flag is
// dropped on the local aircraft's drop request, a bit its handler sets for one frame (from one
// update to its next): one seen in a tick without a step is given to the first step of each flag
// in the next tick with steps, so that every flag sees it once, as at 30 FPS.
void net_flag_30(GuestContext* ctx, u8* ram) {
  if (ctx->a1() != MSG_UPDATE || !active_outside_steps()) {
    g_fps_slots.net_flag(ctx, ram);
    return;
  }
  const u8 actions = g_PlayerAircraft->action_flags;
  if (g_fps.legacy_steps == 0) {
    if (actions & ACT_SPECIAL_REFUSED) {
      g_fps.drop_held = true;
      g_fps.drop_tick = g_fps.previous_tick;
    }
    ctx->v0() = 0;
    return;
  }
  // Given to the steps of one tick only.
  if (g_fps.drop_held && g_fps.drop_given && g_fps.drop_given_tick != g_fps.previous_tick &&
      g_fps.drop_given_tick - g_fps.drop_tick <= kFpsHeldPressVblanks)
    g_fps.drop_held = false;
  const bool give = g_fps.drop_held && g_fps.previous_tick - g_fps.drop_tick <= kFpsHeldPressVblanks;
  if (!give || (actions & ACT_SPECIAL_REFUSED)) {
    run_legacy_steps(g_fps_slots.net_flag, ctx, ram);
    return;
  }
  g_fps.drop_given = true;
  g_fps.drop_given_tick = g_fps.previous_tick;
  g_PlayerAircraft->action_flags = static_cast<u8>(actions | ACT_SPECIAL_REFUSED);
  run_legacy_steps(net_flag_step, ctx, ram);
}

// The play clock counts microseconds at every tick; its frame counter, one up a call to the limit
// of 9,999 hours of 30 frames a second, counts the 30 Hz steps due instead.
void clock_30(GuestContext* ctx, u8* ram) {
  const ConfigP c(ctx->a0());
  if (!active_outside_steps() || !patch_in_user_ram(c.addr())) {
    g_fps_slots.clock(ctx, ram);
    return;
  }
  const u32 before = c->frame_counter;
  g_fps_slots.clock(ctx, ram);
  if (c->frame_counter == before + 1)
    c->frame_counter = static_cast<u32>(std::min<u64>(u64{before} + g_fps.legacy_steps, kFrameCounterLimit));
}

// The save-data request is polled at every tick and reports its result only after its countdown
// of frames (45 unless the request asks for another) has run out: the countdown is set up so that
// each poll leaves it lower by the 30 Hz steps due.
void savedata_30(GuestContext* ctx, u8* ram) {
  const SaveReqP req(ctx->a0());
  if (!active_outside_steps() || !patch_in_user_ram(req.addr()) || req->countdown <= 0) {
    g_fps_slots.savedata(ctx, ram);
    return;
  }
  const s32 before = req->countdown;
  const s32 set = std::max<s32>(before - static_cast<s32>(std::min<u32>(g_fps.legacy_steps, kFpsMostSteps)), 0) + 1;
  req->countdown = set;
  g_fps_slots.savedata(ctx, ram);
  if (req->countdown == set) req->countdown = before;
}
