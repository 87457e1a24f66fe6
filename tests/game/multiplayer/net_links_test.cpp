// The match links: construction, the receive with its sequence tracking and timeouts, the poll's
// lost mask, the packet, and the waits of the request/answer exchange.
#include "game/hud/hud.h"
#include "tests/game/multiplayer/net_fixture.h"

namespace {

using namespace net_test;

class NetLinks : public NetTest {
 protected:
  NetMatchP match() { return g_NetMatch.ptr(); }
  s32 id_of(s32 i) { return 100 + i; }
};

TEST_F(NetLinks, StartUpConstructsTheDirectAndMatchSocketsInOrderAndExitDestroysThemInReverse) {
  std::vector<u32> order;
  m.fake(PdpSock_Construct, [&](Game, AdhocPdpSocketP s) { order.push_back(s.addr()); });
  auto& destroyed = m.fake(PdpSock_Destruct);
  Net_FileCtor(g());
  std::vector<u32> expected;
  for (u32 i = 0; i < 4; ++i) expected.push_back(g_NetDirectSockets.addr + 28 * i);
  for (u32 i = 0; i < 4; ++i) expected.push_back(g_NetMatch.addr + 28 * i);
  EXPECT_EQ(order, expected);

  Net_StaticInit(g(), 0, 0xFFFF);
  ASSERT_EQ(destroyed.count(), 8u);
  EXPECT_EQ(std::get<0>(destroyed[0]).addr(), g_NetMatch.addr + 28 * 3);
  EXPECT_EQ(std::get<0>(destroyed[7]).addr(), g_NetDirectSockets.addr);
}

TEST_F(NetLinks, ConstructionSetsOnlyTheSocketIds) {
  Net_StaticInit(g(), 1, 0xFFFF);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(m.peek<s32>(g_NetMatch.addr + 28 * i), -1);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(m.peek<s32>(g_NetDirectSockets.addr + 28 * i), -1);
  u32 other = 0;
  for (u32 b = 0; b < sizeof(NetMatchBlock); ++b)
    if (b % 28 >= 4 || b >= 112) other |= m.peek<u8>(g_NetMatch.addr + b);
  EXPECT_EQ(other, 0u);
}

TEST_F(NetLinks, OpeningBindsAPortPerMemberAndFindsTheLocalSlot) {
  EXPECT_EQ(Net_GetLocalPlayer(g()), 0);  // a fresh block
  NetMatch_ResetLinks(g(), match());
  EXPECT_EQ(Net_GetLocalPlayer(g()), -1);
  EXPECT_EQ(Net_GetLocalSlot(g()), -1);
  EXPECT_EQ(m.peek<u8>(g_NetMatch.addr + 2498), 0xFF);
  EXPECT_EQ(match()->reply_countdown, -1);

  auto& created = m.fake(os::sceNetAdhocPdpCreate, [](Game, u32, u16 port, u32, s32) -> s32 { return port; });
  g_NetSession->player_count = 3;
  for (s32 i = 0; i < 4; ++i) std::copy_n(member_mac(i).begin(), 6, g_NetSession->members[i].mac);
  own = member_mac(2);
  NetMatch_OpenLinks(g(), match());
  ASSERT_EQ(created.count(), 3u);
  for (s32 i = 0; i < 3; ++i) {
    EXPECT_EQ(std::get<1>(created[static_cast<size_t>(i)]), 16 + i);
    EXPECT_EQ(std::get<2>(created[static_cast<size_t>(i)]), 1024u);
    const AdhocPdpSocket& s = match()->sockets[i];
    EXPECT_EQ(s.id, 16 + i);
    EXPECT_EQ(s.port, 16 + i);
    EXPECT_EQ(s.slot_size, 256);
    EXPECT_EQ(s.slot0, player(i).addr() + 4);
    EXPECT_EQ(s.slot1, player(i).addr() + 260);
    EXPECT_EQ(s.peer, g_NetSession.addr + 4 + 36 * static_cast<u32>(i));
    EXPECT_EQ(match()->player_socket[i], g_NetMatch.addr + 28 * static_cast<u32>(i));
    EXPECT_EQ(player(i)->last, player(i).addr() + 4);
    EXPECT_EQ(Net_GetPlayerSocket(g(), i), g_NetMatch.addr + 28 * static_cast<u32>(i));
  }
  EXPECT_EQ(match()->player_socket[3], 0u);
  EXPECT_EQ(Net_GetLocalPlayer(g()), 2);
  EXPECT_EQ(match()->flags, NET_SOCKETS_OPEN);

  // A member count a peer sent beyond four opens four links.
  g_NetSession->player_count = 9;
  NetMatch_OpenLinks(g(), match());
  EXPECT_EQ(created.count(), 3u + 4u);
}

TEST_F(NetLinks, ReceiveTracksTheSequenceAndTheSilence) {
  open_session(2, 0);
  const NetPlayerP p = player(1);
  queue(id_of(1), {member_mac(1), packet(10, 1)});
  EXPECT_EQ(NetPlayer_Receive(g(), p), 1);
  EXPECT_EQ(p->missed, 9);  // from the initial 0
  queue(id_of(1), {member_mac(1), packet(13, 1)});
  EXPECT_EQ(NetPlayer_Receive(g(), p), 1);
  EXPECT_EQ(p->missed, 2);
  EXPECT_EQ(p->last_seq, 13);
  EXPECT_EQ(p->fresh, 1);
  EXPECT_EQ(p->silence, 1);

  // The same sequence again is nothing new: the silence goes on counting.
  queue(id_of(1), {member_mac(1), packet(13, 1)});
  EXPECT_EQ(NetPlayer_Receive(g(), p), 0);
  EXPECT_EQ(p->fresh, 0);
  EXPECT_EQ(p->silence, 2);

  // Late from the 31st update after the last datagram, lost at the 150th.
  s32 late_at = 0, lost_at = 0;
  for (s32 update = 2; update <= 160; ++update) {
    NetPlayer_Receive(g(), p);
    if (!late_at && p->late) late_at = update;
    if (!lost_at && p->lost) lost_at = update;
  }
  EXPECT_EQ(late_at, 31);
  EXPECT_EQ(lost_at, 150);
  EXPECT_EQ(p->silence, 150);
  EXPECT_EQ(p->dropped, 0);

  // A leave datagram: lost and dropped at once.
  NetPlayer_Init(g(), p, AdhocPdpSocketP(match()->player_socket[1]));
  queue(id_of(1), {member_mac(1), packet(1, kPacketTypeLeave)});
  NetPlayer_Receive(g(), p);
  EXPECT_EQ(p->lost, 1);
  EXPECT_EQ(p->dropped, 1);
}

// A receive slot takes only a whole packet of its peer: a datagram shorter than the header or
// than its own length byte, or from another station, leaves both slots as they were, so an
// older packet never comes back as the newest one.
TEST_F(NetLinks, OnlyAWholePacketOfThePeerTakesASlot) {
  open_session(2, 1);
  const NetPlayerP host = player(0);
  queue(id_of(0), {member_mac(0), packet(1, 6)});
  queue(id_of(0), {member_mac(0), packet(2, 6)});
  EXPECT_EQ(NetPlayer_Receive(g(), host), 1);
  EXPECT_EQ(host->last_seq, 2);
  const u32 newest = host->last;
  std::vector<u8> truncated = packet(9, 6, 0, 0, 240);
  truncated.resize(100);
  const Mac stranger{2, 0, 0, 0, 0, 9};
  const std::vector<Datagram> refused = {
      {member_mac(0), {}},                  // empty
      {member_mac(0), {8, 9}},              // two bytes: length and a sequence of the sender's choosing
      {member_mac(0), {8, 9, 6, 0, 0, 0}},  // shorter than the header
      {member_mac(0), truncated},           // shorter than its length byte says
      {stranger, packet(9, 6)},             // another station's, on the host's port
      {member_mac(1), packet(9, 6)},        // this console's own address
  };
  for (const Datagram& d : refused) {
    queue(id_of(0), d);
    EXPECT_EQ(NetPlayer_Receive(g(), host), 0);
    EXPECT_EQ(host->fresh, 0);
    EXPECT_EQ(host->last, newest);
    EXPECT_EQ(host->last_seq, 2);
    EXPECT_EQ(m.peek<u8>(newest + kPacketSequence), 2);
  }
  queue(id_of(0), {member_mac(0), packet(3, 6, 0, 0, 240)});
  EXPECT_EQ(NetPlayer_Receive(g(), host), 1);
  EXPECT_EQ(host->missed, 0);
  EXPECT_NE(host->last, newest);
  EXPECT_EQ(m.peek<u8>(newest + kPacketSequence), 2) << "the packet before stays in the other slot";
}

TEST_F(NetLinks, TheHostDecidesTheLostMaskAndTheClientsAdoptIt) {
  open_session(3, 0);
  player(2)->dropped = 1;
  Net_PollLinks(g(), match());
  EXPECT_EQ(match()->lost_mask, 0b100);
  EXPECT_TRUE(match()->flags & NET_LOST_CHANGED);
  Net_PollLinks(g(), match());  // unchanged: the flag lasts one poll
  EXPECT_FALSE(match()->flags & NET_LOST_CHANGED);

  // A client: the host's byte 7, then its own view once the host is gone.
  open_session(3, 1);
  queue(id_of(0), {member_mac(0), packet(5, 1, 0, 0b100)});
  Net_PollLinks(g(), match());
  EXPECT_EQ(match()->lost_mask, 0b100);
  player(0)->lost = 1;
  Net_PollLinks(g(), match());
  EXPECT_EQ(match()->lost_mask, 0b101);

  // Without polling on nothing is received.
  match()->flags &= static_cast<u8>(~NET_POLLING);
  queue(id_of(0), {member_mac(0), packet(6, 1)});
  Net_PollLinks(g(), match());
  EXPECT_EQ(pending.count(id_of(0)), 1u);
}

TEST_F(NetLinks, ThePacketGoesOutWithANewSequenceAndTheHostsMask) {
  open_session(2, 0);
  const u8 payload[300] = {1, 2, 3};
  m.poke_bytes(0x08900000, payload, sizeof(payload));
  Net_SetPacket(g(), match(), 8, 3, 3, 0x08900000);
  match()->lost_mask = 0b10;
  Net_SendPacket(g(), match());
  Net_SendPacket(g(), match());
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], (std::vector<u8>{11, 2, 8, 3, 0, 0, 0, 0b10, 1, 2, 3}));
  EXPECT_EQ(sent_dest[0], k_AdhocBroadcastAddr.addr);

  // A client leaves byte 7 alone; with sending off nothing goes.
  open_session(2, 1);
  Net_SetPacket(g(), match(), 1, 0, 0, 0);
  match()->send[7] = 0x55;
  match()->lost_mask = 0b01;
  Net_SendPacket(g(), match());
  EXPECT_EQ(sent.back()[7], 0x55);
  match()->flags &= static_cast<u8>(~NET_SENDING);
  Net_SendPacket(g(), match());
  EXPECT_EQ(sent.size(), 3u);

  // The payload never runs past the send buffer: 248 bytes at most.
  std::vector<u8> big(255, 0xAB);
  m.poke_bytes(0x08900000, big.data(), big.size());
  const u8 after = m.peek<u8>(g_NetMatch.addr + 2496);
  Net_SetPacket(g(), match(), 8, 0, 255, 0x08900000);
  EXPECT_EQ(match()->send[255], 0xAB);
  EXPECT_EQ(m.peek<u8>(g_NetMatch.addr + 2496), after);
}

TEST_F(NetLinks, HostRepliesWaitForEveryRemainingClient) {
  open_session(3, 0);
  struct Case {
    s16 countdown;
    u8 sub1, sub2;
    s32 result;
    u8 dropped2;
  };
  // type 8, accept 1, refuse 2; client 2 silent unless its sub-type is given
  const Case cases[] = {
      {-1, 1, 1, 1, 0},  // both accepted
      {-1, 1, 2, 2, 0},  // one refused
      {-1, 1, 9, 0, 0},  // another sub-type is no answer; -1 never gives up
      {0, 1, 9, 0, 1},   // countdown 0: the first incomplete call drops the silent one
      {2, 1, 9, 0, 0},   // counting down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.countdown);
    player(2)->dropped = 0;
    Net_SetPhase(g(), match(), c.countdown);
    set_last(1, 8, c.sub1);
    set_last(2, 8, c.sub2);
    EXPECT_EQ(Net_HostCollectReplies(g(), match(), 8, 1, 2), c.result);
    EXPECT_EQ(player(2)->dropped, c.dropped2);
    EXPECT_EQ(player(1)->dropped, 0);
  }
  // Once dropped, the others' answers complete the wait.
  player(2)->dropped = 1;
  EXPECT_EQ(Net_HostCollectReplies(g(), match(), 8, 1, 2), 1);
  // Everybody else lost: -1 at once.
  match()->lost_mask = 0b110;
  EXPECT_EQ(Net_HostCollectReplies(g(), match(), 8, 1, 2), -1);
}

TEST_F(NetLinks, AcknowledgementsStayCountedUntilTheNextPhase) {
  open_session(3, 0);
  Net_SetPhase(g(), match(), -1);
  EXPECT_EQ(match()->answered, 0b001);
  set_last(1, 15, 12);
  EXPECT_EQ(NetHost_CollectAcks(g(), match(), 15, 12), 0);
  set_last(1, 15, 3);  // moved on: still counted
  set_last(2, 15, 12);
  EXPECT_EQ(NetHost_CollectAcks(g(), match(), 15, 12), 1);

  // A countdown of 0 drops who has not acknowledged.
  Net_SetPhase(g(), match(), 0);
  set_last(1, 15, 12);
  set_last(2, 0, 0);
  EXPECT_EQ(NetHost_CollectAcks(g(), match(), 15, 12), 0);
  EXPECT_EQ(player(2)->dropped, 1);
  EXPECT_EQ(NetHost_CollectAcks(g(), match(), 15, 12), 1);

  // A session of two whose client is lost: everybody else is lost, which the wait says (as the
  // replies' wait does) rather than counting the acknowledgements of nobody as all of them.
  open_session(2, 0);
  player(1)->lost = 1;
  match()->lost_mask = 0b10;
  Net_SetPhase(g(), match(), -1);
  EXPECT_EQ(player(1)->dropped, 1);  // lost before the phase: out for good
  EXPECT_EQ(NetHost_CollectAcks(g(), match(), 15, 12), -1);
  EXPECT_EQ(Net_HostCollectReplies(g(), match(), 15, 1, 2), -1);
}

TEST_F(NetLinks, AClientWatchesTheHostsPacket) {
  open_session(2, 1);
  Net_SetPhase(g(), match(), 2);
  set_last(0, 10, 1);
  EXPECT_EQ(Net_CheckHostMessage(g(), match(), 10, 1, 2), 1);
  set_last(0, 10, 2);
  EXPECT_EQ(Net_CheckHostMessage(g(), match(), 10, 1, 2), 2);
  set_last(0, 10, 5);
  EXPECT_EQ(Net_CheckHostMessage(g(), match(), 10, 1, 2), 0);
  set_last(0, 4, 1);
  EXPECT_EQ(Net_CheckHostMessage(g(), match(), 10, 1, 2), 0);
  EXPECT_EQ(Net_CheckHostMessage(g(), match(), 10, 1, 2), -1);  // the countdown ran out
  Net_SetPhase(g(), match(), -1);
  EXPECT_EQ(Net_CheckHostMessage(g(), match(), 10, 1, 2), 0);
  match()->lost_mask = 0b10;  // the host counts this console lost
  EXPECT_EQ(Net_CheckHostMessage(g(), match(), 10, 1, 2), -1);
  match()->lost_mask = 0b01;
  EXPECT_EQ(Net_CheckHostMessage(g(), match(), 10, 1, 2), -1);
}

TEST_F(NetLinks, RecvAllLeavesTheRemotePlayersReadingTypeZero) {
  open_session(3, 1);
  set_last(0, 8, 1);
  set_last(2, 8, 1);
  set_last(1, 8, 1);
  queue(id_of(0), {member_mac(0), packet(3, 8)});
  Net_RecvAll(g(), match());
  EXPECT_EQ(m.peek<u8>(player(0)->last + kPacketType), 0);
  EXPECT_EQ(m.peek<u8>(player(2)->last + kPacketType), 0);
  EXPECT_EQ(m.peek<u8>(player(1)->last + kPacketType), 8);  // the local record is left
  EXPECT_EQ(pending.count(id_of(0)), 0u);                   // one datagram discarded
}

TEST_F(NetLinks, CheckStartableMarksAbsentMembersAndChecksTheTeams) {
  open_session(4, 0);
  const u32 rules = 0x08b00000;
  m.fake(NetRules_Get, [&](Game) -> u32 { return rules; });
  m.fake(Net_GetPlayerTeam, [](Game, s32 i) -> s32 { return i < 2 ? 0 : 1; });
  player(3)->dropped = 1;
  EXPECT_EQ(Net_CheckStartable(g(), 1), 0);  // no team play
  EXPECT_EQ(g_NetSession->members[3].absent, 1);
  m.poke<u8>(rules + 1, 1);
  EXPECT_EQ(Net_CheckStartable(g(), 1), 0);  // team 1 still has member 2
  player(2)->lost = 1;
  EXPECT_EQ(Net_CheckStartable(g(), 1), 2);
  EXPECT_EQ(Net_CheckStartable(g(), 0), 0);
  player(1)->lost = 1;
  EXPECT_EQ(Net_CheckStartable(g(), 1), 3);
  EXPECT_EQ(g_NetSession->members[0].absent, 0);
}

TEST_F(NetLinks, ClosingDeletesAllFourSocketsOnce) {
  Net_FileCtor(g());
  open_session(2, 0);
  auto& deleted = m.fake(os::sceNetAdhocPdpDelete, [](Game, s32, s32) -> s32 { return 0; });
  Net_ClosePdp(g(), match());
  Net_ClosePdp(g(), match());
  ASSERT_EQ(deleted.count(), 2u);  // the two open ones; the unopened records hold -1
  EXPECT_EQ(match()->flags & NET_SOCKETS_OPEN, 0);
  EXPECT_EQ(match()->sockets[0].id, -1);
}

}  // namespace
