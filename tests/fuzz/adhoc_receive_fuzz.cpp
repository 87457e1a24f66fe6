// The ad-hoc network's receive path whole, with whatever peers send: the input is a stream of
// datagrams (raw bytes, or frames the harness builds from fields) from two named peers and a
// stranger, between which emulated time passes and the game makes its calls. The datagrams go
// through the adapter's checks into the runtime's PDP sockets and matching contexts, whose
// service threads tick and deliver events. The game stands on top as in one of its two
// phases: in the lobby, its matching context (events to the game's own callbacks: the lobby's
// handlers, the table of discovered hosts) and the lobby's buffered socket, read each frame; in
// the match group, its match links, polled each frame (the receive slots, the sequence
// tracking, the lost mask).
//
// Whatever comes, after every frame:
//   - what the service holds for the game stays within its bounds (each socket's datagrams
//     within its buffer, each matching queue within its length, the senders it tells apart);
//   - a player record's newest packet is one a datagram of that player (its station address, to
//     its port) brought whole since the last poll: no part of a packet, no other station's, and
//     no older one brought back as the newest;
//   - the lobby's socket kept no more than its buffer, the session no more than four members
//     and the host table only whole entries.
//
// The machine (guest memory, the function table with the game's multiplayer functions, the OS
// handlers) is set up once; each input starts the scheduler, the network and the game's blocks
// afresh. The adapter's socket binds 127.0.0.1 on a port the system picks and names two peer
// ports nobody listens on, so the run's own sends go nowhere.
//
// Input: a set-up byte (bit 5: the match group, else the lobby; bits 0-1: members 2 + n, at
// most 4; bit 2: this console is member 1, else the host; bit 3: matching as a client, else as
// the host; bit 4: the lobby reads only peer A's datagrams), then records until the input ends,
// each a kind byte (low two bits):
//   0 raw:   a sender byte, a u16 length (little-endian), that many bytes as the datagram
//   1 frame: a sender byte, kind, message, source MAC, destination MAC, port and group
//            selectors, a length byte, that many payload bytes; the harness encodes the frame
//   2 time:  a byte n: n % 16 + 1 frames pass, then the game polls
//   3 call:  a byte: the game selects or cancels peer A or B as a matching target, or sends
//            its packet
// Senders: 0 peer A, 1 peer B, 2 the stranger (not named). MACs: 0 peer A's, 1 peer B's, 2 the
// stranger's, 3 this station's, 4 all 0xFF, 5 zero.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "game/libc/libc.h"
#include "game/multiplayer/front/lobby.h"
#include "game/multiplayer/net/net_blocks.h"
#include "runtime/core/data_table.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/intrman.h"
#include "runtime/core/net_codes.h"
#include "runtime/core/recomp.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"
#include "runtime/net/net_service.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kScenarioFn = 0x1F800000;  // the harness's guest thread: an address of no game code
constexpr u32 kStackTop = 0x09FFFE90;
constexpr u32 kPartitionBegin = 0x08BA1000;
constexpr u32 kScratch = 0x09E00000;  // the scenario's guest buffers
constexpr u32 kGroupName = kScratch, kHello = kScratch + 0x100, kTargetMac = kScratch + 0x200;
constexpr u32 kLobbySource = kScratch + 0x300, kThreadName = kScratch + 0x400;
constexpr u32 kClientCases = 0x08965000;  // the client callback's case bodies, as a disc's table names them
constexpr s32 kTimeBudget = 600;          // frames of emulated time an input may pass, at most
constexpr u64 kFrameUs = kNetThreadPollUs;
constexpr size_t kStationMax = 64;
constexpr u16 kLobbyPort = 80;
constexpr u8 kFirstLinkPort = 16;

const UdpEndpoint kSenders[3] = {{0x7F000001, 40001}, {0x7F000001, 40002}, {0x7F000001, 40003}};
const AdhocMac kPeerMacs[3] = {{0x02, 0x0A, 0, 0, 0, 1}, {0x02, 0x0B, 0, 0, 0, 2}, {0x02, 0x0C, 0, 0, 0, 3}};
const u16 kPorts[8] = {3, 16, 17, 18, 19, kLobbyPort, 0x1234, 0};

// Reads the input from its front, as the seed writer lays it out; zeros past its end.
struct Reader {
  const u8* p;
  size_t n;
  bool done() const { return n == 0; }
  u8 byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  u16 word() { return static_cast<u16>(byte() | byte() << 8); }
  std::vector<u8> bytes(size_t count) {
    count = std::min(count, n);
    std::vector<u8> v(p, p + count);
    p += count;
    n -= count;
    return v;
  }
};

struct Run {
  Reader in;
  bool match = false;
  s32 count = 2;
  s32 local = 0;
  bool client = false;
  bool lobby_from_a = false;
  AdhocGroup group{};
  std::array<AdhocMac, 4> members{};
  // Per member: the whole packets its datagrams brought since the last poll.
  std::array<std::vector<std::vector<u8>>, 4> whole;
  s32 frames = 0;
};
Run* s_run = nullptr;

AdhocMac mac_of(u8 selector) {
  switch (selector % 6) {
    case 0: return kPeerMacs[0];
    case 1: return kPeerMacs[1];
    case 2: return kPeerMacs[2];
    case 3: return net_own_mac();
    case 4: return kAdhocBroadcastMac;
    default: return AdhocMac{};
  }
}

// Notes a datagram as a whole packet of a member when it is one: a PDP frame of our group for
// this station, to the member's link port, from the member's station address.
void note_whole(Run& r, const std::vector<u8>& datagram) {
  AdhocFrame f;
  if (adhoc_frame_decode(datagram.data(), datagram.size(), &f) != AdhocFrameError::kNone) return;
  if (f.kind != AdhocFrameKind::kPdp || f.group != r.group) return;
  if (f.dst_port < kFirstLinkPort || f.dst_port >= kFirstLinkPort + r.count) return;
  const s32 i = f.dst_port - kFirstLinkPort;
  if (f.src != r.members[static_cast<size_t>(i)]) return;
  if (f.payload.size() < kPacketHeader || f.payload.size() < f.payload[0]) return;
  r.whole[static_cast<size_t>(i)].emplace_back(f.payload.begin(), f.payload.end());
}

void feed(Run& r, u8 sender, const std::vector<u8>& datagram) {
  note_whole(r, datagram);
  net_take_datagram(datagram.data(), datagram.size(), kSenders[sender % 3]);
}

void check_held() {
  const NetHeld h = net_held();
  FUZZ_CHECK(h.charged <= h.room);
  FUZZ_CHECK(h.datagrams * kAdhocFrameHeader <= h.room + kAdhocFrameHeader * 32);
  FUZZ_CHECK(h.events <= h.events_room);
  FUZZ_CHECK(h.stations <= kStationMax);
}

// The game's frame in the match group: the links polled and checked.
void match_frame(Game g, Run& r) {
  Net_PollPeers(g, g_NetMatch.ptr());
  for (s32 i = 0; i < r.count; ++i) {
    if (i == r.local) continue;
    const NetPlayerP p = g_NetMatch.ptr().at(&NetMatchBlock::players).begin() + i;
    const u32 slots = p.at(&NetPlayerRecord::slots).addr();
    FUZZ_CHECK(p->last == slots || p->last == slots + 256);
    FUZZ_CHECK(p->silence >= 0 && p->silence <= 150);
    if (!p->fresh) continue;
    bool brought = false;
    for (const std::vector<u8>& w : r.whole[static_cast<size_t>(i)]) {
      const size_t n = std::min<size_t>(w.size(), 256);
      std::vector<u8> slot(n);
      guest_read(g_ram, p->last, slot.data(), n);
      brought |= std::equal(slot.begin(), slot.end(), w.begin());
    }
    FUZZ_CHECK(brought);
  }
  for (auto& w : r.whole) w.clear();
}

// The game's frame in the lobby: the lobby's socket read, the session and host table checked.
void lobby_frame(Game g, Run& r) {
  const AdhocPdpBufP lobby = g_NetLobbyPdp.ptr();
  const s32 kept = AdhocPdpBuf_RecvAll(g, lobby, r.lobby_from_a ? kLobbySource : 0);
  FUZZ_CHECK(kept >= 0);
  FUZZ_CHECK(lobby->space >= 0 && lobby->space <= lobby->size);
  // What a read kept and the space it left lie inside the buffer (a reset leaves no space).
  FUZZ_CHECK(lobby->write >= lobby->buffer &&
             lobby->write - lobby->buffer <= static_cast<u32>(lobby->size - lobby->space));
  // A read's kept datagrams are as long as its length table says, back to back.
  if (kept > 0) {
    FUZZ_CHECK(kept <= kAdhocPdpBufKept);
    u32 bytes = 0;
    for (s32 k = 0; k < kept; ++k) bytes += *g_AdhocPdpBufLengths[k];
    FUZZ_CHECK(lobby->write - lobby->buffer == bytes);
  }
  FUZZ_CHECK(g_NetSession->player_count >= 0 && g_NetSession->player_count <= kNetMaxPlayers);
  for (const NetHostEntry& e : g_NetAdhoc->hosts) FUZZ_CHECK(e.used <= 1);
}

void game_frame(Game g, Run& r) {
  if (r.match)
    match_frame(g, r);
  else
    lobby_frame(g, r);
  check_held();
}

void pass_time(Game g, Run& r, s32 frames) {
  frames = std::min(frames, kTimeBudget - r.frames);
  for (s32 k = 0; k < frames; ++k) {
    threadman_block_us(kFrameUs);  // the service threads poll, tick and deliver
    game_frame(g, r);
  }
  r.frames += std::max(frames, 0);
}

void game_call(Game g, Run& r, u8 which) {
  const AdhocMac target = kPeerMacs[(which >> 1) & 1];
  guest_write(g_ram, kTargetMac, target.data(), 6);
  switch (which % 4) {
    case 0: AdhocMatch_SelectTarget(g, g_NetAdhoc.ptr(), kTargetMac, 24, kHello); break;
    case 1: AdhocMatch_CancelTarget(g, g_NetAdhoc.ptr(), kTargetMac, 0, 0); break;
    case 2: AdhocMatch_SelectTarget(g, g_NetAdhoc.ptr(), kTargetMac, 8, kGroupName); break;
    default:
      Net_SetPacket(g, g_NetMatch.ptr(), 8, which >> 2, 4, kHello);
      Net_SendPacket(g, g_NetMatch.ptr());
      break;
  }
}

void scenario(GuestContext* c, u8*) {
  Run& r = *s_run;
  const Game g{c, kScenarioFn};
  guest_write(g_ram, kGroupName, "KFUZZ", 6);
  std::memcpy(r.group.data(), "KFUZZ", 5);
  guest_write(g_ram, kLobbySource, kPeerMacs[0].data(), 6);
  std::vector<u8> hello(136, 0);
  std::memcpy(hello.data(), "HOST", 4);
  guest_write(g_ram, kHello, hello.data(), hello.size());

  const u8 setup = r.in.byte();
  r.match = (setup & 32) != 0;
  r.count = 2 + std::min(setup & 3, 2);
  r.local = (setup & 4) ? 1 : 0;
  r.client = (setup & 8) != 0;
  r.lobby_from_a = (setup & 16) != 0;

  // The services and the group as the game starts them, then the phase's sockets.
  if (Adhoc_Init(g, g_NetAdhoc.ptr()) != 1) return;
  Adhoc_Connect(g, g_NetAdhoc.ptr(), Ptr<const char>(kGroupName));
  for (s32 k = 0; k < 4 && !(g_NetAdhoc->state_bits & ADHOC_CTL_CONNECTED); ++k) threadman_block_us(kFrameUs);
  if (r.match) {
    size_t other = 0;
    for (s32 i = 0; i < r.count; ++i) {
      const AdhocMac mac = i == r.local ? net_own_mac() : kPeerMacs[other++];
      r.members[static_cast<size_t>(i)] = mac;
      std::copy(mac.begin(), mac.end(), g_NetSession->members[i].mac);
    }
    g_NetSession->player_count = r.count;
    NetMatch_ResetLinks(g, g_NetMatch.ptr());
    NetMatch_OpenLinks(g, g_NetMatch.ptr());
    Net_SetMatchFlag2(g, g_NetMatch.ptr());
    Net_SetMatchFlag4(g, g_NetMatch.ptr());
  } else {
    g_NetSession->player_count = 1;
    AdhocPdp_OpenLobby(g, g_NetLobbyPdp.ptr(), kLobbyPort, 0, g_NetLobbyRecvBuf.addr, 8192);
    AdhocMatch_Start(g, g_NetAdhoc.ptr(), r.client ? 1 : 0, static_cast<s32>(hello.size()), kHello);
  }

  while (!r.in.done() && r.frames < kTimeBudget) {
    const u8 kind = r.in.byte();
    switch (kind & 3) {
      case 0: {
        const u8 sender = r.in.byte();
        const u16 length = std::min<u16>(r.in.word(), 2048);
        feed(r, sender, r.in.bytes(length));
        break;
      }
      case 1: {
        const u8 sender = r.in.byte();
        AdhocFrame f;
        f.kind = static_cast<AdhocFrameKind>(r.in.byte() % 3 + 1);
        const u8 msg = r.in.byte();
        f.msg = f.kind == AdhocFrameKind::kMatching ? static_cast<AdhocMatchMsg>(msg % kAdhocMatchMsgLast + 1)
                                                    : AdhocMatchMsg::kNone;
        f.src = mac_of(r.in.byte());
        f.dst = mac_of(r.in.byte());
        const u8 port = r.in.byte();
        f.dst_port = kPorts[port % 8];
        f.src_port = f.kind == AdhocFrameKind::kMatching ? 3 : f.dst_port;
        f.group = (r.in.byte() & 1) ? AdhocGroup{'O', 'T', 'H', 'E', 'R'} : r.group;
        const std::vector<u8> payload = r.in.bytes(r.in.byte() * (kind >> 7 ? 8u : 1u));
        f.payload = payload;
        feed(r, sender, adhoc_frame_encode(f));
        break;
      }
      case 2: pass_time(g, r, r.in.byte() % 16 + 1); break;
      default: game_call(g, r, r.in.byte()); break;
    }
    check_held();
  }
  pass_time(g, r, 2);

  // The end of the session: every service thread ends with it.
  AdhocMatch_Stop(g, g_NetAdhoc.ptr());
  Net_ClosePdp(g, g_NetMatch.ptr());
  AdhocPdpBuf_Delete(g, g_NetLobbyPdp.ptr());
  Adhoc_Term(g, g_NetAdhoc.ptr());
}

struct Machine {
  GuestContext ctx{};
  u8* ram = nullptr;

  Machine() {
    fuzz_setenv("KESTRIN_QUIET", "1");
    fuzz_setenv("KESTRIN_ADHOC_BIND", "127.0.0.1:0");
    fuzz_setenv("KESTRIN_ADHOC_PEERS", "127.0.0.1:40001,127.0.0.1:40002");
    ram = guest_ram_init();
    guest_ram_clear();
    data_init_write(ram);
    func_registry_add(kScenarioFn, "adhoc_receive_scenario", scenario);
    func_table_build();
    hle_init();
  }

  // The game's blocks as the start-up leaves them, the OS and the network anew.
  void reset() {
    for (u32 e = 0; e < 11; ++e)
      store<u32>(ram, g_AdhocClientEventTable.addr + 4 * e,
                 kClientCases + 0x10 * ((k_AdhocClientEventCases[e] + 8) % 9));
    const std::pair<u32, u32> blocks[] = {
        {g_NetAdhoc.addr, sizeof(NetAdhocState)},
        {g_NetSession.addr, sizeof(NetSessionInfo)},
        {g_NetMatch.addr, sizeof(NetMatchBlock)},
        {g_NetLobbyPdp.addr, sizeof(AdhocPdpBuf)},
        {g_NetLobbyRecvBuf.addr, 8192},
        {g_NetAnnounce.addr, sizeof(NetAnnounce)},
        {g_NetHostList.addr, sizeof(NetHostList)},
        {g_NetJoinState.addr, 12},
        {g_AdhocMatchingReady.addr, 1},
        {g_AdhocPdpBufLengths.addr, g_AdhocPdpBufLengths.size()},
        {g_NetDirectSockets.addr, sizeof(AdhocPdpSocket) * 4},
    };
    for (const auto& [addr, size] : blocks) std::memset(guest_ptr(ram, addr), 0, size);
    guest_context_reset(&ctx);
    ctx.fcr31 = kFcr31Initial;
    ctx.r[R_SP] = kStackTop;
    ctx.r[R_RA] = kScenarioFn;
    net_reset();
    sysmem_reset();
    sysmem_set_partition_begin(kPartitionBegin);
    threadman_init(ram, &ctx);
    intrman_reset();
    const Game g{&ctx, kScenarioFn};
    Net_FileCtor(g);
    NetLobby_GlobalCtor(g);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Machine machine;
  machine.reset();
  Run run{Reader{data, size}};
  s_run = &run;
  GuestContext c = machine.ctx;
  hle_set_trace(0);
  {
    // The scenario runs as the game's thread.
    guest_write(machine.ram, kThreadName, "game", 5);
    c.r[R_A0] = kThreadName;
    c.r[R_A1] = kScenarioFn;
    c.r[R_A2] = 0x20;
    c.r[R_A3] = 0x4000;
    c.r[R_T0] = 0;
    c.r[R_T1] = 0;
    hle_dispatch_stub(&c, machine.ram, hle_stub::sceKernelCreateThread);
    const u32 uid = c.r[R_V0];
    c.r[R_A0] = uid;
    c.r[R_A1] = 0;
    c.r[R_A2] = 0;
    hle_dispatch_stub(&c, machine.ram, hle_stub::sceKernelStartThread);
  }
  threadman_run();
  s_run = nullptr;
  check_held();
  return 0;
}
