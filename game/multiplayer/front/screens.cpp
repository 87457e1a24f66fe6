// The screens before a match: the entry menu (host, join or leave), the host's recruiting
// screen, the client's host list with its join, and the host search with its no-host notice.
#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/music/music.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_modules.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/message/message_window.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/front/net_task.h"
#include "game/save/save.h"

namespace {

// At 30 updates per second these 1800 updates make a wait of 60 seconds. recruit_wait gives up on
// the update after the 1800th.
constexpr s32 kRecruitFrames = 1800;
constexpr s32 kScreensFramesPerSecond = 30;
constexpr s32 kJoinWaitFrames = 16;
constexpr s32 kSearchFrames = 300;
constexpr s32 kLobbyPort = 80;
constexpr s32 kHostListSpritesResource = 27, kArrowTextureResource = 80;
constexpr s32 kArrowPrev = 20, kArrowNext = 21;
constexpr u32 kPadLeft = 0x80, kPadRight = 0x20;
constexpr u32 kArrowAmbient = 0x7F7F7F7F;
constexpr u32 kSpriteVertexType = 0x12800102;
constexpr s16 kRecruitCountdownX = 344, kRecruitCountdownY = 154;
constexpr u8 kScreensChildChosen = 2, kScreensChildCancelled = 3;

// Message numbers of the help lines.
constexpr s32 kEntryHelpHost = 5135, kEntryHelpJoin = 5136;
constexpr s32 k_RecruitHelp[4] = {5387, 5388, 5379, 5389};
constexpr s32 kNoHostMessage = 5476;

constexpr auto screens_ge_put_word = family_fn<GeOp::PutWord, kGeObjectConv>;
constexpr auto ge_ambient = family_fn<GeOp::EmitAmbientColor, kGeObjectConv>;

// Yields the address of the stored handle, for helpers that may write a new handle into it.
// window() yields the handle's present value. Neither checks k, so it must be a valid index into
// windows.
Ptr<u32> window_slot(NetTaskWorkP w, s32 k) { return w.at(&NetTaskWork::windows).begin() + k; }
u32 window(NetTaskWorkP w, s32 k) { return w->windows[k]; }

bool screens_confirm(Game g) { return Input_IsConfirmPressed(g, 1) != 0; }
bool screens_back(Game g) { return Input_IsBackPressed(g, 1) != 0; }

void show_help(Game g, f32 depth, s32 message, s32 mode) {
  Gfx_BeginObject(g, g_Gfx.ptr(), depth);
  Menu_ShowMesString(g, k_NetScreenMesGroup, message, mode);
  Gfx_EndObject(g, g_Gfx.ptr());
}

void open_lobby_socket(Game g) {
  libc::memset(g, g_NetLobbyRecvBuf.ptr(), 0, sizeof(g_NetLobbyRecvBuf.ptr()[0]) * 8192);
  AdhocPdp_OpenLobby(g, g_NetLobbyPdp.ptr(), kLobbyPort, 0, g_NetLobbyRecvBuf.addr, 8192);
}

Ptr<NetSessionMember> screens_session_member(s32 m) {
  return g_NetSession.ptr().at(&NetSessionInfo::members).begin() + m;
}

// Each member's nickname into the player's 16-byte name record.
void write_player_names(Game g) {
  // The count is held between 1 and kNetMaxPlayers, so the first name is written even when
  // player_count is 0, and a larger count can't run past the player slots. The limit of 16 leaves
  // room for 15 characters and the terminator; a longer nickname is cut.
  const s32 count = std::clamp<s32>(g_NetSession->player_count, 1, kNetMaxPlayers);
  for (s32 m = 0; m < count; ++m)
    libc::snprintf(g, Net_GetPlayerName(g, m), 16, k_NetPlayerNameFormat,
                   screens_session_member(m).at(&NetSessionMember::nickname).addr());
}

// The draw code tests this tag before it reads the data area as a NetAnnounce, because the area
// may not hold an announcement yet.
bool screens_is_announcement(Ptr<u8> at) { return at[0] == 'H' && at[1] == 'O' && at[2] == 'S' && at[3] == 'T'; }

// The recruiting screen's wait without members: the time-out and the countdown beside the list.
void recruit_wait(Game g, ObjectP flow, NetTaskWorkP w) {
  w->step = 0;
  w->timer += 1;
  if (w->timer > kRecruitFrames) {
    Task_SetNextState(g, flow, kNetStateNoticeA);
    NetWnd_Close(g, window(w, 0));
    NetWnd_DestroyStored(g, window_slot(w, 1));
    return;
  }
  // The division rounds down and the added 1 makes the display end on 1 and not on 0. With timer 1
  // it gives 1799 / 30 + 1 = 60; with timer 1771 it gives 29 / 30 + 1 = 1, which stays until timer
  // 1800.
  const s32 seconds = (kRecruitFrames - w->timer) / kScreensFramesPerSecond + 1;
  NetUi_ShowNumberLabel(g, flow, window_slot(w, 1), seconds, kRecruitCountdownX, kRecruitCountdownY, 1);
  const ObjectP list = Obj_FromHandle(g, g_ObjectTable.ptr(), window(w, 0));
  const ObjectP label = Obj_FromHandle(g, g_ObjectTable.ptr(), window(w, 1));
  // The handles are looked up afresh on each call, and the label is placed only while both windows
  // live. It sits 4 to the right of the list with the bottom edges level: a list bottom of 200 and
  // a label height of 20 give y = 180.
  if (list && label) {
    const s32 height = Menu_GetBottomEdge(g, label) - Menu_GetTopEdge(g, label);
    Menu_SetWindowPos(g, label, static_cast<s16>(Menu_GetRightEdge(g, list) + 4),
                      static_cast<s16>(Menu_GetBottomEdge(g, list) - height));
  }
}

void announce(Game g, NetTaskWorkP w) {
  // NetTask_Handler inverts blink before it runs the state, so this sends on every second update.
  // NetTask_Handler sends its match packet on the updates where blink is not zero, so the two
  // kinds of traffic take turns.
  if (w->blink == 0) AdhocPdpBuf_Send(g, g_NetLobbyPdp.ptr(), g_NetAnnounce.addr, sizeof(NetAnnounce), 0);
}

// Back to recruiting from the start question.
void withdraw_start(NetTaskWorkP w) {
  w->phase = 2;
  w->step = 1;
  *g_NetLobbyStarting = 0;
  *g_NetSessionHanded = 0;
  // Worked out again from the member count, because the start question had forced it to 0. A full
  // session stays closed to new clients.
  g_NetAnnounce->open = g_NetSession->player_count < kNetMaxPlayers;
  g_NetAnnounce->starting = 0;
}

// Three join states count as the end of the link to the host. The client's phases 3, 20 and 4 all
// test this and go to phase 5 on it.
bool link_ended() {
  const u32 s = *g_NetJoinState;
  return s == kLobbyLost || s == kLobbyLeft || s == kLobbySessionFixed;
}

}  // namespace

// ---- the entry screen -------------------------------------------------------------------------

GAME_BODY(NetScreen_Entry, s32, ObjectP flow, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(flow);
  if (message == MSG_CHILD_RESULT) {
    if (!argument) return 0;
    // The argument is the address of a result record, with the kind as a 32-bit value at offset 4
    // and the chosen item as a signed 16-bit value at offset 10. A zero argument carries no record
    // and is ignored.
    const u32 kind = ::load<u32>(static_cast<u32>(argument) + 4);
    const s16 item = ::load<s16>(static_cast<u32>(argument) + 10);
    // Item 0 is stored as 1 (host) and item 1 as 2 (join), which leaves 0 to mean that there is no
    // answer yet. Other items are dropped.
    if (kind == kScreensChildChosen && (item == 0 || item == 1)) w->child_result = static_cast<u8>(item + 1);
    if (kind == kScreensChildCancelled) w->child_result = 3;
    return 0;
  }
  if (message == MSG_DRAW25) {
    Gfx_BeginObject(g, g_Gfx.ptr(), k_NetEntryTextDepth);
    MsgText_Draw(g);
    Gfx_EndObject(g, g_Gfx.ptr());
    // step follows the menu cursor and is set in phase 2. With the cursor on neither of the first
    // two items, the join text is passed with mode -1 instead of 1.
    if (w->step == 1 || w->step == 2) {
      show_help(g, k_NetEntryHelpDepth, w->step == 1 ? kEntryHelpHost : kEntryHelpJoin, 1);
    } else {
      show_help(g, k_NetEntryHelpDepth, kEntryHelpJoin, -1);
    }
    return 0;
  }
  if (message != MSG_UPDATE) return 0;
  switch (w->phase) {
    case kNetPhaseEnter:
      // Despite its name this opens no window: it suspends the quit question and the member check
      // in the task's common work while this screen runs.
      NetWnd_Show(g, w);
      Net_SetConfigByte321(g, g_Config.addr, 6);
      // NetTask_Handler sets the byte to 1 at creation, when the resources have just been loaded,
      // so the first visit skips the reload. The reload sets the byte itself, so it isn't repeated
      // on later visits while the byte stays 1.
      if (Net_GetTaskByte71(g, w) != 1) Net_ReloadFrontEnd(g, flow);
      Bgm_PlayFromTable(g, 0);
      NetUi_LoadEmblems(g);
      // Both bytes get 2 if the last choice was to join and 1 otherwise. The choice is still known
      // here because Task_SetNextState clears the two bytes but leaves joining alone.
      w->entry_b65 = w->entry_b66 = w->joining == 1 ? 2 : 1;
      NetWnd_OpenOnce(g, window_slot(w, 0), flow, kNetEntryMenuId, -1, -1, 0, 0, 0);
      w->no_host_count = 0;
      w->timer = 0;
      w->entry_b69 = 0;
      w->entry_b88 = 0;
      // Every visit starts a new session.
      libc::memset(g, g_NetAnnounce.ptr(), 0, sizeof(NetAnnounce));
      libc::memset(g, g_NetSession.ptr(), 0, sizeof(NetSessionInfo));
      w->phase = 18;
      break;
    case 18:
      // NetWnd_IsOpen is true while the window exists but is not idle yet. So this waits until the
      // menu has settled, and it also goes on if the window is gone.
      if (!NetWnd_IsOpen(g, window(w, 0))) w->phase = 2;
      break;
    case 2: {
      const s32 cursor = Menu_GetCursor(g, g_Config.ptr(), kNetEntryMenuId);
      w->step = cursor == 0 ? 1 : cursor == 1 ? 2 : 0;
      // Task_SetNextState clears child_result and moves to the leave phase, so an answer is acted
      // on once.
      if (w->child_result == 1) {
        w->joining = 0;
        Task_SetNextState(g, flow, kNetStateHostConnect);
      } else if (w->child_result == 2) {
        w->joining = 1;
        Task_SetNextState(g, flow, kNetStateClientConnect);
      } else if (w->child_result == 3) {
        Task_SetNextState(g, flow, kNetStateExitMode);
      }
      break;
    }
    case kNetPhaseLeave:
      // This screen sends the menu no close message. It waits until the menu's handle no longer
      // finds an object, so the next state can't open its windows over it.
      if (!NetWnd_Exists(g, window(w, 0))) Task_EnterState(g, flow);
      break;
    default: break;
  }
  return 0;
}

// ---- the host's recruiting screen -----------------------------------------------------------------

GAME_BODY(NetLobby_StopMatching, void) {
  AdhocMatch_Stop(g, g_NetAdhoc.ptr());
  AdhocPdpBuf_Delete(g, g_NetLobbyPdp.ptr());
}

// Phase 18 waits for the list window, phase 2 recruits, phase 3 asks whether to leave and phase 19
// asks whether to start. The answers go out to clients through the open and starting fields of
// g_NetAnnounce, so these must be set before announce() is called in the same update.
GAME_BODY(NetScreen_HostRecruit, s32, ObjectP flow, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(flow);
  if (message == MSG_DRAW25) {
    // step chooses the help line, and the limit of 3 keeps the index inside the four entries.
    show_help(g, k_NetRecruitHelpDepth, k_RecruitHelp[std::min<u8>(w->step, 3)], 1);
    const ObjectP list = Obj_FromHandle(g, g_ObjectTable.ptr(), window(w, 0));
    const s32 result = list ? Menu_GetResult(g, list) : 0;
    // The emblems are drawn for window results 2 to 5. That range includes 3, the value of a
    // window that is fully open and idle.
    if (list && result >= 2 && result <= 5) {
      Gfx_BeginObject(g, g_Gfx.ptr(), k_NetRecruitListDepth);
      NetUi_DrawLobbyEmblems(g, g_NetAnnounce.ptr().at(&NetAnnounce::entries).begin(), g_NetAnnounce->count,
                             NetWnd_IsDecided(g, w));
      Gfx_EndObject(g, g_Gfx.ptr());
    }
    return 0;
  }
  if (message != MSG_UPDATE) return 0;
  const s32 members = g_NetSession->player_count;
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Show(g, w);
      *g_NetJoinState = 0;
      *g_NetLobbyStarting = 0;
      *g_NetSessionHanded = 0;
      w->timer = 0;
      w->step = 0;
      if (const ObjectP list = NetWnd_OpenItemList(g, flow, window_slot(w, 0)))
        Menu_SetWindowFlags(g, list, kNetWndLeaf);
      open_lobby_socket(g);
      w->phase = 18;
      break;
    case 18:
      if (NetWnd_IsOpen(g, window(w, 0))) break;
      // Runs straight on into phase 2, so recruiting begins in the same update in which the list
      // settles.
      w->phase = 2;
      [[fallthrough]];
    case 2: {
      g_NetAnnounce->open = members < kNetMaxPlayers;
      bool started = false;
      if (members > 1) {
        w->step = 1;
        // The wait starts over whenever somebody has joined. If the last member leaves again, the
        // host gets the full 60 seconds and a new countdown label.
        w->timer = 0;
        NetWnd_DestroyStored(g, window_slot(w, 1));
        if (screens_confirm(g)) {
          *g_NetLobbyStarting = 1;
          *g_NetSessionHanded = 0;
          // Closing the session and raising starting together tells clients that no more may join
          // and that the host is about to start. The announce() below sends both at the next
          // sending turn.
          g_NetAnnounce->open = 0;
          g_NetAnnounce->starting = 1;
          w->phase = 19;
          started = true;
        }
      } else {
        recruit_wait(g, flow, w);
      }
      // The phase is tested again because recruit_wait may have timed out and set the leave phase.
      // Without the test a back press in that update would replace it with 3 and cancel the change
      // of state.
      if (!started && w->phase == 2 && screens_back(g)) w->phase = 3;
      announce(g, w);
      break;
    }
    case 3:
      w->step = 2;
      // While the leave question is up, clients are not offered the join. Phase 2 works the value
      // out again if the host stays.
      g_NetAnnounce->open = 0;
      if (screens_confirm(g)) {
        w->step = 0;
        Task_SetNextState(g, flow, kNetStateLeaveGroup);
        NetWnd_Close(g, window(w, 0));
        NetWnd_DestroyStored(g, window_slot(w, 1));
      } else if (screens_back(g)) {
        w->phase = 2;
      } else if (members <= 1) {
        recruit_wait(g, flow, w);
      }
      announce(g, w);
      break;
    case 19:
      w->step = 3;
      g_NetAnnounce->open = 0;
      // A match needs two members, so the question is withdrawn as soon as the count drops below
      // that, before any button is looked at.
      if (members < 2) {
        withdraw_start(w);
      } else if (screens_confirm(g)) {
        *g_NetSessionHanded = 1;
        const s32 count = std::min(members, kNetMaxPlayers);
        // Starts at slot 1 and leaves slot 0 out: with four members the targets are slots 1, 2 and
        // 3. The call that cancels a target also carries the whole g_NetSession as its data, so
        // the session must be complete by now.
        for (s32 m = 1; m < count; ++m)
          AdhocMatch_CancelTarget(g, g_NetAdhoc.ptr(), screens_session_member(m).addr(), sizeof(NetSessionInfo),
                                  g_NetSession.addr);
        NetWnd_Close(g, window(w, 0));
        write_player_names(g);
        Task_SetNextState(g, flow, kNetStateHostStart);
      } else if (screens_back(g)) {
        withdraw_start(w);
      }
      announce(g, w);
      break;
    case kNetPhaseLeave:
      // All ways out of this screen pass through here. The matching and the socket stay up while
      // the list window closes and are ended once, just before the next state is entered.
      if (!NetWnd_Exists(g, window(w, 0))) {
        NetLobby_StopMatching(g);
        Task_EnterState(g, flow);
      }
      break;
    default: break;
  }
  return 0;
}

// ---- the client's host list -------------------------------------------------------------------

GAME_BODY(NetScreen_HostList, s32, ObjectP flow, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(flow);
  const NetHostListP list = g_NetHostList.ptr();
  // The selected host's latest announcement lies in the copy's data area.
  const Ptr<u8> copy = list.at(&NetHostList::selected).at(&NetHostEntry::data).begin();
  const Ptr<NetAnnounce> announcement = copy.as<NetAnnounce>();
  // Set up once, on the first message of whatever kind, so the draw code never meets an unprepared
  // table. The sprites are bound to it at every entry to the screen.
  if (*g_NetHostListSpritesReady == 0) {
    *g_NetHostListSpritesReady = 1;
    ResTable_Init(g, g_NetHostListSprites.ptr());
  }
  if (message == MSG_DRAW25) {
    static constexpr s32 k_HostListHelp[6] = {0, 0, 5392, 5900, 5379, 5400};
    if (w->step >= 1 && w->step <= 5) {
      // At step 1 the line depends on whether the selected host can be joined now, so the first
      // two places of the table are never read.
      const s32 id = w->step == 1 ? (w->request_pending == 1 ? 5390 : 5087) : k_HostListHelp[w->step];
      show_help(g, k_NetHostListHelpDepth, id, 1);
    }
    if (w->phase == 2) {
      Gfx_BeginObject(g, g_Gfx.ptr(), k_NetHostListHelpDepth);
      Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
      Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kArrowTextureResource)), 0);
      ge_ambient(g, ge_current_list(), kArrowAmbient);
      screens_ge_put_word(g, ge_current_list(), kSpriteVertexType);
      // An arrow shows only if there is a host in that direction. With three hosts, cursor 0 gives
      // the next arrow, cursor 1 both and cursor 2 the previous one; a single host gives none.
      if (list->cursor < list->count - 1) Text_SpriteDrawDefault(g, g_NetHostListSprites.ptr(), kArrowNext, -1);
      if (list->cursor > 0) Text_SpriteDrawDefault(g, g_NetHostListSprites.ptr(), kArrowPrev, -1);
      Gfx_EndObject(g, g_Gfx.ptr());
    }
    const ObjectP lw = Obj_FromHandle(g, g_ObjectTable.ptr(), window(w, 0));
    const s32 result = lw ? Menu_GetResult(g, lw) : 0;
    if (lw && result >= 2 && result <= 5 && screens_is_announcement(copy)) {
      Gfx_BeginObject(g, g_Gfx.ptr(), k_NetHostListMembersDepth);
      NetUi_DrawLobbyEmblems(g, announcement.at(&NetAnnounce::entries).begin(), static_cast<s8>(announcement->count),
                             NetWnd_IsDecided(g, w));
      Gfx_EndObject(g, g_Gfx.ptr());
    }
    return 0;
  }
  if (message != MSG_UPDATE) return 0;
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Show(g, w);
      *g_NetJoinState = 0;
      w->step = 0;
      *g_NetLobbyStarting = 0;
      *g_NetSessionHanded = 0;
      ResTable_Bind(g, g_NetHostListSprites.ptr(), Res_GetById(g, kHostListSpritesResource));
      // Without a list to show, the flow goes to the search before the socket or the window has
      // been opened.
      if (!NetBrowse_Build(g, list)) {
        Task_SetNextState(g, flow, kNetStateSearch);
        break;
      }
      open_lobby_socket(g);
      NetBrowse_Read(g, list);
      if (const ObjectP lw = NetWnd_OpenItemList(g, flow, window_slot(w, 0))) Menu_SetWindowFlags(g, lw, kNetWndLeaf);
      w->phase = 18;
      [[fallthrough]];
    case 18:
      if (NetWnd_IsOpen(g, window(w, 0))) break;
      w->phase = 2;
      [[fallthrough]];
    case 2:
      w->step = 1;
      // In this screen the field means that the selected host can be joined. It is worked out anew
      // at each update in phase 2, and both the help line and the confirm test read it.
      // Net_ConnectStep uses the same field for a request under way.
      w->request_pending = 0;
      NetBrowse_Read(g, list);
      // The last host has gone. no_host_count is reset so that the new search gets its full number
      // of tries. The list window is asked to close, and the two others are removed at once.
      if (list->count == 0) {
        Task_SetNextState(g, flow, kNetStateSearch);
        w->step = 0;
        w->no_host_count = 0;
        NetWnd_Close(g, window(w, 0));
        NetWnd_Destroy(g, window(w, 1));
        NetWnd_Destroy(g, window(w, 2));
        break;
      }
      // A host can be joined only while it is open and not starting. The window call may repeat at
      // each update, because a live window is reused.
      if (announcement->open == 1 && announcement->starting == 0) {
        NetWnd_OpenOnce(g, window_slot(w, 1), flow, kNetJoinableWindowId, -1, -1, 0, 0, 0);
        w->request_pending = 1;
      } else {
        NetWnd_Destroy(g, window(w, 1));
      }
      if (w->request_pending == 1 && screens_confirm(g)) {
        *g_NetJoinState = 0;
        // The join state was cleared just before, so that phase 19 can't take an earlier attempt's
        // result for the answer to this one. The local identity goes along as the request's data.
        const s32 r = AdhocMatch_SelectTarget(g, g_NetAdhoc.ptr(), list.addr(), sizeof(NetIdentity),
                                              Net_GetLocalIdentity(g).addr());
        if (r < 0) {
          w->error_code = r;
          Task_SetNextState(g, flow, kNetStateError);
          NetWnd_Close(g, window(w, 0));
        } else {
          w->phase = 19;
        }
        w->timer = 0;
      } else if (screens_back(g)) {
        NetLobby_StopMatching(g);
        Task_SetNextState(g, flow, kNetStateLeaveGroup);
        w->step = 0;
        NetWnd_Close(g, window(w, 0));
        NetWnd_Destroy(g, window(w, 1));
      } else {
        GuestFrame frame(g);
        const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, frame.alloc<PadRecord>());
        // The mask drops buttons that are disabled at the moment. The repeat field is used so that
        // a held button can go on moving through the hosts; left wins if both directions are set.
        const u32 pulses = pad->repeat & Input_GetMask(g, g_Input.ptr());
        if (pulses & kPadLeft) {
          NetBrowse_Prev(g, list);
        } else if (pulses & kPadRight) {
          NetBrowse_Next(g, list);
        }
      }
      break;
    case 19: {
      w->step = 1;
      const s32 r = NetBrowse_Read(g, list);
      w->timer += 1;
      const u32 s = *g_NetJoinState;
      if (s == kLobbyAccepted || s == kLobbyLinked) {
        NetWnd_OpenTaskWindow(g, flow);
        w->phase = 3;
      } else if (s != kLobbyRequestEnded && r == 1 && w->timer < kJoinWaitFrames) {
        NetWnd_Destroy(g, window(w, 1));
      } else {
        *g_NetJoinState = 0;
        w->step = 1;
        w->phase = 2;
      }
      break;
    }
    case 3:
      w->step = 2;
      NetBrowse_Read(g, list);
      // starting is tested before the link. If both change in one update, phase 20 notices the
      // ended link on the next one.
      if (announcement->starting == 1) {
        w->phase = 20;
      } else if (link_ended()) {
        NetWnd_Close(g, window(w, 0));
        NetWnd_Close(g, w->task_window);
        w->phase = 5;
        break;
      } else if (screens_back(g)) {
        w->phase = 4;
        NetWnd_Close(g, w->task_window);
      }
      NetWnd_Destroy(g, window(w, 1));
      NetTask_TickWaitAnim(g, w);
      break;
    case 20:
      w->step = 3;
      NetBrowse_Read(g, list);
      // Tested before the end of the link, because the host hands over the session in the call
      // that cancels the matching. A link that has ended may therefore be part of a normal start,
      // and must not lead to phase 5.
      if (*g_NetSessionHanded == 1) {
        NetLobby_StopMatching(g);
        Task_SetNextState(g, flow, kNetStateClientJoin);
        write_player_names(g);
        NetWnd_Close(g, window(w, 0));
        NetWnd_Close(g, w->task_window);
        break;
      }
      if (link_ended()) {
        NetWnd_Close(g, window(w, 0));
        NetWnd_Close(g, w->task_window);
        w->phase = 5;
        break;
      }
      if (announcement->starting != 0) {
        if (screens_back(g)) {
          w->phase = 4;
          NetWnd_Close(g, w->task_window);
        }
      } else {
        // The host has withdrawn its start, so the client waits again.
        w->phase = 3;
      }
      NetTask_TickWaitAnim(g, w);
      break;
    case 4:
      w->step = 4;
      NetBrowse_Read(g, list);
      // A start still goes through while the leave question is up. The task window was already
      // asked to close on the way into this phase.
      if (*g_NetSessionHanded == 1) {
        // The names are written here as well, as on the way through the start.
        NetLobby_StopMatching(g);
        Task_SetNextState(g, flow, kNetStateClientJoin);
        write_player_names(g);
        NetWnd_Close(g, window(w, 0));
        break;
      }
      if (link_ended()) {
        NetWnd_Close(g, window(w, 0));
        NetWnd_Close(g, w->task_window);
        w->phase = 5;
        break;
      }
      // Here back means stay and confirm means leave. Staying leads to phase 3 even if the host is
      // starting; phase 3 passes on to 20 at its next update.
      if (screens_back(g)) {
        NetWnd_OpenTaskWindow(g, flow);
        w->phase = 3;
      } else if (screens_confirm(g)) {
        NetLobby_StopMatching(g);
        Task_SetNextState(g, flow, kNetStateLeaveGroup);
        NetWnd_Close(g, window(w, 0));
      }
      NetWnd_Destroy(g, window(w, 1));
      NetTask_TickWaitAnim(g, w);
      break;
    case 5:
      w->step = 5;
      // The windows were closed on the way here, so the player's confirm is all that is awaited.
      if (screens_confirm(g)) {
        NetLobby_StopMatching(g);
        Task_SetNextState(g, flow, kNetStateLeaveGroup);
      }
      break;
    case kNetPhaseLeave:
      if (!Obj_FromHandle(g, g_ObjectTable.ptr(), window(w, 0))) Task_EnterState(g, flow);
      break;
    default: break;
  }
  return 0;
}

// ---- the host search ------------------------------------------------------------------------------

GAME_BODY(NetScreen_HostSearch, s32, ObjectP flow, u8 message, s32 argument) {
  if (message != MSG_UPDATE) return 0;
  const NetTaskWorkP w = net_task_work(flow);
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Show(g, w);
      // Entries from an earlier search are dropped, so that a host that has gone away doesn't end
      // this one at once.
      PeerTable_Clear(g, g_NetAdhoc.ptr());
      w->timer = 0;
      NetWnd_OpenTaskWindow(g, flow);
      w->phase = 18;
      [[fallthrough]];
    case 18: {
      PeerTable_Age(g, g_NetAdhoc.ptr());
      const NetHostEntryP hosts = PeerTable_Get(g, g_NetAdhoc.ptr());
      s32 valid = 0;
      for (u32 i = 0; i < kNetHostEntries; ++i) valid += hosts[i].used == 1;
      // Hosts are looked at before the timer, so one that turns up in the last update still
      // counts. The timer starts at 0 and is raised before the comparison, which makes the 300th
      // update without a host the last.
      if (valid > 0) {
        Task_SetNextState(g, flow, kNetStateHostList);
        NetWnd_Close(g, w->task_window);
      } else if (++w->timer >= kSearchFrames) {
        // The no-host screen raises the count at each entry. Counts 0 and 1 lead to that screen,
        // and a third failed search in a row finds 2 and goes to the other notice. The entry menu
        // and an emptied host list set the count back to 0.
        Task_SetNextState(g, flow, w->no_host_count < 2 ? kNetStateNoHost : kNetStateNoticeB);
        NetWnd_Close(g, w->task_window);
      }
      NetTask_TickWaitAnim(g, w);
      break;
    }
    case kNetPhaseLeave:
      if (!Obj_FromHandle(g, g_ObjectTable.ptr(), w->task_window)) Task_EnterState(g, flow);
      break;
    default: break;
  }
  return 0;
}

GAME_BODY(NetScreen_NoHostFound, s32, ObjectP flow, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(flow);
  if (message == MSG_DRAW25) {
    show_help(g, k_NetNoHostDepth, kNoHostMessage, 1);
    return 0;
  }
  if (message != MSG_UPDATE) return 0;
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Show(g, w);
      w->no_host_count = static_cast<s8>(w->no_host_count + 1);
      w->phase = 2;
      break;
    case 2:
      if (screens_back(g)) {
        AdhocMatch_Stop(g, g_NetAdhoc.ptr());
        Task_SetNextState(g, flow, kNetStateLeaveGroup);
      } else if (screens_confirm(g)) {
        Task_SetNextState(g, flow, kNetStateDisconnect);
      }
      break;
    // This screen opens no window, so there is nothing to wait for and the next state is entered
    // at once.
    case kNetPhaseLeave: Task_EnterState(g, flow); break;
    default: break;
  }
  return 0;
}

// Ties the bodies to the addresses held in k_NetTaskStates, the table through which
// NetTask_Handler calls the current state.
GAME_BODY_AT_WORD(NetScreen_Entry, k_NetTaskStates[kNetStateEntry].addr());
GAME_BODY_AT_WORD(NetScreen_HostRecruit, k_NetTaskStates[kNetStateRecruit].addr());
GAME_BODY_AT_WORD(NetScreen_HostList, k_NetTaskStates[kNetStateHostList].addr());
GAME_BODY_AT_WORD(NetScreen_HostSearch, k_NetTaskStates[kNetStateSearch].addr());
GAME_BODY_AT_WORD(NetScreen_NoHostFound, k_NetTaskStates[kNetStateNoHost].addr());
