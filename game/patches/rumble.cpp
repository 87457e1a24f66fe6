// Rumble events from four hooks on the game's weapons, spawning and speed integration, and the
// hit points read at each poll.
#include "game/patches/rumble.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/patches/game_facts.h"
#include "game/patches/hook.h"
#include "game/player/flight_model.h"
#include "game/player/player_combat.h"
#include "runtime/core/hle.h"
#include "runtime/platform/switches.h"

namespace {

// Buffet: none above 700 km/h, full at 350 km/h and below (game units, 1.0 = 43.2 km/h).
constexpr f32 kBuffetStart = 16.203703f;
constexpr f32 kBuffetFull = 8.101851f;
constexpr u32 kBuffetFresh = 5;  // vblanks a speed observation stays valid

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

// The supported image's first instruction words (the stack-frame set-ups) of the functions
// hooked, in the order of k_hooks.
constexpr u32 k_first_words[] = {0x27BDFF00, 0x27BDFFD0, 0x27BDFE70, 0x27BDFFA0};

constexpr PatchHook k_hooks[] = {
    patch_hook(Aircraft_FireGun, rumble::gun, &s_rumble.orig[0]),
    patch_hook(Obj_SpawnClass, rumble::spawn, &s_rumble.orig[1]),
    patch_hook(Aircraft_FireWeapon, rumble::weapon, &s_rumble.orig[2]),
    patch_hook(Player_SpeedIntegrator, rumble::speed, &s_rumble.orig[3]),
};

u32 player_object() { return g_PlayerTransform->addr(); }

// A player aircraft exists and the screen is one of flight.
bool in_flight() { return game_input_state(g_ram).in_flight_screen != 0; }

u32 mission_number() { return g_Config->mission; }
u32 hit_points(u32 object) { return static_cast<u16>(ObjectP(object)->hit_points); }

bool flight_fresh() {
  return s_rumble.flight_player == player_object() && s_rumble.flight_mission == mission_number() &&
         patch_vblank_count() - s_rumble.flight_tick < kBuffetFresh;
}

// VLM_RUMBLE_TRACE names a file that receives every event, opened at the first event.
void trace(u32 code) {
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
               player_object());
  std::fflush(s_rumble.trace);
}

void record(u32 bit) {
  const u32 player = player_object();
  s_rumble.pending = s_rumble.pending_player == player ? s_rumble.pending | bit : bit;
  s_rumble.pending_player = player;
  trace(bit);
}

}  // namespace

void rumble_install(u8* ram) {
  if (s_rumble.installed) return;
  for (size_t i = 0; i < std::size(k_hooks); ++i) {
    if (!ram || !hook_available() || hook_index(k_hooks[i].addr) < 0 ||
        load<u32>(ram, k_hooks[i].addr) != k_first_words[i]) {
      std::fprintf(stderr, "[rumble] unsupported image; weapon feedback disabled\n");
      return;
    }
  }
  if (!patch_hooks_install(k_hooks)) return;  // the installer has said why
  s_rumble.installed = true;
  std::printf("[rumble] gameplay-ready; low-speed buffet 700km/h=80%%, 350km/h=100%%\n");
}

u32 rumble_airspeed_level(f32 speed) {
  if (!std::isfinite(speed) || speed > kBuffetStart || speed < 0.0f) return 0;
  if (speed <= kBuffetFull) return 10000;
  return static_cast<u32>(8000.0f + (kBuffetStart - speed) * 2000.0f / kBuffetFull + 0.5f);
}

u32 rumble_buffet_level(u8* ram) {
  if (!ram || !in_flight() || *g_ObjRunMode != 0 || !flight_fresh()) return 0;
  return s_rumble.buffet_level;
}

u32 rumble_poll(u8* ram, s32 active, u32* hp_loss) {
  const u32 collected = s_rumble.pending;
  s_rumble.pending = 0;
  if (hp_loss) *hp_loss = 0;
  if (!ram || !active || !in_flight() || *g_ObjRunMode != 0) {
    s_rumble.player = 0;
    return 0;
  }
  const u32 player = player_object();
  const u32 hp = hit_points(player);
  const u32 mission = mission_number();

  // Events collected for another aircraft (before a respawn) are not this one's.
  u32 result = s_rumble.pending_player == player ? collected : 0;
  // A new aircraft or mission starts the hit-point tracking afresh: no damage on a respawn.
  if (s_rumble.player == player && s_rumble.mission == mission && s_rumble.hp > hp) {
    if (hp_loss) *hp_loss = s_rumble.hp - hp;
    trace(RUMBLE_HIT);
    result |= RUMBLE_HIT;
  }
  s_rumble.player = player;
  s_rumble.hp = hp;
  s_rumble.mission = mission;
  if (s_rumble.stall && flight_fresh()) result |= RUMBLE_BUFFET;
  return result;
}

void rumble::gun(GuestContext* ctx, u8* ram) {
  const s32 outer = s_rumble.inside_player_gun;
  s_rumble.inside_player_gun = ram && in_flight() && ctx->a0() == player_object() ? 1 : 0;
  s_rumble.orig[0](ctx, ram);
  s_rumble.inside_player_gun = outer;
}

// A shot is an object made while the player's gun fires.
void rumble::spawn(GuestContext* ctx, u8* ram) {
  s_rumble.orig[1](ctx, ram);
  if (s_rumble.inside_player_gun && ctx->v0() != 0) record(RUMBLE_GUN);
}

// A launch lowers a weapon count of the player's flight block.
void rumble::weapon(GuestContext* ctx, u8* ram) {
  const AircraftP block(ctx->a1());
  if (!in_flight() || ctx->a0() != player_object() || !patch_in_user_ram(block.addr())) {
    s_rumble.orig[2](ctx, ram);
    return;
  }
  const u8 missiles = block->weapon_ammo[0];
  const u8 specials = block->weapon_ammo[1];
  s_rumble.orig[2](ctx, ram);
  if (block->weapon_ammo[0] < missiles) record(RUMBLE_MISSILE);
  if (block->weapon_ammo[1] < specials) record(RUMBLE_SPECIAL);
}

// Each speed integration of the player's aircraft renews the buffet observation.
void rumble::speed(GuestContext* ctx, u8* ram) {
  const u32 object = ctx->a0();
  const AircraftP block(ctx->a1());
  s_rumble.orig[3](ctx, ram);
  if (!in_flight() || object != player_object() || !patch_in_user_ram(block.addr())) return;

  const u32 level = hit_points(object) == 0 ? 0 : rumble_airspeed_level(block->airspeed);
  const s32 on = level > 0 ? 1 : 0;
  const u32 mission = mission_number();
  if (s_rumble.flight_player == object && s_rumble.flight_mission == mission) {
    if (on != s_rumble.stall) trace(on ? RUMBLE_BUFFET : RUMBLE_BUFFET_END);
  } else {
    s_rumble.stall = 0;
    if (on) trace(RUMBLE_BUFFET);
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
