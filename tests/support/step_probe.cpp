// The step probe of the test build (tests/support/step_trace.h): with KESTRIN_TEST_STEP_TRACE set
// it writes a record of what a player would see after every 30 Hz step of the game, and with
// KESTRIN_TEST_STEP_SCENARIO it plays that scenario's pad, timed in the same steps, in place of
// the host's.
//
// It starts at the game's first pad read, once the program has installed its patches: it wraps
// the game's frame (VLM_FrameTick), whose end is the end of a step at 30 frames a second and, in
// the 60 FPS mode, in every tick that completes one (the mode's legacy steps). The pad a step
// plays is chosen when the step before has ended, from the state it left, and is the same for
// every read of the step, so that both modes see the same presses at the same game time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_manager.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/sysdlg/save_request.h"
#include "game/flow/frame_driver.h"
#include "game/flow/navigation/navigation.h"
#include "game/hud/hud.h"
#include "game/hud/radar/radar.h"
#include "game/mission/mission.h"
#include "game/mission/radio/radio_object.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/game_facts.h"
#include "game/player/player.h"
#include "game/weapons/gun.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/recomp.h"
#include "runtime/core/threadman.h"
#include "runtime/host/ctrl.h"
#include "tests/support/step_trace.h"

namespace {

// The sortie's loading screen, asked for once the hangar has launched.
constexpr const char* kSortieLoading = "screen 21";

// The classes of the class table a handler is looked up in.
constexpr s32 kTraceClasses = 256;

struct Probe {
  std::FILE* out = nullptr;
  const StepScenario* scenario = nullptr;
  bool started = false;
  RecompFn frame = nullptr;
  u32 steps = 0;        // 30 Hz steps completed
  std::set<u32> named;  // the handlers the trace has named
  // The scenario: the stretch being played, whether it has begun and the step it began at.
  size_t stretch = 0;
  bool begun = false;
  u32 begin = 0;
  bool equipped = false;  // the scenario's loadout slot is set
  StepPress pad{0, 0};
};
Probe s_probe;

bool come(const char* event) { return game_script_event(g_ram, event) == CtrlEvent::kCome; }

void next_stretch(StepPress pad) {
  s_probe.pad = pad;
  ++s_probe.stretch;
  s_probe.begun = false;
}

// After a step (and before the first): the pad of the next step, from the state the game is in.
void play_scenario() {
  Probe& p = s_probe;
  if (!p.scenario) return;
  if (p.scenario->loadout_slot >= 0 && !p.equipped && come(kSortieLoading)) {
    g_Config->byte333 = static_cast<u8>(p.scenario->loadout_slot);  // the equipped loadout slot
    p.equipped = true;
  }
  const std::vector<StepStretch>& stretches = p.scenario->stretches;
  while (p.stretch < stretches.size()) {
    const StepStretch& t = stretches[p.stretch];
    if (!p.begun) {
      if (t.event && !come(t.event)) return;
      p.begun = true;
      p.begin = p.steps + t.delay;
    }
    if (t.every != 0) {
      if (p.steps >= p.begin && come(t.until)) {
        next_stretch(StepPress{0, 0});
        continue;
      }
      const bool held = p.steps >= p.begin && (p.steps - p.begin) % t.every < t.hold;
      p.pad = held ? t.presses.front() : StepPress{0, 0};
      return;
    }
    if (p.steps < p.begin) return;
    const u32 in = p.steps - p.begin;
    for (const StepPress& press : t.presses)
      if (press.at <= in) p.pad = press;
    if (in < t.presses.back().at) return;
    next_stretch(p.pad);
  }
}

template <typename T>
void keep(std::vector<u8>& to, const T& v) {
  const u8* b = reinterpret_cast<const u8*>(&v);
  to.insert(to.end(), b, b + sizeof v);
}
void keep_guest(std::vector<u8>& to, u32 addr, u32 size) {
  const u8* b = guest_ptr(g_ram, addr);
  to.insert(to.end(), b, b + size);
}

// A handler's name, the first time a step meets it.
void name_handler(u32 handler) {
  if (!s_probe.named.insert(handler).second) return;
  s32 cls = -1;
  for (s32 c = 0; c < kTraceClasses && cls < 0; ++c)
    if (g_ObjClassTable[c]->handler.addr() == handler) cls = c;
  const char* name = func_name(handler);
  trace_write_handler(s_probe.out, TraceHandler{handler, cls, name ? name : ""});
}

void write_step(u32 done) {
  TraceStep t;
  t.step = s_probe.steps;
  t.tick_steps = done;
  t.vblank = threadman_vblank_count();
  t.screen = g_Nav->screen;
  t.player = g_PlayerTransform->addr();
  const ObjectManager& m = *g_ObjectTable;
  if (m.pool && m.stride >= 320 && m.capacity > 0) {
    for (s32 i = 0; i < m.capacity; ++i) {
      const ObjectP o(m.pool.addr() + static_cast<u32>(i * m.stride));
      if (o->serial == 0 || !o->handler) continue;  // free, or a list head
      TraceObject r{};
      r.addr = o.addr();
      r.handler = o->handler.addr();
      r.serial = o->serial;
      r.owner = o->owner_handle;
      std::memcpy(r.bytes, guest_ptr(g_ram, o.addr() + kTraceObjectFrom), kTraceObjectBytes);
      name_handler(r.handler);
      t.objects.push_back(r);
    }
  }
  for (u32 i = 0; i < kBulletCount; ++i) {
    const BulletRecord& b = *g_BulletPool[i];
    if (!b.active) continue;
    t.shots.push_back(TraceShot{i, {b.pos[0], b.pos[1], b.pos[2]}, b.life});
  }
  const auto block = [&t](TraceBlock b) -> std::vector<u8>& { return t.blocks[static_cast<u32>(b)]; };
  keep_guest(block(TraceBlock::kNav), g_Nav.addr, sizeof(NavState));
  keep_guest(block(TraceBlock::kMissionWork), g_MissionWork.addr, sizeof(MissionWork));
  keep_guest(block(TraceBlock::kPlayerAircraft), g_PlayerAircraft.addr, sizeof(PlayerAircraft));
  keep_guest(block(TraceBlock::kConfigKills), g_Config.addr + kTraceConfigFrom, kTraceConfigBytes);
  TraceHud hud{};
  hud.blink_counter = *g_HudBlinkCounter;
  hud.radar_range = *g_RadarRange;
  hud.radar_band = *g_RadarRangeBand;
  hud.frame_cycle = *g_HudFrameCycle;
  for (s32 i = 0; i < 3; ++i) hud.slot_flash[i] = *g_HudSlotFlash[i], hud.slot_timer[i] = *g_HudSlotFlashTimer[i];
  for (s32 i = 0; i < 2; ++i) hud.fire_flash[i] = *g_HudFireFlash[i], hud.fire_timer[i] = *g_HudFireFlashTimer[i];
  keep(block(TraceBlock::kHud), hud);
  keep_guest(block(TraceBlock::kRadioSubtitle), g_RadioSubtitle.addr, sizeof(TypedMessage));
  keep_guest(block(TraceBlock::kSaveRequest), g_SaveReq.addr, kTraceSaveRequestBytes);
  trace_write_step(s_probe.out, t);
}

// The game's frame: a record after every step it completed.
void probe_frame(GuestContext* ctx, u8* ram) {
  s_probe.frame(ctx, ram);
  const u32 done = g_fps.enabled ? g_fps.legacy_steps : 1;
  if (done == 0) return;
  s_probe.steps += done;
  if (s_probe.out) write_step(done);
  play_scenario();
}

void start() {
  s_probe.started = true;
  if (hook_install(VLM_FrameTick.addr, probe_frame, &s_probe.frame) != 0) {
    std::fprintf(stderr, "[step] the game's frame cannot be wrapped; no trace\n");
    return;
  }
  if (const char* path = std::getenv("KESTRIN_TEST_STEP_TRACE"); path && *path) {
    s_probe.out = std::fopen(path, "wb");
    if (!s_probe.out) std::fprintf(stderr, "[step] %s cannot be written; no trace\n", path);
    if (s_probe.out) trace_write_header(s_probe.out);
  }
  play_scenario();
  std::printf("[step] the probe runs%s%s\n", s_probe.scenario ? ", playing the scenario " : "",
              s_probe.scenario ? s_probe.scenario->name : "");
}

// The pad: the host's, or the scenario's buttons and stick for this step, with the game facts
// of the host's poll.
PadState probe_pad() {
  if (!s_probe.started) start();
  PadState pad = pad_state();
  if (!s_probe.scenario) return pad;
  pad.buttons = pad.flight_buttons = s_probe.pad.buttons;
  pad.lx = s_probe.pad.x;
  pad.ly = s_probe.pad.y;
  return pad;
}

struct ProbeSwitches {
  ProbeSwitches() {
    const char* trace = std::getenv("KESTRIN_TEST_STEP_TRACE");
    const char* scenario = std::getenv("KESTRIN_TEST_STEP_SCENARIO");
    if ((!trace || !*trace) && (!scenario || !*scenario)) return;
    if (scenario && *scenario) {
      s_probe.scenario = step_scenario(scenario);
      if (!s_probe.scenario) std::fprintf(stderr, "[step] no scenario %s\n", scenario);
    }
    ctrl_set_pad_source(probe_pad);
  }
} s_probe_switches;

}  // namespace
