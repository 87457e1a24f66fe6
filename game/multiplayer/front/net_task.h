// The multiplayer task: one game object runs the whole multiplayer mode. Each screen is a state
// of the task, a function of the game's state table that the task's handler calls with every
// message; around it the handler runs the common per-frame work (the quit question, the
// session check, the membership notice, the send tick). Here too the window helpers the states
// share, the connection states (start, connect, the handshake into the match group, the
// aircraft exchange, leaving), the screen widgets (member rows, emblems, countdown labels, the
// slot grid, reply checks), the entry, recruiting, host list and search screens, and the
// match exit, disconnect and notice screens.
//
//   task.cpp          the handler, the state protocol, the dialog, the notice, the window
//                     helpers, the connect and disconnect steps, the front-end reload
//   connect.cpp       creation and the connection states
//   widgets.cpp       the screen widgets
//   screens.cpp       entry, recruiting, host list, search and no-host screens
//   exit_screens.cpp  match exit, disconnect and notice screens
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/flow/respack/respack.h"
#include "game/layer/game.h"
#include "game/layer/provisional/mp_task.h"
#include "game/layer/provisional/replay_recording.h"
#include "game/menu/window/window.h"
#include "game/multiplayer/front/lobby.h"
#include "game/multiplayer/net/net_blocks.h"
#include "game/replay/replay_playback.h"
#include "game/replay/track_playback.h"

// ---- the task's work area -------------------------------------------------------------------

// The class work area (object +224) that every state shares. A screen may use any byte not
// named here for its own fields.
struct GUEST_RECORD NetTaskWork {
  s32 error_code;       // +0  shown by the error state: a negative ad-hoc error, or 2 / 3
  s32 timer;            // +4  frame counter of the current phase
  u8 _8[4];             //
  u8 state;             // +12 index into the state table
  u8 next_state;        // +13 0 leaves the multiplayer mode
  u8 phase;             // +14 0..43; 1 just entered, 43 leaving
  u8 blink;             // +15 inverted on every update
  u8 request_pending;   // +16 a connect or disconnect request is outstanding; screens: joinable
  u8 step;              // +17 handshake progress; screens: the help line
  s16 wait_anim;        // +18 0..127
  u32 windows[5];       // +20 the screens' window handles (+20 .. +36)
  u32 task_window;      // +40 window 71
  u8 _44[20];           //
  u8 child_result;      // +64 the child window's result as the state records it (+64..+67 cleared
  u8 entry_b65;         // +65  together by Task_SetNextState)
  u8 entry_b66;         // +66
  u8 entry_b67;         // +67
  u8 joining;           // +68 1 when the player chose to join
  u8 entry_b69;         // +69
  u8 _70;               //
  u8 res_reloaded;      // +71 the multiplayer screens' resources are loaded
  u8 _72[2];            //
  s8 no_host_count;     // +74 how often the no-host notice has shown
  u8 _75[10];           //
  u8 dialog;            // +85 0 none, 1 quit question, 2 session notice
  u8 dialog_answered;   // +86 closed at the next update
  u8 common_suspended;  // +87 the task shows its own window: no quit question, check or notice
  u8 entry_b88;         // +88
  u8 _89[7];            //
};
GUEST_LAYOUT(NetTaskWork, 96, (error_code, 0), (timer, 4), (state, 12), (next_state, 13), (phase, 14), (blink, 15),
             (request_pending, 16), (step, 17), (wait_anim, 18), (windows, 20), (task_window, 40), (child_result, 64),
             (entry_b65, 65), (entry_b66, 66), (entry_b67, 67), (joining, 68), (entry_b69, 69), (res_reloaded, 71),
             (no_host_count, 74), (dialog, 85), (dialog_answered, 86), (common_suspended, 87), (entry_b88, 88));
using NetTaskWorkP = Ptr<NetTaskWork>;

inline NetTaskWorkP net_task_work(ObjectP task) { return task.at(&GameObject::work).as<NetTaskWork>(); }

// Phases every state shares.
inline constexpr u8 kNetPhaseEnter = 1;
inline constexpr u8 kNetPhaseLeave = 43;

// State results.
inline constexpr s32 kNetStateStay = 0, kNetStateEnd = 1;

// State numbers the states pass.
enum NetTaskState : u8 {
  kNetStateLeaveMode = 0,  // as a next state: the mode ends
  kNetStateStart = 1,
  kNetStateLeaveGroup = 2,
  kNetStateExitMode = 3,
  kNetStateHostConnect = 4,
  kNetStateClientConnect = 5,
  kNetStateHostStart = 6,
  kNetStateClientJoin = 7,
  kNetStateExchange = 8,
  kNetStateEntry = 9,
  kNetStateRecruit = 10,
  kNetStateHostList = 11,
  kNetStateSearch = 12,
  kNetStateNoHost = 13,
  kNetStateNoticeA = 14,
  kNetStateNoticeB = 15,
  kNetStateDisconnect = 16,
  kNetStateHostSetup = 17,
  kNetStateClientSetup = 18,
  kNetStateError = 51,
  kNetStateQuit = 52,
};
inline constexpr u32 kNetTaskStateCount = 53;

// The game's codes in error_code besides the ad-hoc errors.
inline constexpr s32 kNetErrorHostLostPlayers = 2, kNetErrorClientLostHost = 3;

// Window ids of the window table.
inline constexpr s32 kNetDialogWindowId = 4, kNetEntryMenuId = 69, kNetExitErrorWindowId = 70, kNetTaskWindowId = 71,
                     kNetMemberListId = 73, kNetJoinableWindowId = 74, kNetSlotWindowId = 100, kNetNoticeWindowId = 198;

// Window flags.
inline constexpr u32 kNetWndShown = 0x20000, kNetWndHidden = 0x8000, kNetWndLeaf = 0x7000000;

// The state functions: (task, message, argument) -> 0 stay, 1 end, other an error code.
using NetStateSig = s32(ObjectP task, u8 message, s32 argument);
#define NET_STATE_FN(name) GAME_FN(provisional::name, name, s32, ObjectP task, u8 message, s32 argument)

// ---- the game's data ----------------------------------------------------------------------

GUEST_VAR(0x08a59cc8, u32[kNetTaskStateCount], k_NetTaskStates);
// The session check of states 17..30: a jump table over three checks.
GUEST_VAR(0x08a4894c, u32[14], k_NetSessionCheckTable);
IMAGE_STRING(0x08a485b8, k_NetTaskResourceFile);
IMAGE_STRING(0x08a48740, k_NetGroupNameFormat);
IMAGE_STRING(0x08a48944, k_NetFrontEndFile);
IMAGE_STRING(0x08a48984, k_NetScreenMesGroup);
IMAGE_CONST(0x08a48990, f32, k_NetEntryTextDepth);
IMAGE_CONST(0x08a48994, f32, k_NetEntryHelpDepth);
IMAGE_STRING(0x08a48998, k_NetPlayerNameFormat);
IMAGE_CONST(0x08a489a0, f32, k_NetRecruitHelpDepth);
IMAGE_CONST(0x08a489a4, f32, k_NetRecruitListDepth);
IMAGE_CONST(0x08a48a58, f32, k_NetHostListHelpDepth);
IMAGE_CONST(0x08a48a5c, f32, k_NetHostListMembersDepth);
IMAGE_CONST(0x08a48b28, f32, k_NetNoHostDepth);

// ---- globals ------------------------------------------------------------------------------

GUEST_VAR(provisional::g_NetDialogWnd, u32, g_NetDialogWnd);
GUEST_VAR(provisional::g_NetDialogTextPos, s16, g_NetDialogTextPos);
GUEST_VAR(provisional::g_NetDialogLastText, s32, g_NetDialogLastText);
GUEST_VAR(provisional::g_NetNoticeTimer, s32, g_NetNoticeTimer);
GUEST_VAR(provisional::g_NetNoticeWnd, u32, g_NetNoticeWnd);
GUEST_VAR(provisional::k_NetDialogMesFile, char[32], k_NetDialogMesFile);
GUEST_VAR(provisional::k_NetDialogColours, u32[2], k_NetDialogColours);

// The widgets.
GUEST_VAR(provisional::g_NetListItems, WndItemRow[8], g_NetListItems);
GUEST_VAR(provisional::g_NetListItemTemplate, WndItemRow, g_NetListItemTemplate);
GUEST_VAR(provisional::g_NetRowText, char[4][32], g_NetRowText);
GUEST_VAR(provisional::g_NetRowTextPtr, u32[4], g_NetRowTextPtr);
GUEST_VAR(provisional::g_NetLabelText, char[12], g_NetLabelText);
GUEST_VAR(provisional::g_NetReplyOk, u8[4], g_NetReplyOk);
GUEST_VAR(provisional::g_NetReplyLate, u8[4], g_NetReplyLate);
GUEST_VAR(provisional::k_NetSlotGridTemplate, WndItemRow, k_NetSlotGridTemplate);
GUEST_VAR(provisional::k_NetHostRowFormat, char[32], k_NetHostRowFormat);
GUEST_VAR(provisional::k_NetMemberRowFormat, char[32], k_NetMemberRowFormat);
GUEST_VAR(provisional::k_NetLabelFormatUnit, char[32], k_NetLabelFormatUnit);
GUEST_VAR(provisional::k_NetLabelFormatPlain, char[32], k_NetLabelFormatPlain);
GUEST_VAR(0x08a59f10, WndItemRow[8][4], g_NetSlotGridItems);
GUEST_VAR(0x08aa6984, u32[8], g_NetSlotGridWnd);
GUEST_VAR_ALIAS(g_NetSlotGridWnd, g_NetPanels);
GUEST_VAR(0x08aa69a4, u32[8], g_NetSlotGridWnd2);
GUEST_VAR(0x08aa6d54, ResPackView, g_NetEmblemPack);
GUEST_VAR(0x08aa6d78, s16, g_NetEmblemTexture);
GUEST_VAR(0x08aa8f60, u8, g_NetHostListSpritesReady);
GUEST_VAR(0x08aa9054, ResPackView, g_NetHostListSprites);

// The exit screens.
GUEST_VAR(provisional::g_NetExitErrWnd, u32, g_NetExitErrWnd);
GUEST_VAR(provisional::k_NetExitMesGroup, char[32], k_NetExitMesGroup);
GUEST_VAR(provisional::k_NetNoticeMesGroup, char[32], k_NetNoticeMesGroup);

// ---- the task framework -------------------------------------------------------------------

GAME_FN(provisional::Task_SetNextState, Task_SetNextState, void, ObjectP task, u8 next);
GAME_FN(provisional::Task_EnterState, Task_EnterState, void, ObjectP task);
GAME_FN(provisional::NetTask_Handler, NetTask_Handler, void, ObjectP task, u8 message, u32 argument);
GAME_REACHED_BY_ADDRESS(NetTask_Handler);
GAME_FN(provisional::NetTask_QuitDialogInput, NetTask_QuitDialogInput, void, ObjectP task);
GAME_FN(provisional::NetTask_CommonUpdate, NetTask_CommonUpdate, s32, ObjectP task);
GAME_FN(provisional::NetTask_DrawDialog, NetTask_DrawDialog, void, ObjectP task);
GAME_FN(provisional::NetTask_TickWaitAnim, NetTask_TickWaitAnim, void, NetTaskWorkP work);
GAME_ALIAS(NetTask_TickWaitAnim, NetTask_TickBlink);
GAME_FN(provisional::NetNotice_Update, NetNotice_Update, void, ObjectP task);
GAME_FN(provisional::NetNotice_Extend, NetNotice_Extend, void, ObjectP task);
// One step of joining the named group (0: the default) or of leaving it: 1 done, 0 waiting,
// or the ad-hoc error.
GAME_FN(provisional::Net_ConnectStep, Net_ConnectStep, s32, ObjectP task, u32 group_name);
GAME_FN(provisional::Net_DisconnectStep, Net_DisconnectStep, s32, ObjectP task);

// Windows by a stored handle.
GAME_FN(provisional::NetWnd_OpenOnce, NetWnd_OpenOnce, ObjectP, Ptr<u32> handle, ObjectP parent, s32 id, s16 x, s16 y,
        u32 title, u32 items, s8 count);
GAME_FN(provisional::NetWnd_OpenTaskWindow, NetWnd_OpenTaskWindow, void, ObjectP task);
GAME_FN(provisional::NetWnd_Close, NetWnd_Close, void, u32 handle);
GAME_FN(provisional::NetWnd_Destroy, NetWnd_Destroy, void, u32 handle);
GAME_ALIAS(NetWnd_Destroy, NetWnd_Dismiss);
GAME_FN(provisional::NetWnd_IsOpen, NetWnd_IsOpen, s32, u32 handle);
GAME_FN(provisional::NetWnd_Exists, NetWnd_Exists, s32, u32 handle);

// The work-area flags of the prompt and the task's own window.
GAME_FN(provisional::NetWnd_Show, NetWnd_Show, void, NetTaskWorkP work);
GAME_FN(provisional::NetWnd_Hide, NetWnd_Hide, void, NetTaskWorkP work);
GAME_FN(provisional::NetWnd_SetDecided, NetWnd_SetDecided, void, NetTaskWorkP work);
GAME_FN(provisional::NetWnd_SetConfirmed, NetWnd_SetConfirmed, void, NetTaskWorkP work);
GAME_FN(provisional::NetWnd_IsShown, NetWnd_IsShown, s32, NetTaskWorkP work);
GAME_FN(provisional::NetWnd_IsDecided, NetWnd_IsDecided, s32, NetTaskWorkP work);
GAME_ALIAS(NetWnd_SetDecided, NetTask_OpenQuitDialog);
GAME_ALIAS(NetWnd_SetConfirmed, NetTask_AnswerDialog);
GAME_ALIAS(NetWnd_IsShown, NetTask_IsSuspended);
GAME_FN(provisional::Net_SetTaskByte71, Net_SetTaskByte71, void, NetTaskWorkP work, u8 value);
GAME_FN(provisional::Net_GetTaskByte71, Net_GetTaskByte71, s32, NetTaskWorkP work);
GAME_FN(provisional::Net_ReloadFrontEnd, Net_ReloadFrontEnd, void, ObjectP task);

// ---- the connection states ------------------------------------------------------------------

NET_STATE_FN(NetState_StartAdhoc);
NET_STATE_FN(NetState_HostConnect);
NET_STATE_FN(NetState_ClientConnect);
NET_STATE_FN(NetState_HostStartMatch);
NET_STATE_FN(NetState_ClientJoinMatch);
NET_STATE_FN(NetState_ExchangeAircraft);
NET_STATE_FN(NetState_LeaveGroup);
NET_STATE_FN(NetState_ExitMode);
// The host's session and announcement with itself as member 0, and the match group's name.
GAME_FN(provisional::Net_HostBuildSession, Net_HostBuildSession, void, u32 mac);
GAME_ALIAS(Net_HostBuildSession, Net_HostCreateSession);

// ---- the widgets ----------------------------------------------------------------------------

// The member list window (73) with g_NetListItems, opened once into *handle.
GAME_FN(provisional::NetWnd_OpenItemList, NetWnd_OpenItemList, ObjectP, ObjectP parent, Ptr<u32> handle);
GAME_FN(provisional::NetUi_FillSessionRows, NetUi_FillSessionRows, void);
GAME_FN(provisional::NetUi_LoadEmblems, NetUi_LoadEmblems, void);
GAME_ALIAS(NetUi_LoadEmblems, NetRes_BindEntryTextures);
GAME_FN(provisional::NetUi_DrawLobbyEmblems, NetUi_DrawLobbyEmblems, void, Ptr<NetAnnounceEntry> members, s32 count,
        s32 dim);
GAME_ALIAS(NetUi_DrawLobbyEmblems, NetUi_DrawMemberList);
GAME_FN(provisional::NetUi_DrawPlayerList, NetUi_DrawPlayerList, void, s32 fade);
GAME_FN(provisional::NetUi_ShowNumberLabel, NetUi_ShowNumberLabel, void, ObjectP parent, Ptr<u32> handle, s32 value,
        s16 x, s16 y, s32 unit);
GAME_ALIAS(NetUi_ShowNumberLabel, NetCountdown_Show);
GAME_FN(provisional::NetUi_ShowCountdown, NetUi_ShowCountdown, void, ObjectP parent, Ptr<u32> handle, s32 frames);
GAME_ALIAS(NetUi_ShowCountdown, NetPanel_ShowCountdown);
GAME_FN(provisional::NetWnd_DestroyStored, NetWnd_DestroyStored, void, Ptr<u32> handle);
GAME_ALIAS(NetWnd_DestroyStored, NetPanel_HideCountdown);
// The eight slot windows (one row of four without teams) titled by titles[k].
GAME_FN(provisional::NetUi_OpenSlotGrid, NetUi_OpenSlotGrid, void, ObjectP parent, Ptr<u32> titles);
GAME_ALIAS(NetUi_OpenSlotGrid, NetPanel_OpenAll);
GAME_FN(provisional::NetUi_CloseSlotGrid, NetUi_CloseSlotGrid, void);
GAME_ALIAS(NetUi_CloseSlotGrid, NetPanel_CloseAll);
GAME_FN(provisional::NetUi_IsSlotGridDone, NetUi_IsSlotGridDone, s32);
GAME_ALIAS(NetUi_IsSlotGridDone, NetMes_IsIdle);
GAME_FN(provisional::NetReply_ClearFlags, NetReply_ClearFlags, void);
// Host: -1 every client late, 1 all answered, 2 a refusal, 0 waiting.
GAME_FN(provisional::NetReply_Evaluate, NetReply_Evaluate, s32, u8 kind);
// Client: the host's fresh kind (128 read as 0), -1 silent too long, else 0.
GAME_FN(provisional::NetReply_HostStatus, NetReply_HostStatus, s32);
GAME_FN(provisional::NetSession_MarkDropped, NetSession_MarkDropped, s32);
GAME_FN(provisional::NetSession_CheckMembers, NetSession_CheckMembers, s32, ObjectP task);
GAME_FN(provisional::NetSlots_ClearEntry, NetSlots_ClearEntry, void, Ptr<u8> entry);
GAME_ALIAS(NetSlots_ClearEntry, NetLock_Reset);
GAME_ALIAS(NetSlots_ClearEntry, AircraftSel_FreeSlot);
// Start-up and exit of the emblem view: (1, 0xFFFF) initialises, (0, 0xFFFF) destroys.
GAME_FN(provisional::NetUi_StaticInit, NetUi_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::NetUi_GlobalCtor, NetUi_GlobalCtor, void);
GAME_FN(provisional::NetUi_GlobalDtor, NetUi_GlobalDtor, void);

// ---- the screens ----------------------------------------------------------------------------

NET_STATE_FN(NetScreen_Entry);
NET_STATE_FN(NetScreen_HostRecruit);
NET_STATE_FN(NetScreen_HostList);
NET_STATE_FN(NetScreen_HostSearch);
NET_STATE_FN(NetScreen_NoHostFound);
// Stops the matching and deletes the lobby socket.
GAME_FN(provisional::NetLobby_StopMatching, NetLobby_StopMatching, void);

NET_STATE_FN(NetState_HostExitMatch);
NET_STATE_FN(NetState_ClientExitMatch);
NET_STATE_FN(NetState_Disconnect);
NET_STATE_FN(NetState_StopNoticeA);
NET_STATE_FN(NetState_StopNoticeB);

// ---- what the task calls of modules written elsewhere ---------------------------------------

// The match's send thread stops.
GAME_FN(provisional::NetSync_StopSendThread, NetSync_StopSendThread, s32);
// The end-of-match window (the task's object slot 3) closes, and the menu-open flag clears.
GAME_FN(provisional::NetMatch_CloseEndWindow, NetMatch_CloseEndWindow, void, ObjectP task);
// Replay playback (finished, and its overlay: game/replay/replay_playback.h); the playback
// proxies: game/replay/track_playback.h.
