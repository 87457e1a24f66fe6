// Zone control (mode 3): a player earns 5 points each time his aircraft has stayed the hold time
// inside a cone round the stage's centre. Every console scores its own player and tells the
// others through status byte 3 who is inside, so that every console can announce entries.
#include <algorithm>

#include "game/engine/math/vec_value.h"
#include "game/engine/timing/frame_timer.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/hud/panels/panels.h"
#include "game/layer/guest_frame.h"
#include "game/mission/mission.h"
#include "game/mission/radio/radio_queue.h"
#include "game/multiplayer/modes/modes.h"
#include "game/multiplayer/net_sync.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/player/player.h"
#include "game/units/slot_services.h"

namespace {

// Both screens share one play step, which adds up the ticks the local aircraft spends in the cone
// and pays points when the hold time is reached. It publishes the inside state as status byte 3
// and a player flag, runs the host's or client's frame function, then turns the players' flags
// into entry cues. Only the host passes on the evaluator, which picks solo or team rules by the
// rules' team byte. The evaluator returns 1 once the round is decided and writes its result byte
// either way.
constexpr f32 kZoneFade = 30.0f;  // chosen fade-in duration, in 60 Hz ticks (half a second)
constexpr u32 kZoneDown = 0x8000;
constexpr u32 kZoneFlagInside = 0x4;
constexpr s32 kZoneScore = 5;
constexpr s32 kZoneCueOwn = 8320, kZoneCueOther = 8321;
constexpr s32 kZoneTeamValueLimit = 9999999;
constexpr u8 kZoneOnScore = 0x20, kZoneTie = 0x10, kZoneTimeUp = 0x80;
constexpr u32 kZoneTimeAt = 8;  // task work: ticks inside since the last points

Ptr<NetRules> zone_rules(Game g) { return Ptr<NetRules>(NetRules_Get(g)); }
// The clamp keeps a session count outside 0..kNetMaxPlayers from driving the player loops beyond
// the per-player data.
s32 zone_player_count(Game g) { return std::clamp(Net_GetSessionInfo(g)->player_count, 0, kNetMaxPlayers); }
Ptr<f32> zone_time(ObjectP task) { return net_task_work(task).at<f32>(kZoneTimeAt); }

void zone_spawn_pairs(Game g, s32 count, s32 first_a, s32 first_b) {
  for (s32 i = 0; i < count; ++i) {
    Entity_SpawnSlot(g, first_a + i, 2, 1);
    Entity_SpawnSlot(g, first_b + i, 2, 1);
    Entity_SetSlotLevel(g, first_a + i, 1);
    Entity_SetSlotLevel(g, first_b + i, 1);
  }
}

void zone_spawns(Game g, ObjectP) {
  NetMode_ZoneSpawnUnits(g);
  if (zone_rules(g)->team == 0)
    NetMatch_PlaceOnCircle(g);
  else
    NetMatch_PlaceStartPositions(g);
}

void zone_round_start(Game g, ObjectP task) {
  *zone_time(task) = 0.0f;
  NetMatch_SetRoundTimeLimit(g, NetRules_GetValue2(g));
  // Clears the marks of the last round, so a player's first entry in this one is announced again.
  for (s32 i = 0; i < kNetMaxPlayers; ++i) (*g_NetZoneInside)[i] = 0;
}

void zone_play(Game g, ObjectP task, bool host) {
  const s32 local = Net_GetLocalPlayer(g);
  const ObjectP aircraft = *g_PlayerTransform;
  // Without a local aircraft the player counts as outside, which also drops the time gathered so
  // far.
  const s32 in = aircraft ? NetMode_ZoneContains(g, aircraft.at(&GameObject::pos)) : 0;
  const Ptr<f32> time = zone_time(task);
  if (in == 0) {
    NetMatch_SetStatusByte3(g, 0);
    NetMatch_SetPlayerFlag2(g, local, 0);
    *time = 0.0f;
  } else {
    *time += *g_ft_delta_60HzTicks;
    const f32 hold = host ? k_NetZoneHoldHost : k_NetZoneHoldClient;
    // Subtracting the hold time instead of clearing keeps the surplus: with a hold of 300 ticks,
    // 300.5 pays once and leaves 0.5 towards the next award. At most one award is paid per frame.
    if (hold <= *time) {
      NetMatch_AddModeTotal(g, host ? k_NetZoneTotalHost : k_NetZoneTotalClient);
      NetStats_AddScore(g, local, kZoneScore);
      *time -= hold;
    }
    NetMatch_SetStatusByte3(g, 1);
    NetMatch_SetPlayerFlag2(g, local, 1);
  }
  if (host) {
    // In team play the host refreshes both teams' score words and alive bytes after the local
    // award and before its frame function runs.
    if (zone_rules(g)->team == 1)
      for (s32 t = 0; t < 2; ++t) {
        *NetMatch_TeamWordPtr(g, t) = NetStats_GetTeamScore(g, t);
        *NetMatch_TeamBytePtr(g, t) = static_cast<u8>(NetStats_GetTeamAlive(g, t));
      }
    NetMatch_HostFrame(g, task, FnPtr<NetRoundEvaluator>(NetMode_EvalZone));
  } else {
    NetMatch_ClientFrame(g, task);
  }
  NetMode_ZoneEntryCues(g);
}

void zone_host_play(Game g, ObjectP task) { zone_play(g, task, true); }
void zone_client_play(Game g, ObjectP task) { zone_play(g, task, false); }

constexpr NetModeScreenSteps kZoneHost{true, false, kZoneFade, zone_spawns, zone_round_start, zone_host_play, nullptr};
constexpr NetModeScreenSteps kZoneClient{false,  false, kZoneFade, zone_spawns, zone_round_start, zone_client_play,
                                         nullptr};

// Needs NetStats_SumTeams to have run first, and must itself run before the values are compared
// with the score target.
void zone_clamp_team_values() {
  for (s32 t = 0; t < 2; ++t)
    g_NetMatchState->team_values[t] =
        std::clamp<s32>(g_NetMatchState->team_values[t], -kZoneTeamValueLimit, kZoneTeamValueLimit);
}

}  // namespace

GAME_BODY(NetMode_ZoneHostScreen, s32, ObjectP task, u8 message, s32) {
  return net_mode_screen(g, kZoneHost, task, message);
}

GAME_BODY(NetMode_ZoneClientScreen, s32, ObjectP task, u8 message, s32) {
  return net_mode_screen(g, kZoneClient, task, message);
}

GAME_BODY(NetMode_ZoneSpawnUnits, void) {
  const Ptr<NetRules> rules = zone_rules(g);
  // Each call fills two runs of slots: with units_b at 3 these are 16..18 and 22..24. The starts
  // lie six apart, so a count above 6 would run into the neighbouring range.
  zone_spawn_pairs(g, rules->units_b, 16, 22);
  zone_spawn_pairs(g, rules->units_a, 28, 34);
}

GAME_BODY(NetMode_ZoneContains, s32, Ptr<const Vec4> position) {
  const ObjectP aircraft = *g_PlayerTransform;
  // This tests the local aircraft, whatever position was passed in; while its bit 0x8000 is set
  // the answer is 0.
  if (aircraft && (aircraft->frame_flags & kZoneDown) != 0) return 0;
  const Vec4 p = *position;
  if (k_NetZoneCeiling < p.y) return 0;
  const Ptr<MissionHeader> stage = g_MissionScript->header;
  const f32 d = k_NetZoneOffset;
  // The centre is read from the stage header, with the same offset added to x and z. Height is
  // left out of the distance, since it acts only through the radius below.
  const f32 dx = p.x - (stage.load<f32>(16) + d), dz = p.z - (stage.load<f32>(20) + d);
  const f32 dist = vec::length3(Vec4{dx, 0.0f, dz, 0.0f});
  // The radius shrinks linearly with height: a radius of 1000 and a narrowing of 0.5 would leave
  // 800 at height 400. If it falls below zero, no distance passes the test.
  const f32 r = k_NetZoneRadius - p.y * k_NetZoneNarrowing;
  return dist <= r ? 1 : 0;
}

GAME_BODY(NetMode_ZoneEntryCues, void) {
  const s32 local = Net_GetLocalPlayer(g);
  const bool teams = zone_rules(g)->team != 0;
  for (s32 i = 0; i < zone_player_count(g); ++i) {
    u8& inside = (*g_NetZoneInside)[i];
    // Leaving clears the mark, so a cue is given once per entry and again after a return.
    if ((NetMatch_GetPlayerFlags(g, i) & kZoneFlagInside) == 0) {
      inside = 0;
      continue;
    }
    if (inside == 0) {
      if (i == local)
        Radio_QueueMatchMessage(g, kZoneCueOwn);
      else if (!teams || Net_GetPlayerTeam(g, i) != Net_GetLocalTeam(g))
        Radio_QueueMatchMessage(g, kZoneCueOther);
    }
    inside = 1;
  }
}

GAME_BODY(NetMode_EvalZone, s32, Ptr<u8> result) {
  GuestFrame frame(g);
  // The chosen evaluator writes to a zeroed byte in the guest frame, and the caller's byte is
  // written once, after it returns.
  const Ptr<u8> local = frame.alloc<u8>();
  *local = 0;
  const s32 decided = zone_rules(g)->team == 0 ? NetMode_EvalZoneSolo(g, local) : NetMode_EvalZoneTeam(g, local);
  *result = *local;
  return decided;
}

GAME_BODY(NetMode_EvalZoneSolo, s32, Ptr<u8> result) {
  s32 best = static_cast<s32>(0x80000001u), alive = 0;
  u8 winners = 0;
  bool tie = false;
  const s32 local = Net_GetLocalPlayer(g);
  const NetSessionP session = Net_GetSessionInfo(g);
  for (s32 i = 0; i < zone_player_count(g); ++i) {
    // The local player is counted even if his session entry is marked absent.
    if (i != local && session->members[i].absent != 0) continue;
    if (NetStats_HasLivesLeft(g, i) != 0) ++alive;
    const s32 s = NetStats_GetScore(g, i);
    // A higher score restarts the mask and an equal one joins it: scores 10, 15, 15 give winners
    // 1, then 2, then 6 with the tie set.
    if (s > best) {
      best = s;
      tie = false;
      winners = static_cast<u8>(1u << i);
    } else if (s == best) {
      tie = true;
      winners = static_cast<u8>(winners | (1u << i));
    }
  }
  // Player bits share the byte with the flags, so they must stay below 0x10. Winners 6 with a tie
  // become 0x36, and a time-up makes that 0xB6.
  const u8 on_score = static_cast<u8>(winners | kZoneOnScore | (tie ? kZoneTie : 0));
  // Checked before the lone-survivor and time-up cases, so reaching the target takes precedence
  // over both. With nobody left alive the round also ends on score.
  if (best >= NetRules_GetValue3(g) || alive == 0) {
    *result = on_score;
    return 1;
  }
  if (alive == 1) {
    *result = winners;
    return 1;
  }
  if (NetMatch_IsTimeUp(g) != 0) {
    *result = static_cast<u8>(on_score | kZoneTimeUp);
    return 1;
  }
  *result = winners;
  // An undecided round still reports the current leaders, as a bare mask without the score or tie
  // bits.
  return 0;
}

GAME_BODY(NetMode_EvalZoneTeam, s32, Ptr<u8> result) {
  NetStats_SumTeams(g);
  zone_clamp_team_values();
  const s32 target = NetRules_GetValue3(g);
  // Both teams may reach the target in the same frame, so the tally comparison picks the result,
  // not the order of the tests.
  if (g_NetMatchState->team_values[0] >= target || g_NetMatchState->team_values[1] >= target) {
    *result = static_cast<u8>(NetStats_ResultByTallyA(g));
    return 1;
  }
  const s32 a0 = NetStats_GetTeamAlive(g, 0), a1 = NetStats_GetTeamAlive(g, 1);
  // A team with nobody alive loses whatever the score: a0 = 0 and a1 = 2 give 2, team 1's win. If
  // both are wiped out, the tally decides.
  if (a0 == 0 || a1 == 0) {
    *result = a0 == 0 && a1 == 0 ? static_cast<u8>(NetStats_ResultByTallyA(g)) : (a0 == 0 ? 2 : 1);
    return 1;
  }
  const s32 h0 = NetStats_GetModeCounterD(g, 0), h1 = NetStats_GetModeCounterD(g, 1);
  if (h0 != 0 && h1 != 0) {
    // The time limit is looked at only while both counters are non-zero.
    if (NetMatch_IsTimeUp(g) != 0) {
      *result = static_cast<u8>(NetStats_ResultByTallyA(g) | kZoneTimeUp);
      return 1;
    }
    *result = static_cast<u8>(NetStats_ResultByTallyA(g) & 0x0F);
    // The provisional result keeps just the low four bits, so a tally result of 0x41 would be
    // reported as 1.
    return 0;
  }
  *result = h0 != 0 ? 1 : h1 != 0 ? 2 : static_cast<u8>(NetStats_ResultByTallyA(g));
  // With one counter at zero the round ends at once for the other team: h0 = 2 and h1 = 0 give 1.
  // With both at zero the tally decides.
  return 1;
}
