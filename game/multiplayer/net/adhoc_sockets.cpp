// The datagram socket records: the match links' sockets with two receive slots (each whole
// packet of the socket's peer lands in the other slot, so the newest packet and the one before
// it are both at hand), the
// lobby's buffered socket that keeps every datagram of one read back to back, and the stream
// socket set with its per-slot message progress.
#include "game/libc/libc.h"
#include "game/multiplayer/net/net_blocks.h"
#include "runtime/core/net_codes.h"

namespace {

constexpr u32 kPdpSocketBuffer = 1024;  // the platform's buffer of a match socket
constexpr u32 kLandingBytes = 1024;     // g_AdhocRecvBuf and g_AdhocScratchBuf
constexpr s32 kAdhocSocketsNonBlocking = 1;
constexpr u32 kPtpMessageRoom = 256;

bool would_block(s32 r) { return static_cast<u32>(r) == kAdhocErrWouldBlock; }

// The bytes pending on all of the console's datagram sockets, from their status list.
struct PendingBytes {
  s32 result;   // a query's negative result, else 0
  bool known;   // the list was read
  u32 waiting;  // bytes pending summed over the listed sockets
};
PendingBytes pending_bytes(Game g) {
  GuestFrame frame(g);
  const Ptr<s32> size = frame.alloc<s32>();
  const Ptr<AdhocPdpStat> list = frame.alloc<AdhocPdpStat>(kPdpStatEntries);
  *size = 0;
  const s32 r = os::sceNetAdhocGetPdpStat(g, size, 0);
  if (r < 0) return {r, false, 0};
  // The list holds 32 entries: a longer one is cut there.
  *size = std::clamp<s32>(*size, 0, static_cast<s32>(kPdpStatEntries * sizeof(AdhocPdpStat)));
  const s32 listed = os::sceNetAdhocGetPdpStat(g, size, list.addr());
  if (listed < 0) return {listed, false, 0};
  u32 waiting = 0;
  const u32 entries = std::min<u32>(static_cast<u32>(std::max<s32>(*size, 0)) / sizeof(AdhocPdpStat), kPdpStatEntries);
  for (u32 i = 0; i < entries; ++i) waiting += list[static_cast<s32>(i)].waiting;
  return {0, true, waiting};
}

}  // namespace

// ---- sockets with two receive slots -----------------------------------------------------------

GAME_BODY(PdpSock_Construct, void, AdhocPdpSocketP sock) { sock->id = -1; }
GAME_BODY(PdpSock_Destruct, void, AdhocPdpSocketP sock) {}

GAME_BODY(PdpSock_Reset, void, AdhocPdpSocketP sock) {
  sock->st20 = 0;
  sock->st21 = 0;
  sock->st23 = 0;
}

GAME_BODY(PdpSock_SetBuffers, void, AdhocPdpSocketP sock, u32 slot0, u32 slot1, s16 size) {
  sock->slot0 = slot0;
  sock->slot1 = slot1;
  sock->slot_size = static_cast<u16>(size);
}

GAME_BODY(AdhocPdp_Create, void, AdhocPdpSocketP sock, u16 port, u32 peer, u32 slot0, u32 slot1, s16 slot_size) {
  GuestFrame frame(g);
  const Ptr<u8> mac = frame.alloc<u8>(8);
  os::sceNetGetLocalEtherAddr(g, mac.addr());
  const s32 id = os::sceNetAdhocPdpCreate(g, mac.addr(), port, kPdpSocketBuffer, 0);
  PdpSock_Reset(g, sock);
  sock->st18 = 0;
  sock->st19 = 0;
  sock->peer = peer;
  PdpSock_SetBuffers(g, sock, slot0, slot1, slot_size);
  sock->current_slot = 0;
  sock->id = id;
  sock->port = static_cast<u8>(port);
}

GAME_BODY(AdhocPdp_Delete, void, AdhocPdpSocketP sock) {
  if (sock->id < 0) return;
  if (os::sceNetAdhocPdpDelete(g, sock->id, 0) >= 0) sock->id = -1;
}

GAME_BODY(AdhocPdp_Send, s32, AdhocPdpSocketP sock, u32 data, u32 len, u16 port, u32 dest) {
  return os::sceNetAdhocPdpSend(g, sock->id, dest ? dest : k_AdhocBroadcastAddr.addr, port, data, len, 0,
                                kAdhocSocketsNonBlocking);
}

GAME_BODY(AdhocPdp_Recv, s32, AdhocPdpSocketP sock) {
  const PendingBytes pending = pending_bytes(g);
  if (pending.result < 0) return pending.result;
  if (pending.known && pending.waiting == 0) return 0;
  GuestFrame frame(g);
  const Ptr<u8> src = frame.alloc<u8>(8);
  const Ptr<u16> src_port = frame.alloc<u16>();
  const Ptr<s32> len = frame.alloc<s32>();
  s32 result = sock->current_slot + 1;
  for (;;) {
    *len = static_cast<s32>(kLandingBytes);
    const s32 r = os::sceNetAdhocPdpRecv(g, sock->id, src.addr(), src_port, g_AdhocRecvBuf.addr, len, 0,
                                         kAdhocSocketsNonBlocking);
    if (would_block(r)) return result;
    if (r != 0) return r;
    // Only a whole packet of the socket's peer takes a slot: a datagram shorter than the packet
    // header or than the length its first byte gives, or from another station, is dropped and
    // the slots stay as they are (a part of one would leave the rest of an older packet there,
    // which would read as a new one).
    const u32 got = static_cast<u32>(std::clamp<s32>(*len, 0, kLandingBytes));
    const bool whole = got >= kPacketHeader && got >= ::load<u8>(g_AdhocRecvBuf.addr + kPacketLength);
    if (!whole || (sock->peer && libc::memcmp(g, src, Ptr<const void>(sock->peer), 6) != 0)) continue;
    sock->current_slot ^= 1;
    const u32 slot = sock->current_slot ? sock->slot1 : sock->slot0;
    // A datagram longer than the slot is cut to the slot: the peer's length never reaches
    // past it.
    const u32 n = std::min<u32>(got, sock->slot_size);
    libc::memcpy(g, Ptr<void>(slot), g_AdhocRecvBuf.ptr(), n);
    result = sock->current_slot + 1;
  }
}

GAME_BODY(AdhocPdp_Discard, s32, AdhocPdpSocketP sock) {
  GuestFrame frame(g);
  const Ptr<u8> src = frame.alloc<u8>(8);
  const Ptr<u16> src_port = frame.alloc<u16>();
  const Ptr<s32> len = frame.alloc<s32>();
  *len = static_cast<s32>(kLandingBytes);
  return os::sceNetAdhocPdpRecv(g, sock->id, src.addr(), src_port, g_AdhocScratchBuf.addr, len, 0,
                                kAdhocSocketsNonBlocking);
}

// ---- the buffered socket ----------------------------------------------------------------------

GAME_BODY(AdhocPdp_OpenLobby, void, AdhocPdpBufP record, u16 port, u8 tag, u32 buffer, s32 size) {
  if (record->id >= 0) return;
  GuestFrame frame(g);
  const Ptr<u8> mac = frame.alloc<u8>(8);
  os::sceNetGetLocalEtherAddr(g, mac.addr());
  record->id = os::sceNetAdhocPdpCreate(g, mac.addr(), port, static_cast<u32>(size), 0);
  record->port = port;
  record->buffer = buffer;
  record->size = size;
  record->tag = tag;
  AdhocPdpBuf_Reset(g, record);
}

GAME_BODY(AdhocPdpBuf_Reset, void, AdhocPdpBufP record) {
  record->write = record->buffer;
  record->space = 0;
  record->count = 0;
  record->word20 = 0;
  record->byte36 = 0;
}

GAME_BODY(AdhocPdpBuf_Delete, void, AdhocPdpBufP record) {
  if (record->id < 0) return;
  os::sceNetAdhocPdpDelete(g, record->id, 0);
  record->id = -1;
}

GAME_BODY(AdhocPdpBuf_Send, s32, AdhocPdpBufP record, u32 data, u32 len, u32 dest) {
  return os::sceNetAdhocPdpSend(g, record->id, dest ? dest : k_AdhocPdpDefaultDest.addr, static_cast<u16>(record->port),
                                data, len, 0, kAdhocSocketsNonBlocking);
}

GAME_BODY(AdhocPdpBuf_RecvAll, s32, AdhocPdpBufP record, u32 source) {
  const PendingBytes pending = pending_bytes(g);
  if (pending.known && pending.waiting == 0) return 0;
  record->count = 0;
  record->write = record->buffer;
  record->space = record->size;
  GuestFrame frame(g);
  const Ptr<u8> sender = frame.alloc<u8>(8);
  const Ptr<u16> sender_port = frame.alloc<u16>();
  const Ptr<s32> len = frame.alloc<s32>();
  // The datagrams are kept without a separator: each one's length goes to the length table, by
  // which a reader takes them apart; a full table ends the read as a full buffer does.
  while (record->count < kAdhocPdpBufKept) {
    *len = record->space;
    const s32 r = os::sceNetAdhocPdpRecv(g, record->id, sender.addr(), sender_port, record->write, len, 0,
                                         kAdhocSocketsNonBlocking);
    if (r != 0) break;
    if (source && libc::memcmp(g, sender, Ptr<const void>(source), 6) != 0) continue;
    const s32 n = std::clamp<s32>(*len, 0, record->space);
    *g_AdhocPdpBufLengths[record->count] = static_cast<u16>(n);
    record->write += static_cast<u32>(n);
    record->space -= n;
    record->count += 1;
  }
  return record->count;
}

// ---- stream sockets ---------------------------------------------------------------------------

GAME_BODY(AdhocPtp_Listen, s32, AdhocPtpSetP set, u16 port, u32 buffer_size, u32 retry_interval, s32 retry_count,
          s32 backlog) {
  GuestFrame frame(g);
  const Ptr<u8> own = frame.alloc<u8>(8);
  os::sceNetGetLocalEtherAddr(g, own.addr());
  const s32 id = os::sceNetAdhocPtpListen(g, own.addr(), port, buffer_size, retry_interval, retry_count, backlog, 0);
  if (id < 0) return id;
  libc::memset(g, set.at(&AdhocPtpSet::sent), 0, sizeof(AdhocPtpSet::sent));
  libc::memset(g, set.at(&AdhocPtpSet::sending), 0, sizeof(AdhocPtpSet::sending));
  libc::memset(g, set.at(&AdhocPtpSet::received), 0, sizeof(AdhocPtpSet::received));
  libc::memset(g, set.at(&AdhocPtpSet::receiving), 0, sizeof(AdhocPtpSet::receiving));
  libc::memset(g, set.at(&AdhocPtpSet::buffers), 0, sizeof(AdhocPtpSet::buffers));
  set->accepted = 0;
  set->ids[kPtpListenSlot] = id;
  return id;
}

GAME_BODY(AdhocPtp_Accept, s32, AdhocPtpSetP set, u32 peer_mac, Ptr<u16> peer_port, u32 timeout, Ptr<s32> slot_out) {
  const s32 id =
      os::sceNetAdhocPtpAccept(g, set->ids[kPtpListenSlot], peer_mac, peer_port, timeout, kAdhocSocketsNonBlocking);
  if (would_block(id)) return 0;
  if (id < 0) return id;
  for (u32 i = 0; i < kPtpStreamSlots; ++i) {
    if (set->ids[i] != 0) continue;
    set->ids[i] = id;
    *slot_out = static_cast<s32>(i);
    set->accepted += 1;
    return 1;
  }
  return 2;
}

GAME_BODY(AdhocPtp_Open, s32, Ptr<s32> id_out, u16 port, u32 peer_mac, u16 peer_port, u32 buffer_size,
          u32 retry_interval, s32 retry_count) {
  GuestFrame frame(g);
  const Ptr<u8> own = frame.alloc<u8>(8);
  os::sceNetGetLocalEtherAddr(g, own.addr());
  const s32 r =
      os::sceNetAdhocPtpOpen(g, own.addr(), port, peer_mac, peer_port, buffer_size, retry_interval, retry_count, 0);
  if (r >= 0) *id_out = r;
  return r;
}

GAME_BODY(AdhocPtp_Connect, s32, Ptr<s32> id, u32 timeout) {
  const s32 r = os::sceNetAdhocPtpConnect(g, *id, timeout, kAdhocSocketsNonBlocking);
  if (would_block(r)) return 0;
  return r < 0 ? r : 1;
}

GAME_BODY(AdhocPtp_Send, s32, AdhocPtpSetP set, u32 data, s32 len, s32 slot) {
  if (slot < 0 || slot >= static_cast<s32>(kPtpStreamSlots) || set->ids[slot] == 0) return -1;
  if (!set->sending[slot]) {
    set->sent[slot] = 0;
    set->sending[slot] = 1;
  }
  GuestFrame frame(g);
  const Ptr<s32> n = frame.alloc<s32>();
  *n = len - set->sent[slot];
  const s32 r = os::sceNetAdhocPtpSend(g, set->ids[slot], data + static_cast<u32>(set->sent[slot]), n, 0,
                                       kAdhocSocketsNonBlocking);
  if (r < 0 && !would_block(r)) return r;
  set->sent[slot] += *n;
  if (set->sent[slot] >= len) {
    set->sending[slot] = 0;
    return 2;
  }
  return 1;
}

GAME_BODY(AdhocPtp_Flush, s32, AdhocPtpSetP set, u32 timeout, s32 slot) {
  if (slot < 0 || slot >= static_cast<s32>(kPtpStreamSlots) || set->ids[slot] == 0) return -1;
  const s32 r = os::sceNetAdhocPtpFlush(g, set->ids[slot], timeout, kAdhocSocketsNonBlocking);
  if (would_block(r)) return 1;
  return r < 0 ? r : 2;
}

GAME_BODY(AdhocPtp_Recv, s32, AdhocPtpSetP set, u32 dest, Ptr<s32> len_out, s32 slot) {
  if (slot < 0 || slot >= static_cast<s32>(kPtpStreamSlots) || set->ids[slot] == 0) return -1;
  if (!set->receiving[slot]) {
    set->received[slot] = 0;
    set->receiving[slot] = 1;
  }
  const Ptr<u8> buffer(set.at(&AdhocPtpSet::buffers).addr() + kPtpMessageRoom * static_cast<u32>(slot));
  GuestFrame frame(g);
  const Ptr<s32> n = frame.alloc<s32>();
  *n = static_cast<s32>(kPtpMessageRoom) - set->received[slot];
  const s32 r = os::sceNetAdhocPtpRecv(g, set->ids[slot], buffer.addr() + static_cast<u32>(set->received[slot]), n, 0,
                                       kAdhocSocketsNonBlocking);
  if (would_block(r)) return 1;
  if (r < 0) return r;
  set->received[slot] += *n;
  const u32 length = buffer[0];
  if (set->received[slot] == 0 || static_cast<u32>(set->received[slot]) < length) return 1;
  set->receiving[slot] = 0;
  libc::memcpy(g, Ptr<void>(dest), buffer, length);
  *len_out = static_cast<s32>(length);
  return 2;
}

GAME_BODY(AdhocPtp_Close, void, AdhocPtpSetP set, s32 slot) {
  if (set->ids[slot] == 0) return;
  os::sceNetAdhocPtpClose(g, set->ids[slot], 0);
  set->ids[slot] = 0;
}

GAME_BODY(AdhocPtp_CloseAll, void, AdhocPtpSetP set) {
  for (s32 i = 0; i < 8; ++i) AdhocPtp_Close(g, set, i);
}
