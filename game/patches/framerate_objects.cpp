// The 60 FPS mode over the object manager: every object's update is a 30 Hz step, run once per
// 30 Hz step due with the timer words of a 30 Hz frame, unless its class is one of those listed
// below, whose update runs at every tick. So a class no one has looked at keeps the game's 30 Hz
// counts; what runs at every tick is what the player sees move at 60 FPS, and each of its counts
// is kept at 30 Hz by a wrapper of its own. docs/sixty-fps.md has the census of every class and
// screen.
//
// The step covers the router's whole update path (the handler, the level of detail, an effect
// object's clocks). In a tick with no step due only the router's bookkeeping for the picture is
// done (the draw record and the visibility test forgotten, the distance to the player measured),
// so that the object is drawn in every picture. The pad's new presses and repeat pulses of a tick
// without a step are kept and given to the first step of every stepped update in the next tick
// with steps, so that no update misses a press.
#include <algorithm>
#include <vector>

#include "game/engine/input/input.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_manager.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/modes/flags.h"
#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/world/world_object.h"

namespace {

struct EveryTick {
  u32 addr;
  const char* name;
};
template <u32 Addr, typename Sig>
constexpr EveryTick every_tick(const GameFn<Addr, Sig>& fn) {
  return EveryTick{Addr, fn.name};
}

// The handlers whose update runs at every tick (docs/sixty-fps.md says why for each).
constexpr EveryTick k_every_tick[] = {
    // The flight: the aircraft's motion scales by the frame delta; its counts are stepped by the
    // wrappers over its controls, gun, racks, status and second pass.
    every_tick(Player_FlightFSM),
    // What follows the aircraft in every picture: the camera, the cockpit, the tile window
    // around the camera (and the sea's scroll, rescaled).
    every_tick(Camera_Handler),
    every_tick(Cockpit_Handler),
    every_tick(Terrain_WorldHandler),
    // The multiplayer task and the flags, which step themselves and keep what a tick without a
    // step saw (the task's presses, the local aircraft's drop request) for their next step.
    every_tick(NetTask_Handler),
    every_tick(NetObj_Handler),
};

// The addresses the listed handlers stand at (their own, and those the class table's words gave
// them), sorted; made when the mode's hooks are installed.
std::vector<u32>& every_tick_addresses() {
  static std::vector<u32> a;
  return a;
}

bool runs_every_tick(u32 handler) {
  const std::vector<u32>& a = every_tick_addresses();
  return std::binary_search(a.begin(), a.end(), handler);
}

PadRecordP player_pad() { return PadRecordP(g_Input.addr + static_cast<u32>(offsetof(InputState, pads))); }

// At the first stepped update of a tick: a tick without a step keeps the pad's new words for the
// next step; a tick with steps gives its updates those kept (for at most kFpsHeldPressVblanks).
void begin_tick_presses(PadRecordP pad) {
  FpsStepPresses& s = g_fps.step_presses;
  if (s.begun && s.tick == g_fps.previous_tick) return;
  s.begun = true;
  s.tick = g_fps.previous_tick;
  const bool fresh = g_fps.previous_tick - s.kept_tick <= kFpsHeldPressVblanks;
  if (g_fps.legacy_steps == 0) {
    if (!fresh) s.kept_pressed = s.kept_repeat = 0;
    if (s.kept_pressed == 0 && s.kept_repeat == 0) s.kept_tick = g_fps.previous_tick;
    s.kept_pressed |= pad->pressed;
    s.kept_repeat |= pad->repeat;
    s.given_pressed = s.given_repeat = 0;
    return;
  }
  s.given_pressed = fresh ? s.kept_pressed : 0;
  s.given_repeat = fresh ? s.kept_repeat : 0;
  s.kept_pressed = s.kept_repeat = 0;
}

// One step of a stepped update: the first step of the tick sees the pad's words with those kept,
// the later ones see no new press (they are the later frames of a late tick).
void router_step(GuestContext* ctx, u8* ram) {
  const PadRecordP pad = player_pad();
  const u32 pressed = pad->pressed, repeat = pad->repeat;
  if (g_fps.step_index == 0) {
    pad->pressed = pressed | g_fps.step_presses.given_pressed;
    pad->repeat = repeat | g_fps.step_presses.given_repeat;
  } else {
    pad->pressed = 0;
    pad->repeat = 0;
  }
  g_fps_slots.router(ctx, ram);
  pad->pressed = pressed;
  pad->repeat = repeat;
}

}  // namespace

void framerate_objects_prepare() {
  std::vector<u32>& a = every_tick_addresses();
  a.clear();
  for (const EveryTick& e : k_every_tick) {
    a.push_back(e.addr);
    for (const u32 at : func_word_addresses(e.addr)) a.push_back(at);
  }
  std::sort(a.begin(), a.end());
}

bool framerate_runs_every_tick(u32 handler) { return runs_every_tick(handler); }

// The object manager's dispatch: an update of an object whose class is not listed is a 30 Hz step.
void router_30(GuestContext* ctx, u8* ram) {
  const ObjectP o(ctx->a0());
  if (ctx->a1() != MSG_UPDATE || !fps_counting() || !patch_in_user_ram(o.addr()) ||
      runs_every_tick(o->handler.addr())) {
    g_fps_slots.router(ctx, ram);
    return;
  }
  begin_tick_presses(player_pad());
  // Passive and frozen objects: the router's own rules (nothing, or its bookkeeping alone).
  if (o->list == 3 || (o->flags & OBJF_FROZEN)) {
    g_fps_slots.router(ctx, ram);
    return;
  }
  if (g_fps.legacy_steps != 0) {
    framerate_legacy_step(router_step, ctx, ram, false, 0);
    return;
  }
  // No step due: what the router does for the picture at every update.
  const GuestContext saved = *ctx;
  const u32 arg = ctx->a2();
  const Game g{ctx, ctx->ra()};
  Obj_BeginUpdate(g, o, MSG_UPDATE, arg);
  if (obj_tracks_player(o)) Obj_UpdatePlayerDistance(g, o, MSG_UPDATE, arg);
  *ctx = saved;
}
