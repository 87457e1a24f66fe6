// Who has won a round of score battle or kill race, decided on the host: four evaluators (score
// or kills, single players or two teams) chosen by the rules; the computer units the rules ask
// for; the one-time radio message when the local player or team reaches the mode's target; two
// queries for the HUD; the static vector tables built at start-up.
#include <algorithm>
#include <climits>

#include "game/hud/panels/panels.h"
#include "game/multiplayer/match/match_state.h"
#include "game/mission/radio/radio_queue.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/units/slot_services.h"

namespace {

// Lies below any score or kill count expected in play, so the first candidate examined takes the
// lead and replaces the starting values.
constexpr s32 kEvalLowest = -2147483647;  // 0x80000001
constexpr s32 kEvalTeamValueLimit = 9999999;
constexpr s32 kEvalTargetMessage = 8300;
constexpr u32 kEvalThresholds = 8;

NetRulesP eval_rules(Game g) { return NetRulesP(NetRules_Get(g)); }

// A player takes part in a single-player evaluation when it is the local player or still in.
bool eval_candidate(Game g, s32 i) { return i == Net_GetLocalPlayer(g) || g_NetSession->members[i].absent == 0; }

// Keeps both team values within seven digits either way, so 12000000 becomes 9999999. The team
// evaluators call it right after NetStats_SumTeams and before they ask for a result.
void eval_clamp_team_values() {
  for (u32 k = 0; k < 2; ++k)
    g_NetMatchState->team_values[k] =
        std::clamp<s32>(g_NetMatchState->team_values[k], -kEvalTeamValueLimit, kEvalTeamValueLimit);
}

// Players or teams 0 to 7 fit; an index of 8 would be cut to 0 by the cast and leave no winner
// bit.
u8 eval_bit(s32 i) { return static_cast<u8>(1u << i); }

}  // namespace

// Returns 1 when the round is decided and 0 while it goes on. The result byte is written in both
// cases, since NetMatch_HostFrame publishes the current leaders on every frame.
GAME_BODY(NetMode_EvalRound, s32, Ptr<u8> out) {
  GuestFrame frame(g);
  const Ptr<u8> result = frame.alloc<u8>();
  *result = 0;
  const NetRulesP rules = eval_rules(g);
  const bool team = rules->team != 0;
  s32 decided = 0;
  if (rules->mode == 0)
    decided = team ? NetMode_EvalScoreTeam(g, result) : NetMode_EvalScoreSolo(g, result);
  else
    decided = team ? NetMode_EvalKillsTeam(g, result) : NetMode_EvalKillsSolo(g, result);
  *out = *result;
  return decided;
}

// Ranks by score, and by fewer deaths between equal scores. The endings are tested in a fixed
// order: nobody has lives left, one player has lives left, the score target is met, time is up.
GAME_BODY(NetMode_EvalScoreSolo, s32, Ptr<u8> out) {
  s32 best = kEvalLowest, best_deaths = -1, lives = 0, last = -1;
  bool tie = false;
  u8 winners = 0;
  for (s32 i = 0; i < Net_GetPlayerCount(g); ++i) {
    if (!eval_candidate(g, i)) continue;
    // Lives are counted apart from the ranking: a player without lives can still lead on score,
    // while last remembers the survivor for the case of a single one.
    if (NetStats_HasLivesLeft(g, i)) {
      ++lives;
      last = i;
    }
    const s32 s = NetStats_GetScore(g, i), d = NetStats_GetDeaths(g, i);
    if (s > best) {
      best = s;
      best_deaths = d;
      tie = false;
      winners = eval_bit(i);
    } else if (s == best) {
      // With scores 500, 500, 500 and deaths 2, 1, 1, player 0 leads first, player 1 replaces it
      // on fewer deaths, and player 2 ties with player 1, giving winners 0x06.
      if (d < best_deaths) {
        best_deaths = d;
        tie = false;
        winners = eval_bit(i);
      } else if (d == best_deaths) {
        tie = true;
        winners = static_cast<u8>(winners | eval_bit(i));
      }
    }
  }
  if (lives == 0) {
    *out = static_cast<u8>(winners | (tie ? kRoundDraw | kRoundByKills : kRoundByScore));
    return 1;
  }
  // The last player with lives wins whatever the scores are, so the ranking is ignored and no
  // reason flag is added.
  if (lives == 1) {
    *out = eval_bit(last);
    return 1;
  }
  if (best >= NetRules_GetValue3(g)) {
    *out = static_cast<u8>(winners | kRoundByScore | (tie ? kRoundDraw : 0));
    return 1;
  }
  if (NetMatch_IsTimeUp(g)) {
    *out = static_cast<u8>(winners | kRoundTimeUp | (tie ? kRoundDraw : kRoundByScore));
    return 1;
  }
  *out = winners;
  // The byte written for an undecided round holds just the leaders' bits, without reason or draw
  // flags.
  return 0;
}

// Keeps two rankings: kills with score and deaths as tie-breakers, then score alone. The kill
// target is tested before the score target, and time comes last.
GAME_BODY(NetMode_EvalKillsSolo, s32, Ptr<u8> out) {
  const s32 count = Net_GetPlayerCount(g);
  s32 best_kills = kEvalLowest, best_score = kEvalLowest, best_deaths = INT_MAX;
  bool tie = false;
  u8 winners = 0;
  for (s32 i = 0; i < count; ++i) {
    if (!eval_candidate(g, i)) continue;
    const s32 k = NetStats_GetKills(g, i), s = NetStats_GetScore(g, i), d = NetStats_GetDeaths(g, i);
    // More kills win outright; equal kills go to the higher score, and equal scores to fewer
    // deaths. Only a match in all three makes a tie.
    const bool single = k > best_kills || (k == best_kills && (s > best_score || (s == best_score && d < best_deaths)));
    if (single) {
      best_kills = k;
      best_score = s;
      best_deaths = d;
      tie = false;
      winners = eval_bit(i);
    } else if (k == best_kills && s == best_score && d == best_deaths) {
      tie = true;
      winners = static_cast<u8>(winners | eval_bit(i));
    }
  }
  if (best_kills >= NetRules_GetValue12(g)) {
    *out = static_cast<u8>(winners | kRoundByKills | (tie ? kRoundDraw : 0));
    return 1;
  }
  // The score ranking counts every player of the session, absent ones too.
  s32 best2 = kEvalLowest;
  bool tie2 = false;
  u8 winners2 = 0;
  for (s32 i = 0; i < count; ++i) {
    const s32 s = NetStats_GetScore(g, i);
    if (s > best2) {
      best2 = s;
      tie2 = false;
      winners2 = eval_bit(i);
    } else if (s == best2) {
      tie2 = true;
      winners2 = static_cast<u8>(winners2 | eval_bit(i));
    }
  }
  if (best2 >= NetRules_GetValue3(g)) {
    *out = static_cast<u8>(winners2 | kRoundByScore | (tie2 ? kRoundDraw : 0));
    return 1;
  }
  if (NetMatch_IsTimeUp(g)) {
    u8 r = 0;
    // A sole leader in the kill ranking wins on time. If that ranking is tied, the score ranking
    // decides: players 0 and 1 level at 5 kills and 300 points lose to player 2 with 3 kills and
    // 400 points, so the winner bits are 0x04. If both are tied, the two groups of leaders share a
    // draw.
    if (!tie)
      r = static_cast<u8>(winners | kRoundByKills);
    else if (tie2)
      r = static_cast<u8>(winners | winners2 | kRoundDraw);
    else
      r = static_cast<u8>(winners2 | kRoundByScore);
    *out = static_cast<u8>(r | kRoundTimeUp);
    return 1;
  }
  *out = static_cast<u8>(winners | winners2);
  return 0;
}

// In the literal results 0x41 and 0x42 the low bits name the winner: bit 0 is team 0, bit 1 is
// team 1.
GAME_BODY(NetMode_EvalScoreTeam, s32, Ptr<u8> out) {
  NetStats_SumTeams(g);
  eval_clamp_team_values();
  const u8 by_score = static_cast<u8>(NetStats_ResultByTallyA(g));
  // With both teams out, the score comparison decides; with team 0 alone out, team 1 wins. The
  // next test can therefore take team 0 to be alive.
  if (NetStats_GetTeamAlive(g, 0) == 0) {
    *out = NetStats_GetTeamAlive(g, 1) != 0 ? 0x42 : by_score;
    return 1;
  }
  if (NetStats_GetTeamAlive(g, 1) == 0) {
    *out = 0x41;
    return 1;
  }
  const s32 target = NetRules_GetValue3(g);
  // One test serves both teams, because the score comparison settles who is ahead even when both
  // pass the target in the same frame.
  if (NetStats_GetTeamScore(g, 0) >= target || NetStats_GetTeamScore(g, 1) >= target) {
    *out = by_score;
    return 1;
  }
  const bool humans0 = NetStats_GetModeCounterD(g, 0) != 0, humans1 = NetStats_GetModeCounterD(g, 1) != 0;
  // The clock matters only while both counters are non-zero. If one team's counter is zero the
  // round ends at once for the other team, and if both are zero the score comparison decides.
  if (humans0 && humans1) {
    if (NetMatch_IsTimeUp(g)) {
      *out = static_cast<u8>(by_score | kRoundTimeUp);
      return 1;
    }
    *out = static_cast<u8>(by_score & 0x0F);
    return 0;
  }
  *out = humans0 ? 1 : humans1 ? 2 : by_score;
  return 1;
}

GAME_BODY(NetMode_EvalKillsTeam, s32, Ptr<u8> out) {
  NetStats_SumTeams(g);
  eval_clamp_team_values();
  const u8 by_score = static_cast<u8>(NetStats_ResultByTallyA(g));
  const s32 target = NetRules_GetValue12(g);
  const s32 kills0 = NetStats_GetTeamKills(g, 0), kills1 = NetStats_GetTeamKills(g, 1);
  // Both teams can pass the kill target in the same frame; the score comparison then breaks the
  // deadlock instead of favouring team 0.
  if (kills0 >= target) {
    *out = kills1 >= target ? by_score : 0x41;
    return 1;
  }
  if (kills1 >= target) {
    *out = 0x42;
    return 1;
  }
  const s32 score_target = NetRules_GetValue3(g);
  if (NetStats_GetTeamScore(g, 0) >= score_target || NetStats_GetTeamScore(g, 1) >= score_target) {
    *out = by_score;
    return 1;
  }
  if (NetMatch_IsTimeUp(g)) {
    // On time, more kills win, so 12 against 9 gives 0x41 plus the time flag. Equal kills fall
    // back to the score comparison.
    const u8 r = kills0 == kills1 ? by_score : kills0 > kills1 ? 0x41 : 0x42;
    *out = static_cast<u8>(r | kRoundTimeUp);
    return 1;
  }
  *out = static_cast<u8>(by_score & 0x0F);
  // Masking with 0x0F keeps the leading team's bits and drops the reason flags, which belong to a
  // decided round.
  return 0;
}

GAME_BODY(NetMatch_SpawnRuleUnits, void) {
  const NetRulesP rules = eval_rules(g);
  const auto pair = [&](s32 a, s32 b) {
    Entity_SpawnSlot(g, a, 2, 1);
    Entity_SpawnSlot(g, b, 2, 1);
    Entity_SetSlotLevel(g, a, 1);
    Entity_SetSlotLevel(g, b, 1);
  };
  // Each count adds units in pairs six slots apart: units_b = 2 fills 16, 22, 17 and 23. A count
  // above 6 would run into the pair's second range, as 16 + 6 is already 22.
  for (s32 i = 0; i < rules->units_b; ++i) pair(16 + i, 22 + i);
  for (s32 i = 0; i < rules->units_a; ++i) pair(28 + i, 34 + i);
}

GAME_BODY(NetMatch_CheckTargetReached, void) {
  const NetRulesP rules = eval_rules(g);
  // The flag set at the end makes the message play once; later calls return here. Mode 0 has no
  // such message.
  if (rules->mode == 0 || *g_NetTargetReached == 1) return;
  const s32 v =
      rules->team != 0 ? *NetMatch_TeamBytePtr(g, Net_GetLocalTeam(g)) : NetStats_GetKills(g, Net_GetLocalPlayer(g));
  // The rule option indexes the game's threshold table: bounded to its entries.
  const u32 option = std::min<u32>(rules->option12, kEvalThresholds - 1);
  if (v < (*k_NetTargetThresholds)[option]) return;
  Radio_QueueMatchMessage(g, kEvalTargetMessage);
  *g_NetTargetReached = 1;
}

// Mode 1 gives the same value the kill evaluators use as their target; -1 tells the caller that
// the mode has no value to show.
GAME_BODY(NetMatch_QueryModeValue, s32) {
  switch (eval_rules(g)->mode) {
    case 1: return NetRules_GetValue12(g);
    case 4:
    case 5: return NetRules_GetValue11(g);
    default: return -1;
  }
}

GAME_BODY(NetMatch_GetTeamByte, s32, s32 team) { return *NetMatch_TeamBytePtr(g, team); }

GAME_BODY(NetSync_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise != 1 || priority != 0xFFFF) return;
  const f32 a = static_cast<f32>(k_NetStaticCoordA), b = static_cast<f32>(k_NetStaticCoordB),
            c = static_cast<f32>(k_NetStaticCoordC);
  const f32 entries[28][2] = {{a, a},                                                   // table 1
                              {a, b}, {b, a},                                           // table 2
                              {a, a}, {a, b}, {b, a},                                   // table 3
                              {a, a}, {a, b}, {b, a}, {b, b},                           // table 4
                              {a, a}, {a, b}, {b, a}, {a, c}, {c, a},                   // table 5
                              {a, a}, {a, b}, {b, a}, {b, b}, {a, c}, {c, a},           // table 6
                              {a, b}, {b, a}, {b, b}, {a, c}, {c, a}, {b, c}, {c, b}};  // table 7
  // Each pair goes into x and z, with y and w zero. The seven tables lie end to end and table n
  // has n entries, so it starts at n(n-1)/2: table 4 begins at index 6. Adding an entry shifts
  // every table after it.
  for (u32 k = 0; k < 28; ++k) (*g_NetStaticVectors)[k] = Vec4{entries[k][0], 0.0f, entries[k][1], 0.0f};
}

// Passes the one pair of arguments that NetSync_StaticInit accepts; with any other pair it returns
// without filling the vectors.
GAME_BODY(NetSync_StaticInitEntry, void) { NetSync_StaticInit(g, 1, 0xFFFF); }
