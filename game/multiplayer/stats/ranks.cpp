// Pilot ranks: the rank table's lookups, the rank points a match earns (per destroyed unit, the
// settlement by final placing, the time flown) and the saved list of opponents met.
#include "game/libc/libc.h"
#include "runtime/core/alx.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/multiplayer/stats/stats_internal.h"

namespace {

using namespace net_stats;

constexpr u32 kUsPerRankPoint = 500000;  // one point per half second flown
constexpr u32 kIdentityBytes = 14, kIdBytes = 8;
constexpr u8 kLevelBits = 0x3;

Ptr<const RankRecord> rank_record(u32 rank) { return g_RankTable.ptr().begin() + std::min<u32>(rank, kNetTopRank); }

// A member's 14 identity bytes (id and MAC) are in the opponent list.
bool ranks_listed(Game g, Ptr<const u8> identity) {
  bool any = false;
  for (u32 i = 0; i < kIdBytes; ++i) any = any || identity[i] != 0;
  if (!any) return false;  // an all-zero id is always new
  const Ptr<MpProgress> p = mp_progress();
  const s32 count = std::clamp<s32>(p->opponent_count, 0, kMpOpponents);
  for (s32 k = 0; k < count; ++k) {
    if (libc::memcmp(g, p.at(&MpProgress::opponents).begin() + k, identity, kIdentityBytes) == 0) return true;
  }
  return false;
}
Ptr<const u8> ranks_identity_of(s32 member) { return session_member(member).at(&NetSessionMember::profile_id).begin(); }
s32 bounded_members() { return std::clamp(member_count(), 1, kNetMaxPlayers); }

}  // namespace

GAME_BODY(Rank_FromPoints, s32, u32 total) {
  s32 rank = 0;
  for (u32 r = 1; r <= kNetTopRank; ++r) {
    if (rank_record(r)->threshold > total) break;
    rank = static_cast<s32>(r);
  }
  return rank;
}

GAME_BODY(Rank_GetThreshold, s32, u8 rank) {
  if (rank >= kNetTopRank) return -1;
  return static_cast<s32>(rank_record(rank + 1u)->threshold);
}

GAME_BODY(Rank_CanPromote, s32, u32 total, u8 rank) {
  if (rank >= kNetTopRank) return 0;
  return total >= rank_record(rank + 1u)->threshold ? 1 : 0;
}

GAME_BODY(Rank_GetPromotionMessage, s32, u8 rank) { return rank_record(rank)->promotion_mes; }

GAME_BODY(NetStats_GetRankPoints, s32) { return *g_NetRankPoints; }

GAME_BODY(NetStats_CreditRankPoints, void, s32 owner) {
  const Ptr<RankPointTable> t = g_RankPointTable.ptr();
  s32 points;
  if (owner >= 0 && owner < member_count() && owner < kNetMaxPlayers) {
    // A peer's rank byte picks a record only inside 0..20.
    const f32 factor = rank_record(session_member(owner)->rank)->factor;
    points = alx_trunc_w_s(static_cast<f32>(t->player_points) * factor);
  } else if (owner > kNetSlots - 1 || owner < 0) {
    points = t->nobody_points;
  } else {
    const NetSlotsP slots = NetSlotsP(NetSlots_Get(g));
    points = t->cpu_points[slots->entries[owner][0] & kLevelBits];
  }
  *g_NetRankPoints += points;
}

GAME_BODY(NetStats_SettleRankPoints, void, s32 placing, s32 members) {
  // One member (nobody left to play) reads the two-member row; the row and column stay in the table.
  const u32 row = static_cast<u32>(std::clamp(members, 2, kNetMaxPlayers) - 2);
  const u32 col = static_cast<u32>(std::clamp(placing, 0, kNetMaxPlayers - 1));
  const f32 factor = g_RankPointTable->settlement[row][col];
  *g_NetRankPoints = alx_trunc_w_s(static_cast<f32>(*g_NetRankPoints) * factor);
  NetStats_AddTimeRankPoints(g);
}

GAME_BODY(NetStats_AddTimeRankPoints, void) {
  *g_NetRankPoints += static_cast<s32>(g_NetStats->elapsed_us / kUsPerRankPoint);
}

GAME_BODY(NetStats_CountNewOpponents, s32) {
  const s32 local = Net_GetLocalPlayer(g);
  s32 fresh = 0;
  for (s32 i = 0; i < bounded_members(); ++i) {
    if (i != local && !ranks_listed(g, ranks_identity_of(i))) ++fresh;
  }
  return fresh;
}

GAME_BODY(NetStats_RecordOpponents, void) {
  const s32 local = Net_GetLocalPlayer(g);
  const Ptr<MpProgress> p = mp_progress();
  for (s32 i = 0; i < bounded_members(); ++i) {
    if (i == local) continue;
    const s32 count = std::clamp<s32>(p->opponent_count, 0, kMpOpponents);
    if (count >= kMpOpponents) return;
    if (ranks_listed(g, ranks_identity_of(i))) continue;
    libc::memcpy(g, p.at(&MpProgress::opponents).begin() + count, ranks_identity_of(i), kIdentityBytes);
    p->opponent_count = static_cast<s8>(count + 1);
  }
}
