// The steps every battle-mode screen shares: set the round up on entry, wait until every other
// console has entered its battle-mode screen, fade in and start the round, play frame after frame,
// and leave through the round-end steps. The screens give their mode's spawns, round-start
// extras and play step.
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/multiplayer/modes/modes.h"
#include "game/multiplayer/net_sync.h"

namespace {

// Each message of the task runs one step of a phase machine: entry, wait, fade, play, then the
// leave or round-end steps. The phase lives in the task's work, so a step moves control on by
// writing it, and the next update picks the new value up. Host and client run the same code; the
// steps record supplies what differs through its host flag, function pointers and fade time.
constexpr s16 kModeScreenReplyTicks = 900;
constexpr u8 kModeScreenReplyType = kNetStateType, kModeScreenReady = 255, kModeScreenRefused = 254;
constexpr s32 kModeScreenRunMode = 4;
constexpr u8 kModeScreenFadeIn = 1;
constexpr u8 kModeScreenMsgDraw = MSG_DRAW10 + 15;  // the task's draw pass

void mode_screen_enter(Game g, const NetModeScreenSteps& s, ObjectP task) {
  NetMatch_Reset(g, task);
  NetMatch_SpawnAircraft(g, task);
  s.spawns(g, task);
  NetSync_StartSendThread(g);
  // The wait's failure path and the end of the fade both set the run mode back to 0, whether or
  // not it was raised here.
  if (s.run_mode_at_entry) Obj_SetRunMode(g, kModeScreenRunMode);
  NetWnd_OpenTaskWindow(g, task);
  Net_SetPhase(g, Net_GetMatch(g), kModeScreenReplyTicks);
  Net_RecvAll(g, Net_GetMatch(g));
  net_task_work(task)->phase = kNetModeStateWait;
}

void mode_screen_wait(Game g, const NetModeScreenSteps& s, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  Net_PollPeers(g, Net_GetMatch(g));
  const s32 r = Net_HostCollectReplies(g, Net_GetMatch(g), kModeScreenReplyType, kModeScreenReady, kModeScreenRefused);
  // Only -1 and 1 leave this phase. With another reply value the phase stays as it is, so the next
  // update polls again.
  if (r == -1) {
    Obj_SetRunMode(g, 0);
    w->error_code = s.host ? kNetModeHostExit : kNetModeClientExit;
    Task_SetNextState(g, task, kNetModeLostScreen);
    NetWnd_Close(g, w->task_window);
  } else if (r == 1) {
    NetWnd_Show(g, w);
    NetWnd_Close(g, w->task_window);
    Fade_Start(g, g_Fader.ptr(), kModeScreenFadeIn, s.fade);
    w->phase = kNetModeStateFade;
  }
}

void mode_screen_fade(Game g, const NetModeScreenSteps& s, ObjectP task) {
  // The round starts on the first update that finds the fader idle, so no play step runs during
  // the fade.
  if (Fade_IsRunning(g, g_Fader.ptr()) != 0) return;
  Obj_SetRunMode(g, 0);
  NetMatch_StartRound(g, task);
  // Runs after NetMatch_StartRound, so what a mode sets here, such as zone control's time limit,
  // is written last.
  if (s.round_start) s.round_start(g, task);
  net_task_work(task)->phase = kNetModeStatePlay;
}

void mode_screen_update(Game g, const NetModeScreenSteps& s, ObjectP task) {
  switch (net_task_work(task)->phase) {
    case kNetModeStateEntry: mode_screen_enter(g, s, task); break;
    case kNetModeStateWait: mode_screen_wait(g, s, task); break;
    case kNetModeStateFade: mode_screen_fade(g, s, task); break;
    case kNetModeStatePlay: s.play(g, task); break;
    case kNetModeStateLeave:
      NetMatch_EndRound(g, task);
      Task_EnterState(g, task);
      break;
    case kNetModeStateHostQuit:
    case kNetModeStateClientQuit:
    case kNetModeStateRoundOver:
    case kNetModeStateRoundOverWait:
    case kNetModeStateRoundDone:
      if (s.host)
        NetMatch_HostRoundEnd(g, task);
      else
        NetMatch_ClientRoundEnd(g, task);
      break;
    default:
      // Unlisted phases above 43 count as round-end phases, so 44 runs the round-end step while an
      // unlisted 30 does nothing.
      if (net_task_work(task)->phase > kNetModeStateLeave) {
        if (s.host)
          NetMatch_HostRoundEnd(g, task);
        else
          NetMatch_ClientRoundEnd(g, task);
      }
      break;
  }
}

}  // namespace

s32 net_mode_screen(Game g, const NetModeScreenSteps& steps, ObjectP task, u8 message) {
  switch (message) {
    case MSG_UPDATE: mode_screen_update(g, steps, task); break;
    case MSG_LATE_UPDATE: {
      const u8 state = net_task_work(task)->phase;
      // The local state is still written in phases 18 and 19, after play has ended, but no longer
      // in phase 20.
      if (state == kNetModeStatePlay || state == kNetModeStateRoundOver || state == kNetModeStateRoundOverWait)
        NetSync_WriteLocalState(g);
      if (steps.late) steps.late(g, task);
      break;
    }
    case kModeScreenMsgDraw:
      if (steps.host)
        NetMatch_HostDraw(g, task);
      else
        NetMatch_ClientDraw(g, task);
      break;
    default: break;
  }
  return 0;
}
