// The host's continuation state: the match goes into the progress block and is saved, the host
// chooses whether the group goes on; going on, the members are invited again and answer, the
// host chooses between a rematch and the set-up screens, tells every client, and starts the next
// match, compacts the session and goes back to the set-up, or closes the session.
#include <algorithm>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/music/music.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/message/message_window.h"
#include "game/multiplayer/results/results.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/sound/manager/stream_control.h"

namespace {

// Phases (1 and 43 are the framework's).
constexpr u8 kWaitSave = 10, kAskPrepare = 18, kAsk = 19, kMemberLeft = 8, kLeftAcks = 2, kCollect = 11, kCount = 12,
             kRulesChoice = 4, kSomeLeft = 9, kTooFew = 5, kQuit = 3, kDecisionAcks = 24, kMembersAcks = 21,
             kFollow = 22, kQuitWait = 25, kClose = 23;

// Every packet this state sends and every reply or ack it waits for has this type; the sub type
// tells them apart. kSubAccept goes both ways: a member answers the invitation with it, and the
// host sends the resulting list under it.
constexpr u8 kContinuePacket = 15;
constexpr u8 kSubDecision = 1, kSubAccept = 3, kSubDecline = 4, kSubQuit = 8, kSubMembers = 9, kSubLeft = 10,
             kContinueStateSubAck = 11, kSubDecisionAck = 12, kSubMembersAck = 13, kSubInvite = 128,
             kContinueStateNoRefusal = 255;
// The decision is the rules window's cursor plus kRematch, so these two must stay consecutive and
// in the order of the window's items: cursor 0 gives 6, cursor 1 gives 7.
constexpr u8 kRematch = 6, kBackToSetup = 7;
constexpr u8 kOutBit = 0x80;  // the entry's rank byte: the member does not take part
constexpr u32 kWndAsk = 0x1000000, kWndList = 0x7000000;
constexpr u32 kItemDisabled = 4;
constexpr s16 kPhaseSync = 15, kNoCountdown = -1;
constexpr s32 kAskFrames = 15, kQuitFrames = 6;
constexpr s32 kMusicMenu = 2, kMusicFrontEnd = 0;
constexpr s32 kContinueStateLevelFrontEnd = 5, kLevelMatch = 6;
constexpr u32 kContinueStateConfigProfileId = 780, kContinueStateConfigProfileMac = 772;
constexpr s32 kAskGoOnText = 5463, kAskQuitText = 5464, kRulesSameText = 5465, kRulesSetupText = 5467;
constexpr s32 kWaitingText = 5433, kSomeLeftText = 5416, kTooFewText = 5469, kQuitText = 5417;
// Chosen: the depths of the help line and of the member list.
constexpr f32 k_NetContinueTextDepth = 0.5f;
constexpr f32 k_NetContinueListDepth = 0.4f;

NetMatchP continue_state_match() { return g_NetMatch.ptr(); }
// Clamped so that the loops below stay inside the per-player tables whatever the session holds; a
// count of 0 still covers the host at index 0.
s32 members() { return std::clamp(g_NetSession->player_count, 1, kNetMaxPlayers); }
Ptr<NetSessionMember> continue_state_member(s32 i) {
  return g_NetSession.ptr().at(&NetSessionInfo::members).begin() + i;
}
NetPlayerP continue_state_player(s32 i) { return continue_state_match().at(&NetMatchBlock::players).begin() + i; }
Ptr<NetIdentity> continue_state_entry(s32 i) { return g_NetEntryList.ptr().begin() + i; }
// The member record from profile_id on is read and written as a whole NetIdentity, so those fields
// must keep the same layout in both records.
Ptr<u8> continue_state_identity_of(s32 i) { return continue_state_member(i).at(&NetSessionMember::profile_id).begin(); }
// The phases wait with this: a window or the save task counts as finished once its handle no
// longer resolves to an object.
bool exists(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle).addr() != 0; }

// A peer's identity block: its nickname ends within 8 characters.
void take_identity(Game g, s32 i, u32 payload) {
  libc::memcpy(g, continue_state_identity_of(i), Ptr<const void>(payload), sizeof(NetIdentity));
  continue_state_identity_of(i)[offsetof(NetIdentity, nickname) + kNetNicknameChars] = 0;
}

void continue_send(Game g, u8 sub_type, u8 length = 0, u32 payload = 0) {
  Net_SetPacket(g, continue_state_match(), kContinuePacket, sub_type, length, payload);
}
// Four entries go out whatever the member count, so entry i is at the same offset in every list.
// The length travels as a u8, so four identities must stay below 256 bytes.
void send_entries(Game g, u8 sub_type) { continue_send(g, sub_type, sizeof(NetIdentity) * 4, g_NetEntryList.addr); }

// Common way out when collecting acks or replies returns -1: all windows of the task are closed
// and the error code is set before the error state takes over.
void continue_state_lost(Game g, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  for (s32 k = 0; k < 5; ++k) NetWnd_Close(g, w->windows[k]);
  NetWnd_Close(g, w->task_window);
  w->error_code = kNetErrorHostLostPlayers;
  Task_SetNextState(g, task, kNetStateError);
}

// Members whose entry says they do not take part count as gone from the next match on.
void drop_declined() {
  for (s32 i = 0; i < members(); ++i) {
    // The bit is read from the entry list, so this acts on the last NetFlow_CollectEntries. The
    // flag set here later keeps the member out of the mask built in kDecisionAcks.
    if (continue_state_entry(i)->rank & kOutBit) continue_state_player(i)->dropped = 1;
  }
}

// The decision is stored in the task's work because the packet takes its payload by address, and
// because follow_decision reads it again once the acks are in.
void send_decision(Game g, ObjectP task, u8 decision) {
  const NetResultsWorkP r = results_work(task);
  r->decision = decision;
  continue_send(g, kSubDecision, 1, r.at(&NetResultsWork::decision).addr());
  Net_SetPhase(g, continue_state_match(), kPhaseSync);
}

void continue_state_enter(Game g, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  NetWnd_Show(g, w);
  w->error_code = 0;
  results_work(task)->decision = 0;
  // Must run before the next loop, which overwrites the old marks: only members who were still
  // taking part get their dropped flag cleared. After that everyone but the host counts as out
  // until an answer clears the mark.
  for (s32 i = 0; i < members(); ++i) {
    if (!continue_state_member(i)->marked) continue_state_player(i)->dropped = 0;
  }
  for (s32 i = 0; i < members(); ++i) continue_state_member(i)->marked = 1;
  continue_state_member(0)->marked = 0;
  NetResults_ApplyProgress(g, task);
  Bgm_Resume(g, 0);
  const ObjectP save = Save_CreateSaveTask(g);
  // Slot 3 of the window handles holds the save task here, not a window; kWaitSave polls it.
  w->windows[3] = save ? Obj_ToHandle(g, g_ObjectTable.ptr(), save) : 0;
  w->phase = kWaitSave;
}

// The local member's identity from the progress block.
void write_local_identity(Game g) {
  // The slot reads as -1 before the links open, which the clamp turns into 0. What is written to
  // this record is what NetFlow_CollectEntries copies into the entry list sent to the others.
  const s32 local = std::clamp(Net_GetLocalPlayer(g), 0, kNetMaxPlayers - 1);
  const Ptr<u8> config = g_Config.ptr().as<u8>();
  libc::memcpy(g, continue_state_member(local).at(&NetSessionMember::profile_id),
               config + kContinueStateConfigProfileId, 8);
  libc::memcpy(g, continue_state_member(local).at(&NetSessionMember::profile_mac),
               config + kContinueStateConfigProfileMac, 6);
  guest_copy_str(continue_state_member(local).at(&NetSessionMember::nickname).addr(), Net_GetNicknameBuffer(g).addr(),
                 kNetNicknameChars + 1);
  continue_state_member(local)->rank = mp_progress()->rank;
}

void follow_decision(Game g, ObjectP task) {
  results_work(task)->opponents_met = 1;
  TrackRec_DestroyProxies(g);
  Obj_KillList(g, 1);
  if (results_work(task)->decision == kRematch) {
    // The music is loaded between restoring the front-end level and saving the match level, so the
    // saved level takes it in.
    CDI_RestoreLevel(g, g_CDI_Registry.ptr(), kContinueStateLevelFrontEnd);
    Bgm_LoadWithScreen(g, g_NetRules->music);
    CDI_SaveLevel(g, g_CDI_Registry.ptr(), kLevelMatch);
    // For a rematch the members keep their indices and those out are only flagged as dropped; the
    // other branch renumbers them through Net_CompactSession.
    for (s32 i = 0; i < members(); ++i) {
      if (continue_state_member(i)->marked) continue_state_player(i)->dropped = 1;
    }
    // Caps the mode for both the configuration byte and the index into the screen table: a mode of
    // 7 would be used as 5.
    const u8 mode = std::min<u8>(g_NetRules->mode, 5);
    Net_SetConfigByte321(g, g_Config.addr, mode);
    Task_SetNextState(g, task, static_cast<u8>(*k_NetModeScreens[mode]));
  } else {
    Net_ReloadFrontEnd(g, task);
    Bgm_PlayFromTable(g, kMusicFrontEnd);
    Net_CompactSession(g);
    Task_SetNextState(g, task, kNetStateHostSetup);
  }
}

// Runs one phase per update. Going on leads through kAsk, kCollect, kCount, a choice or
// confirmation, kDecisionAcks and kMembersAcks to kFollow; declining leads through kQuit and
// kQuitWait to kClose. Phases that wait for a window, an ack or a button simply leave w->phase
// unchanged.
void continue_state_update(Game g, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  const NetResultsWorkP r = results_work(task);
  const Ptr<u32> ask_handle = w.at(&NetTaskWork::windows).begin();
  const Ptr<u32> rules_handle = ask_handle + 1;
  const Ptr<u32> list_handle = ask_handle + 2;
  switch (w->phase) {
    case kNetPhaseEnter: continue_state_enter(g, task); break;
    case kWaitSave: {
      if (exists(g, w->windows[3])) break;
      Bgm_PlayFromTable(g, kMusicMenu);
      write_local_identity(g);
      w->timer = kAskFrames;
      bool someone_left = false;
      // Starts at 1 because the host cannot be absent from its own session. One absent member is
      // enough to skip the question and take the kMemberLeft path.
      for (s32 i = 1; i < members(); ++i) someone_left = someone_left || continue_state_member(i)->absent;
      if (someone_left) {
        w->phase = kMemberLeft;
        break;
      }
      for (s32 i = 0; i < members(); ++i) {
        NetMatch_ClearPlayerStatus(g, continue_state_player(i));
        continue_state_player(i)->dropped = 0;
      }
      w->phase = kAskPrepare;
      break;
    }
    case kAskPrepare:
      // With the timer at 15, fifteen updates count down and the sixteenth opens the window.
      // Coming back from kQuit the timer is already 0, so the window opens at once.
      if (w->timer > 0) {
        w->timer -= 1;
      } else {
        if (const ObjectP o = NetWnd_OpenOnce(g, ask_handle, task, kNetGoOnWindow, -1, -1, 0, 0, 0)) {
          Menu_SetWindowFlags(g, o, kWndAsk);
        }
        w->phase = kAsk;
      }
      break;
    case kAsk:
      // The window closing is the answer; the cursor it leaves behind tells which item was chosen,
      // 0 for going on.
      if (exists(g, *ask_handle)) break;
      r->decision = 0;
      if (Menu_GetCursor(g, g_Config.ptr(), kNetGoOnWindow) == 0) {
        NetWnd_Hide(g, w);
        NetFlow_CollectEntries(g);
        send_entries(g, kSubInvite);
        Net_SetPhase(g, continue_state_match(), kNoCountdown);
        if (const ObjectP o = NetWnd_OpenItemList(g, task, list_handle)) Menu_SetWindowFlags(g, o, kWndList);
        w->phase = kCollect;
      } else {
        w->phase = kQuit;
      }
      break;
    case kMemberLeft:
      // This path sends no invitation: kCount follows the acks directly, with the marks set on
      // entry not revised by NetFlow_CollectEntries.
      if (!NetWnd_IsOpen(g, *ask_handle)) {
        continue_send(g, kSubLeft);
        w->phase = kLeftAcks;
      }
      break;
    case kLeftAcks: {
      const s32 a = NetHost_CollectAcks(g, continue_state_match(), kContinuePacket, kContinueStateSubAck);
      if (a == 1) w->phase = kCount;
      if (a == -1) continue_state_lost(g, task);
      break;
    }
    case kCollect: {
      const s32 a =
          Net_HostCollectReplies(g, continue_state_match(), kContinuePacket, kSubAccept, kContinueStateNoRefusal);
      // Follows the reply check so that the list sent below, and the marks kCount reads, include
      // the newest answers.
      NetFlow_CollectEntries(g);
      if (a == -1) {
        continue_state_lost(g, task);
      } else if (a == 1 || (a == 0 && Input_IsConfirmPressed(g, 1))) {
        send_entries(g, kSubAccept);
        w->phase = kCount;
      } else {
        send_entries(g, kSubInvite);
      }
      break;
    }
    case kCount: {
      if (exists(g, *ask_handle)) break;
      const s32 remaining = NetFlow_CountRemaining(g);
      // A rematch is offered only when everyone stays. With some gone but at least two left,
      // kSomeLeft allows just the return to the set-up.
      if (remaining == 2) {
        if (const ObjectP o = NetWnd_OpenOnce(g, rules_handle, task, kNetRulesChoiceWindow, -1, -1, 0, 0, 0)) {
          Menu_SetWindowFlags(g, o, kWndAsk);
          Menu_ItemClearFlags(g, o, kItemDisabled, 0);
          Menu_ItemClearFlags(g, o, kItemDisabled, 1);
          Menu_SetItemCursor(g, o, 0);
        }
        w->phase = kRulesChoice;
      } else {
        w->phase = remaining == 1 ? kSomeLeft : kTooFew;
      }
      break;
    }
    case kRulesChoice:
      // While the host is choosing, answers are still collected and the list is resent, so a
      // member who declines late is caught by drop_declined below.
      if (exists(g, *rules_handle)) {
        NetFlow_CollectEntries(g);
        send_entries(g, kSubAccept);
        break;
      }
      drop_declined();
      send_decision(g, task, static_cast<u8>(Menu_GetCursor(g, g_Config.ptr(), kNetRulesChoiceWindow) + kRematch));
      w->phase = kDecisionAcks;
      break;
    case kSomeLeft:
      if (Input_IsConfirmPressed(g, 1)) {
        drop_declined();
        send_decision(g, task, kBackToSetup);
        w->phase = kDecisionAcks;
      } else if (Input_IsBackPressed(g, 1)) {
        // Back reopens the collecting, so members who were out can still answer before the host
        // decides.
        w->phase = kCollect;
      }
      break;
    case kTooFew:
      // After the kAsk path the timer is already 0 and confirm works at once. On the kMemberLeft
      // path it still holds the 15 set in kWaitSave, so the message stays for that many updates
      // first.
      if (w->timer > 0) {
        w->timer -= 1;
      } else if (Input_IsConfirmPressed(g, 1)) {
        Bgm_Resume(g, 0);
        w->phase = kClose;
      }
      break;
    case kQuit:
      if (Input_IsConfirmPressed(g, 1)) {
        w->timer = kQuitFrames;
        // No ack is collected for this packet; kQuitWait lets six updates pass before the links
        // are closed in kClose.
        continue_send(g, kSubQuit);
        w->phase = kQuitWait;
      } else if (Input_IsBackPressed(g, 1)) {
        w->phase = kAskPrepare;
      }
      break;
    case kDecisionAcks: {
      const s32 a = NetHost_CollectAcks(g, continue_state_match(), kContinuePacket, kSubDecisionAck);
      if (a == -1) {
        continue_state_lost(g, task);
      } else if (a == 1) {
        // Bit i stands for member i, and the host's bit 0 is always set. With four members and
        // member 2 out, the mask is 1 | 2 | 8 = 11. Those left out are marked as well, so the
        // host's own flags agree with the mask it sends and follow_decision can rely on them.
        u8 mask = 1;
        for (s32 i = 1; i < members(); ++i) {
          if (continue_state_member(i)->marked || continue_state_player(i)->lost == 1 ||
              continue_state_player(i)->dropped == 1) {
            continue_state_member(i)->marked = 1;
          } else {
            mask = static_cast<u8>(mask | (1u << i));
          }
        }
        r->present = mask;
        continue_send(g, kSubMembers, 1, r.at(&NetResultsWork::present).addr());
        Net_SetPhase(g, continue_state_match(), kPhaseSync);
        w->phase = kMembersAcks;
      }
      break;
    }
    case kMembersAcks: {
      const s32 a = NetHost_CollectAcks(g, continue_state_match(), kContinuePacket, kSubMembersAck);
      if (a == -1) {
        continue_state_lost(g, task);
      } else if (a == 1) {
        // Only asks the list window to close; kFollow waits until it is gone before the objects
        // are killed.
        NetWnd_Close(g, *list_handle);
        Bgm_Resume(g, 0);
        w->phase = kFollow;
      }
      break;
    }
    case kFollow:
      // The stream is not asked to stop until the list window is gone, and then again on each
      // update until the call returns non-zero. Only after both does follow_decision tear down the
      // objects and change resources.
      if (exists(g, *list_handle) || !Snd_AtracStop(g, g_SndStreamCtl.ptr())) break;
      follow_decision(g, task);
      break;
    case kQuitWait:
      if (w->timer > 0) {
        w->timer -= 1;
      } else {
        NetWnd_Close(g, *list_handle);
        Bgm_Resume(g, 0);
        w->phase = kClose;
      }
      break;
    case kClose:
      if (exists(g, *list_handle) || !Snd_AtracStop(g, g_SndStreamCtl.ptr())) break;
      TrackRec_DestroyProxies(g);
      Obj_KillList(g, 1);
      Net_ReloadFrontEnd(g, task);
      // The sockets are closed before the task moves to the state that leaves the group.
      Net_ClosePdp(g, continue_state_match());
      Task_SetNextState(g, task, kNetStateLeaveGroup);
      break;
    case kNetPhaseLeave:
      if (!exists(g, *list_handle)) Task_EnterState(g, task);
      break;
    default: break;
  }
}

// The help line of the phase, -1 to close the message window.
s32 help_text(Game g, ObjectP task) {
  switch (net_task_work(task)->phase) {
    // The cursor is read while the window is still open, so the help line changes as the player
    // moves between the items.
    case kAsk: return Menu_GetCursor(g, g_Config.ptr(), kNetGoOnWindow) == 0 ? kAskGoOnText : kAskQuitText;
    case kRulesChoice:
      return Menu_GetCursor(g, g_Config.ptr(), kNetRulesChoiceWindow) == 0 ? kRulesSameText : kRulesSetupText;
    case kCollect: return kWaitingText;
    case kSomeLeft: return kSomeLeftText;
    case kTooFew: return kTooFewText;
    case kQuit: return kQuitText;
    default: return -1;
  }
}

void continue_state_draw(Game g, ObjectP task) {
  const s32 text = help_text(g, task);
  Gfx_BeginObject(g, g_Gfx.ptr(), k_NetContinueTextDepth);
  // Without a line for the phase the call still goes out, with text 0 as a filler and the close
  // request.
  Menu_ShowMesString(g, k_NetScreenMesGroup, text < 0 ? 0 : text, text < 0 ? kMesClose : kMesOpen);
  Gfx_EndObject(g, g_Gfx.ptr());
  const ObjectP list = Obj_FromHandle(g, g_ObjectTable.ptr(), net_task_work(task)->windows[2]);
  if (!list) return;
  const s8 state = Menu_GetResult(g, list);
  // The list is drawn only while its window reports a state from 2 to 5; outside that range the
  // frame has no list.
  if (state < 2 || state > 5) return;
  Gfx_BeginObject(g, g_Gfx.ptr(), k_NetContinueListDepth);
  NetUi_DrawPlayerList(g, NetWnd_IsDecided(g, net_task_work(task)));
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace

// Rebuilds the marks and the entry list from the latest packet of each player. Everyone but the
// local player is assumed out until that packet proves otherwise, so calling it repeatedly is fine
// and a changed answer replaces the earlier one.
GAME_BODY(NetFlow_CollectEntries, void) {
  const s32 local = std::clamp(Net_GetLocalPlayer(g), 0, kNetMaxPlayers - 1);
  continue_state_member(local)->marked = 0;
  for (s32 i = 0; i < members(); ++i) {
    // A fresh copy from the member record also removes the out bit an earlier pass may have left
    // in the entry.
    libc::memcpy(g, continue_state_entry(i), continue_state_identity_of(i), sizeof(NetIdentity));
    if (i == local) continue;
    continue_state_member(i)->marked = 1;
    continue_state_entry(i)->rank |= kOutBit;
    const NetPlayerP p = continue_state_player(i);
    if (!p->last) continue;
    const Ptr<u8> packet(p->last);
    if (packet[kPacketType] != kContinuePacket) continue;
    const u8 sub = packet[kPacketSubType];
    // All three replies carry the sender's identity behind the header. An ack of the kSubLeft
    // message counts as taking part, just like an accept.
    if (sub != kSubAccept && sub != kContinueStateSubAck && sub != kSubDecline) continue;
    take_identity(g, i, p->last + kPacketHeader);
    libc::memcpy(g, continue_state_entry(i), continue_state_identity_of(i), sizeof(NetIdentity));
    if (sub == kSubDecline) {
      // The copy above replaced the rank byte, so the out bit has to be set again for a member who
      // declined.
      continue_state_entry(i)->rank |= kOutBit;
    } else {
      continue_state_member(i)->marked = 0;
    }
  }
}

// Returns 2 when all members stay, 1 when at least two but not all do, and 0 otherwise. Three of
// four gives 1; one of two gives 0, as a match needs two. It also marks absent members as out,
// which later phases build on.
GAME_BODY(NetFlow_CountRemaining, s32) {
  s32 counted = 0;
  for (s32 i = 0; i < members(); ++i) {
    if (continue_state_member(i)->absent) continue_state_member(i)->marked = 1;
    if (!continue_state_member(i)->marked) ++counted;
  }
  if (counted < 2) return 0;
  return counted == members() ? 2 : 1;
}

GAME_BODY(NetFlow_ContinueState, s32, ObjectP task, u8 message, s32 argument) {
  if (message == MSG_DRAW25) {
    continue_state_draw(g, task);
  } else if (message == MSG_UPDATE) {
    // The proxies are updated before the state step because that step may destroy them, in
    // follow_decision or kClose.
    TrackRec_UpdateProxies(g);
    continue_state_update(g, task);
  }
  return 0;
}
GAME_BODY_AT_WORD(NetFlow_ContinueState, k_NetTaskStates[kNetStateHostContinue].addr());
