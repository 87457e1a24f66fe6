// The round evaluator that flag capture, convoy race and core assault share: the teams race to
// a target count (captures, arrivals, the enemy core destroyed), a score target ends the round
// early, and with humans of both teams in play the time limit ends it; the modes differ only in
// what they count.
#include <algorithm>

#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/modes/modes.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"

namespace {

constexpr s32 kModeEvalTeamValueLimit = 9999999;
constexpr u8 kModeEvalWin0 = 0x41, kModeEvalWin1 = 0x42, kModeEvalTimeUp = 0x80;
constexpr u8 kModeEvalOnlyTeam0 = 1, kModeEvalOnlyTeam1 = 2;
constexpr u8 kModeEvalProvisionalMask = 0x0F;

// The winner on the tie-break tallies, then on score.
u8 mode_eval_tie_break(Game g, const NetModeRoundTallies& t) {
  if (t.tie_break[0] == t.tie_break[1]) return static_cast<u8>(NetStats_ResultByTallyA(g));
  return t.tie_break[0] > t.tie_break[1] ? kModeEvalWin0 : kModeEvalWin1;
}

}  // namespace

s32 net_mode_eval_to_target(Game g, Ptr<u8> result, NetModeRoundTallies (*tallies)(Game g)) {
  NetStats_SumTeams(g);
  for (s32 t = 0; t < 2; ++t)
    g_NetMatchState->team_values[t] =
        std::clamp<s32>(g_NetMatchState->team_values[t], -kModeEvalTeamValueLimit, kModeEvalTeamValueLimit);
  const NetModeRoundTallies t = tallies(g);
  if (t.counted[0] >= t.target) {
    *result = t.counted[1] >= t.target ? static_cast<u8>(NetStats_ResultByTallyA(g)) : kModeEvalWin0;
    return 1;
  }
  if (t.counted[1] >= t.target) {
    *result = kModeEvalWin1;
    return 1;
  }
  const s32 score_target = NetRules_GetValue3(g);
  if (g_NetMatchState->team_values[0] >= score_target || g_NetMatchState->team_values[1] >= score_target) {
    *result = static_cast<u8>(NetStats_ResultByTallyA(g));
    return 1;
  }
  const s32 h0 = NetStats_GetModeCounterD(g, 0), h1 = NetStats_GetModeCounterD(g, 1);
  if (h0 != 0 && h1 != 0) {
    if (NetMatch_IsTimeUp(g) == 0) {
      *result = static_cast<u8>(NetStats_ResultByTallyA(g) & kModeEvalProvisionalMask);
      return 0;
    }
    *result = static_cast<u8>(mode_eval_tie_break(g, t) | kModeEvalTimeUp);
    return 1;
  }
  if (h0 != 0 || h1 != 0) {
    *result = h0 != 0 ? kModeEvalOnlyTeam0 : kModeEvalOnlyTeam1;
    return 1;
  }
  *result = mode_eval_tie_break(g, t);
  return 1;
}
