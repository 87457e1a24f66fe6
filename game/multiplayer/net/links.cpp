// The match block: one datagram link per session member, the per-frame receive with its
// sequence tracking and timeouts, the lost mask the host decides and the clients adopt, the
// packet every console broadcasts every second frame, and the waits in which the host collects
// answers and a client watches the host's packet.
#include "game/hud/hud.h"
#include "game/libc/libc.h"
#include "game/multiplayer/net/net_blocks.h"

namespace {

constexpr s32 kStaticInitialise = 1;
constexpr s32 kStaticPriority = 0xFFFF;

constexpr u8 kFirstMatchPort = 16;  // member i's datagrams arrive on port 16 + i
// Each player record holds two such slots back to back: slot 0 at offset 0 and slot 1 at offset
// 256. NetMatch_OpenLinks and NetPlayer_Receive both compute the second slot's address from this
// value.
constexpr s16 kSlotBytes = 256;
// These three limits count calls of NetPlayer_Receive without a new packet. The silence count
// stops at kSilenceMax, which must stay above kLostAfter or a silent player could never be
// declared lost.
constexpr s16 kLateAfter = 30;
constexpr s16 kLostAfter = 149;
constexpr s16 kSilenceMax = 150;

constexpr s8 kNoLocalSlot = -1;

// The session's member count as an index bound of the four-entry tables: a peer sends it, so
// it is held to 1..4.
s32 links_member_count(Game) { return std::clamp<s32>(g_NetSession->player_count, 1, kNetMaxPlayers); }

// Neither helper checks its index: i must be 0 to 3, which links_member_count ensures for the
// loops.
NetPlayerP player_of(NetMatchP match, s32 i) { return match.at(&NetMatchBlock::players).begin() + i; }
AdhocPdpSocketP socket_of(NetMatchP match, s32 i) { return match.at(&NetMatchBlock::sockets).begin() + i; }

// lost comes from silence or a leave packet, dropped also from a wait that gave up on the player.
// NetPlayer_Init clears both.
bool gone(NetPlayerP p) { return p->lost || p->dropped; }

// The datagram a player's record holds as its newest.
u8 last_byte(NetPlayerP p, u32 offset) { return ::load<u8>(p->last + offset); }

// A wait that has not completed counts the countdown down while it is above 0: true when it
// has run out.
bool countdown_ran_out(NetMatchP match) {
  // A countdown of 2 gives false on the first call and true on the second, then stays 0 and true.
  // The -1 set by NetMatch_ResetLinks is neither lowered nor equal to 0, so such a wait has no
  // time limit.
  if (match->reply_countdown > 0) match->reply_countdown = static_cast<s16>(match->reply_countdown - 1);
  return match->reply_countdown == 0;
}

// Leaves the sequence and lost mask bytes alone, since the send functions own them. The stored
// length includes the header; with payload 0 the old payload bytes stay in the buffer.
void fill_packet(Game g, Ptr<u8> packet, u8 type, u8 sub_type, u8 length, u32 payload) {
  packet[kPacketLength] = static_cast<u8>(length + kPacketHeader);
  packet[kPacketType] = type;
  packet[kPacketSubType] = sub_type;
  // The send buffer holds 248 payload bytes behind the header.
  if (length && payload) guest_copy(packet.addr() + kPacketHeader, payload, length, kPacketPayloadMax);
}

}  // namespace

// ---- construction -----------------------------------------------------------------------------

GAME_BODY(NetMatchBlock_Construct, void, NetMatchP block) {
  for (s32 i = 0; i < kNetMaxPlayers; ++i) PdpSock_Construct(g, socket_of(block, i));
}

GAME_BODY(NetMatchBlock_Destruct, void, NetMatchP block) {
  for (s32 i = kNetMaxPlayers; i-- > 0;) PdpSock_Destruct(g, socket_of(block, i));
}

GAME_BODY(Net_StaticInit, void, s32 initialise, s32 priority) {
  // Any other priority makes the call do nothing; Net_FileCtor passes the matching pair.
  if (priority != kStaticPriority) return;
  const NetMatchP direct = NetMatchP(g_NetDirectSockets.addr);  // four socket records, as the match block starts
  if (initialise == kStaticInitialise) {
    // Passing the direct sockets as a match block holds only while construction and destruction
    // touch nothing but the four socket records at its start.
    NetMatchBlock_Construct(g, direct);
    NetMatchBlock_Construct(g, g_NetMatch.ptr());
  } else {
    NetMatchBlock_Destruct(g, g_NetMatch.ptr());
    NetMatchBlock_Destruct(g, direct);
  }
}

GAME_BODY(Net_FileCtor, void) { Net_StaticInit(g, kStaticInitialise, kStaticPriority); }

// ---- links ------------------------------------------------------------------------------------

GAME_BODY(NetMatch_ResetLinks, void, NetMatchP match) {
  // This also clears NET_SOCKETS_OPEN, without which Net_ClosePdp deletes nothing, so open links
  // have to be closed before a reset.
  match->flags = 0;
  match->lost_mask = 0;
  match->local_slot = kNoLocalSlot;
  match->reply_countdown = -1;
  libc::memset(g, match.at(&NetMatchBlock::player_socket), 0, sizeof(NetMatchBlock::player_socket));
  // A zero length in the send buffer keeps Net_SendPacket quiet until Net_SetPacket has filled it.
  libc::memset(g, match.at(&NetMatchBlock::send), 0, sizeof(NetMatchBlock::send));
}

// Every console opens one socket per member, itself included, on a port fixed by the member's
// index. A console sends from its own member's socket to that same port, so the others receive
// member 2 on port 18, for instance. The session's member order must therefore be the same
// everywhere.
GAME_BODY(NetMatch_OpenLinks, void, NetMatchP match) {
  GuestFrame frame(g);
  const Ptr<u8> own = frame.alloc<u8>(8);
  os::sceNetGetLocalEtherAddr(g, own.addr());
  match->local_slot = kNoLocalSlot;
  const s32 count = links_member_count(g);
  for (s32 i = 0; i < count; ++i) {
    const NetPlayerP player = player_of(match, i);
    const AdhocPdpSocketP sock = socket_of(match, i);
    const Ptr<u8> mac =
        (g_NetSession.ptr().at(&NetSessionInfo::members).begin() + i).at(&NetSessionMember::mac).begin();
    // The socket keeps the address of the member's MAC, not a copy, and compares against it on
    // each receive, so the session's member list must stay in place while the links are open.
    AdhocPdp_Create(g, sock, static_cast<u16>(kFirstMatchPort + i), mac.addr(),
                    player.at(&NetPlayerRecord::slots).addr(), player.at(&NetPlayerRecord::slots).addr() + kSlotBytes,
                    kSlotBytes);
    NetPlayer_Init(g, player, sock);
    match->player_socket[i] = sock.addr();
    // The member with this console's own address gives the local slot; if none matches it stays -1
    // and Net_SendPacket sends nothing.
    if (libc::memcmp(g, mac, own, 6) == 0) match->local_slot = static_cast<s8>(i);
  }
  match->flags |= NET_SOCKETS_OPEN;
}

GAME_BODY(NetPlayer_Init, void, NetPlayerP player, AdhocPdpSocketP sock) {
  libc::memset(g, player.at(&NetPlayerRecord::slots), 0, sizeof(NetPlayerRecord::slots));
  player->silence = 0;
  // Net_SendPacket raises the sequence before sending, so the first packet after a reset carries 1
  // and differs from this 0.
  player->last_seq = 0;
  player->fresh = 0;
  player->missed = 0;
  player->late = 0;
  player->lost = 0;
  player->dropped = 0;
  // Points at a zeroed slot, so the newest packet can be read before one has arrived.
  player->last = player.at(&NetPlayerRecord::slots).addr();
  player->socket = sock.addr();
}

GAME_BODY(NetPlayer_Receive, s32, NetPlayerP player) {
  s32 changed = 0;
  player->fresh = 0;
  const s32 n = AdhocPdp_Recv(g, AdhocPdpSocketP(player->socket));
  // 1 and 2 name the slot with the newest packet; 0 or an error leaves the record on the packet it
  // had. The same slot can be reported again without new data, so the sequence below decides
  // whether the packet is new.
  if (n == 1 || n == 2) {
    player->last = player.at(&NetPlayerRecord::slots).addr() + static_cast<u32>(kSlotBytes) * static_cast<u32>(n - 1);
    const u8 seq = last_byte(player, kPacketSequence);
    if (seq != player->last_seq) {
      changed = 1;
      // The subtraction wraps in a byte: after 254, a packet numbered 1 gives 2 missed, namely 255
      // and 0.
      player->missed = static_cast<u8>(seq - player->last_seq - 1);
      player->last_seq = seq;
      player->fresh = 1;
      player->silence = 0;
      // A player who says goodbye is gone at once instead of after the silence limit.
      if (last_byte(player, kPacketType) == kPacketTypeLeave) {
        player->lost = 1;
        player->dropped = 1;
      }
    }
  }
  // The poll with a new packet leaves silence at 1, so the 31st silent poll marks the player late
  // and the 150th lost. late is worked out anew each time and ends with the next new packet, while
  // lost stays.
  player->late = player->silence > kLateAfter ? 1 : 0;
  if (player->silence > kLostAfter) player->lost = 1;
  if (player->silence < kSilenceMax) player->silence = static_cast<s16>(player->silence + 1);
  return changed;
}

GAME_BODY(NetPlayer_Flush, void, NetPlayerP player) {
  // Takes one waiting datagram off the socket; the slots are then zeroed so that a packet of the
  // previous phase is not read as an answer in the next.
  AdhocPdp_Discard(g, AdhocPdpSocketP(player->socket));
  libc::memset(g, player.at(&NetPlayerRecord::slots), 0, sizeof(NetPlayerRecord::slots));
}

GAME_BODY(Net_PollLinks, void, NetMatchP match) {
  if ((match->flags & (NET_SOCKETS_OPEN | NET_POLLING)) != (NET_SOCKETS_OPEN | NET_POLLING)) return;
  Net_PollPeers(g, match);
}

// The host builds the lost mask from its own records, and every other console takes over the byte
// in the host's packet, so that all agree on who is gone even if their own links differ.
GAME_BODY(Net_PollPeers, void, NetMatchP match) {
  const s32 local = match->local_slot;
  const s32 count = links_member_count(g);
  u8 mask = 0;
  for (s32 i = 0; i < count; ++i) {
    if (i == local) continue;
    const NetPlayerP player = player_of(match, i);
    NetPlayer_Receive(g, player);
    // Bit i stands for member i: with members 1 and 3 gone the mask is 10.
    if (local == 0 && gone(player)) mask |= static_cast<u8>(1u << i);
  }
  if (local != 0) {
    const NetPlayerP host = player_of(match, 0);
    // With the host gone its packet no longer counts, so the last known mask is kept and bit 0 is
    // added for the host itself.
    mask = gone(host) ? static_cast<u8>(match->lost_mask | 1u) : last_byte(host, kPacketLostMask);
  }
  // The change mark lasts for one poll only, so it has to be read before the next.
  match->flags &= static_cast<u8>(~NET_LOST_CHANGED);
  if (mask != match->lost_mask) match->flags |= NET_LOST_CHANGED;
  match->lost_mask = mask;
  os::sceKernelSetGPO(g, match->lost_mask);
}

GAME_BODY(Net_CountLostPlayers, s32, NetMatchP match) { return std::popcount(static_cast<u32>(match->lost_mask)); }

GAME_BODY(Net_IsPlayerLost, s32, NetMatchP match, s32 player) {
  // The mask on the shift keeps it defined for any index: -1 becomes bit 31, beyond the byte, and
  // reads as not lost.
  return (match->lost_mask >> (static_cast<u32>(player) & 31)) & 1;
}

// Opening the sockets alone starts no traffic: Net_PollLinks also waits for this flag, and
// Net_SendPacket for the one below.
GAME_BODY(Net_SetMatchFlag2, void, NetMatchP match) { match->flags |= NET_POLLING; }
GAME_BODY(Net_SetMatchFlag4, void, NetMatchP match) { match->flags |= NET_SENDING; }

// ---- the packet -------------------------------------------------------------------------------

GAME_BODY(Net_SendPacket, void, NetMatchP match) {
  if ((match->flags & (NET_SOCKETS_OPEN | NET_SENDING)) != (NET_SOCKETS_OPEN | NET_SENDING)) return;
  const Ptr<u8> packet = match.at(&NetMatchBlock::send).begin();
  if (packet[kPacketLength] == 0) return;
  const s32 local = match->local_slot;
  if (local < 0) return;  // no own socket to send from
  if (local == 0) packet[kPacketLostMask] = match->lost_mask;
  // Raised on every send even if the content is unchanged, because receivers take a repeated
  // number as silence. It wraps from 255 to 0, which the missed count allows for.
  packet[kPacketSequence] = static_cast<u8>(packet[kPacketSequence] + 1);
  const AdhocPdpSocketP sock(match->player_socket[local]);
  // Destination 0 makes AdhocPdp_Send broadcast.
  AdhocPdp_Send(g, sock, packet.addr(), packet[kPacketLength], sock->port, 0);
}

GAME_BODY(Net_SetPacket, void, NetMatchP match, u8 type, u8 sub_type, u8 length, u32 payload) {
  // Only fills the buffer; each later Net_SendPacket repeats this content until it is replaced.
  fill_packet(g, match.at(&NetMatchBlock::send).begin(), type, sub_type, length, payload);
}

// Sends at once, outside the match flags, with a packet buffer, sequence and sockets of its own.
// Without a local slot it uses socket 0.
GAME_BODY(Net_SendDirect, s32, u8 type, u8 sub_type, u8 length, u32 payload) {
  const Ptr<u8> packet = g_NetDirectPacket.ptr().begin();
  fill_packet(g, packet, type, sub_type, length, payload);
  packet[kPacketSequence] = static_cast<u8>(packet[kPacketSequence] + 1);
  const s32 local = std::clamp<s32>(g_NetMatch->local_slot, 0, kNetMaxPlayers - 1);
  const AdhocPdpSocketP sock = g_NetDirectSockets[local];
  return AdhocPdp_Send(g, sock, packet.addr(), packet[kPacketLength], sock->port, 0);
}

// ---- waits ------------------------------------------------------------------------------------

GAME_BODY(Net_SetPhase, void, NetMatchP match, s16 countdown) {
  const s32 local = match->local_slot;
  // The own bit is set from the start, since a console does not answer itself.
  match->answered = local >= 0 ? static_cast<u8>(1u << local) : 0;
  match->reply_countdown = countdown;
  const s32 count = links_member_count(g);
  for (s32 i = 0; i < count; ++i) {
    const NetPlayerP player = player_of(match, i);
    // Players already lost are given up as the phase begins, so it does not wait for them.
    if (i != local && player->lost) player->dropped = 1;
  }
}

GAME_BODY(Net_RecvAll, void, NetMatchP match) {
  const s32 count = links_member_count(g);
  for (s32 i = 0; i < count; ++i)
    if (i != match->local_slot) NetPlayer_Flush(g, player_of(match, i));
}

// Returns -1 when nobody else is left, 2 on a refusal, 1 when every present player has accepted,
// and 0 while waiting. Answers are counted afresh from the newest packets on each call, so a
// player must keep sending its answer until the others are in.
GAME_BODY(Net_HostCollectReplies, s32, NetMatchP match, u8 type, u8 accept, u8 refuse) {
  const s32 count = links_member_count(g);
  if (Net_CountLostPlayers(g, match) >= count - 1) return -1;
  const s32 local = match->local_slot;
  s32 answered = 0, refused = 0, absent = 0;
  u32 seen = local >= 0 ? 1u << local : 0;
  for (s32 i = 0; i < count; ++i) {
    if (i == local) continue;
    const NetPlayerP player = player_of(match, i);
    if (gone(player)) {
      ++absent;
      continue;
    }
    if (last_byte(player, kPacketType) != type) continue;
    const u8 sub = last_byte(player, kPacketSubType);
    if (sub != accept && sub != refuse) continue;
    if (sub == refuse) ++refused;
    ++answered;
    seen |= 1u << i;
  }
  // One refusal decides the result even if other players have not answered.
  if (refused > 0) return 2;
  // With four members and one absent, two answers complete the wait, as the host itself is not
  // counted.
  if (answered == count - absent - 1) return 1;
  if (countdown_ran_out(match)) {
    // Running out drops the silent players but still returns 0; the next call counts them as
    // absent and can then complete.
    for (s32 i = 0; i < count; ++i)
      if (i != local && !(seen & (1u << i))) player_of(match, i)->dropped = 1;
  }
  return 0;
}

GAME_BODY(NetHost_CollectAcks, s32, NetMatchP match, u8 type, u8 sub_type) {
  const s32 count = links_member_count(g);
  // Everybody else lost is said first, as the replies' wait says it: counted after the
  // acknowledgements, it could never be said (with every other player gone, none is missing),
  // and the host would go on alone.
  if (count > 1 && Net_CountLostPlayers(g, match) >= count - 1) return -1;
  const s32 local = match->local_slot;
  s32 acknowledged = 0, present = 0;
  for (s32 i = 0; i < count; ++i) {
    if (i == local) continue;
    const NetPlayerP player = player_of(match, i);
    if (gone(player)) continue;
    if (last_byte(player, kPacketType) == type && last_byte(player, kPacketSubType) == sub_type)
      match->answered |= static_cast<u8>(1u << i);
    // Unlike the replies' wait, an acknowledgement is remembered in answered until the next
    // Net_SetPhase, so a player may move on to another packet without losing it.
    if (match->answered & (1u << i)) ++acknowledged;
    ++present;
  }
  if (acknowledged == present) return 1;
  if (countdown_ran_out(match)) {
    for (s32 i = 0; i < count; ++i) {
      const NetPlayerP player = player_of(match, i);
      // The dropped players no longer count as present in the next call, which lets the wait
      // finish without them.
      if (i != local && !player->dropped && !(match->answered & (1u << i))) player->dropped = 1;
    }
  }
  return 0;
}

GAME_BODY(Net_CheckHostMessage, s32, NetMatchP match, u8 type, u8 accept, u8 refuse) {
  if (match->lost_mask & 1u) return -1;
  const s32 local = match->local_slot;
  // The host's mask can name this console itself; the session then goes on without it, which ends
  // the wait just as a lost host does.
  if (local >= 0 && (match->lost_mask & (1u << local))) return -1;
  const NetPlayerP host = player_of(match, 0);
  // While the host's packet has the expected type the countdown stands still, even if its sub type
  // is neither answer.
  if (last_byte(host, kPacketType) == type) {
    const u8 sub = last_byte(host, kPacketSubType);
    if (sub == accept) return 1;
    if (sub == refuse) return 2;
    return 0;
  }
  return countdown_ran_out(match) ? -1 : 0;
}

GAME_BODY(Net_ClosePdp, void, NetMatchP match) {
  if (!(match->flags & NET_SOCKETS_OPEN)) return;
  // Goes through all four sockets whatever the member count; AdhocPdp_Delete skips those with a
  // negative id.
  for (s32 i = 0; i < kNetMaxPlayers; ++i) AdhocPdp_Delete(g, socket_of(match, i));
  match->flags &= static_cast<u8>(~NET_SOCKETS_OPEN);
}

// Returns 0 when the match can start, 3 when no other player is present, and 2 when the team check
// finds a side empty. Member 0, the host, is never tested for being gone and is left out of
// present.
GAME_BODY(Net_CheckStartable, s32, s32 check_teams) {
  const NetMatchP match = g_NetMatch.ptr();
  const Ptr<NetSessionMember> members = g_NetSession.ptr().at(&NetSessionInfo::members).begin();
  const s32 count = links_member_count(g);
  s32 present = 0;
  for (s32 e = 0; e < count; ++e) {
    if (e == 0) {
      members[0].absent = 0;
    } else if (gone(player_of(match, e))) {
      members[e].absent = 1;
    } else {
      ++present;
    }
  }
  s32 result = present == 0 ? 3 : 0;
  if (check_teams && result == 0 && ::load<u8>(NetRules_Get(g) + 1) == 1) {
    s32 teams[2] = {0, 0};
    for (s32 e = 0; e < count; ++e) {
      if (members[e].absent) continue;
      const s32 team = Net_GetPlayerTeam(g, e);
      // Other team values count for neither side. Two players both on team 0 leave team 1 empty
      // and give 2.
      if (team == 0 || team == 1) ++teams[team];
    }
    if (teams[0] == 0 || teams[1] == 0) result = 2;
  }
  return result;
}
