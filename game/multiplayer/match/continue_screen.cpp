// The client's continue screen after a match's results: the results go into the progress and
// are saved, the player is asked whether to go on, and the client negotiates with the host's
// continuation (which players take part in what follows) until the host's decision sends
// everybody to the next battle, back to the match set-up or back to the multiplayer menu.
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
#include "game/menu/window/window.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/results/results.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/replay/track_playback.h"
#include "game/save/game_save.h"
#include "game/sound/manager/stream_control.h"

namespace {

// States (1 and 43 are the framework's).
constexpr u8 kGoOnAnswered = 2, kGoOnQuitting = 3, kGoOnRefused = 5, kGoOnBroken = 8, kGoOnSave = 10,
             kGoOnAccepting = 11, kGoOnAsk = 18, kGoOnAnswering = 19, kGoOnDecision = 20, kGoOnMembers = 21,
             kGoOnFollow = 22, kGoOnLeave = 23;

constexpr u8 kGoOnPacket = 15;
// Sub-types are numbered apart from the phases above: 11 is the accepted message here but the
// accepting phase there. Sub-type 3 runs both ways, as the client's wish to go on and as the
// host's answer to it.
constexpr u8 kGoOnSubAnswered = 0, kGoOnSubDecision = 1, kGoOnSubContinue = 3, kGoOnSubLater = 7, kGoOnSubGiveUp = 8,
             kGoOnSubMask = 9, kGoOnSubAccepted = 11, kGoOnSubDecisionAck = 12, kGoOnSubMaskAck = 13,
             kGoOnSubList = 128;
// Values of the host's decision byte. Whatever is neither 6 nor 7 leads back to the multiplayer
// menu.
constexpr u8 kGoOnRematch = 6, kGoOnSetup = 7;
constexpr u8 kGoOnSetupScreen = 18, kGoOnMenuScreen = 2, kGoOnErrorScreen = 51;
constexpr s32 kGoOnQuestionWindow = 123;
constexpr s32 kGoOnStartFrames = 15;
constexpr s16 kGoOnMaskChecks = 60;
// This offset counts from the start of the task object, while the list handle's offset below
// counts from its work area.
constexpr u32 kGoOnSaveHandle = 112;  // object +112: the save task
constexpr u32 kGoOnListHandle = 28;   // work +28: the player-list window
constexpr u32 kGoOnQuestionFlags = 0x1000000;
// The bit shares a byte with the rank, so it must be stripped before the rank picks an emblem or
// title: 0x85 means rank 5 and out.
constexpr u8 kGoOnOut = 0x80;  // rank byte bit: the player is out

// The profile's identity in the configuration.
constexpr u32 kGoOnConfigProfileId = 780, kGoOnConfigProfileMac = 772, kGoOnConfigRank = 7024;

// Messages.
constexpr s32 kGoOnAskText0 = 0x1557, kGoOnAskText1 = 0x1558, kGoOnWaitText = 0x1539, kGoOnAcceptText = 0x161A,
              kGoOnAcceptedText = 0x1706, kGoOnRefusedText = 0x154F, kGoOnBrokenText = 0x1507, kGoOnQuitText = 0x1529;

// The screen's view of the task's work area, which the window helpers read as NetTaskWork. The
// offsets are therefore fixed, and the padding must stay. The phase field drives this screen's own
// steps; leaving for another screen goes through Task_SetNextState.
struct GUEST_RECORD GoOnWork {
  s32 error_code;     // +0
  s32 timer;          // +4
  u8 _8[4];           //
  u8 state;           // +12
  u8 next_state;      // +13
  u8 phase;           // +14
  u8 _15;             //
  u8 accepted;        // +16 the host has accepted this player
  u8 decision;        // +17 the host's decision
  u8 _18[2];          //
  u32 question;       // +20 the continue question window
  u8 _24[4];          //
  u32 list;           // +28 the player-list window
  u8 _32[8];          //
  u32 task_window;    // +40
  u8 _44[20];         //
  u8 question_reset;  // +64
  u8 _65[23];         //
  u8 left;            // +88 the screen left after a decision
  u8 _89[7];          //
};
// Ties the size and the named offsets to the record, so a field that is moved or resized has to be
// matched here.
GUEST_LAYOUT(GoOnWork, 96, (error_code, 0), (timer, 4), (state, 12), (next_state, 13), (phase, 14), (accepted, 16),
             (decision, 17), (question, 20), (list, 28), (task_window, 40), (question_reset, 64), (left, 88));
using GoOnWorkP = Ptr<GoOnWork>;

GoOnWorkP go_on_work(ObjectP task) { return task.at(&GameObject::work).as<GoOnWork>(); }
Ptr<NetSessionMember> go_on_member(s32 i) { return g_NetSession.ptr().at(&NetSessionInfo::members).begin() + i; }

void go_on_send(Game g, u8 sub_type) { Net_SetPacket(g, g_NetMatch.ptr(), kGoOnPacket, sub_type, 0, 0); }
void go_on_send_identity(Game g, u8 sub_type) {
  Net_SetPacket(g, g_NetMatch.ptr(), kGoOnPacket, sub_type, sizeof(NetIdentity), g_NetIdentity.addr);
}

// The host's last packet and its header bytes; none before any has come.
Ptr<u8> go_on_host_packet() { return Ptr<u8>(g_NetMatch->players[0].last); }

// Callers act on four results: 1 when the expected message has come, 2 when the host gives up, -1
// when the host is lost, and anything else as still waiting.
s32 go_on_wait_for_host(Game g, u8 expected) {
  return Net_CheckHostMessage(g, g_NetMatch.ptr(), kGoOnPacket, expected, kGoOnSubGiveUp);
}

bool go_on_exists(Game g, u32 handle) { return static_cast<bool>(Obj_FromHandle(g, g_ObjectTable.ptr(), handle)); }

// The check comes first because NetWnd_OpenItemList resets the shared rows even when a list is
// already open. The handle is written straight into the work area.
void go_on_open_list(Game g, ObjectP task) {
  const GoOnWorkP w = go_on_work(task);
  if (go_on_exists(g, w->list)) return;
  if (const ObjectP window = NetWnd_OpenItemList(g, task, w.at(&GoOnWork::list)))
    Menu_SetWindowFlags(g, window, kNetWndLeaf);
}

// Only starts the exit. The phase it sets then waits, frame by frame, until the screen is quiet.
void go_on_leave_via_23(Game g, ObjectP task) {
  Bgm_Resume(g, 0);
  go_on_work(task)->phase = kGoOnLeave;
}

// The player list and the music must be gone before the screen leaves.
bool go_on_quiet(Game g, ObjectP task) {
  // The music stop isn't requested until the list window is gone. Both callers ask again every
  // frame, so a false result just delays them.
  if (go_on_exists(g, go_on_work(task)->list)) return false;
  return Snd_AtracStop(g, g_SndStreamCtl.ptr()) != 0;
}

// Unlike the other exits this one doesn't wait for the list or the music: it cleans up and goes to
// the error screen in the same call, with the error code set beforehand.
void go_on_lost(Game g, ObjectP task) {
  TrackRec_DestroyProxies(g);
  Obj_KillList(g, 1);
  go_on_work(task)->error_code = kNetErrorClientLostHost;
  Task_SetNextState(g, task, kGoOnErrorScreen);
}

// Refreshes the identity that go_on_send_identity puts into packets. It must run before the first
// of those is sent, which is why the save phase does it ahead of the question.
void go_on_write_identity(Game g) {
  const NetIdentityP id = g_NetIdentity.ptr();
  const Ptr<u8> config = g_Config.ptr().as<u8>();
  libc::memcpy(g, id.at(&NetIdentity::profile_id), config + kGoOnConfigProfileId, 8);
  libc::memcpy(g, id.at(&NetIdentity::profile_mac), config + kGoOnConfigProfileMac, 6);
  guest_copy_str(id.at(&NetIdentity::nickname), Net_GetNicknameBuffer(g).addr());
  id->rank = config[kGoOnConfigRank];
}

void go_on_state_entry(Game g, ObjectP task) {
  const GoOnWorkP w = go_on_work(task);
  NetWnd_Show(g, task.at(&GameObject::work).as<NetTaskWork>());
  w->error_code = 0;
  // Everybody but the host starts out marked, so the list shows them faded until they are known to
  // go on. The local mark is cleared by the player's own yes, the others by the host's member
  // list.
  for (s32 i = 0; i < kNetMaxPlayers; ++i) go_on_member(i)->marked = 1;
  go_on_member(0)->marked = 0;
  NetResults_ApplyProgress(g, task);
  Bgm_Resume(g, 0);
  const ObjectP save = Save_CreateSaveTask(g);
  // The handle is kept so that the next phase can wait for the save task to end; 0 is stored if no
  // task was created.
  task.store<u32>(kGoOnSaveHandle, save ? Obj_ToHandle(g, g_ObjectTable.ptr(), save) : 0u);
  w->phase = kGoOnSave;
}

void go_on_state_save(Game g, ObjectP task) {
  const GoOnWorkP w = go_on_work(task);
  // The save task's object disappearing is the sign that it has finished. Until then neither the
  // question nor any packet of this screen goes out.
  if (go_on_exists(g, task.load<u32>(kGoOnSaveHandle))) return;
  Bgm_PlayFromTable(g, 2);
  go_on_write_identity(g);
  // Set before the member check because both ways on use it: as the delay before the question, and
  // as the delay before the broken message can be confirmed.
  w->timer = kGoOnStartFrames;
  const s32 count = Net_GetPlayerCount(g), local = Net_GetLocalPlayer(g);
  for (s32 i = 0; i < count; ++i) {
    // One missing member other than the local player is enough to break off the continuation. This
    // return also skips the status reset below.
    if (i != local && go_on_member(i)->absent != 0) {
      w->phase = kGoOnBroken;
      return;
    }
  }
  for (s32 i = 0; i < kNetMaxPlayers; ++i) {
    const NetPlayerP p = g_NetMatch.ptr().at(&NetMatchBlock::players).begin() + i;
    // Clears what the finished match left in the link status, including the dropped flag, so that
    // the negotiation starts without old losses.
    NetMatch_ClearPlayerStatus(g, p);
    p->dropped = 0;
  }
  w->phase = kGoOnAsk;
}

void go_on_state_ask(Game g, ObjectP task) {
  const GoOnWorkP w = go_on_work(task);
  // The timer only runs down the first time. When the player comes back from the quit prompt it is
  // already 0, and the question reopens at once.
  if (w->timer >= 1) {
    w->timer = w->timer - 1;
    return;
  }
  const ObjectP window = NetWnd_OpenOnce(g, w.at(&GoOnWork::question), task, kGoOnQuestionWindow, -1, -1, 0, 0, 0);
  if (!window) return;  // retried next frame
  w->question_reset = 0;
  Menu_SetWindowFlags(g, window, kGoOnQuestionFlags);
  w->phase = kGoOnAnswering;
}

void go_on_state_answered(Game g, ObjectP task) {
  const GoOnWorkP w = go_on_work(task);
  // The phase before ended when the question was no longer open; here the window must be gone
  // altogether before its cursor is read and the next windows appear.
  if (NetWnd_Exists(g, w->question)) return;
  // Cursor 0 means go on and 1 means quit. With any other value the phase stays as it is and the
  // cursor is read again next frame.
  const s32 cursor = Menu_GetCursor(g, g_Config.ptr(), kGoOnQuestionWindow);
  if (cursor == 1) {
    w->phase = kGoOnQuitting;
  } else if (cursor == 0) {
    NetWnd_Hide(g, task.at(&GameObject::work).as<NetTaskWork>());
    go_on_member(Net_GetLocalPlayer(g))->marked = 0;
    go_on_send_identity(g, kGoOnSubContinue);
    Net_SetPhase(g, g_NetMatch.ptr(), -1);
    NetWnd_OpenTaskWindow(g, task);
    w->phase = kGoOnAccepting;
  }
  w->accepted = 0;
}

// Waits for the host to take up the request. A host that is lost, gives up or is already past this
// step ends in the refused phase, not on the error screen as in the two later phases.
void go_on_state_accepting(Game g, ObjectP task) {
  const GoOnWorkP w = go_on_work(task);
  const s32 r = go_on_wait_for_host(g, kGoOnSubContinue);
  if (r == 1) {
    // The host's list still has this player out, so nothing is confirmed and the phase waits for a
    // later list.
    if (NetMatch_ApplyHostMemberList(g) == 0) return;
    go_on_open_list(g, task);
    go_on_send_identity(g, kGoOnSubAccepted);
    w->accepted = 1;
    Net_SetPhase(g, g_NetMatch.ptr(), -1);
    w->phase = kGoOnDecision;
    return;
  }
  w->accepted = 0;
  if (r == 2 || r == -1) {
    go_on_send(g, kGoOnSubGiveUp);
    w->phase = kGoOnRefused;
    return;
  }
  const Ptr<u8> p = go_on_host_packet();
  if (!p || p[kPacketType] != kGoOnPacket) return;
  const u8 sub = p[kPacketSubType];
  // The host is still collecting players: its list is shown and the request is sent again, so one
  // lost packet doesn't shut the player out.
  if (sub == kGoOnSubList) {
    go_on_open_list(g, task);
    NetMatch_ApplyHostMemberList(g);
    go_on_send_identity(g, kGoOnSubContinue);
  } else if (sub == kGoOnSubDecision || sub == kGoOnSubMask || sub == kGoOnSubLater) {
    go_on_send(g, kGoOnSubGiveUp);
    w->phase = kGoOnRefused;
  }
}

void go_on_state_decision(Game g, ObjectP task) {
  const GoOnWorkP w = go_on_work(task);
  const s32 r = go_on_wait_for_host(g, kGoOnSubDecision);
  if (r == 1) {
    // The decision is kept now but acted on only in the follow phase, since the member mask has
    // yet to arrive and later packets replace this one.
    w->decision = go_on_host_packet()[kPacketHeader];
    go_on_send(g, kGoOnSubDecisionAck);
    Net_SetPhase(g, g_NetMatch.ptr(), kGoOnMaskChecks);
    w->phase = kGoOnMembers;
  } else if (r == 2) {
    go_on_send(g, kGoOnSubGiveUp);
    w->phase = kGoOnRefused;
  } else if (r == -1) {
    go_on_lost(g, task);
  } else {
    const Ptr<u8> p = go_on_host_packet();
    if (!p || p[kPacketType] != kGoOnPacket) return;
    // The host is still sending its list or its answer, so the acceptance is sent again along with
    // the refreshed list. Any other message is ignored.
    if (p[kPacketSubType] != kGoOnSubList && p[kPacketSubType] != kGoOnSubContinue) return;
    go_on_open_list(g, task);
    NetMatch_ApplyHostMemberList(g);
    go_on_send_identity(g, kGoOnSubAccepted);
  }
}

void go_on_state_members(Game g, ObjectP task) {
  const GoOnWorkP w = go_on_work(task);
  const s32 r = go_on_wait_for_host(g, kGoOnSubMask);
  if (r == 1) {
    const u8 mask = go_on_host_packet()[kPacketHeader];
    const s32 local = Net_GetLocalPlayer(g);
    // A clear bit means the player isn't taking part, the opposite sense to the lost mask in the
    // widgets. With mask 0b0101, four players and the local player at 2, members 1 and 3 are
    // marked. The host and the local player are left alone.
    for (s32 i = 1; i < Net_GetPlayerCount(g); ++i)
      if (i != local && ((mask >> i) & 1) == 0) go_on_member(i)->marked = 1;
    go_on_send(g, kGoOnSubMaskAck);
    // Both windows are asked to close here because the follow phase doesn't go on while the list
    // still exists.
    NetWnd_Close(g, w->list);
    NetWnd_Close(g, w->task_window);
    Bgm_Resume(g, 0);
    w->phase = kGoOnFollow;
  } else if (r == 2) {
    go_on_send(g, kGoOnSubGiveUp);
    w->phase = kGoOnRefused;
  } else if (r == -1) {
    go_on_lost(g, task);
  }
}

// Carries out the stored decision once the list and the music are gone. The proxies and the object
// list are cleared on each path, before the next screen is chosen. Only the way back to the menu
// closes the connection; a rematch or a return to the set-up still needs it.
void go_on_state_follow(Game g, ObjectP task) {
  const GoOnWorkP w = go_on_work(task);
  if (!go_on_quiet(g, task)) return;
  TrackRec_DestroyProxies(g);
  Obj_KillList(g, 1);
  w->left = 1;
  const NetRulesP rules(NetRules_Get(g));
  if (w->decision == kGoOnRematch) {
    const CdiRegistryP reg = g_CDI_Registry.ptr();
    // The saved level is restored before the new music is loaded, and the next level is saved
    // after that load. Keep this order, or the saved level won't describe the state the battle
    // starts from.
    CDI_RestoreLevel(g, reg, 5);
    Bgm_LoadWithScreen(g, rules->music);
    CDI_SaveLevel(g, reg, 6);
    Net_SetConfigByte321(g, g_Config.addr, rules->mode);
    // The battle mode indexes the six-entry screen table: a mode beyond it takes the last.
    const u32 mode = std::min<u32>(rules->mode, 5);
    Task_SetNextState(g, task, static_cast<u8>((*k_NetModeScreens)[mode] & 0xFF));
  } else if (w->decision == kGoOnSetup) {
    Net_ReloadFrontEnd(g, task);
    Bgm_PlayFromTable(g, 0);
    // Done only on the way to the set-up, where the session goes on with the members that remain.
    Net_CompactSession(g);
    Task_SetNextState(g, task, kGoOnSetupScreen);
  } else {
    Net_ReloadFrontEnd(g, task);
    Bgm_PlayFromTable(g, 0);
    Net_ClosePdp(g, g_NetMatch.ptr());
    Task_SetNextState(g, task, kGoOnMenuScreen);
  }
}

// The exit without a host decision: the same clean-up as above, but the left flag isn't set and
// the destination is always the menu, so the connection is closed too.
void go_on_state_leave(Game g, ObjectP task) {
  if (!go_on_quiet(g, task)) return;
  TrackRec_DestroyProxies(g);
  Obj_KillList(g, 1);
  Net_ReloadFrontEnd(g, task);
  Net_ClosePdp(g, g_NetMatch.ptr());
  Task_SetNextState(g, task, kGoOnMenuScreen);
}

void go_on_update(Game g, ObjectP task) {
  const GoOnWorkP w = go_on_work(task);
  switch (w->phase) {
    case kNetPhaseEnter: go_on_state_entry(g, task); break;
    case kGoOnSave: go_on_state_save(g, task); break;
    case kGoOnAsk: go_on_state_ask(g, task); break;
    case kGoOnAnswering:
      // The answered message goes out once, on the frame where the question stops being open; the
      // phase change keeps it from being repeated.
      if (NetWnd_IsOpen(g, w->question)) break;
      go_on_send(g, kGoOnSubAnswered);
      w->phase = kGoOnAnswered;
      break;
    case kGoOnAnswered: go_on_state_answered(g, task); break;
    case kGoOnQuitting:
      // Confirm is tested before back, so pressing both quits. Back returns to the question and
      // nothing is sent.
      if (Input_IsConfirmPressed(g, 1))
        go_on_leave_via_23(g, task);
      else if (Input_IsBackPressed(g, 1))
        w->phase = kGoOnAsk;
      break;
    case kGoOnAccepting: go_on_state_accepting(g, task); break;
    case kGoOnDecision: go_on_state_decision(g, task); break;
    case kGoOnMembers: go_on_state_members(g, task); break;
    case kGoOnFollow: go_on_state_follow(g, task); break;
    case kGoOnLeave: go_on_state_leave(g, task); break;
    case kGoOnRefused:
      if (!Input_IsConfirmPressed(g, 1)) break;
      // The list has to be closed on this path as well, or the leave phase would wait for it for
      // good.
      NetWnd_Close(g, w->list);
      NetWnd_Close(g, w->task_window);
      go_on_leave_via_23(g, task);
      break;
    case kGoOnBroken:
      if (w->timer >= 1) {
        w->timer = w->timer - 1;
      } else if (Input_IsConfirmPressed(g, 1)) {
        // No windows are closed here: this phase is reached from the save phase, before the list
        // or the task window has been opened.
        w->phase = kGoOnLeave;
      }
      break;
    case kNetPhaseLeave:
      // The framework's leave phase is held back until the list window is gone.
      if (!go_on_exists(g, w->list)) Task_EnterState(g, task);
      break;
    default: break;
  }
}

// The message of a state, 0 for none, -1 to close the message window.
s32 go_on_state_message(Game g, GoOnWorkP w) {
  switch (w->phase) {
    case kGoOnAnswering: {
      // Read on each draw, so the text follows the cursor while the player moves between the two
      // answers.
      const s32 cursor = Menu_GetCursor(g, g_Config.ptr(), kGoOnQuestionWindow);
      return cursor == 0 ? kGoOnAskText0 : cursor == 1 ? kGoOnAskText1 : 0;
    }
    case kGoOnAnswered:
    case kGoOnFollow: return kGoOnWaitText;
    case kGoOnQuitting: return kGoOnQuitText;
    case kGoOnAccepting:
    case kGoOnDecision:
    // The accepted flag alone switches the text, so it must be reset whenever an acceptance starts
    // over or fails.
    case kGoOnMembers: return w->accepted ? kGoOnAcceptedText : kGoOnAcceptText;
    case kGoOnRefused: return kGoOnRefusedText;
    case kGoOnBroken: return kGoOnBrokenText;
    case kGoOnLeave:
    case kNetPhaseLeave: return -1;
    default: return 0;
  }
}

void go_on_draw(Game g, ObjectP task) {
  const GoOnWorkP w = go_on_work(task);
  Gfx_BeginObject(g, g_Gfx.ptr(), static_cast<f32>(k_NetContinueDepth));
  const s32 message = go_on_state_message(g, w);
  const Ptr<const char> file = k_NetContinueMesFile;
  if (message == -1) {
    Menu_ShowMesString(g, file, 0, -1);
  } else if (message == kGoOnBrokenText) {
    // The message state is changed for this one text and put back to 1 straight after, so later
    // messages aren't drawn with it.
    Mes_SetStateWord8(g, 4);
    Menu_ShowMesString(g, file, message, 0);
    Mes_SetStateWord8(g, 1);
  } else if (message != 0) {
    Menu_ShowMesString(g, file, message, 0);
  }
  Gfx_EndObject(g, g_Gfx.ptr());
  const ObjectP list = Obj_FromHandle(g, g_ObjectTable.ptr(), w->list);
  if (!list) return;
  const s8 result = Menu_GetResult(g, list);
  // The emblems are drawn by hand over the list window, so they appear only while its result is
  // between 2 and 5, and go with it otherwise.
  if (result < 2 || result > 5) return;
  Gfx_BeginObject(g, g_Gfx.ptr(), static_cast<f32>(k_NetContinueListDepth));
  NetUi_DrawPlayerList(g, NetWnd_IsDecided(g, task.at(&GameObject::work).as<NetTaskWork>()));
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace

// Takes over the host's list of who goes on. Returns 0 only if the local player's own entry has
// the out bit, and 1 otherwise. If no packet has come, the entries of the last call are applied
// again.
GAME_BODY(NetMatch_ApplyHostMemberList, s32) {
  s32 result = 1;
  const Ptr<u8> packet = go_on_host_packet();
  if (packet) libc::memcpy(g, g_NetEntryList.ptr(), packet + kPacketHeader, sizeof(NetIdentity) * kNetMaxPlayers);
  const s32 local = Net_GetLocalPlayer(g);
  const s32 count = std::min(Net_GetPlayerCount(g), kNetMaxPlayers);
  for (s32 i = 0; i < count; ++i) {
    const Ptr<NetSessionMember> m = go_on_member(i);
    const NetIdentity& entry = (*g_NetEntryList)[i];
    // The mark is rebuilt from this list each time, so a player who was out and has since been
    // accepted stops being faded.
    m->marked = 0;
    // The local entry is read for its out bit only; the player's own name and rank aren't
    // overwritten by what the host sent.
    if (i == local) {
      if ((entry.rank & kGoOnOut) != 0) {
        m->marked = 1;
        result = 0;
      }
      continue;
    }
    // One copy overwrites the member's fields from profile_id on, so they must keep the order and
    // size of NetIdentity. A field put between them would shift the nickname and rank.
    libc::memcpy(g, m.at(&NetSessionMember::profile_id),
                 Ptr<u8>(g_NetEntryList.addr + sizeof(NetIdentity) * static_cast<u32>(i)), sizeof(NetIdentity));
    if ((entry.rank & kGoOnOut) != 0) m->marked = 1;
    // The copy brought the out bit into the rank. Left in, 0x85 would read as 133, be held at 20
    // and show the highest emblem for a player of rank 5.
    m->rank = static_cast<u8>(m->rank & ~kGoOnOut);
  }
  return result;
}

GAME_BODY(NetMatch_PhaseTask, s32, ObjectP task, u8 message, s32 argument) {
  (void)argument;
  if (message == MSG_UPDATE) {
    // The rows are filled after the phase has run, so marks changed in this frame, and a list
    // opened in it with blank template rows, are right before the next draw.
    TrackRec_UpdateProxies(g);
    go_on_update(g, task);
    NetUi_FillSessionRows(g);
  } else if (message == MSG_DRAW25) {
    go_on_draw(g, task);
  }
  return 0;
}
GAME_BODY_AT_WORD(NetMatch_PhaseTask, k_NetTaskStates[kNetStateClientContinue].addr());
