// The 60 FPS mode: its choice at start-up, the hooks, the step accounting over the game's
// frame timer, the movie cadence and the frame gate.
#include "game/patches/framerate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/engine/config/config.h"
#include "game/effects/puff_effects.h"
#include "game/engine/input/input.h"
#include "game/flow/scene/scene.h"
#include "game/hangar/presentation/presentation.h"
#include "game/engine/math/random.h"
#include "game/engine/sysdlg/save_request.h"
#include "game/engine/objects/message_router.h"
#include "game/flow/frame_driver.h"
#include "game/frontend/map/free_mission.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/hud/hud.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/message/message.h"
#include "game/mission/mission.h"
#include "game/mission/radio/radio_object.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/modes/flags.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/units/special_units.h"
#include "game/units/unit_model.h"
#include "game/world/terrain_draw.h"
#include "runtime/core/hle.h"
#include "runtime/ge/display/display_service.h"
#include "runtime/platform/switches.h"

FramerateState g_fps{};
FramerateSlots g_fps_slots{};

namespace {

// The divider test of the game's vblank handler (slti v0, v0, 2), 0x34 bytes into it in the
// supported image.
constexpr u32 kGateDividerTestOffset = 0x34;
constexpr u32 kGateDividerTestWord = 0x28420002;

// With no usable clamp in the game's block, the elapsed vblanks a single update may count:
// a long stall (a breakpoint, a suspended window) would otherwise run the mission script and
// the pad actions hundreds of times in one tick.
constexpr u32 kMaxElapsedVblanks = 8;

// Installation order; a failure undoes the rows before it, last first.
constexpr PatchHook k_fps_hooks[] = {
    patch_hook(VLM_VBlankISR_FrameGate_DIV2, frame_gate_60, &g_fps_slots.gate),
    patch_hook(Mission_Tick, mission_30, &g_fps_slots.mission),
    patch_hook(Aircraft_FireGun, gun_30, &g_fps_slots.gun),
    patch_hook(Aircraft_ReloadRacks, cooldowns_60, &g_fps_slots.cooldowns),
    patch_hook(Npc_PlaneHandler, plane_30, &g_fps_slots.plane),
    patch_hook(Ground_UnitHandler, ground_30, &g_fps_slots.ground),
    patch_hook(Ctrl_AutoLevel, level_30, &g_fps_slots.pad_level),
    patch_hook(Ctrl_Brake, brake_30, &g_fps_slots.pad_brake),
    patch_hook(Ctrl_Accelerate, accel_30, &g_fps_slots.pad_accel),
    patch_hook(Ctrl_SwitchTarget, target_30, &g_fps_slots.pad_target),
    patch_hook(Ctrl_FireMissile, missile_30, &g_fps_slots.pad_missile),
    patch_hook(Aircraft_BankTurn, bank_60, &g_fps_slots.bank),
    patch_hook(Anim_RateLimit, rate_30, &g_fps_slots.rate),
    patch_hook(Aircraft_FlowAlign, flow_30, &g_fps_slots.flow),
    patch_hook(Aircraft_ExtractEuler, euler_60, &g_fps_slots.euler),
    patch_hook(VLM_Flip_WaitVBlank_SetFrameBuf, flip_60, &g_fps_slots.flip),
    patch_hook(Player_UpdateStatus, status_60, &g_fps_slots.status),
    patch_hook(Terrain_AdvanceSeaScroll, sea_60, &g_fps_slots.sea),
    // Counts made in draw passes (framerate_wrappers.cpp, framerate_front.cpp).
    patch_hook(Radio_Handler, radio_30, &g_fps_slots.radio),
    patch_hook(Hud_Handler, hud_30, &g_fps_slots.hud),
    patch_hook(FreeMission_Handler, free_30, &g_fps_slots.free_mission),
    // The multiplayer task and the match's objects.
    patch_hook(NetTask_Handler, net_task_30, &g_fps_slots.net_task),
    patch_hook(NetPlane_Handler, net_plane_30, &g_fps_slots.net_plane),
    patch_hook(NetObj_Handler, net_flag_30, &g_fps_slots.net_flag),
    // The menus' draws and the pad's auto-repeat (framerate_menu.cpp).
    patch_hook(Mes_DrawCodes, reveal_30, &g_fps_slots.reveal),
    patch_hook(Menu_CursorDraw, cursor_30, &g_fps_slots.cursor),
    patch_hook(VLM_Input_AutoRepeat_24_8_FRAMES, repeat_30, &g_fps_slots.repeat),
    // The replay (framerate_replay.cpp).
    patch_hook(Replay_FrameUpdate, replay_record_30, &g_fps_slots.replay_record),
    patch_hook(Replay_Control, replay_control_30, &g_fps_slots.replay_control),
    // The object updates (framerate_objects.cpp).
    patch_hook(VLM_Obj_MessageRouter, router_30, &g_fps_slots.router),
    // The frame loop's own per-frame steps (framerate_wrappers.cpp).
    patch_hook(Config_TickClock, clock_30, &g_fps_slots.clock),
    patch_hook(VLM_Savedata_PollAndFrameCountdown, savedata_30, &g_fps_slots.savedata),
    // The flight's classes that run at every tick (framerate_flight.cpp).
    patch_hook(Player_FlightFSM, player_60, &g_fps_slots.player),
    patch_hook(Player_UpdateDeath, death_30, &g_fps_slots.death),
    patch_hook(Player_UpdateLost, lost_30, &g_fps_slots.lost),
    patch_hook(Camera_Handler, camera_60, &g_fps_slots.camera),
    // The sound tick and the draw passes (framerate_passes.cpp).
    patch_hook(VLM_Sound_Tick_Milliseconds, sound_30, &g_fps_slots.sound),
    patch_hook(Unit_PoseModel, hatch_60, &g_fps_slots.hatch),
    patch_hook(Fx_PuffColumnHandler, column_60, &g_fps_slots.column),
    patch_hook(Unit_TickMarkTimer, mark_30, &g_fps_slots.mark),
    patch_hook(HangarView_AircraftHandler, hangar_model_60, &g_fps_slots.hangar_model),
    patch_hook(SceneObj_Handler, scene_object_60, &g_fps_slots.scene_object),
};

// The accounting starts afresh: the next update counts one vblank (two during a movie).
void reset_accounting() {
  g_fps.have_tick = false;
  g_fps.legacy_fraction = 0.0f;
  g_fps.legacy_steps = 0;
  g_fps.rate_steps = 0;
  g_fps.reset_gate = true;
  g_fps.task_presses = {};
  g_fps.drop_held = false;
  g_fps.replay_presses = {};
  g_fps.step_presses = {};
  g_fps.random_kept = false;
}

}  // namespace

int framerate_init(u8* ram) {
  const char* env = switch_value(Switch::KESTRIN_FPS);
  if (!env || !*env || std::strcmp(env, "30") == 0) {
    std::printf("[framerate] original 30 FPS timing\n");
    return 0;
  }
  if (std::strcmp(env, "60") != 0) {
    std::fprintf(stderr, "[framerate] invalid KESTRIN_FPS=%s; retaining 30 FPS\n", env);
    return 0;
  }
  if (!ram || !hook_available() || hook_index(VLM_FrameTimer_Update_DeltaProducer.addr) < 0 ||
      patch_image_word(ram, VLM_VBlankISR_FrameGate_DIV2, kGateDividerTestOffset) != kGateDividerTestWord) {
    std::fprintf(stderr, "[framerate] unsupported image or hooks; retaining 30 FPS\n");
    return 0;
  }
  if (!patch_hooks_present(k_fps_hooks)) {
    std::fprintf(stderr, "[framerate] missing gameplay hook; retaining 30 FPS\n");
    return 0;
  }
  if (!patch_hooks_install(k_fps_hooks)) {
    std::fprintf(stderr, "[framerate] gameplay hook failed; retaining 30 FPS\n");
    return 0;
  }
  framerate_objects_prepare();
  g_fps.enabled = true;
  std::printf("[framerate] native 60 FPS; one engine tick per guest vblank, PSP clock unchanged\n");
  std::printf(
      "[framerate] mission scripts, NPC simulation, gun and button timers retain 30 Hz; rack reloads carry half "
      "ticks; axis damping retains 30 Hz\n");
  return 1;
}

bool framerate_is_60() { return g_fps.enabled && g_fps.movie_contexts == 0; }

void framerate_movie_begin() {
  if (g_fps.movie_contexts++ != 0) return;
  reset_accounting();
  if (g_fps.enabled) std::printf("[framerate] cinematic: original 30 FPS buffer cadence\n");
}

void framerate_movie_end() {
  if (g_fps.movie_contexts == 0) return;
  if (--g_fps.movie_contexts != 0) return;
  reset_accounting();
  if (g_fps.enabled) std::printf("[framerate] cinematic ended: native 60 FPS resumed\n");
}

void framerate_update_delta(u8* ram, u32 block) {
  if (block != g_FrameTimer.addr || !g_fps.enabled) return;
  // The random numbers drawn in a tick with no 30 Hz step (by what runs at every tick: the
  // camera's shake, the HUD's) are given back, so that the game's shared sequence advances once
  // per 30 Hz frame, as at 30 FPS, and the units draw the numbers they would draw there.
  if (g_fps.random_kept) {
    g_RandDefaultRecord->state_lo = g_fps.random_lo;
    g_RandDefaultRecord->state_hi = g_fps.random_hi;
    g_fps.random_kept = false;
  }
  const u32 now = static_cast<u32>(patch_vblank_count());
  const u32 elapsed = g_fps.have_tick ? now - g_fps.previous_tick : framerate_is_60() ? 1u : 2u;
  g_fps.previous_tick = now;
  g_fps.have_tick = true;

  // The game's own measured delta is discarded.
  f32 delta = static_cast<f32>(elapsed);
  const f32 clamp = g_FrameTimer->maxDeltaClamp;
  if (clamp > 0.0f && std::isfinite(clamp)) {
    delta = std::min(clamp, delta);
  } else {
    delta = static_cast<f32>(std::min(elapsed, kMaxElapsedVblanks));
  }

  // A legacy step falls due when a 30 Hz period is completed, a rate step when one is begun.
  const f32 total = g_fps.legacy_fraction + delta;
  const u32 steps = static_cast<u32>(total * 0.5f);
  const f32 fraction = total - 2.0f * static_cast<f32>(steps);
  const s32 rate = static_cast<s32>(steps) + (fraction > 0.0f ? 1 : 0) - (g_fps.legacy_fraction > 0.0f ? 1 : 0);
  g_fps.legacy_steps = steps;
  g_fps.rate_steps = static_cast<u32>(std::max(rate, 0));
  g_fps.legacy_fraction = fraction;
  if (steps == 0 && framerate_is_60()) {
    g_fps.random_lo = g_RandDefaultRecord->state_lo;
    g_fps.random_hi = g_RandDefaultRecord->state_hi;
    g_fps.random_kept = true;
  }

  g_FrameTimer->delta = delta;
  g_FrameTimer->deltaRounded = delta;
  g_FrameTimer->invDelta = delta > 0.0f ? 1.0f / delta : 0.0f;
}

void frame_gate_60(GuestContext* ctx, u8* ram) {
  if (g_fps.reset_gate) {
    *g_vblankDivider_CountTo2 = 0;
    g_fps.reset_gate = false;
  }
  // Preset to 1, the handler's own increment reaches 2 and wakes the main thread every vblank.
  if (framerate_is_60()) *g_vblankDivider_CountTo2 = 1;
  g_fps_slots.gate(ctx, ram);
}

// The flip of a paced game frame (a1 = 1; the loading screens flip with 0) does not wait for
// the vblank in the mode: the display lets the flip's vblank wait return at once.
void flip_60(GuestContext* ctx, u8* ram) {
  const bool unpaced = framerate_is_60() && ctx->a1() == 1;
  if (unpaced) display_skip_vblank_wait(true);
  g_fps_slots.flip(ctx, ram);
  if (unpaced) display_skip_vblank_wait(false);
}

void framerate_reset() {
  g_fps = FramerateState{};
  g_fps_slots = FramerateSlots{};
}
