// The 60 FPS mode: its choice at start-up, the hooks, the step accounting over the game's
// frame timer, the movie cadence and the frame gate.
#include "runtime/mods/framerate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/mods/framerate_internal.h"
#include "runtime/mods/patch_host.h"
#include "runtime/platform/switches.h"

FramerateState g_fps{};
FramerateSlots g_fps_slots{};

namespace {

// The game's frame-timer update: its presence identifies the supported image.
constexpr u32 kFrameTimerUpdate = 0x089B3B34;
// The divider test of the game's vblank handler (slti v0, v0, 2) in the supported image.
constexpr u32 kGateDividerTest = 0x08804B74;
constexpr u32 kGateDividerTestWord = 0x28420002;
// g_vblankDivider_CountTo2: the handler adds 1 per vblank and wakes the main thread at 2.
constexpr u32 kVblankDivider = 0x08A83BD4;

// With no usable clamp in the game's block, the elapsed vblanks a single update may count:
// a long stall (a breakpoint, a suspended window) would otherwise run the mission script and
// the pad actions hundreds of times in one tick.
constexpr u32 kMaxElapsedVblanks = 8;

struct FpsHook {
  u32 addr;
  RecompFn wrapper;
  RecompFn FramerateSlots::*slot;
};

// Installation order; a failure undoes the rows before it, last first.
constexpr std::array<FpsHook, 15> k_fps_hooks{{
    {0x08804B40, frame_gate_60, &FramerateSlots::gate},        // VLM_VBlankISR_FrameGate_DIV2
    {0x08965218, mission_30, &FramerateSlots::mission},        // Mission_Tick
    {0x08878170, gun_30, &FramerateSlots::gun},                // Aircraft_FireGun
    {0x08878994, cooldowns_60, &FramerateSlots::cooldowns},    // Aircraft_ReloadRacks
    {0x088E799C, plane_30, &FramerateSlots::plane},            // Npc_PlaneHandler
    {0x088ED6E0, ground_30, &FramerateSlots::ground},          // Ground_UnitHandler
    {0x0887DCB8, level_30, &FramerateSlots::pad_level},        // Ctrl_AutoLevel
    {0x0887DDD8, brake_30, &FramerateSlots::pad_brake},        // Ctrl_Brake
    {0x0887DEC0, accel_30, &FramerateSlots::pad_accel},        // Ctrl_Accelerate
    {0x0887DFA8, target_30, &FramerateSlots::pad_target},      // Ctrl_SwitchTarget
    {0x0887E0CC, missile_30, &FramerateSlots::pad_missile},    // Ctrl_FireMissile
    {0x08874EA0, bank_60, &FramerateSlots::bank},              // Aircraft_BankTurn
    {0x0887B998, rate_30, &FramerateSlots::rate},              // Anim_RateLimit
    {0x08874AAC, flow_60, &FramerateSlots::flow},              // Aircraft_FlowAlign
    {0x0886EC48, euler_60, &FramerateSlots::euler},            // Aircraft_ExtractEuler
}};

// The accounting starts afresh: the next update counts one vblank (two during a movie).
void reset_accounting() {
  g_fps.have_tick = false;
  g_fps.legacy_fraction = 0.0f;
  g_fps.legacy_steps = 0;
  g_fps.rate_steps = 0;
  g_fps.reset_gate = true;
}

bool install_hooks() {
  for (size_t i = 0; i < k_fps_hooks.size(); ++i) {
    const FpsHook& h = k_fps_hooks[i];
    if (patch_hook_install(h.addr, h.wrapper, &(g_fps_slots.*h.slot)) == 0) continue;
    for (size_t j = i; j-- > 0;) {
      const FpsHook& done = k_fps_hooks[j];
      patch_hook_install(done.addr, g_fps_slots.*done.slot, nullptr);
    }
    g_fps_slots = FramerateSlots{};
    return false;
  }
  return true;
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
  if (!ram || !hook_available() || hook_index(kFrameTimerUpdate) < 0 ||
      load<u32>(ram, kGateDividerTest) != kGateDividerTestWord) {
    std::fprintf(stderr, "[framerate] unsupported image or hooks; retaining 30 FPS\n");
    return 0;
  }
  for (const FpsHook& h : k_fps_hooks) {
    if (hook_index(h.addr) < 0) {
      std::fprintf(stderr, "[framerate] missing gameplay hook; retaining 30 FPS\n");
      return 0;
    }
  }
  if (!install_hooks()) {
    std::fprintf(stderr, "[framerate] gameplay hook failed; retaining 30 FPS\n");
    return 0;
  }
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
  if (block != kFrameTimerBlock || !g_fps.enabled) return;
  const u32 now = static_cast<u32>(patch_vblank_count());
  const u32 elapsed = g_fps.have_tick ? now - g_fps.previous_tick : framerate_is_60() ? 1u : 2u;
  g_fps.previous_tick = now;
  g_fps.have_tick = true;

  // The game's own measured delta is discarded.
  f32 delta = static_cast<f32>(elapsed);
  const f32 clamp = load<f32>(ram, kFtMaxDeltaClamp);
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

  store<f32>(ram, kFtDelta, delta);
  store<f32>(ram, kFtDeltaRounded, delta);
  store<f32>(ram, kFtInvDelta, delta > 0.0f ? 1.0f / delta : 0.0f);
}

void frame_gate_60(GuestContext* ctx, u8* ram) {
  if (g_fps.reset_gate) {
    store<u32>(ram, kVblankDivider, 0);
    g_fps.reset_gate = false;
  }
  // Preset to 1, the handler's own increment reaches 2 and wakes the main thread every vblank.
  if (framerate_is_60()) store<u32>(ram, kVblankDivider, 1);
  g_fps_slots.gate(ctx, ram);
}

void framerate_reset() {
  g_fps = FramerateState{};
  g_fps_slots = FramerateSlots{};
}
