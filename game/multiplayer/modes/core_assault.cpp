// Core assault (mode 2): each team defends a core, shielded while the team's generator stands.
// A destroyed generator drops the shield for two timers, during which the core can be destroyed;
// then the side's objective units come back and the shield rises. Every console runs both
// shield cycles itself and keeps them together with its peers through status byte 3: a peer one
// step ahead is followed, and a core any peer saw destroyed is destroyed everywhere.
#include <algorithm>

#include "game/engine/objects/object_manager.h"
#include "game/engine/timing/frame_timer.h"
#include "game/hud/hud.h"
#include "game/hud/panels/panels.h"
#include "game/layer/guest_frame.h"
#include "game/libc/libc.h"
#include "game/mission/radio/radio_queue.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/modes/modes.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/units/slot_services.h"

PROVISIONAL_STRING(k_NetCoreClientLabelFormat, "%d:%02d");  // chosen: the client screen's label

namespace {

constexpr f32 kCoreFade = 30.0f;  // chosen fade-in duration, in 60 Hz ticks (half a second)
constexpr s32 kCoreEscortSlots[2] = {16, 22};
constexpr s32 kCoreEscortLevel = 2;
constexpr u32 kCoreSideBits = 0xF;
constexpr u32 kCoreShieldUp = UNITF_RULE_200000;
constexpr u32 kCoreProtected = UNITF_NO_GRID_QUERY;
constexpr u32 kCoreObjectMark = 0x8000000;  // object flag word: a core
constexpr u32 kCoreLabelWordAt = 160;       // the core's timer label, 0 while shielded
constexpr s16 kCoreHitKind = -1;
constexpr s32 kCoreCueEnemyExposed = 8311, kCoreCueOwnHit = 8310, kCoreCueEnemyDown = 8312;
constexpr s32 kCoreFlashEnemy = 29, kCoreFlashOwn = 30;
constexpr s32 kCoreSecondsPerMinute = 60;

Ptr<NetRules> core_rules(Game g) { return Ptr<NetRules>(NetRules_Get(g)); }
// The rule options index tables of four entries: bounded to them.
u32 core_hit_option(Game g) { return std::min<u32>(core_rules(g)->option13, 3); }
u32 core_escort_row(Game g) { return std::min<u32>(core_rules(g)->option7, 3); }
s32 core_team_index(s32 team) { return team == 1 ? 1 : 0; }
// The team of the local player's core: 1 or 0.
s32 core_own_team(Game g) { return core_team_index(Net_GetPlayerTeam(g, Net_GetLocalPlayer(g))); }

UnitP core_object(Game g, s32 side) { return Entity_SlotObject(g, kNetCoreSlots[side]); }
UnitP core_generator(Game g, s32 side) { return Entity_SlotObject(g, kNetCoreGeneratorSlots[side]); }
bool core_down(UnitP u) { return (u->unit_flags & UNITF_DESTROYED) != 0; }
void core_set(UnitP u, u32 bits) {
  if (u) u->unit_flags |= bits;
}
void core_clear(UnitP u, u32 bits) {
  if (u) u->unit_flags &= ~bits;
}

void core_spawns(Game g, ObjectP) {
  NetMatch_PlaceStartPositions(g);
  NetMode_CoreSetup(g);
}

void core_round_start(Game g, ObjectP) {
  NetMatch_ClearModeCounter(g);
  g_NetCoreState->cue_cooldown = 0.0f;
}

void core_host_play(Game g, ObjectP task) {
  NetMode_CoreUpdateShields(g);
  NetMode_CoreExposureCues(g);
  const s32 f = Entity_GetSideFlags(g);
  *NetMatch_TeamBytePtr(g, 0) = static_cast<u8>(f & 1);
  *NetMatch_TeamBytePtr(g, 1) = static_cast<u8>((f >> 1) & 1);
  for (s32 t = 0; t < 2; ++t) *NetMatch_TeamWordPtr(g, t) = NetStats_GetTeamScore(g, t);
  NetMatch_HostFrame(g, task, FnPtr<NetRoundEvaluator>(NetMode_EvalCore));
  NetMode_CoreDamageGauge(g);
  NetMode_CoreRadio(g);
}

void core_client_play(Game g, ObjectP task) {
  NetMode_CoreUpdateShields(g);
  NetMode_CoreExposureCues(g);
  NetMatch_ClientFrame(g, task);
  NetMode_CoreDamageGauge(g);
  NetMode_CoreRadio(g);
}

// The timer labels: an exposed side's label shows the time until its shield rises, on the core
// and in the HUD; a shielded side's is taken away.
void core_labels(Game g, Ptr<char[2][16]> labels, Ptr<const char> format) {
  const Ptr<NetCoreState> s = g_NetCoreState.ptr();
  for (s32 i = 0; i < 2; ++i) {
    const UnitP c = core_object(g, i);
    if (s->shield[i] == kNetCoreExposed || s->shield[i] == kNetCoreExposedLate) {
      const Ptr<char> label(labels.addr() + 16u * static_cast<u32>(i));
      const s32 n = static_cast<s32>(s->first_timer[i] + s->second_timer[i]);
      libc::snprintf(g, label, 16, format, n / kCoreSecondsPerMinute, n % kCoreSecondsPerMinute);
      if (c) {
        c.store<u32>(kCoreLabelWordAt, label.addr());
        Hud_SetSlotWord(g, static_cast<u32>(i), label.addr());
      }
    } else if (c) {
      c.store<u32>(kCoreLabelWordAt, 0);
      Hud_SetSlotWord(g, static_cast<u32>(i), 0);
    }
  }
}

void core_host_late(Game g, ObjectP) {
  core_labels(g, g_NetCoreState.ptr().at(&NetCoreState::host_labels), k_NetCoreHostLabelFormat);
}
void core_client_late(Game g, ObjectP) {
  core_labels(g, g_NetCoreState.ptr().at(&NetCoreState::client_labels), k_NetCoreClientLabelFormat.ptr());
}

constexpr NetModeScreenSteps kCoreHost{true,           true,          kCoreFade, core_spawns, core_round_start,
                                       core_host_play, core_host_late};
constexpr NetModeScreenSteps kCoreClient{
    false, true, kCoreFade, core_spawns, core_round_start, core_client_play, core_client_late};

// One side's step of the shield cycle 2 -> 0 -> 1 -> 2, with the flags of the state it started
// in.
void core_shield_step(Game g, s32 i) {
  const Ptr<NetCoreState> s = g_NetCoreState.ptr();
  const UnitP c = core_object(g, i), gen = core_generator(g, i);
  const f32 step = *g_ft_deltaRounded;
  switch (s->shield[i]) {
    case kNetCoreExposed:
    case kNetCoreExposedLate: {
      const bool first = s->shield[i] == kNetCoreExposed;
      const u8 next = first ? kNetCoreExposedLate : kNetCoreShielded;
      if (!first) s->first_timer[i] = 0.0f;
      const f32 timer = first ? s->first_timer[i] : s->second_timer[i];
      if (timer <= 0.0f || s->proposal[i] == next) {
        s->shield[i] = s->proposal[i] = next;
        Entity_SetSideUnitsState(g, i, next);
      } else if (first) {
        s->first_timer[i] = timer - step;
      } else {
        s->second_timer[i] = timer - step;
      }
      core_clear(c, kCoreProtected | kCoreShieldUp);
      core_set(gen, kCoreProtected);
      break;
    }
    case kNetCoreShielded:
      s->second_timer[i] = 0.0f;
      if ((gen && core_down(gen)) || s->proposal[i] == kNetCoreExposed) {
        s->shield[i] = s->proposal[i] = kNetCoreExposed;
        Entity_SetSideUnitsState(g, i, kNetCoreExposed);
        s->first_timer[i] = k_NetCoreFirstTimer;
        s->second_timer[i] = k_NetCoreSecondTimer;
      }
      core_set(c, kCoreProtected | kCoreShieldUp);
      core_clear(gen, kCoreProtected);
      break;
    default: break;
  }
}

// A core a peer saw destroyed that still stands here takes a hit of its full hit points.
void core_follow_destruction(Game g, s32 i) {
  const Ptr<NetCoreState> s = g_NetCoreState.ptr();
  const UnitP c = core_object(g, i);
  if (!c) return;
  if (core_down(c)) {
    s->destroyed[i] = 1;
    return;
  }
  if (s->destroyed[i] == 0) return;
  GuestFrame frame(g);
  const Ptr<NetHitMsg> hit = frame.alloc<NetHitMsg>();
  hit->word4 = 0;
  hit->count = 1;
  hit->kind = kCoreHitKind;
  hit->damage = c->hit_points;
  hit->attacker = 0;
  Obj_Notify(g, g_ObjectTable.ptr(), as_object(c), MSG_HIT, hit.addr());
}

// The proposal for one side from a peer's state n: one step forward in the cycle, never back.
void core_propose(s32 i, u8 n) {
  const Ptr<NetCoreState> s = g_NetCoreState.ptr();
  const u8 state = s->shield[i];
  if (state > kNetCoreShielded) return;
  const u8 next = state == kNetCoreShielded ? kNetCoreExposed : static_cast<u8>(state + 1);
  s->proposal[i] = n == next || s->proposal[i] == next ? next : state;
}

// A destroyed enemy core (the team's byte set) wins; nothing breaks the ties but the score.
NetModeRoundTallies core_tallies(Game g) {
  const s32 done0 = *NetMatch_TeamBytePtr(g, 0) != 0 ? 1 : 0, done1 = *NetMatch_TeamBytePtr(g, 1) != 0 ? 1 : 0;
  return {{done0, done1}, 1, {0, 0}};
}

}  // namespace

GAME_BODY(NetMode_CoreHostScreen, s32, ObjectP task, u8 message, s32) {
  return net_mode_screen(g, kCoreHost, task, message);
}

GAME_BODY(NetMode_CoreClientScreen, s32, ObjectP task, u8 message, s32) {
  return net_mode_screen(g, kCoreClient, task, message);
}

GAME_BODY(NetMode_CoreSetup, void) {
  const s32 own = core_own_team(g);
  const s32 sides[2] = {own, 1 - own};  // team 0's units, team 1's
  const Ptr<s8[6]> row = k_NetCoreEscortRows[static_cast<s32>(core_escort_row(g))];
  for (s32 t = 0; t < 2; ++t)
    for (s32 k = 0; k < 6; ++k) {
      const s8 e = (*row)[k];
      if (e < 0) break;
      Entity_SpawnSlot(g, kCoreEscortSlots[t] + e, sides[t], 1);
      Entity_SetSlotLevel(g, kCoreEscortSlots[t] + e, kCoreEscortLevel);
    }
  Entity_SpawnSlot(g, kNetCoreGeneratorSlots[0], sides[0], 1);
  Entity_SpawnSlot(g, kNetCoreGeneratorSlots[1], sides[1], 1);

  const Ptr<NetCoreState> s = g_NetCoreState.ptr();
  const u32 o = core_hit_option(g);
  const s16 core_hp = static_cast<s16>((*k_NetCoreHitPoints)[o]);
  const s16 generator_hp = static_cast<s16>((*k_NetCoreGeneratorHitPoints)[o]);
  // Team 0's core and generator are marked as the local side when the local player is of team 0.
  const bool z = own == 0;
  const u32 side_bits[2] = {z ? UNITF_SIDE0 : UNITF_SIDE1, z ? UNITF_SIDE1 : UNITF_SIDE0};
  for (s32 i = 0; i < 2; ++i) {
    const UnitP c = core_object(g, i), gen = core_generator(g, i);
    if (c) {
      c->hit_points = core_hp;
      c->unit_flags = (c->unit_flags & ~kCoreSideBits) | side_bits[i] | kCoreProtected;
      as_object(c)->flags |= kCoreObjectMark;
    }
    if (gen) {
      gen->hit_points = generator_hp;
      gen->unit_flags = (gen->unit_flags & ~(kCoreSideBits | kCoreProtected)) | side_bits[i];
    }
    const RecordP spawn = g_EntitySlots[kNetCoreGeneratorSlots[i]]->record;
    if (spawn && spawn->param_row) spawn->param_row->base_hit_points = generator_hp;
    s->seen_hit_points[i] = core_hp;
  }
  Hud_SetLabelVariant(g, 0);
  for (s32 i = 0; i < 2; ++i) {
    s->shield[i] = s->proposal[i] = kNetCoreShielded;
    s->destroyed[i] = 0;
    s->first_timer[i] = s->second_timer[i] = 0.0f;
  }
  NetMatch_SetStatusByte3(g, kNetCoreShielded | kNetCoreShielded << 4);
}

GAME_BODY(NetMode_CoreUpdateShields, void) {
  const Ptr<NetCoreState> s = g_NetCoreState.ptr();
  for (s32 i = 0; i < 2; ++i) core_shield_step(g, i);
  for (s32 i = 0; i < 2; ++i) core_follow_destruction(g, i);
  NetMatch_SetStatusByte3(
      g, static_cast<u8>(s->shield[0] | s->destroyed[0] << 3 | s->shield[1] << 4 | s->destroyed[1] << 7));
}

GAME_BODY(NetMode_CoreApplyStatus, void, s32 status) {
  const Ptr<NetCoreState> s = g_NetCoreState.ptr();
  const u8 b = static_cast<u8>(status);
  s->destroyed[0] |= (b >> 3) & 1;
  s->destroyed[1] |= (b >> 7) & 1;
  core_propose(0, b & 3);
  core_propose(1, (b >> 4) & 3);
}

GAME_BODY(NetMode_CoreExposureCues, void) {
  const Ptr<NetCoreState> s = g_NetCoreState.ptr();
  bool own = false, enemy = false;
  for (s32 i = 0; i < 2; ++i) {
    const UnitP c = core_object(g, i);
    if (!c) continue;
    const UnitP gen = core_generator(g, i);
    if ((c->unit_flags & kCoreShieldUp) == 0) {
      if (s->shield_down[i] == 0) {
        s->shield_down[i] = 1;
        (i == Net_GetLocalTeam(g) ? own : enemy) = true;
      }
      core_set(gen, kCoreProtected);
    } else {
      s->shield_down[i] = 0;
      core_clear(gen, kCoreProtected);
    }
  }
  if (enemy) {
    Hud_StartSlotFlash(g, kCoreFlashEnemy, 0);
    Radio_QueueMatchMessage(g, kCoreCueEnemyExposed);
  } else if (own) {
    Hud_StartSlotFlash(g, kCoreFlashOwn, 0);
  }
}

GAME_BODY(NetMode_CoreDamageGauge, void) {
  const UnitP c = core_object(g, core_own_team(g));
  if (!c) return;
  const f32 top = k_NetCoreGaugeTop;
  const u16 full = (*k_NetCoreHitPoints)[core_hit_option(g)];
  // A core of no hit points in the table reads as untouched.
  f32 v = full == 0 ? top : top - static_cast<f32>(c->hit_points) / static_cast<f32>(full);
  if (top < v) v = top;
  Entity_SetSharedValue(g, v);
}

GAME_BODY(NetMode_CoreRadio, void) {
  const Ptr<NetCoreState> s = g_NetCoreState.ptr();
  const s32 own_team = core_own_team(g);
  const UnitP own = core_object(g, own_team), enemy = core_object(g, 1 - own_team);
  if (enemy && enemy->hit_points < 1) Radio_QueueMatchMessage(g, kCoreCueEnemyDown);
  const s32 t = core_team_index(Net_GetLocalTeam(g));
  if (own) {
    if (own->hit_points < s->seen_hit_points[t] && s->cue_cooldown <= 0.0f) {
      Radio_QueueMatchMessage(g, kCoreCueOwnHit);
      s->cue_cooldown = k_NetCoreCueCooldown;
    }
    s->seen_hit_points[t] = own->hit_points;
  }
  if (s->cue_cooldown > 0.0f) {
    s->cue_cooldown -= *g_ft_delta_60HzTicks;
    if (s->cue_cooldown < 0.0f) s->cue_cooldown = 0.0f;
  }
}

GAME_BODY(NetMode_EvalCore, s32, Ptr<u8> result) { return net_mode_eval_to_target(g, result, core_tallies); }
