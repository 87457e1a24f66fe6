/*
 * Replaces the ad-hoc network under the tested code: datagrams queued in `pending` are listed by
 * the status call and drained by the receive call, while sends are only recorded in `sent` and
 * `sent_dest`. With `scripted_platform` false none of these fakes is installed. The other helpers
 * build packets, open a session, or write straight into the match block without passing through a
 * socket.
 */
#include "tests/game/multiplayer/net_fixture.h"

#include "runtime/core/net_codes.h"

namespace net_test {

void NetTest::SetUp() {
  if (!scripted_platform) {
    m.use_os();
    return;
  }
  m.fake(os::sceNetGetLocalEtherAddr, [this](Game, u32 mac) -> s32 {
    m.poke_bytes(mac, own.data(), 6);
    return 0;
  });
  m.fake(os::sceNetAdhocPdpCreate, [this](Game, u32, u16, u32, s32) -> s32 { return next_socket++; });
  m.fake(os::sceNetAdhocPdpDelete, [](Game, s32, s32) -> s32 { return 0; });
  m.fake(os::sceNetAdhocGetPdpStat, [this](Game, Ptr<s32> size, u32 list) -> s32 {
    std::vector<std::pair<s32, u32>> sockets;
    for (const auto& [id, q] : pending) {
      u32 bytes = 0;
      for (const Datagram& d : q) bytes += static_cast<u32>(d.bytes.size());
      sockets.emplace_back(id, bytes);
    }
    if (!list) {
      *size = static_cast<s32>(20 * sockets.size());
      return 0;
    }
    // Only whole records are written: 50 bytes of room for three sockets gives two records, the
    // first linked to the second, the second ending the list with 0, and a returned size of 40.
    const u32 fits = std::min<u32>(static_cast<u32>(sockets.size()), static_cast<u32>(*size) / 20);
    for (u32 i = 0; i < fits; ++i) {
      const u32 at = list + 20 * i;
      m.poke<u32>(at, i + 1 < fits ? at + 20 : 0);
      m.poke<s32>(at + 4, sockets[i].first);
      m.poke<u32>(at + 16, sockets[i].second);
    }
    *size = static_cast<s32>(20 * fits);
    return 0;
  });
  m.fake(os::sceNetAdhocPdpRecv,
         [this](Game, s32 id, u32 src, Ptr<u16> port, u32 data, Ptr<s32> size, u32, s32) -> s32 {
           auto it = pending.find(id);
           if (it == pending.end() || it->second.empty()) return static_cast<s32>(kAdhocErrWouldBlock);
           Datagram d = it->second.front();
           // Checked before the pop, so a datagram too large for the buffer stays queued.
           if (static_cast<s32>(d.bytes.size()) > *size) return static_cast<s32>(kAdhocErrNotEnoughSpace);
           it->second.pop_front();
           // Removing the emptied queue stops the status call from listing this socket.
           if (it->second.empty()) pending.erase(it);
           m.poke_bytes(src, d.from.data(), 6);
           *port = 0;
           m.poke_bytes(data, d.bytes.data(), d.bytes.size());
           *size = static_cast<s32>(d.bytes.size());
           return 0;
         });
  m.fake(os::sceNetAdhocPdpSend, [this](Game, s32, u32 dest, u16, u32 data, u32 size, u32, s32) -> s32 {
    std::vector<u8> bytes(size);
    for (u32 i = 0; i < size; ++i) bytes[i] = m.peek<u8>(data + i);
    sent.push_back(bytes);
    sent_dest.push_back(dest);
    return 0;
  });
  m.fake(os::sceKernelSetGPO);
}

std::vector<u8> NetTest::packet(u8 sequence, u8 type, u8 sub_type, u8 lost_mask, u32 length) {
  std::vector<u8> p(length, 0);
  // One byte holds the length, so 300 would be stored as 44; the length must be at least 8, as
  // p[7] is written.
  p[0] = static_cast<u8>(length);
  p[1] = sequence;
  p[2] = type;
  p[3] = sub_type;
  p[7] = lost_mask;
  return p;
}

void NetTest::open_session(s32 count, s32 local) {
  g_NetSession->player_count = count;
  for (s32 i = 0; i < kNetMaxPlayers; ++i) {
    const Mac mac = member_mac(i);
    std::copy(mac.begin(), mac.end(), g_NetSession->members[i].mac);
  }
  own = member_mac(local);
  // The faked calls read `own` and this counter when they run, so both are set before the links
  // open; restarting at 100 gives a second session the same ids.
  next_socket = 100;
  NetMatch_ResetLinks(g(), g_NetMatch.ptr());
  NetMatch_OpenLinks(g(), g_NetMatch.ptr());
  Net_SetMatchFlag2(g(), g_NetMatch.ptr());
  Net_SetMatchFlag4(g(), g_NetMatch.ptr());
}

void NetTest::set_last(s32 i, u8 type, u8 sub_type) {
  m.poke<u8>(player(i)->last + kPacketType, type);
  m.poke<u8>(player(i)->last + kPacketSubType, sub_type);
}

void NetTest::says(s32 p, u8 type, u8 sub, const std::vector<u8>& payload) {
  player(p)->fresh = 1;
  set_last(p, type, sub);
  // An empty payload leaves the slot's earlier payload bytes in place.
  if (!payload.empty()) m.poke_bytes(player(p)->last + kPacketHeader, payload.data(), payload.size());
}

u8 NetTest::sent_type() const { return g_NetMatch->send[kPacketType]; }
u8 NetTest::sent_sub() const { return g_NetMatch->send[kPacketSubType]; }

}  // namespace net_test
