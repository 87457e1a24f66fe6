// sceNetAdhoc's datagram (PDP) sockets, and the stream (PTP) calls, which are not offered.
//
// A socket is a port of this station with a queue of the datagrams that arrived for it; it
// keeps at most its buffer size pending, and a datagram that does not fit is dropped. Each
// datagram counts at least a frame header against the buffer, so that a peer's small
// datagrams cannot make a socket keep more of them than its buffer would hold of headers; a
// datagram with no bytes at all is none (a send of 0 bytes is refused, one received is
// dropped). A receive whose buffer is shorter than the next datagram is refused
// (kAdhocErrNotEnoughSpace, the length it needs written back) and the datagram stays queued.
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/net_codes.h"
#include "runtime/core/os_table.h"
#include "runtime/core/threadman.h"
#include "runtime/net/net_service.h"

namespace {

constexpr int kPdpMax = 32;
constexpr u32 kPdpStatEntry = 20;
constexpr u32 kPdpBufferMax = 0x10000;
constexpr u16 kFirstAutoPort = 0x1000;
// How often a blocking receive looks again.
constexpr u64 kRecvPollUs = 1000;

struct Datagram {
  AdhocMac from;
  u16 port;
  std::vector<u8> bytes;
  u32 charge;  // what it counts against the socket's buffer
};

struct PdpSocket {
  bool used = false;
  u16 port = 0;
  u32 buffer_size = 0;
  u32 pending = 0;  // the queued datagrams' bytes
  u32 charged = 0;  // what they count against the buffer
  std::deque<Datagram> queue;
};

// What a datagram of `size` bytes counts against a buffer of `buffer` bytes: at least a frame
// header, at most the whole buffer (a buffer smaller than a header holds one datagram).
u32 charge_of(size_t size, u32 buffer) {
  return static_cast<u32>(std::min<size_t>(std::max(size, kAdhocFrameHeader), buffer));
}

PdpSocket s_sockets[kPdpMax];

PdpSocket* socket_of(s32 id) {
  if (id < 1 || id > kPdpMax || !s_sockets[id - 1].used) return nullptr;
  return &s_sockets[id - 1];
}

bool port_taken(u16 port) {
  return std::any_of(std::begin(s_sockets), std::end(s_sockets),
                     [port](const PdpSocket& s) { return s.used && s.port == port; });
}

AdhocMac read_mac(u32 addr) {
  AdhocMac m;
  guest_read(g_ram, addr, m.data(), m.size());
  return m;
}

bool ptp_noted = false;
s32 ptp_answer(const char* what) {
  if (!ptp_noted) {
    hle_log("[net] %s: stream (PTP) sockets are not offered; every PTP call answers %08x", what, kAdhocErrNotAvailable);
    ptp_noted = true;
  }
  return static_cast<s32>(kAdhocErrNotAvailable);
}

}  // namespace

void pdp_reset() {
  for (PdpSocket& s : s_sockets) s = PdpSocket{};
  ptp_noted = false;
}

void pdp_receive(const AdhocFrame& f) {
  if (f.payload.empty()) {
    ++net_counters().malformed;
    return;
  }
  for (PdpSocket& s : s_sockets) {
    if (!s.used || s.port != f.dst_port) continue;
    const u32 charge = charge_of(f.payload.size(), s.buffer_size);
    if (f.payload.size() > s.buffer_size || charge > s.buffer_size - s.charged) {
      ++net_counters().dropped;
      return;
    }
    s.queue.push_back(Datagram{f.src, f.src_port, std::vector<u8>(f.payload.begin(), f.payload.end()), charge});
    s.pending += static_cast<u32>(f.payload.size());
    s.charged += charge;
    return;
  }
  ++net_counters().dropped;
}

void pdp_held(NetHeld* h) {
  for (const PdpSocket& s : s_sockets) {
    if (!s.used) continue;
    h->datagrams += static_cast<u32>(s.queue.size());
    h->charged += s.charged;
    h->room += s.buffer_size;
  }
}

// int sceNetAdhocPdpCreate(unsigned char* mac, unsigned short port, unsigned int bufsize, int flags);
OS_HANDLER(sceNetAdhocPdpCreate, s32, u32 mac, u16 port, u32 buffer_size, s32 flags) {
  if (!adhoc_initialized()) return static_cast<s32>(kAdhocErrNotInitialized);
  if (!mac || read_mac(mac) != net_own_mac()) return static_cast<s32>(kAdhocErrInvalidAddr);
  if (buffer_size == 0 || buffer_size > kPdpBufferMax) return static_cast<s32>(kAdhocErrInvalidBufLen);
  if (port == 0) {
    port = kFirstAutoPort;
    while (port_taken(port)) ++port;
  } else if (port_taken(port)) {
    return static_cast<s32>(kAdhocErrPortInUse);
  }
  for (int i = 0; i < kPdpMax; ++i) {
    if (s_sockets[i].used) continue;
    s_sockets[i] = PdpSocket{true, port, buffer_size, 0, 0, {}};
    hle_log("[net] sceNetAdhocPdpCreate(port=%u, buffer=%u, flags=%d) -> %d", port, buffer_size, flags, i + 1);
    return i + 1;
  }
  return static_cast<s32>(kAdhocErrNoSocket);
}

// int sceNetAdhocPdpDelete(int id, int flags);
OS_HANDLER(sceNetAdhocPdpDelete, s32, s32 id, s32 flags) {
  PdpSocket* s = socket_of(id);
  hle_log("[net] sceNetAdhocPdpDelete(%d, %d)", id, flags);
  if (!s) return static_cast<s32>(kAdhocErrInvalidSocketId);
  *s = PdpSocket{};
  return 0;
}

// int sceNetAdhocPdpSend(int id, unsigned char* mac, unsigned short port, void* data, unsigned int len,
//                        unsigned int timeout, int nonblock);
// The send never waits: the host socket takes the datagram at once or not at all.
OS_HANDLER(sceNetAdhocPdpSend, s32, s32 id, u32 dst_mac, u16 port, u32 data, u32 size, u32 timeout, s32 nonblock) {
  PdpSocket* s = socket_of(id);
  if (!s) return static_cast<s32>(kAdhocErrInvalidSocketId);
  if (!dst_mac) return static_cast<s32>(kAdhocErrInvalidAddr);
  if (port == 0) return static_cast<s32>(kAdhocErrInvalidPort);
  if (size == 0 || size > kAdhocPayloadMax || !data) return static_cast<s32>(kAdhocErrInvalidDataLen);
  std::vector<u8> bytes(size);
  guest_read(g_ram, data, bytes.data(), size);
  AdhocFrame f;
  f.kind = AdhocFrameKind::kPdp;
  f.src_port = s->port;
  f.dst_port = port;
  f.dst = read_mac(dst_mac);
  f.payload = bytes;
  net_send(f);
  net_poll();
  return 0;
}

// int sceNetAdhocPdpRecv(int id, unsigned char* mac, unsigned short* port, void* buf, int* len,
//                        unsigned int timeout, int nonblock);
// Non-blocking: kAdhocErrWouldBlock when nothing is queued. Blocking: waits up to timeout
// microseconds of emulated time (0: until a datagram comes or the socket goes).
OS_HANDLER(sceNetAdhocPdpRecv, s32, s32 id, u32 src_mac, Ptr<u16> port, u32 data, Ptr<s32> size, u32 timeout,
           s32 nonblock) {
  if (!socket_of(id)) return static_cast<s32>(kAdhocErrInvalidSocketId);
  if (!size) return static_cast<s32>(kAdhocErrInvalidArg);
  net_poll();
  const u64 deadline = threadman_now_us() + timeout;
  while (socket_of(id)->queue.empty()) {
    if (nonblock || !threadman_current_thread()) return static_cast<s32>(kAdhocErrWouldBlock);
    if (timeout && threadman_now_us() >= deadline) return static_cast<s32>(kAdhocErrTimeout);
    threadman_block_us(kRecvPollUs);
    if (!socket_of(id)) return static_cast<s32>(kAdhocErrInvalidSocketId);
    net_poll();
  }
  PdpSocket* s = socket_of(id);
  const Datagram& d = s->queue.front();
  const s32 room = load<s32>(size);
  const u32 length = static_cast<u32>(d.bytes.size());
  if (room < 0 || static_cast<u32>(room) < length || (length && !data)) {
    store<s32>(size, static_cast<s32>(length));
    return static_cast<s32>(kAdhocErrNotEnoughSpace);
  }
  if (length) guest_write(g_ram, data, d.bytes.data(), length);
  store<s32>(size, static_cast<s32>(length));
  if (src_mac) guest_write(g_ram, src_mac, d.from.data(), d.from.size());
  if (port) store<u16>(port, d.port);
  s->pending -= length;
  s->charged -= d.charge;
  s->queue.pop_front();
  return 0;
}

// int sceNetAdhocGetPdpStat(int* size, SceNetAdhocPdpStat* stat);
// Each entry: next entry's address (0 for the last), id, MAC, port, bytes pending. With no
// list, *size learns the bytes all entries take; with one, as many entries as *size holds are
// written and *size becomes their bytes.
OS_HANDLER(sceNetAdhocGetPdpStat, s32, Ptr<s32> size, u32 stat) {
  if (!adhoc_initialized()) return static_cast<s32>(kAdhocErrNotInitialized);
  if (!size) return static_cast<s32>(kAdhocErrInvalidArg);
  net_poll();
  u32 count = 0;
  for (const PdpSocket& s : s_sockets) count += s.used ? 1 : 0;
  if (!stat) {
    store<s32>(size, static_cast<s32>(count * kPdpStatEntry));
    return 0;
  }
  const s32 room = load<s32>(size);
  const u32 fits = room <= 0 ? 0 : std::min(count, static_cast<u32>(room) / kPdpStatEntry);
  u32 written = 0;
  for (int i = 0; i < kPdpMax && written < fits; ++i) {
    const PdpSocket& s = s_sockets[i];
    if (!s.used) continue;
    const u32 at = stat + written * kPdpStatEntry;
    store<u32>(at, written + 1 < fits ? at + kPdpStatEntry : 0);
    store<s32>(at + 4, i + 1);
    guest_write(g_ram, at + 8, net_own_mac().data(), 6);
    store<u16>(at + 14, s.port);
    store<u32>(at + 16, s.pending);
    ++written;
  }
  store<s32>(size, static_cast<s32>(written * kPdpStatEntry));
  return 0;
}

// The stream (PTP) calls: no screen or match of the game opens a stream.
OS_HANDLER(sceNetAdhocPtpOpen, s32, u32 src_mac, u16 src_port, u32 dst_mac, u16 dst_port, u32 buffer_size,
           u32 retry_delay, s32 retry_count, s32 flags) {
  return ptp_answer("sceNetAdhocPtpOpen");
}
OS_HANDLER(sceNetAdhocPtpListen, s32, u32 src_mac, u16 src_port, u32 buffer_size, u32 retry_delay, s32 retry_count,
           s32 queue, s32 flags) {
  return ptp_answer("sceNetAdhocPtpListen");
}
OS_HANDLER(sceNetAdhocPtpAccept, s32, s32 id, u32 mac, Ptr<u16> port, u32 timeout, s32 nonblock) {
  return ptp_answer("sceNetAdhocPtpAccept");
}
OS_HANDLER(sceNetAdhocPtpConnect, s32, s32 id, u32 timeout, s32 nonblock) {
  return ptp_answer("sceNetAdhocPtpConnect");
}
OS_HANDLER(sceNetAdhocPtpSend, s32, s32 id, u32 data, Ptr<s32> size, u32 timeout, s32 nonblock) {
  return ptp_answer("sceNetAdhocPtpSend");
}
OS_HANDLER(sceNetAdhocPtpRecv, s32, s32 id, u32 buffer, Ptr<s32> size, u32 timeout, s32 nonblock) {
  return ptp_answer("sceNetAdhocPtpRecv");
}
OS_HANDLER(sceNetAdhocPtpFlush, s32, s32 id, u32 timeout, s32 nonblock) { return ptp_answer("sceNetAdhocPtpFlush"); }
OS_HANDLER(sceNetAdhocPtpClose, s32, s32 id, s32 flags) { return ptp_answer("sceNetAdhocPtpClose"); }
