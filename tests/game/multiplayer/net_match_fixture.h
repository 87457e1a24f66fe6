// The running match's test fixture: the network layer's scripted platform with a session, game
// objects at test addresses whose handle is their address while they live, the local player's
// aircraft, peers' newest datagrams written into their player records, the weapon, model,
// terrain and statistics services the match calls as recording fakes, and the parameter tables
// its aircraft read.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/multiplayer/match/match_state.h"
#include "tests/game/multiplayer/net_fixture.h"

namespace net_test {

class NetMatchTest : public NetTest {
 protected:
  void SetUp() override;

  // A zeroed live object at a test address (index 0 is the local player's aircraft).
  ObjectP object(u32 index);
  void kill(ObjectP o) { live.erase(o.addr()); }
  ObjectP local_aircraft() const { return ObjectP(kMatchObjects); }

  // This console's send buffer and its state block.
  Ptr<u8> send_buffer() const { return g_NetMatch.ptr().at(&NetMatchBlock::send).begin(); }
  NetStateP sent_block() const { return NetStateP(send_buffer().addr() + kPacketHeader); }

  // Player i's newest datagram as the poll leaves it: zeroed, type 12, fresh, with the missed
  // count given; its state block.
  NetStateP datagram(s32 i, u8 missed = 0);
  // Player i's record after a poll that took nothing new.
  void no_datagram(s32 i) { player(i)->fresh = 0; }

  // Pending events of block k in an event area: blocks of the given event bytes, each block's
  // length byte first.
  static void write_blocks(NetStateP block, const std::vector<std::vector<u8>>& blocks);
  std::vector<u8> event_area(NetStateP block, u32 n) const;

  // Aircraft selection record of player i: aircraft and colour and option bytes per life.
  void select(s32 player, s32 life, s8 aircraft, u8 colour = 0, u8 extra = 0);

  static constexpr u32 kMatchObjects = 0x08C00000;
  static constexpr u32 kObjectStride = 0x200;
  static constexpr u32 kPlParamTable = 0x08D00000;
  static constexpr u32 kGunPrmTable = 0x08D10000;
  static constexpr u32 kTpParamTable = 0x08D20000;

  std::set<u32> live;
  u32 next_object = 100;         // objects the fakes make
  bool spawn_fails = false;      // Obj_SpawnClass and Wpn_SpawnProjectile give none
  bool on_map = true;            // Terrain_CellFromPos
  f32 ground = 0.0f;             // Terrain_GetHeight
  s32 life = 0;                  // NetMatch_GetLifeIndex
  s32 life_limit = -1;           // NetRules_GetLifeLimit: none
  std::map<s32, ObjectP> units;  // Entity_SlotObject

  struct Message {
    u32 sender, target;
    u8 msg;
    std::vector<u8> arg;  // the first 48 bytes at the argument
  };
  std::vector<Message> sent_messages;
  std::vector<std::pair<s32, u32>> spawned;  // Obj_SpawnClass: (class, user word)
  std::vector<std::string> models;           // Model_StartAnimByName: "model/texture"
};

}  // namespace net_test
