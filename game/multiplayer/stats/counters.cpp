// The statistics record: resets, the counters under the ownership rule, the setters for the
// other human players, the getters, the per-life counters, the hit-mark expiry, the per-frame
// scoring of the local aircraft, lives and the team totals.
#include <algorithm>

#include "game/engine/objects/object_manager.h"
#include "game/engine/timing/frame_timer.h"
#include "game/hud/panels/panels.h"
#include "game/multiplayer/match/match_state.h"
#include "game/libc/libc.h"
#include "game/multiplayer/net_sync.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/multiplayer/stats/stats_internal.h"

namespace {

using namespace net_stats;

// Fits a u32, whose top is 4,294,967,295, but not an s32. Code that reads the flight time has to
// keep it unsigned.
constexpr u32 kFlightTimeCap = 3600000000u;  // one hour in microseconds
// While either flag is set, the frame's time is dropped from the flight time.
constexpr u32 kNoFlightTime = PLS_DESTROYED | PLS_OUTSIDE_OUTER;
constexpr u32 kPenaltyState = PLS_OUTSIDE_INNER;
// Slots 0..3 use the bits 0x100, 0x200, 0x400 and 0x800.
constexpr u32 kLockBit = 0x100;        // << k: lock-on slot k is active
constexpr u32 kLockMark = 0x40000000;  // the lock mark of the state word
constexpr s32 kLastAircraftId = 15;    // unit ids 0..15 are aircraft

// An increment of a kill or death counter: 255 or more gives 252, so it never passes 255.
s16 bumped(s16 v) { return v >= 255 ? 252 : static_cast<s16>(v + 1); }

s32 clamp_score(s32 v) { return std::clamp(v, -kNetScoreCap, kNetScoreCap); }

// A scoring timer: one point per crossing of the threshold, the rest kept.
bool timer_crossed(Ptr<f32> timer, f32 delta, f32 threshold) {
  *timer += delta;
  // With a threshold of 60, a timer at 59.5 and a delta of 1 give 60.5: the call returns true and
  // leaves 0.5. Reaching the threshold exactly also counts. One call subtracts the threshold once,
  // so a very long frame still earns a single point and the excess stays for the next call.
  if (threshold > *timer) return false;
  *timer -= threshold;
  return true;
}

}  // namespace

// ---- resets -----------------------------------------------------------------------------------

GAME_BODY(NetStats_ResetScores, void) {
  // Clears the three score arrays only. Kills, deaths and tallies belong to
  // NetStats_ResetCounters, and the team totals are cleared by NetStats_SumTeams.
  const Ptr<NetStats> s = g_NetStats.ptr();
  libc::memset(g, s.at(&NetStats::score), 0, sizeof(NetStats::score));
  libc::memset(g, s.at(&NetStats::points_won), 0, sizeof(NetStats::points_won));
  libc::memset(g, s.at(&NetStats::points_lost), 0, sizeof(NetStats::points_lost));
}

// Zeroes one byte range, from victim_total up to but not including score (+8 to +108). It relies
// on the field order: a counter placed between the two is reset here, one placed elsewhere is not.
// Flight time, scores and the scoring timers keep their values.
GAME_BODY(NetStats_ResetCounters, void) {
  const Ptr<NetStats> s = g_NetStats.ptr();
  constexpr u32 from = offsetof(NetStats, victim_total), to = offsetof(NetStats, score);
  libc::memset(g, s.as<u8>() + from, 0, to - from);
}

// Both fields are set together. With an old sample left in place, the next scoring frame could add
// all the time since that sample to the new total.
GAME_BODY(NetStats_StartTimer, void) {
  g_NetStats->elapsed_us = 0;
  g_NetStats->last_sample_us = os::sceKernelGetSystemTimeLow(g);
}

// The rank points are a separate variable outside the record, so the other resets leave them
// alone.
GAME_BODY(NetStats_ResetRankPoints, void) { *g_NetRankPoints = 0; }

// ---- counters ---------------------------------------------------------------------------------

GAME_BODY(NetStats_IncKills, void, s32 player) {
  // The ownership test comes before the array access. The setters below use the opposite test, for
  // players whose numbers arrive from their own machines.
  if (counts_for_local(g, player)) g_NetStats->kills[player] = bumped(g_NetStats->kills[player]);
}
GAME_BODY(NetStats_IncDeaths, void, s32 player) {
  if (counts_for_local(g, player)) g_NetStats->deaths[player] = bumped(g_NetStats->deaths[player]);
}
GAME_BODY(NetStats_SetKills, void, s32 player, s16 value) {
  if (is_remote_human(g, player)) g_NetStats->kills[player] = value;
}
GAME_BODY(NetStats_SetDeaths, void, s32 player, s16 value) {
  if (is_remote_human(g, player)) g_NetStats->deaths[player] = value;
}
GAME_BODY(NetStats_SetScore, void, s32 player, s32 value) {
  if (is_remote_human(g, player)) g_NetStats->score[player] = value;
}
// The sum is taken in 64 bits so that a large delta cannot overflow before the clamp: 99990 plus
// 300 ends at 99999, and -99990 minus 300 at -99999.
GAME_BODY(NetStats_AddScore, void, s32 player, s32 delta) {
  if (!counts_for_local(g, player)) return;
  const s64 sum = static_cast<s64>(g_NetStats->score[player]) + delta;
  g_NetStats->score[player] = clamp_score(static_cast<s32>(std::clamp<s64>(sum, -kNetScoreCap, kNetScoreCap)));
}
// A player outside 0..7 reads as 0 here and in the next two getters, so the lives functions treat
// such an index as a player without deaths.
GAME_BODY(NetStats_GetScore, s32, s32 player) { return in_slots(player) ? g_NetStats->score[player] : 0; }
GAME_BODY(NetStats_GetKills, s32, s32 player) { return in_slots(player) ? g_NetStats->kills[player] : 0; }
GAME_BODY(NetStats_GetDeaths, s32, s32 player) { return in_slots(player) ? g_NetStats->deaths[player] : 0; }

// The sign selects the column. Losses are stored as negative numbers, so points_lost only falls,
// down to -99999, and points_won only rises, up to 99999; the two are never netted against each
// other.
GAME_BODY(NetStats_AddExchange, void, s32 owner, s32 amount) {
  if (!in_owners(owner) || amount == 0) return;
  if (amount > 0) {
    const s64 sum = static_cast<s64>(g_NetStats->points_won[owner]) + amount;
    g_NetStats->points_won[owner] = static_cast<s32>(std::min<s64>(sum, kNetScoreCap));
  } else {
    const s64 sum = static_cast<s64>(g_NetStats->points_lost[owner]) + amount;
    g_NetStats->points_lost[owner] = static_cast<s32>(std::max<s64>(sum, -kNetScoreCap));
  }
}
GAME_BODY(NetStats_GetPointsWon, s32, s32 owner) { return in_owners(owner) ? g_NetStats->points_won[owner] : 0; }
GAME_BODY(NetStats_GetPointsLost, s32, s32 owner) { return in_owners(owner) ? g_NetStats->points_lost[owner] : 0; }
GAME_BODY(NetStats_GetFlightTime, u32) { return g_NetStats->elapsed_us; }

// At 99 for an owner the function returns early, so the total stops growing for that owner too.
// Owner 8, the units of nobody, has its own tally but is left out of victim_total.
GAME_BODY(NetStats_CountVictim, void, s32 owner) {
  if (!in_owners(owner) || g_NetStats->victims[owner] >= kNetTallyCap) return;
  g_NetStats->victims[owner] += 1;
  if (owner < kNetSlots) g_NetStats->victim_total += 1;
}
// Unlike victim_total, this total includes owner 8.
GAME_BODY(NetStats_CountShotDownBy, void, s32 owner) {
  if (!in_owners(owner) || g_NetStats->shot_down_by[owner] >= kNetTallyCap) return;
  g_NetStats->shot_down_by[owner] += 1;
  g_NetStats->shot_down_total += 1;
}
GAME_BODY(NetStats_GetVictimTotal, s32) { return g_NetStats->victim_total; }
GAME_BODY(NetStats_GetShotDownTotal, s32) { return g_NetStats->shot_down_total; }
GAME_BODY(NetStats_GetVictimCount, s32, s32 owner) { return in_owners(owner) ? g_NetStats->victims[owner] : 0; }
GAME_BODY(NetStats_GetShotDownCount, s32, s32 owner) { return in_owners(owner) ? g_NetStats->shot_down_by[owner] : 0; }

// ---- per life ---------------------------------------------------------------------------------

GAME_BODY(NetStats_IncLifeAirKills, void) { g_NetStats->life_air_kills[local_life(g)] += 1; }
// Ground units of nobody raise this count as well, although NetStats_CreditGroundKill does not
// raise the player's kills for them.
GAME_BODY(NetStats_IncLifeGroundKills, void) { g_NetStats->life_ground_kills[local_life(g)] += 1; }
GAME_BODY(NetStats_IncLifeLosses, void) { g_NetStats->life_losses[local_life(g)] += 1; }
GAME_BODY(NetStats_GetLifeAircraftKills, s32, s32 life) {
  return in_lives(life) ? g_NetStats->life_air_kills[life] : 0;
}
GAME_BODY(NetStats_GetLifeOtherKills, s32, s32 life) {
  return in_lives(life) ? g_NetStats->life_ground_kills[life] : 0;
}
GAME_BODY(NetStats_GetLifeLosses, s32, s32 life) { return in_lives(life) ? g_NetStats->life_losses[life] : 0; }

// ---- the flight block's marks and the per-frame scoring ----------------------------------------

GAME_BODY(NetStats_ExpireHitMarks, void, AircraftP block) {
  const f32 delta = *g_ft_delta_60HzTicks;
  const Ptr<u8> b = block.as<u8>();
  for (u32 k = 0; k < 4; ++k) {
    const Ptr<f32> timer = b.at<f32>(kFlightHitTimers + 4 * k);
    if (k_NetHitMarkLimit <= *timer) {
      *b.at<u8>(kFlightHitByMask) &= static_cast<u8>(~(1u << k));
      *timer = 0.0f;
    } else {
      *timer += delta;
    }
  }
  const Ptr<f32> lock = b.at<f32>(kFlightLockTimer);
  if (k_NetLockMarkLimit <= *lock) {
    block->state_flags &= ~kLockMark;
    *lock = 0.0f;
  } else {
    *lock += delta;
  }
}

GAME_BODY(NetStats_PlayerFrameScoring, void) {
  // The clock is read before anything else and the same value is stored at the end, so time spent
  // inside this function falls into the next frame's interval.
  const u32 now = os::sceKernelGetSystemTimeLow(g);
  if (NetMatch_IsRunning(g)) {
    const AircraftP a = g_PlayerAircraft.ptr();
    NetStats_ExpireHitMarks(g, a);
    const f32 delta = *g_ft_delta_60HzTicks;
    const f32 threshold = k_NetScoringThreshold;
    const s32 local = Net_GetLocalPlayer(g);
    const u32 flags = a->state_flags;
    const Ptr<NetStats> s = g_NetStats.ptr();

    // Two points are lost per threshold of time spent in this state. Leaving it discards the
    // partial time, so short visits do not add up.
    if (flags & kPenaltyState) {
      if (timer_crossed(s.at(&NetStats::penalty_timer), delta, threshold)) NetStats_AddScore(g, local, -2);
    } else {
      s->penalty_timer = 0.0f;
    }
    for (u32 k = 0; k < 4; ++k) {
      // The id stays -1 when the slot has no lock or its handle no longer yields an object.
      s32 id = -1;
      if (flags & (kLockBit << k)) {
        if (const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), a->lock_handles[k])) id = o->entity_slot;
      }
      // Each slot has its own timer, so four held locks earn four points per threshold.
      const Ptr<f32> timer = s.at(&NetStats::lock_timers).begin() + k;
      // The cast turns -1 into 65535, so this one comparison rejects both a missing target and an
      // id above 15, and restarts the timer.
      if (static_cast<u16>(id) > kLastAircraftId) {
        *timer = 0.0f;
      } else if (timer_crossed(timer, delta, threshold)) {
        NetStats_AddScore(g, local, 1);
      }
    }
    if (a.as<u8>().load<u8>(kFlightExposure) != 0) {
      if (timer_crossed(s.at(&NetStats::exposure_timer), delta, threshold)) NetStats_AddScore(g, local, -1);
    } else {
      s->exposure_timer = 0.0f;
    }
    if (!(flags & kNoFlightTime)) {
      const u32 last = s->last_sample_us;
      const u32 elapsed = now >= last ? now - last : 0xFFFFFFFFu - last + now;
      // Once the cap is reached the total stays there.
      if (s->elapsed_us <= kFlightTimeCap - 1) {
        // The sum is taken in 64 bits: a long frame near the cap stops at the cap, not past a wrap.
        const u64 sum = static_cast<u64>(s->elapsed_us) + elapsed;
        s->elapsed_us = static_cast<u32>(std::min<u64>(sum, kFlightTimeCap));
      }
    }
  }
  // Stored even when no match runs or the flight time is paused, so that the skipped interval is
  // not added later.
  g_NetStats->last_sample_us = now;
}

// ---- lives ------------------------------------------------------------------------------------

GAME_BODY(NetStats_HasLivesLeft, s32, s32 player) {
  // A negative limit means there is none: this function then answers 1 and NetStats_IsOut answers
  // 0.
  const s32 limit = NetRules_GetLifeLimit(g);
  if (limit < 0) return 1;
  return limit >= NetStats_GetDeaths(g, player) ? 1 : 0;
}

// Not the inverse of NetStats_HasLivesLeft. With a limit of 3, two deaths give 1 there and 0 here,
// three deaths give 1 in both, and four give 0 there and 1 here.
GAME_BODY(NetStats_IsOut, s32, s32 player) {
  const s32 limit = NetRules_GetLifeLimit(g);
  if (limit < 0) return 0;
  return NetStats_GetDeaths(g, player) >= limit ? 1 : 0;
}

// For the local player only. A result of 0 means either unlimited lives or none left, so a caller
// must check the lives option to tell them apart.
GAME_BODY(NetStats_GetLivesLeft, s32) {
  if (g_NetRules->lives == kUnlimitedLivesOption) return 0;
  return g_NetRules->lives - NetStats_GetDeaths(g, Net_GetLocalPlayer(g));
}

// ---- team totals ------------------------------------------------------------------------------

GAME_BODY(NetStats_SumTeams, void) {
  const Ptr<NetStats> s = g_NetStats.ptr();
  // Everything from team_score to the end of the record is rebuilt from zero, so repeated calls do
  // not accumulate. A field appended to the record would be cleared here too.
  constexpr u32 from = offsetof(NetStats, team_score);
  libc::memset(g, s.as<u8>() + from, 0, sizeof(NetStats) - from);
  const s32 count = g_NetSession->player_count;
  const s32 local = Net_GetLocalPlayer(g);
  for (s32 b = 0; b < kNetSlots; ++b) {
    const s32 team = Net_GetPlayerTeam(g, b);
    if (team < 0 || team > 1) continue;
    // Only slots below the player count are tested for absence; the slots above it are not session
    // members. The local player is never skipped as absent.
    if (b < count && b != local && member_absent(b)) continue;
    const bool in_play = NetStats_HasLivesLeft(g, b) != 0;
    if (in_play) {
      s->team_in_play[team] += 1;
      if (b < count) s->team_humans_in_play[team] += 1;
    }
    const s32 score = NetStats_GetScore(g, b);
    // A player out of lives no longer brings a positive score to the team, but a negative one
    // still counts: 500 adds nothing, -500 is subtracted. Kills and deaths are added either way.
    if (in_play || score < 0) s->team_score[team] += score;
    s->team_kills[team] += NetStats_GetKills(g, b);
    s->team_deaths[team] += NetStats_GetDeaths(g, b);
  }
  *NetMatch_TeamWordPtr(g, 0) = s->team_score[0];
  *NetMatch_TeamWordPtr(g, 1) = s->team_score[1];
}

// This and the other team getters return what the last NetStats_SumTeams left; later score changes
// do not show until it runs again.
GAME_BODY(NetStats_GetTeamScore, s32, s32 team) { return in_teams(team) ? g_NetStats->team_score[team] : 0; }
GAME_BODY(NetStats_GetTeamDeaths, s32, s32 team) { return in_teams(team) ? g_NetStats->team_deaths[team] : 0; }
GAME_BODY(NetStats_GetTeamKills, s32, s32 team) { return in_teams(team) ? g_NetStats->team_kills[team] : 0; }
GAME_BODY(NetStats_GetTeamAlive, s32, s32 team) { return in_teams(team) ? g_NetStats->team_in_play[team] : 0; }
GAME_BODY(NetStats_GetModeCounterD, s32, s32 team) {
  return in_teams(team) ? g_NetStats->team_humans_in_play[team] : 0;
}

// Compares the stored totals without summing them, so NetStats_SumTeams has to run first for a
// current result.
GAME_BODY(NetStats_ResultByTallyA, s32) {
  const s32 a = g_NetStats->team_score[0], b = g_NetStats->team_score[1];
  return a > b ? 0x21 : (b > a ? 0x22 : 0x13);
}
