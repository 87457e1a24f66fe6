// The network service: the PSP network library's handlers (sceNet, sceNetAdhoc,
// sceNetAdhocctl, sceNetAdhocMatching) over one UDP socket of the host.
//
// One adapter per run: a UDP socket bound to KESTRIN_ADHOC_BIND (default 0.0.0.0 on
// kAdhocDefaultPort), sending every frame to each endpoint of KESTRIN_ADHOC_PEERS (default the
// IPv4 broadcast on that port, i.e. the LAN). Receivers filter by group name and destination
// MAC. There is no host thread: the socket is read at every network call and at every vblank
// of a service thread, and every timer runs on the emulated clock.
//
// Callbacks (the control handlers, the matching callbacks) run on guest threads the service
// makes with the priority and stack the caller passes; their entry is a runtime function at a
// reserved guest address, and they call the game's handler through recomp_call_indirect.
#pragma once
#include <cstddef>
#include <string>

#include "runtime/core/guest_context.h"
#include "runtime/core/recomp.h"
#include "runtime/core/types.h"
#include "runtime/net/adhoc_frame.h"
#include "runtime/platform/udp.h"

inline constexpr u16 kAdhocDefaultPort = 27312;

// The runtime functions service threads start at (the reserved range of recomp.h).
inline constexpr u32 kNetControlThreadEntry = kRuntimeFuncBase;
inline constexpr u32 kNetMatchingThreadEntry = kRuntimeFuncBase + 0x10;

// Where service threads wait between two polls: one vblank's worth of emulated time.
inline constexpr u64 kNetThreadPollUs = 16683;

// ---- the adapter (adapter.cpp) ----------------------------------------------------------
struct NetCounters {
  u64 frames_in = 0;
  u64 malformed = 0;  // refused by the decoder, cut, or an empty datagram
  u64 foreign = 0;    // another group's, our own echo, or for another MAC
  u64 unnamed = 0;    // from an address the named peers do not cover
  u64 spoofed = 0;    // a station address another source speaks as, or not its source's own
  u64 dropped = 0;    // a full socket or queue, an unknown port, or no room for a new sender
  u64 sent = 0;
  u64 send_failures = 0;
};

bool net_initialized();    // sceNetInit answered and no sceNetTerm since
bool adhoc_initialized();  // sceNetAdhocInit answered and no sceNetAdhocTerm since
const AdhocMac& net_own_mac();
// The group the adapter is connected to (zeros when none) and whether it is.
const AdhocGroup& net_group();
bool net_connected();
void net_set_group(const AdhocGroup* group);  // null: none
// Opens the socket if it is not open; false (with a "[net]" line) when the host refuses.
bool net_open_socket();
// Reads the queued datagrams (at most a budget of them, whatever they hold) and hands each to
// net_take_datagram.
void net_poll();
// One datagram as the socket delivered it from `from`: checked (sender, frame, station
// address) and, when accepted, handed to its kind's receiver.
void net_take_datagram(const u8* data, size_t size, const UdpEndpoint& from);
// Sends a frame to every peer endpoint; false when none took it. The sender MAC and group
// are filled in.
bool net_send(AdhocFrame frame);
// The guest address of `size` bytes of the network pool reserved for `what`: the thread names,
// the matching contexts' event areas. 0 when the pool is missing or full.
u32 net_pool_take(u32 offset, u32 size);
NetCounters& net_counters();
// The port the adapter's socket is bound to (0 before it opens).
u16 net_bound_port();

// Makes and starts a service thread; its uid, or a negative error code. Its uid goes to
// *uid_slot before it starts (a more urgent thread runs inside the start and must find
// itself). Runs on the calling OS handler's context (for gp and the start's ordering).
s32 net_start_thread(GuestContext* caller, const char* name, u32 name_addr, u32 entry, s32 priority, s32 stack,
                     u32* uid_slot);

// Forgets all state and closes the socket (start-up, tests).
void net_reset();

// What the service holds that peers sent: each bounded, whatever they send.
struct NetHeld {
  u32 datagrams = 0;    // queued on the PDP sockets
  u64 charged = 0;      // what they count against their sockets' buffers
  u64 room = 0;         // those buffers, summed
  u32 events = 0;       // matching events not yet delivered
  u32 events_room = 0;  // the matching contexts' queues, summed
  u32 stations = 0;     // senders the adapter tells apart
};
NetHeld net_held();

// ---- receivers of the kinds (pdp.cpp, matching.cpp, control.cpp) -------------------------
void pdp_receive(const AdhocFrame& f);
void matching_receive(const AdhocFrame& f);
void matching_tick();
void pdp_reset();
void matching_reset();
void pdp_held(NetHeld* h);
void matching_held(NetHeld* h);
void control_reset();
void control_tick();
