// The network layer's test fixture: a game machine whose ad-hoc datagram imports are a
// scripted platform (datagrams queued per socket id, each with its sender), and helpers that
// fill a session and open its links.
#pragma once
#include <array>
#include <deque>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "game/multiplayer/net/net_blocks.h"
#include "tests/support/game_machine.h"

namespace net_test {

using Mac = std::array<u8, 6>;

struct Datagram {
  Mac from;
  std::vector<u8> bytes;
};

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  Game g() { return m.game(); }

  // A datagram waiting on a socket id.
  void queue(s32 id, const Datagram& d) { pending[id].push_back(d); }
  // A NetPacket of the given header bytes.
  static std::vector<u8> packet(u8 sequence, u8 type, u8 sub_type = 0, u8 lost_mask = 0, u32 length = 8);

  // A session of count members, member i's MAC {2, 0, 0, 0, 0, i}; this console is member
  // local. The links are opened (socket id of member i: 100 + i) and polling is on.
  void open_session(s32 count, s32 local);
  static Mac member_mac(s32 i) { return Mac{2, 0, 0, 0, 0, static_cast<u8>(i)}; }
  NetPlayerP player(s32 i) { return g_NetMatch.ptr().at(&NetMatchBlock::players).begin() + i; }
  // Puts a datagram in player i's newest slot as the receive path leaves it.
  void set_last(s32 i, u8 type, u8 sub_type);
  // Player p's newest packet, fresh in this update: its type, sub-type and payload.
  void says(s32 p, u8 type, u8 sub, const std::vector<u8>& payload = {});
  // This console's outgoing packet.
  u8 sent_type() const;
  u8 sent_sub() const;

  GameMachine m;
  // false: the runtime's own OS and network service instead of the scripted platform (set
  // before SetUp runs).
  bool scripted_platform = true;
  std::map<s32, std::deque<Datagram>> pending;
  Mac own{2, 0, 0, 0, 0, 0};
  std::vector<std::vector<u8>> sent;  // datagrams handed to sceNetAdhocPdpSend
  std::vector<u32> sent_dest;
  s32 next_socket = 100;
};

}  // namespace net_test
