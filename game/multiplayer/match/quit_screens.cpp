// The quit screens of an abandoned match: the clients keep the state exchange going for a moment
// and acknowledge the quit with status 171 in every datagram; the host waits until every
// connected client shows it. Then both close the in-match menu, stop sending, end the round and
// go back to the multiplayer menu once the music has stopped.
#include "game/menu/overlay/overlay.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/net_stats.h"
#include "game/sound/manager/stream_control.h"

namespace {

constexpr u8 kQuitAck = 171;
constexpr u32 kQuitDatagramStatus1 = 9;
constexpr u8 kQuitWaitAcks = 18, kQuitLinger = 19, kQuitStop = 20;
constexpr s32 kQuitLingerFrames = 10, kQuitStopFrames = 4;
constexpr u8 kQuitMenuScreen = 2;

void quit_enter(Game g, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  NetWnd_Show(g, w);
  NetSync_ReceiveStates(g, task);
  w->request_pending = 0;
  w->step = 0;
}

// The last frames: stop sending, then end the round and leave for the menu.
void quit_stop_sending(Game g, ObjectP task, u8 next_phase) {
  const NetTaskWorkP w = net_task_work(task);
  if (w->timer < 1) {
    NetMatch_CloseEndWindow(g, task);
    NetSync_StopSendThread(g);
    w->timer = kQuitStopFrames;
    w->phase = next_phase;
  }
  w->timer = w->timer - 1;
}

void quit_end_round(Game g, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  if (w->timer < 1) {
    Menu_OverlaySetMode(g, 2);
    NetMatch_EndRound(g, task);
    Net_ClosePdp(g, g_NetMatch.ptr());
    Task_SetNextState(g, task, kQuitMenuScreen);
  }
  w->timer = w->timer - 1;
}

void quit_leave(Game g, ObjectP task) {
  if (Snd_AtracStop(g, g_SndStreamCtl.ptr()) == 0) return;
  Net_ReloadFrontEnd(g, task);
  Task_EnterState(g, task);
}

// Every other player whose connection is not lost has acknowledged the quit.
bool quit_all_acknowledged(Game g) {
  const s32 local = Net_GetLocalPlayer(g);
  for (s32 i = 0; i < Net_GetPlayerCount(g); ++i) {
    if (i == local) continue;
    const NetPlayerP p = g_NetMatch.ptr().at(&NetMatchBlock::players).begin() + i;
    if (p->lost == 1) continue;
    if (p->last == 0 || Ptr<u8>(p->last)[kQuitDatagramStatus1] != kQuitAck) return false;
  }
  return true;
}

}  // namespace

GAME_BODY(NetMatch_QuitScreenHost, s32, ObjectP task, u8 message, s32 argument) {
  (void)argument;
  if (message != MSG_UPDATE) return 0;
  const NetTaskWorkP w = net_task_work(task);
  switch (w->phase) {
    case kNetPhaseEnter:
      quit_enter(g, task);
      w->phase = kQuitWaitAcks;
      break;
    case kQuitWaitAcks:
      NetSync_ReceiveStates(g, task);
      if (quit_all_acknowledged(g)) {
        w->timer = kQuitLingerFrames;
        w->phase = kQuitLinger;
      }
      break;
    case kQuitLinger:
      NetSync_ReceiveStates(g, task);
      quit_stop_sending(g, task, kQuitStop);
      break;
    case kQuitStop: quit_end_round(g, task); break;
    case kNetPhaseLeave: quit_leave(g, task); break;
    default: break;
  }
  return 0;
}
GAME_BODY_AT_WORD(NetMatch_QuitScreenHost, k_NetTaskStates[kNetStateHostQuit].addr());

GAME_BODY(NetMatch_QuitScreenClient, s32, ObjectP task, u8 message, s32 argument) {
  (void)argument;
  if (message != MSG_UPDATE) return 0;
  const NetTaskWorkP w = net_task_work(task);
  switch (w->phase) {
    case kNetPhaseEnter:
      quit_enter(g, task);
      NetMatch_SetStatusByte1(g, kQuitAck);
      w->timer = kQuitLingerFrames;
      w->phase = kQuitWaitAcks;
      break;
    case kQuitWaitAcks:
      NetSync_ReceiveStates(g, task);
      NetMatch_SetStatusByte1(g, kQuitAck);
      quit_stop_sending(g, task, kQuitLinger);
      break;
    case kQuitLinger: quit_end_round(g, task); break;
    case kNetPhaseLeave: quit_leave(g, task); break;
    default: break;
  }
  return 0;
}
GAME_BODY_AT_WORD(NetMatch_QuitScreenClient, k_NetTaskStates[kNetStateClientQuit].addr());
