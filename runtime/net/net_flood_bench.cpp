// A station under a flood (not part of the CI run): the network service set up as the game
// uses it (the control service in a group, the four match ports and the lobby's port, a host and
// a client matching context whose events go to a callback), while a second program floods it
// over 127.0.0.1 as fast as it can send: empty datagrams, junk, small and empty datagrams on
// every port, hellos and join requests with the largest option data, requests taken back again,
// from one source and from a hundred more (the station names them all as its peers, so that
// every datagram gets past the address check). The station never reads its sockets, the worst
// case for what it keeps. Prints the host's resident memory after the set-up and after the
// flood, and what the service counted.
//
//   build/runtime/net/net_flood_bench [seconds]   (default 10; built with the benchmarks)
//
// Exit status 0 when the resident memory grew by less than 1 MB, 1 otherwise.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/data_table.h"
#include "runtime/core/guest_abi_words.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/intrman.h"
#include "runtime/core/net_codes.h"
#include "runtime/core/recomp.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"
#include "runtime/net/net_service.h"
#include "runtime/platform/udp.h"

namespace {

constexpr u32 kStationFn = 0x1F800000;
constexpr u32 kCallbackFn = 0x1F800010;
constexpr u32 kStackTop = 0x09FFFE90;
constexpr u32 kArgs = 0x09E00000;  // the station's guest buffers
constexpr u32 kGroupName = kArgs, kMac = kArgs + 0x20, kProduct = kArgs + 0x40, kName = kArgs + 0x60;
constexpr u16 kMatchPorts[2] = {3, 4};
constexpr u16 kPdpPorts[5] = {16, 17, 18, 19, 80};
constexpr u32 kPdpBuffers[5] = {1024, 1024, 1024, 1024, 8192};
constexpr int kFloodSources = 100;
constexpr long kGrowthLimitKb = 1024;

int s_seconds = 10;
int s_go_fd = -1;  // the station writes a byte here when the flood may start
pid_t s_flooder = 0;
long s_before_kb = 0, s_after_kb = 0;

long resident_kb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

u32 os(GuestContext* c, u32 stub, std::initializer_list<u32> args) {
  guest_abi::put_words(c, g_ram, args.begin(), static_cast<u32>(args.size()));  // past eight: the stack
  hle_dispatch_stub(c, g_ram, stub);
  return c->r[R_V0];
}

void callback(GuestContext*, u8*) {}

// Runs the service's threads for a while of wall time, emulated time passing a frame a turn.
void run_for(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) threadman_block_us(kNetThreadPollUs);
}

void station(GuestContext* c, u8*) {
  guest_write(g_ram, kGroupName, "KFLOOD", 7);
  os(c, hle_stub::sceNetInit, {0x40000, 40, 4096, 40, 4096});
  os(c, hle_stub::sceNetAdhocInit, {});
  os(c, hle_stub::sceNetAdhocctlInit, {0x2000, 40, kProduct});
  os(c, hle_stub::sceNetAdhocctlConnect, {kGroupName});
  os(c, hle_stub::sceNetGetLocalEtherAddr, {kMac});
  for (int i = 0; i < 5; ++i) os(c, hle_stub::sceNetAdhocPdpCreate, {kMac, kPdpPorts[i], kPdpBuffers[i], 0});
  os(c, hle_stub::sceNetAdhocMatchingInit, {0x7800});
  for (int i = 0; i < 2; ++i) {
    const u32 mode = i == 0 ? kMatchModeHost : kMatchModeClient;
    const u32 id = os(c, hle_stub::sceNetAdhocMatchingCreate,
                      {mode, 8, kMatchPorts[i], 2048, 1000000, 3000000, 3, 500000, kCallbackFn});
    os(c, hle_stub::sceNetAdhocMatchingStart, {id, 41, 0x2C00, 41, 0x2000, 0, 0});
  }
  run_for(1.0);
  s_before_kb = resident_kb();
  std::printf("[flood] station on UDP port %u, resident memory %ld kB; flooding for %d s\n", net_bound_port(),
              s_before_kb, s_seconds);
  std::fflush(stdout);
  if (write(s_go_fd, "g", 1) != 1) std::perror("[flood] start");
  run_for(s_seconds);
  kill(s_flooder, SIGTERM);
  waitpid(s_flooder, nullptr, 0);
  run_for(0.2);  // what was still queued on the socket
  s_after_kb = resident_kb();
  const NetHeld h = net_held();
  const NetCounters& n = net_counters();
  std::printf("[flood] %llu datagrams in: %llu malformed, %llu foreign, %llu unnamed, %llu spoofed, %llu dropped\n",
              static_cast<unsigned long long>(n.frames_in), static_cast<unsigned long long>(n.malformed),
              static_cast<unsigned long long>(n.foreign), static_cast<unsigned long long>(n.unnamed),
              static_cast<unsigned long long>(n.spoofed), static_cast<unsigned long long>(n.dropped));
  std::printf("[flood] held at the end: %u datagrams counting %llu of %llu bytes, %u of %u events, %u senders\n",
              h.datagrams, static_cast<unsigned long long>(h.charged), static_cast<unsigned long long>(h.room),
              h.events, h.events_room, h.stations);
  os(c, hle_stub::sceNetAdhocMatchingTerm, {});
  os(c, hle_stub::sceNetAdhocctlTerm, {});
  os(c, hle_stub::sceNetAdhocTerm, {});
  os(c, hle_stub::sceNetTerm, {});
}

std::vector<u8> frame(AdhocFrameKind kind, AdhocMatchMsg msg, u16 port, const AdhocMac& as, size_t payload) {
  std::vector<u8> bytes(payload, 0x5A);
  AdhocFrame f;
  f.kind = kind;
  f.msg = msg;
  f.src_port = f.dst_port = port;
  f.src = as;
  f.dst = kAdhocBroadcastMac;
  std::memcpy(f.group.data(), "KFLOOD", 6);
  f.payload = bytes;
  return adhoc_frame_encode(f);
}

// The flooder: sends from its sockets (the first its main one) until it is ended, as fast as
// the system takes it.
[[noreturn]] void flood(u16 port, int go_fd, std::vector<UdpSocket>& socks) {
  char go = 0;
  if (read(go_fd, &go, 1) != 1) _exit(1);
  const UdpEndpoint to{0x7F000001, port};
  UdpSocket& main_sock = socks[0];
  const AdhocMac self = {0x02, 0x66, 0x66, 0x66, 0x66, 0x66};
  std::vector<std::vector<u8>> mix = {
      {},
      std::vector<u8>(33, 0xEE),
      frame(AdhocFrameKind::kMatching, AdhocMatchMsg::kHello, 4, self, 2048),
      frame(AdhocFrameKind::kMatching, AdhocMatchMsg::kRequest, 3, self, 2048),
      frame(AdhocFrameKind::kMatching, AdhocMatchMsg::kWithdraw, 3, self, 0),
      frame(AdhocFrameKind::kMatching, AdhocMatchMsg::kCancel, 3, self, 156),
      frame(AdhocFrameKind::kBeacon, AdhocMatchMsg::kNone, 0, self, 0),
  };
  for (u16 p : kPdpPorts) {
    mix.push_back(frame(AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, p, self, 0));
    mix.push_back(frame(AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, p, self, 1));
    mix.push_back(frame(AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, p, self, 240));
  }
  for (u64 round = 0;; ++round) {
    for (const std::vector<u8>& d : mix) main_sock.send(to, d.data(), d.size());
    UdpSocket& s = socks[1 + round % kFloodSources];
    AdhocMac mac = self;
    mac[5] = static_cast<u8>(round % kFloodSources);
    mac[4] = 0x77;
    for (AdhocMatchMsg msg : {AdhocMatchMsg::kRequest, AdhocMatchMsg::kHello}) {
      const std::vector<u8> d = frame(AdhocFrameKind::kMatching, msg, msg == AdhocMatchMsg::kHello ? 4 : 3, mac, 2048);
      s.send(to, d.data(), d.size());
    }
    const std::vector<u8> d = frame(AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, 16, mac, 1);
    s.send(to, d.data(), d.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) s_seconds = std::max(1, std::atoi(argv[1]));
  // The flooder's sockets first: the station names them as its peers, so that it hears them
  // (and sends nothing beyond 127.0.0.1).
  std::vector<UdpSocket> socks(1 + kFloodSources);
  std::string peers;
  for (UdpSocket& s : socks) {
    if (!s.open({0x7F000001, 0})) return 2;
    peers += (peers.empty() ? "" : ",") + ("127.0.0.1:" + std::to_string(s.local_port()));
  }
  setenv("KESTRIN_QUIET", "1", 1);
  setenv("KESTRIN_ADHOC_BIND", "127.0.0.1:0", 1);
  setenv("KESTRIN_ADHOC_PEERS", peers.c_str(), 1);
  u8* ram = guest_ram_init();
  guest_ram_clear();
  data_init_write(ram);
  func_registry_add(kStationFn, "net_flood_station", station);
  func_registry_add(kCallbackFn, "net_flood_callback", callback);
  func_table_build();
  hle_init();
  hle_set_trace(0);
  sysmem_reset();
  sysmem_set_partition_begin(kImageBase);  // no game image is loaded: the partition starts where one would
  GuestContext ctx{};
  guest_context_reset(&ctx);
  ctx.fcr31 = kFcr31Initial;
  ctx.r[R_SP] = kStackTop;
  threadman_init(ram, &ctx);
  intrman_reset();

  // The station opens its socket on its first network call: bind it now to learn its port.
  net_open_socket();
  int go[2];
  if (pipe(go) != 0) return 2;
  s_go_fd = go[1];
  s_flooder = fork();
  if (s_flooder < 0) return 2;
  if (s_flooder == 0) flood(net_bound_port(), go[0], socks);
  for (UdpSocket& s : socks) s.close();

  guest_write(ram, kName, "station", 8);
  GuestContext c = ctx;
  const u32 uid = os(&c, hle_stub::sceKernelCreateThread, {kName, kStationFn, 0x20, 0x4000, 0, 0});
  os(&c, hle_stub::sceKernelStartThread, {uid, 0, 0});
  threadman_run();

  const long growth = s_after_kb - s_before_kb;
  std::printf("[flood] resident memory %ld kB before, %ld kB after: %+ld kB (limit %ld kB) %s\n", s_before_kb,
              s_after_kb, growth, kGrowthLimitKb, growth < kGrowthLimitKb ? "ok" : "TOO MUCH");
  return growth < kGrowthLimitKb ? 0 : 1;
}
