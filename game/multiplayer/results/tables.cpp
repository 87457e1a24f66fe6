// The result tables: the local player's result line, and on the host the tables the result
// windows show: each slot's score, kills and state, the result order, the players' ranks and the
// team sums.
#include <algorithm>
#include <climits>

#include "game/multiplayer/results/results.h"
#include "game/multiplayer/setup/match_setup.h"

namespace {

// Upper limit for the kills and deaths of a result line. It is applied before the cast to s16, so
// a larger count can't wrap.
constexpr s16 kLineCap = 99;
constexpr u8 kKillRaceMode = 1;

Ptr<NetResults> tables_results() { return g_NetResults.ptr(); }
// The clamp keeps loops over the per-player arrays in bounds and gives at least one human, even
// when the session count reads 0.
s32 tables_human_count() { return std::clamp(g_NetSession->player_count, 1, kNetMaxPlayers); }

// One flag set to 1 is enough, whether it comes from the session's member record or from the
// match's player record.
bool member_gone(s32 i) {
  const NetPlayerP p = g_NetMatch.ptr().at(&NetMatchBlock::players).begin() + i;
  return g_NetSession->members[i].absent == 1 || p->lost == 1 || p->dropped == 1;
}

// Sorts order[from, to) by key, highest first; equal keys keep their order.
template <typename Key>
void sort_group(Ptr<NetResults> r, s32 from, s32 to, Key key) {
  // An insertion sort in place. The strict comparison makes it stable: scores 5, 9, 5 for slots 0,
  // 1, 2 give the order 1, 0, 2.
  for (s32 i = from + 1; i < to; ++i) {
    const s8 slot = r->order[i];
    s32 j = i - 1;
    while (j >= from && key(r->order[j]) < key(slot)) {
      r->order[j + 1] = r->order[j];
      --j;
    }
    r->order[j + 1] = slot;
  }
}

// Ranks of the human players down the order: equal values share a rank, the next lower value
// skips the shared places.
template <typename Key>
void rank_players(Ptr<NetResults> r, s32 places, Key key) {
  // Below any real value, so the first player counted takes rank 0. Ranks start at zero: 50, 50,
  // 30 become 0, 0, 2.
  s64 previous = INT64_MIN;
  s32 rank = 0, run = 0;
  const s32 humans = tables_human_count();
  for (s32 h = 0; h < places; ++h) {
    const s32 slot = r->order[h];
    // Computer slots are passed over without using up a rank.
    if (slot < 0 || slot >= humans) continue;
    const s64 v = key(slot);
    if (v < previous) {
      rank += run;
      run = 1;
    } else {
      run += 1;
    }
    r->rank[slot] = static_cast<u8>(rank);
    previous = v;
  }
}

}  // namespace

GAME_BODY(NetResults_StoreLocalLine, void) {
  // Fills just the local player's line. NetResults_Build later reads the lines of the human slots
  // from the same array.
  const s32 local = Net_GetLocalPlayer(g);
  if (local < 0 || local >= kNetMaxPlayers) return;
  const Ptr<NetResultLine> line = tables_results().at(&NetResults::lines).begin() + local;
  line->score = NetStats_GetScore(g, local);
  line->kills = static_cast<s16>(std::min<s32>(NetStats_GetVictimTotal(g), kLineCap));
  line->deaths = static_cast<s16>(std::min<s32>(NetStats_GetDeaths(g, local), kLineCap));
}

GAME_BODY(NetResults_Build, void) {
  const Ptr<NetResults> r = tables_results();
  const s32 humans = tables_human_count();
  const s32 limit = NetRules_GetLifeLimit(g);
  // Humans are taken from the stored lines, while the computer slots below are read straight from
  // the match statistics.
  for (s32 i = 0; i < humans; ++i) {
    const NetResultLine& line = r->lines[i];
    r->score[i] = line.score;
    r->kills[i] = line.kills;
    // A negative limit never puts a player out. With a limit of 2, the second death leaves the
    // player in play and the third puts him out.
    r->state[i] = (limit >= 0 && limit < line.deaths) ? kSlotOut : kSlotInPlay;
    // Comes last so that being gone overrides both other states.
    if (member_gone(i)) r->state[i] = kSlotGone;
  }
  for (s32 t = humans; t < kNetSlots; ++t) {
    // Score and kills are left as they were here, so the state must be checked before either is
    // used.
    if (Net_GetPlayerTeam(g, t) < 0) {
      r->state[t] = kSlotEmpty;
      continue;
    }
    r->score[t] = NetStats_GetScore(g, t);
    r->kills[t] = static_cast<s16>(NetStats_GetKills(g, t));
    r->state[t] = NetStats_HasLivesLeft(g, t) ? kSlotInPlay : kSlotOut;
  }

  // The order: in play, out, gone, without a player, each in slot order.
  s32 place = 0, in_play_end = 0, out_end = 0, counted = 0;
  for (const u8 group : {kSlotInPlay, kSlotOut, kSlotGone, kSlotEmpty}) {
    for (s32 s = 0; s < kNetSlots; ++s) {
      if (r->state[s] == group) r->order[place++] = static_cast<s8>(s);
    }
    // These marks are exclusive ends. An empty group gives an end equal to the one before, and its
    // sort then does nothing.
    if (group == kSlotInPlay) in_play_end = place;
    if (group == kSlotOut) out_end = place;
    if (group == kSlotGone) counted = place;
  }
  for (s32 h = place; h < kNetSlots; ++h) r->order[h] = -1;

  const auto by_score = [&](s32 slot) -> s64 { return r->score[slot]; };
  // Read as unsigned, the same way the player list shows the count.
  const auto by_kills = [&](s32 slot) -> s64 { return static_cast<u16>(r->kills[slot]); };
  // The two groups are sorted apart, so a player who is out stays below those in play however high
  // his score.
  sort_group(r, 0, in_play_end, by_score);
  sort_group(r, in_play_end, out_end, by_score);
  rank_players(r, counted, by_score);
  // Kill race without teams sorts again by kills on top of the score order. As the sort is stable,
  // score still decides the order at equal kills, but the new ranks compare kills alone.
  if (g_NetRules->mode == kKillRaceMode && g_NetRules->team == 0) {
    sort_group(r, 0, in_play_end, by_kills);
    sort_group(r, in_play_end, out_end, by_kills);
    rank_players(r, counted, by_kills);
  }

  if (g_NetRules->team == 1) {
    for (s32 t = 0; t < 2; ++t) {
      r->team_score[t] = 0;
      r->team_kills[t] = 0;
    }
    for (s32 s = 0; s < kNetSlots; ++s) {
      const u8 state = r->state[s];
      if (state != kSlotInPlay && state != kSlotOut) continue;
      const s32 team = Net_GetPlayerTeam(g, s);
      if (team != 0 && team != 1) continue;
      // A slot that is out adds its score only when it is negative: 500 in play with 300 and -50
      // out gives 450. Its kills count in full.
      if (state == kSlotInPlay || r->score[s] < 0) r->team_score[team] += r->score[s];
      r->team_kills[team] = static_cast<s16>(r->team_kills[team] + r->kills[s]);
    }
    for (s32 t = 0; t < 2; ++t) r->team_bytes[t] = *NetMatch_TeamBytePtr(g, t);
  }
}
