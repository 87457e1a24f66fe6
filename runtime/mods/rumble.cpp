// Rumble events from four hooks on the game's weapons, spawning and speed integration, and the
// hit points read at each poll.
#include "runtime/mods/rumble.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/mods/patch_host.h"
#include "runtime/platform/switches.h"

namespace {

constexpr u32 kPlayerTransform = 0x08A82ED8;  // the player's aircraft object
constexpr u32 kNavScreen = 0x08A82E08 + 4;    // g_Nav +4: the current screen id
constexpr u32 kObjRunMode = 0x08B7F1B0;       // 0 while the world runs
constexpr u32 kConfigMission = 0x08A80C3C;    // g_Config +328: the mission number
constexpr u8 kScreenFlight = 12, kScreenFlightAlt = 22;

constexpr u32 kObjHitPoints = 176;  // u16 in the aircraft object
constexpr u32 kFlightSpeed = 164;   // f32 in the flight block
constexpr u32 kWeaponCount1 = 18;   // u8 missiles, in the flight block
constexpr u32 kWeaponCount2 = 19;   // u8 special weapons

// Buffet: none above 700 km/h, full at 350 km/h and below (game units, 1.0 = 43.2 km/h).
constexpr f32 kBuffetStart = 16.203703f;
constexpr f32 kBuffetFull = 8.101851f;
constexpr u32 kBuffetFresh = 5;  // vblanks a speed observation stays valid

struct HookRow {
  u32 addr;
  u32 first_word;  // the stack-frame set-up in the supported image
  RecompFn wrapper;
};

struct RumbleState {
  bool installed = false;
  std::array<RecompFn, 4> orig{};  // gun, spawn, weapon, speed
  s32 inside_player_gun = 0;
  u32 pending = 0, pending_player = 0;
  u32 player = 0, mission = 0, hp = 0;
  u32 flight_player = 0, flight_mission = 0;
  u64 flight_tick = 0;
  s32 stall = 0;
  u32 buffet_level = 0;
  bool trace_tried = false;
  std::FILE* trace = nullptr;
};
RumbleState s_rumble;

const std::array<HookRow, 4> k_hooks{{
    {0x08878170, 0x27BDFF00, rumble::gun},     // Aircraft_FireGun
    {0x089C6BEC, 0x27BDFFD0, rumble::spawn},   // Obj_SpawnClass
    {0x08878F90, 0x27BDFE70, rumble::weapon},  // Aircraft_FireWeapon
    {0x088729EC, 0x27BDFFA0, rumble::speed},   // Player_SpeedIntegrator
}};

bool in_guest_ram(u32 addr) { return addr >= 0x08800000 && addr <= 0x09FFEFFF; }

u32 player_object(u8* ram) { return load<u32>(ram, kPlayerTransform); }

// A player aircraft exists and the screen is one of flight.
bool in_flight(u8* ram) {
  if (!in_guest_ram(player_object(ram))) return false;
  const u8 screen = load<u8>(ram, kNavScreen);
  return screen == kScreenFlight || screen == kScreenFlightAlt;
}

u32 mission_number(u8* ram) { return load<u8>(ram, kConfigMission); }

bool flight_fresh(u8* ram) {
  return s_rumble.flight_player == player_object(ram) && s_rumble.flight_mission == mission_number(ram) &&
         patch_vblank_count() - s_rumble.flight_tick < kBuffetFresh;
}

// VLM_RUMBLE_TRACE names a file that receives every event, opened at the first event.
void trace(u8* ram, u32 code) {
  if (!s_rumble.trace_tried) {
    s_rumble.trace_tried = true;
    const char* path = switch_value(Switch::VLM_RUMBLE_TRACE);
    if (path && *path && (s_rumble.trace = std::fopen(path, "w")) != nullptr) {
      std::fputs("vblank,event,player\n", s_rumble.trace);
      std::fflush(s_rumble.trace);
    }
  }
  if (!s_rumble.trace) return;
  std::fprintf(s_rumble.trace, "%llu,%u,%08x\n", static_cast<unsigned long long>(patch_vblank_count()), code,
               player_object(ram));
  std::fflush(s_rumble.trace);
}

void record(u8* ram, u32 bit) {
  const u32 player = player_object(ram);
  s_rumble.pending = s_rumble.pending_player == player ? s_rumble.pending | bit : bit;
  s_rumble.pending_player = player;
  trace(ram, bit);
}

}  // namespace

void rumble_install(u8* ram) {
  if (s_rumble.installed) return;
  for (const HookRow& h : k_hooks) {
    if (!ram || !hook_available() || hook_index(h.addr) < 0 || load<u32>(ram, h.addr) != h.first_word) {
      std::fprintf(stderr, "[rumble] unsupported image; weapon feedback disabled\n");
      return;
    }
  }
  for (size_t i = 0; i < k_hooks.size(); ++i) {
    if (patch_hook_install(k_hooks[i].addr, k_hooks[i].wrapper, &s_rumble.orig[i]) == 0) continue;
    for (size_t j = i; j-- > 0;) patch_hook_install(k_hooks[j].addr, s_rumble.orig[j], nullptr);
    s_rumble.orig = {};
    return;  // the installer has said why
  }
  s_rumble.installed = true;
  std::printf("[rumble] gameplay-ready; low-speed buffet 700km/h=80%%, 350km/h=100%%\n");
}

u32 rumble_airspeed_level(f32 speed) {
  if (!std::isfinite(speed) || speed > kBuffetStart || speed < 0.0f) return 0;
  if (speed <= kBuffetFull) return 10000;
  return static_cast<u32>(8000.0f + (kBuffetStart - speed) * 2000.0f / kBuffetFull + 0.5f);
}

u32 rumble_buffet_level(u8* ram) {
  if (!ram || !in_flight(ram) || load<u32>(ram, kObjRunMode) != 0 || !flight_fresh(ram)) return 0;
  return s_rumble.buffet_level;
}

u32 rumble_poll(u8* ram, s32 active, u32* hp_loss) {
  const u32 collected = s_rumble.pending;
  s_rumble.pending = 0;
  if (hp_loss) *hp_loss = 0;
  if (!ram || !active || !in_flight(ram) || load<u32>(ram, kObjRunMode) != 0) {
    s_rumble.player = 0;
    return 0;
  }
  const u32 player = player_object(ram);
  const u32 hp = load<u16>(ram, player + kObjHitPoints);
  const u32 mission = mission_number(ram);

  // Events collected for another aircraft (before a respawn) are not this one's.
  u32 result = s_rumble.pending_player == player ? collected : 0;
  // A new aircraft or mission starts the hit-point tracking afresh: no damage on a respawn.
  if (s_rumble.player == player && s_rumble.mission == mission && s_rumble.hp > hp) {
    if (hp_loss) *hp_loss = s_rumble.hp - hp;
    trace(ram, RUMBLE_HIT);
    result |= RUMBLE_HIT;
  }
  s_rumble.player = player;
  s_rumble.hp = hp;
  s_rumble.mission = mission;
  if (s_rumble.stall && flight_fresh(ram)) result |= RUMBLE_BUFFET;
  return result;
}

void rumble::gun(GuestContext* ctx, u8* ram) {
  const s32 outer = s_rumble.inside_player_gun;
  s_rumble.inside_player_gun = ram && in_flight(ram) && ctx->a0() == player_object(ram) ? 1 : 0;
  s_rumble.orig[0](ctx, ram);
  s_rumble.inside_player_gun = outer;
}

// A shot is an object made while the player's gun fires.
void rumble::spawn(GuestContext* ctx, u8* ram) {
  s_rumble.orig[1](ctx, ram);
  if (s_rumble.inside_player_gun && ctx->v0() != 0) record(ram, RUMBLE_GUN);
}

// A launch lowers a weapon count of the player's flight block.
void rumble::weapon(GuestContext* ctx, u8* ram) {
  const u32 block = ctx->a1();
  if (!in_flight(ram) || ctx->a0() != player_object(ram) || !in_guest_ram(block)) {
    s_rumble.orig[2](ctx, ram);
    return;
  }
  const u8 missiles = load<u8>(ram, block + kWeaponCount1);
  const u8 specials = load<u8>(ram, block + kWeaponCount2);
  s_rumble.orig[2](ctx, ram);
  if (load<u8>(ram, block + kWeaponCount1) < missiles) record(ram, RUMBLE_MISSILE);
  if (load<u8>(ram, block + kWeaponCount2) < specials) record(ram, RUMBLE_SPECIAL);
}

// Each speed integration of the player's aircraft renews the buffet observation.
void rumble::speed(GuestContext* ctx, u8* ram) {
  const u32 object = ctx->a0(), block = ctx->a1();
  s_rumble.orig[3](ctx, ram);
  if (!in_flight(ram) || object != player_object(ram) || !in_guest_ram(block)) return;

  const u32 level =
      load<u16>(ram, object + kObjHitPoints) == 0 ? 0 : rumble_airspeed_level(load<f32>(ram, block + kFlightSpeed));
  const s32 on = level > 0 ? 1 : 0;
  const u32 mission = mission_number(ram);
  if (s_rumble.flight_player == object && s_rumble.flight_mission == mission) {
    if (on != s_rumble.stall) trace(ram, on ? RUMBLE_BUFFET : RUMBLE_BUFFET_END);
  } else {
    s_rumble.stall = 0;
    if (on) trace(ram, RUMBLE_BUFFET);
  }
  s_rumble.flight_player = object;
  s_rumble.flight_mission = mission;
  s_rumble.flight_tick = patch_vblank_count();
  s_rumble.stall = on;
  s_rumble.buffet_level = level;
}

void rumble_reset() {
  if (s_rumble.trace) std::fclose(s_rumble.trace);
  s_rumble = RumbleState{};
}
