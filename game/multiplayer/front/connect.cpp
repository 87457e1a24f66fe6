// The connection states: the start of the ad-hoc layer, the host's and the client's connection
// to the lobby group, the handshake that moves every member into the match group and opens the
// links, the exchange of the allowed-aircraft sets, leaving a group and leaving the mode; the
// host's session and the network's leave.
#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/music/music.h"
#include "game/libc/libc.h"
#include "game/multiplayer/front/net_task.h"
#include "game/flow/navigation/session.h"
#include "game/multiplayer/net_session.h"
#include "game/multiplayer/setup/match_setup.h"

namespace {

constexpr s16 kHandshakeReplyFrames = 300;
constexpr s16 kExchangeReplyFrames = 90;
constexpr s32 kGoRepeatFrames = 4;
// The client's wait before it joins the match group. Phase 19 tests the timer before it counts
// down, so a start of 15 reaches 0 in 15 updates, the 16th moves to phase 20, and the first
// attempt to join falls in the 17th.
constexpr s32 kGroupWaitFrames = 15;
constexpr s32 kExchangeSettleFrames = 15;
constexpr s32 kLeaveWindowFrames = 8;

// Packet types and sub-types of the handshake.
constexpr u8 kPacketHandshake = 1, kPacketAircraft = 2;
// The sub-types are shared by both packet types: the handshake and the aircraft exchange both
// announce themselves with kSubReady and both pass kConnectSubRefuse when they collect replies. Go
// and abort are sent by the host alone.
constexpr u8 kSubReady = 128, kConnectSubGo = 3, kSubAbort = 4, kConnectSubRefuse = 255;

// GameConfig fields of the profile (the configuration's record does not name them).
constexpr u32 kConnectConfigProfileMac = 772;
constexpr u32 kConnectConfigProfileId = 780;
constexpr u32 kConnectConfigRank = 7024;

constexpr u32 kHelloBytes = sizeof(NetAnnounce);

NetMatchP connect_match() { return g_NetMatch.ptr(); }
void close_task_window(Game g, NetTaskWorkP w) { NetWnd_Close(g, w->task_window); }

// Records the code and requests the error state. The state itself is entered later, by the
// Task_EnterState call in the caller's leave phase, so a caller that has a task window open must
// also close it or that phase keeps waiting.
void fail(Game g, ObjectP task, s32 code) {
  net_task_work(task)->error_code = code;
  Task_SetNextState(g, task, kNetStateError);
}

// The links of the match group, and the first request of the handshake.
void open_links(Game g) {
  // Both sides call this in the update in which Net_ConnectStep reports the match group joined,
  // before their ready packet is set.
  NetMatch_ResetLinks(g, connect_match());
  NetMatch_OpenLinks(g, connect_match());
  Net_SetMatchFlag2(g, connect_match());
  Net_SetMatchFlag4(g, connect_match());
}

// The address of the name inside the session record, not a copy, so the session must stay filled
// while the join is polled. On the host, Net_HostBuildSession has written it.
u32 group_name() { return g_NetSession.ptr().at(&NetSessionInfo::group_name).addr(); }

// Phase 1 of the connection states, then phase 18 in the same update.
s32 connect_state(Game g, ObjectP task, u8 message, bool host) {
  if (message != MSG_UPDATE) return kNetStateStay;
  const NetTaskWorkP w = net_task_work(task);
  if (w->phase == kNetPhaseEnter) {
    NetWnd_Show(g, w);
    w->error_code = 0;
    // Cleared before the first connect or disconnect step, as in the other states that poll one of
    // them.
    w->request_pending = 0;
    NetWnd_OpenTaskWindow(g, task);
    w->phase = 18;
  }
  if (w->phase == 18) {
    // Polled once per update: 1 means joined, a negative result is the error code, and anything
    // else leaves the phase at 18 for another call. The group argument is 0 here, where the match
    // states pass group_name().
    const s32 r = Net_ConnectStep(g, task, 0);
    if (r == 1) {
      if (host) {
        GuestFrame frame(g);
        // The buffer holds the 6-byte MAC and lives only as long as the frame. That is enough,
        // because Net_HostBuildSession copies what it needs from it.
        const Ptr<u8> mac = frame.alloc<u8>(8);
        os::sceNetGetLocalEtherAddr(g, mac.addr());
        Net_InitLocalIdentity(g);
        // Must come before AdhocMatch_Start: it clears and fills g_NetAnnounce, whose address and
        // size are handed over as the host's hello data.
        Net_HostBuildSession(g, mac.addr());
        AdhocMatch_Start(g, g_NetAdhoc.ptr(), kAdhocRoleHost, kHelloBytes, g_NetAnnounce.addr);
        Task_SetNextState(g, task, kNetStateRecruit);
        close_task_window(g, w);
      } else {
        Net_InitLocalIdentity(g);
        // A client has no session to announce, so its hello data is its own identity record, which
        // Net_InitLocalIdentity has to prepare first.
        AdhocMatch_Start(g, g_NetAdhoc.ptr(), kAdhocRoleClient, sizeof(NetIdentity), g_NetIdentity.addr);
        Task_SetNextState(g, task, kNetStateSearch);
        // The client enters the search state in this same update and leaves the task window open.
        // The host closes its window instead and changes state in the leave phase.
        Task_EnterState(g, task);
      }
    } else if (r < 0) {
      fail(g, task, r);
      close_task_window(g, w);
    }
    NetTask_TickWaitAnim(g, w);
  } else if (w->phase == kNetPhaseLeave) {
    // Closing a window takes effect later, so the state changes only once the handle no longer
    // finds one. The next state can then open its own window in the same task_window field.
    if (!NetWnd_Exists(g, w->task_window)) Task_EnterState(g, task);
  }
  return kNetStateStay;
}

// Leaving a group: the task window shows at least 8 updates unless the group was already left.
// done(task) runs when the group is left.
template <typename Done>
void leave_group(Game g, ObjectP task, Done done) {
  // The argument of done tells whether this function opened the task window: false when the first
  // disconnect step already reports the group left, true after the wait. In the second case the
  // window is closed here, after done has run.
  const NetTaskWorkP w = net_task_work(task);
  switch (w->phase) {
    case kNetPhaseEnter: {
      // The first step picks the path. 0 means the disconnect is still running, so the window is
      // shown; a negative code fails with no window opened here to close; a positive result
      // finishes in this same update.
      const s32 r = Net_DisconnectStep(g, task);
      if (r == 0) {
        NetWnd_OpenTaskWindow(g, task);
        w->timer = kLeaveWindowFrames;
        w->phase = 18;
      } else if (r < 0) {
        fail(g, task, r);
      } else {
        done(false);
      }
      return;
    }
    // Counts from 8 down to 0 in 8 updates; the ninth moves to phase 19 and the tenth polls the
    // disconnect again. This keeps the window from flashing up and vanishing when the disconnect
    // is quick.
    case 18:
      if (w->timer <= 0) {
        w->phase = 19;
      } else {
        w->timer -= 1;
      }
      return;
    case 19: {
      const s32 r = Net_DisconnectStep(g, task);
      if (r == 1) {
        done(true);
        close_task_window(g, w);
      } else if (r < 0) {
        fail(g, task, r);
        close_task_window(g, w);
      }
      NetTask_TickWaitAnim(g, w);
      return;
    }
    // The leave phase ends up here too and does nothing; the callers handle it before they call.
    default: return;
  }
}

}  // namespace

// ---- creation and the start ---------------------------------------------------------------------

GAME_BODY(NetState_StartAdhoc, s32, ObjectP task, u8 message, s32 argument) {
  if (message != MSG_UPDATE) return kNetStateStay;
  Adhoc_Init(g, g_NetAdhoc.ptr());
  // There is no window to wait for, so the next state is requested and entered in one update and
  // this state needs no phases.
  Task_SetNextState(g, task, kNetStateEntry);
  Task_EnterState(g, task);
  return kNetStateStay;
}

GAME_BODY(NetState_HostConnect, s32, ObjectP task, u8 message, s32 argument) {
  return connect_state(g, task, message, true);
}

GAME_BODY(NetState_ClientConnect, s32, ObjectP task, u8 message, s32 argument) {
  return connect_state(g, task, message, false);
}

// Starts a new session with the host as its only member. Everything in the old session and
// announcement is lost, so it must run before clients are added. mac is the address of 6 readable
// bytes.
GAME_BODY(Net_HostBuildSession, void, u32 mac) {
  const NetSessionP session = g_NetSession.ptr();
  const Ptr<NetAnnounce> packet = g_NetAnnounce.ptr();
  libc::memset(g, session, 0, sizeof(NetSessionInfo));
  libc::memset(g, packet, 0, sizeof(NetAnnounce));
  const char magic[4] = {'H', 'O', 'S', 'T'};
  for (u32 i = 0; i < 4; ++i) packet->magic[i] = static_cast<u8>(magic[i]);

  // The host takes member 0 and announcement entry 0. The handshake relies on this: clients read
  // the host's packet from players[0], and a console counts as host when its local player number
  // is 0.
  const Ptr<NetSessionMember> m = session.at(&NetSessionInfo::members).begin();
  const Ptr<NetAnnounceEntry> e = packet.at(&NetAnnounce::entries).begin();
  const u32 nickname = Net_GetNicknameBuffer(g).addr();
  const u8 rank = g_Config.ptr().load<u8>(kConnectConfigRank);
  libc::memcpy(g, m.at(&NetSessionMember::mac), Ptr<const void>(mac), 6);
  libc::memcpy(g, m.at(&NetSessionMember::profile_id), Ptr<const void>(g_Config.addr + kConnectConfigProfileId), 8);
  libc::memcpy(g, m.at(&NetSessionMember::profile_mac), Ptr<const void>(g_Config.addr + kConnectConfigProfileMac), 6);
  guest_copy_str(m.at(&NetSessionMember::nickname), nickname);
  m->rank = rank;
  // Copied only after the member is complete. This needs NetSessionMember to begin with the same
  // layout as NetAnnounceEntry; the last 2 bytes of the entry are left out and stay 0 from the
  // memset.
  libc::memcpy(g, e, m, sizeof(NetAnnounceEntry) - 2);
  session->player_count = 1;
  // The memset made the count 0, so it becomes 1 and agrees with player_count.
  packet->count = static_cast<u8>(packet->count + 1);

  // The match group is named after the host's MAC, so that each host's group differs.
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char>(32);
  // Only bytes 3 to 5 of the MAC go into the name. The first three identify the manufacturer and
  // may be equal on many consoles; the last three tell the devices apart.
  libc::snprintf(g, name, 32, k_NetGroupNameFormat, ::load<u8>(mac + 3), ::load<u8>(mac + 4), ::load<u8>(mac + 5));
  // The group name is a fixed field of 8 bytes, so whatever the format produces beyond the eighth
  // character is cut off.
  libc::memcpy(g, session.at(&NetSessionInfo::group_name), name, 8);
}

// ---- the handshake into the match group ---------------------------------------------------------

GAME_BODY(NetState_HostStartMatch, s32, ObjectP task, u8 message, s32 argument) {
  if (message != MSG_UPDATE) return kNetStateStay;
  const NetTaskWorkP w = net_task_work(task);
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Show(g, w);
      // Seeds the C library's random numbers from the low word of the system clock, so that the
      // sequence differs from match to match.
      libc::srand(g, os::sceKernelGetSystemTimeLow(g));
      w->step = 0;
      w->request_pending = 0;
      w->timer = 0;
      NetWnd_OpenTaskWindow(g, task);
      w->phase = 18;
      break;
    case 18: {  // leave the lobby group
      // step numbers the stages: 1 leaving the lobby group, 2 joining the match group, 3 waiting
      // for the other side. The client's state sets the same numbers, although its phases are
      // shifted by the extra wait.
      w->step = 1;
      const s32 r = Net_DisconnectStep(g, task);
      if (r < 0) {
        close_task_window(g, w);
        fail(g, task, r);
        break;
      }
      if (r > 0) {
        w->timer = 0;
        w->phase = 19;
      }
      NetTask_TickWaitAnim(g, w);
      break;
    }
    case 19: {  // join the match group
      w->step = 2;
      const s32 r = Net_ConnectStep(g, task, group_name());
      if (r < 0) {
        close_task_window(g, w);
        fail(g, task, r);
        break;
      }
      if (r > 0) {
        w->timer = 0;
        open_links(g);
        // The host shows itself ready with the same type and sub-type that phase 20 then looks for
        // in the clients' packets.
        Net_SetPacket(g, connect_match(), kPacketHandshake, kSubReady, 0, 0);
        Net_SetPhase(g, connect_match(), kHandshakeReplyFrames);
        w->phase = 20;
      }
      NetTask_TickWaitAnim(g, w);
      break;
    }
    case 20: {  // collect the clients
      w->step = 3;
      // 1 means the replies are complete, -1 that players were lost, and any other result keeps
      // the host waiting in this phase.
      const s32 r = Net_HostCollectReplies(g, connect_match(), kPacketHandshake, kSubReady, kConnectSubRefuse);
      if (r == -1) {
        close_task_window(g, w);
        // Set before the host gives up, so that clients waiting in phase 21 of
        // NetState_ClientJoinMatch are told to leave the group and need not wait until they notice
        // that the host is gone.
        Net_SetPacket(g, connect_match(), kPacketHandshake, kSubAbort, 0, 0);
        fail(g, task, kNetErrorHostLostPlayers);
      } else if (r == 1) {
        // The exchange state replaces the packet as soon as it starts. Moving on at once could
        // overwrite the go before every client has received it.
        w->timer = kGoRepeatFrames;
        Net_SetPacket(g, connect_match(), kPacketHandshake, kConnectSubGo, 1, 0);
        close_task_window(g, w);
        w->phase = 21;
      }
      NetTask_TickWaitAnim(g, w);
      break;
    }
    case 21:
      // The go packet stays in the send buffer for 4 more updates.
      if (w->timer > 0) {
        w->timer -= 1;
      } else {
        Task_SetNextState(g, task, kNetStateExchange);
      }
      break;
    case kNetPhaseLeave:
      if (!NetWnd_Exists(g, w->task_window)) Task_EnterState(g, task);
      break;
    default: break;
  }
  return kNetStateStay;
}

GAME_BODY(NetState_ClientJoinMatch, s32, ObjectP task, u8 message, s32 argument) {
  if (message != MSG_UPDATE) return kNetStateStay;
  const NetTaskWorkP w = net_task_work(task);
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Show(g, w);
      w->step = 0;
      w->request_pending = 0;
      w->timer = 0;
      NetWnd_OpenTaskWindow(g, task);
      w->phase = 18;
      break;
    case 18: {
      w->step = 1;
      const s32 r = Net_DisconnectStep(g, task);
      if (r < 0) {
        fail(g, task, r);
        close_task_window(g, w);
        break;
      }
      if (r > 0) {
        w->timer = kGroupWaitFrames;
        w->phase = 19;
      }
      NetTask_TickWaitAnim(g, w);
      break;
    }
    case 19:  // give the host time to form the match group
      // The timer is tested first and then counted down, so it stands at -1 when phase 20 begins;
      // phase 20 does not read it and sets it to 0 once joined.
      if (w->timer < 1) w->phase = 20;
      w->timer -= 1;
      NetTask_TickWaitAnim(g, w);
      break;
    case 20: {
      w->step = 2;
      const s32 r = Net_ConnectStep(g, task, group_name());
      if (r < 0) {
        fail(g, task, r);
        close_task_window(g, w);
        break;
      }
      if (r > 0) {
        w->timer = 0;
        open_links(g);
        Net_SetPhase(g, connect_match(), kHandshakeReplyFrames);
        Net_SetPacket(g, connect_match(), kPacketHandshake, kSubReady, 0, 0);
        w->phase = 21;
      }
      NetTask_TickWaitAnim(g, w);
      break;
    }
    case 21: {
      w->step = 3;
      // 1 is the host's go, 2 its abort and -1 a lost host; other results keep waiting. An abort
      // leads quietly to leaving the group, while a lost host goes through the error state.
      const s32 r = Net_CheckHostMessage(g, connect_match(), kPacketHandshake, kConnectSubGo, kSubAbort);
      if (r == 1) {
        // Players the host has lost by now take no part.
        const u8 lost = ::load<u8>(connect_match()->players[0].last + kPacketLostMask);
        // The clamp keeps the loop inside the players array whatever the count holds. With a count
        // of 0 or 1 the loop does not run.
        const s32 count = std::clamp<s32>(g_NetSession->player_count, 1, kNetMaxPlayers);
        for (s32 i = 1; i < count; ++i) {
          // Bit i stands for player i. With 4 players and a mask of 0x04, only player 2 is marked.
          // Bit 0, the host, is not examined, since the host sent the mask.
          if (lost & (1u << i)) {
            connect_match()->players[i].lost = 1;
            connect_match()->players[i].dropped = 1;
          }
        }
        Task_SetNextState(g, task, kNetStateExchange);
        close_task_window(g, w);
      } else if (r == 2) {
        Task_SetNextState(g, task, kNetStateLeaveGroup);
        close_task_window(g, w);
      } else if (r == -1) {
        fail(g, task, kNetErrorClientLostHost);
        close_task_window(g, w);
      }
      NetTask_TickWaitAnim(g, w);
      break;
    }
    case kNetPhaseLeave:
      if (!NetWnd_Exists(g, w->task_window)) Task_EnterState(g, task);
      break;
    default: break;
  }
  return kNetStateStay;
}

// Runs alike on every console: each offers its own set and merges those of the others. The role
// only decides the error code and the setup state that follows.
GAME_BODY(NetState_ExchangeAircraft, s32, ObjectP task, u8 message, s32 argument) {
  if (message != MSG_UPDATE) return kNetStateStay;
  const NetTaskWorkP w = net_task_work(task);
  const bool host = Net_GetLocalPlayer(g) == 0;
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Show(g, w);
      // Has to come before Net_SetPacket, which is given the address of this set and its length of
      // 8 bytes.
      NetAircraft_InitAllowed(g);
      Net_SetPacket(g, connect_match(), kPacketAircraft, kSubReady, 8, kNetAllowedSetAddr);
      Net_SetPhase(g, connect_match(), kExchangeReplyFrames);
      w->phase = 18;
      break;
    case 18: {
      // Clients use this call too, despite its name, because each console needs the sets of all
      // the others and not just the host's.
      const s32 r = Net_HostCollectReplies(g, connect_match(), kPacketAircraft, kSubReady, kConnectSubRefuse);
      if (r == -1) {
        fail(g, task, host ? kNetErrorHostLostPlayers : kNetErrorClientLostHost);
      } else if (r == 1) {
        // An aircraft allowed on any console becomes allowed on all. Only an exchange
        // packet's payload is read as a set.
        const s32 count = std::clamp<s32>(g_NetSession->player_count, 1, kNetMaxPlayers);
        const s32 local = Net_GetLocalPlayer(g);
        for (s32 i = 0; i < count; ++i) {
          // The local set is already the target of the merge.
          if (i == local) continue;
          const u32 latest = connect_match()->players[i].last;
          if (::load<u8>(latest + kPacketType) != kPacketAircraft) continue;
          // Merged with a bitwise OR, in place: a local byte of 0x05 and a received 0x12 give
          // 0x17. The order of the players does not matter, so consoles that merge the same
          // packets reach the same set.
          for (u32 k = 0; k < kNetAllowedSetBytes; ++k) {
            const u32 at = kNetAllowedSetAddr + k;
            ::store<u8>(at, ::load<u8>(at) | ::load<u8>(latest + kPacketHeader + k));
          }
        }
        // No new packet is set during the 15 updates that follow, so this console's set stays on
        // offer to consoles that are still collecting.
        w->timer = kExchangeSettleFrames;
        w->phase = 19;
      }
      break;
    }
    case 19:
      if (w->timer < 1) Task_SetNextState(g, task, host ? kNetStateHostSetup : kNetStateClientSetup);
      w->timer -= 1;
      break;
    // This state opens no task window, so there is nothing to wait for.
    case kNetPhaseLeave: Task_EnterState(g, task); break;
    default: break;
  }
  return kNetStateStay;
}

// ---- leaving -----------------------------------------------------------------------------------

GAME_BODY(NetState_LeaveGroup, s32, ObjectP task, u8 message, s32 argument) {
  if (message != MSG_UPDATE) return kNetStateStay;
  const NetTaskWorkP w = net_task_work(task);
  if (w->phase == kNetPhaseEnter) {
    NetWnd_Show(g, w);
    w->request_pending = 0;
    // The socket is closed once, on entry, before leave_group makes its first disconnect step
    // later in this same update.
    Net_ClosePdp(g, connect_match());
  }
  if (w->phase == kNetPhaseLeave) {
    if (!NetWnd_Exists(g, w->task_window)) Task_EnterState(g, task);
    return kNetStateStay;
  }
  leave_group(g, task, [&](bool window_shown) {
    // leave_group closes only a window that it opened itself. One still open from an earlier state
    // has to be closed here, or the leave phase would wait for it.
    if (!window_shown) close_task_window(g, w);
    Task_SetNextState(g, task, kNetStateEntry);
  });
  return kNetStateStay;
}

GAME_BODY(NetState_ExitMode, s32, ObjectP task, u8 message, s32 argument) {
  if (message != MSG_UPDATE) return kNetStateStay;
  const NetTaskWorkP w = net_task_work(task);
  if (w->phase == kNetPhaseEnter) {
    NetWnd_Show(g, w);
    Bgm_Resume(g, 0);
    // The reload is done once per task: res_reloaded stays 1, so entering this state again, for
    // example after a failed disconnect, skips it.
    if (w->res_reloaded != 1) {
      // The single-player front end's resources come back.
      CDI_RestoreLevel(g, g_CDI_Registry.ptr(), 2);
      FrontEnd_LoadLangPack(g);
      // Saved after the language pack is loaded, so that level 3 includes the pack.
      CDI_SaveLevel(g, g_CDI_Registry.ptr(), 3);
      w->res_reloaded = 1;
    }
    w->request_pending = 0;
    Net_ClosePdp(g, connect_match());
  }
  if (w->phase == kNetPhaseLeave) {
    if (NetWnd_Exists(g, w->task_window)) return kNetStateStay;
    // A failed disconnect requests the error state, which is entered normally. Only a completed
    // one, with kNetStateLeaveMode requested, resets the play mode and ends the task by returning
    // kNetStateEnd.
    if (w->next_state != kNetStateLeaveMode) {
      Task_EnterState(g, task);
      return kNetStateStay;
    }
    Config_SetPlayMode(g, g_Config.ptr(), 0);
    return kNetStateEnd;
  }
  leave_group(g, task, [&](bool) {
    // Undoes the Adhoc_Init of NetState_StartAdhoc, and only after the group has been left,
    // because the disconnect steps still need the ad-hoc layer.
    Adhoc_Term(g, g_NetAdhoc.ptr());
    Task_SetNextState(g, task, kNetStateLeaveMode);
  });
  return kNetStateStay;
}

// The send thread is stopped first so that it cannot send on a socket that the next calls close.
// The match exit screens call this: the host at once, a client after its leave packet has had time
// to go out.
GAME_BODY(Net_Leave, void) {
  NetSync_StopSendThread(g);
  Net_ClosePdp(g, g_NetMatch.ptr());
  AdhocPdpBuf_Delete(g, NetLobby_GetSocket(g));
  AdhocMatch_Stop(g, g_NetAdhoc.ptr());
}

// The states the game's table names by number reach their functions through it.
GAME_BODY_AT_WORD(NetState_StartAdhoc, k_NetTaskStates[kNetStateStart].addr());
GAME_BODY_AT_WORD(NetState_LeaveGroup, k_NetTaskStates[kNetStateLeaveGroup].addr());
GAME_BODY_AT_WORD(NetState_ExitMode, k_NetTaskStates[kNetStateExitMode].addr());
GAME_BODY_AT_WORD(NetState_HostConnect, k_NetTaskStates[kNetStateHostConnect].addr());
GAME_BODY_AT_WORD(NetState_ClientConnect, k_NetTaskStates[kNetStateClientConnect].addr());
GAME_BODY_AT_WORD(NetState_HostStartMatch, k_NetTaskStates[kNetStateHostStart].addr());
GAME_BODY_AT_WORD(NetState_ClientJoinMatch, k_NetTaskStates[kNetStateClientJoin].addr());
GAME_BODY_AT_WORD(NetState_ExchangeAircraft, k_NetTaskStates[kNetStateExchange].addr());
