// Score battle (mode 0) and kill race (mode 1): plain aerial combat, each player for himself or
// in two teams. The round is decided by NetMode_EvalRound; with team play (rules byte +1 exactly 1)
// the host mirrors the teams' players in play (score battle) or kills (kill race) into the team
// bytes, before and after each frame step.
#include "game/multiplayer/modes/modes.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"

namespace {

constexpr f32 kCombatFade = 30.0f;  // chosen fade-in duration, in 60 Hz ticks (half a second)

Ptr<NetRules> combat_rules(Game g) { return Ptr<NetRules>(NetRules_Get(g)); }

void combat_spawns(Game g, ObjectP) {
  NetMatch_SpawnRuleUnits(g);
  if (combat_rules(g)->team == 0)
    NetMatch_PlaceOnCircle(g);
  else
    NetMatch_PlaceStartPositions(g);
}

void combat_round_start(Game, ObjectP) { *g_NetTargetReached = 0; }

void combat_mirror_teams(Game g) {
  const Ptr<NetRules> rules = combat_rules(g);
  if (rules->team != 1) return;
  for (s32 t = 0; t < 2; ++t)
    *NetMatch_TeamBytePtr(g, t) =
        static_cast<u8>(rules->mode == kNetModeScore ? NetStats_GetTeamAlive(g, t) : NetStats_GetTeamKills(g, t));
}

void combat_host_play(Game g, ObjectP task) {
  combat_mirror_teams(g);
  NetMatch_HostFrame(g, task, FnPtr<NetRoundEvaluator>(NetMode_EvalRound));
  combat_mirror_teams(g);
  NetMatch_CheckTargetReached(g);
}

void combat_client_play(Game g, ObjectP task) {
  NetMatch_ClientFrame(g, task);
  NetMatch_CheckTargetReached(g);
}

constexpr NetModeScreenSteps kCombatHost{true,   true, kCombatFade, combat_spawns, combat_round_start, combat_host_play,
                                         nullptr};
constexpr NetModeScreenSteps kCombatClient{
    false, true, kCombatFade, combat_spawns, combat_round_start, combat_client_play, nullptr};

}  // namespace

GAME_BODY(NetMode_CombatHostScreen, s32, ObjectP task, u8 message, s32) {
  return net_mode_screen(g, kCombatHost, task, message);
}

GAME_BODY(NetMode_CombatClientScreen, s32, ObjectP task, u8 message, s32) {
  return net_mode_screen(g, kCombatClient, task, message);
}
