// sceNetAdhocMatching: hosts announce themselves with hello messages, clients ask to join,
// hosts accept or refuse, and linked peers keep each other alive.
//
// Which event each step produces, on which side (the event numbers of net_codes.h):
//
//   step                                                      the host gets     the client gets
//   the host's hello (every hello interval)                    -                 1 hello + option
//   the client's SelectTarget(host, option): join request      2 request + opt   -
//   the client's CancelTargetWithOpt on its pending request    3 leave           -
//   the host's CancelTargetWithOpt on a pending request        -                 4 deny + option
//   the host's SelectTarget(client, option): acceptance        7 established     6 accept + option,
//                                                                                 then 7 established
//   either side's CancelTargetWithOpt on a link (with option)  5 cancel + opt    5 cancel + option
//   a peer silent for keep-alive x retries                     8 timeout         8 timeout
//   either side's Stop, Delete or Term while linked            10 bye            10 bye
//
// The side that cancels or stops gets no event of its own step. A peer-to-peer context (mode
// 3) is host and client at once. Every linked or pending peer is sent a keep-alive each
// keep-alive interval; any message from a peer counts as a sign of life. A request or an
// acceptance not yet answered is sent again each retransmission interval, up to the retry
// count; a repeated one changes nothing at the receiver (a repeated acceptance is acknowledged
// again).
//
// Events run on the context's event thread, made by Start with the caller's priority and
// stack: before each callback the peer's MAC and the option data are copied into the
// context's area of the network pool, whose addresses the callback receives.
//
// A context's events wait in a queue of fixed length. A hello changes nothing but the
// client's list of hosts, and every host repeats it: a station has at most one hello
// waiting (a newer one takes its place), and a hello gives way to any other event when the
// queue is full. Every other event comes with a change of a peer's state, and the change is
// made only when its events fit: a message that would need more room than is left is
// ignored as if lost (its sender sends it again, as for any lost message), and a timeout
// waits for the next tick. So the state and the events the game hears never part.
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "runtime/core/guest_abi.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/net_codes.h"
#include "runtime/core/os_table.h"
#include "runtime/core/recomp.h"
#include "runtime/core/threadman.h"
#include "runtime/net/net_service.h"

namespace {

constexpr int kContextMax = 4;
constexpr s32 kMembersMax = 8;
constexpr int kPeerMax = 16;
constexpr size_t kEventQueueMax = 64;
constexpr u32 kMemberEntry = 12;
constexpr u32 kCallFrame = 64;
// The receive buffer the pool reserves per context; a larger one asked for is cut to it.
constexpr u32 kRxBufferMax = kAdhocPayloadMax;
// The pool's layout: the control thread's name (control.cpp) at 0, the event threads' names,
// then one event area per context (8 bytes of MAC, then the option data).
constexpr u32 kNameOffset = 32;
constexpr u32 kNameSize = 32;
constexpr u32 kAreaOffset = kNameOffset + kContextMax * kNameSize;
constexpr u32 kAreaSize = 8 + kRxBufferMax;

enum class PeerState { kRequestIn, kRequestOut, kAccepted, kLinked };

struct Peer {
  AdhocMac mac;
  PeerState state;
  u64 heard_us;
  u64 pinged_us;
  // A request or acceptance not yet answered goes again each retransmission interval, at most
  // `retries` times.
  std::vector<u8> unanswered;
  u64 sent_us = 0;
  s32 resent = 0;
};

struct Event {
  s32 event;
  AdhocMac mac;
  std::vector<u8> opt;
};

struct Context {
  bool used = false;
  s32 mode = 0;
  s32 max_members = 0;
  u16 port = 0;
  u32 rx_buffer = 0;
  u64 hello_us = 0;
  u64 keepalive_us = 0;
  s32 retries = 0;
  u64 message_us = 0;
  u32 callback = 0;
  bool running = false;
  u32 thread_uid = 0;
  std::vector<u8> hello;
  u64 hello_sent_us = 0;
  std::vector<Peer> peers;
  std::deque<Event> events;
};

bool s_init = false;
Context s_contexts[kContextMax];

Context* context_of(s32 id) {
  if (id < 1 || id > kContextMax || !s_contexts[id - 1].used) return nullptr;
  return &s_contexts[id - 1];
}
s32 id_of(const Context& c) { return static_cast<s32>(&c - s_contexts) + 1; }

bool hosts(const Context& c) { return c.mode == kMatchModeHost || c.mode == kMatchModePeer; }
bool joins(const Context& c) { return c.mode == kMatchModeClient || c.mode == kMatchModePeer; }

Peer* peer_of(Context& c, const AdhocMac& mac) {
  for (Peer& p : c.peers) {
    if (p.mac == mac) return &p;
  }
  return nullptr;
}
void forget(Context& c, const AdhocMac& mac) {
  std::erase_if(c.peers, [&](const Peer& p) { return p.mac == mac; });
}
bool linked(const Peer& p) { return p.state == PeerState::kAccepted || p.state == PeerState::kLinked; }
s32 linked_count(const Context& c) { return static_cast<s32>(std::count_if(c.peers.begin(), c.peers.end(), linked)); }

bool is_hello(const Event& e) { return e.event == kMatchEventHello; }

// Whether `n` more events that change state fit: waiting hellos give way to them.
bool room_for(const Context& c, size_t n) {
  const size_t others =
      c.events.size() - static_cast<size_t>(std::count_if(c.events.begin(), c.events.end(), is_hello));
  return others + n <= kEventQueueMax;
}

// Queues an event that changes state; the caller made sure of room (room_for).
void queue(Context& c, s32 event, const AdhocMac& mac, std::span<const u8> opt = {}) {
  if (c.events.size() >= kEventQueueMax) {
    const auto hello = std::find_if(c.events.begin(), c.events.end(), is_hello);
    if (hello == c.events.end()) return;  // no room: room_for was not asked
    c.events.erase(hello);
    ++net_counters().dropped;
  }
  c.events.push_back(Event{event, mac, std::vector<u8>(opt.begin(), opt.end())});
}

// A station's hello: in place of the one it has waiting, or at the end while there is room.
void queue_hello(Context& c, const AdhocMac& mac, std::span<const u8> opt) {
  for (Event& e : c.events) {
    if (is_hello(e) && e.mac == mac) {
      e.opt.assign(opt.begin(), opt.end());
      return;
    }
  }
  if (c.events.size() >= kEventQueueMax) {
    ++net_counters().dropped;
    return;
  }
  c.events.push_back(Event{kMatchEventHello, mac, std::vector<u8>(opt.begin(), opt.end())});
}

void send(const Context& c, AdhocMatchMsg msg, const AdhocMac& to, std::span<const u8> opt = {}) {
  AdhocFrame f;
  f.kind = AdhocFrameKind::kMatching;
  f.msg = msg;
  f.src_port = f.dst_port = c.port;
  f.dst = to;
  f.payload = opt;
  net_send(f);
}

std::vector<u8> read_opt(u32 addr, s32 size) {
  std::vector<u8> v(static_cast<size_t>(std::max(size, 0)));
  if (!v.empty()) guest_read(g_ram, addr, v.data(), v.size());
  return v;
}

AdhocMac read_mac(u32 addr) {
  AdhocMac m;
  guest_read(g_ram, addr, m.data(), m.size());
  return m;
}

// Ends every link and request of a context: its peers hear a bye.
void stop(Context& c) {
  if (!c.running) return;
  if (!c.peers.empty()) send(c, AdhocMatchMsg::kBye, kAdhocBroadcastMac);
  c.running = false;
  c.thread_uid = 0;
  c.peers.clear();
  c.events.clear();
}

// The checks shared by SelectTarget and CancelTargetWithOpt; 0 when the call may go on.
s32 target_checks(s32 id, u32 mac, s32 opt_size, u32 opt) {
  const Context* c = context_of(id);
  if (!s_init) return static_cast<s32>(kMatchErrNotInitialized);
  if (!c) return static_cast<s32>(kMatchErrInvalidId);
  if (!c->running) return static_cast<s32>(kMatchErrNotRunning);
  if (!mac) return static_cast<s32>(kMatchErrInvalidArg);
  if (opt_size < 0 || static_cast<u32>(opt_size) > c->rx_buffer) return static_cast<s32>(kMatchErrInvalidOptLen);
  if (opt_size > 0 && !opt) return static_cast<s32>(kMatchErrInvalidArg);
  return 0;
}

// Delivers a context's queued events on its event thread.
void deliver(GuestContext* ctx, u8* ram, s32 id) {
  for (;;) {
    Context* c = context_of(id);
    if (!c || !c->running || c->thread_uid != threadman_current_uid() || c->events.empty()) return;
    const Event e = std::move(c->events.front());
    c->events.pop_front();
    if (!c->callback) continue;
    const u32 area = net_pool_take(kAreaOffset + static_cast<u32>(id - 1) * kAreaSize, kAreaSize);
    if (!area) return;
    guest_write(ram, area, e.mac.data(), e.mac.size());
    const u32 opt_len = static_cast<u32>(std::min<size_t>(e.opt.size(), kRxBufferMax));
    if (opt_len) guest_write(ram, area + 8, e.opt.data(), opt_len);
    const u32 fn = c->callback;
    hle_log("[net] matching %d: event %d from %02x:%02x:%02x:%02x:%02x:%02x, %u bytes -> %08x", id, e.event, e.mac[0],
            e.mac[1], e.mac[2], e.mac[3], e.mac[4], e.mac[5], opt_len, fn);
    guest_abi::call_isolated<void>(
        ctx, kNetMatchingThreadEntry, kCallFrame, [&] { recomp_call_indirect(ctx, ram, kNetMatchingThreadEntry, fn); },
        id, e.event, area, opt_len, opt_len ? area + 8 : 0u);
  }
}

// The event thread of a context: polls, runs the timers and delivers events, one vblank
// apart, until its context stops.
void matching_thread(GuestContext* ctx, u8* ram) {
  const u32 self = threadman_current_uid();
  for (;;) {
    s32 id = 0;
    for (int i = 0; i < kContextMax; ++i) {
      if (s_contexts[i].used && s_contexts[i].running && s_contexts[i].thread_uid == self) id = i + 1;
    }
    if (!id) break;
    net_poll();
    matching_tick();
    control_tick();
    deliver(ctx, ram, id);
    threadman_block_us(kNetThreadPollUs);
  }
  threadman_exit_current(0, true);
}
const FuncRegistrar s_matching_thread{kNetMatchingThreadEntry, "net_matching_thread", matching_thread};

// The events a message brings about when it changes a peer's state (0: it changes none).
size_t events_of(const Context& c, const Peer* p, const AdhocFrame& f) {
  switch (f.msg) {
    case AdhocMatchMsg::kRequest: return hosts(c) && !p && c.peers.size() < kPeerMax ? 1 : 0;
    case AdhocMatchMsg::kAccept: return p && p->state == PeerState::kRequestOut ? 2 : 0;
    case AdhocMatchMsg::kAck: return p && p->state == PeerState::kAccepted ? 1 : 0;
    case AdhocMatchMsg::kDeny: return p && p->state == PeerState::kRequestOut ? 1 : 0;
    case AdhocMatchMsg::kWithdraw: return p && p->state == PeerState::kRequestIn ? 1 : 0;
    case AdhocMatchMsg::kCancel: return p && linked(*p) ? 1 : 0;
    case AdhocMatchMsg::kBye: return p ? 1 : 0;
    default: return 0;
  }
}

void receive(Context& c, const AdhocFrame& f) {
  const u64 now = threadman_now_us();
  Peer* p = peer_of(c, f.src);
  // A change whose events find no room is not made: the message counts as lost.
  if (!room_for(c, events_of(c, p, f))) {
    ++net_counters().dropped;
    return;
  }
  if (p) p->heard_us = now;
  switch (f.msg) {
    case AdhocMatchMsg::kHello:
      if (joins(c) && !std::any_of(c.peers.begin(), c.peers.end(), linked)) queue_hello(c, f.src, f.payload);
      break;
    case AdhocMatchMsg::kRequest:
      if (!hosts(c) || p || c.peers.size() >= kPeerMax) break;
      c.peers.push_back(Peer{f.src, PeerState::kRequestIn, now, now, {}, now, 0});
      queue(c, kMatchEventRequest, f.src, f.payload);
      break;
    case AdhocMatchMsg::kAccept:
      if (p && p->state == PeerState::kLinked) send(c, AdhocMatchMsg::kAck, f.src);  // our ack was lost
      if (!p || p->state != PeerState::kRequestOut) break;
      p->state = PeerState::kLinked;
      send(c, AdhocMatchMsg::kAck, f.src);
      queue(c, kMatchEventAccept, f.src, f.payload);
      queue(c, kMatchEventEstablished, f.src);
      break;
    case AdhocMatchMsg::kAck:
      if (!p || p->state != PeerState::kAccepted) break;
      p->state = PeerState::kLinked;
      queue(c, kMatchEventEstablished, f.src);
      break;
    case AdhocMatchMsg::kDeny:
      if (!p || p->state != PeerState::kRequestOut) break;
      forget(c, f.src);
      queue(c, kMatchEventDeny, f.src, f.payload);
      break;
    case AdhocMatchMsg::kWithdraw:
      if (!p || p->state != PeerState::kRequestIn) break;
      forget(c, f.src);
      queue(c, kMatchEventLeave, f.src);
      break;
    case AdhocMatchMsg::kCancel:
      if (!p || !linked(*p)) break;
      forget(c, f.src);
      queue(c, kMatchEventCancel, f.src, f.payload);
      break;
    case AdhocMatchMsg::kBye:
      if (!p) break;
      {
        const bool was_request_in = p->state == PeerState::kRequestIn;
        forget(c, f.src);
        queue(c, was_request_in ? kMatchEventLeave : kMatchEventBye, f.src);
      }
      break;
    case AdhocMatchMsg::kKeepAlive:
    case AdhocMatchMsg::kNone: break;
  }
}

}  // namespace

void matching_receive(const AdhocFrame& f) {
  for (Context& c : s_contexts) {
    if (!c.used || !c.running || c.port != f.dst_port) continue;
    // Option data above the context's receive buffer is refused whole.
    if (f.payload.size() > c.rx_buffer) {
      ++net_counters().dropped;
      return;
    }
    receive(c, f);
    return;
  }
}

void matching_tick() {
  const u64 now = threadman_now_us();
  for (Context& c : s_contexts) {
    if (!c.used || !c.running) continue;
    if (hosts(c) && now - c.hello_sent_us >= c.hello_us && linked_count(c) < c.max_members - 1) {
      send(c, AdhocMatchMsg::kHello, kAdhocBroadcastMac, c.hello);
      c.hello_sent_us = now;
    }
    const u64 silence = c.keepalive_us * static_cast<u64>(c.retries);
    for (size_t i = 0; i < c.peers.size();) {
      Peer& p = c.peers[i];
      // A timeout that finds no room for its event waits for a later tick.
      if (now - p.heard_us >= silence && room_for(c, 1)) {
        const AdhocMac mac = p.mac;
        c.peers.erase(c.peers.begin() + static_cast<long>(i));
        queue(c, kMatchEventTimeout, mac);
        continue;
      }
      const bool unanswered = p.state == PeerState::kRequestOut || p.state == PeerState::kAccepted;
      if (unanswered && c.message_us && now - p.sent_us >= c.message_us && p.resent < c.retries) {
        send(c, p.state == PeerState::kRequestOut ? AdhocMatchMsg::kRequest : AdhocMatchMsg::kAccept, p.mac,
             p.unanswered);
        p.sent_us = now;
        ++p.resent;
      }
      if (now - p.pinged_us >= c.keepalive_us) {
        send(c, AdhocMatchMsg::kKeepAlive, p.mac);
        p.pinged_us = now;
      }
      ++i;
    }
  }
}

void matching_held(NetHeld* h) {
  for (const Context& c : s_contexts) {
    if (!c.used) continue;
    h->events += static_cast<u32>(c.events.size());
    h->events_room += static_cast<u32>(kEventQueueMax);
  }
}

void matching_reset() {
  for (Context& c : s_contexts) c = Context{};
  s_init = false;
}

// int sceNetAdhocMatchingInit(int memsize);
OS_HANDLER(sceNetAdhocMatchingInit, s32, s32 memory_size) {
  hle_log("[net] sceNetAdhocMatchingInit(%d)", memory_size);
  if (s_init) return static_cast<s32>(kMatchErrAlreadyInitialized);
  if (!net_initialized()) return static_cast<s32>(kMatchErrNotInitialized);
  s_init = true;
  return 0;
}

// int sceNetAdhocMatchingTerm(void);
OS_HANDLER(sceNetAdhocMatchingTerm, s32) {
  hle_log("[net] sceNetAdhocMatchingTerm()");
  if (!s_init) return static_cast<s32>(kMatchErrNotInitialized);
  for (Context& c : s_contexts) {
    stop(c);
    c = Context{};
  }
  s_init = false;
  return 0;
}

// int sceNetAdhocMatchingCreate(int mode, int maxpeers, unsigned short port, int bufsize,
//                               unsigned int hellodelay, unsigned int pingdelay, int initcount,
//                               unsigned int msgdelay, pspAdhocMatchingCallback callback);
OS_HANDLER(sceNetAdhocMatchingCreate, s32, s32 mode, s32 max_peers, u16 port, s32 buffer_size, u32 hello_delay,
           u32 ping_delay, s32 init_count, u32 message_delay, u32 callback) {
  hle_log(
      "[net] sceNetAdhocMatchingCreate(mode=%d, members=%d, port=%u, buffer=%d, hello=%u, keep-alive=%u, "
      "retries=%d, retransmission=%u, callback=%08x)",
      mode, max_peers, port, buffer_size, hello_delay, ping_delay, init_count, message_delay, callback);
  if (!s_init) return static_cast<s32>(kMatchErrNotInitialized);
  if (mode < kMatchModeHost || mode > kMatchModePeer) return static_cast<s32>(kMatchErrInvalidMode);
  if (max_peers < 2 || max_peers > kMembersMax) return static_cast<s32>(kMatchErrInvalidMaxNum);
  if (port == 0) return static_cast<s32>(kMatchErrInvalidPort);
  if (buffer_size <= 0) return static_cast<s32>(kMatchErrRxBufTooShort);
  if (hello_delay == 0 || ping_delay == 0 || init_count <= 0) return static_cast<s32>(kMatchErrInvalidArg);
  for (const Context& c : s_contexts) {
    if (c.used && c.port == port) return static_cast<s32>(kMatchErrPortInUse);
  }
  for (Context& c : s_contexts) {
    if (c.used) continue;
    c = Context{};
    c.used = true;
    c.mode = mode;
    c.max_members = max_peers;
    c.port = port;
    c.rx_buffer = std::min(static_cast<u32>(buffer_size), kRxBufferMax);
    c.hello_us = hello_delay;
    c.keepalive_us = ping_delay;
    c.retries = init_count;
    c.message_us = message_delay;
    c.callback = callback;
    return id_of(c);
  }
  return static_cast<s32>(kMatchErrIdNotAvail);
}

// int sceNetAdhocMatchingStart(int id, int evthpri, int evthstack, int inthpri, int inthstack,
//                              int optlen, void* optdata);
// The event thread gets the caller's priority and stack; the PSP's input thread has no
// counterpart (the service polls).
OS_HANDLER_CTX(sceNetAdhocMatchingStart, s32, s32 id, s32 event_priority, s32 event_stack, s32 input_priority,
               s32 input_stack, s32 hello_size, u32 hello) {
  hle_log("[net] sceNetAdhocMatchingStart(%d, prio=%d, stack=%d, prio=%d, stack=%d, hello=%d bytes)", id,
          event_priority, event_stack, input_priority, input_stack, hello_size);
  Context* c = context_of(id);
  if (!s_init) return static_cast<s32>(kMatchErrNotInitialized);
  if (!c) return static_cast<s32>(kMatchErrInvalidId);
  if (c->running) return static_cast<s32>(kMatchErrIsRunning);
  if (hello_size < 0 || static_cast<u32>(hello_size) > c->rx_buffer) return static_cast<s32>(kMatchErrInvalidOptLen);
  if (hello_size > 0 && !hello) return static_cast<s32>(kMatchErrInvalidArg);
  const u32 name_addr = net_pool_take(kNameOffset + static_cast<u32>(id - 1) * kNameSize, kNameSize);
  if (!name_addr || !net_pool_take(kAreaOffset + static_cast<u32>(id - 1) * kAreaSize, kAreaSize)) {
    return static_cast<s32>(kMatchErrNoSpace);
  }
  c->hello = read_opt(hello, hello_size);
  c->peers.clear();
  c->events.clear();
  c->hello_sent_us = threadman_now_us() - c->hello_us;  // the first hello goes at the first tick
  // Running before the thread starts: a more urgent event thread runs inside the start.
  c->running = true;
  const s32 uid = net_start_thread(ctx, "SceNetAdhocMatchingEvent", name_addr, kNetMatchingThreadEntry, event_priority,
                                   event_stack, &c->thread_uid);
  if (uid < 0) {
    c->running = false;
    c->thread_uid = 0;
    return uid;
  }
  return 0;
}

// int sceNetAdhocMatchingStop(int id);
OS_HANDLER(sceNetAdhocMatchingStop, s32, s32 id) {
  hle_log("[net] sceNetAdhocMatchingStop(%d)", id);
  Context* c = context_of(id);
  if (!s_init) return static_cast<s32>(kMatchErrNotInitialized);
  if (!c) return static_cast<s32>(kMatchErrInvalidId);
  if (!c->running) return static_cast<s32>(kMatchErrNotRunning);
  stop(*c);
  return 0;
}

// int sceNetAdhocMatchingDelete(int id);
OS_HANDLER(sceNetAdhocMatchingDelete, s32, s32 id) {
  hle_log("[net] sceNetAdhocMatchingDelete(%d)", id);
  Context* c = context_of(id);
  if (!s_init) return static_cast<s32>(kMatchErrNotInitialized);
  if (!c) return static_cast<s32>(kMatchErrInvalidId);
  stop(*c);
  *c = Context{};
  return 0;
}

// int sceNetAdhocMatchingSelectTarget(int id, unsigned char* mac, int optlen, void* optdata);
// A host accepts a pending join request; a client asks a host to join.
OS_HANDLER(sceNetAdhocMatchingSelectTarget, s32, s32 id, u32 mac, s32 opt_size, u32 opt) {
  if (const s32 r = target_checks(id, mac, opt_size, opt)) return r;
  Context& c = *context_of(id);
  const AdhocMac target = read_mac(mac);
  const std::vector<u8> data = read_opt(opt, opt_size);
  Peer* p = peer_of(c, target);
  if (p && linked(*p)) return static_cast<s32>(kMatchErrAlreadyEstablished);
  if (p && p->state == PeerState::kRequestIn) {
    if (linked_count(c) >= c.max_members - 1) return static_cast<s32>(kMatchErrExceedMaxNum);
    p->state = PeerState::kAccepted;
    p->unanswered = data;
    p->sent_us = threadman_now_us();
    p->resent = 0;
    send(c, AdhocMatchMsg::kAccept, target, data);
    return 0;
  }
  if (p) return static_cast<s32>(kMatchErrRequestInProgress);
  if (!joins(c)) return static_cast<s32>(kMatchErrUnknownTarget);
  for (const Peer& q : c.peers) {
    if (q.state == PeerState::kRequestOut) return static_cast<s32>(kMatchErrRequestInProgress);
    if (c.mode == kMatchModeClient && linked(q)) return static_cast<s32>(kMatchErrAlreadyEstablished);
  }
  if (c.peers.size() >= kPeerMax) return static_cast<s32>(kMatchErrExceedMaxNum);
  const u64 now = threadman_now_us();
  c.peers.push_back(Peer{target, PeerState::kRequestOut, now, now, data, now, 0});
  send(c, AdhocMatchMsg::kRequest, target, data);
  return 0;
}

// int sceNetAdhocMatchingCancelTargetWithOpt(int id, unsigned char* mac, int optlen, void* optdata);
// Refuses a pending request, takes back the caller's own, or ends a link; the peer receives
// the option data with its event.
OS_HANDLER(sceNetAdhocMatchingCancelTargetWithOpt, s32, s32 id, u32 mac, s32 opt_size, u32 opt) {
  if (const s32 r = target_checks(id, mac, opt_size, opt)) return r;
  Context& c = *context_of(id);
  const AdhocMac target = read_mac(mac);
  const std::vector<u8> data = read_opt(opt, opt_size);
  const Peer* p = peer_of(c, target);
  if (!p) return static_cast<s32>(kMatchErrUnknownTarget);
  switch (p->state) {
    case PeerState::kRequestIn: send(c, AdhocMatchMsg::kDeny, target, data); break;
    case PeerState::kRequestOut: send(c, AdhocMatchMsg::kWithdraw, target); break;
    case PeerState::kAccepted:
    case PeerState::kLinked: send(c, AdhocMatchMsg::kCancel, target, data); break;
  }
  forget(c, target);
  return 0;
}

// int sceNetAdhocMatchingGetHelloOpt(int id, int* optlen, void* optdata);
// With no buffer *optlen learns the hello's length; with one, at most *optlen bytes are
// copied and *optlen becomes the count copied.
OS_HANDLER(sceNetAdhocMatchingGetHelloOpt, s32, s32 id, Ptr<s32> opt_size, u32 opt) {
  const Context* c = context_of(id);
  if (!s_init) return static_cast<s32>(kMatchErrNotInitialized);
  if (!c) return static_cast<s32>(kMatchErrInvalidId);
  if (!opt_size) return static_cast<s32>(kMatchErrInvalidArg);
  const u32 have = static_cast<u32>(c->hello.size());
  if (!opt) {
    store<s32>(opt_size, static_cast<s32>(have));
    return 0;
  }
  const s32 room = load<s32>(opt_size);
  const u32 n = room <= 0 ? 0 : std::min(have, static_cast<u32>(room));
  if (n) guest_write(g_ram, opt, c->hello.data(), n);
  store<s32>(opt_size, static_cast<s32>(n));
  return 0;
}

// int sceNetAdhocMatchingSetHelloOpt(int id, int optlen, void* optdata);
OS_HANDLER(sceNetAdhocMatchingSetHelloOpt, s32, s32 id, s32 opt_size, u32 opt) {
  Context* c = context_of(id);
  if (!s_init) return static_cast<s32>(kMatchErrNotInitialized);
  if (!c) return static_cast<s32>(kMatchErrInvalidId);
  if (!hosts(*c)) return static_cast<s32>(kMatchErrInvalidMode);
  if (opt_size < 0 || static_cast<u32>(opt_size) > c->rx_buffer) return static_cast<s32>(kMatchErrInvalidOptLen);
  if (opt_size > 0 && !opt) return static_cast<s32>(kMatchErrInvalidArg);
  c->hello = read_opt(opt, opt_size);
  return 0;
}

// int sceNetAdhocMatchingGetMembers(int id, int* length, void* buf);
// Entries of 12 bytes: next entry's address (0 for the last), MAC, 2 bytes of padding. The
// station itself comes first, then its linked peers. With no buffer *length learns the bytes
// all entries take; with one, as many entries as *length holds are written and *length
// becomes their bytes.
OS_HANDLER(sceNetAdhocMatchingGetMembers, s32, s32 id, Ptr<s32> size, u32 buffer) {
  Context* c = context_of(id);
  if (!s_init) return static_cast<s32>(kMatchErrNotInitialized);
  if (!c) return static_cast<s32>(kMatchErrInvalidId);
  if (!c->running) return static_cast<s32>(kMatchErrNotRunning);
  if (!size) return static_cast<s32>(kMatchErrInvalidArg);
  net_poll();
  std::vector<AdhocMac> members{net_own_mac()};
  for (const Peer& p : c->peers) {
    if (p.state == PeerState::kLinked) members.push_back(p.mac);
  }
  const u32 count = static_cast<u32>(members.size());
  if (!buffer) {
    store<s32>(size, static_cast<s32>(count * kMemberEntry));
    return 0;
  }
  const s32 room = load<s32>(size);
  const u32 fits = room <= 0 ? 0 : std::min(count, static_cast<u32>(room) / kMemberEntry);
  for (u32 i = 0; i < fits; ++i) {
    const u32 at = buffer + i * kMemberEntry;
    store<u32>(at, i + 1 < fits ? at + kMemberEntry : 0);
    guest_write(g_ram, at + 4, members[i].data(), 6);
    store<u16>(at + 10, 0);
  }
  store<s32>(size, static_cast<s32>(fits * kMemberEntry));
  return 0;
}
