// sceNet and sceNetAdhoc's start and end: the network pool, the local MAC, and the adapter —
// the UDP socket, its peers and the reading of frames.
//
// Every datagram is outside input, and so is its sender. A datagram is taken only
//   - from a named peer, when KESTRIN_ADHOC_PEERS names them (a named broadcast address stands
//     for every host of its network, on its port); by default (the LAN's broadcast) from anyone;
//   - when its frame decodes, is not our own echo, is for this station or all, and is of our
//     group;
//   - when its station address (the frame's sender MAC) is the one first heard from its UDP
//     source, and no other source has spoken as that station: one host cannot pose as
//     another. A source and its station are forgotten after kStationForgetUs of silence, so
//     that a program started anew on the same address (with a new station address) is heard.
// Each refusal is counted; the first of each kind is said once on standard error.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/guest_abi.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/net_codes.h"
#include "runtime/core/os_table.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"
#include "runtime/net/net_service.h"
#include "runtime/platform/switches.h"
#include "runtime/platform/udp.h"

namespace {

// Datagrams read by one poll at most, empty and refused ones included: a flood cannot hold
// the caller.
constexpr int kPollBudget = 256;
// The network pool the service keeps its guest-side buffers in must hold at least this.
constexpr u32 kPoolMinimum = 0x10000;
// The senders the adapter tells apart at once, and how long a silent one is remembered
// (emulated time: longer than a matching link survives silence, keep-alive x retries).
constexpr size_t kStationMax = 64;
constexpr u64 kStationForgetUs = 10'000'000;

// A UDP source and the station address it speaks as.
struct Station {
  UdpEndpoint from;
  AdhocMac mac;
  u64 heard_us;
};

struct Adapter {
  bool net_init = false;
  bool adhoc_init = false;
  u32 pool = 0;
  u32 pool_size = 0;
  UdpSocket socket;
  std::vector<UdpEndpoint> peers;
  bool peers_named = false;  // KESTRIN_ADHOC_PEERS given: only they are heard
  std::vector<UdpSubnet> subnets;
  std::vector<Station> stations;
  bool said_unnamed = false, said_spoofed = false;
  AdhocMac mac{};
  pid_t mac_pid = 0;
  AdhocGroup group{};
  bool connected = false;
  NetCounters counters;
};

Adapter& net() {
  static Adapter a;
  return a;
}

// 0x02 (locally administered, one station) and five random bytes: drawn once per process and
// kept for the run, so that two programs differ wherever they run, whatever their host names
// and process ids.
AdhocMac make_mac() {
  std::random_device random;
  AdhocMac m{0x02};
  for (int i = 1; i < 6; ++i) m[i] = static_cast<u8>(random());
  return m;
}

bool configure(Adapter& a, UdpEndpoint* bind) {
  *bind = UdpEndpoint{0, kAdhocDefaultPort};
  if (const char* text = switch_value(Switch::KESTRIN_ADHOC_BIND); text && *text) {
    if (!udp_parse_endpoint(text, kAdhocDefaultPort, bind)) {
      std::fprintf(stderr, "[net] KESTRIN_ADHOC_BIND=\"%s\" is no IPv4 address with an optional :port\n", text);
      return false;
    }
  }
  a.peers.clear();
  a.peers_named = false;
  if (const char* text = switch_value(Switch::KESTRIN_ADHOC_PEERS); text && *text) {
    if (!udp_parse_endpoints(text, bind->port, &a.peers) || a.peers.empty()) {
      std::fprintf(stderr, "[net] KESTRIN_ADHOC_PEERS=\"%s\" is no list of IPv4 addresses with optional :ports\n",
                   text);
      return false;
    }
    a.peers_named = true;
    a.subnets = udp_broadcast_subnets();
  } else {
    a.peers.push_back(UdpEndpoint{0xFFFFFFFFu, bind->port});
  }
  return true;
}

// Whether a datagram from `from` may be heard: from anyone unless the peers are named; then
// from a named peer, or from a host of a network whose broadcast address is named (on its port).
bool admitted(const Adapter& a, const UdpEndpoint& from) {
  if (!a.peers_named) return true;
  for (const UdpEndpoint& e : a.peers) {
    if (e == from) return true;
    if (e.port != from.port) continue;
    if (e.ip == 0xFFFFFFFFu) return true;
    for (const UdpSubnet& n : a.subnets)
      if (n.broadcast == e.ip && (from.ip & n.mask) == (e.ip & n.mask)) return true;
  }
  return false;
}

std::string mac_text(const AdhocMac& m) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return text;
}

// Whether `from` may speak as station `mac`: the station first heard from that source, and no
// other source's. A new pair is remembered while there is room (silent ones make room).
bool speaks_as(Adapter& a, const UdpEndpoint& from, const AdhocMac& mac) {
  const u64 now = threadman_now_us();
  std::erase_if(a.stations, [&](const Station& s) { return now - s.heard_us > kStationForgetUs; });
  Station* same = nullptr;
  for (Station& s : a.stations) {
    if (s.from == from || s.mac == mac) {
      if (s.from != from || s.mac != mac) {
        ++a.counters.spoofed;
        if (!a.said_spoofed) {
          a.said_spoofed = true;
          std::fprintf(stderr, "[net] frames from %s as station %s dropped: %s speaks as %s\n",
                       udp_endpoint_text(from).c_str(), mac_text(mac).c_str(), udp_endpoint_text(s.from).c_str(),
                       mac_text(s.mac).c_str());
        }
        return false;
      }
      same = &s;
    }
  }
  if (same) {
    same->heard_us = now;
    return true;
  }
  if (a.stations.size() >= kStationMax) {
    ++a.counters.dropped;
    return false;
  }
  a.stations.push_back(Station{from, mac, now});
  return true;
}

}  // namespace

bool net_initialized() { return net().net_init; }
bool adhoc_initialized() { return net().adhoc_init; }

const AdhocMac& net_own_mac() {
  Adapter& a = net();
  // Made once per process: a forked copy of the program is another station.
  if (a.mac_pid != getpid()) {
    a.mac = make_mac();
    a.mac_pid = getpid();
  }
  return a.mac;
}

const AdhocGroup& net_group() { return net().group; }
bool net_connected() { return net().connected; }
void net_set_group(const AdhocGroup* group) {
  Adapter& a = net();
  a.connected = group != nullptr;
  a.group = group ? *group : AdhocGroup{};
}
NetCounters& net_counters() { return net().counters; }
u16 net_bound_port() { return net().socket.local_port(); }

bool net_open_socket() {
  Adapter& a = net();
  if (a.socket.is_open()) return true;
  UdpEndpoint bind;
  if (!configure(a, &bind)) return false;
  if (!a.socket.open(bind)) {
    std::fprintf(stderr,
                 "[net] cannot open the ad-hoc socket (%s); another copy of the program may hold the port: give "
                 "each its own with KESTRIN_ADHOC_BIND and name the others with KESTRIN_ADHOC_PEERS\n",
                 a.socket.error().c_str());
    return false;
  }
  std::string peers;
  for (const UdpEndpoint& e : a.peers) peers += (peers.empty() ? "" : ", ") + udp_endpoint_text(e);
  const AdhocMac& m = net_own_mac();
  hle_log("[net] ad-hoc adapter %02x:%02x:%02x:%02x:%02x:%02x on UDP port %u, frames to %s", m[0], m[1], m[2], m[3],
          m[4], m[5], a.socket.local_port(), peers.c_str());
  return true;
}

bool net_send(AdhocFrame frame) {
  Adapter& a = net();
  if (!a.socket.is_open()) return false;
  frame.src = net_own_mac();
  frame.group = a.group;
  const std::vector<u8> bytes = adhoc_frame_encode(frame);
  if (bytes.empty()) return false;
  bool any = false;
  for (const UdpEndpoint& e : a.peers) any |= a.socket.send(e, bytes.data(), bytes.size());
  if (any) {
    ++a.counters.sent;
  } else {
    ++a.counters.send_failures;
  }
  return any;
}

void net_poll() {
  Adapter& a = net();
  if (!a.socket.is_open()) return;
  static u8 buffer[kAdhocFrameMax + 1];
  for (int i = 0; i < kPollBudget; ++i) {
    UdpEndpoint from;
    size_t n = 0;
    if (a.socket.recv(buffer, sizeof buffer, &n, &from) != UdpRecv::kDatagram) break;
    // A datagram longer than the largest frame was cut by the receive: refused whole.
    if (n > kAdhocFrameMax) {
      ++a.counters.frames_in;
      ++a.counters.malformed;
      continue;
    }
    net_take_datagram(buffer, n, from);
  }
}

void net_take_datagram(const u8* data, size_t size, const UdpEndpoint& from) {
  Adapter& a = net();
  ++a.counters.frames_in;
  if (!admitted(a, from)) {
    ++a.counters.unnamed;
    if (!a.said_unnamed) {
      a.said_unnamed = true;
      std::fprintf(stderr, "[net] frames from %s dropped: the address is not among KESTRIN_ADHOC_PEERS\n",
                   udp_endpoint_text(from).c_str());
    }
    return;
  }
  AdhocFrame f;
  if (adhoc_frame_decode(data, size, &f) != AdhocFrameError::kNone) {
    ++a.counters.malformed;
    return;
  }
  // Our own broadcast comes back; frames for another station or group are not ours.
  const bool ours = f.dst == net_own_mac() || adhoc_mac_is_broadcast(f.dst);
  if (f.src == net_own_mac() || !ours || !a.connected || f.group != a.group || adhoc_mac_is_broadcast(f.src)) {
    ++a.counters.foreign;
    return;
  }
  if (!speaks_as(a, from, f.src)) return;
  switch (f.kind) {
    case AdhocFrameKind::kBeacon: break;
    case AdhocFrameKind::kMatching: matching_receive(f); break;
    case AdhocFrameKind::kPdp: pdp_receive(f); break;
  }
}

NetHeld net_held() {
  NetHeld h;
  pdp_held(&h);
  matching_held(&h);
  h.stations = static_cast<u32>(net().stations.size());
  return h;
}

u32 net_pool_take(u32 offset, u32 size) {
  const Adapter& a = net();
  if (!a.pool || offset > a.pool_size || size > a.pool_size - offset) return 0;
  return a.pool + offset;
}

s32 net_start_thread(GuestContext* caller, const char* name, u32 name_addr, u32 entry, s32 priority, s32 stack,
                     u32* uid_slot) {
  guest_write(g_ram, name_addr, name, std::strlen(name) + 1);
  GuestContext c = *caller;
  guest_abi::ArgWriter create(&c);
  create.put(name_addr);
  create.put(entry);
  create.put(priority);
  create.put(stack);
  create.put(0u);
  create.put(0u);
  hle_sceKernelCreateThread(&c, g_ram);
  const s32 uid = static_cast<s32>(c.r[R_V0]);
  if (uid < 0) return uid;
  // The owner knows its thread before it runs: a more urgent one runs inside the start.
  *uid_slot = static_cast<u32>(uid);
  c = *caller;
  guest_abi::ArgWriter start(&c);
  start.put(uid);
  start.put(0);
  start.put(0u);
  hle_sceKernelStartThread(&c, g_ram);
  const s32 r = static_cast<s32>(c.r[R_V0]);
  if (r < 0) {
    c = *caller;
    guest_abi::ArgWriter del(&c);
    del.put(uid);
    hle_sceKernelDeleteThread(&c, g_ram);
    return r;
  }
  return uid;
}

void net_reset() {
  pdp_reset();
  matching_reset();
  control_reset();
  Adapter& a = net();
  a.socket.close();
  a.peers.clear();
  a.peers_named = false;
  a.subnets.clear();
  a.stations.clear();
  a.said_unnamed = a.said_spoofed = false;
  a.net_init = a.adhoc_init = false;
  a.pool = a.pool_size = 0;
  a.group = {};
  a.connected = false;
  a.counters = {};
}

// int sceNetInit(int poolsize, int calloutprio, int calloutstack, int netintrprio, int netintrstack);
// The pool is one block of the user partition; the service keeps its guest-side buffers in it.
// The two service threads of the PSP have no counterpart: the service polls.
OS_HANDLER(sceNetInit, s32, s32 pool_size, s32 callout_priority, s32 callout_stack, s32 netintr_priority,
           s32 netintr_stack) {
  Adapter& a = net();
  hle_log("[net] sceNetInit(pool=%d, prio=%d, stack=%d, prio=%d, stack=%d)", pool_size, callout_priority, callout_stack,
          netintr_priority, netintr_stack);
  if (a.net_init) return static_cast<s32>(kNetErrAlreadyInitialized);
  if (pool_size < static_cast<s32>(kPoolMinimum)) return static_cast<s32>(kNetErrNoMemory);
  const u32 block = sysmem_alloc_high("SceNetPool", static_cast<u32>(pool_size));
  if (!block) return static_cast<s32>(kNetErrNoMemory);
  for (u32 i = 0; i < static_cast<u32>(pool_size); ++i) store<u8>(block + i, 0);
  a.pool = block;
  a.pool_size = static_cast<u32>(pool_size);
  a.net_init = true;
  return 0;
}

// int sceNetTerm(void);
OS_HANDLER(sceNetTerm, s32) {
  Adapter& a = net();
  hle_log("[net] sceNetTerm()");
  if (!a.net_init) return static_cast<s32>(kNetErrNotInitialized);
  const u32 pool = a.pool;
  net_reset();
  sysmem_free_at(pool);
  return 0;
}

// int sceNetGetLocalEtherAddr(unsigned char* mac);
OS_HANDLER(sceNetGetLocalEtherAddr, s32, u32 mac) {
  if (!mac) return static_cast<s32>(kAdhocErrInvalidArg);
  const AdhocMac& m = net_own_mac();
  guest_write(g_ram, mac, m.data(), m.size());
  return 0;
}

// int sceNetAdhocInit(void);
OS_HANDLER(sceNetAdhocInit, s32) {
  Adapter& a = net();
  hle_log("[net] sceNetAdhocInit()");
  if (!a.net_init) return static_cast<s32>(kNetErrNotInitialized);
  if (a.adhoc_init) return static_cast<s32>(kAdhocErrAlreadyInitialized);
  if (!net_open_socket()) return static_cast<s32>(kAdhocErrPortInUse);
  a.adhoc_init = true;
  return 0;
}

// int sceNetAdhocTerm(void);
OS_HANDLER(sceNetAdhocTerm, s32) {
  Adapter& a = net();
  hle_log("[net] sceNetAdhocTerm()");
  if (!a.adhoc_init) return static_cast<s32>(kAdhocErrNotInitialized);
  pdp_reset();
  a.adhoc_init = false;
  return 0;
}
