// The network service, driven the way the game drives it: a test function runs as the game's
// thread and calls the OS handlers through their import stubs, while the service's own
// threads deliver control and matching events to recording handlers.
//
// Peers are real: a scripted peer (a UDP socket of the test that writes frames by hand) in
// the one-process tests, and a second program (fork) in the two-station tests. Everything
// binds 127.0.0.1 on ports the system picks, and every wait is bounded in wall time.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/guest_abi_words.h"
#include "runtime/core/net_codes.h"
#include "runtime/net/net_service.h"
#include "runtime/platform/udp.h"
#include "tests/core/kernel_fixture.h"

namespace {

using kernel_test::test_fn;

// Calls an OS function through its import stub, its arguments placed by the guest convention
// (a ninth goes to the stack); returns v0.
u32 os(GuestContext* c, u32 stub, std::initializer_list<u32> args = {}) {
  guest_abi::put_words(c, g_ram, args.begin(), static_cast<u32>(args.size()));
  hle_dispatch_stub(c, g_ram, stub);
  return c->r[R_V0];
}

constexpr u32 kScratch = 0x08980000;  // the scenario's buffers
constexpr u32 kMacOut = 0x08981000;   // a MAC a call writes
constexpr u32 kWordOut = 0x08981010;  // a size or port a call writes
constexpr u32 kWordOut2 = 0x08981020;
constexpr u32 kProduct = 0x08981100;
constexpr u32 kGroupName = 0x08981200;
constexpr u32 kMacArg = 0x08981300;  // a MAC handed to a call
constexpr u32 kHandlerArg = 0x1234;
constexpr u16 kMatchPort = 3;
constexpr u32 kKeepAliveUs = 100000;
constexpr s32 kRetries = 3;
constexpr u32 kHelloUs = 50000;
constexpr u32 kResendUs = 40000;
constexpr u32 kRxBuffer = 2048;
const AdhocGroup kGroup = {'K', 'S', 'T', 'E', 'S', 'T', 0, 0};

struct Seen {
  s32 event;
  s32 error;  // control: the error argument; matching: the matching id
  AdhocMac mac;
  std::vector<u8> opt;
  s32 priority;
  u64 at_us;
};
std::vector<Seen> s_ctl;
std::vector<Seen> s_match;
std::function<void(GuestContext*)> s_scenario;

void leave(GuestContext* c);
// The game's thread: the scenario, then the end of the network, whatever the scenario did, so
// that the service's threads end and the scheduler returns.
void scenario_fn(GuestContext* c, u8*) {
  s_scenario(c);
  leave(c);
}

void ctl_handler(GuestContext* c, u8*) {
  EXPECT_EQ(c->r[R_A2], kHandlerArg);
  s_ctl.push_back({static_cast<s32>(c->r[R_A0]),
                   static_cast<s32>(c->r[R_A1]),
                   {},
                   {},
                   threadman_current_thread()->priority,
                   threadman_now_us()});
}

void match_callback(GuestContext* c, u8*) {
  Seen s{static_cast<s32>(c->r[R_A1]),
         static_cast<s32>(c->r[R_A0]),
         {},
         {},
         threadman_current_thread()->priority,
         threadman_now_us()};
  guest_read(g_ram, c->r[R_A2], s.mac.data(), 6);
  s.opt.resize(c->r[R_A3]);
  if (!s.opt.empty()) guest_read(g_ram, c->r[R_T0], s.opt.data(), s.opt.size());
  s_match.push_back(s);
}

// A port of 127.0.0.1 free a moment ago.
u16 free_port() {
  UdpSocket s;
  EXPECT_TRUE(s.open({0x7F000001, 0}));
  return s.local_port();
}

// Waits, letting emulated and wall time pass side by side, until done() or about 3 s of wall time.
bool wait_until(const std::function<bool()>& done, int wall_ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wall_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    threadman_block_us(1000);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

bool has_event(const std::vector<Seen>& list, s32 event) {
  for (const Seen& s : list)
    if (s.event == event) return true;
  return false;
}
const Seen* find_event(const std::vector<Seen>& list, s32 event) {
  for (const Seen& s : list)
    if (s.event == event) return &s;
  return nullptr;
}

void put_bytes(u32 addr, const std::vector<u8>& bytes) { guest_write(g_ram, addr, bytes.data(), bytes.size()); }
std::vector<u8> text_bytes(const char* text, size_t size) {
  std::vector<u8> v(size);
  std::memcpy(v.data(), text, std::min(size, std::strlen(text)));
  return v;
}
AdhocMac own_mac(GuestContext* c) {
  EXPECT_EQ(os(c, hle_stub::sceNetGetLocalEtherAddr, {kMacOut}), 0u);
  AdhocMac m;
  guest_read(g_ram, kMacOut, m.data(), 6);
  return m;
}

// The game's start: the library, ad-hoc, control with a recording handler, the group joined.
void join_group(GuestContext* c) {
  ASSERT_EQ(os(c, hle_stub::sceNetInit, {0x40000, 40, 4096, 40, 4096}), 0u);
  ASSERT_EQ(os(c, hle_stub::sceNetAdhocInit), 0u);
  ASSERT_EQ(os(c, hle_stub::sceNetAdhocctlInit, {0x2000, 40, kProduct}), 0u);
  ASSERT_EQ(os(c, hle_stub::sceNetAdhocctlAddHandler, {test_fn(1), kHandlerArg}), 0u);
  guest_write(g_ram, kGroupName, "KSTEST", 7);
  ASSERT_EQ(os(c, hle_stub::sceNetAdhocctlConnect, {kGroupName}), 0u);
  ASSERT_TRUE(wait_until([] { return has_event(s_ctl, kCtlEventConnect); }));
}

// The game's end: every service thread ends with it.
void leave(GuestContext* c) {
  os(c, hle_stub::sceNetAdhocMatchingTerm);
  os(c, hle_stub::sceNetAdhocctlTerm);
  os(c, hle_stub::sceNetAdhocTerm);
  os(c, hle_stub::sceNetTerm);
}

s32 pdp_create(GuestContext* c, u16 port, u32 buffer) {
  own_mac(c);
  return static_cast<s32>(os(c, hle_stub::sceNetAdhocPdpCreate, {kMacOut, port, buffer, 0}));
}

// Receives into kScratch with room bytes: the result, the length written back in *length.
s32 pdp_recv(GuestContext* c, s32 id, s32 room, s32* length = nullptr) {
  store<s32>(kWordOut, room);
  const s32 r = static_cast<s32>(
      os(c, hle_stub::sceNetAdhocPdpRecv, {static_cast<u32>(id), kMacOut, kWordOut2, kScratch, kWordOut, 0, 1}));
  if (length) *length = load<s32>(kWordOut);
  return r;
}

s32 match_create(GuestContext* c, s32 mode, u32 keep_alive_us = kKeepAliveUs) {
  return static_cast<s32>(os(c, hle_stub::sceNetAdhocMatchingCreate,
                             {static_cast<u32>(mode), 8, kMatchPort, kRxBuffer, kHelloUs, keep_alive_us,
                              static_cast<u32>(kRetries), kResendUs, test_fn(2)}));
}
s32 match_start(GuestContext* c, s32 id, const std::vector<u8>& hello) {
  put_bytes(kScratch + 0x800, hello);
  return static_cast<s32>(
      os(c, hle_stub::sceNetAdhocMatchingStart,
         {static_cast<u32>(id), 41, 0x2C00, 41, 0x2000, static_cast<u32>(hello.size()), kScratch + 0x800}));
}
s32 match_target(GuestContext* c, u32 stub, s32 id, const AdhocMac& mac, const std::vector<u8>& opt) {
  guest_write(g_ram, kMacArg, mac.data(), 6);
  put_bytes(kScratch + 0xC00, opt);
  return static_cast<s32>(
      os(c, stub, {static_cast<u32>(id), kMacArg, static_cast<u32>(opt.size()), opt.empty() ? 0u : kScratch + 0xC00}));
}
std::vector<AdhocMac> members(GuestContext* c, s32 id) {
  store<s32>(kWordOut, 0);
  EXPECT_EQ(os(c, hle_stub::sceNetAdhocMatchingGetMembers, {static_cast<u32>(id), kWordOut, 0}), 0u);
  const s32 size = load<s32>(kWordOut);
  EXPECT_EQ(size % 12, 0);
  EXPECT_EQ(os(c, hle_stub::sceNetAdhocMatchingGetMembers, {static_cast<u32>(id), kWordOut, kScratch + 0x400}), 0u);
  EXPECT_EQ(load<s32>(kWordOut), size);
  std::vector<AdhocMac> list(static_cast<size_t>(size / 12));
  for (size_t i = 0; i < list.size(); ++i) {
    const u32 at = kScratch + 0x400 + static_cast<u32>(i) * 12;
    EXPECT_EQ(load<u32>(at), i + 1 < list.size() ? at + 12 : 0u);
    guest_read(g_ram, at + 4, list[i].data(), 6);
  }
  return list;
}

// The scripted peer: a socket of the test that writes and reads frames by hand.
struct Peer {
  UdpSocket sock;
  u16 station_port = 0;
  AdhocMac mac{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};

  Peer() { EXPECT_TRUE(sock.open({0x7F000001, 0})); }
  void send_bytes(const std::vector<u8>& bytes) {
    ASSERT_TRUE(sock.send({0x7F000001, station_port}, bytes.data(), bytes.size()));
  }
  void send(AdhocFrameKind kind, AdhocMatchMsg msg, const AdhocMac& to, u16 dst_port, std::vector<u8> payload,
            const AdhocGroup& group = kGroup, u16 src_port = kMatchPort) {
    AdhocFrame f;
    f.kind = kind;
    f.msg = msg;
    f.src_port = src_port;
    f.dst_port = dst_port;
    f.src = mac;
    f.dst = to;
    f.group = group;
    f.payload = payload;
    send_bytes(adhoc_frame_encode(f));
  }
  void match(AdhocMatchMsg msg, const AdhocMac& to, std::vector<u8> payload = {}) {
    send(AdhocFrameKind::kMatching, msg, to, kMatchPort, std::move(payload));
  }
  // The next matching frame of the given message the station sent (others are skipped).
  bool next(AdhocMatchMsg msg, std::vector<u8>* payload = nullptr, AdhocMac* dst = nullptr) {
    std::vector<u8> buf(kAdhocFrameMax);
    UdpEndpoint from;
    size_t n = 0;
    if (sock.recv(buf.data(), buf.size(), &n, &from) != UdpRecv::kDatagram) return false;
    AdhocFrame f;
    if (adhoc_frame_decode(buf.data(), n, &f) != AdhocFrameError::kNone) return false;
    if (f.kind != AdhocFrameKind::kMatching || f.msg != msg) return next(msg, payload, dst);
    if (payload) payload->assign(f.payload.begin(), f.payload.end());
    if (dst) *dst = f.dst;
    return true;
  }
};

// One station: the scheduler, the OS handlers, the recording handlers, the adapter bound to
// 127.0.0.1:port and sending to the given peer ports.
class NetTest : public kernel_test::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    net_reset();
    s_ctl.clear();
    s_match.clear();
    functions({scenario_fn, ctl_handler, match_callback});
  }
  void TearDown() override {
    net_reset();
    KernelTest::TearDown();
  }
  void station(u16 port, u16 peer_port) { station(port, std::vector<u16>{peer_port}); }
  void station(u16 port, const std::vector<u16>& peer_ports) {
    bind_ = "127.0.0.1:" + std::to_string(port);
    peers_.clear();
    for (u16 p : peer_ports) peers_ += (peers_.empty() ? "" : ",") + ("127.0.0.1:" + std::to_string(p));
    setenv("KESTRIN_ADHOC_BIND", bind_.c_str(), 1);
    setenv("KESTRIN_ADHOC_PEERS", peers_.c_str(), 1);
  }
  // Runs the scenario as the game's thread (priority 32) until every thread has ended.
  void play(std::function<void(GuestContext*)> scenario) {
    s_scenario = std::move(scenario);
    spawn("game", 0, 32);
    const std::string out = run();
    // What failed inside the scenario was said while the log was captured.
    if (HasFailure()) std::fputs(out.c_str(), stdout);
    unsetenv("KESTRIN_ADHOC_BIND");
    unsetenv("KESTRIN_ADHOC_PEERS");
  }
  // The one-station scenario: the station on a free port, naming the given peers, which send
  // to it; the scenario runs once the group is joined and is given the station's own MAC.
  void play_in_group(std::initializer_list<Peer*> peers,
                     const std::function<void(GuestContext*, const AdhocMac& self)>& scenario) {
    const u16 port = free_port();
    std::vector<u16> ports;
    for (Peer* p : peers) {
      p->station_port = port;
      ports.push_back(p->sock.local_port());
    }
    station(port, ports);
    play([&](GuestContext* c) {
      join_group(c);
      scenario(c, own_mac(c));
    });
  }

  std::string bind_, peers_;
};

// ---- control ----------------------------------------------------------------------------

TEST_F(NetTest, ConnectAndDisconnectReachTheHandlerOnThePriority40Thread) {
  Peer peer;
  station(free_port(), peer.sock.local_port());
  play([&](GuestContext* c) {
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocctlConnect, {kGroupName}), kCtlErrNotInitialized);
    ASSERT_EQ(os(c, hle_stub::sceNetInit, {0x40000, 40, 4096, 40, 4096}), 0u);
    ASSERT_EQ(os(c, hle_stub::sceNetAdhocInit), 0u);
    ASSERT_EQ(os(c, hle_stub::sceNetAdhocctlInit, {0x2000, 40, kProduct}), 0u);
    ASSERT_EQ(os(c, hle_stub::sceNetAdhocctlAddHandler, {test_fn(1), kHandlerArg}), 0u);
    guest_write(g_ram, kGroupName, "KSTEST", 7);
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocctlConnect, {kGroupName}), 0u);
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocctlConnect, {kGroupName}), kCtlErrBusy) << "while the connect is under way";
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocctlDisconnect), kCtlErrBusy);
    ASSERT_TRUE(wait_until([] { return has_event(s_ctl, kCtlEventConnect); }));
    AdhocFrame beacon;
    std::vector<u8> buf(kAdhocFrameMax);
    UdpEndpoint from;
    size_t n = 0;
    ASSERT_EQ(peer.sock.recv(buf.data(), buf.size(), &n, &from), UdpRecv::kDatagram)
        << "joining sends a beacon to the peers";
    ASSERT_EQ(adhoc_frame_decode(buf.data(), n, &beacon), AdhocFrameError::kNone);
    EXPECT_EQ(beacon.kind, AdhocFrameKind::kBeacon);
    EXPECT_EQ(beacon.group, kGroup);
    EXPECT_EQ(beacon.src, own_mac(c));
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocctlDisconnect), 0u);
    ASSERT_TRUE(wait_until([] { return has_event(s_ctl, kCtlEventDisconnect); }));
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocctlDelHandler, {0}), 0u);
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocctlConnect, {kGroupName}), 0u);
    threadman_block_us(100000);
  });
  ASSERT_EQ(s_ctl.size(), 2u) << "no handler hears the second connect";
  EXPECT_EQ(s_ctl[0].event, kCtlEventConnect);
  EXPECT_EQ(s_ctl[1].event, kCtlEventDisconnect);
  for (const Seen& s : s_ctl) {
    EXPECT_EQ(s.error, 0);
    EXPECT_EQ(s.priority, 40);
  }
  // The MAC is locally administered and fixed for the run.
  const AdhocMac& mac = net_own_mac();
  EXPECT_EQ(mac[0], 0x02);
  EXPECT_EQ(net_own_mac(), mac);
}

// The station address: locally administered, drawn at random once for the run (a forked
// program draws its own), whatever the host name and process id. It is said on standard
// output, for tests/scripts/net_station_address_test.sh, which runs this twice as process 1 of
// a namespace of its own on one host: the two must differ.
TEST(NetStation, AddressIsRandomAndKeptForTheRun) {
  net_reset();
  const AdhocMac mac = net_own_mac();
  EXPECT_EQ(mac[0], 0x02);
  net_reset();
  EXPECT_EQ(net_own_mac(), mac) << "kept for the run";
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const AdhocMac child = net_own_mac();
    _exit(write(pipe_fds[1], child.data(), child.size()) == 6 ? 0 : 1);
  }
  AdhocMac child{};
  EXPECT_EQ(read(pipe_fds[0], child.data(), child.size()), 6);
  int status = 0;
  waitpid(pid, &status, 0);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  EXPECT_NE(child, mac) << "a forked program is another station";
  std::printf("[net] station address %02x:%02x:%02x:%02x:%02x:%02x of process %d\n", mac[0], mac[1], mac[2], mac[3],
              mac[4], mac[5], static_cast<int>(getpid()));
}

// ---- datagrams --------------------------------------------------------------------------

TEST_F(NetTest, DatagramsQueueByPortAndRefuseShortReceivesAndDropWhenFull) {
  Peer peer;
  play_in_group({&peer}, [&](GuestContext* c, const AdhocMac& self) {
    const s32 id = pdp_create(c, 0x300, 100);
    ASSERT_GT(id, 0);
    EXPECT_EQ(pdp_create(c, 0x300, 100), static_cast<s32>(kAdhocErrPortInUse));
    EXPECT_EQ(pdp_recv(c, id, 64), static_cast<s32>(kAdhocErrWouldBlock));

    const auto pdp = [&](const AdhocMac& to, u16 dst_port, size_t size, u8 fill, const AdhocGroup& group = kGroup) {
      peer.send(AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, to, dst_port, std::vector<u8>(size, fill), group, 0x55);
    };
    pdp(self, 0x300, 40, 0xA1);                            // kept
    pdp(kAdhocBroadcastMac, 0x300, 20, 0xA2);              // kept: to all
    pdp(kAdhocBroadcastMac, 0x300, 8, 0xA3);               // dropped: the two count 40 + 34 of 100
    pdp({0x02, 9, 9, 9, 9, 9}, 0x300, 1, 0xA4);            // another station's
    pdp(self, 0x301, 1, 0xA5);                             // no socket on that port
    pdp(self, 0x300, 1, 0xA6, {'O', 'T', 'H', 'E', 'R'});  // another group's
    std::vector<u8> bad = adhoc_frame_encode({});
    bad[4] = 9;
    peer.send_bytes(bad);                        // another version
    peer.send_bytes(std::vector<u8>(10, 0xFF));  // no frame at all
    std::vector<u8> big(kAdhocFrameMax + 100, 0);
    std::memcpy(big.data(), adhoc_frame_encode({}).data(), kAdhocFrameHeader);
    peer.send_bytes(big);  // longer than any frame
    ASSERT_TRUE(wait_until([] {
      net_poll();
      return net_counters().frames_in >= 9;
    }));

    // The status: one entry of 20 bytes with 60 bytes pending.
    store<s32>(kWordOut, 0);
    ASSERT_EQ(os(c, hle_stub::sceNetAdhocGetPdpStat, {kWordOut, 0}), 0u);
    EXPECT_EQ(load<s32>(kWordOut), 20);
    ASSERT_EQ(os(c, hle_stub::sceNetAdhocGetPdpStat, {kWordOut, kScratch + 0x200}), 0u);
    EXPECT_EQ(load<u32>(kScratch + 0x200), 0u);
    EXPECT_EQ(load<s32>(kScratch + 0x204), id);
    EXPECT_EQ(load<u16>(kScratch + 0x20E), 0x300);
    EXPECT_EQ(load<u32>(kScratch + 0x210), 60u);

    // Too short: refused, the length needed written back, the datagram kept.
    s32 length = 0;
    EXPECT_EQ(pdp_recv(c, id, 39, &length), static_cast<s32>(kAdhocErrNotEnoughSpace));
    EXPECT_EQ(length, 40);
    EXPECT_EQ(pdp_recv(c, id, 64, &length), 0);
    EXPECT_EQ(length, 40);
    EXPECT_EQ(load<u8>(kScratch), 0xA1);
    AdhocMac from;
    guest_read(g_ram, kMacOut, from.data(), 6);
    EXPECT_EQ(from, peer.mac);
    EXPECT_EQ(load<u16>(kWordOut2), 0x55);
    EXPECT_EQ(pdp_recv(c, id, 64, &length), 0);
    EXPECT_EQ(length, 20);
    EXPECT_EQ(load<u8>(kScratch), 0xA2);
    EXPECT_EQ(pdp_recv(c, id, 64), static_cast<s32>(kAdhocErrWouldBlock));
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocPdpDelete, {static_cast<u32>(id), 0}), 0u);
    EXPECT_EQ(pdp_recv(c, id, 64), static_cast<s32>(kAdhocErrInvalidSocketId));
    const NetCounters& n = net_counters();
    EXPECT_EQ(n.malformed, 3u);
    EXPECT_EQ(n.foreign, 2u);
    EXPECT_EQ(n.dropped, 2u);
  });
}

// A peer's small datagrams: each counts at least a frame header against the socket's buffer,
// so a 100-byte socket keeps two one-byte datagrams, not a hundred, and one whose buffer is
// smaller than a header keeps one; an empty one is none, and no send makes one.
TEST_F(NetTest, SmallDatagramsCountAHeaderEachAndEmptyOnesAreNone) {
  Peer peer;
  play_in_group({&peer}, [&](GuestContext* c, const AdhocMac& self) {
    const s32 id = pdp_create(c, 0x310, 100);
    ASSERT_GT(id, 0);
    const s32 tiny = pdp_create(c, 0x311, 20);
    ASSERT_GT(tiny, 0);
    const u64 before = net_counters().frames_in;
    for (int i = 0; i < 10; ++i) peer.send(AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, self, 0x310, {}, kGroup, 0x55);
    for (int i = 0; i < 10; ++i)
      peer.send(AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, self, 0x310, {static_cast<u8>(i)}, kGroup, 0x55);
    for (int i = 0; i < 3; ++i)
      peer.send(AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, self, 0x311, {static_cast<u8>(i)}, kGroup, 0x55);
    ASSERT_TRUE(wait_until([&] {
      net_poll();
      return net_counters().frames_in >= before + 23;
    }));
    EXPECT_EQ(net_counters().malformed, 10u) << "the empty ones";
    EXPECT_EQ(net_counters().dropped, 10u) << "the one-byte ones past two, and past one on the small socket";
    EXPECT_EQ(net_held().datagrams, 3u);
    EXPECT_EQ(net_held().charged, 2 * kAdhocFrameHeader + 20);
    EXPECT_EQ(pdp_recv(c, tiny, 64), 0);
    EXPECT_EQ(pdp_recv(c, tiny, 64), static_cast<s32>(kAdhocErrWouldBlock));
    EXPECT_EQ(net_held().charged, 2 * kAdhocFrameHeader);
    s32 length = 0;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(pdp_recv(c, id, 64, &length), 0);
      EXPECT_EQ(length, 1);
      EXPECT_EQ(load<u8>(kScratch), i);
    }
    EXPECT_EQ(pdp_recv(c, id, 64), static_cast<s32>(kAdhocErrWouldBlock));
    EXPECT_EQ(net_held().charged, 0u);
    guest_write(g_ram, kMacArg, self.data(), 6);
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocPdpSend, {static_cast<u32>(id), kMacArg, 0x310, kScratch, 0, 0, 1}),
              kAdhocErrInvalidDataLen);
  });
}

// Empty UDP datagrams are read like any other: they count in the poll (and its budget) and
// are refused as no frame.
TEST_F(NetTest, EmptyDatagramsCountInThePoll) {
  Peer peer;
  play_in_group({&peer}, [&](GuestContext* c, const AdhocMac& self) {
    ASSERT_GT(pdp_create(c, 0x320, 1024), 0);
    const NetCounters before = net_counters();
    for (int i = 0; i < 10; ++i) peer.send_bytes({});
    peer.send(AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, self, 0x320, {1, 2, 3}, kGroup, 0x55);
    // Through 127.0.0.1 every datagram is queued once its send returns: one poll reads them.
    net_poll();
    EXPECT_EQ(net_counters().frames_in - before.frames_in, 11u);
    EXPECT_EQ(net_counters().malformed - before.malformed, 10u);
    EXPECT_EQ(net_held().datagrams, 1u);
  });
}

// A matching context's events: a host's hellos, however many come between two deliveries,
// wait as one, and never crowd out the acceptance and the link that follow them.
TEST_F(NetTest, HellosNeverCrowdOutTheEventsOfALink) {
  Peer peer;
  play_in_group({&peer}, [&](GuestContext* c, const AdhocMac& self) {
    ASSERT_EQ(os(c, hle_stub::sceNetAdhocMatchingInit, {0x7800}), 0u);
    const s32 id = match_create(c, kMatchModeClient);
    ASSERT_EQ(match_start(c, id, {}), 0);
    EXPECT_EQ(match_target(c, hle_stub::sceNetAdhocMatchingSelectTarget, id, peer.mac, text_bytes("IDENTITY", 24)), 0);
    // Between two polls of the event thread: 100 hellos, then the acceptance.
    for (int i = 0; i < 100; ++i) peer.match(AdhocMatchMsg::kHello, kAdhocBroadcastMac, text_bytes("HELLO", 8 + i % 4));
    peer.match(AdhocMatchMsg::kAccept, self, text_bytes("KSTEST", 8));
    ASSERT_TRUE(wait_until([] { return has_event(s_match, kMatchEventEstablished); }));
    ASSERT_TRUE(peer.next(AdhocMatchMsg::kAck)) << "the link was acknowledged";
  });
  std::vector<s32> events;
  for (const Seen& s : s_match) events.push_back(s.event);
  EXPECT_EQ(events, (std::vector<s32>{kMatchEventHello, kMatchEventAccept, kMatchEventEstablished}));
  ASSERT_EQ(s_match.size(), 3u);
  EXPECT_EQ(s_match[0].opt, text_bytes("HELLO", 8 + 99 % 4)) << "the newest hello";
  EXPECT_EQ(s_match[1].opt, text_bytes("KSTEST", 8));
}

// Senders: with the peers named, a datagram from any other address is dropped (counted, said
// once); a source keeps the station address it first spoke as, and no other source may take
// it, until it has been silent for ten seconds.
TEST_F(NetTest, OnlyNamedPeersAreHeardAndNoneSpeaksAsAnother) {
  Peer a, b, stranger;
  play_in_group({&a, &b}, [&](GuestContext* c, const AdhocMac& self) {
    stranger.station_port = a.station_port;  // it sends to the station too, unnamed
    const s32 id = pdp_create(c, 0x330, 1024);
    ASSERT_GT(id, 0);
    const AdhocMac x = {0x02, 1, 1, 1, 1, 1}, y = {0x02, 2, 2, 2, 2, 2}, z = {0x02, 3, 3, 3, 3, 3};
    const auto pdp = [&](Peer& from, const AdhocMac& as, u8 mark) {
      from.mac = as;
      from.send(AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, self, 0x330, {mark}, kGroup, 0x55);
    };
    const auto take = [&](u64 count) {
      const u64 before = net_counters().frames_in;
      std::string err;
      EXPECT_TRUE(wait_until([&] {
        err += capture_stderr([] { net_poll(); });
        return net_counters().frames_in >= before + count;
      }));
      return err;
    };
    const auto kept = [&] {
      std::vector<u8> marks;
      while (pdp_recv(c, id, 64) == 0) marks.push_back(load<u8>(kScratch));
      return marks;
    };

    pdp(stranger, x, 1);
    pdp(stranger, x, 2);
    const std::string said = take(2);
    EXPECT_EQ(net_counters().unnamed, 2u);
    EXPECT_EQ(said, "[net] frames from 127.0.0.1:" + std::to_string(stranger.sock.local_port()) +
                        " dropped: the address is not among KESTRIN_ADHOC_PEERS\n");
    EXPECT_TRUE(kept().empty());

    pdp(a, x, 3);  // a speaks as x from now on
    pdp(a, y, 4);  // ... and as no other
    pdp(b, x, 5);  // nor does another source speak as x
    pdp(b, y, 6);  // b is y
    pdp(b, x, 7);
    const std::string spoofed = take(5);
    EXPECT_EQ(kept(), (std::vector<u8>{3, 6}));
    EXPECT_EQ(net_counters().spoofed, 3u);
    EXPECT_NE(spoofed.find("as station 02:02:02:02:02:02 dropped: 127.0.0.1:" + std::to_string(a.sock.local_port()) +
                           " speaks as 02:01:01:01:01:01"),
              std::string::npos)
        << spoofed;
    EXPECT_EQ(std::count(spoofed.begin(), spoofed.end(), '\n'), 1) << "said once";

    // Ten seconds of silence: a program started anew on a's address is another station.
    for (int i = 0; i < 11; ++i) {
      pdp(b, y, 8);  // b keeps talking
      take(1);
      EXPECT_EQ(kept(), (std::vector<u8>{8}));
      threadman_block_us(1'000'000);
    }
    pdp(a, z, 9);
    pdp(b, z, 10);
    take(2);
    EXPECT_EQ(kept(), (std::vector<u8>{9}));
    EXPECT_EQ(net_counters().spoofed, 4u);
  });
}

// ---- matching, the host's side against a scripted client --------------------------------

TEST_F(NetTest, HostHearsRequestsRefusesAcceptsListsMembersAndTimesOutASilentOne) {
  Peer peer;
  u64 last_word_us = 0;
  play_in_group({&peer}, [&](GuestContext* c, const AdhocMac& self) {
    ASSERT_EQ(os(c, hle_stub::sceNetAdhocMatchingInit, {0x7800}), 0u);
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocMatchingInit, {0x7800}), kMatchErrAlreadyInitialized);
    EXPECT_EQ(match_create(c, 4), static_cast<s32>(kMatchErrInvalidMode));
    const s32 id = match_create(c, kMatchModeHost);
    ASSERT_GT(id, 0);
    EXPECT_EQ(match_create(c, kMatchModeClient), static_cast<s32>(kMatchErrPortInUse));
    std::vector<u8> hello = text_bytes("HOST-HELLO", 136);
    ASSERT_EQ(match_start(c, id, hello), 0);
    EXPECT_EQ(match_start(c, id, hello), static_cast<s32>(kMatchErrIsRunning));

    // Hellos go to all with the option data.
    std::vector<u8> got;
    AdhocMac dst{};
    ASSERT_TRUE(wait_until([&] { return peer.next(AdhocMatchMsg::kHello, &got, &dst); }));
    EXPECT_EQ(got, hello);
    EXPECT_TRUE(adhoc_mac_is_broadcast(dst));

    // The hello option: a short read never writes past the length given.
    store<u32>(kScratch + 0x100, 0xDEADBEEF);
    store<s32>(kWordOut, 3);
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocMatchingGetHelloOpt, {static_cast<u32>(id), kWordOut, kScratch + 0xFD}), 0u);
    EXPECT_EQ(load<s32>(kWordOut), 3);
    EXPECT_EQ(load<u32>(kScratch + 0x100), 0xDEADBEEF);
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocMatchingGetHelloOpt, {static_cast<u32>(id), kWordOut, 0}), 0u);
    EXPECT_EQ(load<s32>(kWordOut), 136);

    // A request is refused with option data, then a second one accepted with the group name.
    const std::vector<u8> ident = text_bytes("IDENTITY", 24);
    peer.match(AdhocMatchMsg::kRequest, self, ident);
    ASSERT_TRUE(wait_until([] { return has_event(s_match, kMatchEventRequest); }));
    EXPECT_EQ(match_target(c, hle_stub::sceNetAdhocMatchingCancelTargetWithOpt, id, peer.mac, text_bytes("NO", 2)), 0);
    ASSERT_TRUE(wait_until([&] { return peer.next(AdhocMatchMsg::kDeny, &got, &dst); }));
    EXPECT_EQ(got, text_bytes("NO", 2));
    EXPECT_EQ(dst, peer.mac);
    peer.match(AdhocMatchMsg::kRequest, self, ident);
    ASSERT_TRUE(wait_until([] { return s_match.size() >= 2; }));
    EXPECT_EQ(match_target(c, hle_stub::sceNetAdhocMatchingSelectTarget, id, peer.mac, text_bytes("KSTEST", 8)), 0);
    ASSERT_TRUE(wait_until([&] { return peer.next(AdhocMatchMsg::kAccept, &got); }));
    EXPECT_EQ(got, text_bytes("KSTEST", 8));
    EXPECT_EQ(members(c, id), (std::vector<AdhocMac>{self})) << "linked once the acceptance is acknowledged";
    got.clear();
    ASSERT_TRUE(wait_until([&] { return peer.next(AdhocMatchMsg::kAccept, &got); })) << "sent again unanswered";
    EXPECT_EQ(got, text_bytes("KSTEST", 8));
    peer.match(AdhocMatchMsg::kAck, self);
    ASSERT_TRUE(wait_until([] { return has_event(s_match, kMatchEventEstablished); }));
    last_word_us = threadman_now_us();
    EXPECT_EQ(members(c, id), (std::vector<AdhocMac>{self, peer.mac}));
    EXPECT_EQ(match_target(c, hle_stub::sceNetAdhocMatchingSelectTarget, id, peer.mac, {}),
              static_cast<s32>(kMatchErrAlreadyEstablished));

    // Option data above the receive buffer, or from another group, is refused whole.
    peer.match(AdhocMatchMsg::kCancel, self, std::vector<u8>(kRxBuffer + 1, 1));
    peer.send(AdhocFrameKind::kMatching, AdhocMatchMsg::kCancel, self, kMatchPort, {}, {'O', 'T', 'H', 'E', 'R'});
    // Silent from here: the link ends after keep-alive x retries of emulated time.
    ASSERT_TRUE(wait_until([] { return has_event(s_match, kMatchEventTimeout); }));
    EXPECT_EQ(members(c, id), (std::vector<AdhocMac>{self}));
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocMatchingStop, {static_cast<u32>(id)}), 0u);
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocMatchingStop, {static_cast<u32>(id)}), kMatchErrNotRunning);
    EXPECT_EQ(os(c, hle_stub::sceNetAdhocMatchingDelete, {static_cast<u32>(id)}), 0u);
  });
  ASSERT_EQ(s_match.size(), 4u);
  const s32 expected[] = {kMatchEventRequest, kMatchEventRequest, kMatchEventEstablished, kMatchEventTimeout};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s_match[i].event, expected[i]) << i;
    EXPECT_EQ(s_match[i].mac, peer.mac) << i;
    EXPECT_EQ(s_match[i].priority, 41) << "events run on the event thread";
    EXPECT_EQ(s_match[i].error, 1) << "the matching id";
  }
  EXPECT_EQ(s_match[0].opt, text_bytes("IDENTITY", 24));
  EXPECT_TRUE(s_match[2].opt.empty());
  // The acknowledgement was the last word: silence of three keep-alives, and not much more.
  EXPECT_GE(s_match[3].at_us - last_word_us, kKeepAliveUs * kRetries - kNetThreadPollUs);
  EXPECT_LE(s_match[3].at_us - last_word_us, kKeepAliveUs * kRetries + 2 * kNetThreadPollUs);
}

TEST_F(NetTest, AnUnreadableSettingOrATakenPortFailsTheStartWithAReason) {
  UdpSocket taken;
  ASSERT_TRUE(taken.open({0x7F000001, 0}));
  const struct {
    std::string bind, peers, says;
  } cases[] = {
      {"127.0.0.1:99999", "127.0.0.1:1", "KESTRIN_ADHOC_BIND=\"127.0.0.1:99999\" is no IPv4 address"},
      {"127.0.0.1:0", "127.0.0.1:1,somewhere", "KESTRIN_ADHOC_PEERS=\"127.0.0.1:1,somewhere\" is no list"},
      {"127.0.0.1:" + std::to_string(taken.local_port()), "127.0.0.1:1", "cannot open the ad-hoc socket (bind"},
  };
  for (const auto& k : cases) {
    ScopedEnv bind("KESTRIN_ADHOC_BIND", k.bind.c_str());
    ScopedEnv peers("KESTRIN_ADHOC_PEERS", k.peers.c_str());
    net_reset();
    ASSERT_EQ(os(&m.ctx, hle_stub::sceNetInit, {0x40000, 40, 4096, 40, 4096}), 0u);
    u32 r = 0;
    const std::string err = capture_stderr([&] { r = os(&m.ctx, hle_stub::sceNetAdhocInit); });
    EXPECT_EQ(r, kAdhocErrPortInUse) << k.bind;
    EXPECT_NE(err.find(k.says), std::string::npos) << err;
    EXPECT_FALSE(adhoc_initialized());
    EXPECT_EQ(os(&m.ctx, hle_stub::sceNetTerm), 0u);
  }
}

TEST_F(NetTest, StreamCallsAnswerThatStreamsAreNotOffered) {
  const u32 stubs[] = {hle_stub::sceNetAdhocPtpOpen,    hle_stub::sceNetAdhocPtpListen, hle_stub::sceNetAdhocPtpAccept,
                       hle_stub::sceNetAdhocPtpConnect, hle_stub::sceNetAdhocPtpSend,   hle_stub::sceNetAdhocPtpRecv,
                       hle_stub::sceNetAdhocPtpFlush,   hle_stub::sceNetAdhocPtpClose};
  const std::string out = capture_stdout([&] {
    for (u32 stub : stubs) EXPECT_EQ(os(&m.ctx, stub, {1, 0, 0, 0, 0, 0, 0, 0}), kAdhocErrNotAvailable);
  });
  EXPECT_EQ(out, "[net] sceNetAdhocPtpOpen: stream (PTP) sockets are not offered; every PTP call answers 80410718\n");
}

// ---- two stations: this program and a forked one ---------------------------------------

// Receives on a PDP socket until a datagram starting with `text` arrives; its sender in *from.
bool pdp_wait_for(GuestContext* c, s32 id, const char* text, AdhocMac* from = nullptr) {
  return wait_until([&] {
    for (;;) {
      if (pdp_recv(c, id, 1024) != 0) return false;
      if (std::memcmp(guest_ptr(kScratch), text, std::strlen(text)) != 0) continue;
      if (from) guest_read(g_ram, kMacOut, from->data(), 6);
      return true;
    }
  });
}
void pdp_send(GuestContext* c, s32 id, const AdhocMac& to, const char* text) {
  guest_write(g_ram, kMacArg, to.data(), 6);
  guest_write(g_ram, kScratch + 0x600, text, std::strlen(text) + 1);
  EXPECT_EQ(os(c, hle_stub::sceNetAdhocPdpSend,
               {static_cast<u32>(id), kMacArg, 0x100, kScratch + 0x600, static_cast<u32>(std::strlen(text) + 1), 0, 1}),
            0u);
}

// The two stations are two processes: a link between them may go unheard for as long as a busy
// machine leaves one of them unscheduled, so its keep-alive allows seconds, not the 300 ms
// after which the in-process tests' links time out.
constexpr u32 kStationKeepAliveUs = 1000000;

const std::vector<u8> kHello = text_bytes("HOST-HELLO", 136);
const std::vector<u8> kIdentity = text_bytes("IDENTITY", 24);
const std::vector<u8> kSession = text_bytes("SESSION-BLOCK", 156);

// The host: answers the client's datagram to its MAC, refuses its first request, accepts the
// second with the group name and ends the link with the session block.
void host_station(GuestContext* c) {
  join_group(c);
  const AdhocMac self = own_mac(c);
  const s32 pdp = pdp_create(c, 0x100, 1024);
  AdhocMac client{};
  ASSERT_TRUE(pdp_wait_for(c, pdp, "B-ALL", &client));
  pdp_send(c, pdp, client, "A-ONE");
  ASSERT_EQ(os(c, hle_stub::sceNetAdhocMatchingInit, {0x7800}), 0u);
  const s32 id = match_create(c, kMatchModeHost, kStationKeepAliveUs);
  ASSERT_EQ(match_start(c, id, kHello), 0);
  ASSERT_TRUE(wait_until([] { return has_event(s_match, kMatchEventRequest); }));
  EXPECT_EQ(s_match.back().mac, client);
  EXPECT_EQ(s_match.back().opt, kIdentity);
  EXPECT_EQ(match_target(c, hle_stub::sceNetAdhocMatchingCancelTargetWithOpt, id, client, text_bytes("NO", 2)), 0);
  ASSERT_TRUE(wait_until([] { return s_match.size() >= 2; }));
  EXPECT_EQ(match_target(c, hle_stub::sceNetAdhocMatchingSelectTarget, id, client, text_bytes("KSTEST", 8)), 0);
  ASSERT_TRUE(wait_until([] { return has_event(s_match, kMatchEventEstablished); }));
  EXPECT_EQ(members(c, id), (std::vector<AdhocMac>{self, client}));
  // The client looks at its members before the link ends.
  ASSERT_TRUE(pdp_wait_for(c, pdp, "LINKED"));
  EXPECT_EQ(match_target(c, hle_stub::sceNetAdhocMatchingCancelTargetWithOpt, id, client, kSession), 0);
  EXPECT_EQ(members(c, id), (std::vector<AdhocMac>{self}));
  EXPECT_TRUE(pdp_wait_for(c, pdp, "DONE"));
}

// The client: finds the host by a datagram to all, hears its hello, is refused, accepted and
// handed the session block.
void client_station(GuestContext* c) {
  join_group(c);
  const AdhocMac self = own_mac(c);
  const s32 pdp = pdp_create(c, 0x100, 1024);
  ASSERT_TRUE(wait_until([&] {
    pdp_send(c, pdp, kAdhocBroadcastMac, "B-ALL");
    return pdp_recv(c, pdp, 1024) == 0 && std::memcmp(guest_ptr(kScratch), "A-ONE", 6) == 0;
  }));
  AdhocMac host;
  guest_read(g_ram, kMacOut, host.data(), 6);
  ASSERT_EQ(os(c, hle_stub::sceNetAdhocMatchingInit, {0x7800}), 0u);
  const s32 id = match_create(c, kMatchModeClient, kStationKeepAliveUs);
  ASSERT_EQ(match_start(c, id, {}), 0);
  ASSERT_TRUE(wait_until([] { return has_event(s_match, kMatchEventHello); }));
  EXPECT_EQ(s_match.back().mac, host);
  EXPECT_EQ(s_match.back().opt, kHello);
  EXPECT_EQ(match_target(c, hle_stub::sceNetAdhocMatchingSelectTarget, id, host, kIdentity), 0);
  ASSERT_TRUE(wait_until([] { return has_event(s_match, kMatchEventDeny); }));
  EXPECT_EQ(find_event(s_match, kMatchEventDeny)->opt, text_bytes("NO", 2));
  EXPECT_EQ(match_target(c, hle_stub::sceNetAdhocMatchingSelectTarget, id, host, kIdentity), 0);
  ASSERT_TRUE(wait_until([] { return has_event(s_match, kMatchEventEstablished); }));
  EXPECT_EQ(find_event(s_match, kMatchEventAccept)->opt, text_bytes("KSTEST", 8));
  EXPECT_EQ(members(c, id), (std::vector<AdhocMac>{self, host}));
  pdp_send(c, pdp, host, "LINKED");
  ASSERT_TRUE(wait_until([] { return has_event(s_match, kMatchEventCancel); }));
  EXPECT_EQ(find_event(s_match, kMatchEventCancel)->opt, kSession);
  EXPECT_EQ(members(c, id), (std::vector<AdhocMac>{self}));
  pdp_send(c, pdp, host, "DONE");
}

TEST_F(NetTest, TwoStationsExchangeDatagramsAndMatch) {
  const u16 host_port = free_port();
  const u16 client_port = free_port();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    station(client_port, host_port);
    play(client_station);
    // The client's events, in order, each on the event thread.
    std::vector<s32> events;
    for (const Seen& s : s_match) {
      EXPECT_EQ(s.priority, 41);
      if (s.event != kMatchEventHello || events.empty()) events.push_back(s.event);
    }
    EXPECT_EQ(events, (std::vector<s32>{kMatchEventHello, kMatchEventDeny, kMatchEventAccept, kMatchEventEstablished,
                                        kMatchEventCancel}))
        << "after dropping repeated hellos";
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  station(host_port, client_port);
  play(host_station);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 500 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the client station did not end within 5 s";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client station's checks failed (its output above)";
  std::vector<s32> events;
  for (const Seen& s : s_match) events.push_back(s.event);
  EXPECT_EQ(events, (std::vector<s32>{kMatchEventRequest, kMatchEventRequest, kMatchEventEstablished}));
}

}  // namespace
