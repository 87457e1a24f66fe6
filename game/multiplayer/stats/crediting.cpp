// The crediting routines: what a hit on the local aircraft, on another player's aircraft, on a
// ground unit or on a mission target moves between the scores, the exchange tallies, the kill
// and death counters and the rank points; the loss of the local aircraft; the team award.
#include "game/engine/objects/object_manager.h"
#include "game/hud/panels/panels.h"
#include "game/multiplayer/net_sync.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/multiplayer/stats/stats_internal.h"
#include "game/units/entity.h"

namespace {

using namespace net_stats;

constexpr s32 kFatalBonus = 300;  // a hit that destroys its victim
constexpr s32 kAircraftKillPoints = 300;
constexpr s32 kTeamAward = 600;     // shared among the team's players in play
constexpr u32 kFriendlyUnit = 0x4;  // the victim object's flag word (+140): a unit of the own side
constexpr u8 kConvoyMode = 5;
constexpr s32 kConvoySideLimit = 35, kConvoySideLimitWide = 54;  // the last entity id of side 0
constexpr u8 kWideConvoyStage = 6;

enum class Id { None, Player, Unit, Nobody };
// Entity ids: 0..3 the player aircraft, 4..15 units owned by a player, 16..93 units of nobody.
Id kind_of(s32 id) {
  if (id < 0 || id >= 94) return Id::None;
  if (id < 4) return Id::Player;
  return id < 16 ? Id::Unit : Id::Nobody;
}

struct Credit {
  bool counts = false;  // false: the victim had no hit points left, nothing happens
  bool fatal = false;
  s32 amount = 0;
  s32 bonus = 0;
};
// The damage up to the victim's hit points; a hit that takes them all is fatal.
Credit credit_of(s32 hp_before, s32 damage) {
  if (damage < hp_before) return {true, false, damage, 0};
  if (hp_before <= 0) return {};
  return {true, true, hp_before, kFatalBonus};
}

// The spawn record of an entity slot, 0 when none.
RecordP record_of(s32 id) {
  if (id < 0 || id >= kEntitySlots) return RecordP(0u);
  return g_EntitySlots[static_cast<u32>(id)]->record;
}
// The unit tally of a unit's spawn record (+204).
void add_tally(s32 id, s32 v) {
  if (const RecordP r = record_of(id)) *r.as<u8>().at<s32>(204) += v;
}
bool friendly_unit(s32 id) {
  const UnitP o = g_EntitySlots[static_cast<u32>(id)]->object;
  return o && (o.as<GameObject>()->frame_flags & kFriendlyUnit);
}
s32 owner_of(Game g, s32 id) { return NetMatch_GetIdOwner(g, id); }
void mark_hit(s32 bit) {
  if (in_slots(bit)) *g_PlayerAircraft.ptr().as<u8>().at<u8>(kFlightHitByMask) |= static_cast<u8>(1u << bit);
}
bool is_local(Game g, s32 id) { return id >= 0 && id == Net_GetLocalPlayer(g); }

}  // namespace

GAME_BODY(NetStats_OnPlayerDamaged, void, s32 hp_before, s32 attacker_slot, s32 damage) {
  if (!NetMatch_IsRunning(g)) return;
  const Credit c = credit_of(static_cast<s16>(hp_before), static_cast<s16>(damage));
  if (!c.counts) return;
  const s32 attacker = static_cast<s16>(attacker_slot);
  const s32 local = Net_GetLocalPlayer(g);
  NetStats_AddScore(g, local, -c.amount);
  switch (kind_of(attacker)) {
    case Id::Player:
      // The attacker's own score is credited on the attacker's machine.
      NetStats_AddExchange(g, attacker, -c.amount);
      mark_hit(attacker);
      if (c.fatal) NetStats_CountShotDownBy(g, attacker);
      break;
    case Id::Unit: {
      const s32 owner = owner_of(g, attacker);
      add_tally(attacker, c.amount + c.bonus);
      NetStats_AddExchange(g, owner, -c.amount);
      mark_hit(Net_GetLocalSlot(g));
      NetStats_AddScore(g, owner, c.amount + c.bonus);
      if (c.fatal) {
        NetStats_CountShotDownBy(g, owner);
        NetStats_IncKills(g, owner);
      }
      break;
    }
    case Id::Nobody:
      NetStats_AddExchange(g, kNetNoOwner, -c.amount);
      if (c.fatal) NetStats_CountShotDownBy(g, kNetNoOwner);
      break;
    case Id::None: break;
  }
}

GAME_BODY(NetStats_CreditNetAircraftHit, void, s32 victim, s32 hp_before, s32 attacker, s32 damage) {
  const Credit c = credit_of(static_cast<s16>(hp_before), static_cast<s16>(damage));
  if (!c.counts) return;
  attacker = static_cast<s16>(attacker);
  victim = static_cast<s16>(victim);
  if (is_local(g, attacker)) {
    if (g_NetRules->team != 0 && Net_GetPlayerTeam(g, attacker) == Net_GetPlayerTeam(g, victim)) return;
    NetStats_AddScore(g, attacker, c.amount);
    NetStats_AddExchange(g, victim, c.amount);
  } else if (kind_of(attacker) == Id::Unit) {
    add_tally(attacker, c.amount);
    NetStats_AddScore(g, owner_of(g, attacker), c.amount);
  }
}

GAME_BODY(NetStats_CreditGroundKill, void, s32 slot, s32 hp_before, s32 source_slot, s32 damage) {
  if (!NetMatch_IsRunning(g)) return;
  const s32 victim = static_cast<s16>(slot), attacker = static_cast<s16>(source_slot);
  const Id victim_kind = kind_of(victim);
  if (victim_kind != Id::Unit && victim_kind != Id::Nobody) return;
  const Credit c = credit_of(static_cast<s16>(hp_before), static_cast<s16>(damage));
  if (!c.counts) return;
  const bool attacker_unit = kind_of(attacker) == Id::Unit;

  if (victim_kind == Id::Unit) {
    const s32 victim_owner = owner_of(g, victim);
    if (attacker_unit) {
      const s32 owner = owner_of(g, attacker);
      add_tally(attacker, c.amount + c.bonus);
      NetStats_AddScore(g, owner, c.amount);
      if (c.fatal) NetStats_IncKills(g, owner);
    } else if (is_local(g, attacker) && !friendly_unit(victim)) {
      NetStats_AddScore(g, attacker, c.amount + c.bonus);
      NetStats_AddExchange(g, victim_owner, c.amount + c.bonus);
      if (c.fatal) {
        NetStats_IncKills(g, attacker);
        NetStats_CountVictim(g, victim_owner);
        NetStats_IncLifeGroundKills(g);
        NetStats_CreditRankPoints(g, victim_owner);
      }
    }
    if (c.fatal) NetStats_IncDeaths(g, victim_owner);
    add_tally(victim, -c.amount);
    NetStats_AddScore(g, victim_owner, -c.amount);
    return;
  }

  const bool convoy = g_NetRules->mode == kConvoyMode;
  if (attacker_unit) {
    add_tally(attacker, c.amount);
    NetStats_AddScore(g, owner_of(g, attacker), c.amount);
  } else if (is_local(g, attacker)) {
    if (friendly_unit(victim)) {
      if (convoy) {
        NetStats_AddScore(g, attacker, -c.amount);
        NetStats_AddExchange(g, kNetNoOwner, -c.amount);
      }
    } else {
      NetStats_AddScore(g, attacker, c.amount);
      NetStats_AddExchange(g, kNetNoOwner, c.amount);
      if (c.fatal) {
        NetStats_CountVictim(g, kNetNoOwner);
        NetStats_IncLifeGroundKills(g);
        NetStats_CreditRankPoints(g, kNetNoOwner);
      }
    }
  }
  if (convoy) {
    const s32 limit = g_NetRules->stage == kWideConvoyStage ? kConvoySideLimitWide : kConvoySideLimit;
    NetMode_ConvoyMarkLoss(g, victim <= limit ? 0 : 1);
  }
}

GAME_BODY(NetStats_CreditTargetKill, void, s32 slot, s32 hp_before, s32 source_slot, s32 damage) {
  if (!NetMatch_IsRunning(g)) return;
  if (!record_of(static_cast<s16>(slot))) return;
  const Credit c = credit_of(static_cast<s16>(hp_before), static_cast<s16>(damage));
  if (!c.counts) return;
  const s32 attacker = static_cast<s16>(source_slot);
  if (kind_of(attacker) == Id::Unit) {
    add_tally(attacker, c.amount);
    NetStats_AddScore(g, owner_of(g, attacker), c.amount);
  } else if (is_local(g, attacker)) {
    // The bonus of a fatal hit does not go to the score here.
    NetStats_AddScore(g, attacker, c.amount);
    NetStats_AddExchange(g, kNetNoOwner, c.amount);
    if (c.fatal) {
      NetStats_CountVictim(g, kNetNoOwner);
      NetStats_CreditRankPoints(g, kNetNoOwner);
      NetMatch_IncModeCounter(g);
    }
  }
}

GAME_BODY(NetStats_CreditNetAircraftKill, void, s32 victim, s32 killer) {
  victim = static_cast<s16>(victim);
  killer = static_cast<s16>(killer);
  if (kind_of(killer) == Id::Unit) {
    if (!NetMatch_IsRunning(g)) return;
    const s32 owner = owner_of(g, killer);
    add_tally(killer, kAircraftKillPoints);
    NetStats_AddScore(g, owner, kAircraftKillPoints);
    NetStats_IncKills(g, owner);
    return;
  }
  // A player's kill is credited on the killer's own machine; a team mate's earns nothing.
  if (!is_local(g, killer)) return;
  if (g_NetRules->team != 0 && Net_GetPlayerTeam(g, killer) == Net_GetPlayerTeam(g, victim)) return;
  NetStats_AddScore(g, killer, kAircraftKillPoints);
  NetStats_AddExchange(g, victim, kAircraftKillPoints);
  NetStats_IncKills(g, killer);
  NetStats_CountVictim(g, victim);
  NetStats_IncLifeAirKills(g);
  NetStats_CreditRankPoints(g, victim);
}

GAME_BODY(NetStats_OnPlayerLost, void) {
  if (!NetMatch_IsRunning(g)) return;
  const ObjectP a = *g_PlayerTransform;
  NetStats_AddScore(g, Net_GetLocalPlayer(g), a ? -a->hit_points : 0);
}

GAME_BODY(NetStats_ShareTeamAward, void, s32 team) {
  const s32 local = Net_GetLocalPlayer(g);
  const s32 count = std::clamp(member_count(), 0, kNetMaxPlayers);
  s32 n = 0;
  bool local_in_play = false;
  for (s32 l = 0; l < count; ++l) {
    if (Net_GetPlayerTeam(g, l) != team) continue;
    if (l != local && member_absent(l)) continue;
    if (!NetStats_HasLivesLeft(g, l)) continue;
    ++n;
    if (l == local) local_in_play = true;
  }
  if (n > 0 && local_in_play) NetStats_AddScore(g, local, kTeamAward / n);
}
