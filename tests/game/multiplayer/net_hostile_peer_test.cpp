// Two consoles play while a third program on the same network sends them what it likes: a
// host and a client run the multiplayer task from the start through the lobby (the join
// request, the acceptance, the session block) and the match group's handshake to the aircraft
// exchange, as the two-console test does, while a hostile program, which both name as a peer
// (as any station of the LAN is heard), learns their station addresses and groups from what they
// send it and sends them, in bursts: junk, frames of another version, frames cut short, empty
// datagrams and empty, one-byte and two-byte datagrams on the match ports, a leave packet of its
// own on the match ports, floods of matching messages, and frames that claim the host's or the
// client's station address (a bye, a cancel, an acceptance, a leave packet on the other's port).
//
// The match goes on (both reach the exchange with the other's aircraft merged in, nobody lost);
// what the network service holds stays within its bounds at every frame; and no player record
// ever takes an older packet or a part of one as its newest (its sequence only moves on).
//
// Every program binds 127.0.0.1 on a port the system picks; every wait is bounded in wall time
// and the client and hostile programs are ended by their pids.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "game/multiplayer/net_session.h"
#include "game/multiplayer/setup/match_setup.h"
#include "runtime/net/net_service.h"
#include "runtime/platform/udp.h"
#include "tests/game/multiplayer/net_consoles_fixture.h"

namespace {

using namespace net_test;

constexpr auto kHostileTimeLimit = std::chrono::seconds(25);
constexpr auto kHostileBurstWall = std::chrono::milliseconds(5);
constexpr u16 kHostileLinkPorts[2] = {16, 17};

// ---- the hostile program -------------------------------------------------------------------

// What the hostile program has learned of a station from its frames.
struct Heard {
  bool known = false;
  AdhocMac mac{};
  AdhocGroup group{};
  // The station has sent a frame to the other's address, so it knows the other's source: frames
  // as the other may come now. (Before, the first claim of an address would stand for it, and
  // the other would be shut out, not posed as: what this test asks of its victims is that no
  // station they hear is posed as.)
  bool heard_other = false;
};

struct Hostile {
  UdpSocket sock;
  UdpEndpoint host, client;
  Heard of_host, of_client;
  AdhocMac self{0x02, 0x66, 0x66, 0x66, 0x66, 0x66};
  u8 seq = 200;

  void listen() {
    std::vector<u8> buf(kAdhocFrameMax + 1);
    for (int i = 0; i < 256; ++i) {
      UdpEndpoint from;
      size_t n = 0;
      if (sock.recv(buf.data(), buf.size(), &n, &from) != UdpRecv::kDatagram) return;
      AdhocFrame f;
      if (n > kAdhocFrameMax || adhoc_frame_decode(buf.data(), n, &f) != AdhocFrameError::kNone) continue;
      if (from != host && from != client) continue;
      Heard& h = from == host ? of_host : of_client;
      const Heard& other = from == host ? of_client : of_host;
      h.known = true;
      h.mac = f.src;
      h.group = f.group;
      if (other.known && f.dst == other.mac) h.heard_other = true;
    }
  }
  void raw(const UdpEndpoint& to, const std::vector<u8>& bytes) { sock.send(to, bytes.data(), bytes.size()); }
  void frame(const UdpEndpoint& to, const Heard& target, const AdhocMac& as, AdhocFrameKind kind, AdhocMatchMsg msg,
             u16 port, const std::vector<u8>& payload) {
    AdhocFrame f;
    f.kind = kind;
    f.msg = msg;
    f.src_port = f.dst_port = port;
    f.src = as;
    f.dst = kind == AdhocFrameKind::kPdp ? kAdhocBroadcastMac : target.mac;
    f.group = target.group;
    f.payload = payload;
    raw(to, adhoc_frame_encode(f));
  }
  // A packet of the match links: header bytes, the rest zero.
  std::vector<u8> packet(u8 type, u32 length = 8) {
    std::vector<u8> p(length, 0);
    p[0] = static_cast<u8>(length);
    p[1] = seq++;
    p[2] = type;
    return p;
  }

  // One burst at a station; `other` is the other station, whose address the burst claims.
  void burst(const UdpEndpoint& to, const Heard& target, const Heard& other, int round) {
    const AdhocGroup group = target.group;
    // Junk, another version, a header whose length says more than came.
    raw(to, std::vector<u8>(static_cast<size_t>(round % 50), static_cast<u8>(round)));
    std::vector<u8> f = adhoc_frame_encode({});
    f[4] = 9;
    raw(to, f);
    AdhocFrame cut;
    cut.kind = AdhocFrameKind::kPdp;
    cut.src = self;
    cut.dst = kAdhocBroadcastMac;
    cut.group = group;
    const std::vector<u8> body = packet(12, 240);
    cut.payload = body;
    cut.dst_port = cut.src_port = 16;
    std::vector<u8> truncated = adhoc_frame_encode(cut);
    truncated.resize(truncated.size() - 100);
    raw(to, truncated);
    // Empty datagrams, and empty, short and parted packets of its own on the match ports.
    for (int k = 0; k < 8; ++k) raw(to, {});
    for (u16 port : kHostileLinkPorts) {
      frame(to, target, self, AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, port, {});
      frame(to, target, self, AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, port, {8});
      frame(to, target, self, AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, port, {8, seq++});
      frame(to, target, self, AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, port, {240, seq++, 12, 0, 0, 0, 0, 0, 1});
      frame(to, target, self, AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, port, packet(kPacketTypeLeave));
    }
    // A flood of matching messages of its own that change nothing (no link stands with it).
    for (int k = 0; k < 16; ++k) {
      const AdhocMatchMsg msg = k % 4 == 0   ? AdhocMatchMsg::kKeepAlive
                                : k % 4 == 1 ? AdhocMatchMsg::kAck
                                : k % 4 == 2 ? AdhocMatchMsg::kDeny
                                             : AdhocMatchMsg::kCancel;
      frame(to, target, self, AdhocFrameKind::kMatching, msg, 3, std::vector<u8>(static_cast<size_t>(k * 7 % 64), 1));
    }
    // Hellos for the host only (a host takes no hellos): the client lists no host of junk.
    if (&target == &of_host)
      for (int k = 0; k < 8; ++k)
        frame(to, target, self, AdhocFrameKind::kMatching, AdhocMatchMsg::kHello, 3, std::vector<u8>(2048, 0x48));
    // Frames as the other station: the end of its link, an acceptance, its leave packet and its
    // packets, parted, on its port.
    if (!other.known || !target.heard_other) return;
    frame(to, target, other.mac, AdhocFrameKind::kMatching, AdhocMatchMsg::kBye, 3, {});
    frame(to, target, other.mac, AdhocFrameKind::kMatching, AdhocMatchMsg::kCancel, 3, std::vector<u8>(156, 0));
    frame(to, target, other.mac, AdhocFrameKind::kMatching, AdhocMatchMsg::kAccept, 3, std::vector<u8>(8, 'X'));
    const u16 port = &other == &of_host ? 16 : 17;
    frame(to, target, other.mac, AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, port, packet(kPacketTypeLeave));
    frame(to, target, other.mac, AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, port, {8, seq++});
    frame(to, target, other.mac, AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, port, packet(8, 120));
  }

  // Listens and sends bursts at both stations until the time limit (or its end by the test).
  void run() {
    const auto end = std::chrono::steady_clock::now() + kHostileTimeLimit;
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
      listen();
      if (of_host.known) burst(host, of_host, of_client, round);
      if (of_client.known) burst(client, of_client, of_host, round);
      std::this_thread::sleep_for(kHostileBurstWall);
    }
  }
};

// ---- the two consoles ---------------------------------------------------------------------

class NetHostilePeer : public NetConsolesTest {
 protected:
  NetHostilePeer() : NetConsolesTest(kHostileTimeLimit) {}

  // Before the network ends: whether a remote player was lost, and the service's counters
  // (it forgets them when the network ends).
  void before_leave() override {
    for (s32 i = 0; i < kNetMaxPlayers && (g_NetMatch->flags & 1); ++i)
      if (i != g_NetMatch->local_slot && i < g_NetSession->player_count) gone |= g_NetMatch->players[i].lost;
    counters = net_counters();
  }

  // After every frame: the service's holdings within bounds, and each remote player's newest
  // packet newer than the one before.
  void after_frame() override {
    const NetHeld h = net_held();
    if (h.charged > h.room || h.events > h.events_room || h.stations > 64) ++over_bounds;
    max_charged = std::max<u64>(max_charged, h.charged);
    if (!(g_NetMatch->flags & 1)) return;
    for (s32 i = 0; i < std::min<s32>(g_NetSession->player_count, kNetMaxPlayers); ++i) {
      const NetPlayerRecord& p = g_NetMatch->players[i];
      if (i == g_NetMatch->local_slot || !p.fresh) continue;
      // Each console sends every second frame: a few packets at most are skipped, never 128.
      if (p.missed >= 128) ++replayed;
      ++fresh;
    }
  }

  // The station's checks at the end of its run.
  void expect_played_through(const char* who) {
    SCOPED_TRACE(who);
    EXPECT_EQ(next, host_ ? kNetStateHostSetup : kNetStateClientSetup)
        << "state " << int(reached) << ", error " << error;
    EXPECT_EQ(m.peek<u8>(kNetAllowedSetAddr), 0x81) << "the other's aircraft merged in";
    EXPECT_EQ(gone, 0) << "nobody lost";
    EXPECT_EQ(over_bounds, 0);
    EXPECT_EQ(replayed, 0);
    EXPECT_GT(fresh, 0);
    const NetCounters& n = counters;
    EXPECT_GT(n.malformed, 0u) << "the junk reached this station";
    EXPECT_GT(n.spoofed, 0u) << "the frames as the other station reached this station";
    std::printf(
        "[net] %s: %llu frames in, %llu malformed, %llu foreign, %llu spoofed, %llu dropped; at most %llu "
        "bytes held\n",
        who, static_cast<unsigned long long>(n.frames_in), static_cast<unsigned long long>(n.malformed),
        static_cast<unsigned long long>(n.foreign), static_cast<unsigned long long>(n.spoofed),
        static_cast<unsigned long long>(n.dropped), static_cast<unsigned long long>(max_charged));
  }

  u8 gone = 0;
  s32 over_bounds = 0, replayed = 0, fresh = 0;
  u64 max_charged = 0;
  NetCounters counters;
};

TEST_F(NetHostilePeer, TheMatchGoesOnWhileAThirdProgramSendsJunkAndPosesAsTheOthers) {
  const u16 host_port = free_port();
  const u16 client_port = free_port();
  const u16 hostile_port = free_port();

  const pid_t hostile = fork();
  ASSERT_GE(hostile, 0);
  if (hostile == 0) {
    Hostile h;
    h.host = {0x7F000001, host_port};
    h.client = {0x7F000001, client_port};
    if (!h.sock.open({0x7F000001, hostile_port})) _exit(2);
    h.run();
    _exit(0);
  }
  const pid_t client = fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    station(client_port, {host_port, hostile_port});
    play(false);
    expect_played_through("client");
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  station(host_port, {client_port, hostile_port});
  play(true);
  expect_played_through("host");
  forget_station();

  int status = 0;
  if (!end_child(client, 10000, &status)) FAIL() << "the client program did not end within 10 s of the host";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client's checks failed (its output above)";
  end_child(hostile, 0, &status);
}

}  // namespace
