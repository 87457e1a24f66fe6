// The lobby's matching event handlers and the client's host browser.
#include "game/multiplayer/front/lobby.h"

#include "game/libc/libc.h"

namespace {

constexpr u8 kAnnounceMagic[4] = {'H', 'O', 'S', 'T'};
constexpr s32 kMaxMisses = 5;
// Signed on purpose: opt_len is signed, and comparing it with an unsigned sizeof would turn a
// negative length into a huge one that passes the check.
constexpr s32 kSessionBytes = static_cast<s32>(sizeof(NetSessionInfo));
// Bounds the group name at both ends: the host sends this many bytes when it accepts a member, and
// the client copies at most this many.
constexpr s32 kGroupNameBytes = 8;

// A member count a peer may have set, as an index bound of the four-entry lists.
s32 bounded_count(s32 count) { return std::clamp<s32>(count, 1, kNetMaxPlayers); }

// No bounds check here; callers pass an index below kNetMaxPlayers.
Ptr<NetSessionMember> lobby_session_member(s32 i) {
  return g_NetSession.ptr().at(&NetSessionInfo::members).begin() + i;
}
Ptr<NetAnnounceEntry> lobby_member(s32 i) { return g_NetAnnounce.ptr().at(&NetAnnounce::entries).begin() + i; }

bool lobby_same_mac(Game g, u32 a, u32 b) { return libc::memcmp(g, Ptr<const void>(a), Ptr<const void>(b), 6) == 0; }

// Reads four bytes at the address without knowing the datagram's length, so a caller walking
// received data has to check that first.
bool lobby_is_announcement(Game g, u32 at) {
  for (u32 i = 0; i < 4; ++i)
    if (::load<u8>(at + i) != kAnnounceMagic[i]) return false;
  return true;
}

// A member's record and its lobby entry from the requester's MAC and identity.
void append_member(Game g, s32 n, u32 mac, Ptr<const NetIdentity> id) {
  const Ptr<NetSessionMember> m = lobby_session_member(n);
  libc::memcpy(g, m.at(&NetSessionMember::mac), Ptr<const void>(mac), 6);
  libc::memcpy(g, m.at(&NetSessionMember::profile_id), id, 14);
  guest_copy_str(m.at(&NetSessionMember::nickname), id.at(&NetIdentity::nickname).addr());
  m->rank = id->rank;
}

void append_lobby_member(Game g, s32 k, u32 mac, Ptr<const NetIdentity> id) {
  const Ptr<NetAnnounceEntry> e = lobby_member(k);
  libc::memcpy(g, e.at(&NetAnnounceEntry::mac), Ptr<const void>(mac), 6);
  libc::memcpy(g, e.at(&NetAnnounceEntry::profile_id), id, 14);
  guest_copy_str(e.at(&NetAnnounceEntry::nickname), id.at(&NetIdentity::nickname).addr());
  e->rank = id->rank;
}

// Member removal by the host: code 4 (lost) or 5 (left).
void remove_member(Game g, u32 code, u32 mac) {
  *g_NetJoinState = code;
  // With the session handed over, neither list changes any more; the event code is still set and
  // then returns to idle.
  if (*g_NetSessionHanded == 0) {
    const s32 count = bounded_count(g_NetSession->player_count);
    s32 i = 0;
    for (s32 k = 0; k < count; ++k) {
      // Compares the first six bytes of the record, so mac has to stay the first field of
      // NetSessionMember.
      if (lobby_same_mac(g, lobby_session_member(k).addr(), mac)) {
        i = k;
        break;
      }
    }
    // Index 0 means either that no member matched or that the match was the host's own record;
    // neither is removed.
    if (i != 0) {
      // Closes the gap so the list stays contiguous. With four members and i = 1, record 2 moves
      // to 1, record 3 to 2, and the count becomes 3.
      for (s32 k = i + 1; k < count; ++k)
        libc::memcpy(g, lobby_session_member(k - 1), lobby_session_member(k), sizeof(NetSessionMember));
      g_NetSession->player_count = count - 1;
      const s32 lobby_count = std::min<s32>(g_NetAnnounce->count, kNetMaxPlayers);
      // The announcement is closed up at the same index, not by a MAC search, so both lists must
      // keep their members in the same order.
      for (s32 k = i + 1; k < lobby_count; ++k)
        libc::memcpy(g, lobby_member(k - 1), lobby_member(k), sizeof(NetAnnounceEntry));
      // An announcement too short to hold entry i lost nothing, so its count stays.
      if (lobby_count > i) g_NetAnnounce->count = static_cast<u8>(lobby_count - 1);
    }
  }
  *g_NetJoinState = kLobbyIdle;
}

// A client's event from a host: the joined host (member 0) sets the code, another host is only
// forgotten.
void host_gone(Game g, u32 code, u32 mac) {
  if (!lobby_same_mac(g, lobby_session_member(0).addr(), mac)) return PeerTable_Remove(g, g_NetAdhoc.ptr(), mac);
  *g_NetJoinState = code;
}

// Gives a null entry outside the eight slots. It checks the array's bounds and not list->count, so
// callers compare the index with the count as well.
NetHostEntryP lobby_listed(NetHostListP list, s32 i) { return NetHostEntryP(i >= 0 && i < 8 ? list->entries[i] : 0); }

}  // namespace

// ---- host handlers ----------------------------------------------------------------------------

GAME_BODY(NetLobby_OnJoinRequest, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  *g_NetJoinState = kLobbyJoinRequest;
  const s32 n = g_NetSession->player_count;
  // A count below 1 means there is no host record at index 0, and a newcomer must never take that
  // place. A full session or one that is starting also refuses.
  if (n >= kNetMaxPlayers || n < 1 || *g_NetLobbyStarting != 0) {
    AdhocMatch_CancelTarget(g, g_NetAdhoc.ptr(), mac, 0, 0);
    return;
  }
  // The requester's identity, as far as its option data goes.
  GuestFrame frame(g);
  const Ptr<NetIdentity> identity = frame.alloc<NetIdentity>();
  // Short or absent option data leaves the remaining fields zero, and the requester is still
  // added.
  libc::memset(g, identity, 0, sizeof(NetIdentity));
  if (opt_len > 0 && opt) guest_copy(identity, opt, static_cast<u32>(opt_len));
  // The old count is the new member's index: with only the host present, n is 1, record 1 is
  // filled and the count becomes 2.
  append_member(g, n, mac, identity);
  g_NetSession->player_count = n + 1;
  // Capped at the last slot, so the write stays inside the four entries even if the announcement's
  // count is already 4.
  const s32 k = std::min<s32>(g_NetAnnounce->count, kNetMaxPlayers - 1);
  append_lobby_member(g, k, mac, identity);
  g_NetAnnounce->count = static_cast<u8>(k + 1);
  // The acceptance carries the group name as option data, which NetLobby_OnAccepted stores on the
  // client.
  AdhocMatch_SelectTarget(g, g_NetAdhoc.ptr(), mac, kGroupNameBytes,
                          g_NetSession.ptr().at(&NetSessionInfo::group_name).addr());
  *g_NetJoinState = kLobbyIdle;
}

GAME_BODY(NetLobby_OnMemberLinked, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  *g_NetJoinState = kLobbySessionFixed;
}
GAME_BODY(NetLobby_HostIgnoreA, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {}
GAME_BODY(NetLobby_HostIgnoreB, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {}
GAME_BODY(NetLobby_HostIgnoreC, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {}
GAME_BODY(NetLobby_OnMemberLost, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  remove_member(g, kLobbyLost, mac);
}
GAME_BODY(NetLobby_OnMemberLeft, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  remove_member(g, kLobbyLeft, mac);
}

// ---- client handlers --------------------------------------------------------------------------

GAME_BODY(NetLobby_ClientIgnoreHello, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {}

GAME_BODY(NetLobby_OnSessionFixed, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  // A shorter block is no session: the link ended without one.
  if (opt_len >= kSessionBytes && opt) {
    libc::memcpy(g, g_NetSession.ptr(), Ptr<const void>(opt), sizeof(NetSessionInfo));
    // The block replaces the whole session with a peer's bytes, so the count is forced into 1..4
    // before other code uses it as an index bound.
    g_NetSession->player_count = bounded_count(g_NetSession->player_count);
    // Terminates the nicknames of all four records, not just those below the count.
    for (s32 i = 0; i < kNetMaxPlayers; ++i) lobby_session_member(i)->nickname[kNetNicknameChars] = 0;
    *g_NetSessionHanded = 1;
  }
  *g_NetJoinState = kLobbySessionFixed;
}

GAME_BODY(NetLobby_OnRequestEnded, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  *g_NetJoinState = kLobbyRequestEnded;
}

GAME_BODY(NetLobby_OnAccepted, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  if (opt_len > 0 && opt)
    guest_copy(g_NetSession.ptr().at(&NetSessionInfo::group_name), opt,
               static_cast<u32>(std::min(opt_len, kGroupNameBytes)));
  // Records the accepting host as member 0; host_gone compares later departures with this address.
  libc::memcpy(g, lobby_session_member(0).at(&NetSessionMember::mac), Ptr<const void>(mac), 6);
  *g_NetJoinState = kLobbyAccepted;
}

GAME_BODY(NetLobby_OnClientEvent3, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  *g_NetJoinState = kLobbyLinked;
}
GAME_BODY(NetLobby_OnHostGoneA, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  host_gone(g, kLobbyLost, mac);
}
GAME_BODY(NetLobby_OnHostGoneB, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  host_gone(g, kLobbyLeft, mac);
}

// ---- the host browser -------------------------------------------------------------------------

GAME_BODY(NetBrowse_Build, s32, NetHostListP list) {
  libc::memset(g, list, 0, sizeof(NetHostList));
  PeerTable_Age(g, g_NetAdhoc.ptr());
  const NetHostEntryP hosts = PeerTable_Get(g, g_NetAdhoc.ptr());
  // The list keeps addresses into the peer table, not copies, so it has to be rebuilt after the
  // table ages.
  for (s32 i = 0; i < static_cast<s32>(kNetHostEntries); ++i)
    if (hosts[i].used == 1) list->entries[list->count++] = (hosts + i).addr();
  // Selects the first host by copying its entry, so its MAC is still known when the table slot
  // changes.
  if (list->count > 0)
    libc::memcpy(g, list.at(&NetHostList::selected), NetHostEntryP(list->entries[0]), sizeof(NetHostEntry));
  return list->count > 0;
}

// Rebuilds the rows and keeps the cursor on the selected host by its MAC. If the selected host was
// in row 2 and the host in row 0 has aged out, the cursor becomes 1.
GAME_BODY(NetBrowse_Refresh, s32, NetHostListP list) {
  PeerTable_Age(g, g_NetAdhoc.ptr());
  list->count = 0;
  bool found = false;
  const NetHostEntryP hosts = PeerTable_Get(g, g_NetAdhoc.ptr());
  for (s32 i = 0; i < static_cast<s32>(kNetHostEntries); ++i) {
    if (!hosts[i].used) continue;
    if (lobby_same_mac(g, (hosts + i).addr(), list.at(&NetHostList::selected).addr())) {
      found = true;
      list->cursor = list->count;
    }
    list->entries[list->count++] = (hosts + i).addr();
  }
  // If the selected host is gone but the cursor's row still exists, the cursor stays there and now
  // points at another host.
  if (found || list->cursor < list->count) return 1;
  if (list->count >= 1) {
    // The cursor was past the end: cursor 3 with two hosts left becomes 1.
    list->cursor = list->count - 1;
    return 1;
  }
  return 0;
}

GAME_BODY(NetBrowse_Read, s32, NetHostListP list) {
  NetBrowse_Refresh(g, list);
  const u32 state = *g_NetJoinState;
  // While joining, the selected host is read even if it has dropped out of the list.
  const bool joining = state == kLobbyAccepted || state == kLobbyLinked;
  const NetHostEntryP under_cursor = lobby_listed(list, list->cursor);
  if (!((list->count > 0 && under_cursor) || joining)) return list->count > 0;

  const Ptr<u8> selected_mac = list.at(&NetHostList::selected).at(&NetHostEntry::mac).begin();
  // Outside a join the selection follows the cursor, which the refresh may have left on another
  // host. During a join the MAC must stay that of the host being joined.
  if (!joining) libc::memcpy(g, selected_mac, under_cursor.at(&NetHostEntry::mac), 6);
  const AdhocPdpBufP lobby = g_NetLobbyPdp.ptr();
  const s32 kept = AdhocPdpBuf_RecvAll(g, lobby, selected_mac.addr());

  // The kept datagrams lie back to back, each as long as it came (136 bytes from the game's
  // hosts); each that starts with the magic becomes the latest, copied with its own length (at
  // most the data area's 183 bytes) and nothing of an older one after it.
  const Ptr<u8> data = list.at(&NetHostList::selected).at(&NetHostEntry::data).begin();
  u32 at = lobby->buffer;
  // The length table has kAdhocPdpBufKept entries, so a larger count must not index past it.
  for (s32 k = 0; k < std::min(kept, kAdhocPdpBufKept); ++k) {
    const u32 length = *g_AdhocPdpBufLengths[k];
    // Stops at a datagram that would run past the written data: after one of 136 bytes, a second
    // of 136 needs write to be at least 272 past the buffer's start.
    if (at + length > lobby->write) break;
    if (length >= sizeof(kAnnounceMagic) && lobby_is_announcement(g, at)) {
      const u32 n = std::min<u32>(length, kNetHostDataBytes);
      libc::memset(g, data, 0, kNetHostDataBytes);
      guest_copy(list.at(&NetHostList::selected).at(&NetHostEntry::data), at, n);
      list->misses = 0;
    }
    // Advances past datagrams without the magic too, otherwise every later one would be read from
    // the wrong place.
    at += length;
  }

  if (!lobby_is_announcement(g, data.addr())) {
    // Tests the stored data, not this read's datagrams: once it holds an announcement, empty reads
    // add no misses. The sixth miss drops the host.
    if (++list->misses > kMaxMisses) {
      // Also forgets the host in the peer table, otherwise the next refresh would list it again.
      if (under_cursor) PeerTable_Remove(g, g_NetAdhoc.ptr(), under_cursor.at(&NetHostEntry::mac).addr());
      list->count -= 1;
      // Only a cursor left past the end needs a refresh now: removing row 2 of three leaves count
      // 2, and the refresh moves the cursor to 1.
      if (list->cursor >= list->count && !NetBrowse_Refresh(g, list)) return 0;
      list->misses = 0;
    }
  } else if (kept > 0) {
    GuestFrame frame(g);
    const Ptr<u8> own = frame.alloc<u8>(8);
    os::sceNetGetLocalEtherAddr(g, own.addr());
    const Ptr<NetAnnounce> packet = data.as<NetAnnounce>();
    const s32 count = std::min<s32>(packet->count, kNetMaxPlayers);
    // Stays -1 when the host's announcement doesn't include this console yet, and then no row is
    // marked.
    s32 own_index = -1;
    for (s32 k = 0; k < count; ++k) {
      if (lobby_same_mac(g, packet.at(&NetAnnounce::entries).addr() + sizeof(NetAnnounceEntry) * static_cast<u32>(k),
                         own.addr())) {
        own_index = k;
        break;
      }
    }
    NetUi_FillMemberRows(g, packet.at(&NetAnnounce::entries).begin(), count, own_index);
  }
  return list->count > 0;
}

GAME_BODY(NetBrowse_Prev, void, NetHostListP list) {
  const NetHostEntryP before = lobby_listed(list, list->cursor - 1);
  // The cursor stops at the first row and doesn't wrap.
  if (list->cursor <= 0 || !before) return;
  list->cursor -= 1;
  // The selection has to change before NetBrowse_Read, whose refresh places the cursor by the
  // selected MAC; moving the cursor alone would be undone there.
  libc::memcpy(g, list.at(&NetHostList::selected), before, sizeof(NetHostEntry));
  list->misses = 0;
  NetBrowse_Read(g, list);
}

GAME_BODY(NetBrowse_Next, void, NetHostListP list) {
  const NetHostEntryP after = lobby_listed(list, list->cursor + 1);
  // On the last row, or with an empty list, nothing moves. Slots from count onward may still hold
  // addresses from an earlier refresh, so the null check alone isn't enough.
  if (list->cursor >= list->count - 1 || !after) return;
  list->cursor += 1;
  libc::memcpy(g, list.at(&NetHostList::selected), after, sizeof(NetHostEntry));
  list->misses = 0;
  NetBrowse_Read(g, list);
}

// ---- the lobby socket record ----------------------------------------------------------------------

GAME_BODY(NetLobby_GetSocket, AdhocPdpBufP) { return g_NetLobbyPdp.ptr(); }
GAME_BODY(NetLobbySocket_Ctor, void, AdhocPdpBufP record) { record->id = -1; }
// Any other argument pair leaves the record untouched.
GAME_BODY(NetLobby_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise == 1 && priority == 0xFFFF) NetLobbySocket_Ctor(g, g_NetLobbyPdp.ptr());
}
GAME_BODY(NetLobby_GlobalCtor, void) { NetLobby_StaticInit(g, 1, 0xFFFF); }
