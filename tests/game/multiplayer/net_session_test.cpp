// The local identity and the session accessors, and every function and global of the network
// layer at its address.
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "tests/game/multiplayer/net_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;

// Fills the profile, session, match and table memory with known bytes and checks what the identity
// setup and the session accessors make of them. Net_InitLocalIdentity gathers rank, ids and
// nickname from the configuration block into the identity block; the accessors turn a player or
// slot index into an address, a team or a table value. Several answers depend on the player count
// and the local slot, which the test sets first. The last test holds the functions and globals to
// their addresses, sizes and second names.
class NetSession : public NetTest {};

// The nickname lies 808 bytes into the configuration block, at 0x08a80e1c, the same address
// Net_GetNicknameBuffer must return.
constexpr u32 kConfigNickname = 0x08a80af4 + 808;

TEST_F(NetSession, TheIdentityComesFromTheProfileWithTheNicknameCut) {
  m.poke_str(0x08900000, "Pilot");
  auto& label = m.fake(MMES_String, [](Game, s32) -> u32 { return 0x08900000; });
  m.poke<u8>(0x08a80af4 + 7024, 17);
  const u8 id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const u8 mac[6] = {9, 10, 11, 12, 13, 14};
  m.poke_bytes(0x08a80af4 + 780, id, 8);
  m.poke_bytes(0x08a80af4 + 772, mac, 6);
  // An empty nickname makes the setup fetch text 15 as the default. It is written back to the
  // configuration as well as to the identity, so the next run finds a name and does not fetch
  // again.
  m.poke<u8>(kConfigNickname, 0);
  Net_InitLocalIdentity(g());
  ASSERT_EQ(label.count(), 1u);
  EXPECT_EQ(std::get<0>(label[0]), 15);
  EXPECT_EQ(m.peek_str(kConfigNickname), "Pilot");
  // The identity block is 24 bytes: 8 for the profile id and 6 for the MAC put the nickname at
  // +14. Nine bytes for the name then leave the last byte, +23, for the rank.
  EXPECT_EQ(m.peek_str(g_NetIdentity.addr + 14), "Pilot");
  EXPECT_EQ(g_NetIdentity->rank, 17);
  // The last byte of each id is compared, which shows that all 8 and all 6 were copied and not a
  // shorter run.
  EXPECT_EQ(g_NetIdentity->profile_id[7], 8);
  EXPECT_EQ(g_NetIdentity->profile_mac[5], 14);

  // A longer name keeps 8 characters and the zero; the rank byte behind it stays.
  m.poke_str(kConfigNickname, "LongerThanEight");
  Net_InitLocalIdentity(g());
  EXPECT_EQ(m.peek_str(g_NetIdentity.addr + 14), "LongerTh");
  EXPECT_EQ(g_NetIdentity->rank, 17);
  EXPECT_EQ(label.count(), 1u);
}

TEST_F(NetSession, TheAccessorsAnswerFromTheBlocks) {
  g_NetSession->player_count = 2;
  // Two bytes per player, the first carrying the team in its top bits: 0x00 gives team 0 and 0x40
  // team 1. Players 2 and 3 lie beyond the player count of 2 and also have bit 7 set, and they
  // answer -1.
  const u8 slots[8] = {0x00, 0, 0x40, 0, 0x80, 0, 0xC0, 0};
  m.poke_bytes(0x08aa9124 + 16, slots, sizeof(slots));
  const s32 teams[] = {0, 1, -1, -1};
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(Net_GetPlayerTeam(g(), i), teams[i]) << i;

  // The local accessors are the indexed ones applied to this slot, so with slot 1 they must agree
  // with the answers for player 1.
  g_NetMatch->local_slot = 1;
  EXPECT_EQ(Net_GetLocalTeam(g()), 1);
  // Members start at +4, take 36 bytes each and keep their nickname at +20. Member 1's name is
  // therefore at 4 + 36 + 20 = 60, the address the next line expects for the local member.
  EXPECT_EQ(Net_GetMemberName(g(), 1).addr(), g_NetSession.addr + 24 + 36);
  EXPECT_EQ(Net_GetLocalMemberName(g()).addr(), g_NetSession.addr + 60);
  // Names take 16 bytes each, so player 3's is the last of the four in the 64-byte table.
  EXPECT_EQ(Net_GetPlayerName(g(), 3).addr(), 0x08aa5e44u + 48);
  // Records are 528 bytes and start at +128 of the match block. Four of them end at 128 + 4 * 528
  // = 2240, which is where the send buffer begins.
  EXPECT_EQ(Net_GetPlayerRecord(g(), 2).addr(), g_NetMatch.addr + 128 + 2 * 528);
  EXPECT_EQ(Net_GetSendBuffer(g()).addr(), g_NetMatch.addr + 2240);
  EXPECT_EQ(Net_GetMatch(g()).addr(), 0x08aa5e84u);
  EXPECT_EQ(Net_GetSessionInfo(g()).addr(), 0x08aa53ecu);
  EXPECT_EQ(Net_GetLocalIdentity(g()).addr(), 0x08aa53d4u);
  EXPECT_EQ(Net_GetNicknameBuffer(g()).addr(), 0x08a80e1cu);
  EXPECT_EQ(NetLobby_GetPacket(g()).addr(), 0x08aa8ed0u);
  EXPECT_EQ(Net_GetPlayerCount(g()), 2);

  // Entry i holds a value that reveals its index, so the results below show which entry was read.
  for (u32 i = 0; i < 6; ++i) m.poke<s32>(k_NetCpuSlotValues.addr + 4 * i, static_cast<s32>(10 + i));
  for (u32 i = 0; i < 7; ++i) m.poke<u32>(k_NetCpuSlotEntries.addr + 4 * i, 0x08a00000 + 16 * i);
  EXPECT_EQ(Net_GetDefaultSlotValue(g(), 3), 13);
  // CPU slots are counted after the human players, so the index is the slot minus the player
  // count: slot 3 with two players reads entry 1, which is 11. The default accessor uses the slot
  // as it is and reads entry 3.
  EXPECT_EQ(Net_GetCpuSlotValue(g(), 3), 11);
  EXPECT_EQ(Net_GetDefaultSlotEntry(g(), 6), 0x08a00060u);
  // The same shift applies to the entries: 6 - 2 = 4, and 4 * 16 = 0x40, while the unshifted index
  // 6 gives 0x60.
  EXPECT_EQ(Net_GetCpuSlotEntry(g(), 6), 0x08a00040u);

  // The set keeps one bit per aircraft, lowest bit first. Number 39 is byte 4, bit 7, which 0x80
  // sets; 38 is bit 6 of the same byte and clear; 0 is bit 0 of byte 0.
  const u8 allowed[5] = {0x01, 0, 0, 0, 0x80};
  m.poke_bytes(0x08900000, allowed, 5);
  m.fake(NetAircraft_GetAllowedSet, [](Game) { return Ptr<const u8>(0x08900000); });
  EXPECT_EQ(Net_IsAircraftAllowed(g(), 39), 1);
  EXPECT_EQ(Net_IsAircraftAllowed(g(), 38), 0);
  EXPECT_EQ(Net_IsAircraftAllowed(g(), 0), 1);

  Net_SetConfigByte321(g(), 0x08a80af4, 6);
  // The setter takes the block's base address as an argument and writes a single byte at +321 from
  // it.
  EXPECT_EQ(m.peek<u8>(0x08a80af4 + 321), 6);
}

// Lists the layer's functions by symbol, so one that is moved, dropped or registered at another
// address is reported here and not first in a test that calls it.
TEST_F(NetSession, EveryFunctionAndGlobalStandsAtItsAddress) {
  expect_functions_at({
      FUNCTION_AT(Adhoc_Init),
      FUNCTION_AT(Adhoc_Term),
      FUNCTION_AT(Adhoc_CtlHandler),
      FUNCTION_AT(Adhoc_OnCtlError),
      FUNCTION_AT(Adhoc_OnCtlConnect),
      FUNCTION_AT(Adhoc_OnCtlDisconnect),
      FUNCTION_AT(Adhoc_Connect),
      FUNCTION_AT(Adhoc_Disconnect),
      FUNCTION_AT(Adhoc_ClearError),
      FUNCTION_AT(AdhocMatch_Start),
      FUNCTION_AT(AdhocMatch_Stop),
      FUNCTION_AT(AdhocMatch_GetMembers),
      FUNCTION_AT(AdhocMatch_SelectTarget),
      FUNCTION_AT(AdhocMatch_CancelTarget),
      FUNCTION_AT(AdhocMatch_SetHelloOpt),
      FUNCTION_AT(AdhocMatch_HostCallback),
      FUNCTION_AT(AdhocMatch_ClientCallback),
      FUNCTION_AT(AdhocMatch_ClientHook7),
      FUNCTION_AT(AdhocMatch_ClientHook8),
      FUNCTION_AT(PeerTable_Clear),
      FUNCTION_AT(PeerTable_Get),
      FUNCTION_AT(PeerTable_Update),
      FUNCTION_AT(PeerTable_Remove),
      FUNCTION_AT(PeerTable_Age),
      FUNCTION_AT(PdpSock_Construct),
      FUNCTION_AT(PdpSock_Destruct),
      FUNCTION_AT(PdpSock_Reset),
      FUNCTION_AT(PdpSock_SetBuffers),
      FUNCTION_AT(AdhocPdp_Create),
      FUNCTION_AT(AdhocPdp_Delete),
      FUNCTION_AT(AdhocPdp_Send),
      FUNCTION_AT(AdhocPdp_Recv),
      FUNCTION_AT(AdhocPdp_Discard),
      FUNCTION_AT(AdhocPdp_OpenLobby),
      FUNCTION_AT(AdhocPdpBuf_Reset),
      FUNCTION_AT(AdhocPdpBuf_Delete),
      FUNCTION_AT(AdhocPdpBuf_Send),
      FUNCTION_AT(AdhocPdpBuf_RecvAll),
      FUNCTION_AT(AdhocPtp_Listen),
      FUNCTION_AT(AdhocPtp_Accept),
      FUNCTION_AT(AdhocPtp_Open),
      FUNCTION_AT(AdhocPtp_Connect),
      FUNCTION_AT(AdhocPtp_Send),
      FUNCTION_AT(AdhocPtp_Flush),
      FUNCTION_AT(AdhocPtp_Recv),
      FUNCTION_AT(AdhocPtp_Close),
      FUNCTION_AT(AdhocPtp_CloseAll),
      FUNCTION_AT(NetMatchBlock_Construct),
      FUNCTION_AT(NetMatchBlock_Destruct),
      FUNCTION_AT(Net_StaticInit),
      FUNCTION_AT(Net_FileCtor),
      FUNCTION_AT(NetMatch_ResetLinks),
      FUNCTION_AT(NetMatch_OpenLinks),
      FUNCTION_AT(NetPlayer_Init),
      FUNCTION_AT(NetPlayer_Receive),
      FUNCTION_AT(NetPlayer_Flush),
      FUNCTION_AT(Net_PollLinks),
      FUNCTION_AT(Net_PollPeers),
      FUNCTION_AT(Net_CountLostPlayers),
      FUNCTION_AT(Net_IsPlayerLost),
      FUNCTION_AT(Net_SetMatchFlag2),
      FUNCTION_AT(Net_SetMatchFlag4),
      FUNCTION_AT(Net_SendPacket),
      FUNCTION_AT(Net_SetPacket),
      FUNCTION_AT(Net_SetPhase),
      FUNCTION_AT(Net_RecvAll),
      FUNCTION_AT(Net_HostCollectReplies),
      FUNCTION_AT(NetHost_CollectAcks),
      FUNCTION_AT(Net_CheckHostMessage),
      FUNCTION_AT(Net_ClosePdp),
      FUNCTION_AT(Net_SendDirect),
      FUNCTION_AT(Net_CheckStartable),
      FUNCTION_AT(Net_GetMatch),
      FUNCTION_AT(Net_GetSessionInfo),
      FUNCTION_AT(Net_GetNicknameBuffer),
      FUNCTION_AT(Net_GetLocalPlayer),
      FUNCTION_AT(Net_GetPlayerSocket),
      FUNCTION_AT(Net_GetDefaultSlotValue),
      FUNCTION_AT(Net_GetCpuSlotValue),
      FUNCTION_AT(Net_GetDefaultSlotEntry),
      FUNCTION_AT(Net_GetCpuSlotEntry),
      FUNCTION_AT(Net_InitLocalIdentity),
      FUNCTION_AT(Net_GetLocalIdentity),
      FUNCTION_AT(Net_GetPlayerRecord),
      FUNCTION_AT(Net_GetSendBuffer),
      FUNCTION_AT(Net_GetPlayerName),
      FUNCTION_AT(Net_GetPlayerCount),
      FUNCTION_AT(Net_GetLocalSlot),
      FUNCTION_AT(Net_GetPlayerTeam),
      FUNCTION_AT(Net_GetLocalTeam),
      FUNCTION_AT(Net_GetMemberName),
      FUNCTION_AT(Net_GetLocalMemberName),
      FUNCTION_AT(Net_GetLocalTeamWord),
      FUNCTION_AT(Net_GetTeamByte),
      FUNCTION_AT(Net_IsAircraftAllowed),
      FUNCTION_AT(BitSet_Test),
      FUNCTION_AT(Net_SetConfigByte321),
      FUNCTION_AT(NetLobby_GetPacket),
  });
  // Some blocks follow each other without a gap, so their sizes must not grow: the 64 bytes of
  // player names end where the match block begins, and the lobby socket, its 8192-byte receive
  // buffer and the announcement are adjacent too. The two CPU slot tables hold six and seven
  // four-byte entries, matching the loops in the accessor test.
  expect_data_at({
      {0x08a827dc, "g_NetAdhoc", 1568},
      {0x08aa53d4, "g_NetIdentity", 24},
      {0x08aa53ec, "g_NetSession", 156},
      {0x08aa5490, "g_NetDirectSockets", 112},
      {0x08aa5500, "g_NetDirectPacket", 256},
      {0x08aa5e44, "g_NetPlayerNames", 64},
      {0x08aa5e84, "g_NetMatch", 2502},
      {0x08aa6ea8, "g_NetLobbyPdp", 40},
      {0x08aa6ed0, "g_NetLobbyRecvBuf", 8192},
      {0x08aa8ed0, "g_NetAnnounce", 136},
      {0x08a4b7ac, "k_AdhocProductCode", 9},
      {0x08a4b920, "k_AdhocPdpDefaultDest", 6},
      {0x08a4b954, "g_AdhocClientEventTable", 44},
      {0x08a59d9c, "k_NetCpuSlotValues", 24},
      {0x08a59db4, "k_NetCpuSlotEntries", 28},
  });
  // Pairs addresses with the further names they must answer to. Functions take theirs from the
  // registered type and globals from the variable, so an entry stays right if an address changes,
  // but a renamed symbol has to be changed here too.
  expect_second_names({
      {GAME_FN_TYPE(Adhoc_ClearError)::addr, "Adhoc_ClearConnected"},
      {GAME_FN_TYPE(PeerTable_Update)::addr, "NetHostTable_Add"},
      {GAME_FN_TYPE(PeerTable_Age)::addr, "NetHostTable_Age"},
      {GAME_FN_TYPE(PeerTable_Remove)::addr, "NetHostTable_Remove"},
      {GAME_FN_TYPE(PeerTable_Get)::addr, "NetHostTable_Get"},
      {GAME_FN_TYPE(PeerTable_Clear)::addr, "NetHostTable_Clear"},
      {GAME_FN_TYPE(PdpSock_Construct)::addr, "AdhocPdpSocket_Construct"},
      {GAME_FN_TYPE(PdpSock_Destruct)::addr, "AdhocPdpSocket_Destruct"},
      {GAME_FN_TYPE(AdhocPdp_OpenLobby)::addr, "AdhocPdpBuf_Create"},
      {GAME_FN_TYPE(AdhocPdpBuf_RecvAll)::addr, "AdhocPdp_RecvAllFrom"},
      {GAME_FN_TYPE(AdhocPdpBuf_Reset)::addr, "NetLobbySocket_Reset"},
      {GAME_FN_TYPE(AdhocPdpBuf_Delete)::addr, "NetLobbySocket_Delete"},
      {GAME_FN_TYPE(NetMatch_ResetLinks)::addr, "Net_ResetMatch"},
      {GAME_FN_TYPE(NetMatch_OpenLinks)::addr, "Net_OpenPdp"},
      {GAME_FN_TYPE(NetPlayer_Init)::addr, "Net_InitPlayerRecord"},
      {GAME_FN_TYPE(NetPlayer_Receive)::addr, "Net_RecvPlayer"},
      {GAME_FN_TYPE(NetPlayer_Flush)::addr, "Net_DiscardDatagram"},
      {GAME_FN_TYPE(Net_PollLinks)::addr, "Net_PollPeersIfEnabled"},
      {GAME_FN_TYPE(Net_CountLostPlayers)::addr, "Net_CountLost"},
      {GAME_FN_TYPE(Net_IsPlayerLost)::addr, "Net_IsLost"},
      {GAME_FN_TYPE(NetHost_CollectAcks)::addr, "NetReply_CountAcks"},
      {GAME_FN_TYPE(Net_CheckStartable)::addr, "NetSession_CountDropped"},
      {GAME_FN_TYPE(Net_GetMemberName)::addr, "Net_GetMemberRecord"},
      {GAME_FN_TYPE(Net_GetDefaultSlotEntry)::addr, "Net_GetCpuName"},
      {GAME_FN_TYPE(NetMatchBlock_Construct)::addr, "NetSock_ConstructAll"},
      {GAME_FN_TYPE(NetMatchBlock_Destruct)::addr, "NetSock_DestructAll"},
      {GAME_FN_TYPE(NetLobby_GetPacket)::addr, "Net_GetAnnounce"},
      {g_NetAdhoc.addr, "g_Adhoc"},
      {g_NetDirectSockets.addr, "g_NetSpareSockets"},
      {g_NetLobbyPdp.addr, "g_NetLobbySocket"},
      {g_NetAnnounce.addr, "g_NetLobbyPacket"},
  });
}

}  // namespace
