// sceNetAdhocctl: joining and leaving a named group, and the control handlers.
//
// A connect or disconnect only starts the change: the control thread (made by
// sceNetAdhocctlInit with the caller's priority and stack) finishes it at its next poll and
// reports it to every handler as event 1 (connected) or 2 (disconnected). While a change is
// under way, another answers kCtlErrBusy. Joining a group sends a beacon to the peers, and the
// thread repeats it every second while connected.
#include <cstring>
#include <deque>

#include "runtime/core/guest_abi.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/net_codes.h"
#include "runtime/core/os_table.h"
#include "runtime/core/recomp.h"
#include "runtime/core/threadman.h"
#include "runtime/net/net_service.h"

namespace {

constexpr int kHandlerMax = 4;
constexpr u64 kBeaconIntervalUs = 1000000;
constexpr u32 kCallFrame = 64;
// Where the control thread's name lies in the network pool.
constexpr u32 kThreadNameOffset = 0;

enum class Link { kDown, kConnecting, kUp, kDisconnecting };

struct Handler {
  bool used = false;
  u32 fn = 0;
  u32 arg = 0;
};

struct CtlEvent {
  s32 event;
  s32 error;
};

struct Control {
  bool init = false;
  u32 thread_uid = 0;
  Handler handlers[kHandlerMax];
  Link link = Link::kDown;
  std::deque<CtlEvent> events;
  u64 last_beacon_us = 0;
  u8 product[16] = {};
};

Control& ctl() {
  static Control c;
  return c;
}

void send_beacon() {
  AdhocFrame f;
  f.kind = AdhocFrameKind::kBeacon;
  f.dst = kAdhocBroadcastMac;
  net_send(f);
  ctl().last_beacon_us = threadman_now_us();
}

// Delivers the queued events: the link's change completes, then every handler hears of it.
void deliver(GuestContext* ctx, u8* ram) {
  Control& c = ctl();
  while (c.init && !c.events.empty()) {
    const CtlEvent e = c.events.front();
    c.events.pop_front();
    if (e.event == kCtlEventConnect && c.link == Link::kConnecting) c.link = Link::kUp;
    if (e.event == kCtlEventDisconnect && c.link == Link::kDisconnecting) c.link = Link::kDown;
    if (e.event == kCtlEventError) c.link = Link::kDown;
    for (int i = 0; i < kHandlerMax; ++i) {
      const Handler h = c.handlers[i];
      if (!h.used) continue;
      hle_log("[net] control event %d (error %08x) -> handler %08x", e.event, static_cast<u32>(e.error), h.fn);
      guest_abi::call_isolated<void>(
          ctx, kNetControlThreadEntry, kCallFrame,
          [&] { recomp_call_indirect(ctx, ram, kNetControlThreadEntry, h.fn); }, e.event, e.error, h.arg);
      if (!c.init) return;
    }
  }
}

// The control thread: polls, keeps the beacon going and delivers events, one vblank apart,
// until sceNetAdhocctlTerm (or a later init's new thread) ends it.
void control_thread(GuestContext* ctx, u8* ram) {
  for (;;) {
    Control& c = ctl();
    if (!c.init || c.thread_uid != threadman_current_uid()) break;
    net_poll();
    matching_tick();
    control_tick();
    deliver(ctx, ram);
    threadman_block_us(kNetThreadPollUs);
  }
  threadman_exit_current(0, true);
}
const FuncRegistrar s_control_thread{kNetControlThreadEntry, "net_control_thread", control_thread};

}  // namespace

void control_tick() {
  Control& c = ctl();
  if (c.link == Link::kUp && threadman_now_us() - c.last_beacon_us >= kBeaconIntervalUs) send_beacon();
}

void control_reset() { ctl() = Control{}; }

// int sceNetAdhocctlInit(int stacksize, int priority, SceNetAdhocctlAdhocId* adhoc_id);
OS_HANDLER_CTX(sceNetAdhocctlInit, s32, s32 stack_size, s32 priority, u32 product) {
  Control& c = ctl();
  hle_log("[net] sceNetAdhocctlInit(stack=%d, prio=%d, id=%08x)", stack_size, priority, product);
  if (!net_initialized()) return static_cast<s32>(kCtlErrNotInitialized);
  if (c.init) return static_cast<s32>(kCtlErrAlreadyInitialized);
  const u32 name_addr = net_pool_take(kThreadNameOffset, 32);
  if (!name_addr) return static_cast<s32>(kNetErrNoMemory);
  if (product) guest_read(g_ram, product, c.product, sizeof c.product);
  c.init = true;
  c.link = Link::kDown;
  const s32 uid =
      net_start_thread(ctx, "SceNetAdhocctl", name_addr, kNetControlThreadEntry, priority, stack_size, &c.thread_uid);
  if (uid < 0) control_reset();
  return uid < 0 ? uid : 0;
}

// int sceNetAdhocctlTerm(void);
OS_HANDLER(sceNetAdhocctlTerm, s32) {
  hle_log("[net] sceNetAdhocctlTerm()");
  if (!ctl().init) return static_cast<s32>(kCtlErrNotInitialized);
  net_set_group(nullptr);
  control_reset();  // the thread sees it and ends
  return 0;
}

// int sceNetAdhocctlAddHandler(SceNetAdhocctlHandler handler, void* arg);
OS_HANDLER(sceNetAdhocctlAddHandler, s32, u32 handler, u32 arg) {
  Control& c = ctl();
  if (!handler) return static_cast<s32>(kCtlErrInvalidArg);
  for (int i = 0; i < kHandlerMax; ++i) {
    if (c.handlers[i].used) continue;
    c.handlers[i] = Handler{true, handler, arg};
    hle_log("[net] sceNetAdhocctlAddHandler(%08x, %08x) -> %d", handler, arg, i);
    return i;
  }
  return static_cast<s32>(kCtlErrHandlerMax);
}

// int sceNetAdhocctlDelHandler(int id);
OS_HANDLER(sceNetAdhocctlDelHandler, s32, s32 id) {
  Control& c = ctl();
  if (id < 0 || id >= kHandlerMax || !c.handlers[id].used) return static_cast<s32>(kCtlErrInvalidArg);
  c.handlers[id] = Handler{};
  return 0;
}

// int sceNetAdhocctlConnect(const char* name);
OS_HANDLER(sceNetAdhocctlConnect, s32, Ptr<const char> name) {
  Control& c = ctl();
  if (!c.init) return static_cast<s32>(kCtlErrNotInitialized);
  if (c.link != Link::kDown) return static_cast<s32>(kCtlErrBusy);
  AdhocGroup group{};
  // Up to eight bytes, zero-filled: a name of all eight has no terminator.
  for (u32 i = 0; name && i < group.size(); ++i) {
    const u8 b = load<u8>(name + i);
    if (!b) break;
    group[i] = b;
  }
  char text[9] = {};
  std::memcpy(text, group.data(), 8);
  hle_log("[net] sceNetAdhocctlConnect(\"%s\")", text);
  net_set_group(&group);
  c.link = Link::kConnecting;
  send_beacon();
  c.events.push_back({kCtlEventConnect, 0});
  return 0;
}

// int sceNetAdhocctlDisconnect(void);
OS_HANDLER(sceNetAdhocctlDisconnect, s32) {
  Control& c = ctl();
  hle_log("[net] sceNetAdhocctlDisconnect()");
  if (!c.init) return static_cast<s32>(kCtlErrNotInitialized);
  if (c.link == Link::kConnecting || c.link == Link::kDisconnecting) return static_cast<s32>(kCtlErrBusy);
  net_set_group(nullptr);
  c.link = Link::kDisconnecting;
  c.events.push_back({kCtlEventDisconnect, 0});
  return 0;
}
