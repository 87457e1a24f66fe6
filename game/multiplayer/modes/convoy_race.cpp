// Convoy race (mode 5): each team sends waves of up to five ground groups towards its line; a
// group whose leader reaches the line scores an arrival, a wave whose leaders are all down ends
// without one. Every console spawns and runs both teams' waves; only the host counts arrivals,
// and a client takes them from the host's team bytes.
#include <algorithm>
#include <cmath>

#include "game/engine/objects/object_manager.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/hud/hud.h"
#include "game/layer/guest_frame.h"
#include "game/mission/radio/radio_queue.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/modes/flags.h"
#include "game/multiplayer/modes/modes.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/units/slot_services.h"

namespace {

constexpr f32 kConvoyFade = 30.0f;  // chosen fade-in duration, in 60 Hz ticks (half a second)
constexpr u8 kConvoyDirectStage = 7;
constexpr u8 kConvoyEntryEnd = 0xFF;
constexpr s32 kConvoyFirstDirectSlot = 16;
constexpr s16 kConvoyWaveTime = 300;
constexpr s16 kConvoyArrivalShown = 200;  // the arrival flag drops at this timer value
constexpr s16 kConvoyGroupTimes[kNetConvoyGroups] = {240, 180, 120, 60, 0};
constexpr s8 kConvoyTopLevel = 3;
constexpr s16 kConvoyMarkerSubtype = 3;
constexpr u32 kConvoyMarkerBits = 0x20 | UNITF_OUT_OF_PLAY | UNITF_NO_GRID_QUERY;
constexpr u32 kConvoyMarkerSide[2] = {UNITF_SIDE0, UNITF_SIDE1};  // marker A, marker B
constexpr s16 kConvoyMarkerHitPoints = 10;
constexpr s32 kConvoyFlashArrival = 23;
constexpr s32 kConvoyCueArrival = 8344, kConvoyCueLoss = 8342, kConvoyCueLeaderDown = 8343, kConvoyCueNear = 8341,
              kConvoyCueLastGroup = 8340;
constexpr u32 kConvoyWorkByte70 = 70;
constexpr u8 kConvoyWorkByte70Value = 2;
constexpr u32 kConvoySendBytes = 256, kConvoyCannonHitsFrom = 72, kConvoyCannonHitsTo = 83;

// The start positions (x, z) [variant][team] of group 0 and the step to the next group: chosen
// values (the game builds them from constants of its own code).
constexpr f32 kConvoyStartX[2][2] = {{6000.0f, 6000.0f}, {5000.0f, 5000.0f}};
constexpr f32 kConvoyStartZ[2][2] = {{-3000.0f, 3000.0f}, {-2000.0f, 2000.0f}};
constexpr f32 kConvoyStartStepX = 400.0f;

Ptr<NetConvoyState> convoy() { return g_NetConvoyState.ptr(); }
s32 convoy_team(s32 t) { return t == 1 ? 1 : 0; }
s32 convoy_local(Game g) { return convoy_team(Net_GetLocalTeam(g)); }
u32 convoy_variant() { return convoy()->variant != 0 ? 1u : 0u; }
// Guest values that index the game's tables, bounded to them.
u32 convoy_wave(s32 t) { return static_cast<u32>(std::clamp<s32>(convoy()->wave[t], 0, kNetConvoyWaves - 1)); }
f32 convoy_line(s32 t) { return (*k_NetConvoyLines)[convoy_variant()][t]; }
Ptr<u8[4]> convoy_entry(s32 t, s32 k) {
  return Ptr<u8[4]>(k_NetConvoyGroups.addr +
                    4u * (20u * static_cast<u32>(t) + 5u * convoy_wave(t) + static_cast<u32>(k)));
}

// The leader of group k of team t while its object lives.
UnitP convoy_leader(Game g, s32 t, s32 k) {
  const u32 h = convoy()->leaders[t][k];
  if (h == kNetConvoyNone) return UnitP();
  return as_unit(Obj_FromHandle(g, g_ObjectTable.ptr(), h));
}
bool convoy_down(UnitP u) { return (u->unit_flags & UNITF_DESTROYED) != 0; }

// A spawned leader stands at its spawn record's height.
void convoy_lift(UnitP o) {
  const s32 slot = o->entity_slot;
  if (slot < 0 || slot >= kEntitySlots) return;
  const RecordP spawn = g_EntitySlots[slot]->record;
  if (spawn) o->pos.y = spawn->height_offset;
}

void convoy_spawn_unit(Game g, s32 slot, s32 t) {
  Entity_SpawnSlot(g, slot, convoy()->side_code[t], 1);
  Entity_SetSlotLevel(g, slot, convoy()->level[t]);
}

// The first wave at the start positions and the two goal markers.
void convoy_spawn_start(Game g, bool direct) {
  const u32 v = direct ? 1 : 0;
  for (s32 t = 0; t < 2; ++t)
    for (s32 k = 0; k < kNetConvoyGroups; ++k) {
      const UnitP o = direct ? NetMode_ConvoySpawnGroupDirect(g, t, k) : NetMode_ConvoySpawnGroup(g, t, k);
      if (!o) continue;
      o->pos = (*g_NetConvoyStarts)[v][t][k];
      convoy_lift(o);
    }
  const s32 swap = convoy_local(g);
  for (s32 i = 0; i < 2; ++i) {
    GuestFrame frame(g);
    const Ptr<Vec4> at = frame.alloc<Vec4>();
    *at = Vec4{(*k_NetConvoyMarkers)[v][i][0], 0.0f, (*k_NetConvoyMarkers)[v][i][1], 0.0f};
    const UnitP marker =
        as_unit(Obj_SpawnClass(g, kNetFlagBaseClass, kConvoyMarkerSubtype, at, Ptr<Vec4>(), ObjectP(), 0));
    if (!marker) continue;
    marker->unit_flags |= kConvoyMarkerSide[i ^ swap] | kConvoyMarkerBits;
    marker->hit_points = kConvoyMarkerHitPoints;
  }
}

// The end of a wave: an arrival scores and removes the wave's other leaders; the next wave, one
// level up after the fourth.
void convoy_end_wave(Game g, s32 t, s32 r, bool host) {
  const Ptr<NetConvoyState> s = convoy();
  const s32 local = convoy_local(g);
  if (r == 1) {
    // A client's team byte is the host's count, which already holds this arrival: counted
    // again here, it would differ from what the client last saw whenever no datagram of the
    // host came within the next wave's 300 frames, and score an arrival that never was.
    if (host) ++*NetMatch_TeamBytePtr(g, t);
    s->arrived[t] = 1;
    NetStats_ShareTeamAward(g, t);
    Hud_StartSlotFlash(g, kConvoyFlashArrival + t, 0);
    for (s32 k = 0; k < kNetConvoyGroups; ++k) {
      const UnitP o = convoy_leader(g, t, k);
      if (o && !convoy_down(o)) Obj_SetState(g, as_object(o), OBJ_DYING);
    }
    if (t == local) {
      Radio_QueueMatchMessage(g, kConvoyCueArrival);
      s->last_cooldown = host ? k_NetConvoyLastCueDelayHost : k_NetConvoyLastCueDelayClient;
    }
  }
  if (++s->wave[t] >= kNetConvoyWaves) {
    s->wave[t] = 0;
    s->level[t] = static_cast<s8>(std::min<s32>(s->level[t] + 1, kConvoyTopLevel));
  }
  (*g_NetConvoyWaveTimers)[t] = kConvoyWaveTime;
  if (t != local) s->meter = 0.0f;
}

void convoy_waves(Game g, bool host) {
  const Ptr<NetConvoyState> s = convoy();
  for (s32 t = 0; t < 2; ++t) {
    s16& timer = (*g_NetConvoyWaveTimers)[t];
    if (timer < 1) {
      s32 r = NetMode_ConvoyCheckWave(g, t);
      if (!host) {
        // A client's own detection never scores: the host's team byte does.
        if (r == 1) r = 0;
        const u8 arrivals = *NetMatch_TeamBytePtr(g, t);
        if (arrivals != s->seen[t]) {
          s->seen[t] = arrivals;
          r = 1;
        }
      }
      if (r != 0) convoy_end_wave(g, t, r, host);
      continue;
    }
    --timer;
    if (timer == kConvoyArrivalShown) s->arrived[t] = 0;
    for (s32 k = 0; k < kNetConvoyGroups; ++k)
      if (timer == kConvoyGroupTimes[k]) {
        if (s->variant != 0)
          NetMode_ConvoySpawnGroupDirect(g, t, k);
        else
          NetMode_ConvoySpawnGroup(g, t, k);
      }
  }
  if ((*g_NetConvoyWaveTimers)[1 - convoy_local(g)] < 241) s->meter = NetMode_ConvoyEnemyProgress(g);
  Hud_SetLabelVariant(g, 0);
  Hud_SetMeterValue(g, s->meter);
}

void convoy_spawns(Game g, ObjectP) {
  NetMatch_PlaceStartPositions(g);
  NetMode_ConvoySetup(g);
}

// A client starts from a clean send buffer, its cannon-hit bytes empty, as the match reset
// leaves it.
void convoy_client_spawns(Game g, ObjectP task) {
  convoy_spawns(g, task);
  const Ptr<u8> buffer = Net_GetSendBuffer(g);
  for (u32 k = 0; k < kConvoySendBytes; ++k) buffer[k] = 0;
  for (u32 k = kConvoyCannonHitsFrom; k <= kConvoyCannonHitsTo; ++k) buffer[k] = 0xFF;
}

void convoy_round_start(Game, ObjectP task) {
  net_task_work(task).store<u8>(kConvoyWorkByte70, kConvoyWorkByte70Value);
}

void convoy_host_play(Game g, ObjectP task) {
  NetMode_ConvoyHostWaves(g);
  NetMatch_HostFrame(g, task, FnPtr<NetRoundEvaluator>(NetMode_EvalConvoy));
  NetMode_ConvoyRadio(g);
}

void convoy_client_play(Game g, ObjectP task) {
  NetMode_ConvoyClientWaves(g);
  NetMatch_ClientFrame(g, task);
  NetMode_ConvoyRadio(g);
}

constexpr NetModeScreenSteps kConvoyHost{true,   true, kConvoyFade, convoy_spawns, convoy_round_start, convoy_host_play,
                                         nullptr};
constexpr NetModeScreenSteps kConvoyClient{
    false, true, kConvoyFade, convoy_client_spawns, convoy_round_start, convoy_client_play, nullptr};

// A radio cue with its cool-down: the test runs only once the cool-down is over.
template <typename Test>
void convoy_cue(Game g, Ptr<f32> cooldown, Test test) {
  if (*cooldown <= 0.0f) {
    test();
    return;
  }
  *cooldown -= *g_ft_delta_60HzTicks;
  if (*cooldown < 0.0f) *cooldown = 0.0f;
}

// The smallest distance of team t's leaders to the team's line, from the lines' span;
// `down_too` counts leaders that are down.
f32 convoy_nearest(Game g, s32 t, bool down_too) {
  f32 best = std::fabs(convoy_line(0) - convoy_line(1));
  for (s32 k = 0; k < kNetConvoyGroups; ++k) {
    const UnitP o = convoy_leader(g, t, k);
    if (!o || (!down_too && convoy_down(o))) continue;
    const f32 d = std::fabs(convoy_line(t) - o->pos.x);
    if (d < best) best = d;
  }
  return best;
}

// Arrivals race to the arrival target; the side events (counted at every evaluation, since the
// count moves a latch) break the ties.
NetModeRoundTallies convoy_tallies(Game g) {
  const s32 a0 = *NetMatch_TeamBytePtr(g, 0), a1 = *NetMatch_TeamBytePtr(g, 1);
  const s32 target = NetRules_GetValue11(g);
  return {{a0, a1}, target, {Entity_CountSideEvents(g, 0), Entity_CountSideEvents(g, 1)}};
}

}  // namespace

GAME_BODY(NetMode_ConvoyHostScreen, s32, ObjectP task, u8 message, s32) {
  return net_mode_screen(g, kConvoyHost, task, message);
}

GAME_BODY(NetMode_ConvoyClientScreen, s32, ObjectP task, u8 message, s32) {
  return net_mode_screen(g, kConvoyClient, task, message);
}

GAME_BODY(NetMode_ConvoySetup, void) {
  convoy()->variant = Ptr<NetRules>(NetRules_Get(g))->stage == kConvoyDirectStage ? 1 : 0;
  NetMode_ConvoyReset(g);
  if (convoy()->variant != 0)
    NetMode_ConvoySpawnStartDirect(g);
  else
    NetMode_ConvoySpawnStart(g);
}

GAME_BODY(NetMode_ConvoyReset, void) {
  const Ptr<NetConvoyState> s = convoy();
  const s32 local = Net_GetLocalTeam(g);
  for (s32 t = 0; t < 2; ++t) {
    for (s32 k = 0; k < kNetConvoyGroups; ++k) s->leaders[t][k] = kNetConvoyNone;
    (*g_NetConvoyWaveTimers)[t] = 0;
    s->wave[t] = s->level[t] = s->arrived[t] = 0;
    s->seen[t] = 0;
    s->side_code[t] = local == 1 ? 1 - t : t;
  }
}

GAME_BODY(NetMode_ConvoySpawnStart, void) { convoy_spawn_start(g, false); }
GAME_BODY(NetMode_ConvoySpawnStartDirect, void) { convoy_spawn_start(g, true); }

GAME_BODY(NetMode_ConvoySpawnGroup, UnitP, s32 team, s32 group) {
  const s32 t = convoy_team(team), k = std::clamp(group, 0, kNetConvoyGroups - 1);
  const Ptr<u8[4]> entry = convoy_entry(t, k);
  const u8 leader = (*entry)[0];
  if (leader == kConvoyEntryEnd) {
    convoy()->leaders[t][k] = kNetConvoyNone;
    return UnitP();
  }
  convoy_spawn_unit(g, leader, t);
  const UnitP o = Entity_SlotObject(g, leader);
  if (!o) return o;
  convoy()->leaders[t][k] = Obj_ToHandle(g, g_ObjectTable.ptr(), as_object(o));
  convoy_lift(o);
  for (s32 e = 1; e < 4 && (*entry)[e] != kConvoyEntryEnd; ++e) convoy_spawn_unit(g, (*entry)[e], t);
  return o;
}

GAME_BODY(NetMode_ConvoySpawnGroupDirect, UnitP, s32 team, s32 group) {
  const s32 t = convoy_team(team), k = std::clamp(group, 0, kNetConvoyGroups - 1);
  const u8 slot = static_cast<u8>(kConvoyFirstDirectSlot + 20 * t + 5 * convoy()->wave[t] + k);
  convoy_spawn_unit(g, slot, t);
  const UnitP o = Entity_SlotObject(g, slot);
  if (!o) return o;
  convoy()->leaders[t][k] = Obj_ToHandle(g, g_ObjectTable.ptr(), as_object(o));
  convoy_lift(o);
  return o;
}

GAME_BODY(NetMode_ConvoyCheckWave, s32, s32 team) {
  const s32 t = convoy_team(team);
  bool any = false;
  for (s32 k = 0; k < kNetConvoyGroups; ++k) {
    const UnitP o = convoy_leader(g, t, k);
    if (!o) continue;
    if (!convoy_down(o)) {
      any = true;
      if (o->pos.x <= convoy_line(t)) return 1;
    } else if (convoy()->variant == 0) {
      // A fallen leader takes its escorts with it.
      const Ptr<u8[4]> entry = convoy_entry(t, k);
      for (s32 e = 1; e < 4 && (*entry)[e] != kConvoyEntryEnd; ++e)
        if (const UnitP escort = Entity_SlotObject(g, (*entry)[e])) Obj_SetState(g, as_object(escort), OBJ_DYING);
    }
  }
  return any ? 0 : -1;
}

GAME_BODY(NetMode_ConvoyEnemyProgress, f32) {
  const f32 span = std::fabs(convoy_line(0) - convoy_line(1));
  // Lines that coincide leave no way to go: no progress.
  if (span == 0.0f) return 0.0f;
  f32 best = convoy_nearest(g, 1 - convoy_local(g), false);
  if (best < 0.0f) best = 0.0f;
  return k_NetConvoyProgressTop - best / span;
}

GAME_BODY(NetMode_ConvoyHostWaves, void) { convoy_waves(g, true); }
GAME_BODY(NetMode_ConvoyClientWaves, void) { convoy_waves(g, false); }

GAME_BODY(NetMode_ConvoyRadio, void) {
  const Ptr<NetConvoyState> s = convoy();
  const s32 local = convoy_local(g);
  convoy_cue(g, s.at(&NetConvoyState::loss_cooldown), [&] {
    if (s->loss[local] == 0) return;
    Radio_QueueMatchMessage(g, kConvoyCueLoss);
    s->loss_cooldown = k_NetConvoyCueCooldown;
  });
  s->loss[0] = s->loss[1] = 0;
  convoy_cue(g, s.at(&NetConvoyState::leader_cooldown), [&] {
    for (s32 k = 0; k < kNetConvoyGroups; ++k) {
      const UnitP o = convoy_leader(g, local, k);
      if (!o || !convoy_down(o)) continue;
      Radio_QueueMatchMessage(g, kConvoyCueLeaderDown);
      s->leader_cooldown = k_NetConvoyCueCooldown;
      return;
    }
  });
  convoy_cue(g, s.at(&NetConvoyState::near_cooldown), [&] {
    if (convoy_nearest(g, local, true) >= k_NetConvoyNearDistance) return;
    Radio_QueueMatchMessage(g, kConvoyCueNear);
    s->near_cooldown = k_NetConvoyNearCooldown;
  });
  convoy_cue(g, s.at(&NetConvoyState::last_cooldown), [&] {
    s32 standing = 0;
    for (s32 k = 0; k < kNetConvoyGroups; ++k) {
      const UnitP o = convoy_leader(g, local, k);
      if (o && !convoy_down(o)) ++standing;
    }
    if (standing != 1) return;
    Radio_QueueMatchMessage(g, kConvoyCueLastGroup);
    s->last_cooldown = k_NetConvoyCueCooldown;
  });
}

GAME_BODY(NetMode_ConvoyMarkLoss, void, s32 side) { convoy()->loss[convoy_team(side)] = 1; }

GAME_BODY(NetMode_ConvoyGetArrivalFlag, s32, s32 team) { return convoy()->arrived[convoy_team(team)]; }

GAME_BODY(NetMode_EvalConvoy, s32, Ptr<u8> result) { return net_mode_eval_to_target(g, result, convoy_tallies); }

GAME_BODY(NetMode_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise != 1 || priority != 0xFFFF) return;
  for (u32 v = 0; v < 2; ++v)
    for (u32 t = 0; t < 2; ++t)
      for (u32 k = 0; k < kNetConvoyGroups; ++k)
        (*g_NetConvoyStarts)[v][t][k] =
            Vec4{kConvoyStartX[v][t] + kConvoyStartStepX * static_cast<f32>(k), 0.0f, kConvoyStartZ[v][t], 0.0f};
}

GAME_BODY(NetMode_StaticInitEntry, void) { NetMode_StaticInit(g, 1, 0xFFFF); }
