/*
 * Replaces the services around the multiplayer task with fakes, so that its states and screens run
 * against a small model of windows, buttons and messages. Opening a menu window adds an entry to
 * windows, and the object, message and menu fakes look up or change that same entry. Tests set the
 * buttons, window results and failure switch, enter a state, and then read what was opened, closed
 * or shown. SetUp must run before enter, because it also fills the state table the task runs from.
 */
#include "tests/game/multiplayer/net_task_fixture.h"

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/navigation/session.h"
#include "game/flow/loading/loading.h"
#include "game/flow/music/music.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/message/message.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/text/sprite_text.h"
#include "game/mission/mission.h"
#include "game/multiplayer/net_session.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/replay/replay_record.h"
#include "game/replay/track_recorder.h"
#include "game/save/save.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"

namespace net_test {

void NetTaskTest::SetUp() {
  NetTest::SetUp();
  // Objects: the task lives; a window lives until it is closed or set dying.
  m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 handle) -> ObjectP {
    // The handle just below the base is kept for the task, and windows count up from the base, so
    // the two cannot collide. A closed window's handle gives a null object, as a stale handle
    // should for the task's checks.
    if (handle == kNetTaskHandleBase - 1) return task();
    Window* w = window_of(handle);
    return ObjectP(w && w->alive ? w->object : 0);
  });
  // The reverse lookup does not test alive, so a closed window still gives its old handle. An
  // object that is neither the task nor a window gives 0.
  m.fake(Obj_ToHandle, [this](Game, ObjMgrP, ObjectP o) -> u32 {
    if (o == task()) return kNetTaskHandleBase - 1;
    for (auto& [h, w] : windows)
      if (w.object == o.addr()) return h;
    return 0;
  });
  // Killing the task is only counted, and its handle keeps resolving afterwards, so a test can
  // still inspect the task. A window reacts to OBJ_DYING and ignores other states.
  m.fake(Obj_SetState, [this](Game, ObjectP o, u8 state) {
    if (o == task()) {
      if (state == OBJ_DYING) ++task_dying;
      return;
    }
    for (auto& [h, w] : windows)
      if (w.object == o.addr() && state == OBJ_DYING) w.alive = false;
  });
  // Shared by both message routes below, so a window closes the same way whichever one the code
  // uses. The fakes hold copies of it because this local ends with SetUp.
  const auto close = [this](ObjectP o, u8 msg) {
    for (auto& [h, w] : windows)
      if (w.object == o.addr() && msg == MSG_CLOSE) w.alive = false;
  };
  m.fake(Obj_Notify, [close](Game, ObjMgrP, ObjectP o, u8 msg, u32) -> s32 {
    close(o, msg);
    return 0;
  });
  m.fake(VLM_Obj_SendMessage, [close](Game, ObjMgrP, ObjectP o, u8 msg, u32) { close(o, msg); });
  // With windows_fail set, nothing is recorded and the caller gets a null object, which exercises
  // its path for a window that could not open.
  m.fake(Menu_OpenChild, [this](Game, ObjectP, s32 id, s16 x, s16 y, u32 title, u32, s8) -> ObjectP {
    if (windows_fail) return ObjectP(0);
    const u32 h = open_window(id);
    windows[h].title = title;
    windows[h].x = x;
    windows[h].y = y;
    return ObjectP(windows[h].object);
  });
  // These windows come without a menu id and are stored under -1.
  m.fake(Menu_CreateWindowEx, [this](Game, ObjectP, u32, s16, s16, u32, u8) -> ObjectP {
    if (windows_fail) return ObjectP(0);
    return ObjectP(windows[open_window(-1)].object);
  });
  // Finds a window by its object, closed ones included, so a result can still be read after the
  // window closes. Unknown objects give null, which the fakes below turn into a neutral value or
  // no action.
  const auto find = [this](ObjectP o) -> Window* {
    for (auto& [h, w] : windows)
      if (w.object == o.addr()) return &w;
    return nullptr;
  };
  m.fake(Menu_GetResult, [find](Game, ObjectP o) -> s8 { return find(o) ? find(o)->result : 0; });
  m.fake(Menu_SetWindowFlags, [find](Game, ObjectP o, u32 bits) {
    if (Window* w = find(o)) w->flags |= bits;
  });
  // Clears only the given bits: flags 5 with bits 1 leaves 4.
  m.fake(Menu_ClearWindowFlags, [find](Game, ObjectP o, u32 bits) {
    if (Window* w = find(o)) w->flags &= ~bits;
  });
  m.fake(Menu_SetWindowFloat);
  m.fake(Menu_GetWindowId, [find](Game, ObjectP o) -> s16 { return static_cast<s16>(find(o) ? find(o)->id : -1); });
  m.fake(Menu_GetRightEdge);
  m.fake(Menu_GetBottomEdge);
  m.fake(Menu_GetTopEdge);
  m.fake(Menu_SetWindowPos);
  // Keeps number and mode of each message in order, leaving the text pointer aside.
  m.fake(Menu_ShowMesString,
         [this](Game, Ptr<const char>, s32 number, s32 mode) { messages.emplace_back(number, mode); });
  m.fake(Menu_OverlaySetMode);
  m.fake(Menu_GetCursor);
  m.fake(Mes_GetRecordText);
  m.fake(Mes_SetStateWord16);
  m.fake(Mes_SetStateWord24);
  m.fake(MsgText_Draw);
  m.fake(Text_SpriteDraw);
  m.fake(Text_SpriteDrawDefault);

  // Buttons.
  m.fake(Input_IsConfirmPressed, [this](Game, s32) -> s32 { return confirm; });
  // The button fakes read the members at each call, so a test can press or release between steps
  // without installing them again.
  m.fake(Input_IsConfirmPressedRaw, [this](Game, s32) -> s32 { return confirm; });
  m.fake(Input_IsBackPressed, [this](Game, s32) -> s32 { return back; });
  m.fake(Input_IsBackPressedRaw, [this](Game, s32) -> s32 { return back; });
  // Only pressed and repeat are written; other fields of the record keep what the caller had
  // there.
  m.fake(Input_GetPadRecord, [this](Game, InputStateP, s32, s32, PadRecordP out) -> PadRecordP {
    out->pressed = pressed;
    out->repeat = pressed;
    return out;
  });
  // All bits set, so no button is masked out.
  m.fake(Input_GetMask, [](Game, InputStateP) -> u32 { return 0xFFFFFFFF; });
  m.fake(Input_DisableAll);
  m.fake(Input_EnableAll);

  // Resources, music, drawing, the match's and the replay's services.
  m.fake(Config_SetPlayMode);
  m.fake(Config_SetFlag336);
  m.fake(CDI_RestoreLevel);
  m.fake(CDI_SaveLevel);
  m.fake(VLM_LoadingScreen_Loop_60Hz);
  m.fake(Res_GetById);
  m.fake(ResTable_Init);
  m.fake(ResTable_Bind);
  m.fake(Bgm_LoadWithScreen);
  m.fake(Bgm_PlayFromTable);
  m.fake(Bgm_Resume);
  m.fake(FrontEnd_LoadLangPack);
  m.fake(Gfx_BeginObject);
  m.fake(Gfx_EndObject);
  m.fake(Gfx_BindTexture);
  m.fake(Gfx_ApplyMaterial);
  m.fake(Fade_Start);
  m.fake(Snd_StopAll);
  m.fake(Obj_SetRunMode);
  m.fake(Obj_GetRunMode);
  m.fake(Obj_KillList);
  m.fake(Replay_IsPlaying);
  m.fake(Replay_IsFinished);
  m.fake(Replay_DrawOverlay);
  m.fake(Replay_EndRecording);
  m.fake(TrackRec_UpdateProxies);
  m.fake(TrackRec_DestroyProxies);
  m.fake(TrackRec_ClearFlag7384);
  m.fake(NetSync_StopSendThread);
  m.fake(NetMatch_CloseEndWindow);
  m.fake(MMES_String);

  // A test that wants the real clock and network control must clear scripted_platform before this
  // SetUp runs, as it is read only here.
  if (scripted_platform) {
    m.fake(os::sceKernelGetSystemTimeLow);
    // The control service: connect and disconnect only ask; the test sets the events.
    m.fake(Adhoc_Connect, [](Game, NetAdhocStateP, Ptr<const char>) -> s32 { return 1; });
    // A result of 1 only accepts the request. No disconnect event follows until the test sets one,
    // so the waiting steps can be checked separately.
    m.fake(Adhoc_Disconnect, [](Game, NetAdhocStateP) -> s32 { return 1; });
    m.fake(Adhoc_Init);
    m.fake(Adhoc_Term);
    m.fake(AdhocMatch_Start);
    m.fake(AdhocMatch_Stop);
    m.fake(AdhocMatch_SelectTarget);
    m.fake(AdhocMatch_CancelTarget);
  }

  // The game's state table: the states at the numbers they pass.
  const std::pair<u8, u32> states[] = {
      {kNetStateStart, provisional::NetState_StartAdhoc},
      {kNetStateLeaveGroup, provisional::NetState_LeaveGroup},
      {kNetStateExitMode, provisional::NetState_ExitMode},
      {kNetStateHostConnect, provisional::NetState_HostConnect},
      {kNetStateClientConnect, provisional::NetState_ClientConnect},
      {kNetStateHostStart, provisional::NetState_HostStartMatch},
      {kNetStateClientJoin, provisional::NetState_ClientJoinMatch},
      {kNetStateExchange, provisional::NetState_ExchangeAircraft},
      {kNetStateEntry, provisional::NetScreen_Entry},
      {kNetStateRecruit, provisional::NetScreen_HostRecruit},
      {kNetStateHostList, provisional::NetScreen_HostList},
      {kNetStateSearch, provisional::NetScreen_HostSearch},
      {kNetStateNoHost, provisional::NetScreen_NoHostFound},
      {kNetStateNoticeA, provisional::NetState_StopNoticeA},
      {kNetStateNoticeB, provisional::NetState_StopNoticeB},
      {kNetStateDisconnect, provisional::NetState_Disconnect},
  };
  // Entries are 4 bytes wide and indexed by state number, so state 3 would sit at offset 12. Only
  // the states listed above are written.
  for (const auto& [n, fn] : states) m.poke<u32>(k_NetTaskStates.addr + 4 * n, fn);
  m.poke<u32>(task().addr() + 20, 1);  // the task's serial
}

// The state number goes into the work area first, because the entry call takes no state argument.
void NetTaskTest::enter(u8 state) {
  work()->next_state = state;
  Task_EnterState(g(), task());
}

// The handle and object address come from the number of windows so far: the third has n = 2,
// handle base + 2 and object base + 640. This stays unique because closing only clears alive;
// erasing an entry would make a later window reuse a live handle.
u32 NetTaskTest::open_window(s32 id) {
  const u32 n = static_cast<u32>(windows.size());
  const u32 h = kNetTaskHandleBase + n;
  Window w;
  w.id = id;
  w.object = kNetTaskWindowBase + 320 * n;
  windows[h] = w;
  opened.push_back(id);
  return h;
}

// Uses find rather than indexing, since indexing an unknown handle would insert an empty window
// and shift the numbers of later ones.
NetTaskTest::Window* NetTaskTest::window_of(u32 handle) {
  auto it = windows.find(handle);
  return it == windows.end() ? nullptr : &it->second;
}

// Returns the last match in the container's order, open or closed, or null if no window has the
// id.
NetTaskTest::Window* NetTaskTest::window_with_id(s32 id) {
  Window* last = nullptr;
  for (auto& [h, w] : windows)
    if (w.id == id) last = &w;
  return last;
}

// Counts from the opening history, so closed windows are included and openings refused by
// windows_fail are not.
s32 NetTaskTest::windows_opened(s32 id) const { return static_cast<s32>(std::count(opened.begin(), opened.end(), id)); }

}  // namespace net_test
