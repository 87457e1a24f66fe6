// The session compaction: when members no longer take part, the remaining players move down to
// indices 0, 1, 2 ... in every per-player table, the computer-controlled slots follow them and
// the freed slots take computer names. Host and clients run it alike from the shared
// not-taking-part flags.
#include <algorithm>

#include "game/libc/libc.h"
#include "game/multiplayer/results/results.h"
#include "game/multiplayer/setup/match_setup.h"

PROVISIONAL_STRING(k_NetDisplayNameFormat, "%s");

namespace {

constexpr u32 kNameBytes = 16;

NetPlayerP compaction_player(s32 i) { return g_NetMatch.ptr().at(&NetMatchBlock::players).begin() + i; }
Ptr<NetSessionMember> compaction_member(s32 i) { return g_NetSession.ptr().at(&NetSessionInfo::members).begin() + i; }

// Moves slot src's entries of the slot, aircraft and handicap blocks to slot dst.
void move_slot_tables(Game g, s32 src, s32 dst) {
  if (src == dst) return;
  const Ptr<NetSlotAssign> slots = g_NetSlots.ptr();
  const u32 entries = slots.at(&NetSlotAssign::entries).addr();
  libc::memcpy(g, Ptr<u8>(entries + 2 * static_cast<u32>(dst)), Ptr<const u8>(entries + 2 * static_cast<u32>(src)), 2);
  slots->names[dst] = slots->names[src];
  const Ptr<AircraftSelBlock> air = g_NetAircraftSel.ptr();
  libc::memcpy(g, air.at(&AircraftSelBlock::records).begin() + dst, air.at(&AircraftSelBlock::records).begin() + src,
               sizeof(NetAircraftRecord));
  air->names[dst] = air->names[src];
  const Ptr<NetHandicapBlock> hc = g_NetHandicap.ptr();
  libc::memcpy(g, hc.at(&NetHandicapBlock::records).begin() + dst, hc.at(&NetHandicapBlock::records).begin() + src,
               sizeof(HandicapRecord));
  hc->names[dst] = hc->names[src];
}

}  // namespace

GAME_BODY(Net_CompactSession, void) {
  const s32 old_count = std::clamp(g_NetSession->player_count, 1, kNetMaxPlayers);
  s32 count = 0;
  for (s32 i = 0; i < old_count; ++i) {
    if (compaction_member(i)->marked == 1) continue;
    ++count;
    compaction_player(i)->dropped = 0;
  }
  if (count == g_NetSession->player_count) return;

  const NetMatchP match = g_NetMatch.ptr();
  Net_RecvAll(g, match);
  s32 dst = 1;  // the host stays at index 0
  for (s32 src = 1; src < old_count; ++src) {
    if (compaction_member(src)->marked) {
      if (const u32 sock = match->player_socket[src]) AdhocPdp_Delete(g, AdhocPdpSocketP(sock));
      match->player_socket[src] = 0;
      continue;
    }
    if (src != dst) libc::memcpy(g, compaction_member(dst), compaction_member(src), sizeof(NetSessionMember));
    move_slot_tables(g, src, dst);
    if (match->local_slot == src) match->local_slot = static_cast<s8>(dst);
    const u32 sock = match->player_socket[src];
    match->player_socket[dst] = sock;
    NetPlayer_Init(g, compaction_player(dst), AdhocPdpSocketP(sock));
    if (sock) {
      const u32 slots = compaction_player(dst).at(&NetPlayerRecord::slots).addr();
      PdpSock_SetBuffers(g, AdhocPdpSocketP(sock), slots, slots + 256, 256);
      // The socket takes only its member's datagrams, by the MAC its member record holds: that
      // record is now at dst, and the record left at src may be the next member's, whose MAC
      // would refuse every datagram of this one.
      AdhocPdpSocketP(sock)->peer = compaction_member(dst).at(&NetSessionMember::mac).addr();
    }
    compaction_member(dst)->marked = 0;
    compaction_member(dst)->absent = 0;
    compaction_player(dst)->lost = 0;
    compaction_player(dst)->dropped = 0;
    ++dst;
  }
  match->lost_mask = 0;
  match->send[kPacketLostMask] = 0;
  for (s32 i = dst; i < old_count; ++i) compaction_player(i)->dropped = 1;

  for (s32 src = old_count; src < kNetSlots; ++src) move_slot_tables(g, src, dst++);
  for (s32 slot = dst, n = kNetSlots - dst; slot < kNetSlots; ++slot, ++n) {
    const u32 name = Net_GetDefaultSlotEntry(g, n);
    g_NetSlots->names[slot] = name;
    g_NetAircraftSel->names[slot] = name;
    g_NetHandicap->names[slot] = name;
  }

  g_NetSession->player_count = count;
  for (s32 i = 0; i < count; ++i) {
    GuestFrame frame(g);
    // A nickname from a peer may lack its zero: at most 8 characters go into the name.
    const Ptr<char> nickname = frame.alloc<char>(kNetNicknameChars + 4);
    guest_copy_str(nickname.addr(), compaction_member(i).at(&NetSessionMember::nickname).addr(), kNetNicknameChars + 1);
    libc::snprintf(g, Net_GetPlayerName(g, i), kNameBytes, k_NetDisplayNameFormat.ptr().begin(), nickname.addr());
  }
}
