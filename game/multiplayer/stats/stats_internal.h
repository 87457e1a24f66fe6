// What the statistics' sources share: the ownership rule, index bounds and the flight block's
// bytes the scoring reads.
#pragma once
#include <algorithm>

#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/stats/match_stats.h"

namespace net_stats {

// Bytes of the flight block (g_PlayerAircraft) the match scoring uses.
inline constexpr u32 kFlightExposure = 528;   // u8: non-zero while exposed
inline constexpr u32 kFlightHitByMask = 529;  // u8: bit k, player k hit the local aircraft lately
inline constexpr u32 kFlightHitTimers = 552;  // f32[4]: age of each hit mark
inline constexpr u32 kFlightLockTimer = 592;  // f32: age of the lock mark

// The rules' lives option that stands for no limit.
inline constexpr u8 kUnlimitedLivesOption = 4;

inline bool in_slots(s32 i) { return i >= 0 && i < kNetSlots; }
inline bool in_owners(s32 i) { return i >= 0 && i < kNetOwners; }
inline bool in_lives(s32 i) { return i >= 0 && i < kNetLives; }
inline bool in_teams(s32 i) { return i == 0 || i == 1; }

// The session's member count, the first word of the session block.
inline s32 member_count() { return g_NetSession->player_count; }
inline Ptr<NetSessionMember> session_member(s32 i) {
  return g_NetSession.ptr().at(&NetSessionInfo::members).begin() + std::clamp(i, 0, kNetMaxPlayers - 1);
}
inline bool member_absent(s32 i) { return session_member(i)->absent != 0; }

// This machine counts for its own player and for the computer-controlled slots.
inline bool counts_for_local(Game g, s32 i) {
  return in_slots(i) && (i == Net_GetLocalPlayer(g) || i >= member_count());
}
// The other human players' values come from their packets.
inline bool is_remote_human(Game g, s32 i) { return in_slots(i) && i < member_count() && i != Net_GetLocalPlayer(g); }

// The local player's current life, 0..3.
inline s32 local_life(Game g) { return std::clamp(NetMatch_GetLifeIndex(g, Net_GetLocalPlayer(g)), 0, kNetLives - 1); }

}  // namespace net_stats
