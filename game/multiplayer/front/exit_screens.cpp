// The match exit screens of the host and a client, which tear a match down and bring the
// players back to the multiplayer menus; the disconnect screen; the two notices that stop the
// matching and wait for confirm.
#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/music/music.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/net_session.h"
#include "game/replay/replay.h"
#include "game/replay/replay_record.h"
#include "game/replay/track_recorder.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"

PROVISIONAL_STRING(k_NetExitMesGroup, "NETEXIT");
PROVISIONAL_STRING(k_NetNoticeMesGroup, "NETNOTE");

namespace {

// Phases 18 to 21 each wait for one thing and then return to kPhaseCheck, which examines
// everything again from the start. kPhaseLeft follows the teardown and kPhaseShown waits for
// confirm.
constexpr u8 kPhaseShown = 2, kPhaseCheck = 10, kPhaseLeft = 11;
constexpr u8 kWaitSlot0 = 18, kWaitReplay = 19, kWaitSlot1 = 20, kWaitEndWindow = 21;
constexpr s32 kClientLeaveFrames = 15;
constexpr s32 kClientMessage = 5898;
constexpr s32 kNoticeAMessage = 5394, kNoticeBMessage = 5395;
constexpr s32 kDisconnectWindowFrames = 8;

// Chosen: the fade's duration, the error window's depth and the message depths.
constexpr f32 k_NetExitFadeFrames = 30.0f;
constexpr f32 k_NetExitErrWindowDepth = 0.3f;
constexpr f32 k_NetExitMessageDepth = 0.5f;
constexpr f32 k_NetNoticeMessageDepth = 0.5f;

// The task object's handle slots of a running match (object +112 .. +124).
ObjectP match_object(Game g, ObjectP task, u32 slot) {
  // Slot 2, for example, is read at 112 + 4 * 2 = 120. The callers take an empty result as the
  // sign that the object is gone.
  return Obj_FromHandle(g, g_ObjectTable.ptr(), task.load<u32>(112 + 4 * slot));
}

s32 host_message(s32 error_code) {
  // The system's error codes have the top bit set and are negative as s32, so the value is
  // compared as unsigned. 2 and 3 are positive codes without that bit. A result of 0 means that no
  // text is drawn.
  switch (static_cast<u32>(error_code)) {
    case 0x80410D0E:
    case 0x80410B05:
    case 0x80410B03: return 5393;
    case 2: return 5397;
    case 3: return 5398;
    case 0x80410B0F:
    case 0x80410D16: return 5399;
    default: return 0;
  }
}

void show_message(Game g, Ptr<const char> group, s32 message, f32 depth) {
  Gfx_BeginObject(g, g_Gfx.ptr(), depth);
  Menu_ShowMesString(g, group, message, 1);
  Gfx_EndObject(g, g_Gfx.ptr());
}

// The replay ends: the run mode back to 0, the replay's objects gone.
void end_replay(Game g) {
  Obj_SetRunMode(g, 0);
  Obj_KillList(g, 1);
}

// Runs once per exit, when check_match finds nothing left to wait for, and ends in kPhaseLeft.
void leave_match(Game g, ObjectP task, bool host) {
  const NetTaskWorkP w = net_task_work(task);
  Fade_Start(g, g_Fader.ptr(), 2, k_NetExitFadeFrames);
  if (host && Obj_GetRunMode(g) != 0) Obj_SetRunMode(g, 0);
  Snd_StopAll(g, g_SoundManager.ptr(), 1);
  Bgm_Resume(g, 0);
  // The host leaves the network at once. A client must not do so yet, because the leave packet set
  // further down still needs the connection.
  if (host) Net_Leave(g);
  TrackRec_ClearFlag7384(g, g_TrackRec.ptr());
  Replay_EndRecording(g);
  TrackRec_DestroyProxies(g);
  Obj_KillList(g, 1);
  if (const ObjectP o = match_object(g, task, 2)) Obj_SetState(g, o, OBJ_DYING);
  Net_SetConfigByte321(g, g_Config.addr, 6);
  Config_SetFlag336(g, g_Config.ptr(), 0);
  Menu_OverlaySetMode(g, 2);
  // Indexes 0 to 4 are the five windows and 5 is the task window. Handles that no longer find an
  // object are skipped.
  for (s32 k = 0; k < 6; ++k) {
    const u32 handle = k < 5 ? w->windows[k] : w->task_window;
    if (const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), handle)) Obj_SetState(g, o, OBJ_DYING);
  }
  if (!host) {
    // Gives the leave packet time to go out: kPhaseLeft counts from 15 to 0 in 15 updates and
    // calls Net_Leave in the 16th.
    w->timer = kClientLeaveFrames;
    Net_SetPacket(g, g_NetMatch.ptr(), kPacketTypeLeave, 0, 0, 0);  // tells the host this console leaves
  }
  w->phase = kPhaseLeft;
}

// Phases 1 and 10: wait for the match's objects to go, then leave.
void check_match(Game g, ObjectP task, bool host) {
  // Deals with one obstacle per call: it sets the matching wait phase and returns, and the
  // finished wait brings control back here. leave_match is reached only in a pass that finds none.
  const NetTaskWorkP w = net_task_work(task);
  NetWnd_Show(g, w);
  // This object is only waited for and must go by itself, while the one in slot 1 is sent a close
  // message.
  if (match_object(g, task, 0)) {
    w->phase = kWaitSlot0;
    return;
  }
  if (const ObjectP o = match_object(g, task, 1)) {
    VLM_Obj_SendMessage(g, g_ObjectTable.ptr(), o, MSG_CLOSE, 0);
    w->phase = kWaitSlot1;
    return;
  }
  // Returns true when the replay has settled what happens in this update: a finished one is ended
  // and the match left right here, a running one is waited for. False lets the caller go on to its
  // next test.
  const auto replay = [&]() -> bool {
    if (!Replay_IsPlaying(g)) return false;
    if (Replay_IsFinished(g) == 1) {
      end_replay(g);
      leave_match(g, task, host);
    } else {
      w->phase = kWaitReplay;
    }
    return true;
  };
  const auto end_window = [&]() -> bool {
    // The host asks for the close before it looks at slot 3, a client only when the slot holds an
    // object. In both cases an object still there is waited for.
    if (host) NetMatch_CloseEndWindow(g, task);
    if (!match_object(g, task, 3)) return false;
    if (!host) NetMatch_CloseEndWindow(g, task);
    w->phase = kWaitEndWindow;
    return true;
  };
  // The order differs by role, and || and && stop at the first test that applies. While a replay
  // runs, the host does not touch the end window; a client closes the window first and turns to
  // the replay afterwards.
  if (host) {
    if (!replay() && !end_window()) leave_match(g, task, host);
  } else {
    if (!end_window() && !replay()) leave_match(g, task, host);
  }
}

s32 exit_match(Game g, ObjectP task, u8 message, bool host) {
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_DRAW25) {
    // The text appears only in the final phase. In the earlier ones a replay that is still playing
    // keeps its overlay.
    if (w->phase == kPhaseShown) {
      const s32 id = host ? host_message(w->error_code) : kClientMessage;
      if (id) show_message(g, k_NetExitMesGroup.ptr().begin(), id, k_NetExitMessageDepth);
    } else if (Replay_IsPlaying(g)) {
      Replay_DrawOverlay(g);
    }
    return 0;
  }
  if (message != MSG_UPDATE) return 0;
  TrackRec_UpdateProxies(g);
  switch (w->phase) {
    case kNetPhaseEnter:
    case kPhaseCheck: check_match(g, task, host); break;
    case kWaitSlot0:
      if (!match_object(g, task, 0)) w->phase = kPhaseCheck;
      break;
    case kWaitSlot1:
      if (!match_object(g, task, 1)) w->phase = kPhaseCheck;
      break;
    case kWaitEndWindow:
      if (!match_object(g, task, 3)) w->phase = kPhaseCheck;
      break;
    case kWaitReplay:
      if (Replay_IsFinished(g) == 1) {
        end_replay(g);
        w->phase = kPhaseCheck;
      }
      break;
    case kPhaseLeft:
      if (host) {
        // A negative code opens the error window, whose handle is kept so that confirm can destroy
        // it. Zero and the positive codes extend the notice instead.
        if (w->error_code < 0) {
          if (const ObjectP o = Menu_OpenChild(g, task, kNetExitErrorWindowId, -1, -1, 0, 0, 0)) {
            Menu_SetWindowFlags(g, o, kNetWndShown);
            Menu_SetWindowFloat(g, o, k_NetExitErrWindowDepth);
            *g_NetExitErrWnd = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
          }
        } else {
          NetNotice_Extend(g, task);
        }
        w->phase = kPhaseShown;
      } else if (w->timer >= 1) {
        w->timer -= 1;
      } else {
        Net_Leave(g);
        w->phase = kPhaseShown;
      }
      break;
    case kPhaseShown:
      if (Input_IsConfirmPressed(g, 1)) {
        if (host) {
          NetWnd_Destroy(g, *g_NetExitErrWnd);
          // Must be decided before error_code is cleared below. After a negative code the host
          // leaves multiplayer mode; with 0, 2 or 3 it only leaves the group.
          Task_SetNextState(g, task, w->error_code < 0 ? kNetStateExitMode : kNetStateLeaveGroup);
        } else {
          Task_SetNextState(g, task, kNetStateLeaveGroup);
        }
        Adhoc_ClearError(g, g_NetAdhoc.ptr());
        w->error_code = 0;
      }
      break;
    case kNetPhaseLeave:
      if (host) {
        // The sign has to be tested before the code is set to 0, since state_bits is reset only
        // after a negative one.
        if (g_NetAdhoc->error_code < 0) g_NetAdhoc->state_bits = 0;
        g_NetAdhoc->error_code = 0;
      }
      // Entered without checking the task window, which leave_match has already set to dying.
      Task_EnterState(g, task);
      break;
    default: break;
  }
  return 0;
}

s32 stop_notice(Game g, ObjectP task, u8 message, s32 text) {
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_DRAW25) {
    // Drawn in every phase, so the text stays up while the leave phase waits for the task window
    // to go.
    show_message(g, k_NetNoticeMesGroup.ptr().begin(), text, k_NetNoticeMessageDepth);
    return 0;
  }
  if (message != MSG_UPDATE) return 0;
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Show(g, w);
      // The matching stops on entry, not on confirm, so it is already off while the player reads
      // the notice.
      AdhocMatch_Stop(g, g_NetAdhoc.ptr());
      w->phase = kPhaseShown;
      break;
    case kPhaseShown:
      if (Input_IsConfirmPressed(g, 1)) Task_SetNextState(g, task, kNetStateLeaveGroup);
      break;
    case kNetPhaseLeave:
      if (!NetWnd_Exists(g, w->task_window)) Task_EnterState(g, task);
      break;
    default: break;
  }
  return 0;
}

}  // namespace

GAME_BODY(NetState_HostExitMatch, s32, ObjectP task, u8 message, s32 argument) {
  return exit_match(g, task, message, true);
}

GAME_BODY(NetState_ClientExitMatch, s32, ObjectP task, u8 message, s32 argument) {
  return exit_match(g, task, message, false);
}

// Leaves the current group in the same steps as leave_group in the connection states, but then
// goes to kNetStateClientConnect, so the console joins the lobby group again as a client.
GAME_BODY(NetState_Disconnect, s32, ObjectP task, u8 message, s32 argument) {
  if (message != MSG_UPDATE) return 0;
  const NetTaskWorkP w = net_task_work(task);
  switch (w->phase) {
    case kNetPhaseEnter: {
      NetWnd_Show(g, w);
      w->request_pending = 0;
      const s32 r = Net_DisconnectStep(g, task);
      if (r == 0) {
        NetWnd_OpenTaskWindow(g, task);
        w->timer = kDisconnectWindowFrames;
        w->phase = 18;
      } else if (r < 0) {
        w->error_code = r;
        Task_SetNextState(g, task, kNetStateError);
      } else {
        // The group was already left. No window was opened here, but one from an earlier state may
        // still be up.
        NetWnd_Close(g, w->task_window);
        Task_SetNextState(g, task, kNetStateClientConnect);
      }
      break;
    }
    case 18:
      // 8 updates count the timer down to 0, the ninth sets phase 19, and the disconnect is polled
      // again from the tenth.
      if (w->timer >= 1) {
        w->timer -= 1;
      } else {
        w->phase = 19;
      }
      break;
    case 19: {
      const s32 r = Net_DisconnectStep(g, task);
      if (r == 1) {
        Task_SetNextState(g, task, kNetStateClientConnect);
      } else if (r < 0) {
        w->error_code = r;
        Task_SetNextState(g, task, kNetStateError);
        NetWnd_Close(g, w->task_window);
      }
      NetTask_TickWaitAnim(g, w);
      break;
    }
    case kNetPhaseLeave: Task_EnterState(g, task); break;
    default: break;
  }
  return 0;
}

GAME_BODY(NetState_StopNoticeA, s32, ObjectP task, u8 message, s32 argument) {
  return stop_notice(g, task, message, kNoticeAMessage);
}

GAME_BODY(NetState_StopNoticeB, s32, ObjectP task, u8 message, s32 argument) {
  return stop_notice(g, task, message, kNoticeBMessage);
}

GAME_BODY_AT_WORD(NetState_StopNoticeA, k_NetTaskStates[kNetStateNoticeA].addr());
GAME_BODY_AT_WORD(NetState_StopNoticeB, k_NetTaskStates[kNetStateNoticeB].addr());
GAME_BODY_AT_WORD(NetState_Disconnect, k_NetTaskStates[kNetStateDisconnect].addr());
