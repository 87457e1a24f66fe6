// The lobby's matching event handlers and the client's host browser.
#include "game/multiplayer/front/lobby.h"
#include "tests/game/multiplayer/net_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;

// Plays the host's side and the client's side of the lobby by calling the match event handlers
// directly, with the MAC and option data placed in machine memory. Refusals and acceptances are
// read from the recording fakes cancel and select.
class NetLobby : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    cancel = &m.fake(AdhocMatch_CancelTarget);
    select = &m.fake(AdhocMatch_SelectTarget);
    // The host itself as member 0 of both lists.
    g_NetSession->player_count = 1;
    // The session and the announcement keep separate member lists, so the host is seeded in both.
    // With a count of 1, the first join lands at index 1.
    std::copy_n(member_mac(0).begin(), 6, g_NetSession->members[0].mac);
    std::copy_n(member_mac(0).begin(), 6, g_NetAnnounce->entries[0].mac);
    g_NetAnnounce->count = 1;
  }
  // A join request from member_mac(i) whose identity carries the nickname.
  void join(s32 i, const std::string& nickname, s32 opt_len = 24) {
    // The identity is 24 bytes: filler 0x10 + i, the nickname from byte 14 and the rank in byte
    // 23. For i = 3 the profile id therefore starts with 0x13.
    const Mac mac = member_mac(i);
    m.poke_bytes(kMac, mac.data(), 6);
    std::vector<u8> id(24, static_cast<u8>(0x10 + i));
    std::fill(id.begin() + 14, id.begin() + 23, 0);
    // Up to nine characters are copied, so a long name fills bytes 14 to 22 without a terminator
    // and the handler has to cut it itself.
    std::copy_n(nickname.begin(), std::min<size_t>(nickname.size(), 9), id.begin() + 14);
    id[23] = static_cast<u8>(i);
    m.poke_bytes(kOpt, id.data(), id.size());
    // opt_len is passed apart from the 24 bytes written above, so a test can report a shorter
    // length while the remaining bytes still lie in memory.
    NetLobby_OnJoinRequest(g(), 1, kMatchEventRequest_, kMac, opt_len, kOpt);
  }
  static constexpr s32 kMatchEventRequest_ = 2;
  static constexpr u32 kMac = 0x08900000, kOpt = 0x08900100;
  FakeCalls<NetAdhocStateP, u32, s32, u32>* cancel = nullptr;
  FakeCalls<NetAdhocStateP, u32, s32, u32>* select = nullptr;
};

TEST_F(NetLobby, TheHostAdmitsThreeAndRefusesTheRest) {
  join(1, "One");
  // An admitted request leaves the state idle; kLobbyJoinRequest stays behind only when the
  // request is refused, as the fourth one below shows.
  EXPECT_EQ(*g_NetJoinState, kLobbyIdle);
  ASSERT_EQ(select->count(), 1u);
  // The acceptance hands over 8 bytes from session offset 148, which is 4 + 4 * 36, directly
  // behind the four member records.
  EXPECT_EQ((*select)[0], std::make_tuple(g_NetAdhoc.ptr(), kMac, 8, g_NetSession.addr + 148));
  join(2, "NicknameTooLong");
  join(3, "Three");
  EXPECT_EQ(g_NetSession->player_count, 4);
  EXPECT_EQ(g_NetAnnounce->count, 4);
  // Member records are 36 bytes from offset 4 with the nickname 20 bytes in, so member 2's name is
  // at 96. The announcement's entries are 32 bytes from offset 8 instead.
  EXPECT_EQ(m.peek_str(g_NetSession.addr + 4 + 36 * 2 + 20), "Nickname");  // cut at 8
  EXPECT_EQ(g_NetSession->members[2].rank, 2);
  EXPECT_EQ(g_NetSession->members[3].profile_id[0], 0x13);
  EXPECT_EQ(m.peek_str(g_NetAnnounce.addr + 8 + 32 * 3 + 20), "Three");

  join(4, "Four");  // full
  EXPECT_EQ(*g_NetJoinState, kLobbyJoinRequest);
  EXPECT_EQ(cancel->count(), 1u);
  // A refusal passes 0 where the acceptance passes its length of 8.
  EXPECT_EQ(std::get<2>((*cancel)[0]), 0);
  EXPECT_EQ(g_NetSession->player_count, 4);

  // Closed for the start: refused with room left.
  g_NetSession->player_count = 2;
  *g_NetLobbyStarting = 1;
  // The count was set back to 2, so the starting flag alone causes this refusal.
  join(2, "Late");
  EXPECT_EQ(cancel->count(), 2u);
  EXPECT_EQ(g_NetSession->player_count, 2);
}

TEST_F(NetLobby, AShortJoinRequestIsReadNoFurtherThanItsLength) {
  // A length of 16 covers identity bytes 0 to 15, and the nickname starts at 14. "cdefgh" and the
  // rank byte 1 are in memory but must not be read, hence the rank of 0.
  join(1, "Abcdefgh", 16);  // the nickname's first two bytes only
  EXPECT_EQ(m.peek_str(g_NetSession.addr + 4 + 36 + 20), "Ab");
  EXPECT_EQ(g_NetSession->members[1].rank, 0);
}

TEST_F(NetLobby, RemovingAMemberMovesBothListsUnlessTheSessionIsFixed) {
  join(1, "One");
  join(2, "Two");
  join(3, "Three");
  // The handlers find the member by the MAC at kMac. Removing the middle one shows that later
  // members close the gap: member 3 moves from index 3 to index 2 in both lists.
  m.poke_bytes(kMac, member_mac(2).data(), 6);
  NetLobby_OnMemberLost(g(), 1, 8, kMac, 0, 0);
  EXPECT_EQ(*g_NetJoinState, kLobbyIdle);
  EXPECT_EQ(g_NetSession->player_count, 3);
  EXPECT_EQ(g_NetAnnounce->count, 3);
  EXPECT_EQ(g_NetSession->members[2].mac[5], 3);
  EXPECT_EQ(g_NetAnnounce->entries[2].mac[5], 3);
  EXPECT_EQ(g_NetSession->members[0].mac[5], 0);

  // The host itself and an unknown MAC change nothing; neither does a fixed session.
  for (const s32 who : {0, 7}) {
    // MAC 0 is the host's own entry and MAC 7 is in neither list.
    m.poke_bytes(kMac, member_mac(who).data(), 6);
    NetLobby_OnMemberLeft(g(), 1, 10, kMac, 0, 0);
    EXPECT_EQ(g_NetSession->player_count, 3);
  }
  *g_NetSessionHanded = 1;
  // Member 1 is really present here, so only the handed flag can keep it in the list.
  m.poke_bytes(kMac, member_mac(1).data(), 6);
  NetLobby_OnMemberLeft(g(), 1, 10, kMac, 0, 0);
  EXPECT_EQ(g_NetSession->player_count, 3);
  EXPECT_EQ(g_NetSession->members[1].mac[5], 1);
}

TEST_F(NetLobby, TheClientTakesTheSessionTheAcceptanceAndTheHostsDeparture) {
  // A final list of 156 bytes; a peer's member count and nicknames bounded.
  std::vector<u8> block(156, 0x41);
  // The first four bytes are the member count, low byte first, here 9. The other 152 bytes are
  // 'A', so no nickname in the block has a terminator.
  block[0] = 9, block[1] = block[2] = block[3] = 0;
  m.poke_bytes(kOpt, block.data(), block.size());
  // The option pointer is valid, but the length of 0 decides: the state changes and no session is
  // taken. One byte short, 155, is turned down as well.
  NetLobby_OnSessionFixed(g(), 1, 5, kMac, 0, kOpt);  // no data: the link ended
  EXPECT_EQ(*g_NetJoinState, kLobbySessionFixed);
  EXPECT_EQ(*g_NetSessionHanded, 0u);
  NetLobby_OnSessionFixed(g(), 1, 5, kMac, 155, kOpt);
  EXPECT_EQ(*g_NetSessionHanded, 0u);
  NetLobby_OnSessionFixed(g(), 1, 5, kMac, 156, kOpt);
  EXPECT_EQ(*g_NetSessionHanded, 1u);
  // The count of 9 is bounded to the four records the session holds, and each name is ended after
  // eight characters.
  EXPECT_EQ(g_NetSession->player_count, 4);
  EXPECT_EQ(m.peek_str(g_NetSession.addr + 4 + 20), "AAAAAAAA");

  // Ten characters are offered, of which the group name takes eight. It fills its field, so the
  // check below builds the string with an explicit length.
  m.poke_str(kOpt, "GROUPNAMEX");
  m.poke_bytes(kMac, member_mac(5).data(), 6);
  NetLobby_OnAccepted(g(), 1, 6, kMac, 8, kOpt);
  EXPECT_EQ(*g_NetJoinState, kLobbyAccepted);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_NetSession->group_name), 8), "GROUPNAM");
  // The acceptance stores the sender's MAC as member 0. The host departure handlers below compare
  // against it.
  EXPECT_EQ(g_NetSession->members[0].mac[5], 5);

  // Another host's departure only forgets it; the joined host's sets the code.
  auto& removed = m.fake(PeerTable_Remove);
  // MAC 6 is not the joined host: it is removed from the peer table, and the accepted state stays.
  m.poke_bytes(kMac, member_mac(6).data(), 6);
  NetLobby_OnHostGoneB(g(), 1, 10, kMac, 0, 0);
  EXPECT_EQ(removed.count(), 1u);
  EXPECT_EQ(*g_NetJoinState, kLobbyAccepted);
  m.poke_bytes(kMac, member_mac(5).data(), 6);
  NetLobby_OnHostGoneA(g(), 1, 8, kMac, 0, 0);
  EXPECT_EQ(*g_NetJoinState, kLobbyLost);
  NetLobby_OnHostGoneB(g(), 1, 10, kMac, 0, 0);
  EXPECT_EQ(*g_NetJoinState, kLobbyLeft);
  NetLobby_OnRequestEnded(g(), 1, 4, kMac, 0, 0);
  EXPECT_EQ(*g_NetJoinState, kLobbyRequestEnded);
  NetLobby_OnClientEvent3(g(), 1, 7, kMac, 0, 0);
  EXPECT_EQ(*g_NetJoinState, kLobbyLinked);
}

// Drives the host browser on top of the real peer table and lobby socket; only the drawing of
// member rows is a recording fake.
class NetBrowser : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    rows = &m.fake(NetUi_FillMemberRows);
    g_NetLobbyPdp->id = -1;
    AdhocPdp_OpenLobby(g(), g_NetLobbyPdp.ptr(), 80, 0, g_NetLobbyRecvBuf.addr, 8192);
  }
  // Registers a host without option data. The table fills from its end, so the first host heard
  // takes entry 7, the next entry 6.
  void hear(s32 host) {
    m.poke_bytes(kMac, member_mac(host).data(), 6);
    PeerTable_Update(g(), g_NetAdhoc.ptr(), kMac, 0, 0);
  }
  // An announcement is an 8-byte header and four 32-byte entries, 136 bytes in all, with the
  // member count in byte 6. All four MACs are written whatever the count says.
  std::vector<u8> announce(u8 count) {
    std::vector<u8> a(136, 0);
    a[0] = 'H', a[1] = 'O', a[2] = 'S', a[3] = 'T', a[6] = count;
    for (u8 k = 0; k < 4; ++k) std::copy_n(member_mac(k).begin(), 6, a.begin() + 8 + 32 * k);
    return a;
  }
  NetHostListP list() { return g_NetHostList.ptr(); }
  static constexpr u32 kMac = 0x08900000;
  FakeCalls<Ptr<NetAnnounceEntry>, s32, s32>* rows = nullptr;
};

TEST_F(NetBrowser, TheCursorFollowsItsHost) {
  EXPECT_EQ(NetBrowse_Build(g(), list()), 0);
  hear(1);  // entry 7
  hear(2);  // entry 6
  hear(3);  // entry 5
  EXPECT_EQ(NetBrowse_Build(g(), list()), 1);
  EXPECT_EQ(list()->count, 3);
  // The list follows the table's order, so the host heard last, in entry 5, comes first and is
  // selected.
  EXPECT_EQ(list()->selected.mac[5], 3);
  NetBrowse_Next(g(), list());
  NetBrowse_Next(g(), list());
  EXPECT_EQ(list()->cursor, 2);
  EXPECT_EQ(list()->selected.mac[5], 1);
  // Next stops at the last host and does not wrap.
  NetBrowse_Next(g(), list());
  EXPECT_EQ(list()->cursor, 2);

  // A host before it expires: the cursor stays on its host.
  g_NetAdhoc->hosts[5].used = 0;
  // With entry 5 gone the list is hosts 2 and 1. Host 1 was at index 2 and is now at 1, so the
  // cursor has to move with it.
  EXPECT_EQ(NetBrowse_Refresh(g(), list()), 1);
  EXPECT_EQ(list()->cursor, 1);
  // The selected one at the end expires: the cursor goes to the last host.
  g_NetAdhoc->hosts[7].used = 0;
  list()->cursor = 1;
  // Host 2 in entry 6 is the only one left, so cursor 1 would point past the list and is pulled
  // back to 0.
  EXPECT_EQ(NetBrowse_Refresh(g(), list()), 1);
  EXPECT_EQ(list()->cursor, 0);
  NetBrowse_Prev(g(), list());
  EXPECT_EQ(list()->cursor, 0);
}

TEST_F(NetBrowser, ReadingTakesTheLatestAnnouncementAndDropsASilentHost) {
  hear(1);
  NetBrowse_Build(g(), list());
  // This console takes the MAC of entry 2, which is why the row call below ends with 2 as the own
  // row.
  own = member_mac(2);
  std::vector<u8> first = announce(2), second = announce(3);
  // Byte 4 marks the older announcement, so the test can tell which of the two was kept.
  first[4] = 1;
  queue(100, {member_mac(1), first});
  queue(100, {member_mac(1), second});
  // One read takes both waiting datagrams, and the later one replaces the earlier.
  EXPECT_EQ(NetBrowse_Read(g(), list()), 1);
  EXPECT_EQ(list()->selected.data[4], 0);  // the later one
  EXPECT_EQ(list()->selected.data[6], 3);
  ASSERT_EQ(rows->count(), 1u);
  // The data area begins 9 bytes into the list and the entries 8 bytes into the data.
  EXPECT_EQ((*rows)[0], std::make_tuple(Ptr<NetAnnounceEntry>(g_NetHostList.addr + 9 + 8), 3, 2));

  // Six reads without an announcement once the data area holds none: the host is dropped.
  list()->selected.data[0] = 0;
  // Clearing the first data byte makes the area count as empty. Five silent reads still return 1;
  // the sixth returns 0 and frees table entry 7.
  for (s32 i = 1; i <= 5; ++i) EXPECT_EQ(NetBrowse_Read(g(), list()), 1) << i;
  EXPECT_EQ(NetBrowse_Read(g(), list()), 0);
  EXPECT_EQ(g_NetAdhoc->hosts[7].used, 0);

  // The kept datagrams are taken apart by their lengths: a 20-byte datagram that is no
  // announcement, then a longer host's 150 bytes, then a short one of 8 that names one member
  // and carries no entries: it is the latest, and nothing of the longer one stays behind it.
  hear(1);
  NetBrowse_Build(g(), list());
  std::vector<u8> longer = announce(3);
  // The tail bytes 136 to 149 are 0x77, so byte 149 shows whether the whole length was copied and,
  // later, whether it was cleared.
  longer.resize(150, 0x77);
  std::vector<u8> short_one = announce(1);
  short_one.resize(8);
  queue(100, {member_mac(1), std::vector<u8>(20, 0x11)});
  queue(100, {member_mac(1), longer});
  EXPECT_EQ(NetBrowse_Read(g(), list()), 1);
  EXPECT_EQ(list()->selected.data[6], 3) << "the announcement after the 20 bytes";
  EXPECT_EQ(list()->selected.data[149], 0x77) << "copied with its own length";
  queue(100, {member_mac(1), short_one});
  NetBrowse_Read(g(), list());
  EXPECT_EQ(list()->selected.data[6], 1);
  EXPECT_EQ(list()->selected.data[8], 0) << "no member entry of the older announcement";
  EXPECT_EQ(list()->selected.data[149], 0);

  // A peer's member count beyond four lists four rows.
  hear(3);
  NetBrowse_Build(g(), list());
  // The count of 200 exceeds the four entries in the datagram; passing it on would list rows from
  // beyond them.
  std::vector<u8> wide = announce(200);
  queue(100, {member_mac(3), wide});
  NetBrowse_Read(g(), list());
  EXPECT_EQ(std::get<1>((*rows)[rows->count() - 1]), 4);
}

// Ties each handler and browser operation, the lobby's data and the second names to their fixed
// addresses. A function added to the lobby needs its line here to be covered.
TEST(NetLobbyRegistration, EveryHandlerAndBrowserOperationStandsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(NetLobby_OnJoinRequest),  FUNCTION_AT(NetLobby_OnMemberLinked),
      FUNCTION_AT(NetLobby_HostIgnoreA),    FUNCTION_AT(NetLobby_HostIgnoreB),
      FUNCTION_AT(NetLobby_OnMemberLost),   FUNCTION_AT(NetLobby_HostIgnoreC),
      FUNCTION_AT(NetLobby_OnMemberLeft),   FUNCTION_AT(NetLobby_ClientIgnoreHello),
      FUNCTION_AT(NetLobby_OnSessionFixed), FUNCTION_AT(NetLobby_OnRequestEnded),
      FUNCTION_AT(NetLobby_OnAccepted),     FUNCTION_AT(NetLobby_OnClientEvent3),
      FUNCTION_AT(NetLobby_OnHostGoneA),    FUNCTION_AT(NetLobby_OnHostGoneB),
      FUNCTION_AT(NetBrowse_Build),         FUNCTION_AT(NetBrowse_Refresh),
      FUNCTION_AT(NetBrowse_Read),          FUNCTION_AT(NetBrowse_Prev),
      FUNCTION_AT(NetBrowse_Next),
  });
  expect_data_at({{0x08aa6d88, "g_NetJoinState", 4},
                  {0x08aa6d8c, "g_NetLobbyStarting", 4},
                  {0x08aa6d90, "g_NetSessionHanded", 4},
                  {0x08aa8f68, "g_NetHostList", 236}});
  // A second name must lead to the same address as the first, so both names mean one function or
  // one variable.
  expect_second_names({
      {GAME_FN_TYPE(NetLobby_OnSessionFixed)::addr, "NetJoin_OnSessionBlock"},
      {GAME_FN_TYPE(NetLobby_OnRequestEnded)::addr, "NetJoin_OnRefused"},
      {GAME_FN_TYPE(NetLobby_OnHostGoneA)::addr, "NetJoin_OnPeerEnded"},
      {GAME_FN_TYPE(NetBrowse_Read)::addr, "NetHostList_Poll"},
      {GAME_FN_TYPE(NetBrowse_Build)::addr, "NetHostList_Init"},
      {g_NetJoinState.addr, "g_NetLobbyEvent"},
      {g_NetHostList.addr, "g_NetBrowser"},
  });
}

}  // namespace
