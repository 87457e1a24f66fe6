// Start and stop of the ad-hoc services, the control handler that keeps the state word the
// screens poll, control connect and disconnect, the matching context with its two event
// callbacks that forward every event to the lobby, and the table of discovered hosts.
#include "game/libc/libc.h"
#include "game/multiplayer/front/lobby.h"
#include "game/multiplayer/net/net_blocks.h"
#include "runtime/core/net_codes.h"

PROVISIONAL_STRING(k_AdhocDefaultGroupName, "KSTRN");
PROVISIONAL_VALUE(k_AdhocBroadcastAddr, std::array<u8, 6>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
// Read in pairs of mode and callback and indexed by AdhocMatch_Start's role, so role 0 creates the
// context as host and role 1 as client. Each mode must keep its own callback beside it.
PROVISIONAL_VALUE(k_AdhocMatchModes, std::array<u32, 4>{kMatchModeHost, provisional::AdhocMatch_HostCallback,
                                                        kMatchModeClient, provisional::AdhocMatch_ClientCallback});
PROVISIONAL_STRING(k_AdhocMatchFailFormat, "adhoc matching: %08x\n");

namespace {

// The net modules a second load finds already loaded.
constexpr u32 kNetModuleAlreadyLoaded = 0x80110802;
// Adhoc_Init loads common before adhoc and Adhoc_Term unloads them in the reverse order.
constexpr u32 kNetModuleCommon = 1, kNetModuleAdhoc = 2;

constexpr s32 kNetPoolBytes = 0x40000, kNetThreadPriority = 40, kNetThreadStack = 0x1000;
constexpr s32 kCtlThreadStack = 0x2000, kCtlThreadPriority = 40;

constexpr s32 kMatchPoolBytes = 0x7800;
constexpr s32 kMatchMaxMembers = 8;
constexpr u16 kMatchPort = 3;
constexpr s32 kMatchRxBuffer = 2048;
// All in microseconds: a hello every second, a keep-alive every three, a retransmit after half a
// second.
constexpr u32 kMatchHelloUs = 1000000, kMatchKeepAliveUs = 3000000, kMatchRetransmitUs = 500000;
constexpr s32 kMatchRetries = 3;
constexpr s32 kMatchEventPriority = 41, kMatchEventStack = 0x2C00, kMatchInputPriority = 41, kMatchInputStack = 0x2000;

constexpr u32 kMemberEntryBytes = 12;
constexpr s32 kHelloOptRead = 17;
constexpr u32 kHelloOptBuffer = 32;

// Counted in calls of PeerTable_Age, not in time, so how long a silent host stays listed depends
// on how often that is called.
constexpr s32 kHostAgeLimit = 180;

void match_failed(Game g, s32 code) { libc::printf(g, k_AdhocMatchFailFormat.ptr().begin(), code); }

bool adhoc_same_mac(Game g, u32 a, u32 b) { return libc::memcmp(g, Ptr<const void>(a), Ptr<const void>(b), 6) == 0; }

}  // namespace

// ---- start and stop ---------------------------------------------------------------------------

GAME_BODY(Adhoc_Init, s32, NetAdhocStateP state) {
  // Clears state bits left by an earlier run before the handler can add new ones.
  libc::memset(g, state, 0, sizeof(NetAdhocState));
  for (const u32 module : {kNetModuleCommon, kNetModuleAdhoc}) {
    const s32 r = os::sceUtilityLoadNetModule(g, module);
    // An already loaded module gives a negative code too, but it is the one failure that lets the
    // start go on, so starting again after a load elsewhere still works.
    if (r < 0 && static_cast<u32>(r) != kNetModuleAlreadyLoaded) return r;
  }
  s32 r = os::sceNetInit(g, kNetPoolBytes, kNetThreadPriority, kNetThreadStack, kNetThreadPriority, kNetThreadStack);
  if (r < 0) return r;
  r = os::sceNetAdhocInit(g);
  if (r < 0) return r;
  // The control start below gets this record's own address as its product id, so the type and the
  // product code must be in place before that call.
  state->id_type = 0;
  libc::memcpy(g, state.at(&NetAdhocState::product), k_AdhocProductCode.ptr(), sizeof(NetAdhocState::product));
  r = os::sceNetAdhocctlInit(g, kCtlThreadStack, kCtlThreadPriority, state.addr());
  if (r < 0) return r;
  // The handler is registered with argument 0 and finds its record through g_NetAdhoc, so state is
  // expected to be that same record.
  r = os::sceNetAdhocctlAddHandler(g, FnPtr<void(s32, s32, u32)>(Adhoc_CtlHandler).addr(), 0);
  if (r < 0) return r;
  // A result that is not negative is the handler's id, which Adhoc_Term needs to remove it.
  state->handler_id = r;
  return 1;
}

// Undoes Adhoc_Init from the last step to the first. The handler goes first so that no event
// reaches it while the layers below are being shut down. The closing -1 marks that no matching
// context exists, which makes a later AdhocMatch_Stop return at once.
GAME_BODY(Adhoc_Term, s32, NetAdhocStateP state) {
  os::sceNetAdhocctlDelHandler(g, state->handler_id);
  os::sceNetAdhocctlTerm(g);
  os::sceNetAdhocTerm(g);
  os::sceNetTerm(g);
  os::sceUtilityUnloadNetModule(g, kNetModuleAdhoc);
  os::sceUtilityUnloadNetModule(g, kNetModuleCommon);
  state->matching_id = -1;
  return 1;
}

// Bits collect in state_bits until something clears them: connect and disconnect each clear the
// other's bit, while a scan or error bit stays through later events. An error therefore remains
// visible after a new connection until Adhoc_ClearError is called.
GAME_BODY(Adhoc_CtlHandler, void, s32 event, s32 error, u32 argument) {
  const NetAdhocStateP state = g_NetAdhoc.ptr();
  switch (event) {
    case kCtlEventError:
      // The code is stored before the bit, so code that polls the bit finds the matching code.
      state->error_code = error;
      state->state_bits |= ADHOC_CTL_ERROR;
      Adhoc_OnCtlError(g, event, error, argument);
      break;
    case kCtlEventConnect:
      state->state_bits = (state->state_bits | ADHOC_CTL_CONNECTED) & ~ADHOC_CTL_DISCONNECTED;
      Adhoc_OnCtlConnect(g, event, error, argument);
      break;
    case kCtlEventDisconnect:
      state->state_bits = (state->state_bits | ADHOC_CTL_DISCONNECTED) & ~ADHOC_CTL_CONNECTED;
      Adhoc_OnCtlDisconnect(g, event, error, argument);
      break;
    case kCtlEventScan: state->state_bits |= ADHOC_CTL_SCANNED; break;
    case kCtlEventGameMode:
      state->error_code = 0;
      state->state_bits |= ADHOC_CTL_GAME_MODE;
      break;
    default: break;
  }
}

// The handler calls these three after updating the state word. They do nothing, so the stored bits
// and error code are the whole effect of an event.
GAME_BODY(Adhoc_OnCtlError, void, s32 event, s32 error, u32 argument) {}
GAME_BODY(Adhoc_OnCtlConnect, void, s32 event, s32 error, u32 argument) {}
GAME_BODY(Adhoc_OnCtlDisconnect, void, s32 event, s32 error, u32 argument) {}

// ---- control ----------------------------------------------------------------------------------

GAME_BODY(Adhoc_Connect, s32, NetAdhocStateP state, Ptr<const char> name) {
  GuestFrame frame(g);
  const Ptr<char> group = frame.alloc<char>(8);
  // A name shorter than the buffer ends in zeros. The default name relies on this, since only its
  // five letters are copied.
  libc::memset(g, group, 0, 8);
  if (name) {
    // The name and its zero, as far as the 8 bytes reach.
    guest_copy(group.addr(), name.addr(), libc::strlen(g, name) + 1, 8);
  } else {
    libc::memcpy(g, group, k_AdhocDefaultGroupName.ptr(), 5);
  }
  // A result of 1 means the request was taken, 0 that the control layer is busy and the call can
  // be repeated, and a negative value is the platform's error. The connection itself is reported
  // later by the handler as ADHOC_CTL_CONNECTED.
  const s32 r = os::sceNetAdhocctlConnect(g, group);
  if (r >= 0) return 1;
  if (static_cast<u32>(r) == kCtlErrBusy) return 0;
  return r;
}

GAME_BODY(Adhoc_Disconnect, s32, NetAdhocStateP state) {
  // Clearing first keeps an old error from being read as the outcome of this disconnect. Only a
  // busy control layer gives 0; every other result gives 1.
  Adhoc_ClearError(g, state);
  return static_cast<u32>(os::sceNetAdhocctlDisconnect(g)) == kCtlErrBusy ? 0 : 1;
}

GAME_BODY(Adhoc_ClearError, void, NetAdhocStateP state) {
  state->state_bits &= ~ADHOC_CTL_ERROR;
  state->error_code = 0;
}

// ---- matching ---------------------------------------------------------------------------------

GAME_BODY(AdhocMatch_Start, void, NetAdhocStateP state, s32 role, s32 hello_len, u32 hello) {
  // The matching library is initialised once and the flag remembers it, so a second start reuses
  // the pool. The flag is set only after success, which lets a failed initialisation be tried
  // again.
  if (*g_AdhocMatchingReady == 0) {
    const s32 r = os::sceNetAdhocMatchingInit(g, kMatchPoolBytes);
    if (r < 0) return match_failed(g, r);
    *g_AdhocMatchingReady = 1;
  }
  // The role is used as an index without a check, so it must be 0 or 1.
  const AdhocMatchMode& mode = *k_AdhocMatchModes[role];
  const s32 id =
      os::sceNetAdhocMatchingCreate(g, mode.mode, kMatchMaxMembers, kMatchPort, kMatchRxBuffer, kMatchHelloUs,
                                    kMatchKeepAliveUs, kMatchRetries, kMatchRetransmitUs, mode.callback);
  if (id < 0) return match_failed(g, id);
  // Stored before the context is started, because the callbacks reach the member list through this
  // id and events can arrive as soon as it runs.
  state->matching_id = id;
  const s32 r = os::sceNetAdhocMatchingStart(g, id, kMatchEventPriority, kMatchEventStack, kMatchInputPriority,
                                             kMatchInputStack, hello_len, hello);
  if (r < 0) {
    match_failed(g, r);
    os::sceNetAdhocMatchingDelete(g, id);
  }
}

GAME_BODY(AdhocMatch_Stop, void, NetAdhocStateP state) {
  if (state->matching_id == -1) return;
  // A context is stopped before it is deleted, and the library is ended only after its context is
  // gone. The id is needed for both calls, so it is reset last.
  os::sceNetAdhocMatchingStop(g, state->matching_id);
  os::sceNetAdhocMatchingDelete(g, state->matching_id);
  if (*g_AdhocMatchingReady) {
    *g_AdhocMatchingReady = 0;
    os::sceNetAdhocMatchingTerm(g);
  }
  state->matching_id = -1;
}

GAME_BODY(AdhocMatch_GetMembers, s32, NetAdhocStateP state, u32 buffer) {
  GuestFrame frame(g);
  const Ptr<s32> len = frame.alloc<s32>();
  *len = 0;
  // A zero buffer asks only for the list's length in bytes. At 12 bytes an entry, a length of 36
  // gives 3 members. The caller's buffer must have room for eight entries, 96 bytes.
  os::sceNetAdhocMatchingGetMembers(g, state->matching_id, len, 0);
  // The buffer holds eight entries: a longer list is cut there.
  *len = std::clamp<s32>(*len, 0, kMatchMaxMembers * kMemberEntryBytes);
  const s32 count = *len / static_cast<s32>(kMemberEntryBytes);
  os::sceNetAdhocMatchingGetMembers(g, state->matching_id, len, buffer);
  return count;
}

GAME_BODY(AdhocMatch_SelectTarget, s32, NetAdhocStateP state, u32 mac, s32 opt_len, u32 opt) {
  return os::sceNetAdhocMatchingSelectTarget(g, state->matching_id, mac, opt_len, opt);
}

GAME_BODY(AdhocMatch_CancelTarget, s32, NetAdhocStateP state, u32 mac, s32 opt_len, u32 opt) {
  return os::sceNetAdhocMatchingCancelTargetWithOpt(g, state->matching_id, mac, opt_len, opt);
}

// Reads the current hello data, replaces its first byte with the member count and writes it back,
// so the other bytes survive. The host callback runs this before telling the lobby of events that
// can change the membership, so that later hellos carry the new count.
GAME_BODY(AdhocMatch_SetHelloOpt, void, s32 matching_id) {
  GuestFrame frame(g);
  const Ptr<s32> len = frame.alloc<s32>();
  const Ptr<u8> opt = frame.alloc<u8>(kHelloOptBuffer);
  const Ptr<u8> members = frame.alloc<u8>(kMatchMaxMembers * kMemberEntryBytes);
  *len = kHelloOptRead;
  os::sceNetAdhocMatchingGetHelloOpt(g, matching_id, len, opt.addr());
  // The count is at most 8, so the cast loses nothing.
  opt[0] = static_cast<u8>(AdhocMatch_GetMembers(g, g_NetAdhoc.ptr(), members.addr()));
  os::sceNetAdhocMatchingSetHelloOpt(g, matching_id, *len, opt.addr());
}

// The case table is indexed by the raw event, hence the range check first. Cases 2, 4 and 5
// refresh the hello data before the lobby is told; the others only forward.
GAME_BODY(AdhocMatch_HostCallback, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  if (event < 0 || event > 10) return;
  switch (k_AdhocHostEventCases[event]) {
    case 1: return NetLobby_OnJoinRequest(g, id, event, mac, opt_len, opt);
    case 2: AdhocMatch_SetHelloOpt(g, id); return NetLobby_OnMemberLinked(g, id, event, mac, opt_len, opt);
    case 3: return NetLobby_HostIgnoreA(g, id, event, mac, opt_len, opt);
    case 4: AdhocMatch_SetHelloOpt(g, id); return NetLobby_HostIgnoreB(g, id, event, mac, opt_len, opt);
    case 5: AdhocMatch_SetHelloOpt(g, id); return NetLobby_OnMemberLost(g, id, event, mac, opt_len, opt);
    case 6: return NetLobby_HostIgnoreC(g, id, event, mac, opt_len, opt);
    case 7: return NetLobby_OnMemberLeft(g, id, event, mac, opt_len, opt);
    default: return;
  }
}

// The eight case bodies in code order, then the end of the switch (the table's no-action
// entries).
GAME_BODY(AdhocMatch_ClientCallback, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  // The cast turns a negative event into a large number, for example -1 into 0xFFFFFFFF, so this
  // one comparison rejects both ends.
  if (static_cast<u32>(event) > 10) return;
  switch (jump_block(g, g_AdhocClientEventTable, static_cast<u32>(event), 9)) {
    case 0:
      // A hello is entered in the host table before the lobby's hook runs, so the table is already
      // current there.
      PeerTable_Update(g, g_NetAdhoc.ptr(), mac, opt_len, opt);
      return NetLobby_ClientIgnoreHello(g, id, event, mac, opt_len, opt);
    case 1: return NetLobby_OnSessionFixed(g, id, event, mac, opt_len, opt);
    case 2: return NetLobby_OnRequestEnded(g, id, event, mac, opt_len, opt);
    case 3: return NetLobby_OnAccepted(g, id, event, mac, opt_len, opt);
    case 4: return NetLobby_OnClientEvent3(g, id, event, mac, opt_len, opt);
    case 5: return NetLobby_OnHostGoneA(g, id, event, mac, opt_len, opt);
    case 6: return AdhocMatch_ClientHook7(g, id, event, mac, opt_len, opt);
    case 7: return AdhocMatch_ClientHook8(g, id, event, mac, opt_len, opt);
    default: return;
  }
}

GAME_BODY(AdhocMatch_ClientHook7, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  NetLobby_OnHostGoneA(g, id, event, mac, opt_len, opt);
}

GAME_BODY(AdhocMatch_ClientHook8, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt) {
  NetLobby_OnHostGoneB(g, id, event, mac, opt_len, opt);
}

// ---- discovered hosts -------------------------------------------------------------------------

GAME_BODY(PeerTable_Clear, void, NetAdhocStateP state) {
  // Zero in used marks an entry free, so clearing the bytes empties the table.
  libc::memset(g, state.at(&NetAdhocState::hosts), 0, sizeof(NetAdhocState::hosts));
}

// Callers walk kNetHostEntries entries from here and must test used, since freed entries keep
// their old address and data.
GAME_BODY(PeerTable_Get, NetHostEntryP, NetAdhocStateP state) { return state.at(&NetAdhocState::hosts).begin(); }

GAME_BODY(PeerTable_Update, void, NetAdhocStateP state, u32 mac, s32 len, u32 data) {
  const NetHostEntryP hosts = state.at(&NetAdhocState::hosts).begin();
  // A hello's data is the peer's: at most the entry's room is kept.
  const u32 n = len > 0 ? std::min<u32>(static_cast<u32>(len), kNetHostDataBytes) : 0;
  const auto store_hello = [&](NetHostEntryP e) {
    e->age = 0;
    e->used = 1;
    // A hello without data from a known host still resets its age and leaves the data stored
    // earlier.
    if (n) guest_copy(e.at(&NetHostEntry::data), data, n);
  };
  s32 free_entry = -1;
  for (u32 i = 0; i < kNetHostEntries; ++i) {
    const NetHostEntryP e = hosts + static_cast<s32>(i);
    if (!e->used) {
      // The search goes on past a free entry, because the host may be listed further along and
      // would otherwise be entered twice. With several free entries, the last one found is used.
      free_entry = static_cast<s32>(i);
      continue;
    }
    if (adhoc_same_mac(g, e.at(&NetHostEntry::mac).addr(), mac)) return store_hello(e);
  }
  // With a full table a new host is ignored; one of its later hellos gets in once an entry has
  // been freed.
  if (free_entry < 0) return;
  const NetHostEntryP e = hosts + free_entry;
  libc::memcpy(g, e.at(&NetHostEntry::mac), Ptr<const void>(mac), 6);
  store_hello(e);
}

GAME_BODY(PeerTable_Remove, void, NetAdhocStateP state, u32 mac) {
  const NetHostEntryP hosts = state.at(&NetAdhocState::hosts).begin();
  for (u32 i = 0; i < kNetHostEntries; ++i) {
    const NetHostEntryP e = hosts + static_cast<s32>(i);
    if (e->used && adhoc_same_mac(g, e.at(&NetHostEntry::mac).addr(), mac)) {
      // Only the mark is cleared; PeerTable_Update writes a new address when it reuses the entry.
      e->used = 0;
      return;
    }
  }
}

GAME_BODY(PeerTable_Age, void, NetAdhocStateP state) {
  const NetHostEntryP hosts = state.at(&NetAdhocState::hosts).begin();
  for (u32 i = 0; i < kNetHostEntries; ++i) {
    const NetHostEntryP e = hosts + static_cast<s32>(i);
    e->age = static_cast<s16>(e->age + 1);
    // A hello sets the age to 0, so 179 calls leave the host listed and the 180th frees it. Free
    // entries are aged as well, which changes nothing for them because used is already 0.
    if (e->age >= kHostAgeLimit) e->used = 0;
  }
}
