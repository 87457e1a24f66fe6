// The 60 FPS mode's state, shared by its files: the step counters that the accounting
// writes and the wrappers read, and the game functions the hooks replaced.
#pragma once
#include <bit>
#include <cmath>

#include "game/engine/timing/frame_timer.h"
#include "runtime/core/recomp.h"

// The pad's new presses and repeat pulses, which the pad marks in one tick only, kept from ticks
// in which an update that reads them did not step, for its next step.
struct FpsHeldPresses {
  u32 owner;    // the update they are kept for (its object; 0 for one without)
  u32 tick;     // previous_tick when they were last added to
  u32 pressed;  // bits of the pressed word
  u32 repeat;   // bits of the repeat word
};

// The pad's new presses and repeat pulses of ticks in which the stepped object updates did not
// step, kept for the first step of each of them in the next tick with steps.
struct FpsStepPresses {
  bool begun;        // tick is the tick whose first stepped update has taken the words
  u32 tick;          // previous_tick then
  u32 kept_pressed;  // the words of ticks without a step
  u32 kept_repeat;
  u32 kept_tick;      // previous_tick when the first of them was kept
  u32 given_pressed;  // what this tick's steps are given
  u32 given_repeat;
};

// The mission's frame counter after each of the 30 Hz steps of the tick in which the mission
// ticked last, so that the steps of every other update of that tick see the counter of their
// own frame, as the frames of the 30 FPS mode would.
inline constexpr u32 kFpsMostSteps = 8;
struct FpsMissionFrames {
  u32 tick;                  // previous_tick of that tick
  u32 steps;                 // the steps after which a count is known
  bool advancing;            // the last step moved the counter
  u32 after[kFpsMostSteps];  // the counter after each
};

struct FramerateState {
  bool enabled;         // every hook is installed: the mode is on
  u32 movie_contexts;   // open MPEG instances
  bool have_tick;       // previous_tick is valid
  u32 previous_tick;    // vblank count (low 32 bits) at the previous update
  f32 legacy_fraction;  // 60 Hz ticks carried towards the next 30 Hz step
  u32 legacy_steps;     // 30 Hz steps completed in this tick
  u32 rate_steps;       // 30 Hz periods begun in this tick
  bool reset_gate;      // zero the vblank divider at the next vblank
  u32 legacy_depth;     // legacy steps being run (nesting guard)
  // The pad's new presses and repeat pulses of ticks in which the multiplayer task's update did
  // not step, kept for its next step.
  FpsHeldPresses task_presses;
  // The local aircraft's one-frame drop request (a launch refused while it carries a flag) seen
  // in a tick in which the flags' updates did not step, kept for their next step.
  bool drop_held;   // seen, and not yet given to a step of an earlier tick
  u32 drop_tick;    // previous_tick when it was seen
  bool drop_given;  // given to the steps of drop_given_tick
  u32 drop_given_tick;
  // The same for a playing replay's controls.
  FpsHeldPresses replay_presses;
  // The same for the stepped object updates.
  FpsStepPresses step_presses;
  // The step being run, 0 for the first of the tick.
  u32 step_index;
  FpsMissionFrames mission_frames;
  // The random generator's state at the start of a tick with no 30 Hz step, put back at the start
  // of the next tick.
  bool random_kept;
  u32 random_lo, random_hi;
};
extern FramerateState g_fps;

// Whether the 30 Hz step accounting applies now: the mode is on, no movie plays (movies keep
// the PSP's cadence) and no legacy step is running (a step's own calls are counted by it).
inline bool fps_counting() { return g_fps.enabled && g_fps.movie_contexts == 0 && g_fps.legacy_depth == 0; }

// Presses kept longer than this many vblanks belong to an update that stopped running (a task
// that ended, a replay that stopped playing).
inline constexpr u32 kFpsHeldPressVblanks = 8;

// The pad's words as a tick left them.
struct FpsPadWords {
  u32 pressed, repeat;
};

// Before an update of `owner` that reads the pad's new presses and runs only in ticks with 30 Hz
// steps due: presses kept for another owner, or for longer than kFpsHeldPressVblanks, are
// forgotten. In a tick with no step due the tick's own are kept and false is answered; else the
// kept ones are added to the pad's words (given once) and the tick's own words are answered in
// `own`, for the pad to hold again after the steps.
template <typename Pad>
bool fps_take_presses(FpsHeldPresses& held, u32 owner, Pad pad, FpsPadWords* own) {
  if (held.owner != owner || g_fps.previous_tick - held.tick > kFpsHeldPressVblanks) held.pressed = held.repeat = 0;
  if (g_fps.legacy_steps == 0) {
    held.owner = owner;
    held.tick = g_fps.previous_tick;
    held.pressed |= pad->pressed;
    held.repeat |= pad->repeat;
    return false;
  }
  *own = {pad->pressed, pad->repeat};
  pad->pressed = own->pressed | held.pressed;
  pad->repeat = own->repeat | held.repeat;
  held = {};
  return true;
}

// The tick's delta when the mode scales this tick (it is on, no movie plays, no legacy step runs
// and the delta is a usable one other than a 30 Hz frame's), else 0.
inline f32 fps_scaling_delta() {
  const f32 delta = g_FrameTimer->delta;
  if (!fps_counting() || !(delta > 0.0f) || !std::isfinite(delta) || delta == 2.0f) return 0.0f;
  return delta;
}

// An image constant replaced for one call by its value for a tick of `delta`, then put back.
class FpsScaledConst {
 public:
  FpsScaledConst(Ptr<f32> at, f32 value) : at_(at), bits_(std::bit_cast<u32>(static_cast<f32>(*at))) { *at_ = value; }
  ~FpsScaledConst() { *at_ = std::bit_cast<f32>(bits_); }
  FpsScaledConst(const FpsScaledConst&) = delete;
  FpsScaledConst& operator=(const FpsScaledConst&) = delete;

 private:
  Ptr<f32> at_;
  u32 bits_;
};

// A step a frame, over a tick.
inline f32 fps_step_of_tick(f32 step, f32 delta) { return step * delta * 0.5f; }
// A fraction of the distance a frame: the tick keeps (1 - f)^(delta / 2) of it.
inline f32 fps_fraction_of_tick(f32 f, f32 delta) {
  if (!(f > 0.0f && f < 1.0f)) return f;
  return 1.0f - std::pow(1.0f - f, 0.5f * delta);
}
// A factor a frame.
inline f32 fps_factor_of_tick(f32 k, f32 delta) { return k > 0.0f ? std::pow(k, 0.5f * delta) : k; }
// A divisor d that moves a value by 1/d of its distance a frame.
inline f32 fps_divisor_of_tick(f32 d, f32 delta) {
  if (!(d > 1.0f) || !std::isfinite(d)) return d;
  const f32 keep = std::pow(1.0f - 1.0f / d, 0.5f * delta);
  return keep < 1.0f ? 1.0f / (1.0f - keep) : d;
}

// An image constant of the game as the address FpsScaledConst takes.
template <typename Const>
Ptr<f32> fps_const(const Const& c) {
  return Ptr<f32>(c.addr);
}

// The game functions the hooks replaced, one per hooked function.
struct FramerateSlots {
  RecompFn gate, mission, gun, cooldowns, plane, ground;
  RecompFn pad_level, pad_brake, pad_accel, pad_target, pad_missile;
  RecompFn bank, rate, flow, euler;
  RecompFn flip, status, sea;
  RecompFn radio, hud, free_mission;  // counts of draw passes
  RecompFn net_task, net_plane, net_flag;
  RecompFn reveal, cursor, repeat;  // the menus' draws and the pad's auto-repeat
  RecompFn replay_record, replay_control;
  RecompFn router;                            // the object manager's dispatch
  RecompFn clock, savedata;                   // the frame loop's per-frame steps
  RecompFn player, death, lost, camera;       // the flight
  RecompFn sound, hatch, column;              // the sound tick and the draw passes
  RecompFn mark, hangar_model, scene_object;  // more draw passes and late updates
};
extern FramerateSlots g_fps_slots;

// A function run once per 30 Hz step due, with the timer words of a 30 Hz frame; with no step due
// the caller sees v0 = skip_v0 when set_v0.
void framerate_legacy_step(RecompFn fn, GuestContext* ctx, u8* ram, bool set_v0, u32 skip_v0);

// The free-mission screen's draw pass (framerate_front.cpp).
void free_30(GuestContext* ctx, u8* ram);

// The menus' draws and the pad's auto-repeat (framerate_menu.cpp).
void reveal_30(GuestContext* ctx, u8* ram);
void cursor_30(GuestContext* ctx, u8* ram);
void repeat_30(GuestContext* ctx, u8* ram);

// The replay (framerate_replay.cpp).
void replay_record_30(GuestContext* ctx, u8* ram);
void replay_control_30(GuestContext* ctx, u8* ram);

// The object updates (framerate_objects.cpp): the addresses of the handlers that run at every
// tick, taken from the function table once the hooks are in; whether a handler is one of them;
// the wrapper over the object manager's dispatch.
void framerate_objects_prepare();
bool framerate_runs_every_tick(u32 handler);
void router_30(GuestContext* ctx, u8* ram);

// The flight (framerate_flight.cpp).
void player_60(GuestContext* ctx, u8* ram);
void death_30(GuestContext* ctx, u8* ram);
void lost_30(GuestContext* ctx, u8* ram);
void camera_60(GuestContext* ctx, u8* ram);

// The sound tick and the draw passes (framerate_passes.cpp).
void sound_30(GuestContext* ctx, u8* ram);
void hatch_60(GuestContext* ctx, u8* ram);
void column_60(GuestContext* ctx, u8* ram);
void mark_30(GuestContext* ctx, u8* ram);
void hangar_model_60(GuestContext* ctx, u8* ram);
void scene_object_60(GuestContext* ctx, u8* ram);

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
void flow_30(GuestContext* ctx, u8* ram);
void euler_60(GuestContext* ctx, u8* ram);
void status_60(GuestContext* ctx, u8* ram);
void sea_60(GuestContext* ctx, u8* ram);
void radio_30(GuestContext* ctx, u8* ram);
void hud_30(GuestContext* ctx, u8* ram);
void net_task_30(GuestContext* ctx, u8* ram);
void net_plane_30(GuestContext* ctx, u8* ram);
void net_flag_30(GuestContext* ctx, u8* ram);
void clock_30(GuestContext* ctx, u8* ram);
void savedata_30(GuestContext* ctx, u8* ram);
