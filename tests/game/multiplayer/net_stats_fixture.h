// The statistics and results tests' fixture: a session of human members with this console at a
// chosen index, computer slots with teams, the match's functions faked (running flag, unit
// owners, life index, the side mark, the target count, the team words), the rules' life limit,
// and a rank table planted with chosen values.
#pragma once
#include <map>
#include <string>

#include "game/hud/panels/panels.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/net_sync.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/units/entity.h"
#include "tests/game/multiplayer/net_fixture.h"
#include "tests/game/multiplayer/net_task_fixture.h"

namespace net_test {

// Over the network layer's fixture, or over the task's (the results states).
template <typename Base>
class StatsFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    GameMachine& m = this->m;
    m.fake(NetMatch_IsRunning, [this](Game) { return running; });
    // Unit ids 4..15: two per player index 0..5 (id 4, 5 -> 0; 6, 7 -> 1; 8, 9 -> 2 ...).
    m.fake(NetMatch_GetIdOwner, [](Game, s32 id) { return (id - 4) / 2; });
    m.fake(NetMatch_GetLifeIndex, [this](Game, s32) { return life; });
    marks = &m.fake(NetMode_ConvoyMarkLoss);
    target_kills = &m.fake(NetMatch_IncModeCounter);
    m.fake(NetRules_GetLifeLimit, [this](Game) { return limit; });
    m.fake(NetMatch_TeamWordPtr, [](Game, s32 t) { return Ptr<s32>(kTeamWords + 4 * static_cast<u32>(t)); });
    session(2, 0);
    for (s32 s = 0; s < kNetSlots; ++s) set_team(s, 0);
    // Rank r needs 100 r points; factor 1 + r / 10; promotion message 700 + r.
    for (u32 r = 0; r < kNetRanks; ++r) {
      g_RankTable[r]->threshold = 100 * r;
      g_RankTable[r]->factor = 1.0f + static_cast<f32>(r) / 10.0f;
      g_RankTable[r]->promotion_mes = static_cast<s16>(700 + r);
    }
    const Ptr<RankPointTable> t = g_RankPointTable.ptr();
    for (s32 k = 0; k < 4; ++k) t->cpu_points[k] = static_cast<s16>(20 + k);
    t->nobody_points = 10;
    t->player_points = 50;
  }

  // count human members; this console is member local.
  void session(s32 count, s32 local) {
    g_NetSession->player_count = count;
    g_NetMatch->local_slot = static_cast<s8>(local);
  }
  // Team 0, 1 or -1 (no player in the slot).
  void set_team(s32 slot, s32 team) {
    u8& e = g_NetSlots->entries[slot][0];
    e = static_cast<u8>((e & 0x3F) | (team == 0 ? 0x00 : team == 1 ? 0x40 : 0xC0));
  }
  // A unit in an entity slot: its spawn record and object, with the object's flag word.
  void unit(s32 id, u32 flags = 0) {
    const u32 record = kUnitRecords + 256 * static_cast<u32>(id);
    const u32 object = kUnitObjects + 256 * static_cast<u32>(id);
    g_EntitySlots[static_cast<u32>(id)]->record = RecordP(record);
    g_EntitySlots[static_cast<u32>(id)]->object = UnitP(object);
    this->m.template poke<u32>(object + 140, flags);
  }
  s32 tally(s32 id) { return this->m.template peek<s32>(kUnitRecords + 256 * static_cast<u32>(id) + 204); }
  s32 team_word(s32 t) { return this->m.template peek<s32>(kTeamWords + 4 * static_cast<u32>(t)); }

  // Every counter of the record by name, with the rank points, the hit marks and four tallies.
  std::map<std::string, s64> snapshot() {
    std::map<std::string, s64> v;
    const NetStats& s = *g_NetStats;
    for (s32 i = 0; i < kNetOwners; ++i) {
      const std::string n = std::to_string(i);
      if (i < kNetSlots) {
        v["score" + n] = s.score[i];
        v["kills" + n] = s.kills[i];
        v["deaths" + n] = s.deaths[i];
      }
      v["victims" + n] = s.victims[i];
      v["shotby" + n] = s.shot_down_by[i];
      v["won" + n] = s.points_won[i];
      v["lost" + n] = s.points_lost[i];
    }
    for (s32 k = 0; k < kNetLives; ++k) {
      const std::string n = std::to_string(k);
      v["air" + n] = s.life_air_kills[k];
      v["ground" + n] = s.life_ground_kills[k];
      v["losses" + n] = s.life_losses[k];
    }
    v["victim_total"] = s.victim_total;
    v["shot_total"] = s.shot_down_total;
    v["rank_points"] = *g_NetRankPoints;
    v["hit_mask"] = this->m.template peek<u8>(g_PlayerAircraft.addr + 529);
    for (const s32 id : {6, 8, 20, 30}) v["tally" + std::to_string(id)] = tally(id);
    return v;
  }
  // The entries a call changed, with their new values.
  template <typename F>
  std::map<std::string, s64> changes(F call) {
    const auto before = snapshot();
    call();
    std::map<std::string, s64> out;
    for (const auto& [name, value] : snapshot()) {
      if (before.at(name) != value) out[name] = value;
    }
    return out;
  }

  static constexpr u32 kTeamWords = 0x08900000;
  static constexpr u32 kUnitRecords = 0x08910000;
  static constexpr u32 kUnitObjects = 0x08920000;

  s32 running = 1;
  s32 life = 0;
  s32 limit = -1;
  FakeCalls<s32>* marks = nullptr;
  FakeCalls<>* target_kills = nullptr;
};

using NetStatsTest = StatsFixture<NetTest>;
using NetResultsTest = StatsFixture<NetTaskTest>;

}  // namespace net_test
