// The multiplayer task's handler, the state protocol, the quit question and the session notice,
// the membership notice, the window helpers, the connect and disconnect steps and the front
// end's reload for the multiplayer screens.
#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/music/music.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/message/message.h"
#include "game/menu/message/message_window.h"
#include "game/multiplayer/front/net_task.h"
#include "game/flow/navigation/session.h"

PROVISIONAL_STRING(k_NetDialogMesFile, "NETMES");
// -1 equals none of the dialog's message numbers, so the first text drawn counts as a change and
// starts from the beginning.
PROVISIONAL_VALUE(g_NetDialogLastText, s32{-1});

namespace {

constexpr u32 kPadSquare = 0x8000;
constexpr s32 kNoticeFrames = 105;
constexpr s32 kNoticeExtendFrames = 6;
constexpr u32 kDialogWindowFlags = 0x27000008;
constexpr u8 kTaskMenuIdle = 3;  // Menu_GetResult of a window fully open and idle
constexpr s16 kDialogTextX = 23, kDialogTextY = 205;

// Chosen: the dialog's message numbers by dialog kind, its text scale, and the draw depths.
constexpr s32 k_NetDialogTexts[3] = {0, 5380, 5381};
constexpr f32 k_NetDialogTextScale = 1.0f;
constexpr f32 k_NetDialogDepth = 0.5f;
constexpr f32 k_NetTaskWindowDepth = 0.4f;
constexpr f32 k_NetNoticeDepth = 0.3f;
constexpr f32 k_NetNoticeExtendDepth = 0.3f;

ObjectP task_object_of(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }

// The task window is hidden while the membership notice shows, and shown again after it.
void hide_task_window(Game g, NetTaskWorkP w) {
  if (const ObjectP tw = task_object_of(g, w->task_window)) {
    Menu_ClearWindowFlags(g, tw, kNetWndShown);
    Menu_SetWindowFlags(g, tw, kNetWndHidden);
  }
}

// The handle and the timer are set only if the window could be opened, so a failed open leaves no
// notice running.
void open_notice(Game g, ObjectP task, f32 depth) {
  if (const ObjectP n = Menu_OpenChild(g, task, kNetNoticeWindowId, -1, -1, 0, 0, 0)) {
    *g_NetNoticeWnd = Obj_ToHandle(g, g_ObjectTable.ptr(), n);
    Menu_SetWindowFloat(g, n, depth);
    *g_NetNoticeTimer = kNoticeFrames;
  }
}

bool adhoc_bit(u32 bit) { return (g_NetAdhoc->state_bits & bit) != 0; }

}  // namespace

// ---- the state protocol -----------------------------------------------------------------------

GAME_BODY(Task_SetNextState, void, ObjectP task, u8 next) {
  const NetTaskWorkP w = net_task_work(task);
  w->child_result = 0;
  w->entry_b65 = 0;
  w->entry_b66 = 0;
  w->entry_b67 = 0;
  w->phase = kNetPhaseLeave;
  w->next_state = next;
}

// The second half, called when the old state has finished. The new state's function first runs at
// the handler's next call that reads state. Calling this right after Task_SetNextState skips the
// old state's leave phase.
GAME_BODY(Task_EnterState, void, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  w->phase = kNetPhaseEnter;
  w->state = w->next_state;
}

GAME_BODY(NetTask_TickWaitAnim, void, NetTaskWorkP work) {
  // Counts from 0 to 127 and starts again at 0.
  work->wait_anim = static_cast<s16>((work->wait_anim + 1) % 128);
}

// ---- the handler ------------------------------------------------------------------------------

GAME_BODY(NetTask_Handler, void, ObjectP task, u8 message, u32 argument) {
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_CREATE) {
    // Creation: the configuration outside a match, a cleared work area, the multiplayer
    // resources as resource level 4.
    Net_SetConfigByte321(g, g_Config.addr, 6);
    for (u32 i = 0; i < 92; ++i) w.as<u8>()[i] = 0;
    for (u32 i = 0; i < 16; ++i) task.as<u8>()[112 + i] = 0;
    w->state = kNetStateStart;
    Config_SetPlayMode(g, g_Config.ptr(), 2);
    CDI_RestoreLevel(g, g_CDI_Registry.ptr(), 3);
    Bgm_LoadWithScreen(g, 0);
    VLM_LoadingScreen_Loop_60Hz(g, k_NetTaskResourceFile);
    CDI_SaveLevel(g, g_CDI_Registry.ptr(), 4);
    NetWnd_Hide(g, w);
    // The resources have just been loaded, so the entry screen need not reload them.
    w->res_reloaded = 1;
  } else if (message == MSG_UPDATE) {
    // Runs before the state, so that a state under an open question already finds its input
    // disabled.
    NetTask_QuitDialogInput(g, task);
    Net_PollLinks(g, Net_GetMatch(g));
    // Alternates between 0 and 255. The lobby announcement goes out on 0 and the match packet on
    // the other value.
    w->blink = static_cast<u8>(~w->blink);
  } else if (message == MSG_DESTROY) {
    return;
  }

  // Read after the quit question, which may just have changed the state. A number outside the
  // table or an empty entry counts as a result of kNetStateStay.
  const u32 state = w->state;
  const u32 fn = state < kNetTaskStateCount ? *k_NetTaskStates[state] : 0;
  s32 r = fn ? call_guest<NetStateSig>(g, fn, task, message, static_cast<s32>(argument)) : kNetStateStay;

  if (message == MSG_UPDATE) {
    if (adhoc_bit(ADHOC_CTL_ERROR)) {
      // A new ad-hoc error sends the task to the error state once.
      if (g_NetAdhoc->error_code != w->error_code) {
        w->error_code = g_NetAdhoc->error_code;
        r = w->error_code;
      }
    } else if (r != kNetStateEnd) {
      // The common work's result; a state's own error result is kept.
      const s32 common = NetTask_CommonUpdate(g, task);
      if (r == kNetStateStay) r = common;
      if (static_cast<s8>(w->blink) != 0) Net_SendPacket(g, Net_GetMatch(g));
    }
  }

  if (r == kNetStateEnd) {
    Obj_SetState(g, task, OBJ_DYING);
  } else if (r != kNetStateStay) {
    // Set directly, without the old state's leave phase, because an error must not wait for
    // windows to close.
    w->state = kNetStateError;
    w->phase = kNetPhaseEnter;
  }

  if (message == MSG_DRAW25) NetTask_DrawDialog(g, task);
}

GAME_BODY(NetTask_QuitDialogInput, void, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  // An answer takes effect on the dialog one update late. Until then dialog stays set and input
  // stays disabled, so the press that answered the question isn't also seen by the screen
  // underneath.
  if (w->dialog_answered == 1) {
    w->dialog = 0;
    w->dialog_answered = 0;
  }
  if (w->common_suspended == 0) {
    if (w->dialog == 1) {
      // The question is answered through the raw input calls, since normal input is disabled while
      // a dialog is up. Dialog 2 is answered in NetTask_CommonUpdate instead.
      if (Input_IsConfirmPressedRaw(g, 1)) {
        w->dialog_answered = 1;
        // The two calls together go to the quit state at once, without the leave phase of the
        // state that was running.
        Task_SetNextState(g, task, kNetStateQuit);
        Task_EnterState(g, task);
      } else if (Input_IsBackPressedRaw(g, 1)) {
        w->dialog_answered = 1;
      }
    } else {
      GuestFrame frame(g);
      const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, frame.alloc<PadRecord>());
      if (pad->pressed & kPadSquare) w->dialog = 1;
    }
  }
  if (w->dialog != 0) {
    Input_DisableAll(g, g_Input.ptr());
  } else {
    Input_EnableAll(g, g_Input.ptr());
  }
  Mes_SetStateWord16(g, w->dialog != 0);
  Mes_SetStateWord24(g, w->dialog != 0);
}

GAME_BODY(NetTask_CommonUpdate, s32, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  s32 result = 0;
  if (w->common_suspended == 0) {
    const s32 c = NetSession_CheckMembers(g, task);
    // A result of 2 opens the session notice. Anything above it drops an open dialog and is
    // returned less 1 as the error code: 5 gives 4. The handler then enters the error state,
    // unless the state had a result of its own.
    if (c == 2) {
      w->dialog = 2;
    } else if (c > 2) {
      w->dialog = 0;
      w->dialog_answered = 0;
      w->error_code = c - 1;
      result = c - 1;
    }
    if (w->dialog == 2 && Input_IsConfirmPressedRaw(g, 1)) {
      w->dialog_answered = 1;
      Task_SetNextState(g, task, kNetStateQuit);
      Task_EnterState(g, task);
    }
  }
  // Outside the test for suspension, so a notice that is already showing still runs out.
  NetNotice_Update(g, task);
  return result;
}

GAME_BODY(NetTask_DrawDialog, void, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  ObjectP dw = task_object_of(g, *g_NetDialogWnd);
  if (w->dialog != 0) {
    if (!dw) {
      // The window is made on the first draw after dialog is set, and has no parent. While dialog
      // stays set, a window that has gone is made again.
      dw = Menu_OpenChild(g, ObjectP(0), kNetDialogWindowId, -1, -1, 0, 0, 0);
      if (dw) {
        *g_NetDialogWnd = Obj_ToHandle(g, g_ObjectTable.ptr(), dw);
        Menu_SetWindowFlags(g, dw, kDialogWindowFlags);
        Menu_SetWindowFloat(g, dw, 0.0f);
      }
      *g_NetDialogTextPos = 0;
    }
    // The text waits until the window is fully open. Kind 1 draws message 5380 and kind 2 draws
    // 5381.
    if (dw && static_cast<u8>(Menu_GetResult(g, dw)) == kTaskMenuIdle) {
      const s32 text = k_NetDialogTexts[std::min<u32>(w->dialog, 2)];
      // Changing from one dialog to the other while the window is open starts the new text from
      // its beginning.
      if (text != *g_NetDialogLastText) *g_NetDialogTextPos = 0;
      *g_NetDialogLastText = text;
      Gfx_BeginObject(g, g_Gfx.ptr(), k_NetDialogDepth);
      Mes_GetRecordText(g, MesColourPairP(k_NetDialogColours.addr), k_NetDialogMesFile.ptr().begin(), text,
                        kDialogTextX, kDialogTextY, 0, k_NetDialogTextScale, g_NetDialogTextPos.ptr(), 1);
      Gfx_EndObject(g, g_Gfx.ptr());
    }
  } else {
    if (dw) Obj_SetState(g, dw, OBJ_DYING);
    *g_NetDialogTextPos = 0;
  }
}

// ---- the membership notice --------------------------------------------------------------------

GAME_BODY(NetNotice_Update, void, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  const NetMatchP match = Net_GetMatch(g);
  // While the common work is suspended the flag stays set, so a change made in that time is shown
  // once the suspension ends.
  if (w->common_suspended == 0 && (match->flags & NET_LOST_CHANGED)) {
    // A further change during a notice restarts its time and keeps the window.
    if (task_object_of(g, *g_NetNoticeWnd)) {
      *g_NetNoticeTimer = kNoticeFrames;
    } else {
      open_notice(g, task, k_NetNoticeDepth);
    }
    hide_task_window(g, w);
    match->flags = static_cast<u8>(match->flags & ~NET_LOST_CHANGED);
  }
  // Setting the timer to 105 is followed by a decrement in the same call, so it reaches 0 in the
  // 105th and the window is removed in the 106th. From then on the task window is made visible
  // again at each update.
  if (*g_NetNoticeTimer <= 0) {
    if (const ObjectP n = task_object_of(g, *g_NetNoticeWnd)) Obj_SetState(g, n, OBJ_DYING);
    if (const ObjectP tw = task_object_of(g, w->task_window)) {
      Menu_SetWindowFlags(g, tw, kNetWndShown);
      Menu_ClearWindowFlags(g, tw, kNetWndHidden);
    }
  } else {
    *g_NetNoticeTimer -= 1;
  }
}

GAME_BODY(NetNotice_Extend, void, ObjectP task) {
  // Prolongs a running notice but never starts one. A timer of 40 becomes 46.
  if (*g_NetNoticeTimer <= 0) return;
  *g_NetNoticeTimer += kNoticeExtendFrames;
  if (task_object_of(g, *g_NetNoticeWnd)) return;
  // The remaining time is kept and written back after the window is made. open_notice isn't used
  // here, because it would set the timer to the full 105.
  const s32 left = *g_NetNoticeTimer;
  if (const ObjectP n = Menu_OpenChild(g, task, kNetNoticeWindowId, -1, -1, 0, 0, 0)) {
    *g_NetNoticeWnd = Obj_ToHandle(g, g_ObjectTable.ptr(), n);
    Menu_SetWindowFlags(g, n, kNetWndShown);
    Menu_SetWindowFloat(g, n, k_NetNoticeExtendDepth);
  }
  *g_NetNoticeTimer = left;
  hide_task_window(g, net_task_work(task));
}

// ---- connect and disconnect -------------------------------------------------------------------

GAME_BODY(Net_ConnectStep, s32, ObjectP task, u32 group_name) {
  const NetTaskWorkP w = net_task_work(task);
  if (w->request_pending == 0) {
    // An older connection is still up, so the request waits until it has gone.
    if (adhoc_bit(ADHOC_CTL_CONNECTED)) return 0;
    const s32 r = Adhoc_Connect(g, g_NetAdhoc.ptr(), Ptr<const char>(group_name));
    w->request_pending = 1;
    return r < 0 ? r : 0;
  }
  if (adhoc_bit(ADHOC_CTL_CONNECTED)) {
    w->request_pending = 0;
    return 1;
  }
  if (adhoc_bit(ADHOC_CTL_ERROR)) {
    w->request_pending = 0;
    return g_NetAdhoc->error_code;
  }
  return 0;
}

// The counterpart with the same results: 0 to go on calling, 1 when done, otherwise an error code.
// The error bit is tested first here, since a missing connection alone would count as success.
// Without a connection it is done at once.
GAME_BODY(Net_DisconnectStep, s32, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  if (w->request_pending == 0) {
    if (adhoc_bit(ADHOC_CTL_ERROR)) return g_NetAdhoc->error_code;
    if (!adhoc_bit(ADHOC_CTL_CONNECTED)) return 1;
    Adhoc_Disconnect(g, g_NetAdhoc.ptr());
    w->request_pending = 1;
    return 0;
  }
  if (adhoc_bit(ADHOC_CTL_ERROR)) {
    w->request_pending = 0;
    return g_NetAdhoc->error_code;
  }
  if (!adhoc_bit(ADHOC_CTL_CONNECTED)) {
    w->request_pending = 0;
    return 1;
  }
  return 0;
}

// ---- windows by a stored handle -----------------------------------------------------------------

GAME_BODY(NetWnd_OpenOnce, ObjectP, Ptr<u32> handle, ObjectP parent, s32 id, s16 x, s16 y, u32 title, u32 items,
          s8 count) {
  // A handle whose object has gone finds nothing, so a new window is opened. If that fails, null
  // is returned and the stored handle is left as it was.
  if (const ObjectP live = task_object_of(g, *handle)) return live;
  const ObjectP w = Menu_OpenChild(g, parent, id, x, y, title, items, count);
  if (w) *handle = Obj_ToHandle(g, g_ObjectTable.ptr(), w);
  return w;
}

GAME_BODY(NetWnd_OpenTaskWindow, void, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  const ObjectP tw = NetWnd_OpenOnce(g, w.at(&NetTaskWork::task_window), task, kNetTaskWindowId, -1, -1, 0, 0, 0);
  if (!tw) return;
  // A window opened during a membership notice starts hidden. NetNotice_Update shows it when the
  // notice has run out.
  if (*g_NetNoticeTimer >= 1) {
    Menu_ClearWindowFlags(g, tw, kNetWndShown);
    Menu_SetWindowFlags(g, tw, kNetWndHidden);
  } else {
    Menu_SetWindowFlags(g, tw, kNetWndShown);
  }
  Menu_SetWindowFloat(g, tw, k_NetTaskWindowDepth);
}

// Asks the window to close by message, and a dead handle does nothing. The object can live on for
// a while, which is why leave phases check the handle. NetWnd_Destroy marks the object as dying
// without asking.
GAME_BODY(NetWnd_Close, void, u32 handle) {
  if (const ObjectP o = task_object_of(g, handle)) Obj_Notify(g, g_ObjectTable.ptr(), o, MSG_CLOSE, 0);
}

GAME_BODY(NetWnd_Destroy, void, u32 handle) {
  if (const ObjectP o = task_object_of(g, handle)) Obj_SetState(g, o, OBJ_DYING);
}

// True while the window exists and is not idle, so it is false for a window that has settled as
// well as for one that is gone. Use NetWnd_Exists to ask whether there is a window.
GAME_BODY(NetWnd_IsOpen, s32, u32 handle) {
  const ObjectP o = task_object_of(g, handle);
  return o && static_cast<u8>(Menu_GetResult(g, o)) != kTaskMenuIdle;
}

GAME_BODY(NetWnd_Exists, s32, u32 handle) { return task_object_of(g, handle) ? 1 : 0; }

// ---- the work-area flags ----------------------------------------------------------------------

GAME_BODY(NetWnd_Show, void, NetTaskWorkP work) {
  work->common_suspended = 1;
  work->dialog = 0;
  work->dialog_answered = 0;
}
// Lets the common work run again. It leaves dialog as it is.
GAME_BODY(NetWnd_Hide, void, NetTaskWorkP work) {
  work->common_suspended = 0;
  work->dialog_answered = 0;
}
// Raises the quit question, just as the square button does in NetTask_QuitDialogInput.
GAME_BODY(NetWnd_SetDecided, void, NetTaskWorkP work) { work->dialog = 1; }
GAME_BODY(NetWnd_SetConfirmed, void, NetTaskWorkP work) { work->dialog_answered = 1; }
GAME_BODY(NetWnd_IsShown, s32, NetTaskWorkP work) { return work->common_suspended; }
GAME_BODY(NetWnd_IsDecided, s32, NetTaskWorkP work) { return work->dialog; }
GAME_BODY(Net_SetTaskByte71, void, NetTaskWorkP work, u8 value) { work->res_reloaded = value; }
GAME_BODY(Net_GetTaskByte71, s32, NetTaskWorkP work) { return work->res_reloaded; }

// Rebuilds the resource levels from the bottom: back to level 2, the language pack saved as level
// 3, then music and the front end's file on top as level 4. The order matters, because a later
// restore of level 3 must find the language pack but not the front end's file.
GAME_BODY(Net_ReloadFrontEnd, void, ObjectP task) {
  Net_SetTaskByte71(g, net_task_work(task), 1);
  CDI_RestoreLevel(g, g_CDI_Registry.ptr(), 2);
  FrontEnd_LoadLangPack(g);
  CDI_SaveLevel(g, g_CDI_Registry.ptr(), 3);
  CDI_RestoreLevel(g, g_CDI_Registry.ptr(), 3);
  Bgm_LoadWithScreen(g, 0);
  VLM_LoadingScreen_Loop_60Hz(g, k_NetFrontEndFile);
  CDI_SaveLevel(g, g_CDI_Registry.ptr(), 4);
}
