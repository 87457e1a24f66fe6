// The round steps every battle mode shares: the host's and the clients' step of each frame of a
// running round, the states after a round is decided or abandoned (quit confirmation, the wait
// until every machine has seen the end, the linger, the fade-out), their texts, and the checks of
// who is still in the round. Only the host decides; clients follow its status bytes.
#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/hud/hud.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/replay/replay_record.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace {

// Values of status byte 1; 0 stands for a running round.
constexpr u8 kStepsRoundOver = 128, kStepsQuit = 171;
constexpr u8 kStepsQuitState = 2, kStepsLostState = 3, kStepsWait = 18, kStepsLinger = 19, kStepsLeave = 20;
constexpr u8 kStepsHostResults = 47, kStepsClientResults = 48;
constexpr s32 kStepsLingerFrames = 150, kStepsFadeFrames = 10;
constexpr s16 kStepsSilenceLimit = 151;
constexpr u32 kStepsMenuHandle = 124;
constexpr s32 kStepsQuitText = 0x1550, kStepsHostLostText = 0x154F, kStepsWaitText = 0x1706;
constexpr u32 kStepsOutMask = 7, kStepsStatus1 = 9, kStepsStatus2 = 10;  // datagram bytes

NetPlayerP steps_player(s32 i) { return g_NetMatch.ptr().at(&NetMatchBlock::players).begin() + i; }
Ptr<NetSessionMember> steps_member(s32 i) { return g_NetSession.ptr().at(&NetSessionInfo::members).begin() + i; }

// A byte of player i's last datagram; 0 before any has come.
u8 steps_datagram(s32 i, u32 offset) {
  const u32 last = steps_player(i)->last;
  // The fallback 0 equals the running status, so a peer that has sent nothing yet is taken neither
  // for a quitter nor for one that has seen the end.
  return last != 0 ? Ptr<u8>(last)[offset] : 0;
}

bool steps_menu_open(Game g, ObjectP controller) {
  return static_cast<bool>(Obj_FromHandle(g, g_ObjectTable.ptr(), controller.load<u32>(kStepsMenuHandle)));
}

void steps_record_tick(Game g) { TrackRec_RecordTick(g, g_TrackRec.addr); }

// The common start of both frame steps: the peers' states, status 1 back to running, the local
// player's life limit, the computer aircraft.
void steps_life_limit_check(Game g, ObjectP controller) {
  Config_SetSessionWord(g, g_Config.ptr(), 0);
  NetSync_ReceiveStates(g, controller);
  // Written on every frame before the outcome is known; the frame steps overwrite it later in the
  // same frame when the round is over or abandoned.
  NetMatch_SetStatusByte1(g, 0);
  if (Player_IsCountActive(g)) {
    const s32 limit = Ptr<NetRules>(NetRules_Get(g))->lives;
    const s32 lost = static_cast<s32>(g_Config->word256);
    // A limit of 4 means no limit. Otherwise a player gets one aircraft more than the number in
    // the rules: with a limit of 2, the second loss still arms the count and the third does not.
    if (limit != 4 && lost > limit) {
      // Testing for the single countdown value 2 ties the end of the recording to one point of the
      // last countdown instead of to every frame after the final loss.
      if (g_PlayerAircraft->respawn_countdown == 2) Replay_EndRecording(g);
    } else {
      Player_ArmCount(g, 0);  // the flight block's count is armed
    }
  }
  NetMatch_UpdateCpuRespawn(g);
}

// Players 1.. whose last datagram says they quit are out of the round.
void steps_mark_quitters(Game g) {
  // Starts at 1 because player 0 is the host, which runs this check itself.
  for (s32 i = 1; i < Net_GetPlayerCount(g); ++i) {
    if (steps_datagram(i, kStepsStatus1) != kStepsQuit) continue;
    steps_member(i)->absent = 1;
    // NetMatch_HostCheckPlayers reads lost and dropped, so setting them here keeps the player in
    // the out mask on later frames.
    steps_player(i)->lost = 1;
    steps_player(i)->dropped = 1;
  }
}

void steps_decided(Game g, ObjectP controller, u8 result) {
  NetMatch_ShowRoundResult(g, result);
  g_NetMatchState->running = 0;
  Hud_HideTargetMarkers(g);
  NetMatch_CloseEndWindow(g, controller);
  // Moves control from the per-frame step to the round-end step, which goes on from the wait
  // state.
  net_task_work(controller)->phase = kStepsWait;
}

void steps_quit_body(Game g, ObjectP controller, u8 status2, u8 next) {
  g_NetMatchState->menu_open = 1;
  // Both status bytes are set again on each frame until the player confirms, so the quit stays
  // published while the text is on screen.
  NetMatch_SetStatusByte1(g, kStepsQuit);
  NetMatch_SetStatusByte2(g, status2);
  if (Input_IsConfirmPressed(g, 1)) {
    Task_SetNextState(g, controller, next);
    g_NetMatchState->menu_open = 0;
  }
}

// State 18: wait until every remaining machine also sends "round over".
void steps_wait_body(Game g, ObjectP controller, bool host) {
  if (host) steps_mark_quitters(g);
  NetSync_ReceiveStates(g, controller);
  NetMatch_SetStatusByte1(g, kStepsRoundOver);
  if (host) {
    GuestFrame frame(g);
    const Ptr<u8> mask = frame.alloc<u8>();
    // The return value is ignored because the round is already decided; the call is made for the
    // mask and for the absent marks the loop below relies on.
    NetMatch_HostCheckPlayers(g, mask);
    NetMatch_SetStatusByte4(g, *mask);
  } else {
    NetMatch_ClientCheckPlayers(g);
  }
  const s32 local = Net_GetLocalPlayer(g);
  const u8 lost_mask = g_NetMatch->lost_mask;
  // Starts true, so a machine with no peers left to wait for goes straight on to the linger.
  bool all = true;
  for (s32 i = 0; i < Net_GetPlayerCount(g); ++i) {
    if (i == local || steps_member(i)->absent == 1) continue;
    // A peer that has been silent for 151 or more, or is in the lost mask, is not waited for;
    // otherwise one dead machine would hold the others here for good.
    if (steps_player(i)->silence >= kStepsSilenceLimit || ((lost_mask >> i) & 1) != 0) continue;
    if (steps_datagram(i, kStepsStatus1) != kStepsRoundOver) all = false;
  }
  if (all) {
    const NetTaskWorkP w = net_task_work(controller);
    w->timer = kStepsLingerFrames;
    w->phase = kStepsLinger;
  }
  steps_record_tick(g);
}

void steps_linger_body(Game g, ObjectP controller, f32 fade) {
  NetSync_ReceiveStates(g, controller);
  // Keeps sending "round over" during the linger, because slower machines may still be in their
  // wait state looking for it.
  NetMatch_SetStatusByte1(g, kStepsRoundOver);
  const NetTaskWorkP w = net_task_work(controller);
  // With the timer at 150, the next 150 calls count it down to 0 and the call after them starts
  // the fade.
  if (w->timer < 1) {
    Fade_Start(g, g_Fader.ptr(), 1, fade);
    w->timer = kStepsFadeFrames;
    w->phase = kStepsLeave;
  } else {
    w->timer = w->timer - 1;
  }
  steps_record_tick(g);
}

void steps_leave_body(Game g, ObjectP controller, u8 next) {
  const NetTaskWorkP w = net_task_work(controller);
  if (w->timer >= 1) {
    w->timer = w->timer - 1;
    return;
  }
  // The fade can outlast the ten frames counted above, so both have to finish before the sounds
  // and the send thread are stopped.
  if (Fade_IsRunning(g, g_Fader.ptr()) != 0) return;
  Snd_StopAll(g, g_SoundManager.ptr(), 1);
  NetSync_StopSendThread(g);
  Task_SetNextState(g, controller, next);
}

void steps_text(Game g, s32 message) {
  Gfx_BeginObject(g, g_Gfx.ptr(), static_cast<f32>(k_NetRoundTextDepth));
  Menu_ShowMesString(g, k_NetMatchMesFile, message, 1);
  Gfx_EndObject(g, g_Gfx.ptr());
}

void steps_draw(Game g, ObjectP controller, bool host) {
  const u8 phase = net_task_work(controller)->phase;
  // State 3, the lost host, exists for clients alone, so the host draws no text for it.
  const bool quit = phase == kStepsQuitState || (!host && phase == kStepsLostState);
  if (quit) {
    // The in-match menu takes the place of the text while it is still on screen.
    if (steps_menu_open(g, controller)) return;
    Menu_OverlaySetMode(g, 4);
    steps_text(g, phase == kStepsQuitState ? kStepsQuitText : kStepsHostLostText);
  } else if (phase == 1 || phase == 25) {
    Gfx_BeginObject(g, g_Gfx.ptr(), static_cast<f32>(k_NetRoundTextDepth));
    // The state word is 3 for this one string and must go back to 1 afterwards, or later messages
    // would be drawn with it.
    Mes_SetStateWord8(g, 3);
    Menu_ShowMesString(g, k_NetMatchMesFile, kStepsWaitText, 1);
    Mes_SetStateWord8(g, 1);
    Gfx_EndObject(g, g_Gfx.ptr());
  }
}

}  // namespace

// Returns 1 while the round can go on. The mask gets a bit for each player who is out: with four
// players and player 2 dropped it is 0x04 and present is 2, for players 1 and 3.
GAME_BODY(NetMatch_HostCheckPlayers, s32, Ptr<u8> mask) {
  s32 go = 1, present = 0;
  u8 out = 0;
  const s32 count = Net_GetPlayerCount(g);
  for (s32 i = 0; i < count; ++i) {
    if (i == 0) {
      // The host runs this code, so it counts as present and bit 0 of the mask stays clear.
      steps_member(0)->absent = 0;
    } else if (steps_player(i)->lost == 1 || steps_player(i)->dropped == 1) {
      steps_member(i)->absent = 1;
      out = static_cast<u8>(out | (1u << i));
    } else {
      ++present;
    }
  }
  // Needs the absent marks made by the loop above. A team round goes on only while both teams have
  // a member left; a solo round needs at least one player besides the host, who is not in present.
  if (Ptr<NetRules>(NetRules_Get(g))->team != 0) {
    s32 in_team[2] = {0, 0};
    for (s32 i = 0; i < count; ++i) {
      if (steps_member(i)->absent != 0) continue;
      const s32 team = Net_GetPlayerTeam(g, i);
      // Players without a valid side are skipped, which also keeps the index inside the two-entry
      // array.
      if (team == 0 || team == 1) ++in_team[team];
    }
    if (in_team[0] == 0 || in_team[1] == 0) go = 0;
  } else if (present == 0) {
    go = 0;
  }
  *mask = out;
  return go;
}

GAME_BODY(NetMatch_ClientCheckPlayers, s32) {
  const u8 mask = steps_datagram(0, kStepsOutMask);
  // Marks are added but not taken back here. Before the host's first datagram the mask reads as 0
  // and nobody is marked.
  for (s32 i = 1; i < Net_GetPlayerCount(g); ++i)
    if (((mask >> i) & 1) != 0) steps_member(i)->absent = 1;
  const NetPlayerP host = steps_player(0);
  const s32 local = Net_GetLocalPlayer(g);
  // Returns 0 when the host has put this machine out of the round or when the host itself is lost
  // or dropped.
  return steps_member(local)->absent == 1 || host->lost == 1 || host->dropped == 1 ? 0 : 1;
}

GAME_BODY(NetMatch_HostFrame, void, ObjectP controller, FnPtr<NetRoundEvaluator> eval) {
  steps_life_limit_check(g, controller);
  GuestFrame frame(g);
  const Ptr<u8> mask = frame.alloc<u8>();
  const Ptr<u8> result = frame.alloc<u8>();
  // Comes before the evaluator, which skips absent players in the solo rankings and so needs this
  // frame's marks.
  const s32 go = NetMatch_HostCheckPlayers(g, mask);
  NetMatch_SetStatusByte4(g, *mask);
  *result = 0;
  const s32 decided = eval(g, result);
  NetMatch_SetStatusByte2(g, *result);
  g_NetMatchState->result = *result;
  // Too few players outranks a decision: even if the evaluator has just named a winner, the round
  // is abandoned and status byte 2 is overwritten with 255.
  if (go == 0) {
    NetMatch_SetStatusByte1(g, kStepsQuit);
    NetMatch_SetStatusByte2(g, 255);
    if (steps_menu_open(g, controller)) NetMatch_CloseEndWindow(g, controller);
    net_task_work(controller)->phase = kStepsQuitState;
  } else if (decided != 0) {
    steps_decided(g, controller, *result);
    NetMatch_SetStatusByte1(g, kStepsRoundOver);
  } else {
    // Quitters found here are counted by the player check of the next frame, since this frame's
    // check has already run.
    steps_mark_quitters(g);
    if (NetMatch_PollMenu(g, controller) == 7) {
      NetMatch_SetStatusByte1(g, kStepsQuit);
      NetMatch_SetStatusByte2(g, 0);
      Task_SetNextState(g, controller, kNetStateHostQuit);
    }
  }
  steps_record_tick(g);
}

GAME_BODY(NetMatch_ClientFrame, void, ObjectP controller) {
  steps_life_limit_check(g, controller);
  const s32 in = NetMatch_ClientCheckPlayers(g);
  const u8 r = steps_datagram(0, kStepsStatus2), s = steps_datagram(0, kStepsStatus1);
  // The host's "round over" is tested before this machine's own standing, so a client that was
  // just put out still shows the result.
  if (s == kStepsRoundOver) {
    g_NetMatchState->result = r;
    steps_decided(g, controller, r);
  } else if (s == kStepsQuit) {
    NetMatch_SetStatusByte1(g, kStepsQuit);
    NetMatch_SetStatusByte2(g, 255);
    if (steps_menu_open(g, controller)) NetMatch_CloseEndWindow(g, controller);
    // The send thread is stopped before the socket it sends through is closed; the branch for a
    // lost host keeps the same order.
    NetSync_StopSendThread(g);
    Net_ClosePdp(g, g_NetMatch.ptr());
    net_task_work(controller)->phase = kStepsQuitState;
  } else if (in != 0) {
    // Takes over the leaders the host publishes while the round runs, so the client does no
    // evaluation of its own.
    g_NetMatchState->result = r;
    if (NetMatch_PollMenu(g, controller) == 7) {
      NetMatch_SetStatusByte1(g, kStepsQuit);
      NetMatch_SetStatusByte2(g, 0);
      Task_SetNextState(g, controller, kNetStateClientQuit);
    }
  } else {
    NetSync_StopSendThread(g);
    Net_ClosePdp(g, g_NetMatch.ptr());
    if (steps_menu_open(g, controller)) NetMatch_CloseEndWindow(g, controller);
    net_task_work(controller)->phase = kStepsLostState;
  }
  steps_record_tick(g);
}

// Runs one step for the phase the frame step or an earlier call has set. Phases without a case do
// nothing, which covers a round still running.
GAME_BODY(NetMatch_HostRoundEnd, void, ObjectP controller) {
  switch (net_task_work(controller)->phase) {
    case kStepsQuitState: steps_quit_body(g, controller, 255, kNetStateHostQuit); break;
    case kStepsWait: steps_wait_body(g, controller, true); break;
    case kStepsLinger: steps_linger_body(g, controller, static_cast<f32>(k_NetRoundFadeOutHost)); break;
    case kStepsLeave: steps_leave_body(g, controller, kStepsHostResults); break;
    default: break;
  }
}

// The game dispatches states 0..20 through a case table of its data; which quit body serves
// which state is fixed there. Here state 2 (the host quit) keeps status 2 = 255 and state 3 (the
// host lost) sends 0.
GAME_BODY(NetMatch_ClientRoundEnd, void, ObjectP controller) {
  switch (net_task_work(controller)->phase) {
    case kStepsQuitState: steps_quit_body(g, controller, 255, kNetStateClientQuit); break;
    // The same quit text handling as state 2, but with status byte 2 at 0, which tells a lost host
    // apart from a host that quit.
    case kStepsLostState: steps_quit_body(g, controller, 0, kNetStateClientQuit); break;
    case kStepsWait: steps_wait_body(g, controller, false); break;
    case kStepsLinger: steps_linger_body(g, controller, static_cast<f32>(k_NetRoundFadeOutClient)); break;
    case kStepsLeave: steps_leave_body(g, controller, kStepsClientResults); break;
    default: break;
  }
}

GAME_BODY(NetMatch_HostDraw, void, ObjectP controller) { steps_draw(g, controller, true); }
GAME_BODY(NetMatch_ClientDraw, void, ObjectP controller) { steps_draw(g, controller, false); }
